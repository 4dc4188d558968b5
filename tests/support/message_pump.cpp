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
