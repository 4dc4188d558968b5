// Set-up of the tests that run the program's own worker threads with its
// real main window in the test process: the session process set-up, a main
// window made as start-up makes it (MainWndProc with the program's menu) as
// Shell.mainWindow, and the 16 worker threads created and primed. Once per
// test suite; test thread only.
#pragma once
#include "tests/support/menu_items.h"

// The main window to choose menu items in; false when the threads could not be made.
bool StartProgramThreads(MenuMainWindow** main);
void StopProgramThreads(MenuMainWindow** main);
