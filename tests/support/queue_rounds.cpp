// Rounds through the real program's queue (see queue_rounds.h).
#include "tests/support/queue_rounds.h"

namespace {

// A shown window of the program whose paint is still to come.
bool AnyPaintPending(const DrivenProgram& program) {
  for (HWND w : ProgramWindows(program))
    if (IsWindowVisible(w) && GetUpdateRect(w, nullptr, FALSE)) return true;
  return false;
}

// Waits up to ms for cond; true when it held.
template <class F> bool WaitFor(F cond, DWORD ms) {
  for (const DWORD start = GetTickCount(); !cond();) {
    if (GetTickCount() - start > ms) return false;
    Sleep(5);
  }
  return true;
}

}  // namespace

bool RoundThroughTheQueue(const DrivenProgram& program, HWND main) {
  if (!main || !InvalidateRect(main, nullptr, FALSE)) return false;
  if (!WaitFor([&] { return !GetUpdateRect(main, nullptr, FALSE); }, 20000)) return false;
  if (!WaitFor([&] { return !AnyPaintPending(program); }, 20000)) return false;
  DWORD_PTR result;
  return SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &result) != 0;
}

bool AnyBoxShown(const DrivenProgram& program) {
  for (HWND w : ProgramWindows(program))
    if (IsWindowVisible(w) && WindowClass(w) == "KELVARION_MESSAGE") return true;
  return false;
}

bool AnswerBoxesUntilIdle(DrivenProgram& program, HWND main, DWORD ms) {
  return AnswerBoxesUntil(program, [&] { return RoundThroughTheQueue(program, main) && !AnyBoxShown(program); }, ms);
}
