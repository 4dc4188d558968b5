// Stand-in for the record-file renaming (see session_format_stand_ins.h):
// until recording lands no meter is armed, so there is nothing to rename.
#include "editing/session_format_stand_ins.h"

void RenameAllRecordFiles(int) {}
