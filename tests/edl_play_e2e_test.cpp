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
#include "tests/support/preferences_file.h"
#include "tests/support/program_driver.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

// The program's default preferences file: output slot 1 on the wave-out
// device `id`.
bool WriteDefaultPreferences(const std::string& folder, int id) {
  bool found = false;
  const bool written = WriteDefaultPreferencesFile(folder, [&](Preferences& p) {
    found = AssignWaveOutSlot(p, 0, id);
    p.outputBufferSize = 4096;   // long enough for a busy machine
    p.outputPreloadCount = 4;
  });
  return found && written;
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

}  // namespace

TEST(EdlPlayE2E, CommandLinePlayPutsTheSessionsMixOnTheDevice) {
  const int device = WaveOutIdOfPcm("out2");
  ASSERT_GE(device, 1) << "the harness gives an ALSA file device out2";
  const std::string folder = MakeProgramFolder("edl-play");
  ASSERT_TRUE(WriteDefaultPreferences(folder, device));

  // The session: track 1 from the start at -5 dB left of centre, track 2
  // half a second later at 0 dB right of centre, 1.5 s in all.
  PrepareSessionProcess();
  ResetSessionTables();
  ResetTempoMap();
  LoadTempoEntry(0, &CurrentTempoCursor, 0, 0);
  SessionSampleRate = 44100;
  Working.sessionBits = 16;
  const uint32_t kFrames = 44100, kLate = 22050;
  const WavFixture a = PatternFile(kFrames, 0), b = PatternFile(kFrames, 11);
  ASSERT_TRUE(WriteWavFile(folder + "a.wav", a));
  ASSERT_TRUE(WriteWavFile(folder + "b.wav", b));
  int ra = -1, rb = -1;
  {
    MessageBoxCatcher boxes;
    EXPECT_EQ(AddRegion((folder + "a.wav").c_str(), "A", 0, kFrames, -1, &ra), 0) << boxes.Last();
    EXPECT_EQ(AddRegion((folder + "b.wav").c_str(), "B", 0, kFrames, -1, &rb), 0) << boxes.Last();
  }
  ASSERT_GE(ra, 0);
  ASSERT_GE(rb, 0);
  AddRegionEntry(0, ra, 0, kFrames);
  AddRegionEntry(1, rb, kLate, kLate + kFrames);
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
  const std::string song = folder + "song.edl";
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(SaveSessionFile(song.c_str(), 0, 0, -1, -1), 0) << boxes.Last();
  }
  CloseSoundFileHandles();
  const std::vector<int32_t> want = ExpectedMix({{&a, 0, fader[0], pan[0]}, {&b, kLate, fader[1], pan[1]}});
  ASSERT_EQ(want.size(), 2u * (kLate + kFrames));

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
  EXPECT_TRUE(WaitForDeviceFileToSettle(program, deviceFile, mixBytes, &last))
      << "the play did not end at the sequence end: " << last << " bytes in the device file, " << mixBytes
      << " of mix; boxes: " << program.answeredBoxes;

  // Closing: a save question (there should be none) is answered No.
  EXPECT_EQ(CloseProgramAnsweringNo(program, main), 0);
  // Wine may list the devices in another order in the program than here: the
  // program then finds the saved device by name and says so. Nothing else.
  EXPECT_EQ(BoxesOtherThanMovedDevices(program).find("WARNING!"), std::string::npos) << program.answeredBoxes;

  ExpectDeviceFileHoldsMix(ReadWholeFile(deviceFile), want, want.size());
}
