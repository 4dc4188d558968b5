// The SMPTE time entry popup as a real window under Xvfb: a helper thread
// clicks its fields and types into them by posted messages while the test's
// thread runs the popup's modal loop, and the fields are read back as the
// callers read them.
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include "editing/editing_services.h"
#include "editing/smpte_entry_popup.h"
#include "session/time_base.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/text_entry.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"
#include "tests/support/view_test_setup.h"

namespace {

enum Spot { kUpperRight, kLowerRight, kLowerLeft };

void PostClick(HWND w, POINT p) {
  PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  PostMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}
void ClickField(HWND w, int field, Spot spot) {
  const RECT b = SmpteFieldBox(field);
  const int x = spot == kLowerLeft ? b.left + 3 : b.right - 3;
  const int y = spot == kUpperRight ? b.top + 3 : b.bottom - 3;
  PostClick(w, {x, y});
}
void ClickZone(HWND w, int zone) {
  const RECT r = SmpteZoneRect(zone);
  PostClick(w, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}
// Waits (on the helper thread) until the two-digit entry is open over field.
bool WaitForEntryOver(HWND popup, int field) {
  for (int i = 0; i < 500; ++i) {
    HWND e = TextEntryEditWindow();
    RECT r;
    if (e && GetWindowRect(e, &r)) {
      POINT p = {r.left, r.top};
      ScreenToClient(popup, &p);
      if (p.x == SmpteFieldBox(field).left) return true;
    }
    Sleep(10);
  }
  return false;
}
// Waits until no two-digit entry is open.
void WaitForNoEntry() {
  for (int i = 0; i < 500 && TextEntryEditWindow(); ++i) Sleep(10);
}

class SmpteEntryPopupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(LoadTestSkin(), kStartupOk);
  }
  static void TearDownTestSuite() { DeletePensAndBrushes(); FreeSkinBitmaps(); }
  void SetUp() override {
    SmpteEntrySwitches = SmpteEntrySwitchesRecord();
    TimeBase.framesPerSecond = 30;
    TimeBase.dropFrame = false;
    std::snprintf(PopupTitle, sizeof PopupTitle, "Goto Smpte Position...");
  }
  void TearDown() override { TimeBase.dropFrame = false; }
  // Runs the popup with fields preset, the user played by act; the result.
  int Run(SmpteTime preset, std::function<void(HWND)> act) {
    SmpteEntryFields = preset;
    WindowDriver d(SmpteEntryPopupWindow, act);
    return RunSmpteEntryPopup(nullptr, 200, 200);
  }
};

// Each step, with the field's wrap at both ends; Enter accepts, Esc cancels.
TEST_F(SmpteEntryPopupTest, StepsWrapAndEnterAccepts) {
  struct Case { int field; Spot spot; SmpteTime preset; int32_t SmpteTime::*member; int32_t want; };
  const Case cases[] = {
      {kSmpteFieldHours, kUpperRight, {0, 0, 0, 0, 0, 23}, &SmpteTime::hours, 0},
      {kSmpteFieldMinutes, kLowerRight, {0, 0, 0, 0, 0, 1}, &SmpteTime::minutes, 59},
      {kSmpteFieldSeconds, kUpperRight, {0, 0, 0, 41, 0, 0}, &SmpteTime::seconds, 42},
      {kSmpteFieldFrames, kUpperRight, {0, 0, 29, 0, 0, 0}, &SmpteTime::frames, 0},
      {kSmpteFieldSubframes, kLowerRight, {0, 0, 0, 0, 0, 0}, &SmpteTime::subframe, 79},
  };
  for (const Case& c : cases) {
    const int result = Run(c.preset, [&](HWND w) {
      ClickField(w, c.field, c.spot);
      PostKey(w, VK_RETURN);
    });
    EXPECT_EQ(result, 0) << c.field;
    EXPECT_EQ(SmpteEntryFields.*c.member, c.want) << c.field;
  }
  const int cancelled = Run({0, 0, 0, 0, 0, 5}, [](HWND w) { PostKey(w, VK_ESCAPE); });
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(SmpteEntryPopupWindow(), nullptr);
}

// At 29.97 drop-frame: frames 2 stepped down at 00:01:00 gives 29; frames 0
// stays 0 when the minutes become 10 (a drop-free minute).
TEST_F(SmpteEntryPopupTest, DropFrameNumbersAreSkipped) {
  TimeBase.framesPerSecond = 30;
  TimeBase.dropFrame = true;
  Run({0, 0, 2, 0, 1, 0}, [](HWND w) {
    ClickField(w, kSmpteFieldFrames, kLowerRight);
    PostKey(w, VK_RETURN);
  });
  EXPECT_EQ(SmpteEntryFields.frames, 29);
  Run({0, 0, 0, 0, 9, 0}, [](HWND w) {
    ClickField(w, kSmpteFieldMinutes, kUpperRight);
    PostKey(w, VK_RETURN);
  });
  EXPECT_EQ(SmpteEntryFields.minutes, 10);
  EXPECT_EQ(SmpteEntryFields.frames, 0);
}

// With hours and minutes locked and auto-type on, the popup opens typing
// into the seconds; two digits move on to the frames; a locked field
// ignores presses; the last field's digits accept the popup.
TEST_F(SmpteEntryPopupTest, AutoTypeStartsAtTheFirstUnlockedFieldAndMovesOn) {
  SmpteEntrySwitches.autoType = true;
  SmpteEntrySwitches.locked[kSmpteFieldHours] = SmpteEntrySwitches.locked[kSmpteFieldMinutes] = true;
  bool secondsFirst = false, thenFrames = false, thenSubframes = false;
  const int result = Run({0, 0, 0, 0, 7, 3}, [&](HWND w) {
    secondsFirst = WaitForEntryOver(w, kSmpteFieldSeconds);
    TypeChars(TextEntryEditWindow(), "45");
    thenFrames = WaitForEntryOver(w, kSmpteFieldFrames);
    TypeChars(TextEntryEditWindow(), "12");
    thenSubframes = WaitForEntryOver(w, kSmpteFieldSubframes);
    TypeChars(TextEntryEditWindow(), "40");
  });
  EXPECT_TRUE(secondsFirst);
  EXPECT_TRUE(thenFrames);
  EXPECT_TRUE(thenSubframes);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(SmpteEntryFields.hours, 3);
  EXPECT_EQ(SmpteEntryFields.minutes, 7);
  EXPECT_EQ(SmpteEntryFields.seconds, 45);
  EXPECT_EQ(SmpteEntryFields.frames, 12);
  EXPECT_EQ(SmpteEntryFields.subframe, 40);

  // Auto-type off: a press on a locked field does nothing; clear zeroes the
  // unlocked and locked fields alike; a typed minute past 59 is kept as typed.
  SmpteEntrySwitches.autoType = false;
  bool typedMinutes = false;
  SmpteEntrySwitches.locked[kSmpteFieldMinutes] = false;
  const int second = Run({0, 5, 6, 7, 8, 9}, [&](HWND w) {
    ClickField(w, kSmpteFieldHours, kUpperRight);
    ClickZone(w, kSmpteZoneClear);
    ClickField(w, kSmpteFieldMinutes, kLowerLeft);
    typedMinutes = WaitForEntryOver(w, kSmpteFieldMinutes);
    TypeChars(TextEntryEditWindow(), "75");
    WaitForEntryOver(w, kSmpteFieldSeconds);
    PostKey(TextEntryEditWindow(), VK_ESCAPE);
    WaitForNoEntry();
    SaveScreenshot("smpte_entry_popup");
    ClickZone(w, kSmpteZoneOk);
  });
  EXPECT_TRUE(typedMinutes);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(SmpteEntryFields.hours, 0);
  EXPECT_EQ(SmpteEntryFields.minutes, 75);
  EXPECT_EQ(SmpteEntryFields.seconds, 0);
}

// The start offset prompt holds the subframe lock: its switch does not move.
TEST_F(SmpteEntryPopupTest, HeldSubframeLockIgnoresItsSwitch) {
  SmpteEntrySwitches.locked[kSmpteFieldSubframes] = SmpteEntrySwitches.subframeLockHeld = true;
  Run({0, 0, 0, 0, 0, 0}, [](HWND w) {
    ClickZone(w, kSmpteZoneLockFirst + kSmpteFieldSubframes);
    ClickZone(w, kSmpteZoneLockFirst + kSmpteFieldHours);
    PostKey(w, VK_RETURN);
  });
  EXPECT_TRUE(SmpteEntrySwitches.locked[kSmpteFieldSubframes]);
  EXPECT_TRUE(SmpteEntrySwitches.locked[kSmpteFieldHours]);
}

}  // namespace
