// The main menu as the resource holds it: every command id once with its exact
// text, and the check marks, greyed states set from the settings.
#include <gtest/gtest.h>
#include <windows.h>
#include <map>
#include <string>
#include "resources/resource_ids.h"
#include "shell/main_menu.h"
#include "shell/main_window.h"
#include "engine/engine_services.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "tests/support/menu_items.h"

namespace {

// Loads the menu resource into a bare handle, with no window behind it, and compares it with a
// literal table and with the marks the shell derives from its settings. The fixture publishes the
// handle as Shell.mainMenu; a test then writes fields of Prefs or Working and calls InitMenuChecks
// or RefreshMenuChecks, or runs a command through DispatchMenuCommand, and reads the marks back
// from the same handle. Settings must be written before the refresh that is to show them. Prefs
// and Working are shared by the whole process, so the fixture puts them back after a test.
struct MenuItemText { UINT id; const char* text; };
// Rows are looked up by id, so their order carries no meaning and texts may repeat: "Open" stands
// under six ids. The comparison is exact, so tabs, double blanks and the blank at the end of
// "Clear Current Channel " count. An id entered twice here makes the table longer than the map of
// collected items and fails the size check.
const MenuItemText kItems[] = {
    {40002, "&Open Session"},
    {40218, "Blend Session"},
    {40023, "&Close Session"},
    {40045, "&Recent Session FileList \t=>>>"},
    {40024, "&Save And Update Session \t{Ctrl - S}"},
    {40003, "Save Session &As..."},
    {40021, "Save Session Copy As..."},
    {40151, "No Region Handles"},
    {40150, "500 ms Region Handles"},
    {40152, "1 sec Region Handles"},
    {40153, "2 sec Region Handles"},
    {40154, "4 sec Region Handles"},
    {40253, "10 sec Region Handles"},
    {40254, "20 sec Region Handles"},
    {40255, "30 sec Region Handles"},
    {40257, "Save And Re-Path Session To New Drive/Folder"},
    {40063, "Import EditList File (Brontivex Family, Tarvok)"},
    {40222, "Add SoundFile To MT"},
    {40223, "Add SoundFile As Region"},
    {40028, "Open SoundFile"},
    {40030, "Open SoundFile And Add To MT"},
    {40029, "Open SoundFile And Create Region"},
    {40031, "Open SoundFile And Refresh"},
    {40032, "Close SoundFile"},
    {40046, "Recent SoundFile FileList \t=>>>"},
    {40009, "Open"},
    {40349, "Open Without Labels"},
    {40008, "Save"},
    {40012, "Save Default"},
    {40013, "Clear Default"},
    {40141, "Open"},
    {40142, "Save"},
    {40174, "Open"},
    {40175, "Save"},
    {40176, "Clear"},
    {40026, "Open"},
    {40025, "Save"},
    {40199, "Open Alternate"},
    {40200, "Save Alternate"},
    {40010, "Save Default"},
    {40027, "Clear Default"},
    {40040, "Open"},
    {40041, "Save"},
    {40042, "Save Default"},
    {40043, "Clear Default"},
    {40157, "Open"},
    {40160, "Reset To Original Vintage"},
    {40001, "E&xit"},
    {40125, "&Undo EDL\t{Ctrl - <}"},
    {40126, "&Redo EDL\t{Ctrl - >}"},
    {40127, "Recover EDL &Last Undo"},
    {40208, "Recover EDL Undo"},
    {40128, "Display EDL Undo History"},
    {40129, "Clear EDL Undo History"},
    {40130, "Set EDL Undo Levels"},
    {40123, "Create New Region  (SoundFile View)\t{N}"},
    {40264, "Import New Region (SoundFile View)\t{I}"},
    {40124, "Update Region  (SoundFile View)\t{U}"},
    {40295, "Create Blank Region"},
    {40090, "Re-Name Region(s)"},
    {40328, "Sequential Append Format\t\"  {001}\""},
    {40307, "Sequential Append Format\t\" - 001\""},
    {40155, "Clear Unused Regions"},
    {40161, "Export Region(s) To SoundFile(s)"},
    {40070, "11025"},
    {40071, "22050"},
    {40072, "32000"},
    {40073, "44056 PullDn"},
    {40074, "44100"},
    {40075, "44144 PullUp"},
    {40076, "47952 PullDn"},
    {40077, "48000"},
    {40078, "48048 PullUp"},
    {40079, "88200"},
    {40080, "96000"},
    {40240, "176400"},
    {40241, "192000"},
    {40081, "Custom:"},
    {40066, "16 Bits"},
    {40067, "20 Bits"},
    {40068, "24 Bits"},
    {40083, "Off"},
    {40177, "On - Type 1"},
    {40178, "On - Type 2 (More Hi Freq Data)"},
    {40179, "On - Type 3 (Most Hi Freq Data)"},
    {40094, "Off"},
    {40096, "Center"},
    {40095, "Top"},
    {40097, "Bottom"},
    {40099, "Auto Stereo Center"},
    {40296, "Split / Keep MT Entry At Cursor\t{K}"},
    {40297, "Split / Remove Left Side Of MT Entry At Cursor\t{R}"},
    {40304, "Split / Remove Right Side Of MT Entry At Cursor\t{Alt-R}"},
    {40298, "Split / Delete Left Side Of MT Entry At Cursor\t{D}"},
    {40303, "Split / Delete Right Side Of MT Entry At Cursor\t{Alt-D}"},
    {40299, "Split / Mark Left Side Of MT Entry At Cursor\t{M}"},
    {40301, "Update MT Entry Nearest Boundary To Cursor\t{U}"},
    {40300, "Replace MT Entry At Cursor With Selected Region\t{Shft-R}"},
    {40051, "MultiTrack Soft-Clipping"},
    {40098, "SoftEdge Display"},
    {40306, "Record-Mark Display"},
    {40263, "Dbl-Clk Transfer To SoundFile View"},
    {40271, "L-Btn Edge Vertical Scroll"},
    {40326, "Disable Retake-All Function"},
    {40261, "HotTrack Inc / Dec"},
    {40262, "Zoom In / Out"},
    {40279, "Lowest\t[Fastest]"},
    {40280, "Low\t[Fast]"},
    {40281, "Medium\t[Medium]"},
    {40282, "High\t[Slow]"},
    {40283, "Highest\t[Slowest]"},
    {40011, "Clear Mixer To Default"},
    {40039, "Clear Mixer Labels"},
    {40340, "Clear Selected Mixer Labels"},
    {40329, "Clear Current Channel "},
    {40341, "SnapShot Chan Settings To MT Automation"},
    {40060, "Full Mixer View"},
    {40061, "Exploded Mixer View"},
    {40052, "Off"},
    {40053, "Infinite"},
    {40054, "Slow"},
    {40055, "Fast"},
    {40056, "Slow"},
    {40057, "Med"},
    {40058, "Fast"},
    {40192, "Standard Log"},
    {40195, "Expanded Log"},
    {40196, "Condensed Log"},
    {40193, "Linear"},
    {40194, "Custom"},
    {40100, "Full Mixer View To MultiTrack"},
    {40103, "Mixer Channel Order To MultiTrack Track Order"},
    {40197, "Mixer Views To Hardware Controller"},
    {40181, "Top"},
    {40182, "Center"},
    {40183, "Bottom"},
    {40305, "Link Mixer V-Offset To F-Keys"},
    {40320, "Hot Channel Color"},
    {40291, "Pre-Fx Patch Signal Flow \t=>>>"},
    {40292, "Eq / Dyn Signal Flow \t=>>>"},
    {40347, "Mixer Chan Record-Tap Routed Before Eq / Dyn"},
    {40334, "Solo In Place - Mutes Other Channels"},
    {40335, "Solo Bus - Pre Fader"},
    {40336, "Solo Bus - Post Fader"},
    {40337, "Solo Bus Out Device"},
    {40338, "Solo Bus Level"},
    {40276, "Live Input Mode\t{L}"},
    {40113, "Build Mix To New SoundFile(s)"},
    {40114, "Build Mix To Current HotTrack"},
    {40226, "Build Mix To Fx Modules"},
    {40284, "Lowest\t[Fastest]"},
    {40285, "Low\t[Fast]"},
    {40286, "Medium\t[Medium]"},
    {40287, "High\t[Slow]"},
    {40288, "Highest\t[Slowest]"},
    {40342, "Export Track(s) To SoundFile(s) - [No Mixer Processing]"},
    {40343, "Export Track(s) To SoundFile(s) - [With Mixer Processing]"},
    {40104, "&Clear All Entries On Track(s)"},
    {40185, "Fade Dn/Up To Next Automation Change\t{F}"},
    {40186, "Fade Up To Next Automation Change\t{Shft - F}"},
    {40105, "Set Default &Mute Slope"},
    {40106, "Set Default &Fader Slope"},
    {40201, "Set Default &Pan Slope"},
    {40108, "Change Marked Automation &Slope\t{/}"},
    {40321, "Disable Automation\t{Shft - A}"},
    {40004, "&Full Mixer"},
    {40014, "&MultiTrack"},
    {40033, "&Regions"},
    {40122, "&SoundFile"},
    {40143, "&Library"},
    {40184, "&Automation Gallery"},
    {40289, "Fil&e"},
    {40109, "FX &Choices"},
    {40110, "FX Pr&e Patches"},
    {40111, "FX P&ost Patches"},
    {40112, "FX &F-Res Patches"},
    {40198, "&Control Track"},
    {40268, "M&idi Tessarin"},
    {40015, "Time Mode"},
    {40016, "Smpte / Mtc Mode"},
    {40017, "Tempo Mode"},
    {40018, "Sample Mode"},
    {40019, "Set Zero Locate Point \t{Shft - Home}"},
    {40020, "Clear Zero Locate Point \t{Ctrl - Home}"},
    {40188, "Set Tempo"},
    {40191, "Set Tempo To Marked Measures"},
    {40189, "Set Time Signature"},
    {40190, "Set Tick Resolution"},
    {40233, "Set Tempo At Position"},
    {40234, "Set Tempo To Marked Measures At Position"},
    {40235, "Set Time Signature At Position"},
    {40236, "Set New Measure Count At Position"},
    {40237, "Clear TempoMap Entry At Position"},
    {40238, "Clear Entire TempoMap"},
    {40227, "Snap-To-&Grid \t{G}"},
    {40228, "Auto Snap-To-Grid In Select Mode"},
    {40293, "Auto Snap-To-Grid When Shifting Entries"},
    {40229, "Set Time Grid"},
    {40231, "Set Smpte Grid"},
    {40232, "Set Tempo Grid"},
    {40230, "Set Samples Grid"},
    {40116, "30 Non-Drop"},
    {40117, "30 Drop"},
    {40118, "29.97 Non-Drop"},
    {40119, "29.97 Drop"},
    {40120, "25"},
    {40121, "24"},
    {40167, "Generate Smpte Sync"},
    {40168, "Generate Mtc Sync"},
    {40169, "Generate Smpte And Mtc Sync"},
    {40170, "Trigger From Smpte Sync"},
    {40171, "Trigger From Mtc Sync"},
    {40172, "Chase Trigger From Smpte Sync"},
    {40173, "Chase Trigger From Mtc Sync"},
    {40204, "Mtc Trigger Sync Advance"},
    {40205, "Mtc Trigger Sync Delay Frame Count"},
    {40203, "Mtc Trigger Sync Latency Adjust"},
    {40206, "Sync Trigger Auto Format Detect"},
    {40214, "Sync Trigger Auto Stop Detect"},
    {40207, "Sync Trigger Record = SRP"},
    {40180, "Smpte / Mtc Start Offset"},
    {40088, "Midi-Control In Active"},
    {40137, "Faders Off"},
    {40138, "Mutes Off"},
    {40139, "Solos Off"},
    {40089, "Midi-Control Out Active"},
    {40134, "Faders Off"},
    {40135, "Mutes Off"},
    {40136, "Solos Off"},
    {40035, "Audio Device Setup"},
    {40036, "Midi Device Setup"},
    {40037, "Sync Device Setup"},
    {40038, "File Path Setup"},
    {40219, "Standard MultiMedia"},
    {40048, "Hi Performance MultiMedia"},
    {40270, "24 Bit WDM Compatible MultiMedia"},
    {40049, "Tavix Protocol"},
    {40266, "Asio Protocol"},
    {40277, "Asio Driver Setup"},
    {40290, "Asio Skip First Buffer PreLoad"},
    {40322, "Record LoopBack Latency Adjust"},
    {40273, "Control-Track Midi Output To Comm 1"},
    {40274, "Control-Track Midi Output To Comm 2"},
    {40275, "Comm Port Setup"},
    {40132, "Auto EDL Undo"},
    {40221, "Auto Zero Cross"},
    {40278, "Auto Record SoftEdge"},
    {40302, "Auto Record/SRP Latch"},
    {40225, "Off"},
    {40216, "RME ZLM Protocol"},
    {40331, "Tape Style - Playback / Input Switching"},
    {40332, "Tape Style - Input Always On"},
    {40202, "SoundFile Fixed Position Scroll Mode"},
    {40344, "Force High Priority Class"},
    {40345, "Force RealTime Priority Class"},
    {40243, "Top Left"},
    {40244, "Top Center"},
    {40245, "Top Right"},
    {40246, "Center Left"},
    {40247, "Center"},
    {40248, "Center Right"},
    {40249, "Bottom Left"},
    {40250, "Bottom Center"},
    {40251, "Bottom Right"},
    {40252, "Follow Mouse"},
    {40258, "Single"},
    {40259, "Dual Left To Right"},
    {40260, "Dual Top To Bottom"},
    {40346, "Max Screen Resolution Override"},
    {40007, "Help &Contents"},
    {40330, "Roll-Over Context Help \t{Alt-H}"},
    {40087, "Latest &Release Notes"},
    {40006, "&About..."},
};


class MainMenu : public ::testing::Test {
 protected:
  // Owned by the fixture: no window takes it over, so TearDown has to destroy it.
  HMENU menu = nullptr;
  Preferences savedPrefs;
  WorkingSettings savedWorking;
  void SetUp() override {
    menu = LoadMenuA(GetModuleHandleA(nullptr), "MainMenu");
    ASSERT_NE(menu, nullptr);
    // The refresh functions take no menu argument; this field is how they reach the menu loaded
    // here, so it must be set before the first call of either.
    Shell.mainMenu = menu;
    savedPrefs = Prefs;
    savedWorking = Working;
  }
  void TearDown() override {
    Prefs = savedPrefs;
    Working = savedWorking;
    // Cleared before the menu is destroyed, so the shell state does not hold a dead handle.
    Shell.mainMenu = nullptr;
    if (menu) DestroyMenu(menu);
  }
  // Exactly the item `on` of the group is checked.
  void ExpectOnly(std::initializer_list<UINT> group, UINT on) {
    // Compares both ways: the chosen item must be checked and the others must not. Items outside
    // the group are not looked at, and a mismatch is reported with its id while the loop goes on.
    for (UINT id : group) EXPECT_EQ(MenuItemChecked(menu, id), id == on) << id;
  }
};

// Two maps are needed: texts is keyed by id and holds a doubled id just once, while counts shows
// how often the id came up.
TEST_F(MainMenu, HoldsEveryCommandOnceWithItsText) {
  std::map<UINT, std::string> texts;
  std::map<UINT, int> counts;
  CollectMenuItems(menu, &texts, &counts);
  // Finds items the table lacks; the loop below finds rows the menu lacks. This check has to come
  // first, because operator[] in the loop adds an entry for an id it does not find and would make
  // the map grow.
  EXPECT_EQ(texts.size(), sizeof kItems / sizeof kItems[0]);
  for (const MenuItemText& item : kItems) {
    EXPECT_EQ(counts[item.id], 1) << item.id;
    EXPECT_EQ(texts[item.id], item.text) << item.id;
  }
  // 40001 and 40349 are the lowest and highest ids in the table. RadioGroupsFollowTheSettings
  // checks every item in the same range beforehand, so an id outside it would escape that sweep.
  for (auto& [id, text] : texts) {
    EXPECT_GE(id, 40001u);
    EXPECT_LE(id, 40349u);
  }
  // count() leaves the map as it is, where operator[] would add the very key that must be absent.
  EXPECT_EQ(counts.count(IDM_DEBUG_BOX), 0u);   // reached only by its command
}

// Entries that open a popup have no command id to look up, so they are read by position, and the
// order is part of the test.
TEST_F(MainMenu, TopLevelPopupsInOrder) {
  const char* names[] = {"&File", "&Edit", "&Regions", "&MultiTrack", "Mi&xer", "&Process/MixDown",
                         "&Automation", "&View", "&TimeLine", "&Smpte/Midi", "&Options", "&Info"};
  ASSERT_EQ(GetMenuItemCount(menu), 12);
  for (int i = 0; i < 12; ++i) {
    // Cleared for each title, so a failed read compares as an empty string. There is room for 63
    // characters; the longest title, "&Process/MixDown", has 16.
    char text[64] = {};
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, names[i]);
  }
}

// A rate is matched by its exact value: 44100 and 47952 have items of their own, while 50000 has
// none and falls to Custom instead of the nearest listed rate.
TEST_F(MainMenu, RatesCheckTheirItemOrCustom) {
  // All fourteen rate items are in the group, so a mark left behind on any of them after a change
  // is seen.
  const std::initializer_list<UINT> rates = {IDM_RATE_11025, IDM_RATE_22050, IDM_RATE_32000, IDM_RATE_44056,
      IDM_RATE_44100, IDM_RATE_44144, IDM_RATE_47952, IDM_RATE_48000, IDM_RATE_48048, IDM_RATE_88200,
      IDM_RATE_96000, IDM_RATE_176400, IDM_RATE_192000, IDM_RATE_CUSTOM};
  Working.sessionRate = 44100;
  InitMenuChecks();
  ExpectOnly(rates, IDM_RATE_44100);
  Working.sessionRate = 47952;
  RefreshMenuChecks();
  ExpectOnly(rates, IDM_RATE_47952);
  Working.sessionRate = 50000;
  RefreshMenuChecks();
  ExpectOnly(rates, IDM_RATE_CUSTOM);
}

TEST_F(MainMenu, RadioGroupsFollowTheSettings) {
  // field points into the live Prefs or Working, so writing through it changes what the next
  // refresh reads. The initializer_list does not own its items: the ids live only as long as the
  // array initialized in place below, so a Case must not be copied somewhere that outlives it.
  struct Case { int* field; int value; std::initializer_list<UINT> group; UINT on; };
  // The value is the stored setting, not always the place in the menu: peak hold 50 marks Slow and
  // 20 marks Fast, and rate code 5 marks the 25 frame item. The two peak hold rows follow each
  // other, so the second must move the mark. Some groups are samples, such as three of the popup
  // positions.
  const Case cases[] = {
    {&Working.sessionBits, 20, {IDM_BITS_16, IDM_BITS_20, IDM_BITS_24}, IDM_BITS_20},
    {&Working.ditherType, 3, {IDM_DITHER_OFF, IDM_DITHER_TYPE1, IDM_DITHER_TYPE2, IDM_DITHER_TYPE3}, IDM_DITHER_TYPE3},
    {&Working.meterPeakHold, 50, {IDM_PEAKHOLD_OFF, IDM_PEAKHOLD_INFINITE, IDM_PEAKHOLD_SLOW, IDM_PEAKHOLD_FAST},
     IDM_PEAKHOLD_SLOW},
    {&Working.meterPeakHold, 20, {IDM_PEAKHOLD_OFF, IDM_PEAKHOLD_INFINITE, IDM_PEAKHOLD_SLOW, IDM_PEAKHOLD_FAST},
     IDM_PEAKHOLD_FAST},
    {&Working.soloMode, 2, {IDM_SOLO_IN_PLACE, IDM_SOLO_BUS_PRE, IDM_SOLO_BUS_POST}, IDM_SOLO_BUS_POST},
    {&Working.timeMode, 1, {IDM_TIME_MODE_TIME, IDM_TIME_MODE_SMPTE, IDM_TIME_MODE_TEMPO, IDM_TIME_MODE_SAMPLES},
     IDM_TIME_MODE_SMPTE},
    {&Working.smpteRateCode, 5, {IDM_SMPTE_30_ND, IDM_SMPTE_30_DROP, IDM_SMPTE_2997_ND, IDM_SMPTE_2997_DROP,
     IDM_SMPTE_25, IDM_SMPTE_24}, IDM_SMPTE_25},
    {&Working.popupPosition, 9, {IDM_POPUP_POS_TOP_LEFT, IDM_POPUP_POS_CENTER, IDM_POPUP_POS_FOLLOW_MOUSE},
     IDM_POPUP_POS_FOLLOW_MOUSE},
    {&Working.playRateConversionQuality, 0, {IDM_PLAY_SRC_LOWEST, IDM_PLAY_SRC_MEDIUM, IDM_PLAY_SRC_HIGHEST},
     IDM_PLAY_SRC_LOWEST},
    {&Prefs.audioMonitorSwitching, 2, {IDM_MONITOR_SWITCH_OFF, IDM_MONITOR_SWITCH_RME_ZLM,
     IDM_MONITOR_SWITCH_TAPE_PLAYBACK, IDM_MONITOR_SWITCH_TAPE_INPUT}, IDM_MONITOR_SWITCH_TAPE_PLAYBACK},
    {&Prefs.monitorConfiguration, 1, {IDM_MONITORS_SINGLE, IDM_MONITORS_DUAL_LR, IDM_MONITORS_DUAL_TB},
     IDM_MONITORS_DUAL_LR},
    {&Prefs.regionRenameSuffixFormat, 1, {IDM_REGION_SUFFIX_BRACES, IDM_REGION_SUFFIX_HYPHEN},
     IDM_REGION_SUFFIX_HYPHEN},
  };
  // Everything checked first: a refresh must clear what no longer applies.
  for (UINT id = 40001; id <= 40349; ++id) CheckMenuItem(menu, id, MF_BYCOMMAND | MF_CHECKED);
  // With all marks set at the start, a refresh that only added the new mark would fail on the
  // first row: for 20 bits, the 16 and 24 bit items have to lose theirs. Settings are not put back
  // between rows, since a row looks only at its own group.
  for (const Case& c : cases) {
    *c.field = c.value;
    RefreshMenuChecks();
    ExpectOnly(c.group, c.on);
  }
}

// The setting packs two choices in one number: ten is added while Auto Stereo Center is on, and
// the rest is the position. So 12 is 10 + 2 and marks Top and Auto Stereo, while 3 marks Bottom
// alone.
TEST_F(MainMenu, EntryNamePositionWithAutoStereo) {
  Prefs.entryNamePosition = 12;
  InitMenuChecks();
  // Auto Stereo is left out of the group, as it may be checked beside a position.
  ExpectOnly({IDM_ENTRY_NAME_OFF, IDM_ENTRY_NAME_CENTER, IDM_ENTRY_NAME_TOP, IDM_ENTRY_NAME_BOTTOM}, IDM_ENTRY_NAME_TOP);
  EXPECT_TRUE(MenuItemChecked(menu, IDM_ENTRY_NAME_AUTO_STEREO));
  Prefs.entryNamePosition = 3;
  RefreshMenuChecks();
  ExpectOnly({IDM_ENTRY_NAME_OFF, IDM_ENTRY_NAME_CENTER, IDM_ENTRY_NAME_TOP, IDM_ENTRY_NAME_BOTTOM},
             IDM_ENTRY_NAME_BOTTOM);
  EXPECT_FALSE(MenuItemChecked(menu, IDM_ENTRY_NAME_AUTO_STEREO));
}

// The MultiTrack options chosen from the menu: each toggle flips its
// preference and its check; a wheel mode or a name position chosen again
// changes nothing; Top with Auto Stereo Center on stores 12 and keeps it.
TEST_F(MainMenu, MultiTrackOptionsFromTheMenu) {
  // The settings used below get known values and InitMenuChecks brings the marks in line, so a
  // change seen later comes from the command. 11 is position 1 with Auto Stereo on.
  Prefs.mtSoftClipping = 1;
  Prefs.edgeVerticalScroll = 1;
  Prefs.wheelMode = 1;
  Prefs.entryNamePosition = 11;
  InitMenuChecks();
  // No refresh is called after a dispatch in this test, so the command itself has to update the
  // mark.
  DispatchMenuCommand(IDM_MT_SOFT_CLIPPING);
  EXPECT_EQ(Prefs.mtSoftClipping, 0);
  EXPECT_FALSE(MenuItemChecked(menu, IDM_MT_SOFT_CLIPPING));
  DispatchMenuCommand(IDM_MT_EDGE_VSCROLL);
  EXPECT_EQ(Prefs.edgeVerticalScroll, 0);
  EXPECT_FALSE(MenuItemChecked(menu, IDM_MT_EDGE_VSCROLL));
  DispatchMenuCommand(IDM_MT_EDGE_VSCROLL);
  EXPECT_TRUE(MenuItemChecked(menu, IDM_MT_EDGE_VSCROLL));
  CheckMenuItem(menu, IDM_WHEEL_HOTTRACK, MF_BYCOMMAND | MF_CHECKED);   // a stale mark a real change would clear
  // Mode 1 is already Zoom, so the command must leave both the setting and the marks alone.
  // HotTrack still being checked afterwards shows that no refresh ran.
  DispatchMenuCommand(IDM_WHEEL_ZOOM);
  EXPECT_EQ(Prefs.wheelMode, 1);
  EXPECT_TRUE(MenuItemChecked(menu, IDM_WHEEL_HOTTRACK));
  // A real change, from 1 to 0: the marks are brought in line again and Zoom must lose its own.
  DispatchMenuCommand(IDM_WHEEL_HOTTRACK);
  EXPECT_EQ(Prefs.wheelMode, 0);
  ExpectOnly({IDM_WHEEL_HOTTRACK, IDM_WHEEL_ZOOM}, IDM_WHEEL_HOTTRACK);
  // Only the position part is replaced: 11 - 1 + 2 = 12.
  DispatchMenuCommand(IDM_ENTRY_NAME_TOP);
  EXPECT_EQ(Prefs.entryNamePosition, 12);
  ExpectOnly({IDM_ENTRY_NAME_OFF, IDM_ENTRY_NAME_CENTER, IDM_ENTRY_NAME_TOP, IDM_ENTRY_NAME_BOTTOM}, IDM_ENTRY_NAME_TOP);
  EXPECT_TRUE(MenuItemChecked(menu, IDM_ENTRY_NAME_AUTO_STEREO));
  // Switching Auto Stereo off takes the ten away and leaves the position: 12 - 10 = 2, still Top.
  DispatchMenuCommand(IDM_ENTRY_NAME_AUTO_STEREO);
  EXPECT_EQ(Prefs.entryNamePosition, 2);
  EXPECT_FALSE(MenuItemChecked(menu, IDM_ENTRY_NAME_AUTO_STEREO));
}

// The driver model is spread over separate flags, and Standard is the state in which none of them
// is set.
TEST_F(MainMenu, DriverModelMarksAndAsioSetupGreyed) {
  Prefs.hiPerformanceDriver = Prefs.tavixDriver = Prefs.asioDriver = Prefs.wdm24BitMode = 0;
  InitMenuChecks();
  EXPECT_TRUE(MenuItemChecked(menu, IDM_DRIVER_STANDARD));
  EXPECT_TRUE(MenuItemGreyed(menu, IDM_ASIO_SETUP));
  EXPECT_TRUE(MenuItemGreyed(menu, IDM_EDL_UNDO));
  EXPECT_TRUE(MenuItemGreyed(menu, IDM_EDL_REDO));
  // Tavix takes the mark from Standard but leaves the Asio setup greyed, so that item follows the
  // ASIO flag and not just any driver other than Standard.
  Prefs.tavixDriver = 1;
  RefreshMenuChecks();
  EXPECT_FALSE(MenuItemChecked(menu, IDM_DRIVER_STANDARD));
  EXPECT_FALSE(MenuItemChecked(menu, IDM_DRIVER_ASIO));
  EXPECT_TRUE(MenuItemChecked(menu, IDM_DRIVER_TAVIX));
  EXPECT_TRUE(MenuItemGreyed(menu, IDM_ASIO_SETUP));
  // Writing a flag directly does not clear the others, so Tavix goes back to 0 before ASIO is
  // raised.
  Prefs.tavixDriver = 0;
  Prefs.asioDriver = 1;
  RefreshMenuChecks();
  EXPECT_TRUE(MenuItemChecked(menu, IDM_DRIVER_ASIO));
  EXPECT_FALSE(MenuItemChecked(menu, IDM_DRIVER_TAVIX));
  EXPECT_FALSE(MenuItemChecked(menu, IDM_DRIVER_STANDARD));
  // Available with the ASIO model.
  EXPECT_FALSE(MenuItemGreyed(menu, IDM_ASIO_SETUP));
}

TEST_F(MainMenu, TogglesAndFilters) {
  Prefs.mtSoftClipping = 1;
  Prefs.softEdgeDisplay = 0;
  Working.snapToGrid = 1;
  Working.midiControlInActive = 1;
  // Index 0 stands for faders, 1 for mutes and 2 for solos. The items are worded as "Off", so a
  // filter of 1 checks its item: input entry 1 marks "Mutes Off", and entry 0, being 0, leaves
  // "Faders Off" clear.
  Working.midiControlInFilter[0] = 0;
  Working.midiControlInFilter[1] = 1;
  Working.midiControlOutFilter[2] = 1;
  // The port number is stored as it is: 2 marks the second port, and the 0 set further down marks
  // neither.
  Working.controlTrackComPortOpen = 2;
  InitMenuChecks();
  EXPECT_TRUE(MenuItemChecked(menu, IDM_MT_SOFT_CLIPPING));
  EXPECT_FALSE(MenuItemChecked(menu, IDM_MT_SOFTEDGE_DISPLAY));
  EXPECT_TRUE(MenuItemChecked(menu, IDM_SNAP_TO_GRID));
  EXPECT_TRUE(MenuItemChecked(menu, IDM_MIDICTL_IN));
  EXPECT_FALSE(MenuItemChecked(menu, IDM_MIDICTL_IN_FADERS_OFF));
  EXPECT_TRUE(MenuItemChecked(menu, IDM_MIDICTL_IN_MUTES_OFF));
  EXPECT_TRUE(MenuItemChecked(menu, IDM_MIDICTL_OUT_SOLOS_OFF));
  ExpectOnly({IDM_CTRL_TRACK_COM1, IDM_CTRL_TRACK_COM2}, IDM_CTRL_TRACK_COM2);
  Prefs.mtSoftClipping = 0;
  Working.controlTrackComPortOpen = 0;
  RefreshMenuChecks();
  EXPECT_FALSE(MenuItemChecked(menu, IDM_MT_SOFT_CLIPPING));
  EXPECT_FALSE(MenuItemChecked(menu, IDM_CTRL_TRACK_COM1));
  EXPECT_FALSE(MenuItemChecked(menu, IDM_CTRL_TRACK_COM2));
}

TEST_F(MainMenu, SecondChoiceOfASyncModeSwitchesSyncOff) {
  // SyncMode is not written as a field of Prefs or Working, which are what the fixture restores,
  // so the test sets its own starting value and leaves the mode at 0.
  SyncMode = 0;
  Prefs.mtcOutId = 0;   // generating MTC needs an MTC output
  DispatchMenuCommand(IDM_SYNC_GEN_MTC);
  EXPECT_EQ(SyncMode, 2);
  EXPECT_TRUE(MenuItemChecked(menu, IDM_SYNC_GEN_MTC));
  // Choosing the active mode again must go from 2 to 0: these items act as a radio group that can
  // also be empty.
  DispatchMenuCommand(IDM_SYNC_GEN_MTC);
  EXPECT_EQ(SyncMode, 0);
  EXPECT_FALSE(MenuItemChecked(menu, IDM_SYNC_GEN_MTC));
  DispatchMenuCommand(IDM_SYNC_TRIGGER_SMPTE);   // flags only: no device needed
  EXPECT_EQ(SyncMode, 4);
  EXPECT_TRUE(MenuItemChecked(menu, IDM_SYNC_TRIGGER_SMPTE));
  EXPECT_FALSE(MenuItemChecked(menu, IDM_SYNC_GEN_MTC));
  DispatchMenuCommand(IDM_SYNC_TRIGGER_SMPTE);
  EXPECT_EQ(SyncMode, 0);
}

}  // namespace
