// Zoom, cursor jumps and the marked area of the MultiTrack (see mt_zoom_and_marks.h).
#include "editing/control_track.h"
#include "editing/mt_zoom_and_marks.h"
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <vector>
#include "editing/editing_services.h"
#include "editing/multitrack_view.h"
#include "editing/mt_drag_drop.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "editing/mt_entry_edit_commands.h"
#include "editing/mt_entry_operations.h"
#include "engine/engine_services.h"
#include "session/session_format.h"
#include "session/session_records.h"
#include "session/time_base.h"
#include "session/time_displays.h"
#include "shell/critical_sections.h"
#include "shell/keyboard_hook.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/text_entry.h"

namespace {

// Turns zoom, cursor jump and mark commands into changes of the shared view, cursor and marked
// area, then brings the display into line. Zoom commands pass through ApplyZoom, which recentres
// the view on the cursor. Jumps set MtCursor and MtPendingCursor together and then refresh the
// time readout, mixer and Control Track selection. Mark commands change markIn and markOut first
// and then call ShowMarksChanged, which ends in DrawMtMarks. The marks are shown by inverting
// pixels, so the stored drawn rectangle must match what is inverted in the back buffer. The limit
// below caps computed positions.
constexpr SamplePosition kTimelineLimit = 0xF0000000u;

// Runs a zoom change: focus, the view centred on the cursor with a full
// redraw; a drop's rectangle comes off first and is drawn again for the new zoom.
void ApplyZoom(uint32_t spp, bool setsPlayStart) {
  // The drop rectangle is erased while the old zoom still holds, since its place depends on the
  // view. Redraws are held until zoom and position are both new, so no frame mixes the two.
  MtViewGeometry& g = MtView;
  if (MtSurfaces.window) SetFocus(MtSurfaces.window);
  EraseMtDropRect();
  BeginMtRedrawHold();
  // Callers may pass any value: the doubling in ZoomMtOut can overshoot when the zoom is not a
  // power of two, and 0 becomes 1, which keeps later divisions valid.
  g.samplesPerPixel = std::max(kMtMinZoom, std::min(kMtMaxZoom, spp));
  g.leftSample = 0xFFFFFFFFu;   // the centring always redraws
  CenterMtViewOnCursor();
  EndMtRedrawHold();
  // Close zooms, 1 to 63 samples per pixel, also move the play start to the cursor, but not when
  // the transport is set to return to its start. The two zoom-out commands pass false and leave it
  // alone.
  if (setsPlayStart && g.samplesPerPixel < 64 && !ReturnToStartFlag) MtPlay.playStart = MtCursor;
  if (MtDropState.active) DragOverMt();
}

// Inverts a rectangle of the current back buffer (caller holds the locks).
void Invert(int left, int top, int right, int bottom) {
  AssertLockHeld(BackBufferDcLock);
  if (right > left && bottom > top) PatBlt(MtBackDc(), left, top, right - left, bottom - top, DSTINVERT);
}

// Maps a sample to an x inside the time area, clamped at both edges. With leftSample 1000,
// timeAreaX 100 and 10 samples per pixel, sample 1500 gives 100 + 500 / 10 = 150. The early return
// keeps the unsigned subtraction from wrapping for marks left of the view.
int XOfMark(SamplePosition p) {
  const MtViewGeometry& g = MtView;
  const uint32_t spp = g.samplesPerPixel ? g.samplesPerPixel : 1;
  if (p < g.leftSample) return g.timeAreaX;
  const uint64_t x = g.timeAreaX + static_cast<uint64_t>(p - g.leftSample) / spp;
  return static_cast<int>(std::min<uint64_t>(x, static_cast<uint64_t>(std::max<LONG>(g.body.right, g.timeAreaX))));
}

// The cursor line is taken off before the blit and put back after it, so that the copied pixels do
// not leave a broken or doubled line.
void BlitMarks(const RECT& r) {
  if (r.right <= r.left) return;
  EraseMtCursorLine();
  BlitMtRect(&r, 0, 0);
  DrawMtCursorLine(-1);
}

void ShowMarksChanged() {
  RedrawMtMarks(1);
  ShowMarkedTime(SessionSampleRate, 0, 0, 0);
}

}  // namespace

void SetMtZoom(uint32_t spp) { ApplyZoom(spp, true); }
void ZoomMtIn() {
  if (MtView.samplesPerPixel > kMtMinZoom) ApplyZoom(MtView.samplesPerPixel / 2, true);
}
void ZoomMtInFull() {
  if (MtView.samplesPerPixel > kMtMinZoom) ApplyZoom(kMtMinZoom, true);
}
void ZoomMtOut() {
  if (MtView.samplesPerPixel < kMtMaxZoom) ApplyZoom(MtView.samplesPerPixel * 2, false);
}
void ZoomMtOutFull() {
  if (MtView.samplesPerPixel < kMtMaxZoom) ApplyZoom(kMtMaxZoom, false);
}

HMENU BuildSamplesPerPixelMenu(uint32_t checked) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  // Doubling from 1 to 0x200000 gives 22 items; the next value, 0x400000, ends the loop well
  // before 32 bits overflow.
  for (uint32_t z = kMtMinZoom; z <= kMtMaxZoom; z *= 2) {
    char text[48];
    std::snprintf(text, sizeof text, "Zoom: %u\tSamples/Pixel", z);
    // The id carries the zoom itself, so no lookup table is needed: zoom 64 has id 10064. The
    // larger ids exceed 16 bits and would not survive in a WM_COMMAND word, which is why
    // ShowMtZoomMenu takes the choice from the tracking call's return value.
    AppendMenuA(menu, MF_STRING | (z == checked ? MF_CHECKED : 0), kMtZoomMenuIdFirst + z, text);
  }
  return menu;
}

HMENU BuildMtZoomMenu() { return BuildSamplesPerPixelMenu(MtView.samplesPerPixel); }

void ShowMtZoomMenu() {
  POINT at = {0, 0};
  GetCursorPos(&at);
  const int chosen = TrackMtPopupMenu(BuildMtZoomMenu(), at);
  // The strict comparison rejects 0 and the bare base id, which would mean zoom 0.
  if (chosen > kMtZoomMenuIdFirst && static_cast<uint32_t>(chosen - kMtZoomMenuIdFirst) <= kMtMaxZoom)
    SetMtZoom(static_cast<uint32_t>(chosen - kMtZoomMenuIdFirst));
}

// The common path of the cursor jumps that recentre the view. The cursor is stored first because
// the centring and the calls after it work from the new position. Jumps that should not force
// centring use FollowCursorAfterJump instead.
void LocateMtCursorTo(SamplePosition target) {
  if (target > kTimelineLimit) target = kTimelineLimit;
  MtCursor = MtPendingCursor = target;
  CenterMtViewOnCursor();
  ShowCurrentTime(MtCursor, SessionSampleRate, 0, 0, 0);
  RefreshMixerFromAutomation(MtCursor, 0);
  SelectControlTrackEntriesAtPosition(MtCursor, 0);
}

void LocateMtCursorToZero() {
  // In SMPTE mode zero is the absolute start of the timeline; in the other modes it is the Zero
  // Locate Point. When the cursor is already there nothing runs, not even the centring.
  const SamplePosition target = TimeModeState.mode == kTimeModeSmpte ? 0 : ZeroLocatePoint;
  if (MtCursor != target) LocateMtCursorTo(target);
}
// Both commands of the Zero Locate Point: an undo step, the point, the
// readouts and rulers that count from it, and the MIDI module told.
static void MoveZeroLocatePoint(const char* undoLabel, SamplePosition point) {
  // Saved before the assignment so that the undo state holds the old point.
  SaveMtUndoState(undoLabel, 4);
  ZeroLocatePoint = point;
  RefreshTimeDisplaysNow();
  RedrawRulers();
  SessionModified = true;
  NotifyMidiModuleZeroLocate(point);
}
void SetZeroLocatePoint() { MoveZeroLocatePoint("_Set-Zero-Locate-Point", MtCursor); }
void ClearZeroLocatePoint() { MoveZeroLocatePoint("_Clear-Zero-Locate-Point", 0); }

// The entries' end, or the MIDI editing module's data end when it lies later.
void LocateMtCursorToEndOfData() {
  SamplePosition end = ComputeSequenceEnd(-1);
  ExtendEndByMidiModuleData(&end);
  LocateMtCursorTo(end);
}
void LocateMtCursorToMarkIn() {
  const MtMarkedAreaRecord& m = MtMarkedArea;
  // Equal marks mean there is no marked area, so the jump is refused instead of going to a
  // leftover position.
  if (m.markIn != m.markOut && MtCursor != m.markIn) LocateMtCursorTo(m.markIn);
}
void LocateMtCursorToMarkOut() {
  const MtMarkedAreaRecord& m = MtMarkedArea;
  if (m.markIn != m.markOut && MtCursor != m.markOut) LocateMtCursorTo(m.markOut);
}

// Refused in Select Mode and while the engine streams audio, except during plain MultiTrack play,
// where the mark is dropped on the fly. The cursor is snapped before it is read, so both marks are
// computed from the snapped position.
void SetMarkInAtCursor(int keepLength) {
  MtMarkedAreaRecord& m = MtMarkedArea;
  const bool playing = CurrentEngineState == kEngineMtPlay;
  if (MtSelectMode || (EngineStreamsAudio() && !playing)) return;
  SnapMtCursorForEdit();
  if (keepLength) {
    // Must run before markIn is overwritten, since the shift is cursor minus old markIn. With
    // marks 1000 and 3000 and the cursor at 1500, markOut becomes 3500. Signed 64-bit arithmetic
    // allows a move to the left.
    const int64_t moved = static_cast<int64_t>(m.markOut) + (static_cast<int64_t>(MtCursor) - m.markIn);
    m.markOut = static_cast<SamplePosition>(std::max<int64_t>(0, std::min<int64_t>(moved, kTimelineLimit)));
  }
  m.markIn = MtCursor;
  if (m.markOut < m.markIn) m.markOut = m.markIn;
  // During play a new area opens one sample long, whatever keepLength gave. That keeps it from
  // counting as empty, and mode 2 lets DragMtMarkToCursor carry markOut along until
  // SetMarkOutAtCursor ends it.
  if (playing) {
    m.markOut = m.markIn + 1;
    m.markDragMode = 2;
  }
  ShowMarksChanged();
}

// The counterpart of SetMarkInAtCursor, with the same refusals. During play it also ends the drag
// mode that setting the in mark began.
void SetMarkOutAtCursor(int keepLength) {
  MtMarkedAreaRecord& m = MtMarkedArea;
  const bool playing = CurrentEngineState == kEngineMtPlay;
  if (MtSelectMode || (EngineStreamsAudio() && !playing)) return;
  SnapMtCursorForEdit();
  if (playing) m.markDragMode = 0;
  if (keepLength) {
    // With marks 1000 and 3000 and the cursor at 2500, markIn becomes 500; at 1500 it would be
    // -500 and is held at 0, so the area gets shorter. No upper limit is needed here because
    // markIn is capped at markOut below.
    const int64_t moved = static_cast<int64_t>(m.markIn) + (static_cast<int64_t>(MtCursor) - m.markOut);
    m.markIn = static_cast<SamplePosition>(std::max<int64_t>(0, moved));
  }
  m.markOut = MtCursor;
  if (m.markIn > m.markOut) m.markIn = m.markOut;
  ShowMarksChanged();
}

// The question appears only when ask is set and Offset Mode is on; any answer but OK leaves marks
// and drawing untouched. Clearing moves markIn onto markOut, the form in which the other methods
// recognise an empty area.
void ClearMtMarks(int blit, int ask) {
  if (ask && OffsetMode &&
      ShowMessageBox(Shell.mainWindow,
                     "Offset Mode Is Active And Clearing The Marks Will Force An Update\nOn The Entire Track If You Apply The "
                     "Offset Changes.\nIs This OK?",
                     "WARNING!", MB_ICONQUESTION, kMbOkCancel, -1, -1) != kMbResultOk)
    return;
  EraseMtMarks(blit);
  MtMarkedArea.markIn = MtMarkedArea.markOut;
  ShowMarkedTime(SessionSampleRate, 0, 0, 0);
  QueueControllerOut(0, 0, 1022, 0);
}

// Draws the area and reports its state to the controller: 1021 when the marks differ, 1022 when
// they are equal. The comparison comes after DrawMtMarks because that call may collapse crossed
// marks.
void RedrawMtMarks(int blit) {
  DrawMtMarks(blit);
  QueueControllerOut(0, 0, MtMarkedArea.markIn != MtMarkedArea.markOut ? 1021 : 1022, 0);
}

void EraseMtMarks(int blit) {
  MtMarkedAreaRecord& m = MtMarkedArea;
  if (!MtSurfaces.bufferDc[0] || m.drawn.right <= m.drawn.left) return;
  // Copied because m.drawn is emptied before the blit needs the rectangle.
  const RECT r = m.drawn;
  {
    // EdlLock is taken before BackBufferDcLock, as in DrawMtMarks; reversing the order in one
    // place could deadlock. The pixels and m.drawn change under the same hold, so they stay in
    // step.
    EnterLock(EdlLock);
    EnterLock(BackBufferDcLock);
    Invert(r.left, r.top, r.right, r.bottom);
    m.drawn = {0, 0, 0, 0};
    LeaveLock(BackBufferDcLock);
    LeaveLock(EdlLock);
  }
  if (blit) BlitMarks(r);
}

void DrawMtMarks(int blit) {
  MtMarkedAreaRecord& m = MtMarkedArea;
  const MtViewGeometry& g = MtView;
  if (!MtSurfaces.bufferDc[0] || m.pageInProgress || MtSelectMode) return;
  if (HotTrackRow < g.firstVisibleRow || HotTrackRow >= g.firstVisibleRow + g.visibleRows) return;
  // An empty or crossed area is erased, and during a drag the resting mark is pulled to the
  // dragged one. Dragging markIn from 1000 to 5000 past a markOut of 3000 makes both 5000, and the
  // drag goes on from there.
  if (m.markIn >= m.markOut) {
    EraseMtMarks(blit);
    if (m.markDragMode == 1) m.markOut = m.markIn;
    if (m.markDragMode == 2) m.markIn = m.markOut;
    return;
  }
  const uint32_t spp = g.samplesPerPixel ? g.samplesPerPixel : 1;
  // Computed in 64 bits: at the widest zoom, 2048 pixels already span 2048 * 0x200000 = 2^32
  // samples, which would wrap to 0 in 32 bits.
  const uint64_t rightSample = g.leftSample + static_cast<uint64_t>(std::max<LONG>(0, g.body.right - g.timeAreaX)) * spp;
  if (m.markOut < g.leftSample || m.markIn >= rightSample) return;
  const int y = g.rowY[HotTrackRow - g.firstVisibleRow];
  const RECT want = {XOfMark(m.markIn), y + 4, XOfMark(m.markOut), y + g.rowHeight - 4};
  RECT changed = want;
  {
    EnterLock(EdlLock);
    EnterLock(BackBufferDcLock);
    RECT& d = m.drawn;
    // With nothing drawn, or the area drawn at another height, the old and new rectangles share no
    // strips, so the whole new area is inverted.
    if (d.right <= d.left || d.top != want.top || d.bottom != want.bottom) {
      if (d.right > d.left) Invert(d.left, d.top, d.right, d.bottom);   // another row: move it
      Invert(want.left, want.top, want.right, want.bottom);
    } else {
      // Only the strips between the old and the new edges change.
      if (d.right != want.right) Invert(std::min(d.right, want.right), want.top, std::max(d.right, want.right), want.bottom);
      // The two strips also work when old and new do not overlap. Going from 100-200 to 300-400
      // inverts 200-400 and then 100-300: 200-300 flips twice and is unchanged, 100-200 is
      // restored and 300-400 ends up inverted.
      if (d.left != want.left) Invert(std::min(d.left, want.left), want.top, std::max(d.left, want.left), want.bottom);
      UnionRect(&changed, &d, &want);
    }
    // Stored before the locks are released, so the next erase or draw starts from what is really
    // in the buffer.
    d = want;
    LeaveLock(BackBufferDcLock);
    LeaveLock(EdlLock);
  }
  if (blit) BlitMarks(changed);
}

int GotoLocatePoint(int index) {
  const bool shift = IsKeyDown(VK_SHIFT) != 0;
  // Shift wins when both keys are down, so a point is stored and not cleared.
  return GotoLocatePointWithKeys(index, shift, !shift && IsKeyDown(VK_CONTROL));
}

// Returns -1 for an index out of range or a jump to an unset point, and 0 otherwise, including
// when a streaming engine makes it ignore the jump.
int GotoLocatePointWithKeys(int index, bool shift, bool ctrl) {
  if (index < 0 || index >= kLocatePointCount) return -1;
  LocatePointRecord& t = LocatePointTable;
  if (shift) {
    t.position[index] = MtCursor;
    // The first four points are stored without asking for a name. For the others the position is
    // already in place, so cancelling the name prompt still keeps the new point.
    if (index > 3) RenameLocatePoint(index);
    SessionModified = true;
    return 0;
  }
  if (ctrl) {
    ClearLocatePoint(index);
    SessionModified = true;
    return 0;
  }
  const SamplePosition point = t.position[index];
  if (point == kNoPosition) return -1;
  // Target and follow-up are set before StopEngine, so they are ready whenever the stop completes.
  if (CurrentEngineState == kEngineMtPlay) {
    // Play goes on from the point: stop, then the follow-up moves the cursor there and plays.
    EngineControl.locateTarget = point;
    EngineControl.followUpArgument[0] = 0;
    PendingFollowUpAction = kFollowRestartPlay;
    StopEngine(kStopUser);
    return 0;
  }
  if (EngineStreamsAudio()) return 0;
  const SamplePosition before = MtCursor;
  // An Alt-click (Alt went down and no key since, as the keyboard hook
  // keeps it) marks the span of the jump; Alt+numpad is a key, and does not.
  const bool mark = HookAltAlone;
  if (mark) {
    // Used up here, so one Alt press marks one jump. The old area comes off the buffer unblitted,
    // and the new one is drawn after the jump, at the view's final position.
    HookAltAlone = false;
    EraseMtMarks(0);
    MtMarkedArea.markIn = std::min(before, point);   // the area the jump spans, either way
    MtMarkedArea.markOut = std::max(before, point);
  }
  LocateMtCursorTo(point);
  if (mark) ShowMarksChanged();
  return 0;
}

// ---------------------------------------------------------------------------
// Entry edges, fade edges and the entry marks

namespace {

// The HotTrack's entry list, null off the input tracks or without entries.
const MtEntry* HotTrackEntries(int* count) {
  // A HotTrackRow outside the table falls back to row 0. The display row is then translated
  // through MtTrackOrder, since rows can be arranged differently from tracks.
  const int row = HotTrackRow >= 0 && HotTrackRow < kMtRowCount ? HotTrackRow : 0;
  const MtEntry* list = MtTrackList(MtTrackOrder[row], count);
  return list && *count > 0 && list[0].kind != kEndRecord ? list : nullptr;
}

// Counts up to the end record or to count, whichever comes first, so a list without an end record
// is not overrun.
int EntryCount(const MtEntry* list, int count) {
  int n = 0;
  while (n < count && list[n].kind != kEndRecord) ++n;
  return n;
}

// The first entry whose end lies after p (n when none).
int FirstEndingAfter(const MtEntry* list, int n, SamplePosition p) {
  // An entry's end is exclusive and the list is taken to be in time order. For entries 100-200 and
  // 300-400, positions 200 and 250 both give index 1, and 400 gives 2, which is n.
  int i = 0;
  while (i < n && list[i].end <= p) ++i;
  return i;
}

SamplePosition FadeInEdge(const MtEntry& e) {
  // A negative soft edge counts as 0, and the result stops at the timeline start: start 100 with a
  // soft edge of 250 gives 0, where unsigned arithmetic would wrap to a huge position.
  const int64_t v = static_cast<int64_t>(e.start) - std::max<int32_t>(0, e.softEdgeIn);
  return static_cast<SamplePosition>(std::max<int64_t>(0, v));
}
SamplePosition FadeOutEdge(const MtEntry& e) {
  const uint64_t v = static_cast<uint64_t>(e.end) + static_cast<uint32_t>(std::max<int32_t>(0, e.softEdgeOut));
  return static_cast<SamplePosition>(std::min<uint64_t>(v, kTimelineLimit));
}

// Does the same follow-up as LocateMtCursorTo, but updates the cursor's place through
// UpdateMtCursorPosition instead of centring the view, and does not clamp the target.
void FollowCursorAfterJump(SamplePosition target) {
  MtCursor = MtPendingCursor = target;
  UpdateMtCursorPosition();
  ShowCurrentTime(MtCursor, SessionSampleRate, 0, 0, 0);
  RefreshMixerFromAutomation(MtCursor, 0);
  SelectControlTrackEntriesAtPosition(MtCursor, 0);
}

void MarkHotTrackEntry(bool withSoftEdges) {
  if (MtSelectMode) return;
  int count = 0;
  const MtEntry* list = HotTrackEntries(&count);
  if (!list) return;
  const int n = EntryCount(list, count);
  const int i = FirstEndingAfter(list, n, MtCursor);
  // A cursor in a gap or after the last entry leaves the marks as they are. A cursor exactly on an
  // entry's end no longer belongs to that entry.
  if (i >= n || MtCursor < list[i].start) return;
  MtMarkedAreaRecord& m = MtMarkedArea;
  m.markIn = withSoftEdges ? FadeInEdge(list[i]) : list[i].start;
  m.markOut = withSoftEdges ? FadeOutEdge(list[i]) : list[i].end;
  ShowMarksChanged();
}

}  // namespace

void LocateMtCursorToEntryEdge(int backward) {
  if (!EngineEditable()) return;
  if (HotTrackRow >= 0 && HotTrackRow < kMtRowCount && MtTrackOrder[HotTrackRow] == kControlTrack) {
    LocateToAdjacentControlTrackEntry(backward);   // the Control Track row: from cue to cue
    return;
  }
  int count = 0;
  const MtEntry* list = HotTrackEntries(&count);
  if (!list) return;
  const int n = EntryCount(list, count);
  const int e = FirstEndingAfter(list, n, MtCursor);
  const SamplePosition c = MtCursor;
  SamplePosition target;
  if (!backward) {
    if (e >= n) return;
    // From a gap the next edge is the coming entry's start; from inside or on a start it is that
    // entry's end. With entries 100-200 and 300-400, repeated jumps from 150 go to 200, 300 and
    // 400.
    target = c < list[e].start ? list[e].start : list[e].end;
  } else if (e < n && c > list[e].start) {
    target = list[e].start;
  } else {
    if (e == 0) return;
    const MtEntry& before = list[e - 1];
    // Reached from a gap, from an entry's start or from past the last entry. With entries 100-200
    // and 300-400, 300 goes back to 200 and 200 to 100. The equality test keeps the cursor from
    // sticking where two entries touch.
    target = c == before.end ? before.start : before.end;
  }
  if (target != c) FollowCursorAfterJump(target);
}

void LocateMtCursorToFadeEdge(int backward) {
  if (CurrentEngineState != kEngineIdle) return;
  int count = 0;
  const MtEntry* list = HotTrackEntries(&count);
  if (!list) return;
  const int n = EntryCount(list, count);
  const SamplePosition c = MtCursor;
  int e = FirstEndingAfter(list, n, c);
  // Past the last entry the last one is used, so its fade edges remain candidates.
  if (e >= n) e = n - 1;
  std::vector<SamplePosition> candidates;
  auto add = [&](int i) {
    if (i < 0 || i >= n) return;
    candidates.push_back(FadeInEdge(list[i]));
    candidates.push_back(FadeOutEdge(list[i]));
  };
  add(e);
  add(e + 1);
  // Earlier entries matter in both directions, because a long fade-out can reach beyond the
  // cursor. With the cursor at 150, an entry 0-100 with a soft edge of 80 still has an edge ahead
  // at 180. The walk ends after the first entry whose faded end lies behind the cursor.
  for (int i = e - 1; i >= 0; --i) {
    add(i);
    if (FadeOutEdge(list[i]) < c) break;
  }
  bool found = false;
  SamplePosition best = 0;
  for (SamplePosition p : candidates) {
    if (p > kTimelineLimit) continue;
    // Picks the nearest candidate strictly on the wanted side, so an edge at the cursor itself is
    // not chosen and repeated presses keep moving.
    if (backward ? p < c && (!found || p > best) : p > c && (!found || p < best)) {
      best = p;
      found = true;
    }
  }
  if (found) FollowCursorAfterJump(best);
}

void MarkMtEntryAtCursor() { MarkHotTrackEntry(false); }
void MarkMtEntryWithSoftEdges() { MarkHotTrackEntry(true); }

void MarkToEndOfData(int fromZero) {
  if (MtSelectMode) return;
  MtMarkedAreaRecord& m = MtMarkedArea;
  // The end comes from the entries alone, while LocateMtCursorToEndOfData also counts the MIDI
  // module's data. Sorting the pair below keeps the marks in order when the cursor is past the
  // end.
  const SamplePosition end = ComputeSequenceEnd(-1), from = fromZero ? 0 : MtCursor;
  m.markIn = std::min(from, end);
  m.markOut = std::max(from, end);
  ShowMarksChanged();
}

// ---------------------------------------------------------------------------
// The locate points menu and the names

void RenameLocatePoint(int index) {
  if (index < 0 || index >= kLocatePointCount) return;
  std::snprintf(PopupTitle, sizeof PopupTitle, "%s", "Re-Name Locate...");
  PopupPrompt[0] = 0;
  // The prompt works on shared popup buffers: PopupEditText carries the old name in and the typed
  // name out, so it must be filled before the call and read straight after it.
  std::snprintf(PopupEditText, kPopupEditTextSize, "%s", LocatePointTable.name[index]);
  POINT at = {0, 0};
  GetCursorPos(&at);
  RECT r = TextEntryRectAt({at.x + 2, at.y + 2}, 400, 80);
  if (PromptTextEntry(&r, Shell.mainWindow, kLocateNameBytes - 1, false) != kTextEntryOk) return;
  // Clears the whole fixed-size field, so a shorter name leaves no remains of the old one behind
  // its terminator.
  std::memset(LocatePointTable.name[index], 0, kLocateNameBytes);
  std::snprintf(LocatePointTable.name[index], kLocateNameBytes, "%s", PopupEditText);
  SessionModified = true;
}

// Menu text for one point, with the number counted from 1: index 4 reads "[Locate 05]". Position
// and name appear only when present, and the tab puts the name in the menu's right-hand column.
void FormatLocatePointItem(int index, char* text, size_t size) {
  const LocatePointRecord& t = LocatePointTable;
  const bool set = t.position[index] != kNoPosition;
  char name[kLocateNameBytes];
  std::snprintf(name, sizeof name, "%s", t.name[index]);
  char where[32] = "";
  if (set) FormatPositionText(t.position[index], where);
  if (name[0] && set) std::snprintf(text, size, "[Locate %02u] - [%s]\t%s", index + 1u, where, name);
  else if (name[0]) std::snprintf(text, size, "[Locate %02u] - \t%s", index + 1u, name);
  else if (set) std::snprintf(text, size, "[Locate %02u] - [%s]", index + 1u, where);
  else std::snprintf(text, size, "[Locate %02u]", index + 1u);
}

HMENU BuildLocatePointsMenu() {
  HMENU menu = CreatePopupMenu(), set = CreatePopupMenu(), clear = CreatePopupMenu(), rename = CreatePopupMenu();
  // If any of the four menus cannot be created, those that were are destroyed, since none has a
  // parent yet to free it.
  if (!menu || !set || !clear || !rename) {
    for (HMENU m : {menu, set, clear, rename})
      if (m) DestroyMenu(m);
    return nullptr;
  }
  char text[128];
  AppendMenuA(clear, MF_STRING, kLocateMenuClearAll, "Clear All");
  AppendMenuA(clear, MF_SEPARATOR, 0, nullptr);
  // The submenus begin at index 4. This also keeps the ids apart: Clear All is 15703, the place
  // index 3 would take, and the first single clear is 15704.
  for (int i = 4; i < kLocatePointCount; ++i) {
    FormatLocatePointItem(i, text, sizeof text);
    AppendMenuA(set, MF_STRING, kLocateMenuSetFirst + i, text);
    AppendMenuA(clear, MF_STRING, kLocateMenuClearFirst + i, text);
    AppendMenuA(rename, MF_STRING, kLocateMenuRenameFirst + i, text);
  }
  // Once attached, a submenu belongs to its parent, and destroying the main menu destroys it too.
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(set), "Set\t{Shift-Click}");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(clear), "Clear\t{Ctrl-Click}");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(rename), "Rename");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  for (int i = 0; i < kLocatePointCount; ++i) {
    FormatLocatePointItem(i, text, sizeof text);
    AppendMenuA(menu, MF_STRING, kLocateMenuGotoFirst + i, text);
  }
  return menu;
}

// Clear All is tested before the clear range because its id falls inside that range and would
// otherwise clear index 3. An id outside the known ranges, such as 0, does nothing.
void ChooseLocatePointsMenuItem(int id) {
  if (id >= kLocateMenuSetFirst && id < kLocateMenuSetFirst + kLocatePointCount) {
    OneShotShift = true;   // the point is stored, as by a Shift-click
    GotoLocatePoint(id - kLocateMenuSetFirst);
    OneShotShift = false;
  } else if (id == kLocateMenuClearAll) {
    ClearLocatePoint(-1);
  } else if (id >= kLocateMenuClearFirst && id < kLocateMenuClearFirst + kLocatePointCount) {
    ClearLocatePoint(id - kLocateMenuClearFirst);
  } else if (id >= kLocateMenuRenameFirst && id < kLocateMenuRenameFirst + kLocatePointCount) {
    RenameLocatePoint(id - kLocateMenuRenameFirst);
  } else if (id >= kLocateMenuGotoFirst && id < kLocateMenuGotoFirst + kLocatePointCount) {
    GotoLocatePoint(id - kLocateMenuGotoFirst);
  }
}

void ShowLocatePointsMenu(POINT screen) {
  ChooseLocatePointsMenuItem(TrackMtPopupMenu(BuildLocatePointsMenu(), screen));
}

// ---------------------------------------------------------------------------
// The mark drag in the ruler

namespace {

// Moves the dragged mark to the cursor; Shift moves the other by as much.
void MoveDraggedMark(bool keepLength) {
  MtMarkedAreaRecord& m = MtMarkedArea;
  const int64_t c = MtCursor;
  if (m.markDragMode == 1) {
    // The shift uses the old markIn, so the other mark moves first. With marks 1000 and 3000 and
    // the cursor at 1200, markOut becomes 3200. Without keepLength the marks may cross here;
    // DrawMtMarks then settles them by the drag mode.
    if (keepLength) m.markOut = static_cast<SamplePosition>(std::min<int64_t>(int64_t(m.markOut) + (c - m.markIn), kTimelineLimit));
    m.markIn = MtCursor;
  } else if (m.markDragMode == 2) {
    if (keepLength) m.markIn = static_cast<SamplePosition>(std::max<int64_t>(0, int64_t(m.markIn) + (c - m.markOut)));
    m.markOut = MtCursor;
  }
}

}  // namespace

void StartMtMarkDrag() {
  MtMarkedAreaRecord& m = MtMarkedArea;
  if (MtSelectMode) return;
  if (IsKeyDown(VK_CONTROL)) {
    MarkMtEntryAtCursor();
    return;
  }
  const bool shift = IsKeyDown(VK_SHIFT) != 0;
  // Tests what is on screen and not the marks, so an area too narrow to cover a pixel also starts
  // afresh. Both marks begin at the cursor, and mode 2 lets markOut follow the mouse.
  if (m.drawn.right <= m.drawn.left) {
    m.markIn = m.markOut = MtCursor;
    m.markDragMode = 2;
  } else {
    const SamplePosition c = MtCursor;
    // The differences are taken larger minus smaller because the positions are unsigned. With
    // marks 1000 and 3000 and the cursor at 1400, the distances are 400 and 1600, so markIn is
    // taken; a tie takes markOut.
    const uint32_t toIn = c > m.markIn ? c - m.markIn : m.markIn - c, toOut = c > m.markOut ? c - m.markOut : m.markOut - c;
    if (toIn < toOut) {
      m.markDragMode = 1;
      if (c == m.markOut) return;
    } else {
      m.markDragMode = 2;
      if (c == m.markIn) return;
    }
    MoveDraggedMark(shift);
  }
  ShowMarksChanged();
}

void DragMtMarkToCursor(int keepLength, int last) {
  MtMarkedAreaRecord& m = MtMarkedArea;
  if (!m.markDragMode) return;
  MoveDraggedMark(keepLength != 0);
  ShowMarksChanged();
  // Cleared after the drawing, because DrawMtMarks needs the mode to know which mark gives way if
  // this last move crossed them.
  if (last) m.markDragMode = 0;
}
