// MT entry operations and the MultiTrack edit frame (see mt_entry_operations.h).
// User-interface thread only; list records move under EdlLock, which is
// never held across a question to the user.
#include "editing/mt_entry_operations.h"
#include <cassert>
#include <cstdio>
#include <cstring>
#include <utility>
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/rate_helpers.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/region_table.h"
#include "session/session_records.h"
#include "engine/ram_preload.h"
#include "session/regions_view.h"
#include "session/session_format.h"
#include "session/sound_file_table.h"
#include "shell/critical_sections.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"

// While set, DeleteMtEntry, SplitMtEntryAtPosition and DeleteSelectedMtEntries go ahead without
// their questions.
int32_t MtNoPromptFlag = 0;
// A count, so that suspensions can nest; while it is above zero RedrawEditedMtRow merely marks
// rows in MtDirtyRows.
int32_t MtRedrawSuspendCount = 0;
// When set, DeleteMtEntry keeps the automation even if its caller asked for it to go.
int32_t KeepAutomationOnRemoveFlag = 0;
// Up while AddSelectedRegionsToMt inserts. It makes a split work on a copy of the Region even when
// a single entry plays it, so the original keeps its length.
int32_t InsertingFlag = 0;
// Optional; receives the row about to be redrawn, or -1 from ShowCursorAndRedrawRow.
void (*MtEditRedrawObserver)(int row) = nullptr;

// Closes each list at list[count]. Its start is the largest position there is, so a lookup behind
// the last entry reports beforeStart as well as endOfList.
static const MtEntry kEndOfList = {-1, -1, 0xFFFFFFFFu, 0xFFFFFFFFu, -1, -1, 0xFFFFFFFFu, -1, 0xFFFFFFFFu,
                                   -1, -1, -1, -1, -1, {-1, -1, -1, -1, -1, -1, -1}};

// ---------------------------------------------------------------------------
// Small helpers

static bool Confirmed(const char* text) {
  return ShowMessageBox(Shell.mainWindow, text, "WARNING!", MB_ICONQUESTION, kMbOkCancel, -1, -1) == kMbResultOk;
}

// Gives -1 for a row out of range and for a row that shows something other than an input track.
// MtTrackList turns that -1 into a null list, so callers can chain the two.
int MtInputTrackOfRow(int row) {
  if (row < 0 || row >= kMtRowCount) return -1;
  int track = MtTrackOrder[row];
  return track >= 0 && track < kInputTracks ? track : -1;
}

MtEntry* MtTrackList(int track, int* count) {
  *count = 0;
  if (track < 0 || track >= kInputTracks) return nullptr;
  MtEntry* list = EdlTables.mt[track];
  int n = EdlTables.mtCount[track], capacity = EdlTables.mtCapacity[track];
  if (!list || capacity <= 0) return nullptr;
  // Cannot happen, but survive it: a count the storage cannot hold.
  if (n < 0) n = 0;
  // One place stays reserved for the end record, so list[count] can be read whenever the list is
  // not null.
  if (n >= capacity) n = capacity - 1;
  *count = n;
  return list;
}

// Zero and negative values both mean no vari-speed; the add commands pass -1.
static bool HasRatio(int32_t ratio) { return ratio > 0; }

// Converts file frames to session samples, then divides by the speed. 44100 frames of a 44100 Hz
// file in a 48000 Hz session give 48000, and a ratio of 200,000,000, twice the unity, halves that
// to 24000.
uint32_t MtEntryLengthOf(uint32_t regionFrames, uint32_t fileRate, int32_t variSpeed) {
  uint32_t length = ScaleRounded(regionFrames, fileRate, SessionSampleRate);
  if (HasRatio(variSpeed)) length = ScaleRoundedInverse(length, kVariSpeedUnity, static_cast<uint32_t>(variSpeed));
  return length;
}

// A ratio-converted amount: amount x 100,000,000 / ratio, rounded half up.
static uint32_t ThroughRatio(uint32_t amount, int32_t ratio) {
  return HasRatio(ratio) ? ScaleRoundedInverse(amount, kVariSpeedUnity, static_cast<uint32_t>(ratio)) : amount;
}

static void FillInfo(MtEntryInfo* info, int index, MtEntry* entry, const MtEntry& e) {
  info->index = index;
  info->entry = entry;
  info->region = e.region;
  // Stored as signed 32-bit values; callers cast back to SamplePosition to recover positions above
  // 2,147,483,647.
  info->start = static_cast<int32_t>(e.start);
  info->end = static_cast<int32_t>(e.end);
  info->variSpeed = e.variSpeed;
}

// A missing list looks like a gap at the end of an empty one: callers that test beforeStart or
// endOfList need no separate check for a bad track.
static void FillEmptyInfo(MtEntryInfo* info, MtEntry* list) {
  info->index = 0;
  info->entry = list;
  info->region = info->start = info->end = info->variSpeed = -1;
  info->beforeStart = 1;
  info->atStart = 0;
  info->endOfList = 1;
}

static void NotifyRedraw(int row) {
  if (MtEditRedrawObserver) MtEditRedrawObserver(row);
}

void RedrawEditedMtRow(int row) {
  if (row < 0 || row >= kMtRowCount) return;
  // Inside an edit frame the row is just remembered; EndMtEditFrame draws the marked rows together
  // once the suspension has ended.
  if (MtRedrawSuspendCount) {
    MtDirtyRows[row] = 1;
    return;
  }
  NotifyRedraw(row);
  MtDirtyRows[row] = 0;
  RedrawMtEntries(row, 0);
}

static void RedrawDirtyMtRows() {
  for (int r = 0; r < kMtRowCount; r++)
    if (MtDirtyRows[r]) NotifyRedraw(r);
  RedrawMtEntries(-2, 0);
  // The marks are cleared last because both the observer loop and the dirty-row redraw depend on
  // them.
  for (int r = 0; r < kMtRowCount; r++) MtDirtyRows[r] = 0;   // as the view does after a dirty-row redraw
}

static void ShowCursorAndRedrawRow(int row) {
  NotifyRedraw(-1);
  ShowMtCursorAndRedraw(row);
}

static void LowerCount(int32_t* count) {
  // Stops at zero, so an unmatched end cannot drive the count negative and leave redraws
  // suspended, since any nonzero value counts as suspended.
  if (*count > 0) --*count;
}
static void LowerUndoSuppression() {
  if (UndoSuppressionCount.load() > 0) UndoSuppressionCount--;
}

void SaveMtUndoState(const char* label, int undoKind) {
  // The label is set before the save that goes with it; snprintf cuts one that is too long for the
  // buffer.
  snprintf(EdlUndoLabel, sizeof EdlUndoLabel, "%s", label);
  SaveEdlUndoState(0, undoKind);
}

// Opens an edit: pauses the preload thread, saves one undo state, then holds back further undo
// states and redraws until EndMtEditFrame. On 1 nothing has been changed and the end call must be
// left out.
int BeginMtEditFrame(const char* label, int undoKind, int noPrompt) {
  if (!EngineEditable()) return 1;
  PauseRamPreloadThread();
  SaveMtUndoState(label, undoKind);
  // Raised after the save, so this frame's own state is written while saves made by nested
  // operations are held back.
  UndoSuppressionCount++;
  MtRedrawSuspendCount++;
  // Zero leaves the flag as it stands instead of clearing it.
  if (noPrompt) MtNoPromptFlag = 1;
  return 0;
}

void EndMtEditFrame() {
  LowerUndoSuppression();
  // The suspension ends before the dirty rows are drawn, and the preload thread resumes last,
  // after the lists have settled.
  LowerCount(&MtRedrawSuspendCount);
  MtNoPromptFlag = 0;
  RedrawDirtyMtRows();
  SessionModified = true;
  ResumeRamPreloadThread();
}

// Automation of the track's channel follows entries that moved.
static void MoveTrackAutomation(int track, SamplePosition from, SamplePosition to, uint32_t amount, int earlier) {
  int row = FindMtRowOfTrack(track);
  // A track that no row shows has no automation row to work on, so its automation is left as it
  // is.
  if (row >= kMtRowCount || amount == 0 || to < from) return;
  MoveCopyAutomationRange(row, -1, -1, -1, from, to, row, -1, amount, earlier, 0);
}

// Moving earlier stops at zero: position 300 moved 500 earlier gives 0 instead of wrapping round
// to a huge unsigned value.
static SamplePosition Shifted(SamplePosition p, uint32_t amount, int earlier) {
  if (earlier) return p > amount ? p - amount : 0;
  return p + amount;
}

// Reads a Region and its file; 0, or 1 after the reader's message.
static int ReadRegionAndFile(int region, RegionInfo* r, WaveFileInfo* f) {
  memset(r, 0, sizeof *r);
  r->index = region;
  if (GetRegionInfo(r) != 0) return 1;
  memset(f, 0, sizeof *f);
  // The Region names its sound file, so the Region has to be read first.
  f->tableIndex = r->region.soundFile;
  return GetSoundFileInfo(f) != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Lookups

void FindMtEntryAt(int layer, int track, SamplePosition position, MtEntryInfo* info) {
  (void)layer;
  if (!info) return;
  int count = 0;
  MtEntry* list = MtTrackList(track, &count);
  if (!list) {
    FillEmptyInfo(info, nullptr);
    return;
  }
  // An entry covers its start but not its end. With entries 1000 to 2000 and 2000 to 3000,
  // position 2000 finds the second with atStart set, and position 500 finds the first with
  // beforeStart set. In a gap the index is that of the next entry, which is also where a new one
  // belongs.
  int i = 0;
  while (i < count && list[i].kind != kEndRecord && list[i].end <= position) i++;
  bool end = i >= count || list[i].kind == kEndRecord;
  const MtEntry& e = end ? kEndOfList : list[i];
  // Behind the last entry the index equals the count and the pointer refers to the end record,
  // while the values are taken from kEndOfList.
  FillInfo(info, i, &list[i], e);
  info->beforeStart = position < e.start;
  info->atStart = position == e.start;
  info->endOfList = end;
}

int GetMtEntryByIndex(int layer, int track, MtEntryInfo* info) {
  (void)layer;
  if (!info) return 1;
  int count = 0;
  MtEntry* list = MtTrackList(track, &count);
  if (!list || count == 0) {
    FillEmptyInfo(info, list);
    return 1;
  }
  // The wanted index comes in through the record: a negative one gives the first entry, and one
  // past the list gives the end record with endOfList set and still returns 0. An empty list
  // returns 1.
  int i = info->index < 0 ? 0 : info->index;
  if (i > count) i = count;
  FillInfo(info, i, &list[i], i == count ? kEndOfList : list[i]);
  info->beforeStart = 0;
  info->atStart = 1;
  info->endOfList = i == count;
  return 0;
}

// ---------------------------------------------------------------------------
// Shifts and growth checks

void PushMtEntries(int layer, int track, int fromIndex, uint32_t amount, int earlier, int all) {
  (void)layer;
  int count = 0;
  MtEntry* list = MtTrackList(track, &count);
  if (!list || fromIndex < 0 || fromIndex >= count || amount == 0) return;
  EnterLock(EdlLock);
  SamplePosition spanStart = list[fromIndex].start, spanEnd = list[fromIndex].end;
  // Without all, the push carries on while the moved entries run into the next one. Pushing 1000
  // to 2000, 2000 to 3000 and an entry at 4000 by 500 leaves the third alone, because the second
  // now ends at 3500. An entry that is reached moves by the full amount, not just by the overlap.
  SamplePosition previousNewEnd = 0;
  for (int i = fromIndex; i < count; i++) {
    MtEntry& e = list[i];
    // The entry behind the gap stays, and so does its automation.
    if (!all && i != fromIndex && e.start > previousNewEnd) break;
    // The span collects the old positions, since the automation has not moved yet and must be
    // found where the entries were.
    if (e.start < spanStart) spanStart = e.start;
    if (e.end > spanEnd) spanEnd = e.end;
    // Taken before the start changes, so the length survives even when the start is held at zero.
    uint32_t length = e.end - e.start;
    e.start = Shifted(e.start, amount, earlier);
    e.end = e.start + length;
    previousNewEnd = e.end;
  }
  LeaveLock(EdlLock);
  MoveTrackAutomation(track, spanStart, spanEnd, amount, earlier);
}

void RippleButtSplicedEntries(int layer, int track, int anchorIndex, uint32_t amount, int earlier, int anchorMoved) {
  (void)layer;
  int count = 0;
  MtEntry* list = MtTrackList(track, &count);
  // An anchor of -1 means the chain begins with the first entry; an anchor equal to the count has
  // nothing behind it.
  if (!list || anchorIndex == count || anchorIndex < -1 || anchorIndex > count || amount == 0) return;
  SamplePosition reference;
  if (anchorIndex == -1) {
    if (count == 0) return;
    reference = list[0].start;
  } else {
    reference = list[anchorIndex].end;
    // The caller has already moved the anchor's end, so the old end is worked out to recognise the
    // chain. An end grown by 300 from 2000 to 2300 gives 2000 again, which is where the next entry
    // still starts.
    if (anchorMoved) reference = earlier ? reference + amount : reference - amount;
  }
  EnterLock(EdlLock);
  bool moved = false;
  SamplePosition spanStart = 0, spanEnd = 0;
  for (int i = anchorIndex + 1; i < count && list[i].start == reference; i++) {
    MtEntry& e = list[i];
    if (!moved) spanStart = e.start;
    moved = true;
    spanEnd = e.end;
    // Each following entry must start exactly at the old end of the one before. That end is noted
    // before the entry is shifted; read afterwards, it would break the chain at the next
    // comparison.
    reference = e.end;
    uint32_t length = e.end - e.start;
    e.start = Shifted(e.start, amount, earlier);
    e.end = e.start + length;
  }
  LeaveLock(EdlLock);
  if (moved) MoveTrackAutomation(track, spanStart, spanEnd, amount, earlier);
}

int CheckFollowingEntryConflict(int layer, int track, int* index, uint32_t* growth, int quiet) {
  (void)layer;
  int count = 0;
  MtEntry* list = MtTrackList(track, &count);
  if (!list || *index < 0 || *index >= count) return 0;
  // Kept in 64 bits, so a large growth near the end of the range cannot wrap and hide a conflict.
  uint64_t chainEnd = list[*index].end;
  int j = *index + 1;
  while (j < count && list[j].start == chainEnd) chainEnd = list[j++].end;
  if (j >= count) return 0;
  // The whole chain moves by the growth, so its last end is what can collide. A chain ending at
  // 5000 that grows by 800 hits an entry at 5500: 1 is returned, index names that entry and growth
  // becomes the overlap of 300. Without a conflict both stay unchanged.
  uint64_t grownEnd = chainEnd + *growth;
  if (list[j].start >= grownEnd) return 0;
  if (!quiet) ShowWarning("Sequence Entry Conflict!\nOperation Cancelled.");
  *index = j;
  *growth = static_cast<uint32_t>(grownEnd - list[j].start);
  return 1;
}

int CheckRegionGrowthConflicts(int region, uint32_t addedSamples) {
  for (int row = 0; row < kMtRowCount; row++) {
    int track = MtInputTrackOfRow(row), count = 0;
    MtEntry* list = MtTrackList(track, &count);
    if (!list) continue;
    uint64_t accumulated = 0;
    for (int i = 0; i < count; i++) {
      if (list[i].region != region) continue;
      // Growth adds up along a track. When two touching entries play the Region and each gains
      // 100, the material behind the second moves by 200, so the second is checked with 200. The
      // sum is not reset at gaps, which makes the check strict for entries far apart.
      accumulated += ThroughRatio(addedSamples, list[i].variSpeed);
      int index = i;
      // Held at the largest 32-bit value, so an excessive sum still reports a conflict instead of
      // wrapping to a small growth.
      uint32_t growth = accumulated > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(accumulated);
      if (CheckFollowingEntryConflict(-1, track, &index, &growth, 0)) return 1;
    }
  }
  return 0;
}

void ResizeMtEntriesOfRegion(int region, uint32_t samples, int shrink) {
  EnterLock(EdlLock);
  for (int row = 0; row < kMtRowCount; row++) {
    int track = MtInputTrackOfRow(row), count = 0;
    MtEntry* list = MtTrackList(track, &count);
    for (int i = 0; list && i < count; i++) {
      if (list[i].region != region) continue;
      // Each entry changes by its own amount: 1000 samples at a ratio of 200,000,000 become 500.
      uint32_t d = ThroughRatio(samples, list[i].variSpeed);
      // The ripple comes before the entry's own end is changed, so the current end still marks
      // where the chain starts and anchorMoved is 0.
      RippleButtSplicedEntries(-1, track, i, d, shrink, 0);
      MtEntry& e = list[i];
      if (shrink) e.end = e.end - e.start > d ? e.end - d : e.start + 1;   // never below one frame
      else e.end += d;
    }
  }
  LeaveLock(EdlLock);
}

// ---------------------------------------------------------------------------
// Add and insert

// Writes a new entry at index, moving the tail (end record included) up one
// place. The caller holds EdlLock and has grown the list.
static MtEntry* InsertRecordAt(int track, int index, SamplePosition position, uint32_t length, int region,
                               int selection, int reserved, SelectGroupMask groupMask, int softEdgeIn,
                               int softEdgeOut, int variSpeed, int offset, int reverse) {
  AssertLockHeld(EdlLock);
  MtEntry* list = EdlTables.mt[track];
  int count = EdlTables.mtCount[track];
  assert(count + 1 < EdlTables.mtCapacity[track]);
  // The extra place in the size is for the end record: with three entries and index 1, three
  // records move up, namely the last two entries and the end record.
  memmove(&list[index + 1], &list[index], static_cast<size_t>(count - index + 1) * sizeof(MtEntry));
  MtEntry& e = list[index];
  e.kind = kMtEntryKind;
  e.region = region;
  e.start = position;
  e.end = position + length;
  e.selected = selection;
  e.reserved5 = reserved;
  e.selectGroups = groupMask;
  e.reserved7 = 0;
  e.insertStart = position;
  // A SoftEdge given as -1 is stored as 0, while variSpeed, offset and reverse keep their -1.
  e.softEdgeIn = softEdgeIn < 0 ? 0 : softEdgeIn;
  e.softEdgeOut = softEdgeOut < 0 ? 0 : softEdgeOut;
  e.variSpeed = variSpeed;
  e.offset = offset;
  e.reverse = reverse;
  for (auto& v : e.reserved) v = -1;
  EdlTables.mtCount[track] = count + 1;
  return &e;
}

// Steps shared by add and insert: the track, the Region, room for one more
// entry and the entry's length. 0, or 1 after the message.
static int PrepareNewEntry(int layer, int row, int* region, int variSpeed, int* track, uint32_t* length) {
  *track = MtInputTrackOfRow(row);
  if (*track < 0) {
    ShowWarning("Sequence Entries May Only Be Placed On Input Tracks!");
    return 1;
  }
  // A Region of -1 asks for the one selected in the Regions list; the choice is written back so
  // the caller stores the same Region it measured.
  if (*region == -1) {
    *region = GetSingleSelectedRegion(RegionsListBox);
    if (*region < 0) return 1;
  }
  // Provides the room for one more entry that InsertRecordAt asserts, and refuses before anything
  // on the track has changed.
  if (GrowEdlTable(kTableMtEntries, EdlTables.mtCount[*track] + 1, layer, *track) != 0) {
    ShowWarning("Max Sequence Entry Limit Reached!");
    return 1;
  }
  RegionInfo r;
  WaveFileInfo f;
  if (ReadRegionAndFile(*region, &r, &f) != 0) return 1;
  *length = MtEntryLengthOf(r.region.end - r.region.start, f.sampleRate, variSpeed);
  return 0;
}

bool BeyondTimeline(uint64_t position, uint64_t length) {
  // The sum is made in 64 bits and cannot wrap. An entry that ends exactly at kTimelineEnd is
  // accepted.
  if (position + length <= kTimelineEnd) return false;
  ShowWarning("Entry Extends Past The End Of The Timeline!\nOperation Cancelled.");
  return true;
}

// Adds an entry without overwriting others: a position inside an existing entry moves on to that
// entry's end, and following entries in the way are pushed later. Returns 0, or 1 with the cursor
// restored when refused.
int AddMtEntry(int layer, int row, SamplePosition position, int region, int selection, int reserved,
               SelectGroupMask groupMask, int softEdgeIn, int softEdgeOut, int variSpeed, int offset, int reverse,
               int noPrompt) {
  int track = -1;
  uint32_t length = 0;
  if (PrepareNewEntry(layer, row, &region, variSpeed, &track, &length) != 0) return 1;
  MtEntryInfo at;
  FindMtEntryAt(layer, track, position, &at);
  // The cursor may follow the new position below, so the old one is kept for the two ways out that
  // cancel the add.
  SamplePosition savedCursor = MtCursor;
  int count = 0;
  MtEntry* list = MtTrackList(track, &count);
  int index = at.index;
  if (!at.endOfList && !at.beforeStart) {
    // Inside an entry or at its start: the new one goes to that entry's end.
    position = static_cast<SamplePosition>(at.end);
    MtCursor = position;
    // With an entry from 1000 to 3000, a position of 2000 or exactly 1000 becomes 3000, and the
    // new record goes one place behind that entry.
    index = at.index + 1;
  }
  if (BeyondTimeline(position, length)) {
    MtCursor = savedCursor;
    return 1;
  }
  if (index < count && static_cast<uint64_t>(position) + length > list[index].start) {
    if (!noPrompt && !Confirmed("Entry Is Too Large... One Or More Entries Will Be Moved!\nContinue Anyway?")) {
      MtCursor = savedCursor;
      return 1;
    }
    // Pushes by the overlap alone: position 3000 and length 1500 against an entry at 4000 give
    // 500. Entries behind a gap wide enough to take the push stay where they are.
    PushMtEntries(layer, track, index, position + length - list[index].start, 0, 0);
  }
  EnterLock(EdlLock);
  MtEntry* e = InsertRecordAt(track, index, position, length, region, selection, reserved, groupMask, softEdgeIn,
                              softEdgeOut, variSpeed, offset, reverse);
  // The neighbours are in place by now, so the SoftEdges can be limited against them as well as
  // against the sound file.
  ClampEntrySoftEdges(e, index != 0, 0);
  LeaveLock(EdlLock);
  if (MtRedrawSuspendCount) MtDirtyRows[row] = 1;
  else ShowCursorAndRedrawRow(row);
  AllocTrackSourceBuffer(layer, track, 1);
  SessionModified = true;
  return 0;
}

int InsertMtEntry(int layer, int row, SamplePosition position, int region, int selection, int reserved,
                  SelectGroupMask groupMask, int softEdgeIn, int softEdgeOut, int variSpeed, int offset,
                  int reverse, int) {
  int track = -1;
  uint32_t length = 0;
  if (PrepareNewEntry(layer, row, &region, variSpeed, &track, &length) != 0) return 1;
  // Checked before the range is cleared, so a refused insert does not cost the track any material.
  if (BeyondTimeline(position, length)) return 1;
  // Clears exactly the stretch the new entry will fill, so nothing needs pushing: 2000 samples at
  // 5000 empty the track from 5000 to 7000, and entries reaching over either end are split.
  ClearMtRange(layer, row, position, position + length, kMtRemove);
  // The clear may have split entries: make room again.
  if (GrowEdlTable(kTableMtEntries, EdlTables.mtCount[track] + 1, layer, track) != 0) {
    ShowWarning("Max Sequence Entry Limit Reached!");
    return 1;
  }
  MtEntryInfo at;
  // Looked up after the clear, because splitting and removing entries changes the indices.
  FindMtEntryAt(layer, track, position, &at);
  EnterLock(EdlLock);
  InsertRecordAt(track, at.index, position, length, region, selection, reserved, groupMask, softEdgeIn, softEdgeOut,
                 variSpeed, offset, reverse);
  LeaveLock(EdlLock);
  SelectRegionInList(region);
  if (MtRedrawSuspendCount) MtDirtyRows[row] = 1;
  else ShowCursorAndRedrawRow(row);
  AllocTrackSourceBuffer(layer, track, 1);
  SessionModified = true;
  return 0;
}

// The Region's length at the session rate without vari-speed; 0 when unreadable.
uint32_t RegionSessionLength(int region, bool* fileMissing) {
  RegionInfo r;
  WaveFileInfo f;
  // Reset before the read, so an unreadable Region returns 0 with this false; it turns true just
  // for a Region whose record and file record were read but whose file handle is missing.
  if (fileMissing) *fileMissing = false;
  if (ReadRegionAndFile(region, &r, &f) != 0) return 0;
  if (fileMissing) *fileMissing = f.handle == kMissing;
  return MtEntryLengthOf(r.region.end - r.region.start, f.sampleRate, -1);
}

int RegionsToAdd(int region, int32_t* regions) {
  if (region != -1) {
    regions[0] = region;
    return 1;
  }
  int n = GetSelectedRegions(RegionsListBox);
  if (n <= 0) return 0;
  // The caller's array must hold kSelectionLimit elements; a larger selection is cut to that many.
  if (n > kSelectionLimit) n = kSelectionLimit;
  memcpy(regions, SelectionArray, static_cast<size_t>(n) * sizeof regions[0]);
  return n;
}

int AddSelectedRegionsToMt(int layer, int row, SamplePosition position, int region, int selection, int reserved,
                           SelectGroupMask groupMask, int softEdgeIn, int softEdgeOut) {
  if (!EngineEditable()) return 1;
  static int32_t regions[kSelectionLimit];
  // The loop works from this copy, so selection changes made by InsertMtEntry along the way do not
  // alter which Regions are added.
  const int n = RegionsToAdd(region, regions);
  if (n <= 0) return 1;
  bool ctrl = IsKeyDown(VK_CONTROL) != 0, shift = IsKeyDown(VK_SHIFT) != 0;
  SamplePosition markIn = MtMarkedArea.markIn, markOut = MtMarkedArea.markOut;
  if (markIn > markOut) std::swap(markIn, markOut);
  bool marked = markIn != markOut;
  if (ctrl && marked && Working.snapToGrid)
    return AddMtEntriesToGrid(layer, row, position, region, selection, reserved, groupMask, softEdgeIn, softEdgeOut);
  // Ctrl takes precedence over Shift. Ctrl with a marked area repeats each Region through the
  // area, Ctrl without one lines the Regions up on one row, and Shift alone inserts over existing
  // material.
  bool loop = ctrl && marked, endToEnd = ctrl && !marked, insert = !ctrl && shift;
  const char* label = loop ? "_Add-MTEntries-Loop" : insert ? "_Insert-MTEntries" : "_Add-MTEntries";
  if (BeginMtEditFrame(label, 5, 0) != 0) return 1;
  int result = 0;
  SamplePosition running = position;
  for (int k = 0; k < n && result == 0; k++) {
    // Except end to end, each further Region goes one row down. A row that shows no input track
    // makes the add fail, which ends the loop but keeps the entries added so far.
    int target = endToEnd ? row : row + k;
    if (loop) {
      uint32_t length = RegionSessionLength(regions[k]);
      // A length of zero means the Region could not be read; going on would divide by it.
      if (length == 0) { result = 1; break; }
      // Whole copies only: an area of 10000 with a Region of 3000 takes three copies, at 0, 3000
      // and 6000 from markIn, and the last 1000 stay empty. A Region longer than the area adds
      // nothing.
      uint32_t copies = (markOut - markIn) / length;
      for (uint32_t j = 0; j < copies && result == 0; j++)
        result = AddMtEntry(layer, target, markIn + j * length, regions[k], selection, reserved, groupMask,
                            softEdgeIn, softEdgeOut, -1, -1, -1, 0);
    } else if (insert) {
      // The Region's timeline position is unsigned: all but the "none"
      // value (-1) up to the timeline's end are real positions.
      SamplePosition at = position;
      if (regions[k] >= 0 && regions[k] < EdlTables.regionCapacity) {
        const uint32_t own = static_cast<uint32_t>(EdlTables.regions[regions[k]].timelinePosition);
        if (own != kNoPosition && own <= kTimelineEnd) at = own;
      }
      InsertingFlag = 1;
      result = InsertMtEntry(layer, target, at, regions[k], selection, reserved, groupMask, softEdgeIn, softEdgeOut,
                             -1, -1, -1);
      InsertingFlag = 0;
    } else {
      uint32_t length = endToEnd ? RegionSessionLength(regions[k]) : 0;
      if (endToEnd && length == 0) { result = 1; break; }
      result = AddMtEntry(layer, target, endToEnd ? running : position, regions[k], selection, reserved, groupMask,
                          softEdgeIn, softEdgeOut, -1, -1, -1, 0);
      // The next Region starts where this one was meant to end. Should an add have moved its entry
      // behind an existing one, AddMtEntry finds the next free place from the running position
      // again.
      running += length;
    }
  }
  EndMtEditFrame();
  if (!loop) UpdateMtCursorPosition();
  return result;
}

// ---------------------------------------------------------------------------
// Deletes

static const char* const kDeleteQuestions[3] = {
    "Remove Current MT Entry Without Disturbing Following Entries!\nAre You Sure?",
    "Delete Current MT Entry And Pull Following Butt-Spliced Entries Forward!\nAre You Sure?",
    "Delete Current MT Entry And Pull Following Entries Forward!\nAre You Sure?",
};

int DeleteMtEntry(int layer, int row, int index, int mode, int withAutomation) {
  int track = MtInputTrackOfRow(row), count = 0;
  MtEntry* list = MtTrackList(track, &count);
  // The mode is also the index into kDeleteQuestions, so its range is checked before the question.
  if (!list || index < 0 || index >= count || mode < 0 || mode > 2) return 1;
  // Asked before the lock is taken: the engine and disk threads wait on it.
  if (!MtNoPromptFlag && !Confirmed(kDeleteQuestions[mode])) return 1;
  EnterLock(EdlLock);
  // Fetched again under the lock, as the list may have changed while the question was open.
  list = MtTrackList(track, &count);
  if (!list || index >= count) {
    LeaveLock(EdlLock);
    return 1;
  }
  // A copy, because the record itself is shifted or overwritten further down.
  const MtEntry gone = list[index];
  FreeRegionRam(gone.region);
  if (withAutomation && !KeepAutomationOnRemoveFlag) {
    // The automation range takes in the SoftEdges: an entry from 1000 to 5000 with an in of 200
    // and an out of 300 clears 800 to 5300.
    SamplePosition from = gone.softEdgeIn > 0 ? Shifted(gone.start, static_cast<uint32_t>(gone.softEdgeIn), 1)
                                              : gone.start;
    SamplePosition to = gone.softEdgeOut > 0 ? gone.end + static_cast<uint32_t>(gone.softEdgeOut) : gone.end;
    DeleteAutomationInRange(row, -1, -1, -1, from, to);
  }
  uint32_t length = gone.end - gone.start;
  // Both pulls run while the entry is still in the list, since the chain is recognised by that
  // entry's end. With 1000 to 3000 deleted, an entry from 3000 to 4000 moves to 1000 to 2000.
  if (mode == kMtDeletePullChain) RippleButtSplicedEntries(layer, track, index, length, 1, 0);
  else if (mode == kMtDeletePullAll) PushMtEntries(layer, track, index, length, 1, 1);
  // Moves the tail together with its end record. With three entries and index 1, two records move
  // down; the vacated last place is then written as an end record too.
  memmove(&list[index], &list[index + 1], static_cast<size_t>(count - index) * sizeof(MtEntry));
  list[count] = kEndOfList;
  EdlTables.mtCount[track] = count - 1;
  SessionModified = true;
  LeaveLock(EdlLock);
  RedrawEditedMtRow(row);
  return 0;
}

int DeleteMtEntryAtPosition(int layer, int row, SamplePosition position, int mode) {
  if (row < 0 || row >= kMtRowCount || MtTrackOrder[row] == kControlTrack) return 1;
  if (!EngineEditable()) return 1;
  // In select mode the position is ignored and the selected entries on all rows are deleted
  // instead.
  if (MtSelectMode) {
    PauseRamPreloadThread();
    SaveMtUndoState("_Delete-MT-Entries", 5);
    UndoSuppressionCount++;
    DeleteSelectedMtEntries(mode);
    LowerUndoSuppression();
    ResumeRamPreloadThread();
    return 0;
  }
  int track = MtInputTrackOfRow(row);
  MtEntryInfo at;
  FindMtEntryAt(layer, track, position, &at);
  // A position in a gap returns 0: there is nothing to delete, and no undo state is written.
  if (at.beforeStart) return 0;
  PauseRamPreloadThread();
  SaveMtUndoState("_Delete-MT-Entry", 5);
  UndoSuppressionCount++;
  int r = DeleteMtEntry(layer, row, at.index, mode, 1);
  LowerUndoSuppression();
  ResumeRamPreloadThread();
  return r;
}

void DeleteSelectedMtEntries(int mode) {
  if (!MtNoPromptFlag &&
      !Confirmed(mode == kMtRemove
                     ? "Remove Selected MT Entries Without Disturbing Following Entries!\nAre You Sure?"
                     : "Delete Selected MT Entries And Pull Following Entries Forward!\nAre You Sure?"))
    return;
  MtRedrawSuspendCount++;
  // One question covers the whole selection, so DeleteMtEntry must not ask for each entry.
  MtNoPromptFlag = 1;
  bool any = false;
  for (int row = 0; row < kMtRowCount; row++) {
    int track = MtInputTrackOfRow(row), count = 0;
    MtEntry* list = MtTrackList(track, &count);
    for (int i = 0; list && i < count;) {
      // After a delete the next entry has moved into place i, so the index stays. A failed delete
      // has to advance it, or the loop would not end.
      if (list[i].selected == 1 && DeleteMtEntry(-1, row, i, mode, 1) == 0) {
        any = true;
        MtDirtyRows[row] = 1;
        list = MtTrackList(track, &count);
      } else {
        i++;
      }
    }
  }
  LowerCount(&MtRedrawSuspendCount);
  MtNoPromptFlag = 0;
  if (any) RedrawDirtyMtRows();
  else ShowWarning("No MT Entries Currently Selected!");
}

void DeleteMtEntriesOfRegion(int region, int mode) {
  // Restored at the end instead of cleared, so a caller that had turned the questions off finds
  // them still off.
  int32_t savedNoPrompt = MtNoPromptFlag;
  MtNoPromptFlag = 1;
  MtRedrawSuspendCount++;
  for (int row = 0; row < kMtRowCount; row++) {
    int track = MtInputTrackOfRow(row), count = 0;
    MtEntry* list = MtTrackList(track, &count);
    for (int i = 0; list && i < count;) {
      if (list[i].region == region && DeleteMtEntry(-1, row, i, mode, 1) == 0) list = MtTrackList(track, &count);
      else i++;
    }
  }
  // Nothing is drawn here: the deletes have marked their rows, which are drawn with the next
  // redraw of dirty rows.
  LowerCount(&MtRedrawSuspendCount);
  MtNoPromptFlag = savedNoPrompt;
}

// ---------------------------------------------------------------------------
// Range clear and split

void ClearMtRange(int layer, int row, SamplePosition from, SamplePosition to, int mode) {
  int track = MtInputTrackOfRow(row), count = 0;
  if (!MtTrackList(track, &count) || count == 0 || from >= to) return;
  int32_t savedNoPrompt = MtNoPromptFlag;
  MtNoPromptFlag = 1;
  // Cutting at both bounds first means that the loop deals with whole entries. For an entry from
  // 1000 to 5000 and a range from 2000 to 3000 the middle piece is removed and 1000 to 2000 and
  // 3000 to 5000 remain. A bound in a gap or on an entry's start needs no cut, and the split then
  // returns nonzero.
  bool splitFrom = SplitMtEntryAtPosition(layer, row, from, kMtSplitKeep, 0) == 0;
  bool splitTo = SplitMtEntryAtPosition(layer, row, to, kMtSplitKeep, 0) == 0;
  int firstRemoved = -1, regionFrom = -1, regionTo = -1;
  MtEntry* list = MtTrackList(track, &count);
  for (int i = 0; list && i < count;) {
    const MtEntry e = list[i];
    // After the split at from, an entry that starts earlier also ends no later than from, so it is
    // kept whole.
    if (e.start < from) { i++; continue; }
    if (e.start >= to) break;
    if (DeleteMtEntry(layer, row, i, kMtRemove, 1) != 0) { i++; continue; }
    if (firstRemoved < 0) firstRemoved = i;
    // Remembers the Regions at the two bounds, which may be pieces made by the splits above and
    // are then deleted below.
    if (e.start == from) regionFrom = e.region;
    if (e.end == to) regionTo = e.region;
    list = MtTrackList(track, &count);
  }
  if (firstRemoved >= 0) {
    uint32_t amount = to - from;
    // The ripple is told that its anchor has moved, so it looks for entries at the previous end
    // plus the amount. For a range from 2000 to 3000 behind an entry ending at 2000 that is 3000.
    // If the previous entry ends before 2000 nothing matches and nothing moves.
    if (mode == kMtDeletePullChain) {
      // Only the chain that started at `to` is pulled back; with no entry
      // left before the range, the first remaining entry must start there.
      if (firstRemoved > 0 || (firstRemoved < count && list[firstRemoved].start == to))
        RippleButtSplicedEntries(layer, track, firstRemoved - 1, amount, 1, 1);
    } else if (mode == kMtDeletePullAll) {
      // After the removals this index holds the first entry behind the range; if there is none it
      // equals the count and the push returns at once.
      PushMtEntries(layer, track, firstRemoved, amount, 1, 1);
    }
  }
  if (splitFrom && regionFrom >= 0) DeleteRegion(regionFrom, 0);
  // One entry covering the whole range leaves a single middle piece that is both the first and the
  // last, so the comparison prevents deleting its Region twice.
  if (splitTo && regionTo >= 0 && regionTo != regionFrom) DeleteRegion(regionTo, 0);
  SessionModified = true;
  MtNoPromptFlag = savedNoPrompt;
}

static const char* const kSplitQuestions[5] = {
    "Split MT Entry At Current Cursor Position?\nAre You Sure?",
    "Split And Remove Left MT Entry At Current Cursor Position?\nAre You Sure?",
    "Split And Delete Left MT Entry At Current Cursor Position?\nAre You Sure?",
    "Split And Delete Right MT Entry At Current Cursor Position?\nAre You Sure?",
    "Split And Remove Right MT Entry At Current Cursor Position?\nAre You Sure?",
};

// The right part's Region name: the part from the last '|' replaced by
// "| #NNN", or " | #NNN" appended to the name cut to 118 characters; never
// more than 127 characters.
static void MakeSplitRegionName(char* name, size_t size, uint32_t number) {
  name[size - 1] = 0;
  char suffix[32];
  char* bar = strrchr(name, '|');
  size_t at;
  // Replacing from the last bar keeps names from growing with repeated splits: "Take | #004" with
  // number 12 becomes "Take | #012", while "Take" alone becomes "Take | #012" by appending.
  if (bar) {
    snprintf(suffix, sizeof suffix, "| #%.3u", number);
    at = static_cast<size_t>(bar - name);
  } else {
    snprintf(suffix, sizeof suffix, " | #%.3u", number);
    at = strlen(name) > 118 ? 118 : strlen(name);
  }
  // A bar close to the end of a long name would push the suffix past the buffer, so the name is
  // cut further to fit the suffix and its terminator.
  if (at + strlen(suffix) >= size) at = size - 1 - strlen(suffix);
  strcpy(name + at, suffix);
}

// Cuts the entry at the position: the left part keeps the record with a shortened Region, and the
// right part gets a new Region and record. The remove and delete modes then drop one part. Returns
// 0 when split; 1 when there was nothing to cut, the user declined or a step failed.
int SplitMtEntryAtPosition(int layer, int row, SamplePosition position, int mode, int mark) {
  int track = MtInputTrackOfRow(row), count = 0;
  if (!MtTrackList(track, &count) || count == 0 || mode < 0 || mode > 4) return 1;
  if (GrowEdlTable(kTableMtEntries, count + 1, layer, track) != 0) {
    ShowWarning("Max Sequence Entry Limit Reached!");
    return 1;
  }
  MtEntryInfo at;
  FindMtEntryAt(layer, track, position, &at);
  // A cut on the entry's start would leave an empty left part; an entry's end counts as the next
  // entry or a gap.
  if (at.endOfList || at.beforeStart || at.atStart) return 1;
  const int index = at.index;
  FreeRegionRam(at.region);
  RegionInfo left;
  WaveFileInfo file;
  if (ReadRegionAndFile(at.region, &left, &file) != 0) return 1;
  const uint32_t regionFrames = left.region.end - left.region.start;
  if (regionFrames < 2) return 1;   // a one-frame Region has no inner point
  // Questions and warnings come before the lock: the engine and disk threads
  // wait on it.
  if (!MtNoPromptFlag) {
    if (!Confirmed(kSplitQuestions[mode])) return 1;
    if (mark && !Confirmed("Split And Mark Left MT Entry At Current Cursor Position?\nAre You Sure?")) return 1;
  }
  MtEntry* list = MtTrackList(track, &count);
  // Turns the cut from session samples into file frames. One second into the entry, 48000 samples
  // in a 48000 Hz session, is 44100 frames of a 44100 Hz file, and at a ratio of 200,000,000 it is
  // 88200, because twice as many frames have been played.
  uint32_t offset = ScaleRounded(position - list[index].start, SessionSampleRate, file.sampleRate);
  if (HasRatio(list[index].variSpeed))
    offset = ScaleRounded(offset, kVariSpeedUnity, static_cast<uint32_t>(list[index].variSpeed));
  // Rounding between rates must leave both parts at least one frame.
  if (offset < 1) offset = 1;
  if (offset > regionFrames - 1) offset = regionFrames - 1;
  // Shortening a Region affects each entry that plays it, so this entry first gets a copy of its
  // own.
  if (IsRegionUsedTwice(left.index) || InsertingFlag) {
    RegionInfo copy = left;
    if (StoreRegionRecord(&copy) != 0) return 1;
    list = MtTrackList(track, &count);
    list[index].region = copy.index;
    left = copy;
  }
  const int leftRegion = left.index;
  RegionInfo right = left;
  right.region.start = left.region.start + offset;
  // The new Region has no timeline position yet and must not claim the RAM audio that the copied
  // record describes.
  right.region.timelinePosition = -1;
  right.region.ramAudio = right.region.ramPeaks = right.region.framesInRam = 0;
  MakeSplitRegionName(right.region.name, sizeof right.region.name, EdlTables.regionNumber);
  if (GrowEdlTable(kTableRegions, EdlTables.regionCount + 1, layer, 0) != 0) {
    ShowWarning("Max Region Limit Reached!");
    return 1;
  }
  EnterLock(EdlLock);
  // The right Region is stored before the left one is shortened, so a failed
  // store leaves the entry playing its whole Region.
  if (StoreRegionInTable(&right) != 0) {
    LeaveLock(EdlLock);
    ShowWarning("Trouble Storing Region Data!");
    return 1;
  }
  // The left Region ends at the frame where the right one starts, so no frame is lost or played
  // twice at the cut.
  EdlTables.regions[leftRegion].end = right.region.start;
  list = MtTrackList(track, &count);
  const MtEntry before = list[index];
  list[index].end = position;
  if (mark) list[index].selected = mark;
  // The cut itself has no fade on either side: the left part loses its SoftEdge-out, and the right
  // part starts with an in of 0 and takes over the old out.
  list[index].softEdgeOut = 0;
  // The right part ends where the entry ended: its length taken again from
  // its Region through the rates and the ratio could round a sample either
  // way, and a split moves nothing on the timeline.
  MtEntry* added = InsertRecordAt(track, index + 1, position, before.end - position, right.index, 0, 0, 0, 0,
                                  before.softEdgeOut, before.variSpeed, -1, before.reverse);
  ClampEntrySoftEdges(added, 1, 0);
  AllocTrackSourceBuffer(layer, track, 1);
  DrawRegionsTitle(1, 1);
  // The unwanted part goes by way of its Region, which belongs to this entry alone after the copy
  // made above for shared Regions.
  switch (mode) {
    case kMtSplitRemoveLeft: DeleteRegion(leftRegion, kMtRemove); break;
    case kMtSplitDeleteLeft: DeleteRegion(leftRegion, kMtDeletePullChain); break;
    case kMtSplitDeleteRight: DeleteRegion(right.index, kMtDeletePullChain); break;
    case kMtSplitRemoveRight: DeleteRegion(right.index, kMtRemove); break;
    default: break;
  }
  if (mode != kMtSplitKeep) DrawRegionsTitle(1, 1);
  SessionModified = true;
  LeaveLock(EdlLock);
  RedrawEditedMtRow(row);
  return 0;
}

// ---------------------------------------------------------------------------
// SoftEdge limits

// Finds the list holding the entry; -1 when none does.
static int TrackOfEntry(const MtEntry* entry, int* index) {
  for (int t = 0; t < kInputTracks; t++) {
    int count = 0;
    MtEntry* list = MtTrackList(t, &count);
    // Recognises the entry by its address, so it has to be a record inside a live list. For a copy
    // the result is -1, and ClampEntrySoftEdges then limits it without looking at neighbours.
    if (list && entry >= list && entry < list + count) {
      *index = static_cast<int>(entry - list);
      return t;
    }
  }
  return -1;
}

static uint32_t SoftEdgeValue(int32_t v) { return v > 0 ? static_cast<uint32_t>(v) : 0; }

// Limits both SoftEdges to the entry's length, to the audio the file holds outside the Region and
// to the neighbouring entries; it may also shorten the neighbours' facing SoftEdges. An entry
// whose Region or file is not usable is left as it is. The entry must already be at its final
// place in the list.
void ClampEntrySoftEdges(MtEntry* entry, int hasPrevious, int keepIn) {
  if (!entry || entry->kind != kMtEntryKind) return;
  const EdlTableSet& t = EdlTables;
  int region = entry->region;
  if (region < 0 || region >= t.regionCapacity || t.regions[region].state != 2) return;
  const RegionRecord& r = t.regions[region];
  int file = r.soundFile;
  if (file < 0 || file >= t.soundFileCapacity) return;
  const SoundFileRecord& f = t.soundFiles[file];
  if (f.state != 1 || f.bytesPerFrame <= 0 || f.readHandle == kMissing) return;
  uint64_t fileFrames = f.dataBytes / static_cast<uint32_t>(f.bytesPerFrame);
  // A ramp plays audio from outside the Region, so the frames before S limit the in and those
  // behind E the out. A Region starting at frame 300 cannot have an in longer than 300.
  uint64_t S = r.start, E = r.end < fileFrames ? r.end : fileFrames;
  int index = -1, count = 0;
  int track = TrackOfEntry(entry, &index);
  MtEntry* list = MtTrackList(track, &count);
  MtEntry* previous = hasPrevious && list && index > 0 ? &list[index - 1] : nullptr;
  MtEntry* next = list && index + 1 < count ? &list[index + 1] : nullptr;
  // Kept to tell at the end which Regions really had a SoftEdge changed.
  const int32_t oldIn = entry->softEdgeIn, oldOut = entry->softEdgeOut;
  const int32_t oldPrevOut = previous ? previous->softEdgeOut : 0, oldNextIn = next ? next->softEdgeIn : 0;

  uint64_t start = entry->start, end = entry->end, length = end > start ? end - start : 0;
  uint64_t in = SoftEdgeValue(entry->softEdgeIn), out = SoftEdgeValue(entry->softEdgeOut);
  if (in > length) in = length;
  if (in > S) in = S;
  if (out > length) out = length;
  uint64_t after = fileFrames > E ? fileFrames - E : 0;
  if (out > after) out = after;
  // The in reaches outward at the start here as well as being held against the out inside the
  // entry. For an entry of 1000 with an in of 700 and an out of 600, keepIn cuts the out to 300;
  // otherwise the in is cut to 400.
  if (start + in > end - out) {
    if (keepIn) out = end - (start + in);
    else in = (end - out) - start;
  }
  if (previous) {
    uint64_t reach = start > in ? start - in : 0;
    // The fade-in may overlap the previous entry but not reach past its start: with that start at
    // 2000 and this one at 2500, an in of 800 becomes 500.
    if (reach < previous->start) in = start - previous->start;
    uint64_t prevReach = static_cast<uint64_t>(previous->end) + SoftEdgeValue(previous->softEdgeOut);
    // The same rule from the other side: the previous entry's fade-out must not run beyond this
    // entry's end.
    if (prevReach > end && end >= previous->end) previous->softEdgeOut = static_cast<int32_t>(end - previous->end);
  }
  if (next) {
    // Mirrors the limits above for the next entry: this fade-out stops at its end, and its fade-in
    // stops at this entry's start.
    if (end + out > next->end && next->end >= end) out = next->end - end;
    uint64_t nextIn = SoftEdgeValue(next->softEdgeIn);
    uint64_t nextReach = next->start > nextIn ? next->start - nextIn : 0;
    if (nextReach < start && next->start >= start) next->softEdgeIn = static_cast<int32_t>(next->start - start);
  }
  // A SoftEdge of "none" (-1) stays as it is when no limit changed it.
  if (!(entry->softEdgeIn < 0 && in == 0)) entry->softEdgeIn = static_cast<int32_t>(in);
  if (!(entry->softEdgeOut < 0 && out == 0)) entry->softEdgeOut = static_cast<int32_t>(out);
  // RAM audio is dropped just for Regions whose SoftEdges changed, so untouched neighbours keep
  // theirs.
  if (entry->softEdgeIn != oldIn || entry->softEdgeOut != oldOut) FreeRegionRam(entry->region);
  if (previous && previous->softEdgeOut != oldPrevOut) FreeRegionRam(previous->region);
  if (next && next->softEdgeIn != oldNextIn) FreeRegionRam(next->region);
}

// ---------------------------------------------------------------------------
// Region-use queries

// Number of entries that play the Region, counting up to limit.
static int CountRegionUses(int region, int limit, bool stopOnAbort) {
  // Stops as soon as the limit is reached, since the callers want to know no more than whether
  // there is one use, or two.
  int uses = 0;
  for (int track = 0; track < kInputTracks; track++) {
    int count = 0;
    MtEntry* list = MtTrackList(track, &count);
    for (int i = 0; list && i < count; i++) {
      // A pause request ends the walk with 0, so for the preload query 0 can also mean that the
      // search was broken off.
      if (stopOnAbort && RamPreloadPauseRequest) return 0;
      if (list[i].region == region && ++uses >= limit) return uses;
    }
  }
  return uses;
}

int IsRegionUsedByMtEntries(int region) { return CountRegionUses(region, 1, false) >= 1; }
int IsRegionUsedForPreload(int region) {
  if (RamPreloadPauseRequest) return 0;
  return CountRegionUses(region, 1, true) >= 1;
}
// Two uses on any input tracks count, including two entries on the same track; edits that alter a
// Region use this to decide whether to copy it first.
int IsRegionUsedTwice(int region) { return CountRegionUses(region, 2, false) >= 2; }
// The name the session code uses for the preload query (one layer).
int IsRegionUsedOnCurrentLayer(int region) { return IsRegionUsedForPreload(region); }

int IsRegionUsedWithOtherEntryShape(int region, int softEdgeIn, int softEdgeOut, int variSpeed, int reverse) {
  for (int track = 0; track < kInputTracks; track++) {
    int count = 0;
    MtEntry* list = MtTrackList(track, &count);
    for (int i = 0; list && i < count; i++) {
      const MtEntry& e = list[i];
      // The values are compared exactly, so a SoftEdge of -1 and one of 0 count as different
      // shapes although both mean no ramp.
      if (e.region == region && (e.softEdgeIn != softEdgeIn || e.softEdgeOut != softEdgeOut ||
                                 e.variSpeed != variSpeed || e.reverse != reverse))
        return 1;
    }
  }
  return 0;
}

// The largest SoftEdge-in and SoftEdge-out of the entries that play the
// Region, scaled by their vari-speed; with bySide, the largest ramp each
// side of the Region must supply instead: a reversed entry takes its fade-in
// after the Region's end and its fade-out before its start.
static int RegionSoftEdgeWalk(int region, bool bySide, int32_t* first, int32_t* second) {
  int32_t bestFirst = 0, bestSecond = 0;
  int used = 0;
  for (int track = 0; track < kInputTracks; track++) {
    int count = 0;
    MtEntry* list = MtTrackList(track, &count);
    for (int i = 0; list && i < count; i++) {
      const MtEntry& e = list[i];
      if (e.region != region) continue;
      used = 1;
      uint32_t in = SoftEdgeValue(e.softEdgeIn), out = SoftEdgeValue(e.softEdgeOut);
      // Entry ramps are in played samples, so vari-speed scales them to what the Region must
      // supply: 1000 samples at a ratio of 200,000,000 use 2000.
      if (HasRatio(e.variSpeed)) {
        in = ScaleRounded(in, kVariSpeedUnity, static_cast<uint32_t>(e.variSpeed));
        out = ScaleRounded(out, kVariSpeedUnity, static_cast<uint32_t>(e.variSpeed));
      }
      if (bySide && e.reverse == 1) std::swap(in, out);
      // The two maxima are independent and may come from different entries.
      if (static_cast<int32_t>(in) > bestFirst) bestFirst = static_cast<int32_t>(in);
      if (static_cast<int32_t>(out) > bestSecond) bestSecond = static_cast<int32_t>(out);
    }
  }
  // Either result may be left out by passing null; the return value still says whether an entry
  // plays the Region, with both maxima 0 when none does.
  if (first) *first = bestFirst;
  if (second) *second = bestSecond;
  return used;
}

int GetRegionMaxSoftEdges(int region, int allTracks, int32_t* maxIn, int32_t* maxOut) {
  (void)allTracks;   // one layer: every track's own list is the list of all tracks
  return RegionSoftEdgeWalk(region, false, maxIn, maxOut);
}

int GetRegionSoftEdgeReach(int region, int32_t* before, int32_t* after) {
  return RegionSoftEdgeWalk(region, true, before, after);
}
