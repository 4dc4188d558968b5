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
