// View-window helpers (see window_helpers.h).
#include "shell/progress_bar.h"
#include "shell/text_entry.h"
#include "shell/window_helpers.h"
#include "shell/popups.h"
#include "editing/editing_services.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "session/undo_history_view.h"
#include "session/regions_view.h"
#include "engine/build_mix.h"
#include "engine/engine_services.h"
#include "session/session_services.h"
#include "shell/critical_sections.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include <cctype>
#include <cstdint>
#include <cstring>

// Set by DropMainTopMost and cleared by RestoreTopMostPopups, so repeated deactivations drop the
// main window once, and popups are lifted only after a drop.
bool TopMostDropped = false;
bool MinimisedDuringWork = false;

namespace {
// UpdateWindow paints at once, and only when part of the window is waiting to be painted, so
// calling it on an up-to-date view costs nothing.
void UpdateIf(HWND w) {
  if (w) UpdateWindow(w);
}

// IsWindow is asked as well as null because a stored handle may outlive its window. SWP_NOACTIVATE
// keeps the activation where it is while a whole series of windows is lifted.
void MakeTopMost(HWND w) {
  if (w && IsWindow(w)) SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The views of the UpdateAllViews order after the main window (the File view
// and the message popup are added by the callers that include them).
struct NumberedView { int number; HWND* window; };
}  // namespace

void ActivateView(HWND window) {
  if (!window) return;
  // Leaving here keeps previousFocusedView intact; going on would overwrite it with the focused
  // view itself.
  if (window == Shell.focusedView) {
    SetFocus(window);
    RestackShownViews();
    return;
  }
  // Both fields change before the repaint below, since the title bars take their colour from which
  // view is the focused one.
  Shell.previousFocusedView = Shell.focusedView;
  Shell.focusedView = window;
  BringWindowToTop(window);
  // Comes after BringWindowToTop because it reads the stacking order as it then stands.
  RestackShownViews();
  UpdateWindow(window);
  RepaintAllTitleBars();
  SetFocus(window);
  QueueControllerOut(0, 0, kSurfaceSwitchViewFocus, 0);
  QueueControllerOut(0, 0, kSurfaceControlTrack, 0);
}

void CloseBoxReturningFocus(HWND box, HWND view, HWND otherFocus) {
  // False for the main window as well as for a null or destroyed view; those cases destroy the box
  // first and settle the focus afterwards.
  const bool toView = view && view != Shell.mainWindow && IsWindow(view);
  if (toView) ActivateView(view);   // while the box still covers the screen
  if (box && IsWindow(box)) DestroyWindow(box);
  if (toView) return;
  // The main window has mostly taken the activation from the box by now, and
  // its focus handler has activated it as a view.
  if (view && IsWindow(view)) {
    // Skips a second activation, with its repaints and control surface messages, when the view is
    // both the focused view and the holder of the keyboard focus.
    if (view != Shell.focusedView || GetFocus() != view) ActivateView(view);
  } else if (otherFocus && IsWindow(otherFocus)) {
    SetFocus(otherFocus);
  }
}

void UpdateAllViews() {
  UpdateIf(Shell.mainWindow);
  HWND list[] = {Views.regions, Views.fxChoices, Views.fxPre, Views.fxPost, Views.fxFRes,
                 Views.fullMixer, Views.zoomMixer, Views.explodedMixer, Views.wideMixer,
                 Views.multiTrack, Views.soundFile, Views.record, Views.recordRemote,
                 Views.library[0], Views.library[1], Views.library[2], Views.library[3],
                 Views.library[4], Views.library[5], Views.automationGallery, Views.controlTrack,
                 Views.view16, Views.fileView, MessagePopupWindow};
  for (HWND w : list) UpdateIf(w);
}

void HideAllViews() {
  HWND list[] = {Views.regions, Views.fxChoices, Views.fxPre, Views.fxPost, Views.fxFRes,
                 Views.fullMixer, Views.zoomMixer, Views.explodedMixer, Views.wideMixer,
                 Views.multiTrack, Views.soundFile, Views.record, Views.recordRemote,
                 Views.library[0], Views.library[1], Views.library[2], Views.library[3],
                 Views.library[4], Views.library[5], Views.automationGallery, Views.controlTrack,
                 Views.view16, Views.fileView};
  for (HWND w : list)
    if (w) ShowWindow(w, SW_HIDE);
  HideMidiModuleWindows();
  // Hiding the views uncovers the main window, which is painted here at once instead of when
  // messages are next fetched.
  UpdateAllViews();
}

void DropMainTopMost() {
  // After a minimise by the program nothing is dropped, and the flag stays set for
  // RestoreTopMostPopups to use up.
  if (MinimisedDuringWork || TopMostDropped) return;
  TopMostDropped = true;
  if (Shell.mainWindow)
    SetWindowPos(Shell.mainWindow, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void RestoreTopMostPopups() {
  // The flag serves one re-activation: it is cleared and the stacking order is left alone.
  if (MinimisedDuringWork) {
    MinimisedDuringWork = false;
    return;
  }
  if (!TopMostDropped) return;
  TopMostDropped = false;
  // Each call puts its window at the top of the top-most band, so the order of the calls is the
  // stacking order: later ones end above earlier ones.
  MakeTopMost(Shell.mainAlt);
  for (int i = 0; i < 128; ++i) MakeTopMost(DirectXEditorWindow(i));
  for (int i = 0; i < 128; ++i)
    if (!VstEditorSkipsTopMost(i)) MakeTopMost(VstEditorWindow(i));
  HWND list[] = {Views.record, Views.recordRemote, DebugBox.window, MessagePopupWindow,
                 AboutBoxWindow(), TextEntryPopupWindow(), AudioSetupPopupWindow(),
                 MidiSetupPopupWindow(), SyncSetupPopupWindow(), PathSetupPopupWindow(),
                 Views.progressBar, Shell.messageBoxWindow, UndoHistoryWindow(),
                 RecordSetupPopupWindow(), BuildMixSetupPopupWindow(), Views.soundFileInfo,
                 Views.smpteEntryPopup, Views.controlTrackCmdPopup, ContextHelpPopupWindow(),
                 Views.popupFader};
  for (HWND w : list) MakeTopMost(w);
}

void RepaintAllTitleBars() {
  if (Views.multiTrack) DrawMultiTrackTitle(0);
  if (Views.soundFile) DrawSoundFileTitle(0);
  if (Views.regions) DrawRegionsTitle(0, 0);
  if (Views.fxChoices) DrawFxChoicesTitle(0);
  if (Views.fxPre) DrawFxPrePatchesTitle(0);
  if (Views.fxPost) DrawFxPostPatchesTitle(0);
  if (Views.fxFRes) DrawFxFResPatchesTitle(0);
  if (Views.record) DrawRecordViewTitle(0);
  if (Views.library[0]) DrawLibraryTitle(0, 0);
  if (Views.automationGallery) DrawAutomationGalleryTitle(0);
  if (Views.controlTrack) DrawControlTrackTitle(0);
  if (Views.fileView) DrawFileViewTitle(0);
  if (Views.fullMixer) DrawFullMixerTitle(0);
  if (Views.zoomMixer) DrawZoomMixerTitle(0);
  if (Views.explodedMixer) DrawExplodedMixerTitle(0);
  if (Views.wideMixer) DrawWideMixerTitle(0);
}

// The button test reads the physical buttons, hence the swap check; a result of zero or more means
// that the button is up.
void BeginCaptionDrag(HWND window) {
  if (!window) return;
  UpdateWindow(window);
  // A drag started after the button went up would leave the window following
  // the mouse until the next click.
  if (GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) >= 0) return;
  POINT p = LastClickPoint;
  ClientToScreen(window, &p);
  // Posing as a press on the caption starts the system's own move loop. The send returns when that
  // loop ends, so code after a call here runs once the drag is over.
  SendMessageA(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(p.x, p.y));
}

void ClipCursorToClientRect(HWND window, const RECT* clientRect) {
  RECT r = *clientRect;
  // The count of 2 converts the rectangle as two points, its corners; the null target stands for
  // the screen. The work is done on a copy, so the caller's rectangle keeps its client
  // coordinates.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  ClipCursorDelayed(&r);
}

void ClipCursorDelayed(const RECT* rect) {
  if (!rect) {
    ClipCursor(nullptr);
    return;
  }
  Sleep(20);
  ClipCursor(rect);
}

int HitTestLastClick(const RECT* rect, int dx, int dy) {
  uint32_t x = static_cast<uint32_t>(LastClickPoint.x), y = static_cast<uint32_t>(LastClickPoint.y);
  // With left 10, right 20 and dx 5, x hits from 15 to 25, both included. An edge moved below zero
  // turns into a huge unsigned number: a left of -3 becomes 4294967293, which no click reaches.
  uint32_t left = static_cast<uint32_t>(rect->left + dx), right = static_cast<uint32_t>(rect->right + dx);
  uint32_t top = static_cast<uint32_t>(rect->top + dy), bottom = static_cast<uint32_t>(rect->bottom + dy);
  if (LastClickPoint.x < 0 || LastClickPoint.y < 0) return 0;
  return x >= left && x <= right && y >= top && y <= bottom ? 1 : 0;
}

void TypeHardwareKey(BYTE virtualKey, DWORD extended) {
  keybd_event(virtualKey, 0, extended, 0);
  keybd_event(virtualKey, 0, extended | KEYEVENTF_KEYUP, 0);
}

int CopyDibRect(HBITMAP dst, int x, int y, int w, int h, HBITMAP src, int sx, int sy) {
  DIBSECTION d = {}, s = {};
  // GetObject fills a whole DIBSECTION only for a DIB section; a device-dependent bitmap gives a
  // smaller size and is refused, as it has no pixel memory to reach.
  if (GetObjectA(dst, sizeof d, &d) != sizeof d || GetObjectA(src, sizeof s, &s) != sizeof s) return 0;
  if (!d.dsBm.bmBits || !s.dsBm.bmBits || d.dsBm.bmBitsPixel != s.dsBm.bmBitsPixel) return 0;
  // Below 8 bits several pixels share a byte, which the byte offsets used here cannot address.
  if (d.dsBm.bmBitsPixel < 8 || w <= 0 || h <= 0) return 0;
  const int dW = d.dsBm.bmWidth, dH = d.dsBm.bmHeight, sW = s.dsBm.bmWidth, sH = s.dsBm.bmHeight;
  // The unsigned comparison refuses negative positions along with those past the edge.
  if (static_cast<unsigned>(y) >= static_cast<unsigned>(dH) || static_cast<unsigned>(x) >= static_cast<unsigned>(dW))
    return 0;
  if (sx < 0 || sy < 0 || sx >= sW || sy >= sH) return 0;
  // With x 90 in a bitmap 100 wide, a w of 30 becomes 10. As both start points lie inside their
  // bitmaps, at least one pixel is left after clipping.
  if (w > dW - x) w = dW - x;
  if (w > sW - sx) w = sW - sx;
  if (h > dH - y) h = dH - y;
  if (h > sH - sy) h = sH - sy;
  const int bpp = d.dsBm.bmBitsPixel / 8;
  uint8_t* dBits = static_cast<uint8_t*>(d.dsBm.bmBits);
  const uint8_t* sBits = static_cast<const uint8_t*>(s.dsBm.bmBits);
  // GDI may still hold drawing calls of this thread in its batch; they must reach the bitmaps
  // before the memory is touched directly.
  GdiFlush();
  EnterDibCopyLock();
  // Row r of a bottom-up bitmap of height H lies at index H - 1 - r.
  for (int r = 0; r < h; ++r) {
    // In a bitmap 100 high, y 10 starts at index 89 and each further row goes one index down.
    const int dRow = dH - 1 - (y + r), sRow = sH - 1 - (sy + r);
    uint8_t* to = dBits + static_cast<size_t>(dRow) * d.dsBm.bmWidthBytes + static_cast<size_t>(x) * bpp;
    const uint8_t* from = sBits + static_cast<size_t>(sRow) * s.dsBm.bmWidthBytes + static_cast<size_t>(sx) * bpp;
    std::memmove(to, from, static_cast<size_t>(w) * bpp);
  }
  LeaveDibCopyLock();
  return 1;
}

BOOL LockedBitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  // Read once, so that entering and leaving the lock stay paired even if the engine starts or
  // stops during the blit.
  const bool locked = EngineRunning.load();
  if (locked) EnterScreenBlitLock();
  BOOL ok = BitBlt(dst, x, y, w, h, src, sx, sy, rop);
  if (locked) LeaveScreenBlitLock();
  return ok;
}

// Without an owner the click point is taken as client coordinates of the main window. The menu is
// gone on return, so the caller must build a new one for each call.
int TrackPlateMenuAtClick(HWND owner, HMENU menu) {
  if (!owner) owner = Shell.mainWindow;
  POINT p = LastClickPoint;
  if (owner) ClientToScreen(owner, &p);
  Shell.popupMenuActive = 1;
  // TPM_RETURNCMD makes the call wait and hand back the choice directly, so the caller acts on the
  // id; no WM_COMMAND is sent.
  const int id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN, p.x + 8, p.y, 0, owner, nullptr);
  Shell.popupMenuActive = 0;
  DestroyMenu(menu);
  FlushMouseMessages();
  return id;
}
