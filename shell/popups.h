// The program's own popups: the modal message box, the message popup, the
// debug box, and the modal protocol. (Stand-in until it lands.)
#pragma once
#include <windows.h>

enum MessageBoxType : int { kMbOk = 0, kMbOkCancel = 1, kMbYesNoCancel = 3, kMbYesNo = 4 };
enum MessageBoxResult : int { kMbResultOk = 1, kMbResultCancel = 2, kMbResultYes = 6, kMbResultNo = 7 };

// Runs the modal message box; returns 1 OK, 2 Cancel, 6 Yes or 7 No. x, y -1: placed by option.
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT iconFlags, int type, int x, int y);
void ShowMessagePopup(int x, int y, int width, int height, int milliseconds, int stopMessage);
void CloseMessagePopup();
extern char PopupTitle[256];
extern char PopupPrompt[1024];
LRESULT CALLBACK PopupWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK DebugBoxWndProc(HWND, UINT, WPARAM, LPARAM);
void OpenDebugBox();
void ShowDebugValues(long a, long b, long c, long d, char format);
