// Stand-in bodies of the editing views' operations that are not built yet,
// with their final signatures (declared in editing_services.h). Each does
// the least that is safe: nothing is drawn or shown, lookups find no entry,
// placements and plays are refused (so no caller believes material was
// placed), and queries answer "not used".
#include "editing/editing_services.h"
#include "engine/audio_block.h"
#include "editing/multitrack_view.h"
#include "shell/critical_sections.h"
#include "shell/main_menu.h"
#include "shell/preferences.h"
#include "shell/skin.h"
#include "shell/view_windows.h"

// ---------------------------------------------------------------------------
// Windows

void DestroyControlTrackView() {}
void CloseControlTrackCmdPopup() {}
void ShowControlTrackView() {}
void LayoutControlTrackTitleZones() {}
void DrawControlTrackTitle(int) {}

LRESULT CALLBACK ControlTrackViewWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK ControlTrackCmdPopupWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// ---------------------------------------------------------------------------
// MultiTrack drawing and rows

void RestoreMtTrackOrderForView() {}

// ---------------------------------------------------------------------------
// Control Track

void AddControlTrackEntry(int, int) {}
void BuildControlTrackTriggerMap() {}
void FillControlTrackList(int) {}
void SortControlTrackEntries() {}
void SelectControlTrackEntriesAtPosition(SamplePosition, int) {}
int MoveMarkedControlEntriesToCursor(int) { return 0; }   // no Control Track entries: not applicable
void ResetControlTrackPlayCursor(SamplePosition) {}
void ExecuteDueControlTrackEntries(SamplePosition) {}
int HandleControlTrackMidiNoteOn(int, int, int) { return 0; }
int HandleControlTrackMidiNoteOff(int, int, int) { return 0; }
// Keeps the open port where a preferences save finds it, as the real one will.
void OpenControlTrackComPort(int port) {
  Working.controlTrackComPortOpen = port;
  CheckOptionsMarks();
}
void CloseControlTrackComPort() {}
void RunComPortSetupMenu() {}
void UpdateComPortSetupMenuText() {}

// ---------------------------------------------------------------------------
// MultiTrack overlays, grid, marks and entries

void DrawControlTrackRow(int) {}
void DrawMtSyncIndicator(bool) {}
void ClearMarkedControlEntries() {}


// ---------------------------------------------------------------------------
// SoundFile view from the lists and the browser

void PlaySoundFileFromBrowser(int) {}

// The SoundFile and Control Track views: plain hidden windows of their classes.
int CreateControlTrackView() {
  return CreatePlainViewWindow(&Views.controlTrack, "KELVARION_CTRLTRACK", "Control Track");
}
