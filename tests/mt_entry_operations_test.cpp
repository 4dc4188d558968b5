// MT entry operations and the edit commands built on them: a scripted edit
// session with the list invariants checked after every step and the rows
// each edit asks the view to redraw; refusal while the engine streams; the
// faults the operations guard against (questions asked outside EdlLock, a
// failed Region store, tracks without storage, Replace without a single
// selected Region); splits, SoftEdge limits and edge adjustments.
#include <cstdio>
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "shell/preferences.h"
#include "editing/editing_services.h"
#include "editing/mt_entry_edit_commands.h"
#include "editing/mt_entry_operations.h"
#include "engine/engine_state.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/region_table.h"
#include "session/regions_view.h"
#include "session/session_format.h"
#include "session/sound_file_table.h"
#include "shell/critical_sections.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

// Answers the program's own message boxes from a second thread: each box is
// recorded with its text and answered with Enter (OK) or Esc (Cancel), in
// the order given; when the answers run out, Enter. Optionally records
// whether EdlLock was free while the box was up.
struct BoxAnswerer {
  // Run appends one element to texts and one to lockFreeWhileUp per box, so the same index in both
  // describes the same box.
  std::vector<std::string> texts;
  std::vector<bool> lockFreeWhileUp;
  std::vector<WPARAM> answers;
  // Set by the test thread while the worker polls it, hence atomic.
  std::atomic<bool> stop{false};
  std::thread worker;
  explicit BoxAnswerer(std::vector<WPARAM> a = {}) : answers(a) {
    // Started in the constructor body, after the members have been initialised, because Run reads
    // them as soon as the thread begins.
    worker = std::thread([this] { Run(); });
  }
  // The worker has to be joined before the members go away: it writes to them, and destroying a
  // joinable std::thread ends the process. If a box has just been answered, the join also waits
  // for Run to finish with it.
  ~BoxAnswerer() {
    stop = true;
    worker.join();
  }
  // Walks the top-level windows of the box's class, each search continuing after the window found
  // before. The process id check keeps a box of another process with the same window class from
  // being answered.
  static HWND OwnBox() {
    for (HWND w = FindWindowExA(nullptr, nullptr, "KELVARION_MESSAGE", nullptr); w;
         w = FindWindowExA(nullptr, w, "KELVARION_MESSAGE", nullptr)) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      if (pid == GetCurrentProcessId() && IsWindowVisible(w)) return w;
    }
    return nullptr;
  }
  void Run() {
    // The box answered last. A box that is still closing is skipped, so it does not use up a
    // second answer. The value is dropped once no box is found, so that a later box which gets the
    // same handle counts as new.
    HWND last = nullptr;
    size_t answered = 0;
    while (!stop) {
      HWND box = OwnBox();
      if (!box || box == last) {
        if (!box) last = nullptr;
        Sleep(5);
        continue;
      }
      Sleep(20);
      char text[2048] = {};
      if (HWND s = FindWindowExA(box, nullptr, "Static", nullptr)) GetWindowTextA(s, text, sizeof text);
      // This must be tried from a thread other than the one that asked. A critical section can be
      // entered again by its owner, so the asking thread would succeed even while holding EdlLock.
      // When the try succeeds, the lock is given back at once.
      bool free = TryEnterCriticalSection(&EdlLock) != 0;
      if (free) LeaveCriticalSection(&EdlLock);
      // Recorded before the answer is posted, so the text is already in the list when the code
      // that was waiting for the answer goes on.
      texts.push_back(text);
      lockFreeWhileUp.push_back(free);
      // With answers {Enter, Esc} the first box gets Enter, the second Esc and a third would get
      // Enter again.
      WPARAM key = answered < answers.size() ? answers[answered] : VK_RETURN;
      answered++;
      last = box;
      // Posted, not sent: the key goes through the message queue of the box's own thread and the
      // worker does not block on it.
      PostMessageA(box, WM_KEYDOWN, key, 0);
      // Waits for the box to close, for at least two seconds at most (1000 rounds of 2 ms), before
      // looking for the next one. The limit keeps a box that ignores the key from hanging the
      // destructor's join.
      for (int i = 0; i < 1000 && IsWindow(box) && IsWindowVisible(box); i++) Sleep(2);
    }
  }
};

// A set, so a row that an edit redraws several times counts once; the tests compare which rows
// were touched, not how often.
std::set<int> redrawnRows;
void RecordRedraw(int row) { redrawnRows.insert(row); }

// The part of an MT entry the tests compare. The end is exclusive: entries 0-4000 and 4000-8000
// touch without overlapping. In an expected list region -1 matches any Region, for splits that
// create Regions whose index the test does not know.
struct E {
  SamplePosition start, end;
  int region;
};

// The operations work on process-wide tables and flags, so SetUp puts back each global the tests
// depend on. Region A is 10000 frames long, B 4000 and C 3000. A and B share a file and C uses
// another; only C has a timeline position.
struct MtOps : ::testing::Test {
  std::string folder, fileA, fileB;
  int regionA = -1, regionB = -1, regionC = -1;
  void SetUp() override {
    ResetSessionTables();
    SessionSampleRate = 44100;
    CurrentEngineState = kEngineIdle;
    // With the identity order, row r shows track r, so the tests can use one number for both.
    for (int r = 0; r < kMtRowCount; r++) MtTrackOrder[r] = r, MtDirtyRows[r] = 0, TrackSelectFlags.flag[r] = 0;
    TrackSelectFlags.count = 0;
    HotTrackRow = 0;
    MtCursor = MtPendingCursor = 0;
    MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
    MtNoPromptFlag = MtRedrawSuspendCount = KeepAutomationOnRemoveFlag = InsertingFlag = MtSelectMode = 0;
    UndoSuppressionCount = 0;
    OneShotShift = OneShotCtrl = OneShotAlt = false;
    folder = FreshScratchFolder("mtops");
    // The undo files of an untitled session go to its folder: this one.
    std::snprintf(Working.sessionFolder, sizeof Working.sessionFolder, "%s", folder.c_str());
    // 20000 frames leave B, which ends at 14000, 6000 frames to grow at its end. The SoftEdge and
    // edge adjustment tests rely on that number.
    WavFixture f;
    f.frames = 20000;
    fileA = folder + "a.wav";
    fileB = folder + "b.wav";
    WriteWavFile(fileA, f);
    WriteWavFile(fileB, f);
    ASSERT_EQ(AddRegion(fileA.c_str(), "A", 0, 10000, -1, &regionA), 0);
    ASSERT_EQ(AddRegion(fileA.c_str(), "B", 10000, 14000, -1, &regionB), 0);
    ASSERT_EQ(AddRegion(fileB.c_str(), "C", 2000, 5000, 1234, &regionC), 0);
    // Cleared before the observer is installed, so each test starts with no recorded rows.
    redrawnRows.clear();
    MtEditRedrawObserver = RecordRedraw;
  }
  void TearDown() override {
    // Removed again so that edits made outside this fixture do not reach RecordRedraw.
    MtEditRedrawObserver = nullptr;
    CurrentEngineState = kEngineIdle;
    CloseSoundFileHandles();
  }
  static std::vector<E> Entries(int track) {
    std::vector<E> v;
    for (int i = 0; i < EdlTables.mtCount[track]; i++) {
      const MtEntry& e = EdlTables.mt[track][i];
      v.push_back({e.start, e.end, e.region});
    }
    return v;
  }
  static std::string Show(const std::vector<E>& v) {
    std::string s;
    for (const E& e : v) s += "[" + std::to_string(e.start) + "," + std::to_string(e.end) + ")r" + std::to_string(e.region) + " ";
    return s;
  }
  // One sorted list per input track, no overlaps, valid Regions, the all -1
  // end record after the last entry; Rtn, output and Control Track rows hold nothing.
  static void CheckInvariants() {
    for (int t = 0; t < kInputTracks; t++) {
      SCOPED_TRACE("track " + std::to_string(t));
      const MtEntry* list = EdlTables.mt[t];
      int n = EdlTables.mtCount[t];
      if (!list) {
        EXPECT_EQ(n, 0);
        continue;
      }
      ASSERT_GE(n, 0);
      // Strictly less than the capacity, because the end record needs a slot of its own after the
      // last entry.
      ASSERT_LT(n, EdlTables.mtCapacity[t]);
      // The record behind the last entry is read as 21 plain 32-bit fields so that a single stale
      // field shows up by its number.
      const int32_t* end = reinterpret_cast<const int32_t*>(&list[n]);
      for (int k = 0; k < 21; k++) EXPECT_EQ(end[k], -1) << "end record field " << k;
      for (int i = 0; i < n; i++) {
        const MtEntry& e = list[i];
        EXPECT_EQ(e.kind, 3);
        EXPECT_LT(e.start, e.end);
        if (i) {
          // Equal is allowed: an entry that starts exactly where the one before ends is
          // butt-spliced to it.
          EXPECT_GE(e.start, list[i - 1].end) << "entry " << i << " overlaps the one before";
        }
        ASSERT_GE(e.region, 0);
        ASSERT_LT(e.region, EdlTables.regionCapacity);
        EXPECT_EQ(EdlTables.regions[e.region].state, 2) << "entry " << i << " plays a deleted Region";
        for (int k = 0; k < 7; k++) EXPECT_EQ(e.reserved[k], -1);
      }
    }
  }
  static void ExpectList(int track, const std::vector<E>& want) {
    std::vector<E> got = Entries(track);
    // The sizes are asserted first, since the loop below indexes both lists by the expected one's
    // length.
    ASSERT_EQ(got.size(), want.size()) << Show(got);
    for (size_t i = 0; i < want.size(); i++) {
      EXPECT_EQ(got[i].start, want[i].start) << Show(got);
      EXPECT_EQ(got[i].end, want[i].end) << Show(got);
      if (want[i].region >= 0) {
        EXPECT_EQ(got[i].region, want[i].region) << Show(got);
      }
    }
  }
  // Adds with no SoftEdges. The final 1 lets the add push later entries without a question; with 0
  // the same overlap brings up a box that can cancel it.
  static void Add(int row, SamplePosition at, int region) {
    ASSERT_EQ(AddMtEntry(-1, row, at, region, 0, 0, 0, 0, 0, -1, -1, -1, 1), 0);
  }
};

// ---------------------------------------------------------------------------

TEST_F(MtOps, ScriptedEditSession) {
  Add(1, 0, regionA);   // another track, which no step below may touch or redraw
  redrawnRows.clear();
  struct Step {
    const char* what;
    std::function<void()> run;
    const char* label;
    std::vector<E> want;
    std::vector<std::string> boxes;
  };
  const int A = regionA, B = regionB, C = regionC;
  // The steps run in order and each starts from the list the one before left. Adding C at 5000
  // falls inside A, so C goes to 10000-13000 and B is pushed 3000 to 13000-17000, still short of
  // 20000. Deleting 5000-10000 in mode 1 then pulls C and B back by 5000, to 5000-8000 and
  // 8000-12000. Mode 2 on B pulls the last entry back by 4000, across its gap, from 20000 to
  // 16000.
  std::vector<Step> steps = {
      {"add A at 0", [&] { AddSelectedRegionsToMt(-1, 0, 0, A, 0, 0, 0, 0, 0); }, "_Add-MTEntries",
       {{0, 10000, A}}, {}},
      {"add B at A's end (butt splice, no question)", [&] { AddSelectedRegionsToMt(-1, 0, 10000, B, 0, 0, 0, 0, 0); },
       "_Add-MTEntries", {{0, 10000, A}, {10000, 14000, B}}, {}},
      {"add C behind a gap", [&] { AddSelectedRegionsToMt(-1, 0, 20000, C, 0, 0, 0, 0, 0); }, "_Add-MTEntries",
       {{0, 10000, A}, {10000, 14000, B}, {20000, 23000, C}}, {}},
      {"add C inside A: placed at A's end, B pushed by the overlap, C behind the gap stays",
       [&] { AddSelectedRegionsToMt(-1, 0, 5000, C, 0, 0, 0, 0, 0); }, "_Add-MTEntries",
       {{0, 10000, A}, {10000, 13000, C}, {13000, 17000, B}, {20000, 23000, C}},
       {"Entry Is Too Large... One Or More Entries Will Be Moved!\nContinue Anyway?"}},
      {"split keep at 5000", [&] { MtCursor = 5000; SplitKeepMtEntries(1); }, "_Split-Keep-MT-Entry",
       {{0, 5000, -1}, {5000, 10000, -1}, {10000, 13000, C}, {13000, 17000, B}, {20000, 23000, C}}, {}},
      {"delete mode 1 at 6000: the butt-spliced chain is pulled back, the entry behind the gap stays",
       [&] { DeleteMtEntryAtPosition(-1, 0, 6000, 1); }, "_Delete-MT-Entry",
       {{0, 5000, -1}, {5000, 8000, C}, {8000, 12000, B}, {20000, 23000, C}},
       {"Delete Current MT Entry And Pull Following Butt-Spliced Entries Forward!\nAre You Sure?"}},
      {"delete mode 0 at 6000: a gap stays", [&] { DeleteMtEntryAtPosition(-1, 0, 6000, 0); }, "_Delete-MT-Entry",
       {{0, 5000, -1}, {8000, 12000, B}, {20000, 23000, C}},
       {"Remove Current MT Entry Without Disturbing Following Entries!\nAre You Sure?"}},
      {"delete mode 2 at 9000: every later entry is pulled back", [&] { DeleteMtEntryAtPosition(-1, 0, 9000, 2); },
       "_Delete-MT-Entry", {{0, 5000, -1}, {16000, 19000, C}},
       {"Delete Current MT Entry And Pull Following Entries Forward!\nAre You Sure?"}},
      {"delete in a gap does nothing", [&] { DeleteMtEntryAtPosition(-1, 0, 7000, 0); }, "_Delete-MT-Entry",
       {{0, 5000, -1}, {16000, 19000, C}}, {}},
      {"clear the marked range 2000-17000 pulling all later entries back",
       [&] {
         MtMarkedArea.markIn = 2000;
         MtMarkedArea.markOut = 17000;
         // The range is 15000 long. The first entry keeps 0-2000, the last loses its first 1000
         // samples, and its rest, 17000-19000, is pulled back by 15000 to 2000-4000.
         ClearMarkedMtEntries(2);
       },
       "_Clear-MT-Marked-Entries", {{0, 2000, -1}, {2000, 4000, -1}}, {}},
  };
  for (Step& s : steps) {
    SCOPED_TRACE(s.what);
    redrawnRows.clear();
    std::vector<std::string> seen;
    {
      // Lives in its own block so that each step has a fresh list of boxes and its worker has
      // ended before the next step starts. The texts are copied out before that.
      BoxAnswerer boxes;
      s.run();
      Sleep(50);
      seen = boxes.texts;
      for (bool free : boxes.lockFreeWhileUp) EXPECT_TRUE(free) << "a question was asked while EdlLock was held";
    }
    EXPECT_EQ(seen, s.boxes);
    EXPECT_STREQ(EdlUndoLabel, s.label);
    ExpectList(0, s.want);
    CheckInvariants();
    EXPECT_TRUE(redrawnRows.empty() || redrawnRows == std::set<int>{0}) << "only row 0 changed";
    // The wording of the step name matters here: a step whose name contains "nothing" may leave
    // the row undrawn, and the others must redraw row 0.
    if (std::string(s.what).find("nothing") == std::string::npos) {
      EXPECT_EQ(redrawnRows, std::set<int>{0});
    }
    // An edit that raises one of these has to lower it again on each way out, including the step
    // that finds no entry. A leftover count would carry over into the next edit.
    EXPECT_EQ(MtRedrawSuspendCount, 0);
    EXPECT_EQ(UndoSuppressionCount.load(), 0);
    EXPECT_EQ(MtNoPromptFlag, 0);
  }
  ExpectList(1, {{0, 10000, regionA}});
  // Track 0 has split and cut entries playing A, while track 1 plays A too. Those cuts must have
  // gone into copies, or the entry on track 1 would play a shortened Region.
  EXPECT_EQ(EdlTables.regions[regionA].end, 10000u) << "the Region the other track plays stays whole";
  EXPECT_EQ(MtCursor, 2000u) << "a rippling clear leaves the cursor at the old mark-in";
  EXPECT_EQ(MtMarkedArea.markIn, MtMarkedArea.markOut) << "the marks are cleared";
  EXPECT_EQ(EdlTables.regions[regionC].state, -2) << "the Region split off at the range end is deleted";
}

TEST_F(MtOps, EditsAreRefusedWhileTheEngineStreamsButNotWhileItOnlyMonitors) {
  struct Case {
    const char* what;
    std::function<void()> run;
    // True for the edits that must still work in kEngineRecordReady; the other four states in the
    // loop must refuse every case.
    bool allowedWhileMonitoring;
  };
  std::vector<Case> cases = {
      {"add", [&] { AddSelectedRegionsToMt(-1, 0, 30000, regionB, 0, 0, 0, 0, 0); }, true},
      {"split", [&] { MtCursor = 5000; SplitKeepMtEntries(1); }, true},
      {"split delete", [&] { MtCursor = 5000; SplitDeleteMtEntries(1); }, true},
      {"delete", [&] { MtNoPromptFlag = 1; DeleteMtEntryAtPosition(-1, 0, 5000, 0); MtNoPromptFlag = 0; }, true},
      {"adjust", [&] { MtCursor = 200; AdjustMtEntriesAt(200, 1); }, true},
      {"clear marked", [&] { MtMarkedArea.markIn = 1000; MtMarkedArea.markOut = 3000; ClearMarkedMtEntries(0); }, false},
      {"replace", [&] { MtCursor = 5000; SelectRegionInList(regionB); ReplaceMtEntry(1); }, false},
  };
  for (int state : {kEngineMtPlay, kEngineRecord, kEngineSrp, kEngineLiveInput, kEngineRecordReady}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " in state " + std::to_string(state));
      // Rebuilt for each combination, so that a case which does change the list cannot affect the
      // next one. Each starts from one entry, 0-10000.
      ResetSessionTables();
      ASSERT_EQ(AddRegion(fileA.c_str(), "A", 0, 10000, -1, &regionA), 0);
      ASSERT_EQ(AddRegion(fileA.c_str(), "B", 10000, 14000, -1, &regionB), 0);
      Add(0, 0, regionA);
      std::vector<E> before = Entries(0);
      // Set only around the command: the preparation above and the checks below run with the
      // engine idle.
      CurrentEngineState = state;
      // Answers whatever boxes a refusal or a question brings up. Their texts are not checked
      // here, only whether the list changed.
      BoxAnswerer boxes;
      c.run();
      CurrentEngineState = kEngineIdle;
      bool changed = Show(Entries(0)) != Show(before);
      // Checks both directions: a refused edit must leave the list as it was, and an allowed one
      // must really change it.
      EXPECT_EQ(changed, state == kEngineRecordReady && c.allowedWhileMonitoring) << Show(Entries(0));
      CheckInvariants();
    }
  }
}

TEST_F(MtOps, SplitStoresTheRightRegionBeforeShorteningTheLeft) {
  Add(0, 0, regionA);
  // Make the Region table unable to take the right part: fill every slot
  // and refuse to grow.
  auto realloc = EdlRealloc;
  // Makes growing the table fail, so that once the free slots are gone a new Region cannot be
  // stored.
  EdlRealloc = [](void*, size_t) -> void* { return nullptr; };
  EdlTableSet& t = EdlTables;
  std::vector<int> filled;
  // Only end records and free slots are overwritten, so A and B stay as they are. The loop leaves
  // out the last slot, which has to stay the end record.
  for (int i = 0; i < t.regionCapacity - 1; i++)
    if (t.regions[i].state == kEndRecord || t.regions[i].state == kFreeSlot) {
      t.regions[i] = t.regions[regionB];
      filled.push_back(i);
    }
  t.regions[t.regionCapacity - 1].state = kEndRecord;
  std::vector<std::string> seen;
  {
    BoxAnswerer boxes;
    MtNoPromptFlag = 1;
    // The questions are switched off, but the failure must still be reported: one box and a result
    // of 1.
    EXPECT_EQ(SplitMtEntryAtPosition(-1, 0, 4000, 0, 0), 1);
    MtNoPromptFlag = 0;
    Sleep(50);
    seen = boxes.texts;
  }
  // Put back before the first ASSERT below, which would leave the test early and keep the failing
  // allocator in place for later tests.
  EdlRealloc = realloc;
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0] == "Max Region Limit Reached!" || seen[0] == "Trouble Storing Region Data!") << seen[0];
  ExpectList(0, {{0, 10000, regionA}});
  // If the left part were shortened to 4000 before the right part was stored, a failed store would
  // lose the samples from 4000 to 10000.
  EXPECT_EQ(t.regions[regionA].end, 10000u) << "the unsplit entry still plays its whole Region";
}

TEST_F(MtOps, SplitQuestionsAreAskedOutsideTheLockAndCancelKeepsTheEntry) {
  Add(0, 0, regionA);
  for (int mode = 0; mode <= 4; mode++) {
    SCOPED_TRACE(mode);
    // A new answerer per mode, so each one has its single Esc for the one question it may ask.
    BoxAnswerer boxes({VK_ESCAPE});
    EXPECT_EQ(SplitMtEntryAtPosition(-1, 0, 4000, mode, 0), 1);
    Sleep(50);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(boxes.lockFreeWhileUp[0]);
    ExpectList(0, {{0, 10000, regionA}});
  }
  // Mark adds a second question. Enter accepts the split and Esc refuses the mark, and the split
  // accepted first must not have been carried out.
  BoxAnswerer boxes({VK_RETURN, VK_ESCAPE});
  EXPECT_EQ(SplitMtEntryAtPosition(-1, 0, 4000, 0, 1), 1) << "the mark question cancelled";
  Sleep(50);
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_EQ(boxes.texts[1], "Split And Mark Left MT Entry At Current Cursor Position?\nAre You Sure?");
  ExpectList(0, {{0, 10000, regionA}});
}

TEST_F(MtOps, SplitNamesCopiesAndRefusals) {
  Add(0, 0, regionA);
  Add(1, 0, regionA);   // the Region is played twice
  MtNoPromptFlag = 1;
  // A split needs samples on both sides. At 0 there would be no left part, and 10000 is already
  // outside the entry because its end is exclusive.
  EXPECT_EQ(SplitMtEntryAtPosition(-1, 0, 0, 0, 0), 1) << "at the start";
  EXPECT_EQ(SplitMtEntryAtPosition(-1, 0, 10000, 0, 0), 1) << "at the end (a gap)";
  EXPECT_EQ(SplitMtEntryAtPosition(-1, 30, 100, 0, 0), 1) << "an output row";
  // Read before the split, which stores two new Regions here: the copy for the left part takes
  // this number and the right part the next, hence number + 1 below.
  uint32_t number = EdlTables.regionNumber;
  ASSERT_EQ(SplitMtEntryAtPosition(-1, 0, 3000, 0, 1), 0);
  MtNoPromptFlag = 0;
  std::vector<E> v = Entries(0);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_NE(v[0].region, regionA) << "a Region played twice gets a copy for the left part";
  EXPECT_NE(v[1].region, regionA);
  EXPECT_EQ(EdlTables.regions[regionA].end, 10000u) << "the shared Region stays whole";
  EXPECT_EQ(EdlTables.regions[v[0].region].end, 3000u);
  EXPECT_EQ(EdlTables.regions[v[1].region].start, 3000u);
  EXPECT_EQ(EdlTables.regions[v[1].region].timelinePosition, -1);
  char want[64];
  // At least three digits, filled with zeros: 7 becomes 007 and 1234 stays as it is.
  snprintf(want, sizeof want, "A | #%.3u", number + 1);
  EXPECT_STREQ(EdlTables.regions[v[1].region].name, want);
  EXPECT_EQ(EdlTables.mt[0][0].selected, 1) << "mark";
  ExpectList(1, {{0, 10000, regionA}});
  CheckInvariants();
}

TEST_F(MtOps, SplitRightNamesStayWithinTheRecord) {
  // A wantLength of 0 leaves the length unchecked; otherwise it is the length without the digits.
  // For the name of 125 letters, 118 are kept, " | #" adds 4 and a three-digit number brings it to
  // 125, within the limit of 127.
  struct Case { std::string name; std::string wantEnd; size_t wantLength; };
  std::string longBar(124, 'x');
  longBar += "| #7";   // a '|' near the end of a 127-character name
  std::vector<Case> cases = {
      {"Take | #007", "Take | #", 0},
      {std::string(125, 'n'), " | #", 118 + 4},
      {longBar, "| #", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSessionTables();
    int r = -1;
    ASSERT_EQ(AddRegion(fileA.c_str(), c.name.c_str(), 0, 10000, -1, &r), 0);
    Add(0, 0, r);
    // The Region is played once, so the left part keeps it and the right part is the only new one.
    // It takes this number itself, not the next as after a split of a shared Region.
    uint32_t number = EdlTables.regionNumber;
    MtNoPromptFlag = 1;
    ASSERT_EQ(SplitMtEntryAtPosition(-1, 0, 5000, 0, 0), 0);
    MtNoPromptFlag = 0;
    const char* name = EdlTables.regions[EdlTables.mt[0][1].region].name;
    char digits[16];
    snprintf(digits, sizeof digits, "%.3u", number);
    std::string n = name;
    EXPECT_LE(n.size(), 127u);
    EXPECT_EQ(n.substr(n.size() - strlen(digits)), digits);
    EXPECT_NE(n.find(c.wantEnd), std::string::npos) << n;
    if (c.wantLength) {
      EXPECT_EQ(n.size(), c.wantLength + strlen(digits));
    }
  }
}

TEST_F(MtOps, TracksWithoutStorageAreEmptyToEveryWalker) {
  // The pointer, capacity and count are cleared together. A pointer left behind would send the
  // walkers into freed memory.
  free(EdlTables.mt[3]);
  EdlTables.mt[3] = nullptr;
  EdlTables.mtCapacity[3] = 0;
  EdlTables.mtCount[3] = 0;
  MtEntryInfo info;
  FindMtEntryAt(-1, 3, 100, &info);
  EXPECT_TRUE(info.endOfList && info.beforeStart);
  EXPECT_EQ(info.entry, nullptr);
  // An index beyond the empty list on purpose: the call must report failure and bring it back to 0
  // without reading an entry.
  info.index = 5;
  EXPECT_EQ(GetMtEntryByIndex(-1, 3, &info), 1);
  EXPECT_EQ(info.index, 0);
  MtNoPromptFlag = 1;
  EXPECT_EQ(SplitMtEntryAtPosition(-1, 3, 100, 0, 0), 1);
  EXPECT_EQ(DeleteMtEntry(-1, 3, 0, 0, 1), 1);
  ClearMtRange(-1, 3, 0, 1000, 2);
  PushMtEntries(-1, 3, 0, 10, 0, 1);
  RippleButtSplicedEntries(-1, 3, -1, 10, 0, 0);
  int index = 0;
  uint32_t growth = 10;
  EXPECT_EQ(CheckFollowingEntryConflict(-1, 3, &index, &growth, 1), 0);
  EXPECT_EQ(IsRegionUsedByMtEntries(regionA), 0);
  EXPECT_EQ(CheckRegionGrowthConflicts(regionA, 100), 0);
  DeleteMtEntriesOfRegion(regionA, 0);
  MtNoPromptFlag = 0;
  // A later add gives the track its storage.
  Add(3, 500, regionB);
  ExpectList(3, {{500, 4500, regionB}});
  CheckInvariants();
}

TEST_F(MtOps, ReplaceChecksTheSelectionBeforeDeleting) {
  Add(0, 0, regionA);
  MtCursor = 5000;
  HotTrackRow = 0;
  // LB_SETSEL with -1 clears a multiple-selection list and LB_SETCURSEL with -1 a single-selection
  // one, so nothing is selected whichever style the list has.
  SendMessageA(RegionsListBox, LB_SETSEL, FALSE, -1);   // nothing selected
  SendMessageA(RegionsListBox, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  {
    BoxAnswerer boxes;
    ReplaceMtEntry(1);
    Sleep(50);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "No Currently Selected Item(s)!");
  }
  // The old entry is still there, so the selection was checked before anything was deleted.
  ExpectList(0, {{0, 10000, regionA}});
  SelectRegionInList(regionB);
  ReplaceMtEntry(1);
  EXPECT_STREQ(EdlUndoLabel, "_Replace-MT-Entry");
  // B takes over the old entry's start, not the cursor position 5000, and keeps its own length of
  // 4000.
  ExpectList(0, {{0, 4000, regionB}});
  CheckInvariants();
}

TEST_F(MtOps, SplitCommandsScope) {
  for (int t : {0, 1, 2}) Add(t, 0, regionA);
  // HotTrack on a Rtn row: nothing split, the undo state still written.
  HotTrackRow = 25;
  MtCursor = 3000;
  SplitKeepMtEntries(1);
  EXPECT_STREQ(EdlUndoLabel, "_Split-Keep-MT-Entry");
  for (int t : {0, 1, 2}) EXPECT_EQ(EdlTables.mtCount[t], 1);
  // Track-selected tracks 0 and 2 with the HotTrack among them.
  TrackSelectFlags.flag[0] = TrackSelectFlags.flag[2] = 1;
  // The count is kept beside the flags and has to be set along with them.
  TrackSelectFlags.count = 2;
  HotTrackRow = 2;
  redrawnRows.clear();
  SplitKeepMtEntries(1);
  EXPECT_STREQ(EdlUndoLabel, "_Split-Keep-MT-Entries");
  EXPECT_EQ(redrawnRows, (std::set<int>{0, 2}));
  EXPECT_EQ(EdlTables.mtCount[0], 2);
  EXPECT_EQ(EdlTables.mtCount[1], 1);
  EXPECT_EQ(EdlTables.mtCount[2], 2);
  // Ctrl: every input track.
  MtCursor = 6000;
  OneShotCtrl = true;
  SplitMarkMtEntries(1);
  EXPECT_STREQ(EdlUndoLabel, "_Split-Mark-MT-Entries");
  // Track 0 was already split at 3000 and now has 0-3000, 3000-6000 and 6000-10000. Track 1 was
  // left out before and gets its first split here, although it is not track-selected.
  EXPECT_EQ(EdlTables.mtCount[0], 3);
  EXPECT_EQ(EdlTables.mtCount[1], 2);
  EXPECT_EQ(EdlTables.mt[1][0].selected, 1);
  CheckInvariants();
}

TEST_F(MtOps, SplitDeleteMovesTheCursorToTheCut) {
  Add(0, 10000, regionA);   // 10000-20000
  Add(0, 20000, regionB);   // 20000-24000
  HotTrackRow = 0;
  MtCursor = 14000;
  // The left part, 10000-14000, is deleted. The right part moves back by 4000 to 10000-16000 and B
  // follows to 16000-20000. The cursor goes with the cut from 14000 to 10000.
  SplitDeleteMtEntries(1);
  ExpectList(0, {{10000, 16000, -1}, {16000, 20000, regionB}});
  EXPECT_EQ(MtCursor, 10000u);
  // Alt: the right part goes, the cursor stays.
  MtCursor = 12000;
  OneShotAlt = true;
  // Here 12000-16000 is deleted and B is pulled back by 4000 to 12000. The cut stays at 12000, so
  // the cursor does too.
  SplitDeleteMtEntries(1);
  ExpectList(0, {{10000, 12000, -1}, {12000, 16000, regionB}});
  EXPECT_EQ(MtCursor, 12000u);
  CheckInvariants();
}

TEST_F(MtOps, ClearRangeRippleMovesOnlyTheChainAtTheRangeEnd) {
  // Mode 1 with no entry left before the range and a gap behind it: nothing moves.
  Add(0, 1000, regionB);    // 1000-5000
  Add(0, 8000, regionB);    // 8000-12000
  MtNoPromptFlag = 1;
  // Removes 1000-5000. The next entry starts at 8000, not at the range end 6000, so it is not part
  // of a chain there and keeps its place.
  ClearMtRange(-1, 0, 0, 6000, 1);
  ExpectList(0, {{8000, 12000, regionB}});
  // The chain that starts at the range end is pulled back to its start.
  ClearMtRange(-1, 0, 5000, 8000, 1);
  ExpectList(0, {{8000, 12000, regionB}});   // no entry starts inside the range
  Add(0, 12000, regionB);   // 12000-16000, butt-spliced
  // The range lies inside 8000-12000. The left part keeps 8000-9000; the rest, 10000-12000, moves
  // back by 1000 and takes the butt-spliced entry at 12000 with it to 11000.
  ClearMtRange(-1, 0, 9000, 10000, 1);
  MtNoPromptFlag = 0;
  ExpectList(0, {{8000, 9000, -1}, {9000, 11000, -1}, {11000, 15000, regionB}});
  CheckInvariants();
}

TEST_F(MtOps, AddPushesTheOverlappedChainAndCancelRestores) {
  Add(0, 0, regionB);       // 0-4000
  Add(0, 5000, regionB);    // 5000-9000
  Add(0, 9000, regionB);    // 9000-13000, butt-spliced
  Add(0, 20000, regionB);   // behind a gap
  MtCursor = 777;
  {
    BoxAnswerer boxes({VK_ESCAPE});
    // C would cover 4999-7999 and overlap the entry at 5000, so the add asks first. Esc must leave
    // the entries and the cursor untouched.
    EXPECT_EQ(AddMtEntry(-1, 0, 4999, regionC, 0, 0, 0, 0, 0, -1, -1, -1, 0), 1);
  }
  EXPECT_EQ(MtCursor, 777u);
  EXPECT_EQ(EdlTables.mtCount[0], 4);
  // The overlap is 2999 samples, so the entries at 5000 and 9000 move to 7999 and 11999. The chain
  // then ends at 15999, before 20000, and the last entry stays.
  ASSERT_EQ(AddMtEntry(-1, 0, 4999, regionC, 0, 0, 0, 0, 0, -1, -1, -1, 1), 0);
  ExpectList(0, {{0, 4000, -1}, {4999, 7999, regionC}, {7999, 11999, -1}, {11999, 15999, -1}, {20000, 24000, -1}});
  // Vari-speed 2.0 halves the entry; inside an entry it goes to that entry's end.
  ASSERT_EQ(AddMtEntry(-1, 0, 100, regionB, 0, 0, 0, -1, -1, 200000000, -1, -1, 1), 0);
  EXPECT_EQ(MtCursor, 4000u);
  EXPECT_EQ(EdlTables.mt[0][1].start, 4000u);
  EXPECT_EQ(EdlTables.mt[0][1].end, 6000u);
  EXPECT_EQ(EdlTables.mt[0][1].softEdgeIn, 0);
  CheckInvariants();
  BoxAnswerer boxes;
  EXPECT_EQ(AddMtEntry(-1, 24, 0, regionB, 0, 0, 0, 0, 0, -1, -1, -1, 1), 1);
  Sleep(50);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "Sequence Entries May Only Be Placed On Input Tracks!");
}

TEST_F(MtOps, InsertClearsItsDestination) {
  Add(0, 0, regionA);   // 0-10000
  MtNoPromptFlag = 1;
  // Unlike an add, an insert cuts its place out of what is there and pushes nothing: the entry
  // 0-10000 keeps 0-2000 and 6000-10000. The SoftEdge-in of 4500 is longer than the 4000-sample
  // entry, so clamping would show.
  ASSERT_EQ(InsertMtEntry(-1, 0, 2000, regionB, 0, 0, 0, 4500, 500, -1, -1, -1), 0);
  MtNoPromptFlag = 0;
  ExpectList(0, {{0, 2000, -1}, {2000, 6000, regionB}, {6000, 10000, -1}});
  EXPECT_EQ(EdlTables.mt[0][1].softEdgeIn, 4500) << "an inserted entry's SoftEdges are not clamped";
  CheckInvariants();
}

TEST_F(MtOps, SoftEdgeLimits) {
  // Region B lies at 10000-14000 of a 20000-frame file: 10000 frames before, 6000 after.
  Add(0, 50000, regionB);
  MtEntry& e = EdlTables.mt[0][0];
  struct Case { int in, out, keepIn, wantIn, wantOut; };
  // The entry is 4000 long, and both SoftEdges together must fit into it. In the third case 3000 +
  // 3000 is 2000 too much; keepIn leaves in at 3000 and cuts out to 1000, and without it the same
  // amount is taken from in.
  const Case cases[] = {
      {9000, 0, 0, 4000, 0},       // at most the length
      {100, 7000, 0, 0, 4000},     // out at most the length; the overlap then shortens in
      {3000, 3000, 1, 3000, 1000}, // overlap: keepIn shortens out
      {3000, 3000, 0, 1000, 3000}, // overlap: otherwise in is shortened
  };
  for (const Case& c : cases) {
    e.softEdgeIn = c.in;
    e.softEdgeOut = c.out;
    ClampEntrySoftEdges(&e, 0, c.keepIn);
    EXPECT_EQ(e.softEdgeIn, c.wantIn) << c.in << "/" << c.out;
    EXPECT_EQ(e.softEdgeOut, c.wantOut) << c.in << "/" << c.out;
  }
  // Region A starts at frame 0: no SoftEdge-in at all.
  Add(1, 0, regionA);
  MtEntry& a = EdlTables.mt[1][0];
  a.softEdgeIn = 500;
  ClampEntrySoftEdges(&a, 0, 0);
  EXPECT_EQ(a.softEdgeIn, 0);
  // Butt-spliced neighbours do not reach past each other's far edge.
  Add(2, 1000, regionB);    // 1000-5000
  Add(2, 5000, regionB);    // 5000-9000
  MtEntry* l = EdlTables.mt[2];
  l[0].softEdgeOut = 6000;
  l[1].softEdgeIn = 2000;
  l[1].softEdgeOut = 0;
  // Called for the second entry only, yet the first one's SoftEdge-out must be limited too. Its
  // 6000 would reach from 5000 to 11000, past the second entry's end at 9000, so at most 4000 may
  // remain.
  ClampEntrySoftEdges(&l[1], 1, 0);
  EXPECT_LE(l[0].end + l[0].softEdgeOut, l[1].end);
  EXPECT_GE(l[1].start - l[1].softEdgeIn, l[0].start);
}

TEST_F(MtOps, EdgeAdjustments) {
  Add(0, 10000, regionB);   // 10000-14000
  Add(0, 20000, regionC);   // 20000-23000
  HotTrackRow = 0;
  // U 100 samples after the second entry's start: its start moves to the cursor.
  MtCursor = 20100;
  // The position passed in picks the edge, and MtCursor says where it goes; here they are the
  // same. The Region's start moves by the same 100 frames, from 2000 to 2100, so the remaining
  // sound keeps its place in time.
  AdjustMtEntriesAt(MtCursor, 1);
  ExpectList(0, {{10000, 14000, regionB}, {20100, 23000, regionC}});
  EXPECT_EQ(EdlTables.regions[regionC].start, 2100u);
  // Equal distances in a gap: the left entry's end is adjusted; without
  // ripple it stops at the next entry's start.
  MtCursor = 17050;
  // 17050 is 3050 samples from both the end at 14000 and the start at 20100, so the tie rule
  // decides.
  ASSERT_EQ(BeginAdjustMtEntryEdge(0, 1, 0), 0);
  EXPECT_EQ(MtEdgeDrag.oldEdge, 14000u);
  MtCursor = 25000;
  FinishAdjustMtEntryEdge(0);
  // Stopped by the next entry's start (20100) and then by the file: B can
  // only grow to the file's last frame, 6000 frames on.
  ExpectList(0, {{10000, 20000, regionB}, {20100, 23000, regionC}});
  EXPECT_EQ(EdlTables.regions[regionB].end, 20000u);
  CheckInvariants();
  // Ctrl at a butt splice moves both entries' edge.
  ResetSessionTables();
  // The two Regions meet at frame 10000 of the same file, so the splice can move either way: what
  // one loses the other has available.
  ASSERT_EQ(AddRegion(fileA.c_str(), "L", 0, 10000, -1, &regionA), 0);
  ASSERT_EQ(AddRegion(fileA.c_str(), "R", 10000, 20000, -1, &regionB), 0);
  Add(0, 0, regionA);
  Add(0, 10000, regionB);
  MtCursor = 9000;
  OneShotCtrl = true;
  // 9500 finds the splice at 10000, and the cursor at 9000 is where it goes. Both entries change
  // by 1000, so no gap opens between them.
  AdjustMtEntriesAt(9500, 1);
  ExpectList(0, {{0, 9000, regionA}, {9000, 20000, regionB}});
  EXPECT_EQ(EdlTables.regions[regionA].end, 9000u);
  EXPECT_EQ(EdlTables.regions[regionB].start, 9000u);
  CheckInvariants();
}

TEST_F(MtOps, EdgeAdjustOfASharedRegionCopiesIt) {
  Add(0, 0, regionB);
  Add(1, 0, regionB);
  HotTrackRow = 0;
  MtCursor = 3900;
  // B is also played on track 1, so shortening it in place would change that entry as well. The
  // adjusted entry gets its own copy, and the checks below make sure of both.
  AdjustMtEntriesAt(3500, 1);   // the edge nearest 3500 is the end (4000); it moves to the cursor
  std::vector<E> v = Entries(0);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].end, 3900u);
  EXPECT_NE(v[0].region, regionB);
  EXPECT_NE(std::string(EdlTables.regions[v[0].region].name).find(" | #"), std::string::npos);
  ExpectList(1, {{0, 4000, regionB}});
  EXPECT_EQ(EdlTables.regions[regionB].end, 14000u);
}

TEST_F(MtOps, DeleteSelectedAndTheRegionQueries) {
  Add(0, 0, regionB);
  Add(0, 4000, regionB);
  Add(2, 0, regionC);
  EXPECT_EQ(IsRegionUsedTwice(regionB), 1);
  EXPECT_EQ(IsRegionUsedTwice(regionC), 0);
  // Both entries have the queried SoftEdges of 0, so no other shape is found until the second
  // entry's SoftEdge-in is changed.
  EXPECT_EQ(IsRegionUsedWithOtherEntryShape(regionB, 0, 0, -1, -1), 0);
  EdlTables.mt[0][1].softEdgeIn = 10;
  EXPECT_EQ(IsRegionUsedWithOtherEntryShape(regionB, 0, 0, -1, -1), 1);
  // 50000000 stands for speed 0.5. A SoftEdge-in of 10 samples then uses 10 x 0.5 = 5 frames of
  // the Region, which is the 5 expected below.
  EdlTables.mt[0][1].variSpeed = 50000000;
  int32_t in = 0, out = 0;
  EXPECT_EQ(GetRegionMaxSoftEdges(regionB, 1, &in, &out), 1);
  EXPECT_EQ(in, 5);
  {
    BoxAnswerer boxes;
    DeleteSelectedMtEntries(0);
    Sleep(50);
    // The deletion question comes first and, once accepted, the notice that nothing is selected.
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[1], "No MT Entries Currently Selected!");
  }
  EdlTables.mt[0][0].selected = 1;
  EdlTables.mt[2][0].selected = 1;
  redrawnRows.clear();
  MtNoPromptFlag = 1;
  // Mode 2 pulls later entries back: with 0-4000 gone, the second entry on track 0 moves from 4000
  // to 0. Track 2 loses its only entry.
  DeleteSelectedMtEntries(2);
  MtNoPromptFlag = 0;
  EXPECT_EQ(redrawnRows, (std::set<int>{0, 2}));
  ExpectList(0, {{0, 4000, regionB}});
  EXPECT_EQ(EdlTables.mtCount[2], 0);
  CheckInvariants();
}


TEST_F(MtOps, AddSelectedRegionsInEachMode) {
  // Selected afresh before each add. B comes before C in the selection, so B takes the given row
  // and C the next one in the modes that spread over rows.
  auto selectBAndC = [&] {
    SelectRegionInList(regionB);
    AddRegionToListSelection(regionC);
  };
  // Ctrl with a marked area (snap off): copies of each Region fill it, the k-th Region on row k.
  selectBAndC();
  MtMarkedArea.markIn = 1000;
  MtMarkedArea.markOut = 10000;
  OneShotCtrl = true;
  // Region -1 makes the call use the list selection. The area is 9000 long: two copies of B end at
  // 9000 and a third would pass the mark-out at 10000, while three copies of C fill it exactly.
  EXPECT_EQ(AddSelectedRegionsToMt(-1, 0, 0, -1, 0, 0, 0, 0, 0), 0);
  EXPECT_STREQ(EdlUndoLabel, "_Add-MTEntries-Loop");
  ExpectList(0, {{1000, 5000, regionB}, {5000, 9000, regionB}});
  ExpectList(1, {{1000, 4000, regionC}, {4000, 7000, regionC}, {7000, 10000, regionC}});
  // Without this the next Ctrl add would still see a marked area and fill it with copies again.
  MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
  // Ctrl without marks: end to end on the one row.
  selectBAndC();
  OneShotCtrl = true;
  redrawnRows.clear();
  EXPECT_EQ(AddSelectedRegionsToMt(-1, 2, 500, -1, 0, 0, 0, 0, 0), 0);
  EXPECT_STREQ(EdlUndoLabel, "_Add-MTEntries");
  ExpectList(2, {{500, 4500, regionB}, {4500, 7500, regionC}});
  EXPECT_EQ(redrawnRows, std::set<int>{2});
  // Shift: each Region at its own timeline position (the given one when it has none).
  selectBAndC();
  OneShotShift = true;
  // B has no timeline position and goes to the given 800; C goes to its own 1234, one row down.
  EXPECT_EQ(AddSelectedRegionsToMt(-1, 3, 800, -1, 0, 0, 0, 0, 0), 0);
  EXPECT_STREQ(EdlUndoLabel, "_Insert-MTEntries");
  ExpectList(3, {{800, 4800, regionB}});
  ExpectList(4, {{1234, 4234, regionC}});
  EXPECT_EQ(InsertingFlag, 0);
  // A timeline position past 2^31 samples (20 h at 44.1 kHz here) is a real one.
  const int32_t kept = EdlTables.regions[regionC].timelinePosition;
  // Held in a signed field, this value is negative. Only -1 means that there is no position, so a
  // test for below zero would wrongly put C at 800.
  EdlTables.regions[regionC].timelinePosition = static_cast<int32_t>(0xC0000000u);
  selectBAndC();
  OneShotShift = true;
  EXPECT_EQ(AddSelectedRegionsToMt(-1, 5, 800, -1, 0, 0, 0, 0, 0), 0);
  ExpectList(6, {{0xC0000000u, 0xC0000000u + 3000, regionC}});
  EdlTables.regions[regionC].timelinePosition = kept;
  // A Region list reaching past the last row stops at the first refused add.
  selectBAndC();
  {
    BoxAnswerer boxes;
    // Row 23 is an input row and takes B. C would go on row 24, which is refused. The call returns
    // 1, but B stays where it was added.
    EXPECT_EQ(AddSelectedRegionsToMt(-1, 23, 0, -1, 0, 0, 0, 0, 0), 1);
    Sleep(50);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Sequence Entries May Only Be Placed On Input Tracks!"});
  }
  ExpectList(23, {{0, 4000, regionB}});
  CheckInvariants();
}

TEST_F(MtOps, EdgeAdjustWithRippleMovesTheChainUnlessItWouldHitTheNextEntry) {
  int l = -1, n = -1, g = -1;
  // L ends at frame 14000 of 20000, so it has room to grow and the outcome below depends on the
  // neighbouring entries, not on the file.
  ASSERT_EQ(AddRegion(fileA.c_str(), "L", 10000, 14000, -1, &l), 0);
  ASSERT_EQ(AddRegion(fileA.c_str(), "N", 0, 4000, -1, &n), 0);
  ASSERT_EQ(AddRegion(fileB.c_str(), "G", 0, 4000, -1, &g), 0);
  Add(0, 0, l);       // 0-4000
  Add(0, 4000, n);    // 4000-8000, butt-spliced
  Add(0, 9500, g);    // 9500-13500, behind a gap
  HotTrackRow = 0;
  // Shift: the end of L grows by 1000 and N moves with it.
  MtCursor = 5000;
  OneShotShift = true;
  // 3900 finds the edge at 4000, which moves to the cursor at 5000. N shifts by the same 1000 to
  // 5000-9000 and still ends before G at 9500.
  AdjustMtEntriesAt(3900, 1);
  ExpectList(0, {{0, 5000, l}, {5000, 9000, n}, {9500, 13500, g}});
  EXPECT_EQ(EdlTables.regions[l].end, 15000u);
  // Another 1000 would push N into G: refused with the conflict warning,
  // and without ripple L may only grow up to N's start, where it already is.
  MtCursor = 6000;
  OneShotShift = true;
  {
    BoxAnswerer boxes;
    // N would have to end at 10000, past G's start at 9500. One warning is expected, and L and N
    // must both keep their places.
    AdjustMtEntriesAt(4900, 1);
    Sleep(50);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Sequence Entry Conflict!\nOperation Cancelled."});
  }
  ExpectList(0, {{0, 5000, l}, {5000, 9000, n}, {9500, 13500, g}});
  CheckInvariants();
}

TEST_F(MtOps, AMouseDragOnSelectedTracksIsHandedToTheMainWindow) {
  Add(0, 0, regionB);
  Add(1, 0, regionB);
  // At 16 samples per pixel the edge at 4000 lies at pixel 250, inside the 1000-pixel time area.
  MtView.leftSample = 0;
  MtView.samplesPerPixel = 16;
  MtView.timeAreaX = 0;
  MtView.timeArea.right = 1000;
  TrackSelectFlags.flag[0] = TrackSelectFlags.flag[1] = 1;
  TrackSelectFlags.count = 2;
  HotTrackRow = 0;
  MtCursor = 3950;
  ASSERT_EQ(BeginAdjustMtEntryEdge(2, 1, 0), 0);
  EXPECT_EQ(MtCursor, 4000u) << "the cursor jumps to the edge";
  EXPECT_EQ(BeginAdjustMtEntryEdge(2, 1, 0), 1) << "one drag at a time";
  MtCursor = 3000;
  MSG m;
  // Empties the queue of earlier messages of this kind, so that the one found below must come from
  // this drag.
  while (PeekMessageA(&m, Shell.mainWindow, kMsgAdjustEntryEdge, kMsgAdjustEntryEdge, PM_REMOVE)) {}
  FinishAdjustMtEntryEdge(1);
  EXPECT_EQ(MtEdgeDrag.dragActive, 0);
  ASSERT_TRUE(PeekMessageA(&m, Shell.mainWindow, kMsgAdjustEntryEdge, kMsgAdjustEntryEdge, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3999u) << "the left entry's end less one finds the same edge again";
  EXPECT_EQ(UndoSuppressionCount.load(), 1) << "raised until the main window has run the group adjustment";
  // The test takes the main window's part: it runs the adjustment for the selected tracks at the
  // posted position and then lowers the suppression count that the drag left raised.
  AdjustMtEntriesAt(static_cast<SamplePosition>(m.wParam), 1);
  UndoSuppressionCount--;
  ExpectList(0, {{0, 3000, -1}});
  ExpectList(1, {{0, 3000, -1}});
  EXPECT_NE(EdlTables.mt[0][0].region, regionB) << "the drag gave the HotTrack's entry a Region of its own";
  // The drag had already given track 0 its own copy, which leaves track 1 as the only user of B.
  // The group adjustment can therefore shorten B itself, from 14000 to 13000.
  EXPECT_EQ(EdlTables.regions[regionB].end, 13000u);
  CheckInvariants();
}

}  // namespace
