// Channel meters, engine side: the pass stamps one record per meter block
// (1024 frames at 44.1 kHz, 1115 at 48 kHz), with the segment scales'
// binding marks, the fall-off per meter block, clip and peak on an
// over-range sample; the meter thread consumes what the clock has reached,
// holds the peak line and lets idle meters fall to rest; a full ring drops
// the newest record; with metering off the meter time still advances; the
// time code's output is metered though no track feeds it.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include "engine/channel_meters.h"
#include "shell/preferences.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/run_setup.h"
#include "engine/track_chains.h"
#include "mixer/mixer_services.h"
#include "engine/engine_services.h"
#include "engine/mtc_smpte_devices.h"
#include "engine/processing_passes.h"
#include "engine/sync_modes.h"
#include "engine/timecode_generators.h"
#include "session/time_displays.h"
#include "shell/preferences.h"
#include "tests/support/mix_engine_fixture.h"

using namespace mixtest;

namespace {

// The records of a row from its read offset to the end marker.
std::vector<ChannelMeterRecord> Records(int row) {
  std::vector<ChannelMeterRecord> v;
  const ChannelMeterRow& m = ChannelMeters[row];
  for (uint32_t r = m.readOffset.load(); m.ring[r / 32].time != -1 && v.size() < 256; r = (r + 32) % kMeterRingBytes)
    v.push_back(m.ring[r / 32]);
  return v;
}

// The stage context on a block of the test's own, as a stage sets it.
void StageOn(std::vector<AudioFrame>& block) {
  Stage.channel = 0;
  Stage.frames = (int32_t)block.size();
  Stage.bytes = Stage.frames * 8;
  Stage.block = block.data();
  Stage.position = 0;
}

class ChannelMetersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NeutralConsole();
    Working.soloMode = 0;
    Prefs.mtSoftClipping = 0;
    SetMeterResponse(2);   // Med
    SetMeterPeakHold(50);  // Slow
    if (!Working.fullMixerMeters) ToggleMixerMeterActive(0);
    if (!Working.explodedMixerMeters) ToggleMixerMeterActive(1);
    SetRunMeterFallOffSteps(false, false);
  }
  void TearDown() override {
    PendingEngineStopReason.store(0);
    CurrentEngineState.store(0);
  }
};

TEST_F(ChannelMetersTest, SegmentScalesKeepTheirMarks) {
  struct { uint32_t level; int small, large; } cases[] = {
      {0, 0, 0},           {1, 0, 0},           {8747, 0, 0},        {8748, 1, 1},
      {1332156, 49, 127},  {1332157, 50, 128},  {4209035, 85, 207},  {0x7FFFFF, 102, 254},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LevelToSmallMeterSegment(c.level), c.small) << c.level;
    EXPECT_EQ(LevelToLargeMeterSegment(c.level), c.large) << c.level;
  }
  EXPECT_EQ(SmallMeterThresholds[43], 1059663);
  EXPECT_EQ(LargeMeterThresholds[247], 7485503);
  EXPECT_EQ(LargeMeterThresholds[256], 0);
}

TEST_F(ChannelMetersTest, RecordsComeEveryMeterBlockAt44100And48000) {
  for (uint32_t rate : {44100u, 48000u}) {
    SCOPED_TRACE(rate);
    RunShape shape;
    shape.rate = rate;
    shape.blockFrames = 512;
    PlayThrough({Noise(1, 40 * 512, 0x100000)}, shape);
    const uint32_t block = rate == 44100 ? 1024 : 1115;
    EXPECT_EQ(MeterBlockFrames, block);
    for (int row : {0, 30}) {   // the track and its output
      const std::vector<ChannelMeterRecord> r = Records(row);
      ASSERT_EQ(r.size(), 40 * 512 / block) << "row " << row;
      for (size_t k = 0; k < r.size(); k++) EXPECT_EQ((uint32_t)r[k].time, 1 + k * block);
    }
  }
}

TEST_F(ChannelMetersTest, FullScaleClipPeakAndFallOff) {
  std::vector<AudioFrame> in(1024, AudioFrame{0x7FFFFF, -0x7FFFFF});
  in[700].right = -0x800000;   // one sample past full scale on the right
  in.resize(40 * 1024);
  PlayThrough({in}, RunShape());
  const std::vector<ChannelMeterRecord> r = Records(0);
  ASSERT_GE(r.size(), 35u);
  EXPECT_EQ(r[0].smallLeft, 102);
  EXPECT_EQ(r[0].largeLeft, 254);
  EXPECT_EQ(r[0].clipLeft, 0);
  EXPECT_EQ(r[0].clipRight, 1);
  EXPECT_EQ(r[0].peak, 0x7FFFFF);
  // Silence from the second block: Med falls 4 small and 8 large segments a block.
  for (int k = 1; k < 35; k++) {
    EXPECT_EQ(r[k].largeLeft, std::max(254 - 8 * k, 0)) << k;
    EXPECT_EQ(r[k].smallRight, std::max(102 - 4 * k, 0)) << k;
    EXPECT_EQ(r[k].clipRight, 1) << "the clip stays set";
  }
}

TEST_F(ChannelMetersTest, PeakLineHoldsFiftyUpdatesThenFallsASegmentAnUpdate) {
  std::vector<AudioFrame> in(1024, AudioFrame{0x7FFFFF, 0x7FFFFF});
  in.resize(80 * 1024);
  PlayThrough({in}, RunShape());
  ChannelMeterRow& m = ChannelMeters[0];
  for (int k = 0; k < 60; k++) {
    DrawChannelMeterTick(0, 1 + 1024 * k);   // the clock reaches one record a tick
    const int level = std::max(254 - 8 * k, 0);
    EXPECT_EQ(m.shownLarge[0], level) << k;
    const int line = k <= 50 ? 254 : 254 - (k - 50);
    EXPECT_EQ(m.peakLine[1][0], line) << "update " << k;
  }
  EXPECT_EQ(m.drawUpdates, 60u);
}

TEST_F(ChannelMetersTest, IdleMetersFallToRestThenCostNothing) {
  std::vector<AudioFrame> in(4 * 1024, AudioFrame{0x7FFFFF, 0x7FFFFF});
  PlayThrough({in}, RunShape());
  ChannelMeterRow& m = ChannelMeters[0];
  uint32_t clock = 1 + 3 * 1024;
  DrawChannelMeterTick(0, clock);   // all four records
  EXPECT_EQ(m.shownLarge[0], 254);
  EXPECT_EQ(Records(0).size(), 0u);
  const uint32_t updates = m.drawUpdates;
  // No record a block later: one fall-off step per meter block of the clock.
  DrawChannelMeterTick(0, clock + 512);
  EXPECT_EQ(m.drawUpdates, updates) << "not a whole block yet";
  DrawChannelMeterTick(0, clock + 1024);
  EXPECT_EQ(m.shownLarge[0], 246);
  for (int k = 2; k < 400; k++) DrawChannelMeterTick(0, clock + 1024 * k);
  EXPECT_EQ(m.shownLarge[0], 0);
  EXPECT_EQ(m.idleCount, kMeterIdleSteps);
  EXPECT_EQ(m.drawUpdates, updates + kMeterIdleSteps) << "after 301 steps an idle meter is not drawn again";
}

// Meter Response and Meter PeakHold as a preferences file brings them (the
// load copies the record into the working settings): the next run's meters
// fall and hold as they say, not as the menu last set them.
TEST_F(ChannelMetersTest, ResponseAndPeakHoldOfALoadedPreferencesFileReachTheMeters) {
  const Preferences saved = Prefs;
  Prefs.meterResponse = 3;        // Fast
  Prefs.meterResponseStep = 8;
  Prefs.meterResponseBlock = 16;
  Prefs.meterPeakHold = 2;        // Infinite
  Prefs.peakHoldRunning = 2;
  Prefs.fullMixerMeters = Prefs.explodedMixerMeters = 1;   // the file has the meters on
  CopyPreferencesToWorking();
  SetRunMeterFallOffSteps(false, false);   // a run starts
  std::vector<AudioFrame> in(1024, AudioFrame{0x7FFFFF, 0x7FFFFF});
  in.resize(40 * 1024);
  PlayThrough({in}, RunShape());
  ChannelMeterRow& m = ChannelMeters[0];
  for (int k = 0; k < 20; k++) {
    DrawChannelMeterTick(0, 1 + 1024 * k);
    EXPECT_EQ(m.shownLarge[0], std::max(254 - 16 * k, 0)) << "block " << k;
    EXPECT_EQ(m.shownSmall[0], std::max(102 - 8 * k, 0)) << "block " << k;
    EXPECT_EQ(m.peakLine[1][0], 254) << "the Infinite peak line stays, update " << k;
  }
  Prefs = saved;
  CopyPreferencesToWorking();
}

TEST_F(ChannelMetersTest, MeterThreadReadsWhatThePlayClockHasReached) {
  PlayThrough({std::vector<AudioFrame>(10 * 1024, AudioFrame{0x7FFFFF, 0x7FFFFF})}, RunShape());
  EngineRunSizes.latencyFrames = 2048;   // outputs are read that much ahead of the clock
  const size_t track = Records(0).size(), output = Records(30).size();
  ASSERT_GE(output, 6u);
  TransportPosition.store(1 + 3 * 1024);
  UpdateMixerMetersTick();
  EXPECT_EQ(track - Records(0).size(), 4u) << "the track's records up to the clock are read";
  EXPECT_EQ(output - Records(30).size(), 6u) << "the output's up to clock + latency";
  EXPECT_EQ(ChannelMeters[0].shownLarge[0], 254);
  // A surface that shows meters gets the levels of the strips in its bank.
  ControllerSurface.metersToController = 1;
  ControllerSurface.bankOffset = GetMixerStripOfChannel(0);
  ControllerSurface.bankWidth = 1;
  const int calls = QueueControllerOutCalls;
  TransportPosition.store(1 + 4 * 1024);
  UpdateMixerMetersTick();
  EXPECT_EQ(QueueControllerOutCalls, calls + 1) << "the track's strip only";
  ControllerSurface.metersToController = 0;
  PendingEngineStopReason.store(kStopUser);
  TransportPosition.store(1 + 9 * 1024);
  UpdateMixerMetersTick();
  EXPECT_EQ(Records(0).size(), track - 5) << "nothing is read while a stop is pending";
  EngineRunSizes.latencyFrames = 0;
}

TEST_F(ChannelMetersTest, AFullRingDropsTheNewestRecord) {
  RunShape shape;
  shape.playTracks = {0};
  StartRun(shape);
  std::vector<AudioFrame> block(1024, AudioFrame{1000, 1000});
  StageOn(block);
  for (int k = 0; k < 300; k++) WriteChannelMeter(0);
  ChannelMeterRow& m = ChannelMeters[0];
  EXPECT_EQ(m.writeOffset.load(), 255u * 32) << "stops one record short of the reader";
  std::vector<ChannelMeterRecord> r = Records(0);
  ASSERT_EQ(r.size(), 255u);
  EXPECT_EQ(r.back().time, 1 + 254 * 1024) << "the newest were dropped, not the oldest";
  // Once the meter thread has read, records flow again with the right times.
  DrawChannelMeterTick(0, 1 + 99 * 1024);
  WriteChannelMeter(0);
  r = Records(0);
  EXPECT_EQ(r.back().time, 1 + 300 * 1024);
}

TEST_F(ChannelMetersTest, MeteringOffWritesNoRecordsButKeepsTheTime) {
  ToggleMixerMeterActive(0);
  ToggleMixerMeterActive(1);
  RunShape shape;
  shape.playTracks = {0};
  StartRun(shape);
  std::vector<AudioFrame> block(3000, AudioFrame{1000, 1000});
  StageOn(block);
  WriteChannelMeter(0);
  EXPECT_EQ(Records(0).size(), 0u);
  ToggleMixerMeterActive(0);   // the Full mixer's meters on again
  WriteChannelMeter(0);
  const std::vector<ChannelMeterRecord> r = Records(0);
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r[0].time, 1 + 3000) << "the meter time ran on while metering was off";
}

// Preferences saved with both Meter Active flags off switch the engine's
// metering off as the menu does.
TEST_F(ChannelMetersTest, MeterActiveFlagsFromThePreferencesReachTheEngine) {
  const int32_t full = Prefs.fullMixerMeters, exploded = Prefs.explodedMixerMeters;
  Prefs.fullMixerMeters = Prefs.explodedMixerMeters = 0;
  CopyPreferencesToWorking();
  RunShape shape;
  shape.playTracks = {0};
  StartRun(shape);
  std::vector<AudioFrame> block(3000, AudioFrame{1000, 1000});
  StageOn(block);
  WriteChannelMeter(0);
  EXPECT_EQ(Records(0).size(), 0u);
  Prefs.fullMixerMeters = full;
  Prefs.explodedMixerMeters = exploded;
  CopyPreferencesToWorking();
}

// Time code generated on output 2, which no track feeds: the meter thread
// reads that output's meter too, so its records are consumed as the clock
// reaches them and its bars show the time code's level.
TEST_F(ChannelMetersTest, TheLtcOutputsMeterMovesThoughNoTrackFeedsItsOutput) {
  Prefs.waveOutId[1] = 0;
  lstrcpynA(Prefs.waveOutName[1], "Time Code Out", sizeof Prefs.waveOutName[1]);
  lstrcpynA(Prefs.smpteOutName, "Time Code Out", sizeof Prefs.smpteOutName);
  SetSyncMode(kSyncModeGenerateSmpte);
  ResolveSmpteWaveSlots();
  ASSERT_EQ(LtcOutputSlot(), 1);
  EngineMixerParams[0][kInOutAssign1] = 1;
  EngineMixerParams[30][kOutDeviceAssign1] = 1;
  EngineMixerParams[31][kOutDeviceAssign1 + 1] = 1;
  RunShape shape;
  shape.playTracks = {0};
  shape.usedOutputs = {0};
  shape.outputSlots = {0, 1};
  StartRun(shape);
  SamplePosition start = 0;
  PrepareTimecodeGenerators(&start);
  FeedTrack(0, std::vector<AudioFrame>(16 * 256, AudioFrame{1000, 1000}), true);
  for (int pass = 0; pass < 16; pass++) {
    RunMixPass();
    DrainSlot(0);
    DrainSlot(1);
  }
  const ChannelMeterRow& ltc = ChannelMeters[31];
  ASSERT_GE(Records(31).size(), 3u) << "the time code stage writes its records";
  TransportPosition.store(1 + 2 * 1024);
  UpdateMixerMetersTick();
  SetSyncMode(kSyncModeOff);
  Prefs.smpteOutName[0] = 0;
  ResolveSmpteWaveSlots();
  EXPECT_EQ(ltc.readOffset.load(), 3u * sizeof(ChannelMeterRecord)) << "the records the clock reached";
  EXPECT_GT(ltc.shownLarge[0], 100);
  EXPECT_EQ(ChannelMeters[30].readOffset.load(), 3u * sizeof(ChannelMeterRecord)) << "the mix's output as before";
}

}  // namespace
