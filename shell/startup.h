// Start-up and shut-down of the program: WinMain's body, InitApplication,
// ShutdownApplication and the command line. User-interface thread only.
#pragma once
#include <windows.h>
#include "shell/shell_state.h"

// WinMain steps 1-5; returns the quit message's wParam, or 0 after a failed start.
int RunOstrevan(HINSTANCE instance, const char* commandLine, int showCommand);
StartupErrorId InitApplication();
void ShutdownApplication();   // tolerates a half-made start

constexpr int kPriorityClassNormal = 32;    // stored priority classes: 32, 128, 256

// The machine checks: screen width, colours, physical memory; 0 when they pass.
StartupErrorId CheckMachine(int screenWidth, int bitsPerPixel, unsigned long long physicalBytes);
void MeasureScreenAndCreateFolders();
bool RegisterWindowClasses();   // the 26 classes; false on the first failure
void ShowFirstRunBox();
extern const char kWelcomeText[];
