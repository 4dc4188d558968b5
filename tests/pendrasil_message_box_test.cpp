// The setup's own message box: its buttons answer a click where they stand,
// measured on the box's outer size, edges included, and its keys answer only
// for the buttons the box has.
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
    g_setup.yesKey = LOBYTE(VkKeyScanA('y'));
    g_setup.noKey = LOBYTE(VkKeyScanA('n'));
    HMODULE program =
        LoadLibraryExA((TestBinFolder() + "Pendrasil.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(program) << "the built Pendrasil.exe does not load";
    g_setup.instance = program;
    ASSERT_EQ(LoadSetupBitmaps(), 0) << "no button bitmap";
    g_setup.instance = GetModuleHandleA(nullptr);
    ASSERT_GT(g_setup.button.width, 0);
  }
};

// What an action in the next box did: whether it closed the box by itself.
struct Outcome {
  std::atomic<bool> shown{false}, closedByAction{false};
};

using BoxAction = void (*)(HWND box, int boxWidth, int boxHeight);

void Key(HWND box, WPARAM key) {
  PostMessageA(box, WM_KEYDOWN, key, 1);
  PostMessageA(box, WM_KEYUP, key, 0xC0000001);
}

// Runs `action` on the next message box, given its outer size. An action that
// does not close it is followed by Enter until it closes, so that the box
// answers OK or Yes and the test goes on.
std::thread ActWhenShown(BoxAction action, Outcome& outcome) {
  return std::thread([action, &outcome] {
    HWND box = nullptr;
    for (DWORD s = GetTickCount(); !box && GetTickCount() - s < 30000; Sleep(10))
      box = FindWindowA(SetupMessageBoxClass, nullptr);
    if (!box) return;
    // Shown and painted: the box's loop runs, or is about to.
    for (DWORD s = GetTickCount(); !(IsWindowVisible(box) && !GetUpdateRect(box, nullptr, FALSE)) && GetTickCount() - s < 30000;)
      Sleep(1);
    outcome.shown = true;
    RECT r;
    GetWindowRect(box, &r);
    action(box, r.right - r.left, r.bottom - r.top);
    // The box has taken what the action posted once it has painted again
    // and still shows (its loop takes a paint only when no posted message is
    // left); or it closes (a closing box is hidden first, which drops its
    // paint).
    InvalidateRect(box, nullptr, FALSE);
    for (DWORD s = GetTickCount(); IsWindow(box) && GetTickCount() - s < 30000; Sleep(1))
      if (!GetUpdateRect(box, nullptr, FALSE) && IsWindowVisible(box)) break;
    outcome.closedByAction = !IsWindow(box) || !IsWindowVisible(box);
    for (DWORD s = GetTickCount(), sent = 0; IsWindow(box) && GetTickCount() - s < 30000; Sleep(10)) {
      if (GetTickCount() - sent < 500) continue;
      Key(box, VK_RETURN);
      sent = GetTickCount();
    }
  });
}

int ShowBox(int type, BoxAction action, Outcome& outcome) {
  std::thread actor = ActWhenShown(action, outcome);
  const int answer = SetupMessageBox(nullptr,
                                     "The Program Folder Holds Files Of An Earlier Install.\n\n"
                                     "Shall They Be Replaced By The Files Of This One?",
                                     "", 0x20, type);
  actor.join();
  return answer;
}

int ButtonWidth() { return g_setup.button.width; }
int ButtonTop(int boxHeight) { return boxHeight - 40 - g_setup.button.height; }

// A click at a point of the box (client coordinates).
void Click(HWND box, POINT at) {
  PostMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  PostMessageA(box, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

// Each type's buttons, clicked on the corner farthest from the box's left
// edge (or, for those at x = 10, on their top-left corner).
TEST_F(MessageBoxSetup, ButtonsAnswerAClickWhereTheyStand) {
  struct Case {
    const char* label;
    int type;
    BoxAction click;
    int answer;
  } cases[] = {
      {"type 0, OK centred", 0,
       [](HWND b, int w, int h) { Click(b, POINT{(w - ButtonWidth()) / 2 + ButtonWidth(), h - 40}); }, 1},
      {"type 1, OK at 10", 1, [](HWND b, int, int h) { Click(b, POINT{10, ButtonTop(h)}); }, 1},
      {"type 1, Cancel at the right", 1, [](HWND b, int w, int h) { Click(b, POINT{w - 10, h - 40}); }, 2},
      {"type 3, Yes at 10", 3, [](HWND b, int, int h) { Click(b, POINT{10, ButtonTop(h)}); }, 6},
      {"type 3, No centred", 3,
       [](HWND b, int w, int h) { Click(b, POINT{(w - ButtonWidth()) / 2 + ButtonWidth(), h - 40}); }, 7},
      {"type 3, Cancel at the right", 3, [](HWND b, int w, int h) { Click(b, POINT{w - 10, h - 40}); }, 2},
      {"type 4, No at the right", 4, [](HWND b, int w, int h) { Click(b, POINT{w - 10, ButtonTop(h)}); }, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Outcome outcome;
    const int answer = ShowBox(c.type, c.click, outcome);
    ASSERT_TRUE(outcome.shown) << "no box";
    EXPECT_TRUE(outcome.closedByAction) << "the click missed the button";
    EXPECT_EQ(answer, c.answer);
  }
}

// Enter and Space give OK, else Yes; Esc gives Cancel and does nothing in a
// box without one; y and n give Yes and No where those buttons are.
TEST_F(MessageBoxSetup, KeysAnswerForTheButtonsTheBoxHas) {
  struct Case {
    const char* label;
    int type;
    BoxAction press;
    bool closes;
    int answer;
  } cases[] = {
      {"Space in OK/Cancel", 1, [](HWND b, int, int) { Key(b, VK_SPACE); }, true, 1},
      {"Enter in Yes/No", 4, [](HWND b, int, int) { Key(b, VK_RETURN); }, true, 6},
      {"Esc in Yes/No/Cancel", 3, [](HWND b, int, int) { Key(b, VK_ESCAPE); }, true, 2},
      {"Esc in OK only", 0, [](HWND b, int, int) { Key(b, VK_ESCAPE); }, false, 1},
      {"Esc in Yes/No", 4, [](HWND b, int, int) { Key(b, VK_ESCAPE); }, false, 6},
      {"y in Yes/No/Cancel", 3, [](HWND b, int, int) { Key(b, g_setup.yesKey); }, true, 6},
      {"n in Yes/No", 4, [](HWND b, int, int) { Key(b, g_setup.noKey); }, true, 7},
      {"n in OK/Cancel", 1, [](HWND b, int, int) { Key(b, g_setup.noKey); }, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Outcome outcome;
    const int answer = ShowBox(c.type, c.press, outcome);
    ASSERT_TRUE(outcome.shown) << "no box";
    EXPECT_EQ(outcome.closedByAction, c.closes);
    EXPECT_EQ(answer, c.answer);
  }
}

}  // namespace
