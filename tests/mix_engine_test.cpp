// The mix engine's steps and passes on small runs: fader and pan ramps,
// solo rules and the solo bus feeds by solo mode, the device conversion,
// sends, XY pan and aux routing, the pass pacing and the faults it must
// survive (a dry source ring, a render that can get no frames, a shortened
// punch block, out-of-range synth floats, a finished track's stale ring).
#include <gtest/gtest.h>
#include <algorithm>
#include <windows.h>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>
#include "engine/engine_state.h"
#include "engine/multitrack_play.h"
#include "engine/output_conversion.h"
#include "engine/processing_passes.h"
#include "engine/sends_and_routing.h"
#include "engine/strip_stages.h"
#include "engine/track_chains.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "session/edl_tables.h"
#include "session/time_displays.h"
#include "shell/critical_sections.h"
#include "shell/preferences.h"
#include "shell/worker_threads.h"
#include "tests/support/mix_engine_fixture.h"

using namespace mixtest;

namespace {

constexpr int kBlock = 256;

// One play track (track 1) on output 1, device 0, 24-bit, no clamping.
void OneTrackRun(int bits = 24, int state = kEngineMtPlay, int prefill = 0, int blockFrames = kBlock) {
  EngineMixerParams[0][kInOutAssign1] = 1;
  EngineMixerParams[30][kOutDeviceAssign1] = 1;
  RunShape shape;
  shape.playTracks = {0};
  shape.usedOutputs = {0};
  shape.outputSlots = {0};
  shape.engineBits = bits;
  shape.engineState = state;
  shape.prefill = prefill;
  shape.blockFrames = blockFrames;
  StartRun(shape);
}

class MixEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    NeutralConsole();
    Working.soloMode = 0;
    Working.soloBusDevice = 0;
    Working.soloBusLevel = 320;
    Prefs.mtSoftClipping = 0;
    Prefs.audioMonitorSwitching = 0;
    SoloBusState.store(0);
    ArmedRecordSlotCount = 0;
    RecordButtonState = 0;
    SynthTracksOnly = 0;
  }
  void TearDown() override {
    PendingEngineStopReason.store(0);
    CurrentEngineState.store(0);
    PrefillCounter.store(0);
  }

  // A block of the given frames in the stage context.
  std::vector<AudioFrame> block;
  void Stageblock(const std::vector<AudioFrame>& frames, int channel = 0) {
    block = frames;
    Stage.channel = channel;
    Stage.frames = (int32_t)block.size();
    Stage.bytes = Stage.frames * 8;
    Stage.block = block.data();
    Stage.position = 0;
  }
};

std::vector<AudioFrame> Constant(int n, int32_t v) { return std::vector<AudioFrame>((size_t)n, AudioFrame{v, v}); }

// ---------------------------------------------------------------------------
// Ramps

TEST_F(MixEngine, FaderRampMovesOneStepAFrameAndStopsAtItsTarget) {
  const int32_t x = 0x400000;
  RampedGain& g = ChannelGains[0].fader;
  g = RampedGain{kQ20Unity, 0x80000, -3000};
  Stageblock(Constant(kBlock, x));
  ApplyFaderGain(0);
  int32_t gain = kQ20Unity;
  for (int i = 0; i < kBlock; i++) {
    ASSERT_EQ(block[(size_t)i].left, Gain(x, gain)) << i;
    ASSERT_EQ(block[(size_t)i].right, Gain(x, gain)) << i;
    gain = gain - 3000 < 0x80000 ? 0x80000 : gain - 3000;
  }
  EXPECT_EQ(g.current, gain);
  // Far enough: it settles exactly on the target and stays a constant gain.
  for (int k = 0; k < 4; k++) {
    Stageblock(Constant(kBlock, x));
    ApplyFaderGain(0);
  }
  EXPECT_EQ(g.current, 0x80000);
  EXPECT_EQ(block.back().left, Gain(x, 0x80000));
  // A rising ramp is clamped at its target too.
  g = RampedGain{0, kQ20Unity, 3000};
  Stageblock(Constant(kBlock, x));
  ApplyFaderGain(0);
  EXPECT_EQ(block[0].left, 0);
  EXPECT_EQ(block[1].left, Gain(x, 3000));
  EXPECT_EQ(g.current, 3000 * kBlock);
  for (int k = 0; k < 2; k++) {
    Stageblock(Constant(kBlock, x));
    ApplyFaderGain(0);
  }
  EXPECT_EQ(g.current, kQ20Unity);
}

TEST_F(MixEngine, PanMoveAcrossTheCentreRestoresOneSideBeforeAttenuatingTheOther) {
  // Hard left (right side silent) toward hard right.
  RampedGain& l = ChannelGains[0].panLeft;
  RampedGain& r = ChannelGains[0].panRight;
  l = RampedGain{kQ20Unity, 0, -(kQ20Unity / 300)};
  r = RampedGain{0, kQ20Unity, kQ20Unity / 300};
  const int32_t x = 0x300000;
  int blocks = 0;
  bool leftMovedWhileRightAttenuated = false;
  while ((l.current != l.target || r.current != r.target) && blocks < 20) {
    bool rightWasUnity = r.current == kQ20Unity;
    int32_t l0 = l.current, r0 = r.current;
    Stageblock(Constant(kBlock, x));
    ApplyPanBalance(0);
    if (l.current != l0 && !rightWasUnity) leftMovedWhileRightAttenuated = true;
    if (!rightWasUnity) {
      EXPECT_EQ(block[0].left, x);   // the left side waits at unity
      int32_t rg = r0;
      for (int i = 0; i < 3; i++) {
        EXPECT_EQ(block[(size_t)i].right, Gain(x, rg));
        rg = rg + kQ20Unity / 300 > kQ20Unity ? kQ20Unity : rg + kQ20Unity / 300;
      }
    }
    blocks++;
  }
  EXPECT_FALSE(leftMovedWhileRightAttenuated);
  EXPECT_EQ(l.current, 0);
  EXPECT_EQ(r.current, kQ20Unity);
  EXPECT_GE(blocks, 3);
}

TEST_F(MixEngine, FaderChangeDuringARunRampsOnTheDeviceOutput) {
  OneTrackRun();
  auto src = Constant(4 * kBlock, 0x200000);
  FeedTrack(0, src, false);
  RunMixPass();
  DeviceFrames24(0);
  // The setter hands a new target and step to the engine between passes.
  ChannelGains[0].fader.target = LevelTable[300];
  ChannelGains[0].fader.step = -1000;
  RunMixPass();
  auto out = DeviceFrames24(0);
  ASSERT_EQ(out.size(), (size_t)kBlock);
  int32_t g = kQ20Unity;
  for (int i = 0; i < kBlock; i++) {
    ASSERT_EQ(out[(size_t)i].left, Gain(0x200000, g)) << i;
    g = g - 1000 < LevelTable[300] ? LevelTable[300] : g - 1000;
  }
}

// ---------------------------------------------------------------------------
// Solo

struct SoloCase {
  int mode;
  bool muted;
  bool expectPreFader;   // solo bus holds the unprocessed signal
  bool expectSilence;
};

class SoloBusFeed : public MixEngine, public ::testing::WithParamInterface<SoloCase> {};

TEST_P(SoloBusFeed, FollowsTheSoloMode) {
  const SoloCase c = GetParam();
  Working.soloMode = c.mode;
  Working.soloBusDevice = 1;
  EngineMixerParams[0][kInFader] = 260;
  EngineMixerParams[0][kInPan] = 100;
  EngineMixerParams[0][kInMute] = c.muted ? 1 : 0;
  EngineMixerParams[0][kInOutAssign1] = 1;
  EngineMixerParams[30][kOutDeviceAssign1] = 1;
  MixerSolo.count[0] = 1;
  MixerSolo.muteTotal = 1;
  RunShape shape;
  shape.playTracks = {0};
  shape.usedOutputs = {0};
  shape.outputSlots = {0, 1};
  StartRun(shape);
  MtPlay.soloBusOnlySlot = Working.soloBusDevice;   // the solo bus alone feeds it
  SoloBusState.store(2);
  auto src = Noise(7, 2 * kBlock, 0x300000);
  FeedTrack(0, src, false);
  RunMixPass();
  auto solo = DeviceFrames24(1);
  ASSERT_EQ(solo.size(), (size_t)kBlock);
  int32_t pl, pr;
  PanLaw(100, &pl, &pr);
  for (int i = 0; i < kBlock; i++) {
    AudioFrame s = src[(size_t)i], want;
    if (c.expectSilence) want = {0, 0};
    else if (c.expectPreFader) want = s;
    else want = {Gain(Gain(s.left, LevelTable[260]), pl), Gain(Gain(s.right, LevelTable[260]), pr)};
    ASSERT_EQ(solo[(size_t)i].left, want.left) << i;
    ASSERT_EQ(solo[(size_t)i].right, want.right) << i;
  }
  // The main output keeps its own mix in the bus modes.
  auto main = DeviceFrames24(0);
  EXPECT_EQ(main[5].left, c.muted ? 0 : Gain(Gain(src[5].left, LevelTable[260]), pl));
}

INSTANTIATE_TEST_SUITE_P(Modes, SoloBusFeed,
                         ::testing::Values(SoloCase{1, false, true, false}, SoloCase{1, true, true, false},
                                           SoloCase{2, false, false, false}, SoloCase{2, true, false, true}));

TEST_F(MixEngine, SoloInPlaceSilencesTheOthersAndARtnSoloKeepsTheSendsFeedingIt) {
  Working.soloMode = 0;
  int32_t(*P)[120] = EngineMixerParams;
  P[0][kInOutAssign1] = 1;
  P[1][kInOutAssign1] = 1;
  P[1][kInAux1Pan + 2] = 1;   // track 2 sends pre-fader to aux 1
  P[24][kRtnOutAssign1 + 1] = 1;
  P[30][kOutDeviceAssign1] = 1;
  P[31][kOutDeviceAssign1 + 1] = 1;
  RunShape shape;
  shape.playTracks = {0, 1};
  shape.returnsFromAux = {24};
  shape.auxBuses = {0};
  shape.usedOutputs = {0, 1};
  shape.outputSlots = {0, 1};
  auto a = Noise(1, 3 * kBlock, 0x100000), b = Noise(2, 3 * kBlock, 0x100000);

  // Track 1 soloed: track 2 and the Rtn are silent.
  MixerSolo.count[0] = 1;
  MixerSolo.muteTotal = 1;
  StartRun(shape);
  FeedTrack(0, a, false);
  FeedTrack(1, b, false);
  RunMixPass();
  auto out1 = DeviceFrames24(0), out2 = DeviceFrames24(1);
  for (int i = 0; i < kBlock; i++) {
    ASSERT_EQ(out1[(size_t)i].left, a[(size_t)i].left);
    ASSERT_EQ(out2[(size_t)i].left, 0);
  }

  // The Rtn soloed: the inputs' direct sound is cut, their sends still reach it.
  std::memset(&MixerSolo, 0, sizeof MixerSolo);
  MixerSolo.count[24] = 1;
  MixerSolo.muteTotal = 1;
  MixerSolo.rtnSolos = 1;
  StartRun(shape);
  FeedTrack(0, a, false);
  FeedTrack(1, b, false);
  RunMixPass();
  out1 = DeviceFrames24(0);
  out2 = DeviceFrames24(1);
  for (int i = 0; i < kBlock; i++) {
    ASSERT_EQ(out1[(size_t)i].left, 0);
    ASSERT_EQ(out2[(size_t)i].left, b[(size_t)i].left);
  }
}

TEST_F(MixEngine, SoloBusDeviceStartsOneBlockLateAndPlaysSilenceWithoutASolo) {
  Working.soloMode = 1;
  Working.soloBusDevice = 1;
  EngineMixerParams[0][kInOutAssign1] = 1;
  EngineMixerParams[30][kOutDeviceAssign1] = 1;
  RunShape shape;
  shape.playTracks = {0};
  shape.usedOutputs = {0};
  shape.outputSlots = {0, 1};
  StartRun(shape);
  MtPlay.soloBusOnlySlot = Working.soloBusDevice;   // the solo bus alone feeds it
  auto src = Noise(3, 4 * kBlock, 0x200000);
  FeedTrack(0, src, false);
  RunMixPass();   // no solo: silence
  auto d = DeviceFrames24(1);
  for (auto& f : d) ASSERT_EQ(f.left, 0);
  MixerSolo.count[0] = 1;   // the mixer sets a first solo
  SoloBusState.store(1);
  RunMixPass();   // still the normal (silent) block
  d = DeviceFrames24(1);
  for (auto& f : d) ASSERT_EQ(f.left, 0);
  EXPECT_EQ(SoloBusState.load(), 2);
  RunMixPass();   // from now on the solo bus
  d = DeviceFrames24(1);
  for (int i = 0; i < kBlock; i++) ASSERT_EQ(d[(size_t)i].left, src[(size_t)(2 * kBlock + i)].left);
}

// Mended: a reader that passed every writer kept an old cleared-up-to
// position, so a later solo was added onto the bus's old contents.
TEST_F(MixEngine, ASecondSoloAfterAPauseIsNotAddedOntoOldSoloBusData) {
  Working.soloMode = 1;
  Working.soloBusDevice = 1;
  EngineMixerParams[0][kInOutAssign1] = 1;
  EngineMixerParams[30][kOutDeviceAssign1] = 1;
  RunShape shape;
  shape.playTracks = {0};
  shape.usedOutputs = {0};
  shape.outputSlots = {0, 1};
  StartRun(shape);
  MtPlay.soloBusOnlySlot = Working.soloBusDevice;   // the solo bus alone feeds it
  const int ringBlocks = (int)(kBusRingBytesDefault / (kBlock * 8));   // the solo bus in blocks
  auto src = Noise(5, (ringBlocks + 8) * kBlock, 0x200000);
  FeedTrack(0, src, false);
  MixerSolo.count[0] = 1;
  SoloBusState.store(2);
  for (int k = 0; k < 4; k++) RunMixPass();   // soloed: the bus is written
  MixerSolo.count[0] = 0;
  SoloBusState.store(3);
  for (int k = 4; k < ringBlocks + 2; k++) RunMixPass();   // released: the reader goes once round the ring
  MixerSolo.count[0] = 1;
  SoloBusState.store(2);
  DrainSlot(1);
  RunMixPass();
  auto d = DeviceFrames24(1);
  int base = (ringBlocks + 2) * kBlock;
  for (int i = 0; i < kBlock; i++) ASSERT_EQ(d[(size_t)i].left, src[(size_t)(base + i)].left) << i;
}

// ---------------------------------------------------------------------------
// Device conversion

struct ConversionCase {
  int bits;
  bool clip;
  int32_t in;
  int32_t out;
};
class DeviceConversion : public MixEngine, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(DeviceConversion, GivesTheDeviceSample) {
  const ConversionCase c = GetParam();
  Prefs.mtSoftClipping = c.clip;
  OneTrackRun(c.bits);
  FeedTrack(0, Constant(kBlock, c.in), false);
  RunMixPass();
  auto bytes = DrainSlot(0);
  int32_t got;
  if (c.bits > 16) {
    ASSERT_EQ(bytes.size(), (size_t)kBlock * 8);
    std::memcpy(&got, bytes.data(), 4);
  } else {
    ASSERT_EQ(bytes.size(), (size_t)kBlock * 4);
    int16_t h;
    std::memcpy(&h, bytes.data(), 2);
    got = h;
  }
  EXPECT_EQ(got, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeviceConversion,
    ::testing::Values(ConversionCase{16, true, 0x7FFFFF, 32767}, ConversionCase{16, true, -0x800000, -32767},
                      ConversionCase{16, true, 0x1234567, 32767}, ConversionCase{16, false, 0x7FFFFF, 32767},
                      ConversionCase{16, false, 0x900000, (int16_t)0x9000},   // wraps: only the low 16 bits
                      ConversionCase{16, false, -0x800000, -32768}, ConversionCase{16, true, -256, -1},
                      ConversionCase{24, true, 0x900000, 0x7FFFFF << 8}, ConversionCase{24, true, -0x900000, (int32_t)(0u - (0x7FFFFFu << 8))},
                      ConversionCase{24, false, 0x123456, 0x12345600}, ConversionCase{24, false, -1, -256}));

// A block that does not divide the rings: the device ring's block and the
// slot ring's converted block both wrap at the rings' ends now and then;
// every sample, in the play and in a render (whose buffers keep 24-bit
// scale), is the per-sample conversion of what was mixed.
struct RingEndCase {
  int bits;
  bool clip;
  bool render;
};
class DeviceConversionAtRingEnds : public MixEngine, public ::testing::WithParamInterface<RingEndCase> {};

TEST_P(DeviceConversionAtRingEnds, EverySampleIsConverted) {
  const RingEndCase c = GetParam();
  constexpr int kOddBlock = 3000, kPasses = 140;   // both rings wrap several times, neither on a block's edge
  Prefs.mtSoftClipping = c.clip;
  OneTrackRun(c.bits, c.render ? kEngineOffline : kEngineMtPlay, 0, kOddBlock);
  const std::vector<AudioFrame> in = Noise(7, kOddBlock * kPasses, 0x1400000);   // well past full scale
  auto expect = [&](int32_t x) {
    if (c.bits > 16) {
      if (c.clip) return std::min(kAudioFullScale, std::max(-kAudioFullScale, x));
      // A device takes 24 bits left-justified: past full scale only those bits arrive.
      return c.render ? x : (int32_t)((uint32_t)x << 8) >> 8;
    }
    const int32_t n = x >> 8;
    return 256 * (c.clip ? std::min(32767, std::max(-32767, n)) : (int32_t)(int16_t)(uint16_t)(uint32_t)n);
  };
  size_t at = 0;
  for (int p = 0; p < kPasses; p++) {
    FeedTrack(0, std::vector<AudioFrame>(in.begin() + p * kOddBlock, in.begin() + (p + 1) * kOddBlock), false);
    if (c.render) ASSERT_EQ(RunOfflineMixPass(), 0);
    else RunMixPass();
    std::vector<AudioFrame> got;
    if (c.render) {
      std::vector<uint8_t> bytes = DrainSlot(0);   // 24-bit scale, 8 bytes a frame
      got.resize(bytes.size() / 8);
      if (!got.empty()) std::memcpy(got.data(), bytes.data(), bytes.size());
    } else {
      got = c.bits > 16 ? DeviceFrames24(0) : DeviceFrames16(0);
    }
    ASSERT_EQ(got.size(), (size_t)kOddBlock) << "pass " << p;
    for (const AudioFrame& f : got) {
      ASSERT_EQ(f.left, expect(in[at].left)) << "frame " << at << ", in " << in[at].left;
      ASSERT_EQ(f.right, expect(in[at].right)) << "frame " << at << ", in " << in[at].right;
      at++;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DeviceConversionAtRingEnds,
                         ::testing::Values(RingEndCase{16, false, false}, RingEndCase{16, true, false},
                                           RingEndCase{24, false, false}, RingEndCase{24, true, false},
                                           RingEndCase{16, false, true}, RingEndCase{16, true, true},
                                           RingEndCase{24, false, true}, RingEndCase{24, true, true}));

// ---------------------------------------------------------------------------
// Strip steps

TEST_F(MixEngine, TrimAtZeroDbAndUnitySendsLeaveSamplesBitIdentical) {
  EngineMixerParams[0][kInAux1Pan + 2] = 1;   // send in, level 320, pan 160
  OneTrackRun();
  EngineRunLists.auxBuses[0] = 0;
  EngineRunLists.auxBuses[1] = -1;
  auto src = Noise(9, kBlock, 0x7FFFFF);
  Stageblock(src);
  ApplyInputTrim(0, kInAttenuator);
  ApplyFaderGain(0);
  ApplyPanBalance(0);
  EXPECT_EQ(0, std::memcmp(block.data(), src.data(), src.size() * 8));
  MixAuxSends(0, 0, 0);
  std::vector<AudioFrame> ring(kBlock);
  CopyFromRing(MixRings.auxSend[0].base, MixRings.auxSend[0].bytes, 0, ring.data(), kBlock * 8);
  EXPECT_EQ(0, std::memcmp(ring.data(), src.data(), src.size() * 8));
}

TEST_F(MixEngine, MonoModesPhaseAndSwap) {
  struct { int mode; int32_t l, r; } cases[] = {
      {0, 100, 40}, {1, 70, 70}, {2, 140, 140}, {3, 100, 100}, {4, 40, 40}, {5, 30, 30}, {6, 60, 60}};
  for (auto& c : cases) {
    EngineMixerParams[0][kInMonoMode] = c.mode;
    Stageblock({AudioFrame{100, 40}});
    ApplyMonoMode(0, kInMonoMode);
    EXPECT_EQ(block[0].left, c.l) << c.mode;
    EXPECT_EQ(block[0].right, c.r) << c.mode;
  }
  // "L Plus R (-6db)" of full-scale in-phase samples stays in 24-bit scale; "L Plus R" does not.
  EngineMixerParams[0][kInMonoMode] = 1;
  Stageblock({AudioFrame{0x7FFFFF, 0x7FFFFF}});
  ApplyMonoMode(0, kInMonoMode);
  EXPECT_EQ(block[0].left, 0x7FFFFF);
  EngineMixerParams[0][kInMonoMode] = 2;
  Stageblock({AudioFrame{0x7FFFFF, 0x7FFFFF}});
  ApplyMonoMode(0, kInMonoMode);
  EXPECT_EQ(block[0].left, 0xFFFFFE);
  for (int v = 1; v <= 3; v++) {
    EngineMixerParams[0][kInPhase] = v;
    Stageblock({AudioFrame{5, 7}});
    ApplyPhaseInvert(0, kInPhase);
    EXPECT_EQ(block[0].left, v == 3 ? 5 : -5);
    EXPECT_EQ(block[0].right, v == 2 ? 7 : -7);
  }
  EngineMixerParams[0][kInSwapLR] = 1;
  Stageblock({AudioFrame{5, 7}});
  ApplySwapLeftRight(0, kInSwapLR);
  EXPECT_EQ(block[0].left, 7);
  EXPECT_EQ(block[0].right, 5);
}

// A plain conversion without clamping has no defined result for floats
// beyond the integer range: the feed rounds and saturates instead.
TEST_F(MixEngine, SoftSynthFeedRoundsAndSaturates) {
  // Output channels 2 and 3, a pair.
  MultiOutRoute.output[0] = 2;
  MultiOutRoute.stereo[0] = 1;
  MultiOutIdle[2] = 0;
  float* l = SoftSynthOutputBuffers[2];
  float* r = SoftSynthOutputBuffers[3];
  const float in[] = {0.5f, -1.0f, 1000.0f, -1e30f, NAN, 0.1f};
  for (int i = 0; i < 6; i++) { l[i] = in[i]; r[i] = -in[i]; }
  Stageblock(Constant(6, 123));
  FeedSoftSynthOutput(0);
  EXPECT_EQ(block[0].left, 4194304);
  EXPECT_EQ(block[1].left, -8388608);
  EXPECT_EQ(block[2].left, 2147483647);
  EXPECT_EQ(block[3].left, (int32_t)0x80000000u);
  EXPECT_EQ(block[4].left, 0);
  EXPECT_EQ(block[5].left, (int32_t)std::lrint(0.1f * 8388608.0));
  EXPECT_EQ(block[2].right, (int32_t)0x80000000u);
  EXPECT_EQ(block[3].right, 2147483647);
  // Mono output: the left buffer on both sides; not produced in this pass: unchanged.
  MultiOutRoute.stereo[0] = 0;
  Stageblock(Constant(6, 123));
  FeedSoftSynthOutput(0);
  EXPECT_EQ(block[0].right, 4194304);
  MultiOutIdle[2] = 1;
  Stageblock(Constant(6, 123));
  FeedSoftSynthOutput(0);
  EXPECT_EQ(block[0].left, 123);
  MultiOutRoute.output[0] = 0;
  MultiOutIdle[2] = 0;
}

TEST_F(MixEngine, RecordTapWritesTheSideItsMeterSourceNames) {
  std::vector<uint8_t> ring(4096);
  RecordTapSlot& s = RecordTapSlots[0];
  s.armed = 1; s.channel = 0; s.track = -1; s.level = 320; s.ring = ring.data(); s.ringBytes = 4096;
  s.writeOffset.store(0); s.readOffset.store(0);
  struct { int32_t code; uint32_t bytes; int32_t first, second; } cases[] = {
      {0x50000000, 8, 2, 4}, {0x40000000, 8, 1, 3}, {0x30000000, 16, 1, 2}};
  for (auto& c : cases) {
    s.meterSource = c.code;
    s.writeOffset.store(0);
    Stageblock({AudioFrame{1, 2}, AudioFrame{3, 4}});
    TapRecordInput(0);
    EXPECT_EQ(s.writeOffset.load(), c.bytes);
    int32_t v[2];
    std::memcpy(v, ring.data(), 8);
    EXPECT_EQ(v[0], c.first);
    EXPECT_EQ(v[1], c.second);
  }
  s.armed = 0;
}

// ---------------------------------------------------------------------------
// Sends, routing, XY

TEST_F(MixEngine, ASendSwitchedOutStillLetsItsAuxBusRun) {
  int32_t(*P)[120] = EngineMixerParams;
  P[0][kInOutAssign1] = 1;
  P[24][kRtnOutAssign1] = 1;
  P[30][kOutDeviceAssign1] = 1;
  RunShape shape;
  shape.playTracks = {0, 1};
  shape.returnsFromAux = {24};
  shape.auxBuses = {0};
  shape.usedOutputs = {0};
  shape.outputSlots = {0};
  P[1][kInAux1Pan + 2] = 1;   // track 2 only reaches output 1 through aux 1
  StartRun(shape);
  auto a = Noise(11, 3 * kBlock, 0x100000), b = Noise(12, 3 * kBlock, 0x100000);
  FeedTrack(0, a, false);
  FeedTrack(1, b, false);
  for (int k = 0; k < 2; k++) {
    RunMixPass();
    auto out = DeviceFrames24(0);
    ASSERT_EQ(out.size(), (size_t)kBlock);
    for (int i = 0; i < kBlock; i++)
      ASSERT_EQ(out[(size_t)i].left, Sum(a[(size_t)(k * kBlock + i)].left, b[(size_t)(k * kBlock + i)].left));
  }
}

TEST_F(MixEngine, AuxMasterToAVirtualRtnThatTakesADeviceInputLosesTheAuxMix) {
  EngineMixerParams[0][kInAux1Pan + 2] = 1;
  EngineMixerParams[24][kRtnReturnInput] = 1;
  EngineRunLists.auxBuses[0] = 0;
  EngineRunLists.auxBuses[1] = -1;
  ResetMixEngineRings();
  Stageblock(Constant(kBlock, 77), 24);
  RouteAuxMasterOutput(0);
  EXPECT_EQ(MixRings.returnWrite[0], 0u);
  EngineMixerParams[24][kRtnReturnInput] = 0;
  RouteAuxMasterOutput(0);
  EXPECT_EQ(MixRings.returnWrite[0], (uint32_t)kBlock * 8);
  // Selector k > 0 adds into device ring k - 1.
  EngineMixerParams[24][kRtnAuxMasterOut] = 3;
  RouteAuxMasterOutput(0);
  EXPECT_EQ(MixRings.auxToDeviceWrite[0], (uint32_t)kBlock * 8);
  int32_t v;
  std::memcpy(&v, MixRings.deviceRing[2].base, 4);
  EXPECT_EQ(v, 77);
}

struct XyCase {
  int32_t word;
  int node;          // XY node switch set (0 LF .. 7 RR), -1 none
  int dest;          // output XY switch 0-5
  bool leftHeard, rightHeard, full;
};
class XyPan : public MixEngine, public ::testing::WithParamInterface<XyCase> {};

TEST_P(XyPan, SendsTheBlockToTheSelectedDestination) {
  const XyCase c = GetParam();
  EngineMixerParams[0][kInXYPanIn] = 1;
  EngineMixerParams[0][kInXYPan] = c.word;
  if (c.node >= 0) EngineMixerParams[0][kInXYNode1 + c.node] = 1;
  EngineMixerParams[30][kOutXYDest1 + c.dest] = 1;
  EngineMixerParams[30][kOutDeviceAssign1] = 1;
  RunShape shape;
  shape.playTracks = {0};
  shape.usedOutputs = {0};
  shape.outputSlots = {0};
  StartRun(shape);
  auto src = Constant(2 * kBlock, 0x100000);
  FeedTrack(0, src, false);
  RunMixPass();
  auto out = DeviceFrames24(0);
  ASSERT_EQ(out.size(), (size_t)kBlock);
  EXPECT_EQ(out[3].left != 0, c.leftHeard);
  EXPECT_EQ(out[3].right != 0, c.rightHeard);
  if (c.full) {
    EXPECT_EQ(out[3].left, 0x100000);
    EXPECT_EQ(out[3].right, 0x100000);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XyPan,
    ::testing::Values(XyCase{0xA000A0, -1, 0, true, true, true}, XyCase{0xA000A0, -1, 1, true, true, true},
                      XyCase{0xA000A0, -1, 2, true, true, true}, XyCase{0xA000A0, -1, 3, true, true, true},
                      XyCase{0xA000A0, -1, 4, true, true, true}, XyCase{0xA000A0, -1, 5, true, true, true},
                      XyCase{0x0000A0, -1, 0, true, false, false},   // X at 0: only the left side of the pairs
                      XyCase{0xA000A0, 0, 0, false, true, false},    // LF off: the front pair's left side only
                      XyCase{0xA000A0, 0, 1, true, true, true}));

// Two outputs on the same XY pair: the pair's ramp moves once per block,
// and both outputs hear the same ramp.
TEST_F(MixEngine, TwoOutputsOnOneXyPairRampItOncePerBlock) {
  EngineMixerParams[0][kInXYPanIn] = 1;
  EngineMixerParams[0][kInXYPan] = 0xA000A0;
  for (int o = 0; o < 2; o++) {
    EngineMixerParams[30 + o][kOutXYDest1 + 0] = 1;
    EngineMixerParams[30 + o][kOutDeviceAssign1 + o] = 1;
  }
  RunShape shape;
  shape.playTracks = {0};
  shape.usedOutputs = {0, 1};
  shape.outputSlots = {0, 1};
  StartRun(shape);
  // The parameter setter's ramp: from silence up to unity over 4 blocks.
  const int32_t step = 0x100000 / (4 * kBlock);
  ChannelGains[0].xyFront = {0, 0x100000, step};
  auto src = Constant(3 * kBlock, 0x100000);
  FeedTrack(0, src, false);
  RunMixPass();
  EXPECT_EQ(ChannelGains[0].xyFront.current, step * kBlock);
  auto a = DeviceFrames24(0), b = DeviceFrames24(1);
  ASSERT_EQ(a.size(), (size_t)kBlock);
  ASSERT_EQ(b.size(), (size_t)kBlock);
  for (int i = 0; i < kBlock; i++) {
    ASSERT_EQ(a[(size_t)i].left, b[(size_t)i].left) << i;
    ASSERT_EQ(a[(size_t)i].left, MixGain(0x100000, step * i)) << i;
  }
}

// ---------------------------------------------------------------------------
// Passes

// Mended: a play track with an empty ring was retried inside MixPassLock and
// TrackProcessLock, starving (or, with a relocation pending, deadlocking) the
// refill. The pass now gives the locks up, waits, and the next pass carries on
// with no frame lost.
TEST_F(MixEngine, DryPlayTrackEndsThePassWithoutHoldingTheLocks) {
  OneTrackRun();
  auto src = Noise(21, 3 * kBlock, 0x200000);
  FeedTrack(0, std::vector<AudioFrame>(src.begin(), src.begin() + kBlock + 100), false);
  RunMixPass();
  auto out = DeviceFrames24(0);
  ASSERT_EQ(out.size(), (size_t)kBlock);
  RunMixPass();   // 100 frames left: not a whole block for the device
  EXPECT_EQ(DeviceFrames24(0).size(), 0u);
  // The locks are free, so the refill (on another thread) can get in.
  bool entered = false;
  std::thread refill([&] {
    if (TryEnterCriticalSection(&TrackProcessLock)) { entered = true; LeaveCriticalSection(&TrackProcessLock); }
  });
  refill.join();
  EXPECT_TRUE(entered);
  EXPECT_TRUE(TryEnterCriticalSection(&MixPassLock));
  LeaveCriticalSection(&MixPassLock);
  FeedTrack(0, std::vector<AudioFrame>(src.begin() + kBlock + 100, src.end()), false);
  RunMixPass();
  out = DeviceFrames24(0);
  ASSERT_EQ(out.size(), (size_t)kBlock);
  for (int i = 0; i < kBlock; i++) ASSERT_EQ(out[(size_t)i].left, src[(size_t)(kBlock + i)].left) << i;
  EXPECT_EQ(PendingEngineStopReason.load(), 0);
}

// Mended: an offline pass whose play track can no longer get frames waited
// for ever; it now ends the render with reason 4 and says so.
TEST_F(MixEngine, OfflinePassThatCanGetNoFramesEndsTheRenderWithReason4) {
  OneTrackRun(24, kEngineOffline, 1);
  StallTrack(0);
  FeedTrack(0, Noise(4, kBlock + kBlock / 2, 0x1000), false);
  EXPECT_EQ(RunOfflineMixPass(), 0);
  EXPECT_EQ(RunOfflineMixPass(), kStopSourceUnderrun);
  EXPECT_EQ(PendingEngineStopReason.load(), kStopSourceUnderrun);
}

TEST_F(MixEngine, PrefillGivesUpAfter500BlockedAttemptsInAll) {
  OneTrackRun(24, kEngineMtPlay, 1);
  StallTrack(0);
  for (int k = 0; k < 3; k++) RunPreloadMixPass();   // 3 calls, 500 blocked attempts in all
  EXPECT_EQ(PendingEngineStopReason.load(), kStopSourceUnderrun);
  EXPECT_EQ(PrefillCounter.load(), 501);
  PendingEngineStopReason.store(0);
  OneTrackRun(24, kEngineMtPlay, 1);
  StallTrack(0);
  PrefillCounter.store(499);   // 498 blocked so far: two more are allowed
  RunPreloadMixPass();
  EXPECT_EQ(PendingEngineStopReason.load(), kStopSourceUnderrun);
  EXPECT_EQ(PrefillCounter.load(), 501);
}

// Mended: after a finished track's silence block the read position had passed
// the write position, and the next block replayed whatever the ring held.
TEST_F(MixEngine, FinishedTrackPlaysSilenceNotTheOldRingContents) {
  OneTrackRun();
  auto src = Constant(kBlock, 0x55555);
  FeedTrack(0, src, true);
  // Old material further on in the ring, where a wrapped fill would read it.
  auto stale = Constant(kBlock * 4, 0x123456);
  CopyIntoRing(TrackSources[0].sourceRing, kTrackSourceRingBytes, kBlock * 8, stale.data(), (uint32_t)stale.size() * 8);
  for (int k = 0; k < 4; k++) RunMixPass();
  auto out = DeviceFrames24(0);
  ASSERT_EQ(out.size(), (size_t)4 * kBlock);
  EXPECT_EQ(out[0].left, 0x55555);
  for (int i = kBlock; i < 4 * kBlock; i++) ASSERT_EQ(out[(size_t)i].left, 0) << i;
  EXPECT_EQ(StreamRun.finishedCount.load(), 1);
  EXPECT_EQ(TrackStreams[0].finished.load(), 1);
}

// Mended: a play track placed past its last entry, or the one that plays the
// MIDI module's data, is finished at once and may have no source buffers;
// the stage skipped it, and every output it is assigned to waited for it.
TEST_F(MixEngine, FinishedTrackWithoutBuffersStillLetsItsOutputsPlay) {
  EngineMixerParams[0][kInOutAssign1] = 1;
  EngineMixerParams[1][kInOutAssign1] = 1;
  EngineMixerParams[30][kOutDeviceAssign1] = 1;
  RunShape shape;
  shape.playTracks = {0, 1};
  shape.usedOutputs = {0};
  shape.outputSlots = {0};
  StartRun(shape);
  EdlTables.mtCount[1] = 0;
  AllocTrackSourceBuffer(0, 1, 1);   // no entries, no engine run: its buffers go
  ASSERT_EQ(TrackSources[1].sourceRing, nullptr);
  BindTrackStreamBuffers(1);
  TrackStreams[1].sourceAtEnd.store(1);
  TrackStreams[1].finished.store(1);   // as the placement leaves it
  StreamRun.finishedCount = 1;
  auto src = Noise(9, 2 * kBlock, 0x200000);
  FeedTrack(0, src, false);
  RunMixPass();
  RunMixPass();
  auto out = DeviceFrames24(0);
  ASSERT_EQ(out.size(), (size_t)2 * kBlock);
  for (int i = 0; i < 2 * kBlock; i++) ASSERT_EQ(out[(size_t)i].left, src[(size_t)i].left) << i;
  EXPECT_EQ(PendingEngineStopReason.load(), 0);
}

// Mended: when punch monitoring shortens the block, the stage advanced the
// ring and the timeline by the longer count, slipping the track.
TEST_F(MixEngine, ShortenedPunchBlockAdvancesTheTrackByTheShortenedCount) {
  Prefs.audioMonitorSwitching = 2;
  OneTrackRun();
  std::vector<uint8_t> rec(0x10000);
  RecordTapSlot& s = RecordTapSlots[1];
  s.armed = 1; s.channel = -1; s.track = 0; s.meterSource = 0; s.level = 320;
  s.ring = rec.data(); s.ringBytes = (uint32_t)rec.size();
  s.readOffset.store(0);
  s.writeOffset.store(100 * 8);   // 100 frames of record input
  ArmedRecordSlotCount = 1;
  auto src = Noise(8, 2 * kBlock, 0x200000);
  FeedTrack(0, src, false);
  ProcessPlayTracks();
  // 100 frames while the record input lasted, then a whole block.
  EXPECT_EQ(TrackStreams[0].processedPosition.load(), 100u + (uint32_t)kBlock);
  EXPECT_EQ(TrackStreams[0].readOffset.load(), (100u + (uint32_t)kBlock) * 8);
  s.armed = 0;
  ArmedRecordSlotCount = 0;
}

TEST_F(MixEngine, EngineStepRunsNoPassWhileTheMasterRingIsFullAndStopsOnlyAfterPlayOut) {
  OneTrackRun();
  WaveRun.masterOut = 0;
  WaveRun.outThreshold = 4 * kBlock * 8;
  WaveRun.outHeaderCount = 4;
  WaveRun.tavixOutInUse = 0;
  FeedTrack(0, Constant(8 * kBlock, 1000), true);
  MixEngineIdleRequest.store(0);
  WaveOutSlots[0].writeOffset.store(4 * kBlock * 8);   // full enough
  ServicePlayOutputRing();
  EXPECT_EQ(MixEngineIdleRequest.load(), 1);
  EXPECT_EQ(TrackStreams[0].readOffset.load(), 0u);
  WaveOutSlots[0].readOffset.store(4 * kBlock * 8);
  ServicePlayOutputRing();
  EXPECT_EQ(TrackStreams[0].readOffset.load(), (uint32_t)kBlock * 8);
  // Every track finished and the play position at the end: no pass; reason 3
  // only once the device has played out more empty buffers than it has.
  StreamRun.finishedCount = EngineRunLists.playTrackCount;
  MtPlay.playEnd = 0;
  uint32_t before = TrackStreams[0].readOffset.load();
  WaveOutSlots[0].readOffset.store(WaveOutSlots[0].writeOffset.load());
  WaveOutSlots[0].emptyBuffers.store(4);
  ServicePlayOutputRing();
  EXPECT_EQ(PendingEngineStopReason.load(), 0);
  EXPECT_EQ(TrackStreams[0].readOffset.load(), before);
  WaveOutSlots[0].emptyBuffers.store(5);
  ServicePlayOutputRing();
  EXPECT_EQ(PendingEngineStopReason.load(), kStopEndOfSequence);
}

TEST_F(MixEngine, EmptyBufferAfterAPassIsAnOverrun) {
  OneTrackRun();
  WaveRun.masterOut = 0;
  WaveRun.outThreshold = 4 * kBlock * 8;
  FeedTrack(0, Constant(8 * kBlock, 1000), false);
  WaveOutSlots[0].emptyBuffers.store(1);
  ServicePlayOutputRing();
  EXPECT_EQ(PendingEngineStopReason.load(), kStopPlayOverrun);
}

TEST_F(MixEngine, CpuLoadIsMeasuredOverFourPassesAndStaysZeroWithoutACounter) {
  OneTrackRun();
  FeedTrack(0, Constant(16 * kBlock, 1000), false);
  EngineLoad.frequency = 0;
  for (int k = 0; k < 8; k++) RunMixPass();
  EXPECT_EQ(EngineLoadDisplays.measuredCpuLoad.load(), 0);
  ResetEngineLoadMeasure(kBlock, 44100);
  ASSERT_NE(EngineLoad.frequency, 0);
  EngineLoad.fourBlocksMs = 0;   // no division by a zero duration
  for (int k = 0; k < 4; k++) RunMixPass();
  EXPECT_EQ(EngineLoad.passesLeft, 4);
  EXPECT_EQ(EngineLoadDisplays.measuredCpuLoad.load(), 0);
  EngineLoad.fourBlocksMs = 23;
  for (int k = 0; k < 3; k++) RunMixPass();
  EXPECT_EQ(EngineLoad.passesLeft, 1);
}

TEST_F(MixEngine, LiveInputTrackPlaysTheCapturedDeviceInput) {
  EngineMixerParams[0][kInOutAssign1] = 1;
  EngineMixerParams[30][kOutDeviceAssign1] = 1;
  RunShape shape;
  shape.liveTracks = {0};
  shape.usedOutputs = {0};
  shape.outputSlots = {0};
  shape.engineBits = 16;
  shape.engineState = kEngineLiveInput;
  StartRun(shape);
  EngineRunLists.liveTrackSlot[0] = 0;   // the first live track: wave-in slot 0
  // 16-bit stereo input captured on wave-in slot 0, beyond a margin of one buffer.
  std::vector<uint8_t> inRing(0x10000);
  std::vector<int16_t> captured(2 * (kBlock + 64));
  for (size_t i = 0; i < captured.size(); i++) captured[i] = (int16_t)(i * 37 - 9000);
  std::memcpy(inRing.data(), captured.data(), captured.size() * 2);
  WaveDeviceSlot& in = WaveInSlots[0];
  in.ring = inRing.data();
  in.ringBytes = (uint32_t)inRing.size();
  in.status = nullptr;
  in.readOffset.store(0);
  in.writeOffset.store((uint32_t)captured.size() * 2);
  WaveRun.tavixInInUse = 0;
  InputCaptureMarginBytes = 64 * 4;
  RunMixPass();
  auto bytes = DrainSlot(0);
  ASSERT_EQ(bytes.size(), (size_t)kBlock * 4);
  EXPECT_EQ(0, std::memcmp(bytes.data(), captured.data(), bytes.size()));
  EXPECT_EQ(in.readOffset.load(), (uint32_t)kBlock * 4);   // the margin stays for the next pass
  // Nothing new captured: the live track plays a block of silence.
  in.writeOffset.store(in.readOffset.load());
  RunMixPass();
  bytes = DrainSlot(0);
  ASSERT_EQ(bytes.size(), (size_t)kBlock * 4);
  for (uint8_t b : bytes) ASSERT_EQ(b, 0);
  InputCaptureMarginBytes = 0;
  in.ring = nullptr;
}

TEST_F(MixEngine, BlockEndsAtTheNextAutomationPositionWhereThePlayerAppliesIt) {
  ASSERT_EQ(AllocEdlTables(), 0);
  OneTrackRun();
  FeedTrack(0, Constant(4 * kBlock, 1000), false);
  // A fader entry at 100 and the next one far beyond the fed frames.
  ASSERT_EQ(AppendAutomationEntry(-1, 0, 100, 0, kInFader, 200, 0, 400, 1), 0);
  ASSERT_EQ(AppendAutomationEntry(-1, 0, 100000, 0, kInFader, 240, 0, 400, 1), 0);
  EngineAutomationCursor.nextPosition[0] = 100;
  EngineAutomationCursor.nextIndex[0] = 0;
  ProcessPlayTracks();
  // The block ended at 100, the player applied the entry there and moved the
  // cursor to the next one, and the track went on.
  EXPECT_EQ(ChannelGains[0].fader.current, LevelTable[200]);
  EXPECT_EQ(EngineAutomationCursor.nextPosition[0], 100000u);
  EXPECT_EQ(EngineAutomationCursor.nextIndex[0], 1);
  EXPECT_GT(TrackStreams[0].processedPosition.load(), 100u);
  EXPECT_LE(TrackStreams[0].processedPosition.load(), 100000u);
  EngineAutomationCursor.nextPosition[0] = 0xFFFFFFFFu;
  FreeEdlTables();
}

}  // namespace
