// Closing a session with its save question, and the blend's checks before it
// merges anything: the forced undo state, the rate check, Regions placed at
// the cursor, and vari-speed factors.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "session/close_and_blend.h"
#include "session/edl_file.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/session_format.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/undo_test_session.h"

namespace {

// The fixture gives each test a named session of its own and works on the global EdlTables,
// SessionPath and SessionModified. A test that changes other globals, such as MtCursor or
// UndoLoadCounter, puts them back itself at its end.
class CloseSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { StartUndoTestSession(&s_, "close-session", 10); }
  void TearDown() override { EndUndoTestSession(); }
  // A table counts as empty only when its count is zero and its first record is the end marker,
  // because a reset of one without the other would leave the two disagreeing. Sound files are
  // judged by the end marker alone.
  bool Empty() const {
    for (int t = 0; t < kInputTracks; ++t)
      if (EdlTables.mtCount[t]) return false;
    return EdlTables.regionCount == 0 && EdlTables.regions[0].state == kEndRecord &&
           EdlTables.soundFiles[0].state == kEndRecord;
  }
  UndoTestSession s_;
};

}  // namespace

// The same call is answered two ways. Cancel returns 1 and must leave tables, modified flag and
// path untouched; Yes returns 0 after saving, then clears all of them and the undo history.
TEST_F(CloseSessionTest, AModifiedSessionAsksToSave) {
  MakeUndoTestEdit(&s_, 0);
  // Taken after the edit, so both the cancelled close and the reopened file are compared with the
  // edited state.
  std::string now = SessionSnapshot();
  {
    // Each block has its own catcher, so its list of texts starts empty and the count covers that
    // block's close alone.
    MessageBoxCatcher boxes(IDCANCEL);
    EXPECT_EQ(CloseSession(0, 1, 1), 1);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Save Current Session File Before Closing?");
  }
  EXPECT_EQ(SessionSnapshot(), now);
  EXPECT_TRUE(SessionModified);
  EXPECT_EQ(std::string(SessionPath), s_.folder + "song.edl");

  {
    MessageBoxCatcher boxes(IDYES);
    EXPECT_EQ(CloseSession(0, 1, 1), 0);
    EXPECT_EQ(boxes.texts.size(), 1u);
  }
  EXPECT_NE(GetFileAttributesA((s_.folder + "song.edl").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(Empty());
  EXPECT_FALSE(SessionModified);
  EXPECT_STREQ(SessionPath, "");
  EXPECT_FALSE(EdlUndoPossible());
  // The saved file holds the session as it was.
  ASSERT_EQ(OpenSessionFile((s_.folder + "song.edl").c_str(), true), 0);
  EXPECT_EQ(SessionSnapshot(), now);
}

TEST_F(CloseSessionTest, NoClosesWithoutSaving) {
  MakeUndoTestEdit(&s_, 0);
  {
    MessageBoxCatcher boxes(IDNO);
    EXPECT_EQ(CloseSession(0, 0, 1), 0);
    EXPECT_EQ(boxes.texts.size(), 1u);
  }
  // Nothing in this test saved song.edl, so its absence shows that No wrote nothing.
  EXPECT_EQ(GetFileAttributesA((s_.folder + "song.edl").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(Empty());
  EXPECT_EQ(std::string(SessionPath), s_.folder + "song.edl");   // forget-name flag clear
}

TEST_F(CloseSessionTest, UnchangedSessions) {
  SessionModified = false;
  {
    MessageBoxCatcher boxes(IDNO);
    EXPECT_EQ(CloseSession(0, 1, 1), 1);   // named: "Are You Sure?" answered No
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Close The Current Session!\nAre You Sure?");
  }
  EXPECT_EQ(std::string(SessionPath), s_.folder + "song.edl");
  // With the name gone and no change pending, neither reason to ask is left.
  SessionPath[0] = 0;
  {
    MessageBoxCatcher boxes(IDOK);
    EXPECT_EQ(CloseSession(0, 1, 1), 0);   // unnamed and unchanged: nothing to close
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(CloseSession(1, 0, 0), 0);   // no-confirm: closes without a word
    EXPECT_TRUE(boxes.texts.empty());
  }
}

TEST_F(CloseSessionTest, DuringAnUndoLoadNothingIsAsked) {
  MakeUndoTestEdit(&s_, 0);
  // A nonzero counter marks an undo load in progress. The session is modified, yet the close must
  // neither ask nor stop, even with Cancel waiting as the answer.
  UndoLoadCounter = 1;
  {
    MessageBoxCatcher boxes(IDCANCEL);
    EXPECT_EQ(CloseSession(0, 1, 1), 0);
    EXPECT_TRUE(boxes.texts.empty());
  }
  UndoLoadCounter = 0;
  EXPECT_TRUE(Empty());
  EXPECT_FALSE(SessionModified);
  // The name survives here although the forget-name argument is 1, the same arguments that clear
  // it in an ordinary close.
  EXPECT_EQ(std::string(SessionPath), s_.folder + "song.edl");
}

// Positive factors below 50000000 are multiplied by 100 and capped: 21474836 gives 2147483600,
// which still fits in 32 bits, while 49999999 would give 4999999900 and becomes INT32_MAX. From
// 50000000 up, and at zero or below, the value passes unchanged.
TEST(BlendVariSpeed, OlderScaleIsRaisedAndNoneStaysNone) {
  struct Case { int32_t in, out; };
  for (Case c : std::vector<Case>{{-1, -1}, {0, 0}, {1, 100}, {1000000, 100000000}, {21474836, 2147483600}, {49999999, INT32_MAX},
                                  {50000000, 50000000}, {100000000, 100000000}, {-100, -100}})
    EXPECT_EQ(BlendedVariSpeed(c.in), c.out) << c.in;
}

TEST_F(CloseSessionTest, BlendAtTheCursorAndItsRateCheck) {
  // The file to blend: one Region with a timeline position.
  MakeUndoTestEdit(&s_, 0);
  EdlTables.regions[0].timelinePosition = 500;
  // The count and the end marker are changed together so that they agree when the file is saved.
  EdlTables.mtCount[0] = 0;   // Regions only: no entry placement in this test
  EdlTables.mt[0][0].kind = kEndRecord;
  std::string other = s_.folder + "other.edl";
  ASSERT_EQ(SaveSessionFile(other.c_str(), 0, 0, -1, -1), 0);
  // The current session: empty, Auto EDL Undo off.
  {
    MessageBoxCatcher boxes(IDNO);
    CloseSession(1, 0, 0);
  }
  Prefs.autoEdlUndo = 0;
  SessionSampleRate = 48000;
  {
    MessageBoxCatcher boxes(IDOK);
    EXPECT_EQ(BlendSessionFile(other.c_str()), 1);
    ASSERT_FALSE(boxes.texts.empty());
    EXPECT_EQ(boxes.Last(), "SampleRate Mismatch!\nOperation Canceled.");
  }
  EXPECT_EQ(EdlTables.regionCount, 0);
  // The undo state was written although the option is off.
  EXPECT_NE(GetFileAttributesA((s_.folder + "song.u01").c_str()), INVALID_FILE_ATTRIBUTES);
  // The refused blend has already moved the undo position to 2; the successful one below moves it
  // to 3.
  EXPECT_EQ(EdlUndo.current, 2);

  SessionSampleRate = 44100;
  MtCursor = 10000;
  EXPECT_EQ(BlendSessionFile(other.c_str()), 0);
  ASSERT_EQ(EdlTables.regionCount, 1);
  // The Region's saved 500 plus the cursor's 10000.
  EXPECT_EQ(EdlTables.regions[0].timelinePosition, 10500);
  EXPECT_STREQ(EdlTables.regions[0].name, "Take 0");
  EXPECT_TRUE(SessionModified);
  EXPECT_EQ(EdlUndo.current, 3);
  MtCursor = 0;
}

// A blended session's cues come shifted by the cursor, among the session's
// own in the order of their positions, listed and mapped to their notes.
TEST_F(CloseSessionTest, ABlendedSessionsCuesComeAtTheCursorSorted) {
  // New cues land at the cursor, so it is moved before each one. The file gets cues at 100 and
  // 3000.
  MtCursor = 100;
  AddControlTrackEntry(kCtCueLocation, 1);
  MtCursor = 3000;
  AddControlTrackEntry(kCtStop, 1);
  ASSERT_EQ(EdlTables.cueCount, 2);
  EdlTables.cues[0].triggerNote = 60;
  const std::string other = s_.folder + "cues.edl";
  ASSERT_EQ(SaveSessionFile(other.c_str(), 0, 0, -1, -1), 0);
  {
    MessageBoxCatcher boxes(IDNO);
    CloseSession(1, 0, 0);
  }
  ASSERT_EQ(EdlTables.cueCount, 0);
  Prefs.autoEdlUndo = 0;
  MtCursor = 2000;
  AddControlTrackEntry(kCtStopCueNext, 1);
  // Blending at 1000 turns the file's cues into 1100 and 4000, on either side of the session's own
  // cue at 2000.
  MtCursor = 1000;
  {
    MessageBoxCatcher boxes(IDOK);
    ASSERT_EQ(BlendSessionFile(other.c_str()), 0) << boxes.Last();
  }
  ASSERT_EQ(EdlTables.cueCount, 3);
  const SamplePosition positions[] = {EdlTables.cues[0].position, EdlTables.cues[1].position, EdlTables.cues[2].position};
  EXPECT_EQ(positions[0], 1100u);
  EXPECT_EQ(positions[1], 2000u);
  EXPECT_EQ(positions[2], 4000u);
  EXPECT_EQ(EdlTables.cues[0].command, kCtCueLocation);
  // This cue was at index 0 before the blend; sorting moved it, so a cue index does not stay valid
  // across a blend.
  EXPECT_EQ(EdlTables.cues[1].command, kCtStopCueNext) << "the session's own cue";
  EXPECT_EQ(EdlTables.cues[3].kind, -1) << "the end record";
  // The map holds the cue's index after sorting, here 0 for the cue at 1100.
  EXPECT_EQ(ControlTrackTriggerMap.cue[60], 0) << "the blended cue's note triggers it";
  MtCursor = 0;
}

TEST_F(CloseSessionTest, BlendOfADamagedFileIsRefused) {
  std::string bad = s_.folder + "bad.edl";
  ASSERT_TRUE(WriteWholeFile(bad, std::string(100, 'x')));
  MessageBoxCatcher boxes(IDOK);
  // One catcher serves both failures, so the checks read the last text. Both calls return 1, and
  // only the message tells an unreadable file from a missing one.
  EXPECT_EQ(BlendSessionFile(bad.c_str()), 1);
  ASSERT_FALSE(boxes.texts.empty());
  EXPECT_EQ(boxes.Last(), "Trouble Reading File!");
  EXPECT_EQ(BlendSessionFile((s_.folder + "missing.edl").c_str()), 1);
  EXPECT_EQ(boxes.Last(), "Trouble Opening File!\n(File Possibly No Longer Exists)");
}
