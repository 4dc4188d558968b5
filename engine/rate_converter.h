// The sample-rate converter: a polyphase windowed-sinc interpolator over
// stereo AudioBlock frames with its history carried across calls, an
// anti-alias FIR before it when a real-time stream reads faster than it
// writes, and linear interpolation at the "Lowest" quality. One converter
// state per stream (play track main and overlap streams, Build Mix output
// slots); the coefficient tables are shared per quality kind.
//
// Threads: SetRateConversionQuality, FreeRateConverterTable and
// EndRateConverterRun run on the user-interface thread. InitRateConverter
// may run on the user-interface or the disk thread (it may build a table;
// the tables are guarded by a lock of this file). RunRateConverter and
// RateConverterInputFrames touch only their state and the shared read-only
// table: they never allocate, wait or lock, and may run on any one thread at
// a time per state.
#pragma once
#include <cstdint>
#include "engine/audio_block.h"

enum RateConverterKind : int { kRateConverterRealTime = 0, kRateConverterBuildMix = 1 };
constexpr int kRateQualityCount = 5;
constexpr int kRateConverterMaxTaps = 100;            // history and pre-filter capacity
constexpr uint32_t kRealTimeTablePhases = 10000;       // L of the real-time kind
constexpr int kRealTimeQualityMenuFirst = 40279;       // "Lowest\t[Fastest]" ... "Highest\t[Slowest]"
constexpr int kBuildMixQualityMenuFirst = 40284;
// Filter length (taps per phase) of each quality item; 0 = linear.
extern const int32_t RateQualityFilterLength[2][kRateQualityCount];

// One stream's converter. The caller owns both buffers and sizes them at
// set-up: buffer holds the block handed in and, after a run, the converted
// frames (at most bufferFrames of them); aside holds a copy of the input and
// must take the largest block plus 2 frames.
struct RateConverterState {
  uint32_t ratio;               // input frames per output frame x 100,000,000; 0 = no conversion
  AudioFrame* buffer;           // in: the block; out: the converted frames
  uint32_t bufferFrames;        // capacity of buffer
  AudioFrame* aside;            // scratch for the input
  uint32_t asideFrames;         // capacity of aside
  uint32_t inputBytes;          // bytes of the block in buffer (frames x 8)
  uint32_t outputBytes;         // bytes converted into buffer by the last run

  // Linear mode (h = 0). Counted from the stream's start in 64 bits so that
  // a long entry never wraps.
  uint64_t outputIndex;         // outputs produced since the stream started
  uint32_t fraction;            // position fraction of the last output, 1/100,000,000
  uint64_t consumedFrames;      // input frames consumed since the stream started
  int32_t carriedCount;         // 0, 1 or 2 input frames kept for the next call
  AudioFrame carried[2];

  int32_t lastChunk;            // set for an entry's last chunk: the end may be padded with silence
  uint32_t framesOwed;          // outputs the current entry still needs
  uint32_t outputTarget;        // outputs to stop at in this call (0 = use all input); cleared by a run

  // Polyphase mode (h > 0).
  int32_t kind;                 // RateConverterKind
  uint32_t L, M;                // table phases and the nominal phase step
  uint64_t phaseUnit;           // phase consumed by one input frame
  uint64_t phaseStep;           // phase advanced by one output
  uint64_t phaseDivisor;        // phase / phaseDivisor = table phase (0 ... L - 1)
  uint64_t phase;               // 0 <= phase < phaseUnit after each input
  double cutoff;                // fraction of the input rate
  int32_t h;                    // taps per phase
  double inverseL, Lh, halfLh, LhMinus1;
  uint32_t startDelay;          // outputs still to drop at the start
  const double* table;          // the kind's coefficient table, or null: computed on the spot
  int32_t historyIndex;         // newest frame; history is stored twice so a window is contiguous
  double historyLeft[2 * kRateConverterMaxTaps];
  double historyRight[2 * kRateConverterMaxTaps];

  // Real-time anti-alias FIR.
  int32_t preFilterOn;
  int32_t preFilterLength;
  double preFilterCutoff, preFilterCentre, preFilterSpan;
  uint32_t preFilterDelay;      // outputs the FIR drops at the stream's start
  uint32_t preFilterDelayLeft;  // of those, still to drop
  double preFilterCoefficients[kRateConverterMaxTaps];
  int32_t preFilterIndex;
  double preHistoryLeft[2 * kRateConverterMaxTaps];
  double preHistoryRight[2 * kRateConverterMaxTaps];
};

// Menu handler: kind 0 real-time, 1 Build-Mix; item 0-4. Stores the item,
// moves the check mark, sets the kind's filter length and frees its table.
// While the engine runs the table and the length in use stay until the run
// ends (EndRateConverterRun); the new quality applies from the next run.
void SetRateConversionQuality(int kind, int item);
int GetRateConversionQuality(int kind);           // the item, 0-4
int RateConverterFilterLength(int kind);          // h in force for new converters

// Clears a state for a new stream: counters, phase, carry, history, flags,
// target and frames owed 0, linear mode, no table. Keeps ratio and buffers.
void ResetRateConverter(RateConverterState* state);
// Prepares a state whose ratio (and frames owed) the caller has set, for
// conversion from inputRate to outputRate in the kind's quality. May build
// the kind's table; never fails (without a table coefficients are computed
// on the spot).
void InitRateConverter(RateConverterState* state, uint32_t inputRate, uint32_t outputRate, int kind);
// Converts the block in state->buffer (state->inputBytes) in place; sets
// state->outputBytes. A ratio of 0 leaves the block as it is.
void RunRateConverter(RateConverterState* state);
// The input frames the next run needs to produce exactly `outputs` frames;
// sets the output target of that run.
uint32_t RateConverterInputFrames(RateConverterState* state, uint32_t outputs);
// Copies the reading progress (phase, history, delays, linear counters and
// carry) of one stream's converter into another's: the hand-over from the
// overlap stream to the main stream.
void CopyRateConverterProgress(RateConverterState* to, const RateConverterState* from);

// The parts.
uint32_t GreatestCommonDivisor(uint32_t a, uint32_t b);
void BuildRateConverterTable(RateConverterState* state);   // the kind's table for the state's L, h, cutoff
void BuildAntiAliasFilter(RateConverterState* state);
// Runs the anti-alias FIR in place over frames; returns the frames kept
// (fewer than given while the FIR's start delay is being dropped).
uint32_t RunAntiAliasFilter(RateConverterState* state, AudioFrame* frames, uint32_t count);

// Frees the kind's coefficient tables (the end of every Build Mix for kind 1).
void FreeRateConverterTable(int kind);
// At the end of every run: applies a quality changed during the run and
// frees the tables it replaced.
void EndRateConverterRun();
// At shut-down: frees every table of both kinds.
void FreeAllRateConverterTables();
