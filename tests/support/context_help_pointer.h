// Roll-over context help driven as the user drives it, in the test process:
// the mode entered (with the popup class registered and a main window when
// the test has none), the pointer put on a client point of a view and the
// main window's mouse messages handed to the mode, and what the mode then
// frames. User-interface thread only.
#pragma once
#include <windows.h>
#include <string>

struct ContextHelpPointer {
  ContextHelpPointer();    // enters the mode; the first mouse message is spent
  ~ContextHelpPointer();   // leaves it, and drops a main window it made
  // The pointer to client point p of window w: the name of the entry the
  // zone under it makes pending ("-" none) and, when framed, its rectangle
  // in w's client coordinates (edges included).
  std::string NameAt(HWND w, POINT p, RECT* framed = nullptr);
  HWND madeMain = nullptr;
};
