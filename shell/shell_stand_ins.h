// Services of the shell that are not built yet: the keyboard hook, title bars,
// skin, F-key layouts, progress bar, help launch, view
// helpers and context help. Each has its final name and signature; the bodies
// in shell_stand_ins.cpp do the least that start-up and the main window need.
#pragma once
#include <windows.h>
#include "shell/shell_state.h"
#include "shell/popups.h"
#include "shell/window_helpers.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/progress_bar.h"

// Skin
// Title bars and main-window painting
// F-key layouts: set 0 main, 1 Alt
void LoadFKeyFile(int set, const char* name);
void GetFKeyMainWindowRect(RECT* rect);      // slot 0 of the main set
int FKeyStartupFocusedView();                // slot 0's focused view
void RecallFKeyLayout(int slot, bool restoreMixerOffsets);
void FocusViewByNumber(int viewNumber);
// Keyboard hook
LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam);
// Progress bar
// Popups: the views disabled around modal popups, the monitor option
// View helpers
// Context help
void HandleContextHelpMouse(UINT message, WPARAM wParam, LPARAM lParam);
void ToggleContextHelpMode();
void ClearHelpZone();
void ScrollHelpText(int lines);
