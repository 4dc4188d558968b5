// The whole road from a session file to the sound card: the real Ostrevan.exe
// started as "song.edl /p" opens a session of two tracks (WAV Regions,
// faders, pans, both tracks on output 1 and output 1 on device pair 1),
// plays it to the end of the sequence through the wave device its default
// preferences file names, and the device file then holds the session's mix
// sample for sample: once through faders and pans, once through a track's
// compressor and another track's EQ set in the session's console values,
// once with a solo and once with fader automation saved in the session.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "engine/engine_state.h"
#include "engine/gain_loader.h"
#include "engine/run_setup.h"
#include "mixer/mixer_services.h"
#include "mixer/mixer_setter.h"
#include "plugins/fx_dispatch.h"
#include "plugins/fx_patches.h"
#include "plugins/vst_host.h"
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "session/edl_tables.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "tests/support/expected_mix.h"
#include "tests/support/play_song.h"
#include "tests/support/program_driver.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

// The session of two tracks from the start and kLate frames later, saved
// with the console values `console` sets on top of the plain routing, played
// by the real program as "song.edl /p" through out2; the device file must
// then hold `want` sample for sample, at least its first `mixSamples` (the
// rest is what a filter rings out after the sequence end, which the device
// plays as far as the engine had mixed ahead).
// The session of two tracks, saved as song.edl in a fresh program folder
// whose default preferences play on out2.
void SaveTwoTrackSession(const char* name, const WavFixture& a, const WavFixture& b, uint32_t late,
                         const std::function<void()>& console, std::string* folderOut) {
  const std::string folder = MakeProgramFolder(name);
  *folderOut = folder;
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2"));
  ASSERT_FALSE(WritePlaySong(folder, a, b, late, console).empty());
}

// Starts the program of the folder as "song.edl /p" with the device file
// emptied (what an earlier test played into it does not count).
void StartSessionPlay(DrivenProgram* program, const std::string& folder, HWND* main) {
  DeleteFileA(AudioFilePath("out2.raw").c_str());
  ASSERT_TRUE(StartProgram(program, folder, "\"" + folder + "song.edl\" /p"));
  ASSERT_TRUE(AnswerBoxesUntil(
      *program,
      [&] { return (*main = WaitForProgramWindow(*program, "KELVARION_MAIN", "Ostrevan", 0)) != nullptr; }, 60000));
}

// folderOut, when given, holds the program folder from before `console` runs;
// started, when given, sees the program once its main window is there.
void PlaySessionAndCheckDevice(const char* name, const WavFixture& a, const WavFixture& b, uint32_t late,
                               const std::function<void()>& console, const std::vector<int32_t>& want,
                               size_t mixSamples, std::string* folderOut = nullptr,
                               const std::function<void(DrivenProgram&)>& started = {}) {
  std::string own;
  std::string& folder = folderOut ? *folderOut : own;
  ASSERT_NO_FATAL_FAILURE(SaveTwoTrackSession(name, a, b, late, console, &folder));

  const std::string deviceFile = AudioFilePath("out2.raw");
  DrivenProgram program;
  HWND main = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartSessionPlay(&program, folder, &main));
  if (started) started(program);

  // The play ends by itself at the end of the sequence: the device file has
  // at least the whole mix and then stops growing (the device is closed).
  const int64_t mixBytes = (int64_t)mixSamples * 2;
  int64_t last = -1;
  DWORD stableSince = GetTickCount();
  const bool stopped = AnswerBoxesUntil(
      program,
      [&] {
        const int64_t now = FileByteCount(deviceFile);
        if (now != last) {
          last = now;
          stableSince = GetTickCount();
          return false;
        }
        return now >= mixBytes && GetTickCount() - stableSince >= 3000;
      },
      120000);
  EXPECT_TRUE(stopped) << "the play did not end at the sequence end: " << last << " bytes in the device file, "
                       << mixBytes << " of mix; boxes: " << program.answeredBoxes;

  // Closing: a save question (there should be none) is answered No.
  PostMessageA(main, WM_CLOSE, 0, 0);
  AnswerBoxesUntil(program, [&] { return !program.Running(); }, 30000, 'N');
  EXPECT_EQ(program.WaitForExit(10000), 0);

  ExpectDeviceFileHoldsMix(ReadWholeFile(deviceFile), want, mixSamples);
}

// The compressor on a signal whose every half-wave peaks at the same P above
// the threshold: every half-wave has the same target, so the gain falls from
// unity by the attack step a frame until it is there, whatever the blocks.
void CompressEqualPeaks(std::vector<AudioFrame>& v, int thresholdIndex, int ratioValue, int attackMs, int64_t P) {
  const int64_t g = LevelTable[thresholdIndex];
  const int64_t T = g * 0x7FFFFF >> 20;
  const int64_t floor = 0x100000 - (0x100000 - g) * ratioValue / 1024;
  const int32_t attack = (int32_t)((0x100000 - floor) / (44100 * (attackMs > 1 ? attackMs : 1) / 1000));
  const int32_t target = (int32_t)(T * 0x100000 / ((P - T) * ratioValue / 1024 + T));
  for (int side = 0; side < 2; side++) {
    int32_t gain = 0x100000;
    for (AudioFrame& f : v) {
      int32_t& x = side ? f.right : f.left;
      x = (int32_t)(((int64_t)x * gain) >> 20);
      gain = gain - attack < target ? target : gain - attack;
    }
  }
}

}  // namespace

TEST(EdlPlayE2E, CommandLinePlayPutsTheSessionsMixOnTheDevice) {
  // Track 1 from the start at -5 dB left of centre, track 2 half a second
  // later at 0 dB right of centre, 1.5 s in all.
  const uint32_t kFrames = 44100, kLate = 22050;
  const WavFixture a = PatternFile(kFrames, 0), b = PatternFile(kFrames, 11);
  const int32_t fader[2] = {300, 320}, pan[2] = {100, 230};
  const std::vector<int32_t> want = ExpectedMix({{&a, 0, fader[0], pan[0], {}}, {&b, kLate, fader[1], pan[1], {}}});
  ASSERT_EQ(want.size(), 2u * (kLate + kFrames));
  PlaySessionAndCheckDevice("edl-play", a, b, kLate, [&] {
    for (int t = 0; t < 2; t++) {
      MixerParams.staticMix[t][kInFader] = fader[t];
      MixerParams.staticMix[t][kInPan] = pan[t];
    }
  }, want, want.size());
}

TEST(EdlPlayE2E, CommandLinePlayRunsTheConsolesEqAndCompressor) {
  // Track 1: a square wave through a 4:1 compressor at -20 dB with a 5 ms
  // attack. Track 2, half a second later: EQ in, band 3 +6 dB at 1 kHz over
  // an octave, the low cut at 100 Hz.
  const uint32_t kFrames = 44100, kLate = 22050;
  const int16_t kSquare = 6000;
  const WavFixture a = SquareFile(kFrames, kSquare), b = PatternFile(kFrames, 11);
  auto compress = [&](std::vector<AudioFrame>& v) { CompressEqualPeaks(v, 240, 768, 5, kSquare * 256); };
  auto eq = [](std::vector<AudioFrame>& v) {
    ReferenceEqSection band = ReferencePeakingSection(1000, 1.0, 6.0, 44100);
    RunReferenceSection(band, v);
    ReferenceEqSection cut = ReferenceCutSection(100, 44100, true);
    RunReferenceSection(cut, v);
  };
  const std::vector<int32_t> want = ExpectedMix({{&a, 0, 320, 160, compress}, {&b, kLate, 320, 160, eq, 44100}});
  PlaySessionAndCheckDevice("edl-play-strip", a, b, kLate, [] {
    int32_t* c = MixerParams.staticMix[0];
    c[kInCompOn] = 1;
    c[kInCompRatio] = 3;        // "4"
    c[kInCompThreshold] = 240;  // -20 dB
    c[kInCompAttack] = 5;       // 5 ms
    c[kInCompRelease] = 10;
    int32_t* e = MixerParams.staticMix[1];
    e[kInEqInSw] = 1;
    for (int gain = kInEq5Gain; gain <= kInEq1Gain; gain += 3) e[gain] = 30;
    e[kInEq5Gain + 6] = 42;     // band 3: +6 dB
    e[kInEq5Q + 6] = 9;         // 1 octave
    e[kInEq5Freq + 6] = 103;    // 1000 Hz
    e[kInEqLoCutSw] = 1;
    e[kInEqLoCutFreq] = 13;     // 100 Hz
  }, want, 2u * (kLate + kFrames));
}

// Track 2 soloed in the saved console: the load rebuilds the solo counts and
// the play silences track 1 from the first frame.
TEST(EdlPlayE2E, ASoloSavedWithTheSessionPlaysOnlyTheSoloedTrack) {
  const uint32_t kFrames = 44100, kLate = 22050;
  const WavFixture a = PatternFile(kFrames, 0), b = PatternFile(kFrames, 11);
  WavFixture silent = a;
  std::fill(silent.samples.begin(), silent.samples.end(), 0);
  std::vector<int32_t> want = ExpectedMix({{&silent, 0, 300, 100, {}}, {&b, kLate, 320, 230, {}}});
  want.erase(want.begin(), want.begin() + 2 * kLate);   // the device file starts with the first sound
  PlaySessionAndCheckDevice("edl-play-solo", a, b, kLate, [] {
    const int32_t fader[2] = {300, 320}, pan[2] = {100, 230};
    for (int t = 0; t < 2; t++) {
      MixerParams.staticMix[t][kInFader] = fader[t];
      MixerParams.staticMix[t][kInPan] = pan[t];
    }
    MixerParams.staticMix[1][kInSolo] = 1;
  }, want, want.size());
}

// Track 1's fader moved through the program's own change protocol with
// automation writing on, as during play: the entries go into the session
// file, and the play of the reopened session follows them at their frames,
// the Shift-held moves at once and one move over the default fader ramp.
TEST(EdlPlayE2E, FaderMovesWrittenAsAutomationPlayBackAtTheirFrames) {
  const uint32_t kFrames = 44100, kLate = 22050;
  const WavFixture a = PatternFile(kFrames, 0), b = PatternFile(kFrames, 11);
  struct Move { uint32_t at; int value; bool shift; };
  const Move moves[] = {{5000, 250, true}, {12345, 340, true}, {20000, 200, false}, {30001, 320, true}};
  std::vector<ExpectedFaderChange> changes;
  for (const Move& m : moves) changes.push_back({m.at, m.value, m.shift ? 1 : 1000});
  ExpectedMixTrack one{&a, 0, 300, 160, {}};
  one.faderGains = ExpectedFaderGains(0, kFrames, 300, changes);
  const std::vector<int32_t> want = ExpectedMix({one, {&b, kLate, 320, 160, {}}});
  PlaySessionAndCheckDevice("edl-play-automation", a, b, kLate, [&] {
    MixerParams.staticMix[0][kInFader] = 300;
    ResyncMixerWithAutomation(0);   // the console shows the static mix
    Working.faderSlope = 1000;
    AutomationWriteEnabled = 1;
    CurrentEngineState = kEngineMtPlay;
    for (const Move& m : moves) {
      MtCursor = m.at;
      OneShotShift = m.shift;
      MixerControlChange c{0, kInFader, m.value, 0, 400, {-1, -1}, kChangeFromMouse, 1, nullptr};
      ApplyMixerControlChange(c);
      OneShotShift = false;
    }
    CurrentEngineState = kEngineIdle;
    AutomationWriteEnabled = 0;
    EXPECT_EQ(EdlTables.automationCount[0], 4);
    EXPECT_EQ(MixerParams.staticMix[0][kInFader], 300);   // the moves became entries
  }, want, want.size());
}

// A close that arrives while the session plays (from the taskbar or the
// window manager; only the title-bar close and Exit are refused during a
// run) stops the run first: the program ends cleanly with no crash, and
// the device got the mix up to the stop.
TEST(EdlPlayE2E, CloseDuringPlayStopsTheRunAndEndsCleanly) {
  const uint32_t kFrames = 44100 * 40, kLate = 22050;
  const WavFixture a = PatternFile(kFrames, 0), b = PatternFile(kFrames, 11);
  const std::vector<int32_t> want = ExpectedMix({{&a, 0, 320, 160, {}}, {&b, kLate, 320, 160, {}}});
  std::string folder;
  ASSERT_NO_FATAL_FAILURE(SaveTwoTrackSession("close-in-play", a, b, kLate, [] {}, &folder));
  const std::string deviceFile = AudioFilePath("out2.raw");
  DrivenProgram program;
  HWND main = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartSessionPlay(&program, folder, &main));
  // Under way: a second of the mix has reached the device.
  ASSERT_TRUE(AnswerBoxesUntil(program, [&] { return FileByteCount(deviceFile) >= 44100 * 4; }, 60000))
      << "the play did not start; boxes: " << program.answeredBoxes;
  PostMessageA(main, WM_CLOSE, 0, 0);
  bool crashed = false;
  AnswerBoxesUntil(
      program,
      [&] {
        crashed = crashed || WaitForVisibleWindow("Program Error", 0) != nullptr;
        return !program.Running();
      },
      60000, 'N');
  EXPECT_EQ(program.WaitForExit(10000), 0);
  EXPECT_FALSE(crashed || WaitForVisibleWindow("Program Error", 500) != nullptr) << "the program crashed";
  const std::string played = ReadWholeFile(deviceFile);
  EXPECT_LT(played.size(), want.size() * 2) << "the run was not stopped by the close";
  ExpectDeviceFileHoldsMix(played, want, 44100 * 2);
}

TEST(EdlPlayE2E, CommandLinePlayRunsTheNativePlugInOfAPostPatch) {
  // The tests' own plug-in at half gain, put into track 1's Post patch by
  // the patch command and saved with the session; the program loads it from
  // its Native_PlugIns list and plays the session through it. At 0 dB and
  // centre the Post patch's halving is the same as one before the fader.
  const uint32_t kFrames = 44100, kLate = 22050;
  const WavFixture a = PatternFile(kFrames, 3), b = PatternFile(kFrames, 17);
  auto half = [](std::vector<AudioFrame>& v) {
    for (AudioFrame& f : v) { f.left /= 2; f.right /= 2; }
  };
  const std::vector<int32_t> want = ExpectedMix({{&a, 0, 320, 160, half}, {&b, kLate, 320, 160, {}}});
  char programFolder[MAX_PATH];
  std::memcpy(programFolder, Shell.programFolder, MAX_PATH);
  std::string folder;
  PlaySessionAndCheckDevice("edl-play-fx", a, b, kLate, [&] {
    const std::string native = folder + "Native_PlugIns\\";
    CreateDirectoryA(native.c_str(), nullptr);
    ASSERT_TRUE(CopyFileTo(TestBinFolder() + "fx_test_plugin.dll", native + "halfgain.dll"));
    ASSERT_TRUE(WriteWholeFile(native + "halfgain.cfg", "name Half Gain\ngain 1/2\n"));
    ASSERT_TRUE(WriteWholeFile(native + "KelvarionFx_Native.ini", "halfgain.dll\r\n"));
    lstrcpynA(Shell.programFolder, folder.c_str(), MAX_PATH);
    // The patch command saves an undo state of the untitled session: into this folder.
    lstrcpynA(Working.sessionFolder, folder.c_str(), sizeof Working.sessionFolder);
    ASSERT_EQ(LoadFxPlugIns(), 0);
    ASSERT_EQ(FxPlugInList.count, 1);
    ASSERT_GE(AddPostFxPlugIn(0, 0, 0), 0);
  }, want, want.size(), &folder);
  // The run as the plug-in saw it: code 2 for its slot, position updates
  // as the play went on, then code 3.
  const std::string log = ReadWholeFile(folder + "Native_PlugIns\\halfgain.log");
  const size_t start = log.find("start instance 100 width 4 channels 2 length");
  ASSERT_NE(start, std::string::npos) << log;
  size_t moved = start;
  while ((moved = log.find("position ", moved + 1)) != std::string::npos && log[moved + 9] == '0') {}
  const size_t stop = log.find("stop instance 100", start);
  EXPECT_NE(moved, std::string::npos) << log;
  EXPECT_NE(stop, std::string::npos) << log;
  EXPECT_LT(moved, stop) << log;
  ClearAllFxPatches();
  UnloadFxPlugIns();
  std::memcpy(Shell.programFolder, programFolder, MAX_PATH);
}

TEST(EdlPlayE2E, CommandLinePlayRunsALatentVstEffectAlignedAndShowsItsEditor) {
  // The tests' own VST gain effect (gain 0.5, 1,500 frames of latency) in
  // track 1's Post patch, its editor open when the session was saved: the
  // program loads it from VST_PlugIns, shows the editor in its frame as the
  // session opens, and plays the track halved and aligned to the frame with
  // track 2, dry, to the end of the sequence.
  const uint32_t kFrames = 44100, kLate = 22050;
  const WavFixture a = PatternFile(kFrames, 5), b = PatternFile(kFrames, 19);
  auto half = [](std::vector<AudioFrame>& v) {
    for (AudioFrame& f : v) { f.left /= 2; f.right /= 2; }
  };
  const std::vector<int32_t> want = ExpectedMix({{&a, 0, 320, 160, half}, {&b, kLate, 320, 160, {}}});
  char programFolder[MAX_PATH];
  std::memcpy(programFolder, Shell.programFolder, MAX_PATH);
  std::string folder;
  PlaySessionAndCheckDevice("edl-play-vst", a, b, kLate, [&] {
    const std::string vst = folder + "VST_PlugIns\\";
    CreateDirectoryA(vst.c_str(), nullptr);
    ASSERT_TRUE(CopyFileTo(TestBinFolder() + "test_vst_gain.dll", vst + "Late Gain.dll"));
    ASSERT_TRUE(WriteWholeFile(vst + "Late Gain.cfg", "latency 1500\n"));
    lstrcpynA(Shell.programFolder, folder.c_str(), MAX_PATH);
    lstrcpynA(Working.sessionFolder, folder.c_str(), sizeof Working.sessionFolder);
    ASSERT_EQ(LoadFxPlugIns(), 0);
    ASSERT_EQ(FxPlugInList.count, 1);
    ASSERT_EQ(FxPlugInList.kind[0], 2);
    ASSERT_EQ(AddPostFxPlugIn(0, 0, 0), 0);
    OpenFxEditor(0, 0, 0, nullptr, 0);
    ASSERT_NE(VstEditorWindow(0), nullptr);
  }, want, want.size(), &folder, [](DrivenProgram& program) {
    // The frame is made, then sized and shown.
    HWND frame = nullptr;
    AnswerBoxesUntil(program, [&] {
      frame = WaitForProgramWindow(program, "Ulbrim_VstPropertyPage", nullptr, 0);
      return frame && IsWindowVisible(frame);
    }, 30000);
    ASSERT_NE(frame, nullptr) << program.answeredBoxes;
    EXPECT_TRUE(IsWindowVisible(frame));
  });
  ClearAllFxPatches();
  UnloadFxPlugIns();
  std::memcpy(Shell.programFolder, programFolder, MAX_PATH);
}

