// What the session-format commands call of the record files, with the final
// name and signature; session_format_stand_ins.cpp stands in until the
// record view lands. User-interface thread.
#pragma once

// Re-derives every armed meter's record file names (useSetupCopies: from
// Record Setup's working copies).
void RenameAllRecordFiles(int useSetupCopies);
