// The current session file's path (empty while the session has no name) and
// the shell's question whether it has one. User-interface thread.
#include <windows.h>
#include "session/session_services.h"

char SessionPath[MAX_PATH];
