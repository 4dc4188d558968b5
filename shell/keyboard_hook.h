// The keyboard hook of the user-interface thread: it sees every key first,
// handles the keys that mean the same in every view (F-keys, Pause, numpad *,
// Ctrl+< and Ctrl+>, Ctrl+S, Alt+H and Esc for context help, a lone Alt for
// the menu bar) and lets all others through to the focused view.
// User-interface thread only (installed for that thread at start-up).
#pragma once
#include "session/edl_undo.h"
#include <windows.h>
#include "shell/popups.h"
#include <cstdint>

// The hook procedure: 1 swallows the key, 0 lets it go on. The code is not
// examined and other hooks are not called.
LRESULT CALLBACK KeyboardHookProc(int code, WPARAM virtualKey, LPARAM keyFlags);

// What the hook calls of the other subsystems; the table starts with the real
// services and a test may replace entries to watch them.
struct KeyboardHookActions {
  void (*handleFKey)(int virtualKey);
  void (*stopEngine)(int reason);                      // EngineStopReason 20 from Pause
  int (*saveUndoState)(const char* label, int kind);   // numpad * snapshot
  void (*undoEdl)(int noConfirm);                     // the keys pass 1
  void (*redoEdl)(int noConfirm);
  int (*saveSession)(int mode);                        // 0: to its path, save-as when untitled
  void (*showHelpTopic)(const char* topic);
  void (*toggleContextHelp)();
  void (*clearHelpZone)();
  void (*contextHelpMouse)(UINT message, WPARAM wParam, LPARAM lParam);
  void (*activateView)(HWND window);
  void (*showSnapshotPopup)();                          // "Snapshot Session", 500 ms
};
extern KeyboardHookActions HookActions;
extern bool HookAltAlone;            // Alt went down and no other key since
extern bool SnapshotInProgress;
// The numpad * snapshot: "Snapshot Session" shown, an undo state of the whole
// session saved ("_SnapShot-Session", also with Auto EDL Undo off) and the
// focused view activated again. The control surface's command runs it too.
void TakeSessionSnapshot();

// State of other subsystems the hook reads, and context help's pinned topic.
extern bool TextEntryRunning;        // a text-entry popup is up
extern bool ContextHelpPinned;
extern char ContextHelpPinnedTopic[64];
