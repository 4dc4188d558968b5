// What a user sees of the real program's views on the harness's screen: the
// shown windows whose frames reach past the screen's edges or that show no
// drawing (a black box), and a walk through the F-key layouts and the View
// items that checks both after each step. Test threads only.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>
#include "tests/support/program_driver.h"

// The whole screen's picture as 0xRRGGBB, top row first.
struct ScreenPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int x, int y) const { return rgb[size_t(y) * width + x]; }
};
ScreenPicture CaptureScreen();

// One line per shown top-level window of the program that reaches past the
// screen (CLASS "title" (left,top)-(right,bottom)); empty when all lie inside.
std::string ShownWindowsOffScreen(const DrivenProgram& program);
// One line per shown top-level window whose picture on the screen holds
// fewer than four colours: a window nothing is drawn in.
std::string ShownWindowsWithNothingDrawn(const DrivenProgram& program);
// One line per shown window of the program (the main window aside) of
// which more than half the picture on the screen, where the main window lies
// under it, is the main window's own background: a view the screen does
// not show.
std::string ShownViewsShowingTheMainBackground(const DrivenProgram& program);
// Of each screen rectangle in areas (where windows of the program were), the
// part that no shown window of the program covers now, inside the main
// window's client area, should show the main window's background: one line
// per rectangle of which more than 1% of that part shows something else
// ("(left,top)-(right,bottom): N of M"); empty when all do.
std::string UncoveredAreasNotShowingTheMainBackground(const DrivenProgram& program, const std::vector<RECT>& areas);
// Starts the program in a fresh folder, checks the views behind the
// first-start tips, answers its first boxes and waits for the MultiTrack;
// then presses F1-F12 and, from F6 with the Regions view
// left below the screen, chooses the View items one by one, failing the test
// for each step that leaves a shown view off the screen or empty. A screenshot of each step is saved as PREFIX-STEP.png.
void CheckEveryViewOnScreen(const char* folderName, const char* shotPrefix);
