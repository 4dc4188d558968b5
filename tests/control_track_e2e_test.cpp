// The Control Track in the real Ostrevan.exe: a session of one 60 s entry
// whose every frame tells its position holds a "Stop Playback / Cue Next"
// cue at 0.5 s. The user opens View > Control Track (the view shows the
// cue), presses End (the cursor to the end of the entry), Q (the command
// entry popup for a cue location at the cursor, taken with Enter: the list
// shows the new cue), Home and Space: the play stops at the stop cue, which
// cues the next cue location (the cursor goes to the new cue); Save And
// Update Session writes both cues, and the cursor, into the file.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include "editing/control_track.h"
#include "editing/editing_services.h"
#include "resources/resource_ids.h"
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "session/edl_tables.h"
#include "tests/support/expected_mix.h"
#include "tests/support/play_song.h"
#include "tests/support/program_driver.h"
#include "tests/support/screenshots.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrames = 60 * kRate;
constexpr SamplePosition kStopAt = kRate / 2, kCursorAt = kFrames;   // End: the end of the entry

// The highest frame position the device file holds (-1 none).
int64_t LastPlayedPosition(const std::string& played) {
  const int16_t* s = reinterpret_cast<const int16_t*>(played.data());
  int64_t last = -1;
  for (size_t i = 0; i < played.size() / 4; i++) {
    const int64_t p = FramePositionOf(s[2 * i], s[2 * i + 1]);
    if (p > last) last = p;
  }
  return last;
}

}  // namespace

TEST(ControlTrackE2E, QAddsACueAtTheCursorAndAStopCueStopsThePlayAndCuesIt) {
  const std::string folder = MakeProgramFolder("control-track");
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2", [](Preferences& p) { p.returnToStart = 0; }));
  const std::string song = WriteOneTrackSong(folder, PositionFile(kFrames), [] {
    MtCursor = kStopAt;
    AddControlTrackEntry(kCtStopCueNext, 1);
    MtCursor = 0;
  });
  ASSERT_FALSE(song.empty());
  const std::string device = AudioFilePath("out2.raw");
  DeleteFileA(device.c_str());

  DrivenProgram program;
  ASSERT_TRUE(StartProgram(&program, folder, "\"" + song + "\""));
  HWND mt = nullptr;
  ASSERT_TRUE(AnswerBoxesUntil(
      program, [&] { return (mt = WaitForProgramWindow(program, "KELVARION_MULTITRACK", nullptr, 0)) && IsWindowVisible(mt); },
      90000))
      << program.answeredBoxes;
  HWND main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", 1000);
  ASSERT_NE(main, nullptr);
  const std::string recent = folder + "Configuration\\RecentSessionList.ini";
  ASSERT_TRUE(AnswerBoxesUntil(program, [&] { return ReadWholeFile(recent).find(song) != std::string::npos; }, 30000));

  // View > Control Track: the view and its list, the session's cue and "[End Of List]".
  PostMessageA(main, WM_COMMAND, IDM_VIEW_CONTROL_TRACK, 0);
  HWND view = nullptr, list = nullptr;
  EXPECT_TRUE(AnswerBoxesUntil(program, [&] {
    view = WaitForProgramWindow(program, "KELVARION_CTRLTRACK", nullptr, 0);
    list = view ? FindWindowExA(view, nullptr, "ListBox", nullptr) : nullptr;
    return view && IsWindowVisible(view) && list;
  }, 20000)) << "the Control Track view did not show";
  auto lines = [&] { return list ? static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)) : -1; };
  EXPECT_EQ(lines(), 2);
  SaveScreenshot("control-track-view");

  PressKey(mt, VK_END);
  PressKey(mt, 'Q');
  // Q opens the command entry popup; Enter takes the cue as it is.
  HWND popup = nullptr;
  EXPECT_TRUE(AnswerBoxesUntil(program, [&] {
    popup = WaitForProgramWindow(program, "KELVARION_USERINPUTCTRLTRACK", nullptr, 0);
    return popup && IsWindowVisible(popup);
  }, 20000)) << "Q showed no command entry popup";
  if (popup) {
    Sleep(300);
    SaveScreenshot("control-track-popup");
    PressKey(popup, VK_RETURN);
  }
  EXPECT_TRUE(AnswerBoxesUntil(program, [&] { return lines() == 3; }, 20000)) << "the list does not show the new cue";
  PressKey(mt, VK_HOME);
  PressKey(mt, VK_SPACE);
  // The play reaches the device and ends by itself, at the stop cue.
  EXPECT_TRUE(AnswerBoxesUntil(program, [&] { return ReadWholeFile(device).size() > 4 * kStopAt; }, 30000))
      << "nothing played";
  std::string played;
  AnswerBoxesUntil(program, [&] {
    const std::string now = ReadWholeFile(device);
    const bool still = now.size() == played.size() && !now.empty();
    played = now;
    Sleep(500);
    return still;
  }, 30000);
  const int64_t last = LastPlayedPosition(played);
  EXPECT_GE(last, static_cast<int64_t>(kStopAt) - 4410);
  // What the device buffers held beyond the stop is played out: a few seconds at most.
  EXPECT_LT(last, static_cast<int64_t>(kStopAt) + 4 * kRate) << "the play went on past the stop cue";

  // Saved: both cues, and the cursor at the cued location.
  // Spoilt first, so that only the program's save can mend it.
  ASSERT_TRUE(WriteWholeFile(song, "x"));
  PostMessageA(main, WM_COMMAND, 40024, 0);
  std::string saved = "x";
  EXPECT_TRUE(AnswerBoxesUntil(program, [&] {
    const std::string now = ReadWholeFile(song);
    const bool done = now.size() > 1000 && now == saved;
    saved = now;
    Sleep(300);
    return done;
  }, 30000)) << "not saved";
  PostMessageA(main, WM_CLOSE, 0, 0);
  AnswerBoxesUntil(program, [&] { return !program.Running(); }, 20000);
  EXPECT_EQ(program.WaitForExit(10000), 0);

  PrepareSessionProcess();
  ResetSessionTables();
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(OpenSessionFile(song.c_str(), 0), 0) << boxes.Last();
  }
  ASSERT_EQ(EdlTables.cueCount, 2);
  EXPECT_EQ(EdlTables.cues[0].command, kCtStopCueNext);
  EXPECT_EQ(EdlTables.cues[0].position, kStopAt);
  EXPECT_EQ(EdlTables.cues[1].command, kCtCueLocation);
  EXPECT_EQ(EdlTables.cues[1].position, kCursorAt) << "Q adds the cue at the cursor";
  EXPECT_STREQ(EdlTables.cues[1].name, "Cue Location");
  ASSERT_GT(saved.size(), 4u * (kEdlWordCursor + 1));
  EXPECT_EQ(static_cast<SamplePosition>(ReadLeInt32(reinterpret_cast<const uint8_t*>(saved.data()) + 4 * kEdlWordCursor)),
            kCursorAt)
      << "the stop cued the next cue location";
  CloseSoundFileHandles();
}
