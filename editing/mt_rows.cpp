// Row height changes of the MultiTrack (see mt_rows.h).
#include "editing/mt_rows.h"
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <windows.h>
#include "editing/editing_services.h"
#include "editing/mt_drag_drop.h"
#include "editing/mt_selection.h"
#include "editing/mt_zoom_and_marks.h"
#include "editing/multitrack_view.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "session/session_format.h"
#include "session/time_displays.h"
#include "shell/critical_sections.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"
#include "shell/worker_threads.h"

namespace {

constexpr int kRowStep = 20;

// New row height h; the window's bottom moves by rowStep per visible row
// (limited as above), or by the rows' change in height when rowStep is kRowsChange.
constexpr int kRowsChange = 1 << 30;
void ResizeRows(int h, bool invalidate, int rowStep = kRowsChange) {
  MtViewGeometry& g = MtView;
  HWND w = MtSurfaces.window;
  if (!w) return;
  const int old = g.rowHeight;
  const int visible = g.visibleRows;
  BeginMtRedrawHold();
  SetMtRowHeight(h);   // clamped; the cursor line and the marks are erased there
  const int delta = (rowStep == kRowsChange ? g.rowHeight - old : rowStep) * visible;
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
  // A step clamped at the tallest rows grows the window by nothing: it keeps fewer rows.
  const bool clamped = MtView.rowHeight + kRowStep > MtView.maximumRowHeight;
  ResizeRows(MtView.rowHeight + kRowStep, true, clamped ? 0 : kRowStep);
}
void MaximizeMtRows() { ResizeRows(MtView.maximumRowHeight, false); }
void ShrinkMtRows() {
  if (MtView.rowHeight <= MtView.minimumRowHeight) return;
  ResizeRows(MtView.rowHeight - kRowStep, false, -kRowStep);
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

namespace {
// The rows scrolled (signed) by one page down or up.
int PageRows(bool down) {
  MtViewGeometry& g = MtView;
  const int visible = std::max(1, std::min(kMtRowCount, g.visibleRows));
  const int before = g.firstVisibleRow;
  if (down) g.firstVisibleRow = std::min(before + visible, kMtRowCount - visible);
  else g.firstVisibleRow = std::max(0, before - visible);
  if (g.firstVisibleRow == before) return 0;
  RedrawMtView();
  return g.firstVisibleRow - before;
}
void PageRowsWithHotTrack(bool down) {
  const int moved = PageRows(down);
  if (moved) SetMtHotTrackRow(std::max(0, std::min(kMtRowCount - 1, HotTrackRow + moved)), 1);
}
}  // namespace

void PageMtRowsDown() { PageRows(true); }
void PageMtRowsDownWithHotTrack() { PageRowsWithHotTrack(true); }
void PageMtRowsUpWithHotTrack() {
  if (HotTrackRow > 0) PageRowsWithHotTrack(false);
}

// The groups are judged by the HotTrack's display row, which is its track
// number in the default order: inputs 0-23, Rtns 24-29, outputs 30-37 and
// the Control Track 38.
void ShowNextMtTrackGroup() {
  if (HotTrackRow >= kMtRowCount - 1) return;
  ShowMtTrack(HotTrackRow < kFirstRtnTrack ? kFirstRtnTrack : HotTrackRow < kFirstOutputTrack ? kFirstOutputTrack : kControlTrack, 1);
}

void ShowPreviousMtTrackGroup() {
  ShowMtTrack(HotTrackRow > kFirstOutputTrack ? kFirstOutputTrack : HotTrackRow > kFirstRtnTrack ? kFirstRtnTrack : 0, 1);
}

MtTrackGroupMemory MtGroupMemory[3] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};

namespace {
constexpr int kGroupFirstTrack[3] = {0, 24, 30};
constexpr int kGroupEndTrack[3] = {24, 30, 38};   // one past the group's last track
constexpr int32_t kNeverStoredScroll = 4293;     // the mixers' scroll for a group never visited
int GroupOfTrack(int track) {
  for (int g = 0; g < 3; ++g)
    if (track >= kGroupFirstTrack[g] && track < kGroupEndTrack[g]) return g;
  return -1;
}
}  // namespace

void PressMtTrackGroupButton(int group) {
  if (group < 0 || group > 2) return;
  const int hotTrack = MtTrackOrder[HotTrackRow >= 0 && HotTrackRow < kMtRowCount ? HotTrackRow : 0];
  const int hotGroup = GroupOfTrack(hotTrack);
  if (hotGroup >= 0) MtGroupMemory[hotGroup] = {HotTrackRow, ZoomMixerView.verticalOffset, ExplodedMixerView.verticalOffset};
  const MtTrackGroupMemory& m = MtGroupMemory[group];
  if (hotGroup != group) {
    ExplodedMixerView.verticalOffset = m.explodedScroll >= 0 ? m.explodedScroll : kNeverStoredScroll;
    if (!ZoomMixerView.locked) {
      ZoomMixerView.verticalOffset = m.zoomScroll >= 0 ? m.zoomScroll : kNeverStoredScroll;
      if (Views.zoomMixer && IsWindowVisible(Views.zoomMixer)) RedrawZoomMixerStripImage();
    }
  }
  const int first = kGroupFirstTrack[group], last = kGroupEndTrack[group] - 1;
  int target = first;
  if (IsKeyDown(VK_MENU)) {
    if (m.row >= 0 && m.row < kMtRowCount) target = MtTrackOrder[m.row];
  } else if (IsKeyDown(VK_SHIFT)) {
    target = hotGroup == group && hotTrack < last ? hotTrack + 1 : first;   // from the last one back to the first
  }
  ShowMtTrack(target, 1);
  ScrollMixerToChannel(target, 1);
  FollowMtHotTrackWithMixers();   // no follow left pending; the solo follows when that is on
}

// The MultiTrack keeps one track order for all its views, so a template or
// a mixer reset finds no saved per-view order to bring back: the order shown
// stays as it is.
void RestoreMtTrackOrderForView() {}

void SetMtTrackOrderFromMixerOrder() {
  if (!Prefs.mixerOrderFollowsTracks) return;
  for (int r = 0; r < kMtRowCount; ++r) MtTrackOrder[r] = r;
  // Rows 0-37 take the strips' channels; row 38 keeps the Control Track.
  // A strip order that is not a permutation of the channels leaves the
  // default order, so that no track loses its row.
  bool seen[kMixerChannelCount] = {};
  for (int s = 0; s < kMixerChannelCount; ++s) {
    const int c = MixerStripOrder[s];
    if (c < 0 || c >= kMixerChannelCount || seen[c]) {
      for (int r = 0; r < kMtRowCount; ++r) MtTrackOrder[r] = r;
      break;
    }
    seen[c] = true;
    MtTrackOrder[s] = c;
  }
  RedrawMtView();
}

// ---------------------------------------------------------------------------
// The track re-order drag and the rows' edge scrolling during drags

namespace {

constexpr int kVerticalEdgeZone = 8;

struct MtReorderDragState {
  int32_t row = 0;           // visible row index + 1 of the row pressed; 0 = no drag
  int32_t scrollCount = 0;   // rows scrolled up (+1) or down (-1) since the press
  RECT focus = {0, 0, 0, 0}; // the outline on the window, left = right when not drawn
  int32_t lastY = 0;         // the mouse's y when the outline was last placed
} Reorder;

POINT MouseInClient() {
  POINT p = {0, 0};
  GetCursorPos(&p);
  if (MtSurfaces.window) ScreenToClient(MtSurfaces.window, &p);
  return p;
}

void InvertReorderFocus() {
  RECT& r = Reorder.focus;
  if (r.right <= r.left || !MtSurfaces.windowDc) return;
  EnterLock(MtDrawLock);
  DrawFocusRect(MtSurfaces.windowDc, &r);
  LeaveLock(MtDrawLock);
}
void RemoveReorderFocus() {
  InvertReorderFocus();
  Reorder.focus = {0, 0, 0, 0};
}

int ScrollRowAtEdge(bool up, int movePointer) {
  MtViewGeometry& g = MtView;
  if (up ? g.firstVisibleRow <= 0 : g.firstVisibleRow + g.visibleRows >= kMtRowCount) return 0;
  if (Reorder.row) Reorder.scrollCount += up ? 1 : -1;
  HideMtEntryDragOutline();
  if (up) ScrollMtRowsUp();
  else ScrollMtRowsDown();
  if (movePointer && MtSurfaces.window) {
    POINT s = {0, 0};
    GetCursorPos(&s);
    POINT c = {0, up ? g.timeArea.top + kVerticalEdgeZone - 1 : g.timeArea.bottom - (kVerticalEdgeZone - 1)};
    ClientToScreen(MtSurfaces.window, &c);
    SetCursorPos(s.x, c.y);
  }
  ShowMtEntryDragOutlineAtPointer();
  Sleep(40);   // paces the scrolling while the pointer stays in the zone
  return 1;
}

}  // namespace

int MtVerticalEdgeAt(int y) {
  if (y < MtView.timeArea.top + kVerticalEdgeZone) return -1;
  if (y >= MtView.timeArea.bottom - kVerticalEdgeZone) return 1;
  return 0;
}

int ScrollMtUpAtEdge(int movePointer) { return ScrollRowAtEdge(true, movePointer); }
int ScrollMtDownAtEdge(int movePointer) { return ScrollRowAtEdge(false, movePointer); }

int MtTrackReorderDragRuns() { return Reorder.row != 0; }

void BeginMtTrackReorderDrag() {
  const MtViewGeometry& g = MtView;
  if (Reorder.row || !MtSurfaces.window || g.rowHeight <= 0) return;
  const POINT p = MouseInClient();
  const int visible = (p.y - g.rowsTop) / g.rowHeight;
  if (p.y < g.rowsTop || visible >= g.visibleRows) return;
  Reorder = MtReorderDragState();
  Reorder.row = visible + 1;
  Reorder.lastY = p.y;
  SetCursor(LoadCursorA(nullptr, IDC_SIZENS));
  Reorder.focus = {g.buttonColumnWidth, g.rowY[visible], g.body.right, g.rowY[visible] + g.rowHeight};
  InvertReorderFocus();
  const RECT column = {g.buttonColumnWidth + 8, g.rowsTop + 4, g.buttonColumnWidth + 36, g.rulerTop - 4};
  ClipCursorToClientRect(MtSurfaces.window, &column);
}

void StepMtTrackReorderDrag() {
  if (!Reorder.row) return;
  RECT r = Reorder.focus;
  InvertReorderFocus();
  POINT p = MouseInClient();
  const int edge = MtVerticalEdgeAt(p.y);
  if (edge < 0) ScrollMtUpAtEdge(1);
  else if (edge > 0) ScrollMtDownAtEdge(1);
  p = MouseInClient();
  OffsetRect(&r, 0, p.y - Reorder.lastY);
  Reorder.lastY = p.y;
  Reorder.focus = r;
  InvertReorderFocus();
}

void CancelMtTrackReorderDrag() {
  if (!Reorder.row) return;
  RemoveReorderFocus();
  ClipCursor(nullptr);
  Reorder = MtReorderDragState();
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

void EndMtTrackReorderDrag() {
  if (!Reorder.row) return;
  RemoveReorderFocus();
  ClipCursor(nullptr);
  const MtViewGeometry& g = MtView;
  const POINT p = MouseInClient();
  const int source = std::max(0, std::min(kMtRowCount - 1, g.firstVisibleRow + Reorder.scrollCount + Reorder.row - 1));
  const int under = g.rowHeight > 0 ? (p.y - g.rowsTop) / g.rowHeight : 0;
  const int visible = std::max(0, std::min(g.visibleRows - 1, p.y < g.rowsTop ? 0 : under));
  const int target = std::max(0, std::min(kMtRowCount - 1, g.firstVisibleRow + visible));
  Reorder = MtReorderDragState();
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  // The dragged track is taken out, the rows between close up towards where
  // it was, and it goes in at the target row.
  const int32_t track = MtTrackOrder[source];
  if (source < target) std::copy(MtTrackOrder + source + 1, MtTrackOrder + target + 1, MtTrackOrder + source);
  else std::copy_backward(MtTrackOrder + target, MtTrackOrder + source, MtTrackOrder + source + 1);
  MtTrackOrder[target] = track;
  if (!SetMtHotTrackRow(target, 0)) {   // the row shows another track now
    RefreshFxPatchLists(MtTrackOrder[target]);
    NotifyFxHotTrackChanged(MtTrackOrder[target]);
  }
  RedrawMtView();
  SetMixerOrderToMTTrackOrder();
  ScrollMixerToChannel(MtTrackOrder[HotTrackRow], 0);
  SessionModified = true;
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
  EraseMtDropRect();
  HideMtEntryDragOutline();
  BeginMtRedrawHold();
  g.leftSample = right ? static_cast<SamplePosition>(g.leftSample + step)
                       : static_cast<SamplePosition>(g.leftSample > step ? g.leftSample - step : 0);
  MtCursor = MtPendingCursor = std::min(MtPositionAtX(x), kLastLeftSample);
  if (movePointer) PutPointerAtX(x);
  MtMarkedArea.pageInProgress = markDrag;   // a dragged mark is drawn once it has followed
  RedrawMtEntries(-1, 0);
  FollowMtCursor();   // the line at the zone's inner boundary
  MtMarkedArea.pageInProgress = 0;
  if (markDrag) DragMtMarkToCursor(IsKeyDown(VK_SHIFT), 0);
  EndMtRedrawHold();
  ShowMtEntryDragOutlineAtPointer();
  ShowMovedCursor();
  Sleep(20);   // paces the paging while the pointer stays in the zone
  return 1;
}

// Right-button drag scrolling: where it started and which directions are still open.
struct MtDragScrollState {
  std::atomic<int> horizontal{0}, vertical{0};
  POINT anchor = {0, 0};
} DragScroll;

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
  EraseMtDropRect();   // a drop's feedback waits for the end of the scrolling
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
  if (MtDropState.active && MtSurfaces.window) {
    // The drop goes on: its capture and cursor back, and a move where the
    // mouse is now brings its feedback back.
    SetCapture(MtSurfaces.window);
    if (Shell.cursors[kCursorDragDrop]) SetCursor(Shell.cursors[kCursorDragDrop]);
    Sleep(20);
    const POINT p = MouseInClient();
    const WPARAM keys = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) ? MK_LBUTTON : 0;
    PostMessageA(MtSurfaces.window, WM_MOUSEMOVE, keys, MAKELPARAM(p.x, p.y));
  }
}
