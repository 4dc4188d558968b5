// View-window helpers: focus (ActivateView), repainting and hiding the views,
// top-most handling when the program loses and regains the activation,
// dragging a window by its caption, the hit test of the last click, cursor
// clipping, synthesised key presses, and the two locked drawing primitives.
// User-interface thread, except LockedBitBlt and CopyDibRect, which the
// display threads call too.
#pragma once
#include <windows.h>

extern bool TopMostDropped;        // the main window was moved behind other applications
extern bool MinimisedDuringWork;   // Enter minimised the main window during a long operation

// Makes window the focused view (the old one becomes the previous view), brings
// it up, repaints the title bars, gives it the focus and tells the control
// surface. The focused view itself only gets the focus again. Null: nothing.
void ActivateView(HWND window);
// Closes a box of the program (a window that took the activation and the
// focus while it was up) and gives the focus back: to view with ActivateView,
// else to otherFocus. When view is one of the views, it gets the focus first,
// while the box still covers the screen, and the box goes last: the area the
// box covered is then drawn as soon as the program next waits for messages.
// (A box destroyed while it holds the activation passes it to the main
// window, whose focus handler brings it up and restacks the views after the
// box has already left the screen, and the box's picture stays there all
// that time.) For the main window the box goes first: Wine's X11 driver would
// lift the main window over its views once the box left after the main
// window had taken the focus back. Null handles are skipped.
void CloseBoxReturningFocus(HWND box, HWND view, HWND otherFocus);
void UpdateAllViews();                   // pending paints of the main window, every view, the message popup
void HideAllViews();                     // every view but the main window; then the MIDI module's windows
void DropMainTopMost();                  // on deactivation of the program
void RestoreTopMostPopups();             // on re-activation
void RepaintAllTitleBars();
// Drags window by its caption from LastClickPoint (client coordinates of the
// window); does nothing when the left button is no longer held.
void BeginCaptionDrag(HWND window);
void ClipCursorToClientRect(HWND window, const RECT* clientRect);
// With a rectangle (screen coordinates): waits 20 ms, then confines the cursor
// to it; null releases the cursor at once.
void ClipCursorDelayed(const RECT* rect);
// 1 when LastClickPoint lies in rect moved by (dx, dy), edges included,
// compared unsigned (a negative coordinate never hits); else 0.
int HitTestLastClick(const RECT* rect, int dx, int dy);
// The popup menu of a view's plate button at LastClickPoint (client
// coordinates of owner) moved 8 pixels right, with the popup-menu flag set
// while it is up; destroys menu, drops the mouse messages left behind and
// returns the chosen id (0 none).
int TrackPlateMenuAtClick(HWND owner, HMENU menu);
// Presses and releases virtualKey as the keyboard does (extended:
// KEYEVENTF_EXTENDEDKEY or 0).
void TypeHardwareKey(BYTE virtualKey, DWORD extended);
// Copies a w x h pixel rectangle from (sx, sy) of src to (x, y) of dst, both
// bottom-up DIB sections of the same depth, under DibCopyLock; the rectangle is clipped
// to both bitmaps. Returns 1 when anything was copied.
int CopyDibRect(HBITMAP dst, int x, int y, int w, int h, HBITMAP src, int sx, int sy);
// BitBlt, under ScreenBlitLock while the engine runs.
BOOL LockedBitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
