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
#include "tests/support/real_input.h"
#include "tests/support/screenshots.h"

// One line per shown top-level window of the program that reaches past the
// screen (CLASS "title" (left,top)-(right,bottom)); empty when all lie inside.
std::string ShownWindowsOffScreen(const DrivenProgram& program);
// One line per shown top-level window whose picture on the screen (as
// captured) holds fewer than four colours: a window nothing is drawn in.
std::string ShownWindowsWithNothingDrawn(const DrivenProgram& program, const ScreenPicture& screen);
// One line per shown window of the program (the main window aside) of
// which more than half the picture on the screen (as captured, or now), where
// the main window lies under it, is the main window's own background: a view
// the screen does not show.
std::string ShownViewsShowingTheMainBackground(const DrivenProgram& program, const ScreenPicture& screen);
std::string ShownViewsShowingTheMainBackground(const DrivenProgram& program);
// Of each screen rectangle in areas (where windows of the program were), the
// part that no shown window of the program covers now, inside the main
// window's client area, should show the main window's background: one line
// per rectangle of which more than 1% of that part shows something else
// ("(left,top)-(right,bottom): N of M"); empty when all do.
std::string UncoveredAreasNotShowingTheMainBackground(const DrivenProgram& program, const std::vector<RECT>& areas);
// Waits for the views to settle after a step (as below), then fails the test
// when a shown window lies off the screen, shows no drawing or shows the main
// window's background; saves the screen as PREFIX-STEP.png.
void CheckShownViewsOnScreen(DrivenProgram& program, const std::string& step, const char* shotPrefix);
// Starts the program in a fresh folder, checks the views behind the
// first-start tips, answers its first boxes and waits for the MultiTrack;
// then presses F1-F12 and, from F6 with the Regions view
// left below the screen, chooses the View items one by one, failing the test
// for each step that leaves a shown view off the screen or empty. A screenshot of each step is saved as PREFIX-STEP.png.
// Each step's checks wait for the program to have handled the step and
// painted, not for a time: the main window is invalidated and the program's
// queue followed until two rounds in a row find the same arrangement.
void CheckEveryViewOnScreen(const char* folderName, const char* shotPrefix);

// Answers the program's boxes until a shown window of the class is there;
// null after 30 s.
HWND WaitForShownProgramWindow(DrivenProgram& program, const char* cls);
// Starts the program in folder with arguments and waits until its main
// window and its MultiTrack show and it is idle; *mt points at the
// MultiTrack, its layout measured. A fatal failure when one does not come
// (call it under ASSERT_NO_FATAL_FAILURE).
void StartShowingTheMultiTrack(DrivenProgram* program, const std::string& folder, const std::string& arguments,
                               HWND* main, MtPointer* mt);
// A point of the main window's client area that no other shown window of the
// program covers (its empty background), nor `also` when given, in client
// coordinates; false when there is none.
bool UncoveredMainBackgroundPoint(const DrivenProgram& program, HWND main, POINT* client, HWND also = nullptr);
