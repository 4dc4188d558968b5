// F-key layouts: the .fky file written and read back byte for byte, damaged
// files refused with the program's warning and the layouts kept, store and
// recall of real view windows, and the default files.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <thread>
#include "editing/editing_services.h"
#include "resources/resource_ids.h"
#include "shell/fkey_layouts.h"
#include "shell/main_menu.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "tests/support/program_driver.h"
#include "tests/support/test_paths.h"

namespace {

// Hands every message to DefWindowProcA, so a test window does nothing of its own and its place
// and visibility show only what the layout code did to it.
LRESULT CALLBACK PlainViewProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// Creates the window without WS_VISIBLE, so IsWindowVisible stays false until something shows it.
// The class has to be registered first, which SetUp does. The caller puts the handle in a global
// such as Views.multiTrack, from where it is later destroyed.
HWND MakeView(const char* title) {
  return CreateWindowExA(0, "FKEY_TEST_VIEW", title, WS_POPUP, 10, 10, 200, 150, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// Changes the calling thread's own key table, the one GetKeyState reads; no key message is sent.
// Both the general code and the left-hand code are set, so code that asks for either sees the same
// state. 0x80 is the bit that marks a key as down.
void SetKeys(bool alt, bool shift, bool ctrl) {
  BYTE keys[256] = {};
  // SetKeyboardState replaces all 256 entries at once, so the present ones are read first and the
  // keys not named here keep their state.
  GetKeyboardState(keys);
  keys[VK_MENU] = keys[VK_LMENU] = alt ? 0x80 : 0;
  keys[VK_SHIFT] = keys[VK_LSHIFT] = shift ? 0x80 : 0;
  keys[VK_CONTROL] = keys[VK_LCONTROL] = ctrl ? 0x80 : 0;
  SetKeyboardState(keys);
}

// The layouts, the view handles and the shell state are globals shared by the tests. SetUp
// therefore puts them into a known state before each test, and TearDown destroys the windows and
// clears the handles that a test left behind.
class FKeyLayoutsTest : public ::testing::Test {
 protected:
  // Path and several tests append file names straight to this string, so it has to end with a path
  // separator.
  std::string folder;
  void SetUp() override {
    folder = MakeScratchFolder("fkey");
    // Both program folders point at the scratch folder, so the default .fky files are written and
    // looked for there and not beside a real installation.
    snprintf(Shell.programFolder, sizeof Shell.programFolder, "%s", folder.c_str());
    snprintf(Shell.configurationFolder, sizeof Shell.configurationFolder, "%s", folder.c_str());
    Shell.screen.width = GetSystemMetrics(SM_CXSCREEN);
    Shell.screen.height = GetSystemMetrics(SM_CYSCREEN);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlainViewProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "FKEY_TEST_VIEW";
    // The class outlives a test, so from the second test in the same process this call fails and
    // the first registration goes on serving. That is why the result is not checked.
    RegisterClassA(&wc);
    // Both sets are cleared before the defaults go in, so no value from an earlier test is left.
    // In each set the startup layout is made first and copied to the F-keys after it; the other
    // way round the copy would work from the cleared values.
    memset(FKeyLayouts, 0, sizeof FKeyLayouts);
    SetDefaultStartupLayout(0);
    CopyStartupLayoutToFKeys(0);
    SetDefaultStartupLayout(1);
    CopyStartupLayoutToFKeys(1);
    SetKeys(false, false, false);
  }
  void TearDown() override {
    // Only the views in this list are destroyed here. A test that creates another one, such as
    // Views.fxPre, has to destroy it and clear its handle itself, or the next test would find a
    // leftover window.
    for (HWND* w : {&Shell.mainWindow, &Views.multiTrack, &Views.regions, &Views.fullMixer, &Views.library[0],
                    &Views.soundFile}) {
      if (*w) DestroyWindow(*w);
      *w = nullptr;
    }
    // These may still name windows that were just destroyed, and the next test must not start with
    // a stale focus.
    Shell.focusedView = Shell.previousFocusedView = nullptr;
    SetKeys(false, false, false);
    MSG m;
    // Messages left in the queue are removed without being dispatched, so none of them reaches the
    // next test.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
  }
  std::string Path(const char* name) { return folder + name; }
};

// Answers the next "WARNING!" box with Enter and returns its text.
std::thread AnswerWarning(std::string* text) {
  // The box is modal and holds the thread that opened it, so the answer has to come from another
  // one. The pointer is captured by value: the string must outlive the thread, and the caller must
  // join before reading it.
  return std::thread([text] {
    // Looks up to 200 times, 50 ms apart, so it gives up after about 10 seconds. The text then
    // stays as it was, and the caller's check on it fails instead of the thread running on for
    // good.
    for (int i = 0; i < 200; ++i) {
      HWND box = FindWindowA(nullptr, "WARNING!");
      if (box && IsWindowVisible(box)) {
        // The box can be visible a moment before it is ready for input, so its texts are read and
        // the key is sent only after a short wait.
        Sleep(100);
        *text = StaticTexts(box);
        PressKey(box, VK_RETURN);
        return;
      }
      Sleep(50);
    }
  });
}

// Gives the part of a set that a file holds: 6,536 bytes, which is the 6,568 of a file with the
// end marker less the marker's 32. Comparing these strings shows a change in any slot at once, but
// says nothing about the end marker.
std::string SetBytes(const FKeyLayoutSet& s) { return std::string(reinterpret_cast<const char*>(&s), kFKeyFileBytes); }

}  // namespace

TEST_F(FKeyLayoutsTest, SaveAndLoadGiveTheSameBytes) {
  FKeyLayouts[0].value[kFkMtRect][4] = 123;
  FKeyLayouts[0].value[kFkFocusedView][4] = kViewSoundFile;
  FKeyLayouts[0].value[kFkReserved][9] = 77;   // reserved arrays are carried unchanged
  ASSERT_EQ(WriteFKeyFile(Path("a.fky").c_str(), 0), 0);
  std::string first = ReadWholeFile(Path("a.fky"));
  ASSERT_EQ(first.size(), kFKeyFileBytes);
  EXPECT_EQ(first.substr(0, 32), std::string(kFKeyMagic, 32));
  // The version follows the 32 magic bytes as a little-endian 32-bit number: 0a 00 00 00 is 10.
  // The length is passed to the string because the zero bytes would otherwise end it after one
  // character.
  EXPECT_EQ(first.substr(32, 4), std::string("\x0a\0\0\0", 4));
  EXPECT_EQ(GetFileAttributesA(Path("a.fky.new").c_str()), INVALID_FILE_ATTRIBUTES);

  // The defaults are put back between writing and loading, so that the 123 checked next comes from
  // the file and not from memory.
  SetDefaultStartupLayout(0);
  ASSERT_EQ(LoadFKeyFile(Path("a.fky").c_str(), false, 0), 0);
  EXPECT_EQ(FKeyLayouts[0].value[kFkMtRect][4], 123);
  EXPECT_EQ(memcmp(FKeyLayouts[0].endMarker, kFKeyEndMarker, 32), 0);
  ASSERT_EQ(WriteFKeyFile(Path("b.fky").c_str(), 0), 0);
  // Writing, loading and writing again gives identical bytes, so the range checks done on loading
  // leave good values alone, the reserved 77 among them.
  EXPECT_EQ(ReadWholeFile(Path("b.fky")), first);

  // A file that carries the end marker too (6,568 bytes) reads the same.
  ASSERT_TRUE(WriteWholeFile(Path("c.fky"), first + std::string(kFKeyEndMarker, 32)));
  SetDefaultStartupLayout(0);
  ASSERT_EQ(LoadFKeyFile(Path("c.fky").c_str(), false, 0), 0);
  EXPECT_EQ(SetBytes(FKeyLayouts[0]), first);
  // The file's folder becomes the F-key folder.
  EXPECT_EQ(std::string(FKeyFolder), folder);
}

TEST_F(FKeyLayoutsTest, DamagedFilesWarnAndKeepTheLayouts) {
  ASSERT_EQ(WriteFKeyFile(Path("good.fky").c_str(), 0), 0);
  const std::string good = ReadWholeFile(Path("good.fky"));
  std::string badMagic = good;
  badMagic[3] = 'X';
  std::string outdated = good;
  // Byte 32 is the low byte of the version, so 10 becomes 9. Below, setting byte 35, the high
  // byte, to 0x80 turns the version into 0x8000000A, which is negative as a signed number.
  outdated[32] = 9;
  std::string negativeVersion = good;
  negativeVersion[35] = '\x80';
  const char* reading = "Trouble Reading File!";
  const char* old = "Preferences File Is Outdated!\nPlease Reset Preferences and Re-Save.";
  // Only two lengths are good, with and without the end marker, and the cases sit just outside
  // them: one byte less than the short form and one byte more than the long form. "header only" is
  // the 32 magic bytes plus the 4 of the version. A wrong version has its own warning, apart from
  // the one for unreadable files.
  struct Case { const char* name; std::string bytes; const char* warning; } cases[] = {
      {"empty", "", reading},
      {"header only", good.substr(0, 36), reading},
      {"one byte short", good.substr(0, kFKeyFileBytes - 1), reading},
      {"too long", good + std::string(kFKeyEndMarker, 32) + "x", reading},
      {"wrong magic", badMagic, reading},
      {"version 9", outdated, old},
      {"negative version", negativeVersion, old},
  };
  FKeyLayouts[0].value[kFkMtRect][2] = 555;   // the user's layouts, different from the file and the defaults
  const std::string before = SetBytes(FKeyLayouts[0]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteWholeFile(Path("bad.fky"), c.bytes));
    std::string text;
    // The answering thread starts before the load, because LoadFKeyFile does not return until its
    // warning box is closed.
    std::thread answer = AnswerWarning(&text);
    EXPECT_EQ(LoadFKeyFile(Path("bad.fky").c_str(), false, 0), 1);
    answer.join();
    EXPECT_NE(text.find(c.warning), std::string::npos) << text;
    EXPECT_EQ(SetBytes(FKeyLayouts[0]), before);
  }
  // A missing file is no error: nothing shown, nothing changed.
  EXPECT_EQ(LoadFKeyFile(Path("missing.fky").c_str(), false, 0), 1);
  // A missing file returns 1 just as a damaged one does; the difference is the silence. No thread
  // waits to answer here, so a box would hold the test up.
  EXPECT_EQ(SetBytes(FKeyLayouts[0]), before);
}

TEST_F(FKeyLayoutsTest, LoadedValuesAreBroughtIntoRange) {
  // Values are addressed as value[parameter][slot], and a rectangle takes four parameters in a
  // row: left, top, width, height. The changes go into a copy, so the bad numbers can reach
  // FKeyLayouts only through the file.
  FKeyLayoutSet s = FKeyLayouts[0];
  s.value[kFkFocusedView][1] = 15;
  s.value[kFkFocusedView][2] = -7;
  s.value[kFkFocusedView][3] = kViewLibrary;
  s.value[kFkMainState][1] = 3;
  s.value[kFkMtRect][1] = INT32_MIN;
  s.value[kFkMtRect + 2][1] = 0x7fffffff;
  s.value[kFkMtRect + 3][1] = -50;
  s.value[kFkLibraryWidth + 5][1] = 900000;
  s.value[kFkFullFirstStrip][1] = 38;
  s.value[kFkFullVOffset][1] = -1;
  // A shown flag counts only when it equals kFKeyShown; the 1 here is neither that nor 0, and it
  // is loaded as 0, hidden.
  s.value[kFkRegionsShown][1] = 1;
  s.value[kFkMtRowHeight][1] = 1 << 30;
  ASSERT_TRUE(WriteWholeFile(Path("odd.fky"), SetBytes(s)));
  ASSERT_EQ(LoadFKeyFile(Path("odd.fky").c_str(), false, 0), 0);
  const FKeyLayoutSet& l = FKeyLayouts[0];
  EXPECT_EQ(l.value[kFkFocusedView][1], kViewMain);
  EXPECT_EQ(l.value[kFkFocusedView][2], kViewMain);
  EXPECT_EQ(l.value[kFkFocusedView][3], kViewLibrary);
  EXPECT_EQ(l.value[kFkMainState][1], 0);
  // Each value goes to the nearest end of its own range: INT32_MIN as a left edge becomes -32767,
  // 0x7fffffff as a width 16384, a height of -50 becomes 0, and first strip 38 becomes 37, the
  // last one. Values that name something, such as the focused view or the main window's state,
  // fall back to a default instead.
  EXPECT_EQ(l.value[kFkMtRect][1], -32767);
  EXPECT_EQ(l.value[kFkMtRect + 2][1], 16384);
  EXPECT_EQ(l.value[kFkMtRect + 3][1], 0);
  EXPECT_EQ(l.value[kFkLibraryWidth + 5][1], 16384);
  EXPECT_EQ(l.value[kFkFullFirstStrip][1], 37);
  EXPECT_EQ(l.value[kFkFullVOffset][1], 0);
  EXPECT_EQ(l.value[kFkRegionsShown][1], 0);
  EXPECT_EQ(l.value[kFkMtRowHeight][1], 16384);
}

TEST_F(FKeyLayoutsTest, StoreAndRecallMoveTheViewWindows) {
  Shell.mainWindow = MakeView("main");
  Views.multiTrack = MakeView("mt");
  Views.regions = MakeView("regions");
  Views.library[0] = MakeView("library");
  Views.soundFile = MakeView("soundfile");
  MoveWindow(Views.multiTrack, 100, 120, 640, 300, FALSE);
  MoveWindow(Views.regions, 300, 500, 260, 210, FALSE);
  MoveWindow(Views.library[0], 30, 500, 250, 200, FALSE);
  ShowWindow(Views.multiTrack, SW_SHOWNA);
  ShowWindow(Views.regions, SW_SHOWNA);
  ShowWindow(Views.library[0], SW_SHOWNA);
  ActivateView(Views.regions);
  StoreFKeyLayout(3);
  EXPECT_EQ(FKeyLayouts[0].value[kFkFocusedView][3], kViewRegions);
  EXPECT_EQ(FKeyLayouts[0].value[kFkRegionsShown][3], kFKeyShown);
  EXPECT_EQ(FKeyLayouts[0].value[kFkLibraryShown][3], kFKeyShown);

  // The windows are moved, one is hidden and the focus is changed after the store, so each check
  // below passes only if the recall put that property back. The sound file view was never shown,
  // and the recall has to leave it hidden.
  MoveWindow(Views.multiTrack, 0, 0, 100, 100, FALSE);
  MoveWindow(Views.regions, 0, 0, 100, 100, FALSE);
  ShowWindow(Views.regions, SW_HIDE);
  ShowWindow(Views.soundFile, SW_HIDE);
  ActivateView(Views.multiTrack);
  RecallFKeyLayout(3, false);
  RECT r;
  GetWindowRect(Views.multiTrack, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 120);
  EXPECT_EQ(r.right - r.left, 640);
  EXPECT_EQ(r.bottom - r.top, 300);
  GetWindowRect(Views.regions, &r);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 210);
  EXPECT_TRUE(IsWindowVisible(Views.multiTrack));
  EXPECT_TRUE(IsWindowVisible(Views.regions));
  EXPECT_FALSE(IsWindowVisible(Views.soundFile));
  EXPECT_EQ(Shell.focusedView, Views.regions);
  // The Library is shown where the layout put it, its View item checked.
  EXPECT_TRUE(IsWindowVisible(Views.library[0]));
  GetWindowRect(Views.library[0], &r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 500);

  // Slot 0 cannot be stored by an F-key; out-of-range slots do nothing.
  const std::string before = SetBytes(FKeyLayouts[0]);
  StoreFKeyLayout(0);
  // The slots run from 0 to 12, so 13 is the first one past the end.
  StoreFKeyLayout(13);
  RecallFKeyLayout(13, false);
  RecallFKeyLayout(-1, false);
  EXPECT_EQ(SetBytes(FKeyLayouts[0]), before);
}

TEST_F(FKeyLayoutsTest, AnOversizedViewIsFittedToTheScreenAndTheSlotKeepsIt) {
  Views.multiTrack = MakeView("mt");
  int sw = Shell.screen.width, sh = Shell.screen.height;
  FKeyLayouts[0].value[kFkMtRect + 2][5] = sw + 320;
  FKeyLayouts[0].value[kFkMtRect + 3][5] = sh + 1;
  RecallFKeyLayout(5, false);
  RECT r;
  GetWindowRect(Views.multiTrack, &r);
  // A view larger than the screen is cut to the screen size less 20, even when it is one pixel
  // over: on a 1920 by 1080 screen the stored 2240 by 1081 becomes 1900 by 1060. The fitted size
  // is also written back to the slot.
  EXPECT_EQ(r.right - r.left, sw - 20);
  EXPECT_EQ(r.bottom - r.top, sh - 20);
  EXPECT_EQ(FKeyLayouts[0].value[kFkMtRect + 2][5], sw - 20);
  EXPECT_EQ(FKeyLayouts[0].value[kFkMtRect + 3][5], sh - 20);
}

TEST_F(FKeyLayoutsTest, AltHeldStoresAndRecallsTheAltSet) {
  Views.multiTrack = MakeView("mt");
  MoveWindow(Views.multiTrack, 210, 220, 330, 240, FALSE);
  const std::string mainBefore = SetBytes(FKeyLayouts[0]);
  SetKeys(true, true, false);   // Alt+Shift+F3
  HandleFKey(VK_F3);
  // The function key's number picks the slot and Alt picks the set, so Alt+Shift+F3 stores into
  // slot 3 of set 1 and the main set keeps its bytes.
  EXPECT_EQ(FKeyLayouts[1].value[kFkMtRect][3], 210);
  EXPECT_EQ(SetBytes(FKeyLayouts[0]), mainBefore);
  SetKeys(false, false, true);  // Ctrl+F3 only tells the MIDI module
  // The window leaves its stored place first; if Ctrl+F3 recalled a layout, the left edge would no
  // longer be 0.
  MoveWindow(Views.multiTrack, 0, 0, 50, 50, FALSE);
  HandleFKey(VK_F3);
  RECT r;
  GetWindowRect(Views.multiTrack, &r);
  EXPECT_EQ(r.left, 0);
  SetKeys(true, false, false);  // Alt+F3 recalls from the Alt set
  HandleFKey(VK_F3);
  GetWindowRect(Views.multiTrack, &r);
  EXPECT_EQ(r.left, 210);
  EXPECT_EQ(r.right - r.left, 330);
}

TEST_F(FKeyLayoutsTest, DefaultFilesAndTheirQuestion) {
  char path[MAX_PATH];
  FKeyDefaultFilePath(0, path, sizeof path);
  EXPECT_EQ(std::string(path), folder + "Kelvarion.fky");
  FKeyDefaultFilePath(1, path, sizeof path);
  EXPECT_EQ(std::string(path), folder + "KelvarionAlt.fky");

  // The Alt set is saved as default without a question.
  EXPECT_EQ(SaveFKeyFile(true, 1), 0);
  EXPECT_EQ(ReadWholeFile(folder + "KelvarionAlt.fky").size(), kFKeyFileBytes);
  // The main set asks; Cancel writes nothing.
  std::thread cancel([] {
    for (int i = 0; i < 200; ++i) {
      HWND box = FindWindowA(nullptr, "NOTICE!");
      if (box && IsWindowVisible(box)) { Sleep(100); PressKey(box, VK_ESCAPE); return; }
      Sleep(50);
    }
  });
  // The result 2 stands for a cancelled save, apart from 0 for written and 1 for failed. The call
  // blocks in the question box until the thread above presses Escape.
  EXPECT_EQ(SaveFKeyFile(true, 0), 2);
  cancel.join();
  EXPECT_EQ(GetFileAttributesA((folder + "Kelvarion.fky").c_str()), INVALID_FILE_ATTRIBUTES);

  // The default file is what start-up reads.
  FKeyLayouts[1].value[kFkMtRect][0] = 4321;
  ASSERT_EQ(WriteFKeyFile((folder + "KelvarionAlt.fky").c_str(), 1), 0);
  SetDefaultStartupLayout(1);
  // With a null path and the default flag set, the load finds the file itself through the set
  // number, here KelvarionAlt.fky. The defaults were restored just before, so 4321 has to come
  // from that file.
  EXPECT_EQ(LoadFKeyFile(nullptr, true, 1), 0);
  EXPECT_EQ(FKeyLayouts[1].value[kFkMtRect][0], 4321);
}

TEST_F(FKeyLayoutsTest, DefaultLayoutsFitTheWorkAreaAndStartF8ToF12AsSlot0) {
  const FKeyLayoutSet& s = FKeyLayouts[0];
  for (int slot = 0; slot <= 7; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(s.value[kFkMainState][slot], 0);
    EXPECT_EQ(s.value[kFkMainRect + 2][slot], Shell.screen.width - Shell.screen.taskBarWidth - 1);
    for (int a : {kFkFullRect, kFkExplodedRect, kFkMtRect}) {
      // The shown flag stands at a different distance before each rectangle: three parameters for
      // the F Mixer and the Exploded view, one for the MultiTrack.
      EXPECT_EQ(s.value[a - (a == kFkFullRect ? 3 : a == kFkMtRect ? 1 : 3)][slot], kFKeyShown);
      EXPECT_GE(s.value[a][slot], 0);
      EXPECT_LE(s.value[a][slot] + s.value[a + 2][slot], Shell.screen.width);
      EXPECT_LE(s.value[a + 1][slot] + s.value[a + 3][slot], Shell.screen.height);
    }
  }
  EXPECT_EQ(s.value[kFkFocusedView][7], kViewFullMixer);
  EXPECT_EQ(s.value[kFkFxPreShown][2], kFKeyShown);
  EXPECT_EQ(s.value[kFkSoundFileShown][3], 0);
  for (int slot = 8; slot <= 12; ++slot)
    for (int a : {kFkMainRect, kFkMtRect, kFkSoundFileShown, kFkLibraryShown, kFkExplodedVOffset})
      EXPECT_EQ(s.value[a][slot], s.value[a][0]);
}

TEST_F(FKeyLayoutsTest, AFailedWriteWarnsAndKeepsTheOldFile) {
  std::string text;
  std::thread answer = AnswerWarning(&text);
  EXPECT_EQ(WriteFKeyFile((folder + "no such folder\\x.fky").c_str(), 0), 1);
  answer.join();
  EXPECT_NE(text.find("Trouble Creating Or Opening File For Write Operation!"), std::string::npos) << text;

  // A file that cannot be replaced (held open by another program) keeps its old bytes.
  ASSERT_TRUE(WriteWholeFile(Path("old.fky"), "old layouts"));
  // The share mode is 0, so while this handle is open no one else can open, replace or delete the
  // file. The new bytes cannot take its place, and the write has to fail.
  HANDLE held = CreateFileA(Path("old.fky").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // Emptied so that the check below sees the second warning and not the text of the first.
  text.clear();
  std::thread answer2 = AnswerWarning(&text);
  EXPECT_EQ(WriteFKeyFile(Path("old.fky").c_str(), 0), 1);
  answer2.join();
  // Closed before the file is read back, since the exclusive handle would refuse that read as
  // well.
  CloseHandle(held);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(ReadWholeFile(Path("old.fky")), "old layouts");
  EXPECT_EQ(GetFileAttributesA(Path("old.fky.new").c_str()), INVALID_FILE_ATTRIBUTES);
}

// F2's layout names FX Choices, the Pre and Post patch windows, the Control
// Track view, the Automation Gallery and the Library: each shows, inside the
// screen even from a rectangle stored past its edge.
TEST_F(FKeyLayoutsTest, ALayoutShowsTheViewsItNamesOnTheScreen) {
  Views.multiTrack = MakeView("mt");
  // The menuId serves only as a label in failure messages, to tell which view went wrong.
  struct Shown { HWND* window; int shown; UINT menuId; } views[] = {
      {&Views.fxChoices, kFkFxChoicesShown, IDM_VIEW_FX_CHOICES},
      {&Views.fxPre, kFkFxPreShown, IDM_VIEW_FX_PRE_PATCHES},
      {&Views.fxPost, kFkFxPostShown, IDM_VIEW_FX_POST_PATCHES},
      {&Views.controlTrack, kFkControlTrackShown, IDM_VIEW_CONTROL_TRACK},
      {&Views.automationGallery, kFkGalleryShown, IDM_VIEW_AUTOMATION_GALLERY},
      {&Views.library[0], kFkLibraryShown, IDM_VIEW_LIBRARY},
  };
  for (const Shown& s : views) {
    *s.window = MakeView("view");
    FKeyLayouts[0].value[s.shown][2] = kFKeyShown;
  }
  EXPECT_EQ(FKeyLayouts[0].value[kFkFxChoicesShown][2], kFKeyShown);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // Stored 40 pixels from the right edge but 300 wide, the gallery would reach 260 pixels past the
  // screen. The Library below would go 210 past the right edge and 150 past the bottom. Both have
  // to be moved inside when shown.
  FKeyLayouts[0].value[kFkGalleryRect][2] = screenWidth - 40;
  FKeyLayouts[0].value[kFkGalleryRect + 1][2] = 100;
  FKeyLayouts[0].value[kFkGalleryRect + 2][2] = 300;
  FKeyLayouts[0].value[kFkGalleryRect + 3][2] = 200;
  FKeyLayouts[0].value[kFkLibraryX][2] = screenWidth - 40;
  FKeyLayouts[0].value[kFkLibraryY][2] = screenHeight - 50;
  FKeyLayouts[0].value[kFkLibraryWidth][2] = 250;
  FKeyLayouts[0].value[kFkLibraryHeight][2] = 200;
  HandleFKey(VK_F2);
  EXPECT_TRUE(IsWindowVisible(Views.multiTrack));
  for (const Shown& s : views) {
    EXPECT_TRUE(IsWindowVisible(*s.window)) << s.menuId;
    RECT r = {};
    GetWindowRect(*s.window, &r);
    EXPECT_GE(r.left, 0) << s.menuId;
    EXPECT_LE(r.right, screenWidth) << s.menuId;
    EXPECT_LE(r.bottom, screenHeight) << s.menuId;
    // TearDown knows only the Library among these views, so they are all destroyed here and their
    // handles cleared.
    DestroyWindow(*s.window);
    *s.window = nullptr;
  }
}
