// The popup framework and the program's own message box (see popups.h).
//
// The message box runs its own loop. It takes only three kinds of message off
// the thread's queue: its own (and its child's), paint messages of any window,
// and input (keys and mouse) for other windows, which it drops so that a click
// on a view does nothing while the question is open. Everything else that is
// posted to other windows or to the thread - the engine-stopped message, the
// worker threads' redraws, the quit message - stays in the queue and reaches
// the main loop, in the order it was posted, when the box has closed.
//
// The skin is drawn plainly here: a dark face, a darker title band, light
// text and framed buttons, in the bold interface font.
#include "shell/popups.h"
#include "editing/editing_services.h"
#include "plugins/plugin_services.h"
#include "engine/build_mix.h"
#include "engine/engine_services.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"
#include <windowsx.h>
#include <cstdio>
#include <cstring>

// Draws and runs the program's popup windows: a modal message box, a timed message popup and a
// debug box of four numbers, with shared helpers for modal state, placement and the message queue.
// Window procedures do the painting, finding their content through shared globals (the popup
// window, the chain of active message boxes, the debug record), so those must be set before a
// window is shown. A modal popup enters the modal state, runs its own message loop and then leaves
// the state, and only the caller that set the state may clear it. Helpers that take a quit message
// off the queue post it again.
char PopupTitle[256];
char PopupPrompt[1024];
HWND MessagePopupWindow = nullptr;
MessageBoxRecord* ActiveMessageBox = nullptr;
DebugBoxRecord DebugBox;
bool OneShotShift = false, OneShotCtrl = false, OneShotAlt = false;

namespace {
constexpr int kSkinButton = SkinIndex("JOQ_Btn_01");
static_assert(kSkinButton >= 0, "the popups' button bitmap is a skin bitmap");
}  // namespace

// Until a skin is loaded a fixed 20 pixels stands in, so layout and painting agree as long as both
// ask here and neither keeps its own number.
int ViewTitleBarHeight() { return SkinLoaded() ? SkinMetrics.viewTitleHeight : 20; }
int TitleBarTextMargin() { return SkinLoaded() ? SkinMetrics.titleTextLeft : 8; }
void SkinButtonSize(int* width, int* height) {
  const SkinBitmap& b = SkinBitmaps[kSkinButton];
  // A skin that is loaded but has no usable button bitmap also falls back to 64 x 22, so callers
  // never lay out a button of zero size.
  const bool skin = SkinLoaded() && b.handle && b.width > 0 && b.height > 0;
  *width = skin ? b.width : 64;
  *height = skin ? b.height : 22;
}

namespace {
const COLORREF kFaceColour = RGB(46, 48, 52);
const COLORREF kTitleColour = RGB(24, 26, 30);
const COLORREF kTextColour = RGB(232, 232, 232);
const COLORREF kTitleTextColour = RGB(250, 250, 250);
const COLORREF kButtonColour = RGB(78, 84, 94);
const COLORREF kButtonEdgeColour = RGB(190, 196, 206);
const char* const kButtonLabels[4] = {"Ok", "Cancel", "Yes", "No"};
const int kButtonResults[4] = {kMbResultOk, kMbResultCancel, kMbResultYes, kMbResultNo};

int ScreenWidth() { return Shell.screen.width > 0 ? Shell.screen.width : GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return Shell.screen.height > 0 ? Shell.screen.height : GetSystemMetrics(SM_CYSCREEN); }

// Shell.boldFont is looked at on every call, so it takes over as soon as it exists. The substitute
// is created once and kept in the static; callers must not delete the returned font, which may
// also be a stock object.
HFONT InterfaceFont() {
  static HFONT fallback = nullptr;
  if (Shell.boldFont) return Shell.boldFont;
  if (!fallback)
    fallback = CreateFontA(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
  return fallback ? fallback : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Uses the stock DC brush, so there is no brush to create or delete. The colour stays set in the
// DC afterwards, which is why a later frame in another colour sets it again.
void FillSolid(HDC dc, const RECT& r, COLORREF colour) {
  SetDCBrushColor(dc, colour);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// The plain title band of a popup, with its text from the text margin.
void DrawTitleBand(HDC dc, int width, const char* title) {
  // Leaves the DC's text colour at the title colour, so painters set their own colour again before
  // drawing the body text.
  const int t = ViewTitleBarHeight();
  RECT band = {0, 0, width, t};
  FillSolid(dc, band, kTitleColour);
  RECT text = {TitleBarTextMargin(), 0, width - 2, t};
  SetTextColor(dc, kTitleTextColour);
  DrawTextA(dc, title ? title : "", -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// Gives the pixels a frame adds to the client size, both sides together. The stored metrics come
// first; without them a 100 x 100 client rectangle is measured: if it grows to 106 wide, fx is 6.
void FrameAllowance(DWORD style, int* fx, int* fy) {
  if ((style & WS_THICKFRAME) && Shell.screen.sizeFrameX2 > 0) {
    *fx = Shell.screen.sizeFrameX2;
    *fy = Shell.screen.sizeFrameY2;
    return;
  }
  if (!(style & WS_THICKFRAME) && Shell.screen.dlgFrameX2 > 0) {
    *fx = Shell.screen.dlgFrameX2;
    *fy = Shell.screen.dlgFrameY2;
    return;
  }
  RECT r = {0, 0, 100, 100};
  AdjustWindowRectEx(&r, style, FALSE, WS_EX_TOPMOST);
  *fx = (r.right - r.left) - 100;
  *fy = (r.bottom - r.top) - 100;
}

// Walks from the innermost box outwards, since a box can be opened while another is up and the
// outer ones still have to paint. Returns null for a window that is no message box.
MessageBoxRecord* FindBox(HWND w) {
  for (MessageBoxRecord* b = ActiveMessageBox; b; b = b->outer)
    if (b->window == w) return b;
  return nullptr;
}

// A left edge of 0 marks a button the box does not have. LayoutButtons fills in only the buttons
// of the box's type, and painting, clicks and keys all rely on this test.
bool Present(const MessageBoxRecord* b, int button) { return b->buttons[button].left != 0; }

// The answer of a box that is closed from outside (Alt+F4, its window gone,
// the program quitting): Cancel when it has one, else No, else OK.
int CloseAnswer(const MessageBoxRecord* b) {
  if (Present(b, kButtonCancel)) return kMbResultCancel;
  if (Present(b, kButtonNo)) return kMbResultNo;
  return kMbResultOk;
}

// Works in client coordinates, with th the text height and not the title height. For w = 370, th =
// 40 and 64 x 22 buttons, the row runs from 138 to 160; a Yes/No/Cancel box gets left edges 10,
// 153 and 296.
void LayoutButtons(MessageBoxRecord* b, int w, int th) {
  int bw, bh;
  SkinButtonSize(&bw, &bh);
  const int bottom = th + 120, top = bottom - bh;
  auto place = [&](int button, int left) { b->buttons[button] = {left, top, left + bw, bottom}; };
  switch (b->type) {
    case kMbOkCancel: place(kButtonOk, 10); place(kButtonCancel, w - 10 - bw); break;
    case kMbYesNo: place(kButtonYes, 10); place(kButtonNo, w - 10 - bw); break;
    case kMbYesNoCancel:
      place(kButtonYes, 10); place(kButtonNo, (w - bw) / 2); place(kButtonCancel, w - 10 - bw); break;
    default: place(kButtonOk, (w - bw) / 2); break;
  }
}

HICON IconOfFlags(UINT flags) {
  // 0x30 contains both the 0x20 and the 0x10 bit, so it must be tested first and in full;
  // otherwise an exclamation would come out as a question mark.
  if ((flags & 0x30) == 0x30) return LoadIcon(nullptr, IDI_EXCLAMATION);
  if (flags & 0x20) return LoadIcon(nullptr, IDI_QUESTION);
  if (flags & 0x10) return LoadIcon(nullptr, IDI_HAND);
  return nullptr;
}

// Fills the whole client area before anything else, which is what lets the window procedure skip
// background erasing. The font is put back at the end because the DC belongs to the caller.
void PaintMessageBox(MessageBoxRecord* b, HDC dc) {
  RECT client;
  GetClientRect(b->window, &client);
  HGDIOBJ oldFont = SelectObject(dc, InterfaceFont());
  SetBkMode(dc, TRANSPARENT);
  FillSolid(dc, client, kFaceColour);
  DrawTitleBand(dc, client.right, b->caption);
  if (b->icon) DrawIcon(dc, 10, ViewTitleBarHeight() + 10, b->icon);
  SetTextColor(dc, kTextColour);
  RECT m = b->messageRect;
  DrawTextA(dc, b->text, -1, &m, DT_WORDBREAK | DT_NOPREFIX);
  for (int i = 0; i < 4; ++i) {
    if (!Present(b, i)) continue;
    RECT r = b->buttons[i];
    FillSolid(dc, r, kButtonColour);
    SetDCBrushColor(dc, kButtonEdgeColour);
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    DrawTextA(dc, kButtonLabels[i], -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  }
  SelectObject(dc, oldFont);
}

// Inverts the inside of the button twice, which restores the original pixels, and leaves the
// one-pixel edge alone. Blocks for about 120 ms.
void FlashButton(MessageBoxRecord* b, int button) {
  RECT r = b->buttons[button];
  InflateRect(&r, -1, -1);
  LockedBitBlt(b->dc, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, 0, 0, DSTINVERT);
  // GDI batches drawing calls; without the flush the inverted state might not reach the screen
  // before the pause.
  GdiFlush();
  Sleep(60);
  LockedBitBlt(b->dc, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, 0, 0, DSTINVERT);
  GdiFlush();
  Sleep(60);
}

// One message taken for the box or its child.
void HandleBoxMessage(MessageBoxRecord* b, MSG& m) {
  if (m.hwnd == b->window && m.message == WM_LBUTTONDOWN) {
    // The point is stored first because the hit test below is given only the button's rectangle.
    LastClickPoint = {GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    for (int i = 0; i < 4; ++i) {
      if (Present(b, i) && HitTestLastClick(&b->buttons[i], 0, 0)) {
        FlashButton(b, i);
        b->result = kButtonResults[i];
        return;
      }
    }
    // A click that hits no button starts a drag, wherever in the client area it fell and not just
    // on the title band.
    BeginCaptionDrag(b->window);
    return;
  }
  if (m.message == WM_KEYDOWN) {
    // A stored key code of 0 falls back to the plain letter, so Y and N work even when no codes
    // have been set.
    const WPARAM vkY = Shell.vkY ? Shell.vkY : 'Y', vkN = Shell.vkN ? Shell.vkN : 'N';
    // Enter and Space choose OK or Yes, never Cancel or No. Both keys end here and are not
    // dispatched, whether or not they gave an answer.
    if (m.wParam == VK_RETURN || m.wParam == VK_SPACE) {
      if (Present(b, kButtonOk)) b->result = kMbResultOk;
      else if (Present(b, kButtonYes)) b->result = kMbResultYes;
      return;
    }
    // Escape answers only a box with a Cancel button; on an OK or Yes/No box it is swallowed and
    // the box stays open.
    if (m.wParam == VK_ESCAPE) {
      if (Present(b, kButtonCancel)) b->result = kMbResultCancel;
      return;
    }
    if (m.wParam == vkY && Present(b, kButtonYes)) { b->result = kMbResultYes; return; }
    if (m.wParam == vkN && Present(b, kButtonNo)) { b->result = kMbResultNo; return; }
  }
  TranslateMessage(&m);
  DispatchMessageA(&m);
}

bool BelongsToBox(const MessageBoxRecord* b, HWND w) { return w && (w == b->window || IsChild(b->window, w)); }

// The input messages: keys, the mouse in the client area and outside it.
const UINT kInputRanges[3][2] = {{WM_KEYFIRST, WM_KEYLAST}, {WM_MOUSEFIRST, WM_MOUSELAST},
                                 {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}};
// Every other message, in the ranges between them.
const UINT kOtherRanges[4][2] = {{0, WM_NCMOUSEMOVE - 1},
                                 {WM_NCXBUTTONDBLCLK + 1, WM_KEYFIRST - 1},
                                 {WM_KEYLAST + 1, WM_MOUSEFIRST - 1},
                                 {WM_MOUSELAST + 1, 0xFFFFFFFFu}};

// Takes the input given first of what is waiting: the oldest of the first key,
// mouse and non-client mouse message. Of two given in the same tick, the one
// for another window goes first, so a click on a view given before the answer
// is dropped even when a late reader finds both queued; input given after the
// answer stays queued for whatever comes next.
bool TakeInputInOrderGiven(const MessageBoxRecord* b, MSG* out) {
  int pick = -1;
  MSG first = {};
  for (int i = 0; i < 3; ++i) {
    MSG m;
    if (!PeekMessageA(&m, nullptr, kInputRanges[i][0], kInputRanges[i][1], PM_NOREMOVE)) continue;
    // The signed difference keeps the order right when the tick counter wraps: a time of 5 against
    // 0xFFFFFFFB gives +10, so it counts as later. A negative value means this message is older
    // than the current pick.
    const LONG since = static_cast<LONG>(m.time - first.time);
    // The first message found is taken without comparing, since the zeroed record it would be
    // compared with means nothing.
    if (pick < 0 || since < 0 || (since == 0 && !BelongsToBox(b, m.hwnd) && BelongsToBox(b, first.hwnd))) {
      pick = i;
      first = m;
    }
  }
  // The messages were only looked at so far; this second peek over the winning range removes the
  // one chosen and leaves the other two queued.
  return pick >= 0 && PeekMessageA(out, nullptr, kInputRanges[pick][0], kInputRanges[pick][1], PM_REMOVE);
}

// Runs the box until it is answered; sets *quit when the quit message came.
void RunMessageBoxLoop(MessageBoxRecord* b, bool* quit, WPARAM* quitCode) {
  MSG m;
  // On a quit message the loop stores the code and returns instead of posting it again, since the
  // next peek here would only pick it up once more. ShowMessageBox posts it after the box is
  // closed.
  auto tookQuit = [&](const MSG& msg) {
    if (msg.message != WM_QUIT) return false;
    *quit = true;
    *quitCode = msg.wParam;
    return true;
  };
  // Tested before each further message is taken, so whatever is still queued after an answer or a
  // close request is left for the next loop.
  auto answered = [&] { return b->result || b->closeRequested; };
  while (!answered() && IsWindow(b->window)) {
    bool took = false;
    // The box's own messages; its input is taken below, in turn with the rest.
    for (const auto& r : kOtherRanges) {
      while (!answered() && PeekMessageA(&m, b->window, r[0], r[1], PM_REMOVE)) {
        took = true;
        // A peek filtered by window or range can still return the quit message, so each message
        // taken here is checked before it is handled.
        if (tookQuit(m)) return;
        HandleBoxMessage(b, m);
      }
    }
    if (answered()) break;
    if (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && tookQuit(m)) return;
    // A paint message comes back for as long as its window stays invalid. The limit of 64 keeps a
    // window that does not validate itself from holding the loop here and starving the box's
    // input.
    for (int n = 0; n < 64 && PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++n) {
      took = true;
      DispatchMessageA(&m);
    }
    while (!answered() && TakeInputInOrderGiven(b, &m)) {
      took = true;
      if (BelongsToBox(b, m.hwnd)) HandleBoxMessage(b, m);
      // else: input for another window is dropped while the box is up
    }
    // Gives up the processor only after a round in which nothing was taken, so a burst of messages
    // is handled without delay.
    if (!took) Sleep(1);
  }
}

void PaintMessagePopup(HWND w, HDC dc) {
  RECT client;
  GetClientRect(w, &client);
  HGDIOBJ oldFont = SelectObject(dc, InterfaceFont());
  SetBkMode(dc, TRANSPARENT);
  FillSolid(dc, client, kFaceColour);
  DrawTitleBand(dc, client.right, PopupTitle);
  // The text area starts directly below the title band and is centred between the left edge and
  // the margin on the right. Title and prompt are read from the globals at paint time, so changing
  // them alters the next repaint.
  RECT r = {0, ViewTitleBarHeight(), client.right - TitleBarTextMargin(), client.bottom - 4};
  SetTextColor(dc, kTextColour);
  DrawTextA(dc, PopupPrompt, -1, &r, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
  SelectObject(dc, oldFont);
}

void PaintDebugBox(HWND w, HDC dc) {
  RECT client;
  GetClientRect(w, &client);
  FillSolid(dc, client, kFaceColour);
  // FormatDebugBoxText writes at most 94 characters here: three lines of 24, line break included,
  // and a last one of 22.
  char text[256];
  FormatDebugBoxText(text, sizeof text);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kTextColour);
  InflateRect(&client, -2, -2);
  DrawTextA(dc, text, -1, &client, DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, oldFont);
}

// UpdateWindow paints at once instead of waiting for a message loop, so the values show even while
// the calling code is busy. Does nothing when no box is open.
void RepaintDebugBox() {
  if (!DebugBox.window) return;
  InvalidateRect(DebugBox.window, nullptr, TRUE);
  UpdateWindow(DebugBox.window);
}

HINSTANCE Instance() { return Shell.instance ? Shell.instance : GetModuleHandleA(nullptr); }
}  // namespace

// ---- modal protocol ----

namespace {
// Enables or disables every view window that exists.
void SetAllViewsEnabled(BOOL enable) {
  // The list is built at each call from the windows that exist then; a view opened between
  // disabling and enabling was not disabled by the earlier call.
  HWND list[] = {Views.regions, Views.fxChoices, Views.fxPre, Views.fxPost, Views.fxFRes,
                 Views.multiTrack, Views.soundFile, Views.record, Views.recordRemote,
                 Views.fullMixer, Views.zoomMixer, Views.explodedMixer, Views.wideMixer,
                 Views.library[0], Views.library[1], Views.library[2], Views.library[3],
                 Views.library[4], Views.library[5], Views.automationGallery, Views.controlTrack,
                 Views.view16};
  for (HWND w : list)
    if (w) EnableWindow(w, enable);
}
}  // namespace

void DisableAllViews() {
  SetAllViewsEnabled(FALSE);
  NotifyFxHostWindowsDisabled();
}

void EnableAllViews() {
  SetAllViewsEnabled(TRUE);
  NotifyFxHostWindowsEnabled();
}

// The size given is that of the client area and the frame is added here. On success *dc holds a DC
// from GetDC that the caller must release; on failure the result is null and *dc is untouched.
HWND CreateModalPopupWindow(const char* windowClass, DWORD style, int clientWidth, int clientHeight, int x, int y,
                            HWND owner, HINSTANCE instance, HDC* dc) {
  RECT frame = {0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_TOPMOST);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  // A window past the right edge is pulled back to 4 pixels inside it: on a 1920-wide screen, w =
  // 306 at x = 1700 moves to 1610. The tests for negative values come after, so a window larger
  // than the screen keeps its top left corner visible.
  if (x + w > ScreenWidth()) x = ScreenWidth() - w - 4;
  if (y + h > ScreenHeight()) y = ScreenHeight() - h - 4;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  HWND win = CreateWindowExA(WS_EX_TOPMOST, windowClass, "", style, x, y, w, h, owner, nullptr, instance, nullptr);
  if (!win) return nullptr;
  *dc = GetDC(win);
  SetBkMode(*dc, TRANSPARENT);
  if (Shell.boldFont) SelectObject(*dc, Shell.boldFont);
  return win;
}

// Runs until *open becomes false, which has to happen in a handler dispatched from here. Unlike
// the message box loop it takes every message of the thread and passes on all but input for other
// windows.
void RunModalPopupLoop(HWND popup, const bool* open, void (*cancel)()) {
  while (*open) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      Sleep(1);
      continue;
    }
    if (msg.message == WM_QUIT) {   // the program is ending: cancel and leave the quit for the main loop
      PostQuitMessage(static_cast<int>(msg.wParam));
      cancel();
      // Leaves even if cancel did not clear *open; otherwise the quit message just posted would be
      // taken again at once.
      break;
    }
    const bool input = (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
                       (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
                       (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCXBUTTONDBLCLK);
    // Paint messages pass for any window so the views behind stay drawn. Key and mouse messages
    // for other windows are already off the queue and are lost here.
    if (msg.hwnd == popup || (msg.hwnd && IsChild(popup, msg.hwnd)) || msg.message == WM_PAINT || !input) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

// Returns true only when this call set the state. The state is a flag and not a counter, so a
// nested popup gets false and must hand that to LeaveModalState, or it would enable the views
// under the outer popup.
bool EnterModalState() {
  if (ModalPopupActive.load()) return false;
  DisableAllViews();
  ModalPopupActive = true;
  FKeyRecallBlocked = true;
  return true;
}

void LeaveModalState(bool setByCaller) {
  if (!setByCaller) return;
  EnableAllViews();
  ModalPopupActive = false;
  FKeyRecallBlocked = false;
}

// ---- message box ----

int ShowMessageBox(HWND, const char* text, const char* caption, UINT iconFlags, int type, int x, int y) {
  if (!text) text = "";
  if (!caption) caption = "";
  ClipCursorDelayed(nullptr);
  HWND rememberedView = Shell.focusedView;
  HWND previousFocus = GetFocus();

  MessageBoxRecord box;
  box.text = text;
  box.caption = caption;
  // Any unknown type becomes a plain OK box, which also keeps the index into the table of system
  // box kinds below within its range.
  box.type = (type == kMbOkCancel || type == kMbYesNoCancel || type == kMbYesNo) ? type : kMbOk;
  box.icon = IconOfFlags(iconFlags);

  // Measure the message: word-wrapped at 600 pixels, as high as it needs.
  HDC screen = GetDC(nullptr);
  HGDIOBJ oldFont = SelectObject(screen, InterfaceFont());
  RECT measure = {0, 0, 600, 20};
  DrawTextA(screen, text, -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(screen, oldFont);
  ReleaseDC(nullptr, screen);
  const int tw = measure.right > 0 ? measure.right : 0, th = measure.bottom > 0 ? measure.bottom : 0;
  const int t = ViewTitleBarHeight();
  // For a text of 300 x 40 and a title band of 20, the client area is 370 x 170: the text spans 60
  // to 360 across and 40 to 80 down, with the icon in the free strip on its left.
  const int w = tw + 70, h = th + 130;
  box.messageRect = {60, t + 20, tw + 60, t + 20 + th};
  LayoutButtons(&box, w, th);
  PlacePopupByOption(&x, &y, w, h);

  const DWORD style = WS_POPUP | WS_DLGFRAME;
  int fx, fy;
  FrameAllowance(style, &fx, &fy);
  box.outer = ActiveMessageBox;
  // The record lives on this stack frame, so it has to be unlinked again before returning. It is
  // linked before the window is shown, so that the first paint can find its text and buttons.
  ActiveMessageBox = &box;
  box.window = CreateWindowExA(WS_EX_TOPMOST, "KELVARION_MESSAGE", caption, style, x, y, w + fx, h + fy,
                               Shell.mainWindow, nullptr, Instance(), nullptr);
  const bool setModal = EnterModalState();
  // The build-mix setup window is not in the view list, so it is disabled separately and enabled
  // again further down.
  HWND buildMix = BuildMixSetupPopupWindow();
  if (buildMix) EnableWindow(buildMix, FALSE);

  int result;
  bool quit = false;
  WPARAM quitCode = 0;
  if (!box.window) {
    // Without a window of our own the question still has to be asked.
    ActiveMessageBox = box.outer;
    const UINT kinds[5] = {MB_OK, MB_OKCANCEL, MB_OK, MB_YESNOCANCEL, MB_YESNO};
    result = MessageBoxA(nullptr, text, caption, kinds[box.type] | (iconFlags & 0x30) | MB_TASKMODAL | MB_TOPMOST);
    // The system box can return a value outside the four results, such as 0 when it fails; that
    // becomes the answer of a closed box.
    if (result != kMbResultOk && result != kMbResultCancel && result != kMbResultYes && result != kMbResultNo)
      result = CloseAnswer(&box);
  } else {
    // The text is also kept in a hidden child, where tools that read windows find it.
    CreateWindowExA(0, "Static", text, WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, box.window, nullptr,
                    Instance(), nullptr);
    box.dc = GetDC(box.window);
    SetBkMode(box.dc, TRANSPARENT);
    // The previous values are kept and put back afterwards, so a box opened over another one hands
    // the state back to the outer box.
    const bool outerUp = Shell.messageBoxUp;
    HWND outerWindow = Shell.messageBoxWindow;
    Shell.messageBoxUp = true;
    Shell.messageBoxWindow = box.window;
    ShowWindow(box.window, SW_SHOW);
    UpdateWindow(box.window);
    SetForegroundWindow(box.window);
    SetFocus(box.window);

    RunMessageBoxLoop(&box, &quit, &quitCode);
    // No result means the box was closed, its window vanished or the program is quitting; the
    // answer is then the one for a box closed from outside.
    result = box.result ? box.result : CloseAnswer(&box);

    Shell.messageBoxUp = outerUp;
    Shell.messageBoxWindow = outerWindow;
    ActiveMessageBox = box.outer;
    // The window may have been destroyed during the loop, so its DC is released only while the
    // window still exists.
    if (IsWindow(box.window)) ReleaseDC(box.window, box.dc);
  }
  LeaveModalState(setModal);
  if (buildMix && IsWindow(buildMix)) EnableWindow(buildMix, TRUE);
  CloseBoxReturningFocus(box.window, rememberedView, previousFocus);
  // Comes last, after the modal state is cleared, so that the caller's loop finds the quit message
  // with the views enabled again.
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
  return result;
}

// ---- message popup ----

void ShowMessagePopup(int x, int y, int width, int height, int milliseconds, int stopMessage) {
  // There is one popup at a time, so an earlier one is closed first. Its title and text come from
  // PopupTitle and PopupPrompt, which the caller must have filled.
  CloseMessagePopup();
  PlacePopupByOption(&x, &y, width, height);
  HWND w = CreateWindowExA(WS_EX_TOPMOST, "KELVARION_MESSAGE", PopupTitle, WS_POPUP, x, y, width, height,
                           Shell.mainWindow, nullptr, Instance(), nullptr);
  if (!w) return;
  // Set before the window is shown, because the window procedure recognises the popup by this
  // handle; the UpdateWindow below would otherwise paint nothing.
  MessagePopupWindow = w;
  CreateWindowExA(0, "Static", PopupPrompt, WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, w, nullptr, Instance(),
                  nullptr);
  ShowWindow(w, SW_SHOWNOACTIVATE);
  UpdateWindow(w);
  // A time of -1 leaves the popup up and returns at once; it then stays until CloseMessagePopup or
  // the next popup.
  if (milliseconds == -1) return;
  // With a stop message of -1 the thread simply sleeps and no messages are handled. Otherwise
  // messages are pumped and the stop message ends the wait early.
  if (stopMessage == -1) Sleep(static_cast<DWORD>(milliseconds));
  else WaitPumpingMessages(static_cast<DWORD>(milliseconds), static_cast<UINT>(stopMessage));
  CloseMessagePopup();
  ActivateView(Shell.previousFocusedView);
}

void CloseMessagePopup() {
  HWND w = MessagePopupWindow;
  // The global is cleared before the window is destroyed, so code running during the destruction
  // no longer sees a popup. Calling this with none open does nothing.
  MessagePopupWindow = nullptr;
  if (w && IsWindow(w)) DestroyWindow(w);
}

LRESULT CALLBACK PopupWndProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint and EndPaint run even when no painter matches, since they validate the window;
      // without them Windows would keep sending paint messages.
      HDC dc = BeginPaint(w, &ps);
      if (w == Views.soundFileInfo) PaintSampleInfoWindow(dc);
      else if (w == MessagePopupWindow) PaintMessagePopup(w, dc);
      else if (MessageBoxRecord* b = FindBox(w)) PaintMessageBox(b, dc);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      if (w == MessagePopupWindow || FindBox(w)) return 1;   // painted whole by the painter
      break;
    case WM_LBUTTONDOWN:
      // A click taken by RunMessageBoxLoop for its box is handled in HandleBoxMessage and does not
      // arrive here.
      LastClickPoint = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      if (w == Views.soundFileInfo && LastClickPoint.y < ViewTitleBarHeight()) ClickSampleInfoWindow();
      return 0;
    case WM_CLOSE:
      // Alt+F4 on the box: its loop answers and destroys it.
      if (MessageBoxRecord* b = FindBox(w)) {
        b->closeRequested = true;
        // Returning without the default handling keeps the window alive; DefWindowProc would
        // destroy it while the loop still uses it and its DC.
        return 0;
      }
      break;
    case WM_DESTROY:
      if (w == MessagePopupWindow) MessagePopupWindow = nullptr;
      break;
    default: break;
  }
  return DefWindowProcA(w, message, wp, lp);
}

// ---- debug box ----

void FormatDebugBoxText(char* out, size_t outSize) {
  size_t used = 0;
  out[0] = 0;
  for (int i = 0; i < 4; ++i) {
    char value[32];
    const long v = DebugBox.values[i];
    // The hexadecimal width of 8 counts the 0x prefix: 255 gives 0x0000ff. Zero gets no prefix and
    // prints as 00000000.
    if (DebugBox.format == 'i') std::snprintf(value, sizeof value, "%i", static_cast<int>(v));
    else if (DebugBox.format == 'u') std::snprintf(value, sizeof value, "%u", static_cast<unsigned>(v));
    else std::snprintf(value, sizeof value, "%#08x", static_cast<unsigned>(v));
    int n = std::snprintf(out + used, outSize - used, " Param%d = %-12s%s", i + 1, value, i < 3 ? "\r\n" : "");
    // A result as long as the remaining space or longer means the line was cut off; the loop stops
    // there, with the text still terminated.
    if (n < 0 || static_cast<size_t>(n) >= outSize - used) break;
    used += static_cast<size_t>(n);
  }
}

void OpenDebugBox() {
  // An existing box is reused and only reset to zeros and hexadecimal, so calling this again does
  // not open a second window.
  if (!DebugBox.window || !IsWindow(DebugBox.window)) {
    DebugBox.window = CreateWindowExA(WS_EX_TOPMOST, "JOQ_DEBUG", "DYM Debug Info", WS_POPUP | WS_THICKFRAME | WS_VISIBLE,
                                      100, 100, 300, 150, Shell.mainWindow, nullptr, Instance(), nullptr);
  }
  for (long& v : DebugBox.values) v = 0;
  DebugBox.format = 'x';
  RepaintDebugBox();
}

void ShowDebugValues(long a, long b, long c, long d, char format) {
  if (!DebugBox.window) return;
  // Calls with unchanged values return before the repaint, so the function can be called in a loop
  // without making the box flicker.
  if (a == DebugBox.values[0] && b == DebugBox.values[1] && c == DebugBox.values[2] && d == DebugBox.values[3])
    return;
  DebugBox.values[0] = a;
  DebugBox.values[1] = b;
  DebugBox.values[2] = c;
  DebugBox.values[3] = d;
  DebugBox.format = format == 'i' || format == 'u' ? format : 'x';
  RepaintDebugBox();
}

LRESULT CALLBACK DebugBoxWndProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      PaintDebugBox(w, dc);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      LastClickPoint = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      for (long& v : DebugBox.values) v = 0;
      RepaintDebugBox();
      return 0;
    case WM_CLOSE:
      // Forgets the handle before the default handling destroys the window, so later
      // ShowDebugValues calls return at once instead of painting a dead window.
      if (w == DebugBox.window) DebugBox.window = nullptr;
      for (long& v : DebugBox.values) v = 0;
      break;
    default: break;
  }
  return DefWindowProcA(w, message, wp, lp);
}

// ---- placement ----

void PlacePopupByOption(int* x, int* y, int w, int h) {
  const int sw = ScreenWidth(), sh = ScreenHeight(), hw = sw / 2, hh = sh / 2;
  // One coordinate of -1 is enough to have both chosen by the option; the other one is then
  // overwritten too.
  if (*x == -1 || *y == -1) {
    int option = PopupPositionOption();
    if (option < 0 || option > 9) option = 4;
    if (option == 9) {
      POINT p = {};
      GetCursorPos(&p);
      *x = p.x + 10;
      *y = p.y + 10;
    } else {
      // Options 0 to 8 number a 3 x 3 grid row by row. Option 5 is column 2, row 1: on a 1920 x
      // 1080 screen a 400 x 200 popup goes to x = 960 + 280 = 1240 and y = 440. A popup at least
      // half the screen wide or high is set 100 pixels from the edge instead.
      const int column = option % 3, row = option / 3;
      if (column == 0) *x = w < hw ? (hw - w) / 2 : 100;
      else if (column == 1) *x = (sw - w) / 2;
      else *x = w < hw ? hw + (hw - w) / 2 : sw - w - 100;
      if (row == 0) *y = h < hh ? (hh - h) / 2 : 100;
      else if (row == 1) *y = (sh - h) / 2;
      else *y = h < hh ? hh + (hh - h) / 2 : sh - h - 100;
    }
  }
  const int monitors = MonitorConfigurationOption();
  // With setting 1 the screen is treated as two halves side by side, with 2 as two stacked. A
  // popup across the middle moves wholly into the left or upper half: 400 wide at x = 760 on 1920
  // goes to 960 - 400 - 10 = 550.
  if (monitors == 1 && *x < hw && hw < *x + w) *x = hw - w - 10;
  if (monitors == 2 && *y < hh && hh < *y + h) *y = hh - h - 10;
  if (*x + w > sw) *x = sw - w - 10;
  if (*y + h > sh) *y = sh - h - 10;
}

void ClampRectToMonitorHalf(RECT* rect, int* x, int* y, int w, int h) {
  const int monitors = MonitorConfigurationOption();
  if (monitors != 1 && monitors != 2) return;
  const int hw = ScreenWidth() / 2, hh = ScreenHeight() / 2;
  // A given rectangle is moved in place and x and y are then ignored. Its far edge lands exactly
  // on the middle, without the 10-pixel gap used elsewhere: 900 to 1100 with a middle of 960
  // becomes 760 to 960.
  if (rect) {
    const int rw = rect->right - rect->left, rh = rect->bottom - rect->top;
    if (monitors == 1 && rect->left < hw && hw < rect->left + rw) OffsetRect(rect, hw - rect->right, 0);
    if (monitors == 2 && rect->top < hh && hh < rect->top + rh) OffsetRect(rect, 0, hh - rect->bottom);
    return;
  }
  if (monitors == 1 && x && *x < hw && hw < *x + w) *x = hw - w;
  if (monitors == 2 && y && *y < hh && hh < *y + h) *y = hh - h;
}

void MovePopupNearCursor(HWND window, int dx, int dy) {
  if (!window) return;
  RECT r;
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int sw = ScreenWidth(), sh = ScreenHeight(), hw = sw / 2, hh = sh / 2;
  POINT p = {};
  GetCursorPos(&p);
  int x = p.x + dx, y = p.y + dy;
  const int monitors = MonitorConfigurationOption();
  if (monitors == 1 && x < hw && hw < x + w) x = hw - w - 10;
  if (monitors == 2 && y < hh && hh < y + h) y = hh - h - 10;
  if (x + w > sw) x = sw - w;
  if (y + h > sh) y = sh - h;
  // The zero size is ignored because of SWP_NOSIZE. A hidden window is also shown by this call, in
  // its present place in the stacking order.
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

// ---- message-queue helpers ----

int WaitPumpingMessages(DWORD milliseconds, UINT stopMessage) {
  const DWORD start = GetTickCount();
  const DWORD end = start + milliseconds;
  // When the sum passes the 32-bit limit, end is smaller than start. The thread then sleeps until
  // the tick counter has wrapped as well, so the plain comparisons with end below hold; no
  // messages are taken meanwhile.
  if (end < start)
    while (GetTickCount() >= start) Sleep(1);
  for (;;) {
    const DWORD now = GetTickCount();
    MSG m;
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(m.wParam));   // the main loop must still see it
        return stopMessage == WM_QUIT ? 1 : 0;
      }
      // The stop message is used up here and not dispatched to its window.
      if (m.message == stopMessage) return 1;
      // Key presses and left or right button presses are discarded, so input given during the wait
      // does not act on the views.
      if (m.message != WM_KEYDOWN && m.message != WM_LBUTTONDOWN && m.message != WM_RBUTTONDOWN) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
    } else if (now < end) {
      const DWORD left = end - now;
      // Wakes as soon as a message arrives, and after 10 ms at the latest, so the end time is
      // checked often without a busy loop.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, left < 10 ? left : 10, QS_ALLINPUT);
    }
    if (now >= end) return 0;
  }
}

namespace {
// The one-shot flag of Shift, Ctrl or Alt; true once when it was set.
bool TakeOneShotKey(int virtualKey) {
  bool* flag = virtualKey == VK_SHIFT ? &OneShotShift
             : virtualKey == VK_CONTROL ? &OneShotCtrl
             : virtualKey == VK_MENU ? &OneShotAlt : nullptr;
  // Reading a set flag clears it, so only the first query after it was set reports the key as
  // down.
  if (!flag || !*flag) return false;
  *flag = false;
  return true;
}
}  // namespace

int IsKeyDown(int virtualKey) {
  if (TakeOneShotKey(virtualKey)) return 1;
  // Reads the key's state at this moment, whereas KeyHeldForMessage reads the state as of the last
  // message taken from the queue. Use the latter to judge a key together with the message being
  // handled.
  return (GetAsyncKeyState(virtualKey) & 0x8000) ? 1 : 0;
}

bool KeyHeldForMessage(int virtualKey) { return TakeOneShotKey(virtualKey) || (GetKeyState(virtualKey) & 0x8000) != 0; }

namespace {
// Removes every pending message of the range; a quit message (which a filtered
// peek also returns) is put back and ends the flush.
void FlushRange(UINT first, UINT last) {
  MSG m;
  while (PeekMessageA(&m, nullptr, first, last, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      // The posted quit message would be returned by the very next peek, so carrying on would loop
      // forever.
      return;
    }
  }
}

// PeekMessage with PM_REMOVE that puts a quit message back and reports none.
bool TakeMessage(MSG* m, UINT first, UINT last) {
  if (!PeekMessageA(m, nullptr, first, last, PM_REMOVE)) return false;
  if (m->message == WM_QUIT) {
    PostQuitMessage(static_cast<int>(m->wParam));
    return false;
  }
  return true;
}
}  // namespace

void FlushKeyboardMessages() { FlushRange(0x100, 0x108); }   // WM_KEYDOWN..WM_SYSKEYUP and the rest of the key range

int FlushMouseMessages() {
  FlushRange(WM_MOUSEMOVE, WM_MOUSEWHEEL);
  return 0;
}

// Handles at most one message per call, in a fixed order: paint, mouse, key, system command. It
// therefore has to be called repeatedly during long work, and Escape is seen only on a call with
// no paint or mouse message waiting.
int PollForCancel() {
  MSG m;
  if (TakeMessage(&m, WM_PAINT, WM_PAINT)) {
    DispatchMessageA(&m);
    return 0;
  }
  // Mouse messages are thrown away, so clicks made during the work do not reach a view afterwards.
  if (TakeMessage(&m, WM_MOUSEMOVE, WM_MOUSEWHEEL)) return 0;
  if (TakeMessage(&m, WM_KEYDOWN, WM_KEYDOWN)) {
    if (m.wParam == VK_ESCAPE) return 1;
    if (m.wParam == VK_RETURN) MinimiseMainWindowByProgram();
    return 0;
  }
  if (TakeMessage(&m, WM_SYSCOMMAND, WM_SYSCOMMAND)) {
    // Windows uses the low four bits of the command internally, so they are masked off before
    // comparing: 0xF032 becomes 0xF030, which is SC_MAXIMIZE.
    const WPARAM command = m.wParam & 0xFFF0;
    if (command == SC_MAXIMIZE || command == SC_RESTORE) {
      if (Shell.mainWindow) ShowWindow(Shell.mainWindow, command == SC_MAXIMIZE ? SW_MAXIMIZE : SW_RESTORE);
      UpdateAllViews();
    }
  }
  return 0;
}

// The box function is passed in, and with a null one the warning is silently skipped. The -1
// coordinates leave the placement to the box; ShowMessageBox then follows the popup position
// option.
void ShowWarning(const char* text, MessageBoxCall box) {
  if (box) box(Shell.mainWindow, text, "WARNING!", MB_ICONEXCLAMATION, kMbOk, -1, -1);
}
