// Playing the user on a helper thread while the test's own thread runs a
// modal loop of the program (a text entry, a popup menu): the helper waits
// for the window to appear and then acts on it, typing characters and
// pressing keys as posted messages. Test threads only.
#pragma once
#include <windows.h>
#include <atomic>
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

// The user's part in one modal step of the program (a menu, an entry, a
// dialog), played on a helper thread while the test's thread is inside that
// step. act does the part, waiting for each window it acts on up to
// kUserWaitMs, and returns "" or what went wrong. When it went wrong, cancel
// is called again and again until the test's thread is back (Failure), so a
// test whose window never came ends with the message instead of hanging; so
// too when the part was done and the program still did not come back.
constexpr DWORD kUserWaitMs = 60000;
class ModalUser {
 public:
  ModalUser(std::function<std::string()> act, std::function<void()> cancel);
  ~ModalUser();
  std::string Failure();   // the test's thread is back: "" when the part was done
  ModalUser(const ModalUser&) = delete;
  ModalUser& operator=(const ModalUser&) = delete;

 private:
  std::atomic<bool> back_{false};
  std::string failure_;
  std::thread t_;
};
// Helper thread: waits until find() gives a window (null after kUserWaitMs).
HWND WaitForWindowOf(const std::function<HWND()>& find);
// Helper thread: waits until cond() holds; false after kUserWaitMs.
bool WaitUntil(const std::function<bool()>& cond);

// The program's popup menu on the screen, or null.
HWND ShownPopupMenu();

// SettleDisplay (message_pump.h) for the user-interface thread, asked from a
// helper thread while that thread runs a modal loop of the program: the
// request is posted to a window of the user-interface thread's own, so it is
// handled when that thread is back in its loop, after what it was doing
// when asked. Made and ended on the user-interface thread.
class DisplaySettler {
 public:
  DisplaySettler();
  ~DisplaySettler();
  // Waits until it is done; false when the user-interface thread did not
  // take the request within kUserWaitMs.
  bool Settle() const;
  DisplaySettler(const DisplaySettler&) = delete;
  DisplaySettler& operator=(const DisplaySettler&) = delete;

 private:
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp);
  HWND window_;
  mutable std::atomic<int> asked_{0}, done_{0};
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
