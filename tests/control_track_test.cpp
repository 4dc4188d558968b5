// The Control Track's cues in the program's own tables: the parameter texts
// typed into a cue and shown for it, cues added at the MultiTrack cursor in
// position order, the marked-area moves and copies (a copy never keeps a
// trigger note), the clear of a range, and the note -> cue trigger map.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>
#include "editing/control_track.h"
#include "editing/editing_services.h"
#include "session/edl_tables.h"
#include "session/session_records.h"
#include "engine/midi_devices.h"
#include "shell/main_window.h"
#include "shell/shell_state.h"
#include "tests/support/session_test_setup.h"

namespace {

std::string Hex(const uint8_t* b, int n) {
  std::string s;
  char t[4];
  for (int i = 0; i < n; i++) snprintf(t, sizeof t, "%s%02X", i ? " " : "", b[i]), s += t;
  return s;
}

std::vector<SamplePosition> Positions() {
  std::vector<SamplePosition> p;
  for (int i = 0; i < EdlTables.cueCount; i++) p.push_back(EdlTables.cues[i].position);
  return p;
}

struct ControlTrackTest : ::testing::Test {
  void SetUp() override {
    PrepareSessionProcess();
    ResetSessionTables();
    MtCursor = 0;
    MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
    ControlTrackTriggerSettings.cueBaseName[0] = 0;
  }
  void TearDown() override { FreeSessionTables(); }
  // A cue of the command at the position, as the Q key and the add menu make it.
  int AddAt(int code, SamplePosition p) {
    MtCursor = p;
    AddControlTrackEntry(code, 1);
    for (int i = EdlTables.cueCount - 1; i >= 0; i--)
      if (EdlTables.cues[i].position == p && EdlTables.cues[i].command == code) return i;
    return -1;
  }
};

TEST(ControlTrackParameters, TypedTextsGiveTheBytesAndShowBack) {
  struct Case {
    int code;
    const char* typed;
    const char* bytes;   // what the cue then sends
    const char* shown;   // what the list and the popup show
  } cases[] = {
      {100, "3, 12", "C2 0C", "3, 12"},
      {100, "0, 5", "C0 05", "1, 5"},           // channel 0 counts as 1
      {101, "17, 60, 100", "9F 3C 64", "16, 60, 100"},   // above 16 counts as 16
      {102, "2 64 0", "81 40 00", "2, 64, 0"},
      {103, "1, 60, 127", "90 3C 7F 80 3C 7F", "1, 60, 127"},
      {104, "f0 7e 7f 06 01 f7", "F0 7E 7F 06 01 F7", "F0, 7E, 7F, 6, 1, F7"},
      {105, "240, 1, 247", "F0 01 F7", "240, 1, 247"},
      {106, "4, 2", "B3 00 00 B3 20 02", "4, 2"},
      {107, "1, 3, 9", "B0 00 00 B0 20 03 C0 09", "1, 3, 9"},
      {108, "AB^m^j", "41 42 0D 0A", "AB^m^j"},
      {108, "^M", "0D", "^m"},
      {104, "", "00", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " \"" + c.typed + "\"");
    const ControlTrackCommandInfo* info = FindControlTrackCommand(c.code);
    ASSERT_NE(info, nullptr);
    uint8_t bytes[64] = {};
    std::memcpy(bytes, info->defaultBytes, info->defaultCount);
    int32_t count = info->defaultCount;
    ASSERT_EQ(ParseControlTrackParameters(c.typed, c.code, bytes, &count), 0);
    EXPECT_EQ(Hex(bytes, count ? count : 1), c.bytes);
    char shown[2048];
    FormatControlTrackParameters(c.code, count, bytes, shown, sizeof shown);
    EXPECT_STREQ(shown, c.shown);
  }
}

TEST(ControlTrackParameters, MissingNumbersKeepTheStoredBytesAndLongStringsKeepSixtyFour) {
  uint8_t bytes[64] = {0x90, 0x40, 0x7F};
  int32_t count = 3;
  ASSERT_EQ(ParseControlTrackParameters("5", 101, bytes, &count), 0);
  EXPECT_EQ(Hex(bytes, count), "94 40 7F");

  std::string longText;
  for (int i = 0; i < 100; i++) longText += "7, ";
  ASSERT_EQ(ParseControlTrackParameters(longText.c_str(), 105, bytes, &count), 0);
  EXPECT_EQ(count, 64);
}

TEST(ControlTrackParameters, StrayCharacterInHexWarnsAndKeepsTheCount) {
  PrepareSessionProcess();
  MessageBoxCatcher boxes;
  uint8_t bytes[64] = {0xF0, 0xF7};
  int32_t count = 2;
  EXPECT_EQ(ParseControlTrackParameters("F0 4:", 104, bytes, &count), 1);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "Incorrect Format!");
}

TEST_F(ControlTrackTest, CuesAreKeptInPositionOrderAndSamePositionKeepsAddOrder) {
  AddAt(kCtCueLocation, 5000);
  AddAt(kCtStop, 1000);
  AddAt(kCtMidiNoteOn, 5000);
  AddAt(kCtCueLocationPlay, 3000);
  ASSERT_EQ(EdlTables.cueCount, 4);
  EXPECT_EQ(Positions(), (std::vector<SamplePosition>{1000, 3000, 5000, 5000}));
  EXPECT_EQ(EdlTables.cues[2].command, kCtCueLocation);
  EXPECT_EQ(EdlTables.cues[3].command, kCtMidiNoteOn);
  EXPECT_EQ(EdlTables.cues[4].kind, -1) << "the end record follows the last cue";
  // The record as the file keeps it.
  const ControlTrackEntry& e = EdlTables.cues[3];
  EXPECT_EQ(e.kind, 4);
  EXPECT_STREQ(e.name, "Midi Note On");
  EXPECT_EQ(Hex(e.parameters, e.parameterCount), "90 40 7F");
  EXPECT_EQ(e.reserved1, 0);
  EXPECT_EQ(e.triggerNote, -1);
  for (int32_t r : e.reserved) EXPECT_EQ(r, -1);
  // A cue base name names the cue-location cues only.
  snprintf(ControlTrackTriggerSettings.cueBaseName, 128, "Verse");
  EXPECT_STREQ(EdlTables.cues[AddAt(kCtCueLocationPreLoad, 9000)].name, "Verse");
  EXPECT_STREQ(EdlTables.cues[AddAt(kCtStopCueNext, 9500)].name, "Stop / Cue Next");
  // An unknown code adds nothing.
  MtCursor = 100;
  AddControlTrackEntry(50, 1);
  EXPECT_EQ(EdlTables.cueCount, 6);
}

TEST_F(ControlTrackTest, CopyDropsTriggerNotesMoveKeepsThem) {
  const int a = AddAt(kCtCueLocation, 1000);
  EdlTables.cues[a].triggerNote = 60;
  EdlTables.cues[a].triggerEdge = 1;
  AddAt(kCtStop, 1500);
  AddAt(kCtStop, 8000);   // outside the range
  ASSERT_EQ(MoveOrCopyControlTrackEntries(-1, 1000, 2000, 5000, 0, 1), 0);
  EXPECT_EQ(Positions(), (std::vector<SamplePosition>{1000, 1500, 6000, 6500, 8000}));
  EXPECT_EQ(EdlTables.cues[0].triggerNote, 60);
  EXPECT_EQ(EdlTables.cues[2].triggerNote, -1) << "a copy never keeps a trigger note";
  EXPECT_EQ(EdlTables.cues[2].triggerEdge, -1);
  EXPECT_EQ(EdlTables.cues[5].kind, -1);

  // A move keeps it, and the table is sorted again.
  ASSERT_EQ(MoveOrCopyControlTrackEntries(-1, 1000, 1000, 7500, 0, 0), 0);
  EXPECT_EQ(Positions(), (std::vector<SamplePosition>{1500, 6000, 6500, 8000, 8500}));
  EXPECT_EQ(EdlTables.cues[4].triggerNote, 60);
  // With a filter only that command moves; nothing in range changes nothing.
  ASSERT_EQ(MoveOrCopyControlTrackEntries(kCtCueLocation, 7000, 9000, 8000, 1, 0), 0);
  EXPECT_EQ(Positions(), (std::vector<SamplePosition>{500, 1500, 6000, 6500, 8000}));
  // Moved earlier than the timeline's start, a cue stops at 0.
  ASSERT_EQ(MoveOrCopyControlTrackEntries(kCtCueLocation, 6000, 6000, 7000, 1, 0), 0);
  EXPECT_EQ(Positions(), (std::vector<SamplePosition>{0, 500, 1500, 6500, 8000}));
  EXPECT_EQ(MoveOrCopyControlTrackEntries(-1, 20000, 30000, 10, 0, 1), 1);
  EXPECT_EQ(EdlTables.cueCount, 5);
}

TEST_F(ControlTrackTest, MarkedAreaOfTheControlTrackMovesToTheCursorAndClears) {
  AddAt(kCtStop, 1000);
  AddAt(kCtMidiProgramChange, 2000);
  AddAt(kCtStop, 9000);
  HotTrackRow = FindMtRowOfTrack(kControlTrack);
  ASSERT_LT(HotTrackRow, kMtRowCount);
  MtMarkedArea.markIn = 1000;
  MtMarkedArea.markOut = 2000;
  MtCursor = 4000;
  EXPECT_EQ(MoveMarkedControlEntriesToCursor(1), 1);
  EXPECT_EQ(Positions(), (std::vector<SamplePosition>{1000, 2000, 4000, 5000, 9000}));
  EXPECT_EQ(MtMarkedArea.markIn, 4000u) << "the mark goes with the cues";
  EXPECT_EQ(MtMarkedArea.markOut, 5000u);

  ClearMarkedControlEntries();
  EXPECT_EQ(Positions(), (std::vector<SamplePosition>{1000, 2000, 9000}));
  EXPECT_EQ(EdlTables.cues[3].kind, -1);

  // Not the Control Track's row: the keys leave the cues alone.
  HotTrackRow = FindMtRowOfTrack(0);
  MtMarkedArea.markIn = 0;
  MtMarkedArea.markOut = 10000;
  EXPECT_EQ(MoveMarkedControlEntriesToCursor(0), 0);
  ClearMarkedControlEntries();
  EXPECT_EQ(EdlTables.cueCount, 3);
}

TEST_F(ControlTrackTest, TriggerMapTakesTheLastCueOfANote) {
  const int a = AddAt(kCtCueLocation, 1000), b = AddAt(kCtCueLocationPlay, 2000), c = AddAt(kCtCueLocationPreLoad, 3000);
  EdlTables.cues[a].triggerNote = 60;
  EdlTables.cues[b].triggerNote = 60;
  EdlTables.cues[b].triggerEdge = 1;
  EdlTables.cues[c].triggerNote = 300;   // a file's note above 127 counts as 127
  const int d = AddAt(kCtCueLocation, 4000);
  EdlTables.cues[d].triggerNote = -7;    // and a negative one as none
  BuildControlTrackTriggerMap();
  EXPECT_EQ(ControlTrackTriggerMap.cue[60], b);
  EXPECT_EQ(ControlTrackTriggerMap.noteOff[60], 1);
  EXPECT_EQ(ControlTrackTriggerMap.cue[127], c);
  EXPECT_EQ(ControlTrackTriggerMap.noteOff[127], -1);
  int used = 0;
  for (int n = 0; n < 128; n++) used += ControlTrackTriggerMap.cue[n] >= 0;
  EXPECT_EQ(used, 2);
}

TEST(ControlTrackNotes, NamesArePaddedToFourCharacters) {
  EXPECT_STREQ(ControlTrackNoteName(0), "C0  ");
  EXPECT_STREQ(ControlTrackNoteName(1), "C#0 ");
  EXPECT_STREQ(ControlTrackNoteName(60), "C5  ");
  EXPECT_STREQ(ControlTrackNoteName(120), "C10 ");
  EXPECT_STREQ(ControlTrackNoteName(127), "G10 ");
  EXPECT_STREQ(ControlTrackNoteName(128), "");
}

}  // namespace

namespace {

// The start-transport message the note posted to the main window, its wParam (-1 none).
int TakeStartTransport() {
  MSG m;
  int argument = -1;
  while (PeekMessageA(&m, Shell.mainWindow, kMsgStartTransport, kMsgStartTransport, PM_REMOVE))
    argument = static_cast<int>(m.wParam);
  return argument;
}

TEST_F(ControlTrackTest, TriggerNotesOnTheReceiveChannelLocateAndStartThePlay) {
  const int a = AddAt(kCtCueLocation, 30000), b = AddAt(kCtCueLocationPlay, 50000), c = AddAt(kCtCueLocationPlay, 70000);
  EdlTables.cues[a].triggerNote = 64;
  EdlTables.cues[b].triggerNote = 66;
  EdlTables.cues[b].triggerEdge = 1;   // plays through the preload prompt, which the release confirms
  EdlTables.cues[c].triggerNote = 67;
  BuildControlTrackTriggerMap();
  ControlTrackTriggerRecord& t = ControlTrackTriggerSettings;
  t.receiveActive = 1;
  t.receiveChannel = 2;
  t.globalPlayNote = t.globalStopNote = -1;
  ControlTrackConfirmPending = 0;
  MtCursor = 0;
  TakeStartTransport();

  // What MidiControlInThread hands on for each note of the control input.
  HandleMidiNoteTrigger(0x92, 64, 100);
  EXPECT_EQ(MtCursor, 30000u);
  EXPECT_EQ(TakeStartTransport(), -1) << "a cue location only locates";
  HandleMidiNoteTrigger(0x91, 66, 100);   // another channel
  EXPECT_EQ(MtCursor, 30000u);
  EXPECT_EQ(t.lastNote, 64);

  HandleMidiNoteTrigger(0x92, 66, 100);
  EXPECT_EQ(MtCursor, 50000u);
  EXPECT_EQ(TakeStartTransport(), 1) << "a note-off cue asks for the preload prompt";
  EXPECT_EQ(ControlTrackConfirmPending, 0);
  HandleMidiNoteTrigger(0x82, 66, 0);
  EXPECT_EQ(ControlTrackConfirmPending, 1) << "the release confirms the prompt";

  ControlTrackConfirmPending = 0;
  HandleMidiNoteTrigger(0x92, 67, 100);
  EXPECT_EQ(MtCursor, 70000u);
  EXPECT_EQ(TakeStartTransport(), 0) << "a note-on cue plays at once";
  HandleMidiNoteTrigger(0x92, 67, 0);   // velocity 0: its release, no note-off cue
  EXPECT_EQ(ControlTrackConfirmPending, 0);

  // Without the receive trigger the notes are not the Control Track's.
  t.receiveActive = 0;
  EXPECT_EQ(HandleControlTrackMidiNoteOn(2, 64), 0);
  EXPECT_EQ(MtCursor, 70000u);
}

}  // namespace
