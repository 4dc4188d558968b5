// The real Ostrevan.exe on the harness's 1280 x 1024 screen: what a box or a
// view covered shows again once it has gone. The area of the first-start tips
// closed by Enter and of the About box closed by a key show the views again,
// and the places of the views an F-key layout hides show the main window's
// background. (How soon is a matter of the machine's load: the box goes only
// once the focus is back on the view, so the screen can follow at once.)
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "resources/resource_ids.h"
#include "tests/support/message_pump.h"
#include "tests/support/program_driver.h"
#include "tests/support/views_on_screen.h"

namespace {

// The screen's picture of r.
ScreenPicture PictureOf(const RECT& r) {
  const ScreenPicture screen = CaptureScreen();
  ScreenPicture p;
  p.width = r.right - r.left;
  p.height = r.bottom - r.top;
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) p.rgb.push_back(screen.At(x, y));
  return p;
}

bool SamePicture(const ScreenPicture& a, const ScreenPicture& b) { return a.width == b.width && a.rgb == b.rgb; }

// Waits until the picture of r has stayed the same for 300 ms and, with unlike
// given, differs from it in a tenth of its pixels or more (the window there
// has drawn itself); returns it.
ScreenPicture SettledPictureOf(const RECT& r, const ScreenPicture& unlike) {
  ScreenPicture last = PictureOf(r);
  DWORD since = GetTickCount();
  PumpUntil([&] {
    const ScreenPicture now = PictureOf(r);
    size_t differ = 0;
    for (size_t i = 0; i < now.rgb.size() && i < unlike.rgb.size(); ++i) differ += now.rgb[i] != unlike.rgb[i];
    if (!SamePicture(now, last) || (!unlike.rgb.empty() && differ * 10 < now.rgb.size())) {
      last = now;
      since = GetTickCount();
      return false;
    }
    return GetTickCount() - since >= 300;
  }, 30000);
  return last;
}

// Of the pixels where a box's picture differs from what the place showed
// before it (all of them when before is empty), how many still show the box.
size_t BoxPixelsLeft(const RECT& place, const ScreenPicture& box, const ScreenPicture& before) {
  const ScreenPicture now = PictureOf(place);
  size_t left = 0;
  for (size_t i = 0; i < now.rgb.size(); ++i)
    if ((before.rgb.empty() || box.rgb[i] != before.rgb[i]) && now.rgb[i] == box.rgb[i]) ++left;
  return left;
}

}  // namespace

TEST(UncoveredAreasE2E, WhatABoxOrAViewCoveredShowsAgainOnceItIsGone) {
  const std::string folder = MakeProgramFolder("uncovered-areas");
  DrivenProgram program;
  ASSERT_TRUE(StartProgram(&program, folder, ""));
  HWND main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", 30000);
  ASSERT_NE(main, nullptr);

  // The first-start tips, drawn over the views; then Enter.
  HWND tips = WaitForProgramWindow(program, "KELVARION_MESSAGE", "WELCOME", 60000);
  ASSERT_NE(tips, nullptr);
  RECT place;
  ASSERT_TRUE(GetWindowRect(tips, &place));
  const ScreenPicture tipsPicture = SettledPictureOf(place, ScreenPicture());
  PressKey(tips, VK_RETURN);
  {
    SCOPED_TRACE("tips closed");
    EXPECT_TRUE(PumpUntil([&] {
      return !IsWindow(tips) && BoxPixelsLeft(place, tipsPicture, ScreenPicture()) * 100 <= tipsPicture.rgb.size();
    }, 30000)) << BoxPixelsLeft(place, tipsPicture, ScreenPicture()) << " of " << tipsPicture.rgb.size()
               << " pixels still show the tips";
    EXPECT_EQ(ShownViewsShowingTheMainBackground(program), "");
  }

  // The About box, from its menu item, closed by a key.
  {
    SCOPED_TRACE("About closed");
    const ScreenPicture screenBefore = CaptureScreen();
    PostMessageA(main, WM_COMMAND, IDM_ABOUT, 0);
    HWND about = WaitForProgramWindow(program, "KELVARION_MESSAGE", "About", 20000);
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(GetWindowRect(about, &place));
    ScreenPicture before;
    before.width = place.right - place.left;
    for (LONG y = place.top; y < place.bottom; ++y)
      for (LONG x = place.left; x < place.right; ++x) before.rgb.push_back(screenBefore.At(x, y));
    const ScreenPicture aboutPicture = SettledPictureOf(place, before);
    size_t boxPixels = 0;
    for (size_t i = 0; i < aboutPicture.rgb.size(); ++i) boxPixels += aboutPicture.rgb[i] != before.rgb[i];
    PressKey(about, VK_SPACE);
    EXPECT_TRUE(PumpUntil([&] {
      return !IsWindow(about) && BoxPixelsLeft(place, aboutPicture, before) * 100 <= boxPixels;
    }, 30000)) << BoxPixelsLeft(place, aboutPicture, before) << " of " << boxPixels << " pixels still show the box";
    EXPECT_EQ(ShownViewsShowingTheMainBackground(program), "");
  }

  // An F-key layout that hides shown views: their places show the main
  // window's background (or the views now there).
  {
    SCOPED_TRACE("F3 recalled");
    std::vector<HWND> shown;
    std::vector<RECT> places;
    for (HWND w : ProgramWindows(program)) {
      RECT r;
      if (w != main && IsWindowVisible(w) && GetWindowRect(w, &r)) {
        shown.push_back(w);
        places.push_back(r);
      }
    }
    keybd_event(VK_F3, 0, 0, 0);
    keybd_event(VK_F3, 0, KEYEVENTF_KEYUP, 0);
    std::vector<RECT> gone;
    const bool drawn = PumpUntil([&] {
      gone.clear();
      for (size_t i = 0; i < shown.size(); ++i)
        if (!IsWindowVisible(shown[i])) gone.push_back(places[i]);
      return !gone.empty() && UncoveredAreasNotShowingTheMainBackground(program, gone).empty() &&
             ShownViewsShowingTheMainBackground(program).empty();
    }, 30000);
    ASSERT_FALSE(gone.empty()) << "F3 hid no view";
    EXPECT_TRUE(drawn);
    EXPECT_EQ(UncoveredAreasNotShowingTheMainBackground(program, gone), "");
    EXPECT_EQ(ShownViewsShowingTheMainBackground(program), "");
  }

  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(30000), 0);
}
