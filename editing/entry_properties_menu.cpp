/*
 * Builds and runs the properties menu of the entry at the MT cursor and carries out its SoftEdge
 * commands; offset, reverse and vari-speed choices are passed on to functions declared elsewhere.
 * A menu id becomes a command 0-6, the undo state is saved, and the fade lengths, kept in samples,
 * are written under EdlLock. Commands 3-5 also write the facing edge of an entry that touches this
 * one without a gap. Set, clear and marked-area commands do nothing unless EngineEditable() holds.
 * Prompts exchange their text through the shared Popup buffers, so a typed number has to be read
 * before another prompt fills them.
 */
#include "editing/entry_properties_menu.h"
#include <cstdio>
#include "editing/entry_speed_and_offset.h"
#include "editing/mt_entry_operations.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/ram_preload.h"
#include "resources/resource_ids.h"
#include "session/edl_tables.h"
#include "session/session_format.h"
#include "session/tempo_map.h"
#include "shell/critical_sections.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/text_entry.h"

int RunPopupMenuAtPointer(HMENU menu) {
  POINT p = {0, 0};
  GetCursorPos(&p);
  // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed, instead of
  // sending a WM_COMMAND to the main window.
  int id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, p.x, p.y, 0, Shell.mainWindow, nullptr);
  FlushMouseMessages();   // clicks queued while the menu was up belong to it
  return id;
}

namespace {

// Compares in 64 bits so that differences of positions can be passed without wrapping; the smaller
// value has to fit a signed 32-bit length.
int32_t Min(int64_t a, int64_t b) { return static_cast<int32_t>(a < b ? a : b); }
int32_t Length(const MtEntry& e) { return static_cast<int32_t>(e.end - e.start); }

// The entry index in its track's list, with its neighbours.
struct Slot {
  // Points into the live track list, not at a copy: writes through a Slot change the session, and
  // a Slot must be fetched again once the list may have changed.
  MtEntry* list = nullptr;
  int count = 0, index = -1;
  MtEntry* entry() const { return list && index >= 0 && index < count ? &list[index] : nullptr; }
  // An index equal to count is accepted here, so a slot one past the last entry still has the last
  // entry as its neighbour.
  MtEntry* previous() const { return list && index > 0 && index <= count ? &list[index - 1] : nullptr; }
  MtEntry* next() const { return list && index >= 0 && index + 1 < count ? &list[index + 1] : nullptr; }
  // Butt-spliced means the end of one entry equals the start of the next exactly; a gap of one
  // sample already makes them separate, and the splice commands then leave the neighbour alone.
  MtEntry* buttPrevious() const {
    MtEntry* p = previous();
    return p && entry() && p->end == entry()->start ? p : nullptr;
  }
  MtEntry* buttNext() const {
    MtEntry* n = next();
    return n && entry() && n->start == entry()->end ? n : nullptr;
  }
};

// The index is not checked here. An index out of range shows up as a null entry(), which callers
// test before they use it.
Slot SlotOf(int track, int index) {
  Slot s;
  s.list = MtTrackList(track, &s.count);
  s.index = index;
  return s;
}

// Which SoftEdges commands 0-5 set or clear.
bool ActsOnIn(int command) { return command == 0 || command == 2 || command == 3 || command == 5; }
// The splice commands count as well: 3 writes this entry's start and the previous entry's end, 4
// this entry's end and the next entry's start, 5 does both.
bool ActsOnOut(int command) { return command == 1 || command == 2 || command == 4 || command == 5; }

// Drops the Region's RAM after an edit of the entry; a null entry is ignored.
void Changed(MtEntry* e) {
  if (e) FreeRegionRam(e->region);
}

// Commands 0-5 on one entry with the value v in samples; neighbour limits:
// selected batches give the neighbour min(its length, v), one entry min(its length, n).
void ApplySoftEdge(const Slot& s, int command, int32_t v, bool batch) {
  MtEntry* e = s.entry();
  if (!e) return;
  // No fade is longer than its entry: 800 samples asked on an entry of 500 become 500.
  int32_t n = Min(v, Length(*e));
  EnterLock(EdlLock);
  if (ActsOnIn(command)) e->softEdgeIn = n;
  if (ActsOnOut(command)) e->softEdgeOut = n;
  // The clamp may cut the stored lengths further, which is why WarnOfCutSoftEdge reads the fields
  // back instead of trusting n.
  ClampEntrySoftEdges(e, 1, command == 0 || command == 3 ? 0 : 1);
  Changed(e);
  // A butt-spliced neighbour: in a batch min(its length, v); for one entry
  // the entry's own value n, which Both Splices first limits to the previous length.
  if (command == 5 && s.previous()) n = Min(n, Length(*s.previous()));
  // In a batch the neighbour gets v limited by its own length only, so a selected entry is given
  // the same request whether it is written as the entry itself or as a neighbour. For one entry, v
  // 800, own length 500 and a previous length of 300 store 500 here and pass at most 300 to both
  // neighbours.
  const int32_t shared = batch ? v : n;
  if (command == 3 || command == 5)
    if (MtEntry* p = s.buttPrevious()) {
      p->softEdgeOut = command == 5 && !batch ? n : Min(Length(*p), shared);
      ClampEntrySoftEdges(p, 1, 1);
      Changed(p);
    }
  if (command == 4 || command == 5)
    if (MtEntry* x = s.buttNext()) {
      x->softEdgeIn = Min(Length(*x), shared);
      ClampEntrySoftEdges(x, 1, 0);
      Changed(x);
    }
  LeaveLock(EdlLock);
}

// Mirrors ApplySoftEdge with zeros, including the facing edges of butt-spliced neighbours; a zero
// length needs no clamp.
void ClearSoftEdge(const Slot& s, int command) {
  MtEntry* e = s.entry();
  if (!e) return;
  EnterLock(EdlLock);
  if (ActsOnIn(command)) e->softEdgeIn = 0;
  if (ActsOnOut(command)) e->softEdgeOut = 0;
  Changed(e);
  if (command == 3 || command == 5)
    if (MtEntry* p = s.buttPrevious()) p->softEdgeOut = 0, Changed(p);
  if (command == 4 || command == 5)
    if (MtEntry* n = s.buttNext()) n->softEdgeIn = 0, Changed(n);
  LeaveLock(EdlLock);
}

void RedrawRowIf(int row, int redraw) {
  if (redraw) RedrawEditedMtRow(row);
}

// Calls f with a fresh Slot for each selected entry, marks its row dirty and returns whether there
// was one. The list and its count are read once per row, so f may change entries but must not add
// or remove them.
template <typename F>
bool ForSelected(F f) {
  bool any = false;
  for (int row = 0; row < kMtRowCount; row++) {
    const int track = MtInputTrackOfRow(row);
    int count = 0;
    MtEntry* list = MtTrackList(track, &count);
    for (int i = 0; list && i < count; i++)
      if (list[i].selected == 1) {
        f(SlotOf(track, i));
        MtDirtyRows[row] = 1;
        any = true;
      }
  }
  return any;
}

void RedrawMarkedRows() {
  for (int row = 0; row < kMtRowCount; row++)
    if (MtDirtyRows[row]) RedrawEditedMtRow(row);
}

// Indexed by command, so the order has to match MtSoftEdgeCommand 0-5; the marked-area command
// asks nothing and has no title.
const char* const kSetTitles[6] = {
    "Set Start SoftEdge Milliseconds...", "Set End SoftEdge Milliseconds...", "Set Start/End SoftEdge Milliseconds...",
    "Set Start Splice SoftEdge Milliseconds...", "Set End Splice SoftEdge Milliseconds...",
    "Set Start/End Splice SoftEdge Milliseconds...",
};

// Command 6: SoftEdges from the marked area (or mirrored about the nearer edge of the cursor).
void SoftEdgeToMarkedArea(int track, int index) {
  Slot s = SlotOf(track, index);
  if (!s.entry()) return;
  int64_t f, g;
  if (MtMarkedArea.markIn < MtMarkedArea.markOut) {
    f = MtMarkedArea.markIn;
    g = MtMarkedArea.markOut;
  } else {
    f = MtCursor;
    // A cursor exactly on a splice selects the entry that ends there. The mirrored area then has
    // no width, and both sides of the splice get length 0.
    if (MtEntry* p = s.buttPrevious()) {
      if (p->end == f) s.index--;
    } else if (MtEntry* p2 = s.previous()) {
      if (p2->end == f) s.index--;
    }
    const MtEntry& e = *s.entry();
    // Mirrors the cursor about the end when it lies past the start, else about the start. With an
    // entry of 1000 to 2000 and the cursor at 1900, g is 2 x 2000 - 1900 = 2100, so the area
    // covers 100 samples on each side of the end.
    g = static_cast<int64_t>(e.start) < f ? 2 * static_cast<int64_t>(e.end) - f : 2 * static_cast<int64_t>(e.start) - f;
  }
  MtEntry* e = s.entry();
  const int64_t start = e->start, end = e->end, len = end - start;
  EnterLock(EdlLock);
  // An area that begins after the start can only shape the end, and only when it reaches across
  // it. Entry 1000 to 2000 with marks 1900 to 2150: this entry fades out over the 150 samples past
  // its end, the butt-spliced next one fades in from 100 samples before its start. An area wholly
  // inside the entry changes nothing.
  if (start < f) {
    if (!(end < f) && !(g < end)) {
      e->softEdgeOut = Min(len, g - end);
      ClampEntrySoftEdges(e, 1, 1);
      Changed(e);
      if (MtEntry* n = s.buttNext()) {
        n->softEdgeIn = Min(Length(*n), end - f);
        ClampEntrySoftEdges(n, 1, 0);
        Changed(n);
      }
    }
  } else if (!(g < start)) {
    // The same rule at the start: with the start at 1000 and marks 950 to 1200, this entry gets a
    // fade-in of 50 and the butt-spliced previous one a fade-out of 200, before clamping.
    e->softEdgeIn = Min(len, start - f);
    ClampEntrySoftEdges(e, 1, 0);
    Changed(e);
    if (MtEntry* p = s.buttPrevious()) {
      p->softEdgeOut = Min(Length(*p), g - start);
      ClampEntrySoftEdges(p, 1, 1);
      Changed(p);
    }
  }
  LeaveLock(EdlLock);
}

int HotTrack() { return MtInputTrackOfRow(HotTrackRow); }

// The entry a marked-area command acts on: at the cursor when nothing is
// marked, else at mark-in, or at mark-out when mark-in lies before its entry.
bool EntryForMarks(int track, MtEntryInfo* info) {
  // Without a marked area, a cursor lying before the found entry is accepted too; the two
  // marked-area lookups below refuse that case. With an entry at 1000 and marks 900 to 1100, the
  // lookup at 900 falls before the entry and the one at 1100 finds it.
  if (MtMarkedArea.markIn >= MtMarkedArea.markOut) {
    FindMtEntryAt(-1, track, MtCursor, info);
    return info->entry && !info->endOfList;
  }
  FindMtEntryAt(-1, track, MtMarkedArea.markIn, info);
  if (info->entry && !info->endOfList && !info->beforeStart) return true;
  FindMtEntryAt(-1, track, MtMarkedArea.markOut, info);
  return info->entry && !info->endOfList && !info->beforeStart;
}

int AskSoftEdgeMs(const char* title, const char* prompt, int32_t current, bool empty) {
  std::snprintf(PopupTitle, sizeof PopupTitle, "%s", title);
  std::snprintf(PopupPrompt, sizeof PopupPrompt, "%s", prompt);
  // Commands on both edges open with an empty box, since the two edges may hold different lengths
  // and no single current value stands for them.
  if (empty) PopupEditText[0] = 0;
  else std::snprintf(PopupEditText, sizeof PopupEditText, "%u", SoftEdgeSamplesToMs(current));
  RECT r;
  TextEntryRectAtMouse(&r);
  return TimePopups.textEntry(&r, Shell.mainWindow, 5, true) == kTextEntryOk;
}

// A SoftEdge reaches as far beyond the entry's edge as into it, into the
// audio of its sound file outside the Region: an entry that plays its file to
// the end (or from the start) has none there, and its SoftEdge is cut to
// what there is, to nothing for a whole file (the neighbours limit it too).
// The user who typed a length is told, rather than left with a fade that is
// not there.
void WarnOfCutSoftEdge(const Slot& s, int command, int32_t asked) {
  const MtEntry* e = s.entry();
  if (!e || asked <= 0) return;
  // Being limited to the entry's own length is not reported, only a cut below that. Asked 4800 on
  // an entry of 4000, 4000 is wanted; if the clamp left 1000, the warning names 20 ms at 48000 Hz.
  const int32_t wanted = Min(asked, Length(*e));
  int32_t got = wanted;
  if (ActsOnIn(command) && e->softEdgeIn < got) got = e->softEdgeIn;
  if (ActsOnOut(command) && e->softEdgeOut < got) got = e->softEdgeOut;
  if (got >= wanted) return;
  char text[200];
  std::snprintf(text, sizeof text, "SoftEdge Cut To %u ms!\nA SoftEdge Needs As Much Audio Outside The Region As Its Length, And Room "
                "Beside The Neighbouring Entries.",
                SoftEdgeSamplesToMs(got < 0 ? 0 : got));
  ShowWarning(text);
}

// Reads the leading digits of the popup text and stops at the first other character, so empty text
// gives 0. The check on v before each digit keeps the result below 10,000,000, well clear of
// overflow.
uint32_t TypedNumber() {
  uint32_t v = 0;
  for (const char* s = PopupEditText; *s >= '0' && *s <= '9' && v < 1000000; ++s) v = v * 10 + (*s - '0');
  return v;
}

}  // namespace

int (*MtEntryPropertiesPopup)(HMENU menu) = RunPopupMenuAtPointer;

int32_t SoftEdgeMsToSamples(uint32_t ms) {
  if (!ms) return 0;
  // The extra sample makes the value survive the way back through SoftEdgeSamplesToMs, which
  // rounds down. At 44100 Hz, 5 ms gives 220 + 1 = 221 samples and shows as 5 ms again; 220 would
  // show as 4.
  const uint64_t v = static_cast<uint64_t>(ms) * SessionSampleRate / 1000 + 1;
  return static_cast<int32_t>(v > 0x7FFFFFFF ? 0x7FFFFFFF : v);
}

uint32_t SoftEdgeSamplesToMs(int32_t samples) {
  if (samples <= 0 || !SessionSampleRate) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(samples) * 1000 / SessionSampleRate);
}

// The SoftEdge commands change entries the engine reads: they wait while it streams.
void SetMtEntrySoftEdge(int command, MtEntryInfo* entry, int redraw) {
  const int track = HotTrack();
  if (!entry || track < 0 || !EngineEditable()) return;
  if (command == kSoftEdgeToMarkedArea) {
    SaveMtUndoState("_Set-MT-Entry-SoftEdge", 1);
    SoftEdgeToMarkedArea(track, entry->index);
    SessionModified = true;
    RedrawRowIf(HotTrackRow, redraw);
    return;
  }
  if (command < 0 || command > 5) return;
  Slot s = SlotOf(track, entry->index);
  if (!s.entry()) return;
  const int32_t current = command == 0 || command == 3 ? s.entry()->softEdgeIn : s.entry()->softEdgeOut;
  // Asked before any undo state is saved, so Cancel leaves neither an undo step nor a modified
  // session.
  if (!AskSoftEdgeMs(kSetTitles[command], "(1000 ms = 1 sec)", current, command == 2 || command == 5)) return;
  const int32_t v = SoftEdgeMsToSamples(TypedNumber());
  // In select mode the entry only supplied the value shown in the prompt; the typed length goes to
  // the selected entries, and no cut warning is given.
  if (MtSelectMode) {
    SaveMtUndoState("_Set-MT-Entries-SoftEdge", 1);
    SetSoftEdgesOfSelectedEntries(command, v, redraw);
  } else {
    SaveMtUndoState("_Set-MT-Entry-SoftEdge", 1);
    // The slot is looked up again, because the one fetched above dates from before the prompt and
    // the undo save.
    ApplySoftEdge(SlotOf(track, entry->index), command, v, false);
    RedrawRowIf(HotTrackRow, redraw);
    WarnOfCutSoftEdge(SlotOf(track, entry->index), command, v);
  }
  SessionModified = true;
}

// Saves no undo state and does not mark the session modified; SetMtEntrySoftEdge does both around
// this call.
void SetSoftEdgesOfSelectedEntries(int command, int32_t samples, int redraw) {
  if (command < 0 || command > 5 || !EngineEditable()) return;
  if (ForSelected([&](const Slot& s) { ApplySoftEdge(s, command, samples, true); }) && redraw) RedrawMarkedRows();
}

void ClearMtEntrySoftEdge(int command, MtEntryInfo* entry, int redraw) {
  if (command < 0 || command > 5 || !EngineEditable()) return;
  if (MtSelectMode) {
    SaveMtUndoState("_Clear-MT-Entries-SoftEdge", 1);
    ClearSoftEdgesOfSelectedEntries(command, redraw);
  } else {
    const int track = HotTrack();
    if (!entry || track < 0) return;
    SaveMtUndoState("_Clear-MT-Entry-SoftEdge", 1);
    ClearSoftEdge(SlotOf(track, entry->index), command);
    RedrawRowIf(HotTrackRow, redraw);
  }
  SessionModified = true;
}

void ClearSoftEdgesOfSelectedEntries(int command, int redraw) {
  if (!EngineEditable()) return;
  if (ForSelected([&](const Slot& s) { ClearSoftEdge(s, command); }) && redraw) RedrawMarkedRows();
}

void SetSoftEdgesOnEntries() {
  const int hot = HotTrack();
  if (hot < 0 || !EngineEditable()) return;
  const int redraw = Prefs.softEdgeDisplay;
  MtEntryInfo info;
  if (TrackSelectFlags.flag[hot]) {
    SaveMtUndoState("_Set-MT-Entries-SoftEdge", 1);
    // One undo state, saved above, covers all the selected tracks. Both counters are raised for
    // the loop and lowered again before RedrawMarkedRows, so the drawing is no longer suspended
    // when the rows are drawn.
    UndoSuppressionCount++;
    MtRedrawSuspendCount++;
    for (int row = 0; row < kMtRowCount; row++) {
      const int track = MtInputTrackOfRow(row);
      if (track < 0 || !TrackSelectFlags.flag[track] || !EntryForMarks(track, &info)) continue;
      SoftEdgeToMarkedArea(track, info.index);
      MtDirtyRows[row] = 1;
    }
    if (UndoSuppressionCount > 0) UndoSuppressionCount--;
    if (MtRedrawSuspendCount > 0) MtRedrawSuspendCount--;
    RedrawMarkedRows();
  } else if (EntryForMarks(hot, &info)) {
    SetMtEntrySoftEdge(kSoftEdgeToMarkedArea, &info, redraw);
  }
  SessionModified = true;
}

void ClearSoftEdgesInRange(int row, int layer) {
  (void)layer;
  if (!EngineEditable()) return;
  const int rowTrack = MtInputTrackOfRow(row);
  // Without a marked area the range spans every position, so whole tracks are cleared.
  uint32_t from = 0, to = 0xFFFFFFFFu;
  if (MtMarkedArea.markIn < MtMarkedArea.markOut) from = MtMarkedArea.markIn, to = MtMarkedArea.markOut;
  const bool ctrl = IsKeyDown(VK_CONTROL) != 0;
  const bool group = rowTrack >= 0 && TrackSelectFlags.flag[rowTrack];
  if (!ctrl && rowTrack < 0) return;
  SaveMtUndoState("_Clr-SoftEdges", 1);
  for (int track = 0; track < kInputTracks; track++) {
    // Ctrl takes all input tracks, even when the row has none; otherwise the row's track stands
    // for its whole group if it is selected, else for itself alone.
    if (!ctrl && (group ? !TrackSelectFlags.flag[track] : track != rowTrack)) continue;
    int count = 0;
    MtEntry* list = MtTrackList(track, &count);
    EnterLock(EdlLock);
    for (int i = 0; list && i < count; i++) {
      MtEntry& e = list[i];
      // Each edge is tested by its own position, both limits included: with marks 900 to 2000, an
      // entry of 1000 to 5000 loses its start fade and keeps its end fade. Edges already at 0 are
      // skipped, so their Region's RAM is kept.
      if (e.start >= from && e.start <= to && e.softEdgeIn) e.softEdgeIn = 0, Changed(&e);
      if (e.end >= from && e.end <= to && e.softEdgeOut) e.softEdgeOut = 0, Changed(&e);
    }
    LeaveLock(EdlLock);
  }
  if (!ctrl && !group) RedrawEditedMtRow(row);
  else RedrawMtEntries(-1, 0);
  SessionModified = true;
}

// Gives the entry at position equal fades at both ends and matching ones to its butt-spliced
// neighbours. Zero milliseconds means the preference is off. Undo and the modified flag are left
// to the caller.
void ApplyAutoRecordSoftEdges(int row, SamplePosition position, int milliseconds) {
  const int track = MtInputTrackOfRow(row);
  if (milliseconds <= 0 || track < 0) return;
  MtEntryInfo info;
  FindMtEntryAt(-1, track, position, &info);
  if (!info.entry || info.endOfList || info.beforeStart) return;
  Slot s = SlotOf(track, info.index);
  MtEntry* e = s.entry();
  if (!e) return;
  int32_t v = Min(SoftEdgeMsToSamples(static_cast<uint32_t>(milliseconds)), Length(*e));
  EnterLock(EdlLock);
  e->softEdgeIn = e->softEdgeOut = v;
  if (MtEntry* p = s.previous()) {
    // The limit carries on to the next entry: with v 481 and a previous entry of 300, the next one
    // gets at most 300, while this entry keeps 481 until its clamp.
    v = Min(v, Length(*p));
    if (p->end == e->start) p->softEdgeOut = v, Changed(p);
  }
  if (MtEntry* n = s.buttNext()) n->softEdgeIn = Min(Length(*n), v), Changed(n);
  Changed(e);
  ClampEntrySoftEdges(e, 1, 1);
  LeaveLock(EdlLock);
}

void EditAutoRecordSoftEdge() {
  std::snprintf(PopupTitle, sizeof PopupTitle, "Set Auto Record SoftEdge Milliseconds...");
  std::snprintf(PopupPrompt, sizeof PopupPrompt, "(0 ms DeActivates)");
  std::snprintf(PopupEditText, sizeof PopupEditText, "%d", Prefs.autoRecordSoftEdgeMs);
  RECT r;
  TextEntryRectAtMouse(&r);
  if (TimePopups.textEntry(&r, Shell.mainWindow, 5, true) != kTextEntryOk) return;
  const uint32_t v = TypedNumber();
  // Caps the stored preference at 99999 ms; 0 is kept and switches the automatic fades off.
  Prefs.autoRecordSoftEdgeMs = static_cast<int32_t>(v > 99999 ? 99999 : v);
  UpdateAutoRecordSoftEdgeMenu();
}

void UpdateAutoRecordSoftEdgeMenu() {
  if (!Shell.mainMenu) return;
  char text[64];
  std::snprintf(text, sizeof text, "Auto Record SoftEdge \t%u ms", static_cast<unsigned>(Prefs.autoRecordSoftEdgeMs));
  // ModifyMenuA replaces the item's state along with its text, so the check mark has to be set
  // after it.
  ModifyMenuA(Shell.mainMenu, IDM_AUTO_RECORD_SOFTEDGE, MF_BYCOMMAND | MF_STRING, IDM_AUTO_RECORD_SOFTEDGE, text);
  CheckMenuItem(Shell.mainMenu, IDM_AUTO_RECORD_SOFTEDGE,
                MF_BYCOMMAND | (Prefs.autoRecordSoftEdgeMs ? MF_CHECKED : MF_UNCHECKED));
}

int RunMtEntryPropertiesCommand(int id, MtEntryInfo* entry) {
  const int redraw = Prefs.softEdgeDisplay;
  // The distance from the first id is the command: 16203 clears command 3, the start splice. The
  // set range is one longer because it also holds command 6, To Marked Area. Id 0 of a dismissed
  // menu matches nothing and returns 0.
  if (id >= kMenuClearSoftEdgeFirst && id <= kMenuClearSoftEdgeFirst + 5) ClearMtEntrySoftEdge(id - kMenuClearSoftEdgeFirst, entry, redraw);
  else if (id >= kMenuSetSoftEdgeFirst && id <= kMenuSetSoftEdgeFirst + 6) SetMtEntrySoftEdge(id - kMenuSetSoftEdgeFirst, entry, redraw);
  else if (id == kMenuSetOffset) SetEntryOffsetToMarkIn(entry);
  else if (id == kMenuJumpToOffset) JumpToEntryOffset(entry);
  else if (id == kMenuClearOffset) ClearEntryOffset(entry);
  else if (id == kMenuReverse) ToggleEntryReverse(entry);
  else if (id == kMenuSetVariSpeed) PromptVariSpeed(entry, 0);
  else if (id == kMenuSweepVariSpeed) PromptVariSpeed(entry, 1);
  else if (id == kMenuSetVariPitch) PromptVariPitch(entry, 0);
  else if (id == kMenuSweepVariPitch) PromptVariPitch(entry, 1);
  else if (id == kMenuFitVariSpeed) FitVariSpeedToMarkEnd(entry);
  else if (id == kMenuClearVariSpeed) ClearEntryVariSpeed(entry);
  else return 0;
  return 1;
}

void ShowMtEntryPropertiesMenu() {
  const int track = HotTrack();
  if (track < 0) return;
  MtEntryInfo info;
  FindMtEntryAt(-1, track, MtCursor, &info);
  if (!info.entry || info.endOfList || info.beforeStart) return;
  // The labels are built from a copy, while the command later works from info and its index.
  const MtEntry e = *info.entry;
  HMENU set = CreatePopupMenu(), clear = CreatePopupMenu(), menu = CreatePopupMenu();
  if (!set || !clear || !menu) {
    // Submenus belong to the main menu only once they are appended, so on a failed creation each
    // handle is destroyed by itself.
    if (set) DestroyMenu(set);
    if (clear) DestroyMenu(clear);
    if (menu) DestroyMenu(menu);
    return;
  }
  char text[96];
  const unsigned inMs = SoftEdgeSamplesToMs(e.softEdgeIn), outMs = SoftEdgeSamplesToMs(e.softEdgeOut);
  for (int pass = 0; pass < 2; pass++) {
    HMENU m = pass ? clear : set;
    const int base = pass ? kMenuClearSoftEdgeFirst : kMenuSetSoftEdgeFirst;
    std::snprintf(text, sizeof text, "Start\t%u ms", inMs);
    AppendMenuA(m, MF_STRING, base, text);
    std::snprintf(text, sizeof text, "End\t%u ms", outMs);
    AppendMenuA(m, MF_STRING, base + 1, text);
    AppendMenuA(m, MF_STRING, base + 2, "Both");
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(m, MF_STRING, base + 3, "Start Splice");
    AppendMenuA(m, MF_STRING, base + 4, "End Splice");
    AppendMenuA(m, MF_STRING, base + 5, "Both Splices");
  }
  AppendMenuA(set, MF_SEPARATOR, 0, nullptr);
  // Grayed in select mode because this command changes only the entry at the cursor, not the
  // selection.
  AppendMenuA(set, MF_STRING | (MtSelectMode ? MF_GRAYED : 0), kMenuSetSoftEdgeFirst + 6, "To Marked Area");
  const bool hasSoftEdge = e.softEdgeIn > 0 || e.softEdgeOut > 0;
  const UINT softEdges = EngineEditable() ? 0 : MF_GRAYED;   // no SoftEdge changes while the engine streams
  AppendMenuA(menu, MF_POPUP | softEdges | (hasSoftEdge ? MF_CHECKED : 0), reinterpret_cast<UINT_PTR>(set), "Set SoftEdge");
  AppendMenuA(menu, MF_POPUP | softEdges, reinterpret_cast<UINT_PTR>(clear), "Clear SoftEdge");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  // A negative offset means none is set and shows as dashes; 0 is a real offset at the entry's
  // start.
  if (e.offset >= 0) std::snprintf(text, sizeof text, "Set Offset To MT Mark-Beg Position\t%u", static_cast<unsigned>(e.offset));
  else std::snprintf(text, sizeof text, "Set Offset To MT Mark-Beg Position\t- - -");
  AppendMenuA(menu, MF_STRING, kMenuSetOffset, text);
  AppendMenuA(menu, MF_STRING, kMenuJumpToOffset, "Jump To Offset\t");
  AppendMenuA(menu, MF_STRING, kMenuClearOffset, "Clear Offset\t");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | (e.reverse == 1 ? MF_CHECKED : 0), kMenuReverse, "Reverse Audio");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  char value[32];
  FormatVariSpeedPercent(e.variSpeed, value, sizeof value, 1);
  std::snprintf(text, sizeof text, "Set Vari-Speed\t%s", value);
  AppendMenuA(menu, MF_STRING, kMenuSetVariSpeed, text);
  AppendMenuA(menu, MF_STRING, kMenuSweepVariSpeed, "Sweep Vari-Speed To Destination Value");
  FormatVariPitchSemitones(e.variSpeed, value, sizeof value, 1);
  std::snprintf(text, sizeof text, "Set Vari-Pitch\t%s", value);
  AppendMenuA(menu, MF_STRING, kMenuSetVariPitch, text);
  AppendMenuA(menu, MF_STRING, kMenuSweepVariPitch, "Sweep Vari-Pitch To Destination Value");
  AppendMenuA(menu, MF_STRING, kMenuFitVariSpeed, "Set Vari-Speed/Pitch To MT Mark-End Position");
  AppendMenuA(menu, MF_STRING, kMenuClearVariSpeed, "Clear Vari-Speed/Pitch");
  const int id = MtEntryPropertiesPopup(menu);
  DestroyMenu(menu);   // destroys the submenus too
  RunMtEntryPropertiesCommand(id, &info);
}
