// Recent-file lists: most recent first, duplicates closed up, the raw
// 7800-byte file, short and missing files, the menu items.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "session/recent_lists.h"
#include "shell/shell_state.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

namespace {

// Checks the recent-file lists against a scratch configuration folder. Each test starts with no
// list files there, drives the lists through the add, remove, load and menu calls, then compares
// the in-memory entries with the file on disk or the menu built from them.
struct Recent : ::testing::Test {
  std::string folder;
  void SetUp() override {
    folder = FreshScratchFolder("recent");
    strcpy(Shell.configurationFolder, folder.c_str());
    // The lists are global, so this load, made after the folder is set, empties whatever an
    // earlier test left in them.
    LoadRecentLists();
  }
  void TearDown() override { Shell.configurationFolder[0] = 0; }
};

TEST_F(Recent, MostRecentFirstWithoutDuplicates) {
  // A list holds 30 entries, so 32 additions drop s0 and s1, and entry i ends up as s(31 - i).
  for (int i = 0; i < 32; i++) AddRecentSession(("C:\\s" + std::to_string(i) + ".edl").c_str());
  EXPECT_STREQ(RecentLists[kRecentSessions][0], "C:\\s31.edl");
  EXPECT_STREQ(RecentLists[kRecentSessions][29], "C:\\s2.edl");
  AddRecentSession("c:\\S26.EDL");   // entry 5, in other letters
  EXPECT_STREQ(RecentLists[kRecentSessions][0], "c:\\S26.EDL");
  // Only entries 0-4 move down to fill the hole at 5: s27 goes from 4 to 5, while s25 stays at 6.
  EXPECT_STREQ(RecentLists[kRecentSessions][5], "C:\\s27.edl") << "the gap is closed";
  EXPECT_STREQ(RecentLists[kRecentSessions][6], "C:\\s25.edl");
  EXPECT_STREQ(RecentLists[kRecentSessions][29], "C:\\s2.edl") << "no entry is pushed out";
  std::string file = ReadWholeFile(folder + "RecentSessionList.ini");
  // 30 slots of 260 bytes each, so entry 1 begins at byte 260.
  ASSERT_EQ(file.size(), 7800u);
  EXPECT_EQ(std::string(file.c_str()), "c:\\S26.EDL");
  EXPECT_EQ(std::string(file.c_str() + 260), "C:\\s31.edl");

  // Entry 0 again: the file is not rewritten.
  DeleteFileA((folder + "RecentSessionList.ini").c_str());
  AddRecentSession("C:\\S26.edl");
  EXPECT_EQ(GetFileAttributesA((folder + "RecentSessionList.ini").c_str()), INVALID_FILE_ATTRIBUTES);

  // Matching ignores case here too. s31 sat at entry 1 behind S26, so s30 moves up into it and the
  // last slot becomes empty.
  RemoveRecentEntry("C:\\s31.EDL", kRecentSessions);
  EXPECT_STREQ(RecentLists[kRecentSessions][1], "C:\\s30.edl");
  EXPECT_STREQ(RecentLists[kRecentSessions][29], "");
  EXPECT_EQ(ReadWholeFile(folder + "RecentSessionList.ini").size(), 7800u);
}

TEST_F(Recent, ShortAndUnterminatedFiles) {
  std::string bytes(260, '\0');
  memcpy(&bytes[0], "C:\\a.wav", 8);
  bytes += std::string(300, 'x');   // entry 1 runs on without a NUL, into entry 2
  WriteWholeFile(folder + "RecentSoundFileList.ini", bytes);
  LoadRecentLists();
  EXPECT_STREQ(RecentLists[kRecentSoundFiles][0], "C:\\a.wav");
  // Entry 1 covers bytes 260-519, all x, and its last byte has to become the terminator.
  EXPECT_EQ(strlen(RecentLists[kRecentSoundFiles][1]), 259u);
  // The file has 560 bytes, which leaves 560 - 520 = 40 for entry 2.
  EXPECT_EQ(strlen(RecentLists[kRecentSoundFiles][2]), 40u);
  EXPECT_STREQ(RecentLists[kRecentSoundFiles][3], "");
  EXPECT_STREQ(RecentLists[kRecentSessions][0], "") << "a missing file is an empty list";
}

TEST_F(Recent, MenuItems) {
  AddRecentSoundFile("C:\\take.wav");
  HMENU menu = BuildRecentMenu(kRecentSoundFiles);
  char text[400];
  // Id 10000 is the title, and entry i has id 10001 + i.
  GetMenuStringA(menu, 10000, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Recent SoundFile FileList");
  GetMenuStringA(menu, 10001, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "[SoundFile 01] - C:\\take.wav");
  EXPECT_EQ(GetMenuState(menu, 10001, MF_BYCOMMAND) & MF_GRAYED, 0u);
  GetMenuStringA(menu, 10030, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "[SoundFile 30]");
  EXPECT_EQ(GetMenuState(menu, 10030, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  DestroyMenu(menu);
  menu = BuildRecentMenu(kRecentSessions);
  int greyed = 0;
  for (int id = 10001; id <= 10030; id++) greyed += (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) ? 1 : 0;
  EXPECT_EQ(greyed, 30);
  DestroyMenu(menu);
}

}  // namespace
