// Calls of the MT entry operations and edit commands into Parts that are not
// built yet, with their final signatures. The bodies in mtops_stand_ins.cpp
// do the least that is safe until their owners land.
// User-interface thread.
#pragma once
#include "session/sample_position.h"
#include "editing/editing_services.h"

// Snap-to-grid: places the Regions on every grid point of the marked area
// ("_Add-MTEntries-To-Grid"); the arguments of AddSelectedRegionsToMt. 0 or 1.
int AddMtEntriesToGrid(int layer, int row, SamplePosition position, int region, int selection, int reserved,
                       SelectGroupMask groupMask, int softEdgeIn, int softEdgeOut);
// Marks: erases the marked area (blit) and sets mark-in = mark-out; ask puts
// the Offset Mode question first.
void ClearMtMarks(int blit, int ask);
// Control Track: clears the cues of the marked area (its own undo state).
void ClearMarkedControlEntries();

// Automation edits (mixer). A filter value of -1 means no filter (every entry takes
// part). 0 when something was deleted or moved, 1 nothing.
int DeleteAutomationInRange(int row, int layer, int filterDataType, int filterChannelType, SamplePosition start,
                            SamplePosition end);
int MoveCopyAutomationRange(int destinationRow, int destinationLayer, int filterDataType, int filterChannelType,
                            SamplePosition start, SamplePosition end, int sourceRow, int sourceLayer, uint32_t amount,
                            int earlier, int copy);
