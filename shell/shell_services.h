// The shell's services that start-up and the main window call: the state,
// F-key layouts, keyboard hook, main menu, popups, progress bar, skin, title
// bars and window helpers, with context help and the Options setters.
// User-interface thread only.
#pragma once
#include <windows.h>
#include "shell/critical_sections.h"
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

// Setup popups
void OpenMidiSetup();
void OpenSyncSetup();

// Options
void ToggleAutoRecordSrpLatch();
