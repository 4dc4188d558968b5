// The popup fader: a narrow top-most window with a fader in which one pixel
// of vertical mouse movement moves the current zone's value (or one half of
// a packed XY value) by one step through the change protocol. Opened by the
// knob and XY-text zone handlers when the press is held.
//
// Threads: the user-interface thread.
#pragma once
#include <windows.h>
#include <cstdint>

// CreatePopupFader, DestroyPopupFader and PopupFaderWndProc are declared in
// mixer/mixer_services.h.
void PaintPopupFader(HDC dc);
void ShowPopupFaderForValue(int x, int y);
// half 2: the high 16 bits (x) of the packed value, 3: the low 16 bits (y).
void ShowPopupFaderForPairHalf(int x, int y, int half);
void EndPopupFader();
void DragPopupFaderLevel();
void DragPopupFaderPairValue();

// What a test reads: the drag kind (0 none, 1 a value, 2/3 a half), the
// value shown, the range, and the knob's client y.
struct PopupFaderStateRecord {
  int32_t kind;
  int32_t value, minimum, span;
  int32_t lastY;
  int32_t firstMoves;
  POINT savedCursor;
};
extern PopupFaderStateRecord PopupFaderState;
int32_t PopupFaderKnobY();
