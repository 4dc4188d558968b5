// The real Ostrevan.exe and its Mixer > Mix Template menu: the console of one
// session saved as a template, opened in another session (which keeps its
// timeline), saved again byte for byte, taken back by one Undo; the session
// saved with the template's console plays ("song.edl /p") its timeline
// through that console.
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "mixer/mixer_params.h"
#include "resources/resource_ids.h"
#include "tests/support/expected_mix.h"
#include "tests/support/play_song.h"
#include "tests/support/program_driver.h"
#include "tests/support/render_session.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The running program with its session open and its main window shown.
HWND StartWithSong(DrivenProgram* program, const std::string& folder, const std::string& song) {
  if (!StartProgram(program, folder, "\"" + song + "\"")) return nullptr;
  HWND main = nullptr;
  AnswerBoxesUntil(
      *program,
      [&] {
        main = WaitForProgramWindow(*program, "KELVARION_MAIN", "Ostrevan", 0);
        HWND multiTrack = WaitForProgramWindow(*program, "KELVARION_MULTITRACK", nullptr, 0);
        return main && multiTrack && IsWindowVisible(multiTrack);
      },
      60000);
  return main;
}

// A menu command whose file dialog is answered with path; done() then holds
// (without done, the dialog showed and the program had 3 s for the command).
// The command is refused while one of the program's boxes is up: chosen
// again until its dialog shows.
bool ChooseWithFile(DrivenProgram& program, HWND main, UINT id, const char* dialogTitle, const std::string& path,
                    const std::function<bool()>& done) {
  HWND dialog = nullptr;
  for (int tries = 0; tries < 3 && !dialog; tries++) {
    AnswerBoxesUntil(program, [] { return false; }, 1500);
    PostMessageA(main, WM_COMMAND, id, 0);
    dialog = WaitForVisibleWindow(dialogTitle, 20000);
  }
  if (!dialog) return false;
  TypeFileNameAndOk(dialog, path);
  if (!done) {
    AnswerBoxesUntil(program, [] { return false; }, 3000);
    return true;
  }
  return AnswerBoxesUntil(program, done, 30000);
}

void CloseProgram(DrivenProgram& program, HWND main) {
  AnswerBoxesUntil(program, [] { return false; }, 1500);
  PostMessageA(main, WM_CLOSE, 0, 0);
  AnswerBoxesUntil(program, [&] { return !program.Running(); }, 30000, 'N');
  EXPECT_EQ(program.WaitForExit(10000), 0);
  EXPECT_EQ(program.answeredBoxes.find("Trouble"), std::string::npos) << program.answeredBoxes;
  EXPECT_EQ(program.answeredBoxes.find("Incorrect"), std::string::npos) << program.answeredBoxes;
}

}  // namespace

TEST(MixTemplateE2E, ATemplateOpensAsOneUndoStepKeepsTheTimelineAndItsConsolePlays) {
  const std::string folder = MakeProgramFolder("mixtpl-play");
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2", [](Preferences& p) {
    p.autoEdlUndo = 1;
    p.edlUndoLevels = 10;
  }));
  const std::string device = AudioFilePath("out2.raw");
  const WavFixture a = PatternFile(30000, 1), b = PatternFile(20000, 2);
  // The session whose console becomes the template: track 1 lower and to the
  // left, track 2 to the right; its timeline is not the played one.
  const std::string other = folder + "other\\";
  CreateDirectoryA(other.c_str(), nullptr);
  const std::string otherSong = WritePlaySong(other, b, a, 100, [] {
    MixerParams.staticMix[0][kInFader] = 250;
    MixerParams.staticMix[0][kInPan] = 60;
    MixerParams.staticMix[1][kInPan] = 300;
  });
  const std::string song = WritePlaySong(folder, a, b, 7000, {});
  ASSERT_FALSE(otherSong.empty());
  ASSERT_FALSE(song.empty());
  CreateDirectoryA((folder + "Mix").c_str(), nullptr);
  const std::string shaped = folder + "Mix\\shaped.mxt", plain = folder + "Mix\\plain.mxt",
                    again = folder + "Mix\\again.mxt", undone = folder + "Mix\\undone.mxt";

  {
    DrivenProgram program;
    HWND main = StartWithSong(&program, folder, otherSong);
    ASSERT_NE(main, nullptr) << program.answeredBoxes;
    ASSERT_TRUE(ChooseWithFile(program, main, IDM_MIXTPL_SAVE, "Save Mix Template File", shaped,
                               [&] { return Exists(shaped); }))
        << program.answeredBoxes;
    CloseProgram(program, main);
  }
  {
    DrivenProgram program;
    HWND main = StartWithSong(&program, folder, song);
    ASSERT_NE(main, nullptr) << program.answeredBoxes;
    ASSERT_TRUE(ChooseWithFile(program, main, IDM_MIXTPL_SAVE, "Save Mix Template File", plain,
                               [&] { return Exists(plain); }));
    // Opened: the console changes; saved again, the same bytes.
    ASSERT_TRUE(ChooseWithFile(program, main, IDM_MIXTPL_OPEN, "Open Mix Template File", shaped, {}));
    ASSERT_TRUE(ChooseWithFile(program, main, IDM_MIXTPL_SAVE, "Save Mix Template File", again,
                               [&] { return Exists(again); }));
    // The session saved with the template's console, then one Undo: the console before.
    PostMessageA(main, WM_COMMAND, IDM_SESSION_SAVE, 0);
    AnswerBoxesUntil(program, [] { return false; }, 3000);
    PostMessageA(main, WM_COMMAND, IDM_EDL_UNDO, 0);
    AnswerBoxesUntil(program, [] { return false; }, 3000);
    ASSERT_TRUE(ChooseWithFile(program, main, IDM_MIXTPL_SAVE, "Save Mix Template File", undone,
                               [&] { return Exists(undone); }));
    CloseProgram(program, main);
  }
  const std::string shapedBytes = ReadWholeFile(shaped), plainBytes = ReadWholeFile(plain);
  ASSERT_GT(shapedBytes.size(), 256u + 18240 + 1056);
  EXPECT_NE(shapedBytes, plainBytes);
  EXPECT_TRUE(ReadWholeFile(again) == shapedBytes) << "opened and saved again, the same file";
  EXPECT_TRUE(ReadWholeFile(undone) == plainBytes) << "one Undo brings the console back";

  // The saved session: its own timeline through the template's console.
  const std::vector<int32_t> want = ExpectedMix({{&a, 0, 250, 60}, {&b, 7000, 320, 300}});
  DrivenProgram program;
  PlaySongToEnd(&program, folder, song, device, int64_t(want.size()) * 2);
  ExpectDeviceFileHoldsMix(ReadWholeFile(device), want, want.size());
}
