// The automation entries drawn over the MultiTrack rows as short coloured
// lines in the back buffer: one per entry, its height the value (or a fixed
// height for switches and settings), its slant the ramp of ramped
// parameters. Runs on the user-interface thread inside the MultiTrack
// drawing and from the automation writers; takes the back-buffer guard
// (EdlLock, BackBufferDcLock) and walks each list under TrackProcessLock.
#pragma once
#include <windows.h>
#include <cstdint>
#include "session/session_records.h"

// Pen groups of the lines.
enum AutomationLineGroup : int {
  kLineFaders = 0, kLineEq = 1, kLineSwitches = 2, kLineDynamics = 3, kLineAux = 4, kLineXy = 5, kLinePlugIn = 6,
  kLineOther = 7,
};
struct AutomationLineShape {
  int32_t group;   // AutomationLineGroup
  int32_t height;  // pixels above the line top
  int32_t ramp;    // 1 slanted over the slope width, 0 a tick
  int32_t slopeWidth;  // 1 the slope's width is used (else one sample)
};
// The group, height and shape of an entry of a channel type in a row of
// usable height t (the row height less 24): heights are v x 100 / (F / t)
// and the like, in integers (0 for t of 0 or less).
AutomationLineShape AutomationLineShapeOf(int channelType, int dataType, int32_t value, int32_t t);

// Where one list's lines go: an entry at position p is drawn at
// x = originX + (p - firstSample) / samplesPerPixel from y base up to
// top - height (t the usable height); entries before firstSample are
// skipped and the walk stops at the first x at or beyond right. dimmed
// takes each group's dimmed pen; filtered draws only the entries the
// data-type filter passes; otherSlopeWidth gives the other parameters (and
// the plug-in parameters) their slope width, as the Automation Gallery's
// preview draws them.
struct AutomationLinePlot {
  int32_t originX, right, base, top, t;
  SamplePosition firstSample;
  uint32_t samplesPerPixel;
  bool dimmed, filtered, otherSlopeWidth;
};
// Draws the lines of count entries (or up to an end record) into dc; an
// entry with the x and data type of the one before is not drawn again. The
// caller holds whatever lock guards the list; dc's pen is restored.
void DrawAutomationEntryLines(HDC dc, const AutomationEntry* list, int32_t count, int channelType,
                              const AutomationLinePlot& plot);
