// The shared frame of the setup popups (see setup_popup_frame.h).
#include "shell/setup_popup_frame.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/window_helpers.h"

namespace {

// Opens, shows, paints, hit-tests and closes one dialog-like popup on behalf of its caller, whose
// SetupFrame carries the window, device context, brush and modal flag between the calls. The order
// is OpenSetupFrame, then the controls through MakeSetupChild, then ShowSetupFrame, and
// CloseSetupFrame at the end. The popup's own window procedure calls PaintSetupFrame and
// ClickedSetupZone with the same zone rectangles, which both shift down by the title height.
// Controls are subclassed so that Escape reaches the popup.
int TitleHeight() { return ViewTitleBarHeight(); }

constexpr char kEscapeForwardProp[] = "SetupChildProc";

// A control's Escape goes to its popup; a dropped list closes first.
LRESULT CALLBACK ForwardEscapeProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // Read before anything else, because the WM_NCDESTROY branch removes the property and the last
  // line still needs the procedure.
  const WNDPROC own = reinterpret_cast<WNDPROC>(GetPropA(w, kEscapeForwardProp));
  if (m == WM_KEYDOWN && wp == VK_ESCAPE) {
    char cls[16] = {};
    GetClassNameA(w, cls, sizeof cls);
    // The comparison ignores case, since the system reports the class as ComboBox.
    const bool dropped = lstrcmpiA(cls, "COMBOBOX") == 0 && SendMessageA(w, CB_GETDROPPEDSTATE, 0, 0);
    if (!dropped) {
      // Posted, not sent: the popup handles the key from the message loop, after this control's
      // procedure has returned.
      PostMessageA(GetParent(w), WM_KEYDOWN, VK_ESCAPE, lp);
      return 0;
    }
  }
  if (m == WM_NCDESTROY) {
    // Properties have to be removed before the window is gone. The control's own procedure still
    // gets this last message below.
    RemovePropA(w, kEscapeForwardProp);
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
  }
  return own ? CallWindowProcA(own, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

}  // namespace

bool SetupFrameRefused() { return !EngineAtRest(); }

// A non-null f.window means the popup is open, so a second open is refused. If the window cannot
// be made, the class and the brush are undone and a later call starts afresh.
bool OpenSetupFrame(SetupFrame& f, int plateWidth, int clientRows) {
  if (f.window || SetupFrameRefused()) return false;
  HINSTANCE inst = GetModuleHandleA(nullptr);
  HBITMAP background = SkinBitmaps[kSkinBkgrnd03].handle;
  f.brush = background ? CreatePatternBrush(background) : CreateSolidBrush(RGB(30, 32, 36));
  WNDCLASSA wc = {};
  wc.style = CS_BYTEALIGNCLIENT | CS_CLASSDC;
  wc.lpfnWndProc = f.proc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = f.brush;
  wc.lpszClassName = f.className;
  RegisterClassA(&wc);
  // Without WS_VISIBLE the popup stays hidden while the caller adds its controls; WS_CLIPCHILDREN
  // keeps the popup's painting off them.
  const DWORD style = WS_POPUP | WS_DLGFRAME | WS_CLIPCHILDREN;
  RECT r = {0, 0, plateWidth, TitleHeight() + clientRows};
  // Grows the wanted client area to the window size including the frame. With a title of 20, a
  // plate 494 wide and 274 rows give a client area of 494 by 294.
  AdjustWindowRectEx(&r, style, FALSE, WS_EX_TOPMOST);
  const int w = r.right - r.left, h = r.bottom - r.top;
  int x = -1, y = -1;
  PlacePopupByOption(&x, &y, w, h);
  f.window = CreateWindowExA(WS_EX_TOPMOST, f.className, "", style, x, y, w, h, Shell.mainWindow, nullptr, inst,
                             nullptr);
  if (!f.window) {
    UnregisterClassA(f.className, inst);
    DeleteObject(f.brush);
    f.brush = nullptr;
    return false;
  }
  f.dc = GetDC(f.window);
  SetBkMode(f.dc, TRANSPARENT);
  if (Shell.boldFont) SelectObject(f.dc, Shell.boldFont);
  return true;
}

void ShowSetupFrame(SetupFrame& f) {
  ShowWindow(f.window, SW_SHOW);
  UpdateWindow(f.window);
  // Kept so that CloseSetupFrame undoes the modal state only if this call entered it.
  f.modalSet = EnterModalState();
  // The main window too: a click outside the popup leaves it the focus, so
  // its keys (Escape) still reach it.
  if (f.modalSet && Shell.mainWindow) EnableWindow(Shell.mainWindow, FALSE);
}

void CloseSetupFrame(SetupFrame& f) {
  if (!f.window) return;
  if (f.modalSet && Shell.mainWindow) EnableWindow(Shell.mainWindow, TRUE);   // before the popup goes: main is active next
  LeaveModalState(f.modalSet);
  f.modalSet = false;
  HWND w = f.window;
  // Cleared before DestroyWindow, whose messages run the popup's procedure: a nested close then
  // returns at the check above.
  f.window = nullptr;
  ReleaseDC(w, f.dc);
  f.dc = nullptr;
  DestroyWindow(w);
  // Comes after DestroyWindow because a class cannot be unregistered while a window of it exists.
  UnregisterClassA(f.className, GetModuleHandleA(nullptr));
  if (f.brush) DeleteObject(f.brush);
  f.brush = nullptr;
}

// Zone rectangles are given relative to the bottom of the title bar and are shifted here, while
// rowYs are client positions that already include the title height.
void PaintSetupFrame(HWND w, HDC dc, const char* title, const SetupZone* zones, int zoneCount, const int* rowYs,
                     const char* const* labels, int rowCount, int labelWidth) {
  RECT c;
  GetClientRect(w, &c);
  const int t = TitleHeight();
  DrawChildTitleBar(w, dc, false, false);
  HGDIOBJ oldFont = Shell.boldFont ? SelectObject(dc, Shell.boldFont) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT band = {TitleBarTextMargin(), 0, c.right, t};
  DrawTextA(dc, title, -1, &band, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  RECT plate = {0, t, c.right, t + 28};
  HBRUSH plateBrush = CreateSolidBrush(RGB(72, 76, 84));
  FillRect(dc, &plate, plateBrush);
  DeleteObject(plateBrush);
  for (int i = 0; i < zoneCount; i++) {
    RECT z = zones[i].rect;
    OffsetRect(&z, 0, t);
    FillRect(dc, &z, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    DrawEdge(dc, &z, EDGE_RAISED, BF_RECT);
    DrawTextA(dc, zones[i].text, -1, &z, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
  // Zone texts above are white on grey, row labels black on light grey.
  SetTextColor(dc, RGB(0, 0, 0));
  for (int r = 0; r < rowCount; r++) {
    RECT l = {4, rowYs[r], 4 + labelWidth, rowYs[r] + kSetupLabelHeight};
    FillRect(dc, &l, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    DrawEdge(dc, &l, EDGE_SUNKEN, BF_RECT);
    DrawTextA(dc, labels[r], -1, &l, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
  if (oldFont) SelectObject(dc, oldFont);
}

int ClickedSetupZone(HWND w, LPARAM lp, const SetupZone* zones, int zoneCount) {
  // HitTestLastClick works on this shared point, so it is set before the tests. The casts keep the
  // sign of the coordinates.
  LastClickPoint = {(short)LOWORD(lp), (short)HIWORD(lp)};
  // Takes the focus from any control, so a caller that needs to know the focused control must ask
  // before this call.
  SetFocus(w);
  const int t = TitleHeight();
  // Clicks 40 pixels or more below the title bar belong to the rows and hit no zone.
  if (LastClickPoint.y >= t + 40) return -1;
  RECT c;
  GetClientRect(w, &c);
  RECT caption = {0, 0, c.right, t - 1};
  if (HitTestLastClick(&caption, 0, 0)) {
    BeginCaptionDrag(w);
    // A drag reports no zone, so the caller does nothing more with the click.
    return -1;
  }
  for (int i = 0; i < zoneCount; i++)
    if (HitTestLastClick(&zones[i].rect, 0, t)) return i;
  return -1;
}

HWND MakeSetupChild(HWND parent, const char* cls, DWORD style, int x, int y, int w, int h, int id) {
  HWND c = CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
  if (!c) return nullptr;
  if (Shell.boldFont) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(Shell.boldFont), 0);
  const LONG_PTR own = GetWindowLongPtrA(c, GWLP_WNDPROC);
  // Subclassed only if the old procedure could be stored, because ForwardEscapeProc would
  // otherwise have nothing to pass messages to.
  if (SetPropA(c, kEscapeForwardProp, reinterpret_cast<HANDLE>(own)))
    SetWindowLongPtrA(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ForwardEscapeProc));
  return c;
}

