// The engine's gain tables (LevelTable against its rule and its listed rows,
// PanTable against its breakpoints and level rows) and the gain words that
// LoadEngineGains takes from the engine's copy of the console, bit for bit.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "engine/gain_loader.h"
#include "mixer/mixer_params.h"

namespace {

// Rows are a quarter of a decibel apart with unity, 0x100000, at row 320, so 80 rows make a factor
// of ten: row 240 is 20 dB down at 104858, row 160 is 40 dB down at 10486, and row 400 is 20 dB up
// at 0xA00000, ten times unity. Row 0 is true silence rather than a point on that curve.
TEST(LevelTable, ListedRowsHoldExactly) {
  struct Row { int index; int32_t gain; };
  const Row rows[] = {{0, 0}, {1, 108}, {40, 331}, {80, 1049}, {160, 10486}, {240, 104858}, {300, 589300},
                      {316, 934281}, {319, 1018167}, {320, 0x100000}, {321, 1078985}, {360, 3315597},
                      {400, 0xA00000}};
  for (const Row& r : rows) EXPECT_EQ(LevelTable[r.index], r.gain) << r.index;
}

TEST(LevelTable, FollowsQuarterDecibelStepsWithinTheTolerance) {
  // Row 0 is left out because the formula would give about 105 there, while the table holds 0.
  for (int i = 1; i < kLevelTableSize; i++) {
    SCOPED_TRACE(i);
    ASSERT_GT(LevelTable[i], LevelTable[i - 1]);   // strictly rising
    // The formula gives about 331.6 for this row and the table holds 331, a gap of 0.59 that is
    // just over the half unit allowed.
    if (i == 40) continue;                          // the listed row holds over the rule
    double rule = 1048576.0 * std::pow(10.0, (i - 320) / 80.0);
    // Within 0.013 dB, or within the integer's own rounding where 0.013 dB is less than half a unit.
    double allowed = std::fmax(0.5, rule * (std::pow(10.0, 0.013 / 20.0) - 1.0));
    // The decibel limit is about 0.15 percent of the gain, which passes half a unit only above a
    // gain of about 334. Up to row 40 the half unit therefore decides, and from row 41 on the
    // decibel limit does.
    ASSERT_LE(std::fabs(LevelTable[i] - rule), allowed);
  }
  // Indices outside 0 to 400 take the end rows, so a negative level is silent and a huge one gives
  // +20 dB without reading past the table.
  EXPECT_EQ(LevelGain(-5), 0);
  EXPECT_EQ(LevelGain(401), 0xA00000);
  EXPECT_EQ(LevelGain(1 << 30), 0xA00000);
}

TEST(PanTable, LevelRowsThenStraightLinesBetweenTheBreakpoints) {
  EXPECT_EQ(PanTable[0], 0);
  // 1-3: -70, -60, -50 dB; 4-10: -48 .. -36 by 2 dB; 11-16: -35 .. -30 by 1 dB; 17-39: -29.5 .. -18.5 by 0.5 dB.
  EXPECT_EQ(PanTable[1], LevelTable[40]);
  EXPECT_EQ(PanTable[1], 331);
  EXPECT_EQ(PanTable[2], LevelTable[80]);
  EXPECT_EQ(PanTable[3], LevelTable[120]);
  // A level of minus d dB sits at row 320 - 4 * d. Position 4 is -48 dB, row 128, and position 10
  // is -36 dB, row 176.
  for (int p = 4; p <= 10; p++) EXPECT_EQ(PanTable[p], LevelTable[320 - 4 * (48 - 2 * (p - 4))]) << p;
  for (int p = 11; p <= 16; p++) EXPECT_EQ(PanTable[p], LevelTable[320 - 4 * (35 - (p - 11))]) << p;
  // Half a decibel is two rows. Position 17 starts 118 quarter steps below unity, at row 202, and
  // position 39 reaches row 246, which is -18.5 dB.
  for (int p = 17; p <= 39; p++) EXPECT_EQ(PanTable[p], LevelTable[320 - 118 + 2 * (p - 17)]) << p;
  struct Point { int p; int32_t gain; };
  const Point points[] = {{40, 139965}, {50, 166725}, {60, 209715}, {70, 263195}, {75, 289413}, {80, 329142},
                          {85, 346167}, {90, 374542}, {100, 525338}, {130, 730870}, {160, 1048576}};
  for (size_t k = 0; k + 1 < sizeof points / sizeof points[0]; k++) {
    const Point a = points[k], b = points[k + 1];
    for (int p = a.p; p <= b.p; p++) {
      // For example, position 45 lies halfway between 139965 and 166725, so the line gives 153345.
      double line = a.gain + (double)(b.gain - a.gain) * (p - a.p) / (b.p - a.p);
      // Half a unit is the most that rounding to the nearest integer can add, so a table entry one
      // unit off a whole-numbered line value fails.
      EXPECT_LE(std::fabs(PanTable[p] - line), 0.5) << p;
    }
    EXPECT_EQ(PanTable[a.p], a.gain);
  }
  EXPECT_EQ(PanTable[159], 1037986);   // -0.09 dB
  EXPECT_EQ(PanTable[160], 0x100000);
  // This also covers the joins between the differently spaced sections, where a wrong row would
  // show as a step back or a repeated gain.
  for (int p = 1; p <= 160; p++) EXPECT_GT(PanTable[p], PanTable[p - 1]) << p;
}

// Positions run from 0 to 320 with the centre at 160. Up to the centre the right gain is
// PanTable[position]; beyond it the left gain is PanTable[320 - position], so 260 reads entry 60,
// which is 209715.
TEST(PanLaw, OneSideStaysAtUnity) {
  struct Case { int position; int32_t left, right; };
  const Case cases[] = {
    {0, 0x100000, 0},             // hard left silences the right
    {1, 0x100000, 331},
    {159, 0x100000, 1037986},
    {160, 0x100000, 0x100000},
    {161, 1037986, 0x100000},
    {260, 209715, 0x100000},
    {320, 0, 0x100000},           // hard right silences the left
    {-7, 0x100000, 0},            // outside: the nearest end
    {999, 0, 0x100000},
  };
  for (const Case& c : cases) {
    // No case expects -1, so a side that PanLawGains leaves unwritten fails.
    int32_t left = -1, right = -1;
    PanLawGains(c.position, &left, &right);
    EXPECT_EQ(left, c.left) << c.position;
    EXPECT_EQ(right, c.right) << c.position;
  }
}

// X pans left and right, Y pans rear (0) to front (320), both by the same law as the channel pan.
// In these cases column equals the lower of left and right, middle the lower of front and rear,
// and frontColumn and rearColumn follow front and rear.
TEST(XyPan, GainsOfXAndY) {
  struct Case { int x, y; XyPanGainSet g; };
  const int32_t U = 0x100000;
  const Case cases[] = {
    {160, 160, {U, U, U, U, U, U, U, U}},
    {0, 160, {U, 0, U, U, U, 0, U, U}},                       // X full left: no right side, no column
    {320, 160, {0, U, U, U, U, 0, U, U}},
    {100, 160, {U, 525338, U, U, U, 525338, U, U}},
    {220, 160, {525338, U, U, U, U, 525338, U, U}},
    {160, 320, {U, U, U, 0, 0, U, U, 0}},                     // Y full front
    {160, 0, {U, U, 0, 0, U, U, 0, U}},                       // Y full rear
    {160, 220, {U, U, U, 525338, 525338, U, U, 525338}},
    {160, 90, {U, U, 374542, 374542, U, U, 374542, U}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y);
    XyPanGainSet g;
    // The fill matches no expected gain, so a field that XyPanGains skips is caught.
    std::memset(&g, 0x55, sizeof g);
    // X travels in the high 16 bits of the word and Y in the low 16.
    XyPanGains(c.x << 16 | c.y, &g);
    EXPECT_EQ(g.left, c.g.left);
    EXPECT_EQ(g.right, c.g.right);
    EXPECT_EQ(g.front, c.g.front);
    EXPECT_EQ(g.middle, c.g.middle);
    EXPECT_EQ(g.rear, c.g.rear);
    EXPECT_EQ(g.column, c.g.column);
    EXPECT_EQ(g.frontColumn, c.g.frontColumn);
    EXPECT_EQ(g.rearColumn, c.g.rearColumn);
  }
  // A word from a damaged file: each half is taken at the nearest end.
  XyPanGainSet g;
  // Both halves are 0xFFFF and must be read unsigned: 65535 is held to 320, full right and full
  // front. Read as signed, they would be -1 and land at the opposite ends.
  XyPanGains(-1, &g);
  EXPECT_EQ(g.left, 0);
  EXPECT_EQ(g.right, U);
  EXPECT_EQ(g.rear, 0);
}

class LoadEngineGainsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests write to global console values, so each one begins again from the defaults.
    InitMixer();
    // Every word starts as a marker, so that a word the loader skips shows.
    std::memset(ChannelGains, 0x5A, sizeof ChannelGains);
    std::memset(AuxMasterGains, 0x5A, sizeof AuxMasterGains);
  }
  // Current and target must both equal the gain, which leaves no distance to ramp after a load.
  // The step must still hold the marker from SetUp.
  static void ExpectLoaded(const RampedGain& g, int32_t gain, const char* what) {
    EXPECT_EQ(g.current, gain) << what;
    EXPECT_EQ(g.target, gain) << what;
    EXPECT_EQ(g.step, 0x5A5A5A5A) << what << ": steps are left alone";
  }
};

TEST_F(LoadEngineGainsTest, DefaultConsoleLoadsUnityEverywhereButTheSilentXyLevels) {
  LoadEngineGains();
  const int32_t U = 0x100000;
  // Rows 0 to 29 are inputs and returns, which have XY gains; rows 30 to 37 are the outputs, which
  // do not.
  for (int c = 0; c < 38; c++) {
    SCOPED_TRACE(c);
    const ChannelGainState& g = ChannelGains[c];
    // The mute word is itself a gain: unity when the channel is open and 0 when it is muted.
    ExpectLoaded(g.mute, U, "mute");
    ExpectLoaded(g.fader, U, "fader");
    ExpectLoaded(g.panLeft, U, "pan left");
    ExpectLoaded(g.panRight, U, "pan right");
    if (c >= 30) {
      // The marker must survive here, which shows that the loader does not write XY gains for
      // output rows.
      EXPECT_EQ(g.xyLeft.current, 0x5A5A5A5A) << "outputs have no XY words";
      continue;
    }
    ExpectLoaded(g.xyLeft, U, "xy left");
    ExpectLoaded(g.xyRight, U, "xy right");
    ExpectLoaded(g.xyFront, U, "front");
    ExpectLoaded(g.xyMiddle, U, "middle");
    ExpectLoaded(g.xyRear, U, "rear");
    ExpectLoaded(g.xyColumn, U, "column");
    ExpectLoaded(g.xyFrontColumn, U, "front column");
    ExpectLoaded(g.xyRearColumn, U, "rear column");
    ExpectLoaded(g.xySub, 0, "sub");
    ExpectLoaded(g.xyCentre, 0, "centre");
  }
  for (int a = 0; a < 6; a++) {
    ExpectLoaded(AuxMasterGains[a].fader, U, "aux fader");
    ExpectLoaded(AuxMasterGains[a].panLeft, U, "aux pan left");
    ExpectLoaded(AuxMasterGains[a].panRight, U, "aux pan right");
  }
}

TEST_F(LoadEngineGainsTest, ConsoleSettingsLoadTheirTableGains) {
  // Input 1: fader -6 dB, pan hard left, muted. Input 12: fader +20 dB, pan
  // 159, XY at x 100 y 220 with sub and centre levels. Rtn 3: fader 0, pan
  // 260, aux master 3 at 40 panned 1. Output 8: fader 316, pan 161, muted.
  EngineMixerParams[0][kInFader] = 296;
  EngineMixerParams[0][kInPan] = 0;
  EngineMixerParams[0][kInMute] = 1;
  EngineMixerParams[11][kInFader] = 400;
  EngineMixerParams[11][kInPan] = 159;
  // X 100 gives the right side PanTable[100], 525338. Y 220 is 60 past the centre towards the
  // front, so the rear reads entry 320 - 220 = 100 and gets the same gain.
  EngineMixerParams[11][kInXYPan] = 100 << 16 | 220;
  EngineMixerParams[11][kInXYSub] = 320;
  // Sub and centre are levels, looked up in LevelTable: 320 is unity and 300 is 5 dB down, 589300.
  EngineMixerParams[11][kInXYCenter] = 300;
  EngineMixerParams[26][kRtnFader] = 0;
  EngineMixerParams[26][kRtnPan] = 260;
  EngineMixerParams[26][kRtnAuxMasterFader] = 40;
  EngineMixerParams[26][kRtnAuxMasterPan] = 1;
  EngineMixerParams[26][kRtnMute] = 0;
  // Both halves at 0 mean full left and full rear, so the right and front gains must load as 0.
  EngineMixerParams[26][kRtnXYPan] = 0 << 16 | 0;
  EngineMixerParams[37][kOutFader] = 316;
  EngineMixerParams[37][kOutPan] = 161;
  EngineMixerParams[37][kOutMute] = 1;
  // The static mix and live values are not what the engine loads from.
  MixerParams.staticMix[1][kInFader] = 0;
  // If the loader read either of these, a fader of 0 would silence a channel that the checks below
  // expect to be audible.
  MixerParams.live[1][kInFader] = 0;
  LoadEngineGains();

  const int32_t U = 0x100000;
  ExpectLoaded(ChannelGains[0].fader, LevelTable[296], "input 1 fader");
  ExpectLoaded(ChannelGains[0].panLeft, U, "input 1 pan left");
  ExpectLoaded(ChannelGains[0].panRight, 0, "input 1 pan right");
  ExpectLoaded(ChannelGains[0].mute, 0, "input 1 mute");
  // An input that was not touched must keep its default, so a setting that spills into the next
  // row shows.
  ExpectLoaded(ChannelGains[1].fader, U, "input 2 fader");

  ExpectLoaded(ChannelGains[11].fader, 10485760, "input 12 fader");
  ExpectLoaded(ChannelGains[11].panLeft, U, "input 12 pan left");
  ExpectLoaded(ChannelGains[11].panRight, 1037986, "input 12 pan right");
  ExpectLoaded(ChannelGains[11].xyLeft, U, "input 12 x left");
  ExpectLoaded(ChannelGains[11].xyRight, 525338, "input 12 x right");
  ExpectLoaded(ChannelGains[11].xyColumn, 525338, "input 12 column");
  ExpectLoaded(ChannelGains[11].xyFront, U, "input 12 front");
  ExpectLoaded(ChannelGains[11].xyFrontColumn, U, "input 12 front column");
  ExpectLoaded(ChannelGains[11].xyMiddle, 525338, "input 12 middle");
  ExpectLoaded(ChannelGains[11].xyRear, 525338, "input 12 rear");
  ExpectLoaded(ChannelGains[11].xyRearColumn, 525338, "input 12 rear column");
  ExpectLoaded(ChannelGains[11].xySub, U, "input 12 sub");
  ExpectLoaded(ChannelGains[11].xyCentre, 589300, "input 12 centre");

  ExpectLoaded(ChannelGains[26].fader, 0, "Rtn 3 fader");
  ExpectLoaded(ChannelGains[26].panLeft, 209715, "Rtn 3 pan left");
  ExpectLoaded(ChannelGains[26].panRight, U, "Rtn 3 pan right");
  ExpectLoaded(ChannelGains[26].mute, U, "Rtn 3 mute");
  ExpectLoaded(ChannelGains[26].xyLeft, U, "Rtn 3 x left");
  ExpectLoaded(ChannelGains[26].xyRight, 0, "Rtn 3 x right");
  ExpectLoaded(ChannelGains[26].xyFront, 0, "Rtn 3 front");
  ExpectLoaded(ChannelGains[26].xyRear, U, "Rtn 3 rear");
  // The aux master settings live in the return's row, 26, but load into entry 2 of AuxMasterGains.
  // The fader at 40 and the pan at 1 both come to 331, because PanTable[1] equals LevelTable[40].
  ExpectLoaded(AuxMasterGains[2].fader, 331, "aux master 3 fader");
  ExpectLoaded(AuxMasterGains[2].panLeft, U, "aux master 3 pan left");
  ExpectLoaded(AuxMasterGains[2].panRight, 331, "aux master 3 pan right");
  ExpectLoaded(AuxMasterGains[1].fader, U, "aux master 2 fader");

  ExpectLoaded(ChannelGains[37].fader, 934281, "output 8 fader");
  ExpectLoaded(ChannelGains[37].panLeft, 1037986, "output 8 pan left");
  ExpectLoaded(ChannelGains[37].panRight, U, "output 8 pan right");
  ExpectLoaded(ChannelGains[37].mute, 0, "output 8 mute");
}

// Out-of-range console values must neither stop the load nor index outside a table. A fader of
// 5000 loads as row 400, a pan of -40 as hard left, and a sub level of -1 as silence.
TEST_F(LoadEngineGainsTest, DamagedValuesAreTakenAtTheNearestEndOfTheirTable) {
  EngineMixerParams[4][kInFader] = 5000;
  EngineMixerParams[4][kInPan] = -40;
  EngineMixerParams[4][kInXYSub] = -1;
  EngineMixerParams[4][kInMute] = -1;     // any value but 0 mutes
  // The largest int32 must also end at row 400. Row 27 is the fourth return, so the result is read
  // from AuxMasterGains[3].
  EngineMixerParams[27][kRtnAuxMasterFader] = 0x7FFFFFFF;
  LoadEngineGains();
  ExpectLoaded(ChannelGains[4].fader, 0xA00000, "fader");
  ExpectLoaded(ChannelGains[4].panLeft, 0x100000, "pan left");
  ExpectLoaded(ChannelGains[4].panRight, 0, "pan right");
  ExpectLoaded(ChannelGains[4].xySub, 0, "sub");
  ExpectLoaded(ChannelGains[4].mute, 0, "mute");
  ExpectLoaded(AuxMasterGains[3].fader, 0xA00000, "aux master 4 fader");
}

}  // namespace
