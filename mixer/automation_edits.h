// Automation edits over the MultiTrack marked area: clear all, delete the
// marked entries, move or copy them in time and across tracks, snap them to
// the cursor, stretch them by a mark edge, change their slopes, apply or
// cancel the Offset Mode trims, and the data-type filter toggle. Each edit
// saves an undo state first, redraws the rows it changed and refreshes the
// mixer at the cursor.
//
// Threads: the user-interface thread; list changes follow the automation
// locking rule (TrackProcessLock, then AutomationDisplayLock).
#pragma once
#include <windows.h>
#include <cstdint>
#include "mixer/automation_entries.h"

// Whether an entry of a channel takes part in an edit with this filter
// (filter data type -1: every entry).
bool AutomationEntryTakesPart(int channel, const AutomationEntry& e, int filterDataType, int filterChannelType);
// The display rows an edit of the marked area acts on: every channel row
// with Ctrl (allTracks), the selected channel rows when the HotTrack's track
// is selected, else the HotTrack row; in display order. Returns the count.
int AutomationEditScope(int allTracks, int32_t* rows);

void AllocateAutomationList(int layer, int channel);
void SortAutomationList(int channel, int layer);
int StretchAutomationRange(int row, int filterDataType, int filterChannelType, SamplePosition start,
                           SamplePosition end, SamplePosition newEdge, int endEdge);
int GetFirstSlopeInRange(int row, int filterDataType, int filterChannelType, SamplePosition start,
                         SamplePosition end);
int SetSlopeInRange(int row, int filterDataType, int filterChannelType, SamplePosition start, SamplePosition end,
                    int slope);

void ClearMarkedAutomation(int allTracks);
// The mouse move and copy of the marked automation in the MultiTrack: Ctrl
// drags it across tracks, Shift in time; a right click during the drag
// makes it a copy. Begin runs on the left click and on every mouse move (1
// when it took the event); finish on the button release. Points are client
// points of the MultiTrack.
struct AutomationDragStateRecord {
  int32_t sourceRowPlusOne;   // 0 no drag
  int32_t acrossTracks;
  int32_t grabOffset;         // samples from mark in to the grabbed point
  SamplePosition savedIn, savedOut;
  uint32_t length;
  int32_t copy;
};
extern AutomationDragStateRecord AutomationDragState;
int BeginAutomationDragInMt(POINT client);
void SetAutomationDragCopy();
void FinishAutomationDragInMt(POINT client);
void MoveCopyMarkedAutomation(int copy, int sourceRow, int alignEnd);
// Alt+drag on a mark edge: begin remembers the edge nearer the cursor;
// finish stretches the marked entries so that edge lands on the cursor.
void BeginStretchAutomation(int withMouse);
void FinishStretchAutomation();
bool AutomationStretchRuns();
// Alt+click within this many pixels of a mark edge begins a stretch.
constexpr int kStretchEdgeGrabPixels = 3;
void OffsetAutomationFromMixerMoves(int cancel);
void ToggleAutomationTypeFilter(int redraw);

// The filter the marked-area edits pass on: the filter's data type and
// channel type while ViewFilterMode is on, else -1 and -1.
int ActiveFilterDataType();
int ActiveFilterChannelType();
