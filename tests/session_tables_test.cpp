// The session tables: growth steps, failed growth, clears, end records,
// the Library copies, and the start-up creating the view windows in order.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "session/edl_tables.h"
#include "session/region_table.h"
#include "session/views_and_buffers.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "tests/support/session_test_setup.h"

namespace {

// Stands in for realloc behind the EdlRealloc hook: a null result makes a growth fail on demand,
// and the old block stays as it was, as after a failed realloc.
static void* FailingRealloc(void*, size_t) { return nullptr; }

// Each test starts from freshly reset tables and may swap the allocator hook.
struct Tables : ::testing::Test {
  void SetUp() override { ResetSessionTables(); }
  // The hook is global, so a FailingRealloc left in it would break growth in later tests. TearDown
  // puts realloc back even when an ASSERT ends the test early.
  void TearDown() override { EdlRealloc = [](void* b, size_t n) { return std::realloc(b, n); }; }
};

TEST_F(Tables, StartCapacitiesAndClearedEndRecords) {
  EXPECT_EQ(EdlTables.soundFileCapacity, 100);
  EXPECT_EQ(EdlTables.regionCapacity, 100);
  EXPECT_EQ(EdlTables.cueCapacity, 10);
  EXPECT_EQ(EdlTables.regionNumber, 1u);
  for (int t = 0; t < kInputTracks; t++) {
    EXPECT_EQ(EdlTables.mtCapacity[t], 10);
    // A kind of -1 marks the end record, so an empty track has one in its first slot.
    EXPECT_EQ(EdlTables.mt[t][0].kind, -1);
  }
  for (int c = 0; c < kMixerChannelCount; c++) EXPECT_EQ(EdlTables.automationCapacity[c], 20);
  // Slot 99 is the last of the 100, so the clear reaches the whole block.
  EXPECT_EQ(EdlTables.soundFiles[99].state, -1);
  EXPECT_EQ(EdlTables.regions[0].state, -1);
  EXPECT_STREQ(EdlTables.regionGroupNames[0], "All Regions");
}

// The growth rule of every table: index + 1 below the capacity does nothing;
// else the capacity becomes index + step and the records are kept.
TEST_F(Tables, GrowthStepsKeepRecords) {
  // The capacity is a pointer to the live field, so the loop reads the new value after a growth.
  // Tracks 23 and 37 are the last valid ones of their tables.
  struct Case { int table, track, step; int32_t* capacity; };
  std::vector<Case> cases = {
      {kTableSoundFiles, 0, 50, &EdlTables.soundFileCapacity},
      {kTableRegions, 0, 100, &EdlTables.regionCapacity},
      {kTableMtEntries, 23, 100, &EdlTables.mtCapacity[23]},
      {kTableCues, 0, 20, &EdlTables.cueCapacity},
      {kTableAutomation, 37, 200, &EdlTables.automationCapacity[37]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    int cap = *c.capacity;
    // With a capacity of 100 this asks for index 98: 98 + 1 is still below 100.
    EXPECT_EQ(GrowEdlTable(c.table, cap - 2, 0, c.track), 0);
    EXPECT_EQ(*c.capacity, cap) << "two below the capacity does not grow";
    // Index 99 gives 99 + 1 = 100, no longer below 100, so the sound files go to 99 + 50 = 149
    // records. The gain is one less than the step.
    EXPECT_EQ(GrowEdlTable(c.table, cap - 1, 0, c.track), 0);
    EXPECT_EQ(*c.capacity, cap - 1 + c.step) << "one below the capacity grows";
  }
  // Records survive a move of the block.
  strcpy(EdlTables.regions[5].name, "kept");
  EdlTables.regions[5].state = 2;
  EdlTables.mt[3][4].kind = 3;
  EdlTables.mt[3][4].start = 12345;
  // The new capacity is 5000 + 100 = 5100, which makes 5099 the last record checked below; track 3
  // likewise gets 3000 + 100 = 3100 entries.
  ASSERT_EQ(GrowEdlTable(kTableRegions, 5000, 0, 0), 0);
  ASSERT_EQ(GrowEdlTable(kTableMtEntries, 3000, 0, 3), 0);
  EXPECT_STREQ(EdlTables.regions[5].name, "kept");
  EXPECT_EQ(EdlTables.mt[3][4].start, 12345u);
  EXPECT_EQ(EdlTables.regions[5099].state, -1) << "new records are cleared";
  EXPECT_EQ(EdlTables.mt[3][3099].kind, -1);
}

TEST_F(Tables, BadTableOrTrackCodes) {
  // A track out of range returns 1, while a code that names no table returns 5, the same result as
  // a failed allocation.
  EXPECT_EQ(GrowEdlTable(kTableMtEntries, 50, 0, 24), 1);
  EXPECT_EQ(GrowEdlTable(kTableMtEntries, 50, 0, -1), 1);
  EXPECT_EQ(GrowEdlTable(kTableAutomation, 50, 0, 38), 1);
  EXPECT_EQ(GrowEdlTable(6, 500, 0, 0), 5);
  EXPECT_EQ(GrowEdlTable(0, 500, 0, 0), 5);
  // The refused track 24 has not grown its neighbour, the last valid track.
  EXPECT_EQ(EdlTables.mtCapacity[23], 10);
}

TEST_F(Tables, FailedGrowthLeavesTheTableAndWarnsFromTheAdders) {
  SoundFileRecord* before = EdlTables.soundFiles;
  EdlRealloc = FailingRealloc;
  // Index 99 is the first that needs more than 100 records, so this call does reach the failing
  // allocator.
  EXPECT_EQ(GrowEdlTable(kTableSoundFiles, 99, 0, 0), 5);
  EXPECT_EQ(EdlTables.soundFiles, before);
  EXPECT_EQ(EdlTables.soundFileCapacity, 100);
  EXPECT_EQ(GrowCustomCueList(500), 5);

  // Filling the Region table to its last slot, then adding one more.
  EdlRealloc = [](void* b, size_t n) { return std::realloc(b, n); };
  // Regions 0 to 98 are in use and slot 99 holds the end record, so one more Region cannot fit
  // without a growth.
  for (int i = 0; i < 99; i++) EdlTables.regions[i].state = 2;
  EdlTables.regionCount = 99;
  EdlRealloc = FailingRealloc;
  MessageBoxCatcher boxes;
  EXPECT_EQ(AddRegion("C:\\none.wav", "x", 0, 10, -1, nullptr), 1);
  EXPECT_EQ(boxes.Last(), "Max Region Limit Reached!");
  EXPECT_EQ(EdlTables.regionCount, 99);
  EXPECT_EQ(EdlTables.regions[99].state, -1) << "the end record is still there";
}

TEST_F(Tables, ClearKeepingFilesRestartsRegionNumbers) {
  EdlTables.soundFiles[0].state = 1;
  strcpy(EdlTables.soundFiles[0].path, "C:\\a.wav");
  EdlTables.soundFileCount = 1;
  EdlTables.regions[0].state = 2;
  EdlTables.regionCount = 1;
  EdlTables.regionNumber = 7;
  EdlTables.mt[0][0].kind = 3;
  EdlTables.mtCount[0] = 1;
  strcpy(EdlTables.regionGroupNames[4], "Drums");
  strcpy(EdlTables.selectGroupNames[2], "Vox");
  EdlTables.trackDisabled[3] = 1;
  ClearEdlTablesKeepFiles();
  EXPECT_EQ(EdlTables.regionNumber, 1u);
  EXPECT_EQ(EdlTables.regionCount, 0);
  EXPECT_EQ(EdlTables.regions[0].state, -1);
  EXPECT_EQ(EdlTables.mt[0][0].kind, -1);
  EXPECT_EQ(EdlTables.mtCount[0], 0);
  EXPECT_EQ(EdlTables.soundFiles[0].state, 1) << "sound files stay";
  EXPECT_EQ(EdlTables.soundFileCount, 1);
  EXPECT_STREQ(EdlTables.regionGroupNames[0], "All Regions");
  EXPECT_STREQ(EdlTables.regionGroupNames[4], "");
  EXPECT_STREQ(EdlTables.selectGroupNames[2], "");
  EXPECT_EQ(EdlTables.trackDisabled[3], 0);

  // The full clear also empties the sound files, which the call above kept.
  ClearEdlTables();
  EXPECT_EQ(EdlTables.soundFiles[0].state, -1);
}

TEST_F(Tables, TrackSourceBuffersFollowTheEntries) {
  // Track 24 is one past the last input track.
  AllocTrackSourceBuffer(0, 24, 0);   // ignored
  AllocTrackSourceBuffer(0, 2, 0);
  ASSERT_NE(TrackSources[2].sourceRing, nullptr);
  // The ring is 2 MB, four times the 524288 bytes of a read block.
  EXPECT_EQ(TrackSources[2].sourceRingEnd - TrackSources[2].sourceRing, 2097152);
  EXPECT_EQ(TrackSources[2].readBlockBytes[1], 524288u);
  uint8_t* ring = TrackSources[2].sourceRing;
  EdlTables.mtCount[2] = 1;
  // A last argument of 1 asks for the release, which happens only when the track has no entries
  // and the engine is stopped; the next steps lift one condition at a time.
  AllocTrackSourceBuffer(0, 2, 1);   // entries present: kept
  EXPECT_EQ(TrackSources[2].sourceRing, ring);
  EdlTables.mtCount[2] = 0;
  EngineRunning = true;
  AllocTrackSourceBuffer(0, 2, 1);
  EXPECT_EQ(TrackSources[2].sourceRing, ring) << "never released while the engine runs";
  EngineRunning = false;
  AllocTrackSourceBuffer(0, 2, 1);
  EXPECT_EQ(TrackSources[2].sourceRing, nullptr);
  EXPECT_EQ(TrackSources[2].readBlock[0], nullptr);
}

TEST_F(Tables, LibraryTables) {
  ASSERT_EQ(AllocLibraryTables(0), 0);
  EXPECT_EQ(LibraryTables[0].soundFileCapacity, 20);
  EXPECT_EQ(LibraryTables[0].regionCapacity, 200);
  // Index 19 fills the capacity of 20, so it becomes 19 + 50 = 69.
  EXPECT_EQ(GrowLibraryTable(kTableSoundFiles, 19, 0), 0);
  EXPECT_EQ(LibraryTables[0].soundFileCapacity, 69);
  // 198 + 1 is below 200, so nothing grows.
  EXPECT_EQ(GrowLibraryTable(kTableRegions, 198, 0), 0);
  EXPECT_EQ(LibraryTables[0].regionCapacity, 200);
  EXPECT_EQ(GrowLibraryTable(3, 5, 0), 5);
  LibraryTables[0].regions[0].state = 2;
  ClearLibraryTables(0);
  EXPECT_EQ(LibraryTables[0].regions[0].state, -1);
  EXPECT_EQ(LibraryTables[0].listEmpty, 1);
  FreeLibraryTables(0);
  EXPECT_EQ(LibraryTables[0].regions, nullptr);
}

// Start-up creates the views in their fixed order, owned by the main window.
static std::vector<std::string>* createdClasses = nullptr;
// A hook procedure cannot capture, so it reaches the test's list through the global pointer and
// records nothing while that is null.
static LRESULT CALLBACK RecordCreates(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND && createdClasses) {
    auto* cs = reinterpret_cast<CBT_CREATEWNDA*>(lp)->lpcs;
    // Child windows are skipped. A class may also be given as an atom, with a zero high word;
    // reading that as a string would crash.
    if (!(cs->style & WS_CHILD) && HIWORD(reinterpret_cast<UINT_PTR>(cs->lpszClass)))
      createdClasses->push_back(cs->lpszClass);
  }
  // The result is passed on because a nonzero return would stop the window from being created.
  return CallNextHookEx(nullptr, code, wp, lp);
}

TEST(ViewsAndBuffers, CreatesTheViewsInOrderAndShutsDown) {
  PrepareSessionProcess();
  // Existing tables and views go first, so that the start-up creates each view while the hook is
  // watching.
  FreeEdlTables();
  DestroyViewWindows();
  std::vector<std::string> created;
  createdClasses = &created;
  HHOOK hook = SetWindowsHookExA(WH_CBT, RecordCreates, nullptr, GetCurrentThreadId());
  int r = InitViewsAndBuffers();
  // The hook and the pointer are dropped before the first ASSERT, since an early return would
  // leave the pointer on a dead local list.
  UnhookWindowsHookEx(hook);
  createdClasses = nullptr;
  ASSERT_EQ(r, 0);
  std::vector<std::string> expected = {
      "KELVARION_MULTITRACK", "KELVARION_REGIONS", "KELVARION_FXCHOICES", "KELVARION_FXPREPATCHES",
      "KELVARION_FXPSTPATCHES", "KELVARION_FXFRESPATCHES", "KELVARION_PROGRESSBAR", "KELVARION_RECORD",
      "KELVARION_RECORDREMOTE", "KELVARION_SOUNDFILE", "KELVARION_LIBRARY", "KELVARION_AUTOGALLERY",
      "KELVARION_CTRLTRACK", "KELVARION_FILEVIEW", "KELVARION_POPUPFADER"};
  EXPECT_EQ(created, expected);
  EXPECT_EQ(GetWindow(Views.multiTrack, GW_OWNER), Shell.mainWindow);
  EXPECT_EQ(ViewWindowByNumber(kViewRegions), Views.regions);
  EXPECT_NE(AudioWorkBuffers.soundFileSource, nullptr);
  EXPECT_NE(WaveSlotBuffers.outputHeaders[7], nullptr);
  // The cast to char pointers makes the distance count in bytes.
  EXPECT_EQ(static_cast<char*>(WaveSlotBuffers.inputTavix[1]) - static_cast<char*>(WaveSlotBuffers.tavixBlocks[1]), 32);
  EXPECT_EQ(SessionLayout.trackRefillThreshold, 0x100000u);
  EXPECT_EQ(EdlTables.soundFiles[0].state, -1);
  // The handle is kept because the Views fields are cleared when the windows are destroyed.
  HWND mt = Views.multiTrack;

  ShutdownViewsAndBuffers();
  EXPECT_EQ(EdlTables.soundFiles, nullptr);
  EXPECT_EQ(AudioWorkBuffers.soundFileSource, nullptr);
  EXPECT_EQ(WaveSlotBuffers.tavixBlocks[0], nullptr);
  DestroyViewWindows();
  EXPECT_FALSE(IsWindow(mt));
  EXPECT_EQ(Views.popupFader, nullptr);
}

TEST(ViewsAndBuffers, AMissingWindowClassIsAWindowError) {
  PrepareSessionProcess();
  FreeEdlTables();
  DestroyViewWindows();
  // Windows refuses to unregister a class that still has windows, so the views must be destroyed
  // before this.
  UnregisterClassA("KELVARION_FILEVIEW", GetModuleHandleA(nullptr));
  EXPECT_EQ(InitViewsAndBuffers(), kStartupWindowCreate);
  // The control track view comes just before the file view in the creation order, so it exists
  // when the failure stops the start-up.
  EXPECT_NE(Views.controlTrack, nullptr) << "the views before it were made";
  EXPECT_EQ(Views.fileView, nullptr);
  // A failed start-up leaves the earlier views in place, so the test shuts down and destroys them
  // itself.
  ShutdownViewsAndBuffers();
  DestroyViewWindows();
}

}  // namespace
