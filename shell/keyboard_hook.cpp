// The keyboard hook (see keyboard_hook.h). User-interface thread only.
#include "shell/keyboard_hook.h"
#include "shell/context_help.h"
#include <cstring>
#include "engine/engine_services.h"
#include "session/session_services.h"
#include "shell/file_dialogs.h"
#include "shell/fkey_layouts.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"

bool ContextHelpPinned = false;
char ContextHelpPinnedTopic[64] = {};

// A key's state as of the key message being handled (the keyboard hook and the
// F-key handling run inside it), not the asynchronous state of the moment.
static bool KeyHeldNow(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

bool HookAltAlone = false;
bool SnapshotInProgress = false;

namespace {

constexpr uint32_t kKeyUp = 1u << 31;
constexpr uint32_t kKeyWasDown = 1u << 30;
constexpr int kStopReasonPauseKey = 20;

void ShowSnapshotPopup() {
  strcpy(PopupTitle, "Snapshot Session");
  PopupPrompt[0] = 0;
  ShowMessagePopup(-1, -1, 200, 56, 500, 0);
}

}  // namespace

void TakeSessionSnapshot() {
  HWND focus = Shell.focusedView;
  SnapshotInProgress = true;
  HookActions.showSnapshotPopup();
  HookActions.saveUndoState("_SnapShot-Session", 0);
  SnapshotInProgress = false;
  if (focus) HookActions.activateView(focus);
}

namespace {

// In context-help mode the arrow and page keys scroll the help text.
bool ScrollHelpByKey(int vk) {
  if (!Shell.contextHelpMode || (vk != VK_UP && vk != VK_DOWN && vk != VK_PRIOR && vk != VK_NEXT)) return false;
  ScrollHelpText(vk == VK_PRIOR ? -1000 : vk == VK_NEXT ? 1000 : vk == VK_UP ? -1 : 1);
  return true;
}

// One first press of a key other than Alt: 1 when the hook handled it.
int HandleFirstPress(int vk) {
  if (vk >= VK_F1 && vk <= VK_F12) {
    HookActions.handleFKey(vk);
    return 1;
  }
  if (vk == VK_PAUSE) {
    HookActions.stopEngine(kStopReasonPauseKey);
    return 1;
  }
  if (vk == VK_MULTIPLY) {
    bool streaming = EngineRunning && !EngineMonitoringInputOnly();
    if (!streaming && !ModalPopupActive && !TextEntryRunning) TakeSessionSnapshot();
    return 1;
  }
  bool ctrl = KeyHeldNow(VK_CONTROL);
  // Undo and redo would replace the session tables under an open entry (a
  // rename, say): the key goes to the edit instead.
  if (vk == Shell.vkLess && vk) {
    if (!ctrl || TextEntryRunning) return 0;
    HookActions.undoEdl(1);
    return 1;
  }
  if (vk == Shell.vkGreater && vk) {
    if (!ctrl || TextEntryRunning) return 0;
    if (!ModalPopupActive) HookActions.redoEdl(1);
    return 1;
  }
  if (vk == Shell.vkS && vk) {
    if (!ctrl || TextEntryRunning) return 0;
    if (!EngineRunning && !ModalPopupActive) HookActions.saveSession(0);
    return 1;
  }
  if (vk == Shell.vkH && vk) {
    if (Shell.contextHelpMode) {
      if (ContextHelpPinned && ContextHelpPinnedTopic[0]) HookActions.showHelpTopic(ContextHelpPinnedTopic);
      return 1;
    }
    if (!KeyHeldNow(VK_MENU)) return 0;
    HookActions.toggleContextHelp();
    return 1;
  }
  if (ScrollHelpByKey(vk)) return 1;
  if (vk == VK_ESCAPE) {
    if (!Shell.contextHelpMode) return 0;
    if (ContextHelpPinned) {
      TakeContextHelpInput();
      HookActions.clearHelpZone();
      HookActions.contextHelpMouse(0, 0, 0);
    } else {
      HookActions.toggleContextHelp();
    }
    return 1;
  }
  return 0;
}

}  // namespace

// The snapshot's undo state: the label goes into the undo-name buffer first;
// it is written also with Auto EDL Undo off or undo suppressed.
static int SaveLabelledUndoState(const char* label, int kind) {
  lstrcpynA(EdlUndoLabel, label, sizeof EdlUndoLabel);
  return SaveEdlUndoStateForced(0, kind) ? 0 : 1;
}

KeyboardHookActions HookActions = {
    HandleFKey, RequestEngineStop, SaveLabelledUndoState, UndoEdl, RedoEdl, SaveSessionCommand, ShowHelpTopic,
    ToggleContextHelpMode, ClearHelpZone, HandleContextHelpMouse, ActivateView, ShowSnapshotPopup,
};

LRESULT CALLBACK KeyboardHookProc(int, WPARAM wParam, LPARAM lParam) {
  int vk = static_cast<int>(wParam);
  uint32_t flags = static_cast<uint32_t>(lParam);
  if (vk == VK_MENU) {
    if ((flags & kKeyUp) && (flags & kKeyWasDown)) {
      if (!EngineRunning && HookAltAlone) HookActions.activateView(Shell.mainWindow);
      HookAltAlone = false;
      return 0;
    }
    if (flags & kKeyWasDown) return 1;   // auto-repeat
    HookAltAlone = true;
    return Shell.popupMenuActive ? 1 : 0;
  }
  // In context-help mode the user is reading: a key the mode and the hook
  // do not use (Space, Enter, Delete, ...), and its repeats, never reach
  // the focused view. Key-ups pass.
  if (flags & kKeyUp) return 0;
  if (flags & kKeyWasDown) {
    ScrollHelpByKey(vk);   // a held arrow goes on scrolling
    return Shell.contextHelpMode ? 1 : 0;
  }
  if (HookAltAlone && Shell.focusedView == Shell.mainWindow && Shell.mainWindow)
    HookActions.activateView(Shell.previousFocusedView);
  HookAltAlone = false;
  return HandleFirstPress(vk) || Shell.contextHelpMode ? 1 : 0;
}
