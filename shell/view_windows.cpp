// The view-window table (see view_windows.h).
#include "shell/view_windows.h"
#include "shell/file_dialogs.h"
#include "shell/shell_state.h"
#include <vector>

ViewWindowSet Views;

HWND ViewWindowByNumber(int n) {
  switch (n) {
    case kViewMain: return Shell.mainWindow;
    case kViewFullMixer: return Views.fullMixer;
    case kViewZoomMixer: return Views.zoomMixer;
    case kViewExplodedMixer: return Views.explodedMixer;
    case kViewMultiTrack: return Views.multiTrack;
    case kViewRegions: return Views.regions;
    case kViewFxChoices: return Views.fxChoices;
    case kViewFxPre: return Views.fxPre;
    case kViewFxPost: return Views.fxPost;
    case kViewFxFRes: return Views.fxFRes;
    case kViewRecord: return Views.record;
    case kViewWideMixer: return Views.wideMixer;
    case kViewSoundFile: return Views.soundFile;
    case kViewAutomationGallery: return Views.automationGallery;
    case kViewControlTrack: return Views.controlTrack;
    case kViewRecordRemote: return Views.recordRemote;
    case kViewNone: return Views.view16;
    case kViewLibrary: return Views.library[0];
    default: return nullptr;
  }
}

void RestackShownViews() {
  static bool restacking = false;   // the moves below may tell the main window again
  if (!Shell.mainWindow || restacking) return;
  restacking = true;
  // The program's shown windows above the main window, topmost first, as the
  // system stacks them: the views, and over them the top-most boxes, popups
  // and Record windows; then the shown windows the main window owns that lie
  // under it all the same (an owned window belongs above its owner), which
  // are lifted first. Another program's windows are left alone: moving one
  // waits for its thread, which need not be answering. The help viewer this
  // program started is the one other program whose windows stay above it
  // (it is started top-most): they are lifted last, without a wait.
  std::vector<HWND> above, viewer;
  bool pastMain = false;
  const DWORD ownProcess = GetCurrentProcessId(), viewerProcess = HelpViewerProcessId();
  for (HWND w = GetWindow(Shell.mainWindow, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == Shell.mainWindow) {
      pastMain = true;
      continue;
    }
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (!IsWindowVisible(w)) continue;
    if (process == ownProcess && (!pastMain || GetWindow(w, GW_OWNER) == Shell.mainWindow)) above.push_back(w);
    else if (viewerProcess && process == viewerProcess) viewer.push_back(w);
  }
  // Wine's X11 driver lifts a window on the screen only when it becomes the
  // very first of all windows, which a view under a shown top-most window
  // never is: each is lifted through the top-most band and put back at the
  // top of the others, so the system's order stays as it was. Lowest first.
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  for (auto w = above.rbegin(); w != above.rend(); ++w) {
    const bool topMost = (GetWindowLongA(*w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    SetWindowPos(*w, HWND_TOPMOST, 0, 0, 0, 0, flags);
    if (!topMost) SetWindowPos(*w, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
  }
  // The viewer is top-most and may be the very first window already, which
  // a move to the top leaves where the screen shows it: it goes under the
  // main window first (the screen shows no lowering) and then to the top.
  for (auto w = viewer.rbegin(); w != viewer.rend(); ++w) {
    SetWindowPos(*w, Shell.mainWindow, 0, 0, 0, 0, flags | SWP_ASYNCWINDOWPOS);
    SetWindowPos(*w, HWND_TOPMOST, 0, 0, 0, 0, flags | SWP_ASYNCWINDOWPOS);
  }
  restacking = false;
}

namespace {

void ScreenSize(int* w, int* h) {
  *w = Shell.screen.width > 0 ? Shell.screen.width : GetSystemMetrics(SM_CXSCREEN);
  *h = Shell.screen.height > 0 ? Shell.screen.height : GetSystemMetrics(SM_CYSCREEN);
}

// One axis: the extent cut to the screen's (less 20), then the start moved inside.
void KeepSpanOnScreen(LONG* from, LONG* to, int screen) {
  LONG extent = *to - *from;
  if (screen > 20 && extent > screen) extent = screen - 20;
  if (extent < 0) extent = 0;
  LONG start = *from;
  if (start + extent > screen) start = screen - extent;
  if (start < 0) start = 0;
  *from = start;
  *to = start + extent;
}

}  // namespace

bool KeepRectOnScreen(RECT* r) {
  const RECT before = *r;
  int sw, sh;
  ScreenSize(&sw, &sh);
  KeepSpanOnScreen(&r->left, &r->right, sw);
  KeepSpanOnScreen(&r->top, &r->bottom, sh);
  return !EqualRect(&before, r);
}

bool KeepWindowOnScreen(HWND w) {
  RECT r;
  if (!w || !GetWindowRect(w, &r)) return false;
  const RECT before = r;
  if (!KeepRectOnScreen(&r)) return false;
  const bool resized = r.right - r.left != before.right - before.left || r.bottom - r.top != before.bottom - before.top;
  SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE | (resized ? 0 : SWP_NOSIZE));
  return true;
}
