// The frame the setup popups of the Options menu share (Audio Device, Midi
// Device, Sync Device and Default File Path Setup): a window class of the
// popup's own registered while it is open, a top-most dialog-framed window
// placed by the popup-position option, the skin's title bar with the title,
// a toolbar plate with the popup's zones, one label per row, caption drag,
// and the modal state (every view and the main window disabled, F-key
// recall blocked) from show to close. Refused while the engine runs. User-interface thread only.
#pragma once
#include <windows.h>

constexpr int kSetupLabelHeight = 24;

// One popup of the frame while it is open.
struct SetupFrame {
  const char* className;
  WNDPROC proc;
  HWND window = nullptr;
  HDC dc = nullptr;
  HBRUSH brush = nullptr;
  bool modalSet = false;
};

// A toolbar zone, its rectangle in client pixels above the title bar's height.
struct SetupZone {
  RECT rect;
  const char* text;
};

// The engine runs or is changing state: no setup popup opens or applies.
bool SetupFrameRefused();
// Registers the class and makes the window, plateWidth wide and clientRows
// high below the title bar; false (nothing made) when refused or failed.
bool OpenSetupFrame(SetupFrame& f, int plateWidth, int clientRows);
// Shows the window made by OpenSetupFrame and enters the modal state.
void ShowSetupFrame(SetupFrame& f);
// Leaves the modal state, destroys the window and unregisters the class.
void CloseSetupFrame(SetupFrame& f);
// Title bar, title, the toolbar plate with its zones, and one label per row
// (labelWidth wide at x 4 and the row's y).
void PaintSetupFrame(HWND w, HDC dc, const char* title, const SetupZone* zones, int zoneCount, const int* rowYs,
                     const char* const* labels, int rowCount, int labelWidth);
// A left click: the caption drags, the zones above the rows answer. Returns
// the index of the zone hit, or -1.
int ClickedSetupZone(HWND w, LPARAM lp, const SetupZone* zones, int zoneCount);
// A control of the popup in the bold font. Escape pressed in it (a combo box
// whose list is not dropped) reaches the popup as its own WM_KEYDOWN.
HWND MakeSetupChild(HWND parent, const char* cls, DWORD style, int x, int y, int w, int h, int id);
