// The helper-thread user of the tests (see window_driver.h).
#include "tests/support/window_driver.h"
#include <cstring>
#include "shell/popups.h"
#include "shell/text_entry.h"
#include "tests/support/message_pump.h"

// Plays the user from a helper thread while the test's thread sits in a modal loop. The helper
// objects start their thread when constructed and join it when destroyed, so they must be made
// before the modal call. Helpers poll for a window, then post input to it without waiting for it
// to be handled. DisplaySettler instead hands work back to the user-interface thread through a
// posted message.
WindowDriver::WindowDriver(std::function<HWND()> window, std::function<void(HWND)> action)
    : t([window, action] {
        HWND w = nullptr;
        for (int i = 0; i < 500 && !(w = window()); ++i) Sleep(10);
        if (w) action(w);
      }) {}

WindowDriver::~WindowDriver() { t.join(); }

HWND ShownPopupMenu() {
  HWND m = FindWindowA("#32768", nullptr);
  return m && IsWindowVisible(m) ? m : nullptr;
}

PopupMenuKeys::PopupMenuKeys(std::vector<std::vector<WPARAM>> menus)
    : t([menus] {
        for (const std::vector<WPARAM>& keys : menus) {
          HWND menu = nullptr;
          for (int i = 0; i < 500 && !(menu = ShownPopupMenu()); ++i) Sleep(10);
          // A menu that never shows ends the run, and the key lists after it are dropped.
          if (!menu) return;
          Sleep(50);
          for (WPARAM k : keys) PostKey(menu, k);
          // Without this wait the next key list could go to the menu that is still closing.
          for (int i = 0; i < 500 && ShownPopupMenu(); ++i) Sleep(10);
        }
      }) {}

PopupMenuKeys::~PopupMenuKeys() { t.join(); }

ModalUser::ModalUser(std::function<std::string()> act, std::function<void()> cancel)
    : t_([this, act, cancel] {
        failure_ = act();
        // The part done, the program comes back; when it does not, it waits
        // for something the user was not told of.
        if (failure_.empty() && !WaitUntil([this] { return back_.load(); }))
          failure_ = "the program did not come back after the user's part";
        if (failure_.empty()) return;
        // Repeated because one cancel may not end the step; only Failure, on the test's thread,
        // sets back_.
        while (!back_) {
          cancel();
          Sleep(20);
        }
      }) {}

ModalUser::~ModalUser() { Failure(); }

std::string ModalUser::Failure() {
  // Set before the join, since the helper may be looping until it sees this. The join then makes
  // failure_ readable without a lock, and joinable lets the destructor call this again.
  back_ = true;
  if (t_.joinable()) t_.join();
  return failure_;
}

bool WaitUntil(const std::function<bool()>& cond) {
  for (DWORD start = GetTickCount(); !cond();) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (GetTickCount() - start > kUserWaitMs) return false;
    Sleep(2);
  }
  return true;
}

HWND WaitForWindowOf(const std::function<HWND()>& find) {
  HWND w = nullptr;
  return WaitUntil([&] { return (w = find()) != nullptr; }) ? w : nullptr;
}

void TypeChars(HWND edit, const char* text) {
  // The cast keeps characters above 127 from being sign-extended into a huge WPARAM.
  for (const char* p = text; *p; ++p) PostMessageA(edit, WM_CHAR, WPARAM(static_cast<unsigned char>(*p)), 1);
}
void PostKey(HWND w, WPARAM vk) { PostMessageA(w, WM_KEYDOWN, vk, 1); }

bool AnswerTextEntry(const char* text, std::string* title) {
  HWND e = nullptr;
  for (int i = 0; i < 500 && !(e = TextEntryEditWindow()); ++i) Sleep(10);
  if (!e) return false;
  if (title) *title = PopupTitle;
  if (text) TypeChars(e, text);
  PostKey(e, text ? VK_RETURN : VK_ESCAPE);
  // Waits for this entry to go, so that a following call does not answer it twice.
  for (int i = 0; i < 500 && TextEntryEditWindow() == e; ++i) Sleep(10);
  return true;
}

HeldKeys::HeldKeys(std::initializer_list<int> keys) {
  GetKeyboardState(saved);
  BYTE state[256];
  std::memcpy(state, saved, sizeof state);
  for (int k : keys) state[k & 0xFF] = 0x80;
  SetKeyboardState(state);
}

HeldKeys::~HeldKeys() { SetKeyboardState(saved); }

namespace {
constexpr char kSettlerClass[] = "OstrevanTestDisplaySettler";
constexpr UINT kSettleMessage = WM_APP + 1;
}  // namespace

LRESULT CALLBACK DisplaySettler::Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m != kSettleMessage) return DefWindowProcA(w, m, wp, lp);
  SettleDisplay();
  // Counted only after the settling, so a waiter never returns early.
  reinterpret_cast<const DisplaySettler*>(GetWindowLongPtrA(w, GWLP_USERDATA))->done_++;
  return 0;
}

DisplaySettler::DisplaySettler() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kSettlerClass;
  RegisterClassA(&wc);   // fails harmlessly when an earlier settler registered it
  window_ = CreateWindowExA(0, kSettlerClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  if (window_) SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

DisplaySettler::~DisplaySettler() {
  if (window_) DestroyWindow(window_);
}

bool DisplaySettler::Settle() const {
  if (!window_) return false;
  // On the window's own thread, waiting would block the very loop that has to handle the request.
  if (GetWindowThreadProcessId(window_, nullptr) == GetCurrentThreadId()) {
    SettleDisplay();
    return true;
  }
  // Each request waits for its own number: the third returns once done_ reaches 3.
  const int asked = ++asked_;
  return PostMessageA(window_, kSettleMessage, 0, 0) && WaitUntil([this, asked] { return done_ >= asked; });
}
