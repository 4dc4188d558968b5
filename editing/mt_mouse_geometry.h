// Where a point of the MultiTrack's client area lies: the areas a click is
// classified into (button column, button bar, a track header, the ruler's
// left panel, the time area of the rows, the ruler), the origin each area's
// button rectangles are relative to, the display row under a y and the
// position under an x. Shared by every mouse command of the view (cursor,
// marks, the transport buttons, and the entry selection and moves).
#pragma once
#include <windows.h>
#include "session/sample_position.h"
#include "shell/keyboard_hook.h"

enum MtMouseArea : int {
  kMtAreaNone = 0,
  kMtAreaButtonColumn,   // origin (0, title height)
  kMtAreaButtonBar,      // origin (button column width, title height); the title bar above it too
  kMtAreaTrackHeader,    // origin (button column width, row y)
  kMtAreaRulerPanel,     // origin (button column width, ruler top)
  kMtAreaRows,           // the time area of the rows
  kMtAreaRuler,          // the time ruler
};

// The zones of the areas, relative to their origins; context help frames
// the rectangles the clicks test. The button bar:
constexpr RECT kStopButton = {136, 47, 164, 63};
constexpr RECT kPlayButton = {167, 47, 195, 63};
constexpr RECT kPlayMarkedButton = {198, 47, 226, 63};
constexpr RECT kLoopMarkedButton = {229, 47, 257, 63};
constexpr RECT kReturnToStartSwitch = {266, 47, 294, 63};
constexpr RECT kWaveformSwitch = {491, 36, 534, 63};
constexpr RECT kAutomationSwitch = {540, 36, 583, 63};
constexpr RECT kOffsetSwitch = {589, 36, 632, 63};
constexpr RECT kWaveformImage = {491, 36, 538, 66};
constexpr RECT kReturnToStartImage = {266, 47, 297, 66};
constexpr RECT kTimeReadout = {10, 6, 259, 39};
constexpr RECT kLocateMenuButton = {409, 46, 436, 66};
constexpr RECT kSelectModeSwitch = {442, 36, 485, 63};
constexpr RECT kSoloSwitch = {649, 4, 671, 20};
constexpr RECT kGridReadout = {6, 47, 127, 63};
// The sync switch is kMtSyncSwitchRect (editing/multitrack_view.h), where its images are drawn.
constexpr RECT kLocateButtons[4] = {{301, 46, 324, 66}, {328, 46, 351, 66}, {355, 46, 378, 66}, {382, 46, 405, 66}};
// The button column (relative to (0, title height)) and a track header.
constexpr RECT kLocatorButton = {1, 2, 30, 40};
constexpr RECT kLabelBox = {49, 6, 129, 26};
constexpr RECT kZeroButton = {162, 1, 172, 29};
constexpr RECT kRecordArmButton = {140, 3, 160, 19};
// The ruler's left panel.
constexpr RECT kZoomInButton = {5, 4, 48, 26};
constexpr RECT kZoomOutButton = {55, 4, 98, 26};
constexpr RECT kGroupButtons[3] = {{106, 2, 123, 29}, {127, 2, 146, 29}, {150, 2, 172, 29}};   // inputs, Rtns, outputs

struct MtMouseHit {
  MtMouseArea area;
  POINT local;           // the point relative to the area's origin
  int row;               // display row under the point (rows and headers), -1 none
};

MtMouseHit HitTestMt(POINT client);
// Display row under a client y, -1 when no visible row is there.
int MtRowAtY(int y);
// True when the point (relative to an area's origin) is inside r, the
// rectangles being inclusive of their left and top and exclusive of right and bottom.
inline bool InMtRect(POINT p, const RECT& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// An Alt-click the view acts on: the Alt press is no lone Alt any more, so
// releasing Alt does not hand the focus to the main window's menu bar.
inline void UseMtAltClick() { HookAltAlone = false; }
