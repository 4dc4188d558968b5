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
#include "tests/support/expected_mix.h"
#include "tests/support/play_song.h"
#include "tests/support/program_driver.h"
#include "tests/support/test_paths.h"

TEST(EdlPlayE2E, CommandLinePlayPutsTheSessionsMixOnTheDevice) {
  const int device = WaveOutIdOfPcm("out2");
  ASSERT_GE(device, 1) << "the harness gives an ALSA file device out2";
  const std::string folder = MakeProgramFolder("edl-play");
  // Output slot 1 on the wave-out device, saved under its name as the program's own save does.
  WAVEOUTCAPSA caps = {};
  ASSERT_EQ(waveOutGetDevCapsA((UINT)device, &caps, sizeof caps), (MMRESULT)MMSYSERR_NOERROR);
  ASSERT_TRUE(WriteDefaultPreferencesFile(folder, [&](Preferences& p) {
    p.waveOutId[0] = device;
    lstrcpynA(p.waveOutName[0], caps.szPname, sizeof p.waveOutName[0]);
    p.outputBufferSize = 4096;   // long enough for a busy machine
    p.outputPreloadCount = 4;
  }));
  std::vector<int32_t> want;
  const std::string song = WritePlaySong(folder, &want);
  ASSERT_FALSE(song.empty());

  // What an earlier test played into the device file does not count.
  const std::string deviceFile = AudioFilePath("out2.raw");
  DeleteFileA(deviceFile.c_str());

  DrivenProgram program;
  PlaySongToEnd(&program, folder, song, deviceFile, (int64_t)want.size() * 2);
  // Wine may list the devices in another order in the program than here: the
  // program then finds the saved device by name and says so. Nothing else.
  std::string others = program.answeredBoxes;
  const std::string moved = "WARNING!: Changed Audio Device!\nRe-Save Preferences!\n";
  for (size_t at; (at = others.find(moved)) != std::string::npos;) others.erase(at, moved.size());
  EXPECT_EQ(others.find("WARNING!"), std::string::npos) << program.answeredBoxes;

  ExpectDeviceFileHoldsMix(ReadWholeFile(deviceFile), want, want.size());
}
