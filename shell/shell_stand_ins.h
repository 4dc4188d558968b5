// Services of the shell that are not built yet: context help. Each has its
// final name and signature; the bodies in shell_stand_ins.cpp do nothing.
// The header also gathers the shell's built services that start-up and the
// main window call.
#pragma once
#include <windows.h>
#include "shell/shell_state.h"
#include "shell/fkey_layouts.h"
#include "shell/keyboard_hook.h"
#include "shell/main_menu.h"
#include "shell/popups.h"
#include "shell/progress_bar.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/window_helpers.h"

// Context help
void HandleContextHelpMouse(UINT message, WPARAM wParam, LPARAM lParam);
void ToggleContextHelpMode();
void ClearHelpZone();
void ScrollHelpText(int lines);
