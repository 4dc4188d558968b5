// "Save And Re-Path Session To New Drive/Folder" through the File menu, its
// question, its folder dialog and the save dialog: a cancelled save keeps
// the session open with its own paths, and a later save writes the
// re-pathed paths into the new file (never into the old one) and closes the
// session. An unnamed session is left alone.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "resources/resource_ids.h"
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "session/session_services.h"
#include "shell/main_window.h"
#include "shell/shell_state.h"
#include "tests/support/dialog_user.h"
#include "tests/support/program_driver.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

using namespace rendertest;

namespace {

// The re-path's user: Yes to the question, the new folder in the folder
// dialog, the save dialog cancelled (saveAs empty) or answered.
void AnswerRepath(DialogUser& user, const std::string& folder, const std::string& saveAs) {
  user.Answer("Browse For New Re-Path Folder", folder + "Re-Path Folder");
  user.Answer("Save Session File As...", saveAs);
}

// The sound-file paths of a saved session file's FILE DATA.
std::vector<std::string> SavedPaths(const std::string& session) {
  const std::string b = ReadWholeFile(session);
  std::vector<std::string> out;
  if (b.size() < kEdlFileDataOffset + 24 || b.compare(kEdlFileDataOffset, 9, "FILE DATA") != 0) return out;
  int32_t n = 0;
  std::memcpy(&n, &b[kEdlFileDataOffset + 16], 4);
  for (int32_t i = 0; i < n; i++) {
    const size_t at = kEdlFileDataOffset + 24 + size_t(i) * sizeof(SoundFileRecord);
    if (at + sizeof(SoundFileRecord) > b.size()) break;
    SoundFileRecord r;
    std::memcpy(&r, &b[at], sizeof r);
    if (r.state == 1) out.push_back(std::string(r.path, strnlen(r.path, sizeof r.path)));
  }
  return out;
}

}  // namespace

TEST(SessionRepath, ACancelledSaveKeepsTheSessionAndALaterSaveWritesTheNewPathsAndCloses) {
  ResetRenderSession();
  const std::string folder = FreshScratchFolder("repath"), moved = folder + "moved\\";
  CreateDirectoryA(moved.c_str(), nullptr);
  WavFixture f;
  f.frames = 5000;
  for (const char* name : {"a.wav", "b.wav"}) ASSERT_TRUE(WriteWavFile(folder + name, f));
  ASSERT_TRUE(WriteWavFile(moved + "a.wav", f));   // b.wav is not in the new folder
  ASSERT_GE(PlaceFile(0, folder + "a.wav", 0), 0);
  ASSERT_GE(PlaceFile(1, folder + "b.wav", 0), 0);
  const std::string song = folder + "song.edl";
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(SaveSessionFile(song.c_str(), 1, 0, -1, -1), 0);
  }
  const std::string saved = ReadWholeFile(song);

  {
    DialogUser user('Y');
    AnswerRepath(user, moved, "");
    MainWndProc(Shell.mainWindow, WM_COMMAND, IDM_SESSION_REPATH, 0);
    EXPECT_EQ(user.Boxes(), std::vector<std::string>{
                                "This Operation Will Save And Close The Current Session On Completion!\nAre You Sure?"});
    EXPECT_EQ(user.Dialogs(), (std::vector<std::string>{"Browse For New Re-Path Folder", "Save Session File As..."}));
  }
  EXPECT_EQ(EdlTables.regionCount, 2) << "a cancelled save leaves the session open";
  EXPECT_STREQ(SessionPath, song.c_str());
  EXPECT_STREQ(EdlTables.soundFiles[0].path, (folder + "a.wav").c_str()) << "with its own paths";
  EXPECT_STREQ(EdlTables.soundFiles[1].path, (folder + "b.wav").c_str());
  EXPECT_EQ(ReadWholeFile(song), saved);

  // Saved this time: the re-pathed session goes into the new file, the session closes.
  const std::string newSong = folder + "song_moved.edl";
  {
    DialogUser user('Y');
    AnswerRepath(user, moved, newSong);
    MainWndProc(Shell.mainWindow, WM_COMMAND, IDM_SESSION_REPATH, 0);
    EXPECT_EQ(user.Dialogs(), (std::vector<std::string>{"Browse For New Re-Path Folder", "Save Session File As..."}));
  }
  EXPECT_EQ(EdlTables.regionCount, 0);
  EXPECT_STREQ(SessionPath, "");
  EXPECT_EQ(ReadWholeFile(song), saved) << "the old session file is not touched";
  // Every path is rewritten, also that of the file the new folder lacks.
  const std::vector<std::string> paths = SavedPaths(newSong);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0], moved + "a.wav");
  EXPECT_EQ(paths[1], moved + "b.wav");

  // An unnamed session: no question, nothing happens.
  SessionPath[0] = 0;
  DialogUser user('Y');
  AnswerRepath(user, moved, newSong);
  EXPECT_EQ(SaveSessionWithNewPath(), 1);
  Sleep(300);
  EXPECT_TRUE(user.Boxes().empty());
  EXPECT_TRUE(user.Dialogs().empty());
}
