// Audio driver models and the device reset (see audio_driver_models.h).
#include "engine/audio_driver_models.h"
#include "session/views_and_buffers.h"
#include <cstdio>
#include <cstring>
#include "engine/asio_driver_layer.h"
#include "engine/engine_services.h"
#include "shell/shell_services.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"

namespace {

// Finds the item by command id, so its place in the menu does not matter. Without a main menu
// nothing happens and Prefs alone carries the state until RefreshAudioDriverMenuChecks runs.
void Check(UINT id, bool on) {
  if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}
void EnableAsioSetup(bool on) {
  if (Shell.mainMenu) EnableMenuItem(Shell.mainMenu, kMenuAsioSetup, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

// Leaving ASIO: the wave devices of the other world are unassigned.
void LeaveAsio() {
  // Only a real exit from ASIO wipes the assignments and resets the sync mode; a switch between
  // the other models passes through here too and must keep the user's wave devices.
  if (Prefs.asioDriver) {
    ResetAudioDeviceAssignments();
    Prefs.asioDriverName[0] = 0;
    SetSyncMode(0);
  }
  Prefs.asioDriver = 0;
  Check(kMenuAsio, false);
  EnableAsioSetup(false);
  StopAsioDriver();
}

}  // namespace

void ResetAudioDeviceAssignments() {
  // An id of -1 together with an empty name marks a slot as unassigned.
  for (int i = 0; i < 8; i++) {
    Prefs.waveOutId[i] = Prefs.waveInId[i] = -1;
    Prefs.waveOutName[i][0] = Prefs.waveInName[i][0] = 0;
  }
  ReallocOutputWorkBuffers();
  Prefs.smpteOutId = Prefs.smpteInId = -1;
  Prefs.smpteOutName[0] = Prefs.smpteInName[0] = 0;
}

// Standard has no flag in Prefs: it is the state in which the Hi Performance, Tavix and ASIO flags
// are all zero.
void SelectStandardMultiMediaDriver() {
  Prefs.hiPerformanceDriver = Prefs.tavixDriver = 0;
  Check(kMenuHiPerformance, false);
  Check(kMenuTavix, false);
  LeaveAsio();
  Check(kMenuStandard, true);
}

void ToggleHiPerformanceMultiMedia() {
  // Choosing the active model again falls back to Standard. LeaveAsio is not needed on this path,
  // because switching Hi Performance on has already left ASIO.
  if (Prefs.hiPerformanceDriver) {
    Prefs.hiPerformanceDriver = 0;
    Check(kMenuHiPerformance, false);
    Check(kMenuStandard, true);
    return;
  }
  Prefs.hiPerformanceDriver = 1;
  Check(kMenuHiPerformance, true);
  Prefs.tavixDriver = 0;
  Check(kMenuTavix, false);
  LeaveAsio();
  Check(kMenuStandard, false);
}

// Clears Tavix and ASIO when switched on but leaves hiPerformanceDriver alone, so both of those
// flags can be set together.
void Toggle24BitWdmMultiMedia() {
  if (Prefs.wdm24BitMode) {
    Prefs.wdm24BitMode = 0;
    Check(kMenuWdm24Bit, false);
    return;
  }
  Prefs.wdm24BitMode = 1;
  Check(kMenuWdm24Bit, true);
  Prefs.tavixDriver = 0;
  Check(kMenuTavix, false);
  LeaveAsio();
}

void ToggleTavixProtocol() {
  if (Prefs.tavixDriver) {
    Prefs.tavixDriver = 0;
    Check(kMenuTavix, false);
    Check(kMenuStandard, true);
    return;
  }
  Prefs.tavixDriver = 1;
  Check(kMenuTavix, true);
  Prefs.hiPerformanceDriver = 0;
  Check(kMenuHiPerformance, false);
  LeaveAsio();
  Check(kMenuStandard, false);
}

void ToggleAsioSkipFirstBufferPreload() {
  Prefs.asioSkipFirstPreload = !Prefs.asioSkipFirstPreload;
  Check(kMenuAsioSkipFirstPreload, Prefs.asioSkipFirstPreload != 0);
}

void SelectAudioMonitorSwitching(int type) {
  static const UINT kItems[4] = {kMenuMonitorOff, kMenuMonitorZlm, kMenuMonitorTapeSwitching, kMenuMonitorTapeInput};
  for (UINT id : kItems) Check(id, false);
  // Choosing the active type again switches it off: with 2 in force, another 2 becomes 0 and the
  // Off item gets the mark. Values outside 0 to 3 end there too, which keeps the kItems index in
  // range.
  if (type < 0 || type > 3 || type == Prefs.audioMonitorSwitching) type = 0;
  Prefs.audioMonitorSwitching = type;
  Check(kItems[type], true);
}

void BuildAsioChooserItems(const char names[kAsioDriverSlots][32], int count, const char* current,
                           char items[kAsioChooserItems][48], bool checked[kAsioChooserItems],
                           bool greyed[kAsioChooserItems]) {
  for (int i = 0; i < kAsioChooserItems; i++) {
    // An empty name below count is treated like a missing one: dashes, greyed, never checked.
    bool named = i < count && names[i][0];
    // The longest text is 4 characters of number, 31 of name and the null, 36 in all, within the
    // 48.
    if (named) std::snprintf(items[i], 48, "%02u: %.31s", (unsigned)(i + 1), names[i]);
    else std::snprintf(items[i], 48, "%02u: - - -", (unsigned)(i + 1));
    checked[i] = named && _stricmp(names[i], current) == 0;
    greyed[i] = !named;
  }
}

void ChooseAsioDriverPopup() {
  POINT at;
  GetCursorPos(&at);
  static char names[kAsioDriverSlots][32];
  std::memset(names, 0, sizeof names);
  int count = ReadAsioDriverNames(names, kAsioDriverSlots);
  // A negative count ends the command before anything has changed.
  if (count < 0) return;
  if (count > kAsioDriverSlots) count = kAsioDriverSlots;
  // Forces a terminator into each slot, since the names are compared and later copied as 32-byte
  // strings.
  for (auto& n : names) n[31] = 0;
  char items[kAsioChooserItems][48];
  bool checked[kAsioChooserItems], greyed[kAsioChooserItems];
  BuildAsioChooserItems(names, count, Prefs.asioDriverName, items, checked, greyed);
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  // Ids start at 10000 so that the 0 TrackPopupMenu returns for a dismissed menu cannot be taken
  // for the first item.
  for (int i = 0; i < kAsioChooserItems; i++)
    AppendMenuA(menu, MF_STRING | (checked[i] ? MF_CHECKED : 0) | (greyed[i] ? MF_GRAYED : 0), 10000 + i, items[i]);
  int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, Shell.mainWindow, nullptr);
  DestroyMenu(menu);
  FlushMouseMessages();
  if (chosen < 10000 || chosen >= 10000 + kAsioChooserItems) return;
  // Id 10002 copies names[2]. The name must be in Prefs before StartAsioDriver is called below.
  std::memcpy(Prefs.asioDriverName, names[chosen - 10000], 32);
  ResetAudioDeviceAssignments();
  Prefs.asioDriver = 1;
  Check(kMenuAsio, true);
  EnableAsioSetup(true);
  StartAsioDriver();
  Prefs.hiPerformanceDriver = Prefs.tavixDriver = 0;
  Check(kMenuHiPerformance, false);
  Check(kMenuTavix, false);
  Check(kMenuStandard, false);
  SetSyncMode(0);
}

void RefreshAudioDriverMenuChecks() {
  Check(kMenuHiPerformance, Prefs.hiPerformanceDriver != 0);
  Check(kMenuTavix, Prefs.tavixDriver != 0);
  Check(kMenuAsio, Prefs.asioDriver != 0);
  // Must use the same rule as the selectors: Standard is ticked when none of the three model flags
  // is set.
  Check(kMenuStandard, !Prefs.hiPerformanceDriver && !Prefs.tavixDriver && !Prefs.asioDriver);
  Check(kMenuWdm24Bit, Prefs.wdm24BitMode != 0);
  Check(kMenuAsioSkipFirstPreload, Prefs.asioSkipFirstPreload != 0);
  EnableAsioSetup(Prefs.asioDriver != 0);
  static const UINT kItems[4] = {kMenuMonitorOff, kMenuMonitorZlm, kMenuMonitorTapeSwitching, kMenuMonitorTapeInput};
  int type = Prefs.audioMonitorSwitching;
  // A stored type outside 0 to 3 leaves all four items unticked.
  for (int i = 0; i < 4; i++) Check(kItems[i], i == type);
}

bool TavixOutputModelSelected() { return Prefs.tavixDriver != 0; }
