// Time base of the session: the SamplePosition unit, clock-time and SMPTE
// conversions (drop-frame numbering, the 29.97 pull-down, the SMPTE start
// offset), stepping an SMPTE time, and the frame-rate choice.
// The conversions are pure and may be called from any thread; they read the
// frame-rate state, which only SetSmpteFrameRate changes (user-interface
// thread, and the session reader on that thread).
#pragma once
#include "session/sample_position.h"
#include <cstdint>

// Count of sample frames at the session rate; every timeline position.

// Clock time: four int32 in this order.
struct ClockTime {
  int32_t milliseconds;   // 0-999
  int32_t seconds;        // 0-59
  int32_t minutes;        // 0-59
  int32_t hours;          // not wrapped
};
static_assert(sizeof(ClockTime) == 16, "ClockTime is four int32");

// SMPTE time: six int32 in this order.
struct SmpteTime {
  int32_t totalFrames;    // frames from sample 0 (drop-frame numbering not applied, no offset)
  int32_t subframe;       // 0-79, 80 per frame
  int32_t frames;
  int32_t seconds;
  int32_t minutes;
  int32_t hours;
};
static_assert(sizeof(SmpteTime) == 24, "SmpteTime is six int32");

enum SmpteRateCode : int32_t {
  kSmpte30NonDrop = 1,      // start value
  kSmpte30Drop = 2,
  kSmpte2997NonDrop = 3,
  kSmpte2997Drop = 4,
  kSmpte25 = 5,
  kSmpte24 = 6,
};

// SMPTE start offset as saved with the session: five int32 in this order.
// The subframe part is kept but not used by the conversions.
struct SmpteStartOffset {
  int32_t subframe, frames, seconds, minutes, hours;
};
static_assert(sizeof(SmpteStartOffset) == 20, "SmpteStartOffset is five int32");

// Frame-rate state derived from the SmpteRateCode, and the start offset.
struct TimeBaseState {
  int32_t rateCode = kSmpte30NonDrop;
  int32_t framesPerSecond = 30;   // 30, 25 or 24 (29.97 counts 30 frame numbers)
  bool dropFrame = false;         // frame numbers 0 and 1 skipped in minutes not divisible by 10
  bool pullDown = false;          // 29.97: sample counts scaled by 999/1000
  SmpteStartOffset startOffset = {0, 0, 0, 0, 0};
};
extern TimeBaseState TimeBase;

// Menu commands of the frame rates ("&Smpte/Midi", "Smpte / Mtc Format").
constexpr int kMenuSmpteRateFirst = 40116;   // 40116 + code - 1, codes 1-6

// samples * 1000 / rate, truncated; 0 when rate is 0.
uint32_t SamplesToMs(SamplePosition samples, uint32_t rate);
// Clock time of a sample count; all zero when rate is 0.
void SamplesToTime(SamplePosition samples, uint32_t rate, ClockTime* out);
// The smallest sample count that shows at least ms milliseconds (exactly ms
// whenever the rate gives a sample per millisecond); 0xFFFFFFFF when beyond 32 bits.
SamplePosition MsToSamples(uint32_t ms, uint32_t rate);
// Total SMPTE frames of a sample count at the current frame rate (pull-down included).
uint32_t SamplesToFrames(SamplePosition samples, uint32_t rate);
// Total SMPTE subframes (80 per frame) of a sample count.
uint32_t SamplesToSubframes(SamplePosition samples, uint32_t rate);
// SMPTE time of a sample count; noOffset 0 adds the start offset (hours wrap at 24).
void SamplesToSmpte(SamplePosition samples, uint32_t rate, SmpteTime* out, int noOffset);
// The first sample of a total frame count, and of a total subframe count.
SamplePosition FramesToSamples(uint32_t frames, uint32_t rate);
SamplePosition SubframesToSamples(uint32_t subframes, uint32_t rate);
// The sample of a shown SMPTE time: the first of its frame plus the subframe
// part (at most one sample into the subframe); start offset taken off, drop-frame
// numbering undone). Fields out of range are taken as they are.
SamplePosition SmpteToSamples(const SmpteTime* smpte, uint32_t rate);
// Step a shown SMPTE time by one frame or one second (wraps after 23 hours,
// skips the dropped frame numbers).
void AdvanceSmpteFrame(SmpteTime* smpte);
void AdvanceSmpteSecond(SmpteTime* smpte);
// Chooses the SmpteRateCode 1-6 (menu 40116-40121); other codes are ignored.
// Moves the menu check, refreshes the SMPTE displays (or switches to SMPTE
// mode) and tells the plug-ins. User-interface thread.
void SetSmpteFrameRate(int rateCode);
