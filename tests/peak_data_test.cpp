// PeakData: the accumulator's peak frames per format, the build beside the
// sound file, the PeakData-folder fallback, and stale files rebuilt.
#include <gtest/gtest.h>
#include <algorithm>
#include <windows.h>
#include <string>
#include <vector>
#include "session/edl_tables.h"
#include "session/peak_data.h"
#include "session/session_format.h"
#include "editing/mt_entry_edit_commands.h"
#include "session/sound_file_table.h"
#include "session/wave_files.h"
#include "shell/shell_state.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

struct PeakData : ::testing::Test {
  std::string folder;
  void SetUp() override {
    ResetSessionTables();
    folder = FreshScratchFolder("peak");
    strcpy(Shell.configurationFolder, folder.c_str());
  }
  void TearDown() override {
    CloseSoundFile(0);
    Prefs.altPeakDataFolder[0] = 0;
    Shell.configurationFolder[0] = 0;
  }
};

// Feeds frames to slot 1 and returns the peak file's bytes.
std::string Peaks(const std::string& folder, int code, const std::string& audio, uint32_t framesAlready = 0) {
  std::string path = folder + "p.bin";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  SetupPeakSlot(1, code, h, framesAlready);
  EXPECT_EQ(AccumulatePeaks(1, reinterpret_cast<const uint8_t*>(audio.data()), static_cast<uint32_t>(audio.size()), 1), 0);
  CloseHandle(h);
  return ReadWholeFile(path);
}

TEST_F(PeakData, AccumulatorPerFormat) {
  // 16-bit stereo: full-scale negative counts as 32768, stored 0x8000.
  std::string a(256 * 4, '\0');
  a[10 * 4 + 0] = '\x00'; a[10 * 4 + 1] = '\x80';    // left -32768
  a[20 * 4 + 2] = '\x10'; a[20 * 4 + 3] = '\x00';    // right 16
  EXPECT_EQ(Peaks(folder, 3, a), std::string("\x00\x80\x10\x00", 4));
  // A last block of fewer than 256 frames has no peak frame.
  EXPECT_EQ(Peaks(folder, 4, std::string(255 * 2, '\x7F')), "");
  // Appending: the first block ends after 256 - 56 frames.
  std::string b(200 * 2, '\0');
  b[199 * 2] = '\x05';
  EXPECT_EQ(Peaks(folder, 4, b, 56), std::string("\x05\x00", 2));
  // 24-bit packed mono, three bytes low first; negative magnitude.
  std::string c(256 * 3, '\0');
  c[3 * 7 + 0] = '\x01'; c[3 * 7 + 1] = '\x00'; c[3 * 7 + 2] = '\xF0';   // -0x0FFFFF
  EXPECT_EQ(Peaks(folder, 8, c), std::string("\xFF\xFF\x0F", 3));
  // 24-bit unpacked stereo, four bytes.
  std::string d(256 * 8, '\0');
  d[8 * 3 + 4] = '\x00'; d[8 * 3 + 5] = '\x00'; d[8 * 3 + 6] = '\x7F'; d[8 * 3 + 7] = '\x00';
  EXPECT_EQ(Peaks(folder, 11, d), std::string("\x00\x00\x00\x00\x00\x00\x7F\x00", 8));
  // Codes the accumulator does not know write nothing.
  SetupPeakSlot(2, 1, INVALID_HANDLE_VALUE, 0);
  EXPECT_EQ(AccumulatePeaks(2, reinterpret_cast<const uint8_t*>(a.data()), 4, 1), -1);
}

// Every code against the rule written out: noise with the extremes of the
// width in every place, fed in pieces that start and end anywhere in a
// period and in the middle of the eight-sample steps; the periods carry on
// across the pieces.
TEST_F(PeakData, AccumulatorGivesEachPeriodsLargestMagnitudesHoweverItIsFed) {
  const uint32_t kFrames = 256 * 9 + 100;
  const uint32_t kPieces[] = {1, 7, 255, 256, 300, 9, 1000, 17};
  for (int code = 3; code <= 12; code++) {
    const SampleFormatLayout* f = GetSampleFormatLayout(code);
    ASSERT_NE(f, nullptr);
    const int width = f->sampleBytes, channels = f->channels;
    const int bits = width == 2 ? 16 : width == 3 ? 24 : 32;
    const int64_t lowest = -(int64_t(1) << (bits - 1)), highest = (int64_t(1) << (bits - 1)) - 1;
    std::string audio((size_t)kFrames * f->frameBytes, '\0');
    std::vector<int64_t> values((size_t)kFrames * channels);
    uint32_t x = 2463534242u + (uint32_t)code;
    for (size_t i = 0; i < values.size(); i++) {
      x ^= x << 13; x ^= x >> 17; x ^= x << 5;
      int64_t v = (int64_t)(int32_t)x >> (32 - bits);
      if (i % 97 == 3) v = lowest;
      if (i % 89 == 5) v = highest;
      if (i % 83 == 7) v = lowest + 1;
      values[i] = v;
      for (int b = 0; b < width; b++) audio[i * width + b] = (char)(uint8_t)((uint64_t)v >> (8 * b));
    }
    std::string want;
    for (uint32_t p = 0; p + 1 <= kFrames / 256; p++)
      for (int c = 0; c < channels; c++) {
        uint64_t m = 0;
        for (uint32_t i = p * 256; i < p * 256 + 256; i++) {
          const int64_t v = values[(size_t)i * channels + c];
          m = std::max(m, (uint64_t)(v < 0 ? -v : v));
        }
        for (int b = 0; b < width; b++) want += (char)(uint8_t)(m >> (8 * b));
      }
    std::string path = folder + "pieces.bin";
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    SetupPeakSlot(1, code, h, 0);
    for (uint32_t at = 0, k = 0; at < kFrames; k++) {
      const uint32_t n = std::min(kPieces[k % 8], kFrames - at);
      ASSERT_EQ(AccumulatePeaks(1, reinterpret_cast<const uint8_t*>(audio.data()) + (size_t)at * f->frameBytes,
                                n * f->frameBytes, at + n == kFrames),
                0);
      at += n;
    }
    CloseHandle(h);
    EXPECT_EQ(ReadWholeFile(path), want) << "code " << code;
  }
}

TEST_F(PeakData, BuildBesideTheFileMatchesTheAccumulator) {
  WavFixture f;
  f.formatCode = 5;   // 20-bit packed stereo
  f.frames = 1000;
  std::string p = folder + "song.wav";
  WriteWavFile(p, f);
  ASSERT_EQ(OpenSoundFile(p.c_str(), 0, 1), 0);
  std::string peak = ReadWholeFile(folder + "song.wpd");
  ASSERT_EQ(peak.size(), 3u * 6);
  // Peak frame 1 from the fixture's own samples.
  uint32_t m[2] = {0, 0};
  for (uint32_t i = 256; i < 512; i++)
    for (int ch = 0; ch < 2; ch++) {
      int32_t v = RampSample(5, i * 2 + ch);
      uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
      if (mag > m[ch]) m[ch] = mag;
    }
  const uint8_t* q = reinterpret_cast<const uint8_t*>(peak.data()) + 6;
  EXPECT_EQ(static_cast<uint32_t>(q[0] | q[1] << 8 | q[2] << 16), m[0]);
  EXPECT_EQ(static_cast<uint32_t>(q[3] | q[4] << 8 | q[5] << 16), m[1]);
}

TEST_F(PeakData, StaleFilesAreRebuiltAndTheFolderSettingIsTheFallback) {
  WavFixture f;
  f.frames = 2048;
  std::string p = folder + "mix.wav";
  WriteWavFile(p, f);
  WriteWholeFile(folder + "mix.wpd", "short");   // from an older, shorter take
  ASSERT_EQ(OpenSoundFile(p.c_str(), 0, 1), 0);
  EXPECT_EQ(ReadWholeFile(folder + "mix.wpd").size(), 8u * 4);
  CloseSoundFile(0);

  // The PeakData file cannot be made beside the sound file.
  std::string q = folder + "locked.wav";
  WriteWavFile(q, f);
  CreateDirectoryA((folder + "locked.wpd").c_str(), nullptr);
  {
    MessageBoxCatcher boxes;
    EXPECT_EQ(OpenSoundFile(q.c_str(), 0, 1), 1);
    EXPECT_EQ(boxes.Last(), "Trouble Building Peak Data File!");
    EXPECT_STREQ(SoundFileView.path, "");
  }
  std::string alt = FreshScratchFolder("altpeak");
  strcpy(Prefs.altPeakDataFolder, alt.c_str());
  ASSERT_EQ(OpenSoundFile(q.c_str(), 0, 1), 0);
  EXPECT_STREQ(SoundFileView.peakPath, (alt + "locked.wpd").c_str());
  EXPECT_EQ(ReadWholeFile(alt + "locked.wpd").size(), 8u * 4);
  // Opened again, it is found in the folder and not rebuilt.
  CloseSoundFile(0);
  ASSERT_EQ(OpenSoundFile(q.c_str(), 0, 1), 0);
  EXPECT_STREQ(SoundFileView.peakPath, (alt + "locked.wpd").c_str());
}

TEST_F(PeakData, Names) {
  char out[MAX_PATH];
  ASSERT_TRUE(MakePeakDataPath("C:\\a\\song.wav", out));
  EXPECT_STREQ(out, "C:\\a\\song.wpd");
  ASSERT_TRUE(MakePeakDataPath("C:\\a.b\\mix.w64", out));
  EXPECT_STREQ(out, "C:\\a.b\\mix.wpd");
  EXPECT_FALSE(MakePeakDataPath("C:\\a.b\\noext", out));
}

}  // namespace
