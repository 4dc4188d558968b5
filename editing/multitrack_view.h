// The MultiTrack view's window, its two screen-sized back buffers and the
// drawing that other code calls after it changes the session: rows, track
// headers, entry boxes, the HotTrack highlight, the cursor line, the
// one-row scroll, the redraw holds and the time panel that the time readouts
// draw into. The geometry, track order, cursor and HotTrack records are
// declared in editing_services.h; what is here is the view's own state.
//
// Threads. The view is drawn by the user-interface thread, DragFollowThread
// (drag scrolling), DeferredWorkThread (deferred page redraws) and
// PlayDisplayThread (the play cursor). Locks, always taken in this order:
//   EdlLock          while an entry list is walked (the disk thread and the
//                    edits change the lists under it);
//   BackBufferDcLock every use of a back buffer, its memory DC or the skin
//                    DC: drawing, copies out of it and the buffer switch of
//                    the one-row scroll;
//   MtDrawLock       every use of the window DC and the cursor line and
//                    redraw-hold state.
// A thread that holds a later lock never waits for an earlier one. The
// readouts of the time panel use DCs of their own under TimeReadoutLock.
#pragma once
#include <windows.h>
#include <cstdint>
#include "editing/editing_services.h"

// Window, DCs and the two back buffers; handles live as long as the window.
struct MtSurfaceRecord {
  HWND window;                // Views.multiTrack
  HDC windowDc;               // the class's own DC
  HDC bufferDc[2];            // memory DCs with the DIB sections selected
  HBITMAP buffer[2];          // 24-bit bottom-up DIB sections, working-screen sized
  HGDIOBJ bufferOld[2];       // what the memory DCs held before
  uint8_t* bufferBits[2];
  int32_t bufferStride;       // bytes a row
  int32_t bufferWidth, bufferHeight;
  int32_t current;            // 0 or 1: the buffer all drawing goes to (switched under BackBufferDcLock)
  HDC skinDc;                 // memory DC that skin bitmaps are selected into for copying
  HDC readoutDc[2];           // time-panel DCs of the user-interface thread [0] and PlayDisplayThread [1]
  HDC readoutGlyphDc[2];      // their LED glyph memory DCs
};
extern MtSurfaceRecord MtSurfaces;
inline HDC MtBackDc() { return MtSurfaces.bufferDc[MtSurfaces.current]; }


// Track kinds by number; the bounds are the session layout's (24, 30, 38).
enum MtTrackKind : int32_t { kMtKindInput = 0, kMtKindRtn = 1, kMtKindOutput = 2, kMtKindControl = 3 };
MtTrackKind MtKindOfTrack(int32_t track);


// Where the time readouts go: boxes in client coordinates of the MultiTrack
// (inside the top button bar), set by the layout.
struct TimePanelRecord {
  RECT currentBox, markedBox, modeCaptionBox, statusCaptionBox;
  HDC dc[2];          // user-interface thread [0], PlayDisplayThread [1]
  HDC glyphDc[2];
};
extern TimePanelRecord TimePanel;
// Restores a box of the time panel from the button-bar bitmap (surface 0 or
// 1, under TimeReadoutLock), so that a shorter text leaves nothing behind.
void RestoreTimePanelBox(int surface, const RECT* box);
// Draws a caption centred in its box on the panel (user-interface thread, TimeReadoutLock).
void DrawTimePanelCaption(const RECT* box, const char* text);

// Button-bar rectangles of the readouts, relative to (button column width,
// title height); the skin's button bar draws its LED windows there.
constexpr RECT kMtCurrentTimeBox = {12, 6, 212, 31};
constexpr RECT kMtModeCaptionBox = {8, 33, 216, 46};
constexpr RECT kMtMarkedTimeBox = {270, 7, 430, 24};
// The MT-Load (engine CPU) and Src-Load (read-ahead) readouts' windows on the
// button bar, the skin's; their two digits start 2 pixels inside.
constexpr RECT kMtLoadBox = {472, 5, 498, 27};
constexpr RECT kMtSrcLoadBox = {534, 5, 560, 27};
constexpr RECT kMtStatusCaptionBox = {266, 28, 434, 41};

// Painting (user-interface thread).
void PaintMultiTrackWindow(HDC dc);
// The title DrawMultiTrackTitle draws: the session's name, rate, bits and dither.
void FormatMultiTrackTitle(char* text, size_t size);
// The note the title bar shows at its right end while the track marks decide
// which tracks play and render ("Only Selected Tracks Play / Mix: 1, 3"),
// drawn in its own colour; empty while every track takes part.
void FormatMultiTrackSelectionNote(char* text, size_t size);
constexpr COLORREF kMtSelectionNoteColour = RGB(255, 140, 60);
void DrawMtLatchedButtons();
// Restores a rectangle of the button bar (relative to its origin) to its
// released image, then draws the latched switches again.
void RedrawMtButtonBarRect(const RECT& r);
// Runs one of the view's popup menus at a screen point, the popup-menu flag
// set while it is open; the menu is destroyed and pending mouse messages are
// dropped afterwards. The chosen id, 0 when none.
int TrackMtPopupMenu(HMENU menu, POINT screen);
// The solo indicator on the button bar: pressed, or the bar's own image.
void DrawMtSoloIndicator(int pressed);
// The Stop button on the button bar: its pressed image, or the bar's own.
void DrawMtStopButton(int pressed);
// The sync switch on the button bar (relative to its origin): its click and its images.
constexpr RECT kMtSyncSwitchRect = {649, 36, 671, 52};
// Click feedback on a button of the button column (r relative to (0, title height)).
void FlashMtButtonColumnRect(const RECT& r);
// The same for a button of the ruler's left panel (r relative to (button column width, ruler top)).
void FlashMtRulerPanelRect(const RECT& r);
// A zoom button of the ruler panel drawn pressed until the left button's release.
void PressMtZoomButton(const RECT& r, int zoomIn);
// After a HotTrack change: the mixer views scroll to its channel and the
// solo follows when that is on (the release of a key or button, a wheel step).
void FollowMtHotTrackWithMixers();
// One display row: header, entries, highlight; blit copies the row to the window.
void DrawMtRow(int row, int blit);
// One entry of the row's track (index into its list).
void DrawMtEntry(int row, int entry, int blit);
void DrawMtTrackLabel(int track, int blit);
void BlitMtRows(int row);                        // -1 time area, a display row, -2 dirty rows
void DrawMtHotTrackHighlight(int blit);
void EraseMtHotTrackHighlight(int blit);
void FollowMtCursor();
// 1 when the HotTrack changed; row -1 takes the row under the mouse.
int SetMtHotTrackRow(int row, int draw);
void ResetMtTrackOrder();
void ScrollMtRowsDown();
void ScrollMtRowsUp();
// Window sizing: the height a dragged frame snaps to (whole rows, 1..39).
int MtSnappedWindowHeight(int proposedHeight);
// The position under a client x; kNoPosition when it would lie past the timeline end.
SamplePosition MtPositionAtX(int x);
