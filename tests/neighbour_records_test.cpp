// The records the shell, session and engine share with the editing, mixing
// and plug-in subsystems: sizes and offsets (most are static_asserts in the
// headers) and the start-up state of the mixer model and the editing records.
#include <gtest/gtest.h>
#include <cstring>
#include "editing/editing_services.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "shell/worker_threads.h"

static_assert(sizeof(FxHostBlock) == 516, "");
static_assert(offsetof(FxHostBlock, blockBytes) == 236, "");
static_assert(sizeof(MixerLabels) == 1056, "");
// 38 channels by 120 parameters at four bytes each makes 18240 bytes. A change to either dimension
// or to the element type stops the build here, before any test can run.
static_assert(sizeof(MixerParams.engineCopy) == 38 * 120 * 4, "");
static_assert(sizeof(LocatePointTable) == 1560, "");

TEST(MixerModel, DefaultAndRangeTablesHoldEachParametersValues) {
  struct Row { int type, param, def, reset, minimum, maximum, continuous; };
  // The pan rows hold two 16-bit halves in one integer: 0xA000A0 is 160 in each half, and the
  // maximum 0x1400140 is 320 in each. That matches the single-value output pan, whose centre is
  // 160 in a range of 0 to 320. Terminator rows hold -1 in all five tables.
  const Row rows[] = {
    {kMixerInput, kInSource, 0, 0, 0, 8, 0},
    {kMixerInput, kInAttenuator, 320, 320, 0, 320, 1},
    {kMixerInput, kInPhase, 0, 0, 0, 3, 0},   // the phase menu's four states
    {kMixerInput, 6, 193, 193, 1, 243, 1},     // Eq-5 Freq
    {kMixerInput, 18, 13, 13, 1, 243, 1},      // Eq-1 Freq
    {kMixerInput, 17, 14, 14, 0, 29, 1},       // Eq-1 Q
    {kMixerInput, kInGateRelease, 48, 48, 0, 73, 1},
    {kMixerInput, kInCompRatio, 2, 2, 0, 20, 1},
    {kMixerInput, kInCompGain, 320, 320, 0, 400, 1},
    {kMixerInput, 48, 1, 0, 0, 1, 0},          // aux 1 post FX: default on, reset off
    {kMixerInput, 73, 1, 0, 0, 1, 0},          // aux 6 post FX
    {kMixerInput, kInOutAssign1, 1, 0, 0, 1, 0},
    {kMixerInput, kInOutAssign1 + 1, 0, 0, 0, 1, 0},
    {kMixerInput, kInXYPan, 0xA000A0, 0xA000A0, 0, 0x1400140, 1},
    {kMixerInput, kInFader, 320, 320, 0, 400, 1},
    {kMixerInput, kInTerminator, -1, -1, -1, -1, -1},
    {kMixerRtn, kRtnAuxMasterFader, 320, 320, 0, 400, 1},
    {kMixerRtn, kRtnXYPan, 0xA000A0, 0xA000A0, 0, 0x1400140, 1},
    {kMixerRtn, kRtnOutAssign1, 0, 0, 0, 1, 0},
    {kMixerRtn, kRtnTerminator, -1, -1, -1, -1, -1},
    {kMixerOutput, kOutDeviceAssign1, 1, 0, 0, 1, 0},
    {kMixerOutput, kOutPan, 160, 160, 0, 320, 1},
    {kMixerOutput, kOutFader, 320, 320, 0, 400, 1},
    {kMixerOutput, kOutTerminator, -1, -1, -1, -1, -1},
    {kMixerOutput, kOutTerminator + 1, 0, 0, 0, 0, 0},   // after the terminator: zeros
  };
  for (const Row& r : rows) {
    // EXPECT failures don't end the loop, so the trace tells which row a failure belongs to.
    SCOPED_TRACE(testing::Message() << "type " << r.type << " param " << r.param);
    EXPECT_EQ(MixerDefaultTable[r.type][r.param], r.def);
    EXPECT_EQ(MixerParamRange.reset[r.type][r.param], r.reset);
    EXPECT_EQ(MixerParamRange.minimum[r.type][r.param], r.minimum);
    EXPECT_EQ(MixerParamRange.maximum[r.type][r.param], r.maximum);
    EXPECT_EQ(MixerParamRange.continuous[r.type][r.param], r.continuous);
  }
}

TEST(MixerModel, DefaultsDifferFromResetInExactlyEightPlaces) {
  int differences = 0;
  // The loops cover the full width of both tables, terminators and trailing entries included. Four
  // of the eight differences appear as rows in the test above, each with default 1 and reset 0.
  for (int t = 0; t < kMixerTypeCount; t++)
    for (int p = 0; p < kMixerParamCount; p++)
      differences += MixerDefaultTable[t][p] != MixerParamRange.reset[t][p];
  EXPECT_EQ(differences, 8);
}

TEST(MixerModel, InitMixerGivesEveryChannelItsTypeDefaults) {
  InitMixer();
  for (int c = 0; c < kMixerChannelCount; c++) {
    int t = MixerChannelTypeOf[c];
    // The type picks the table row for every check below, so a disagreement between the lookup
    // array and the function ends the test at once.
    ASSERT_EQ(t, MixerChannelTypeOfChannel(c));
    for (int p = 0; p < MixerParamTerminator(t); p++) {
      ASSERT_EQ(MixerParams.staticMix[c][p], MixerDefaultTable[t][p]) << c << "/" << p;
      ASSERT_EQ(MixerParams.live[c][p], MixerDefaultTable[t][p]) << c << "/" << p;
      ASSERT_EQ(EngineMixerParams[c][p], MixerDefaultTable[t][p]) << c << "/" << p;
      // Trim starts from the reset table, not the default table. For input parameter 48 the static
      // mix therefore starts at 1 while its trim starts at 0.
      ASSERT_EQ(MixerParams.trim[c][p], MixerParamRange.reset[t][p]) << c << "/" << p;
      // Zero can't serve as the empty mark because it is a legal value for many parameters, such
      // as a fader at its minimum.
      ASSERT_EQ(MixerParams.automated[c][p], -1) << c << "/" << p;
    }
  }
  // Equal addresses show that both names reach the same storage, so a write through one is seen
  // through the other.
  EXPECT_EQ(&EngineMixerParams[0][0], &MixerParams.engineCopy[0][0]);
  // Output 30 feeds its own device pair; the other outputs feed output 30.
  EXPECT_EQ(ReservedOutputFlags[0], 1);
  for (int n = 1; n < 8; n++) EXPECT_EQ(ReservedOutputFlags[n], 0);
  EXPECT_EQ(MixerLabels[43][0], 0);
}

TEST(MixerModel, UnsetStaticValuesBecomeZero) {
  InitMixer();
  // The value becomes 0, the fader's minimum, and not its default of 320. Channel 4 is checked as
  // well to show that values already set are left alone.
  MixerParams.staticMix[3][kInFader] = -1;
  ClearUnsetMixerValues();
  EXPECT_EQ(MixerParams.staticMix[3][kInFader], 0);
  EXPECT_EQ(MixerParams.staticMix[4][kInFader], 320);
}

// The index is a fader value in quarter steps around 320: (310 - 320) / 4 gives -2.50 and (400 -
// 320) / 4 gives +20.00. Index 0 breaks the pattern and reads -inf instead of -80.
TEST(MixerModel, LevelNames) {
  EXPECT_STREQ(MixerLevelNames[0], "-inf");
  EXPECT_STREQ(MixerLevelNames[1], "-79.75");
  EXPECT_STREQ(MixerLevelNames[310], "-02.50");
  EXPECT_STREQ(MixerLevelNames[320], " 00.00");
  EXPECT_STREQ(MixerLevelNames[400], "+20.00");
}

TEST(MixerModel, StripOrderStartsAsIdentity) {
  for (int c = 0; c < kMixerChannelCount; c++) EXPECT_EQ(GetMixerStripOfChannel(c), c);
  // 38 is the first number past the last channel, and the lookup answers -1 for it.
  EXPECT_EQ(GetMixerStripOfChannel(38), -1);
}

TEST(EditingRecords, StartInTheirResetState) {
  for (int r = 0; r < kMtRowCount; r++) EXPECT_EQ(FindMtRowOfTrack(r), r);
  // A track without a row yields the row count, unlike the mixer strip lookup with its -1, so
  // callers must compare with kMtRowCount before indexing.
  EXPECT_EQ(FindMtRowOfTrack(39), kMtRowCount);
  EXPECT_EQ(MtView.samplesPerPixel, 4096u);
  EXPECT_EQ(MtCursorLineX, -1);
  for (int i = 0; i < kLocatePointCount; i++) {
    EXPECT_EQ(LocatePointTable.position[i], 0xFFFFFFFFu);
    EXPECT_STREQ(LocatePointTable.name[i], i < 4 ? "Temp" : "");
  }
  EXPECT_EQ(ControlTrackTriggerMap.cue[60], -1);
}

TEST(EditingRecords, LookupsFindNoEntryOnAnEmptyTrack) {
  MtEntryInfo info;
  // The 0x55 fill matches none of the expected values, so a field the lookup failed to write would
  // show up as a failure.
  std::memset(&info, 0x55, sizeof info);
  FindMtEntryAt(-1, 0, 1000, &info);
  EXPECT_EQ(info.region, -1);
  // An empty track reports both flags together with region -1: the position lies before any entry
  // and the list is already at its end.
  EXPECT_EQ(info.beforeStart, 1);
  EXPECT_EQ(info.endOfList, 1);
  EXPECT_EQ(info.atStart, 0);
  // Placements are the real operations now (mt_entry_operations_test).
  EXPECT_EQ(IsRegionUsedByMtEntries(0), 0);
}

TEST(PlugInRecords, PatchesStartEmptyAndTheHostBlockExists) {
  // The next line writes through this pointer, so a null must end the test here.
  ASSERT_NE(FxHost, nullptr);
  FxHost->blockBytes = 4096;   // the engine writes it before each patch
  for (int p = 0; p < kMixerChannelCount; p++) {
    // Multiplying by kFxSlotsPerPatch lands on the first slot of each patch; the remaining slots
    // aren't examined.
    EXPECT_EQ(FxPrePatchSlots.plugIn[p * kFxSlotsPerPatch], -1);
    EXPECT_EQ(FxPostPatchSlots.plugIn[p * kFxSlotsPerPatch], -1);
  }
  for (int p = 0; p < kOutputTracks; p++) EXPECT_EQ(FxFResPatchSlots.plugIn[p * kFxSlotsPerPatch], -1);
  EXPECT_EQ(FxPlugInRemap[123], 123);
  EXPECT_EQ(BufferLengthPlugIn, -1);
  EXPECT_EQ(ClearBufferLengthPlugInFlag(), -1);
  EXPECT_TRUE(IsMissingFxPlugIn(0x80000));
  EXPECT_FALSE(IsMissingFxPlugIn(499));
}
