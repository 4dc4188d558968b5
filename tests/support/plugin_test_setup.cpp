// Set-up shared by the plug-in host tests (plugin_test_setup.h).
#include "tests/support/plugin_test_setup.h"
#include <windows.h>
#include <cstring>
#include "plugins/fx_patches.h"
#include "shell/shell_state.h"
#include "tests/support/mix_engine_fixture.h"
#include "tests/support/test_paths.h"

namespace {
// Lets the plug-in host code run inside the test process, without the program's own main window. A
// small window stands in for it and hands the registered message to ExecuteFxFunction, while the
// installer lays out a program folder with copied DLLs, their settings and fresh logs before
// loading them. Shell holds the window, the message and the folder, and they stay set after the
// calls. A plug-in has to be loaded before it can be looked up by name and added to a patch.
LRESULT CALLBACK HostWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (Shell.fxExecuteMessage && m == Shell.fxExecuteMessage) {
    ExecuteFxFunction(wp, lp);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}
// Cuts at the last dot only: "a.b.dll" gives "a.b", and a name without a dot comes back whole.
std::string Stem(const std::string& file) { return file.substr(0, file.rfind('.')); }
}  // namespace

void EnsureFxHostWindow() {
  // Done on every call, even when the window exists; Windows gives the same number for the same
  // string.
  Shell.fxExecuteMessage = RegisterWindowMessageA("VekFxExecuteFunction");
  if (Shell.mainAlt) return;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = HostWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "FxHostTestMainAlt";
  RegisterClassA(&wc);
  Shell.mainAlt = CreateWindowExA(0, wc.lpszClassName, "MainAlt", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  wc.hInstance, nullptr);
}

int InstallVstPlugIns(const std::string& folder, const std::vector<VstPlugInCopy>& copies,
                      const std::string& moduleSettings) {
  const std::string vst = folder + "VST_PlugIns\\", native = folder + "Native_PlugIns\\";
  CreateDirectoryA(vst.c_str(), nullptr);
  CreateDirectoryA(native.c_str(), nullptr);
  for (const VstPlugInCopy& c : copies) {
    if (!CopyFileTo(TestBinFolder() + c.source, vst + c.file)) return -1;
    WriteWholeFile(vst + Stem(c.file) + ".cfg", c.settings);
    // The old log goes before loading, so that what a test reads later comes from this load
    // onwards.
    DeleteFileA((vst + Stem(c.file) + ".log").c_str());
  }
  if (!moduleSettings.empty()) {
    if (!CopyFileTo(TestBinFolder() + "test_midi_module.dll", native + "Ulbrim_Midi_Tessarin.dll")) return -1;
    WriteWholeFile(native + "Ulbrim_Midi_Tessarin.cfg", moduleSettings);
    DeleteFileA((native + "Ulbrim_Midi_Tessarin.log").c_str());
  }
  // Set only after the copies have succeeded; a failed copy returns -1 with the program folder
  // unchanged.
  lstrcpynA(Shell.programFolder, folder.c_str(), MAX_PATH);
  return LoadFxPlugIns();
}

std::string VstPlugInLog(const std::string& folder, const std::string& file) {
  return ReadWholeFile(folder + "VST_PlugIns\\" + Stem(file) + ".log");
}
std::string MidiModuleLog(const std::string& folder) {
  return ReadWholeFile(folder + "Native_PlugIns\\Ulbrim_Midi_Tessarin.log");
}

FxPlugInNumber ListedPlugIn(const char* name) {
  for (int i = 0; i < FxPlugInList.count && i < kFxMaxPlugIns; i++)
    if (std::strcmp(FxPlugInList.name[i], name) == 0) return i;
  return -1;
}

int AddPlugInToPatch(int kind, int channel, FxPlugInNumber plugIn) {
  return AddFxPlugIn(kind, channel, plugIn, 0);
}

std::vector<AudioFrame> PlayThroughFxPatches(const std::vector<std::vector<AudioFrame>>& tracks, int blockFrames) {
  mixtest::NeutralConsole();
  mixtest::RunShape shape;
  shape.blockFrames = blockFrames;
  // Passed as a hook because the plug-ins have to start after the run has started, inside
  // PlayThrough.
  shape.afterStart = [] { StartFxProcessing(kFxRealTimeRun, 0, 0xF0000000u); };
  std::vector<AudioFrame> out = mixtest::PlayThrough(tracks, shape);
  StopFxProcessing();
  return out;
}
