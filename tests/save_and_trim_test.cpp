// "Save And Trim Session File" through the File menu and its save dialog, on
// files whose every frame tells its own position: each used Region's span
// with its SoftEdges and handles lands in "<name>_Trim.wav" between 200 ms
// of silence, Regions no entry uses are deleted, Regions the Regions list
// hides behind its group filter are trimmed as well, and the trimmed session
// is saved and opened. A session file named like a trimmed file is neither
// deleted nor written to; a copy or a save that fails leaves the session
// and its files as they were and takes the new files away again.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "resources/resource_ids.h"
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "session/region_groups.h"
#include "session/save_and_trim.h"
#include "session/session_services.h"
#include "shell/main_window.h"
#include "shell/shell_state.h"
#include "tests/support/dialog_user.h"
#include "tests/support/expected_mix.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

using namespace rendertest;

namespace {

constexpr uint32_t kGap = 8820;   // 200 ms at 44.1 kHz

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class SaveAndTrim : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRenderSession();
    folder_ = FreshScratchFolder("trim");
    a_ = PositionFile(100000);
    b_ = PositionFile(80000);
    ASSERT_TRUE(WriteWavFile(folder_ + "A.wav", a_));
    ASSERT_TRUE(WriteWavFile(folder_ + "B.wav", b_));
  }
  void TearDown() override {
    OpenTrimmedSession = OpenSessionFile;
    CloseSoundFileHandles();
    SessionPath[0] = 0;
  }
  // A Region of a file's frames [start, end) and, on track (-1 none), an
  // entry of it with its SoftEdges.
  int Place(const std::string& file, const char* name, uint32_t start, uint32_t end, int track, int in = 0,
            int out = 0) {
    int region = -1;
    MessageBoxCatcher boxes;
    EXPECT_EQ(AddRegion((folder_ + file).c_str(), name, start, end, -1, &region), 0) << boxes.Last();
    if (track >= 0)
      EXPECT_EQ(InsertMtEntry(0, track, 100000, region, 0, 0, 0, in, out, -1, -1, -1), 0) << boxes.Last();
    return region;
  }
  void SaveAs(const char* name) {
    lstrcpynA(SessionPath, (folder_ + name).c_str(), MAX_PATH);
    MessageBoxCatcher boxes;
    ASSERT_EQ(SaveSessionFile(SessionPath, 1, 0, -1, -1), 0) << boxes.Last();
  }
  // Save And Trim with the margin's menu item, the dialog answered with the session's path.
  std::vector<std::string> Trim(UINT item, const std::string& session) {
    DialogUser user;
    user.Answer("Save And Trim Session File", session);
    MainWndProc(Shell.mainWindow, WM_COMMAND, item, 0);
    EXPECT_EQ(user.Dialogs(), std::vector<std::string>{"Save And Trim Session File"});
    return user.Warnings();
  }
  const RegionRecord* Named(const char* name) const {
    for (int i = 0; i < EdlTables.regionCapacity && EdlTables.regions[i].state != kEndRecord; i++)
      if (EdlTables.regions[i].state == 2 && strncmp(EdlTables.regions[i].name, name, strlen(name)) == 0)
        return &EdlTables.regions[i];
    return nullptr;
  }
  std::string FileOf(const RegionRecord* r) const {
    return r && r->soundFile >= 0 ? EdlTables.soundFiles[r->soundFile].path : "";
  }
  // The trimmed file holds, from `at`, the source positions [from, to) and
  // gap frames of silence before and after; the frame after that.
  uint32_t ExpectSpan(const WavContents& w, uint32_t at, uint32_t from, uint32_t to) {
    for (uint32_t i = 0; i < kGap; i++) EXPECT_EQ(w.samples[2 * (at + i)] | w.samples[2 * (at + i) + 1], 0) << at + i;
    at += kGap;
    for (uint32_t p = from; p < to; p++, at++) {
      if (FramePositionOf(int16_t(w.samples[2 * at]), int16_t(w.samples[2 * at + 1])) != p) {
        ADD_FAILURE() << "frame " << at << " is not source frame " << p;
        return at;
      }
    }
    for (uint32_t i = 0; i < kGap; i++) EXPECT_EQ(w.samples[2 * (at + i)] | w.samples[2 * (at + i) + 1], 0) << at + i;
    return at + kGap;
  }
  std::string folder_;
  WavFixture a_, b_;
};

}  // namespace

TEST_F(SaveAndTrim, UsedSpansWithHandlesGoIntoTrimmedFilesAndTheSessionReopensFromThem) {
  Place("A.wav", "R1", 10000, 30000, 0, 1000, 500);
  Place("A.wav", "R2", 50000, 60000, 1);
  const int r3 = Place("B.wav", "R3", 100, 40100, 2);
  Place("B.wav", "R4", 50000, 60000, -1);   // no entry
  SaveAs("song.edl");
  // The Regions list shows group 1 alone: R3. The others are trimmed all the same.
  EdlTables.regions[r3].groupMask = 1;
  SetRegionGroupFilter(1);
  const std::string song = ReadWholeFile(folder_ + "song.edl");

  const std::vector<std::string> boxes = Trim(IDM_TRIM_HANDLES_500MS, folder_ + "song_Trim.edl");
  EXPECT_TRUE(boxes.empty()) << boxes.back();
  EXPECT_STREQ(SessionPath, (folder_ + "song_Trim.edl").c_str()) << "the trimmed session is the session";
  EXPECT_EQ(ReadWholeFile(folder_ + "song.edl"), song);

  // A_Trim.wav: R1 with 10000 before (all its file has; SoftEdge 1000 + 22050
  // is more) and 500 + 22050 after; R2 with 22050 on each side.
  WavContents a, b;
  ASSERT_TRUE(ReadWav(folder_ + "A_Trim.wav", &a));
  ASSERT_EQ(a.frames, 4 * kGap + 52550 + 54100);
  uint32_t at = ExpectSpan(a, 0, 0, 52550);
  const uint32_t secondCopy = at + kGap;
  EXPECT_EQ(ExpectSpan(a, at, 27950, 82050), a.frames);
  ASSERT_TRUE(ReadWav(folder_ + "B_Trim.wav", &b));
  ASSERT_EQ(b.frames, 2 * kGap + 62150);
  ExpectSpan(b, 0, 0, 62150);
  EXPECT_TRUE(Exists(folder_ + "A_Trim.wpd"));

  // The re-opened session: three Regions on the trimmed files at their new places.
  EXPECT_EQ(EdlTables.regionCount, 3);
  EXPECT_EQ(Named("R4"), nullptr);
  EXPECT_EQ(EdlTables.soundFileCount, 2);
  const RegionRecord *r1 = Named("R1"), *r2 = Named("R2"), *r3New = Named("R3");
  ASSERT_TRUE(r1 && r2 && r3New);
  EXPECT_EQ(FileOf(r1), folder_ + "A_Trim.wav");
  EXPECT_EQ(FileOf(r3New), folder_ + "B_Trim.wav");
  EXPECT_EQ(r1->start, kGap + 10000);
  EXPECT_EQ(r1->end, kGap + 30000);
  EXPECT_EQ(r2->start, secondCopy + 22050);
  EXPECT_EQ(r2->end, secondCopy + 32050);
  EXPECT_EQ(r3New->start, kGap + 100);
  EXPECT_EQ(EdlTables.mtCount[0] + EdlTables.mtCount[1] + EdlTables.mtCount[2], 3);
  EXPECT_EQ(EdlTables.soundFiles[r1->soundFile].dataBytes, a.frames * 4);
}

// A file of the session named as a trimmed file would be: it is neither
// deleted nor appended to; the trim takes another name.
TEST_F(SaveAndTrim, ASessionFileNamedLikeATrimmedFileIsNeverDeletedOrWritten) {
  WavFixture t = PositionFile(30000);
  ASSERT_TRUE(WriteWavFile(folder_ + "A_Trim.wav", t));
  const std::string before = ReadWholeFile(folder_ + "A_Trim.wav");
  Place("A.wav", "From A", 1000, 2000, 0);
  Place("A_Trim.wav", "From A_Trim", 3000, 4000, 1);
  SaveAs("song.edl");
  const std::vector<std::string> boxes = Trim(IDM_TRIM_HANDLES_0, folder_ + "song_Trim.edl");
  EXPECT_TRUE(boxes.empty()) << boxes.back();
  EXPECT_EQ(ReadWholeFile(folder_ + "A_Trim.wav"), before);
  WavContents w;
  ASSERT_TRUE(ReadWav(folder_ + "A_Trim_Trim.wav", &w));
  EXPECT_EQ(w.frames, 4 * kGap + 2000);
  EXPECT_EQ(FileOf(Named("From A")), folder_ + "A_Trim_Trim.wav");
  EXPECT_EQ(FileOf(Named("From A_Trim")), folder_ + "A_Trim_Trim.wav");
  EXPECT_EQ(Named("From A_Trim")->start, 3 * kGap + 1000);
}

TEST_F(SaveAndTrim, AFailedCopyOrSaveLeavesTheSessionAndTakesTheNewFilesAway) {
  Place("A.wav", "R1", 10000, 30000, 0);
  Place("B.wav", "R2", 100, 5000, 1);
  Place("B.wav", "Unused", 6000, 7000, -1);
  SaveAs("song.edl");
  auto snapshot = [] {
    std::string s;
    for (int i = 0; i < EdlTables.regionCapacity && EdlTables.regions[i].state != kEndRecord; i++) {
      const RegionRecord& r = EdlTables.regions[i];
      if (r.state == 2) s += std::string(r.name) + " " + std::to_string(r.start) + " " + std::to_string(r.end) + " " +
                             EdlTables.soundFiles[r.soundFile].path + "\n";
    }
    return s;
  };
  const std::string session = snapshot();
  // The Regions view shows group 1 (R1 alone); the walk shows each Region's
  // group in turn, and the view shows group 1 again after each failure.
  EdlTables.regions[0].groupMask = 1;
  SetRegionGroupFilter(1);

  // The save fails: something that is no file stands where it writes.
  ASSERT_TRUE(CreateDirectoryA((folder_ + "song_Trim.edl.~sv").c_str(), nullptr));
  std::vector<std::string> boxes = Trim(IDM_TRIM_HANDLES_0, folder_ + "song_Trim.edl");
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].rfind("Trouble Creating Or Opening File For Write Operation!", 0), 0u) << boxes[0];
  EXPECT_EQ(snapshot(), session);
  EXPECT_STREQ(SessionPath, (folder_ + "song.edl").c_str());
  EXPECT_FALSE(Exists(folder_ + "A_Trim.wav"));
  EXPECT_FALSE(Exists(folder_ + "B_Trim.wav"));
  EXPECT_FALSE(Exists(folder_ + "song_Trim.edl"));
  EXPECT_EQ(RegionGroupFilter, 1);
  RemoveDirectoryA((folder_ + "song_Trim.edl.~sv").c_str());
  // The session still plays its own files: its handles are open again.
  for (int i = 0; i < 2; i++) EXPECT_NE(EdlTables.soundFiles[i].streamHandle, kMissing) << i;

  // B.wav goes away: the copy of R2 fails after R1's was made.
  for (int i = 0; i < EdlTables.soundFileCapacity && EdlTables.soundFiles[i].state != kEndRecord; i++) {
    SoundFileRecord& r = EdlTables.soundFiles[i];
    if (r.state != 1 || strstr(r.path, "B.wav") == nullptr) continue;
    for (StoredHandle* h : {&r.streamHandle, &r.readHandle})
      if (IsOpenStoredHandle(*h)) CloseHandle(HandleFromStored(*h)), *h = kMissing;
  }
  ASSERT_TRUE(DeleteFileA((folder_ + "B.wav").c_str()));
  boxes = Trim(IDM_TRIM_HANDLES_0, folder_ + "song_Trim.edl");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Trouble Opening File!\n(File Possibly No Longer Exists)");
  EXPECT_EQ(snapshot(), session);
  EXPECT_FALSE(Exists(folder_ + "A_Trim.wav"));
  EXPECT_FALSE(Exists(folder_ + "A_Trim.wpd"));
  EXPECT_FALSE(Exists(folder_ + "song_Trim.edl"));
  EXPECT_TRUE(Exists(folder_ + "A.wav"));
  EXPECT_EQ(RegionGroupFilter, 1);
  SetRegionGroupFilter(0);
}

// The trimmed session is saved but does not open again (its file fails the
// opener's checks): the session stays the trimmed one as it was saved, with
// its sound files open, not missing.
TEST_F(SaveAndTrim, ATrimmedSessionThatDoesNotOpenAgainKeepsItsFilesOpen) {
  Place("A.wav", "R1", 10000, 30000, 0);
  Place("B.wav", "R2", 100, 5000, 1);
  SaveAs("song.edl");
  OpenTrimmedSession = [](const char* path, int remember) {
    std::string bytes = ReadWholeFile(path);
    bytes[0] = 'X';   // the magic
    EXPECT_TRUE(WriteWholeFile(path, bytes));
    return OpenSessionFile(path, remember);
  };
  const std::string trimmed = folder_ + "song_Trim.edl";
  const std::vector<std::string> boxes = Trim(IDM_TRIM_HANDLES_0, trimmed);
  EXPECT_EQ(boxes, std::vector<std::string>{"Incorrect File Format!\nPossibly A Newer EDL Version."});
  EXPECT_STREQ(SessionPath, trimmed.c_str());
  EXPECT_EQ(FileOf(Named("R1")), folder_ + "A_Trim.wav");
  EXPECT_EQ(FileOf(Named("R2")), folder_ + "B_Trim.wav");
  ASSERT_EQ(EdlTables.soundFileCount, 2);
  for (int i = 0; i < 2; i++) {
    EXPECT_TRUE(IsOpenStoredHandle(EdlTables.soundFiles[i].streamHandle)) << EdlTables.soundFiles[i].path;
    EXPECT_TRUE(IsOpenStoredHandle(EdlTables.soundFiles[i].readHandle)) << EdlTables.soundFiles[i].path;
  }
}

// Trimmed with no handles, a Region keeps the frames of its file that its
// entries' SoftEdge ramps read, converted from the session's rate to the
// file's (rounded up) and on the side the entry reads them: a reversed
// entry reads its fade-in after the Region's end and its fade-out before its
// start. The 200 ms of silence around the copy are at the file's rate.
TEST_F(SaveAndTrim, SoftEdgesAreKeptInTheFilesFramesOnTheSideTheEntryReadsThem) {
  struct Case { uint32_t rate; int in, out, reverse; uint32_t before, after; } cases[] = {
      {44100, 1000, 300, -1, 1000, 300},
      {48000, 1000, 500, -1, 1089, 545},
      {96000, 1000, 0, -1, 2177, 0},
      {96000, 1000, 0, 1, 0, 2177},
      {44100, 1000, 300, 1, 300, 1000},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, in " << c.in << ", out " << c.out << ", reverse " << c.reverse);
    ResetRenderSession();
    const std::string folder = folder_ + std::to_string(n++) + "\\";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    WavFixture f = PositionFile(100000);
    f.rate = c.rate;
    ASSERT_TRUE(WriteWavFile(folder + "R.wav", f));
    {
      int region = -1;
      MessageBoxCatcher boxes;
      ASSERT_EQ(AddRegion((folder + "R.wav").c_str(), "R", 20000, 40000, -1, &region), 0) << boxes.Last();
      ASSERT_EQ(InsertMtEntry(0, 0, 100000, region, 0, 0, 0, c.in, c.out, -1, -1, c.reverse), 0) << boxes.Last();
      lstrcpynA(SessionPath, (folder + "song.edl").c_str(), MAX_PATH);
      ASSERT_EQ(SaveSessionFile(SessionPath, 1, 0, -1, -1), 0) << boxes.Last();
    }
    const std::vector<std::string> warnings = Trim(IDM_TRIM_HANDLES_0, folder + "song_Trim.edl");
    EXPECT_TRUE(warnings.empty()) << warnings.back();
    WavContents w;
    ASSERT_TRUE(ReadWav(folder + "R_Trim.wav", &w));
    const uint32_t gap = c.rate / 5;
    ASSERT_EQ(w.frames, 2 * gap + 20000 + c.before + c.after);
    auto positionAt = [&](uint32_t frame) { return FramePositionOf(int16_t(w.samples[2 * frame]), int16_t(w.samples[2 * frame + 1])); };
    EXPECT_EQ(positionAt(gap), int64_t(20000 - c.before));
    EXPECT_EQ(positionAt(w.frames - gap - 1), int64_t(40000 + c.after - 1));
    EXPECT_EQ(w.samples[2 * (gap - 1)] | w.samples[2 * (gap - 1) + 1], 0) << "silence before";
    const RegionRecord* r = Named("R");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->start, gap + c.before);
    EXPECT_EQ(r->end, gap + c.before + 20000);
    CloseSoundFileHandles();
  }
}
