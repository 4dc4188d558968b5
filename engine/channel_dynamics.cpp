// Channel dynamics (see channel_dynamics.h): key, key filters, gate,
// compressor, dynamics gain and the gain-reduction meter feed. Integer
// arithmetic throughout; the pass thread runs one row at a time.
#include "engine/channel_dynamics.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "engine/channel_eq.h"
#include "engine/channel_meters.h"
#include "engine/engine_state.h"
#include "engine/engine_services.h"
#include "engine/gain_loader.h"
#include "engine/remove_silence.h"
#include "engine/run_setup.h"
#include "engine/strip_stages.h"
#include "engine/track_chains.h"
#include "engine/track_streams.h"
#include "mixer/mixer_params.h"
#include "session/edl_tables.h"
#include "shell/preferences.h"

ChannelDynamicsState ChannelDynamics[kInputTracks];

namespace {

struct AttackTableData {
  int32_t ms[kDynAttackCount];
  constexpr AttackTableData() : ms() {
    int i = 0;
    for (int v = 0; v <= 50; v++) ms[i++] = v;
    for (int v = 52; v <= 100; v += 2) ms[i++] = v;
    for (int v = 105; v <= 200; v += 5) ms[i++] = v;
    for (int v = 210; v <= 300; v += 10) ms[i++] = v;
    for (int v = 350; v <= 1000; v += 50) ms[i++] = v;
    ms[i++] = 2000;
  }
};
struct ReleaseTableData {
  int32_t ms[kDynReleaseCount];
  constexpr ReleaseTableData() : ms() {
    int i = 0;
    for (int v = 0; v <= 480; v += 10) ms[i++] = v;
    for (int v = 500; v <= 680; v += 20) ms[i++] = v;
    for (int v = 730; v <= 980; v += 50) ms[i++] = v;
    for (int v = 1180; v <= 1980; v += 200) ms[i++] = v;
    for (int v = 2480; v <= 3980; v += 500) ms[i++] = v;
  }
};
constexpr AttackTableData kAttack;
constexpr ReleaseTableData kRelease;
static_assert(kAttack.ms[50] == 50 && kAttack.ms[75] == 100 && kAttack.ms[119] == 1000 && kAttack.ms[120] == 2000, "");
static_assert(kRelease.ms[48] == 480 && kRelease.ms[58] == 680 && kRelease.ms[64] == 980 && kRelease.ms[73] == 3980, "");

constexpr double kPi = 3.14159265358979;

AudioFrame KeyBlock[kLongestStageFrames];
bool KeyBuilt = false;

bool RowOk(int row) { return row >= 0 && row < kInputTracks; }
int32_t Mul(int32_t sample, int32_t gain) { return MixGain(sample, gain); }
int32_t Amplitude(int32_t gain) { return (int32_t)(((int64_t)gain * 0x7FFFFF) >> 20); }
int64_t FramesOfMs(int32_t ms, uint32_t fs) { return (int64_t)ms * fs / 1000; }

void ClearFilter(KeyFilter& f) { std::memset(f.history, 0, sizeof f.history); }

void KeyFilterCoefs(KeyFilter& f, int32_t frequency, bool highPass) {
  const uint32_t fs = StripSampleRate();
  const int32_t limit = (int32_t)(fs / 2 - 1000);
  if (frequency > limit) frequency = limit;
  const double w0 = 2.0 * kPi * (double)frequency / (double)fs;
  const double k = 0.8 * std::sin(w0);
  const double beta = 0.5 * (1.0 - k) / (1.0 + k);
  const double gamma = (0.5 + beta) * std::cos(w0);
  const double alpha = highPass ? (0.5 + beta + gamma) / 4.0 : (0.5 + beta - gamma) / 4.0;
  f.alpha = (int32_t)std::llround(alpha * 134217728.0);
  f.beta = (int32_t)std::llround(beta * 134217728.0);
  f.gamma = (int32_t)std::llround(gamma * 134217728.0);
}

// One sample of one side through a key filter: h = {x[n-1], x[n-2],
// y[n-1], y[n-2]}. Wrapping 32-bit sums; the products are 64-bit.
template <bool highPass>
inline int32_t KeyStep(int32_t alpha, int32_t beta, int32_t gamma, int32_t* h, int32_t x) {
  const uint32_t twice = 2u * (uint32_t)h[0];
  const int32_t X = (int32_t)(highPass ? (uint32_t)x - twice + (uint32_t)h[1] : (uint32_t)x + twice + (uint32_t)h[1]);
  const uint32_t a = (uint32_t)(int32_t)(((int64_t)alpha * X) >> 22);
  const uint32_t b = (uint32_t)(int32_t)(((int64_t)gamma * h[2]) >> 27);
  const uint32_t c = (uint32_t)(int32_t)(((int64_t)beta * h[3]) >> 27);
  const int32_t y = (int32_t)(2u * (a + b - c));
  h[1] = h[0];
  h[0] = x;
  h[3] = h[2];
  h[2] = y;
  return y >> 5;
}

// The key filter over the key block, each side with its own history. The
// coefficients and histories are held in locals for the block: the key
// block's stores could otherwise be taken to change them, and each sample
// would read them back from memory.
template <bool highPass>
void RunKeyFilterOver(KeyFilter& f, int32_t n) {
  const int32_t alpha = f.alpha, beta = f.beta, gamma = f.gamma;
  int32_t l[4], r[4];
  std::memcpy(l, f.history[0], sizeof l);
  std::memcpy(r, f.history[1], sizeof r);
  for (int32_t i = 0; i < n; i++) {
    KeyBlock[i].left = KeyStep<highPass>(alpha, beta, gamma, l, KeyBlock[i].left);
    KeyBlock[i].right = KeyStep<highPass>(alpha, beta, gamma, r, KeyBlock[i].right);
  }
  std::memcpy(f.history[0], l, sizeof l);
  std::memcpy(f.history[1], r, sizeof r);
}

void RunKeyFilter(KeyFilter& f, int32_t n, bool highPass) {
  if (highPass) RunKeyFilterOver<true>(f, n);
  else RunKeyFilterOver<false>(f, n);
}

// Both key filters in one pass, the high-pass's output straight into the
// low-pass: four recursions that do not wait for one another, each with its
// own operations in their order, so the key is that of the two passes.
void RunBothKeyFilters(KeyFilter& hp, KeyFilter& lp, int32_t n) {
  const int32_t ha = hp.alpha, hb = hp.beta, hg = hp.gamma, la = lp.alpha, lb = lp.beta, lg = lp.gamma;
  int32_t hl[4], hr[4], ll[4], lr[4];
  std::memcpy(hl, hp.history[0], sizeof hl);
  std::memcpy(hr, hp.history[1], sizeof hr);
  std::memcpy(ll, lp.history[0], sizeof ll);
  std::memcpy(lr, lp.history[1], sizeof lr);
  for (int32_t i = 0; i < n; i++) {
    KeyBlock[i].left = KeyStep<false>(la, lb, lg, ll, KeyStep<true>(ha, hb, hg, hl, KeyBlock[i].left));
    KeyBlock[i].right = KeyStep<false>(la, lb, lg, lr, KeyStep<true>(ha, hb, hg, hr, KeyBlock[i].right));
  }
  std::memcpy(hp.history[0], hl, sizeof hl);
  std::memcpy(hp.history[1], hr, sizeof hr);
  std::memcpy(lp.history[0], ll, sizeof ll);
  std::memcpy(lp.history[1], lr, sizeof lr);
}

// The block's meter points, in order, as a side's loop walks them: the
// frame of the next one (-1 past the last, which no frame matches) and the
// gains taken so far. Kept in locals so that the loop's stores into the
// block need not reload them.
struct MeterPointWalk {
  int32_t frame[kMeterPointsPerBlock];
  int32_t gain[kMeterPointsPerBlock];
  int points = 0, p = 0;
  int32_t next = -1;
  explicit MeterPointWalk(const ChannelDynamicsState& d) : points(d.meterPoints) {
    std::memcpy(frame, d.meterPointFrame, sizeof frame);
    next = points > 0 ? frame[0] : -1;
  }
  // The gain after frame i.
  void At(int32_t i, int32_t g) {
    if (i != next) return;
    Take(g);
  }
  // The gain of frames [from, to), which all leave it as it is.
  void Span(int32_t from, int32_t to, int32_t g) {
    while (next >= from && next < to) Take(g);
  }
  // Where the frames up to the next point end (that point's frame
  // included), or n.
  int32_t StretchEnd(int32_t n) const { return next >= 0 && next < n ? next + 1 : n; }
  void Take(int32_t g) {
    gain[p++] = g;
    next = p < points ? frame[p] : -1;
  }
  void StoreTo(int32_t* to) const { std::memcpy(to, gain, sizeof(int32_t) * (size_t)p); }
};

// The meter points of this block: the frames at which the row's one
// countdown runs out, at most eight; the countdown moves on by the block.
void PlanMeterPoints(ChannelDynamicsState& d, int32_t n) {
  const int32_t interval = d.meterInterval > 0 ? d.meterInterval : 1024;
  int32_t c = d.meterCountdown > 0 ? d.meterCountdown : interval;
  d.meterPoints = 0;
  int32_t at = c - 1;
  while (at < n) {
    if (d.meterPoints < kMeterPointsPerBlock) d.meterPointFrame[d.meterPoints++] = at;
    at += interval;
  }
  d.meterCountdown = at - n + 1;
}

// A key sample at or beyond the threshold T (at least 1): -T < k < T is
// below.
inline bool KeyAbove(int32_t k, int32_t T) { return (uint32_t)k + (uint32_t)(T - 1) > (uint32_t)(2 * T - 2); }

// One side of the gate over the block (stride 2 through the frames), built
// once for each direction so that the loop holds only its own. Between the
// meter points the steady states take loops of their own: a normal gate
// open at unity (the samples pass, only the hold moves) or closed at its
// floor (the samples take the floor until the key rises), a reverse gate at
// unity or ducked at its floor; every other sample takes the step written
// out in full. Each gives exactly what that step gives.
template <bool reverse>
void GateSideOver(ChannelDynamicsState& d, int side, int32_t* s, const int32_t* key, int32_t n) {
  int32_t gain = d.gateGain[side], hold = d.gateHoldCount[side], ramp = d.gateRamping[side];
  const int32_t T = d.gateThreshold, floor = d.gateFloorGain, attack = d.gateAttackStep, release = d.gateReleaseStep;
  const int32_t holdLength = d.gateHold;
  // Locals: the block's stores could otherwise be taken to change them.
  MeterPointWalk points(d);
  int32_t i = 0;
  while (i < n) {
    const int32_t end = points.StretchEnd(n);
    while (i < end) {
      if (!ramp && gain == kQ20Unity) {
        if (!reverse) {
          // Open: the samples pass; a quiet sample with the hold run out
          // starts the release (below).
          for (; i < end; i++) {
            if (KeyAbove(key[2 * i], T)) hold = holdLength;
            else if (hold > 1) hold--;
            else break;
          }
        } else {
          // At unity: the samples pass until a loud one starts the ducking.
          for (; i < end && !KeyAbove(key[2 * i], T); i++)
            if (hold > 1) hold--;
        }
        if (i == end) break;
      } else if (!ramp && gain == floor) {
        if (!reverse) {
          // Closed: the samples take the floor until a loud one opens it (a
          // floor of silence leaves the hold as it is).
          if (floor == 0) {
            for (; i < end && !KeyAbove(key[2 * i], T); i++) s[2 * i] = 0;
          } else {
            for (; i < end && !KeyAbove(key[2 * i], T); i++) {
              s[2 * i] = Mul(s[2 * i], floor);
              if (hold > 1) hold--;
            }
          }
        } else {
          // Ducked: the samples take the floor until the hold runs out in a
          // quiet stretch.
          for (; i < end; i++) {
            if (KeyAbove(key[2 * i], T)) hold = holdLength;
            else if (hold > 1) hold--;
            else break;
            s[2 * i] = Mul(s[2 * i], floor);
          }
        }
        if (i == end) break;
      }
      int32_t x = s[2 * i];
      const bool above = KeyAbove(key[2 * i], T);
      if (!reverse) {
        if (ramp) {
          x = Mul(x, gain);
          gain += attack;
          if (gain > 0xFFFFF) {
            gain = kQ20Unity;
            ramp = 0;
          }
        } else if (above) {
          hold = holdLength;
          if (gain != kQ20Unity) {
            x = Mul(x, gain);
            ramp = 1;
          }
        } else if (gain == 0) {
          x = 0;
        } else {
          if (gain != kQ20Unity) x = Mul(x, gain);
          // The hold counts down to 1 and stays there: the gain falls from the
          // quiet sample after the one that brought it to 1.
          if (hold > 1) {
            hold--;
          } else {
            gain -= release;
            if (gain < floor) gain = floor;
          }
        }
      } else {
        if (ramp) {
          x = Mul(x, gain);
          gain -= attack;
          if (gain < floor) {
            gain = floor;
            ramp = 0;
          }
        } else if (above) {
          hold = holdLength;
          if (gain != kQ20Unity) x = Mul(x, gain);
          if (gain != floor) ramp = 1;
        } else {
          if (gain < kQ20Unity) x = Mul(x, gain);
          if (hold > 1) {
            hold--;
          } else if (gain < kQ20Unity) {
            gain += release;
            if (gain > 0xFFFFF) gain = kQ20Unity;
          }
        }
      }
      s[2 * i] = x;
      i++;
    }
    if (i == points.next + 1) points.Take(gain);   // the gain after the point's frame
  }
  points.StoreTo(d.gatePointGain[side]);
  d.gateGain[side] = gain;
  d.gateHoldCount[side] = hold;
  d.gateRamping[side] = ramp;
}

void GateSide(ChannelDynamicsState& d, int side, int32_t* s, const int32_t* key, int32_t n) {
  if (d.gateReverse) GateSideOver<true>(d, side, s, key, n);
  else GateSideOver<false>(d, side, s, key, n);
}

uint32_t Magnitude(int32_t v) { return v < 0 ? 0u - (uint32_t)v : (uint32_t)v; }

// One side of the compressor over the block, half-wave by half-wave. A
// half-wave whose gain already stands at its target keeps it throughout:
// its samples take that gain (none at unity) without the step.
void CompressorSide(ChannelDynamicsState& d, int side, int32_t* s, const int32_t* key, int32_t n) {
  int32_t gain = d.compGain[side], target = d.compTarget[side], releaseStep = d.compReleaseStep;
  const int64_t T = d.compThreshold, ratio = d.compRatio;
  const int32_t attack = d.compAttackStep, baseRelease = d.compBaseReleaseStep;
  MeterPointWalk points(d);
  int32_t pos = 0;
  bool positive = true;   // non-negative first, then negative, alternating
  while (pos < n) {
    int32_t e = pos;
    uint32_t peak = 0;
    while (e < n && (key[2 * e] >= 0) == positive) {
      const uint32_t m = Magnitude(key[2 * e]);
      if (m > peak) peak = m;
      e++;
    }
    if ((int64_t)peak >= T) {
      const int64_t over = ((int64_t)peak - T) * ratio / 1024 + T;
      target = (int32_t)(T * 0x100000 / over);
    } else if (e < n) {
      target = kQ20Unity;
    }
    int32_t j = pos;
    if (gain == target) {
      if (gain == kQ20Unity) {
        while (j < n && (s[2 * j] >= 0) == positive) j++;
      } else {
        for (; j < n && (s[2 * j] >= 0) == positive; j++) s[2 * j] = Mul(s[2 * j], gain);
      }
      points.Span(pos, j, gain);
    } else {
      while (j < n && (s[2 * j] >= 0) == positive) {
        if (gain != kQ20Unity) s[2 * j] = Mul(s[2 * j], gain);
        if (gain > target) {
          gain -= attack;
          if (gain < target) gain = target;
        } else if (gain < target) {
          gain += releaseStep;
          if (gain >= target) {
            gain = target;
            releaseStep = baseRelease;
          }
        }
        points.At(j, gain);
        j++;
      }
    }
    pos = j;
    positive = !positive;
  }
  points.StoreTo(d.compPointGain[side]);
  // Points the signal runs did not reach (cannot happen: every frame is visited).
  for (int p = points.p; p < d.meterPoints; p++) d.compPointGain[side][p] = gain;
  d.compGain[side] = gain;
  d.compTarget[side] = target;
  d.compReleaseStep = releaseStep;
}

bool GateRuns(const ChannelDynamicsState& d) { return d.gateOn && !RemoveSilencePrescanActive; }

void LoadGateIndexes(ChannelDynamicsState& d, const int32_t* p) {
  d.gateAttackIndex = p[kInGateAttack];
  d.gateReleaseIndex = p[kInGateRelease];
  d.gateFloorIndex = p[kInGateFloor];
  d.gateThresholdIndex = p[kInGateThreshold];
  if (RemoveSilencePrescanActive && !d.gateOn) {
    d.gateAttackIndex = Working.removeSilence[0];
    d.gateReleaseIndex = Working.removeSilence[1];
    d.gateThresholdIndex = Working.removeSilence[2];
    d.gateFloorIndex = 0;
  }
}

}  // namespace

const int32_t (&DynAttackMs)[kDynAttackCount] = kAttack.ms;
const int32_t (&DynReleaseMs)[kDynReleaseCount] = kRelease.ms;
const int32_t DynRatioTable[kDynRatioCount] = {341, 512, 683, 768, 819, 853, 878, 896, 910, 922, 939,
                                               951, 960, 967, 973, 990, 998, 1004, 1007, 1009, 1024};
const int32_t GainReductionMeterTable[kGainReductionSegments] = {1048576, 934281, 832569, 742392, 661652, 589300,
                                                                 525337,  372245, 263193, 132121, 66165,  33135};

AudioFrame* DynamicsKeyBlock() { return KeyBlock; }

// ---------------------------------------------------------------------------
// Setters

void SetGateRange(int row) {
  if (!RowOk(row)) return;
  ChannelDynamicsState& d = ChannelDynamics[row];
  d.gateFloorGain = LevelGain(std::clamp(d.gateFloorIndex, 0, kLevelUnityIndex));
  d.gateFloorAmplitude = Amplitude(d.gateFloorGain);
}

void SetGateThreshold(int row) {
  if (!RowOk(row)) return;
  ChannelDynamicsState& d = ChannelDynamics[row];
  d.gateThreshold = Amplitude(LevelGain(std::clamp(d.gateThresholdIndex, 0, kLevelUnityIndex)));
  if (d.gateThreshold == 0) d.gateThreshold = 1;
}

void ComputeGateAttackStep(int row) {
  if (!RowOk(row)) return;
  ChannelDynamicsState& d = ChannelDynamics[row];
  const int32_t ms = kAttack.ms[std::clamp(d.gateAttackIndex, 0, kDynAttackCount - 1)];
  const int64_t frames = FramesOfMs(ms, StripSampleRate());
  d.gateAttackStep = ms == 0 ? 0x40000 : (int32_t)((kQ20Unity - d.gateFloorGain) / (frames > 0 ? frames : 1));
  d.gateRamping[0] = d.gateRamping[1] = 0;
}

void ComputeGateReleaseStep(int row) {
  if (!RowOk(row)) return;
  ChannelDynamicsState& d = ChannelDynamics[row];
  d.gateHold = d.gateHoldCount[0] = d.gateHoldCount[1] = kGateHoldSamples;
  const int32_t ms = kRelease.ms[std::clamp(d.gateReleaseIndex, 0, kDynReleaseCount - 1)];
  const int64_t frames = FramesOfMs(ms, StripSampleRate());
  d.gateReleaseStep = ms == 0 ? 0x10000 : (int32_t)((kQ20Unity - d.gateFloorGain) / (frames > 0 ? frames : 1));
}

void SetCompressorThresholdAndRatio(int row) {
  if (!RowOk(row)) return;
  ChannelDynamicsState& d = ChannelDynamics[row];
  const int32_t g = LevelGain(std::clamp(d.compThresholdIndex, 0, kLevelUnityIndex));
  d.compThreshold = Amplitude(g);
  if (d.compThreshold < 1) d.compThreshold = 1;
  d.compRatio = DynRatioTable[std::clamp(d.compRatioIndex, 0, kDynRatioCount - 1)];
  d.compGainFloor = (int32_t)(kQ20Unity - (int64_t)(kQ20Unity - g) * d.compRatio / 1024);
}

void ComputeCompressorAttackStep(int row) {
  if (!RowOk(row)) return;
  ChannelDynamicsState& d = ChannelDynamics[row];
  const int32_t ms = kAttack.ms[std::clamp(d.compAttackIndex, 0, kDynAttackCount - 1)];
  int64_t frames = FramesOfMs(ms > 1 ? ms : 1, StripSampleRate());
  int64_t step = (kQ20Unity - d.compGainFloor) / (frames > 0 ? frames : 1);
  if (step < 1) step = 1;
  if (ms == 0) step *= 8;
  d.compAttackStep = (int32_t)step;
}

void ComputeCompressorReleaseStep(int row) {
  if (!RowOk(row)) return;
  ChannelDynamicsState& d = ChannelDynamics[row];
  const int32_t ms = kRelease.ms[std::clamp(d.compReleaseIndex, 0, kDynReleaseCount - 1)] + 40;
  const int64_t frames = FramesOfMs(ms, StripSampleRate());
  int64_t step = (kQ20Unity - d.compGainFloor) / (frames > 0 ? frames : 1);
  if (step < 1) step = 1;
  d.compBaseReleaseStep = (int32_t)step;
  if (d.compReleaseStep < d.compBaseReleaseStep) d.compReleaseStep = d.compBaseReleaseStep;
}

void ComputeKeyLowCutCoefs(int32_t frequency, int row) {
  if (!RowOk(row)) return;
  ChannelDynamics[row].keyHighPassFrequency = frequency;
  KeyFilterCoefs(ChannelDynamics[row].keyHighPass, frequency, true);
}

void ComputeKeyHighCutCoefs(int32_t frequency, int row) {
  if (!RowOk(row)) return;
  ChannelDynamics[row].keyLowPassFrequency = frequency;
  KeyFilterCoefs(ChannelDynamics[row].keyLowPass, frequency, false);
}

void ClampKeyFiltersToNyquist(int row) {
  if (!RowOk(row)) return;
  ChannelDynamicsState& d = ChannelDynamics[row];
  const int32_t limit = (int32_t)(StripSampleRate() / 2 - 1000);
  if (d.keyLowPassFrequency > limit) ComputeKeyHighCutCoefs(limit, row);
  if (d.keyHighPassFrequency > limit) ComputeKeyLowCutCoefs(limit, row);
}

void ApplyDynamicsParameter(int row, int parameter, int32_t value) {
  if (!RowOk(row)) return;
  ChannelDynamicsState& d = ChannelDynamics[row];
  switch (parameter) {
    case kInKeySource: d.keySource = value; break;
    // The key's high-cut (low-pass) follows "Dyn-Key Eq Hi", its low-cut
    // (high-pass) "Dyn-Key Eq Lo"; 0 switches the filter out.
    case kInKeyEqHi:
      d.keyLowPassOn = value != 0;
      if (value) ComputeKeyHighCutCoefs(EqFrequencyHz(value), row);
      break;
    case kInKeyEqLo:
      d.keyHighPassOn = value != 0;
      if (value) ComputeKeyLowCutCoefs(EqFrequencyHz(value), row);
      break;
    case kInKeyListen: d.keyListen = value; break;
    case kInGateAttack:
      d.gateAttackIndex = value;
      SetGateRange(row);
      ComputeGateAttackStep(row);
      break;
    case kInGateRelease:
      d.gateReleaseIndex = value;
      SetGateRange(row);
      ComputeGateReleaseStep(row);
      break;
    case kInGateFloor:
      d.gateFloorIndex = value;
      SetGateRange(row);
      ComputeGateAttackStep(row);
      ComputeGateReleaseStep(row);
      break;
    case kInGateThreshold:
      d.gateThresholdIndex = value;
      SetGateThreshold(row);
      break;
    case kInGateOn: d.gateOn = value; break;
    case kInGateReverse: d.gateReverse = value; break;
    case kInCompOn: d.compOn = value; break;
    case kInCompAttack:
      d.compAttackIndex = value;
      SetCompressorThresholdAndRatio(row);
      ComputeCompressorAttackStep(row);
      break;
    case kInCompRelease:
      d.compReleaseIndex = value;
      SetCompressorThresholdAndRatio(row);
      ComputeCompressorReleaseStep(row);
      break;
    case kInCompRatio:
    case kInCompThreshold:
      (parameter == kInCompRatio ? d.compRatioIndex : d.compThresholdIndex) = value;
      SetCompressorThresholdAndRatio(row);
      ComputeCompressorAttackStep(row);
      ComputeCompressorReleaseStep(row);
      break;
    case kInCompGain:
      d.gainIndex = value;
      d.gain = LevelGain(value);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Run start

void InitChannelDynamics(int row) {
  if (!RowOk(row)) return;
  ChannelDynamicsState& d = ChannelDynamics[row];
  const int32_t* p = EngineMixerParams[row];
  const int32_t active = d.active;
  std::memset(&d, 0, sizeof d);
  d.active = active;
  d.keySource = p[kInKeySource];
  d.keyListen = p[kInKeyListen];
  d.gateOn = p[kInGateOn];
  d.gateReverse = p[kInGateReverse];
  d.compOn = p[kInCompOn];
  LoadGateIndexes(d, p);
  d.compAttackIndex = p[kInCompAttack];
  d.compReleaseIndex = p[kInCompRelease];
  d.compRatioIndex = p[kInCompRatio];
  d.compThresholdIndex = p[kInCompThreshold];
  d.gainIndex = p[kInCompGain];
  d.gain = LevelGain(d.gainIndex);
  d.keyLowPassOn = p[kInKeyEqHi] != 0;
  d.keyHighPassOn = p[kInKeyEqLo] != 0;
  ComputeKeyHighCutCoefs(EqFrequencyHz(p[kInKeyEqHi]), row);
  ComputeKeyLowCutCoefs(EqFrequencyHz(p[kInKeyEqLo]), row);
  SetGateRange(row);
  SetGateThreshold(row);
  ComputeGateAttackStep(row);
  ComputeGateReleaseStep(row);
  SetCompressorThresholdAndRatio(row);
  ComputeCompressorAttackStep(row);
  ComputeCompressorReleaseStep(row);
  d.compReleaseStep = d.compBaseReleaseStep;
  for (int s = 0; s < 2; s++) {
    d.gateGain[s] = d.gateReverse ? kQ20Unity : d.gateFloorGain;
    d.compGain[s] = d.compTarget[s] = kQ20Unity;
    for (int i = 0; i < kMeterPointsPerBlock; i++) d.gatePointGain[s][i] = d.compPointGain[s][i] = kQ20Unity;
  }
  ClearFilter(d.keyHighPass);
  ClearFilter(d.keyLowPass);
  d.meterInterval = (int32_t)(GainReductionMeterFrames ? GainReductionMeterFrames : MeterBlockFramesAt(StripSampleRate()));
  d.meterCountdown = d.meterInterval;
  ClampKeyFiltersToNyquist(row);
}

void InitAllChannelDynamics() {
  for (ChannelDynamicsState& d : ChannelDynamics) d.active = 0;
  const EngineRunListsRecord& r = EngineRunLists;
  for (int i = 0; i < kInputTracks && r.playTracks[i] >= 0; i++) {
    int t = r.playTracks[i];
    if (t < kInputTracks && !r.liveHandled[t]) {
      ChannelDynamics[t].active = 1;
      InitChannelDynamics(t);
    }
  }
  for (int i = 0; i < kInputTracks && r.liveTracks[i] >= 0; i++) {
    int t = r.liveTracks[i];
    if (!RowOk(t)) continue;
    ChannelDynamics[t].active = 1;
    InitChannelDynamics(t);
  }
  // A monitored record track runs the strip too: not on an earlier run's state.
  for (const RecordTapSlot& s : RecordTapSlots)
    if (s.armed && RowOk(s.track) && !ChannelDynamics[s.track].active) {
      ChannelDynamics[s.track].active = 1;
      InitChannelDynamics(s.track);
    }
}

// ---------------------------------------------------------------------------
// The strip step

void BuildDynamicsKey(int row) {
  if (StageIdle() || !RowOk(row)) return;
  ChannelDynamicsState& d = ChannelDynamics[row];
  const int32_t n = Stage.frames;
  const size_t bytes = (size_t)n * kAudioFrameBytes;
  if (d.keySource == 0) {
    std::memcpy(KeyBlock, Stage.block, bytes);
  } else {
    const int k = d.keySource - 1;
    const bool live = k >= 0 && k < kInputTracks && ChannelDynamics[k].active && !TrackStreams[k].finished.load() &&
                      TrackSources[k].sourceRing;
    if (live) {
      // The key track's frames at this track's own read position: both
      // rings started at the same timeline position. Past the key track's
      // last frame (it ends inside this block) its ring still holds frames
      // of an earlier piece: the key is silent there.
      const uint32_t from = TrackStreams[row].readOffset.load();
      const uint32_t held = RingDistance(TrackStreams[k].writeOffset.load(), from, kTrackSourceRingBytes);
      const uint32_t take = held < bytes ? held : (uint32_t)bytes;
      CopyFromRing(TrackSources[k].sourceRing, kTrackSourceRingBytes, from, KeyBlock, take);
      std::memset(reinterpret_cast<uint8_t*>(KeyBlock) + take, 0, bytes - take);
      ApplyMonoModeTo(KeyBlock, n, EngineMixerParams[k][kInMonoMode]);
    } else {
      std::memset(KeyBlock, 0, bytes);
    }
  }
  if (d.keyHighPassOn && d.keyLowPassOn) {
    RunBothKeyFilters(d.keyHighPass, d.keyLowPass, n);
  } else {
    if (d.keyHighPassOn) RunKeyFilter(d.keyHighPass, n, true);
    if (d.keyLowPassOn) RunKeyFilter(d.keyLowPass, n, false);
  }
  KeyBuilt = true;
}

void ProcessGate(int row) {
  if (StageIdle() || !RowOk(row)) return;
  ChannelDynamicsState& d = ChannelDynamics[row];
  int32_t* s = reinterpret_cast<int32_t*>(Stage.block);
  const int32_t* k = reinterpret_cast<const int32_t*>(KeyBlock);
  GateSide(d, 0, s, k, Stage.frames);
  GateSide(d, 1, s + 1, k + 1, Stage.frames);
}

void ProcessCompressor(int row) {
  if (StageIdle() || !RowOk(row)) return;
  ChannelDynamicsState& d = ChannelDynamics[row];
  int32_t* s = reinterpret_cast<int32_t*>(Stage.block);
  const int32_t* k = reinterpret_cast<const int32_t*>(KeyBlock);
  CompressorSide(d, 0, s, k, Stage.frames);
  CompressorSide(d, 1, s + 1, k + 1, Stage.frames);
}

namespace {
int32_t LitSegments(int32_t gain) {
  for (int i = kGainReductionSegments - 1; i >= 0; i--)
    if (GainReductionMeterTable[i] >= gain) return i;
  return 0;
}
}  // namespace

void WriteGainReductionMeter(int row) {
  if (StageIdle() || !RowOk(row)) return;
  ChannelDynamicsState& d = ChannelDynamics[row];
  const bool gate = GateRuns(d), comp = d.compOn != 0;
  for (int i = 0; i < d.meterPoints; i++) {
    int32_t g = kQ20Unity;
    if (gate) {
      const int32_t l = d.gatePointGain[0][i], r = d.gatePointGain[1][i];
      g = d.gateReverse ? (l < r ? l : r) : (l > r ? l : r);
    }
    if (comp) {
      const int32_t c = d.compPointGain[0][i] < d.compPointGain[1][i] ? d.compPointGain[0][i] : d.compPointGain[1][i];
      if (c < g) g = c;
    }
    AppendGainReductionRecord(row, (int32_t)(Stage.position + (uint32_t)d.meterPointFrame[i] + 1u), LitSegments(g) * 8);
  }
}

void ProcessChannelDynamics(int row) {
  if (StageIdle() || !RowOk(row)) return;
  ChannelDynamicsState& d = ChannelDynamics[row];
  KeyBuilt = false;
  if (d.keyListen) {
    FlushStageBlock();   // an internal key is the block itself
    BuildDynamicsKey(row);
    std::memcpy(Stage.block, KeyBlock, (size_t)Stage.frames * kAudioFrameBytes);
    return;
  }
  const bool gate = d.gateOn != 0, comp = d.compOn != 0;
  const bool silenceScan = RemoveSilencePrescanActive != 0;
  if (!gate && !comp && !silenceScan) return;
  FlushStageBlock();
  PlanMeterPoints(d, Stage.frames);
  bool ran = false;
  if (silenceScan) {
    BuildDynamicsKey(row);
    DetectSilence(row);
  } else if (gate) {
    BuildDynamicsKey(row);
    ProcessGate(row);
    ran = true;
  }
  if (comp) {
    if (!KeyBuilt) BuildDynamicsKey(row);
    ProcessCompressor(row);
    ran = true;
  }
  if (!ran) return;
  // The dynamics gain joins the block's queued gains (skipped at unity).
  ScaleStageBlock({d.gain, d.gain});
  WriteGainReductionMeter(row);
}
