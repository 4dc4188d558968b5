// What the Zoom, Exploded and Wide mixer views share: their strip image
// and memory DC, the header band and name band drawing, the Zoom image's
// section positions and the Page Up / Page Down rule over them, the channel
// menu of the right-button hold, and the one-channel views' title and close box.
//
// Threads: the user-interface thread; the image is drawn under MixerPaintLock.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "mixer/strip_zone_tables.h"

// Skin index of a strip background: kind 0 Full, 1 Zoom, 2 Wide.
int MixerStripBackground(int kind, int type);
// The height of a mixer view's title bar (with a fallback before the skin's
// metrics exist).
int MixerViewTitleHeight();
// Width and height of a skin bitmap (with a fallback when the skin lacks it).
int MixerSkinWidth(int skin, int fallback);
int MixerSkinHeight(int skin, int fallback);
// The brush of the Full and Zoom mixers' current-strip markers: "Mixer Hot
// Channel Color".
HBRUSH MixerHotChannelBrush();

// Fills a view record at creation: strip kind 1 (Zoom, Exploded) or 2
// (Wide), the one-channel flag, its view state, and the Zoom strip's meter wells.
void InitMixerStripView(MixerStripView& v, int kind, bool oneChannel, MixerViewState* state, int header);
// The current strip a step of one (or a page of visible strips) gives from
// k with first visible strip f; *first becomes the first visible strip the
// step needs. -1 when the step does nothing.
int StepMixerStrip(int k, int f, int visible, bool right, bool page, int* first);

// Creates the view's 24-bit image of width x height once (and its memory DC
// with the mixer font); false when it cannot be made.
bool EnsureMixerStripImage(MixerStripView& v, int width, int height);
void ReleaseMixerStripImage(MixerStripView& v);
// Composes one strip at image x: the type's background, every control
// (PaintMixerStrip with the rebuild counter raised) and its meters.
void ComposeMixerStrip(MixerStripView& v, int view, int kind, int x, int slot);
// Copies the image from the view's vertical scroll into the strip area.
void ShowMixerStripImage(HDC dc, const MixerStripView& v, int width, int areaHeight, const RECT& client);
// Tiles "Mixer_Z_Client_Y" across the header below the title bar.
void TileMixerHeaderBand(HDC dc, int width, int top, int bottom);
// The channel's long name and, below it, its label, centred over [left, right).
void DrawMixerChannelNames(HDC dc, int channel, int left, int right, int top, int bottom);

// The scroll a section key gives (Page Down next, Page Up previous) for a
// channel type, the visible bottom d = scroll + visible height; -1 when
// the key does nothing.
int MixerSectionScroll(int type, int scroll, int visibleHeight, int imageHeight, bool next);

// The channel menu of a right-button hold at screen point (x, y): the 38
// strip positions, the checked one marked; left of the point (its right edge
// there) when the drag went left, else right of it. The chosen strip
// position, -1 none.
int ShowMixerChannelMenu(HWND owner, int x, int y, int checkedSlot, bool alignRight = false);

// The strip position a jump to the next (or previous) channel-type group
// gives from strip position `from` (first Rtn 24, first output 30); -1 when
// there is none.
int MixerTypeGroupJump(int from, bool next);

// Enter and Space as every mixer view takes them (record or play); false
// for another key.
bool RunMixerTransportKey(WPARAM key);
// The view's title bar with its close box and the title text up to `right`,
// in the active colour when the view has the focus; under MixerPaintLock.
void DrawMixerViewTitle(HWND window, HDC dc, const char* text, int right);
// Shows the window without activating it, or hides it.
void ShowMixerViewWindow(HWND window, bool shown);

// The right-button scroll drag of the Zoom and Exploded mixers: held
// 200 ms, the cursor confined to the strip area; the drag-follower thread
// decides the direction (5 pixels; the Zoom mixer's horizontal move opens
// its channel menu) and then rate-scrolls by the cursor's distance from
// the start every pass.
struct MixerScrollDrag {
  std::atomic<int32_t> active{0};
  std::atomic<int32_t> undecided{0};
  std::atomic<int32_t> vertical{0};
  POINT start = {};   // screen coordinates
};
constexpr UINT kMixerScrollVerticalMessage = WM_USER + 13;   // decided vertical: capture, cursor
constexpr UINT kMixerScrollChannelMenuMessage = WM_USER + 3;  // decided horizontal: wParam 1 right
constexpr UINT_PTR kMixerRightHoldTimer = 19;
void BeginMixerScrollDrag(HWND window, MixerScrollDrag& drag, const RECT& stripArea, bool decideDirection);
// A view's client rectangle: from the window rectangle being sized, less the
// frame (WM_SIZING), or else from the window itself.
RECT MixerViewClient(HWND window, const RECT* sizing, int frameX, int frameY);
// The close box at the right end of the title bar and the caption left of it.
void PlaceMixerViewTitleBoxes(const RECT& client, int titleHeight, RECT* closeBox, RECT* caption);

// The view's answer to kMixerScrollVerticalMessage: it takes the mouse with
// the vertical scroll cursor.
void TakeMixerVerticalScroll(HWND window);
// The view's answer to kMixerScrollChannelMenuMessage: the channel menu at
// the cursor on the side of the move; the strip position to go to, -1 when
// nothing is chosen or the choice is already the shown current strip.
int ChooseMixerScrollChannel(HWND window, MixerScrollDrag& drag, WPARAM wp, int firstVisibleStrip);
// Drag-follower thread: while undecided, posts one of the two messages to
// the window once the cursor has moved 5 pixels.
void DecideMixerScrollDirection(HWND window, MixerScrollDrag& drag);
// Drag-follower thread: the rate-scroll step (the cursor's distance from
// the start), 0 when none.
int MixerScrollStep(const MixerScrollDrag& drag);
// Ends the drag (clip, capture and cursor released, the thread asked to
// suspend); false when none ran.
bool EndMixerScrollDrag(HWND window, MixerScrollDrag& drag);

// The right button of a mixer view. A press makes the view the focused one;
// in the strip area during a zone drag it resets the zone; held 200 ms in
// the strip area it runs the view's hold (a scroll drag or the channel
// menu). The release ends a running scroll drag; else on the close box it
// toggles the lock (views that have one), on the name band it clears the
// strip selection, and in the strip area within 200 ms it runs the view's
// click.
struct MixerRightPress {
  int32_t pressed = 0;
  DWORD time = 0;
};
struct MixerRightButton {
  int view;                           // MixerViewKind
  MixerRightPress* press;
  MixerScrollDrag* scroll;            // null: the view has no scroll drag
  const RECT* closeBox;               // null: no lock on the close box
  int header;                         // client y where the strip area begins
  void (*hold)(HWND window);
  void (*endScroll)();                // ends the scroll drag and redraws what it hid
  void (*lockToggled)();
  void (*click)(HWND window, POINT p, WPARAM keys);
};
// WM_RBUTTONDOWN, the hold timer's WM_TIMER, WM_RBUTTONUP and
// WM_NCRBUTTONUP; true when the message was taken (WM_NCRBUTTONUP never is).
bool HandleMixerRightButton(HWND window, const MixerRightButton& b, UINT message, WPARAM wp, LPARAM lp);

// The cursor of a mixer view's client area (WM_SETCURSOR): left alone while a
// punch-out waits for its take (the wait cursor stays), during zone drags and
// knob rate drags; "VScrollCursor" during a vertical scroll drag,
// "LiveModeCursor" while Live Input runs, "SelectedChanCursor" while strips
// are selected; false where the class cursor applies.
bool SetMixerViewCursor(LPARAM lp, const MixerScrollDrag* scroll);

// The end of a drag erases a dynamics threshold overlay it drew.
void EndThresholdOverlay();

// A mouse point inside a rectangle (right and bottom exclusive).
inline bool MixerPointIn(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
inline POINT MixerPointOf(LPARAM lp) {
  return POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
}

// The strip-image row of a parameter's control in the tall strips of the
// Zoom and Exploded mixers: the top of the parameter's first zone in the Zoom
// zone table, or -1 when the channel type has no control for it.
int MixerControlRow(int channelType, int parameter);

// Repaints the label controls (input 105, Rtn 4 and 46, output 35) of the
// strips a view shows.
void RepaintMixerLabelAreas(int view);

// Every visible mixer view repaints its header (title, bands and the
// selection highlights), after the selection was cleared.
void RedrawMixerViewHeaders();

// A left press on the name band of the Exploded or Wide mixer: the cursor
// kept in the band, and one selection step on the shown strip (slot).
void SelectionStepOnShownStrip(HWND window, int slot);

// The selection gesture along the channel band of the Full and Zoom mixers:
// a press begins it (with Alt from the last anchor), each move with the
// button held takes a step (true while a gesture runs), the release ends it.
// edgeStep scrolls the view a strip left (-1) or right (+1) at its edges.
constexpr int kMixerEdgeBand = 10;
// The edge step of a left press or a held move at client x: +1 within the
// right band while strips lie beyond the last visible one, -1 within the left
// band while strips lie before the first, else 0.
int MixerEdgeStepDirection(int x, int clientRight, int first, int visible);
// A move with the left button held in the strip area: within an edge band
// the view steps (step(direction)), the cursor goes back 1 pixel inside the
// band and the step waits 50 ms. False when the point is in no band.
bool MixerHeldEdgeStep(HWND window, POINT p, int clientRight, int first, int visible, void (*step)(int direction));
void BeginMixerBandSelection(const MixerStripView& v, POINT p, void (*edgeStep)(int direction));
bool StepMixerBandSelection(const MixerStripView& v, POINT p, void (*edgeStep)(int direction));
void EndMixerBandSelection();

// The keys the mixer views share with the MultiTrack: Tab (entry edges, Ctrl
// automation entries) where the view has it, A (Automation Mode, Shift
// Disable Automation), L (Live Input), O (Offset Mode), and where the view has
// them numpad 1-9 (MultiTrack zoom, Ctrl amplitude zoom). True when taken.
bool RunMixerViewKey(WPARAM key, bool tab, bool numpad);
// Alt + numpad 0-9 (WM_SYSKEYDOWN): locate points 9, 0-8.
bool RunMixerViewSysKey(WPARAM key);
