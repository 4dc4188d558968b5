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
// A view's title text in box (single line, vertically centred, in the
// colour the caller set): in the bold font when it fits whole, else in the
// small font, cut with an ellipsis at its end only when even that is too long.
void DrawViewTitleText(HDC dc, const char* text, const RECT& box);
// A view's title in its caption area (from the title-text margin to the
// area's right edge less 2), in the focus colour when window is the focused
// view, else the secondary colour; pathEllipsis draws it in the DC's font,
// a long path cut in its middle, else as DrawViewTitleText does.
void DrawViewCaptionText(HWND window, HDC dc, const RECT& caption, const char* text, bool pathEllipsis);
// What DrawViewTitleText draws into box: the font it takes, and the text
// after the cut in drawn.
HFONT FitViewTitleText(HDC dc, const char* text, const RECT& box, char* drawn, size_t size);
// The client width a view's title bar needs to show title whole in the bold
// font: text margin, text, close box and a 2-pixel gap.
int ViewTitleBarWidthFor(const char* title);
// A left click on the main window outside context help (LastClickPoint); 1.
int HandleMainTitleBarClick();
// Minimises the main window and notes that the program did it
// (MinimisedDuringWork), so the activation change keeps the top-most order.
void MinimiseMainWindowByProgram();
