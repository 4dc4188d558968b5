// The help launch under Wine's own hh.exe: the build's Ostrevan.chm opens at a
// topic in the "Ostrevan Help" window, a new topic restarts the viewer, the
// viewer ends when told to quit, and an hh.exe planted in the current folder is
// never the one started.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "shell/file_dialogs.h"
#include "shell/shell_state.h"
#include "tests/support/test_paths.h"

namespace {

BOOL CALLBACK CollectHelpWindow(HWND window, LPARAM list) {
  char cls[64] = {}, title[128] = {};
  GetClassNameA(window, cls, sizeof cls);
  GetWindowTextA(window, title, sizeof title);
  if (!std::strcmp(cls, "HH Parent") && !std::strcmp(title, "Ostrevan Help"))
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

std::vector<HWND> HelpWindows() {
  std::vector<HWND> list;
  EnumWindows(CollectHelpWindow, reinterpret_cast<LPARAM>(&list));
  return list;
}

// The viewer's window, waited for (Wine can take longer than the launch's own wait).
HWND WaitForHelpWindow(DWORD ms) {
  DWORD start = GetTickCount();
  do {
    std::vector<HWND> list = HelpWindows();
    if (!list.empty()) return list[0];
    Sleep(50);
  } while (GetTickCount() - start < ms);
  return nullptr;
}

HANDLE ProcessOf(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return OpenProcess(SYNCHRONIZE, FALSE, pid);
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class HelpViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::snprintf(Shell.programFolder, MAX_PATH, "%s", TestBinFolder().c_str());
    ASSERT_TRUE(FileExists(TestBinFolder() + "Ostrevan.chm")) << "the build puts Ostrevan.chm in bin/";
  }
  void TearDown() override { QuitHelpViewer(); }
};

}  // namespace

TEST_F(HelpViewer, OpensATopicRestartsForAnotherAndQuits) {
  ShowHelpTopic("::mixer_menu.htm");
  HWND first = WaitForHelpWindow(15000);
  ASSERT_NE(first, nullptr) << "no \"Ostrevan Help\" window of class \"HH Parent\"";
  HANDLE firstProcess = ProcessOf(first);
  ASSERT_NE(firstProcess, nullptr);

  // Help Contents while the viewer runs: the same viewer, no second one.
  ShowHelpFile();
  Sleep(300);
  EXPECT_EQ(HelpWindows().size(), 1u);
  EXPECT_EQ(WaitForSingleObject(firstProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // Another topic: the viewer is closed and started again.
  ShowHelpTopic("::main_menu.htm");
  EXPECT_EQ(WaitForSingleObject(firstProcess, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(firstProcess);
  HWND second = WaitForHelpWindow(15000);
  ASSERT_NE(second, nullptr);
  HANDLE secondProcess = ProcessOf(second);
  ASSERT_NE(secondProcess, nullptr);

  QuitHelpViewer();
  EXPECT_EQ(WaitForSingleObject(secondProcess, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(secondProcess);
  EXPECT_TRUE(HelpWindows().empty());
}

TEST_F(HelpViewer, AnHhExeInTheCurrentFolderIsNotStarted) {
  std::string folder = MakeScratchFolder("planted-hh");
  std::string marker = folder + "planted_hh_ran.txt";
  ASSERT_TRUE(CopyFileTo(TestBinFolder() + "planted_hh.exe", folder + "hh.exe"));
  char previous[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));

  // The plant is what a start by bare name would find (so this test sees the fault).
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  char bare[] = "hh.exe probe";
  ASSERT_TRUE(CreateProcessA(nullptr, bare, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  ASSERT_TRUE(FileExists(marker)) << "a bare-name start did not find the planted hh.exe";
  ASSERT_TRUE(DeleteFileA(marker.c_str()));

  ShowHelpFile();
  HWND window = WaitForHelpWindow(15000);
  SetCurrentDirectoryA(previous);
  EXPECT_NE(window, nullptr) << "the real viewer did not start";
  Sleep(500);
  EXPECT_FALSE(FileExists(marker)) << "the planted hh.exe ran";
}
