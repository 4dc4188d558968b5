// The progress popup of long operations (PeakData building, Build Mix,
// export, sound-file processing) and the About box. User-interface thread.
#pragma once
#include <windows.h>
#include <cstdint>

constexpr int kProgressTextSize = 128;
extern char ProgressText[kProgressTextSize];   // the line drawn on the plate; set before ShowProgressBar

int CreateProgressBarWindow();      // 0 created or exists, 2 window not created
void DestroyProgressBarWindow();
void ShowProgressBar(uint32_t first, uint32_t last);
void UpdateProgressBar(uint32_t position);   // percentage and bar; main caption always
void HideProgressBar();
LRESULT CALLBACK ProgressBarWndProc(HWND, UINT, WPARAM, LPARAM);
int ProgressPercent();              // last drawn percentage 0-100
int ProgressBarLength();            // last drawn bar length in pixels 0-257

void ShowAboutBox();                // modal; a key or a click on the box ends it
HWND AboutBoxWindow();              // the open About box, null when none
