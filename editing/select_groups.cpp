// Select groups (see select_groups.h).
#include "editing/select_groups.h"
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "editing/entry_properties_menu.h"
#include "editing/mt_entry_operations.h"
#include "editing/mt_selection.h"
#include "session/edl_tables.h"
#include "session/region_table.h"
#include "session/regions_view.h"
#include "session/session_format.h"
#include "session/session_records.h"
#include "session/tempo_map.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/text_entry.h"

// Stores and recalls sets of entries through one bit per group in each entry's selectGroups.
// ShowSelectGroupMenu builds the popup, runs it through this pointer and passes the chosen id to
// RunSelectGroupCommand, which turns it back into a group index and calls the matching operation.
// UsedSelectGroupsMask caches which groups have members and decides which ones the menu grays, so
// a change of membership must keep it in step. MtSelectionAnchor.lastGroup holds the group
// recalled last.
int (*SelectGroupPopup)(HMENU menu) = RunPopupMenuAtPointer;

namespace {

// The index is used both as a shift count and as an array index, so the group commands test it
// before either.
bool ValidGroup(int group) { return group >= 0 && group < kSelectGroupCount; }

bool InSelectMode() {
  if (MtSelectMode) return true;
  ShowWarning("Select Mode Is Not Currently Active!");
  return false;
}

// Calls f(entry, row) for every entry of every input-track row; stops when f returns false.
template <typename F>
void ForEachEntry(F f) {
  for (int row = 0; row < kMtRowCount; row++) {
    int count = 0;
    MtEntry* list = MtTrackList(MtInputTrackOfRow(row), &count);
    // The entries are passed by reference, so the callbacks change them in place; a null list is
    // skipped.
    for (int i = 0; list && i < count; i++) f(list[i], row);
  }
}

const char* GroupName(int group) {
  char* name = EdlTables.selectGroupNames[group];
  name[kGroupNameBytes - 1] = 0;   // a session's names are kept terminated
  return name;
}

HMENU GroupSubmenu(int firstId) {
  HMENU m = CreatePopupMenu();
  char text[96];
  for (int g = 0; g < kSelectGroupCount; g++) {
    std::snprintf(text, sizeof text, "Group %02u: %s", g + 1, GroupName(g));
    AppendMenuA(m, MF_STRING, firstId + g, text);
  }
  return m;
}

}  // namespace

int IsSelectGroupUsed(int group) { return ValidGroup(group) && (UsedSelectGroupsMask >> group) & 1u; }

void UpdateUsedSelectGroupsMask() {
  SelectGroupMask mask = 0;
  ForEachEntry([&](MtEntry& e, int) { mask |= e.selectGroups; });
  // Keeps bits 0 to 29 only; higher bits name no group.
  UsedSelectGroupsMask = mask & ((1u << kSelectGroupCount) - 1);
}

void SelectGroupEntries(int group) {
  if (!ValidGroup(group) || !InSelectMode()) return;
  // Recalling the group recalled last does nothing, nor does recalling one without members, so the
  // current selection survives both.
  if (group == MtSelectionAnchor.lastGroup || !IsSelectGroupUsed(group)) return;
  if (!IsKeyDown(VK_SHIFT)) ClearMtEntrySelection(1);
  // A row of -1 marks that no key entry has been found yet; the first member met, going by row and
  // then by list order, becomes the key entry and the range anchor.
  MtKeyEntry = {kNoPosition, kNoPosition, -1, -1};
  MtSelectionAnchor = {0, 0, 0, -1};
  const SelectGroupMask bit = 1u << group;
  ForEachEntry([&](MtEntry& e, int row) {
    if (!(e.selectGroups & bit)) return;
    e.selected = 1;
    MtDirtyRows[row] = 1;
    if (MtKeyEntry.row < 0) {
      MtKeyEntry = {e.start, e.end, e.offset, row};
      MtSelectionAnchor.rangeStart = MtSelectionAnchor.lastSelected = e.start;
      MtSelectionAnchor.row = row;
    }
  });
  for (int r = 0; r < kMtRowCount; r++)
    if (MtDirtyRows[r]) RedrawEditedMtRow(r);
  MtSelectionAnchor.lastGroup = group;
}

void AddSelectedToSelectGroup(int group) {
  if (!ValidGroup(group) || !InSelectMode()) return;
  bool any = false;
  ForEachEntry([&](MtEntry& e, int) {
    if (e.selected) e.selectGroups |= 1u << group, any = true;
  });
  if (!any) {
    ShowWarning("No MT Entries Currently Selected!");
    return;
  }
  // An addition can only turn the bit on, so no scan is needed.
  UsedSelectGroupsMask |= 1u << group;
  SessionModified = true;
}

void RemoveSelectedFromSelectGroup(int group) {
  if (!ValidGroup(group) || !InSelectMode()) return;
  bool any = false;
  ForEachEntry([&](MtEntry& e, int) {
    if (e.selected) e.selectGroups &= ~(1u << group), any = true;
  });
  if (!any) {
    ShowWarning("No MT Entries Currently Selected!");
    return;
  }
  // Unselected entries may still hold the bit, so only a full scan tells whether the group has
  // become empty.
  UpdateUsedSelectGroupsMask();
  SessionModified = true;
}

// Works on all members, selected or not, and without Select Mode; no entry holds the bit
// afterwards, so the used bit is simply cleared.
void ClearSelectGroup(int group) {
  if (!ValidGroup(group)) return;
  ForEachEntry([&](MtEntry& e, int) { e.selectGroups &= ~(1u << group); });
  UsedSelectGroupsMask &= ~(1u << group);
  SessionModified = true;
}

void RenameSelectGroup(int group) {
  if (!ValidGroup(group)) return;
  std::snprintf(PopupTitle, sizeof PopupTitle, "Re-Name Select Group...");
  PopupPrompt[0] = 0;
  std::snprintf(PopupEditText, sizeof PopupEditText, "%s", GroupName(group));
  RECT r;
  TextEntryRectAtMouse(&r);
  r.right = r.left + 400;
  const int w = GetSystemMetrics(SM_CXSCREEN);
  // Moves the 400-pixel box left when it passes the screen's right edge: on a width of 1920, a
  // left of 1700 becomes 1520.
  if (w > 0 && r.right > w) r.left = w - 400, r.right = w;
  int x = r.left, y = r.top;
  ClampRectToMonitorHalf(nullptr, &x, &y, 400, 80);
  r = {x, y, x + 400, y + 80};
  // The limit leaves one byte for the terminator; any result other than OK keeps the old name.
  if (TimePopups.textEntry(&r, Shell.mainWindow, kGroupNameBytes - 1, false) != kTextEntryOk) return;
  std::snprintf(EdlTables.selectGroupNames[group], kGroupNameBytes, "%s", PopupEditText);
  SessionModified = true;
}

void AssociateSelectedInRegionsView() {
  if (!InSelectMode()) return;
  bool any = false;
  // Looks for a selected entry first, so the list keeps its selection when there is none.
  ForEachEntry([&](MtEntry& e, int) { any = any || e.selected; });
  if (!any) {
    ShowWarning("No MT Entries Currently Selected!");
    return;
  }
  // Index -1 with FALSE deselects every item of the list box.
  if (RegionsListBox) SendMessageA(RegionsListBox, LB_SETSEL, FALSE, -1);
  ForEachEntry([&](MtEntry& e, int) {
    if (e.selected) AddRegionToListSelection(e.region);
  });
}

// Returns 1 for a known id even if the command refuses to act. Id 13104 is in the add range and
// gives group index 4, shown as Group 05.
int RunSelectGroupCommand(int id) {
  if (id == kMenuAssociateInRegionsView) AssociateSelectedInRegionsView();
  else if (id == kMenuIncludeOrphanAutomation) Working.includeOrphanAutomation = !Working.includeOrphanAutomation;
  else if (id >= kMenuRenameGroupFirst && id < kMenuRenameGroupFirst + kSelectGroupCount) RenameSelectGroup(id - kMenuRenameGroupFirst);
  else if (id >= kMenuClearGroupFirst && id < kMenuClearGroupFirst + kSelectGroupCount) ClearSelectGroup(id - kMenuClearGroupFirst);
  else if (id >= kMenuRemoveFromGroupFirst && id < kMenuRemoveFromGroupFirst + kSelectGroupCount)
    RemoveSelectedFromSelectGroup(id - kMenuRemoveFromGroupFirst);
  else if (id >= kMenuAddToGroupFirst && id < kMenuAddToGroupFirst + kSelectGroupCount) AddSelectedToSelectGroup(id - kMenuAddToGroupFirst);
  else if (id >= kMenuSelectGroupFirst && id < kMenuSelectGroupFirst + kSelectGroupCount) SelectGroupEntries(id - kMenuSelectGroupFirst);
  else return 0;
  return 1;
}

void ShowSelectGroupMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  // A submenu attached with MF_POPUP belongs to the menu, so the one DestroyMenu below frees them
  // all.
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(GroupSubmenu(kMenuAddToGroupFirst)), "Add Selected To");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(GroupSubmenu(kMenuRemoveFromGroupFirst)), "Remove Selected From");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(GroupSubmenu(kMenuClearGroupFirst)), "Clear All From");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(GroupSubmenu(kMenuRenameGroupFirst)), "Rename");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | (Working.includeOrphanAutomation ? MF_CHECKED : 0), kMenuIncludeOrphanAutomation,
              "Include Orphan Automation");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, kMenuAssociateInRegionsView, "Associate Selected In Regions View");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  char text[96];
  for (int g = 0; g < kSelectGroupCount; g++) {
    const char* name = GroupName(g);
    if (name[0]) std::snprintf(text, sizeof text, "[Group %02u] - %s", g + 1, name);
    else std::snprintf(text, sizeof text, "[Group %02u]", g + 1);
    UINT flags = MF_STRING | (IsSelectGroupUsed(g) ? 0 : MF_GRAYED) | (g == MtSelectionAnchor.lastGroup ? MF_CHECKED : 0);
    AppendMenuA(menu, flags, kMenuSelectGroupFirst + g, text);
  }
  // A dismissed popup gives 0, which matches no command.
  const int id = SelectGroupPopup(menu);
  DestroyMenu(menu);
  RunSelectGroupCommand(id);
}
