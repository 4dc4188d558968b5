// Stand-ins for shell services not built yet (see shell_stand_ins.h).
#include "shell/shell_stand_ins.h"
#include "shell/preferences.h"
#include "shell/view_windows.h"

void LoadFKeyFile(int, const char*) {}
void GetFKeyMainWindowRect(RECT* r) {
  SetRect(r, Shell.screen.workLeft, Shell.screen.workTop, Shell.screen.width - Shell.screen.taskBarWidth,
          Shell.screen.height - Shell.screen.taskBarHeight);
}
int FKeyStartupFocusedView() { return kViewMain; }
void RecallFKeyLayout(int, bool) {}
void FocusViewByNumber(int n) { ActivateView(ViewWindowByNumber(n)); }
LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wp, LPARAM lp) { return CallNextHookEx(nullptr, code, wp, lp); }
void HandleContextHelpMouse(UINT, WPARAM, LPARAM) {}
void ToggleContextHelpMode() {}
void ClearHelpZone() {}
void ScrollHelpText(int) {}
