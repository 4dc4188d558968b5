// The parts of the time rulers that the MultiTrack and the SoundFile view
// share: the clock-time tick step and label, the SMPTE tick step for a zoom and the SMPTE label, and the tempo
// ruler's walk over the tempo map (its grid for the zoom, the held-back first
// label, the labels in measures, beats and ticks). Each view draws the ticks
// in its own coordinates. Drawing threads of either view (reads the tempo
// map and the time base only).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include "session/sample_position.h"

// The time ruler's minor step in milliseconds for samples per pixel at rate,
// doubled until it spans 16 pixels, and the ticks per label; zoomed in, 1 and 1.
void TimeRulerStep(uint32_t samplesPerPixel, uint32_t rate, bool zoomedIn, uint64_t* stepMs, int* perLabel);
// "hh:mm:ss .mmm" of a sample count (fine), or "hh:mm:ss".
void FormatTimeRulerLabel(SamplePosition samples, uint32_t rate, bool fine, char* text, size_t size);
// The SMPTE minor step in subframes for samples per pixel at rate, doubled
// until it spans 16 pixels, and the ticks per label; zoomed in, 1 and 1.
void SmpteRulerStep(uint32_t samplesPerPixel, uint32_t rate, bool zoomedIn, uint64_t* stepSubframes, int* perLabel);
// "hh:mm:ss:ff .sf" of a position (the start offset added unless noOffset).
void FormatSmpteRulerLabel(SamplePosition position, uint32_t rate, int noOffset, char* text, size_t size);

struct TempoRulerWalk {
  SamplePosition leftEdge;      // the first position in view
  SamplePosition origin;        // position of tempo offset 0 (Zero Locate Point; 0 for a sound file)
  SamplePosition skipBefore;    // ticks before it are neither drawn nor counted
  uint32_t samplesPerPixel;
  bool followMap;               // the tempo map's later entries switch tempo, meter and grid
  bool zoomedIn;                // one tick per label
};
// Calls tick(position, major, label) for each tick in increasing position
// (label empty on minor ticks) until it returns false or the timeline ends.
void WalkTempoRuler(const TempoRulerWalk& walk, const std::function<bool(uint64_t, bool, const char*)>& tick);
