// The EDL Undo History window under Xvfb: its rows follow the ring, a
// double-click or Enter recalls a state, the clear command empties the
// history and its files, and a wrapped ring lists every slot newest first.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/session_services.h"
#include "session/undo_history_view.h"
#include "shell/view_windows.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/undo_test_session.h"

namespace {

// Reads the rows back from the list box itself, so the tests compare what is displayed and not the
// ring behind it. A missing list also gives an empty result, so a test that expects no rows has to
// check separately that the window exists.
std::vector<std::string> ListRows() {
  std::vector<std::string> rows;
  HWND list = UndoHistory.list;
  if (!list) return rows;
  LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    // LB_GETTEXT takes no buffer size, so a row has to fit in 255 characters and its terminator.
    char text[256] = {};
    SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    rows.push_back(text);
  }
  return rows;
}

// Dispatches what is already queued on this thread and returns once the queue is empty; it does
// not wait for later messages.
void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

class UndoHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override { StartUndoTestSession(&s_, "undo-history", 10); }
  void TearDown() override {
    // The window is closed while its session still exists, and the next test starts without one.
    CloseEdlUndoHistory();
    EndUndoTestSession();
  }
  UndoTestSession s_;
};

}  // namespace

TEST_F(UndoHistoryTest, ShowsTheLabelsNewestFirstAndFollowsEverySave) {
  std::vector<std::string> before;
  for (int i = 0; i < 3; ++i) {
    before.push_back(SessionSnapshot());
    MakeUndoTestEdit(&s_, i);
  }
  ShowEdlUndoHistory();
  HWND w = UndoHistoryWindow();
  ASSERT_NE(w, nullptr);
  Pump();
  char cls[64] = {}, title[64] = {};
  GetClassNameA(w, cls, sizeof cls);
  GetWindowTextA(w, title, sizeof title);
  EXPECT_STREQ(cls, "KELVARION_UDHISTORY");
  EXPECT_STREQ(title, "EDL Undo History");
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(GetDlgItem(w, kUndoHistoryListId), UndoHistory.list);
  std::vector<std::string> rows = ListRows();
  ASSERT_EQ(rows.size(), 3u);
  // Numbering starts at the newest state: after edits 0, 1 and 2, row "01" is the state before
  // edit 2 and row "03" the state before edit 0.
  EXPECT_EQ(rows[0].substr(0, 4), "01: ");
  EXPECT_NE(rows[0].find(" - Before_Test-Edit-2"), std::string::npos) << rows[0];
  EXPECT_NE(rows[1].find(" - Before_Test-Edit-1"), std::string::npos) << rows[1];
  EXPECT_NE(rows[2].find(" - Before_Test-Edit-0"), std::string::npos) << rows[2];
  EXPECT_EQ(rows[2].substr(0, 4), "03: ");

  MakeUndoTestEdit(&s_, 3);   // the list follows the ring
  // Nothing is pumped or shown again after the edit, so the list has to be refreshed within the
  // edit's own call.
  rows = ListRows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_NE(rows[0].find("_Test-Edit-3"), std::string::npos);
  UndoEdl(1);                 // the current slot is selected
  EXPECT_EQ(SendMessageA(UndoHistory.list, LB_GETCURSEL, 0, 0), 0);
}

TEST_F(UndoHistoryTest, DoubleClickAndEnterRecallAState) {
  std::vector<std::string> before;
  for (int i = 0; i < 4; ++i) {
    // before[i] is the session that slot i + 1 holds.
    before.push_back(SessionSnapshot());
    MakeUndoTestEdit(&s_, i);
  }
  std::string after = SessionSnapshot();
  ShowEdlUndoHistory();
  ASSERT_NE(UndoHistory.list, nullptr);
  // Row 3 is slot 1: the session before the first edit.
  SendMessageA(UndoHistory.list, LB_SETCURSEL, 3, 0);
  // The notification carries no row number, so the selection has to be set first. Four edits leave
  // newest at 5, and row r is slot newest - 1 - r: row 3 gives 5 - 1 - 3 = 1.
  SendMessageA(UndoHistory.window, WM_COMMAND, MAKEWPARAM(kUndoHistoryListId, LBN_DBLCLK),
               reinterpret_cast<LPARAM>(UndoHistory.list));
  EXPECT_EQ(SessionSnapshot(), before[0]);
  EXPECT_EQ(EdlUndo.current, 1);
  // A recall moves only the current slot; newest stays, which keeps the later states within reach
  // of redo.
  EXPECT_EQ(EdlUndo.newest, 5);
  // The session keeps its own path after a recall and does not take that of an undo file.
  EXPECT_EQ(std::string(SessionPath), s_.folder + "song.edl");
  EXPECT_NE(GetFileAttributesA((s_.folder + "song.uxx").c_str()), INVALID_FILE_ATTRIBUTES);
  // Enter on row 1 (slot 3).
  SendMessageA(UndoHistory.list, LB_SETCURSEL, 1, 0);
  // The low word is the key and the high word the caret's row. The reply -2 tells the list box
  // that the key is dealt with, -1 leaves it to the default handling.
  LRESULT r = SendMessageA(UndoHistory.window, WM_VKEYTOITEM, MAKEWPARAM(VK_RETURN, 1),
                           reinterpret_cast<LPARAM>(UndoHistory.list));
  EXPECT_EQ(r, -2);
  EXPECT_EQ(SessionSnapshot(), before[2]);
  EXPECT_EQ(EdlUndo.current, 3);
  // Redo to the end comes back to the session before the recall.
  RedoEdl(1);
  // Two steps lead from slot 3 over 4 to 5, the session as it was after the last edit.
  RedoEdl(1);
  EXPECT_EQ(SessionSnapshot(), after);
  EXPECT_EQ(SendMessageA(UndoHistory.window, WM_VKEYTOITEM, MAKEWPARAM('A', 1), 0), -1);
}

TEST_F(UndoHistoryTest, ClearDeletesTheFilesAndEmptiesTheList) {
  for (int i = 0; i < 3; ++i) MakeUndoTestEdit(&s_, i);
  UndoEdl(1);   // makes the redo top too
  ShowEdlUndoHistory();
  {
    // Answers the question with OK and records its text, for this block only.
    MessageBoxCatcher boxes(IDOK);
    ClearEdlUndoHistory();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Clear Current EDL History!\nAre You Sure?");
  }
  for (const char* ext : {".u00", ".u01", ".u02", ".u03", ".uxx"})
    EXPECT_EQ(GetFileAttributesA((s_.folder + "song" + ext).c_str()), INVALID_FILE_ATTRIBUTES) << ext;
  // The session's audio file has to survive; only the history's files go.
  EXPECT_NE(GetFileAttributesA(s_.wav[0].c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_NE(UndoHistoryWindow(), nullptr);   // reopened
  EXPECT_TRUE(ListRows().empty());
  EXPECT_FALSE(EdlUndoPossible());
  EXPECT_FALSE(EdlRedoPossible());
  // Slot 1 is described again although the list shows no row for it.
  EXPECT_NE(std::string(EdlUndo.descriptions[1]).find("_Starting Session"), std::string::npos);
}

TEST_F(UndoHistoryTest, CancelledClearKeepsEverything) {
  for (int i = 0; i < 2; ++i) MakeUndoTestEdit(&s_, i);
  {
    MessageBoxCatcher boxes(IDCANCEL);
    ClearEdlUndoHistory();
  }
  EXPECT_NE(GetFileAttributesA((s_.folder + "song.u01").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(EdlUndoPossible());
}

TEST_F(UndoHistoryTest, RowsOfAWrappedAndAPartRing) {
  ShowEdlUndoHistory();
  ASSERT_NE(UndoHistoryWindow(), nullptr);
  // The expected slots, top row first. Rows start one below newest and step from 1 back to 10.
  // With oldest 3 and newest 2 the ring is full, so slot 2 itself comes last; with oldest 1 and
  // newest 4, slot 4 is left out; with both at 1 there is nothing to list.
  struct Case { int o, n; std::vector<int> slots; };
  std::vector<Case> cases = {
      {3, 2, {1, 10, 9, 8, 7, 6, 5, 4, 3, 2}},
      {1, 4, {3, 2, 1}},
      {1, 1, {}},
  };
  for (const Case& c : cases) {
    for (int slot = 1; slot <= 10; ++slot) wsprintfA(EdlUndo.descriptions[slot], "state %d", slot);
    EdlUndo.oldest = c.o;
    EdlUndo.newest = EdlUndo.current = c.n;
    char index[MAX_PATH];
    ASSERT_TRUE(BuildEdlUndoFileName(index, kEdlUndoIndexSlot, false));
    // The ring was written directly, so the window has to be told of the change.
    EdlUndoHistoryRingChanged(index);
    std::vector<std::string> rows = ListRows();
    // Stops on a wrong count, since the loop below indexes the expected slots by row.
    ASSERT_EQ(rows.size(), c.slots.size()) << c.o << " " << c.n;
    for (size_t j = 0; j < rows.size(); ++j) {
      char expected[64];
      wsprintfA(expected, "%02u: state %d", unsigned(j + 1), c.slots[j]);
      EXPECT_EQ(rows[j], expected);
      // The stored slot has to match the displayed text: in the wrapped case row 1 is slot 10.
      EXPECT_EQ(UndoHistory.rowSlots[j], c.slots[j]);
    }
  }
}

TEST_F(UndoHistoryTest, CloseButtonClosesAndTheRectangleIsKept) {
  ShowEdlUndoHistory();
  HWND w = UndoHistoryWindow();
  ASSERT_NE(w, nullptr);
  MoveWindow(w, 100, 120, 500, 240, TRUE);
  Pump();
  // Read after the move, as the new width may shift the button. The click lands one pixel inside
  // its corner, in client coordinates.
  RECT close = UndoHistory.closeButton;
  ASSERT_GT(close.right, close.left);
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(close.left + 1, close.top + 1));
  EXPECT_EQ(UndoHistoryWindow(), nullptr);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(Views.undoHistory, nullptr);
  // A new window, since the old one was destroyed; its position and width have to come from the
  // rectangle kept at closing.
  ShowEdlUndoHistory();
  RECT r;
  ASSERT_TRUE(GetWindowRect(UndoHistoryWindow(), &r));
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 120);
  EXPECT_EQ(r.right - r.left, 500);
}
