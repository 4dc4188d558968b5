// The MT-Entry Properties popup menu of the entry at the MT cursor and the
// SoftEdge commands: set and clear on one entry (and its butt-spliced
// neighbours), on the selected entries, from the marked area, on a range of
// a track, and the Auto Record SoftEdge of new takes. User-interface thread.
#pragma once
#include <cstdint>
#include "editing/editing_services.h"

// MtSoftEdgeCommand
enum MtSoftEdgeCommand : int {
  kSoftEdgeStart = 0, kSoftEdgeEnd = 1, kSoftEdgeBoth = 2, kSoftEdgeStartSplice = 3, kSoftEdgeEndSplice = 4,
  kSoftEdgeBothSplices = 5, kSoftEdgeToMarkedArea = 6,
};
constexpr int kMenuSetSoftEdgeFirst = 16100, kMenuClearSoftEdgeFirst = 16200;
constexpr int kMenuSetOffset = 16040, kMenuJumpToOffset = 16042, kMenuClearOffset = 16044, kMenuReverse = 16046;
constexpr int kMenuSetVariSpeed = 16050, kMenuFitVariSpeed = 16052, kMenuClearVariSpeed = 16054;
constexpr int kMenuSetVariPitch = 16056, kMenuSweepVariSpeed = 16058, kMenuSweepVariPitch = 16060;

// Milliseconds typed -> samples (ms x rate / 1000 + 1, 0 stays 0).
int32_t SoftEdgeMsToSamples(uint32_t ms);
uint32_t SoftEdgeSamplesToMs(int32_t samples);

void ShowMtEntryPropertiesMenu();
// Runs a menu choice of the Properties menu on the entry; 0 when id is not one.
int RunMtEntryPropertiesCommand(int id, MtEntryInfo* entry);
void SetMtEntrySoftEdge(int command, MtEntryInfo* entry, int redraw);
void SetSoftEdgesOfSelectedEntries(int command, int32_t samples, int redraw);
void ClearMtEntrySoftEdge(int command, MtEntryInfo* entry, int redraw);
void ClearSoftEdgesOfSelectedEntries(int command, int redraw);
void SetSoftEdgesOnEntries();
void ClearSoftEdgesInRange(int row, int layer);

// A popup menu at the pointer; the chosen id (0 none). Clicks queued while it
// was open are dropped.
int RunPopupMenuAtPointer(HMENU menu);
// The popup the Properties menu runs (returns the chosen id, 0 none); tests replace it.
extern int (*MtEntryPropertiesPopup)(HMENU menu);
