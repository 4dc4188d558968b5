// File and folder dialogs over the system's common dialogs (Explorer style,
// with a hook each), and the launch of the help viewer and the release notes.
// User-interface thread only; one dialog at a time.
#pragma once
#include <windows.h>

// The shared filter list (index from 1) and the folder chooser's own list.
extern const char kDialogFilterList[];
extern const char kFolderFilterList[];

extern char DialogOpenFileName[MAX_PATH];   // in: initial name; out: the chosen path
// Result of a multi-select open: the folder, then each file name, each
// NUL-terminated, a second NUL at the end (or one full path when one file was
// chosen). DialogOpenFileName then holds the first chosen file's full path.
constexpr int kDialogMultiSelectSize = 32768;
extern char DialogOpenFileNames[kDialogMultiSelectSize];
extern char DialogSaveFileName[MAX_PATH];
extern char DialogTitleText[1024];          // the dialog title; also a scratch line

// Non-zero when a file was chosen (path in DialogOpenFileName; with multiSelect
// every chosen file in DialogOpenFileNames); 0 on cancel or when a dialog is
// already open. Placed at the cursor + (10, 10). With modal, the views are
// disabled for the dialog unless a popup under it has done so already.
int OpenFileDialog(const char* initialName, const char* initialFolder, const char* filterList, int filterIndex,
                   const char* defaultExtension, bool multiSelect, HWND owner, bool modal);
// Non-zero with the path in DialogSaveFileName. x or y -1: the cursor + 10.
int SaveFileDialog(const char* initialName, const char* initialFolder, const char* filterList, int filterIndex,
                   const char* defaultExtension, bool askBeforeOverwrite, HWND owner, bool modal, int x, int y);
// Non-zero when a folder was chosen: DialogOpenFileName up to its file-name part.
int BrowseForFolder(const char* initialText, const char* initialFolder, const char* filterList, int filterIndex,
                    HWND owner, int x, int y, bool modal);

// Walks the files of a multi-select result: the next chosen file's full path into
// path (size bytes) and 1, or 0 after the last one. *cursor starts at 0. A path
// that does not fit is skipped.
int NextChosenFile(const char* names, int* cursor, char* path, size_t size);

// Where a dialog of size w x h goes from the requested corner (x, y) on a screen
// of sw x sh under the monitor configuration (0 single, 1 dual left-right,
// 2 dual top-bottom).
void PlaceDialog(int* x, int* y, int w, int h, int sw, int sh, int monitorConfiguration);
// The default extension the dialog gets: none when the second character is "*".
const char* DialogDefaultExtension(const char* extension);

// The help viewer (hh.exe of the Windows folder, by full path) on Ostrevan.chm
// of the program folder; ShowHelpTopic restarts it at a "::page.htm" topic.
void ShowHelpFile();
void ShowHelpTopic(const char* topicSuffix);
void ShowReleaseNotes();   // write.exe of the system folder, by full path
void QuitHelpViewer();   // at shut-down: the help viewer this program started ends
// The process of the help viewer this program started, 0 when none runs.
DWORD HelpViewerProcessId();

// The system file dialogs with a title, the chosen path copied to chosen
// (MAX_PATH); 0 on cancel.
int ChooseOpenFile(const char* title, const char* initialFolder, char* chosen);
int ChooseFolder(const char* title, const char* startFolder, const char* fileName, char* chosen);
