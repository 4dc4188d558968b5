// Stand-in bodies of the calls the MT entry operations and edit commands make
// into Parts that are not built yet (declarations in mtops_stand_ins.h).
// Each does the least that keeps its caller honest: nothing is placed on a
// grid, the marks are simply cleared, no Control Track cue is touched, the
// cursor does not snap, and automation stays where it is when entries are
// deleted or moved.
#include "editing/mtops_stand_ins.h"

int AddMtEntriesToGrid(int, int, SamplePosition, int, int, int, SelectGroupMask, int, int) { return 1; }
void ClearMtMarks(int, int) { MtMarkedArea.markIn = MtMarkedArea.markOut; }
void ClearMarkedControlEntries() {}
int DeleteAutomationInRange(int, int, int, int, SamplePosition, SamplePosition) { return 1; }
int MoveCopyAutomationRange(int, int, int, int, SamplePosition, SamplePosition, int, int, uint32_t, int, int) {
  return 1;
}
