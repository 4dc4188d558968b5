// The Control Track view: its window with title bar, button bar and column
// headers, the list of the cues (one line per cue and "[End Of List]"), the
// list's keys, clicks and selection, the change and delete of selected cues,
// and the list selection that follows the MultiTrack cursor and the play.
//
// The list box belongs to the user-interface thread. The executor
// (TransportClockThread), the note triggers (MidiControlInThread) and the
// engine's stop follow-ups ask for their selections from their own threads:
// such a request is posted to the view and served here, so that no other
// thread ever waits on the list box (a clock thread waiting on the list
// while the user-interface thread waits for the clock would hang both).
#include "editing/control_track.h"
#include <windows.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "editing/mt_rows.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "resources/resource_ids.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/time_displays.h"
#include "session/track_layout.h"
#include "shell/drawing_helpers.h"
#include "shell/fkey_layouts.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"

// Builds and runs the cue window around one shared record, which holds the frame, its list box, a
// device context kept for the window's life and the hit zones. List line i stands for cue i of the
// table, and the closing text line sits at index CueCount(), so each handler must tell it from a
// cue. Clicks, keys and list notifications arrive in the window procedure and go on to the
// transport, the menus or the cue popup. Edits change the table first and refresh the list
// afterwards. Creation must precede the other calls, most of which return quietly while there is
// no window.
ControlTrackViewRecord ControlTrackView;

namespace {

// The child id by which WM_COMMAND recognises the list's notifications.
constexpr int kListId = 1016;
// Also the size, in ints, of the array that callers of GetControlTrackSelection must supply.
constexpr int kMaxSelection = 5000;
constexpr char kEndOfList[] = "[End Of List]";
constexpr char kNoSelection[] = "No Currently Selected Item(s)!";
// Requests of other threads, served on the view's thread.
constexpr UINT kMsgSelectAtPosition = WM_APP + 0x61;   // wParam position, lParam start index
constexpr UINT kMsgSelectLine = WM_APP + 0x62;         // wParam line
constexpr UINT kMsgShowHeaderNote = WM_APP + 0x63;     // wParam note
constexpr COLORREF kBypassBack = RGB(255, 206, 150);   // the list while Output Bypass is on

// Resolved at compile time: the assertion below stops the build if either name yields a negative
// index.
constexpr int kSkinBar = SkinIndex("Audio_CtrlTrack_Btn_Bar_Y");
constexpr int kSkinBarTile = SkinIndex("Audio_CtrlTrack_Client_Y");
static_assert(kSkinBar >= 0 && kSkinBarTile >= 0, "the Control Track's button bar is drawn from the skin");

// The column headers on the button bar (x, width, text).
struct Header {
  int x, width;
  const char* text;
};
// The x values are client pixels and match three of the list's tab stops in SetListTabStops (384,
// 484 and 600); moving a header means moving its stop as well.
constexpr Header kHeaders[3] = {{384, 60, "Midi-Trig"}, {484, 60, "Position"}, {600, 80, "Param-Data"}};
constexpr int kNoteHeader = 0;

ControlTrackViewRecord& V() { return ControlTrackView; }
// Gives 0 while no cue table exists, so the range tests and loops built on it never touch a null
// table.
int CueCount() { return EdlTables.cues ? EdlTables.cueCount : 0; }
int TitleHeight() { return ViewTitleBarHeight(); }
int CloseWidth() { return SkinMetrics.closeWidth > 0 ? SkinMetrics.closeWidth : TitleHeight(); }
// The tile's height sets the bar's height, and through it the list's top edge and the click limit;
// 30 stands in when the tile has no height.
int BarHeight() {
  const int h = Skin(kSkinBarTile).height;
  return h > 0 ? h : 30;
}
HINSTANCE Instance() { return Shell.instance ? Shell.instance : GetModuleHandleA(nullptr); }

void SetMenuCheck(bool on) {
  if (Shell.mainMenu)
    CheckMenuItem(Shell.mainMenu, IDM_VIEW_CONTROL_TRACK, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// Compares only the last 16 characters, the length of the file name, without regard to case. The
// length test keeps the pointer from starting before a shorter path.
bool ContemporaryShades() {
  const char* path = CurrentShadesPath();
  const size_t n = path ? std::strlen(path) : 0;
  return n >= 16 && lstrcmpiA(path + n - 16, "Contemporary.shd") == 0;
}

// One cue's line of the list.
std::string CueLine(const ControlTrackEntry& e) {
  // The prefix shows the command's range: below 20, 20 to 99, or 100 and up. Command 57, for
  // example, gets "@   ".
  std::string s = e.command < 20 ? "- - -  " : e.command < 100 ? "@   " : ">     ";
  char name[sizeof e.name];
  // The name is copied and ended with a zero here, so one that fills its whole array cannot run
  // on; at most 42 characters of it are shown.
  std::memcpy(name, e.name, sizeof name);
  name[sizeof name - 1] = 0;
  s.append(name, strnlen(name, 42));
  s += '\t';
  // A negative note means no trigger. Both branches add exactly two tabs, since the note and its
  // edge have a column each; one tab fewer would pull the position and parameters a column to the
  // left.
  if (e.triggerNote < 0) {
    s += "- - -\t\t";
  } else {
    s += ControlTrackNoteName(e.triggerNote > 127 ? 127 : e.triggerNote);
    s += e.triggerEdge == 1 ? "\t[Off]\t" : "\t[On]\t";
  }
  char position[64] = {};
  FormatPositionText(e.position, position);
  s += position;
  s += '\t';
  char parameters[2048];
  FormatControlTrackParameters(e.command, e.parameterCount, e.parameters, parameters, sizeof parameters);
  s += parameters;
  return s;
}

// Lays the bar's own bitmap at the left, repeats the tile from its right edge to the window's,
// then writes the headers on top. Font, text colour and background mode are put back because the
// device context is kept and used by other drawing.
void PaintButtonBar(HDC dc) {
  RECT c;
  GetClientRect(V().window, &c);
  const int top = TitleHeight(), bar = BarHeight();
  const SkinBitmap& b = Skin(kSkinBar);
  const SkinBitmap& tile = Skin(kSkinBarTile);
  int x = 0;
  if (b.handle) {
    CopySkinArea(dc, kSkinBar, 0, top, b.width, bar, 0, 0);
    x = b.width;
  }
  // The width test matters: a tile of width 0 would never advance x and the loop would not end.
  if (tile.handle && tile.width > 0)
    for (; x < c.right; x += tile.width) CopySkinArea(dc, kSkinBarTile, x, top, tile.width, bar, 0, 0);
  if (!b.handle) {
    RECT r = {0, top, c.right, top + bar};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
  }
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF old =
      SetTextColor(dc, ContemporaryShades() ? SkinColours.controlTrackTextDark : SkinColours.controlTrackText);
  HGDIOBJ font = Shell.boldFont ? SelectObject(dc, Shell.boldFont) : nullptr;
  for (const Header& h : kHeaders) {
    RECT r = {h.x, top, h.x + h.width, top + bar - 4};
    DrawTextA(dc, h.text, -1, &r, DT_SINGLELINE | DT_BOTTOM | DT_LEFT | DT_NOPREFIX | DT_NOCLIP);
  }
  if (font) SelectObject(dc, font);
  SetTextColor(dc, old);
  SetBkMode(dc, mode);
}

// BeginPaint and EndPaint serve only to validate the window, without which WM_PAINT would keep
// coming. The drawing goes through the kept device context, so title and bar are redrawn whole
// whatever part was invalid.
void Paint(HWND w) {
  PAINTSTRUCT ps;
  BeginPaint(w, &ps);
  EndPaint(w, &ps);
  if (!V().dc || !IsWindowVisible(w)) return;
  DrawControlTrackTitle(1);
  PaintButtonBar(V().dc);
}

// The list's selected lines, at most max; the count.
int SelectedLines(int* lines, int max) {
  if (!V().list) return 0;
  const LRESULT n = SendMessageA(V().list, LB_GETSELITEMS, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(lines));
  // An error counts as an empty selection, so callers need only one test.
  return n == LB_ERR ? 0 : static_cast<int>(n);
}
// The closing text line can be selected too and is counted here like a cue.
int SelectedCount() {
  if (!V().list) return 0;
  const LRESULT n = SendMessageA(V().list, LB_GETSELCOUNT, 0, 0);
  return n == LB_ERR ? 0 : static_cast<int>(n);
}

void FocusList() {
  if (V().list) SetFocus(V().list);
}

// The list's keys: Enter and Space start the transport (record when a track
// is armed), Delete removes the selected cues while idle; -2 handled here,
// -1 for the list's own handling.
LRESULT ListKey(WPARAM key) {
  const bool armed = FirstArmedRecordTrack() >= 0;
  switch (key) {
    case VK_RETURN:
      if (armed) HandleRecordKey(1);
      else ToggleMtPreloadPlay(1);
      // -2 tells the list box that the key is fully dealt with, so it does not also move or change
      // the selection.
      return -2;
    case VK_SPACE:
      if (armed) HandleRecordReadyKey(1);
      else ToggleMtPlay(1);
      return -2;
    case VK_DELETE:
      if (EngineIdle()) DeleteSelectedControlTrackEntries();
      // Focus goes back to the list whether or not anything was deleted, as a warning may have
      // been shown in between.
      FocusList();
      return -2;
    default: return -1;
  }
}

// Enter does not reach WM_VKEYTOITEM on every system: the list hands it over itself.
LRESULT CALLBACK ListProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // Asking for all keys keeps dialog-style keyboard handling from taking Enter before the list
  // sees it.
  if (m == WM_GETDLGCODE) return DLGC_WANTALLKEYS | CallWindowProcA(V().listProc, w, m, wp, lp);
  if (m == WM_KEYDOWN && wp == VK_RETURN) {
    // Sent in the form the list box itself uses, key in the low word and list handle in lParam, so
    // the parent takes the same path to ListKey as for other keys.
    SendMessageA(GetParent(w), WM_VKEYTOITEM, MAKEWPARAM(wp, 0), reinterpret_cast<LPARAM>(w));
    return 0;
  }
  // The character that follows the Enter key press is swallowed as well; otherwise the list box
  // would treat it as typed input.
  if (m == WM_CHAR && wp == '\r') return 0;
  return CallWindowProcA(V().listProc, w, m, wp, lp);
}

// The button rectangles are measured from the top of the bar, so hit tests and flashes must add
// TitleHeight() to them.
constexpr const RECT& kAddButton = kControlTrackAddButton;
constexpr const RECT& kCustomButton = kControlTrackCustomButton;
constexpr const RECT& kShowRowButton = kControlTrackShowRowButton;
constexpr const RECT& kOptionsButton = kControlTrackOptionsButton;

void Flash(const RECT& r) { FlashButton(&r, Skin(kSkinBar).handle, V().dc, 0, TitleHeight()); }

// The Control Track row shown in the MultiTrack; the HotTrack row is kept as
// the jump-back row of its group first.
void ShowControlTrackRowInMt() {
  if (HotTrackRow >= 0 && HotTrackRow < kMtRowCount) {
    const int track = MtTrackOrder[HotTrackRow];
    // Return tracks are not reached by the first test, which takes every track before them as
    // group 0; outputs and what follows up to the Control Track are group 2. The Control Track
    // itself gives -1 and leaves the remembered rows alone.
    const int group = track < kFirstRtnTrack ? 0 : track < kFirstOutputTrack ? 1 : track < kControlTrack ? 2 : -1;
    if (group >= 0) MtGroupMemory[group].row = HotTrackRow;
  }
  ShowMtTrack(kControlTrack, 1);
}

// Adding, custom commands and options need an idle engine, and their clicks are ignored while it
// runs. Showing the row changes no cue and works at any time.
void ClickButtonBar() {
  const int top = TitleHeight();
  const bool idle = EngineIdle();
  if (HitTestLastClick(&kAddButton, 0, top)) {
    if (!idle) return;
    Flash(kAddButton);
    ShowAddCommandMenu();
  } else if (HitTestLastClick(&kCustomButton, 0, top)) {
    if (!idle) return;
    Flash(kCustomButton);
    ShowCustomCommandMenu();
  } else if (HitTestLastClick(&kShowRowButton, 0, top)) {
    Flash(kShowRowButton);
    ShowControlTrackRowInMt();
  } else if (HitTestLastClick(&kOptionsButton, 0, top)) {
    if (!idle) return;
    ShowControlTrackOptionsMenu();
  }
}

void Click(HWND w, LPARAM lp) {
  // HitTestLastClick works on this shared point, so it must be set before any zone is tested. The
  // casts to short keep negative coordinates negative.
  LastClickPoint.x = static_cast<short>(LOWORD(lp));
  LastClickPoint.y = static_cast<short>(HIWORD(lp));
  if (Shell.focusedView != w) ActivateView(w);
  if (LastClickPoint.y >= TitleHeight() + BarHeight()) return;
  if (HitTestLastClick(&V().close, 0, 0)) HideControlTrackView();
  else if (HitTestLastClick(&V().title, 0, 0)) BeginCaptionDrag(w);
  else ClickButtonBar();
  // The second press of a quick pair on the title or bar is then dropped by the window procedure,
  // so a button does not act twice. The next plain press clears the flag.
  V().suppressDoubleClick = true;
}

// The list's columns under the headers on the bar: the tab stops of 192,
// 216, 242 and 300 dialog units are 384, 432, 484 and 600 pixels in the
// font they were laid out for; in the list's own font they are set so that
// they fall on those pixels (the list reckons a dialog unit as a quarter of
// its font's average letter width, taken over the alphabet).
void SetListTabStops(HWND list) {
  constexpr int kStopPixels[4] = {384, 432, 484, 600};
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  HDC dc = GetDC(list);
  HGDIOBJ old = Shell.boldFont ? SelectObject(dc, Shell.boldFont) : nullptr;
  SIZE size = {};
  GetTextExtentPoint32A(dc, kAlphabet, 52, &size);
  if (old) SelectObject(dc, old);
  ReleaseDC(list, dc);
  // The width of 52 letters is halved and rounded in two steps: 416 pixels give 416 / 26 = 16,
  // then (16 + 1) / 2 = 8. Without a measurement 8 is assumed.
  const int average = size.cx > 0 ? (size.cx / 26 + 1) / 2 : 8;
  INT stops[4];
  // With an average of 8, the stop for pixel 384 becomes (384 - 2) * 4 / 8 = 191 units; the list
  // turns that into 382 pixels, and its 2-pixel offset brings the text to 384.
  for (int i = 0; i < 4; ++i) stops[i] = (kStopPixels[i] - 2) * 4 / average;   // the list starts 2 pixels in
  SendMessageA(list, LB_SETTABSTOPS, 4, reinterpret_cast<LPARAM>(stops));
}

// Selects line alone and scrolls it to the top (the view's thread).
void SelectLineHere(int line) {
  HWND list = V().list;
  if (!list) return;
  // Index -1 addresses every line. The list allows multiple selection, so without this the new
  // line would join the old ones. LB_SETSEL sends no LBN_SELCHANGE, so selecting from code does
  // not trigger a locate.
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  SendMessageA(list, LB_SETSEL, TRUE, line);
  SendMessageA(list, LB_SETTOPINDEX, line, 0);
}

}  // namespace

HWND ControlTrackListBox() { return V().list; }

// Returns 0 when the view exists or was made, 2 when a window could not be created. An intact view
// is left as it is, so repeated calls do no harm.
int CreateControlTrackView() {
  if (V().window && V().window == Views.controlTrack && IsWindow(V().window)) return 0;
  if (V().window) DestroyControlTrackView();   // a window destroyed from outside leaves its record behind
  const FKeyLayoutSet& s = FKeyLayouts[0];
  int x = s.value[kFkControlTrackRect][0], y = s.value[kFkControlTrackRect + 1][0];
  int w = s.value[kFkControlTrackRect + 2][0], h = s.value[kFkControlTrackRect + 3][0];
  // A stored size below the window's minimum counts as no usable layout, and the position is
  // replaced along with it.
  if (w < 280 || h < 120) x = 40, y = 120, w = 720, h = 300;
  HWND view = CreateWindowExA(0, "KELVARION_CTRLTRACK", "Control Track",
                              WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_THICKFRAME, x, y, w, h, Shell.mainWindow,
                              nullptr, Instance(), nullptr);
  HWND list = view ? CreateWindowExA(0, "LISTBOX", "",
                                     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_EXTENDEDSEL |
                                         LBS_WANTKEYBOARDINPUT | LBS_NOINTEGRALHEIGHT | LBS_USETABSTOPS | LBS_NOTIFY,
                                     0, 0, 10, 10, view, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)),
                                     Instance(), nullptr)
                   : nullptr;
  // The list is also null when the frame failed, so this one test covers both; the menu item is
  // greyed because there is nothing to show.
  if (!list) {
    if (view) DestroyWindow(view);
    if (Shell.mainMenu) EnableMenuItem(Shell.mainMenu, IDM_VIEW_CONTROL_TRACK, MF_BYCOMMAND | MF_GRAYED);
    return 2;
  }
  ControlTrackViewRecord& v = V();
  // The record is filled before the layout and fill calls below, which find the window and list
  // only through it.
  v.window = view;
  v.list = list;
  Views.controlTrack = view;
  v.dc = GetDC(view);
  if (Shell.boldFont) SelectObject(v.dc, Shell.boldFont);
  SetBkMode(v.dc, TRANSPARENT);
  if (Shell.boldFont) SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(Shell.boldFont), 0);
  SetListTabStops(list);
  // The former procedure must be kept: ListProc hands on to it every message it does not answer
  // itself.
  v.listProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListProc)));
  v.bypassBrush = CreateSolidBrush(kBypassBack);
  LayoutControlTrackTitleZones();
  LayoutControlTrackView();
  SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kEndOfList));
  SendMessageA(list, LB_SETSEL, TRUE, 0);
  FillControlTrackList(-1);
  BuildControlTrackTriggerMap();
  return 0;
}

// Can be called without a window, and also after the window was destroyed from outside: the brush,
// the shared handles and the record are then still cleared.
void DestroyControlTrackView() {
  ControlTrackViewRecord& v = V();
  CloseControlTrackCmdPopup();
  if (!v.window) return;
  if (IsWindow(v.window)) {
    // Released while the window still exists, since ReleaseDC needs its handle.
    if (v.dc) ReleaseDC(v.window, v.dc);
    DestroyWindow(v.window);   // and its list with it
  }
  if (v.bypassBrush) DeleteObject(v.bypassBrush);
  if (Views.controlTrack == v.window) Views.controlTrack = nullptr;
  if (Shell.focusedView == v.window) Shell.focusedView = nullptr;
  // Comes last because the comparisons above need the old handle. It also resets the flags for
  // held refills and double clicks.
  v = ControlTrackViewRecord{};
}

void ShowControlTrackView() {
  HWND w = V().window;
  if (!w) return;
  // Moved near the cursor only when it was hidden; a visible window stays in place and is just
  // raised.
  if (!IsWindowVisible(w)) MovePopupNearCursor(w, 20, 20);
  ShowWindow(w, SW_SHOW);
  SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  UpdateWindow(w);
  SetMenuCheck(true);
  ShowMtTrack(kControlTrack, 1);
}

// The window is hidden, not destroyed, so its list goes on following the table and is current when
// shown again.
void HideControlTrackView() {
  if (V().window) ShowWindow(V().window, SW_HIDE);
  SetMenuCheck(false);
}

void LayoutControlTrackTitleZones() {
  if (!V().window) return;
  RECT c;
  GetClientRect(V().window, &c);
  const int t = TitleHeight();
  // Close zone and title share the title bar's height without overlapping: the title ends where
  // the close zone begins. Both depend on the client width and must be worked out again after each
  // change of size.
  V().close = {c.right - CloseWidth(), 0, c.right, t};
  V().title = {0, 0, c.right - CloseWidth(), t};
}

void LayoutControlTrackView() {
  if (!V().window) return;
  LayoutControlTrackTitleZones();
  RECT c;
  GetClientRect(V().window, &c);
  const int top = TitleHeight() + BarHeight() + 2;
  // Leaves 2 pixels at each side and below; a window too small for the list would give negative
  // sizes, which are held at 0 below.
  const int w = c.right - 4, h = c.bottom - 2 - top;
  if (V().list) MoveWindow(V().list, 2, top, w > 0 ? w : 0, h > 0 ? h : 0, TRUE);
}

// Draws straight to the kept device context, so it can be called outside WM_PAINT, for example
// after a change of focus or of the cue count.
void DrawControlTrackTitle(int) {
  HWND w = V().window;
  HDC dc = V().dc;
  if (!w || !dc || !IsWindowVisible(w)) return;
  // The bar is drawn again under the text each time: the count's digits change.
  DrawChildTitleBar(w, dc, true, false);
  char text[64];
  FormatControlTrackTitle(text, sizeof text);
  RECT r = V().title;
  r.left = SkinMetrics.titleTextLeft;
  r.right -= 2;
  const COLORREF old = SetTextColor(dc, Shell.focusedView == w ? SkinColours.titleText : SkinColours.secondaryTitleText);
  DrawViewTitleText(dc, text, r);
  SetTextColor(dc, old);
}

void FormatControlTrackTitle(char* text, size_t size) {
  snprintf(text, size, "Control Track - %u", static_cast<unsigned>(CueCount()));
}

// A negative index rebuilds the whole list; otherwise only that cue's line is inserted. The table
// must already hold the cue: if C went between A and B, index 1 reads C from the table and inserts
// it above B.
void FillControlTrackList(int index) {
  HWND list = V().list;
  // While a deletion of several cues is under way the list is left as it was; the refresh
  // afterwards brings it up to date.
  if (!list || V().refillHeld) return;
  if (index >= 0) {
    if (index >= CueCount()) return;
    const std::string line = CueLine(EdlTables.cues[index]);
    SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line.c_str()));
    return;
  }
  // Redrawing is off while the lines are replaced, so the list does not flicker; it must be turned
  // on again before the invalidation.
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < CueCount(); ++i) {
    const std::string line = CueLine(EdlTables.cues[i]);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kEndOfList));
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  ControlTrackListSelection = -1;   // the new lines carry no selection
}

// Warns and gives -1 for no line or several. The result can be the closing text line, so callers
// must compare it with CueCount().
int GetSingleControlTrackSelection() {
  const int n = SelectedCount();
  if (n <= 0) {
    ShowWarning(kNoSelection);
    return -1;
  }
  if (n > 1) {
    ShowWarning("Multiple Items Are Currently Selected!");
    return -1;
  }
  int line = -1;
  return SelectedLines(&line, 1) == 1 ? line : -1;
}

int GetControlTrackSelection(int* lines) {
  const int n = SelectedCount();
  if (n <= 0) {
    ShowWarning(kNoSelection);
    return -1;
  }
  // The limit passed to SelectedLines is what protects the caller's array; the warning only tells
  // the user that the rest is left out.
  if (n > kMaxSelection)
    ShowWarning("Maximum Selection Limit Exceeded!\nOnly The First 5000 Items Will Be Used.");
  return SelectedLines(lines, kMaxSelection);
}

void SelectControlTrackEntry(int index) {
  if (index < 0 || index >= CueCount()) return;
  // Recorded at once on the calling thread, before the list itself has followed.
  ControlTrackListSelection = index;
  if (!V().list) return;
  if (!OnUiThread()) {
    PostMessageA(V().window, kMsgSelectLine, static_cast<WPARAM>(index), 0);
    return;
  }
  SelectLineHere(index);
}

void SelectControlTrackEntriesAtPosition(SamplePosition p, int start) {
  if (V().list && !OnUiThread()) {
    PostMessageA(V().window, kMsgSelectAtPosition, static_cast<WPARAM>(p), static_cast<LPARAM>(start));
    return;
  }
  if (start < 0 || start >= CueCount()) {
    // Forgetting the remembered line makes a cue that is found count as new, so it is selected
    // again even if it was the last one chosen.
    if (start < 0) ControlTrackListSelection = -1;
    start = 0;
  }
  int target = -1;
  std::vector<int> samePosition;   // the earlier cues at the target's position
  {
    // The table is held only for the search; the messages to the list box are sent after the guard
    // is released.
    CueTableGuard guard;
    const int n = CueCount();
    if (start > 0 && EdlTables.cues[start].position > p) start = 0;   // a selection ahead of p: from the first cue
    // Relies on the cues being in order of position: the first later cue ends the search. Starting
    // at the last known line saves walking the whole table.
    for (int i = start; i < n && EdlTables.cues[i].position <= p; ++i) target = i;
    for (int i = target - 1; target >= 0 && i >= 0 && EdlTables.cues[i].position == EdlTables.cues[target].position; --i)
      samePosition.push_back(i);
  }
  // During play most requests find the same cue; returning here leaves the list untouched.
  if (target == ControlTrackListSelection) return;
  HWND list = V().list;
  if (list) SendMessageA(list, LB_SETSEL, FALSE, -1);
  ControlTrackListSelection = target;
  if (target < 0 || !list) return;
  SendMessageA(list, LB_SETSEL, TRUE, target);
  SendMessageA(list, LB_SETTOPINDEX, target, 0);
  for (int i : samePosition) SendMessageA(list, LB_SETSEL, TRUE, i);
}

void ChangeControlTrackEntry() {
  if (!EngineIdle()) return;   // the executor reads the cues while the engine runs
  const int line = GetSingleControlTrackSelection();
  if (line < 0 || line >= CueCount()) return;   // "[End Of List]"
  // The popup edits this copy, so leaving it with a nonzero result changes nothing in the table.
  ControlTrackEntry e = EdlTables.cues[line];
  if (e.triggerNote > 127) e.triggerNote = 127;
  if (e.triggerEdge != 1) e.triggerEdge = 0;
  if (RunControlTrackCmdPopup(&e, 1) != 0) return;
  if (line >= CueCount()) return;
  {
    // Position and command are not copied back, so the cue keeps its place in the order. The guard
    // covers just the writing, not the time the popup is open.
    CueTableGuard guard;
    ControlTrackEntry& c = EdlTables.cues[line];
    std::memcpy(c.name, e.name, sizeof c.name);
    c.name[sizeof c.name - 1] = 0;
    c.parameterCount = e.parameterCount;
    std::memcpy(c.parameters, e.parameters, sizeof c.parameters);
    c.triggerNote = e.triggerNote;
    c.triggerEdge = e.triggerEdge;
    c.kind = 4;
    c.reserved1 = 0;
    for (int32_t& r : c.reserved) r = -1;
  }
  HWND list = V().list;
  // Read before the refresh, which may refill the list and lose the scroll position.
  const LRESULT top = list ? SendMessageA(list, LB_GETTOPINDEX, 0, 0) : 0;
  RefreshControlTrackAfterChange();
  // The changed line stays selected, the list where it was.
  if (list) {
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    SendMessageA(list, LB_SETSEL, TRUE, line);
    SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
  }
  ControlTrackListSelection = line;
}

void DeleteSelectedControlTrackEntries() {
  if (!EngineIdle()) return;
  std::vector<int> lines(kMaxSelection);
  const int n = GetControlTrackSelection(lines.data());
  if (n <= 0) return;
  int cues = 0;
  for (int i = 0; i < n; ++i) cues += lines[i] < CueCount();
  if (cues == 0) return;   // "[End Of List]" alone
  snprintf(EdlUndoLabel, sizeof EdlUndoLabel, "%s", "_Delete-Ctrl-Track-Entry(s)");
  // Saved before the first deletion, and only once it is known that a cue will go, so an empty
  // request leaves no undo step.
  SaveEdlUndoState(0, kUndoEntryProperties);
  V().refillHeld = true;
  for (int i = n - 1; i >= 0; --i) DeleteControlTrackEntry(lines[i]);   // the highest first
  V().refillHeld = false;
  RefreshControlTrackAfterChange();
}

void ShowControlTrackHeaderNote(int note) {
  HWND w = V().window;
  if (!w) return;
  if (!OnUiThread()) {
    PostMessageA(w, kMsgShowHeaderNote, static_cast<WPARAM>(note), 0);
    return;
  }
  HDC dc = V().dc;
  if (!dc || !IsWindowVisible(w)) return;
  const Header& h = kHeaders[kNoteHeader];
  const int top = TitleHeight(), bottom = top + BarHeight() - 4;
  // The header's area restored from the bar's tiles, then the note's name over it.
  const int x = h.x;
  const SkinBitmap& b = Skin(kSkinBar);
  const SkinBitmap& tile = Skin(kSkinBarTile);
  if (tile.handle && tile.width > 0 && x >= b.width) {
    // Finds the tile edge at or left of the header, so the restored tiles join the rest of the
    // bar. With a bitmap 300 wide, tiles of 50 and x = 384 this is 300 + 84 / 50 * 50 = 350, and
    // tiles at 350 and 400 cover the area.
    const int first = b.width + (x - b.width) / tile.width * tile.width;
    for (int px = first; px < x + 60; px += tile.width) CopySkinArea(dc, kSkinBarTile, px, top, tile.width, BarHeight(), 0, 0);
  }
  // A note outside 0 to 127 therefore just clears the area.
  if (note < 0 || note > 127) return;
  RECT r = {x, bottom - 20, x + 40, bottom};
  const COLORREF old =
      SetTextColor(dc, ContemporaryShades() ? SkinColours.controlTrackTextDark : SkinColours.controlTrackText);
  DrawTextA(dc, ControlTrackNoteName(note), -1, &r, DT_SINGLELINE | DT_BOTTOM | DT_LEFT | DT_NOPREFIX);
  SetTextColor(dc, old);
}

// Repaints the whole bar, which also puts the column's own text back where a note name was shown.
void RestoreControlTrackHeader() {
  if (V().dc && V().window && IsWindowVisible(V().window)) PaintButtonBar(V().dc);
}

LRESULT CALLBACK ControlTrackViewWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_PAINT: Paint(w); return 0;
    // Reports the background as erased: painting covers the title and bar, and the list covers its
    // own area.
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:   // the keyboard goes on to the list
      FocusList();
      return 0;
    case WM_SIZE:
    case WM_EXITSIZEMOVE:
      LayoutControlTrackView();
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_CLOSE: HideControlTrackView(); return 0;
    case WM_GETMINMAXINFO: {
      MINMAXINFO* mm = reinterpret_cast<MINMAXINFO*>(lp);
      mm->ptMinTrackSize.x = 280;
      mm->ptMinTrackSize.y = 120;
      return 0;
    }
    case WM_SETCURSOR:
      if (Shell.contextHelpMode) return TRUE;
      break;
    case WM_LBUTTONDBLCLK:
      // The flag stays set here, so only a plain press ends the suppression.
      if (V().suppressDoubleClick) return 0;
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      V().suppressDoubleClick = false;
      Click(w, lp);
      return 0;
    case WM_PARENTNOTIFY:
      // A right click on the list goes to the list, not to this window; the parent learns of it
      // only through this message. It acts like Space.
      if (LOWORD(wp) == WM_RBUTTONDOWN) {
        if (FirstArmedRecordTrack() >= 0) HandleRecordReadyKey(1);
        else ToggleMtPlay(1);
        return 0;
      }
      break;
    case WM_VKEYTOITEM:
      if (reinterpret_cast<HWND>(lp) == V().list) return ListKey(LOWORD(wp));
      return -1;
    case WM_COMMAND:
      if (LOWORD(wp) == kListId) {
        switch (HIWORD(wp)) {
          case LBN_SETFOCUS:
            if (Shell.focusedView != w) ActivateView(w);
            FocusList();
            break;
          case LBN_DBLCLK: ChangeControlTrackEntry(); break;
          case LBN_SELCHANGE: {
            OneShotAlt = false;
            // Alt held during the click is passed on to the locate. With several lines selected,
            // the first of them is the one located to.
            const bool alt = GetKeyState(VK_MENU) < 0;
            int first = -1;
            if (SelectedLines(&first, 1) == 1) LocateToControlTrackEntry(first, alt ? 1 : 0);
            break;
          }
          default: break;
        }
        return 0;
      }
      break;
    case WM_CTLCOLORLISTBOX: {
      HDC dc = reinterpret_cast<HDC>(wp);
      const bool bypass = ControlTrackTriggerSettings.outputBypass != 0;
      // The text background must match the brush returned below, or each line's text would stand
      // in a box of another colour.
      SetBkColor(dc, bypass ? kBypassBack : SkinColours.controlTrackBack);
      SetTextColor(dc, RGB(0, 0, 0));
      HBRUSH brush = bypass ? V().bypassBrush : SkinBrushes.controlTrackBack;
      return reinterpret_cast<LRESULT>(brush ? brush : GetStockObject(WHITE_BRUSH));
    }
    case kMsgSelectAtPosition:
      // Now on the view's own thread, the same function passes its posting branch and does the
      // work.
      SelectControlTrackEntriesAtPosition(static_cast<SamplePosition>(wp), static_cast<int>(lp));
      return 0;
    case kMsgSelectLine:
      // Tested again because cues may have been deleted while the message waited.
      if (static_cast<int>(wp) < CueCount()) SelectLineHere(static_cast<int>(wp));
      return 0;
    case kMsgShowHeaderNote:
      // A request that arrives after the note menu has closed is dropped, so it cannot overwrite
      // the restored header.
      if (ControlTrackNoteMenuOpen()) ShowControlTrackHeaderNote(static_cast<int>(wp));
      return 0;
    default: break;
  }
  return DefWindowProcA(w, m, wp, lp);
}
