// The SoundFile meters (see soundfile_meters.h).
#include "editing/soundfile_meters.h"
#include "editing/editing_services.h"
#include "editing/soundfile_view.h"
#include "engine/channel_meters.h"
#include "engine/engine_state.h"
#include "engine/rate_helpers.h"
#include "engine/soundfile_play.h"
#include "session/session_records.h"
#include "session/time_displays.h"
#include "shell/critical_sections.h"
#include "shell/drawing_helpers.h"
#include "shell/skin.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"

// Measures audio blocks into timed level records and draws two level bars from them.
// WriteSoundFileMeterRecords gathers levels in W and AppendRecord queues them in the ring;
// DrawDueRecords takes the records whose time has come, updates the holds and clip lights in
// SoundFileMeterDisplay and paints through DrawPicture. ResetSoundFileMeterReader has to precede a
// run's first block, because it sets the interval, the time base and the empty ring.
// ShowSoundFileCursorLevels sends a single frame down the same path while the engine is idle.
// DisplayLock guards the display state and the drawing.
SoundFileMeterDisplayState SoundFileMeterDisplay;

namespace {

constexpr int kMeterX[2] = {12, 19}, kMeterWidth = 6;
// Rows of the panel image: the clip light fills 15 to 24 and the bar lies below it, so the tallest
// segment drawn is 283 - 24 - 1 = 258.
constexpr int kMeterTop = 15, kClipBottom = 24, kMeterBottom = 283;
constexpr uint32_t kRecords = kMeterRingBytes / sizeof(ChannelMeterRecord);

const int kPanel = SkinIndex("Audio_SF_Btn_Bar_X");
const int kLit = SkinIndex("Mixer_Z_Meter");
const int kLitMono = SkinIndex("Mixer_Z_Meter_Mono");

// Writer state (MixEngineThread during a run; the user-interface thread while idle).
struct Writer {
  // `fill` counts the frames gathered towards the current interval and `level` holds their peak,
  // so both carry over when a block ends part-way through an interval.
  uint32_t interval = 1024, meterTime = 0, fill = 0;
  uint32_t level[2] = {0, 0};
  int32_t segment[2] = {0, 0};
  int32_t clip[2] = {0, 0};
  uint32_t runningPeak = 0;
} W;

// The display state and the drawing (meter thread and user-interface thread).
CRITICAL_SECTION DisplayLock;
const bool kDisplayLockMade =
    (InitializeCriticalSection(&DisplayLock), RankLock(&DisplayLock, kRankSoundFileMeterLock, "SoundFileMeterLock"), true);

ChannelMeterRow& Ring() { return ChannelMeters[0]; }

// The panel's top when the view is tall enough for it, else -1.
int PanelTop() {
  const SkinBitmap& p = Skin(kPanel);
  const SoundFileGeometryRecord& g = SoundFileGeometry;
  if (!p.handle || p.height >= g.clientBottom - g.titleHeight) return -1;
  return g.clientBottom - p.height;
}

// One bar from x (panel coordinates) `width` wide: the panel above the bar,
// the lit rows up from the bottom, the 2-pixel hold marker.
void DrawBar(HDC dc, int top, int image, int x, int width, int segment, int hold, bool showHold) {
  // For segment 100 barTop is 183: the panel covers rows 25 to 183 and the lit image the 100 rows
  // from 184 to 283.
  const int barTop = kMeterBottom - segment;
  CopySkinArea(dc, kPanel, x, top + kClipBottom + 1, width, barTop - kClipBottom, x, kClipBottom + 1);
  if (segment > 0) CopySkinArea(dc, image, x, top + barTop + 1, width, segment, x - kMeterX[0], barTop + 1);
  if (showHold && hold > 0) {
    const int y = kMeterBottom - hold;
    CopySkinArea(dc, image, x, top + y, width, 2, x - kMeterX[0], y);
  }
}

void DrawPicture(HDC dc, int top) {
  const SoundFileMeterDisplayState& s = SoundFileMeterDisplay;
  const bool showHold = Working.meterPeakHold != 1;
  // Equal levels and holds are drawn as one bar 13 pixels wide (19 + 6 - 12), which also fills the
  // column between the two channels.
  if (s.shown[0] == s.shown[1] && s.hold[0] == s.hold[1]) {
    DrawBar(dc, top, kLitMono, kMeterX[0], kMeterX[1] + kMeterWidth - kMeterX[0], s.shown[0], s.hold[0], showHold);
  } else {
    for (int c = 0; c < 2; c++) DrawBar(dc, top, kLit, kMeterX[c], kMeterWidth, s.shown[c], s.hold[c], showHold);
  }
  for (int c = 0; c < 2; c++) {
    const int h = kClipBottom - kMeterTop + 1;
    if (s.clip[c]) CopySkinArea(dc, kLit, kMeterX[c], top + kMeterTop, kMeterWidth, h, kMeterX[c] - kMeterX[0], kMeterTop);
    else CopySkinArea(dc, kPanel, kMeterX[c], top + kMeterTop, kMeterWidth, h, kMeterX[c], kMeterTop);
  }
}

bool Visible() { return Views.soundFile && IsWindowVisible(Views.soundFile) && SoundFileGeometry.windowDc; }

// Negating in unsigned arithmetic keeps the lowest int32_t value defined: it yields 2147483648
// instead of overflowing.
uint32_t Magnitude(int32_t v) { return v < 0 ? 0u - (uint32_t)v : (uint32_t)v; }

void AppendRecord() {
  ChannelMeterRow& m = Ring();
  const uint32_t w = m.writeOffset.load();
  ChannelMeterRecord r = {(int32_t)W.meterTime, 0, 0, W.segment[0], W.segment[1], W.clip[0], W.clip[1], (int32_t)W.runningPeak};
  ChannelMeterRecord& at = m.ring[w / sizeof(ChannelMeterRecord)];
  at = r;
  uint32_t next = (w + sizeof(ChannelMeterRecord)) % kMeterRingBytes;
  // One slot stays unused so that equal offsets can only mean an empty ring. When full, the slot
  // after this one is the oldest unread record, so no -1 end mark may be written there.
  if (next == m.readOffset.load()) next = w;   // full: the next record overwrites this one
  else m.ring[next / sizeof(ChannelMeterRecord)].time = -1;
  // Stored last, so the record and its end mark are in place before the reader is let past them.
  m.writeOffset.store(next);
}

// Takes the records due at `position`, moves the holds and draws the meters.
void DrawDueRecords(uint32_t position) {
  LockGuard hold(DisplayLock);
  ChannelMeterRow& m = Ring();
  int32_t seg[2] = {-1, -1}, clip[2] = {0, 0};
  bool taken = false;
  uint32_t read = m.readOffset.load();
  for (uint32_t guard = 0; guard < kRecords; guard++) {
    const ChannelMeterRecord& r = m.ring[read / sizeof(ChannelMeterRecord)];
    if (read == m.writeOffset.load() || r.time == -1 || (uint32_t)r.time > position) break;
    if (r.largeLeft > seg[0]) seg[0] = r.largeLeft;
    if (r.largeRight > seg[1]) seg[1] = r.largeRight;
    // The last record's clip flags are enough, since the writer keeps a flag set until W is reset;
    // the levels need the maximum over the due records.
    clip[0] = r.clipLeft;
    clip[1] = r.clipRight;
    taken = true;
    read = (read + sizeof(ChannelMeterRecord)) % kMeterRingBytes;
  }
  m.readOffset.store(read);
  if (!taken) return;
  SoundFileMeterDisplayState& s = SoundFileMeterDisplay;
  // 1 makes the hold follow the level, 2 keeps it until the display is reset, and other positive
  // values are the number of draws it waits; zero or less counts as 50.
  const int mode = Working.meterPeakHold > 0 ? Working.meterPeakHold : 50;
  for (int c = 0; c < 2; c++) {
    s.shown[c] = seg[c] < 0 ? 0 : seg[c] > kMeterBottom - kClipBottom - 1 ? kMeterBottom - kClipBottom - 1 : seg[c];
    if (clip[c]) s.clip[c] = 1;
    if (s.shown[c] >= s.hold[c]) {
      s.hold[c] = s.shown[c];
      s.holdCount[c] = mode;
    } else if (mode == 1) {
      s.hold[c] = s.shown[c];
    } else if (mode != 2) {
      // Counted per draw that took records, not per record: with 50, the marker stands for 50 such
      // draws below it and then sinks one segment per draw.
      if (s.holdCount[c] > 0) s.holdCount[c]--;
      else if (s.hold[c] > 0) s.hold[c]--;
    }
  }
  // The state above is updated even when nothing can be drawn, so a later paint shows current
  // levels.
  const int top = PanelTop();
  if (top >= 0 && Visible()) DrawPicture(SoundFileGeometry.windowDc, top);
}

}  // namespace

void ResetSoundFileMeterReader(uint32_t start) {
  W = Writer();
  W.interval = MeterBlockFramesAt(SoundFileView.rate);
  // A zero interval would never use up any frames and would keep the writer's loop from ending.
  if (!W.interval) W.interval = 1024;
  // With start 0 and interval 1024 the records carry times 1, 1025, 2049; none is due while the
  // position still stands at the start.
  W.meterTime = start + 1;
  ChannelMeterRow& m = Ring();
  m.writeOffset.store(0);
  m.readOffset.store(0);
  m.ring[0].time = -1;
  ResetSoundFileMeterDisplay();
}

void WriteSoundFileMeterRecords(const int32_t* block, uint32_t frames) {
  const SkinBitmap& p = Skin(kPanel);
  if (!p.handle || SoundFileGeometry.clientBottom - SoundFileGeometry.titleHeight <= p.height) {
    // Without room for the panel nothing is measured, but the time still advances so that later
    // records stay in step with playback.
    W.meterTime += frames;
    return;
  }
  const int32_t fall = MeterSettings.runLargeFallStep > 0 ? MeterSettings.runLargeFallStep : 8;
  for (uint32_t done = 0; done < frames;) {
    // Blocks need not match intervals: with 1000 of 1024 frames gathered, a 512-frame block gives
    // 24 to finish one record and leaves 488 towards the next.
    uint32_t take = W.interval - W.fill;
    if (take > frames - done) take = frames - done;
    for (uint32_t i = done; i < done + take; i++)
      for (int c = 0; c < 2; c++) {
        uint32_t a = Magnitude(block[2 * i + c]);
        if (a > (uint32_t)kMeterLevelLimit) {
          W.clip[c] = 1;
          a = kMeterLevelLimit;
        }
        if (a > W.level[c]) W.level[c] = a;
      }
    done += take;
    W.fill += take;
    if (W.fill < W.interval) break;
    for (int c = 0; c < 2; c++) {
      if (W.level[c] > W.runningPeak) W.runningPeak = W.level[c];
      int32_t seg = LevelToLargeMeterSegment(W.level[c]);
      // Bars rise at once but drop by at most `fall` per interval: from 200 towards 50 with a step
      // of 8, the next record holds 192.
      if (seg < W.segment[c] - fall) seg = W.segment[c] - fall;
      W.segment[c] = seg < 0 ? 0 : seg;
    }
    AppendRecord();
    W.meterTime += W.interval;
    W.fill = 0;
    W.level[0] = W.level[1] = 0;
  }
}

void DrawSoundFileMeters() {
  // Unsigned subtraction wraps, so the adjustment works with either sign.
  const uint32_t position = TransportPosition.load() - (uint32_t)PlayClock.loopAdjustment.load();
  DrawDueRecords(position);
}

void ResetSoundFileMeterDisplay() {
  LockGuard hold(DisplayLock);
  SoundFileMeterDisplay = SoundFileMeterDisplayState();
  const int top = PanelTop();
  if (top >= 0 && Visible()) {
    const SkinBitmap& p = Skin(kPanel);
    // Copying the bare panel wipes bars, holds and clip lights together, matching the zeroed
    // state.
    CopySkinArea(SoundFileGeometry.windowDc, kPanel, 0, top, p.width, p.height, 0, 0);
  }
}

void PaintSoundFileMeters(HDC dc) {
  LockGuard hold(DisplayLock);
  const int top = PanelTop();
  if (top >= 0) DrawPicture(dc, top);
}

void ShowSoundFileCursorLevels() {
  const WaveFileInfo* f = SoundFileInfo();
  // Idle only, because the code below takes over the play ring, the writer state and the transport
  // position that a run uses.
  if (CurrentEngineState.load() != kEngineIdle || !IsOpenStoredHandle(f->handle)) return;
  const uint32_t length = SoundFileFrames();
  SoundFileCursorSample[0] = SoundFileCursorSample[1] = 0;
  if (SoundFileView.cursor < length) {
    PointSoundFileFeeder(f, SoundFileView.cursor);
    if (ReadSoundFileFramesToPlayRing(1) == 1) {
      const int32_t* frame = reinterpret_cast<const int32_t*>(SoundFilePlayRingFrames());
      SoundFileCursorSample[0] = frame[0];
      SoundFileCursorSample[1] = frame[1];
    }
  }
  // One record for the frame, due at once.
  W = Writer();
  // No +1 here, unlike a run start: the time equals the position passed to DrawDueRecords, which
  // makes the record due immediately.
  W.meterTime = SoundFileView.cursor;
  for (int c = 0; c < 2; c++) {
    uint32_t a = Magnitude(SoundFileCursorSample[c]);
    if (a > (uint32_t)kMeterLevelLimit) {
      W.clip[c] = 1;
      a = kMeterLevelLimit;
    }
    if (a > W.runningPeak) W.runningPeak = a;
    W.segment[c] = LevelToLargeMeterSegment(a);
  }
  ChannelMeterRow& m = Ring();
  m.readOffset.store(0);
  m.writeOffset.store(0);
  AppendRecord();
  // DrawSoundFileMeters now works out the same position, so the record is due whichever caller
  // reaches it first.
  TransportPosition.store(SoundFileView.cursor);
  PlayClock.loopAdjustment.store(0);
  DrawDueRecords(SoundFileView.cursor);
  DrawSampleInfoValues(1);
}
