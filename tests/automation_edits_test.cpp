// Automation edits over the marked area on fixture lists of a named session:
// delete, move across and within tracks, snap, stretch, slopes, offset
// apply, fades and the fader nudge; and the undo step each saves first.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "engine/engine_state.h"
#include "mixer/automation_edits.h"
#include "mixer/automation_slopes_and_fades.h"
#include "mixer/mixer_setter.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/session_format.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "tests/support/undo_test_session.h"

namespace {

struct Point { uint32_t position; int dataType; int value; };

class AutomationEditsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartUndoTestSession(&s_, "automation-edits", 10);
    CurrentEngineState = kEngineIdle;
    AutomationMode = 1;
    AutomationWriteEnabled = ViewFilterMode = OffsetMode = RelativeOffsetMode = 0;
    AutomationTypeFilter = {-1, -1, -1, -1, -1};
    for (int r = 0; r < kMtRowCount; r++) MtTrackOrder[r] = r;
    std::memset(&TrackSelectFlags, 0, sizeof TrackSelectFlags);
    HotTrackRow = 2;
    MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
    Working.faderSlope = 1000;
    Working.panSlope = 1324;
  }
  void TearDown() override {
    AutomationMode = 0;
    EndUndoTestSession();
  }
  void Fill(int channel, const std::vector<Point>& points) {
    for (const Point& p : points)
      ASSERT_EQ(AppendAutomationEntry(-1, channel, p.position, 0, p.dataType, p.value, 0, 400, 1), 0);
  }
  std::vector<Point> ListOf(int channel) {
    int32_t n;
    AutomationEntry* l = AutomationListOf(channel, &n);
    std::vector<Point> out;
    for (int i = 0; i < n; i++) out.push_back({l[i].position, l[i].dataType, l[i].value});
    EXPECT_TRUE(n == 0 || l[n].kind == -1);
    return out;
  }
  UndoTestSession s_;
};

bool operator==(const Point& a, const Point& b) {
  return a.position == b.position && a.dataType == b.dataType && a.value == b.value;
}
std::ostream& operator<<(std::ostream& o, const Point& p) {
  return o << "{" << p.position << ", " << p.dataType << ", " << p.value << "}";
}

TEST_F(AutomationEditsTest, StretchingTheEndOrTheStartScalesThePositionsAndOneUndoRestoresThem) {
  Fill(2, {{0, kInFader, 300}, {5000, kInFader, 200}, {10000, kInFader, 100}, {15000, kInPan, 10}});
  const std::vector<Point> before = ListOf(2);
  MtMarkedArea.markIn = 0;
  MtMarkedArea.markOut = 10000;
  MtCursor = 9000;
  BeginStretchAutomation(0);   // the end edge is nearer the cursor
  MtCursor = 20000;
  FinishStretchAutomation();
  EXPECT_EQ(ListOf(2), (std::vector<Point>{{0, kInFader, 300}, {10000, kInFader, 200}, {15000, kInPan, 10},
                                           {20000, kInFader, 100}}));
  EXPECT_EQ(MtMarkedArea.markOut, 20000u);
  UndoEdl(1);
  EXPECT_EQ(ListOf(2), before);

  EXPECT_EQ(StretchAutomationRange(2, -1, -1, 0, 10000, 5000, 0), 0);   // the start moved to 5000
  EXPECT_EQ(ListOf(2), (std::vector<Point>{{5000, kInFader, 300}, {7500, kInFader, 200}, {10000, kInFader, 100},
                                           {15000, kInPan, 10}}));
}

TEST_F(AutomationEditsTest, SnappingTheEndEarlierStopsAtZeroAndMovesTheMarks) {
  Fill(2, {{100000, kInFader, 1}, {150000, kInFader, 2}, {200000, kInFader, 3}, {250000, kInFader, 4}});
  MtMarkedArea.markIn = 100000;
  MtMarkedArea.markOut = 200000;
  MtCursor = 50000;
  MoveCopyMarkedAutomation(0, -1, 1);
  EXPECT_EQ(ListOf(2), (std::vector<Point>{{0, kInFader, 1}, {50000, kInFader, 2}, {100000, kInFader, 3},
                                           {250000, kInFader, 4}}));
  EXPECT_EQ(MtMarkedArea.markIn, 0u);
  EXPECT_EQ(MtMarkedArea.markOut, 100000u);
}

TEST_F(AutomationEditsTest, MovesAcrossTracksNeedOneChannelTypeAndCopiesKeepTheSource) {
  Fill(2, {{1000, kInFader, 1}, {2000, kInPan, 2}, {9000, kInFader, 3}});
  EXPECT_EQ(MoveCopyAutomationRange(25, -1, -1, -1, 0, 5000, 2, -1, 0, 0, 0), 1);   // input to Rtn
  EXPECT_EQ(ListOf(25).size(), 0u);
  EXPECT_EQ(MoveCopyAutomationRange(4, -1, -1, -1, 0, 5000, 2, -1, 100, 0, 1), 0);   // copy, 100 later
  EXPECT_EQ(ListOf(4), (std::vector<Point>{{1100, kInFader, 1}, {2100, kInPan, 2}}));
  EXPECT_EQ(ListOf(2).size(), 3u);
  EXPECT_EQ(MoveCopyAutomationRange(5, -1, -1, -1, 0, 5000, 2, -1, 0, 0, 0), 0);     // move
  EXPECT_EQ(ListOf(2), (std::vector<Point>{{9000, kInFader, 3}}));
  EXPECT_EQ(ListOf(5).size(), 2u);
}

TEST_F(AutomationEditsTest, ClearMarkedFollowsTheFilterOnItsChannelTypeOnly) {
  Fill(2, {{1000, kInFader, 1}, {1000, kInPan, 2}, {3000, kInFader, 3}, {8000, kInFader, 4}});
  Fill(26, {{1000, kRtnFader, 5}, {2000, kRtnPan, 6}});
  MtMarkedArea.markIn = 500;
  MtMarkedArea.markOut = 5000;
  ViewFilterMode = 1;
  AutomationTypeFilter = {kInFader, kMixerInput, -1, -1, -1};
  OneShotCtrl = true;   // every track
  ClearMarkedAutomation(IsKeyDown(VK_CONTROL));
  EXPECT_EQ(ListOf(2), (std::vector<Point>{{1000, kInPan, 2}, {8000, kInFader, 4}}));
  EXPECT_EQ(ListOf(26).size(), 0u);
  ViewFilterMode = 0;
}

TEST_F(AutomationEditsTest, SlopesToTheNextEntryAndTheOffsetApply) {
  Fill(2, {{100, kInFader, 300}, {100, kInPan, 10}, {400, kInFader, 390}});
  EXPECT_EQ(SetSlopeInRange(2, -1, -1, 0, 1000, -1), 0);
  int32_t n;
  AutomationEntry* l = AutomationListOf(2, &n);
  EXPECT_EQ(l[0].slope, 1);
  EXPECT_EQ(l[1].slope, 300);
  EXPECT_EQ(l[2].slope, 1);   // the last keeps its slope

  // Offset Mode: the fader raised 8 steps, then applied over the marked area
  std::memcpy(MixerParams.trimSnapshot, MixerParams.live, sizeof MixerParams.live);
  MixerParams.live[2][kInFader] += 8;
  MtMarkedArea.markIn = 50;
  MtMarkedArea.markOut = 1000;
  OffsetAutomationFromMixerMoves(0);
  EXPECT_EQ(l[0].value, 308);
  EXPECT_EQ(l[2].value, 398);
  AutomationEntry* e = &l[2];
  e->value = 399;
  MixerParams.live[2][kInFader] += 8;   // again: each entry held to its own maximum
  OffsetAutomationFromMixerMoves(0);
  EXPECT_EQ(l[2].value, 400);
}

// Without a marked area (mark in equal to mark out) the slope change does
// nothing, also to the entries at that one position.
TEST_F(AutomationEditsTest, ChangingTheSlopesWithoutAMarkedAreaChangesNothing) {
  Fill(2, {{0, kInFader, 300}, {0, kInPan, 10}});
  int32_t n;
  AutomationEntry* l = AutomationListOf(2, &n);
  l[0].slope = l[1].slope = 500;
  OneShotShift = true;   // slopes to the next entry: no prompt
  ChangeSlopeOfMarkedAutomation();
  OneShotShift = false;
  EXPECT_EQ(l[0].slope, 500);
  EXPECT_EQ(l[1].slope, 500);
}

TEST_F(AutomationEditsTest, SlopeMillisecondsConvertAtTheSessionRate) {
  struct { uint32_t ms; int32_t frames; } cases[] = {{20, 961}, {0, 1}, {20833, 999985}, {30000, 999999}};
  for (auto& c : cases) EXPECT_EQ(SlopeFramesOfMs(c.ms, 48000), c.frames) << c.ms;
  EXPECT_EQ(SlopeMsOfFrames(1000, 48000), 20u);
}

TEST_F(AutomationEditsTest, AFadeRunsTwoStepsAPointToJustBeforeTheNextChange) {
  SessionSampleRate = 48000;
  Fill(2, {{10000, kInFader, 320}, {106000, kInFader, 200}});
  MtCursor = 10000;
  FadeToNextAutomationEntry(0);
  std::vector<Point> l = ListOf(2);
  ASSERT_EQ(l.size(), 61u);   // 60 fade points (the first merged with the entry at the cursor) and the next change
  for (int i = 0; i < 60; i++) EXPECT_EQ(l[i].value, 320 - 2 * i) << i;
  EXPECT_EQ(l[0].position, 10000u);
  EXPECT_EQ(l[60].position, 106000u);
  EXPECT_EQ(l[60].value, 200);
  // the level curve spaces them: point 1 at curve(100 / 60) = 190 + 0.67 x 188
  // = 315 of 10000 of the way, far apart at first and close near the end
  EXPECT_EQ(l[1].position, 10000u + 3024u);
  EXPECT_GT(l[2].position - l[1].position, l[59].position - l[58].position);
  EXPECT_LT(l[59].position, 106000u);

  const size_t before = ListOf(2).size();
  Fill(3, {{0, kInFader, 201}, {1000, kInFader, 200}});
  HotTrackRow = 3;
  MtCursor = 0;
  FadeToNextAutomationEntry(0);   // values differing by 1: nothing
  EXPECT_EQ(ListOf(3).size(), 2u);
  EXPECT_EQ(ListOf(2).size(), before);
}

TEST_F(AutomationEditsTest, NudgingAFaderAtItsTopStillWritesAnEntry) {
  MixerParams.live[2][kInFader] = 400;
  AutomationWriteEnabled = 1;
  MtCursor = 777;
  NudgeFaderWithAutomation(2, 0);
  EXPECT_EQ(MixerParams.live[2][kInFader], 400);
  std::vector<Point> l = ListOf(2);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0], (Point{777, kInFader, 400}));
}


TEST_F(AutomationEditsTest, AnXYPanFadeMovesTheLargerHalfTwoAStepAndTheOtherInThousandths) {
  SessionSampleRate = 48000;
  const int32_t from = (100 << 16) | 200, to = (140 << 16) | 170;   // X +40, Y -30
  Fill(2, {{0, kInXYPan, from}, {48000, kInXYPan, to}});
  ViewFilterMode = 1;
  AutomationTypeFilter = {kInXYPan, kMixerInput, -1, -1, -1, -1, -1};
  MtCursor = 0;
  FadeToNextAutomationEntry(0);
  std::vector<Point> l = ListOf(2);
  ASSERT_EQ(l.size(), 21u);   // 20 steps; the points at 0 and 48000 take the old entries' places
  for (int i = 0; i <= 20; i++) {
    const int x = 100 + 2 * i, y = 200 - (3 * i) / 2;   // Y moves 1.5 a step, the thousandths carried
    EXPECT_EQ(l[i], (Point{2400u * i, kInXYPan, (x << 16) | y})) << i;
  }
  int32_t n;
  AutomationEntry* e = AutomationListOf(2, &n);
  EXPECT_EQ(e[5].slope, 1324);   // the default pan slope
  EXPECT_EQ(e[5].live, 1);

  // Shift+F on a track with no XY entries rises from the corner to the centre
  HotTrackRow = 3;
  MixerParams.staticMix[3][kInXYPan] = (320 << 16) | 320;
  MtCursor = 0;
  FadeToNextAutomationEntry(1);
  l = ListOf(3);
  ASSERT_EQ(l.size(), 81u);
  EXPECT_EQ(l[0].value, 0);
  EXPECT_EQ(l[80], (Point{96000, kInXYPan, (160 << 16) | 160}));
  ViewFilterMode = 0;
}

}  // namespace
