// Stand-ins for shell services not built yet (see shell_stand_ins.h).
#include "shell/shell_stand_ins.h"

void HandleContextHelpMouse(UINT, WPARAM, LPARAM) {}
void ToggleContextHelpMode() {}
void ClearHelpZone() {}
void ScrollHelpText(int) {}
