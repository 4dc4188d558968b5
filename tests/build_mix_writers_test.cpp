// The Build Mix sample and PeakData writers on real files: every writable
// format's layout, the peak period carried across calls of any size and
// started on the file's own 256-frame grid when appending, the peaks of the
// samples as written (a full-scale negative sample with its magnitude, a
// mono file's average of the sides), the final flush, and the failures the
// writers report.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>
#include "engine/build_mix_writers.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"

using rendertest::ReadFileBytes;

namespace {

struct SlotFiles {
  std::string wav, peak;
  // framesInFile: frames the WAV file holds already (appending); a peak file
  // opened read-only cannot be written.
  SlotFiles(const std::string& folder, int code, uint32_t framesInFile = 0, bool peakWritable = true)
      : wav(folder + "mix.raw"), peak(folder + "mix.rpd") {
    MixWriterSlot& s = MixWriterSlots[0];
    s.wavFile = CreateFileA(wav.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    s.peakFile = CreateFileA(peak.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (!peakWritable) {
      CloseHandle(s.peakFile);
      s.peakFile = CreateFileA(peak.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    s.formatCode = code;
    ResetMixPeakState(0, framesInFile);
  }
  ~SlotFiles() { Close(); }
  void Close() {
    MixWriterSlot& s = MixWriterSlots[0];
    if (s.wavFile) CloseHandle(s.wavFile);
    if (s.peakFile) CloseHandle(s.peakFile);
    s.wavFile = s.peakFile = nullptr;
  }
};

std::vector<AudioFrame> Frames(std::initializer_list<AudioFrame> f) { return std::vector<AudioFrame>(f); }

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int x : b) s.push_back((char)(uint8_t)x);
  return s;
}

}  // namespace

TEST(BuildMixWriters, EachCodeWritesItsLayout) {
  const std::string folder = FreshScratchFolder("mixwriters");
  // L = 0x123456, R = -0x000200 (0xFFFE00).
  const std::vector<AudioFrame> f = Frames({{0x123456, -0x200}});
  struct Case {
    int code;
    std::string bytes;
  } cases[] = {
      {3, Bytes({0x34, 0x12, 0xFE, 0xFF})},                    // L >> 8, R >> 8
      {4, Bytes({0x19, 0x09})},                                // ((L >> 1) + (R >> 1)) >> 8 = 0x0919
      {5, Bytes({0x56, 0x34, 0x12, 0x00, 0xFE, 0xFF})},        // 3 bytes each
      {7, Bytes({0x56, 0x34, 0x12, 0x00, 0xFE, 0xFF})},
      {6, Bytes({0x2B, 0x19, 0x09})},                          // 0x091A2B - 0x100 = 0x09192B
      {8, Bytes({0x2B, 0x19, 0x09})},
      {9, Bytes({0x56, 0x34, 0x12, 0x00, 0x00, 0xFE, 0xFF, 0xFF})},
      {11, Bytes({0x56, 0x34, 0x12, 0x00, 0x00, 0xFE, 0xFF, 0xFF})},
      {10, Bytes({0x2B, 0x19, 0x09, 0x00})},
      {12, Bytes({0x2B, 0x19, 0x09, 0x00})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    SlotFiles files(folder, c.code);
    EXPECT_EQ(WriteMixSamples(0, f.data(), 8, 0), (int)c.bytes.size());
    files.Close();
    EXPECT_EQ(ReadFileBytes(files.wav), c.bytes);
  }
}

TEST(BuildMixWriters, UnwritableCodesAndFailedWritesReturnMinusOne) {
  const std::string folder = FreshScratchFolder("mixwriters");
  const std::vector<AudioFrame> f(300, AudioFrame{1000, 1000});
  for (int code : {0, 1, 2, 13}) {
    SlotFiles files(folder, code);
    EXPECT_EQ(WriteMixSamples(0, f.data(), 8 * 300, 1), -1) << code;
    files.Close();
    EXPECT_TRUE(ReadFileBytes(files.wav).empty()) << code;
  }
  SlotFiles files(folder, 3);
  BOOL (*real)(HANDLE, const void*, DWORD, DWORD*) = MixFileWrite;
  MixFileWrite = [](HANDLE, const void*, DWORD, DWORD* w) -> BOOL {
    *w = 0;
    return FALSE;
  };
  EXPECT_EQ(WriteMixSamples(0, f.data(), 8 * 300, 0), -1);
  MixFileWrite = real;
  files.Close();
  // A PeakData file that cannot be written: the samples still go to the WAV
  // file, and the writer says that the write failed.
  SlotFiles readOnlyPeaks(folder, 3, 0, false);
  EXPECT_EQ(WriteMixSamples(0, f.data(), 8 * 300, 1), -1);
  readOnlyPeaks.Close();
  EXPECT_EQ(ReadFileBytes(readOnlyPeaks.wav).size(), 300u * 4);
}

TEST(BuildMixWriters, PeakPeriodsCarryAcrossCallsAndTheFinalCallFlushes) {
  const std::string folder = FreshScratchFolder("mixwriters");
  SlotFiles files(folder, 3);
  // 300 frames in two calls of 150: one peak frame after the 256th frame;
  // 44 frames of the next period are carried and never written.
  std::vector<AudioFrame> f(300);
  for (int i = 0; i < 300; i++) f[i] = AudioFrame{(i == 200 ? -0x7F0000 : 1000 * 256), (i == 255 ? 0x123400 : -256)};
  f[280] = AudioFrame{0x7FFFFF, 0x7FFFFF};   // in the carried period: not written
  ASSERT_GE(WriteMixSamples(0, f.data(), 150 * 8, 0), 0);
  EXPECT_EQ(MixWriterSlots[0].peaks.bytes, 0u);
  ASSERT_GE(WriteMixSamples(0, f.data() + 150, 150 * 8, 1), 0);
  EXPECT_EQ(MixWriterSlots[0].peaks.framesToGo, 256u - 44u);
  files.Close();
  EXPECT_EQ(ReadFileBytes(files.peak), Bytes({0x00, 0x7F, 0x34, 0x12}));
}

// A peak is the magnitude of the sample as the file holds it: a full-scale
// negative one counts as 32768 (0x8000 in 16 bits), and a mono file's peak
// is that of the average it holds, so sides in opposite phase give 0.
TEST(BuildMixWriters, PeaksAreTheMagnitudesOfTheSamplesAsWritten) {
  const std::string folder = FreshScratchFolder("mixwriters");
  const AudioFrame fullScaleLeft = {-8388608, 0}, loudRight = {0, 1000 * 256}, opposite = {0x300000, -0x300000};
  struct Case {
    int code;
    std::vector<AudioFrame> loud;   // the period's frames that are not silent
    std::string peak;
  } cases[] = {
      {3, {fullScaleLeft, loudRight}, Bytes({0x00, 0x80, 0xE8, 0x03})},   // 32768 for -8388608; 1000
      {4, {fullScaleLeft, loudRight}, Bytes({0x00, 0x40})},               // the average: -16384 and 500
      {7, {fullScaleLeft, loudRight}, Bytes({0x00, 0x00, 0x80, 0x00, 0xE8, 0x03})},
      {11, {fullScaleLeft, loudRight}, Bytes({0x00, 0x00, 0x80, 0x00, 0x00, 0xE8, 0x03, 0x00})},
      {4, {opposite}, Bytes({0x00, 0x00})},
      {6, {opposite}, Bytes({0x00, 0x00, 0x00})},
      {10, {opposite, loudRight}, Bytes({0x00, 0xF4, 0x01, 0x00})},       // 128000
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    SlotFiles files(folder, c.code);
    std::vector<AudioFrame> f(256, AudioFrame{0, 0});
    for (size_t i = 0; i < c.loud.size(); i++) f[10 + 10 * i] = c.loud[i];
    ASSERT_GE(WriteMixSamples(0, f.data(), 256 * 8, 1), 0);
    files.Close();
    EXPECT_EQ(ReadFileBytes(files.peak), c.peak);
  }
  // A mono 16-bit mix of L = 1000 x 256 and R = 0 gives 500.
  SlotFiles files(folder, 4);
  std::vector<AudioFrame> f(1, AudioFrame{1000 * 256, 0});
  ASSERT_EQ(WriteMixSamples(0, f.data(), 8, 1), 2);
  files.Close();
  EXPECT_EQ(ReadFileBytes(files.wav), Bytes({0xF4, 0x01}));
}

// Appended to a file of 300 frames, the first peak frame closes the file's
// second 256-frame block after 212 new frames, as every later one closes on
// the file's own grid.
TEST(BuildMixWriters, AppendedPeaksKeepToTheFilesOwnBlocks) {
  const std::string folder = FreshScratchFolder("mixwriters");
  SlotFiles files(folder, 3, 300);
  std::vector<AudioFrame> f(212 + 256 + 100, AudioFrame{0, 0});
  f[211] = AudioFrame{0x100000, 0x100000};   // the last frame of the file's block 1
  f[212] = AudioFrame{0x200000, 0x200000};   // the first of block 2
  ASSERT_GE(WriteMixSamples(0, f.data(), (uint32_t)f.size() * 8, 1), 0);
  files.Close();
  EXPECT_EQ(ReadFileBytes(files.peak), Bytes({0x00, 0x10, 0x00, 0x10, 0x00, 0x20, 0x00, 0x20}));
}

TEST(BuildMixWriters, ThePeakBufferIsWrittenWhenItHoldsItsFlushSize) {
  const std::string folder = FreshScratchFolder("mixwriters");
  SlotFiles files(folder, 3);
  // 0xE000 bytes of 16-bit stereo peak frames are 0x3800 periods.
  std::vector<AudioFrame> f(256 * 0x3800, AudioFrame{256, 256});
  ASSERT_GE(WriteMixSamples(0, f.data(), (uint32_t)f.size() * 8, 0), 0);
  EXPECT_EQ(MixWriterSlots[0].peaks.bytes, 0u);
  files.Close();
  EXPECT_EQ(ReadFileBytes(files.peak).size(), 0xE000u);
}
