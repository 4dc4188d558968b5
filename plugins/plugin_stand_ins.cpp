// Stand-in bodies of the plug-in host's operations that are not built yet,
// with their final signatures (declared in plugin_services.h). Each does the
// least that is safe (nothing happens, 0 or "no data").
#include "plugins/plugin_services.h"
#include "plugins/fx_dispatch.h"
#include "shell/fx_group_file.h"
#include "shell/view_windows.h"

LRESULT CALLBACK VstEditorFrameWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

void ExtendEndByMidiModuleData(SamplePosition*) {}
void GetMidiModuleFilePath(char* buffer) {
  if (buffer) buffer[0] = 0;
}
void HideMidiModuleWindows() {}
int LoadMidiModuleData(const void*, int, const char*) { return 0; }
int SaveMidiModuleData(void*, const char*) { return 0; }
void ResetMidiModuleSession() {}
void NotifyMidiModuleFKey(int, int, int, int) {}
void NotifyMidiModuleRecordStart(SamplePosition) {}
void NotifyMidiModuleRecordStop(SamplePosition) {}
void NotifyMidiModuleZeroLocate(SamplePosition) {}
void OpenMidiModuleWindow() {}
bool MidiModuleLoaded() { return false; }

bool TrackSoftSynthFed(int) { return false; }
void OpenVstEditorForMidiPort(int, int, int) {}
HWND VstEditorWindow(int) { return nullptr; }
bool VstEditorSkipsTopMost(int) { return false; }
void GetMidiModuleName(char* name) { name[0] = 0; }
void LoadMidiModule() {}
void UnloadMidiModule() {}
void StartMidiModuleRun() {}
void StopMidiModuleRun() {}
void NotifyMidiModuleSampleRate(int) {}
void NotifyMidiModuleSync() {}
void NotifyMidiModuleTempo() {}
void NotifyMidiModuleTempoMap() {}
void NotifyMidiModuleWindowsDisabled() {}
void NotifyMidiModuleWindowsEnabled() {}
void CallMidiModuleChangePosition() {}

