// The channel dynamics through the play path: console values loaded at run
// start, play tracks through the strip to the device. Gate bursts open and
// close with the attack, hold and release the console's indexes give; the
// reverse gate ducks to its floor; the compressor's half-wave peaks follow
// its curve; a key from another track (through that track's mono mode)
// opens this track's gate, a finished key track leaves it at its floor; the
// key filters follow "Dyn-Key Eq Hi" (low-pass) and "Dyn-Key Eq Lo"
// (high-pass); the gain-reduction meter gets one record per meter interval.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "engine/channel_dynamics.h"
#include "engine/channel_meters.h"
#include "engine/engine_state.h"
#include "engine/gain_loader.h"
#include "engine/track_chains.h"
#include "mixer/mixer_services.h"
#include "shell/preferences.h"
#include "tests/support/mix_engine_fixture.h"

using namespace mixtest;

namespace {

constexpr int32_t kUnity = 0x100000;
const double kPi = 3.14159265358979;

int32_t Amplitude(int levelIndex) { return (int32_t)(((int64_t)LevelTable[levelIndex] * 0x7FFFFF) >> 20); }

std::vector<AudioFrame> Bursts(std::initializer_list<std::pair<int, int32_t>> runs) {
  std::vector<AudioFrame> v;
  for (auto& r : runs) v.insert(v.end(), (size_t)r.first, AudioFrame{r.second, r.second});
  return v;
}

std::vector<AudioFrame> Sine(int frames, double hz, double amplitude) {
  std::vector<AudioFrame> v((size_t)frames);
  for (int i = 0; i < frames; i++) v[i].left = v[i].right = (int32_t)std::lround(amplitude * std::sin(2 * kPi * hz * i / 44100.0));
  return v;
}

void Gate(int track, int attack, int release, int floor, int threshold, bool reverse = false) {
  int32_t* p = EngineMixerParams[track];
  p[kInGateOn] = 1;
  p[kInGateAttack] = attack;
  p[kInGateRelease] = release;
  p[kInGateFloor] = floor;
  p[kInGateThreshold] = threshold;
  p[kInGateReverse] = reverse;
}

class ChannelDynamicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NeutralConsole();
    for (int t = 0; t < 24; t++) EngineMixerParams[t][kInCompGain] = 320;
    Working.soloMode = 0;
    Prefs.mtSoftClipping = 0;
  }
  void TearDown() override {
    PendingEngineStopReason.store(0);
    CurrentEngineState.store(0);
  }
};

struct GateTiming {
  int attack, release;   // console indexes
  int attackMs, releaseMs;
};
class GateTimings : public ChannelDynamicsTest, public ::testing::WithParamInterface<GateTiming> {};

TEST_P(GateTimings, BurstOpensWithTheAttackAndClosesAfterHoldAndRelease) {
  const GateTiming g = GetParam();
  Gate(0, g.attack, g.release, 0, 240);   // floor -inf, threshold -20 dB
  const int32_t loud = 0x200000, quiet = 1000;
  ASSERT_GT(loud, Amplitude(240));
  ASSERT_LT(quiet, Amplitude(240));
  const std::vector<AudioFrame> in = Bursts({{300, quiet}, {3000, loud}, {4000, quiet}});
  const std::vector<AudioFrame> out = PlayThrough({in}, RunShape());
  const int32_t attackStep = g.attackMs ? kUnity / (g.attackMs * 44100 / 1000) : 0x40000;
  const int32_t releaseStep = g.releaseMs ? kUnity / (g.releaseMs * 44100 / 1000) : 0x10000;
  for (int i = 0; i < 300; i++) ASSERT_EQ(out[i].left, 0) << "closed at its floor, frame " << i;
  // The first loud frame starts the ramp; from the next the gain rises a step a frame.
  EXPECT_EQ(out[300].left, 0);
  int k = 0;
  for (int32_t gain = 0; gain <= 0xFFFFF; gain += attackStep, k++) {
    ASSERT_EQ(out[301 + k].left, Gain(loud, gain)) << "opening, frame " << 301 + k;
    ASSERT_EQ(out[301 + k].right, Gain(loud, gain));
  }
  EXPECT_EQ(out[301 + k].left, loud) << "open after " << k << " frames";
  // Quiet from 3300: held open for the hold (the gain falls on the 882nd
  // quiet frame), then released a step a frame.
  const int b = 3300;
  for (int j = 0; j <= 881; j++) ASSERT_EQ(out[b + j].left, quiet) << "held, frame " << b + j;
  for (int m = 1; b + 881 + m < (int)out.size(); m++) {
    const int32_t gain = kUnity - m * releaseStep;
    ASSERT_EQ(out[b + 881 + m].left, gain > 0 ? Gain(quiet, gain) : 0) << "releasing, frame " << b + 881 + m;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, GateTimings,
                         ::testing::Values(GateTiming{0, 0, 0, 0},        // 4 frames to open, 16 to close
                                           GateTiming{10, 10, 10, 100},   // 10 ms, 100 ms
                                           GateTiming{30, 5, 30, 50}));

TEST_F(ChannelDynamicsTest, ReverseGateDucksToItsFloorWhileTheKeyIsLoud) {
  Gate(0, 0, 0, 240, 240, true);
  const int32_t loud = 0x200000, quiet = 1000, floor = LevelTable[240];
  const std::vector<AudioFrame> out = PlayThrough({Bursts({{300, quiet}, {2000, loud}, {3000, quiet}})}, RunShape());
  for (int i = 0; i < 300; i++) ASSERT_EQ(out[i].left, quiet);
  EXPECT_EQ(out[300].left, loud);
  EXPECT_EQ(out[301].left, loud);
  EXPECT_EQ(out[302].left, Gain(loud, 0xC0000));
  EXPECT_EQ(out[303].left, Gain(loud, 0x80000));
  EXPECT_EQ(out[304].left, Gain(loud, 0x40000));
  for (int i = 305; i < 2300; i++) ASSERT_EQ(out[i].left, Gain(loud, floor)) << i;
  EXPECT_EQ(out[2300 + 100].left, Gain(quiet, floor)) << "held down";
  EXPECT_EQ(out[2300 + 1000].left, quiet) << "released back to unity";
}

struct CompCase {
  int ratioIndex;
  int32_t ratioValue;
};
class CompressorCurve : public ChannelDynamicsTest, public ::testing::WithParamInterface<CompCase> {};

TEST_P(CompressorCurve, HalfWavePeaksFollowTheCurve) {
  const CompCase c = GetParam();
  int32_t* p = EngineMixerParams[0];
  p[kInCompOn] = 1;
  p[kInCompRatio] = c.ratioIndex;
  p[kInCompThreshold] = 280;   // -10 dB
  p[kInCompAttack] = 0;
  p[kInCompRelease] = 0;
  const int64_t T = Amplitude(280), P = 0x600000;
  // 441 Hz: 100 frames a cycle, so every half-wave peaks exactly at P.
  const std::vector<AudioFrame> out = PlayThrough({Sine(8820, 441, (double)P)}, RunShape());
  const int32_t target = (int32_t)(T * 0x100000 / ((P - T) * c.ratioValue / 1024 + T));
  for (int cycle = 40; cycle < 88; cycle++) {
    ASSERT_EQ(out[cycle * 100 + 25].left, Gain((int32_t)P, target)) << "positive peak, cycle " << cycle;
    ASSERT_EQ(out[cycle * 100 + 75].left, Gain((int32_t)-P, target)) << "negative peak, cycle " << cycle;
  }
  // Inf holds every peak at the threshold, less the gain's truncation.
  if (c.ratioIndex == 20) {
    EXPECT_LE(out[4025].left, T);
    EXPECT_GE(out[4025].left, T - (P >> 20) - 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CompressorCurve,
                         ::testing::Values(CompCase{0, 341}, CompCase{1, 512}, CompCase{9, 922}, CompCase{20, 1024}));

TEST_F(ChannelDynamicsTest, CompressorLeavesASignalBelowItsThresholdAlone) {
  int32_t* p = EngineMixerParams[0];
  p[kInCompOn] = 1;
  p[kInCompRatio] = 20;
  p[kInCompThreshold] = 280;
  const std::vector<AudioFrame> in = Sine(4410, 441, 0x100000);
  const std::vector<AudioFrame> out = PlayThrough({in}, RunShape());
  EXPECT_EQ(0, std::memcmp(out.data(), in.data(), in.size() * 8));
}

TEST_F(ChannelDynamicsTest, KeyFromAnotherTrackThroughItsMonoModeOpensThisTracksGate) {
  // Track 1 is keyed from track 2, which is not heard (fader -inf) and carries
  // its burst on the right only; its mono mode "R Only" puts it on both sides.
  Gate(1, 0, 0, 0, 240);
  EngineMixerParams[1][kInKeySource] = 1;
  EngineMixerParams[0][kInFader] = 0;
  EngineMixerParams[0][kInMonoMode] = 4;
  std::vector<AudioFrame> key(6000, AudioFrame{0, 0});
  for (int i = 1000; i < 3000; i++) key[i].right = 0x200000;
  const std::vector<AudioFrame> tone(6000, AudioFrame{5000, 5000});
  const std::vector<AudioFrame> out = PlayThrough({key, tone}, RunShape());
  EXPECT_EQ(out[900].left, 0);
  EXPECT_EQ(out[2000].left, 5000) << "left opened by the key's right side";
  EXPECT_EQ(out[2000].right, 5000);
  EXPECT_EQ(out[5500].left, 0) << "closed again after the key's burst";
}

TEST_F(ChannelDynamicsTest, FinishedKeyTrackLeavesTheGateAtItsFloor) {
  Gate(1, 0, 0, 240, 240);
  EngineMixerParams[1][kInKeySource] = 1;
  const std::vector<AudioFrame> loud(4000, AudioFrame{0x200000, 0x200000});
  const std::vector<AudioFrame> out = PlayThrough({{}, loud}, RunShape());
  for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i].left, Gain(0x200000, LevelTable[240])) << i;
}

TEST_F(ChannelDynamicsTest, KeyListenCarriesTheFilteredKey) {
  int32_t* p = EngineMixerParams[0];
  p[kInKeyListen] = 1;
  const std::vector<AudioFrame> high = Sine(8820, 5000, 0x100000), low = Sine(8820, 100, 0x100000);
  auto rms = [](const std::vector<AudioFrame>& v) {
    double s = 0;
    for (size_t i = v.size() / 2; i < v.size(); i++) s += (double)v[i].left * v[i].left;
    return std::sqrt(s / (v.size() / 2));
  };
  // No key filter: the strip carries the key itself, and no gate runs.
  std::vector<AudioFrame> out = PlayThrough({high}, RunShape());
  EXPECT_EQ(0, std::memcmp(out.data(), high.data(), high.size() * 8));
  // "Dyn-Key Eq Hi" at 100 Hz is the key's low-pass: a 5 kHz key nearly vanishes.
  p[kInKeyEqHi] = 13;
  out = PlayThrough({high}, RunShape());
  EXPECT_LT(rms(out), 0.02 * rms(high));
  out = PlayThrough({low}, RunShape());
  EXPECT_GT(rms(out), 0.5 * rms(low));
  // "Dyn-Key Eq Lo" at 10.7 kHz is the key's high-pass: a 100 Hz key nearly vanishes.
  p[kInKeyEqHi] = 0;
  p[kInKeyEqLo] = 200;
  out = PlayThrough({low}, RunShape());
  EXPECT_LT(rms(out), 0.02 * rms(low));
}

TEST_F(ChannelDynamicsTest, KeyFilterSettersDuringARunFollowTheirParameters) {
  RunShape shape;
  shape.playTracks = {0};
  StartRun(shape);
  const ChannelDynamicsState& d = ChannelDynamics[0];
  ApplyDynamicsParameter(0, kInKeyEqHi, 13);   // "Dyn-Key Eq Hi": the key's low-pass
  EXPECT_TRUE(d.keyLowPassOn);
  EXPECT_EQ(d.keyLowPassFrequency, 100);
  EXPECT_FALSE(d.keyHighPassOn);
  ApplyDynamicsParameter(0, kInKeyEqLo, 243);  // "Dyn-Key Eq Lo": the key's high-pass
  EXPECT_TRUE(d.keyHighPassOn);
  EXPECT_EQ(d.keyHighPassFrequency, 15000);
  ApplyDynamicsParameter(0, kInKeyEqHi, 0);
  EXPECT_FALSE(d.keyLowPassOn);
  // A ratio change recomputes the threshold, the floor and both steps.
  ApplyDynamicsParameter(0, kInCompThreshold, 240);
  ApplyDynamicsParameter(0, kInCompRatio, 20);
  EXPECT_EQ(d.compGainFloor, LevelTable[240]);
  EXPECT_EQ(d.compAttackStep, (kUnity - LevelTable[240]) / 44 * 8);   // 0 ms: over 1 ms, eight times as fast
  EXPECT_EQ(d.compBaseReleaseStep, (kUnity - LevelTable[240]) / 1764);  // index 0: 0 + 40 ms
}

TEST_F(ChannelDynamicsTest, GainReductionMeterGetsOneRecordPerIntervalWithGateAndCompressorOn) {
  Gate(0, 0, 0, 240, 240);   // closed at -20 dB: 9 segments lit
  EngineMixerParams[0][kInCompOn] = 1;
  EngineMixerParams[0][kInCompThreshold] = 280;
  PlayThrough({std::vector<AudioFrame>(19 * 256, AudioFrame{1000, 1000})}, RunShape());
  const GainReductionMeterRow& g = GainReductionMeters[0];
  ASSERT_EQ(g.writeOffset.load(), 4u * 8) << "19 blocks of 256 frames hold four meter points";
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(g.ring[i].time, 1024 * (i + 1));
    EXPECT_EQ(g.ring[i].bar, 9 * 8);
  }
  EXPECT_EQ(g.ring[4].time, -1);
  // The meter thread shows the last record the clock has reached.
  UpdateGainReductionMeter(0, 2100);
  EXPECT_EQ(g.lastBar, 72);
  EXPECT_EQ(g.readOffset.load(), 2u * 8);
}

TEST_F(ChannelDynamicsTest, GainReductionSegmentsAtUnityAndMinus6Db) {
  EXPECT_EQ(GainReductionMeterTable[0], kUnity);
  // The segment count of a gain: the highest threshold at or above it.
  auto lit = [](int32_t gain) {
    for (int i = 11; i >= 0; i--)
      if (GainReductionMeterTable[i] >= gain) return i;
    return 0;
  };
  EXPECT_EQ(lit(kUnity), 0);
  EXPECT_EQ(lit(0x80000), 6);
  // Through the strip: a gate floor of -6 dB (index 296) lights 5 (its gain is above -6.02 dB).
  Gate(0, 0, 0, 296, 240);
  PlayThrough({std::vector<AudioFrame>(2048, AudioFrame{1000, 1000})}, RunShape());
  EXPECT_EQ(GainReductionMeters[0].ring[0].bar, lit(LevelTable[296]) * 8);
}

}  // namespace

namespace {

// FNV-1a over bytes.
uint64_t Fnv(uint64_t h, const void* data, size_t bytes) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < bytes; i++) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Noise whose level steps through loud, medium and quiet stretches, so the
// gate opens, holds, releases and the compressor attacks and releases.
std::vector<AudioFrame> SteppedNoise(uint32_t seed) {
  std::vector<AudioFrame> v;
  const int32_t levels[] = {0x300000, 0x4000, 0x180000, 0x800, 0x600000, 0x20000};
  for (int k = 0; k < 12; k++) {
    std::vector<AudioFrame> part = Noise(seed + (uint32_t)k, 1500 + 700 * (k % 5), levels[k % 6]);
    v.insert(v.end(), part.begin(), part.end());
  }
  return v;
}

struct DynamicsWorkload {
  const char* name;
  bool reverse, keyFromTrack1, keyFilters;
  int gateAttack, gateRelease, compRatio, compAttack, compRelease, makeup;
  uint64_t hash;   // what the strip gave when these loops were first written
  bool gate = true, comp = true;
  int floor = 200;         // gate floor index of track 1 (track 2's is 20 higher)
  int blockFrames = 512;   // 300 puts the meter points anywhere in a block
};
class DynamicsUnchanged : public ChannelDynamicsTest, public ::testing::WithParamInterface<DynamicsWorkload> {};

// The gate, the compressor, the key filters, the dynamics gain and the
// gain-reduction meter give the samples and records they always gave: the
// device output and every meter record of two tracks over a few hundred
// blocks, hashed.
TEST_P(DynamicsUnchanged, DeviceOutputAndMeterRecordsKeepEveryBit) {
  const DynamicsWorkload& w = GetParam();
  for (int t = 0; t < 2; t++) {
    Gate(t, w.gateAttack, w.gateRelease, w.floor > 0 ? w.floor + 20 * t : 0, 170 + 30 * t, w.reverse);
    int32_t* p = EngineMixerParams[t];
    p[kInGateOn] = w.gate;
    p[kInCompOn] = w.comp;
    p[kInCompThreshold] = 270 + 10 * t;
    p[kInCompRatio] = w.compRatio;
    p[kInCompAttack] = w.compAttack;
    p[kInCompRelease] = w.compRelease;
    p[kInCompGain] = w.makeup;
    if (w.keyFilters) {
      p[kInKeyEqLo] = 13;
      p[kInKeyEqHi] = 193 - 20 * t;
    }
  }
  if (w.keyFromTrack1) EngineMixerParams[1][kInKeySource] = 1;
  RunShape shape;
  shape.blockFrames = w.blockFrames;
  const std::vector<AudioFrame> out = PlayThrough({SteppedNoise(1), SteppedNoise(40)}, shape);
  uint64_t h = Fnv(1469598103934665603ull, out.data(), out.size() * sizeof(AudioFrame));
  for (int t = 0; t < 2; t++) {
    const GainReductionMeterRow& g = GainReductionMeters[t];
    const uint32_t records = g.writeOffset.load() / 8;
    ASSERT_GT(records, 10u) << "the meter got its records";
    h = Fnv(h, g.ring, records * 8);
  }
  EXPECT_EQ(h, w.hash) << std::hex << h;
}

INSTANTIATE_TEST_SUITE_P(
    Workloads, DynamicsUnchanged,
    ::testing::Values(DynamicsWorkload{"GateAndCompressor", false, false, false, 5, 20, 3, 5, 20, 320, 6150283828075116798ull},
                      DynamicsWorkload{"KeyFiltersAndMakeupGain", false, false, true, 0, 0, 10, 0, 5, 336, 7209724791252666811ull},
                      DynamicsWorkload{"ReverseGateKeyedFromTrack1", true, true, true, 40, 60, 20, 80, 40, 300, 6038231842367095354ull},
                      // Each alone, a gate that closes to silence, a limiter, and blocks that end anywhere.
                      DynamicsWorkload{"GateAloneInOddBlocks", false, false, false, 3, 10, 3, 5, 20, 320, 73576553052557627ull, true, false, 200, 300},
                      DynamicsWorkload{"GateToSilence", false, false, true, 0, 2, 3, 5, 20, 320, 7775961489186648915ull, true, false, 0, 300},
                      DynamicsWorkload{"ReverseGateAlone", true, false, false, 10, 30, 3, 5, 20, 320, 8945555547875414146ull, true, false, 240, 300},
                      DynamicsWorkload{"CompressorAloneInOddBlocks", false, false, false, 5, 20, 8, 2, 10, 330, 13715800566912388429ull, false, true, 200, 300},
                      DynamicsWorkload{"LimiterKeyedFromTrack1", false, true, false, 5, 20, 20, 0, 0, 320, 472730040358318809ull, false, true, 200, 700}),
    [](const ::testing::TestParamInfo<DynamicsWorkload>& i) { return std::string(i.param.name); });

}  // namespace
