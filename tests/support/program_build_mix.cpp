// The real program's main window and Build Mix as a test drives them (see
// program_build_mix.h).
#include "tests/support/program_build_mix.h"
#include <gtest/gtest.h>
#include "resources/resource_ids.h"
#include "tests/support/expected_mix.h"
#include "tests/support/test_paths.h"

// Drives the running program through its windows, from start-up through a play and Build Mix to
// the close. Each wait goes through AnswerBoxesUntil, which keeps answering the program's boxes
// while a condition is polled, so that a box cannot stall the test. PlayAndBuildSongAsExpected
// joins the steps and compares both results with the same samples.
HWND WaitForMainWindow(DrivenProgram& program) {
  HWND main = nullptr;
  AnswerBoxesUntil(
      program, [&] { return (main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", 0)) != nullptr; },
      60000);
  return main;
}

bool BuildThroughTheMenu(DrivenProgram& program, HWND main, const std::string& mix, uint32_t frames,
                         rendertest::WavContents* built) {
  HWND setup = nullptr;
  DWORD posted = 0;
  bool first = true;
  const bool shown = AnswerBoxesUntil(
      program,
      [&] {
        if ((setup = WaitForProgramWindow(program, "KELVARION_BUILDMIXSETUP", nullptr, 0)) != nullptr) return true;
        // Commands that arrive while the setup window is up are refused with a beep.
        if (first || GetTickCount() - posted >= 500) {
          first = false;
          posted = GetTickCount();
          PostMessageA(main, WM_COMMAND, IDM_BUILD_MIX_TO_FILES, 0);
        }
        return false;
      },
      60000);
  EXPECT_TRUE(shown) << program.answeredBoxes;
  if (!shown) return false;
  EXPECT_EQ(WindowTitle(setup), "Build mix setup");
  PressKey(setup, VK_RETURN);
  // A mix still being written may be unreadable or short, so the file is read again until it has
  // exactly the expected number of frames.
  const bool done =
      AnswerBoxesUntil(program, [&] { return rendertest::ReadWav(mix, built) && built->frames == frames; }, 60000);
  EXPECT_TRUE(done) << "no mix of " << frames << " frames in " << mix << "; boxes: " << program.answeredBoxes;
  return done;
}

void WaitForPlayedBytes(DrivenProgram& program, const std::string& deviceFile, int64_t minBytes,
                        const std::function<void(int64_t)>& whilePlaying) {
  int64_t now = -1;
  const bool played = AnswerBoxesUntil(
      program,
      [&] {
        now = FileByteCount(deviceFile);
        if (whilePlaying) whilePlaying(now);
        return now >= minBytes;
      },
      60000);
  EXPECT_TRUE(played) << "the play did not put " << minBytes << " bytes on the device: " << now << " in "
                      << deviceFile << "; boxes: " << program.answeredBoxes;
}

void CloseProgram(DrivenProgram& program, HWND main) {
  // Posted, so that the loop below is free to answer the save question the close may raise.
  PostMessageA(main, WM_CLOSE, 0, 0);
  AnswerBoxesUntil(program, [&] { return !program.Running(); }, 30000, 'N');
  EXPECT_EQ(program.WaitForExit(10000), 0);
}

void PlayAndBuildSongAsExpected(const std::string& folder, const std::string& song, const std::vector<int32_t>& want,
                                uint32_t frames) {
  const std::string device = AudioFilePath("out2.raw");
  // A device file left by an earlier run could already be long enough and end the wait for the
  // play too early.
  DeleteFileA(device.c_str());
  DrivenProgram program;
  ASSERT_TRUE(StartProgram(&program, folder, "\"" + song + "\" /p"));
  HWND main = WaitForMainWindow(program);
  ASSERT_NE(main, nullptr);
  // Build Mix, refused while the engine runs, is taken once the play has ended by itself.
  WaitForPlayedBytes(program, device, (int64_t)want.size() * 2);
  rendertest::WavContents built;
  const bool done = BuildThroughTheMenu(program, main, folder + "song_Mix.wav", frames, &built);
  // Closed before the comparisons, so that a mismatch that returns early does not skip the close.
  CloseProgram(program, main);
  ExpectDeviceFileHoldsMix(ReadWholeFile(device), want, want.size());
  if (!done) return;
  // Checked first, because the loop indexes both lists by the length of want.
  ASSERT_EQ(built.samples.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) ASSERT_EQ(built.samples[i], want[i]) << "sample " << i;
}
