// See message_pump.h.
#include "tests/support/message_pump.h"

void Pump(int milliseconds) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < (DWORD)milliseconds;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(1);
  }
}

void SettleDisplay() {
  // Wine grabs the pointer for a move and waits for the display's answer to
  // the grab, which comes only after the display has done all this thread
  // asked before (and sent the events that came of it). The pointer goes one
  // pixel and back: a move to where it is asks nothing of the display.
  POINT at;
  GetCursorPos(&at);
  SetCursorPos(at.x > 0 ? at.x - 1 : at.x + 1, at.y);
  SetCursorPos(at.x, at.y);
  // The events now in hand are handled; no message is taken.
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
}
