// The whole road from a session file to the sound card: the real Ostrevan.exe
// started as "song.edl /p" opens a session of two tracks (WAV Regions,
// faders, pans, both tracks on output 1 and output 1 on device pair 1),
// plays it to the end of the sequence through the wave device its default
// preferences file names, and the device file then holds the session's mix
// sample for sample.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>
#include <cstring>
#include <string>
#include <vector>
#include "engine/run_setup.h"
#include "mixer/mixer_services.h"
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "tests/support/expected_mix.h"
#include "tests/support/program_driver.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

int64_t FileBytes(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return -1;
  return ((int64_t)a.nFileSizeHigh << 32) | a.nFileSizeLow;
}

// The program's default preferences file: output slot 1 on the wave-out
// device `id`, saved under its name as the program's own save does.
bool WriteDefaultPreferences(const std::string& folder, int id) {
  WAVEOUTCAPSA caps = {};
  if (waveOutGetDevCapsA((UINT)id, &caps, sizeof caps) != MMSYSERR_NOERROR) return false;
  char saved[MAX_PATH];
  std::memcpy(saved, Shell.programFolder, MAX_PATH);
  lstrcpynA(Shell.programFolder, folder.c_str(), MAX_PATH);   // the defaults' folders are the program's
  Preferences p;
  SetPreferencesDefaults(&p);
  std::memcpy(Shell.programFolder, saved, MAX_PATH);
  p.waveOutId[0] = id;
  lstrcpynA(p.waveOutName[0], caps.szPname, sizeof p.waveOutName[0]);
  p.outputBufferSize = 4096;   // long enough for a busy machine
  p.outputPreloadCount = 4;
  std::memcpy(p.magic, kPrefsMagic, sizeof p.magic);
  p.version = kPrefsVersion;
  std::memcpy(p.endMarker, kPrefsEndMarker, sizeof p.endMarker);
  return WriteWholeFile(folder + kDefaultPrefsFileName,
                        std::string(reinterpret_cast<const char*>(&p), kPrefsFileBytes));
}

void AddRegionEntry(int track, int region, SamplePosition start, SamplePosition end) {
  EdlTableSet& t = EdlTables;
  ASSERT_EQ(GrowEdlTable(kTableMtEntries, 1, 0, track), 0);
  MtEntry& e = t.mt[track][0];
  std::memset(&e, 0, sizeof e);
  e.kind = 3;
  e.region = region;
  e.start = start;
  e.end = end;
  e.insertStart = start;
  e.variSpeed = e.offset = -1;
  e.reverse = 0;
  t.mtCount[track] = 1;
}

// A session of two tracks in `folder` (song.edl and its two files): track 1
// from the start at -5 dB left of centre, track 2 `late` frames later at
// 0 dB right of centre, each file `frames` long; both tracks on output 1,
// output 1 on device pair 1. Returns the mix the device must play.
std::vector<int32_t> MakeTwoTrackSession(const std::string& folder, uint32_t frames, uint32_t late) {
  PrepareSessionProcess();
  ResetSessionTables();
  ResetTempoMap();
  LoadTempoEntry(0, &CurrentTempoCursor, 0, 0);
  SessionSampleRate = 44100;
  Working.sessionBits = 16;
  const WavFixture a = PatternFile(frames, 0), b = PatternFile(frames, 11);
  EXPECT_TRUE(WriteWavFile(folder + "a.wav", a));
  EXPECT_TRUE(WriteWavFile(folder + "b.wav", b));
  int ra = -1, rb = -1;
  {
    MessageBoxCatcher boxes;
    EXPECT_EQ(AddRegion((folder + "a.wav").c_str(), "A", 0, frames, -1, &ra), 0) << boxes.Last();
    EXPECT_EQ(AddRegion((folder + "b.wav").c_str(), "B", 0, frames, -1, &rb), 0) << boxes.Last();
  }
  if (ra < 0 || rb < 0) return {};
  AddRegionEntry(0, ra, 0, frames);
  AddRegionEntry(1, rb, late, late + frames);
  std::memset(MixerParams.staticMix, 0, sizeof MixerParams.staticMix);
  const int32_t fader[2] = {300, 320}, pan[2] = {100, 230};
  for (int t = 0; t < 2; t++) {
    MixerParams.staticMix[t][kInAttenuator] = 320;
    MixerParams.staticMix[t][kInFader] = fader[t];
    MixerParams.staticMix[t][kInPan] = pan[t];
    MixerParams.staticMix[t][kInOutAssign1] = 1;
  }
  MixerParams.staticMix[kRunFirstOutput][kOutFader] = 320;
  MixerParams.staticMix[kRunFirstOutput][kOutPan] = 160;
  MixerParams.staticMix[kRunFirstOutput][kOutDeviceAssign1] = 1;
  {
    MessageBoxCatcher boxes;
    EXPECT_EQ(SaveSessionFile((folder + "song.edl").c_str(), 0, 0, -1, -1), 0) << boxes.Last();
  }
  CloseSoundFileHandles();
  return ExpectedMix({{&a, 0, fader[0], pan[0]}, {&b, late, fader[1], pan[1]}});
}

// Boxes other than the notice that Wine listed the devices in another order
// in the program than here (the program then finds the saved device by name).
std::string UnexpectedWarnings(const DrivenProgram& program) {
  std::string others = program.answeredBoxes;
  const std::string moved = "WARNING!: Changed Audio Device!\nRe-Save Preferences!\n";
  for (size_t at; (at = others.find(moved)) != std::string::npos;) others.erase(at, moved.size());
  return others.find("WARNING!") == std::string::npos ? "" : program.answeredBoxes;
}

}  // namespace

TEST(EdlPlayE2E, CommandLinePlayPutsTheSessionsMixOnTheDevice) {
  const int device = WaveOutIdOfPcm("out2");
  ASSERT_GE(device, 1) << "the harness gives an ALSA file device out2";
  const std::string folder = MakeProgramFolder("edl-play");
  ASSERT_TRUE(WriteDefaultPreferences(folder, device));
  const uint32_t kFrames = 44100, kLate = 22050;
  const std::vector<int32_t> want = MakeTwoTrackSession(folder, kFrames, kLate);
  ASSERT_EQ(want.size(), 2u * (kLate + kFrames));
  const std::string song = folder + "song.edl";

  // What an earlier test played into the device file does not count.
  const std::string deviceFile = AudioFilePath("out2.raw");
  DeleteFileA(deviceFile.c_str());

  DrivenProgram program;
  ASSERT_TRUE(StartProgram(&program, folder, "\"" + song + "\" /p"));
  HWND main = nullptr;
  ASSERT_TRUE(AnswerBoxesUntil(
      program, [&] { return (main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", 0)) != nullptr; },
      60000));

  // The play ends by itself at the end of the sequence: the device file has
  // at least the whole mix and then stops growing (the device is closed).
  const int64_t mixBytes = (int64_t)want.size() * 2;
  int64_t last = -1;
  DWORD stableSince = GetTickCount();
  const bool stopped = AnswerBoxesUntil(
      program,
      [&] {
        const int64_t now = FileBytes(deviceFile);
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
  EXPECT_EQ(UnexpectedWarnings(program), "");

  ExpectDeviceFileHoldsMix(ReadWholeFile(deviceFile), want, want.size());
}

// A close that arrives while the session plays (from the taskbar or the
// window manager; only the title-bar close and Exit are refused during a
// run) stops the run first: the program ends cleanly with no crash, and
// the device got the mix up to the stop.
TEST(EdlPlayE2E, CloseDuringPlayStopsTheRunAndEndsCleanly) {
  const int device = WaveOutIdOfPcm("out2");
  ASSERT_GE(device, 1) << "the harness gives an ALSA file device out2";
  const std::string folder = MakeProgramFolder("close-in-play");
  ASSERT_TRUE(WriteDefaultPreferences(folder, device));
  const uint32_t kFrames = 44100 * 40, kLate = 22050;
  const std::vector<int32_t> want = MakeTwoTrackSession(folder, kFrames, kLate);
  ASSERT_EQ(want.size(), 2u * (kLate + kFrames));
  const std::string deviceFile = AudioFilePath("out2.raw");
  DeleteFileA(deviceFile.c_str());

  DrivenProgram program;
  ASSERT_TRUE(StartProgram(&program, folder, "\"" + folder + "song.edl\" /p"));
  HWND main = nullptr;
  ASSERT_TRUE(AnswerBoxesUntil(
      program, [&] { return (main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", 0)) != nullptr; },
      60000));
  // Under way: a second of the mix has reached the device.
  ASSERT_TRUE(AnswerBoxesUntil(program, [&] { return FileBytes(deviceFile) >= 44100 * 4; }, 60000))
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
  EXPECT_EQ(UnexpectedWarnings(program), "");
  const std::string played = ReadWholeFile(deviceFile);
  EXPECT_LT(played.size(), want.size() * 2) << "the run was not stopped by the close";
  ExpectDeviceFileHoldsMix(played, want, 44100 * 2);
}
