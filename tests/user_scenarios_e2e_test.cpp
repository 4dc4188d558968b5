// A user's basic path through the real Ostrevan.exe, every step checked by
// what the user would see or hear: the program starts and is left alone a
// while; File > Open Session opens a session of one compressed and
// equalised track; a click in the ruler and Space play from the click (the
// device file against the strip computed here, EQ before dynamics); the
// Mixer menu's "Eq / Dyn Signal Flow" puts input 1's dynamics before its EQ
// and the next play sounds so; Build Mix writes the whole mix in that order;
// the MultiTrack's return-to-start switch makes the next play start where
// the last one did; the preferences are saved as the default; the program
// closes, saving the session, with exit code 0; started again with the
// session it plays with the saved routing and return-to-start, and closes
// again with exit code 0. Input is the user's own (SendInput at pixels
// computed from the program's skin).
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "resources/resource_ids.h"
#include "shell/shell_state.h"
#include "tests/support/expected_mix.h"
#include "tests/support/play_song.h"
#include "tests/support/program_driver.h"
#include "tests/support/real_input.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_test_setup.h"
#include "tests/support/wav_fixtures.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrames = 20 * kRate;
constexpr uint32_t kEngineBlock = 4096;   // the engine block of the preferences' 4096-frame device buffers

// Track 1's strip: a 4:1 compressor at -20 dB (5 ms attack, 100 ms release)
// and EQ band 3 +6 dB at 1 kHz over an octave, in one order or the other,
// from the start of a run.
void Strip(std::vector<AudioFrame>& v, bool dynamicsFirst) {
  ReferenceEqSection band = ReferencePeakingSection(1000, 1.0, 6.0, kRate);
  const ReferenceCompressor compressor = {240, 768, 5, 100};
  if (!dynamicsFirst) RunReferenceSection(band, v);
  RunReferenceCompressor(compressor, v, kEngineBlock, kRate);
  if (dynamicsFirst) RunReferenceSection(band, v);
}
void SetStripConsole() {
  int32_t* c = MixerParams.staticMix[0];
  c[kInCompOn] = 1;
  c[kInCompRatio] = 3;        // "4"
  c[kInCompThreshold] = 240;  // -20 dB
  c[kInCompAttack] = 5;       // 5 ms
  c[kInCompRelease] = 10;     // 100 ms
  c[kInEqInSw] = 1;
  for (int gain = kInEq5Gain; gain <= kInEq1Gain; gain += 3) c[gain] = 30;
  c[kInEq5Gain + 6] = 42;     // band 3: +6 dB
  c[kInEq5Q + 6] = 9;         // 1 octave
  c[kInEq5Freq + 6] = 103;    // 1000 Hz
}

// What a run from `from` must put on the device: the file from there
// through the strip, at 0 dB and centre.
std::vector<int32_t> MixFrom(const WavFixture& file, uint32_t from, bool dynamicsFirst) {
  WavFixture rest = file;
  rest.frames = file.frames - from;
  rest.samples.assign(file.samples.begin() + 2 * (size_t)from, file.samples.end());
  return ExpectedMix({{&rest, 0, 320, 160, [=](std::vector<AudioFrame>& v) { Strip(v, dynamicsFirst); }}});
}

// The running program as its user sees it.
struct User {
  DrivenProgram program;
  HWND main = nullptr;
  MtPointer mt;

  bool Start(const std::string& folder, const std::string& arguments) {
    if (!StartProgram(&program, folder, arguments)) return false;
    HWND w = nullptr;
    AnswerBoxesUntil(program,
                     [&] { return (w = WaitForProgramWindow(program, "KELVARION_MULTITRACK", nullptr, 0)) && IsWindowVisible(w); },
                     90000);
    main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", 1000);
    mt.window = w;
    if (!w || !main) return false;
    mt.layout = MeasureMtLayout(w);
    return true;
  }
  // A command of the main menu as the user chooses it: the main window is
  // activated (as a click on its menu bar does), then the command arrives.
  void Choose(UINT id) {
    BringToFront(main);
    Sleep(200);
    PostMessageA(main, WM_COMMAND, id, 0);
  }
  // Waits for a visible popup menu, answering the program's boxes meanwhile.
  bool WaitForPopupMenu() {
    return AnswerBoxesUntil(program, [] {
      HWND m = FindWindowA("#32768", nullptr);
      return m && IsWindowVisible(m);
    }, 10000);
  }
  // Closes the program as the title bar's close does, answering the boxes
  // it expects (the save question) with `answer`; the exit code (-1 when it
  // did not end).
  long Close(WORD answer, const ExpectedBoxes& expected = {}) {
    PostMessageA(main, WM_CLOSE, 0, 0);
    AnswerBoxesUntil(program, [&] { return !program.Running(); }, 90000, expected, answer);
    return program.WaitForExit(10000);
  }
};

// The device file holds the mix `want` from its start, in order (at least
// two engine blocks of it).
void ExpectPlayed(const std::string& played, const std::vector<int32_t>& want, const char* what) {
  SCOPED_TRACE(what);
  ExpectDeviceFileHoldsMix(played, want, 2 * 2 * kEngineBlock);
}

}  // namespace

TEST(UserScenariosE2E, OpenPlayFromAClickHearARoutingChangeBuildMixCloseAndStartAgain) {
  const std::string folder = MakeProgramFolder("user-scenario");
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2"));
  const WavFixture square = SquareFile(kFrames, 6000);
  const std::string song = WriteOneTrackSong(folder, square, SetStripConsole);
  ASSERT_FALSE(song.empty());
  const std::string device = AudioFilePath("out2.raw");
  ASSERT_EQ(LoadTestSkin(), kStartupOk);

  User user;
  ASSERT_TRUE(user.Start(folder, "")) << user.program.answeredBoxes;
  // Left alone a while, as a user reads the screen (a close after a few
  // seconds of running once hung).
  AnswerBoxesUntil(user.program, [] { return false; }, 8000);

  // File > Open Session, the dialog answered with the session's path.
  user.Choose(IDM_SESSION_OPEN);
  HWND dialog = WaitForVisibleWindow("Open Session File", 15000);
  ASSERT_NE(dialog, nullptr) << "no session dialog; boxes: " << user.program.answeredBoxes;
  TypeFileNameAndOk(dialog, song);
  AnswerBoxesUntil(user.program, [] { return false; }, 3000);

  // A click in the ruler, Space: the run starts at the click, EQ before dynamics.
  const POINT at = user.mt.Ruler(0.1);
  const uint32_t from = user.mt.PositionAt(at);
  ASSERT_LT(from + kRate, kFrames);
  user.mt.Focus();
  ClickAt(user.mt.window, at);
  ExpectPlayed(PlayThenStop(user.program, user.mt, device, kRate * 4), MixFrom(square, from, false),
               "the first play, from the click");

  // Mixer > Eq / Dyn Signal Flow: [Input 01] checked, then the menu closed.
  user.Choose(IDM_MIXER_DYN_ROUTING);
  ASSERT_TRUE(user.WaitForPopupMenu()) << "no signal-flow menu";
  for (WORD key : {VK_DOWN, VK_DOWN, VK_RETURN}) TypeKey(key);   // the title, then input 1 (past the separator)
  Sleep(500);
  ASSERT_TRUE(user.WaitForPopupMenu()) << "the signal-flow menu did not open again";
  TypeKey(VK_ESCAPE);
  Sleep(500);

  // The same click and Space: now dynamics before EQ.
  user.mt.Focus();
  ClickAt(user.mt.window, at);
  ExpectPlayed(PlayThenStop(user.program, user.mt, device, kRate * 4), MixFrom(square, from, true),
               "after \"Dyn Routed Before Eq\"");

  // Process/MixDown > Build Mix To New SoundFile(s), the setup window confirmed.
  const std::string mix = folder + "song_Mix.wav";
  user.Choose(IDM_BUILD_MIX_TO_FILES);
  HWND setup = nullptr;
  ASSERT_TRUE(AnswerBoxesUntil(user.program, [&] {
    return (setup = WaitForProgramWindow(user.program, "KELVARION_BUILDMIXSETUP", nullptr, 0)) && IsWindowVisible(setup);
  }, 15000)) << "no Build Mix setup window";
  BringToFront(setup);
  TypeKey(VK_RETURN);
  int64_t last = -1;
  DWORD stableSince = GetTickCount();
  EXPECT_TRUE(AnswerBoxesUntil(user.program, [&] {
    const int64_t now = FileByteCount(mix);
    if (now != last) {
      last = now;
      stableSince = GetTickCount();
    }
    return now >= 44 + 4 * (int64_t)kFrames && GetTickCount() - stableSince >= 2000;
  }, 60000)) << "no mix file " << mix << "; boxes: " << user.program.answeredBoxes;
  {
    const std::string bytes = ReadWholeFile(mix);
    ASSERT_GE(bytes.size(), 44u + 4 * (size_t)kFrames);
    const std::vector<int32_t> want = MixFrom(square, 0, true);
    const int16_t* s = reinterpret_cast<const int16_t*>(bytes.data() + 44);
    size_t i = 0;
    while (i < 2 * (size_t)kFrames && s[i] == want[i]) i++;
    EXPECT_EQ(i, 2 * (size_t)kFrames) << "the mix file leaves the strip computed here at frame " << i / 2;
  }

  // The return-to-start switch: the second Space plays from where the first did.
  const POINT later = user.mt.Ruler(0.2);
  const uint32_t laterFrom = user.mt.PositionAt(later);
  user.mt.Focus();
  ClickAt(user.mt.window, user.mt.ButtonBar(280, 55));
  ClickAt(user.mt.window, later);
  PlayThenStop(user.program, user.mt, device, kRate * 4);
  ExpectPlayed(PlayThenStop(user.program, user.mt, device, kRate * 4), MixFrom(square, laterFrom, true),
               "the play after a play with return-to-start on");

  // File > Preferences File > Save Default, the question answered OK.
  const std::string preferences = folder + "Kelvarion.prf";
  const std::string before = ReadWholeFile(preferences);
  user.Choose(IDM_PREFS_SAVE_DEFAULT);
  EXPECT_TRUE(AnswerBoxesUntil(user.program, [&] { return ReadWholeFile(preferences) != before; }, 15000,
                               {"NOTICE!: Save Current Preference Settings As The Default?"}))
      << "the default preferences were not saved; boxes: " << user.program.answeredBoxes;

  // Closing: the session, modified by the routing change, is saved (Yes);
  // the program ends cleanly.
  SaveScreenshot("scenario-before-close");
  EXPECT_EQ(user.Close('Y', {kUpdateAtExitBox}), 0) << "boxes: " << user.program.answeredBoxes;
  EXPECT_NE(user.program.answeredBoxes.find(kUpdateAtExitBox), std::string::npos)
      << "the changed session was not offered for saving; boxes: " << user.program.answeredBoxes;

  // Started again with the saved session: the saved routing, the saved
  // return-to-start; and closed again.
  User again;
  ASSERT_TRUE(again.Start(folder, "\"" + song + "\"")) << again.program.answeredBoxes;
  AnswerBoxesUntil(again.program, [] { return false; }, 3000);
  again.mt.Focus();
  ClickAt(again.mt.window, later);
  ExpectPlayed(PlayThenStop(again.program, again.mt, device, kRate * 4), MixFrom(square, laterFrom, true),
               "the first play after the new start");
  ExpectPlayed(PlayThenStop(again.program, again.mt, device, kRate * 4), MixFrom(square, laterFrom, true),
               "the second play after the new start");
  EXPECT_EQ(again.Close('N'), 0) << "boxes: " << again.program.answeredBoxes;
}

// A modal popup keeps the views from the user's keys: with Build Mix's
// setup window open, a command from the main menu (refused with a beep)
// and then Space start no play; once the popup is cancelled, Space plays.
TEST(UserScenariosE2E, UnderAModalPopupAMenuCommandAndSpaceStartNoPlay) {
  const std::string folder = MakeProgramFolder("modal-space");
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2"));
  const std::string song = WriteOneTrackSong(folder, SquareFile(kFrames, 6000), {});
  ASSERT_FALSE(song.empty());
  const std::string device = AudioFilePath("out2.raw");
  ASSERT_EQ(LoadTestSkin(), kStartupOk);

  User user;
  ASSERT_TRUE(user.Start(folder, "\"" + song + "\"")) << user.program.answeredBoxes;
  AnswerBoxesUntil(user.program, [] { return false; }, 3000);
  user.mt.Focus();

  user.Choose(IDM_BUILD_MIX_TO_FILES);
  HWND setup = nullptr;
  ASSERT_TRUE(AnswerBoxesUntil(user.program, [&] {
    return (setup = WaitForProgramWindow(user.program, "KELVARION_BUILDMIXSETUP", nullptr, 0)) && IsWindowVisible(setup);
  }, 15000)) << "no Build Mix setup window";
  DeleteFileA(device.c_str());
  user.Choose(IDM_SNAP_TO_GRID);
  Sleep(500);
  TypeKey(VK_SPACE);
  AnswerBoxesUntil(user.program, [] { return false; }, 4000);
  EXPECT_LE(FileByteCount(device), 0) << "Space played behind the modal popup";
  EXPECT_TRUE(IsWindow(setup)) << "the popup went away";

  BringToFront(setup);
  TypeKey(VK_ESCAPE);
  EXPECT_TRUE(AnswerBoxesUntil(user.program, [&] { return !IsWindow(setup); }, 10000)) << "Escape left the popup open";
  EXPECT_GE(PlayThenStop(user.program, user.mt, device, 4 * kRate).size(), 4u * kRate)
      << "Space did not play after the popup closed";
  EXPECT_EQ(user.Close('N'), 0) << "boxes: " << user.program.answeredBoxes;
}
