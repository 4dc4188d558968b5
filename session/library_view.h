// The Library view: a sizing popup with its own title strip, a plate of four
// buttons (File, Link, Import, Group) and a list box, browsing material
// outside the session: the Regions of another session file (a library EDL,
// read with the file's sound-file table and Region-group names into the
// Library's own tables), or the .wav files of one folder. From it an item is
// played, opened in the SoundFile view, dragged to the MultiTrack, added or
// inserted on the MultiTrack, linked into the session as a Region, or its
// audio imported into a new file. The program has one Library window
// (library number 0, titled "Library 1"); what it shows is LibraryShown[n]
// (kind and path, kept in the session file). User-interface thread only.
#pragma once
#include <windows.h>
#include <cstdint>
#include "session/edl_tables.h"
#include "session/session_records.h"

constexpr int kLibraryListId = 1012;       // + the library number
constexpr UINT kLibraryMenuItem = 40143;   // "&Library"

struct LibraryViewRecord {
  HWND list;                     // the list box (control id 1012 + n)
  HDC dc;                        // kept for the window's life
  RECT caption, closeButton;     // title strip
  RECT plate;                    // between the strip and the list
  RECT fileButton, linkButton, importButton, groupButton, groupText;
  int32_t fileCount;             // folder mode: the files listed
  char groupNames[kRegionGroupNames][kGroupNameBytes];   // the library EDL's; 0 "All Regions"
  uint32_t usedGroups;           // OR of the library Regions' group masks
  int32_t groupFilter;           // 0 all, else 1-30
};
extern LibraryViewRecord LibraryViews[kLibraryCount];
extern char LastLibraryFolder[MAX_PATH];   // of the last library EDL, trailing backslash

// True while Library n lists the .wav files of a folder (LibraryShown kind 2),
// or the Regions of a session file (kind 1).
bool LibraryInFolderMode(int library);
bool LibraryShowsSession(int library);
// Folder mode: the folder + "*.wav"; empty when no folder is set.
void GetLibraryFolderPattern(int library, char* pattern, size_t size);

void DestroyLibraryView();
void HideLibraryView(int library);        // hides and unchecks 40143
void ResizeLibraryList(int library);
// "Library 1 - n " and "[pattern or path]" when one is set.
void FormatLibraryTitle(int library, char* text, size_t size);
void DrawLibraryGroupPlate(HDC dc, int library);
int HandleLibraryTitleClick(int library);  // 1

// The plate's File menu and its commands (ids 10000-10006).
HMENU BuildLibraryMenu(int library);
void HandleLibraryMenuCommand(int library, int id);
void ShowLibraryMenu(int library);
// The group menu (not in folder mode): 10000 all, 10001-10030 the groups.
HMENU BuildLibraryGroupMenu(int library);
void ShowLibraryGroupMenu(int library);
void SetLibraryGroupFilter(int group, int library);
void RebuildLibraryList(int library);
void RecomputeLibraryUsedGroups(int library);
int IsLibraryGroupUsed(int group, int library);

// The selection: GetLibrarySelection fills SelectionArray with list
// positions (folder mode) or library Region indexes; count, or -1 after
// "No Currently Selected Item(s)!".
int GetLibrarySelection(int library);
// A library Region as a session Region description: 0, or 1 after
// "Corrupted Region Data!", the missing-file text or "Region Has Zero Length!".
// The index is checked against the table's extent: a library file may hold
// free slots between its Regions.
int LibraryRegionToRegion(RegionInfo* info, int library);
// A library sound file as WaveFileInfo (tableIndex in): 0, or 1 after
// "Corrupted File Data!"; -3 gives "(Can Not Determine FileName)" with the
// default format.
int LibrarySoundFileToSoundFile(WaveFileInfo* info, int library);
// A Region over the whole data of fileInfo's file, named after it: 0, or 1
// (a missing, unsupported, unrecognised or empty file without a message;
// zero frames after "Region Has Zero Length!").
int MakeWholeFileRegion(const WaveFileInfo* fileInfo, RegionInfo* info, int library);

// The plate's and the list's commands.
void AddLibrarySelectionToMt(int library, int hotTrackOnly);
void LinkLibrarySelection(int library);
void ImportLibrarySelection(int library);
void ClearLibraryFolder(int library);
void ClearLibraryWindow(int library);
void ClearLibrary(int library);
void ClearLibraryAtClose();                 // the session closes
void RelocateLibraryFiles(int library);
