// Dither through the play path with the data file the build writes beside
// the program: dithered silence on a 16-bit device is the table of the
// session's dither type, played in order, with the noise level and tilt
// each table gives; the same run twice gives the same output; a 24-bit
// device takes the values unscaled; dither off is bit-exact and opens no
// file; a table shorter than a block wraps inside it; a damaged file (a
// table of no whole sample among them) warns once and the run plays
// undithered.
#include <gtest/gtest.h>
#include <windows.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "engine/dither.h"
#include "engine/engine_state.h"
#include "mixer/mixer_services.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "tests/support/mix_engine_fixture.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

using namespace mixtest;

namespace {

const char kTrouble[] = "Trouble Initializing Dither Data... Dither Is Disabled!";

int32_t Le32(const std::string& b, size_t at) {
  return (int32_t)((uint8_t)b[at] | (uint8_t)b[at + 1] << 8 | (uint8_t)b[at + 2] << 16 | (uint32_t)(uint8_t)b[at + 3] << 24);
}

// Table `type` of a dither data file, read here on its own.
std::vector<int16_t> TableOf(const std::string& file, int type) {
  const int32_t offset = Le32(file, 8 * (type - 1)), length = Le32(file, 8 * (type - 1) + 4);
  std::vector<int16_t> t((size_t)length / 2);
  std::memcpy(t.data(), file.data() + offset, t.size() * 2);
  return t;
}

void Put32(std::string& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = (char)((uint32_t)v >> (8 * i));
}

// A program folder whose Configuration holds `file`.
std::string FolderWith(const std::string& file) {
  std::string folder = MakeScratchFolder("dither");
  CreateDirectoryA((folder + "Configuration").c_str(), nullptr);
  EXPECT_TRUE(WriteWholeFile(folder + "Configuration\\KelvarionData.dat", file));
  return folder;
}

// A file with one table for type 1 at offset 512 of `length` bytes.
std::string OneTable(const std::vector<int16_t>& samples, int32_t length, int32_t offset = 512) {
  std::string b(512, '\0');
  for (int e = 0; e < 64; e++) Put32(b, 8 * e, -1);
  Put32(b, 0, offset);
  Put32(b, 4, length);
  b.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
  return b;
}

class DitherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareSessionProcess();
    NeutralConsole();
    Working.soloMode = 0;
    Prefs.mtSoftClipping = 0;
    std::memcpy(savedFolder, Shell.programFolder, MAX_PATH);
    UseFolder(TestBinFolder());
    shipped = ReadWholeFile(TestBinFolder() + "Configuration\\KelvarionData.dat");
    DitherState.loadedType = DitherState.loadedWidth = -1;
  }
  void TearDown() override {
    std::memcpy(Shell.programFolder, savedFolder, MAX_PATH);
    PendingEngineStopReason.store(0);
    CurrentEngineState.store(0);
  }
  void UseFolder(const std::string& f) { lstrcpynA(Shell.programFolder, f.c_str(), MAX_PATH); }
  std::vector<AudioFrame> Play(const std::vector<AudioFrame>& in, int bits, int type) {
    RunShape shape;
    shape.engineBits = bits;
    shape.dither = type;
    return PlayThrough({in}, shape);
  }
  char savedFolder[MAX_PATH];
  std::string shipped;
};

TEST_F(DitherTest, DitheredSilenceOnA16BitDeviceIsTheTableWithItsNoiseLevel) {
  ASSERT_GT(shipped.size(), 512u) << "the build puts the dither data file in bin/Configuration";
  const double level[3] = {std::sqrt(0.5), std::sqrt(0.5), std::sqrt(1.5)};   // LSB rms of each table's design
  for (int type = 1; type <= 3; type++) {
    SCOPED_TRACE(type);
    const std::vector<int16_t> table = TableOf(shipped, type);
    ASSERT_GE(table.size(), 4096u);
    MessageBoxCatcher boxes;
    const std::vector<AudioFrame> out = Play(std::vector<AudioFrame>(70000), 16, type);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
    double sum = 0, lag = 0;
    for (size_t i = 0; i < out.size(); i++) {
      const int32_t want = table[i % table.size()] * 256;   // in order, repeated
      ASSERT_EQ(out[i].left, want) << "frame " << i;
      ASSERT_EQ(out[i].right, want) << "frame " << i;
      sum += (double)table[i % table.size()] * table[i % table.size()];
      if (i) lag += (double)table[i % table.size()] * table[(i - 1) % table.size()];
    }
    EXPECT_NEAR(std::sqrt(sum / out.size()), level[type - 1], 0.02);
    // Type 1 is white; the high-passed variants lean to the high frequencies.
    const double correlation = lag / sum;
    if (type == 1) EXPECT_NEAR(correlation, 0.0, 0.02);
    else EXPECT_LT(correlation, -0.4);
  }
}

TEST_F(DitherTest, TheSameRunTwiceGivesTheSameOutput) {
  const std::vector<AudioFrame> in = Noise(4, 20000, 0x300000);
  const std::vector<AudioFrame> first = Play(in, 16, 2);
  const std::vector<AudioFrame> second = Play(in, 16, 2);
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * 8));
  EXPECT_NE(0, std::memcmp(first.data(), Play(in, 16, 0).data(), first.size() * 8)) << "the dither is audible";
}

TEST_F(DitherTest, A24BitDeviceTakesTheTableUnscaledAnd20BitByFour) {
  const std::vector<int16_t> table = TableOf(shipped, 3);
  std::vector<AudioFrame> out = Play(std::vector<AudioFrame>(5000), 24, 3);
  for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i].left, table[i]) << i;
  out = Play(std::vector<AudioFrame>(5000), 20, 3);
  for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i].left, table[i] * 16) << i;
}

TEST_F(DitherTest, DitherOffIsBitExactAndOpensNoFile) {
  UseFolder(MakeScratchFolder("no-dither-file"));
  const std::vector<AudioFrame> in = Noise(8, 5000, 0x7FFFFF);
  MessageBoxCatcher boxes;
  const std::vector<AudioFrame> out = Play(in, 24, 0);
  EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
  EXPECT_EQ(0, std::memcmp(out.data(), in.data(), in.size() * 8));
}

TEST_F(DitherTest, ATableShorterThanABlockWrapsInsideIt) {
  UseFolder(FolderWith(OneTable({1, -1, 2}, 6)));
  const std::vector<AudioFrame> out = Play(std::vector<AudioFrame>(1000), 24, 1);
  const int32_t cycle[3] = {1, -1, 2};
  for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i].right, cycle[i % 3]) << i;
}

TEST_F(DitherTest, ADamagedFileWarnsOnceAndTheRunPlaysUndithered) {
  const std::vector<int16_t> some(100, 3);
  std::string shortDirectory = OneTable(some, 200).substr(0, 300);
  std::string farOffset = OneTable(some, 200, 1 << 20);
  struct Damage {
    const char* what;
    std::string file;
  } damages[] = {
      {"no table for the type", OneTable(some, 200, -1)},
      {"zero-length table", OneTable(some, 0)},
      {"one-byte table", OneTable(some, 1)},
      {"negative length", OneTable(some, -4)},
      {"table longer than 131072 bytes", OneTable(some, 131074)},
      {"table past the file's end", farOffset},
      {"length past the file's end", OneTable(some, 400)},
      {"directory cut short", shortDirectory},
  };
  const std::vector<AudioFrame> in = Noise(2, 3000, 0x100000);
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    UseFolder(FolderWith(d.file));
    MessageBoxCatcher boxes;
    const std::vector<AudioFrame> out = Play(in, 24, 1);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], kTrouble);
    EXPECT_EQ(0, std::memcmp(out.data(), in.data(), in.size() * 8)) << "undithered";
    EXPECT_EQ(DitherState.loadedType, -1);
  }
  // No file at all.
  UseFolder(MakeScratchFolder("dither-missing"));
  MessageBoxCatcher boxes;
  Play(in, 16, 2);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], kTrouble);
}

}  // namespace
