// Region commands from the SoundFile view's marked area and the Region
// side of a MultiTrack edge adjustment.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <atomic>
#include <mutex>
#include <vector>
#include "editing/mt_entry_operations.h"
#include "editing/editing_services.h"
#include "editing/track_selection.h"
#include "session/edl_tables.h"
#include "session/region_table.h"
#include "session/session_format.h"
#include "editing/mt_entry_edit_commands.h"
#include "session/sound_file_table.h"
#include "session/views_and_buffers.h"
#include "shell/drawing_helpers.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/text_entry.h"
#include "tests/support/program_driver.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"
#include "tests/support/view_test_setup.h"

namespace {

struct RegionCommands : ::testing::Test {
  std::string folder, a, b;
  // The text entry popup draws with the skin.
  static void SetUpTestSuite() {
    ASSERT_EQ(LoadTestSkin(), kStartupOk);
  }
  static void TearDownTestSuite() { DeletePensAndBrushes(); FreeSkinBitmaps(); }
  void SetUp() override {
    ResetSessionTables();
    folder = FreshScratchFolder("regcmd");
    WavFixture f;
    f.frames = 10000;
    a = folder + "a.wav";
    b = folder + "b.wav";
    WriteWavFile(a, f);
    WriteWavFile(b, f);
    SessionSampleRate = 44100;
    // The undo files of an untitled session go to its folder: this one.
    std::snprintf(Working.sessionFolder, sizeof Working.sessionFolder, "%s", folder.c_str());
  }
  void TearDown() override {
    CloseSoundFile(0);
    CloseSoundFileHandles();
    MtEdgeAdjust = MtEdgeAdjustState{-1, -1, 0, 0, 0, nullptr, nullptr};
  }
};

TEST_F(RegionCommands, CreateAndUpdateFromTheMarkedArea) {
  ASSERT_EQ(OpenSoundFile(a.c_str(), 0, 1), 0);
  SoundFileView.markBegin = 4000;
  SoundFileView.markEnd = 1000;
  SoundFileView.samplesPerPixel = 64;
  SoundFileView.verticalScale = 3;
  ASSERT_EQ(CreateRegionFromMarkedSfArea(), 0);
  const RegionRecord& r = EdlTables.regions[0];
  EXPECT_STREQ(r.name, "Region | #001");
  EXPECT_EQ(r.start, 1000u);
  EXPECT_EQ(r.end, 4000u);
  EXPECT_EQ(r.zoom, 64);
  EXPECT_EQ(r.timelinePosition, -1);

  // Update the selected Region from a marked area of another file.
  ASSERT_EQ(OpenSoundFile(b.c_str(), 0, 1), 0);
  SoundFileView.markBegin = 200;
  SoundFileView.markEnd = 700;
  SelectRegionInList(0);
  ASSERT_EQ(UpdateRegionFromMarkedSfArea(), 0);
  EXPECT_EQ(r.start, 200u);
  EXPECT_EQ(r.end, 700u);
  EXPECT_EQ(r.soundFile, 1);
  EXPECT_EQ(EdlTables.soundFiles[0].state, -2) << "the old file is no longer used";

  SoundFileView.markEnd = SoundFileView.markBegin;
  MessageBoxCatcher boxes;
  EXPECT_EQ(CreateRegionFromMarkedSfArea(), 1);
  EXPECT_EQ(boxes.Last(), "No Currently Marked SF Area!");
}

// Answers the popups of the commands as a user does, from a thread of its
// own: types `name` into each text entry and presses Enter, and presses
// Enter in each warning box after keeping its text.
struct PopupAnswerer {
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::string name;
  std::vector<std::string> boxes;
  std::thread t;
  PopupAnswerer()
      : t([this] {
          while (!stop) {
            if (HWND edit = TextEntryEditWindow()) {
              std::string typed;
              {
                std::lock_guard<std::mutex> hold(lock);
                typed = name;
              }
              PostMessageA(edit, EM_SETSEL, 0, -1);
              for (char c : typed) PostMessageA(edit, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
              PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 1);
              for (int i = 0; i < 500 && TextEntryEditWindow() == edit; ++i) Sleep(10);
            } else if (HWND box = FindWindowA("KELVARION_MESSAGE", "WARNING!")) {
              std::string text = WaitForStaticTexts(box, 2000);
              {
                std::lock_guard<std::mutex> hold(lock);
                boxes.push_back(text);
              }
              PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
              for (int i = 0; i < 500 && IsWindow(box); ++i) Sleep(10);
            }
            Sleep(10);
          }
        }) {}
  ~PopupAnswerer() {
    stop = true;
    t.join();
  }
  void Type(const char* text) {
    std::lock_guard<std::mutex> hold(lock);
    name = text;
  }
  std::vector<std::string> Boxes() {
    std::lock_guard<std::mutex> hold(lock);
    return boxes;
  }
};

// An update that the entries after the Region's entry refuse changes
// nothing, not even the name typed for it.
TEST_F(RegionCommands, RefusedUpdateKeepsTheRegionAsItWas) {
  PopupAnswerer answers;
  ASSERT_EQ(OpenSoundFile(a.c_str(), 0, 1), 0);
  SoundFileView.markBegin = 1000;
  SoundFileView.markEnd = 4000;
  answers.Type("Region | #001");
  ASSERT_EQ(CreateRegionFromMarkedSfArea(), 0);
  // The Region on track 1 at 0, another entry 500 frames after its end.
  const int track = MtInputTrackOfRow(0);
  ASSERT_EQ(GrowEdlTable(kTableMtEntries, 2, 0, track), 0);
  MtEntry* list = EdlTables.mt[track];
  std::memset(list, 0, 2 * sizeof *list);
  for (int i = 0; i < 2; i++) {
    list[i].kind = 3;
    list[i].region = 0;
    list[i].start = list[i].insertStart = i * 3500;
    list[i].end = i * 3500 + 3000;
    list[i].variSpeed = list[i].offset = -1;
  }
  EdlTables.mtCount[track] = 2;

  SoundFileView.markBegin = 0;
  SoundFileView.markEnd = 5000;   // 2000 frames longer: into the next entry
  SelectRegionInList(0);
  answers.Type("Renamed");
  EXPECT_EQ(UpdateRegionFromMarkedSfArea(), 1);
  ASSERT_EQ(answers.Boxes().size(), 1u);
  EXPECT_EQ(answers.Boxes()[0], "Sequence Entry Conflict!\nOperation Cancelled.");
  const RegionRecord& r = EdlTables.regions[0];
  EXPECT_STREQ(r.name, "Region | #001");
  EXPECT_EQ(r.start, 1000u);
  EXPECT_EQ(r.end, 4000u);
  EXPECT_EQ(list[0].end, 3000u);

  // Without the conflict the area is taken.
  SoundFileView.markEnd = 3400;
  EXPECT_EQ(UpdateRegionFromMarkedSfArea(), 0);
  EXPECT_EQ(r.end, 3400u);
  EXPECT_EQ(list[0].end, 3400u);
}

// Import appends the marked area to the chosen file: a file that exists
// gets no overwrite question, keeps what it holds and takes the area after
// the gap.
TEST_F(RegionCommands, ImportAppendsToAnExistingFileWithoutAnOverwriteQuestion) {
  PopupAnswerer answers;
  ASSERT_EQ(OpenSoundFile(a.c_str(), 0, 1), 0);
  SoundFileView.markBegin = 1000;
  SoundFileView.markEnd = 3000;
  const std::string dest = folder + "dest.wav";
  WavFixture held;
  held.frames = 10000;
  ASSERT_TRUE(WriteWavFile(dest, held));
  answers.Type("Imported");
  WhenWindowShows dialog("Import Destination File", [&](HWND d) {
    TypeFileNameAndOk(d, dest);
  });
  EXPECT_EQ(ImportMarkedSfAreaAsNewRegion(), 0);
  dialog.Stop();
  EXPECT_TRUE(answers.Boxes().empty()) << answers.Boxes()[0];
  ASSERT_EQ(EdlTables.regionCount, 1);
  const RegionRecord& r = EdlTables.regions[0];
  const uint32_t gap = 200 * 44100 / 1000;
  EXPECT_EQ(r.start, 10000u + gap);
  EXPECT_EQ(r.end, 10000u + gap + 2000);
}

TEST_F(RegionCommands, EdgeAdjustmentTrimsBothRegions) {
  int left = -1, right = -1;
  ASSERT_EQ(AddRegion(a.c_str(), "L", 1000, 9000, -1, &left), 0);
  ASSERT_EQ(AddRegion(b.c_str(), "R", 500, 3000, -1, &right), 0);
  // Later by 2000: the left Region can only grow 1000 to the file's end.
  MtEdgeAdjust = MtEdgeAdjustState{left, right, 2000, 2000, 1, nullptr, nullptr};
  ASSERT_EQ(TrimRegionsAtSplice(), 0);
  EXPECT_EQ(EdlTables.regions[left].end, 10000u);
  EXPECT_EQ(EdlTables.regions[right].start, 1500u);
  EXPECT_EQ(MtEdgeAdjust.rightAmount, 1000u);
  // Earlier by more than the right Region's start: limited to its start.
  MtEdgeAdjust = MtEdgeAdjustState{left, right, 3000, 3000, 0, nullptr, nullptr};
  ASSERT_EQ(TrimRegionsAtSplice(), 0);
  EXPECT_EQ(EdlTables.regions[right].start, 0u);
  EXPECT_EQ(EdlTables.regions[left].end, 8500u);
  // Exactly to zero length is refused and changes nothing.
  MtEdgeAdjust = MtEdgeAdjustState{-1, right, 3000, 3000, 1, nullptr, nullptr};
  MessageBoxCatcher boxes;
  EXPECT_EQ(TrimRegionsAtSplice(), 1);
  EXPECT_EQ(boxes.Last(), "Reduction Of Region To Zero Length Is Not Allowed!");
  EXPECT_EQ(EdlTables.regions[right].start, 0u);
}

// Entry k of a track's list, playing region from start (the list ends after it).
void PutEntry(int track, int k, int region, SamplePosition start) {
  MtEntry& e = EdlTables.mt[track][k];
  memset(&e, 0xFF, sizeof e);
  e.kind = 3;
  e.region = region;
  e.start = start;
  EdlTables.mtCount[track] = k + 1;
}

TEST_F(RegionCommands, TabWalksTheEntriesOfTheSelectedRegion) {
  for (int i = 0; i < kMtRowCount; i++) MtTrackOrder[i] = i;
  int r = -1, other = -1;
  ASSERT_EQ(AddRegion(a.c_str(), "r", 0, 100, -1, &r), 0);
  ASSERT_EQ(AddRegion(b.c_str(), "o", 0, 100, -1, &other), 0);
  PutEntry(3, 0, r, 9000);
  PutEntry(1, 0, other, 100);
  PutEntry(1, 1, r, 500);
  SelectRegionInList(r);
  LocateNextMtEntryOfRegion();
  EXPECT_EQ(MtCursor, 500u) << "row 1 comes first";
  LocateNextMtEntryOfRegion();
  EXPECT_EQ(MtCursor, 9000u);
  MtCursor = 1;
  LocateNextMtEntryOfRegion();
  EXPECT_EQ(MtCursor, 1u) << "after the last entry nothing more is found";
  SelectRegionInList(other);
  LocateNextMtEntryOfRegion();
  EXPECT_EQ(MtCursor, 100u) << "another Region starts from the top";
  for (int t = 0; t < kInputTracks; t++) EdlTables.mtCount[t] = 0;
}

TEST_F(RegionCommands, TabWalksTheRowsInTheMultiTrackDisplayOrder) {
  for (int i = 0; i < kMtRowCount; i++) MtTrackOrder[i] = i;
  int r = -1;
  ASSERT_EQ(AddRegion(a.c_str(), "r", 0, 100, -1, &r), 0);
  PutEntry(1, 0, r, 500);
  PutEntry(3, 0, r, 9000);
  // Track 3, track-selected, gathered to the top row (Shift+click on row 0's number box).
  TrackSelectFlags.flag[3] = 1;
  GatherSelectedTracks(0);
  TrackSelectFlags.flag[3] = 0;
  ASSERT_EQ(MtTrackOrder[0], 3);
  SelectRegionInList(r);
  LocateNextMtEntryOfRegion();
  EXPECT_EQ(MtCursor, 9000u) << "the top row shows track 3";
  LocateNextMtEntryOfRegion();
  EXPECT_EQ(MtCursor, 500u) << "track 1 is shown below it";
  for (int t = 0; t < kInputTracks; t++) EdlTables.mtCount[t] = 0;
  for (int i = 0; i < kMtRowCount; i++) MtTrackOrder[i] = i;
}

}  // namespace
