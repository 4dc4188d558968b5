// The frame the FX Choices and patch windows share (see fx_windows.h):
// creation with the list box, the caption rectangles and the list's place,
// showing and hiding with the View item's check, the title and header
// strip, and the messages all four handle alike. User-interface thread only.
#include <cstring>
#include "engine/engine_services.h"
#include "engine/record_files.h"
#include "plugins/fx_windows.h"
#include "shell/drawing_helpers.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"

namespace {

// In pixels, for the whole window with its sizing border, as WM_GETMINMAXINFO expects.
constexpr int kMinimumWidth = 180, kMinimumHeight = 120;

void CheckViewItem(UINT item, bool on) {
  if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, item, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void GreyViewItem(UINT item) {
  if (Shell.mainMenu) EnableMenuItem(Shell.mainMenu, item, MF_BYCOMMAND | MF_GRAYED);
}

int ClientWidth(HWND w) {
  RECT r = {};
  GetClientRect(w, &r);
  return r.right;
}

// The header strip's rectangle in client coordinates.
RECT StripRect(const FxWindowFrame* f) {
  // The bottom never lies above the top: a header height no greater than the title bar gives an
  // empty strip, which DrawFxWindowHeader then skips.
  return {0, f->stripTop, ClientWidth(*f->window), *f->headerHeight > f->stripTop ? *f->headerHeight : f->stripTop};
}

}  // namespace

// Calling it for an existing window does nothing and returns 0. Otherwise window, list, DC and
// layout follow in that order, since each step uses the one before.
int CreateFxWindowFrame(FxWindowFrame* f, DWORD listStyle) {
  if (*f->window) return 0;
  HINSTANCE inst = Shell.instance ? Shell.instance : GetModuleHandleA(nullptr);
  *f->window = CreateWindowExA(0, f->windowClass, f->title, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_THICKFRAME,
                              0, 0, 300, 300, Shell.mainWindow, nullptr, inst, nullptr);
  if (*f->window) {
    // LBS_NOTIFY is needed for the LBN_SETFOCUS that activates the view, and LBS_EXTENDEDSEL for
    // the selection count and items SingleSelectedListRow asks for. LBS_NOINTEGRALHEIGHT keeps the
    // list at the exact height the layout gives it.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_WANTKEYBOARDINPUT |
                        LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | listStyle;
    // The 10 by 10 size is only provisional; LayoutFxWindowFrame sets the real place below. For a
    // child window the menu argument carries the control id, which WM_COMMAND later compares with
    // listId.
    f->list = CreateWindowExA(0, "LISTBOX", "", style, 0, 0, 10, 10, *f->window,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(f->listId)), inst, nullptr);
  }
  // A window without its list is of no use, so either failure takes down whatever was made and
  // greys the View item.
  if (!*f->window || !f->list) {
    DestroyFxWindowFrame(f);
    GreyViewItem(f->menuItem);
    return 2;
  }
  // The DC is held until DestroyFxWindowFrame, so the font and the transparent background chosen
  // here stay in force for later drawing. Transparent mode lets the skin bitmaps show behind the
  // text.
  f->dc = GetDC(*f->window);
  if (Shell.boldFont) {
    SelectObject(f->dc, Shell.boldFont);
    SendMessageA(f->list, WM_SETFONT, reinterpret_cast<WPARAM>(Shell.boldFont), 0);
  }
  SetBkMode(f->dc, TRANSPARENT);
  LayoutFxWindowFrame(f);
  return 0;
}

// Also copes with a half-built frame. The DC is released while its window still exists, and the
// handles are cleared so that the other functions do nothing and CreateFxWindowFrame can run
// again.
void DestroyFxWindowFrame(FxWindowFrame* f) {
  if (*f->window) {
    if (f->dc) ReleaseDC(*f->window, f->dc);
    if (f->list) DestroyWindow(f->list);
    DestroyWindow(*f->window);
  }
  *f->window = f->list = nullptr;
  f->dc = nullptr;
}

// Splits the title bar into caption and close box and gives the list the rest. With a 300 by 300
// client area, title 20, close box 16 and header 65, the caption spans x 0-284, the close box
// 284-300, and the list lies at (2, 67), 296 wide and 231 high.
void LayoutFxWindowFrame(FxWindowFrame* f) {
  if (!*f->window) return;
  RECT client = {};
  GetClientRect(*f->window, &client);
  const int title = ViewTitleBarHeight();
  const int close = SkinMetrics.closeWidth;
  f->stripTop = title;
  f->caption = {0, 0, client.right - close, title};
  f->closeBox = {client.right - close, 0, client.right, title};
  const int header = *f->headerHeight > title ? *f->headerHeight : title;
  if (f->list) {
    const int w = client.right - 4, h = client.bottom - header - 4;
    // In a very small window the width or height would come out negative, so each is held at 0.
    MoveWindow(f->list, 2, header + 2, w > 0 ? w : 0, h > 0 ? h : 0, TRUE);
  }
}

// The window is only hidden, not destroyed, so the list keeps its rows and selection for the next
// showing. The View item is unchecked even when there is no window.
void HideFxWindowFrame(FxWindowFrame* f) {
  if (*f->window) ShowWindow(*f->window, SW_HIDE);
  CheckViewItem(f->menuItem, false);
}

void ShowFxWindowFrame(FxWindowFrame* f, int dx, int dy) {
  if (!*f->window) return;
  // Only a hidden window is moved; one already on screen stays where the user put it and is just
  // raised.
  if (!IsWindowVisible(*f->window)) MovePopupNearCursor(*f->window, dx, dy);
  ShowWindow(*f->window, SW_SHOW);
  BringWindowToTop(*f->window);
  RestackShownViews();
  InvalidateRect(*f->window, nullptr, TRUE);
  // Paints at once instead of waiting for the next WM_PAINT in the message queue.
  UpdateWindow(*f->window);
  CheckViewItem(f->menuItem, true);
}

void DrawFxWindowTitle(const FxWindowFrame* f, const char* text, int repaintBar) {
  if (!*f->window || !f->dc || !IsWindowVisible(*f->window)) return;
  if (repaintBar) DrawChildTitleBar(*f->window, f->dc, true, false);
  RECT box = f->caption;
  // The text starts at the skin's left offset and ends 2 pixels before the close box, because the
  // caption already leaves that out.
  box.left = SkinMetrics.titleTextLeft;
  box.right -= 2;
  COLORREF old = SetTextColor(f->dc, Shell.focusedView == *f->window ? SkinColours.titleText
                                                                    : SkinColours.secondaryTitleText);
  DrawViewTitleText(f->dc, text, box);
  // The DC is kept between calls, so each drawing function puts back the text colour it found.
  SetTextColor(f->dc, old);
}

void DrawFxWindowHeader(const FxWindowFrame* f) {
  if (!*f->window || !f->dc) return;
  const RECT strip = StripRect(f);
  const int h = strip.bottom - strip.top;
  if (h <= 0) return;
  const SkinBitmap& head = SkinBitmaps[f->headerBitmap];
  const SkinBitmap& fill = SkinBitmaps[f->fillerBitmap];
  int x = 0;
  // The head bitmap keeps its own width and the filler starts where it ends; without a head bitmap
  // the filler starts at 0.
  if (head.handle && head.width > 0) {
    CopyFromBitmap(f->dc, 0, strip.top, head.width, h, head.handle, 0, 0);
    x = head.width;
  }
  if (fill.handle && fill.width > 0) {
    // The last tile may run past the right edge, where the window clips it: a head of 170, a
    // filler of 64 and a strip of 300 put tiles at 170, 234 and 298. The width test above keeps a
    // zero-width filler from looping without end.
    for (; x < strip.right; x += fill.width) CopyFromBitmap(f->dc, x, strip.top, fill.width, h, fill.handle, 0, 0);
  } else if (x < strip.right) {
    RECT rest = {x, strip.top, strip.right, strip.bottom};
    // Without a filler bitmap the rest of the strip is painted dark grey. A stock brush is not
    // deleted after use.
    FillRect(f->dc, &rest, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
  }
}

void DrawFxHeaderName(const FxWindowFrame* f, const RECT& zone, const char* text) {
  if (!f->dc || *f->headerHeight <= f->stripTop) return;
  // Zones count from the strip's top, so stripTop is added to reach client coordinates: a zone top
  // of 25 under a 20-pixel title bar becomes 45.
  RECT box = {zone.left + 2, zone.top + f->stripTop, zone.right - 2, zone.bottom + f->stripTop};
  COLORREF old = SetTextColor(f->dc, SkinColours.titleText);
  DrawViewTitleText(f->dc, text, box);
  SetTextColor(f->dc, old);
}

void FlashFxHeaderButton(const FxWindowFrame* f, const RECT& zone) {
  const SkinBitmap& head = SkinBitmaps[f->headerBitmap];
  if (f->dc && head.handle) FlashButton(&zone, head.handle, f->dc, 0, f->stripTop);
}

bool FxHeaderZoneClicked(const FxWindowFrame* f, const RECT& zone) {
  // With no strip below the title bar no zone can be hit. The test reads LastClickPoint, which the
  // button-down case stores before it calls headerClick.
  return *f->headerHeight > f->stripTop && HitTestLastClick(&zone, 0, f->stripTop) != 0;
}

int SingleSelectedListRow(HWND list, int quiet) {
  // A null list counts as nothing selected, and so does LB_ERR, which is negative.
  const int n = list ? static_cast<int>(SendMessageA(list, LB_GETSELCOUNT, 0, 0)) : 0;
  if (n <= 0 || n > 1) {
    if (!quiet) ShowWarning(n > 1 ? "Multiple Items Are Currently Selected!" : "No Currently Selected Item(s)!");
    return -1;
  }
  int row = -1;
  // Exactly one row is selected at this point, so room for a single index is enough.
  SendMessageA(list, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&row));
  return row;
}

bool HandleFxWindowFrameMessage(FxWindowFrame* f, UINT m, WPARAM wp, LPARAM lp, LRESULT* result,
                                void (*paint)(int repaintBar), void (*headerClick)()) {
  // Messages that arrive while CreateWindowExA is still running find no handle here yet;
  // LayoutFxWindowFrame returns at once in that case.
  HWND w = *f->window;
  *result = 0;
  switch (m) {
    case WM_SIZE:
    case WM_EXITSIZEMOVE:
      LayoutFxWindowFrame(f);
      InvalidateRect(w, nullptr, FALSE);
      // Reported as not handled, so the caller can still do its own work for the new size.
      return false;
    case WM_SETFOCUS:
      if (f->list) SetFocus(f->list);
      return true;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint and EndPaint only validate the window; without them WM_PAINT would keep coming.
      // The drawing goes through the frame's own DC, so it covers the whole title and header and
      // not just the invalid part.
      BeginPaint(w, &ps);
      EndPaint(w, &ps);
      paint(1);
      return true;
    }
    case WM_CLOSE:
      HideFxWindowFrame(f);
      return true;
    case WM_SETCURSOR:
      // TRUE ends the cursor processing, so the current cursor stays. Otherwise the message goes
      // on as unhandled and the usual cursor is set.
      if (FxWindowsKeepCursor()) {
        *result = TRUE;
        return true;
      }
      return false;
    case WM_GETMINMAXINFO: {
      MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lp);
      info->ptMinTrackSize.x = kMinimumWidth;
      info->ptMinTrackSize.y = kMinimumHeight;
      return true;
    }
    case WM_CTLCOLORLISTBOX:
      // The colour goes behind the rows' text and the returned brush fills the rest of the list,
      // so the two should match. White stands in when the skin has no brush.
      SetBkColor(reinterpret_cast<HDC>(wp), *f->back);
      *result = reinterpret_cast<LRESULT>(*f->brush ? *f->brush : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      return true;
    case WM_COMMAND:
      if (LOWORD(wp) == f->listId && HIWORD(wp) == LBN_SETFOCUS) {
        // Clicking or tabbing into the list makes its window the focused view; the test avoids
        // activating a view that already is.
        if (Shell.focusedView != w) ActivateView(w);
        return true;
      }
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The halves of lParam are signed; the cast through short keeps coordinates left of or above
      // the client area negative.
      LastClickPoint = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      if (Shell.focusedView != w) ActivateView(w);
      const int header = *f->headerHeight > f->stripTop ? *f->headerHeight : f->stripTop;
      // A press at or below the header falls on the narrow margin round the list and does nothing
      // more than activate the view.
      if (LastClickPoint.y >= header) return true;
      if (HitTestLastClick(&f->closeBox, 0, 0) && LastClickPoint.y < f->stripTop) {
        HideFxWindowFrame(f);
      } else if (LastClickPoint.y < f->stripTop) {
        // The close box was tested first, so any other press in the title bar drags the window.
        // What remains lies in the strip and goes to the owner's headerClick.
        BeginCaptionDrag(w);
      } else {
        headerClick();
      }
      return true;
    }
  }
  return false;
}

// Either condition is enough: PunchOutPending still holds the cursor after punchedIn has dropped
// to 0.
bool FxWindowsKeepCursor() { return RecordTransport.punchedIn.load() != 0 || PunchOutPending; }
