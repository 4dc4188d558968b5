// The real Ostrevan.exe: a session whose two Regions use parts of two files
// plays ("song.edl /p") the mix computed here; File > Save And Trim Session
// File > 500 ms Region Handles writes a_Trim.wav and b_Trim.wav holding the
// used spans with their handles (no more than the file has before a Region)
// between 200 ms of silence and the trimmed
// session beside them; that session, played the same way, puts the same mix
// on the device.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "resources/resource_ids.h"
#include "tests/support/expected_mix.h"
#include "tests/support/play_song.h"
#include "tests/support/program_menus.h"
#include "tests/support/render_session.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

constexpr uint32_t kGap = 8820;         // 200 ms
constexpr uint32_t kHandles = 22050;    // 500 ms

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

TEST(SaveAndTrimE2E, TheTrimmedSessionPlaysWhatTheOriginalPlayed) {
  const std::string folder = MakeProgramFolder("trim-play");
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2"));
  const std::string device = AudioFilePath("out2.raw");
  const WavFixture a = PatternFile(100000, 1), b = PatternFile(90000, 2);
  const std::string song = WritePlaySongOfParts(folder, a, 30000, 50000, b, 10000, 25000, 6000);
  ASSERT_FALSE(song.empty());
  const WavFixture partA = StereoSliceOf(a, 30000, 50000), partB = StereoSliceOf(b, 10000, 25000);
  const std::vector<int32_t> want = ExpectedMix({{&partA, 0, 320, 160}, {&partB, 6000, 320, 160}});

  {
    DrivenProgram program;
    PlaySongToEnd(&program, folder, song, device, int64_t(want.size()) * 2);
    SCOPED_TRACE("the original session");
    ExpectDeviceFileHoldsMix(ReadWholeFile(device), want, want.size());
  }

  // File > Save And Trim Session File > 500 ms Region Handles, the dialog
  // answered with the name it proposes.
  const std::string trimmed = folder + "song_Trim.edl";
  {
    DrivenProgram program;
    HWND main = StartProgramWithSession(&program, folder, song);
    ASSERT_NE(main, nullptr) << program.answeredBoxes;
    EXPECT_TRUE(ChooseCommandWithFile(program, main, IDM_TRIM_HANDLES_500MS, "Save And Trim Session File", trimmed,
                                      [&] { return Exists(trimmed); }))
        << program.answeredBoxes;
    CloseProgramAnsweringNo(program, main);
  }
  // Each trimmed file: 200 ms of silence, the span with its handles, 200 ms.
  rendertest::WavContents ta, tb;
  ASSERT_TRUE(rendertest::ReadWav(folder + "a_Trim.wav", &ta));
  ASSERT_TRUE(rendertest::ReadWav(folder + "b_Trim.wav", &tb));
  struct Check { const rendertest::WavContents* trimmed; const WavFixture* source; uint32_t from, to; };
  for (const Check& c : {Check{&ta, &a, 30000 - kHandles, 50000 + kHandles},
                         Check{&tb, &b, 0, 25000 + kHandles}}) {   // b's Region starts 10000 into its file
    ASSERT_EQ(c.trimmed->frames, 2 * kGap + c.to - c.from);
    std::vector<int32_t> wantFile(2 * size_t(kGap), 0);
    wantFile.insert(wantFile.end(), c.source->samples.begin() + 2 * size_t(c.from),
                    c.source->samples.begin() + 2 * size_t(c.to));
    wantFile.resize(wantFile.size() + 2 * size_t(kGap), 0);
    EXPECT_TRUE(c.trimmed->samples == wantFile) << "the trimmed file of " << c.from;
  }

  DeleteFileA(device.c_str());
  DrivenProgram program;
  PlaySongToEnd(&program, folder, trimmed, device, int64_t(want.size()) * 2);
  SCOPED_TRACE("the trimmed session");
  ExpectDeviceFileHoldsMix(ReadWholeFile(device), want, want.size());
}
