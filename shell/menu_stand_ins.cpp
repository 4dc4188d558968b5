// Stand-ins for the menu handlers not built yet (see menu_stand_ins.h).
#include "shell/menu_stand_ins.h"
#include "mixer/mixer_services.h"
#include "shell/preferences.h"

// Gives the menu commands something to link to and call. Commands that change an option write it
// straight into Working or Prefs and leave the menu marks alone; most of the others return at
// once, and the three session functions return 1 whatever they are passed.
// ResetMixerToDefaultTemplate is the one body that does real work, through the mixer services.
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
  // With a nonzero ask the mixer is left as it is; only a call with 0 goes on to the reset.
  if (ask) return;
  // The solos are recomputed last, so they are worked out from the state the channel reset, resync
  // and order reset leave behind.
  ResetAllMixerChannels();
  ResyncMixerWithAutomation(1);
  ResetMixerChannelOrder();
  RecomputeMixerSolos();
}
void OpenRecordTemplateFile(const char*) {}
void SaveRecordTemplateFile(const char*) {}
void ExportSoundFilesToFolder() {}
void ExportTracksToSoundFiles(int) {}
void ChooseHotChannelColor() {}
void SetSoloMode(int mode) { Working.soloMode = mode; }
void ChooseSoloBusDevice() {}
void ChooseSoloBusLevel() {}
void BuildMixToFiles(int) {}
void BuildMixToFx() {}
void ShowFileView() {}
void OpenAudioSetup() {}
void OpenPathSetup() {}
void OpenAsioControlPanel() {}
void SetLoopbackLatency() {}
void ToggleAutoZeroCross() { Prefs.autoZeroCross = !Prefs.autoZeroCross; }
void ToggleAutoRecordSrpLatch() { Prefs.autoRecordSrpLatch = !Prefs.autoRecordSrpLatch; }
void SetPopupPosition(int position) { Working.popupPosition = position; }
void SetMonitorConfiguration(int configuration) { Prefs.monitorConfiguration = configuration; }
void ToggleResolutionOverride() { Prefs.resolutionOverride = !Prefs.resolutionOverride; }
void UpdateAsioProtocolMenuText() {}
void UpdateHotChannelColorMenuText() {}
void UpdateLoopbackLatencyMenuText() {}
void UpdateSoloBusDeviceMenuText() {}
void UpdateSoloBusLevelMenuText() {}
void UpdateResolutionMenuText() {}
