// Main-menu commands sent to MainWndProc as WM_COMMAND reach the session and
// edit functions: the split items cut the side they name without asking, a
// right-side item refused during play leaves no Alt behind for the next
// split, and the sound-file items open their dialog (answered from a second
// thread) and add, open, refresh or close the chosen file.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "editing/editing_services.h"
#include "editing/mt_entry_operations.h"
#include "engine/engine_state.h"
#include "resources/resource_ids.h"
#include "session/edl_tables.h"
#include "session/region_table.h"
#include "session/sound_file_table.h"
#include "session/session_format.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "tests/support/program_driver.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

// A half-open range of samples, end excluded, so neighbouring entries share a number: {0, 4000}
// and {4000, 10000} touch without overlapping.
struct Span { SamplePosition start, end; };

// Keeps the table's own order, which matters because the split test compares the result with its
// expected list index by index.
std::vector<Span> EntriesOfTrack0() {
  std::vector<Span> v;
  for (int i = 0; i < EdlTables.mtCount[0]; i++) v.push_back({EdlTables.mt[0][i].start, EdlTables.mt[0][i].end});
  return v;
}

std::string Show(const std::vector<Span>& v) {
  std::string s;
  for (const Span& e : v) s += "[" + std::to_string(e.start) + "," + std::to_string(e.end) + ") ";
  return s;
}

// A state of -1 ends the table early, and the capacity is tested first so the index never runs
// past it. Entries in any state other than 2 are passed over without ending the count.
int CountRegions() {
  int n = 0;
  for (int i = 0; i < EdlTables.regionCapacity && EdlTables.regions[i].state != -1; i++)
    if (EdlTables.regions[i].state == 2) n++;
  return n;
}

// Carries the search terms into the EnumWindows callback and the result back out, since the
// callback receives only a single LPARAM.
struct FindOwnWindow { const char* className; const char* title; HWND found; };

// Returning TRUE goes on to the next window and FALSE ends the enumeration, so the first match
// wins. With no match, found keeps the null it was given.
BOOL CALLBACK MatchOwnWindow(HWND w, LPARAM p) {
  FindOwnWindow* f = reinterpret_cast<FindOwnWindow*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  // EnumWindows lists the windows of the whole desktop, so another process's window with the same
  // title must be ruled out. A window of this process that is not shown yet is skipped too, and a
  // polling caller finds it on a later pass.
  if (pid != GetCurrentProcessId() || !IsWindowVisible(w)) return TRUE;
  if (f->className && WindowClass(w) != f->className) return TRUE;
  if (f->title && WindowTitle(w) != f->title) return TRUE;
  f->found = w;
  return FALSE;
}

// A visible top-level window of this process with the class and title (null: any).
HWND OwnWindow(const char* className, const char* title) {
  FindOwnWindow find = {className, title, nullptr};
  // The return value is no use here: EnumWindows also returns FALSE when the callback stops it at
  // a match. Only find.found tells the outcome.
  EnumWindows(MatchOwnWindow, reinterpret_cast<LPARAM>(&find));
  return find.found;
}
HWND OwnWindowOfClass(const char* className) { return OwnWindow(className, nullptr); }

// Gives each test a real window running MainWndProc, an idle engine, a scratch folder and two
// regions of one 20000-frame file: A covers 0-10000 and B 10000-14000. The regions are not placed
// on a track; each test adds the entries it needs.
struct MenuCommands : ::testing::Test {
  HWND main = nullptr;
  std::string folder, savedSessionFolder;
  int regionA = -1, regionB = -1;
  void SetUp() override {
    ResetSessionTables();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    // The class is never unregistered, so when several tests share a process the later
    // registrations fail and the window is created from the first one. That is why the result is
    // not checked.
    wc.lpszClassName = "MenuCommandsMain";
    RegisterClassA(&wc);
    // Created without WS_VISIBLE, so a search for visible windows does not take it for a dialog.
    main = CreateWindowExA(0, "MenuCommandsMain", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, wc.hInstance,
                           nullptr);
    ASSERT_NE(main, nullptr);
    ModalPopupActive = false;
    SessionSampleRate = 44100;
    CurrentEngineState = kEngineIdle;
    // The comma makes both assignments the loop's body: every row shows the track of its own
    // number and no track is selected.
    for (int r = 0; r < kMtRowCount; r++) MtTrackOrder[r] = r, TrackSelectFlags.flag[r] = 0;
    TrackSelectFlags.count = 0;
    HotTrackRow = 0;
    MtCursor = MtPendingCursor = 0;
    MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
    MtNoPromptFlag = MtRedrawSuspendCount = 0;
    UndoSuppressionCount = 0;
    OneShotShift = OneShotCtrl = OneShotAlt = false;
    folder = FreshScratchFolder("menu-commands");
    strcpy(Shell.configurationFolder, folder.c_str());
    savedSessionFolder = Working.sessionFolder;
    strcpy(Working.sessionFolder, folder.c_str());   // the untitled session's undo files go here
    WavFixture f;
    f.frames = 20000;
    ASSERT_TRUE(WriteWavFile(folder + "a.wav", f));
    ASSERT_EQ(AddRegion((folder + "a.wav").c_str(), "A", 0, 10000, -1, &regionA), 0);
    ASSERT_EQ(AddRegion((folder + "a.wav").c_str(), "B", 10000, 14000, -1, &regionB), 0);
  }
  // GoogleTest calls this even after a fatal failure in SetUp, so the window may be null.
  void TearDown() override {
    CurrentEngineState = kEngineIdle;
    OneShotAlt = false;
    CloseSoundFile(0);
    CloseSoundFileHandles();
    Shell.configurationFolder[0] = 0;
    strcpy(Working.sessionFolder, savedSessionFolder.c_str());
    if (main) DestroyWindow(main);
  }
  // SendMessage returns only after MainWndProc has handled the command, so a test can check the
  // tables on the next line.
  void Command(UINT id) { SendMessageA(main, WM_COMMAND, id, 0); }
  // Sends the command while a second thread answers its file dialog with
  // path and cancels every box of the program. Empty when the dialog came up
  // and no box did; otherwise what went wrong.
  std::string CommandWithDialog(UINT id, const char* title, const std::string& path) {
    // The flags are atomic because both threads use them while running. The string needs no lock:
    // only the driver writes it, and it is read after the join.
    std::atomic<bool> answered{false}, done{false};
    std::string seen;
    std::thread driver([&] {
      HWND lastBox = nullptr;
      // Until the command has returned, however long the machine takes to
      // show the dialog: the command waits for it to be answered.
      for (; !done; Sleep(20)) {
        HWND box = OwnWindowOfClass("KELVARION_MESSAGE");
        // A box can still be up on the next pass, 20 ms later; remembering it keeps its text from
        // being recorded twice.
        if (box && box != lastBox) {
          lastBox = box;
          seen += WaitForStaticTexts(box, 2000) + "\n";
          PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 0);
        }
        // Once a dialog has been answered no other is looked for, so the path is typed only once.
        HWND dialog = answered ? nullptr : OwnWindow(nullptr, title);
        if (dialog) {
          answered = true;
          TypeFileNameAndOk(dialog, path);
        }
      }
    });
    Command(id);
    // Must be set before the join, as it is the only thing that ends the driver's loop.
    done = true;
    driver.join();
    return answered ? seen : "no dialog \"" + std::string(title) + "\"; boxes: " + seen;
  }
};

// Entry A at 0-10000 and entry B at 10000-14000 on track 0, cursor at 4000.
TEST_F(MenuCommands, SplitItemsCutTheSideTheyNameWithoutAsking) {
  // Remove leaves a gap where delete closes it. At cursor 4000, delete left takes out 4000
  // samples, so A's rest becomes 0-6000, B moves to 6000-10000 and the cursor goes to 0. Delete
  // right takes out 6000, so B moves from 10000 to 4000.
  struct Case { UINT id; const char* what; std::vector<Span> want; SamplePosition cursor; };
  const Case cases[] = {
      {IDM_MT_SPLIT_REMOVE_LEFT, "remove left", {{4000, 10000}, {10000, 14000}}, 4000},
      {IDM_MT_SPLIT_REMOVE_RIGHT, "remove right", {{0, 4000}, {10000, 14000}}, 4000},
      {IDM_MT_SPLIT_DELETE_LEFT, "delete left", {{0, 6000}, {6000, 10000}}, 0},
      {IDM_MT_SPLIT_DELETE_RIGHT, "delete right", {{0, 4000}, {4000, 8000}}, 4000},
      {IDM_MT_SPLIT_KEEP, "keep", {{0, 4000}, {4000, 10000}, {10000, 14000}}, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case cut the entries, so the tables are rebuilt, and the regions must be added
    // again to get valid indexes.
    ResetSessionTables();
    ASSERT_EQ(AddRegion((folder + "a.wav").c_str(), "A", 0, 10000, -1, &regionA), 0);
    ASSERT_EQ(AddRegion((folder + "a.wav").c_str(), "B", 10000, 14000, -1, &regionB), 0);
    ASSERT_EQ(AddMtEntry(-1, 0, 0, regionA, 0, 0, 0, 0, 0, -1, -1, -1, 1), 0);
    ASSERT_EQ(AddMtEntry(-1, 0, 10000, regionB, 0, 0, 0, 0, 0, -1, -1, -1, 1), 0);
    MtCursor = MtPendingCursor = 4000;
    MessageBoxCatcher boxes(IDCANCEL);   // a question would be cancelled
    Command(c.id);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
    std::vector<Span> got = EntriesOfTrack0();
    ASSERT_EQ(got.size(), c.want.size()) << Show(got);
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].start, c.want[i].start) << Show(got);
      EXPECT_EQ(got[i].end, c.want[i].end) << Show(got);
    }
    EXPECT_EQ(MtCursor, c.cursor);
    // A one-shot Alt still set here would carry over into the next command.
    EXPECT_FALSE(OneShotAlt);
  }
}

TEST_F(MenuCommands, ReplaceItemReplacesWithoutAsking) {
  ASSERT_EQ(AddMtEntry(-1, 0, 0, regionA, 0, 0, 0, 0, 0, -1, -1, -1, 1), 0);
  ASSERT_EQ(SelectRegionInList(regionB), 0);
  // Inside the entry's 0-10000. The replacement takes B's length, 14000 - 10000, so the entry ends
  // at 4000.
  MtCursor = 5000;
  MessageBoxCatcher boxes(IDCANCEL);
  Command(IDM_MT_REPLACE_ENTRY);
  EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
  ASSERT_EQ(EdlTables.mtCount[0], 1);
  EXPECT_EQ(EdlTables.mt[0][0].region, regionB);
  EXPECT_EQ(EdlTables.mt[0][0].end, 4000u);
}

TEST_F(MenuCommands, ARefusedRightSideItemLeavesNoAltForTheNextSplit) {
  ASSERT_EQ(AddMtEntry(-1, 0, 0, regionA, 0, 0, 0, 0, 0, -1, -1, -1, 1), 0);
  MtCursor = 4000;
  // Only the state is set and nothing plays, which is enough for the command to be refused.
  CurrentEngineState = kEngineMtPlay;
  Command(IDM_MT_SPLIT_REMOVE_RIGHT);   // refused while playing
  CurrentEngineState = kEngineIdle;
  ASSERT_EQ(EdlTables.mtCount[0], 1);
  EXPECT_EQ(EdlTables.mt[0][0].end, 10000u);
  EXPECT_FALSE(OneShotAlt);
  Command(IDM_MT_SPLIT_REMOVE_LEFT);
  // A leftover Alt would show here as 0-4000 in place of 4000-10000.
  ASSERT_EQ(EdlTables.mtCount[0], 1);
  EXPECT_EQ(EdlTables.mt[0][0].start, 4000u) << "the left side goes, not the right";
  EXPECT_EQ(EdlTables.mt[0][0].end, 10000u);
}

TEST_F(MenuCommands, SoundFileItemsOpenTheirDialogAndActOnTheChosenFile) {
  WavFixture f;
  f.frames = 3000;
  std::string take = folder + "take.wav";
  ASSERT_TRUE(WriteWavFile(take, f));
  MtCursor = 50000;
  // SetUp has already added regions, so the counts below are relative to this one.
  const int regionsBefore = CountRegions();

  ASSERT_EQ(CommandWithDialog(IDM_SF_ADD_AS_REGION, "Add Sound File As Region", take), "");
  EXPECT_EQ(CountRegions(), regionsBefore + 1);
  // The region alone is added; no entry is placed on the track.
  EXPECT_EQ(EdlTables.mtCount[0], 0);

  ASSERT_EQ(CommandWithDialog(IDM_SF_ADD_TO_MT, "Add Sound File To MT", take), "");
  // Adding the same file again makes another region and does not reuse the first.
  EXPECT_EQ(CountRegions(), regionsBefore + 2);
  ASSERT_EQ(EdlTables.mtCount[0], 1);
  // The entry starts at the cursor and is as long as the file: 50000 + 3000 = 53000.
  EXPECT_EQ(EdlTables.mt[0][0].start, 50000u);
  EXPECT_EQ(EdlTables.mt[0][0].end, 53000u);

  ASSERT_EQ(CommandWithDialog(IDM_SF_OPEN_TO_REGION, "Open Sound File", take), "");
  EXPECT_STREQ(SoundFileView.path, take.c_str());
  EXPECT_EQ(CountRegions(), regionsBefore + 3);

  // Past the first entry's end at 53000, so the new entry becomes index 1.
  MtCursor = 60000;
  ASSERT_EQ(CommandWithDialog(IDM_SF_OPEN_TO_MT, "Open Sound File", take), "");
  ASSERT_EQ(EdlTables.mtCount[0], 2);
  EXPECT_EQ(EdlTables.mt[0][1].start, 60000u);
  EXPECT_EQ(CountRegions(), regionsBefore + 4);

  // Refresh asks nothing from the menu and rebuilds the PeakData file.
  std::string peak = folder + "take.wpd";
  // Text that no rebuilt file would equal, so any rewrite shows.
  ASSERT_TRUE(WriteWholeFile(peak, "stale"));
  EXPECT_EQ(CommandWithDialog(IDM_SF_OPEN_REFRESH, "Open Sound File", take), "");
  EXPECT_STREQ(SoundFileView.path, take.c_str());
  EXPECT_NE(ReadWholeFile(peak), "stale");

  // Sent without the driver thread, so nothing would answer a dialog here.
  Command(IDM_SF_CLOSE);
  EXPECT_STREQ(SoundFileView.path, "");
  EXPECT_STREQ(SoundFileView.peakPath, "");
}

}  // namespace
