// Region audio copies: appending with gaps and PeakData, a destination of
// another rate getting its own name, export as a new file, and a
// destination that is not a WAV file left alone.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "session/edl_tables.h"
#include "session/region_audio_copy.h"
#include "session/sound_file_table.h"
#include "session/wave_files.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

// Each test gets an empty session and a scratch folder holding a 3000-frame source of 4 bytes per
// frame, then copies a stretch of it and compares the written bytes with srcBytes. The copy calls
// also rewrite the region they are given, so the tests check its new start and end as well as the
// file.
struct RegionCopy : ::testing::Test {
  std::string folder, source;
  WaveFileInfo src = {};
  std::string srcBytes;
  void SetUp() override {
    ResetSessionTables();
    folder = FreshScratchFolder("copy");
    WavFixture f;
    f.frames = 3000;
    source = folder + "source.wav";
    srcBytes = MakeWavBytes(f);
    WriteWholeFile(source, srcBytes);
    // The handle is open only for the header parse and is closed before any copy runs.
    HANDLE h = CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    src.handle = StoreHandle(h);
    strcpy(src.path, source.c_str());
    ParseWaveFileHeader(&src);
    CloseHandle(h);
  }
  // The end is exclusive: 1000 to 1600 is 600 frames.
  RegionInfo Region(uint32_t start, uint32_t end) {
    RegionInfo r = {};
    r.region.state = 2;
    r.region.start = start;
    r.region.end = end;
    return r;
  }
};

TEST_F(RegionCopy, AppendsWithGapsAndPeakData) {
  char dest[MAX_PATH];
  strcpy(dest, (folder + "import.wav").c_str());
  RegionInfo r = Region(1000, 1600);
  ASSERT_EQ(CopyRegionAudioToFile(&r, &src, dest, 200), 0);
  // The gap of 200 is in milliseconds: 200 * 44100 / 1000 = 8820 frames, written as silence before
  // and after the audio. The region now names its place in the destination, 8820 to 9420.
  EXPECT_EQ(r.region.start, 8820u);
  EXPECT_EQ(r.region.end, 9420u);
  std::string out = ReadWholeFile(dest);
  uint32_t frames = 8820 * 2 + 600;
  ASSERT_EQ(out.size(), 44u + frames * 4);
  EXPECT_EQ(out.substr(44 + 8820 * 4, 600 * 4), srcBytes.substr(44 + 1000 * 4, 600 * 4));
  EXPECT_EQ(out.substr(44, 8820 * 4), std::string(8820 * 4, '\0'));
  // The data size at byte 40 of the header must count both gaps: 18240 frames, 72960 bytes.
  EXPECT_EQ(ReadLe32(reinterpret_cast<const uint8_t*>(out.data()) + 40), frames * 4);

  RegionInfo s = Region(0, 100);
  ASSERT_EQ(CopyRegionAudioToFile(&s, &src, dest, 0), 0);
  // With no gap the second copy starts right where the first one's trailing silence ended, at
  // frame 18240.
  EXPECT_EQ(s.region.start, frames);
  EXPECT_EQ(ReadWholeFile(dest).size(), 44u + (frames + 100) * 4);
  // Peak data takes 4 bytes per full 256 frames: 18340 / 256 gives 71 entries, and the last 164
  // frames get none.
  EXPECT_EQ(ReadWholeFile(folder + "import.wpd").size(), ((frames + 100) / 256) * 4u);
}

TEST_F(RegionCopy, AnotherRateGetsItsOwnFile) {
  WavFixture other;
  other.rate = 48000;
  std::string existing = folder + "mix__24U_Mono_96000.wav";
  WriteWavFile(existing, other);
  char dest[MAX_PATH];
  strcpy(dest, existing.c_str());
  RegionInfo r = Region(0, 500);
  ASSERT_EQ(CopyRegionAudioToFile(&r, &src, dest, 0), 0);
  // The format suffix is replaced, not added to, and the new name comes back through dest, which
  // must therefore be a writable buffer.
  EXPECT_EQ(std::string(dest), folder + "mix__16_Stereo_44100.wav");
  EXPECT_EQ(ReadWholeFile(existing), MakeWavBytes(other)) << "the other file is untouched";
  EXPECT_EQ(r.region.start, 0u);
}

TEST_F(RegionCopy, NonWaveDestinationIsLeftAlone) {
  std::string text = folder + "notes.wav";
  WriteWholeFile(text, "these are my session notes, not audio");
  char dest[MAX_PATH];
  strcpy(dest, text.c_str());
  RegionInfo r = Region(0, 500);
  MessageBoxCatcher boxes;
  EXPECT_EQ(CopyRegionAudioToFile(&r, &src, dest, 0), 1);
  EXPECT_NE(boxes.Last().find("Trouble Creating Or Opening File For Write Operation!"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(text), "these are my session notes, not audio");
}

TEST_F(RegionCopy, ExportWritesANewFile) {
  std::string dest = folder + "export.wav";
  WriteWholeFile(dest, std::string(5000, 'o'));   // replaced
  RegionInfo r = Region(10, 522);
  ASSERT_EQ(ExportRegionToFile(&r, &src, dest.c_str(), 1), 0);
  std::string out = ReadWholeFile(dest);
  // 2092 bytes is less than the 5000 there before, so this also proves that no old tail remains.
  ASSERT_EQ(out.size(), 44u + 512 * 4);
  // Frame 10 of the source lies 40 bytes into its data.
  EXPECT_EQ(out.substr(44), srcBytes.substr(44 + 40, 512 * 4));
  EXPECT_EQ(ReadWholeFile(folder + "export.wpd").size(), 2u * 4);
  EXPECT_EQ(r.region.start, 0u);
  EXPECT_EQ(r.region.end, 512u);
}

}  // namespace
