// Build Mix in the real Ostrevan.exe: a session of two tracks made through
// the program's own commands and saved, opened by the program, built through
// the "Build Mix To New SoundFile(s)" menu command and its setup window
// (confirmed with Enter): the new WAV file holds the session's mix, the
// frames its MultiTrack play puts on the device; a gated and a ducked track
// fading out build and play the gates' samples exactly; a session whose
// Build Mix settings are damaged is refused, and Build Mix goes on.
#include <gtest/gtest.h>
#include <windows.h>
#include <cmath>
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
#include "tests/support/play_song.h"
#include "tests/support/program_build_mix.h"
#include "tests/support/program_driver.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

using namespace rendertest;

namespace {

// A 441 Hz tone fading linearly from `amplitude` to silence, the right side
// a quarter of a cycle behind the left.
WavFixture FadingTone(uint32_t frames, double amplitude) {
  WavFixture f;
  f.formatCode = 3;
  f.frames = frames;
  for (uint32_t i = 0; i < frames; i++) {
    const double level = amplitude * (frames - i) / frames, phase = 2 * 3.14159265358979 * 441 * i / 44100.0;
    f.samples.push_back((int32_t)std::lround(level * std::sin(phase)));
    f.samples.push_back((int32_t)std::lround(level * std::cos(phase)));
  }
  return f;
}

}  // namespace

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
  HWND main = WaitForMainWindow(program);
  ASSERT_NE(main, nullptr);
  WavContents built;
  const bool done = BuildThroughTheMenu(program, main, folder + "song_Mix.wav", kLate + kFrames, &built);
  CloseProgram(program, main);
  if (!done) return;
  EXPECT_EQ(built.formatCode, 3);
  ASSERT_EQ(built.samples.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) ASSERT_EQ(built.samples[i], want[i]) << "sample " << i;
}

// Track 1 fades out through its gate (-20 dB, floor -inf, 1 ms attack, 50 ms
// release), track 2 through a reverse gate ducking to -20 dB (30 ms back):
// where the fades fall below the threshold the gates hold and then release
// on the frames the gates' own rules give, in the play of the session and in
// its Build Mix alike.
TEST(BuildMixE2E, AGatedTrackThatFadesOutBuildsAndPlaysTheGatesSamples) {
  const std::string folder = MakeProgramFolder("build-mix-gate");
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2"));
  const uint32_t kFrames = 40000, kLate = 3000;
  const WavFixture a = FadingTone(kFrames, 16000), b = FadingTone(kFrames, 12000);
  const ReferenceGateSettings gate{1, 50, 0, 240, false}, ducker{0, 30, 240, 240, true};
  const std::vector<int32_t> want =
      ExpectedMix({{&a, 0, 320, 160, [&](std::vector<AudioFrame>& v) { RunReferenceGate(gate, v); }},
                   {&b, kLate, 320, 160, [&](std::vector<AudioFrame>& v) { RunReferenceGate(ducker, v); }}});
  const std::string song = WritePlaySong(folder, a, b, kLate, [] {
    const int32_t attack[2] = {1, 0}, release[2] = {5, 3}, floor[2] = {0, 240};   // ms, tens of ms, level index
    for (int t = 0; t < 2; t++) {
      int32_t* c = MixerParams.staticMix[t];
      c[kInGateOn] = 1;
      c[kInGateReverse] = t;
      c[kInGateAttack] = attack[t];
      c[kInGateRelease] = release[t];
      c[kInGateFloor] = floor[t];
      c[kInGateThreshold] = 240;
    }
  });
  ASSERT_FALSE(song.empty());
  // The play puts the whole mix on the device; Build Mix, taken once the play
  // has ended by itself, writes the same samples.
  PlayAndBuildSongAsExpected(folder, song, want, kLate + kFrames);
}

// A session file whose Build Mix rate was damaged (0x7FFFFFFF, or -1) is
// refused when the program opens it, and Build Mix afterwards refuses plainly
// as without a session ("No Active Track Is Assigned To A Valid Output!"):
// the program goes on and ends cleanly.
TEST(BuildMixE2E, ASessionWithADamagedBuildMixRateIsRefusedAndBuildMixGoesOn) {
  for (int32_t rate : {0x7FFFFFFF, -1}) {
    SCOPED_TRACE(rate);
    const std::string folder = MakeProgramFolder("build-mix-damaged");
    ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2"));
    const WavFixture a = PatternFile(20000, 0), b = PatternFile(20000, 11);
    const std::string song = WritePlaySong(folder, a, b, 1000, [] {});
    ASSERT_FALSE(song.empty());
    std::string bytes = ReadWholeFile(song);
    const size_t tag = bytes.find("BUILDMIX DATA");
    ASSERT_NE(tag, std::string::npos);
    std::memcpy(&bytes[tag + 16], &rate, 4);
    ASSERT_TRUE(WriteWholeFile(song, bytes));

    DrivenProgram program;
    program.expectedBoxes = {"WARNING!: Incorrect File Format!", "WARNING!: No Active Track Is Assigned To A Valid Output!"};
    ASSERT_TRUE(StartProgram(&program, folder, "\"" + song + "\""));
    HWND main = WaitForMainWindow(program);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(AnswerBoxesUntil(
        program, [&] { return program.answeredBoxes.find("Incorrect File Format!") != std::string::npos; }, 60000))
        << program.answeredBoxes;
    PostMessageA(main, WM_COMMAND, IDM_BUILD_MIX_TO_FILES, 0);
    EXPECT_TRUE(AnswerBoxesUntil(
        program,
        [&] {
          // Were the session taken, its setup window would show: confirming it is what stopped the program.
          if (HWND setup = WaitForProgramWindow(program, "KELVARION_BUILDMIXSETUP", nullptr, 0)) PressKey(setup, VK_RETURN);
          return program.answeredBoxes.find("No Active Track Is Assigned To A Valid Output!") != std::string::npos ||
                 !program.Running();
        },
        60000))
        << program.answeredBoxes;
    EXPECT_TRUE(program.Running()) << "the program stopped";
    CloseProgram(program, main);
  }
}
