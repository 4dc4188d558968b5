// The Options setters on the program's real main menu: the check marks of
// the option groups, the values typed into their prompts (played by a helper
// thread), the popup menus of the solo bus, the menu texts, and the screen
// resolution override with the sizes a machine can show.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "engine/wave_devices.h"
#include "shell/fkey_layouts.h"
#include "shell/options_setters.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/text_entry.h"
#include "session/edl_tables.h"
#include "tests/support/play_song.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"

namespace {

std::string MenuText(UINT id) {
  char text[128] = {};
  GetMenuStringA(Shell.mainMenu, id, text, sizeof text, MF_BYCOMMAND);
  return text;
}
bool Checked(UINT id) { return (GetMenuState(Shell.mainMenu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }

// Answers the next prompts in order: each text typed, then Enter (or the key given).
struct PromptAnswers {
  explicit PromptAnswers(std::vector<std::pair<std::string, WPARAM>> answers)
      : t([answers] {
          HWND last = nullptr;
          for (const auto& a : answers) {
            HWND e = nullptr;
            for (int i = 0; i < 500; i++, Sleep(10))
              if ((e = TextEntryEditWindow()) && e != last) break;
            if (!e || e == last) return;
            last = e;
            TypeChars(e, a.first.c_str());
            PostKey(e, a.second);
          }
        }) {}
  ~PromptAnswers() { t.join(); }
  std::thread t;
};

// Picks an entry of the next popup menu with the keyboard: `downs` presses of
// the down key from the top, then Enter.
struct MenuPick {
  explicit MenuPick(int downs)
      : d([] { return FindWindowA("#32768", nullptr); },
          [downs](HWND menu) {
            for (int i = 0; i < downs; i++) PostKey(menu, VK_DOWN);
            PostKey(menu, VK_RETURN);
          }) {}
  WindowDriver d;
};

class OptionsSetters : public ::testing::Test {
 protected:
  void SetUp() override {
    // Not the session tests' process set-up: it answers every text entry itself.
    if (!Shell.mainWindow)
      Shell.mainWindow = CreateWindowExA(0, "STATIC", "Ostrevan", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                         GetModuleHandleA(nullptr), nullptr);
    SetPreferencesDefaults(&Prefs);
    CopyPreferencesToWorking();
    menu = LoadMenuA(GetModuleHandleA(nullptr), "MainMenu");
    ASSERT_NE(menu, nullptr);
    Shell.mainMenu = menu;
    Shell.screen.width = GetSystemMetrics(SM_CXSCREEN);
    Shell.screen.height = GetSystemMetrics(SM_CYSCREEN);
  }
  void TearDown() override {
    Shell.mainMenu = nullptr;
    DestroyMenu(menu);
  }
  HMENU menu = nullptr;
};

TEST(ColourTexts, ThreeNumbersModulo256MakeTheColour) {
  const struct { const char* text; unsigned r, g, b; } cases[] = {
      {"300, 20", 44, 20, 0}, {"", 0, 0, 0}, {"no digits", 0, 0, 0}, {"a1b2c3d4", 1, 2, 3},
      {"255,255,255", 255, 255, 255}, {"99999999999999999999", 255, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseColorTriple(c.text), (int32_t)RGB(c.r, c.g, c.b)) << c.text;
  char text[64];
  FormatHotChannelColor(RGB(44, 20, 0), text, sizeof text, 0);
  EXPECT_STREQ(text, "Mixer Hot Channel Color\t[R: 44, G: 20, B: 0]");
  FormatHotChannelColor(RGB(44, 20, 0), text, sizeof text, 1);
  EXPECT_STREQ(text, "44, 20, 0");
  text[0] = 'q';
  FormatHotChannelColor(RGB(44, 20, 0), text, sizeof text, 2);
  EXPECT_EQ(text[0], 'q');
}

TEST_F(OptionsSetters, EachGroupChecksOnlyItsCurrentItem) {
  const struct { void (*set)(int); UINT first; int count, value; int32_t* stored; } groups[] = {
      {SetPopupPosition, kMenuPopupPositionFirst, 10, 7, &Working.popupPosition},
      {SetMonitorConfiguration, kMenuMonitorFirst, 3, 2, &Prefs.monitorConfiguration},
      {SetSoloMode, kMenuSoloModeFirst, 3, 1, &Working.soloMode},
  };
  for (const auto& g : groups) {
    SCOPED_TRACE(g.first);
    g.set(g.value);
    EXPECT_EQ(*g.stored, g.value);
    for (int i = 0; i < g.count; i++) EXPECT_EQ(Checked(g.first + i), i == g.value) << i;
    g.set(g.count);   // beyond the group: nothing changes
    EXPECT_EQ(*g.stored, g.value);
    g.set(0);
    for (int i = 0; i < g.count; i++) EXPECT_EQ(Checked(g.first + i), i == 0) << i;
  }
}

TEST_F(OptionsSetters, TheHotChannelColourIsTypedAsThreeNumbers) {
  {
    PromptAnswers answers({{"", VK_ESCAPE}});
    ChooseHotChannelColor();
  }
  EXPECT_EQ(Working.hotChannelColor, (int32_t)RGB(255, 0, 0));
  {
    PromptAnswers answers({{"\b\b\b\b\b\b\b\b\b\b\b\b\b300, 20", VK_RETURN}});
    ChooseHotChannelColor();
  }
  EXPECT_EQ(Working.hotChannelColor, (int32_t)RGB(44, 20, 0));
  EXPECT_EQ(SkinColours.hotChannel, RGB(44, 20, 0));
  EXPECT_EQ(MenuText(kMenuHotChannelColor), "Mixer Hot Channel Color\t[R: 44, G: 20, B: 0]");
}

// The colour the mixers mark the current channel with is the preference's:
// at start-up the brush is made from the loaded file's colour, and after
// another file is opened (ShowHotChannelColor) from that file's.
TEST_F(OptionsSetters, TheHotChannelBrushHasThePreferencesColour) {
  auto brushColour = [] {
    LOGBRUSH b = {};
    return GetObjectA(SkinBrushes.hotChannel, sizeof b, &b) == sizeof b ? b.lbColor : CLR_INVALID;
  };
  Prefs.hotChannelColor = (int32_t)RGB(0, 0, 255);
  CopyPreferencesToWorking();   // the load's step
  DeletePensAndBrushes();
  CreatePensAndColours();       // start-up, after the preferences
  EXPECT_EQ(brushColour(), RGB(0, 0, 255));
  Prefs.hotChannelColor = (int32_t)RGB(0, 128, 0);
  CopyPreferencesToWorking();
  ShowHotChannelColor();
  EXPECT_EQ(brushColour(), RGB(0, 128, 0));
  EXPECT_EQ(MenuText(kMenuHotChannelColor), "Mixer Hot Channel Color\t[R: 0, G: 128, B: 0]");
}

TEST_F(OptionsSetters, TheLoopbackLatencyTakesSixDigitsAtMost) {
  const struct { const char* typed; WPARAM key; int32_t want; } cases[] = {
      {"1234567", VK_RETURN, 123456}, {"999999", VK_RETURN, 999999}, {"42", VK_ESCAPE, 999999},
      {"", VK_RETURN, 999999}, {"7", VK_RETURN, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    {
      // The prompt starts with the value selected: typing replaces it.
      PromptAnswers answers({{c.typed[0] ? c.typed : "\b", c.key}});
      SetLoopbackLatency();
    }
    EXPECT_EQ(Prefs.loopbackLatency, c.want);
  }
  EXPECT_EQ(MenuText(kMenuLoopbackLatency), "Record LoopBack Latency Adjust\t{7 Samples}");
}

TEST_F(OptionsSetters, TheSoloBusMenusChooseTheDeviceAndTheLevel) {
  Prefs.waveOutId[0] = 0;
  std::strcpy(Prefs.waveOutName[0], "Dev A");
  Working.soloBusDevice = 3;
  {
    MenuPick pick(1);
    ChooseSoloBusDevice();
  }
  EXPECT_EQ(Working.soloBusDevice, 0);
  EXPECT_EQ(MenuText(kMenuSoloBusDevice), "Solo Bus Out Device\t{Dev A}");
  // While the transport runs a choice is ignored.
  Working.soloBusDevice = 3;
  WaveRun.engineRunningCount = 1;
  {
    MenuPick pick(1);
    ChooseSoloBusDevice();
  }
  WaveRun.engineRunningCount = 0;
  EXPECT_EQ(Working.soloBusDevice, 3);

  EXPECT_EQ(Working.soloBusLevel, 320);
  {
    MenuPick pick(2);   // the second entry: index 2
    ChooseSoloBusLevel();
  }
  EXPECT_EQ(Working.soloBusLevel, 2);
  EXPECT_EQ(MenuText(kMenuSoloBusLevel), "Solo Bus Level\t{-79.50 db}");
}

TEST_F(OptionsSetters, TheResolutionOverrideTakesOnlySizesTheMachineCanShow) {
  const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  ASSERT_GE(w, 1024);
  const struct { int width, height; bool ok; } sizes[] = {
      {0, 0, false}, {10, 10, false}, {1023, 768, false}, {1024, 767, false}, {1024, 768, true},
      {w, h, true}, {w + 1, h, false}, {w, h + 1, false},
  };
  for (const auto& s : sizes) EXPECT_EQ(ResolutionAcceptable(s.width, s.height), s.ok) << s.width << " x " << s.height;
  AllocEdlTables();   // an empty untitled session: closing it asks nothing
  ClearEdlTables();

  {
    MessageBoxCatcher boxes;
    PromptAnswers answers({{"10", VK_RETURN}, {"10", VK_RETURN}});
    ToggleResolutionOverride();
    std::string all;
    for (const std::string& t : boxes.texts) all += t + "|";
    // (The catcher also notes the two prompts, which have no text.)
    EXPECT_NE(all.find("The Screen Resolution Must Be From 1024 x 768 Up To "), std::string::npos) << all;
  }
  EXPECT_EQ(Prefs.resolutionOverride, 0);
  EXPECT_EQ(Shell.screen.width, GetSystemMetrics(SM_CXSCREEN));
  {
    PromptAnswers answers({{"1024", VK_RETURN}, {"768", VK_RETURN}});
    ToggleResolutionOverride();
  }
  EXPECT_EQ(Prefs.resolutionOverride, 1);
  EXPECT_EQ(Prefs.overrideWidth, 1024);
  EXPECT_EQ(Prefs.overrideHeight, 768);
  EXPECT_EQ(Shell.screen.width, 1024);
  EXPECT_EQ(Shell.screen.height, 768);
  EXPECT_TRUE(Checked(kMenuResolutionOverride));
  EXPECT_EQ(MenuText(kMenuResolutionOverride), "Max Screen Resolution Override\t{1024 x 768}");
  ToggleResolutionOverride();   // off: no prompt
  EXPECT_EQ(Prefs.resolutionOverride, 0);
  EXPECT_FALSE(Checked(kMenuResolutionOverride));
  EXPECT_EQ(Shell.screen.width, w);
}

// The override rebuilds the views and reloads the window layouts: the main
// set from the .fky file named on the command line, the Alt set (none named)
// from its default file.
TEST_F(OptionsSetters, TheResolutionOverrideReloadsTheLayoutsNamedOnTheCommandLine) {
  AllocEdlTables();
  ClearEdlTables();
  const std::string folder = MakeScratchFolder("override-fky");
  const std::string named = folder + "studio.fky";
  char mainDefault[MAX_PATH], altDefault[MAX_PATH];
  FKeyDefaultFilePath(0, mainDefault, sizeof mainDefault);
  FKeyDefaultFilePath(1, altDefault, sizeof altDefault);
  int32_t& mainMark = FKeyLayouts[0].value[kFkRegionsRect][9];
  int32_t& altMark = FKeyLayouts[1].value[kFkRegionsRect][9];
  mainMark = 111;
  ASSERT_EQ(WriteFKeyFile(named.c_str(), 0), 0);
  mainMark = 222;
  ASSERT_EQ(WriteFKeyFile(mainDefault, 0), 0);
  altMark = 444;
  ASSERT_EQ(WriteFKeyFile(altDefault, 1), 0);
  mainMark = altMark = 333;
  lstrcpynA(Shell.fkyPath[0], named.c_str(), MAX_PATH);
  Shell.fkyPath[1][0] = 0;
  {
    PromptAnswers answers({{"1024", VK_RETURN}, {"768", VK_RETURN}});
    ToggleResolutionOverride();
  }
  EXPECT_EQ(Prefs.resolutionOverride, 1);
  EXPECT_EQ(mainMark, 111);
  EXPECT_EQ(altMark, 444);
  ToggleResolutionOverride();
  EXPECT_EQ(Prefs.resolutionOverride, 0);
  Shell.fkyPath[0][0] = 0;
  DeleteFileA(mainDefault);
  DeleteFileA(altDefault);
}

TEST_F(OptionsSetters, APreferencesFileGetsItsOverrideOnlyWhenTheMachineCanShowIt) {
  const std::string folder = MakeScratchFolder("prefs-override");
  const std::string path = folder + kDefaultPrefsFileName;
  const int width = Shell.screen.width;
  for (const auto& size : {std::make_pair(10, 10), std::make_pair(1024, 768)}) {
    SCOPED_TRACE(size.first);
    ASSERT_TRUE(WriteDefaultPreferencesFile(folder, [&](Preferences& p) {
      p.resolutionOverride = 1;
      p.overrideWidth = size.first;
      p.overrideHeight = size.second;
    }));
    EXPECT_EQ(LoadPreferences(path.c_str(), false), kPrefsLoaded);
    const bool taken = size.first == 1024;
    EXPECT_EQ(Prefs.resolutionOverride, taken ? 1 : 0);
    EXPECT_EQ(Shell.screen.width, taken ? 1024 : width);
  }
}

}  // namespace
