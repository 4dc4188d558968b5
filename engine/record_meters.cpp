// The record meters. Measuring: every meter block of recorded input (1,024
// frames at 44.1 kHz, scaled to the run's rate) becomes one
// RecordMeterRecord in the meter's own ring, stamped with the block's
// timeline position. Drawing (MeterDisplayThread, under RecordMeterLock):
// the records whose time the play clock has reached are taken and the
// column's bars, peak-hold lines and clip lights are drawn from the lit
// meter image over the column face.
#include "engine/record_meters.h"
#include <cstdlib>
#include <cstring>
#include "engine/channel_meters.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/multitrack_play.h"
#include "engine/rate_helpers.h"
#include "engine/track_chains.h"
#include "engine/record_files.h"
#include "engine/record_transport.h"
#include "shell/critical_sections.h"
#include "shell/drawing_helpers.h"
#include "shell/popups.h"
#include "shell/skin.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"

// Turns the samples in the record rings into timed meter records and draws those that are due.
// ComputeRecordMeterBlocks follows the capture's write offset and fills the meter ring;
// DrawRecordMeter empties it up to the play clock and keeps the shown state that DrawPicture
// paints. UpdateRecordMetersTick runs the two in that order under RecordMeterLock.
// ResetRecordMeters must come before a run, since it sets the block length and empties the meter
// rings. A clip is held in the slot, in the queued records and in the shown state, so clearing it
// has to reach all three.
uint32_t RecordMeterBlockFrames = 1024;

namespace {

// Offsets advance by one record and wrap at the ring's byte size, so that size must be a whole
// number of records.
constexpr uint32_t kRecordsInRing = kRecordMeterRingBytes / sizeof(RecordMeterRecord);
constexpr int kSkinColumn = SkinIndex("Audio_Record_Meter");
constexpr int kSkinLit = SkinIndex("Mixer_Z_Meter");
constexpr int kBarTop = 104, kBarBottom = 372, kClipBottom = 113;
constexpr int kLitOffsetY = 89;   // the lit image's rows are the column's less 89
constexpr int kBarX[2] = {30, 37}, kBarWidth = 6;

RecordMeterRecord* Records(RecordMeterSlot& m) { return reinterpret_cast<RecordMeterRecord*>(m.meterRing); }

// The result is both a mode and a count: 1 lets the peak line follow the bar, 2 keeps it up until
// it is cleared, and other values are the number of draws it holds before it falls. Zero or less
// becomes 50.
int HoldMode() { return Working.meterPeakHold > 0 ? Working.meterPeakHold : 50; }

// One bar of a column at (x0, y0): lit from the bottom up to the segment,
// the face above it, the 2-pixel peak line while it holds.
void DrawBar(HDC dc, int x0, int y0, int bx, int width, int segment, int peakLine) {
  // Rows are counted up from 372: segment 100 gives top 272, so the face covers rows 114 to 271
  // and the lit part 272 to 372. Segment 0 still lights row 372.
  const int top = kBarBottom - segment;
  CopySkinArea(dc, kSkinColumn, x0 + bx, y0 + kClipBottom + 1, width, top - kClipBottom - 1, bx, kClipBottom + 1);
  CopySkinArea(dc, kSkinLit, x0 + bx, y0 + top, width, kBarBottom - top + 1, bx - kBarX[0], top - kLitOffsetY);
  // The line goes on last because the face copied above the bar would wipe it out. At or below the
  // bar's top it would not show, so it is left out.
  if (peakLine > segment) {
    const int py = kBarBottom - peakLine;
    CopySkinArea(dc, kSkinLit, x0 + bx, y0 + py, width, 2, bx - kBarX[0], py - kLitOffsetY);
  }
}

void DrawPicture(HDC dc, int x0, int y0, const RecordMeterSlot& m) {
  // Equal sides are drawn as one bar 13 pixels wide, from 30 to 42, which also fills the gap at
  // 36. A mono meter comes out this way because its sample is measured for both sides.
  const bool combined = m.shownSegment[0] == m.shownSegment[1] && m.displayedPeak[0] == m.displayedPeak[1];
  if (combined) {
    DrawBar(dc, x0, y0, kBarX[0], kBarX[1] + kBarWidth - kBarX[0], m.shownSegment[0], m.displayedPeak[0]);
  } else {
    for (int c = 0; c < 2; c++) DrawBar(dc, x0, y0, kBarX[c], kBarWidth, m.shownSegment[c], m.displayedPeak[c]);
  }
  for (int c = 0; c < 2; c++) {
    const int sy = kBarTop;
    // The light takes rows 104 to 113, which DrawBar leaves alone, and is painted lit or unlit on
    // each draw so that a cleared clip goes out.
    if (m.shownClip[c]) CopySkinArea(dc, kSkinLit, x0 + kBarX[c], y0 + sy, kBarWidth, kClipBottom - kBarTop + 1, kBarX[c] - kBarX[0], sy - kLitOffsetY);
    else CopySkinArea(dc, kSkinColumn, x0 + kBarX[c], y0 + sy, kBarWidth, kClipBottom - kBarTop + 1, kBarX[c], sy);
  }
}

// The fallback of 60 also keeps the division in ColumnShown away from zero when the skin image has
// no width.
int ColumnWidth() { return Skin(kSkinColumn).width > 0 ? Skin(kSkinColumn).width : 60; }

bool ColumnShown(int column) {
  if (!Views.record || !IsWindowVisible(Views.record)) return false;
  RECT r;
  GetClientRect(Views.record, &r);
  const int first = RecordViewFirstColumn();
  // Columns count from the scroll position, and one cut off at the right edge is not shown: 230
  // pixels at 60 each hold 3, so with first at 2 these are columns 2 to 4.
  return column >= first && column < first + r.right / ColumnWidth();
}

}  // namespace

void ResetRecordMeters(uint32_t startTime) {
  // A rate of 0 is treated as 44,100. At 88,200 the block is 2,048 frames, so a block lasts the
  // same time at either rate.
  RecordMeterBlockFrames = ScaleRounded(1024, 44100, MtPlay.engineRate ? MtPlay.engineRate : 44100);
  // With a block of 0 the loop in ComputeRecordMeterBlocks would take no frames and not end.
  if (RecordMeterBlockFrames == 0) RecordMeterBlockFrames = 1;
  for (int i = 0; i < ArmedMeterCount(); i++) {
    const int s = ActiveMeterSlots[i];
    RecordMeterSlot& m = RecordMeters[s];
    // The extra 1 makes the first record wait until the play clock has moved past the start
    // position.
    m.meterTime = startTime + 1;
    m.meterFill = m.runningPeak[0] = m.runningPeak[1] = 0;
    m.segment[0] = m.segment[1] = 0;
    m.meterPeak = 0;
    m.meterReadOffset = 0;
    m.meterWrite = 0;
    m.meterRingRead = 0;
    // A time of -1 marks the end of the queued records, and the readers stop there.
    if (m.meterRing) Records(m)[0].time = -1;
    ClearRecordMeterDisplay(i, s);
  }
}

// Here column is the place in the active list, not on the screen. The shown state is reset even
// for a hidden column, and just the painting depends on its being visible.
void ClearRecordMeterDisplay(int column, int slot) {
  RecordMeterSlot& m = RecordMeters[slot];
  m.clip[0] = m.clip[1] = m.shownClip[0] = m.shownClip[1] = 0;
  m.displayedPeak[0] = m.displayedPeak[1] = 0;
  m.shownSegment[0] = m.shownSegment[1] = 0;
  m.holdCount[0] = m.holdCount[1] = HoldMode();
  if (ColumnShown(column) && RecordViewDc()) {
    const int x = (column - RecordViewFirstColumn()) * ColumnWidth(), y = ViewTitleBarHeight();
    CopySkinArea(RecordViewDc(), kSkinColumn, x + kBarX[0], y + kBarTop, kBarX[1] + kBarWidth - kBarX[0], kBarBottom - kBarTop + 1,
         kBarX[0], kBarTop);
  }
}

void ClearAllRecordMeterDisplays() {
  for (int i = 0; i < ArmedMeterCount(); i++) ClearRecordMeterDisplay(i, ActiveMeterSlots[i]);
}

// Runs on MeterDisplayThread, under RecordMeterLock, just before the meter
// is drawn (not on InputCaptureThread after each capture): the meter is the
// one reader of its read offset and the one writer of its meter ring, so
// nothing is shared with the capture but the ring's write offset, read here.
void ComputeRecordMeterBlocks(int slot) {
  RecordMeterSlot& m = RecordMeters[slot];
  if (!m.ring || !m.meterRing) return;
  const bool mono = IsMonoSource(m.sourceCode);
  const uint32_t frameBytes = mono ? 4 : 8;
  const uint32_t write = m.ringWrite.load();
  // The write offset was read once, so frames captured from here on wait for the next call. An
  // unfinished block stays in meterFill and runningPeak between calls.
  uint32_t n = RingDistance(write, m.meterReadOffset, kRecordRingBytes) / frameBytes;
  if (n == 0) return;
  uint32_t at = m.meterReadOffset;
  m.meterReadOffset = write;
  while (n > 0) {
    uint32_t take = RecordMeterBlockFrames - m.meterFill;
    if (take > n) take = n;
    for (uint32_t f = 0; f < take; f++) {
      int32_t v[2];
      memcpy(v, m.ring + at, frameBytes);
      if (mono) v[1] = v[0];
      at = (at + frameBytes) % kRecordRingBytes;
      for (int c = 0; c < 2; c++) {
        // The sign is removed in unsigned arithmetic because the most negative 32-bit value has no
        // positive counterpart in int32_t.
        const uint32_t a = v[c] < 0 ? 0u - static_cast<uint32_t>(v[c]) : static_cast<uint32_t>(v[c]);
        if (a > m.runningPeak[c]) m.runningPeak[c] = a;
      }
    }
    m.meterFill += take;
    n -= take;
    for (int c = 0; c < 2; c++)
      if (m.runningPeak[c] > 0x7FFFFF) {
        m.clip[c] = 1;
        m.runningPeak[c] = 0x7FFFFF;
      }
    if (m.meterFill < RecordMeterBlockFrames) return;
    RecordMeterRecord r;
    for (int c = 0; c < 2; c++) {
      if (m.runningPeak[c] > m.meterPeak) m.meterPeak = m.runningPeak[c];
      int32_t seg = LevelToLargeMeterSegment(m.runningPeak[c]);
      // A rise shows at once, while a fall is limited per block: from segment 200 to a level of 50
      // with a fall step of 12, the record gets 188.
      if (seg < m.segment[c]) {
        const int32_t fallen = m.segment[c] - MeterSettings.inputLargeFallStep;
        seg = fallen > seg ? fallen : seg;
        if (seg < 0) seg = 0;
      }
      m.segment[c] = seg;
      r.segment[c] = seg;
      r.clip[c] = m.clip[c];
    }
    r.time = static_cast<int32_t>(m.meterTime);
    r.peak = static_cast<int32_t>(m.meterPeak);
    m.meterFill = m.runningPeak[0] = m.runningPeak[1] = 0;
    // The record and the end mark after it are stored before meterWrite moves. One place stays
    // unused, because equal offsets mean an empty ring.
    const uint32_t w = m.meterWrite.load();
    Records(m)[w / sizeof(RecordMeterRecord)] = r;
    uint32_t next = (w + sizeof(RecordMeterRecord)) % kRecordMeterRingBytes;
    if (next == m.meterRingRead.load()) next = w;   // full: the next record overwrites this one
    Records(m)[next / sizeof(RecordMeterRecord)].time = -1;
    m.meterWrite = next;
    // The time advances even when the ring was full, so later records keep their right place on
    // the timeline.
    m.meterTime += RecordMeterBlockFrames;
  }
}

// Several records may be due at once. The highest segment among them is shown, so a short peak
// between two draws is not lost.
void DrawRecordMeter(int column, int slot, uint32_t time) {
  RecordMeterSlot& m = RecordMeters[slot];
  if (!m.meterRing) return;
  int32_t seg[2] = {-1, -1}, clip[2] = {0, 0};
  bool consumed = false;
  uint32_t read = m.meterRingRead.load();
  for (uint32_t guard = 0; guard < kRecordsInRing; guard++) {
    const RecordMeterRecord& r = Records(m)[read / sizeof(RecordMeterRecord)];
    if (read == m.meterWrite.load() || r.time == -1 || static_cast<uint32_t>(r.time) > time) break;
    for (int c = 0; c < 2; c++) {
      if (r.segment[c] > seg[c]) seg[c] = r.segment[c];
      clip[c] = r.clip[c];
    }
    consumed = true;
    read = (read + sizeof(RecordMeterRecord)) % kRecordMeterRingBytes;
  }
  m.meterRingRead = read;
  // With nothing due, the picture and the hold counts stay as they are, so holding is counted in
  // draws that took a record, not in ticks.
  if (!consumed) return;
  const int mode = HoldMode();
  for (int c = 0; c < 2; c++) {
    m.shownSegment[c] = seg[c];
    // A clip light stays on once lit, until ClearRecordMeterDisplay puts it out.
    m.shownClip[c] = m.shownClip[c] || clip[c];
    if (seg[c] >= m.displayedPeak[c]) {
      m.displayedPeak[c] = seg[c];
      m.holdCount[c] = mode;
    } else if (mode == 1) {
      m.displayedPeak[c] = seg[c];
    } else if (mode != 2) {
      // With a count of 50, the line stays for 50 draws below the peak and then drops one segment
      // per draw. Reaching the peak again restarts the count.
      if (m.holdCount[c] > 0) m.holdCount[c]--;
      else if (m.displayedPeak[c] > 0) m.displayedPeak[c]--;
    }
  }
  // This test comes after the state is updated, so a column scrolled into view later shows current
  // values.
  if (!ColumnShown(column) || !RecordViewDc()) return;
  DrawPicture(RecordViewDc(), (column - RecordViewFirstColumn()) * ColumnWidth(), ViewTitleBarHeight(), m);
}

// Paints the shown state as it stands, without taking records from the meter ring or checking that
// the column is visible.
void DrawRecordMeterPicture(HDC dc, int x, int y, int slot) { DrawPicture(dc, x, y, RecordMeters[slot]); }

void UpdateRecordMetersTick() {
  EnterLock(RecordMeterLock);
  if (!EngineStopPending()) {
    AutoPunchStep();
    // The clock is read once, so the meters of one tick are drawn for the same moment.
    const uint32_t clock = MtPlayPosition;
    for (int i = 0; i < ArmedMeterCount(); i++) {
      const int s = ActiveMeterSlots[i];
      // Measuring first lets input captured since the last tick appear in this one if its time has
      // come.
      ComputeRecordMeterBlocks(s);
      DrawRecordMeter(i, s, clock);
      const RecordMeterSlot& m = RecordMeters[s];
      if (IsChannelSource(m.sourceCode) && m.sourceIndex >= 0 && m.sourceIndex < 24)
        UpdateGainReductionMeter(m.sourceIndex, clock);
    }
  }
  LeaveLock(RecordMeterLock);
}

// Does nothing outside a run. The lights already showing are left to ClearRecordMeterDisplay,
// which the menu calls right after this.
void ClearRecordMeterPeaks(int slot) {
  if (!RecordButtons.runActive) return;
  RecordMeterSlot& m = RecordMeters[slot];
  m.clip[0] = m.clip[1] = 0;
  if (!m.meterRing) return;
  uint32_t read = m.meterRingRead.load();
  for (uint32_t guard = 0; guard < kRecordsInRing && read != m.meterWrite.load(); guard++) {
    RecordMeterRecord& r = Records(m)[read / sizeof(RecordMeterRecord)];
    if (r.time == -1) break;
    // Records still waiting carry the old clip flag, and DrawRecordMeter would light the clip
    // again when their time came. Their segments are kept, so the bars go on undisturbed.
    r.clip[0] = r.clip[1] = r.peak = 0;
    read = (read + sizeof(RecordMeterRecord)) % kRecordMeterRingBytes;
  }
}

void ShowClearPeaksMenu(int column, int slot) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 10000, "Clear Current Rec Meter Peaks");
  AppendMenuA(menu, MF_STRING, 10001, "Clear All Rec Meter Peaks");
  POINT p = {0, 0};
  GetCursorPos(&p);
  const int id = RecordViewPopupMenu(menu, Views.record, p.x + 4, p.y + 4);
  DestroyMenu(menu);
  if (id != 10000 && id != 10001) return;
  // The lock is taken after the menu has closed, so the meters keep running while it is open.
  EnterLock(RecordMeterLock);
  if (id == 10000) {
    ClearRecordMeterPeaks(slot);
    // The column passed in is counted from the left of the view, so the scroll position is added.
    // The loop below already has list positions and passes them as they are.
    ClearRecordMeterDisplay(column + RecordViewFirstColumn(), slot);
  } else {
    for (int i = 0; i < ArmedMeterCount(); i++) {
      ClearRecordMeterPeaks(ActiveMeterSlots[i]);
      ClearRecordMeterDisplay(i, ActiveMeterSlots[i]);
    }
  }
  LeaveLock(RecordMeterLock);
}
