// The MIDI and time-code ports with the tests' loopback MIDI ports behind the
// program's MIDI calls: the Midi-Control input's filtering and the note-
// trigger drain, the MIDI record inputs, the MTC quarter frames sent for a
// play, the incoming MTC collector (the program's own bytes looped back, and
// cycles that are not a time code), and the trigger step that schedules a
// start and leaves the run's set-up to the main window.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "engine/engine_state.h"
#include "engine/midi_devices.h"
#include "engine/mtc_smpte_devices.h"
#include "engine/multitrack_play.h"
#include "engine/sync_modes.h"
#include "engine/timecode_generators.h"
#include "mixer/mixer_labels.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "session/session_format.h"
#include "session/time_base.h"
#include "session/time_displays.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "resources/resource_ids.h"
#include "tests/support/menu_items.h"
#include "tests/support/midi_loopback.h"
#include "tests/support/session_test_setup.h"

namespace {

uint32_t Word(int h, int m, int s, int f) { return (uint32_t)h << 24 | (uint32_t)m << 16 | (uint32_t)s << 8 | (uint32_t)f; }

// One cycle of quarter frames as the program's generator makes them.
void FeedCycle(int port, int h, int m, int s, int f, uint8_t rateBits, int firstPiece = 0, int lastPiece = 7) {
  uint8_t pieces[8];
  MtcQuarterFramePieces(h, m, s, f, rateBits, pieces);
  for (int p = firstPiece; p <= lastPiece; p++) MidiLoopback::Feed(port, 0xF1u | (uint32_t)pieces[p] << 8);
}

class MidiSync : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareSessionProcess();   // the program's window classes, for its message boxes
    MidiLoopback::Install();
    SetPreferencesDefaults(&Prefs);
    Prefs.midiControlInId = Prefs.midiControlOutId = Prefs.mtcInId = Prefs.mtcOutId = -1;
    Prefs.smpteOutName[0] = 0;
    Working.midiControlInActive = Working.midiControlOutActive = 0;
    Working.mtcTriggerDelayFrames = 10;
    Working.mtcTriggerAdvanceSeconds = 2;
    Working.mtcTriggerLatencyAdjust = 20;
    Working.syncAutoFormatDetect = 1;
    Working.syncAutoStopDetect = 1;
    SessionSampleRate = 44100;
    MtPlay.engineRate = 44100;
    SetSmpteFrameRate(kSmpte30NonDrop);
    SyncMode = kSyncModeOff;
    ClearSyncListening();
    OpenMidiDevices();
    InitSyncDevices();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MIDI_SYNC_TEST_MAIN";
    RegisterClassA(&wc);
    Shell.mainWindow = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  }
  void TearDown() override {
    SetSyncMode(kSyncModeOff);
    CloseMtcOut();
    ReleaseSyncDevices();
    CloseMidiDevices();
    DestroyWindow(Shell.mainWindow);
    Shell.mainWindow = nullptr;
    MidiLoopback::failOpens = false;
    MidiLoopback::Remove();
  }
  // The main window's queue: the messages posted to it, taken off.
  static std::vector<UINT> Posted() {
    std::vector<UINT> out;
    MSG msg;
    while (PeekMessageA(&msg, Shell.mainWindow, 0, 0, PM_REMOVE)) out.push_back(msg.message);
    return out;
  }
};

bool Has(const std::vector<UINT>& v, UINT m) {
  for (UINT x : v)
    if (x == m) return true;
  return false;
}

TEST_F(MidiSync, ControlInputDropsActiveSensingAndDrainsNoteTriggersAndController98) {
  Prefs.midiControlInId = 1;
  ControlTrackTriggerSettings.receiveActive = 1;
  ControlTrackTriggerSettings.receiveChannel = 2;
  HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), "MainMenu");
  ASSERT_NE(menu, nullptr);
  Shell.mainMenu = menu;
  ToggleMidiControlIn();   // the menu item
  ASSERT_EQ(Working.midiControlInActive, 1);
  ASSERT_TRUE(MidiLoopback::InputOpen(1));
  EXPECT_TRUE(MenuItemChecked(menu, IDM_MIDICTL_IN));

  MidiLoopback::Feed(1, 0xFE);                        // active sensing
  MidiLoopback::Feed(1, 0x0000F1u | 0x10u << 8);      // a quarter frame, no MTC input here
  MidiLoopback::Feed(1, 0x92u | 60u << 8);            // note on, velocity 0: a note off on the receive channel
  MidiLoopback::Feed(1, 0x82u | 61u << 8 | 9u << 16);  // note off on the receive channel
  MidiLoopback::Feed(1, 0xB5u | 98u << 8 | 17u << 16);  // controller 98 on channel 6
  MidiLoopback::Feed(1, 0x93u | 62u << 8 | 100u << 16);  // a note on another channel: for the matcher
  MidiLoopback::Feed(1, 0xC0u | 5u << 8);

  DrainMidiNoteTriggers();
  EXPECT_EQ(MidiDevices.controller98[5], 17);
  uint8_t m[3];
  ASSERT_TRUE(PeekMidiControlMessage(m));
  EXPECT_EQ(m[0], 0x93);
  EXPECT_EQ(m[1], 62);
  EXPECT_EQ(m[2], 100);
  DrainMidiNoteTriggers();   // the matcher's message stays
  ASSERT_TRUE(PeekMidiControlMessage(m));
  EXPECT_EQ(m[0], 0x93);
  ConsumeMidiControlMessage();
  ASSERT_TRUE(PeekMidiControlMessage(m));
  EXPECT_EQ(m[0], 0xC0);
  ConsumeMidiControlMessage();
  EXPECT_FALSE(PeekMidiControlMessage(m)) << "active sensing and the quarter frame never reach the ring";

  // Without the receive trigger, notes stay for the matcher.
  ControlTrackTriggerSettings.receiveActive = 0;
  MidiLoopback::Feed(1, 0x92u | 60u << 8 | 1u << 16);
  DrainMidiNoteTriggers();
  EXPECT_TRUE(PeekMidiControlMessage(m));

  ToggleMidiControlIn();
  EXPECT_EQ(Working.midiControlInActive, 0);
  EXPECT_FALSE(MidiLoopback::InputOpen(1));
  EXPECT_FALSE(MenuItemChecked(menu, IDM_MIDICTL_IN));
  Shell.mainMenu = nullptr;
  DestroyMenu(menu);
}

TEST_F(MidiSync, ControlPortsThatCannotOpenLeaveTheirItemOff) {
  HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), "MainMenu");
  Shell.mainMenu = menu;
  MessageBoxCatcher boxes;
  ToggleMidiControlIn();   // no device assigned
  EXPECT_EQ(Working.midiControlInActive, 0);
  EXPECT_FALSE(MenuItemChecked(menu, IDM_MIDICTL_IN)) << "the mark follows the failed open";
  EXPECT_EQ(boxes.Last(), "Attempt To Open An Un-Assigned Midi In Device!");
  Prefs.midiControlOutId = 2;
  MidiLoopback::failOpens = true;
  ToggleMidiControlOut();
  EXPECT_EQ(Working.midiControlOutActive, 0);
  EXPECT_EQ(boxes.Last(), "MIDI Device Out Driver Is Currently Not Available!");
  EXPECT_EQ(MidiDevices.controlOut, nullptr);
  EXPECT_FALSE(MenuItemChecked(menu, IDM_MIDICTL_OUT));
  MidiLoopback::failOpens = false;
  ToggleMidiControlOut();
  EXPECT_EQ(Working.midiControlOutActive, 1);
  EXPECT_TRUE(MenuItemChecked(menu, IDM_MIDICTL_OUT));
  ToggleMidiControlOut();
  EXPECT_FALSE(MenuItemChecked(menu, IDM_MIDICTL_OUT));
  Shell.mainMenu = nullptr;
  DestroyMenu(menu);
}

TEST_F(MidiSync, RecordInputsTimeStampEventsAndGiveEachPortOnlyWhatArrivesAfterItOpened) {
  uint32_t first = 0, second = 0, none = 0;
  EXPECT_EQ(OpenMidiRecordInput(-1, &none), 1);
  EXPECT_EQ(OpenMidiRecordInput(16, &none), 1) << "an id beyond the 16 inputs opens nothing and fails";
  for (int p = 0; p < MidiLoopback::kPorts; p++) EXPECT_EQ(MidiLoopback::OpenCount(true, p), 0);

  TransportPosition.store(1234);
  ASSERT_EQ(OpenMidiRecordInput(2, &first), 0);
  MidiLoopback::Feed(2, 0x90u | 60u << 8 | 99u << 16);
  ASSERT_EQ(OpenMidiRecordInput(2, &second), 0);
  EXPECT_EQ(MidiLoopback::OpenCount(true, 2), 1) << "the open device is reused";
  TransportPosition.store(5678);
  MidiLoopback::Feed(2, 0xFE);
  MidiLoopback::Feed(2, 0xF1u | 0x20u << 8);
  MidiLoopback::Feed(2, 0x80u | 60u << 8 | 64u << 16);

  MidiRecordEvent e;
  ASSERT_TRUE(ReadMidiRecordEvent(2, &second, &e));
  EXPECT_EQ(e.status, 0x80);
  EXPECT_EQ(e.position, 5678);
  EXPECT_FALSE(ReadMidiRecordEvent(2, &second, &e));
  ASSERT_TRUE(ReadMidiRecordEvent(2, &first, &e));
  EXPECT_EQ(e.position, 1234);
  EXPECT_EQ(e.status, 0x90);
  EXPECT_EQ(e.data1, 60);
  EXPECT_EQ(e.data2, 99);
  ASSERT_TRUE(ReadMidiRecordEvent(2, &first, &e));
  EXPECT_EQ(e.status, 0x80);
  EXPECT_FALSE(ReadMidiRecordEvent(2, &first, &e));

  CloseMidiRecordInput(2, &first);
  EXPECT_FALSE(MidiLoopback::InputOpen(2));
  MessageBoxCatcher boxes;
  MidiLoopback::failOpens = true;
  EXPECT_EQ(OpenMidiRecordInput(3, &none), 1);
  EXPECT_EQ(boxes.Last(), "MIDI Device In Driver Is Currently Not Available!");
}

struct MtcCase {
  int rateCode;
  uint8_t piece7;   // for hours 1
};

TEST_F(MidiSync, QuarterFramesOfAPlayFromOneHourAtEachRate) {
  const MtcCase cases[] = {{kSmpte24, 0x70}, {kSmpte25, 0x72}, {kSmpte30Drop, 0x74}, {kSmpte30NonDrop, 0x76},
                           {kSmpte2997Drop, 0x78}, {kSmpte2997NonDrop, 0x7A}};
  Prefs.mtcOutId = 0;
  for (const MtcCase& c : cases) {
    SCOPED_TRACE(c.rateCode);
    SetSmpteFrameRate(c.rateCode);
    SetSyncMode(kSyncModeGenerateMtc);
    ASSERT_EQ(SyncMode, kSyncModeGenerateMtc);
    ASSERT_EQ(OpenMtcOut(), 0);
    MidiLoopback::ClearSent();
    SmpteTime t = {0, 0, 0, 0, 0, 1};
    SamplePosition start = SmpteToSamples(&t, 44100);
    PrepareTimecodeGenerators(&start);
    const uint32_t frame0 = SamplesToFrames(start, 44100);
    for (uint32_t k = 0; k <= 4; k++) {
      SendMtcQuarterFrames(FramesToSamples(frame0 + k, 44100));
      SendMtcQuarterFrames(FramesToSamples(frame0 + k, 44100) + 10);   // the same frame again: nothing
    }
    // The first cycle carries the first new frame, 01:00:00:01; the next starts two frames on.
    const std::vector<uint32_t> want = {0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x61, c.piece7,
                                        0x03, 0x10, 0x20, 0x30, 0x40, 0x50, 0x61, c.piece7};
    const std::vector<uint32_t> sent = MidiLoopback::Sent(0);
    ASSERT_EQ(sent.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(sent[i], 0xF1u | want[i] << 8) << i;
    CloseMtcOut();
    SetSyncMode(kSyncModeOff);
  }
}

TEST_F(MidiSync, DropFrameQuarterFramesSkipTheDroppedNumbersAtAMinute) {
  Prefs.mtcOutId = 0;
  SetSmpteFrameRate(kSmpte30Drop);
  SetSyncMode(kSyncModeGenerateMtc);
  ASSERT_EQ(OpenMtcOut(), 0);
  SmpteTime t = {0, 0, 27, 59, 0, 0};
  SamplePosition start = SmpteToSamples(&t, 44100);
  PrepareTimecodeGenerators(&start);
  const uint32_t frame0 = SamplesToFrames(start, 44100);
  for (uint32_t k = 1; k <= 4; k++) SendMtcQuarterFrames(FramesToSamples(frame0 + k, 44100));
  // 00:00:59:28, then 00:01:00:02 (59:29 and the dropped 00 and 01 between).
  const std::vector<uint32_t> want = {0x0C, 0x11, 0x2B, 0x33, 0x40, 0x50, 0x60, 0x74,
                                      0x02, 0x10, 0x20, 0x30, 0x41, 0x50, 0x60, 0x74};
  const std::vector<uint32_t> sent = MidiLoopback::Sent(0);
  ASSERT_EQ(sent.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(sent[i], 0xF1u | want[i] << 8) << i;
}

TEST_F(MidiSync, IncomingQuarterFramesBecomeTheTimeCodeWord) {
  Prefs.mtcInId = 0;
  ASSERT_EQ(OpenMtcIn(), 0);
  const SyncDeviceSet& d = SyncDevices;

  // A cycle adds the two frames it took; each later half cycle one more.
  FeedCycle(0, 1, 2, 3, 4, 0x60);
  EXPECT_EQ(d.incomingWord.load(), Word(1, 2, 3, 6));
  EXPECT_EQ(d.collector.incomingRate, kSmpte30NonDrop);
  FeedCycle(0, 1, 2, 3, 6, 0x60, 0, 3);
  EXPECT_EQ(d.incomingWord.load(), Word(1, 2, 3, 7));

  // The program's own 29.97 drop code, the standard 30 drop code, and a
  // piece 7 that also carries hours 17.
  SetSmpteFrameRate(kSmpte30Drop);
  struct Case {
    int h, m, s, f;
    uint8_t rateBits;
    uint32_t want;
    int rate;
  };
  const Case cases[] = {
      {0, 0, 59, 28, 0x40, Word(0, 1, 0, 2), kSmpte30Drop},       // into a dropped minute
      {0, 9, 59, 28, 0x40, Word(0, 10, 0, 0), kSmpte30Drop},      // the tenth minute keeps 00
      {17, 0, 0, 0, 0x40, Word(17, 0, 0, 2), kSmpte30Drop},       // piece 7 is 0x75
      {1, 0, 0, 0, 0x80, Word(1, 0, 0, 2), kSmpte2997Drop},       // piece 7 is 0x78
      {2, 0, 0, 0, 0x00, Word(2, 0, 0, 2), kSmpte24},
  };
  for (const Case& c : cases) {
    FeedCycle(0, c.h, c.m, c.s, c.f, c.rateBits);
    EXPECT_EQ(d.incomingWord.load(), c.want) << c.h << ":" << c.m << ":" << c.s << ":" << c.f;
    EXPECT_EQ(d.collector.incomingRate, c.rate);
  }
  uint8_t pieces[8];
  MtcQuarterFramePieces(17, 0, 0, 0, 0x40, pieces);
  EXPECT_EQ(pieces[7], 0x75);

  // Cycles that are no time code at their rate are not taken, nor counted
  // on: only their first half, before the cycle could be checked, moves the
  // word on by its frame.
  SetSmpteFrameRate(kSmpte30NonDrop);
  const Case refused[] = {
      {3, 0, 0, 30, 0x60, 0, 0},    // frame 30 at 30 fps
      {3, 0, 0, 25, 0x20, 0, 0},    // frame 25 at 25 fps
      {3, 0, 60, 0, 0x60, 0, 0},
      {3, 60, 0, 0, 0x60, 0, 0},
      {24, 0, 0, 0, 0x60, 0, 0},
      {3, 0, 0, 0, 0xC0, 0, 0},     // rate field 6: not a rate
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s << ":" << c.f << " bits " << (int)c.rateBits);
    FeedCycle(0, 3, 0, 0, 0, 0x60);
    ASSERT_EQ(d.incomingWord.load(), Word(3, 0, 0, 2));
    FeedCycle(0, c.h, c.m, c.s, c.f, c.rateBits, 0, 3);
    ASSERT_EQ(d.incomingWord.load(), Word(3, 0, 0, 3));
    FeedCycle(0, c.h, c.m, c.s, c.f, c.rateBits, 4, 7);
    EXPECT_EQ(d.incomingWord.load(), Word(3, 0, 0, 3));
    FeedCycle(0, c.h, c.m, c.s, c.f, c.rateBits, 0, 3);
    EXPECT_EQ(d.incomingWord.load(), Word(3, 0, 0, 3));
    FeedCycle(0, c.h, c.m, c.s, c.f, c.rateBits, 4, 7);
  }

  // Pieces out of order wait for the next piece 0.
  FeedCycle(0, 4, 0, 0, 0, 0x60, 0, 5);
  FeedCycle(0, 4, 0, 0, 0, 0x60, 0, 0);
  FeedCycle(0, 4, 0, 0, 0, 0x60, 7, 7);
  EXPECT_EQ(d.incomingWord.load(), Word(3, 0, 0, 3));
  FeedCycle(0, 4, 0, 0, 10, 0x60);
  EXPECT_EQ(d.incomingWord.load(), Word(4, 0, 0, 12));
  CloseMtcIn();
}

TEST_F(MidiSync, SharedControlInputCarriesTheQuarterFramesAndStaysOpen) {
  Prefs.midiControlInId = Prefs.mtcInId = 1;
  ToggleMidiControlIn();
  ASSERT_EQ(Working.midiControlInActive, 1);
  ASSERT_EQ(OpenMtcIn(), 0);
  EXPECT_EQ(MidiLoopback::OpenCount(true, 1), 1) << "the Midi-Control input's handle serves";
  FeedCycle(1, 0, 5, 0, 0, 0x60);
  EXPECT_EQ(SyncDevices.incomingWord.load(), Word(0, 5, 0, 2));
  uint8_t m[3];
  EXPECT_FALSE(PeekMidiControlMessage(m)) << "quarter frames are not control messages";
  CloseMtcIn();
  EXPECT_TRUE(MidiLoopback::InputOpen(1));
  EXPECT_EQ(MidiDevices.controlIn, (HMIDIIN)(INT_PTR)2);

  // A failing MTC input of its own leaves the Midi-Control input alone.
  Prefs.mtcInId = 3;
  MidiLoopback::failOpens = true;
  MessageBoxCatcher boxes;
  EXPECT_EQ(OpenMtcIn(), 1);
  EXPECT_EQ(boxes.Last(), "Sync MTC Device In Driver Is Currently Not Available!");
  EXPECT_TRUE(MidiLoopback::InputOpen(1));
  EXPECT_NE(MidiDevices.controlIn, nullptr);
}

// Chase listening on the Midi-Control input's device, and the user switches
// "Midi-Control In Active" off and on again in the menu: the quarter frames
// keep arriving through each change, on the MTC input's own handle while
// the Midi-Control input is off and on its handle again once it is back.
TEST_F(MidiSync, ChaseListeningFollowsTheControlInputItSharesThroughOffAndOn) {
  MenuMainWindow main;
  Prefs.midiControlInId = Prefs.mtcInId = 1;
  main.Choose(IDM_MIDICTL_IN);
  ASSERT_EQ(Working.midiControlInActive, 1);
  SetSyncMode(kSyncModeChaseFromMtc);
  ASSERT_TRUE(SyncListeningArmed());
  ASSERT_EQ(MidiLoopback::OpenCount(true, 1), 1) << "listening shares the open input";
  MessageBoxCatcher boxes;
  FeedCycle(1, 0, 5, 0, 0, 0x60);
  EXPECT_EQ(SyncDevices.incomingWord.load(), Word(0, 5, 0, 2));

  main.Choose(IDM_MIDICTL_IN);   // off
  ASSERT_EQ(Working.midiControlInActive, 0);
  EXPECT_EQ(MidiDevices.controlIn, nullptr);
  EXPECT_TRUE(MidiLoopback::InputOpen(1)) << "the MTC input holds the device now";
  FeedCycle(1, 0, 5, 1, 0, 0x60);
  EXPECT_EQ(SyncDevices.incomingWord.load(), Word(0, 5, 1, 2)) << "quarter frames still arrive";

  main.Choose(IDM_MIDICTL_IN);   // on again: the device is given back to it
  ASSERT_EQ(Working.midiControlInActive, 1);
  EXPECT_TRUE(main.Checked(IDM_MIDICTL_IN));
  EXPECT_EQ(MidiLoopback::OpenCount(true, 1), 3);
  FeedCycle(1, 0, 5, 2, 0, 0x60);
  EXPECT_EQ(SyncDevices.incomingWord.load(), Word(0, 5, 2, 2));
  EXPECT_TRUE(SyncDevices.mtcInShared);
  uint8_t m[3];
  EXPECT_FALSE(PeekMidiControlMessage(m));
  EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
  SetSyncMode(kSyncModeOff);
  EXPECT_TRUE(MidiLoopback::InputOpen(1)) << "the Midi-Control input stays open";
}

// "Midi-Control Out Active" off in the menu: what the controller-out
// mapping's scan found goes with the port, so nothing is queued for it.
TEST_F(MidiSync, ControlOutputOffClearsTheMappingsFeatureFlags) {
  MenuMainWindow main;
  Prefs.midiControlOutId = 2;
  main.Choose(IDM_MIDICTL_OUT);
  ASSERT_EQ(Working.midiControlOutActive, 1);
  // A mapping with meters and the four time readouts, as the scan finds it.
  ControllerSurface.metersToController = 1;
  for (int32_t& f : ControllerSurface.timeFeatures) f = 1;
  main.Choose(IDM_MIDICTL_OUT);
  EXPECT_EQ(Working.midiControlOutActive, 0);
  EXPECT_EQ(MidiDevices.controlOut, nullptr);
  EXPECT_EQ(ControllerSurface.metersToController, 0);
  for (int32_t f : ControllerSurface.timeFeatures) EXPECT_EQ(f, 0);
}

// A sysex of n bytes: F0, n - 2 data bytes counting from seed, F7.
std::vector<uint8_t> Sysex(int n, int seed) {
  std::vector<uint8_t> b(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) b[i] = static_cast<uint8_t>((seed + i) & 0x7F);
  b.front() = 0xF0;
  b.back() = 0xF7;
  return b;
}

// The Midi-Control output's long messages: a message the device still holds
// keeps its header and bytes while the next goes out in another header; a
// long run goes in pieces of the buffer's size; when every header is queued
// the rest is given up and said so; closing the port hands all back.
TEST_F(MidiSync, LongMessagesNeverReuseAHeaderTheOutputStillHolds) {
  EXPECT_EQ(SendMidiControlLongMessage(Sysex(8, 1).data(), 8), 0) << "no output open";
  Prefs.midiControlOutId = 2;
  ToggleMidiControlOut();
  ASSERT_EQ(Working.midiControlOutActive, 1);
  MidiLoopback::ClearSent();

  MidiLoopback::holdLongMessages = true;
  const std::vector<uint8_t> a = Sysex(6, 10), b = Sysex(9, 40), c = Sysex(3, 90);
  EXPECT_EQ(SendMidiControlLongMessage(a.data(), 6), 6);
  EXPECT_EQ(SendMidiControlLongMessage(b.data(), 9), 9);
  EXPECT_EQ(SendMidiControlLongMessage(c.data(), 3), 3);
  EXPECT_EQ(MidiLoopback::HeldLongMessages(), 3);
  // Each is delivered with the bytes its header holds when the device gets to it.
  EXPECT_EQ(MidiLoopback::CompleteLongMessages(), 3);
  EXPECT_EQ(MidiLoopback::LongSent(2), (std::vector<std::vector<uint8_t>>{a, b, c}));

  // More than one buffer: pieces of 2048 bytes in order.
  MidiLoopback::ClearSent();
  const std::vector<uint8_t> big = Sysex(5000, 3);
  EXPECT_EQ(SendMidiControlLongMessage(big.data(), 5000), 5000);
  MidiLoopback::CompleteLongMessages();
  const std::vector<std::vector<uint8_t>> pieces = MidiLoopback::LongSent(2);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].size(), kMidiLongBufferBytes);
  EXPECT_EQ(pieces[1].size(), kMidiLongBufferBytes);
  std::vector<uint8_t> joined;
  for (const std::vector<uint8_t>& p : pieces) joined.insert(joined.end(), p.begin(), p.end());
  EXPECT_EQ(joined, big);

  // Every header queued: the message that finds none is given up, and says so.
  MidiLoopback::ClearSent();
  for (int i = 0; i < kMidiLongHeaders; i++) ASSERT_EQ(SendMidiControlLongMessage(Sysex(4, i).data(), 4), 4) << i;
  const DWORD start = GetTickCount();
  EXPECT_EQ(SendMidiControlLongMessage(Sysex(4, 77).data(), 4), 0);
  EXPECT_LT(GetTickCount() - start, 2000u) << "the wait for a header is short";
  MidiLoopback::CompleteLongMessages();
  const std::vector<std::vector<uint8_t>> queued = MidiLoopback::LongSent(2);
  ASSERT_EQ(queued.size(), static_cast<size_t>(kMidiLongHeaders));
  for (int i = 0; i < kMidiLongHeaders; i++) EXPECT_EQ(queued[i], Sysex(4, i)) << i;
  EXPECT_EQ(SendMidiControlLongMessage(Sysex(4, 77).data(), 4), 4) << "headers handed back are used again";

  // Closing the port with messages still queued hands every header back unprepared.
  ToggleMidiControlOut();
  EXPECT_EQ(Working.midiControlOutActive, 0);
  EXPECT_EQ(MidiLoopback::HeldLongMessages(), 0);
  EXPECT_EQ(MidiLoopback::PreparedHeaders(), 0);
}

TEST_F(MidiSync, AnMtcOutputSharingTheControlOutputLetsGoOfItWhenTheControlOutputCloses) {
  Prefs.midiControlOutId = Prefs.mtcOutId = 1;
  ToggleMidiControlOut();
  ASSERT_EQ(Working.midiControlOutActive, 1);
  ASSERT_EQ(OpenMtcOut(), 0);
  EXPECT_EQ(SyncDevices.mtcOut, MidiDevices.controlOut);
  EXPECT_EQ(MidiLoopback::OpenCount(false, 1), 1);
  ToggleMidiControlOut();   // off: the port is closed
  EXPECT_EQ(SyncDevices.mtcOut, nullptr) << "no MTC is sent on a closed handle";
  CloseMtcOut();
}

TEST_F(MidiSync, GeneratingModesNeedTheirOutputs) {
  MessageBoxCatcher boxes;
  SetSyncMode(kSyncModeGenerateSmpte);
  EXPECT_EQ(SyncMode, kSyncModeOff);
  EXPECT_EQ(boxes.Last(), "Sync Smpte Device Out Is Un-Assigned!");
  SetSyncMode(kSyncModeGenerateMtc);
  EXPECT_EQ(SyncMode, kSyncModeOff);
  EXPECT_EQ(boxes.Last(), "Sync MTC Device Out Is Un-Assigned!");
  // An SMPTE output whose name matches no assigned wave-out slot gives no LTC slot.
  lstrcpynA(Prefs.smpteOutName, "No Such Device", sizeof Prefs.smpteOutName);
  Prefs.waveOutId[0] = 0;
  lstrcpynA(Prefs.waveOutName[0], "default", sizeof Prefs.waveOutName[0]);
  ResolveSmpteWaveSlots();
  EXPECT_EQ(LtcOutputSlot(), -1);
  lstrcpynA(Prefs.smpteOutName, "default", sizeof Prefs.smpteOutName);
  ResolveSmpteWaveSlots();
  EXPECT_EQ(LtcOutputSlot(), 0);
  // Entries are read as unsigned numbers and limited.
  EXPECT_EQ(LimitSyncSetting("25", 10), 10u);
  EXPECT_EQ(LimitSyncSetting("-3", 10), 10u);
  EXPECT_EQ(LimitSyncSetting("7", 10), 7u);
}

// The sync-mode items chosen in the main window's menu, with the SMPTE
// output on wave-out slot 3's device: generating LTC labels output track 3
// and reserves its output, leaving LTC takes that label off again, and no
// mode touches the label of an input track or one the user gave an output.
TEST_F(MidiSync, SyncModeItemsLabelTheLtcOutputTrackAndLeaveOtherLabelsAlone) {
  MenuMainWindow main;
  ASSERT_NE(main.window, nullptr);
  SetTimeMode(kTimeModeSamples);
  for (int s = 0; s < 8; s++) Prefs.waveOutId[s] = -1;
  Prefs.waveOutId[2] = 0;
  lstrcpynA(Prefs.waveOutName[2], "default", sizeof Prefs.waveOutName[2]);
  lstrcpynA(Prefs.smpteOutName, "default", sizeof Prefs.smpteOutName);
  ResolveSmpteWaveSlots();
  ASSERT_EQ(LtcOutputSlot(), 2);
  std::memset(MixerLabels, 0, sizeof MixerLabels);
  lstrcpynA(MixerLabels[2], "Vox", kMixerLabelBytes);
  ReservedOutputFlags[2] = 0;
  auto choose = [&](UINT id) { main.Choose(id); };
  auto label = [](int channel) { return std::string(MixerLabels[channel]); };

  choose(IDM_SYNC_GEN_SMPTE);
  EXPECT_EQ(SyncMode, kSyncModeGenerateSmpte);
  EXPECT_TRUE(MenuItemChecked(Shell.mainMenu, IDM_SYNC_GEN_SMPTE));
  EXPECT_EQ(TimeModeState.mode, kTimeModeSmpte);
  EXPECT_EQ(label(kFirstOutputTrack + 2), "Smpte LTC") << "output track 3 carries the code";
  EXPECT_EQ(ReservedOutputFlags[2], 1);
  EXPECT_EQ(MixerParams.live[kFirstOutputTrack + 2][kOutDeviceAssign1 + 2], 1);
  EXPECT_EQ(label(2), "Vox") << "input track 3 keeps its label";

  Prefs.mtcOutId = 0;
  choose(IDM_SYNC_GEN_MTC);
  EXPECT_EQ(SyncMode, kSyncModeGenerateMtc);
  EXPECT_FALSE(MenuItemChecked(Shell.mainMenu, IDM_SYNC_GEN_SMPTE));
  EXPECT_TRUE(MenuItemChecked(Shell.mainMenu, IDM_SYNC_GEN_MTC));
  EXPECT_EQ(label(kFirstOutputTrack + 2), "") << "without LTC the label goes again";
  EXPECT_EQ(label(2), "Vox");
  choose(IDM_SYNC_GEN_MTC);   // the current mode's item again: sync off
  EXPECT_EQ(SyncMode, kSyncModeOff);
  EXPECT_FALSE(MenuItemChecked(Shell.mainMenu, IDM_SYNC_GEN_MTC));

  // A label of the user's own on the LTC track survives modes without LTC.
  lstrcpynA(MixerLabels[kFirstOutputTrack + 2], "Monitors", kMixerLabelBytes);
  choose(IDM_SYNC_TRIGGER_MTC);
  EXPECT_EQ(SyncMode, kSyncModeTriggerFromMtc);
  EXPECT_EQ(label(kFirstOutputTrack + 2), "Monitors");
  choose(IDM_SYNC_TRIGGER_MTC);
  EXPECT_EQ(label(kFirstOutputTrack + 2), "Monitors");
  EXPECT_EQ(label(2), "Vox");

  // Generating both with neither output names each missing one.
  Prefs.mtcOutId = -1;
  Prefs.smpteOutName[0] = 0;
  ResolveSmpteWaveSlots();
  {
    MessageBoxCatcher boxes;
    choose(IDM_SYNC_GEN_SMPTE_MTC);
    EXPECT_EQ(SyncMode, kSyncModeOff);
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[0], "Sync Smpte Device Out Is Un-Assigned!");
    EXPECT_EQ(boxes.texts[1], "Sync MTC Device Out Is Un-Assigned!");
  }
  EXPECT_FALSE(MenuItemChecked(Shell.mainMenu, IDM_SYNC_GEN_SMPTE_MTC));
  EXPECT_EQ(label(kFirstOutputTrack + 2), "Monitors");
  std::memset(MixerLabels, 0, sizeof MixerLabels);
}

TEST_F(MidiSync, ChaseSchedulesTheStartAndLeavesTheRunToTheMainWindow) {
  Prefs.mtcInId = 0;
  SetSyncMode(kSyncModeChaseFromMtc);
  ASSERT_EQ(SyncMode, kSyncModeChaseFromMtc);
  ASSERT_TRUE(SyncListeningArmed());
  ASSERT_TRUE(MidiLoopback::InputOpen(0));
  ASSERT_TRUE(SyncWaiting.load());
  Posted();
  // Listening starts the collector again: a stream that starts at piece 4 is
  // ignored until the next piece 0.
  FeedCycle(0, 0, 10, 0, 0, 0x60, 4, 7);
  EXPECT_EQ(SyncDevices.incomingWord.load(), 0u);

  // The code runs from 00:10:00:00, sent in half cycles; every update of
  // the incoming word is one step of SyncInThread.
  int updates = 0;
  auto run = [&](int h, int m, int s, int f, int cycles) {
    for (int c = 0; c < cycles; c++, f += 2) {
      for (int half = 0; half < 2; half++) {
        const uint32_t before = SyncDevices.incomingWord.load();
        FeedCycle(0, h, m, s, f, 0x60, half * 4, half * 4 + 3);
        if (SyncDevices.incomingWord.load() != before) {
          updates++;
          ProcessSyncTrigger();
        }
      }
    }
  };
  run(0, 10, 0, 0, 3);
  EXPECT_EQ(updates, 5);
  EXPECT_TRUE(SyncWaiting.load());
  // The code jumps back (at the cycle's second half): the delay count starts again.
  run(0, 5, 0, 0, 1);
  updates = 0;
  for (int f = 2; SyncWaiting.load() && f < 80; f += 2) run(0, 5, 0, f, 1);
  ASSERT_FALSE(SyncWaiting.load());
  EXPECT_EQ(updates, 12) << "ten steady updates counted down, the start computed at the eleventh";
  EXPECT_EQ(SyncTrigger.triggered.load(), 1);
  // The update at which the count ran out was 00:05:00:13 (the eleventh after 00:05:00:02).
  EXPECT_EQ((uint32_t)SyncTrigger.target.load(), Word(0, 5, 2, 13));
  SmpteTime at = {0, 0, 13, 2, 5, 0};
  EXPECT_EQ(SyncTrigger.playFrom, SmpteToSamples(&at, 44100) - 1470 * 20 / 80);
  const std::vector<UINT> posted = Posted();
  EXPECT_TRUE(Has(posted, kMsgSyncTriggerStart)) << "the run is set up on the user-interface thread";
  EXPECT_EQ(CurrentEngineState.load(), 0) << "nothing ran on the sync thread";

  // The code stops: the watchdog asks the main window to stop and re-arm.
  CheckSyncAutoStop();
  EXPECT_FALSE(Has(Posted(), kMsgSyncAutoStop)) << "the first look only remembers the word";
  CheckSyncAutoStop();
  EXPECT_TRUE(Has(Posted(), kMsgSyncAutoStop));

  // An incoming rate that differs from the program's is adopted on the
  // user-interface thread, which then ends the triggered run (reason 9)
  // and listens again.
  FeedCycle(0, 0, 5, 3, 0, 0x20);   // 25 fps
  ProcessSyncTrigger();
  EXPECT_EQ(TimeBase.rateCode, kSmpte30NonDrop) << "not changed on the sync thread";
  EXPECT_TRUE(Has(Posted(), kMsgSyncAdoptRate));
  HandleSyncMessage(kMsgSyncAdoptRate, kSmpte25, 0);
  EXPECT_EQ(TimeBase.rateCode, kSmpte25);
  SetSmpteFrameRate(kSmpte30NonDrop);

  EXPECT_EQ(SyncTrigger.triggered.load(), 0);
  EXPECT_TRUE(SyncListeningArmed());
}

}  // namespace
