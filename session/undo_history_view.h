// The "EDL Undo History" window (class KELVARION_UDHISTORY): the undo states
// of the session, or of a picked .u00 index file, newest first; Enter or a
// double-click recalls one. Also the small commands around the history:
// clearing it, the level count and the Auto EDL Undo switch.
// User-interface thread only.
#pragma once
#include <windows.h>
#include "session/edl_undo.h"

constexpr int kUndoHistoryListId = 1010;
extern const char kUndoHistoryClassName[];   // "KELVARION_UDHISTORY"

struct EdlUndoHistoryWindow {
  HWND window;
  HWND list;                      // child 1010
  HDC dc;                         // the window's own device context
  int left, top, width, height;   // remembered; width 0: not placed yet
  char shownPath[MAX_PATH];       // the index file shown
  bool imageValid;
  UndoIndexImage image;           // as read from it (or as last written to it)
  int rowSlots[kEdlUndoMaxLevels + 1];   // slot shown in each row
  int rowCount;
  RECT closeButton, dragArea;     // title-bar hot spots, client coordinates
  bool titleBarClick;             // the last button-down was in the title bar
};
extern EdlUndoHistoryWindow UndoHistory;

HWND UndoHistoryWindow();            // null while closed
void ShowEdlUndoHistory();           // creates the window if needed and fills it
void CloseEdlUndoHistory();
LRESULT CALLBACK EdlUndoHistoryWndProc(HWND, UINT, WPARAM, LPARAM);
void FillEdlUndoHistoryList();       // from the image; only while the window exists
void RecallEdlUndoHistoryEntry();    // loads the state of the selected row
// The ring was written to indexPath: the window follows when it shows that file.
void EdlUndoHistoryRingChanged(const char* indexPath);
void ClearEdlUndoHistory();
void SetEdlUndoLevelCount();
void ToggleAutoEdlUndo();
