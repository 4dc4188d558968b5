// Stand-in for the popups until they land.
#include "shell/popups.h"
char PopupTitle[256];
char PopupPrompt[1024];
int ShowMessageBox(HWND, const char* text, const char* caption, UINT icon, int type, int, int) {
  UINT t = type == 1 ? MB_OKCANCEL : type == 3 ? MB_YESNOCANCEL : type == 4 ? MB_YESNO : MB_OK;
  return MessageBoxA(nullptr, text, caption, t | icon);
}
void ShowMessagePopup(int, int, int, int, int, int) {}
void CloseMessagePopup() {}
LRESULT CALLBACK PopupWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK DebugBoxWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
void OpenDebugBox() {}
void ShowDebugValues(long, long, long, long, char) {}
