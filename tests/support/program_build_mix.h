// The real program's main window, play and Build Mix as a test drives them:
// the main window once start-up is through (the program's boxes answered),
// the end of a play in its device file, Build Mix through its menu command
// and setup window, and the close with a save question answered No. Test
// threads only.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>
#include "tests/support/program_driver.h"
#include "tests/support/render_session.h"

// The main window, null after 60 s.
HWND WaitForMainWindow(DrivenProgram& program);
// "Build Mix To New SoundFile(s)" as the user gives it, confirmed in its setup
// window with Enter; until the session has opened the command is refused
// ("All Active Tracks Are Currently Empty!", answered), so it is given again.
// True when `mix` then holds `frames` frames (read into built).
bool BuildThroughTheMenu(DrivenProgram& program, HWND main, const std::string& mix, uint32_t frames,
                         rendertest::WavContents* built);
// Answers the program's boxes until the device file holds at least minBytes
// and has not grown for 3 s (a play that ended by itself); a test failure
// when that does not come within 120 s. whilePlaying, when given, gets the
// file's size at every poll.
void WaitForPlayToEnd(DrivenProgram& program, const std::string& deviceFile, int64_t minBytes,
                      const std::function<void(int64_t)>& whilePlaying = {});
// Closes the main window, answers a save question No, expects exit code 0.
void CloseProgram(DrivenProgram& program, HWND main);
