// The text-entry popup and its edit loop (see text_entry.h). The popup is a
// KELVARION_MESSAGE window painted here; the edit is a system EDIT control
// subclassed for Enter, Tab and Esc.
#include "shell/text_entry.h"
#include "shell/keyboard_hook.h"
#include <algorithm>
#include <cstring>
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/title_bars.h"

char PopupEditText[kPopupEditTextSize];

namespace {

// One shared record serves the edit loop, both window procedures and the popup, which is why only
// one entry can run at a time. The zones are in the popup's client coordinates.
struct TextEntryState {
  HWND popup = nullptr;
  WNDPROC popupProc = nullptr;   // the class's procedure behind our painter
  HWND edit = nullptr;
  WNDPROC editProc = nullptr;    // the edit's own procedure
  int maxLength = 0;
  bool open = false;
  int result = 0;                // 0 OK, 1 cancelled, 2 Tab or full, 3 Enter
  RECT okZone = {}, closeZone = {};
} Entry;

// Must run before CloseEdit, which clears the handle this reads from. The whole zeroed buffer is
// copied, so no tail of a longer earlier text survives.
void CopyEditText() {
  if (!Entry.edit) return;
  char buffer[kPopupEditTextSize] = {};
  GetWindowTextA(Entry.edit, buffer, Entry.maxLength + 1);
  std::memcpy(PopupEditText, buffer, sizeof buffer);
  PopupEditText[kPopupEditTextSize - 1] = 0;
}

// The state is cleared before DestroyWindow, so code run by messages sent during the destruction
// already finds no open edit. The result is left alone: the caller sets it.
void CloseEdit() {
  HWND e = Entry.edit;
  Entry.edit = nullptr;
  Entry.open = false;
  if (e) DestroyWindow(e);
}

// Runs inside the loop's DispatchMessageA. It ends the entry by setting the result and clearing
// Entry.open through CloseEdit; the loop notices when the dispatch returns.
LRESULT CALLBACK TextEntryEditProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  WNDPROC own = Entry.editProc;
  if (m == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_TAB || wp == VK_ESCAPE)) {
    if (wp == VK_RETURN) { Entry.result = 3; CopyEditText(); }
    else if (wp == VK_TAB) { Entry.result = 2; CopyEditText(); }
    else Entry.result = 1;
    // The window w no longer exists after this call, so the key must not be passed on to the
    // edit's own procedure.
    CloseEdit();
    return 0;
  }
  if (m == WM_CHAR && (wp == '\r' || wp == '\t' || wp == 27)) return 0;   // no beep for the keys above
  return own ? CallWindowProcA(own, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

const char* kMessageClass = "KELVARION_MESSAGE";


int FrameAllowanceY() { return Shell.screen.sizeFrameY2 ? Shell.screen.sizeFrameY2 : 2 * GetSystemMetrics(SM_CYSIZEFRAME); }

LRESULT CALLBACK TextEntryPopupProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // WM_PAINT fills the whole client area itself, so a separate erase would only add flicker.
  if (m == WM_ERASEBKGND) return 1;
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT c;
    GetClientRect(w, &c);
    FillRect(dc, &c, SkinBrushes.popupBackground ? SkinBrushes.popupBackground : static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
    DrawChildTitleBar(w, dc, true, true);
    HGDIOBJ oldFont = Shell.boldFont ? SelectObject(dc, Shell.boldFont) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, SkinColours.titleText ? SkinColours.titleText : RGB(255, 255, 0));
    int title = ViewTitleBarHeight();
    RECT t = {SkinMetrics.titleTextLeft, 0, c.right - SkinMetrics.closeWidth - SkinMetrics.okWidth, title};
    DrawTextA(dc, PopupTitle, -1, &t, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    SetTextColor(dc, RGB(255, 255, 255));
    // The prompt ends 4 pixels above the edit: PromptTextEntry puts the edit's top at the client
    // bottom minus 26 minus the frame allowance, against 30 here.
    RECT p = {10, title + 2, c.right - 10, c.bottom - 30 - FrameAllowanceY()};
    DrawTextA(dc, PopupPrompt, -1, &p, DT_CENTER | DT_WORDBREAK);
    if (oldFont) SelectObject(dc, oldFont);
    EndPaint(w, &ps);
    return 0;
  }
  return Entry.popupProc ? CallWindowProcA(Entry.popupProc, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

// Right and bottom are exclusive, so the touching OK and close zones never both match, and an
// empty zone matches no point.
bool InZone(const RECT& z, POINT p) { return p.x >= z.left && p.x < z.right && p.y >= z.top && p.y < z.bottom; }

}  // namespace

void EnsureMessageWindowClass() {
  WNDCLASSA wc = {};
  if (GetClassInfoA(GetModuleHandleA(nullptr), kMessageClass, &wc)) return;
  // Start-up registers the class with the other 25; register it here when it has not.
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kMessageClass;
  RegisterClassA(&wc);
}

// Read by the keyboard hook: keys that would change the session under an
// open entry (undo, redo, snapshot, save) are refused while it runs.
bool TextEntryRunning = false;

HWND TextEntryEditWindow() { return Entry.edit; }
HWND TextEntryPopupWindow() { return Entry.popup; }

int RunTextEntryEdit(const RECT* r, HWND parent, int maxLength, bool framed, bool numericOnly, bool finishWhenFull) {
  // Entry holds a single edit, so one still open is destroyed before its handle is overwritten.
  if (Entry.edit) CloseEdit();
  // An entry that ends when full starts empty; otherwise the text already in PopupEditText becomes
  // the edit's first content.
  if (finishWhenFull) PopupEditText[0] = 0;
  PopupEditText[kPopupEditTextSize - 1] = 0;
  // Keeps the limit within 1 to 259, leaving room for the NUL: 0 becomes 1 and 1000 becomes 259.
  // CopyEditText relies on this for its buffer.
  Entry.maxLength = std::max(1, std::min(maxLength, kPopupEditTextSize - 1));
  DWORD style = WS_CHILD | ES_AUTOHSCROLL | (framed ? WS_THICKFRAME : 0) | (numericOnly ? ES_NUMBER : 0);
  HWND e = CreateWindowExA(0, "EDIT", PopupEditText, style, r->left, r->top, r->right - r->left, r->bottom - r->top,
                           parent, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!e) return kTextEntryCancelled;
  // The earlier value is put back at the end, so an entry started within another does not clear
  // the flag for the outer one.
  const bool outerRunning = TextEntryRunning;
  TextEntryRunning = true;
  Entry.edit = e;
  Entry.editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TextEntryEditProc)));
  if (Shell.boldFont) SendMessageA(e, WM_SETFONT, reinterpret_cast<WPARAM>(Shell.boldFont), 0);
  SetFocus(e);
  SendMessageA(e, EM_LIMITTEXT, Entry.maxLength, 0);
  // With everything selected, the first typed character replaces the preset text.
  SendMessageA(e, EM_SETSEL, 0, -1);
  ShowWindow(e, SW_SHOW);
  Entry.open = true;
  Entry.result = 0;
  MSG msg;
  // A private message loop: the caller is blocked here while other windows still get their
  // messages. Entry.open goes false through the edit's keys, a click handled below, or a full
  // text.
  while (Entry.open) {
    Sleep(1);
    // The edit can be destroyed from outside, for instance along with its parent. That counts as a
    // cancel, and the handle is only forgotten because there is nothing left to destroy.
    if (!IsWindow(e)) { Entry.result = 1; Entry.edit = nullptr; Entry.open = false; break; }
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) continue;
    if (msg.message == WM_QUIT) {   // the program is ending: cancel and leave the quit for the main loop
      PostQuitMessage(int(msg.wParam));
      Entry.result = 1;
      CloseEdit();
      break;
    }
    if (msg.message == WM_LBUTTONDOWN && msg.hwnd == parent) {
      // The casts to short keep the sign of the coordinates, which can be negative on a captured
      // mouse.
      POINT p = {short(LOWORD(msg.lParam)), short(HIWORD(msg.lParam))};
      LastClickPoint = p;
      // The text is fetched while the edit still exists, then the edit is closed.
      if (InZone(Entry.okZone, p)) { CopyEditText(); Entry.result = 0; CloseEdit(); }
      else if (InZone(Entry.closeZone, p)) { Entry.result = 1; CloseEdit(); }
      continue;   // elsewhere on the popup the click is dropped
    }
    if (msg.hwnd != e && (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
                          msg.message == WM_NCLBUTTONDOWN || msg.message == WM_NCRBUTTONDOWN)) {
      // The click has already left the queue and is not dispatched, so the window under it does
      // not react to it.
      Entry.result = 1;   // a click anywhere else cancels
      CloseEdit();
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    // The text is measured after each dispatched message while the entry is still open. With a
    // limit of 2, "4" continues and "45" ends with result 2.
    if (finishWhenFull && Entry.open && Entry.result == 0) {
      CopyEditText();
      if (int(std::strlen(PopupEditText)) >= Entry.maxLength) { Entry.result = 2; CloseEdit(); }
    }
  }
  TextEntryRunning = outerRunning;
  // Callers see Enter as plain OK; 3 is used only inside this file.
  int result = Entry.result == 3 ? 0 : Entry.result;
  // The destroyed edit held the keyboard focus, so it goes back to the view that had it.
  if (Shell.focusedView && IsWindow(Shell.focusedView)) SetFocus(Shell.focusedView);
  return result;
}

int PromptTextEntry(const RECT* sr, HWND owner, int maxLength, bool numericOnly) {
  if (Entry.popup) { DestroyWindow(Entry.popup); Entry.popup = nullptr; }
  EnsureMessageWindowClass();
  HWND w = CreateWindowExA(WS_EX_TOPMOST, kMessageClass, "", WS_POPUP | WS_DLGFRAME | WS_VISIBLE, sr->left, sr->top,
                           sr->right - sr->left, sr->bottom - sr->top, owner, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!w) {
    PopupEditText[0] = 0;
    return kTextEntryCancelled;
  }
  Entry.popup = w;
  Entry.popupProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TextEntryPopupProc)));
  // The window was created visible with the class's own procedure, so it is marked for repainting
  // now that our painter is in place. UpdateWindow below paints it before the loop starts.
  InvalidateRect(w, nullptr, TRUE);
  RECT c;
  GetClientRect(w, &c);
  int title = ViewTitleBarHeight(), closeW = SkinMetrics.closeWidth, okW = SkinMetrics.okWidth;
  // Both buttons are parts of the painted title bar, not child windows. The zones follow
  // DrawChildTitleBar's layout: close at the right edge, OK directly to its left.
  Entry.okZone = {c.right - closeW - okW, 0, c.right - closeW, title};
  Entry.closeZone = {c.right - closeW, 0, c.right, title};
  // With a frame allowance of 8 and a client height of 70, the edit runs from y 36 to y 60.
  RECT edit = {10, c.bottom - 10 - (FrameAllowanceY() + 16), c.right - 10, c.bottom - 10};
  UpdateWindow(w);
  int result = RunTextEntryEdit(&edit, w, maxLength, true, numericOnly, false);
  // RunTextEntryEdit also serves other parents; leftover zones would make clicks there act as OK
  // or close.
  Entry.okZone = Entry.closeZone = RECT{};
  if (Entry.popup) DestroyWindow(Entry.popup);
  Entry.popup = nullptr;
  return result;
}

RECT TextEntryRectAt(POINT topLeft, int width, int height) {
  RECT r = {topLeft.x, topLeft.y, topLeft.x + width, topLeft.y + height};
  int x = r.left, y = r.top;
  ClampRectToMonitorHalf(&r, &x, &y, width, height);
  int sw = Shell.screen.width ? Shell.screen.width : GetSystemMetrics(SM_CXSCREEN);
  int sh = Shell.screen.height ? Shell.screen.height : GetSystemMetrics(SM_CYSCREEN);
  // On a screen 1920 wide, a 360-wide popup at x 1700 would end at 2060, so it moves to 1560. The
  // width is kept.
  if (r.right > sw) { r.right = sw; r.left = r.right - width; }
  if (r.bottom > sh) { r.bottom = sh; r.top = r.bottom - height; }
  return r;
}

RECT TextEntryRectAtCursor() {
  POINT p = {};
  GetCursorPos(&p);
  return TextEntryRectAt({p.x + 10, p.y + 10}, 360, 80);
}
