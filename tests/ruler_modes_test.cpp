// The tempo ruler's walk and the SMPTE steps that the MultiTrack and the
// SoundFile rulers share: where the ticks fall, which are labelled and how,
// and which tempo map entries each view follows.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "editing/ruler_modes.h"
#include "session/session_format.h"
#include "session/tempo_map.h"
#include "session/time_base.h"
#include "session/time_displays.h"
#include "shell/preferences.h"
#include "tests/support/scripted_text_entry.h"

namespace {

struct Tick {
  uint64_t position;
  bool major;
  std::string label;
};

class RulerModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = TimePopups;
    TimePopups.textEntry = ScriptedTextEntry;
    Prefs.tempo = 120000;   // 120 BPM 4/4: a beat is 22,050 samples, a measure 88,200
    Prefs.timeSigNumerator = Prefs.timeSigDenominator = 4;
    Prefs.ticksPerQuarter = 4800;
    SessionSampleRate = 44100;
    ZeroLocatePoint = 0;
    TimeModeState.mode = kTimeModeTempo;
    ResetTempoMap();
    LoadTempoEntry(0, &CurrentTempoCursor, 0, -1);
  }
  void TearDown() override {
    TimePopups = saved_;
    TimeModeState = TimeModeRecord();
    ScriptedTexts.clear();
  }
  static std::vector<Tick> Walk(SamplePosition left, uint32_t spp, bool followMap, size_t count, SamplePosition origin = 0) {
    std::vector<Tick> ticks;
    TempoRulerWalk w = {};
    w.leftEdge = left;
    w.origin = origin;
    w.skipBefore = left;
    w.samplesPerPixel = spp;
    w.followMap = followMap;
    WalkTempoRuler(w, [&](uint64_t p, bool major, const char* label) {
      ticks.push_back({p, major, label});
      return ticks.size() < count;
    });
    return ticks;
  }
  TimePopupTable saved_;
};

// Beat steps in 4/4 from the third beat of a measure: the third and fourth
// beats are minor, the next measure's first beat is the first label, then
// every fourth beat.
TEST_F(RulerModesTest, BeatGridHoldsTheFirstLabelUntilAMeasureStarts) {
  const std::vector<Tick> t = Walk(2 * 22050, 1024, true, 7);
  ASSERT_EQ(t.size(), 7u);
  const uint64_t want[7] = {44100, 66150, 88200, 110250, 132300, 154350, 176400};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t[i].position, want[i]) << i;
  EXPECT_FALSE(t[0].major);
  EXPECT_FALSE(t[1].major);
  EXPECT_TRUE(t[2].major);
  EXPECT_EQ(t[2].label, "00002>01>");
  EXPECT_FALSE(t[3].major);
  EXPECT_TRUE(t[6].major);
  EXPECT_EQ(t[6].label, "00003>01>");
  // Counted from the Zero Locate Point: the same ticks one second later.
  const std::vector<Tick> z = Walk(2 * 22050 + 44100, 1024, true, 3, 44100);
  ASSERT_EQ(z.size(), 3u);
  EXPECT_EQ(z[2].position, 88200u + 44100);
  EXPECT_EQ(z[2].label, "00002>01>");
}

// A tempo change at measure 5 (90 BPM): the MultiTrack's walk takes the new
// tempo from the change on; the SoundFile's keeps the first entry's.
TEST_F(RulerModesTest, TheMultiTrackFollowsTheTempoMapAndTheSoundFileDoesNot) {
  MtCursor = 4 * 88200;
  ScriptedTexts = {"90"};
  SetTempoMapTempo();
  ASSERT_EQ(TempoMapEntryCount(), 2);
  ASSERT_EQ(TempoMap.start[1], 352800);
  const std::vector<Tick> mt = Walk(3 * 88200, 1024, true, 6);
  ASSERT_EQ(mt.size(), 6u);
  EXPECT_EQ(mt[3].position, 3u * 88200 + 3 * 22050);
  EXPECT_EQ(mt[4].position, 352800u);              // the change
  EXPECT_EQ(mt[5].position, 352800u + 29400);      // a beat at 90 BPM
  EXPECT_TRUE(mt[4].major);
  EXPECT_EQ(mt[4].label, "00005>01>");
  const std::vector<Tick> sf = Walk(3 * 88200, 1024, false, 6);
  ASSERT_EQ(sf.size(), 6u);
  EXPECT_EQ(sf[5].position, 352800u + 22050);      // still 120 BPM
}

// The SMPTE steps: subframes at close zooms, seconds (as subframes) from 512
// samples per pixel, always at least 16 pixels; one per label zoomed in.
TEST_F(RulerModesTest, SmpteStepsSpanSixteenPixels) {
  TimeBase.framesPerSecond = 30;
  struct Case { uint32_t spp; uint64_t step; int perLabel; };
  const Case cases[] = {{1, 1, 10}, {64, 160, 5}, {512, 30 * 80, 2}, {4096, 5 * 30 * 80, 4}, {0x200000, 1920 * 30 * 80, 5}};
  for (const Case& c : cases) {
    uint64_t step = 0;
    int per = 0;
    SmpteRulerStep(c.spp, 44100, false, &step, &per);
    EXPECT_EQ(step, c.step) << c.spp;
    EXPECT_GE(SubframesToSamples(static_cast<uint32_t>(step), 44100), 16u * c.spp) << c.spp;
    EXPECT_EQ(per, c.perLabel) << c.spp;
  }
  uint64_t step = 0;
  int per = 0;
  SmpteRulerStep(4096, 44100, true, &step, &per);
  EXPECT_EQ(step, 1u);
  EXPECT_EQ(per, 1);
  char text[40];
  FormatSmpteRulerLabel(44100 * 61 + 44100 / 2, 44100, 1, text, sizeof text);
  EXPECT_STREQ(text, "00:01:01:15 .00");
}

}  // namespace
