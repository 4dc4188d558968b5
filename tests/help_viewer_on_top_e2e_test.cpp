// The real Ostrevan.exe with its help viewer open on the harness's screen,
// which has no window manager to raise a buried window again: the clicks a
// user makes on the program after Help Contents (arming a track, REC and
// Stop, the main window's background and menu bar, a view) leave the viewer
// showing where it stood (screenshots/help-on-top-*.png).
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <string>
#include <vector>
#include "resources/resource_ids.h"
#include "tests/support/play_song.h"
#include "tests/support/queue_rounds.h"
#include "tests/support/real_input.h"
#include "tests/support/screenshots.h"
#include "tests/support/view_test_setup.h"
#include "tests/support/views_on_screen.h"

namespace {

HWND ShownHelpViewer() {
  HWND w = FindWindowA("HH Parent", "Ostrevan Help");
  return w && IsWindowVisible(w) ? w : nullptr;
}

// The screen's picture of r.
std::vector<uint32_t> ScreenOf(const RECT& r) {
  const ScreenPicture s = CaptureScreen();
  std::vector<uint32_t> out;
  for (LONG y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, s.height); y++)
    for (LONG x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, s.width); x++) out.push_back(s.At(x, y));
  return out;
}

// Of two pictures of one rectangle, the share of pixels that differ.
double ShareDiffering(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size() || a.empty()) return 1.0;
  size_t differ = 0;
  for (size_t i = 0; i < a.size(); i++) differ += a[i] != b[i];
  return double(differ) / double(a.size());
}

}  // namespace

// The same steps as the views' own walk after a recording, with the help
// viewer open from the start: after each, the screen shows the viewer as it
// showed it when it opened.
TEST(HelpViewerOnTopE2E, RecordStopAndClicksOnTheMainWindowLeaveTheHelpViewerOnTop) {
  const std::string folder = MakeProgramFolder("help-on-top");
  const std::string song = WriteRecordingSong(folder);
  ASSERT_FALSE(song.empty());
  LoadTestSkin();
  DrivenProgram program;
  HWND main = nullptr;
  MtPointer mt;
  ASSERT_NO_FATAL_FAILURE(StartShowingTheMultiTrack(&program, folder, "\"" + song + "\"", &main, &mt));
  HWND mtWindow = mt.window;

  // Help Contents, from the menu; the viewer's picture once it stays the same.
  PostMessageA(main, WM_COMMAND, IDM_HELP_CONTENTS, 0);
  HWND viewer = nullptr;
  for (DWORD start = GetTickCount(); !viewer && GetTickCount() - start < 30000; Sleep(100)) viewer = ShownHelpViewer();
  ASSERT_NE(viewer, nullptr) << "Help Contents showed no \"Ostrevan Help\" viewer";
  // Off the MultiTrack's track headers, over the SoundFile view and the F
  // Mixer, as a user moves it.
  SetWindowPos(viewer, nullptr, 600, 500, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT at;
  std::vector<uint32_t> opened, again;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 20000; Sleep(200)) {
    ASSERT_TRUE(RoundThroughTheQueue(program, main));
    GetWindowRect(viewer, &at);
    again = ScreenOf(at);
    if (!opened.empty() && again == opened) break;
    opened = again;
  }
  SaveScreenshot("help-on-top-opened");

  auto check = [&](const char* step) {
    ASSERT_TRUE(RoundThroughTheQueue(program, main)) << step;
    ASSERT_TRUE(ShownHelpViewer()) << step << ": the viewer went";
    RECT now;
    GetWindowRect(viewer, &now);
    EXPECT_TRUE(EqualRect(&now, &at)) << step << ": the viewer moved";
    // The viewer's own thread restacks it after the program's: once it has
    // taken a message sent after that, until the screen shows it again.
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(viewer, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer);
    double differ = 1.0;
    for (DWORD start = GetTickCount(); (differ = ShareDiffering(ScreenOf(at), opened)) >= 0.05 &&
                                       GetTickCount() - start < 10000;
         Sleep(100)) {}
    SaveScreenshot((std::string("help-on-top-") + step).c_str());
    EXPECT_LT(differ, 0.05) << step << ": " << int(differ * 100) << "% of the viewer's place shows something else";
  };

  ClickAt(mtWindow, {mt.layout.buttonBarLeft + 150, mt.layout.rowsTop + 11});   // track 1's R button
  HWND remote = WaitForShownProgramWindow(program, "KELVARION_RECORDREMOTE");
  ASSERT_NE(remote, nullptr) << "track 1 not armed; " << program.answeredBoxes;
  check("armed");
  ClickAt(remote, {194, 57});   // REC
  check("recording");
  ClickAt(remote, {46, 57});    // Stop
  check("stopped");

  POINT background;
  ASSERT_TRUE(UncoveredMainBackgroundPoint(program, main, &background, viewer));
  ClickAt(main, background);
  check("background-click");
  const POINT file = {18, -GetSystemMetrics(SM_CYMENU) / 2};   // the menu bar's "File", opened and closed
  ClickAt(main, file);
  ClickAt(main, file);
  check("menu-click");
  mt.Focus();
  check("multitrack-click");

  PostMessageA(main, WM_CLOSE, 0, 0);
  AnswerBoxesUntil(program, [&] { return !program.Running(); }, 30000, {kUpdateAtExitBox}, 'N');   // the take changed the session
  EXPECT_EQ(program.WaitForExit(30000), 0);
}
