// The one-line text-entry popup through which every prompt for a name, label,
// number or value passes, and its edit loop (also used inside the SMPTE entry
// popup). One entry at a time; user-interface thread only.
#pragma once
#include <windows.h>

constexpr int kPopupEditTextSize = 260;
extern char PopupEditText[kPopupEditTextSize];   // text in and out

enum TextEntryResult : int { kTextEntryOk = 0, kTextEntryCancelled = 1, kTextEntryTab = 2 };

// Runs the popup at screen rect, owned by owner; max characters (at most 259).
// 0 OK (text in PopupEditText), 1 cancelled (PopupEditText as it was), 2 Tab.
// Registers the popup class "KELVARION_MESSAGE" when start-up has not yet.
void EnsureMessageWindowClass();
int PromptTextEntry(const RECT* screenRect, HWND owner, int maxLength, bool numericOnly);
// Creates the edit in parent at rect (parent client coordinates) and runs the
// entry loop; result as above, 2 also when finishWhenFull ended the entry.
int RunTextEntryEdit(const RECT* rect, HWND parent, int maxLength, bool framed, bool numericOnly, bool finishWhenFull);
HWND TextEntryEditWindow();    // the open edit, null when none
HWND TextEntryPopupWindow();   // the open popup, null when none
// The caller convention: the 360 x 80 popup rectangle at the cursor, kept on the screen.
RECT TextEntryRectAtCursor();
// A popup rectangle of the size at a screen point, kept on the screen and one monitor half.
RECT TextEntryRectAt(POINT topLeft, int width, int height);
