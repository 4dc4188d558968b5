// The dynamics section of an input channel strip: the key signal (the
// channel itself, or another track's source ring through that track's mono
// mode) band-limited by two Q27 key filters, a gate with hold and floor that
// can work in reverse as a ducker, a compressor that computes one target
// gain per half-wave of the key, the dynamics gain after both, and the feed
// of the channel's gain-reduction meter. All arithmetic is integer (Q20
// gains, Q27 key filters). The setters turn the console's indexes into
// levels and steps; InitChannelDynamics calls them at run start and the
// parameter setter during a run.
//
// Threads: ProcessChannelDynamics on the pass thread under TrackProcessLock;
// the setters before the run starts or under the same lock. The key buffer
// is one scratch block shared by every row, used by one row at a time.
#pragma once
#include <cstdint>
#include "engine/audio_block.h"
#include "session/track_layout.h"

constexpr int kDynAttackCount = 121;           // attack table, ms
constexpr int kDynReleaseCount = 74;           // release table, ms
constexpr int kDynRatioCount = 21;             // ratio values over 1024, "1.5" .. "Inf"
constexpr int kGainReductionSegments = 12;
constexpr int32_t kGateHoldSamples = 882;
constexpr int kMeterPointsPerBlock = 8;        // gain-reduction meter points a block records at most

extern const int32_t (&DynAttackMs)[kDynAttackCount];
extern const int32_t (&DynReleaseMs)[kDynReleaseCount];
extern const int32_t DynRatioTable[kDynRatioCount];   // 1024 x (1 - 1/ratio), rounded
// Q20 gain thresholds of the gain-reduction meter's segments: 0, -1, -2,
// -3, -4, -5, -6, -9, -12, -18, -24, -30 dB.
extern const int32_t GainReductionMeterTable[kGainReductionSegments];

// One key filter: Q27 coefficients and per side {x[n-1], x[n-2], y[n-1], y[n-2]}
// (y runs 32 times larger than the signal).
struct KeyFilter {
  int32_t alpha, beta, gamma;
  int32_t history[2][4];
};

struct ChannelDynamicsState {
  int32_t active;                 // takes part in this run (also read by the side-chain key copy)
  // Key.
  int32_t keySource;              // 0 the channel itself, k = track k - 1
  int32_t keyHighPassOn, keyHighPassFrequency;   // low cut, Hz (parameter 28)
  int32_t keyLowPassOn, keyLowPassFrequency;     // high cut, Hz (parameter 27)
  KeyFilter keyHighPass, keyLowPass;
  int32_t keyListen;
  // Gate.
  int32_t gateOn, gateReverse;
  int32_t gateAttackIndex, gateReleaseIndex, gateFloorIndex, gateThresholdIndex;
  int32_t gateThreshold;          // amplitude at 24-bit scale, at least 1
  int32_t gateFloorGain;          // Q20
  int32_t gateFloorAmplitude;     // 24-bit scale
  int32_t gateAttackStep, gateReleaseStep;   // Q20 a sample
  int32_t gateHold;               // hold length, samples
  int32_t gateGain[2], gateHoldCount[2], gateRamping[2];
  // Compressor.
  int32_t compOn;
  int32_t compAttackIndex, compReleaseIndex, compRatioIndex, compThresholdIndex;
  int32_t compThreshold;          // amplitude, at least 1
  int32_t compRatio;              // from DynRatioTable
  int32_t compGainFloor;          // Q20
  int32_t compAttackStep, compBaseReleaseStep, compReleaseStep;
  int32_t compGain[2], compTarget[2];
  // Dynamics gain.
  int32_t gainIndex;
  int32_t gain;                   // Q20
  // Gain-reduction meter: frames to the next meter point (carried across
  // blocks, one countdown for the row), the meter interval, and this
  // block's points: per point the gate and compressor gains of each side.
  int32_t meterCountdown;
  int32_t meterInterval;
  int32_t meterPoints;            // points in the current block
  int32_t meterPointFrame[kMeterPointsPerBlock];
  int32_t gatePointGain[2][kMeterPointsPerBlock];
  int32_t compPointGain[2][kMeterPointsPerBlock];
};
extern ChannelDynamicsState ChannelDynamics[kInputTracks];

// Run start: clears every active flag, then InitChannelDynamics for every
// play track not handled by the live path, every live-input track and every
// armed record slot's track.
void InitAllChannelDynamics();
void InitChannelDynamics(int row);
void ClampKeyFiltersToNyquist(int row);
void ComputeKeyLowCutCoefs(int32_t frequency, int row);    // key high-pass
void ComputeKeyHighCutCoefs(int32_t frequency, int row);   // key low-pass
// The setters; each reads the stored indexes of its row.
void ComputeGateAttackStep(int row);
void ComputeGateReleaseStep(int row);
void SetGateRange(int row);
void SetGateThreshold(int row);
void ComputeCompressorAttackStep(int row);
void ComputeCompressorReleaseStep(int row);
void SetCompressorThresholdAndRatio(int row);

// What a change of parameter `parameter` of input channel `row` to `value`
// does to the running dynamics: stores it and calls the setters of its
// group (the parameter setter calls this while the transport runs; the
// value is already in EngineMixerParams).
void ApplyDynamicsParameter(int row, int parameter, int32_t value);

// The strip step, and its parts.
void ProcessChannelDynamics(int row);
void BuildDynamicsKey(int row);
void ProcessGate(int row);
void ProcessCompressor(int row);
void WriteGainReductionMeter(int row);

// The key of the row being processed (the stage block's frames), valid
// after BuildDynamicsKey; Remove Silence's detector reads it.
AudioFrame* DynamicsKeyBlock();

// Remove Silence's detector, run in place of the gate for each block of a
// track while a Remove Silence analysis is on (RemoveSilencePrescanActive):
// it reads the key (DynamicsKeyBlock, Stage.frames frames from
// Stage.position) and the track's gate threshold, hold length, attack step
// and release step from ChannelDynamics[track]. During the analysis a
// track whose gate is off takes the Remove Silence settings (Prefs) as its
// gate attack, release and threshold with floor index 0. Defined by Remove
// Silence.
void DetectSilence(int track);
