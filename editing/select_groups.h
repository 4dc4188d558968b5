// Select groups: 30 named groups of MT entries kept as a bit mask in each
// entry, recalled in Select Mode from the popup menu of the Select Mode
// switch, which also holds the Include Orphan Automation switch of moves
// and a command that selects the entries' Regions in the Regions view.
// User-interface thread; group operations record no undo state.
#pragma once
#include <windows.h>

constexpr int kSelectGroupCount = 30;
constexpr int kMenuSelectGroupFirst = 13000, kMenuAddToGroupFirst = 13100, kMenuRemoveFromGroupFirst = 13200;
constexpr int kMenuClearGroupFirst = 13300, kMenuRenameGroupFirst = 13400;
constexpr int kMenuIncludeOrphanAutomation = 13500, kMenuAssociateInRegionsView = 13502;

void ShowSelectGroupMenu();
// Runs a menu id of the select-group menu; 0 when id is not one.
int RunSelectGroupCommand(int id);
void SelectGroupEntries(int group);
void AddSelectedToSelectGroup(int group);
void RemoveSelectedFromSelectGroup(int group);
void ClearSelectGroup(int group);
void RenameSelectGroup(int group);
void AssociateSelectedInRegionsView();
int IsSelectGroupUsed(int group);
void UpdateUsedSelectGroupsMask();

// The popup the menu runs (returns the chosen id, 0 none); tests replace it.
extern int (*SelectGroupPopup)(HMENU menu);
