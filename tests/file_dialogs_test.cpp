// The file dialogs: placement, default extensions, and the real common dialog
// driven from a second thread with its open and save checks.
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include "shell/file_dialogs.h"
#include "shell/shell_state.h"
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
  std::thread driver([&] {
    HWND dialog = WaitForVisibleWindow("Open Preferences File", 15000);
    if (!dialog) return;
    TypeFileNameAndOk(dialog, folder + "missing.prf");
    std::string text = AnswerWarning(VK_RETURN);
    sawWarning = text.find("Trouble Opening File!") != std::string::npos;
    Sleep(300);
    ASSERT_TRUE(IsWindow(dialog));   // refused: still open
    TypeFileNameAndOk(dialog, existing);
  });
  int chosen = OpenFileDialog(nullptr, folder.c_str(), kDialogFilterList, 9, ".prf", false, nullptr, false);
  driver.join();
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
  std::thread driver([&] {
    HWND dialog = WaitForVisibleWindow("Save F-Key File", 15000);
    if (!dialog) return;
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
  driver.join();
  DestroyWindow(probe);
  EXPECT_EQ(nested.load(), 100);   // returned 0 at once
  EXPECT_TRUE(askedTwice);
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(_stricmp(DialogSaveFileName, existing.c_str()), 0) << DialogSaveFileName;
}
