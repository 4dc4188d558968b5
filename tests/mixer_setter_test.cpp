// The mixer setter and its engine hand-off, solo accounting, the fader taper
// and controller conversions, and the automation writers, clean-up, chase
// and playback, on the program's own model, engine gain words and session
// tables.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>
#include "editing/editing_services.h"
#include "engine/gain_loader.h"
#include "engine/run_setup.h"
#include "engine/engine_state.h"
#include "engine/mixer_control_to_engine.h"
#include "mixer/automation_entries.h"
#include "mixer/fader_taper.h"
#include "mixer/mixer_setter.h"
#include "mixer/strip_order_and_solo.h"
#include "plugins/plugin_services.h"
#include "resources/resource_ids.h"
#include "session/edl_tables.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"

namespace {

// Start for the tests that need the model, the session tables and the engine words together. The
// slopes set here are fixed numbers that expected values further down depend on, such as the fader
// slope of 1000 and the mute slope of 200.
class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentEngineState = kEngineIdle;
    AutomationWriteEnabled = OffsetMode = RelativeOffsetMode = DisableAutomation = 0;
    SoloWriteThrough = 0;
    ResetMixerChannelOrder();
    std::memset(&MixerSelection, 0, sizeof MixerSelection);
    InitMixer();
    Working.soloMode = 0;
    Working.muteSlope = 200;
    Working.faderSlope = 1000;
    Working.panSlope = 1324;
    // Equal marks mean that there is no marked area. With a real one, a write is moved to mark in
    // and gains a second entry at mark out.
    MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
    ASSERT_EQ(AllocEdlTables(), 0);
    ClearEdlTables();
    // The test's own thread stands for the interface thread. The test of the full list needs this,
    // as its writer then counts as another thread.
    WorkerControl.uiThreadId = GetCurrentThreadId();
  }
  void TearDown() override {
    // A test that stops at a failed ASSERT during play would leave the transport state running, so
    // it is set to idle before the tables are freed.
    CurrentEngineState = kEngineIdle;
    FreeEdlTables();
  }
};

// ---------------------------------------------------------------------------
// Setter

struct SetterCase {
  const char* name;
  // The automated column is the value placed in the automated table before the move, with -1 for
  // none. The other four columns switch a mode on or off.
  int offset, write, soloThrough, automated, running;
  // -2 is used for unchanged because -1 already has a meaning of its own in the mixer tables.
  int live, staticMix, trim, engine;   // -2: unchanged
};

TEST_F(MixerTest, TheSetterStoresWhereItsModesSayAndHandsTheEngineItsValue) {
  // Without automation or writing, a move belongs to the static mix. Automation on the parameter
  // or writing switched on keeps it out of there, unless solo write-through sends it back in.
  // Offset mode stores it in the trim instead, and the engine copy changes only while playing.
  const SetterCase cases[] = {
    {"write off, no automation", 0, 0, 0, -1, 0, 300, 300, -2, -2},
    {"write off, automation present", 0, 0, 0, 250, 0, 300, -2, -2, -2},
    {"write on", 0, 1, 0, -1, 0, 300, -2, -2, -2},
    {"write on, solo write-through", 0, 1, 1, -1, 0, 300, 300, -2, -2},
    {"offset mode", 1, 0, 0, -1, 0, 300, -2, 300, -2},
    {"playing", 0, 0, 0, -1, 1, 300, 300, -2, 300},
    // offset mode in play: the engine gets the automation value plus the
    // trim offset (300 - 320), not the moved value
    {"offset mode playing over automation", 1, 0, 0, 250, 1, 300, -2, 300, 230},
  };
  for (const SetterCase& c : cases) {
    SCOPED_TRACE(c.name);
    InitMixer();
    // The snapshot is the point that offsets are measured from. Taken here with the fader at its
    // default, it holds 320, so the move to 300 counts as -20.
    std::memcpy(MixerParams.trimSnapshot, MixerParams.live, sizeof MixerParams.live);
    MixerParams.automated[3][kInFader] = c.automated;
    OffsetMode = c.offset;
    AutomationWriteEnabled = c.write;
    SoloWriteThrough = c.soloThrough;
    CurrentEngineState = c.running ? kEngineMtPlay : kEngineIdle;
    // The old values are read after InitMixer and before the move, to check the columns marked -2.
    int32_t staticBefore = MixerParams.staticMix[3][kInFader], shownBefore = MixerParams.shown[3][kInFader];
    int32_t trimBefore = MixerParams.trim[3][kInFader], engineBefore = MixerParams.engineCopy[3][kInFader];
    SetMixerControl(0, 3, kInFader, 300, 0, 400, 7);
    EXPECT_EQ(MixerParams.live[3][kInFader], c.live);
    EXPECT_EQ(MixerParams.residue[3][kInFader], 7);
    EXPECT_EQ(MixerParams.staticMix[3][kInFader], c.staticMix == -2 ? staticBefore : c.staticMix);
    // In offset mode the shown value stays put, because the move is an offset and not a new value
    // for the parameter.
    EXPECT_EQ(MixerParams.shown[3][kInFader], c.offset ? shownBefore : 300);
    EXPECT_EQ(MixerParams.trim[3][kInFader], c.trim == -2 ? trimBefore : c.trim);
    EXPECT_EQ(MixerParams.engineCopy[3][kInFader], c.engine == -2 ? engineBefore : c.engine);
    if (c.running) {
      // The engine's gain comes from the level table at the engine's value and not at the moved
      // one: entry 230 in the last case, although the live value is 300.
      EXPECT_EQ(ChannelGains[3].fader.target, LevelTable[c.engine]);
    }
    // The modes are cleared before the next round, whose InitMixer runs ahead of the lines that
    // set them.
    CurrentEngineState = kEngineIdle;
    OffsetMode = 0;
    SoloWriteThrough = 0;
  }
}

// The group moves by the difference made to the dragged strip. What a strip cannot follow is kept
// as its residue, so the distance between the strips survives a trip to the end of the range and
// back.
TEST_F(MixerTest, AGroupMoveKeepsTheResidueOfAStripThatHitsItsEnd) {
  MixerSelection.selected[0] = MixerSelection.selected[1] = 1;
  MixerSelection.count = 2;
  SetMixerControl(0, 1, kInFader, 390, 0, 400, 0);
  // The list is collected after the strips are selected and before the change is built, because
  // the change carries a pointer to it.
  CollectSelectedStripsOfSameType(0);
  ASSERT_EQ(MixerSameTypeList.count, 2);
  MixerControlChange up{0, kInFader, 340, 0, 400, {-1, -1}, kChangeFromMouse, 1, MixerSameTypeList.strips};
  ApplyMixerControlChange(up);   // +20: strip 1 stops at 400 with 10 left over
  EXPECT_EQ(MixerParams.live[1][kInFader], 400);
  EXPECT_EQ(MixerParams.residue[1][kInFader], 10);
  MixerControlChange back = up;
  back.value = 320;
  ApplyMixerControlChange(back);
  // 400 plus the residue of 10, less the 20 of the way back, gives 390 again. Without the residue
  // the strip would end at 380.
  EXPECT_EQ(MixerParams.live[1][kInFader], 390);
  EXPECT_EQ(MixerParams.residue[1][kInFader], 0);
  // Alt at the start of the gesture: no group
  OneShotAlt = true;
  CollectSelectedStripsOfSameType(0);
  EXPECT_EQ(MixerSameTypeList.count, 0);
  OneShotAlt = false;
}

TEST_F(MixerTest, ClearCurrentChannelRaisesAndLowersTheUndoSuppression) {
  // Starting from 2 and not 0 shows that the reset lowers the count by what it raised and does not
  // simply clear it.
  UndoSuppressionCount = 2;   // an outer operation suppresses undo states
  SetMixerControl(0, 5, kInFader, 100, 0, 400, 0);
  SetMixerControl(0, 5, kInSource, 3, 0, 8, 0);
  CurrentEngineState = kEngineMtPlay;
  ResetMixerChannelToDefaults(5);
  CurrentEngineState = kEngineIdle;
  EXPECT_EQ(UndoSuppressionCount.load(), 2);
  EXPECT_EQ(MixerParams.live[5][kInFader], 320);
  // The fader goes back to 320 but the source keeps its 3, so the input is not switched under a
  // running transport.
  EXPECT_EQ(MixerParams.live[5][kInSource], 3);   // sources stay while playing
  UndoSuppressionCount = 0;
}

// The channel snapshot writes an entry for every recorded parameter of the
// channel and none for the numbers that hold no value (label and meter
// zones, the terminator and the numbers after it); "Clear Current Channel"
// with writing on likewise.
TEST_F(MixerTest, SnapshotAndClearWriteEntriesOnlyForParametersThatHoldValues) {
  // Collects the parameter numbers of a channel's entries and sorts them, so the comparison does
  // not depend on the order in which they were written.
  auto typesOf = [](int channel) {
    std::vector<int> types;
    int32_t n;
    const AutomationEntry* l = AutomationListOf(channel, &n);
    for (int i = 0; i < n; i++) types.push_back(l[i].dataType);
    std::sort(types.begin(), types.end());
    return types;
  };
  MtCursor = 1000;
  CurrentMixerStrip = GetMixerStripOfChannel(kFirstRtnTrack);
  // The menu command goes straight to the window procedure, so the test runs the same path as the
  // menu without needing a message loop.
  MainWndProc(Shell.mainWindow, WM_COMMAND, IDM_MIXER_SNAPSHOT_TO_AUTOMATION, 0);
  // These 24 numbers are the Rtn parameters that automation records. The gap from 15 to 38 is the
  // block of unrecorded switches.
  EXPECT_EQ(typesOf(kFirstRtnTrack),
            (std::vector<int>{1, 2, 3, 5, 9, 10, 11, 12, 13, 14, 39, 40, 41, 44, 45, 47, 50, 51, 52, 53, 54, 55, 56, 57}));
  // The snapshot stores entries although writing is off, and it must not leave writing on behind
  // it.
  EXPECT_EQ(AutomationWriteEnabled, 0);

  // Unlike the snapshot, clearing a channel leaves entries because writing is switched on here.
  AutomationWriteEnabled = 1;
  CurrentMixerStrip = GetMixerStripOfChannel(kFirstOutputTrack);
  MainWndProc(Shell.mainWindow, WM_COMMAND, IDM_MIXER_CLEAR_CHANNEL, 0);
  EXPECT_EQ(typesOf(kFirstOutputTrack), (std::vector<int>{0, 1, 2, 3, 34, 36, 40}));
  AutomationWriteEnabled = 0;
  CurrentMixerStrip = 0;
}

// "L Only" and "R Only" are phases like the others: a snapshot of the
// channel stores the phase it has, within the phase's whole range; the
// chase a play starts with in Offset Mode hands the engine the phase each
// channel has; and a phase picked in Offset Mode stays when the mode ends.
TEST_F(MixerTest, APhaseOfOneSideSurvivesASnapshotAndAnOffsetModeRound) {
  const int snapped = 4, picked = 5;
  // The limits passed are 0 to 3, the phase's four states. With 0 to 1, neither one-sided phase
  // could be stored.
  SetMixerControl(0, snapped, kInPhase, 2, 0, 3, 0);   // "L Only", as the phase menu sets it
  SetMixerControl(0, picked, kInPhase, 3, 0, 3, 0);    // "R Only"
  MtCursor = 1000;
  CurrentMixerStrip = GetMixerStripOfChannel(snapped);
  MainWndProc(Shell.mainWindow, WM_COMMAND, IDM_MIXER_SNAPSHOT_TO_AUTOMATION, 0);
  int32_t n;
  const AutomationEntry* l = AutomationListOf(snapped, &n);
  const AutomationEntry* phase = nullptr;
  for (int i = 0; i < n; i++)
    if (l[i].dataType == kInPhase) phase = &l[i];
  // Stops here if the snapshot left no phase entry, since the next lines read through the pointer.
  ASSERT_NE(phase, nullptr);
  EXPECT_EQ(phase->value, 2);
  EXPECT_EQ(phase->maximum, 3) << "the snapshot holds the phase to 0-1";

  ToggleApplyOffsetToAutomation(0);   // Offset Mode on
  ASSERT_EQ(OffsetMode, 1);
  ChaseAutomationToPosition(2000);
  // Channel 4 has a phase entry from the snapshot and channel 5 has none. The engine must get the
  // right phase in both cases, 2 and 3.
  EXPECT_EQ(MixerParams.engineCopy[snapped][kInPhase], 2);
  EXPECT_EQ(MixerParams.engineCopy[picked][kInPhase], 3);
  // Moves the phase from 3 to 2 while the mode is on. When the mode ends, the static mix must hold
  // the picked state 2 itself and not the difference of -1.
  SetMixerControl(0, picked, kInPhase, 2, 0, 3, 0);    // "L Only" picked in Offset Mode
  ToggleApplyOffsetToAutomation(0);   // off: the moves are applied
  ASSERT_EQ(OffsetMode, 0);
  EXPECT_EQ(MixerParams.staticMix[picked][kInPhase], 2);
  EXPECT_EQ(MixerParams.staticMix[snapped][kInPhase], 2);
  CurrentMixerStrip = 0;
}

// ---------------------------------------------------------------------------
// Engine hand-off

TEST_F(MixerTest, RampsFollowTheRampLaw) {
  // The gain starts at rest at full level, current and target equal, so the step found afterwards
  // comes from this one call.
  RampedGain g{kGainUnity, kGainUnity, 0};
  SetRampedGainTarget(g, LevelTable[0], 1000);
  // The step is the full span divided by the slope. 1048 times 1000 here and 5242 times 200 below
  // both come to a little over 1,048,000.
  EXPECT_EQ(g.step, -1048);
  g = {kGainUnity, kGainUnity, 0};
  SetRampedGainTarget(g, kGainUnity, 1000);
  // With no distance to travel the step is still 1 and not 0.
  EXPECT_EQ(g.step, 1);
  g = {12345, 12345, 0};
  SetMuteGainTarget(g, 0, 200);
  // The mute starts from 12345, yet its step is the one for the full span; 12345 / 200 would give
  // 61. So a mute ramp is equally steep from any level and ends sooner from a low one.
  EXPECT_EQ(g.step, -5242);
  SetMuteGainTarget(g, kGainUnity, 1);
  // A slope of 1 is a jump: the current gain is at its target at once, with no ramp to wait for.
  EXPECT_EQ(g.current, kGainUnity);

  ApplyMixerControlToEngine(0, 2, kInPan, 160, -1, -1, 1);
  // At the centre, 160, both sides are at full level. Moving to 0 lowers the right side and leaves
  // the left as it was, so the pan only takes away.
  EXPECT_EQ(ChannelGains[2].panLeft.current, kGainUnity);
  EXPECT_EQ(ChannelGains[2].panRight.current, kGainUnity);
  ApplyMixerControlToEngine(0, 2, kInPan, 0, -1, -1, 1);
  EXPECT_EQ(ChannelGains[2].panLeft.current, kGainUnity);
  EXPECT_EQ(ChannelGains[2].panRight.current, 0);
  // The slope is the last argument, and the step that results is the one the direct mute call
  // above gave for 200.
  ApplyMixerControlToEngine(0, 2, kInMute, 1, -1, -1, -1);   // default mute slope 200
  EXPECT_EQ(ChannelGains[2].mute.step, -5242);
  EXPECT_EQ(ChannelGains[2].mute.target, 0);
}

TEST_F(MixerTest, OffsetModeAddsTheTrimAndAnEmptyFxSwitchLeavesTheBypass) {
  OffsetMode = 1;
  std::memcpy(MixerParams.trimSnapshot, MixerParams.live, sizeof MixerParams.live);
  // Changing live after the snapshot makes an offset of 8. The engine then gets 300 + 8 = 308,
  // while 395 + 8 = 403 is held at the maximum of 400.
  MixerParams.live[4][kInFader] += 8;
  ApplyMixerControlToEngine(0, 4, kInFader, 300, -1, -1, 1);
  EXPECT_EQ(MixerParams.engineCopy[4][kInFader], 308);
  ApplyMixerControlToEngine(0, 4, kInFader, 395, -1, -1, 1);
  EXPECT_EQ(MixerParams.engineCopy[4][kInFader], 400);
  OffsetMode = 0;
  // The bypass starts at 1 so that both outcomes can be seen: switch value 0 leaves it alone and
  // value 1 takes it off.
  FxPatchRunFlags.preBypass[4] = 1;
  ApplyMixerControlToEngine(0, 4, kInFxPreSw, 0, -1, -1, -1);
  EXPECT_EQ(FxPatchRunFlags.preBypass[4], 1);
  ApplyMixerControlToEngine(0, 4, kInFxPreSw, 1, -1, -1, -1);
  EXPECT_EQ(FxPatchRunFlags.preBypass[4], 0);
}

// ---------------------------------------------------------------------------
// Solo

void SoloOn(int channel, bool shift = false) {
  // Shift is held for this one call, so a later solo or un-solo in the test runs without it.
  OneShotShift = shift;
  SoloOnMixerStrip(GetMixerStripOfChannel(channel));
  OneShotShift = false;
}
// Takes a channel and looks up its strip, because the solo calls work in strip positions.
void SoloOff(int channel) { SoloOffMixerStrip(GetMixerStripOfChannel(channel)); }

// Checks the counters as well as the totals. A count left above zero on some channel would keep it
// open with no solo to explain it.
void ExpectNoCounts() {
  for (int c = 0; c < kMixerChannelCount; c++) EXPECT_EQ(MixerSolo.count[c], 0) << c;
  EXPECT_EQ(MixerSolo.muteTotal, 0);
  EXPECT_EQ(MixerSolo.rtnSolos, 0);
  EXPECT_EQ(MixerSolo.outputSolos, 0);
}

// Counts are used because several solos can hold the same channel open. It must stay open until
// the last of them is gone, whatever the order of removal.
TEST_F(MixerTest, SoloSequencesWithAndWithoutShiftNeverGoBelowZero) {
  SoloOn(2, true);   // Shift: every Rtn stays audible
  for (int r = kFirstRtnTrack; r < kFirstOutputTrack; r++) EXPECT_EQ(MixerSolo.count[r], 1);
  SoloOn(25);
  SoloOn(7);
  EXPECT_EQ(MixerSolo.muteTotal, 3);
  // One count comes from the Shift solo of channel 2, which opened the Rtns, and one from the
  // Rtn's own solo.
  EXPECT_EQ(MixerSolo.count[25], 2);
  // Shift is no longer held here, yet the counts that the Shift solo gave the Rtns must end at
  // zero too.
  SoloOff(2);     // removed in another order than added
  SoloOff(25);
  SoloOff(7);
  // The extra un-solo must stop at zero. A count of -1 would swallow the next solo of that
  // channel.
  SoloOff(7);     // one more than there were
  ExpectNoCounts();
  SoloOn(3);
  SoloOn(4);
  OneShotCtrl = true;   // Ctrl-click un-solo clears every solo
  SoloOff(3);
  OneShotCtrl = false;
  ExpectNoCounts();
}

TEST_F(MixerTest, AnOutputSoloOpensTheOutputsThatFeedItAndTheirInputs) {
  // input 5 to output 2; output 2 feeds output 1; input 9 to output 3 only
  for (int c = 0; c < kFirstOutputTrack; c++)
    for (int k = 0; k < 24; k++) MixerParams.live[c][c < 24 ? kInOutAssign1 + k : kRtnOutAssign1 + k] = 0;
  // Routing is cleared on the outputs as well, since by default every output feeds output 1 and
  // would be opened along with it.
  for (int o = 0; o < 8; o++)
    for (int k = 0; k < 24; k++) MixerParams.live[30 + o][kOutDeviceAssign1 + k] = 0;
  MixerParams.live[5][kInOutAssign1 + 1] = 1;
  MixerParams.live[9][kInOutAssign1 + 2] = 1;
  MixerParams.live[31][kOutDeviceAssign1 + 0] = 1;
  SoloOn(30);   // output 1
  EXPECT_EQ(MixerSolo.count[30], 1);
  EXPECT_EQ(MixerSolo.count[31], 1);
  // Input 5 is two steps away: it feeds output 2, which feeds output 1. Input 9 and output 3 lie
  // on no route to output 1 and stay at zero.
  EXPECT_EQ(MixerSolo.count[5], 1);
  EXPECT_EQ(MixerSolo.count[9], 0);
  EXPECT_EQ(MixerSolo.count[32], 0);
  // Three channels were opened, but the totals count solos and not channels, so both are 1.
  EXPECT_EQ(MixerSolo.muteTotal, 1);
  EXPECT_EQ(MixerSolo.outputSolos, 1);
  SoloOff(30);
  ExpectNoCounts();
}

// ---------------------------------------------------------------------------
// Taper and controller conversions

TEST_F(MixerTest, TheTaperAndControllerTablesHold) {
  SetChanFaderTaper(0, 0);
  // The travel is 100 long and positions start at 0, so the top value 400 lands on 99. The steps
  // are not even: 176 of 400 is already below half of the travel, at 39.
  struct { int value, position; } standard[] = {{0, 0}, {176, 39}, {320, 79}, {400, 99}};
  for (auto& c : standard) EXPECT_EQ(ControlValueToPosition(kMixerInput, kInFader, 0, 400, 100, c.value), c.position);
  EXPECT_EQ(ControlPositionToValue(kMixerInput, kInFader, 0, 400, 100, 0), 0);
  // The mapping gives the type, the parameter, the parameter's range and then the controller's
  // range.
  ControllerMapping fader{kMixerInput, kInFader, 0, 400, 0, 127};
  // A straight proportion, 320 * 127 / 400, would give 101. The two ends, 0 and 127, still meet
  // the ends of the fader exactly.
  EXPECT_EQ(ParameterToControllerValue(fader, 320), 100);
  EXPECT_EQ(ParameterToControllerValue(fader, 400), 127);
  EXPECT_EQ(ControllerValueToParameter(fader, 127), 400);
  EXPECT_EQ(ControllerValueToParameter(fader, 0), 0);
  ControllerMapping sw{kMixerInput, kInMute, 0, 1, 0, 127};
  // A switch turns on between 66 and 67, so it changes above the middle of the controller's range.
  EXPECT_EQ(ControllerValueToParameter(sw, 66), 0);
  EXPECT_EQ(ControllerValueToParameter(sw, 67), 1);
  SetChanFaderTaper(1, 0);
  EXPECT_EQ(LiveFaderTaper.position[1], 30);
  SetChanFaderTaper(7, 0);   // no such preset: unchanged
  // An unknown preset number must leave the stored choice at 1, as the preset is kept in the
  // preferences.
  EXPECT_EQ(Working.faderTaper, 1);
  SetChanFaderTaper(0, 0);
}

TEST_F(MixerTest, DuplicateMainMixMakesEveryAuxSendPreFaderAtTheFaderAndPan) {
  // Fader and pan are moved off their defaults of 320 and 160, so copied values cannot be confused
  // with untouched ones.
  SetMixerControl(0, 6, kInFader, 280, 0, 400, 0);
  SetMixerControl(0, 6, kInPan, 40, 0, 320, 0);
  DuplicateMixToAux(0, 2);
  // The aux sends lie one after another, each a fixed stride long. One stride past the first pan
  // is the pan of aux 2, with its level in the next column and three switches after that.
  int base = kInAux1Pan + kInAuxStride;
  EXPECT_EQ(MixerParams.live[6][base], 40);
  EXPECT_EQ(MixerParams.live[6][base + 1], 280);
  EXPECT_EQ(MixerParams.live[6][base + 2], 1);
  EXPECT_EQ(MixerParams.live[6][base + 3], 0);
  EXPECT_EQ(MixerParams.live[6][base + 4], 1);
}

// ---------------------------------------------------------------------------
// Automation

AutomationEntry* List(int channel, int32_t* count) { return AutomationListOf(channel, count); }

// An entry is identified by position and parameter. The second fader write at 5000 replaces the
// first, while the pan at the same position gets its own entry, so four recorded writes leave
// three entries.
TEST_F(MixerTest, WritesOverwriteTheSameTypeAndInsertOthersAndNeverRecordRouting) {
  AutomationWriteEnabled = 1;
  ASSERT_EQ(WriteAutomationEntry(-1, 0, 5000, 0, kInFader, 300, -1, -1), 0);
  ASSERT_EQ(WriteAutomationEntry(-1, 0, 5000, 0, kInPan, 100, -1, -1), 0);
  ASSERT_EQ(WriteAutomationEntry(-1, 0, 5000, 0, kInFader, 200, -1, -1), 0);
  OneShotShift = true;
  ASSERT_EQ(WriteAutomationEntry(-1, 0, 9000, 0, kInFader, 100, -1, -1), 0);
  // The result 1 says that nothing was recorded, because the source is no automation parameter.
  // The value is not lost: it goes to the static mix although writing is on.
  EXPECT_EQ(WriteAutomationEntry(-1, 0, 9000, 0, kInSource, 2, -1, -1), 1);
  int32_t n;
  AutomationEntry* l = List(0, &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(l[0].dataType, kInFader);
  EXPECT_EQ(l[0].value, 200);
  EXPECT_EQ(l[0].slope, 1000);   // the overwrite keeps its slope
  EXPECT_EQ(l[1].dataType, kInPan);
  EXPECT_EQ(l[2].slope, 1);      // Shift
  EXPECT_EQ(l[3].kind, -1);
  EXPECT_EQ(MixerParams.staticMix[0][kInSource], 2);
}

// The write at 3000 becomes an entry at mark in, 1000, so the new value holds for the whole area.
// The entry at mark out, 5000, restores 320, the fader's value before the write.
TEST_F(MixerTest, AWriteInsideTheMarkedAreaPutsTheOldValueBackAtMarkOut) {
  MtMarkedArea.markIn = 1000;
  MtMarkedArea.markOut = 5000;
  ASSERT_EQ(WriteAutomationEntry(-1, 1, 3000, 0, kInFader, 300, -1, -1), 0);
  int32_t n;
  AutomationEntry* l = List(1, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(l[0].position, 1000u);
  EXPECT_EQ(l[0].value, 300);
  EXPECT_EQ(l[1].position, 5000u);
  EXPECT_EQ(l[1].value, 320);
}

// Six entries go onto channel 0. The solo is dropped and two of the three faders at 100 give way
// to the last, which leaves three.
TEST_F(MixerTest, TheLoadCleanUpSortsKeepsTheLastOfAKeyAndDropsNeverRecordedEntries) {
  // fader at 100 three times (the last must win), pan between, an input solo
  // (dropped) and an output solo (kept) on another channel
  AppendAutomationEntry(-1, 0, 500, 0, kInFader, 1, 0, 400, 1);
  AppendAutomationEntry(-1, 0, 100, 0, kInFader, 2, 0, 400, 1);
  AppendAutomationEntry(-1, 0, 100, 0, kInPan, 3, 0, 320, 1);
  AppendAutomationEntry(-1, 0, 100, 0, kInFader, 4, 0, 400, 1);
  AppendAutomationEntry(-1, 0, 100, 0, kInSolo, 1, 0, 1, 1);
  AppendAutomationEntry(-1, 0, 100, 0, kInFader, 5, 0, 400, 1);
  AppendAutomationEntry(-1, 31, 100, 0, kOutSolo, 1, 0, 1, 1);
  SortAllAutomationLists();
  int32_t n;
  AutomationEntry* l = List(0, &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(l[0].dataType, kInFader);
  EXPECT_EQ(l[0].value, 5);
  // The pan follows the fader, as it did behind the first fader append at 100. The fader keeps
  // that earlier place but carries the value of its last append.
  EXPECT_EQ(l[1].dataType, kInPan);
  EXPECT_EQ(l[2].position, 500u);
  EXPECT_EQ(l[3].kind, -1);
  List(31, &n);
  EXPECT_EQ(n, 1);
}

// Walks one channel through a start in the middle of its list. The chase brings the engine to the
// state at 500, and each play call then handles the next position that has entries.
TEST_F(MixerTest, ChaseAndPlaybackHandTheEngineEachEntryAtItsFrame) {
  AppendAutomationEntry(-1, 2, 100, 0, kInFader, 200, 0, 400, 1);
  AppendAutomationEntry(-1, 2, 1000, 0, kInFader, 300, 0, 400, 1);
  AppendAutomationEntry(-1, 2, 1000, 0, kInPan, 0, 0, 320, 1);
  AppendAutomationEntry(-1, 2, 2000, 0, kInFader, 100, 0, 400, 500);
  ChaseAutomationToPosition(500);
  EXPECT_EQ(MixerParams.engineCopy[2][kInFader], 200);
  // The current gain already stands at the chased level, so playback starts there and does not
  // ramp up to it.
  EXPECT_EQ(ChannelGains[2].fader.current, LevelTable[200]);
  EXPECT_EQ(EngineAutomationCursor.nextPosition[2], 1000u);
  EXPECT_EQ(ActiveAutomationList[0], 2);
  // The list holds the channels that have automation and ends with -1. Channel 2 is the only one
  // here.
  EXPECT_EQ(ActiveAutomationList[1], -1);
  // Both entries at 1000 are played in one call, and the type returned is that of the last one,
  // the pan.
  EXPECT_EQ(PlayAutomationForTrack(2), kInPan);
  EXPECT_EQ(ChannelGains[2].fader.current, LevelTable[300]);
  EXPECT_EQ(ChannelGains[2].panRight.current, 0);
  EXPECT_EQ(EngineAutomationCursor.nextPosition[2], 2000u);
  PlayAutomationForTrack(2);
  // This entry has a slope of 500, so the current gain is still on its way and the target is what
  // can be checked.
  EXPECT_EQ(ChannelGains[2].fader.target, LevelTable[100]);
  // The highest position stands for no further entry: the play position does not reach it, so
  // nothing more is due.
  EXPECT_EQ(EngineAutomationCursor.nextPosition[2], 0xFFFFFFFFu);
  // only entries before the chase position: nothing more plays
  ChaseAutomationToPosition(3000);
  EXPECT_EQ(EngineAutomationCursor.nextPosition[2], 0xFFFFFFFFu);
  EXPECT_EQ(MixerParams.automated[2][kInFader], 100);
}

// Appends from a second thread until the list cannot grow, then checks what is left behind: one
// posted message, a free lock and an intact list.
TEST_F(MixerTest, AFullListIsReportedOffTheInterfaceThreadThroughTheMainWindow) {
  // The allocator is reached through a pointer, so the test can make growing fail on demand. The
  // old one must go back at the end, since other tests grow lists too.
  void* (*saved)(void*, size_t) = EdlRealloc;
  EdlRealloc = [](void*, size_t) -> void* { return nullptr; };
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "MIXER_SETTER_TEST";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "MIXER_SETTER_TEST", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                           nullptr);
  HWND savedMain = Shell.mainWindow;
  Shell.mainWindow = w;
  int written = 0;
  DWORD uiThread = WorkerControl.uiThreadId;
  // The rising positions keep the list in order as it is filled. The limit of a million ends the
  // loop should the list grow after all, and the ASSERT below then fails.
  std::thread writer([&written] {
    // fills the list to its capacity; the next append cannot grow it
    while (written < 1000000 && AppendAutomationEntry(-1, 3, 10 + written, 0, kInFader, 1, 0, 400, 1) == 0) written++;
  });
  writer.join();
  ASSERT_LT(written, 1000000);
  EXPECT_EQ(uiThread, GetCurrentThreadId());
  MSG m;
  // The window was created by this thread, so a message posted to it waits in this thread's queue
  // and can be taken without a message loop.
  EXPECT_TRUE(PeekMessageA(&m, w, kMsgAutomationLimit, kMsgAutomationLimit, PM_REMOVE));
  // The writer has ended, so this succeeds only if it left the lock on its failing path too. A
  // lock still held by it would stop every later user.
  EXPECT_TRUE(TryEnterCriticalSection(&TrackProcessLock));
  LeaveCriticalSection(&TrackProcessLock);
  int32_t n;
  AutomationEntry* l = List(3, &n);
  // The failed append is not counted, and the closing entry still stands right after the last good
  // one.
  EXPECT_EQ(n, written);   // the list is as it was
  EXPECT_EQ(l[n].kind, -1);
  EXPECT_FALSE(PeekMessageA(&m, w, kMsgAutomationLimit, kMsgAutomationLimit, PM_REMOVE));   // reported once
  Shell.mainWindow = savedMain;
  DestroyWindow(w);
  EdlRealloc = saved;
}


// ---------------------------------------------------------------------------
// Plug-in automation, the remap after a load, Disable Automation and locate

AutomationEntry PlugInKey(int plugIn, int instance, int parameter) {
  AutomationEntry e;
  // Filling the bytes with 0xFF makes the integer fields read -1, the mark for unused, so only the
  // fields set below identify the entry.
  std::memset(&e, 0xFF, sizeof e);
  e.dataType = kAutomationPlugInType;
  e.plugIn = plugIn;
  e.instance = instance;
  e.parameterIndex = parameter;
  return e;
}

// A plug-in entry is identified by position, plug-in, instance and parameter. The test changes one
// of these at a time to see which writes replace an entry and which add one.
TEST_F(MixerTest, PlugInWritesKeepOneEntryPerParameterAndInstanceAndThinDuringPlay) {
  const int32_t savedCount = FxPlugInList.count, savedKind = FxPlugInList.kind[1];
  // A count of 2 makes slot 1 a known plug-in. The plug-in list is shared by the whole program, so
  // both changes are undone at the end.
  FxPlugInList.count = 2;
  FxPlugInList.kind[1] = kFxNative;
  MtCursor = 4000;
  // With writing off the call still returns 0: storing nothing is not treated as an error.
  EXPECT_EQ(WritePlugInAutomationEntry(1, 0, 2, 7, 50, 0, 127), 0);   // writing off: nothing
  int32_t n;
  List(2, &n);
  EXPECT_EQ(n, 0);
  AutomationWriteEnabled = 1;
  ASSERT_EQ(WritePlugInAutomationEntry(1, 0, 2, 7, 50, 0, 127), 0);
  ASSERT_EQ(WritePlugInAutomationEntry(1, 1, 2, 7, 60, 0, 127), 0);   // another instance: its own entry
  ASSERT_EQ(WritePlugInAutomationEntry(1, 0, 2, 7, 70, 0, 127), 0);   // the same key: overwritten
  AutomationEntry* l = List(2, &n);
  ASSERT_EQ(n, 2);
  // The first write of 50 was replaced by 70 in its own place, so instance 0 still comes before
  // instance 1.
  EXPECT_EQ(l[0].value, 70);
  EXPECT_EQ(l[0].instance, 0);
  EXPECT_EQ(l[1].instance, 1);
  EXPECT_EQ(l[0].dataType, kAutomationPlugInType);
  EXPECT_EQ(l[0].parameterIndex, 7);
  EXPECT_EQ(l[0].plugIn, 1);
  EXPECT_EQ(l[0].slope, 1);
  EXPECT_EQ(l[0].live, 0);
  EXPECT_EQ(l[0].reserved[0], -1);
  // a native plug-in writes at the cursor even inside the marked area
  MtMarkedArea.markIn = 1000;
  MtMarkedArea.markOut = 9000;
  // One entry is added and not two, so no value is put back at mark out for this kind of plug-in.
  ASSERT_EQ(WritePlugInAutomationEntry(1, 0, 2, 8, 1, 0, 1), 0);
  l = List(2, &n);
  EXPECT_EQ(n, 3);
  MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
  // during play a write before the last write of the parameter is dropped
  CurrentEngineState = kEngineMtPlay;
  MtCursor = 6000;
  ASSERT_EQ(WritePlugInAutomationEntry(1, 0, 2, 7, 80, 0, 127), 0);
  MtCursor = 5000;
  WritePlugInAutomationEntry(1, 0, 2, 7, 90, 0, 127);
  l = List(2, &n);
  // The three entries at 4000 and the one at 6000 remain. The write at 5000 came after that one
  // and is not stored.
  ASSERT_EQ(n, 4);
  EXPECT_EQ(l[3].position, 6000u);
  EXPECT_EQ(l[3].live, 1);
  CurrentEngineState = kEngineIdle;
  // in Offset Mode nothing is recorded
  OffsetMode = 1;
  MtCursor = 7000;
  EXPECT_EQ(WritePlugInAutomationEntry(1, 0, 2, 7, 1, 0, 127), 0);
  List(2, &n);
  EXPECT_EQ(n, 4);
  OffsetMode = 0;
  FxPlugInList.count = savedCount;
  FxPlugInList.kind[1] = savedKind;
}

// Bypass entries of this plug-in kind follow the marked area: the write at 3000 goes to mark in,
// and mark out gets back the value that was in force before.
TEST_F(MixerTest, ADirectXBypassInsideTheMarkedAreaPutsTheEarlierBypassBackAtMarkOut) {
  const int32_t savedCount = FxPlugInList.count, savedKind = FxPlugInList.kind[0];
  FxPlugInList.count = 1;
  FxPlugInList.kind[0] = kFxDirectX;
  AutomationWriteEnabled = 1;
  MtCursor = 500;
  ASSERT_EQ(WritePlugInAutomationEntry(0, 3, 4, 0, 1, 0, 1), 0);   // bypassed at 500
  MtMarkedArea.markIn = 1000;
  MtMarkedArea.markOut = 5000;
  MtCursor = 3000;
  ASSERT_EQ(WritePlugInAutomationEntry(0, 3, 4, 0, 0, 0, 1), 0);   // on over the marked area
  int32_t n;
  AutomationEntry* l = List(4, &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(l[1].position, 1000u);
  EXPECT_EQ(l[1].value, 0);
  EXPECT_EQ(l[2].position, 5000u);
  EXPECT_EQ(l[2].value, 1);   // the bypass that held before mark in
  EXPECT_EQ(l[2].instance, 3);
  // The plug-in type serves as a column number here. That column must read -1 and not the bypass
  // value, which belongs to a plug-in and not to the mixer row.
  EXPECT_EQ(MixerParams.shown[4][kAutomationPlugInType], -1);
  FxPlugInList.count = savedCount;
  FxPlugInList.kind[0] = savedKind;
}

TEST_F(MixerTest, TheRemapMovesPlugInEntriesOnceAndLeavesMissingPlugInsAlone) {
  AppendAutomationEntry(-1, 5, 100, 0, kInFader, 300, 0, 400, 1);
  for (int plugIn : {3, 4}) {
    AutomationEntry key = PlugInKey(plugIn, 0, 2);
    ASSERT_EQ(AppendAutomationEntry(-1, 5, 200, 0, kAutomationPlugInType, 9, 0, 127, 1), 0);
    int32_t n;
    // The append takes no plug-in fields, so they are filled in afterwards in the last entry. The
    // list is asked for again each time because an append may have moved it.
    AutomationEntry* l = List(5, &n);
    l[n - 1].plugIn = key.plugIn;
    l[n - 1].instance = key.instance;
    l[n - 1].parameterIndex = key.parameterIndex;
  }
  FxPlugInRemap[3] = 1;                              // saved 3 is installed as 1
  FxPlugInRemap[4] = kFxMissingPlugInBase + 4;       // saved 4 is not installed
  FxPlugInRemap[1] = 3;                              // and saved 1 is installed as 3
  // Slots 3 and 1 point at each other, so an entry must be moved once only. Looking up the result
  // again would send 3 to 1 and back to 3.
  RemapPlugInAutomationSlots();
  int32_t n;
  AutomationEntry* l = List(5, &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(l[0].plugIn, -1);   // a mixer entry is not touched
  EXPECT_EQ(l[1].plugIn, 1);
  // A missing plug-in keeps its saved number 4 and does not take the marker value from the table.
  EXPECT_EQ(l[2].plugIn, 4);
  // a blend after the load reads no plug-in data: the entries stay where the load put them
  RemapPlugInAutomationSlots();
  EXPECT_EQ(l[1].plugIn, 1);
  // The first remap set the table back to each slot pointing at itself. If slot 1 still pointed at
  // 3, the second call would have moved the entry away again.
  EXPECT_EQ(FxPlugInRemap[1], 1);
  // The table is global and other tests use plug-in numbers, so it is left with each slot pointing
  // at itself.
  for (int i = 0; i < kFxMaxPlugIns; i++) FxPlugInRemap[i] = i;
}

// Three fader values tell the sources apart: 320 is the static mix, 200 the entry at the start and
// 100 the entry at 90000.
TEST_F(MixerTest, DisableAutomationDuringPlayReturnsTheChannelsToTheStaticMixAndBack) {
  AppendAutomationEntry(-1, 2, 0, 0, kInFader, 200, 0, 400, 1);
  AppendAutomationEntry(-1, 2, 90000, 0, kInFader, 100, 0, 400, 1);
  MixerParams.staticMix[2][kInFader] = 320;
  CurrentEngineState = kEngineMtPlay;
  ChaseAutomationToPosition(0);
  // The entry at position 0 counts for a chase to 0, so an entry exactly at the chase position is
  // in force.
  ASSERT_EQ(ChannelGains[2].fader.target, LevelTable[200]);
  // Gives the channel a place in the run between the two entries. When automation comes back, the
  // value in force there is 200 and the next entry is the one at 90000.
  EngineRunPositions.channelProcessed[2] = 500;
  ToggleDisableAutomation();
  EXPECT_EQ(DisableAutomation, 1);
  EXPECT_EQ(MixerParams.engineCopy[2][kInFader], 320);
  EXPECT_EQ(ChannelGains[2].fader.target, LevelTable[320]);
  EXPECT_EQ(EngineAutomationCursor.nextPosition[2], 0xFFFFFFFFu);   // nothing more plays
  ToggleDisableAutomation();
  EXPECT_EQ(DisableAutomation, 0);
  EXPECT_EQ(MixerParams.engineCopy[2][kInFader], 200);
  EXPECT_EQ(EngineAutomationCursor.nextPosition[2], 90000u);
  CurrentEngineState = kEngineIdle;
  // stopped: while disabled a refresh leaves the mixer as it is
  ToggleDisableAutomation();
  // 111 is a value that no entry and no static value here has, so any refresh of the fader would
  // show.
  MixerParams.live[2][kInFader] = 111;
  RefreshMixerFromAutomation(100000, 0);
  EXPECT_EQ(MixerParams.live[2][kInFader], 111);
  ToggleDisableAutomation();
  MtCursor = 100000;
  RefreshMixerFromAutomation(MtCursor, 0);
  // With automation on again, the same position 100000 lies after both entries, and the later one,
  // 100, is in force.
  EXPECT_EQ(MixerParams.live[2][kInFader], 100);
}

// The search starts beyond the cursor, so an entry exactly under it is not found again. Otherwise
// the first locate would stay at 1000.
TEST_F(MixerTest, LocateToTheAdjacentEntryFollowsTheFilterAndShiftGoesBack) {
  AutomationMode = 1;
  // Rows and channels are made equal, so hot row 2 means channel 2, the one that gets the entries.
  for (int r = 0; r < kMtRowCount; r++) MtTrackOrder[r] = r;
  HotTrackRow = 2;
  AppendAutomationEntry(-1, 2, 1000, 0, kInPan, 10, 0, 320, 1);
  AppendAutomationEntry(-1, 2, 2000, 0, kInFader, 200, 0, 400, 1);
  AppendAutomationEntry(-1, 2, 3000, 0, kInPan, 20, 0, 320, 1);
  MtCursor = 1000;
  LocateToAdjacentAutomationEntry();
  EXPECT_EQ(MtCursor, 2000u);
  EXPECT_EQ(MixerParams.live[2][kInFader], 200);   // the mixer is refreshed there
  ViewFilterMode = 1;
  // The filter now lets through nothing but the pan of an input, so the fader entry at 2000 no
  // longer counts as a stop.
  AutomationTypeFilter = {kInPan, kMixerInput, -1, -1, -1, -1, -1};
  OneShotShift = true;
  LocateToAdjacentAutomationEntry();
  EXPECT_EQ(MtCursor, 1000u);   // back to the previous pan entry, past the fader
  // Shift was used up by the call before, so this one goes forward again, from 1000 past the fader
  // to the pan at 3000.
  LocateToAdjacentAutomationEntry();
  EXPECT_EQ(MtCursor, 3000u);
  LocateToAdjacentAutomationEntry();
  EXPECT_EQ(MtCursor, 3000u);   // none after: the cursor stays
  MtCursor = 500;
  OneShotShift = true;
  LocateToAdjacentAutomationEntry();
  EXPECT_EQ(MtCursor, 500u);    // none before: nothing
  ViewFilterMode = 0;
  AutomationTypeFilter = {-1, -1, -1, -1, -1, -1, -1};
  AutomationMode = 0;
}

// Without force the view moves just far enough to bring the strip in. With force the strip goes to
// the front as far as the end of the mixer allows.
TEST_F(MixerTest, TheMixersFollowAChannelJustEnoughOrToTheFrontWithForce) {
  const MixerViewState savedFull = FullMixerView;
  const int32_t savedFollow = Prefs.navLinkFullMixerToMt, savedController = Prefs.mixerFollowsController;
  Prefs.navLinkFullMixerToMt = 1;
  Prefs.mixerFollowsController = 1;
  FullMixerView.firstVisibleStrip = 0;
  FullMixerView.visibleStrips = 10;
  FullMixerView.locked = 0;
  MixerStripOrder[20] = 5;   // channel 5 at strip 20, channel 20 at strip 5
  MixerStripOrder[5] = 20;
  ScrollMixerToChannel(5, 0);
  // Ten strips are visible, so strip 20 becomes the last one when the first is 20 - 10 + 1 = 11.
  // The current strip and the controller's bank go to 20 itself.
  EXPECT_EQ(FullMixerView.firstVisibleStrip, 11);   // the strip is the last shown
  EXPECT_EQ(CurrentMixerStrip, 20);
  EXPECT_EQ(ControllerSurface.bankOffset, 20);
  ScrollMixerToChannel(20, 0);
  // Strip 5 lies left of the view 11 to 20, so here the smallest move makes it the first one
  // shown.
  EXPECT_EQ(FullMixerView.firstVisibleStrip, 5);
  ScrollMixerToChannel(37, 1);
  // Strip 37 at the front would leave nine empty places. The last full view of the 38 strips
  // starts at 38 - 10 = 28.
  EXPECT_EQ(FullMixerView.firstVisibleStrip, 28);   // never past the last strips
  FullMixerView.locked = 1;
  ScrollMixerToChannel(0, 1);
  EXPECT_EQ(FullMixerView.firstVisibleStrip, 28);   // a locked view does not follow
  ResetMixerChannelOrder();
  FullMixerView = savedFull;
  Prefs.navLinkFullMixerToMt = savedFollow;
  Prefs.mixerFollowsController = savedController;
}

TEST_F(MixerTest, ClosingTheCustomTaperEditStoresTheNodesInThePreferences) {
  int32_t saved[12];
  // The custom nodes are preferences, so the test keeps a copy and puts it back at the end.
  std::memcpy(saved, Working.customTaper, sizeof saved);
  SetChanFaderTaper(4, 0);
  EXPECT_EQ(Working.faderTaper, 4);
  CustomTaperEditing = 1;   // the Exploded mixer shows the nodes
  MoveCustomTaperNode(1, 20);
  MoveCustomTaperNode(2, 90);   // held between -36 dB and 0 dB
  MoveCustomTaperNode(3, 10);   // 0 dB is not a node
  EXPECT_EQ(LiveFaderTaper.position[1], 20);
  // Node 2 was asked to go to 90 but stops at 80, where the 0 dB node stands. The nodes cannot
  // pass each other, so the taper keeps rising.
  EXPECT_EQ(LiveFaderTaper.position[2], 80);
  EXPECT_EQ(LiveFaderTaper.position[3], 80);
  EXPECT_EQ(TaperValueToPosition(LiveFaderTaper, 100, 176), 19);   // 20 of the travel, truncated as every preset
  EndCustomTaperEditing();
  EXPECT_EQ(CustomTaperEditing, 0);
  // The stored array keeps the positions from index 6 on, so node 1 is found at 6 + 1.
  EXPECT_EQ(Working.customTaper[6 + 1], 20);
  EXPECT_EQ(Working.customTaper[6 + 2], 80);
  // Going to another preset and back replaces the live taper, so the 20 read below must come from
  // the stored nodes and not from the edit.
  SetChanFaderTaper(0, 0);
  SetChanFaderTaper(4, 0);   // the stored Custom preset comes back
  EXPECT_EQ(LiveFaderTaper.position[1], 20);
  // The saved nodes go back before the standard preset is chosen, which leaves both as the test
  // found them.
  std::memcpy(Working.customTaper, saved, sizeof saved);
  SetChanFaderTaper(0, 0);
}


TEST_F(MixerTest, ASelectionDragTogglesTheStripsItCrossesAndAltTogglesFromTheAnchor) {
  auto selected = [] {
    std::string v;
    for (int c = 0; c < 10; c++) v += MixerSelection.selected[c] ? '1' : '0';
    return v;
  };
  // -1 starts the gesture without an anchor, so the first strip touched begins the run.
  BeginStripSelectionGesture(-1);
  // The second 2 changes nothing, as the drag has not left the strip. The jump to 5 also takes in
  // 3 and 4, and the return to 4 toggles that strip off again. Strips 2, 3 and 5 remain selected.
  for (int strip : {2, 2, 5, 4}) {   // a fast drag from 2 to 5, then back to 4
    CurrentMixerStrip = strip;
    SelectStripsByDrag(0);
  }
  EXPECT_EQ(selected(), "0011010000");   // 5 went on, then off again when the drag came back over it
  EXPECT_EQ(MixerSelection.count, 3);
  BeginStripSelectionGesture(8);
  CurrentMixerStrip = 9;
  SelectStripsByDrag(0);
  CurrentMixerStrip = 6;
  OneShotAlt = true;
  SelectStripsByDrag(0);   // with Alt: the strips between the anchor 8 and 6
  // The earlier strips 2, 3 and 5 stay, 9 was added by the plain drag, and 6 and 7 by the one with
  // Alt. The anchor 8 itself ends up off.
  EXPECT_EQ(selected(), "0011011101");
  ClearMixerStripSelection();
  EXPECT_EQ(selected(), "0000000000");
  EXPECT_EQ(MixerSelection.count, 0);
}

TEST_F(MixerTest, TheSoloIndicatorBlinksWhileAnySoloIsOn) {
  // Other indicators may be blinking already, so the test compares with the count it found and not
  // with zero.
  const int before = BlinkIndicatorCount.load();
  SetMixerControl(0, 3, kInSolo, 1, 0, 1, 0);
  SoloOnMixerStrip(3);
  EXPECT_EQ(MixerSolo.indicatorShown, 1);
  EXPECT_EQ(BlinkIndicatorCount.load(), before + 1);
  SetMixerControl(0, 4, kInSolo, 1, 0, 1, 0);
  SoloOnMixerStrip(4);
  // The second solo finds the indicator already shown and must not raise the count again, or the
  // last un-solo would leave one blinker behind.
  EXPECT_EQ(BlinkIndicatorCount.load(), before + 1);   // one indicator
  SoloOffMixerStrip(3);
  SoloOffMixerStrip(4);
  // The indicator goes off once both solos are removed, and the one count it had taken is given
  // back.
  EXPECT_EQ(MixerSolo.indicatorShown, 0);
  EXPECT_EQ(BlinkIndicatorCount.load(), before);
}

TEST_F(MixerTest, ViewOffsetsAreHeldSoTheLastStripsFillTheView) {
  const MixerViewState savedFull = FullMixerView, savedZoom = ZoomMixerView;
  const bool savedStartup = StartupComplete.load();
  StartupComplete = true;
  FullMixerView.visibleStrips = 12;
  FullMixerView.firstVisibleStrip = 30;
  ZoomMixerView.visibleStrips = 4;
  ZoomMixerView.firstVisibleStrip = 34;
  ClampMixerViewOffsets();
  // Twelve strips from 30 on would need 42, but there are 38, so the view moves back to 38 - 12 =
  // 26.
  EXPECT_EQ(FullMixerView.firstVisibleStrip, 26);
  // 34 + 4 is exactly 38: the view already ends with the last strip and must not move.
  EXPECT_EQ(ZoomMixerView.firstVisibleStrip, 34);
  FullMixerView = savedFull;
  ZoomMixerView = savedZoom;
  StartupComplete = savedStartup;
}

}  // namespace
