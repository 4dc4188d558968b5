// The user-interface thread's loop for tests that run the program's windows
// in their own process: dispatches this thread's messages for a while, or
// until a condition holds.
#pragma once
#include <windows.h>

void Pump(int milliseconds);
// Pumps until cond() holds; false when it still does not after the time.
template <class F> bool PumpUntil(F cond, int milliseconds) {
  for (DWORD start = GetTickCount(); !cond();) {
    if (GetTickCount() - start > (DWORD)milliseconds) return false;
    Pump(2);
  }
  return true;
}
