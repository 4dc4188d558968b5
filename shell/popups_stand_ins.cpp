// Stand-in bodies for popups_stand_ins.h until the owning code lands.
#include "shell/popups_stand_ins.h"
#include "mixer/mixer_services.h"
#include "shell/critical_sections.h"
#include "shell/preferences.h"

// The two placement options are preferences: the Popup Position has a working
// copy the Options menu changes, the monitor configuration is used as stored.
int PopupPositionOption() { return Working.popupPosition; }
void SetPopupPositionOption(int value) { Working.popupPosition = value; }
int MonitorConfigurationOption() { return Prefs.monitorConfiguration; }
void SetMonitorConfigurationOption(int value) { Prefs.monitorConfiguration = value; }



HWND DirectXEditorWindow(int) { return nullptr; }
HWND VstEditorWindow(int) { return nullptr; }
bool VstEditorSkipsTopMost(int) { return false; }



void DrawLibraryTitle(int, int) {}
void DrawFileViewTitle(int) {}
void DrawRecordViewTitle(int) {}

HWND ContextHelpPopupWindow() { return nullptr; }
HWND AudioSetupPopupWindow() { return nullptr; }
HWND PathSetupPopupWindow() { return nullptr; }
HWND RecordSetupPopupWindow() { return nullptr; }
HWND BuildMixSetupPopupWindow() { return nullptr; }

void EnterScreenBlitLock() { EnterCriticalSection(&ScreenBlitLock); }
void LeaveScreenBlitLock() { LeaveCriticalSection(&ScreenBlitLock); }
void EnterDibCopyLock() { EnterCriticalSection(&DibCopyLock); }
void LeaveDibCopyLock() { LeaveCriticalSection(&DibCopyLock); }
