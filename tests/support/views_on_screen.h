// What a user sees of the real program's views on the harness's screen: the
// shown windows whose frames reach past the screen's edges or that show no
// drawing (a black box), and a walk through the F-key layouts and the View
// items that checks both after each step. Test threads only.
#pragma once
#include <windows.h>
#include <string>
#include "tests/support/program_driver.h"

// One line per shown top-level window of the program that reaches past the
// screen (CLASS "title" (left,top)-(right,bottom)); empty when all lie inside.
std::string ShownWindowsOffScreen(const DrivenProgram& program);
// One line per shown top-level window whose picture on the screen holds
// fewer than four colours: a window nothing is drawn in.
std::string ShownWindowsWithNothingDrawn(const DrivenProgram& program);
// Starts the program in a fresh folder, answers its first boxes and waits
// for the MultiTrack; then presses F1-F12 and, from F6 with the Regions view
// left below the screen, chooses the View items one by one, failing the test
// for each step that leaves a shown view off the screen or empty. A screenshot of each step is saved as PREFIX-STEP.png.
void CheckEveryViewOnScreen(const char* folderName, const char* shotPrefix);
