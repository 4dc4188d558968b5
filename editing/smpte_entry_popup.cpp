// The SMPTE time entry popup (see smpte_entry_popup.h).
#include "editing/smpte_entry_popup.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include "editing/editing_services.h"
#include "session/time_base.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/text_entry.h"
#include "shell/title_bars.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"
#include "shell/worker_threads.h"

// Lets the user edit one SMPTE time, field by field, in a modal popup. RunSmpteEntryPopup opens
// the window and loops until Accept records 0 (taken) or 1 (cancelled) and closes it. A press,
// real or made by auto-type, is put in Popup.press and sent through SmpteEntryClick; on an
// unlocked field it goes on to EditNumericField, which steps, drags, opens a menu or takes typed
// digits according to the quarter pressed. StoreSmpteField writes those edits straight into
// SmpteEntryFields, so closing with 1 does not bring the old time back.
SmpteEntrySwitchesRecord SmpteEntrySwitches;

namespace {

constexpr UINT kDragStepMessage = WM_APP + 0x53;
constexpr int kFieldWidth = 40, kFieldHeight = 24, kFieldPitch = 48, kLeft = 10;
// Five fields give 10 + 5 * 48 + 2 = 252 pixels.
constexpr int kClientWidth = kLeft + kSmpteFieldCount * kFieldPitch + 2;
// The offset keeps the menu item for value 0 apart from the 0 that TrackPopupMenu returns when
// nothing is chosen.
constexpr int kMenuFirstId = 10000;
const char* const kLockCaptions[kSmpteFieldCount] = {"SF", "FR", "SC", "MN", "HR"};

// One instance serves the popup, so only one can be open at a time. A field of -1 means that none
// is being edited, and StoreSmpteField then does nothing.
struct PopupState {
  HWND window = nullptr;
  HDC dc = nullptr;
  bool open = false;
  int result = 1;
  // The field being edited.
  int field = -1;
  int value = 0, minimum = 0, maximum = 0, defaultValue = 0, step = 1;
  bool steppedDown = false;       // the last change was a step down by one
  // The rate drag.
  bool dragging = false;
  int referenceY = 0;
  DWORD pauseUntil = 0;
  POINT press = {};               // client position of the last left press
} Popup;

int TitleHeight() { return ViewTitleBarHeight(); }
int CloseWidth() { return SkinMetrics.closeWidth > 0 ? SkinMetrics.closeWidth : 18; }
int ClientHeight() { return TitleHeight() + 84; }

int32_t* FieldSlot(int field) {
  SmpteTime& t = SmpteEntryFields;
  switch (field) {
    case kSmpteFieldSubframes: return &t.subframe;
    case kSmpteFieldFrames: return &t.frames;
    case kSmpteFieldSeconds: return &t.seconds;
    case kSmpteFieldMinutes: return &t.minutes;
    default: return &t.hours;
  }
}

int FieldMaximum(int field) {
  switch (field) {
    case kSmpteFieldSubframes: return 79;
    // At 30 frames per second this is 29; a rate of 0 gives 0 instead of a negative maximum.
    case kSmpteFieldFrames: return std::max(1, TimeBase.framesPerSecond) - 1;
    case kSmpteFieldSeconds:
    case kSmpteFieldMinutes: return 59;
    default: return 23;
  }
}

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

void FillBackground(HDC dc, const RECT& r) {
  FillRect(dc, &r, SkinBrushes.popupBackground ? SkinBrushes.popupBackground : static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
}

void DrawSwitch(HDC dc, const RECT& r, const char* text, bool pressed) {
  RECT face = r;
  FillRect(dc, &face, static_cast<HBRUSH>(GetStockObject(pressed ? BLACK_BRUSH : GRAY_BRUSH)));
  DrawEdge(dc, &face, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  SetTextColor(dc, pressed ? RGB(255, 64, 64) : RGB(255, 255, 255));
  DrawTextA(dc, text, -1, &face, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void Paint(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  RECT c;
  GetClientRect(w, &c);
  FillBackground(dc, c);
  DrawChildTitleBar(w, dc, true, false);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = Shell.boldFont ? SelectObject(dc, Shell.boldFont) : nullptr;
  SetTextColor(dc, SkinColours.titleText ? SkinColours.titleText : RGB(255, 255, 0));
  RECT t = {SkinMetrics.titleTextLeft > 0 ? SkinMetrics.titleTextLeft : 6, 0, c.right - CloseWidth(), TitleHeight()};
  DrawTextA(dc, PopupTitle, -1, &t, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  if (oldFont) SelectObject(dc, oldFont);
  EndPaint(w, &ps);
  DrawSmpteButtons();
  for (int f = 0; f < kSmpteFieldCount; ++f) DrawSmpteField(Popup.dc, f, 0);
}

// Closing clears Popup.open, the flag the modal loop runs on; RunSmpteEntryPopup then returns the
// result stored here.
void Accept(int result) {
  Popup.result = result;
  CloseSmpteEntryPopup();
}

// Waits for the left button's release for up to 200 ms; true when it came.
// A release already queued, or a button no longer down, counts as released.
bool ReleasedWithin200Ms() {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG m;
    // The release stays in the queue, so PopupProc still gets its WM_LBUTTONUP.
    if (PeekMessageA(&m, Popup.window, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE)) return true;
    if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000)) return true;
    if (GetTickCount() - start >= 200) return false;
    Sleep(1);
  }
}

void BeginEditing(int field) {
  Popup.field = field;
  Popup.value = *FieldSlot(field);
  Popup.minimum = 0;
  Popup.maximum = FieldMaximum(field);
  Popup.defaultValue = 0;
  Popup.step = 1;
  Popup.steppedDown = false;
}

// The next unlocked field to the right of field (towards subframes), -1 none.
int NextUnlockedField(int field) {
  // Starting below field lets a caller pass kSmpteFieldCount to search from the hours.
  for (int f = field - 1; f >= 0; --f)
    if (!SmpteEntrySwitches.locked[f]) return f;
  return -1;
}

void PressLowerLeft(int field) {
  const RECT b = SmpteFieldBox(field);
  // This point lies in the box's lower left quarter, which EditNumericField answers with typing,
  // so the press opens the text entry.
  Popup.press = {b.left + 2, b.bottom - 3};
  SmpteEntryClick();
}

void PickFromMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  for (int v = Popup.minimum; v <= Popup.maximum; ++v) {
    char text[12];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(v));
    UINT flags = MF_STRING | (v == Popup.value ? MF_CHECKED : 0);
    // Starts a new column after every 30 values: 0-59 breaks at 30, 0-79 at 30 and 60.
    if (v > Popup.minimum && (v - Popup.minimum) % 30 == 0) flags |= MF_MENUBARBREAK;
    AppendMenuA(menu, flags, kMenuFirstId + v, text);
  }
  SetMenuDefaultItem(menu, kMenuFirstId + Popup.defaultValue, FALSE);
  POINT at;
  GetCursorPos(&at);
  Shell.popupMenuActive = 1;
  const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0, Popup.window, nullptr);
  Shell.popupMenuActive = 0;
  DestroyMenu(menu);
  if (chosen >= kMenuFirstId && chosen - kMenuFirstId != Popup.value) {
    Popup.value = chosen - kMenuFirstId;
    StoreSmpteField();
  }
}

void TypeIntoField() {
  const RECT b = SmpteFieldBox(Popup.field);
  std::snprintf(PopupEditText, kPopupEditTextSize, "%02u", static_cast<unsigned>(Popup.value));
  const int result = RunTextEntryEdit(&b, Popup.window, 2, false, true, true);
  // The popup can be closed while the entry runs; its window and DC are then gone.
  if (!Popup.open) return;
  SetFocus(Popup.window);   // the entry hands the focus back to the view
  if (result == kTextEntryCancelled) {
    DrawSmpteField(Popup.dc, Popup.field, 1);
    Popup.field = -1;
    return;
  }
  if (PopupEditText[0]) {
    // Stored as typed, also past the field's range: 75 minutes go to
    // 1:15:00 when the time is turned into samples. Two digits at most.
    const long typed = std::strtol(PopupEditText, nullptr, 10);
    Popup.value = static_cast<int>(std::max<long>(0, std::min<long>(typed, 99)));
    StoreSmpteField();
  } else {
    DrawSmpteField(Popup.dc, Popup.field, 1);
  }
  const int field = Popup.field;
  Popup.field = -1;
  if (result == kTextEntryOk) {
    Accept(0);
    return;
  }
  // Any result other than OK or cancel moves on to the right, and past the last unlocked field the
  // time is accepted. PressLowerLeft runs the next text entry inside this call.
  const int next = NextUnlockedField(field);
  if (next < 0) Accept(0);
  else PressLowerLeft(next);
}

void BeginRateDrag() {
  const RECT b = SmpteFieldBox(Popup.field);
  POINT edge = {b.right - 1, (b.top + b.bottom) / 2};
  ClientToScreen(Popup.window, &edge);
  POINT top = {b.right - 1, b.top}, bottom = {b.right, b.bottom};
  ClientToScreen(Popup.window, &top);
  ClientToScreen(Popup.window, &bottom);
  ShowCursor(FALSE);
  SetCursorPos(edge.x, edge.y);
  // A column one pixel wide and as high as the box holds the pointer, which starts 12 pixels below
  // its top, so the drag offset runs from 12 down to -11.
  RECT column = {top.x, top.y, top.x + 1, bottom.y};
  ClipCursor(&column);
  SetCapture(Popup.window);
  Popup.referenceY = edge.y;
  Popup.pauseUntil = 0;
  Popup.dragging = true;
  SetCursor(LoadCursor(nullptr, IDC_SIZENS));
  ShowCursor(TRUE);
  // Resumed last, because DragSmpteEntryField posts a step only while Popup.dragging is set.
  ResumeWorkerThread(kDragFollowThread);
}

void StopRateDrag() {
  // Cleared first, so step messages still in the queue are ignored by PopupProc.
  Popup.dragging = false;
  RequestWorkerThreadSuspend(kDragFollowThread);
  ClipCursor(nullptr);
  if (GetCapture() == Popup.window) ReleaseCapture();
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

LRESULT CALLBACK PopupProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    // Paint fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(w); return 0;
    case WM_KEYDOWN:
      if (wp == VK_RETURN) Accept(0);
      else if (wp == VK_ESCAPE) Accept(1);
      return 0;
    case WM_CLOSE: Accept(1); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      Popup.press = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      LastClickPoint = Popup.press;
      SmpteEntryClick();
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == w) ReleaseCapture();
      if (Popup.dragging) EndSmpteFieldDrag();
      return 0;
    case WM_RBUTTONDOWN:
      if (Popup.dragging) CancelSmpteFieldDrag();
      return 0;
    case WM_SETCURSOR:
      // Passing this on would put the class's arrow back over the sizing cursor.
      if (Popup.dragging) return TRUE;
      break;
    case kDragStepMessage:
      if (Popup.dragging) DragSmpteFieldValue();
      return 0;
    default: break;
  }
  return DefWindowProcA(w, m, wp, lp);
}

}  // namespace

RECT SmpteFieldBox(int field) {
  const int column = kSmpteFieldCount - 1 - field;   // hours on the left
  // Field 0 lies in the last column, at x = 10 + 4 * 48 = 202.
  const int x = kLeft + column * kFieldPitch, y = TitleHeight() + 26;
  return {x, y, x + kFieldWidth, y + kFieldHeight};
}

RECT SmpteZoneRect(int zone) {
  const int t = TitleHeight();
  if (zone >= kSmpteZoneLockFirst && zone < kSmpteZoneLockFirst + kSmpteFieldCount) {
    const RECT b = SmpteFieldBox(zone - kSmpteZoneLockFirst);
    return {b.left, t + 6, b.right, t + 20};
  }
  switch (zone) {
    case kSmpteZoneClose: return {kClientWidth - CloseWidth(), 0, kClientWidth, t};
    case kSmpteZoneAutoType: return {kLeft, t + 58, kLeft + 60, t + 76};
    case kSmpteZoneClear: return {kLeft + 70, t + 58, kLeft + 120, t + 76};
    case kSmpteZoneOk: return {kClientWidth - 70, t + 58, kClientWidth - 10, t + 76};
    // An empty rectangle contains no point, so an unknown zone is never hit.
    default: return {0, 0, 0, 0};
  }
}

int SmpteZoneAt(POINT p) {
  // A field's zone number is its field index, which SmpteEntryClick relies on.
  for (int f = 0; f < kSmpteFieldCount; ++f)
    if (Inside(SmpteFieldBox(f), p)) return f;
  const int zones[] = {kSmpteZoneClose, kSmpteZoneOk, kSmpteZoneClear, kSmpteZoneAutoType};
  for (int z : zones)
    if (Inside(SmpteZoneRect(z), p)) return z;
  for (int f = 0; f < kSmpteFieldCount; ++f)
    if (Inside(SmpteZoneRect(kSmpteZoneLockFirst + f), p)) return kSmpteZoneLockFirst + f;
  return kSmpteZoneNone;
}

HWND SmpteEntryPopupWindow() { return Popup.window; }

int RunSmpteEntryPopup(HWND owner, int x, int y) {
  if (Popup.open || Popup.window) return 1;
  WNDCLASSA wc = {};
  const char* kClass = "KELVARION_USERINPUTSMPTE";
  if (!GetClassInfoA(GetModuleHandleA(nullptr), kClass, &wc)) {
    wc.lpfnWndProc = SmpteEntryPopupWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClass;
    RegisterClassA(&wc);
  }
  const DWORD style = WS_POPUP | WS_DLGFRAME;
  HWND win = CreateModalPopupWindow(kClass, style, kClientWidth, ClientHeight(), x, y, owner, GetModuleHandleA(nullptr),
                                    &Popup.dc);
  if (!win) return 1;
  // The state is filled in before ShowWindow and UpdateWindow, as the painting they cause reads
  // it.
  Popup.window = win;
  Views.smpteEntryPopup = win;
  Popup.open = true;
  Popup.result = 1;
  Popup.field = -1;
  Popup.dragging = false;
  ShowWindow(win, SW_SHOW);
  UpdateWindow(win);
  SetFocus(win);
  DisableAllViews();   // before auto-type, whose entry runs at once
  // Auto-type can take the time and close the popup in this call, so Popup.open may already be
  // false when the loop is entered.
  StartSmpteAutoType();
  RunModalPopupLoop(win, &Popup.open, [] { Accept(1); });
  return Popup.result;
}

void CloseSmpteEntryPopup() {
  if (!Popup.window) return;
  // A drag must end first, or the pointer would stay clipped to the field's column.
  if (Popup.dragging) StopRateDrag();
  const bool wasOpen = Popup.open;
  Popup.open = false;
  if (wasOpen) EnableAllViews();
  HWND w = Popup.window;
  // Cleared before DestroyWindow, so a call made while the window goes down returns at the top.
  Popup.window = nullptr;
  Views.smpteEntryPopup = nullptr;
  if (Popup.dc) ReleaseDC(w, Popup.dc);
  Popup.dc = nullptr;
  DestroyWindow(w);
  if (Shell.focusedView && IsWindow(Shell.focusedView)) SetFocus(Shell.focusedView);
}

LRESULT CALLBACK SmpteEntryPopupWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return PopupProc(w, m, wp, lp); }

void SmpteEntryClick() {
  if (!Popup.open) return;
  const int zone = SmpteZoneAt(Popup.press);
  if (zone == kSmpteZoneClose) { Accept(1); return; }
  if (zone == kSmpteZoneOk) { Accept(0); return; }
  if (zone == kSmpteZoneClear) {
    // Locked fields are cleared too. The drop-frame rule can be left out, as minute 0 is one of
    // its exceptions.
    for (int f = 0; f < kSmpteFieldCount; ++f) {
      *FieldSlot(f) = 0;
      DrawSmpteField(Popup.dc, f, 1);
    }
    return;
  }
  if (zone >= 0 && zone < kSmpteFieldCount) {
    if (SmpteEntrySwitches.locked[zone]) return;
    BeginEditing(zone);
    EditNumericField();
    return;
  }
  if (zone == kSmpteZoneAutoType) {
    SmpteEntrySwitches.autoType = !SmpteEntrySwitches.autoType;
    DrawSmpteButtons();
    StartSmpteAutoType();
    return;
  }
  if (zone >= kSmpteZoneLockFirst) {
    const int f = zone - kSmpteZoneLockFirst;
    if (f == kSmpteFieldSubframes && SmpteEntrySwitches.subframeLockHeld) return;
    SmpteEntrySwitches.locked[f] = !SmpteEntrySwitches.locked[f];
    DrawSmpteButtons();
    DrawSmpteField(Popup.dc, f, 1);
    return;
  }
  BeginCaptionDrag(Popup.window);
}

void EditNumericField() {
  if (Popup.field < 0) return;
  const RECT b = SmpteFieldBox(Popup.field);
  const POINT p = Popup.press;
  // Quarters of the box: upper and lower right step up and down or, when held, start a drag; upper
  // left opens the menu; lower left takes typing.
  const bool right = p.x >= (b.left + b.right) / 2, upper = p.y < (b.top + b.bottom) / 2;
  if (right) {
    if (!ReleasedWithin200Ms()) {
      // The field stays set here, because the drag steps store into it.
      BeginRateDrag();
      return;
    }
    int v = Popup.value + (upper ? Popup.step : -Popup.step);
    // Steps wrap round: 59 seconds up gives 0, and 0 down gives 59.
    if (v < Popup.minimum) v = Popup.maximum;
    if (v > Popup.maximum) v = Popup.minimum;
    Popup.value = v;
    Popup.steppedDown = !upper;   // the drop-frame rule looks at the step's direction
    StoreSmpteField();
    Popup.field = -1;
    return;
  }
  if (upper) {
    PickFromMenu();
    Popup.field = -1;
  } else {
    // Clears Popup.field itself, since it may already have gone on to another field.
    TypeIntoField();
  }
}

void DragSmpteEntryField() {
  // Drag-follower thread: only asks the popup to take its next step.
  HWND w = Popup.window;
  if (Popup.dragging && w) PostMessageA(w, kDragStepMessage, 0, 0);
}

void DragSmpteFieldValue() {
  if (!Popup.dragging || Popup.field < 0) return;
  // The signed difference keeps the comparison right across a wrap of the tick count.
  if (Popup.pauseUntil && static_cast<int32_t>(GetTickCount() - Popup.pauseUntil) < 0) return;
  Popup.pauseUntil = 0;
  POINT at;
  GetCursorPos(&at);
  int d = Popup.referenceY - at.y;   // above the reference raises
  const int size = std::abs(d);
  // Ten pixels from the reference change the value by 5, with Shift by 10; one pixel changes
  // nothing either way.
  int change = (IsKeyDown(VK_SHIFT) ? size & ~1 : size / 2);
  if (change == 0) return;
  if (d < 0) change = -change;
  const int v = std::max(Popup.minimum, std::min(Popup.maximum, Popup.value + change));
  // Small changes are followed by an 80 ms pause, so a drag near the reference runs slowly; larger
  // ones go on with the next message.
  if (std::abs(change) <= 4) Popup.pauseUntil = GetTickCount() + 80;
  if (v == Popup.value) return;
  Popup.steppedDown = false;
  Popup.value = v;
  StoreSmpteField();
}

void EndSmpteFieldDrag() {
  StopRateDrag();
  Popup.field = -1;
}

void CancelSmpteFieldDrag() {
  if (Popup.field >= 0) {
    // A cancelled drag leaves the field at its default, which BeginEditing set to 0.
    Popup.value = Popup.defaultValue;
    StoreSmpteField();
  }
  EndSmpteFieldDrag();
}

void StoreSmpteField() {
  if (Popup.field < 0) return;
  *FieldSlot(Popup.field) = Popup.value;
  if (Popup.dc) DrawSmpteField(Popup.dc, Popup.field, 1);
  SmpteTime& t = SmpteEntryFields;
  // Drop-frame time has no frames 0 and 1 at the start of a minute, except in minutes divisible by
  // ten: 00:01:00:00 becomes 00:01:00:02, while 00:10:00:00 stays. The test runs whichever field
  // was stored, as new minutes or seconds can make the frame invalid too.
  if (TimeBase.dropFrame && t.frames < 2 && t.seconds == 0 && t.minutes % 10 != 0) {
    // Stepping down from frame 2 gives 1, which goes on to the highest frame; turned back to 2,
    // the field could never be stepped below it.
    const bool down = Popup.field == kSmpteFieldFrames && Popup.steppedDown && t.frames == 1;
    t.frames = down ? FieldMaximum(kSmpteFieldFrames) : 2;
    // Keeps the edited value in step with the stored one, so the next drag step starts from it.
    if (Popup.field == kSmpteFieldFrames) Popup.value = t.frames;
    if (Popup.dc) DrawSmpteField(Popup.dc, kSmpteFieldFrames, 1);
  }
}

void DrawSmpteField(HDC dc, int field, int erase) {
  if (!dc || field < 0 || field >= kSmpteFieldCount) return;
  RECT b = SmpteFieldBox(field);
  if (erase) FillBackground(dc, b);
  FillRect(dc, &b, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  DrawEdge(dc, &b, EDGE_SUNKEN, BF_RECT);
  char text[12];
  std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(*FieldSlot(field)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, SmpteEntrySwitches.locked[field] ? RGB(255, 64, 64) : RGB(96, 255, 96));
  DrawTextA(dc, text, -1, &b, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void DrawSmpteButtons() {
  HDC dc = Popup.dc;
  if (!dc) return;
  SetBkMode(dc, TRANSPARENT);
  for (int f = 0; f < kSmpteFieldCount; ++f)
    DrawSwitch(dc, SmpteZoneRect(kSmpteZoneLockFirst + f), kLockCaptions[f], SmpteEntrySwitches.locked[f]);
  DrawSwitch(dc, SmpteZoneRect(kSmpteZoneAutoType), "AUTO", SmpteEntrySwitches.autoType);
  DrawSwitch(dc, SmpteZoneRect(kSmpteZoneClear), "CLR", false);
  DrawSwitch(dc, SmpteZoneRect(kSmpteZoneOk), "OK", false);
}

void StartSmpteAutoType() {
  if (!SmpteEntrySwitches.autoType || !Popup.open) return;
  // Begins at the leftmost unlocked field; with all of them locked nothing happens.
  const int first = NextUnlockedField(kSmpteFieldCount);
  if (first >= 0) PressLowerLeft(first);
}
