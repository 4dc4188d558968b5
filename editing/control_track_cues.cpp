// The Control Track's cue table: adding a cue at the MultiTrack cursor,
// deleting, moving and copying the cues of a range (the marked area), the
// stable sort by position, the note -> cue trigger map, the list selection
// that follows the cursor and the locates to the cues.
#include "editing/control_track.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "editing/editing_services.h"
#include "editing/mt_zoom_and_marks.h"
#include "editing/multitrack_view.h"
#include "editing/soundfile_view.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "mixer/mixer_services.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/session_format.h"
#include "session/time_displays.h"
#include "shell/critical_sections.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"

int32_t ControlTrackListSelection = -1;

namespace {
struct CueTableLock {
  CRITICAL_SECTION section;
  CueTableLock() {
    InitializeCriticalSection(&section);
    RankLock(&section, kRankCueTableLock, "CueTableLock");
  }
  ~CueTableLock() { DeleteCriticalSection(&section); }
};
// Built on first use, so a guard taken during static initialization still finds an initialized
// critical section.
CueTableLock& TheCueTableLock() {
  static CueTableLock lock;
  return lock;
}
}  // namespace

CueTableGuard::CueTableGuard() { EnterLock(TheCueTableLock().section); }
CueTableGuard::~CueTableGuard() { LeaveLock(TheCueTableLock().section); }

namespace {

constexpr char kLimitReached[] = "Max Control Entry Limit Reached!";

EdlTableSet& T() { return EdlTables; }
// With no table the count is 0, so the loops bounded by it do not touch the null pointer.
int CueCount() { return T().cues ? T().cueCount : 0; }

// The table ends in one extra record after the last cue, every byte 0xFF, so its integer fields
// read as all bits set. The index written is the cue count, so the capacity must exceed that
// count; GrowCues checks this.
void WriteEndRecord(int index) {
  ControlTrackEntry& end = T().cues[index];
  std::memset(&end, 0xFF, sizeof end);
}

// Callers save before they touch the table, so the state kept is the one from before the edit.
void SaveCueUndoState(const char* label) {
  snprintf(EdlUndoLabel, sizeof EdlUndoLabel, "%s", label);
  SaveEdlUndoState(0, kUndoEntryProperties);
}

void RedrawControlTrackRowOfMt() {
  const int row = FindMtRowOfTrack(kControlTrack);
  if (row >= 0 && row < kMtRowCount) RedrawMtEntries(row, 0);
}

// The table grown to hold count cues and the end record; the growth takes
// the cue-table lock, since the executor may walk the table while it grows.
bool GrowCues(int count) {
  CueTableGuard guard;
  // Strictly greater, because count cues occupy 0 to count - 1 and the end record needs slot
  // count.
  return GrowEdlTable(kTableCues, count, 0, 0) == 0 && T().cues && T().cueCapacity > count;
}

// The first index whose position is greater than p (after the cues at p).
int InsertionIndex(SamplePosition p) {
  int i = 0;
  while (i < CueCount() && T().cues[i].position <= p) ++i;
  return i;
}

// Both ends of the range count as inside, and a negative filter accepts any command.
bool InRange(const ControlTrackEntry& e, int filter, SamplePosition begin, SamplePosition end) {
  return e.position >= begin && e.position <= end && (filter < 0 || e.command == filter);
}


bool HotTrackShowsControlTrack() {
  return HotTrackRow >= 0 && HotTrackRow < kMtRowCount && MtTrackOrder[HotTrackRow] == kControlTrack;
}

// The pending cursor is set along with the cursor so the two agree before the displays and the
// mixer's automation values are brought to p.
void MoveCursorTo(SamplePosition p) {
  MtCursor = MtPendingCursor = p;
  UpdateMtCursorPosition();
  ShowCurrentTime(p, SessionSampleRate, 1, 0, 0);
  RefreshMixerFromAutomation(p, 0);
}

}  // namespace

// The trigger map stores table indices, so any insertion, removal or reordering makes it stale
// until it is rebuilt here. The selection is set after the list has been refilled, since refilling
// replaces the lines it applies to.
void RefreshControlTrackAfterChange() {
  FillControlTrackList(-1);
  BuildControlTrackTriggerMap();
  DrawControlTrackTitle(0);
  RedrawControlTrackRowOfMt();
  SelectControlTrackEntriesAtPosition(MtCursor, -1);
  SessionModified = true;
}

void RefreshControlTrackAfterAddition(int index, SamplePosition position) {
  FillControlTrackList(index);
  BuildControlTrackTriggerMap();
  DrawControlTrackTitle(0);
  RedrawControlTrackRowOfMt();
  SelectControlTrackEntriesAtPosition(position, -1);
  SessionModified = true;
}

// Clears the whole record first, so parameter bytes and count start at zero, then sets the fields
// whose empty value is -1. A null name becomes an empty one and a long name is cut to the field.
void InitControlTrackEntry(ControlTrackEntry* e, const char* name, int code, SamplePosition position) {
  std::memset(e, 0, sizeof *e);
  e->kind = 4;
  snprintf(e->name, sizeof e->name, "%s", name ? name : "");
  e->command = code;
  e->position = position;
  e->reserved1 = 0;
  e->triggerNote = -1;
  e->triggerEdge = -1;
  for (int32_t& r : e->reserved) r = -1;
}

// Grows the table, opens a gap at the insertion index and corrects the executor's place under the
// same lock, so a tick sees either the old table or the finished new one. The argument must not
// refer to a row of the table itself, because the rows move before it is copied in. Refreshing the
// views and the trigger map is left to the caller.
int InsertControlTrackEntry(const ControlTrackEntry& e, int* index) {
  const int n = CueCount();
  if (!GrowCues(n + 1)) {
    ShowWarning(kLimitReached);
    return 1;
  }
  int i = 0;
  {
    CueTableGuard guard;
    i = InsertionIndex(e.position);
    // Moves the n - i cues from i upward; the old end record is not carried along but overwritten,
    // and a new one is written at n + 1.
    std::memmove(&T().cues[i + 1], &T().cues[i], sizeof(ControlTrackEntry) * static_cast<size_t>(n - i));
    T().cues[i] = e;
    T().cueCount = n + 1;
    WriteEndRecord(n + 1);
    // A cue added while the executor runs: one still ahead of the play
    // becomes the next due when it comes first; otherwise the executor
    // keeps its place in the moved table.
    ControlTrackExecutorRecord& x = ControlTrackExecutor;
    // Example: the executor has played to 2000 and waits for index 3 at 5000. A cue at 3000 lands
    // at index 3 and becomes the next due. One at 1000 lands lower and is already past, so next
    // moves to 4 and still names the cue at 5000. One at 6000 lands after index 3 and changes
    // nothing.
    const bool ahead = e.position > x.played;
    if (ahead && (x.due == kNoPosition || i <= x.next)) {
      x.next = i;
      x.due = e.position;
    } else if (x.next >= i) {
      x.next++;
    }
  }
  if (index) *index = i;
  return 0;
}

void DeleteControlTrackEntry(int index) {
  const int n = CueCount();
  if (index < 0 || index >= n) return;
  {
    CueTableGuard guard;
    // n - index records are moved, one more than the cues that follow, so the end record comes
    // down with them and need not be rewritten.
    std::memmove(&T().cues[index], &T().cues[index + 1], sizeof(ControlTrackEntry) * static_cast<size_t>(n - index));
    T().cueCount = n - 1;
  }
}

// Builds a cue at the cursor from the command's defaults, lets the popup edit it unless noPopup is
// set, then inserts it. The cue stays a local copy until accepted, so cancelling leaves the cues
// unchanged.
void AddControlTrackEntry(int command, int noPopup) {
  const ControlTrackCommandInfo* info = FindControlTrackCommand(command);
  if (!info) return;
  // Room is checked before the popup opens, so a full table is reported before the user fills in a
  // cue that could not be stored.
  if (!GrowCues(CueCount() + 1)) {
    ShowWarning(kLimitReached);
    return;
  }
  const char* name = info->defaultName;
  // A base name set by the user replaces the default name for cue location commands only.
  if (IsCueGroup(command) && ControlTrackTriggerSettings.cueBaseName[0]) name = ControlTrackTriggerSettings.cueBaseName;
  ControlTrackEntry e;
  InitControlTrackEntry(&e, name, command, MtCursor);
  e.triggerEdge = 0;   // "Note-On"
  e.parameterCount = info->defaultCount;
  std::memcpy(e.parameters, info->defaultBytes, info->defaultCount);
  if (!noPopup && RunControlTrackCmdPopup(&e, 0) != 0) return;
  int index = 0;
  if (InsertControlTrackEntry(e, &index) != 0) return;
  // Uses the cue's own position rather than the cursor, because the popup takes the cue by pointer
  // and may have changed it.
  RefreshControlTrackAfterAddition(index, e.position);
}

// Puts a block of cues at the table's end in whatever order they come and lets the sort place
// them. A failed growth returns 1 without a warning, and the session is not marked modified here;
// both are left to the caller.
int AppendControlTrackEntries(const ControlTrackEntry* cues, int count) {
  if (count <= 0) return 0;
  const int n = CueCount();
  if (!GrowCues(n + count)) return 1;
  {
    CueTableGuard guard;
    std::memcpy(&T().cues[n], cues, static_cast<size_t>(count) * sizeof *cues);
    T().cueCount = n + count;
    WriteEndRecord(n + count);
  }
  SortControlTrackEntries();
  FillControlTrackList(-1);
  BuildControlTrackTriggerMap();
  DrawControlTrackTitle(0);
  RedrawControlTrackRowOfMt();
  return 0;
}

// An insertion sort, which does little work on a table that is already nearly in order. The lock
// covers the whole pass, because while a row is being shifted one cue exists only in the local
// copy.
void SortControlTrackEntries() {
  const int n = CueCount();
  {
    CueTableGuard guard;
    for (int i = 1; i < n; ++i) {
      ControlTrackEntry e = T().cues[i];
      int j = i;
      // Strictly greater keeps cues at equal positions in their existing order, which is also the
      // order the executor runs them in.
      while (j > 0 && T().cues[j - 1].position > e.position) {
        T().cues[j] = T().cues[j - 1];
        --j;
      }
      T().cues[j] = e;
    }
  }
}

int DeleteControlTrackEntriesInRange(int filter, SamplePosition begin, SamplePosition end) {
  const int n = CueCount();
  int kept = 0;
  {
    CueTableGuard guard;
    // Compacts in place: kept does not pass i, so no row is overwritten before it is read.
    // Deleting 200 to 300 from cues at 100, 200, 300 and 400 leaves 100 and 400, with the end
    // record at index 2.
    for (int i = 0; i < n; ++i)
      if (!InRange(T().cues[i], filter, begin, end)) T().cues[kept++] = T().cues[i];
    if (kept != n) {
      T().cueCount = kept;
      WriteEndRecord(kept);
    }
  }
  return kept != n ? 0 : 1;
}

// Moving changes positions in place and re-sorts; copying inserts shifted duplicates and re-sorts.
// Distance is a magnitude and earlier gives its direction. Undo, the trigger map and the list are
// the caller's business, and a result of 1 means the table's cues are as before.
int MoveOrCopyControlTrackEntries(int filter, SamplePosition begin, SamplePosition end, SamplePosition distance,
                                  int earlier, int copy) {
  const int n = CueCount();
  // Earlier than the timeline's start a cue stops at 0.
  auto shifted = [&](SamplePosition p) { return earlier ? (p > distance ? p - distance : 0) : p + distance; };
  std::vector<int> inRange;
  for (int i = 0; i < n; ++i)
    if (InRange(T().cues[i], filter, begin, end)) inRange.push_back(i);
  if (inRange.empty()) return 1;
  if (!copy) {
    {
      CueTableGuard guard;
      for (int i : inRange) T().cues[i].position = shifted(T().cues[i].position);
    }
    SortControlTrackEntries();
    return 0;
  }
  const int k = static_cast<int>(inRange.size());
  // The duplicates are taken before the table grows and its rows shift, so the collected indices
  // still name the right cues.
  std::vector<ControlTrackEntry> copies;
  for (int i : inRange) {
    ControlTrackEntry c = T().cues[i];
    c.position = shifted(c.position);
    c.triggerNote = -1;   // a trigger note belongs to one cue only
    c.triggerEdge = -1;
    copies.push_back(c);
  }
  if (!GrowCues(n + k)) {
    ShowWarning(kLimitReached);
    return 1;
  }
  {
    CueTableGuard guard;
    // The block goes in after the cues at or before the shifted start. It may still interleave
    // with existing cues, say copies at 100 and 300 around a cue at 200, which is why the sort
    // follows.
    const int at = InsertionIndex(shifted(begin));
    std::memmove(&T().cues[at + k], &T().cues[at], sizeof(ControlTrackEntry) * static_cast<size_t>(n - at));
    std::memcpy(&T().cues[at], copies.data(), sizeof(ControlTrackEntry) * static_cast<size_t>(k));
    T().cueCount = n + k;
    WriteEndRecord(n + k);
  }
  SortControlTrackEntries();
  return 0;
}

// Clears both arrays, then walks the table in order, so when several cues carry the same note the
// last one is the cue it triggers. Notes above 127 are treated as 127 to stay within the arrays.
void BuildControlTrackTriggerMap() {
  ControlTrackTriggerMapRecord& m = ControlTrackTriggerMap;
  for (int i = 0; i < 128; ++i) m.cue[i] = m.noteOff[i] = -1;
  for (int i = 0; i < CueCount(); ++i) {
    int note = T().cues[i].triggerNote;
    if (note < 0) continue;   // -1 none; a file's other negative values count as none
    if (note > 127) note = 127;
    m.cue[note] = i;
    if (T().cues[i].triggerEdge == 1) m.noteOff[note] = 1;
  }
}

// Compares strictly, so cues at the cursor itself are passed over: with cues at 100, 200 and 300
// and the cursor at 200, previous goes to 100 and next to 300. Without a cue on that side the
// cursor stays.
void LocateToAdjacentControlTrackEntry(int previous) {
  const int n = CueCount();
  if (n == 0) return;
  int found = -1;
  if (previous) {
    for (int i = 0; i < n; ++i)
      if (T().cues[i].position < MtCursor) found = i;
  } else {
    for (int i = 0; i < n && found < 0; ++i)
      if (T().cues[i].position > MtCursor) found = i;
  }
  if (found < 0) return;
  MoveCursorTo(T().cues[found].position);
  SelectControlTrackEntriesAtPosition(MtCursor, -1);
}

void LocateToControlTrackEntry(int index, int mark) {
  if (index < 0 || index >= CueCount()) return;   // "[End Of List]"
  const ControlTrackEntry& e = T().cues[index];
  const int state = CurrentEngineState.load();
  // A playing engine is not moved directly: the follow-up action and its argument are stored
  // first, then the stop is requested, so they are in place when the stop is handled. Cue location
  // commands restart play from the cue; other commands just locate to it.
  if (state == kEngineMtPlay) {
    EngineControl.followUpArgument[0] = static_cast<int32_t>(e.position);
    EngineControl.locateTarget = e.position;
    if (e.command >= kCtCueLocation && e.command <= kCtCueLocationPlay) {
      EngineControl.followUpArgument[0] = 0;
      PendingFollowUpAction = kFollowRestartPlay;
    } else {
      PendingFollowUpAction = kFollowLocate;
    }
    StopEngine(kStopUser);
    return;
  }
  if (state != kEngineIdle && state != kEngineLiveInput) return;
  // The mark in is set at the old cursor and the mark out after the move, so the marked area runs
  // from where the cursor was to the cue.
  if (mark) SetMarkInAtCursor(0);
  MoveCursorTo(e.position);
  if (mark) {
    SetMarkOutAtCursor(0);
    ShowMarkedTime(SessionSampleRate, 1, 0, 0);
  }
  SoundFileMtLinkFlag = 0;
}

void ClearMarkedControlEntries() {
  if (!EngineIdle() || !HotTrackShowsControlTrack()) return;
  SaveCueUndoState("_Clear-Marked-Control-Entries");
  if (DeleteControlTrackEntriesInRange(-1, MtMarkedArea.markIn, MtMarkedArea.markOut) != 0) return;
  RefreshMixerFromAutomation(MtCursor, 0);
  RefreshControlTrackAfterChange();
}

namespace {

// A drag of the marked cues on the MultiTrack's Control Track row (Shift
// and a press inside the marked area; a right press makes it a copy).
struct ControlEntriesDragRecord {
  bool active;
  int copy;
  int64_t grabOffset;               // frames from the mark begin to the press
  SamplePosition pressIn, pressOut; // the marked area at the press
} ControlEntriesDrag;

// Computed in 64 bits, so the result may be negative or lie beyond the timeline; the drag limits
// it afterwards. With the left sample at 48000, the time area at x 100 and 256 samples per pixel,
// x 110 gives 50560.
int64_t FrameAtX(int x) {
  const MtViewGeometry& g = MtView;
  const int64_t spp = g.samplesPerPixel ? g.samplesPerPixel : 1;
  return static_cast<int64_t>(g.leftSample) + static_cast<int64_t>(x - g.timeAreaX) * spp;
}
// The reverse of FrameAtX, dropping the fraction of a pixel: in the same view frame 50700 also
// gives x 110.
int XOfFrame(SamplePosition p) {
  const MtViewGeometry& g = MtView;
  const int64_t spp = g.samplesPerPixel ? g.samplesPerPixel : 1;
  return static_cast<int>(g.timeAreaX + (static_cast<int64_t>(p) - static_cast<int64_t>(g.leftSample)) / spp);
}

// The refreshes after the cues moved on the MultiTrack.
void RefreshAfterMtMove() {
  RedrawControlTrackRowOfMt();
  RefreshMixerFromAutomation(MtCursor, 0);
  RefreshControlTrackAfterChange();
}

}  // namespace

bool ControlEntriesDragActive() { return ControlEntriesDrag.active; }

// Serves both the press and the later mouse moves: while a drag is active it shifts the marks,
// otherwise it tests whether one may begin. Cues are not touched until EndControlEntriesDrag.
int BeginControlEntriesDrag(POINT client, bool shift) {
  MtMarkedAreaRecord& m = MtMarkedArea;
  ControlEntriesDragRecord& d = ControlEntriesDrag;
  if (m.markIn == m.markOut) return 0;
  if (d.active) {   // the marked area follows the mouse
    const int64_t length = static_cast<int64_t>(d.pressOut) - d.pressIn;
    // Keeps the grabbed point under the mouse. Marks at 1000 and 5000 pressed at frame 1500 give
    // an offset of 500, so a mouse at frame 3500 puts them at 3000 and 7000. The limits below hold
    // both marks on the timeline without changing the length.
    int64_t in = FrameAtX(client.x) - d.grabOffset;
    if (in < 0) in = 0;
    if (in > static_cast<int64_t>(kTimelineEnd) - length) in = static_cast<int64_t>(kTimelineEnd) - length;
    EraseMtMarks(0);
    m.markIn = static_cast<SamplePosition>(in);
    m.markOut = static_cast<SamplePosition>(in + length);
    DrawMtMarks(0);
    BlitMtRows(HotTrackRow);
    return 1;
  }
  if (!EngineIdle() || !HotTrackShowsControlTrack() || !shift) return 0;
  const MtViewGeometry& g = MtView;
  const int visible = HotTrackRow - g.firstVisibleRow;
  if (visible < 0 || visible >= g.visibleRows || visible >= kMtRowCount) return 0;
  // One pixel is added on the right because the hit test excludes that edge, so the column of the
  // mark out still counts.
  const RECT marked = {XOfFrame(m.markIn), g.rowY[visible], XOfFrame(m.markOut) + 1, g.rowY[visible] + g.rowHeight};
  if (client.x < marked.left || client.x >= marked.right || client.y < marked.top || client.y >= marked.bottom) return 0;
  SaveCueUndoState("_Move/Copy-Control Entries");
  d.active = true;
  d.copy = 0;
  d.grabOffset = FrameAtX(client.x) - m.markIn;
  d.pressIn = m.markIn;
  d.pressOut = m.markOut;
  // Built in client coordinates and mapped to the screen, as cursor clipping needs; it holds the
  // mouse to the row's height and the time area's width.
  RECT confine = {g.timeArea.left, marked.top, g.timeArea.right, marked.bottom};
  MapWindowPoints(MtSurfaces.window, nullptr, reinterpret_cast<POINT*>(&confine), 2);
  ClipCursorDelayed(&confine);
  return 1;
}

void SetControlEntriesDragCopy() {
  if (ControlEntriesDrag.active) ControlEntriesDrag.copy = 1;
}

int EndControlEntriesDrag() {
  ControlEntriesDragRecord& d = ControlEntriesDrag;
  if (!d.active) return 0;
  // Cleared before the capture is released, since ReleaseCapture notifies the window at once and
  // anything run from there should find no drag.
  d.active = false;
  ClipCursorDelayed(nullptr);
  if (GetCapture() == MtSurfaces.window) ReleaseCapture();
  const SamplePosition in = MtMarkedArea.markIn;
  if (in == d.pressIn) return 1;
  const bool earlier = in < d.pressIn;
  // The marks have already moved, so the cues are picked by the area at the press. Marks dragged
  // from 1000 to 3000 move a cue at 1200 to 3200.
  if (MoveOrCopyControlTrackEntries(-1, d.pressIn, d.pressOut, earlier ? d.pressIn - in : in - d.pressIn, earlier,
                                    d.copy) == 0)
    RefreshAfterMtMove();
  return 1;
}

// Unlike a drag, this neither redraws the MultiTrack row nor updates the mixer, and it saves no
// undo state.
int SlipControlTrackCues(SamplePosition from, SamplePosition to, uint32_t amount, int earlier) {
  if (MoveOrCopyControlTrackEntries(-1, from, to, amount, earlier, 0) != 0) return 1;
  FillControlTrackList(-1);
  BuildControlTrackTriggerMap();
  DrawControlTrackTitle(0);
  SessionModified = true;
  return 0;
}

void MoveControlTrackCuesWithEntries(SamplePosition from, SamplePosition to, uint32_t amount, int earlier, int copy) {
  if (!TrackSelectFlags.flag[kControlTrack] || from > to || amount == 0) return;
  if (MoveOrCopyControlTrackEntries(-1, from, to, amount, earlier, copy) == 0) RefreshAfterMtMove();
}

// Returns 0 when the command does not apply and 1 once it does, even if no cue moved. The marks
// follow so that the area begins at the cursor: an area of 1000 to 5000 with the cursor at 400
// moves by 600 to 400 and 4400.
int MoveMarkedControlEntriesToCursor(int copy) {
  if (!EngineIdle() || MtMarkedArea.markIn == MtMarkedArea.markOut || !HotTrackShowsControlTrack()) return 0;
  const SamplePosition begin = MtMarkedArea.markIn, end = MtMarkedArea.markOut;
  const bool earlier = MtCursor < begin;
  const SamplePosition d = earlier ? begin - MtCursor : MtCursor - begin;
  if (d == 0) return 1;
  SaveCueUndoState("_Move/Copy-Control-Entries");
  if (MoveOrCopyControlTrackEntries(-1, begin, end, d, earlier, copy) != 0) return 1;
  EraseMtMarks(0);
  MtMarkedArea.markIn = earlier ? begin - d : begin + d;
  MtMarkedArea.markOut = earlier ? end - d : end + d;
  RefreshMixerFromAutomation(MtCursor, 0);
  RefreshControlTrackAfterChange();
  DrawMtMarks(1);
  return 1;
}
