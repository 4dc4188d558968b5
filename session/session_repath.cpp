// "Save And Re-Path Session To New Drive/Folder": every sound file of the
// session is pointed at one chosen folder (the files themselves are neither
// copied nor moved), the session is saved under a new name and closed. When
// the save is cancelled or fails, the session keeps its own paths and stays
// open. User-interface thread only.
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "shell/path_helpers.h"
#include "shell/shell_services.h"

int SaveSessionWithNewPath() {
  if (!SessionPath[0]) return 1;
  if (ShowMessageBox(Shell.mainWindow,
                     "This Operation Will Save And Close The Current Session On Completion!\nAre You Sure?",
                     "WARNING!", MB_ICONQUESTION, kMbYesNo, -1, -1) != kMbResultYes)
    return 1;
  char folder[MAX_PATH];
  lstrcpynA(folder, SessionPath, MAX_PATH);
  StripToFolder(folder);
  POINT at;
  GetCursorPos(&at);
  lstrcpynA(DialogTitleText, "Browse For New Re-Path Folder", sizeof DialogTitleText);
  if (!BrowseForFolder("Re-Path Folder", folder, kFolderFilterList, 1, Shell.mainWindow, at.x + 20, at.y + 20, true))
    return 1;
  // The dialog gives the folder it ended in followed by the name field's text.
  lstrcpynA(folder, DialogOpenFileName, MAX_PATH);
  StripToFolder(folder);

  // The paths as they were, for a save that does not happen.
  EdlTableSet& t = EdlTables;
  std::vector<std::pair<int, std::string>> kept;
  for (int i = 0; t.soundFiles && i < t.soundFileCapacity && t.soundFiles[i].state != kEndRecord; i++) {
    const SoundFileRecord& r = t.soundFiles[i];
    if (r.state == 1) kept.emplace_back(i, std::string(r.path, strnlen(r.path, sizeof r.path)));
  }
  RepathAllSoundFiles(folder);
  if (SaveSessionFile(nullptr, 1, 0, at.x + 20, at.y + 20) != 0) {
    for (const auto& k : kept) lstrcpynA(t.soundFiles[k.first].path, k.second.c_str(), sizeof t.soundFiles[k.first].path);
    return 1;
  }
  PauseRamPreloadThread();
  CloseSession(1, 1, 1);
  ResumeRamPreloadThread();
  return 0;
}
