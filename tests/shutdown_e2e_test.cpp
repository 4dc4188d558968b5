// The real Ostrevan.exe started as a user starts it, left running for some
// seconds and then closed: by the window's close (WM_CLOSE), by File > Exit,
// and by a close that reaches the hidden MainAlt window (a tool that closes
// the program's windows by class finds it first); with nothing open, with a
// popup menu open, with a session open, after a play and during a play. Each close must end the
// process with code 0 well within a minute, leave no window behind and write
// no preferences (only the user's save writes them). A close while a modal
// setup popup is open is refused and the program stays usable.
//
// The cases run side by side in five lanes (tests/support/side_by_side.h),
// each case with its own program instance in its own folder: the file takes
// about as long as its longest lane, some 30 s of the program's runs.
#include <gtest/gtest.h>
#include <windows.h>
#include <ostream>
#include <string>
#include "resources/resource_ids.h"
#include "tests/support/play_song.h"
#include "tests/support/program_driver.h"
#include "tests/support/side_by_side.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

// How long a close may take on a loaded two-core machine; a normal close
// takes a second or two.
constexpr DWORD kCloseBoundMs = 60000;
// How long the program runs before it is closed: a user looks around first.
constexpr DWORD kRunBeforeCloseMs = 8000;

enum class CloseBy { kWindowClose, kFileExit, kMainAltClose };
enum class State { kNothingOpen, kSessionOpen, kAfterPlay, kDuringPlay, kPopupMenuOpen };

// The session cases name the ALSA file device their preferences play on. The
// cases run side by side in lanes, one lane per device, each lane's cases in
// turn: a case that plays has its device to itself.
struct CloseCase {
  const char* name;
  CloseBy how;
  State state;
  const char* device;   // the ALSA file PCM, null for no session
};
void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

// The session cases other than kSessionOpen start with "/p" and play.
bool Plays(const CloseCase& c) { return c.state != State::kNothingOpen && c.state != State::kSessionOpen; }
std::string DeviceFile(const CloseCase& c) { return AudioFilePath((std::string(c.device) + ".raw").c_str()); }

// A started program: its folder, the default preferences file from before
// the start (empty when there was none), its main window and when it started.
struct Started {
  std::string folder;
  std::string prefsBefore;   // the default preferences file before the start, empty when none
  std::string deviceFile;    // the device file a play case watches, empty for the others
  HWND main = nullptr;
  DWORD startedAt = 0;
};

// Starts the program of s->folder with the arguments and waits, answering
// its boxes, until its start-up has finished: the main window and the
// MultiTrack view show (the start-up layout is recalled after the devices
// are opened, whose warnings come before it), the first-run tips have been
// answered when there is no default preferences file, and no box is left.
void StartAndAnswerBoxes(DrivenProgram* program, const std::string& arguments, Started* s) {
  const bool firstRun = GetFileAttributesA((s->folder + "Kelvarion.prf").c_str()) == INVALID_FILE_ATTRIBUTES;
  if (!s->deviceFile.empty()) DeleteFileA(s->deviceFile.c_str());
  s->startedAt = GetTickCount();
  ASSERT_TRUE(StartProgram(program, s->folder, arguments));
  ASSERT_TRUE(AnswerBoxesUntil(
      *program,
      [&] {
        // One look at the program's windows a round (a look costs a call
        // to the Wine server for every window of every program running).
        s->main = nullptr;
        HWND multiTrack = nullptr;
        bool tipsShown = false;
        for (HWND w : ProgramWindows(*program)) {
          const std::string cls = WindowClass(w), title = WindowTitle(w);
          if (!s->main && cls == "KELVARION_MAIN" && title == "Ostrevan") s->main = w;
          if (!multiTrack && cls == "KELVARION_MULTITRACK") multiTrack = w;
          tipsShown = tipsShown || title == "WELCOME";
        }
        const bool tipsAnswered = !firstRun || program->answeredBoxes.find("WELCOME: ") != std::string::npos;
        return s->main && IsWindowVisible(s->main) && multiTrack && IsWindowVisible(multiTrack) && tipsAnswered &&
               !tipsShown;
      },
      90000))
      << program->answeredBoxes;
}

// The program of a fresh folder started as the case needs it: with no
// arguments, with a session named, or with a session and "/p". The session
// cases have default preferences that play on the case's device and a song
// of songFrames frames.
void StartForCase(DrivenProgram* program, const CloseCase& c, uint32_t songFrames, Started* s) {
  s->folder = MakeProgramFolder(c.name);
  std::string arguments;
  if (c.state != State::kNothingOpen) {
    // The writers use the test process's preferences record and session tables.
    ASSERT_NO_FATAL_FAILURE(RunOnTestThread([&] {
      ASSERT_TRUE(WriteDevicePlayPreferences(s->folder, c.device));
      const std::string song = WritePlaySong(s->folder, SquareWav(songFrames, 8000), SquareWav(1000, 4000), 0, {});
      ASSERT_FALSE(song.empty());
      arguments = "\"" + song + "\"";
    }));
    if (c.state != State::kSessionOpen) arguments += " /p";
    s->prefsBefore = ReadWholeFile(s->folder + "Kelvarion.prf");
    ASSERT_FALSE(s->prefsBefore.empty());
  }
  if (Plays(c)) s->deviceFile = DeviceFile(c);
  StartAndAnswerBoxes(program, arguments, s);
}

// Waits, answering boxes, until the program has run kRunBeforeCloseMs and
// the case's state holds; returns false when it never does.
bool ReachState(DrivenProgram& program, const CloseCase& c, const Started& s) {
  const std::string& device = s.deviceFile;
  int64_t last = -1;
  DWORD grewAt = GetTickCount(), stableSince = GetTickCount();
  bool menuAsked = false;
  return AnswerBoxesUntil(
      program,
      [&] {
        const DWORD now = GetTickCount();
        const int64_t bytes = device.empty() ? -1 : FileByteCount(device);
        if (bytes != last) {
          if (bytes > last && last >= 0) grewAt = now;
          last = bytes;
          stableSince = now;
        }
        const bool ranLongEnough = now - s.startedAt >= kRunBeforeCloseMs;
        switch (c.state) {
          case State::kNothingOpen:
          case State::kSessionOpen: return ranLongEnough;
          // The play has ended: the device file has the song and stopped growing.
          case State::kAfterPlay: return ranLongEnough && bytes > 0 && now - stableSince >= 3000;
          // Still playing: the device file grew within the last half second.
          case State::kDuringPlay: return ranLongEnough && bytes > 0 && now - grewAt < 500;
          // File > Recent Sessions: its popup menu is being tracked.
          case State::kPopupMenuOpen:
            if (!ranLongEnough) return false;
            if (!menuAsked) menuAsked = PostMessageA(s.main, WM_COMMAND, MAKEWPARAM(IDM_SESSION_RECENT, 0), 0) != 0;
            for (HWND w : ProgramWindows(program))
              if (WindowClass(w) == "#32768" && IsWindowVisible(w)) return true;
            return false;
        }
        return false;
      },
      120000);
}

// The program's windows in the system's order: class, title, shown, top-most.
std::string WindowOrder(const DrivenProgram& program) {
  std::string out;
  for (HWND w : ProgramWindows(program)) {
    out += "\n  " + WindowClass(w) + " \"" + WindowTitle(w) + "\"";
    if (IsWindowVisible(w)) out += " shown";
    if (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST) out += " top-most";
  }
  return out;
}

// Closes the program as the case says and waits for it to end.
void CloseAndExpectEnd(DrivenProgram& program, const CloseCase& c, const Started& s) {
  switch (c.how) {
    case CloseBy::kWindowClose: PostMessageA(s.main, WM_CLOSE, 0, 0); break;
    case CloseBy::kFileExit: PostMessageA(s.main, WM_COMMAND, MAKEWPARAM(IDM_EXIT, 0), 0); break;
    case CloseBy::kMainAltClose: {
      // The hidden window of the main class: never shown, top-most (so a
      // tool that looks the class up finds it first) and owned by the main
      // window. Where the system lists it among the program's windows is
      // the system's, and is printed only to explain a failure.
      HWND alt = WaitForProgramWindow(program, "KELVARION_MAIN", "MainAlt", 0);
      ASSERT_NE(alt, nullptr);
      EXPECT_FALSE(IsWindowVisible(alt));
      EXPECT_TRUE(GetWindowLongA(alt, GWL_EXSTYLE) & WS_EX_TOPMOST)
          << "MainAlt is not top-most; the program's windows, first first:" << WindowOrder(program);
      EXPECT_EQ(GetWindow(alt, GW_OWNER), s.main);
      PostMessageA(alt, WM_CLOSE, 0, 0);
      break;
    }
  }
  const std::string boxesBefore = program.answeredBoxes;
  // A question at the close (there should be none: nothing was changed) is answered No.
  const bool ended = AnswerBoxesUntil(program, [&] { return !program.Running(); }, kCloseBoundMs, 'N');
  EXPECT_TRUE(ended) << "still running " << kCloseBoundMs / 1000 << " s after the close";
  EXPECT_EQ(program.WaitForExit(ended ? 5000 : 0), 0);
  EXPECT_EQ(program.answeredBoxes, boxesBefore) << "boxes at the close";
  EXPECT_TRUE(ProgramWindows(program).empty());
}

// One case: started, run, closed, and the preferences file as it was.
void RunCloseCase(const CloseCase& c) {
  SCOPED_TRACE(c.name);
  // A play long enough to be still going when the program has run its seconds
  // (the device takes buffers faster than real time), or a short one.
  const uint32_t songFrames = c.state == State::kDuringPlay ? 44100 * 120 : 44100;
  DrivenProgram program;
  Started s;
  ASSERT_NO_FATAL_FAILURE(StartForCase(&program, c, songFrames, &s));
  ASSERT_TRUE(ReachState(program, c, s)) << "boxes: " << program.answeredBoxes;
  ASSERT_NO_FATAL_FAILURE(CloseAndExpectEnd(program, c, s));
  // Nothing is written until the user saves: no default preferences file
  // appears, and one that exists is left as it was.
  EXPECT_EQ(ReadWholeFile(s.folder + "Kelvarion.prf"), s.prefsBefore);
}

const CloseCase kCloseCases[] = {
    CloseCase{"close-nothing-open", CloseBy::kWindowClose, State::kNothingOpen, nullptr},
    CloseCase{"exit-nothing-open", CloseBy::kFileExit, State::kNothingOpen, nullptr},
    CloseCase{"mainalt-nothing-open", CloseBy::kMainAltClose, State::kNothingOpen, nullptr},
    // The close is handled inside the menu's own loop, which takes the quit message.
    CloseCase{"close-menu-open", CloseBy::kWindowClose, State::kPopupMenuOpen, "out3"},
    CloseCase{"close-session-open", CloseBy::kWindowClose, State::kSessionOpen, "out4"},
    CloseCase{"exit-session-open", CloseBy::kFileExit, State::kSessionOpen, "out4"},
    CloseCase{"close-after-play", CloseBy::kWindowClose, State::kAfterPlay, "out2"},
    CloseCase{"exit-after-play", CloseBy::kFileExit, State::kAfterPlay, "out3"},
    // File > Exit is refused while the engine runs: only the window's close ends a play.
    CloseCase{"close-during-play", CloseBy::kWindowClose, State::kDuringPlay, "out2"},
};

std::string CaseTestName(const char* caseName) {
  std::string name = caseName;
  for (char& ch : name)
    if (ch == '-') ch = '_';
  return name;
}
const char* const kCloseCaseTest = "HowAndWhen/ShutdownE2E.ClosesWithinTheBoundAndWritesNoPreferences/";

class ShutdownE2E : public ::testing::TestWithParam<CloseCase> {};

TEST_P(ShutdownE2E, ClosesWithinTheBoundAndWritesNoPreferences) { ReportSideBySideCase(); }

INSTANTIATE_TEST_SUITE_P(HowAndWhen, ShutdownE2E, ::testing::ValuesIn(kCloseCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return CaseTestName(info.param.name); });

// Three starts in a row in one program folder, each left running and closed.
void RunThreeStarts() {
  const CloseCase c{"three-starts", CloseBy::kWindowClose, State::kNothingOpen, nullptr};
  const std::string folder = MakeProgramFolder(c.name);
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start + 1));
    DrivenProgram program;
    Started s;
    s.folder = folder;
    ASSERT_NO_FATAL_FAILURE(StartAndAnswerBoxes(&program, "", &s));
    ASSERT_TRUE(ReachState(program, c, s));
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectEnd(program, c, s));
    EXPECT_EQ(GetFileAttributesA((folder + "Kelvarion.prf").c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

TEST(ShutdownE2ERepeated, ThreeStartsInARowEachEnd) { ReportSideBySideCase(); }

// Whether the program shows its "Shutdown In Progress" popup.
bool ShutdownPopupShown(const DrivenProgram& program) {
  for (HWND w : ProgramWindows(program))
    if (IsWindowVisible(w) && WindowClass(w) == "KELVARION_MESSAGE" && StaticTexts(w) == "Shutdown In Progress")
      return true;
  return false;
}

// While the Midi Device Setup popup is open the program is modal: a close of
// the main window is refused, the popup and the program stay, and once the
// popup is cancelled a close ends the program.
void RunCloseWithTheMidiSetupOpen() {
  const CloseCase c{"close-midi-setup-open", CloseBy::kWindowClose, State::kNothingOpen, nullptr};
  DrivenProgram program;
  Started s;
  ASSERT_NO_FATAL_FAILURE(StartForCase(&program, c, 0, &s));
  ASSERT_TRUE(ReachState(program, c, s));
  PostMessageA(s.main, WM_COMMAND, MAKEWPARAM(IDM_MIDI_SETUP, 0), 0);
  HWND setup = WaitForProgramWindow(program, "KELVARION_MIDISETUP", nullptr, 20000);
  ASSERT_NE(setup, nullptr);
  // The close, then the popup's own close (its Cancel), in this order in the
  // program's queue: the first is handled while the popup is still open.
  PostMessageA(s.main, WM_CLOSE, 0, 0);
  PostMessageA(setup, WM_CLOSE, 0, 0);
  for (DWORD start = GetTickCount(); IsWindow(setup) && GetTickCount() - start < 20000;) Sleep(50);
  EXPECT_FALSE(IsWindow(setup));
  EXPECT_TRUE(program.Running());
  EXPECT_FALSE(ShutdownPopupShown(program));
  EXPECT_TRUE(IsWindowVisible(s.main));
  ASSERT_NO_FATAL_FAILURE(CloseAndExpectEnd(program, c, s));
}

TEST(ShutdownE2EModal, CloseWhileTheMidiSetupIsOpenIsRefused) { ReportSideBySideCase(); }

// Five lanes, so five programs at a time: the three starts; one lane per
// device for the session cases (the modal case, which has no session, after
// the two that never play); the other cases with no session.
[[maybe_unused]] const bool kCasesAdded = [] {
  AddSideBySideCase("three-starts", "ShutdownE2ERepeated.ThreeStartsInARowEachEnd", RunThreeStarts);
  for (const CloseCase& c : kCloseCases)
    AddSideBySideCase(c.device ? c.device : "no-session", kCloseCaseTest + CaseTestName(c.name),
                      [c] { RunCloseCase(c); });
  AddSideBySideCase("out4", "ShutdownE2EModal.CloseWhileTheMidiSetupIsOpenIsRefused", RunCloseWithTheMidiSetupOpen);
  return true;
}();

}  // namespace
