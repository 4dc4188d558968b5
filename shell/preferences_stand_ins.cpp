// Stand-ins for the services the preferences code calls in subsystems not
// built yet (see preferences_stand_ins.h). They do nothing but keep the
// current values their owners will keep; the dialogs report a cancel. Each goes when its owner lands.
#include "shell/preferences_stand_ins.h"
#include "shell/preferences.h"

char DialogOpenFileName[260];
char DialogSaveFileName[260];
char DialogTitleText[1024];
const char DialogFilterList[] =
    "All Files  *.*\0*.*\0Wave File  *.wav\0*.wav\0EditList File  *.edl\0*.edl\0"
    "EditList Undo File  *.u00\0*.u00\0EditList Undo History  *.u??\0*.u??\0FKey File  *.fky\0*.fky\0"
    "Mix Template File  *.mxt\0*.mxt\0Record Template File  *.mrt\0*.mrt\0Preference File  *.prf\0*.prf\0"
    "Midi-Control Template File  *.mct\0*.mct\0DirectX Preset File  *.dxp\0*.dxp\0"
    "VST Preset File  *.vsp\0*.vsp\0Shades File  *.shd\0*.shd\0Automation Preset File  *.aut\0*.aut\0"
    "Channel Template File  *.cht\0*.cht\0";

int OpenFileDialog(const char*, const char*, const char*, int, const char*, bool, HWND, bool) { return 0; }
int SaveFileDialog(const char*, const char*, const char*, int, const char*, bool, HWND, bool, int, int) { return 0; }
void RefreshMenuChecks() {}
int CloseSession(int, int, int) { return 0; }
void CloseMidiDevices() {}
void OpenMidiDevices() {}
void ReleaseSyncDevices() {}
void InitSyncDevices() {}
void StopAsioDriver() {}
void StartAsioDriver() {}
void CheckWaveDeviceNames() {}
void ReallocOutputWorkBuffers() {}
// These four keep the current value where a save finds it, as their owners will.
void SetSmpteFrameRate(int rateCode) { Working.smpteRateCode = rateCode; }
void SetTimeMode(int mode) { Working.timeMode = mode; }
void SetRateConversionQuality(int kind, int item) {
  (kind == 0 ? Working.playRateConversionQuality : Working.buildMixRateConversionQuality) = item;
}
void DrawMultiTrackTitle(int) {}
int OpenMidiControlTemplate(const char*) { return 0; }
void OpenControlTrackComPort(int port) { Working.controlTrackComPortOpen = port; }
