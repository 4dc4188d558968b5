// The real Ostrevan.exe started in a fresh program folder: what a person sees
// on first start, at shut-down and on a screen that is too small.
#include <gtest/gtest.h>
#include <windows.h>
#include "tests/support/program_driver.h"
#include "tests/support/queue_rounds.h"
#include "tests/support/side_by_side.h"

namespace {

// Drives the real program from outside: each case makes its own folder, starts the program there,
// finds its windows by class or title, answers the boxes with key presses, then posts WM_CLOSE and
// expects exit code 0. The case bodies are plain void functions, which the ASSERT macros need
// because they return early. A static initializer adds them to the side-by-side runner before any
// test runs, and the TEST entries only report. The name string given there spells out the suite
// and test name, so rename both together.
bool FolderExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Closes the first-run box with Enter; returns its text.
std::string AnswerWelcomeBox(const DrivenProgram& program) {
  // A box that does not come up in time gives an empty string, which the callers' text checks then
  // turn into a failure.
  HWND box = WaitForProgramWindow(program, nullptr, "WELCOME", kProgramStartMs);
  if (!box) return "";
  std::string text = WaitForStaticTexts(box, 5000);
  PressKey(box, VK_RETURN);
  return text;
}

void FirstStartMakesFoldersShowsWelcomeAndShutsDownCleanly() {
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
  // Both windows share one class, so only the title tells them apart; this one exists from
  // start-up but stays hidden.
  EXPECT_FALSE(IsWindowVisible(alt));
  // The box is gone once Enter was pressed.
  DWORD start = GetTickCount();
  while (WaitForProgramWindow(program, nullptr, "WELCOME", 0) && GetTickCount() - start < 5000) Sleep(50);
  // The loop above also ends on its 5 second limit, so this fresh look decides whether the box has
  // gone.
  EXPECT_EQ(WaitForProgramWindow(program, nullptr, "WELCOME", 0), nullptr);

  // The names are appended directly, so the folder path has to end in a separator.
  for (const char* sub : {"Mix", "Audio", "AltPeakData", "Configuration", "Native_PlugIns", "DirectX_Presets",
                          "VST_PlugIns", "VST_Presets", "Shades"})
    EXPECT_TRUE(FolderExists(folder + sub)) << sub;

  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(10000), 0);
  EXPECT_TRUE(ProgramWindows(program).empty());
}

TEST(StartupE2E, FirstStartMakesFoldersShowsWelcomeAndShutsDownCleanly) { ReportSideBySideCase(); }

void SavedDefaultPreferencesEndTheFirstRunBox() {
  std::string folder = MakeProgramFolder("saved-default");
  {
    DrivenProgram program;
    ASSERT_TRUE(StartProgram(&program, folder, ""));
    ASSERT_FALSE(AnswerWelcomeBox(program).empty());
    HWND main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", 20000);
    ASSERT_NE(main, nullptr);
    // Posted, not sent: a send would return only after the command was handled, while the test
    // must go on to answer the question box.
    PostMessageA(main, WM_COMMAND, 40042, 0);   // File, Preferences File, Save Default
    HWND question = WaitForProgramWindow(program, nullptr, "NOTICE!", 20000);
    ASSERT_NE(question, nullptr);
    EXPECT_NE(WaitForStaticTexts(question, 5000).find("Save Current Preference Settings As The Default?"), std::string::npos);
    PressKey(question, VK_RETURN);   // OK
    DWORD start = GetTickCount();
    // This waits only for the file to exist; its size is checked after the program has exited,
    // when nothing can still be writing it.
    while (GetFileAttributesA((folder + "Kelvarion.prf").c_str()) == INVALID_FILE_ATTRIBUTES &&
           GetTickCount() - start < 10000)
      Sleep(50);
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitForExit(10000), 0);
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA((folder + "Kelvarion.prf").c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 4072u);

  // Same folder as before, so this start finds the preference file saved above.
  DrivenProgram again;
  ASSERT_TRUE(StartProgram(&again, folder, ""));
  HWND main = WaitForProgramWindow(again, "KELVARION_MAIN", "Ostrevan", 20000);
  ASSERT_NE(main, nullptr);
  // Start-up has ended (the tips would come at its end): the MultiTrack
  // shows and a round through the program's queue has ended.
  HWND mt = nullptr;
  for (DWORD start = GetTickCount(); !(mt && IsWindowVisible(mt)) && GetTickCount() - start < 30000;)
    mt = WaitForProgramWindow(again, "KELVARION_MULTITRACK", nullptr, 0);
  // The loop may have run out of time with no window or a hidden one, so both conditions are
  // tested again.
  EXPECT_TRUE(mt && IsWindowVisible(mt));
  RoundThroughTheQueue(again, main);
  EXPECT_EQ(WaitForProgramWindow(again, nullptr, "WELCOME", 0), nullptr);
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(again.WaitForExit(10000), 0);
}

TEST(StartupE2E, SavedDefaultPreferencesEndTheFirstRunBox) { ReportSideBySideCase(); }

// The two side by side, each with its own program and folder.
[[maybe_unused]] const bool kCasesAdded = [] {
  AddSideBySideCase("first-start", "StartupE2E.FirstStartMakesFoldersShowsWelcomeAndShutsDownCleanly",
                    FirstStartMakesFoldersShowsWelcomeAndShutsDownCleanly);
  AddSideBySideCase("saved-default", "StartupE2E.SavedDefaultPreferencesEndTheFirstRunBox",
                    SavedDefaultPreferencesEndTheFirstRunBox);
  return true;
}();

}  // namespace
