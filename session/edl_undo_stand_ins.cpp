// Stand-in for EDL undo until the undo files land (see edl_undo.h).
#include "session/edl_undo.h"

char EdlUndoLabel[128];
int SaveEdlUndoState(int, int) { return 0; }
void UndoEdl(int) {}
void RedoEdl(int) {}
