// What the shell calls of the session subsystem at start-up, on the menu and
// at shut-down. User-interface thread only.
#pragma once
#include <windows.h>
#include "shell/shell_state.h"
#include "session/tempo_map.h"
#include "session/time_base.h"
#include "session/time_displays.h"
#include "session/edl_file.h"
#include "session/session_records.h"
#include "session/track_layout.h"

// Track layout, session tables, engine buffers, the view windows in their
// fixed order, the plug-ins and the ASIO driver; returns a StartupErrorId.
StartupErrorId InitViewsAndBuffers();
void ShutdownViewsAndBuffers();          // tolerates a half-made start

// Opens a sound file (path null: a dialog) and shows it in the SoundFile view.
int OpenSoundFile(const char* path, int rebuildPeakData, int showView);   // 0 opened, 1 failed or cancelled
// Closes the session: 0 closed (or nothing to close), 1 cancelled or failed.
int CloseSession(int noConfirm, int forgetName, int defaultMix);
extern char SessionPath[MAX_PATH];        // the current session file, empty when unnamed
int SaveAndTrimSession(int handleMs);
int SaveSessionWithNewPath();
int ImportOldEditList(const char* path);  // null: the open dialog
// Mix templates; every loader of mixer settings ends with RefreshBusUsageTables.
void OpenMixTemplate(const char* path, int withoutLabels);   // null: the open dialog
void SaveMixTemplate(const char* path);                      // null: the save dialog
void SaveDefaultMixTemplate();
void ClearDefaultMixTemplate();
void ResetMixerToDefaultTemplate(int ask);
extern char MixTemplateName[MAX_PATH];   // the last template saved or opened; empty after a reset
// Who uses each side of the input device pairs 1-8 (entry 0 unused): 0
// nobody, 1 an input channel, 2 a return, 10 an armed record track. Rebuilt
// from the static mix and the armed record meters by RefreshBusUsageTables.
constexpr int kInputPairUsageEntries = 9;
enum InputPairUser : int32_t { kPairFree = 0, kPairInputChannel = 1, kPairReturn = 2, kPairRecordTrack = 10 };
struct InputPairUsageRecord {
  int32_t left[kInputPairUsageEntries];
  int32_t right[kInputPairUsageEntries];
};
extern InputPairUsageRecord InputPairUsageTables;
void RefreshBusUsageTables();
// True when both sides of input pair (1-8) are free or used by strips of
// this kind (kPairInputChannel or kPairReturn), after a refresh.
bool InputPairFreeFor(int pair, int kind);
void LoadRecentLists();

// The Library and File views.
int CreateLibraryViews();                // 0, or 2
int CreateFileView();                    // 0, or 2
void RefreshLibraryList(int library);
// The single selected item of Library list n (0-5): 0, or 1 after the
// list's message. A list of sound files gives the list's folder followed by
// the item text; a list of Regions gives the Region and its sound file.
struct LibrarySelection {
  int32_t listsRegions;            // 0 sound files, 1 Regions
  char path[MAX_PATH];             // the sound file
  RegionRecord region;             // Regions lists
};
int GetSingleLibrarySelection(int library, LibrarySelection* out);
void LayoutLibraryView(int library);
void DrawLibraryTitle(int redrawBar, int library);
void DrawFileViewTitle(int redrawBar);
void ShowFileView();

LRESULT CALLBACK LibraryWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK FileViewWndProc(HWND, UINT, WPARAM, LPARAM);
