// A session of four play tracks, an aux send into a Rtn track, two outputs
// on two devices and a solo bus device, mixed through the real-time and the
// offline pass and compared sample for sample with the console arithmetic
// computed here from the source frames and the console values.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "engine/engine_state.h"
#include "engine/multitrack_play.h"
#include "engine/processing_passes.h"
#include "engine/strip_stages.h"
#include "engine/track_chains.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_services.h"
#include "shell/preferences.h"
#include "tests/support/mix_engine_fixture.h"

using namespace mixtest;

namespace {

constexpr int kTracks = 4;
constexpr int kFrames = 11264;   // the longest track and some silence after it

// Two regions of noise on each track, with silence before, between and after.
struct TrackMaterial {
  int regions[2][2];   // start, end
  int length;
};
const TrackMaterial kMaterial[kTracks] = {
    {{{0, 3000}, {5000, 9000}}, 9000},
    {{{1000, 4000}, {4500, 7000}}, 7000},
    {{{0, 6000}, {6500, 10000}}, 10000},
    {{{200, 2500}, {2600, 5000}}, 5000},
};

std::vector<AudioFrame> Source(int t) {
  const TrackMaterial& m = kMaterial[t];
  std::vector<AudioFrame> v((size_t)m.length, AudioFrame{0, 0});
  for (int r = 0; r < 2; r++) {
    auto noise = Noise((uint32_t)(t * 10 + r + 1), m.regions[r][1] - m.regions[r][0], 0x200000);
    std::copy(noise.begin(), noise.end(), v.begin() + m.regions[r][0]);
  }
  return v;
}

void BuildConsole() {
  NeutralConsole();
  int32_t(*P)[120] = EngineMixerParams;
  // Track 1: trim, fader, pan, assigned to output 1, a post-fader send to aux 1.
  P[0][kInAttenuator] = 310; P[0][kInFader] = 300; P[0][kInPan] = 100; P[0][kInOutAssign1 + 0] = 1;
  P[0][kInAux1Pan + 2] = 1; P[0][kInAux1Pan + 1] = 300; P[0][kInAux1Pan] = 200; P[0][kInAux1Pan + 3] = 1;
  // Track 2: muted, on both outputs, a pre-fader send (still heard on the aux).
  P[1][kInMute] = 1; P[1][kInOutAssign1 + 0] = 1; P[1][kInOutAssign1 + 1] = 1; P[1][kInAux1Pan + 2] = 1;
  // Track 3: left phase, fader, output 2, soloed onto the solo bus.
  P[2][kInPhase] = 2; P[2][kInFader] = 280; P[2][kInOutAssign1 + 1] = 1; P[2][kInSolo] = 1;
  // Track 4: swap and "L Plus R (-6db)", hard left, output 1, post-fader post-FX send.
  P[3][kInSwapLR] = 1; P[3][kInMonoMode] = 1; P[3][kInPan] = 0; P[3][kInOutAssign1 + 0] = 1;
  P[3][kInAux1Pan + 2] = 1; P[3][kInAux1Pan + 1] = 340; P[3][kInAux1Pan + 3] = 1; P[3][kInAux1Pan + 4] = 1;
  // Rtn 1, fed by aux master 1, on output 2.
  P[24][kRtnAuxMasterFader] = 300; P[24][kRtnAuxMasterPan] = 120; P[24][kRtnFader] = 310; P[24][kRtnPan] = 180;
  P[24][kRtnOutAssign1 + 1] = 1;
  // Outputs 1 and 2 on their own device pairs.
  P[30][kOutDeviceAssign1 + 0] = 1; P[30][kOutFader] = 316; P[30][kOutPan] = 170;
  P[31][kOutDeviceAssign1 + 1] = 1; P[31][kOutPan] = 150;
  MixerSolo.count[2] = 1;
  MixerSolo.muteTotal = 1;
  Working.soloMode = 1;
  Working.soloBusDevice = 2;
  Working.soloBusLevel = 300;
}

struct ModelOut {
  std::vector<AudioFrame> device[3];
};

// The console, frame by frame, written out from the settings above.
ModelOut Model(const std::vector<AudioFrame> src[kTracks]) {
  ModelOut out;
  auto L = [](int i) { return LevelTable[i]; };
  for (int n = 0; n < kFrames; n++) {
    AudioFrame s[kTracks];
    for (int t = 0; t < kTracks; t++) s[t] = n < (int)src[t].size() ? src[t][(size_t)n] : AudioFrame{0, 0};
    AudioFrame o1{0, 0}, o2{0, 0}, aux{0, 0}, solo{0, 0};
    int32_t pl, pr;
    // Track 1
    AudioFrame x = s[0];
    x.left = Gain(x.left, L(310)); x.right = Gain(x.right, L(310));
    x.left = Gain(x.left, L(300)); x.right = Gain(x.right, L(300));
    PanLaw(200, &pl, &pr);
    aux.left = Sum(aux.left, Gain(Gain(x.left, L(300)), pl));
    aux.right = Sum(aux.right, Gain(Gain(x.right, L(300)), pr));
    PanLaw(100, &pl, &pr);
    x.left = Gain(x.left, pl); x.right = Gain(x.right, pr);
    o1.left = Sum(o1.left, x.left); o1.right = Sum(o1.right, x.right);
    // Track 2: the pre-fader send only
    aux.left = Sum(aux.left, s[1].left); aux.right = Sum(aux.right, s[1].right);
    // Track 3
    x = s[2];
    x.left = (int32_t)(0u - (uint32_t)x.left);
    solo.left = Sum(solo.left, x.left); solo.right = Sum(solo.right, x.right);
    x.left = Gain(x.left, L(280)); x.right = Gain(x.right, L(280));
    o2.left = Sum(o2.left, x.left); o2.right = Sum(o2.right, x.right);
    // Track 4
    x = AudioFrame{s[3].right, s[3].left};
    x.left = x.right = Sum(x.left, x.right) >> 1;
    PanLaw(0, &pl, &pr);
    x.left = Gain(x.left, pl); x.right = Gain(x.right, pr);
    aux.left = Sum(aux.left, Gain(x.left, L(340))); aux.right = Sum(aux.right, Gain(x.right, L(340)));
    o1.left = Sum(o1.left, x.left); o1.right = Sum(o1.right, x.right);
    // Aux master 1 into Rtn 1
    aux.left = Gain(aux.left, L(300)); aux.right = Gain(aux.right, L(300));
    PanLaw(120, &pl, &pr);
    aux.left = Gain(aux.left, pl); aux.right = Gain(aux.right, pr);
    aux.left = Gain(aux.left, L(310)); aux.right = Gain(aux.right, L(310));
    PanLaw(180, &pl, &pr);
    aux.left = Gain(aux.left, pl); aux.right = Gain(aux.right, pr);
    o2.left = Sum(o2.left, aux.left); o2.right = Sum(o2.right, aux.right);
    // Outputs
    o1.left = Gain(o1.left, L(316)); o1.right = Gain(o1.right, L(316));
    PanLaw(170, &pl, &pr);
    o1.left = Gain(o1.left, pl); o1.right = Gain(o1.right, pr);
    PanLaw(150, &pl, &pr);
    o2.left = Gain(o2.left, pl); o2.right = Gain(o2.right, pr);
    solo.left = Gain(solo.left, L(300)); solo.right = Gain(solo.right, L(300));
    out.device[0].push_back(o1);
    out.device[1].push_back(o2);
    out.device[2].push_back(solo);
  }
  return out;
}

// What a device of the given width receives for a 24-bit-scale sample.
int32_t DeviceSample(int32_t x, int bits, bool clip) {
  if (bits > 16) {
    if (clip) x = x > 0x7FFFFF ? 0x7FFFFF : x < -0x7FFFFF ? -0x7FFFFF : x;
    return (int32_t)((uint32_t)x << 8);
  }
  x >>= 8;
  if (clip) return x > 32767 ? 32767 : x < -32767 ? -32767 : x;
  return (int16_t)(uint16_t)(uint32_t)x;
}

std::vector<int32_t> Samples(const std::vector<uint8_t>& bytes, int bits) {
  std::vector<int32_t> v;
  if (bits > 16) {
    v.resize(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), v.size() * 4);
  } else {
    std::vector<int16_t> h(bytes.size() / 2);
    std::memcpy(h.data(), bytes.data(), h.size() * 2);
    v.assign(h.begin(), h.end());
  }
  return v;
}

struct Format {
  int bits;
  bool clip;
};

class MixSession : public ::testing::TestWithParam<Format> {
 protected:
  std::vector<AudioFrame> src[kTracks];

  void Start(int state, int prefill) {
    BuildConsole();
    Prefs.mtSoftClipping = GetParam().clip ? 1 : 0;
    RunShape shape;
    shape.playTracks = {0, 1, 2, 3};
    shape.returnsFromAux = {24};
    shape.auxBuses = {0};
    shape.usedOutputs = {0, 1};
    shape.outputSlots = {0, 1, 2};
    shape.engineBits = GetParam().bits;
    shape.engineState = state;
    shape.prefill = prefill;
    StartRun(shape);
    MtPlay.soloBusOnlySlot = Working.soloBusDevice;   // the solo bus alone feeds it
    SoloBusState.store(2);
    for (int t = 0; t < kTracks; t++) {
      src[t] = Source(t);
      FeedTrack(t, src[t], true);
    }
  }

  // Real-time passes until every device has kFrames frames.
  void RunRealTime(std::vector<uint8_t> dev[3]) {
    Start(kEngineMtPlay, 0);
    size_t frameBytes = GetParam().bits > 16 ? 8 : 4;
    for (int pass = 0; pass < 200 && dev[0].size() < kFrames * frameBytes; pass++) {
      RunMixPass();
      ASSERT_EQ(PendingEngineStopReason.load(), 0);
      for (int d = 0; d < 3; d++) {
        auto b = DrainSlot(d);
        ASSERT_EQ(b.size(), (size_t)EngineRunSizes.engineFrames * frameBytes) << "pass " << pass << " device " << d;
        dev[d].insert(dev[d].end(), b.begin(), b.end());
      }
    }
    ASSERT_GE(dev[0].size(), kFrames * frameBytes);
    EXPECT_EQ(StreamRun.finishedCount.load(), kTracks);
  }
};

TEST_P(MixSession, RealTimePassMatchesTheConsoleArithmetic) {
  std::vector<uint8_t> dev[3];
  RunRealTime(dev);
  ModelOut model = Model(src);
  const Format f = GetParam();
  for (int d = 0; d < 3; d++) {
    std::vector<int32_t> got = Samples(dev[d], f.bits);
    int mismatches = 0;
    for (int n = 0; n < kFrames && mismatches < 5; n++) {
      int32_t wl = DeviceSample(model.device[d][(size_t)n].left, f.bits, f.clip);
      int32_t wr = DeviceSample(model.device[d][(size_t)n].right, f.bits, f.clip);
      if (got[2 * (size_t)n] != wl || got[2 * (size_t)n + 1] != wr) {
        ADD_FAILURE() << "device " << d << " frame " << n << ": " << got[2 * (size_t)n] << "," << got[2 * (size_t)n + 1]
                      << " expected " << wl << "," << wr;
        mismatches++;
      }
    }
  }
  // The mix really carries signal on every device.
  for (int d = 0; d < 3; d++) {
    bool any = false;
    for (auto& fr : model.device[d]) any = any || fr.left || fr.right;
    EXPECT_TRUE(any) << "device " << d;
  }
}

TEST_P(MixSession, OfflinePassGivesTheFramesOfTheRealTimePass) {
  std::vector<uint8_t> dev[3];
  RunRealTime(dev);
  const Format f = GetParam();
  std::vector<int32_t> live[2] = {Samples(dev[0], f.bits), Samples(dev[1], f.bits)};

  Start(kEngineOffline, 1);
  std::vector<int32_t> render[2];
  for (int pass = 0; pass < 200 && render[0].size() < (size_t)kFrames * 2; pass++) {
    ASSERT_EQ(RunOfflineMixPass(), 0);
    for (int d = 0; d < 2; d++) {
      WaveDeviceSlot& s = WaveOutSlots[d];
      uint32_t bytes = s.writeOffset.load();
      ASSERT_EQ(bytes, EngineRunSizes.engineBytes);   // render buffers hold 8 bytes a frame
      const int32_t* p = reinterpret_cast<const int32_t*>(s.ring);
      render[d].insert(render[d].end(), p, p + bytes / 4);
      s.writeOffset.store(0);   // as the render loop does after writing
    }
  }
  for (int d = 0; d < 2; d++) {
    ASSERT_GE(render[d].size(), (size_t)kFrames * 2);
    for (size_t k = 0; k < (size_t)kFrames * 2; k++) {
      // Render buffers keep 24-bit scale; a 16-bit device's value comes back shifted left by 8.
      int32_t expect = f.bits > 16 ? live[d][k] >> 8 : (int32_t)((uint32_t)live[d][k] << 8);
      ASSERT_EQ(render[d][k], expect) << "device " << d << " sample " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, MixSession,
                         ::testing::Values(Format{24, true}, Format{16, false}, Format{16, true}),
                         [](const ::testing::TestParamInfo<Format>& i) {
                           return std::to_string(i.param.bits) + (i.param.clip ? "BitClamped" : "BitWrapped");
                         });

}  // namespace
