// Clicks on the main window's skin title bar: the close button works only
// while the engine is idle, the minimise button minimises the real window and
// notes that the program did it, and the caption of the main bar is where the
// system buttons are not.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/window_helpers.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_test_setup.h"

namespace {

int CloseMessages = 0;
LRESULT CALLBACK CountingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CLOSE) { ++CloseMessages; return 0; }
  return DefWindowProcA(w, m, wp, lp);
}

void Pump() {
  MSG msg;
  for (int i = 0; i < 20; ++i) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(5);
  }
}

TEST(TitleBars, CloseButtonOnlyWhileIdleAndCaptionRegionEndsAtTheButtons) {
  ASSERT_EQ(LoadTestSkin(), kStartupOk);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = CountingProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "TITLE_BAR_TEST";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND main = CreateWindowExA(0, "TITLE_BAR_TEST", "Ostrevan", WS_POPUP | WS_VISIBLE, 0, 0, 800, 300, nullptr, nullptr,
                              wc.hInstance, nullptr);
  ASSERT_NE(main, nullptr);
  Shell.mainWindow = main;
  HDC dc = GetDC(main);
  DrawMainTitleBar(dc);
  int sysLeft = 800 - SkinBitmaps[kSkinMainSys].width;
  EXPECT_EQ(MainCaptionRegion.right, sysLeft);
  EXPECT_EQ(MainCaptionRegion.bottom, SkinMetrics.viewTitleHeight);

  LastClickPoint = {sysLeft + 170, 8};   // the close button
  EngineRunning = true;
  PostMessageA(main, WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(HandleMainTitleBarClick(), 1);
  Pump();
  EXPECT_EQ(CloseMessages, 0);           // refused during play
  EngineRunning = false;
  PostMessageA(main, WM_LBUTTONUP, 0, 0);
  HandleMainTitleBarClick();
  Pump();
  EXPECT_EQ(CloseMessages, 1);

  LastClickPoint = {SkinMetrics.bufferChangeRegion.left + 4, 6};   // no change pending: nothing
  HandleMainTitleBarClick();
  Pump();
  EXPECT_EQ(CloseMessages, 1);
  ReleaseDC(main, dc);
  Shell.mainWindow = nullptr;
  DestroyWindow(main);
  DeletePensAndBrushes();
  FreeSkinBitmaps();
}

TEST(TitleBars, MinimiseButtonMinimisesTheMainWindowAndNotesIt) {
  std::snprintf(Shell.programFolder, sizeof Shell.programFolder, "%s", TestBinFolder().c_str());
  ASSERT_EQ(LoadSkinBitmaps(""), kStartupOk);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = CountingProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "TITLE_BAR_MINIMISE_TEST";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND main = CreateWindowExA(0, "TITLE_BAR_MINIMISE_TEST", "Ostrevan", WS_POPUP | WS_THICKFRAME | WS_VISIBLE, 0, 0,
                              800, 300, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(main, nullptr);
  Shell.mainWindow = main;
  Pump();
  HDC dc = GetDC(main);
  DrawMainTitleBar(dc);
  ReleaseDC(main, dc);
  const int sysLeft = MainCaptionRegion.right;
  MinimisedDuringWork = false;
  TopMostDropped = false;

  LastClickPoint = {sysLeft + 110, 8};   // the minimise button, released in time
  PostMessageA(main, WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(HandleMainTitleBarClick(), 1);
  Pump();
  EXPECT_TRUE(IsIconic(main));
  EXPECT_TRUE(MinimisedDuringWork);
  // Losing the activation now leaves the top-most order alone; the next
  // activation only clears the note.
  DropMainTopMost();
  EXPECT_FALSE(TopMostDropped);
  RestoreTopMostPopups();
  EXPECT_FALSE(MinimisedDuringWork);

  Shell.mainWindow = nullptr;
  DestroyWindow(main);
  FreeSkinBitmaps();
}

}  // namespace

namespace {

// A view title in a box: whole in the bold font when it fits; whole in the
// small font when only that fits; cut at its end with "..." only when even
// the small font is too wide, the cut text within the box.
TEST(TitleBars, ATitleTooWideForItsBoxTakesTheSmallFontBeforeItIsCut) {
  CreateTestViewFonts();
  HDC dc = GetDC(nullptr);
  auto width = [dc](HFONT font, const char* text) {
    HGDIOBJ old = SelectObject(dc, font);
    SIZE s = {0, 0};
    GetTextExtentPoint32A(dc, text, int(strlen(text)), &s);
    SelectObject(dc, old);
    return int(s.cx);
  };
  const char* title = "F Mixer";
  const int bold = width(Shell.boldFont, title), small = width(Shell.smallFont, title);
  ASSERT_LT(small, bold);
  struct Case { int room; HFONT font; const char* drawn; } cases[] = {
      {bold + 10, Shell.boldFont, "F Mixer"},
      {bold, Shell.boldFont, "F Mixer"},
      {small, Shell.smallFont, "F Mixer"},
      {small - 1, Shell.smallFont, nullptr},   // cut
      {2, Shell.smallFont, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    char drawn[64];
    const RECT box = {5, 0, 5 + c.room, 20};
    EXPECT_EQ(FitViewTitleText(dc, title, box, drawn, sizeof drawn), c.font);
    if (c.drawn) {
      EXPECT_STREQ(drawn, c.drawn);
    } else {
      const size_t n = strlen(drawn);
      ASSERT_GE(n, 3u);
      EXPECT_STREQ(drawn + n - 3, "...");
      EXPECT_EQ(std::string(title).compare(0, n - 3, drawn, n - 3), 0) << drawn;
      if (n > 3) EXPECT_LE(width(Shell.smallFont, drawn), c.room) << drawn;
    }
  }
  ReleaseDC(nullptr, dc);
}

}  // namespace
