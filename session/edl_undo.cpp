// EDL undo (see edl_undo.h): the ring of undo state files, its index file,
// undo, redo, recover and reset. User-interface thread only.
//
// The ring holds L slots. c is where the next state goes, o the oldest state
// still kept, n one past the newest. A save writes slot c and moves c and n on
// (o follows when the ring is full); undo writes the present session as the
// redo top (.uxx) the first time and loads slot c - 1; redo loads slot c + 1,
// or the redo top when that is n.
#include "session/edl_undo.h"
#include <cstdio>
#include <cstring>
#include "engine/engine_services.h"
#include "session/undo_history_view.h"
#include "session/edl_undo_calls.h"
#include "shell/shell_services.h"

const char kUndoIndexMagic[32] = "KELVARION - EDL UNDO STATE     ";
EdlUndoRing EdlUndo;
char EdlUndoLabel[128];

namespace {

constexpr uint32_t kHeaderUndoKindOffset = kEdlWordUndoKind * 4;

int NextSlot(int slot, int levels) { return slot >= levels ? 1 : slot + 1; }
int PreviousSlot(int slot, int levels) { return slot <= 1 ? levels : slot - 1; }

bool FileExists(const char* path) {
  DWORD a = GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Append(char* out, size_t size, const char* text) {
  size_t have = strlen(out), add = strlen(text);
  if (have + add + 1 > size) return false;
  memcpy(out + have, text, add + 1);
  return true;
}

// The folder part of path (up to and including its last backslash); empty when none.
void FolderOf(char* out, const char* path) {
  const char* slash = strrchr(path, '\\');
  size_t len = slash ? size_t(slash - path + 1) : 0;
  memcpy(out, path, len);
  out[len] = 0;
}

void WithTrailingBackslash(char* folder, size_t size) {
  size_t len = strlen(folder);
  if (len && folder[len - 1] != '\\' && len + 2 <= size) {
    folder[len] = '\\';
    folder[len + 1] = 0;
  }
}

// B of the undo-path rule: the session path, or the undo folder plus the
// session's file name, or "Untitled.wav" in the undo folder for a session
// without a name. *subFolder := the folder to create when the undo path names
// a sub-folder (empty otherwise).
bool BuildUndoBaseName(char* out, char* subFolder) {
  const char* undoPath = Prefs.edlUndoFolder;
  subFolder[0] = 0;
  out[0] = 0;
  char folder[MAX_PATH];
  const char* name;
  if (!SessionPath[0]) {
    lstrcpynA(folder, Working.sessionFolder, MAX_PATH);
    name = "Untitled.wav";
  } else {
    if (!undoPath[0]) {
      lstrcpynA(out, SessionPath, MAX_PATH);
      return true;
    }
    FolderOf(folder, SessionPath);
    const char* slash = strrchr(SessionPath, '\\');
    name = slash ? slash + 1 : SessionPath;
  }
  if (undoPath[0] == '\\') {
    WithTrailingBackslash(folder, sizeof folder);
    if (!Append(folder, sizeof folder, undoPath + 1)) return false;
    WithTrailingBackslash(folder, sizeof folder);
    lstrcpynA(subFolder, folder, MAX_PATH);
  } else if (undoPath[0]) {
    lstrcpynA(folder, undoPath, MAX_PATH);
    WithTrailingBackslash(folder, sizeof folder);
  } else {
    WithTrailingBackslash(folder, sizeof folder);
  }
  lstrcpynA(out, folder, MAX_PATH);
  return Append(out, MAX_PATH, name);
}

void SlotExtension(char* ext, int slot) {
  if (slot == kEdlUndoRedoTopSlot) strcpy(ext, ".uxx");
  else snprintf(ext, 8, ".u%02u", unsigned(slot));
}

// The long date and time of now followed by text, in one 96-byte description.
void Describe(char* description, const char* text) {
  char when[64];
  FormatDateTimeText(when, false);
  snprintf(description, kEdlUndoDescriptionChars, "%s%s", when, text);
}

void CopyImageToRing(const UndoIndexImage& image) {
  EdlUndo.current = image.current;
  EdlUndo.oldest = image.oldest;
  EdlUndo.newest = image.newest;
  EdlUndo.redoTopSaved = image.redoTopSaved;
  memcpy(EdlUndo.descriptions, image.descriptions, sizeof EdlUndo.descriptions);
}

// The state file's header word 56; -1 when it cannot be read.
int ReadStateUndoKind(const char* path) {
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return -1;
  uint8_t header[kHeaderUndoKindOffset + 4];
  DWORD got = 0;
  BOOL ok = ReadFile(f, header, sizeof header, &got, nullptr);
  CloseHandle(f);
  if (!ok || got != sizeof header) return -1;
  int32_t kind;
  memcpy(&kind, header + kHeaderUndoKindOffset, 4);
  return kind;
}

// Restores a state as if its header carried kind: a copy with word 56
// changed is restored and deleted. The ring's files themselves keep their kinds.
int RestoreStateAsKind(const char* path, int kind) {
  if (kind < 0 || ReadStateUndoKind(path) == kind) return RestoreEdlUndoState(path);
  char copy[MAX_PATH];
  if (!ReplaceExtension(copy, path, ".urd") || !CopyFileA(path, copy, FALSE)) return RestoreEdlUndoState(path);
  HANDLE f = CreateFileA(copy, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  bool patched = false;
  if (f != INVALID_HANDLE_VALUE) {
    int32_t value = kind;
    DWORD put = 0;
    patched = SetFilePointer(f, kHeaderUndoKindOffset, nullptr, FILE_BEGIN) == kHeaderUndoKindOffset &&
              WriteFile(f, &value, 4, &put, nullptr) && put == 4;
    CloseHandle(f);
  }
  int result = patched ? RestoreEdlUndoState(copy) : RestoreEdlUndoState(path);
  DeleteFileA(copy);
  return result;
}

// After a restore that failed part way the session is empty: it must not
// keep the name of the file it came from, or a plain save would overwrite
// that file. The ring of the forgotten name stays on disk for the recover
// commands. A state refused by the reader's checks changed nothing: the
// session keeps its name and its ring.
void ForgetSessionAfterFailedLoad() {
  if (!EdlRestoreFailed) return;
  SessionPath[0] = 0;
  ResetEdlUndoHistory();
  DrawMultiTrackTitle(0);
}

enum SaveOutcome { kStateWritten, kStateSkipped, kStateFailed };

// The work of SaveEdlUndoState; *suppressed := the suppress count when that stopped it.
SaveOutcome WriteUndoState(int asRedoTop, int undoKind, int* suppressed) {
  *suppressed = 0;
  if (SessionLoadFlags.undoSave) return kStateSkipped;
  if (EngineRunning && !EngineMonitoringInputOnly()) return kStateSkipped;
  if (!EdlUndo.force) {
    if (!Prefs.autoEdlUndo) return kStateSkipped;
    int count = UndoSuppressionCount.load();
    if (count) {
      *suppressed = count;
      return kStateSkipped;
    }
  }
  int levels = EdlUndoLevelCount();
  PauseRamPreloadThread();
  SessionLoadFlags.undoSave = 1;
  char name[MAX_PATH];
  SaveOutcome outcome = kStateFailed;
  if (BuildEdlUndoFileName(name, asRedoTop ? kEdlUndoRedoTopSlot : EdlUndo.current, true) &&
      SaveSessionFile(name, 0, undoKind + 1, -1, -1) == 0)
    outcome = kStateWritten;
  if (outcome == kStateFailed) {
    ShowWarning("Trouble Writing Undo File!\nMake Sure Path Is Valid And Not Write Protected.");
  } else if (!asRedoTop) {
    char text[kEdlUndoDescriptionChars + 16];
    snprintf(text, sizeof text, " - Before%s", EdlUndoLabel);
    Describe(EdlUndo.descriptions[EdlUndo.current], text);
    EdlUndo.current = NextSlot(EdlUndo.current, levels);
    EdlUndo.newest = EdlUndo.current;
    if (EdlUndo.oldest == EdlUndo.current) EdlUndo.oldest = NextSlot(EdlUndo.oldest, levels);
    if (EdlUndo.oldest > levels) EdlUndo.oldest = 1;
    EdlUndo.redoTopSaved = 0;
    WriteUndoIndexFile(name);
  }
  UpdateEdlUndoMenuItems();
  SessionLoadFlags.undoSave = 0;
  ResumeRamPreloadThread();
  return outcome;
}

// Saves the present session as the redo top, whatever the option and the
// suppress count (it is part of the undo, not an edit). True when written.
bool SaveRedoTop() {
  lstrcpynA(EdlUndoLabel, "_Recall-Edl-Undo", sizeof EdlUndoLabel);
  int oldForce = EdlUndo.force, suppressed;
  EdlUndo.force = 1;
  SaveOutcome outcome = WriteUndoState(1, kUndoWholeSession, &suppressed);
  EdlUndo.force = oldForce;
  if (outcome != kStateWritten) return false;
  EdlUndo.redoTopSaved = 1;
  return true;
}

// Loads a state with the undo-load counter at 1; 0 when it loaded.
int LoadUndoState(const char* path, int kind, bool asSession) {
  PauseRamPreloadThread();
  UndoLoadCounter = 1;
  int result = asSession ? OpenSessionFile(path, false) : RestoreStateAsKind(path, kind);
  UndoLoadCounter = 0;
  ResumeRamPreloadThread();
  return result;
}

void ReturnFocus(HWND focus) {
  if (focus && IsWindow(focus)) ActivateView(focus);
}

// Session path := state path with ".edl"; with an undo sub-folder the path
// moves up out of it. Shows the re-save warning for an undo path elsewhere.
void AdoptRecoveredPath(const char* statePath, bool warnOtherFolder) {
  char path[MAX_PATH];
  if (!ReplaceExtension(path, statePath, ".edl")) return;
  const char* undoPath = Prefs.edlUndoFolder;
  if (undoPath[0] == '\\') {
    char* last = strrchr(path, '\\');
    if (last && last > path) {
      *last = 0;
      char* up = strrchr(path, '\\');
      *last = '\\';
      if (up) memmove(up + 1, last + 1, strlen(last + 1) + 1);
    }
  }
  lstrcpynA(SessionPath, path, MAX_PATH);
  DrawMultiTrackTitle(0);
  if (warnOtherFolder && undoPath[0] && undoPath[0] != '\\')
    ShowWarning("Your Preset Default Undo Path\nRequires That You Re-Save Your Recovered File\n"
                "To Your Desired Path Before Continuing To Edit.\n\nPlease Do So Immediately!");
}

}  // namespace

bool UndoRefused() {
  return EdlUndo.busy || EngineRunning || ModalPopupActive;
}

bool ReplaceExtension(char* out, const char* path, const char* ext) {
  const char* dot = strrchr(path, '.');
  const char* slash = strrchr(path, '\\');
  size_t keep = (dot && (!slash || dot > slash)) ? size_t(dot - path) : strlen(path);
  if (keep + strlen(ext) + 1 > MAX_PATH) return false;
  memmove(out, path, keep);
  strcpy(out + keep, ext);
  return true;
}

bool BuildEdlUndoFileName(char* out, int slot, bool createFolder) {
  char base[MAX_PATH], subFolder[MAX_PATH];
  if (!BuildUndoBaseName(base, subFolder)) return false;
  if (createFolder && subFolder[0]) CreateDirectoryA(subFolder, nullptr);
  char ext[8];
  SlotExtension(ext, slot);
  return ReplaceExtension(out, base, ext);
}

void EdlUndoFolder(char* out) {
  const char* undoPath = Prefs.edlUndoFolder;
  lstrcpynA(out, Working.sessionFolder, MAX_PATH);
  if (undoPath[0] == '\\') {
    WithTrailingBackslash(out, MAX_PATH);
    Append(out, MAX_PATH, undoPath + 1);
  } else if (undoPath[0]) {
    lstrcpynA(out, undoPath, MAX_PATH);
  }
}

int EdlUndoLevelCount() {
  if (EdlUndo.levelCount < 1 || EdlUndo.levelCount > kEdlUndoMaxLevels) ResetEdlUndoHistory();
  return EdlUndo.levelCount;
}

bool EdlUndoPossible() { return EdlUndo.current != EdlUndo.oldest; }
bool EdlRedoPossible() { return EdlUndo.current != EdlUndo.newest; }

void UpdateEdlUndoMenuItems() {
  if (!Shell.mainMenu) return;
  EnableMenuItem(Shell.mainMenu, IDM_EDL_UNDO, MF_BYCOMMAND | (EdlUndoPossible() ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(Shell.mainMenu, IDM_EDL_REDO, MF_BYCOMMAND | (EdlRedoPossible() ? MF_ENABLED : MF_GRAYED));
}

bool ParseUndoIndexImage(const uint8_t* bytes, uint32_t size, int levelCount, UndoIndexImage* out) {
  if (size < sizeof(UndoIndexHeader)) return false;
  UndoIndexHeader h;
  memcpy(&h, bytes, sizeof h);
  if (_strnicmp(h.magic, kUndoIndexMagic, 31) != 0) return false;
  int levels = h.levelCount;
  if (levels < 1 || levels > kEdlUndoMaxLevels) return false;
  if (levelCount > 0 && levels != levelCount) return false;
  if (size < UndoIndexFileBytes(levels)) return false;
  auto inRing = [levels](int32_t slot) { return slot >= 1 && slot <= levels; };
  if (!inRing(h.current) || !inRing(h.oldest) || !inRing(h.newest)) return false;
  if (h.redoTopSaved != 0 && h.redoTopSaved != 1) return false;
  out->levelCount = levels;
  out->current = h.current;
  out->oldest = h.oldest;
  out->newest = h.newest;
  out->redoTopSaved = h.redoTopSaved;
  memset(out->descriptions, 0, sizeof out->descriptions);
  for (int slot = 1; slot <= levels; ++slot) {
    memcpy(out->descriptions[slot], bytes + 64 + slot * kEdlUndoDescriptionChars, kEdlUndoDescriptionChars);
    out->descriptions[slot][kEdlUndoDescriptionChars - 1] = 0;
  }
  return true;
}

bool ReadUndoIndexImage(const char* path, int levelCount, UndoIndexImage* out) {
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  static uint8_t bytes[kUndoIndexMaxBytes];
  DWORD got = 0;
  BOOL ok = ReadFile(f, bytes, sizeof bytes, &got, nullptr);
  CloseHandle(f);
  return ok && ParseUndoIndexImage(bytes, got, levelCount, out);
}

void WriteUndoIndexFile(const char* statePath) {
  int levels = EdlUndoLevelCount();
  char name[MAX_PATH];
  if (!ReplaceExtension(name, statePath, ".u00")) return;
  static uint8_t image[kUndoIndexMaxBytes];
  uint32_t size = UndoIndexFileBytes(levels);
  memset(image, 0, size);
  UndoIndexHeader h = {};
  memcpy(h.magic, kUndoIndexMagic, sizeof h.magic);
  h.levelCount = levels;
  h.current = EdlUndo.current;
  h.oldest = EdlUndo.oldest;
  h.newest = EdlUndo.newest;
  h.redoTopSaved = EdlUndo.redoTopSaved;
  memcpy(image, &h, sizeof h);
  memcpy(image + 64, EdlUndo.descriptions, size_t(levels + 1) * kEdlUndoDescriptionChars);
  HANDLE f = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_FLAG_WRITE_THROUGH, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    DWORD put = 0;
    WriteFile(f, image, size, &put, nullptr);
    CloseHandle(f);
  }
  EdlUndoHistoryRingChanged(name);
}

void ReadUndoIndexFile(const char* sessionPath) {
  if (UndoLoadCounter || !sessionPath || !sessionPath[0]) return;
  char saved[MAX_PATH];
  lstrcpynA(saved, SessionPath, MAX_PATH);
  lstrcpynA(SessionPath, sessionPath, MAX_PATH);
  char name[MAX_PATH];
  bool named = BuildEdlUndoFileName(name, kEdlUndoIndexSlot, false);
  lstrcpynA(SessionPath, saved, MAX_PATH);
  UndoIndexImage image;
  if (!named || !ReadUndoIndexImage(name, EdlUndoLevelCount(), &image)) return;
  CopyImageToRing(image);
  UpdateEdlUndoMenuItems();
}

void ResetEdlUndoHistory() {
  CloseEdlUndoHistory();
  int levels = Working.edlUndoLevels;
  EdlUndo.levelCount = levels < 1 ? 1 : levels > kEdlUndoMaxLevels ? kEdlUndoMaxLevels : levels;
  EdlUndo.current = EdlUndo.oldest = EdlUndo.newest = 1;
  EdlUndo.redoTopSaved = 0;
  memset(EdlUndo.descriptions, 0, sizeof EdlUndo.descriptions);
  Describe(EdlUndo.descriptions[1], "_Starting Session");
  UpdateEdlUndoMenuItems();
}

int SaveEdlUndoState(int asRedoTop, int undoKind) {
  int suppressed;
  WriteUndoState(asRedoTop, undoKind, &suppressed);
  return suppressed;
}

void UndoEdl(int noConfirm) {
  if (UndoRefused()) return;
  int levels = EdlUndoLevelCount();
  HWND focus = Shell.focusedView;
  if (EdlUndo.current == EdlUndo.oldest) {
    ReturnFocus(Shell.previousFocusedView);
    return;
  }
  EdlUndo.busy = 1;
  // The present session becomes the redo top; without it redo would load a
  // stale .uxx, so the undo does not run when it cannot be written.
  if (EdlUndo.current == EdlUndo.newest && !SaveRedoTop()) {
    EdlUndo.busy = 0;
    return;
  }
  int e = PreviousSlot(EdlUndo.current, levels);
  char name[MAX_PATH];
  if (!BuildEdlUndoFileName(name, e, false) || !FileExists(name)) {
    EdlUndo.busy = 0;
    return;
  }
  if (!noConfirm && ShowMessageBox(Shell.mainWindow, "Undo Last EDL Change?\nAre You Sure?", "WARNING!",
                                   MB_ICONQUESTION, kMbOkCancel, -1, -1) != kMbResultOk) {
    EdlUndo.busy = 0;
    return;
  }
  int failed = LoadUndoState(name, -1, false);
  EdlUndo.current = e;
  WriteUndoIndexFile(name);
  if (failed) ForgetSessionAfterFailedLoad();
  UpdateEdlUndoMenuItems();
  ReturnFocus(focus);
  UndoSuppressionCount = 0;
  EdlUndo.busy = 0;
}

void RedoEdl(int noConfirm) {
  if (UndoRefused()) return;
  int levels = EdlUndoLevelCount();
  if (EdlUndo.current == EdlUndo.newest) return;
  HWND focus = Shell.focusedView;
  int d = NextSlot(EdlUndo.current, levels);
  char name[MAX_PATH], redone[MAX_PATH];
  if (!BuildEdlUndoFileName(name, d == EdlUndo.newest ? kEdlUndoRedoTopSlot : d, false) || !FileExists(name)) return;
  // The step being redone is the one saved in slot c; its kind says what it changed.
  int kind = BuildEdlUndoFileName(redone, EdlUndo.current, false) ? ReadStateUndoKind(redone) : -1;
  if (kind < 0) kind = kUndoEverything;
  if (!noConfirm && ShowMessageBox(Shell.mainWindow, "Redo Last EDL Change?\nAre You Sure?", "WARNING!",
                                   MB_ICONQUESTION, kMbOkCancel, -1, -1) != kMbResultOk)
    return;
  EdlUndo.busy = 1;
  int failed = LoadUndoState(name, kind, false);
  EdlUndo.current = d;
  WriteUndoIndexFile(name);
  if (failed) ForgetSessionAfterFailedLoad();
  UpdateEdlUndoMenuItems();
  ReturnFocus(focus);
  EdlUndo.busy = 0;
}

bool SaveEdlRedoTop() { return SaveRedoTop(); }

bool SaveEdlUndoStateForced(int asRedoTop, int undoKind) {
  int oldForce = EdlUndo.force, suppressed;
  EdlUndo.force = 1;
  SaveOutcome outcome = WriteUndoState(asRedoTop, undoKind, &suppressed);
  EdlUndo.force = oldForce;
  return outcome == kStateWritten;
}

void RecallEdlUndoState(const char* statePath, bool ringAdopted) {
  EdlUndo.busy = 1;
  int failed = LoadUndoState(statePath, -1, true);
  if (ringAdopted) WriteUndoIndexFile(statePath);
  if (failed) ForgetSessionAfterFailedLoad();
  else AdoptRecoveredPath(statePath, true);
  EdlUndo.busy = 0;
}

void RecoverLastEdlUndo() {
  if (UndoRefused()) return;
  int levels = EdlUndoLevelCount();
  char folder[MAX_PATH];
  EdlUndoFolder(folder);
  lstrcpyA(DialogTitleText, "Recover Last EDL Undo");
  if (!OpenFileDialog("", folder, kDialogFilterList, 4, ".u00", false, Shell.mainWindow, true)) return;
  char index[MAX_PATH];
  lstrcpynA(index, DialogOpenFileName, MAX_PATH);
  UndoIndexImage image;
  if (!ReadUndoIndexImage(index, 0, &image)) return;
  char state[MAX_PATH];
  int slot = image.redoTopSaved ? kEdlUndoRedoTopSlot : (image.newest < 2 ? image.levelCount : image.newest - 1);
  char ext[8];
  SlotExtension(ext, slot);
  if (!ReplaceExtension(state, index, ext) || !FileExists(state)) return;
  EdlUndo.busy = 1;
  static EdlUndoRing kept;   // the present ring, back when the state is refused
  kept = EdlUndo;
  if (image.levelCount == levels) {
    CopyImageToRing(image);
    EdlUndo.current = image.newest;
    UpdateEdlUndoMenuItems();
  } else {
    ResetEdlUndoHistory();
  }
  int failed = LoadUndoState(state, -1, true);
  if (failed && !EdlRestoreFailed) {
    // Refused before anything changed: the session and its ring stay as they were.
    EdlUndo = kept;
    UpdateEdlUndoMenuItems();
  } else if (failed) {
    ForgetSessionAfterFailedLoad();
  } else {
    AdoptRecoveredPath(state, false);
  }
  EdlUndo.busy = 0;
}

void RecoverEdlUndo() {
  if (UndoRefused()) return;
  char folder[MAX_PATH], proposed[MAX_PATH] = "";
  EdlUndoFolder(folder);
  if (SessionPath[0]) {
    const char* slash = strrchr(SessionPath, '\\');
    ReplaceExtension(proposed, slash ? slash + 1 : SessionPath, ".u??");
  }
  lstrcpyA(DialogTitleText, "Recover EDL Undo");
  if (!OpenFileDialog(proposed, folder, kDialogFilterList, 5, ".u??", false, Shell.mainWindow, true)) return;
  char state[MAX_PATH];
  lstrcpynA(state, DialogOpenFileName, MAX_PATH);
  if (!FileExists(state)) return;
  EdlUndo.busy = 1;
  int failed = LoadUndoState(state, -1, true);
  if (failed) {
    ForgetSessionAfterFailedLoad();
  } else {
    AdoptRecoveredPath(state, false);
    ReadUndoIndexFile(SessionPath);
  }
  EdlUndo.busy = 0;
}
