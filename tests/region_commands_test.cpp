// Region commands from the SoundFile view's marked area and the Region
// side of a MultiTrack edge adjustment.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "session/edl_tables.h"
#include "session/region_table.h"
#include "session/session_format.h"
#include "editing/mt_entry_edit_commands.h"
#include "session/sound_file_table.h"
#include "session/views_and_buffers.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

struct RegionCommands : ::testing::Test {
  std::string folder, a, b;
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

TEST_F(RegionCommands, TabWalksTheEntriesOfTheSelectedRegion) {
  for (int i = 0; i < 39; i++) SessionLayout.mtTrackOrder[i] = i;
  SessionLayout.rows = 39;
  int r = -1, other = -1;
  ASSERT_EQ(AddRegion(a.c_str(), "r", 0, 100, -1, &r), 0);
  ASSERT_EQ(AddRegion(b.c_str(), "o", 0, 100, -1, &other), 0);
  auto put = [](int track, int k, int region, SamplePosition start) {
    MtEntry& e = EdlTables.mt[track][k];
    memset(&e, 0xFF, sizeof e);
    e.kind = 3;
    e.region = region;
    e.start = start;
    EdlTables.mtCount[track] = k + 1;
  };
  put(3, 0, r, 9000);
  put(1, 0, other, 100);
  put(1, 1, r, 500);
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

}  // namespace
