// The console's value-name tables at their edges and their step changes, the
// channel names, and the lookup by table number.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "mixer/mixer_value_names.h"

namespace {

// Checks the name tables by reading them three ways: through MixerValueName, which turns a table
// number and a value into text; through the MixerValueNames descriptors, which give the text,
// count and entry size of a table; and straight from the pan and channel arrays. Listed samples
// pin the spelling where a table's step size changes, while loops over whole tables check layout
// and symmetry. The tests only read shared constant data, so they can run in any order.
struct NameCase { int table; int value; const char* text; };
// Rows sit on both sides of a step change, so a boundary off by one shows up. Attack goes up by
// .001 to value 50, by .002 to value 75 (.050 + 25 * .002 = .100), then by .005, giving .105 at
// 76. Level is (value - 320) / 4, so 310 reads -02.50.
const NameCase kNames[] = {
  {kNamesLevel, 0, "-inf"}, {kNamesLevel, 1, "-79.75"}, {kNamesLevel, 310, "-02.50"}, {kNamesLevel, 319, "-00.25"},
  {kNamesLevel, 320, " 00.00"}, {kNamesLevel, 321, "+00.25"}, {kNamesLevel, 400, "+20.00"},
  {kNamesAttenuator, 0, "-inf"}, {kNamesAttenuator, 320, " 00.00"},
  {kNamesPan, 0, "0/-inf"}, {kNamesPan, 1, "0/-70.0"}, {kNamesPan, 2, "0/-60.0"}, {kNamesPan, 3, "0/-50.0"},
  {kNamesPan, 4, "0/-48.0"}, {kNamesPan, 10, "0/-36.0"}, {kNamesPan, 11, "0/-35.0"}, {kNamesPan, 16, "0/-30.0"},
  {kNamesPan, 17, "0/-29.5"}, {kNamesPan, 40, "0/-18.0"}, {kNamesPan, 41, "0/-17.8"}, {kNamesPan, 100, "0/-06.0"},
  {kNamesPan, 101, "0/-05.9"}, {kNamesPan, 140, "0/-02.0"}, {kNamesPan, 159, "0/-00.1"}, {kNamesPan, 160, "0/0"},
  {kNamesPan, 161, "-00.1/0"}, {kNamesPan, 303, "-29.5/0"}, {kNamesPan, 319, "-70.0/0"}, {kNamesPan, 320, "-inf/0"},
  {kNamesEqFreq, 0, "Off"}, {kNamesEqFreq, 1, "40"}, {kNamesEqFreq, 12, "95"}, {kNamesEqFreq, 13, "100"},
  {kNamesEqFreq, 14, "110"}, {kNamesEqFreq, 102, "990"}, {kNamesEqFreq, 103, "1.0 k"}, {kNamesEqFreq, 104, "1.1 k"},
  {kNamesEqFreq, 193, "10.0 k"}, {kNamesEqFreq, 243, "15.0 k"},
  {kNamesEqQ, 0, "0.1"}, {kNamesEqQ, 9, "1.0"}, {kNamesEqQ, 14, "1.5"}, {kNamesEqQ, 29, "3.0"},
  {kNamesEqGain, 0, "-15.0"}, {kNamesEqGain, 1, "-14.5"}, {kNamesEqGain, 29, "-0.5"}, {kNamesEqGain, 30, "0.0"},
  {kNamesEqGain, 31, "+0.5"}, {kNamesEqGain, 60, "+15.0"},
  {kNamesAttack, 0, ".000"}, {kNamesAttack, 50, ".050"}, {kNamesAttack, 51, ".052"}, {kNamesAttack, 75, ".100"},
  {kNamesAttack, 76, ".105"}, {kNamesAttack, 95, ".200"}, {kNamesAttack, 96, ".210"}, {kNamesAttack, 105, ".300"},
  {kNamesAttack, 106, ".350"}, {kNamesAttack, 118, ".950"}, {kNamesAttack, 119, "1.0"}, {kNamesAttack, 120, "2.0"},
  {kNamesRelease, 0, ".020"}, {kNamesRelease, 48, ".500"}, {kNamesRelease, 49, ".520"}, {kNamesRelease, 58, ".700"},
  {kNamesRelease, 59, ".750"}, {kNamesRelease, 63, ".950"}, {kNamesRelease, 64, "1.0"}, {kNamesRelease, 65, "1.2"},
  {kNamesRelease, 69, "2.0"}, {kNamesRelease, 70, "2.5"}, {kNamesRelease, 73, "4.0"},
  {kNamesRatio, 0, "1.5"}, {kNamesRatio, 1, "2"}, {kNamesRatio, 9, "10"}, {kNamesRatio, 10, "12"},
  {kNamesRatio, 14, "20"}, {kNamesRatio, 15, "30"}, {kNamesRatio, 19, "70"}, {kNamesRatio, 20, "Inf"},
  {kNamesKeySource, 0, "Self"}, {kNamesKeySource, 1, "Chn 1"}, {kNamesKeySource, 24, "Chn 24"},
  {kNamesInputSource, 0, "MultiTrk"}, {kNamesInputSource, 1, "Dev 01"}, {kNamesInputSource, 8, "Dev 08"},
  {kNamesRtnSource, 0, "Virtual"}, {kNamesRtnSource, 8, "Dev 08"},
  {kNamesPhase, 0, "Off"}, {kNamesPhase, 1, "Both"}, {kNamesPhase, 2, "L Only"}, {kNamesPhase, 3, "R Only"},
  {kNamesMono, 0, "Off"}, {kNamesMono, 1, "L Plus R (-6db)"}, {kNamesMono, 2, "L Plus R"}, {kNamesMono, 3, "L Only"},
  {kNamesMono, 4, "R Only"}, {kNamesMono, 5, "L Minus R (-6db)"}, {kNamesMono, 6, "L Minus R"},
};

TEST(MixerValueNames, TablesAtTheirEdgesAndStepChanges) {
  for (const NameCase& c : kNames)
    EXPECT_STREQ(MixerValueName(c.table, c.value), c.text) << "table " << c.table << " value " << c.value;
}

TEST(MixerValueNames, EveryEntryFitsItsSizeAndValuesOutsideGiveNothing) {
  // Indexed by table number, so the order must follow the kNames constants. A count is one more
  // than the last value: 401 level names cover 0 to 400. A table added without a count here is
  // compared with 0.
  const int counts[kMixerValueNameTableCount] = {401, 321, 321, 244, 30, 61, 121, 74, 21, 25, 9, 9, 4, 7};
  for (int t = 0; t < kMixerValueNameTableCount; t++) {
    SCOPED_TRACE(t);
    const MixerValueNameTable& table = MixerValueNames[t];
    EXPECT_EQ(table.count, counts[t]);
    // The phase table and those numbered after it need the wider entry: "L Minus R (-6db)" is 16
    // characters plus its NUL, too long for 10 bytes.
    EXPECT_EQ(table.entryBytes, t >= kNamesPhase ? 24 : 10);
    for (int v = 0; v < table.count; v++) {
      const char* text = table.text + v * table.entryBytes;
      // The bound keeps the scan inside this entry; a name with no NUL gives length equal to
      // entryBytes and fails the next check.
      size_t length = strnlen(text, table.entryBytes);
      ASSERT_LT(length, (size_t)table.entryBytes) << v;   // NUL-terminated within its entry
      // An empty string is the answer for a value out of range, so no real entry may be blank.
      ASSERT_GT(length, 0u) << v;
      for (size_t i = length; i < (size_t)table.entryBytes; i++) ASSERT_EQ(text[i], 0) << v;   // NUL-padded
    }
    EXPECT_STREQ(MixerValueName(t, -1), "");
    EXPECT_STREQ(MixerValueName(t, table.count), "");
  }
  EXPECT_STREQ(MixerValueName(-1, 0), "");
  EXPECT_STREQ(MixerValueName(kMixerValueNameTableCount, 0), "");
  // The attenuator names are the first 321 level names.
  EXPECT_EQ(MixerValueNames[kNamesAttenuator].text, MixerValueNames[kNamesLevel].text);
}

TEST(MixerValueNames, PanNamesMirrorAroundTheCentre) {
  for (int d = 1; d <= 160; d++) {
    // d is the distance from the centre, 160, whose own name "0/0" has no minus sign and is left
    // out.
    std::string right = MixerPanNames[160 - d], left = MixerPanNames[160 + d];
    ASSERT_EQ(right.substr(0, 3), "0/-") << d;
    // Dropping the final "/0" and putting "0/" in front turns the left name into the right one: at
    // d = 143, "-29.5/0" becomes "0/-29.5".
    ASSERT_EQ("0/" + left.substr(0, left.size() - 2), right) << d;
  }
}

TEST(MixerValueNames, ChannelNames) {
  struct Case { int channel; const char* longName; const char* shortName; };
  // First and last channel of each group: 24 inputs, 6 returns and 8 outputs make the 38 entries
  // asserted below.
  const Case cases[] = {{0, "Input 01", "I-01"}, {23, "Input 24", "I-24"}, {24, "Rtn 01", "R-01"},
                        {29, "Rtn 06", "R-06"}, {30, "Out 01", "O-01"}, {37, "Out 08", "O-08"}};
  for (const Case& c : cases) {
    EXPECT_STREQ(MixerChannelLongNames[c.channel], c.longName);
    EXPECT_STREQ(MixerChannelShortNames[c.channel], c.shortName);
  }
  static_assert(sizeof MixerChannelLongNames == 38 * 16, "16-byte entries");
}

}  // namespace
