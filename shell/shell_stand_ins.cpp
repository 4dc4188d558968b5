// Stand-in bodies of the shell's operations that are not built yet, with
// their final signatures (declared in shell_services.h and popups.h):
// context help, the setup popups and the Options setters. They do nothing
// beyond keeping the setting a command changes and moving its menu check
// mark; the setup popups are never
// open. The placement options read and write the preferences: the Popup
// Position has a working copy the Options menu changes, the monitor
// configuration is used as stored.
#include "shell/shell_services.h"
#include "shell/preferences.h"

// Context help.
void HandleContextHelpMouse(UINT, WPARAM, LPARAM) {}
void ToggleContextHelpMode() {}
void ClearHelpZone() {}
void ScrollHelpText(int) {}
HWND ContextHelpPopupWindow() { return nullptr; }

// Setup popups.
void OpenAudioSetup() {}
void OpenPathSetup() {}
HWND AudioSetupPopupWindow() { return nullptr; }
HWND PathSetupPopupWindow() { return nullptr; }

// Options setters.
int PopupPositionOption() { return Working.popupPosition; }
void SetPopupPositionOption(int value) { Working.popupPosition = value; }
int MonitorConfigurationOption() { return Prefs.monitorConfiguration; }
void SetMonitorConfigurationOption(int value) { Prefs.monitorConfiguration = value; }
void ToggleAutoZeroCross() {
  Prefs.autoZeroCross = !Prefs.autoZeroCross;
  CheckOptionsMarks();
}
void ToggleAutoRecordSrpLatch() {
  Prefs.autoRecordSrpLatch = !Prefs.autoRecordSrpLatch;
  CheckOptionsMarks();
}
void SetPopupPosition(int position) {
  Working.popupPosition = position;
  CheckOptionsMarks();
}
void SetMonitorConfiguration(int configuration) {
  Prefs.monitorConfiguration = configuration;
  CheckOptionsMarks();
}
void ToggleResolutionOverride() {
  Prefs.resolutionOverride = !Prefs.resolutionOverride;
  CheckOptionsMarks();
}
void UpdateResolutionMenuText() {}
