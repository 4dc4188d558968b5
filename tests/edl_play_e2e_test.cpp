// The whole road from a session file to the sound card: the real Ostrevan.exe
// started as "song.edl /p" opens a session of two tracks (WAV Regions,
// faders, pans, both tracks on output 1 and output 1 on device pair 1),
// plays it to the end of the sequence through the wave device its default
// preferences file names, and the device file then holds the session's mix
// sample for sample: once through faders and pans, once through a track's
// compressor and another track's EQ set in the session's console values,
// once with a solo, once with fader automation saved in the session, and
// through the tests' native and VST plug-ins in a Post patch; and a close
// during the play ends it cleanly. The sessions' programs play side by
// side, each in its own folder and on its own device.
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
#include "tests/support/program_build_mix.h"
#include "tests/support/program_driver.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

// Wine may list the devices in another order in the program than here: the
// program then finds the saved device by name and says so. Nothing else.
void ExpectNoWarningsButMovedDevices(const DrivenProgram& program) {
  std::string others = program.answeredBoxes;
  const std::string moved = "WARNING!: Changed Audio Device!\nRe-Save Preferences!\n";
  for (size_t at; (at = others.find(moved)) != std::string::npos;) others.erase(at, moved.size());
  EXPECT_EQ(others.find("WARNING!"), std::string::npos) << program.answeredBoxes;
}

// The session of two tracks, saved as song.edl in a fresh program folder
// whose default preferences play on the ALSA file device `pcm`; the device
// file emptied (what an earlier play put in it does not count).
void SaveTwoTrackSession(const char* name, const char* pcm, const WavFixture& a, const WavFixture& b, uint32_t late,
                         const std::function<void()>& console, std::string* folderOut) {
  const std::string folder = MakeProgramFolder(name);
  *folderOut = folder;
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, pcm));
  ASSERT_FALSE(WritePlaySong(folder, a, b, late, console).empty());
  DeleteFileA(AudioFilePath((std::string(pcm) + ".raw").c_str()).c_str());
}

// The session of two tracks from the start and `late` frames later, saved
// with the console values `console` sets on top of the plain routing, played
// by the real program as "song.edl /p"; the device file must then hold
// `want` sample for sample, at least its first `mixSamples` (the rest is
// what a filter rings out after the sequence end, which the device plays as
// far as the engine had mixed ahead).
struct SessionPlay {
  const char* name;
  const WavFixture* a;
  const WavFixture* b;
  uint32_t late;
  std::function<void()> console;   // sees `folder` set
  std::vector<int32_t> want;
  size_t mixSamples;
  std::function<void()> saved;                      // when given: once the session is saved
  std::function<void(DrivenProgram&)> started;      // when given: once the main window is there
  std::string folder;
  DrivenProgram program;
};

// The sessions saved one after the other, then played side by side, each
// program on a device of its own, three at a time.
void PlaySessionsAndCheckDevices(const std::vector<SessionPlay*>& sessions) {
  static const char* const kDevices[] = {"out2", "out3", "out4"};
  for (size_t first = 0; first < sessions.size(); first += 3) {
    std::vector<SongPlay> plays(std::min<size_t>(3, sessions.size() - first));
    std::vector<SongPlay*> round;
    for (size_t k = 0; k < plays.size(); k++) {
      SessionPlay& c = *sessions[first + k];
      ASSERT_NO_FATAL_FAILURE(SaveTwoTrackSession(c.name, kDevices[k], *c.a, *c.b, c.late, c.console, &c.folder));
      if (c.saved) c.saved();
      SongPlay& p = plays[k];
      p.name = c.name;
      p.program = &c.program;
      p.folder = c.folder;
      p.song = c.folder + "song.edl";
      p.deviceFile = AudioFilePath((std::string(kDevices[k]) + ".raw").c_str());
      // The play reaches the device with the whole mix and ends by itself at
      // the end of the sequence (a save question, there should be none, is
      // answered No).
      p.minBytes = (int64_t)c.mixSamples * 2;
      p.started = c.started;
      round.push_back(&p);
    }
    PlaySongsSideBySide(round);
    for (const SongPlay& p : plays) {
      SessionPlay& c = *sessions[first + (&p - plays.data())];
      SCOPED_TRACE(c.name);
      ExpectNoWarningsButMovedDevices(c.program);
      ExpectDeviceFileHoldsMix(ReadWholeFile(p.deviceFile), c.want, c.mixSamples);
    }
  }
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

// Four sessions, each played by its own program side by side with others.
TEST(EdlPlayE2E, CommandLinePlaysPutEachSessionsMixOnTheDevice) {
  const uint32_t kFrames = 44100, kLate = 22050;
  const WavFixture a = PatternFile(kFrames, 0), b = PatternFile(kFrames, 11);

  // Track 1 from the start at -5 dB left of centre, track 2 half a second
  // later at 0 dB right of centre, 1.5 s in all.
  const int32_t fader[2] = {300, 320}, pan[2] = {100, 230};
  SessionPlay mix{"edl-play", &a, &b, kLate, [&] {
    for (int t = 0; t < 2; t++) {
      MixerParams.staticMix[t][kInFader] = fader[t];
      MixerParams.staticMix[t][kInPan] = pan[t];
    }
  }};
  mix.want = ExpectedMix({{&a, 0, fader[0], pan[0], {}}, {&b, kLate, fader[1], pan[1], {}}});
  ASSERT_EQ(mix.want.size(), 2u * (kLate + kFrames));
  mix.mixSamples = mix.want.size();

  // Track 1: a square wave through a 4:1 compressor at -20 dB with a 5 ms
  // attack. Track 2, half a second later: EQ in, band 3 +6 dB at 1 kHz over
  // an octave, the low cut at 100 Hz.
  const int16_t kSquare = 6000;
  const WavFixture square = SquareFile(kFrames, kSquare);
  auto compress = [&](std::vector<AudioFrame>& v) { CompressEqualPeaks(v, 240, 768, 5, kSquare * 256); };
  auto eq = [](std::vector<AudioFrame>& v) {
    ReferenceEqSection band = ReferencePeakingSection(1000, 1.0, 6.0, 44100);
    RunReferenceSection(band, v);
    ReferenceEqSection cut = ReferenceCutSection(100, 44100, true);
    RunReferenceSection(cut, v);
  };
  SessionPlay strip{"edl-play-strip", &square, &b, kLate, [] {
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
  }};
  strip.want = ExpectedMix({{&square, 0, 320, 160, compress}, {&b, kLate, 320, 160, eq, 44100}});
  strip.mixSamples = 2u * (kLate + kFrames);

  // Track 2 soloed in the saved console: the load rebuilds the solo counts
  // and the play silences track 1 from the first frame.
  WavFixture silent = a;
  std::fill(silent.samples.begin(), silent.samples.end(), 0);
  SessionPlay solo{"edl-play-solo", &a, &b, kLate, [&] {
    for (int t = 0; t < 2; t++) {
      MixerParams.staticMix[t][kInFader] = fader[t];
      MixerParams.staticMix[t][kInPan] = pan[t];
    }
    MixerParams.staticMix[1][kInSolo] = 1;
  }};
  solo.want = ExpectedMix({{&silent, 0, 300, 100, {}}, {&b, kLate, 320, 230, {}}});
  solo.want.erase(solo.want.begin(), solo.want.begin() + 2 * kLate);   // the device file starts with the first sound
  solo.mixSamples = solo.want.size();

  // Track 1's fader moved through the program's own change protocol with
  // automation writing on, as during play: the entries go into the session
  // file, and the play of the reopened session follows them at their frames,
  // the Shift-held moves at once and one move over the default fader ramp.
  struct Move { uint32_t at; int value; bool shift; };
  const Move moves[] = {{5000, 250, true}, {12345, 340, true}, {20000, 200, false}, {30001, 320, true}};
  std::vector<ExpectedFaderChange> changes;
  for (const Move& m : moves) changes.push_back({m.at, m.value, m.shift ? 1 : 1000});
  ExpectedMixTrack one{&a, 0, 300, 160, {}};
  one.faderGains = ExpectedFaderGains(0, kFrames, 300, changes);
  SessionPlay automation{"edl-play-automation", &a, &b, kLate, [&] {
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
  }};
  automation.want = ExpectedMix({one, {&b, kLate, 320, 160, {}}});
  automation.mixSamples = automation.want.size();

  PlaySessionsAndCheckDevices({&mix, &strip, &solo, &automation});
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
  ASSERT_NO_FATAL_FAILURE(SaveTwoTrackSession("close-in-play", "out2", a, b, kLate, [] {}, &folder));
  const std::string deviceFile = AudioFilePath("out2.raw");
  DrivenProgram program;
  ASSERT_TRUE(StartProgram(&program, folder, "\"" + folder + "song.edl\" /p"));
  HWND main = WaitForMainWindow(program);
  ASSERT_NE(main, nullptr) << program.answeredBoxes;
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
  ExpectNoWarningsButMovedDevices(program);
  const std::string played = ReadWholeFile(deviceFile);
  EXPECT_LT(played.size(), want.size() * 2) << "the run was not stopped by the close";
  ExpectDeviceFileHoldsMix(played, want, 44100 * 2);
}

// The tests' own plug-ins in track 1's Post patch, played side by side.
TEST(EdlPlayE2E, CommandLinePlaysRunThePlugInsOfAPostPatch) {
  const uint32_t kFrames = 44100, kLate = 22050;
  auto half = [](std::vector<AudioFrame>& v) {
    for (AudioFrame& f : v) { f.left /= 2; f.right /= 2; }
  };
  char programFolder[MAX_PATH];
  std::memcpy(programFolder, Shell.programFolder, MAX_PATH);
  // The test process lets go of the plug-ins once the session is saved.
  auto unload = [&] {
    ClearAllFxPatches();
    UnloadFxPlugIns();
    std::memcpy(Shell.programFolder, programFolder, MAX_PATH);
  };

  // The tests' own plug-in at half gain, put into track 1's Post patch by
  // the patch command and saved with the session; the program loads it from
  // its Native_PlugIns list and plays the session through it. At 0 dB and
  // centre the Post patch's halving is the same as one before the fader.
  const WavFixture a = PatternFile(kFrames, 3), b = PatternFile(kFrames, 17);
  SessionPlay native{"edl-play-fx", &a, &b, kLate, {}};
  native.console = [&] {
    const std::string folder = native.folder + "Native_PlugIns\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileTo(TestBinFolder() + "fx_test_plugin.dll", folder + "halfgain.dll"));
    ASSERT_TRUE(WriteWholeFile(folder + "halfgain.cfg", "name Half Gain\ngain 1/2\n"));
    ASSERT_TRUE(WriteWholeFile(folder + "KelvarionFx_Native.ini", "halfgain.dll\r\n"));
    lstrcpynA(Shell.programFolder, native.folder.c_str(), MAX_PATH);
    // The patch command saves an undo state of the untitled session: into this folder.
    lstrcpynA(Working.sessionFolder, native.folder.c_str(), sizeof Working.sessionFolder);
    ASSERT_EQ(LoadFxPlugIns(), 0);
    ASSERT_EQ(FxPlugInList.count, 1);
    ASSERT_GE(AddPostFxPlugIn(0, 0, 0), 0);
  };
  native.want = ExpectedMix({{&a, 0, 320, 160, half}, {&b, kLate, 320, 160, {}}});
  native.mixSamples = native.want.size();
  native.saved = unload;

  // The tests' own VST gain effect (gain 0.5, 1,500 frames of latency) in
  // track 1's Post patch, its editor open when the session was saved: the
  // program loads it from VST_PlugIns, shows the editor in its frame as the
  // session opens, and plays the track halved and aligned to the frame with
  // track 2, dry, to the end of the sequence.
  const WavFixture c = PatternFile(kFrames, 5), d = PatternFile(kFrames, 19);
  SessionPlay vst{"edl-play-vst", &c, &d, kLate, {}};
  vst.console = [&] {
    const std::string folder = vst.folder + "VST_PlugIns\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileTo(TestBinFolder() + "test_vst_gain.dll", folder + "Late Gain.dll"));
    ASSERT_TRUE(WriteWholeFile(folder + "Late Gain.cfg", "latency 1500\n"));
    lstrcpynA(Shell.programFolder, vst.folder.c_str(), MAX_PATH);
    lstrcpynA(Working.sessionFolder, vst.folder.c_str(), sizeof Working.sessionFolder);
    ASSERT_EQ(LoadFxPlugIns(), 0);
    ASSERT_EQ(FxPlugInList.count, 1);
    ASSERT_EQ(FxPlugInList.kind[0], 2);
    ASSERT_EQ(AddPostFxPlugIn(0, 0, 0), 0);
    OpenFxEditor(0, 0, 0, nullptr, 0);
    ASSERT_NE(VstEditorWindow(0), nullptr);
  };
  vst.want = ExpectedMix({{&c, 0, 320, 160, half}, {&d, kLate, 320, 160, {}}});
  vst.mixSamples = vst.want.size();
  vst.saved = unload;
  vst.started = [](DrivenProgram& program) {
    // The frame is made, then sized and shown.
    HWND frame = nullptr;
    AnswerBoxesUntil(program, [&] {
      frame = WaitForProgramWindow(program, "Ulbrim_VstPropertyPage", nullptr, 0);
      return frame && IsWindowVisible(frame);
    }, 30000);
    ASSERT_NE(frame, nullptr) << program.answeredBoxes;
    EXPECT_TRUE(IsWindowVisible(frame));
  };

  PlaySessionsAndCheckDevices({&native, &vst});
  unload();

  // The native plug-in's run as it saw it: code 2 for its slot, position
  // updates as the play went on, then code 3.
  const std::string log = ReadWholeFile(native.folder + "Native_PlugIns\\halfgain.log");
  const size_t start = log.find("start instance 100 width 4 channels 2 length");
  ASSERT_NE(start, std::string::npos) << log;
  size_t moved = start;
  while ((moved = log.find("position ", moved + 1)) != std::string::npos && log[moved + 9] == '0') {}
  const size_t stop = log.find("stop instance 100", start);
  EXPECT_NE(moved, std::string::npos) << log;
  EXPECT_NE(stop, std::string::npos) << log;
  EXPECT_LT(moved, stop) << log;
}
