// Roll-over context help in the real Ostrevan.exe, with the user's own input:
// Alt+H opens the help popup; the pointer over the MultiTrack's Play button,
// an MT entry and a Full mixer fader frames each zone in red on the screen,
// a click shows the zone's entry in the popup, Esc unpins it, H opens the help
// viewer, a right click unpins and a second leaves the mode.
#include <gtest/gtest.h>
#include <windows.h>
#include <winternl.h>
#include <cstring>
#include <string>
#include <vector>
#include "shell/skin.h"
#include "tests/support/expected_mix.h"
#include "tests/support/play_song.h"
#include "tests/support/program_driver.h"
#include "tests/support/queue_rounds.h"
#include "tests/support/real_input.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_test_setup.h"
#include "tests/support/wav_fixtures.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kEntryFrames = 10 * kRate;   // the entry on track 1, from 0: about 107 pixels at 4096 a pixel

std::string EditText(HWND edit) {
  std::vector<char> text(8192, 0);
  DWORD_PTR got = 0;
  SendMessageTimeoutA(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 5000,
                      &got);
  return std::string(text.data());
}

bool IsRed(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 80 && GetBValue(c) < 80; }

// Whether the screen shows red at a client pixel of w (or one pixel beside it:
// the frame's pen is two pixels wide).
bool RedAt(HWND w, POINT p) {
  RECT r = {p.x - 1, p.y - 1, p.x + 2, p.y + 2};
  const ScreenCapture c = CaptureClient(w, &r);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (IsRed(c.At(x, y))) return true;
  return false;
}

BOOL CALLBACK CollectHelpWindow(HWND window, LPARAM list) {
  char cls[64] = {}, title[128] = {};
  GetClassNameA(window, cls, sizeof cls);
  GetWindowTextA(window, title, sizeof title);
  if (!strcmp(cls, "HH Parent") && !strcmp(title, "Ostrevan Help"))
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

HWND WaitForHelpWindow(DWORD ms) {
  const DWORD start = GetTickCount();
  do {
    std::vector<HWND> list;
    EnumWindows(CollectHelpWindow, reinterpret_cast<LPARAM>(&list));
    if (!list.empty()) return list[0];
    Sleep(100);
  } while (GetTickCount() - start < ms);
  return nullptr;
}

// The command line the process of a window was started with, read from its
// process parameters; empty when it cannot be read.
std::string CommandLineOf(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) return "";
  using Query = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
  const Query query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
  std::string line;
  PROCESS_BASIC_INFORMATION basic = {};
  PEB peb = {};
  RTL_USER_PROCESS_PARAMETERS parameters = {};
  if (query && query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) == 0 &&
      ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, nullptr) &&
      ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof parameters, nullptr)) {
    std::wstring wide(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
    if (ReadProcessMemory(process, parameters.CommandLine.Buffer, &wide[0], parameters.CommandLine.Length, nullptr))
      for (wchar_t c : wide) line += c < 128 ? static_cast<char>(c) : '?';
  }
  CloseHandle(process);
  return line;
}

template <class F>
bool WaitFor(F cond, DWORD ms) {
  const DWORD start = GetTickCount();
  while (!cond()) {
    if (GetTickCount() - start > ms) return false;
    Sleep(50);
  }
  return true;
}

// The real program started on the one-track song in folder, until its
// MultiTrack shows; a first start (no preferences file) ends with the
// first-start tips, which are answered.
struct HelpProgram {
  DrivenProgram program;
  MtPointer mt;
  HWND main = nullptr;
};
void StartHelpProgram(HelpProgram* p, const std::string& folder, bool firstStart) {
  const std::string song = WriteOneTrackSong(folder, PositionFile(kEntryFrames), [] {});
  ASSERT_FALSE(song.empty());
  ASSERT_TRUE(StartProgram(&p->program, folder, "\"" + song + "\""));
  AnswerBoxesUntil(p->program, [&] {
    p->mt.window = WaitForProgramWindow(p->program, "KELVARION_MULTITRACK", nullptr, 0);
    return (!firstStart || p->program.answeredBoxes.find("WELCOME") != std::string::npos) && p->mt.window &&
           IsWindowVisible(p->mt.window);
  }, 90000);
  ASSERT_NE(p->mt.window, nullptr) << p->program.answeredBoxes;
  p->main = WaitForProgramWindow(p->program, "KELVARION_MAIN", "Ostrevan", 1000);
  ASSERT_NE(p->main, nullptr);
  ASSERT_EQ(LoadTestSkin(), kStartupOk);
  p->mt.layout = MeasureMtLayout(p->mt.window);
}

// The help popup when it shows.
HWND ShownHelpPopup(const DrivenProgram& program) {
  HWND popup = WaitForProgramWindow(program, "KELVARION_MESSAGE", "Context Help", 0);
  return popup && IsWindowVisible(popup) ? popup : nullptr;
}

// Alt+H, typed once the program has taken all it was given before (the
// caller's round through its queue): the help popup, or null when none
// showed. On a busy machine the program may take seconds for the key; when
// no popup came, *why says whether it came after one more round through the
// queue (the program was starved, not deaf to the key) or not at all.
HWND EnterHelpMode(const DrivenProgram& program, HWND main, std::string* why) {
  TypeKey('H', {VK_MENU});
  HWND popup = nullptr;
  if (WaitFor([&] { return (popup = ShownHelpPopup(program)) != nullptr; }, 30000)) return popup;
  const DWORD start = GetTickCount();
  const bool round = RoundThroughTheQueue(program, main);
  const DWORD took = GetTickCount() - start;
  *why = !round ? "no help popup after Alt+H, and the program did not get through its queue within 20 s"
         : ShownHelpPopup(program)
             ? "the help popup showed only " + std::to_string(took) + " ms after a round through the queue began"
             : "no help popup after Alt+H, though a round through the queue, begun after the key, ended after " +
                   std::to_string(took) + " ms: the key was lost";
  return nullptr;
}

// File > Exit as the user closes, the save question answered No.
void CloseHelpProgram(HelpProgram* p) {
  PostMessageA(p->main, WM_CLOSE, 0, 0);
  AnswerBoxesUntil(p->program, [&] { return !p->program.Running(); }, 60000, 'N');
  EXPECT_EQ(p->program.WaitForExit(10000), 0);
}

}  // namespace

TEST(ContextHelpE2E, FramesShowsPinsAndOpensTheHelpAtTheZonesTopic) {
  HelpProgram p;
  StartHelpProgram(&p, MakeProgramFolder("context-help"), true);
  if (HasFatalFailure()) return;
  DrivenProgram& program = p.program;
  MtPointer& mt = p.mt;
  HWND main = p.main;
  ASSERT_TRUE(AnswerBoxesUntilIdle(program, main, kProgramStartMs)) << program.answeredBoxes;
  // F8: the layout with the Full mixer in front.
  HWND full = WaitForProgramWindow(program, "KELVARION_FULLMIXER", nullptr, 1000);
  ASSERT_NE(full, nullptr);
  BringToFront(mt.window);
  TypeKey(VK_F8);
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(full) != FALSE; }, 10000));
  // The layout recalled and drawn: on a busy machine the recall takes
  // seconds, and the keys typed meanwhile wait behind it.
  ASSERT_TRUE(AnswerBoxesUntilIdle(program, main, kProgramStartMs)) << program.answeredBoxes;
  SaveScreenshot("context-help-start");
  mt.Focus();
  ASSERT_TRUE(RoundThroughTheQueue(program, main)) << "the focusing click was not taken";

  // Alt+H: the help popup with the intro text.
  std::string why;
  HWND popup = EnterHelpMode(program, main, &why);
  ASSERT_NE(popup, nullptr) << why;
  HWND edit = GetDlgItem(popup, 1330);
  ASSERT_NE(edit, nullptr);
  const std::string intro = EditText(edit);
  EXPECT_EQ(intro.rfind("Context Help - [Press {Esc} to exit]", 0), 0u) << intro;

  // The Full mixer's first strip (input 1): its fader zone is strip x 3-23,
  // image y 464-593, with the bottom of the strip image at the client bottom.
  RECT fullClient = {};
  GetClientRect(full, &fullClient);
  const int imageHeight = Skin(SkinIndex("Mixer_F_Module_Input")).height;
  ASSERT_GT(imageHeight, 593);
  const int imageTop = fullClient.bottom - imageHeight;   // client y of image row 0
  const POINT fader = {13, imageTop + 530};

  struct Zone {
    const char* name;
    HWND window;
    POINT at;          // where the pointer goes
    POINT frameTop;    // a pixel of the frame's top edge
    const char* section;   // the details' last line
  };
  const Zone zones[] = {
      {"MultiTrack Transport Play Button", mt.window, mt.ButtonBar(181, 55), mt.ButtonBar(181, 48),
       "MultiTrack Top Client Area"},
      {"MultiTrack Entry", mt.window, {mt.layout.timeAreaX + 50, mt.FirstRow(0).y},
       {mt.layout.timeAreaX + 50, mt.layout.rowsTop + 5}, "MultiTrack Editing And Control"},
      {"Full Mixer Fader", full, fader, {13, imageTop + 465}, "Routing And Signal Flow"},
      {"MultiTrack MT-Load Display", mt.window, mt.ButtonBar(485, 16), mt.ButtonBar(485, 6),
       "MultiTrack Top Client Area"},
      {"MultiTrack Record Button", mt.window, {mt.layout.buttonBarLeft + 148, mt.layout.rowsTop + 11},
       {mt.layout.buttonBarLeft + 148, mt.layout.rowsTop + 4}, "MultiTrack Record Setup"},
  };
  for (const Zone& z : zones) {
    SCOPED_TRACE(z.name);
    // Two moves: the first after entering is ignored, the second frames.
    // The program takes the first before the second is made.
    MovePointerTo(z.window, z.at);
    RoundThroughTheQueue(program, main);
    MovePointerTo(z.window, {z.at.x + 1, z.at.y});
    EXPECT_TRUE(WaitFor([&] { return RedAt(z.window, z.frameTop); }, 5000)) << "no red frame on the zone";
    EXPECT_EQ(EditText(edit), intro) << "a framed zone shows its text only when clicked";
    ClickAt(z.window, {z.at.x + 1, z.at.y});
    std::string shown;
    EXPECT_TRUE(WaitFor([&] { return (shown = EditText(edit)).rfind(z.name, 0) == 0; }, 5000)) << shown;
    EXPECT_NE(shown.find(std::string(z.name) + " - [Press {Esc} to continue]\r\n---- ---- ---- ----"),
              std::string::npos) << shown;
    EXPECT_NE(shown.find(std::string("[Press {H}]\r\n")), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(shown.size() - std::strlen(z.section)), z.section) << shown;
    SaveScreenshot((std::string("context-help-") + z.name).c_str());
    // The pin holds while the pointer moves (once the program has taken the
    // move); Esc unpins.
    MovePointerTo(z.window, z.at);
    RoundThroughTheQueue(program, main);
    EXPECT_EQ(EditText(edit), shown);
    TypeKey(VK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return EditText(edit) == intro; }, 5000)) << EditText(edit);
    EXPECT_TRUE(IsWindowVisible(popup)) << "Esc with a pin leaves the mode on";
  }

  // H with the Play button pinned: the help viewer opens.
  MovePointerTo(mt.window, mt.ButtonBar(181, 55));
  RoundThroughTheQueue(program, main);
  MovePointerTo(mt.window, mt.ButtonBar(182, 55));
  ClickAt(mt.window, mt.ButtonBar(182, 55));
  ASSERT_TRUE(WaitFor([&] { return EditText(edit).rfind("MultiTrack Transport Play Button", 0) == 0; }, 5000));
  TypeKey('H');
  HWND viewer = WaitForHelpWindow(20000);
  EXPECT_NE(viewer, nullptr) << "H did not open the help viewer";
  SaveScreenshot("context-help-viewer");
  if (viewer) {
    // The viewer of the program's own help file ("Ostrevan Help", the
    // file's title), given the pinned zone's topic.
    const std::string line = CommandLineOf(viewer);
    EXPECT_NE(line.find("Ostrevan.chm::multitrack_top_client_area.htm\""), std::string::npos) << line;
    PostMessageA(viewer, WM_CLOSE, 0, 0);
  }

  // With the entry still pinned, a right click unpins it as Esc does; a
  // second leaves the mode and closes the popup.
  BringToFront(main);
  auto rightClick = [] {
    INPUT right[2] = {};
    right[0].type = right[1].type = INPUT_MOUSE;
    right[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    right[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    SendInput(2, right, sizeof(INPUT));
  };
  rightClick();
  EXPECT_TRUE(WaitFor([&] { return IsWindow(popup) && EditText(edit) == intro; }, 5000))
      << "a right click on a pinned entry did not unpin it";
  RoundThroughTheQueue(program, main);   // the click handled whole
  EXPECT_TRUE(IsWindow(popup)) << "a right click on a pinned entry left the mode";
  rightClick();
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(popup); }, 5000)) << "the right click did not leave the mode";
  CloseHelpProgram(&p);
}

// While help is on the user only reads: Space, which plays the session
// outside the mode, reaches no view; once Esc has left the mode it plays.
TEST(ContextHelpE2E, SpaceInHelpModeDoesNotStartPlay) {
  const std::string folder = MakeProgramFolder("context-help-keys");
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2"));
  const std::string device = AudioFilePath("out2.raw");
  HelpProgram p;
  StartHelpProgram(&p, folder, false);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(AnswerBoxesUntilIdle(p.program, p.main, 60000)) << p.program.answeredBoxes;
  BringToFront(p.mt.window);
  p.mt.Focus();
  // The help popup opens beside the pointer: here, clear of the Play button.
  MovePointerTo(p.mt.window, p.mt.FirstRow(0.8));
  ASSERT_TRUE(RoundThroughTheQueue(p.program, p.main)) << "the focusing click was not taken";
  std::string why;
  HWND popup = EnterHelpMode(p.program, p.main, &why);
  ASSERT_NE(popup, nullptr) << why;
  // Nothing has played yet: the focusing click landed on the caption, not on
  // the Play button the pointer may have rested on before.
  const auto played = [&] { return FileByteCount(device) > 0; };
  ASSERT_FALSE(played()) << "a play ran before Space was typed";
  TypeKey(VK_SPACE);
  ASSERT_TRUE(RoundThroughTheQueue(p.program, p.main));   // the key handled, and whatever it started drawn
  EXPECT_TRUE(MtPlayButtonShowsUp(p.mt)) << "Space started play in help mode";
  EXPECT_TRUE(IsWindowVisible(popup)) << "Space left help mode";

  TypeKey(VK_ESCAPE);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(popup); }, 5000)) << "Esc did not leave help mode";
  EXPECT_FALSE(played()) << "something was played while help was on";
  // Outside the mode Space plays (and stops) as ever.
  PlayThenStop(p.program, p.mt, device, 4 * kRate);
  CloseHelpProgram(&p);
}
