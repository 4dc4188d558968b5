// The string table of the program is linked into every test program.
#include <gtest/gtest.h>
#include <windows.h>
#include "shell/shell_state.h"

TEST(Resources, StartupErrorTextsAreInTheStringTable) {
  char text[257] = {};
  ASSERT_GT(LoadStringA(GetModuleHandleA(nullptr), kStartupResolution, text, sizeof text), 0);
  EXPECT_STREQ(text, "This Program Needs A Min Of 1024x768x65K Video Resolution To Run!");
}
