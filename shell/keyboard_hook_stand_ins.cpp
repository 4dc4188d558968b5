// Stand-ins for what the keyboard hook reads and calls of subsystems not
// built yet: context help pinning.
#include "shell/keyboard_hook.h"

bool ContextHelpPinned = false;
char ContextHelpPinnedTopic[64] = {};

