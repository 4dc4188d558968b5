// The "Midi Device Setup" and "Sync Device Setup" popups as a user works
// them, opened from the main window's menu: they stand on the setup popups'
// frame (drawn as the Audio Device Setup popup is, controls lined up inside
// the client area) and are modal while open; the combos list "Not Assigned"
// and the ports (the tests' loopback MIDI ports, or the ASIO driver's pairs),
// a choice is applied on OK (devices closed and opened again), Reset, Cancel
// and Escape change nothing, and the sync mode is switched off around the
// change and restored.
#include <gtest/gtest.h>
#include <windows.h>
#include <memory>
#include <string>
#include "engine/asio_driver_layer.h"
#include "engine/engine_state.h"
#include "engine/midi_devices.h"
#include "engine/mtc_smpte_devices.h"
#include "engine/sync_modes.h"
#include "engine/timecode_generators.h"
#include "resources/resource_ids.h"
#include "session/session_format.h"
#include "session/time_base.h"
#include "shell/device_setup_popups.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/setup_popups.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "tests/support/menu_items.h"
#include "tests/support/midi_loopback.h"
#include "tests/support/screenshots.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_asio_driver.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_test_setup.h"

namespace {

void Choose(HWND popup, int row, int selection) {
  HWND combo = DeviceSetupCombo(popup, row);
  SendMessageA(combo, CB_SETCURSEL, (WPARAM)selection, 0);
  SendMessageA(popup, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE), (LPARAM)combo);
}

void Click(HWND popup, int zone) {
  POINT p = DeviceSetupZonePoint(popup, zone);
  SendMessageA(popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  SendMessageA(popup, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

// Serves this thread's queue: posted keys reach their windows.
void Pump() {
  MSG m;
  for (int i = 0; i < 20; i++) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    Sleep(5);
  }
}

// A key pressed where the keyboard focus is (the popup or one of its combos).
void PressKeyInFocus(WORD vk) {
  HWND focus = GetFocus();
  ASSERT_NE(focus, nullptr);
  PostMessageA(focus, WM_KEYDOWN, vk, 1);
  PostMessageA(focus, WM_KEYUP, vk, 1 | 3u << 30);
  Pump();
}

std::string ComboText(HWND combo, int index) {
  char text[256] = "";
  SendMessageA(combo, CB_GETLBTEXT, (WPARAM)index, (LPARAM)text);
  return text;
}

RECT ChildRect(HWND popup, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, popup, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class DeviceSetupPopups : public ::testing::Test {
 protected:
  std::unique_ptr<MenuMainWindow> menu;
  HWND view = nullptr;
  static void SetUpTestSuite() {
    PrepareSessionProcess();
    LoadTestSkin();
    CreateTestViewFonts();
  }
  void SetUp() override {
    MidiLoopback::Install();
    SetPreferencesDefaults(&Prefs);
    Prefs.asioDriver = 0;
    Prefs.midiControlInId = Prefs.midiControlOutId = Prefs.mtcInId = Prefs.mtcOutId = -1;
    Prefs.smpteInId = Prefs.smpteOutId = -1;
    Prefs.smpteOutName[0] = Prefs.smpteInName[0] = 0;
    Working.midiControlInActive = Working.midiControlOutActive = 0;
    Working.midiControlTemplatePath[0] = 0;
    SessionSampleRate = 44100;
    SyncMode = kSyncModeOff;
    CurrentEngineState = kEngineIdle;
    ModalPopupActive = FKeyRecallBlocked = false;
    OpenMidiDevices();
    InitSyncDevices();
    // The main window's menu is chosen in; a view to see disabled.
    menu = std::make_unique<MenuMainWindow>();
    ASSERT_NE(menu->window, nullptr);
    view = CreateWindowExA(0, "KELVARION_MULTITRACK", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
    Views.multiTrack = view;
  }
  void TearDown() override {
    CloseMidiSetup();
    CloseSyncSetup();
    CloseAudioSetup();
    EXPECT_FALSE(ModalPopupActive.load());
    SetSyncMode(kSyncModeOff);
    ReleaseSyncDevices();
    CloseMidiDevices();
    StopAsioDriver();
    Prefs.asioDriver = 0;
    CurrentEngineState = kEngineIdle;
    MidiLoopback::Remove();
    Views.multiTrack = nullptr;
    DestroyWindow(view);
    menu.reset();
  }
  void Command(UINT id) { menu->Choose(id); }
};

}  // namespace

// Both popups from the menu: the frame's look (the Audio Device Setup
// popup's title bar, plate and label bitmaps), the combos of every row
// starting at one x right of labels that hold their text and reaching to 4
// pixels before the client's right edge, the modal state while open (views
// and the main window disabled, F-keys and menu commands refused), and
// Escape as Cancel.
TEST_F(DeviceSetupPopups, BothPopupsAreFramedAlignedModalAndCloseWithEscape) {
  // The Audio Device Setup popup's picture of the shared frame.
  OpenAudioSetup();
  ASSERT_NE(AudioSetupPopupWindow(), nullptr);
  const ScreenCapture audio = CaptureClient(AudioSetupPopupWindow());
  CloseAudioSetup();
  const int t = ViewTitleBarHeight();
  struct Case {
    UINT command;
    HWND (*window)();
    int rows, clientRows;
    const char* name;
  };
  for (const Case& c : {Case{IDM_MIDI_SETUP, MidiSetupPopupWindow, 2, 114, "midi_device_setup"},
                        Case{IDM_SYNC_SETUP, SyncSetupPopupWindow, 4, 210, "sync_device_setup"}}) {
    SCOPED_TRACE(c.name);
    Command(c.command);
    HWND popup = c.window();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(IsWindowVisible(popup));
    RECT client;
    GetClientRect(popup, &client);
    EXPECT_EQ(client.bottom, t + c.clientRows);
    EXPECT_EQ(client.right, audio.width) << "the plate's width, as the audio popup";
    UpdateWindow(popup);
    const ScreenCapture shown = CaptureClient(popup);
    SaveScreenshot(c.name);
    // Title bar right of its text, the plate right of the zones, the first
    // label bitmap's edge: as the audio popup draws them.
    for (POINT p : {POINT{client.right - 20, t / 2}, POINT{300, t + 14}, POINT{6, t + 41}})
      EXPECT_EQ(shown.At(p.x, p.y), audio.At(p.x, p.y)) << p.x << "," << p.y;

    // Every combo at one left edge, inside the client, right of the labels.
    int left = -1;
    for (int row = 0; row < c.rows; row++) {
      HWND combo = DeviceSetupCombo(popup, row);
      ASSERT_NE(combo, nullptr) << row;
      const RECT r = ChildRect(popup, combo);
      if (left < 0) left = r.left;
      EXPECT_EQ(r.left, left) << "row " << row;
      EXPECT_EQ(r.right, client.right - 4) << "row " << row;
      EXPECT_GE(r.top, t + 28) << "below the plate";
      EXPECT_LE(r.bottom, client.bottom) << "row " << row;
    }
    HDC dc = GetDC(popup);
    HGDIOBJ old = SelectObject(dc, Shell.boldFont);
    SIZE s = {};
    const char* longest = c.rows == 2 ? "Midi-Control Device Out" : "SMPTE Device Out 01 ";
    GetTextExtentPoint32A(dc, longest, lstrlenA(longest), &s);
    SelectObject(dc, old);
    ReleaseDC(popup, dc);
    EXPECT_LE(4 + s.cx + 4, left) << "the labels fit left of the combos";

    // Modal: the views are disabled, F-keys and the menu refused.
    EXPECT_TRUE(ModalPopupActive.load());
    EXPECT_TRUE(FKeyRecallBlocked.load());
    EXPECT_FALSE(IsWindowEnabled(view));
    EXPECT_FALSE(IsWindowEnabled(Shell.mainWindow)) << "a click there leaves the popup the focus";
    Command(c.command == IDM_MIDI_SETUP ? IDM_SYNC_SETUP : IDM_MIDI_SETUP);
    EXPECT_FALSE(MidiSetupPopupWindow() && SyncSetupPopupWindow()) << "no second popup opens";

    // A choice, then Escape in the combo: closed as Cancel.
    const int32_t before = c.rows == 2 ? Prefs.midiControlInId : Prefs.mtcInId;
    Choose(popup, 0, 2);
    SetFocus(DeviceSetupCombo(popup, 0));
    PressKeyInFocus(VK_ESCAPE);
    EXPECT_EQ(c.window(), nullptr) << "Escape closes the popup";
    EXPECT_EQ(c.rows == 2 ? Prefs.midiControlInId : Prefs.mtcInId, before);
    EXPECT_FALSE(ModalPopupActive.load());
    EXPECT_FALSE(FKeyRecallBlocked.load());
    EXPECT_TRUE(IsWindowEnabled(view));
    EXPECT_TRUE(IsWindowEnabled(Shell.mainWindow));
    // Escape with the popup itself focused, as it opens.
    Command(c.command);
    ASSERT_NE(c.window(), nullptr);
    EXPECT_EQ(GetFocus(), c.window());
    PressKeyInFocus(VK_ESCAPE);
    EXPECT_EQ(c.window(), nullptr);
  }
}

TEST_F(DeviceSetupPopups, MidiSetupListsThePortsAndAppliesAChoiceOnOk) {
  Prefs.midiControlInId = 0;
  lstrcpynA(Prefs.midiControlInName, "Loop In 1", 32);
  Working.midiControlInActive = 1;
  ASSERT_EQ(OpenMidiControlIn(), 0);
  ASSERT_TRUE(MidiLoopback::InputOpen(0));
  Command(IDM_MIDI_SETUP);
  HWND w = MidiSetupPopupWindow();
  ASSERT_NE(w, nullptr);
  char title[300];
  GetWindowTextA(w, title, sizeof title);
  EXPECT_EQ(ComboText(DeviceSetupCombo(w, 0), 0) + "|" + ComboText(DeviceSetupCombo(w, 0), 3), "Not Assigned|Loop In 3");
  EXPECT_EQ(ComboText(DeviceSetupCombo(w, 1), 0) + "|" + ComboText(DeviceSetupCombo(w, 1), 3),
            "Not Assigned|Loop Out 3");
  EXPECT_EQ(SendMessageA(DeviceSetupCombo(w, 0), CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageA(DeviceSetupCombo(w, 1), CB_GETCURSEL, 0, 0), 0);
  Choose(w, 0, 3);   // Loop In 3
  Choose(w, 1, 2);   // Loop Out 2
  Click(w, kSetupZoneOk);
  EXPECT_EQ(MidiSetupPopupWindow(), nullptr);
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
  Command(IDM_MIDI_SETUP);
  HWND w = MidiSetupPopupWindow();
  ASSERT_NE(w, nullptr);
  Choose(w, 0, 0);
  Click(w, kSetupZoneOk);
  EXPECT_EQ(Prefs.midiControlInId, -1);
  EXPECT_STREQ(Prefs.midiControlInName, "");
  EXPECT_FALSE(MidiLoopback::InputOpen(1));
  EXPECT_EQ(MidiDevices.controlIn, nullptr);
  EXPECT_EQ(MidiLoopback::OpenCount(true, 1), 1) << "nothing opened again";
  // The input is still switched on: the reopen says it has no device.
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "Attempt To Open An Un-Assigned Midi In Device!");
}

TEST_F(DeviceSetupPopups, ResetThenCancelLeavesThePreferencesAsTheyWere) {
  Prefs.mtcInId = 2;
  lstrcpynA(Prefs.mtcInName, "Loop In 3", 32);
  Prefs.mtcOutId = 1;
  lstrcpynA(Prefs.mtcOutName, "Loop Out 2", 32);
  for (int close = 0; close < 2; close++) {   // the Cancel zone, then closing the window
    Command(IDM_SYNC_SETUP);
    HWND w = SyncSetupPopupWindow();
    ASSERT_NE(w, nullptr);
    Click(w, kSetupZoneReset);
    for (int row = 0; row < 4; row++)
      EXPECT_EQ(SendMessageA(DeviceSetupCombo(w, row), CB_GETCURSEL, 0, 0), 0) << "Reset shows every row Not Assigned";
    if (close == 0) Click(w, kSetupZoneCancel);
    else SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(SyncSetupPopupWindow(), nullptr);
    EXPECT_EQ(Prefs.mtcInId, 2);
    EXPECT_STREQ(Prefs.mtcInName, "Loop In 3");
    EXPECT_EQ(Prefs.mtcOutId, 1);
    EXPECT_STREQ(Prefs.mtcOutName, "Loop Out 2");
  }
}

TEST_F(DeviceSetupPopups, SyncOkDuringChaseSwitchesTheModeOffAroundTheChangeAndBack) {
  Prefs.mtcInId = 0;
  SetSyncMode(kSyncModeChaseFromMtc);
  ASSERT_TRUE(MidiLoopback::InputOpen(0));
  Command(IDM_SYNC_SETUP);
  HWND w = SyncSetupPopupWindow();
  ASSERT_NE(w, nullptr);
  Choose(w, 0, 2);   // MTC in: Loop In 2
  Click(w, kSetupZoneOk);
  EXPECT_EQ(Prefs.mtcInId, 1);
  EXPECT_STREQ(Prefs.mtcInName, "Loop In 2");
  EXPECT_EQ(SyncMode, kSyncModeChaseFromMtc);
  EXPECT_TRUE(SyncListeningArmed());
  EXPECT_FALSE(MidiLoopback::InputOpen(0));
  EXPECT_TRUE(MidiLoopback::InputOpen(1)) << "chasing listens on the new MTC input";
}

// A run that started while the popup was open (a chase trigger) keeps its
// devices: OK waits until it is over, then applies.
TEST_F(DeviceSetupPopups, OkWaitsWhileARunHoldsTheDevices) {
  Command(IDM_SYNC_SETUP);
  HWND w = SyncSetupPopupWindow();
  ASSERT_NE(w, nullptr);
  Choose(w, 1, 1);   // MTC out: Loop Out 1
  CurrentEngineState = kEngineMtPlay;
  Click(w, kSetupZoneOk);
  EXPECT_EQ(SyncSetupPopupWindow(), w) << "still open";
  EXPECT_EQ(Prefs.mtcOutId, -1);
  CurrentEngineState = kEngineIdle;
  Click(w, kSetupZoneOk);
  EXPECT_EQ(SyncSetupPopupWindow(), nullptr);
  EXPECT_EQ(Prefs.mtcOutId, 0);
}

// Chase listening on the Midi-Control input's device, and Midi OK moves the
// Midi-Control input to another port: the quarter frames keep arriving, on
// an MTC input of their own now.
TEST_F(DeviceSetupPopups, MidiOkMovingTheControlInputKeepsChaseListeningOnItsDevice) {
  Prefs.midiControlInId = Prefs.mtcInId = 0;
  Working.midiControlInActive = 1;
  ASSERT_EQ(OpenMidiControlIn(), 0);
  SetSyncMode(kSyncModeChaseFromMtc);
  ASSERT_TRUE(SyncListeningArmed());
  ASSERT_EQ(MidiLoopback::OpenCount(true, 0), 1) << "listening shares the Midi-Control input";
  Command(IDM_MIDI_SETUP);
  HWND w = MidiSetupPopupWindow();
  ASSERT_NE(w, nullptr);
  Choose(w, 0, 3);   // Midi-Control in: Loop In 3
  MessageBoxCatcher boxes;
  Click(w, kSetupZoneOk);
  EXPECT_TRUE(MidiLoopback::InputOpen(2)) << "the Midi-Control input";
  EXPECT_TRUE(MidiLoopback::InputOpen(0)) << "the MTC input";
  uint8_t pieces[8];
  MtcQuarterFramePieces(0, 7, 0, 0, 0x60, pieces);
  for (uint8_t p : pieces) MidiLoopback::Feed(0, 0xF1u | (uint32_t)p << 8);
  EXPECT_EQ(SyncDevices.incomingWord.load(), 7u << 16 | 2u) << "00:07:00:02 came in";
  EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
}

// Under ASIO the SMPTE rows list the driver's channel pairs, named as the
// wave slots are: an SMPTE output chosen there is the LTC output.
TEST_F(DeviceSetupPopups, UnderAsioTheSmpteRowsListTheChannelPairs) {
  CoInitialize(nullptr);
  ASSERT_TRUE(RegisterTestAsioDriver());
  const std::string folder = MakeScratchFolder("asio-sync-setup");
  WriteTestAsioSettings(folder, "inputs=2\noutputs=6\npreferred=256\nclock=step\n");
  Prefs.asioDriver = 1;
  lstrcpynA(Prefs.asioDriverName, kTestAsioName, 32);
  StartAsioDriver();
  ASSERT_EQ(AsioDriver.loaded, 1);
  Command(IDM_SYNC_SETUP);
  HWND w = SyncSetupPopupWindow();
  ASSERT_NE(w, nullptr);
  HWND smpteIn = DeviceSetupCombo(w, 2), smpteOut = DeviceSetupCombo(w, 3);
  EXPECT_EQ(SendMessageA(smpteIn, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(ComboText(smpteIn, 1), "Asio - Test In 01");
  ASSERT_EQ(SendMessageA(smpteOut, CB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(ComboText(smpteOut, 0), "Not Assigned");
  EXPECT_EQ(ComboText(smpteOut, 2), "Asio - Test Out 03");
  EXPECT_EQ(ComboText(DeviceSetupCombo(w, 1), 1), "Loop Out 1") << "the MTC rows list MIDI ports";
  Choose(w, 3, 2);
  Click(w, kSetupZoneOk);
  EXPECT_STREQ(Prefs.smpteOutName, "Asio - Test Out 03");
  EXPECT_EQ(LtcOutputSlot(), 1) << "the second pair's wave slot carries LTC";
  MessageBoxCatcher boxes;
  SetSyncMode(kSyncModeGenerateSmpte);
  EXPECT_EQ(SyncMode, kSyncModeGenerateSmpte);
  EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
}
