// Zero-cross snapping: the nearest quietest frame of a window, and the
// MultiTrack cursor snapped through the HotTrack's own entry on a real file,
// with the window cut at the entry's edges.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "editing/mt_zoom_and_marks.h"
#include "engine/zero_cross.h"
#include "resources/resource_ids.h"
#include "session/region_table.h"
#include "shell/preferences.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"

using namespace rendertest;

namespace {

// Frames whose level is the given value (left = right = level).
std::vector<AudioFrame> Levels(std::initializer_list<int32_t> levels) {
  std::vector<AudioFrame> f;
  for (int32_t v : levels) f.push_back(AudioFrame{v, -v});
  return f;
}

}  // namespace

TEST(ZeroCross, TheNearestQuietestFrameWinsAndTheLaterOneOnATie) {
  struct Case {
    std::vector<AudioFrame> frames;
    int32_t cursor, want;
    const char* what;
  } cases[] = {
      {Levels({9, 9, 1, 9, 9}), 2, 0, "already on the quietest frame"},
      {Levels({9, 1, 9, 9, 1, 9}), 3, 1, "equally quiet, nearer forward"},
      {Levels({9, 5, 9, 5, 9}), 2, 1, "equally quiet at the same distance: the later"},
      {Levels({0, 9, 9, 2, 9}), 2, 1, "the window's first frame is not examined"},
      {Levels({9, 1, 9, 9, 9, 9, 2}), 4, -3, "quieter backward wins over a nearer forward"},
      {Levels({9, 3, 3, 9, 9}), 4, -2, "ties keep the frame nearer the cursor"},
      {std::vector<AudioFrame>{{-8388608, 8388607}, {5, 5}, {-4, -4}}, 1, 1, "levels of full-scale frames"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindNearestZeroCross(c.frames.data(), (int32_t)c.frames.size(), c.cursor), c.want) << c.what;
}

TEST(ZeroCross, TheMultiTrackCursorSnapsInsideItsEntryOnly) {
  ResetRenderSession();
  const std::string folder = FreshScratchFolder("zerocross");
  // A file of level 1000 with a quiet frame at file frame 900 (before the
  // Region's start) and a less quiet one at 1100.
  WavFixture f;
  f.frames = 20000;
  for (uint32_t i = 0; i < f.frames; i++) {
    int16_t v = i == 900 ? 0 : i == 1100 ? 3 : i == 1700 ? 4 : 1000;
    f.samples.push_back(v);
    f.samples.push_back(-v);
  }
  ASSERT_TRUE(WriteWavFile(folder + "z.wav", f));
  int region = -1;
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(AddRegion((folder + "z.wav").c_str(), "Z", 1000, 20000, -1, &region), 0) << boxes.Last();
  }
  HotTrackRow = 3;
  ASSERT_EQ(InsertMtEntry(-1, 3, 5000, region, 0, 0, 0, 0, 0, -1, -1, -1, 1), 0);
  // 300 frames after the entry's start: only those 300 are searched
  // backwards, so the frame at 900 (outside the entry) is not found.
  SnapMtCursorToZeroCross(5300);
  EXPECT_EQ(MtCursor, 5100u);
  // The quieter frame 600 before wins over the cursor's own.
  SnapMtCursorToZeroCross(5000 + 700);
  EXPECT_EQ(MtCursor, 5100u) << "quieter at 1100 than at 1700, within 800 before";
  // Outside every entry the cursor stays.
  MtCursor = 123;
  SnapMtCursorToZeroCross(30000);
  EXPECT_EQ(MtCursor, 123u);
  SnapMtCursorToZeroCross(4000);
  EXPECT_EQ(MtCursor, 123u);
  // With the option for edits on, B and E snap the cursor before they mark.
  struct Mark { bool out; int zeroCross; SamplePosition cursor, want; };
  const Mark marks[] = {{false, 1, 5300, 5100}, {true, 1, 5700, 5100}, {false, 0, 5300, 5300}, {true, 0, 5700, 5700}};
  for (const Mark& m : marks) {
    Prefs.autoZeroCross = m.zeroCross;
    MtMarkedArea = MtMarkedAreaRecord();
    MtCursor = m.cursor;
    if (m.out) SetMarkOutAtCursor(0);
    else SetMarkInAtCursor(0);
    EXPECT_EQ(m.out ? MtMarkedArea.markOut : MtMarkedArea.markIn, m.want) << m.out << m.zeroCross;
  }
  Prefs.autoZeroCross = 0;
}

TEST(ZeroCross, TheOptionTogglesWithItsMenuCheck) {
  Prefs.autoZeroCross = 0;
  ToggleAutoZeroCross();
  EXPECT_EQ(Prefs.autoZeroCross, 1);
  ToggleAutoZeroCross();
  EXPECT_EQ(Prefs.autoZeroCross, 0);
}
