// Stand-in bodies for popups_stand_ins.h until the owning code lands.
#include "shell/popups_stand_ins.h"
#include <mutex>

namespace {
int popupPosition = 4;
int monitorConfiguration = 0;
std::mutex screenBlitLock, dibCopyLock;
}  // namespace

int PopupPositionOption() { return popupPosition; }
void SetPopupPositionOption(int value) { popupPosition = value; }
int MonitorConfigurationOption() { return monitorConfiguration; }
void SetMonitorConfigurationOption(int value) { monitorConfiguration = value; }

int ViewTitleBarHeight() { return 20; }
int TitleBarTextMargin() { return 8; }
void SkinButtonSize(int* width, int* height) { *width = 64; *height = 22; }

int QueueControllerOutCalls = 0;
int QueueControllerOut(int, int, int, int) { ++QueueControllerOutCalls; return 0; }

void NotifyFxHostWindowsDisabled() {}
void NotifyFxHostWindowsEnabled() {}
void HideMidiModuleWindows() {}
HWND DirectXEditorWindow(int) { return nullptr; }
HWND VstEditorWindow(int) { return nullptr; }
bool VstEditorSkipsTopMost(int) { return false; }
void DrawFxChoicesTitle(int) {}
void DrawFxPrePatchesTitle(int) {}
void DrawFxPostPatchesTitle(int) {}
void DrawFxFResPatchesTitle(int) {}

void PaintSampleInfoWindow(HDC) {}
void ClickSampleInfoWindow() {}
void DrawMultiTrackTitle(int) {}
void DrawSoundFileTitle(int) {}
void DrawControlTrackTitle(int) {}

void DrawFullMixerTitle(int) {}
void DrawZoomMixerTitle(int) {}
void DrawExplodedMixerTitle(int) {}
void DrawWideMixerTitle(int) {}
void DrawAutomationGalleryTitle(int) {}

void DrawRegionsTitle(int, int) {}
void DrawLibraryTitle(int, int) {}
void DrawFileViewTitle(int) {}
void DrawRecordViewTitle(int) {}

HWND TextEntryPopupWindow() { return nullptr; }
void PaintTextEntryPopup(HDC) {}
HWND AboutBoxWindow() { return nullptr; }
void PaintAboutBox(HDC) {}
HWND ContextHelpPopupWindow() { return nullptr; }
HWND ProgressPopupWindow() { return nullptr; }
HWND AudioSetupPopupWindow() { return nullptr; }
HWND MidiSetupPopupWindow() { return nullptr; }
HWND SyncSetupPopupWindow() { return nullptr; }
HWND PathSetupPopupWindow() { return nullptr; }
HWND UndoHistoryWindow() { return nullptr; }
HWND RecordSetupPopupWindow() { return nullptr; }
HWND BuildMixSetupPopupWindow() { return nullptr; }

void EnterScreenBlitLock() { screenBlitLock.lock(); }
void LeaveScreenBlitLock() { screenBlitLock.unlock(); }
void EnterDibCopyLock() { dibCopyLock.lock(); }
void LeaveDibCopyLock() { dibCopyLock.unlock(); }
