// Stand-in bodies of the session subsystem's operations that are not built
// yet, with their final signatures (declared in session_services.h): the
// trimmed and renamed saves and the old edit list import, the mix templates
// (without a default template a reset gives the built-in console);
// everything else does nothing or answers "refused".
#include "session/edl_file_sections.h"
#include "shell/view_windows.h"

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
  ClearMixerSignalFlow();
  ResetAllMixerChannels();
  ResyncMixerWithAutomation(1);
  ResetMixerChannelOrder();
  RecomputeMixerSolos();
}
void RefreshBusUsageTables() {}

