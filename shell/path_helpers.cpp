// Path text helpers (see path_helpers.h). Paths are bounded by MAX_PATH bytes:
// every copy here is measured against it, so a 260-character name from a
// file or a dialog never runs past a caller's buffer.
#include "shell/path_helpers.h"
#include <cctype>
#include <cstdio>
#include <cstring>

char StationHostName[kStationNameChars] = {};
char StationShareNames[26][kStationNameChars] = {};

namespace {
// Length of path, at most MAX_PATH - 1 (a longer text is treated as cut there).
size_t PathLength(const char* path) {
  size_t n = 0;
  while (n < MAX_PATH - 1 && path[n]) ++n;
  return n;
}

void CopyPath(char* out, const char* from, size_t count) {
  if (count > MAX_PATH - 1) count = MAX_PATH - 1;
  std::memmove(out, from, count);
  out[count] = 0;
}

// Index just after the fourth backslash of a UNC path, or 0 when it has fewer.
size_t UncRootLength(const char* path) {
  int seen = 0;
  for (size_t i = 0; i < MAX_PATH && path[i]; ++i)
    if (path[i] == '\\' && ++seen == 4) return i + 1;
  return 0;
}
}  // namespace

void GetModuleFolder(char* out) {
  DWORD n = GetModuleFileNameA(nullptr, out, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) out[0] = 0;
  StripToFolder(out);
}

char* AppendBackslash(char* path) {
  size_t n = PathLength(path);
  if (n == 0) return path;
  if (path[n - 1] != '\\' && n < MAX_PATH - 1) {
    path[n] = '\\';
    path[++n] = 0;
  }
  return path + n - 1;
}

char* StripToFolder(char* path) {
  size_t n = PathLength(path);
  if (n == 0) {
    std::strcpy(path, "C:\\");
    return path + 2;
  }
  for (size_t i = n - 1; i >= 1; --i) {
    if (path[i] == '\\') {
      path[i + 1] = 0;
      return path + i;
    }
  }
  return AppendBackslash(path);
}

void GetFileNamePart(const char* path, char* out) {
  size_t n = PathLength(path);
  size_t start = 0;
  for (size_t i = 1; i < n; ++i)
    if (path[i] == '\\' || path[i] == ':') start = i + 1;
  CopyPath(out, path + start, n - start);
}

void GetUncRoot(const char* path, char* out) {
  size_t n = PathLength(path);
  if (path[0] == '\\') {
    CopyPath(out, path, UncRootLength(path));
    return;
  }
  CopyPath(out, path, n < 3 ? n : 3);
}

void GetUncRemainder(const char* path, char* out) {
  size_t n = PathLength(path);
  size_t start = path[0] == '\\' ? UncRootLength(path) : (n < 3 ? n : 3);
  CopyPath(out, path + start, n - start);
}

void DrivePathToUnc(char* path) {
  size_t n = PathLength(path);
  if (n < 3 || path[0] == '\\' || path[1] != ':') return;
  int drive = std::toupper(static_cast<unsigned char>(path[0])) - 'A';
  if (drive < 0 || drive >= 26) return;
  // On a single station the tables are empty: a path with no host or share
  // to map to stays the drive path it is.
  if (!StationHostName[0] || !StationShareNames[drive][0]) return;
  char out[MAX_PATH];
  int len = std::snprintf(out, sizeof out, "\\\\%.*s\\%.*s\\%s", kStationNameChars - 1, StationHostName,
                          kStationNameChars - 1, StationShareNames[drive], path + 3);
  if (len < 0 || len >= MAX_PATH) return;
  std::memcpy(path, out, static_cast<size_t>(len) + 1);
}

void UncPathToDrive(char* path) {
  size_t n = PathLength(path);
  if (n < 3 || path[0] != '\\') return;
  // The host ends at the first backslash after position 2, the share at the next.
  const char* hostEnd = std::strchr(path + 2, '\\');
  if (!hostEnd) return;
  const char* share = hostEnd + 1;
  const char* shareEnd = std::strchr(share, '\\');
  size_t shareLength = shareEnd ? static_cast<size_t>(shareEnd - share) : std::strlen(share);
  const char* rest = shareEnd ? shareEnd + 1 : share + shareLength;
  if (shareLength == 0 || shareLength >= kStationNameChars) return;
  for (int d = 0; d < 26; ++d) {
    const char* name = StationShareNames[d];
    if (std::strlen(name) != shareLength || _strnicmp(name, share, shareLength) != 0) continue;
    char out[MAX_PATH];
    int len = std::snprintf(out, sizeof out, "%c:\\%s", 'A' + d, rest);
    if (len < 0 || len >= MAX_PATH) return;
    std::memcpy(path, out, static_cast<size_t>(len) + 1);
    return;
  }
}
