// The same play started again and again in one running program, with the
// default device buffers (four of 1,024 frames): the real Ostrevan.exe
// opens a 3 s session of two tracks as "song.edl /p", and once that play
// has ended by itself the user starts it again, each time just after
// closing the About box (whose close hands the focus back and restacks the
// views while the play starts), with Space or the Play button. Every play must reach the
// sequence end: the device file of each holds the whole mix, in order.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "resources/resource_ids.h"
#include "tests/support/expected_mix.h"
#include "tests/support/play_song.h"
#include "tests/support/program_driver.h"
#include "tests/support/program_menus.h"
#include "tests/support/queue_rounds.h"
#include "tests/support/real_input.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_test_setup.h"
#include "tests/support/wav_fixtures.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr int kPlays = 20;

// The texts of the program's message popups on screen now (the overrun
// popup among them), for failure messages.
std::string PopupTexts(const DrivenProgram& program) {
  std::string texts;
  for (HWND popup : ProgramWindows(program))
    if (IsWindowVisible(popup) && WindowClass(popup) == "KELVARION_MESSAGE") texts += StaticTexts(popup) + "\n";
  return texts;
}

// Info > About, then the key that closes the box, until the box is gone;
// false when it never showed or never went.
bool ShowAndCloseAboutBox(DrivenProgram& program, HWND main) {
  PostMessageA(main, WM_COMMAND, IDM_ABOUT, 0);
  HWND about = nullptr;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 30000 && !about; Sleep(20)) {
    about = WaitForProgramWindow(program, "KELVARION_MESSAGE", "About", 0);
    if (about && !IsWindowVisible(about)) about = nullptr;
  }
  if (!about) return false;
  TypeKey(VK_RETURN);
  for (DWORD start = GetTickCount(); GetTickCount() - start < 30000 && IsWindow(about);) Sleep(1);
  return !IsWindow(about);
}

}  // namespace

TEST(PlayAgainE2E, TwentyPlaysInARowEachReachTheSequenceEnd) {
  // Track 1 from the start, track 2 a second later, 2 s each: 3 s in all.
  const uint32_t kFrames = 2 * kRate, kLate = kRate;
  const WavFixture a = PatternFile(kFrames, 2), b = PatternFile(kFrames, 9);
  const std::vector<int32_t> mix = ExpectedMix({{&a, 0, 320, 160, {}}, {&b, kLate, 320, 160, {}}});
  std::string want;
  for (int32_t s : mix) {
    const int16_t v = (int16_t)s;
    want.append(reinterpret_cast<const char*>(&v), 2);
  }

  const std::string folder = MakeProgramFolder("play-again");
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2", [](Preferences& p) {
    // The buffers a new user has: the defaults.
    Preferences defaults;
    SetPreferencesDefaults(&defaults);
    p.outputBufferSize = defaults.outputBufferSize;
    p.outputPreloadCount = defaults.outputPreloadCount;
  }));
  const std::string song = WritePlaySong(folder, a, b, kLate, [] {});
  ASSERT_FALSE(song.empty());
  const std::string device = AudioFilePath("out2.raw");
  DeleteFileA(device.c_str());

  DrivenProgram program;
  ASSERT_TRUE(StartProgram(&program, folder, "\"" + song + "\" /p"));
  MtPointer mt;
  AnswerBoxesUntil(program, [&] {
    return (mt.window = WaitForProgramWindow(program, "KELVARION_MULTITRACK", nullptr, 0)) && IsWindowVisible(mt.window);
  }, kProgramStartMs);
  ASSERT_NE(mt.window, nullptr) << program.answeredBoxes;
  HWND main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", 1000);
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(LoadTestSkin(), kStartupOk);
  mt.layout = MeasureMtLayout(mt.window);
  const POINT playButton = mt.ButtonBar(181, 55);

  int whole = 0;
  std::string failures;
  for (int play = 0; play < kPlays; play++) {
    if (play > 0) {
      // The last play left the cursor at the sequence end: Home.
      mt.Focus();
      TypeKey(VK_HOME);
      ASSERT_TRUE(RoundThroughTheQueue(program, main));
      DeleteFileA(device.c_str());
      ASSERT_TRUE(ShowAndCloseAboutBox(program, main)) << "play " << play << ": the About box did not come and go";
      // At once: Space in the MultiTrack (the box leaves the keyboard focus
      // with the main window, so the key is given to the view), or a click
      // on its Play button.
      if (play % 2) PressKey(mt.window, VK_SPACE);
      else ClickAt(mt.window, playButton);
    }
    // Started: the device has the first frames; over: the Play button is up.
    std::string popups;
    const bool started = AnswerBoxesUntil(program, [&] {
      popups += PopupTexts(program);
      return FileByteCount(device) > 0;
    }, kProgramStartMs);
    ASSERT_TRUE(started) << "play " << play << " did not start; boxes: " << program.answeredBoxes;
    ASSERT_TRUE(WaitForMtPlayButtonUp(program, mt, 60000)) << "play " << play << " did not end";
    popups += PopupTexts(program);
    const DeviceStreamMatch m = MatchDeviceStream(ReadWholeFile(device), want, 4);
    if (m.matchedBytes == want.size() && m.silenceAfter) {
      whole++;
    } else {
      failures += "play " + std::to_string(play) + ": " + std::to_string(m.matchedBytes / 4) + " of " +
                  std::to_string(want.size() / 4) + " frames" + (m.mismatch.empty() ? "" : ", " + m.mismatch) +
                  (popups.empty() ? "" : "; popup: " + popups) + "\n";
    }
  }
  EXPECT_EQ(whole, kPlays) << failures << "boxes: " << program.answeredBoxes;

  CloseProgramAnsweringNo(program, main);
}
