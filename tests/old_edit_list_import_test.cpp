// "Import EditList File (Brontivex Family, Tarvok)" through the File menu and
// its dialog, on lists written here from the older editions' block table:
// 32 input tracks and two output tracks, level and pan automation, level and
// pan offsets, mutes. Entries and automation land on tracks 1-24 only, the
// first output on output 1, pans on the new scale; the new session has no
// path (its first save asks for one and the older list stays as it was).
// A list with an index past its tables, a block out of place or cut short is
// refused and the current session stays.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "resources/resource_ids.h"
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "session/session_services.h"
#include "shell/main_window.h"
#include "shell/shell_state.h"
#include "tests/support/dialog_user.h"
#include "tests/support/old_edit_list.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

using namespace rendertest;

namespace {

std::vector<AutomationEntry> Entries(int channel) {
  std::vector<AutomationEntry> out;
  for (int i = 0; i < EdlTables.automationCount[channel]; i++) out.push_back(EdlTables.automation[channel][i]);
  return out;
}

class OldEditListImport : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRenderSession();
    folder_ = FreshScratchFolder("oldedl");
    LoadMixerParamTables();
    ResetMixerToDefaultTemplate(0);
    WavFixture f;
    f.frames = 60000;
    for (const char* name : {"drums.wav", "bass.wav"}) ASSERT_TRUE(WriteWavFile(folder_ + name, f));
    list_.files = {folder_ + "drums.wav", folder_ + "bass.wav"};
    list_.regions = {{"Kick Loop", 0, 100, 20100, 0}, {"", -2, 0, 0, 0}, {std::string(100, 'B'), 0, 500, 30500, 1}};
    list_.entries[0] = {{0, 1000}, {0x8000, 9000}};
    list_.entries[23] = {{2, 5000}};
    list_.entries[24] = {{0, 7000}};   // input track 25: not a track here
    list_.entries[32] = {{2, 3000}};   // an output track
    list_.mixes[0] = {{300, 24, 0, 0, 1}, {kOldNone, 43, 44100, 1, 100}, {280, kOldNone, 88200, 0, 1}, {kOldNone, 14, 90000, 0, 1}};
    list_.mixes[24] = {{100, 5, 0, 0, 1}};
    list_.mixes[32] = {{200, 5, 0, 0, 1}};
    list_.mixes[33] = {{150, 43, 10, 0, 1}};
    list_.offsets[0] = {-20, 3};
    list_.offsets[33] = {10, -3};
    list_.mutes[0] = 1;
    list_.mutes[23] = 1;
    list_.mutes[32] = 1;
  }
  void TearDown() override {
    CloseSoundFileHandles();
    SessionPath[0] = 0;
  }
  // The current session: one Region and an entry, saved as song.edl.
  void MakeCurrentSession() {
    ASSERT_GE(PlaceFile(5, folder_ + "drums.wav", 0), 0);
    lstrcpynA(SessionPath, (folder_ + "song.edl").c_str(), MAX_PATH);
    MessageBoxCatcher boxes;
    ASSERT_EQ(SaveSessionFile(SessionPath, 0, 0, -1, -1), 0);
  }
  std::string folder_;
  OldList list_;
};

}  // namespace

TEST_F(OldEditListImport, ThirtyTwoInputsImportOnTracksOneToTwentyFourWithThePansRescaled) {
  const std::string path = folder_ + "old.edl";
  const std::string original = list_.Bytes();
  ASSERT_TRUE(WriteWholeFile(path, original));
  MakeCurrentSession();
  {
    DialogUser user('N');
    user.Answer("Import EditListFile", path);
    MainWndProc(Shell.mainWindow, WM_COMMAND, IDM_IMPORT_OLD_EDIT_LIST, 0);
    EXPECT_EQ(user.Dialogs(), std::vector<std::string>{"Import EditListFile"});
    EXPECT_EQ(user.Boxes(), std::vector<std::string>{});
  }
  EXPECT_EQ(SessionSampleRate, 48000u);
  EXPECT_STREQ(SessionPath, "") << "the new session has no path";
  EXPECT_TRUE(SessionModified);

  // Sound files and Regions: the free record is no Region; names end inside their field.
  EXPECT_EQ(EdlTables.soundFileCount, 2);
  ASSERT_EQ(EdlTables.regionCount, 2);
  std::vector<RegionRecord> regions;
  for (int i = 0; i < EdlTables.regionCapacity && EdlTables.regions[i].state != kEndRecord; i++)
    if (EdlTables.regions[i].state == 2) regions.push_back(EdlTables.regions[i]);
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_STREQ(regions[0].name, "Kick Loop");
  EXPECT_EQ(regions[0].start, 100u);
  EXPECT_EQ(regions[0].end, 20100u);
  EXPECT_EQ(std::string(regions[1].name), std::string(99, 'B'));
  EXPECT_STREQ(EdlTables.soundFiles[regions[1].soundFile].path, (folder_ + "bass.wav").c_str());

  // Entries on input tracks 1 and 24; track 25 and the output track are not tracks here.
  ASSERT_EQ(EdlTables.mtCount[0], 1) << "the 0x8000 record is skipped";
  EXPECT_EQ(EdlTables.mt[0][0].start, 1000u);
  ASSERT_EQ(EdlTables.mtCount[23], 1);
  EXPECT_EQ(EdlTables.mt[23][0].start, 5000u);
  for (int t = 0; t < kInputTracks; t++)
    if (t != 0 && t != 23) EXPECT_EQ(EdlTables.mtCount[t], 0) << t;

  // Input 1: fader and pan entries, shifted by the offsets (-20; pan 3 -> +22).
  struct Want { int32_t type, value; uint32_t position; int32_t live, slope; };
  const Want want[] = {{kInFader, 280, 0, 0, 1}, {kInPan, 182, 0, 0, 1}, {kInPan, 320, 44100, 1, 100},
                       {kInFader, 260, 88200, 0, 1}, {kInPan, 73 + 22, 90000, 0, 1}};
  const std::vector<AutomationEntry> in1 = Entries(0);
  ASSERT_EQ(in1.size(), 5u);
  for (size_t i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(in1[i].dataType, want[i].type);
    EXPECT_EQ(in1[i].value, want[i].value);
    EXPECT_EQ(in1[i].position, want[i].position);
    EXPECT_EQ(in1[i].live, want[i].live);
    EXPECT_EQ(in1[i].slope, want[i].slope);
    EXPECT_EQ(in1[i].maximum, want[i].type == kInFader ? 400 : 320);
  }
  EXPECT_EQ(MixerParams.staticMix[0][kInFader], 300);
  EXPECT_EQ(MixerParams.staticMix[0][kInPan], 182);
  EXPECT_EQ(MixerParams.staticMix[0][kInMute], 1);
  EXPECT_EQ(MixerParams.staticMix[1][kInMute], 0);
  EXPECT_EQ(MixerParams.staticMix[23][kInMute], 1);
  for (int c = 1; c < kFirstOutputTrack; c++) EXPECT_EQ(EdlTables.automationCount[c], 0) << c;
  // The first output track is output 1, the second output 2: pans of 5 and 43 at the sides.
  const std::vector<AutomationEntry> out1 = Entries(kFirstOutputTrack), out2 = Entries(kFirstOutputTrack + 1);
  ASSERT_EQ(out1.size(), 2u);
  EXPECT_EQ(out1[0].dataType, kOutFader);
  EXPECT_EQ(out1[0].value, 200);
  EXPECT_EQ(out1[1].dataType, kOutPan);
  EXPECT_EQ(out1[1].value, 0);
  ASSERT_EQ(out2.size(), 2u);
  EXPECT_EQ(out2[0].value, 160);
  EXPECT_EQ(out2[1].value, 320 - 22);
  EXPECT_EQ(MixerParams.staticMix[kFirstOutputTrack + 1][kOutFader], 330);
  EXPECT_EQ(MixerParams.staticMix[kFirstOutputTrack + 1][kOutPan], 160 - 22);
  EXPECT_EQ(MixerParams.staticMix[kFirstOutputTrack][kOutMute], 0) << "mutes are the input tracks'";

  // Ctrl+S asks where to save the new session; the older list stays as it was.
  const std::string saved = folder_ + "imported.edl";
  {
    DialogUser user;
    user.Answer("Save Session File As...", saved);
    EXPECT_EQ(SaveAndUpdateSession(), 0);
    EXPECT_EQ(user.Dialogs(), std::vector<std::string>{"Save Session File As..."});
  }
  EXPECT_EQ(ReadWholeFile(path), original);
  EXPECT_NE(ReadWholeFile(saved).size(), 0u);
}

TEST_F(OldEditListImport, AListThatFailsItsChecksLeavesTheSessionAsItWas) {
  MakeCurrentSession();
  const int regionsBefore = EdlTables.regionCount, entriesBefore = EdlTables.mtCount[5];
  struct Case { const char* what; const char* message; OldList list; };
  std::vector<Case> cases;
  auto add = [&](const char* what, const char* message, auto change) {
    OldList l = list_;
    change(l);
    cases.push_back({what, message, l});
  };
  const char* format = "Incorrect File Format!\nPossibly A Newer EDL Version.";
  add("a Region's file past FILES", format, [](OldList& l) { l.regions[0].file = 2; });
  add("an entry's Region past REGIONS", format, [](OldList& l) { l.entries[3] = {{3, 0}}; });
  add("an entry naming the free record", format, [](OldList& l) { l.entries[3] = {{1, 0}}; });
  add("a Region ending where it starts", format, [](OldList& l) { l.regions[0].end = l.regions[0].start; });
  add("REGIONS records of 100 bytes", format, [](OldList& l) { l.regionRecordBytes = 100; });
  add("another magic", format, [](OldList& l) { l.magic = "NOTHING EDL    "; });
  add("TRACK blocks under another keyword", format, [](OldList& l) { l.trackKeyword = "TRAKK"; });
  add("more input tracks than tracks", format, [](OldList& l) { l.inputs = 40; });
  for (const Case& c : cases) {
    const std::string path = folder_ + "bad.edl";
    ASSERT_TRUE(WriteWholeFile(path, c.list.Bytes()));
    MessageBoxCatcher boxes;
    EXPECT_EQ(ImportOldEditList(path.c_str()), 1) << c.what;
    ASSERT_EQ(boxes.texts.size(), 1u) << c.what;
    EXPECT_EQ(boxes.texts[0], c.message) << c.what;
    EXPECT_EQ(EdlTables.regionCount, regionsBefore) << c.what;
    EXPECT_EQ(EdlTables.mtCount[5], entriesBefore) << c.what;
    EXPECT_EQ(std::string(SessionPath), folder_ + "song.edl") << c.what;
  }
  // Cut short in its last block: a read problem, before anything changes.
  const std::string whole = list_.Bytes();
  ASSERT_TRUE(WriteWholeFile(folder_ + "short.edl", whole.substr(0, whole.size() - 6)));
  MessageBoxCatcher boxes;
  EXPECT_EQ(ImportOldEditList((folder_ + "short.edl").c_str()), 1);
  EXPECT_EQ(boxes.Last(), "Trouble Reading File!");
  EXPECT_EQ(EdlTables.mtCount[5], entriesBefore);
  // Lower case magic is accepted.
  list_.magic = "vantu edl      ";
  ASSERT_TRUE(WriteWholeFile(folder_ + "lower.edl", list_.Bytes()));
  MessageBoxCatcher boxes2(IDNO);
  EXPECT_EQ(ImportOldEditList((folder_ + "lower.edl").c_str()), 0) << boxes2.Last();
  EXPECT_EQ(EdlTables.mtCount[5], 0);
  EXPECT_EQ(EdlTables.mtCount[0], 1);
}
