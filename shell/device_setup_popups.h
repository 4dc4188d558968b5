// The "Midi Device Setup" and "Sync Device Setup" popups of the Options menu,
// on the setup popups' shared frame: the Midi-Control in and out devices,
// and the MTC and SMPTE devices. Each edits a working copy of its
// Preferences fields; OK closes and reopens the devices with the new
// choice, Cancel (or Escape, or closing the window) drops it. Modal while
// open (no view starts a run, no F-key recalls a layout); refused while the
// engine runs, and OK waits while a run started meanwhile holds the devices.
// User-interface thread only.
#pragma once
#include <windows.h>
#include <cstdint>

struct DeviceChoice {
  int32_t id;       // -1 not assigned
  char name[32];
};

void OpenMidiSetup();
void OpenSyncSetup();
void CloseMidiSetup();   // as Cancel; nothing when closed
void CloseSyncSetup();
HWND MidiSetupPopupWindow();   // null when closed
HWND SyncSetupPopupWindow();
LRESULT CALLBACK MidiSetupWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SyncSetupWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void ApplyMidiSetup();
void ApplySyncSetup();

// The open popup's combo for a row (Midi: 0 in, 1 out; Sync: 0 MTC in, 1 MTC
// out, 2 SMPTE in, 3 SMPTE out), and its toolbar zones.
HWND DeviceSetupCombo(HWND popup, int row);
enum DeviceSetupZone : int { kSetupZoneReset = 0, kSetupZoneCancel = 1, kSetupZoneOk = 2 };
POINT DeviceSetupZonePoint(HWND popup, int zone);   // client point inside the zone
