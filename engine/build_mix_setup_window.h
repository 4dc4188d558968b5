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
// The edited copy of the settings while the window is up.
const BuildMixSettingsRecord& BuildMixSetupEdited();
int BuildMixSetupFirstRow();   // 0 or 4
