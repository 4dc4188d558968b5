// The sound-file table: adding files (good, missing, unsupported), the
// add commands refusing hostile files without touching the table, reading
// records out, the staged re-path at session load and the header re-check.
#include <cstdio>
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "shell/preferences.h"
#include "session/edl_tables.h"
#include "session/recent_lists.h"
#include "session/region_table.h"
#include "editing/mt_entry_edit_commands.h"
#include "session/sound_file_table.h"
#include "shell/shell_state.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

// Exercises the life of sound-file records on real WAV files, which the tests write into a fresh
// scratch folder with known headers. Records sit in EdlTables.soundFiles up to an end record of
// state -1; state 1 is a record in use and -2 a freed slot. The tests add files, then damage, move
// or shorten them or alter their records, and check what reopening or the header re-check makes of
// the records and of the regions and track entries built on them. Each test starts from reset
// session tables, and the teardown closes the view's file before the table's handles.
struct SoundFiles : ::testing::Test {
  std::string folder;
  void SetUp() override {
    ResetSessionTables();
    folder = FreshScratchFolder("sound");
    // The undo files of an untitled session go to its folder: this one.
    std::snprintf(Working.sessionFolder, sizeof Working.sessionFolder, "%s", folder.c_str());
    strcpy(Shell.configurationFolder, folder.c_str());
  }
  void TearDown() override {
    CloseSoundFile(0);
    CloseSoundFileHandles();
    Shell.configurationFolder[0] = 0;
  }
  std::string Wav(const char* name, int code = 3, uint32_t frames = 1000, uint32_t rate = 44100) {
    WavFixture f;
    f.formatCode = code;
    f.frames = frames;
    f.rate = rate;
    std::string p = folder + name;
    EXPECT_TRUE(WriteWavFile(p, f));
    return p;
  }
};

TEST_F(SoundFiles, AddKeepsOneRecordPerPathAndTheEndRecord) {
  std::string a = Wav("Take.wav", 7, 300, 48000);
  EXPECT_EQ(AddSoundFile(a.c_str(), 0), 0);
  // This reference points into the table and is used only before the growth loop below.
  const SoundFileRecord& r = EdlTables.soundFiles[0];
  EXPECT_EQ(r.state, 1);
  EXPECT_TRUE(IsOpenStoredHandle(r.streamHandle));
  EXPECT_TRUE(IsOpenStoredHandle(r.readHandle));
  EXPECT_EQ(r.formatCode, 7);
  EXPECT_EQ(r.sampleRate, 48000u);
  // Format code 7 takes 6 bytes a frame here: 300 frames make 1,800 bytes.
  EXPECT_EQ(r.dataBytes, 1800u);
  EXPECT_EQ(r.reserved[8], -1);
  EXPECT_EQ(EdlTables.soundFiles[1].state, -1);
  std::string upper = a;
  CharUpperA(&upper[0]);
  // Paths are compared without regard to case, so the upper-case name finds record 0 again and the
  // count stays at 1.
  EXPECT_EQ(AddSoundFile(upper.c_str(), 0), 0);
  EXPECT_EQ(EdlTables.soundFileCount, 1);

  // A free slot is reused before the end record.
  std::string b = Wav("b.wav"), c = Wav("c.wav");
  EXPECT_EQ(AddSoundFile(b.c_str(), 0), 1);
  // Nothing refers to record 0, so it is freed in place: record 1 keeps its index and the count
  // drops to 1. The count is therefore the number of records in use, not the index of the end
  // record.
  FreeSoundFileIfUnused(0);
  EXPECT_EQ(EdlTables.soundFiles[0].state, -2);
  EXPECT_EQ(EdlTables.soundFileCount, 1);
  EXPECT_EQ(AddSoundFile(c.c_str(), 0), 0);
  EXPECT_EQ(EdlTables.soundFiles[2].state, -1);

  // Growth past the start capacity keeps every record and the end record.
  for (int i = 2; i < 130; i++) {
    std::string p = folder + "missing" + std::to_string(i) + ".wav";
    EdlTables.soundFiles[i].state = -1;
    SoundFileRecord& s = EdlTables.soundFiles[i];
    memset(&s, 0xFF, sizeof s);
    s.state = 1;
    strcpy(s.path, p.c_str());
    s.streamHandle = s.readHandle = kMissing;
    EdlTables.soundFileCount++;
    // Each pass writes the end record one slot on. The growth check after it makes sure that slot
    // i + 2 exists, since the next pass puts its end record there.
    ClearTableBytes(&EdlTables.soundFiles[i + 1], sizeof(SoundFileRecord));
    if (i + 2 >= EdlTables.soundFileCapacity) GrowEdlTable(kTableSoundFiles, i + 1, 0, 0);
  }
  std::string d = Wav("d.wav");
  // Slots 0 to 129 are taken and none is free, so the file goes to 130 and the end record moves to
  // 131.
  EXPECT_EQ(AddSoundFile(d.c_str(), 0), 130);
  EXPECT_EQ(EdlTables.soundFiles[131].state, -1);
  EXPECT_STREQ(EdlTables.soundFiles[1].path, b.c_str());
}

TEST_F(SoundFiles, MissingAndUnsupportedFilesStayWithDefaults) {
  MessageBoxCatcher boxes;
  std::string gone = folder + "gone.wav";
  // A file that cannot be opened still gets a record and an index, with missing handles and the
  // default rate and frame size, so the return value alone does not tell that the opening failed.
  EXPECT_EQ(AddSoundFile(gone.c_str(), 0), 0);
  EXPECT_EQ(boxes.Last(), "Trouble Adding Region File To Edl!\n\nPress {Ctrl} And Click OK To Skip All Similar Warnings");
  const SoundFileRecord& r = EdlTables.soundFiles[0];
  EXPECT_EQ(r.streamHandle, kMissing);
  EXPECT_EQ(r.readHandle, kMissing);
  EXPECT_EQ(r.sampleRate, 44100u);
  EXPECT_EQ(r.bytesPerFrame, 4);

  std::string eight = Wav("eight.wav", 1);
  // An unsupported file also takes a slot; its data offset of -1 marks that no sample data was
  // found.
  EXPECT_EQ(AddSoundFile(eight.c_str(), 0), 1);
  EXPECT_EQ(boxes.Last(), "The File " + eight + "\nIs An Un-Supported File Format!");
  EXPECT_EQ(EdlTables.soundFiles[1].dataOffset, -1);
  EXPECT_EQ(EdlTables.soundFiles[1].streamHandle, kMissing);

  WaveFileInfo info = {};
  info.tableIndex = 1;
  EXPECT_EQ(GetSoundFileInfo(&info), 0);
  EXPECT_EQ(info.handle, kMissing);
  EXPECT_STREQ(info.path, eight.c_str());
  EXPECT_EQ(info.dataBytes, 0u);
  // A missing index is an accepted request and yields a placeholder name, whereas an index beyond
  // the table, such as 100 below, returns 1 with a message.
  info.tableIndex = kMissing;
  EXPECT_EQ(GetSoundFileInfo(&info), 0);
  EXPECT_STREQ(info.path, "(Can Not Determine FileName)");
  info.tableIndex = 100;
  EXPECT_EQ(GetSoundFileInfo(&info), 1);
  EXPECT_EQ(boxes.Last(), "Corrupted File Data!");
}

// A hostile file cut at header offsets: the add command gives its message
// and the tables stay as they were.
TEST_F(SoundFiles, AddCommandsRefuseBrokenFilesAndChangeNothing) {
  WavFixture f;
  f.frames = 50;
  std::string bytes = MakeWavBytes(f);
  struct Cut { size_t n; const char* text; };
  // The first 12 bytes identify a WAVE file, so shorter cuts are not recognised. From 12 to 43
  // bytes the type is known but the header is incomplete. At 44 the header is whole and no data
  // follows; the null text selects that message, which has no file name.
  const Cut cuts[] = {{0, "\nHas An Un-Recognized Header Type!"}, {11, "\nHas An Un-Recognized Header Type!"},
                      {12, "\nIs An Un-Supported File Format!"}, {30, "\nIs An Un-Supported File Format!"},
                      {43, "\nIs An Un-Supported File Format!"}, {44, nullptr}};
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.n);
    std::string p = folder + "cut" + std::to_string(c.n) + ".wav";
    WriteWholeFile(p, bytes.substr(0, c.n));
    MessageBoxCatcher boxes;
    EXPECT_EQ(AddSoundFileAsRegion(p.c_str()), 1);
    EXPECT_EQ(boxes.Last(), c.text ? "The File " + p + c.text : std::string("This File Has Zero Length!"));
    EXPECT_EQ(EdlTables.soundFileCount, 0);
    EXPECT_EQ(EdlTables.soundFiles[0].state, -1);
    EXPECT_EQ(EdlTables.regions[0].state, -1);
  }
  // The uncut bytes are accepted, so the refusals above come from the cuts. The region's end is
  // exclusive: 50 for 50 frames.
  std::string good = folder + "good.wav";
  WriteWholeFile(good, bytes);
  EXPECT_EQ(AddSoundFileAsRegion(good.c_str()), 0);
  EXPECT_EQ(EdlTables.regions[0].end, 50u);
  EXPECT_STREQ(EdlTables.regions[0].name, "good");
}

TEST_F(SoundFiles, RepathPromptsOnceForTheSessionDrive) {
  ResetRepathFolders("C:\\projects\\song.edl");
  EXPECT_STREQ(Repath.folders[0], "C:\\");
  MessageBoxCatcher boxes;
  char path[MAX_PATH] = "Q:\\audio\\take1.wav";
  int attempt = 0;
  // The attempt number says which folder to try next and goes up with each path handed back.
  // Folder 0 is the session's drive: only the drive changes and the directories stay.
  EXPECT_EQ(AskRepathMissingFile(path, &attempt, nullptr, 0), 1);
  EXPECT_STREQ(path, "C:\\audio\\take1.wav");
  EXPECT_EQ(attempt, 1);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_NE(boxes.Last().find("Referenced In This EditList Cannot Be Found!\n\nClick OK To Automatically Re-Path"), std::string::npos);
  // The same file not found there either: given up without a second prompt.
  strcpy(path, "Q:\\audio\\take1.wav");
  EXPECT_EQ(AskRepathMissingFile(path, &attempt, nullptr, 0), 0);
  EXPECT_EQ(boxes.texts.size(), 1u);
  // Another file goes to the drive at once; a browsed folder is tried next.
  char other[MAX_PATH] = "Q:\\audio\\take2.wav";
  attempt = 0;
  EXPECT_EQ(AskRepathMissingFile(other, &attempt, nullptr, 0), 1);
  EXPECT_STREQ(other, "C:\\audio\\take2.wav");
  // A browsed folder is joined with the bare file name, so the audio directory is dropped, unlike
  // with the drive in folder 0.
  strcpy(Repath.folders[1], "D:\\moved\\");
  strcpy(other, "Q:\\audio\\take2.wav");
  EXPECT_EQ(AskRepathMissingFile(other, &attempt, nullptr, 0), 1);
  EXPECT_STREQ(other, "D:\\moved\\take2.wav");
  EXPECT_EQ(attempt, 2);
  EXPECT_EQ(boxes.texts.size(), 1u);
  // A high attempt number is refused, which ends a caller's retries.
  attempt = 10;
  EXPECT_EQ(AskRepathMissingFile(other, &attempt, nullptr, 0), 0);
}

TEST_F(SoundFiles, ReopenFindsFilesMovedToTheSessionDrive) {
  std::string a = Wav("a.wav"), b = Wav("b.wav");
  // The test swaps the drive letter by writing to path[0], so the scratch path must begin with
  // one.
  ASSERT_EQ(a[1], ':');
  AddSoundFile(a.c_str(), 0);
  AddSoundFile(b.c_str(), 0);
  CloseSoundFileHandles();
  // As saved on another machine: same folders, drive Y:.
  EdlTables.soundFiles[0].path[0] = 'Y';
  EdlTables.soundFiles[1].path[0] = 'Y';
  EdlTables.soundFiles[0].streamHandle = 0x1234;   // meaningless values from the file
  std::string session = folder + "s.edl";
  MessageBoxCatcher boxes;
  ReopenSoundFiles(session.c_str());
  // Two files are missing but only one box appears: the answer for the first covers the second.
  EXPECT_EQ(boxes.texts.size(), 1u);
  EXPECT_STREQ(EdlTables.soundFiles[0].path, a.c_str());
  EXPECT_STREQ(EdlTables.soundFiles[1].path, b.c_str());
  EXPECT_TRUE(IsOpenStoredHandle(EdlTables.soundFiles[1].streamHandle));
}

// Header fields read from a session file that cannot describe the file are
// replaced by the parsed ones when it is re-opened; plausible ones stay for
// the re-check to compare.
TEST_F(SoundFiles, ReopenReplacesImpossibleStoredHeaders) {
  std::string a = Wav("a.wav", 4, 800);
  AddSoundFile(a.c_str(), 0);
  CloseSoundFileHandles();
  SoundFileRecord& r = EdlTables.soundFiles[0];
  r.bytesPerFrame = 0;
  r.formatCode = 77;
  r.sampleRate = 0;
  ReopenSoundFiles((folder + "s.edl").c_str());
  // The file itself is unchanged, so the parsed header gives the values back: format code 4 has 2
  // bytes a frame, and 800 frames make 1,600 bytes.
  EXPECT_EQ(r.formatCode, 4);
  EXPECT_EQ(r.bytesPerFrame, 2);
  EXPECT_EQ(r.sampleRate, 44100u);
  EXPECT_EQ(r.dataBytes, 1600u);
}

TEST_F(SoundFiles, RecheckClipsRegionsOfAShortenedFile) {
  std::string p = Wav("long.wav", 4, 1000);
  int region = -1;
  // The region covers frames 100 to 1000, and the track entry below spans the same 900 frames,
  // from 5000 to 5900.
  ASSERT_EQ(AddRegion(p.c_str(), "r", 100, 1000, -1, &region), 0);
  MtEntry& e = EdlTables.mt[2][0];
  // Filling with 0xFF sets the fields not assigned below to -1.
  memset(&e, 0xFF, sizeof e);
  e.kind = 3;
  e.region = region;
  e.start = 5000;
  e.end = 5900;
  EdlTables.mtCount[2] = 1;
  WavFixture f;
  f.formatCode = 4;
  f.frames = 600;
  ASSERT_TRUE(WriteWavFile(p, f));   // shortened outside the program
  RecheckSoundFileHeaders();
  EXPECT_EQ(EdlTables.regions[region].start, 100u);
  // The file now ends at frame 600, which leaves the region 500 frames. The entry keeps its start
  // and ends at 5000 + 500 = 5500.
  EXPECT_EQ(EdlTables.regions[region].end, 600u);
  EXPECT_EQ(EdlTables.mt[2][0].end, 5500u);
  EXPECT_EQ(EdlTables.soundFiles[0].dataBytes, 1200u);
}

TEST_F(SoundFiles, OpenSoundFileBuildsPeakDataAndRemembersIt) {
  std::string p = Wav("view.wav", 3, 1000);
  ASSERT_EQ(OpenSoundFile(p.c_str(), 0, 1), 0);
  EXPECT_STREQ(SoundFileView.path, p.c_str());
  EXPECT_STREQ(RecentLists[kRecentSoundFiles][0], p.c_str());
  std::string peak = folder + "view.wpd";
  EXPECT_STREQ(SoundFileView.peakPath, peak.c_str());
  // PeakData has one entry for each whole block of 256 frames: 1,000 frames give 3 entries of 4
  // bytes, and the last 232 frames add none.
  EXPECT_EQ(ReadWholeFile(peak).size(), 3u * 4);
  CloseSoundFile(1);
  EXPECT_STREQ(SoundFileView.path, "");

  WavFixture empty;
  empty.frames = 0;
  std::string e = folder + "empty.wav";
  WriteWavFile(e, empty);
  MessageBoxCatcher boxes;
  // An empty file and a missing one are both refused with 1, and the view, closed above, stays
  // without a path.
  EXPECT_EQ(OpenSoundFile(e.c_str(), 0, 1), 1);
  EXPECT_EQ(boxes.Last(), "This File Has Zero Length!");
  EXPECT_EQ(OpenSoundFile((folder + "nothere.wav").c_str(), 0, 1), 1);
  EXPECT_EQ(boxes.Last(), "Trouble Opening File!\n(File Possibly No Longer Exists)");
  EXPECT_STREQ(SoundFileView.path, "");
}

}  // namespace
