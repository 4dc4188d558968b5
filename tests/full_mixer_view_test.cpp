// The Full mixer under Xvfb: its strips drawn from the skin and the console
// values (faders at their values, lamps, labels, meters), saved as a
// screenshot; the zone tables answer where the console's layout puts each
// control; the paint passes draw exactly the records whose conditions hold;
// and sizing, stepping and scrolling keep the strips in range.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "engine/channel_meters.h"
#include "editing/editing_services.h"
#include "engine/engine_state.h"
#include "mixer/fader_taper.h"
#include "mixer/full_mixer_view.h"
#include "mixer/mixer_meter_drawing.h"
#include "mixer/mixer_services.h"
#include "mixer/strip_order_and_solo.h"
#include "mixer/strip_painters.h"
#include "mixer/strip_zone_tables.h"
#include "shell/options_setters.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/view_windows.h"
#include "tests/support/message_pump.h"
#include "tests/support/window_driver.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_test_setup.h"

namespace {

struct Pixel {
  int r, g, b;
  bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Pixel& o) const { return !(*this == o); }
};
// Lets a failed comparison print the three colour values instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Pixel& p) { return os << "(" << p.r << "," << p.g << "," << p.b << ")"; }

// Reads the bitmap's memory directly, so it must be a 24-bit DIB section stored bottom row first.
// Row y from the top is stored row height - 1 - y, so in a 600-row image y 0 is stored row 599.
// The bytes lie as blue, green, red. The coordinates are not checked against the size.
Pixel DibPixel(HBITMAP bitmap, int x, int y) {
  // GDI may hold drawing calls back in a batch; without the flush the memory could still show the
  // state before them.
  GdiFlush();
  DIBSECTION d = {};
  GetObjectA(bitmap, sizeof d, &d);
  const uint8_t* p = static_cast<const uint8_t*>(d.dsBm.bmBits) + size_t(d.dsBm.bmHeight - 1 - y) * d.dsBm.bmWidthBytes +
                     size_t(x) * 3;
  return {p[2], p[1], p[0]};
}
// Image coordinates start at the left edge of the first visible strip and at the top row of a
// strip. Header and vertical scroll play no part in them, unlike in ScreenPixel.
Pixel ImagePixel(int x, int y) { return DibPixel(FullStripView.stripImage, x, y); }
Pixel SkinPixel(int index, int x, int y) { return DibPixel(Skin(index).handle, x, y); }
Pixel SpritePixel(int sprite, int x, int y) { return SkinPixel(kSkinControlSpriteFirst + sprite, x, y); }
// True when the image at (x, y) holds the sprite's pixels (a few samples).
bool SpriteAt(int sprite, int x, int y) {
  const SkinBitmap& s = Skin(kSkinControlSpriteFirst + sprite);
  for (int dy = 0; dy < s.height; dy += 3)
    for (int dx = 0; dx < s.width; dx += 3)
      if (ImagePixel(x + dx, y + dy) != SpritePixel(sprite, dx, dy)) return false;
  return true;
}
// Takes client coordinates and reads what is really on the screen. The window must be uncovered
// and already painted, which is why tests call Pump before using it.
Pixel ScreenPixel(int x, int y) {
  POINT p = {x, y};
  ClientToScreen(Views.fullMixer, &p);
  HDC screen = GetDC(nullptr);
  COLORREF c = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return {GetRValue(c), GetGValue(c), GetBValue(c)};
}


// The width of one strip in pixels. The mixer also has 38 strips in all, so the same number means
// a count elsewhere in these tests.
constexpr int kStrip = 38;

// Each test gets a new mixer window over freshly reset console tables. The skin and the window
// class are loaded once for the suite. Creating the window does not show it: a test calls Show
// with the number of strips it wants.
class FullMixerViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(LoadTestSkinForViews(), kStartupOk);
    WNDCLASSA wc = {};
    // CS_OWNDC gives the window one lasting device context, so what is read through
    // FullStripView.windowDc is the window's own surface. CS_DBLCLKS makes Windows report the
    // second press of a double click as a message of its own.
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW | CS_BYTEALIGNCLIENT | CS_DBLCLKS;
    wc.lpfnWndProc = FullMixerWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "KELVARION_FULLMIXER";
    // A class left by earlier code in the same process is accepted; any other failure stops the
    // suite.
    if (!RegisterClassA(&wc)) ASSERT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    PrepareSessionProcess();
  }

  void SetUp() override {
    ResetSessionTables();
    CurrentEngineState = 0;
    LoadMixerParamTables();
    ResetAllMixerChannels();
    // The tests set and the drawing shows the live values, so these must start equal to the
    // freshly reset static ones.
    std::memcpy(MixerParams.live, MixerParams.staticMix, sizeof MixerParams.live);
    std::memset(MixerLabels, 0, sizeof MixerLabels);
    ResetMixerChannelOrder();
    for (int i = 0; i < kOutputTracks; i++) ReservedOutputFlags[i] = 0;
    Working.fullMixerMeters = Working.explodedMixerMeters = 1;
    Working.meterPeakHold = 50;
    Prefs.fullMixerLabelPosition = 0;
    CurrentMixerStrip = 0;
    FullMixerView = MixerViewState{};
    // No strip has the number -1, so the remembered first strip matches none of the real
    // positions.
    FullMixer.previousFirstVisible = -1;
    ASSERT_EQ(CreateFullMixerWindow(), 0);
    ASSERT_NE(Views.fullMixer, nullptr);
  }

  void TearDown() override {
    DestroyFullMixerWindow();
    Pump(20);
  }

  // Shows the window with n strips and paints it.
  void Show(int strips, int height = 700) {
    // The frame is added to the strip widths so that the client area holds whole strips: 10 strips
    // need 380 pixels plus the frame. The layout then takes over the new size, the strips are
    // drawn, and the pump lets the paint messages reach the screen.
    SetWindowPos(Views.fullMixer, HWND_TOP, 0, 0, strips * kStrip + Shell.screen.sizeFrameX2, height,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    LayoutFullMixer(nullptr);
    RefreshFullMixerStrips(1, 1);
    Pump(60);
  }
};

// ---------------------------------------------------------------------------
// Tables and hit test

TEST_F(FullMixerViewTest, TablesHoldTheRecordCountsOfEachType) {
  struct Case { int table, input, rtn, output; } cases[] = {
      {kFullZoneTable, 13, 12, 9}, {kFullSectionZoneTable, 9, 5, 5}, {kFullCtrlZoneTable, 8, 5, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(CountMixerZoneRecords(c.table, kMixerInput), c.input) << c.table;
    EXPECT_EQ(CountMixerZoneRecords(c.table, kMixerRtn), c.rtn) << c.table;
    EXPECT_EQ(CountMixerZoneRecords(c.table, kMixerOutput), c.output) << c.table;
  }
  EXPECT_EQ(CountMixerPaintRecords(kFullPaintTable, kMixerInput), 24);
  EXPECT_EQ(CountMixerPaintRecords(kFullPaintTable, kMixerRtn), 6);
  EXPECT_EQ(CountMixerPaintRecords(kFullPaintTable, kMixerOutput), 11);
  EXPECT_EQ(CountMixerZoneRecords(kZoomRightZoneTable, kMixerInput), 0);
  // Records of one type and parameter stand together (the one-parameter pass relies on it).
  for (int type = 0; type < kMixerTypeCount; type++) {
    const MixerPaintTableRef t = MixerPaintTable(kFullPaintTable);
    std::vector<int> seen;
    // The walk starts from -2 because -1 is itself used as a parameter, for records that are no
    // control. A run may hold several records; what fails is a parameter that comes back later, as
    // in 3, 3, 5, 3. Records of another type in between are skipped and do not split a run.
    int last = -2;
    for (int i = 0; i < t.capacity && t.records[i].type != -1; i++) {
      if (t.records[i].type != type || t.records[i].parameter == last) continue;
      last = t.records[i].parameter;
      for (int p : seen) EXPECT_NE(p, last) << "type " << type << " parameter " << last << " split";
      seen.push_back(last);
    }
  }
}

TEST_F(FullMixerViewTest, ZonesAnswerWhereTheStripLayoutPutsThem) {
  // A handler of -1 says that no record is expected, and the -99 beside it is never compared.
  // Channels 0, 25 and 31 stand for the input, Rtn and output types, so the same point can give
  // different answers: at x 10 near the top, inputs have a lamp band and Rtn strips have nothing.
  struct Case { int table, channel, x, y, parameter, maximum, handler; } cases[] = {
      {kFullZoneTable, 0, 10, 2, -1, 240, kZoneZoomToFullMixerSection},       // the lamp band jumps, not a control
      {kFullZoneTable, 0, 36, 23, -1, 240, kZoneZoomToFullMixerSection},      // inclusive corners
      {kFullZoneTable, 0, 10, 24, -1, -99, -1},                               // between the bands: nothing
      {kFullZoneTable, 0, 10, 415, kInSolo, 1, kZoneToggleSoloLikeSwitch},
      {kFullZoneTable, 0, 10, 440, kInMute, 1, kZoneToggleSwitchZone},
      {kFullZoneTable, 0, 10, 500, kInFader, 400, kZoneBeginFaderDrag},
      {kFullZoneTable, 0, 29, 500, kInMeterL, 0, kZoneShowMeterPeakMenu},
      {kFullZoneTable, 0, 31, 500, kInMeterR, 0, kZoneShowMeterPeakMenu},
      {kFullZoneTable, 0, 20, 300, kInLabel, 0, kZoneEnterChannelLabel},
      {kFullZoneTable, 25, 20, 50, kRtnAuxMasterLabel, 14, kZoneEnterChannelLabel},
      {kFullZoneTable, 25, 10, 200, kRtnAuxMasterFader, 400, kZoneBeginFaderDrag},
      {kFullZoneTable, 25, 10, 10, -1, -99, -1},                              // Rtn strips have no lamp band
      {kFullZoneTable, 31, 10, 120, -1, 3090, kZoneZoomToFullMixerSection},
      {kFullZoneTable, 31, 10, 500, kOutFader, 400, kZoneBeginFaderDrag},
      {kFullSectionZoneTable, 0, 30, 520, -1, 4293, kZoneExplodeFullMixerSection},
      {kFullSectionZoneTable, 0, 10, 35, -1, 1168, kZoneExplodeFullMixerSection},
      {kFullCtrlZoneTable, 24, 10, 420, -1, 3793, kZoneNoHandler},
      {kFullZoneTable, 0, -1, 10, -1, -99, -1},                               // left of the strip never hits
  };
  for (const Case& c : cases) {
    const MixerZoneRecord* r = FindMixerZoneRecord(c.table, c.channel, c.x, c.y);
    SCOPED_TRACE(testing::Message() << "table " << c.table << " channel " << c.channel << " at " << c.x << "," << c.y);
    if (c.handler < 0) {
      EXPECT_EQ(r, nullptr);
      continue;
    }
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->parameter, c.parameter);
    EXPECT_EQ(r->maximum, c.maximum);
    EXPECT_EQ(r->handler, c.handler);
  }
}

TEST_F(FullMixerViewTest, ClickPointsConvertThroughTheStripOrderAndScroll) {
  Show(10);
  FullMixerView.firstVisibleStrip = 20;
  FullMixerView.verticalOffset = 100;
  std::swap(MixerStripOrder[22], MixerStripOrder[31]);
  MixerStripPoint p;
  // The x of 81 is two strips of 38 and 5 pixels over, so the slot is 20 + 2 = 22 and x in the
  // strip is 5. Through the swapped order slot 22 holds channel 31, an output. The 10 rows below
  // the header plus the scroll of 100 give y 110.
  ASSERT_TRUE(MixerPointToStrip(kMixerViewFull, POINT{2 * kStrip + 5, FullStripView.headerHeight + 10}, &p));
  EXPECT_EQ(p.slot, 22);
  EXPECT_EQ(p.channel, 31);
  EXPECT_EQ(p.type, kMixerOutput);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 110);
  EXPECT_FALSE(MixerPointToStrip(kMixerViewFull, POINT{5, FullStripView.headerHeight - 1}, &p));   // header
  // Just past the tenth and last visible strip: the point is refused, although there are more
  // strips to scroll to.
  EXPECT_FALSE(MixerPointToStrip(kMixerViewFull, POINT{10 * kStrip + 1, FullStripView.headerHeight + 5}, &p));
  ResetMixerChannelOrder();
}

TEST_F(FullMixerViewTest, ClickOnALampBandMakesTheStripCurrentAndGivesThePressBack) {
  Show(12);
  FullMixerView.firstVisibleStrip = 0;
  // The click handler reads its position from LastClickPoint and not from a message, so the test
  // sets it by hand.
  LastClickPoint = POINT{3 * kStrip + 10, FullStripView.headerHeight + 5};
  EXPECT_EQ(ClickFullMixerZone(), 0);      // the section zone sets ZoneNotHandled: the press becomes a hold
  EXPECT_EQ(CurrentMixerStrip, 3);
  // The 240 shows that the lamp band's record was the one found, the same value that the zone test
  // expects there.
  EXPECT_EQ(CurrentZone.record.maximum, 240);
  EXPECT_EQ(CurrentZone.channel, 3);
}

// The current-strip marker is drawn in "Mixer Hot Channel Color".
TEST_F(FullMixerViewTest, TheCurrentStripMarkerTakesTheHotChannelColour) {
  Show(8);
  const int32_t saved = Working.hotChannelColor;
  Working.hotChannelColor = RGB(0, 255, 0);
  ChooseHotChannelColor();   // the proposed colour accepted
  SetCurrentMixerStrip(2);
  Pump(20);
  const int y = FullStripView.headerHeight + 300;
  // For strip 2 the marker covers its outer columns, 76 and 113, while column 78 keeps the strip's
  // own pixels. The row lies well below the header.
  EXPECT_EQ(ScreenPixel(2 * kStrip, y), (Pixel{0, 255, 0}));
  EXPECT_EQ(ScreenPixel(3 * kStrip - 1, y), (Pixel{0, 255, 0}));
  EXPECT_NE(ScreenPixel(2 * kStrip + 2, y), (Pixel{0, 255, 0}));
  // SetUp does not reset this colour, so it is put back and accepted again; otherwise later tests
  // would draw with the green one.
  Working.hotChannelColor = saved;
  ChooseHotChannelColor();
}

// A double click on a mute switch toggles it twice: the second press is a press.
TEST_F(FullMixerViewTest, ADoubleClickOnAMuteTogglesItTwice) {
  Show(8);
  const LPARAM mute = MAKELPARAM(1 * kStrip + 10, FullStripView.headerHeight + 440);
  SendMessageA(Views.fullMixer, WM_LBUTTONDOWN, MK_LBUTTON, mute);
  SendMessageA(Views.fullMixer, WM_LBUTTONUP, 0, mute);
  ASSERT_EQ(MixerParams.live[1][kInMute], 1);
  // Windows sends the second press of a double click as WM_LBUTTONDBLCLK in place of
  // WM_LBUTTONDOWN. If the window ignored that message, the mute would stay at 1.
  SendMessageA(Views.fullMixer, WM_LBUTTONDBLCLK, MK_LBUTTON, mute);
  SendMessageA(Views.fullMixer, WM_LBUTTONUP, 0, mute);
  EXPECT_EQ(MixerParams.live[1][kInMute], 0);
}

// A drag along the channel band selects the strips it passes, also when the
// mouse jumps over some; each selected strip's header shows inverted; a right
// click on the band clears the selection and the highlights.
TEST_F(FullMixerViewTest, ADragAlongTheChannelBandSelectsTheStripsItPasses) {
  Show(12);
  FullMixerView.firstVisibleStrip = 0;
  std::memset(MixerSelection.selected, 0, sizeof MixerSelection.selected);
  MixerSelection.count = 0;
  // The channel band lies between the title bar and the bottom of the header, so the middle of
  // those two rows falls inside it. A skin without a title height counts as 18.
  const int y = (FullStripView.headerHeight + (SkinMetrics.viewTitleHeight > 0 ? SkinMetrics.viewTitleHeight : 18)) / 2;
  HWND w = Views.fullMixer;
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  // Read from the window's own DC: the screen may not show the window's last drawing yet.
  auto WindowPixel = [](int x, int y) {
    const COLORREF c = GetPixel(FullStripView.windowDc, x, y);
    return Pixel{GetRValue(c), GetGValue(c), GetBValue(c)};
  };
  const Pixel before = WindowPixel(2 * kStrip + 3, y), elsewhere = WindowPixel(8 * kStrip + 3, y);
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1 * kStrip + 5, y));
  // One move goes straight from strip 1 to strip 4, so strips 2 and 3 never see the mouse and must
  // be filled in by the drag code.
  SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(4 * kStrip + 5, y));   // over 2 and 3 at once
  SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(4 * kStrip + 5, y));
  UpdateWindow(w);   // what the moves left to repaint, highlights included
  EXPECT_EQ(MixerSelection.count, 4);
  for (int strip = 0; strip < 6; strip++)
    EXPECT_EQ(MixerSelection.selected[MixerStripOrder[strip]], strip >= 1 && strip <= 4 ? 1 : 0) << strip;
  EXPECT_EQ(CurrentMixerStrip, 4);
  const Pixel inverted = WindowPixel(2 * kStrip + 3, y);
  // Inverting replaces each colour part by 255 less its value, and doing it twice gives the first
  // colour back. A repaint must therefore redraw the header and invert it exactly once, which the
  // check after the next update confirms.
  EXPECT_EQ(inverted.r, 255 - before.r);
  EXPECT_EQ(inverted.g, 255 - before.g);
  EXPECT_EQ(inverted.b, 255 - before.b);
  // A repaint keeps the highlights.
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  EXPECT_EQ(WindowPixel(2 * kStrip + 3, y).r, inverted.r);
  EXPECT_EQ(WindowPixel(8 * kStrip + 3, y).r, elsewhere.r);
  // Strip 6 is outside the selection, so the right click clears all of it and not just the strip
  // under the mouse.
  SendMessageA(w, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(6 * kStrip + 5, y));
  SendMessageA(w, WM_RBUTTONUP, 0, MAKELPARAM(6 * kStrip + 5, y));
  EXPECT_EQ(MixerSelection.count, 0);
  UpdateWindow(w);
  EXPECT_EQ(WindowPixel(2 * kStrip + 3, y).r, before.r);
}

// ---------------------------------------------------------------------------
// Painting

TEST_F(FullMixerViewTest, FadersSitAtTheirValuesAndAtTheTopAtTheMaximum) {
  MixerParams.live[0][kInFader] = 400;
  MixerParams.live[1][kInFader] = 320;
  MixerParams.live[2][kInFader] = 0;
  Show(6);
  const MixerPaintTableRef t = MixerPaintTable(kFullPaintTable);
  int first = -1;
  // Besides counting, this gives back the index of the first record of the type. The loop below
  // can then walk from there to the first record of another type and pick out the fader's record.
  CountMixerPaintRecords(kFullPaintTable, kMixerInput, &first);
  MixerPaintTarget target = {};
  target.type = kMixerInput;
  for (int i = first; t.records[i].type == kMixerInput; i++)
    if (t.records[i].parameter == kInFader) target.record = t.records[i];
  EXPECT_TRUE(SpriteAt(0, 0 * kStrip + 6, 470));   // maximum: top of the travel
  EXPECT_TRUE(SpriteAt(0, 1 * kStrip + 6, FaderKnobY(target, 320)));
  EXPECT_TRUE(SpriteAt(0, 2 * kStrip + 6, 569));   // minimum: bottom of the travel
  // The middle knob above was compared with the result of FaderKnobY itself, which proves only
  // that the painter uses it. These two lines show separately that 320 lies between the ends of
  // the travel, rows 470 and 569.
  EXPECT_GT(FaderKnobY(target, 320), 470);
  EXPECT_LT(FaderKnobY(target, 320), 569);
  // A change repaints only that control, on the image and the screen.
  MixerParams.live[2][kInFader] = 400;
  PaintFullMixerControl(2, kInFader);
  Pump(20);
  EXPECT_TRUE(SpriteAt(0, 2 * kStrip + 6, 470));
  // A strip row appears on the screen at header height plus row less the vertical scroll. The same
  // pixel is then read from the strip image, so the partial repaint has reached both.
  EXPECT_EQ(ScreenPixel(2 * kStrip + 12, FullStripView.headerHeight + 480 - FullMixerView.verticalOffset),
            ImagePixel(2 * kStrip + 12, 480));
}

TEST_F(FullMixerViewTest, OutputFaderKnobFollowsTheOwnPairFlagOneRecordAtATime) {
  Show(8, 700);
  // With 8 strips visible, 30 is the highest first strip there is, 38 - 8. Strip 30 then stands at
  // the left edge, so image x equals x within the strip.
  ScrollFullMixerTo(30);
  ASSERT_EQ(FullMixerView.firstVisibleStrip, 30);
  const int x = 6;   // strip 30 is the first visible
  MixerParams.live[30][kOutFader] = 400;
  ReservedOutputFlags[0] = 1;
  PaintFullMixerControl(30, kOutFader);
  EXPECT_TRUE(SpriteAt(3, x, 470));    // red: feeds its own pair
  ReservedOutputFlags[0] = 0;
  PaintFullMixerControl(30, kOutFader);
  EXPECT_TRUE(SpriteAt(4, x, 470));    // light red
  EXPECT_FALSE(SpriteAt(3, x, 470));
  // The next record after the fader's run ends the walk: the solo lamp is untouched.
  MixerParams.live[30][kOutSolo] = 1;
  // Only the fader is repainted although the solo value has changed. The solo lamp would appear at
  // row 410 if the painter ran on into the records that follow the fader's.
  PaintFullMixerControl(30, kOutFader);
  EXPECT_FALSE(SpriteAt(15, 5, 410));
}

TEST_F(FullMixerViewTest, LampsShowTheirStatesAndTheLiveInputPositions) {
  MixerParams.live[0][kInMute] = 1;
  MixerParams.live[1][kInFxPreSw] = 2;    // bypassed patch
  MixerParams.live[2][kInFxPreSw] = 1;    // patch in
  MixerParams.live[3][kInSource] = 2;     // a device pair, mono mode R Only (4): right position
  MixerParams.live[3][kInMonoMode] = 4;
  Show(6);
  EXPECT_TRUE(SpriteAt(16, 0 * kStrip + 5, 434));
  EXPECT_FALSE(SpriteAt(16, 1 * kStrip + 5, 434));
  // A single pixel inside the lamp is compared: strip point (4, 95) is point (1, 6) of the sprite,
  // whose corner is therefore at (3, 89). Values 1 and 2 of the switch choose different sprites.
  EXPECT_EQ(ImagePixel(1 * kStrip + 4, 95), SpritePixel(9, 1, 6));   // bypass sprite
  EXPECT_EQ(ImagePixel(2 * kStrip + 4, 95), SpritePixel(8, 1, 6));   // on sprite
  EXPECT_EQ(ImagePixel(3 * kStrip + 31, 10), SpritePixel(14, 1, 7));
  EXPECT_EQ(ImagePixel(3 * kStrip + 18, 10), SkinPixel(kSkinModuleFirst, 18, 10));   // centre lamp left unlit
  // Back to the MultiTrack source: every live-input position is cleared.
  MixerParams.live[3][kInSource] = 0;
  // Only the source is repainted, and that alone must remove the lamp: the background has to come
  // back at the position that was lit before.
  PaintFullMixerControl(3, kInSource);
  EXPECT_EQ(ImagePixel(3 * kStrip + 31, 10), SkinPixel(kSkinModuleFirst, 31, 10));
}

TEST_F(FullMixerViewTest, NameAreaLabelFollowsTheLabelPosition) {
  std::snprintf(MixerLabels[0], kMixerLabelBytes, "Kick");
  Show(4);
  // Finds the text by comparing the name area with the bare strip skin and gives the first row
  // that differs, or -1 when the area is empty.
  auto firstTextRow = [] {
    for (int y = 192; y <= 390; y++)
      for (int x = 7; x <= 30; x++)
        if (ImagePixel(x, y) != SkinPixel(kSkinModuleFirst, x, y)) return y;
    return -1;
  };
  const int top = firstTextRow();
  ASSERT_GE(top, 192);
  EXPECT_LT(top, 200);
  // The setter has to repaint the strips itself, since the image is searched again straight after
  // it. The values are 0 for top, 1 for centre and 2 for bottom.
  SetFullMixerStripAlignment(2);
  const int bottom = firstTextRow();
  EXPECT_GT(bottom, 300);
  SetFullMixerStripAlignment(1);
  const int centre = firstTextRow();
  EXPECT_GT(centre, top);
  EXPECT_LT(centre, bottom);
  // The rule itself: bottom leaves the last text row 3 pixels above the area's bottom row.
  EXPECT_EQ(NameAreaTextOffset(2, 192, 390, 60), 390 + 1 - 60 - 3 - 192);
  // The area from 192 to 390 has 199 rows. A text of 60 rows starts at offset 136 at the bottom,
  // 199 - 60 - 3, and at 66 in the centre, 139 / 2 = 69 less 3.
  EXPECT_EQ(NameAreaTextOffset(1, 192, 390, 60), (199 - 60) / 2 - 3);
  // Here the bottom rule would give 199 - 197 - 3 = -1, which is held at 0 so that the text does
  // not start above its area.
  EXPECT_EQ(NameAreaTextOffset(2, 192, 390, 197), 0);   // as tall as the area: from the top
  Prefs.fullMixerLabelPosition = 0;
}

TEST_F(FullMixerViewTest, PaintPassesFromSeveralThreadsLeaveTheImageAsOneThreadWould) {
  Show(20);
  // The 20 faders get different values, so a knob drawn into the wrong strip would show in the
  // comparison.
  for (int c = 0; c < 20; c++) MixerParams.live[c][kInFader] = (c * 37) % 401;
  RefreshFullMixerStrips(1, 1);
  std::vector<Pixel> expected;
  for (int x = 0; x < 20 * kStrip; x += 3)
    for (int y = 460; y < 600; y += 2) expected.push_back(ImagePixel(x, y));
  // This thread repaints single faders in strips 0 to 9, while the main thread paints whole
  // strips, first 10 to 19 and then the same 0 to 9. No value changes meanwhile, so the final
  // image must not depend on how the passes interleave.
  std::thread other([] {
    for (int round = 0; round < 30; round++)
      for (int s = 0; s < 10; s++) PaintFullMixerControl(s, kInFader);
  });
  for (int round = 0; round < 30; round++)
    for (int s = 10; s < 20; s++) PaintFullMixerStrip(s);
  for (int round = 0; round < 30; round++)
    for (int s = 0; s < 10; s++) PaintFullMixerStrip(s);
  // The image may be read only when no other thread is still drawing into it.
  other.join();
  std::vector<Pixel> now;
  for (int x = 0; x < 20 * kStrip; x += 3)
    for (int y = 460; y < 600; y += 2) now.push_back(ImagePixel(x, y));
  // Compared as one truth value, because a failure would otherwise print vectors of 17,780 pixels.
  EXPECT_TRUE(now == expected);
}

TEST_F(FullMixerViewTest, MetersLightToTheirSegmentsAndFallBackWhenReset) {
  Show(4);
  ChannelMeterRow& m = ChannelMeters[1];
  // The segment scale ends at 102, so 51 is half of it. Full scale on one side and half on the
  // other show that left and right are drawn from their own values.
  m.shownSmall[0] = 102;   // full scale on the left
  m.shownSmall[1] = 51;
  m.peakLine[0][0] = 102;
  m.peakLine[0][1] = 51;
  m.shownClip[0] = 1;
  m.shownClip[1] = 0;
  DrawMixerMeterRow(1);
  const int meter = SkinIndex("Mixer_F_Meter");
  const int x = 1 * kStrip;
  // The meter area starts at strip row 475, and the left and right bars at strip columns 28 and 31
  // show columns 0 and 3 of the meter image. At 20 rows down only a nearly full bar is lit; at 110
  // rows down a half one is lit too.
  EXPECT_EQ(ImagePixel(x + 28, 475 + 20), SkinPixel(meter, 0, 20));      // left lit high up
  EXPECT_EQ(ImagePixel(x + 31, 475 + 20), SkinPixel(kSkinModuleFirst, 31, 475 + 20));   // right unlit there
  EXPECT_EQ(ImagePixel(x + 31, 475 + 110), SkinPixel(meter, 3, 110));    // right lit near the bottom
  EXPECT_EQ(ImagePixel(x + 28, 475 + 4), SkinPixel(meter, 0, 4));        // clip light
  Pump(20);
  EXPECT_EQ(ScreenPixel(x + 28, FullStripView.headerHeight + 475 + 20 - FullMixerView.verticalOffset),
            ImagePixel(x + 28, 475 + 20));
  std::memset(m.shownSmall, 0, sizeof m.shownSmall);
  std::memset(m.peakLine, 0, sizeof m.peakLine);
  m.shownClip[0] = 0;
  DrawMixerMeterRow(1);
  // With all values at zero, drawing the row again has to put the strip background back where
  // segments were lit; leaving them alone would keep the old light.
  EXPECT_EQ(ImagePixel(x + 28, 475 + 20), SkinPixel(kSkinModuleFirst, 28, 475 + 20));
  EXPECT_EQ(ImagePixel(x + 28, 475 + 4), SkinPixel(kSkinModuleFirst, 28, 475 + 4));
}

TEST_F(FullMixerViewTest, ControlPartlyAboveTheStripAreaCopiesOnlyItsVisibleRows) {
  Show(4, 400);
  // The first row under the header is now strip row 530, so the top of the fader's travel, row
  // 470, would fall 60 rows higher, on the header itself. A copy that was not cut at the strip
  // area would overwrite it.
  FullMixerView.verticalOffset = 530;   // the fader area (470-591) is half hidden above the strip area
  InvalidateRect(Views.fullMixer, nullptr, FALSE);
  Pump(40);
  const int header = FullStripView.headerHeight;
  std::vector<Pixel> headerRow;
  // A row 3 pixels above the strip area is remembered, to be compared after both knob moves.
  for (int x = 0; x < kStrip; x++) headerRow.push_back(ScreenPixel(x, header - 3));
  MixerParams.live[0][kInFader] = 400;   // the knob moves to the hidden top of the travel
  PaintFullMixerControl(0, kInFader);
  MixerParams.live[0][kInFader] = 0;     // and back to the visible bottom
  PaintFullMixerControl(0, kInFader);
  Pump(20);
  for (int x = 0; x < kStrip; x++) EXPECT_EQ(ScreenPixel(x, header - 3), headerRow[x]) << "header overdrawn at x " << x;
  // The knob's row 574 lies 44 rows below the header with this scroll, so the part that is visible
  // must still be copied to the screen.
  EXPECT_EQ(ScreenPixel(12, header + 569 + 5 - 530), ImagePixel(12, 569 + 5));
}

// A horizontal right-button drag opens the channel menu; the chosen strip
// becomes the first visible and the current one.
TEST_F(FullMixerViewTest, ChannelMenuScrollsToTheChosenStrip) {
  Show(8);
  std::snprintf(MixerLabels[5], kMixerLabelBytes, "Gtr");
  // The message opens the menu only while a right-button drag has not yet been decided, so the
  // test puts the scroll into that state itself.
  FullMixer.scroll.undecided = 1;
  {
    // SendMessageA does not return while the menu is open, so the keys have to come from a driver
    // that waits for the menu to appear. "#32768" is the window class Windows uses for menus.
    WindowDriver pick([] { return FindWindowA("#32768", nullptr); },
                      [](HWND menu) {
                        // The first Down highlights the first entry, strip 0, so six presses reach
                        // strip 5.
                        for (int i = 0; i < 6; i++) PostKey(menu, VK_DOWN);
                        PostKey(menu, VK_RETURN);
                      });
    SendMessageA(Views.fullMixer, kMixerScrollChannelMenuMessage, 0, 0);
  }
  EXPECT_EQ(FullMixerView.firstVisibleStrip, 5);
  EXPECT_EQ(CurrentMixerStrip, 5);
  EXPECT_EQ(FullMixer.scroll.undecided.load(), 0) << "the end of the menu clears the undecided flag";
  // Once decided (or after a menu), the message opens nothing.
  SendMessageA(Views.fullMixer, kMixerScrollChannelMenuMessage, 0, 0);
  EXPECT_EQ(FindWindowA("#32768", nullptr), nullptr);
}

TEST_F(FullMixerViewTest, RightClickOnTheCloseBoxTogglesTheLock) {
  Show(6);
  const LPARAM close = MAKELPARAM(FullMixer.closeBox.left + 3, 5);
  SendMessageA(Views.fullMixer, WM_RBUTTONDOWN, MK_RBUTTON, close);
  SendMessageA(Views.fullMixer, WM_RBUTTONUP, 0, close);
  EXPECT_TRUE(ViewIsLocked(kViewFullMixer));
  Pump(20);
  // The title bar shows the lock image in the close box.
  const Pixel lockPixel = [] {
    const SkinBitmap& b = Skin(kSkinTitleLock);
    HDC mem = CreateCompatibleDC(nullptr);
    // The former bitmap is selected back before the context is deleted, so the skin's bitmap is
    // left free for the next drawing that selects it.
    HGDIOBJ old = SelectObject(mem, b.handle);
    COLORREF c = GetPixel(mem, b.width / 2, b.height / 2);
    SelectObject(mem, old);
    DeleteDC(mem);
    return Pixel{GetRValue(c), GetGValue(c), GetBValue(c)};
  }();
  // The lock image is drawn from the left edge of the close box and from the top of the window, so
  // its middle pixel lies half its width and height from there.
  const int cx = FullMixer.closeBox.left + Skin(kSkinTitleLock).width / 2, cy = Skin(kSkinTitleLock).height / 2;
  EXPECT_EQ(ScreenPixel(cx, cy), lockPixel);
  SendMessageA(Views.fullMixer, WM_RBUTTONDOWN, MK_RBUTTON, close);
  SendMessageA(Views.fullMixer, WM_RBUTTONUP, 0, close);
  EXPECT_FALSE(ViewIsLocked(kViewFullMixer));
  FullMixerView.locked = 0;
}

TEST_F(FullMixerViewTest, ScrollingToANewFirstStripDuringPlayResetsTheMeters) {
  Show(8);
  ChannelMeters[3].shownSmall[0] = 80;
  ScrollFullMixerTo(2);
  EXPECT_EQ(ChannelMeters[3].shownSmall[0], 80) << "stopped: the meters keep their drawing";
  CurrentEngineState = kEngineMtPlay;
  // Only the engine state differs from the scroll before it, so the cleared meter value is due to
  // playing and not to scrolling as such.
  ScrollFullMixerTo(4);
  CurrentEngineState = 0;
  EXPECT_EQ(ChannelMeters[3].shownSmall[0], 0);
}

TEST_F(FullMixerViewTest, ConsoleValuesSavedAsScreenshot) {
  const char* labels[] = {"Kick", "Snare", "Bass DI", "Vox Lead", "Gtr L", "Gtr R"};
  for (int c = 0; c < 6; c++) std::snprintf(MixerLabels[c], kMixerLabelBytes, "%s", labels[c]);
  std::snprintf(MixerLabels[24], kMixerLabelBytes, "Verb");
  std::snprintf(MixerLabels[kMixerAuxMasterLabel1], kMixerLabelBytes, "Verb Send");
  std::snprintf(MixerLabels[30], kMixerLabelBytes, "Main L R");
  const int faders[] = {320, 300, 280, 360, 240, 250, 200, 150};
  for (int c = 0; c < 8; c++) MixerParams.live[c][kInFader] = faders[c];
  MixerParams.live[1][kInMute] = 1;
  MixerParams.live[3][kInSolo] = 1;
  MixerParams.live[0][kInEqInSw] = 1;
  MixerParams.live[0][kInGateOn] = 1;
  MixerParams.live[2][kInCompOn] = 1;
  MixerParams.live[2][kInFxPreSw] = 1;
  MixerParams.live[4][kInFxPostSw] = 2;
  MixerParams.live[0][46] = MixerParams.live[3][51] = 1;   // aux sends in
  MixerParams.live[30][kOutFader] = 320;
  ReservedOutputFlags[0] = 1;
  // The values rise from row to row so that the picture shows meters of different heights. The
  // peak lines lie 10 above the bars, and the highest, 45 + 56 = 101, still stays within the scale
  // of 102.
  for (int r = 0; r < 8; r++) {
    ChannelMeters[r].shownSmall[0] = 40 + 7 * r;
    ChannelMeters[r].shownSmall[1] = 35 + 8 * r;
    ChannelMeters[r].peakLine[0][0] = 50 + 7 * r;
    ChannelMeters[r].peakLine[0][1] = 45 + 8 * r;
  }
  Show(38, 720);
  SetCurrentMixerStrip(3);
  DrawFullMixerCurrentChannelMarker(3);
  for (int r = 0; r < 8; r++) DrawMixerMeterRow(r);
  Pump(60);
  SaveScreenshot("full_mixer");
  for (int r = 0; r < 8; r++) std::memset(&ChannelMeters[r].shownSmall, 0, sizeof ChannelMeters[r].shownSmall);
}

// ---------------------------------------------------------------------------
// Sizing, stepping, scrolling

TEST_F(FullMixerViewTest, SizingSnapsToWholeStripsBetweenOneAndThirtyEight) {
  struct Case { int proposed, strips; } cases[] = {{int(2.5 * kStrip), 2}, {kStrip / 2, 1}, {50 * kStrip, 38}, {10 * kStrip, 10}};
  // The width is cut down to whole strips and held between 1 and 38: 95 pixels give 2 strips, 19
  // would give none and are raised to 1, and 1900 would give 50 and are held at 38.
  for (const Case& c : cases) EXPECT_EQ(FullMixerStripsForWidth(c.proposed), c.strips) << c.proposed;
  Show(10);
  RECT r = {0, 0, int(2.5 * kStrip) + Shell.screen.sizeFrameX2, 600};
  // WM_SIZING passes the proposed rectangle by pointer, and the window corrects it in place. The
  // frame is not part of the strips: 95 plus the frame comes back as 76 plus the frame.
  SendMessageA(Views.fullMixer, WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.right - r.left, 2 * kStrip + Shell.screen.sizeFrameX2);
  EXPECT_EQ(FullMixerView.visibleStrips, 2);
}

TEST_F(FullMixerViewTest, KeysStepPageAndJumpTheCurrentStrip) {
  Show(10);
  SendMessageA(Views.fullMixer, WM_KEYDOWN, VK_END, 0);
  // With 10 strips visible the last possible first strip is 38 - 10 = 28, and End makes the very
  // last strip, 37, the current one.
  EXPECT_EQ(FullMixerView.firstVisibleStrip, 28);
  EXPECT_EQ(CurrentMixerStrip, 37);
  SendMessageA(Views.fullMixer, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(FullMixerView.firstVisibleStrip, 0);
  EXPECT_EQ(CurrentMixerStrip, 0);
  // Page right from strip 35 with 8 visible: scrolls to 30, strip 37 current.
  Show(8);
  ScrollFullMixerTo(28);
  SetCurrentMixerStrip(35);
  // The first argument gives the direction, 1 for right, and the second asks for a whole page. A
  // page is 8 strips here, but 28 + 8 and 35 + 8 go too far, so they stop at 30 and 37.
  StepFullMixerCurrentStrip(1, 1);
  EXPECT_EQ(FullMixerView.firstVisibleStrip, 30);
  EXPECT_EQ(CurrentMixerStrip, 37);
  // One right at the last visible strip scrolls by one.
  ScrollFullMixerTo(0);
  SetCurrentMixerStrip(7);
  StepFullMixerCurrentStrip(1, 0);
  EXPECT_EQ(FullMixerView.firstVisibleStrip, 1);
  EXPECT_EQ(CurrentMixerStrip, 8);
  StepFullMixerCurrentStrip(0, 0);
  StepFullMixerCurrentStrip(0, 0);
  EXPECT_EQ(CurrentMixerStrip, 6);
  // Next and previous channel-type groups.
  ScrollFullMixerTo(3);
  HeldKeys held({VK_CONTROL, VK_SHIFT});
  SendMessageA(Views.fullMixer, WM_KEYDOWN, VK_RIGHT, 0);
  // The groups start at 0 for inputs, 24 for Rtn strips and 30 for outputs. From inside the inputs
  // the step goes to the next start and not by a fixed distance.
  EXPECT_EQ(FullMixerView.firstVisibleStrip, 24);
  EXPECT_EQ(CurrentMixerStrip, 24);
  SendMessageA(Views.fullMixer, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(FullMixerView.firstVisibleStrip, 30);
  SendMessageA(Views.fullMixer, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(FullMixerView.firstVisibleStrip, 24);
}

// Ctrl+numpad in the mixer view sets the amplitude zoom as in the
// MultiTrack: of every track-selected input track when the HotTrack's track
// is one of them.
TEST_F(FullMixerViewTest, CtrlNumpadSetsTheAmplitudeZoomOfTheSelectedTracks) {
  Show(10);
  HotTrackRow = 1;
  const int hot = MtTrackOrder[1], other = MtTrackOrder[4];
  MtAmplitudeZoom[hot] = MtAmplitudeZoom[other] = 0x800000;
  TrackSelectFlags.flag[hot] = TrackSelectFlags.flag[other] = 1;
  TrackSelectFlags.count = 2;
  {
    // Ctrl counts as held only inside this block, so it is released before the flags are put back.
    HeldKeys ctrl({VK_CONTROL});
    SendMessageA(Views.fullMixer, WM_KEYDOWN, VK_NUMPAD4, 0);
  }
  // The selection is cleared before the checks, so that a failed one leaves no selected tracks for
  // other tests.
  TrackSelectFlags.flag[hot] = TrackSelectFlags.flag[other] = 0;
  TrackSelectFlags.count = 0;
  EXPECT_EQ(MtAmplitudeZoom[hot], 0x100000);
  EXPECT_EQ(MtAmplitudeZoom[other], 0x100000) << "a selected track beside the HotTrack";
}

TEST_F(FullMixerViewTest, VerticalScrollStaysWithinTheImage) {
  Show(10, 400);
  SendMessageA(Views.fullMixer, WM_KEYDOWN, VK_DOWN, 0);
  // One Down moves the strips by 20 rows; with Ctrl held, as below, Down and Up go straight to the
  // ends.
  EXPECT_EQ(FullMixerView.verticalOffset, 20);
  HeldKeys ctrl({VK_CONTROL});
  SendMessageA(Views.fullMixer, WM_KEYDOWN, VK_DOWN, 0);
  RECT c;
  GetClientRect(Views.fullMixer, &c);
  // The furthest scroll is the strip height less the rows visible under the header, so the last
  // row of the strip stops at the bottom edge of the window and no empty space follows.
  EXPECT_EQ(FullMixerView.verticalOffset, Skin(kSkinModuleFirst).height - (c.bottom - FullStripView.headerHeight));
  SendMessageA(Views.fullMixer, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(FullMixerView.verticalOffset, 0);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// The Zoom and Wide tables

TEST(MixerStripTablesTest, ZoomAndWideTablesHoldTheRecordsOfEachType) {
  struct Case { int table; bool zone; int input, rtn, output; } cases[] = {
      {kZoomZoneTable, true, 189, 73, 50},   {kWideZoneTable, true, 188, 73, 50},
      {kZoomPaintTable, false, 134, 59, 46}, {kWidePaintTable, false, 133, 59, 46},
      {kZoomRightZoneTable, true, 0, 0, 0}};
  for (const Case& c : cases) {
    auto count = [&](int type) { return c.zone ? CountMixerZoneRecords(c.table, type) : CountMixerPaintRecords(c.table, type); };
    EXPECT_EQ(count(kMixerInput), c.input) << c.table;
    EXPECT_EQ(count(kMixerRtn), c.rtn) << c.table;
    EXPECT_EQ(count(kMixerOutput), c.output) << c.table;
  }
  // Every rectangle lies inside its strip background.
  const struct { int zone, paint, skin; } layouts[] = {{kZoomZoneTable, kZoomPaintTable, 1}, {kWideZoneTable, kWidePaintTable, 2}};
  // The first index is the layout, Zoom or Wide, and the second the strip type. A Zoom strip is 96
  // wide for each type and 4294 high; a Wide strip is 640 high, and its input width of 864 is nine
  // columns of 96. The edges of the rectangles are inclusive, so they have to stay below these
  // numbers.
  const int widths[3][3] = {{96, 96, 96}, {864, 476, 290}};
  for (const auto& l : layouts) {
    const MixerZoneTableRef z = MixerZoneTable(l.zone);
    for (int i = 0; z.records[i].type != -1; i++) {
      const MixerZoneRecord& r = z.records[i];
      EXPECT_LT(r.hitRight, widths[l.skin - 1][r.type]) << "zone " << i << " of table " << l.zone;
      EXPECT_LE(r.hitLeft, r.hitRight);
      EXPECT_LE(r.hitTop, r.hitBottom) << "zone " << i << " of table " << l.zone;
      EXPECT_LT(r.hitBottom, l.skin == 1 ? 4294 : 640) << "zone " << i << " of table " << l.zone;
    }
    const MixerPaintTableRef p = MixerPaintTable(l.paint);
    for (int i = 0; p.records[i].type != -1; i++) {
      EXPECT_LT(p.records[i].areaBottom, l.skin == 1 ? 4294 : 640) << "paint " << i << " of table " << l.paint;
      EXPECT_LT(p.records[i].areaRight, widths[l.skin - 1][p.records[i].type]);
    }
  }
}

TEST(MixerStripTablesTest, ZoomZonesAnswerWhereTheStripLayoutPutsThem) {
  // This suite has no fixture, so the test itself prepares what the zone conditions look at: the
  // live values, the engine state and the taper editing flag.
  LoadMixerParamTables();
  ResetAllMixerChannels();
  std::memcpy(MixerParams.live, MixerParams.staticMix, sizeof MixerParams.live);
  CurrentEngineState = 0;
  CustomTaperEditing = 0;
  // Several points differ only in x, because controls lie on top of larger areas. In the row of
  // 2970, x 70 is the aux fader, 54 its step zone and 50 the menu of the area around them, so the
  // order in which zones are tried matters.
  struct Case { int table, channel, x, y, parameter, handler; } cases[] = {
      {kZoomZoneTable, 0, 80, 80, kInSource, kZoneBeginKnobDrag},
      {kZoomZoneTable, 0, 20, 80, kInSource, kZoneShowOutputDeviceMenu},
      {kZoomZoneTable, 0, 60, 320, kInEq5Gain, kZoneBeginKnobDrag},
      {kZoomZoneTable, 0, 30, 320, kInEq5Gain, kZoneShowValueNameMenu},
      {kZoomZoneTable, 0, 75, 1000, kInEq5Gain, kZoneBeginFaderDrag},
      {kZoomZoneTable, 0, 50, 1460, kInGateThreshold, kZoneBeginSliderDrag},
      {kZoomZoneTable, 0, 70, 2970, 45, kZoneBeginFaderDrag},        // aux 1 level
      {kZoomZoneTable, 0, 50, 2970, -1, kZoneShowAuxMixMenu},       // the sends area around the controls
      {kZoomZoneTable, 0, 54, 2970, 45, kZoneStepControlValue},
      {kZoomZoneTable, 0, 50, 3530, kInXYPan, kZoneBeginXYPanDrag},
      {kZoomZoneTable, 0, 20, 3740, kInSolo, kZoneToggleSoloLikeSwitch},
      {kZoomZoneTable, 0, 50, 3840, kInPan, kZoneBeginSliderDrag},
      {kZoomZoneTable, 0, 40, 3910, kInLabel, kZoneEnterChannelLabel},
      {kZoomZoneTable, 0, 47, 4100, kInFader, kZoneStepControlValue},   // the taper zone is not there outside taper edit
      {kZoomZoneTable, 0, 20, 4100, kInFader, kZoneBeginFaderDrag},
      {kZoomZoneTable, 0, 60, 4100, kInMeterL, kZoneShowMeterPeakMenu},
      {kZoomZoneTable, 0, 40, 1930, kInFxPreSw, kZoneShowFxPrePatchesWindow},   // no patch: only the window zone
      {kZoomZoneTable, 24, 20, 2205, kRtnAuxMasterOut, kZoneShowOutputDeviceMenu},
      {kZoomZoneTable, 24, 60, 2500, 6, kZoneShowMeterPeakMenu},    // the aux bus meter beside the aux master fader
      {kZoomZoneTable, 31, 10, 3115, kOutDeviceAssign1, kZoneToggleOutputSwitch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "channel " << c.channel << " at " << c.x << "," << c.y);
    const MixerZoneRecord* r = FindMixerZoneRecord(c.table, c.channel, c.x, c.y);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->parameter, c.parameter);
    EXPECT_EQ(r->handler, c.handler);
  }
  // With a patch the FX switch answers; while the transport runs the source zones do not.
  MixerParams.live[0][kInFxPreSw] = 1;
  EXPECT_EQ(FindMixerZoneRecord(kZoomZoneTable, 0, 20, 1930)->handler, kZoneToggleSwitchZone);
  CurrentEngineState = kEngineMtPlay;
  // Source and output device zones are there only while the engine is stopped. The EQ zone still
  // answers, so the play state does not switch off the whole table.
  EXPECT_EQ(FindMixerZoneRecord(kZoomZoneTable, 0, 80, 80), nullptr);
  EXPECT_EQ(FindMixerZoneRecord(kZoomZoneTable, 31, 10, 3115), nullptr);
  EXPECT_EQ(FindMixerZoneRecord(kZoomZoneTable, 0, 60, 320)->parameter, kInEq5Gain);   // not stopped-only
  CurrentEngineState = 0;
  CustomTaperEditing = 1;
  // The same point gave the fader's step zone before; the taper zone takes it over only while
  // taper editing is on.
  EXPECT_EQ(FindMixerZoneRecord(kZoomZoneTable, 0, 47, 4100)->handler, kZoneBeginTaperPointDrag);
  CustomTaperEditing = 0;
  // The Wide strip holds the same controls, moved into their columns: the
  // channel fader's travel in the last input column; its key source is a
  // plain value menu that works while the transport runs.
  CurrentEngineState = kEngineMtPlay;
  // The Zoom point (20, 4100) moves to the ninth column, 8 * 96 + 20 = 788, and up to row 4100 -
  // 3700 + 24 = 424. The top of the fader's travel moves the same way, from 3995 to 319.
  const MixerZoneRecord* fader = FindMixerZoneRecord(kWideZoneTable, 0, 8 * 96 + 20, 4100 - 3700 + 24);
  ASSERT_NE(fader, nullptr);
  EXPECT_EQ(fader->parameter, kInFader);
  EXPECT_EQ(fader->drawTop, 3995 - 3700 + 24);
  int keyMenus = 0;
  for (int i = 0; WideZoneTable[i].type != -1; i++) {
    const MixerZoneRecord& w = WideZoneTable[i];
    if (w.type != kMixerInput || w.parameter != kInKeySource) continue;
    EXPECT_EQ(w.globalCondition, -1);
    keyMenus += w.handler == kZoneShowValueNameMenu;
    // The very same record has to come back, not just an equal one, which proves that no other
    // zone covers this point of the key source.
    EXPECT_EQ(FindMixerZoneRecord(kWideZoneTable, 0, w.hitLeft + 1, w.hitTop + 1), &w);
  }
  EXPECT_EQ(keyMenus, 1);
  CurrentEngineState = 0;
  MixerParams.live[0][kInFxPreSw] = 0;
}

TEST(MixerStripTablesTest, RecordsOfOneParameterStandTogetherInEveryPaintTable) {
  for (int table : {kFullPaintTable, kZoomPaintTable, kWidePaintTable}) {
    const MixerPaintTableRef t = MixerPaintTable(table);
    for (int type = 0; type < kMixerTypeCount; type++) {
      std::vector<int> runs;
      // The same walk as for the Full table: it starts from a number that no record uses, and a
      // parameter fails when it returns after another one has come between.
      int last = -2;
      for (int i = 0; i < t.capacity && t.records[i].type != -1; i++) {
        if (t.records[i].type != type || t.records[i].parameter == last) continue;
        last = t.records[i].parameter;
        for (int p : runs) EXPECT_NE(p, last) << "table " << table << " type " << type << " parameter " << last;
        runs.push_back(last);
      }
    }
  }
}

}  // namespace

namespace {

// The pixel rules of the painters, and values from a damaged file held to the travel.
TEST(MixerPainterRulesTest, PositionsFollowTheValueAndStayOnTheTravel) {
  MixerPaintRecord eq = {};
  eq.placeTop = 966;
  eq.placeBottom = 966 + 90;
  eq.minimum = 0;
  eq.maximum = 60;
  // The column has 90 pixels for 60 steps, or 1.5 for each, so 30 puts the bar 45 above the
  // bottom, at row 1011.
  EXPECT_EQ(EqBarTop(eq, 30), eq.placeBottom - 45);   // 0 dB on a 90-pixel column: the middle
  EXPECT_EQ(EqBarTop(eq, 0), eq.placeBottom);
  EXPECT_EQ(EqBarTop(eq, 999), EqBarTop(eq, 60));     // damaged value: the top, not above the column
  MixerPaintRecord slider = {};
  slider.placeLeft = 10;
  slider.placeRight = 74;
  slider.minimum = 0;
  slider.maximum = 320;
  EXPECT_EQ(SliderKnobX(slider, 320), 74);
  // The step is worked out in whole thousandths of a pixel: 64 * 1000 / 320 = 200, times 160 is 32
  // pixels, so the knob stands at 42. Changing the order of the divisions would change the
  // rounding.
  EXPECT_EQ(SliderKnobX(slider, 160), 10 + (64 * 1000 / 320) * 160 / 1000);
  EXPECT_EQ(SliderKnobX(slider, -50), 10);
  MixerPaintRecord pad = {};
  pad.placeLeft = 12;
  pad.placeTop = 3499;
  pad.placeRight = 73;
  pad.placeBottom = 3563;
  pad.minimum = 0;
  pad.maximum = 0x1400140;
  // Both coordinates are packed into one number, 16 bits each: 0x1400140 is 320 and 320, and
  // 0xA000A0 is 160 and 160, half of each range. The vertical one grows upwards from placeBottom.
  const POINT centre = XYPointerPosition(pad, 0xA000A0), corner = XYPointerPosition(pad, 0x1400140);
  EXPECT_EQ(centre.x, 12 + (61 * 1000 / 320) * 160 / 1000);
  EXPECT_EQ(centre.y, 3563 - (64 * 1000 / 320) * 160 / 1000);
  // By the truncated step alone, 61 * 1000 / 320 = 190, the maximum would end at 12 + 60 = 72. The
  // far edge has to be reached exactly, so 73 is expected.
  EXPECT_EQ(corner.x, 73);
  EXPECT_EQ(corner.y, 3499);
  MixerPaintTarget fader = {};
  fader.type = kMixerInput;
  fader.record.parameter = kInFader;
  fader.record.placeTop = 470;
  fader.record.placeBottom = 569;
  fader.record.maximum = 400;
  EXPECT_EQ(FaderKnobY(fader, 400), 470);
  EXPECT_EQ(FaderKnobY(fader, 0), 569);
  // Values outside 0 to 400 are held at the nearer end of the travel, so the knob is never drawn
  // outside its slot.
  EXPECT_EQ(FaderKnobY(fader, 5000), 470);
  EXPECT_EQ(FaderKnobY(fader, -7), 569);
}

}  // namespace
