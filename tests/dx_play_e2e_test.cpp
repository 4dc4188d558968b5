// A DirectX plug-in in the real Ostrevan.exe's runs, with the tests' own
// DirectShow filter (test_dx_filter.dll) registered in the test's Wine
// prefix: a session written by the program's own writer with the gain
// filter in the Post patch of track 1 and a bypass automation entry plays
// (`song.edl /p`) into the device file and builds (Build Mix) as the track
// times the gain up to the entry and dry after it. Streams in real time.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "mixer/mixer_services.h"
#include "plugins/fx_dispatch.h"
#include "plugins/fx_patches.h"
#include "tests/support/dx_test_filter.h"
#include "tests/support/expected_mix.h"
#include "tests/support/play_song.h"
#include "tests/support/program_build_mix.h"
#include "tests/support/program_driver.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

using namespace rendertest;

// The gain filter (0.5) in the Post patch of track 1, switched out by its
// bypass automation from frame 17,000: the device file of the play and the
// Build Mix file hold the track times the gain up to that frame, exactly to
// the float conversion's rounding, and the dry track after it.
TEST(DxPlayE2E, APostPatchFilterPlaysAndBuildsTheMixTimesItsGainUntilItsBypassEntry) {
  const std::string folder = MakeProgramFolder("dx-post-patch");
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2"));
  const uint32_t kFrames = 30000, kBypassAt = 17000;
  const WavFixture a = PatternFile(kFrames, 3);
  const std::string song = WriteOneTrackSong(folder, a, [&] {
    const FxPlugInNumber p = LoadTestGainFilter();
    ASSERT_GE(p, 0);
    MessageBoxCatcher boxes;
    ASSERT_GE(AddFxPlugIn(kFxPostPatch, 0, p, 0), 0) << boxes.Last();
    ASSERT_EQ(FxPostPatchSlots.plugIn[0], p);
    const int instance = FxPostPatchSlots.instance[0];
    AutomationWriteEnabled = 1;
    MtCursor = kBypassAt;
    EXPECT_EQ(WritePlugInAutomationEntry(p, instance, 0, 0, 1, 0, 1), 0);
    AutomationWriteEnabled = 0;
  });
  ASSERT_FALSE(song.empty());
  ClearAllFxPatches();
  UnloadFxPlugIns();
  const std::vector<int32_t> want = ExpectedMix({{&a, 0, 320, 160, [&](std::vector<AudioFrame>& v) {
                                                    for (uint32_t i = 0; i < kBypassAt && i < v.size(); i++) {
                                                      v[i].left = GainedThroughFloat(v[i].left, 0.5f);
                                                      v[i].right = GainedThroughFloat(v[i].right, 0.5f);
                                                    }
                                                  }}});
  ASSERT_NO_FATAL_FAILURE(PlayAndBuildSongAsExpected(folder, song, want, kFrames));
  EXPECT_NE(want[2 * 100], ExpectedMix({{&a, 0, 320, 160}})[2 * 100]) << "the filter changes the frames it runs";
}

