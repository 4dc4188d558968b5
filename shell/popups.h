// The program's own popups and the framework they share: the popup window
// class KELVARION_MESSAGE (PopupWndProc), the modal message box
// (ShowMessageBox), the timed or open-ended message popup, the debug box
// "DYM Debug Info" (class JOQ_DEBUG), the placement rules of every popup, the
// modal protocol that disables the views while a modal popup runs, and the
// message-queue helpers that long operations and mouse handlers call.
// User-interface thread only.
#pragma once
#include <windows.h>
#include <atomic>

enum MessageBoxType : int { kMbOk = 0, kMbOkCancel = 1, kMbYesNoCancel = 3, kMbYesNo = 4 };
enum MessageBoxResult : int { kMbResultOk = 1, kMbResultCancel = 2, kMbResultYes = 6, kMbResultNo = 7 };
enum MessageBoxButton : int { kButtonOk = 0, kButtonCancel = 1, kButtonYes = 2, kButtonNo = 3 };

// One message box while it is up. Boxes nest (a box opened while another is
// up, from a paint or a sent message, gets its own record); `outer` is the
// box it covers.
struct MessageBoxRecord {
  HWND window = nullptr;
  HDC dc = nullptr;
  const char* text = nullptr;       // the caller's strings, valid while the box is up
  const char* caption = nullptr;
  HICON icon = nullptr;
  int type = kMbOk;
  RECT buttons[4] = {};             // client rectangles: OK, Cancel, Yes, No; left 0 = absent
  RECT messageRect = {};
  int result = 0;                   // 0 while unanswered
  bool closeRequested = false;      // WM_CLOSE (Alt+F4, SC_CLOSE) reached the box
  MessageBoxRecord* outer = nullptr;
};
extern MessageBoxRecord* ActiveMessageBox;   // innermost box that is up, or null

// Runs the modal message box; returns 1 OK, 2 Cancel, 6 Yes or 7 No.
// owner is accepted and not used (the box is owned by the main window).
// iconFlags: MB_ICONEXCLAMATION, MB_ICONQUESTION, MB_ICONERROR bits or 0.
// type: kMbOk, kMbOkCancel, kMbYesNoCancel, kMbYesNo (another value is taken as kMbOk).
// x, y: screen position of the top-left corner, -1 to place it by the option.
// Closing the box (Alt+F4) answers Cancel, or No for Yes-No, or OK for OK.
// Input for other windows is dropped while it is up; messages posted to them
// stay queued and are delivered, in order, after it closes.
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT iconFlags, int type, int x, int y);

// Message popup with PopupTitle and PopupPrompt. milliseconds -1: left open,
// returns at once; else waits (plain sleep when stopMessage is -1, else
// WaitPumpingMessages), closes it and re-activates the previous view.
void ShowMessagePopup(int x, int y, int width, int height, int milliseconds, int stopMessage);
void CloseMessagePopup();
extern HWND MessagePopupWindow;            // null when none is open
extern char PopupTitle[256];               // shared popup title text (filled by the caller)
extern char PopupPrompt[1024];             // shared popup prompt text

LRESULT CALLBACK PopupWndProc(HWND, UINT, WPARAM, LPARAM);

// The skin's measures the popups lay out with: the view title-bar height
// (JOQ_TitleBar_Beg), the left margin of title text, and the size of the
// button bitmap JOQ_Btn_01. Before the skin is loaded (a warning about the
// preferences file at start-up) 20, 8 and 64 x 22, so such a box still has a
// title band and buttons that can be clicked.
int ViewTitleBarHeight();
int TitleBarTextMargin();
void SkinButtonSize(int* width, int* height);

struct DebugBoxRecord {
  HWND window = nullptr;
  long values[4] = {};
  char format = 'x';                       // 'i' signed, 'u' unsigned, 'x' hexadecimal
};
extern DebugBoxRecord DebugBox;
LRESULT CALLBACK DebugBoxWndProc(HWND, UINT, WPARAM, LPARAM);
void OpenDebugBox();                       // opens (or clears) the box, hexadecimal
// When the box is open and a value differs from the shown ones: stores and repaints.
void ShowDebugValues(long a, long b, long c, long d, char format);
// out := the four lines the debug box shows.
void FormatDebugBoxText(char* out, size_t outSize);

// Placement. SW, SH: Shell.screen width and height.
// Computes (x or y -1, from the Popup Position option) or corrects the
// top-left corner of a w x h popup: off the seam of the dual monitor modes
// (10-pixel margin) and back on the screen.
void PlacePopupByOption(int* x, int* y, int w, int h);
// Dual monitor modes: moves rect (its own size) or, when rect is null, *x/*y
// (size w, h) so that it ends at the seam instead of crossing it.
void ClampRectToMonitorHalf(RECT* rect, int* x, int* y, int w, int h);
// Moves window to the cursor plus (dx, dy), off the seam and on the screen, and shows it.
void MovePopupNearCursor(HWND window, int dx, int dy);

// Dispatches messages for up to milliseconds; 1 as soon as a message numbered
// stopMessage is taken, 0 when the time has passed. Key-downs and button-downs
// are dropped. A quit message ends the wait (0) and stays queued.
int WaitPumpingMessages(DWORD milliseconds, UINT stopMessage);
// One-shot modifier flags: the next IsKeyDown of that key answers 1.
extern bool OneShotShift, OneShotCtrl, OneShotAlt;
int IsKeyDown(int virtualKey);             // 1 when held (or its one-shot flag was set)
// Held as of the key or click message being handled (its one-shot flag,
// used up, counts as held), not the asynchronous state of the moment.
bool KeyHeldForMessage(int virtualKey);
void FlushKeyboardMessages();              // drops pending WM_KEYDOWN..WM_SYSKEYUP
int FlushMouseMessages();                  // drops pending WM_MOUSEMOVE..WM_MOUSEWHEEL; 0
int PollForCancel();                       // 1 when Esc was pressed; handles one message

// A top-most modal popup of the class with a client of clientWidth x
// clientHeight, asked for at (x, y) and moved left or up so that it ends 4
// pixels inside the screen, never past its left or top edge; *dc is its DC
// with a transparent background and the program's bold font. nullptr when
// the window cannot be made.
HWND CreateModalPopupWindow(const char* windowClass, DWORD style, int clientWidth, int clientHeight, int x, int y,
                            HWND owner, HINSTANCE instance, HDC* dc);

// The loop of the views' modal popups (the SMPTE and the Control Track entry
// popups): until *open turns false it sleeps 1 ms while nothing is queued and
// dispatches the popup's own messages, paints, and every message that is not
// the user's input (the engine's and the timers' go on); keys and clicks meant
// for the other windows are dropped. A quit message calls cancel and stays
// queued for the main loop.
void RunModalPopupLoop(HWND popup, const bool* open, void (*cancel)());

// Modal protocol of every modal popup: EnterModalState disables the views and
// sets ModalPopupActive and FKeyRecallBlocked when ModalPopupActive is clear,
// and returns true when it did so; LeaveModalState(thatResult) undoes it.
bool EnterModalState();
void LeaveModalState(bool setByCaller);
void DisableAllViews();
void EnableAllViews();

// The placement options (Preferences and the Options setters).
int PopupPositionOption();                 // 0-9, 9 Follow Mouse; default 4
void SetPopupPositionOption(int value);
int MonitorConfigurationOption();          // 0 Single, 1 Dual Left To Right, 2 Dual Top To Bottom
void SetMonitorConfigurationOption(int value);

// Other popups of the program: their windows (null when not open).
HWND ContextHelpPopupWindow();
HWND AudioSetupPopupWindow();
HWND MidiSetupPopupWindow();
HWND SyncSetupPopupWindow();
HWND PathSetupPopupWindow();
