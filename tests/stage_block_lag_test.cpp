// The stages let a strip's block lag (its frames left in their ring, the
// steady gains queued, the work done in one pass with the add into a bus):
// the devices, the meters and the solo bus must get exactly what the steps
// give one by one with the plain loops. Each console below puts steps that
// read or change the block between the gain steps, and the run streams
// enough frames in 300-frame blocks that the source, bus and device rings
// all wrap in the middle of a block.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>
#include "engine/channel_eq.h"
#include "engine/channel_meters.h"
#include "engine/engine_state.h"
#include "engine/gain_kernels.h"
#include "engine/multitrack_play.h"
#include "engine/processing_passes.h"
#include "engine/strip_stages.h"
#include "engine/track_chains.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "shell/preferences.h"
#include "tests/support/mix_engine_fixture.h"

using namespace mixtest;

namespace {

constexpr int kBlockFrames = 300;   // divides none of the ring sizes

struct LagCase {
  const char* name;
  int frames;                       // per track
  void (*console)(RunShape& shape); // console values and the run's lists
  void (*afterStart)();             // what the parameter setters do during the run (may be null)
};

int32_t (*P)[120] = EngineMixerParams;

void ThreeTracks(RunShape& s, std::vector<int> outputs = {0}) {
  s.playTracks = {0, 1, 2};
  s.usedOutputs = outputs;
  s.outputSlots = outputs;
  const int32_t trims[3] = {316, 300, 331}, faders[3] = {300, 320, 341}, pans[3] = {40, 160, 290};
  for (int t = 0; t < 3; t++) {
    P[t][kInAttenuator] = trims[t];
    P[t][kInFader] = faders[t];
    P[t][kInPan] = pans[t];
    P[t][kInOutAssign1] = 1;
  }
  for (int o : outputs) P[30 + o][kOutDeviceAssign1 + o] = 1;
}

void GainsOnly(RunShape& s) {
  ThreeTracks(s);
  Working.fullMixerMeters = 1;   // the meters read the block while it lags
}

void StepsBetweenTheGains(RunShape& s) {
  ThreeTracks(s);
  P[0][kInPhase] = 1;
  P[1][kInPhase] = 3;
  P[1][kInMonoMode] = 1;
  P[2][kInSwapLR] = 1;
  P[2][kInMonoMode] = 5;
  P[30][kOutFader] = 310;
  P[30][kOutPan] = 200;
  Working.fullMixerMeters = 1;   // every meter reads the block
}

void EqAndDynamics(RunShape& s) {
  ThreeTracks(s);
  const int freqs[5] = {5, 40, 103, 150, 220}, gains[5] = {40, 22, 36, 26, 44};
  for (int b = 1; b <= 5; b++) {
    P[0][EqBandFrequencyParam(b)] = freqs[b - 1];
    P[0][EqBandBandwidthParam(b)] = 9;
    P[0][EqBandGainParam(b)] = gains[b - 1];
  }
  P[0][kInEqInSw] = P[0][kInEqLoCutSw] = 1;
  P[0][kInEqLoCutFreq] = 13;
  for (int t = 1; t < 3; t++) {
    P[t][kInGateOn] = 1;
    P[t][kInGateThreshold] = 250;
    P[t][kInGateFloor] = 200;
    P[t][kInGateAttack] = 5;
    P[t][kInGateRelease] = 20;
    P[t][kInCompOn] = t == 2;
    P[t][kInCompThreshold] = 280;
    P[t][kInCompRatio] = 3;
    P[t][kInCompAttack] = 5;
    P[t][kInCompRelease] = 20;
    P[t][kInCompGain] = 330;
  }
}

void SendsAndTheirRtn(RunShape& s) {
  ThreeTracks(s);
  s.returnsFromAux = {24};
  s.auxBuses = {0};
  // Track 1 pre-fader, track 2 post-fader into aux 1; track 3 switched out.
  const int32_t level[3] = {300, 330, 320}, pan[3] = {100, 200, 160}, in[3] = {1, 1, 0}, post[3] = {0, 1, 1};
  for (int t = 0; t < 3; t++) {
    P[t][kInAux1Pan] = pan[t];
    P[t][kInAux1Pan + 1] = level[t];
    P[t][kInAux1Pan + 2] = in[t];
    P[t][kInAux1Pan + 3] = post[t];
  }
  P[24][kRtnAttenuator] = 310;
  P[24][kRtnFader] = 305;
  P[24][kRtnPan] = 200;
  P[24][kRtnAuxMasterFader] = 300;
  P[24][kRtnAuxMasterPan] = 150;
  P[24][kRtnOutAssign1] = 1;
  P[2][kInMute] = 1;   // and muted
  Working.fullMixerMeters = 1;   // the meters read the block between the sends
}

// Track 1 on outputs 1 and 2 (one block, two adds), track 3 on output 3,
// which is a submix into output 1.
void SeveralOutputs(RunShape& s) {
  ThreeTracks(s, {0, 1});
  s.usedOutputs = {0, 1, 2};
  P[0][kInOutAssign1 + 1] = 1;
  P[1][kInOutAssign1] = 0;
  P[1][kInOutAssign1 + 1] = 1;
  P[2][kInOutAssign1] = 0;
  P[2][kInOutAssign1 + 2] = 1;
  P[32][kOutDeviceAssign1] = 1;
  P[32][kOutFader] = 290;
  P[32][kOutPan] = 60;
  P[30][kOutFader] = 300;
  P[30][kOutPan] = 100;
  P[31][kOutFader] = 335;
  P[31][kOutPan] = 250;
}

// The submix output muted: its block is zeroed while its frames are still
// in the bus they come from.
void MutedSubmix(RunShape& s) {
  SeveralOutputs(s);
  P[32][kOutMute] = 1;
}

void XyPanned(RunShape& s) {
  ThreeTracks(s);
  P[0][kInXYPanIn] = 1;
  P[0][kInXYPan] = 0x5000C0;
  P[30][kOutXYDest1] = 1;
}

void SoloBusPreFader(RunShape& s) {
  ThreeTracks(s, {0, 1});
  P[31][kOutDeviceAssign1 + 1] = 0;
  s.usedOutputs = {0};
  Working.soloMode = 1;
  Working.soloBusDevice = 1;
  MixerSolo.count[1] = 1;
  MixerSolo.muteTotal = 1;
}
void SoloBusStarts() {
  MtPlay.soloBusOnlySlot = Working.soloBusDevice;
  SoloBusState.store(2);
}

// Fader and pan ramps, a pan across the centre, a mute fading to silence.
void Ramps() {
  ChannelGains[0].fader = {LevelTable[300], LevelTable[330], 37};
  ChannelGains[1].panLeft = {kQ20Unity, 0x30000, -50};
  ChannelGains[1].panRight = {0x20000, kQ20Unity, 60};
  ChannelGains[2].mute = {kQ20Unity, 0, -40};
  ChannelGains[30].fader = {kQ20Unity, LevelTable[290], -20};
}

const LagCase kCases[] = {
    {"GainsOnly", 300000, GainsOnly, nullptr},
    {"StepsBetweenTheGains", 90000, StepsBetweenTheGains, nullptr},
    {"EqAndDynamics", 30000, EqAndDynamics, nullptr},
    {"SendsAndTheirRtn", 90000, SendsAndTheirRtn, nullptr},
    {"SeveralOutputs", 90000, SeveralOutputs, nullptr},
    {"MutedSubmix", 30000, MutedSubmix, nullptr},
    {"Ramps", 60000, GainsOnly, Ramps},
    {"XyPanned", 30000, XyPanned, nullptr},
    {"SoloBusPreFader", 30000, SoloBusPreFader, SoloBusStarts},
};

struct Heard {
  std::vector<std::vector<AudioFrame>> slots;   // what each wave-out slot received
  std::vector<uint32_t> peaks;                  // every meter row's peak
};

Heard Play(const LagCase& c, bool lag, GainKernelSet kernels) {
  NeutralConsole();
  Working.soloMode = 0;
  Working.fullMixerMeters = Working.explodedMixerMeters = 0;
  RunShape shape;
  shape.blockFrames = kBlockFrames;
  c.console(shape);
  SetStageBlockLagging(lag);
  EXPECT_TRUE(SelectGainKernels(kernels));
  StartRun(shape);
  if (c.afterStart) c.afterStart();
  std::vector<std::vector<AudioFrame>> sources;
  for (int t : shape.playTracks) sources.push_back(Noise(11 + t, c.frames, kAudioFullScale));
  std::vector<int> fed(sources.size(), 0);
  Heard h;
  h.slots.resize(shape.outputSlots.size());
  for (int guard = 0; h.slots[0].size() < (size_t)c.frames && guard < c.frames; guard++) {
    // Topped up in chunks, as the refill does.
    for (size_t t = 0; t < sources.size(); t++) {
      if (fed[t] >= c.frames || TrackRingFillBytes(&TrackStreams[shape.playTracks[t]]) / 8 > 100000) continue;
      const int n = std::min(45000, c.frames - fed[t]);
      std::vector<AudioFrame> chunk(sources[t].begin() + fed[t], sources[t].begin() + fed[t] + n);
      fed[t] += n;
      FeedTrack(shape.playTracks[t], chunk, fed[t] == c.frames);
    }
    RunMixPass();
    for (size_t s = 0; s < shape.outputSlots.size(); s++) {
      std::vector<AudioFrame> got = DeviceFrames24(shape.outputSlots[s]);
      h.slots[s].insert(h.slots[s].end(), got.begin(), got.end());
    }
    if (PendingEngineStopReason.load()) break;
  }
  for (const ChannelMeterRow& m : ChannelMeters) h.peaks.push_back(m.peak);
  SetStageBlockLagging(true);
  return h;
}

class StageBlockLag : public ::testing::TestWithParam<LagCase> {
 protected:
  void SetUp() override { widest_ = ActiveGainKernels(); }
  void TearDown() override {
    SelectGainKernels(widest_);
    SetStageBlockLagging(true);
    Working.soloMode = 0;
    Working.fullMixerMeters = Working.explodedMixerMeters = 0;
    std::memset(&MixerSolo, 0, sizeof MixerSolo);
    SoloBusState.store(0);
    PendingEngineStopReason.store(0);
    CurrentEngineState.store(0);
  }
  GainKernelSet widest_ = kGainKernelsPlain;
};

TEST_P(StageBlockLag, GivesWhatTheStepsGiveOneByOne) {
  const LagCase& c = GetParam();
  const Heard want = Play(c, false, kGainKernelsPlain);
  const Heard got = Play(c, true, widest_);
  ASSERT_EQ(got.slots.size(), want.slots.size());
  for (size_t s = 0; s < want.slots.size(); s++) {
    ASSERT_GE(want.slots[s].size(), (size_t)c.frames) << "slot " << s << " did not get the whole run";
    ASSERT_EQ(got.slots[s].size(), want.slots[s].size()) << "slot " << s;
    bool sound = false;
    for (size_t i = 0; i < want.slots[s].size(); i++) {
      sound = sound || want.slots[s][i].left != 0 || want.slots[s][i].right != 0;
      ASSERT_EQ(got.slots[s][i].left, want.slots[s][i].left) << "slot " << s << ", frame " << i;
      ASSERT_EQ(got.slots[s][i].right, want.slots[s][i].right) << "slot " << s << ", frame " << i;
    }
    EXPECT_TRUE(sound) << "slot " << s << " heard nothing: the case shows nothing";
  }
  EXPECT_EQ(got.peaks, want.peaks);
}

void PrintTo(const LagCase& c, std::ostream* os) { *os << c.name; }

std::string CaseName(const ::testing::TestParamInfo<LagCase>& i) { return i.param.name; }

INSTANTIATE_TEST_SUITE_P(Consoles, StageBlockLag, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
