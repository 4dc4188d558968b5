// What the shell calls of the editing, mixing and plug-in subsystems.
#pragma once
#include <windows.h>
#include <cstdint>

// Declares what the shell takes from its neighbours: window procedures, and plain functions that
// carry out a command or redraw. The procedures all have the signature Windows expects, and
// CALLBACK has to stay on them because Windows calls them with that convention.
LRESULT CALLBACK FullMixerWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ZoomMixerWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ExplodedMixerWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK WideMixerWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK MultiTrackWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK FxChoicesWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK FxPrePatchesWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK FxPostPatchesWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK FxFResPatchesWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK DirectXPropertyWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK VstEditorFrameWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK SoundFileWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK AutomationGalleryWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK SmpteEntryPopupWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ControlTrackCmdPopupWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ControlTrackViewWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK PopupFaderWndProc(HWND, UINT, WPARAM, LPARAM);

void InitMixer();
// Takes and returns the types of a window message, so a message handler can pass its parameters in
// and hand the result back without conversion.
LRESULT ExecuteFxFunction(WPARAM code, LPARAM argument);
void OpenControlTrackComPort(int port);
void CloseControlTrackComPort();
void OpenAutomationGalleryFolder(const char* folder);
void OpenMidiControlTemplate(const char* path);
void PressMtPlayButton();
void PressMtPlayMarkedAreaButton();
void PressMtLoopMarkedAreaButton();
void RedrawMixerControl(int strip, int parameter);
// Both values are 32 bits wide, while WPARAM and LPARAM are 64 bits in a 64-bit build, so a
// handler passing them on narrows them.
void AdjustMtEntriesAt(uint32_t position, uint32_t trackWord);
void RunRemoteCommand(int commandId, int argument);
void EraseMtCursorLine();
void EraseMtMarks(bool blit);
// The second argument is a count, not an end row: 4 and 3 mean rows 4, 5 and 6.
void DrawMtEntriesOfRows(int firstRow, int rowCount);
void DrawMtCursorLine();
void ResetMixerChannelOrder();   // every strip position shows its own channel
