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

// What this thread asks of the display (a window shown or closed, the
// keyboard focus moved) the X server carries out in its own time, and the
// events that come of it reach this thread's windows when it next takes its
// events; a window that lost the keyboard focus then closes the menu it
// owns. A user's keys and clicks come through the display behind those
// events and never overtake them. A test acts at once: a menu it opens just
// after a text entry closed can take the display's late word that the entry
// took the focus from the menu's owner, and close with nothing chosen.
// SettleDisplay returns once the display has answered every request this
// thread made before the call and the events they caused have been handled
// (the messages those post stay queued). User-interface thread.
void SettleDisplay();
