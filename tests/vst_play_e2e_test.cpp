// A latent VST effect in the real Ostrevan.exe's runs, with the tests' own
// VST gain effect (test_vst_gain.dll, 1,500 frames of latency, gain 0.5) in
// the program folder's VST_PlugIns: a session written by the program's own
// writer with the effect in the Post patch of track 1 and a bypass
// automation entry plays (`song.edl /p`) into the device file and builds
// (Build Mix). Streams in real time.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "mixer/mixer_services.h"
#include "plugins/fx_dispatch.h"
#include "plugins/fx_patches.h"
#include "shell/shell_state.h"
#include "tests/support/expected_mix.h"
#include "tests/support/play_song.h"
#include "tests/support/plugin_test_setup.h"
#include "tests/support/program_build_mix.h"
#include "tests/support/program_driver.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

using namespace rendertest;

// Bypassed by its automation entry at frame 17,000, the effect gives the
// 1,500 frames it cut at the run's start back in front of the dry audio:
// the track is the effect's output (halved) up to 15,500, then the 1,500
// frames the effect still held are silence, and from 17,000 the dry audio
// plays in its own place, to the sequence's last frame.
TEST(VstPlayE2E, ALatentEffectBypassedDuringThePlayKeepsTheTrackInPlace) {
  const std::string folder = MakeProgramFolder("vst-bypass");
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2"));
  const uint32_t kFrames = 30000, kBypassAt = 17000, kLatency = 1500;
  const WavFixture a = PatternFile(kFrames, 7);
  char programFolder[MAX_PATH];
  std::memcpy(programFolder, Shell.programFolder, MAX_PATH);
  const std::string song = WriteOneTrackSong(folder, a, [&] {
    const std::string vst = folder + "VST_PlugIns\\";
    CreateDirectoryA(vst.c_str(), nullptr);
    ASSERT_TRUE(CopyFileTo(TestBinFolder() + "test_vst_gain.dll", vst + "Late Gain.dll"));
    ASSERT_TRUE(WriteWholeFile(vst + "Late Gain.cfg", "latency 1500\n"));
    lstrcpynA(Shell.programFolder, folder.c_str(), MAX_PATH);
    ASSERT_EQ(LoadFxPlugIns(), 0);
    const FxPlugInNumber p = ListedPlugIn("Late Gain");
    ASSERT_GE(p, 0);
    MessageBoxCatcher boxes;
    ASSERT_GE(AddFxPlugIn(kFxPostPatch, 0, p, 0), 0) << boxes.Last();
    const int instance = FxPostPatchSlots.instance[0];
    AutomationWriteEnabled = 1;
    MtCursor = kBypassAt;
    EXPECT_EQ(WritePlugInAutomationEntry(p, instance, 0, 0, 1, 0, 1), 0);
    AutomationWriteEnabled = 0;
  });
  ClearAllFxPatches();
  UnloadFxPlugIns();
  std::memcpy(Shell.programFolder, programFolder, MAX_PATH);
  ASSERT_FALSE(song.empty());
  const std::vector<int32_t> want = ExpectedMix({{&a, 0, 320, 160, [&](std::vector<AudioFrame>& v) {
                                                    for (uint32_t i = 0; i < kBypassAt && i < v.size(); i++) {
                                                      if (i < kBypassAt - kLatency) {
                                                        v[i].left /= 2;
                                                        v[i].right /= 2;
                                                      } else {
                                                        v[i] = AudioFrame{0, 0};
                                                      }
                                                    }
                                                  }}});
  PlayAndBuildSongAsExpected(folder, song, want, kFrames);
}
