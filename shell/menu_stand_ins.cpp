// Stand-ins for the menu handlers not built yet (see menu_stand_ins.h).
#include "shell/menu_stand_ins.h"
#include "mixer/mixer_services.h"
#include "shell/preferences.h"

int32_t SyncMode = 0;

int SaveAndTrimSession(int) { return 1; }
int SaveSessionWithNewPath() { return 1; }
int ImportOldEditList(const char*) { return 1; }
void OpenMixTemplate(const char*, int) {}
void SaveMixTemplate(const char*) {}
void SaveDefaultMixTemplate() {}
void ClearDefaultMixTemplate() {}
// Without a default template: the built-in console (the menu's question and
// the template come with the mix templates).
void ResetMixerToDefaultTemplate(int ask) {
  if (ask) return;
  ResetAllMixerChannels();
  ResyncMixerWithAutomation(1);
  ResetMixerChannelOrder();
  RecomputeMixerSolos();
}
void OpenRecordTemplateFile(const char*) {}
void SaveRecordTemplateFile(const char*) {}
void ChooseHotChannelColor() {}
void SetSoloMode(int mode) { Working.soloMode = mode; }
void ChooseSoloBusDevice() {}
void ChooseSoloBusLevel() {}
void ShowFileView() {}
void SetSyncMode(int mode) { SyncMode = mode; }
void AskSyncTriggerAdvance() {}
void AskSyncDelayFrameCount() {}
void AskSyncLatencyAdjust() {}
void ToggleSyncAutoFormatDetect() { Working.syncAutoFormatDetect = !Working.syncAutoFormatDetect; }
void ToggleSyncAutoStopDetect() { Working.syncAutoStopDetect = !Working.syncAutoStopDetect; }
void ToggleSyncTriggerRecordSrp() { Working.syncTriggerRecordSrp = !Working.syncTriggerRecordSrp; }
void AskSmpteStartOffset() {}
void ToggleMidiControlIn() { Working.midiControlInActive = !Working.midiControlInActive; }
void ToggleMidiControlOut() { Working.midiControlOutActive = !Working.midiControlOutActive; }
void ToggleMidiControlFilter(int out, int filter) {
  if (filter < 1 || filter > 3) return;
  int32_t* f = out ? Working.midiControlOutFilter : Working.midiControlInFilter;
  f[filter - 1] = !f[filter - 1];
}
void OpenAudioSetup() {}
void OpenMidiSetup() {}
void OpenSyncSetup() {}
void OpenPathSetup() {}
void OpenAsioControlPanel() {}
void SetLoopbackLatency() {}
void ToggleAutoRecordSrpLatch() { Prefs.autoRecordSrpLatch = !Prefs.autoRecordSrpLatch; }
void SetPopupPosition(int position) { Working.popupPosition = position; }
void SetMonitorConfiguration(int configuration) { Prefs.monitorConfiguration = configuration; }
void ToggleResolutionOverride() { Prefs.resolutionOverride = !Prefs.resolutionOverride; }
void UpdateSyncSettingMenuText(int) {}
void UpdateAsioProtocolMenuText() {}
void UpdateHotChannelColorMenuText() {}
void UpdateLoopbackLatencyMenuText() {}
void UpdateSoloBusDeviceMenuText() {}
void UpdateSoloBusLevelMenuText() {}
void UpdateResolutionMenuText() {}
