// Region groups (see region_groups.h).
#include "session/regions_view.h"
#include "session/region_groups.h"
#include <cstdio>
#include <cstring>
#include "session/edl_tables.h"
#include "session/region_table.h"
#include "shell/text_entry.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"

// Keeps the group membership of Regions as bits in their masks, and offers it through a popup
// menu. A menu choice comes back as a number that holds both the action and the group, and
// HandleRegionGroupCommand splits it and calls the matching function. RegionGroupFilter decides
// what the list shows, so changes that can take Regions out of the shown group rebuild the list.
// UsedRegionGroups is a summary of the masks that greys out menu lines, and must be brought up to
// date whenever masks change.
int RegionGroupFilter = 0;
uint32_t UsedRegionGroups = 0;

// The bases lie 100 apart and the group number is added, so 15207 means remove from group 7. Group
// 0 stands for all groups or no filter.
enum : int {
  kGroupFilterId = 15000, kGroupAddId = 15100, kGroupRemoveId = 15200, kGroupClearId = 15300, kGroupRenameId = 15400,
};

static bool ValidGroup(int g) { return g >= 1 && g <= 30; }

// Setting the filter already in force does nothing, which spares a rebuild and keeps the list's
// selection.
void SetRegionGroupFilter(int group) {
  if (group < 0 || group > 30 || group == RegionGroupFilter) return;
  RegionGroupFilter = group;
  if (Views.regions) InvalidateRect(Views.regions, nullptr, TRUE);   // the group plate
  RebuildRegionsList();
}

// A mask of all ones counts as no membership, as in the list's filter test; taken literally it
// would mark every group as used.
void RecomputeUsedRegionGroups() {
  UsedRegionGroups = 0;
  EdlTableSet& t = EdlTables;
  for (int i = 0; t.regions && i < t.regionCapacity && t.regions[i].state != kEndRecord; i++)
    if (t.regions[i].state == 2 && t.regions[i].groupMask != 0xFFFFFFFFu) UsedRegionGroups |= t.regions[i].groupMask;
}

int IsRegionGroupUsed(int group) { return ValidGroup(group) && (UsedRegionGroups >> (group - 1) & 1) ? 1 : 0; }

void AddSelectedRegionsToGroup(int group) {
  if (!ValidGroup(group)) return;
  int n = GetSelectedRegions(RegionsListBox);
  if (n < 0) return;
  for (int i = 0; i < n; i++) {
    RegionRecord& r = EdlTables.regions[SelectionArray[i]];
    // An all-ones mask must be emptied first. Otherwise OR-ing a bit into it changes nothing, and
    // the Region would still count as belonging to no group.
    if (r.groupMask == 0xFFFFFFFFu) r.groupMask = 0;
    r.groupMask |= 1u << (group - 1);
  }
  UsedRegionGroups |= 1u << (group - 1);
  SessionModified = true;
}

void RemoveSelectedRegionsFromGroup(int group) {
  if (!ValidGroup(group)) return;
  int n = GetSelectedRegions(RegionsListBox);
  if (n < 0) return;
  for (int i = 0; i < n; i++) EdlTables.regions[SelectionArray[i]].groupMask &= ~(1u << (group - 1));
  // Other Regions may still hold this bit, so the summary needs a fresh walk. Adding can simply
  // set the bit.
  RecomputeUsedRegionGroups();
  if (group == RegionGroupFilter) RebuildRegionsList();
  SessionModified = true;
}

// Group 0 empties the masks altogether. Otherwise one bit goes from each used Region, after which
// no Region can hold it, so the summary bit is dropped without a new walk.
void ClearRegionGroup(int group) {
  if (group < 0 || group > 30) return;
  EdlTableSet& t = EdlTables;
  for (int i = 0; t.regions && i < t.regionCapacity && t.regions[i].state != kEndRecord; i++) {
    if (t.regions[i].state != 2) continue;
    if (group == 0) t.regions[i].groupMask = 0;
    else t.regions[i].groupMask &= ~(1u << (group - 1));
  }
  if (group == 0) UsedRegionGroups = 0;
  else UsedRegionGroups &= ~(1u << (group - 1));
  // The shown group is now empty, so the list returns to all Regions instead of showing nothing.
  if (group == 0 || group == RegionGroupFilter) SetRegionGroupFilter(0);
  SessionModified = true;
}

void RenameRegionGroup(int group) {
  if (!ValidGroup(group)) return;
  strcpy(PopupTitle, "Re-Name Region Group...");
  PopupPrompt[0] = 0;
  snprintf(PopupEditText, sizeof PopupEditText, "%s", EdlTables.regionGroupNames[group]);
  POINT p;
  GetCursorPos(&p);
  RECT r = {p.x, p.y, p.x + 300, p.y + 90};
  if (PromptTextEntry(&r, Shell.mainWindow, 47, 0) != 0) return;
  snprintf(EdlTables.regionGroupNames[group], kGroupNameBytes, "%s", PopupEditText);
  if (group == RegionGroupFilter && Views.regions) InvalidateRect(Views.regions, nullptr, TRUE);
}

// The caller owns the menu. The submenus are attached to it, so DestroyMenu on the returned handle
// frees them too.
HMENU BuildRegionGroupMenu() {
  HMENU menu = CreatePopupMenu();
  HMENU sub[4];
  const char* titles[4] = {"Add Selected To", "Remove Selected From", "Clear All From", "Rename"};
  const int base[4] = {kGroupAddId, kGroupRemoveId, kGroupClearId, kGroupRenameId};
  char text[128];
  for (int s = 0; s < 4; s++) {
    sub[s] = CreatePopupMenu();
    // This line uses the bare base number, which ClearRegionGroup receives as group 0.
    if (s == 2) AppendMenuA(sub[s], MF_STRING, kGroupClearId, "All Groups");
    for (int g = 1; g <= 30; g++) {
      snprintf(text, sizeof text, "Group %02u: %s", g, EdlTables.regionGroupNames[g]);
      AppendMenuA(sub[s], MF_STRING, base[s] + g, text);
    }
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub[s]), titles[s]);
  }
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | (RegionGroupFilter == 0 ? MF_CHECKED : 0), kGroupFilterId, "All Regions");
  for (int g = 1; g <= 30; g++) {
    const char* name = EdlTables.regionGroupNames[g];
    if (name[0]) snprintf(text, sizeof text, "[Group %02u] - %s", g, name);
    else snprintf(text, sizeof text, "[Group %02u]", g);
    UINT flags = MF_STRING | (RegionGroupFilter == g ? MF_CHECKED : 0);
    // A group with neither members nor a name cannot be chosen as the filter; a named but empty
    // one can.
    if (!IsRegionGroupUsed(g) && !name[0]) flags |= MF_GRAYED;
    AppendMenuA(menu, flags, kGroupFilterId + g, text);
  }
  return menu;
}

// The bases are tested from the highest down, so each test needs only a lower bound: 15305 passes
// the rename test and becomes ClearRegionGroup(5). Filter numbers are picked out by lying below
// the add base.
void HandleRegionGroupCommand(int id) {
  if (id >= kGroupRenameId) RenameRegionGroup(id - kGroupRenameId);
  else if (id >= kGroupClearId) ClearRegionGroup(id - kGroupClearId);
  else if (id >= kGroupRemoveId) RemoveSelectedRegionsFromGroup(id - kGroupRemoveId);
  else if (id < kGroupAddId) { SetRegionGroupFilter(id - kGroupFilterId); DrawRegionsTitle(1, 1); }
  else AddSelectedRegionsToGroup(id - kGroupAddId);
}

void ShowRegionGroupMenu() {
  HMENU menu = BuildRegionGroupMenu();
  POINT p = LastClickPoint;
  HWND owner = Views.regions ? Views.regions : Shell.mainWindow;
  if (owner) ClientToScreen(owner, &p);
  Shell.popupMenuActive = 1;
  // TPM_RETURNCMD makes the call return the chosen number, or 0 when the menu is dismissed. The
  // number is all the command needs, so the menu is destroyed before it runs.
  int id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN, p.x, p.y, 0, owner, nullptr);
  Shell.popupMenuActive = 0;
  DestroyMenu(menu);
  FlushMouseMessages();
  if (id >= kGroupFilterId) HandleRegionGroupCommand(id);
}
