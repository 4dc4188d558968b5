// The MultiTrack's horizontal zoom, the cursor jumps to zero, the end of
// data and the marks, and the marked area: setting the marks at the cursor
// and showing the area inverted on the HotTrack row of the back buffer.
// User-interface thread; the drawing takes EdlLock and BackBufferDcLock.
#pragma once
#include <windows.h>
#include <cstdint>
#include "session/sample_position.h"

constexpr uint32_t kMtMinZoom = 1;
constexpr uint32_t kMtMaxZoom = 0x200000;

void ZoomMtIn();
void ZoomMtInFull();
void ZoomMtOut();
void ZoomMtOutFull();
// Any value, kept within 1..0x200000 samples per pixel.
void SetMtZoom(uint32_t samplesPerPixel);
// The zoom menu at the mouse (a right click on a zoom button): the 22 zooms
// "Zoom: %u\tSamples/Pixel" (ids 10000 + the value), the current one checked.
constexpr int kMtZoomMenuIdFirst = 10000;
HMENU BuildMtZoomMenu();
// A zoom menu of "Zoom: N\tSamples/Pixel" for N = 1, 2, 4 ... kMtMaxZoom,
// with the id kMtZoomMenuIdFirst + N and `checked` (0: none) checked; the
// MultiTrack's and the SoundFile view's.
HMENU BuildSamplesPerPixelMenu(uint32_t checked);
void ShowMtZoomMenu();

// Cursor jumps: cursor and pending cursor, the view centred, the time shown,
// the mixer and the Control Track list follow the new position.
void LocateMtCursorTo(SamplePosition target);
void LocateMtCursorToZero();
void LocateMtCursorToEndOfData();
void LocateMtCursorToMarkIn();
void LocateMtCursorToMarkOut();

// Marks at the cursor; keepLength (Shift) moves the other mark by as much.
// The cursor to the previous / next entry edge, or fade edge (start less
// the SoftEdge-in, end plus the SoftEdge-out), on the HotTrack.
void LocateMtCursorToEntryEdge(int backward);
void LocateMtCursorToFadeEdge(int backward);
// The marks around the HotTrack's entry under the cursor (with its SoftEdges).
void MarkMtEntryAtCursor();
void MarkMtEntryWithSoftEdges();
// The marked area from the cursor (from 0 with fromZero) to the end of data;
// nothing in Select Mode.
void MarkToEndOfData(int fromZero);

// The locate points menu (at a screen point), its items and their choice.
constexpr int kLocateMenuGotoFirst = 15500, kLocateMenuRenameFirst = 15600, kLocateMenuClearFirst = 15700,
              kLocateMenuClearAll = 15703, kLocateMenuSetFirst = 15800;
HMENU BuildLocatePointsMenu();
void ChooseLocatePointsMenuItem(int id);
void ShowLocatePointsMenu(POINT screen);
// The name of a locate point (1-30 as 0-29), asked in a text entry.
void RenameLocatePoint(int index);

// The mark drag of the ruler: the first move with the button held takes the
// mark nearer to the cursor (or marks from the cursor when nothing is
// drawn; Ctrl marks the entry at the cursor); each move then sets it to the
// cursor, Shift keeping the marked length; the last one ends the drag.
void StartMtMarkDrag();
void DragMtMarkToCursor(int keepLength, int last);

void SetMarkInAtCursor(int keepLength);
void SetMarkOutAtCursor(int keepLength);
