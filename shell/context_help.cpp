// Roll-over context help: the mode, the help popup and the framed zone (see
// context_help.h).
#include "shell/context_help.h"
#include <cstdio>
#include <cstring>
#include "mixer/strip_zone_tables.h"
#include "shell/drawing_helpers.h"
#include "shell/keyboard_hook.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"

namespace {

// The zone currently framed in red. HighlightHelpZone fills it, ClearHelpZone ends it, and the
// other fields count only while framed is true. The pinned flag lives outside, in
// ContextHelpPinned.
struct FramedZone {
  bool framed = false;
  // Kept without the offset; dx and dy are added wherever client coordinates are needed.
  RECT rect = {};
  int dx = 0, dy = 0;
  HWND window = nullptr;
  int entry = kHelpNone;
  int section = kHelpNoSection;
};
FramedZone Zone;
HWND HelpPopup = nullptr;
HWND HelpEdit = nullptr;

// Paints straight onto the window outside WM_PAINT, so a repaint of that area wipes the frame and
// it has to be drawn again.
void DrawFrame() {
  if (!Zone.window) return;
  HDC dc = GetDC(Zone.window);
  if (!dc) return;
  DrawRedFrame(dc, &Zone.rect, Zone.dx, Zone.dy);
  ReleaseDC(Zone.window, dc);
}

void ShowIntroText() { SetContextHelpText(kContextHelpIntroText, nullptr); }

// The static buffers are reused by each call, which is sound only because this runs on the
// user-interface thread alone.
void ShowPendingEntry() {
  static char text[4096], suffix[512];
  FormatHelpEntryText(HelpEntryOf(Zone.entry), text, sizeof text);
  FormatHelpSuffix(HelpSectionOf(Zone.section), suffix, sizeof suffix);
  SetContextHelpText(text, suffix);
}

int ScreenWidth() { return Shell.screen.width > 0 ? Shell.screen.width : GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return Shell.screen.height > 0 ? Shell.screen.height : GetSystemMetrics(SM_CYSCREEN); }

// If the popup cannot be created the mode is still on; the functions that use HelpPopup or
// HelpEdit test them for null first.
void EnterMode() {
  Shell.contextHelpMode = 1;
  POINT cursor = {};
  GetCursorPos(&cursor);
  const POINT at = ContextHelpPopupPosition(cursor, kContextHelpPopupWidth, kContextHelpPopupHeight, ScreenWidth(),
                                            ScreenHeight());
  HelpPopup = CreateWindowExA(WS_EX_TOPMOST | WS_EX_NOACTIVATE, "KELVARION_MESSAGE", "Context Help",
                              WS_POPUP | WS_BORDER, at.x, at.y, kContextHelpPopupWidth, kContextHelpPopupHeight,
                              Shell.mainWindow, nullptr, Shell.instance, nullptr);
  if (HelpPopup) {
    RECT client = {};
    GetClientRect(HelpPopup, &client);
    // Inset by 2 pixels on each side: a client area of 498 by 198 gives an edit of 494 by 194.
    HelpEdit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                               WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 2,
                               2, client.right - 4, client.bottom - 4, HelpPopup,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kContextHelpEditId)), Shell.instance,
                               nullptr);
    if (Shell.smallFont && HelpEdit) SendMessageA(HelpEdit, WM_SETFONT, reinterpret_cast<WPARAM>(Shell.smallFont), 0);
    ShowWindow(HelpPopup, SW_SHOWNOACTIVATE);
  }
  TakeContextHelpInput();
  // Windows sends no WM_SETCURSOR while the mouse is captured, so the help cursor is set by hand
  // here.
  if (Shell.helpCursor) SetCursor(Shell.helpCursor);
  ShowIntroText();
}

// The zone is cleared first, while Zone still names the window to repaint. The popup goes before
// WindowFromPoint is asked, or the popup itself could be found under the pointer.
void LeaveMode() {
  ClearHelpZone();
  Shell.contextHelpMode = 0;
  ContextHelpPinned = false;
  ContextHelpPinnedTopic[0] = 0;
  Zone = FramedZone();
  ReleaseCapture();
  // The child goes first: destroying the popup would destroy the edit too and leave HelpEdit
  // stale.
  if (HelpEdit) DestroyWindow(HelpEdit);
  if (HelpPopup) DestroyWindow(HelpPopup);
  HelpEdit = HelpPopup = nullptr;
  POINT cursor = {};
  GetCursorPos(&cursor);
  if (HWND under = WindowFromPoint(cursor)) {
    // Lets the window under the pointer set its own cursor at once instead of at the next mouse
    // move.
    SendMessageA(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    ActivateView(under);
  }
}

void MovePopupToCursor() {
  if (!HelpPopup) return;
  POINT cursor = {};
  GetCursorPos(&cursor);
  RECT r = {};
  GetWindowRect(HelpPopup, &r);
  // Uses the popup's real size, so the edge test holds even if it differs from the constants.
  const POINT at = ContextHelpPopupPosition(cursor, r.right - r.left, r.bottom - r.top, ScreenWidth(), ScreenHeight());
  SetWindowPos(HelpPopup, HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace

// The main window takes the mouse capture, so that the views see no
// clicks. The keyboard focus stays where it is: the keyboard hook takes the
// keys of the mode whichever window has it, and giving the main window the
// focus would raise it over the views it owns under Wine.
void TakeContextHelpInput() {
  if (Shell.mainWindow) SetCapture(Shell.mainWindow);
}

// Each axis flips on its own. On a screen 1024 wide, a 500 wide popup with the pointer at x 600
// would reach 1140, so it goes to 600 - 500 - 40 = 60; at x 400 it reaches 940 and stays right, at
// 440.
POINT ContextHelpPopupPosition(POINT cursor, int width, int height, int screenWidth, int screenHeight) {
  POINT at = {cursor.x + kContextHelpPopupGap, cursor.y + kContextHelpPopupGap};
  if (cursor.x + width + kContextHelpPopupGap > screenWidth) at.x = cursor.x - width - kContextHelpPopupGap;
  if (cursor.y + height + kContextHelpPopupGap > screenHeight) at.y = cursor.y - height - kContextHelpPopupGap;
  return at;
}

int ContextHelpZoneState() { return !Zone.framed ? 0 : ContextHelpPinned ? 2 : 1; }

// Either output may be null, and neither is written when no zone is framed.
bool FramedHelpZone(RECT* rect, HWND* window) {
  if (!Zone.framed) return false;
  if (rect) *rect = {Zone.rect.left + Zone.dx, Zone.rect.top + Zone.dy, Zone.rect.right + Zone.dx, Zone.rect.bottom + Zone.dy};
  if (window) *window = Zone.window;
  return true;
}

int PendingHelpEntry() { return Zone.framed ? Zone.entry : kHelpNone; }

HWND ContextHelpPopupWindow() { return HelpPopup; }

void ToggleContextHelpMode() {
  if (Shell.contextHelpMode) LeaveMode();
  else EnterMode();
}

void SetContextHelpText(const char* text, const char* suffix) {
  if (!HelpEdit) return;
  if (!suffix || !*suffix) {
    SetWindowTextA(HelpEdit, text);
    return;
  }
  // Large enough for the pending entry's buffers: at most 4095 + 511 characters. Longer input is
  // cut by snprintf.
  static char joined[8192];
  std::snprintf(joined, sizeof joined, "%s%s", text, suffix);
  SetWindowTextA(HelpEdit, joined);
}

// Returns the number of characters copied, without the terminator; out is left untouched when size
// is not positive.
int ContextHelpShownText(char* out, int size) {
  if (size <= 0) return 0;
  out[0] = 0;
  return HelpEdit ? GetWindowTextA(HelpEdit, out, size) : 0;
}

void ScrollHelpText(int lines) {
  if (!HelpEdit) return;
  // From 1000 lines either way the amount means one page and only its sign counts; smaller values
  // scroll by that many lines, so -3 goes up three.
  if (lines <= -1000 || lines >= 1000) SendMessageA(HelpEdit, EM_SCROLL, lines < 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
  else SendMessageA(HelpEdit, EM_LINESCROLL, 0, lines);
}

void ClearHelpZone() {
  if (!Zone.framed) return;
  // The frame's right and bottom edges are inclusive while InvalidateRect leaves them out, hence
  // the + 1: left 10, right 50 and dx 5 invalidate 15 to 56, which covers pixels 15 to 55.
  RECT r = {Zone.rect.left + Zone.dx, Zone.rect.top + Zone.dy, Zone.rect.right + Zone.dx + 1,
            Zone.rect.bottom + Zone.dy + 1};
  if (Zone.window && IsWindow(Zone.window)) {
    InvalidateRect(Zone.window, &r, TRUE);
    // Repaints now, because HighlightHelpZone may draw the next frame right afterwards and a later
    // paint could wipe it.
    UpdateWindow(Zone.window);
  }
  Zone.framed = false;
  Zone.entry = kHelpNone;
  Zone.section = kHelpNoSection;
  ContextHelpPinned = false;
  ContextHelpPinnedTopic[0] = 0;
  ShowIntroText();
}

void HighlightHelpZone(const RECT& r, HWND window, int dx, int dy, int entry, int section) {
  // Entry and section take no part in the comparison: the same rectangle, offset and window count
  // as the same zone.
  if (Zone.framed && (!EqualRect(&Zone.rect, &r) || Zone.dx != dx || Zone.dy != dy || Zone.window != window))
    ClearHelpZone();
  const bool wasFramed = Zone.framed;
  Zone.rect = r;
  Zone.dx = dx;
  Zone.dy = dy;
  Zone.window = window;
  Zone.framed = true;
  DrawFrame();
  // A zone framed already keeps its entry, so redrawing it does not disturb a pinned text.
  if (!wasFramed) {
    Zone.entry = entry;
    Zone.section = section;
  }
}

// A left click on a framed zone pins it. While pinned, messages only redraw the frame, so popup
// and text stay put. Otherwise the first message just moves the mode from 1 to 2, and later ones
// move the popup and look for the zone under the pointer.
void HandleContextHelpMouse(UINT message, WPARAM, LPARAM) {
  if (!Shell.contextHelpMode) return;
  if (ContextHelpZoneState() == 1 && message == WM_LBUTTONDOWN) {
    ShowPendingEntry();
    ContextHelpPinned = true;
    const HelpSection* section = HelpSectionOf(Zone.section);
    // An entry without a section leaves the topic empty.
    lstrcpynA(ContextHelpPinnedTopic, section ? section->topic : "", sizeof ContextHelpPinnedTopic);
    return;
  }
  if (ContextHelpZoneState() == 2) {
    DrawFrame();
    return;
  }
  if (Shell.contextHelpMode == 1) {
    Shell.contextHelpMode = 2;
    return;
  }
  if (Shell.contextHelpMode == 2) Shell.contextHelpMode = 3;
  MovePopupToCursor();
  UpdateAllViews();
  ShowContextHelpAtCursor();
}

void ContextHelpRightClick() {
  if (!Shell.contextHelpMode) return;
  if (!ContextHelpPinned) {
    ToggleContextHelpMode();
    return;
  }
  TakeContextHelpInput();
  // Clearing also unpins, so the call below takes the tracking path; its message 0 cannot pin
  // again.
  ClearHelpZone();
  HandleContextHelpMouse(0, 0, 0);
}

void ShowContextHelpAtCursor() {
  POINT cursor = {};
  GetCursorPos(&cursor);
  HWND under = WindowFromPoint(cursor);
  if (!under) {
    ClearHelpZone();
    return;
  }
  // A list box (or another child) of a view stands for its view.
  HWND view = under;
  while ((GetWindowLongA(view, GWL_STYLE) & WS_CHILD) && GetParent(view)) view = GetParent(view);
  POINT p = cursor;
  ScreenToClient(view, &p);
  LastClickPoint = p;
  // Negative client coordinates lie left of or above the client area, as on a caption or border,
  // where no zone is sought.
  if (p.x < 0 || p.y < 0) {
    ClearHelpZone();
    return;
  }
  // A window that matches no view is tried as a plug-in frame; if that fails too, the old frame is
  // cleared.
  if (view == Views.fullMixer) MixerHelpZone(kMixerViewFull, view, p);
  else if (view == Views.zoomMixer) MixerHelpZone(kMixerViewZoom, view, p);
  else if (view == Views.explodedMixer) MixerHelpZone(kMixerViewExploded, view, p);
  else if (view == Views.wideMixer) MixerHelpZone(kMixerViewWide, view, p);
  else if (view == Views.multiTrack) MultiTrackHelpZone(view, p);
  else if (view == Views.regions) RegionsHelpZone(view, p);
  else if (view == Views.record) RecordHelpZone(view, p);
  else if (view == Views.recordRemote) RecordRemoteHelpZone(view, p);
  else if (view == Views.soundFile) SoundFileHelpZone(view, p);
  else if (view == Views.fxChoices) FxWindowHelpZone(-1, view, p);
  else if (view == Views.fxPre) FxWindowHelpZone(0, view, p);
  else if (view == Views.fxPost) FxWindowHelpZone(1, view, p);
  else if (view == Views.fxFRes) FxWindowHelpZone(2, view, p);
  else if (view == Views.soundFileInfo) TitleBandHelpZone(view, p, kHelpSfInfoClose, kHelpSfInfoTitle);
  else if (view == Views.controlTrack) ControlTrackHelpZone(view, p);
  else if (view == Views.library[0]) LibraryHelpZone(view, p);
  else if (view == Views.automationGallery) AutomationGalleryHelpZone(view, p);
  else if (view == Views.fileView) FileViewHelpZone(view, p);
  else if (!PlugInFrameHelpZone(view, p)) ClearHelpZone();
}
