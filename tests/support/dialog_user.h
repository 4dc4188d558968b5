// A user on a thread of their own for tests that run the program's commands
// in the test process: the program's message boxes (KELVARION_MESSAGE
// windows) are answered with a key and their texts kept; each file or
// folder dialog of a given title gets a path typed and OK, or Cancel.
// Unlike MessageBoxCatcher it leaves the system's dialogs to their answers.
#pragma once
#include <windows.h>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct DialogUser {
  explicit DialogUser(WORD boxKey = VK_RETURN);
  ~DialogUser();
  // Each visible window titled `title` from now on: `path` typed and OK;
  // an empty path presses Cancel.
  void Answer(const std::string& title, const std::string& path);
  std::vector<std::string> Boxes();     // the texts of the boxes answered, in order
  std::vector<std::string> Dialogs();   // the titles of the dialogs answered, in order
  // The boxes other than the program's "Session Saved Succesfully" notice.
  std::vector<std::string> Warnings();

 private:
  WORD key_;
  std::mutex lock_;
  std::map<std::string, std::string> answers_;
  std::vector<std::string> boxes_, dialogs_;
  std::atomic<bool> quit_{false};
  std::thread thread_;
};
