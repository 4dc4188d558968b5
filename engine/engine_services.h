// What the shell calls of the audio engine and its devices at start-up, from
// the main window's messages and at shut-down. User-interface thread only.
#pragma once
#include <windows.h>

void OpenMidiDevices();
void CloseMidiDevices();
void InitSyncDevices();
void ReleaseSyncDevices();
void CompleteEngineStop();               // engine-stopped message from the mix thread
void RequestEngineStop(int reason);      // any thread
void ToggleLiveInputMode();
void PressRecordButton();
void PressRecordMonitorButton();
void PressRecordReadyButton();
void StopAsioDriver();
void StartAsioDriver();
void ShowSyncWaitIndicator();
void SwitchOffRamWorkingOptions();     // PeakData-in-RAM and audio-in-RAM off
void BeginMtRedrawHold();
int EndMtRedrawHold();               // what the rows redraw returns

LRESULT CALLBACK RecordViewWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK RecordRemoteTransportWndProc(HWND, UINT, WPARAM, LPARAM);
