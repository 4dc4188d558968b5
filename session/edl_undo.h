// EDL undo as the rest of the program calls it: the undo-name buffer, writing
// an undo state before a change, undo and redo. (The undo files themselves
// come with the session file; until then edl_undo_stand_ins.cpp keeps the
// names and does nothing.)
#pragma once

extern char EdlUndoLabel[128];   // the UndoStepLabel, copied in before SaveEdlUndoState
// Writes an undo state; 0, or non-zero when it did nothing (suppressed).
int SaveEdlUndoState(int asRedoTop, int undoKind);
void UndoEdl(int noConfirm);
void RedoEdl(int noConfirm);
