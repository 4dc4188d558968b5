// The Zoom, Exploded and Wide mixer windows under Xvfb: the section keys
// follow the section tables of each channel type, the Wide mixer changes
// channel with its keys and its wheel, the Exploded mixer closes on a plain
// right click (not with the left button held) and keeps its one-strip width, and the Zoom mixer snaps its
// width to whole strips and composes the strips a resize brings on show.
#include <gtest/gtest.h>
#include <algorithm>
#include <windows.h>
#include <cstdio>
#include <cstring>
#include "editing/mt_mixer_links.h"
#include "engine/channel_meters.h"
#include "engine/engine_state.h"
#include "mixer/exploded_mixer_view.h"
#include "mixer/full_mixer_view.h"
#include "mixer/mixer_meter_drawing.h"
#include "editing/editing_services.h"
#include "editing/multitrack_view.h"
#include "mixer/mixer_services.h"
#include "mixer/mixer_view_frame.h"
#include "mixer/strip_order_and_solo.h"
#include "mixer/wide_mixer_view.h"
#include "mixer/strip_zone_handlers.h"
#include "mixer/zoom_mixer_view.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/view_windows.h"
#include "tests/support/message_pump.h"
#include "tests/support/mixer_view_test_setup.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

namespace {

TEST(MixerSections, PageKeysFollowTheSectionsOfEachType) {
  struct Case { int type, scroll, visible; bool next; int expected; } cases[] = {
      {kMixerInput, 400, 600, true, 1168 - 600},    // bottom at 1000: 1168 at the bottom
      {kMixerInput, 400, 600, false, 0},            // 240 - 600 < 0: the top
      {kMixerInput, 1500, 600, false, 2026 - 600},  // bottom at 2100
      {kMixerInput, 3694, 600, true, -1},           // at the image's end: nothing
      {kMixerInput, 3000, 600, true, 3945 - 600},   // bottom at 3600
      {kMixerInput, 3400, 600, true, 4293 - 600},   // bottom at 4000: the last section
      {kMixerRtn, 0, 600, false, 2356 - 600},       // never above the first Rtn section
      {kMixerRtn, 1000, 600, true, 2356 - 600},
      {kMixerOutput, 0, 600, true, 3090 - 600},
      {kMixerOutput, 3694, 600, false, 4293 - 600},
      {kMixerOutput, -600, 600, false, -1},         // bottom at 0: nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(MixerSectionScroll(c.type, c.scroll, c.visible, 4294, c.next), c.expected)
        << c.type << " " << c.scroll << " " << c.next;
}


struct MixerViewsTest : ::testing::Test {
  static void SetUpTestSuite() {
    PrepareMixerViewProcess();
    ASSERT_NE(Skin(kSkinModuleFirst).handle, nullptr);
  }
  void SetUp() override {
    ResetSessionTables();
    CurrentEngineState = 0;
    LoadMixerParamTables();
    ResetAllMixerChannels();
    std::memcpy(MixerParams.live, MixerParams.staticMix, sizeof MixerParams.live);
    ResetMixerChannelOrder();
    CurrentMixerStrip = 0;
    ZoomMixerView = ExplodedMixerView = WideMixerView = MixerViewState{};
    ASSERT_EQ(CreateZoomMixerWindow(), 0);
    ASSERT_EQ(CreateExplodedMixerWindow(), 0);
    ASSERT_EQ(CreateWideMixerWindow(), 0);
  }
  void TearDown() override {
    DestroyWideMixerWindow();
    DestroyExplodedMixerWindow();
    DestroyZoomMixerWindow();
    Pump(20);
  }
  // A right press held past 200 ms: the hold timer fires with the button down.
  static void HoldRightButton(HWND w, LPARAM at) {
    POINT p = MixerPointOf(at);
    ClientToScreen(w, &p);
    SetCursorPos(p.x, p.y);   // the press happens where the cursor is
    SendMessageA(w, WM_RBUTTONDOWN, MK_RBUTTON, at);
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_RBUTTON] = 0x80;
    SetKeyboardState(state);
    SendMessageA(w, WM_TIMER, kMixerRightHoldTimer, 0);
    state[VK_RBUTTON] = 0;
    SetKeyboardState(state);
  }
  // The Full mixer (8 strips) and the Zoom mixer (4 strips) on screen, and the
  // Exploded mixer on input 1; the Full mixer's window.
  static HWND ShowFullZoomAndExplodedMixers() {
    if (CreateFullMixerWindow() != 0) return nullptr;
    SetWindowPos(Views.fullMixer, nullptr, 0, 0, 8 * FullStripView.stripWidth + Shell.screen.sizeFrameX2, 650,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SetWindowPos(Views.zoomMixer, nullptr, 0, 0, 4 * ZoomStripView.stripWidth + Shell.screen.sizeFrameX2, 700,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ShowExplodedMixerForChannel(0, 1);
    return Views.fullMixer;
  }
  static void Key(HWND w, WPARAM key, bool ctrl = false, bool shift = false) {
    BYTE state[256];
    GetKeyboardState(state);
    BYTE saved[256];
    std::memcpy(saved, state, sizeof saved);
    state[VK_CONTROL] = ctrl ? 0x80 : 0;
    state[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(state);
    SendMessageA(w, WM_KEYDOWN, key, 0);
    SetKeyboardState(saved);
  }
};

TEST_F(MixerViewsTest, WideMixerChangesChannelWithItsKeys) {
  HWND w = Views.wideMixer;
  ShowWindow(w, SW_SHOWNA);
  Key(w, VK_RIGHT);
  EXPECT_EQ(WideMixerView.shownSlot, 1);
  EXPECT_EQ(CurrentMixerStrip, 1);
  Key(w, VK_RIGHT, false, true);   // Shift + Right steps one, like Right
  EXPECT_EQ(WideMixerView.shownSlot, 2);
  Key(w, VK_RIGHT, true, true);    // next channel-type group
  EXPECT_EQ(WideMixerView.shownSlot, 24);
  Key(w, VK_RIGHT, true, true);
  EXPECT_EQ(WideMixerView.shownSlot, 30);
  Key(w, VK_RIGHT, true);          // Ctrl: the last channel
  EXPECT_EQ(WideMixerView.shownSlot, 37);
  Key(w, VK_RIGHT);
  EXPECT_EQ(WideMixerView.shownSlot, 37);   // nothing past the last
  Key(w, VK_LEFT, true, true);
  EXPECT_EQ(WideMixerView.shownSlot, 30);
  Key(w, VK_HOME);
  EXPECT_EQ(WideMixerView.shownSlot, 0);
  SendMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);   // backward: next
  EXPECT_EQ(WideMixerView.shownSlot, 1);
  // Its strip is the shown channel's module: an output's is narrower than an input's.
  EXPECT_EQ(WideStripView.stripWidth, Skin(MixerStripBackground(2, kMixerInput)).width);
  Key(w, VK_END);
  EXPECT_EQ(WideStripView.stripWidth, Skin(MixerStripBackground(2, kMixerOutput)).width);
  // Fixed size.
  RECT before, after;
  GetWindowRect(w, &before);
  SetWindowPos(w, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(w, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  // A layout recall with a short rectangle low on the screen: the window is
  // as tall as its module, moved up to stay on the screen.
  const int screen = GetSystemMetrics(SM_CYSCREEN);
  RecallWideMixerLayout(RECT{10, screen - 300, 610, screen - 10}, true, 0, false);
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(client.bottom, WideStripView.headerHeight + WideStripView.imageHeight);
  GetWindowRect(w, &after);
  EXPECT_LE(after.bottom, screen);
}

TEST_F(MixerViewsTest, ExplodedMixerClosesOnAPlainRightClickAndShowsTheChosenChannel) {
  HWND e = Views.explodedMixer;
  ShowExplodedMixerForChannel(kFirstRtnTrack + 2, 1);
  EXPECT_TRUE(IsWindowVisible(e));
  EXPECT_EQ(ExplodedMixerView.shownSlot, kFirstRtnTrack + 2);
  const LPARAM inStrip = MAKELPARAM(40, ExplodedStripView.headerHeight + 100);
  SendMessageA(e, WM_RBUTTONDOWN, MK_RBUTTON | MK_LBUTTON, inStrip);
  SendMessageA(e, WM_RBUTTONUP, MK_LBUTTON, inStrip);   // with the left button held: nothing
  EXPECT_TRUE(IsWindowVisible(e));
  SendMessageA(e, WM_RBUTTONDOWN, MK_RBUTTON, inStrip);
  SendMessageA(e, WM_RBUTTONUP, 0, inStrip);
  EXPECT_FALSE(IsWindowVisible(e));
  RECT r;
  GetWindowRect(e, &r);
  SetWindowPos(e, nullptr, 0, 0, 400, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT after;
  GetWindowRect(e, &after);
  EXPECT_EQ(after.right - after.left, r.right - r.left);   // one strip wide
}

TEST_F(MixerViewsTest, ZoomMixerSnapsToWholeStripsAndComposesTheStripsAResizeShows) {
  HWND z = Views.zoomMixer;
  const int strip = ZoomStripView.stripWidth;
  RECT r = {0, 0, strip * 5 / 2 + Shell.screen.sizeFrameX2, 700};
  SendMessageA(z, WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.right - r.left, 2 * strip + Shell.screen.sizeFrameX2);
  SetWindowPos(z, nullptr, 0, 0, 1 * strip + Shell.screen.sizeFrameX2, 700, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetWindowPos(z, nullptr, 0, 0, 4 * strip + Shell.screen.sizeFrameX2, 700, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(ZoomMixerView.visibleStrips, 4);
  // The fourth strip's background is in the image (the section header band at y 0 .. 240).
  GdiFlush();
  DIBSECTION d = {};
  GetObjectA(ZoomStripView.stripImage, sizeof d, &d);
  const SkinBitmap& bg = Skin(MixerStripBackground(1, kMixerInput));
  DIBSECTION b = {};
  GetObjectA(bg.handle, sizeof b, &b);
  auto pixel = [](const DIBSECTION& s, int x, int y) {
    const uint8_t* p = static_cast<const uint8_t*>(s.dsBm.bmBits) + size_t(s.dsBm.bmHeight - 1 - y) * s.dsBm.bmWidthBytes + x * 3;
    return p[0] | p[1] << 8 | p[2] << 16;
  };
  EXPECT_EQ(pixel(d, 3 * strip + 2, 5), pixel(b, 2, 5));
  // Page Down on an input strip moves to the next section.
  ZoomMixerView.verticalOffset = 0;
  const int area = ZoomMixer.client.bottom - ZoomStripView.headerHeight;
  SendMessageA(z, WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(ZoomMixerView.verticalOffset, MixerSectionScroll(kMixerInput, 0, area, ZoomStripView.imageHeight, true));
}

TEST_F(MixerViewsTest, RightButtonHoldRateScrollsTheExplodedMixerThroughTheDragPass) {
  HWND e = Views.explodedMixer;
  ShowWindow(e, SW_SHOWNA);
  ExplodedMixerView.verticalOffset = 1000;
  const LPARAM at = MAKELPARAM(40, ExplodedStripView.headerHeight + 100);
  HoldRightButton(e, at);
  ASSERT_EQ(ExplodedMixer.scroll.active.load(), 1);
  POINT start = ExplodedMixer.scroll.start;
  ClipCursor(nullptr);
  SetCursorPos(start.x, start.y + 30);
  TrackExplodedMixerVerticalScroll();   // one pass of the drag-follower thread
  EXPECT_EQ(ExplodedMixerView.verticalOffset, 1030);
  SetCursorPos(start.x, start.y - 50);
  TrackExplodedMixerVerticalScroll();
  EXPECT_EQ(ExplodedMixerView.verticalOffset, 980);
  SendMessageA(e, WM_RBUTTONUP, 0, at);
  EXPECT_EQ(ExplodedMixer.scroll.active.load(), 0);
  EXPECT_TRUE(IsWindowVisible(e));   // ending a scroll does not close the window
  TrackExplodedMixerVerticalScroll();
  EXPECT_EQ(ExplodedMixerView.verticalOffset, 980);
}

// A right press held 200 ms and moved 5 pixels sideways opens the channel
// menu at the cursor: left of it after a move to the left, right of it after
// a move to the right; the choice scrolls to the strip and makes it current.
TEST_F(MixerViewsTest, ZoomMixerHoldAndSidewaysMoveOpensTheChannelMenuOnTheSideOfTheMove) {
  HWND z = Views.zoomMixer;
  SetWindowPos(z, nullptr, 0, 0, 4 * ZoomStripView.stripWidth + Shell.screen.sizeFrameX2, 700,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  static int checked;
  static UINT align;
  static POINT at;
  UINT (*saved)(HMENU, int, int, HWND, UINT) = MixerTrackPopupMenu;
  MixerTrackPopupMenu = [](HMENU menu, int x, int y, HWND, UINT a) -> UINT {
    for (int i = 0; i < GetMenuItemCount(menu); i++)
      if (GetMenuState(menu, i, MF_BYPOSITION) & MF_CHECKED) checked = i;
    align = a;
    at = POINT{x, y};
    return 10000 + 20;
  };
  struct Case { int dx; UINT align; } cases[] = {{-6, TPM_RIGHTALIGN}, {6, TPM_LEFTALIGN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    CurrentMixerStrip = 0;
    ScrollZoomMixerTo(0);
    checked = -1;
    align = 99;
    const LPARAM press = MAKELPARAM(140, ZoomStripView.headerHeight + 100);
    HoldRightButton(z, press);
    ASSERT_EQ(ZoomMixer.scroll.undecided.load(), 1);
    POINT start = ZoomMixer.scroll.start;
    ClipCursor(nullptr);
    SetCursorPos(start.x + c.dx, start.y);
    DetectZoomMixerHorizontalDrag();   // the drag-follower's pass: sideways
    Pump(50);
    EXPECT_EQ(checked, 0);             // the current strip is checked
    EXPECT_EQ(align, c.align);
    EXPECT_EQ(at.x, start.x + c.dx);
    EXPECT_EQ(CurrentMixerStrip, 20);
    EXPECT_EQ(ZoomMixerView.firstVisibleStrip, 20);
    EXPECT_EQ(ZoomMixer.scroll.active.load(), 0);
    SendMessageA(z, WM_RBUTTONUP, 0, press);
    EXPECT_EQ(CurrentEngineState.load(), 0) << "the release after a hold is no click: play does not start";
  }
  MixerTrackPopupMenu = saved;
}

}  // namespace

// The data-type filter's scroll: the Zoom and Exploded mixers showing the
// channel bring the parameter's control 100 rows below their top; a view
// that does not show the channel stays.
TEST_F(MixerViewsTest, ScrollToAParameterBringsItsControlNearTheTopOfTheViewsShowingTheChannel) {
  EXPECT_EQ(MixerControlRow(kMixerInput, 0), 78);
  EXPECT_EQ(MixerControlRow(kMixerInput, kInPan), 3825);
  EXPECT_EQ(MixerControlRow(kMixerInput, kInFader), 3976);
  HWND z = Views.zoomMixer;
  SetWindowPos(z, nullptr, 0, 0, 4 * ZoomStripView.stripWidth + Shell.screen.sizeFrameX2, 700,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  ShowExplodedMixerForChannel(2, 1);
  ZoomMixerView.verticalOffset = ExplodedMixerView.verticalOffset = 0;
  const int row = MixerControlRow(kMixerInput, kInPan);
  ScrollMixersToParameter(kInPan, kMixerInput, 2);
  auto heldTo = [row](int imageHeight, int areaHeight) { return std::min(row - 100, std::max(0, imageHeight - areaHeight)); };
  EXPECT_EQ(ZoomMixerView.verticalOffset,
            heldTo(ZoomStripView.imageHeight, ZoomMixer.client.bottom - ZoomStripView.headerHeight));
  EXPECT_EQ(ExplodedMixerView.verticalOffset,
            heldTo(ExplodedStripView.imageHeight, ExplodedMixer.client.bottom - ExplodedStripView.headerHeight));
  ZoomMixerView.verticalOffset = ExplodedMixerView.verticalOffset = 0;
  ScrollMixersToParameter(kInPan, kMixerInput, 20);   // neither view shows channel 21
  ScrollMixersToParameter(kInPan, kMixerInput, -1);
  EXPECT_EQ(ZoomMixerView.verticalOffset, 0);
  EXPECT_EQ(ExplodedMixerView.verticalOffset, 0);
}

// A press on the Wide and Exploded mixers' name bands is one selection step
// on the shown strip: its flag toggles and its header shows inverted.
TEST_F(MixerViewsTest, ANameBandPressSelectsTheShownStripAndAnotherDeselectsIt) {
  std::memset(MixerSelection.selected, 0, sizeof MixerSelection.selected);
  MixerSelection.count = 0;
  ShowExplodedMixerForChannel(5, 1);
  HWND e = Views.explodedMixer;
  ASSERT_TRUE(IsWindowVisible(e));
  const int title = SkinMetrics.viewTitleHeight > 0 ? SkinMetrics.viewTitleHeight : 18;
  const LPARAM band = MAKELPARAM(20, (title + ExplodedStripView.headerHeight) / 2);
  SendMessageA(e, WM_LBUTTONDOWN, MK_LBUTTON, band);
  SendMessageA(e, WM_LBUTTONUP, 0, band);
  EXPECT_EQ(MixerSelection.selected[MixerStripOrder[5]], 1);
  EXPECT_EQ(MixerSelection.count, 1);
  EXPECT_EQ(CurrentMixerStrip, 5);
  SendMessageA(e, WM_LBUTTONDOWN, MK_LBUTTON, band);
  SendMessageA(e, WM_LBUTTONUP, 0, band);
  EXPECT_EQ(MixerSelection.count, 0);
}

// The keys the mixer views share with the MultiTrack reach it from each
// view: A switches Automation Mode, Shift+A Disable Automation.
TEST_F(MixerViewsTest, TheAutomationKeysWorkFromEveryMixerView) {
  for (HWND w : {Views.zoomMixer, Views.explodedMixer, Views.wideMixer}) {
    SCOPED_TRACE(w == Views.zoomMixer ? "Zoom" : w == Views.explodedMixer ? "Exploded" : "Wide");
    AutomationMode = AutomationWriteEnabled = 0;
    Key(w, 'A');
    EXPECT_EQ(AutomationMode, 1);
    Key(w, 'A');
    EXPECT_EQ(AutomationMode, 0);
    Key(w, 'A', false, true);
    EXPECT_EQ(DisableAutomation, 1);
    Key(w, 'A', false, true);
    EXPECT_EQ(DisableAutomation, 0);
  }
}

// The client area of every mixer view shows "LiveModeCursor" while Live
// Input runs and "SelectedChanCursor" while strips are selected (a name-band
// press selects one); elsewhere the class cursor; a vertical scroll drag
// shows "VScrollCursor".
TEST_F(MixerViewsTest, EveryViewShowsTheLiveInputAndSelectedChannelCursors) {
  ASSERT_EQ(CreateFullMixerWindow(), 0);
  const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW), live = LoadCursorA(nullptr, IDC_CROSS),
                selected = LoadCursorA(nullptr, IDC_HAND), vertical = LoadCursorA(nullptr, IDC_SIZENS);
  HCURSOR saved[kCursorCount];
  std::memcpy(saved, Shell.cursors, sizeof saved);
  Shell.cursors[kCursorLiveMode] = live;
  Shell.cursors[kCursorSelectedChan] = selected;
  Shell.cursors[kCursorVScroll] = vertical;
  auto cursorOver = [](HWND w) {
    SetCursor(nullptr);
    SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  };
  ShowExplodedMixerForChannel(3, 1);
  const int title = SkinMetrics.viewTitleHeight > 0 ? SkinMetrics.viewTitleHeight : 18;
  const LPARAM band = MAKELPARAM(20, (title + ExplodedStripView.headerHeight) / 2);
  for (HWND w : {Views.fullMixer, Views.zoomMixer, Views.explodedMixer, Views.wideMixer}) {
    SCOPED_TRACE(w == Views.fullMixer ? "Full" : w == Views.zoomMixer ? "Zoom" : w == Views.explodedMixer ? "Exploded" : "Wide");
    EXPECT_EQ(cursorOver(w), arrow);
    CurrentEngineState = kEngineLiveInput;
    EXPECT_EQ(cursorOver(w), live);
    CurrentEngineState = 0;
    SendMessageA(Views.explodedMixer, WM_LBUTTONDOWN, MK_LBUTTON, band);   // selects the shown strip
    SendMessageA(Views.explodedMixer, WM_LBUTTONUP, 0, band);
    ASSERT_EQ(MixerSelection.count, 1);
    EXPECT_EQ(cursorOver(w), selected);
    ClearMixerStripSelection();
    EXPECT_EQ(cursorOver(w), arrow);
  }
  // The Exploded mixer's right-button hold scrolls vertically at once.
  HoldRightButton(Views.explodedMixer, MAKELPARAM(40, ExplodedStripView.headerHeight + 100));
  ClipCursor(nullptr);
  EXPECT_EQ(cursorOver(Views.explodedMixer), vertical);
  EndExplodedMixerScroll();
  std::memcpy(Shell.cursors, saved, sizeof saved);
  DestroyFullMixerWindow();
}

// The Wide mixer's right press held 200 ms opens its channel menu at once,
// right of the cursor; the choice is shown and the release is no click.
TEST_F(MixerViewsTest, WideMixerRightHoldOpensTheChannelMenuWhileHeld) {
  HWND w = Views.wideMixer;
  ShowWindow(w, SW_SHOWNA);
  static UINT align;
  static int checked;
  UINT (*saved)(HMENU, int, int, HWND, UINT) = MixerTrackPopupMenu;
  MixerTrackPopupMenu = [](HMENU menu, int, int, HWND, UINT a) -> UINT {
    for (int i = 0; i < GetMenuItemCount(menu); i++)
      if (GetMenuState(menu, i, MF_BYPOSITION) & MF_CHECKED) checked = i;
    align = a;
    return 10000 + 26;
  };
  align = 99;
  checked = -1;
  const LPARAM at = MAKELPARAM(200, WideStripView.headerHeight + 100);
  HoldRightButton(w, at);
  EXPECT_EQ(align, UINT(TPM_LEFTALIGN));
  EXPECT_EQ(checked, 0);
  EXPECT_EQ(WideMixerView.shownSlot, 26);
  EXPECT_EQ(CurrentMixerStrip, 26);
  SendMessageA(w, WM_RBUTTONUP, 0, at);
  EXPECT_EQ(CurrentEngineState.load(), 0);
  MixerTrackPopupMenu = saved;
}

// The Zoom mixer: a press with no zone in the right edge band steps the
// current strip (scrolling at the last visible one), and Ctrl+Shift+Right
// and Left jump between the channel-type groups.
TEST_F(MixerViewsTest, ZoomMixerStepsAtItsEdgesAndJumpsByGroup) {
  HWND z = Views.zoomMixer;
  SetWindowPos(z, nullptr, 0, 0, 4 * ZoomStripView.stripWidth + Shell.screen.sizeFrameX2, 700,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  ZoomMixerView.verticalOffset = 0;
  SetCurrentMixerStrip(3);
  const LPARAM edge = MAKELPARAM(ZoomMixer.client.right - 3, ZoomStripView.headerHeight + 5);   // above every zone
  SendMessageA(z, WM_LBUTTONDOWN, MK_LBUTTON, edge);
  SendMessageA(z, WM_LBUTTONUP, 0, edge);
  EXPECT_EQ(CurrentMixerStrip, 4);
  EXPECT_EQ(ZoomMixerView.firstVisibleStrip, 1);
  const LPARAM middle = MAKELPARAM(ZoomMixer.client.right / 2, ZoomStripView.headerHeight + 5);
  SendMessageA(z, WM_LBUTTONDOWN, MK_LBUTTON, middle);   // no band: the clicked strip becomes current, no step
  SendMessageA(z, WM_LBUTTONUP, 0, middle);
  EXPECT_EQ(CurrentMixerStrip, 3);
  EXPECT_EQ(ZoomMixerView.firstVisibleStrip, 1);
  Key(z, VK_RIGHT, true, true);
  EXPECT_EQ(ZoomMixerView.firstVisibleStrip, 24);
  EXPECT_EQ(CurrentMixerStrip, 24);
  Key(z, VK_RIGHT, true, true);
  EXPECT_EQ(ZoomMixerView.firstVisibleStrip, 30);
  Key(z, VK_LEFT, true, true);
  EXPECT_EQ(ZoomMixerView.firstVisibleStrip, 24);
  Key(z, VK_LEFT, true, true);
  EXPECT_EQ(ZoomMixerView.firstVisibleStrip, 0);
  EXPECT_EQ(CurrentMixerStrip, 0);
}

// The right button's release ends a left-button hold of the strip area, as
// in the Full mixer: with the left button still down, a move into the edge
// band steps no strip.
TEST_F(MixerViewsTest, ARightClickEndsTheZoomMixersLeftButtonHold) {
  HWND z = Views.zoomMixer;
  SetWindowPos(z, nullptr, 0, 0, 4 * ZoomStripView.stripWidth + Shell.screen.sizeFrameX2, 700,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  ZoomMixerView.verticalOffset = 0;
  const LPARAM middle = MAKELPARAM(ZoomMixer.client.right / 2, ZoomStripView.headerHeight + 5);   // no zone
  SendMessageA(z, WM_LBUTTONDOWN, MK_LBUTTON, middle);
  ASSERT_EQ(ZoomMixer.holdFlag, 1);
  const int current = CurrentMixerStrip, first = ZoomMixerView.firstVisibleStrip;
  SendMessageA(z, WM_RBUTTONDOWN, MK_RBUTTON | MK_LBUTTON, middle);
  SendMessageA(z, WM_RBUTTONUP, MK_LBUTTON, middle);   // with the left button down: no click action
  EXPECT_EQ(ZoomMixer.holdFlag, 0);
  const LPARAM edge = MAKELPARAM(ZoomMixer.client.right - 3, ZoomStripView.headerHeight + 5);
  SendMessageA(z, WM_MOUSEMOVE, MK_LBUTTON, edge);
  EXPECT_EQ(CurrentMixerStrip, current);
  EXPECT_EQ(ZoomMixerView.firstVisibleStrip, first);
  SendMessageA(z, WM_LBUTTONUP, 0, edge);
}

// A current-strip change from the Full mixer: with the Full-Zoom link the
// Zoom mixer scrolls just enough to show it (not while locked), and the
// Exploded mixer on screen shows its channel.
TEST_F(MixerViewsTest, TheFullMixerBringsTheZoomAndExplodedMixersToItsCurrentStrip) {
  HWND f = ShowFullZoomAndExplodedMixers();
  ASSERT_NE(f, nullptr);
  const int32_t savedLink = Prefs.navLink3;
  Prefs.navLink3 = 1;
  Key(f, VK_END);
  SendMessageA(f, WM_KEYUP, VK_END, 0);   // the follow-up runs on the release
  EXPECT_EQ(CurrentMixerStrip, 37);
  EXPECT_EQ(ZoomMixerView.firstVisibleStrip, 34);
  EXPECT_EQ(ExplodedMixerView.shownSlot, 37);
  ZoomMixerView.locked = 1;
  Key(f, VK_HOME);
  SendMessageA(f, WM_KEYUP, VK_HOME, 0);
  EXPECT_EQ(ZoomMixerView.firstVisibleStrip, 34) << "a locked Zoom mixer stays";
  EXPECT_EQ(ExplodedMixerView.shownSlot, 0);
  ZoomMixerView.locked = 0;
  // Ctrl + right click on the Zoom mixer's fourth strip makes it the Full
  // mixer's first strip and focuses the Full mixer.
  const LPARAM fourth = MAKELPARAM(3 * ZoomStripView.stripWidth + 40, ZoomStripView.headerHeight + 100);
  SendMessageA(Views.zoomMixer, WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, fourth);
  SendMessageA(Views.zoomMixer, WM_RBUTTONUP, MK_CONTROL, fourth);
  EXPECT_EQ(CurrentMixerStrip, 37);
  EXPECT_EQ(FullMixerView.firstVisibleStrip, 30) << "as far as eight strips from the last go";
  EXPECT_EQ(Shell.focusedView, f);
  Prefs.navLink3 = savedLink;
  DestroyFullMixerWindow();
}

// A click on a section band of the Full mixer scrolls the visible Zoom and
// Exploded mixers so that the section sits at the bottom of their strip
// areas, and the Exploded mixer shows the channel.
TEST_F(MixerViewsTest, AFullMixerSectionBandScrollsTheZoomAndExplodedMixersToItsSection) {
  HWND f = ShowFullZoomAndExplodedMixers();
  ASSERT_NE(f, nullptr);
  Pump(20);
  auto press = [&](int slot, int y) {
    const LPARAM at = MAKELPARAM(slot * FullStripView.stripWidth + 10, FullStripView.headerHeight + y);
    SendMessageA(f, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(f, WM_LBUTTONUP, 0, at);
  };
  RECT zoom, exploded;
  GetClientRect(Views.zoomMixer, &zoom);
  GetClientRect(Views.explodedMixer, &exploded);
  const int zoomArea = zoom.bottom - ZoomStripView.headerHeight;
  const int explodedArea = exploded.bottom - ExplodedStripView.headerHeight;
  ASSERT_LT(zoomArea, 3433);
  ASSERT_LT(explodedArea, 3433);
  press(3, 150);   // input 4's dynamics band: Zoom strip y 3433
  EXPECT_EQ(CurrentMixerStrip, 3);
  EXPECT_EQ(ZoomMixerView.verticalOffset, 3433 - zoomArea);
  EXPECT_EQ(ExplodedMixerView.verticalOffset, 3433 - explodedArea);
  EXPECT_EQ(ExplodedMixerView.shownSlot, 3);
  press(2, 10);    // the input band at the top: y 240, the strips' tops shown
  EXPECT_EQ(ZoomMixerView.verticalOffset, 0);
  EXPECT_EQ(ExplodedMixerView.verticalOffset, 0);
  EXPECT_EQ(ExplodedMixerView.shownSlot, 2);
  DestroyFullMixerWindow();
}

// An input row's gain-reduction bar shows in the Zoom, Exploded and Wide
// strips of its channel: the lit image from the well's top down by the bar's
// length, the strip background below it; the well lies clear of every zone
// and paint record of the input strip.
TEST_F(MixerViewsTest, GainReductionBarShowsInTheZoomExplodedAndWideStrips) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "Wide" : "Zoom");
    const RECT g = MixerGainReductionWell(wide);
    EXPECT_EQ(g.right - g.left + 1, Skin(SkinIndex("Mixer_Z_Meter_Dyn_GR")).width);
    auto clear = [&g](int type, int l, int t, int r, int b) {
      return type != kMixerInput || r < g.left || l > g.right || b < g.top || t > g.bottom;
    };
    const MixerZoneTableRef zones = MixerZoneTable(wide ? kWideZoneTable : kZoomZoneTable);
    for (int i = 0; zones.records[i].type != -1; i++) {
      const MixerZoneRecord& r = zones.records[i];
      if (r.parameter == -1 && r.handler == kZoneShowAuxMixMenu) continue;   // the sends area spans its section
      EXPECT_TRUE(clear(r.type, r.hitLeft, r.hitTop, r.hitRight, r.hitBottom)) << "zone " << i << " parameter " << r.parameter;
    }
    const MixerPaintTableRef paints = MixerPaintTable(wide ? kWidePaintTable : kZoomPaintTable);
    for (int i = 0; paints.records[i].type != -1; i++) {
      const MixerPaintRecord& r = paints.records[i];
      EXPECT_TRUE(clear(r.type, r.areaLeft, r.areaTop, r.areaRight, r.areaBottom)) << "paint " << i << " parameter " << r.parameter;
    }
  }
  const int32_t savedMeters = Working.explodedMixerMeters;
  Working.explodedMixerMeters = 1;
  SetWindowPos(Views.zoomMixer, nullptr, 0, 0, 4 * ZoomStripView.stripWidth + Shell.screen.sizeFrameX2, 700,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  ShowExplodedMixerForChannel(0, 1);
  ShowWindow(Views.wideMixer, SW_SHOWNA);
  GainReductionMeters[0].lastBar = 40;
  DrawMixerGainReductionRow(0);
  const SkinBitmap& lit = Skin(SkinIndex("Mixer_Z_Meter_Dyn_GR"));
  auto pixel = [](HBITMAP bitmap, int x, int y) {
    GdiFlush();
    DIBSECTION d = {};
    GetObjectA(bitmap, sizeof d, &d);
    const uint8_t* p = static_cast<const uint8_t*>(d.dsBm.bmBits) + size_t(d.dsBm.bmHeight - 1 - y) * d.dsBm.bmWidthBytes + x * 3;
    return p[0] | p[1] << 8 | p[2] << 16;
  };
  for (MixerStripView* v : {&ZoomStripView, &ExplodedStripView, &WideStripView}) {
    SCOPED_TRACE(v == &ZoomStripView ? "Zoom" : v == &ExplodedStripView ? "Exploded" : "Wide");
    const RECT g = MixerGainReductionWell(v == &WideStripView);
    const HBITMAP background = Skin(v->background[kMixerInput]).handle;
    EXPECT_EQ(pixel(v->stripImage, g.left + 2, g.top + 30), pixel(lit.handle, 2, 30));   // lit
    EXPECT_EQ(pixel(v->stripImage, g.left + 2, g.top + 60), pixel(background, g.left + 2, g.top + 60));   // below the bar
  }
  GainReductionMeters[0].lastBar = 0;
  DrawMixerGainReductionRow(0);
  EXPECT_EQ(pixel(ZoomStripView.stripImage, 86, 1766), pixel(Skin(ZoomStripView.background[kMixerInput]).handle, 86, 1766));
  Working.explodedMixerMeters = savedMeters;
}

// The Exploded mixer's Left and Right keys move the HotTrack; the mixers
// follow it when the key is released (key repeat does not scroll them on
// every row), a wheel step at once.
TEST_F(MixerViewsTest, ExplodedMixerFollowsTheHotTrackOnTheKeysRelease) {
  HWND e = Views.explodedMixer;
  ShowExplodedMixerForChannel(0, 1);
  SetMtHotTrackRow(0, 0);
  ASSERT_EQ(HotTrackRow, 0);
  Key(e, VK_RIGHT);
  Key(e, VK_RIGHT);
  EXPECT_EQ(HotTrackRow, 2);
  EXPECT_EQ(ExplodedMixerView.shownSlot, 0) << "held: the mixers stay";
  SendMessageA(e, WM_KEYUP, VK_RIGHT, 0);
  EXPECT_EQ(ExplodedMixerView.shownSlot, GetMixerStripOfChannel(MtTrackOrder[2]));
  SendMessageA(e, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);   // backward: a row down
  EXPECT_EQ(HotTrackRow, 3);
  EXPECT_EQ(ExplodedMixerView.shownSlot, GetMixerStripOfChannel(MtTrackOrder[3]));
}

// After the console changes under the views (a session read, whose readers
// re-sync the mixer with its automation) the Zoom and Wide strips show the
// new values, and a label changed from the MultiTrack shows in their label
// areas.
TEST_F(MixerViewsTest, ZoomAndWideStripsFollowANewConsoleAndNewLabels) {
  SetWindowPos(Views.zoomMixer, nullptr, 0, 0, 4 * ZoomStripView.stripWidth + Shell.screen.sizeFrameX2, 700,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  ShowWindow(Views.wideMixer, SW_SHOWNA);
  // The rectangles of a control's paint records of the input strip.
  auto areaOf = [](int table, int parameter, int painter) {
    const MixerPaintTableRef t = MixerPaintTable(table);
    for (int i = 0; t.records[i].type != -1; i++)
      if (t.records[i].type == kMixerInput && t.records[i].parameter == parameter && t.records[i].painter == painter)
        return RECT{t.records[i].areaLeft, t.records[i].areaTop, t.records[i].areaRight, t.records[i].areaBottom};
    return RECT{};
  };
  auto bytesOf = [](HBITMAP image, RECT r) {
    GdiFlush();
    DIBSECTION d = {};
    GetObjectA(image, sizeof d, &d);
    std::string out;
    for (int y = r.top; y <= r.bottom; y++)
      out.append(static_cast<const char*>(d.dsBm.bmBits) + size_t(d.dsBm.bmHeight - 1 - y) * d.dsBm.bmWidthBytes + r.left * 3,
                 size_t(r.right - r.left + 1) * 3);
    return out;
  };
  struct Shown { MixerStripView* v; int table; } views[] = {{&ZoomStripView, kZoomPaintTable}, {&WideStripView, kWidePaintTable}};
  std::string fader[2], label[2];
  for (int i = 0; i < 2; i++) {
    fader[i] = bytesOf(views[i].v->stripImage, areaOf(views[i].table, kInFader, kPaintFaderControl));
    label[i] = bytesOf(views[i].v->stripImage, areaOf(views[i].table, kInLabel, kPaintChannelLabelControl));
  }
  MixerParams.staticMix[0][kInFader] = 360;
  ResyncMixerWithAutomation(1);
  std::snprintf(MixerLabels[0], kMixerLabelBytes, "Kick");
  RedrawMixerLabelAreas();
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(i ? "Wide" : "Zoom");
    EXPECT_NE(bytesOf(views[i].v->stripImage, areaOf(views[i].table, kInFader, kPaintFaderControl)), fader[i]);
    EXPECT_NE(bytesOf(views[i].v->stripImage, areaOf(views[i].table, kInLabel, kPaintChannelLabelControl)), label[i]);
  }
  std::memset(MixerLabels[0], 0, kMixerLabelBytes);
}

namespace {

// A double click on a Full mixer section band opens the Exploded mixer at the
// click, inside the Full mixer's span; a Full mixer at the screen's right edge
// too narrow for it puts it beside, on the screen, not past the edge or over
// the strips it was opened from.
TEST_F(MixerViewsTest, AnExplodedSectionOpensOnTheScreenBesideANarrowFullMixer) {
  ASSERT_EQ(CreateFullMixerWindow(), 0);
  RECT er;
  GetWindowRect(Views.explodedMixer, &er);
  const int explodedW = er.right - er.left;
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  struct Case { int strips; bool atRightEdge; } cases[] = {{2, true}, {8, true}, {8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.strips << " strips" << (c.atRightEdge ? " at the right edge" : " at the left"));
    const int fullW = c.strips * FullStripView.stripWidth + Shell.screen.sizeFrameX2;
    const int fullX = c.atRightEdge ? sw - fullW : 0;
    SetWindowPos(Views.fullMixer, nullptr, fullX, 40, fullW, 650, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ShowWindow(Views.explodedMixer, SW_HIDE);
    Pump(10);
    const int strip = c.strips - 1;
    const LPARAM band = MAKELPARAM(strip * FullStripView.stripWidth + 10, FullStripView.headerHeight + 40);
    SendMessageA(Views.fullMixer, WM_LBUTTONDOWN, MK_LBUTTON, band);
    SendMessageA(Views.fullMixer, WM_LBUTTONUP, 0, band);
    SendMessageA(Views.fullMixer, WM_LBUTTONDBLCLK, MK_LBUTTON, band);
    SendMessageA(Views.fullMixer, WM_LBUTTONUP, 0, band);
    Pump(10);
    ASSERT_TRUE(IsWindowVisible(Views.explodedMixer));
    EXPECT_EQ(ExplodedMixerView.shownSlot, strip);
    RECT r, f;
    GetWindowRect(Views.explodedMixer, &r);
    GetWindowRect(Views.fullMixer, &f);
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, sw);
    EXPECT_LE(r.bottom, sh);
    EXPECT_EQ(r.right - r.left, explodedW);
    if (fullW >= explodedW) {
      EXPECT_GE(r.left, f.left);
      EXPECT_LE(r.right, f.right);
    } else {
      EXPECT_TRUE(r.right <= f.left || r.left >= f.right) << "over the Full mixer: " << r.left << "-" << r.right;
    }
  }
  DestroyFullMixerWindow();
}

}  // namespace
