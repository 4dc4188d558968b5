// The setup's own message box: its buttons answer a click where they stand,
// measured on the box's outer size, edges included.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "setup/setup_state.h"
#include "setup/setup_windows.h"

#include "tests/support/test_paths.h"

namespace {

// The classes, screen metrics and button bitmap the program sets up at start,
// the bitmap taken from the built program's own resources.
class MessageBoxSetup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_setup.instance = GetModuleHandleA(nullptr);
    ASSERT_TRUE(RegisterSetupClasses());
    g_setup.captionHeight = GetSystemMetrics(SM_CYCAPTION);
    g_setup.frameWidth = GetSystemMetrics(SM_CXDLGFRAME);
    g_setup.frameHeight = GetSystemMetrics(SM_CYDLGFRAME);
    g_setup.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    g_setup.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    HMODULE program =
        LoadLibraryExA((TestBinFolder() + "Pendrasil.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(program) << "the built Pendrasil.exe does not load";
    g_setup.instance = program;
    ASSERT_EQ(LoadSetupBitmaps(), 0) << "no button bitmap";
    g_setup.instance = GetModuleHandleA(nullptr);
    ASSERT_GT(g_setup.button.width, 0);
  }
};

// What a click in the next box did: whether it closed the box by itself.
struct ClickOutcome {
  std::atomic<bool> shown{false}, closedByClick{false};
};

// Clicks the next message box at the point `where` gives for its outer size.
// A click that does not close it is followed by Enter until it closes, so
// that the box answers OK or Yes and the test goes on.
std::thread ClickWhenShown(POINT (*where)(int boxWidth, int boxHeight), ClickOutcome& outcome) {
  return std::thread([where, &outcome] {
    HWND box = nullptr;
    for (DWORD s = GetTickCount(); !box && GetTickCount() - s < 30000; Sleep(10))
      box = FindWindowA(SetupMessageBoxClass, nullptr);
    if (!box) return;
    outcome.shown = true;
    RECT r;
    GetWindowRect(box, &r);
    const POINT at = where(r.right - r.left, r.bottom - r.top);
    PostMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageA(box, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    for (DWORD s = GetTickCount(); IsWindow(box) && GetTickCount() - s < 10000;) Sleep(10);
    outcome.closedByClick = !IsWindow(box);
    for (DWORD s = GetTickCount(); IsWindow(box) && GetTickCount() - s < 30000; Sleep(500)) {
      PostMessageA(box, WM_KEYDOWN, VK_RETURN, 1);
      PostMessageA(box, WM_KEYUP, VK_RETURN, 0xC0000001);
    }
  });
}

int ButtonWidth() { return g_setup.button.width; }
int ButtonTop(int boxHeight) { return boxHeight - 40 - g_setup.button.height; }

// Each type's buttons, clicked on the corner farthest from the box's left
// edge (or, for those at x = 10, on their top-left corner).
TEST_F(MessageBoxSetup, ButtonsAnswerAClickWhereTheyStand) {
  struct Case {
    const char* label;
    int type;
    POINT (*where)(int boxWidth, int boxHeight);
    int answer;
  } cases[] = {
      {"type 0, OK centred", 0,
       [](int w, int h) { return POINT{(w - ButtonWidth()) / 2 + ButtonWidth(), h - 40}; }, 1},
      {"type 1, OK at 10", 1, [](int, int h) { return POINT{10, ButtonTop(h)}; }, 1},
      {"type 1, Cancel at the right", 1, [](int w, int h) { return POINT{w - 10, h - 40}; }, 2},
      {"type 3, Yes at 10", 3, [](int, int h) { return POINT{10, ButtonTop(h)}; }, 6},
      {"type 3, No centred", 3,
       [](int w, int h) { return POINT{(w - ButtonWidth()) / 2 + ButtonWidth(), h - 40}; }, 7},
      {"type 3, Cancel at the right", 3, [](int w, int h) { return POINT{w - 10, h - 40}; }, 2},
      {"type 4, No at the right", 4, [](int w, int h) { return POINT{w - 10, ButtonTop(h)}; }, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ClickOutcome outcome;
    std::thread clicker = ClickWhenShown(c.where, outcome);
    const int answer = SetupMessageBox(nullptr,
                                       "The Program Folder Holds Files Of An Earlier Install.\n\n"
                                       "Shall They Be Replaced By The Files Of This One?",
                                       "", 0x20, c.type);
    clicker.join();
    ASSERT_TRUE(outcome.shown) << "no box";
    EXPECT_TRUE(outcome.closedByClick) << "the click missed the button";
    EXPECT_EQ(answer, c.answer);
  }
}

}  // namespace
