// The EDL Undo History window and the history commands (see
// undo_history_view.h). User-interface thread only.
#include "session/undo_history_view.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "session/edl_undo_calls.h"
#include "shell/popups.h"

// Keeps a list box in step with a ring of undo states saved on disk. An index file is read into
// UndoHistory.image, or the live EdlUndo ring is copied there after a write, and the list is built
// from that image alone. While building it, rowSlots records which ring slot each row stands for;
// a recall goes back from row to slot to state file through it. Creating and closing the window
// register and unregister its class as a pair, while position and size stay in UndoHistory for the
// next opening.
const char kUndoHistoryClassName[] = "KELVARION_UDHISTORY";
EdlUndoHistoryWindow UndoHistory;

namespace {

constexpr int kListMargin = 2;

int TitleHeight() { return ViewTitleBarHeight(); }

// Recomputes everything that depends on the client size: the two title-bar hot spots, which meet
// at the close button's left edge, and the list, which fills the rest. A skin without a
// close-button width gets a square button as wide as the title is high.
void LayOut(HWND w) {
  RECT c;
  GetClientRect(w, &c);
  int title = TitleHeight();
  int closeWidth = SkinMetrics.closeWidth > 0 ? SkinMetrics.closeWidth : title;
  UndoHistory.closeButton = {c.right - closeWidth, 0, c.right, title};
  UndoHistory.dragArea = {0, 0, c.right - closeWidth, title};
  // WM_SIZE can arrive while the window is still being created, before the list exists. The height
  // is held at 0 when the window is lower than its title bar.
  if (UndoHistory.list)
    MoveWindow(UndoHistory.list, 0, title + kListMargin, c.right, c.bottom - title - kListMargin > 0 ? c.bottom - title - kListMargin : 0, TRUE);
}

void PaintTitle(HWND w) {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint run even when nothing is drawn; otherwise the update region would stay
  // invalid and Windows would keep sending WM_PAINT.
  HDC dc = BeginPaint(w, &ps);
  if (IsWindowVisible(w) && !MtRedrawSuspended) {
    DrawChildTitleBar(w, dc, true, false);
    RECT t = UndoHistory.dragArea;
    t.left = SkinMetrics.titleTextLeft;
    int mode = SetBkMode(dc, TRANSPARENT);
    COLORREF old = SetTextColor(dc, Shell.focusedView == w ? SkinColours.titleText : SkinColours.secondaryTitleText);
    HGDIOBJ oldFont = Shell.boldFont ? SelectObject(dc, Shell.boldFont) : nullptr;
    DrawTextA(dc, "EDL Undo History", -1, &t, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    // The class has CS_OWNDC, so font, colour and mode would persist into later drawing on this DC
    // unless put back.
    if (oldFont) SelectObject(dc, oldFont);
    SetTextColor(dc, old);
    SetBkMode(dc, mode);
  }
  EndPaint(w, &ps);
}

// The index file to show: the session's, or one picked in a dialog for a
// session without a name. False when the dialog was cancelled.
bool ChooseIndexFile(char* out, const char* dialogTitle) {
  if (SessionPath[0]) return BuildEdlUndoFileName(out, kEdlUndoIndexSlot, false);
  char folder[MAX_PATH];
  EdlUndoFolder(folder);
  lstrcpyA(DialogTitleText, dialogTitle);
  if (!OpenFileDialog("", folder, kDialogFilterList, 4, ".u00", false, Shell.mainWindow, true)) {
    ActivateView(Shell.mainWindow);
    return false;
  }
  // The copy is bounded by MAX_PATH, so the caller's buffer must hold at least that many
  // characters.
  lstrcpynA(out, DialogOpenFileName, MAX_PATH);
  return true;
}

// Registers the class, places the window and creates it hidden with an empty list. If the window
// can't be created, the class is unregistered again, so that a later try can register it.
bool CreateHistoryWindow() {
  WNDCLASSA wc = {};
  wc.style = CS_BYTEALIGNCLIENT | CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = EdlUndoHistoryWndProc;
  wc.hInstance = Shell.instance ? Shell.instance : GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = SkinBrushes.popupBackground ? SkinBrushes.popupBackground
                                                 : static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
  wc.lpszClassName = kUndoHistoryClassName;
  if (!RegisterClassA(&wc)) return false;
  // Width 0 marks the first opening, which starts at the mouse pointer; later openings reuse the
  // rectangle saved on closing.
  if (UndoHistory.width == 0) {
    POINT p;
    GetCursorPos(&p);
    UndoHistory.left = p.x;
    UndoHistory.top = p.y;
    UndoHistory.width = 560;
    UndoHistory.height = 220;
  }
  int sw = Shell.screen.width > 0 ? Shell.screen.width : GetSystemMetrics(SM_CXSCREEN);
  int sh = Shell.screen.height > 0 ? Shell.screen.height : GetSystemMetrics(SM_CYSCREEN);
  // A window that would cross the right or bottom edge is moved back to 40 pixels inside it: on a
  // 1024-pixel screen, left 900 with width 560 becomes 424. The tests for negative values come
  // last, so a window larger than the screen starts at 0.
  if (UndoHistory.left + UndoHistory.width > sw) UndoHistory.left = sw - UndoHistory.width - 40;
  if (UndoHistory.top + UndoHistory.height > sh) UndoHistory.top = sh - UndoHistory.height - 40;
  if (UndoHistory.left < 0) UndoHistory.left = 0;
  if (UndoHistory.top < 0) UndoHistory.top = 0;
  HWND w = CreateWindowExA(WS_EX_TOPMOST, kUndoHistoryClassName, "EDL Undo History", WS_POPUP | WS_THICKFRAME,
                           UndoHistory.left, UndoHistory.top, UndoHistory.width, UndoHistory.height, Shell.mainWindow,
                           nullptr, wc.hInstance, nullptr);
  if (!w) {
    UnregisterClassA(kUndoHistoryClassName, wc.hInstance);
    return false;
  }
  UndoHistory.window = w;
  Views.undoHistory = w;
  UndoHistory.dc = GetDC(w);
  if (Shell.boldFont) SelectObject(UndoHistory.dc, Shell.boldFont);
  SetBkMode(UndoHistory.dc, TRANSPARENT);
  // The list must stay without LBS_SORT, because rowSlots relies on rows keeping the order in
  // which they were added. LBS_WANTKEYBOARDINPUT brings the WM_VKEYTOITEM messages that catch
  // Enter, and LBS_NOTIFY the double-clicks. The 10 by 10 size is replaced by LayOut below.
  UndoHistory.list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
                                     LBS_WANTKEYBOARDINPUT | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
                                     0, 0, 10, 10, w, reinterpret_cast<HMENU>(kUndoHistoryListId), wc.hInstance, nullptr);
  if (UndoHistory.list && Shell.boldFont)
    SendMessageA(UndoHistory.list, WM_SETFONT, reinterpret_cast<WPARAM>(Shell.boldFont), 0);
  LayOut(w);
  return true;
}

}  // namespace

HWND UndoHistoryWindow() { return UndoHistory.window; }

// Rebuilds the rows from the image with list redrawing switched off, then repaints once. An
// invalid image leaves the list empty and rowCount 0, so nothing can be recalled from it.
void FillEdlUndoHistoryList() {
  if (!UndoHistory.window || !UndoHistory.list) return;
  HWND list = UndoHistory.list;
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  UndoHistory.rowCount = 0;
  if (UndoHistory.imageValid) {
    const UndoIndexImage& im = UndoHistory.image;
    int levels = im.levelCount, o = im.oldest, n = im.newest;
    // The newest slot gets no row of its own, as the walk steps back before it adds one. With
    // oldest 2 and newest 5 there are 3 rows, for slots 4, 3 and 2.
    int rows = n >= o ? n - o : n - o + levels + 1;
    int slot = n, selected = -1;
    for (int j = 0; j < rows && j < kEdlUndoMaxLevels; ++j) {
      // Slot 0 is the index file and never a state, so the step below slot 1 goes to the highest
      // level.
      slot = slot <= 1 ? levels : slot - 1;
      char text[kEdlUndoDescriptionChars + 16];
      snprintf(text, sizeof text, "%02u: %s", unsigned(j + 1), im.descriptions[slot]);
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      UndoHistory.rowSlots[j] = slot;
      UndoHistory.rowCount = j + 1;
      // If the current slot has no row, nothing is selected, and a recall then ends at its LB_ERR
      // test.
      if (slot == im.current) selected = j;
    }
    if (selected >= 0) SendMessageA(list, LB_SETCURSEL, selected, 0);
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void ShowEdlUndoHistory() {
  if (!UndoHistory.window && !CreateHistoryWindow()) return;
  char index[MAX_PATH];
  // The path goes into a local buffer first, so cancelling the dialog leaves the shown file and
  // its rows as they were; a window just created stays hidden.
  if (!ChooseIndexFile(index, "Display EDL Undo History")) return;
  lstrcpynA(UndoHistory.shownPath, index, MAX_PATH);
  UndoHistory.imageValid = ReadUndoIndexImage(index, 0, &UndoHistory.image);
  FillEdlUndoHistoryList();
  ShowWindow(UndoHistory.window, SW_SHOW);
  UpdateWindow(UndoHistory.window);
}

// Takes the new ring straight from EdlUndo instead of reading the file again. A window that shows
// another index file is left alone; one with no file yet adopts this one. Paths are compared
// without regard to case.
void EdlUndoHistoryRingChanged(const char* indexPath) {
  if (!UndoHistory.window) return;
  if (UndoHistory.shownPath[0] && lstrcmpiA(UndoHistory.shownPath, indexPath) != 0) return;
  lstrcpynA(UndoHistory.shownPath, indexPath, MAX_PATH);
  UndoIndexImage& im = UndoHistory.image;
  im.levelCount = EdlUndoLevelCount();
  im.current = EdlUndo.current;
  im.oldest = EdlUndo.oldest;
  im.newest = EdlUndo.newest;
  im.redoTopSaved = EdlUndo.redoTopSaved;
  memcpy(im.descriptions, EdlUndo.descriptions, sizeof im.descriptions);
  UndoHistory.imageValid = true;
  FillEdlUndoHistoryList();
}

void CloseEdlUndoHistory() {
  if (!UndoHistory.window) return;
  HWND w = UndoHistory.window;
  RECT r;
  // GetWindowRect gives the outer size, which is also what CreateWindowExA expects, so the window
  // doesn't grow or shrink from one opening to the next.
  if (GetWindowRect(w, &r)) {
    UndoHistory.left = r.left;
    UndoHistory.top = r.top;
    UndoHistory.width = r.right - r.left;
    UndoHistory.height = r.bottom - r.top;
  }
  if (UndoHistory.dc) ReleaseDC(w, UndoHistory.dc);
  UndoHistory.dc = nullptr;
  // The handles are cleared before DestroyWindow, so that messages sent during destruction find
  // the history closed and can't start a second close.
  UndoHistory.window = nullptr;
  UndoHistory.list = nullptr;
  if (Views.undoHistory == w) Views.undoHistory = nullptr;
  if (Shell.focusedView == w) Shell.focusedView = nullptr;
  DestroyWindow(w);
  // A class can be unregistered only after its last window is gone, and CreateHistoryWindow fails
  // if the class is still registered.
  UnregisterClassA(kUndoHistoryClassName, Shell.instance ? Shell.instance : GetModuleHandleA(nullptr));
  UndoHistory.imageValid = false;
  UndoHistory.shownPath[0] = 0;
  UndoHistory.rowCount = 0;
  UpdateAllViews();
}

// Turns the selected row into a state file name, so slot 7 becomes the shown path with extension
// .u07, and loads it. It does nothing while the engine runs. Each check that can refuse comes
// before the ring's positions are changed.
void RecallEdlUndoHistoryEntry() {
  if (EngineRunning || !UndoHistory.window || !UndoHistory.imageValid) return;
  LRESULT row = SendMessageA(UndoHistory.list, LB_GETCURSEL, 0, 0);
  if (row == LB_ERR || row < 0 || row >= UndoHistory.rowCount) return;
  int slot = UndoHistory.rowSlots[row];
  char state[MAX_PATH], ext[8];
  snprintf(ext, sizeof ext, ".u%02u", unsigned(slot));
  if (!ReplaceExtension(state, UndoHistory.shownPath, ext)) return;
  // At the newest position the redo top has to be saved first; if that fails, the recall is given
  // up.
  if (EdlUndo.current == EdlUndo.newest && !SaveEdlRedoTop()) return;
  if (GetFileAttributesA(state) == INVALID_FILE_ATTRIBUTES) return;
  UndoIndexImage shown = UndoHistory.image;
  // Slot numbers only fit a ring of the same level count: slot 15 of a 20-level history has no
  // place in a 10-level one. In that case the ring is reset, and the state is loaded without
  // adopting a position.
  bool adopted = shown.levelCount == EdlUndoLevelCount();
  if (adopted) {
    EdlUndo.current = slot;
    EdlUndo.oldest = shown.oldest;
    EdlUndo.newest = shown.newest;
    UpdateEdlUndoMenuItems();
  } else {
    ResetEdlUndoHistory();
  }
  RecallEdlUndoState(state, adopted);
}

LRESULT CALLBACK EdlUndoHistoryWndProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
    case WM_EXITSIZEMOVE:
      LayOut(w);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_SETFOCUS:
      if (UndoHistory.list) SetFocus(UndoHistory.list);
      return 0;
    case WM_PAINT:
      PaintTitle(w);
      return 0;
    case WM_CLOSE:
      CloseEdlUndoHistory();
      return 0;
    case WM_SETCURSOR:
      // Returning TRUE ends the cursor handling, so the pointer keeps its present shape while a
      // punch-out is pending.
      if (PunchOutPending) return TRUE;
      break;
    case WM_VKEYTOITEM:
      if (LOWORD(wParam) == VK_RETURN) {
        if (!EngineRunning) RecallEdlUndoHistoryEntry();
        // For WM_VKEYTOITEM, -2 tells the list box that the key is fully handled, and -1 asks for
        // its default action, such as moving the selection.
        return -2;
      }
      return -1;
    case WM_COMMAND:
      if (LOWORD(wParam) == kUndoHistoryListId) {
        if (HIWORD(wParam) == LBN_SETFOCUS && UndoHistory.list) SetFocus(UndoHistory.list);
        else if (HIWORD(wParam) == LBN_DBLCLK && !EngineRunning) RecallEdlUndoHistoryEntry();
        return 0;
      }
      break;
    case WM_CTLCOLORLISTBOX: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, SkinColours.undoHistoryBack ? SkinColours.undoHistoryBack : RGB(220, 255, 220));
      SetTextColor(dc, RGB(0, 0, 0));
      HBRUSH brush = SkinBrushes.undoHistoryBack;
      return reinterpret_cast<LRESULT>(brush ? brush : GetStockObject(WHITE_BRUSH));
    }
    case WM_LBUTTONDBLCLK:
      // With CS_DBLCLKS the second press of a quick pair arrives as a double-click. It counts as
      // another press only if the first one hit the title bar.
      if (!UndoHistory.titleBarClick) return 0;
      [[fallthrough]];
    case WM_LBUTTONDOWN: {
      LastClickPoint.x = static_cast<short>(LOWORD(lParam));
      LastClickPoint.y = static_cast<short>(HIWORD(lParam));
      UndoHistory.titleBarClick = false;
      if (HitTestLastClick(&UndoHistory.closeButton, 0, 0)) {
        UndoHistory.titleBarClick = true;
        CloseEdlUndoHistory();
      } else if (HitTestLastClick(&UndoHistory.dragArea, 0, 0)) {
        UndoHistory.titleBarClick = true;
        BeginCaptionDrag(w);
      }
      return 0;
    }
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

void ClearEdlUndoHistory() {
  char index[MAX_PATH];
  if (!ChooseIndexFile(index, "Clear EDL Undo History")) return;
  if (ShowMessageBox(Shell.mainWindow, "Clear Current EDL History!\nAre You Sure?", "WARNING!", MB_ICONEXCLAMATION,
                     kMbOkCancel, -1, -1) != kMbResultOk)
    return;
  bool wasOpen = UndoHistory.window != nullptr;
  char name[MAX_PATH], ext[8];
  // Goes through every possible slot, not just the current level count, so files left from a time
  // with more levels are deleted too. Slot 0 removes the index itself.
  for (int slot = 0; slot <= kEdlUndoMaxLevels; ++slot) {
    snprintf(ext, sizeof ext, ".u%02u", unsigned(slot));
    if (ReplaceExtension(name, index, ext)) DeleteFileA(name);
  }
  if (ReplaceExtension(name, index, ".uxx")) DeleteFileA(name);
  ResetEdlUndoHistory();
  if (wasOpen) ShowEdlUndoHistory();
}

// Closes the history window before asking, so it stays closed even if the entry is cancelled. An
// accepted count resets the undo history, even when the number is unchanged.
void SetEdlUndoLevelCount() {
  CloseEdlUndoHistory();
  lstrcpyA(PopupTitle, "Set EDL Undo Level Count...");
  lstrcpyA(PopupPrompt, "(1 - 99)");
  snprintf(PopupEditText, kPopupEditTextSize, "%d", EdlUndoLevelCount());
  RECT r = TextEntryRectAtCursor();
  if (PromptTextEntry(&r, Shell.mainWindow, 2, true) != kTextEntryOk || !PopupEditText[0]) return;
  // Text that isn't a number gives 0 and so becomes 1; larger values are cut to kEdlUndoMaxLevels.
  int value = atoi(PopupEditText);
  if (value < 1) value = 1;
  if (value > kEdlUndoMaxLevels) value = kEdlUndoMaxLevels;
  Prefs.edlUndoLevels = value;
  Working.edlUndoLevels = value;
  ResetEdlUndoHistory();
}

// The preference changes even when there is no menu yet; the check mark only mirrors it.
void ToggleAutoEdlUndo() {
  Prefs.autoEdlUndo = !Prefs.autoEdlUndo;
  if (Shell.mainMenu)
    CheckMenuItem(Shell.mainMenu, IDM_AUTO_EDL_UNDO, MF_BYCOMMAND | (Prefs.autoEdlUndo ? MF_CHECKED : MF_UNCHECKED));
}
