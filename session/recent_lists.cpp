// The recent-file lists (see recent_lists.h).
//
// File layout (no header): 30 entries of 260 bytes, each a NUL-terminated
// path, an empty entry starting with NUL, entry 0 the most recent. A
// shorter file fills only its first entries; every entry read is cut at
// its last byte, so an unterminated entry cannot run into the next.
#include "session/recent_lists.h"
#include <cstdio>
#include <cstring>
#include <string>
#include "session/session_services.h"
#include "shell/held_files.h"
#include "shell/shell_services.h"
#include "session/session_format.h"
#include "session/sound_file_table.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"

// Keeps the two recent-file lists in memory, mirrors them to disk and serves their popup menus.
// LoadRecentLists fills the arrays; after that memory leads, and a change rewrites the whole file
// of its list. Filled entries stay packed at the front, which adding and removing preserve by
// moving whole entries. A menu id is the entry's position plus 10001, so it holds only until the
// list next changes.
char RecentLists[2][kRecentEntries][kRecentEntryBytes];
// Indexed by RecentListNumber, so the order must match that enum.
static const char* const kRecentFiles[2] = {"RecentSessionList.ini", "RecentSoundFileList.ini"};

static std::string ListPath(int list) {
  // The file name is appended directly, so a configured folder must end in a backslash.
  std::string folder = Shell.configurationFolder[0] ? Shell.configurationFolder
                                                    : std::string(Shell.programFolder) + "Configuration\\";
  return folder + kRecentFiles[list];
}

void LoadRecentLists() {
  for (int list = 0; list < 2; list++) {
    // Cleared first, so a missing or short file leaves empty entries behind it.
    memset(RecentLists[list], 0, sizeof RecentLists[list]);
    HANDLE h = CreateFileA(ListPath(list).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    DWORD got = 0;
    // A failed read may have filled part of the array, so the list is emptied again.
    if (!ReadFile(h, RecentLists[list], sizeof RecentLists[list], &got, nullptr)) memset(RecentLists[list], 0, sizeof RecentLists[list]);
    CloseHandle(h);
    for (auto& e : RecentLists[list]) e[kRecentEntryBytes - 1] = 0;
  }
}

static void WriteList(int list) {
  HANDLE h = CreateFileWaitingOutHolds(ListPath(list).c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH);
  // A list that cannot be written is given up silently; the copy in memory stays in use.
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD wrote = 0;
  WriteFile(h, RecentLists[list], sizeof RecentLists[list], &wrote, nullptr);
  CloseHandle(h);
}

// Removes entry i: the later entries move up and entry 29 is emptied.
static void RemoveAt(int list, int i) {
  // For i = 27 this moves 2 entries, 520 bytes; for the last entry it moves nothing.
  memmove(RecentLists[list][i], RecentLists[list][i + 1], (kRecentEntries - 1 - i) * kRecentEntryBytes);
  memset(RecentLists[list][kRecentEntries - 1], 0, kRecentEntryBytes);
}

static void AddRecent(int list, const char* path) {
  // The path needs room for its NUL, so 259 characters is the longest kept; longer ones are
  // ignored. It must not point into the list, whose entries move before it is copied.
  if (!path || !*path || strlen(path) >= kRecentEntryBytes) return;
  auto& l = RecentLists[list];
  // Already on top: nothing changes, so the file is not rewritten.
  if (_stricmp(l[0], path) == 0) return;
  // The later copy is taken out before the list moves down, so that moving
  // an entry to the top does not push the oldest entry out.
  for (int i = 1; i < kRecentEntries; i++)
    if (_stricmp(l[i], path) == 0) { RemoveAt(list, i); break; }
  memmove(l[1], l[0], (kRecentEntries - 1) * kRecentEntryBytes);
  memset(l[0], 0, kRecentEntryBytes);
  strcpy(l[0], path);
  WriteList(list);
}

void AddRecentSession(const char* path) { AddRecent(kRecentSessions, path); }
void AddRecentSoundFile(const char* path) { AddRecent(kRecentSoundFiles, path); }

// The path may point into the list itself, as it does from ShowRecentMenu. RemoveAt then changes
// the text under it, so the search has to stop at the first match.
void RemoveRecentEntry(const char* path, int list) {
  if (list < 0 || list > 1 || !path) return;
  for (int i = 0; i < kRecentEntries; i++)
    if (RecentLists[list][i][0] && _stricmp(RecentLists[list][i], path) == 0) { RemoveAt(list, i); break; }
  WriteList(list);
}

HMENU BuildRecentMenu(int list) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 10000, list == kRecentSessions ? "Recent Session FileList" : "Recent SoundFile FileList");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  const char* word = list == kRecentSessions ? "Session" : "SoundFile";
  // The longest prefix, "[SoundFile 30] - ", takes 17 characters, so 32 spare bytes hold it.
  char text[kRecentEntryBytes + 32];
  for (int i = 0; i < kRecentEntries; i++) {
    const char* path = RecentLists[list][i];
    if (path[0]) snprintf(text, sizeof text, "[%s %02u] - %s", word, i + 1, path);
    else snprintf(text, sizeof text, "[%s %02u]", word, i + 1);
    // Empty entries are greyed but still added, so ids keep matching positions. The caller
    // destroys the menu.
    AppendMenuA(menu, MF_STRING | (path[0] ? 0 : MF_GRAYED), 10001 + i, text);
  }
  return menu;
}

void OpenRecentEntry(int list, int id) {
  if (id < 10001 || id > 10000 + kRecentEntries) return;
  char path[kRecentEntryBytes];
  // Copied out, because adding to the list while the file opens would move the entries under a
  // pointer.
  strcpy(path, RecentLists[list][id - 10001]);
  if (!path[0]) return;
  if (list == kRecentSessions) {
    PauseRamPreloadThread();
    OpenSessionFile(path, 1);
    ResumeRamPreloadThread();
  } else if (OpenSoundFile(path, 0, 1) == 0) {
    // Only after a successful open; the folder keeps its final backslash, so C:\Audio\take.wav
    // leaves C:\Audio\.
    snprintf(Working.soundFileFolder, sizeof Working.soundFileFolder, "%s", path);
    char* slash = strrchr(Working.soundFileFolder, '\\');
    if (slash) slash[1] = 0;
  }
}

static void ShowRecentMenu(int list) {
  POINT p;
  // Taken once, so the menu reappears in the same place after a removal.
  GetCursorPos(&p);
  for (;;) {
    HMENU menu = BuildRecentMenu(list);
    Shell.popupMenuActive = 1;
    int id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN, p.x, p.y, 0, Shell.mainWindow, nullptr);
    Shell.popupMenuActive = 0;
    DestroyMenu(menu);
    FlushMouseMessages();
    // A dismissed menu returns 0 and the heading has id 10000; both end the loop.
    if (id <= 10000 || id > 10000 + kRecentEntries) return;
    // With Shift held the chosen entry is removed instead of opened, and the menu is rebuilt from
    // the shortened list.
    if (IsKeyDown(VK_SHIFT)) {
      RemoveRecentEntry(RecentLists[list][id - 10001], list);
      continue;
    }
    OpenRecentEntry(list, id);
    return;
  }
}

void ShowRecentSessionMenu() { ShowRecentMenu(kRecentSessions); }
void ShowRecentSoundFileMenu() { ShowRecentMenu(kRecentSoundFiles); }
