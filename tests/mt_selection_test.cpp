// Select Mode, the entry selection and the moves, driven through the real
// MultiTrack window with mouse and key messages at row and entry
// coordinates: a rubber band over two tracks, a drag two tracks down and
// later, a copy with the right button, an overwrite with Alt, the conflict
// rules (adjusted amount, a stop at 0, an illegal track, the question), the
// key move to the cursor, select groups, and the Properties menu from a
// right click; each edit is one undo step, and the saved file holds it.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "editing/control_track.h"
#include "editing/editing_services.h"
#include "editing/entry_properties_menu.h"
#include "editing/entry_speed_and_offset.h"
#include "editing/mt_drag_drop.h"
#include "editing/mt_entry_operations.h"
#include "editing/mt_rows.h"
#include "editing/mt_selection.h"
#include "editing/multitrack_view.h"
#include "editing/select_groups.h"
#include "editing/snap_grid.h"
#include "editing/track_header_menu.h"
#include "mixer/automation_entries.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "engine/engine_state.h"
#include "session/edl_file.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/edl_file_sections.h"
#include "session/library_view.h"
#include "session/session_services.h"
#include "session/region_table.h"
#include "session/session_format.h"
#include "session/sound_file_table.h"
#include "session/tempo_map.h"
#include "session/time_base.h"
#include "session/time_displays.h"
#include "shell/drawing_helpers.h"
#include "shell/keyboard_hook.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/text_entry.h"
#include "shell/view_windows.h"
#include "tests/support/message_pump.h"
#include "tests/support/screenshots.h"
#include "tests/support/scripted_text_entry.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/undo_test_session.h"
#include "tests/support/wav_fixtures.h"
#include "tests/support/window_driver.h"
#include "tests/support/view_test_setup.h"

namespace {

constexpr SamplePosition kSecond = 44100;
constexpr uint32_t kSpp = 1024;

struct Placed {
  int row;
  SamplePosition start, end;
  int selected;
  bool operator==(const Placed& o) const {
    return row == o.row && start == o.start && end == o.end && selected == o.selected;
  }
};
std::ostream& operator<<(std::ostream& os, const Placed& p) {
  return os << "{row " << p.row << ", " << p.start << "-" << p.end << ", sel " << p.selected << "}";
}

// Every entry of the input tracks, row by row.
std::vector<Placed> Entries() {
  std::vector<Placed> v;
  for (int row = 0; row < kInputTracks; row++) {
    int count = 0;
    MtEntry* list = MtTrackList(row, &count);
    for (int i = 0; list && i < count; i++) v.push_back({row, list[i].start, list[i].end, list[i].selected});
  }
  return v;
}

struct MtSelection : ::testing::Test {
  UndoTestSession s;
  int region = -1;   // 1 s of audio

  static void SetUpTestSuite() {
    ASSERT_EQ(LoadTestSkinForViews(), kStartupOk);
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC | CS_DBLCLKS;
    wc.lpfnWndProc = MultiTrackWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "KELVARION_MULTITRACK";
    if (!RegisterClassA(&wc)) {
      ASSERT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    }
  }

  void SetUp() override {
    StartUndoTestSession(&s, "mtselection", 10);
    CurrentEngineState = kEngineIdle;
    MtSelectMode = 0;
    Working.snapToGrid = 0;
    Working.autoSnapInSelectMode = Working.autoSnapWhenShifting = 0;
    Working.includeOrphanAutomation = 0;
    MtView.rowHeight = 0;
    MtView.firstVisibleRow = 0;
    HotTrackRow = 0;
    MtCursor = MtPendingCursor = 0;
    MtMarkedArea = MtMarkedAreaRecord();
    for (int r = 0; r < kMtRowCount; r++) MtTrackOrder[r] = r, MtDirtyRows[r] = 0, TrackSelectFlags.flag[r] = 0;
    for (int r = 0; r < kMtRowCount; r++) TrackSecondaryFlags[r] = 0;
    TrackSelectFlags.count = 0;
    MtKeyEntry = {0xFFFFFFFFu, 0xFFFFFFFFu, -1, -1};
    ASSERT_EQ(CreateMultiTrackWindow(), 0);
    const int height = MtSnappedWindowHeight(MtView.rowsTop + 30 * 24 + MtView.rulerHeight + Shell.screen.sizeFrameY2 + 10);
    SetWindowPos(MtSurfaces.window, HWND_TOP, 0, 0, 1200, height, SWP_NOACTIVATE);
    LayoutMultiTrackView(nullptr);
    MtView.samplesPerPixel = kSpp;
    MtView.leftSample = 0;
    ShowWindow(MtSurfaces.window, SW_SHOWNOACTIVATE);
    UpdateWindow(MtSurfaces.window);
    Shell.focusedView = MtSurfaces.window;
    SetFocus(MtSurfaces.window);
    Pump(2);
    WavFixture f;
    f.frames = 4 * kSecond;
    WriteWavFile(s.folder + "long.wav", f);
    ASSERT_EQ(AddRegion((s.folder + "long.wav").c_str(), "One", kSecond, 2 * kSecond, -1, &region), 0);
  }
  void TearDown() override {
    ClipCursor(nullptr);
    MtSelectMode = 0;
    DestroyMultiTrackWindow();
    Pump(2);
    EndUndoTestSession();
  }

  void Put(int row, SamplePosition at, SamplePosition length = kSecond) {
    ASSERT_EQ(AddMtEntry(-1, row, at, region, 0, 0, 0, 0, 0, -1, -1, -1, 1), 0);
    if (length != kSecond) {
      int count = 0;
      MtEntry* list = MtTrackList(row, &count);
      for (int i = 0; i < count; i++)
        if (list[i].start == at) list[i].end = at + length;
    }
  }

  static int X(SamplePosition p) {
    return MtView.timeAreaX + int((int64_t(p) - MtView.leftSample) / int64_t(MtView.samplesPerPixel));
  }
  static int Y(int row) { return MtView.rowY[row - MtView.firstVisibleRow] + MtView.rowHeight / 2; }
  // A mouse message at client (x, y), the pointer moved there first.
  static void Mouse(UINT message, int x, int y, WPARAM keys = 0, bool alt = false) {
    POINT screen = {x, y};
    ClientToScreen(MtSurfaces.window, &screen);
    SetCursorPos(screen.x, screen.y);
    OneShotAlt = alt;
    SendMessageA(MtSurfaces.window, message, keys, MAKELPARAM(x, y));
    OneShotAlt = false;
  }
  static void Key(WPARAM key, bool shift = false, bool ctrl = false) {
    OneShotShift = shift;
    OneShotCtrl = ctrl;
    SendMessageA(MtSurfaces.window, WM_KEYDOWN, key, 1);
    OneShotShift = OneShotCtrl = false;
  }
  // A press on the entry at (row, position), a move to (toRow, toPosition)
  // and the release there; modifiers held throughout.
  static void Drag(int row, SamplePosition at, int toRow, SamplePosition to, WPARAM keys, bool altAtDrop = false,
                   bool rightTap = false) {
    Mouse(WM_LBUTTONDOWN, X(at), Y(row), MK_LBUTTON | keys);
    Mouse(WM_MOUSEMOVE, X(at) + (X(to) - X(at)) / 2, Y(row), MK_LBUTTON | keys);
    Mouse(WM_MOUSEMOVE, X(to), Y(toRow), MK_LBUTTON | keys);
    if (rightTap) {
      Mouse(WM_RBUTTONDOWN, X(to), Y(toRow), MK_LBUTTON | MK_RBUTTON | keys);
      Mouse(WM_RBUTTONUP, X(to), Y(toRow), MK_LBUTTON | keys);
    }
    Mouse(WM_LBUTTONUP, X(to), Y(toRow), keys, altAtDrop);
  }
};

// Select Mode from the S key; a press on an entry selects it as the key
// entry, sweeping with the button held over a second track selects the
// entries whose starts the band covers; C clears.
TEST_F(MtSelection, RubberBandOverTwoTracksAndClear) {
  Put(0, 0);
  Put(0, 2 * kSecond);
  Put(1, kSecond);
  Put(1, 4 * kSecond);
  Put(2, kSecond);
  Key('S');
  ASSERT_EQ(MtSelectMode, 1);
  Mouse(WM_LBUTTONDOWN, X(kSecond / 2), Y(0), MK_LBUTTON);
  EXPECT_EQ(MtKeyEntry.start, 0u);
  EXPECT_EQ(MtKeyEntry.row, 0);
  Mouse(WM_MOUSEMOVE, X(3 * kSecond), Y(1), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, X(3 * kSecond), Y(1), 0);
  EXPECT_EQ(Entries(), (std::vector<Placed>{{0, 0, kSecond, 1}, {0, 2 * kSecond, 3 * kSecond, 1},
                                            {1, kSecond, 2 * kSecond, 1}, {1, 4 * kSecond, 5 * kSecond, 0},
                                            {2, kSecond, 2 * kSecond, 0}}));
  Key('C');
  for (const Placed& p : Entries()) EXPECT_EQ(p.selected, 0) << p;
  EXPECT_EQ(MtKeyEntry.row, -1);
  Key('S');
  EXPECT_EQ(MtSelectMode, 0);
}

// A drag of two selected entries two tracks down and later, then a copy
// (right button tapped during the drag) and an overwrite (Alt at the drop):
// each is one undo step, and the saved file holds the result.
TEST_F(MtSelection, DragDownAndLaterCopyAndOverwrite) {
  Put(0, kSecond);
  Put(1, kSecond);
  Put(3, 5 * kSecond);
  Key('S');
  for (int row = 0; row < 2; row++) {   // clicks in Select Mode add to the selection
    Mouse(WM_LBUTTONDOWN, X(kSecond + 2048), Y(row), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, X(kSecond + 2048), Y(row), 0);
  }
  const std::vector<Placed> before = Entries();
  // Ctrl starts a track-only drag; Shift joining frees it in both directions.
  // The entry starts 2 pixels left of the press; 43 pixels later it starts at 86 pixels.
  const SamplePosition a = 86 * kSpp;
  Mouse(WM_LBUTTONDOWN, X(kSecond + 2048), Y(0), MK_LBUTTON | MK_CONTROL);
  Mouse(WM_MOUSEMOVE, X(kSecond + 2048), Y(2), MK_LBUTTON | MK_CONTROL | MK_SHIFT);
  Mouse(WM_MOUSEMOVE, X(2 * kSecond + 2048), Y(2), MK_LBUTTON | MK_CONTROL | MK_SHIFT);
  Mouse(WM_LBUTTONUP, X(2 * kSecond + 2048), Y(2), MK_CONTROL | MK_SHIFT);
  EXPECT_EQ(Entries(), (std::vector<Placed>{{2, a, a + kSecond, 1}, {3, a, a + kSecond, 1},
                                            {3, 5 * kSecond, 6 * kSecond, 0}}));
  EXPECT_STREQ(EdlUndoLabel, "_Move-MT-Entries");
  EXPECT_EQ(HotTrackRow, 2);
  EXPECT_EQ(MtKeyEntry.start, a);
  EXPECT_EQ(MtKeyEntry.row, 2);
  const std::vector<Placed> afterMove = Entries();
  UndoEdl(1);
  EXPECT_EQ(Entries(), before);
  RedoEdl(1);
  EXPECT_EQ(Entries(), afterMove);

  // A copy 43 pixels earlier (Shift: time only) with the right button tapped:
  // it would overlap the originals by 68 samples, so it is placed butt-spliced
  // before them; the originals stay, unselected, and the copies are selected.
  Drag(2, a + 10, 2, a + 10 - 43 * kSpp, MK_SHIFT, false, true);
  const SamplePosition c = a - kSecond;
  EXPECT_EQ(Entries(), (std::vector<Placed>{{2, c, a, 1}, {2, a, a + kSecond, 0}, {3, c, a, 1},
                                            {3, a, a + kSecond, 0}, {3, 5 * kSecond, 6 * kSecond, 0}}));
  UndoEdl(1);
  EXPECT_EQ(Entries(), afterMove);

  // Outside Select Mode, Shift alone drags the entry under the pointer; Alt
  // at the drop overwrites the entry in the way without a question.
  Key('S');
  ASSERT_EQ(MtSelectMode, 0);
  MessageBoxCatcher boxes(IDNO);
  const SamplePosition to = 200 * kSpp;   // 20,300 samples before the 5 s entry
  Drag(3, a + 2048, 3, to + 2048, MK_SHIFT, true);
  EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
  EXPECT_STREQ(EdlUndoLabel, "_Move-MT-Entry");
  EXPECT_EQ(Entries(), (std::vector<Placed>{{2, a, a + kSecond, 0}, {3, to, to + kSecond, 0},
                                            {3, to + kSecond, 6 * kSecond, 0}}));
  const std::vector<Placed> over = Entries();

  // The saved file holds the arrangement.
  const std::string path = s.folder + "moved.edl";
  ASSERT_EQ(SaveSessionFile(path.c_str(), 0, 0, -1, -1), 0);
  ResetSessionTables();
  ASSERT_EQ(OpenSessionFile(path.c_str(), 0), 0);
  EXPECT_EQ(Entries(), over);
}

// The conflict rules: a later move that would pass 300 samples into the next
// entry is shortened to a butt splice without a question; an earlier move
// past 0 stops there; a move onto a Rtn row is refused with the warning,
// also with Alt's overwrite (nothing is lost); an unfitting move asks, and
// No leaves everything in place.
TEST_F(MtSelection, ConflictRules) {
  Put(0, kSecond);
  Put(0, 3 * kSecond, 3 * kSecond);   // 3 s to 6 s
  MtView.samplesPerPixel = 64;
  MtView.leftSample = kSecond - 40 * 64;   // the presses 40 pixels clear of the left edge zone
  auto* boxes = new MessageBoxCatcher(IDOK);
  // 694 pixels later the end would pass 316 samples into the next entry.
  Drag(0, kSecond + 640, 0, kSecond + 640 + 694 * 64, MK_SHIFT);
  std::vector<Placed> v = Entries();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], (Placed{0, 2 * kSecond, 3 * kSecond, 0})) << "butt-spliced to the next entry";
  EXPECT_TRUE(boxes->texts.empty()) << boxes->Last();

  // Onto a Rtn row: refused, also with Alt's overwrite, and nothing is lost.
  MtTrackOrder[1] = 24;
  const std::vector<Placed> kept = Entries();
  Drag(0, 2 * kSecond + 640, 1, 2 * kSecond + 640, MK_CONTROL);
  ASSERT_EQ(boxes->texts.size(), 1u);
  EXPECT_EQ(boxes->texts[0], "Track Conflict... Move Cancelled!\n\nOne Or More Entries Are Destined For An Illegal Track!");
  EXPECT_EQ(Entries(), kept);
  Drag(0, 2 * kSecond + 640, 1, 2 * kSecond + 640, MK_CONTROL, true);
  EXPECT_EQ(boxes->texts.size(), 2u);
  EXPECT_EQ(Entries(), kept) << "an overwrite onto a Rtn row loses nothing";
  MtTrackOrder[1] = 1;

  // Into the middle of the longer next entry: the question; No moves nothing.
  delete boxes;
  MessageBoxCatcher question(IDNO);
  MtView.samplesPerPixel = 128;
  MtView.leftSample = 2 * kSecond - 40 * 128;   // clear of the left edge zone
  Drag(0, 2 * kSecond + 1280, 0, 4 * kSecond, MK_SHIFT);
  ASSERT_EQ(question.texts.size(), 1u);
  EXPECT_EQ(question.texts[0], "Entry Conflict...\n\nWould You Like To Insert And OverWrite Conflicting Entries?");
  EXPECT_EQ(Entries(), kept);
}

// The key move: Backspace puts the key entry's start on the cursor, Shift
// its end; without a key entry the warning.
TEST_F(MtSelection, KeyMovesToTheCursor) {
  Put(0, kSecond);
  Put(1, 2 * kSecond);
  Key('S');
  MessageBoxCatcher boxes(IDOK);
  MtCursor = 5 * kSecond;
  Key(VK_BACK);
  EXPECT_EQ(boxes.Last(), "No Key Entry Currently Selected!\nClick On An Entry To Use As The Key.");
  Key('A', false, true);   // select all: the first entry is the key
  EXPECT_EQ(MtKeyEntry.start, kSecond);
  MtCursor = 5 * kSecond;
  Key(VK_BACK);
  EXPECT_EQ(Entries(), (std::vector<Placed>{{0, 5 * kSecond, 6 * kSecond, 1}, {1, 6 * kSecond, 7 * kSecond, 1}}));
  MtCursor = 10 * kSecond;
  Key(VK_BACK, true);   // the key entry's end on the cursor
  EXPECT_EQ(Entries(), (std::vector<Placed>{{0, 9 * kSecond, 10 * kSecond, 1}, {1, 10 * kSecond, 11 * kSecond, 1}}));
  UndoEdl(1);
  EXPECT_EQ(Entries()[0].start, 5 * kSecond);
  // A move earlier than the earliest entry's start shrinks so that entry lands at 0.
  Key('C');
  Mouse(WM_LBUTTONDOWN, X(5 * kSecond + 2048), Y(0), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, X(5 * kSecond + 2048), Y(0));
  Mouse(WM_LBUTTONDOWN, X(6 * kSecond + 2048), Y(1), MK_LBUTTON);   // the key entry
  Mouse(WM_LBUTTONUP, X(6 * kSecond + 2048), Y(1));
  HotTrackRow = 1;
  MtCursor = 0;
  Key(VK_BACK);
  EXPECT_EQ(Entries(), (std::vector<Placed>{{0, 0, kSecond, 1}, {1, kSecond, 2 * kSecond, 1}}));
  EXPECT_TRUE(boxes.texts.size() == 1) << boxes.Last();
}

// A key move that would carry a far entry past the timeline's end (here past
// 32 bits) is refused with a message before anything moves.
TEST_F(MtSelection, AKeyMovePastTheTimelineEndIsRefusedAndMovesNothing) {
  Put(0, 0);
  Put(1, 0xE0000000u);
  Key('S');
  Key('A', false, true);   // select all: the entry at 0 is the key
  MessageBoxCatcher boxes(IDOK);
  const std::vector<Placed> before = Entries();
  MtCursor = 0x30000000u;
  Key(VK_BACK);
  EXPECT_EQ(Entries(), before);
  EXPECT_EQ(boxes.Last(), "Entry Extends Past The End Of The Timeline!\nOperation Cancelled.");
  Key(VK_INSERT);   // the overwriting move is refused the same way
  EXPECT_EQ(Entries(), before);
  EXPECT_EQ(boxes.texts.size(), 2u);
}

// A drag begun with Alt shows in the marked-time readout how far the entry
// has moved from where the pointer was; the release brings the marked time back.
TEST_F(MtSelection, AnAltDragShowsTheDistanceAsRelativeTime) {
  Put(0, kSecond);
  SetTimeMode(kTimeModeSamples);
  Key('S');
  const int at = X(kSecond + kSecond / 2), to = at + 40;
  Mouse(WM_LBUTTONDOWN, at, Y(0), MK_LBUTTON | MK_SHIFT, true);
  ASSERT_EQ(MtEntryDragState.active, 1);
  EXPECT_NE(RelativeTime.state, 0);
  Mouse(WM_MOUSEMOVE, to, Y(0), MK_LBUTTON | MK_SHIFT);
  const SamplePosition moved = MtEntryDragState.newStart;
  const SamplePosition from = MtPositionAtX(at);
  char want[24];
  std::snprintf(want, sizeof want, "%s%010u", moved >= from ? "+" : "-", moved >= from ? moved - from : from - moved);
  EXPECT_STREQ(TimeReadout.markedTime, want);
  Mouse(WM_LBUTTONUP, to, Y(0), MK_SHIFT);
  EXPECT_EQ(RelativeTime.state, 0);
  SetTimeMode(kTimeModeTime);
}

// Select Mode's Alt keys: Alt+Backspace puts the key entry's offset position
// on the cursor, Alt+Shift+Right steps a pixel and aligns again; without an
// offset position Alt+Backspace moves nothing.
TEST_F(MtSelection, AltKeysAlignTheKeyEntrysOffsetPositionToTheCursor) {
  Put(0, kSecond);
  Put(1, 2 * kSecond);
  auto sysKey = [](WPARAM key, bool shift = false) {
    OneShotShift = shift;
    SendMessageA(MtSurfaces.window, WM_SYSKEYDOWN, key, 1 | (1 << 29));
    OneShotShift = false;
  };
  Key('S');
  Key('A', false, true);   // select all: the first entry is the key, with no offset position
  MtCursor = 5 * kSecond;
  sysKey(VK_BACK);
  EXPECT_EQ(Entries()[0].start, kSecond) << "no offset position: nothing moves";
  // The key entry's offset position 1/4 s into it, set from the mark-in.
  Key('S');
  MtEntryInfo first;
  first.index = 0;
  ASSERT_EQ(GetMtEntryByIndex(-1, 0, &first), 0);
  MtMarkedArea.markIn = kSecond + kSecond / 4;
  SetEntryOffsetToMarkIn(&first);
  MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
  Key('S');
  Key('A', false, true);
  ASSERT_EQ(MtKeyEntry.offset, (int32_t)(kSecond / 4));
  MtCursor = 5 * kSecond;
  sysKey(VK_BACK);
  EXPECT_EQ(Entries(), (std::vector<Placed>{{0, 5 * kSecond - kSecond / 4, 6 * kSecond - kSecond / 4, 1},
                                            {1, 6 * kSecond - kSecond / 4, 7 * kSecond - kSecond / 4, 1}}));
  const SamplePosition before = MtCursor;
  sysKey(VK_RIGHT, true);
  EXPECT_EQ(MtCursor, before + MtView.samplesPerPixel);
  EXPECT_EQ(Entries()[0].start, MtCursor - kSecond / 4);
}

// Select groups from the Select Mode switch's menu: add the selection to a
// group, recall it (Shift adds to the selection), the unused groups greyed,
// removal and clear.
int GroupChoice = 0;
UINT GroupState[kSelectGroupCount];
std::string GroupText[kSelectGroupCount];
int ScriptedGroupMenu(HMENU menu) {
  char text[128];
  for (int g = 0; g < kSelectGroupCount; g++) {
    GroupState[g] = GetMenuState(menu, kMenuSelectGroupFirst + g, MF_BYCOMMAND);
    text[0] = 0;
    GetMenuStringA(menu, kMenuSelectGroupFirst + g, text, sizeof text, MF_BYCOMMAND);
    GroupText[g] = text;
  }
  return GroupChoice;
}
TEST_F(MtSelection, SelectGroupsFromTheSwitchMenu) {
  Put(0, 0);
  Put(0, 2 * kSecond);
  Put(1, kSecond);
  int (*saved)(HMENU) = SelectGroupPopup;
  SelectGroupPopup = ScriptedGroupMenu;
  const RECT sw = {442, 36, 485, 63};
  const int sx = MtView.buttonColumnWidth + sw.left + 5, sy = MtView.titleHeight + sw.top + 5;
  MessageBoxCatcher boxes(IDOK);
  GroupChoice = kMenuAddToGroupFirst + 2;
  Mouse(WM_RBUTTONDOWN, sx, sy);   // Select Mode on, then the menu
  EXPECT_EQ(MtSelectMode, 1);
  EXPECT_EQ(boxes.Last(), "No MT Entries Currently Selected!");
  EXPECT_NE(GroupState[2] & MF_GRAYED, 0u);
  Mouse(WM_LBUTTONDOWN, X(100), Y(0), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, X(100), Y(0));
  Mouse(WM_LBUTTONDOWN, X(kSecond + 2048), Y(1), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, X(kSecond + 2048), Y(1));
  Mouse(WM_RBUTTONDOWN, sx, sy);
  EXPECT_EQ(UsedSelectGroupsMask, 1u << 2);
  ClearMtEntrySelection(1);
  GroupChoice = kMenuSelectGroupFirst + 2;
  Mouse(WM_RBUTTONDOWN, sx, sy);
  EXPECT_EQ(GroupState[2] & MF_GRAYED, 0u);
  EXPECT_EQ(Entries(), (std::vector<Placed>{{0, 0, kSecond, 1}, {0, 2 * kSecond, 3 * kSecond, 0}, {1, kSecond, 2 * kSecond, 1}}));
  EXPECT_EQ(MtKeyEntry.start, 0u);
  Mouse(WM_RBUTTONDOWN, sx, sy);
  EXPECT_NE(GroupState[2] & MF_CHECKED, 0u) << "the last group chosen is checked";
  // A move carries the mask along; the used mask follows a removal.
  MtCursor = 5 * kSecond;
  HotTrackRow = 0;   // the key entry's row: the move stays on its tracks
  Key(VK_BACK);
  int count = 0;
  EXPECT_EQ(MtTrackList(0, &count)[1].selectGroups, 1u << 2);
  GroupChoice = kMenuRemoveFromGroupFirst + 2;
  Mouse(WM_RBUTTONDOWN, sx, sy);
  EXPECT_EQ(UsedSelectGroupsMask, 0u);
  // Rename: the 47 characters typed are shown in full.
  TimePopupTable savedPopups = TimePopups;
  TimePopups.textEntry = ScriptedTextEntry;
  const std::string name(47, 'D');
  ScriptedTexts = {name};
  GroupChoice = kMenuRenameGroupFirst + 2;
  Mouse(WM_RBUTTONDOWN, sx, sy);
  GroupChoice = 0;
  Mouse(WM_RBUTTONDOWN, sx, sy);
  EXPECT_EQ(GroupText[2], "[Group 03] - " + name);
  EXPECT_EQ(GroupText[3], "[Group 04]");
  TimePopups = savedPopups;
  // Include Orphan Automation toggles from the menu.
  GroupChoice = kMenuIncludeOrphanAutomation;
  Mouse(WM_RBUTTONDOWN, sx, sy);
  EXPECT_EQ(Working.includeOrphanAutomation, 1);
  // Outside Select Mode a select is refused with the warning.
  Mouse(WM_LBUTTONDOWN, sx, sy, MK_LBUTTON);   // Select Mode off
  EXPECT_EQ(MtSelectMode, 0);
  SelectGroupEntries(2);
  EXPECT_EQ(boxes.Last(), "Select Mode Is Not Currently Active!");
  SelectGroupPopup = saved;
}

// A right click with Alt opens the Properties menu of the entry under the
// pointer; its SoftEdge is set through it as one undo step.
int PropertiesChoice = 0;
int ScriptedProperties(HMENU) { return PropertiesChoice; }
TEST_F(MtSelection, AltRightClickOpensThePropertiesMenu) {
  Put(2, kSecond);
  int (*saved)(HMENU) = MtEntryPropertiesPopup;
  MtEntryPropertiesPopup = ScriptedProperties;
  TimePopupTable savedPopups = TimePopups;
  TimePopups.textEntry = ScriptedTextEntry;
  ScriptedTexts = {"10"};
  PropertiesChoice = kMenuSetSoftEdgeFirst + kSoftEdgeStart;
  PostMessageA(MtSurfaces.window, WM_RBUTTONUP, 0, MAKELPARAM(X(kSecond + kSecond / 2), Y(2)));   // a quick click
  Mouse(WM_RBUTTONDOWN, X(kSecond + kSecond / 2), Y(2), 0, true);
  int count = 0;
  EXPECT_EQ(HotTrackRow, 2);
  EXPECT_EQ(MtTrackList(2, &count)[0].softEdgeIn, 442);
  UndoEdl(1);
  EXPECT_EQ(MtTrackList(2, &count)[0].softEdgeIn, 0);
  MtEntryPropertiesPopup = saved;
  TimePopups = savedPopups;
}

// Held for 200 ms, a right press in the rows drag-scrolls whatever is held
// with it: with Alt or the left button no menu opens, in Select Mode the
// selection stays as it was.
int PropertiesMenus = 0;
int CountedProperties(HMENU) {
  PropertiesMenus++;
  return 0;
}
TEST_F(MtSelection, AHeldRightPressInTheRowsDragScrollsWithAltTheLeftButtonOrInSelectMode) {
  Put(2, kSecond);
  int (*saved)(HMENU) = MtEntryPropertiesPopup;
  MtEntryPropertiesPopup = CountedProperties;
  const int x = X(kSecond + kSecond / 2), y = Y(2);
  struct Case {
    const char* what;
    WPARAM keys;
    bool alt, selectMode;
  };
  const Case cases[] = {
      {"with Alt", 0, true, false}, {"with the left button", MK_LBUTTON, false, false}, {"in Select Mode", 0, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MtSelectMode = c.selectMode ? 1 : 0;
    if (c.selectMode) {
      Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);   // the entry selected
      Mouse(WM_LBUTTONUP, x, y);
    }
    const std::vector<Placed> before = Entries();
    PropertiesMenus = 0;
    Mouse(WM_RBUTTONDOWN, x, y, c.keys | MK_RBUTTON, c.alt);
    EXPECT_TRUE(MtDragScrollRuns());
    EXPECT_EQ(PropertiesMenus, 0);
    EXPECT_EQ(Entries(), before);
    Mouse(WM_RBUTTONUP, x, y, 0);
    EXPECT_FALSE(MtDragScrollRuns());
    // Released within 200 ms the same press is a click again.
    PostMessageA(MtSurfaces.window, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    Mouse(WM_RBUTTONDOWN, x, y, c.keys | MK_RBUTTON, c.alt);
    EXPECT_FALSE(MtDragScrollRuns());
    if (c.selectMode) EXPECT_EQ(Entries()[0].selected, 0) << "a click clears the selection";
    else EXPECT_EQ(PropertiesMenus, 1);
  }
  MtSelectMode = 0;
  MtEntryPropertiesPopup = saved;
}

// Track selection in the number boxes: a press on row 3 dragged down to row 7
// toggles rows 3-7 once each, back up over 6 toggles 6 again; after a
// release, Alt with a press on row 9 toggles rows 7-9 (6 was the last row
// handled); a right click on a number box clears the selection. The
// secondary marks of the label boxes likewise, with Ctrl for the range.
TEST_F(MtSelection, TrackSelectionPressDragAndAltRange) {
  const int x = MtView.buttonColumnWidth + 20;
  auto selected = [] {
    std::vector<int> v;
    for (int t = 0; t < kMtRowCount; t++)
      if (TrackSelectFlags.flag[t]) v.push_back(t);
    return v;
  };
  Mouse(WM_LBUTTONDOWN, x, MtView.rowY[3] + 12, MK_LBUTTON);
  for (int row = 4; row <= 7; row += 3) Mouse(WM_MOUSEMOVE, x, MtView.rowY[row] + 12, MK_LBUTTON);   // 4 then 7: 5 and 6 between
  EXPECT_EQ(selected(), (std::vector<int>{3, 4, 5, 6, 7}));
  Mouse(WM_MOUSEMOVE, x, MtView.rowY[6] + 12, MK_LBUTTON);
  EXPECT_EQ(selected(), (std::vector<int>{3, 4, 5, 7}));
  EXPECT_EQ(TrackSelectFlags.count, 4);
  Mouse(WM_LBUTTONUP, x, MtView.rowY[6] + 12);
  EXPECT_EQ(HotTrackRow, 6);
  Mouse(WM_LBUTTONDOWN, x, MtView.rowY[9] + 12, MK_LBUTTON, true);
  Mouse(WM_LBUTTONUP, x, MtView.rowY[9] + 12);
  EXPECT_EQ(selected(), (std::vector<int>{3, 4, 5, 8, 9})) << "9 and the rows after the anchor 6 toggled";
  Mouse(WM_RBUTTONDOWN, x, MtView.rowY[2] + 12);
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(TrackSelectFlags.count, 0);

  // The secondary marks: Alt in the label box, Ctrl for the range; Shift on a
  // marked track adds every marked track to the selection and changes no mark.
  const int lx = MtView.buttonColumnWidth + 60;
  Mouse(WM_LBUTTONDOWN, lx, MtView.rowY[1] + 12, MK_LBUTTON, true);
  Mouse(WM_LBUTTONUP, lx, MtView.rowY[1] + 12);
  Mouse(WM_LBUTTONDOWN, lx, MtView.rowY[4] + 12, MK_LBUTTON | MK_CONTROL, true);
  Mouse(WM_LBUTTONUP, lx, MtView.rowY[4] + 12);
  std::vector<int> secondary;
  for (int t = 0; t < kMtRowCount; t++)
    if (TrackSecondaryFlags[t]) secondary.push_back(t);
  EXPECT_EQ(secondary, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(selected().empty()) << "the secondary marks are a set of their own";
  TrackSelectFlags.flag[2] = 1;
  TrackSelectFlags.count = 1;
  Mouse(WM_LBUTTONDOWN, lx, MtView.rowY[3] + 12, MK_LBUTTON | MK_SHIFT, true);
  Mouse(WM_LBUTTONUP, lx, MtView.rowY[3] + 12);
  EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(TrackSelectFlags.count, 4);
  EXPECT_EQ(TrackSecondaryFlags[3], 1);
  Mouse(WM_RBUTTONDOWN, lx, MtView.rowY[0] + 12, 0, true);   // Alt: the secondary marks cleared
  for (int t = 0; t < kMtRowCount; t++) EXPECT_EQ(TrackSecondaryFlags[t], 0) << t;
  ClearTrackSelection();
}

// A Region dragged from the Regions view lands at the drop position on the
// row under the pointer, its length through the file's rate (44,100 frames
// at 48,000 Hz: 40,517 samples); left of the time area it lands at the view's
// first sample; a Shift-drop inserts, clearing what lies under it; the
// marked part of an entry becomes a Region with Ctrl+C.
TEST_F(MtSelection, RegionDroppedFromTheRegionsView) {
  WavFixture f;
  f.rate = 48000;
  f.frames = 96000;
  WriteWavFile(s.folder + "at48.wav", f);
  int r48 = -1;
  ASSERT_EQ(AddRegion((s.folder + "at48.wav").c_str(), "At48", 1000, 45100, -1, &r48), 0);
  ASSERT_EQ(SelectRegionInList(r48), 0);
  auto dropAt = [](int x, int y, WPARAM keys) {
    BeginMtDragDrop(-2, -1);   // as the Regions view starts it
    Mouse(WM_MOUSEMOVE, x, y, MK_LBUTTON | keys);
    Mouse(WM_LBUTTONUP, x, y, keys);
  };
  dropAt(X(2 * kSecond), Y(2), 0);
  int count = 0;
  MtEntry* list = MtTrackList(2, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list[0].start, SamplePosition(X(2 * kSecond) - MtView.timeAreaX) * kSpp);
  EXPECT_EQ(list[0].end - list[0].start, 40517u);
  EXPECT_EQ(HotTrackRow, 2);
  EXPECT_STREQ(EdlUndoLabel, "_Drag-Drop-MT-Entry");
  UndoEdl(1);
  EXPECT_EQ(MtTrackList(2, &count) ? count : 0, 0);

  MtView.leftSample = 10 * kSecond;
  dropAt(MtView.timeAreaX - 4, Y(4), 0);
  list = MtTrackList(4, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list[0].start, 10 * kSecond);
  dropAt(MtView.timeAreaX - 20, Y(5), 0);   // more than 8 pixels left: nothing
  EXPECT_EQ(MtTrackList(5, &count) ? count : 0, 0);

  // Shift: inserted over the middle of the entry, which is split around it.
  MtView.leftSample = 0;
  Put(6, 0, kSecond);
  const SamplePosition at = SamplePosition(X(kSecond / 4) - MtView.timeAreaX) * kSpp;
  dropAt(X(kSecond / 4), Y(6), MK_SHIFT);
  std::vector<Placed> v;
  for (const Placed& p : Entries())
    if (p.row == 6) v.push_back(p);
  EXPECT_EQ(v, (std::vector<Placed>{{6, 0, at, 0}, {6, at, at + 40517, 0}}));

  // Ctrl+C: a Region from the marked part of the entry under the HotTrack.
  const int regions = EdlTables.regionCount;
  HotTrackRow = 6;
  MtMarkedArea.markIn = 100;
  MtMarkedArea.markOut = 2100;
  Key('C', false, true);
  ASSERT_EQ(EdlTables.regionCount, regions + 1);
  bool found = false;   // the entry's Region starts at 1 s of its file
  for (int i = 0; i < EdlTables.regionCapacity; i++)
    found = found || (EdlTables.regions[i].state == 2 && EdlTables.regions[i].start == kSecond + 100 &&
                      EdlTables.regions[i].end == kSecond + 2100);
  EXPECT_TRUE(found);
}

// An item of the Library, its selection changed with Alt held as the view
// starts the drag, dropped on a row: the whole file becomes a Region named
// after it (44,100 frames at 48,000 Hz: 40,517 samples) and an entry at the
// drop position.
TEST_F(MtSelection, LibraryFileDroppedOnARow) {
  const std::string lib = s.folder + "lib\\";
  CreateDirectoryA(lib.c_str(), nullptr);
  WavFixture f;
  f.rate = 48000;
  f.frames = 44100;
  WriteWavFile(lib + "drum hit.wav", f);
  ASSERT_EQ(CreateLibraryViews(), 0);
  OpenLibraryFolder(lib.c_str(), 0);
  HWND list = LibraryViews[0].list;
  ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 1);
  SendMessageA(list, LB_SETSEL, TRUE, 0);
  {
    HeldKeys alt({VK_MENU});
    SendMessageA(Views.library[0], WM_COMMAND, MAKEWPARAM(kLibraryListId, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  }
  ASSERT_EQ(MtDropState.active, 1) << "no drag from the Library";
  Mouse(WM_MOUSEMOVE, X(2 * kSecond), Y(3), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, X(2 * kSecond), Y(3), 0);
  int count = 0;
  MtEntry* entries = MtTrackList(3, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(entries[0].start, SamplePosition(X(2 * kSecond) - MtView.timeAreaX) * kSpp);
  EXPECT_EQ(entries[0].end - entries[0].start, 40517u);
  EXPECT_STREQ(EdlTables.regions[entries[0].region].name, "drum hit");
  EXPECT_EQ(EdlTables.regions[entries[0].region].end, 44100u);
  DestroyLibraryView();
}

// The track header menu from a right click on a header's label box: the
// texture of a track-selected group, the slip of the marked area limited by
// the previous entry (the marks follow), disable giving the group the
// opposite of the clicked track, and the clear of a track's entries (its
// Regions stay), each undone in one step where it records one.
int HeaderChoice = 0;
std::vector<std::string> HeaderItems;
int ScriptedHeaderMenu(HMENU menu) {
  HeaderItems.clear();
  char text[160];
  for (int i = 0; i < GetMenuItemCount(menu); i++) {
    text[0] = 0;
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    if (text[0]) HeaderItems.push_back(text);
  }
  return HeaderChoice;
}
TEST_F(MtSelection, TrackHeaderMenuCommands) {
  int (*saved)(HMENU) = TrackHeaderPopup;
  TrackHeaderPopup = ScriptedHeaderMenu;
  auto choose = [](int row, int id) {
    HeaderChoice = id;
    Mouse(WM_RBUTTONDOWN, MtView.buttonColumnWidth + 60, MtView.rowY[row] + 12);
  };
  TrackSelectFlags.flag[1] = TrackSelectFlags.flag[2] = 1;
  TrackSelectFlags.count = 2;
  choose(1, kMenuTextureFirst + 5);
  EXPECT_EQ(HotTrackRow, 1);
  ASSERT_GE(HeaderItems.size(), 2u);
  EXPECT_EQ(HeaderItems[0], "Set MT-Entry Texture");
  EXPECT_EQ(HeaderItems[1], "Clear All Entries On Current Track");
  EXPECT_EQ(MtTrackTexture[1], 5);
  EXPECT_EQ(MtTrackTexture[2], 5);
  EXPECT_EQ(MtTrackTexture[3], 0);

  EdlTables.trackDisabled[2] = 1;   // the clicked track is enabled: the group becomes disabled
  choose(1, kMenuDisableTrack);
  EXPECT_EQ(EdlTables.trackDisabled[1], 1);
  EXPECT_EQ(EdlTables.trackDisabled[2], 1);
  choose(1, kMenuDisableTrack);
  EXPECT_EQ(EdlTables.trackDisabled[1] + EdlTables.trackDisabled[2], 0);
  // FX auto bypass is saved with the session, so its change marks it modified.
  SessionModified = false;
  choose(1, kMenuTrackFxAutoBypass);
  EXPECT_EQ(EdlTables.trackFxBypass[1] + EdlTables.trackFxBypass[2], 2);
  EXPECT_TRUE(SessionModified);
  TrackSelectFlags.flag[1] = TrackSelectFlags.flag[2] = 0;
  TrackSelectFlags.count = 0;

  // Slip 2 s earlier with the previous entry ending 1 s before mark-in: 1 s only.
  Put(0, 0);
  Put(0, 2 * kSecond);
  Put(0, 4 * kSecond);
  MtMarkedArea.markIn = 2 * kSecond;
  MtMarkedArea.markOut = 3 * kSecond;
  MtCursor = 0;
  choose(0, kMenuSlipTrack);
  EXPECT_EQ(Entries(), (std::vector<Placed>{{0, 0, kSecond, 0}, {0, kSecond, 2 * kSecond, 0}, {0, 4 * kSecond, 5 * kSecond, 0}}));
  EXPECT_EQ(MtMarkedArea.markIn, kSecond);
  EXPECT_EQ(MtMarkedArea.markOut, 2 * kSecond);
  EXPECT_STREQ(EdlUndoLabel, "_Slip-Track");
  UndoEdl(1);
  EXPECT_EQ(Entries()[1].start, 2 * kSecond);
  {
    MessageBoxCatcher boxes(IDOK);
    MtMarkedArea.markIn = 2 * kSecond + 10;   // cuts the entry it would move
    MtMarkedArea.markOut = 3 * kSecond;
    choose(0, kMenuSlipTrack);
    EXPECT_EQ(boxes.Last().rfind("Marked Boundary Conflict!", 0), 0u) << boxes.Last();
    EXPECT_EQ(Entries()[1].start, 2 * kSecond);
  }

  const int regions = EdlTables.regionCount;
  choose(0, kMenuClearTrackEntries);
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(EdlTables.regionCount, regions);
  EXPECT_STREQ(EdlUndoLabel, "_Clr-MTEntries");
  Put(0, 7 * kSecond);   // the fresh storage takes entries
  UndoEdl(1);
  EXPECT_EQ(Entries().size(), 3u);
  TrackHeaderPopup = saved;
}

// Snap in Tempo mode (120 BPM, 4/4, a quarter-note grid of 22,050 samples):
// a Shift-drag puts the entry on the nearest grid point; the grid fill of a
// one-bar marked area starting on a beat places four copies, each cut short
// by the next.
TEST_F(MtSelection, TempoGridSnapsTheMoveAndFillsTheBar) {
  const WorkingSettings savedWorking = Working;
  const TimeModeRecord savedMode = TimeModeState;
  Prefs.tempo = 120000;
  Prefs.timeSigNumerator = Prefs.timeSigDenominator = 4;
  Prefs.ticksPerQuarter = 4800;
  ZeroLocatePoint = 0;
  ResetTempoMap();
  LoadTempoEntry(0, &CurrentTempoCursor, 0, -1);
  SetGridModeAndValue(1, kTimeModeTempo, 3);   // quarter note
  ASSERT_EQ(Working.snapToGrid, 2400);
  Put(0, kSecond);
  // 30 pixels later: 74,752 rounds to the quarter at 66,150.
  Drag(0, kSecond + 2048, 0, kSecond + 2048 + 30 * kSpp, MK_SHIFT);
  EXPECT_EQ(Entries(), (std::vector<Placed>{{0, 66150, 66150 + kSecond, 0}}));

  // The grid fill: Ctrl with a marked bar from the quarter at 22,050.
  MtMarkedArea.markIn = 22050;
  MtMarkedArea.markOut = 22050 + 88200;
  OneShotCtrl = true;
  ASSERT_EQ(AddSelectedRegionsToMt(-1, 3, MtCursor, region, 0, 0, 0, 0, 0), 0);
  OneShotCtrl = false;
  EXPECT_STREQ(EdlUndoLabel, "_Add-MTEntries-To-Grid");
  std::vector<Placed> row3;
  for (const Placed& p : Entries())
    if (p.row == 3) row3.push_back(p);
  EXPECT_EQ(row3, (std::vector<Placed>{{3, 22050, 44100, 0}, {3, 44100, 66150, 0}, {3, 66150, 88200, 0},
                                       {3, 88200, 88200 + kSecond, 0}}));
  UndoEdl(1);
  int count = 0;
  EXPECT_EQ(MtTrackList(3, &count) ? count : 0, 0);
  Working = savedWorking;
  TimeModeState = savedMode;
}

// With SoftEdge Display on, a SoftEdge-in of 1,000 samples shows a rising
// line from 1,000 samples before the entry's start at the row's bottom to
// 1,000 after it at its top; nothing is drawn away from it or with the
// display off.
TEST_F(MtSelection, SoftEdgeLineRisesAcrossTheEntryStart) {
  const int32_t saved = Prefs.softEdgeDisplay;
  MtView.samplesPerPixel = 64;
  ASSERT_EQ(AddMtEntry(-1, 0, 10000, region, 0, 0, 0, 1000, 0, -1, -1, -1, 1), 0);
  int count = 0;
  ASSERT_EQ(MtTrackList(0, &count)[0].softEdgeIn, 1000);
  auto column = [](int x) {
    GdiFlush();
    std::vector<uint32_t> v;
    const MtSurfaceRecord& b = MtSurfaces;
    for (int y = MtView.rowY[0]; y < MtView.rowY[0] + MtView.rowHeight; y++) {
      const uint8_t* p = b.bufferBits[b.current] + size_t(b.bufferHeight - 1 - y) * b.bufferStride + size_t(x) * 3;
      v.push_back(p[0] | p[1] << 8 | p[2] << 16);
    }
    return v;
  };
  const int x0 = MtView.timeAreaX + 9000 / 64, xEdge = MtView.timeAreaX + 10000 / 64;
  Prefs.softEdgeDisplay = 0;
  RedrawMtEntries(0, 0);
  const std::vector<uint32_t> plainEdge = column(xEdge + 3), plainBefore = column(x0 - 10), plainStart = column(x0 + 1);
  Prefs.softEdgeDisplay = 1;
  RedrawMtEntries(0, 0);
  auto changed = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    std::vector<int> rows;
    for (size_t i = 0; i < a.size(); i++)
      if (a[i] != b[i]) rows.push_back(int(i));
    return rows;
  };
  const std::vector<int> nearStart = changed(plainStart, column(x0 + 1)), nearEdge = changed(plainEdge, column(xEdge + 3));
  ASSERT_FALSE(nearStart.empty());
  ASSERT_FALSE(nearEdge.empty());
  EXPECT_GE(nearStart.front(), MtView.rowHeight - 8) << "the line begins at the row's bottom";
  EXPECT_LT(nearEdge.front(), nearStart.front()) << "and rises towards the top";
  EXPECT_TRUE(changed(plainBefore, column(x0 - 10)).empty()) << "nothing before the SoftEdge";
  Prefs.softEdgeDisplay = saved;
}

// Shift-dragging inside the marked area moves the marked part of the
// HotTrack: dragged earlier by more than the gap before it, it stops
// butt-spliced to the previous entry and the marks lie over it.
TEST_F(MtSelection, MarkedTrackPartDraggedEarlierStopsAtThePreviousEntry) {
  Put(0, 0);
  Put(0, 2 * kSecond);
  MtMarkedArea.markIn = 2 * kSecond;
  MtMarkedArea.markOut = 3 * kSecond;
  Drag(0, 2 * kSecond + kSecond / 2, 0, kSecond, MK_SHIFT);
  EXPECT_EQ(Entries(), (std::vector<Placed>{{0, 0, kSecond, 0}, {0, kSecond, 2 * kSecond, 0}}));
  EXPECT_EQ(MtMarkedArea.markIn, kSecond);
  EXPECT_EQ(MtMarkedArea.markOut, 2 * kSecond);
  EXPECT_STREQ(EdlUndoLabel, "_Move-Track");
  UndoEdl(1);
  EXPECT_EQ(Entries()[1].start, 2 * kSecond);
}

// Insert in Select Mode overwrites without the conflict question, but a
// destination row that shows a Rtn track is still refused and nothing is lost.
TEST_F(MtSelection, InsertKeyMoveOntoARtnRowIsRefused) {
  Put(0, kSecond);
  Put(1, 3 * kSecond);
  Key('S');
  Mouse(WM_LBUTTONDOWN, X(kSecond + 2048), Y(0), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, X(kSecond + 2048), Y(0));
  const std::vector<Placed> before = Entries();
  MtTrackOrder[2] = 25;   // Rtn 2
  HotTrackRow = 2;
  MtCursor = 3 * kSecond;
  MessageBoxCatcher boxes(IDOK);
  Key(VK_INSERT);
  EXPECT_EQ(boxes.Last(), "Track Conflict... Move Cancelled!\n\nOne Or More Entries Are Destined For An Illegal Track!");
  EXPECT_EQ(Entries(), before);
  // Onto track 2 it overwrites the entry there without a question.
  MtTrackOrder[2] = 2;
  HotTrackRow = 1;
  Key(VK_INSERT);
  EXPECT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(Entries(), (std::vector<Placed>{{1, 3 * kSecond, 4 * kSecond, 1}}));
}

// The slide (right button held with Shift) moves the audio inside the entry:
// later by more than the Region's start frame it stops at the file's start,
// earlier it stops at the file's end; the entry keeps its place.
TEST_F(MtSelection, SlideMovesTheRegionWindowWithinTheFile) {
  SetTimeMode(kTimeModeSamples);
  Put(0, kSecond);
  const int r = Entries().empty() ? -1 : EdlTables.mt[0][0].region;
  ASSERT_GE(r, 0);
  auto slide = [&](SamplePosition from, SamplePosition to) {
    Mouse(WM_MOUSEMOVE, X(from), Y(0));   // the pointer over the entry
    HotTrackRow = 0;
    BeginSlideMtEntry();                  // the right button held 200 ms with Shift
    ASSERT_EQ(MtSlideState.active, 1);
    const SamplePosition pressed = MtCursor;
    Mouse(WM_MOUSEMOVE, X(to), Y(0), MK_RBUTTON | MK_SHIFT);
    // The marked-time readout shows the distance from the press.
    char relative[24];
    std::snprintf(relative, sizeof relative, "%s%010u", MtCursor >= pressed ? "+" : "-",
                  MtCursor >= pressed ? MtCursor - pressed : pressed - MtCursor);
    EXPECT_STREQ(TimeReadout.markedTime, relative);
    Mouse(WM_RBUTTONUP, X(to), Y(0), MK_SHIFT);
    EXPECT_EQ(MtSlideState.active, 0);
    EXPECT_EQ(RelativeTime.state, 0) << "the readout goes back to the marked time";
  };
  const uint32_t d = uint32_t(X(kSecond + 30000) - X(kSecond + 2048)) * kSpp;
  slide(kSecond + 2048, kSecond + 30000);
  EXPECT_EQ(EdlTables.regions[r].start, kSecond - d);
  EXPECT_EQ(EdlTables.regions[r].end, 2 * kSecond - d);
  EXPECT_STREQ(EdlUndoLabel, "_Slide-Entry");
  slide(kSecond + 2048, kSecond + 40000);   // more than the frames left before the window
  EXPECT_EQ(EdlTables.regions[r].start, 0u);
  EXPECT_EQ(EdlTables.regions[r].end, kSecond);
  // Earlier: the pointer is confined to the entry, so each slide moves by at
  // most its width; the fourth stops at the file's end (4 s).
  const uint32_t back = uint32_t(X(2 * kSecond - 100) - X(kSecond + 100)) * kSpp;
  slide(2 * kSecond - 100, 100);
  EXPECT_EQ(EdlTables.regions[r].start, back) << "held at the entry's left edge";
  for (int i = 0; i < 3; i++) slide(2 * kSecond - 100, kSecond + 100);
  EXPECT_EQ(EdlTables.regions[r].start, 3 * kSecond);
  EXPECT_EQ(EdlTables.regions[r].end, 4 * kSecond);
  EXPECT_EQ(Entries(), (std::vector<Placed>{{0, kSecond, 2 * kSecond, 0}}));
  UndoEdl(1);
  EXPECT_EQ(EdlTables.regions[r].start, 3 * back);
  SetTimeMode(kTimeModeTime);
}

// The automation under a moved entry goes with it, to the destination
// track and by the amount; an overwrite that stops an earlier move at 0
// shifts its automation no further than the entry (none wraps below 0).
TEST_F(MtSelection, AutomationFollowsTheMovedEntry) {
  Put(0, kSecond);
  Put(2, 100);
  ASSERT_EQ(AppendAutomationEntry(-1, 0, kSecond + 500, 0, kInFader, 200, 0, 400, 1), 0);
  ASSERT_EQ(AppendAutomationEntry(-1, 2, 300, 0, kInFader, 100, 0, 400, 1), 0);
  auto positions = [](int channel) {
    int32_t n = 0;
    AutomationEntry* l = AutomationListOf(channel, &n);
    std::vector<uint32_t> v;
    for (int i = 0; i < n; i++) v.push_back(l[i].position);
    return v;
  };
  // Ctrl+Shift outside Select Mode is neither alone: use Select Mode for a free drag.
  Key('S');
  const SamplePosition a = 86 * kSpp;
  Mouse(WM_LBUTTONDOWN, X(kSecond + 2048), Y(0), MK_LBUTTON | MK_CONTROL);
  Mouse(WM_MOUSEMOVE, X(kSecond + 2048), Y(1), MK_LBUTTON | MK_CONTROL | MK_SHIFT);
  Mouse(WM_MOUSEMOVE, X(2 * kSecond + 2048), Y(1), MK_LBUTTON | MK_CONTROL | MK_SHIFT);
  Mouse(WM_LBUTTONUP, X(2 * kSecond + 2048), Y(1), MK_CONTROL | MK_SHIFT);
  EXPECT_EQ(Entries()[0], (Placed{1, a, a + kSecond, 1}));
  EXPECT_TRUE(positions(0).empty());
  EXPECT_EQ(positions(1), (std::vector<uint32_t>{a + 500}));

  // With Include Orphan Automation, the automation between the first and the
  // last moved entry of a row goes too, also where no entry lies over it.
  Key('C');
  Put(1, 4 * kSecond);
  ASSERT_EQ(AppendAutomationEntry(-1, 1, 3 * kSecond, 0, kInFader, 150, 0, 400, 1), 0);   // in the gap
  Working.includeOrphanAutomation = 1;
  SelectMtEntriesInRange(1, 1, 0, 5 * kSecond);
  HotTrackRow = 1;
  MtCursor = MtKeyEntry.start + kSecond;
  Key(VK_BACK);
  EXPECT_EQ(positions(1), (std::vector<uint32_t>{a + 500 + kSecond, 3 * kSecond + kSecond}));
  Working.includeOrphanAutomation = 0;
  UndoEdl(1);

  // With the key entry 2 s into track 4, Insert moves the selection 1 s
  // earlier with overwrite: the entry of track 3 at 100 lands at 0.
  Key('C');
  Put(3, 2 * kSecond);
  Mouse(WM_LBUTTONDOWN, X(2048), Y(2), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, X(2048), Y(2));
  Mouse(WM_LBUTTONDOWN, X(2 * kSecond + 2048), Y(3), MK_LBUTTON);   // the key entry
  Mouse(WM_LBUTTONUP, X(2 * kSecond + 2048), Y(3));
  MtCursor = kSecond;
  Key(VK_INSERT);
  int count = 0;
  EXPECT_EQ(MtTrackList(2, &count)[0].start, 0u);
  EXPECT_EQ(positions(2), (std::vector<uint32_t>{200}));
}

// Shift on a number box gathers the track-selected tracks at that row:
// tracks 5 and 20 gathered at row 10 put track 5 at row 10 (rows 6-10 move
// up one), then track 20 at row 10 with track 5 moved down to row 11; one
// undo step restores the order.
TEST_F(MtSelection, ShiftOnANumberBoxGathersTheSelectedTracks) {
  TrackSelectFlags.flag[5] = TrackSelectFlags.flag[20] = 1;
  TrackSelectFlags.count = 2;
  MtView.firstVisibleRow = 0;
  SetMixerControl(0, 3, kInSolo, 1, 0, 1, 0);
  ASSERT_EQ(MixerParams.live[3][kInSolo], 1);
  Mouse(WM_LBUTTONDOWN, MtView.buttonColumnWidth + 20, MtView.rowY[10] + 12, MK_LBUTTON | MK_SHIFT);
  Mouse(WM_LBUTTONUP, MtView.buttonColumnWidth + 20, MtView.rowY[10] + 12, MK_SHIFT);
  EXPECT_EQ(MixerParams.live[3][kInSolo], 0) << "the solos are cleared";
  std::vector<int> order(MtTrackOrder, MtTrackOrder + 22);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 20, 5, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21}));
  EXPECT_EQ(HotTrackRow, 10);
  EXPECT_STREQ(EdlUndoLabel, "_Re-Order Tracks");
  UndoEdl(1);
  for (int r = 0; r < kMtRowCount; r++) EXPECT_EQ(MtTrackOrder[r], r) << r;
}


// Shift on a number box with no track selected drags that row's track: the
// row-sized focus rectangle shows on the window while the mouse moves and is
// gone after the release, the track dragged from row 2 to row 6 gives the
// order 0, 1, 3, 4, 5, 6, 2, 7 ... with row 6 the HotTrack and showing the
// header row 2 showed; the order is saved in the session file and one undo
// step restores it. Ctrl on a number box resets the order as its own undo step.
TEST_F(MtSelection, TrackReorderDragMovesTheTrackToTheRowUnderTheMouse) {
  const MtViewGeometry& g = MtView;
  const int x = g.buttonColumnWidth + 20;
  auto header = [&](int row) {   // the header's pixels on the screen
    std::vector<COLORREF> v;
    HDC screen = GetDC(nullptr);
    for (int y = 0; y < g.rowHeight; y++)
      for (int hx = g.buttonColumnWidth; hx < g.timeAreaX; hx += 3) {
        POINT p = {hx, g.rowY[row] + y};
        ClientToScreen(MtSurfaces.window, &p);
        v.push_back(GetPixel(screen, p.x, p.y));
      }
    ReleaseDC(nullptr, screen);
    return v;
  };
  // Pixels of a screen line that differ from the back buffer there (the
  // cursor line is drawn on the window alone).
  auto differences = [&](int y) {
    Pump(1);
    HDC screen = GetDC(nullptr);
    int n = 0;
    for (int lx = g.buttonColumnWidth; lx < g.body.right; lx++) {
      POINT p = {lx, y};
      ClientToScreen(MtSurfaces.window, &p);
      n += GetPixel(screen, p.x, p.y) != GetPixel(MtBackDc(), lx, y);
    }
    ReleaseDC(nullptr, screen);
    return n;
  };
  Pump(2);
  const std::vector<COLORREF> trackTwo = header(2);
  const int plain = differences(g.rowY[4]);
  ASSERT_LE(plain, 1);
  ASSERT_EQ(differences(g.rowY[2]), plain);
  Mouse(WM_LBUTTONDOWN, x, g.rowY[2] + 12, MK_LBUTTON | MK_SHIFT);
  EXPECT_STREQ(EdlUndoLabel, "_Re-Order Tracks");
  EXPECT_EQ(GetCapture(), MtSurfaces.window);
  Mouse(WM_MOUSEMOVE, x, g.rowY[4] + 12, MK_LBUTTON);
  EXPECT_GT(differences(g.rowY[4]), plain + 100) << "the focus rectangle follows the mouse";
  EXPECT_EQ(differences(g.rowY[2]), plain) << "and left its first place";
  Mouse(WM_MOUSEMOVE, x, g.rowY[6] + 12, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x, g.rowY[6] + 12, 0);
  Pump(2);
  EXPECT_EQ(differences(g.rowY[6]), plain) << "the rectangle is gone";
  EXPECT_EQ(GetCapture(), nullptr);
  std::vector<int> order(MtTrackOrder, MtTrackOrder + 10);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 4, 5, 6, 2, 7, 8, 9}));
  EXPECT_EQ(HotTrackRow, 6);
  EXPECT_TRUE(header(6) == trackTwo) << "row 6 shows the dragged track's header";

  const std::string path = s.folder + "reordered.edl";
  ASSERT_EQ(SaveSessionFile(path.c_str(), 0, 0, -1, -1), 0);
  UndoEdl(1);
  for (int r = 0; r < kMtRowCount; r++) EXPECT_EQ(MtTrackOrder[r], r) << r;
  ASSERT_EQ(OpenSessionFile(path.c_str(), 0), 0);
  order.assign(MtTrackOrder, MtTrackOrder + 10);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 4, 5, 6, 2, 7, 8, 9}));

  // Ctrl: the default order again, the clicked row the HotTrack.
  Mouse(WM_LBUTTONDOWN, x, g.rowY[3] + 12, MK_LBUTTON | MK_CONTROL);
  Mouse(WM_LBUTTONUP, x, g.rowY[3] + 12, MK_CONTROL);
  EXPECT_STREQ(EdlUndoLabel, "_Reset-Track-Order");
  for (int r = 0; r < kMtRowCount; r++) EXPECT_EQ(MtTrackOrder[r], r) << r;
  EXPECT_EQ(HotTrackRow, 3);
  UndoEdl(1);
  EXPECT_EQ(MtTrackOrder[6], 2);
}

// A re-order drag held at the bottom edge scrolls the rows; the track dragged
// is the one pressed, wherever the rows have gone, and lands on the row
// under the mouse.
TEST_F(MtSelection, TrackReorderDragScrollsAtTheEdge) {
  const MtViewGeometry& g = MtView;
  ASSERT_EQ(g.firstVisibleRow, 0);
  const int x = g.buttonColumnWidth + 20, last = g.visibleRows - 1;
  Mouse(WM_LBUTTONDOWN, x, g.rowY[1] + 12, MK_LBUTTON | MK_SHIFT);
  Mouse(WM_MOUSEMOVE, x, g.timeArea.bottom - 3, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, x, g.timeArea.bottom - 3, MK_LBUTTON);
  ASSERT_EQ(g.firstVisibleRow, 2);
  POINT p = {0, 0};
  GetCursorPos(&p);
  ScreenToClient(MtSurfaces.window, &p);
  EXPECT_EQ(p.y, g.timeArea.bottom - 7) << "the pointer waits at the zone's boundary";
  Mouse(WM_LBUTTONUP, x, g.rowY[last] - 2, 0);   // the row above the last visible one
  const int target = g.firstVisibleRow + last - 1;
  EXPECT_EQ(MtTrackOrder[target], 1);
  EXPECT_EQ(MtTrackOrder[1], 2);
  EXPECT_EQ(MtTrackOrder[target - 1], target);
  EXPECT_EQ(HotTrackRow, target);

  // The capture lost mid-drag (another window took it): the drag is over,
  // and a later click moves no track.
  const std::vector<int> before(MtTrackOrder, MtTrackOrder + kMtRowCount);
  Mouse(WM_LBUTTONDOWN, x, g.rowY[3] + 12, MK_LBUTTON | MK_SHIFT);
  ASSERT_EQ(GetCapture(), MtSurfaces.window);
  ReleaseCapture();
  Mouse(WM_LBUTTONUP, x, g.rowY[8] + 12, 0);
  EXPECT_EQ(std::vector<int>(MtTrackOrder, MtTrackOrder + kMtRowCount), before);
  RECT clip, screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  GetClipCursor(&clip);
  EXPECT_TRUE(EqualRect(&clip, &screen)) << "the pointer is free";
}


// Alt+press in the rows (outside Select Mode) moves the cursor to the mouse
// and drags the nearest entry edge: the release leaves the entry's end where
// the mouse let go, as one undo step; the press is an Alt-click, so the
// keyboard hook's lone Alt is used up.
TEST_F(MtSelection, AltDragMovesTheNearestEntryEdge) {
  Put(2, 2 * kSecond);   // 2 s to 3 s
  HotTrackRow = 2;
  const int from = X(3 * kSecond) + 3, to = X(3 * kSecond) + 50;   // within the file
  HookAltAlone = true;   // Alt went down, as the hook keeps it
  Mouse(WM_LBUTTONDOWN, from, Y(2), MK_LBUTTON, true);
  EXPECT_FALSE(HookAltAlone);
  EXPECT_EQ(MtCursor, 3 * kSecond) << "the cursor jumps to the edge";
  Mouse(WM_MOUSEMOVE, to, Y(2), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, to, Y(2), 0);
  ClipCursor(nullptr);
  EXPECT_EQ(Entries(), (std::vector<Placed>{{2, 2 * kSecond, MtPositionAtX(to), 0}}));
  EXPECT_STREQ(EdlUndoLabel, "_Adjust-MTEntry");
  UndoEdl(1);
  EXPECT_EQ(Entries(), (std::vector<Placed>{{2, 2 * kSecond, 3 * kSecond, 0}}));
}

// Alt+press inside the marked area drags the marked part of the entry out
// when the button is let go: the drop on another row makes a new entry of
// the marked length from the same audio.
TEST_F(MtSelection, AltPressInTheMarkedAreaDragsThePartOut) {
  Put(2, 2 * kSecond);
  HotTrackRow = 2;
  MtMarkedArea.markIn = 2 * kSecond + kSecond / 4;
  MtMarkedArea.markOut = 2 * kSecond + kSecond / 2;
  RedrawMtMarks(1);
  const int x = X(2 * kSecond + kSecond / 3);
  Mouse(WM_LBUTTONDOWN, x, Y(2), MK_LBUTTON, true);
  EXPECT_EQ(MtDropState.active, 0) << "the drag out waits for the release";
  Mouse(WM_LBUTTONUP, x, Y(2), 0, true);
  ASSERT_EQ(MtDropState.active, 1);
  EXPECT_EQ(MtDropState.length, uint32_t(kSecond / 4));
  EXPECT_EQ(MtMarkedArea.markIn, MtMarkedArea.markOut) << "the marks are cleared";
  Mouse(WM_MOUSEMOVE, X(4 * kSecond), Y(5), 0);
  Mouse(WM_LBUTTONDOWN, X(4 * kSecond), Y(5), MK_LBUTTON);
  EXPECT_EQ(MtDropState.active, 0);
  const SamplePosition at = MtPositionAtX(X(4 * kSecond));
  EXPECT_EQ(Entries(), (std::vector<Placed>{{2, 2 * kSecond, 3 * kSecond, 0}, {5, at, at + kSecond / 4, 0}}));
  int count = 0;
  const MtEntry* made = MtTrackList(5, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(EdlTables.regions[made[0].region].start, kSecond + kSecond / 4) << "the marked part of the entry's audio";
}


// Screen pixels of a client line x0..x1 that differ from the back buffer
// (what is drawn on the window alone: outlines, focus rectangles, the cursor line).
int ScreenDifferences(int y, int x0, int x1) {
  // A look at the queue lets Wine send what was drawn to the X server,
  // without dispatching anything that would move a drag on.
  MSG msg;
  PeekMessageA(&msg, nullptr, WM_APP + 0x3F00, WM_APP + 0x3F00, PM_NOREMOVE);
  HDC screen = GetDC(nullptr);
  int n = 0;
  for (int x = x0; x < x1; x++) {
    POINT p = {x, y};
    ClientToScreen(MtSurfaces.window, &p);
    n += GetPixel(screen, p.x, p.y) != GetPixel(MtBackDc(), x, y);
  }
  ReleaseDC(nullptr, screen);
  return n;
}

// An entry dragged into the right edge zone pages the view: the outline is
// taken off before the rows are drawn again (no ghost where it was) and is
// drawn for the pointer over the paged rows, and the drop lands where the
// outline showed. A drag held to its track scrolls the rows at the top edge
// and its outline goes to the row now under the pointer.
TEST_F(MtSelection, EntryDragOutlineFollowsThePageAndTheEdgeScroll) {
  const MtViewGeometry& g = MtView;
  Prefs.arrowScrollStep = 8;
  const uint32_t width = uint32_t(g.body.right - g.timeAreaX) * kSpp;
  Put(2, 2 * kSecond);
  HotTrackRow = 2;
  Mouse(WM_LBUTTONDOWN, X(2 * kSecond + kSecond / 2), Y(2), MK_LBUTTON | MK_SHIFT);
  ASSERT_TRUE(MtEntryDragState.active);
  const RECT before = MtEntryDragState.outline;
  const int offset = MtEntryDragState.pointerOffset;
  ASSERT_GT(ScreenDifferences(before.top, before.left + 2, before.right - 2), 10) << "the outline is drawn";
  const int zone = g.body.right - 5;
  Mouse(WM_MOUSEMOVE, zone, Y(2), MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(g.leftSample, width / 8);
  const RECT& now = MtEntryDragState.outline;
  EXPECT_EQ(now.left, zone - offset);
  EXPECT_EQ(MtEntryDragState.newStart, MtPositionAtX(zone - offset));
  EXPECT_GT(ScreenDifferences(now.top, now.left + 2, std::min<int>(now.right, g.body.right) - 2), 5);
  EXPECT_LE(ScreenDifferences(before.top, before.left + 2, before.right - 2), 1) << "no outline left behind";
  const SamplePosition landed = MtEntryDragState.newStart;
  Mouse(WM_LBUTTONUP, zone, Y(2), MK_SHIFT);
  ClipCursor(nullptr);
  EXPECT_EQ(Entries(), (std::vector<Placed>{{2, landed, landed + kSecond, 0}}));

  // Ctrl (held to the track) at the rows' top edge with the edge-scroll option.
  Prefs.edgeVerticalScroll = 1;
  MtCursor = MtPendingCursor = 0;
  MtView.leftSample = 0;
  MtView.firstVisibleRow = 5;
  RedrawMtView();
  Put(8, kSecond);
  HotTrackRow = 8;
  const int x = X(kSecond + kSecond / 2);
  Mouse(WM_LBUTTONDOWN, x, Y(8), MK_LBUTTON | MK_CONTROL);
  ASSERT_TRUE(MtEntryDragState.active);
  ClipCursor(nullptr);   // the drag confines the pointer to its column; the test moves it there
  Mouse(WM_MOUSEMOVE, x, g.timeArea.top + 3, MK_LBUTTON | MK_CONTROL);
  EXPECT_EQ(g.firstVisibleRow, 4);
  EXPECT_EQ(MtEntryDragState.outline.top, g.rowY[0] + 4) << "on row 4, now under the pointer";
  EXPECT_GT(ScreenDifferences(g.rowY[0] + 4, MtEntryDragState.outline.left + 2, MtEntryDragState.outline.right - 2), 10);
  Mouse(WM_LBUTTONUP, x, g.timeArea.top + 3, MK_CONTROL);
  ClipCursor(nullptr);
  Prefs.edgeVerticalScroll = 0;
  std::vector<Placed> moved;
  for (const Placed& p : Entries())
    if (p.row == 4 || p.row == 8) moved.push_back(p);
  EXPECT_EQ(moved, (std::vector<Placed>{{4, kSecond, 2 * kSecond, 0}}));
}

// A Region dragged over the rows with the left button held pages the view at
// the right edge, its rectangle drawn at the pointer over the paged rows; a
// right press held in the rows drag-scrolls the view with the rectangle off
// until the right button is let go, when the drop's capture and feedback come
// back; the drop lands at the cursor.
TEST_F(MtSelection, RegionDropPagesAtTheEdgeAndWaitsOutDragScrolling) {
  const MtViewGeometry& g = MtView;
  Prefs.arrowScrollStep = 8;
  const uint32_t width = uint32_t(g.body.right - g.timeAreaX) * kSpp;
  ASSERT_EQ(SelectRegionInList(region), 0);
  BeginMtDragDrop(-2, -1);
  ASSERT_EQ(MtDropState.active, 1);
  Mouse(WM_MOUSEMOVE, g.body.right - 5, Y(3), MK_LBUTTON);
  EXPECT_EQ(g.leftSample, width / 8);
  EXPECT_EQ(MtDropState.drawn.left, g.body.right - 5);
  EXPECT_EQ(HotTrackRow, 3);

  const int ax = g.timeAreaX + 400, ay = Y(3);
  Mouse(WM_MOUSEMOVE, ax, ay, 0);
  ASSERT_EQ(MtDropState.drawn.left, ax);
  Mouse(WM_RBUTTONDOWN, ax, ay, MK_RBUTTON);
  ASSERT_TRUE(MtDragScrollRuns());
  EXPECT_EQ(MtDropState.drawn.right, MtDropState.drawn.left) << "the rectangle is off while the view scrolls";
  EXPECT_EQ(ScreenDifferences(ay - g.rowHeight / 2, ax + 2, ax + 20), 0);
  Mouse(WM_MOUSEMOVE, ax - 50, ay, MK_RBUTTON);
  EXPECT_EQ(MtDropState.drawn.right, MtDropState.drawn.left) << "and stays off";
  const SamplePosition left = g.leftSample;
  StepMtHorizontalDragScroll();   // decides: horizontal
  StepMtHorizontalDragScroll();
  EXPECT_EQ(g.leftSample, left - 46u * kSpp);
  Mouse(WM_RBUTTONUP, ax - 50, ay, 0);
  EXPECT_FALSE(MtDragScrollRuns());
  EXPECT_EQ(GetCapture(), MtSurfaces.window) << "the drop has the mouse again";
  Pump(50);   // the posted move brings the feedback back
  EXPECT_EQ(MtDropState.drawn.left, ax - 50);
  Mouse(WM_LBUTTONDOWN, ax - 50, ay, MK_LBUTTON);
  EXPECT_EQ(MtDropState.active, 0);
  const SamplePosition at = MtPositionAtX(ax - 50);
  EXPECT_EQ(Entries(), (std::vector<Placed>{{3, at, at + kSecond, 0}}));
}


// A Shift press on an entry inside the right edge zone pages the view and
// starts no drag: the zones come before the entry under the pointer.
TEST_F(MtSelection, ShiftPressInTheEdgeZonePagesInsteadOfDragging) {
  const MtViewGeometry& g = MtView;
  Prefs.arrowScrollStep = 8;
  Put(2, 0, 3 * kSecond);
  MtView.samplesPerPixel = 128;   // the entry runs past the right edge
  RedrawMtView();
  HotTrackRow = 2;
  const uint32_t width = uint32_t(g.body.right - g.timeAreaX) * 128;
  Mouse(WM_LBUTTONDOWN, g.body.right - 5, Y(2), MK_LBUTTON | MK_SHIFT);
  EXPECT_FALSE(MtEntryDragState.active);
  EXPECT_EQ(g.leftSample, width / 8);
  Mouse(WM_LBUTTONUP, g.body.right - 5, Y(2), MK_SHIFT);
  EXPECT_EQ(Entries(), (std::vector<Placed>{{2, 0, 3 * kSecond, 0}}));
}

}  // namespace

// While track marks decide which tracks play and go into a mix, the
// MultiTrack title says so at its right end and names them; the note follows
// every click and goes with the last mark.
TEST_F(MtSelection, TheTitleNamesTheTracksTheMarksLetPlay) {
  const int x = MtView.buttonColumnWidth + 20, lx = MtView.buttonColumnWidth + 60;
  auto note = [] {
    char text[128];
    FormatMultiTrackSelectionNote(text, sizeof text);
    return std::string(text);
  };
  auto noteDrawn = [] {
    Pump(2);
    RECT bar;
    GetClientRect(MtSurfaces.window, &bar);
    bar.bottom = MtView.titleHeight;
    const ScreenCapture c = CaptureClient(MtSurfaces.window, &bar);
    for (int y = 0; y < c.height; y++)
      for (int px = 0; px < c.width; px++)
        if (c.At(px, y) == kMtSelectionNoteColour) return true;
    return false;
  };
  EXPECT_EQ(note(), "");
  EXPECT_FALSE(noteDrawn());
  for (int row : {1, 2, 3, 6}) {
    Mouse(WM_LBUTTONDOWN, x, MtView.rowY[row] + 12, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, MtView.rowY[row] + 12);
  }
  EXPECT_EQ(note(), "Only Selected Tracks Play / Mix: 2-4, 7");
  EXPECT_TRUE(noteDrawn());
  Mouse(WM_LBUTTONDOWN, lx, MtView.rowY[10] + 12, MK_LBUTTON, true);   // a secondary mark on track 11
  Mouse(WM_LBUTTONUP, lx, MtView.rowY[10] + 12);
  EXPECT_EQ(note(), "Only Selected Tracks Play / Mix: 2-4, 7, 11");
  Mouse(WM_RBUTTONDOWN, x, MtView.rowY[2] + 12);   // clears the track selection
  EXPECT_EQ(note(), "Only Selected Tracks Play / Mix: 11");
  Mouse(WM_RBUTTONDOWN, lx, MtView.rowY[0] + 12, 0, true);   // Alt: the secondary marks cleared
  EXPECT_EQ(note(), "");
  EXPECT_FALSE(noteDrawn());
}

namespace {

std::vector<SamplePosition> CuePositions() {
  std::vector<SamplePosition> p;
  for (int i = 0; i < EdlTables.cueCount; i++) p.push_back(EdlTables.cues[i].position);
  return p;
}

void AddCueAt(int code, SamplePosition at) {
  MtCursor = at;
  AddControlTrackEntry(code, 1);
}

}  // namespace

// The Control Track's cues on the MultiTrack: Shift+drag in the marked area
// of the Control Track row moves them (a right press on the way copies, and
// a copy keeps no trigger note); a Ctrl slip of the tracks slips them too;
// entries moved with the Control Track selected carry the cues of their span.
TEST_F(MtSelection, ControlTrackCuesGoWithDragsSlipsAndEntryMoves) {
  AddCueAt(kCtCueLocation, kSecond);
  AddCueAt(kCtStop, kSecond + kSecond / 2);
  AddCueAt(kCtStop, 8 * kSecond);   // outside the marked area
  EdlTables.cues[0].triggerNote = 60;
  ShowMtTrack(kControlTrack, 1);
  const int row = FindMtRowOfTrack(kControlTrack);
  ASSERT_EQ(HotTrackRow, row);
  ASSERT_GE(row, MtView.firstVisibleRow);
  MtMarkedArea.markIn = kSecond;
  MtMarkedArea.markOut = 2 * kSecond;
  {
    Mouse(WM_LBUTTONDOWN, X(kSecond + 20 * kSpp), Y(row), MK_LBUTTON | MK_SHIFT);
    Mouse(WM_MOUSEMOVE, X(2 * kSecond), Y(row), MK_LBUTTON | MK_SHIFT);
    Mouse(WM_MOUSEMOVE, X(3 * kSecond + 20 * kSpp), Y(row), MK_LBUTTON | MK_SHIFT);
    EXPECT_GT(MtMarkedArea.markIn, 2 * kSecond) << "the marks follow the mouse";
    Mouse(WM_LBUTTONUP, X(3 * kSecond + 20 * kSpp), Y(row), MK_SHIFT);
  }
  const SamplePosition d = MtMarkedArea.markIn - kSecond;
  EXPECT_EQ(CuePositions(), (std::vector<SamplePosition>{kSecond + d, kSecond + kSecond / 2 + d, 8 * kSecond}));
  EXPECT_EQ(EdlTables.cues[0].triggerNote, 60) << "a moved cue keeps its trigger note";
  EXPECT_STREQ(EdlUndoLabel, "_Move/Copy-Control Entries");
  UndoEdl(1);
  EXPECT_EQ(CuePositions(), (std::vector<SamplePosition>{kSecond, kSecond + kSecond / 2, 8 * kSecond}));

  // A right press during the drag: a copy, without the trigger note.
  ShowMtTrack(kControlTrack, 1);
  MtMarkedArea.markIn = kSecond;
  MtMarkedArea.markOut = 2 * kSecond;
  {
    Mouse(WM_LBUTTONDOWN, X(kSecond + 20 * kSpp), Y(row), MK_LBUTTON | MK_SHIFT);
    Mouse(WM_MOUSEMOVE, X(5 * kSecond + 20 * kSpp), Y(row), MK_LBUTTON | MK_SHIFT);
    Mouse(WM_RBUTTONDOWN, X(5 * kSecond + 20 * kSpp), Y(row), MK_LBUTTON | MK_RBUTTON | MK_SHIFT);
    Mouse(WM_LBUTTONUP, X(5 * kSecond + 20 * kSpp), Y(row), MK_SHIFT);
  }
  const SamplePosition c = MtMarkedArea.markIn - kSecond;
  ASSERT_EQ(EdlTables.cueCount, 5);
  EXPECT_EQ(CuePositions(), (std::vector<SamplePosition>{kSecond, kSecond + kSecond / 2, kSecond + c,
                                                         kSecond + kSecond / 2 + c, 8 * kSecond}));
  EXPECT_EQ(EdlTables.cues[2].triggerNote, -1) << "a copied cue keeps no trigger note";
  UndoEdl(1);
  ASSERT_EQ(EdlTables.cueCount, 3);

  // A Ctrl slip from a track's header slips the Control Track's cues of the marked range.
  int (*saved)(HMENU) = TrackHeaderPopup;
  TrackHeaderPopup = ScriptedHeaderMenu;
  MtView.firstVisibleRow = 0;
  RedrawMtView();
  MtMarkedArea.markIn = kSecond;
  MtMarkedArea.markOut = 2 * kSecond;
  MtCursor = 4 * kSecond;
  HeaderChoice = kMenuSlipTrack;
  OneShotCtrl = true;   // Ctrl held at the choice: every row
  Mouse(WM_RBUTTONDOWN, MtView.buttonColumnWidth + 60, MtView.rowY[0] + 12);
  OneShotCtrl = false;
  TrackHeaderPopup = saved;
  EXPECT_EQ(CuePositions(), (std::vector<SamplePosition>{4 * kSecond, 4 * kSecond + kSecond / 2, 8 * kSecond}));
  UndoEdl(1);

  // Entries moved with the Control Track selected: the cues of their span go along.
  Put(0, kSecond);
  TrackSelectFlags.flag[kControlTrack] = 1;
  TrackSelectFlags.count = 1;
  HotTrackRow = 0;
  Key('S');
  Mouse(WM_LBUTTONDOWN, X(kSecond + 2048), Y(0), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, X(kSecond + 2048), Y(0), 0);
  MtCursor = 3 * kSecond;
  Key(VK_BACK);   // the key entry's start to the cursor: 2 s later
  EXPECT_EQ(Entries()[0].start, 3 * kSecond);
  EXPECT_EQ(CuePositions(), (std::vector<SamplePosition>{3 * kSecond, 3 * kSecond + kSecond / 2, 8 * kSecond}));
  TrackSelectFlags.flag[kControlTrack] = 0;
  TrackSelectFlags.count = 0;
}
