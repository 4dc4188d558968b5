// The zones of the "Build mix setup" window (client coordinates), for the
// window's own hit tests and for tests that click it.
#pragma once
#include <windows.h>
#include "session/edl_file_sections.h"

enum BuildMixSetupZone : int {
  kBmzPagePrevious, kBmzPageNext, kBmzCancel, kBmzOk,
  kBmzBaseName, kBmzBaseMode, kBmzRate, kBmzBits, kBmzDither,
  kBmzDeviceName0,                    // four rows: name zones, then mode zones
  kBmzDeviceMode0 = kBmzDeviceName0 + 4,
  kBmzZoneCount = kBmzDeviceMode0 + 4,
};
RECT BuildMixSetupZoneRect(int zone);

// The rate and bits menus of the setup windows (Build Mix, Record Setup):
// the 13 listed rates and "Custom = %u" (prompted, 3000-400000), the chosen
// rate or rate itself; the bit depths with "8 Bits" greyed, packing set for
// 20 and 24 bits (and for 16 unless keepPackingBelow20). run shows the menu
// and returns the chosen command (0 none).
uint32_t ChooseSetupRate(uint32_t rate, HWND owner, UINT (*run)(HMENU));
void ChooseSetupBits(int32_t* bits, int32_t* packing, bool keepPackingBelow20, UINT (*run)(HMENU));
// The nested message loop of a modal setup window until *closed: 1 ms sleeps
// between polls, Enter and Escape sent to the window wherever the focus is;
// a quit message is posted again and onQuit closes the window.
void RunSetupPopupLoop(HWND window, const int* closed, void (*onQuit)());
