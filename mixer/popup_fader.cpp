// The popup fader (see mixer/popup_fader.h).
#include "mixer/popup_fader.h"
#include <algorithm>
#include "mixer/mixer_services.h"
#include "mixer/mixer_setter.h"
#include "mixer/strip_order_and_solo.h"
#include "mixer/strip_zone_handlers.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"

// Opens a small window whose fader rows stand one for one for the steps of a value, and writes
// each move through the mixer's change path. Open copies range and value from CurrentZone into
// PopupFaderState, shows the window and captures the mouse. The window procedure then stores each
// mouse position in LastMouse and calls the drag function for PopupFaderState.kind, which steps
// the value and applies it. Each step reads CurrentZone again, so that zone must stay the same
// until EndPopupFader. CreatePopupFader has to run first, since Open returns at once without a
// window.
PopupFaderStateRecord PopupFaderState = {};

namespace {

constexpr int kSkinPopupFader = SkinIndex("Mixer_Popup_Fader");
constexpr int kSkinPopupFaderKnob = SkinIndex("Mixer_Popup_Fader_Knob");
static_assert(kSkinPopupFader >= 0 && kSkinPopupFaderKnob >= 0, "the popup fader's bitmaps are skin bitmaps");

HDC PopupDc = nullptr;

int32_t KnobHeight() { return Skin(kSkinPopupFaderKnob).height > 0 ? Skin(kSkinPopupFaderKnob).height : 17; }
int32_t TopMargin() { return KnobHeight() / 2 + 4; }
int32_t BottomMargin() { return KnobHeight() / 2 + 4; }
int32_t BodyWidth() { return Skin(kSkinPopupFader).width > 0 ? Skin(kSkinPopupFader).width : 40; }
// One row for each value, both ends included: a range of 0 to 127 with a 17 pixel knob gives 12 +
// 127 + 1 + 12 = 152 rows.
int32_t ClientHeight() { return TopMargin() + PopupFaderState.span + 1 + BottomMargin(); }

// Kind 2 takes the high half, any other kind the low one: 0x00400020 gives 64 or 32. The mask
// keeps the result in 0 to 65535 even when the packed value is negative.
int32_t HalfOf(int32_t v, int kind) { return kind == 2 ? (v >> 16) & 0xFFFF : v & 0xFFFF; }

void Blit(HDC dc, int skin, int x, int y, int w, int h, int sx, int sy) {
  const SkinBitmap& b = Skin(skin);
  if (!b.handle) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, b.handle);
  BitBlt(dc, x, y, w, h, mem, sx, sy, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

// The body under rows y .. y + h of the client area.
void PaintBody(HDC dc, int y, int h) {
  const SkinBitmap& b = Skin(kSkinPopupFader);
  int total = ClientHeight(), bottom = BottomMargin();
  // At least two rows are left above the bottom part, so the modulo below never divides by zero
  // when the bitmap is missing or very short.
  int bh = b.height > bottom + 2 ? b.height : bottom + 2;
  for (int row = y; row < y + h && row < total; ) {
    int sy, run;
    // The last rows of the window come from the last rows of the bitmap; the rows above repeat the
    // rest of it. With a 100 row bitmap, a bottom part of 12 and a window of 152, row 100 is drawn
    // from bitmap row 100 % 88 = 12 and its run is cut from 76 to 40, ending where the bottom part
    // begins.
    if (row >= total - bottom) { sy = bh - (total - row); run = total - row; }
    else {
      int body = bh - bottom;
      sy = row % body;
      run = body - sy;
      if (row + run > total - bottom) run = total - bottom - row;
    }
    if (run > y + h - row) run = y + h - row;
    if (run <= 0) break;
    Blit(dc, kSkinPopupFader, 0, row, BodyWidth(), run, 0, sy);
    row += run;
  }
}

void PaintKnob(HDC dc) {
  const SkinBitmap& k = Skin(kSkinPopupFaderKnob);
  int kw = k.width > 0 ? k.width : 27;
  Blit(dc, kSkinPopupFaderKnob, (BodyWidth() - kw) / 2, PopupFaderKnobY() - KnobHeight() / 2, kw, KnobHeight(), 0, 0);
}

void Open(int x, int y, int kind) {
  HWND w = Views.popupFader;
  MixerZoneContext& z = CurrentZone;
  const MixerZoneRecord& r = z.record;
  if (!w || r.parameter < 0 || r.parameter >= kMixerParamCount || z.channel < 0 || z.channel >= kMixerChannelCount)
    return;
  GetCursorPos(&PopupFaderState.savedCursor);
  int32_t lo = r.minimum, hi = r.maximum;
  if (kind != 1) { lo = HalfOf(r.minimum, kind); hi = HalfOf(r.maximum, kind); }
  // An empty or reversed range opens nothing and leaves kind as it was.
  if (hi <= lo) return;
  PopupFaderState.minimum = lo;
  PopupFaderState.span = hi - lo;
  int32_t live = MixerParams.live[z.channel][r.parameter];
  PopupFaderState.value = std::clamp(kind == 1 ? live : HalfOf(live, kind), lo, hi);
  RECT frame = {0, 0, BodyWidth(), ClientHeight()};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(w, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrA(w, GWL_EXSTYLE)));
  int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  if (x + fw > sw) x = sw - fw - 4;
  if (y + fh > sh) y = sh - fh - 4;
  HWND active = GetActiveWindow();
  // Range and value must be set by now: the size comes from span, and UpdateWindow paints the knob
  // before this function goes on.
  SetWindowPos(w, HWND_TOPMOST, x, y, fw, fh, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  UpdateWindow(w);
  // ClipCursor excludes the bottom edge, so the cursor can reach exactly span + 1 rows, one for
  // each value.
  POINT top = {BodyWidth() / 2, TopMargin()}, bottom = {BodyWidth() / 2 + 2, TopMargin() + PopupFaderState.span + 1};
  ClientToScreen(w, &top);
  ClientToScreen(w, &bottom);
  RECT clip = {top.x, top.y, bottom.x, bottom.y};
  SetCapture(w);
  POINT knob = {BodyWidth() / 2, PopupFaderKnobY()};
  PopupFaderState.lastY = knob.y;
  ClientToScreen(w, &knob);
  SetCursorPos(knob.x, knob.y);
  ClipCursor(&clip);
  if (Shell.cursors[kCursorHand]) SetCursor(Shell.cursors[kCursorHand]);
  PopupFaderState.firstMoves = 0;
  // A nonzero kind makes the window procedure treat mouse moves as a drag, so it follows the
  // range, the value and lastY.
  PopupFaderState.kind = kind;
  if (active && active != w) SetActiveWindow(active);
}

// One step of either drag: the new value (or half) from the mouse y.
bool StepValue(int32_t mouseY) {
  // The first two moves after opening are dropped, but lastY stays at the knob, so movement made
  // during them is counted by the next step.
  if (PopupFaderState.firstMoves < 2) { PopupFaderState.firstMoves++; return false; }
  if (mouseY == PopupFaderState.lastY) return false;
  HDC dc = PopupDc ? PopupDc : nullptr;
  int kh = KnobHeight();
  // The knob's place derives from the value, so the old knob is erased before the value changes.
  if (dc) PaintBody(dc, PopupFaderKnobY() - kh / 2, kh);
  int32_t lo = PopupFaderState.minimum, hi = lo + PopupFaderState.span;
  // Upward movement raises the value: from lastY 80 to mouse y 77, a value of 60 becomes 63.
  PopupFaderState.value = std::clamp(PopupFaderState.value + (PopupFaderState.lastY - mouseY), lo, hi);
  PopupFaderState.lastY = mouseY;
  if (dc) PaintKnob(dc);
  return true;
}

MixerControlChange ChangeOfCurrent(int32_t value) {
  const MixerZoneContext& z = CurrentZone;
  MixerControlChange c;
  c.channel = z.channel;
  c.parameter = z.record.parameter;
  c.value = value;
  c.minimum = z.record.minimum;
  c.maximum = z.record.maximum;
  c.linked[0] = z.record.linked[0];
  c.linked[1] = z.record.linked[1];
  c.source = kChangeFromMouse;
  c.echo = 1;
  // This points into the shared list rather than copying it; an empty list is passed as null.
  c.group = MixerSameTypeList.count > 0 ? MixerSameTypeList.strips : nullptr;
  c.drag = 1;
  return c;
}

POINT LastMouse = {0, 0};

}  // namespace

int32_t PopupFaderKnobY() {
  return TopMargin() + PopupFaderState.span - (PopupFaderState.value - PopupFaderState.minimum);
}

int CreatePopupFader() {
  if (Views.popupFader) return 0;
  WNDCLASSA wc = {};
  // With its own device context the window keeps PopupDc and its settings for life, which lets
  // StepValue draw outside WM_PAINT.
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = PopupFaderWndProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "KELVARION_POPUPFADER";
  WNDCLASSA existing;
  if (!GetClassInfoA(wc.hInstance, wc.lpszClassName, &existing) && !RegisterClassA(&wc)) return 2;
  HWND w = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "", WS_POPUP | WS_DLGFRAME, 0, 0, 40, 200,
                           Shell.mainWindow, nullptr, wc.hInstance, nullptr);
  if (!w) return 2;
  // A class registered before start-up ran (plain view classes) gets this procedure.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_WNDPROC)) != PopupFaderWndProc)
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PopupFaderWndProc));
  Views.popupFader = w;
  PopupDc = GetDC(w);
  SetBkMode(PopupDc, TRANSPARENT);
  return 0;
}

void DestroyPopupFader() {
  if (!Views.popupFader) return;
  if (PopupDc) ReleaseDC(Views.popupFader, PopupDc);
  PopupDc = nullptr;
  DestroyWindow(Views.popupFader);
  Views.popupFader = nullptr;
}

void PaintPopupFader(HDC dc) {
  PaintBody(dc, 0, ClientHeight());
  PaintKnob(dc);
}

void ShowPopupFaderForValue(int x, int y) { Open(x, y, 1); }
void ShowPopupFaderForPairHalf(int x, int y, int half) { Open(x, y, half == 2 ? 2 : 3); }

// The cursor goes back to where Open found it, so callers test kind first; without a drag it would
// jump to an old position.
void EndPopupFader() {
  if (GetCapture() == Views.popupFader) ReleaseCapture();
  ClipCursor(nullptr);
  PopupFaderState.kind = 0;
  if (Views.popupFader) ShowWindow(Views.popupFader, SW_HIDE);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  SetCursorPos(PopupFaderState.savedCursor.x, PopupFaderState.savedCursor.y);
}

void DragPopupFaderLevel() {
  if (!StepValue(LastMouse.y)) return;
  ApplyMixerControlChange(ChangeOfCurrent(PopupFaderState.value));
}

void DragPopupFaderPairValue() {
  if (!StepValue(LastMouse.y)) return;
  const MixerZoneContext& z = CurrentZone;
  // The half that is not dragged is read from the live value at each step and written back
  // unchanged.
  int32_t live = MixerParams.live[z.channel][z.record.parameter];
  int32_t x = (live >> 16) & 0xFFFF, y = live & 0xFFFF;
  if (PopupFaderState.kind == 2) x = PopupFaderState.value;
  else y = PopupFaderState.value;
  ApplyXYPanPairValue(x, y);
}

LRESULT CALLBACK PopupFaderWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      PaintPopupFader(dc);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_MOUSEMOVE:
      LastMouse = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      if (PopupFaderState.kind == 1) DragPopupFaderLevel();
      else if (PopupFaderState.kind >= 2) DragPopupFaderPairValue();
      return 0;
    case WM_LBUTTONDOWN:
      LastMouse = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      return 0;
    case WM_LBUTTONUP:
      if (PopupFaderState.kind) EndPopupFader();
      return 0;
    case WM_RBUTTONDOWN:
      if (PopupFaderState.kind) {
        // EndPopupFader clears kind, and the reset needs it to tell a whole value from a half.
        int kind = PopupFaderState.kind;
        if (GetCapture() == w) ReleaseCapture();
        if (kind == 1) ResetZoneToDefault();
        else ResetXYPanToDefault(kind);
        EndPopupFader();
      }
      return 0;
    // The default handling of WM_CLOSE would destroy the window and leave Views.popupFader stale;
    // that of WM_SETCURSOR would replace the hand cursor set by Open.
    case WM_CLOSE:
    case WM_SETCURSOR:
      return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}
