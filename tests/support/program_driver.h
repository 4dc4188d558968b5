// Drives the real Ostrevan.exe from a test: starts it in a program folder of
// its own, finds its windows by class and title through the Windows API, reads
// the texts of its message boxes, sends keys and waits for it to end.
#pragma once
#include <windows.h>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <cstdint>
#include <vector>

// The boxes a test expects the program to show, each as the start of the
// "TITLE: texts" line the box answerer records, e.g.
// "NOTICE!: Update Current EditList File Before Exiting?".
using ExpectedBoxes = std::vector<std::string>;
// The first-run tips, which a start in a folder without the default
// preference file shows.
extern const char kWelcomeBox[];
// The warning that a saved wave device was found under another number.
extern const char kDeviceMovedBox[];
// The question at the close of a session changed since it was loaded or saved.
extern const char kUpdateAtExitBox[];

struct DrivenProgram {
  PROCESS_INFORMATION process = {};
  std::string folder;      // the program folder, trailing backslash
  std::string desktop;     // desktop name, empty for the default desktop
  ~DrivenProgram();
  bool Running() const;
  // Waits for the process to end; returns its exit code, or -1 on time-out.
  long WaitForExit(DWORD milliseconds);
  std::string answeredBoxes;   // "TITLE: texts" of each box AnswerBoxesUntil answered, for failure messages
  // Boxes any AnswerBoxesUntil of this program may answer: those a test
  // expects of its whole run, and those the last start may show whatever the
  // test does (set by StartProgram from the folder: the first-run tips, or
  // the warning that a saved wave device moved).
  ExpectedBoxes expectedBoxes;
  ExpectedBoxes startBoxes;
};

// How long a test gives a started program to show its first window or box: a
// busy two-core machine under Wine takes tens of seconds to start several at
// once.
constexpr DWORD kProgramStartMs = 60000;

// A fresh program folder holding a copy of what the build laid out in
// program/ (the program, its skin library, its help file and data files).
std::string MakeProgramFolder(const char* name);
// Starts Ostrevan.exe of that folder with the given arguments. desktop names a
// Wine virtual desktop of the given size (e.g. "800x600"), empty for the default.
bool StartProgram(DrivenProgram* program, const std::string& folder, const std::string& arguments,
                  const std::string& desktop = "", const std::string& desktopSize = "");

// The visible-or-not top-level windows of the process, on its desktop.
std::vector<HWND> ProgramWindows(const DrivenProgram& program);
// Waits for a top-level window of the process with this class (null: any) and
// title (null: any); null on time-out.
HWND WaitForProgramWindow(const DrivenProgram& program, const char* className, const char* title,
                          DWORD milliseconds);
// Waits for a visible top-level window of this title (any process); null on time-out.
HWND WaitForVisibleWindow(const char* title, DWORD milliseconds);
// Acts on the visible window titled `title`, from a thread of its own, as
// soon as it shows, however long the machine takes to show it: the window is
// opened by a call the test makes meanwhile, which waits for the answer.
// Stop() (or the destructor), once that call has returned, ends the looking
// and waits for the act to end. Acted() tells whether the window came.
class WhenWindowShows {
 public:
  WhenWindowShows(const char* title, std::function<void(HWND)> act);
  ~WhenWindowShows() { Stop(); }
  WhenWindowShows(const WhenWindowShows&) = delete;
  WhenWindowShows& operator=(const WhenWindowShows&) = delete;
  void Stop();
  bool Acted() const { return acted_.load(); }

 private:
  std::atomic<bool> stop_{false}, acted_{false};
  std::thread thread_;
};
// Types path into a file dialog's name field and presses its OK button.
void TypeFileNameAndOk(HWND dialog, const std::string& path);
std::string WindowClass(HWND window);
std::string WindowTitle(HWND window);
// The texts of a window's child windows of class "Static", joined by newlines.
std::string StaticTexts(HWND window);
// The same, waiting up to the given time for a box that is still being made.
std::string WaitForStaticTexts(HWND window, DWORD milliseconds);
// Presses a key in the window: a key-down and key-up posted to it or its focus child.
void PressKey(HWND window, WORD virtualKey);
// Answers the program's boxes (first-run tips, warnings, notices, errors) with
// the key until done() holds; returns done() at the end of the time. A box
// that neither the program's expected and start boxes nor expected name is
// a test failure that gives its title and text (it is answered all the same,
// so the test goes on).
bool AnswerBoxesUntil(DrivenProgram& program, const std::function<bool()>& done, DWORD milliseconds,
                      WORD key = VK_RETURN);
bool AnswerBoxesUntil(DrivenProgram& program, const std::function<bool()>& done, DWORD milliseconds,
                      const ExpectedBoxes& expected, WORD key = VK_RETURN);
