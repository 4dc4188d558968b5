// The setup's own modal message box: gradient background, icon, word-wrapped
// text and buttons drawn from the button bitmap. User-interface thread only.
#include <algorithm>

#include "setup/setup_windows.h"

namespace {

// The rect is in client coordinates and serves both the painting and the hit test, so a button is
// clicked where it is drawn.
struct BoxButton {
  int result;        // 1 OK, 2 Cancel, 6 Yes, 7 No
  const char* label;
  RECT rect;
};

// The window procedure gets no context of its own, so what the box shows sits here.
// SetupMessageBox fills it before the window exists; there is one record, so one box at a time.
struct BoxState {
  HDC dc = nullptr;
  std::string text;
  RECT textRect{};
  HICON icon = nullptr;
  // Three is the most that one box type places; the code that fills the array does not check the
  // count.
  BoxButton buttons[3];
  int buttonCount = 0;
  POINT lastPress{};
};
BoxState g_box;

// Mouse and keyboard handling both ask here whether the current box has a button, so a key cannot
// give an answer the box does not offer. Null means it has none.
const BoxButton* ButtonWith(int result) {
  for (int i = 0; i < g_box.buttonCount; ++i)
    if (g_box.buttons[i].result == result) return &g_box.buttons[i];
  return nullptr;
}

void SetupMessageBoxPaint(HDC dc) {
  RECT client;
  GetClientRect(g_setup.messageBox, &client);
  FillGradient(dc, client, client.bottom, 240, 240, 240);
  SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, g_setup.font);
  if (g_box.icon) DrawIcon(dc, 10, 10, g_box.icon);
  RECT text = g_box.textRect;
  DrawTextA(dc, g_box.text.c_str(), -1, &text, DT_WORDBREAK | DT_NOPREFIX);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, g_setup.button.bitmap);
  for (int i = 0; i < g_box.buttonCount; ++i) {
    RECT r = g_box.buttons[i].rect;
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, SRCCOPY);
    DrawTextA(dc, g_box.buttons[i].label, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  // A bitmap can be selected into one device context at a time. Putting the old one back before
  // the context is deleted leaves the shared button bitmap free for the next paint.
  SelectObject(memory, old);
  DeleteDC(memory);
}

// Inverting the same pixels twice restores them, so nothing needs repainting. The flushes push
// each inversion out of the GDI batch before the wait; the thread blocks for about 120 ms. The
// one-pixel inset leaves the button's border unchanged.
void FlashSetupButton(const RECT& r) {
  RECT inside{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  InvertRect(g_box.dc, &inside);
  GdiFlush();
  Sleep(60);
  InvertRect(g_box.dc, &inside);
  GdiFlush();
  Sleep(60);
}

void DragSetupMessageBox(POINT from) {
  // SC_MOVE with HTCAPTION starts the system's own move loop as if the caption had been grabbed;
  // the call returns when the drag ends.
  SendMessageA(g_setup.messageBox, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MAKELPARAM(from.x, from.y));
}

}  // namespace

LRESULT CALLBACK SetupMessageBoxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    // The handle is stored only after CreateWindowExA returns, so a paint during creation draws
    // nothing; the UpdateWindow call that follows creation draws the content.
    if (window == g_setup.messageBox) SetupMessageBoxPaint(dc);
    EndPaint(window, &ps);
    return 0;
  }
  // The gradient covers the whole client area, so erasing first would only add flicker.
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcA(window, message, wParam, lParam);
}

void FillGradient(HDC dc, const RECT& rect, int height, int red, int green, int blue) {
  // The added 1 makes 64 bands enough to reach the bottom. With a bottom of 200 a band is 4 pixels
  // high and 50 bands are drawn; from 240 the step is 3, so the last band has the value 93.
  const int band = rect.bottom / 64 + 1;
  const int step = std::max({red, green, blue, 0}) / 64;
  int top = rect.top;
  for (int i = 0; i < 64 && top < height; ++i) {
    RECT r{rect.left, top, rect.right, std::min(top + band, height)};
    HBRUSH brush = CreateSolidBrush(RGB(red, green, blue));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    top += band;
    // A channel stops falling once it is no greater than the step, so it cannot go below zero.
    if (red > step) red -= step;
    if (green > step) green -= step;
    if (blue > step) blue -= step;
  }
}

int SetupMessageBox(HWND owner, const std::string& text, const char* caption, UINT iconFlags, int type) {
  HWND focus = GetFocus();
  g_box = BoxState{};
  g_box.text = text;

  // Text size, word-wrapped at 600 pixels.
  HDC screen = GetDC(nullptr);
  HGDIOBJ oldFont = SelectObject(screen, g_setup.font);
  RECT measure{0, 0, 600, 0};
  // DT_CALCRECT draws nothing and only resizes the rectangle. A single word wider than 600 pixels
  // widens it, so the width used below can exceed 600.
  DrawTextA(screen, text.c_str(), -1, &measure, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
  SelectObject(screen, oldFont);
  ReleaseDC(nullptr, screen);
  const int textWidth = measure.right, textHeight = measure.bottom;
  const int boxWidth = 2 * g_setup.frameWidth + textWidth + 70;
  const int boxHeight = 2 * g_setup.frameHeight + g_setup.captionHeight + textHeight + 80;
  g_box.textRect = RECT{60, 20, 60 + textWidth, 20 + textHeight};

  // Buttons, bottom at box height - 40 (client coordinates of the box).
  const int bw = g_setup.button.width, bh = g_setup.button.height;
  const int top = boxHeight - 40 - bh;
  auto place = [&](int result, const char* label, int x) {
    g_box.buttons[g_box.buttonCount++] = BoxButton{result, label, RECT{x, top, x + bw, top + bh}};
  };
  // Across, as down, the places are measured on the box's outer size.
  const int right = boxWidth - 10 - bw, centre = (boxWidth - bw) / 2;
  switch (type) {
    case 1: place(1, "Ok", 10); place(2, "Cancel", right); break;
    case 3: place(6, "Yes", 10); place(7, "No", centre); place(2, "Cancel", right); break;
    case 4: place(6, "Yes", 10); place(7, "No", right); break;
    default: place(1, "Ok", centre); break;
  }
  // 0x30 contains the bits of both 0x20 and 0x10, so it has to be tested first and as a whole.
  // Flags without these bits leave the box without an icon.
  if ((iconFlags & 0x30) == 0x30)
    g_box.icon = LoadIcon(nullptr, IDI_WARNING);
  else if (iconFlags & 0x20)
    g_box.icon = LoadIcon(nullptr, IDI_QUESTION);
  else if (iconFlags & 0x10)
    g_box.icon = LoadIcon(nullptr, IDI_ERROR);

  g_setup.messageBox = CreateWindowExA(WS_EX_TOPMOST, SetupMessageBoxClass, caption ? caption : "",
                                       WS_POPUP | WS_CAPTION | WS_VISIBLE, (g_setup.screenWidth - boxWidth) / 2,
                                       (g_setup.screenHeight - boxHeight) / 2, boxWidth, boxHeight,
                                       g_setup.mainWindow, nullptr, g_setup.instance, nullptr);
  if (!g_setup.messageBox) return 1;
  g_box.dc = GetDC(g_setup.messageBox);
  SetBkMode(g_box.dc, TRANSPARENT);
  SetFocus(g_setup.messageBox);
  UpdateWindow(g_setup.messageBox);

  int result = 0;
  MSG msg;
  while (!result) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    // The quit message has now been taken from the queue, so it is posted again for the program's
    // outer loop, and the box answers 1.
    if (got <= 0) {
      PostQuitMessage(0);
      result = 1;
      break;
    }
    // Paint messages of the other windows are still delivered. Windows repeats WM_PAINT until the
    // area is validated, so dropping them would keep this loop spinning.
    if (msg.message == WM_PAINT) {
      DispatchMessageA(&msg);
      continue;
    }
    // Such messages are removed and dropped, not delivered later; this makes the box modal without
    // disabling its owner.
    if (msg.hwnd != g_setup.messageBox) continue;   // other windows wait
    switch (msg.message) {
      case WM_LBUTTONDOWN: {
        // The casts keep the sign: a coordinate word of 0xFFFF becomes -1, not 65535.
        POINT p{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
        for (int want : {1, 2, 6, 7}) {
          const BoxButton* b = ButtonWith(want);
          if (b && p.x >= b->rect.left && p.x <= b->rect.right && p.y >= b->rect.top && p.y <= b->rect.bottom) {
            FlashSetupButton(b->rect);
            result = want;
            break;
          }
        }
        if (!result) {
          g_box.lastPress = p;
          DragSetupMessageBox(p);
        }
        break;
      }
      case WM_NCLBUTTONDOWN:
        if (msg.wParam == HTCAPTION) DragSetupMessageBox(g_box.lastPress);
        break;
      case WM_KEYDOWN:
        // Return and Space choose Ok, or Yes where there is no Ok. Escape needs a Cancel button,
        // so a plain Yes/No box ignores it.
        if (msg.wParam == VK_RETURN || msg.wParam == VK_SPACE) {
          if (ButtonWith(1)) result = 1;
          else if (ButtonWith(6)) result = 6;
        } else if (msg.wParam == VK_ESCAPE) {
          if (ButtonWith(2)) result = 2;
        } else if (msg.wParam == g_setup.yesKey && ButtonWith(6)) {
          result = 6;
        } else if (msg.wParam == g_setup.noKey && ButtonWith(7)) {
          result = 7;
        } else {
          DispatchMessageA(&msg);
        }
        break;
      default:
        DispatchMessageA(&msg);
        break;
    }
  }
  // The context is released while its window still exists, and the focus goes back only after the
  // box is gone.
  ReleaseDC(g_setup.messageBox, g_box.dc);
  DestroyWindow(g_setup.messageBox);
  g_setup.messageBox = nullptr;
  if (focus) SetFocus(focus);
  return result;
}
