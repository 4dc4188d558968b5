// The SoundFile view's waveform and ruler, drawn into the view's back buffer:
// column minima and maxima from the samples below 256 samples per pixel, the
// PeakData file's peaks from 256 up, single samples with markers while zoomed
// in; the ruler counted from the file start; the marked area inverted; the
// cursor line straight on the window.
//
// Threads: the user-interface thread and the play display thread (cursor
// line, marks, full redraws). The waveform drawing holds SourceRefillLock,
// because the SoundFile feeder moves the same read handle's file position.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "editing/ruler_modes.h"
#include "editing/soundfile_view.h"
#include "engine/engine_state.h"
#include "engine/soundfile_play.h"
#include "session/session_records.h"
#include "session/time_base.h"
#include "session/time_displays.h"
#include "shell/critical_sections.h"
#include "shell/preferences.h"
#include "shell/skin.h"
#include "shell/window_helpers.h"

namespace {

constexpr int kDisplayChunk = 8192;
// Shared by the three waveform painters, which run under the SourceRefillLock taken in
// DrawSoundFileWaveform, so one drawing at a time uses the buffers. There is room for 8 bytes in
// and two values out per frame.
uint8_t DisplayRaw[kDisplayChunk * 8];
int32_t DisplayFrames[kDisplayChunk * 2];

HPEN PenOr(HPEN p, int stock) { return p ? p : static_cast<HPEN>(GetStockObject(stock)); }
HBRUSH BrushOr(HBRUSH b, int stock) { return b ? b : static_cast<HBRUSH>(GetStockObject(stock)); }

bool HasFile() { return IsOpenStoredHandle(SoundFileInfo()->handle); }

// Reads up to frames frames from the handle's position; 0 at the end, -1 on a failure.
int ReadFrames(HANDLE h, int code, int32_t* out, int frames) {
  const int step = StoredFrameBytes(code);
  if (!step || frames <= 0) return step ? 0 : -1;
  if (frames > kDisplayChunk) frames = kDisplayChunk;
  DWORD got = 0;
  if (!ReadFile(h, DisplayRaw, (DWORD)(frames * step), &got, nullptr)) return -1;
  int whole = (int)(got / (DWORD)step);
  ConvertStoredFrames(code, DisplayRaw, out, whole);
  return whole;
}

bool Seek(HANDLE h, uint64_t at) {
  LONG high = (LONG)(at >> 32);
  DWORD low = SetFilePointer(h, (LONG)(uint32_t)at, &high, FILE_BEGIN);
  // 0xFFFFFFFF is also a valid low half of a 64-bit position, so the last error has to confirm a
  // failure.
  return !(low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
}

// LineTo leaves out the end point, so callers pass one past the last pixel they want, and equal
// ends draw nothing.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

void DrawLaneLines(HDC dc, const SoundFileLanes& l) {
  const RECT& w = SoundFileGeometry.wave;
  if (l.lanes == 2) {
    SelectObject(dc, PenOr(SkinPens.soundFile[0], BLACK_PEN));
    Line(dc, w.left, l.separator, w.right, l.separator);
  }
  SelectObject(dc, PenOr(SkinPens.soundFile[1], WHITE_PEN));
  for (int k = 0; k < l.lanes; k++) {
    int y = l.centre[k] + SoundFileView.verticalOffset;
    if (y >= l.top[k] && y < l.bottom[k]) Line(dc, w.left, y, w.right, y);
  }
  // The painters that follow select no pen of their own and rely on the one left selected here.
  SelectObject(dc, PenOr(SkinPens.waveformBlack, BLACK_PEN));
  SetROP2(dc, R2_COPYPEN);
}

// Below 256 samples per pixel: each column's minimum and maximum per channel.
void DrawFromSamples(HDC dc, const SoundFileLanes& l) {
  SoundFileViewState& v = SoundFileView;
  const WaveFileInfo* f = SoundFileInfo();
  HANDLE h = HandleFromStored(f->handle);
  if (v.viewStart < 0 || !Seek(h, (uint64_t)f->dataOffset + (uint64_t)(uint32_t)v.viewStart * (uint32_t)f->bytesPerFrame)) return;
  const int spp = (int)v.samplesPerPixel;
  const RECT& w = SoundFileGeometry.wave;
  // These two live outside the column loop, so a column can take its samples from two reads and no
  // frame is lost between columns.
  int have = 0, used = 0;
  int lastY[2] = {l.centre[0] + v.verticalOffset, l.centre[1] + v.verticalOffset};
  for (int x = w.left; x < w.right; x++) {
    int32_t mn[2] = {0x7FFFFFFF, 0x7FFFFFFF}, mx[2] = {-0x7FFFFFFF - 1, -0x7FFFFFFF - 1};
    int taken = 0;
    bool end = false;
    while (taken < spp) {
      if (used == have) {
        have = ReadFrames(h, f->formatCode, DisplayFrames, kDisplayChunk);
        used = 0;
        // At the end of the data the column already begun is still drawn from the samples it got;
        // the loop ends after it.
        if (have <= 0) { end = true; break; }
      }
      for (int k = 0; k < 2; k++) {
        int32_t s = DisplayFrames[2 * used + k];
        mn[k] = std::min(mn[k], s);
        mx[k] = std::max(mx[k], s);
      }
      used++;
      taken++;
    }
    if (!taken) break;
    for (int k = 0; k < l.lanes; k++) {
      bool c;
      // A column starts from the last point of the one before, which joins the columns into a
      // continuous trace; the first starts at its own x.
      MoveToEx(dc, x - 1 < w.left ? x : x - 1, lastY[k], nullptr);
      if (mn[k] == 0 && mx[k] == 0 && v.verticalOffset == 0) {
        lastY[k] = l.centre[k];
        LineTo(dc, x, lastY[k]);
        continue;
      }
      // The minimum is drawn before the maximum, so the next column normally joins from the
      // maximum. With no vertical offset, an extreme of exactly 0 is skipped and lastY keeps its
      // value.
      if (mn[k] != 0 || v.verticalOffset != 0) LineTo(dc, x, lastY[k] = SoundFileLaneY(l, k, mn[k], &c));
      if (mx[k] != 0 || v.verticalOffset != 0) LineTo(dc, x, lastY[k] = SoundFileLaneY(l, k, mx[k], &c));
    }
    if (end) break;
  }
}

// From 256 samples per pixel: the PeakData file's peaks, one per 256 frames.
void DrawFromPeaks(HDC dc, const SoundFileLanes& l) {
  SoundFileViewState& v = SoundFileView;
  const WaveFileInfo* f = SoundFileInfo();
  if (!IsOpenStoredHandle((StoredHandle)v.peakHandle) || v.viewStart < 0) return;
  HANDLE h = HandleFromStored((StoredHandle)v.peakHandle);
  // Peaks are read from the start of their file with no header to skip, in the sound file's own
  // frame format: view start 1000 begins at peak 3.
  if (!Seek(h, (uint64_t)((uint32_t)v.viewStart / 256) * (uint32_t)f->bytesPerFrame)) return;
  // Peaks per column, cut to a whole number: 1024 samples per pixel takes 4.
  const int per = (int)(v.samplesPerPixel / 256);
  const RECT& w = SoundFileGeometry.wave;
  int have = 0, used = 0;
  for (int x = w.left; x < w.right; x++) {
    int32_t p[2] = {0, 0};
    int taken = 0;
    bool end = false;
    while (taken < per) {
      if (used == have) {
        have = ReadFrames(h, f->formatCode, DisplayFrames, kDisplayChunk);
        used = 0;
        if (have <= 0) { end = true; break; }
      }
      for (int k = 0; k < 2; k++) p[k] = std::max(p[k], std::abs(DisplayFrames[2 * used + k]));
      used++;
      taken++;
    }
    if (!taken) break;
    for (int k = 0; k < l.lanes; k++) {
      // One extra pixel each way keeps silence visible as a short bar at the centre. Both ends are
      // then held within the lane, whose last row is bottom - 1.
      int y0 = l.centre[k] - p[k] / l.divisor - 1 + v.verticalOffset;
      int y1 = l.centre[k] + p[k] / l.divisor + 1 + v.verticalOffset;
      y0 = std::max(l.top[k], std::min(l.bottom[k] - 1, y0));
      y1 = std::max(l.top[k], std::min(l.bottom[k] - 1, y1));
      Line(dc, x, y0, x, y1);
    }
    if (end) break;
  }
}

// Zoomed in: single samples joined by lines, a 5 x 5 marker on each one inside its lane.
void DrawSoundFileSamples(HDC dc, const SoundFileLanes& l) {
  SoundFileViewState& v = SoundFileView;
  const WaveFileInfo* f = SoundFileInfo();
  HANDLE h = HandleFromStored(f->handle);
  if (v.viewStart < 0 || !Seek(h, (uint64_t)f->dataOffset + (uint64_t)(uint32_t)v.viewStart * (uint32_t)f->bytesPerFrame)) return;
  const RECT& w = SoundFileGeometry.wave;
  const int p = v.pixelsPerSample;
  int have = 0, used = 0;
  int lastX = 0, lastY[2] = {0, 0};
  for (int k = 0;; k++) {
    int x = w.left + k * p;
    if (x >= w.right) break;
    if (used == have) {
      have = ReadFrames(h, f->formatCode, DisplayFrames, kDisplayChunk);
      used = 0;
      if (have <= 0) break;
    }
    for (int c = 0; c < l.lanes; c++) {
      bool clamped;
      // A sample beyond its lane still gets its line, ending at the lane edge, but no marker. A
      // marker takes the rows y - 2 to y + 2 and runs right from x for five pixels.
      int y = SoundFileLaneY(l, c, DisplayFrames[2 * used + c], &clamped);
      if (k > 0) Line(dc, lastX, lastY[c], x, y);
      lastY[c] = y;
      if (!clamped)
        for (int r = std::max(y - 2, l.top[c]); r <= y + 2 && r < l.bottom[c]; r++) Line(dc, x, r, x + 5, r);
    }
    lastX = x;
    used++;
  }
}

// Samples mode: tick step in frames and ticks per label.
void SamplesRulerStep(uint32_t* step, int* perLabel) {
  SoundFileViewState& v = SoundFileView;
  static const uint32_t kSamplesStep[23] = {1, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000,
                                            50000, 100000, 200000, 500000, 1000000, 2000000, 5000000,
                                            10000000, 20000000, 50000000, 100000000};
  // i ends as the exponent of the smallest power of two not below samplesPerPixel, held at 21 so
  // that i + 1 stays in the table. For 100 samples per pixel i is 7 (128), giving a tick every
  // 2000 frames, or 20 pixels, and 10 ticks per label.
  int i = 0;
  while (i < 21 && (1u << i) < v.samplesPerPixel) i++;
  uint32_t s = kSamplesStep[i + 1];
  int per = i <= 7 ? 10 : 5;
  // Zoomed in, both values shrink as samples get wider: 8 pixels per sample gives d 2, so a step
  // of 10 with 10 ticks per label becomes 5 and 5.
  if (v.pixelsPerSample) {
    int d = v.pixelsPerSample / 4;
    s = std::max<uint32_t>(1, s / (uint32_t)d);
    per = std::max(1, per / d);
  }
  *step = s;
  *perLabel = per;
}

// The fixed play cursor in the ruler band: a line from the separator down
// and a filled triangle of eight rows under it.
void DrawFixedCursorRulerInto(HDC dc) {
  SoundFileGeometryRecord& g = SoundFileGeometry;
  const int x = SoundFileView.cursorLineX;
  RECT band = {g.wave.left, g.rulerTop + 1, g.clientRight, g.clientBottom};
  if (band.right <= band.left || band.bottom <= band.top) return;
  FillRect(dc, &band, BrushOr(SkinBrushes.timeRuler, GRAY_BRUSH));
  HRGN clip = CreateRectRgn(g.wave.left, g.rulerTop, g.clientRight, g.clientBottom);
  SelectClipRgn(dc, clip);
  HGDIOBJ old = SelectObject(dc, PenOr(SkinPens.soundFileCursor, WHITE_PEN));
  Line(dc, x, g.rulerTop, x, g.clientBottom);
  // Row k spans x - k to x + k, as LineTo leaves out the end, so the triangle widens from 3 to 17
  // pixels.
  for (int k = 1; k <= 8; k++) Line(dc, x - k, g.rulerTop + k, x + k + 1, g.rulerTop + k);
  SelectObject(dc, old);
  // The back buffer DC is shared, so the clip must be lifted before other drawing uses it. The
  // region can be deleted because the DC works with its own copy.
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
}

void DrawRulerInto(HDC dc) {
  SoundFileGeometryRecord& g = SoundFileGeometry;
  SoundFileViewState& v = SoundFileView;
  // Callers hold BackBufferDcLock. While the fixed cursor runs, its ruler replaces the ticks and
  // labels altogether.
  if (SoundFileFixedCursorRun.load()) {
    DrawFixedCursorRulerInto(dc);
    return;
  }
  RECT band = {g.wave.left, g.rulerTop + 1, g.clientRight, g.clientBottom};
  if (band.right <= band.left || band.bottom <= band.top) return;
  FillRect(dc, &band, BrushOr(SkinBrushes.timeRuler, GRAY_BRUSH));
  if (!HasFile() || v.viewStart < 0) return;
  HRGN clip = CreateRectRgnIndirect(&band);
  SelectClipRgn(dc, clip);
  SelectObject(dc, PenOr(SkinPens.black1, BLACK_PEN));
  SetBkMode(dc, TRANSPARENT);
  const int H = g.rulerHeight;
  const int ticksTop = g.clientBottom - H + 20;
  const uint32_t rate = v.rate ? v.rate : 44100;
  // One tick: minor (top + 6), medium (+ 4) or major with its label.
  auto drawTick = [&](int x, int kind, const char* label) {
    const int top = kind == 2 ? ticksTop : kind == 1 ? ticksTop + 4 : ticksTop + 6;
    if (kind == 2 && label[0]) TextOutA(dc, x, g.clientBottom - H + 4, label, (int)strlen(label));
    Line(dc, x, top, x, g.clientBottom);
  };
  if (TimeModeState.mode == kTimeModeTempo) {
    // The file's own default tempo and meter from its start: later tempo-map entries do not apply.
    TempoRulerWalk w = {};
    w.leftEdge = (SamplePosition)v.viewStart;
    w.samplesPerPixel = v.samplesPerPixel;
    w.zoomedIn = v.pixelsPerSample != 0;
    WalkTempoRuler(w, [&](uint64_t f, bool major, const char* label) {
      const int x = SoundFileFrameToX((int64_t)f);
      if (x > g.wave.right) return false;
      drawTick(x, major ? 2 : 0, label);
      return true;
    });
  } else {
    // Steps in the mode's own unit: milliseconds, subframes or frames; each
    // tick's frame is the unit's first frame, so the ticks never drift off
    // the millisecond or frame grid.
    const int mode = TimeModeState.mode;
    const bool smpte = mode == kTimeModeSmpte, samples = mode == kTimeModeSamples;
    const bool zoomedIn = v.pixelsPerSample != 0;
    uint64_t step;
    int perLabel, minDistance;
    if (smpte) {
      SmpteRulerStep(v.samplesPerPixel, rate, zoomedIn, &step, &perLabel);
      minDistance = 110;
    } else if (samples) {
      uint32_t frames;
      SamplesRulerStep(&frames, &perLabel);
      step = frames;
      minDistance = 100;
    } else {
      TimeRulerStep(v.samplesPerPixel, rate, zoomedIn, &step, &perLabel);
      minDistance = v.samplesPerPixel < 512 ? 110 : 60;
    }
    const bool fineTime = v.samplesPerPixel < 512;
    // A unit past 32 bits maps to a value above the loop's 0xF0000000 limit, which ends the loop
    // instead of letting the cast wrap.
    auto frameOf = [&](uint64_t u) -> uint64_t {
      if (samples) return u;
      if (u > 0xFFFFFFFFu) return 0xF0000001ull;
      return smpte ? SubframesToSamples((uint32_t)u, rate) : MsToSamples((uint32_t)u, rate);
    };
    const uint64_t group = step * (uint32_t)perLabel;
    const uint64_t startUnit = smpte     ? SamplesToSubframes((uint32_t)v.viewStart, rate)
                               : samples ? (uint32_t)v.viewStart
                                         : SamplesToMs((uint32_t)v.viewStart, rate);
    // Starting full makes the first tick a label candidate, which fits because the loop starts on
    // a group boundary.
    int counter = perLabel, lastLabelX = -100000;
    bool labelled = false;
    // Starts at the last group boundary at or before the left edge, so labels keep to the same
    // units while the view scrolls: with a group of 1000, a start of 12345 begins at 12000. Ticks
    // left of the band are clipped away.
    for (uint64_t u = startUnit / group * group;; u += step) {
      const uint64_t f = frameOf(u);
      if (f > 0xF0000000ull) break;
      const int x = SoundFileFrameToX((int64_t)f);
      if (x > g.wave.right) break;
      int kind = 0;
      char text[40] = "";
      if (counter < perLabel) {
        counter++;
      } else {
        counter = 1;
        kind = 1;
        // A group tick closer than minDistance pixels to the last label stays a medium tick
        // without text, which keeps labels apart.
        if (!labelled || x - lastLabelX >= minDistance) {
          kind = 2;
          if (smpte) FormatSmpteRulerLabel((SamplePosition)f, rate, 1, text, sizeof text);
          else if (samples) snprintf(text, sizeof text, "%010u", (unsigned)f);
          else FormatTimeRulerLabel((SamplePosition)f, rate, fineTime, text, sizeof text);
          lastLabelX = x;
          labelled = true;
        }
      }
      drawTick(x, kind, text);
    }
  }
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
}

// Inverting the same pixels twice restores them, and the mark drawing depends on this. A rectangle
// without width is ignored.
void InvertRect4(HDC dc, int l, int t, int r, int b) {
  if (r > l) BitBlt(dc, l, t, r - l, b - t, nullptr, 0, 0, DSTINVERT);
}

}  // namespace

SoundFileLanes ComputeSoundFileLanes() {
  const RECT& w = SoundFileGeometry.wave;
  SoundFileLanes l = {};
  int h = std::max<int>(1, (int)(w.bottom - w.top));
  bool stereo = SoundFileInfo()->channels == 2;
  int scale = SoundFileView.verticalScale > 0 ? SoundFileView.verticalScale : 0x800000;
  if (stereo) {
    l.lanes = 2;
    // Sample units per pixel. The + 1 keeps full scale within a quarter of the height and the
    // divisor above 0: with scale 0x800000 and h 400, (20971 + 1) * 4 = 83888, so full scale takes
    // 99 pixels of the 100 available.
    l.divisor = (scale / h + 1) * 4;
    l.separator = w.top + h / 2;
    l.top[0] = w.top;
    l.bottom[0] = l.separator;
    l.centre[0] = w.top + h / 4;
    l.top[1] = l.separator;
    l.bottom[1] = w.bottom;
    l.centre[1] = w.bottom - h / 4;
  } else {
    l.lanes = 1;
    l.divisor = (scale / h + 1) * 2;
    l.separator = w.bottom;
    l.top[0] = w.top;
    l.bottom[0] = w.bottom;
    l.centre[0] = w.top + h / 2;
  }
  return l;
}

int SoundFileLaneY(const SoundFileLanes& l, int lane, int32_t value, bool* clamped) {
  // Larger values go up the screen, so the value is subtracted. clamped tells the caller that y is
  // a lane edge and not the sample's own place.
  int y = l.centre[lane] + SoundFileView.verticalOffset - value / l.divisor;
  *clamped = true;
  if (y < l.top[lane]) return l.top[lane];
  if (y > l.bottom[lane] - 1) return l.bottom[lane] - 1;
  *clamped = false;
  return y;
}

int SoundFileFrameToX(int64_t frame) {
  SoundFileViewState& v = SoundFileView;
  int64_t d = frame - (v.viewStart < 0 ? 0 : v.viewStart);
  // Division rounds down for frames left of the view too: at 100 samples per pixel, an offset of
  // -1 gives column -1, where plain integer division would put it in column 0.
  int64_t x = v.pixelsPerSample ? d * v.pixelsPerSample : (d >= 0 ? d / (int64_t)v.samplesPerPixel : -((-d + v.samplesPerPixel - 1) / (int64_t)v.samplesPerPixel));
  x += SoundFileGeometry.wave.left;
  return (int)std::max<int64_t>(-100000, std::min<int64_t>(100000, x));
}

int64_t SoundFileXToFrame(int x) {
  SoundFileViewState& v = SoundFileView;
  int d = x - SoundFileGeometry.wave.left;
  if (d < 0) d = 0;
  int64_t start = v.viewStart < 0 ? 0 : v.viewStart;
  // Zoomed in, the nearest sample wins: at 8 pixels per sample, 11 pixels give sample 1 and 12
  // give sample 2. Otherwise the result is the first frame of the column.
  if (v.pixelsPerSample) return start + (d + v.pixelsPerSample / 2) / v.pixelsPerSample;
  return start + (int64_t)d * v.samplesPerPixel;
}

void BlitSoundFileArea() {
  SoundFileGeometryRecord& g = SoundFileGeometry;
  if (!g.windowDc || !g.memoryDc) return;
  EnterLock(BackBufferDcLock);
  LockedBitBlt(g.windowDc, g.wave.left, g.wave.top, g.clientRight - g.wave.left, g.clientBottom - g.wave.top,
               g.memoryDc, g.wave.left, g.wave.top, SRCCOPY);
  LeaveLock(BackBufferDcLock);
}

void DrawSoundFileWaveform(int blit) {
  SoundFileGeometryRecord& g = SoundFileGeometry;
  SoundFileViewState& v = SoundFileView;
  if (!g.memoryDc) return;
  PublishSoundFileTimes();
  // Lock order is SourceRefillLock, then BackBufferDcLock. Both are released before
  // DrawSoundFileMarks, which takes the second one itself.
  EnterLock(SourceRefillLock);
  EnterLock(BackBufferDcLock);
  HDC dc = g.memoryDc;
  RECT area = {g.wave.left, g.wave.top, g.clientRight, g.rulerTop};
  FillRect(dc, &area, BrushOr(SkinBrushes.waveformArea, LTGRAY_BRUSH));
  SelectObject(dc, PenOr(SkinPens.black1, BLACK_PEN));
  Line(dc, g.wave.left, g.rulerTop, g.clientRight, g.rulerTop);
  DrawRulerInto(dc);
  if (HasFile() && v.viewStart >= 0 && StoredFrameBytes(SoundFileInfo()->formatCode)) {
    SoundFileLanes l = ComputeSoundFileLanes();
    DrawLaneLines(dc, l);
    if (v.pixelsPerSample) DrawSoundFileSamples(dc, l);
    else if (v.samplesPerPixel < 256) DrawFromSamples(dc, l);
    else DrawFromPeaks(dc, l);
  }
  // The fill has wiped any inverted area, so its record must be emptied; otherwise
  // DrawSoundFileMarks would invert only the difference from marks no longer in the buffer.
  v.invertedArea.left = v.invertedArea.right = 0;
  LeaveLock(BackBufferDcLock);
  LeaveLock(SourceRefillLock);
  DrawSoundFileMarks(0);
  if (blit) BlitSoundFileArea();
}

// While set, the ruler shows the fixed cursor and the moving line is not drawn on the window.
std::atomic<bool> SoundFileFixedCursorRun{false};

void DrawSoundFileRuler(int blit) {
  SoundFileGeometryRecord& g = SoundFileGeometry;
  if (!g.memoryDc) return;
  EnterLock(BackBufferDcLock);
  DrawRulerInto(g.memoryDc);
  if (blit && g.windowDc)
    LockedBitBlt(g.windowDc, g.wave.left, g.rulerTop + 1, g.clientRight - g.wave.left, g.clientBottom - g.rulerTop - 1,
                 g.memoryDc, g.wave.left, g.rulerTop + 1, SRCCOPY);
  LeaveLock(BackBufferDcLock);
}

void RedrawSoundFileWaveform(int blit) {
  // The requests are cleared before drawing, so one made by another thread while the drawing runs
  // stays set.
  SoundFileView.redrawPending = 0;
  SoundFileRedrawPending = false;
  SoundFileTimes.pageRedrawPending = false;
  DrawSoundFileWaveform(blit);
}

void RedrawSoundFileWaveformFull() {
  RedrawSoundFileWaveform(1);
  DrawSoundFilePlayCursor(SoundFileTimes.cursorX >= 0 ? SoundFileTimes.cursorX : -1);
}

void DrawSoundFileMarks(int blit) {
  SoundFileGeometryRecord& g = SoundFileGeometry;
  SoundFileViewState& v = SoundFileView;
  if (!g.memoryDc) return;
  // Marks that meet or cross make an empty area: markDrag 1 pulls markEnd to markBegin, 2 pulls
  // markBegin to markEnd, and what was inverted is taken back.
  if (v.markBegin >= v.markEnd) {
    if (v.markDrag == 1) v.markEnd = v.markBegin;
    else if (v.markDrag == 2) v.markBegin = v.markEnd;
    EraseSoundFileMarks(blit);
    return;
  }
  int x0 = v.viewStart >= 0 && (int64_t)v.markBegin < v.viewStart ? (int)g.wave.left : SoundFileFrameToX(v.markBegin);
  int x1 = std::min(SoundFileFrameToX(v.markEnd), g.clientRight);
  if (x0 > g.clientRight || (v.viewStart >= 0 && (int64_t)v.viewStart >= (int64_t)v.markEnd)) {
    EraseSoundFileMarks(blit);
    return;
  }
  const int top = g.wave.top + 1, bottom = g.wave.bottom - 1;
  EnterLock(BackBufferDcLock);
  RECT& a = v.invertedArea;
  if (a.right <= a.left) InvertRect4(g.memoryDc, x0, top, x1, bottom);
  else {
    // Only the strips between old and new edges are inverted. Going from 100-200 to 120-250 flips
    // 100-120 back and 200-250 on. For areas that do not touch, the part between is flipped twice
    // and so stays unchanged.
    InvertRect4(g.memoryDc, std::min<int>(a.left, x0), top, std::max<int>(a.left, x0), bottom);
    InvertRect4(g.memoryDc, std::min<int>(a.right, x1), top, std::max<int>(a.right, x1), bottom);
  }
  a = {x0, top, x1, bottom};
  LeaveLock(BackBufferDcLock);
  if (blit) {
    // The cursor line exists on the window alone, so the blit would wipe it while drawnX still
    // counted it as drawn; it is erased first and redrawn at the same x.
    EraseSoundFilePlayCursor(-1);
    BlitSoundFileArea();
    DrawSoundFilePlayCursor(-1);
  }
}

void EraseSoundFileMarks(int blit) {
  SoundFileGeometryRecord& g = SoundFileGeometry;
  RECT& a = SoundFileView.invertedArea;
  if (a.right <= a.left || !g.memoryDc) {
    a.left = a.right = 0;
    return;
  }
  EnterLock(BackBufferDcLock);
  InvertRect4(g.memoryDc, a.left, a.top, a.right, a.bottom);
  LeaveLock(BackBufferDcLock);
  a.left = a.right = 0;
  if (blit) BlitSoundFileArea();
}

void DrawSoundFilePlayCursor(int x) {
  SoundFileGeometryRecord& g = SoundFileGeometry;
  SoundFileViewState& v = SoundFileView;
  // A drawnX of -1 means no line is on the window. One already there must be erased first, or this
  // call does nothing.
  if (v.drawnX != -1 || !HasFile() || !g.windowDc) return;
  if (x != -1) v.cursorLineX = x;
  if (SoundFileFixedCursorRun.load()) {
    v.drawnX = v.cursorLineX;
    return;
  }
  if (v.cursorLineX < g.wave.left || v.cursorLineX > g.clientRight) return;
  EnterLock(MtDrawLock);
  HGDIOBJ old = SelectObject(g.windowDc, PenOr(SkinPens.soundFileCursor, WHITE_PEN));
  // Drawn on the window and not into the back buffer, which therefore keeps the picture that
  // EraseSoundFilePlayCursor copies back.
  Line(g.windowDc, v.cursorLineX, g.wave.top + 1, v.cursorLineX, g.clientBottom);
  SelectObject(g.windowDc, old);
  v.drawnX = v.cursorLineX;
  SoundFileTimes.cursorX = v.drawnX;
  LeaveLock(MtDrawLock);
}

void EraseSoundFilePlayCursor(int) {
  SoundFileGeometryRecord& g = SoundFileGeometry;
  SoundFileViewState& v = SoundFileView;
  if (v.drawnX == -1) return;
  if (g.windowDc && g.memoryDc) {
    // The strip covers drawnX and up to two columns left of it: 298 to 300 for drawnX 300, fewer
    // at the left edge.
    int left = std::max<int>(v.drawnX - 2, g.wave.left);
    EnterLock(BackBufferDcLock);
    EnterLock(MtDrawLock);
    LockedBitBlt(g.windowDc, left, g.wave.top + 1, v.drawnX - left + 1, g.clientBottom - g.wave.top - 1, g.memoryDc,
                 left, g.wave.top + 1, SRCCOPY);
    LeaveLock(MtDrawLock);
    LeaveLock(BackBufferDcLock);
  }
  v.drawnX = -1;
}
