// Set-up shared by the tests that draw the program's windows in the test
// process: the program's own skin from the test programs' folder with the
// pens and colours drawn with, and for the views that lay themselves out on
// the screen, its measures and the two fonts. User-interface thread only.
#pragma once
#include "shell/shell_state.h"

// Points the program folder at the test programs' folder, loads the skin and
// makes the pens and colours; the skin loader's start-up code (kStartupOk).
StartupErrorId LoadTestSkin();
// The bold and small fonts the views write with.
void CreateTestViewFonts();
// LoadTestSkin, the screen's size and frame measures, and the fonts.
StartupErrorId LoadTestSkinForViews();
