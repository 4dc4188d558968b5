// Stand-ins for shell services not built yet (see shell_stand_ins.h).
#include "shell/shell_stand_ins.h"
#include "shell/preferences.h"
#include "shell/view_windows.h"

StartupErrorId LoadSkinBitmaps(const char*) { return kStartupOk; }   // no bitmaps: plain painting
void FreeSkinBitmaps() {}
void CreatePensAndColours() {}
void DeletePensAndBrushes() {}
int MainTitleBarHeight() { return 20; }
void OpenShadesFile(bool) {}
void DrawMainTitleBar() {
  PAINTSTRUCT ps;
  BeginPaint(Shell.mainWindow, &ps);
  EndPaint(Shell.mainWindow, &ps);
}
void DrawMainBackground(HDC dc) {
  RECT r;
  GetClientRect(Shell.mainWindow, &r);
  HBRUSH b = CreateSolidBrush(RGB(36, 38, 44));
  FillRect(dc, &r, b);
  DeleteObject(b);
}
void HandleMainTitleBarClick() {}
void InitMenuChecks() {}
LRESULT CALLBACK ProgressBarWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
void DestroyProgressBarWindow() {
  if (Views.progressBar) DestroyWindow(Views.progressBar);
  Views.progressBar = nullptr;
}
void DisableAllViews() {}
void EnableAllViews() {}
int MonitorConfigurationOption() { return Prefs.monitorConfiguration; }
void ActivateView(HWND w) {
  if (!w) return;
  if (w != Shell.focusedView) { Shell.previousFocusedView = Shell.focusedView; Shell.focusedView = w; }
  SetFocus(w);
}
void UpdateAllViews() { if (Shell.mainWindow) UpdateWindow(Shell.mainWindow); }
void HideAllViews() {}
void RestoreTopMostPopups() {}
void DropMainTopMost() {}
void HandleContextHelpMouse(UINT, WPARAM, LPARAM) {}
void ToggleContextHelpMode() {}
void ClearHelpZone() {}
void ScrollHelpText(int) {}
