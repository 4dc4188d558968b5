// The whole road of a plug-in into a patch in the real Ostrevan.exe: View >
// FX Choices lists the installed plug-in with its tag, View > FX Post
// Patches shows the HotTrack's Post patch, its add button puts the picked
// plug-in there and opens its editor, File > Save keeps it in the session,
// and the session reopened and played lists it in the patch window and
// sounds through it on the device.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "resources/resource_ids.h"
#include "tests/support/expected_mix.h"
#include "tests/support/play_song.h"
#include "tests/support/program_driver.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

// The rows of a list box of the program. Its text crosses the process
// boundary as Wide text (Wine hands an ANSI caller the wide characters
// unconverted), turned back into the program's ANSI text here.
std::vector<std::string> ListRows(HWND list) {
  std::vector<std::string> rows;
  const int n = list ? static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)) : 0;
  for (int r = 0; r < n; r++) {
    wchar_t wide[256] = {};
    char text[256] = {};
    if (SendMessageW(list, LB_GETTEXTLEN, r, 0) < (LRESULT)(sizeof wide / sizeof wide[0]))
      SendMessageW(list, LB_GETTEXT, r, reinterpret_cast<LPARAM>(wide));
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    rows.push_back(text);
  }
  return rows;
}

// The shown window of the class, and its list box, once the View command has shown it.
HWND ShownView(DrivenProgram& program, const char* windowClass, int listId, HWND* list) {
  HWND view = nullptr;
  AnswerBoxesUntil(
      program,
      [&] {
        view = WaitForProgramWindow(program, windowClass, nullptr, 0);
        return view && IsWindowVisible(view);
      },
      20000);
  *list = view ? GetDlgItem(view, listId) : nullptr;
  return view;
}

}  // namespace

TEST(FxWindowsE2E, APlugInPickedInFxChoicesIsSavedWithItsPatchAndHeard) {
  const WavFixture a = PatternFile(44100, 5);
  const std::string folder = MakeProgramFolder("fx-windows");
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2"));
  const std::string native = folder + "Native_PlugIns\\";
  CreateDirectoryA(native.c_str(), nullptr);
  ASSERT_TRUE(CopyFileTo(TestBinFolder() + "fx_test_plugin.dll", native + "halfgain.dll"));
  ASSERT_TRUE(WriteWholeFile(native + "halfgain.cfg", "name Half Gain\ngain 1/2\n"));
  ASSERT_TRUE(WriteWholeFile(native + "KelvarionFx_Native.ini", "halfgain.dll\r\n"));
  const std::string song = WriteOneTrackSong(folder, a, [] {});
  ASSERT_FALSE(song.empty());
  const std::string before = ReadWholeFile(song);

  {
    DrivenProgram program;
    ASSERT_TRUE(StartProgram(&program, folder, "\"" + song + "\""));
    HWND main = nullptr;
    ASSERT_TRUE(AnswerBoxesUntil(
        program, [&] { return (main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", 0)) != nullptr; },
        60000));
    // The session opens before the message loop starts: the commands below
    // find it, with the HotTrack on track 1.
    PostMessageA(main, WM_COMMAND, IDM_VIEW_FX_CHOICES, 0);
    HWND choices = nullptr;
    ASSERT_NE(ShownView(program, "KELVARION_FXCHOICES", 1002, &choices), nullptr) << program.answeredBoxes;
    EXPECT_EQ(ListRows(choices), (std::vector<std::string>{"{VEK}\tHalf Gain"}));
    EXPECT_EQ(SendMessageA(choices, LB_GETSEL, 0, 0), 1) << "the first row is picked";

    PostMessageA(main, WM_COMMAND, IDM_VIEW_FX_POST_PATCHES, 0);
    HWND post = nullptr;
    HWND postView = ShownView(program, "KELVARION_FXPSTPATCHES", 1006, &post);
    ASSERT_NE(postView, nullptr) << program.answeredBoxes;
    EXPECT_EQ(ListRows(post), (std::vector<std::string>{"[End Of List]"}));
    // The add button: (2, 3)-(37, 20) of the header strip, below the 18-pixel title bar.
    const LPARAM add = MAKELPARAM(20, 18 + 11);
    PostMessageA(postView, WM_LBUTTONDOWN, MK_LBUTTON, add);
    PostMessageA(postView, WM_LBUTTONUP, 0, add);
    EXPECT_TRUE(AnswerBoxesUntil(program, [&] { return ListRows(post).size() == 2; }, 20000)) << program.answeredBoxes;
    EXPECT_EQ(ListRows(post), (std::vector<std::string>{"Half Gain", "[End Of List]"}));
    EXPECT_NE(ReadWholeFile(native + "halfgain.log").find("code 6 args "), std::string::npos)
        << "the add opens the plug-in's editor:\n" << ReadWholeFile(native + "halfgain.log");

    PostMessageA(main, WM_COMMAND, IDM_SESSION_SAVE, 0);
    EXPECT_TRUE(AnswerBoxesUntil(program, [&] { return ReadWholeFile(song) != before; }, 30000)) << program.answeredBoxes;
    // A close that comes while "Session Saved" shows asks nothing: the session is saved.
    PostMessageA(main, WM_CLOSE, 0, 0);
    AnswerBoxesUntil(program, [&] { return !program.Running(); }, 30000, 'N');
    EXPECT_EQ(program.WaitForExit(10000), 0);
  }

  // Reopened and played: the patch window lists the plug-in, and the device
  // gets track 1 at half gain (at 0 dB and centre the Post patch's halving
  // is the same as one before the fader).
  std::vector<int32_t> want = ExpectedMix({{&a, 0, 320, 160, [](std::vector<AudioFrame>& v) {
                                              for (AudioFrame& f : v) {
                                                f.left /= 2;
                                                f.right /= 2;
                                              }
                                            }}});
  const std::string deviceFile = AudioFilePath("out2.raw");
  DeleteFileA(deviceFile.c_str());
  DrivenProgram program;
  std::vector<std::string> listed;
  bool asked = false;
  PlaySongToEnd(&program, folder, song, deviceFile, (int64_t)want.size() * 2, [&](int64_t) {
    HWND main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", 0);
    if (!asked && main) {
      PostMessageA(main, WM_COMMAND, IDM_VIEW_FX_POST_PATCHES, 0);
      asked = true;
    }
    if (HWND view = WaitForProgramWindow(program, "KELVARION_FXPSTPATCHES", nullptr, 0); view && IsWindowVisible(view))
      listed = ListRows(GetDlgItem(view, 1006));
  });
  EXPECT_EQ(listed, (std::vector<std::string>{"Half Gain", "[End Of List]"}));
  ExpectDeviceFileHoldsMix(ReadWholeFile(deviceFile), want, want.size());
}
