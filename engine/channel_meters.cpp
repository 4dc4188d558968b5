// Channel and gain-reduction meters, engine side (see channel_meters.h).
#include "engine/channel_meters.h"
#include <windows.h>
#include <cstring>
#include "engine/channel_dynamics.h"
#include "engine/channel_eq.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/gain_kernels.h"
#include "engine/mtc_smpte_devices.h"
#include "engine/multitrack_play.h"
#include "engine/rate_helpers.h"
#include "engine/run_setup.h"
#include "engine/sync_modes.h"
#include "engine/track_chains.h"
#include "mixer/mixer_meter_drawing.h"
#include "mixer/mixer_services.h"
#include "session/time_displays.h"
#include "shell/critical_sections.h"
#include "shell/preferences.h"

// Measures stage audio into peak segments, queues them with a sample time and shows them once the
// transport clock gets there. WriteChannelMeter closes a meter block, applies the fall-off and
// puts a record in the row's ring; UpdateMixerMetersTick walks the run's track lists, and
// DrawChannelMeterTick merges the due records into the shown values, peak-hold lines and
// controller output. Gain reduction takes a similar path from AppendGainReductionRecord to
// UpdateGainReductionMeter. Readers follow the time fields up to a record marked -1 and don't look
// at the write offset, so the order of the ring writes matters. InitMixerMeters must run before
// either side starts.
MeterSettingsRecord MeterSettings = {4, 8, 4, 8};
ChannelMeterRow ChannelMeters[kMeterRows];
GainReductionMeterRow GainReductionMeters[kInputTracks];
uint32_t MeterBlockFrames = 1024;
uint32_t GainReductionMeterFrames = 1024;

namespace {

constexpr uint32_t kMeterRecords = kMeterRingBytes / sizeof(ChannelMeterRecord);
constexpr uint32_t kGainReductionRecords = kGainReductionRingBytes / sizeof(GainReductionRecord);

struct Mark {
  int index;
  int32_t value;
};
// The binding marks of the two scales; between them the thresholds are
// spaced evenly in amplitude.
constexpr Mark kSmallMarks[] = {{0, 0},        {1, 8747},     {7, 17434},    {13, 34746},   {19, 69249},
                                {25, 138013},  {31, 266780},  {37, 531692},  {43, 1059663}, {50, 1332156},
                                {65, 2111909}, {80, 3342275}, {86, 4209035}, {103, 8388607}};
constexpr Mark kLargeMarks[] = {{0, 0},         {1, 8747},      {16, 17434},    {32, 34746},    {48, 69249},
                                {64, 138013},   {80, 266780},   {96, 531692},   {112, 1059663}, {128, 1332156},
                                {144, 1492780}, {152, 1677085}, {160, 2111909}, {168, 2367050}, {176, 2658354},
                                {184, 2979627}, {192, 3342275}, {200, 3752771}, {208, 4209035}, {215, 4722175},
                                {224, 5298850}, {232, 5947106}, {240, 6671850}, {247, 7485503}, {255, 8388607}};

// Expands a mark list into one threshold per index at compile time. The marks must have strictly
// rising indexes, because the distance between neighbours is the divisor.
template <int N, int M>
struct Thresholds {
  int32_t v[N];
  // The value-initialised array leaves entries past the last mark at 0; kLarge.v[256] is such an
  // entry.
  constexpr Thresholds(const Mark (&marks)[M]) : v() {
    for (int m = 0; m + 1 < M; m++) {
      const Mark a = marks[m], b = marks[m + 1];
      for (int i = a.index; i <= b.index; i++) {
        const int64_t span = b.index - a.index;
        // Linear interpolation, rounded to nearest by doubling the numerator and adding the span.
        // Small index 2 lies between 8747 at 1 and 17434 at 7: (8687 * 1 * 2 + 6) / 12 = 1448,
        // giving 10195. A shared mark is written by both neighbouring spans with the same value.
        v[i] = (int32_t)(a.value + ((int64_t)(b.value - a.value) * (i - a.index) * 2 + span) / (2 * span));
      }
    }
  }
};
constexpr Thresholds<kSmallMeterThresholds, sizeof kSmallMarks / sizeof kSmallMarks[0]> kSmall(kSmallMarks);
constexpr Thresholds<kLargeMeterThresholds, sizeof kLargeMarks / sizeof kLargeMarks[0]> kLarge(kLargeMarks);
static_assert(kSmall.v[50] == 1332156 && kSmall.v[103] == 8388607, "");
static_assert(kLarge.v[215] == 4722175 && kLarge.v[255] == 8388607 && kLarge.v[256] == 0, "");

// The index of the first threshold at or above the level, minus one (0 for
// index 0); `last` is the last index searched (the full-scale mark).
int32_t SegmentOf(const int32_t* t, int last, uint32_t level) {
  // Binary search for the lower bound, which needs t[0..last] in rising order. On the small scale
  // levels 0 to 8747 give segment 0, 8748 finds index 2 and gives segment 1, and 8388607 finds
  // index 103 and gives 102.
  int lo = 0, hi = last;   // t[last] >= every level the meters see
  if (level > (uint32_t)t[last]) return last - 1;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if ((uint32_t)t[mid] >= level) hi = mid;
    else lo = mid + 1;
  }
  return lo == 0 ? 0 : lo - 1;
}

// The Meter Active flags of the Mixer menu (a render switches both off).
bool MetersActive() { return Working.fullMixerMeters || Working.explodedMixerMeters; }

// A rise shows at once, while a fall is limited to one step per call and stops at 0. With previous
// 60 and step 4, a new value of 20 gives 56 and a new value of 58 gives 58.
int32_t Fall(int32_t now, int32_t previous, int32_t step) {
  if (now >= previous) return now;
  int32_t floor = previous - step;
  if (floor < 0) floor = 0;
  return now > floor ? now : floor;
}

// The release store pairs with the acquire load in LoadTime: a reader that sees the new time also
// sees the record fields written before it.
void StoreTime(int32_t* field, int32_t value) { __atomic_store_n(field, value, __ATOMIC_RELEASE); }
int32_t LoadTime(const int32_t* field) { return __atomic_load_n(field, __ATOMIC_ACQUIRE); }

void ClearShown(ChannelMeterRow& m) {
  m.shownSmall[0] = m.shownSmall[1] = m.shownLarge[0] = m.shownLarge[1] = 0;
  m.shownPeak = 0;
  m.shownClip[0] = m.shownClip[1] = 0;
}

void ResetPeakLines(ChannelMeterRow& m) {
  for (int v = 0; v < 2; v++)
    for (int c = 0; c < 2; c++) {
      m.peakLine[v][c] = 0;
      m.holdCount[v][c] = Working.meterPeakHold;
    }
}

// A channel row's level to a control surface that shows meters, when its
// strip is in the surface's current bank.
void FeedControllerMeter(int row, const ChannelMeterRow& m) {
  const ControllerSurfaceRecord& c = ControllerSurface;
  if (!c.metersToController || row >= kMeterAuxRow) return;
  const int strip = GetMixerStripOfChannel(row);
  // The bank is a half-open range: offset 8 and width 8 cover strips 8 to 15.
  if (strip < c.bankOffset || strip >= c.bankOffset + c.bankWidth) return;
  QueueControllerOut(0, row, 1019, m.shownLarge[0] > m.shownLarge[1] ? m.shownLarge[0] : m.shownLarge[1]);
}

// One drawing update of a row: the peak-hold lines follow the shown levels.
void DrawingUpdate(ChannelMeterRow& m) {
  // Hold and fall are counted in drawing updates, so their speed follows how often the row is
  // updated. In mode 20 the line stays for 20 updates below it, then drops one segment per update
  // until it meets the level.
  m.drawUpdates++;
  const int32_t mode = Working.meterPeakHold;
  for (int v = 0; v < 2; v++) {
    // A view whose meters are switched off keeps its line and hold count unchanged.
    if (v == 0 ? !Working.fullMixerMeters : !Working.explodedMixerMeters) continue;
    for (int c = 0; c < 2; c++) {
      const int32_t level = v == 0 ? m.shownSmall[c] : m.shownLarge[c];
      int32_t& line = m.peakLine[v][c];
      int32_t& hold = m.holdCount[v][c];
      if (level >= line) {
        line = level;
        // The mode number doubles as the hold length, so reaching the line again restarts the full
        // hold.
        hold = mode;
      } else if (mode == 1 || mode == 2) {
        // Off: no line; Infinite: the line stays where it is.
      } else if (hold > 0) {
        hold--;
      } else {
        line = line - 1 > level ? line - 1 : level;
      }
    }
  }
}

void ResetGainReduction(int row) {
  GainReductionMeterRow& g = GainReductionMeters[row];
  g.lastBar = 0;
  DrawMixerGainReductionRow(row);
  ChannelDynamicsState& d = ChannelDynamics[row];
  for (int s = 0; s < 2; s++)
    for (int i = 0; i < kMeterPointsPerBlock; i++) d.gatePointGain[s][i] = d.compPointGain[s][i] = kQ20Unity;
}

uint32_t RowClockOffset(int row) {
  // Output rows read their rings ahead of the play clock by the latency. With a latency of 512 and
  // a clock of 10000, an output record stamped 10500 is already due, while on an input row it
  // would still wait.
  return row >= kFirstOutputTrack && row < kMixerChannelCount ? EngineRunSizes.latencyFrames : 0;
}

void TickRow(int row, uint32_t clock) {
  if (row < 0 || row >= kMeterRows) return;
  if (row >= kMeterAuxRow) DrawAuxBusMeterTick(row, clock);
  else DrawChannelMeterTick(row, clock + RowClockOffset(row));
}

void TickList(const int32_t* list, int capacity, int base, bool gainReduction, uint32_t clock) {
  // A negative entry ends the list early; base turns a list number into a meter row.
  for (int i = 0; i < capacity && list[i] >= 0; i++) {
    int row = base + list[i];
    TickRow(row, clock);
    // Gain reduction is read with the plain clock and only for input rows, since
    // GainReductionMeters has no others.
    if (gainReduction && row < kInputTracks) UpdateGainReductionMeter(row, clock);
  }
}

}  // namespace

const int32_t (&SmallMeterThresholds)[kSmallMeterThresholds] = kSmall.v;
const int32_t (&LargeMeterThresholds)[kLargeMeterThresholds] = kLarge.v;

// A rate of 0 counts as 44100, so the block length is then 1024 frames.
uint32_t MeterBlockFramesAt(uint32_t rate) { return ScaleRounded(1024, 44100, rate ? rate : 44100); }

int32_t LevelToSmallMeterSegment(uint32_t level) { return SegmentOf(kSmall.v, kSmallMeterThresholds - 1, level); }
// The search stops at index 255, the full-scale mark. Entry 256 is 0 and would break the rising
// order the binary search relies on.
int32_t LevelToLargeMeterSegment(uint32_t level) { return SegmentOf(kLarge.v, kLargeMeterThresholds - 2, level); }

void SetRunMeterFallOffSteps(bool halveOutput, bool halveInput) {
  MeterSettingsRecord& s = MeterSettings;
  const int32_t small = Working.meterResponseStep, large = Working.meterResponseBlock;
  // Integer halving: the Med steps 4 and 8 become 2 and 4. The smallest menu step, 2, still leaves
  // 1, so the bars keep falling.
  s.runSmallFallStep = halveOutput ? small / 2 : small;
  s.runLargeFallStep = halveOutput ? large / 2 : large;
  s.inputSmallFallStep = halveInput ? small / 2 : small;
  s.inputLargeFallStep = halveInput ? large / 2 : large;
}

void InitMixerMeters(SamplePosition start) {
  MeterBlockFrames = MeterBlockFramesAt(StripSampleRate());
  GainReductionMeterFrames = MeterBlockFrames;
  for (int r = 0; r < kMeterRows; r++) {
    ChannelMeterRow& m = ChannelMeters[r];
    m.meterTime = m.nextFallTime = start + 1;
    m.fill = 0;
    m.runningPeak[0] = m.runningPeak[1] = 0;
    m.small[0] = m.small[1] = m.large[0] = m.large[1] = 0;
    m.peak = 0;
    m.clip[0] = m.clip[1] = 0;
    m.writeOffset.store(0);
    m.readOffset.store(0);
    m.idleCount = 0;
    m.drawUpdates = 0;
    // One end marker is enough for an empty ring: both offsets are 0, and the writer marks the
    // following slot before it publishes a record, so old contents further on are not reached.
    m.ring[0].time = -1;
    ClearShown(m);
    if (r < kMeterAuxRow) ResetAndDrawChannelLevelMeter(r);
    else ResetAndDrawReturnLevelMeter(r);
  }
  for (int r = 0; r < kInputTracks; r++) {
    GainReductionMeterRow& g = GainReductionMeters[r];
    g.writeOffset.store(0);
    g.readOffset.store(0);
    g.resetRequest.store(0);
    g.ring[0].time = -1;
    ResetGainReductionMeter(r);
  }
}

void WriteChannelMeter(int row) {
  const int32_t n = Stage.frames;
  if (row < 0 || row >= kMeterRows || n <= 0 || EngineStopPending()) return;
  ChannelMeterRow& m = ChannelMeters[row];
  if (!MetersActive()) {
    // The stamp keeps moving while the meters are off, so records written after they are switched
    // on again still match the play position.
    m.meterTime += (uint32_t)n;
    return;
  }
  FlushStageBlock();
  const uint32_t block = MeterBlockFrames ? MeterBlockFrames : 1024;
  const AudioFrame* f = Stage.block;
  int32_t done = 0;
  while (done < n) {
    // The stage block is cut at meter block borders. With 1024-frame meter blocks, two 512-frame
    // stage blocks make one record and a 2048-frame one makes two. The subtraction is unsigned and
    // needs fill below block, so a change of MeterBlockFrames must go with a cleared fill, as in
    // InitMixerMeters.
    uint32_t take = block - m.fill;
    if (take > (uint32_t)(n - done)) take = (uint32_t)(n - done);
    // The search starts from the peaks so far, which carries a partly filled meter block over to
    // the next call.
    uint32_t pl = m.runningPeak[0], pr = m.runningPeak[1];
    PeakMagnitudes(f + done, (int32_t)take, &pl, &pr);
    done += (int32_t)take;
    m.fill += take;
    for (int c = 0; c < 2; c++) {
      uint32_t& p = c ? pr : pl;
      // Exactly full scale is not a clip; one above it is. The flag stays set and is copied into
      // later records until ClearChannelMeterClips or a new run clears it, and the capped peak
      // stays on the scales.
      if (p > (uint32_t)kMeterLevelLimit) {
        m.clip[c] = 1;
        p = kMeterLevelLimit;
      }
    }
    m.runningPeak[0] = pl;
    m.runningPeak[1] = pr;
    if (m.fill < block) break;
    if (pl > m.peak) m.peak = pl;
    if (pr > m.peak) m.peak = pr;
    for (int c = 0; c < 2; c++) {
      const uint32_t p = m.runningPeak[c];
      // The previous segment already includes earlier falls, so the bar drops by at most one step
      // per meter block.
      m.small[c] = Fall(LevelToSmallMeterSegment(p), m.small[c], MeterSettings.runSmallFallStep);
      m.large[c] = Fall(LevelToLargeMeterSegment(p), m.large[c], MeterSettings.runLargeFallStep);
    }
    m.fill = 0;
    m.runningPeak[0] = m.runningPeak[1] = 0;
    const uint32_t w = m.writeOffset.load(std::memory_order_relaxed);
    // One slot always holds the end marker, so at most 255 of the 256 records can wait. The
    // acquire load makes sure the reader has finished with a slot before it is written again.
    const uint32_t next = (w + (uint32_t)sizeof(ChannelMeterRecord)) % kMeterRingBytes;
    // A full ring drops the newest record: the one at w stays the end marker.
    if (next != m.readOffset.load(std::memory_order_acquire)) {
      ChannelMeterRecord& rec = m.ring[w / sizeof(ChannelMeterRecord)];
      // The next slot is marked as the end before this record's time is stored. In the other order
      // the reader could step past the new record into an old one left from an earlier lap.
      m.ring[next / sizeof(ChannelMeterRecord)].time = -1;
      rec.smallLeft = m.small[0];
      rec.smallRight = m.small[1];
      rec.largeLeft = m.large[0];
      rec.largeRight = m.large[1];
      rec.clipLeft = m.clip[0];
      rec.clipRight = m.clip[1];
      rec.peak = (int32_t)m.peak;
      StoreTime(&rec.time, (int32_t)m.meterTime);
      m.writeOffset.store(next, std::memory_order_release);
    }
    // This also runs when the record was dropped, so a full ring leaves a gap but does not shift
    // later stamps.
    m.meterTime += block;
  }
}

// Uses the same ring protocol as WriteChannelMeter. bar must not be negative, because the reader
// uses -1 for "no record found".
void AppendGainReductionRecord(int row, int32_t time, int32_t bar) {
  if (row < 0 || row >= kInputTracks) return;
  GainReductionMeterRow& g = GainReductionMeters[row];
  const uint32_t w = g.writeOffset.load(std::memory_order_relaxed);
  const uint32_t next = (w + (uint32_t)sizeof(GainReductionRecord)) % kGainReductionRingBytes;
  if (next == g.readOffset.load(std::memory_order_acquire)) return;   // full: the newest is dropped
  GainReductionRecord& rec = g.ring[w / sizeof(GainReductionRecord)];
  g.ring[next / sizeof(GainReductionRecord)].time = -1;
  rec.bar = bar;
  StoreTime(&rec.time, time);
  g.writeOffset.store(next, std::memory_order_release);
}

void DecayChannelMeterSegments(int row) {
  if (row < 0 || row >= kMeterRows) return;
  ChannelMeterRow& m = ChannelMeters[row];
  for (int c = 0; c < 2; c++) {
    // The subtraction stops at 0: a shown segment of 3 with step 4 becomes 0.
    m.shownSmall[c] = m.shownSmall[c] > MeterSettings.runSmallFallStep ? m.shownSmall[c] - MeterSettings.runSmallFallStep : 0;
    m.shownLarge[c] = m.shownLarge[c] > MeterSettings.runLargeFallStep ? m.shownLarge[c] - MeterSettings.runLargeFallStep : 0;
  }
}

void DrawChannelMeterTick(int row, uint32_t clock) {
  if (row < 0 || row >= kMeterRows) return;
  ChannelMeterRow& m = ChannelMeters[row];
  uint32_t r = m.readOffset.load(std::memory_order_relaxed);
  bool any = false, atEnd = false;
  int32_t small[2] = {0, 0}, large[2] = {0, 0}, peak = 0, clip[2] = {0, 0};
  // Takes the records due by now and keeps the highest segments and any clip, so a short peak is
  // not lost when several blocks fall into one tick. The guard limits a tick to one lap of the
  // ring.
  for (uint32_t guard = 0; guard < kMeterRecords; guard++) {
    const ChannelMeterRecord& rec = m.ring[r / sizeof(ChannelMeterRecord)];
    const int32_t t = LoadTime(&rec.time);
    // Remembers why the loop ended: at the end marker the ring is drained, at a later stamp there
    // is still audio waiting.
    atEnd = t == -1;
    if (atEnd || (uint32_t)t > clock) break;
    for (int c = 0; c < 2; c++) {
      const int32_t s = c ? rec.smallRight : rec.smallLeft, l = c ? rec.largeRight : rec.largeLeft;
      if (s > small[c]) small[c] = s;
      if (l > large[c]) large[c] = l;
      clip[c] |= c ? rec.clipRight : rec.clipLeft;
    }
    if (rec.peak > peak) peak = rec.peak;
    any = true;
    r = (r + (uint32_t)sizeof(ChannelMeterRecord)) % kMeterRingBytes;
    // Moving the offset after each record gives its slot back to the writer at once.
    m.readOffset.store(r, std::memory_order_release);
  }
  if (any) {
    for (int c = 0; c < 2; c++) {
      // The merged values replace the shown ones, even when lower, because the writer has already
      // applied the fall-off.
      m.shownSmall[c] = small[c];
      m.shownLarge[c] = large[c];
      m.shownClip[c] = clip[c];
    }
    m.shownPeak = peak;
    m.idleCount = 0;
    // Falling starts one meter block after the last record, so the bars do
    // not drop between two records of a running play.
    m.nextFallTime = clock + MeterBlockFrames;
    DrawingUpdate(m);
    DrawMixerMeterRow(row);
    FeedControllerMeter(row, m);
    return;
  }
  // Only a drained ring lets the meter fall: a record not yet due is audio
  // still to come.
  if (atEnd && m.idleCount < kMeterIdleSteps && (int32_t)(clock - m.nextFallTime) >= 0) {
    m.idleCount++;
    // Counted from the present clock, so a late tick makes one step and does not catch up on
    // missed ones.
    m.nextFallTime = clock + MeterBlockFrames;
    DecayChannelMeterSegments(row);
    DrawingUpdate(m);
    DrawMixerMeterRow(row);
    FeedControllerMeter(row, m);
  }
}

void DrawAuxBusMeterTick(int row, uint32_t clock) { DrawChannelMeterTick(row, clock); }

void UpdateGainReductionMeter(int row, uint32_t clock) {
  if (row < 0 || row >= kInputTracks) return;
  GainReductionMeterRow& g = GainReductionMeters[row];
  // The exchange takes a request exactly once. Moving the read offset to the write offset, which
  // points at an end marker, discards the queued records; the meter thread does this because it
  // owns the read offset.
  if (g.resetRequest.exchange(0)) {
    g.readOffset.store(g.writeOffset.load(std::memory_order_acquire), std::memory_order_release);
    ResetGainReductionMeterOnMeterThread(row);
    return;
  }
  uint32_t r = g.readOffset.load(std::memory_order_relaxed);
  int32_t bar = -1;
  bool atEnd = false;
  for (uint32_t guard = 0; guard < kGainReductionRecords; guard++) {
    const GainReductionRecord& rec = g.ring[r / sizeof(GainReductionRecord)];
    const int32_t t = LoadTime(&rec.time);
    if (t == -1) {
      atEnd = true;
      break;
    }
    if ((uint32_t)t > clock) break;
    // The latest due record wins, unlike the level meters' maximum: due bars of 16, 40 and 24 show
    // 24.
    bar = rec.bar;
    r = (r + (uint32_t)sizeof(GainReductionRecord)) % kGainReductionRingBytes;
    g.readOffset.store(r, std::memory_order_release);
  }
  const int32_t before = g.lastBar;
  if (bar >= 0) g.lastBar = bar;
  else if (atEnd) g.lastBar = 0;
  if (g.lastBar != before) DrawMixerGainReductionRow(row);
}

void UpdateMixerMetersTick() {
  if (EngineStopPending()) return;
  EnterLock(MixerMeterLock);
  // Read once, so the rows of a tick are judged against the same position.
  const uint32_t clock = TransportPosition.load();
  const EngineRunListsRecord& l = EngineRunLists;
  TickList(l.playTracks, kInputTracks, 0, true, clock);
  TickList(l.rtnFromAux, kRtnTracks, 0, false, clock);
  TickList(l.usedOutputs, kOutputTracks, kFirstOutputTrack, false, clock);
  TickList(l.auxBuses, kRtnTracks, kMeterAuxRow, false, clock);
  TickList(l.liveTracks, kInputTracks, 0, true, clock);
  TickList(l.rtnLiveInputs, kRtnTracks, 0, false, clock);
  // The time code's output meters what the LTC stage wrote, also when no
  // track feeds that output (a fed one is in the outputs' list already).
  if (LtcGenerationOn()) {
    const int slot = LtcOutputSlot();
    bool listed = false;
    for (int i = 0; i < kOutputTracks && l.usedOutputs[i] >= 0; i++) listed = listed || l.usedOutputs[i] == slot;
    if (slot >= 0 && slot < kOutputTracks && !listed) TickRow(kFirstOutputTrack + slot, clock);
  }
  LeaveLock(MixerMeterLock);
}

void ResetAndDrawChannelLevelMeter(int row) {
  if (row < 0 || row >= kMeterRows) return;
  // During a run the peak lines are left to DrawingUpdate on the meter thread, and only the
  // drawing is repeated here.
  if (!EngineRuns()) ResetPeakLines(ChannelMeters[row]);
  DrawMixerMeterRow(row);
}

void ResetAndDrawReturnLevelMeter(int row) { ResetAndDrawChannelLevelMeter(row); }

void ResetAllMixerMeters() {
  for (int r = 0; r < kMeterRows; r++) {
    // Only the shown values are cleared. The rings and the writer's levels stay, so in a run the
    // next due record brings the bars back.
    ClearShown(ChannelMeters[r]);
    ResetAndDrawChannelLevelMeter(r);
  }
  for (int r = 0; r < kInputTracks; r++) ResetGainReductionMeter(r);
}

void ClearChannelMeterClips(int row) {
  AssertLockHeld(MixerMeterLock);
  if (row < 0 || row >= kMeterRows || !EngineRuns()) return;
  ChannelMeterRow& m = ChannelMeters[row];
  // The flag has to go from three places: the writer's copy, the shown copy and the records still
  // queued. One left behind would light the clip again when it came due.
  m.clip[0] = m.clip[1] = 0;
  m.shownClip[0] = m.shownClip[1] = 0;
  uint32_t r = m.readOffset.load();
  for (uint32_t guard = 0; guard < kMeterRecords; guard++) {
    ChannelMeterRecord& rec = m.ring[r / sizeof(ChannelMeterRecord)];
    if (LoadTime(&rec.time) == -1) break;
    rec.clipLeft = rec.clipRight = 0;
    rec.peak = 0;
    // Walks with a local offset only; the records stay queued with their segments and times.
    r = (r + (uint32_t)sizeof(ChannelMeterRecord)) % kMeterRingBytes;
  }
}

// Leaves the ring alone, so records already queued still show on later ticks; a resetRequest
// discards them as well.
void ResetGainReductionMeter(int row) {
  if (row < 0 || row >= kInputTracks) return;
  ResetGainReduction(row);
}

void ResetGainReductionMeterOnMeterThread(int row) {
  if (row < 0 || row >= kInputTracks) return;
  ResetGainReduction(row);
}
