// Services of the shell that are not built yet: the title bars, skin,
// menu check marks, progress bar, help launch, view
// helpers and context help. Each has its final name and signature; the bodies
// in shell_stand_ins.cpp do the least that start-up and the main window need.
#pragma once
#include <windows.h>
#include "shell/shell_state.h"

// Skin
StartupErrorId LoadSkinBitmaps(const char* shadesOverride);  // 4 when no skin library loads
void FreeSkinBitmaps();
void CreatePensAndColours();
void DeletePensAndBrushes();
int MainTitleBarHeight();
void OpenShadesFile(bool chooseFile);
// Title bars and main-window painting
void DrawMainTitleBar();
void DrawMainBackground(HDC dc);
void HandleMainTitleBarClick();
// Menu
void InitMenuChecks();
// Progress bar
LRESULT CALLBACK ProgressBarWndProc(HWND, UINT, WPARAM, LPARAM);
void DestroyProgressBarWindow();
// Popups: the views disabled around modal popups, the monitor option
void DisableAllViews();
void EnableAllViews();
int MonitorConfigurationOption();   // 0 single, 1 dual left-right, 2 dual top-bottom
// View helpers
void ActivateView(HWND window);
void UpdateAllViews();
void HideAllViews();
void RestoreTopMostPopups();
void DropMainTopMost();
// Context help
void HandleContextHelpMouse(UINT message, WPARAM wParam, LPARAM lParam);
void ToggleContextHelpMode();
void ClearHelpZone();
void ScrollHelpText(int lines);
