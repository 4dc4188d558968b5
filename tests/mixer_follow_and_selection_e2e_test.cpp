// The real Ostrevan.exe as a user meets its mixer views: the Exploded mixer
// shows the channel of the track a click in the MultiTrack made the HotTrack,
// and a click on a strip name in the Full mixer shows that strip selected
// (its header inverted) until a right click clears the selection. Each check
// reads the screen once the program has handled the user's input.
#include <gtest/gtest.h>
#include <functional>
#include <windows.h>
#include <string>
#include "shell/skin.h"
#include "tests/support/program_driver.h"
#include "tests/support/queue_rounds.h"
#include "tests/support/real_input.h"
#include "tests/support/screenshots.h"
#include "tests/support/view_test_setup.h"
#include "tests/support/views_on_screen.h"

namespace {

bool SamePixels(const ScreenCapture& a, const ScreenCapture& b) {
  return a.width == b.width && a.height == b.height && a.bits == b.bits;
}

struct MixerViewsOfAUser : ::testing::Test {
  DrivenProgram program;
  HWND main = nullptr, mtWindow = nullptr;
  MtPointer mt;
  void SetUp() override {
    ASSERT_EQ(LoadTestSkin(), kStartupOk);
    ASSERT_NO_FATAL_FAILURE(StartShowingTheMultiTrack(&program, MakeProgramFolder("mixer-follow"), "", &main, &mt));
    mtWindow = mt.window;
  }
  void TearDown() override {
    if (main) PostMessageA(main, WM_CLOSE, 0, 0);
    AnswerBoxesUntil(program, [&] { return !program.Running(); }, 30000, 'N');
    program.WaitForExit(30000);
  }
  // The middle of row r's lane, away from the view's edge zones. The rows'
  // height is measured on the screen: the HotTrack (row 1 at the start) is
  // framed by a bright line above and below its lane.
  POINT Lane(int row) {
    if (rowHeight == 0) {
      const RECT column = {mt.layout.timeAreaX + 100, mt.layout.rowsTop, mt.layout.timeAreaX + 101, mt.layout.rulerTop};
      const ScreenCapture c = CaptureClient(mtWindow, &column);
      int first = -1, last = -1;
      for (int y = 0; y < c.height; y++) {
        const COLORREF p = c.At(0, y);
        if (GetRValue(p) > 200 && GetGValue(p) > 200 && GetBValue(p) > 200) {
          if (first < 0) first = y;
          last = y;
        }
      }
      rowHeight = last > first ? last + 1 : 0;
    }
    EXPECT_GT(rowHeight, 10) << "no HotTrack frame found in the MultiTrack's first row";
    return {(mt.layout.timeAreaX + mt.layout.clientRight) / 2, mt.layout.rowsTop + row * rowHeight + rowHeight / 2};
  }
  int rowHeight = 0;
  void Settle() { ASSERT_TRUE(RoundThroughTheQueue(program, main)); }
  // A view's band is drawn by its own paint, after the key or click has been
  // handled: it is taken once two looks in a row agree (and differ from what
  // it showed before, where that is given). False when it does not stand
  // still within 10 s.
  bool SettledLook(const std::function<ScreenCapture()>& look, const ScreenCapture* before, ScreenCapture* taken) {
    ScreenCapture last;
    const bool settled = AnswerBoxesUntil(program, [&] {
      const ScreenCapture now = look();
      const bool same = SamePixels(now, last) && (!before || !SamePixels(now, *before));
      last = now;
      return same;
    }, 10000);
    *taken = last;
    return settled;
  }
};

// The Exploded mixer's name band (below its title bar, which changes with
// the focus): the channel's long name and label.
ScreenCapture NameBand(HWND exploded) {
  RECT c;
  GetClientRect(exploded, &c);
  const RECT band = {0, SkinMetrics.viewTitleHeight, c.right, SkinMetrics.zoomMixerHeader};
  return CaptureClient(exploded, &band);
}

// The Exploded mixer follows the HotTrack when a plain click in another
// track's lane moves it, with the MultiTrack focused and with another view
// focused (the click that focuses the MultiTrack moves the HotTrack too).
// What the band shows for each channel is taken first through the mixer's
// own Right and Left keys, which move the HotTrack and follow it.
TEST_F(MixerViewsOfAUser, TheExplodedMixerShowsTheTrackAClickInTheMultiTrackMadeHot) {
  HWND exploded = WaitForShownProgramWindow(program, "KELVARION_EPLDMIXER");
  ASSERT_NE(exploded, nullptr) << "the start-up layout shows the E Mixer";
  // Each look waits for the drawing it expects; a new channel's band is
  // taken once it has settled.
  const auto bandShows = [&](const ScreenCapture& want) {
    return AnswerBoxesUntil(program, [&] { return SamePixels(NameBand(exploded), want); }, 10000);
  };
  ScreenCapture shown[6];
  shown[0] = NameBand(exploded);
  for (int row = 1; row < 6; row++) {
    PressKey(exploded, VK_RIGHT);
    Settle();
    ASSERT_TRUE(SettledLook([&] { return NameBand(exploded); }, &shown[row - 1], &shown[row]))
        << "the E Mixer's Right key left it on its channel";
  }
  for (int row = 5; row > 0; row--) PressKey(exploded, VK_LEFT);
  Settle();
  ASSERT_TRUE(bandShows(shown[0]));

  struct Case {
    const char* what;
    int row;
    bool focusFirst;
  } cases[] = {
      {"a click in track 6's lane of the focused MultiTrack", 5, true},
      {"a click in track 3's lane while the E Mixer has the focus", 2, false},
      {"a click back in track 1's lane", 0, true},
  };
  for (const Case& c : cases) {
    if (c.focusFirst) mt.Focus();
    else ClickAt(exploded, {30, SkinMetrics.viewTitleHeight / 2});   // its caption: the E Mixer is the focused view
    Settle();
    ClickAt(mtWindow, Lane(c.row));
    Settle();
    SaveScreenshot(("exploded-mixer-after-click-in-row-" + std::to_string(c.row + 1)).c_str());
    EXPECT_TRUE(bandShows(shown[c.row])) << c.what << " left the E Mixer on another channel";
  }
}

// The Full mixer's channel band, over the first three strips.
ScreenCapture ChannelBand(HWND full, int strip) {
  const int width = Skin(SkinIndex("Mixer_F_Module_Input")).width;
  const RECT band = {strip * width, SkinMetrics.viewTitleHeight, (strip + 1) * width, SkinMetrics.fullMixerHeader};
  return CaptureClient(full, &band);
}

// Whether every pixel of a is the inverse of b's.
bool Inverted(const ScreenCapture& a, const ScreenCapture& b) {
  if (a.width != b.width || a.height != b.height || a.width == 0) return false;
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++)
      if ((a.At(x, y) ^ b.At(x, y)) != 0xFFFFFF) return false;
  return true;
}

// Clicks on strip names select the strips: a selected strip's header shows
// inverted, through the view's own repaint (a window over it gone) and
// another strip's click; a second click on the name deselects the strip, and
// a right click on the band clears the selection.
TEST_F(MixerViewsOfAUser, StripNamesClickedInTheFullMixerShowSelectedUntilCleared) {
  HWND full = WaitForShownProgramWindow(program, "KELVARION_FULLMIXER");
  ASSERT_NE(full, nullptr) << "the start-up layout shows the F Mixer";
  const int width = Skin(SkinIndex("Mixer_F_Module_Input")).width;
  const int nameY = (SkinMetrics.viewTitleHeight + SkinMetrics.fullMixerHeader) / 2;
  const POINT name2 = {width + width / 2, nameY}, name3 = {2 * width + width / 2, nameY};

  // A band is taken once it has settled, and each check waits for the
  // drawing it expects.
  const auto settledBand = [&](int strip, const ScreenCapture* before) {
    ScreenCapture taken;
    EXPECT_TRUE(SettledLook([&] { return ChannelBand(full, strip); }, before, &taken))
        << "strip " << strip + 1 << "'s header did not change and stand still";
    return taken;
  };
  const auto shows = [&](const std::function<bool()>& drawn) { return AnswerBoxesUntil(program, drawn, 10000); };

  const ScreenCapture plain2 = ChannelBand(full, 1), plain3 = ChannelBand(full, 2);
  ClickAt(full, name2);
  Settle();
  const ScreenCapture selected = settledBand(1, &plain2);
  InvalidateRect(full, nullptr, FALSE);
  Settle();
  EXPECT_TRUE(shows([&] { return SamePixels(ChannelBand(full, 1), selected); }))
      << "the view's repaint changed the selected header";
  ClickAt(full, name2);
  Settle();
  EXPECT_TRUE(shows([&] { return Inverted(selected, ChannelBand(full, 1)); }))
      << "a selected strip's header shows as an unselected one";

  ClickAt(full, name2);
  ClickAt(full, name3);
  Settle();
  const ScreenCapture selected3 = settledBand(2, &plain3), selected2 = settledBand(1, nullptr);
  SaveScreenshot("full-mixer-two-strips-selected");
  RightClickAt(full, name3, {});
  Settle();
  EXPECT_TRUE(shows([&] { return Inverted(selected2, ChannelBand(full, 1)); }))
      << "strip 2 selected, or cleared, shows no sign of it";
  EXPECT_TRUE(shows([&] { return Inverted(selected3, ChannelBand(full, 2)); }))
      << "strip 3 selected, or cleared, shows no sign of it";
}

}  // namespace
