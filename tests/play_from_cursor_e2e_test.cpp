// Play starts where the user put the MultiTrack cursor: the real Ostrevan.exe
// opens a session of one 60 s entry whose every frame tells its position,
// and in one run of the program the user moves the cursor in each of the
// ways the program offers (a ruler click, a row click, both also when the
// program takes them after the pointer has gone on, the arrow keys, Home,
// End, a locate point, the SMPTE entry popup, a Region's Tab in the Regions
// view, a double click on the entry, a snap to a zero crossing with Z), each
// time after a play has left the cursor elsewhere, and starts play
// with Space or the transport's Play button. Input is the user's own
// (SendInput at pixels computed from the program's skin and layout); what
// is checked is the device file: its first frame is the frame at the
// cursor, and the frames after it follow.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "editing/smpte_entry_popup.h"
#include "session/time_displays.h"
#include "session/edl_tables.h"
#include "session/region_table.h"
#include "session/session_records.h"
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
constexpr uint32_t kSamplesPerPixel = MtPointer::kSamplesPerPixel;   // the zoom of a session just opened
constexpr uint32_t kFrames = 60 * kRate;      // the entry on track 1, from 0
constexpr uint32_t kRegionBAt = 10 * kRate;   // Region B's entry on track 2 (not routed: silent)

// The running program: its MultiTrack window as the user's pointer sees it.
struct MultiTrackUser {
  DrivenProgram program;
  HWND main = nullptr;
  MtPointer mt;
  HWND ProgramWindowOfClass(const char* name, DWORD milliseconds) {
    HWND w = nullptr;
    AnswerBoxesUntil(program, [&] { return (w = WaitForProgramWindow(program, name, nullptr, 0)) && IsWindowVisible(w); },
                     milliseconds);
    return w;
  }
};

// What one play put on the device: the position of its first sounding frame
// (-1 none) and whether the frames from there on are the entry's frames in
// order (with only the silence Wine's device adds).
struct PlayedFrom {
  int64_t first = -1;
  size_t frames = 0;
  std::string mismatch;
};

PlayedFrom ReadPlayed(const std::string& played) {
  PlayedFrom r;
  const size_t n = played.size() / 4;
  size_t i = 0;
  const int16_t* s = reinterpret_cast<const int16_t*>(played.data());
  while (i < n && s[2 * i] == 0 && s[2 * i + 1] == 0) i++;
  if (i == n) return r;
  r.first = FramePositionOf(s[2 * i], s[2 * i + 1]);
  if (r.first < 0) {
    r.mismatch = "the first sounding frame is no frame of the entry";
    return r;
  }
  const WavFixture entry = PositionFile(kFrames);
  std::string want;
  for (size_t k = (size_t)r.first; k < kFrames; k++) {
    const int16_t f[2] = {(int16_t)entry.samples[2 * k], (int16_t)entry.samples[2 * k + 1]};
    want.append(reinterpret_cast<const char*>(f), 4);
  }
  const DeviceStreamMatch m = MatchDeviceStream(played.substr(i * 4), want, 4);
  r.frames = m.matchedBytes / 4;
  r.mismatch = m.mismatch;
  return r;
}

}  // namespace

TEST(PlayFromCursorE2E, EveryCursorMoveOfTheUserIsWherePlayStarts) {
  const std::string folder = MakeProgramFolder("play-from-cursor");
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2"));
  const std::string song = WriteOneTrackSong(folder, PositionFile(kFrames), [&] {
    // Region B of a short file, placed on track 2, which no output plays.
    WavFixture b = PatternFile(kRate, 5);
    ASSERT_TRUE(WriteWavFile(folder + "b.wav", b));
    int region = -1;
    ASSERT_EQ(AddRegion((folder + "b.wav").c_str(), "B", 0, b.frames, -1, &region), 0);
    ASSERT_EQ(GrowEdlTable(kTableMtEntries, 1, 0, 1), 0);
    MtEntry& e = EdlTables.mt[1][0];
    std::memset(&e, 0, sizeof e);
    e.kind = 3;
    e.region = region;
    e.start = e.insertStart = kRegionBAt;
    e.end = kRegionBAt + b.frames;
    e.variSpeed = e.offset = -1;
    EdlTables.mtCount[1] = 1;
    // The session's time mode: SMPTE, in which the time readout opens the SMPTE entry popup.
    SetTimeMode(kTimeModeSmpte);
  });
  ASSERT_FALSE(song.empty());
  const std::string device = AudioFilePath("out2.raw");

  MultiTrackUser user;
  ASSERT_TRUE(StartProgram(&user.program, folder, "\"" + song + "\""));
  user.mt.window = user.ProgramWindowOfClass("KELVARION_MULTITRACK", 90000);
  ASSERT_NE(user.mt.window, nullptr) << user.program.answeredBoxes;
  user.main = WaitForProgramWindow(user.program, "KELVARION_MAIN", "Ostrevan", 1000);
  ASSERT_NE(user.main, nullptr);
  ASSERT_EQ(LoadTestSkin(), kStartupOk);
  user.mt.layout = MeasureMtLayout(user.mt.window);
  const MtLayout& layout = user.mt.layout;
  ASSERT_GT(layout.clientRight - layout.timeAreaX, 400);
  // The whole entry is in view at the zoom a session opens with.
  ASSERT_LT(kFrames / kSamplesPerPixel, (uint32_t)(layout.clientRight - layout.timeAreaX));

  const MtPointer& mt = user.mt;
  const POINT playButton = mt.ButtonBar(181, 55), locate1 = mt.ButtonBar(312, 56), timeReadout = mt.ButtonBar(130, 22);
  // A click the program takes only after the pointer has gone on to `goneTo`;
  // where the cursor must be.
  auto clickTakenLate = [&](POINT at, POINT goneTo) {
    SuspendThread(user.program.process.hThread);
    ClickAt(mt.window, at);
    MovePointerTo(mt.window, goneTo);
    ResumeThread(user.program.process.hThread);
    return mt.PositionAt(at);
  };
  struct Move {
    const char* how;
    std::function<uint32_t()> move;   // moves the cursor; where it must be
    bool playButtonStarts = false;    // the transport's Play button instead of Space
    bool endsByItself = false;        // the play reaches the entry's end
  };
  const Move moves[] = {
      {"a click in the ruler 60% across",
       [&] {
         ClickAt(mt.window, mt.Ruler(0.6));
         return mt.PositionAt(mt.Ruler(0.6));
       }},
      {"Home, after the play left the cursor where it stopped, and the Play button",
       [&] {
         TypeKey(VK_HOME);
         return 0u;
       },
       true},
      {"a click in the track's row",
       [&] {
         ClickAt(mt.window, mt.FirstRow(0.3));
         return mt.PositionAt(mt.FirstRow(0.3));
       }},
      {"the same click again, after the play moved the cursor on",
       [&] {
         ClickAt(mt.window, mt.FirstRow(0.3));
         return mt.PositionAt(mt.FirstRow(0.3));
       }},
      // A busy program takes a click after the pointer has gone on: the
      // cursor goes where the button went down.
      {"a ruler click taken once the pointer has gone on",
       [&] { return clickTakenLate(mt.Ruler(0.7), mt.Ruler(0.05)); }},
      {"a row click taken once the pointer has gone on",
       [&] { return clickTakenLate(mt.FirstRow(0.45), mt.FirstRow(0.05)); }},
      // The entry's quietest frames lie where its left side restarts, every
      // 30,000 frames: Z snaps a cursor within 800 frames of one onto it.
      {"a row click 112 frames past a quiet frame, then Z",
       [&] {
         const POINT p = {layout.timeAreaX + 22, mt.FirstRow(0.3).y};
         EXPECT_EQ(mt.PositionAt(p), 90112u);
         ClickAt(mt.window, p);
         TypeKey('Z');
         return 90000u;
       }},
      {"a row click 768 frames before a quiet frame, then Z",
       [&] {
         const POINT p = {layout.timeAreaX + 117, mt.FirstRow(0.3).y};
         EXPECT_EQ(mt.PositionAt(p), 479232u);
         ClickAt(mt.window, p);
         TypeKey('Z');
         return 480000u;
       }},
      {"a ruler click, then Right three times and Left once",
       [&] {
         ClickAt(mt.window, mt.Ruler(0.4));
         for (WORD key : {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_LEFT}) TypeKey(key);
         return mt.PositionAt(mt.Ruler(0.4)) + 2 * kSamplesPerPixel;
       }},
      {"End, then Left twice",
       [&] {
         TypeKey(VK_END);
         TypeKey(VK_LEFT);
         TypeKey(VK_LEFT);
         return kFrames - 2 * kSamplesPerPixel;
       },
       false, true},
      {"locate point 1: stored with Shift at a ruler click, recalled after Home",
       [&] {
         TypeKey(VK_HOME);   // the view back at the start (End moved it)
         ClickAt(mt.window, mt.Ruler(0.2));
         // The program is busy while the user Shift-clicks and lets go of
         // Shift: it takes the click only afterwards, and the click's Shift
         // still stores the point.
         SuspendThread(user.program.process.hThread);
         ClickAt(mt.window, locate1, {VK_SHIFT});
         ResumeThread(user.program.process.hThread);
         TypeKey(VK_HOME);
         ClickAt(mt.window, locate1);
         return mt.PositionAt(mt.Ruler(0.2));
       }},
      {"the SMPTE entry popup of the time readout: 00:00:30:00",
       [&] {
         ClickAt(mt.window, timeReadout);
         HWND popup = user.ProgramWindowOfClass("KELVARION_USERINPUTSMPTE", 10000);
         EXPECT_NE(popup, nullptr) << "no SMPTE entry popup";
         if (!popup) return 0u;
         const RECT clear = SmpteZoneRect(kSmpteZoneClear), seconds = SmpteFieldBox(kSmpteFieldSeconds);
         ClickAt(popup, {(clear.left + clear.right) / 2, (clear.top + clear.bottom) / 2});
         // The lower left of a field types into it; two digits go on to the next field,
         // and the last one accepts.
         ClickAt(popup, {seconds.left + 4, seconds.bottom - 4});
         Sleep(300);
         for (WORD key : {'3', '0', '0', '0', '0', '0'}) TypeKey(key);
         for (int i = 0; i < 50 && IsWindow(popup); i++) Sleep(100);
         EXPECT_FALSE(IsWindow(popup)) << "the popup was not accepted";
         return 30 * kRate;
       }},
      {"Tab on Region B in the Regions view",
       [&] {
         HWND regions = WaitForProgramWindow(user.program, "KELVARION_REGIONS", nullptr, 1000);
         EXPECT_NE(regions, nullptr);
         if (!regions) return 0u;
         // The harness's screen is 1024 pixels high and the view's place lies
         // below it: the user would have a larger screen.
         SetWindowPos(regions, HWND_TOP, 200, 660, 400, 300, SWP_SHOWWINDOW);
         Sleep(500);
         HWND list = FindWindowExA(regions, nullptr, "ListBox", nullptr);
         EXPECT_NE(list, nullptr);
         if (!list) return 0u;
         ClickAt(list, {20, 6});   // the first Region, A
         TypeKey(VK_DOWN);         // B
         TypeKey(VK_TAB);
         return kRegionBAt;
       }},
      {"a double click on the entry while another view has the focus",
       [&] {
         DoubleClickAt(mt.window, mt.FirstRow(0.15));
         return mt.PositionAt(mt.FirstRow(0.15));
       }},
  };

  for (const Move& m : moves) {
    SCOPED_TRACE(m.how);
    mt.Focus();
    const uint32_t cursor = m.move();
    Sleep(300);
    // Half a second of play, then Space stops it (or the entry's end does).
    const PlayedFrom played = ReadPlayed(PlayThenStop(user.program, mt, device, m.endsByItself ? 1 : kRate * 2,
                                                      m.playButtonStarts ? &playButton : nullptr, m.endsByItself));
    EXPECT_EQ(played.first, (int64_t)cursor) << "boxes: " << user.program.answeredBoxes;
    EXPECT_EQ(played.mismatch, "");
    EXPECT_GE(played.frames, m.endsByItself ? 2 * kSamplesPerPixel : 4096u);
    if (played.first != (int64_t)cursor) SaveScreenshot("wrong-start");
  }

  // The locate point stored with Shift changed the session.
  PostMessageA(user.main, WM_CLOSE, 0, 0);
  AnswerBoxesUntil(user.program, [&] { return !user.program.Running(); }, 60000, {kUpdateAtExitBox}, 'N');
  EXPECT_EQ(user.program.WaitForExit(10000), 0);
}
