// The channel EQ (see channel_eq.h): coefficient formulas in double
// precision, sections in x87 extended precision.
#include "engine/channel_eq.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/multitrack_play.h"
#include "engine/run_setup.h"
#include "engine/track_chains.h"
#include "mixer/mixer_params.h"
#include "session/session_format.h"

ChannelEqState ChannelEq[kMixerChannelCount];

namespace {

struct FrequencyTableData {
  int32_t hz[kEqFrequencyCount];
  constexpr FrequencyTableData() : hz() {
    for (int i = 1; i <= 12; i++) hz[i] = 40 + 5 * (i - 1);
    for (int i = 13; i <= 103; i++) hz[i] = 100 + 10 * (i - 13);
    for (int i = 104; i <= 243; i++) hz[i] = 1100 + 100 * (i - 104);
  }
};
constexpr FrequencyTableData kFrequencies;
static_assert(kFrequencies.hz[12] == 95 && kFrequencies.hz[103] == 1000 && kFrequencies.hz[243] == 15000, "");

constexpr double kPi = 3.14159265358979;
constexpr double kHalfLn2 = 0.693147180559945309417 / 2.0;

// Every intermediate of the coefficient formulas is a double: on the 32-bit
// target, where the compiler would keep them in x87 registers at extended
// precision, each is stored and reloaded.
#if defined(__i386__)
inline double D(double x) {
  volatile double v = x;
  return v;
}
#else
inline double D(double x) { return x; }
#endif



void ClearSection(EqSection& s) { std::memset(s.history, 0, sizeof s.history); }

void SetFlat(EqSection& s) {
  s.b0 = 1.0;
  s.b1 = s.b2 = s.a1 = s.a2 = 0.0;
}

// A peaking band's coefficients (divided by a0) from Hz, tenths of an
// octave and tenths of a dB.
void PeakingCoefs(EqSection& s, int32_t f, int32_t bandwidthTenths, int32_t gainTenths, uint32_t fs) {
  const double w0 = D(D(2.0 * kPi * (double)f) / (double)fs);
  const double sn = D(std::sin(w0));
  const double cs = D(std::cos(w0));
  if (sn == 0.0) {   // cannot happen with the table's frequencies: 0 Hz or exactly fs / 2
    SetFlat(s);
    return;
  }
  const double bw = D((double)bandwidthTenths / 10.0);
  const double g = D((double)gainTenths / 10.0);
  const double A = D(std::pow(10.0, D(g * 0.025)));
  const double alpha = D(sn * D(std::sinh(D(D(D(kHalfLn2 * bw) * w0) / sn))));
  const double a0 = D(1.0 + D(alpha / A));
  s.b0 = D(D(1.0 + D(alpha * A)) / a0);
  s.b1 = s.a1 = D(D(-2.0 * cs) / a0);
  s.b2 = D(D(1.0 - D(alpha * A)) / a0);
  s.a2 = D(D(1.0 - D(alpha / A)) / a0);
}

// High-pass (highPass true) or low-pass, Q = 0.6.
void CutCoefs(EqSection& s, int32_t f, uint32_t fs, bool highPass) {
  const double w0 = D(D(2.0 * kPi * (double)f) / (double)fs);
  const double cs = D(std::cos(w0));
  const double alpha = D(D(std::sin(w0)) * 0.8333333333333334);
  const double a0 = D(1.0 + alpha);
  s.a1 = D(D(-2.0 * cs) / a0);
  s.a2 = D(D(1.0 - alpha) / a0);
  if (highPass) {
    s.b0 = s.b2 = D(D(D(1.0 + cs) / 2.0) / a0);
    s.b1 = D(-D(D(1.0 + cs) / a0));
  } else {
    s.b0 = s.b2 = D(D(D(1.0 - cs) / 2.0) / a0);
    s.b1 = D(D(1.0 - cs) / a0);
  }
}

// The 80-bit result rounded to the nearest int32 in the current rounding
// mode (round to nearest here), held to the int32 range: a loud band can
// take a sample past it. The store gives 0x80000000 for anything outside the
// range (and for a NaN, which a stable section cannot make), so only that
// value needs a second look.
inline int32_t RoundToSample(long double y) {
  int32_t r;
  __asm__("fistl %0" : "=m"(r) : "t"(y));
  if (r != INT32_MIN) return r;
  if (y > 0) return INT32_MAX;
  return y != y ? 0 : INT32_MIN;
}

// One side's history in a section while a block runs: the last two inputs
// (whole samples: as the int32 they were, which converts to the same value
// the double history holds) and the last two outputs as doubles.
struct SideHistory {
  int32_t x1, x2;
  double y1, y2;
};

// One sample of one side through a section: `c` = {b0, b1, b2, a1, a2}.
// The products and sums are taken in extended precision, in this order,
// from the double values.
inline int32_t SectionStep(const double* c, SideHistory& h, int32_t in) {
  const long double y = (long double)c[2] * h.x2 + (long double)c[1] * h.x1 + (long double)c[0] * in -
                        (long double)c[4] * h.y2 - (long double)c[3] * h.y1;
  h.x2 = h.x1;
  h.x1 = in;
  h.y2 = h.y1;
  h.y1 = (double)y;
  return RoundToSample(y);
}

// The stored history {x[n-1], x[n-2], y[n-1], y[n-2]} of one side and back.
SideHistory LoadSide(const double* h) { return {(int32_t)h[0], (int32_t)h[1], h[2], h[3]}; }
void StoreSide(const SideHistory& s, double* h) {
  h[0] = s.x1;
  h[1] = s.x2;
  h[2] = s.y1;
  h[3] = s.y2;
}

// One or two running sections over the block, in order, frame by frame:
// each frame's side goes through both before the next frame, which gives the
// same samples as running each over the whole block in turn (a section's
// output depends only on its own input and history), and lets the four
// independent recursions of the two sides and two sections overlap.
// Built without the straight-line vectoriser: it would pair a side's two
// outputs (and two inputs) into one vector store, so each output would go
// from the x87 to memory and back through a vector register before the next
// sample's multiply could load it, which lengthens every recursion.
__attribute__((optimize("no-tree-slp-vectorize"))) void RunSectionPair(EqSection* const* sections, int count, AudioFrame* frames, int32_t n) {
  struct Local {
    double c[5];
    SideHistory h[2];
  } local[2];
  for (int k = 0; k < count; k++) {
    const EqSection& s = *sections[k];
    local[k].c[0] = s.b0;
    local[k].c[1] = s.b1;
    local[k].c[2] = s.b2;
    local[k].c[3] = s.a1;
    local[k].c[4] = s.a2;
    for (int side = 0; side < 2; side++) local[k].h[side] = LoadSide(s.history[side]);
  }
  if (count == 2) {
    Local& p = local[0];
    Local& q = local[1];
    for (int32_t i = 0; i < n; i++) {
      // The coefficients are read from memory at each use: a multiply by a
      // double in memory is one instruction, where kept in registers they
      // would be spilled as 80-bit values, which load slowly.
      __asm__("" : "+m"(p.c), "+m"(q.c));
      const int32_t l = SectionStep(p.c, p.h[0], frames[i].left);
      const int32_t r = SectionStep(p.c, p.h[1], frames[i].right);
      frames[i].left = SectionStep(q.c, q.h[0], l);
      frames[i].right = SectionStep(q.c, q.h[1], r);
    }
  } else {
    Local& p = local[0];
    for (int32_t i = 0; i < n; i++) {
      __asm__("" : "+m"(p.c));
      frames[i].left = SectionStep(p.c, p.h[0], frames[i].left);
      frames[i].right = SectionStep(p.c, p.h[1], frames[i].right);
    }
  }
  for (int k = 0; k < count; k++)
    for (int side = 0; side < 2; side++) StoreSide(local[k].h[side], sections[k]->history[side]);
}

// The running sections over the block, in order, two at a time: a frame
// through more than two in turn would wait at each for the rounded sample of
// the one before, a chain longer than the processor can look ahead over,
// where a pair keeps four recursions going side by side. Each section keeps
// its own operations in its own order, so the samples are the same.
void RunSections(EqSection* const* sections, int count, AudioFrame* frames, int32_t n) {
  for (int k = 0; k < count; k += 2) RunSectionPair(sections + k, count - k < 2 ? count - k : 2, frames, n);
}

bool BlockIsSilent(const AudioFrame* f, int32_t n) {
  for (int32_t i = 0; i < n; i++)
    if (f[i].left | f[i].right) return false;
  return true;
}

uint32_t NyquistLimit() { return StripSampleRate() / 2 - 1000; }

}  // namespace

const int32_t (&EqFrequencyTable)[kEqFrequencyCount] = kFrequencies.hz;

int32_t EqFrequencyHz(int32_t index) { return kFrequencies.hz[std::clamp(index, 0, kEqFrequencyCount - 1)]; }
int32_t EqBandwidthTenths(int32_t index) { return std::clamp(index, 0, kEqBandwidthCount - 1) + 1; }
int32_t EqGainTenths(int32_t index) { return (std::clamp(index, 0, kEqGainCount - 1) - 30) * 5; }

int EqBandBandwidthParam(int band) { return kInEq1Q - 3 * (band - 1); }
int EqBandFrequencyParam(int band) { return kInEq1Freq - 3 * (band - 1); }
int EqBandGainParam(int band) { return kInEq1Gain - 3 * (band - 1); }

uint32_t StripSampleRate() {
  uint32_t fs = MtPlay.engineRate ? MtPlay.engineRate : SessionSampleRate;
  return fs >= 8000 ? fs : 44100;   // cannot happen: the session rates are 22050 and up
}

uint16_t CurrentFpuControlWord() {
  uint16_t w;
  __asm__ volatile("fnstcw %0" : "=m"(w));
  return w;
}

void RestoreFpuMode(uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }

uint16_t SetStripFpuMode() {
  const uint16_t old = CurrentFpuControlWord();
  RestoreFpuMode(kStripFpuControlWord);
  return old;
}

void ComputeEqPeakingBandCoefs(int band, int row) {
  if (band < 1 || band > kEqBands || row < 0 || row >= kMixerChannelCount) return;
  ChannelEqBand& b = ChannelEq[row].band[band - 1];
  PeakingCoefs(b.section, b.frequency, b.bandwidth, b.gain, StripSampleRate());
}

void ComputeEqHighPassCoefs(int row, int32_t frequency) {
  if (row < 0 || row >= kMixerChannelCount) return;
  ChannelEq[row].highPassFrequency = frequency;
  CutCoefs(ChannelEq[row].highPass, frequency, StripSampleRate(), true);
}

void ComputeEqLowPassCoefs(int row, int32_t frequency) {
  if (row < 0 || row >= kMixerChannelCount) return;
  ChannelEq[row].lowPassFrequency = frequency;
  CutCoefs(ChannelEq[row].lowPass, frequency, StripSampleRate(), false);
}

void ClampEqToNyquist(int row) {
  if (row < 0 || row >= kMixerChannelCount) return;
  ChannelEqState& q = ChannelEq[row];
  const int32_t limit = (int32_t)NyquistLimit();
  for (int b = 1; b <= kEqBands; b++)
    if (q.band[b - 1].frequency > limit) {
      q.band[b - 1].frequency = limit;
      ComputeEqPeakingBandCoefs(b, row);
    }
  if (q.lowPassFrequency > limit) ComputeEqLowPassCoefs(row, limit);
  if (q.highPassFrequency > limit) ComputeEqHighPassCoefs(row, limit);
}

void ResetChannelEqState(int row) {
  if (row < 0 || row >= kMixerChannelCount) return;
  ChannelEqState& q = ChannelEq[row];
  for (ChannelEqBand& b : q.band) ClearSection(b.section);
  ClearSection(q.lowPass);
  ClearSection(q.highPass);
}

void InitChannelEq(int row) {
  if (row < 0 || row >= kInputTracks) return;
  ChannelEqState& q = ChannelEq[row];
  const int32_t* p = EngineMixerParams[row];
  // The console's frequency range is 1-243; a value outside it (a damaged
  // session) is taken at the nearest end, never as 0 Hz.
  for (int b = 1; b <= kEqBands; b++) {
    ChannelEqBand& band = q.band[b - 1];
    band.frequency = EqFrequencyHz(std::clamp(p[EqBandFrequencyParam(b)], 1, kEqFrequencyCount - 1));
    band.bandwidth = EqBandwidthTenths(p[EqBandBandwidthParam(b)]);
    band.gain = EqGainTenths(p[EqBandGainParam(b)]);
    ComputeEqPeakingBandCoefs(b, row);
  }
  ComputeEqLowPassCoefs(row, EqFrequencyHz(std::clamp(p[kInEqHiCutFreq], 1, kEqFrequencyCount - 1)));
  ComputeEqHighPassCoefs(row, EqFrequencyHz(std::clamp(p[kInEqLoCutFreq], 1, kEqFrequencyCount - 1)));
  ResetChannelEqState(row);
  q.silentOutput = 1;
  ClampEqToNyquist(row);
}

void InitAllChannelEq() {
  const EngineRunListsRecord& r = EngineRunLists;
  for (int i = 0; i < kInputTracks && r.playTracks[i] >= 0; i++) {
    int t = r.playTracks[i];
    if (t < kInputTracks && !r.liveHandled[t]) InitChannelEq(t);
  }
  for (int i = 0; i < kInputTracks && r.liveTracks[i] >= 0; i++) InitChannelEq(r.liveTracks[i]);
  // A monitored record track runs the strip too: it must not run on the
  // coefficients of an earlier run (another rate, other settings).
  for (const RecordTapSlot& s : RecordTapSlots)
    if (s.armed && s.track >= 0 && s.track < kInputTracks) InitChannelEq(s.track);
}

void ProcessChannelEq(int row, int eqInParameter) {
  if (StageIdle() || row < 0 || row >= kInputTracks) return;
  if (eqInParameter < 0 || eqInParameter >= kMixerParamCount || EngineMixerParams[row][eqInParameter] != 1) return;
  FlushStageBlock();
  ChannelEqState& q = ChannelEq[row];
  const int32_t* p = EngineMixerParams[row];
  const bool highPass = p[kInEqLoCutSw] == 1, lowPass = p[kInEqHiCutSw] == 1;
  AudioFrame* f = Stage.block;
  const int32_t n = Stage.frames;
  if (q.silentOutput && BlockIsSilent(f, n)) {
    for (ChannelEqBand& b : q.band)
      if (b.gain != 0) ClearSection(b.section);
    if (highPass) ClearSection(q.highPass);
    if (lowPass) ClearSection(q.lowPass);
    return;
  }
  const uint16_t caller = SetStripFpuMode();
  EqSection* running[kEqBands + 2];
  int count = 0;
  for (ChannelEqBand& b : q.band)
    if (b.gain != 0) running[count++] = &b.section;
  if (highPass) running[count++] = &q.highPass;
  if (lowPass) running[count++] = &q.lowPass;
  if (count > 0) RunSections(running, count, f, n);
  RestoreFpuMode(caller);
  q.silentOutput = BlockIsSilent(f, n) ? 1 : 0;
}
