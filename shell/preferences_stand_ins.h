// What the preferences code calls in subsystems that are not built yet, with
// their final names and signatures. The bodies in preferences_stand_ins.cpp
// do nothing (the file dialogs report a cancel); each declaration moves to
// its owner's header when that code lands. User-interface thread only.
#pragma once
#include <windows.h>

// File dialogs: result buffers, title buffer, the shared filter list.
extern char DialogOpenFileName[260];
extern char DialogSaveFileName[260];
extern char DialogTitleText[1024];
extern const char DialogFilterList[];    // description and pattern pairs, double-NUL ended
// Nonzero when a file was chosen (path in DialogOpenFileName); 0 on cancel.
int OpenFileDialog(const char* initialName, const char* initialFolder, const char* filterList, int filterIndex,
                   const char* defaultExtension, bool multiSelect, HWND owner, bool modal);
// Nonzero when a file was chosen (path in DialogSaveFileName); 0 on cancel.
int SaveFileDialog(const char* initialName, const char* initialFolder, const char* filterList, int filterIndex,
                   const char* defaultExtension, bool askOverwrite, HWND owner, bool modal, int x, int y);

void RefreshMenuChecks();                                        // main menu
int CloseSession(int noConfirm, int forgetName, int defaultMix); // 0 closed, 1 kept or failed
void CloseMidiDevices();
void OpenMidiDevices();
void ReleaseSyncDevices();
void InitSyncDevices();
void StopAsioDriver();
void StartAsioDriver();
void CheckWaveDeviceNames();
void ReallocOutputWorkBuffers();
void SetSmpteFrameRate(int rateCode);                            // 1-6
void SetTimeMode(int mode);                                      // 0-3
void SetRateConversionQuality(int kind, int item);               // kind 0 play, 1 Build Mix; item 0-4
void DrawMultiTrackTitle(int repaintFrame);
int OpenMidiControlTemplate(const char* path);                   // null: ask
void OpenControlTrackComPort(int port);                          // 1 COM1, 2 COM2
