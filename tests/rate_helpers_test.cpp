// Rate scaling helpers and the rescaling of a session's lists to a new rate.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "engine/rate_helpers.h"

struct ScaleCase {
  uint32_t a, b, c, expected;
};

TEST(ScaleRounded, RoundsHalfUpWithSixtyFourBitProducts) {
  const ScaleCase cases[] = {
      {3, 2, 3, 5},                        // 4.5 rounds up
      {44100, 44100, 48000, 48000},
      {1024, 44100, 48000, 1115},          // meter block at 48 kHz: 1114.56
      {1024, 44100, 96000, 2229},
      {5, 0, 7, 5},                        // b = 0 returns a
      {123456, 48000, 48000, 123456},      // equal rates return a
      {1, 4, 1, 0},                        // 0.25 stays down
      {2, 4, 1, 1},                        // 0.5 rounds up
      {1, 3, 1, 1},                        // remainder 1 is the integer half of 3
      {7, 1, 3, 21},                       // b = 1: exact, no half to round
      {0xFFFFFFFFu, 2, 2, 0xFFFFFFFFu},
      {0xF0000000u, 96000, 48000, 0x78000000u},
      {0x7FFFFFFFu, 48000, 96000, 0xFFFFFFFEu},   // product above 32 bits
      {0xFFFFFFFFu, 0xFFFFFFFFu, 1, 1},
      {1, 0xFFFFFFFEu, 0x7FFFFFFEu, 0},           // just under one half
      {1, 0xFFFFFFFFu, 0x7FFFFFFFu, 1},           // the integer half of an odd b rounds up
      {1, 0xFFFFFFFEu, 0x7FFFFFFFu, 1},           // exactly one half
  };
  for (const ScaleCase& t : cases)
    EXPECT_EQ(ScaleRounded(t.a, t.b, t.c), t.expected) << t.a << " " << t.b << " " << t.c;
}

TEST(ScaleRounded, InverseDividesByTheThirdArgument) {
  const ScaleCase cases[] = {
      {44100, 200000000, 100000000, 88200},   // file rate times a vari-speed of 2
      {44100, 50000000, 100000000, 22050},
      {3, 3, 2, 5},
      {9, 5, 0, 9},                           // c = 0 returns a
      {9, 5, 5, 9},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {0xFFFFFFFFu, 3, 0xFFFFFFFFu, 3},
  };
  for (const ScaleCase& t : cases)
    EXPECT_EQ(ScaleRoundedInverse(t.a, t.b, t.c), t.expected) << t.a << " " << t.b << " " << t.c;
}

TEST(ScaleRounded, UpIsTheCeiling) {
  const ScaleCase cases[] = {
      {10, 10, 4, 25},
      {10, 10, 3, 34},
      {1000001, 1, 1000, 1001},     // a small remainder still rounds up
      {1, 1, 3, 1},                 // quotient 0 with a non-zero product
      {0, 5, 3, 0},
      {7, 9, 0, 7},                 // c = 0 returns a
      {7, 9, 9, 7},
      {100000000, 44100, 44100, 100000000},
      {100000000, 1000, 999, 100100101},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  for (const ScaleCase& t : cases)
    EXPECT_EQ(ScaleRoundedUp(t.a, t.b, t.c), t.expected) << t.a << " " << t.b << " " << t.c;
}

// A small session: Regions with their lengths and file rates, two tracks,
// automation, locate points and cues.
struct RegionFixture {
  uint32_t frames, rate;   // rate 0: no sound file
};
static std::vector<RegionFixture> FixtureRegions;
static std::vector<int32_t> ReleasedRegions;
static int FixtureRegionSource(int32_t region, uint32_t* frames, uint32_t* rate) {
  if (region < 0 || region >= (int32_t)FixtureRegions.size() || FixtureRegions[region].rate == 0) return 1;
  *frames = FixtureRegions[region].frames;
  *rate = FixtureRegions[region].rate;
  return 0;
}
static void FixtureRelease(int32_t region) { ReleasedRegions.push_back(region); }

struct SessionFixture {
  std::vector<int32_t> track[2];
  std::vector<int32_t> automation;
  uint32_t locate[kLocatePointCount];
  std::vector<uint8_t> cues;
  SessionPositionLists lists;

  void AddEntry(int t, int32_t region, uint32_t start, uint32_t end, int32_t in = 0, int32_t out = 0, int32_t variSpeed = -1) {
    std::vector<int32_t> e(kMtEntryWords, -1);
    e[0] = 3;
    e[kMtEntryRegion] = region;
    e[kMtEntryStartWord] = (int32_t)start;
    e[kMtEntryEnd] = (int32_t)end;
    e[kMtEntrySoftEdgeIn] = in;
    e[kMtEntrySoftEdgeOut] = out;
    e[kMtEntryVariSpeed] = variSpeed;
    track[t].insert(track[t].end(), e.begin(), e.end());
  }
  void AddAutomation(uint32_t position) {
    std::vector<int32_t> e(kAutomationEntryWords, -1);
    e[0] = 5;
    e[kAutomationEntryPosition] = (int32_t)position;
    automation.insert(automation.end(), e.begin(), e.end());
  }
  void AddCue(uint32_t position) {
    std::vector<uint8_t> c(kControlTrackEntryBytes, 0xFF);
    int32_t kind = 4;
    memcpy(c.data(), &kind, 4);
    memcpy(c.data() + kControlTrackEntryPositionOffset, &position, 4);
    cues.insert(cues.end(), c.begin(), c.end());
  }
  SessionPositionLists* Lists() {
    memset(&lists, 0, sizeof lists);
    for (int t = 0; t < 2; t++) {
      lists.mtEntries[t] = track[t].empty() ? nullptr : track[t].data();
      lists.mtEntryCounts[t] = (int32_t)(track[t].size() / kMtEntryWords);
    }
    lists.automation[5] = automation.empty() ? nullptr : automation.data();
    lists.automationCounts[5] = (int32_t)(automation.size() / kAutomationEntryWords);
    lists.locatePoints = locate;
    lists.cues = cues.empty() ? nullptr : cues.data();
    lists.cueCount = (int32_t)(cues.size() / kControlTrackEntryBytes);
    lists.regionSource = FixtureRegionSource;
    lists.releaseRegionRam = FixtureRelease;
    return &lists;
  }
  uint32_t Field(int t, int entry, int field) { return (uint32_t)track[t][(size_t)entry * kMtEntryWords + field]; }
  uint32_t CuePosition(int i) {
    uint32_t p;
    memcpy(&p, cues.data() + (size_t)i * kControlTrackEntryBytes + kControlTrackEntryPositionOffset, 4);
    return p;
  }
};

class RescaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FixtureRegions = {{44100, 44100}, {44100 * 3 + 1, 44100}, {1000, 0}, {96000, 96000}};
    ReleasedRegions.clear();
    for (uint32_t& p : s.locate) p = kNoPosition;
  }
  SessionFixture s;
};

TEST_F(RescaleTest, ButtedEntriesStayButtedAndLengthsComeFromTheirFiles) {
  // Entry 0 of 1 s, entry 1 butted to it; their rescaled starts would round
  // apart (44101 x 48000 / 44100 = 48001.09 but 44100 -> 48000 + 0).
  s.AddEntry(0, 0, 1, 44101);
  s.AddEntry(0, 1, 44101, 44101 + 44100 * 3 + 1);
  s.AddEntry(0, 0, 300000, 344100);                   // after a gap
  s.AddEntry(0, 2, 400000, 401000);                   // missing sound file
  s.AddEntry(0, 0, 500000, 522050, 0, 0, 200000000);  // vari-speed 2: half length
  ASSERT_EQ(RescaleSessionLists(s.Lists(), -1, -1, 44100, 48000), 0);
  EXPECT_EQ(s.Field(0, 0, kMtEntryStartWord), 1u);
  EXPECT_EQ(s.Field(0, 0, kMtEntryEnd), 1u + 48000);
  EXPECT_EQ(s.Field(0, 1, kMtEntryStartWord), 1u + 48000);           // butted
  EXPECT_EQ(s.Field(0, 1, kMtEntryEnd), 1u + 48000 + 144001);   // 132301 frames at 48 kHz
  EXPECT_EQ(s.Field(0, 2, kMtEntryStartWord), ScaleRounded(300000, 44100, 48000));
  EXPECT_EQ(s.Field(0, 2, kMtEntryEnd), ScaleRounded(300000, 44100, 48000) + 48000);
  EXPECT_EQ(s.Field(0, 3, kMtEntryEnd) - s.Field(0, 3, kMtEntryStartWord), 1000u);   // keeps its frames
  EXPECT_EQ(s.Field(0, 4, kMtEntryEnd) - s.Field(0, 4, kMtEntryStartWord), 24000u);
}

TEST_F(RescaleTest, SoftEdgesScaleAndDropTheRegionRamCopies) {
  s.AddEntry(1, 3, 0, 44100, 441, 0);
  s.AddEntry(1, 0, 88200, 132300);
  ASSERT_EQ(RescaleSessionLists(s.Lists(), -1, -1, 44100, 88200), 0);
  EXPECT_EQ(s.Field(1, 0, kMtEntrySoftEdgeIn), 882u);
  EXPECT_EQ(s.Field(1, 0, kMtEntrySoftEdgeOut), 0u);
  EXPECT_EQ(s.Field(1, 0, kMtEntryEnd), 88200u);   // 96000 frames at 96 kHz = 1 s
  ASSERT_EQ(ReleasedRegions.size(), 1u);
  EXPECT_EQ(ReleasedRegions[0], 3);
}

TEST_F(RescaleTest, AutomationLocatePointsAndCuesScaleAndUnsetPointsStayUnset) {
  s.AddAutomation(0);
  s.AddAutomation(44100);
  s.AddAutomation(3);
  s.locate[0] = 22050;
  s.locate[7] = 3;
  s.AddCue(441000);
  ASSERT_EQ(RescaleSessionLists(s.Lists(), -1, -1, 44100, 48000), 0);
  EXPECT_EQ((uint32_t)s.automation[kAutomationEntryPosition], 0u);
  EXPECT_EQ((uint32_t)s.automation[kAutomationEntryWords + kAutomationEntryPosition], 48000u);
  EXPECT_EQ((uint32_t)s.automation[2 * kAutomationEntryWords + kAutomationEntryPosition], 3u);
  EXPECT_EQ(s.locate[0], 24000u);
  EXPECT_EQ(s.locate[7], 3u);
  EXPECT_EQ(s.locate[1], kNoPosition);
  EXPECT_EQ(s.locate[29], kNoPosition);
  EXPECT_EQ(s.CuePosition(0), 480000u);
}

TEST_F(RescaleTest, OneTrackLeavesTheOtherTracksAndChannels) {
  s.AddEntry(0, 0, 1000, 45100);
  s.AddEntry(1, 0, 1000, 45100);
  s.AddAutomation(1000);
  ASSERT_EQ(RescaleSessionLists(s.Lists(), 1, 1, 44100, 48000), 0);
  EXPECT_EQ(s.Field(0, 0, kMtEntryStartWord), 1000u);
  EXPECT_EQ(s.Field(1, 0, kMtEntryStartWord), ScaleRounded(1000, 44100, 48000));
  EXPECT_EQ((uint32_t)s.automation[kAutomationEntryPosition], 1000u);   // channel 5 untouched
}

TEST_F(RescaleTest, AChangePastTheTimelineEndIsRefusedAndChangesNothing) {
  // Everything fits but one late cue, one late automation point or one late
  // entry end: each alone refuses the change.
  for (int late = 0; late < 4; late++) {
    SessionFixture f;
    for (uint32_t& p : f.locate) p = kNoPosition;
    f.AddEntry(0, 0, 1000, 45100, 100, 100);
    f.AddAutomation(2000);
    f.AddCue(5000);
    f.locate[2] = 7000;
    uint32_t lateAt = 0x80000000u;   // doubles to 0x100000000
    if (late == 0) f.AddEntry(1, 2, lateAt - 1000, lateAt);
    if (late == 1) f.AddAutomation(lateAt);
    if (late == 2) f.AddCue(lateAt);
    if (late == 3) f.locate[4] = lateAt;
    SessionFixture before = f;
    ReleasedRegions.clear();
    EXPECT_EQ(CheckSessionListsRescale(f.Lists(), -1, -1, 48000, 96000), 1) << late;
    EXPECT_EQ(RescaleSessionLists(f.Lists(), -1, -1, 48000, 96000), 1) << late;
    EXPECT_EQ(f.track[0], before.track[0]);
    EXPECT_EQ(f.track[1], before.track[1]);
    EXPECT_EQ(f.automation, before.automation);
    EXPECT_EQ(f.cues, before.cues);
    EXPECT_EQ(0, memcmp(f.locate, before.locate, sizeof f.locate));
    EXPECT_TRUE(ReleasedRegions.empty());
  }
  // Up to the timeline end is allowed.
  SessionFixture edge;
  for (uint32_t& p : edge.locate) p = kNoPosition;
  edge.locate[0] = kTimelineEnd / 2;
  EXPECT_EQ(RescaleSessionLists(edge.Lists(), -1, -1, 48000, 96000), 0);
  EXPECT_EQ(edge.locate[0], kTimelineEnd);
}

TEST_F(RescaleTest, EqualRatesChangeNothing) {
  s.AddEntry(0, 1, 44101, 44101 + 5);   // a length that does not match the Region
  EXPECT_EQ(RescaleSessionLists(s.Lists(), -1, -1, 48000, 48000), 0);
  EXPECT_EQ(s.Field(0, 0, kMtEntryEnd), 44106u);
}

TEST(AutomationHelpers, FindLastInRangeAndScaleAfterPosition) {
  std::vector<int32_t> list;
  for (uint32_t p : {100u, 200u, 300u, 400u, 500u}) {
    std::vector<int32_t> e(kAutomationEntryWords, -1);
    e[0] = 5;
    e[kAutomationEntryPosition] = (int32_t)p;
    list.insert(list.end(), e.begin(), e.end());
  }
  int32_t n = 5;
  EXPECT_EQ(FindLastAutomationIndexInList(list.data(), n, 200, 400), 3);
  EXPECT_EQ(FindLastAutomationIndexInList(list.data(), n, 401, 499), -1);
  EXPECT_EQ(FindLastAutomationIndexInList(list.data(), 0, 0, 1000), -1);
  EXPECT_EQ(FindLastAutomationIndexInList(list.data(), n, 500, 500), 4);
  // Entries 1-3 at or after 200 stretch by 2; entry 0 is before, entry 4 after the last index.
  ScaleAutomationListAfterPosition(list.data(), n, 200, 3, 200000000, 100000000);
  auto at = [&](int i) { return (uint32_t)list[(size_t)i * kAutomationEntryWords + kAutomationEntryPosition]; };
  EXPECT_EQ(at(0), 100u);
  EXPECT_EQ(at(1), 200u);
  EXPECT_EQ(at(2), 400u);
  EXPECT_EQ(at(3), 600u);
  EXPECT_EQ(at(4), 500u);
  // Nothing for b = c, a last index of -1 or one not below the count.
  ScaleAutomationListAfterPosition(list.data(), n, 0, 4, 7, 7);
  ScaleAutomationListAfterPosition(list.data(), n, 0, -1, 2, 1);
  ScaleAutomationListAfterPosition(list.data(), n, 0, 5, 2, 1);
  EXPECT_EQ(at(4), 500u);
}

TEST(RescaleSessionToRate, TheSessionStandInHasNothingToRefuse) {
  EXPECT_EQ(CheckSessionRescaleToRate(-1, 44100, 192000), 0);
  EXPECT_EQ(RescaleSessionToRate(-1, 44100, 192000), 0);
}
