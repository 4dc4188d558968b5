// Title bars and main-window painting: the main window's skin title bar
// (caption, Live Input indicator, plug-in buffer-change indicator, minimise,
// maximise and close buttons) and its tiled background, the title bars of
// every view, and the decoding of clicks on the main bar. User-interface
// thread; the view bars may be drawn into contexts the display threads share,
// under those contexts' locks.
#pragma once
#include <windows.h>

extern RECT MainCaptionRegion;   // recomputed at every main-bar paint

void DrawMainBackground(HDC dc);   // WM_ERASEBKGND of the main window
void DrawMainTitleBar(HDC dc);     // WM_PAINT of the main window
// Every view's title bar, with its close box and OK button as asked; the
// locked Full, Zoom and Wide mixers and Record view show the lock image.
void DrawChildTitleBar(HWND window, HDC dc, bool drawClose, bool drawOk);
// A left click on the main window outside context help (LastClickPoint); 1.
int HandleMainTitleBarClick();
// Minimises the main window and notes that the program did it
// (MinimisedDuringWork), so the activation change keeps the top-most order.
void MinimiseMainWindowByProgram();
