// Build Mix in the real Ostrevan.exe: a session of two tracks made through
// the program's own commands and saved, opened by the program, built through
// the "Build Mix To New SoundFile(s)" menu command and its setup window
// (confirmed with Enter): the new WAV file holds the session's mix, the
// frames its MultiTrack play puts on the device.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>
#include "mixer/mixer_params.h"
#include "resources/resource_ids.h"
#include "session/edl_file.h"
#include "session/sound_file_table.h"
#include "session/tempo_map.h"
#include "session/time_base.h"
#include "shell/preferences.h"
#include "tests/support/expected_mix.h"
#include "tests/support/program_driver.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

using namespace rendertest;

TEST(BuildMixE2E, TheMenuCommandBuildsTheSessionsMixThroughItsSetupWindow) {
  const int device = WaveOutIdOfPcm("out2");
  ASSERT_GE(device, 1) << "the harness gives an ALSA file device out2";
  const std::string folder = MakeProgramFolder("build-mix");
  ASSERT_TRUE(WriteDefaultPreferences(folder, device));

  ResetRenderSession();
  ResetTempoMap();
  LoadTempoEntry(0, &CurrentTempoCursor, 0, 0);
  const uint32_t kFrames = 30000, kLate = 7000;
  const WavFixture a = PatternFile(kFrames, 0), b = PatternFile(kFrames, 11);
  ASSERT_TRUE(WriteWavFile(folder + "a.wav", a));
  ASSERT_TRUE(WriteWavFile(folder + "b.wav", b));
  ASSERT_GE(PlaceFile(0, folder + "a.wav", 0), 0);
  ASSERT_GE(PlaceFile(1, folder + "b.wav", kLate), 0);
  RouteToOutput1(0, 300, 100);
  RouteToOutput1(1, 320, 230);
  const std::string song = folder + "song.edl";
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(SaveSessionFile(song.c_str(), 0, 0, -1, -1), 0) << boxes.Last();
  }
  CloseSoundFileHandles();
  const std::vector<int32_t> want = ExpectedMix({{&a, 0, 300, 100}, {&b, kLate, 320, 230}});

  DrivenProgram program;
  ASSERT_TRUE(StartProgram(&program, folder, "\"" + song + "\""));
  HWND main = nullptr;
  ASSERT_TRUE(AnswerBoxesUntil(
      program, [&] { return (main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", 0)) != nullptr; },
      60000));
  // The command; until the session has opened it is refused ("All Active
  // Tracks Are Currently Empty!", answered), so it is given again.
  HWND setup = nullptr;
  DWORD posted = 0;
  ASSERT_TRUE(AnswerBoxesUntil(
      program,
      [&] {
        if ((setup = WaitForProgramWindow(program, "KELVARION_BUILDMIXSETUP", nullptr, 0)) != nullptr) return true;
        if (GetTickCount() - posted > 2000) {
          posted = GetTickCount();
          PostMessageA(main, WM_COMMAND, IDM_BUILD_MIX_TO_FILES, 0);
        }
        return false;
      },
      60000))
      << program.answeredBoxes;
  EXPECT_EQ(WindowTitle(setup), "Build mix setup");
  PressKey(setup, VK_RETURN);
  const std::string mix = folder + "song_Mix.wav";
  WavContents built;
  const bool done = AnswerBoxesUntil(
      program, [&] { return ReadWav(mix, &built) && built.frames == kLate + kFrames; }, 60000);
  EXPECT_TRUE(done) << "no mix in " << mix << "; boxes: " << program.answeredBoxes;

  PostMessageA(main, WM_CLOSE, 0, 0);
  AnswerBoxesUntil(program, [&] { return !program.Running(); }, 30000, 'N');
  EXPECT_EQ(program.WaitForExit(10000), 0);
  if (!done) return;
  EXPECT_EQ(built.formatCode, 3);
  ASSERT_EQ(built.samples.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) ASSERT_EQ(built.samples[i], want[i]) << "sample " << i;
}
