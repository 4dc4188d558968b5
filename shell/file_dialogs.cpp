// File and folder dialogs and the help launch (see file_dialogs.h).
//
// Each dialog places itself near the mouse, off the seam of a dual-monitor
// layout and on the screen, and remembers its size for the next one. The hooks
// make the program's own checks: an open choice must exist, a save folder must
// exist and an existing file is only overwritten after a Yes. A modal dialog
// disables the views only when no popup under it has already done so, and
// gives back only what it took.
//
// The outside programs (hh.exe, write.exe) are started by their full path in
// the Windows folder: a dialog changes the current folder, and a program of
// the same name there must not be the one that runs.
#include "shell/file_dialogs.h"
#include <commdlg.h>
#include <dlgs.h>
#include <cstdio>
#include <cstring>
#include "shell/popups.h"
#include "shell/shell_state.h"

const char kDialogFilterList[] =
    "All Files  *.*\0*.*\0"
    "Wave File  *.wav\0*.wav\0"
    "EditList File  *.edl\0*.edl\0"
    "EditList Undo File  *.u00\0*.u00\0"
    "EditList Undo History  *.u??\0*.u??\0"
    "FKey File  *.fky\0*.fky\0"
    "Mix Template File  *.mxt\0*.mxt\0"
    "Record Template File  *.mrt\0*.mrt\0"
    "Preference File  *.prf\0*.prf\0"
    "Midi-Control Template File  *.mct\0*.mct\0"
    "DirectX Preset File  *.dxp\0*.dxp\0"
    "VST Preset File  *.vsp\0*.vsp\0"
    "Shades File  *.shd\0*.shd\0"
    "Automation Preset File  *.aut\0*.aut\0"
    "Channel Template File  *.cht\0*.cht\0";
const char kFolderFilterList[] = "All Folders  *..\0*..\0";

char DialogOpenFileName[MAX_PATH];
char DialogOpenFileNames[kDialogMultiSelectSize];
char DialogSaveFileName[MAX_PATH];
char DialogTitleText[1024];

namespace {

bool DialogOpen = false;          // one dialog at a time
bool AskBeforeOverwrite = false;  // of the running save dialog
POINT RequestedCorner = {0, 0};
SIZE RememberedSize = {0, 0};     // 0 until the first dialog closed
char DefaultExtension[16];

struct HelpViewer {
  PROCESS_INFORMATION process = {};
  bool Running() const { return process.hProcess && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT; }
  void Forget() {
    if (process.hProcess) CloseHandle(process.hProcess);
    if (process.hThread) CloseHandle(process.hThread);
    process = {};
  }
} Help;

bool PathExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

void PlaceOnInit(HWND hook) {
  HWND dialog = GetParent(hook);
  RECT r;
  GetWindowRect(dialog, &r);
  if (RememberedSize.cx == 0) RememberedSize = {r.right - r.left, r.bottom - r.top};
  int x = RequestedCorner.x, y = RequestedCorner.y;
  PlaceDialog(&x, &y, RememberedSize.cx, RememberedSize.cy, Shell.screen.width, Shell.screen.height,
              MonitorConfigurationOption());
  RequestedCorner = {x, y};
  SetWindowPos(dialog, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE);
}

void RememberSize(HWND hook) {
  RECT r;
  if (GetWindowRect(GetParent(hook), &r)) RememberedSize = {r.right - r.left, r.bottom - r.top};
}

// Refuses the choice: the dialog stays open.
UINT_PTR Refuse(HWND hook) {
  SetWindowLongPtrA(hook, DWLP_MSGRESULT, 1);
  return 1;
}

const char* ChosenPath(LPARAM lParam) { return reinterpret_cast<OFNOTIFYA*>(lParam)->lpOFN->lpstrFile; }

// Every chosen file exists (a multiple selection is checked file by file).
bool ChosenFilesExist(LPARAM lParam) {
  const OPENFILENAMEA* ofn = reinterpret_cast<OFNOTIFYA*>(lParam)->lpOFN;
  // One file chosen: the buffer is its full path (the name part follows a backslash).
  bool several = (ofn->Flags & OFN_ALLOWMULTISELECT) && ofn->nFileOffset > 0 && !ofn->lpstrFile[ofn->nFileOffset - 1];
  if (!several) return PathExists(ofn->lpstrFile);
  int cursor = 0;
  char path[MAX_PATH];
  int count = 0;
  while (NextChosenFile(ofn->lpstrFile, &cursor, path, sizeof path)) {
    if (!PathExists(path)) return false;
    ++count;
  }
  return count > 0 || PathExists(ofn->lpstrFile);
}

UINT_PTR CALLBACK OpenDialogHookProc(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NCDESTROY) { RememberSize(hook); return 0; }
  if (message != WM_NOTIFY) return 0;
  UINT code = reinterpret_cast<NMHDR*>(lParam)->code;
  if (code == CDN_INITDONE) PlaceOnInit(hook);
  if (code == CDN_FILEOK && !ChosenFilesExist(lParam)) {
    ShowMessageBox(GetParent(hook), "Trouble Opening File!\n(File Possibly No Longer Exists)", "WARNING!",
                   MB_ICONEXCLAMATION, kMbOk, -1, -1);
    return Refuse(hook);
  }
  return 0;
}

UINT_PTR CALLBACK SaveDialogHookProc(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NCDESTROY) { RememberSize(hook); return 0; }
  if (message != WM_NOTIFY) return 0;
  UINT code = reinterpret_cast<NMHDR*>(lParam)->code;
  if (code == CDN_INITDONE) PlaceOnInit(hook);
  if (code != CDN_FILEOK) return 0;
  const char* path = ChosenPath(lParam);
  char folder[MAX_PATH];
  std::snprintf(folder, sizeof folder, "%s", path);
  char* cut = std::strrchr(folder, '\\');
  if (cut) cut[1] = 0;
  if (!cut || !SetCurrentDirectoryA(folder)) {
    ShowMessageBox(GetParent(hook), "Path Does Not Exist!", "WARNING!", MB_ICONEXCLAMATION, kMbOk, -1, -1);
    return Refuse(hook);
  }
  DWORD a = GetFileAttributesA(path);
  if (AskBeforeOverwrite && a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY) &&
      ShowMessageBox(GetParent(hook), "File Already Exists!\nWould You Like To Overwrite The Existing File?\n\n",
                     "WARNING!", MB_ICONEXCLAMATION, kMbYesNo, -1, -1) != kMbResultYes)
    return Refuse(hook);
  return 0;
}

UINT_PTR CALLBACK FolderDialogHookProc(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NCDESTROY) { RememberSize(hook); return 0; }
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == CDN_INITDONE) {
    PlaceOnInit(hook);
    HWND dialog = GetParent(hook);
    // The file-name field (combo in the Explorer form, else the edit) and the type combo after it.
    HWND name = GetDlgItem(dialog, cmb13);
    if (!name) name = GetDlgItem(dialog, edt1);
    if (name) EnableWindow(name, FALSE);
    HWND types = GetDlgItem(dialog, cmb1);
    if (types) EnableWindow(types, FALSE);
    SetDlgItemTextA(dialog, IDOK, "Ok");
  }
  return 0;
}

enum class DialogKind { kOpen, kSave, kFolder };

int RunDialog(DialogKind kind, const char* initialName, const char* initialFolder, const char* filterList,
              int filterIndex, const char* extension, bool multiSelect, HWND owner, bool modal, int x, int y) {
  if (DialogOpen) return 0;
  DialogOpen = true;
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  RequestedCorner = {x == -1 ? cursor.x + 10 : x, y == -1 ? cursor.y + 10 : y};
  // An outer modal popup keeps the views disabled and the flags set: only what
  // this dialog set is undone after it.
  bool modalSetHere = modal && EnterModalState();
  bool multi = kind == DialogKind::kOpen && multiSelect;
  char* result = kind == DialogKind::kSave ? DialogSaveFileName : multi ? DialogOpenFileNames : DialogOpenFileName;
  DWORD resultSize = multi ? kDialogMultiSelectSize : MAX_PATH;
  if (multi) std::memset(result, 0, resultSize);
  std::snprintf(result, resultSize, "%s", initialName ? initialName : "");
  std::snprintf(DefaultExtension, sizeof DefaultExtension, "%s", DialogDefaultExtension(extension));

  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance = Shell.instance;
  ofn.lpstrFilter = filterList;
  ofn.nFilterIndex = static_cast<DWORD>(filterIndex);
  ofn.lpstrFile = result;
  ofn.nMaxFile = resultSize;
  ofn.lpstrInitialDir = initialFolder;
  ofn.lpstrTitle = DialogTitleText;
  ofn.lpstrDefExt = DefaultExtension[0] ? DefaultExtension + 1 : nullptr;
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLESIZING | OFN_HIDEREADONLY;
  BOOL chosen = FALSE;
  if (kind == DialogKind::kOpen) {
    if (multiSelect) ofn.Flags |= OFN_ALLOWMULTISELECT;
    ofn.lpfnHook = OpenDialogHookProc;
    chosen = GetOpenFileNameA(&ofn);
  } else if (kind == DialogKind::kSave) {
    ofn.lpfnHook = SaveDialogHookProc;
    chosen = GetSaveFileNameA(&ofn);
  } else {
    ofn.Flags |= OFN_PATHMUSTEXIST | OFN_NOVALIDATE;
    ofn.lpfnHook = FolderDialogHookProc;
    chosen = GetOpenFileNameA(&ofn);
  }
  DialogOpen = false;
  LeaveModalState(modalSetHere);
  if (chosen && multi) {
    // One file: its path gets the list's closing NUL. Readers of the single
    // path get the first chosen file.
    bool several = ofn.nFileOffset > 0 && !result[ofn.nFileOffset - 1];
    if (!several) {
      size_t n = strnlen(result, resultSize - 1);
      result[n] = 0;
      result[n + 1] = 0;
    }
    int cursor = 0;
    if (!NextChosenFile(DialogOpenFileNames, &cursor, DialogOpenFileName, sizeof DialogOpenFileName))
      DialogOpenFileName[0] = 0;
  }
  return chosen ? 1 : 0;
}

bool FindHelpWindow(HWND* out) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    Sleep(100);
    *out = FindWindowA("HH Parent", "Ostrevan Help");
    if (*out) return true;
  }
  return false;
}

// The full path of a program in the Windows folder (system: the system folder);
// false when the folder cannot be had or the path does not fit.
bool WindowsProgramPath(bool system, const char* name, char* path, size_t size) {
  char folder[MAX_PATH] = {};
  UINT n = system ? GetSystemDirectoryA(folder, MAX_PATH) : GetWindowsDirectoryA(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  const char* slash = folder[n - 1] == '\\' ? "" : "\\";
  int written = std::snprintf(path, size, "%s%s%s", folder, slash, name);
  return written > 0 && static_cast<size_t>(written) < size;
}

void StartHelpViewer(const char* suffix) {
  char viewer[MAX_PATH];
  char commandLine[MAX_PATH * 3];
  if (std::strchr(suffix, '"') || !WindowsProgramPath(false, "hh.exe", viewer, sizeof viewer)) return;
  int written = std::snprintf(commandLine, sizeof commandLine, "\"%s\" \"%sOstrevan.chm%s\"", viewer,
                              Shell.programFolder, suffix);
  if (written < 0 || static_cast<size_t>(written) >= sizeof commandLine) return;   // a cut path would open another file
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  Help.Forget();
  if (!CreateProcessA(viewer, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &Help.process)) {
    Help.process = {};
    return;
  }
  HWND window;
  if (!FindHelpWindow(&window)) return;
  DWORD viewerThread = GetWindowThreadProcessId(window, nullptr);
  AttachThreadInput(GetCurrentThreadId(), viewerThread, TRUE);
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_ASYNCWINDOWPOS);
  AttachThreadInput(GetCurrentThreadId(), viewerThread, FALSE);
  ShowWindowAsync(window, SW_RESTORE);
}

}  // namespace

void PlaceDialog(int* x, int* y, int w, int h, int sw, int sh, int monitorConfiguration) {
  if (monitorConfiguration == 1 && *x < sw / 2 && sw / 2 < *x + w) *x = sw / 2 - w - 10;
  if (monitorConfiguration == 2 && *y < sh / 2 && sh / 2 < *y + h) *y = sh / 2 - h - 10;
  if (*x + w > sw) *x = sw - w - 10;
  if (*y + h > sh) *y = sh - h - 10;
}

int NextChosenFile(const char* names, int* cursor, char* path, size_t size) {
  if (!names || !names[0] || *cursor < 0 || *cursor >= kDialogMultiSelectSize) return 0;
  size_t folderLength = strnlen(names, kDialogMultiSelectSize);
  if (folderLength >= static_cast<size_t>(kDialogMultiSelectSize) - 1) return 0;
  const char* first = names + folderLength + 1;
  if (!first[0]) {   // one file: the list is its full path
    if (*cursor != 0) return 0;
    *cursor = kDialogMultiSelectSize;
    int written = std::snprintf(path, size, "%s", names);
    return written >= 0 && static_cast<size_t>(written) < size;
  }
  if (*cursor == 0) *cursor = static_cast<int>(folderLength + 1);
  const char* slash = names[folderLength - 1] == '\\' ? "" : "\\";
  while (*cursor < kDialogMultiSelectSize && names[*cursor]) {
    const char* name = names + *cursor;
    size_t nameLength = strnlen(name, kDialogMultiSelectSize - *cursor);
    *cursor += static_cast<int>(nameLength + 1);
    int written = std::snprintf(path, size, "%s%s%s", names, slash, name);
    if (written >= 0 && static_cast<size_t>(written) < size) return 1;
  }
  return 0;
}

const char* DialogDefaultExtension(const char* extension) {
  if (!extension || !extension[0] || extension[1] == '*') return "";
  return extension;
}

int OpenFileDialog(const char* initialName, const char* initialFolder, const char* filterList, int filterIndex,
                   const char* defaultExtension, bool multiSelect, HWND owner, bool modal) {
  return RunDialog(DialogKind::kOpen, initialName, initialFolder, filterList, filterIndex, defaultExtension,
                   multiSelect, owner, modal, -1, -1);
}

int SaveFileDialog(const char* initialName, const char* initialFolder, const char* filterList, int filterIndex,
                   const char* defaultExtension, bool askBeforeOverwrite, HWND owner, bool modal, int x, int y) {
  AskBeforeOverwrite = askBeforeOverwrite;
  return RunDialog(DialogKind::kSave, initialName, initialFolder, filterList, filterIndex, defaultExtension,
                   false, owner, modal, x, y);
}

int BrowseForFolder(const char* initialText, const char* initialFolder, const char* filterList, int filterIndex,
                    HWND owner, int x, int y, bool modal) {
  return RunDialog(DialogKind::kFolder, initialText, initialFolder, filterList, filterIndex, nullptr, false, owner,
                   modal, x, y);
}

void ShowHelpFile() {
  if (Help.Running()) {
    HWND window = FindWindowA("HH Parent", "Ostrevan Help");
    if (window) ShowWindowAsync(window, SW_RESTORE);
    return;
  }
  StartHelpViewer("");
}

void ShowHelpTopic(const char* topicSuffix) {
  QuitHelpViewer();
  StartHelpViewer(topicSuffix ? topicSuffix : "");
  if (Shell.helpCursor) SetCursor(Shell.helpCursor);
}

DWORD HelpViewerProcessId() { return Help.Running() ? Help.process.dwProcessId : 0; }

void QuitHelpViewer() {
  if (Help.Running()) {
    PostThreadMessageA(Help.process.dwThreadId, WM_QUIT, 0, 0);
    for (int i = 0; i < 50 && Help.Running(); ++i) Sleep(100);   // at most five seconds
  }
  Help.Forget();
}

void ShowReleaseNotes() {
  char editor[MAX_PATH];
  char commandLine[MAX_PATH * 3];
  if (!WindowsProgramPath(Shell.runningOnNt, "write.exe", editor, sizeof editor)) return;
  int written = std::snprintf(commandLine, sizeof commandLine, "\"%s\" \"%sOstrevanInfo.rtf\"", editor,
                              Shell.programFolder);
  if (written < 0 || static_cast<size_t>(written) >= sizeof commandLine) return;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (CreateProcessA(editor, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
}

// ---------------------------------------------------------------------------
// The system dialogs with a title: the chosen path copied to chosen
// (MAX_PATH); 0 on cancel. A folder choice ends in a backslash.

int ChooseOpenFile(const char* title, const char* initialFolder, char* chosen) {
  snprintf(DialogTitleText, sizeof DialogTitleText, "%s", title);
  if (!OpenFileDialog("", initialFolder, kDialogFilterList, 2, ".wav", false, Shell.mainWindow, true)) return 0;
  snprintf(chosen, MAX_PATH, "%s", DialogOpenFileName);
  return 1;
}
int ChooseFolder(const char* title, const char* startFolder, const char* fileName, char* chosen) {
  snprintf(DialogTitleText, sizeof DialogTitleText, "%s", title);
  if (!BrowseForFolder(fileName, startFolder, kFolderFilterList, 1, Shell.mainWindow, -1, -1, true)) return 0;
  snprintf(chosen, MAX_PATH, "%s", DialogOpenFileName);
  char* slash = strrchr(chosen, '\\');
  if (slash) slash[1] = 0;
  return 1;
}
