// Hit testing of the MultiTrack's client area (see mt_mouse_geometry.h).
#include "editing/mt_mouse_geometry.h"
#include "editing/editing_services.h"

// Turns client points into an area, a row and area-relative coordinates, using the layout in
// MtView. HitTestMt picks the area and asks MtRowAtY for the row; the height check there also
// prevents a division by zero.
int MtRowAtY(int y) {
  const MtViewGeometry& g = MtView;
  if (g.rowHeight <= 0 || y < g.rowsTop || y >= g.rulerTop) return -1;
  const int visible = (y - g.rowsTop) / g.rowHeight;
  if (visible >= g.visibleRows) return -1;
  const int row = g.firstVisibleRow + visible;
  return row < kMtRowCount ? row : -1;
}

MtMouseHit HitTestMt(POINT p) {
  const MtViewGeometry& g = MtView;
  MtMouseHit h = {kMtAreaNone, p, -1};
  // The order of the tests matters: the button column wins at any height, then the bar above the
  // rows.
  if (p.x < g.buttonColumnWidth) {
    h.area = kMtAreaButtonColumn;
    h.local = {p.x, p.y - g.titleHeight};
  } else if (p.y < g.rowsTop) {
    h.area = kMtAreaButtonBar;
    h.local = {p.x - g.buttonColumnWidth, p.y - g.titleHeight};
  } else if (p.x < g.timeAreaX) {
    if (p.y >= g.rulerTop) {
      h.area = kMtAreaRulerPanel;
      h.local = {p.x - g.buttonColumnWidth, p.y - g.rulerTop};
    } else {
      h.area = kMtAreaTrackHeader;
      h.row = MtRowAtY(p.y);
      // rowY is indexed by position on screen, not by row number; without a row, local y becomes
      // 0.
      const int y = h.row >= 0 ? g.rowY[h.row - g.firstVisibleRow] : p.y;
      h.local = {p.x - g.buttonColumnWidth, p.y - y};
    }
  } else if (p.y >= g.rulerTop) {
    h.area = kMtAreaRuler;
  } else {
    h.area = kMtAreaRows;
    h.row = MtRowAtY(p.y);
  }
  return h;
}
