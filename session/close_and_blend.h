// Closing a session (the save question, then every table and setting back to
// an empty session) and blending another session file into the current one
// at the HotTrack row and the MT cursor. CloseSession itself is declared in
// session_services.h. User-interface thread only.
#pragma once
#include <cstdint>
#include "session/session_services.h"

extern int SessionClosing;          // set while CloseSession empties the session
extern int BlendInProgress;         // set while a blend merges; the MultiTrack drawing tests it

// 0 blended, 1 cancelled or failed (after its warning). path null: the open dialog.
int BlendSessionFile(const char* path);
// A blended entry's vari-speed factor: the older scale (1 - 49,999,999) times
// 100 (at most the largest int32); -1 (none) and other values stay as they are.
int32_t BlendedVariSpeed(int32_t factor);
