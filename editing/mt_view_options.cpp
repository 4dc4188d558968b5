// The MultiTrack options of the main menu (soft clipping, SoftEdge display,
// double-click transfer, edge vertical scroll, retake-all lock, record-mark
// display, the mouse-wheel mode) and the entry name position: preferences
// whose menu items carry their state. User-interface thread.
#include <windows.h>
#include "editing/editing_services.h"
#include "resources/resource_ids.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"

namespace {

// Without a main menu only the check mark is skipped; the callers still change the preference.
void CheckItem(UINT id, bool on) {
  if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// Any nonzero stored value counts as on and becomes 0; the next call gives 1. The check mark
// follows the value just stored.
void Toggle(int32_t* option, UINT id) {
  *option = !*option;
  CheckItem(id, *option != 0);
}

constexpr UINT kNamePositionItems[4] = {IDM_ENTRY_NAME_OFF, IDM_ENTRY_NAME_CENTER, IDM_ENTRY_NAME_TOP, IDM_ENTRY_NAME_BOTTOM};

}  // namespace

void ToggleMtSoftClipping() { Toggle(&Prefs.mtSoftClipping, IDM_MT_SOFT_CLIPPING); }
void ToggleSoftEdgeDisplay() {
  Toggle(&Prefs.softEdgeDisplay, IDM_MT_SOFTEDGE_DISPLAY);
  RedrawMtEntries(-1, 1);
}
void ToggleDblClkTransferToSf() { Toggle(&Prefs.dblClickToSoundFile, IDM_MT_DBLCLK_TO_SF); }
void ToggleEdgeVerticalScroll() { Toggle(&Prefs.edgeVerticalScroll, IDM_MT_EDGE_VSCROLL); }
void ToggleRetakeAllDisabled() { Toggle(&Prefs.retakeAllDisabled, IDM_MT_RETAKE_ALL_DISABLED); }
void ToggleRecordMarkDisplay() { Toggle(&Prefs.recordMarkDisplay, IDM_MT_RECORD_MARK_DISPLAY); }

void SetWheelMode(int mode) {
  if (mode != 0 && mode != 1) return;
  if (Prefs.wheelMode == mode) return;
  Prefs.wheelMode = mode;
  // Both items are set on a change, so one check mark goes as the other appears.
  CheckItem(IDM_WHEEL_HOTTRACK, mode == 0);
  CheckItem(IDM_WHEEL_ZOOM, mode == 1);
}

// The stored number packs two settings: its last digit is the position, 0 to 3 in the order of
// kNamePositionItems, and 10 on top of it means auto stereo. Type 10 flips only that part, 2 to 12
// and back; choosing 3 while 12 is stored gives 13.
void SetEntryNamePosition(int type) {
  int stored = Prefs.entryNamePosition;
  const bool autoStereo = stored >= 10;
  if (type == 10) {
    Prefs.entryNamePosition = autoStereo ? stored - 10 : stored + 10;
    CheckItem(IDM_ENTRY_NAME_AUTO_STEREO, !autoStereo);
    RedrawMtEntries(-1, 1);
    return;
  }
  if (type < 0 || type > 3) return;
  const int old = stored % 10;
  if (old == type) return;
  // A stored digit outside 0 to 3 has no menu item, and the test keeps it from indexing past the
  // table.
  if (old >= 0 && old <= 3) CheckItem(kNamePositionItems[old], false);
  CheckItem(kNamePositionItems[type], true);
  Prefs.entryNamePosition = type + (autoStereo ? 10 : 0);
  RedrawMtEntries(-1, 1);
}
