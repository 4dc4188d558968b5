// Select Mode, the entry selection, entry moves and copies, the slide (see
// mt_selection.h).
#include "editing/control_track.h"
#include "editing/mt_selection.h"
#include <algorithm>
#include <cstdio>
#include "editing/entry_properties_menu.h"
#include "editing/mt_drag_drop.h"
#include "editing/mt_entry_operations.h"
#include "editing/mt_keys_and_mouse.h"
#include "editing/mt_mouse_geometry.h"
#include "editing/mt_rows.h"
#include "editing/multitrack_view.h"
#include "editing/select_groups.h"
#include "editing/track_header_menu.h"
#include "editing/track_selection.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/ram_preload.h"
#include "mixer/mixer_services.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/region_table.h"
#include "engine/rate_helpers.h"
#include "session/session_format.h"
#include "session/session_records.h"
#include "session/sound_file_table.h"
#include "session/time_displays.h"
#include "shell/critical_sections.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"

// Where the next range selection starts: SelectMtEntryAtPointer reads rangeStart for Alt without
// Shift and lastSelected otherwise. Clearing the selection or selecting everything puts these
// starting values back.
MtSelectionAnchorRecord MtSelectionAnchor = {0, 0, 0, -1};
// Shared by mouse drags and keyboard moves. The conflict check and the move take their input from
// here, not from arguments, so earlier, amount, startRow, copy and overwrite must be set before
// either is called.
MtEntryDragStateRecord MtEntryDragState = {};
MtSlideStateRecord MtSlideState = {};
// Last pointer place in client coordinates. Each mouse handler stores it first, because the
// selection, drag and slide functions read it here instead of taking a point.
POINT MtPointer = {0, 0};

namespace {

// The smaller rectangle is what a press is tested against; the larger one is what gets repainted
// when the mode goes off.
constexpr RECT kSelectSwitch = {442, 36, 485, 63};
constexpr RECT kSelectImage = {442, 36, 489, 66};
// Limit for outline coordinates. At one sample per pixel a late position would lie billions of
// pixels to the right, so XOfPosition cuts it to this range on both sides.
constexpr int kOutlineMaxX = 30000;

// Modifier keys: a mouse message's own flags while one is handled, else the
// keyboard. A message carries no Alt: it is asked for the first time a
// handler needs it (so a pending one-shot Alt is used only by a message that
// reads it) and kept for the rest of the message.
struct HeldKeys {
  bool fromMessage = false;
  bool shift = false, ctrl = false;
  int alt = -1;   // -1 not asked yet
};
HeldKeys Keys;
// While a message is handled, a key other than Shift or Control is taken to be Alt, so pass only
// VK_SHIFT, VK_CONTROL or VK_MENU.
bool Held(int vk) {
  if (!Keys.fromMessage) return IsKeyDown(vk) != 0;
  if (vk == VK_SHIFT) return Keys.shift;
  if (vk == VK_CONTROL) return Keys.ctrl;
  if (Keys.alt < 0) Keys.alt = IsKeyDown(VK_MENU) != 0;
  return Keys.alt != 0;
}
// Scope guard: Held answers from the message's flags as long as this object lives. The former keys
// are saved, not just cleared, so that a handler run inside another one gives the outer message
// its own flags back.
struct MessageKeys {
  HeldKeys saved;
  MessageKeys(WPARAM mk) : saved(Keys) {
    Keys.fromMessage = true;
    Keys.shift = (mk & MK_SHIFT) != 0;
    Keys.ctrl = (mk & MK_CONTROL) != 0;
    Keys.alt = -1;
  }
  ~MessageKeys() { Keys = saved; }
};

// Written on entering Select Mode and read on leaving it, so that a grid snap that was already on
// before the mode stays on after it.
int32_t SnapWasOnBeforeSelectMode = 0;

bool IsControlRow(int row) { return row >= 0 && row < kMtRowCount && MtTrackOrder[row] == kControlTrack; }
int ClampRow(int row) { return std::max(0, std::min(kMtRowCount - 1, row)); }

// An x left of the time area gives 0, not the view's left sample. The sum is made in 64 bits and
// capped. With timeAreaX 100, leftSample 48000 and 256 samples per pixel, x 110 gives 48000 + 10 *
// 256 = 50560.
SamplePosition PositionAtX(int x) {
  const MtViewGeometry& g = MtView;
  if (x < g.timeAreaX) return 0;
  const uint64_t spp = g.samplesPerPixel ? g.samplesPerPixel : 1;
  const uint64_t p = g.leftSample + static_cast<uint64_t>(x - g.timeAreaX) * spp;
  return static_cast<SamplePosition>(std::min<uint64_t>(p, 0xFFFFFFFFu));
}
// The inverse of PositionAtX, but one pixel covers samplesPerPixel samples, so going to x and back
// can lose up to samplesPerPixel - 1 samples. Keep exact positions in samples and use the x for
// drawing.
int XOfPosition(SamplePosition p) {
  const MtViewGeometry& g = MtView;
  const int64_t spp = g.samplesPerPixel ? g.samplesPerPixel : 1;
  const int64_t x = g.timeAreaX + (static_cast<int64_t>(p) - g.leftSample) / spp;
  return static_cast<int>(std::max<int64_t>(-kOutlineMaxX, std::min<int64_t>(x, kOutlineMaxX)));
}
// rowY is indexed by the place on screen, not by the row: with firstVisibleRow 3, row 5 reads
// rowY[2]. A row scrolled out of view gives -1, which callers must handle.
int RowY(int row) {
  const MtViewGeometry& g = MtView;
  const int v = row - g.firstVisibleRow;
  return v >= 0 && v < g.visibleRows && v < kMtRowCount ? g.rowY[v] : -1;
}

// Row and position of the pointer (or the HotTrack and the MT cursor).
void PointerPlace(int fromPointer, int* row, SamplePosition* position) {
  // A pointer above or below the rows falls back to the hot track, while the position still comes
  // from its x.
  if (fromPointer) {
    const int r = MtRowAtY(MtPointer.y);
    *row = r >= 0 ? r : HotTrackRow;
    *position = PositionAtX(MtPointer.x);
  } else {
    *row = HotTrackRow;
    *position = MtCursor;
  }
}

// The bounds test lets callers pass a row they computed, such as a source row plus the move's row
// delta.
void MarkRow(int row) {
  if (row >= 0 && row < kMtRowCount) MtDirtyRows[row] = 1;
}
// The cursor line runs across the rows, so it is taken off before the first row is painted and put
// back after the last. With no row marked it is left alone.
void RedrawMarkedRows() {
  bool any = false;
  for (int r = 0; r < kMtRowCount; r++) any = any || MtDirtyRows[r];
  if (!any) return;
  EraseMtCursorLine();
  for (int r = 0; r < kMtRowCount; r++)
    if (MtDirtyRows[r]) RedrawEditedMtRow(r);
  DrawMtCursorLine(-1);
}

// The key entry is a copy of the values, not a reference into the list. It survives changes to the
// table, but whoever moves the entry must shift the copy too, as the drop and the keyboard move
// do.
void SetKeyEntry(const MtEntry& e, int row) {
  MtKeyEntry.start = e.start;
  MtKeyEntry.end = e.end;
  MtKeyEntry.offset = e.offset;
  MtKeyEntry.row = row;
}
// The -1 offset also matters: HandleMtSelectionSysKey takes a negative offset as no point to align
// to.
void ClearKeyEntry() { MtKeyEntry = {kNoPosition, kNoPosition, -1, -1}; }
bool HasKeyEntry() { return MtKeyEntry.row >= 0 && MtKeyEntry.start != kNoPosition; }

// The first entry whose end lies after the position, or -1.
int EntryEndingAfter(MtEntry* list, int count, SamplePosition position) {
  // The end is exclusive: for an entry from 100 to 200, position 199 finds it and position 200
  // does not. The entry found may begin after the position, so callers test its start as well.
  for (int i = 0; i < count; i++)
    if (list[i].end > position) return i;
  return -1;
}

uint32_t EntryLength(const MtEntry& e) { return e.end - e.start; }

// ---------------------------------------------------------------------------
// The drag outline, drawn with inverted pixels on the window.

void InvertOutline() {
  // Everything here inverts pixels, so a second call with the same outline restores the window.
  // The outline, pointerOffset and the row area must therefore not change between drawing and
  // erasing.
  const MtEntryDragStateRecord& d = MtEntryDragState;
  HWND w = MtSurfaces.window;
  if (!w) return;
  HDC dc = GetDC(w);
  if (!dc) return;
  RECT r = d.outline;
  if (r.right > r.left && r.bottom > r.top) DrawFocusRect(dc, &r);
  const int top = MtView.rowsTop, height = MtView.rulerTop - MtView.rowsTop;
  PatBlt(dc, r.left, top, 1, height, DSTINVERT);
  // On an outline one pixel wide both lines would fall on the same column, and the second would
  // undo the first.
  if (r.right - 1 != r.left) PatBlt(dc, r.right - 1, top, 1, height, DSTINVERT);
  // In Select Mode a third line shows where inside the entry the pointer took hold.
  if (MtSelectMode) PatBlt(dc, r.left + d.pointerOffset, top, 1, height, DSTINVERT);
  ReleaseDC(w, dc);
}
// The flag is needed because inverting an outline that is not on screen would draw it instead of
// removing it.
void EraseOutline() {
  if (!MtEntryDragState.outlineDrawn) return;
  InvertOutline();
  MtEntryDragState.outlineDrawn = 0;
}
void DrawOutline() {
  InvertOutline();
  MtEntryDragState.outlineDrawn = 1;
}

// Confines the pointer to the constraint mode's line, or frees it.
void ConfinePointer(int mode) {
  HWND w = MtSurfaces.window;
  if (!w || mode == kDragFree) {
    ClipCursor(nullptr);
    return;
  }
  // Starts from the whole row area, which is what kDragBoth keeps. The two constrained modes then
  // shrink it to a line one pixel high or one pixel wide through the press point.
  RECT r = MtView.timeArea;
  r.top = MtView.rowsTop;
  r.bottom = MtView.rulerTop;
  if (mode == kDragTimeOnly) r.top = MtEntryDragState.pressY, r.bottom = r.top + 1;
  if (mode == kDragTrackOnly) r.left = MtEntryDragState.pressX, r.right = r.left + 1;
  POINT a = {r.left, r.top}, b = {r.right, r.bottom};
  // ClipCursor works in screen coordinates, the view in client ones.
  ClientToScreen(w, &a);
  ClientToScreen(w, &b);
  RECT s = {a.x, a.y, b.x, b.y};
  ClipCursor(&s);
}

// Shift holds the drag to time, Control to the track direction, and both together allow both.
// Neither gives kDragFree, with which no drag starts.
int ModeOfKeys(bool shift, bool ctrl) {
  return shift && ctrl ? kDragBoth : shift ? kDragTimeOnly : ctrl ? kDragTrackOnly : kDragFree;
}

// The place of the outline for the drag's new start on the row.
void PlaceOutline(int row) {
  // Changes only the stored rectangle. On screen it must be erased before this call and drawn
  // after it. The left side is cut at the time area, so for an entry that begins before the view
  // it is not the entry's true start.
  MtEntryDragStateRecord& d = MtEntryDragState;
  const int y = RowY(row);
  const int left = std::max<int>(MtView.timeAreaX, XOfPosition(d.newStart));
  const int right = std::min<int>(kOutlineMaxX, XOfPosition(d.newStart + d.length));
  // A row that is out of view puts the outline at the top of the row area, and the width is kept
  // to at least one pixel.
  d.outline = {left, (y >= 0 ? y : MtView.rowsTop) + 4, std::max(left + 1, right),
               (y >= 0 ? y : MtView.rowsTop) + MtView.rowHeight - 4};
}

// ---------------------------------------------------------------------------
// The conflict check

constexpr uint64_t kNone = ~0ull;
// What surrounds a wanted start on one track. blockerEnd counts only when inside is set. nextStart
// left at kNone means nothing follows, so a test against it can't report a collision.
struct DestinationGap {
  bool inside = false;
  uint64_t blockerEnd = 0, nextStart = kNone, nextEnd = kNone, previousEnd = 0;
};

// In a move the selected entries leave their places and can't block one another. In a copy they
// stay, so every entry counts as an obstacle.
bool IsFixed(const MtEntry& e, bool copy) { return copy || e.selected != 1; }

// Relies on the list being in time order. With fixed entries 100-200 and 500-600, position 250
// gives previousEnd 200, nextStart 500 and nextEnd 600. Position 150 gives inside with blockerEnd
// 200, and nextStart is again 500.
DestinationGap FindDestinationGap(int track, uint64_t position, bool copy) {
  DestinationGap g;
  int count = 0;
  MtEntry* list = MtTrackList(track, &count);
  int found = -1, previous = -1;
  for (int i = 0; list && i < count; i++) {
    if (!IsFixed(list[i], copy)) continue;
    if (list[i].end > position) { found = i; break; }
    previous = i;
  }
  g.previousEnd = previous >= 0 ? list[previous].end : 0;
  if (found < 0) return g;
  const MtEntry& f = list[found];
  if (position < f.start) {
    g.nextStart = f.start;
    g.nextEnd = f.end;
    return g;
  }
  g.inside = true;
  g.blockerEnd = f.end;
  for (int i = found + 1; i < count; i++)
    if (IsFixed(list[i], copy)) {
      g.nextStart = list[i].start;
      g.nextEnd = list[i].end;
      break;
    }
  return g;
}

// 1 after the warning when a moved entry would land on a row that shows no input track.
int CheckMoveTracks() {
  // Reads rowDelta, earlier and amount, so all three must be set before the call. It changes no
  // entry, which lets callers give up the move on a 1 without undoing anything.
  const MtEntryDragStateRecord& d = MtEntryDragState;
  const int delta = d.rowDelta;
  for (int row = 0; row < kMtRowCount; row++) {
    int count = 0;
    MtEntry* list = MtTrackList(MtInputTrackOfRow(row), &count);
    for (int i = 0; list && i < count; i++) {
      if (list[i].selected != 1) continue;
      if (MtInputTrackOfRow(row + delta) < 0) {
        ShowWarning("Track Conflict... Move Cancelled!\n\nOne Or More Entries Are Destined For An Illegal Track!");
        return 1;
      }
      // One selected entry settles the row, since all entries of a row go to the same destination
      // row.
      break;
    }
  }
  // A later move is refused before anything moves when an entry would pass
  // the timeline's end (in 64 bits: the sum may pass 32).
  for (int row = 0; row < kMtRowCount && !d.earlier; row++) {
    int count = 0;
    MtEntry* list = MtTrackList(MtInputTrackOfRow(row), &count);
    // Searched from the end because the last selected entry of a row reaches farthest; if it fits,
    // the earlier ones do too.
    for (int i = count - 1; list && i >= 0; i--)
      if (list[i].selected == 1) {
        if (BeyondTimeline(static_cast<uint64_t>(list[i].start) + d.amount, EntryLength(list[i]))) return 1;
        break;
      }
  }
  return 0;
}

bool AnySelected() {
  for (int row = 0; row < kMtRowCount; row++) {
    int count = 0;
    MtEntry* list = MtTrackList(MtInputTrackOfRow(row), &count);
    for (int i = 0; list && i < count; i++)
      if (list[i].selected == 1) return true;
  }
  return false;
}

// Resets the flags only. Freeing the pointer and erasing the outline is done by DropMtEntries
// before it gets here.
void FinishDrag() {
  MtEntryDragStateRecord& d = MtEntryDragState;
  if (d.altReference) {   // the readout goes back to the marked time
    d.altReference = 0;
    RelativeTime.state = 0;
    ShowMarkedTime(SessionSampleRate, 1, 1, 0);
    DrawTimeStatusCaption();
  }
  d.active = d.copy = d.overwrite = 0;
  MtSelectedEntriesDragMoving = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Select Mode and the selection

int ToggleMtSelectMode() {
  // A refused toggle returns the mode as it is, so the result tells the caller the true state
  // either way.
  if (!EngineEditable() || SurfaceHoldsSelectMode()) return MtSelectMode;
  if (!MtSelectMode) {
    MtSelectMode = 1;
    DrawMtLatchedButtons();
    if (Shell.cursors[kCursorSelect]) SetCursor(Shell.cursors[kCursorSelect]);
    ClearMtMarks(1, 0);
    // Shift held while switching on carries the present selection into Select Mode.
    if (!Held(VK_SHIFT)) ClearMtEntrySelection(0);
    RedrawSelectedMtEntries();
    if (Working.autoSnapInSelectMode) {
      SnapWasOnBeforeSelectMode = Working.snapToGrid != 0;
      if (!Working.snapToGrid) ToggleSnapToGrid();
    }
  } else {
    MtSelectMode = 0;
    RedrawMtButtonBarRect(kSelectImage);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    RedrawSelectedMtEntries();
    // Snap goes off only if it was off when the mode began. If it was on before, or has been
    // switched off by hand meanwhile, it is left as it is.
    if (Working.autoSnapInSelectMode && !SnapWasOnBeforeSelectMode && Working.snapToGrid) ToggleSnapToGrid();
  }
  QueueControllerOut(0, 0, kSurfaceSelectMode, MtSelectMode);
  return MtSelectMode;
}

// Any nonzero mark counts here, and one such entry is enough to mark its row.
void RedrawSelectedMtEntries() {
  for (int row = 0; row < kMtRowCount; row++) {
    int count = 0;
    MtEntry* list = MtTrackList(MtInputTrackOfRow(row), &count);
    for (int i = 0; list && i < count; i++)
      if (list[i].selected) { MarkRow(row); break; }
  }
  RedrawMarkedRows();
}

// The key entry and the anchor go with the selection, since both describe entries that are no
// longer selected. With redraw 0 the caller has to repaint the rows.
void ClearMtEntrySelection(int redraw) {
  for (int row = 0; row < kMtRowCount; row++) {
    int count = 0;
    MtEntry* list = MtTrackList(MtInputTrackOfRow(row), &count);
    for (int i = 0; list && i < count; i++)
      if (list[i].selected) {
        list[i].selected = 0;
        if (redraw) MarkRow(row);
      }
  }
  ClearKeyEntry();
  MtSelectionAnchor = {0, 0, 0, -1};
  if (redraw) RedrawMarkedRows();
}

void SelectAllMtEntries(int redraw) {
  ClearKeyEntry();
  MtSelectionAnchor = {0, 0, 0, -1};
  for (int row = 0; row < kMtRowCount; row++) {
    int count = 0;
    MtEntry* list = MtTrackList(MtInputTrackOfRow(row), &count);
    for (int i = 0; list && i < count; i++) {
      list[i].selected = 1;
      // The key was cleared above, so the first entry of the topmost row that has one becomes the
      // key.
      if (!HasKeyEntry()) SetKeyEntry(list[i], row);
      if (redraw) MarkRow(row);
    }
  }
  if (redraw) RedrawMarkedRows();
}

// Adds to the selection and leaves other entries selected. A position in a gap selects nothing but
// still becomes the anchor, so a range can start from empty space.
void SelectMtEntryAt(int row, SamplePosition position) {
  if (row < 0 || row >= kMtRowCount || IsControlRow(row)) return;
  int count = 0;
  MtEntry* list = MtTrackList(MtInputTrackOfRow(row), &count);
  const int i = list ? EntryEndingAfter(list, count, position) : -1;
  if (i >= 0 && position >= list[i].start) {
    list[i].selected = 1;
    SetKeyEntry(list[i], row);
    // The anchor moves to the entry's start because SelectMtEntriesInRange compares starts. For an
    // entry at 1000-3000 clicked at 1800, an anchor of 1800 would leave that very entry out of the
    // range.
    position = list[i].start;
    MarkRow(row);
    RedrawMarkedRows();
  }
  MtSelectionAnchor.rangeStart = MtSelectionAnchor.lastSelected = position;
  MtSelectionAnchor.row = row;
}

void DeselectMtEntryAt(int row, SamplePosition position) {
  if (row < 0 || row >= kMtRowCount || IsControlRow(row)) return;
  int count = 0;
  MtEntry* list = MtTrackList(MtInputTrackOfRow(row), &count);
  const int i = list ? EntryEndingAfter(list, count, position) : -1;
  if (i < 0 || position < list[i].start || list[i].selected != 1) return;
  list[i].selected = 0;
  // The key entry is recognised by start and row. Deselecting another entry keeps it.
  if (list[i].start == MtKeyEntry.start && row == MtKeyEntry.row) ClearKeyEntry();
  MarkRow(row);
  RedrawMarkedRows();
}

void SelectMtEntryAtPointer(int single, int fromPointer) {
  int row = 0;
  SamplePosition position = 0;
  PointerPlace(fromPointer, &row, &position);
  // Both keys are asked for before the choice, so Alt is read once whichever branch runs.
  const bool alt = Held(VK_MENU), shift = Held(VK_SHIFT);
  if ((!alt || shift) && single) {
    SelectMtEntryAt(row, position);
  } else {
    // rangeStart is left alone by a range selection while lastSelected advances with it. Alt
    // ranges therefore fan out from one fixed origin, and the others go on from the last entry
    // selected.
    const SamplePosition from = alt && !shift ? MtSelectionAnchor.rangeStart : MtSelectionAnchor.lastSelected;
    SelectMtEntriesInRange(MtSelectionAnchor.row, row, from, position);
  }
  MtSelectionAnchor.lastGroup = -1;
}

void DeselectMtEntryAtPointer(int fromPointer) {
  int row = 0;
  SamplePosition position = 0;
  PointerPlace(fromPointer, &row, &position);
  DeselectMtEntryAt(row, position);
  MtSelectionAnchor.lastGroup = -1;
}

// Adds to the selection every entry whose start lies from `from` to `to`, both included. Two
// negative codes replace an end: `to` -2 selects the butt-spliced chain that follows `from`, and
// `from` -3 begins at the start of the chain that leads up to `to`.
void SelectMtEntriesInRange(int fromRow, int toRow, int64_t from, int64_t to) {
  if (fromRow > toRow) std::swap(fromRow, toRow);
  fromRow = ClampRow(fromRow);
  toRow = ClampRow(toRow);
  // The ends are swapped only when both are real positions; a negative code must stay in its own
  // argument.
  if (from >= 0 && to >= 0 && from > to) std::swap(from, to);
  for (int row = fromRow; row <= toRow; row++) {
    int count = 0;
    MtEntry* list = MtTrackList(MtInputTrackOfRow(row), &count);
    if (!list || count == 0) continue;
    int first = 0, last = count - 1;
    SamplePosition lo = 0, hi = 0xFFFFFFFFu;
    if (to == -2) {
      // The butt-spliced chain that begins with the first entry at or after `from`.
      first = 0;
      while (first < count && list[first].start < static_cast<uint64_t>(std::max<int64_t>(0, from))) first++;
      if (first >= count) continue;
      // With entries 100-200, 200-350 and 400-500 and `from` 100, first is 0 and last becomes 1:
      // the third entry starts at 400, not at 350, and ends the chain.
      last = first;
      while (last + 1 < count && list[last + 1].start == list[last].end) last++;
    } else {
      hi = static_cast<SamplePosition>(std::max<int64_t>(0, std::min<int64_t>(to, 0xFFFFFFFFll)));
      if (from == -3) {
        // From the start of the chain holding the last entry at or before `to`.
        int i = -1;
        // With the same three entries and `to` 250 this finds the second, then steps back to the
        // first because 200 meets 200. With `to` 450 it finds the third and stays there, so lo
        // becomes 400.
        for (int k = 0; k < count && list[k].start <= hi; k++) i = k;
        if (i < 0) continue;
        while (i > 0 && list[i - 1].end == list[i].start) i--;
        lo = i == 0 ? 0 : list[i].start;
      } else {
        lo = static_cast<SamplePosition>(std::max<int64_t>(0, from));
      }
    }
    for (int i = first; i <= last; i++) {
      MtEntry& e = list[i];
      // Only the start is tested: an entry that began before lo and reaches into the range is not
      // selected. The -2 chain is already bounded by first and last.
      if (to != -2 && (e.start < lo || e.start > hi)) continue;
      e.selected = 1;
      // Ends up at the last entry selected in the lowest row that had one, which is where the next
      // extension starts. The anchor's row stays as it was.
      MtSelectionAnchor.lastSelected = e.start;
      if (!HasKeyEntry()) SetKeyEntry(e, row);
      MarkRow(row);
    }
  }
  RedrawMarkedRows();
}

// ---------------------------------------------------------------------------
// Drag, drop and the move

// The time readouts during an entry drag: the new start, and with Alt held at
// the press its distance from where the pointer was then.
void ShowDragTimes(const MtEntryDragStateRecord& d) {
  ShowCurrentTime(d.newStart, SessionSampleRate, 0, 0, 0);
  if (d.altReference) ShowRelativeTime(d.newStart, SessionSampleRate, 0);
}

void DragMtEntries() {
  // The first call starts the drag and the later ones follow the pointer, so the button and mouse
  // move handlers can both call it without knowing which applies.
  MtEntryDragStateRecord& d = MtEntryDragState;
  const bool shift = Held(VK_SHIFT), ctrl = Held(VK_CONTROL);
  if (!d.active) {
    const int row = HotTrackRow;
    // A press without Shift or Control starts no drag, so in Select Mode it just selects.
    if (IsControlRow(row) || (!shift && !ctrl)) return;
    if (MtRowAtY(MtPointer.y) != row || MtPointer.x < MtView.timeAreaX) return;
    MtEntryInfo at;
    const SamplePosition position = PositionAtX(MtPointer.x);
    FindMtEntryAt(-1, MtInputTrackOfRow(row), position, &at);
    if (at.endOfList || at.beforeStart || !at.entry) return;
    // Clears every field, snapTurnedOn, copy and overwrite included. What must last through the
    // drag has to be set after this point.
    d = MtEntryDragStateRecord();
    d.mode = ModeOfKeys(shift, ctrl);
    d.region = at.region;
    d.length = static_cast<uint32_t>(at.end) - static_cast<uint32_t>(at.start);
    d.startRow = row;
    d.originalStart = d.newStart = static_cast<SamplePosition>(at.start);
    // The outline is cut at the view's left edge, so the part of the entry before it is kept
    // apart. Start 1000 with leftSample 5000 hides 4000. At 100 samples per pixel an unmoved
    // pointer gives 5000 + 0 - 4000 = 1000 again.
    d.hiddenPart = d.originalStart < MtView.leftSample ? MtView.leftSample - d.originalStart : 0;
    d.pressX = MtPointer.x;
    d.pressY = MtPointer.y;
    PlaceOutline(row);
    // Needs the outline just placed. This distance keeps the same point of the entry under the
    // pointer.
    d.pointerOffset = MtPointer.x - d.outline.left;
    d.active = 1;
    d.altReference = Held(VK_MENU) ? 1 : 0;
    d.reference = position;
    if (d.altReference) {   // the marked-time readout shows the distance from here
      RelativeTime.state = 1;
      RelativeTime.reference = position;
    }
    MtSelectedEntriesDragMoving = 1;
    ConfinePointer(d.mode);
    DrawOutline();
    ShowDragTimes(d);
    return;
  }
  // A constraint that is neither free nor both follows the keys now held.
  const int mode = ModeOfKeys(shift, ctrl);
  // A drag begun with both keys keeps both directions even if a key is released. One held to a
  // single direction follows the keys, and once they are all released it becomes free and stays
  // so.
  if (d.mode != kDragFree && d.mode != kDragBoth && mode != d.mode) {
    d.mode = mode;
    ConfinePointer(mode);
  }
  POINT p = MtPointer;
  if (d.mode == kDragTimeOnly) p.y = d.pressY;
  if (d.mode == kDragTrackOnly) p.x = d.pressX;
  int row = MtRowAtY(p.y);
  // With the pointer off the rows the outline keeps the row it is on.
  if (row < 0) row = MtRowAtY(d.outline.top);
  if (d.mode != kDragTrackOnly) {
    const int left = p.x - d.pointerOffset;
    const int64_t spp = MtView.samplesPerPixel ? MtView.samplesPerPixel : 1;
    int64_t start = static_cast<int64_t>(MtView.leftSample) + (left - MtView.timeAreaX) * spp -
                    static_cast<int64_t>(d.hiddenPart);
    // The limits keep the start from going below 0 and let it fit the 32-bit position it is cast
    // to.
    start = std::max<int64_t>(0, std::min<int64_t>(start, 0xF0000000ll));
    SamplePosition s = static_cast<SamplePosition>(start);
    if (Working.snapToGrid) SnapPositionToGrid(&s, 50);
    d.newStart = s;
  }
  // Erase, place, draw, in this order: erasing inverts the stored rectangle, so it has to happen
  // while that still matches the screen.
  EraseOutline();
  PlaceOutline(row >= 0 ? row : d.startRow);
  DrawOutline();
  if (!MtSelectMode) SetMtCursorFromMouse();
  ShowDragTimes(d);
}

// The drag itself stays active. The outline comes back with ShowMtEntryDragOutlineAtPointer or the
// next mouse move.
void HideMtEntryDragOutline() {
  if (MtEntryDragState.active) EraseOutline();
}

// Asks the system for the pointer, since no mouse message need have arrived, and runs a normal
// drag step, which computes the new start again from the view as it is now.
void ShowMtEntryDragOutlineAtPointer() {
  if (!MtEntryDragState.active || !MtSurfaces.window) return;
  POINT p = {0, 0};
  GetCursorPos(&p);
  ScreenToClient(MtSurfaces.window, &p);
  MtPointer = p;
  DragMtEntries();
}

// Returns 1 to refuse the move. Small overlaps are settled by changing d.amount, the same for all
// selected entries, so their spacing is kept. If that can't work the user is asked, and a yes sets
// d.overwrite. Callers must read d.amount again afterwards.
int CheckMoveConflicts() {
  MtEntryDragStateRecord& d = MtEntryDragState;
  d.rowDelta = HotTrackRow - d.startRow;
  if (CheckMoveTracks()) return 1;
  // Kept for the overwrite answer: the entries then go where they were dropped, not to the place
  // of an attempted correction.
  const uint32_t given = d.amount;
  bool ask = false;
  // The first pass works out a correction and the second tests it against all entries again.
  // Anything still overlapping in the second pass leads to the question.
  for (int pass = 0; pass < 2 && !ask; pass++) {
    uint64_t further = 0, less = 0;
    bool hard = false;
    const uint64_t a = d.amount;
    for (int row = 0; row < kMtRowCount && !hard; row++) {
      int count = 0;
      MtEntry* list = MtTrackList(MtInputTrackOfRow(row), &count);
      const int destination = MtInputTrackOfRow(row + d.rowDelta);
      for (int i = 0; list && i < count && !hard; i++) {
        const MtEntry& e = list[i];
        if (e.selected != 1) continue;
        uint64_t start;
        if (!d.earlier) {
          start = e.start + a;
        } else if (a < e.start) {
          start = e.start - a;
        } else {
          start = 0;
          // An earlier move may not pass 0. Start 300 with amount 500 asks for 200 less, so this
          // entry lands exactly at 0 and the others keep their distance from it.
          less = std::max<uint64_t>(less, a - e.start);
        }
        const uint64_t length = EntryLength(e);
        const DestinationGap g = FindDestinationGap(destination, start, d.copy != 0);
        if (g.inside) {
          // The start falls inside a fixed entry. No correction helps if that entry reaches past
          // the moved one's end, or if the space behind it is too short. Length 100 wanted at 150
          // with a blocker at 100-200 overlaps by 50 and can go to 200, unless the next entry
          // starts before 300.
          if (g.blockerEnd > start + length || g.blockerEnd + length > g.nextStart) { hard = true; break; }
          const uint64_t overlap = g.blockerEnd - start;
          if (d.earlier) less = std::max(less, overlap);
          else further = std::max(further, overlap);
        } else if (start + length > g.nextStart) {
          // The start is free but the tail runs into the next entry. Length 100 wanted at 250 in a
          // gap from 200 to 320 ends at 350, so it has to start 30 sooner, at 220. A gap shorter
          // than the entry, or a next entry wholly covered, can't be settled this way.
          if (start + length > g.nextEnd || g.previousEnd + length > g.nextStart) { hard = true; break; }
          const uint64_t overlap = start + length - g.nextStart;
          if (d.earlier) further = std::max(further, overlap);
          else less = std::max(less, overlap);
        }
      }
    }
    // Entries that pull in opposite directions can't be satisfied by one common amount.
    if (hard || (further && less) || (pass == 1 && (further || less))) { ask = true; break; }
    if (!further && !less) return 0;
    // Taking off more than the whole amount would turn the move's direction round.
    if (a + further < less) { ask = true; break; }
    d.amount = static_cast<uint32_t>(a + further - less);
  }
  if (ShowMessageBox(Shell.mainWindow, "Entry Conflict...\n\nWould You Like To Insert And OverWrite Conflicting Entries?",
                     "WARNING!", MB_ICONEXCLAMATION, kMbYesNo, -1, -1) == kMbResultYes) {
    d.overwrite = 1;
    d.amount = given;
    return 0;
  }
  return 1;
}

// Performs the move described in MtEntryDragState and returns 0 once it has run, 1 if nothing was
// begun. During the work an entry's selected value is its progress: 1 still to move, 3 taken up, 2
// placed. The last loop turns these back into plain selection marks.
int MoveSelectedMtEntries() {
  MtEntryDragStateRecord& d = MtEntryDragState;
  d.rowDelta = HotTrackRow - d.startRow;
  // Tested before the edit frame opens, so an empty selection starts no edit.
  if (!AnySelected()) return 1;
  if (BeginMtEditFrame(MtSelectMode ? "_Move-MT-Entries" : "_Move-MT-Entry", 6, 1) != 0) return 1;
  const uint32_t a = d.amount;
  const bool earlier = d.earlier != 0, copy = d.copy != 0, overwrite = d.overwrite != 0;
  const bool orphans = Working.includeOrphanAutomation != 0;
  SamplePosition cuesFrom = 0xFFFFFFFFu, cuesTo = 0;   // the span of every moved entry, SoftEdges included
  for (int step = 0; step < kMtRowCount; step++) {
    // Rows are taken so that a destination row has already given up its own entries. Moving down
    // by 2, row 5 goes to 7 before row 3 goes to 5; moving up starts from the top.
    const int row = d.rowDelta <= 0 ? step : kMtRowCount - 1 - step;
    const int track = MtInputTrackOfRow(row), destinationRow = row + d.rowDelta;
    if (track < 0) continue;
    SamplePosition spanFrom = 0xFFFFFFFFu, spanTo = 0;
    bool movedAny = false;
    for (;;) {
      // The next entry still to move: first to last for an earlier move,
      // last to first for a later one (taken-up and placed entries are marked).
      int count = 0;
      // Fetched again for each entry, since deleting and adding change the list and its indices.
      MtEntry* list = MtTrackList(track, &count);
      int i = -1;
      for (int k = 0; list && k < count; k++) {
        const int j = earlier ? k : count - 1 - k;
        if (list[j].selected == 1) { i = j; break; }
      }
      if (i < 0) break;
      // Marked before anything can fail. The search above looks for 1, so neither a copied
      // original nor an entry that could not be deleted is picked again, and the loop ends.
      list[i].selected = 3;
      // A full copy, because the list slot is no longer this entry after the delete.
      const MtEntry e = list[i];
      const uint32_t length = EntryLength(e);
      // An overwrite skips the conflict check's correction, so an earlier move is stopped at 0
      // here: start 300 with amount 500 lands at 0, having moved only 300.
      const SamplePosition to = earlier ? (e.start > a ? e.start - a : 0) : e.start + a;
      // The SoftEdge before the entry belongs to its span but can't begin below 0: start 100 with
      // a softEdgeIn of 250 gives 0.
      const SamplePosition edgeFrom = e.softEdgeIn > 0 && e.start > static_cast<uint32_t>(e.softEdgeIn)
                                          ? e.start - static_cast<uint32_t>(e.softEdgeIn) : (e.softEdgeIn > 0 ? 0 : e.start);
      const SamplePosition edgeTo = e.end + static_cast<uint32_t>(std::max(0, e.softEdgeOut));
      spanFrom = std::min(spanFrom, edgeFrom);
      spanTo = std::max(spanTo, edgeTo);
      int reserved = 0;
      SelectGroupMask mask = 0;
      if (!copy) {
        // The original goes first, so it isn't in the way when the destination overlaps its old
        // place.
        if (DeleteMtEntry(-1, row, i, kMtRemove, 0) != 0) continue;
        // A moved entry keeps its reserved5 value and select groups; a copy starts with neither.
        reserved = e.reserved5;
        mask = e.selectGroups;
      }
      if (overwrite) {
        InsertingFlag = copy ? InsertingFlag : 1;
        ClearMtRange(-1, destinationRow, to, to + length, kMtRemove);
        if (!copy) InsertingFlag = 0;
      }
      // The 2 marks the new entry as placed, so this loop won't take it up again when source and
      // destination are the same track.
      if (AddMtEntry(-1, destinationRow, to, e.region, 2, reserved, mask, e.softEdgeIn, e.softEdgeOut, e.variSpeed,
                     e.offset, e.reverse, 1) != 0) {
        // Never lose the original: put it back where it was.
        if (!copy) AddMtEntry(-1, row, e.start, e.region, 2, reserved, mask, e.softEdgeIn, e.softEdgeOut, e.variSpeed,
                              e.offset, e.reverse, 1);
        continue;
      }
      movedAny = true;
      MarkRow(row);
      MarkRow(destinationRow);
      // The automation moves as far as the entry did (an overwrite stops an
      // earlier move at 0), and none of it is shifted below 0.
      const uint32_t shift = earlier ? e.start - to : a;
      // For an earlier move the range begins no lower than the shift: with edgeFrom 100 and shift
      // 300 it starts at 300, which lands on 0.
      const SamplePosition automationFrom = earlier ? std::max<SamplePosition>(edgeFrom, shift) : edgeFrom;
      // Without orphan automation each entry takes along just what lies under it and its
      // SoftEdges. Nothing is done when neither time nor row changes.
      if (!orphans && (shift || d.rowDelta) && automationFrom <= edgeTo)
        MoveCopyAutomationRange(destinationRow, -1, -1, -1, automationFrom, edgeTo, row, -1, shift, earlier, copy);
    }
    // If no entry was moved, cuesFrom stays above cuesTo and the cues are left alone.
    if (movedAny) cuesFrom = std::min(cuesFrom, spanFrom), cuesTo = std::max(cuesTo, spanTo);
    // With orphans included, one range per row is moved after its entries, from the first to the
    // last moved one, so automation in the gaps between them goes along.
    if (orphans && movedAny) {
      if (earlier) spanFrom = std::max<SamplePosition>(spanFrom, a);
      if (spanFrom <= spanTo)
        MoveCopyAutomationRange(destinationRow, -1, -1, -1, spanFrom, spanTo, row, -1, a, earlier, copy);
    }
  }
  // With the Control Track selected its cues in that span go along.
  if (cuesFrom <= cuesTo) MoveControlTrackCuesWithEntries(cuesFrom, cuesTo, a, earlier, copy);
  // Taken-up entries end unselected, placed ones selected.
  for (int row = 0; row < kMtRowCount; row++) {
    int count = 0;
    MtEntry* list = MtTrackList(MtInputTrackOfRow(row), &count);
    for (int i = 0; list && i < count; i++) {
      if (list[i].selected == 3) list[i].selected = 0, MarkRow(row);
      else if (list[i].selected == 2) list[i].selected = 1, MarkRow(row);
    }
  }
  EndMtEditFrame();
  return 0;
}

void DropMtEntries() {
  MtEntryDragStateRecord& d = MtEntryDragState;
  if (!d.active) return;
  // Done before any return below, so the pointer is free and the outline gone whatever becomes of
  // the move.
  ClipCursor(nullptr);
  EraseOutline();
  if (IsControlRow(d.startRow)) { FinishDrag(); return; }
  if (Working.snapToGrid && d.mode != kDragTrackOnly) SnapPositionToGrid(&d.newStart, 50);
  // A drag held to time takes the row of the press, so vertical drift of the pointer doesn't
  // change the track.
  int row = MtRowAtY(d.mode == kDragTimeOnly ? d.pressY : MtPointer.y);
  if (row >= 0) SetMtHotTrackRow(row, 1);
  d.earlier = d.newStart < d.originalStart;
  d.amount = d.earlier ? d.originalStart - d.newStart : d.newStart - d.originalStart;
  d.rowDelta = HotTrackRow - d.startRow;
  // Dropped where it was taken up, nothing needs moving. A copy goes on even then.
  if (d.amount == 0 && d.rowDelta == 0 && !d.copy) { FinishDrag(); ShowCurrentTime(MtCursor, SessionSampleRate, 0, 0, 0); return; }
  // Paused before the checks and the edit and resumed at the end. The early returns all lie above,
  // so a return added below must resume the thread.
  PauseRamPreloadThread();
  int refused = 0;
  if (Held(VK_MENU)) {
    // Alt at the drop overwrites without asking, so the conflict question is skipped.
    d.overwrite = 1;
    refused = CheckMoveTracks();   // an overwrite still needs input tracks to land on
  } else if (!d.overwrite) {
    refused = CheckMoveConflicts();
  } else {
    refused = CheckMoveTracks();
  }
  if (!refused && MoveSelectedMtEntries() == 0) {
    // Read only now, as the conflict check may have changed the amount.
    const uint32_t a = d.amount;
    MtKeyEntry.start = d.earlier ? (MtKeyEntry.start > a ? MtKeyEntry.start - a : 0) : MtKeyEntry.start + a;
    MtKeyEntry.end = d.earlier ? (MtKeyEntry.end > a ? MtKeyEntry.end - a : 0) : MtKeyEntry.end + a;
    MtKeyEntry.row = HotTrackRow;
  }
  FinishDrag();
  ShowCurrentTime(MtCursor, SessionSampleRate, 0, 0, 0);
  ResumeRamPreloadThread();
}

// Moves the whole selection so that the key entry's reference point comes to the cursor on the hot
// track. Key 1000-5000 with the cursor at 9000: align 0 moves by 8000, while align with offset
// 4000 uses reference 5000, moves by 4000 and ends the entry at the cursor.
void MoveSelectedEntriesToCursorByKey(int copy, int overwrite, int align, uint32_t alignOffset) {
  if (IsControlRow(HotTrackRow)) return;
  if (!HasKeyEntry()) {
    ShowWarning("No Key Entry Currently Selected!\nClick On An Entry To Use As The Key.");
    return;
  }
  MtEntryDragStateRecord& d = MtEntryDragState;
  const uint32_t length = MtKeyEntry.end - MtKeyEntry.start;
  // The offset is limited to the entry's length, so the reference point can't lie beyond its end.
  const uint64_t reference = static_cast<uint64_t>(MtKeyEntry.start) + (align ? std::min(alignOffset, length) : 0);
  d.earlier = MtCursor < reference;
  const uint64_t amount = d.earlier ? reference - MtCursor : MtCursor - reference;
  // With the reference already at the cursor on the same row nothing happens, for a copy as well.
  if (amount == 0 && HotTrackRow == MtKeyEntry.row) return;
  d.amount = static_cast<uint32_t>(std::min<uint64_t>(amount, 0xFFFFFFFFu));
  d.startRow = MtKeyEntry.row;
  d.copy = copy;
  d.overwrite = overwrite;
  d.rowDelta = HotTrackRow - d.startRow;
  const int refused = overwrite ? CheckMoveTracks() : CheckMoveConflicts();
  if (!refused && MoveSelectedMtEntries() == 0) {
    const uint32_t a = d.amount;
    MtKeyEntry.start = d.earlier ? (MtKeyEntry.start > a ? MtKeyEntry.start - a : 0) : MtKeyEntry.start + a;
    // Rebuilt from the length, so the key keeps its size even when its start was stopped at 0.
    MtKeyEntry.end = MtKeyEntry.start + length;
    MtKeyEntry.row = HotTrackRow;
  }
  // Cleared after a refused move too, so that the next one doesn't inherit them.
  d.copy = d.overwrite = 0;
}

// ---------------------------------------------------------------------------
// The slide of the audio inside one entry

void BeginSlideMtEntry() {
  // Like the entry drag, the first call starts the slide and the ones from mouse moves continue
  // it. Until the release just the cursor and the readout change; FinishSlideMtEntry does the
  // edit.
  MtSlideStateRecord& s = MtSlideState;
  if (s.active) {
    SetMtCursorFromMouse();
    ShowRelativeTime(MtCursor, SessionSampleRate, 0);
    return;
  }
  const int row = HotTrackRow;
  if (MtSelectMode || IsControlRow(row)) return;
  if (MtRowAtY(MtPointer.y) != row || MtPointer.x < MtView.timeAreaX) return;
  MtEntryInfo at;
  FindMtEntryAt(-1, MtInputTrackOfRow(row), PositionAtX(MtPointer.x), &at);
  if (at.endOfList || at.beforeStart || !at.entry) return;
  // The cursor is set first because its position becomes the start of the slide, from which the
  // distance is measured.
  SetMtCursorFromMouse();
  s.active = 1;
  s.startPosition = MtCursor;
  s.region = at.region;
  s.row = row;
  s.index = at.index;
  const int y = MtPointer.y;
  // The pointer is held to the visible stretch of the entry on a line one pixel high, which also
  // limits how far one slide can go.
  POINT a = {std::max<int>(MtView.timeAreaX, XOfPosition(static_cast<SamplePosition>(at.start))), y};
  POINT b = {std::min<int>(MtView.body.right, XOfPosition(static_cast<SamplePosition>(at.end))), y + 1};
  if (MtSurfaces.window) {
    ClientToScreen(MtSurfaces.window, &a);
    ClientToScreen(MtSurfaces.window, &b);
    RECT r = {a.x, a.y, std::max(a.x + 1, b.x), b.y};
    ClipCursor(&r);
  }
  if (Shell.cursors[kCursorHScroll]) SetCursor(Shell.cursors[kCursorHScroll]);
  // The marked-time readout shows the distance from the press while the slide runs.
  RelativeTime.state = 1;
  RelativeTime.reference = MtCursor;
  ShowRelativeTime(MtCursor, SessionSampleRate, 1);
}

void FinishSlideMtEntry() {
  MtSlideStateRecord& s = MtSlideState;
  if (!s.active) return;
  // The state, pointer and readout are restored before the first test that may return, so a slide
  // without effect leaves nothing behind.
  s.active = 0;
  ClipCursor(nullptr);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  RelativeTime.state = 0;
  ShowMarkedTime(SessionSampleRate, 1, 1, 0);
  DrawTimeStatusCaption();
  if (IsControlRow(HotTrackRow) || MtCursor == s.startPosition) return;
  const bool later = MtCursor > s.startPosition;
  uint32_t distance = later ? MtCursor - s.startPosition : s.startPosition - MtCursor;
  RegionInfo r = {};
  r.index = s.region;
  if (GetRegionInfo(&r) != 0) return;
  WaveFileInfo f = {};
  f.tableIndex = r.region.soundFile;
  if (GetSoundFileInfo(&f) != 0 || f.bytesPerFrame <= 0) return;
  int count = 0;
  MtEntry* list = MtTrackList(MtInputTrackOfRow(s.row), &count);
  // If the entry's index is no longer in the list, -1 makes the file's own rate count alone.
  const int32_t ratio = list && s.index < count ? list[s.index].variSpeed : -1;
  uint32_t rate = f.sampleRate;
  // The rate the entry really plays at, with half a unit added to round. A 48000 Hz file at half
  // of kVariSpeedUnity gives 24000.
  if (ratio > 0) rate = static_cast<uint32_t>((static_cast<uint64_t>(f.sampleRate) * ratio + kVariSpeedUnity / 2) / kVariSpeedUnity);
  // The distance was measured on the timeline, while the region's bounds count frames of the sound
  // file, so it is converted when the rates differ.
  if (rate != SessionSampleRate && rate) distance = ScaleRounded(distance, SessionSampleRate, rate);
  uint32_t start = r.region.start, end = r.region.end;
  // Dragging later makes the audio sound later, so the region has to begin earlier in the file. It
  // stops at the file's beginning: start 500 and distance 800 move by 500.
  if (later) {
    const uint32_t d = std::min(distance, start);
    start -= d;
    end -= d;
  } else {
    const uint32_t frames = f.dataBytes / static_cast<uint32_t>(f.bytesPerFrame);
    // The other way the limit is the file's end: with 10000 frames and a region end of 9700, 300
    // is the most it can move. Start and end shift equally, so the length stays.
    const uint32_t d = std::min(distance, frames > end ? frames - end : 0);
    start += d;
    end += d;
  }
  if (start == r.region.start) return;
  // Saved after the last test that can return and before the table changes, so that it holds the
  // old bounds and a slide without effect adds no undo step.
  SaveMtUndoState("_Slide-Entry", 6);
  // Both bounds change under one lock, so code that takes EdlLock can't see the new start with the
  // old end. The change is made to the region itself and so reaches each entry that uses it.
  EnterLock(EdlLock);
  FreeRegionRam(s.region);
  EdlTables.regions[s.region].start = start;
  EdlTables.regions[s.region].end = end;
  LeaveLock(EdlLock);
  RedrawEditedMtRow(HotTrackRow);
  SessionModified = true;
}

// ---------------------------------------------------------------------------
// The view's messages

int HandleMtEntryLeftButtonDown(POINT client, WPARAM keys, int focusedBefore) {
  // Returns 1 when the press is used up and 0 to leave it to the view. A drop in progress and the
  // track selection get it first.
  MtPointer = client;
  if (HandleMtDropButton(client, keys)) return 1;
  if (HandleTrackSelectButtonDown(client, keys)) return 1;
  const MtMouseHit hit = HitTestMt(client);
  if (hit.area == kMtAreaButtonBar && InMtRect(hit.local, kSelectSwitch)) {
    ToggleMtSelectMode();
    return 1;
  }
  if (hit.area != kMtAreaRows || hit.row < 0 || !focusedBefore || !EngineEditable()) return 0;
  // A press in an edge zone pages or scrolls the view and takes no entry.
  if (MtEdgeZoneAt(client.x) || MtVerticalEdgeAt(client.y)) return 0;
  // Must stand before the first look at Keys or Held, which would otherwise see the state from
  // outside this message.
  MessageKeys held(keys);
  const bool shift = Keys.shift, ctrl = Keys.ctrl;
  if (!MtSelectMode) {
    // Outside Select Mode an entry is taken up with exactly one of Shift and Control; equal values
    // mean none or both.
    if (Held(VK_MENU) || shift == ctrl) return 0;
    SetMtHotTrackRow(hit.row, 1);
    SetMtCursorFromX(client.x);
    RefreshMixerFromAutomation(MtCursor, 0);
    SelectControlTrackEntriesAtPosition(MtCursor, 0);
    if (BeginControlEntriesDrag(client, shift)) {   // Shift inside the marked area of the Control Track row: its cues move
      if (MtSurfaces.window) SetCapture(MtSurfaces.window);
      return 1;
    }
    if (BeginMoveTrackDrag(shift)) {   // Shift inside the marked area: the marked part of the track moves
      if (MtSurfaces.window) SetCapture(MtSurfaces.window);
      return 1;
    }
    // Outside Select Mode the selection holds just the pressed entry, so the drag moves that one
    // alone.
    ClearMtEntrySelection(1);
    SelectMtEntryAtPointer(1, 1);
    MtEntryDragState.snapTurnedOn = 0;
    const bool snapOn = shift && Working.autoSnapWhenShifting && !Working.snapToGrid;
    // Switched on before the drag starts, so its steps already snap.
    if (snapOn) ToggleSnapToGrid();
    DragMtEntries();
    // Set after DragMtEntries because starting a drag clears the whole state. The button release
    // reads it to switch snap off again.
    MtEntryDragState.snapTurnedOn = snapOn;
    if (MtEntryDragState.active) SetCapture(MtSurfaces.window);
    return 1;
  }
  SetMtHotTrackRow(hit.row, 1);
  if (shift && ctrl) {
    SetMtCursorFromX(client.x);
    RefreshMixerFromAutomation(MtCursor, 0);
    SelectControlTrackEntriesAtPosition(MtCursor, 0);
    return 1;
  }
  if (Held(VK_MENU)) UseMtAltClick();   // Alt selects a range
  // The press selects first; the drag then starts only if Shift or Control is held, and takes the
  // earlier selected entries along.
  SelectMtEntryAtPointer(1, 1);
  DragMtEntries();
  // Captured even without a drag, because a plain press can go on as a sweep that selects entries.
  if (MtSurfaces.window) SetCapture(MtSurfaces.window);
  return 1;
}

int HandleMtEntryMouseMove(POINT client, WPARAM keys) {
  MtPointer = client;
  if (HandleMtDropMouseMove(client, keys)) return 1;
  if (HandleTrackSelectMouseMove(client, keys)) return 1;
  MessageKeys held(keys);
  if (MtEntryDragState.active) {
    // In the edge zones the view pages (not for a drag held to its track) or
    // the rows scroll (not for a drag held to its time); the outline follows.
    const int mode = MtEntryDragState.mode;
    const int zone = mode == kDragTrackOnly ? 0 : MtEdgeZoneAt(client.x);
    const int edge = mode == kDragTimeOnly || !Prefs.edgeVerticalScroll ? 0 : MtVerticalEdgeAt(client.y);
    const int movePointer = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
    const int moved = zone > 0   ? PageMtRightAtEdge(movePointer)
                      : zone < 0 ? PageMtLeftAtEdge(movePointer)
                      : edge < 0 ? ScrollMtUpAtEdge(movePointer)
                      : edge > 0 ? ScrollMtDownAtEdge(movePointer)
                                 : 0;
    if (!moved) DragMtEntries();
    return 1;
  }
  if (MoveTrackDragActive()) {
    BeginMoveTrackDrag(Keys.shift);
    return 1;
  }
  if (MtSlideState.active) {
    BeginSlideMtEntry();
    return 1;
  }
  // The button is down but no drag runs: the selection grows from the anchor to the pointer. Shift
  // with Control is left out, as that press only placed the cursor.
  if (MtSelectMode && (keys & MK_LBUTTON) && !(Keys.shift && Keys.ctrl) && EngineEditable()) {
    const MtMouseHit hit = HitTestMt(client);
    if (hit.area != kMtAreaRows || hit.row < 0) return 0;
    SelectMtEntryAtPointer(0, 1);
    return 1;
  }
  return 0;
}

int HandleMtEntryLeftButtonUp(POINT client, WPARAM keys) {
  MtPointer = client;
  if (HandleMtDropButton(client, keys)) return 1;
  if (HandleTrackSelectButtonUp()) return 1;
  if (MoveTrackDragActive()) {
    DropMoveTrack();
    if (GetCapture() == MtSurfaces.window) ReleaseCapture();
    return 1;
  }
  if (!MtEntryDragState.active) {
    if (GetCapture() == MtSurfaces.window && MtSelectMode) ReleaseCapture();
    return 0;
  }
  MessageKeys held(keys);
  // Snap stays on until after the drop, which aligns the start to the grid once more.
  const int snapTurnedOn = MtEntryDragState.snapTurnedOn;
  DropMtEntries();
  // Here the selection served the drag alone, so it goes away with it.
  if (!MtSelectMode) {
    ClearMtEntrySelection(1);
    if (snapTurnedOn && Working.snapToGrid) ToggleSnapToGrid();
  }
  MtEntryDragState.snapTurnedOn = 0;
  if (GetCapture() == MtSurfaces.window) ReleaseCapture();
  return 1;
}

int HandleMtEntryRightButtonDown(POINT client, WPARAM keys) {
  MtPointer = client;
  // A right click during a left-button drag turns the move into a copy, carried out when the left
  // button is released.
  if (MtEntryDragState.active) {
    MtEntryDragState.copy = 1;
    return 1;
  }
  if (MtDropState.active) return 0;   // the view's drag scrolling alone
  if (HandleTrackSelectRightButtonDown(client)) return 1;
  const MtMouseHit hit = HitTestMt(client);
  MessageKeys held(keys);
  if (hit.area == kMtAreaTrackHeader && hit.row >= 0 && InMtRect(hit.local, kTrackLabelBox)) {
    if (Held(VK_MENU)) {
      UseMtAltClick();
      ClearTrackSecondaryFlags();
      return 1;
    }
    SetMtHotTrackRow(hit.row, 1);
    ScrollMixerToChannel(MtTrackOrder[hit.row], 0);
    if (MtTrackOrder[hit.row] < kControlTrack) ShowTrackHeaderMenu(hit.row);
    return 1;
  }
  if (hit.area == kMtAreaButtonBar && InMtRect(hit.local, kSelectSwitch)) {
    if (!MtSelectMode) ToggleMtSelectMode();
    // Tested again because the toggle can be refused; the menu opens only when the mode is really
    // on.
    if (MtSelectMode) ShowSelectGroupMenu();
    return 1;
  }
  if (hit.area != kMtAreaRows || hit.row < 0 || !EngineEditable()) return 0;
  if (Keys.shift && !Held(VK_MENU) && !(keys & MK_LBUTTON) && !MtSelectMode) {
    // Held for 200 ms: the slide. A shorter click is the view's own play
    // toggle, run here: the wait has taken its release, which the view's
    // own wait would miss and take the click for a held drag scroll.
    if (WaitPumpingMessages(200, WM_RBUTTONUP)) {
      if (!MtDropState.active) ToggleMtPlay(0);
      return 1;
    }
    if (GetAsyncKeyState(VK_RBUTTON) & 0x8000) {
      SetMtHotTrackRow(hit.row, 1);
      BeginSlideMtEntry();
      if (MtSlideState.active) return 1;
    }
    return 0;
  }
  const bool alt = Held(VK_MENU), left = (keys & MK_LBUTTON) != 0;
  if (!alt && !left && !MtSelectMode) return 0;   // the view's own click or hold
  // Held for 200 ms the press drag-scrolls, as everywhere in the rows; only a
  // shorter click opens the menu or changes the selection.
  if (!WaitPumpingMessages(200, WM_RBUTTONUP)) {
    StartMtDragScroll();
    return 1;
  }
  if (alt || left) {
    if (alt) {
      UseMtAltClick();
      SetMtHotTrackRow(hit.row, 1);
    }
    SetMtCursorFromX(client.x);
    ShowMtEntryPropertiesMenu();
    return 1;
  }
  // Without Alt or the left button this point is reached in Select Mode only. Shift takes out the
  // entry under the pointer, a plain click clears everything.
  if (Keys.shift) DeselectMtEntryAtPointer(1);
  else ClearMtEntrySelection(1);
  return 1;
}

int HandleMtEntryRightButtonUp(POINT client, WPARAM) {
  MtPointer = client;
  if (!MtSlideState.active) return 0;
  FinishSlideMtEntry();
  return 1;
}

// Left button presses are not passed on here, as their handler also needs to know whether the
// window had the focus before.
int HandleMtEntryMouseMessage(UINT message, POINT client, WPARAM keys) {
  switch (message) {
    case WM_MOUSEMOVE: return HandleMtEntryMouseMove(client, keys);
    case WM_LBUTTONUP: return HandleMtEntryLeftButtonUp(client, keys);
    case WM_RBUTTONDOWN: return HandleMtEntryRightButtonDown(client, keys);
    case WM_RBUTTONUP: return HandleMtEntryRightButtonUp(client, keys);
    default: return 0;
  }
}

// Alt with a key aligns the key entry's offset point, where HandleMtSelectionKey aligns its start
// or end. A 1 also swallows a key that may not act now, such as Backspace while the engine runs.
int HandleMtSelectionSysKey(WPARAM key) {
  if (!MtSelectMode) return 0;
  const bool idle = CurrentEngineState == kEngineIdle;
  const bool hasOffset = HasKeyEntry() && MtKeyEntry.offset >= 0;
  switch (key) {
    case VK_BACK:
      if (idle && hasOffset) MoveSelectedEntriesToCursorByKey(0, 0, 1, (uint32_t)MtKeyEntry.offset);
      return 1;
    case VK_LEFT:
    case VK_RIGHT:
      if (!Held(VK_SHIFT) || !hasOffset) return 0;   // the fade-edge jumps
      if (!idle) return 1;
      // Moves the cursor by one pixel and then brings the selection to it, so repeated presses
      // nudge the entries along.
      StepMtCursorByPixel(key == VK_RIGHT ? 1 : -1);
      MoveSelectedEntriesToCursorByKey(0, 0, 1, (uint32_t)MtKeyEntry.offset);
      RefreshMixerFromAutomation(MtCursor, 0);
      SelectControlTrackEntriesAtPosition(MtCursor, 0);
      return 1;
    default:
      return 0;
  }
}

int HandleMtSelectionKey(WPARAM key) {
  const bool idle = CurrentEngineState == kEngineIdle;
  switch (key) {
    case 'S':
      ToggleMtSelectMode();
      return 1;
    case 'A':
      if (!MtSelectMode || !idle || !Held(VK_CONTROL)) return 0;
      SelectAllMtEntries(1);
      return 1;
    case 'C':
      if (!MtSelectMode) {
        if (!Held(VK_CONTROL)) return 0;   // the view's own C; Ctrl+C is read once here
        AddRegionFromMarkedMtArea();
        return 1;
      }
      if (Held(VK_CONTROL)) {
        AddRegionFromMarkedMtArea();
        return 1;
      }
      if (idle) ClearMtEntrySelection(1);
      return 1;
    case VK_BACK:
    case VK_INSERT: {
      if (!MtSelectMode) return 0;
      if (!idle) return 1;
      const bool ctrl = Held(VK_CONTROL), shift = Held(VK_SHIFT);
      // Passed as the align offset, it makes Shift bring the key entry's end to the cursor.
      // Without a key entry both values are kNoPosition, the length is 0, and the call just shows
      // its warning.
      const uint32_t length = MtKeyEntry.end - MtKeyEntry.start;
      MoveSelectedEntriesToCursorByKey(ctrl, key == VK_INSERT, shift, length);
      return 1;
    }
    case VK_LEFT:
    case VK_RIGHT: {
      if (!MtSelectMode || !idle || Held(VK_CONTROL)) return 0;
      const bool shift = Held(VK_SHIFT);
      StepMtCursorByPixel(key == VK_RIGHT ? 1 : -1);
      MoveSelectedEntriesToCursorByKey(0, 0, shift, MtKeyEntry.end - MtKeyEntry.start);
      return 1;
    }
    case VK_HOME:
    case VK_END: {
      if (!MtSelectMode) return 0;
      if (!EngineEditable()) return 1;
      const bool ctrl = Held(VK_CONTROL), shift = Held(VK_SHIFT);
      // Held in 64 bits so that the codes -2 and -3 stay distinct from real positions near the
      // 32-bit limit.
      const int64_t anchor = MtSelectionAnchor.lastSelected;
      const int lastRow = kInputTracks - 1;
      if (key == VK_END) {
        // End selects from the last selected start onward: with Control in all rows from the hot
        // track down, with Shift just the butt-spliced chain, otherwise to the end of the row.
        if (ctrl) SelectMtEntriesInRange(HotTrackRow, lastRow, anchor, 0xFFFFFFFFll);
        else if (shift) SelectMtEntriesInRange(HotTrackRow, HotTrackRow, anchor, -2);
        else SelectMtEntriesInRange(HotTrackRow, HotTrackRow, anchor, 0xFFFFFFFFll);
      } else {
        // Home mirrors this up to the last selected start. Control still works downward from the
        // hot track, not up to the first row.
        if (ctrl) SelectMtEntriesInRange(HotTrackRow, lastRow, 0, anchor);
        else if (shift) SelectMtEntriesInRange(HotTrackRow, HotTrackRow, -3, anchor);
        else SelectMtEntriesInRange(HotTrackRow, HotTrackRow, 0, anchor);
      }
      MtSelectionAnchor.lastGroup = -1;
      return 1;
    }
    default:
      return 0;
  }
}
