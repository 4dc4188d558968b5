// The MultiTrack's row height keys: rows 20 pixels taller or lower, or at
// the tallest or lowest height, with the window resized to whole rows (the
// bottom edge moves by the rows' change, within the working screen and never
// below the minimum window height). User-interface thread.
#pragma once
#include <cstdint>

void GrowMtRows();       // Page Up
void MaximizeMtRows();   // Ctrl+Page Up
void ShrinkMtRows();     // Page Down
void MinimizeMtRows();   // Ctrl+Page Down

// One page of rows down or up (the first visible row moves by the visible
// rows, within the 39); the WithHotTrack forms (Shift+Down and Shift+Up,
// Shift+wheel) move the HotTrack by the rows scrolled, so it keeps its line.
void PageMtRowsDown();
void PageMtRowsDownWithHotTrack();
void PageMtRowsUpWithHotTrack();

// Shift+Ctrl+Down / Shift+Ctrl+Up: the first track of the next / previous
// track group (inputs, Rtns, outputs, Control Track) shown at the top.
void ShowNextMtTrackGroup();
void ShowPreviousMtTrackGroup();

// The group buttons of the ruler's left panel (0 inputs, 1 Rtns, 2 outputs):
// the HotTrack's group first remembers its row and the Zoom and Exploded
// mixers' vertical scroll; another group's remembered scroll comes back; the
// group's first track goes to the top and becomes the HotTrack (with Alt the
// track at the group's remembered row, with Shift the next track of the
// group), and the mixers scroll to it.
void PressMtTrackGroupButton(int group);
struct MtTrackGroupMemory {
  int32_t row;              // HotTrack row last used in the group, -1 never
  int32_t zoomScroll;       // the Zoom mixer's vertical offset then, -1 never
  int32_t explodedScroll;   // the Exploded mixer's, -1 never
};
extern MtTrackGroupMemory MtGroupMemory[3];

// The track re-order drag (Shift+press on a track number): a row-sized focus
// rectangle follows the mouse up and down the number column, the rows scroll
// at the top and bottom edges, and the release moves the dragged track to
// the row under the mouse (the rows between close up), which becomes the
// HotTrack. The caller wrote the undo state and holds the capture.
void BeginMtTrackReorderDrag();
void StepMtTrackReorderDrag();
void EndMtTrackReorderDrag();
int MtTrackReorderDragRuns();
// The capture went elsewhere mid-drag: the outline and the confinement go,
// and the order stays as it was.
void CancelMtTrackReorderDrag();

// One row scrolled while a left-button drag is within 8 pixels of the rows'
// top or bottom edge: a running re-order drag counts it, an entry drag's
// outline is taken off and put back where the pointer now is, and with
// movePointer the pointer goes to the edge zone's inner boundary. 1 when the
// rows moved.
int ScrollMtUpAtEdge(int movePointer);
int ScrollMtDownAtEdge(int movePointer);
int MtVerticalEdgeAt(int y);   // -1 top zone, 1 bottom zone, 0 neither

// Horizontal paging while a left-button drag (or the press itself) is in the
// 20-pixel zone at the client's right edge or, once the view has moved, at
// the time area's left edge: the view moves by a fraction of its width (finer
// during a mark drag), the cursor lands on the zone's inner boundary (with
// movePointer the pointer too, so a held button keeps paging) and a dragged
// mark follows it. 1 when the view moved.
int MtEdgeZoneAt(int x);   // 1 right zone, -1 left zone, 0 neither
int PageMtRightAtEdge(int movePointer);
int PageMtLeftAtEdge(int movePointer);

// Right-button drag scrolling of the time area: StartMtDragScroll takes the
// mouse position as anchor and resumes DragFollowThread, whose steps
// (StepMtHorizontalDragScroll, StepMtVerticalDragScroll in
// editing_services.h) scroll by the mouse's distance from it until
// EndMtDragScroll. The first clear movement chooses the direction.
void StartMtDragScroll();
int MtDragScrollRuns();
void ScrollMtRight(int pixels);   // the cursor moves with the view
void ScrollMtLeft(int pixels);
