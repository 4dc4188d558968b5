// The settings of the preferences record and its working copies reach the
// session code that uses them: starting from the record's defaults, each
// setting is changed and the behaviour of its user follows: the AltPeakData
// fallback, the sorted Regions list, the rename suffix and its menu check,
// the folder of imported Regions and the start folder of the sound-file
// dialogs (which a chosen file's folder replaces, for the next save).
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include "resources/resource_ids.h"
#include "session/edl_tables.h"
#include "session/region_table.h"
#include "session/regions_view.h"
#include "editing/mt_entry_edit_commands.h"
#include "session/sound_file_table.h"
#include "shell/main_menu.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "tests/support/program_driver.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), ::tolower);
  return s;
}
std::string WithBackslash(std::string s) {
  if (!s.empty() && s.back() != '\\') s += '\\';
  return s;
}

// Runs command while a second thread waits for the dialog titled title,
// notes the folder it shows and the name in its name field, and then either
// types chooseThis into it or cancels it.
struct DialogSeen { std::string folder, name; };
DialogSeen DriveDialog(const char* title, const std::function<void()>& command, const std::string& chooseThis = "") {
  DialogSeen seen;
  WhenWindowShows driver(title, [&](HWND dialog) {
    Sleep(300);
    char text[MAX_PATH] = {};
    SendMessageA(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(text));
    seen.folder = Lower(WithBackslash(text));
    text[0] = 0;
    SendMessageA(dialog, CDM_GETSPEC, MAX_PATH, reinterpret_cast<LPARAM>(text));
    seen.name = text;
    if (chooseThis.empty()) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    else TypeFileNameAndOk(dialog, chooseThis);
    for (int i = 0; i < 100 && IsWindow(dialog); ++i) Sleep(50);
  });
  command();
  driver.Stop();
  return seen;
}

std::string ListText(int pos) {
  char text[300] = {};
  SendMessageA(RegionsListBox, LB_GETTEXT, pos, reinterpret_cast<LPARAM>(text));
  return text;
}

struct PreferenceSettings : ::testing::Test {
  std::string folder;
  char savedProgramFolder[MAX_PATH];
  void SetUp() override {
    folder = FreshScratchFolder("prefsettings");
    strcpy(savedProgramFolder, Shell.programFolder);
    strcpy(Shell.programFolder, folder.c_str());
    CreateDirectoryA((folder + "Audio").c_str(), nullptr);
    CreateDirectoryA((folder + "AltPeakData").c_str(), nullptr);
    SetPreferencesDefaults(&Prefs);
    CopyPreferencesToWorking();
    // The list box takes its sort style from the settings when it is made.
    DestroyRegionsView();
    ResetSessionTables();
  }
  void TearDown() override {
    CloseSoundFile(0);
    CloseSoundFileHandles();
    RememberedImportFile[0] = 0;
    std::memset(&Prefs, 0, sizeof Prefs);
    CopyPreferencesToWorking();
    strcpy(Shell.programFolder, savedProgramFolder);
    DestroyRegionsView();
    ResetSessionTables();
  }
};

TEST_F(PreferenceSettings, EachSettingChangesWhatItsUserDoes) {
  WavFixture f;
  f.frames = 2048;
  std::string take = folder + "take.wav";
  WriteWavFile(take, f);
  WriteWholeFile(folder + "take.wpd", std::string(8 * 4, '\0'));
  // Its PeakData file cannot be made beside it.
  std::string locked = folder + "locked.wav";
  WriteWavFile(locked, f);
  CreateDirectoryA((folder + "locked.wpd").c_str(), nullptr);
  std::string recordings = MakeScratchFolder("prefsettings-new");
  std::string elsewhere = MakeScratchFolder("prefsettings-elsewhere");
  WriteWavFile(elsewhere + "other.wav", f);
  WriteWholeFile(elsewhere + "other.wpd", std::string(8 * 4, '\0'));

  struct Case {
    const char* setting;
    std::function<void()> change;          // from the defaults
    std::function<std::string()> observe;  // what the user of the setting does
    std::string withDefault, changed;
  };
  const Case cases[] = {
      {"AltPeakData folder: a PeakData file that cannot go beside its sound file goes there",
       [] { Prefs.altPeakDataFolder[0] = 0; },
       [&] {
         MessageBoxCatcher boxes;
         std::string where = OpenSoundFile(locked.c_str(), 0, 1) == 0 ? Lower(SoundFileView.peakPath) : boxes.Last();
         CloseSoundFile(0);
         return where;
       },
       Lower(folder + "AltPeakData\\locked.wpd"), "Trouble Building Peak Data File!"},
      {"Regions list sorted",
       [] {
         Prefs.listsSorted = 0;
         DestroyRegionsView();
         ResetSessionTables();
       },
       [&] {
         std::string order = GetWindowLongA(RegionsListBox, GWL_STYLE) & LBS_SORT ? "sort style: " : "";
         for (const char* name : {"charlie", "alpha", "Bravo"}) EXPECT_EQ(AddRegion(take.c_str(), name, 0, 500, -1, nullptr), 0);
         for (int i = 0; i < 3; i++) order += ListText(i) + " ";
         ResetSessionTables();
         return order;
       },
       "sort style: alpha Bravo charlie ", "charlie alpha Bravo "},
      {"Region rename suffix: the rename and the menu check",
       [] { SetRegionRenameSuffixFormat(1); },
       [&] {
         int a = -1, b = -1;
         AddRegion(take.c_str(), "one", 0, 500, -1, &a);
         AddRegion(take.c_str(), "two", 0, 500, -1, &b);
         SelectionArray[0] = a;
         SelectionArray[1] = b;
         ApplyRegionRename(2, "Vox");
         std::string seen = EdlTables.regions[b].name;
         HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), "MainMenu");
         Shell.mainMenu = menu;
         RefreshMenuChecks();
         if (GetMenuState(menu, IDM_REGION_SUFFIX_BRACES, MF_BYCOMMAND) & MF_CHECKED) seen += " / braces checked";
         if (GetMenuState(menu, IDM_REGION_SUFFIX_HYPHEN, MF_BYCOMMAND) & MF_CHECKED) seen += " / hyphen checked";
         Shell.mainMenu = nullptr;
         DestroyMenu(menu);
         ResetSessionTables();
         return seen;
       },
       "Vox  {002} / braces checked", "Vox - 002 / hyphen checked"},
      {"folder of new sound files: the import destination",
       [&] { strcpy(Working.newSoundFileFolder, recordings.c_str()); },
       [&] {
         EXPECT_EQ(OpenSoundFile(take.c_str(), 0, 1), 0);
         SoundFileView.markBegin = 100;
         SoundFileView.markEnd = 900;
         DialogSeen seen = DriveDialog("Import Destination File", [] { EXPECT_EQ(ImportMarkedSfAreaAsNewRegion(), 1); });
         CloseSoundFile(0);
         return seen.folder + seen.name;
       },
       Lower(folder + "Audio\\") + "Untitled_Import.wav", Lower(recordings) + "Untitled_Import.wav"},
      {"SoundFile folder: where the sound-file dialogs start",
       [&] { strcpy(Working.soundFileFolder, elsewhere.c_str()); },
       [&] {
         DialogSeen seen = DriveDialog("Open Sound File", [] { EXPECT_EQ(OpenSoundFile(nullptr, 0, 1), 1); });
         return seen.folder;
       },
       Lower(folder + "Audio\\"), Lower(elsewhere)},
  };
  for (const Case& c : cases) {
    SetPreferencesDefaults(&Prefs);
    CopyPreferencesToWorking();
    EXPECT_EQ(c.observe(), c.withDefault) << c.setting << ", default";
    c.change();
    EXPECT_EQ(c.observe(), c.changed) << c.setting << ", changed";
  }
}

// A sound file chosen in the dialog makes its folder the SoundFile folder,
// and a preferences save stores that folder.
TEST_F(PreferenceSettings, TheChosenSoundFileFolderIsTheOneSaved) {
  std::string elsewhere = MakeScratchFolder("prefsettings-chosen");
  WavFixture f;
  WriteWavFile(elsewhere + "other.wav", f);
  WriteWholeFile(elsewhere + "other.wpd", std::string(12, '\0'));
  DialogSeen seen = DriveDialog("Open Sound File", [] { EXPECT_EQ(OpenSoundFile(nullptr, 0, 1), 0); },
                                elsewhere + "other.wav");
  EXPECT_EQ(seen.folder, Lower(folder + "Audio\\"));
  EXPECT_EQ(Lower(Working.soundFileFolder), Lower(elsewhere));
  CopyWorkingToPreferences();
  EXPECT_EQ(Lower(Prefs.soundFileFolder), Lower(elsewhere));
}

}  // namespace
