// The mixer parameter model: the per-type tables against the console's
// parameter lists, the start-up console, the resets, the reserved outputs,
// the blend copy and the label commands (their question answered by a second
// thread playing the user, as the real box runs under Xvfb).
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include "engine/engine_state.h"
#include "mixer/mixer_services.h"
#include "session/edl_tables.h"
#include "shell/popups.h"
#include "shell/shell_state.h"

// The count is not reset between tests, so a test keeps the value it found and compares
// differences against it.
extern int QueueControllerOutCalls;   // the controller-out stand-in counts its calls

namespace {

// One expected row. The first column repeats the row's own index, which lets the table test notice
// a row that was left out or swapped before it compares the other columns.
struct Expected { int param, def, reset, minimum, maximum, continuous, recorded; };
// 119 rows, 0 to 118, the last being the terminator with -1 in its value columns. Row 98 packs two
// values into one number: 0xa000a0 is 160 in both halves and its maximum 0x1400140 is 320 in both.
// In seven rows the default is 1 while the reset is 0: 48, 53, 58, 63, 68, 73 and 74.
const Expected kInputExpected[] = {
  {0, 0, 0, 0, 8, 0, 0}, {1, 320, 320, 0, 320, 1, 1}, {2, 0, 0, 0, 3, 0, 1},  // 2: the phase, its menu's four states
  {3, 0, 0, 0, 1, 0, 1}, {4, 0, 0, 0, 6, 0, 1}, {5, 14, 14, 0, 29, 1, 1},
  {6, 193, 193, 1, 243, 1, 1}, {7, 30, 30, 0, 60, 1, 1}, {8, 14, 14, 0, 29, 1, 1},
  {9, 133, 133, 1, 243, 1, 1}, {10, 30, 30, 0, 60, 1, 1}, {11, 14, 14, 0, 29, 1, 1},
  {12, 103, 103, 1, 243, 1, 1}, {13, 30, 30, 0, 60, 1, 1}, {14, 14, 14, 0, 29, 1, 1},
  {15, 33, 33, 1, 243, 1, 1}, {16, 30, 30, 0, 60, 1, 1}, {17, 14, 14, 0, 29, 1, 1},
  {18, 13, 13, 1, 243, 1, 1}, {19, 30, 30, 0, 60, 1, 1}, {20, 193, 193, 1, 243, 1, 1},
  {21, 13, 13, 1, 243, 1, 1}, {22, 0, 0, 0, 1, 0, 1}, {23, 0, 0, 0, 1, 0, 1},
  {24, 0, 0, 0, 1, 0, 1}, {25, 0, 0, 0, 1, 0, 1}, {26, 0, 0, 0, 24, 0, 0},
  {27, 0, 0, 0, 243, 1, 1}, {28, 0, 0, 0, 243, 1, 1}, {29, 0, 0, 0, 1, 0, 0},
  {30, 0, 0, 0, 120, 1, 1}, {31, 48, 48, 0, 73, 1, 1}, {32, 0, 0, 0, 320, 1, 1},
  {33, 320, 320, 0, 320, 1, 1}, {34, 0, 0, 0, 1, 0, 1}, {35, 0, 0, 0, 120, 1, 1},
  {36, 48, 48, 0, 73, 1, 1}, {37, 2, 2, 0, 20, 1, 1}, {38, 320, 320, 0, 320, 1, 1},
  {39, 320, 320, 0, 400, 1, 1}, {40, 0, 0, 0, 0, 0, 0}, {41, 0, 0, 0, 1, 0, 1},
  {42, 0, 0, 0, 2, 0, 1}, {43, 0, 0, 0, 2, 0, 1}, {44, 160, 160, 0, 320, 1, 1},
  {45, 0, 0, 0, 400, 1, 1}, {46, 0, 0, 0, 1, 0, 1}, {47, 0, 0, 0, 1, 0, 1},
  {48, 1, 0, 0, 1, 0, 1}, {49, 160, 160, 0, 320, 1, 1}, {50, 0, 0, 0, 400, 1, 1},
  {51, 0, 0, 0, 1, 0, 1}, {52, 0, 0, 0, 1, 0, 1}, {53, 1, 0, 0, 1, 0, 1},
  {54, 160, 160, 0, 320, 1, 1}, {55, 0, 0, 0, 400, 1, 1}, {56, 0, 0, 0, 1, 0, 1},
  {57, 0, 0, 0, 1, 0, 1}, {58, 1, 0, 0, 1, 0, 1}, {59, 160, 160, 0, 320, 1, 1},
  {60, 0, 0, 0, 400, 1, 1}, {61, 0, 0, 0, 1, 0, 1}, {62, 0, 0, 0, 1, 0, 1},
  {63, 1, 0, 0, 1, 0, 1}, {64, 160, 160, 0, 320, 1, 1}, {65, 0, 0, 0, 400, 1, 1},
  {66, 0, 0, 0, 1, 0, 1}, {67, 0, 0, 0, 1, 0, 1}, {68, 1, 0, 0, 1, 0, 1},
  {69, 160, 160, 0, 320, 1, 1}, {70, 0, 0, 0, 400, 1, 1}, {71, 0, 0, 0, 1, 0, 1},
  {72, 0, 0, 0, 1, 0, 1}, {73, 1, 0, 0, 1, 0, 1}, {74, 1, 0, 0, 1, 0, 0},
  {75, 0, 0, 0, 1, 0, 0}, {76, 0, 0, 0, 1, 0, 0}, {77, 0, 0, 0, 1, 0, 0},
  {78, 0, 0, 0, 1, 0, 0}, {79, 0, 0, 0, 1, 0, 0}, {80, 0, 0, 0, 1, 0, 0},
  {81, 0, 0, 0, 1, 0, 0}, {82, 0, 0, 0, 1, 0, 0}, {83, 0, 0, 0, 1, 0, 0},
  {84, 0, 0, 0, 1, 0, 0}, {85, 0, 0, 0, 1, 0, 0}, {86, 0, 0, 0, 1, 0, 0},
  {87, 0, 0, 0, 1, 0, 0}, {88, 0, 0, 0, 1, 0, 0}, {89, 0, 0, 0, 1, 0, 0},
  {90, 0, 0, 0, 1, 0, 0}, {91, 0, 0, 0, 1, 0, 0}, {92, 0, 0, 0, 1, 0, 0},
  {93, 0, 0, 0, 1, 0, 0}, {94, 0, 0, 0, 1, 0, 0}, {95, 0, 0, 0, 1, 0, 0},
  {96, 0, 0, 0, 1, 0, 0}, {97, 0, 0, 0, 1, 0, 0}, {98, 0xa000a0, 0xa000a0, 0, 0x1400140, 1, 1},
  {99, 0, 0, 0, 400, 1, 1}, {100, 0, 0, 0, 400, 1, 1}, {101, 0, 0, 0, 1, 0, 0},
  {102, 0, 0, 0, 1, 0, 0}, {103, 0, 0, 0, 1, 0, 1}, {104, 160, 160, 0, 320, 1, 1},
  {105, 0, 0, 0, 0, 0, 0}, {106, 320, 320, 0, 400, 1, 1}, {107, 0, 0, 0, 0, 0, 0},
  {108, 0, 0, 0, 0, 0, 0}, {109, 0, 0, 0, 1, 0, 1}, {110, 0, 0, 0, 1, 0, 1},
  {111, 0, 0, 0, 1, 0, 1}, {112, 0, 0, 0, 1, 0, 1}, {113, 0, 0, 0, 1, 0, 1},
  {114, 0, 0, 0, 1, 0, 1}, {115, 0, 0, 0, 1, 0, 1}, {116, 0, 0, 0, 1, 0, 1},
  {117, 0, 0, 0, 1, 0, 1}, {118, -1, -1, -1, -1, -1, 0},
};
// 59 rows with the terminator at 58. Here no default differs from its reset, unlike the input and
// output lists. Rows 15 to 38 are plain 0-1 switches that automation does not record.
const Expected kRtnExpected[] = {
  {0, 0, 0, 0, 8, 0, 0}, {1, 0, 0, 0, 2, 0, 1}, {2, 0, 0, 0, 2, 0, 1},
  {3, 160, 160, 0, 320, 1, 1}, {4, 0, 0, 0, 0, 0, 0}, {5, 320, 320, 0, 400, 1, 1},
  {6, 0, 0, 0, 0, 0, 0}, {7, 0, 0, 0, 0, 0, 0}, {8, 0, 0, 0, 8, 0, 0},
  {9, 320, 320, 0, 320, 1, 1}, {10, 0, 0, 0, 3, 0, 1}, {11, 0, 0, 0, 1, 0, 1},  // 10: the phase
  {12, 0, 0, 0, 6, 0, 1}, {13, 0, 0, 0, 2, 0, 1}, {14, 0, 0, 0, 2, 0, 1},
  {15, 0, 0, 0, 1, 0, 0}, {16, 0, 0, 0, 1, 0, 0}, {17, 0, 0, 0, 1, 0, 0},
  {18, 0, 0, 0, 1, 0, 0}, {19, 0, 0, 0, 1, 0, 0}, {20, 0, 0, 0, 1, 0, 0},
  {21, 0, 0, 0, 1, 0, 0}, {22, 0, 0, 0, 1, 0, 0}, {23, 0, 0, 0, 1, 0, 0},
  {24, 0, 0, 0, 1, 0, 0}, {25, 0, 0, 0, 1, 0, 0}, {26, 0, 0, 0, 1, 0, 0},
  {27, 0, 0, 0, 1, 0, 0}, {28, 0, 0, 0, 1, 0, 0}, {29, 0, 0, 0, 1, 0, 0},
  {30, 0, 0, 0, 1, 0, 0}, {31, 0, 0, 0, 1, 0, 0}, {32, 0, 0, 0, 1, 0, 0},
  {33, 0, 0, 0, 1, 0, 0}, {34, 0, 0, 0, 1, 0, 0}, {35, 0, 0, 0, 1, 0, 0},
  {36, 0, 0, 0, 1, 0, 0}, {37, 0, 0, 0, 1, 0, 0}, {38, 0, 0, 0, 1, 0, 0},
  {39, 0xa000a0, 0xa000a0, 0, 0x1400140, 1, 1}, {40, 0, 0, 0, 400, 1, 1}, {41, 0, 0, 0, 400, 1, 1},
  {42, 0, 0, 0, 1, 0, 0}, {43, 0, 0, 0, 1, 0, 0}, {44, 0, 0, 0, 1, 0, 1},
  {45, 160, 160, 0, 320, 1, 1}, {46, 0, 0, 0, 0, 0, 0}, {47, 320, 320, 0, 400, 1, 1},
  {48, 0, 0, 0, 0, 0, 0}, {49, 0, 0, 0, 0, 0, 0}, {50, 0, 0, 0, 1, 0, 1},
  {51, 0, 0, 0, 1, 0, 1}, {52, 0, 0, 0, 1, 0, 1}, {53, 0, 0, 0, 1, 0, 1},
  {54, 0, 0, 0, 1, 0, 1}, {55, 0, 0, 0, 1, 0, 1}, {56, 0, 0, 0, 1, 0, 1},
  {57, 0, 0, 0, 1, 0, 1}, {58, -1, -1, -1, -1, -1, 0},
};
// 42 rows with the terminator at 41. Row 4 is the one place where an output's default, 1, differs
// from its reset, 0. The recorded rows are 0 to 3, 34, 36 and 40.
const Expected kOutputExpected[] = {
  {0, 0, 0, 0, 6, 0, 1}, {1, 0, 0, 0, 2, 0, 1}, {2, 0, 0, 0, 2, 0, 1},
  {3, 0, 0, 0, 2, 0, 1}, {4, 1, 0, 0, 1, 0, 0}, {5, 0, 0, 0, 1, 0, 0},
  {6, 0, 0, 0, 1, 0, 0}, {7, 0, 0, 0, 1, 0, 0}, {8, 0, 0, 0, 1, 0, 0},
  {9, 0, 0, 0, 1, 0, 0}, {10, 0, 0, 0, 1, 0, 0}, {11, 0, 0, 0, 1, 0, 0},
  {12, 0, 0, 0, 1, 0, 0}, {13, 0, 0, 0, 1, 0, 0}, {14, 0, 0, 0, 1, 0, 0},
  {15, 0, 0, 0, 1, 0, 0}, {16, 0, 0, 0, 1, 0, 0}, {17, 0, 0, 0, 1, 0, 0},
  {18, 0, 0, 0, 1, 0, 0}, {19, 0, 0, 0, 1, 0, 0}, {20, 0, 0, 0, 1, 0, 0},
  {21, 0, 0, 0, 1, 0, 0}, {22, 0, 0, 0, 1, 0, 0}, {23, 0, 0, 0, 1, 0, 0},
  {24, 0, 0, 0, 1, 0, 0}, {25, 0, 0, 0, 1, 0, 0}, {26, 0, 0, 0, 1, 0, 0},
  {27, 0, 0, 0, 1, 0, 0}, {28, 0, 0, 0, 1, 0, 0}, {29, 0, 0, 0, 1, 0, 0},
  {30, 0, 0, 0, 1, 0, 0}, {31, 0, 0, 0, 1, 0, 0}, {32, 0, 0, 0, 1, 0, 0},
  {33, 0, 0, 0, 1, 0, 0}, {34, 160, 160, 0, 320, 1, 1}, {35, 0, 0, 0, 0, 0, 0},
  {36, 320, 320, 0, 400, 1, 1}, {37, 0, 0, 0, 0, 0, 0}, {38, 0, 0, 0, 0, 0, 0},
  {39, 0, 0, 0, 1, 0, 0}, {40, 0, 0, 0, 1, 0, 1}, {41, -1, -1, -1, -1, -1, 0},
};


// Ties a mixer type to its rows. The count includes the terminator row, so it is one more than the
// number of usable parameters.
struct TypeCase { int type; const Expected* rows; int count; };
const TypeCase kTypes[] = {
  {kMixerInput, kInputExpected, (int)(sizeof kInputExpected / sizeof kInputExpected[0])},
  {kMixerRtn, kRtnExpected, (int)(sizeof kRtnExpected / sizeof kRtnExpected[0])},
  {kMixerOutput, kOutputExpected, (int)(sizeof kOutputExpected / sizeof kOutputExpected[0])},
};

// Walks the expected rows and the model's tables side by side, then checks that the columns after
// the terminator are zero, so a stale value there would show as well.
TEST(MixerParamTables, EveryParameterOfEveryTypeHoldsItsDefaultResetRangeAndFlags) {
  InitMixer();
  for (const TypeCase& t : kTypes) {
    // The terminator is an index and the count a length, hence the + 1: for inputs 118 + 1 = 119.
    // It is an ASSERT because the loops below take their bounds from this count.
    ASSERT_EQ(t.count, MixerParamTerminator(t.type) + 1);
    for (int i = 0; i < t.count; i++) {
      const Expected& e = t.rows[i];
      SCOPED_TRACE(testing::Message() << "type " << t.type << " param " << e.param);
      // Stops at the first misplaced row, since from there on the comparisons would set one
      // parameter against another.
      ASSERT_EQ(e.param, i);
      EXPECT_EQ(MixerDefaultTable[t.type][i], e.def);
      EXPECT_EQ(MixerParamRange.reset[t.type][i], e.reset);
      EXPECT_EQ(MixerParamRange.minimum[t.type][i], e.minimum);
      EXPECT_EQ(MixerParamRange.maximum[t.type][i], e.maximum);
      EXPECT_EQ(MixerParamRange.continuous[t.type][i], e.continuous);
      // The recorded flag is asked through the function and not read from a table, so the same
      // call also has to cope with the numbers after the terminator below.
      EXPECT_EQ(IsMixerParamRecorded(t.type, i), e.recorded);
    }
    // After the terminator: records of zeros, never recorded.
    for (int p = t.count; p < kMixerParamCount; p++) {
      SCOPED_TRACE(testing::Message() << "type " << t.type << " param " << p);
      EXPECT_EQ(MixerDefaultTable[t.type][p], 0);
      EXPECT_EQ(MixerParamRange.reset[t.type][p], 0);
      EXPECT_EQ(MixerParamRange.minimum[t.type][p], 0);
      EXPECT_EQ(MixerParamRange.maximum[t.type][p], 0);
      EXPECT_EQ(MixerParamRange.continuous[t.type][p], 0);
      EXPECT_EQ(IsMixerParamRecorded(t.type, p), 0);
    }
  }
  // Numbers outside the parameter list must answer 0 and not read beside the table. Parameter 1 is
  // recorded for inputs, Rtns and outputs alike, so the 0 for type 3 can only come from the type
  // being refused.
  EXPECT_EQ(IsMixerParamRecorded(kMixerInput, -1), 0);
  EXPECT_EQ(IsMixerParamRecorded(kMixerInput, 120), 0);
  EXPECT_EQ(IsMixerParamRecorded(3, 1), 0);
}

// Counts the differences over the whole of both tables. By the expected rows they are inputs 48,
// 53, 58, 63, 68, 73 and 74 and output 4, which makes eight.
TEST(MixerParamTables, DefaultsDifferFromResetInExactlyTheEightPostFxAndAssignPlaces) {
  int differences = 0;
  for (int t = 0; t < kMixerTypeCount; t++)
    for (int p = 0; p < kMixerParamCount; p++)
      if (MixerDefaultTable[t][p] != MixerParamRange.reset[t][p]) {
        differences++;
        // Both sides are checked, so a difference in the other direction, or with another value,
        // fails even when the total is still eight.
        EXPECT_EQ(MixerDefaultTable[t][p], 1) << t << "/" << p;
        EXPECT_EQ(MixerParamRange.reset[t][p], 0) << t << "/" << p;
      }
  EXPECT_EQ(differences, 8);
}

TEST(MixerParamTables, TheTablesHoldBeforeStartUp) {
  // Loaded by the static initialisation: code that runs before InitMixer
  // (the session model's own start-up) sees the ranges and the trim.
  EXPECT_EQ(MixerParamRange.maximum[kMixerInput][kInFader], 400);
  EXPECT_EQ(MixerParamRange.maximum[kMixerOutput][kOutTerminator], -1);
  // -1 in the automated table means that no automation value is in force. Zero could not serve as
  // that mark, because it lies inside most parameter ranges.
  EXPECT_EQ(MixerParams.automated[0][0], -1);
}

// Common start for the model tests. Tests here swap strips, select channels, run the engine state
// and write into the mixer tables directly, so these shared globals are put back before the next
// test.
class MixerModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentEngineState = kEngineIdle;
    AutomationWriteEnabled = 0;
    ResetMixerChannelOrder();
    std::memset(&MixerSelection, 0, sizeof MixerSelection);
    InitMixer();
  }
};

// Covers the full rows and not just the usable parameters. The layout it relies on is inputs on
// channels 0 to 23, Rtns on 24 to 29 and outputs on 30 to 37.
TEST_F(MixerModelTest, StartUpGivesEveryChannelItsTypeDefaults) {
  for (int c = 0; c < kMixerChannelCount; c++) {
    int t = MixerChannelTypeOf[c];
    // The type table and the function must agree, since the expectations below are chosen by the
    // type read here.
    ASSERT_EQ(t, MixerChannelTypeOfChannel(c));
    for (int p = 0; p < kMixerParamCount; p++) {
      SCOPED_TRACE(testing::Message() << "channel " << c << " param " << p);
      // Three zones: the type's default below the terminator, -1 at it and 0 after it. For a Rtn
      // that is the table for 0 to 57, -1 at 58 and 0 from 59 on.
      int def = p < MixerParamTerminator(t) ? MixerDefaultTable[t][p] : p == MixerParamTerminator(t) ? -1 : 0;
      ASSERT_EQ(MixerParams.staticMix[c][p], def);
      ASSERT_EQ(MixerParams.live[c][p], def);
      ASSERT_EQ(MixerParams.shown[c][p], def);
      ASSERT_EQ(EngineMixerParams[c][p], def);
      // The trim is set against the reset column and not the default one, and here the terminator
      // is included, where the reset table itself holds -1.
      ASSERT_EQ(MixerParams.trim[c][p], p <= MixerParamTerminator(t) ? MixerParamRange.reset[t][p] : 0);
      ASSERT_EQ(MixerParams.automated[c][p], -1);
      ASSERT_EQ(MixerParams.residue[c][p], 0);
    }
  }
  // The two names are one block of memory. What the setter writes through one is what the engine
  // side reads through the other, with no copying step between them.
  EXPECT_EQ(&EngineMixerParams[0][0], &MixerParams.engineCopy[0][0]);
  // Every input on output 1, every output feeding output 1, output 1 on its own pair.
  for (int c = 0; c < 24; c++) EXPECT_EQ(MixerParams.staticMix[c][kInOutAssign1], 1);
  for (int c = 30; c < 38; c++) EXPECT_EQ(MixerParams.staticMix[c][kOutDeviceAssign1], 1);
  // A flag tells whether an output sits on the device pair of its own number. With every output on
  // pair 1 at the start, this is true of output 1 alone.
  EXPECT_EQ(ReservedOutputFlags[0], 1);
  for (int n = 1; n < 8; n++) EXPECT_EQ(ReservedOutputFlags[n], 0);
  // The trim starts from the reset column: the post-FX switches are 0 there, 1 in the mix.
  EXPECT_EQ(MixerParams.trim[5][48], 0);
  EXPECT_EQ(MixerParams.staticMix[5][48], 1);
  for (int l = 0; l < kMixerLabelCount; l++) EXPECT_EQ(MixerLabels[l][0], 0);
}

// Dirties one parameter in five tables and one label, then expects a second InitMixer to undo it
// all. The odd values 17, 4 and 9 cannot be mistaken for the defaults 320, -1 and 0.
TEST_F(MixerModelTest, StartUpAgainPutsBackWhateverASessionChanged) {
  MixerParams.staticMix[3][kInFader] = 17;
  MixerParams.live[3][kInFader] = 17;
  MixerParams.automated[3][kInFader] = 17;
  MixerParams.residue[3][kInFader] = 4;
  MixerParams.trim[3][kInFader] = 9;
  // Label 40 lies past the last channel, 37, so clearing the labels channel by channel would miss
  // it.
  std::strcpy(MixerLabels[40], "Verb");
  InitMixer();
  EXPECT_EQ(MixerParams.staticMix[3][kInFader], 320);
  EXPECT_EQ(MixerParams.live[3][kInFader], 320);
  EXPECT_EQ(MixerParams.automated[3][kInFader], -1);
  EXPECT_EQ(MixerParams.residue[3][kInFader], 0);
  EXPECT_EQ(MixerParams.trim[3][kInFader], 320);
  EXPECT_EQ(MixerLabels[40][0], 0);
}

// The reset restores the static mix, the residue, the labels and the reserved flags, but leaves
// the live values where they were.
TEST_F(MixerModelTest, ResetAllChannelsWritesTheStaticMixAndResidueOnly) {
  MixerParams.staticMix[30][kOutDeviceAssign1] = 0;
  MixerParams.staticMix[33][kOutDeviceAssign1 + 3] = 1;
  MixerParams.staticMix[26][kRtnFader] = 12;
  MixerParams.live[26][kRtnFader] = 12;
  MixerParams.residue[26][kRtnFader] = -3;
  std::strcpy(MixerLabels[2], "Kick");
  // The static mix was written directly, so the flags are stale until this call. The two checks
  // after it confirm the changed start: output 1 off its own pair, output 4 on pair 4.
  UpdateReservedOutputFlags();
  EXPECT_EQ(ReservedOutputFlags[0], 0);
  EXPECT_EQ(ReservedOutputFlags[3], 1);
  ResetAllMixerChannels();
  EXPECT_EQ(MixerParams.staticMix[26][kRtnFader], 320);
  EXPECT_EQ(MixerParams.residue[26][kRtnFader], 0);
  EXPECT_EQ(MixerParams.live[26][kRtnFader], 12);   // the caller re-syncs live
  EXPECT_EQ(MixerLabels[2][0], 0);
  // The reset has to work out the flags again itself: the test makes no second update call before
  // reading them.
  EXPECT_EQ(ReservedOutputFlags[0], 1);
  EXPECT_EQ(ReservedOutputFlags[3], 0);
}

// One bad value for each way a stored number can go wrong: unset, below the minimum, above the
// maximum and a packed pair with one bad half. Good values beside them must survive.
TEST_F(MixerModelTest, UnsetStaticValuesReadFromAFileBecomeZeroAndOthersKeepToTheirRange) {
  MixerParams.staticMix[3][kInFader] = -1;
  MixerParams.staticMix[37][kOutTerminator] = -1;
  MixerParams.staticMix[10][kInPan] = -2;           // would index the pan table before its start
  MixerParams.staticMix[11][kInFader] = 5000;       // and the level table past its end
  MixerParams.staticMix[12][kInXYPan] = 0x7FFF0010;  // X out of range, Y in range
  MixerParams.staticMix[25][kRtnFader] = 401;
  MixerParams.staticMix[6][kInPhase] = 3;           // "R Only": the phase menu's states, past its 0-1 record
  MixerParams.staticMix[7][kInPhase] = 9;
  MixerParams.staticMix[26][kRtnPhase] = 2;         // "L Only"
  MixerParams.live[3][kInFader] = -1;
  ClearUnsetMixerValues();
  // An unset value becomes 0, not the fader's default of 320.
  EXPECT_EQ(MixerParams.staticMix[3][kInFader], 0);
  EXPECT_EQ(MixerParams.staticMix[37][kOutTerminator], 0);
  EXPECT_EQ(MixerParams.staticMix[10][kInPan], 0);
  EXPECT_EQ(MixerParams.staticMix[11][kInFader], 400);
  // The halves are held separately: 0x7FFF is cut to 320 while 0x10 stays 16. Limiting the whole
  // number to the maximum 0x1400140 would also have turned the Y of 16 into 320.
  EXPECT_EQ(MixerParams.staticMix[12][kInXYPan], (320 << 16) | 0x10);
  EXPECT_EQ(MixerParams.staticMix[25][kRtnFader], 400);
  EXPECT_EQ(MixerParams.staticMix[6][kInPhase], 3);
  // 9 is cut to the phase's top state, 3, while the 3 of channel 6 passes unchanged, so the limit
  // itself is a valid state.
  EXPECT_EQ(MixerParams.staticMix[7][kInPhase], 3);
  EXPECT_EQ(MixerParams.staticMix[26][kRtnPhase], 2);
  EXPECT_EQ(MixerParams.staticMix[4][kInFader], 320);
  EXPECT_EQ(MixerParams.live[3][kInFader], -1);    // only the static mix
}

TEST_F(MixerModelTest, ReservedFlagsFollowEachOutputsOwnPairInTheStaticMix) {
  struct Case { int output, assign, value, flag; };
  // The flag of output n depends on one cell, its assign number n. The third case gives output 5
  // an assign that is not its own, and its flag must stay 0.
  const Case cases[] = {
    {0, 0, 0, 0},    // output 1 off its own pair
    {2, 2, 1, 1},    // output 3 on pair 3
    {4, 0, 1, 0},    // output 5 feeding output 1 only
    {7, 7, 1, 1},    // output 8 on pair 8
  };
  for (const Case& c : cases) MixerParams.staticMix[30 + c.output][kOutDeviceAssign1 + c.assign] = c.value;
  MixerParams.live[31][kOutDeviceAssign1 + 1] = 1;   // the live value does not count
  UpdateReservedOutputFlags();
  for (const Case& c : cases) EXPECT_EQ(ReservedOutputFlags[c.output], c.flag) << c.output;
  // Output 2 was put on its own pair in the live table only, so its flag does not rise.
  EXPECT_EQ(ReservedOutputFlags[1], 0);
}

// The alternating start values put twelve assigns on, the wanted one among them, so both the
// clearing and the final setting have something to do.
TEST_F(MixerModelTest, ReservingAnOutputLeavesItOnItsOwnPairOnly) {
  for (int k = 0; k < 24; k++) MixerParams.staticMix[33][kOutDeviceAssign1 + k] = k % 2;
  int calls = QueueControllerOutCalls;
  ReserveOutputChannel(3);
  for (int k = 0; k < 24; k++) {
    EXPECT_EQ(MixerParams.staticMix[33][kOutDeviceAssign1 + k], k == 3 ? 1 : 0) << k;
    EXPECT_EQ(MixerParams.live[33][kOutDeviceAssign1 + k], k == 3 ? 1 : 0) << k;
  }
  EXPECT_EQ(ReservedOutputFlags[3], 1);
  // Output 1 is still on its own pair from the defaults. Reserving output 4 must add a flag and
  // not move the one that was there.
  EXPECT_EQ(ReservedOutputFlags[0], 1);
  // Assign 3 is written twice, first to 0 with the others and then to 1, which is why the count is
  // 25 and not 24.
  EXPECT_EQ(QueueControllerOutCalls - calls, 25);   // 24 cleared assigns, then the own pair
  EXPECT_EQ(MixerParams.staticMix[32][kOutDeviceAssign1], 1);   // other outputs untouched
  // Outside 0-7 nothing changes.
  ReserveOutputChannel(8);
  ReserveOutputChannel(-1);
  EXPECT_EQ(QueueControllerOutCalls - calls, 25);
}

TEST_F(MixerModelTest, ClearOutputAssignsWorksInStripPositionsAndOnOutputsOnly) {
  // Strip 5 shows output channel 35, strip 35 shows input 5.
  MixerStripOrder[5] = 35;
  MixerStripOrder[35] = 5;
  MixerParams.staticMix[35][kOutDeviceAssign1 + 5] = 1;
  MixerParams.staticMix[5][kInOutAssign1] = 1;
  ClearOutputAssigns(5);
  for (int k = 0; k < 24; k++) EXPECT_EQ(MixerParams.staticMix[35][kOutDeviceAssign1 + k], 0) << k;
  EXPECT_EQ(MixerParams.staticMix[35][kOutXYDest1], 0);
  // The pan keeps its default of 160, so the clearing does not spill over the rest of the output's
  // row.
  EXPECT_EQ(MixerParams.staticMix[35][kOutPan], 160);
  int calls = QueueControllerOutCalls;
  ClearOutputAssigns(35);   // an input strip
  // 38 is one past the last strip and -1 one before the first. Neither may index the order table
  // or queue a controller message.
  ClearOutputAssigns(38);
  ClearOutputAssigns(-1);
  EXPECT_EQ(QueueControllerOutCalls, calls);
  EXPECT_EQ(MixerParams.staticMix[5][kInOutAssign1], 1);
}

// The copy works between two bare rows, so the source needs no channel of its own. The channel
// number serves to accept or refuse the call.
TEST_F(MixerModelTest, BlendMode100CopiesAllButTheFxSwitches) {
  int32_t source[kMixerParamCount];
  // A different number for each parameter shows that a value landed in its own column. The numbers
  // lie above most ranges, so the test also pins that they are copied without being limited.
  for (int p = 0; p < kMixerParamCount; p++) source[p] = 1000 + p;
  // The two switches get different values, so keeping one in the other's place would be noticed.
  MixerParams.staticMix[7][kInFxPreSw] = 1;
  MixerParams.staticMix[7][kInFxPostSw] = 2;
  CopyMixerChannelSettings(7, 0, MixerParams.staticMix[7], source, 100);
  for (int p = 0; p < kMixerParamCount; p++) {
    if (p == kInFxPreSw) EXPECT_EQ(MixerParams.staticMix[7][p], 1);
    else if (p == kInFxPostSw) EXPECT_EQ(MixerParams.staticMix[7][p], 2);
    else EXPECT_EQ(MixerParams.staticMix[7][p], 1000 + p) << p;
  }
  EXPECT_EQ(MixerParams.staticMix[8][kInFader], 320);
  // Other modes, channels that are no inputs and missing rows do nothing.
  int32_t before[kMixerParamCount];
  // One saved copy covers the four refused calls below: another mode, a Rtn channel, no source and
  // no destination. Any write by one of them breaks the final comparison.
  std::memcpy(before, MixerParams.staticMix[8], sizeof before);
  CopyMixerChannelSettings(8, 0, MixerParams.staticMix[8], source, 101);
  CopyMixerChannelSettings(24, 0, MixerParams.staticMix[8], source, 100);
  CopyMixerChannelSettings(8, 0, MixerParams.staticMix[8], nullptr, 100);
  CopyMixerChannelSettings(8, 0, nullptr, source, 100);
  EXPECT_EQ(std::memcmp(before, MixerParams.staticMix[8], sizeof before), 0);
}

// Adds the session tables to the model, because this blend mode appends automation entries instead
// of changing the mix.
class MixerBlendAutomationTest : public MixerModelTest {
 protected:
  void SetUp() override {
    MixerModelTest::SetUp();
    ASSERT_EQ(AllocEdlTables(), 0);
  }
  void TearDown() override { FreeEdlTables(); }
};

TEST_F(MixerBlendAutomationTest, BlendMode103AppendsTheDifferencesOfRecordedParameters) {
  int32_t source[kMixerParamCount];
  // Starting from a copy of the channel's own mix means the lines below are the only differences
  // the blend can find.
  std::memcpy(source, MixerParams.staticMix[2], sizeof source);
  source[kInFader] = 300;          // recorded: an entry
  source[kInPan] = 40;             // recorded: an entry
  source[kInAttenuator] = 320;     // equal to the destination: none
  source[kInSource] = 3;           // never recorded
  source[kInFxPreSw] = 1;          // belongs to the patches
  source[kInOutAssign1 + 5] = 1;   // never recorded
  source[kInSolo] = 1;             // never recorded
  source[kInKeyListen] = 1;        // never recorded
  source[kInLabel] = 7;            // no value
  int32_t before[kMixerParamCount];
  std::memcpy(before, MixerParams.staticMix[2], sizeof before);
  CopyMixerChannelSettings(2, 44100, MixerParams.staticMix[2], source, 103);
  EXPECT_EQ(std::memcmp(before, MixerParams.staticMix[2], sizeof before), 0);   // nothing copied
  // Nine parameters were set, but just the pan and the fader are both different and recorded. The
  // list follows parameter numbers and not the order in which the test set them.
  ASSERT_EQ(EdlTables.automationCount[2], 2);   // in parameter order: pan (104), fader (106)
  const AutomationEntry& fader = EdlTables.automation[2][1];
  EXPECT_EQ(fader.kind, 5);
  EXPECT_EQ(fader.position, 44100u);
  EXPECT_EQ(fader.live, 0);
  EXPECT_EQ(fader.dataType, kInFader);
  EXPECT_EQ(fader.value, 300);
  // The limits in the entry are the parameter's range: 0 to 400 for the fader and 0 to 320 for the
  // pan.
  EXPECT_EQ(fader.minimum, 0);
  EXPECT_EQ(fader.maximum, 400);
  EXPECT_EQ(fader.slope, 1);
  const AutomationEntry& pan = EdlTables.automation[2][0];
  EXPECT_EQ(pan.dataType, kInPan);
  EXPECT_EQ(pan.value, 40);
  EXPECT_EQ(pan.maximum, 320);
  // An entry of kind -1 closes the list and is not counted, so it sits at the index equal to the
  // count.
  EXPECT_EQ(EdlTables.automation[2][2].kind, -1);
  for (int c = 0; c < kMixerChannelCount; c++) {
    if (c != 2) { EXPECT_EQ(EdlTables.automationCount[c], 0) << c; }
  }
  // While a transport runs the entries are marked live.
  CurrentEngineState = kEngineMtPlay;
  source[kInFader] = 200;
  CopyMixerChannelSettings(2, 88200, MixerParams.staticMix[2], source, 103);
  CurrentEngineState = kEngineIdle;
  // The first blend left the static mix alone, so the pan of 40 still differs and is appended
  // again beside the new fader value. That makes 2 + 2 entries, with the second fader at index 3.
  ASSERT_EQ(EdlTables.automationCount[2], 4);
  EXPECT_EQ(EdlTables.automation[2][3].live, 1);
  EXPECT_EQ(EdlTables.automation[2][3].value, 200);
}

// ---------------------------------------------------------------------------
// Labels: the real message box, answered by a second thread.

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// Waits for the message box to appear, 500 tries 10 ms apart or about five seconds, and returns
// null if it never does.
HWND FindOwnBox() {
  for (int i = 0; i < 500; ++i) {
    for (HWND w = FindWindowExA(nullptr, nullptr, "KELVARION_MESSAGE", "WARNING!"); w;
         w = FindWindowExA(nullptr, w, "KELVARION_MESSAGE", "WARNING!")) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      // Another process may own a window of the same class and title, hence the process check. The
      // visibility check keeps the key from being sent to a box that is not yet shown.
      if (pid == GetCurrentProcessId() && IsWindowVisible(w)) return w;
    }
    Sleep(10);
  }
  return nullptr;
}

// Builds just enough of the program for a real message box: its window class, a main window and a
// screen size. This is done once for the suite, while the labels are filled again for each test.
class MixerLabelsTest : public MixerModelTest {
 protected:
  static void SetUpTestSuite() {
    HINSTANCE inst = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC | CS_SAVEBITS | CS_BYTEALIGNCLIENT;
    wc.lpfnWndProc = PopupWndProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "KELVARION_MESSAGE";
    RegisterClassA(&wc);
    // The same structure is registered twice. Style, procedure and name change for the second
    // class, and the instance and cursor carry over.
    wc.style = 0;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "MIXER_LABELS_TEST";
    RegisterClassA(&wc);
    Shell.mainWindow = CreateWindowExA(0, "MIXER_LABELS_TEST", "Ostrevan", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100,
                                       nullptr, nullptr, inst, nullptr);
    Shell.screen.width = 1280;
    Shell.screen.height = 1024;
  }
  void SetUp() override {
    MixerModelTest::SetUp();
    // Numbered texts let a test tell which label was lost, not just how many.
    for (int l = 0; l < kMixerLabelCount; l++) std::snprintf(MixerLabels[l], kMixerLabelBytes, "Label %d", l);
  }
  // Runs the command while a second thread answers its box with the key;
  // returns the box's text.
  std::string Answer(void (*command)(int), WPARAM key) {
    // Written by the second thread and read after the join, which orders the two accesses without
    // a lock.
    std::string text;
    // The thread has to be running before the command starts, because the command does not return
    // until its box has been answered.
    std::thread user([&] {
      HWND box = FindOwnBox();
      // With no box found the text stays empty, and the caller's comparison with the question
      // fails.
      if (!box) return;
      HWND child = FindWindowExA(box, nullptr, "Static", nullptr);
      char buffer[256] = {};
      // The child belongs to the other thread, so reading its text sends it a message and waits
      // for the box's message loop to answer.
      if (child) GetWindowTextA(child, buffer, sizeof buffer);
      text = buffer;
      // The key is posted to the thread that runs the box, so this thread does not wait while the
      // box closes.
      PostMessageA(box, WM_KEYDOWN, key, 0);
    });
    command(1);
    user.join();
    return text;
  }
};

// Escape is tried first, while there are still labels to lose. The same call with Return then
// shows that the command does clear them.
TEST_F(MixerLabelsTest, ClearAllAsksAndCancelKeepsEveryLabel) {
  EXPECT_EQ(Answer(ClearAllMixerLabels, VK_ESCAPE), "Clear All Mixer Labels!\nAre You Sure?");
  for (int l = 0; l < kMixerLabelCount; l++) EXPECT_EQ(std::string(MixerLabels[l]), "Label " + std::to_string(l));
  EXPECT_EQ(Answer(ClearAllMixerLabels, VK_RETURN), "Clear All Mixer Labels!\nAre You Sure?");
  for (int l = 0; l < kMixerLabelCount; l++) EXPECT_EQ(MixerLabels[l][0], 0) << l;
}

TEST_F(MixerLabelsTest, ClearSelectedEmptiesOnlySelectedChannelsAndNeverTheAuxMasters) {
  EXPECT_EQ(Answer(ClearSelectedMixerLabels, VK_RETURN), "Clear Selected Mixer Labels!\nAre You Sure?");
  // Confirming with no channel selected still asks the question but clears nothing.
  for (int l = 0; l < kMixerLabelCount; l++) EXPECT_NE(MixerLabels[l][0], 0) << l;   // nothing selected
  MixerSelection.selected[4] = 1;
  MixerSelection.selected[26] = 1;   // Rtn 3: its channel label, not aux master 3's
  // The flags are written directly, so the count has to be set to match them.
  MixerSelection.count = 2;
  Answer(ClearSelectedMixerLabels, VK_ESCAPE);
  EXPECT_NE(MixerLabels[4][0], 0);
  Answer(ClearSelectedMixerLabels, VK_RETURN);
  // Compares two truths per label: it is empty exactly when it is 4 or 26. A label cleared too
  // many fails just like one too few.
  for (int l = 0; l < kMixerLabelCount; l++) EXPECT_EQ(MixerLabels[l][0] == 0, l == 4 || l == 26) << l;
}

TEST_F(MixerLabelsTest, WithoutConfirmNothingIsAsked) {
  // No second thread is running here, so a box would never be answered and the test would hang at
  // this call.
  ClearAllMixerLabels(0);
  for (int l = 0; l < kMixerLabelCount; l++) EXPECT_EQ(MixerLabels[l][0], 0) << l;
}

}  // namespace
