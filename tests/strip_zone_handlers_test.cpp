// The strip zone handlers driven by mouse messages at zone coordinates
// through a strip window that hit-tests the Full mixer's zone table: a fader
// drag moves the value and every selected strip, pins at the travel's ends
// and starts again from the knob; a right press during a drag resets to
// 0 dB (320) on every selected strip; solo and mute toggle; a label typed
// in after a Shift click is stored, Ctrl repeats it strip after strip, and
// a plain click gives the click back; values from a damaged session are
// held to the zone's range. The knob rate drag through its pump, the output
// assign's own-pair rule and the popup fader run on zones of the Zoom strip.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include "editing/editing_services.h"
#include "mixer/mixer_services.h"
#include "mixer/popup_fader.h"
#include "mixer/strip_order_and_solo.h"
#include "mixer/strip_zone_handlers.h"
#include "mixer/strip_zone_tables.h"
#include "session/tempo_map.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/text_entry.h"
#include "shell/view_windows.h"
#include "tests/support/scripted_text_entry.h"
#include "tests/support/session_test_setup.h"

namespace {

constexpr int kHeader = 40;
constexpr int kStripWidth = 38;

// The strip window: the Full mixer's mouse path over the Full zone table.
LRESULT CALLBACK StripWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  POINT p = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  switch (m) {
    case WM_LBUTTONDOWN: LastClickPoint = p; return HitMixerZone(kMixerViewFull, kFullZoneTable, kGestureLeftClick, p);
    case WM_MOUSEMOVE: MixerZoneMouseMove(p); return 0;
    case WM_LBUTTONUP: EndMixerZoneDrag(kMixerViewFull); return 0;
    case WM_RBUTTONDOWN: return RightPressDuringMixerDrag(kMixerViewFull) ? 1 : 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

int NoWaitButtonUp(DWORD) { return 1; }   // the button came up: a click
int NoWaitHeld(DWORD) { return 0; }       // held past 200 ms
void NoDragWait(DWORD) {}

struct StripZoneHandlersTest : ::testing::Test {
  HWND window = nullptr;
  void SetUp() override {
    PrepareSessionProcess();
    ResetAllMixerChannels();
    ClearUnsetMixerValues();
    std::memcpy(MixerParams.live, MixerParams.staticMix, sizeof MixerParams.live);
    std::memset(&MixerSelection, 0, sizeof MixerSelection);
    std::memset(MixerLabels, 0, sizeof MixerLabels);
    std::memset(ReservedOutputFlags, 0, sizeof ReservedOutputFlags);
    ResetMixerChannelOrder();
    AutomationWriteEnabled = 0;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = StripWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "StripZoneHandlersTestView";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, wc.lpszClassName, "F Mixer", WS_POPUP | WS_VISIBLE, 0, 0, 10 * kStripWidth,
                             kHeader + 600, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(window);
    FullStripView.window = window;
    FullStripView.stripWidth = kStripWidth;
    FullStripView.headerHeight = kHeader;
    FullStripView.oneChannel = 0;
    FullStripView.state = &FullMixerView;
    FullMixerView.firstVisibleStrip = 0;
    FullMixerView.visibleStrips = 10;
    FullMixerView.verticalOffset = 0;
    MixerWaitForButtonUp = NoWaitButtonUp;
    MixerDragWait = NoDragWait;
    TimePopups.textEntry = ScriptedTextEntry;
    ScriptedTexts.clear();
  }
  void TearDown() override {
    EndMixerZoneDrag(kMixerViewFull);
    FullStripView.window = nullptr;
    if (window) DestroyWindow(window);
    TimePopups.textEntry = PromptTextEntry;
  }
  // Client point of strip coordinates (x, y) on strip `slot`.
  LPARAM At(int slot, int x, int y) { return MAKELPARAM(slot * kStripWidth + x, kHeader + y); }
  LRESULT Send(UINT m, LPARAM lp, WPARAM wp = 0) { return SendMessageA(window, m, wp, lp); }
  int32_t& Live(int channel, int p) { return MixerParams.live[channel][p]; }
};

// The Full input fader: zone 3,464-23,593, travel x 12-14, y 478 (top) .. 578.
TEST_F(StripZoneHandlersTest, FaderDragMovesTheValueAndEverySelectedStripAndPinsAtTheEnds) {
  MixerSelection.selected[2] = MixerSelection.selected[5] = 1;
  MixerSelection.count = 2;
  Live(2, kInFader) = 200;
  Live(5, kInFader) = 300;
  ASSERT_EQ(Send(WM_LBUTTONDOWN, At(2, 13, 530), MK_LBUTTON), 1);
  ASSERT_EQ(MixerDragMode, 1);
  POINT cursor;
  GetCursorPos(&cursor);
  ScreenToClient(window, &cursor);
  int knobY = cursor.y;
  EXPECT_EQ(cursor.x, 2 * kStripWidth + 13);
  Send(WM_MOUSEMOVE, MAKELPARAM(cursor.x, knobY - 10), MK_LBUTTON);
  int32_t moved = Live(2, kInFader);
  EXPECT_GT(moved, 200);
  EXPECT_EQ(Live(5, kInFader), 300 + (moved - 200));
  EXPECT_EQ(Live(3, kInFader), 320);   // not selected
  Send(WM_MOUSEMOVE, MAKELPARAM(cursor.x, kHeader + 300), MK_LBUTTON);   // above the travel's top
  EXPECT_EQ(Live(2, kInFader), 400);
  EXPECT_EQ(Live(5, kInFader), 400);
  Send(WM_LBUTTONUP, MAKELPARAM(cursor.x, kHeader + 300));
  EXPECT_EQ(MixerDragMode, 0);
  // A new press starts from the knob at the top, not from where the cursor was.
  ASSERT_EQ(Send(WM_LBUTTONDOWN, At(2, 13, 590), MK_LBUTTON), 1);
  GetCursorPos(&cursor);
  ScreenToClient(window, &cursor);
  EXPECT_NEAR(cursor.y, kHeader + 478, 1);   // the taper may put 400 one pixel below the top
  Send(WM_MOUSEMOVE, MAKELPARAM(cursor.x, cursor.y + 1), MK_LBUTTON);
  EXPECT_LT(Live(2, kInFader), 400);
  EXPECT_GT(Live(2, kInFader), 380);
  Send(WM_MOUSEMOVE, MAKELPARAM(cursor.x, kHeader + 599), MK_LBUTTON);   // below the bottom
  EXPECT_EQ(Live(2, kInFader), 0);
}

TEST_F(StripZoneHandlersTest, RightPressDuringADragResetsTo0dBOnEverySelectedStrip) {
  MixerSelection.selected[30] = MixerSelection.selected[31] = 1;   // two outputs
  MixerSelection.count = 2;
  Live(30, kOutFader) = 100;
  Live(31, kOutFader) = 150;
  ASSERT_EQ(Send(WM_LBUTTONDOWN, At(0, 13, 530), MK_LBUTTON), 1);   // strip 0 is input 1, not selected
  Send(WM_LBUTTONUP, At(0, 13, 530));
  FullMixerView.firstVisibleStrip = 28;
  ASSERT_EQ(Send(WM_LBUTTONDOWN, At(2, 13, 530), MK_LBUTTON), 1);   // strip 30: output 1
  POINT c;
  GetCursorPos(&c);
  ScreenToClient(window, &c);
  Send(WM_MOUSEMOVE, MAKELPARAM(c.x, c.y - 5), MK_LBUTTON);
  EXPECT_NE(Live(30, kOutFader), 100);
  EXPECT_EQ(Send(WM_RBUTTONDOWN, MAKELPARAM(c.x, c.y - 5), MK_LBUTTON | MK_RBUTTON), 1);
  EXPECT_EQ(MixerDragMode, 0);
  EXPECT_EQ(Live(30, kOutFader), 320);
  EXPECT_EQ(Live(31, kOutFader), 320);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Send(WM_RBUTTONDOWN, MAKELPARAM(c.x, c.y)), 0);   // no drag: nothing to reset
}

TEST_F(StripZoneHandlersTest, SoloAndMuteToggle) {
  ASSERT_EQ(Send(WM_LBUTTONDOWN, At(4, 10, 415)), 1);   // solo 5,410-33,426
  EXPECT_EQ(Live(4, kInSolo), 1);
  EXPECT_GT(MixerSolo.count[4], 0);
  Send(WM_LBUTTONDOWN, At(4, 10, 415));
  EXPECT_EQ(Live(4, kInSolo), 0);
  ASSERT_EQ(Send(WM_LBUTTONDOWN, At(4, 10, 440)), 1);   // mute 5,434-33,450
  EXPECT_EQ(Live(4, kInMute), 1);
  Send(WM_LBUTTONDOWN, At(4, 10, 440));
  EXPECT_EQ(Live(4, kInMute), 0);
}

TEST_F(StripZoneHandlersTest, LabelEntryTakesShiftAndCtrlClicksAndGivesPlainClicksBack) {
  EXPECT_EQ(Send(WM_LBUTTONDOWN, At(1, 10, 250)), 0);   // plain click: back to the view
  ScriptedTexts = {"Kick In"};
  OneShotShift = true;
  ASSERT_EQ(Send(WM_LBUTTONDOWN, At(1, 10, 250)), 1);
  EXPECT_STREQ(MixerLabels[1], "Kick In");
  EXPECT_STREQ(PopupTitle, "Enter Input Chan 2 Label...");
  // Ctrl: entry after entry on the following strips until one is cancelled.
  ScriptedTexts = {"Snare", "Hat"};
  OneShotCtrl = true;
  ASSERT_EQ(Send(WM_LBUTTONDOWN, At(4, 10, 250)), 1);
  EXPECT_STREQ(MixerLabels[4], "Snare");
  EXPECT_STREQ(MixerLabels[5], "Hat");
  EXPECT_STREQ(MixerLabels[6], "");
  EXPECT_EQ(CurrentMixerStrip, 6);
  // An over-long text is cut to the label's 23 characters.
  ScriptedTexts = {"A label much longer than it may be"};
  OneShotShift = true;
  Send(WM_LBUTTONDOWN, At(7, 10, 250));
  EXPECT_EQ(std::strlen(MixerLabels[7]), 23u);
}

TEST_F(StripZoneHandlersTest, DamagedValuesAreHeldToTheZoneRange) {
  Live(3, kInFader) = 99999;   // as a damaged session could leave it
  ASSERT_EQ(Send(WM_LBUTTONDOWN, At(3, 13, 530), MK_LBUTTON), 1);
  POINT c;
  GetCursorPos(&c);
  ScreenToClient(window, &c);
  EXPECT_NEAR(c.y, kHeader + 478, 1);   // the knob at the top, not outside the travel
  Send(WM_MOUSEMOVE, MAKELPARAM(c.x, c.y + 3), MK_LBUTTON);
  EXPECT_GE(Live(3, kInFader), 0);
  EXPECT_LE(Live(3, kInFader), 400);
  Send(WM_LBUTTONUP, MAKELPARAM(c.x, c.y + 3));
  // A value menu over a damaged value offers the range and sets the choice.
  MixerZoneContext z = {};
  z.record = {kMixerInput, 56, 317, 87, 337, 78, 317, 87, 337, kInEq5Gain, 0, 60, 30, -1, -1, -1, -1, -1, -1, -1,
              -1, -1, kNamesEqGain, kZoneShowValueNameMenu};
  z.view = kMixerViewFull; z.slot = 3; z.channel = 3; z.type = kMixerInput;
  Live(3, kInEq5Gain) = -7;
  static int itemsSeen;
  itemsSeen = 0;
  MixerTrackPopupMenu = [](HMENU menu, int, int, HWND) -> UINT { itemsSeen = GetMenuItemCount(menu); return 12000 + 45; };
  RunMixerZoneHandler(z);
  EXPECT_EQ(itemsSeen, 61);
  EXPECT_EQ(Live(3, kInEq5Gain), 45);
}

// The Zoom strip's channel-fader knob zone: 48,3949-80,3969, column 71-80.
MixerZoneContext FaderKnobZone(int channel) {
  MixerZoneContext z = {};
  z.record = {kMixerInput, 48, 3949, 80, 3969, 71, 3949, 80, 3969, kInFader, 0, 400, 320, -1, -1, -1, -1, -1, -1, -1,
              -1, -1, kNamesLevel, kZoneBeginKnobDrag};
  z.view = kMixerViewFull; z.slot = channel; z.channel = channel; z.type = kMixerInput;
  z.stripX = 75; z.stripY = 3952;
  return z;
}

TEST_F(StripZoneHandlersTest, KnobClickStepsAndAHeldKnobRateDragsThroughThePump) {
  FullMixerView.verticalOffset = 3900;   // the knob's row on screen: header + 49 .. 69
  MixerZoneContext z = FaderKnobZone(1);
  Live(1, kInFader) = 300;
  RunMixerZoneHandler(z);   // a click above the column's middle
  EXPECT_EQ(Live(1, kInFader), 301);
  z.stripY = 3968;
  RunMixerZoneHandler(z);
  EXPECT_EQ(Live(1, kInFader), 300);

  MixerWaitForButtonUp = NoWaitHeld;
  RunMixerZoneHandler(z);
  ASSERT_EQ(ThreadDragActive.load(), 1);
  POINT start;
  GetCursorPos(&start);
  ClipCursor(nullptr);
  auto pumpAt = [&](int dy) {
    SetCursorPos(start.x, start.y + dy);
    PumpMixerDrag();
  };
  pumpAt(-2);    // within 2 pixels: nothing
  EXPECT_EQ(Live(1, kInFader), 300);
  pumpAt(-3);
  EXPECT_EQ(Live(1, kInFader), 301);
  pumpAt(-30);   // 10 a step
  pumpAt(-30);
  EXPECT_EQ(Live(1, kInFader), 321);
  pumpAt(9);
  EXPECT_EQ(Live(1, kInFader), 318);
  EXPECT_TRUE(RightPressDuringMixerDrag(kMixerViewFull));   // the reset ends the rate drag
  EXPECT_EQ(ThreadDragActive.load(), 0);
  EXPECT_EQ(Live(1, kInFader), 320);
  pumpAt(-30);
  EXPECT_EQ(Live(1, kInFader), 320);
}

TEST_F(StripZoneHandlersTest, OutputAssignOfTheOwnPairClearsTheOthersAndAnotherPairTurnsItOff) {
  const int out2 = kMixerFirstOutputChannel + 1;   // its own pair is device pair 2: parameter 5
  MixerZoneContext z = {};
  z.record = {kMixerOutput, 4, 100, 20, 110, 4, 100, 20, 110, 5, 0, 1, -1, -1, -1, -1, -1, -1, -1, -1,
              kOutFader, kOutPan, -1, kZoneToggleOutputSwitch};
  z.view = kMixerViewFull; z.slot = out2; z.channel = out2; z.type = kMixerOutput;
  Live(out2, 4) = 1;
  Live(out2, 7) = 1;
  RunMixerZoneHandler(z);
  EXPECT_EQ(Live(out2, 5), 1);
  EXPECT_EQ(Live(out2, 4), 0);
  EXPECT_EQ(Live(out2, 7), 0);
  EXPECT_EQ(ReservedOutputFlags[1], 1);
  z.record.parameter = 8;   // another pair while the own pair is on
  RunMixerZoneHandler(z);
  EXPECT_EQ(Live(out2, 8), 1);
  EXPECT_EQ(Live(out2, 5), 0);
  EXPECT_EQ(ReservedOutputFlags[1], 0);
  z.record.parameter = 12;  // assigns past the eighth pair do nothing
  RunMixerZoneHandler(z);
  EXPECT_EQ(Live(out2, 12), 0);
}

TEST_F(StripZoneHandlersTest, PopupFaderStepsOneValueAPixelAndResetsOnARightClick) {
  ASSERT_EQ(CreatePopupFader(), 0);
  HWND fader = Views.popupFader;
  CurrentZone = FaderKnobZone(2);
  CurrentZone.record.parameter = kInCompGain;   // not rate-dragged: the held knob opens the popup fader
  CurrentZone.record.resetValue = 320;
  Live(2, kInCompGain) = 390;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  ShowPopupFaderForValue(sw - 5, sh - 5);
  ASSERT_EQ(PopupFaderState.kind, 1);
  RECT r;
  GetWindowRect(fader, &r);
  EXPECT_LE(r.right, sw);
  EXPECT_LE(r.bottom, sh);
  EXPECT_GE(r.left, 0);
  EXPECT_GE(r.top, 0);
  int y = PopupFaderKnobY();
  SendMessageA(fader, WM_MOUSEMOVE, 0, MAKELPARAM(20, y - 5));   // the first two moves only count
  SendMessageA(fader, WM_MOUSEMOVE, 0, MAKELPARAM(20, y - 6));
  EXPECT_EQ(Live(2, kInCompGain), 390);
  SendMessageA(fader, WM_MOUSEMOVE, 0, MAKELPARAM(20, y - 4));   // 4 up from the knob
  EXPECT_EQ(Live(2, kInCompGain), 394);
  SendMessageA(fader, WM_MOUSEMOVE, 0, MAKELPARAM(20, y - 30));
  EXPECT_EQ(Live(2, kInCompGain), 400);   // never past the maximum
  SendMessageA(fader, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, y - 30));
  EXPECT_EQ(Live(2, kInCompGain), 320);
  EXPECT_EQ(PopupFaderState.kind, 0);
  EXPECT_FALSE(IsWindowVisible(fader));
  DestroyPopupFader();
}

}  // namespace

