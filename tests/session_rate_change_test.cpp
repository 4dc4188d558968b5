// A change of the session rate over the real session tables: MT entries
// (butted entries stay butted, a file at another rate and a vari-speed entry
// keep their audio's length, SoftEdges and offset positions follow), the
// RAM copies whose window depends on the SoftEdges are dropped, automation,
// locate points, cues, the Regions' stored positions, the Zero Locate Point,
// the marks and the cursor move with the music; a change that would carry a
// position past the end of the timeline is refused and changes nothing.
// The session-format setters: the rate, bits and dither with their copies,
// refused or deferred while the engine streams.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "editing/editing_services.h"
#include "engine/engine_state.h"
#include "engine/multitrack_play.h"
#include "engine/ram_preload.h"
#include "engine/rate_helpers.h"
#include "session/edl_tables.h"
#include "plugins/plugin_services.h"
#include "session/edl_file_sections.h"
#include "session/region_table.h"
#include "session/tempo_map.h"
#include "session/time_displays.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

struct RateChange : ::testing::Test {
  std::string folder;
  void SetUp() override {
    ResetSessionTables();
    folder = FreshScratchFolder("ratechange");
    SessionSampleRate = 44100;
    RamPreloadPauseRequest = 0;
    for (int i = 0; i < kLocatePointCount; i++) LocatePointTable.position[i] = 0xFFFFFFFFu;
  }
  int Region(const char* name, uint32_t rate, uint32_t frames, int32_t timeline = -1) {
    WavFixture f;
    f.formatCode = 3;
    f.rate = rate;
    f.frames = frames;
    std::string path = folder + name;
    EXPECT_TRUE(WriteWavFile(path, f));
    int index = -1;
    EXPECT_EQ(AddRegion(path.c_str(), nullptr, 0, frames, timeline, &index), 0);
    return index;
  }
  MtEntry& Entry(int t, int region, uint32_t start, uint32_t end, int in = 0, int out = 0, int variSpeed = -1,
                 int offset = -1) {
    int n = EdlTables.mtCount[t];
    EXPECT_EQ(GrowEdlTable(kTableMtEntries, n + 1, 0, t), 0);
    MtEntry& e = EdlTables.mt[t][n];
    memset(&e, 0xFF, sizeof e);
    e.kind = 3;
    e.region = region;
    e.start = start;
    e.end = end;
    e.softEdgeIn = in;
    e.softEdgeOut = out;
    e.variSpeed = variSpeed;
    e.offset = offset;
    memset(&EdlTables.mt[t][n + 1], 0xFF, sizeof(MtEntry));
    EdlTables.mtCount[t] = n + 1;
    return e;
  }
  void Automation(int channel, uint32_t position) {
    int n = EdlTables.automationCount[channel];
    ASSERT_EQ(GrowEdlTable(kTableAutomation, n + 1, 0, channel), 0);
    AutomationEntry& a = EdlTables.automation[channel][n];
    memset(&a, 0xFF, sizeof a);
    a.kind = 5;
    a.position = position;
    memset(&EdlTables.automation[channel][n + 1], 0xFF, sizeof(AutomationEntry));
    EdlTables.automationCount[channel] = n + 1;
  }
  void Cue(uint32_t position) {
    int n = EdlTables.cueCount;
    ASSERT_EQ(GrowEdlTable(kTableCues, n + 1, 0, 0), 0);
    ControlTrackEntry& c = EdlTables.cues[n];
    memset(&c, 0xFF, sizeof c);
    c.kind = 4;
    c.position = position;
    memset(&EdlTables.cues[n + 1], 0xFF, sizeof(ControlTrackEntry));
    EdlTables.cueCount = n + 1;
  }
};

TEST_F(RateChange, EveryPositionFollowsFrom44100To48000) {
  int a = Region("a.wav", 44100, 44100, 1000);
  int b = Region("b.wav", 48000, 48000);
  int c = Region("c.wav", 44100, 20000);
  int d = Region("d.wav", 44100, 44100);
  Entry(0, a, 1000, 45100);
  Entry(0, b, 45100, 89200);                        // butted; its file is at 48 kHz
  Entry(0, c, 100000, 120000, 441, 882, -1, 2205);
  Entry(1, d, 200000, 229400, 0, 0, 150000000);     // vari-speed 1.5
  Automation(3, 0);
  Automation(3, 44100);
  Automation(3, 88200);
  Cue(22050);
  LocatePointTable.position[0] = 44100;
  ZeroLocatePoint = 4410;
  MtMarkedArea.markIn = 44100;
  MtMarkedArea.markOut = 88200;
  MtCursor = 22050;
  LoadRegionAudioToRam(0);
  ASSERT_NE(FindRegionRamAudio(c), nullptr);

  ASSERT_EQ(RescaleSessionToRate(-1, 44100, 48000), 0);
  const MtEntry* t0 = EdlTables.mt[0];
  EXPECT_EQ(t0[0].start, 1088u);
  EXPECT_EQ(t0[0].end, 1088u + 48000);
  EXPECT_EQ(t0[1].start, t0[0].end) << "butted entries stay butted";
  EXPECT_EQ(t0[1].end - t0[1].start, 48000u);
  EXPECT_EQ(t0[2].start, 108844u);                  // 108843.54 rounds up
  EXPECT_EQ(t0[2].end - t0[2].start, 21769u);       // 20000 x 48000 / 44100 = 21768.7
  EXPECT_EQ(t0[2].softEdgeIn, 480);
  EXPECT_EQ(t0[2].softEdgeOut, 960);
  EXPECT_EQ(t0[2].offset, 2400) << "the offset position keeps its place in the audio";
  EXPECT_EQ(EdlTables.mt[1][0].start, 217687u);     // 200000 x 48000 / 44100 = 217687.1
  EXPECT_EQ(EdlTables.mt[1][0].end - EdlTables.mt[1][0].start, 32000u);   // 44100 frames at 66150 Hz
  EXPECT_EQ(FindRegionRamAudio(c), nullptr) << "its window depends on the SoftEdges";
  EXPECT_NE(FindRegionRamAudio(a), nullptr) << "no SoftEdges: the copy still fits";
  EXPECT_EQ(EdlTables.automation[3][0].position, 0u);
  EXPECT_EQ(EdlTables.automation[3][1].position, 48000u);
  EXPECT_EQ(EdlTables.automation[3][2].position, 96000u);
  EXPECT_EQ(EdlTables.cues[0].position, 24000u);
  EXPECT_EQ(LocatePointTable.position[0], 48000u);
  EXPECT_EQ(LocatePointTable.position[1], 0xFFFFFFFFu) << "an unset point stays unset";
  EXPECT_EQ(EdlTables.regions[a].timelinePosition, 1088);
  EXPECT_EQ(EdlTables.regions[b].timelinePosition, -1);
  EXPECT_EQ(ZeroLocatePoint, 4800u);
  EXPECT_EQ(MtMarkedArea.markIn, 48000u);
  EXPECT_EQ(MtMarkedArea.markOut, 96000u);
  EXPECT_EQ(MtCursor, 24000u);
  FreeRegionRam(-1);
}

TEST_F(RateChange, PositionsPastTheTimelineEndRefuseTheChange) {
  int a = Region("late.wav", 44100, 44100);
  Entry(0, a, 0xA0000000u, 0xA0000000u + 44100);
  Automation(0, 1000);
  MtCursor = 5000;
  MessageBoxCatcher boxes;
  EXPECT_EQ(RescaleSessionToRate(-1, 44100, 96000), 1);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_NE(boxes.Last().find("Sample Rate Change Not Allowed!"), std::string::npos);
  EXPECT_EQ(EdlTables.mt[0][0].start, 0xA0000000u) << "nothing changed";
  EXPECT_EQ(EdlTables.automation[0][0].position, 1000u);
  EXPECT_EQ(MtCursor, 5000u);
}

// The menu's rate change: the positions follow, the session and its copies
// take the rate, the tempo map is recomputed in tempo mode. The same rate,
// a run in progress and a rescale that would pass the timeline end change
// nothing.
TEST_F(RateChange, RateSetterRescalesStoresTheCopiesAndRefusesWhatCannotChange) {
  int a = Region("set.wav", 44100, 44100);
  Entry(0, a, 44100, 88200);
  SetTimeMode(kTimeModeTempo);
  BuildMixSettings.rate = 44100;
  MtPlay.engineRate = 44100;
  SessionModified = false;
  SetSessionSampleRate(44100, 1, 1);
  EXPECT_FALSE(SessionModified.load()) << "the same rate changes nothing";

  CurrentEngineState = kEngineMtPlay;
  SetSessionSampleRate(48000, 1, 1);
  CurrentEngineState = kEngineIdle;
  EXPECT_EQ(SessionSampleRate, 44100u) << "refused while the engine streams";
  EXPECT_EQ(EdlTables.mt[0][0].start, 44100u);
  EXPECT_FALSE(SessionModified.load());

  SetSessionSampleRate(48000, 1, 1);
  EXPECT_EQ(SessionSampleRate, 48000u);
  EXPECT_EQ(Working.sessionRate, 48000) << "what a preferences save stores";
  EXPECT_EQ(BuildMixSettings.rate, 48000);
  EXPECT_EQ(MtPlay.engineRate, 48000u);
  EXPECT_EQ(FxHost->sampleRate, 48000);
  EXPECT_EQ(EdlTables.mt[0][0].start, 48000u);
  EXPECT_DOUBLE_EQ(CurrentTempoCursor.samplesPerQuarter, 48000 * 60.0 / (CurrentTempoCursor.tempo * 0.001))
      << "the tempo map at the new rate";
  EXPECT_TRUE(SessionModified.load());

  Entry(1, a, 0xA0000000u, 0xA0000000u + 44100);
  SessionModified = false;
  {
    MessageBoxCatcher boxes;
    SetSessionSampleRate(192000, 1, 1);
    EXPECT_EQ(boxes.texts.size(), 1u);
  }
  EXPECT_EQ(SessionSampleRate, 48000u);
  EXPECT_EQ(BuildMixSettings.rate, 48000);
  EXPECT_EQ(EdlTables.mt[0][0].start, 48000u);
  EXPECT_FALSE(SessionModified.load());
  SetTimeMode(kTimeModeTime);
  SessionSampleRate = 44100;
}

// Bits and dither: stored with their copies; during a run the session takes
// them and the run keeps the format it opened its devices with.
TEST_F(RateChange, BitsAndDitherSettersKeepTheirCopiesAndLeaveARunAlone) {
  Working.sessionBits = 16;
  Working.ditherType = 0;
  MtPlay.engineBits = 16;
  MtPlay.engineDither = 0;
  SessionModified = false;
  SetSessionBits(24, 0);
  SetDitherType(3);
  EXPECT_EQ(Working.sessionBits, 24);
  EXPECT_EQ(BuildMixSettings.bits, 24);
  EXPECT_EQ(FxHost->bitResolution, 24);
  EXPECT_EQ(MtPlay.engineBits, 24);
  EXPECT_EQ(Working.ditherType, 3);
  EXPECT_EQ(BuildMixSettings.ditherType, 3);
  EXPECT_EQ(MtPlay.engineDither, 3);
  EXPECT_TRUE(SessionModified.load());

  CurrentEngineState = kEngineMtPlay;
  SetSessionBits(20, 0);
  SetDitherType(1);
  CurrentEngineState = kEngineIdle;
  EXPECT_EQ(Working.sessionBits, 20);
  EXPECT_EQ(Working.ditherType, 1);
  EXPECT_EQ(MtPlay.engineBits, 24) << "the run's own copy";
  EXPECT_EQ(MtPlay.engineDither, 3);
  Working.sessionBits = 16;
  Working.ditherType = 0;
}

}  // namespace
