// The real Ostrevan.exe given a WAV file on its command line: the file opens,
// its PeakData file is written beside it, and the file heads the recent
// sound-file list that the next start reads.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "tests/support/program_driver.h"
#include "tests/support/wav_fixtures.h"

namespace {

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool WaitForFile(const std::string& path, DWORD milliseconds) {
  DWORD start = GetTickCount();
  while (!FileExists(path)) {
    if (GetTickCount() - start > milliseconds) return false;
    Sleep(50);
  }
  return true;
}

std::string FirstRecentEntry(const std::string& folder) {
  HANDLE h = CreateFileA((folder + "Configuration\\RecentSoundFileList.ini").c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "";
  char entry[261] = {};
  DWORD got = 0;
  ReadFile(h, entry, 260, &got, nullptr);
  CloseHandle(h);
  return entry;
}

HWND StartAndAnswerWelcome(DrivenProgram* program, const std::string& folder, const std::string& arguments) {
  if (!StartProgram(program, folder, arguments)) return nullptr;
  if (HWND box = WaitForProgramWindow(*program, nullptr, "WELCOME", kProgramStartMs)) PressKey(box, VK_RETURN);
  return WaitForProgramWindow(*program, "KELVARION_MAIN", "Ostrevan", 20000);
}

}  // namespace

TEST(OpenSoundFileE2E, CommandLineFileGetsItsPeakDataAndHeadsTheRecentList) {
  std::string folder = MakeProgramFolder("open-wav");
  std::string song = folder + "Audio\\song.wav";
  CreateDirectoryA((folder + "Audio").c_str(), nullptr);
  WavFixture f;
  f.frames = 200000;
  WriteWavFile(song, f);
  {
    DrivenProgram program;
    HWND main = StartAndAnswerWelcome(&program, folder, "\"" + song + "\"");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(WaitForFile(folder + "Audio\\song.wpd", 20000)) << "PeakData beside the file";
    HWND view = WaitForProgramWindow(program, "KELVARION_SOUNDFILE", nullptr, 5000);
    EXPECT_NE(view, nullptr);
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitForExit(15000), 0);
  }
  EXPECT_EQ(FirstRecentEntry(folder), song);

  // The next start reads the list and keeps the file at its top.
  DrivenProgram again;
  HWND main = StartAndAnswerWelcome(&again, folder, "");
  ASSERT_NE(main, nullptr);
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(again.WaitForExit(15000), 0);
  EXPECT_EQ(FirstRecentEntry(folder), song);
}
