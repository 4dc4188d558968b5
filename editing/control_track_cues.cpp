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
int CueCount() { return T().cues ? T().cueCount : 0; }

void WriteEndRecord(int index) {
  ControlTrackEntry& end = T().cues[index];
  std::memset(&end, 0xFF, sizeof end);
}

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
  return GrowEdlTable(kTableCues, count, 0, 0) == 0 && T().cues && T().cueCapacity > count;
}

// The first index whose position is greater than p (after the cues at p).
int InsertionIndex(SamplePosition p) {
  int i = 0;
  while (i < CueCount() && T().cues[i].position <= p) ++i;
  return i;
}

bool InRange(const ControlTrackEntry& e, int filter, SamplePosition begin, SamplePosition end) {
  return e.position >= begin && e.position <= end && (filter < 0 || e.command == filter);
}

// What follows every change of the table.
void RefreshAfterCueChange() {
  FillControlTrackList(-1);
  BuildControlTrackTriggerMap();
  DrawControlTrackTitle(0);
  RedrawControlTrackRowOfMt();
  SelectControlTrackEntriesAtPosition(MtCursor, -1);
  SessionModified = true;
}

bool HotTrackShowsControlTrack() {
  return HotTrackRow >= 0 && HotTrackRow < kMtRowCount && MtTrackOrder[HotTrackRow] == kControlTrack;
}

void MoveCursorTo(SamplePosition p) {
  MtCursor = p;
  UpdateMtCursorPosition();
  ShowCurrentTime(p, SessionSampleRate, 1, 0, 0);
  RefreshMixerFromAutomation(p, 0);
}

}  // namespace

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
    std::memmove(&T().cues[i + 1], &T().cues[i], sizeof(ControlTrackEntry) * static_cast<size_t>(n - i));
    T().cues[i] = e;
    T().cueCount = n + 1;
    WriteEndRecord(n + 1);
    // A cue added during play before the executor's next one: the executor keeps its place.
    if (ControlTrackExecutor.next >= i && ControlTrackExecutor.due != kNoPosition) ControlTrackExecutor.next++;
  }
  if (index) *index = i;
  return 0;
}

void DeleteControlTrackEntry(int index) {
  const int n = CueCount();
  if (index < 0 || index >= n) return;
  {
    CueTableGuard guard;
    std::memmove(&T().cues[index], &T().cues[index + 1], sizeof(ControlTrackEntry) * static_cast<size_t>(n - index));
    T().cueCount = n - 1;
  }
}

void AddControlTrackEntry(int command, int noPopup) {
  const ControlTrackCommandInfo* info = FindControlTrackCommand(command);
  if (!info) return;
  if (!GrowCues(CueCount() + 1)) {
    ShowWarning(kLimitReached);
    return;
  }
  const char* name = info->defaultName;
  if (IsCueGroup(command) && ControlTrackTriggerSettings.cueBaseName[0]) name = ControlTrackTriggerSettings.cueBaseName;
  ControlTrackEntry e;
  InitControlTrackEntry(&e, name, command, MtCursor);
  e.triggerEdge = 0;   // "Note-On"
  e.parameterCount = info->defaultCount;
  std::memcpy(e.parameters, info->defaultBytes, info->defaultCount);
  if (!noPopup && RunControlTrackCmdPopup(&e, 0) != 0) return;
  int index = 0;
  if (InsertControlTrackEntry(e, &index) != 0) return;
  FillControlTrackList(index);
  BuildControlTrackTriggerMap();
  DrawControlTrackTitle(0);
  RedrawControlTrackRowOfMt();
  SelectControlTrackEntriesAtPosition(e.position, -1);
  SessionModified = true;
}

void SortControlTrackEntries() {
  const int n = CueCount();
  {
    CueTableGuard guard;
    for (int i = 1; i < n; ++i) {
      ControlTrackEntry e = T().cues[i];
      int j = i;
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
    for (int i = 0; i < n; ++i)
      if (!InRange(T().cues[i], filter, begin, end)) T().cues[kept++] = T().cues[i];
    if (kept != n) {
      T().cueCount = kept;
      WriteEndRecord(kept);
    }
  }
  return kept != n ? 0 : 1;
}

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
    const int at = InsertionIndex(shifted(begin));
    std::memmove(&T().cues[at + k], &T().cues[at], sizeof(ControlTrackEntry) * static_cast<size_t>(n - at));
    std::memcpy(&T().cues[at], copies.data(), sizeof(ControlTrackEntry) * static_cast<size_t>(k));
    T().cueCount = n + k;
    WriteEndRecord(n + k);
  }
  SortControlTrackEntries();
  return 0;
}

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

void SelectControlTrackEntriesAtPosition(SamplePosition p, int start) {
  if (start < 0) {
    ControlTrackListSelection = -1;
    start = 0;
  }
  int target = -1;
  std::vector<int> samePosition;   // the earlier cues at the target's position
  {
    CueTableGuard guard;
    const int n = CueCount();
    for (int i = start; i < n && T().cues[i].position <= p; ++i) target = i;
    for (int i = target - 1; target >= 0 && i >= 0 && T().cues[i].position == T().cues[target].position; --i)
      samePosition.push_back(i);
  }
  if (target == ControlTrackListSelection) return;
  HWND list = ControlTrackListBox();
  if (list) SendMessageA(list, LB_SETSEL, FALSE, -1);
  ControlTrackListSelection = target;
  if (target < 0 || !list) return;
  SendMessageA(list, LB_SETSEL, TRUE, target);
  SendMessageA(list, LB_SETTOPINDEX, target, 0);
  for (int i : samePosition) SendMessageA(list, LB_SETSEL, TRUE, i);
}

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
  RefreshAfterCueChange();
}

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
  RefreshAfterCueChange();
  DrawMtMarks(1);
  return 1;
}
