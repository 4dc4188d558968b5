// See context_help_pointer.h.
#include "tests/support/context_help_pointer.h"
#include "shell/context_help.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"

ContextHelpPointer::ContextHelpPointer() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  if (!GetClassInfoA(instance, "KELVARION_MESSAGE", &wc)) {
    wc.style = CS_OWNDC | CS_SAVEBITS | CS_BYTEALIGNCLIENT;
    wc.lpfnWndProc = PopupWndProc;
    wc.hInstance = instance;
    wc.lpszClassName = "KELVARION_MESSAGE";
    RegisterClassA(&wc);
  }
  if (!Shell.mainWindow) {
    madeMain = CreateWindowExA(0, "STATIC", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
    Shell.mainWindow = madeMain;
  }
  // A mode already on is toggled off first; a single toggle would leave it instead of entering it.
  if (Shell.contextHelpMode) ToggleContextHelpMode();
  ToggleContextHelpMode();
  HandleContextHelpMouse(WM_MOUSEMOVE, 0, 0);   // the first one after entering is ignored
}

ContextHelpPointer::~ContextHelpPointer() {
  if (Shell.contextHelpMode) ToggleContextHelpMode();
  if (madeMain) {
    DestroyWindow(madeMain);
    Shell.mainWindow = nullptr;
  }
}

std::string ContextHelpPointer::NameAt(HWND w, POINT p, RECT* framed) {
  POINT s = p;
  ClientToScreen(w, &s);
  // The message below carries 0, 0, so the position is supplied through the cursor, in screen
  // coordinates.
  SetCursorPos(s.x, s.y);
  HandleContextHelpMouse(WM_MOUSEMOVE, 0, 0);
  const int entry = PendingHelpEntry();
  RECT r = {};
  HWND window = nullptr;
  // No framed zone, or one in another window, gives -1 on all four sides.
  if (framed) *framed = FramedHelpZone(&r, &window) && window == w ? r : RECT{-1, -1, -1, -1};
  return entry == kHelpNone ? "-" : HelpEntryOf(entry).name;
}
