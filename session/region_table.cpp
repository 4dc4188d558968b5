// The Region table and the Regions list (see region_table.h).
#include "session/regions_view.h"
#include "session/region_table.h"
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include "session/edl_tables.h"
#include "session/region_groups.h"
#include "engine/ram_preload.h"
#include "shell/text_entry.h"
#include "shell/shell_services.h"
#include "shell/drawing_helpers.h"
#include "editing/mt_entry_edit_commands.h"
#include "shell/preferences.h"
#include "session/sound_file_table.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "shell/critical_sections.h"
#include "shell/main_window.h"

// Stores, names, renames and deletes Regions, and keeps the list box in step with the table. A
// Region is known by its slot index, which stays the same until it is deleted, while a list line
// is only a position; regionList maps line to slot and must shift with each line inserted or
// removed. New records pass through StoreRegionInTable under EdlLock, which also adds the list
// line. Commands on several Regions read the selection into the shared SelectionArray as slot
// indexes. Work on other threads posts one rebuild request instead of touching the list box.
int32_t SelectionArray[kSelectionLimit];
int RegionDeleteBatch = 0;

static void SaveUndo(const char* label, int kind) {
  snprintf(EdlUndoLabel, sizeof EdlUndoLabel, "%s", label);
  SaveEdlUndoState(0, kind);
}

// The Regions list box and its map of lines belong to the user-interface
// thread. A Region stored or deleted on another thread (the disk thread
// placing a take while SRP plays on) leaves them alone and has that thread
// rebuild the list: a send from there would wait for the user-interface
// thread, which may at that moment wait for the sender's lock or pass.
static std::atomic<int32_t> ListRebuildAsked{0};
static std::atomic<int32_t> ListSelectAfterRebuild{-1};

// The Region to select is stored before the flag is raised, so the rebuild that the message starts
// can see it. While a request is pending no second message is posted; the latest Region asked for
// wins, and -1 leaves an earlier wish in place.
static void AskForListRebuild(int select) {
  if (!Shell.mainWindow) return;
  if (select >= 0) ListSelectAfterRebuild = select;
  if (!ListRebuildAsked.exchange(1)) PostMessageA(Shell.mainWindow, kMsgRegionsListChanged, 0, 0);
}

// Returns 0 off the user-interface thread, so the position searches built on it find nothing there
// and send no message to the list box.
static int ListCount() {
  return RegionsListBox && OnUiThread() ? static_cast<int>(SendMessageA(RegionsListBox, LB_GETCOUNT, 0, 0)) : 0;
}

// The line may carry a mark after the name, so its text must not be used to look a Region up;
// regionList serves for that.
static std::string ListLine(const RegionRecord& r) {
  std::string s(r.name, strnlen(r.name, sizeof r.name));
  if (r.timelinePosition != -1) s += "  @";
  return s;
}

// Group g is bit g - 1, so filter 3 tests bit 2. An all-ones mask belongs to no group and shows
// only without a filter.
static bool InFilter(const RegionRecord& r) {
  return RegionGroupFilter == 0 || (r.groupMask != 0xFFFFFFFFu && (r.groupMask >> (RegionGroupFilter - 1)) & 1);
}

// Inserts a list line and its map entry; the line's position, or -1.
static int InsertListLine(int region) {
  if (!RegionsListBox) return -1;
  if (!OnUiThread()) {
    AskForListRebuild(region);
    return -1;
  }
  EdlTableSet& t = EdlTables;
  std::string line = ListLine(t.regions[region]);
  int n = ListCount();
  if (n + 1 >= t.regionCapacity) return -1;   // the map has one slot per Region slot
  int pos = n;
  if (Prefs.listsSorted) {
    char text[300];
    for (pos = 0; pos < n; pos++) {
      // LB_GETTEXT takes no buffer size, so a line that would not fit is passed over unread.
      if (SendMessageA(RegionsListBox, LB_GETTEXTLEN, pos, 0) >= static_cast<LRESULT>(sizeof text)) continue;
      SendMessageA(RegionsListBox, LB_GETTEXT, pos, reinterpret_cast<LPARAM>(text));
      // The strict comparison puts a line after existing ones with equal text.
      if (_stricmp(line.c_str(), text) < 0) break;
    }
  }
  pos = static_cast<int>(SendMessageA(RegionsListBox, LB_INSERTSTRING, pos, reinterpret_cast<LPARAM>(line.c_str())));
  if (pos < 0) return -1;
  // The map is changed only after the list box has accepted the line. n is still the count before
  // the insertion: with 5 lines and pos 2, the entries 2 to 4 move to 3 to 5.
  memmove(&t.regionList[pos + 1], &t.regionList[pos], (n - pos) * sizeof(int32_t));
  t.regionList[pos] = region;
  return pos;
}

// n is the count before the deletion, so n - pos - 1 entries close the gap and the last one in use
// is reset to -1.
static void RemoveListLine(int pos) {
  EdlTableSet& t = EdlTables;
  int n = ListCount();
  if (pos < 0 || pos >= n) return;
  SendMessageA(RegionsListBox, LB_DELETESTRING, pos, 0);
  memmove(&t.regionList[pos], &t.regionList[pos + 1], (n - pos - 1) * sizeof(int32_t));
  t.regionList[n - 1] = -1;
}

// An index of -1 with LB_SETSEL clears the whole selection of a multiple-selection list box. A
// negative pos is ignored, so the result of InsertListLine can be passed straight in.
static void SelectOnly(int pos) {
  if (!RegionsListBox || pos < 0) return;
  SendMessageA(RegionsListBox, LB_SETSEL, FALSE, -1);
  SendMessageA(RegionsListBox, LB_SETSEL, TRUE, pos);
  SendMessageA(RegionsListBox, LB_SETTOPINDEX, pos, 0);
}

// Takes the first free slot, or the end record when no free slot precedes it. info->index receives
// the slot; on a return of 1 nothing has changed. Callers grow the table first, within the same
// lock.
int StoreRegionInTable(RegionInfo* info) {
  AssertLockHeld(EdlLock);
  EdlTableSet& t = EdlTables;
  int slot = -1;
  for (int i = 0; i < t.regionCapacity; i++)
    if (t.regions[i].state == kFreeSlot || t.regions[i].state == kEndRecord) { slot = i; break; }
  if (slot < 0) return 1;
  bool wasEnd = t.regions[slot].state == kEndRecord;
  if (wasEnd && slot + 1 >= t.regionCapacity) return 1;   // the end record must still fit
  // The slot after the old end record is prepared before this one is filled, because walks over
  // the table stop at the end record.
  if (wasEnd) ClearTableBytes(&t.regions[slot + 1], sizeof(RegionRecord));
  RegionRecord& r = t.regions[slot];
  const RegionRecord& s = info->region;
  memset(&r, 0, sizeof r);
  r.state = s.state;
  memcpy(r.name, s.name, sizeof r.name);
  r.name[sizeof r.name - 1] = 0;
  r.start = s.start;
  r.end = s.end;
  r.soundFile = s.soundFile;
  r.zoom = s.zoom;
  r.verticalScale = s.verticalScale;
  r.reserved1 = s.reserved1;
  r.timelinePosition = s.timelinePosition;
  // A new slot holds no RAM copy: the real pointers live beside the table.
  r.ramAudio = r.ramPeaks = 0;
  r.framesInRam = 0;
  t.regionRamAudio[slot] = t.regionRamPeaks[slot] = nullptr;
  // The caller's mask is ignored. A new Region joins the group being shown, so that it belongs in
  // the visible list: filter 3 gives mask 4. With all Regions shown it gets bit 31, which is no
  // group.
  r.groupMask = RegionGroupFilter ? 1u << (RegionGroupFilter - 1) : 1u << 31;
  for (auto& v : r.reserved2) v = -1;
  info->index = slot;
  t.regionCount++;
  // Deleting lowers regionCount but not this number, so the "#012" in a default name is not handed
  // out again after a deletion.
  t.regionNumber++;
  SelectOnly(InsertListLine(slot));
  return 0;
}

// Stores a new Region record under the EDL lock; 0 stored (info->index is
// its slot), 1 after the warning. Free and end slots may all be taken by
// now: the table grows to keep room for the end record.
static int StoreNewRegion(RegionInfo* info) {
  EnterLock(EdlLock);
  int r = GrowEdlTable(kTableRegions, EdlTables.regionCount + 1, 0, 0) == 0 ? StoreRegionInTable(info) : 1;
  LeaveLock(EdlLock);
  // The warning waits for the user, so it comes after the lock is released.
  if (r) { ShowWarning("Trouble Storing Region Data!"); return 1; }
  DrawRegionsTitle(1, 1);
  SessionModified = true;
  return 0;
}

static const char* FileName(const char* path) {
  const char* n = path;
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == ':' || *p == '/') n = p + 1;
  return n;
}

// Registers the file and stores a Region on it. Without a name it takes the file name less its
// extension. outIndex may be null and is written only on success.
int AddRegion(const char* path, const char* name, uint32_t start, uint32_t end, int32_t timelinePosition,
              int* outIndex) {
  EdlTableSet& t = EdlTables;
  if (start == end) { ShowWarning("Region Has Zero Length!"); return 1; }
  if (GrowEdlTable(kTableRegions, t.regionCount + 1, 0, 0) != 0) { ShowWarning("Max Region Limit Reached!"); return 1; }
  std::string n = name ? name : FileName(path);
  if (!name) {
    size_t dot = n.rfind('.');
    if (dot != std::string::npos) n.resize(dot);
  }
  if (n.size() > 126) n.resize(126);
  if (RegionNameExists(n.c_str())) {
    // The cut to 118 characters leaves room in the name field for the suffix: " | #012" takes 7,
    // which makes 125.
    if (n.size() > 118) n.resize(118);
    char suffix[32];
    snprintf(suffix, sizeof suffix, " | #%03u", t.regionNumber);
    n += suffix;
  }
  int file = AddSoundFile(path, 1);
  if (file < 0) return 1;
  RegionInfo info = {};
  info.region.state = 2;
  snprintf(info.region.name, sizeof info.region.name, "%s", n.c_str());
  info.region.soundFile = file;
  info.region.start = start;
  info.region.end = end;
  info.region.zoom = info.region.verticalScale = info.region.reserved1 = -1;
  info.region.timelinePosition = timelinePosition;
  if (StoreNewRegion(&info) != 0) return 1;
  if (outIndex) *outIndex = info.index;
  return 0;
}

// Stores a ready-made record under a new number. The text from the last '|' on is replaced, so
// numbers don't pile up on copies of copies: "Verse | #004" becomes "Verse | #012" when the next
// number is 12. A bar that belongs to the name itself is treated the same way.
int StoreRegionRecord(RegionInfo* info) {
  EdlTableSet& t = EdlTables;
  char* name = info->region.name;
  name[sizeof info->region.name - 1] = 0;
  char* bar = strrchr(name, '|');
  char suffix[32];
  if (bar) {
    snprintf(suffix, sizeof suffix, "| #%.3u", t.regionNumber);
    size_t at = static_cast<size_t>(bar - name);
    // When the suffix would run past the field it moves left over the name. With 128 bytes and the
    // 6 characters of "| #012", the last possible place is 121.
    if (at + strlen(suffix) >= sizeof info->region.name) at = sizeof info->region.name - 1 - strlen(suffix);
    strcpy(name + at, suffix);
  } else {
    if (strlen(name) > 118) name[118] = 0;
    snprintf(suffix, sizeof suffix, " | #%.3u", t.regionNumber);
    strcat(name, suffix);
  }
  info->region.ramAudio = info->region.ramPeaks = info->region.framesInRam = 0;
  EnterLock(EdlLock);
  // The outcome is kept in r so that the warnings appear after the lock is left.
  int r = 0;
  if (GrowEdlTable(kTableRegions, t.regionCount + 1, 0, 0) != 0) {
    r = 2;
  } else if (StoreRegionInTable(info) != 0) {
    r = 1;
  }
  LeaveLock(EdlLock);
  if (r == 2) { ShowWarning("Max Region Limit Reached!"); return 1; }
  if (r == 1) { ShowWarning("Trouble Storing Region Data!"); return 1; }
  DrawRegionsTitle(1, 1);
  SessionModified = true;
  return 0;
}

// Looks up the slot in info->index. The file, start and end are filled in before the checks, so
// they are there even when a missing file or zero length returns 1; the full record is copied only
// on success.
int GetRegionInfo(RegionInfo* info) {
  EdlTableSet& t = EdlTables;
  int i = info->index;
  if (i < 0 || i >= t.regionCapacity) { ShowWarning("Corrupted Region Data!"); return 1; }
  const RegionRecord& r = t.regions[i];
  info->region.soundFile = r.soundFile;
  info->region.start = r.start;
  info->region.end = r.end;
  if (r.soundFile == kMissing) {
    ShowWarning(
                "The File (Can Not Determine FileName)\nReferenced By This Region Cannot Be Found\nOr Is An Un-Supported File Format!");
    return 1;
  }
  if (r.start == r.end) { ShowWarning("Region Has Zero Length!"); return 1; }
  info->region = r;
  return 0;
}

// Returns -1 for a Region the filter hides, and for any Region when called off the user-interface
// thread.
int FindRegionListPosition(int region) {
  int n = ListCount();
  for (int i = 0; i < n; i++)
    if (EdlTables.regionList[i] == region) return i;
  return -1;
}

// Frees the slot in place, so the other Regions keep their indexes, then removes the MultiTrack
// entries that used it. A slot that holds no Region is ignored, which makes a repeated call
// harmless.
void DeleteRegion(int region, int rippleMode) {
  EdlTableSet& t = EdlTables;
  if (t.regionCount == 0 || region < 0 || region >= t.regionCapacity || t.regions[region].state != 2) return;
  // A Region the group filter hides has no list line; it goes all the same.
  const int pos = FindRegionListPosition(region);
  if (RegionsListBox && !OnUiThread()) AskForListRebuild(-1);
  EnterLock(EdlLock);
  FreeRegionRam(region);
  // The file index must be read before the slot is wiped, and the file is offered for release only
  // afterwards, when this record no longer refers to it.
  int file = t.regions[region].soundFile;
  if (file >= t.soundFileCapacity) file = kMissing;
  FillFreeSlot(&t.regions[region], sizeof(RegionRecord));
  t.regionRamAudio[region] = t.regionRamPeaks[region] = nullptr;
  if (pos >= 0) {
    RemoveListLine(pos);
    int n = ListCount();
    if (n > 0) SendMessageA(RegionsListBox, LB_SETSEL, TRUE, pos < n ? pos : n - 1);
  }
  t.regionCount--;
  if (file >= 0) FreeSoundFileIfUnused(file);
  LeaveLock(EdlLock);
  // Only the outermost caller owns the batch and redraws at its end. DeleteSelectedRegions raises
  // the counter around its loop, so many deletions cost one redraw.
  bool ownBatch = RegionDeleteBatch == 0;
  if (ownBatch) RegionDeleteBatch = 1;
  DeleteMtEntriesOfRegion(region, rippleMode);
  if (ownBatch) {
    RegionDeleteBatch = 0;
    ShowMtCursorAndRedraw(-1);
  }
  DrawRegionsTitle(1, 1);
  SessionModified = true;
}

// act may delete the Region it is given: the slot becomes free but is not an end record, so the
// walk by index goes on. Paths are compared without regard to case.
static void ForRegionsOfFile(const char* path, void (*act)(int)) {
  EdlTableSet& t = EdlTables;
  for (int i = 0; t.regions && i < t.regionCapacity && t.regions[i].state != kEndRecord; i++) {
    const RegionRecord& r = t.regions[i];
    if (r.state != 2 || r.soundFile < 0 || r.soundFile >= t.soundFileCapacity) continue;
    const SoundFileRecord& f = t.soundFiles[r.soundFile];
    if (f.state == 1 && _stricmp(f.path, path) == 0) act(i);
  }
}

void DeleteRegionsOfSoundFile(const char* path) { ForRegionsOfFile(path, [](int r) { DeleteRegion(r, 0); }); }
void FreeRamOfRegionsOfSoundFile(const char* path) { ForRegionsOfFile(path, [](int r) { FreeRegionRam(r); }); }

// Saves no undo state; ClearUnusedRegions is the form that does.
void DeleteUnusedRegions() {
  EdlTableSet& t = EdlTables;
  for (int i = 0; t.regions && i < t.regionCapacity && t.regions[i].state != kEndRecord; i++)
    if (t.regions[i].state == 2 && !IsRegionUsedByMtEntries(i)) DeleteRegion(i, 0);
}

void ClearUnusedRegions() {
  SaveUndo("_Clear-Unused-Regions", 5);
  DeleteUnusedRegions();
}

// Looks at the table and not the list, so Regions hidden by the filter count too. Case is ignored,
// and a null or empty name reports 0.
int RegionNameExists(const char* name) {
  if (!name || !*name) return 0;
  EdlTableSet& t = EdlTables;
  for (int i = 0; t.regions && i < t.regionCapacity && t.regions[i].state != kEndRecord; i++)
    if (t.regions[i].state == 2 && _strnicmp(t.regions[i].name, name, sizeof t.regions[i].name) == 0) return 1;
  return 0;
}

void RebuildRegionsList() {
  if (!RegionsListBox || !EdlTables.regions) return;
  EdlTableSet& t = EdlTables;
  SendMessageA(RegionsListBox, WM_SETREDRAW, FALSE, 0);
  SendMessageA(RegionsListBox, LB_RESETCONTENT, 0, 0);
  // The list box and its map are emptied together; a map left over from the old lines would give
  // wrong Regions.
  ClearTableBytes(t.regionList, t.regionCapacity * sizeof(int32_t));
  // InsertListLine does not test the filter, so it is done here.
  for (int i = 0; i < t.regionCapacity && t.regions[i].state != kEndRecord; i++)
    if (t.regions[i].state == 2 && InFilter(t.regions[i])) InsertListLine(i);
  SendMessageA(RegionsListBox, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(RegionsListBox, nullptr, TRUE);
  if (ListCount() > 0) SelectOnly(0);
}

void RebuildRegionsListAsAsked() {
  // The flag is lowered before the table is read, so a change made during the rebuild posts a new
  // message and is not lost.
  ListRebuildAsked = 0;
  const int select = ListSelectAfterRebuild.exchange(-1);
  EnterLock(EdlLock);
  RebuildRegionsList();
  // The Region may have been deleted or hidden since the request; then the first line stays
  // selected.
  const int pos = select >= 0 ? FindRegionListPosition(select) : -1;
  if (pos >= 0) SelectOnly(pos);
  LeaveLock(EdlLock);
  DrawRegionsTitle(1, 1);
}

// The line is removed and inserted anew because a sorted list may need it elsewhere. The slot is
// read before the removal shifts the map, and the record is renamed before the insertion, which
// takes its text from there. An invalid pos changes nothing, not even the record.
void RenameRegionsListItem(int pos, const char* name) {
  if (pos < 0 || pos >= ListCount()) return;
  int region = EdlTables.regionList[pos];
  RemoveListLine(pos);
  RegionRecord& r = EdlTables.regions[region];
  snprintf(r.name, sizeof r.name, "%s", name);
  SelectOnly(InsertListLine(region));
}

// Fills SelectionArray and returns the count, or -1 after a warning. For the Regions list the
// entries are slot indexes; for another list box they stay line positions. The next call
// overwrites the array.
int GetSelectedRegions(HWND list) {
  if (!list) list = RegionsListBox;
  int n = list ? static_cast<int>(SendMessageA(list, LB_GETSELCOUNT, 0, 0)) : 0;
  if (n <= 0) { ShowWarning("No Currently Selected Item(s)!"); return -1; }
  if (n > kSelectionLimit) {
    ShowWarning("Maximum Selection Limit Exceeded!\nOnly The First 5000 Items Will Be Used.");
    n = kSelectionLimit;
  }
  n = static_cast<int>(SendMessageA(list, LB_GETSELITEMS, n, reinterpret_cast<LPARAM>(SelectionArray)));
  // The positions are translated at once, since they stop being valid as soon as the list is
  // rebuilt or a line is removed.
  if (list == RegionsListBox)
    for (int i = 0; i < n; i++) SelectionArray[i] = EdlTables.regionList[SelectionArray[i]];
  return n;
}

int GetSingleSelectedRegion(HWND list) {
  if (!list) list = RegionsListBox;
  int n = list ? static_cast<int>(SendMessageA(list, LB_GETSELCOUNT, 0, 0)) : 0;
  if (n <= 0) { ShowWarning("No Currently Selected Item(s)!"); return -1; }
  if (n > 1) { ShowWarning("Multiple Items Are Currently Selected!"); return -1; }
  int pos = -1;
  SendMessageA(list, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&pos));
  return list == RegionsListBox && pos >= 0 ? EdlTables.regionList[pos] : pos;
}

// Makes the Region visible if need be. A filter that hides it is switched to the lowest group it
// belongs to, or to all Regions when it has none: a mask of 20 has bits 2 and 4, so group 3 is
// shown.
int SelectRegionInList(int region) {
  EdlTableSet& t = EdlTables;
  if (region < 0 || region >= t.regionCapacity || t.regions[region].state != 2) return 1;
  if (RegionGroupFilter && !InFilter(t.regions[region])) {
    int g = 0;
    for (int i = 1; i <= 30 && !g; i++)
      if (t.regions[region].groupMask >> (i - 1) & 1) g = i;
    SetRegionGroupFilter(g);
  }
  int pos = FindRegionListPosition(region);
  if (pos < 0) return 1;
  SelectOnly(pos);
  return 0;
}

// Unlike SelectRegionInList, this adds to the selection and goes back to all Regions instead of
// picking a group.
int AddRegionToListSelection(int region) {
  if (RegionGroupFilter) SetRegionGroupFilter(0);
  int pos = FindRegionListPosition(region);
  if (pos < 0) return 1;
  SendMessageA(RegionsListBox, LB_SETSEL, TRUE, pos);
  SendMessageA(RegionsListBox, LB_SETTOPINDEX, pos, 0);
  return 0;
}

int DeselectRegionInList(int region) {
  int pos = FindRegionListPosition(region);
  if (pos < 0) return 1;
  SendMessageA(RegionsListBox, LB_SETSEL, FALSE, pos);
  SendMessageA(RegionsListBox, LB_SETTOPINDEX, pos, 0);
  return 0;
}

void DeleteSelectedRegions(int confirm, int mode) {
  int n = GetSelectedRegions(RegionsListBox);
  if (n < 0) return;
  static const char* const kAsk[3] = {
      "Remove Current Region(s) And Associated MT Entries!\nAre You Sure?",
      "Delete Current Region(s) And Associated MT Entries!\nAnd Pull Following Butt-Spliced MT Entries Forward!\nAre You Sure?",
      "Delete Current Region(s) And Associated MT Entries!\nAnd Pull Following MT Entries Forward!\nAre You Sure?",
  };
  // mode picks the question and is passed on as the ripple mode, so an unknown value becomes 0,
  // removal without pulling later entries forward.
  if (mode < 0 || mode > 2) mode = 0;
  if (confirm && ShowMessageBox(Shell.mainWindow, kAsk[mode], "WARNING!", MB_ICONQUESTION, kMbOkCancel, -1, -1) ==
                     kMbResultCancel)
    return;
  // Saved once, after the question and before the first deletion, so one undo state covers the
  // whole selection.
  SaveUndo("_Delete-Region(s)", 5);
  // The selection array is shared: keep this command's own copy.
  std::string copy(reinterpret_cast<const char*>(SelectionArray), n * sizeof(int32_t));
  const int32_t* regions = reinterpret_cast<const int32_t*>(copy.data());
  RegionDeleteBatch++;
  for (int i = 0; i < n; i++) DeleteRegion(regions[i], mode);
  if (RegionDeleteBatch > 0) RegionDeleteBatch--;
  ShowMtCursorAndRedraw(-1);
}

// Works on the slot indexes in SelectionArray, which must still hold the caller's selection.
// Several Regions get a number by their place in it, such as "Verse - 001" or "Verse  {001}"; a
// slot that is no longer a Region is skipped and leaves a gap in the numbers.
void ApplyRegionRename(int count, const char* name) {
  EdlTableSet& t = EdlTables;
  EnterLock(EdlLock);
  for (int i = 0; i < count; i++) {
    int g = SelectionArray[i];
    if (g < 0 || g >= t.regionCapacity || t.regions[g].state != 2) continue;
    char text[300];
    if (count > 1) snprintf(text, sizeof text, Prefs.regionRenameSuffixFormat == 1 ? "%s - %03u" : "%s  {%03u}", name, i + 1);
    else snprintf(text, sizeof text, "%s", name);
    snprintf(t.regions[g].name, sizeof t.regions[g].name, "%s", text);   // at most 127 characters
  }
  LeaveLock(EdlLock);
  int first = count > 0 ? SelectionArray[0] : -1;
  RebuildRegionsList();
  // A new name can move the line, so its position is looked up again after the rebuild.
  if (first >= 0) SelectOnly(FindRegionListPosition(first));
  RedrawMtEntries(-1, 1);
  SessionModified = true;
}

static RECT RectAtMouse(int width, int height) {
  POINT p;
  GetCursorPos(&p);
  RECT r = {p.x, p.y, p.x + width, p.y + height};
  return r;
}

void RenameSelectedRegions() {
  int n = GetSelectedRegions(RegionsListBox);
  if (n < 0) return;
  SaveUndo("_Rename-Region(s)", 5);
  strcpy(PopupTitle, "Re-Name Region(s)...");
  PopupPrompt[0] = 0;
  snprintf(PopupEditText, sizeof PopupEditText, "%s", EdlTables.regions[SelectionArray[0]].name);
  RECT r = RectAtMouse(300, 90);
  if (PromptTextEntry(&r, Shell.mainWindow, 127, 0) == 1) return;
  ApplyRegionRename(n, PopupEditText);
}

// Both menu items are cleared first so that just one ends up checked. Formats other than 1 use the
// braces. The preference is set even when there is no menu yet.
void SetRegionRenameSuffixFormat(int format) {
  if (Shell.mainMenu) {
    CheckMenuItem(Shell.mainMenu, 40328, MF_UNCHECKED);
    CheckMenuItem(Shell.mainMenu, 40307, MF_UNCHECKED);
  }
  Prefs.regionRenameSuffixFormat = format;
  if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, format == 1 ? 40307 : 40328, MF_CHECKED);
}

// The new Region refers to the viewed file itself and copies no audio, unlike
// ImportMarkedSfAreaAsNewRegion. The view's zoom and vertical scale are stored with it.
int CreateRegionFromMarkedSfArea() {
  SoundFileViewState& v = SoundFileView;
  EdlTableSet& t = EdlTables;
  if (!v.path[0]) return 1;
  if (v.markBegin == v.markEnd) { ShowWarning("No Currently Marked SF Area!"); return 1; }
  if (GrowEdlTable(kTableRegions, t.regionCount + 1, 0, 0) != 0) { ShowWarning("Max Region Limit Reached!"); return 1; }
  strcpy(PopupTitle, "Create New Region");
  PopupPrompt[0] = 0;
  snprintf(PopupEditText, sizeof PopupEditText, "Region | #%03u", t.regionNumber);
  RECT rc = RectAtMouse(300, 90);
  if (PromptTextEntry(&rc, Shell.mainWindow, 127, 0) == 1) return 1;
  char path[MAX_PATH];
  strcpy(path, v.path);
  int file = AddSoundFile(path, 0);
  if (file < 0) return 1;
  SaveUndo("_Create-New-Region", 5);
  RegionInfo info = {};
  info.region.state = 2;
  snprintf(info.region.name, sizeof info.region.name, "%s", PopupEditText);
  // The marks may stand in either order, and start must be the smaller.
  info.region.start = v.markBegin < v.markEnd ? v.markBegin : v.markEnd;
  info.region.end = v.markBegin < v.markEnd ? v.markEnd : v.markBegin;
  info.region.soundFile = file;
  info.region.zoom = static_cast<int32_t>(v.samplesPerPixel);
  info.region.verticalScale = v.verticalScale;
  info.region.reserved1 = -1;
  info.region.timelinePosition = -1;
  return StoreNewRegion(&info);
}

// Makes a Region of 20,000 frames on a fixed WAV file in the program's configuration folder. There
// is no prompt, and the name is stored without a check, so several Regions may be called "Blank".
int CreateBlankRegion() {
  EdlTableSet& t = EdlTables;
  if (GrowEdlTable(kTableRegions, t.regionCount + 1, 0, 0) != 0) { ShowWarning("Max Region Limit Reached!"); return 1; }
  std::string blank = std::string(Shell.programFolder) + "Configuration" + "\\KelvarionBlank.wav";
  int file = AddSoundFile(blank.c_str(), 0);
  if (file < 0) return 1;
  SaveUndo("_Create-Blank-Region", 5);
  RegionInfo info = {};
  info.region.state = 2;
  strcpy(info.region.name, "Blank");
  info.region.start = 0;
  info.region.end = 20000;
  info.region.soundFile = file;
  info.region.zoom = info.region.verticalScale = info.region.reserved1 = -1;
  info.region.timelinePosition = -1;
  return StoreNewRegion(&info);
}
