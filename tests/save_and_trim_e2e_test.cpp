// The real Ostrevan.exe: a session whose two Regions use parts of two files
// plays ("song.edl /p") the mix computed here; File > Save And Trim Session
// File > 500 ms Region Handles writes a_Trim.wav and b_Trim.wav holding the
// used spans with their handles (no more than the file has before a Region)
// between 200 ms of silence and the trimmed
// session beside them; that session, played the same way, puts the same mix
// on the device. Files of other rates than the session's, with SoftEdges
// and a reversed entry, trimmed with and without handles, play the same
// samples as before the trim.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "resources/resource_ids.h"
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "session/region_table.h"
#include "shell/shell_state.h"
#include "tests/support/session_test_setup.h"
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

// The frames of a 16-bit stereo device file that are not silent, in order:
// what a play put on the device whatever silence Wine added between buffers.
std::vector<uint32_t> SoundingFrames(const std::string& bytes) {
  std::vector<uint32_t> frames;
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    uint32_t frame;
    memcpy(&frame, bytes.data() + at, 4);
    if (frame) frames.push_back(frame);
  }
  return frames;
}

// Where two plays part, for a failure message.
std::string FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) i++;
  return "sounding frame " + std::to_string(i) + " of " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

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

// A 44.1 kHz session of a 48 kHz and a 96 kHz file: track 1 plays a Region of
// the 48 kHz file with both SoftEdges, track 2 a Region of the 96 kHz file
// with a SoftEdge-in of 1000 (its pre-roll is 2177 frames of the file), track
// 3 a Region of a 44.1 kHz file reversed with a SoftEdge-in alone (its
// pre-roll lies after the Region's end). Trimmed with no handles and with
// 500 ms handles, each trimmed session plays the sounding frames the
// original played.
TEST(SaveAndTrimE2E, FilesOfOtherRatesWithSoftEdgesAndAReversedEntryPlayTheSameAfterTheTrim) {
  const std::string folder = MakeProgramFolder("trim-rates");
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2"));
  const std::string device = AudioFilePath("out2.raw");
  WavFixture a = PatternFile(100000, 1), b = PatternFile(300000, 2), c = PatternFile(100000, 3);
  a.rate = 48000;
  b.rate = 96000;
  const std::string song = folder + "song.edl";
  {
    PrepareSessionProcess();
    ResetSessionTables();
    SessionSampleRate = 44100;
    Working.sessionBits = 16;
    Working.ditherType = 0;
    ASSERT_TRUE(WriteWavFile(folder + "a.wav", a));
    ASSERT_TRUE(WriteWavFile(folder + "b.wav", b));
    ASSERT_TRUE(WriteWavFile(folder + "c.wav", c));
    struct Use { const char* file; const char* name; uint32_t from, to; int track; SamplePosition at; int in, out, reverse; };
    const Use uses[] = {{"a.wav", "A", 20000, 60000, 0, 1500, 1000, 800, -1},
                        {"b.wav", "B", 50000, 130000, 1, 2000, 1000, 0, -1},
                        {"c.wav", "C reversed", 40000, 70000, 2, 3000, 1000, 0, 1}};
    MessageBoxCatcher boxes;
    for (const Use& u : uses) {
      int region = -1;
      ASSERT_EQ(AddRegion((folder + u.file).c_str(), u.name, u.from, u.to, -1, &region), 0) << boxes.Last();
      ASSERT_EQ(InsertMtEntry(0, u.track, u.at, region, 0, 0, 0, u.in, u.out, -1, -1, u.reverse), 0) << boxes.Last();
    }
    SetPlaySongConsole(3);
    ASSERT_EQ(SaveSessionFile(song.c_str(), 0, 0, -1, -1), 0) << boxes.Last();
    CloseSoundFileHandles();
  }
  // The longest entry, B: 80000 frames at 96 kHz are 36750 at 44.1 kHz.
  const int64_t playBytes = int64_t(2000 + 36750) * 4;

  DeleteFileA(device.c_str());   // an earlier play's bytes would pass for this one's
  {
    DrivenProgram original;
    PlaySongToEnd(&original, folder, song, device, playBytes);
  }
  const std::vector<uint32_t> want = SoundingFrames(ReadWholeFile(device));
  ASSERT_GE(want.size(), size_t(36750));

  struct Trim { UINT item; const char* subfolder; };
  for (const Trim& t : {Trim{IDM_TRIM_HANDLES_0, "none\\"}, Trim{IDM_TRIM_HANDLES_500MS, "half\\"}}) {
    SCOPED_TRACE(t.subfolder);
    const std::string into = folder + t.subfolder, trimmed = into + "song_Trim.edl";
    ASSERT_TRUE(CreateDirectoryA(into.c_str(), nullptr));
    {
      DrivenProgram program;
      HWND main = StartProgramWithSession(&program, folder, song);
      ASSERT_NE(main, nullptr) << program.answeredBoxes;
      EXPECT_TRUE(ChooseCommandWithFile(program, main, t.item, "Save And Trim Session File", trimmed,
                                        [&] { return Exists(trimmed); }))
          << program.answeredBoxes;
      CloseProgramAnsweringNo(program, main);
    }
    ASSERT_TRUE(Exists(into + "a_Trim.wav") && Exists(into + "b_Trim.wav") && Exists(into + "c_Trim.wav"));
    DeleteFileA(device.c_str());
    {
      DrivenProgram play;
      PlaySongToEnd(&play, folder, trimmed, device, playBytes);
    }
    const std::vector<uint32_t> got = SoundingFrames(ReadWholeFile(device));
    EXPECT_TRUE(got == want) << FirstDifference(got, want);
  }
}
