// The channel EQ (see channel_eq.h): coefficient formulas in double
// precision; the sections run through the EQ kernels (eq_section_kernels.h).
#include "engine/channel_eq.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/eq_section_kernels.h"
#include "engine/multitrack_play.h"
#include "engine/run_setup.h"
#include "engine/track_chains.h"
#include "mixer/mixer_params.h"
#include "session/session_format.h"

// Turns a channel's mixer parameters into biquad coefficients and runs the switched-in sections
// over the stage block. InitChannelEq has to come first for a row: it converts the stored indexes
// to Hz, tenths of an octave and tenths of a dB, computes the coefficients, clears the filter
// memory and limits the frequencies to the sample rate. ProcessChannelEq then chooses sections for
// each block, without recomputing coefficients. Both work on the row's entry in ChannelEq, where
// the histories and the silence flag carry over from block to block.
ChannelEqState ChannelEq[kMixerChannelCount];

namespace {

struct FrequencyTableData {
  int32_t hz[kEqFrequencyCount];
  constexpr FrequencyTableData() : hz() {
    // Entry 0 stays 0 Hz because the loops start at 1. The steps widen from 5 to 10 to 100 Hz:
    // index 12 gives 95, 13 gives 100, 104 gives 1100.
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



// Only the history goes; the coefficients stay valid, so the section can run again at once.
void ClearSection(EqSection& s) { std::memset(s.history, 0, sizeof s.history); }

// With these coefficients the output equals the input.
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
  // The alpha formula below divides by sn, so a zero must leave here.
  if (sn == 0.0) {   // cannot happen with the table's frequencies: 0 Hz or exactly fs / 2
    SetFlat(s);
    return;
  }
  const double bw = D((double)bandwidthTenths / 10.0);
  const double g = D((double)gainTenths / 10.0);
  // A is the square root of the linear gain, since the numerator and the denominator each
  // contribute one factor at the centre frequency. For +6 dB, gainTenths is 60, g is 6 and A is
  // about 1.413, so the peak is about 1.995.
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
  // The factor is 1 / (2 x 0.6), the usual sin(w0) / (2Q).
  const double alpha = D(D(std::sin(w0)) * 0.8333333333333334);
  const double a0 = D(1.0 + alpha);
  s.a1 = D(D(-2.0 * cs) / a0);
  s.a2 = D(D(1.0 - alpha) / a0);
  if (highPass) {
    // b0 + b1 + b2 comes to zero, so a constant input is fully rejected; in the low-pass branch b0
    // - b1 + b2 is zero, which rejects half the sample rate instead.
    s.b0 = s.b2 = D(D(D(1.0 + cs) / 2.0) / a0);
    s.b1 = D(-D(D(1.0 + cs) / a0));
  } else {
    s.b0 = s.b2 = D(D(D(1.0 - cs) / 2.0) / a0);
    s.b1 = D(D(1.0 - cs) / a0);
  }
}

bool BlockIsSilent(const AudioFrame* f, int32_t n) {
  for (int32_t i = 0; i < n; i++)
    if (f[i].left | f[i].right) return false;
  return true;
}

// Keeps 1000 Hz below half the rate: 21050 at 44100, but 10025 at 22050, which is below the
// table's top entries. StripSampleRate never returns less than 8000, so the unsigned subtraction
// cannot wrap.
uint32_t NyquistLimit() { return StripSampleRate() / 2 - 1000; }

}  // namespace

const int32_t (&EqFrequencyTable)[kEqFrequencyCount] = kFrequencies.hz;

int32_t EqFrequencyHz(int32_t index) { return kFrequencies.hz[std::clamp(index, 0, kEqFrequencyCount - 1)]; }
int32_t EqBandwidthTenths(int32_t index) { return std::clamp(index, 0, kEqBandwidthCount - 1) + 1; }
// Index 30 is 0 dB and each step is half a dB: index 0 gives -150, that is -15 dB, and index 42
// gives 60, that is +6 dB.
int32_t EqGainTenths(int32_t index) { return (std::clamp(index, 0, kEqGainCount - 1) - 30) * 5; }

// Bands count from 1, and each further band's parameters lie three lower than those of the band
// before.
int EqBandBandwidthParam(int band) { return kInEq1Q - 3 * (band - 1); }
int EqBandFrequencyParam(int band) { return kInEq1Freq - 3 * (band - 1); }
int EqBandGainParam(int band) { return kInEq1Gain - 3 * (band - 1); }

// A zero engine rate falls back to the session's rate.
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

// The returned word is the caller's mode; hand it to RestoreFpuMode when the filtering is done.
uint16_t SetStripFpuMode() {
  const uint16_t old = CurrentFpuControlWord();
  RestoreFpuMode(kStripFpuControlWord);
  return old;
}

// Reads the band's frequency, bandwidth and gain from ChannelEq, so store new values there before
// calling. The history is left alone.
void ComputeEqPeakingBandCoefs(int band, int row) {
  if (band < 1 || band > kEqBands || row < 0 || row >= kMixerChannelCount) return;
  ChannelEqBand& b = ChannelEq[row].band[band - 1];
  PeakingCoefs(b.section, b.frequency, b.bandwidth, b.gain, StripSampleRate());
}

void ComputeEqHighPassCoefs(int row, int32_t frequency) {
  if (row < 0 || row >= kMixerChannelCount) return;
  // The frequency is kept in Hz because ClampEqToNyquist compares it with the limit later.
  ChannelEq[row].highPassFrequency = frequency;
  CutCoefs(ChannelEq[row].highPass, frequency, StripSampleRate(), true);
}

void ComputeEqLowPassCoefs(int row, int32_t frequency) {
  if (row < 0 || row >= kMixerChannelCount) return;
  ChannelEq[row].lowPassFrequency = frequency;
  CutCoefs(ChannelEq[row].lowPass, frequency, StripSampleRate(), false);
}

// Lowers the stored frequencies themselves and recomputes only the sections that were above the
// limit. At 22050 a band at 12000 Hz moves to 10025, while one at 8000 Hz keeps its coefficients.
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
  // Matches the cleared histories: with no tail pending, a silent first block can skip the
  // filters.
  q.silentOutput = 1;
  // Comes after all frequencies are stored, since it tests those values and not the parameters.
  ClampEqToNyquist(row);
}

void InitAllChannelEq() {
  const EngineRunListsRecord& r = EngineRunLists;
  // A negative entry ends the list early; a full list ends at kInputTracks.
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
  // Stage.block and Stage.frames are read only after this call, so the EQ works on whatever the
  // flush leaves there.
  FlushStageBlock();
  ChannelEqState& q = ChannelEq[row];
  const int32_t* p = EngineMixerParams[row];
  const bool highPass = p[kInEqLoCutSw] == 1, lowPass = p[kInEqHiCutSw] == 1;
  AudioFrame* f = Stage.block;
  const int32_t n = Stage.frames;
  // A silent input alone is not enough, because the filters may still be ringing; the previous
  // output must have been silent too. Clearing the histories then drops any remainder too small to
  // show in the samples, so the next sound starts from rest.
  if (q.silentOutput && BlockIsSilent(f, n)) {
    for (ChannelEqBand& b : q.band)
      if (b.gain != 0) ClearSection(b.section);
    if (highPass) ClearSection(q.highPass);
    if (lowPass) ClearSection(q.lowPass);
    return;
  }
  // The mode changes only after the last early return, so the single restore below covers every
  // path that set it.
  const uint16_t caller = SetStripFpuMode();
  EqSection* running[kMaxEqSections];
  int count = 0;
  // At 0 dB A is 1, which makes the b and a coefficients equal, so the band would change nothing
  // and is left out. The order is bands, high-pass, low-pass.
  for (ChannelEqBand& b : q.band)
    if (b.gain != 0) running[count++] = &b.section;
  if (highPass) running[count++] = &q.highPass;
  if (lowPass) running[count++] = &q.lowPass;
  RunEqSections(running, count, f, n);
  RestoreFpuMode(caller);
  // Tested on the filtered block, so a tail that outlasts the input keeps the filters running on
  // the next block.
  q.silentOutput = BlockIsSilent(f, n) ? 1 : 0;
}
