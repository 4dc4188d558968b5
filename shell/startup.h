// Start-up and shut-down of the program: WinMain's body, InitApplication,
// ShutdownApplication and the command line. User-interface thread only.
#pragma once
#include <windows.h>
#include "shell/shell_state.h"

// WinMain steps 1-5; returns the quit message's wParam, or 0 after a failed start.
int RunOstrevan(HINSTANCE instance, const char* commandLine, int showCommand);
StartupErrorId InitApplication();
void ShutdownApplication();   // tolerates a half-made start
