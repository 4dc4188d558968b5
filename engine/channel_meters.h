// Channel level meters and gain-reduction meters, engine side. The
// processing pass measures each row's blocks (WriteChannelMeter) and appends
// one time-stamped ChannelMeterRecord per completed meter block to the row's
// ring; MeterDisplayThread (UpdateMixerMetersTick) consumes the records the
// play clock has reached, so the meters show what is heard rather than what
// is being computed ahead. The dynamics stage writes the gain-reduction
// records the same way. This file also holds the segment scales, the
// fall-off, peak hold, clip and idle-rest rules, and the resets the mixer
// views call. Drawing comes with the mixer views: the consumed values are
// kept per row (shown*, peakLine, holdCount) for them to paint.
//
// Threads: the engine thread writes records and each ring's write offset;
// the meter thread reads records and owns the read offset and the shown
// values. A ring needs no lock: each offset has one writer, a record is
// complete (its time written last) before the write offset moves, and the
// end marker is written after it. UpdateMixerMetersTick holds MixerMeterLock
// for a whole tick; InitMixerMeters and the resets run on the user-interface
// thread (InitMixerMeters before the devices start).
#pragma once
#include <atomic>
#include <cstdint>
#include "session/sample_position.h"
#include "session/track_layout.h"

constexpr int kMeterRows = 44;                       // 0-37 channels, 38-43 the aux buses
constexpr int kMeterAuxRow = 38;
constexpr uint32_t kMeterRingBytes = 0x2000;         // 256 records a row
constexpr uint32_t kGainReductionRingBytes = 0x3000; // 1536 records a row
constexpr int kSmallMeterThresholds = 104;           // segments 0-102
constexpr int kLargeMeterThresholds = 257;           // segments 0-254
constexpr uint32_t kMeterIdleSteps = 301;
constexpr int32_t kMeterLevelLimit = 0x7FFFFF;

// One meter block of one row; the ring's end is a record with time -1.
struct ChannelMeterRecord {
  int32_t time;                      // sample position of the block's start; -1 end
  int32_t smallLeft, smallRight;     // 0-102
  int32_t largeLeft, largeRight;     // 0-254
  int32_t clipLeft, clipRight;       // flags
  int32_t peak;                      // highest magnitude since the last clear, at most 0x7FFFFF
};
static_assert(sizeof(ChannelMeterRecord) == 32, "eight 32-bit fields");

struct GainReductionRecord {
  int32_t time;   // sample position; -1 end
  int32_t bar;    // lit segments x 8 (pixels)
};
static_assert(sizeof(GainReductionRecord) == 8, "two 32-bit fields");

// The run's copies of the Mixer menu's meter options. The options
// themselves are the preferences' working settings (Working.meterPeakHold:
// 1 Off, 2 Infinite, 20 Fast, 50 Slow; Working.meterResponseStep and
// meterResponseBlock: the small and large meters' fall steps, Slow 2/4, Med
// 4/8, Fast 8/16), which the menu and a loaded preferences file set.
struct MeterSettingsRecord {
  int32_t runSmallFallStep, runLargeFallStep;      // this run's output copies (halved for short buffers)
  int32_t inputSmallFallStep, inputLargeFallStep;  // the record meters' copies
};
extern MeterSettingsRecord MeterSettings;

struct ChannelMeterRow {
  // Writer (engine thread).
  uint32_t meterTime;                // position stamped on the next record
  uint32_t fill;                     // frames measured in the current meter block
  uint32_t runningPeak[2];
  int32_t small[2], large[2];        // last segments
  uint32_t peak;
  int32_t clip[2];
  ChannelMeterRecord ring[kMeterRingBytes / sizeof(ChannelMeterRecord)];
  std::atomic<uint32_t> writeOffset, readOffset;   // bytes
  // Reader (meter thread): what the views show.
  uint32_t idleCount;
  uint32_t nextFallTime;
  int32_t shownSmall[2], shownLarge[2];
  int32_t shownPeak;
  int32_t shownClip[2];
  int32_t peakLine[2][2];            // [0] Full mixer (small scale), [1] the other views (large); per channel
  int32_t holdCount[2][2];
  uint32_t drawUpdates;              // drawing updates of the row since the run start
};
extern ChannelMeterRow ChannelMeters[kMeterRows];

struct GainReductionMeterRow {
  GainReductionRecord ring[kGainReductionRingBytes / sizeof(GainReductionRecord)];
  std::atomic<uint32_t> writeOffset, readOffset;   // bytes
  int32_t lastBar;
  std::atomic<int32_t> resetRequest;
};
extern GainReductionMeterRow GainReductionMeters[kInputTracks];

// Frames of one meter block: 1024 at 44.1 kHz scaled to the run's rate
// (1115 at 48 kHz); set by InitMixerMeters. The gain-reduction meters keep
// their own copy.
extern uint32_t MeterBlockFrames;
extern uint32_t GainReductionMeterFrames;
uint32_t MeterBlockFramesAt(uint32_t rate);

int32_t LevelToSmallMeterSegment(uint32_t level);   // 0-102
int32_t LevelToLargeMeterSegment(uint32_t level);   // 0-254
extern const int32_t (&SmallMeterThresholds)[kSmallMeterThresholds];
extern const int32_t (&LargeMeterThresholds)[kLargeMeterThresholds];

// Run start, before the devices start.
void InitMixerMeters(SamplePosition start);
// Pass thread: measures the stage block of row 0-43.
void WriteChannelMeter(int row);
// Pass thread (dynamics): appends a gain-reduction record of input row 0-23;
// a full ring drops it.
void AppendGainReductionRecord(int row, int32_t time, int32_t bar);
// Meter thread.
void UpdateMixerMetersTick();
void DrawChannelMeterTick(int row, uint32_t clock);
void DrawAuxBusMeterTick(int row, uint32_t clock);
void UpdateGainReductionMeter(int row, uint32_t clock);
void ResetGainReductionMeterOnMeterThread(int row);
// User-interface thread.
void ResetAndDrawChannelLevelMeter(int row);
void ResetAndDrawReturnLevelMeter(int row);
void ResetAllMixerMeters();
void ClearChannelMeterClips(int row);   // caller holds MixerMeterLock
void DecayChannelMeterSegments(int row);
void ResetGainReductionMeter(int row);

// The stream set-up's copy of the fall-off steps for a run: halved for
// short output (and input) buffers.
void SetRunMeterFallOffSteps(bool halveOutput, bool halveInput);
