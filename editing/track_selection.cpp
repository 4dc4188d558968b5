// Track selection (see track_selection.h).
#include "editing/track_selection.h"
#include "editing/editing_services.h"
#include "editing/mt_mouse_geometry.h"
#include "editing/mt_entry_operations.h"
#include "editing/mt_rows.h"
#include "editing/multitrack_view.h"
#include "engine/engine_services.h"
#include "session/session_records.h"
#include "shell/preferences.h"
#include "shell/skin.h"
#include <algorithm>
#include <cstdio>
#include "engine/engine_state.h"
#include "mixer/mixer_services.h"
#include "shell/critical_sections.h"
#include "session/session_format.h"
#include "shell/popups.h"

namespace {

// Lives across presses: EndPress clears all but anchorRow, which the next range click starts from.
struct PressState {
  int lastRow = -1;      // last row handled in this press, -1 after the release
  // Set once the press has handled its first row. Until then a range may start at anchorRow;
  // afterwards gaps are filled from lastRow.
  int pressed = 0;
  int anchorRow = -1;    // last row handled by the previous press
  bool range = false;    // the range key (Alt, or Ctrl for the secondary marks) at the press
  bool inPress = false;  // a press in the box's column runs (else a call is one plain click)
};

// One set of marks: its flags, the header box that shows them, its press.
struct MarkSet {
  // Indexed by track, not by row, so a mark stays with its track when the rows are reordered.
  int32_t* flags;
  int32_t* count;        // null: the set keeps no count
  RECT box;
  PressState press;
};
MarkSet Selection = {TrackSelectFlags.flag, &TrackSelectFlags.count, kTrackNumberBox, {}};
MarkSet Secondary = {TrackSecondaryFlags, nullptr, kTrackSecondaryBox, {}};
// Set on button down and null again after EndTrackSelectPress; the move and button-up handlers use
// it to tell whether a press is theirs.
MarkSet* Pressed = nullptr;   // the set whose press runs

int TrackOfRow(int row) { return row >= 0 && row < kMtRowCount ? MtTrackOrder[row] : -1; }

bool RowVisible(int row) {
  const MtViewGeometry& g = MtView;
  return row >= g.firstVisibleRow && row < g.firstVisibleRow + g.visibleRows && row < kMtRowCount;
}

// The row must be visible (see RowVisible), since rowY holds the visible rows only.
RECT BoxOfRow(const MarkSet& set, int row) {
  const MtViewGeometry& g = MtView;
  const int y = g.rowY[row - g.firstVisibleRow];
  return {g.buttonColumnWidth + set.box.left, y + set.box.top, g.buttonColumnWidth + set.box.right, y + set.box.bottom};
}

// Inverts the set's box on a visible row in the back buffer (the guard held
// by the caller when locked is set), and asks for it on the window with blit.
void InvertMark(const MarkSet& set, int row, int blit, bool locked) {
  // Inversion undoes itself, so each change of a flag must invert its box exactly once. A row off
  // screen needs nothing now; RedrawMarks puts its mark in when it comes into view.
  if (!RowVisible(row) || !MtSurfaces.bufferDc[0]) return;
  const RECT r = BoxOfRow(set, row);
  if (!locked) {
    // EdlLock is taken before BackBufferDcLock and they are released in reverse.
    EnterLock(EdlLock);
    EnterLock(BackBufferDcLock);
  }
  InvertRect(MtBackDc(), &r);
  if (!locked) {
    LeaveLock(BackBufferDcLock);
    LeaveLock(EdlLock);
  }
  if (blit && MtSurfaces.window) InvalidateRect(MtSurfaces.window, &r, FALSE);
}

// The marks decide what plays and renders: the MultiTrack title says which
// tracks take part, and follows every change.
void SetFlag(MarkSet& set, int row, int value) {
  const int track = TrackOfRow(row);
  // Setting a flag to the state it already has must stop here: going on would invert the box back
  // to unmarked and count the track twice.
  if (track < 0 || track >= kMtRowCount || (set.flags[track] != 0) == (value != 0)) return;
  set.flags[track] = value;
  if (set.count) *set.count = std::max(0, *set.count + (value ? 1 : -1));
  InvertMark(set, row, 1, false);
  // Only input tracks can be marked for runs, so marks on other tracks leave the title as it is.
  if (track < kInputTracks) DrawMultiTrackTitle(0);
}
void ToggleRow(MarkSet& set, int row) {
  const int track = TrackOfRow(row);
  if (track >= 0 && track < kMtRowCount) SetFlag(set, row, !set.flags[track]);
}

// Expects freshly drawn headers, without marks. Run twice over the same headers, it would invert
// the marks away again.
void RedrawMarks(const MarkSet& set) {
  for (int row = MtView.firstVisibleRow; RowVisible(row); row++) {
    const int track = TrackOfRow(row);
    if (track >= 0 && set.flags[track]) InvertMark(set, row, 0, true);
  }
}

void ClearMarks(MarkSet& set) {
  for (int track = 0; track < kMtRowCount; track++) {
    if (!set.flags[track]) continue;
    // SetFlag works by row, so the track's row is looked up first. A track without a row has no
    // box to invert and only loses its flag.
    const int row = FindMtRowOfTrack(track);
    if (row < kMtRowCount) SetFlag(set, row, 0);
    set.flags[track] = 0;
  }
  if (set.count) *set.count = 0;
  DrawMultiTrackTitle(0);
}

void EndPress(MarkSet& set) {
  PressState& p = set.press;
  // A press that handled no row keeps the older anchor, so ending an already ended press does no
  // harm.
  if (p.lastRow >= 0) p.anchorRow = p.lastRow;
  p.lastRow = -1;
  p.pressed = 0;
  p.range = false;
  p.inPress = false;
}

// Inside a press this runs for every mouse move, and a row is toggled when the pointer enters it.
// Dragging back over rows toggles them again.
void ClickMark(MarkSet& set, int row, int autoScroll) {
  if (row < 0 || row >= kMtRowCount) return;
  PressState& p = set.press;
  if (!p.inPress) {
    // Not from the mouse: one toggle of the row.
    SetMtHotTrackRow(row, 1);
    ScrollMixerToChannel(MtTrackOrder[row], 0);
    ToggleRow(set, row);
    return;
  }
  // Moves within the same row must not toggle it over and over.
  if (row != p.lastRow) {
    SetMtHotTrackRow(row, 1);
    ScrollMixerToChannel(MtTrackOrder[row], 0);
    ToggleRow(set, row);
    int anchor = -1;
    // The first row of a range press reaches back to the previous press's last row; later rows
    // reach back to the last row of this press, so a fast drag skips none.
    if (p.range && p.anchorRow >= 0 && !p.pressed) anchor = p.anchorRow;
    else if (p.pressed) anchor = p.lastRow;
    p.pressed = 1;
    if (anchor >= 0) {
      const int step = row > anchor ? 1 : -1;
      // Both ends are left out: the row was toggled above and the anchor when it was handled
      // itself. With anchor 2 and row 6, this toggles rows 3, 4 and 5.
      for (int r = anchor + step; r != row; r += step) ToggleRow(set, r);
    }
    p.lastRow = row;
  }
  if (autoScroll) {
    POINT pt = {0, 0};
    GetCursorPos(&pt);
    if (MtSurfaces.window) ScreenToClient(MtSurfaces.window, &pt);
    // Within this distance of the top or bottom of the rows, each call scrolls once, as long as
    // there are rows left on that side.
    const int edge = MtView.titleHeight + 3;
    if (pt.y < MtView.rowsTop + edge && MtView.firstVisibleRow > 0) {
      ScrollMtRowsUp();
      InvalidateRect(MtSurfaces.window, nullptr, FALSE);
    } else if (pt.y > MtView.rulerTop - edge && MtView.firstVisibleRow + MtView.visibleRows < kMtRowCount) {
      ScrollMtRowsDown();
      InvalidateRect(MtSurfaces.window, nullptr, FALSE);
    }
  }
}

}  // namespace

// Called with the back-buffer guard held, after the headers were drawn again.
void RedrawTrackSelectMarks() { RedrawMarks(Selection); }
void RedrawTrackSecondaryMarks() { RedrawMarks(Secondary); }
// The count covers tracks of every kind, so this can be 1 while TrackMarksChooseRunTracks, which
// looks at input tracks only, is false.
int AnyTrackSelected() { return TrackSelectFlags.count > 0; }

void ClickTrackSelect(int row, int autoScroll) { ClickMark(Selection, row, autoScroll); }

bool TrackMarkedForRuns(int track, bool withSecondary) {
  if (track < 0 || track >= kInputTracks) return false;
  return TrackSelectFlags.flag[track] != 0 || (withSecondary && TrackSecondaryFlags[track] != 0);
}

bool TrackMarksChooseRunTracks(bool withSecondary) {
  for (int t = 0; t < kInputTracks; t++)
    if (TrackMarkedForRuns(t, withSecondary)) return true;
  return false;
}

// Numbers count from 1 and neighbours are joined: track indexes 0, 1, 2 and 6 give "1-3, 7". No
// marked track gives an empty text.
void FormatTracksMarkedForRuns(char* text, size_t size) {
  if (size == 0) return;
  text[0] = 0;
  size_t used = 0;
  for (int t = 0; t < kInputTracks; t++) {
    if (!TrackMarkedForRuns(t, true)) continue;
    int last = t;
    while (last + 1 < kInputTracks && TrackMarkedForRuns(last + 1, true)) last++;
    const int n = last > t ? std::snprintf(text + used, size - used, "%s%d-%d", used ? ", " : "", t + 1, last + 1)
                           : std::snprintf(text + used, size - used, "%s%d", used ? ", " : "", t + 1);
    // snprintf returns the length it needed, so a piece that does not fit ends the list before
    // used can pass the buffer's size.
    if (n < 0 || size_t(n) >= size - used) break;
    used += size_t(n);
    // Continues behind the joined run, so its tracks are not listed again.
    t = last;
  }
}

void ClickTrackSecondary(int row, int autoScroll) {
  if (row < 0 || row >= kMtRowCount) return;
  if (IsKeyDown(VK_SHIFT)) {
    // Shift: the secondarily marked tracks join the track selection.
    const int track = TrackOfRow(row);
    // The Shift click works only on a track that carries a secondary mark itself; on another track
    // it does nothing.
    if (track < 0 || !TrackSecondaryFlags[track]) return;
    for (int t = 0; t < kMtRowCount; t++) {
      if (!TrackSecondaryFlags[t] || TrackSelectFlags.flag[t]) continue;
      const int r = FindMtRowOfTrack(t);
      if (r < kMtRowCount) SetFlag(Selection, r, 1);
    }
    return;
  }
  ClickMark(Secondary, row, autoScroll);
}

void GatherSelectedTracks(int row) {
  if (row < 0 || row >= kMtRowCount) return;
  int target = row;
  for (int track = 0; track < kMtRowCount && target < kMtRowCount; track++) {
    if (!TrackSelectFlags.flag[track]) continue;
    // Looked up anew for each track, because the moves before it have shifted the rows.
    const int at = FindMtRowOfTrack(track);
    if (at >= kMtRowCount) continue;
    if (at == target) {
      target++;
      continue;
    }
    // Taken out (the rows between close up) and put at the target row.
    if (at < target) {
      // For a track at row 1 and target 3, the tracks of rows 2 and 3 move up one and row 3
      // becomes free for it.
      for (int r = at; r < target; r++) MtTrackOrder[r] = MtTrackOrder[r + 1];
    } else {
      // The rows from the target on move down one. With order 0 1 2 3 4 5, row 1 and tracks 3 and
      // 5 selected, the order becomes 0 3 1 2 4 5 and then 0 3 5 1 2 4.
      for (int r = at; r > target; r--) MtTrackOrder[r] = MtTrackOrder[r - 1];
    }
    MtTrackOrder[target] = track;
    if (at > target) target++;
  }
  RedrawMtView();
  // Comes after the last move, since the mixer takes over the finished MTTrackOrder.
  SetMixerOrderToMTTrackOrder();
  SetMtHotTrackRow(row, 1);
  ScrollMixerToChannel(MtTrackOrder[row], 0);
  SessionModified = true;
}

// Ends both sets, so only one can have a press running, whichever box the next press hits.
void EndTrackSelectPress() {
  EndPress(Selection);
  EndPress(Secondary);
  Pressed = nullptr;
}

void ClearTrackSelection() {
  ClearMarks(Selection);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}
void ClearTrackSecondaryFlags() { ClearMarks(Secondary); }

// Returning 1 means the press was taken, even where the engine is not editable and nothing was
// done. Ctrl and Shift together in the number box match no branch and return 0.
int HandleTrackSelectButtonDown(POINT client, WPARAM keys) {
  const MtMouseHit hit = HitTestMt(client);
  if (hit.area != kMtAreaTrackHeader || hit.row < 0) return 0;
  if (InMtRect(hit.local, kTrackNumberBox) && (keys & MK_CONTROL) && !(keys & MK_SHIFT)) {
    // Ctrl: back to the default track order, this row the HotTrack.
    if (!EngineEditable()) return 1;
    if (std::any_of(MixerSolo.count, MixerSolo.count + kMixerChannelCount, [](int32_t n) { return n > 0; }))
      ClearAllMixerSolos(1);
    // Saved before the order changes, so that undo has the old order to go back to.
    SaveMtUndoState("_Reset-Track-Order", 1);
    SetMtHotTrackRow(hit.row, 1);
    ResetMtTrackOrder();
    return 1;
  }
  if (InMtRect(hit.local, kTrackNumberBox) && (keys & MK_SHIFT) && !(keys & MK_CONTROL)) {
    // Shift: the solos are cleared; the selected tracks are gathered at this
    // row, or without a selection this row's track is dragged to another.
    if (!EngineEditable()) return 1;
    ClearAllMixerSolos(1);
    SaveMtUndoState("_Re-Order Tracks", 1);
    if (AnyTrackSelected()) {
      GatherSelectedTracks(hit.row);
      return 1;
    }
    BeginMtTrackReorderDrag();
    // The drag may not have started, so the mouse is captured only if it really runs.
    if (MtTrackReorderDragRuns() && MtSurfaces.window) SetCapture(MtSurfaces.window);
    return 1;
  }
  if (InMtRect(hit.local, kTrackNumberBox) && !(keys & (MK_SHIFT | MK_CONTROL))) {
    // Closes a press whose button-up never arrived, and turns its last row into the anchor.
    EndTrackSelectPress();
    Pressed = &Selection;
    Selection.press.range = IsKeyDown(VK_MENU) != 0;
    if (Selection.press.range) UseMtAltClick();
    // Must be set before the click: otherwise ClickMark takes it for a single toggle and records
    // no row, which leaves no anchor and lets the first move toggle the row again.
    Selection.press.inPress = true;
    ClickTrackSelect(hit.row, 0);
  } else if (InMtRect(hit.local, kTrackSecondaryBox) && MtTrackOrder[hit.row] != kControlTrack &&
             IsKeyDown(VK_MENU)) {
    UseMtAltClick();
    EndTrackSelectPress();
    Pressed = &Secondary;
    // Alt already selects this box, so here Ctrl asks for the range.
    Secondary.press.range = (keys & MK_CONTROL) != 0;
    // With Shift no marking press runs: Pressed still takes the mouse messages until the button
    // goes up, but moves toggle nothing.
    Secondary.press.inPress = !(keys & MK_SHIFT);
    // Raised for this one click and dropped right after it, so it cannot affect later key tests.
    if (keys & MK_SHIFT) OneShotShift = true;
    ClickTrackSecondary(hit.row, 0);
    OneShotShift = false;
  } else {
    return 0;
  }
  // With the capture, moves and the button-up reach the window even when the pointer has left it.
  if (MtSurfaces.window) SetCapture(MtSurfaces.window);
  return 1;
}

int HandleTrackSelectMouseMove(POINT client, WPARAM keys) {
  if (MtTrackReorderDragRuns()) {
    StepMtTrackReorderDrag();
    return 1;
  }
  if (!Pressed || !Pressed->press.inPress || !(keys & MK_LBUTTON)) return Pressed ? 1 : 0;
  // Only the height counts, so a drag goes on marking when the pointer leaves the column sideways.
  const int row = MtRowAtY(client.y);
  if (row >= 0) ClickMark(*Pressed, row, 1);
  return 1;
}

int HandleTrackSelectButtonUp() {
  if (MtTrackReorderDragRuns()) {
    EndMtTrackReorderDrag();
    // The capture is given up only if this window still holds it, so another window's is not taken
    // away.
    if (GetCapture() == MtSurfaces.window) ReleaseCapture();
    return 1;
  }
  if (!Pressed) return 0;
  // The press is over before ReleaseCapture sends WM_CAPTURECHANGED.
  EndTrackSelectPress();
  if (GetCapture() == MtSurfaces.window) ReleaseCapture();
  return 1;
}

int HandleTrackSelectRightButtonDown(POINT client) {
  const MtMouseHit hit = HitTestMt(client);
  if (hit.area != kMtAreaTrackHeader || hit.row < 0 || !InMtRect(hit.local, kTrackNumberBox)) return 0;
  // Clears the track selection only; the secondary marks stay.
  ClearTrackSelection();
  return 1;
}

// ---------------------------------------------------------------------------
// SoftEdge lines over the entries

namespace {

COLORREF SoftEdgeLineColour(int track) {
  const SkinBitmap& b = SkinBitmaps[SkinEntryTextureIndex(MtTrackTexture[track], AutomationMode ? 2 : 0)];
  // Without a bitmap the line starts from mid grey, which comes out as 192 after the raise.
  int red = 128, green = 128, blue = 128;
  if (b.bits && b.height > 0) {   // the texture's top-left pixel; rows are bottom-up
    const uint8_t* p = b.bits + size_t(b.stride) * (b.height - 1);
    // The pixel's bytes are stored as blue, green, red.
    blue = p[0], green = p[1], red = p[2];
  }
  // Lightens each part by 64 and stops at 255: 100 becomes 164, while 191 and everything above
  // become 255.
  auto raise = [](int c) { return c >= 192 ? 255 : c + 64; };
  return RGB(raise(red), raise(green), raise(blue));
}

// A line from (x0, y0) to (x1, y1) in timeline-relative x (64-bit), cut at
// the time area's edges with its height there interpolated.
void ClippedLine(HDC dc, int64_t x0, int y0, int64_t x1, int y1) {
  const int64_t left = MtView.timeAreaX, right = MtView.body.right;
  // Leaving on x1 <= x0 also keeps the division in yAt from dividing by zero.
  if (x1 < left || x0 >= right || x1 <= x0) return;
  // For a line from (0, 100) to (200, 20) cut at x 50, the height is 100 - 80 * 50 / 200 = 80, so
  // the visible part keeps its slope.
  auto yAt = [&](int64_t x) { return static_cast<int>(y0 + (y1 - y0) * (x - x0) / (x1 - x0)); };
  const int64_t a = std::max(x0, left), b = std::min(x1, right - 1);
  // GDI takes int coordinates; after the cut at the time area's edges the 64-bit values fit.
  MoveToEx(dc, static_cast<int>(a), yAt(a), nullptr);
  LineTo(dc, static_cast<int>(b), yAt(b));
}

// Signed, so a position before the view lies left of the time area: with timeAreaX 200, leftSample
// 1000 and 10 samples per pixel, position 900 gives 190. A zoom of 0 counts as 1.
int64_t XOf(int64_t position) {
  const int64_t spp = MtView.samplesPerPixel ? MtView.samplesPerPixel : 1;
  return MtView.timeAreaX + (position - static_cast<int64_t>(MtView.leftSample)) / spp;
}

}  // namespace

// A row of 0 or more draws that row, -2 the rows marked in MtDirtyRows, and another negative value
// every visible row.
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
      // Negative lengths count as none, and a SoftEdge never reaches before position 0: with start
      // 300 and length 500, in is 300 and the line runs from 0 to 600.
      const int64_t in = std::min<int64_t>(std::max(0, e.softEdgeIn), e.start);
      const int64_t out = std::min<int64_t>(std::max(0, e.softEdgeOut), e.end);
      if (static_cast<int64_t>(e.start) >= rightPosition + in) break;
      // Entries that end left of the view are skipped without stopping, as later ones may be
      // visible.
      if (static_cast<int64_t>(g.leftSample) >= static_cast<int64_t>(e.end) + out) continue;
      // The line is centred on the entry's start, rising over twice the length: start 1000 with
      // length 200 runs from 800 to 1200. The falling line is centred on the end in the same way.
      if (in > 0) ClippedLine(dc, XOf(e.start - in), bottom, XOf(e.start + in), top);
      if (out > 0) {
        if (XOf(e.end - out) >= g.body.right) break;
        ClippedLine(dc, XOf(e.end - out), top, XOf(e.end + out), bottom);
      }
    }
    // The pen must be out of the DC before it is deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  if (blit) BlitMtRows(row);
}
