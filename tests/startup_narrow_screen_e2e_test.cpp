// The real Ostrevan.exe on a screen narrower than 1024 pixels (a Wine virtual
// desktop of 800 x 600): the system warning, then a clean exit. A program of its
// own, since later programs started from a process that used the virtual
// desktop do not come up on the default one.
#include <gtest/gtest.h>
#include <windows.h>
#include "tests/support/program_driver.h"

TEST(StartupNarrowScreenE2E, NarrowScreenIsRefusedWithTheSystemWarning) {
  std::string folder = MakeProgramFolder("narrow-screen");
  DrivenProgram program;
  ASSERT_TRUE(StartProgram(&program, folder, "", "OstrevanNarrow", "800x600"));
  HWND box = WaitForProgramWindow(program, nullptr, "WARNING!", kProgramStartMs);
  ASSERT_NE(box, nullptr);
  std::string text = WaitForStaticTexts(box, 5000);
  EXPECT_NE(text.find("This Program Needs A Min Of 1024x768x65K Video Resolution To Run!"), std::string::npos)
      << text;
  EXPECT_EQ(WaitForProgramWindow(program, "KELVARION_MAIN", nullptr, 0), nullptr);
  PressKey(box, VK_RETURN);
  EXPECT_EQ(program.WaitForExit(10000), 0);
}

