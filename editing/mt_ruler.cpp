// The MultiTrack's time ruler under the rows: ticks and labels in the
// current time mode (clock time and samples from the Zero Locate Point,
// SMPTE time absolute), with steps chosen by the zoom so that minor ticks
// stay at least 16 pixels apart and labels do not collide. Drawn into the
// back buffer under EdlLock and BackBufferDcLock.
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include "editing/editing_services.h"
#include "editing/multitrack_view.h"
#include "editing/ruler_modes.h"
#include "session/session_format.h"
#include "session/time_base.h"
#include "session/time_displays.h"
#include "shell/critical_sections.h"
#include "shell/shell_state.h"
#include "shell/skin.h"

namespace {

constexpr uint64_t kTimelineLimit = 0xF0000000u;

constexpr uint32_t kSampleMinor[22] = {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000,
                                       50000, 100000, 200000, 500000, 1000000, 2000000, 5000000, 10000000,
                                       20000000, 50000000, 100000000};
constexpr int kSamplePerMajor[22] = {10, 10, 10, 10, 10, 10, 10, 10, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
int ZoomIndex(uint32_t spp) {
  int z = 0;
  while (z < 21 && (1u << (z + 1)) <= spp) ++z;
  return z;
}

// One walk over the ticks: units of the mode, positions from a unit, labels.
struct TickWalk {
  int64_t firstUnit;      // a major tick at or before the left edge (below 0: the walk starts left of the timeline)
  uint64_t minorStep;     // units
  int perMajor;
  int minLabelDistance;   // pixels
  std::function<uint64_t(uint64_t)> position;   // unit -> samples
  std::function<void(uint64_t, char*, size_t)> label;
};

void DrawTicks(HDC dc, const TickWalk& w) {
  const MtViewGeometry& g = MtView;
  const uint32_t spp = g.samplesPerPixel ? g.samplesPerPixel : 1;
  const int b = g.body.bottom, H = g.rulerHeight, right = g.body.right;
  int lastLabel = 0;
  int count = 0;
  for (int64_t unit = w.firstUnit;; unit += static_cast<int64_t>(w.minorStep), ++count) {
    if (unit < 0) continue;   // ticks before the timeline's start only keep the count
    const uint64_t p = w.position(static_cast<uint64_t>(unit));
    if (p > kTimelineLimit) break;
    const int64_t x = p >= g.leftSample ? g.timeAreaX + static_cast<int64_t>((p - g.leftSample) / spp)
                                        : g.timeAreaX - static_cast<int64_t>((g.leftSample - p) / spp);
    if (x > right) break;
    int top = b - H + 26;
    if (count % w.perMajor == 0) {
      top = b - H + 24;
      if (x - lastLabel >= w.minLabelDistance) {
        top = b - H + 20;
        char text[48];
        w.label(p, text, sizeof text);
        TextOutA(dc, static_cast<int>(x) + 2, b - H + 4, text, static_cast<int>(strlen(text)));
        lastLabel = static_cast<int>(x);
      }
    }
    MoveToEx(dc, static_cast<int>(x), top, nullptr);
    LineTo(dc, static_cast<int>(x), b);
  }
}

// The point of the grid of step anchored at anchor at or before value; it
// lies before 0 when value is left of the grid's first point.
int64_t GridFloor(uint64_t value, uint64_t step, uint64_t anchor) {
  if (!step) return static_cast<int64_t>(value);
  const int64_t a = static_cast<int64_t>(anchor % step), s = static_cast<int64_t>(step);
  const int64_t d = static_cast<int64_t>(value) - a;
  return (d >= 0 ? d / s : -((-d + s - 1) / s)) * s + a;
}

// Tempo mode: the tempo map's grid from the Zero Locate Point, following its
// later entries; every label-step-th tick labelled, no label distance.
void DrawTempoTicks(HDC dc) {
  const MtViewGeometry& g = MtView;
  const uint32_t spp = g.samplesPerPixel ? g.samplesPerPixel : 1;
  const int b = g.body.bottom, H = g.rulerHeight, right = g.body.right;
  TempoRulerWalk w = {};
  const uint64_t leftOfClient = static_cast<uint64_t>(g.timeAreaX) * spp;
  w.leftEdge = g.leftSample > leftOfClient ? static_cast<SamplePosition>(g.leftSample - leftOfClient) : 0;
  w.skipBefore = w.leftEdge;
  w.origin = ZeroLocatePoint;
  w.samplesPerPixel = spp;
  w.followMap = true;
  WalkTempoRuler(w, [&](uint64_t p, bool major, const char* label) {
    const int64_t x = p >= g.leftSample ? g.timeAreaX + static_cast<int64_t>((p - g.leftSample) / spp)
                                        : g.timeAreaX - static_cast<int64_t>((g.leftSample - p) / spp);
    if (x > right) return false;
    const int top = major ? b - H + 20 : b - H + 26;
    if (major) TextOutA(dc, static_cast<int>(x) + 2, b - H + 4, label, static_cast<int>(strlen(label)));
    MoveToEx(dc, static_cast<int>(x), top, nullptr);
    LineTo(dc, static_cast<int>(x), b);
    return true;
  });
}

void DrawTicksOfMode(HDC dc) {
  const MtViewGeometry& g = MtView;
  const uint32_t spp = g.samplesPerPixel ? g.samplesPerPixel : 1;
  const uint32_t rate = SessionSampleRate ? SessionSampleRate : 44100;
  const int z = ZoomIndex(spp);
  const SamplePosition zero = ZeroLocatePoint;
  TickWalk w;
  switch (TimeModeState.mode) {
    case kTimeModeSamples: {
      w.minorStep = kSampleMinor[z];
      w.perMajor = kSamplePerMajor[z];
      w.firstUnit = GridFloor(g.leftSample, w.minorStep * w.perMajor, zero);
      w.minLabelDistance = 100;
      w.position = [](uint64_t u) { return u; };
      w.label = [zero](uint64_t p, char* t, size_t n) {
        if (p < zero) std::snprintf(t, n, "-:--:--");
        else std::snprintf(t, n, "%010u", static_cast<unsigned>(p - zero));
      };
      break;
    }
    case kTimeModeSmpte: {
      uint64_t s = 1;
      SmpteRulerStep(spp, rate, false, &s, &w.perMajor);
      w.minorStep = s;
      const uint64_t major = s * w.perMajor;
      w.firstUnit = static_cast<int64_t>(SamplesToSubframes(g.leftSample, rate) / major * major);
      w.minLabelDistance = 110;
      w.position = [rate](uint64_t u) -> uint64_t {
        return u > 0xFFFFFFFFu ? kTimelineLimit + 1 : SubframesToSamples(static_cast<uint32_t>(u), rate);
      };
      w.label = [rate](uint64_t p, char* t, size_t n) { FormatSmpteRulerLabel(static_cast<SamplePosition>(p), rate, 0, t, n); };
      break;
    }
    case kTimeModeTempo:
      DrawTempoTicks(dc);
      return;
    case kTimeModeTime:
    default: {
      uint64_t t = 1;
      TimeRulerStep(spp, rate, false, &t, &w.perMajor);
      w.minorStep = t;
      const uint64_t major = t * w.perMajor;
      uint64_t zeroMs = SamplesToMs(zero, rate);
      if (zero && MsToSamples(static_cast<uint32_t>(zeroMs), rate) != zero) ++zeroMs;
      w.firstUnit = GridFloor(SamplesToMs(g.leftSample, rate), major, zero ? zeroMs : 0);
      w.minLabelDistance = spp < 512 ? 110 : 60;
      w.position = [rate](uint64_t ms) -> uint64_t {
        return ms > 0xFFFFFFFFu ? kTimelineLimit + 1 : MsToSamples(static_cast<uint32_t>(ms), rate);
      };
      const bool fine = spp < 512;
      w.label = [zero, rate, fine](uint64_t p, char* t, size_t n) {
        if (p < zero) { std::snprintf(t, n, "-:--:--"); return; }
        FormatTimeRulerLabel(static_cast<SamplePosition>(p - zero), rate, fine, t, n);
      };
      break;
    }
  }
  DrawTicks(dc, w);
}

}  // namespace

void DrawMtTimeRuler(int blit) {
  if (!MtSurfaces.bufferDc[0]) return;
  RECT r = MtView.ruler;
  if (r.right <= r.left || r.bottom <= r.top) return;
  {
    EnterLock(EdlLock);
    EnterLock(BackBufferDcLock);
    HDC dc = MtBackDc();
    FillRect(dc, &r, SkinBrushes.timeRuler ? SkinBrushes.timeRuler : static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    if (Shell.smallFont) SelectObject(dc, Shell.smallFont);
    DrawTicksOfMode(dc);
    RestoreDC(dc, saved);
    LeaveLock(BackBufferDcLock);
    LeaveLock(EdlLock);
  }
  if (blit) BlitMtRect(&r, 0, 0);
}
