// Sessions of file version 10 carry the older EQ Q and gain scales: opening
// one converts the static mix and the EQ automation entries of the inputs
// (the Q of a boosted band widened by 13, never past the Q range), while a
// version 11 file keeps its values.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include "mixer/eq_scale_conversion.h"
#include "mixer/mixer_services.h"
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

namespace {

void PutAutomation(int channel, SamplePosition position, int type, int value, int maximum) {
  int i = EdlTables.automationCount[channel];
  ASSERT_EQ(GrowEdlTable(kTableAutomation, i + 1, 0, channel), 0);
  AutomationEntry& a = EdlTables.automation[channel][i];
  memset(&a, 0xFF, sizeof a);
  a.kind = 5; a.position = position; a.live = 0; a.slope = 1; a.reserved4 = 0; a.dataType = type;
  a.value = value; a.minimum = 0; a.maximum = maximum;
  EdlTables.automationCount[channel] = i + 1;
  memset(&EdlTables.automation[channel][i + 1], 0xFF, sizeof(AutomationEntry));
}

struct EqScaleConversionTest : ::testing::Test {
  std::string folder;
  void SetUp() override {
    PrepareSessionProcess();
    ResetSessionTables();
    ResetAllMixerChannels();
    ClearUnsetMixerValues();
    SessionPath[0] = 0;
    folder = FreshScratchFolder("eqscale");
  }
  // Band 5 cut fully (gain 0, Q 10), band 4 flat (gain 30, Q 3), band 3
  // boosted fully (gain 60, Q 25) on input 3; automation of band 4's Q and
  // band 5's gain and Q on input 3. Saved, stamped with `version`, reopened.
  void SaveAndOpenAs(uint32_t version) {
    int32_t* mix = MixerParams.staticMix[3];
    mix[5] = 10; mix[7] = 0;
    mix[8] = 3; mix[10] = 30;
    mix[11] = 25; mix[13] = 60;
    PutAutomation(3, 100, 8, 20, 29);    // band 4 Q, its gain flat
    PutAutomation(3, 200, 7, 60, 60);    // band 5 gain to full boost
    PutAutomation(3, 300, 5, 10, 29);    // band 5 Q, after the boost
    PutAutomation(3, 400, 106, 250, 400);
    std::string path = folder + "old.edl";
    {
      MessageBoxCatcher boxes;
      ASSERT_EQ(SaveSessionFile(path.c_str(), 0, 0, -1, -1), 0) << boxes.Last();
    }
    std::string bytes = ReadWholeFile(path);
    ASSERT_GT(bytes.size(), 132u);
    WriteLe32(reinterpret_cast<uint8_t*>(&bytes[128]), static_cast<int32_t>(version));
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    ResetSessionTables();
    ResetAllMixerChannels();
    ClearUnsetMixerValues();
    MessageBoxCatcher boxes;
    ASSERT_EQ(OpenSessionFile(path.c_str(), 1), 0) << boxes.Last();
    EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
  }
  int32_t EntryValue(int channel, SamplePosition position) {
    for (int i = 0; i < EdlTables.automationCount[channel]; i++)
      if (EdlTables.automation[channel][i].position == position) return EdlTables.automation[channel][i].value;
    return -999;
  }
};

TEST_F(EqScaleConversionTest, Version10SessionOpensWithConvertedEqValues) {
  SaveAndOpenAs(10);
  const int32_t* mix = MixerParams.staticMix[3];
  EXPECT_EQ(mix[7], 7);            // -15 dB on the older scale
  EXPECT_EQ(mix[5], 11);           // (8 x 10 + 32) / 10 for a cut band
  EXPECT_EQ(mix[10], 30);          // 0 dB stays
  EXPECT_EQ(mix[8], 14);           // a flat band gets the default Q
  EXPECT_EQ(mix[13], 53);
  EXPECT_EQ(mix[11], 29);          // 25 + 13 held to the Q range
  EXPECT_EQ(EntryValue(3, 100), 29);   // 20 + 13 held to the Q range
  EXPECT_EQ(EntryValue(3, 200), 53);
  EXPECT_EQ(EntryValue(3, 300), 23);   // the running gain is a boost now: 10 + 13
  EXPECT_EQ(EntryValue(3, 400), 250);  // not an EQ entry
  EXPECT_EQ(MixerParams.staticMix[4][13], 30);   // an untouched band of another input
}

TEST_F(EqScaleConversionTest, Version11SessionKeepsItsEqValues) {
  SaveAndOpenAs(11);
  const int32_t* mix = MixerParams.staticMix[3];
  EXPECT_EQ(mix[7], 0);
  EXPECT_EQ(mix[5], 10);
  EXPECT_EQ(mix[8], 3);
  EXPECT_EQ(mix[11], 25);
  EXPECT_EQ(EntryValue(3, 100), 20);
  EXPECT_EQ(EntryValue(3, 300), 10);
}

TEST(EqScaleConversion, GainAndQRules) {
  struct { int32_t gain, convertedGain, q, convertedQ; } cases[] = {
      {0, 7, 0, 3},  {29, 29, 29, 26}, {30, 30, 29, 14}, {31, 31, 16, 29},
      {60, 53, 0, 13}, {45, 42, 10, 23},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConvertLegacyEqGain(c.gain), c.convertedGain) << c.gain;
    EXPECT_EQ(ConvertLegacyEqQ(c.q, c.gain), c.convertedQ) << c.gain << " " << c.q;
  }
}

}  // namespace
