// The "Midi Device Setup" and "Sync Device Setup" popups as a user works
// them: the combos list "Not Assigned" and the ports (the tests' loopback MIDI
// ports), a choice is applied on OK (devices closed and opened again), Reset
// and Cancel change nothing, and the sync mode is switched off around the
// change and restored.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include "engine/midi_devices.h"
#include "engine/mtc_smpte_devices.h"
#include "engine/sync_modes.h"
#include "session/session_format.h"
#include "session/time_base.h"
#include "shell/device_setup_popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "tests/support/midi_loopback.h"
#include "tests/support/session_test_setup.h"

namespace {

// Works the popup from another thread once it is open, as the user would.
class PopupDriver {
 public:
  PopupDriver(HWND (*window)(), std::function<void(HWND)> actions) {
    thread_ = std::thread([=] {
      HWND w = nullptr;
      for (int i = 0; i < 4000 && !(w = window()); i++) Sleep(5);
      if (!w) return;
      found = true;
      actions(w);
    });
  }
  ~PopupDriver() { thread_.join(); }
  std::atomic<bool> found{false};

 private:
  std::thread thread_;
};

void Choose(HWND popup, int row, int selection) {
  HWND combo = DeviceSetupCombo(popup, row);
  SendMessageA(combo, CB_SETCURSEL, (WPARAM)selection, 0);
  SendMessageA(popup, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE), (LPARAM)combo);
}

void Click(HWND popup, int zone) {
  POINT p = DeviceSetupZonePoint(popup, zone);
  PostMessageA(popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
}

std::string ComboText(HWND combo, int index) {
  char text[256] = "";
  SendMessageA(combo, CB_GETLBTEXT, (WPARAM)index, (LPARAM)text);
  return text;
}

class DeviceSetupPopups : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareSessionProcess();
    MidiLoopback::Install();
    SetPreferencesDefaults(&Prefs);
    Prefs.midiControlInId = Prefs.midiControlOutId = Prefs.mtcInId = Prefs.mtcOutId = -1;
    Prefs.smpteInId = Prefs.smpteOutId = -1;
    Prefs.smpteOutName[0] = Prefs.smpteInName[0] = 0;
    Working.midiControlInActive = Working.midiControlOutActive = 0;
    Working.midiControlTemplatePath[0] = 0;
    SessionSampleRate = 44100;
    SyncMode = kSyncModeOff;
    OpenMidiDevices();
    InitSyncDevices();
  }
  void TearDown() override {
    SetSyncMode(kSyncModeOff);
    ReleaseSyncDevices();
    CloseMidiDevices();
    MidiLoopback::Remove();
  }
};

}  // namespace

TEST_F(DeviceSetupPopups, MidiSetupListsThePortsAndAppliesAChoiceOnOk) {
  Prefs.midiControlInId = 0;
  lstrcpynA(Prefs.midiControlInName, "Loop In 1", 32);
  Working.midiControlInActive = 1;
  ASSERT_EQ(OpenMidiControlIn(), 0);
  ASSERT_TRUE(MidiLoopback::InputOpen(0));
  std::string listed[2], title;
  int selected[2] = {-1, -1};
  {
    PopupDriver driver(MidiSetupPopupWindow, [&](HWND w) {
      char text[300];
      GetWindowTextA(w, text, sizeof text);
      title = text;
      for (int row = 0; row < 2; row++) {
        HWND combo = DeviceSetupCombo(w, row);
        selected[row] = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
        listed[row] = ComboText(combo, 0) + "|" + ComboText(combo, 3);
      }
      Choose(w, 0, 3);   // Loop In 3
      Choose(w, 1, 2);   // Loop Out 2
      Click(w, kSetupZoneOk);
    });
    OpenMidiSetup();
    EXPECT_TRUE(driver.found);
  }
  EXPECT_EQ(MidiSetupPopupWindow(), nullptr);
  EXPECT_EQ(title, "Midi Device Setup");
  EXPECT_EQ(listed[0], "Not Assigned|Loop In 3");
  EXPECT_EQ(listed[1], "Not Assigned|Loop Out 3");
  EXPECT_EQ(selected[0], 1);
  EXPECT_EQ(selected[1], 0);
  EXPECT_EQ(Prefs.midiControlInId, 2);
  EXPECT_STREQ(Prefs.midiControlInName, "Loop In 3");
  EXPECT_EQ(Prefs.midiControlOutId, 1);
  EXPECT_STREQ(Prefs.midiControlOutName, "Loop Out 2");
  EXPECT_FALSE(MidiLoopback::InputOpen(0));
  EXPECT_TRUE(MidiLoopback::InputOpen(2)) << "the active input opens on the new device";
}

TEST_F(DeviceSetupPopups, MidiOkWithNothingAssignedClosesTheControlPortsAndOpensNone) {
  Prefs.midiControlInId = 1;
  Working.midiControlInActive = 1;
  ASSERT_EQ(OpenMidiControlIn(), 0);
  MessageBoxCatcher boxes;
  {
    PopupDriver driver(MidiSetupPopupWindow, [&](HWND w) {
      Choose(w, 0, 0);
      Click(w, kSetupZoneOk);
    });
    OpenMidiSetup();
  }
  EXPECT_EQ(Prefs.midiControlInId, -1);
  EXPECT_STREQ(Prefs.midiControlInName, "");
  EXPECT_FALSE(MidiLoopback::InputOpen(1));
  EXPECT_EQ(MidiDevices.controlIn, nullptr);
  EXPECT_EQ(MidiLoopback::OpenCount(true, 1), 1) << "nothing opened again";
}

TEST_F(DeviceSetupPopups, ResetThenCancelLeavesThePreferencesAsTheyWere) {
  Prefs.mtcInId = 2;
  lstrcpynA(Prefs.mtcInName, "Loop In 3", 32);
  Prefs.mtcOutId = 1;
  lstrcpynA(Prefs.mtcOutName, "Loop Out 2", 32);
  int afterReset[4] = {9, 9, 9, 9};
  {
    PopupDriver driver(SyncSetupPopupWindow, [&](HWND w) {
      SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON,
                   MAKELPARAM(DeviceSetupZonePoint(w, kSetupZoneReset).x, DeviceSetupZonePoint(w, kSetupZoneReset).y));
      for (int row = 0; row < 4; row++) afterReset[row] = (int)SendMessageA(DeviceSetupCombo(w, row), CB_GETCURSEL, 0, 0);
      Click(w, kSetupZoneCancel);
    });
    OpenSyncSetup();
  }
  for (int row = 0; row < 4; row++) EXPECT_EQ(afterReset[row], 0) << "Reset shows every row Not Assigned";
  EXPECT_EQ(Prefs.mtcInId, 2);
  EXPECT_STREQ(Prefs.mtcInName, "Loop In 3");
  EXPECT_EQ(Prefs.mtcOutId, 1);
  EXPECT_STREQ(Prefs.mtcOutName, "Loop Out 2");
}

TEST_F(DeviceSetupPopups, SyncOkDuringChaseSwitchesTheModeOffAroundTheChangeAndBack) {
  Prefs.mtcInId = 0;
  SetSyncMode(kSyncModeChaseFromMtc);
  ASSERT_TRUE(MidiLoopback::InputOpen(0));
  {
    PopupDriver driver(SyncSetupPopupWindow, [&](HWND w) {
      Choose(w, 0, 2);   // MTC in: Loop In 2
      Click(w, kSetupZoneOk);
    });
    OpenSyncSetup();
  }
  EXPECT_EQ(Prefs.mtcInId, 1);
  EXPECT_STREQ(Prefs.mtcInName, "Loop In 2");
  EXPECT_EQ(SyncMode, kSyncModeChaseFromMtc);
  EXPECT_TRUE(SyncListeningArmed());
  EXPECT_FALSE(MidiLoopback::InputOpen(0));
  EXPECT_TRUE(MidiLoopback::InputOpen(1)) << "chasing listens on the new MTC input";
}
