// A stand-in for a program planted under the help viewer's name: the help test
// copies it as hh.exe into the current folder. When it runs, it leaves the file
// "planted_hh_ran.txt" beside itself and ends.
#include <windows.h>
#include <cstdio>
#include <cstring>

int main() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  char* slash = std::strrchr(path, '\\');
  if (!slash || static_cast<size_t>(slash + 1 - path) + sizeof "planted_hh_ran.txt" > sizeof path) return 1;
  std::strcpy(slash + 1, "planted_hh_ran.txt");
  FILE* marker = std::fopen(path, "wb");
  if (!marker) return 1;
  std::fputs(GetCommandLineA(), marker);
  std::fclose(marker);
  return 0;
}
