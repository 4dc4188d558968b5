// Drives the real program (see program_driver.h).
#include "tests/support/program_driver.h"
#include <dlgs.h>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include "shell/preferences.h"
#include "tests/support/test_paths.h"

// Launches the program as a child process and follows it from outside through a shared
// DrivenProgram record. StartProgram fills in the folder, desktop, process handles and permitted
// start boxes, so it comes before the other calls that take the record. ProgramWindows turns the
// process id and desktop into window handles for the window wait and the box answering to poll;
// the latter reads a box's texts, matches them against the expected lists and posts a key. The
// destructor ends a process still running.
const char kWelcomeBox[] = "WELCOME: Welcome To Ostrevan!";
const char kDeviceMovedBox[] = "WARNING!: Changed Audio Device!\nRe-Save Preferences!";
const char kUpdateAtExitBox[] = "NOTICE!: Update Current EditList File Before Exiting?";

DrivenProgram::~DrivenProgram() {
  if (process.hProcess) {
    if (Running()) TerminateProcess(process.hProcess, 99);
    // TerminateProcess can return before the process has gone, so up to 5 s are allowed for its
    // end before the handles are closed.
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
}

bool DrivenProgram::Running() const {
  // A process handle becomes signalled when the process ends, so a zero wait that times out means
  // it is still running.
  return process.hProcess && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
}

long DrivenProgram::WaitForExit(DWORD milliseconds) {
  if (!process.hProcess || WaitForSingleObject(process.hProcess, milliseconds) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  return static_cast<long>(code);
}

namespace {
// Copies every file and sub-folder of from into to (both with a trailing backslash).
bool CopyFolderTree(const std::string& from, const std::string& to) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((from + "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    std::string name = found.cFileName;
    // Following these two entries would recurse without end; continue in a do-while still
    // evaluates the FindNextFileA condition.
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CreateDirectoryA((to + name).c_str(), nullptr);
      // The call stands left of && so that it runs even after an earlier failure: ok stays false,
      // but the rest is still copied.
      ok = CopyFolderTree(from + name + "\\", to + name + "\\") && ok;
    } else {
      ok = CopyFileTo(from + name, to + name) && ok;
    }
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return ok;
}
// The boxes a start in folder may show whatever the test does: the first
// start greets the user with the tips; default preferences that name a wave
// device may bring the warning that it moved, as Wine may list the devices
// in another order in the program than in the test that saved them, and the
// program then finds the device by its name and says so.
ExpectedBoxes StartBoxes(const std::string& folder) {
  const std::string saved = ReadWholeFile(folder + kDefaultPrefsFileName);
  if (saved.empty()) return {kWelcomeBox};
  Preferences p = {};
  if (saved.size() < kPrefsFileBytes) return {};
  std::memcpy(&p, saved.data(), kPrefsFileBytes);
  // One of the eight slots is enough, if its id is not negative and its name is not empty: id 0
  // with a name counts, id -1 with a name does not.
  for (int s = 0; s < 8; s++)
    if ((p.waveOutId[s] >= 0 && p.waveOutName[s][0]) || (p.waveInId[s] >= 0 && p.waveInName[s][0]))
      return {kDeviceMovedBox};
  return {};
}

// Whether a "TITLE: texts" line starts with one of the expected boxes.
bool BoxExpected(const std::string& box, const ExpectedBoxes& expected) {
  // Only the first e.size() characters are compared, so further text after the expected start does
  // not matter.
  for (const std::string& e : expected)
    if (box.compare(0, e.size(), e) == 0) return true;
  return false;
}
}  // namespace

std::string MakeProgramFolder(const char* name) {
  std::string folder = MakeScratchFolder(name);
  // The build lays out what a program folder holds in program/ beside bin/.
  std::string built = TestBinFolder() + "..\\program\\";
  if (!CopyFolderTree(built, folder) || GetFileAttributesA((folder + "Ostrevan.exe").c_str()) == INVALID_FILE_ATTRIBUTES) {
    ADD_FAILURE() << "cannot copy the built program folder " << built << " into " << folder;
  }
  return folder;
}

bool StartProgram(DrivenProgram* program, const std::string& folder, const std::string& arguments,
                  const std::string& desktop, const std::string& desktopSize) {
  program->folder = folder;
  program->desktop = desktop;
  if (!desktop.empty() && !desktopSize.empty()) {
    // Wine gives a named desktop the size stored for it under Explorer\Desktops.
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\Explorer\\Desktops", 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &key, nullptr) == ERROR_SUCCESS) {
      // The byte count of a REG_SZ value includes the terminating zero: "800x600" is stored as 8
      // bytes.
      RegSetValueExA(key, desktop.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(desktopSize.c_str()),
                     static_cast<DWORD>(desktopSize.size() + 1));
      RegCloseKey(key);
    }
  }
  // Read before the launch, so that it reflects the preferences the program will find and not
  // those it may write.
  program->startBoxes = StartBoxes(folder);
  std::string exe = folder + "Ostrevan.exe";
  std::string commandLine = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  std::string desktopName = desktop;
  // Left null for an empty desktop, lpDesktop makes the child inherit this process's desktop.
  if (!desktop.empty()) si.lpDesktop = &desktopName[0];
  if (CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si,
                     &program->process))
    return true;
  const DWORD error = GetLastError();
  std::fprintf(stderr, "cannot start %s (%zu characters, command line %zu): error %lu\n", exe.c_str(), exe.size(),
               commandLine.size(), static_cast<unsigned long>(error));
  return false;
}

namespace {
struct EnumState { DWORD pid; std::vector<HWND>* out; };
BOOL CALLBACK CollectWindow(HWND w, LPARAM p) {
  EnumState* s = reinterpret_cast<EnumState*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == s->pid) s->out->push_back(w);
  return TRUE;
}
BOOL CALLBACK CollectStatic(HWND w, LPARAM p) {
  std::string* out = reinterpret_cast<std::string*>(p);
  if (WindowClass(w) == "Static") {
    if (!out->empty()) *out += "\n";
    *out += WindowTitle(w);
  }
  return TRUE;
}
}  // namespace

std::vector<HWND> ProgramWindows(const DrivenProgram& program) {
  std::vector<HWND> windows;
  EnumState state{program.process.dwProcessId, &windows};
  if (program.desktop.empty()) {
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&state));
  } else {
    // EnumWindows does not look at other desktops, so a named one is opened first; while it cannot
    // be opened the list is empty, and polling callers look again.
    HDESK desk = OpenDesktopA(program.desktop.c_str(), 0, FALSE, DESKTOP_READOBJECTS | DESKTOP_ENUMERATE);
    if (desk) {
      EnumDesktopWindows(desk, CollectWindow, reinterpret_cast<LPARAM>(&state));
      CloseDesktop(desk);
    }
  }
  return windows;
}

HWND WaitForProgramWindow(const DrivenProgram& program, const char* className, const char* title,
                          DWORD milliseconds) {
  DWORD start = GetTickCount();
  // The body runs once even with 0 ms, which StartProgramWithSession uses for a single look. The
  // unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  do {
    for (HWND w : ProgramWindows(program)) {
      if (className && WindowClass(w) != className) continue;
      if (title && WindowTitle(w) != title) continue;
      return w;
    }
    Sleep(50);
  } while (GetTickCount() - start < milliseconds && program.Running());
  return nullptr;
}

WhenWindowShows::WhenWindowShows(const char* title, std::function<void(HWND)> act)
    : thread_([this, t = std::string(title), act = std::move(act)] {
        for (; !stop_.load(); Sleep(50)) {
          HWND w = FindWindowA(nullptr, t.c_str());
          if (w && IsWindowVisible(w)) {
            // Set before act runs, so Acted() may be true while the act is still going on; the
            // join in Stop() is what waits for its end.
            acted_ = true;
            act(w);
            return;
          }
        }
      }) {}

void WhenWindowShows::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

HWND WaitForVisibleWindow(const char* title, DWORD milliseconds) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < milliseconds) {
    HWND w = FindWindowA(nullptr, title);
    if (w && IsWindowVisible(w)) return w;
    Sleep(50);
  }
  return nullptr;
}

void TypeFileNameAndOk(HWND dialog, const std::string& path) {
  HWND name = GetDlgItem(dialog, cmb13);
  if (!name) name = GetDlgItem(dialog, edt1);
  // The text is sent, so the name is in place before OK arrives; OK is posted, so the caller is
  // not held while the dialog handles it.
  SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

std::string WindowClass(HWND w) {
  char name[256] = {};
  GetClassNameA(w, name, sizeof name);
  return name;
}

std::string WindowTitle(HWND w) {
  // GetWindowText reads another process's window text without sending it a
  // message, so a busy program cannot stall the driver.
  char text[8192] = {};
  GetWindowTextA(w, text, sizeof text);
  return text;
}

std::string StaticTexts(HWND window) {
  std::string out;
  EnumChildWindows(window, CollectStatic, reinterpret_cast<LPARAM>(&out));
  return out;
}

void PressKey(HWND window, WORD vk) {
  UINT scan = MapVirtualKeyA(vk, 0);
  PostMessageA(window, WM_KEYDOWN, vk, 1 | (scan << 16));
  // Bits 30 and 31 mark a key that was down and is now released. For VK_RETURN with scan code 0x1C
  // the pair is 0x001C0001 down and 0xC01C0001 up.
  PostMessageA(window, WM_KEYUP, vk, 1 | (scan << 16) | (3u << 30));
}

std::string WaitForStaticTexts(HWND window, DWORD milliseconds) {
  DWORD start = GetTickCount();
  std::string text = StaticTexts(window);
  while (text.empty() && IsWindow(window) && GetTickCount() - start < milliseconds) {
    Sleep(50);
    text = StaticTexts(window);
  }
  return text;
}

bool AnswerBoxesUntil(DrivenProgram& program, const std::function<bool()>& done, DWORD milliseconds, WORD key) {
  return AnswerBoxesUntil(program, done, milliseconds, ExpectedBoxes(), key);
}

bool AnswerBoxesUntil(DrivenProgram& program, const std::function<bool()>& done, DWORD milliseconds,
                      const ExpectedBoxes& expected, WORD key) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < milliseconds) {
    if (done()) return true;
    for (HWND w : ProgramWindows(program)) {
      std::string title = WindowTitle(w);
      if (!IsWindowVisible(w) || (title != "WELCOME" && title != "WARNING!" && title != "NOTICE!" && title != "ERROR!"))
        continue;
      // A box can be visible before its texts exist; matching too early would compare a bare title
      // and report an expected box as a failure.
      const std::string box = title + ": " + WaitForStaticTexts(w, 2000);
      program.answeredBoxes += box + "\n";
      if (!BoxExpected(box, program.expectedBoxes) && !BoxExpected(box, program.startBoxes) && !BoxExpected(box, expected))
        ADD_FAILURE() << "a box the test did not expect: " << box;
      PressKey(w, key);
      // Gives the box time to close, so that the next pass does not record and answer it a second
      // time.
      Sleep(300);
    }
    Sleep(100);
  }
  // Asked once more, so a condition met during the last pass still counts. A done that stays false
  // turns the call into a fixed period of box answering.
  return done();
}
