// The real Ostrevan.exe given a session on its command line: "song.edl /p"
// opens the session (it reaches the recent-session list), and Save And
// Update Session (40024) in that fresh start writes it back byte for byte.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "tests/support/program_driver.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

size_t FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) i++;
  return i;
}

// A session of two Regions of one file, entries on two tracks and a console
// value, saved by this process's own writer.
std::string MakeSession(const std::string& folder) {
  ResetSessionTables();
  ResetTempoMap();
  LoadTempoEntry(0, &CurrentTempoCursor, 0, 0);
  WavFixture f;
  f.frames = 44100;
  std::string wav = folder + "Take.wav";
  EXPECT_TRUE(WriteWavFile(wav, f));
  int a = -1, b = -1;
  EXPECT_EQ(AddRegion(wav.c_str(), "Take A", 0, 20000, -1, &a), 0);
  EXPECT_EQ(AddRegion(wav.c_str(), "Take B", 20000, 44100, -1, &b), 0);
  EdlTableSet& t = EdlTables;
  for (int track : {0, 7}) {
    EXPECT_EQ(GrowEdlTable(kTableMtEntries, 1, 0, track), 0);
    MtEntry& e = t.mt[track][0];
    memset(&e, 0xFF, sizeof e);
    e.kind = 3; e.region = track ? b : a; e.start = 1000; e.end = 1000 + (track ? 24100 : 20000);
    e.selected = 0; e.reserved5 = 0; e.selectGroups = 0; e.reserved7 = 0; e.insertStart = 1000;
    e.softEdgeIn = e.softEdgeOut = 0; e.variSpeed = -1; e.offset = -1; e.reverse = 0;
    t.mtCount[track] = 1;
  }
  // The console as a loaded session has it: a load holds every value to its
  // parameter's range (and -1 to 0), so a console of zeros would not read
  // back the same.
  ResetAllMixerChannels();
  ClearUnsetMixerValues();
  MixerParams.staticMix[7][106] = 300;
  std::string song = folder + "song.edl";
  MessageBoxCatcher boxes;
  EXPECT_EQ(SaveSessionFile(song.c_str(), 0, 0, -1, -1), 0) << boxes.Last();
  CloseSoundFileHandles();
  return song;
}

}  // namespace

TEST(EdlFileE2E, CommandLineSessionOpensAndSavesBackUnchanged) {
  std::string folder = MakeProgramFolder("edl-command-line");
  std::string song = MakeSession(folder);
  std::string original = ReadWholeFile(song);
  ASSERT_GT(original.size(), 1000u);

  DrivenProgram program;
  // "/p" plays the session at once, which this folder's preferences give no device.
  program.expectedBoxes = {"WARNING!: One Or More Outputs Are Assigned To InActive Out-Device 1"};
  ASSERT_TRUE(StartProgram(&program, folder, "\"" + song + "\" /p"));
  HWND main = nullptr;
  ASSERT_TRUE(AnswerBoxesUntil(
      program, [&] { return (main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", 0)) != nullptr; },
      30000));
  std::string recent = folder + "Configuration\\RecentSessionList.ini";
  EXPECT_TRUE(AnswerBoxesUntil(program, [&] { return ReadWholeFile(recent).find(song) != std::string::npos; }, 30000))
      << "the session never reached the recent-session list; boxes: " << program.answeredBoxes;

  // Spoil the file first, so that only the program's save can mend it.
  ASSERT_TRUE(WriteWholeFile(song, std::string(original.size(), 'x')));
  WIN32_FILE_ATTRIBUTE_DATA spoiled = {};
  ASSERT_TRUE(GetFileAttributesExA(song.c_str(), GetFileExInfoStandard, &spoiled));
  PostMessageA(main, WM_COMMAND, 40024, 0);
  // The file is watched without being opened until the save has replaced it,
  // so that the save meets no reader (one it would have to wait out).
  const std::string temp = song + ".~sv";
  EXPECT_TRUE(AnswerBoxesUntil(program, [&] {
    WIN32_FILE_ATTRIBUTE_DATA now = {};
    return GetFileAttributesExA(song.c_str(), GetFileExInfoStandard, &now) &&
           CompareFileTime(&now.ftLastWriteTime, &spoiled.ftLastWriteTime) != 0 &&
           GetFileAttributesA(temp.c_str()) == INVALID_FILE_ATTRIBUTES;
  }, 30000)) << "not saved; boxes: " << program.answeredBoxes;
  // A read that meets the file still held (the program's last look at it)
  // opens nothing: it is tried again.
  std::string saved;
  AnswerBoxesUntil(program, [&] { return !(saved = ReadWholeFile(song)).empty(); }, 10000);
  EXPECT_TRUE(saved == original) << program.answeredBoxes
                                 << (saved == std::string(original.size(), 'x') ? "not saved" : "saved other bytes") << " at "
                                 << FirstDifference(saved, original);

  PostMessageA(main, WM_CLOSE, 0, 0);
  AnswerBoxesUntil(program, [&] { return !program.Running(); }, 20000);
  EXPECT_EQ(program.WaitForExit(10000), 0);
}
