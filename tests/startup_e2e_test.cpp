// The real Ostrevan.exe started in a fresh program folder: what a person sees
// on first start, at shut-down and on a screen that is too small.
#include <gtest/gtest.h>
#include <windows.h>
#include "tests/support/program_driver.h"

namespace {

bool FolderExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Closes the first-run box with Enter; returns its text.
std::string AnswerWelcomeBox(const DrivenProgram& program) {
  HWND box = WaitForProgramWindow(program, nullptr, "WELCOME", 20000);
  if (!box) return "";
  std::string text = StaticTexts(box);
  PressKey(box, VK_RETURN);
  return text;
}

}  // namespace

TEST(StartupE2E, FirstStartMakesFoldersShowsWelcomeAndShutsDownCleanly) {
  std::string folder = MakeProgramFolder("first-start");
  DrivenProgram program;
  ASSERT_TRUE(StartProgram(&program, folder, ""));

  std::string welcome = AnswerWelcomeBox(program);
  EXPECT_NE(welcome.find("Here are a few quick tips to help you get started."), std::string::npos) << welcome;
  EXPECT_NE(welcome.find("Save the default preference file in the File/Preferences Menu"), std::string::npos);

  HWND main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", 20000);
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(IsWindowVisible(main));
  HWND alt = WaitForProgramWindow(program, "KELVARION_MAIN", "MainAlt", 5000);
  ASSERT_NE(alt, nullptr);
  EXPECT_FALSE(IsWindowVisible(alt));
  // The box is gone once Enter was pressed.
  DWORD start = GetTickCount();
  while (WaitForProgramWindow(program, nullptr, "WELCOME", 0) && GetTickCount() - start < 5000) Sleep(50);
  EXPECT_EQ(WaitForProgramWindow(program, nullptr, "WELCOME", 0), nullptr);

  for (const char* sub : {"Mix", "Audio", "AltPeakData", "Configuration", "Native_PlugIns", "DirectX_Presets",
                          "VST_PlugIns", "VST_Presets", "Shades"})
    EXPECT_TRUE(FolderExists(folder + sub)) << sub;

  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(10000), 0);
  EXPECT_TRUE(ProgramWindows(program).empty());
}

TEST(StartupE2E, NarrowScreenIsRefusedWithTheSystemWarning) {
  std::string folder = MakeProgramFolder("narrow-screen");
  DrivenProgram program;
  ASSERT_TRUE(StartProgram(&program, folder, "", "OstrevanNarrow", "800x600"));
  HWND box = WaitForProgramWindow(program, nullptr, "WARNING!", 20000);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(StaticTexts(box).find("This Program Needs A Min Of 1024x768x65K Video Resolution To Run!"),
            std::string::npos)
      << StaticTexts(box);
  EXPECT_EQ(WaitForProgramWindow(program, "KELVARION_MAIN", nullptr, 0), nullptr);
  PressKey(box, VK_RETURN);
  EXPECT_EQ(program.WaitForExit(10000), 0);
}
