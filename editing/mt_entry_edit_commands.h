// The MultiTrack's cut commands at the cursor: the four splits on the
// HotTrack, the track-selected tracks or every input track; replacing the
// entry at the cursor with the selected Region; clearing the marked area;
// and moving the entry edge nearest the cursor (by key, mouse drag or
// control surface). Each wraps the entry operations of
// mt_entry_operations.h in the edit frame. The split, replace and adjust
// entry points are declared in editing/editing_services.h.
//
// User-interface thread only.
#pragma once
#include "editing/editing_services.h"
#include <cstdint>

// The edge adjustment between BeginAdjustMtEntryEdge and FinishAdjustMtEntryEdge.
struct MtEntrySide {
  int32_t index;             // entry index in the track's list, -1 none
  int32_t region;            // its Region, -1 when this side keeps its edge
  SamplePosition start;
  SamplePosition end;
};
struct MtEdgeDragRecord {
  int32_t dragActive;        // a mouse (1) or control-surface (2) drag runs
  int32_t type;              // 0 key or command, 1 mouse, 2 control surface
  int32_t track;
  SamplePosition oldEdge;    // where the edge was when the adjustment began
  int32_t edgeIsStart;       // 1: the edge is the right entry's start; 0: the left entry's end
  MtEntrySide left;
  MtEntrySide right;
  int32_t ripple;            // following butt-spliced entries move with the left entry
};
extern MtEdgeDragRecord MtEdgeDrag;

// 0 when an adjustment began (type 0 key, 1 mouse, 2 control surface), 1 when not.
int BeginAdjustMtEntryEdge(int type, int oneSide, int ripple);
// With the Auto Zero Cross option on, the cursor snaps to the nearest zero
// crossing on the HotTrack first, as every edit at the cursor and both marks do.
void SnapMtCursorForEdit();
// Delete with a marked area: 0 leaves a gap, 1 pulls the butt-spliced
// following entries back, 2 pulls all following entries back.
void ClearMarkedMtEntries(int ripple);

// The edge adjustment in progress: the Regions on both sides of the edge
// and how far it moves.
struct MtEdgeAdjustState {
  int leftRegion, rightRegion;         // -1 none
  uint32_t leftAmount, rightAmount;    // session samples, equal on entry
  int later;                           // 1 the edge moves later, 0 earlier
  const MtEntry* leftEntry;
  const MtEntry* rightEntry;
};
extern MtEdgeAdjustState MtEdgeAdjust;
