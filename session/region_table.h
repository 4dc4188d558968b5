// The Region table (records in EdlTables) and the Regions list: the list
// box of the Regions view with the map from list positions to Region
// indexes (EdlTables.regionList), the selection helpers, adding, storing,
// renaming and deleting Regions, and the Region commands.
// Changes to the table are made under EdlLock, which the engine also takes
// while it walks Regions; the list and map are user-interface thread only.
#pragma once
#include <windows.h>
#include "session/session_records.h"

constexpr int kSelectionLimit = 5000;
extern int32_t SelectionArray[kSelectionLimit];   // Region indexes or list positions
extern int RegionDeleteBatch;                     // raised while several Regions are deleted

int StoreRegionInTable(RegionInfo* info);         // 0, or 1 when no slot is found; caller holds EdlLock
// 0, or 1 after a message. timelinePosition -1 = none; outIndex may be null.
int AddRegion(const char* path, const char* name, uint32_t start, uint32_t end, int32_t timelinePosition,
              int* outIndex);
int StoreRegionRecord(RegionInfo* info);          // 0/1, under a numbered name
int GetRegionInfo(RegionInfo* info);              // 0, or 1 after a message
void DeleteRegion(int region, int rippleMode);
void DeleteRegionsOfSoundFile(const char* path);
void FreeRamOfRegionsOfSoundFile(const char* path);
void DeleteUnusedRegions();
void ClearUnusedRegions();                        // the menu command, with its undo state
int RegionNameExists(const char* name);
void RebuildRegionsList();
// The user-interface thread's rebuild of the list after Regions were stored
// or deleted on another thread (main-window message kMsgRegionsListChanged):
// the last Region stored there is selected.
void RebuildRegionsListAsAsked();
void RenameRegionsListItem(int listPosition, const char* name);
int FindRegionListPosition(int region);           // list position or -1
int GetSingleSelectedRegion(HWND list);           // Region index, or -1 after a message
int GetSelectedRegions(HWND list);                // count with the indexes in SelectionArray, or -1
int SelectRegionInList(int region);               // 0, or 1 when it is not listed
int AddRegionToListSelection(int region);
int DeselectRegionInList(int region);
// mode 0 remove, 1 and pull butt-spliced entries forward, 2 and pull all; confirm asks first.
void DeleteSelectedRegions(int confirm, int mode);
void RenameSelectedRegions();
// Gives the count Regions of SelectionArray the name, numbered when more than one.
void ApplyRegionRename(int count, const char* name);
void SetRegionRenameSuffixFormat(int format);
int CreateRegionFromMarkedSfArea();
int CreateBlankRegion();
int ImportMarkedSfAreaAsNewRegion();
// The destination of an import ("Import Destination File"): the remembered
// import file, else the session's name (or "Untitled") + "_Import.wav" in the
// new-sound-file folder; a file chosen other than the one proposed is
// remembered. 1 with the path in chosen (MAX_PATH), 0 cancelled.
int AskImportDestination(char* chosen);
int UpdateRegionFromMarkedSfArea();
// The Region side of an edge adjustment (MtEdgeAdjust). 0, or 1 after
// "Reduction Of Region To Zero Length Is Not Allowed!".
int TrimRegionsAtSplice();
// Tab in the Regions view: the MT cursor to the next entry that plays the
// single selected Region (rows from the top, entries in order).
void LocateNextMtEntryOfRegion();
extern int RegionsInUseCount;
void CountRegionsInUse();                 // RamPreloadThread; stops on RamPreloadPauseRequest
extern char RememberedImportFile[MAX_PATH];
