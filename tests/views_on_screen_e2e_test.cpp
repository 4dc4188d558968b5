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

namespace {

// A point of the main window's client area that no other shown window of the
// program covers (its empty background), in client coordinates.
bool UncoveredMainPoint(const DrivenProgram& program, HWND main, POINT* client) {
  RECT c;
  GetClientRect(main, &c);
  for (LONG y = c.bottom - 20; y > 40; y -= 16)
    for (LONG x = c.right - 20; x > 20; x -= 16) {
      POINT p = {x, y};
      ClientToScreen(main, &p);
      bool covered = false;
      for (HWND w : ProgramWindows(program)) {
        RECT r;
        if (w != main && IsWindowVisible(w) && GetWindowRect(w, &r) && PtInRect(&r, p)) covered = true;
      }
      if (!covered) {
        *client = {x, y};
        return true;
      }
    }
  return false;
}

HWND ShownWindowOfClass(DrivenProgram& program, const char* cls) {
  HWND w = nullptr;
  AnswerBoxesUntil(program, [&] { return (w = WaitForProgramWindow(program, cls, nullptr, 0)) && IsWindowVisible(w); },
                   30000);
  return w && IsWindowVisible(w) ? w : nullptr;
}

}  // namespace

// The start command's display has no window manager: whatever brings the
// main window up on the screen, the views stay above it. A track armed shows
// the two top-most Record windows; then REC and Stop on the Record-Remote
// Transport, a click on the main window's empty background, a click on its
// menu bar, the Control Track view over the MultiTrack, a click on the
// MultiTrack beside it and one on the Control Track's edge that shows: after
// each the screen shows every shown view, as the user's own clicks leave it.
TEST(ViewsOnScreenE2E, RecordStopAndClicksOnTheMainWindowLeaveTheViewsOnTop) {
  const std::string folder = MakeProgramFolder("views-after-record");
  const WavFixture a = PatternFile(4 * 44100, 0), b = PatternFile(4 * 44100, 11);
  const std::string song = WritePlaySong(folder, a, b, 44100, [] {});
  ASSERT_FALSE(song.empty());
  WAVEINCAPSA in = {};
  ASSERT_GT(waveInGetNumDevs(), 0u) << "the harness gives a wave-in device";
  ASSERT_EQ(waveInGetDevCapsA(0, &in, sizeof in), (MMRESULT)MMSYSERR_NOERROR);
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2", [&](Preferences& p) {
    p.waveInId[0] = 0;
    lstrcpynA(p.waveInName[0], in.szPname, sizeof p.waveInName[0]);
  }));
  LoadTestSkin();
  DrivenProgram program;
  ASSERT_TRUE(StartProgram(&program, folder, "\"" + song + "\""));
  HWND main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", kProgramStartMs);
  ASSERT_NE(main, nullptr);
  HWND mtWindow = ShownWindowOfClass(program, "KELVARION_MULTITRACK");
  ASSERT_NE(mtWindow, nullptr) << program.answeredBoxes;
  MtPointer mt;
  mt.window = mtWindow;
  mt.layout = MeasureMtLayout(mtWindow);
  const char* shots = "views-after-record";
  CheckShownViewsOnScreen(program, "opened", shots);

  // Track 1's R button.
  ClickAt(mtWindow, {mt.layout.buttonBarLeft + 150, mt.layout.rowsTop + 11});
  HWND remote = ShownWindowOfClass(program, "KELVARION_RECORDREMOTE");
  ASSERT_NE(remote, nullptr) << "track 1 not armed; " << program.answeredBoxes;
  ASSERT_NE(ShownWindowOfClass(program, "KELVARION_RECORD"), nullptr);
  CheckShownViewsOnScreen(program, "armed", shots);
  ClickAt(remote, {194, 57});   // REC
  CheckShownViewsOnScreen(program, "recording", shots);
  ClickAt(remote, {46, 57});    // Stop
  CheckShownViewsOnScreen(program, "stopped", shots);

  POINT background;
  ASSERT_TRUE(UncoveredMainPoint(program, main, &background));
  ClickAt(main, background);
  CheckShownViewsOnScreen(program, "background-click", shots);

  // The menu bar's first title ("File"), opened and closed again.
  const POINT file = {18, -GetSystemMetrics(SM_CYMENU) / 2};
  ClickAt(main, file);
  ClickAt(main, file);
  CheckShownViewsOnScreen(program, "menu-click", shots);

  PostMessageA(main, WM_COMMAND, IDM_VIEW_CONTROL_TRACK, 0);
  HWND ct = ShownWindowOfClass(program, "KELVARION_CTRLTRACK");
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
