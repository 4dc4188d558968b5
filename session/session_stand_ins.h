// Calls from the session subsystem into parts of the program that are not
// built yet, with their final signatures, and the few shared records they
// own that the session code reads. The bodies in session_stand_ins.cpp do
// the least that keeps the session code honest; each is replaced when its
// owner lands. User-interface thread unless stated.
#pragma once
#include <windows.h>
#include <cstdint>
#include "session/session_records.h"

// Shared lock of the session tables (created with the other critical
// sections at start-up; here until the worker-thread code provides it).
extern CRITICAL_SECTION EdlLock;

// Preferences fields the session code reads.
extern char PrefsPeakDataFolder[MAX_PATH];   // the PeakData folder setting; empty = none
extern char PrefsAudioFolder[MAX_PATH];      // the audio-folder setting; empty = none
extern int PrefsSortRegions;                 // sort option of the Regions and Library lists
extern int PrefsRegionRenameFormat;          // 0 "  {%03u}", 1 " - %03u"
extern int PrefsPeakDataPreload;             // RAM preload of PeakData on

// The SoundFile view's current file.
struct SoundFileViewState {
  WaveFileInfo info;            // header of the current file; info.handle is the view's handle
  char path[MAX_PATH];          // current file, empty when none
  HANDLE peakHandle;            // its open PeakData file, or INVALID_HANDLE_VALUE
  char peakPath[MAX_PATH];
  int keepZoom;                 // held while a quiet re-open keeps the zoom
  uint32_t playRate;
  int playBits;
  uint32_t cursor[2];
  uint32_t markBegin, markEnd;  // marked area in file frames
  int32_t zoom, verticalScale;
};
extern SoundFileViewState SoundFileView;
extern char LastSoundFileFolder[MAX_PATH];   // remembered sound-file folder
extern char SessionPath[MAX_PATH];           // the current session file, empty when unnamed
extern uint32_t SessionSampleRate;

// Views (their windows are plain windows of their class until they land).
int CreateMultiTrackView();
int CreateRegionsView();          // also makes the Regions list box (RegionsListBox)
int CreateFxChoicesView();
int CreateFxPrePatchesView();
int CreateFxPostPatchesView();
int CreateFxFResPatchesView();
int CreateProgressBarWindow();
int CreateRecordView();
int CreateRecordRemoteView();
int CreateSoundFileView();
int CreateLibraryViews();
int CreateAutomationGalleryView();
int CreateControlTrackView();
int CreateFileView();
int CreatePopupFader();
extern HWND RegionsListBox;       // the Regions view's list box
void DrawRegionsTitle(int redrawBar, int recount);
void RefreshLibraryList(int library);
void ActivateView(HWND view);

// MultiTrack and SoundFile editing.
void ResetMtView();
void ClearLocatePoint(int point);     // -1 all
void RedrawMtEntries(int row, int mode);
void ShowMtCursorAndRedraw(int row);
int AddMtEntry(int layer, int row, SamplePosition position, int region, int a, int b, int c, int d, int e,
               int variSpeed, int offset, int reverse, int f);
void DeleteMtEntriesOfRegion(int region, int rippleMode);
int IsRegionUsedByMtEntries(int region);
int FindMtRowOfTrack(int track);
extern int HotTrackRow;
extern SamplePosition MtCursor;
void DrawSoundFileTitle(int mode);
void ResetSoundFileZoom();
void RedrawSoundFileWaveform(int redraw);
void RefreshSampleInfo();
void ZoomSoundFileToFit();
int CheckRegionGrowthConflicts(int region, uint32_t growth);   // 1 refuses the growth
void ResizeMtEntriesOfRegion(int region, uint32_t amount, int shrink);
int IsRegionUsedOnCurrentLayer(int region);
void ShowSoundFileCursor(uint32_t position);
// The MultiTrack's edge adjustment between two entries (set by the drag).
struct MtEdgeAdjustState {
  int leftRegion, rightRegion;         // -1 none
  uint32_t leftAmount, rightAmount;    // session samples, equal on entry
  int later;                           // 1 the edge moves later, 0 earlier
  const MtEntry* leftEntry;
  const MtEntry* rightEntry;
};
extern MtEdgeAdjustState MtEdgeAdjust;
extern volatile int RamPreloadAbort;
void CenterMtViewOnCursor();
void ShowCurrentTime(SamplePosition position, uint32_t rate, int a, int b, int c);
void RefreshMixerFromAutomation(SamplePosition position, int mode);
void SelectControlTrackEntriesAtPosition(SamplePosition position, int mode);
void ShowMtTrack(int track, int mode);
void ScrollMixerToChannel(int channel, int mode);   // set to stop the preload thread's walks

// Shell services.
int PollForCancel();                  // 1 when Esc was pressed
int IsKeyDown(int virtualKey);
void FlushKeyboardMessages();
void FlushMouseMessages();
extern char ProgressText[128];
void ShowProgressBar(uint32_t first, uint32_t last);
void UpdateProgressBar(uint32_t position);
void HideProgressBar();
extern char PopupEditText[260];
int PromptTextEntry(const RECT* rect, HWND owner, int maxLength, int numericOnly);
// File dialogs: 1 with the chosen path in path, 0 cancelled.
int OpenFileDialog(HWND owner, const char* title, const char* filter, int filterIndex, const char* defaultExt,
                   const char* initialFolder, char* path);
int SaveFileDialog(HWND owner, const char* title, const char* filter, int filterIndex, const char* defaultExt,
                   char* path);
int BrowseForFolder(HWND owner, const char* title, const char* startFolder, const char* text, char* folder);
void LoadCustomCtrlFile();

// Session files and undo.
extern char UndoStepName[96];               // the label of the operation about to run
int SaveEdlUndoState(int asRedoTop, int kind);
int OpenSessionFile(const char* path, int remember);

// Engine and devices.
void FreeRegionRam(int region);       // -1 all
void CheckWaveDeviceNames();
void CloseAllWaveDevices();
int IsWaveSlotAssigned(int isInput, int slot);
int StartAsioDriver();
void StopAsioDriver();
uint32_t ScaleRounded(uint32_t a, uint32_t b, uint32_t c);
uint32_t ScaleRoundedInverse(uint32_t a, uint32_t b, uint32_t c);

// Plug-ins: 0, or 3 (incomplete install) when the plug-in lists cannot be loaded.
int LoadFxPlugIns();
void UnloadFxPlugIns();
