// Stand-in bodies of the editing views' operations that are not built yet,
// with their final signatures (declared in editing_services.h). Each does
// the least that is safe: nothing is drawn or shown, lookups find no entry,
// placements and plays are refused (so no caller believes material was
// placed), and queries answer "not used".
#include "editing/editing_services.h"
#include "editing/control_track.h"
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

void FillControlTrackList(int) {}
// The view is a plain window yet: no list box, no popup (a cue keeps the
// defaults of its command), no trigger-note menu.
HWND ControlTrackListBox() { return nullptr; }
int RunControlTrackCmdPopup(ControlTrackEntry*, int) { return 0; }
bool ControlTrackNoteMenuOpen() { return false; }
void ShowControlTrackHeaderNote(int) {}

// The SoundFile and Control Track views: plain hidden windows of their classes.
int CreateControlTrackView() {
  return CreatePlainViewWindow(&Views.controlTrack, "KELVARION_CTRLTRACK", "Control Track");
}
