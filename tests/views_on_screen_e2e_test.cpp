// The real Ostrevan.exe on the harness's 1280 x 1024 screen: behind the
// first-start tips, after start-up, each F-key layout F1-F12 and each View
// item, every shown view lies inside the screen and the screen shows its
// drawing, not the main window's background (screenshots/views-*.png).
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>
#include "resources/resource_ids.h"
#include "shell/preferences.h"
#include "tests/support/expected_mix.h"
#include "tests/support/play_song.h"
#include "tests/support/real_input.h"
#include "tests/support/view_test_setup.h"
#include "tests/support/views_on_screen.h"

TEST(ViewsOnScreenE2E, EveryLayoutAndViewItemKeepsItsViewsOnTheScreen) {
  CheckEveryViewOnScreen("views-on-screen", "views");
}

// The start command's display has no window manager: whatever brings the
// main window up on the screen, the views stay above it. A track armed shows
// the two top-most Record windows; then REC and Stop on the Record-Remote
// Transport, a click on the main window's empty background, a click on its
// menu bar, the Control Track view over the MultiTrack, a click on the
// MultiTrack beside it and one on the Control Track's edge that shows: after
// each the screen shows every shown view, as the user's own clicks leave it.
TEST(ViewsOnScreenE2E, RecordStopAndClicksOnTheMainWindowLeaveTheViewsOnTop) {
  const std::string folder = MakeProgramFolder("views-after-record");
  const std::string song = WriteRecordingSong(folder);
  ASSERT_FALSE(song.empty());
  LoadTestSkin();
  DrivenProgram program;
  HWND main = nullptr;
  MtPointer mt;
  ASSERT_NO_FATAL_FAILURE(StartShowingTheMultiTrack(&program, folder, "\"" + song + "\"", &main, &mt));
  HWND mtWindow = mt.window;
  const char* shots = "views-after-record";
  CheckShownViewsOnScreen(program, "opened", shots);

  // Track 1's R button.
  ClickAt(mtWindow, {mt.layout.buttonBarLeft + 150, mt.layout.rowsTop + 11});
  HWND remote = WaitForShownProgramWindow(program, "KELVARION_RECORDREMOTE");
  ASSERT_NE(remote, nullptr) << "track 1 not armed; " << program.answeredBoxes;
  ASSERT_NE(WaitForShownProgramWindow(program, "KELVARION_RECORD"), nullptr);
  CheckShownViewsOnScreen(program, "armed", shots);
  ClickAt(remote, {194, 57});   // REC
  CheckShownViewsOnScreen(program, "recording", shots);
  ClickAt(remote, {46, 57});    // Stop
  CheckShownViewsOnScreen(program, "stopped", shots);

  POINT background;
  ASSERT_TRUE(UncoveredMainBackgroundPoint(program, main, &background));
  ClickAt(main, background);
  CheckShownViewsOnScreen(program, "background-click", shots);

  // The menu bar's first title ("File"), opened and closed again.
  const POINT file = {18, -GetSystemMetrics(SM_CYMENU) / 2};
  ClickAt(main, file);
  ClickAt(main, file);
  CheckShownViewsOnScreen(program, "menu-click", shots);

  PostMessageA(main, WM_COMMAND, IDM_VIEW_CONTROL_TRACK, 0);
  HWND ct = WaitForShownProgramWindow(program, "KELVARION_CTRLTRACK");
  ASSERT_NE(ct, nullptr);
  CheckShownViewsOnScreen(program, "control-track", shots);
  // The MultiTrack's rows below the Control Track, then what shows of the
  // Control Track once the MultiTrack is over it.
  RECT ctRect, mtRect;
  GetWindowRect(ct, &ctRect);
  GetWindowRect(mtWindow, &mtRect);
  POINT belowCt = {(mtRect.left + mtRect.right) / 2, ctRect.bottom + 10};
  if (belowCt.y >= mtRect.bottom - 4) belowCt = {(mtRect.left + mtRect.right) / 2, ctRect.top - 10};
  ScreenToClient(mtWindow, &belowCt);
  ClickAt(mtWindow, belowCt);
  CheckShownViewsOnScreen(program, "multitrack-over-control-track", shots);
  POINT ctEdge = {ctRect.right - 4, (ctRect.top + ctRect.bottom) / 2};
  if (ctRect.right <= mtRect.right) ctEdge = {(ctRect.left + ctRect.right) / 2, ctRect.bottom - 4};
  ScreenToClient(ct, &ctEdge);
  ClickAt(ct, ctEdge);
  CheckShownViewsOnScreen(program, "control-track-again", shots);

  // The take recorded above changed the session.
  PostMessageA(main, WM_CLOSE, 0, 0);
  AnswerBoxesUntil(program, [&] { return !program.Running(); }, 30000, {kUpdateAtExitBox}, 'N');
  EXPECT_EQ(program.WaitForExit(30000), 0);
}
