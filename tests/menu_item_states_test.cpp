// The main menu of a main window made as start-up makes it (the window
// procedure's class menu "MainMenu", then InitMenuChecks): the items whose
// work is not built yet are greyed and no others, a preferences file opened
// later ungreys none of them, and the option items move their check mark
// when chosen as WM_COMMAND through the main window procedure.
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "resources/resource_ids.h"
#include "session/edl_file_sections.h"
#include "shell/main_menu.h"
#include "shell/main_window.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "tests/support/menu_items.h"

namespace {

// Puts the resource menu on a hidden window that runs the real main window procedure, starting
// from default settings with the driver flags at 0. A test either writes settings and calls
// RefreshMenuChecks, or sends a choice through Choose, and then reads the window's own menu.
// Greyed states are swept over the whole menu against a predicate, while check marks are driven by
// tables that pair an item with the setting behind it. Prefs, Working and Shell.mainMenu are
// global, so SetUp and TearDown bracket their use.
class MenuItemStates : public ::testing::Test {
 protected:
  HWND window = nullptr;
  HMENU menu = nullptr;
  Preferences savedPrefs;
  WorkingSettings savedWorking;
  void SetUp() override {
    // Saved before anything that can fail, because TearDown runs even after a fatal failure in
    // SetUp and writes these copies back.
    savedPrefs = Prefs;
    savedWorking = Working;
    SetPreferencesDefaults(&Prefs);
    // Zeroed after the defaults are written, so the expected greyed items do not depend on the
    // default driver model, and before the copy to Working, so both agree.
    Prefs.asioDriver = Prefs.tavixDriver = Prefs.hiPerformanceDriver = Prefs.wdm24BitMode = 0;
    CopyPreferencesToWorking();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MenuItemStatesMain";
    wc.lpszMenuName = "MainMenu";
    // The result is not checked: when several tests run in one process the class exists from the
    // second on and this call fails, yet the window is still made from the first registration. A
    // real failure shows at the window assertion.
    RegisterClassA(&wc);
    // The null menu argument makes the window take the menu of its class.
    window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, wc.hInstance,
                             nullptr);
    ASSERT_NE(window, nullptr);
    menu = GetMenu(window);
    ASSERT_NE(menu, nullptr);
    Shell.mainMenu = menu;
    // The main window procedure refuses commands while this flag is set, so Choose would have no
    // effect.
    ModalPopupActive = false;
    InitMenuChecks();
  }
  void TearDown() override {
    Shell.mainMenu = nullptr;
    // Destroys the attached menu too, so there is no DestroyMenu here.
    if (window) DestroyWindow(window);
    Prefs = savedPrefs;
    Working = savedWorking;
  }
  // SendMessageA returns only after the window procedure has handled the command, so settings and
  // marks can be read at once.
  void Choose(UINT id) { SendMessageA(window, WM_COMMAND, id, 0); }
};

// Greyed for reasons of their own: no undo state yet, the ASIO driver model
// is off, and no MIDI editing module is loaded.
bool GreyedForOtherReasons(UINT id) {
  return id == IDM_EDL_UNDO || id == IDM_EDL_REDO || id == IDM_ASIO_SETUP || id == IDM_VIEW_MIDI_MODULE;
}

// The items whose greyed state differs from `greyed`, with their texts.
std::string ItemsGreyedOtherwise(HMENU menu, const std::function<bool(UINT)>& greyed) {
  std::map<UINT, std::string> items;
  CollectMenuItems(menu, &items, nullptr);
  // Guards the empty result, which means success: a menu with no items would otherwise pass
  // without a single comparison.
  EXPECT_GT(items.size(), 250u);
  std::string wrong;
  // The comparison catches both directions, an item greyed without a reason and one that should be
  // greyed but is not.
  for (const auto& [id, text] : items)
    if (MenuItemGreyed(menu, id) != greyed(id)) wrong += std::to_string(id) + " \"" + text + "\"\n";
  return wrong;
}

TEST_F(MenuItemStates, OnlyTheItemsGreyedForAReasonAreGreyed) {
  EXPECT_EQ(ItemsGreyedOtherwise(menu, GreyedForOtherReasons), "") << "greyed state differs from the commands' state";
  // The sweep above sees only items the menu holds, so one dropped from the resource would pass
  // it. The list below also demands that its items are present.
  std::map<UINT, std::string> items;
  CollectMenuItems(menu, &items, nullptr);
  // Items whose work is built stay available: one of each kind of command.
  for (UINT id : {IDM_SESSION_OPEN, IDM_SESSION_SAVE, IDM_SF_OPEN, IDM_EDL_UNDO_HISTORY, IDM_REGION_CREATE_BLANK,
                  IDM_RATE_48000, IDM_BITS_24, IDM_DITHER_TYPE2, IDM_MT_SPLIT_KEEP, IDM_MIXER_CLEAR_LABELS,
                  IDM_SOLO_BUS_POST, IDM_PLAY_SRC_HIGHEST, IDM_VIEW_MULTITRACK, IDM_TIME_MODE_SMPTE, IDM_TEMPO_SET,
                  IDM_SMPTE_25, IDM_DRIVER_TAVIX, IDM_AUTO_EDL_UNDO, IDM_POPUP_POS_CENTER, IDM_MONITORS_DUAL_LR,
                  IDM_PRIORITY_HIGH, IDM_HELP_CONTENTS, IDM_ABOUT, IDM_AUDIO_SETUP, IDM_PATH_SETUP,
                  IDM_SYNC_GEN_SMPTE, IDM_SYNC_SETUP, IDM_MIDICTL_IN, IDM_MIDI_SETUP,
                  IDM_BUILD_MIX_TO_FILES, IDM_EXPORT_TRACKS_DRY, IDM_AUTO_ZERO_CROSS, IDM_PEAKHOLD_FAST,
                  IDM_TAPER_LINEAR, IDM_TAPER_CUSTOM, IDM_FULL_MIXER_LABEL_CENTER, IDM_AUTOMATION_CLEAR_TRACK, IDM_AUTOMATION_DISABLE,
                  IDM_SLOPE_CHANGE_MARKED, IDM_MIXER_CLEAR_CHANNEL, IDM_RECTPL_OPEN, IDM_RECTPL_SAVE,
                  IDM_LIVE_INPUT_MODE, IDM_AUTO_RECORD_SRP_LATCH, IDM_ZERO_LOCATE_SET,
                  IDM_ZERO_LOCATE_CLEAR, IDM_RATE_CUSTOM, IDM_CONTEXT_HELP, IDM_VIEW_FX_CHOICES,
                  IDM_VIEW_FX_PRE_PATCHES, IDM_VIEW_FX_POST_PATCHES, IDM_VIEW_FX_FRES_PATCHES, IDM_TRIM_HANDLES_1S,
                  IDM_SESSION_REPATH, IDM_IMPORT_OLD_EDIT_LIST, IDM_MIXTPL_OPEN, IDM_MIXTPL_SAVE_DEFAULT,
                  IDM_MIXER_CLEAR_TO_DEFAULT, IDM_MIDITPL_OPEN, IDM_VIEW_CONTROL_TRACK,
                  IDM_VIEW_LIBRARY, IDM_VIEW_FILE, IDM_VIEW_AUTOMATION_GALLERY})
    EXPECT_TRUE(items.count(id) && !MenuItemGreyed(menu, id)) << id << " \"" << items[id] << "\"";
}

TEST_F(MenuItemStates, AnotherPreferencesFileUngreysAsioSetupAlone) {
  // No file is read: the field is set as a loaded file would set it. Undo, redo and the MIDI
  // module item must stay greyed.
  Prefs.asioDriver = 1;   // the ASIO model makes "Asio Driver Setup" available
  CopyPreferencesToWorking();
  RefreshMenuChecks();
  EXPECT_EQ(ItemsGreyedOtherwise(menu, [](UINT id) { return GreyedForOtherReasons(id) && id != IDM_ASIO_SETUP; }), "");
}

// (Midi-Control In and Out open a device; their marks are tested with the MIDI ports.)
TEST_F(MenuItemStates, ToggleItemsMoveTheirMarkBothWays) {
  // setting points to const, so the test can only read it and a change must come from the command.
  struct Case { UINT id; const int32_t* setting; };
  const Case cases[] = {
      {IDM_SYNC_AUTO_FORMAT, &Working.syncAutoFormatDetect},
      {IDM_SYNC_AUTO_STOP, &Working.syncAutoStopDetect},
      {IDM_SYNC_RECORD_SRP, &Working.syncTriggerRecordSrp},
      {IDM_MIDICTL_IN_FADERS_OFF, &Working.midiControlInFilter[0]},
      {IDM_MIDICTL_IN_MUTES_OFF, &Working.midiControlInFilter[1]},
      {IDM_MIDICTL_IN_SOLOS_OFF, &Working.midiControlInFilter[2]},
      {IDM_MIDICTL_OUT_FADERS_OFF, &Working.midiControlOutFilter[0]},
      {IDM_MIDICTL_OUT_MUTES_OFF, &Working.midiControlOutFilter[1]},
      {IDM_MIDICTL_OUT_SOLOS_OFF, &Working.midiControlOutFilter[2]},
      {IDM_AUTO_ZERO_CROSS, &Prefs.autoZeroCross},
      {IDM_AUTO_RECORD_SRP_LATCH, &Prefs.autoRecordSrpLatch},
      {IDM_SNAP_TO_GRID, &Working.snapToGrid},
      {IDM_NAVLINK_FULL_MIXER_TO_MT, &Prefs.navLinkFullMixerToMt},
      {IDM_MIXER_LINK_VOFFSET_TO_FKEYS, &Prefs.linkMixerVOffsetToFKeys},
      {IDM_METER_ACTIVE_FULL, &Working.fullMixerMeters},
      {IDM_METER_ACTIVE_EXPLODED, &Working.explodedMixerMeters},
      {IDM_MIXER_RECORD_TAP_BEFORE_EQ, &RecordTapBeforeEqDyn},
  };
  for (const Case& c : cases) {
    const bool before = *c.setting != 0;
    // Mark and setting must agree at the start, or the flipped values below would prove nothing.
    // The starting value is read, not assumed, so a changed default does not break the row.
    ASSERT_EQ(MenuItemChecked(menu, c.id), before) << c.id;
    Choose(c.id);
    EXPECT_EQ(*c.setting != 0, !before) << c.id;
    EXPECT_EQ(MenuItemChecked(menu, c.id), !before) << c.id << " mark after the first choice";
    // Shows that the command toggles and does not merely set: a setting that starts at 0 goes to 1
    // and back to 0. It also leaves the setting as the row found it.
    Choose(c.id);
    EXPECT_EQ(*c.setting != 0, before) << c.id;
    EXPECT_EQ(MenuItemChecked(menu, c.id), before) << c.id << " mark after the second choice";
  }
}

TEST_F(MenuItemStates, RadioItemsMoveTheMarkToTheChosenOne) {
  struct Case { std::vector<UINT> group; UINT chosen; const int32_t* setting; int value; };
  // The value is what the command stores, which need not be the item's index: peak hold Off stores
  // 1 and Slow stores 50, while popup positions run from 0 to 9. Most groups appear twice with
  // different choices, so the mark has to move from one item to another.
  const Case cases[] = {
      {{IDM_SOLO_IN_PLACE, IDM_SOLO_BUS_PRE, IDM_SOLO_BUS_POST}, IDM_SOLO_BUS_PRE, &Working.soloMode, 1},
      {{IDM_SOLO_IN_PLACE, IDM_SOLO_BUS_PRE, IDM_SOLO_BUS_POST}, IDM_SOLO_IN_PLACE, &Working.soloMode, 0},
      {{IDM_MONITORS_SINGLE, IDM_MONITORS_DUAL_LR, IDM_MONITORS_DUAL_TB}, IDM_MONITORS_DUAL_TB,
       &Prefs.monitorConfiguration, 2},
      {{IDM_POPUP_POS_TOP_LEFT, IDM_POPUP_POS_CENTER, IDM_POPUP_POS_FOLLOW_MOUSE}, IDM_POPUP_POS_FOLLOW_MOUSE,
       &Working.popupPosition, 9},
      {{IDM_POPUP_POS_TOP_LEFT, IDM_POPUP_POS_CENTER, IDM_POPUP_POS_FOLLOW_MOUSE}, IDM_POPUP_POS_TOP_LEFT,
       &Working.popupPosition, 0},
      {{IDM_CTRL_TRACK_COM1, IDM_CTRL_TRACK_COM2}, IDM_CTRL_TRACK_COM2, &Working.controlTrackComPortOpen, 2},
      {{IDM_CTRL_TRACK_COM1, IDM_CTRL_TRACK_COM2}, IDM_CTRL_TRACK_COM1, &Working.controlTrackComPortOpen, 1},
      {{IDM_TAPER_STANDARD_LOG, IDM_TAPER_EXPANDED_LOG, IDM_TAPER_CONDENSED_LOG, IDM_TAPER_LINEAR}, IDM_TAPER_LINEAR,
       &Working.faderTaper, 3},
      {{IDM_TAPER_STANDARD_LOG, IDM_TAPER_EXPANDED_LOG, IDM_TAPER_CONDENSED_LOG, IDM_TAPER_LINEAR},
       IDM_TAPER_STANDARD_LOG, &Working.faderTaper, 0},
      {{IDM_PEAKHOLD_OFF, IDM_PEAKHOLD_INFINITE, IDM_PEAKHOLD_SLOW, IDM_PEAKHOLD_FAST}, IDM_PEAKHOLD_SLOW,
       &Working.meterPeakHold, 50},
      {{IDM_PEAKHOLD_OFF, IDM_PEAKHOLD_INFINITE, IDM_PEAKHOLD_SLOW, IDM_PEAKHOLD_FAST}, IDM_PEAKHOLD_OFF,
       &Working.meterPeakHold, 1},
      {{IDM_METER_RESPONSE_SLOW, IDM_METER_RESPONSE_MED, IDM_METER_RESPONSE_FAST}, IDM_METER_RESPONSE_FAST,
       &Working.meterResponse, 3},
      {{IDM_FULL_MIXER_LABEL_TOP, IDM_FULL_MIXER_LABEL_CENTER, IDM_FULL_MIXER_LABEL_BOTTOM}, IDM_FULL_MIXER_LABEL_BOTTOM,
       &Prefs.fullMixerLabelPosition, 2},
      {{IDM_FULL_MIXER_LABEL_TOP, IDM_FULL_MIXER_LABEL_CENTER, IDM_FULL_MIXER_LABEL_BOTTOM}, IDM_FULL_MIXER_LABEL_TOP,
       &Prefs.fullMixerLabelPosition, 0},
  };
  for (const Case& c : cases) {
    Choose(c.chosen);
    EXPECT_EQ(*c.setting, c.value) << c.chosen;
    for (UINT id : c.group) EXPECT_EQ(MenuItemChecked(menu, id), id == c.chosen) << "chose " << c.chosen << ", item " << id;
  }
  // Every position of the popup group, not only the three above.
  for (UINT id = IDM_POPUP_POS_TOP_LEFT; id <= IDM_POPUP_POS_FOLLOW_MOUSE; ++id) {
    Choose(id);
    // Relies on the position ids being consecutive. Ten choices against ten items give a hundred
    // comparisons.
    for (UINT other = IDM_POPUP_POS_TOP_LEFT; other <= IDM_POPUP_POS_FOLLOW_MOUSE; ++other)
      EXPECT_EQ(MenuItemChecked(menu, other), other == id) << "chose " << id << ", item " << other;
  }
}

}  // namespace
