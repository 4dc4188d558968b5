// The EDL session file: the writer and the readers as the rest of the
// session code calls them (OpenSessionFile itself is in session_services.h),
// and the undo-load counter, non-zero while an undo state is being loaded.
// User-interface thread only.
#pragma once
#include "session/session_services.h"

// Writes the session to path (null: a save dialog at x, y; -1, -1 the
// cursor). saveAs makes path the session path. undoKindPlusOne 0 for an
// ordinary save, k + 1 for an undo state of EdlUndoKind k (header word 56).
// 0 saved, 1 cancelled or failed (after its warning).
int SaveSessionFile(const char* path, int saveAs, int undoKindPlusOne, int x, int y);
// Restores an undo state: the parts its header's kind covers (kind 0: a
// whole open). 0 restored, 1 failed (the session is emptied).
int RestoreEdlUndoState(const char* path);
extern int UndoLoadCounter;
