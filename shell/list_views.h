// What the list views (Regions, Library, File view, Automation Gallery)
// answer alike: the paint of their frame, the focus going to their list and
// the list's colours. User-interface thread only.
#pragma once
#include <windows.h>

// WM_PAINT: validates the update region, then paints through the view's
// kept DC (a DC of the moment while it has none): the title bar with its
// close box, then draw(dc, arg) for the title text and the plate.
void PaintListViewFrame(HWND view, HDC kept, void (*draw)(HDC dc, int arg), int arg);
// WM_SETFOCUS: the view becomes the focused view and its list takes the keys.
void FocusListView(HWND view, HWND list);
// WM_SETCURSOR: true (the cursor kept) while a message box is up or a
// punch-out is pending.
bool ListViewKeepsCursor();
// WM_GETMINMAXINFO: the smallest size the view can be dragged to; 0.
LRESULT ListViewMinimumSize(LPARAM minMaxInfo, int width, int height);
// WM_CTLCOLORLISTBOX: the list's background colour and brush (white without one).
LRESULT ListViewColours(WPARAM listDc, COLORREF colour, HBRUSH brush);
