// Vari-speed, vari-pitch, sweeps, offset and reverse of MT entries: the prompt
// texts both ways, the length change and its push or pull of the following
// entries, the conflict question, sweeps (including the faults of a tiny
// difference and a marked area that starts at the entry) and the upgrade of
// ratios in the older scale.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "editing/entry_speed_and_offset.h"
#include "editing/mt_entry_operations.h"
#include "engine/engine_state.h"
#include "engine/track_streams.h"
#include "mixer/automation_entries.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/region_table.h"
#include "session/session_format.h"
#include "session/sound_file_table.h"
#include "session/tempo_map.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/text_entry.h"
#include "tests/support/scripted_text_entry.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

TEST(VariSpeedText, ParseAndFormat) {
  struct { const char* typed; int32_t ratio; const char* shown; } percent[] = {
      {"150", 150000000, "150.0000"}, {"99.5", 99500000, "99.5000"}, {"99.1234", 99123400, "99.1234"},
      {"300", 200000000, "200.0000"}, {"10", 50000000, "50.0000"}, {"100", 100000000, "100.0000"},
      {"99999999", 200000000, "200.0000"},
  };
  for (const auto& c : percent) {
    int32_t r = 0;
    ASSERT_EQ(ParseVariSpeedPercent(c.typed, &r), 1) << c.typed;
    EXPECT_EQ(r, c.ratio) << c.typed;
    char text[32];
    FormatVariSpeedPercent(r, text, sizeof text, 0);
    EXPECT_STREQ(text, c.shown);
  }
  int32_t r = 7;
  EXPECT_EQ(ParseVariSpeedPercent("abc", &r), 0);
  EXPECT_EQ(r, 7);
  char text[32];
  FormatVariSpeedPercent(-1, text, sizeof text, 1);
  EXPECT_STREQ(text, "100.0000 %");

  struct { const char* typed; int32_t ratio; const char* shown; } pitch[] = {
      {"-1.50", 91850000, "-01.50"}, {"+12", 200000000, "+12.00"}, {"-13", 50000000, "-12.00"},
      {"0", 100000000, "+00.00"}, {"1.5", 109000000, "+01.50"}, {"+2.25", 113700000, "+02.25"},
      {"-12", 50000000, "-12.00"}, {"-0.5", 97250000, "-00.50"},
  };
  for (const auto& c : pitch) {
    int32_t v = 0;
    ASSERT_EQ(ParseVariPitchSemitones(c.typed, &v), 1) << c.typed;
    EXPECT_EQ(v, c.ratio) << c.typed;
    FormatVariPitchSemitones(v, text, sizeof text, 0);
    EXPECT_STREQ(text, c.shown) << c.typed;
  }
  EXPECT_EQ(ParseVariPitchSemitones("-", &r), 0);
  FormatVariPitchSemitones(-1, text, sizeof text, 1);
  EXPECT_STREQ(text, "+00.00 SemiTones");
}

std::deque<int> BoxAnswers;
std::vector<std::string> BoxTexts;
int ScriptedBox(const char* text, int) {
  BoxTexts.push_back(text);
  int a = BoxAnswers.empty() ? kMbResultNo : BoxAnswers.front();
  if (!BoxAnswers.empty()) BoxAnswers.pop_front();
  return a;
}

struct EntrySpeed : ::testing::Test {
  int region = -1, shortRegion = -1;
  std::string file;
  TimePopupTable savedPopups;
  int (*savedMessage)(const char*, int) = VariSpeedMessage;
  void SetUp() override {
    ResetSessionTables();
    SessionSampleRate = 44100;
    CurrentEngineState = kEngineIdle;
    for (int r = 0; r < kMtRowCount; r++) MtTrackOrder[r] = r, MtDirtyRows[r] = 0;
    HotTrackRow = 0;
    MtCursor = 0;
    MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
    MtNoPromptFlag = MtRedrawSuspendCount = MtSelectMode = 0;
    UndoSuppressionCount = 0;
    const std::string folder = FreshScratchFolder("entryspeed");
    WavFixture f;
    f.frames = 441000;   // 10 s
    file = folder + "ten.wav";
    WriteWavFile(file, f);
    ASSERT_EQ(AddRegion(file.c_str(), "Ten", 0, 441000, -1, &region), 0);
    ASSERT_EQ(AddRegion(file.c_str(), "One", 0, 44100, -1, &shortRegion), 0);
    VariSpeedMessage = ScriptedBox;
    BoxAnswers.clear();
    BoxTexts.clear();
    savedPopups = TimePopups;
    TimePopups.textEntry = ScriptedTextEntry;
    ScriptedTexts.clear();
  }
  void TearDown() override {
    TimePopups = savedPopups;
    VariSpeedMessage = savedMessage;
    CloseSoundFileHandles();
  }
  static void Add(SamplePosition at, int r) { ASSERT_EQ(AddMtEntry(-1, 0, at, r, 0, 0, 0, 0, 0, -1, -1, -1, 1), 0); }
  static MtEntry& At(int i) { return EdlTables.mt[0][i]; }
  static MtEntryInfo Info(int i) {
    MtEntryInfo info;
    info.index = i;
    GetMtEntryByIndex(-1, 0, &info);
    return info;
  }
};

TEST_F(EntrySpeed, DoubleSpeedPullsTheChainAndTypedSpeedIsOneUndoStep) {
  Add(0, region);
  Add(441000, shortRegion);
  Add(441000 + 44100, shortRegion);
  Add(600000, shortRegion);   // behind a gap: stays
  MtEntryInfo e = Info(0);
  ScriptedTexts = {"200"};
  PromptVariSpeed(&e, 0);
  EXPECT_STREQ(EdlUndoLabel, "_Set-MT-Entry-Vari-Speed-Factor");
  EXPECT_EQ(At(0).end, 220500u);
  EXPECT_EQ(At(0).variSpeed, 200000000);
  EXPECT_EQ(At(1).start, 220500u);
  EXPECT_EQ(At(2).start, 220500u + 44100);
  EXPECT_EQ(At(3).start, 600000u);
  EXPECT_TRUE(BoxTexts.empty());
  // Clearing gives the full length back and pushes the chain again.
  ClearEntryVariSpeed(&e);
  EXPECT_EQ(At(0).end, 441000u);
  EXPECT_EQ(At(0).variSpeed, -1);
  EXPECT_EQ(At(1).start, 441000u);
}

// Automation points (position, value) of track 0's channel, in list order.
using Points = std::vector<std::pair<uint32_t, int>>;
void AddPoints(const Points& points) {
  for (const auto& p : points) ASSERT_EQ(AppendAutomationEntry(-1, 0, p.first, 0, kInFader, p.second, 0, 400, 1), 0);
}
Points PointsNow() {
  int32_t n = 0;
  AutomationEntry* l = AutomationListOf(0, &n);
  Points out;
  for (int i = 0; l && i < n; i++) out.push_back({l[i].position, l[i].value});
  return out;
}

// The automation under an entry whose speed changes is time-scaled with it;
// the automation of every other entry moves only as far as that entry does.
TEST_F(EntrySpeed, AutomationFollowsItsOwnEntryThroughSpeedChanges) {
  const uint32_t s = 44100;
  struct Layout { uint32_t at; bool ten; };
  struct Case {
    const char* name;
    std::vector<Layout> entries;
    Points points;
    const char* typed;          // typed into the vari-speed prompt of entry 0, or null: fit to mark-out
    uint32_t markOut;
    Points expected;
  } cases[] = {
      {"200 % on an entry butt-spliced to a chain",
       {{0, true}, {10 * s, true}},
       {{0, 10}, {2 * s, 11}, {4 * s, 12}, {6 * s, 13}, {8 * s, 14}, {10 * s, 20}, {12 * s, 21}},
       "200", 0,
       {{0, 10}, {s, 11}, {2 * s, 12}, {3 * s, 13}, {4 * s, 14}, {5 * s, 20}, {7 * s, 21}}},
      {"50 % on the last entry passes the points behind it",
       {{0, true}},
       {{0, 10}, {5 * s, 11}, {9 * s, 12}, {12 * s, 13}},
       "50", 0,
       {{0, 10}, {10 * s, 11}, {12 * s, 13}, {18 * s, 12}}},
      {"a push that stops at a gap leaves the entry behind it and its points",
       {{0, false}, {s, false}, {5 * s, false}},
       {{s / 2, 10}, {s + s / 2, 11}, {5 * s + s / 2, 12}},
       "50", 0,
       {{s, 10}, {2 * s + s / 2, 11}, {5 * s + s / 2, 12}}},
      {"fit to mark-out leaves the point on the splice to the next entry",
       {{0, false}, {s, false}},
       {{s / 2, 10}, {s, 11}},
       nullptr, 40000,
       {{20000, 10}, {s, 11}}},
  };
  for (const Case& c : cases) {
    ResetSessionTables();
    ASSERT_EQ(AddRegion(file.c_str(), "Ten", 0, 441000, -1, &region), 0);
    ASSERT_EQ(AddRegion(file.c_str(), "One", 0, 44100, -1, &shortRegion), 0);
    for (const Layout& l : c.entries) Add(l.at, l.ten ? region : shortRegion);
    AddPoints(c.points);
    BoxAnswers.clear();
    MtEntryInfo e = Info(0);
    if (c.typed) {
      ScriptedTexts = {c.typed};
      PromptVariSpeed(&e, 0);
    } else {
      MtMarkedArea.markOut = c.markOut;
      FitVariSpeedToMarkEnd(&e);
    }
    EXPECT_EQ(PointsNow(), c.expected) << c.name;
    EXPECT_TRUE(BoxTexts.empty()) << c.name;
  }
  EXPECT_EQ(At(0).end, 40000u);
  EXPECT_EQ(At(1).start, s) << "fit moves no following entry";
}

// During play the speed and reverse commands still act: the prompt opens
// again after each value until Cancel, and the track's stream is set up anew
// by the disk thread. The sweep stays refused while the engine runs.
TEST_F(EntrySpeed, SpeedAndReverseChangeWhileTheEnginePlays) {
  Add(0, region);
  Add(441000, shortRegion);
  MtEntryInfo e = Info(0);
  CurrentEngineState = kEngineMtPlay;
  TrackStreams[0].relocateRequest = 0;
  ScriptedTexts = {"150", "200"};
  PromptVariSpeed(&e, 0);
  EXPECT_TRUE(ScriptedTexts.empty()) << "the prompt opened again after the first value";
  EXPECT_EQ(At(0).variSpeed, 200000000);
  EXPECT_EQ(At(0).end, 220500u);
  EXPECT_EQ(At(1).start, 220500u);
  EXPECT_EQ(TrackStreams[0].relocateRequest.load(), 1);

  TrackStreams[0].relocateRequest = 0;
  ToggleEntryReverse(&e);
  EXPECT_EQ(At(0).reverse, 1);
  EXPECT_EQ(TrackStreams[0].relocateRequest.load(), 1);

  TrackStreams[0].relocateRequest = 0;
  ClearEntryVariSpeed(&e);
  EXPECT_EQ(At(0).variSpeed, -1);
  EXPECT_EQ(At(0).end, 441000u);
  EXPECT_EQ(TrackStreams[0].relocateRequest.load(), 1);

  MtMarkedArea.markIn = 1000;
  MtMarkedArea.markOut = 100000;
  SweepEntryVariSpeed(&e, 120000000);
  EXPECT_EQ(EdlTables.mtCount[0], 2);
  CurrentEngineState = kEngineIdle;
  TrackStreams[0].relocateRequest = 0;
}

// With the Region's sound file missing (its rate unknown) the length at
// normal speed is the entry's own, taken back through its current ratio.
TEST_F(EntrySpeed, AMissingSoundFileUsesTheEntrysLength) {
  WavFixture f;
  f.rate = 48000;
  f.frames = 48000;
  const std::string other = FreshScratchFolder("entryspeed-missing") + "one48.wav";
  WriteWavFile(other, f);
  struct { int32_t current, typed; uint32_t end; } cases[] = {
      {-1, 200, 22050}, {-1, 50, 88200}, {50000000, 100, 44100}, {200000000, 50, 88200},
  };
  for (const auto& c : cases) {
    ResetSessionTables();
    WriteWavFile(other, f);
    int oneSecond = -1;
    ASSERT_EQ(AddRegion(other.c_str(), "One48", 0, 48000, -1, &oneSecond), 0);
    Add(0, oneSecond);
    ASSERT_EQ(At(0).end, 44100u);
    MtEntryInfo e = Info(0);
    ASSERT_EQ(SetEntryVariSpeed(&e, c.current), 0);   // the file still there: the entry at its current ratio
    CloseSoundFileHandles();
    std::remove(other.c_str());
    ScriptedTexts = {std::to_string(c.typed)};
    PromptVariSpeed(&e, 0);
    EXPECT_EQ(At(0).end, c.end) << c.current << " -> " << c.typed;
  }
}

TEST_F(EntrySpeed, HalfSpeedIntoANeighbourAsksAndNoFitsTheGap) {
  Add(0, shortRegion);            // 1 s
  Add(66150, shortRegion);        // half a second after its end
  MtEntryInfo e = Info(0);
  BoxAnswers = {kMbResultNo};
  EXPECT_EQ(SetEntryVariSpeed(&e, 50000000), 1);
  ASSERT_EQ(BoxTexts.size(), 1u);
  EXPECT_EQ(BoxTexts[0], "Sequence Entry Conflict!\nWould You Like To Adjust Following Entries?");
  EXPECT_EQ(At(0).end, 66150u);
  EXPECT_EQ(At(0).variSpeed, 66666667);
  EXPECT_EQ(At(1).start, 66150u);
  // Back to normal speed the butt-spliced neighbour follows the shorter entry.
  EXPECT_EQ(SetEntryVariSpeed(&e, -1), 0);
  EXPECT_EQ(At(0).end, 44100u);
  EXPECT_EQ(At(1).start, 44100u);
  // Not butt-spliced and Yes: the following entries move by the growth.
  At(1).start += 100;
  At(1).end += 100;
  BoxAnswers = {kMbResultYes};
  EXPECT_EQ(SetEntryVariSpeed(&e, 50000000), 0);
  EXPECT_EQ(At(0).end, 88200u);
  EXPECT_EQ(At(1).start, 88200u);
}

TEST_F(EntrySpeed, SweepSplitsTheMarkedPartIntoSteps) {
  Add(0, region);
  Add(441000, shortRegion);
  // Points before, inside and after the marked area, on the splice and in the next entry.
  AddPoints({{0, 1}, {44100 + 5000, 2}, {44100 + 30000, 3}, {441000, 4}, {441000 + 100, 5}});
  MtEntryInfo e = Info(0);
  MtMarkedArea.markIn = 44100;
  MtMarkedArea.markOut = 44100 + 20 * 1000;
  SweepEntryVariSpeed(&e, 120000000);
  // The piece before mark-in, then 20 pieces at 101 % ... 120 %.
  ASSERT_EQ(EdlTables.mtCount[0], 22);
  EXPECT_EQ(At(0).variSpeed, -1);
  EXPECT_EQ(At(1).start, 44100u);
  for (int k = 1; k <= 20; k++) EXPECT_EQ(At(k).variSpeed, 100000000 + k * 1000000) << k;
  EXPECT_EQ(At(21).region, shortRegion);
  for (int i = 1; i < 22; i++) EXPECT_EQ(At(i).start, At(i - 1).end) << i;
  // The automation stays in order, each point under its own piece, and the
  // next entry's points move with it.
  const Points p = PointsNow();
  ASSERT_EQ(p.size(), 5u);
  for (size_t i = 0; i < p.size(); i++) EXPECT_EQ(p[i].second, static_cast<int>(i) + 1);
  EXPECT_EQ(p[0].first, 0u);
  EXPECT_GT(p[1].first, 44100u + 4000);
  EXPECT_LT(p[1].first, 44100u + 5000);
  EXPECT_LT(p[2].first, At(20).end);
  EXPECT_EQ(p[3].first, At(21).start);
  EXPECT_EQ(p[4].first, At(21).start + 100);
}

TEST_F(EntrySpeed, SweepFaults) {
  // Mark-in on the entry's start: no split there, the first step is the entry itself.
  Add(0, region);
  Add(441000, shortRegion);
  MtEntryInfo e = Info(0);
  MtMarkedArea.markIn = 0;
  MtMarkedArea.markOut = 5 * 1000;
  SweepEntryVariSpeed(&e, 105000000);   // 0.1 % steps, 50 pieces
  ASSERT_EQ(EdlTables.mtCount[0], 51);
  EXPECT_EQ(At(0).start, 0u);
  EXPECT_EQ(At(0).variSpeed, 100100000);
  EXPECT_EQ(At(49).variSpeed, 105000000);
  EXPECT_EQ(At(50).region, shortRegion);
  EXPECT_EQ(At(50).variSpeed, -1) << "the unrelated next entry keeps its speed";

  // A difference below the smallest step is a plain set.
  ResetSessionTables();
  ASSERT_EQ(AddRegion(file.c_str(), "Ten", 0, 441000, -1, &region), 0);
  Add(0, region);
  e = Info(0);
  MtMarkedArea.markIn = 100;
  MtMarkedArea.markOut = 200;
  SweepEntryVariSpeed(&e, 100005000);
  ASSERT_EQ(EdlTables.mtCount[0], 1);
  EXPECT_EQ(At(0).variSpeed, 100005000);

  // A marked area shorter than the steps: one piece per sample, the speed
  // rising to the destination, and the following entries left alone.
  ResetSessionTables();
  ASSERT_EQ(AddRegion(file.c_str(), "Ten", 0, 441000, -1, &region), 0);
  ASSERT_EQ(AddRegion(file.c_str(), "One", 0, 44100, -1, &shortRegion), 0);
  Add(0, region);
  Add(441000, shortRegion);
  Add(441000 + 44100, shortRegion);
  e = Info(0);
  MtMarkedArea.markIn = 1000;
  MtMarkedArea.markOut = 1050;
  SweepEntryVariSpeed(&e, 200000000);   // 100 steps of 1 % over 50 samples
  ASSERT_EQ(EdlTables.mtCount[0], 1 + 50 + 2);
  EXPECT_EQ(At(1).start, 1000u);
  EXPECT_EQ(At(1).variSpeed, 102000000);
  EXPECT_EQ(At(50).variSpeed, 200000000);
  for (int k = 1; k < 50; k++) EXPECT_LT(At(k).variSpeed, At(k + 1).variSpeed) << k;
  EXPECT_EQ(At(51).variSpeed, -1);
  EXPECT_EQ(At(52).variSpeed, -1);

  BoxTexts.clear();
  MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
  SweepEntryVariSpeed(&e, 120000000);
  MtMarkedArea.markIn = 100;
  MtMarkedArea.markOut = 500000;
  SweepEntryVariSpeed(&e, 120000000);
  EXPECT_EQ(BoxTexts, (std::vector<std::string>{"No Currently Marked MT Area!", "Marked Area Out Of Range!"}));
}

TEST_F(EntrySpeed, OffsetReverseAndOlderRatios) {
  Add(1000, region);
  MtEntryInfo e = Info(0);
  MtMarkedArea.markIn = 3000;
  SetEntryOffsetToMarkIn(&e);
  EXPECT_EQ(At(0).offset, 2000);
  MtCursor = 0;
  JumpToEntryOffset(&e);
  EXPECT_EQ(MtCursor, 3000u);
  ClearEntryOffset(&e);
  EXPECT_EQ(At(0).offset, -1);
  ToggleEntryReverse(&e);
  EXPECT_EQ(At(0).reverse, 1);
  EXPECT_STREQ(EdlUndoLabel, "_Toggle-MT-Entry-Reverse");
  ToggleEntryReverse(&e);
  EXPECT_EQ(At(0).reverse, -1);
  At(0).variSpeed = 1500000;
  UpgradeLegacyVariSpeedFactors();
  EXPECT_EQ(At(0).variSpeed, 150000000);
  UpgradeLegacyVariSpeedFactors();
  EXPECT_EQ(At(0).variSpeed, 150000000);
}

}  // namespace
