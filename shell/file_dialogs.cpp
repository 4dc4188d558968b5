// File and folder dialogs and the help launch (see file_dialogs.h).
//
// Each dialog places itself near the mouse, off the seam of a dual-monitor
// layout and on the screen, and remembers its size for the next one. The hooks
// make the program's own checks: an open choice must exist, a save folder must
// exist and an existing file is only overwritten after a Yes.
#include "shell/file_dialogs.h"
#include <commdlg.h>
#include <dlgs.h>
#include <cstdio>
#include <cstring>
#include "shell/popups.h"
#include "shell/popups_stand_ins.h"
#include "shell/shell_stand_ins.h"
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

UINT_PTR CALLBACK OpenDialogHookProc(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NCDESTROY) { RememberSize(hook); return 0; }
  if (message != WM_NOTIFY) return 0;
  UINT code = reinterpret_cast<NMHDR*>(lParam)->code;
  if (code == CDN_INITDONE) PlaceOnInit(hook);
  if (code == CDN_FILEOK && !PathExists(ChosenPath(lParam))) {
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
  if (modal) {
    DisableAllViews();
    ModalPopupActive = true;
    FKeyRecallBlocked = true;
  }
  char* result = kind == DialogKind::kSave ? DialogSaveFileName : DialogOpenFileName;
  std::snprintf(result, MAX_PATH, "%s", initialName ? initialName : "");
  std::snprintf(DefaultExtension, sizeof DefaultExtension, "%s", DialogDefaultExtension(extension));

  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance = Shell.instance;
  ofn.lpstrFilter = filterList;
  ofn.nFilterIndex = static_cast<DWORD>(filterIndex);
  ofn.lpstrFile = result;
  ofn.nMaxFile = MAX_PATH;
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
  if (modal) {
    EnableAllViews();
    ModalPopupActive = false;
    FKeyRecallBlocked = false;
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

void StartHelpViewer(const char* suffix) {
  char commandLine[MAX_PATH * 2];
  std::snprintf(commandLine, sizeof commandLine, "hh.exe \"%sOstrevan.chm%s\"", Shell.programFolder, suffix);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  Help.Forget();
  if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &Help.process)) {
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

void QuitHelpViewer() {
  if (Help.Running()) {
    PostThreadMessageA(Help.process.dwThreadId, WM_QUIT, 0, 0);
    for (int i = 0; i < 50 && Help.Running(); ++i) Sleep(100);   // at most five seconds
  }
  Help.Forget();
}

void ShowReleaseNotes() {
  char folder[MAX_PATH] = {};
  if (Shell.runningOnNt) GetSystemDirectoryA(folder, MAX_PATH);
  else GetWindowsDirectoryA(folder, MAX_PATH);
  size_t n = std::strlen(folder);
  if (n && folder[n - 1] != '\\' && n + 1 < sizeof folder) { folder[n] = '\\'; folder[n + 1] = 0; }
  char commandLine[MAX_PATH * 3];
  std::snprintf(commandLine, sizeof commandLine, "%swrite.exe \"%sOstrevanInfo.rtf\"", folder, Shell.programFolder);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
}
