// Driving the real Pendrasil.exe in end-to-end tests: its windows found by
// class and control id, its dialogs clicked and typed into through their own
// messages, drive A: switched between the disk folders, and the built disk set
// copied into a folder of the hard disk. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_paths.h"

namespace pendrasil_e2e {

inline constexpr DWORD WaitLimitMs = 60000;

inline bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

inline long long SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d)) return -1;
  return (static_cast<long long>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

inline void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA((path + "\\*").c_str(), &f);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = f.cFileName;
      if (name == "." || name == "..") continue;
      std::string full = path + "\\" + name;
      if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(full);
      else
        DeleteFileA(full.c_str());
    } while (FindNextFileA(h, &f));
    FindClose(h);
  }
  RemoveDirectoryA(path.c_str());
}

inline std::string ShellFolder(int csidl) {
  char path[MAX_PATH] = {};
  SHGetFolderPathA(nullptr, csidl, nullptr, 0, path);
  return path;
}

inline std::string WithSlash(std::string s) { return s.empty() || s.back() == '\\' ? s : s + "\\"; }

// "Z:\a\b" -> "/a/b" (drive Z: is the Unix root under Wine).
inline std::string UnixPath(const std::string& windowsPath) {
  std::string p = windowsPath.substr(2);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

// Runs a Unix program (Wine starts native programs too) and waits for it.
inline void RunUnix(const std::string& program, const std::string& arguments) {
  std::string windowsProgram = "Z:" + program;
  for (char& c : windowsProgram)
    if (c == '/') c = '\\';
  std::string line = program + " " + arguments;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(windowsProgram.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      << program;
  WaitForSingleObject(pi.hProcess, 60000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

struct Paths {
  std::string bin, disks, disk1, disk2, dosdevices, testRoot;
};

inline Paths FindPaths() {
  Paths p;
  char exe[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  p.bin = exe;
  p.bin.erase(p.bin.find_last_of('\\'));
  p.disks = p.bin.substr(0, p.bin.find_last_of('\\')) + "\\disks";
  p.disk1 = p.disks + "\\disk1";
  p.disk2 = p.disks + "\\disk2";
  const char* prefix = std::getenv("WINEPREFIX");
  p.dosdevices = prefix ? std::string(prefix) + "/dosdevices" : std::string();
  const char* root = std::getenv("OSTREVAN_TEST_ROOT");
  p.testRoot = root ? root : std::string();
  return p;
}

// Drive A: now holds the given disk folder.
inline void InsertDisk(const Paths& p, int disk) {
  RunUnix("/bin/ln", "-sfn " + UnixPath(disk == 1 ? p.disk1 : p.disk2) + " " + p.dosdevices + "/a:");
  // Wine does not wait for a native program: the link is there once A: shows
  // the new disk.
  const char* mine = disk == 1 ? "A:\\SETUP.INI" : "A:\\OSTRVNSY.TXT";
  const char* other = disk == 1 ? "A:\\OSTRVNSY.TXT" : "A:\\SETUP.INI";
  const DWORD start = GetTickCount();
  while (!(Exists(mine) && !Exists(other)) && GetTickCount() - start < WaitLimitMs) Sleep(20);
  ASSERT_TRUE(Exists(mine) && !Exists(other)) << "drive A: did not switch to disk " << disk;
}

// A screenshot of the whole display into the test root (ImageMagick's import;
// Wine does not wait for it, so the picture is awaited until its size holds).
inline void Screenshot(const Paths& p, const char* name) {
  if (p.testRoot.empty() || !Exists("Z:\\usr\\bin\\import")) return;
  std::string windowsPath = "Z:" + p.testRoot + "/" + name;
  for (char& c : windowsPath)
    if (c == '/') c = '\\';
  DeleteFileA(windowsPath.c_str());
  RunUnix("/usr/bin/import", "-window root " + p.testRoot + "/" + name);
  long long last = -1;
  for (DWORD start = GetTickCount(); GetTickCount() - start < WaitLimitMs; Sleep(200)) {
    long long now = SizeOf(windowsPath);
    if (now > 0 && now == last) return;
    last = now;
  }
}

struct FindData {
  DWORD pid;
  const char* className;
  int childId;   // 0: any
  HWND found;
};

inline BOOL CALLBACK FindWindowOfProcess(HWND w, LPARAM l) {
  auto* d = reinterpret_cast<FindData*>(l);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char cls[64] = {};
  GetClassNameA(w, cls, sizeof cls);
  if (pid == d->pid && IsWindowVisible(w) && std::string(cls) == d->className &&
      (d->childId == 0 || GetDlgItem(w, d->childId))) {
    d->found = w;
    return FALSE;
  }
  return TRUE;
}

inline HWND FindProgramWindow(DWORD pid, const char* className, int childId) {
  FindData d{pid, className, childId, nullptr};
  EnumWindows(FindWindowOfProcess, reinterpret_cast<LPARAM>(&d));
  return d.found;
}

// Polls until a visible window of the class (holding the child id) shows.
inline HWND WaitForWindow(HANDLE process, DWORD pid, const char* className, int childId) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < WaitLimitMs) {
    if (HWND w = FindProgramWindow(pid, className, childId)) return w;
    if (WaitForSingleObject(process, 20) == WAIT_OBJECT_0) return nullptr;
  }
  return nullptr;
}

// A top-level window's caption (kept by the system: no message to the program).
inline std::string Caption(HWND w) {
  char text[256] = {};
  GetWindowTextA(w, text, sizeof text);
  return text;
}

// Window texts of another process go through the messages themselves.
inline std::string WindowText(HWND w) {
  char text[512] = {};
  DWORD_PTR r = 0;
  SendMessageTimeoutA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 5000, &r);
  return text;
}

inline void SetText(HWND w, const char* text) {
  DWORD_PTR r = 0;
  SendMessageTimeoutA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 5000, &r);
}

inline void Click(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// True when the window's thread answers a sent message: it waits in a
// message loop (during the install, only the disk prompt does).
inline bool Answers(HWND w) {
  DWORD_PTR r = 0;
  return SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_BLOCK, 300, &r) != 0;
}


// The lines of a script section, up to its closing empty line.
inline std::vector<std::string> SectionLines(const std::string& script, const std::string& name) {
  std::vector<std::string> lines;
  std::size_t at = script.find("[" + name + "]\r\n");
  if (at == std::string::npos) return lines;
  at += name.size() + 4;
  for (std::size_t end; (end = script.find("\r\n", at)) != std::string::npos && end > at; at = end + 2)
    lines.push_back(script.substr(at, end - at));
  return lines;
}

inline std::string FindLink(const std::string& group, const std::string& item) {
  for (int csidl : {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS}) {
    std::string path = WithSlash(ShellFolder(csidl)) + group + "\\" + item + ".lnk";
    if (Exists(path)) return path;
  }
  return std::string();
}

// Pendrasil.exe started from its setup folder (the current folder it is
// given); ended if it still runs when the test leaves.
struct SetupRun {
  PROCESS_INFORMATION pi{};
  bool started = false;
  explicit SetupRun(const std::string& setupFolder) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    std::string line = setupFolder + "Pendrasil.exe";
    started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, setupFolder.c_str(), &si, &pi) != 0;
  }
  ~SetupRun() {
    if (!started) return;
    if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  SetupRun(const SetupRun&) = delete;
  SetupRun& operator=(const SetupRun&) = delete;
  // A visible window of the program of the class, holding the control id (0: any).
  HWND Wait(const char* className, int childId) { return WaitForWindow(pi.hProcess, pi.dwProcessId, className, childId); }
  HWND Find(const char* className, int childId) { return FindProgramWindow(pi.dwProcessId, className, childId); }
  // The program's exit code once it ended, -1 when it still runs after the wait.
  long Ended() {
    if (WaitForSingleObject(pi.hProcess, WaitLimitMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return static_cast<long>(code);
  }
};

// A key pressed in a window of the program: its key-down goes through the
// program's message loop, which makes the character of it.
inline void PressKey(HWND w, WPARAM key) {
  PostMessageA(w, WM_KEYDOWN, key, 1);
  PostMessageA(w, WM_KEYUP, key, 0xC0000001);
}

// Waits for the setup's message box and answers it with Space (its one
// button); false when no box showed.
inline bool DismissMessageBox(SetupRun& run) {
  HWND box = run.Wait("PENDRASILMSGBOX", 0);
  if (!box) return false;
  PressKey(box, VK_SPACE);
  for (DWORD s = GetTickCount(); IsWindow(box) && GetTickCount() - s < WaitLimitMs;) Sleep(20);
  return !IsWindow(box);
}

// Copies every file of both disks into one folder of the hard disk (made
// afresh), as a user who copied the disks would.
inline void CopyDisksInto(const Paths& paths, const std::string& folder) {
  RemoveTree(folder);
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
  for (const std::string& disk : {paths.disk1, paths.disk2}) {
    WIN32_FIND_DATAA f;
    HANDLE h = FindFirstFileA((disk + "\\*").c_str(), &f);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do {
      if (!(f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ASSERT_TRUE(CopyFileA((disk + "\\" + f.cFileName).c_str(), (WithSlash(folder) + f.cFileName).c_str(), FALSE));
      }
    } while (FindNextFileA(h, &f));
    FindClose(h);
  }
}

// The script with its first `from` replaced; the test fails when it is missing.
inline std::string ReplacedInScript(std::string script, const std::string& from, const std::string& to) {
  const std::size_t at = script.find(from);
  EXPECT_NE(at, std::string::npos) << from << " is not in the script";
  if (at != std::string::npos) script.replace(at, from.size(), to);
  return script;
}

}  // namespace pendrasil_e2e
