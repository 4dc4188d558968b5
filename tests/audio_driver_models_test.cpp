// Audio driver models: the flags in Prefs and the menu's check marks in
// step, the monitor-switching choice, the device reset and the ASIO
// chooser's items.
#include <gtest/gtest.h>
#include <cstring>
#include "engine/audio_driver_models.h"
#include "shell/main_menu.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"

namespace {

// Calls the driver-model commands as the menu would and compares the flags in Prefs with the check
// marks and greying that result. The fixture gives each of its tests default preferences and a
// small popup menu made of the ids below, put in Shell.mainMenu where the commands find it. Tests
// that write Prefs directly have to refresh the checks themselves before reading the menu. The
// chooser test uses none of this, because its builder works only on the arrays it is given.
const UINT kIds[] = {kMenuHiPerformance, kMenuTavix, kMenuMonitorZlm, kMenuStandard, kMenuMonitorOff, kMenuAsio,
                     kMenuWdm24Bit, kMenuAsioSetup, kMenuAsioSkipFirstPreload, kMenuMonitorTapeSwitching,
                     kMenuMonitorTapeInput};

// An id missing from the menu makes GetMenuState return all ones, which would read as checked and
// as greyed, so each id asked about has to be in kIds.
bool Checked(UINT id) { return (GetMenuState(Shell.mainMenu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
bool Greyed(UINT id) { return (GetMenuState(Shell.mainMenu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

class DriverModels : public ::testing::Test {
 protected:
  // The refresh comes last because it needs both the defaults and the finished menu; without it no
  // item would be checked before the first command.
  void SetUp() override {
    SetPreferencesDefaults(&Prefs);
    Shell.mainMenu = CreatePopupMenu();
    for (UINT id : kIds) AppendMenuA(Shell.mainMenu, MF_STRING, id, "item");
    RefreshAudioDriverMenuChecks();
  }
  void TearDown() override {
    DestroyMenu(Shell.mainMenu);
    Shell.mainMenu = nullptr;
  }
};

// One continuous sequence: each toggle starts from the state the previous one left, so steps
// cannot be reordered or removed on their own.
TEST_F(DriverModels, ModelsExcludeOneAnotherAndTheChecksFollow) {
  EXPECT_TRUE(Checked(kMenuStandard));
  EXPECT_TRUE(Greyed(kMenuAsioSetup));

  ToggleHiPerformanceMultiMedia();
  EXPECT_EQ(Prefs.hiPerformanceDriver, 1);
  EXPECT_TRUE(Checked(kMenuHiPerformance));
  EXPECT_FALSE(Checked(kMenuStandard));
  ToggleTavixProtocol();                    // Tavix clears Hi Performance
  EXPECT_EQ(Prefs.hiPerformanceDriver, 0);
  EXPECT_EQ(Prefs.tavixDriver, 1);
  EXPECT_FALSE(Checked(kMenuHiPerformance));
  EXPECT_TRUE(Checked(kMenuTavix));
  Toggle24BitWdmMultiMedia();               // WDM on turns Tavix off
  EXPECT_EQ(Prefs.tavixDriver, 0);
  EXPECT_EQ(Prefs.wdm24BitMode, 1);
  EXPECT_TRUE(Checked(kMenuWdm24Bit));
  ToggleTavixProtocol();                    // Tavix on keeps WDM on
  EXPECT_EQ(Prefs.wdm24BitMode, 1);
  EXPECT_EQ(Prefs.tavixDriver, 1);
  // Standard is checked again although 24-bit WDM is still on, so the two marks can stand side by
  // side.
  ToggleTavixProtocol();                    // off re-checks Standard
  EXPECT_TRUE(Checked(kMenuStandard));
  ToggleHiPerformanceMultiMedia();
  ToggleHiPerformanceMultiMedia();
  EXPECT_TRUE(Checked(kMenuStandard));
  EXPECT_FALSE(Checked(kMenuHiPerformance));
  Toggle24BitWdmMultiMedia();               // WDM off checks nothing
  EXPECT_FALSE(Checked(kMenuWdm24Bit));
  EXPECT_TRUE(Checked(kMenuStandard));
}

TEST_F(DriverModels, LeavingAsioUnassignsEveryDevice) {
  // Set directly and not through a command, so the menu learns of it only at the refresh below.
  Prefs.asioDriver = 1;
  std::strcpy(Prefs.asioDriverName, "Card ASIO");
  for (int i = 0; i < 8; i++) {
    // Fills all eight slots in both directions, so that a slot missed by the clearing shows up.
    // Slot 0 gets id 0, a valid device, which is why unassigned has to be -1.
    Prefs.waveOutId[i] = Prefs.waveInId[i] = i;
    std::strcpy(Prefs.waveOutName[i], "dev");
    std::strcpy(Prefs.waveInName[i], "dev");
  }
  Prefs.smpteOutId = Prefs.smpteInId = 1;
  std::strcpy(Prefs.smpteOutName, "ltc");
  RefreshAudioDriverMenuChecks();
  EXPECT_TRUE(Checked(kMenuAsio));
  // Available with the ASIO model.
  EXPECT_FALSE(Greyed(kMenuAsioSetup));
  SelectStandardMultiMediaDriver();
  EXPECT_EQ(Prefs.asioDriver, 0);
  EXPECT_EQ(Prefs.asioDriverName[0], 0);
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(Prefs.waveOutId[i], -1);
    EXPECT_EQ(Prefs.waveInId[i], -1);
    EXPECT_EQ(Prefs.waveOutName[i][0], 0);
    EXPECT_EQ(Prefs.waveInName[i][0], 0);
  }
  EXPECT_EQ(Prefs.smpteOutId, -1);
  EXPECT_EQ(Prefs.smpteInId, -1);
  EXPECT_EQ(Prefs.smpteOutName[0], 0);
  EXPECT_FALSE(Checked(kMenuAsio));
  EXPECT_TRUE(Greyed(kMenuAsioSetup));
  EXPECT_TRUE(Checked(kMenuStandard));

  // The same command with ASIO already off must not clear anything: the reset belongs to leaving
  // ASIO, not to choosing Standard.
  Prefs.waveOutId[0] = 0;                   // without ASIO the assignments stay
  SelectStandardMultiMediaDriver();
  EXPECT_EQ(Prefs.waveOutId[0], 0);
}

TEST_F(DriverModels, MonitorSwitchingChoosingTheSameTypeTwiceTurnsItOff) {
  SelectAudioMonitorSwitching(1);
  EXPECT_EQ(Prefs.audioMonitorSwitching, 1);
  EXPECT_TRUE(Checked(kMenuMonitorZlm));
  SelectAudioMonitorSwitching(1);
  EXPECT_EQ(Prefs.audioMonitorSwitching, 0);
  EXPECT_TRUE(Checked(kMenuMonitorOff));
  EXPECT_FALSE(Checked(kMenuMonitorZlm));
  // Goes from off to type 3 and then straight to type 2: a different type replaces the current
  // one, and only repeating the same type turns switching off.
  SelectAudioMonitorSwitching(3);
  EXPECT_TRUE(Checked(kMenuMonitorTapeInput));
  SelectAudioMonitorSwitching(2);
  EXPECT_EQ(Prefs.audioMonitorSwitching, 2);
  EXPECT_FALSE(Checked(kMenuMonitorTapeInput));
}

TEST(AsioChooser, TwelveItemsNumberedCheckedIgnoringCaseAndEmptyOnesGreyed) {
  char names[kAsioDriverSlots][32] = {};
  // One name more than the chooser has items, to exercise the limit.
  for (int i = 0; i < 13; i++) std::snprintf(names[i], 32, "Driver %d", i + 1);
  char items[kAsioChooserItems][48];
  bool checked[kAsioChooserItems], greyed[kAsioChooserItems];
  // "DRIVER 2" differs from the second name only in case and must still check index 1, the item
  // numbered 02.
  BuildAsioChooserItems(names, 13, "DRIVER 2", items, checked, greyed);
  EXPECT_STREQ(items[0], "01: Driver 1");
  EXPECT_STREQ(items[11], "12: Driver 12");   // a thirteenth driver is never offered
  EXPECT_TRUE(checked[1]);
  EXPECT_FALSE(checked[0]);
  // The names are still filled in from above, so it is the count of 0 that greys the items and
  // replaces their texts with dashes.
  BuildAsioChooserItems(names, 0, "", items, checked, greyed);
  for (int i = 0; i < kAsioChooserItems; i++) {
    EXPECT_TRUE(greyed[i]);
    EXPECT_FALSE(checked[i]);
  }
  EXPECT_STREQ(items[2], "03: - - -");
}

}  // namespace
