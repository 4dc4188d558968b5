// The setup program's globals (see setup_state.h).
#include "setup/setup_state.h"

SetupState g_setup;

void EndSetup() { PostQuitMessage(0); }
