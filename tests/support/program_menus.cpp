// The running program driven through its menu commands (see program_menus.h).
#include "tests/support/program_menus.h"
#include <gtest/gtest.h>

// Plays a user's session with the program: start it, run commands that open a file dialog, close
// it. Commands are posted to the main window this function returns, and AnswerBoxesUntil runs
// around them so that a message box does not block the next step.
HWND StartProgramWithSession(DrivenProgram* program, const std::string& folder, const std::string& session) {
  if (!StartProgram(program, folder, session.empty() ? "" : "\"" + session + "\"")) return nullptr;
  HWND main = nullptr;
  const bool shown = AnswerBoxesUntil(
      *program,
      [&] {
        main = WaitForProgramWindow(*program, "KELVARION_MAIN", "Ostrevan", 0);
        if (!main || !IsWindowVisible(main)) return false;
        if (session.empty()) return true;
        HWND multiTrack = WaitForProgramWindow(*program, "KELVARION_MULTITRACK", nullptr, 0);
        return multiTrack && IsWindowVisible(multiTrack);
      },
      60000);
  return shown ? main : nullptr;
}

bool ChooseCommandWithFile(DrivenProgram& program, HWND main, UINT id, const char* dialogTitle,
                           const std::string& path, const std::function<bool()>& done) {
  HWND dialog = nullptr;
  for (int tries = 0; tries < 3 && !dialog; tries++) {
    // Clears boxes for 1.5 s before each try, as one still up would make the program refuse the
    // command.
    AnswerBoxesUntil(program, [] { return false; }, 1500);
    PostMessageA(main, WM_COMMAND, id, 0);
    dialog = WaitForVisibleWindow(dialogTitle, 20000);
  }
  if (!dialog) return false;
  TypeFileNameAndOk(dialog, path);
  if (!done) {
    AnswerBoxesUntil(program, [] { return false; }, 3000);
    return true;
  }
  return AnswerBoxesUntil(program, done, 30000);
}

void CloseProgramAnsweringNo(DrivenProgram& program, HWND main, const ExpectedBoxes& expected) {
  AnswerBoxesUntil(program, [] { return false; }, 1500);
  PostMessageA(main, WM_CLOSE, 0, 0);
  AnswerBoxesUntil(program, [&] { return !program.Running(); }, 30000, expected, 'N');
  // WaitForExit gives -1 on time-out, so this one check catches both a program still running and a
  // non-zero exit code.
  EXPECT_EQ(program.WaitForExit(10000), 0);
}
