// What the shell calls of the audio engine and its devices at start-up, from
// the main window's messages and at shut-down. User-interface thread only.
#pragma once
#include <windows.h>
#include "engine/asio_driver_layer.h"
#include "engine/engine_stop.h"

void OpenMidiDevices();
void CloseMidiDevices();
void InitSyncDevices();
void ReleaseSyncDevices();
void ToggleLiveInputMode();
void PressRecordButton();
void PressRecordMonitorButton();
void PressRecordReadyButton();
void ShowSyncWaitIndicator();
void SwitchOffRamWorkingOptions();     // PeakData-in-RAM and audio-in-RAM off

LRESULT CALLBACK RecordViewWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK RecordRemoteTransportWndProc(HWND, UINT, WPARAM, LPARAM);
