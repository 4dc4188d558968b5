// The setup's window classes, background, dialogs and progress popup
// (see setup_windows.h). User-interface thread only.
#include "setup/setup_windows.h"

#include <algorithm>

#include "setup/bmp_reader.h"
#include "setup/file_copy.h"
#include "setup/progman_dde.h"
#include "setup/setup_install.h"

namespace {

// Progress popup state: its drawing context, brushes, text area and bar.
struct ProgressState {
  // Taken when the popup opens and kept until CloseInstallProgress, because the copy progress is
  // drawn directly, without waiting for a paint message.
  HDC dc = nullptr;
  // Created and deleted together with the popup.
  HBRUSH grey = nullptr, black = nullptr, darkGrey = nullptr;
  RECT textArea{};
  std::string text;          // what the text area shows
  bool measured = false;     // the bar is laid out
  // barX is the right end of the filled part; it runs from barLeft to barLeft + barWidth.
  int barLeft = 0, barTop = 0, barWidth = 0, barX = 0;
  // The bar grows by pixelsPerStep once for every blocksPerStep blocks; blocksLeft counts down to
  // the next growth.
  int blocksPerStep = 1, pixelsPerStep = 1, blocksLeft = 1;
};
ProgressState g_progress;

// A dialog is known only by its handle in g_setup, so that handle must be stored before the first
// paint, or the dialog appears without its text.
const std::string* DialogText(HWND window) {
  if (window == g_setup.welcomeDialog) return &g_setup.installNewText;
  if (window == g_setup.pathDialog) return &g_setup.pathText;
  if (window == g_setup.groupDialog) return &g_setup.groupText;
  if (window == g_setup.completeDialog) return &g_setup.completeText;
  return nullptr;
}

void DrawBitmapAt(HDC dc, HBITMAP bitmap, int x, int y, int width, int height) {
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(dc, x, y, width, height, memory, 0, 0, SRCCOPY);
  // Frees the bitmap from this context; it could not be selected into another one while it is
  // still held here.
  SelectObject(memory, old);
  DeleteDC(memory);
}

// The order matters: the title goes over the tiles. A bitmap the script did not name is skipped,
// and the class's black brush shows instead.
void PaintSetupBackground(HWND window, HDC dc) {
  if (g_setup.background.bitmap)
    TileBitmap(window, dc, g_setup.background.bitmap, g_setup.background.width, g_setup.background.height);
  if (g_setup.title.bitmap)
    DrawBitmapAt(dc, g_setup.title.bitmap, (g_setup.screenWidth - g_setup.title.width) / 2, 100,
                 g_setup.title.width, g_setup.title.height);
}

// Draws the whole popup from g_progress alone, so a WM_PAINT in the middle of copying restores the
// same text and bar that the direct drawing produced.
void PaintProgress(HDC dc) {
  RECT client;
  GetClientRect(g_setup.progressPopup, &client);
  FillRect(dc, &client, g_progress.grey);
  SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, g_setup.font);
  // Until ShowInstallProgress has laid out the bar, its fields hold no usable positions, so only
  // the waiting text is drawn.
  if (!g_progress.measured) {
    DrawTextA(dc, "Preparing Disk For Install", -1, &client, DT_CENTER | DT_TOP | DT_SINGLELINE);
    return;
  }
  RECT text = g_progress.textArea;
  DrawTextA(dc, g_progress.text.c_str(), -1, &text, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  const int x0 = g_progress.barLeft, bottom = client.bottom;
  // The bar is 10 pixels high and starts 16 above the bottom; the frame leaves 2 pixels around it.
  // With a client height of 72 the bar covers 56 to 66 and the frame 54 to 68.
  RECT frame{x0 - 2, bottom - 18, x0 + g_progress.barWidth + 2, bottom - 4};
  FillRect(dc, &frame, g_progress.darkGrey);
  FrameRect(dc, &frame, g_progress.black);
  // Black lines on the left and top and white ones on the bottom and right make the bar's bed look
  // sunken.
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  MoveToEx(dc, frame.left + 1, frame.bottom - 2, nullptr);
  LineTo(dc, frame.left + 1, frame.top + 1);
  LineTo(dc, frame.right - 1, frame.top + 1);
  SelectObject(dc, GetStockObject(WHITE_PEN));
  MoveToEx(dc, frame.left + 1, frame.bottom - 2, nullptr);
  LineTo(dc, frame.right - 2, frame.bottom - 2);
  LineTo(dc, frame.right - 2, frame.top);
  SelectObject(dc, oldPen);
  RECT done{x0, g_progress.barTop, g_progress.barX, g_progress.barTop + 10};
  if (done.right > done.left) FillRect(dc, &done, g_progress.black);
}

void PaintDialog(HWND window, HDC dc) {
  if (g_setup.dialogBackground.bitmap)
    TileBitmap(window, dc, g_setup.dialogBackground.bitmap, g_setup.dialogBackground.width,
               g_setup.dialogBackground.height);
  const std::string* text = DialogText(window);
  if (!text) return;
  RECT r;
  GetClientRect(window, &r);
  r.left += 4;
  r.right -= 4;
  SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, g_setup.font);
  DrawTextA(dc, text->c_str(), -1, &r, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
}

LRESULT CALLBACK SetupMainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      SelectObject(dc, g_setup.font);
      PaintSetupBackground(window, dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // Only the main window ends the message loop. If it is destroyed while still being created,
      // its handle is not stored yet and no quit message is posted.
      if (window == g_setup.mainWindow) PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Moves the setup from one dialog to the next. Button clicks and the Enter and Escape keys both
// arrive here as WM_COMMAND, so a step behaves the same either way.
void RunDialogCommand(HWND window, int id) {
  switch (id) {
    case IdWelcomeInstall:
      ShowInstallPathDialog();
      break;
    case IdWelcomeCancel:
    case IdPathCancel:
    case IdCompleteOk:
      // The handle is compared only as a value after the window is gone. Clearing its slot keeps
      // HandleSetupDialogKey and DialogText from matching a dead window.
      DestroyWindow(window);
      if (window == g_setup.welcomeDialog) g_setup.welcomeDialog = nullptr;
      if (window == g_setup.pathDialog) g_setup.pathDialog = nullptr;
      if (window == g_setup.completeDialog) g_setup.completeDialog = nullptr;
      EndSetup();
      break;
    case IdPathOk:
      // Any result other than Failed leaves the program running.
      if (RunInstall() == InstallStep::Failed) EndSetup();
      break;
    case IdGroupOk:
      switch (CreateProgramGroup()) {
        case InstallStep::Failed: EndSetup(); break;
        // The dialog stays open, so the user can change the name and try again.
        case InstallStep::StayInDialog: break;
        case InstallStep::Done:
          SetWindowPos(g_setup.mainWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
          ShowCompletionDialog();
          break;
      }
      break;
    // Declining the program group does not cancel the setup; it goes on to the completion dialog.
    case IdGroupCancel:
      DestroyWindow(window);
      g_setup.groupDialog = nullptr;
      ShowCompletionDialog();
      break;
  }
}

LRESULT CALLBACK SetupDialogWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      // PaintProgress fills the popup itself, so erasing would only flicker. The other dialogs
      // still get the class's white brush.
      if (window == g_setup.progressPopup) return 1;
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Needed for the popup too, although it paints through its kept context: BeginPaint
      // validates the window, and without it WM_PAINT would keep coming.
      HDC dc = BeginPaint(window, &ps);
      if (window == g_setup.progressPopup)
        PaintProgress(g_progress.dc ? g_progress.dc : dc);
      else
        PaintDialog(window, dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_COMMAND:
      // Edit fields report their changes through the same message with other codes, so only clicks
      // are passed on.
      if (HIWORD(wParam) == BN_CLICKED) RunDialogCommand(window, LOWORD(wParam));
      return 0;
    case WM_CLOSE:
      return 0;  // closed only through their buttons
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// For a child window the menu argument carries the control's id, which comes back in the low word
// of WM_COMMAND's wParam.
HWND MakeButton(HWND dialog, const char* label, int id, int x, int y) {
  HWND b = CreateWindowA("BUTTON", label, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, x, y, 100, 24,
                         dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_setup.instance, nullptr);
  SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(g_setup.font), FALSE);
  return b;
}

HWND MakeEdit(HWND dialog, int id, const RECT& client, const std::string& text, int limit) {
  // The edit covers the strip from 68 to 44 pixels above the bottom, and the buttons start at 34,
  // so 10 pixels stay free between them.
  HWND e = CreateWindowExA(0, "EDIT", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                           10, client.bottom - 68, client.right - 20, 24, dialog,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_setup.instance, nullptr);
  SendMessageA(e, WM_SETFONT, reinterpret_cast<WPARAM>(g_setup.font), FALSE);
  // The limit applies to what the user enters; it does not shorten the text given at creation.
  SendMessageA(e, EM_LIMITTEXT, limit, 0);
  SendMessageA(e, EM_SETSEL, 0, -1);
  SetFocus(e);
  return e;
}

// Created without WS_VISIBLE, so the caller can store the handle and add buttons before OpenDialog
// shows it. The main window owns it, which keeps it in front of the background and destroys it
// with its owner.
HWND MakeDialog(int width, int height, int x, int y) {
  HWND d = CreateWindowExA(0, SetupDialogClass, SetupDialogCaption, WS_POPUP | WS_CAPTION, x, y, width, height,
                           g_setup.mainWindow, nullptr, g_setup.instance, nullptr);
  return d;
}

void OpenDialog(HWND dialog) {
  ShowWindow(dialog, SW_SHOW);
  // Paints at once instead of waiting for the message loop, so the caller must have stored the
  // dialog's handle by now.
  UpdateWindow(dialog);
  FlashWindow(dialog, TRUE);
  FlashWindow(dialog, FALSE);
}

// A 400-pixel-wide dialog with OK, Cancel and an edit holding `text`, all of
// it selected and with the focus (the path and group dialogs). `slot` holds
// the dialog before its first paint, which picks the text by it.
HWND OpenEditDialog(HWND& slot, int height, int y, int okId, int cancelId, int editId, const std::string& text,
                    int limit) {
  HWND d = MakeDialog(400, height, (g_setup.screenWidth - 400) / 2, y);
  slot = d;
  // The slot then holds null, which is how the callers notice the failure.
  if (!d) return nullptr;
  RECT c;
  GetClientRect(d, &c);
  MakeButton(d, "OK", okId, 10, c.bottom - 34);
  MakeButton(d, "Cancel", cancelId, c.right - 110, c.bottom - 34);
  OpenDialog(d);
  MakeEdit(d, editId, c, text, limit);
  return d;
}

int MainClientHeight() {
  RECT r{};
  GetClientRect(g_setup.mainWindow, &r);
  return r.bottom;
}

// Shortens a path in its middle to fit `width` pixels: "C:\first...\last".
std::string FitPath(HDC dc, const std::string& path, int width) {
  SIZE s;
  GetTextExtentPoint32A(dc, path.c_str(), static_cast<int>(path.size()), &s);
  // Very short paths are returned even if too wide; this also keeps the unsigned size() - 4 below
  // from wrapping around.
  if (s.cx <= width || path.size() < 8) return path;
  // Each round drops one more character from the middle until the text fits. For 20 characters and
  // a cut of 5, the first 7 and the last 8 remain around the dots. At least five characters are
  // kept; if that is still too wide, only the dots are returned.
  for (std::size_t cut = 1; cut < path.size() - 4; ++cut) {
    std::size_t keep = path.size() - cut;
    std::string shortened = path.substr(0, keep / 2) + "..." + path.substr(path.size() - (keep - keep / 2));
    GetTextExtentPoint32A(dc, shortened.c_str(), static_cast<int>(shortened.size()), &s);
    if (s.cx <= width) return shortened;
  }
  return "...";
}

}  // namespace

bool RegisterSetupClasses() {
  WNDCLASSA c{};
  c.hInstance = g_setup.instance;
  c.hCursor = LoadCursor(nullptr, IDC_ARROW);
  c.style = CS_HREDRAW | CS_VREDRAW | CS_CLASSDC | CS_BYTEALIGNCLIENT;
  c.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  c.lpfnWndProc = SetupMainWndProc;
  c.lpszClassName = SetupMainClass;
  if (!RegisterClassA(&c)) return false;
  // With CS_OWNDC a window keeps one device context for its whole life, so the font and text mode
  // set on it last between drawings. The message box class below is registered with the same
  // style.
  c.style = CS_OWNDC | CS_SAVEBITS | CS_BYTEALIGNCLIENT;
  c.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  c.lpfnWndProc = SetupDialogWndProc;
  c.lpszClassName = SetupDialogClass;
  if (!RegisterClassA(&c)) return false;
  extern LRESULT CALLBACK SetupMessageBoxWndProc(HWND, UINT, WPARAM, LPARAM);
  c.lpfnWndProc = SetupMessageBoxWndProc;
  c.lpszClassName = SetupMessageBoxClass;
  return RegisterClassA(&c) != 0;
}

// Has to run before the bitmaps are loaded and any dialog opens: they use this window for its
// device context, as owner and for placing.
HWND CreateSetupMainWindow() {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  g_setup.mainWindow = CreateWindowExA(0, SetupMainClass, "Pendrasil", WS_POPUP | WS_CLIPCHILDREN | WS_MAXIMIZE,
                                       0, 0, w, h, nullptr, nullptr, g_setup.instance, nullptr);
  return g_setup.mainWindow;
}

// Returns 0 on success and 1 on failure. The names must stay in this order, and the call must
// precede the reads of later sections, because the script cursor only moves forward.
int LoadSetupBitmaps() {
  SetupBitmap* targets[3] = {&g_setup.title, &g_setup.background, &g_setup.dialogBackground};
  const char* names[3] = {"TITLE_BITMAP", "BACKGROUND_BITMAP", "MSG_BACKGROUND_BITMAP"};
  HDC dc = GetDC(g_setup.mainWindow);
  int failed = 0;
  for (int i = 0; i < 3 && !failed; ++i) {
    std::string line;
    if (g_setup.script.ReadIniSectionLine(line, names[i]) != ScriptRead::Ok) {
      // Leaves the loop rather than the function, so that the device context is released below.
      // Bitmaps loaded before the failure stay in g_setup for FreeSetupResources.
      failed = 1;
      break;
    }
    // An absent or empty section is no error; the slot stays null and the painting skips it.
    if (line.empty()) continue;
    HBITMAP b = ReadBmpFile(dc, line.c_str());
    if (!b) {
      failed = 1;
      break;
    }
    BITMAP info{};
    GetObjectA(b, sizeof info, &info);
    targets[i]->bitmap = b;
    targets[i]->width = info.bmWidth;
    targets[i]->height = info.bmHeight;
  }
  ReleaseDC(g_setup.mainWindow, dc);
  if (failed) return 1;
  // Unlike the three pictures, the button bitmap comes from the program's own resources and is
  // required, since the message box takes its button size from it.
  g_setup.button.bitmap = LoadBitmapA(g_setup.instance, "JOQ_Btn_Bit");
  if (!g_setup.button.bitmap) return 1;
  BITMAP info{};
  GetObjectA(g_setup.button.bitmap, sizeof info, &info);
  g_setup.button.width = info.bmWidth;
  g_setup.button.height = info.bmHeight;
  return 0;
}

void TileBitmap(HWND window, HDC dc, HBITMAP bitmap, int width, int height) {
  // A zero size would keep the loops below from advancing.
  if (width <= 0 || height <= 0) return;
  RECT r;
  GetClientRect(window, &r);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  for (int y = 0; y < r.bottom; y += height)
    for (int x = 0; x < r.right; x += width) BitBlt(dc, x, y, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

// Handles and the font flag are cleared once released, so a second call does nothing. The font
// object goes before the font resource it may be using.
void FreeSetupResources() {
  for (SetupBitmap* b : {&g_setup.title, &g_setup.background, &g_setup.dialogBackground, &g_setup.button})
    if (b->bitmap) {
      DeleteObject(b->bitmap);
      b->bitmap = nullptr;
    }
  if (g_setup.font) DeleteObject(g_setup.font);
  g_setup.font = nullptr;
  if (g_setup.fontResourceAdded) RemoveFontResourceA(g_setup.fontResourcePath.c_str());
  g_setup.fontResourceAdded = false;
}

HWND ShowWelcomeDialog() {
  const int b = MainClientHeight();
  // Keeps 40 pixels below the 300-pixel dialog but never starts above 140: a client height of 600
  // gives 260, one of 480 gives 140.
  HWND d = MakeDialog(400, 300, (g_setup.screenWidth - 400) / 2, std::max(b - 340, 140));
  if (!d) return nullptr;
  // Stored before OpenDialog, whose immediate paint picks the text by this handle.
  g_setup.welcomeDialog = d;
  RECT c;
  GetClientRect(d, &c);
  HWND install = MakeButton(d, "Install", IdWelcomeInstall, 10, c.bottom - 34);
  MakeButton(d, "Cancel", IdWelcomeCancel, c.right - 110, c.bottom - 34);
  OpenDialog(d);
  SetFocus(install);
  return d;
}

void ShowInstallPathDialog() {
  if (g_setup.welcomeDialog) {
    DestroyWindow(g_setup.welcomeDialog);
    g_setup.welcomeDialog = nullptr;
  }
  g_setup.script.ReadProgramDirectorySection(g_setup.programFolderMayBeCreated, g_setup.programFolder,
                                             g_setup.subDirectories);
  // Without a text for the path dialog the user is not asked, and the install starts at once with
  // the folder just read.
  if (g_setup.pathText.empty()) {
    if (RunInstall() == InstallStep::Failed) EndSetup();
    return;
  }
  const int b = MainClientHeight();
  OpenEditDialog(g_setup.pathDialog, 310, std::max(b - 350, 140), IdPathOk, IdPathCancel, IdPathEdit,
                 g_setup.programFolder, static_cast<int>(SetupMaxFieldLength));
  if (!g_setup.pathDialog) EndSetup();
}

void ShowGroupDialog() {
  std::string name;
  g_setup.script.ReadGroupName(name);
  // Without a group name there is nothing to create, so the setup goes straight to the completion
  // dialog.
  if (name.empty()) {
    ShowCompletionDialog();
    return;
  }
  const int b = MainClientHeight();
  OpenEditDialog(g_setup.groupDialog, 300, b - 340, IdGroupOk, IdGroupCancel, IdGroupEdit, name,
                 static_cast<int>(ProgmanMaxGroupNameLength));
  if (!g_setup.groupDialog) EndSetup();
}

void ShowCompletionDialog() {
  const int b = MainClientHeight();
  HWND d = MakeDialog(600, 300, (g_setup.screenWidth - 600) / 2, b - 340);
  if (!d) {
    EndSetup();
    return;
  }
  g_setup.completeDialog = d;
  RECT c;
  GetClientRect(d, &c);
  MakeButton(d, "OK", IdCompleteOk, (c.right - 100) / 2, c.bottom - 34);
  OpenDialog(d);
  // The focus goes to the dialog itself, which HandleSetupDialogKey accepts just like one of its
  // controls.
  SetFocus(d);
}

// Returns 1 for Enter (13) and Escape (27) even when no dialog took the key, as with Escape in the
// completion dialog; 0 means the key is not its concern.
int HandleSetupDialogKey(WPARAM character, HWND window) {
  if (character != 13 && character != 27) return 0;
  // The null test matters: a window without a parent gives null, which would otherwise match the
  // empty slot of a closed dialog.
  auto is = [window](HWND dialog) { return dialog && (window == dialog || GetParent(window) == dialog); };
  const bool enter = character == 13;
  // The command is posted, not sent, so the dialog is changed or destroyed only after the current
  // key message has been dealt with.
  if (is(g_setup.welcomeDialog))
    PostMessageA(g_setup.welcomeDialog, WM_COMMAND, MAKEWPARAM(enter ? IdWelcomeInstall : IdWelcomeCancel, BN_CLICKED), 0);
  else if (is(g_setup.pathDialog))
    PostMessageA(g_setup.pathDialog, WM_COMMAND, MAKEWPARAM(enter ? IdPathOk : IdPathCancel, BN_CLICKED), 0);
  else if (is(g_setup.groupDialog))
    PostMessageA(g_setup.groupDialog, WM_COMMAND, MAKEWPARAM(enter ? IdGroupOk : IdGroupCancel, BN_CLICKED), 0);
  else if (enter && is(g_setup.completeDialog))
    PostMessageA(g_setup.completeDialog, WM_COMMAND, MAKEWPARAM(IdCompleteOk, BN_CLICKED), 0);
  return 1;
}

bool ShowInstallProgress() {
  // An open popup is reused with its context and brushes; only the measurement and the text start
  // again.
  if (!g_setup.progressPopup) {
    const int b = MainClientHeight();
    g_setup.progressPopup =
        CreateWindowExA(0, SetupDialogClass, SetupProgressCaption, WS_POPUP | WS_CAPTION | WS_VISIBLE,
                        (g_setup.screenWidth - 520) / 2, (b - 100) / 2, 520, 100, g_setup.mainWindow, nullptr,
                        g_setup.instance, nullptr);
    if (!g_setup.progressPopup) return false;
    SetWindowPos(g_setup.progressPopup, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetFocus(g_setup.progressPopup);
    g_progress.dc = GetDC(g_setup.progressPopup);
    g_progress.grey = CreateSolidBrush(RGB(192, 192, 192));
    g_progress.black = CreateSolidBrush(RGB(0, 0, 0));
    g_progress.darkGrey = CreateSolidBrush(RGB(128, 128, 128));
  }
  g_progress.measured = false;
  g_progress.text.clear();
  // Drops any pending paint, since the popup is drawn directly on the next line and measuring
  // starts without a return to the message loop.
  ValidateRect(g_setup.progressPopup, nullptr);
  PaintProgress(g_progress.dc);

  std::uint64_t size = 0;
  // On failure the popup stays open with its waiting text until CloseInstallProgress removes it.
  if (!MeasureInstallSize(size)) return false;

  RECT client;
  GetClientRect(g_setup.progressPopup, &client);
  // Rounded up, so a last, partly filled block counts as a whole one.
  const std::uint64_t n = (size + SetupCopyBlockBytes - 1) / SetupCopyBlockBytes;
  int width;
  // Fits the bar into 500 pixels in whole steps. 1200 blocks give 3 blocks per one-pixel step and
  // a width of 400; 120 blocks give 4 pixels per block and a width of 480. With nothing to copy,
  // one step fills the whole bar.
  if (n >= 500) {
    g_progress.blocksPerStep = static_cast<int>(n / 500 + 1);
    g_progress.pixelsPerStep = 1;
    width = static_cast<int>(n / g_progress.blocksPerStep);
  } else if (n > 0) {
    g_progress.blocksPerStep = 1;
    g_progress.pixelsPerStep = static_cast<int>(500 / n);
    width = static_cast<int>(n * (500 / n));
  } else {
    g_progress.blocksPerStep = 1;
    g_progress.pixelsPerStep = 500;
    width = 500;
  }
  g_progress.blocksLeft = g_progress.blocksPerStep;
  g_progress.barWidth = width;
  g_progress.barLeft = (client.right - width) / 2;
  g_progress.barTop = client.bottom - 16;
  g_progress.barX = g_progress.barLeft;
  g_progress.textArea = RECT{client.left + 2, client.top + 2, client.right - 2, client.bottom - 20};
  // Set only after the whole layout is known, because it lets painting and stepping use those
  // fields.
  g_progress.measured = true;
  PaintProgress(g_progress.dc);
  return true;
}

void CloseInstallProgress() {
  if (!g_setup.progressPopup) return;
  ReleaseDC(g_setup.progressPopup, g_progress.dc);
  DeleteObject(g_progress.grey);
  DeleteObject(g_progress.black);
  DeleteObject(g_progress.darkGrey);
  // The handle is cleared before the window is destroyed, so messages sent during destruction no
  // longer reach PaintProgress, whose brushes are already deleted.
  HWND popup = g_setup.progressPopup;
  g_setup.progressPopup = nullptr;
  g_progress = ProgressState{};
  DestroyWindow(popup);
}

void StepProgressBar() {
  if (!g_setup.progressPopup || !g_progress.measured) return;
  // Counts one block per call. With blocksPerStep 3, two calls draw nothing and the third extends
  // the bar.
  if (--g_progress.blocksLeft > 0) return;
  g_progress.blocksLeft = g_progress.blocksPerStep;
  // Clamped to the bar's right end, so calls beyond the measured number of blocks draw nothing
  // outside the frame.
  const int end = std::min(g_progress.barX + g_progress.pixelsPerStep, g_progress.barLeft + g_progress.barWidth);
  RECT step{g_progress.barX, g_progress.barTop, end, g_progress.barTop + 10};
  if (step.right > step.left) FillRect(g_progress.dc, &step, g_progress.black);
  g_progress.barX = std::max(g_progress.barX, end);
}

// Fills what is left of the bar in black, so it ends full even when fewer blocks were counted than
// measured.
void ClearProgressBar() {
  if (!g_setup.progressPopup || !g_progress.measured) return;
  RECT rest{g_progress.barX, g_progress.barTop, g_progress.barLeft + g_progress.barWidth, g_progress.barTop + 10};
  if (rest.right > rest.left) FillRect(g_progress.dc, &rest, g_progress.black);
  g_progress.barX = g_progress.barLeft + g_progress.barWidth;
}

void ClearProgressText() {
  if (!g_setup.progressPopup) return;
  // The stored text is emptied as well, or the next WM_PAINT would bring it back.
  g_progress.text.clear();
  FillRect(g_progress.dc, &g_progress.textArea, g_progress.grey);
}

void ShowProgressText(const std::string& text) {
  if (!g_setup.progressPopup) return;
  // Kept for later repaints; the drawing below shows it at once, without needing the message loop.
  g_progress.text = text;
  // The text is drawn with a transparent background, so the old one has to be wiped first.
  FillRect(g_progress.dc, &g_progress.textArea, g_progress.grey);
  RECT r = g_progress.textArea;
  SetBkMode(g_progress.dc, TRANSPARENT);
  SelectObject(g_progress.dc, g_setup.font);
  DrawTextA(g_progress.dc, text.c_str(), -1, &r, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
}

void ShowCopyingText(const std::string& source, const std::string* destination) {
  if (!g_setup.progressPopup) return;
  // FitPath measures with the font selected in the context, so the font must be the one the text
  // is later drawn with.
  SelectObject(g_progress.dc, g_setup.font);
  const int width = g_progress.textArea.right - g_progress.textArea.left - 8;
  std::string text;
  // A null destination means that the file is skipped. Each line is shortened on its own with its
  // label included, so neither should wrap.
  if (destination)
    text = FitPath(g_progress.dc, "Copying: " + source, width) + "\n" + FitPath(g_progress.dc, "To: " + *destination, width);
  else
    text = FitPath(g_progress.dc, "Skipping: " + source, width);
  ShowProgressText(text);
}
