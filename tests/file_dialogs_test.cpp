// The file dialogs: placement, default extensions, and the real common dialog
// driven from a second thread with its open and save checks, the modal state
// it leaves to an outer popup, and a multiple selection too long for one path.
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "shell/file_dialogs.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "tests/support/program_driver.h"
#include "tests/support/test_paths.h"

TEST(DialogPlacement, SeamsAndScreenEdges) {
  struct Case { int x, y, w, h, config, ex, ey; };
  const Case cases[] = {
      {100, 100, 400, 300, 0, 100, 100},     // single, fits
      {800, 100, 400, 300, 0, 800, 100},     // single: across the middle is fine
      {500, 100, 400, 300, 1, 230, 100},     // dual left-right: wholly left, 10 from the seam
      {100, 400, 400, 300, 2, 100, 202},     // dual top-bottom: above the seam
      {1200, 900, 400, 300, 0, 870, 714},    // off the right and bottom edges
      {1040, 100, 400, 300, 1, 870, 100},    // right of the seam but over the edge
  };
  for (const Case& c : cases) {
    int x = c.x, y = c.y;
    PlaceDialog(&x, &y, c.w, c.h, 1280, 1024, c.config);
    EXPECT_EQ(x, c.ex) << c.x << "," << c.y << " config " << c.config;
    EXPECT_EQ(y, c.ey) << c.x << "," << c.y << " config " << c.config;
  }
}

TEST(DialogPlacement, DefaultExtensions) {
  EXPECT_STREQ(DialogDefaultExtension(".edl"), ".edl");
  EXPECT_STREQ(DialogDefaultExtension(".u??"), ".u??");
  EXPECT_STREQ(DialogDefaultExtension(".*"), "");
  EXPECT_STREQ(DialogDefaultExtension(nullptr), "");
}

namespace {

// Answers the program's warning box: returns its text and presses the button.
std::string AnswerWarning(WORD key) {
  HWND box = WaitForVisibleWindow("WARNING!", 10000);
  if (!box) return "";
  std::string text = WaitForStaticTexts(box, 5000);
  PressKey(box, key);
  return text;
}

}  // namespace

TEST(FileDialogs, OpenRefusesAMissingFileAndAcceptsAnExistingOne) {
  std::string folder = MakeScratchFolder("open-dialog");
  std::string existing = folder + "studio.prf";
  ASSERT_TRUE(WriteWholeFile(existing, "x"));
  std::strcpy(DialogTitleText, "Open Preferences File");
  std::atomic<bool> sawWarning{false};
  WhenWindowShows driver("Open Preferences File", [&](HWND dialog) {
    TypeFileNameAndOk(dialog, folder + "missing.prf");
    std::string text = AnswerWarning(VK_RETURN);
    sawWarning = text.find("Trouble Opening File!") != std::string::npos;
    Sleep(300);
    ASSERT_TRUE(IsWindow(dialog));   // refused: still open
    TypeFileNameAndOk(dialog, existing);
  });
  int chosen = OpenFileDialog(nullptr, folder.c_str(), kDialogFilterList, 9, ".prf", false, nullptr, false);
  driver.Stop();
  EXPECT_TRUE(sawWarning);
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(_stricmp(DialogOpenFileName, existing.c_str()), 0) << DialogOpenFileName;
}

namespace {
LRESULT CALLBACK NestedProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER) return OpenFileDialog(nullptr, nullptr, kDialogFilterList, 1, ".*", false, nullptr, false) + 100;
  return DefWindowProcA(w, m, wp, lp);
}
}  // namespace

TEST(FileDialogs, SaveAsksBeforeOverwritingAndRefusesNestedDialogs) {
  std::string folder = MakeScratchFolder("save-dialog");
  std::string existing = folder + "take.fky";
  ASSERT_TRUE(WriteWholeFile(existing, "x"));
  WNDCLASSA wc = {};
  wc.lpfnWndProc = NestedProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "NestedDialogProbe";
  RegisterClassA(&wc);
  HWND probe = CreateWindowA("NestedDialogProbe", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(probe, nullptr);

  std::strcpy(DialogTitleText, "Save F-Key File");
  std::atomic<LRESULT> nested{0};
  std::atomic<bool> askedTwice{false};
  WhenWindowShows driver("Save F-Key File", [&](HWND dialog) {
    nested = SendMessageA(probe, WM_USER, 0, 0);   // a second dialog while one runs
    TypeFileNameAndOk(dialog, existing);
    std::string first = AnswerWarning('N');        // No keeps the dialog open
    Sleep(300);
    TypeFileNameAndOk(dialog, existing);
    std::string second = AnswerWarning('Y');
    askedTwice = first.find("File Already Exists!") != std::string::npos &&
                 second.find("File Already Exists!") != std::string::npos;
  });
  int chosen = SaveFileDialog(nullptr, folder.c_str(), kDialogFilterList, 6, ".fky", true, nullptr, false, -1, -1);
  driver.Stop();
  DestroyWindow(probe);
  EXPECT_EQ(nested.load(), 100);   // returned 0 at once
  EXPECT_TRUE(askedTwice);
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(_stricmp(DialogSaveFileName, existing.c_str()), 0) << DialogSaveFileName;
}

TEST(DialogPlacement, ChosenFileLists) {
  struct Case { const char* list; size_t size; std::vector<std::string> paths; };
  const Case cases[] = {
      {"C:\\takes\\one.wav\0", 18, {"C:\\takes\\one.wav"}},                      // one file: its full path
      {"C:\\takes\0a.wav\0b.wav\0", 22, {"C:\\takes\\a.wav", "C:\\takes\\b.wav"}},
      {"C:\\\0a.wav\0b.wav\0", 17, {"C:\\a.wav", "C:\\b.wav"}},                  // a root keeps one backslash
      {"\0", 2, {}},
  };
  for (const Case& c : cases) {
    static char names[kDialogMultiSelectSize];
    std::memset(names, 0, sizeof names);
    std::memcpy(names, c.list, c.size);
    std::vector<std::string> got;
    char path[MAX_PATH];
    int cursor = 0;
    while (NextChosenFile(names, &cursor, path, sizeof path)) got.push_back(path);
    EXPECT_EQ(got, c.paths) << c.list;
  }
}

namespace {

void CancelDialog(HWND dialog) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
}

BOOL CALLBACK CloseOtherWindow(HWND w, LPARAM keep) {
  if (w != reinterpret_cast<HWND>(keep) && IsWindowVisible(w)) PostMessageA(w, WM_CLOSE, 0, 0);
  return TRUE;
}

struct ModalSeen { bool popupActive, recallBlocked, viewEnabled; };

// Runs a modal open dialog, cancelled from a second thread; returns the state
// seen while it was up.
ModalSeen RunCancelledModalDialog(HWND view) {
  std::strcpy(DialogTitleText, "Open Mix Template File");
  ModalSeen seen = {};
  WhenWindowShows driver("Open Mix Template File", [&](HWND dialog) {
    seen = {ModalPopupActive.load(), FKeyRecallBlocked.load(), IsWindowEnabled(view) != FALSE};
    CancelDialog(dialog);
  });
  EXPECT_EQ(OpenFileDialog(nullptr, nullptr, kDialogFilterList, 7, ".mxt", false, nullptr, true), 0);
  driver.Stop();
  return seen;
}

}  // namespace

TEST(FileDialogs, AModalDialogUndoesOnlyTheModalStateItSet) {
  HWND view = CreateWindowA("STATIC", "view", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(view, nullptr);
  HWND saved = Views.multiTrack;
  Views.multiTrack = view;

  // On its own: the dialog disables the views and sets the flags, and undoes it.
  ModalSeen alone = RunCancelledModalDialog(view);
  EXPECT_TRUE(alone.popupActive);
  EXPECT_TRUE(alone.recallBlocked);
  EXPECT_FALSE(alone.viewEnabled);
  EXPECT_FALSE(ModalPopupActive.load());
  EXPECT_FALSE(FKeyRecallBlocked.load());
  EXPECT_TRUE(IsWindowEnabled(view));

  // Opened from a modal popup: the popup's state outlives the dialog.
  bool outer = EnterModalState();
  ASSERT_TRUE(outer);
  RunCancelledModalDialog(view);
  EXPECT_TRUE(ModalPopupActive.load());
  EXPECT_TRUE(FKeyRecallBlocked.load());
  EXPECT_FALSE(IsWindowEnabled(view)) << "the views under the popup were enabled again";
  LeaveModalState(outer);
  EXPECT_TRUE(IsWindowEnabled(view));

  Views.multiTrack = saved;
  DestroyWindow(view);
}

TEST(FileDialogs, AMultipleSelectionOfLongNamesComesBackWhole) {
  std::string folder = MakeScratchFolder("multi-select");
  std::vector<std::string> expected;
  std::string typed;
  for (int i = 0; i < 8; ++i) {
    std::string name = "Drum Room Overheads Left And Right Take " + std::to_string(i + 1) +
                       " Recorded Through The Desk With Long Descriptive Name Kept Whole ";
    // Each whole path nearly as long as a path may be, wherever the build tree is.
    size_t pad = MAX_PATH - 8 - folder.size() - name.size() - 4;
    ASSERT_LT(pad, static_cast<size_t>(MAX_PATH)) << "the scratch folder's path is too long: " << folder;
    name += std::string(pad, 'a' + i) + ".wav";
    ASSERT_TRUE(WriteWholeFile(folder + name, "RIFF"));
    expected.push_back(folder + name);
    typed += "\"" + name + "\" ";
  }
  ASSERT_GT(typed.size(), static_cast<size_t>(MAX_PATH) * 3);

  std::strcpy(DialogTitleText, "Add Sound File To MT");
  WhenWindowShows driver("Add Sound File To MT", [&](HWND dialog) {
    TypeFileNameAndOk(dialog, typed);
    // A selection the dialog cannot return leaves it open (with the system's
    // complaint): closed here, so that the test fails instead of hanging.
    for (int i = 0; i < 100 && IsWindow(dialog); ++i) Sleep(100);
    if (!IsWindow(dialog)) return;
    EnumThreadWindows(GetWindowThreadProcessId(dialog, nullptr), CloseOtherWindow, reinterpret_cast<LPARAM>(dialog));
    Sleep(500);
    CancelDialog(dialog);
  });
  int chosen = OpenFileDialog(nullptr, folder.c_str(), kDialogFilterList, 2, ".wav", true, nullptr, false);
  driver.Stop();
  ASSERT_EQ(chosen, 1);

  std::vector<std::string> got;
  char path[MAX_PATH];
  int cursor = 0;
  while (NextChosenFile(DialogOpenFileNames, &cursor, path, sizeof path)) got.push_back(path);
  ASSERT_EQ(got.size(), expected.size());
  for (std::string& p : got) std::transform(p.begin(), p.end(), p.begin(), ::tolower);
  for (std::string& p : expected) std::transform(p.begin(), p.end(), p.begin(), ::tolower);
  std::string first = got[0];
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
  // The single-path buffer holds the first chosen file.
  EXPECT_EQ(_stricmp(DialogOpenFileName, first.c_str()), 0) << DialogOpenFileName;
}
