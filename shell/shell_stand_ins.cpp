// Stand-in bodies of the shell's operations that are not built yet, with
// their final signatures (declared in shell_services.h): context help. They
// do nothing; its popup is never open.
#include "shell/shell_services.h"
#include "shell/preferences.h"

// Context help.
void HandleContextHelpMouse(UINT, WPARAM, LPARAM) {}
void ToggleContextHelpMode() {}
void ClearHelpZone() {}
void ScrollHelpText(int) {}
HWND ContextHelpPopupWindow() { return nullptr; }
