// Snap-to-grid: the grid of each TimeMode (milliseconds from the Zero Locate
// Point, SMPTE frames, a note value of the tempo map, plain samples), the
// snap arithmetic, the grid editors and the plug-in service that sets the
// grid. The active size (Working.snapToGrid) is 0 while snap is off, else the
// grid value of the current TimeMode. User-interface thread.
#pragma once
#include <cstdint>
#include "session/time_base.h"

constexpr int kTempoGridNoteValues = 22;
constexpr int kTempoGridMenuFirst = 10000;   // popup ids 10000-10021
constexpr int32_t kTimeGridMax = 10000, kSmpteGridMax = 1000, kSamplesGridMax = 1000000;
constexpr int32_t kTempoGridMeasure = 20000;  // ticks value that stands for one measure

// Ticks at 2,400 per quarter of note-value index 0-21; -1 outside.
int32_t TempoGridTicksOfIndex(int index);
// The grid value of a TimeMode 0-3 (0 for another value).
int32_t GridValueOfMode(int mode);
// Limits a typed or handed grid value to its mode's range (0 gives 1).
int32_t ClampGridValue(int mode, int64_t value);
int SetGridModeAndValue(int snapOn, int mode, int value);
void GridSizeCommand();

// The popup that chooses the tempo grid; tests replace it. Returns the menu id or 0.
extern int (*TempoGridMenu)(int32_t currentTicks);
