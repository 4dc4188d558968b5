// Stand-ins for what the keyboard hook reads and calls of subsystems not
// built yet (EDL undo, the engine's Live Input state, text entry, context
// help pinning, the modifier test of the popups). Each does the least that is
// safe: no undo state is written or loaded, modifiers are the real key state.
#include "shell/keyboard_hook.h"

bool ContextHelpPinned = false;
char ContextHelpPinnedTopic[64] = {};

bool EngineMonitoringInputOnly() { return false; }
