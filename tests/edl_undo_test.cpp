// EDL undo on real files: edits that write undo states, undo to the start and
// redo to the end, the ring's slots and index file, recovery after a crash,
// refused and failed undos, and hostile .u00 files.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "mixer/mixer_labels.h"
#include "mixer/mixer_params.h"
#include "session/edl_file.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/region_table.h"
#include "session/session_services.h"
#include "session/time_displays.h"
#include "shell/main_window.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "tests/support/program_driver.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/undo_test_session.h"
#include "tests/support/wav_fixtures.h"

namespace {

class EdlUndoTest : public ::testing::Test {
 protected:
  void SetUp() override { StartUndoTestSession(&s_, "edl-undo", 10); }
  void TearDown() override { EndUndoTestSession(); }
  UndoTestSession s_;
};

std::string Slot(const UndoTestSession& s, const char* ext) { return s.folder + "song" + ext; }

}  // namespace

// Ten edits of several kinds (a new sound file, Regions, entry positions and
// properties), then undo to the start and redo to the end: every step shows
// the session as it was, and the end equals the session after the tenth edit.
TEST_F(EdlUndoTest, TenEditsUndoToStartAndRedoToEnd) {
  Working.edlUndoLevels = 11;   // L levels keep L - 1 steps: slot c is the next one written
  ResetEdlUndoHistory();
  std::vector<std::string> before;
  for (int i = 0; i < 10; ++i) {
    before.push_back(SessionSnapshot());
    MakeUndoTestEdit(&s_, i);
  }
  std::string after = SessionSnapshot();
  EXPECT_EQ(EdlUndo.current, 11);
  for (int i = 9; i >= 0; --i) {
    UndoEdl(1);
    EXPECT_EQ(SessionSnapshot(), before[size_t(i)]) << "after undoing edit " << i + 1;
  }
  EXPECT_FALSE(EdlUndoPossible());
  UndoEdl(1);   // nothing left to undo
  EXPECT_EQ(SessionSnapshot(), before[0]);
  for (int i = 1; i <= 10; ++i) {
    RedoEdl(1);
    EXPECT_EQ(SessionSnapshot(), i < 10 ? before[size_t(i)] : after) << "after redoing edit " << i;
  }
  EXPECT_FALSE(EdlRedoPossible());
  EXPECT_EQ(SessionSnapshot(), after);
  EXPECT_EQ(std::string(SessionPath), s_.folder + "song.edl");
}

// Undo and redo bring back what every kind restores besides the tables: the
// static mix, the mixer labels and the Zero Locate Point.
TEST_F(EdlUndoTest, UndoAndRedoRestoreTheMixAndTheTimeline) {
  MakeUndoTestEdit(&s_, 0);
  auto setMix = [](int32_t fader, const char* label, SamplePosition zero) {
    MixerParams.staticMix[3][kInFader] = fader;
    lstrcpynA(MixerLabels[3], label, sizeof MixerLabels[3]);
    ZeroLocatePoint = zero;
  };
  setMix(70, "Vocal", 44100);
  std::string first = SessionSnapshot();
  lstrcpynA(EdlUndoLabel, "_Move-MT-Entry", sizeof EdlUndoLabel);
  ASSERT_EQ(SaveEdlUndoState(0, kUndoEntryPositions), 0);
  EdlTables.mt[0][0].start += 900;
  EdlTables.mt[0][0].end += 900;
  setMix(20, "Guitar", 88200);
  std::string second = SessionSnapshot();
  UndoEdl(1);
  EXPECT_EQ(SessionSnapshot(), first);
  EXPECT_EQ(MixerParams.staticMix[3][kInFader], 70);
  EXPECT_STREQ(MixerLabels[3], "Vocal");
  EXPECT_EQ(ZeroLocatePoint, SamplePosition(44100));
  RedoEdl(1);
  EXPECT_EQ(SessionSnapshot(), second);
  EXPECT_EQ(MixerParams.staticMix[3][kInFader], 20);
  EXPECT_STREQ(MixerLabels[3], "Guitar");
  EXPECT_EQ(ZeroLocatePoint, SamplePosition(88200));
}

TEST_F(EdlUndoTest, RingSlotsAndIndexFileFollowTheSaves) {
  Working.edlUndoLevels = 10;
  ResetEdlUndoHistory();
  for (int i = 0; i < 11; ++i) MakeUndoTestEdit(&s_, i % 3);
  EXPECT_EQ(EdlUndo.oldest, 3);
  EXPECT_EQ(EdlUndo.current, 2);
  EXPECT_EQ(EdlUndo.newest, 2);
  std::string index = ReadWholeFile(Slot(s_, ".u00"));
  ASSERT_EQ(index.size(), 10u * 96 + 160);
  EXPECT_EQ(index.substr(0, 32), std::string("KELVARION - EDL UNDO STATE     \0", 32));
  const int32_t* w = reinterpret_cast<const int32_t*>(index.data() + 32);
  EXPECT_EQ(w[0], 10);
  EXPECT_EQ(w[1], 2);
  EXPECT_EQ(w[2], 3);
  EXPECT_EQ(w[3], 2);
  EXPECT_EQ(w[4], 0);
  std::string d1(index.data() + 64 + 96, 96);
  EXPECT_NE(d1.find(" - Before_Test-Edit-"), std::string::npos) << d1;
  for (int slot = 1; slot <= 10; ++slot) {
    char ext[8];
    wsprintfA(ext, ".u%02u", slot);
    EXPECT_NE(GetFileAttributesA(Slot(s_, ext).c_str()), INVALID_FILE_ATTRIBUTES) << ext;
  }
  // Undo writes the redo top first, then loads slot 1.
  UndoEdl(1);
  EXPECT_NE(GetFileAttributesA(Slot(s_, ".uxx").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(EdlUndo.current, 1);
  EXPECT_EQ(EdlUndo.redoTopSaved, 1);
}

TEST_F(EdlUndoTest, OneLevelLeavesNothingToUndo) {
  Working.edlUndoLevels = 1;
  ResetEdlUndoHistory();
  MakeUndoTestEdit(&s_, 0);
  MakeUndoTestEdit(&s_, 1);
  EXPECT_EQ(EdlUndo.current, 1);
  EXPECT_EQ(EdlUndo.oldest, 1);
  EXPECT_EQ(EdlUndo.newest, 1);
  std::string now = SessionSnapshot();
  UndoEdl(1);
  EXPECT_EQ(SessionSnapshot(), now);
  EXPECT_EQ(GetFileAttributesA(Slot(s_, ".uxx").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(EdlUndoTest, AutoUndoOffAndSuppressionWriteNothingButTheSnapshotDoes) {
  Prefs.autoEdlUndo = 0;
  lstrcpyA(EdlUndoLabel, "_Test");
  EXPECT_EQ(SaveEdlUndoState(0, 5), 0);
  EXPECT_EQ(GetFileAttributesA(Slot(s_, ".u01").c_str()), INVALID_FILE_ATTRIBUTES);
  Prefs.autoEdlUndo = 1;
  UndoSuppressionCount = 2;
  EXPECT_EQ(SaveEdlUndoState(0, 5), 2);
  EXPECT_EQ(GetFileAttributesA(Slot(s_, ".u01").c_str()), INVALID_FILE_ATTRIBUTES);
  Prefs.autoEdlUndo = 0;
  lstrcpyA(EdlUndoLabel, "_SnapShot-Session");
  EXPECT_TRUE(SaveEdlUndoStateForced(0, 0));
  UndoSuppressionCount = 0;
  EXPECT_NE(GetFileAttributesA(Slot(s_, ".u01").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(EdlUndo.current, 2);
  EXPECT_NE(std::string(EdlUndo.descriptions[1]).find(" - Before_SnapShot-Session"), std::string::npos);
}

// A redo top that cannot be written refuses the undo: the session stays, the
// ring stays, and no stale .uxx is taken for the present later.
TEST_F(EdlUndoTest, UndoIsRefusedWhenTheRedoTopCannotBeWritten) {
  MakeUndoTestEdit(&s_, 0);
  MakeUndoTestEdit(&s_, 1);
  std::string now = SessionSnapshot();
  ASSERT_TRUE(CreateDirectoryA(Slot(s_, ".uxx").c_str(), nullptr));   // the name is taken by a folder
  {
    MessageBoxCatcher boxes(IDOK);
    UndoEdl(1);
    ASSERT_FALSE(boxes.texts.empty());
    EXPECT_NE(boxes.Last().find("Trouble Writing Undo File!"), std::string::npos) << boxes.Last();
  }
  EXPECT_EQ(SessionSnapshot(), now);
  EXPECT_EQ(EdlUndo.current, 3);
  EXPECT_EQ(EdlUndo.redoTopSaved, 0);
  RemoveDirectoryA(Slot(s_, ".uxx").c_str());
}

// A state refused by the file checks changes nothing: the session keeps its
// tables, its name and its undo history; the ring still moves to the slot.
TEST_F(EdlUndoTest, ARefusedStateLeavesTheSessionAsItWas) {
  MakeUndoTestEdit(&s_, 0);
  MakeUndoTestEdit(&s_, 1);
  std::string now = SessionSnapshot();
  ASSERT_TRUE(WriteWholeFile(Slot(s_, ".u02"), std::string(300, 'x')));
  {
    MessageBoxCatcher boxes(IDOK);
    UndoEdl(1);
    ASSERT_FALSE(boxes.texts.empty());
    EXPECT_EQ(boxes.texts[0], "Incorrect File Format!\nPossibly A Newer EDL Version.");
  }
  EXPECT_EQ(SessionSnapshot(), now);
  EXPECT_EQ(std::string(SessionPath), s_.folder + "song.edl");
  EXPECT_EQ(EdlUndo.current, 2);
  EXPECT_TRUE(EdlUndoPossible());
  EXPECT_TRUE(EdlRedoPossible());
}

// A restore that fails part way (here the tables cannot grow) leaves an empty
// session: it must not keep the session's name, or Ctrl+S would write the
// empty session over it.
void* (*RealRealloc)(void*, size_t) = nullptr;
void* FailingGrow(void* block, size_t bytes) { return block ? nullptr : RealRealloc(block, bytes); }

TEST_F(EdlUndoTest, ARestoreThatFailsPartWayForgetsTheSessionName) {
  MakeUndoTestEdit(&s_, 0);
  // More entries on track 0 than a fresh table holds, so that restoring them must grow it.
  EdlTableSet& t = EdlTables;
  ASSERT_EQ(t.mtCount[0], 1);
  MtEntry e = t.mt[0][0];
  ASSERT_EQ(GrowEdlTable(kTableMtEntries, kMtEntryStart + 6, 0, 0), 0);
  for (int i = 1; i <= kMtEntryStart + 4; ++i) {
    e.start += 4000;
    e.end += 4000;
    t.mt[0][i] = e;
  }
  memset(&t.mt[0][kMtEntryStart + 5], 0xFF, sizeof(MtEntry));
  t.mtCount[0] = kMtEntryStart + 5;
  MakeUndoTestEdit(&s_, 2);
  ResetSessionTables();
  RealRealloc = EdlRealloc;
  EdlRealloc = FailingGrow;
  {
    MessageBoxCatcher boxes(IDOK);
    UndoEdl(1);
    EdlRealloc = RealRealloc;
    ASSERT_FALSE(boxes.texts.empty());
    EXPECT_EQ(boxes.texts[0], "Trouble Allocating Edl Buffers!");
  }
  EXPECT_EQ(EdlTables.mtCount[0], 0);
  EXPECT_STREQ(SessionPath, "");
  EXPECT_FALSE(EdlUndoPossible());
  // The history on disk moved to the requested slot and is still there for recovery.
  std::string index = ReadWholeFile(Slot(s_, ".u00"));
  ASSERT_GE(index.size(), 64u);
  EXPECT_EQ(reinterpret_cast<const int32_t*>(index.data() + 32)[1], 2);
}

// After a crash the program starts with an empty session and a fresh ring;
// "Recover EDL Last Undo" on the session's .u00 brings back the last state,
// the ring and the session's name, and undo goes on from there.
TEST_F(EdlUndoTest, RecoveryAfterACrash) {
  std::vector<std::string> before;
  for (int i = 0; i < 3; ++i) {
    before.push_back(SessionSnapshot());
    MakeUndoTestEdit(&s_, i);
  }
  // The crash: nothing of the session survives in memory.
  ResetSessionTables();
  SessionPath[0] = 0;
  memset(&EdlUndo, 0, sizeof EdlUndo);
  ResetEdlUndoHistory();
  WhenWindowShows driver("Recover Last EDL Undo", [&](HWND dialog) { TypeFileNameAndOk(dialog, Slot(s_, ".u00")); });
  RecoverLastEdlUndo();
  driver.Stop();
  EXPECT_EQ(SessionSnapshot(), before[2]);
  EXPECT_EQ(std::string(SessionPath), s_.folder + "song.edl");
  EXPECT_EQ(EdlUndo.current, 4);
  EXPECT_EQ(EdlUndo.newest, 4);
  EXPECT_EQ(EdlUndo.oldest, 1);
  EXPECT_NE(std::string(EdlUndo.descriptions[3]).find("_Test-Edit-2"), std::string::npos);
  UndoEdl(1);
  EXPECT_EQ(SessionSnapshot(), before[2]);
  UndoEdl(1);
  EXPECT_EQ(SessionSnapshot(), before[1]);
}

// A recovered state that the file checks refuse leaves the session, its name
// and its own ring as they were (the picked index is not adopted).
TEST_F(EdlUndoTest, ARefusedRecoveryKeepsTheSessionAndItsRing) {
  for (int i = 0; i < 3; ++i) MakeUndoTestEdit(&s_, i);
  ASSERT_TRUE(WriteWholeFile(Slot(s_, ".u03"), std::string(300, 'x')));
  std::string now = SessionSnapshot();
  ResetEdlUndoHistory();
  {
    MessageBoxCatcher boxes(IDOK);
    WhenWindowShows driver("Recover Last EDL Undo", [&](HWND dialog) { TypeFileNameAndOk(dialog, Slot(s_, ".u00")); });
    RecoverLastEdlUndo();
    driver.Stop();
    EXPECT_FALSE(boxes.texts.empty());
  }
  EXPECT_EQ(SessionSnapshot(), now);
  EXPECT_EQ(std::string(SessionPath), s_.folder + "song.edl");
  EXPECT_EQ(EdlUndo.current, 1);
  EXPECT_EQ(EdlUndo.newest, 1);
  EXPECT_FALSE(EdlUndoPossible());
}

// Opening a named session adopts the .u00 beside it, so the history survives
// closing the program.
TEST_F(EdlUndoTest, ReadUndoIndexFileAdoptsTheSessionsHistory) {
  for (int i = 0; i < 4; ++i) MakeUndoTestEdit(&s_, i);
  memset(&EdlUndo, 0, sizeof EdlUndo);
  ResetEdlUndoHistory();
  ReadUndoIndexFile(SessionPath);
  EXPECT_EQ(EdlUndo.current, 5);
  EXPECT_EQ(EdlUndo.newest, 5);
  EXPECT_EQ(EdlUndo.oldest, 1);
  EXPECT_TRUE(EdlUndoPossible());
}

// Hostile index files: counters and slots outside the undo depth, another
// level count, a wrong magic or a short file are refused; texts that fill
// their field are cut to a terminated text.
TEST(UndoIndexFile, BadFilesAreRefusedAndTextsTerminated) {
  auto image = [](int levels, int c, int o, int n, int redo) {
    std::string b(size_t(levels > 0 && levels < 100 ? levels : 10) * 96 + 160, '\0');
    memcpy(&b[0], "KELVARION - EDL UNDO STATE     ", 31);
    int32_t w[5] = {levels, c, o, n, redo};
    memcpy(&b[32], w, sizeof w);
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
    int demanded;
    bool accepted;
  };
  std::string lower = image(10, 2, 1, 2, 0);
  memcpy(&lower[0], "kelvarion - edl undo state", 26);
  std::string badMagic = image(10, 2, 1, 2, 0);
  badMagic[3] = 'X';
  std::vector<Case> cases = {
      {"a good file", image(10, 2, 1, 2, 0), 10, true},
      {"magic in lower case", lower, 10, true},
      {"wrong magic", badMagic, 10, false},
      {"another level count", image(12, 2, 1, 2, 0), 10, false},
      {"level count 0", image(0, 1, 1, 1, 0), 0, false},
      {"level count 100", image(100, 1, 1, 1, 0), 0, false},
      {"negative level count", image(-5, 1, 1, 1, 0), 0, false},
      {"current slot 0", image(10, 0, 1, 2, 0), 10, false},
      {"current slot above the depth", image(10, 11, 1, 2, 0), 10, false},
      {"negative oldest slot", image(10, 2, -1, 2, 0), 10, false},
      {"newest slot above the depth", image(10, 2, 1, 99, 0), 10, false},
      {"huge newest slot", image(10, 2, 1, 0x7fffffff, 0), 10, false},
      {"redo flag 2", image(10, 2, 1, 2, 2), 10, false},
      {"cut after the header", image(10, 2, 1, 2, 0).substr(0, 64), 10, false},
      {"cut inside the descriptions", image(10, 2, 1, 2, 0).substr(0, 10 * 96 + 100), 10, false},
      {"shorter than the header", std::string(20, 'K'), 10, false},
      {"empty", std::string(), 10, false},
  };
  for (const Case& c : cases) {
    UndoIndexImage out;
    EXPECT_EQ(ParseUndoIndexImage(reinterpret_cast<const uint8_t*>(c.bytes.data()), uint32_t(c.bytes.size()),
                                  c.demanded, &out),
              c.accepted)
        << c.what;
  }
  std::string full = image(3, 2, 1, 2, 0);
  memset(&full[64 + 96], 'x', 96 * 3);   // descriptions 1-3 without a NUL
  UndoIndexImage out;
  ASSERT_TRUE(ParseUndoIndexImage(reinterpret_cast<const uint8_t*>(full.data()), uint32_t(full.size()), 3, &out));
  EXPECT_EQ(strlen(out.descriptions[1]), 95u);
  EXPECT_EQ(strlen(out.descriptions[3]), 95u);
}

// A bad .u00 beside the session changes nothing of the history.
TEST_F(EdlUndoTest, ABadIndexFileLeavesTheHistoryAsItWas) {
  MakeUndoTestEdit(&s_, 0);
  MakeUndoTestEdit(&s_, 1);
  std::string good = ReadWholeFile(Slot(s_, ".u00"));
  ASSERT_GE(good.size(), 64u);
  std::string bad = good;
  int32_t out = 77;
  memcpy(&bad[36], &out, 4);
  ASSERT_TRUE(WriteWholeFile(Slot(s_, ".u00"), bad));
  memset(&EdlUndo, 0, sizeof EdlUndo);
  ResetEdlUndoHistory();
  ReadUndoIndexFile(SessionPath);
  EXPECT_EQ(EdlUndo.current, 1);
  EXPECT_EQ(EdlUndo.newest, 1);
  EXPECT_FALSE(EdlUndoPossible());
}

TEST(EdlUndoFiles, NamesFollowTheUndoPathRule) {
  char saved[MAX_PATH], savedUndo[260], savedFolder[260];
  lstrcpyA(saved, SessionPath);
  lstrcpyA(savedUndo, Prefs.edlUndoFolder);
  lstrcpyA(savedFolder, Working.sessionFolder);
  std::string folder = FreshScratchFolder("undo-names");
  lstrcpyA(Working.sessionFolder, (folder + "Sessions").c_str());
  char name[MAX_PATH];
  struct Case { const char* session; const char* undoPath; int slot; std::string expected; };
  std::vector<Case> cases = {
      {"C:\\a\\song.edl", "", 3, "C:\\a\\song.u03"},
      {"C:\\a\\song.edl", "", kEdlUndoRedoTopSlot, "C:\\a\\song.uxx"},
      {"C:\\a\\song.edl", "", kEdlUndoIndexSlot, "C:\\a\\song.u00"},
      {"C:\\a\\song.edl", "\\Undo", 12, "C:\\a\\Undo\\song.u12"},
      {"C:\\a\\song.edl", "D:\\Undos", 99, "D:\\Undos\\song.u99"},
      {"", "", 1, folder + "Sessions\\Untitled.u01"},
      {"", "\\Undo", 1, folder + "Sessions\\Undo\\Untitled.u01"},
      {"", "D:\\Undos\\", 2, "D:\\Undos\\Untitled.u02"},
  };
  for (const Case& c : cases) {
    lstrcpyA(SessionPath, c.session);
    lstrcpyA(Prefs.edlUndoFolder, c.undoPath);
    ASSERT_TRUE(BuildEdlUndoFileName(name, c.slot, false));
    EXPECT_EQ(std::string(name), c.expected) << c.session << " " << c.undoPath;
  }
  // A sub-folder is made on the first save's name only.
  lstrcpyA(SessionPath, (folder + "take.edl").c_str());
  lstrcpyA(Prefs.edlUndoFolder, "\\Undo");
  ASSERT_TRUE(BuildEdlUndoFileName(name, 1, false));
  EXPECT_EQ(GetFileAttributesA((folder + "Undo").c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(BuildEdlUndoFileName(name, 1, true));
  EXPECT_NE(GetFileAttributesA((folder + "Undo").c_str()), INVALID_FILE_ATTRIBUTES);
  lstrcpyA(SessionPath, saved);
  lstrcpyA(Prefs.edlUndoFolder, savedUndo);
  lstrcpyA(Working.sessionFolder, savedFolder);
}
