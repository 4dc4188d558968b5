// The MultiTrack's cut commands at the cursor (see mt_entry_edit_commands.h):
// splits, replace, clear of the marked area and the entry-edge adjustment.
// User-interface thread only.
#include "editing/mt_entry_edit_commands.h"
#include <cstring>
#include <initializer_list>
#include "editing/mt_entry_operations.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/zero_cross.h"
#include "mixer/mixer_services.h"
#include "session/edl_tables.h"
#include "session/region_table.h"
#include "session/regions_view.h"
#include "session/session_format.h"
#include "session/time_displays.h"
#include "shell/critical_sections.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "shell/worker_threads.h"

// Read by TrimRegionsAtSplice for the Region side of the adjustment.
MtEdgeAdjustState MtEdgeAdjust = {-1, -1, 0, 0, 0, nullptr, nullptr};
// Filled by BeginAdjustMtEntryEdge and read by FinishAdjustMtEntryEdge. The entry indices refer to
// the track's list as it stood at the start, so the list must not gain or lose entries between the
// two calls.
MtEdgeDragRecord MtEdgeDrag = {0, 0, -1, 0, 0, {-1, -1, 0, 0}, {-1, -1, 0, 0}, 0};

static bool TrackSelected(int track) {
  return track >= 0 && track < kMtRowCount && TrackSelectFlags.flag[track] != 0;
}
// Unlike MtInputTrackOfRow this lets non-input tracks through, which is how ClearMarkedMtEntries
// recognises the control track.
static int HotTrack() { return HotTrackRow >= 0 && HotTrackRow < kMtRowCount ? MtTrackOrder[HotTrackRow] : -1; }

// The locate follow-up after a command moved the cursor.
static void LocateFollowUp() {
  UpdateMtCursorPosition();
  ShowCurrentTime(MtCursor, SessionSampleRate, 1, 0, 0);
  RefreshMixerFromAutomation(MtCursor, 0);
  SelectControlTrackEntriesAtPosition(MtCursor, 0);
}

void SnapMtCursorForEdit() {
  if (Prefs.autoZeroCross) SnapMtCursorToZeroCross(MtCursor);
}

// The display rows a split or clear acts on: with Ctrl every input row,
// else every track-selected input row when the HotTrack is track-selected,
// else the HotTrack's row when it shows an input track.
static int ScopeRows(bool everyInput, int* rows) {
  int n = 0;
  // The HotTrack's own selection decides between group and single row: selected tracks elsewhere
  // are ignored when the HotTrack is not among them.
  bool group = TrackSelected(HotTrack());
  for (int row = 0; row < kMtRowCount; row++) {
    int track = MtInputTrackOfRow(row);
    if (track < 0) continue;
    if (everyInput || (group && TrackSelected(track)) || (!group && row == HotTrackRow)) rows[n++] = row;
  }
  return n;
}

// ---------------------------------------------------------------------------
// Splits

static void RunSplit(int noQuestion, int mode, int mark, const char* oneLabel, const char* manyLabel) {
  int rows[kMtRowCount];
  int n = ScopeRows(IsKeyDown(VK_CONTROL) != 0, rows);
  // A nonzero result means the frame was not opened, so EndMtEditFrame must not run. noQuestion
  // becomes MtNoPromptFlag, which SplitMtEntryAtPosition tests; without it the user is asked again
  // for each row that has something to split.
  if (BeginMtEditFrame(n > 1 ? manyLabel : oneLabel, 6, noQuestion) != 0) return;
  // A row whose split fails, because the cursor is in a gap, on an entry's start or the question
  // was declined, does not stop the remaining rows.
  for (int i = 0; i < n; i++)
    if (SplitMtEntryAtPosition(-1, rows[i], MtCursor, mode, mark) == 0) MtDirtyRows[rows[i]] = 1;
  EndMtEditFrame();
}

void SplitKeepMtEntries(int noQuestion) {
  if (!EngineEditable()) return;
  // The snap comes before the split, so that every row in scope is cut at the same snapped
  // position.
  SnapMtCursorForEdit();
  RunSplit(noQuestion, kMtSplitKeep, 0, "_Split-Keep-MT-Entry", "_Split-Keep-MT-Entries");
}

void SplitMarkMtEntries(int noQuestion) {
  if (!EngineEditable()) return;
  SnapMtCursorForEdit();
  RunSplit(noQuestion, kMtSplitKeep, 1, "_Split-Mark-MT-Entry", "_Split-Mark-MT-Entries");
}

void SplitRemoveMtEntries(int noQuestion) {
  if (!EngineEditable()) return;
  // Alt chooses the part right of the cursor. It is read before the questions come up, so
  // releasing the key while one is open does not change the side.
  bool right = IsKeyDown(VK_MENU) != 0;
  SnapMtCursorForEdit();
  RunSplit(noQuestion, right ? kMtSplitRemoveRight : kMtSplitRemoveLeft, 0, "_Split-Remove-MT-Entry",
           "_Split-Remove-MT-Entries");
  RefreshMixerFromAutomation(MtCursor, 0);
}

void SplitDeleteMtEntries(int noQuestion) {
  if (!EngineEditable()) return;
  bool right = IsKeyDown(VK_MENU) != 0;
  SnapMtCursorForEdit();
  // Where the material that followed the cut will start.
  SamplePosition target = MtCursor;
  int track = MtInputTrackOfRow(HotTrackRow);
  if (track >= 0) {
    // Looked up before the split, while the entry is still whole. With an entry from 1000 to 5000
    // and the cursor at 3000, deleting the left part brings the right part back to 1000, so the
    // target is 1000. In a gap beforeStart is set and the target stays at the cursor.
    MtEntryInfo at;
    FindMtEntryAt(-1, track, MtCursor, &at);
    if (!at.beforeStart) target = static_cast<SamplePosition>(at.start);
  }
  RunSplit(noQuestion, right ? kMtSplitDeleteRight : kMtSplitDeleteLeft, 0, "_Split-Delete-MT-Entry",
           "_Split-Delete-MT-Entries");
  // After a delete of the right part the cursor already stands at the end of the left part, so it
  // stays.
  if (!right) {
    MtCursor = MtPendingCursor = target;
    LocateFollowUp();
  }
}

// ---------------------------------------------------------------------------
// Replace and clear

void ReplaceMtEntry(int noQuestion) {
  if (!EngineIdle()) return;
  int row = HotTrackRow, track = MtInputTrackOfRow(row);
  if (track < 0) return;
  MtEntryInfo at;
  FindMtEntryAt(-1, track, MtCursor, &at);
  // The cursor must lie on an entry, its first sample included; a gap or the space after the last
  // entry has nothing to replace.
  if (at.beforeStart || at.endOfList) return;
  // The replacement must be known before the entry goes: with none or several
  // Regions selected nothing is deleted.
  int region = GetSingleSelectedRegion(RegionsListBox);
  if (region < 0) return;
  if (!noQuestion &&
      ShowMessageBox(Shell.mainWindow, "Replace Current MT Entry With Selected Region!\nAre You Sure?", "WARNING!",
                     MB_ICONQUESTION, kMbOkCancel, -1, -1) != kMbResultOk)
    return;
  SamplePosition start = static_cast<SamplePosition>(at.start);
  // The question was asked above, so the frame is opened without prompts; otherwise DeleteMtEntry
  // would ask a second time.
  if (BeginMtEditFrame("_Replace-MT-Entry", 5, 1) != 0) return;
  // The delete leaves a gap, and a replacement longer than that gap pushes the entries behind it.
  // With 1000 to 3000 removed, the next entry at 3000 and a new length of 3000, AddMtEntry moves
  // that entry 1000 samples later without asking.
  if (DeleteMtEntry(-1, row, at.index, kMtRemove, AutomationMode ? 0 : 1) == 0) {
    MtDirtyRows[row] = 1;
    AddMtEntry(-1, row, start, region, 0, 0, 0, -1, -1, -1, -1, -1, 1);
  }
  EndMtEditFrame();
}

void ClearMarkedMtEntries(int ripple) {
  if (!EngineIdle()) return;
  SamplePosition markIn = MtMarkedArea.markIn, markOut = MtMarkedArea.markOut;
  // The marks may have been set in either order; ClearMtRange does nothing unless the first
  // position is the smaller.
  if (markIn > markOut) { SamplePosition t = markIn; markIn = markOut; markOut = t; }
  if (markIn == markOut) return;
  if (HotTrack() == kControlTrack) {
    ClearMarkedControlEntries();
    return;
  }
  int rows[kMtRowCount];
  int n = ScopeRows(false, rows);
  if (n == 0) return;
  if (BeginMtEditFrame("_Clear-MT-Marked-Entries", 6, 1) != 0) return;
  for (int i = 0; i < n; i++) {
    ClearMtRange(-1, rows[i], markIn, markOut, ripple);
    MtDirtyRows[rows[i]] = 1;
  }
  ClearMtMarks(0, 0);
  EndMtEditFrame();
  // With ripple 1 or 2 the material behind the area is pulled back to markIn, so the cursor goes
  // there. Ripple 0 leaves the cursor alone.
  if (ripple == 1 || ripple == 2) {
    MtCursor = MtPendingCursor = markIn;
    LocateFollowUp();
  }
}

// ---------------------------------------------------------------------------
// Entry-edge adjustment

static void EndEdgeDrag() {
  MtEdgeDrag.dragActive = 0;
  ClipCursor(nullptr);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

// An unaffected side still records its index and bounds, because FinishAdjustMtEntryEdge uses them
// as the limit for the moving edge; region -1 is what keeps it from being trimmed.
static void SetSide(MtEntrySide* side, const MtEntry* list, int index, bool affected) {
  side->index = index;
  side->region = affected ? list[index].region : -1;
  side->start = list[index].start;
  side->end = list[index].end;
}

// The edge's column in the view, or -1 when it is scrolled out on either side. With leftSample
// 10000, 100 samples per pixel and timeAreaX 80, an edge at 15000 gives 80 + 50 = 130.
static int EdgeX(SamplePosition edge) {
  if (edge < MtView.leftSample || MtView.samplesPerPixel == 0) return -1;
  uint64_t x = MtView.timeAreaX + (edge - MtView.leftSample) / MtView.samplesPerPixel;
  return x > static_cast<uint64_t>(MtView.timeArea.right) ? -1 : static_cast<int>(x);
}

// Picks the edge nearest MtCursor on the HotTrack, records it in MtEdgeDrag, saves the undo state
// and gives shared Regions a copy. No edge moves here; FinishAdjustMtEntryEdge does that from
// where MtCursor stands by then.
int BeginAdjustMtEntryEdge(int type, int oneSide, int ripple) {
  if (MtEdgeDrag.dragActive || !EngineEditable()) return 1;
  int track = MtInputTrackOfRow(HotTrackRow), count = 0;
  MtEntry* list = MtTrackList(track, &count);
  if (!list || count == 0) return 1;
  MtEntryInfo at;
  FindMtEntryAt(-1, track, MtCursor, &at);
  MtEdgeDragRecord d = {};
  d.left = d.right = MtEntrySide{-1, -1, 0, 0};
  d.type = type;
  d.track = track;
  d.ripple = ripple;
  SamplePosition cursor = MtCursor;
  if (at.beforeStart) {
    // In a gap, or after the last entry.
    int e = at.index;
    bool hasRight = !at.endOfList, hasLeft = e > 0;
    // The nearer edge wins and a tie goes to the left entry's end. With a left end at 1000, a
    // right start at 3000 and the cursor at 1500, the distances are 500 and 1500, so the left end
    // is taken. At the end of the list e - 1 is the last entry.
    bool leftEdge = hasLeft && (!hasRight || list[e].start - cursor >= cursor - list[e - 1].end);
    if (hasLeft) SetSide(&d.left, list, e - 1, leftEdge);
    if (hasRight) SetSide(&d.right, list, e, !leftEdge);
    d.edgeIsStart = !leftEdge;
    d.oldEdge = leftEdge ? list[e - 1].end : list[e].start;
  } else {
    int e = at.index;
    const MtEntry& E = list[e];
    if (cursor - E.start < E.end - cursor) {
      SetSide(&d.right, list, e, true);
      // The neighbour moves along only when it touches this entry and oneSide is off; then the
      // splice rolls, one entry growing by what the other loses.
      if (e > 0) SetSide(&d.left, list, e - 1, !oneSide && list[e - 1].end == E.start);
      d.edgeIsStart = 1;
      d.oldEdge = E.start;
    } else {
      SetSide(&d.left, list, e, true);
      if (e + 1 < count) SetSide(&d.right, list, e + 1, !oneSide && list[e + 1].start == E.end);
      d.edgeIsStart = 0;
      d.oldEdge = E.end;
    }
  }
  if (type == 1 || type == 2) {
    // Tested before anything is changed: an edge outside the view cannot be dragged.
    int x = EdgeX(d.oldEdge);
    if (x < 0) return 1;
    EraseMtCursorLine();
    MtCursor = MtPendingCursor = d.oldEdge;
    DrawMtCursorLine(x);
  }
  ClearMtMarks(0, 0);
  if (type == 1) {
    POINT p;
    GetCursorPos(&p);
    POINT line = {EdgeX(d.oldEdge), 0};
    HWND view = Views.multiTrack;
    if (view) {
      ClientToScreen(view, &line);
      RECT client;
      GetClientRect(view, &client);
      POINT leftTop = {MtView.timeAreaX, 0}, rightTop = {client.right, 0};
      ClientToScreen(view, &leftTop);
      ClientToScreen(view, &rightTop);
      SetCursorPos(line.x, p.y);
      // A band one pixel high lets the mouse travel sideways over the time area but not up or
      // down.
      RECT band = {leftTop.x, p.y, rightTop.x, p.y + 1};
      ClipCursor(&band);
    }
    SetCursor(Shell.cursors[kCursorExtend]);
  }
  if (type == 1 || type == 2) d.dragActive = 1;
  MtEdgeDrag = d;
  // Saved before Regions are copied and the entries pointed at the copies, so the state holds the
  // original Region numbers.
  SaveMtUndoState("_Adjust-MTEntry", 6);
  // A Region that another entry plays gets a copy, so the trim changes only this one.
  for (MtEntrySide* side : {&MtEdgeDrag.left, &MtEdgeDrag.right}) {
    if (side->region < 0 || !IsRegionUsedTwice(side->region)) continue;
    RegionInfo copy = {};
    copy.index = side->region;
    if (GetRegionInfo(&copy) != 0 || StoreRegionRecord(&copy) != 0) {
      // The clip and the drag flag must be undone before giving up, or the mouse would stay
      // confined and a later adjustment would be refused.
      EndEdgeDrag();
      return 1;
    }
    list = MtTrackList(track, &count);
    list[side->index].region = copy.index;
    side->region = copy.index;
  }
  if (type == 1 || type == 2) {
    RelativeTime.state = 1;
    RelativeTime.reference = MtEdgeDrag.oldEdge;
  }
  SessionModified = true;
  return 0;
}

void FinishAdjustMtEntryEdge(int fromMouse) {
  MtEdgeDragRecord& d = MtEdgeDrag;
  if (fromMouse && !d.dragActive) return;   // no drag began
  if (fromMouse && TrackSelected(HotTrack())) {
    // The same edge on every track-selected track, under the undo state written.
    EndEdgeDrag();
    UndoSuppressionCount++;
    // The message needs a position inside the entry, and a lookup at an entry's end finds what
    // follows it. For an entry from 1000 to 3000 the end is therefore sent as 2999 and the start
    // as 1000.
    WPARAM at = d.edgeIsStart ? d.right.start : d.left.end - 1;
    PostMessageA(Shell.mainWindow, kMsgAdjustEntryEdge, at, 1);
    return;
  }
  EndEdgeDrag();
  SamplePosition cursor = MtCursor;
  if (cursor == d.oldEdge) return;
  int count = 0;
  MtEntry* list = MtTrackList(d.track, &count);
  if (!list) return;
  bool later = cursor > d.oldEdge;
  // Positions are unsigned, so the direction is kept apart and the smaller is subtracted from the
  // larger.
  uint32_t amount = later ? cursor - d.oldEdge : d.oldEdge - cursor;
  bool leftAffected = d.left.region >= 0, rightAffected = d.right.region >= 0;
  int ripple = d.ripple;
  if (later && !rightAffected && leftAffected) {
    if (ripple) {
      // Copies are passed because the check overwrites both on a conflict. If the chain behind has
      // no room, the ripple is dropped and the growth is limited to the gap before the right
      // entry.
      int index = d.left.index;
      uint32_t growth = amount;
      if (CheckFollowingEntryConflict(-1, d.track, &index, &growth, 0)) ripple = 0;
    }
    // With the old edge at 2000, the next entry at 2500 and the cursor at 3000, the amount becomes
    // 500. If the next entry starts at 2000 it becomes 0 and nothing moves.
    if (!ripple && d.right.index >= 0 && cursor >= d.right.start) amount = d.right.start - d.oldEdge;
  }
  // The mirror case: a start moved earlier stops at the left entry's end.
  if (!later && !leftAffected && rightAffected && d.left.index >= 0 && cursor <= d.left.end)
    amount = d.oldEdge - d.left.end;
  if (amount == 0) return;
  MtEdgeAdjust.leftRegion = leftAffected ? d.left.region : -1;
  MtEdgeAdjust.rightRegion = rightAffected ? d.right.region : -1;
  MtEdgeAdjust.leftAmount = MtEdgeAdjust.rightAmount = amount;
  MtEdgeAdjust.later = later;
  MtEdgeAdjust.leftEntry = d.left.index >= 0 ? &list[d.left.index] : nullptr;
  MtEdgeAdjust.rightEntry = d.right.index >= 0 ? &list[d.right.index] : nullptr;
  if (TrimRegionsAtSplice() != 0) return;
  EnterLock(EdlLock);
  list = MtTrackList(d.track, &count);
  if (leftAffected && d.left.index < count) {
    MtEntry& e = list[d.left.index];
    // Read back from MtEdgeAdjust instead of the local amount, as the two sides may differ after
    // TrimRegionsAtSplice.
    uint32_t a = MtEdgeAdjust.leftAmount;
    // At least one sample remains: an entry from 1000 to 1500 shortened by 600 ends at 1001.
    e.end = later ? e.end + a : (e.end - e.start > a ? e.end - a : e.start + 1);
    // The anchor's end has already changed here, hence anchorMoved 1, which makes the ripple work
    // out the old end to find the chain.
    if (ripple && !rightAffected) RippleButtSplicedEntries(-1, d.track, d.left.index, a, !later, 1);
    ClampEntrySoftEdges(&e, d.left.index > 0, 1);
  }
  if (rightAffected && d.right.index < count) {
    MtEntry& e = list[d.right.index];
    uint32_t a = MtEdgeAdjust.rightAmount;
    e.start = later ? (e.end - e.start > a ? e.start + a : e.end - 1) : (e.start > a ? e.start - a : 0);
    ClampEntrySoftEdges(&e, d.right.index > 0, 0);
  }
  LeaveLock(EdlLock);
  RedrawEditedMtRow(HotTrackRow);
  SessionModified = true;
}

// The position says which edge to take and the cursor says where it goes. Both steps read
// MtCursor, so it holds the position during Begin and is put back before Finish.
void AdjustMtEntriesAt(SamplePosition position, int noZeroCross) {
  if (!EngineEditable()) return;
  bool ctrl = IsKeyDown(VK_CONTROL) != 0;
  // Ctrl moves both sides of a butt splice together. Without it a single entry's edge moves, and
  // Shift then makes the following chain ripple.
  int oneSide = ctrl ? 0 : 1;
  int ripple = ctrl ? 0 : IsKeyDown(VK_SHIFT) != 0;
  if (!noZeroCross) SnapMtCursorForEdit();
  SamplePosition cursor = MtCursor;
  PauseRamPreloadThread();
  if (!TrackSelected(HotTrack())) {
    MtCursor = position;
    int began = BeginAdjustMtEntryEdge(0, oneSide, ripple);
    MtCursor = cursor;
    if (began == 0) FinishAdjustMtEntryEdge(0);
  } else {
    SaveMtUndoState("_Adjust-MTEntries", 6);
    // Raised after the one save above, so the save inside each BeginAdjustMtEntryEdge adds no undo
    // state per track.
    UndoSuppressionCount++;
    int hotRow = HotTrackRow;
    for (int track = 0; track < kInputTracks; track++) {
      if (!TrackSelected(track)) continue;
      int row = FindMtRowOfTrack(track);
      if (row >= kMtRowCount) continue;
      // Begin and Finish work on the HotTrack, so each selected track's row takes that place in
      // turn; the real one is restored after the loop.
      HotTrackRow = row;
      MtCursor = position;
      int began = BeginAdjustMtEntryEdge(0, oneSide, ripple);
      MtCursor = cursor;
      if (began == 0) FinishAdjustMtEntryEdge(0);
    }
    HotTrackRow = hotRow;
    MtCursor = cursor;
    if (UndoSuppressionCount.load() > 0) UndoSuppressionCount--;
  }
  ResumeRamPreloadThread();
}
