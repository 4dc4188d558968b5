// Test paths (see test_paths.h).
#include "tests/support/test_paths.h"
#include <windows.h>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

// Builds the paths the tests work with and copies, reads, measures and writes whole files. Scratch
// folders go under the test root named in the environment, whose forward-slash path is turned into
// one on drive Z:, or else beside the program's own folder.
std::string TestBinFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s = path;
  return s.substr(0, s.find_last_of('\\') + 1);
}

std::string MakeScratchFolder(const char* name) {
  static std::atomic<int> counter{0};
  // The run's own test root when the harness gives one, else test-root beside bin/.
  char given[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableA("OSTREVAN_TEST_ROOT", given, MAX_PATH);
  // On success n is the length without the terminator; a value too long for the buffer gives n
  // above MAX_PATH and so the fallback.
  std::string testRoot = n > 0 && n < MAX_PATH ? std::string("Z:") + given : TestBinFolder() + "..\\test-root";
  for (char& c : testRoot) if (c == '/') c = '\\';
  std::string root = testRoot + "\\scratch\\";
  // CreateDirectoryA makes one level at a time, so parents come first; a folder that already
  // exists just makes the call fail, which is ignored.
  CreateDirectoryA(testRoot.c_str(), nullptr);
  CreateDirectoryA(root.c_str(), nullptr);
  // Process ids repeat across Wine runs: the performance counter keeps names new.
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  char unique[64];
  std::snprintf(unique, sizeof unique, "-%lu-%llx-%d", GetCurrentProcessId(),
                static_cast<unsigned long long>(now.QuadPart), counter++);
  std::string folder = root + name + unique;
  CreateDirectoryA(folder.c_str(), nullptr);
  char full[MAX_PATH] = {};
  // Resolves the fallback's "..", so C:\t\bin\..\test-root becomes C:\t\test-root.
  GetFullPathNameA(folder.c_str(), MAX_PATH, full, nullptr);
  return std::string(full) + "\\";
}

bool CopyFileTo(const std::string& from, const std::string& to) {
  return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  // An empty file and one that can't be opened both end as an empty string.
  s << f.rdbuf();
  return s.str();
}

int64_t FileByteCount(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return -1;
  // Joins the two halves: high 1 and low 0 make 4294967296 bytes.
  return (static_cast<int64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

std::string AudioFilePath(const char* name) {
  char root[MAX_PATH] = {};
  GetEnvironmentVariableA("OSTREVAN_TEST_ROOT", root, MAX_PATH);
  std::string p = std::string("Z:") + root + "/audio/" + name;
  for (char& c : p) if (c == '/') c = '\\';
  return p;
}
