// The control surface on the program's own threads and main window, with the
// tests' loopback MIDI ports behind the program's MIDI calls: the surface
// sends on "Loop In 2" (the Midi-Control input) and the program's feedback
// is read from "Loop Out 3" (the Midi-Control output), both switched on from
// the menu. MidiControlInThread matches the input ring against the mapping,
// DeferredWorkThread sends the feedback, and the main window runs what the
// surface asks of the MultiTrack. Also the Midi-Control template files: what
// a save writes, what an open accepts, and the files it refuses whole.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <functional>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "editing/control_track.h"
#include "editing/editing_services.h"
#include "editing/mt_entry_operations.h"
#include "editing/mt_mouse_geometry.h"
#include "editing/mt_selection.h"
#include "editing/multitrack_view.h"
#include "engine/engine_state.h"
#include "engine/midi_devices.h"
#include "mixer/automation_entries.h"
#include "mixer/control_surface.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "mixer/mixer_value_names.h"
#include "plugins/plugin_services.h"
#include "resources/resource_ids.h"
#include "session/edl_tables.h"
#include "session/region_table.h"
#include "session/time_displays.h"
#include "shell/critical_sections.h"
#include "shell/fkey_layouts.h"
#include "shell/little_endian.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "shell/worker_threads.h"
#include "tests/support/fx_test_plugins.h"
#include "tests/support/menu_items.h"
#include "tests/support/message_pump.h"
#include "tests/support/midi_loopback.h"
#include "tests/support/program_threads.h"
#include "tests/support/program_driver.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_test_setup.h"
#include "tests/support/wav_fixtures.h"
#include "tests/support/window_driver.h"

namespace {

constexpr int kSurfaceIn = 1;    // "Loop In 2"
constexpr int kSurfaceOut = 2;   // "Loop Out 3": what it is sent does not come back in

using Bytes = std::vector<uint8_t>;

// An input record for a message pattern: the codes, then -1 ending the
// modifier codes; no selector, no condition.
MidiCtrlInRecord In(std::vector<int32_t> codes, int action, int parameter = 0, int32_t minimum = 0, int32_t maximum = 1,
                    int32_t cMinimum = 0, int32_t cMaximum = 127, int byteCount = -1) {
  MidiCtrlInRecord r = {};
  r.byteCount = byteCount >= 0 ? byteCount : (int32_t)codes.size();
  for (int i = 0; i < kSurfaceInCodes; i++) r.codes[i] = i < (int)codes.size() ? codes[i] : -1;
  r.selectorValue = -1;
  r.conditionVariable = -1;
  r.action = action;
  r.parameter = parameter;
  r.minimum = minimum;
  r.maximum = maximum;
  r.controllerMinimum = cMinimum;
  r.controllerMaximum = cMaximum;
  return r;
}

MidiCtrlOutRecord Out(std::vector<int32_t> codes, int action, int control, int32_t channelType = -1) {
  MidiCtrlOutRecord r = {};
  r.templateLength = (int32_t)codes.size();
  for (int i = 0; i < kSurfaceOutCodes && i < (int)codes.size(); i++) r.codes[i] = codes[i];
  r.selectorValue = -1;
  r.stripAddress = -1;
  r.channelType = channelType;
  r.control = control;
  r.conditionVariable = -1;
  r.action = action;
  return r;
}

// Puts the records into the tables, each ended.
void Map(std::vector<MidiCtrlInRecord> in, std::vector<MidiCtrlOutRecord> out = {}) {
  ClearSurfaceTables();
  for (size_t i = 0; i < in.size(); i++) SurfaceInTable[i] = in[i];
  SurfaceInTable[in.size()].byteCount = -1;
  for (size_t i = 0; i < out.size(); i++) SurfaceOutTable[i] = out[i];
  SurfaceOutTable[out.size()].templateLength = -1;
  ControllerSurface.bankWidth = SurfaceBankWidthOfTable();
}

uint32_t Msg(uint8_t status, uint8_t d1, uint8_t d2 = 0) { return status | (uint32_t)d1 << 8 | (uint32_t)d2 << 16; }

// How long a test waits for the MIDI thread, the deferred thread or the
// interface thread to act: the waits end as soon as they have, and a busy
// machine may take seconds.
constexpr int kSurfaceWaitMs = 20000;
std::atomic<int> MidiPasses{0};
// A report of a control no record takes: it sends nothing.
constexpr int kMarkerControl = 0x7FFE;
std::atomic<int> MarkerPasses{0};
void CountMidiPasses(WorkerThreadId id, UINT message, WPARAM, LPARAM lParam) {
  if (id == kMidiControlInThread && message == kWorkerHookSuspending) MidiPasses++;
  if (id == kDeferredWorkThread && message == kDeferredControllerOut &&
      ((uint32_t)lParam >> 16 & 0xFFFF) == kMarkerControl)
    MarkerPasses++;
}

class ControlSurface : public ::testing::Test {
 protected:
  static MenuMainWindow* main;
  static void SetUpTestSuite() { ASSERT_TRUE(StartProgramThreads(&main)); }
  static void TearDownTestSuite() { StopProgramThreads(&main); }
  void SetUp() override {
    ResetSessionTables();
    MidiLoopback::Install();
    SetPreferencesDefaults(&Prefs);
    Prefs.midiControlInId = kSurfaceIn;
    Prefs.midiControlOutId = kSurfaceOut;
    Working.midiControlInActive = Working.midiControlOutActive = 0;
    for (int k = 0; k < 3; k++) Working.midiControlInFilter[k] = Working.midiControlOutFilter[k] = 0;
    std::memset(MixerParams.live, 0, sizeof MixerParams.live);
    std::memset(MixerParams.staticMix, 0, sizeof MixerParams.staticMix);
    for (auto& row : MixerParams.automated)
      for (int32_t& v : row) v = -1;
    ResetMixerChannelOrder();
    CurrentMixerStrip = 0;
    MtCursor = 0;
    MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
    SurfaceState = SurfaceStateRecord{};
    SurfaceState.capturedLow = SurfaceState.capturedHigh = SurfaceState.lastShuttle = -1;
    ControllerSurface.bankOffset = 0;
    StartupComplete = true;
    ClearSurfaceTables();
    OpenMidiDevices();
    WorkerPassHook = CountMidiPasses;
  }
  void TearDown() override {
    if (Working.midiControlInActive) main->Choose(IDM_MIDICTL_IN);
    if (Working.midiControlOutActive) main->Choose(IDM_MIDICTL_OUT);
    CloseMidiDevices();
    Pump(20);
    WorkerPassHook = nullptr;
    StartupComplete = false;
    MidiLoopback::Remove();
    FreeSessionTables();
  }
  // The user switches the surface's ports on.
  void SwitchOn(bool output = true) {
    main->Choose(IDM_MIDICTL_IN);
    ASSERT_EQ(Working.midiControlInActive, 1);
    if (output) {
      main->Choose(IDM_MIDICTL_OUT);
      ASSERT_EQ(Working.midiControlOutActive, 1);
      WaitForQueuedReports();
    } else {
      Pump(50);
    }
    MidiLoopback::ClearSent();
  }
  // Waits until the deferred thread has done every report queued so far (the
  // whole bank's state that switching the output on sends): it takes its
  // messages in order, so a marker's pass starts once they are done.
  static void WaitForQueuedReports() {
    const int before = MarkerPasses.load();
    QueueControllerOut(0, 0, kMarkerControl, 0);
    ASSERT_TRUE(PumpUntil([&] { return MarkerPasses.load() > before; }, kSurfaceWaitMs));
  }
  // The surface sends a message; MidiControlInThread's pass over it is waited for.
  static void Feed(uint32_t message) {
    const int before = MidiPasses.load();
    MidiLoopback::Feed(kSurfaceIn, message);
    ASSERT_TRUE(PumpUntil([&] { return MidiPasses.load() > before; }, kSurfaceWaitMs));
  }
  static bool RingEmpty() { return MidiDevices.ringRead.load() == MidiDevices.ringWrite.load(); }
  // The long messages the surface got, once the deferred work has sent them.
  static std::vector<Bytes> Feedback(size_t atLeast) {
    PumpUntil([&] { return MidiLoopback::LongSent(kSurfaceOut).size() >= atLeast; }, kSurfaceWaitMs);
    Pump(30);
    return MidiLoopback::LongSent(kSurfaceOut);
  }
};
MenuMainWindow* ControlSurface::main = nullptr;

// A fader move on the surface: a 7-bit controller through the Standard Log
// taper (127 is the top, level 400), echoed back as feedback bytes; a 14-bit
// pair (high byte captured by -3, low by -2) is low + 128 x high.
TEST_F(ControlSurface, FaderMessagesMoveTheFaderAndTheFeedbackComesBack) {
  MidiCtrlInRecord fader = In({0xB0, 7, -2}, 0, kInFader, 0, 400, 0, 127);
  fader.echo = 1;
  MidiCtrlInRecord wide = In({0xE1, -2, -3}, 0, kInFader, 0, 400, 0, 16383);
  wide.stripAddress = 1;
  // A program change is two bytes of its three-byte message in the ring.
  MidiCtrlInRecord program = In({0xC1, -2}, 0, kInFader, 0, 400, 0, 127);
  program.stripAddress = 2;
  MidiCtrlOutRecord back = Out({0xB0, 7, -2}, 0, kInFader, kMixerInput);
  back.stripAddress = 0;
  back.maximum = 400;
  back.controllerMaximum = 127;
  Map({fader, wide, program}, {back});
  SwitchOn();

  Feed(Msg(0xB0, 7, 127));
  EXPECT_EQ(MixerParams.live[0][kInFader], 400);
  EXPECT_TRUE(RingEmpty()) << "the matched message is consumed";
  std::vector<Bytes> sent = Feedback(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Bytes{0xB0, 7, 127}));

  // 102 x 128 + 50 = 13106, the 0 dB point of the travel (80 % of 16383):
  // the segment from -12 dB gives 272 + 3604 x 1000 / 75083 = 320.
  Feed(Msg(0xE1, 50, 102));
  EXPECT_EQ(MixerParams.live[1][kInFader], 320);
  EXPECT_EQ(Feedback(1).size(), 1u) << "no echo asked, and strip 1 has no output record";

  Feed(Msg(0xC0, 5));
  EXPECT_TRUE(RingEmpty()) << "nothing maps a program change on channel 1: dropped";

  // A two-byte pattern takes its whole message: the next one is read from its own start.
  Feed(Msg(0xC1, 127));
  EXPECT_EQ(MixerParams.live[2][kInFader], 400);
  Feed(Msg(0xB0, 7, 0));
  EXPECT_EQ(MixerParams.live[0][kInFader], 0);
  EXPECT_TRUE(RingEmpty());
}

// A surface mapped to the phase reaches all four of its states on an input
// and on a Rtn channel: "L Only" (2) and "R Only" (3) are not held to "Both".
TEST_F(ControlSurface, APhaseMappingReachesLOnlyAndROnly) {
  MidiCtrlInRecord input = In({0xB0, 20, -2}, 0, kInPhase, 0, 3, 0, 3);
  MidiCtrlInRecord rtn = In({0xB1, 20, -2}, 0, kRtnPhase, 0, 3, 0, 3);
  rtn.stripAddress = kSurfaceFirstRtnStrip;
  rtn.channelType = kMixerRtn;
  Map({input, rtn});
  SwitchOn(false);
  for (uint8_t phase : {3, 2, 1, 0}) {
    SCOPED_TRACE(phase);
    Feed(Msg(0xB0, 20, phase));
    EXPECT_EQ(MixerParams.live[0][kInPhase], phase);
    Feed(Msg(0xB1, 20, phase));
    EXPECT_EQ(MixerParams.live[kFirstRtnTrack][kRtnPhase], phase);
  }
}

// The first message that is not a note trigger used to stay at the head of
// the ring for good: every later Control Track trigger was blocked behind it.
TEST_F(ControlSurface, EveryMessageLeavesTheRingAndTriggerNotesBehindThemStillLocate) {
  MtCursor = 30000;
  AddControlTrackEntry(kCtCueLocation, 1);
  EdlTables.cues[0].triggerNote = 64;
  BuildControlTrackTriggerMap();
  ControlTrackTriggerSettings.receiveActive = 1;
  ControlTrackTriggerSettings.receiveChannel = 2;
  ControlTrackTriggerSettings.globalPlayNote = ControlTrackTriggerSettings.globalStopNote = -1;
  MtCursor = 0;
  Map({});
  SwitchOn(false);
  // Both in the ring before the thread looks: held back while it idles. The
  // count is taken before the feed: the thread may suspend at once after it.
  GlobalPauseFlag = true;
  const int before = MidiPasses.load();
  MidiLoopback::Feed(kSurfaceIn, Msg(0xB0, 7, 64));     // a fader no record maps
  MidiLoopback::Feed(kSurfaceIn, Msg(0x92, 64, 100));   // the trigger note behind it
  ASSERT_TRUE(PumpUntil([&] { return MidiPasses.load() > before; }, kSurfaceWaitMs));
  GlobalPauseFlag = false;
  const int paused = MidiPasses.load();
  ResumeWorkerThread(kMidiControlInThread);
  ASSERT_TRUE(PumpUntil([&] { return MidiPasses.load() > paused && RingEmpty(); }, kSurfaceWaitMs));
  EXPECT_EQ(MtCursor, 30000u);
  ControlTrackTriggerSettings.receiveActive = 0;
}

// One message matched by a record is consumed once; a record with -19 leaves
// it for the records after it; a pattern of two messages waits for the
// second; a message no record matches is dropped.
TEST_F(ControlSurface, MatchedBytesAreConsumedOnceKeptWithMinus19AndLongerPatternsWait) {
  MidiCtrlInRecord muteA = In({0x90, 1, -1, -19}, 1, kInMute, 0, 1, 0, 127, 3);
  MidiCtrlInRecord muteB = In({0x90, 1, -1}, 1, kInMute);
  muteB.stripAddress = 1;
  MidiCtrlInRecord muteC = In({0x90, 1, -1}, 1, kInMute);
  muteC.stripAddress = 2;
  // An NRPN-like pair: the high byte first, then the low byte.
  MidiCtrlInRecord pair = In({0xB0, 99, -3, 0xB0, 6, -2}, 0, kInFader, 0, 400, 0, 16383);
  pair.stripAddress = 3;
  Map({muteA, muteB, muteC, pair});
  SwitchOn(false);

  Feed(Msg(0x90, 1, 127));
  EXPECT_EQ(MixerParams.live[0][kInMute], 1) << "the record that keeps the bytes ran";
  EXPECT_EQ(MixerParams.live[1][kInMute], 1) << "and so did the next, which took them";
  EXPECT_EQ(MixerParams.live[2][kInMute], 0) << "taken once";
  EXPECT_TRUE(RingEmpty());

  Feed(Msg(0xB0, 99, 127));
  EXPECT_FALSE(RingEmpty()) << "half of the pair waits for the rest";
  Feed(Msg(0xB0, 6, 127));
  EXPECT_TRUE(RingEmpty());
  EXPECT_EQ(MixerParams.live[3][kInFader], 400);

  // With a two-message pattern in the mapping a lone message waits; the
  // next one lets it go (dropped: nothing maps it), and waits itself.
  Feed(Msg(0xC0, 5));
  EXPECT_FALSE(RingEmpty());
  const uint32_t read = MidiDevices.ringRead.load();
  Feed(Msg(0xB0, 80, 1));
  EXPECT_EQ(MidiDevices.ringRead.load(), read + 3);
  EXPECT_EQ(MidiDevices.ringWrite.load(), read + 6);
}

// A relative encoder: a byte captured by -4 turns 0x01 into an increase and
// 0x41 into a decrease; a selector record applies only after the matching
// controller-98 value; with "Mutes Off" the mute messages change nothing.
TEST_F(ControlSurface, EncodersSelectorsAndTheMutesOffFilter) {
  MidiCtrlInRecord pan = In({0xB0, 16, -4}, 3, kInPan, 0, 320, 0, 320);
  MidiCtrlInRecord selected = In({0xB0, 17, -2}, 0, kInFader, 0, 400, 0, 127);
  selected.selectorChannel = 0;
  selected.selectorValue = 5;
  MidiCtrlInRecord mute = In({0x90, 2, -1}, 1, kInMute);
  // Selector value 0 on channel 1: no controller 98 has come there yet either.
  MidiCtrlInRecord zero = In({0xB0, 18, -2}, 0, kInFader, 0, 400, 0, 127);
  zero.stripAddress = 1;
  zero.selectorChannel = 1;
  zero.selectorValue = 0;
  Map({pan, selected, mute, zero});
  SwitchOn(false);
  MixerParams.live[0][kInPan] = 160;

  Feed(Msg(0xB0, 18, 127));
  EXPECT_EQ(MixerParams.live[1][kInFader], 0) << "selector value 0 before any controller 98";
  Feed(Msg(0xB1, 98, 0));
  Feed(Msg(0xB0, 18, 127));
  EXPECT_EQ(MixerParams.live[1][kInFader], 400);

  Feed(Msg(0xB0, 16, 0x01));
  EXPECT_EQ(MixerParams.live[0][kInPan], 161);
  Feed(Msg(0xB0, 16, 0x43));
  EXPECT_EQ(MixerParams.live[0][kInPan], 158);

  Feed(Msg(0xB0, 17, 127));
  EXPECT_EQ(MixerParams.live[0][kInFader], 0) << "no selector value yet";
  Feed(Msg(0xB0, 98, 5));
  Feed(Msg(0xB0, 17, 127));
  EXPECT_EQ(MixerParams.live[0][kInFader], 400);

  main->Choose(IDM_MIDICTL_IN_MUTES_OFF);
  ASSERT_EQ(Working.midiControlInFilter[1], 1);
  Feed(Msg(0x90, 2, 127));
  EXPECT_EQ(MixerParams.live[0][kInMute], 0);
  main->Choose(IDM_MIDICTL_IN_MUTES_OFF);
  Feed(Msg(0x90, 2, 127));
  EXPECT_EQ(MixerParams.live[0][kInMute], 1);
}

// The jog wheel moves the stopped cursor by the zoom times the turn (a
// relative byte), never before field 76; the zoom buttons zoom the
// MultiTrack; both on the interface thread.
TEST_F(ControlSurface, JogAndZoomMoveTheMultiTrack) {
  MidiCtrlInRecord jog = In({0xB0, 60, -4}, 4, 0, 0, 0x7FFFFFFF);
  MidiCtrlInRecord zoom = In({0xB0, 61, -4}, 12);
  Map({jog, zoom});
  SwitchOn(false);
  MtView.samplesPerPixel = 128;
  Feed(Msg(0xB0, 60, 0x05));   // five steps on
  ASSERT_TRUE(PumpUntil([] { return MtCursor == 640u; }, kSurfaceWaitMs)) << MtCursor;
  Feed(Msg(0xB0, 60, 0x43));   // three back
  ASSERT_TRUE(PumpUntil([] { return MtCursor == 256u; }, kSurfaceWaitMs)) << MtCursor;
  Feed(Msg(0xB0, 60, 0x45));   // five back: stops at 0
  ASSERT_TRUE(PumpUntil([] { return MtCursor == 0u; }, kSurfaceWaitMs)) << MtCursor;
  Feed(Msg(0xB0, 61, 0x01));
  ASSERT_TRUE(PumpUntil([] { return MtView.samplesPerPixel == 64u; }, kSurfaceWaitMs)) << MtView.samplesPerPixel;
  Feed(Msg(0xB0, 61, 0x41));
  ASSERT_TRUE(PumpUntil([] { return MtView.samplesPerPixel == 128u; }, kSurfaceWaitMs)) << MtView.samplesPerPixel;
}

// Surface solos count once per change; with surface modifier 2 held (its
// button toggles it) a solo button clears every solo instead.
TEST_F(ControlSurface, SoloButtonsAndTheClearAllModifier) {
  MidiCtrlInRecord solo = In({0x90, 3, -1}, 2, kInSolo);
  MidiCtrlInRecord solo2 = In({0x90, 4, -1}, 2, kInSolo);
  solo2.stripAddress = 1;
  MidiCtrlInRecord modifier2 = In({0x90, 5, -2}, 13, 1116, 0, 1, 0, 127);
  Map({solo, solo2, modifier2});
  SwitchOn(false);
  Feed(Msg(0x90, 3, 127));
  Feed(Msg(0x90, 4, 127));
  EXPECT_EQ(MixerParams.live[0][kInSolo], 1);
  EXPECT_EQ(MixerParams.live[1][kInSolo], 1);
  EXPECT_EQ(MixerSolo.count[0] + MixerSolo.count[1], 2);
  Feed(Msg(0x90, 5, 127));
  EXPECT_EQ(SurfaceState.modifier[1], 1);
  Feed(Msg(0x90, 3, 127));
  EXPECT_EQ(MixerParams.live[0][kInSolo], 0);
  EXPECT_EQ(MixerParams.live[1][kInSolo], 0);
  EXPECT_EQ(SurfaceState.modifier[1], 0) << "the modifier is used once";
  EXPECT_EQ(MixerSolo.count[0] + MixerSolo.count[1], 0);
  Pump(50);
}

// The time readout's text goes to a surface that shows it: a locate from the
// surface (ten seconds on) sends the digits of "00:00:10.000".
TEST_F(ControlSurface, TheTimeReadoutGoesToTheSurfaceDisplay) {
  SetTimeMode(kTimeModeTime);
  MidiCtrlOutRecord time = Out({0xF0, -2, -2, -2, -2, -2, -2, -2, -2, 0xF7}, 4, 1010);
  time.controllerMaximum = 1;   // digits only
  Map({In({0x90, 6, -2}, 13, 1114, 0, 1, 0, 127)}, {time});
  SwitchOn();
  ASSERT_TRUE(ControllerOutHasTimeFeature(1010));
  Feed(Msg(0x90, 6, 127));
  ASSERT_TRUE(PumpUntil([] { return MtCursor == 441000u; }, kSurfaceWaitMs));
  std::vector<Bytes> sent = Feedback(1);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), (Bytes{0xF0, '0', '0', '0', '0', '1', '0', '0', '0', 0xF7})) << TimeReadout.currentTime;
}

// Bank right and left move the bank by one strip, or by the bank's width in
// whole-bank step mode, within the console, and send the bank's feedback.
TEST_F(ControlSurface, BankButtonsMoveTheBankAndSendItsFeedback) {
  MidiCtrlInRecord right = In({0x90, 0x2F, 0x7F}, 6);
  right.addBank = 8;   // the bank width
  MidiCtrlInRecord left = In({0x90, 0x2E, 0x7F}, 5);
  left.addBank = 8;
  MidiCtrlInRecord step = In({0x90, 0x32, 0x7F}, 7);
  MidiCtrlInRecord nextKind = In({0x90, 0x33, -2}, 13, 1148, 0, 1, 0, 127);
  nextKind.stripAddress = kSurfaceNextChannelKind;
  MidiCtrlOutRecord bankStart = Out({0xB0, 0x50, 0x01}, 2, 1009);
  MidiCtrlOutRecord name = Out({0xF0, -2, -2, -2, 0xF7}, 5, 1017);
  name.stripAddress = 0;   // the bank's first strip
  name.addBank = 1;
  name.controllerMinimum = 3;
  Map({right, left, step, nextKind}, {bankStart, name});
  SwitchOn();
  ASSERT_EQ(ControllerSurface.bankWidth, 8);

  Feed(Msg(0x90, 0x2F, 0x7F));
  EXPECT_EQ(ControllerSurface.bankOffset, 1);
  std::vector<Bytes> sent = Feedback(2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], (Bytes{0xB0, 0x50, 0x01})) << "the bank send starts";
  EXPECT_EQ(sent[1], (Bytes{0xF0, '0', '2', '_', 0xF7})) << "the name of its first strip, channel 2";

  Feed(Msg(0x90, 0x32, 0x7F));
  Feed(Msg(0x90, 0x2F, 0x7F));
  EXPECT_EQ(ControllerSurface.bankOffset, 9);
  Feed(Msg(0x90, 0x2F, 0x7F));
  Feed(Msg(0x90, 0x2F, 0x7F));
  Feed(Msg(0x90, 0x2F, 0x7F));
  EXPECT_EQ(ControllerSurface.bankOffset, 30) << "the last bank: 38 strips less its width";
  Feed(Msg(0x90, 0x32, 0x7F));
  Feed(Msg(0x90, 0x2E, 0x7F));
  EXPECT_EQ(ControllerSurface.bankOffset, 29);
  // The next kind of channel after the bank's first: from a Rtn, the outputs;
  // from the outputs, nothing.
  Feed(Msg(0x90, 0x33, 0x7F));
  EXPECT_EQ(ControllerSurface.bankOffset, 30);
  Feed(Msg(0x90, 0x33, 0x7F));
  EXPECT_EQ(ControllerSurface.bankOffset, 30);
  Pump(50);
}

// A surface command that edits the session runs on the interface thread,
// not on the MIDI thread that matched it; its release runs nothing.
TEST_F(ControlSurface, SessionCommandsRunOnTheInterfaceThread) {
  MidiCtrlInRecord clear = In({0x90, 0x30, -2}, 13, 1132, 0, 1, 0, 127);
  Map({clear});
  SwitchOn(false);
  MtMarkedArea.markIn = 1000;
  MtMarkedArea.markOut = 2000;
  const int before = MidiPasses.load();
  MidiLoopback::Feed(kSurfaceIn, Msg(0x90, 0x30, 0));   // the release
  MidiLoopback::Feed(kSurfaceIn, Msg(0x90, 0x30, 127));
  // The MIDI thread's passes, without the interface thread's messages.
  for (int i = 0; i < 500 && (MidiPasses.load() == before || !RingEmpty()); i++) Sleep(2);
  ASSERT_TRUE(RingEmpty());
  EXPECT_EQ(MtMarkedArea.markOut, 2000u) << "not cleared from the MIDI thread";
  ASSERT_TRUE(PumpUntil([] { return MtMarkedArea.markIn == MtMarkedArea.markOut; }, kSurfaceWaitMs));
}

// Action 3 (an LED ring): the converted value plus one, clamped once, so a
// controller range starting above 0 keeps its bottom; action 9 still sends
// its nibble while "Faders Off" holds back the fader of actions 0 and 3.
TEST_F(ControlSurface, LedRingAndNibbleFeedback) {
  MidiCtrlOutRecord ring = Out({0xB0, 0x10, -2}, 3, kInMute, kMixerInput);
  ring.minimum = 0;
  ring.maximum = 320;
  ring.controllerMinimum = 1;
  ring.controllerMaximum = 11;
  MidiCtrlOutRecord nibble = Out({0xB0, 0x20, -0x3000}, 9, kInFader, kMixerInput);
  nibble.stripAddress = 0;
  nibble.sendMode = 2;   // the walk goes on to the action-0 record
  nibble.maximum = 400;
  nibble.controllerMaximum = 15;
  MidiCtrlOutRecord fader = Out({0xB0, 0x30, -2}, 0, kInFader, kMixerInput);
  fader.stripAddress = 0;
  fader.maximum = 400;
  fader.controllerMaximum = 127;
  Map({}, {ring, nibble, fader});
  SwitchOn();
  const struct { int control, value; Bytes bytes; } cases[] = {
      {kInMute, 0, {0xB0, 0x10, 1}},      // the bottom: the minimum, not one above it
      {kInMute, 320, {0xB0, 0x10, 11}},   // the top: the maximum
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    MidiLoopback::ClearSent();
    QueueControllerOut(0, 0, c.control, c.value);
    EXPECT_EQ(Feedback(1), (std::vector<Bytes>{c.bytes}));
  }
  main->Choose(IDM_MIDICTL_OUT_FADERS_OFF);
  ASSERT_EQ(Working.midiControlOutFilter[0], 1);
  MidiLoopback::ClearSent();
  QueueControllerOut(0, 0, kInFader, 400);
  WaitForQueuedReports();
  EXPECT_EQ(MidiLoopback::LongSent(kSurfaceOut), (std::vector<Bytes>{{0xB0, 0x20, 15}})) << "the nibble alone";
  main->Choose(IDM_MIDICTL_OUT_FADERS_OFF);
}

// Feedback records: two records of one control both send with send mode 2;
// with mode 3 their bytes go out as one message with the next record's; a
// report no record matches sends nothing; the channel names and pan texts.
TEST_F(ControlSurface, FeedbackRecordsChainAndWriteTheirTexts) {
  MidiCtrlOutRecord a = Out({0xB0, 20, -2}, 0, kInMute, kMixerInput);
  a.sendMode = 2;
  a.maximum = 1;
  a.controllerMaximum = 127;
  MidiCtrlOutRecord b = Out({0xB0, 21, -2}, 0, kInMute, kMixerInput);
  b.maximum = 1;
  b.controllerMaximum = 127;
  MidiCtrlOutRecord c = Out({0x90, 1}, 2, kInSolo, kMixerInput);
  c.sendMode = 3;
  MidiCtrlOutRecord d = Out({0x90, 2}, 2, 9999);
  MidiCtrlOutRecord rtnName = Out({0xF0, -2, -2, -2, 0xF7}, 5, 1017, kMixerRtn);
  rtnName.stripAddress = 1;   // strip 24 + 1 of a bank that starts at 24
  rtnName.addBank = 1;
  rtnName.controllerMinimum = 3;
  MidiCtrlOutRecord number = rtnName;
  number.control = 1018;
  number.controllerMaximum = 1;   // numbers only
  MidiCtrlOutRecord outName = rtnName;
  outName.channelType = kMixerOutput;
  outName.stripAddress = 2;
  MidiCtrlOutRecord pan = Out({0xF0, -2, -2, -2, -2, -2, -2, -2, 0xF7}, 6, kInPan, kMixerInput);
  pan.controllerMinimum = 7;
  Map({}, {a, b, c, d, rtnName, number, outName, pan});
  SwitchOn();

  QueueControllerOut(0, 0, kInMute, 1);
  EXPECT_EQ(Feedback(2), (std::vector<Bytes>{{0xB0, 20, 127}, {0xB0, 21, 127}}));
  MidiLoopback::ClearSent();
  QueueControllerOut(0, 0, kInSolo, 1);
  EXPECT_EQ(Feedback(1), (std::vector<Bytes>{{0x90, 1, 0x90, 2}}));
  MidiLoopback::ClearSent();
  QueueControllerOut(0, 5, kInFader, 200);
  Pump(300);
  EXPECT_EQ(MidiLoopback::LongSent(kSurfaceOut).size(), 0u) << "no record for the fader: nothing";

  // The executor reads the bank as it runs: each bank's reports are waited for.
  ControllerSurface.bankOffset = 24;
  QueueControllerOut(0, 25, 1017, 0);
  QueueControllerOut(0, 25, 1018, 0);
  EXPECT_EQ(Feedback(2), (std::vector<Bytes>{{0xF0, 'r', '0', '2', 0xF7}, {0xF0, '2', '6', '_', 0xF7}}));
  MidiLoopback::ClearSent();
  ControllerSurface.bankOffset = 30;
  QueueControllerOut(0, 32, 1017, 0);
  EXPECT_EQ(Feedback(1), (std::vector<Bytes>{{0xF0, 'o', '0', '3', 0xF7}}));
  MidiLoopback::ClearSent();
  QueueControllerOut(0, 0, kInPan, 160);
  QueueControllerOut(0, 0, kInPan, 100);
  std::vector<Bytes> sent = Feedback(2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(std::string(sent[0].begin() + 1, sent[0].end() - 1), "  0/0  ");
  // Below the centre: the name without its first character, centred.
  std::string text(sent[1].begin() + 1, sent[1].end() - 1);
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  EXPECT_EQ(text, std::string(MixerPanNames[100] + 1)) << MixerPanNames[100];
}

// A slow surface keeps each feedback message queued: the next goes out in a
// header of its own, so neither is overwritten. A chain of records that keep
// their bytes pending stops at the buffer's 2048 bytes.
TEST_F(ControlSurface, FeedbackWaitsInItsOwnHeaderAndLongChainsEndAtARecord) {
  MidiCtrlOutRecord lamp = Out({0xB0, 30, -2}, 0, kInMute, kMixerInput);
  lamp.maximum = 1;
  lamp.controllerMaximum = 127;
  std::vector<MidiCtrlOutRecord> records = {lamp};
  for (int i = 0; i < 200; i++) {
    MidiCtrlOutRecord r = Out({0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xF7}, 2, i == 0 ? 1020 : 9999);
    r.sendMode = 3;   // pending, and the next record runs too
    records.push_back(r);
  }
  Map({}, records);
  SwitchOn();
  MidiLoopback::holdLongMessages = true;
  QueueControllerOut(0, 0, kInMute, 1);
  QueueControllerOut(0, 3, kInMute, 0);
  ASSERT_TRUE(PumpUntil([] { return MidiLoopback::HeldLongMessages() == 2; }, kSurfaceWaitMs));
  EXPECT_EQ(MidiLoopback::CompleteLongMessages(), 2);
  EXPECT_EQ(MidiLoopback::LongSent(kSurfaceOut), (std::vector<Bytes>{{0xB0, 30, 127}, {0xB0, 30, 0}}));
  MidiLoopback::holdLongMessages = false;
  MidiLoopback::ClearSent();
  QueueControllerOut(0, 0, 1020, 1);
  // 200 sysex records of 13 bytes: as many whole ones as the buffer holds,
  // the rest in a second message; no sysex loses its end.
  const std::vector<Bytes> sent = Feedback(2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].size(), kMidiLongBufferBytes / 13 * 13);
  EXPECT_EQ(sent[0].size() + sent[1].size(), 200u * 13);
  for (const Bytes& m : sent) {
    ASSERT_EQ(m.size() % 13, 0u);
    for (size_t at = 0; at < m.size(); at += 13) {
      EXPECT_EQ(m[at], 0xF0);
      EXPECT_EQ(m[at + 12], 0xF7);
    }
  }
}

// Switching the output off sends the transport state and the surface reset
// (1027) before the port closes, not through the deferred queue after it.
TEST_F(ControlSurface, SwitchingTheOutputOffSendsTheSurfaceResetBeforeThePortCloses) {
  Map({}, {Out({0xB0, 0x7F, 0x00}, 2, 1027), Out({0xB0, 0x7E, 0x01}, 2, 1008)});
  SwitchOn();
  main->Choose(IDM_MIDICTL_OUT);
  ASSERT_EQ(Working.midiControlOutActive, 0);
  const std::vector<Bytes> sent = MidiLoopback::LongSent(kSurfaceOut);
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[sent.size() - 2], (Bytes{0xB0, 0x7E, 0x01})) << "stopped";
  EXPECT_EQ(sent.back(), (Bytes{0xB0, 0x7F, 0x00})) << "the reset, last";
}

// While the output closes, its final state goes out on the closing thread;
// a report another thread makes meanwhile (the meters, the display) still
// only posts: it never waits on the port the closing thread holds.
std::atomic<bool> OtherReportReturned{false};
std::thread OtherReporter;
void ReportFromAnotherThreadDuringTheReset(const std::vector<uint8_t>& bytes) {
  if (bytes != Bytes{0xB0, 0x7F, 0x00} || OtherReporter.joinable()) return;
  OtherReporter = std::thread([] {
    QueueControllerOut(0, 0, 1008, 0);
    OtherReportReturned = true;
  });
  for (int i = 0; i < 2000 && !OtherReportReturned.load(); i++) Sleep(1);
}

TEST_F(ControlSurface, OnlyTheClosingThreadSendsAtOnceWhileTheOutputCloses) {
  Map({}, {Out({0xB0, 0x7F, 0x00}, 2, 1027), Out({0xB0, 0x7E, 0x01}, 2, 1008)});
  SwitchOn();
  OtherReportReturned = false;
  MidiLoopback::onLongMessage = ReportFromAnotherThreadDuringTheReset;
  main->Choose(IDM_MIDICTL_OUT);
  MidiLoopback::onLongMessage = nullptr;
  ASSERT_TRUE(OtherReporter.joinable()) << "the reset was sent";
  OtherReporter.join();
  EXPECT_TRUE(OtherReportReturned.load()) << "the other thread waited on the closing output";
  ASSERT_EQ(Working.midiControlOutActive, 0);
  EXPECT_EQ(MidiLoopback::LongSent(kSurfaceOut).back(), (Bytes{0xB0, 0x7F, 0x00})) << "the reset, last";
}

// A report another thread posted before the close and the deferred thread
// takes while the final state goes out: the deferred thread is held on it
// until the reset has gone and the port begins to close, and the close then
// waits until the deferred thread is done with it. The close, from the menu
// and at shut-down, leaves the reset the surface's last message all the same.
HANDLE LetTheHeldReportGo = nullptr;
std::atomic<bool> HeldReportTaken{false};
bool HeldReportDone = false;
constexpr int kHeldReportValue = 5;
void HoldTheLateReport(WorkerThreadId id, UINT message, WPARAM wParam, LPARAM lParam) {
  CountMidiPasses(id, message, wParam, lParam);
  if (id != kDeferredWorkThread || message != kDeferredControllerOut || (lParam & 0xFFFF) != kHeldReportValue) return;
  HeldReportTaken = true;
  WaitForSingleObject(LetTheHeldReportGo, kSurfaceWaitMs);
}
// The deferred thread is done with the report once it takes the next message.
bool DeferredThreadTakesAMarker() {
  const int before = MarkerPasses.load();
  PostDeferredWorkMessage(kDeferredControllerOut, 0, (LPARAM)((uint32_t)kMarkerControl << 16));
  return PumpUntil([&] { return MarkerPasses.load() > before; }, kSurfaceWaitMs);
}
void LetTheReportGoAsThePortCloses() {
  SetEvent(LetTheHeldReportGo);
  HeldReportDone = DeferredThreadTakesAMarker();
}

TEST_F(ControlSurface, AReportTakenWhileTheOutputClosesNeverFollowsTheReset) {
  const std::function<void(MenuMainWindow*)> closes[] = {
      [](MenuMainWindow* m) { m->Choose(IDM_MIDICTL_OUT); },
      [](MenuMainWindow*) { CloseMidiDevices(); },
  };
  for (const auto& close : closes) {
    SCOPED_TRACE(&close == &closes[0] ? "the menu" : "shut-down");
    Map({}, {Out({0xB0, 0x7F, 0x00}, 2, 1027), Out({0xB0, 0x7E, 0x01}, 2, 1008)});
    SwitchOn();
    LetTheHeldReportGo = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HeldReportTaken = HeldReportDone = false;
    WorkerPassHook = HoldTheLateReport;
    QueueControllerOut(0, 0, 1008, kHeldReportValue);
    ASSERT_TRUE(PumpUntil([] { return HeldReportTaken.load(); }, kSurfaceWaitMs));
    MidiControlOutClosingHook = LetTheReportGoAsThePortCloses;
    close(main);
    MidiControlOutClosingHook = nullptr;
    SetEvent(LetTheHeldReportGo);
    ASSERT_TRUE(DeferredThreadTakesAMarker());
    WorkerPassHook = CountMidiPasses;
    CloseHandle(LetTheHeldReportGo);
    EXPECT_TRUE(HeldReportDone) << "the deferred thread took the report while the port closed";
    const std::vector<Bytes> sent = MidiLoopback::LongSent(kSurfaceOut);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), (Bytes{0xB0, 0x7F, 0x00})) << "the reset, last";
    if (&close == &closes[0]) main->Choose(IDM_MIDICTL_IN);
    else Working.midiControlOutActive = Working.midiControlInActive = 0;   // the program ends here
  }
}

// A fast encoder on the track step: one step waits on the interface thread
// at a time (the detents meanwhile are dropped), and the next detent after
// it has run steps again.
TEST_F(ControlSurface, OneTrackStepWaitsOnTheInterfaceThreadAtATime) {
  Map({In({0xB0, 62, -2}, 11, 0, 0, kMixerChannelCount - 1)});
  SwitchOn(false);
  const auto feedUnpumped = [](int count) {
    const int before = MidiPasses.load();
    for (int i = 0; i < count; i++) MidiLoopback::Feed(kSurfaceIn, Msg(0xB0, 62, 0x41));
    for (int i = 0; i < 500 && (MidiPasses.load() == before || !RingEmpty()); i++) Sleep(2);
    ASSERT_TRUE(RingEmpty());
  };
  const auto takeSteps = [] {
    int steps = 0;
    MSG m;
    while (PeekMessageA(&m, Shell.mainWindow, kMsgRemoteCommand, kMsgRemoteCommand, PM_REMOVE))
      if ((m.wParam & 0xFFFF) == 1111) steps++, DispatchMessageA(&m);
    return steps;
  };
  feedUnpumped(5);
  EXPECT_EQ(takeSteps(), 1);
  feedUnpumped(1);
  EXPECT_EQ(takeSteps(), 1) << "the step that ran lets the next one post";
}

// The shuttle with surface modifier 1 held moves the cursor as with Shift
// for a mark being set; with no mark being set the Shift is not left over
// for the next key test of the program (a click, the key-EQ link).
TEST_F(ControlSurface, TheShuttlesShiftIsForItsOwnLocateAlone) {
  MidiCtrlInRecord modifier1 = In({0x90, 6, -2}, 13, 1115, 0, 1, 0, 127);
  MidiCtrlInRecord shuttle = In({0xB0, 63, -2}, 13, 1180, 0, 0x7FFFFFFF);
  Map({modifier1, shuttle});
  SwitchOn(false);
  MtView.samplesPerPixel = 100;
  MtMarkedArea.markDragMode = 0;
  OneShotShift = false;
  Feed(Msg(0x90, 6, 127));
  ASSERT_TRUE(PumpUntil([] { return SurfaceState.modifier[0] != 0; }, kSurfaceWaitMs));
  Feed(Msg(0xB0, 63, 10));
  Feed(Msg(0xB0, 63, 14));
  ASSERT_TRUE(PumpUntil([] { return MtCursor == 400u; }, kSurfaceWaitMs)) << MtCursor;
  Pump(30);
  EXPECT_FALSE(OneShotShift);
}

// A surface Stop while a message box is up answers it as Esc does: the
// question of the template's Clear is cancelled and the mapping stays.
TEST_F(ControlSurface, ASurfaceStopCancelsAMessageBox) {
  Map({In({0x90, 0x5D, -2}, 13, 1124, 0, 1, 0, 127)});
  SwitchOn(false);
  std::atomic<bool> answeredBySurface{false};
  std::thread surface([&] {
    HWND box = WaitForVisibleWindow("WARNING!", kSurfaceWaitMs);
    if (!box) return;
    MidiLoopback::Feed(kSurfaceIn, Msg(0x90, 0x5D, 127));
    const DWORD start = GetTickCount();
    while (IsWindow(box) && IsWindowVisible(box) && GetTickCount() - start < (DWORD)kSurfaceWaitMs) Sleep(5);
    answeredBySurface = !IsWindow(box) || !IsWindowVisible(box);
    if (!answeredBySurface) PressKey(box, VK_RETURN);   // the box would wait for ever: OK ends the test
  });
  main->Choose(IDM_MIDITPL_CLEAR);
  surface.join();
  EXPECT_TRUE(answeredBySurface.load()) << "the surface's Stop reached the box";
  EXPECT_EQ(SurfaceInTable[0].parameter, 1124) << "Cancel: the mapping stays";
}

// A Control Track trigger note on the surface's input is handled by
// MidiControlInThread while the interface thread may grow, sort or delete
// the cue table: the cue is copied under the cue-table lock. The lock-order
// check shows the take: the test holds a lock of a later rank through the
// thread's pass, so taking the cue-table lock in it is reported.
std::atomic<bool> HoldALaterLockThroughTheMidiPass{false};
std::atomic<bool> CueTableLockTakenOnTheMidiPass{false};
void HoldTheWaveRingLockOnTheMidiPass(WorkerThreadId id, UINT message, WPARAM wParam, LPARAM lParam) {
  if (id == kMidiControlInThread && HoldALaterLockThroughTheMidiPass) {
    if (message == 0) EnterLock(WaveEventRingLock);
    if (message == kWorkerHookSuspending && LockHeldByThisThread(WaveEventRingLock)) LeaveLock(WaveEventRingLock);
  }
  CountMidiPasses(id, message, wParam, lParam);
}
void NoteCueTableTake(const char* message) {
  if (std::strstr(message, "takes CueTableLock while holding WaveEventRingLock")) CueTableLockTakenOnTheMidiPass = true;
}

TEST_F(ControlSurface, ATriggerNoteCopiesItsCueUnderTheCueTableLock) {
  SwitchOn(false);
  MtCursor = MtPendingCursor = 30000;
  AddControlTrackEntry(kCtCueLocation, 1);
  ASSERT_EQ(EdlTables.cueCount, 1);
  EdlTables.cues[0].triggerNote = 64;
  BuildControlTrackTriggerMap();
  ControlTrackTriggerRecord& t = ControlTrackTriggerSettings;
  t.receiveActive = 1;
  t.receiveChannel = 2;
  t.globalPlayNote = t.globalStopNote = -1;
  MtCursor = MtPendingCursor = 0;
  CueTableLockTakenOnTheMidiPass = false;
  const LockRuleHook rules = SetLockRuleHookForTests(NoteCueTableTake);
  WorkerPassHook = HoldTheWaveRingLockOnTheMidiPass;
  HoldALaterLockThroughTheMidiPass = true;
  Feed(Msg(0x92, 64, 100));
  HoldALaterLockThroughTheMidiPass = false;
  ASSERT_TRUE(PumpUntil([] { return MtCursor == 30000u; }, kSurfaceWaitMs)) << "the note located to its cue";
  Feed(Msg(0xB0, 1, 0));   // a pass after the lock is let go
  WorkerPassHook = CountMidiPasses;
  SetLockRuleHookForTests(rules);
  t.receiveActive = 0;
  EXPECT_TRUE(CueTableLockTakenOnTheMidiPass.load());
}

// ---------------------------------------------------------------------------
// Keys the surface types into the MultiTrack

// A surface button: note n pressed (velocity 127) runs the command, with
// field 80 (the value on the press) as given.
MidiCtrlInRecord Button(int note, int command, int32_t value = 1) {
  return In({0x90, note, -2}, 13, command, 0, value, 0, 127);
}

class SurfaceKeys : public ControlSurface {
 protected:
  std::string folder;
  int region = -1;
  void SetUp() override {
    ControlSurface::SetUp();
    static const bool skin = LoadTestSkinForViews() == kStartupOk;
    ASSERT_TRUE(skin);
    CurrentEngineState = kEngineIdle;
    Prefs.autoEdlUndo = 0;   // the edits write no undo files
    MtSelectMode = 0;
    MtView.firstVisibleRow = 0;
    HotTrackRow = 0;
    for (int r = 0; r < kMtRowCount; r++) MtTrackOrder[r] = r;
    ASSERT_EQ(CreateMultiTrackWindow(), 0);
    // The session set-up's class is a plain window's: this one runs the
    // MultiTrack's own procedure, keys and all.
    SetWindowLongPtrA(MtSurfaces.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MultiTrackWndProc));
    SetWindowPos(MtSurfaces.window, HWND_TOP, 0, 0, 1200, 400, SWP_NOACTIVATE);
    LayoutMultiTrackView(nullptr);
    MtView.samplesPerPixel = 1024;
    MtView.leftSample = 0;
    ShowWindow(MtSurfaces.window, SW_SHOWNOACTIVATE);
    Shell.focusedView = MtSurfaces.window;
    SetFocus(MtSurfaces.window);
    Pump(2);
    folder = FreshScratchFolder("surface_keys");
    WavFixture f;
    f.frames = 4 * 44100;
    ASSERT_TRUE(WriteWavFile(folder + "a.wav", f));
    ASSERT_EQ(AddRegion((folder + "a.wav").c_str(), "A", 0, 44100, -1, &region), 0);
  }
  void TearDown() override {
    DestroyMultiTrackWindow();
    Pump(2);
    ControlSurface::TearDown();
  }
  // The surface's button is pressed; the MIDI thread's pass over it is waited for.
  static void Press(int note) { Feed(Msg(0x90, (uint8_t)note, 127)); }
  static std::vector<SamplePosition> Starts(int row) {
    std::vector<SamplePosition> v;
    int count = 0;
    MtEntry* list = MtTrackList(row, &count);
    for (int i = 0; list && i < count; i++) v.push_back(list[i].start);
    return v;
  }
};

// Modifier 1 is Shift, 2 Ctrl: Shift+Down pages the HotTrack, Ctrl+Left puts
// the cursor at the mark-in, Shift+Delete pulls the entries after the one
// removed; and no one-shot key is left for the next key or click.
TEST_F(SurfaceKeys, TheSurfacesModifiersReachTheMultiTracksKeys) {
  Map({Button(0x10, 1115), Button(0x11, 1116), Button(0x20, 1153), Button(0x21, 1150), Button(0x22, 1149)});
  SwitchOn(false);
  const int rows = MtView.visibleRows;
  ASSERT_GT(rows, 2);

  Press(0x10);   // modifier 1 on
  Press(0x20);
  ASSERT_TRUE(PumpUntil([] { return HotTrackRow != 0; }, kSurfaceWaitMs));
  EXPECT_GT(HotTrackRow, 1) << "a page, not a row";
  Press(0x10);   // off again

  MtMarkedArea.markIn = 3 * 44100;
  MtMarkedArea.markOut = 4 * 44100;
  MtCursor = MtPendingCursor = 5 * 44100;
  Press(0x11);
  Press(0x21);
  ASSERT_TRUE(PumpUntil([] { return MtCursor != 5u * 44100; }, kSurfaceWaitMs));
  EXPECT_EQ(MtCursor, 3u * 44100) << "the cursor at the mark-in, not a pixel back";
  Press(0x11);

  HotTrackRow = 0;
  MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
  ASSERT_EQ(AddMtEntry(-1, 0, 0, region, 0, 0, 0, 0, 0, -1, -1, -1, 1), 0);
  ASSERT_EQ(AddMtEntry(-1, 0, 44100, region, 0, 0, 0, 0, 0, -1, -1, -1, 1), 0);
  MtCursor = MtPendingCursor = 22050;
  Press(0x10);
  Press(0x22);
  ASSERT_TRUE(PumpUntil([] { return Starts(0).size() == 1; }, kSurfaceWaitMs));
  EXPECT_EQ(Starts(0), (std::vector<SamplePosition>{0})) << "the chain pulled in";
  Press(0x10);
  EXPECT_FALSE(OneShotShift || OneShotCtrl || OneShotAlt);
}

// Modifier 1 and 1145 with no automation shown: the surface enters Select
// Mode for a move and holds it (a toggle of the switch is refused), with the
// cursor line green; the end step (1115 again) lets go, the line white.
TEST_F(SurfaceKeys, ASurfaceSelectionHoldsSelectModeWithAGreenCursorLine) {
  Map({Button(0x10, 1115), Button(0x31, 1145)});
  SwitchOn(false);
  ASSERT_EQ(AddMtEntry(-1, 0, 0, region, 0, 0, 0, 0, 0, -1, -1, -1, 1), 0);
  MtCursor = MtPendingCursor = 22050;
  UpdateMtCursorPosition();
  Pump(5);
  const auto lineColour = [] {
    return MtCursorLineX < 0 ? CLR_INVALID : GetPixel(MtSurfaces.windowDc, MtCursorLineX, MtView.rowsTop + 5);
  };
  Press(0x10);
  Press(0x31);
  ASSERT_TRUE(PumpUntil([] { return MtSelectMode == 1; }, kSurfaceWaitMs));
  Pump(5);
  EXPECT_EQ(lineColour(), RGB(0, 200, 0)) << "green while the surface holds the selection";
  EXPECT_EQ(ToggleMtSelectMode(), 1) << "the switch cannot take Select Mode from the surface";
  EXPECT_EQ(MtSelectMode, 1);
  Press(0x10);   // the end step
  ASSERT_TRUE(PumpUntil([] { return MtSelectMode == 0; }, kSurfaceWaitMs));
  Pump(5);
  EXPECT_EQ(lineColour(), RGB(255, 255, 255)) << "white again";
}

// Modifier 3 gives Alt to the F-key layout store: the Alt set's slot is
// taken, the main set's stays; the Alt is not left for the next click.
TEST_F(SurfaceKeys, ModifierThreeStoresTheAltLayoutAndLeavesNoAlt) {
  Map({Button(0x12, 1117), Button(0x30, 1146, 5)});
  SwitchOn(false);
  for (FKeyLayoutSet& set : FKeyLayouts)
    for (auto& values : set.value) values[5] = 12345;
  Press(0x12);
  Press(0x30);
  const auto slotTaken = [](const FKeyLayoutSet& set) {
    for (const auto& values : set.value)
      if (values[5] != 12345) return true;
    return false;
  };
  ASSERT_TRUE(PumpUntil([&] { return slotTaken(FKeyLayouts[0]) || slotTaken(FKeyLayouts[1]); }, kSurfaceWaitMs));
  EXPECT_TRUE(slotTaken(FKeyLayouts[1])) << "the Alt set";
  EXPECT_FALSE(slotTaken(FKeyLayouts[0])) << "the main set";
  EXPECT_FALSE(OneShotAlt) << "no Alt left for the next MultiTrack click";
}

// 1172 shows the FX Pre and Post patch windows, and the F-Res one for an
// output strip, each with its View item checked; with modifier 2 it hides
// them as their View items do, the items unchecked.
TEST_F(SurfaceKeys, ModifierTwoHidesTheFxPatchWindowsAndUnchecksTheirViewItems) {
  ASSERT_TRUE(CreateFxWindows());
  Map({Button(0x11, 1116), Button(0x40, 1172)});
  SwitchOn(false);
  CurrentMixerStrip = GetMixerStripOfChannel(kFirstOutputTrack);
  const HWND windows[3] = {Views.fxPre, Views.fxPost, Views.fxFRes};
  const UINT items[3] = {IDM_VIEW_FX_PRE_PATCHES, IDM_VIEW_FX_POST_PATCHES, IDM_VIEW_FX_FRES_PATCHES};
  Press(0x40);
  ASSERT_TRUE(PumpUntil([] { return IsWindowVisible(Views.fxFRes) != FALSE; }, kSurfaceWaitMs));
  for (int k = 0; k < 3; k++) {
    EXPECT_TRUE(IsWindowVisible(windows[k])) << k;
    EXPECT_TRUE(main->Checked(items[k])) << k;
  }
  Press(0x11);   // modifier 2
  Press(0x40);
  ASSERT_TRUE(PumpUntil([] { return !IsWindowVisible(Views.fxFRes); }, kSurfaceWaitMs));
  for (int k = 0; k < 3; k++) {
    EXPECT_FALSE(IsWindowVisible(windows[k])) << k;
    EXPECT_FALSE(main->Checked(items[k])) << k << ": hidden, its View item unchecked";
  }
  DestroyFxPrePatchesWindow();
  DestroyFxPostPatchesWindow();
  DestroyFxFResPatchesWindow();
  DestroyFxChoicesWindow();
}

// 1166 in an open popup menu chooses the highlighted item with Enter, and
// with modifier 1 as Shift+Enter: in the locate-points menu (opened by a
// click on its button, the highlight moved with the keys) a plain choice of
// "[Locate 01]" goes to the point, a Shift choice stores the cursor in it.
// The keyboard's Shift is never pressed, and a Shift the chosen command did
// not use ("Clear All") is not left for the next key or click.
TEST_F(SurfaceKeys, EnterInAnOpenMenuIsShiftEnterWithModifierOne) {
  Map({Button(0x10, 1115), Button(0x32, 1166)});
  SwitchOn(false);
  const POINT button = {MtView.buttonColumnWidth + (kLocateMenuButton.left + kLocateMenuButton.right) / 2,
                        MtView.titleHeight + (kLocateMenuButton.top + kLocateMenuButton.bottom) / 2};
  const std::vector<WPARAM> locate01 = {VK_HOME, VK_DOWN, VK_DOWN, VK_DOWN};   // Set, Clear, Rename, [Locate 01]
  const std::vector<WPARAM> clearAll = {VK_HOME, VK_DOWN, VK_RIGHT};           // Clear, its "Clear All"
  struct Case {
    const char* what;
    bool modifier;
    std::vector<WPARAM> keys;
    SamplePosition point, cursor;   // after the choice
  } cases[] = {
      {"Enter goes to the point", false, locate01, 44100, 44100},
      {"Shift+Enter stores the cursor in the point", true, locate01, 3 * 44100, 3 * 44100},
      {"Shift+Enter on Clear All", true, clearAll, kNoPosition, 3 * 44100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocatePointTable.position[0] = 44100;
    MtCursor = MtPendingCursor = 3 * 44100;
    std::atomic<bool> closedByTheSurface{false}, shiftPressed{false};
    std::thread user([&] {
      const auto shownMenu = [] {
        HWND menu = FindWindowA("#32768", nullptr);
        return menu && IsWindowVisible(menu) ? menu : nullptr;
      };
      HWND menu = nullptr;
      for (DWORD start = GetTickCount(); !(menu = shownMenu()) && GetTickCount() - start < (DWORD)kSurfaceWaitMs;)
        Sleep(5);
      if (!menu) return;
      for (WPARAM key : c.keys) PostKey(menu, key);
      if (c.modifier) MidiLoopback::Feed(kSurfaceIn, Msg(0x90, 0x10, 127));
      MidiLoopback::Feed(kSurfaceIn, Msg(0x90, 0x32, 127));
      for (DWORD start = GetTickCount(); shownMenu() && GetTickCount() - start < (DWORD)kSurfaceWaitMs;) {
        if (GetAsyncKeyState(VK_SHIFT) & 0x8000) shiftPressed = true;
        Sleep(2);
      }
      closedByTheSurface = !shownMenu();
      for (int i = 0; i < 10 && (menu = shownMenu()); i++) PostKey(menu, VK_ESCAPE), Sleep(50);   // it would wait for ever
    });
    SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(button.x, button.y));
    SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(button.x, button.y));
    user.join();
    ASSERT_TRUE(closedByTheSurface.load()) << "the surface's Enter chose the item";
    EXPECT_FALSE(shiftPressed.load()) << "the keyboard's Shift";
    EXPECT_EQ(LocatePointTable.position[0], c.point);
    EXPECT_EQ(MtCursor, c.cursor);
    EXPECT_TRUE(PumpUntil([] { return !OneShotShift; }, kSurfaceWaitMs)) << "no Shift left for the next key or click";
    if (c.modifier) Press(0x10);   // modifier 1 off
  }
  LocatePointTable.position[0] = kNoPosition;
}

// Delete from the surface with the HotTrack on the Control Track's row
// clears the marked cues, and the mixer comes back to the automation at the
// cursor (a fader moved since and not written goes back to its entry).
TEST_F(SurfaceKeys, ClearingTheMarkedCuesBringsTheMixerToTheAutomationAtTheCursor) {
  Map({Button(0x22, 1149)});
  SwitchOn(false);
  ASSERT_EQ(AutomationMode, 0);
  for (SamplePosition at : {1000u, 2000u}) {
    MtCursor = MtPendingCursor = at;
    AddControlTrackEntry(kCtCueLocation, 1);
  }
  ASSERT_EQ(EdlTables.cueCount, 2);
  ASSERT_EQ(WriteAutomationEntry(-1, 0, 0, 0, kInFader, 300, -1, -1), 0);
  MixerParams.live[0][kInFader] = 100;
  HotTrackRow = FindMtRowOfTrack(kControlTrack);
  MtMarkedArea.markIn = 500;
  MtMarkedArea.markOut = 2500;
  MtCursor = MtPendingCursor = 3000;
  Press(0x22);
  ASSERT_TRUE(PumpUntil([] { return EdlTables.cueCount == 0; }, kSurfaceWaitMs));
  EXPECT_EQ(MixerParams.live[0][kInFader], 300) << "the mixer at the cursor's automation";
}

// ---------------------------------------------------------------------------
// Template files

std::string ReadAll(const std::string& path) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return "";
  std::string s(GetFileSize(f, nullptr), '\0');
  DWORD got = 0;
  if (!s.empty()) ReadFile(f, &s[0], (DWORD)s.size(), &got, nullptr);
  CloseHandle(f);
  return s;
}

void WriteAll(const std::string& path, const std::string& bytes) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD wrote = 0;
  WriteFile(f, bytes.data(), (DWORD)bytes.size(), &wrote, nullptr);
  CloseHandle(f);
}

// A template of n input records (the last the end record) and one output record.
std::string TemplateBytes(uint32_t inCount, uint32_t outCount) {
  std::string s(256, '\0');
  std::memcpy(&s[0], "KELVARION - VIRTUAL - MIDI_CONTROL TEMPLATE", 43);
  WriteLe32((uint8_t*)&s[128], 11);
  WriteLe32((uint8_t*)&s[132], inCount);
  WriteLe32((uint8_t*)&s[136], 112);
  WriteLe32((uint8_t*)&s[140], outCount);
  WriteLe32((uint8_t*)&s[144], 112);
  s += std::string("CTRL IN DATA   \0", 16);
  for (uint32_t i = 0; i < inCount; i++) {
    MidiCtrlInRecord r = In({0xB0, (int32_t)(i % 128), -2}, 0, kInFader, 0, 400);
    if (i + 1 == inCount) r.byteCount = -1;
    s.append((const char*)&r, sizeof r);
  }
  s += std::string("CTRL OUT DATA  \0", 16);
  for (uint32_t i = 0; i < outCount; i++) {
    MidiCtrlOutRecord r = Out({0xB0, 7, -2}, 0, kInFader);
    if (i + 1 == outCount) r.templateLength = -1;
    s.append((const char*)&r, sizeof r);
  }
  return s;
}

class MidiControlTemplates : public ::testing::Test {
 protected:
  std::string folder;
  void SetUp() override {
    PrepareSessionProcess();
    folder = FreshScratchFolder("mct");
    SetPreferencesDefaults(&Prefs);
    Working.midiControlInActive = Working.midiControlOutActive = 0;
    Working.midiControlTemplatePath[0] = 0;
    ClearSurfaceTables();
  }
  void TearDown() override { ClearSurfaceTables(); }
};

TEST_F(MidiControlTemplates, AnEmptyMappingSavesAs512BytesAndSeveralRecordsRoundTrip) {
  const std::string empty = folder + "empty.mct";
  SaveMidiControlTemplate(empty.c_str());
  const std::string e = ReadAll(empty);
  ASSERT_EQ(e.size(), 512u);
  EXPECT_EQ(ReadLe32((const uint8_t*)&e[132]), 1u);
  EXPECT_EQ(ReadLe32((const uint8_t*)&e[140]), 1u);
  EXPECT_EQ(e.substr(256, 16), std::string("CTRL IN DATA   \0", 16));
  EXPECT_EQ(e.substr(384, 16), std::string("CTRL OUT DATA  \0", 16));
  EXPECT_STREQ(Working.midiControlTemplatePath, empty.c_str());

  MidiCtrlInRecord fader = In({0xB0, 7, -2}, 0, kInFader, 0, 400);
  fader.addBank = 8;
  Map({fader, In({0x90, 1, -1}, 1, kInMute), In({0x90, 0x2F, 0x7F}, 6)},
      {Out({0xB0, 7, -2}, 0, kInFader), Out({0x90, 2}, 2, 1008)});
  const std::string first = folder + "first.mct", second = folder + "second.mct";
  SaveMidiControlTemplate(first.c_str());
  ClearSurfaceTables();
  OpenMidiControlTemplate(first.c_str());
  EXPECT_EQ(SurfaceInTable[2].action, 6);
  EXPECT_EQ(SurfaceInTable[3].byteCount, -1);
  EXPECT_EQ(ControllerSurface.bankWidth, 8);
  SaveMidiControlTemplate(second.c_str());
  const std::string a = ReadAll(first), b = ReadAll(second);
  EXPECT_EQ(a.size(), 256u + 16 + 4 * 112 + 16 + 3 * 112);
  EXPECT_TRUE(a == b) << "byte for byte";
}

// Files an open refuses whole (the mapping in use stays), and those it takes.
TEST_F(MidiControlTemplates, DamagedAndNewerFilesAreRefusedAndChangeNothing) {
  struct Case {
    const char* what;
    std::function<std::string()> bytes;
    const char* warning;   // null: opens
  } cases[] = {
      {"the magic in lower case opens", [] { std::string s = TemplateBytes(3, 2);
         for (int i = 0; i < 43; i++) s[i] = (char)tolower(s[i]); return s; }, nullptr},
      {"398 records and the end record", [] { return TemplateBytes(399, 2); }, nullptr},
      {"version 12", [] { std::string s = TemplateBytes(3, 2); WriteLe32((uint8_t*)&s[128], 12); return s; },
       "Incorrect File Format!\nPossibly A Newer EDL Version."},
      {"a negative version", [] { std::string s = TemplateBytes(3, 2); WriteLe32((uint8_t*)&s[128], 0xFFFFFFFFu); return s; },
       "Incorrect File Format!\nPossibly A Newer EDL Version."},
      {"399 records and the end record", [] { return TemplateBytes(400, 2); }, nullptr},
      {"more records than the table holds", [] { return TemplateBytes(450, 760); }, nullptr},
      {"an input count past the file's end", [] { std::string s = TemplateBytes(400, 2);
         WriteLe32((uint8_t*)&s[132], 0x7FFFFFFFu); return s; }, "Trouble Reading File!"},
      {"an input count of 0", [] { std::string s = TemplateBytes(3, 2); WriteLe32((uint8_t*)&s[132], 0); return s; },
       "Incorrect File Format!\nPossibly A Newer EDL Version."},
      {"a negative output count", [] { std::string s = TemplateBytes(3, 2); WriteLe32((uint8_t*)&s[140], 0xFFFFFFF0u); return s; },
       "Incorrect File Format!\nPossibly A Newer EDL Version."},
      {"an output record size of 100", [] { std::string s = TemplateBytes(3, 2); WriteLe32((uint8_t*)&s[144], 100); return s; },
       "Incorrect File Format!\nPossibly A Newer EDL Version."},
      {"a wrong output tag", [] { std::string s = TemplateBytes(3, 2); s[256 + 16 + 3 * 112] = 'X'; return s; },
       "Incorrect File Format!\nPossibly A Newer EDL Version."},
      {"cut inside the output records", [] { std::string s = TemplateBytes(3, 2); s.resize(s.size() - 50); return s; },
       "Trouble Reading File!"},
      {"cut inside the header", [] { return TemplateBytes(3, 2).substr(0, 100); }, "Trouble Reading File!"},
  };
  for (const Case& c : cases) {
    Map({In({0x99, 9, 9}, 7)}, {Out({0x99}, 2, 1234), Out({0x98}, 2, 1235)});
    const std::string path = folder + "case.mct";
    WriteAll(path, c.bytes());
    MessageBoxCatcher boxes;
    OpenMidiControlTemplate(path.c_str());
    if (!c.warning) {
      EXPECT_TRUE(boxes.texts.empty()) << c.what << ": " << boxes.Last();
      EXPECT_EQ(SurfaceInTable[0].codes[0], 0xB0) << c.what;
      continue;
    }
    ASSERT_EQ(boxes.texts.size(), 1u) << c.what;
    EXPECT_EQ(boxes.texts[0], c.warning) << c.what;
    EXPECT_EQ(SurfaceInTable[0].codes[0], 0x99) << c.what << ": the input records stay";
    EXPECT_EQ(SurfaceInTable[1].byteCount, -1) << c.what;
    EXPECT_EQ(SurfaceOutTable[1].control, 1235) << c.what << ": the output records stay";
  }
}

// Records read without an end record among them get one after the last
// read: the matcher and the executor never walk past the file's records.
TEST_F(MidiControlTemplates, AnEndRecordFollowsTheRecordsRead) {
  std::string s = TemplateBytes(3, 3);
  // No end records in the file: every record a real one.
  const size_t in = 272, out = 272 + 3 * 112 + 16;
  WriteLe32((uint8_t*)&s[in + 2 * 112], 3);
  WriteLe32((uint8_t*)&s[out + 2 * 112], 3);
  const std::string path = folder + "noend.mct";
  WriteAll(path, s);
  for (MidiCtrlInRecord& r : SurfaceInTable) r = In({0x90}, 7);   // stale records behind
  OpenMidiControlTemplate(path.c_str());
  EXPECT_EQ(SurfaceInTable[2].byteCount, 3);
  EXPECT_EQ(SurfaceInTable[3].byteCount, -1);
  EXPECT_EQ(SurfaceOutTable[3].templateLength, -1);
}

// The user chooses a template menu item and types path into its dialog; ""
// or what went wrong (the dialog is then cancelled, so the test goes on).
// A box the program shows after the dialog is noted in boxes and closed.
std::string ChooseTemplateItem(MenuMainWindow& main, UINT item, const char* title, const std::string& path,
                               std::vector<std::string>* boxes = nullptr) {
  auto shownDialog = [title]() -> HWND {
    HWND w = FindWindowA(nullptr, title);
    return w && IsWindowVisible(w) ? w : nullptr;
  };
  auto shownBox = []() -> HWND {
    HWND w = FindWindowA("KELVARION_MESSAGE", nullptr);
    return w && IsWindowVisible(w) ? w : nullptr;
  };
  HWND noted = nullptr;
  ModalUser user(
      [&]() -> std::string {
        HWND dialog = WaitForWindowOf(shownDialog);
        if (!dialog) return std::string("no dialog \"") + title + "\" showed";
        // Answered from the dialog's own loop, once its set-up is over.
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, kUserWaitMs, &answer))
          return std::string("the dialog \"") + title +
                 (IsWindow(dialog) ? "\" did not answer" : "\" closed before the user typed");
        TypeFileNameAndOk(dialog, path);
        if (WaitUntil([dialog] { return !IsWindow(dialog); })) return "";
        HWND box = shownBox();
        return std::string("the dialog \"") + title + "\" stayed after OK" +
               (box ? ", showing \"" + WaitForStaticTexts(box, 2000) + "\"" : std::string());
      },
      [&] {
        if (HWND box = shownBox()) {
          if (boxes && box != noted) boxes->push_back(WaitForStaticTexts(box, 2000));
          noted = box;
          PostKey(box, VK_ESCAPE);
        }
        else if (HWND dialog = shownDialog()) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      });
  main.Choose(item);
  return user.Failure();
}

// The File menu's Save and Open go through their dialogs; the path chosen
// becomes the template path the preferences keep.
TEST_F(MidiControlTemplates, TheMenusSaveAndOpenThroughTheirDialogs) {
  MenuMainWindow main;
  const HWND before = Shell.mainWindow;
  Shell.mainWindow = main.window;
  const std::string path = folder + "menu.mct";
  Map({In({0x90, 1, -1}, 1, kInMute)}, {Out({0x90}, 2, 1008)});
  EXPECT_EQ(ChooseTemplateItem(main, IDM_MIDITPL_SAVE, "Save Midi-Control Template", path), "");
  EXPECT_EQ(ReadAll(path).size(), 256u + 16 + 2 * 112 + 16 + 2 * 112);
  EXPECT_STREQ(Working.midiControlTemplatePath, path.c_str());
  ClearSurfaceTables();
  Working.midiControlTemplatePath[0] = 0;
  EXPECT_EQ(ChooseTemplateItem(main, IDM_MIDITPL_OPEN, "Open Midi-Control Template", path), "");
  EXPECT_EQ(SurfaceInTable[0].byteCount, 3);
  EXPECT_EQ(SurfaceOutTable[0].control, 1008);
  EXPECT_STREQ(Working.midiControlTemplatePath, path.c_str());
  Shell.mainWindow = before;
}

// A mapping that fills both tables (399 input and 749 output records, each
// with its end record) saves, and the File menu opens what was saved.
TEST_F(MidiControlTemplates, AFullMappingSavedOpensFromTheMenu) {
  MenuMainWindow main;
  const HWND before = Shell.mainWindow;
  Shell.mainWindow = main.window;
  std::vector<MidiCtrlInRecord> in;
  std::vector<MidiCtrlOutRecord> out;
  for (int i = 0; i < kSurfaceInRecords - 1; i++) in.push_back(In({0xB0, i % 128, -2}, 0, kInFader, 0, 400));
  for (int i = 0; i < kSurfaceOutRecords - 1; i++) out.push_back(Out({0xB0, 7, -2}, 0, 1000 + i));
  Map(in, out);
  const std::string path = folder + "full.mct";
  EXPECT_EQ(ChooseTemplateItem(main, IDM_MIDITPL_SAVE, "Save Midi-Control Template", path), "");
  ASSERT_EQ(ReadAll(path).size(), 256u + 16 + 400 * 112 + 16 + 750 * 112);
  ClearSurfaceTables();
  std::vector<std::string> boxes;
  EXPECT_EQ(ChooseTemplateItem(main, IDM_MIDITPL_OPEN, "Open Midi-Control Template", path, &boxes), "");
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(SurfaceInTable[kSurfaceInRecords - 2].codes[1], (kSurfaceInRecords - 2) % 128);
  EXPECT_EQ(SurfaceInTable[kSurfaceInRecords - 1].byteCount, -1);
  EXPECT_EQ(SurfaceOutTable[kSurfaceOutRecords - 2].control, 1000 + kSurfaceOutRecords - 2);
  EXPECT_EQ(SurfaceOutTable[kSurfaceOutRecords - 1].templateLength, -1);
  Shell.mainWindow = before;
}

// The File menu's Clear asks first; OK empties both tables, forgets the path
// and switches the filters off.
TEST_F(MidiControlTemplates, ClearAsksAndEmptiesTheMapping) {
  MenuMainWindow main;
  Map({In({0x90, 1, -1}, 1, kInMute)}, {Out({0x90}, 2, 1008)});
  std::strcpy(Working.midiControlTemplatePath, "C:\\x.mct");
  Working.midiControlInFilter[0] = 1;
  {
    MessageBoxCatcher cancel(IDCANCEL);
    main.Choose(IDM_MIDITPL_CLEAR);
    ASSERT_EQ(cancel.texts.size(), 1u);
    EXPECT_EQ(cancel.texts[0], "Clear Midi-Control Template!\nAre You Sure?");
  }
  EXPECT_EQ(SurfaceInTable[0].byteCount, 3);
  {
    MessageBoxCatcher ok(IDOK);
    main.Choose(IDM_MIDITPL_CLEAR);
  }
  EXPECT_EQ(SurfaceInTable[0].byteCount, -1);
  EXPECT_EQ(SurfaceOutTable[0].templateLength, -1);
  EXPECT_STREQ(Working.midiControlTemplatePath, "");
  EXPECT_EQ(Working.midiControlInFilter[0], 0);
  EXPECT_FALSE(MenuItemGreyed(GetMenu(main.window), IDM_MIDITPL_OPEN));
}

// Opening a template while the surface's input runs: the input is closed
// before its table is replaced (the MIDI thread never walks a table being
// copied), then opened again on the new mapping.
int32_t FirstCodeAtInputClose = -1;
TEST_F(ControlSurface, OpeningATemplateClosesTheInputBeforeItsTableIsReplaced) {
  const std::string path = FreshScratchFolder("mct") + "open.mct";
  WriteAll(path, TemplateBytes(3, 2));
  Map({In({0x99, 9, 9}, 7)});
  SwitchOn(false);
  FirstCodeAtInputClose = -1;
  MidiLoopback::onInputClose = [](int port) {
    if (port == kSurfaceIn) FirstCodeAtInputClose = SurfaceInTable[0].codes[0];
  };
  OpenMidiControlTemplate(path.c_str());
  MidiLoopback::onInputClose = nullptr;
  EXPECT_EQ(FirstCodeAtInputClose, 0x99) << "the old mapping still in place as the input closed";
  EXPECT_EQ(SurfaceInTable[0].codes[0], 0xB0);
  EXPECT_EQ(Working.midiControlInActive, 1);
  EXPECT_TRUE(MidiLoopback::InputOpen(kSurfaceIn));
}

}  // namespace
