// The progress popup and the About box (see progress_bar.h).
//
// Progress plate layout (client pixels): text line (12, 1)-(266, 20); the
// percentage in normal LED glyphs at (110, 37); the bar from (10, 69), at most
// 257 pixels long, as high as the bar bitmap.
#include "shell/text_entry.h"
#include "shell/progress_bar.h"
#include <cstdio>
#include "shell/drawing_helpers.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/popups.h"
#include "shell/window_helpers.h"
#include "shell/view_windows.h"

// Draws a popup plate with a percentage and a growing bar, and runs a modal About box. One
// Progress record holds the popup's window, its kept device context and the last figures:
// ShowProgressBar resets them, UpdateProgressBar recomputes and draws them, and WM_PAINT draws
// them again from the same record. CreateProgressBarWindow has to come first, since
// ShowProgressBar returns at once without a window. The About box has its own record and its own
// message loop, which ends on a key, a click or the loss of its window.
char ProgressText[kProgressTextSize];

namespace {

constexpr int kDigitsX = 110, kDigitsY = 37, kBarX = 10, kBarY = 69, kBarSpan = 257;

struct ProgressState {
  HWND window = nullptr;
  HDC dc = nullptr;           // kept for the window's life: bold font, transparent text
  // Range is last minus first as given to ShowProgressBar; positions are measured from first.
  uint32_t first = 0, range = 0;
  // Signed 64 bits hold every 32-bit offset and still leave -1 free as the mark for nothing drawn.
  int64_t lastDrawn = -1;     // -1 forces a draw
  int percent = 0, barLength = 0;
  int cache[kLedCacheSlots] = {};
} Progress;

const char* kProgressClass = "KELVARION_PROGRESSBAR";

void DrawPercentAndBar(HDC dc) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02u", unsigned(Progress.percent));
  HDC mem = CreateCompatibleDC(dc);
  // A shorter text than before leaves no old glyph behind: the plate goes back first.
  const SkinBitmap& plate = SkinBitmaps[kSkinProgressPlate];
  if (plate.handle) {
    HGDIOBJ old = SelectObject(mem, plate.handle);
    int w = LedTextWidth("100", false);
    LockedBitBlt(dc, kDigitsX, kDigitsY, w, SkinBitmaps[kSkinLedSmallFirst].height, mem, kDigitsX, kDigitsY, SRCCOPY);
    const SkinBitmap& bar = SkinBitmaps[kSkinProgressBar];
    // Restores the plate only to the right of the bar. At 40 percent the bar is 102 pixels, so 155
    // pixels from x 112 on are put back.
    LockedBitBlt(dc, kBarX + Progress.barLength, kBarY, kBarSpan - Progress.barLength, bar.height, mem,
                 kBarX + Progress.barLength, kBarY, SRCCOPY);
    SelectObject(mem, old);
  }
  DrawLedDigits(dc, mem, digits, kDigitsX, kDigitsY, true, Progress.cache);
  const SkinBitmap& bar = SkinBitmaps[kSkinProgressBar];
  if (bar.handle && Progress.barLength > 0) {
    HGDIOBJ old = SelectObject(mem, bar.handle);
    LockedBitBlt(dc, kBarX, kBarY, Progress.barLength, bar.height, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
  }
  DeleteDC(mem);
}

// Width of both sizing borders together, added to a client width to get a window width. A zero in
// Shell.screen falls back to the system metric.
int FrameX() { return Shell.screen.sizeFrameX2 ? Shell.screen.sizeFrameX2 : 2 * GetSystemMetrics(SM_CXSIZEFRAME); }
int FrameY() { return Shell.screen.sizeFrameY2 ? Shell.screen.sizeFrameY2 : 2 * GetSystemMetrics(SM_CYSIZEFRAME); }

}  // namespace

int ProgressPercent() { return Progress.percent; }
int ProgressBarLength() { return Progress.barLength; }

LRESULT CALLBACK ProgressBarWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // Claims the erase as done: the plate bitmap covers the client area in WM_PAINT, so erasing
  // first would only flicker.
  if (m == WM_ERASEBKGND) return 1;
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    const SkinBitmap& plate = SkinBitmaps[kSkinProgressPlate];
    CopyFromBitmap(dc, 0, 0, plate.width, plate.height, plate.handle, 0, 0);
    HGDIOBJ oldFont = Shell.boldFont ? SelectObject(dc, Shell.boldFont) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    // Zero means no colour from the skin and gives yellow, so a skin colour of pure black counts
    // as unset too.
    SetTextColor(dc, SkinColours.titleText ? SkinColours.titleText : RGB(255, 255, 0));
    RECT t = {12, 1, 266, 20};
    DrawViewTitleText(dc, ProgressText, t);
    if (oldFont) SelectObject(dc, oldFont);
    // A repaint would otherwise lose the percentage and the bar until the next update.
    if (Progress.lastDrawn >= 0) DrawPercentAndBar(dc);
    EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

int CreateProgressBarWindow() {
  if (Progress.window) return 0;
  WNDCLASSA wc = {};
  // DestroyProgressBarWindow leaves the class registered, so a second creation finds it here and
  // skips the registration.
  if (!GetClassInfoA(GetModuleHandleA(nullptr), kProgressClass, &wc)) {
    wc.lpfnWndProc = ProgressBarWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kProgressClass;
    RegisterClassA(&wc);
  }
  const SkinBitmap& plate = SkinBitmaps[kSkinProgressPlate];
  // Made hidden at 0, 0; ShowProgressBar places it before it is seen. The frame is added so that
  // the client area matches the plate.
  HWND w = CreateWindowExA(WS_EX_TOPMOST, kProgressClass, "", WS_POPUP | WS_THICKFRAME, 0, 0, plate.width + FrameX(),
                           plate.height + FrameY(), Shell.mainWindow, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!w) return 2;
  Progress.window = w;
  Progress.dc = GetDC(w);
  if (Shell.boldFont) SelectObject(Progress.dc, Shell.boldFont);
  SetBkMode(Progress.dc, TRANSPARENT);
  Views.progressBar = w;
  return 0;
}

void DestroyProgressBarWindow() {
  if (!Progress.window) return;
  // The device context goes back while its window handle is still valid.
  if (Progress.dc) ReleaseDC(Progress.window, Progress.dc);
  DestroyWindow(Progress.window);
  // A fresh record brings lastDrawn back to -1 and clears the glyph cache along with the handles.
  Progress = ProgressState();
  Views.progressBar = nullptr;
}

void ShowProgressBar(uint32_t first, uint32_t last) {
  if (!Progress.window) return;
  Progress.first = first;
  Progress.range = last - first;
  Progress.percent = Progress.barLength = 0;
  RECT r;
  GetWindowRect(Progress.window, &r);
  int x = -1, y = -1;
  PlacePopupByOption(&x, &y, r.right - r.left, r.bottom - r.top);
  // Neither this call nor the show below activates the popup, so the keyboard focus stays where it
  // was.
  SetWindowPos(Progress.window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
  ShowWindow(Progress.window, SW_SHOWNOACTIVATE);
  UpdateWindow(Progress.window);
  // Without this, a previous run that ended at offset 0 would make the first update look already
  // drawn.
  Progress.lastDrawn = -1;
  UpdateProgressBar(first);
}

void UpdateProgressBar(uint32_t position) {
  uint32_t rel = position - Progress.first;
  // A repeated position skips the drawing; the main window's caption is still written below.
  if (Progress.window && int64_t(rel) != Progress.lastDrawn) {
    Progress.lastDrawn = rel;
    // Callers pass last above first; a zero range or a position past the end
    // shows a full bar rather than a division by zero or a bar off the plate.
    uint64_t pct = Progress.range ? uint64_t(rel) * 100 / Progress.range : 100;
    Progress.percent = pct > 100 ? 100 : int(pct);
    // Integer steps: first 1000, last 5000 and position 2000 give offset 1000 of 4000, so 25
    // percent and 25 * 257 / 100 = 64 pixels. 100 percent gives the full 257.
    Progress.barLength = Progress.percent * kBarSpan / 100;
    DrawPercentAndBar(Progress.dc);
  }
  char caption[64];
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02u", unsigned(Progress.percent));
  std::snprintf(caption, sizeof caption, "VEK BuildMix - %s%%", digits);
  if (Shell.mainWindow) SetWindowTextA(Shell.mainWindow, caption);
}

// Only hides the popup. Its window and device context stay for the next ShowProgressBar, until
// DestroyProgressBarWindow.
void HideProgressBar() {
  if (Progress.window) ShowWindow(Progress.window, SW_HIDE);
  if (Shell.mainWindow) SetWindowTextA(Shell.mainWindow, "Ostrevan");
}

// ---- About box ------------------------------------------------------------------

namespace {

struct AboutState {
  HWND window = nullptr;
  // The procedure the window had before AboutProc; messages AboutProc does not handle go on to it.
  WNDPROC classProc = nullptr;
  HBITMAP picture = nullptr;
  int width = 0, height = 0;
} About;

const char* kAboutText =
    "Ostrevan\n\nMultitrack Digital Audio Workstation\n24 Tracks, 38 Channel Console\n\nVersion 2.6\n\n"
    "Press A Key Or Click To Close";

LRESULT CALLBACK AboutProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_ERASEBKGND) return 1;
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT c;
    GetClientRect(w, &c);
    FillRect(dc, &c, SkinBrushes.mainBackground ? SkinBrushes.mainBackground : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    CopyFromBitmap(dc, 10, 10, About.width, About.height, About.picture, 0, 0);
    HGDIOBJ oldFont = Shell.boldFont ? SelectObject(dc, Shell.boldFont) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    // The text starts 10 pixels right of the picture: a picture 200 wide covers 10 to 210 and the
    // text begins at 220.
    RECT t = {About.width + 20, 10, c.right - 10, c.bottom};
    DrawTextA(dc, kAboutText, -1, &t, DT_CENTER | DT_WORDBREAK);
    if (oldFont) SelectObject(dc, oldFont);
    EndPaint(w, &ps);
    return 0;
  }
  return About.classProc ? CallWindowProcA(About.classProc, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

}  // namespace

HWND AboutBoxWindow() { return About.window; }

void ShowAboutBox() {
  if (About.window) return;   // one at a time
  // Read before the box exists, because creating a window can move the focus; handed back when the
  // box closes.
  HWND focusedView = Shell.focusedView;
  About.picture = LoadSkinExtraBitmap("About", &About.width, &About.height);
  int w = About.width + 300, h = About.height + FrameY() + 20;
  int x = -1, y = -1;
  PlacePopupByOption(&x, &y, w, h);
  EnsureMessageWindowClass();
  HWND box = CreateWindowExA(WS_EX_TOPMOST, "KELVARION_MESSAGE", "About", WS_POPUP | WS_DLGFRAME | WS_VISIBLE, x, y, w, h,
                             Shell.mainWindow, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!box) {
    if (About.picture) DeleteObject(About.picture);
    // Clears the window and picture handles so that a later call can try again.
    About = AboutState();
    return;
  }
  About.window = box;
  // Replaces the procedure of this one window; other windows of the class keep theirs.
  About.classProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AboutProc)));
  // The window was created visible and may already have been painted by the class procedure, so it
  // is drawn again by AboutProc.
  InvalidateRect(box, nullptr, TRUE);
  // With the capture, a click over another window of this thread also arrives addressed to the box
  // and ends the loop.
  SetCapture(box);
  MSG msg;
  for (;;) {
    // The loop polls, so the pause keeps it from using a whole processor core.
    Sleep(1);
    if (!IsWindow(box)) break;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) continue;
    // The quit message has been taken off the queue here; posting it again lets the outer message
    // loop see it.
    if (msg.message == WM_QUIT) { PostQuitMessage(int(msg.wParam)); break; }
    // Paint messages of other windows are dispatched too. PM_REMOVE does not take WM_PAINT off the
    // queue, so one left undispatched would keep coming back.
    if (msg.message == WM_PAINT) { DispatchMessageA(&msg); continue; }
    if (msg.message == WM_KEYDOWN || (msg.message == WM_LBUTTONDOWN && msg.hwnd == box)) break;
    // every other message is dropped while the box is up
  }
  ReleaseCapture();
  CloseBoxReturningFocus(box, focusedView, nullptr);
  // Freed only after the loop, since AboutProc draws from this bitmap on every repaint.
  if (About.picture) DeleteObject(About.picture);
  About = AboutState();
}
