// Row height changes of the MultiTrack (see mt_rows.h).
#include "editing/mt_rows.h"
#include <algorithm>
#include <windows.h>
#include "editing/editing_services.h"
#include "editing/multitrack_view.h"
#include "engine/engine_stop.h"
#include "shell/shell_state.h"
#include "shell/window_helpers.h"

namespace {

constexpr int kRowStep = 20;

// New row height h; the window's bottom moves by delta (limited as above).
void ResizeRows(int h, bool invalidate) {
  MtViewGeometry& g = MtView;
  HWND w = MtSurfaces.window;
  if (!w) return;
  const int old = g.rowHeight;
  const int visible = g.visibleRows;
  BeginMtRedrawHold();
  SetMtRowHeight(h);   // clamped; the cursor line and the marks are erased there
  const int delta = (g.rowHeight - old) * visible;
  RECT r, client;
  GetWindowRect(w, &r);
  GetClientRect(w, &client);
  const int frame = (r.bottom - r.top) - client.bottom;   // the frame the window really has
  int bottom = r.bottom + delta;
  if (delta > 0) {
    const int screenBottom = Shell.screen.workTop + Shell.screen.height - Shell.screen.taskBarHeight;
    bottom = std::min(bottom, std::max<int>(r.bottom, screenBottom));
  }
  bottom = std::max<int>(bottom, r.top + g.minimumHeight);
  const int rowHeight = g.rowHeight > 0 ? g.rowHeight : 1;
  int rows = (bottom - g.rulerHeight - g.rowsTop - frame - r.top) / rowHeight;
  rows = std::max(1, std::min(kMtRowCount, rows));
  const int height = frame + rows * rowHeight + g.rulerHeight + g.rowsTop;
  SetWindowPos(w, nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  LayoutMultiTrackView(nullptr);
  DrawAllMtRows(1, 0);
  if (invalidate) InvalidateRect(w, nullptr, FALSE);
  EndMtRedrawHold();
  UpdateAllViews();
}

}  // namespace

void GrowMtRows() {
  if (MtView.rowHeight >= MtView.maximumRowHeight) return;
  ResizeRows(MtView.rowHeight + kRowStep, true);
}
void MaximizeMtRows() { ResizeRows(MtView.maximumRowHeight, false); }
void ShrinkMtRows() {
  if (MtView.rowHeight <= MtView.minimumRowHeight) return;
  ResizeRows(MtView.rowHeight - kRowStep, false);
}
void MinimizeMtRows() { ResizeRows(MtView.minimumRowHeight, false); }

void ShowMtTrack(int track, int toTop) {
  const int row = FindMtRowOfTrack(track);
  if (row >= kMtRowCount || row == HotTrackRow) return;
  MtViewGeometry& g = MtView;
  const int visible = std::max(1, std::min(kMtRowCount, g.visibleRows));
  const int before = g.firstVisibleRow;
  if (toTop) {
    g.firstVisibleRow = std::min(row, kMtRowCount - visible);
  } else if (row < g.firstVisibleRow) {
    g.firstVisibleRow = row;
  } else if (row >= g.firstVisibleRow + visible) {
    g.firstVisibleRow = row - visible + 1;
  }
  if (toTop || g.firstVisibleRow != before) RedrawMtView();
  SetMtHotTrackRow(row, 1);
}

// The groups are judged by the HotTrack's display row, which is its track
// number in the default order: inputs 0-23, Rtns 24-29, outputs 30-37 and
// the Control Track 38.
void ShowNextMtTrackGroup() {
  if (HotTrackRow >= kMtRowCount - 1) return;
  ShowMtTrack(HotTrackRow < 24 ? 24 : HotTrackRow < 30 ? 30 : 38, 1);
}

void ShowPreviousMtTrackGroup() {
  ShowMtTrack(HotTrackRow > 30 ? 30 : HotTrackRow > 24 ? 24 : 0, 1);
}
