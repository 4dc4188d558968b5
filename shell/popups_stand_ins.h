// Stand-ins for what the popups and the window helpers call in subsystems
// that are not built yet: the Popup Position and Monitor Configuration
// options, the title painters of the views, the windows
// and painters of other popups, the drawing locks, and the plug-in and
// controller notifications. Each has its final signature; its body goes
// away when the owning code lands. User-interface thread unless noted.
#pragma once
#include <windows.h>
#include "editing/editing_services.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "session/undo_history_view.h"

// Options (Preferences and the Options setters).
int PopupPositionOption();                 // 0-9, 9 Follow Mouse; default 4
void SetPopupPositionOption(int value);
int MonitorConfigurationOption();          // 0 Single, 1 Dual Left To Right, 2 Dual Top To Bottom
void SetMonitorConfigurationOption(int value);

// Controller output (mixing console); returns 0. Counts its calls for tests.
extern int QueueControllerOutCalls;

// Plug-in hosting.
HWND DirectXEditorWindow(int index);       // 0-127, null when none
HWND VstEditorWindow(int index);           // 0-127, null when none
bool VstEditorSkipsTopMost(int index);     // the VST host's per-editor flag

// Editing views.

// Mixer views and the automation gallery.

// Session list views and the Record view.
#include "session/regions_view.h"
void DrawLibraryTitle(int redrawBar, int library);
void DrawFileViewTitle(int redrawBar);
void DrawRecordViewTitle(int drawBar);

// Other popups of the program: their windows (null when not open) and the
// painters that PopupWndProc calls for the ones of class KELVARION_MESSAGE.
HWND ContextHelpPopupWindow();
HWND AudioSetupPopupWindow();
#include "shell/device_setup_popups.h"
HWND PathSetupPopupWindow();
HWND RecordSetupPopupWindow();
HWND BuildMixSetupPopupWindow();

// Drawing locks shared with the display threads (any thread).
void EnterScreenBlitLock();
void LeaveScreenBlitLock();
void EnterDibCopyLock();
void LeaveDibCopyLock();
