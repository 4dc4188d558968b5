// Track selection (see track_selection.h).
#include "editing/track_selection.h"
#include "editing/editing_services.h"
#include "editing/mt_mouse_geometry.h"
#include "editing/mt_entry_operations.h"
#include "editing/multitrack_view.h"
#include "session/session_records.h"
#include "shell/preferences.h"
#include "shell/skin.h"
#include <algorithm>
#include "engine/engine_state.h"
#include "mixer/mixer_services.h"
#include "shell/critical_sections.h"
#include "shell/popups.h"

namespace {

struct PressState {
  int lastRow = -1;      // last row handled in this press, -1 after the release
  int pressed = 0;
  int anchorRow = -1;    // last row handled by the previous press
  bool alt = false;      // Alt read at the press
  bool inPress = false;  // a press in the number column runs (else a call is one plain click)
};
PressState Press;

int TrackOfRow(int row) { return row >= 0 && row < kMtRowCount ? MtTrackOrder[row] : -1; }

void ToggleRow(int row) {
  const int track = TrackOfRow(row);
  if (track < 0 || track >= kMtRowCount) return;
  int& flag = TrackSelectFlags.flag[track];
  flag = !flag;
  TrackSelectFlags.count += flag ? 1 : -1;
  if (TrackSelectFlags.count < 0) TrackSelectFlags.count = 0;
  InvertTrackSelectMark(row, 1);
}

RECT NumberBoxOfRow(int row) {
  const MtViewGeometry& g = MtView;
  const int v = row - g.firstVisibleRow;
  const int y = g.rowY[v];
  return {g.buttonColumnWidth + kTrackNumberBox.left, y + kTrackNumberBox.top, g.buttonColumnWidth + kTrackNumberBox.right,
          y + kTrackNumberBox.bottom};
}

bool RowVisible(int row) {
  const MtViewGeometry& g = MtView;
  return row >= g.firstVisibleRow && row < g.firstVisibleRow + g.visibleRows && row < kMtRowCount;
}

}  // namespace

void InvertTrackSelectMark(int row, int blit) {
  if (!RowVisible(row) || !MtSurfaces.bufferDc[0]) return;
  const RECT r = NumberBoxOfRow(row);
  EnterCriticalSection(&EdlLock);
  EnterCriticalSection(&BackBufferDcLock);
  InvertRect(MtBackDc(), &r);
  LeaveCriticalSection(&BackBufferDcLock);
  LeaveCriticalSection(&EdlLock);
  if (blit && MtSurfaces.window) InvalidateRect(MtSurfaces.window, &r, FALSE);
}

// Called with the back-buffer guard held, after the headers were drawn again.
void RedrawTrackSelectMarks() {
  if (!MtSurfaces.bufferDc[0]) return;
  for (int row = MtView.firstVisibleRow; RowVisible(row); row++) {
    const int track = TrackOfRow(row);
    if (track < 0 || !TrackSelectFlags.flag[track]) continue;
    const RECT r = NumberBoxOfRow(row);
    InvertRect(MtBackDc(), &r);
  }
}

int AnyTrackSelected() { return TrackSelectFlags.count > 0; }

void ClickTrackSelect(int row, int autoScroll) {
  if (row < 0 || row >= kMtRowCount) return;
  if (!Press.inPress) {
    // Not from the mouse: one toggle of the row.
    SetMtHotTrackRow(row, 1);
    ScrollMixerToChannel(MtTrackOrder[row], 0);
    ToggleRow(row);
    return;
  }
  if (row != Press.lastRow) {
    SetMtHotTrackRow(row, 1);
    ScrollMixerToChannel(MtTrackOrder[row], 0);
    ToggleRow(row);
    int anchor = -1;
    if (Press.alt && Press.anchorRow >= 0 && !Press.pressed) anchor = Press.anchorRow;
    else if (Press.pressed) anchor = Press.lastRow;
    if (!Press.pressed) Press.pressed = 1;
    if (anchor >= 0) {
      const int step = row > anchor ? 1 : -1;
      for (int r = anchor + step; r != row; r += step) ToggleRow(r);
    }
    Press.lastRow = row;
  }
  if (autoScroll) {
    POINT p = {0, 0};
    GetCursorPos(&p);
    if (MtSurfaces.window) ScreenToClient(MtSurfaces.window, &p);
    const int edge = MtView.titleHeight + 3;
    if (p.y < MtView.rowsTop + edge && MtView.firstVisibleRow > 0) {
      ScrollMtRowsUp();
      InvalidateRect(MtSurfaces.window, nullptr, FALSE);
    } else if (p.y > MtView.rulerTop - edge && MtView.firstVisibleRow + MtView.visibleRows < kMtRowCount) {
      ScrollMtRowsDown();
      InvalidateRect(MtSurfaces.window, nullptr, FALSE);
    }
  }
}

void EndTrackSelectPress() {
  if (Press.lastRow >= 0) Press.anchorRow = Press.lastRow;
  Press.lastRow = -1;
  Press.pressed = 0;
  Press.alt = false;
  Press.inPress = false;
}

void ClearTrackSelection() {
  for (int track = 0; track < kMtRowCount; track++) {
    if (!TrackSelectFlags.flag[track]) continue;
    TrackSelectFlags.flag[track] = 0;
    const int row = FindMtRowOfTrack(track);
    if (row < kMtRowCount) InvertTrackSelectMark(row, 1);
  }
  TrackSelectFlags.count = 0;
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

int HandleTrackSelectButtonDown(POINT client, WPARAM keys) {
  const MtMouseHit hit = HitTestMt(client);
  if (hit.area != kMtAreaTrackHeader || hit.row < 0 || (keys & (MK_SHIFT | MK_CONTROL))) return 0;
  if (!InMtRect(hit.local, kTrackNumberBox)) return 0;
  EndTrackSelectPress();
  Press.alt = IsKeyDown(VK_MENU) != 0;
  Press.inPress = true;
  ClickTrackSelect(hit.row, 0);
  if (MtSurfaces.window) SetCapture(MtSurfaces.window);
  return 1;
}

int HandleTrackSelectMouseMove(POINT client, WPARAM keys) {
  if (!Press.pressed || !(keys & MK_LBUTTON)) return 0;
  const int row = MtRowAtY(client.y);
  if (row >= 0) ClickTrackSelect(row, 1);
  return 1;
}

int HandleTrackSelectButtonUp() {
  if (!Press.pressed) return 0;
  EndTrackSelectPress();
  if (GetCapture() == MtSurfaces.window) ReleaseCapture();
  return 1;
}

int HandleTrackSelectRightButtonDown(POINT client) {
  const MtMouseHit hit = HitTestMt(client);
  if (hit.area != kMtAreaTrackHeader || hit.row < 0 || !InMtRect(hit.local, kTrackNumberBox)) return 0;
  ClearTrackSelection();
  return 1;
}

// ---------------------------------------------------------------------------
// SoftEdge lines over the entries

namespace {

COLORREF SoftEdgeLineColour(int track) {
  int texture = MtTrackTexture[track];
  if (texture < 0 || texture > 20) texture = 0;
  const SkinBitmap& b = SkinBitmaps[SkinTextureIndex(texture == 0 ? 1 : texture, AutomationMode ? 2 : 0)];
  int red = 128, green = 128, blue = 128;
  if (b.bits && b.height > 0) {   // the texture's top-left pixel; rows are bottom-up
    const uint8_t* p = b.bits + size_t(b.stride) * (b.height - 1);
    blue = p[0], green = p[1], red = p[2];
  }
  auto raise = [](int c) { return c >= 192 ? 255 : c + 64; };
  return RGB(raise(red), raise(green), raise(blue));
}

// A line from (x0, y0) to (x1, y1) in timeline-relative x (64-bit), cut at
// the time area's edges with its height there interpolated.
void ClippedLine(HDC dc, int64_t x0, int y0, int64_t x1, int y1) {
  const int64_t left = MtView.timeAreaX, right = MtView.body.right;
  if (x1 < left || x0 >= right || x1 <= x0) return;
  auto yAt = [&](int64_t x) { return static_cast<int>(y0 + (y1 - y0) * (x - x0) / (x1 - x0)); };
  const int64_t a = std::max(x0, left), b = std::min(x1, right - 1);
  MoveToEx(dc, static_cast<int>(a), yAt(a), nullptr);
  LineTo(dc, static_cast<int>(b), yAt(b));
}

int64_t XOf(int64_t position) {
  const int64_t spp = MtView.samplesPerPixel ? MtView.samplesPerPixel : 1;
  return MtView.timeAreaX + (position - static_cast<int64_t>(MtView.leftSample)) / spp;
}

}  // namespace

void DrawSoftEdgeLines(int row, int blit) {
  if (!Prefs.softEdgeDisplay || !MtSurfaces.bufferDc[0]) return;
  const MtViewGeometry& g = MtView;
  const int64_t spp = g.samplesPerPixel ? g.samplesPerPixel : 1;
  const int64_t rightPosition = static_cast<int64_t>(g.leftSample) + (g.body.right - g.timeAreaX) * spp;
  for (int r = g.firstVisibleRow; RowVisible(r); r++) {
    if (row >= 0 && r != row) continue;
    if (row == -2 && !MtDirtyRows[r]) continue;
    const int track = MtInputTrackOfRow(r);
    int count = 0;
    MtEntry* list = MtTrackList(track, &count);
    if (!list || count == 0) continue;
    const int top = g.rowY[r - g.firstVisibleRow] + 4, bottom = g.rowY[r - g.firstVisibleRow] + g.rowHeight - 5;
    HDC dc = MtBackDc();
    HPEN pen = CreatePen(PS_SOLID, 1, SoftEdgeLineColour(track));
    HGDIOBJ old = SelectObject(dc, pen);
    for (int i = 0; i < count; i++) {
      const MtEntry& e = list[i];
      const int64_t in = std::min<int64_t>(std::max(0, e.softEdgeIn), e.start);
      const int64_t out = std::min<int64_t>(std::max(0, e.softEdgeOut), e.end);
      if (static_cast<int64_t>(e.start) >= rightPosition + in) break;
      if (static_cast<int64_t>(g.leftSample) >= static_cast<int64_t>(e.end) + out) continue;
      if (in > 0) ClippedLine(dc, XOf(e.start - in), bottom, XOf(e.start + in), top);
      if (out > 0) {
        if (XOf(e.end - out) >= g.body.right) break;
        ClippedLine(dc, XOf(e.end - out), top, XOf(e.end + out), bottom);
      }
    }
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  if (blit) BlitMtRows(row);
}
