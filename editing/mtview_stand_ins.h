// What the MultiTrack view calls of Parts that are not built yet, with the
// names and signatures those Parts give. The bodies (mtview_stand_ins.cpp)
// do the least that is safe until the owning code lands: overlays draw
// nothing, nothing is armed or dragged, the grid leaves positions alone.
// Threads: as the owning Parts say; the overlays are called with the
// MultiTrack's back-buffer guard held (EdlLock, then BackBufferDcLock).
#pragma once
#include <windows.h>
#include <cstdint>
#include "session/sample_position.h"

// Track selection marks and SoftEdge lines (track selection Part).
void RedrawTrackSelectMarks();
void RedrawTrackSecondaryMarks();
void DrawSoftEdgeLines(int row, int blit);               // row, -1 all visible, -2 dirty rows
// Automation lines over the rows: a display row, above 37 all visible, -2 dirty; 0.
int DrawTrackAutomationLines(int row, int blit);
// Control Track cue strokes on the Control Track's row.
void DrawControlTrackRow(int blit);
// Snap-to-grid: how 0 next, 1-99 round with that threshold, 100 previous.
void SnapPositionToGrid(SamplePosition* position, int how);
// The SoundFile view hands its cursor back when it was opened from an MT entry.
void ReturnSoundFileCursorToMultiTrack();
// The two-digit load readouts of the button bar.
// Record arm of an input track (engine's record tracks).
int IsMtTrackRecordArmed(int track);
// Transport switch: a stopped run puts the cursor back at its start.
extern int32_t ReturnToStartFlag;
// A drag move of selected entries runs (the readout then shows the drag's own times).
extern int32_t MtSelectedEntriesDragMoving;

// Session model: the open session's name (SessionFileTitle, empty when none)
// and its load flags (SessionLoadFlags) are the session file code's.
#include "session/edl_file.h"
