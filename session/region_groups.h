// Region groups: up to 30 named groups (names in EdlTables.regionGroupNames,
// 0 = "All Regions"); membership is the group mask of each RegionRecord
// (bit g-1 = group g; bit 31 for Regions stored while "All Regions" was
// shown). The Regions list shows all Regions or one group (the filter).
// User-interface thread only.
#pragma once
#include <windows.h>
#include <cstdint>

extern int RegionGroupFilter;        // 0 "All Regions", else 1-30
extern uint32_t UsedRegionGroups;    // OR of every used Region's mask

void ShowRegionGroupMenu();
HMENU BuildRegionGroupMenu();        // the popup menu as ShowRegionGroupMenu shows it
void HandleRegionGroupCommand(int id);
void SetRegionGroupFilter(int group);
void AddSelectedRegionsToGroup(int group);
void RemoveSelectedRegionsFromGroup(int group);
void ClearRegionGroup(int group);
void RenameRegionGroup(int group);
int IsRegionGroupUsed(int group);
void RecomputeUsedRegionGroups();
