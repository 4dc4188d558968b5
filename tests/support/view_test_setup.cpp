// Set-up of the tests that draw the program's windows (see view_test_setup.h).
#include "tests/support/view_test_setup.h"
#include <windows.h>
#include <cstdio>
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "tests/support/test_paths.h"

// Fills the global Shell with what the views draw with. The program folder is set before the skin
// loader runs, pens and colours follow, and the fuller set-up adds screen measures and fonts. A
// failed skin load does not stop the later steps; its code is only handed back at the end.
StartupErrorId LoadTestSkin() {
  std::snprintf(Shell.programFolder, sizeof Shell.programFolder, "%s", TestBinFolder().c_str());
  const StartupErrorId loaded = LoadSkinBitmaps("");
  CreatePensAndColours();
  return loaded;
}

void CreateTestViewFonts() {
  Shell.smallFont = CreateFontA(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
  Shell.boldFont = CreateFontA(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
}

StartupErrorId LoadTestSkinForViews() {
  const StartupErrorId loaded = LoadTestSkin();
  Shell.screen.width = GetSystemMetrics(SM_CXSCREEN);
  Shell.screen.height = GetSystemMetrics(SM_CYSCREEN);
  // The metric is one border's thickness, so it is doubled for the two opposite sides.
  Shell.screen.sizeFrameX2 = 2 * GetSystemMetrics(SM_CXSIZEFRAME);
  Shell.screen.sizeFrameY2 = 2 * GetSystemMetrics(SM_CYSIZEFRAME);
  CreateTestViewFonts();
  return loaded;
}
