// The rulers' SMPTE steps and labels and the tempo ruler walk (see ruler_modes.h).
#include "editing/ruler_modes.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "session/tempo_map.h"
#include "session/time_base.h"

namespace {

// Works out where ruler ticks fall and what their labels say, leaving the drawing to the caller.
// The clock-time and SMPTE rulers share RulerStepIn, which picks a step from a table by zoom and
// doubles it while it is too narrow; they pass in their own table and conversion to samples. The
// tempo ruler has no such table: WalkTempoRuler moves a private TempoCursor from grid line to grid
// line, switches tempo-map entries on the way and hands the positions to a callback.
constexpr uint64_t kTimelineLimit = 0xF0000000u;
// Subframes for zoom index 0-8, whole seconds from 9 on.
constexpr uint32_t kSmpteStep[22] = {1, 5, 10, 20, 40, 80, 160, 400, 800, 1, 1, 2, 5, 10, 20, 30, 60, 120, 240, 480, 960, 1920};
constexpr int kSmptePerLabel[22] = {10, 4, 4, 4, 4, 5, 5, 3, 3, 2, 5, 5, 4, 3, 3, 4, 5, 5, 5, 5, 5, 5};
// Milliseconds for each zoom index, and the ticks per label.
constexpr uint32_t kTimeStepMs[22] = {1, 2, 4, 8, 10, 20, 40, 100, 200, 200, 400, 1000, 2000, 3000, 6000,
                                      15000, 30000, 60000, 120000, 240000, 450000, 900000};
constexpr int kTimePerLabel[22] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 4, 4, 5, 5, 5, 4, 4};

// Gives the exponent of the highest power of two not above spp, held to 0-21 so that it can index
// the 22-entry tables: 300 gives 8 (256 <= 300 < 512), and 0 or 1 gives 0.
int ZoomIndex(uint32_t spp) {
  int z = 0;
  while (z < 21 && (1u << (z + 1)) <= spp) ++z;
  return z;
}

// Ticks are summed in floating point, so a value a hair under a whole number, such as
// 2.9999999999, must count as 3.
double FloorTolerant(double v) { return std::floor(v + 1e-9); }

bool WholeMultiple(double value, double of) {
  if (!(of > 0)) return false;
  const double q = value / of;
  return static_cast<double>(static_cast<int64_t>(q)) * of == value;
}

void RoundDownToGrid(TempoCursor* c) {
  switch (c->gridUnit) {
    case 1: c->beat = 0; c->tick = 0; break;
    case 2:
      // Integer division drops the remainder: beat 5 with a step of 2 becomes 4. A zero step
      // leaves the beat alone instead of dividing by it.
      if (c->stepBeats) c->beat = c->beat / c->stepBeats * c->stepBeats;
      c->tick = 0;
      break;
    default:
      if (c->stepTicks > 0) c->tick = FloorTolerant(c->tick / c->stepTicks) * c->stepTicks;
      break;
  }
}

// Whether a tick lies on a boundary of the label step, where the counting starts.
bool StartsLabelCount(const TempoCursor& c, int perLabel) {
  switch (c.gridUnit) {
    case 1: return true;
    case 2: return c.beat == 0;
    default: {
      // A label span longer than a beat may start only on a beat from which whole spans fill the
      // rest of the measure. With 960 ticks per beat, 480-tick steps and 4 per label the span is 2
      // beats, so in a measure of 4 beats 0 and 2 qualify and 1 does not.
      const double span = perLabel * c.stepTicks, beat = c.ticksPerBeat;
      if (span > beat) return c.tick < 1e-9 && WholeMultiple(double(c.numerator) - c.beat, span / beat);
      return WholeMultiple(beat - c.tick, span);
    }
  }
}

void FormatTempoLabel(const TempoCursor& relative, char* text, size_t size) {
  TempoCursor c = relative;
  AdvanceTempoCursor(&c);
  const int64_t measure = static_cast<int64_t>(c.measure) - c.measureOffset + 1;
  if (c.measure >= 99999 || measure >= 99999) {
    std::snprintf(text, size, ">");
    return;
  }
  const unsigned m = static_cast<unsigned>(std::max<int64_t>(0, measure));
  switch (c.gridUnit) {
    case 1: std::snprintf(text, size, "%05u>", m); break;
    case 2: std::snprintf(text, size, "%05u>%02u>", m, c.beat + 1); break;
    default:
      std::snprintf(text, size, "%05u>%02u>%04u", m, c.beat + 1, static_cast<unsigned>(FloorTolerant(c.tick)));
      break;
  }
}

}  // namespace

namespace {

// The step of a ruler in a unit of the mode (milliseconds, subframes): the
// zoom's table value, doubled until it spans 16 pixels (toSamples gives a
// unit count's samples); zoomed in, one unit with a label on every tick.
void RulerStepIn(uint32_t samplesPerPixel, uint32_t rate, bool zoomedIn, uint64_t (*tableStep)(int zoom),
                 const int (&perLabelTable)[22], SamplePosition (*toSamples)(uint32_t, uint32_t), uint64_t* step,
                 int* perLabel) {
  if (zoomedIn) {
    *step = 1;
    *perLabel = 1;
    return;
  }
  const uint32_t spp = samplesPerPixel ? samplesPerPixel : 1;
  const int z = ZoomIndex(spp);
  // The label count stays that of the zoom index even when the step is doubled. At 1023 samples
  // per pixel and 48000 Hz the index is 9 and 200 ms is 9600 samples, short of the needed 16368,
  // so the step becomes 400 ms.
  uint64_t s = tableStep(z);
  while (s < 0xFFFFFFFFu && toSamples(static_cast<uint32_t>(s), rate) < 16ull * spp) s *= 2;
  *step = s;
  *perLabel = perLabelTable[z];
}

uint64_t TimeTableStep(int z) { return kTimeStepMs[z]; }
// Subframes up to index 8, whole seconds from 9 on.
uint64_t SmpteTableStep(int z) {
  const uint64_t s = kSmpteStep[z];
  // A frame has 80 subframes, so index 11 (2 seconds) at 30 frames per second gives 2 * 30 * 80 =
  // 4800; an unset frame rate counts as 30.
  return z >= 9 ? s * static_cast<uint64_t>(TimeBase.framesPerSecond > 0 ? TimeBase.framesPerSecond : 30) * 80 : s;
}

}  // namespace

void TimeRulerStep(uint32_t samplesPerPixel, uint32_t rate, bool zoomedIn, uint64_t* stepMs, int* perLabel) {
  RulerStepIn(samplesPerPixel, rate, zoomedIn, TimeTableStep, kTimePerLabel, MsToSamples, stepMs, perLabel);
}

void FormatTimeRulerLabel(SamplePosition samples, uint32_t rate, bool fine, char* text, size_t size) {
  ClockTime c;
  SamplesToTime(samples, rate, &c);
  if (fine)
    std::snprintf(text, size, "%02u:%02u:%02u .%03u", static_cast<unsigned>(c.hours), static_cast<unsigned>(c.minutes),
                  static_cast<unsigned>(c.seconds), static_cast<unsigned>(c.milliseconds));
  else
    std::snprintf(text, size, "%02u:%02u:%02u", static_cast<unsigned>(c.hours), static_cast<unsigned>(c.minutes),
                  static_cast<unsigned>(c.seconds));
}

void SmpteRulerStep(uint32_t samplesPerPixel, uint32_t rate, bool zoomedIn, uint64_t* stepSubframes, int* perLabel) {
  RulerStepIn(samplesPerPixel, rate, zoomedIn, SmpteTableStep, kSmptePerLabel, SubframesToSamples, stepSubframes,
              perLabel);
}

void FormatSmpteRulerLabel(SamplePosition position, uint32_t rate, int noOffset, char* text, size_t size) {
  SmpteTime t;
  SamplesToSmpte(position, rate, &t, noOffset);
  std::snprintf(text, size, "%02u:%02u:%02u:%02u .%02u", static_cast<unsigned>(t.hours), static_cast<unsigned>(t.minutes),
                static_cast<unsigned>(t.seconds), static_cast<unsigned>(t.frames), static_cast<unsigned>(t.subframe));
}

void WalkTempoRuler(const TempoRulerWalk& w, const std::function<bool(uint64_t, bool, const char*)>& tick) {
  const int spp = static_cast<int>(std::max<uint32_t>(1, std::min<uint32_t>(w.samplesPerPixel, 0x200000)));
  TempoCursor c = CurrentTempoCursor;
  LoadTempoEntry(0, &c, 0, spp);
  const uint32_t offset = w.leftEdge > w.origin ? w.leftEdge - w.origin : 0;
  if (w.followMap) SelectTempoEntryForPosition(offset, &c, 0, spp);
  // The cursor counts from the start of its entry, hence the subtraction; rounding down then puts
  // the first tick at or left of the view's edge.
  SetTempoCursorFromOffset(offset > c.baseStart ? offset - c.baseStart : 0, &c);
  RoundDownToGrid(&c);
  if (!c.stepMeasures && !c.stepBeats && !(c.stepTicks > 0)) return;   // no grid: no ticks
  // A label interval of 0 becomes 1, as the count is taken modulo this.
  auto labelStep = [&w](const TempoCursor& t) { return w.zoomedIn ? 1 : static_cast<int>(std::max<uint32_t>(1, t.labelInterval)); };
  int perLabel = labelStep(c);
  bool counting = false;
  int count = 0;
  char label[24];
  // A grid step that does not advance would never end: the walk is bounded.
  for (int guard = 0; guard < 1000000; ++guard) {
    const uint64_t relative = static_cast<uint64_t>(c.baseStart) + TempoCursorToSamples(&c);
    if (w.followMap && c.nextEntryStart >= 0 && relative >= static_cast<uint64_t>(c.nextEntryStart)) {
      // The next tempo-map entry: its tempo, meter and grid, from its start.
      const uint32_t entry = c.activeEntry;
      SelectTempoEntryForPosition(static_cast<uint32_t>(c.nextEntryStart), &c, 0, spp);
      if (c.activeEntry == entry) break;   // a map whose starts do not ascend
      // Measures count from the entry's own start, so the cursor returns to zero and the loop
      // works out the position again before it emits a tick.
      c.measure = c.beat = 0;
      c.tick = 0;
      perLabel = labelStep(c);
      counting = false;
      continue;
    }
    const uint64_t p = relative + w.origin;
    if (p > kTimelineLimit) break;
    bool major = false;
    if (p >= w.skipBefore) {
      // The first label waits for a natural boundary; from there only the count decides, so with 4
      // per label ticks 0, 4 and 8 are major.
      if (!counting) {
        if (StartsLabelCount(c, perLabel)) {
          counting = true;
          count = 0;
          major = true;
        }
      } else if (++count % perLabel == 0) {
        major = true;
      }
      label[0] = 0;
      if (major) FormatTempoLabel(c, label, sizeof label);
      if (!tick(p, major, label)) break;
    }
    AddToTempoCursor(&c, static_cast<int32_t>(c.stepMeasures), static_cast<int32_t>(c.stepBeats), c.stepTicks);
  }
}
