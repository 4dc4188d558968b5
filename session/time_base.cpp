// Time base and SMPTE conversions (see time_base.h). All arithmetic on
// sample counts uses 64-bit products; results that do not fit a
// SamplePosition saturate at 0xFFFFFFFF. A zero rate (a damaged session
// file) gives 0 rather than a division by zero.
#include "shell/preferences.h"
#include "session/time_base.h"
#include <windows.h>
#include "plugins/plugin_services.h"
#include "session/time_displays.h"
#include "shell/shell_state.h"

TimeBaseState TimeBase;

namespace {

uint32_t Saturate32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

// s' of the forward conversions: the sample count as SMPTE sees it.
uint64_t PulledDown(SamplePosition samples) {
  return TimeBase.pullDown ? static_cast<uint64_t>(samples) * 999 / 1000 : samples;
}

uint32_t Fps() { return TimeBase.framesPerSecond > 0 ? static_cast<uint32_t>(TimeBase.framesPerSecond) : 30; }

// Start estimate of the inverse conversions: never above the answer.
uint64_t InverseEstimate(uint64_t units, uint32_t rate, uint32_t unitsPerSecond) {
  uint64_t s = units * rate / unitsPerSecond;
  if (TimeBase.pullDown) s = s * 1001 / 1000;
  return s;
}

// The start offset as the conversions use it: each field within its range
// (an offset from a damaged session file cannot push a field out of range).
SmpteStartOffset Offset() {
  SmpteStartOffset o = TimeBase.startOffset;
  const int32_t fps = static_cast<int32_t>(Fps());
  auto wrap = [](int32_t v, int32_t n) { v %= n; return v < 0 ? v + n : v; };
  o.frames = wrap(o.frames, fps);
  o.seconds = wrap(o.seconds, 60);
  o.minutes = wrap(o.minutes, 60);
  o.hours = wrap(o.hours, 24);
  return o;
}

struct RateRow { int32_t fps; bool drop, pull; };
const RateRow kRateTable[7] = {
  {30, false, false},   // 0 unused
  {30, false, false},   // 1 30 Non-Drop
  {30, true, false},    // 2 30 Drop
  {30, false, true},    // 3 29.97 Non-Drop
  {30, true, true},     // 4 29.97 Drop
  {25, false, false},   // 5 25
  {24, false, false},   // 6 24
};

}  // namespace

uint32_t SamplesToMs(SamplePosition samples, uint32_t rate) {
  if (rate == 0) return 0;
  return Saturate32(static_cast<uint64_t>(samples) * 1000 / rate);
}

void SamplesToTime(SamplePosition samples, uint32_t rate, ClockTime* out) {
  uint32_t ms = SamplesToMs(samples, rate);
  out->hours = static_cast<int32_t>(ms / 3600000);
  out->minutes = static_cast<int32_t>(ms % 3600000 / 60000);
  out->seconds = static_cast<int32_t>(ms % 60000 / 1000);
  out->milliseconds = static_cast<int32_t>(ms % 1000);
}

SamplePosition MsToSamples(uint32_t ms, uint32_t rate) {
  if (rate == 0) return 0;
  uint64_t s = static_cast<uint64_t>(ms) * rate / 1000;
  if (s >= 0xFFFFFFFFull) return 0xFFFFFFFFu;
  // Below 1000 Hz one sample spans several milliseconds: stop at the first
  // count that reaches ms instead of waiting for an exact match.
  while (s < 0xFFFFFFFFull && SamplesToMs(static_cast<SamplePosition>(s), rate) < ms) ++s;
  return static_cast<SamplePosition>(s);
}

uint32_t SamplesToFrames(SamplePosition samples, uint32_t rate) {
  if (rate == 0) return 0;
  return Saturate32(PulledDown(samples) * Fps() / rate);
}

uint32_t SamplesToSubframes(SamplePosition samples, uint32_t rate) {
  if (rate == 0) return 0;
  uint64_t p = PulledDown(samples) * Fps();
  return Saturate32(p / rate * 80 + p % rate * 80 / rate);
}

void SamplesToSmpte(SamplePosition samples, uint32_t rate, SmpteTime* out, int noOffset) {
  const int64_t fps = Fps();
  int64_t d = 0, sub = 0;
  if (rate != 0) {
    uint64_t p = PulledDown(samples) * static_cast<uint64_t>(fps);
    d = static_cast<int64_t>(p / rate);
    sub = static_cast<int64_t>(p % rate * 80 / rate);
  }
  int64_t hours, minutes, seconds, frames;
  if (TimeBase.dropFrame && fps == 30) {
    int64_t m = d % 107892 % 17982;
    int64_t dn = d + d / 107892 * 108 + d % 107892 / 17982 * 18 + (m < 1800 ? 0 : (m - 1800) / 1798 * 2 + 2);
    hours = dn / 108000;
    minutes = dn % 108000 / 1800;
    seconds = dn % 1800 / 30;
    frames = dn % 30;
  } else {
    hours = d / (fps * 3600);
    minutes = d % (fps * 3600) / (fps * 60);
    seconds = d % (fps * 60) / fps;
    frames = d % fps;
  }
  if (!noOffset) {
    const SmpteStartOffset o = Offset();
    frames += o.frames;
    if (frames >= fps) { frames -= fps; ++seconds; }
    seconds += o.seconds;
    if (seconds >= 60) { seconds -= 60; ++minutes; }
    minutes += o.minutes;
    if (minutes >= 60) { minutes -= 60; ++hours; }
    hours += o.hours;
    if (hours >= 24) hours %= 24;
  }
  out->totalFrames = static_cast<int32_t>(d);
  out->subframe = static_cast<int32_t>(sub);
  out->frames = static_cast<int32_t>(frames);
  out->seconds = static_cast<int32_t>(seconds);
  out->minutes = static_cast<int32_t>(minutes);
  out->hours = static_cast<int32_t>(hours);
}

SamplePosition FramesToSamples(uint32_t frames, uint32_t rate) {
  if (rate == 0) return 0;
  uint64_t s = InverseEstimate(frames, rate, Fps());
  // Step up to the first sample of the frame; a rate below the frame rate
  // skips frame numbers, so stop at the first one that reaches it.
  while (s < 0xFFFFFFFFull && SamplesToFrames(static_cast<SamplePosition>(s), rate) < frames) ++s;
  return Saturate32(s);
}

SamplePosition SubframesToSamples(uint32_t subframes, uint32_t rate) {
  if (rate == 0) return 0;
  uint64_t s = InverseEstimate(subframes, rate, Fps() * 80);
  while (s < 0xFFFFFFFFull && SamplesToSubframes(static_cast<SamplePosition>(s), rate) < subframes) ++s;
  return Saturate32(s);
}

SamplePosition SmpteToSamples(const SmpteTime* smpte, uint32_t rate) {
  const int64_t fps = Fps();
  const SmpteStartOffset o = Offset();
  int64_t frames = static_cast<int64_t>(smpte->frames) - o.frames;
  int64_t seconds = static_cast<int64_t>(smpte->seconds) - o.seconds;
  int64_t minutes = static_cast<int64_t>(smpte->minutes) - o.minutes;
  int64_t hours = static_cast<int64_t>(smpte->hours) - o.hours;
  if (frames < 0) { frames += fps; --seconds; }
  if (seconds < 0) { seconds += 60; --minutes; }
  if (minutes < 0) { minutes += 60; --hours; }
  if (hours < 0) hours += 24;
  int64_t e = ((hours * 60 + minutes) * 60 + seconds) * fps + frames;
  if (TimeBase.dropFrame && fps == 30) {
    int64_t m = hours * 60 + minutes;
    e -= 2 * (m - m / 10);
  }
  if (e < 0) e = 0;
  if (e > 0xFFFFFFFFll) e = 0xFFFFFFFFll;
  int64_t sub = smpte->subframe < 0 ? 0 : smpte->subframe;
  uint64_t s = static_cast<uint64_t>(FramesToSamples(static_cast<uint32_t>(e), rate)) +
               SubframesToSamples(static_cast<uint32_t>(sub), rate);
  return Saturate32(s);
}

namespace {
void CarryAndSkip(SmpteTime* t) {
  const int32_t fps = static_cast<int32_t>(Fps());
  if (t->frames >= fps) { t->frames -= fps; ++t->seconds; }
  if (t->seconds >= 60) { t->seconds -= 60; ++t->minutes; }
  if (t->minutes >= 60) { t->minutes -= 60; ++t->hours; }
  if (t->hours > 23) t->frames = t->seconds = t->minutes = t->hours = 0;
  if (TimeBase.dropFrame && t->frames < 2 && t->seconds == 0 && t->minutes % 10 != 0) t->frames += 2;
}
}  // namespace

void AdvanceSmpteFrame(SmpteTime* t) {
  ++t->totalFrames;
  ++t->frames;
  CarryAndSkip(t);
}

void AdvanceSmpteSecond(SmpteTime* t) {
  t->totalFrames += static_cast<int32_t>(Fps());
  ++t->seconds;
  CarryAndSkip(t);
}

void SetSmpteFrameRate(int code) {
  if (code < kSmpte30NonDrop || code > kSmpte24) return;   // a damaged file or preference: keep the rate
  if (code == TimeBase.rateCode) return;
  if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, kMenuSmpteRateFirst + TimeBase.rateCode - 1, MF_BYCOMMAND | MF_UNCHECKED);
  TimeBase.rateCode = code;
  Working.smpteRateCode = code;   // what a preferences save stores
  TimeBase.framesPerSecond = kRateTable[code].fps;
  TimeBase.dropFrame = kRateTable[code].drop;
  TimeBase.pullDown = kRateTable[code].pull;
  if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, kMenuSmpteRateFirst + code - 1, MF_BYCOMMAND | MF_CHECKED);
  if (TimeModeState.mode == kTimeModeSmpte) {
    RefreshTimeDisplaysNow();
    RedrawRulers();
  } else {
    SetTimeMode(kTimeModeSmpte);
  }
  NotifyFxSyncSettingsChanged();
}
