// The real Ostrevan.exe on the smallest screen it runs on, 1024 x 768 (the
// harness's Xvfb of this test is that size, see tests/CMakeLists.txt): after
// start-up, each F-key layout and each View item, every shown view lies
// inside the screen and shows its drawing (screenshots/small-*.png).
#include <gtest/gtest.h>
#include <windows.h>
#include "tests/support/views_on_screen.h"

TEST(ViewsOnSmallScreenE2E, EveryLayoutAndViewItemKeepsItsViewsOnTheScreen) {
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  CheckEveryViewOnScreen("views-on-small-screen", "small");
}
