// The dialog-answering user of the in-process tests (see dialog_user.h).
#include "tests/support/dialog_user.h"
#include <algorithm>
#include "tests/support/program_driver.h"

// Polls for message boxes and titled dialogs on a worker thread, so a test thread blocked inside a
// modal command still gets its answers. Each pass forgets dead windows, answers at most one new
// box, then tries each title registered through Answer. The lock guards the answers and both logs,
// which the accessors return as copies.
DialogUser::DialogUser(WORD boxKey) : key_(boxKey) {
  thread_ = std::thread([this] {
    std::vector<HWND> done;
    const DWORD process = GetCurrentProcessId();
    // FindWindowA searches the whole desktop, so windows of other processes are turned away here,
    // as are those already answered.
    auto fresh = [&](HWND w) {
      DWORD owner = 0;
      GetWindowThreadProcessId(w, &owner);
      return w && owner == process && IsWindowVisible(w) && std::find(done.begin(), done.end(), w) == done.end();
    };
    while (!quit_) {
      // A window gone may leave its handle to a new one.
      done.erase(std::remove_if(done.begin(), done.end(), [](HWND w) { return !IsWindow(w); }), done.end());
      HWND box = FindWindowA("KELVARION_MESSAGE", nullptr);
      if (fresh(box)) {
        done.push_back(box);
        const std::string text = WaitForStaticTexts(box, 2000);
        {
          // The text is stored before the key is posted, so it is already in Boxes() when the key
          // closes the box.
          std::lock_guard<std::mutex> g(lock_);
          boxes_.push_back(text);
        }
        PostMessageA(box, WM_KEYDOWN, key_, 0);
      }
      std::map<std::string, std::string> answers;
      {
        // Working on a copy keeps the lock free during the sleep and typing below.
        std::lock_guard<std::mutex> g(lock_);
        answers = answers_;
      }
      for (const auto& a : answers) {
        HWND dialog = FindWindowA(nullptr, a.first.c_str());
        if (!fresh(dialog)) continue;
        done.push_back(dialog);
        Sleep(100);
        if (a.second.empty()) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        else TypeFileNameAndOk(dialog, a.second);
        std::lock_guard<std::mutex> g(lock_);
        dialogs_.push_back(a.first);
      }
      Sleep(10);
    }
  });
}

DialogUser::~DialogUser() {
  quit_ = true;
  // The thread uses the members, so it must end before they are destroyed; the pass under way is
  // finished first.
  thread_.join();
}

void DialogUser::Answer(const std::string& title, const std::string& path) {
  std::lock_guard<std::mutex> g(lock_);
  answers_[title] = path;
}

std::vector<std::string> DialogUser::Boxes() {
  std::lock_guard<std::mutex> g(lock_);
  return boxes_;
}

std::vector<std::string> DialogUser::Dialogs() {
  std::lock_guard<std::mutex> g(lock_);
  return dialogs_;
}

std::vector<std::string> DialogUser::Warnings() {
  std::vector<std::string> out;
  // Boxes() takes the lock itself, and std::mutex is not recursive, so it must not be held here.
  for (const std::string& b : Boxes())
    if (b != "Session Saved Succesfully") out.push_back(b);
  return out;
}
