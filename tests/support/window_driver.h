// Playing the user on a helper thread while the test's own thread runs a
// modal loop of the program (a text entry, a popup menu): the helper waits
// for the window to appear and then acts on it, typing characters and
// pressing keys as posted messages. Test threads only.
#pragma once
#include <windows.h>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

// Runs action on a helper thread once window() is non-null (given up after 5 s).
struct WindowDriver {
  std::thread t;
  WindowDriver(std::function<HWND()> window, std::function<void(HWND)> action);
  ~WindowDriver();
};

// Answers the popup menus that open one after another (a menu that opens
// again after each choice): for each, once it shows, its keys are posted to
// it (VK_DOWN, VK_RETURN, VK_ESCAPE ...), and the next waits for it to close.
struct PopupMenuKeys {
  explicit PopupMenuKeys(std::vector<std::vector<WPARAM>> menus);
  ~PopupMenuKeys();
  std::thread t;
};

void TypeChars(HWND edit, const char* text);   // WM_CHAR for each character
// Helper thread: waits for the program's next text entry, notes its title
// (when asked), types the text and presses Enter (a null text presses Esc);
// false when none came.
bool AnswerTextEntry(const char* text, std::string* title = nullptr);
void PostKey(HWND w, WPARAM vk);               // a key-down

// The given keys held down in this thread's keyboard state (what
// GetKeyState reads) for the object's life; the state before comes back.
struct HeldKeys {
  BYTE saved[256];
  explicit HeldKeys(std::initializer_list<int> keys);
  ~HeldKeys();
};
