// Set-up shared by the plug-in host tests: a MainAlt window that serves the
// host functions plug-ins send it, copies of the tests' own VST plug-ins
// (and of the tests' own MIDI editing module) in a program folder, and the
// patch command as the patch windows call it. Test threads only.
#pragma once
#include <string>
#include <vector>
#include "engine/audio_block.h"
#include "plugins/plugin_services.h"

// Shell.mainAlt, made once, serving "VekFxExecuteFunction".
void EnsureFxHostWindow();

struct VstPlugInCopy {
  std::string file;       // name in VST_PlugIns
  std::string settings;   // its .cfg
  std::string source = "test_vst_gain.dll";
};
// The copies in folder's VST_PlugIns (and, with module settings, the module
// as Native_PlugIns\Ulbrim_Midi_Tessarin.dll), their old logs removed; then
// the folder becomes the program folder and the plug-in system loads.
int InstallVstPlugIns(const std::string& folder, const std::vector<VstPlugInCopy>& copies,
                      const std::string& moduleSettings = "");
std::string VstPlugInLog(const std::string& folder, const std::string& file);   // the copy's log
std::string MidiModuleLog(const std::string& folder);
FxPlugInNumber ListedPlugIn(const char* name);   // its number in the list, -1 none
// The frames played on tracks 1.. through their FX patches in a MultiTrack
// play of blocks of blockFrames (the plug-ins started as a run start does,
// the console neutral; mixtest::PlayThrough): what device 0 received.
std::vector<AudioFrame> PlayThroughFxPatches(const std::vector<std::vector<AudioFrame>>& tracks, int blockFrames);
// Adds the plug-in to the patch by the FX Choices selection, as the patch windows do.
int AddPlugInToPatch(int kind, int channel, FxPlugInNumber plugIn);
