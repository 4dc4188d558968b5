// The track header menu and the track operations (see track_header_menu.h).
#include "editing/control_track.h"
#include "editing/track_header_menu.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "editing/editing_services.h"
#include "editing/entry_properties_menu.h"
#include "editing/mt_entry_operations.h"
#include "editing/mt_mouse_geometry.h"
#include "editing/mt_selection.h"
#include "editing/multitrack_view.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/remove_silence.h"
#include "mixer/automation_edits.h"
#include "mixer/mixer_services.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/session_format.h"
#include "session/session_records.h"
#include "shell/critical_sections.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"

// Builds the popup for a clicked track header, runs the chosen command and slips marked ranges in
// time. Commands turn the clicked row into a set of rows, as a list (RowsConcerned) or a code
// (RowsArgument, decoded by RowInArgument). Slipping to the cursor and dragging share one path:
// CheckSlipBoundaries shortens or refuses the distance for the whole set, then SlipTrackRange
// moves each row. A drag keeps its state in MoveTrack, and BeginMoveTrackDrag must be followed by
// DropMoveTrack because undo suppression stays raised between them. The popup runs through this
// pointer, so it can be replaced separately from the dispatch.
int (*TrackHeaderPopup)(HMENU menu) = RunPopupMenuAtPointer;

namespace {

// The index is the texture number kept in MtTrackTexture and the offset from kMenuTextureFirst, so
// reordering the names changes what stored numbers mean. The separators in ShowTrackHeaderMenu
// also depend on this order.
const char* const kTextureNames[kTrackTextureCount] = {
    "Teal Leather", "Blue Leather", "Red Leather", "Green Leather", "Gold Brushed Metal", "Silver Brushed Metal",
    "Purple Brushed Metal", "Lt Tan Fabric", "Lt Blue Fabric", "Lt Green Fabric", "Lt Red Fabric", "Lt Tan Stone",
    "Lt Blue Stone", "Lt Red Stone", "Lt Green Stone", "Teal Wood", "Tan Wood", "Red Wood", "Green Wood",
    "Purple Wood"};

// Shown when an entry straddles the edge that leads the move, and also when a move to the left
// would pass sample 0.
const char kBoundaryConflict[] =
    "Marked Boundary Conflict!\nMake Sure The Boundary In The Direction Of The Move\nCompletely Encloses An Entire "
    "Sequence Entry.";
// Stands for "no following entry" in the boundary check, and so also caps how far a range can move
// right. PointerSample uses the same ceiling.
constexpr SamplePosition kNoNext = 0xF0000000u;

// Rows are display positions and tracks are table indexes; MtTrackOrder maps one to the other. An
// out-of-range row gives -1, which Selected accepts as not selected.
int TrackOf(int row) { return row >= 0 && row < kMtRowCount ? MtTrackOrder[row] : -1; }
bool Selected(int track) { return track >= 0 && track < kMtRowCount && TrackSelectFlags.flag[track] != 0; }

// The rows an operation on `row` acts on: the row alone, the rows of the
// track-selected tracks when the row's track is one, or every row with Ctrl.
std::vector<int> RowsConcerned(int row, bool ctrl) {
  std::vector<int> rows;
  // A selection counts only if the clicked row belongs to it: with tracks 2 and 3 selected, a
  // click on track 5 acts on track 5 alone.
  if (!ctrl && !Selected(TrackOf(row))) {
    rows.push_back(row);
    return rows;
  }
  for (int r = 0; r < kMtRowCount; r++)
    if (ctrl || Selected(TrackOf(r))) rows.push_back(r);
  return rows;
}

void RedrawRows(const std::vector<int>& rows) {
  EraseMtCursorLine();
  // One row is repainted by itself; any other number of rows goes through the -1 call. The cursor
  // line is taken off first and put back last, around the repaint.
  if (rows.size() == 1) RedrawMtEntries(rows[0], 0);
  else RedrawMtEntries(-1, 0);
  DrawMtCursorLine(-1);
}

// Packs the same choice as RowsConcerned into one int: -1 for every row, -2 for the selected
// tracks, otherwise the row itself. RowInArgument must understand the same codes.
int RowsArgument(int row, bool ctrl) { return ctrl ? -1 : Selected(TrackOf(row)) ? -2 : row; }
bool RowInArgument(int rows, int row) {
  if (rows == -1) return true;
  if (rows == -2) return Selected(TrackOf(row));
  return rows == row;
}

}  // namespace

void SetAllTrackTexturesToDefault() {
  for (int i = 0; i < kMtRowCount; i++) MtTrackTexture[i] = 0;
}

void SetTrackTexture(int layer, int row, int texture) {
  (void)layer;
  if (row < 0 || row >= kMtRowCount) return;
  if (texture < 0 || texture > kTrackTextureCount) texture = 0;
  const std::vector<int> rows = RowsConcerned(row, IsKeyDown(VK_CONTROL) != 0);
  // Textures are stored by track, not by row, so a texture stays with its track when the display
  // order changes.
  for (int r : rows) MtTrackTexture[TrackOf(r)] = texture;
  RedrawRows(rows);
  SessionModified = true;
}

namespace {
// Disable and FX auto bypass: the clicked track toggles; a group takes its opposite state.
void ToggleTrackFlag(int row, int32_t* flags, bool redraw) {
  const int track = TrackOf(row);
  if (track < 0 || track >= kInputTracks) return;
  const std::vector<int> rows = RowsConcerned(row, IsKeyDown(VK_CONTROL) != 0);
  // Read once from the clicked track before the loop, so a mixed group ends up uniform: if the
  // clicked track is 0 and the others are 1, all become 1.
  const int32_t value = flags[track] ? 0 : 1;
  std::vector<int> changed;
  for (int r : rows) {
    const int t = TrackOf(r);
    // A group can include rows without an input track; the flag arrays are not touched for those.
    if (t < 0 || t >= kInputTracks) continue;
    flags[t] = value;
    changed.push_back(r);
  }
  if (redraw) RedrawRows(changed);
  // The flags are saved with the session: a change must not be lost at close.
  if (!changed.empty()) SessionModified = true;
}
}  // namespace

void ToggleTrackDisable(int row) { ToggleTrackFlag(row, EdlTables.trackDisabled, true); }
void ToggleTrackFxAutoBypass(int row) { ToggleTrackFlag(row, EdlTables.trackFxBypass, false); }

void ClearTrackEntries(int row, int layer, int withAutomation) {
  (void)layer;
  if (!EngineEditable() || row < 0 || row >= kMtRowCount) return;
  const bool ctrl = IsKeyDown(VK_CONTROL) != 0;
  // The undo state has to be taken before the loop, because the entry lists are freed there.
  SaveMtUndoState("_Clr-MTEntries", 5);
  const std::vector<int> rows = RowsConcerned(row, ctrl);
  for (int r : rows) {
    const int track = MtInputTrackOfRow(r);
    // Tracks without entries are skipped entirely, so their automation stays even when
    // withAutomation is set.
    if (track < 0 || EdlTables.mtCount[track] <= 0) continue;
    // Freeing the old list and setting the new pointer, capacity and count happen under one hold
    // of EdlLock, so other holders of the lock never meet a freed list or a count that doesn't
    // match it.
    EnterLock(EdlLock);
    std::free(EdlTables.mt[track]);
    constexpr int kFresh = 10;
    MtEntry* fresh = static_cast<MtEntry*>(std::malloc(kFresh * sizeof(MtEntry)));
    if (fresh) std::memset(fresh, 0xFF, kFresh * sizeof(MtEntry));
    EdlTables.mt[track] = fresh;   // null when the allocation failed: the walkers take it as empty
    EdlTables.mtCapacity[track] = fresh ? kFresh : 0;
    EdlTables.mtCount[track] = 0;
    LeaveLock(EdlLock);
    if (withAutomation) AllocateAutomationList(-1, track);
  }
  EraseMtMarks(0);
  RedrawRows(rows);
  DrawMtMarks(1);
  SessionModified = true;
}

// Returns 1 after a warning if the move is refused, leaving *amount as it was. Otherwise returns 0
// with *amount cut to the smallest distance that fits every concerned row, so the rows stay
// aligned. That distance can be 0, which callers must test for.
int CheckSlipBoundaries(int rows, int layer, SamplePosition from, SamplePosition to, uint32_t* amount, int earlier) {
  (void)layer;
  uint32_t allowed = *amount;
  for (int r = 0; r < kMtRowCount; r++) {
    if (!RowInArgument(rows, r)) continue;
    int count = 0;
    MtEntry* list = MtTrackList(MtInputTrackOfRow(r), &count);
    if (!list || count == 0) continue;
    // Passes over the entries that end at or before the range; the end of the last one is the wall
    // for a move to the left. This relies on the list being in time order.
    SamplePosition previousEnd = 0;
    int i = 0;
    while (i < count && list[i].end <= from) previousEnd = list[i++].end;
    if (i >= count) continue;
    // Only the leading edge must be free of a straddling entry. An entry across the trailing edge
    // is acceptable, because SlipTrackRange splits it there.
    if (earlier && list[i].start < from) {
      ShowWarning(kBoundaryConflict);
      return 1;
    }
    SamplePosition next = kNoNext;
    for (; i < count; i++) {
      if (list[i].start >= to) {
        next = list[i].start;
        break;
      }
      // The mirror case for a move to the right: an entry that starts before the range's end and
      // runs past it blocks the move.
      if (!earlier && list[i].end > to) {
        ShowWarning(kBoundaryConflict);
        return 1;
      }
    }
    if (earlier) {
      if (from < *amount) {
        ShowWarning(kBoundaryConflict);
        return 1;
      }
      // With the previous entry ending at 800, a range starting at 1000 and 500 asked, the target
      // 500 lies before 800, so 200 is allowed.
      if (from - *amount < previousEnd) allowed = std::min<uint32_t>(allowed, from - previousEnd);
    } else if (static_cast<uint64_t>(to) + *amount > next) {
      allowed = std::min<uint32_t>(allowed, next > to ? next - to : 0);
    }
  }
  *amount = allowed;
  return 0;
}

// Returns 0 if something moved and 1 if not. Expects an amount already limited by
// CheckSlipBoundaries, since it does no overlap check of its own.
int SlipTrackRange(int row, int layer, SamplePosition from, SamplePosition to, uint32_t amount, int earlier) {
  if (row < 0 || row >= kMtRowCount || amount == 0) return 1;
  const int track = MtInputTrackOfRow(row);
  int count = 0;
  MtEntry* list = MtTrackList(track, &count);
  int result = 1;
  if (list && count > 0) {
    const int32_t savedNoPrompt = MtNoPromptFlag;
    // Split prompts are held off for this one call and the earlier setting is put back, so a slip
    // over many rows isn't interrupted.
    MtNoPromptFlag = 1;
    // Cuts at the trailing edge, the end for a move to the left and the start for a move to the
    // right, so that only the part inside the range travels.
    SplitMtEntryAtPosition(layer, row, earlier ? to : from, kMtSplitKeep, 0);
    MtNoPromptFlag = savedNoPrompt;
    // The split can change both the list and its count, so the pointer fetched before it must not
    // be used any more.
    list = MtTrackList(track, &count);
    EnterLock(EdlLock);
    for (int i = 0; list && i < count; i++) {
      MtEntry& e = list[i];
      if (e.start < from) continue;
      if (e.end > to) break;
      // The length is taken before start changes and end is rebuilt from it: 1000 to 1500 moved
      // left by 200 becomes 800 to 1300.
      const uint32_t length = e.end - e.start;
      e.start = earlier ? (e.start > amount ? e.start - amount : 0) : e.start + amount;
      e.end = e.start + length;
      result = 0;
    }
    LeaveLock(EdlLock);
    MoveCopyAutomationRange(row, layer, -1, -1, from, to, row, layer, amount, earlier, 0);
    if (result == 0) MtDirtyRows[row] = 1;
    return result;
  }
  // The control track has no entry list; its cues are slipped instead. Other rows without entries
  // fall through to moving their automation alone.
  if (TrackOf(row) == kControlTrack) {
    if (SlipControlTrackCues(from, to, amount, earlier) != 0) return 1;
    MtDirtyRows[row] = 1;
    return 0;
  }
  return MoveCopyAutomationRange(row, layer, -1, -1, from, to, row, layer, amount, earlier, 0);
}

void SlipTrackToCursor() {
  if (CurrentEngineState != kEngineIdle) return;
  MtMarkedAreaRecord& m = MtMarkedArea;
  if (m.markIn >= m.markOut) {
    ShowMessageBox(Shell.mainWindow, "No Currently Marked MT Area!", "NOTICE!", 0, kMbOk, -1, -1);
    return;
  }
  const bool earlier = MtCursor < m.markIn;
  // The distance runs from mark-in to the cursor: marks at 1000 to 2000 and a cursor at 600 give a
  // move of 400 to the left.
  uint32_t amount = earlier ? m.markIn - MtCursor : MtCursor - m.markIn;
  if (amount == 0) return;
  const bool ctrl = IsKeyDown(VK_CONTROL) != 0;
  const int rows = RowsArgument(HotTrackRow, ctrl);
  // One undo state covers all the rows, so it's saved before suppression is raised for the
  // individual slips.
  SaveMtUndoState("_Slip-Track", 6);
  UndoSuppressionCount++;
  MtRedrawSuspendCount++;
  const int refused = CheckSlipBoundaries(rows, -1, m.markIn, m.markOut, &amount, earlier);
  bool moved = false;
  if (!refused && amount)
    for (int r = 0; r < kMtRowCount; r++)
      if (RowInArgument(rows, r) && SlipTrackRange(r, -1, m.markIn, m.markOut, amount, earlier) == 0) moved = true;
  if (MtRedrawSuspendCount > 0) MtRedrawSuspendCount--;
  if (UndoSuppressionCount > 0) UndoSuppressionCount--;
  if (refused || !moved) return;
  EraseMtMarks(0);
  // Uses the amount after CheckSlipBoundaries may have shortened it, so the marks stay on the
  // moved material and can stop short of the cursor.
  m.markIn = earlier ? m.markIn - amount : m.markIn + amount;
  m.markOut = earlier ? m.markOut - amount : m.markOut + amount;
  RedrawMtEntries(-2, 0);
  for (int r = 0; r < kMtRowCount; r++) MtDirtyRows[r] = 0;
  DrawMtMarks(1);
  RefreshMixerFromAutomation(MtCursor, 0);
  SessionModified = true;
}

namespace {
// The marks move on screen during a drag while the entries stay put, so the original range is kept
// here for the real move, or for restoring the marks.
struct MoveTrackDragRecord {
  int active = 0;
  int64_t grab = 0;               // pointer position minus mark-in at the press
  SamplePosition markIn = 0, markOut = 0;
};
MoveTrackDragRecord MoveTrack;

SamplePosition PointerSample() {
  const MtViewGeometry& g = MtView;
  if (MtPointer.x < g.timeAreaX) return g.leftSample;
  // A zoom of 0 counts as 1. The position is computed in 64 bits and capped before narrowing: left
  // edge 10000, 50 pixels in, at 256 samples per pixel gives 22800.
  const uint64_t spp = g.samplesPerPixel ? g.samplesPerPixel : 1;
  return static_cast<SamplePosition>(std::min<uint64_t>(g.leftSample + (MtPointer.x - g.timeAreaX) * spp, kNoNext));
}
}  // namespace

bool MoveTrackDragActive() { return MoveTrack.active != 0; }

// Serves both the press and the following pointer moves, told apart by MoveTrack.active. Returns 1
// when it has started or continued a drag and 0 when the conditions for one aren't met.
int BeginMoveTrackDrag(int shift) {
  MtMarkedAreaRecord& m = MtMarkedArea;
  if (AutomationMode || m.markIn >= m.markOut) return 0;
  if (MoveTrack.active) {
    // Subtracting the grab offset keeps the range from jumping to the pointer: pressed at 1200
    // with mark-in 1000, a pointer at 900 puts mark-in at 700. Signed arithmetic lets the result
    // be stopped at 0.
    const int64_t in = std::max<int64_t>(0, static_cast<int64_t>(PointerSample()) - MoveTrack.grab);
    EraseMtMarks(0);
    m.markIn = static_cast<SamplePosition>(in);
    m.markOut = m.markIn + (MoveTrack.markOut - MoveTrack.markIn);
    DrawMtMarks(1);
    return 1;
  }
  const SamplePosition at = PointerSample();
  if (!shift || MtRowAtY(MtPointer.y) != HotTrackRow || at < m.markIn || at >= m.markOut) return 0;
  MtEntryDragState.copy = 0;
  SaveMtUndoState("_Move-Track", 6);
  // Stays raised for the whole drag; DropMoveTrack lowers it on both of its paths once a drag is
  // active.
  UndoSuppressionCount++;
  MoveTrack.active = 1;
  MoveTrack.grab = static_cast<int64_t>(at) - m.markIn;
  MoveTrack.markIn = m.markIn;
  MoveTrack.markOut = m.markOut;
  if (MtSurfaces.window) {
    const int y = MtView.rowY[std::max(0, HotTrackRow - MtView.firstVisibleRow)];
    // ClipCursor takes screen coordinates, hence the conversion. It confines the pointer to the
    // time area of the hot row until the drop releases it.
    POINT a = {MtView.timeAreaX, y}, b = {MtView.body.right, y + MtView.rowHeight};
    ClientToScreen(MtSurfaces.window, &a);
    ClientToScreen(MtSurfaces.window, &b);
    RECT r = {a.x, a.y, b.x, b.y};
    ClipCursor(&r);
  }
  return 1;
}

void DropMoveTrack() {
  if (!MoveTrack.active) return;
  MoveTrack.active = 0;
  ClipCursor(nullptr);
  MtMarkedAreaRecord& m = MtMarkedArea;
  auto lowerUndo = [] { if (UndoSuppressionCount > 0) UndoSuppressionCount--; };
  // An unmoved range needs no slip or redraw, but the suppression raised at the press must still
  // be lowered.
  if (m.markIn == MoveTrack.markIn) {
    lowerUndo();
    return;
  }
  MtRedrawSuspendCount++;
  const bool earlier = m.markIn < MoveTrack.markIn;
  const uint32_t asked = earlier ? MoveTrack.markIn - m.markIn : m.markIn - MoveTrack.markIn;
  uint32_t amount = asked;
  // Ctrl isn't read here, unlike in SlipTrackToCursor: a drag moves the selected tracks or the hot
  // row alone.
  const int rows = Selected(TrackOf(HotTrackRow)) ? -2 : HotTrackRow;
  const int refused = CheckSlipBoundaries(rows, -1, MoveTrack.markIn, MoveTrack.markOut, &amount, earlier);
  bool moved = false;
  if (!refused && amount)
    for (int r = 0; r < kMtRowCount; r++)
      if (RowInArgument(rows, r) && SlipTrackRange(r, -1, MoveTrack.markIn, MoveTrack.markOut, amount, earlier) == 0)
        moved = true;
  if (MtRedrawSuspendCount > 0) MtRedrawSuspendCount--;
  lowerUndo();
  EraseMtMarks(0);
  if (refused || !moved) {
    // The preview has already shifted the marks, so a refused or empty move has to put them back
    // over the entries.
    m.markIn = MoveTrack.markIn;
    m.markOut = MoveTrack.markOut;
  } else {
    // Starts from the saved mark, not the dragged one: from 1000, dragged to 700 but limited to
    // 200, the mark lands at 800.
    m.markIn = earlier ? MoveTrack.markIn - amount : MoveTrack.markIn + amount;
    m.markOut = m.markIn + (MoveTrack.markOut - MoveTrack.markIn);
    RedrawMtEntries(-2, 0);
    for (int r = 0; r < kMtRowCount; r++) MtDirtyRows[r] = 0;
    RefreshMixerFromAutomation(MtCursor, 0);
    SelectControlTrackEntriesAtPosition(MtCursor, 0);
    SessionModified = true;
  }
  DrawMtMarks(1);
}

// Returns 1 for a known id, whether or not the command changed anything, and 0 for others,
// including the 0 of a dismissed menu. The slip and silence commands don't receive the row.
int RunTrackHeaderCommand(int id, int row) {
  switch (id) {
    case kMenuClearTrackEntries: ClearTrackEntries(row, -1, 1); return 1;
    case kMenuClearTrackSoftEdges: ClearSoftEdgesInRange(row, -1); return 1;
    case kMenuSlipTrack: SlipTrackToCursor(); return 1;
    case kMenuRemoveSilenceAuto: RemoveSilenceOnTracks(0); return 1;
    case kMenuRemoveSilenceSplit: RemoveSilenceOnTracks(1); return 1;
    case kMenuRemoveSilenceDefaults: LoadRemoveSilenceSettings(); return 1;
    case kMenuDisableTrack: ToggleTrackDisable(row); return 1;
    case kMenuTrackFxAutoBypass: ToggleTrackFxAutoBypass(row); return 1;
    default:
      if (id >= kMenuTextureFirst && id < kMenuTextureFirst + kTrackTextureCount) {
        SetTrackTexture(-1, row, id - kMenuTextureFirst);
        return 1;
      }
      return 0;
  }
}

void ShowTrackHeaderMenu(int row) {
  if (row < 0 || row >= kMtRowCount) return;
  const int track = TrackOf(row);
  const bool input = track >= 0 && track < kInputTracks;
  const UINT grey = input ? 0 : MF_GRAYED;
  HMENU menu = CreatePopupMenu(), textures = CreatePopupMenu();
  if (!menu || !textures) return;
  char text[160];
  for (int i = 0; i < kTrackTextureCount; i++) {
    // Separators divide the materials: leather 0 to 3, metal 4 to 6, fabric 7 to 10, stone 11 to
    // 14, wood from 15.
    if (i == 4 || i == 7 || i == 11 || i == 15) AppendMenuA(textures, MF_SEPARATOR, 0, nullptr);
    std::snprintf(text, sizeof text, "[Texture %02u]\t- %s", i, kTextureNames[i]);
    AppendMenuA(textures, MF_STRING | (MtTrackTexture[track] == i ? MF_CHECKED : 0), kMenuTextureFirst + i, text);
  }
  AppendMenuA(menu, MF_POPUP | grey, reinterpret_cast<UINT_PTR>(textures), "Set MT-Entry Texture");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | grey, kMenuClearTrackEntries, "Clear All Entries On Current Track");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | grey, kMenuClearTrackSoftEdges, "Clear All (Or Marked) SoftEdges On Current Track");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  // Not greyed for tracks outside the inputs, because a slip can also move control track cues.
  AppendMenuA(menu, MF_STRING, kMenuSlipTrack, "Slip Track To Cursor On Current Track (Marked Area)");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | grey, kMenuRemoveSilenceAuto, "Remove Silence From Track (Or Marked Area) - Automatic");
  AppendMenuA(menu, MF_STRING | grey, kMenuRemoveSilenceSplit, "Remove Silence From Track (Or Marked Area) - Split/Mark");
  RemoveSilenceDefaultsMenuText(text, sizeof text);
  AppendMenuA(menu, MF_STRING | grey, kMenuRemoveSilenceDefaults, text);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  const bool disabled = input && EdlTables.trackDisabled[track];
  AppendMenuA(menu, MF_STRING | (input && EngineEditable() ? 0 : MF_GRAYED) | (disabled ? MF_CHECKED : 0),
              kMenuDisableTrack, "Disable Track");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | grey | (input && EdlTables.trackFxBypass[track] ? MF_CHECKED : 0), kMenuTrackFxAutoBypass,
              "Enable Track FX Auto Bypass");
  const int id = TrackHeaderPopup(menu);
  // Also destroys the texture submenu, which is attached to this menu. The chosen id is already in
  // hand.
  DestroyMenu(menu);
  // Repaints what the popup covered before the command runs.
  if (MtSurfaces.window) UpdateWindow(MtSurfaces.window);
  RunTrackHeaderCommand(id, row);
}
