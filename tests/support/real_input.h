// The user's own input for the tests that drive the real program: pointer
// moves, clicks and keys made with SendInput, so that they reach the
// program as the hardware's would (through its keyboard hook, the focus and
// the pointer position its handlers read), and the MultiTrack window's
// measures computed from the program's skin as its layout computes them.
// Test threads only.
#pragma once
#include <windows.h>
#include <initializer_list>

// Moves the pointer to the client point of window w.
void MovePointerTo(HWND w, POINT client);
// A left click there: press, a short hold, release, with the modifiers
// (VK_SHIFT, VK_CONTROL, VK_MENU) held around it.
void ClickAt(HWND w, POINT client, std::initializer_list<WORD> modifiers = {});
void DoubleClickAt(HWND w, POINT client);
// A key pressed and released with the modifiers (VK_SHIFT, VK_CONTROL,
// VK_MENU) held around it.
void TypeKey(WORD key, std::initializer_list<WORD> modifiers = {});
// Brings w to the front and waits until it is the foreground window.
bool BringToFront(HWND w, DWORD milliseconds = 5000);

// The MultiTrack window's layout as LayoutMultiTrackView makes it from the
// skin (loaded into the test process with LoadTestSkin) and the client size.
struct MtLayout {
  int timeAreaX = 0;    // first pixel column of the time area
  int rowsTop = 0;      // y of the first row
  int rulerTop = 0;     // the ruler runs from here to the client bottom
  int clientRight = 0;
  int clientBottom = 0;
  int buttonBarLeft = 0, buttonBarTop = 0;   // origin of the button bar's rectangles
};
MtLayout MeasureMtLayout(HWND multiTrack);
