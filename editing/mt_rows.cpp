// Row height changes of the MultiTrack (see mt_rows.h).
#include "editing/mt_rows.h"
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <windows.h>
#include "editing/editing_services.h"
#include "editing/mt_zoom_and_marks.h"
#include "editing/multitrack_view.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "mixer/mixer_services.h"
#include "session/session_format.h"
#include "session/time_displays.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/window_helpers.h"
#include "shell/worker_threads.h"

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

// ---------------------------------------------------------------------------
// Horizontal scrolling: paging at the edges while the left button drags, and
// the right-button drag scrolling

namespace {

constexpr int kEdgeZone = 20;
constexpr SamplePosition kLastLeftSample = 0xF0000000u;

uint64_t SamplesPerPixel() { return MtView.samplesPerPixel ? MtView.samplesPerPixel : 1; }
int TimeAreaWidth() { return std::max(0, static_cast<int>(MtView.body.right - MtView.timeAreaX)); }

// The cursor readout, the mixer at the cursor and the Control Track entries there.
void ShowMovedCursor() {
  ShowCurrentTime(MtCursor, SessionSampleRate, 0, 0, 0);
  RefreshMixerFromAutomation(MtCursor, 0);
  SelectControlTrackEntriesAtPosition(MtCursor, 0);
}

void PutPointerAtX(int x) {
  POINT p = {0, 0};
  GetCursorPos(&p);
  POINT c = {x, 0};
  ClientToScreen(MtSurfaces.window, &c);
  SetCursorPos(c.x, p.y);
}

int PageMtAtEdge(bool right, int movePointer) {
  MtViewGeometry& g = MtView;
  if (!MtSurfaces.window) return 0;
  const bool markDrag = MtMarkedArea.markDragMode != 0;
  const uint64_t width = static_cast<uint64_t>(TimeAreaWidth()) * SamplesPerPixel();
  const uint64_t step = width / (static_cast<uint64_t>(std::max<int32_t>(1, Prefs.arrowScrollStep)) * (markDrag ? 4 : 1));
  if (right ? g.leftSample + width > kLastLeftSample : g.leftSample == 0) return 0;
  const int x = right ? g.body.right + 1 - kEdgeZone : g.timeAreaX + kEdgeZone - 1;
  BeginMtRedrawHold();
  g.leftSample = right ? static_cast<SamplePosition>(g.leftSample + step)
                       : static_cast<SamplePosition>(g.leftSample > step ? g.leftSample - step : 0);
  MtCursor = MtPendingCursor = std::min(MtPositionAtX(x), kLastLeftSample);
  if (movePointer) PutPointerAtX(x);
  RedrawMtEntries(-1, 0);
  FollowMtCursor();   // the line at the zone's inner boundary
  if (markDrag) DragMtMarkToCursor(IsKeyDown(VK_SHIFT), 0);
  EndMtRedrawHold();
  ShowMovedCursor();
  Sleep(20);   // paces the paging while the pointer stays in the zone
  return 1;
}

// Right-button drag scrolling: where it started and which directions are still open.
struct MtDragScrollState {
  std::atomic<int> horizontal{0}, vertical{0};
  POINT anchor = {0, 0};
} DragScroll;

POINT MouseInClient() {
  POINT p = {0, 0};
  GetCursorPos(&p);
  if (MtSurfaces.window) ScreenToClient(MtSurfaces.window, &p);
  return p;
}

void ScrollMtHorizontally(int pixels, bool right) {
  MtViewGeometry& g = MtView;
  const uint64_t samples = static_cast<uint64_t>(pixels) * SamplesPerPixel();
  uint64_t left = g.leftSample;
  if (right) {
    if (left + samples > kLastLeftSample) return;
    left += samples;
  } else {
    if (left == 0) return;
    left = left > samples ? left - samples : 0;
  }
  const int64_t moved = static_cast<int64_t>(left) - static_cast<int64_t>(g.leftSample);
  auto shift = [moved](SamplePosition p) {
    const int64_t q = static_cast<int64_t>(p) + moved;
    return static_cast<SamplePosition>(std::max<int64_t>(0, std::min<int64_t>(q, kLastLeftSample)));
  };
  g.leftSample = static_cast<SamplePosition>(left);
  MtCursor = shift(MtCursor);   // keeps its place on the screen
  MtPendingCursor = shift(MtPendingCursor);
  RedrawMtEntries(-1, 0);
  ShowCurrentTime(MtCursor, SessionSampleRate, 0, 0, 0);
}

}  // namespace

int MtEdgeZoneAt(int x) {
  if (x >= MtView.body.right - kEdgeZone) return 1;
  if (x >= MtView.timeAreaX && x < MtView.timeAreaX + kEdgeZone && MtView.leftSample > 0) return -1;
  return 0;
}

int PageMtRightAtEdge(int movePointer) { return PageMtAtEdge(true, movePointer); }
int PageMtLeftAtEdge(int movePointer) { return PageMtAtEdge(false, movePointer); }

void ScrollMtRight(int pixels) { ScrollMtHorizontally(pixels, true); }
void ScrollMtLeft(int pixels) { ScrollMtHorizontally(pixels, false); }

int MtDragScrollRuns() { return DragScroll.horizontal.load() || DragScroll.vertical.load(); }

void StartMtDragScroll() {
  const MtViewGeometry& g = MtView;
  if (MtDragScrollRuns() || !MtSurfaces.window) return;
  const POINT p = MouseInClient();
  if (p.x < g.timeAreaX) return;
  ClipCursorToClientRect(MtSurfaces.window, &g.timeArea);
  if (Shell.cursors[kCursorHVScroll]) SetCursor(Shell.cursors[kCursorHVScroll]);
  DragScroll.anchor = p;
  DragScroll.horizontal = 1;
  DragScroll.vertical = 1;
  ResumeWorkerThread(kDragFollowThread);
}

void StepMtHorizontalDragScroll() {
  if (!DragScroll.horizontal.load() || CurrentEngineState.load() != kEngineIdle) return;
  const POINT p = MouseInClient();
  POINT& a = DragScroll.anchor;
  if (DragScroll.vertical.load()) {
    if (std::abs(p.x - a.x) < 4) return;
    DragScroll.vertical = 0;   // the first clear movement decides
    a.x += p.x < a.x ? -4 : 4;
    SetMtCursorFromMouse();
    return;
  }
  const int d = std::abs(p.x - a.x);
  if (d == 0) return;
  const int pixels = d <= 100 ? d : 6 * d;
  if (p.x < a.x) ScrollMtLeft(pixels);
  else ScrollMtRight(pixels);
  Sleep(30);
}

void StepMtVerticalDragScroll() {
  if (!DragScroll.vertical.load()) return;
  const POINT p = MouseInClient();
  POINT& a = DragScroll.anchor;
  if (DragScroll.horizontal.load()) {
    if (std::abs(p.y - a.y) <= 3) return;
    DragScroll.horizontal = 0;
    a.y += p.y < a.y ? -4 : 4;
    return;
  }
  const int d = std::abs(p.y - a.y);
  if (d == 0) return;
  if (p.y < a.y) ScrollMtRowsUp();
  else ScrollMtRowsDown();
  const int pause = d < 4 ? 200 : 200 / (d / 4);
  if (pause >= 20) Sleep(pause);   // the farther the mouse, the faster the rows go
}

void EndMtDragScroll() {
  if (!MtDragScrollRuns()) return;
  ClipCursor(nullptr);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  DragScroll.horizontal = 0;
  DragScroll.vertical = 0;
  RequestWorkerThreadSuspend(kDragFollowThread);
}
