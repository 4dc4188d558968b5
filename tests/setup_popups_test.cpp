// The Audio Device Setup and Default File Path Setup popups as real windows
// under Xvfb: opened as the menu command does, clicked in their toolbar
// zones, their combo boxes chosen and fields typed as a user does, and what
// reaches the preferences record, the work buffers and the ASIO driver.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include "engine/asio_driver_layer.h"
#include "engine/wave_device_calls.h"
#include "engine/wave_devices.h"
#include "session/views_and_buffers.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/setup_popups.h"
#include "shell/shell_state.h"
#include "tests/support/program_driver.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_asio_driver.h"
#include "tests/support/test_paths.h"

namespace {

// A left click in a toolbar zone (moved down by the title bar, as drawn).
void ClickZone(HWND popup, const RECT& zone) {
  const int x = (zone.left + zone.right) / 2, y = ViewTitleBarHeight() + (zone.top + zone.bottom) / 2;
  SendMessageA(popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(popup, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// What a user's choice in a drop-down list does: the selection, then the
// notification to the popup.
void Choose(HWND popup, int id, int entry) {
  HWND combo = GetDlgItem(popup, id);
  ASSERT_NE(combo, nullptr) << id;
  SendMessageA(combo, CB_SETCURSEL, (WPARAM)entry, 0);
  SendMessageA(popup, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
}

int Selection(HWND popup, int id) { return (int)SendMessageA(GetDlgItem(popup, id), CB_GETCURSEL, 0, 0); }

std::string Text(HWND w) {
  char text[400] = {};
  GetWindowTextA(w, text, sizeof text);
  return text;
}

std::string PrefsBytes() { return std::string(reinterpret_cast<const char*>(&Prefs), kPrefsFileBytes); }

bool ClassRegistered(const char* name) {
  WNDCLASSA wc;
  return GetClassInfoA(GetModuleHandleA(nullptr), name, &wc) != 0;
}

class SetupPopups : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareSessionProcess();
    SetPreferencesDefaults(&Prefs);
    Prefs.asioDriver = 0;
    ASSERT_GE(waveOutGetNumDevs(), 1u);
  }
  void TearDown() override {
    CloseAudioSetup();
    ClosePathSetup();
    StopAsioDriver();
    Prefs.asioDriver = 0;
    EXPECT_FALSE(ModalPopupActive.load());
  }
};

TEST_F(SetupPopups, ADeviceTakenByAnotherSlotOfTheDirectionIsRefused) {
  Prefs.waveOutId[1] = 0;   // slot 2 has the first device
  OpenAudioSetup();
  HWND popup = AudioSetupPopupWindow();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(IsWindowVisible(popup));
  EXPECT_TRUE(ModalPopupActive.load());
  EXPECT_EQ(Selection(popup, kAudioSetupDeviceCombo + 1), 1);
  ClickZone(popup, kAudioSetupPageZone);   // devices 5-8
  {
    MessageBoxCatcher boxes;
    Choose(popup, kAudioSetupDeviceCombo + 2, 1);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "You Can Not Select The Same Driver For Two Different Devices!");
  }
  EXPECT_EQ(Selection(popup, kAudioSetupDeviceCombo + 2), 0);   // back to the slot's choice
  EXPECT_EQ(AudioSetupWorkingCopy().outIds[6], -1);
  // The same device as an input is another direction's.
  ClickZone(popup, kAudioSetupDirectionZone);
  {
    MessageBoxCatcher boxes;
    Choose(popup, kAudioSetupDeviceCombo + 2, 1);
    EXPECT_TRUE(boxes.texts.empty());
  }
  EXPECT_EQ(AudioSetupWorkingCopy().inIds[6], 0);
  char name[32] = {};
  SendMessageA(GetDlgItem(popup, kAudioSetupDeviceCombo + 2), CB_GETLBTEXT, 1, (LPARAM)name);
  EXPECT_STREQ(AudioSetupWorkingCopy().inNames[6], name);
  // Preload and buffer size of the shown direction.
  Choose(popup, kAudioSetupPreloadCombo, 2);
  Choose(popup, kAudioSetupBufferCombo, 3);
  EXPECT_EQ(AudioSetupWorkingCopy().inPreload, 3);
  EXPECT_EQ(AudioSetupWorkingCopy().inBufferSize, 512);
  EXPECT_EQ(AudioSetupWorkingCopy().outBufferSize, 1024);
  ClickZone(popup, kAudioSetupOkZone);
  EXPECT_EQ(AudioSetupPopupWindow(), nullptr);
  EXPECT_FALSE(ClassRegistered("KELVARION_AUDIOSETUP"));
  EXPECT_EQ(Prefs.waveInId[6], 0);
  EXPECT_EQ(Prefs.inputPreloadCount, 3);
  EXPECT_EQ(Prefs.inputBufferSize, 512);
  EXPECT_NE(WaveInSlots[6].ring, nullptr);   // the work buffers follow the new assignment
}

TEST_F(SetupPopups, ResetThenCancelLeavesThePreferencesAsTheyWere) {
  Prefs.waveOutId[0] = 0;
  Prefs.outputPreloadCount = 12;   // outside the list: its first entry is shown
  const std::string before = PrefsBytes();
  OpenAudioSetup();
  HWND popup = AudioSetupPopupWindow();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(Selection(popup, kAudioSetupPreloadCombo), 0);
  ClickZone(popup, kAudioSetupResetZone);
  EXPECT_EQ(Selection(popup, kAudioSetupDeviceCombo), 0);
  EXPECT_EQ(AudioSetupWorkingCopy().outIds[0], -1);
  Choose(popup, kAudioSetupBufferCombo, 0);
  ClickZone(popup, kAudioSetupCancelZone);
  EXPECT_EQ(AudioSetupPopupWindow(), nullptr);
  EXPECT_TRUE(PrefsBytes() == before);
  // Closing the window is a cancel too.
  OpenAudioSetup();
  ClickZone(AudioSetupPopupWindow(), kAudioSetupResetZone);
  SendMessageA(AudioSetupPopupWindow(), WM_CLOSE, 0, 0);
  EXPECT_EQ(AudioSetupPopupWindow(), nullptr);
  EXPECT_TRUE(PrefsBytes() == before);
}

TEST_F(SetupPopups, WithAsioOkRestartsTheDriverOnTheNewPairs) {
  CoInitialize(nullptr);
  ASSERT_TRUE(RegisterTestAsioDriver());
  const std::string folder = MakeScratchFolder("asio-setup");
  WriteTestAsioSettings(folder, "inputs=2\noutputs=6\npreferred=256\nclock=step\nlog=" + folder + "log.txt\n");
  Prefs.asioDriver = 1;
  lstrcpynA(Prefs.asioDriverName, kTestAsioName, 32);
  StartAsioDriver();
  ASSERT_EQ(AsioDriver.loaded, 1);
  ASSERT_EQ(AsioDriver.usedOutputs, 6);   // unassigned: every pair
  OpenAudioSetup();
  HWND popup = AudioSetupPopupWindow();
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(popup, kAudioSetupBufferCombo)));   // ASIO sets the size
  EXPECT_EQ(SendMessageA(GetDlgItem(popup, kAudioSetupDeviceCombo), CB_GETCOUNT, 0, 0), 4);
  Choose(popup, kAudioSetupDeviceCombo + 2, 0);   // slot 3 not assigned: two pairs stay
  ClickZone(popup, kAudioSetupOkZone);
  EXPECT_EQ(Prefs.waveOutId[2], -1);
  ASSERT_EQ(AsioDriver.loaded, 1);
  EXPECT_EQ(AsioDriver.usedOutputs, 4);
  EXPECT_EQ(WaveOutSlots[2].ring, nullptr);
  const std::string log = ReadWholeFile(folder + "log.txt");
  EXPECT_NE(log.find("release\ninit\n"), std::string::npos) << log;
  EXPECT_NE(log.find("createBuffers 6 256"), std::string::npos) << log;   // two inputs, four outputs
}

// Slots on the driver's pairs 3 and 1 (not the first ones): each list holds
// every pair of the driver by its first channel's name, the slots show their
// own pairs, and a choice stores the pair it names.
TEST_F(SetupPopups, WithAsioTheListsHoldEveryPairOfTheDriverAndShowEachSlotsOwn) {
  CoInitialize(nullptr);
  ASSERT_TRUE(RegisterTestAsioDriver());
  const std::string folder = MakeScratchFolder("asio-pairs");
  WriteTestAsioSettings(folder, "inputs=2\noutputs=6\npreferred=256\nclock=step\n");
  Prefs.asioDriver = 1;
  lstrcpynA(Prefs.asioDriverName, kTestAsioName, 32);
  Prefs.waveOutId[0] = 2;
  Prefs.waveOutId[1] = 0;
  StartAsioDriver();
  ASSERT_EQ(AsioDriver.loaded, 1);
  ASSERT_EQ(AsioDriver.usedOutputs, 4);
  OpenAudioSetup();
  HWND popup = AudioSetupPopupWindow();
  ASSERT_NE(popup, nullptr);
  for (int row = 0; row < 4; row++) {
    HWND combo = GetDlgItem(popup, kAudioSetupDeviceCombo + row);
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 4) << row;
    const char* names[4] = {"Not Assigned", "Asio - Test Out 01", "Asio - Test Out 03", "Asio - Test Out 05"};
    for (int e = 0; e < 4; e++) {
      char text[64] = {};
      SendMessageA(combo, CB_GETLBTEXT, e, (LPARAM)text);
      EXPECT_STREQ(text, names[e]) << row << " " << e;
    }
  }
  EXPECT_EQ(Selection(popup, kAudioSetupDeviceCombo), 3);
  EXPECT_EQ(Selection(popup, kAudioSetupDeviceCombo + 1), 1);
  EXPECT_EQ(Selection(popup, kAudioSetupDeviceCombo + 2), 0);
  Choose(popup, kAudioSetupDeviceCombo + 2, 2);   // slot 3 onto pair 1
  EXPECT_EQ(AudioSetupWorkingCopy().outIds[2], 1);
  EXPECT_STREQ(AudioSetupWorkingCopy().outNames[2], "Asio - Test Out 03");
  ClickZone(popup, kAudioSetupCancelZone);
}

// Browse in Default File Path Setup, with the real folder chooser: the field
// gets the chosen folder with its trailing backslash, not the chooser's
// "Browse" text after it.
TEST_F(SetupPopups, PathSetupBrowseTakesTheChosenFolder) {
  const std::string folder = MakeScratchFolder("browse-folder");
  OpenPathSetup();
  HWND popup = PathSetupPopupWindow();
  ASSERT_NE(popup, nullptr);
  HWND field = GetDlgItem(popup, kPathSetupField + 2);
  SetWindowTextA(field, folder.c_str());
  SetFocus(field);
  std::atomic<bool> pressed{false};
  WhenWindowShows user("Browse For Folder", [&](HWND dialog) {
    Sleep(300);
    PressKey(dialog, VK_RETURN);   // Ok in the folder it opened in
    pressed = true;
  });
  ClickZone(popup, kPathSetupBrowseZone);
  user.Stop();
  ASSERT_TRUE(pressed.load()) << "the folder chooser did not open";
  std::string want = folder;
  if (want.back() != '\\') want += '\\';
  EXPECT_EQ(_stricmp(Text(field).c_str(), want.c_str()), 0) << Text(field);
  ClickZone(popup, kPathSetupCancelZone);
}

TEST_F(SetupPopups, PathSetupStoresEachFolderWithOneTrailingBackslash) {
  const std::string before = PrefsBytes();
  OpenPathSetup();
  HWND popup = PathSetupPopupWindow();
  ASSERT_NE(popup, nullptr);
  HWND fields[7];
  for (int r = 0; r < 7; r++) ASSERT_NE(fields[r] = GetDlgItem(popup, kPathSetupField + r), nullptr);
  EXPECT_EQ(Text(fields[0]), Prefs.sessionFolder);
  SetWindowTextA(fields[0], "C:\\Sessions");
  SetWindowTextA(fields[1], "C:\\Play\\");
  SetWindowTextA(fields[4], "D:\\Peaks");
  SetWindowTextA(fields[5], "");
  const std::string tooLong(300, 'x');
  SetWindowTextA(fields[6], tooLong.c_str());
  ClickZone(popup, kPathSetupCancelZone);
  EXPECT_TRUE(PrefsBytes() == before);

  OpenPathSetup();
  popup = PathSetupPopupWindow();
  for (int r = 0; r < 7; r++) fields[r] = GetDlgItem(popup, kPathSetupField + r);
  SetWindowTextA(fields[0], "C:\\Sessions");
  SetWindowTextA(fields[1], "C:\\Play\\");
  SetWindowTextA(fields[4], "D:\\Peaks");
  SetWindowTextA(fields[5], "");
  SetWindowTextA(fields[6], tooLong.c_str());
  ClickZone(popup, kPathSetupOkZone);
  EXPECT_EQ(PathSetupPopupWindow(), nullptr);
  EXPECT_STREQ(Prefs.sessionFolder, "C:\\Sessions\\");
  EXPECT_STREQ(Working.sessionFolder, "C:\\Sessions\\");
  EXPECT_STREQ(Prefs.soundFileFolder, "C:\\Play\\");
  EXPECT_STREQ(Working.soundFileFolder, "C:\\Play\\");
  EXPECT_STREQ(Prefs.altPeakDataFolder, "D:\\Peaks\\");
  EXPECT_STREQ(Prefs.edlUndoFolder, "");
  // A field longer than the record holds keeps 258 characters and its backslash.
  EXPECT_EQ(std::string(Prefs.soundFileUndoFolder), std::string(258, 'x') + "\\");
}

TEST_F(SetupPopups, PathSetupResetThenOkStoresTheDefaultFolders) {
  OpenPathSetup();
  HWND popup = PathSetupPopupWindow();
  ASSERT_NE(popup, nullptr);
  SetWindowTextA(GetDlgItem(popup, kPathSetupField + 5), "E:\\Undo");
  ClickZone(popup, kPathSetupResetZone);
  ClickZone(popup, kPathSetupOkZone);
  const std::string program = Shell.programFolder;
  EXPECT_EQ(std::string(Prefs.sessionFolder), program + "Audio\\");
  EXPECT_EQ(std::string(Prefs.soundFileFolder), program + "Audio\\");
  EXPECT_EQ(std::string(Prefs.newSoundFileFolder), program + "Audio\\");
  EXPECT_EQ(std::string(Prefs.mixTemplateFolder), program + "Mix\\");
  EXPECT_EQ(std::string(Prefs.altPeakDataFolder), program + "AltPeakData\\");
  EXPECT_STREQ(Prefs.edlUndoFolder, "");
  EXPECT_STREQ(Prefs.soundFileUndoFolder, "");
}

TEST_F(SetupPopups, TheCurrentFolderAndBrowseZonesNeedAFocusedField) {
  std::strcpy(Working.mixTemplateFolder, "C:\\Templates");
  OpenPathSetup();
  HWND popup = PathSetupPopupWindow();
  ASSERT_NE(popup, nullptr);
  HWND mix = GetDlgItem(popup, kPathSetupField + 3), peaks = GetDlgItem(popup, kPathSetupField + 4);
  SetWindowTextA(peaks, "P:\\");
  SetFocus(peaks);
  ClickZone(popup, kPathSetupCurrentZone);   // no folder in use of that kind
  EXPECT_EQ(Text(peaks), "P:\\");
  SetFocus(mix);
  ClickZone(popup, kPathSetupCurrentZone);
  EXPECT_EQ(Text(mix), "C:\\Templates\\");
  EXPECT_EQ(GetFocus(), popup);
  for (const RECT& zone : {kPathSetupCurrentZone, kPathSetupBrowseZone}) {
    MessageBoxCatcher boxes;
    ClickZone(popup, zone);   // the popup has the focus now
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Please Select One Of The Path Choices First!");
  }
  ClickZone(popup, kPathSetupCancelZone);
}

}  // namespace
