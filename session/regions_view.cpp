// The Regions view (see regions_view.h): window, title strip, group plate and
// the list box's keys and clicks. User-interface thread only.
#include "session/regions_view.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "engine/engine_state.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/region_groups.h"
#include "session/region_table.h"
#include "engine/engine_services.h"
#include "editing/mt_entry_edit_commands.h"
#include "shell/drawing_helpers.h"
#include "shell/list_views.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"

// Builds the popup and its list box, lays out and paints the strip and plate above the list, and
// turns keys, clicks and menu state into calls on the engine, the MultiTrack and the Region table.
// RegionsLayout is the shared state: ResizeRegionsList computes its rectangles, and painting and
// hit testing read the same ones, so a layout must precede both. Keys travel from the list box, or
// from ListProc for Tab and Enter, through WM_VKEYTOITEM in RegionsWndProc to HandleListKey.
RegionsViewLayout RegionsLayout = {};
HWND RegionsListBox = nullptr;

namespace {

// Measured in ResizeRegionsList and drawn in DrawRegionGroupPlate, so button widths and text stay
// in step.
constexpr char kAddCaption[] = "Add", kGroupCaption[] = "Group";

// The list box's own procedure, kept when CreateRegionsView installs ListProc, which forwards to
// it what it does not handle.
WNDPROC originalListProc = nullptr;

int ClientW(HWND w) { RECT r; GetClientRect(w, &r); return r.right; }
int ClientH(HWND w) { RECT r; GetClientRect(w, &r); return r.bottom; }

void SetMenuCheck(bool on) {
  if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, kRegionsMenuItem, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// The share, at most 100, of the Regions in use whose copy is in RAM.
unsigned PreloadShare(bool peaks) {
  // Guards the division below; with no Regions in use the share reads 0.
  if (RegionsInUseCount <= 0) return 0;
  int loaded = 0;
  // The first record with state -1 ends the scan, so anything behind it is not counted.
  for (int i = 0; i < EdlTables.regionCapacity && EdlTables.regions[i].state != -1; i++) {
    if (EdlTables.regions[i].state != 2 || !IsRegionUsedByMtEntries(i)) continue;
    if (peaks ? GetRegionRamPeaks(i) != nullptr : GetRegionRamAudio(i) != nullptr) loaded++;
  }
  // Integer division rounds down: 2 loaded of 3 in use gives 66. The count in use is kept
  // separately from this scan and may lag behind it, so 5 loaded against a count of 4 would give
  // 125 and is cut to 100.
  unsigned share = static_cast<unsigned>(loaded * 100 / RegionsInUseCount);
  return share > 100 ? 100 : share;
}

// Idle plays the selected file, a state above kEngineMtPlay stops the engine, and the remaining
// states toggle MultiTrack play. The state is loaded once so that both tests judge the same value.
void PlayOrStopFromList(bool enter) {
  int state = CurrentEngineState.load();
  if (state == kEngineIdle) { PlaySoundFileFromList(); return; }
  if (state > kEngineMtPlay) {
    // Stored before the stop, so the follow-up is already pending when StopEngine runs.
    if (enter) PendingFollowUpAction.store(44);
    StopEngine(1);
  } else {
    ToggleMtPlay(0);
  }
}

void AddSelectedToMt() {
  AddSelectedRegionsToMt(-1, HotTrackRow, MtCursor, -1, 0, 0, 0, 0, 0);
}

// Keys reach the window through the list's key-to-item messages; Tab and
// Enter do not, so the list hands those over itself.
LRESULT CALLBACK ListProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // Claims all keys on top of the list's own answer, so dialog-style key handling does not take
  // Tab and Enter away.
  if (m == WM_GETDLGCODE) return DLGC_WANTALLKEYS | CallWindowProcA(originalListProc, w, m, wp, lp);
  if (m == WM_KEYDOWN && (wp == VK_TAB || wp == VK_RETURN)) {
    // Imitates the list box's own message: key in the low word, list handle in lParam. The result
    // is dropped, so the list never acts on these two keys, even when HandleListKey answers -1.
    SendMessageA(GetParent(w), WM_VKEYTOITEM, MAKEWPARAM(wp, 0), reinterpret_cast<LPARAM>(w));
    return 0;
  }
  // The key press still produces a character message; it is swallowed so the list does not treat
  // it as typed text.
  if (m == WM_CHAR && (wp == '\t' || wp == '\r')) return 0;
  if (m == WM_RBUTTONDOWN) {
    // The posted Space comes back through WM_VKEYTOITEM and plays the file. The click itself is
    // not forwarded, so it does not change the selection.
    if (EngineIdle()) PostMessageA(w, WM_KEYDOWN, VK_SPACE, 0);
    else PlayOrStopFromList(true);
    return 0;
  }
  return CallWindowProcA(originalListProc, w, m, wp, lp);
}

// A list key; -1 lets the list handle it, -2 when it was handled here.
LRESULT HandleListKey(WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (key) {
    case VK_TAB:
      if (EngineIdle()) LocateNextMtEntryOfRegion();
      SetFocus(RegionsListBox);
      return -2;
    case VK_RETURN:
    case VK_SPACE:
      if (EngineIdle()) { PlaySoundFileFromList(); return -2; }
      PlayOrStopFromList(key == VK_RETURN);
      return -1;
    case VK_INSERT:
      if (EngineIdle()) AddSelectedToMt();
      SetFocus(RegionsListBox);
      return -2;
    case VK_DELETE:
      // Ctrl wins over Shift: both together give mode 2, Shift alone 1, neither 0. The first
      // argument 0 deletes without asking.
      if (EngineIdle()) DeleteSelectedRegions(0, ctrl ? 2 : shift ? 1 : 0);
      return -2;
    case 'R':
      if (shift) { ReplaceMtEntry(1); return -2; }
      return -1;
    default:
      return -1;
  }
}

}  // namespace

int CreateRegionsView() {
  if (Views.regions) return 0;
  HINSTANCE inst = Shell.instance ? Shell.instance : GetModuleHandleA(nullptr);
  Views.regions = CreateWindowExA(0, "KELVARION_REGIONS", "Regions",
                                  WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_THICKFRAME, 0, 0, 400, 300,
                                  Shell.mainWindow, nullptr, inst, nullptr);
  if (!Views.regions) {
    if (Shell.mainMenu) EnableMenuItem(Shell.mainMenu, kRegionsMenuItem, MF_BYCOMMAND | MF_GRAYED);
    return 2;
  }
  // The font and background mode are set once and persist because this device context is kept. It
  // must be ready before LayoutRegionsView, which measures the button captions with it.
  RegionsLayout.dc = GetDC(Views.regions);
  if (Shell.boldFont) SelectObject(RegionsLayout.dc, Shell.boldFont);
  SetBkMode(RegionsLayout.dc, TRANSPARENT);
  // LBS_WANTKEYBOARDINPUT makes the list send WM_VKEYTOITEM, and LBS_NOTIFY the selection and
  // double-click notifications. LBS_NOINTEGRALHEIGHT keeps the exact height ResizeRegionsList asks
  // for.
  DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_EXTENDEDSEL | LBS_WANTKEYBOARDINPUT |
                LBS_NOINTEGRALHEIGHT | LBS_NOTIFY;
  // Read only while the list box is made; a later change of the preference does not alter an
  // existing list.
  if (Prefs.listsSorted) style |= LBS_SORT;
  RegionsListBox = CreateWindowExA(0, "LISTBOX", "", style, 0, 0, 10, 10, Views.regions,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kRegionsListId)), inst, nullptr);
  if (!RegionsListBox) {
    // Also clears Views.regions, so a later call tries again instead of returning 0 at the top.
    DestroyRegionsView();
    if (Shell.mainMenu) EnableMenuItem(Shell.mainMenu, kRegionsMenuItem, MF_BYCOMMAND | MF_GRAYED);
    return 2;
  }
  if (Shell.boldFont) SendMessageA(RegionsListBox, WM_SETFONT, reinterpret_cast<WPARAM>(Shell.boldFont), 0);
  originalListProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(RegionsListBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListProc)));
  LayoutRegionsView();
  return 0;
}

// The device context is released while its window still exists, and DestroyWindow takes the child
// list box along. Clearing the handles and layout lets the null checks elsewhere turn later calls
// into no-ops.
void DestroyRegionsView() {
  if (!Views.regions) return;
  if (RegionsLayout.dc) ReleaseDC(Views.regions, RegionsLayout.dc);
  DestroyWindow(Views.regions);
  Views.regions = nullptr;
  RegionsListBox = nullptr;
  RegionsLayout = RegionsViewLayout{};
}

void HideRegionsView() {
  if (Views.regions) ShowWindow(Views.regions, SW_HIDE);
  SetMenuCheck(false);
}

void LayoutRegionsView() {
  if (!Views.regions) return;
  ResizeRegionsList();
  InvalidateRect(Views.regions, nullptr, TRUE);
}

// Example: width 300, title 20, header 44 and close width 16 give a caption from 0 to 284 and a
// plate from 20 to 44. Its height of 24 gives inset 3, so buttons span 23 to 41. With caption
// widths 30 and 44, add runs from 4 to 34, group from 38 to 82 and the name from 90 to 296.
void ResizeRegionsList() {
  if (!Views.regions) return;
  RegionsViewLayout& l = RegionsLayout;
  const int w = ClientW(Views.regions), h = ClientH(Views.regions);
  const int title = ViewTitleBarHeight();
  const int buttons = SkinMetrics.closeWidth;
  // At least the title height, so the plate may be empty but never inverted.
  const int header = SkinMetrics.regionsHeader > title ? SkinMetrics.regionsHeader : title;
  l.caption = {0, 0, w - buttons, title};
  l.closeButton = {w - buttons, 0, w, title};
  l.plate = {0, title, w, header};
  // Side by side from the left, each button as wide as its caption: add,
  // group, then the group's name to the right edge.
  const int ph = header - title, inset = ph >= 12 ? 3 : 1;
  const int addWidth = PlateButtonWidth(l.dc, kAddCaption);
  const int groupWidth = PlateButtonWidth(l.dc, kGroupCaption);
  l.addButton = {4, title + inset, 4 + addWidth, header - inset};
  l.groupButton = {l.addButton.right + 4, title + inset, l.addButton.right + 4 + groupWidth, header - inset};
  l.groupText = {l.groupButton.right + 8, title + inset, std::max<LONG>(l.groupButton.right + 8, w - 4), header - inset};
  // A plate this low has no room for buttons; the empty rectangles make both drawing and click
  // handling skip them.
  if (ph <= 4) l.addButton = l.groupButton = l.groupText = {0, 0, 0, 0};
  if (RegionsListBox) {
    int lw = w - 4, lh = h - header - 4;
    MoveWindow(RegionsListBox, 2, header + 2, lw > 0 ? lw : 0, lh > 0 ? lh : 0, TRUE);
  }
}

void FormatRegionsTitle(char* text, size_t size) {
  int n = std::snprintf(text, size, "Regions - %u", static_cast<unsigned>(RegionsLayout.listedLines));
  // snprintf returns the length it wanted to write, so n may reach or pass size after a cut; the
  // test keeps size - n from wrapping.
  if (Working.peakDataInRam && n > 0 && static_cast<size_t>(n) < size)
    n += std::snprintf(text + n, size - n, " / P-%u%%", PreloadShare(true));
  if (Working.regionAudioInRam && n > 0 && static_cast<size_t>(n) < size)
    std::snprintf(text + n, size - n, " / N-%u%%", PreloadShare(false));
}

void DrawRegionsTitle(bool redrawBar, bool recount) {
  // Done before the visibility test, so the cached count stays current for a hidden view. Other
  // threads draw with the cached number.
  if (recount && RegionsListBox && OnUiThread())   // the list box is the user-interface thread's
    RegionsLayout.listedLines = static_cast<int>(SendMessageA(RegionsListBox, LB_GETCOUNT, 0, 0));
  HWND w = Views.regions;
  if (!w || !IsWindowVisible(w) || RegionsLayout.titleSuspended || !RegionsLayout.dc) return;
  HDC dc = RegionsLayout.dc;
  if (redrawBar) DrawChildTitleBar(w, dc, true, false);
  char text[64];
  FormatRegionsTitle(text, sizeof text);
  DrawViewCaptionText(w, dc, RegionsLayout.caption, text, false);
}

void DrawRegionGroupPlate(HDC dc) {
  const RegionsViewLayout& l = RegionsLayout;
  if (!dc || l.plate.bottom <= l.plate.top) return;
  static const int plate = SkinIndex("Audio_Reg_Btn_Bar_Y");
  TilePlateBitmap(dc, plate, &l.plate);
  if (l.addButton.right <= l.addButton.left) return;
  DcLock lock(dc);
  COLORREF oldColour = SetTextColor(dc, SkinColours.secondaryTitleText);
  DrawPlateButton(dc, &l.addButton, kAddCaption);
  DrawPlateButton(dc, &l.groupButton, kGroupCaption);
  RECT name = l.groupText;
  char text[64];
  const char* groupName = EdlTables.regionGroupNames[RegionGroupFilter];
  // An unnamed group 3 shows as "Group 03"; filter 0 shows whatever name its slot holds.
  if (RegionGroupFilter > 0 && !groupName[0]) std::snprintf(text, sizeof text, "Group %02u", static_cast<unsigned>(RegionGroupFilter));
  else std::snprintf(text, sizeof text, "%.*s", static_cast<int>(sizeof text - 1), groupName);
  SetTextColor(dc, SkinColours.titleText);
  DrawViewTitleText(dc, text, name);
  SetTextColor(dc, oldColour);
}

int HandleRegionsTitleClick() {
  const RegionsViewLayout& l = RegionsLayout;
  if (HitTestLastClick(&l.closeButton, 0, 0)) { HideRegionsView(); return 1; }
  if (HitTestLastClick(&l.caption, 0, 0)) { BeginCaptionDrag(Views.regions); return 1; }
  if (HitTestLastClick(&l.addButton, 0, 0) && l.addButton.right > l.addButton.left) {
    if (!EngineIdle()) return 1;
    FlashPlateButton(l.dc, &l.addButton);
    // With Alt held, an MT entry is inserted at the hot track and cursor instead of the selected
    // Regions; the undo label and state are set before the table changes.
    if (GetKeyState(VK_MENU) < 0) {
      std::snprintf(EdlUndoLabel, sizeof EdlUndoLabel, "%s", "_Insert-MTEntry");
      SaveEdlUndoState(0, 5);
      InsertMtEntry(-1, HotTrackRow, MtCursor, -1, 0, 0, 0, 0, 0, -1, -1, -1, 0);
    } else {
      AddSelectedToMt();
    }
    return 1;
  }
  if (HitTestLastClick(&l.groupButton, 0, 0) && l.groupButton.right > l.groupButton.left) {
    FlashPlateButton(l.dc, &l.groupButton);
    ShowRegionGroupMenu();
  }
  return 1;
}

LRESULT CALLBACK RegionsWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_SIZE:
    case WM_EXITSIZEMOVE:
      ResizeRegionsList();
      break;
    case WM_SETFOCUS:
      FocusListView(w, RegionsListBox);
      return 0;
    case WM_PAINT:
      PaintListViewFrame(w, RegionsLayout.dc, [](HDC dc, int) {
        DrawRegionsTitle(false, true);
        DrawRegionGroupPlate(dc);
      }, 0);
      return 0;
    case WM_CLOSE:
      // Closing only hides the window; returning 0 keeps DefWindowProcA from destroying it.
      HideRegionsView();
      return 0;
    case WM_SETCURSOR:
      if (ListViewKeepsCursor()) return TRUE;
      break;
    case WM_GETMINMAXINFO:
      return ListViewMinimumSize(lp, 160, SkinMetrics.regionsHeader + 60);
    case WM_VKEYTOITEM:
      // The answer goes back to the list box: -2 means done, -1 asks for its default action.
      return HandleListKey(LOWORD(wp));
    case WM_COMMAND:
      // While the engine runs, notifications fall through to the default handling, so
      // double-clicks and Alt-drags do nothing.
      if (LOWORD(wp) == kRegionsListId && EngineIdle()) {
        switch (HIWORD(wp)) {
          case LBN_SETFOCUS: Shell.focusedView = w; break;
          case LBN_DBLCLK: OpenSoundFileInView(-1, 0, SoundFileView.outputDevice); break;
          case LBN_SELCHANGE:
            if (GetKeyState(VK_MENU) < 0) BeginMtDragDrop(-2, -1);
            break;
        }
        return 0;
      }
      break;
    case WM_CTLCOLORLISTBOX:
      return ListViewColours(wp, SkinColours.regionsBack, SkinBrushes.regionsBack);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The signed casts keep negative coordinates intact. The point is stored first because the
      // title click handler tests against the last click.
      LastClickPoint = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      Shell.focusedView = w;
      if (LastClickPoint.y < RegionsLayout.plate.bottom) HandleRegionsTitleClick();
      return 0;
    case WM_RBUTTONDOWN:
      // Passes false, so unlike a right click in the list it leaves no follow-up action when it
      // stops the engine.
      PlayOrStopFromList(false);
      return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}
