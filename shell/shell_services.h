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

// The program's warning: ShowMessageBox captioned "WARNING!" with the
// exclamation icon and OK, placed by the option. box is the message-box call
// to go through (a subsystem's test seam has the same form); none when null.
typedef int (*MessageBoxCall)(HWND owner, const char* text, const char* caption, UINT icon, int type, int x, int y);
void ShowWarning(const char* text, MessageBoxCall box = ShowMessageBox);
// The warning of a save whose file cannot be created or opened for writing.
constexpr char kTroubleCreatingText[] =
    "Trouble Creating Or Opening File For Write Operation!\nCheck Track Label For Illegal FileName Characters.\n"
    "Make Sure There Is Enough Disk Space For The Operation.";

// The calling thread is the user-interface thread (taken as so before
// start-up has recorded that thread, as in tests that run without it).
bool OnUiThread();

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
