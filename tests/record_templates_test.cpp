// The record meter slots and the record template: sources are assigned
// from the free device pairs, sides and channels and claimed; two meters on
// one name record into "_a"; a file of another format in the way gets the
// format suffix; Ctrl+Close stores the layout as the template, and a .mrt
// file of it saves, reopens and rebuilds the same layout on Ctrl-arm; a
// damaged .mrt file is refused with its message and changes nothing, and a
// template entry that names no source arms without one.
#include <gtest/gtest.h>
#include <windows.h>
#include <dlgs.h>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/record_files.h"
#include "engine/record_meters.h"
#include "mixer/mixer_labels.h"
#include "mixer/mixer_params.h"
#include "session/close_and_blend.h"
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "session/session_format.h"
#include "session/session_services.h"
#include "session/wave_files.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "tests/support/program_driver.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

struct RecordSlots : ::testing::Test {
  std::string folder;
  void SetUp() override {
    PrepareSessionProcess();
    ResetSessionTables();
    for (int r = 0; r < kMtRowCount; r++) MtTrackOrder[r] = r;
    folder = FreshScratchFolder("rectpl");
    SessionSampleRate = 44100;
    Working.sessionBits = 16;
    RecordPacking = 2;
    strcpy(RecordFileBaseName, (folder + "Take").c_str());
    strcpy(SessionPath, (folder + "Take.edl").c_str());
    memset(MixerLabels, 0, sizeof MixerLabels);
    for (int s = 0; s < 8; s++) Prefs.waveInId[s] = -1;
    Prefs.waveInId[0] = 0;
    Prefs.waveInId[1] = 1;
    // The last assigned source a stereo pair, as after a first arm.
    ArmRecordTrack(0, kSourceDeviceStereo, 0);
    DisarmAll();
    ResetRecordInputLevels();
    memset(&RecordTemplate, 0, sizeof RecordTemplate);
    CurrentEngineState = kEngineIdle;
  }
  void TearDown() override {
    DisarmAll();
    SessionPath[0] = 0;
  }
  static void DisarmAll() {
    while (ArmedMeterCount() > 0) DisarmRecordTrack(RecordMeters[ActiveMeterSlots[0]].track);
  }
  // "track:source" of every armed meter in list order.
  static std::string Layout() {
    std::string s;
    for (int i = 0; i < ArmedMeterCount(); i++) {
      const RecordMeterSlot& m = RecordMeters[ActiveMeterSlots[i]];
      char text[8];
      FormatMeterSource(m.sourceCode, m.sourceIndex, text);
      s += (s.empty() ? "" : " ") + std::to_string(m.track) + ":" + text;
    }
    return s;
  }
  std::string Path(int track) { return RecordMeters[FindMeterSlotOfTrack(track)].path; }
};

TEST_F(RecordSlots, SourcesComeFromTheFreeDevicesAndAreReleasedOnDisarm) {
  // Two stereo input devices: two pairs, then nothing.
  for (int t = 0; t < 4; t++) ArmRecordTrack(t, -1, -1);
  EXPECT_EQ(Layout(), "0:D-01S 1:D-02S 2:- - - 3:- - -");
  DisarmRecordTrack(0);
  DisarmRecordTrack(2);
  // The search goes on from the last assigned device, not back below it.
  ArmRecordTrack(5, -1, -1);
  EXPECT_EQ(Layout(), "1:D-02S 3:- - - 5:- - -");
  DisarmRecordTrack(5);
  ArmRecordTrack(5, kSourceDeviceStereo, 0);   // the pair track 0 gave back
  EXPECT_EQ(Layout(), "1:D-02S 3:- - - 5:D-01S");
  DisarmAll();

  // After a left side the next meter gets the right side of that device.
  ArmRecordTrack(0, kSourceDeviceLeft, 1);
  ArmRecordTrack(1, -1, -1);
  ArmRecordTrack(2, -1, -1);
  EXPECT_EQ(Layout(), "0:D-02L 1:D-02R 2:- - -");
  // A requested source already claimed is not taken twice.
  DisarmRecordTrack(2);
  ArmRecordTrack(2, kSourceDeviceStereo, 1);
  EXPECT_EQ(Layout(), "0:D-02L 1:D-02R 2:- - -");
  DisarmAll();

  // A mixer channel's code follows its mono mode; a disarmed track gets its
  // source back when armed again.
  MixerParams.live[3][kInMonoMode] = 4;   // "R Only"
  ArmRecordTrack(6, kSourceChannelStereo, 3);
  EXPECT_EQ(Layout(), "6:C-04R");
  EXPECT_TRUE(ChannelClaimed(3));
  DisarmRecordTrack(6);
  EXPECT_FALSE(ChannelClaimed(3));
  ArmRecordTrack(6, -1, -1);
  EXPECT_EQ(Layout(), "6:C-04R");
  MixerParams.live[3][kInMonoMode] = 0;
}

TEST_F(RecordSlots, MetersAreListedInRowOrderAndShareNoFileName) {
  MtTrackOrder[0] = 4;
  MtTrackOrder[4] = 0;
  strcpy(MixerLabels[0], "Vox");
  strcpy(MixerLabels[4], "Vox");
  ArmRecordTrack(0, kSourceDeviceLeft, 0);
  ArmRecordTrack(4, kSourceDeviceRight, 0);
  EXPECT_EQ(Layout(), "4:D-01R 0:D-01L");
  EXPECT_EQ(Path(0), folder + "Take_Vox.wav");
  EXPECT_EQ(Path(4), folder + "Take_Vox_a.wav");
  ArmRecordTrack(1, kSourceDeviceStereo, 1);
  EXPECT_EQ(Path(1), folder + "Take_Track02.wav");
}

TEST_F(RecordSlots, AFileOfAnotherFormatInTheWayGivesTheFormatSuffix) {
  WavFixture f;   // 16-bit stereo at 44100
  f.frames = 10;
  WriteWavFile(folder + "Take_Vox.wav", f);
  strcpy(MixerLabels[0], "Vox");
  Working.sessionBits = 24;
  SessionSampleRate = 48000;
  ArmRecordTrack(0, kSourceDeviceStereo, 0);
  EXPECT_EQ(Path(0), folder + "Take_Vox__24P_Stereo_48000.wav");
  // The same format: the take is appended to the file that is there.
  DisarmRecordTrack(0);
  Working.sessionBits = 16;
  SessionSampleRate = 44100;
  ArmRecordTrack(0, kSourceDeviceStereo, 0);
  EXPECT_EQ(Path(0), folder + "Take_Vox.wav");
}

TEST_F(RecordSlots, ATemplateFileSavesReopensAndRebuildsTheSameLayout) {
  // Three meters with rows between them: tracks 2, 3 and 7 in row order.
  ArmRecordTrack(2, kSourceDeviceStereo, 1);
  ArmRecordTrack(3, kSourceDeviceLeft, 0);
  ArmRecordTrack(7, kSourceChannelStereo, 9);
  const std::string layout = Layout();
  EXPECT_EQ(layout, "2:D-02S 3:D-01L 7:C-10S");
  // Ctrl+Close stores the arrangement and disarms everything.
  OneShotCtrl = true;
  CloseRecordView();
  EXPECT_EQ(ArmedMeterCount(), 0);
  ASSERT_EQ(RecordTemplate.count, 3);
  EXPECT_EQ(RecordTemplate.trackOffset[0], 0);
  EXPECT_EQ(RecordTemplate.trackOffset[1], 3);
  EXPECT_EQ(RecordTemplate.trackOffset[2], 0);

  const std::string mrt = folder + "three.mrt";
  SaveRecordTemplateFile(mrt.c_str());
  const std::string bytes = ReadWholeFile(mrt);
  ASSERT_EQ(bytes.size(), 332u);
  EXPECT_EQ(bytes.substr(0, 37), "KELVARION - VIRTUAL - RECORD TEMPLATE");
  EXPECT_EQ(bytes.substr(256, 16), std::string("RECORD TEMPLATE\0", 16));
  EXPECT_EQ(bytes.substr(276 + 24, 16), std::string("RT TRACK OFFSET\0", 16));

  memset(&RecordTemplate, 0, sizeof RecordTemplate);
  OpenRecordTemplateFile(mrt.c_str());
  ASSERT_EQ(RecordTemplate.count, 3);
  // Ctrl-arming another track rebuilds it with the same sources and gaps.
  ArmTrackFromTemplate(10);
  EXPECT_EQ(Layout(), "10:D-02S 11:D-01L 15:C-10S");
  DisarmAll();
  ArmTrackFromTemplate(2);
  EXPECT_EQ(Layout(), layout);

  // An empty template is 296 bytes and loads as empty.
  DisarmAll();
  memset(&RecordTemplate, 0, sizeof RecordTemplate);
  SaveRecordTemplateFile((folder + "empty.mrt").c_str());
  EXPECT_EQ(ReadWholeFile(folder + "empty.mrt").size(), 296u);
}

TEST_F(RecordSlots, ADamagedTemplateFileIsRefusedAndChangesNothing) {
  RecordTemplateRecord t = {};
  t.count = 3;
  for (int i = 0; i < 3; i++) {
    t.sourceCode[i] = kSourceDeviceStereo;
    t.sourceIndex[i] = i;
    t.trackOffset[i] = i == 2 ? 0 : 1;
  }
  std::vector<uint8_t> good(296 + 12 * 3);
  ASSERT_EQ(BuildRecordTemplateFile(t, good.data()), good.size());
  struct Case { const char* name; std::function<void(std::vector<uint8_t>&)> damage; };
  const Case cases[] = {
      {"wrong text", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
      {"newer version", [](std::vector<uint8_t>& b) { b[128] = 11; }},
      {"17 entries", [](std::vector<uint8_t>& b) { b[132] = 17; }},
      {"count past the body", [](std::vector<uint8_t>& b) { b[132] = 16; }},
      {"wrong section tag", [](std::vector<uint8_t>& b) { b[257] = 'X'; }},
      {"wrong offsets tag", [](std::vector<uint8_t>& b) { b[276 + 24] = 'r'; }},
      {"offsets cut short", [](std::vector<uint8_t>& b) { b.resize(276 + 24 + 16 + 4); }},
  };
  // The template in use: one entry of its own.
  RecordTemplateRecord inUse = {};
  inUse.count = 1;
  inUse.sourceCode[0] = kSourceDeviceRight;
  inUse.sourceIndex[0] = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> b = good;
    c.damage(b);
    const std::string path = folder + "bad.mrt";
    std::string text(b.begin(), b.end());
    WriteWholeFile(path, text);
    RecordTemplate = inUse;
    MessageBoxCatcher boxes;
    OpenRecordTemplateFile(path.c_str());
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.Last(), "Incorrect File Format!\nPossibly A Newer EDL Version.");
    EXPECT_EQ(memcmp(&RecordTemplate, &inUse, sizeof inUse), 0);
    EXPECT_EQ(ReadWholeFile(path), text);
  }
  {
    MessageBoxCatcher boxes;
    OpenRecordTemplateFile((folder + "none.mrt").c_str());
    EXPECT_EQ(boxes.Last(), "Trouble Opening File!\n(File Possibly No Longer Exists)");
  }
  // An older file that ends after the pairs' -1 word loads with no gaps.
  std::vector<uint8_t> old(good.begin(), good.begin() + 272 + 24 + 4);
  WriteWholeFile(folder + "old.mrt", std::string(old.begin(), old.end()));
  OpenRecordTemplateFile((folder + "old.mrt").c_str());
  ASSERT_EQ(RecordTemplate.count, 3);
  EXPECT_EQ(RecordTemplate.sourceIndex[2], 2);
  EXPECT_EQ(RecordTemplate.trackOffset[0], 0);
}

TEST_F(RecordSlots, TemplateEntriesThatNameNoSourceArmWithoutOne) {
  RecordTemplateRecord t = {};
  t.count = 4;
  const int32_t codes[4] = {0x70000000, kSourceDeviceStereo, kSourceChannelLeft, kSourceDeviceLeft};
  const int32_t indexes[4] = {0, 9, 24, -5};
  for (int i = 0; i < 4; i++) {
    t.sourceCode[i] = codes[i];
    t.sourceIndex[i] = indexes[i];
  }
  t.trackOffset[0] = 1000;   // no such row: taken as adjacent
  std::vector<uint8_t> b(296 + 12 * 4);
  BuildRecordTemplateFile(t, b.data());
  WriteWholeFile(folder + "odd.mrt", std::string(b.begin(), b.end()));
  OpenRecordTemplateFile((folder + "odd.mrt").c_str());
  ASSERT_EQ(RecordTemplate.count, 4);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(RecordTemplate.sourceCode[i], -1) << i;
    EXPECT_EQ(RecordTemplate.sourceIndex[i], -1) << i;
  }
  EXPECT_EQ(RecordTemplate.trackOffset[0], 0);
  // Arming from it claims nothing it names: the meters take the free pairs.
  ArmTrackFromTemplate(0);
  EXPECT_EQ(Layout(), "0:D-01S 1:D-02S 2:- - - 3:- - -");
}

TEST_F(RecordSlots, TheRecordButtonArmsFromTheTemplateWithCtrlAndResetsLevelsWithShift) {
  RecordTemplate.count = 2;
  RecordTemplate.sourceCode[0] = kSourceDeviceRight;
  RecordTemplate.sourceIndex[0] = 1;
  RecordTemplate.sourceCode[1] = kSourceDeviceStereo;
  RecordTemplate.sourceIndex[1] = 0;
  RecordTemplate.trackOffset[0] = 2;
  OneShotCtrl = true;
  ClickTrackRecordArm(4);
  EXPECT_EQ(Layout(), "4:D-02R 7:D-01S");
  // With a meter armed, Ctrl arms the one track only.
  OneShotCtrl = true;
  ClickTrackRecordArm(10);
  EXPECT_EQ(Layout(), "4:D-02R 7:D-01S 10:- - -");   // no free pair after device 1
  ClickTrackRecordArm(4);   // an armed track is disarmed
  EXPECT_EQ(Layout(), "7:D-01S 10:- - -");
  RecordInputLevels[3] = 100;
  RecordInputLevels[kSfMeterLevel] = 7;
  OneShotShift = true;
  ClickTrackRecordArm(3);
  EXPECT_EQ(RecordInputLevels[3], 320);
  EXPECT_EQ(RecordInputLevels[kSfMeterLevel], 320);
  EXPECT_TRUE(TrackArmedForRecord(3));
}

// In a session without a file the record button first says why the session
// must be saved; Cancel there arms nothing and opens no dialog, OK opens
// "Save Session File As..." on the session files' type, and cancelling that
// arms nothing either.
TEST_F(RecordSlots, TheRecordButtonOfAnUnsavedSessionSaysWhyItSavesTheSessionFirst) {
  SessionPath[0] = 0;
  // The user: cancels each save dialog that opens, noting its file type.
  std::atomic<int> dialogs{0};
  std::atomic<bool> done{false};
  std::string type;
  std::thread user([&] {
    while (!done.load()) {
      HWND dialog = FindWindowA(nullptr, "Save Session File As...");
      if (!dialog || !IsWindowVisible(dialog)) {
        Sleep(20);
        continue;
      }
      Sleep(300);
      char text[128] = {};
      HWND types = GetDlgItem(dialog, cmb1);
      const LRESULT at = SendMessageA(types, CB_GETCURSEL, 0, 0);
      if (at >= 0) SendMessageA(types, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
      type = text;
      PressKey(dialog, VK_ESCAPE);
      dialogs++;
      while (IsWindow(dialog) && !done.load()) Sleep(20);
    }
  });
  {
    MessageBoxCatcher boxes(IDCANCEL);
    ClickTrackRecordArm(2);
    EXPECT_EQ(boxes.texts.empty() ? std::string() : boxes.texts[0], kSaveSessionBeforeArming);
  }
  EXPECT_EQ(dialogs.load(), 0);
  EXPECT_FALSE(TrackArmedForRecord(2));
  {
    MessageBoxCatcher boxes(IDOK);
    ClickTrackRecordArm(2);
    // (The catcher also notes the dialog's own texts.)
    EXPECT_EQ(boxes.texts.empty() ? std::string() : boxes.texts[0], kSaveSessionBeforeArming);
  }
  done = true;
  user.join();
  EXPECT_EQ(dialogs.load(), 1);
  EXPECT_EQ(type, "EditList File  *.edl");
  EXPECT_FALSE(TrackArmedForRecord(2));
  EXPECT_EQ(SessionPath[0], 0);
}

// The gap names a row that shows no input track (an output, moved up): the
// next meter goes to the first input track below the last one armed, not
// past the row the gap named.
TEST_F(RecordSlots, ATemplateGapOntoARowWithoutAnInputTrackArmsTheNextInputTrackBelow) {
  RecordTemplate.count = 3;
  for (int i = 0; i < 3; i++) {
    RecordTemplate.sourceCode[i] = kSourceDeviceStereo;
    RecordTemplate.sourceIndex[i] = i;
    RecordTemplate.trackOffset[i] = 0;
  }
  RecordTemplate.trackOffset[0] = 2;   // track 5 (row 4) to row 7
  RecordTemplate.trackOffset[1] = 1;
  std::swap(MtTrackOrder[7], MtTrackOrder[30]);   // row 7 shows output 1
  ArmTrackFromTemplate(4);
  EXPECT_EQ(Layout(), "4:D-01S 5:D-02S 6:D-03S");
  std::swap(MtTrackOrder[7], MtTrackOrder[30]);
}

TEST_F(RecordSlots, ASessionFileWithTemplateEntriesThatNameNoSourceLoadsThemAsNone) {
  RecordTemplate.count = 3;
  const int32_t codes[3] = {kSourceDeviceLeft, 0x12345678, kSourceChannelStereo};
  const int32_t indexes[3] = {2, 0, 31};
  for (int i = 0; i < 3; i++) {
    RecordTemplate.sourceCode[i] = codes[i];
    RecordTemplate.sourceIndex[i] = indexes[i];
  }
  const std::string path = folder + "odd.edl";
  MessageBoxCatcher boxes;
  ASSERT_EQ(SaveSessionFile(path.c_str(), 0, 0, -1, -1), 0) << boxes.Last();
  memset(&RecordTemplate, 0, sizeof RecordTemplate);
  ASSERT_EQ(OpenSessionFile(path.c_str(), 1), 0) << boxes.Last();
  ASSERT_EQ(RecordTemplate.count, 3);
  EXPECT_EQ(RecordTemplate.sourceCode[0], kSourceDeviceLeft);
  EXPECT_EQ(RecordTemplate.sourceIndex[0], 2);
  for (int i = 1; i < 3; i++) {
    EXPECT_EQ(RecordTemplate.sourceCode[i], -1) << i;
    EXPECT_EQ(RecordTemplate.sourceIndex[i], -1) << i;
  }
}

TEST_F(RecordSlots, ClosingTheSessionDisarmsEveryMeterAndForgetsTheBaseName) {
  ArmRecordTrack(0, kSourceDeviceStereo, 0);
  ArmRecordTrack(1, kSourceDeviceStereo, 1);
  ASSERT_EQ(CloseSession(1, 1, 0), 0);
  EXPECT_EQ(ArmedMeterCount(), 0);
  EXPECT_FALSE(DeviceSideClaimed(0, 0) || DeviceSideClaimed(1, 1));
  EXPECT_EQ(RecordFileBaseName[0], 0);
}

}  // namespace
