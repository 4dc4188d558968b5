// The setup popups of the Options menu that share one frame (own window
// class registered while open, skin title bar, toolbar plate with zones,
// labelled rows, a working copy applied on OK, modal while open, refused
// while the engine runs): "Audio Device Setup" (the output and input slots'
// devices, preload counts and buffer sizes) and "Default File Path Setup"
// (the seven default folders). User-interface thread only.
#pragma once
#include <windows.h>
#include <cstdint>
#include "shell/popups.h"   // AudioSetupPopupWindow, PathSetupPopupWindow

// Toolbar zones and rows of the Audio Device Setup popup, client pixels
// with the title-bar height T added to every top and bottom.
constexpr RECT kAudioSetupPageZone = {1, 1, 33, 27};
constexpr RECT kAudioSetupDirectionZone = {37, 1, 97, 27};
constexpr RECT kAudioSetupResetZone = {322, 1, 381, 27};
constexpr RECT kAudioSetupCancelZone = {385, 1, 452, 27};
constexpr RECT kAudioSetupOkZone = {456, 1, 490, 27};
constexpr RECT kPathSetupBrowseZone = {3, 1, 84, 27};
constexpr RECT kPathSetupCurrentZone = {88, 1, 212, 27};
constexpr RECT kPathSetupResetZone = {521, 1, 581, 27};
constexpr RECT kPathSetupCancelZone = {584, 1, 652, 27};
constexpr RECT kPathSetupOkZone = {656, 1, 690, 27};
// Child control ids.
enum SetupControlId : int {
  kAudioSetupDeviceCombo = 100,   // + row 0-3
  kAudioSetupPreloadCombo = 110,
  kAudioSetupBufferCombo = 111,
  kPathSetupField = 200,          // + row 0-6
};
constexpr int kPathFieldMaxChars = 258;   // leaves room for the trailing backslash

// The Audio Device Setup popup's working copy.
struct AudioSetupWorking {
  int32_t outIds[8], inIds[8];
  char outNames[8][32], inNames[8][32];
  int32_t outBufferSize, outPreload, inBufferSize, inPreload;
};

void OpenAudioSetup();          // does nothing while the engine runs
void CloseAudioSetup();
void ApplyAudioSetup();
LRESULT CALLBACK AudioSetupWndProc(HWND, UINT, WPARAM, LPARAM);
const AudioSetupWorking& AudioSetupWorkingCopy();

void OpenPathSetup();
void ClosePathSetup();
void BrowseForPathField();
LRESULT CALLBACK PathSetupWndProc(HWND, UINT, WPARAM, LPARAM);
