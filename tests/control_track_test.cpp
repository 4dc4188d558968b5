// The Control Track's cues in the program's own tables: the parameter texts
// typed into a cue and shown for it, cues added at the MultiTrack cursor in
// position order, the marked-area moves and copies (a copy never keeps a
// trigger note), the clear of a range, and the note -> cue trigger map.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <atomic>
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
#include <thread>
#include "shell/context_help.h"
#include "shell/context_help_texts.h"
#include "shell/fx_group_file.h"
#include "shell/shell_services.h"
#include "shell/window_helpers.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/text_entry.h"
#include "shell/view_windows.h"
#include "shell/worker_threads.h"
#include "session/time_displays.h"
#include "tests/support/context_help_pointer.h"
#include "tests/support/message_pump.h"
#include "tests/support/midi_loopback.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_test_setup.h"
#include "tests/support/window_driver.h"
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

TEST(ControlTrackParameters, MissingNumbersKeepTheStoredBytesAndLongStringsAreRefused) {
  PrepareSessionProcess();
  uint8_t bytes[64] = {0x90, 0x40, 0x7F};
  int32_t count = 3;
  ASSERT_EQ(ParseControlTrackParameters("5", 101, bytes, &count), 0);
  EXPECT_EQ(Hex(bytes, count), "94 40 7F");

  // 64 bytes fit the field; 65, or the 512 numbers the parse reads at most, do not.
  for (int n : {64, 65, 600}) {
    SCOPED_TRACE(n);
    std::string text;
    for (int i = 0; i < n; i++) text += "7, ";
    MessageBoxCatcher boxes;
    uint8_t field[64] = {0xF0, 0xF7};
    int32_t length = 2;
    EXPECT_EQ(ParseControlTrackParameters(text.c_str(), 105, field, &length), n <= 64 ? 0 : 1);
    EXPECT_EQ(length, n <= 64 ? 64 : 2);
    EXPECT_EQ(boxes.texts.size(), n <= 64 ? 0u : 1u);
    if (n > 64) EXPECT_EQ(Hex(field, 2), "F0 F7") << "a refused text keeps the cue's bytes";
  }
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
  ControlTrackConfirmPending = kConfirmNone;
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
  EXPECT_EQ(ControlTrackConfirmPending.load(), kConfirmAwaitingRelease);
  HandleMidiNoteTrigger(0x82, 66, 0);
  EXPECT_EQ(ControlTrackConfirmPending.load(), kConfirmReleased) << "the release confirms the prompt";

  ControlTrackConfirmPending = kConfirmNone;
  HandleMidiNoteTrigger(0x92, 67, 100);
  EXPECT_EQ(MtCursor, 70000u);
  EXPECT_EQ(TakeStartTransport(), 0) << "a note-on cue plays at once";
  HandleMidiNoteTrigger(0x92, 67, 0);   // velocity 0: its release, no note-off cue
  EXPECT_EQ(ControlTrackConfirmPending.load(), kConfirmNone);
  // A release with no start awaiting it leaves nothing for a later box.
  const SamplePosition cursor = MtCursor;
  HandleMidiNoteTrigger(0x92, 66, 100);
  ControlTrackConfirmPending = kConfirmNone;   // as the end of that start attempt leaves it
  HandleMidiNoteTrigger(0x82, 66, 0);
  EXPECT_EQ(ControlTrackConfirmPending.load(), kConfirmNone);

  // Without the receive trigger the notes are not the Control Track's.
  t.receiveActive = 0;
  MtCursor = cursor;
  EXPECT_EQ(HandleControlTrackMidiNoteOn(2, 64), 0);
  EXPECT_EQ(MtCursor, cursor);
}

}  // namespace

// ---------------------------------------------------------------------------
// The Control Track view in the test process: its window and list as the
// program creates them, driven the way a user drives them (the list's keys
// and double clicks, the button bar's menus, the command entry popup's keys
// and its text entries, typed on a helper thread), and the list selection
// that the executor asks for from the transport clock's thread.

namespace {

HWND List() { return ControlTrackListBox(); }
int Lines() { return static_cast<int>(SendMessageA(List(), LB_GETCOUNT, 0, 0)); }
std::string Line(int i) {
  char text[4096] = {};
  SendMessageA(List(), LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
  return text;
}
std::vector<int> SelectedLines() {
  std::vector<int> lines(64);
  const LRESULT n = SendMessageA(List(), LB_GETSELITEMS, 64, reinterpret_cast<LPARAM>(lines.data()));
  lines.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return lines;
}
void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}
void SelectOnly(std::initializer_list<int> lines) {
  SendMessageA(List(), LB_SETSEL, FALSE, -1);
  for (int i : lines) SendMessageA(List(), LB_SETSEL, TRUE, i);
}
// A key pressed in the list, its messages handled as the message loop would.
void PressInList(WPARAM key) {
  SendMessageA(List(), WM_KEYDOWN, key, 0);
  Pump();
}
// A double click on a line, as the mouse makes it.
void DoubleClickLine(int i) {
  RECT r;
  SendMessageA(List(), LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
  const LPARAM at = MAKELPARAM(r.left + 4, (r.top + r.bottom) / 2);
  SendMessageA(List(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(List(), WM_LBUTTONUP, 0, at);
  SendMessageA(List(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  SendMessageA(List(), WM_LBUTTONUP, 0, at);
  Pump();
}
HWND CmdPopup() { return Views.controlTrackCmdPopup && IsWindowVisible(Views.controlTrackCmdPopup) ? Views.controlTrackCmdPopup : nullptr; }
HWND Entry() { return TextEntryEditWindow(); }

// The user at the command entry popup: each step is a key to the popup, or,
// for a field key that opens a text entry, the text typed into it; after an
// entry the user waits, as one does, until it has gone from the screen (its
// focus change would close a menu the next key opens). Helper thread; "" or
// what went wrong.
struct PopupStep {
  WPARAM key;
  const char* typed;   // null: the key alone
};
std::string RunPopupSteps(const DisplaySettler& display, std::vector<PopupStep> steps) {
  for (const PopupStep& s : steps) {
    HWND popup = WaitForWindowOf(CmdPopup);
    if (!popup) return "no command entry popup showed";
    PostKey(popup, s.key);
    if (!s.typed) continue;
    HWND edit = WaitForWindowOf(Entry);
    if (!edit) return std::string("no text entry opened for \"") + s.typed + "\"";
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    TypeChars(edit, s.typed);
    PostKey(edit, VK_RETURN);
    if (!WaitUntil([edit] { return Entry() != edit; })) return std::string("the entry stayed after \"") + s.typed + "\"";
    if (!display.Settle()) return "the program did not take its messages after the entry";
  }
  return "";
}
// What a user who gave up would do: Esc to whatever of the view is open.
void CancelOpenWindows() {
  if (HWND e = Entry()) PostKey(e, VK_ESCAPE);
  else if (HWND m = ShownPopupMenu()) PostKey(m, VK_ESCAPE);
  else if (HWND p = CmdPopup()) PostKey(p, VK_ESCAPE);
}

struct ControlTrackView : ControlTrackTest {
  void SetUp() override {
    ASSERT_EQ(LoadTestSkinForViews(), kStartupOk);
    ControlTrackTest::SetUp();
    std::string folder = FreshScratchFolder("ctview");
    snprintf(Working.sessionFolder, sizeof Working.sessionFolder, "%s", folder.c_str());
    savedProgramFolder = Shell.programFolder;
    snprintf(Shell.programFolder, sizeof Shell.programFolder, "%s", folder.c_str());   // the custom-control file's folder
    ASSERT_EQ(CreateControlTrackView(), 0);
    ASSERT_NE(List(), nullptr);
    ShowWindow(Views.controlTrack, SW_SHOWNA);
    ControlTrackTriggerSettings = ControlTrackTriggerRecord{0, 0, -1, -1, -1, 0, {}};
    AutoAcceptTextEntries = false;
    WorkerControl.uiThreadId = GetCurrentThreadId();   // this thread is the program's user-interface thread
  }
  void TearDown() override {
    AutoAcceptTextEntries = true;
    DestroyControlTrackView();
    snprintf(Shell.programFolder, sizeof Shell.programFolder, "%s", savedProgramFolder.c_str());
    ControlTrackTest::TearDown();
  }
  std::string savedProgramFolder;
  DisplaySettler display;
};

TEST_F(ControlTrackView, ListShowsOneLinePerCueAndTheEndOfList) {
  EXPECT_EQ(Lines(), 1);
  EXPECT_EQ(Line(0), "[End Of List]");
  const int a = AddAt(kCtStopCueNext, 0);
  const int b = AddAt(kCtCueLocationPlay, 0);
  AddAt(kCtMidiNoteOnOff, 0);
  EdlTables.cues[b].triggerNote = 60;
  EdlTables.cues[b].triggerEdge = 1;
  snprintf(EdlTables.cues[a].name, sizeof EdlTables.cues[a].name, "%s", std::string(60, 'n').c_str());
  FillControlTrackList(-1);
  ASSERT_EQ(Lines(), 4);
  char position[64];
  FormatPositionText(0, position);
  const std::string at = position;
  EXPECT_EQ(Line(0), "- - -  " + std::string(42, 'n') + "\t- - -\t\t" + at + "\t");
  EXPECT_EQ(Line(1), "@   Cue Location / Trigger Play\tC5  \t[Off]\t" + at + "\t");
  EXPECT_EQ(Line(2), ">     Midi Note On / Off\t- - -\t\t" + at + "\t1, 64, 127");
  EXPECT_EQ(Line(3), "[End Of List]");
  char title[64];
  FormatControlTrackTitle(title, sizeof title);
  EXPECT_STREQ(title, "Control Track - 3");
}

// The popup's parameter field takes what the user types and builds the
// command's bytes; a text that does not fit the cue's 64 bytes is refused
// and the bytes stay as they were.
TEST_F(ControlTrackView, PopupParameterEntryBuildsTheBytesOrRefuses) {
  struct Case {
    int code;
    std::string typed;
    std::vector<uint8_t> bytes;
    bool refused;
  } cases[] = {
      {kCtMidiProgramChange, "3, 12", {0xC2, 0x0C}, false},
      {kCtMidiHexString, "f0 7e 7f 06 01 f7", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, false},
      {kCtMidiDecString, "240, 65, 247", {0xF0, 0x41, 0xF7}, false},
      {kCtMidiAsciiString, "Go^m^j", {'G', 'o', 0x0D, 0x0A}, false},
      {kCtMidiAsciiString, "end^", {'e', 'n', 'd', '^'}, false},   // a lone '^' stays itself
      {kCtMidiAsciiString, std::string(65, 'x'), {'A', 'B', 'C', '^', 'm', '^', 'j'}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " \"" + c.typed + "\"");
    const std::string& typed = c.typed;
    const int before = EdlTables.cueCount;
    MessageBoxCatcher boxes;
    ModalUser user([&] { return RunPopupSteps(display, {{'P', typed.c_str()}, {VK_RETURN, nullptr}}); }, CancelOpenWindows);
    MtCursor = 1000;
    AddControlTrackEntry(c.code, 0);
    ASSERT_EQ(user.Failure(), "");
    ASSERT_EQ(EdlTables.cueCount, before + 1);
    const ControlTrackEntry& e = EdlTables.cues[EdlTables.cueCount - 1];
    EXPECT_EQ(std::vector<uint8_t>(e.parameters, e.parameters + e.parameterCount), c.bytes);
    const bool warned = std::find(boxes.texts.begin(), boxes.texts.end(), kParameterLimitText) != boxes.texts.end();
    EXPECT_EQ(warned, c.refused) << boxes.Last();
  }
}

TEST_F(ControlTrackView, DoubleClickChangesTheCueAndEndOfListChangesNothing) {
  AddAt(kCtCueLocation, 500);
  AddAt(kCtCueLocationPlay, 900);
  EdlTables.cues[1].triggerNote = 62;   // a note another cue has: greyed in the menu
  BuildControlTrackTriggerMap();
  FillControlTrackList(-1);
  const int32_t lastNote = ControlTrackTriggerSettings.lastNote;
  ControlTrackTriggerSettings.lastNote = 62;   // and so is the last note received when it is that note
  bool greyed = false, lastGreyed = false;
  {
    ModalUser user(
        [&]() -> std::string {
          const std::string named = RunPopupSteps(display, {{'N', "Chorus"}});
          if (!named.empty()) return named;
          // T: the trigger-note menu; the used note is greyed.
          PostKey(CmdPopup(), 'T');
          HWND menu = WaitForWindowOf(ShownPopupMenu);
          if (!menu) return "no trigger-note menu showed";
          HMENU m = reinterpret_cast<HMENU>(SendMessageA(menu, MN_GETHMENU, 0, 0));
          greyed = (GetMenuState(m, 10062, MF_BYCOMMAND) & MF_GRAYED) != 0;
          lastGreyed = (GetMenuState(m, 10128, MF_BYCOMMAND) & MF_GRAYED) != 0;
          PostKey(menu, VK_ESCAPE);
          if (!WaitUntil([menu] { return !IsWindow(menu) || !IsWindowVisible(menu); })) return "the menu stayed after Esc";
          return RunPopupSteps(display, {{VK_RETURN, nullptr}});
        },
        CancelOpenWindows);
    SelectOnly({0});
    DoubleClickLine(0);
    ASSERT_EQ(user.Failure(), "");
  }
  EXPECT_TRUE(greyed) << "a note that triggers a cue is not offered again";
  EXPECT_TRUE(lastGreyed) << "nor is it as the last MIDI input";
  ControlTrackTriggerSettings.lastNote = lastNote;
  EXPECT_STREQ(EdlTables.cues[0].name, "Chorus");
  EXPECT_EQ(EdlTables.cues[0].position, 500u) << "a change keeps the position";
  EXPECT_EQ(Line(0).substr(0, 10), "@   Chorus");
  EXPECT_EQ(SelectedLines(), std::vector<int>{0}) << "the changed line stays selected";

  // "[End Of List]": no popup, nothing changes. The double click is handled
  // within the call: a popup it opened would be seen (and closed) before the
  // call returns.
  std::atomic<bool> back{false}, sawPopup{false};
  std::thread watcher([&] {
    while (!back) {
      if (HWND p = CmdPopup()) {
        sawPopup = true;
        PostKey(p, VK_ESCAPE);
      }
      Sleep(1);
    }
  });
  SelectOnly({2});
  DoubleClickLine(2);
  back = true;
  watcher.join();
  EXPECT_FALSE(sawPopup);
  EXPECT_EQ(EdlTables.cueCount, 2);
}

TEST_F(ControlTrackView, DeleteRemovesTheSelectedCuesButNotTheEndOfList) {
  AddAt(kCtStop, 100);
  AddAt(kCtStop, 200);
  AddAt(kCtMidiNoteOn, 300);
  SelectOnly({0, 2, 3});
  MessageBoxCatcher boxes;
  PressInList(VK_DELETE);
  EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
  ASSERT_EQ(EdlTables.cueCount, 1);
  EXPECT_EQ(EdlTables.cues[0].position, 200u);
  EXPECT_EQ(EdlTables.cues[1].kind, -1) << "the end record follows the last cue";
  EXPECT_EQ(Lines(), 2);
  EXPECT_EQ(Line(1), "[End Of List]");
  // "[End Of List]" alone: nothing.
  SelectOnly({1});
  PressInList(VK_DELETE);
  EXPECT_EQ(EdlTables.cueCount, 1);
}

// The options menu's receive channel: 0 gives channel 1, 20 gives 16.
TEST_F(ControlTrackView, ReceiveChannelTypedOutOfRangeIsKeptInRange) {
  for (auto [typed, channel] : {std::pair<const char*, int>{"0", 0}, {"20", 15}, {"5", 4}, {"16", 15}}) {
    SCOPED_TRACE(typed);
    std::string shown;
    // The user opens the menu once the last case's entry has gone from the
    // screen: its focus change would close the menu.
    SettleDisplay();
    PopupMenuKeys menu({{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}});
    ModalUser user(
        [&]() -> std::string {
          HWND edit = WaitForWindowOf(Entry);
          if (!edit) return "no entry opened";
          char text[16] = {};
          SendMessageA(edit, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
          shown = text;
          SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
          TypeChars(edit, typed);
          PostKey(edit, VK_RETURN);
          return WaitUntil([edit] { return Entry() != edit; }) ? "" : "the entry stayed after Enter";
        },
        CancelOpenWindows);
    ShowControlTrackOptionsMenu();
    ASSERT_EQ(user.Failure(), "");
    EXPECT_EQ(ControlTrackTriggerSettings.receiveChannel, channel) << "the entry showed \"" << shown << "\"";
  }
}

// The custom command list: the selected cue kept in the custom-control file,
// put back at the cursor from the menu, and removed with Shift.
TEST_F(ControlTrackView, CustomCommandsAreKeptInTheFileAndAddedAtTheCursor) {
  const int a = AddAt(kCtMidiBankSelect, 700);
  EdlTables.customCueCount = 0;
  snprintf(EdlTables.cues[a].name, sizeof EdlTables.cues[a].name, "Strings");
  FillControlTrackList(-1);
  SelectOnly({0});
  {
    PopupMenuKeys menu({{VK_DOWN, VK_RETURN}});
    ShowCustomCommandMenu();
  }
  ASSERT_EQ(EdlTables.customCueCount, 1);
  const std::string path = std::string(Shell.programFolder) + kCustomCtrlFileName;
  const std::string file = ReadWholeFile(path);
  ASSERT_EQ(file.size(), 256u + 2 * 248u);
  EXPECT_EQ(std::memcmp(file.data() + 256, &EdlTables.cues[a], 248), 0);
  EXPECT_EQ(file.substr(256 + 248), std::string(248, '\xFF')) << "the end record, all -1";

  MtCursor = 4000;
  {
    PopupMenuKeys menu({{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}});   // past the hint: the custom command
    ShowCustomCommandMenu();
  }
  ASSERT_EQ(EdlTables.cueCount, 2);
  EXPECT_EQ(EdlTables.cues[1].position, 4000u);
  EXPECT_STREQ(EdlTables.cues[1].name, "Strings");
  EXPECT_EQ(std::memcmp(EdlTables.cues[1].parameters, EdlTables.cues[0].parameters, 64), 0);
  EXPECT_EQ(Lines(), 3);

  {
    OneShotShift = true;   // Shift held at the choice
    PopupMenuKeys menu({{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}});
    ShowCustomCommandMenu();
    OneShotShift = false;
  }
  EXPECT_EQ(EdlTables.customCueCount, 0);
  EXPECT_EQ(ReadWholeFile(path).size(), 256u + 248u);
  EXPECT_EQ(EdlTables.cueCount, 2) << "removing a custom command leaves the cues";
}

// The executor runs on the transport clock's thread and asks for the list
// selection from there: the request is posted, so the clock thread never
// waits for the user-interface thread (which may be waiting for it).
TEST_F(ControlTrackView, ExecutorSelectionFromTheClockThreadNeverWaitsForTheList) {
  AddAt(kCtCueLocation, 1000);
  AddAt(kCtCueLocation, 2000);
  ResetControlTrackPlayCursor(0);
  Pump();
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread clock([&] {
    ExecuteDueControlTrackEntries(1500);
    SetEvent(done);
  });
  // This thread waits as a stopping user-interface thread does, pumping nothing.
  const DWORD waited = WaitForSingleObject(done, 3000);
  Pump();
  clock.join();
  CloseHandle(done);
  EXPECT_EQ(waited, WAIT_OBJECT_0) << "the clock thread waited for the list";
  EXPECT_EQ(SelectedLines(), std::vector<int>{0}) << "the selection follows the play";
}

// A cue added while the play runs (Q) before the executor's next cue, and
// still ahead of the play, fires; the table that grew and moved is read at
// its new place.
TEST_F(ControlTrackView, CueAddedDuringPlayAheadOfThePlayFires) {
  MidiLoopback::Install();
  SetPreferencesDefaults(&Prefs);
  Prefs.midiControlOutId = 1;
  Working.midiControlOutActive = 0;
  OpenMidiDevices();
  ToggleMidiControlOut();
  ASSERT_NE(MidiDevices.controlOut, nullptr);
  AddAt(kCtMidiProgramChange, 1000);
  AddAt(kCtMidiProgramChange, 9000);
  EdlTables.cues[1].parameters[1] = 9;
  ResetControlTrackPlayCursor(0);
  ExecuteDueControlTrackEntries(2000);
  // Enough cues that the table grows (moves) with this one.
  const int cap = EdlTables.cueCapacity;
  for (int i = 0; EdlTables.cueCapacity == cap && i < 100; ++i) AddAt(kCtCueLocation, 20000 + i);
  AddAt(kCtMidiProgramChange, 3000);
  EdlTables.cues[1].parameters[1] = 3;
  MidiLoopback::ClearSent();
  ExecuteDueControlTrackEntries(3500);
  ExecuteDueControlTrackEntries(9500);
  const std::vector<uint32_t> sent = MidiLoopback::Sent(1);
  EXPECT_EQ(sent, (std::vector<uint32_t>{0xC0u | 3u << 8, 0xC0u | 9u << 8}));
  ToggleMidiControlOut();
  CloseMidiDevices();
  MidiLoopback::Remove();
}

}  // namespace

namespace {

// Context help over the view, with the mode on and the pointer moved there: the title band, each button of the bar and the list, named as the help
// lists them, each with the Control Track page it belongs to.
TEST_F(ControlTrackView, ContextHelpNamesTheZoneUnderThePointer) {
  SetWindowPos(Views.controlTrack, HWND_TOP, 0, 0, 700, 300, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  const int title = ViewTitleBarHeight();
  RECT list, client;
  GetWindowRect(List(), &list);
  MapWindowPoints(nullptr, Views.controlTrack, reinterpret_cast<POINT*>(&list), 2);
  GetClientRect(Views.controlTrack, &client);
  const struct { POINT p; const char* name; const char* topic; } cases[] = {
      {{client.right - 4, title / 2}, "Control Track Close Zone", "::control_track_view_overview.htm"},
      {{40, title / 2}, "Control Track TitleBar", "::control_track_view_overview.htm"},
      {{20, title + 15}, "Control Track Built-In Commands Zone", "::control_track_top_client_area.htm"},
      {{120, title + 15}, "Control Track Custom Commands Zone", "::control_track_top_client_area.htm"},
      {{205, title + 15}, "Control Track Link Zone", "::control_track_top_client_area.htm"},
      {{230, title + 15}, "Control Track Options Zone", "::control_track_top_client_area.htm"},
      {{list.left + 10, list.top + 10}, "Control Track ListBox", "::control_track_view_editing_and.htm"},
  };
  ContextHelpPointer help;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(help.NameAt(Views.controlTrack, c.p), c.name);
    if (PendingHelpEntry() != kHelpNone)
      EXPECT_STREQ(HelpSectionOf(HelpEntryOf(PendingHelpEntry()).section)->topic, c.topic);
  }
}

}  // namespace
