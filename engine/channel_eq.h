// The input channel EQ: five peaking bands, a low-cut (high-pass) and a
// high-cut (low-pass) filter, each a second-order section run separately on
// the left and right samples of the stage block. The mixer's integer
// parameters (indexes into the frequency, bandwidth and gain tables) become
// coefficients here, at run start for every active track and again when a
// parameter changes during the run.
//
// Numbers: coefficients are computed in double precision; the sections run
// in the x87's 80-bit extended format with round to nearest (the control
// word is set at the start of every ProcessChannelEq call and put back at
// its end), keep their histories as doubles and round each output to the
// nearest int32, saturating; the wide kernels of eq_section_kernels.h give
// the same bits faster. A band at 0 dB, a cut filter switched out and EQ-in
// off are skipped, so a flat strip is bit-exact and costs nothing.
//
// Threads: ProcessChannelEq on the pass thread under TrackProcessLock; the
// coefficient operations at run start (before the first pass) or from the
// parameter setter under the same lock, so a section never sees
// half-written coefficients.
#pragma once
#include <cstdint>
#include "session/track_layout.h"

constexpr int kEqFrequencyCount = 244;   // index 0 = 0 Hz; 1-12 40-95 Hz; 13-103 100-1000 Hz; 104-243 1100-15000 Hz
constexpr int kEqBandwidthCount = 30;    // index i = i + 1 tenths of an octave
constexpr int kEqGainCount = 61;         // index i = (i - 30) x 5 tenths of a dB; 30 = 0 dB
constexpr int kEqBands = 5;

extern const int32_t (&EqFrequencyTable)[kEqFrequencyCount];   // Hz
// The table value of an index, taken at the nearest end outside the table.
int32_t EqFrequencyHz(int32_t index);
int32_t EqBandwidthTenths(int32_t index);   // tenths of an octave
int32_t EqGainTenths(int32_t index);        // tenths of a dB

// One second-order section: coefficients divided by a0, and per side the
// history {x[n-1], x[n-2], y[n-1], y[n-2]}.
struct EqSection {
  double b0, b1, b2, a1, a2;
  double history[2][4];
};

struct ChannelEqBand {
  int32_t frequency;   // Hz
  int32_t bandwidth;   // tenths of an octave
  int32_t gain;        // tenths of a dB; 0 = the band is skipped
  EqSection section;
};

struct ChannelEqState {
  ChannelEqBand band[kEqBands];   // band 1 at [0]
  int32_t lowPassFrequency;       // high cut, Hz
  int32_t highPassFrequency;      // low cut, Hz
  EqSection lowPass;
  EqSection highPass;
  int32_t silentOutput;           // 1 when the last output block was all 0 (1 at run start)
};
extern ChannelEqState ChannelEq[kMixerChannelCount];

// The parameter numbers (bandwidth, frequency, gain) of band 1-5.
int EqBandBandwidthParam(int band);
int EqBandFrequencyParam(int band);
int EqBandGainParam(int band);

// Run start: InitChannelEq for every play track not handled by the live
// path, every live-input track and every armed record slot's track.
void InitAllChannelEq();
// Band parameters from EngineMixerParams through the tables, all
// coefficients, the Nyquist clamp, cleared histories.
void InitChannelEq(int row);
void ComputeEqPeakingBandCoefs(int band, int row);      // band 1-5, from its stored values
void ComputeEqHighPassCoefs(int row, int32_t frequency);
void ComputeEqLowPassCoefs(int row, int32_t frequency);
// Every band or cut frequency above fs / 2 - 1000 Hz is set to that limit
// and recomputed.
void ClampEqToNyquist(int row);
void ResetChannelEqState(int row);   // zeroes every history of the row
// The strip step: the EQ over the stage block when parameter `eqInParameter`
// of the row is 1.
void ProcessChannelEq(int row, int eqInParameter);

// The sample rate the EQ and dynamics compute with: the running engine's.
uint32_t StripSampleRate();

// The x87 control word of the strip: 64-bit precision, round to nearest,
// every exception masked. SetStripFpuMode sets it and returns the word it
// replaced; RestoreFpuMode puts that back. The engine threads set it once
// at their start (SetStripFpuMode without restoring).
uint16_t SetStripFpuMode();
void RestoreFpuMode(uint16_t word);
uint16_t CurrentFpuControlWord();
constexpr uint16_t kStripFpuControlWord = 0x037F;
