// Marked-area automation edits (see mixer/automation_edits.h).
#include "mixer/automation_edits.h"
#include <windows.h>
#include <algorithm>
#include <cstring>
#include "editing/editing_services.h"
#include "editing/mt_entry_operations.h"
#include "editing/mt_mouse_geometry.h"
#include "editing/multitrack_view.h"
#include "shell/shell_services.h"
#include "shell/view_windows.h"
#include "engine/mixer_control_to_engine.h"
#include "mixer/mixer_setter.h"
#include "session/edl_tables.h"
#include "shell/critical_sections.h"
#include "shell/popups.h"
#include "shell/shell_state.h"

namespace {

// Edits the automation entries of the marked area: clears, moves, copies and stretches them,
// changes their slopes and offsets their values. The commands pick their rows with
// AutomationEditScope and hand each row to a range method, which works on that row's list under
// locks and reports whether anything changed. Methods that change positions sort the list
// afterwards. Drags and stretches run over several calls: the begin method saves the undo state
// and remembers the starting marks or edge, and the finish method edits the entries.
constexpr int kAutomationListStart = 20;

// Turns a displayed row into its mixer channel through the track order; -1 stands for a row
// outside the table or one that shows no mixer channel, and callers skip such rows.
int ChannelOfRow(int row) {
  if (row < 0 || row >= kMtRowCount) return -1;
  int t = MtTrackOrder[row];
  return t >= 0 && t < kMixerChannelCount ? t : -1;
}

bool HasMarkedArea() { return MtMarkedArea.markIn != MtMarkedArea.markOut; }

bool RefusedWhilePlaying() { return MixerTransportRunning(); }

// Common end of the marked-area commands. With n = 0 it still refreshes the mixer and marks the
// session modified, which covers a command that moved the marks but no entry.
void Finish(const int32_t* changedRows, int n) {
  for (int i = 0; i < n; i++) RedrawMtEntries(changedRows[i], 1);
  RefreshMixerFromAutomation(MtCursor, 0);
  SessionModified = true;
}

// Kept from BeginStretchAutomation to FinishStretchAutomation; the cursor's final place is
// compared with edgeStart to see whether the edge moved.
struct StretchStateRecord {
  int32_t stretching;
  int32_t endEdge;           // the moved edge is mark out
  SamplePosition edgeStart;  // where that edge stood when the stretch began
};
StretchStateRecord StretchState = {0, 0, 0};

}  // namespace

int ActiveFilterDataType() { return ViewFilterMode ? AutomationTypeFilter.dataType : -1; }
int ActiveFilterChannelType() { return ViewFilterMode ? AutomationTypeFilter.channelType : -1; }

// The filter narrows only channels of its own type: on a channel of another type every entry takes
// part. The data and channel types come from the caller, but the plug-in fields are read from the
// global filter, where -1 matches anything.
bool AutomationEntryTakesPart(int channel, const AutomationEntry& e, int filterDataType, int filterChannelType) {
  if (filterDataType == -1 || MixerChannelTypeOfChannel(channel) != filterChannelType) return true;
  if (e.dataType != filterDataType) return false;
  if (e.dataType != kAutomationPlugInType) return true;
  return (AutomationTypeFilter.plugInParameter == -1 || AutomationTypeFilter.plugInParameter == e.parameterIndex) &&
         (AutomationTypeFilter.plugIn == -1 || AutomationTypeFilter.plugIn == e.plugIn) &&
         (AutomationTypeFilter.instance == -1 || AutomationTypeFilter.instance == e.instance);
}

// Fills rows in ascending order; the array must hold kMtRowCount. With rows 2 and 5 selected, a
// HotTrack of 2 gives 2 and 5, but a HotTrack of 3 gives row 3 alone.
int AutomationEditScope(int allTracks, int32_t* rows) {
  int n = 0;
  int hot = ChannelOfRow(HotTrackRow);
  bool selected = HotTrackRow >= 0 && HotTrackRow < kMtRowCount && TrackSelectFlags.flag[HotTrackRow];
  for (int r = 0; r < kMtRowCount; r++) {
    if (ChannelOfRow(r) < 0) continue;
    if (allTracks || (selected && TrackSelectFlags.flag[r])) rows[n++] = r;
  }
  if (!allTracks && !selected && hot >= 0) rows[n++] = HotTrackRow;
  return n;
}

// Replaces the channel's list with an empty one. The new block is obtained before the old one is
// freed, so a failed allocation leaves the old list and its count untouched.
void AllocateAutomationList(int, int channel) {
  if (channel < 0 || channel >= kMixerChannelCount) return;
  AutomationListLocks locks;
  void* fresh = EdlRealloc(nullptr, kAutomationListStart * sizeof(AutomationEntry));
  if (!fresh) {
    ShowWarning("Trouble Allocating Edl Buffers!");
    return;
  }
  std::free(EdlTables.automation[channel]);
  EdlTables.automation[channel] = static_cast<AutomationEntry*>(fresh);
  // An entry of all 0xFF bytes marks the end of a list; the edits below write one behind the last
  // entry they keep.
  std::memset(fresh, 0xFF, kAutomationListStart * sizeof(AutomationEntry));
  EdlTables.automationCapacity[channel] = kAutomationListStart;
  EdlTables.automationCount[channel] = 0;
  // the cursors named indexes of the old list
  EngineAutomationCursor.nextPosition[channel] = DisplayAutomationCursor.nextPosition[channel] = kNoPosition;
  EngineAutomationCursor.nextIndex[channel] = DisplayAutomationCursor.nextIndex[channel] = 0;
}

// Takes the list locks itself; the range methods close their own locked block before they call it.
void SortAutomationList(int channel, int) {
  if (channel < 0 || channel >= kMixerChannelCount) return;
  AutomationListLocks locks;
  SortAutomationEntries(channel, false);
}

void ClearAllAutomation(int hotTrackRow) {
  int all = IsKeyDown(VK_CONTROL);
  int32_t rows[kMtRowCount];
  int saved = HotTrackRow;
  // AutomationEditScope reads the global HotTrackRow, so the row passed in stands in for it during
  // the call and is put back before the message box opens.
  HotTrackRow = hotTrackRow;
  int n = AutomationEditScope(all, rows);
  bool selected = !all && hotTrackRow >= 0 && hotTrackRow < kMtRowCount && TrackSelectFlags.flag[hotTrackRow];
  HotTrackRow = saved;
  if (n == 0) return;
  char text[128];
  std::strcpy(text, "Clear All Automation Data ");
  std::strcat(text, all ? "On All Tracks?\nAre You Sure?"
                        : selected ? "On Selected Tracks?\nAre You Sure?" : "On Current Track?\nAre You Sure?");
  if (ShowMessageBox(nullptr, text, "WARNING!", MB_ICONQUESTION, kMbOkCancel, -1, -1) != IDOK) return;
  SaveMtUndoState("_Clear-All-Automation", 1);
  for (int i = 0; i < n; i++) {
    int c = ChannelOfRow(rows[i]);
    void* before = EdlTables.automation[c];
    AllocateAutomationList(0, c);
    // The old block is still held while the new one is allocated, so an unchanged address means no
    // replacement took place. An empty list that failed to allocate has nothing to clear, and the
    // loop goes on.
    if (EdlTables.automation[c] == before && EdlTables.automationCount[c] != 0) return;   // allocation failed
    RedrawMtEntries(rows[i], 1);
  }
  if (all || selected || !MtRedrawSuspendCount) RefreshMixerFromAutomation(MtCursor, 0);
  SessionModified = true;
}

// Both ends of the range are included. Returns 0 when something was removed and 1 when the list is
// unchanged.
int DeleteAutomationInRange(int row, int, int filterDataType, int filterChannelType, SamplePosition start,
                            SamplePosition end) {
  int channel = ChannelOfRow(row);
  if (channel < 0) return 1;
  AutomationListLocks locks;
  int32_t count;
  AutomationEntry* list = AutomationListOf(channel, &count);
  int kept = 0;
  bool removed = false;
  for (int i = 0; i < count; i++) {
    const AutomationEntry& e = list[i];
    if (e.position >= start && e.position <= end && AutomationEntryTakesPart(channel, e, filterDataType,
                                                                             filterChannelType)) {
      removed = true;
      continue;
    }
    // Kept entries slide down over removed ones. With positions 10, 20, 30, 40, 50 and the range
    // 20 to 30, 40 goes to index 1 and 50 to index 2, and the count becomes 3.
    if (kept != i) list[kept] = e;
    kept++;
  }
  if (!removed) return 1;
  // At least one entry was removed, so index kept lies inside the old list and the end mark needs
  // no growth.
  std::memset(&list[kept], 0xFF, sizeof *list);
  EdlTables.automationCount[channel] = kept;
  return 0;
}

// Moves or copies the matching entries by amount frames, from one row to another or within one
// row. Positions are unsigned: for an earlier move the caller must keep amount no greater than
// start, or positions would wrap. Returns 0 on success, and 1 when nothing matched, the rows do
// not fit together or the list could not grow.
int MoveCopyAutomationRange(int destinationRow, int, int filterDataType, int filterChannelType,
                            SamplePosition start, SamplePosition end, int sourceRow, int, uint32_t amount,
                            int earlier, int copy) {
  int from = ChannelOfRow(sourceRow), to = ChannelOfRow(destinationRow);
  if (from < 0 || to < 0) return 1;
  // A data type is only meaningful within its channel type, as the ranges indexed by type and
  // parameter show, so entries do not cross between types.
  if (MixerChannelTypeOfChannel(from) != MixerChannelTypeOfChannel(to)) return 1;
  int32_t count;
  AutomationListOf(from, &count);
  if (!count) return 1;
  auto target = [&](SamplePosition p) { return earlier ? p - amount : p + amount; };
  // A move within one list changes positions only: no entry is added, so it needs no growth, just
  // a new sort.
  if (from == to && !copy) {
    {
      AutomationListLocks locks;
      AutomationEntry* list = EdlTables.automation[from];
      for (int i = 0; i < count; i++)
        if (list[i].position >= start && list[i].position <= end &&
            AutomationEntryTakesPart(from, list[i], filterDataType, filterChannelType))
          list[i].position = target(list[i].position);
    }
    SortAutomationList(from, 0);
    return 0;
  }
  bool full = false;
  {
    AutomationListLocks locks;
    AutomationEntry* list = EdlTables.automation[from];
    // Counted first so that the destination grows once, by the exact number, before any entry is
    // written.
    int moving = 0;
    for (int i = 0; i < count; i++)
      if (list[i].position >= start && list[i].position <= end &&
          AutomationEntryTakesPart(from, list[i], filterDataType, filterChannelType))
        moving++;
    if (moving == 0) return 1;
    int32_t have = EdlTables.automationCount[to];
    if (GrowEdlTable(kTableAutomation, have + moving, 0, to) != 0 || !EdlTables.automation[to]) {
      full = true;
    } else {
      // Growing can move the block, so both pointers are fetched again afterwards; the earlier one
      // may point at freed memory when source and destination are the same list.
      list = EdlTables.automation[from];   // the same list when from == to
      AutomationEntry* dest = EdlTables.automation[to];
      int n = have;
      // Runs to the count taken before the copies were added. When a list is copied onto itself,
      // copies that land inside the range are therefore not copied again.
      for (int i = 0; i < count; i++)
        if (list[i].position >= start && list[i].position <= end &&
            AutomationEntryTakesPart(from, list[i], filterDataType, filterChannelType)) {
          dest[n] = list[i];
          dest[n].position = target(list[i].position);
          n++;
        }
      std::memset(&dest[n], 0xFF, sizeof *dest);
      EdlTables.automationCount[to] = n;
      if (!copy) {
        // the originals only: the copies now lie at indexes have and beyond
        AutomationEntry* src = EdlTables.automation[from];
        // The originals go only after their copies are in place, so a destination that could not
        // grow leaves the source list complete.
        int32_t c = EdlTables.automationCount[from], kept = 0;
        for (int i = 0; i < c; i++) {
          bool original = !(from == to && i >= have);
          if (original && src[i].position >= start && src[i].position <= end &&
              AutomationEntryTakesPart(from, src[i], filterDataType, filterChannelType))
            continue;
          src[kept++] = src[i];
        }
        std::memset(&src[kept], 0xFF, sizeof *src);
        EdlTables.automationCount[from] = kept;
      }
    }
  }
  // Reported here, outside the block, so that the list locks are already released.
  if (full) {
    ReportAutomationEntryLimit();
    return 1;
  }
  SortAutomationList(to, 0);
  return 0;
}

// Scales the entries between start and end so that one edge lands on newEdge while the other
// stays. Needs the list in position order, because every entry is placed from the gap to the one
// before it.
int StretchAutomationRange(int row, int filterDataType, int filterChannelType, SamplePosition start,
                           SamplePosition end, SamplePosition newEdge, int endEdge) {
  int channel = ChannelOfRow(row);
  if (channel < 0 || end <= start) return 1;
  bool any = false;
  {
    AutomationListLocks locks;
    int32_t count;
    AutomationEntry* list = AutomationListOf(channel, &count);
    SamplePosition lo = endEdge ? start : newEdge, hi = endEdge ? newEdge : end;
    // The scale is in ten-thousandths. With start 1000, end 3000 and the end edge moved to 4000 it
    // is 3000 * 10000 / 2000 = 15000; the test at the top keeps the divisor above zero.
    int ratio = MulDiv((int)(endEdge ? newEdge - start : end - newEdge), 10000, (int)(end - start));
    int64_t placed = lo;
    // The first gap is measured from the start of the range, not from the first entry, so the
    // empty stretch before that entry is scaled as well.
    SamplePosition previous = start;
    for (int i = 0; i < count; i++) {
      AutomationEntry& e = list[i];
      if (e.position < start || e.position > end) continue;
      if (!AutomationEntryTakesPart(channel, e, filterDataType, filterChannelType)) continue;
      any = true;
      SamplePosition original = e.position;
      // In that example an entry at 1500 goes to 1000 + 500 * 1.5 = 1750. The gap uses original
      // positions, which is why the old value is saved before it is overwritten.
      placed += MulDiv((int)(original - previous), ratio, 10000);
      previous = original;
      // Each gap is rounded on its own and the errors add up; an entry exactly on the moved end is
      // set to the new edge, so it stays on the mark.
      int64_t p = (endEdge && original == end) ? (int64_t)newEdge : placed;
      // Rounding could also carry an entry past an edge; the limits keep it inside the new range.
      e.position = (SamplePosition)std::min<int64_t>(std::max<int64_t>(p, lo), hi);
    }
  }
  if (!any) return 1;
  SortAutomationList(channel, 0);
  return 0;
}

// Gives the slope of the first entry in the range that takes part, which the slope prompt offers
// as its starting value; -1 means none was found.
int GetFirstSlopeInRange(int row, int filterDataType, int filterChannelType, SamplePosition start,
                         SamplePosition end) {
  int channel = ChannelOfRow(row);
  if (channel < 0) return -1;
  EnterLockServingSentMessages(&TrackProcessLock);
  int32_t count;
  AutomationEntry* list = AutomationListOf(channel, &count);
  int slope = -1;
  for (int i = 0; i < count && slope == -1; i++)
    if (list[i].position >= start && list[i].position <= end &&
        AutomationEntryTakesPart(channel, list[i], filterDataType, filterChannelType))
      slope = list[i].slope;
  LeaveLock(TrackProcessLock);
  return slope;
}

// Any slope but -1 is written to every entry that takes part. With -1 each entry gets the distance
// to the next one taking part: for positions 1000, 1000, 5000 the slopes become 1 and 4000, and
// the last entry keeps its own.
int SetSlopeInRange(int row, int filterDataType, int filterChannelType, SamplePosition start, SamplePosition end,
                    int slope) {
  int channel = ChannelOfRow(row);
  if (channel < 0) return 1;
  AutomationListLocks locks;
  int32_t count;
  AutomationEntry* list = AutomationListOf(channel, &count);
  int last = -1;
  bool changed = false;
  for (int i = 0; i < count; i++) {
    AutomationEntry& e = list[i];
    if (e.position < start || e.position > end) continue;
    if (!AutomationEntryTakesPart(channel, e, filterDataType, filterChannelType)) continue;
    if (slope != -1) {
      e.slope = slope;
    } else if (last >= 0) {
      uint32_t d = e.position - list[last].position;
      // Two entries at the same position give 1 instead of 0, and long gaps are held at 999999.
      list[last].slope = d == 0 ? 1 : (int32_t)std::min<uint32_t>(d, 999999);
    }
    // Only entries that take part are remembered, so filtered ones in between do not shorten the
    // distance.
    last = i;
    changed = true;
  }
  return changed ? 0 : 1;
}

void ClearMarkedAutomation(int allTracks) {
  if (RefusedWhilePlaying() || !AutomationMode || !HasMarkedArea()) return;
  if (ChannelOfRow(HotTrackRow) < 0) return;   // the Control Track's cues are cleared by the Control Track
  SaveMtUndoState("_Clear-Marked-Automation", 1);
  int32_t rows[kMtRowCount], changed[kMtRowCount];
  int n = AutomationEditScope(allTracks, rows), m = 0;
  for (int i = 0; i < n; i++)
    if (DeleteAutomationInRange(rows[i], -1, ActiveFilterDataType(), ActiveFilterChannelType(),
                                MtMarkedArea.markIn, MtMarkedArea.markOut) == 0)
      changed[m++] = rows[i];
  if (m == 0 && n == 1) return;
  Finish(changed, m);
}

// Brings the marked entries to the cursor, lining up mark in with it, or mark out when alignEnd is
// set. With marks at 1000 and 3000 and the cursor at 500, the plain form moves everything 500
// frames earlier, to 500 and 2500.
void MoveCopyMarkedAutomation(int copy, int sourceRow, int alignEnd) {
  if (RefusedWhilePlaying() || !AutomationMode || !HasMarkedArea()) return;
  SamplePosition in = MtMarkedArea.markIn, out = MtMarkedArea.markOut, cursor = MtCursor;
  uint32_t amount;
  int earlier;
  if (!alignEnd) {
    earlier = cursor < in;
    amount = earlier ? in - cursor : cursor - in;
  } else if (cursor < out) {
    earlier = 1;
    // Limited to mark in so that nothing goes below 0: with marks 1000 and 3000 and the cursor at
    // 1500, the wanted 1500 becomes 1000 and the marks end at 0 and 2000.
    amount = std::min(out - cursor, in);
  } else {
    earlier = 0;
    amount = cursor - out;
  }
  if (amount == 0) return;
  SaveMtUndoState("_Move/Copy-Automation", 1);
  int32_t changed[kMtRowCount];
  int m = 0;
  bool selected = HotTrackRow >= 0 && HotTrackRow < kMtRowCount && TrackSelectFlags.flag[HotTrackRow];
  // With the HotTrack selected, each selected row moves within itself and sourceRow is ignored;
  // otherwise sourceRow, or the HotTrack when it is negative, feeds the HotTrack.
  if (selected) {
    int32_t rows[kMtRowCount];
    int n = AutomationEditScope(0, rows);
    for (int i = 0; i < n; i++)
      if (MoveCopyAutomationRange(rows[i], -1, ActiveFilterDataType(), ActiveFilterChannelType(), in, out, rows[i],
                                  -1, amount, earlier, copy) == 0)
        changed[m++] = rows[i];
  } else {
    int from = sourceRow >= 0 ? sourceRow : HotTrackRow;
    if (MoveCopyAutomationRange(HotTrackRow, -1, ActiveFilterDataType(), ActiveFilterChannelType(), in, out, from,
                                -1, amount, earlier, copy) == 0)
      changed[m++] = HotTrackRow;
  }
  // The marks follow the entries by the same amount, so repeating the command works on the moved
  // area.
  MtMarkedArea.markIn = earlier ? in - amount : in + amount;
  MtMarkedArea.markOut = earlier ? out - amount : out + amount;
  Finish(changed, m);
}

// A sourceRowPlusOne of 0 means that no drag runs; storing the row plus one lets row 0 be a
// source.
AutomationDragStateRecord AutomationDragState = {0, 0, 0, 0, 0, 0, 0};

namespace {

// The HotTrack row's box in the MultiTrack client area; false when it is not on screen.
bool HotTrackRowBox(RECT* box) {
  int visible = HotTrackRow - MtView.firstVisibleRow;
  if (visible < 0 || visible >= MtView.visibleRows || visible >= kMtRowCount) return false;
  box->left = MtView.timeArea.left;
  box->right = MtView.timeArea.right;
  box->top = MtView.rowY[visible];
  box->bottom = box->top + MtView.rowHeight;
  return true;
}

// Positions left of the view give its left edge, and far ones stop at 0x7FFF, so a mark outside
// the view still yields a usable rectangle.
int XOfPosition(SamplePosition p) {
  uint32_t spp = MtView.samplesPerPixel ? MtView.samplesPerPixel : 1;
  if (p <= MtView.leftSample) return MtView.timeAreaX;
  uint64_t x = MtView.timeAreaX + (uint64_t)(p - MtView.leftSample) / spp;
  return x > 0x7FFF ? 0x7FFF : (int)x;
}

// The result is held between 0 and 0xF0000000, so it cannot wrap. With the left sample 1000, 100
// samples per pixel and the area at x 50, x 60 gives 2000 and x 30 gives 0.
SamplePosition PositionOfX(int x) {
  int64_t p = (int64_t)MtView.leftSample + (int64_t)(x - MtView.timeAreaX) * MtView.samplesPerPixel;
  return p < 0 ? 0 : p > 0xF0000000LL ? 0xF0000000u : (SamplePosition)p;
}

// Confines the mouse to a client rectangle of the MultiTrack.
void ConfineMouse(RECT r) {
  if (!Views.multiTrack) return;
  POINT a = {r.left, r.top}, b = {r.right, r.bottom};
  // ClipCursor works in screen coordinates, so both corners are converted first.
  ClientToScreen(Views.multiTrack, &a);
  ClientToScreen(Views.multiTrack, &b);
  RECT screen = {a.x, a.y, b.x, b.y};
  ClipCursor(&screen);
}

}  // namespace

// The first call, with Control or Shift held inside the marked box, starts a drag; later calls
// follow the mouse until FinishAutomationDragInMt. Returns 1 when the drag has taken the mouse.
// Only the marks move here, the entries wait for the finish.
int BeginAutomationDragInMt(POINT client) {
  if (AutomationDragState.sourceRowPlusOne) {
    if (AutomationDragState.acrossTracks) return 1;
    // A drag in time: the marks follow the mouse with the grab offset.
    int64_t in = (int64_t)MtView.leftSample + (int64_t)(client.x - MtView.timeAreaX) * MtView.samplesPerPixel -
                 AutomationDragState.grabOffset;
    if (in < 0) in = 0;
    // Limits mark in by the length of the area, so mark out cannot pass 0xF0000000 and the length
    // stays the same.
    if (in > 0xF0000000LL - AutomationDragState.length) in = 0xF0000000LL - AutomationDragState.length;
    MtMarkedArea.markIn = (SamplePosition)in;
    MtMarkedArea.markOut = (SamplePosition)in + AutomationDragState.length;
    RedrawMtMarks(1);
    return 1;
  }
  if (!HasMarkedArea() || !AutomationMode || RefusedWhilePlaying() || ChannelOfRow(HotTrackRow) < 0) return 0;
  RECT row;
  if (!HotTrackRowBox(&row)) return 0;
  // One pixel wider than mark out, so that the column of the mark itself can be grabbed.
  RECT marked = {XOfPosition(MtMarkedArea.markIn), row.top, XOfPosition(MtMarkedArea.markOut) + 1, row.bottom};
  if (client.x < marked.left || client.x >= marked.right || client.y < marked.top || client.y >= marked.bottom)
    return 0;
  const bool across = IsKeyDown(VK_CONTROL) != 0, inTime = IsKeyDown(VK_SHIFT) != 0;
  if (!across && !inTime) return 0;
  // Saved before the marks move; the finish method saves no state of its own.
  SaveMtUndoState("_Move/Copy-Automation", 1);
  AutomationDragState.sourceRowPlusOne = HotTrackRow + 1;
  AutomationDragState.acrossTracks = across;
  // A drag in time overwrites the marks, so the original range is kept to find the entries at the
  // finish.
  AutomationDragState.savedIn = MtMarkedArea.markIn;
  AutomationDragState.savedOut = MtMarkedArea.markOut;
  AutomationDragState.length = MtMarkedArea.markOut - MtMarkedArea.markIn;
  AutomationDragState.copy = 0;
  if (across) {
    AutomationDragState.grabOffset = 0;
    // A strip two pixels wide over the rows: the mouse can choose a track but cannot shift the
    // time.
    ConfineMouse({client.x, MtView.rowsTop, client.x + 2, MtView.rulerTop});
  } else {
    // Keeps the grabbed point under the mouse: with mark in at 1000 and a grab at 1400 the offset
    // is 400, and moving to 5400 puts mark in at 5000.
    AutomationDragState.grabOffset = (int32_t)(PositionOfX(client.x) - MtMarkedArea.markIn);
    ConfineMouse({MtView.timeArea.left, marked.top, MtView.timeArea.right, marked.bottom});
  }
  return 1;
}

// Only switches copying on; the next drag's start switches it off again.
void SetAutomationDragCopy() {
  if (AutomationDragState.sourceRowPlusOne) AutomationDragState.copy = 1;
}

void FinishAutomationDragInMt(POINT client) {
  if (!AutomationDragState.sourceRowPlusOne) return;
  ClipCursor(nullptr);
  // The state is copied and the drag ended before any edit, so the early returns below also leave
  // no drag running.
  const AutomationDragStateRecord d = AutomationDragState;
  AutomationDragState.sourceRowPlusOne = 0;
  const int source = d.sourceRowPlusOne - 1;
  const int filterType = ActiveFilterDataType(), filterChannelType = ActiveFilterChannelType();
  // A move changes two rows for each source, its destination and itself, hence twice the row
  // count.
  int32_t changed[2 * kMtRowCount];
  int m = 0;
  if (d.acrossTracks) {
    const int drop = MtRowAtY(client.y);
    if (drop < 0 || drop == source) return;
    const int delta = drop - source;
    if (TrackSelectFlags.flag[source]) {
      // Moving up walks the rows upward, moving down downward, so that no
      // row is a destination before it has been a source.
      for (int k = 0; k < kMtRowCount; k++) {
        // With rows 2 and 3 dragged down by one, 3 goes to 4 first and then 2 to 3; the other way
        // round, row 2's entries would be carried on to row 4.
        int i = delta < 0 ? k : kMtRowCount - 1 - k;
        int to = i + delta;
        if (!TrackSelectFlags.flag[i] || ChannelOfRow(i) < 0 || to < 0 || to >= kMtRowCount || ChannelOfRow(to) < 0)
          continue;
        if (MoveCopyAutomationRange(to, -1, filterType, filterChannelType, d.savedIn, d.savedOut, i, -1, 0, 0,
                                    d.copy) == 0) {
          changed[m++] = to;
          if (!d.copy) changed[m++] = i;
        }
      }
    } else if (MoveCopyAutomationRange(drop, -1, filterType, filterChannelType, d.savedIn, d.savedOut, source, -1, 0,
                                       0, d.copy) == 0) {
      changed[m++] = drop;
      if (!d.copy) changed[m++] = source;
    }
  } else {
    // Mark in back at its starting place means that there is nothing to move.
    if (MtMarkedArea.markIn == d.savedIn) return;
    const int earlier = MtMarkedArea.markIn < d.savedIn;
    const uint32_t amount = earlier ? d.savedIn - MtMarkedArea.markIn : MtMarkedArea.markIn - d.savedIn;
    int32_t rows[kMtRowCount];
    const int n = AutomationEditScope(0, rows);
    // The range is the saved one: the entries still lie there, while the marks already show the
    // new place.
    for (int i = 0; i < n; i++)
      if (MoveCopyAutomationRange(rows[i], -1, filterType, filterChannelType, d.savedIn, d.savedOut, rows[i], -1,
                                  amount, earlier, d.copy) == 0)
        changed[m++] = rows[i];
  }
  // Flagging the rows first lets one redraw serve them all, and a row listed twice is just flagged
  // again.
  for (int i = 0; i < m; i++) MtDirtyRows[changed[i]] = 1;
  RedrawMtEntries(-2, 1);
  RefreshMixerFromAutomation(MtCursor, 0);
  SessionModified = true;
}

void BeginStretchAutomation(int withMouse) {
  if (RefusedWhilePlaying() || StretchState.stretching || !HasMarkedArea()) return;
  int channel = ChannelOfRow(HotTrackRow);
  int32_t count;
  AutomationListOf(channel, &count);
  if (channel < 0 || !count) return;
  SamplePosition in = MtMarkedArea.markIn, out = MtMarkedArea.markOut, c = MtCursor;
  // Each difference is taken from the larger value, since an unsigned result below zero would
  // wrap.
  uint32_t toIn = c > in ? c - in : in - c, toOut = c > out ? c - out : out - c;
  // The edge nearer the cursor is the one to move: with marks 1000 and 3000 and the cursor at 2200
  // it is mark out, and at exactly 2000 it is mark in.
  StretchState.endEdge = toOut < toIn;
  StretchState.edgeStart = StretchState.endEdge ? out : in;
  StretchState.stretching = 1;
  SaveMtUndoState("_Stretch-Automation", 1);
  if (!withMouse) return;
  // The cursor jumps to the edge; the mouse holds it there on a one-pixel strip.
  MtCursor = MtPendingCursor = StretchState.edgeStart;
  UpdateMtCursorPosition();
  const int x = XOfPosition(StretchState.edgeStart);
  // An edge outside the visible time area leaves the mouse free and where it was.
  if (Views.multiTrack && x >= MtView.timeArea.left && x < MtView.timeArea.right) {
    POINT p = {x, 0};
    POINT mouse;
    GetCursorPos(&mouse);
    ScreenToClient(Views.multiTrack, &mouse);
    p.y = mouse.y;
    ConfineMouse({MtView.timeArea.left, p.y, MtView.timeArea.right, p.y + 1});
    ClientToScreen(Views.multiTrack, &p);
    SetCursorPos(p.x, p.y);
  }
  if (Shell.cursors[kCursorExtend]) SetCursor(Shell.cursors[kCursorExtend]);
}

bool AutomationStretchRuns() { return StretchState.stretching != 0; }

// Ends the stretch begun earlier and takes the cursor's present place as the new edge. The marks
// have not moved since the start unless something else changed them, so they still give the old
// range.
void FinishStretchAutomation() {
  if (!StretchState.stretching) return;
  StretchState.stretching = 0;
  ClipCursor(nullptr);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  SamplePosition in = MtMarkedArea.markIn, out = MtMarkedArea.markOut, edge = MtCursor;
  if (edge == StretchState.edgeStart) return;
  // An edge dragged onto or over the opposite mark would leave an empty or reversed range, so the
  // stretch is dropped.
  if (StretchState.endEdge ? edge <= in : edge >= out) return;
  int32_t rows[kMtRowCount], changed[kMtRowCount];
  int n = AutomationEditScope(0, rows), m = 0;
  for (int i = 0; i < n; i++)
    if (StretchAutomationRange(rows[i], ActiveFilterDataType(), ActiveFilterChannelType(), in, out, edge,
                               StretchState.endEdge) == 0)
      changed[m++] = rows[i];
  // The mark is set after the loop because each row needs the old range to compute its scale.
  if (StretchState.endEdge) MtMarkedArea.markOut = edge;
  else MtMarkedArea.markIn = edge;
  Finish(changed, m);
}

// Shift skips the prompt and fits the slopes to the distances between entries; Control widens the
// edit to all tracks. The HotTrack must have an entry that takes part, even when other tracks are
// included.
void ChangeSlopeOfMarkedAutomation() {
  if (RefusedWhilePlaying() || !AutomationMode || !HasMarkedArea()) return;
  int first = GetFirstSlopeInRange(HotTrackRow, ActiveFilterDataType(), ActiveFilterChannelType(),
                                   MtMarkedArea.markIn, MtMarkedArea.markOut);
  if (first == -1) return;
  int slope = -1;
  if (!IsKeyDown(VK_SHIFT)) {
    slope = PromptAutomationSlopeMs(first);
    // Leaving here, before the undo state is saved, keeps a cancelled prompt out of the undo list.
    if (slope == -1) return;
  }
  SaveMtUndoState("_Change-Slope-Automation", 1);
  int32_t rows[kMtRowCount], changed[kMtRowCount];
  int n = AutomationEditScope(IsKeyDown(VK_CONTROL), rows), m = 0;
  for (int i = 0; i < n; i++)
    if (SetSlopeInRange(rows[i], ActiveFilterDataType(), ActiveFilterChannelType(), MtMarkedArea.markIn,
                        MtMarkedArea.markOut, slope) == 0)
      changed[m++] = rows[i];
  Finish(changed, m);
}

// Takes how far each control was moved and adds that difference to the static mix and the
// automation entries. In relative mode the move is the trim against its reset value, otherwise the
// live value against the snapshot. With cancel set, the base value goes back to the engine and no
// entry changes.
void OffsetAutomationFromMixerMoves(int cancel) {
  // An area that begins at 0 counts as unmarked for the static mix, which is then offset too; the
  // entry loop makes its own test and still stays within the marks.
  bool marked = HasMarkedArea() && MtMarkedArea.markIn != 0;
  AutomationListLocks locks;
  for (int c = 0; c < kMixerChannelCount; c++) {
    int type = MixerChannelTypeOfChannel(c);
    for (int p = 0; p < kMixerParamCount; p++) {
      int32_t base = RelativeOffsetMode ? MixerParamRange.reset[type][p] : MixerParams.trimSnapshot[c][p];
      int32_t moved = RelativeOffsetMode ? MixerParams.trim[c][p] : MixerParams.live[c][p];
      if (base == moved) continue;
      // The trim returns to neutral whether the move is applied or cancelled; the moved value was
      // read before this.
      MixerParams.trim[c][p] = MixerParamRange.reset[type][p];
      int32_t delta = moved - base;
      if (cancel) {
        ApplyMixerControlToEngine(0, c, p, base, -1, -1, -1);
        continue;
      }
      if (!marked) {
        int32_t v = MixerParams.staticMix[c][p] + delta;
        MixerParams.staticMix[c][p] =
            std::min(std::max(v, MixerParamRange.minimum[type][p]), MixerParamRange.maximum[type][p]);
      }
      // Entries of parameters that are not continuous keep their values, since adding a difference
      // suits only a sliding scale.
      if (!MixerParamRange.continuous[type][p]) continue;
      int32_t count;
      AutomationEntry* list = AutomationListOf(c, &count);
      for (int i = 0; i < count; i++) {
        AutomationEntry& e = list[i];
        if (e.dataType != p) continue;
        if (HasMarkedArea() && (e.position < MtMarkedArea.markIn || e.position > MtMarkedArea.markOut)) continue;
        // Held to the entry's own limits: 90 plus 20 with a maximum of 100 gives 100, so a later
        // offset of -20 gives 80 and not the old 90.
        e.value = std::min(std::max(e.value + delta, e.minimum), e.maximum);
      }
    }
  }
}

// Offsets every entry of one data type in the channel's whole list; neither the marks nor the view
// filter limit it.
void OffsetAutomationType(int channel, int dataType, int delta) {
  if (channel < 0 || channel >= kMixerChannelCount) return;
  AutomationListLocks locks;
  int32_t count;
  AutomationEntry* list = AutomationListOf(channel, &count);
  for (int i = 0; i < count; i++)
    if (list[i].dataType == dataType)
      list[i].value = std::min(std::max(list[i].value + delta, list[i].minimum), list[i].maximum);
}

void ToggleAutomationTypeFilter(int redraw) {
  if (!AutomationMode) return;
  if (ViewFilterMode) {
    ViewFilterMode = 0;
    // The plug-in fields must be cleared too, because AutomationEntryTakesPart reads them directly
    // and takes -1 as a match for anything.
    AutomationTypeFilter = {-1, -1, -1, -1, -1, -1, -1};
  } else {
    RefreshMixerFromAutomation(MtCursor, 0);
    ViewFilterMode = 1;
    // The channel is stored as its type, so the filter covers every channel of that type and not
    // just the HotTrack's; with no channel the type is -1.
    AutomationTypeFilter = {HotTrackAutomationInfo.dataType,
                            HotTrackAutomationInfo.channel >= 0
                                ? (int32_t)MixerChannelTypeOfChannel(HotTrackAutomationInfo.channel)
                                : -1,
                            HotTrackAutomationInfo.plugInParameter, HotTrackAutomationInfo.plugIn,
                            HotTrackAutomationInfo.instance, HotTrackAutomationInfo.minimum,
                            HotTrackAutomationInfo.maximum};
    ScrollMixersToParameter(AutomationTypeFilter.dataType, AutomationTypeFilter.channelType,
                            HotTrackAutomationInfo.channel);
  }
  RedrawMtButtonBarRect({540, 36, 587, 66});   // the switch with or without its red frame
  if (redraw) RedrawMtEntries(-1, 1);
  QueueControllerOut(0, 0, kSurfaceAutomationTypeFilter, ViewFilterMode);
}
