// The running program driven through its menu commands: started with a
// session and waited for, a command whose file dialog is answered, closed
// answering its save question No. Test threads only.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include "tests/support/program_driver.h"

// Starts the program in folder with the session file (none when empty) and
// answers its boxes until its main window (and, with a session, the
// MultiTrack) shows; the main window, null when it did not.
HWND StartProgramWithSession(DrivenProgram* program, const std::string& folder, const std::string& session);

// Chooses the menu command id and answers the file dialog titled
// dialogTitle with path, then answers boxes until done() holds (without
// done, for 3 s). A command is refused while one of the program's boxes is
// up: it is chosen again until its dialog shows. False when the dialog never
// showed or done() never held.
bool ChooseCommandWithFile(DrivenProgram& program, HWND main, UINT id, const char* dialogTitle,
                           const std::string& path, const std::function<bool()>& done = {});

// Closes the program, answering the boxes it expects (a save question) No;
// adds test failures when it does not end cleanly.
void CloseProgramAnsweringNo(DrivenProgram& program, HWND main, const ExpectedBoxes& expected = {});
