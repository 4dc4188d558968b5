// Title bars and main-window painting (see title_bars.h).
#include "shell/title_bars.h"
#include <cstdio>
#include <cstring>
#include "shell/drawing_helpers.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "shell/popups.h"
#include "engine/engine_services.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"

// The draggable part of the main title bar, left of the system buttons. Its right edge is also the
// x offset of those buttons, so it must be current before a click is tested; DrawMainTitleBar
// refreshes it.
RECT MainCaptionRegion = {0, 0, 0, 0};

namespace {

// Copies skin bitmap index to (x, y), cut to w x h (w, h < 0: whole).
void Put(HDC dc, HDC mem, int index, int x, int y, int w = -1, int h = -1) {
  const SkinBitmap& b = SkinBitmaps[index];
  // A skin piece that is not loaded is skipped without an error.
  if (!b.handle) return;
  HGDIOBJ old = SelectObject(mem, b.handle);
  LockedBitBlt(dc, x, y, w < 0 ? b.width : w, h < 0 ? b.height : h, mem, 0, 0, SRCCOPY);
  // The bitmap must leave the memory DC again: GDI allows a bitmap in only one DC at a time, and
  // the callers delete mem afterwards.
  SelectObject(mem, old);
}
void TileAcross(HDC dc, HDC mem, int index, int from, int to, int y) {
  const SkinBitmap& b = SkinBitmaps[index];
  // A zero width would never advance x in the loop below.
  if (b.width <= 0) return;
  // The last tile is cut at the end: width 50 from 100 to 230 draws at 100, 150 and 200, the last
  // one 30 wide.
  for (int x = from; x < to; x += b.width) Put(dc, mem, index, x, y, x + b.width > to ? to - x : b.width, b.height);
}
int ClientWidth(HWND w) {
  RECT r = {};
  if (w) GetClientRect(w, &r);
  return r.right - r.left;
}
bool InRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The three system buttons in the Sys piece, right and bottom exclusive.
const RECT kMinimise = {99, 1, 129, 17}, kMaximise = {131, 1, 161, 17}, kClose = {163, 1, 193, 17};

void ComputeCaptionRegion(int clientWidth) {
  // A client 1000 wide with a Sys piece of 195 gives a region ending at 805. In a window narrower
  // than the piece the region is empty.
  int sysLeft = clientWidth - SkinBitmaps[kSkinMainSys].width;
  MainCaptionRegion = {0, 0, sysLeft > 0 ? sysLeft : 0, SkinMetrics.viewTitleHeight};
}

// Waits up to a second for the left button to come up; true when it did.
bool ReleasedInTime() { return WaitPumpingMessages(1000, WM_LBUTTONUP) == 1 || !(GetAsyncKeyState(VK_LBUTTON) & 0x8000); }

void Flash(const RECT& button, int dx) {
  HDC dc = Shell.mainDc ? Shell.mainDc : GetDC(Shell.mainWindow);
  // The button rectangles have exclusive edges, while this call is given inclusive ones, hence the
  // minus 1.
  RECT inclusive = {button.left, button.top, button.right - 1, button.bottom - 1};
  FlashButton(&inclusive, SkinBitmaps[kSkinMainSys].handle, dc, dx, 0);
  // Only a DC borrowed here is released; Shell.mainDc stays with the shell.
  if (!Shell.mainDc) ReleaseDC(Shell.mainWindow, dc);
}

}  // namespace

void DrawMainBackground(HDC dc) {
  const SkinBitmap& b = SkinBitmaps[kSkinMainBkgrnd];
  // A bitmap without width or height would keep the tiling loops from ending.
  if (!dc || !b.handle || b.width <= 0 || b.height <= 0) return;
  RECT r = {};
  GetClientRect(Shell.mainWindow, &r);
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, b.handle);
  for (int y = 0; y < r.bottom; y += b.height)
    for (int x = 0; x < r.right; x += b.width) LockedBitBlt(dc, x, y, b.width, b.height, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

void DrawMainTitleBar(HDC dc) {
  if (!SkinLoaded() || !dc) return;
  int width = ClientWidth(Shell.mainWindow);
  HDC mem = CreateCompatibleDC(dc);
  const SkinBitmap& beg = SkinBitmaps[kSkinMainBeg];
  const SkinBitmap& sys = SkinBitmaps[kSkinMainSys];
  Put(dc, mem, kSkinMainBeg, 0, 0);
  TileAcross(dc, mem, kSkinMainTile, beg.width, width, 0);
  // Drawn after the tiles, which run to the full width, so that the system buttons cover their
  // right end.
  Put(dc, mem, kSkinMainSys, width - sys.width, 0);
  if (LiveInputModeRunning()) Put(dc, mem, kSkinMainLiveInput, 0, 0);
  // -1 means no plug-in is waiting for a buffer change. Otherwise the notice goes to the right of
  // the live-input piece, whose width is reserved even when that piece is not drawn.
  if (PendingBufferLengthPlugIn() != -1) {
    Put(dc, mem, kSkinMainNetModeView, SkinBitmaps[kSkinMainLiveInput].width, 0);
    RECT r = SkinMetrics.bufferChangeRegion;
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColour = SetTextColor(dc, SkinColours.titleText);
    DrawTextA(dc, "FX Buff Chng ->", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
  }
  DeleteDC(mem);
  // Recomputed with each drawing, so that click tests follow a resized window.
  ComputeCaptionRegion(width);
}

void DrawChildTitleBar(HWND window, HDC dc, bool drawClose, bool drawOk) {
  if (!SkinLoaded() || !dc) return;
  // The lock, where the DC has one, is held over the whole bar, so the pieces appear together.
  CRITICAL_SECTION* lock = DrawLockOfDc(dc);
  if (lock) EnterLock(*lock);
  int width = ClientWidth(window);
  HDC mem = CreateCompatibleDC(dc);
  Put(dc, mem, kSkinTitleBeg, 0, 0);
  TileAcross(dc, mem, kSkinTitleTile, SkinBitmaps[kSkinTitleBeg].width, width, 0);
  int closeWidth = SkinBitmaps[kSkinTitleClose].width;
  // The close button's width is left free even without drawClose, so OK keeps its place.
  if (drawOk) Put(dc, mem, kSkinTitleOk, width - closeWidth - SkinBitmaps[kSkinTitleOk].width, 0);
  if (drawClose) {
    // Only these four views can show the lock in place of the close button; any other window gets
    // -1 and the plain close piece.
    int view = window == Views.fullMixer ? kViewFullMixer : window == Views.zoomMixer ? kViewZoomMixer
             : window == Views.wideMixer ? kViewWideMixer : window == Views.record ? kViewRecord : -1;
    bool locked = view != -1 && ViewIsLocked(view);
    Put(dc, mem, locked ? kSkinTitleLock : kSkinTitleClose, width - closeWidth, 0);
  }
  DeleteDC(mem);
  if (lock) LeaveLock(*lock);
}

namespace {

int TextWidth(HDC dc, HFONT font, const char* text) {
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE size = {0, 0};
  GetTextExtentPoint32A(dc, text, int(strlen(text)), &size);
  if (old) SelectObject(dc, old);
  return size.cx;
}

}  // namespace

// Fills drawn with the text to show and returns the font to show it in. The full text in bold is
// tried first, then in the small font, and only then is it shortened. Without a DC nothing can be
// measured, so the text stays whole.
HFONT FitViewTitleText(HDC dc, const char* text, const RECT& box, char* drawn, size_t size) {
  snprintf(drawn, size, "%s", text ? text : "");
  const int room = box.right - box.left;
  HFONT bold = Shell.boldFont, small = Shell.smallFont ? Shell.smallFont : Shell.boldFont;
  if (!dc || TextWidth(dc, bold, drawn) <= room) return bold;
  // Too long even in the small font: the longest head that fits with "...".
  for (size_t n = strlen(drawn); n > 0 && TextWidth(dc, small, drawn) > room;) {
    // n counts the characters kept before the dots. "Main Mix" becomes "Main Mi...", "Main M...",
    // then "Main...", because the space before the dots is dropped too.
    --n;
    while (n > 0 && drawn[n - 1] == ' ') --n;
    snprintf(drawn + n, size - n, "...");
    // Nothing is left to remove, so "..." stands even if it is wider than the box.
    if (n == 0) break;
  }
  return small;
}

void DrawViewTitleText(HDC dc, const char* text, const RECT& box) {
  if (!dc || !text) return;
  char drawn[512];
  HFONT font = FitViewTitleText(dc, text, box, drawn, sizeof drawn);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  int oldMode = SetBkMode(dc, TRANSPARENT);
  RECT r = box;
  DrawTextA(dc, drawn, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetBkMode(dc, oldMode);
  if (old) SelectObject(dc, old);
}

// Measures on the screen's DC, so the width is available before the window exists.
int ViewTitleBarWidthFor(const char* title) {
  HDC dc = GetDC(nullptr);
  const int text = dc ? TextWidth(dc, Shell.boldFont, title) : 0;
  if (dc) ReleaseDC(nullptr, dc);
  return SkinMetrics.titleTextLeft + text + SkinMetrics.closeWidth + 2;
}

void MinimiseMainWindowByProgram() {
  if (!Shell.mainWindow) return;
  ShowWindow(Shell.mainWindow, SW_MINIMIZE);
  // The deactivation that follows must not drop the main window behind the
  // other applications; the next activation only clears the note.
  MinimisedDuringWork = true;
}

int HandleMainTitleBarClick() {
  POINT p = LastClickPoint;
  // The button rectangles are relative to the Sys piece. With the caption ending at 805, minimise
  // covers x 904 up to 934.
  int dx = MainCaptionRegion.right;
  auto shifted = [dx](RECT r) { OffsetRect(&r, dx, 0); return r; };
  if (InRect(shifted(kMinimise), p)) {
    // The buttons act on release, not on the press; if the button is still held after the wait,
    // nothing happens. The flash comes first, while the window is still on the screen.
    if (ReleasedInTime()) { Flash(kMinimise, dx); MinimiseMainWindowByProgram(); }
  } else if (InRect(shifted(kMaximise), p)) {
    if (ReleasedInTime()) {
      Flash(kMaximise, dx);
      ShowWindow(Shell.mainWindow, IsZoomed(Shell.mainWindow) ? SW_RESTORE : SW_SHOWMAXIMIZED);
    }
  } else if (InRect(shifted(kClose), p)) {
    // Closing is refused while the engine runs. The message is posted, so this handler returns
    // before the close is processed.
    if (!EngineRunning && ReleasedInTime()) { Flash(kClose, dx); PostMessageA(Shell.mainWindow, WM_CLOSE, 0, 0); }
  } else if (InRect(SkinMetrics.bufferChangeRegion, p)) {
    // Tested before the caption, so a point lying in both regions opens the popup instead of
    // starting a drag.
    ShowBufferLengthPlugInPopup();
  } else if (InRect(MainCaptionRegion, p) && !IsZoomed(Shell.mainWindow)) {
    BeginCaptionDrag(Shell.mainWindow);
  }
  return 1;
}

void DrawViewCaptionText(HWND window, HDC dc, const RECT& caption, const char* text, bool pathEllipsis) {
  if (!dc) return;
  RECT r = caption;
  r.left = SkinMetrics.titleTextLeft;
  r.right -= 2;
  DcLock lock(dc);
  const COLORREF old =
      SetTextColor(dc, Shell.focusedView == window ? SkinColours.titleText : SkinColours.secondaryTitleText);
  // A path is shortened in the middle, keeping its last part readable, and drawn in whatever font
  // and background mode dc holds. Other text goes through DrawViewTitleText, which chooses both
  // itself and cuts the end.
  if (pathEllipsis) DrawTextA(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS | DT_NOPREFIX);
  else DrawViewTitleText(dc, text, r);
  SetTextColor(dc, old);
}
