// The real Ostrevan.exe on the harness's 1280 x 1024 screen: after start-up,
// each F-key layout F1-F12 and each View item, every shown view lies inside
// the screen and shows its drawing (screenshots in screenshots/views-*.png).
#include <gtest/gtest.h>
#include "tests/support/views_on_screen.h"

TEST(ViewsOnScreenE2E, EveryLayoutAndViewItemKeepsItsViewsOnTheScreen) {
  CheckEveryViewOnScreen("views-on-screen", "views");
}
