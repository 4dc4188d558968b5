// The real Ostrevan.exe with a session named on its command line: the EDL
// Undo History window opens from the menu, and closing the session asks
// first, keeps it on No and closes it on Yes.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "session/edl_file.h"
#include "tests/support/program_driver.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

namespace {

void AnswerWelcomeBox(const DrivenProgram& program) {
  HWND box = WaitForProgramWindow(program, nullptr, "WELCOME", kProgramStartMs);
  if (box) PressKey(box, VK_RETURN);
}

// The box with this caption: its text, after pressing key in it; empty when none came.
std::string AnswerBox(const DrivenProgram& program, const char* caption, WORD key, DWORD ms) {
  HWND box = nullptr;
  DWORD begin = GetTickCount();
  do {   // a box that is up now, not one that was answered before
    for (HWND w : ProgramWindows(program))
      if (IsWindowVisible(w) && WindowTitle(w) == caption) box = w;
    if (!box) Sleep(50);
  } while (!box && GetTickCount() - begin < ms);
  if (!box) return "";
  std::string text = WaitForStaticTexts(box, 5000);
  PressKey(box, key);
  DWORD start = GetTickCount();
  while (IsWindow(box) && GetTickCount() - start < 5000) Sleep(50);
  return text;
}

}  // namespace

TEST(CloseSessionE2E, HistoryWindowAndTheCloseQuestion) {
  std::string folder = MakeProgramFolder("close-session");
  std::string session = folder + "Audio\\song.edl";
  CreateDirectoryA((folder + "Audio").c_str(), nullptr);
  PrepareSessionProcess();
  ResetSessionTables();
  ASSERT_EQ(SaveSessionFile(session.c_str(), 0, 0, -1, -1), 0);

  DrivenProgram program;
  ASSERT_TRUE(StartProgram(&program, folder, "\"" + session + "\""));
  AnswerWelcomeBox(program);
  HWND main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", kProgramStartMs);
  ASSERT_NE(main, nullptr);

  PostMessageA(main, WM_COMMAND, 40128, 0);   // Display EDL Undo History
  HWND history = WaitForProgramWindow(program, "KELVARION_UDHISTORY", "EDL Undo History", 10000);
  ASSERT_NE(history, nullptr);
  // The window exists before it is shown: give the program time to show it.
  for (DWORD start = GetTickCount(); !IsWindowVisible(history) && GetTickCount() - start < 5000;) Sleep(50);
  EXPECT_TRUE(IsWindowVisible(history));
  EXPECT_NE(FindWindowExA(history, nullptr, "ListBox", nullptr), nullptr);

  PostMessageA(main, WM_COMMAND, 40023, 0);   // Close Session
  EXPECT_EQ(AnswerBox(program, "WARNING!", 'N', 10000), "Close The Current Session!\nAre You Sure?");
  PostMessageA(main, WM_COMMAND, 40023, 0);
  EXPECT_EQ(AnswerBox(program, "WARNING!", 'Y', 10000), "Close The Current Session!\nAre You Sure?");
  // Closed and its name forgotten: closing again has nothing to ask about.
  PostMessageA(main, WM_COMMAND, 40023, 0);
  EXPECT_EQ(AnswerBox(program, "WARNING!", 'N', 2000), "");
  // The close reset the undo ring, which closes the history window.
  EXPECT_EQ(WaitForProgramWindow(program, "KELVARION_UDHISTORY", "EDL Undo History", 0), nullptr);

  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(15000), 0);
}
