// The setup's windows: the full-screen background, the dialogs, the progress
// popup and the message box with bitmap buttons. User-interface thread only.
#pragma once

#include <windows.h>

#include <string>

#include "setup/setup_state.h"

constexpr char SetupMainClass[] = "PENDRASILMAIN";
constexpr char SetupDialogClass[] = "PENDRASILMSG";
constexpr char SetupMessageBoxClass[] = "PENDRASILMSGBOX";
constexpr char SetupDialogCaption[] = "Setup Utility - 2.8";
constexpr char SetupProgressCaption[] = "Standby...";

bool RegisterSetupClasses();
HWND CreateSetupMainWindow();
int LoadSetupBitmaps();   // 0, or 1 when a named bitmap or the button bitmap cannot be loaded
void TileBitmap(HWND window, HDC dc, HBITMAP bitmap, int width, int height);
void FreeSetupResources();

// The dialogs. Each closes the one before it.
HWND ShowWelcomeDialog();
void ShowInstallPathDialog();
void ShowGroupDialog();
void ShowCompletionDialog();

// Enter and Esc of the dialogs: 1 when consumed.
int HandleSetupDialogKey(WPARAM character, HWND window);

// Progress popup. ShowInstallProgress opens it (or reuses it) and measures the
// current disk: false when the measurement failed.
bool ShowInstallProgress();
void CloseInstallProgress();
void StepProgressBar();
void ClearProgressBar();
void ClearProgressText();
// Draws text lines centred in the popup's text area (the disk prompt).
void ShowProgressText(const std::string& text);
// "Copying: source\nTo: destination" or "Skipping: source", paths shortened in
// the middle when too long.
void ShowCopyingText(const std::string& source, const std::string* destination);

// The setup's own modal message box. Icon flags 0x10 error, 0x20 question,
// 0x30 warning; type 0 OK, 1 OK/Cancel, 3 Yes/No/Cancel, 4 Yes/No. Returns 1 OK,
// 2 Cancel, 6 Yes, 7 No.
int SetupMessageBox(HWND owner, const std::string& text, const char* caption, UINT iconFlags, int type);
void FillGradient(HDC dc, const RECT& rect, int height, int red, int green, int blue);
