// The real Ostrevan.exe: File > Import EditList File (Brontivex Family,
// Tarvok) on an older list of 32 input tracks written here from the older
// editions' block table, then File > Save, which asks for a new name (the
// older list stays as it was). The saved session plays ("imported.edl /p")
// the entries of tracks 1-24 through the default console with the list's
// level and pan offsets on the new scale and its mutes; track 25's entry is
// not a track here and plays nothing.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "resources/resource_ids.h"
#include "session/session_services.h"
#include "tests/support/expected_mix.h"
#include "tests/support/old_edit_list.h"
#include "tests/support/play_song.h"
#include "tests/support/program_menus.h"
#include "tests/support/real_input.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_test_setup.h"
#include "tests/support/wav_fixtures.h"

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool ProgramShowsMessage(const DrivenProgram& program, const std::string& text) {
  for (HWND w : ProgramWindows(program))
    if (IsWindowVisible(w) && WindowClass(w) == "KELVARION_MESSAGE" && StaticTexts(w).find(text) != std::string::npos)
      return true;
  return false;
}

// "Kelvarion.mxt" in the program folder, which the import's new session
// starts from: inputs 1-3 at 0 dB and centre on output 1, output 1 on device
// pair 1.
void WriteDefaultTemplate(const std::string& folder) {
  PrepareSessionProcess();
  SetPlaySongConsole(3);
  SaveMixTemplate((folder + "Kelvarion.mxt").c_str());
}

}  // namespace

TEST(OldEditListImportE2E, TheImportedListPlaysTracksOneToTwentyFourWithItsOffsetsAndMutes) {
  const std::string folder = MakeProgramFolder("oldedl-play");
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2"));
  const std::string device = AudioFilePath("out2.raw");
  WriteDefaultTemplate(folder);
  ASSERT_TRUE(Exists(folder + "Kelvarion.mxt"));
  const WavFixture a = PatternFile(30000, 1), b = PatternFile(20000, 2);
  ASSERT_TRUE(WriteWavFile(folder + "a.wav", a));
  ASSERT_TRUE(WriteWavFile(folder + "b.wav", b));

  OldList list;
  list.magic = "TARVOK EDL     ";
  list.rate = 44100;
  list.files = {folder + "a.wav", folder + "b.wav"};
  list.regions = {{"A", 0, 2000, 22000, 0}, {"B", 0, 1000, 16000, 1}, {"Muted", 0, 0, 10000, 0}};
  list.entries[0] = {{0, 0}};
  list.entries[1] = {{1, 7000}};
  list.entries[2] = {{2, 3000}};    // muted
  list.entries[24] = {{2, 0}};      // input track 25
  list.offsets[0] = {-70, -12};     // fader 250; pan 160 + (-1200 / 38) * 320 / 100 = 61
  list.offsets[1] = {0, 8};         // pan 160 + (800 / 38) * 320 / 100 = 227
  list.mutes[2] = 1;
  const std::string old = folder + "old.edl", imported = folder + "imported.edl";
  const std::string original = list.Bytes();
  ASSERT_TRUE(WriteWholeFile(old, original));

  {
    DrivenProgram program;
    HWND main = StartProgramWithSession(&program, folder, "");
    ASSERT_NE(main, nullptr) << program.answeredBoxes;
    ASSERT_TRUE(ChooseCommandWithFile(program, main, IDM_IMPORT_OLD_EDIT_LIST, "Import EditListFile", old))
        << program.answeredBoxes;
    // The new session has no path: Save asks for one.
    EXPECT_TRUE(ChooseCommandWithFile(program, main, IDM_SESSION_SAVE, "Save Session File As...", imported,
                                      [&] { return Exists(imported); }))
        << program.answeredBoxes;
    CloseProgramAnsweringNo(program, main);
  }
  EXPECT_TRUE(ReadWholeFile(old) == original) << "the older list stays as it was";

  const WavFixture partA = StereoSliceOf(a, 2000, 22000), partB = StereoSliceOf(b, 1000, 16000);
  const std::vector<int32_t> want = ExpectedMix({{&partA, 0, 250, 61}, {&partB, 7000, 320, 227}});
  DrivenProgram program;
  PlaySongToEnd(&program, folder, imported, device, int64_t(want.size()) * 2);
  ExpectDeviceFileHoldsMix(ReadWholeFile(device), want, want.size());
}

// An older list whose SRATE word says 3000 Hz over sound files of 44.1 kHz
// (14.7 times down, more than the converter takes): the import takes it as
// a 3000 Hz session, and Space in the MultiTrack view refuses the play with
// the program's message: nothing reaches the device, the Play button comes
// up again and the program runs on and closes cleanly.
TEST(OldEditListImportE2E, AListAtARateTheConverterCannotTakeIsRefusedAtPlayAndTheProgramRunsOn) {
  const std::string folder = MakeProgramFolder("oldedl-rate");
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2"));
  const std::string device = AudioFilePath("out2.raw");
  WriteDefaultTemplate(folder);
  ASSERT_TRUE(WriteWavFile(folder + "a.wav", PatternFile(66150, 1)));
  ASSERT_TRUE(WriteWavFile(folder + "b.wav", PatternFile(44100, 2)));
  OldList list;
  list.magic = "TARVOK EDL     ";
  list.rate = 3000;
  list.files = {folder + "a.wav", folder + "b.wav"};
  list.regions = {{"A", 0, 2000, 22000, 0}, {"B", 0, 1000, 16000, 1}};
  list.entries[0] = {{0, 0}};
  list.entries[1] = {{1, 7000}};
  const std::string old = folder + "old.edl";
  ASSERT_TRUE(WriteWholeFile(old, list.Bytes()));

  DrivenProgram program;
  HWND main = StartProgramWithSession(&program, folder, "");
  ASSERT_NE(main, nullptr) << program.answeredBoxes;
  ASSERT_TRUE(ChooseCommandWithFile(program, main, IDM_IMPORT_OLD_EDIT_LIST, "Import EditListFile", old))
      << program.answeredBoxes;
  MtPointer mt;
  mt.window = WaitForProgramWindow(program, "KELVARION_MULTITRACK", nullptr, 10000);
  ASSERT_NE(mt.window, nullptr);
  ASSERT_EQ(LoadTestSkin(), kStartupOk);
  mt.layout = MeasureMtLayout(mt.window);
  mt.Focus();
  DeleteFileA(device.c_str());
  TypeKey(VK_SPACE);
  EXPECT_TRUE(AnswerBoxesUntil(program, [&] {
    return !program.Running() || ProgramShowsMessage(program, "VariSpeed/Rate Conversion Is Out Of Range!");
  }, 60000)) << "no message; boxes: " << program.answeredBoxes;
  ASSERT_TRUE(program.Running()) << program.answeredBoxes;
  EXPECT_TRUE(WaitForMtPlayButtonUp(program, mt, 30000)) << program.answeredBoxes;
  EXPECT_EQ(program.answeredBoxes.find("Assertion"), std::string::npos) << program.answeredBoxes;
  const std::string played = ReadWholeFile(device);
  EXPECT_EQ(played.find_first_not_of('\0'), std::string::npos) << "the refused play put sound on the device";
  CloseProgramAnsweringNo(program, main, {kUpdateAtExitBox});   // the imported list is a new session, never saved
}
