// The real Ostrevan.exe and its Mixer > Mix Template menu: the console of one
// session saved as a template, opened in another session (which keeps its
// timeline), saved again byte for byte, taken back by one Undo; the session
// saved with the template's console plays ("song.edl /p") its timeline
// through that console.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "mixer/mixer_params.h"
#include "resources/resource_ids.h"
#include "tests/support/expected_mix.h"
#include "tests/support/play_song.h"
#include "tests/support/program_menus.h"
#include "tests/support/render_session.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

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
    HWND main = StartProgramWithSession(&program, folder, otherSong);
    ASSERT_NE(main, nullptr) << program.answeredBoxes;
    ASSERT_TRUE(ChooseCommandWithFile(program, main, IDM_MIXTPL_SAVE, "Save Mix Template File", shaped,
                               [&] { return Exists(shaped); }))
        << program.answeredBoxes;
    CloseProgramAnsweringNo(program, main);
  }
  {
    DrivenProgram program;
    HWND main = StartProgramWithSession(&program, folder, song);
    ASSERT_NE(main, nullptr) << program.answeredBoxes;
    ASSERT_TRUE(ChooseCommandWithFile(program, main, IDM_MIXTPL_SAVE, "Save Mix Template File", plain,
                               [&] { return Exists(plain); }));
    // Opened: the console changes; saved again, the same bytes.
    ASSERT_TRUE(ChooseCommandWithFile(program, main, IDM_MIXTPL_OPEN, "Open Mix Template File", shaped));
    ASSERT_TRUE(ChooseCommandWithFile(program, main, IDM_MIXTPL_SAVE, "Save Mix Template File", again,
                               [&] { return Exists(again); }));
    // The session saved with the template's console, then one Undo: the console before.
    PostMessageA(main, WM_COMMAND, IDM_SESSION_SAVE, 0);
    AnswerBoxesUntil(program, [] { return false; }, 3000);
    PostMessageA(main, WM_COMMAND, IDM_EDL_UNDO, 0);
    AnswerBoxesUntil(program, [] { return false; }, 3000, {"WARNING!: Undo Last EDL Change?"});
    ASSERT_TRUE(ChooseCommandWithFile(program, main, IDM_MIXTPL_SAVE, "Save Mix Template File", undone,
                               [&] { return Exists(undone); }));
    CloseProgramAnsweringNo(program, main);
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
