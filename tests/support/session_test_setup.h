// Shared set-up of the session tests: the shared work buffer, the view
// window classes (plain DefWindowProc classes), a main window, the session
// tables with the Regions view and its list box, and a catcher for the
// program's warning boxes (it records each text and answers it).
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// Registers the classes and makes the work buffer and main window once per
// process; from then on the text entries of this thread are accepted as
// proposed unless a test that answers them itself clears the flag.
void PrepareSessionProcess();
extern bool AutoAcceptTextEntries;
// Fresh tables (AllocEdlTables + ClearEdlTables) and the Regions view.
void ResetSessionTables();
void FreeSessionTables();

// While alive, every message box of this thread is recorded and answered
// with `answer` (IDOK, IDCANCEL, IDYES, ...), once: a box activated again
// (another window of the test took the focus meanwhile) is not counted twice.
struct MessageBoxCatcher {
  explicit MessageBoxCatcher(int answer = IDOK);
  ~MessageBoxCatcher();
  std::vector<std::string> texts;
  std::vector<HWND> boxes;   // the boxes recorded, in order
  int ownBoxes = 0;          // how many were the program's own box (not the system's)
  int answer;
  // The boxes this thread created while the catcher was up, and the texts
  // of those destroyed without being seen activated (so neither recorded
  // nor answered here): printed when the catcher ends, to explain a count
  // that came out short.
  std::vector<HWND> created;
  std::vector<std::string> unseenTexts;
  std::string Last() const { return texts.empty() ? std::string() : texts.back(); }
};

// A scratch folder (MakeScratchFolder) emptied of what an earlier run with
// the same process id left in it.
std::string FreshScratchFolder(const char* name);
