// The File view: every file the session refers to, one line per sound file
// (with its rate, format, length and path, marked when no Region uses it or
// it is missing) and a line for the MIDI editing module's file, and the
// commands that move or rename the sound files on disk together with their
// session entries, change only the entries, rebuild PeakData and delete
// entries. While it is shown every other view is disabled, as for a modal
// popup; closed after an entry changed, it saves the session and says
// whether the save succeeded. User-interface thread only.
#pragma once
#include <windows.h>
#include <cstdint>

constexpr int kFileViewListId = 1020;
constexpr UINT kFileViewMenuItem = 40289;   // "Fil&e"
constexpr char kFileViewEndLine[] = "[End Of List]";

struct FileViewRecord {
  HWND list;                     // the list box (control id 1020)
  HDC dc;                        // kept for the window's life
  RECT caption, closeButton, plate, menuButton;
  int32_t soundFileLines;        // lines 0.. that are sound files
  int32_t midiLines;             // 0 or 1 after them
  int32_t entriesChanged;        // a path changed since the view was shown
  int32_t modalSet;              // the view set the modal state when it was shown
  char repathFolder[MAX_PATH];   // the folder last chosen for a re-path
};
extern FileViewRecord FileView;

// The sound-file table index of list line k, -1 for the MIDI line, the end
// line or a line that is not there.
int FileViewLineRecord(int line);

void DestroyFileView();
void HideFileView();
void LayoutFileView();
void ResizeFileViewList();
void FillFileViewList();
void FormatFileViewTitle(char* text, size_t size);   // "File - n"
// The line of sound file record (index in the table) as the list shows it.
void FormatFileViewLine(int lineNumber, int record, char* text, size_t size);
void DrawFileViewPlate(HDC dc);
int HandleFileViewTitleClick();   // 1
// The selected lines in SelectionArray: count (at most 5,000), or -1 after
// "No Currently Selected Item(s)!".
int GetFileViewSelection();

HMENU BuildFileViewMenu();        // ids 10000-10005
void HandleFileViewMenuCommand(int id);
void ShowFileViewMenu();
void RepathSelectedFiles(int moveFiles);
void RenameSelectedFiles(int renameFiles);
void RefreshSelectedPeakData();
void DeleteSelectedFileEntries();
