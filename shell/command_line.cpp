// The command line (see command_line.h).
//
// "/p" starts play only as a token of its own: a path that happens to contain
// "/p" does not. The .prf and the first two .fky names are taken as file names
// inside the Configuration folder, so only their file-name part is used.
#include "shell/command_line.h"
#include <windows.h>
#include <cstring>
#include "shell/shell_state.h"
#include "shell/worker_threads.h"
#include "session/session_services.h"

std::vector<std::string> SplitCommandLine(const char* line) {
  std::vector<std::string> tokens;
  if (!line) return tokens;
  const char* p = line;
  while (*p) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    std::string token;
    if (*p == '"') {
      ++p;
      while (*p && *p != '"') token += *p++;
      if (*p == '"') ++p;
    } else {
      while (*p && *p != ' ' && *p != '\t') token += *p++;
    }
    if (!token.empty()) tokens.push_back(token);
  }
  return tokens;
}

bool TokenExtensionBegins(const std::string& token, const char* prefix) {
  size_t dot = token.find_last_of('.');
  if (dot == std::string::npos) return false;
  size_t n = std::strlen(prefix);
  if (token.size() - dot - 1 < n) return false;
  return _strnicmp(token.c_str() + dot + 1, prefix, n) == 0;
}

CommandLineFiles ParseCommandLine(const char* line) {
  CommandLineFiles f;
  int fkyCount = 0;
  for (const std::string& t : SplitCommandLine(line)) {
    if (t == "/p" || t == "/P") { f.play = true; continue; }
    if (TokenExtensionBegins(t, "prf")) {
      if (f.prf.empty()) f.prf = t;
    } else if (TokenExtensionBegins(t, "fky")) {
      if (fkyCount < 3) f.fky[fkyCount++] = t;
    } else if (TokenExtensionBegins(t, "w")) {
      if (f.soundFile.empty() && t[0] != '/') f.soundFile = t;
    } else if (TokenExtensionBegins(t, "e")) {
      if (f.session.empty()) f.session = t;
    }
  }
  return f;
}

namespace {
// The file-name part of a token, for names taken inside the Configuration folder.
std::string FileNamePart(const std::string& token) {
  size_t cut = token.find_last_of("\\/:");
  return cut == std::string::npos ? token : token.substr(cut + 1);
}
void CopyPath(char (&out)[MAX_PATH], const std::string& s) {
  std::strncpy(out, s.c_str(), MAX_PATH - 1);
  out[MAX_PATH - 1] = 0;
}
}  // namespace

void ParsePrfArgument() {
  CommandLineFiles f = ParseCommandLine(Shell.commandLine);
  CopyPath(Shell.prefsPath, f.prf.empty() ? std::string() : FileNamePart(f.prf));
}

void ParseFkyArguments() {
  CommandLineFiles f = ParseCommandLine(Shell.commandLine);
  CopyPath(Shell.fkyPath[0], f.fky[0].empty() ? std::string() : FileNamePart(f.fky[0]));
  CopyPath(Shell.fkyPath[1], f.fky[1].empty() ? std::string() : FileNamePart(f.fky[1]));
  CopyPath(Shell.fkyPath[2], f.fky[2]);   // handed unchanged to the MIDI editing module
}

void OpenCommandLineFiles() {
  if (!Shell.commandLine[0]) return;
  CommandLineFiles f = ParseCommandLine(Shell.commandLine);
  if (!f.soundFile.empty()) OpenSoundFile(f.soundFile.c_str(), false, true);
  if (f.session.empty()) return;
  PauseRamPreloadThread();
  int result = OpenSessionFile(f.session.c_str(), true);
  ResumeRamPreloadThread();
  if (result != 0 || !f.play) return;
  Sleep(1000);
  PostMessageA(Shell.mainWindow, WM_USER + 1, 0, 20);   // MultiTrack play
}
