// Export of tracks on the real engine and files: Export Track(s) through
// its save dialog over a marked area (one file per track of exactly the
// mark's length, stereo and mono, named after the track labels), with the
// channel strip (fader, pan, mute; samples a fader carries past 16 bits
// keep their low bits in mono as in stereo), an export into a file that
// cannot be created (a message, the other tracks still export) or written (a
// message, no half file left behind, the command ends); and
// the Region export from the File menu into the folder its dialog starts in.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "editing/editing_services.h"
#include "engine/build_mix_writers.h"
#include "engine/engine_state.h"
#include "engine/gain_loader.h"
#include "engine/track_export.h"
#include "mixer/mixer_labels.h"
#include "mixer/mixer_params.h"
#include "resources/resource_ids.h"
#include "session/region_table.h"
#include "session/session_services.h"
#include "shell/main_window.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "tests/support/expected_mix.h"
#include "tests/support/program_driver.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"

using namespace rendertest;

namespace {

constexpr uint32_t kFrames = 30000;

class TrackExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRenderSession();
    folder_ = FreshScratchFolder("trackexport");
    stereo_ = PatternFile(kFrames, 0);
    mono_.formatCode = 4;
    mono_.frames = kFrames;
    for (uint32_t i = 0; i < kFrames; i++) mono_.samples.push_back(-3000 + (int32_t)(i * 7 % 6000));
    ASSERT_TRUE(WriteWavFile(folder_ + "s.wav", stereo_));
    ASSERT_TRUE(WriteWavFile(folder_ + "m.wav", mono_));
    ASSERT_GE(stereoRegion_ = PlaceFile(0, folder_ + "s.wav", 0), 0);
    ASSERT_GE(PlaceFile(1, folder_ + "m.wav", 2000), 0);
    lstrcpynA(MixerLabels[1], "Vox/Lead", kMixerLabelBytes);
  }
  void TearDown() override {
    EXPECT_TRUE(EngineIsIdle());
    EXPECT_EQ(PendingEngineStopReason.load(), 0);
    MixFileWrite = realWrite_;
  }
  std::string folder_;
  WavFixture stereo_, mono_;
  int stereoRegion_ = -1;
  BOOL (*realWrite_)(HANDLE, const void*, DWORD, DWORD*) = MixFileWrite;
};

}  // namespace

TEST_F(TrackExport, EachTrackOverTheMarkGivesAFileOfExactlyTheMarksLength) {
  MtMarkedArea.markIn = 1000;
  MtMarkedArea.markOut = 21000;
  {
    WindowAnswerer dialog(nullptr, "Export Path And Base Name", 0, folder_ + "take.wav");
    ExportTracksToSoundFiles(0);
    EXPECT_EQ(dialog.answered.load(), 1);
  }
  WavContents one, two;
  ASSERT_TRUE(ReadWav(folder_ + "take_Track_01.wav", &one));
  ASSERT_TRUE(ReadWav(folder_ + "take_Vox-Lead.wav", &two));
  EXPECT_EQ(one.formatCode, 3);
  EXPECT_EQ(two.formatCode, 4) << "a track whose first entry is a mono file exports mono";
  ASSERT_EQ(one.frames, 20000u);
  ASSERT_EQ(two.frames, 20000u);
  for (uint32_t i = 0; i < 20000 * 2; i++) ASSERT_EQ(one.samples[i], stereo_.samples[1000 * 2 + i]) << i;
  for (uint32_t i = 0; i < 20000; i++) {
    const int32_t want = i < 1000 ? 0 : mono_.samples[i - 1000];
    ASSERT_EQ(two.samples[i], want) << i;
  }
  EXPECT_EQ(GetFileAttributesA((folder_ + "take_Track_01.wpd").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA((folder_ + "take_Track_03.wav").c_str()), INVALID_FILE_ATTRIBUTES)
      << "a track without entries exports nothing";
}

TEST_F(TrackExport, WithMixerProcessingTheStripShapesTheTrack) {
  RouteToOutput1(0, 300, 100);
  SetConsoleValue(1, kInMute, 1);
  ASSERT_EQ(ExportTrackToFile((folder_ + "mixed0.wav").c_str(), 0, 1), 0);
  ASSERT_EQ(ExportTrackToFile((folder_ + "mixed1.wav").c_str(), 1, 1), 0);
  WavContents zero, one;
  ASSERT_TRUE(ReadWav(folder_ + "mixed0.wav", &zero));
  ASSERT_TRUE(ReadWav(folder_ + "mixed1.wav", &one));
  ASSERT_EQ(zero.frames, kFrames) << "without a mark: from 0 to the track's end";
  ASSERT_EQ(one.frames, 2000 + kFrames);
  const std::vector<int32_t> want = ExpectedMix({{&stereo_, 0, 300, 100}});
  for (uint32_t i = 0; i < kFrames * 2; i++) ASSERT_EQ(zero.samples[i], want[i]) << i;
  for (int32_t v : one.samples) ASSERT_EQ(v, 0) << "a muted track exports silence";
}

// A fader above 0 dB on a loud track carries samples past 16 bits: a mono
// export keeps their low bits as a stereo one does (and as the device
// conversion without soft clipping does), so the mono file of a track holds
// the stereo file's left side.
TEST_F(TrackExport, AMonoExportTreatsOverRangeSamplesAsAStereoExportDoes) {
  WavFixture loudStereo, loudMono;
  loudStereo.formatCode = 3;
  loudMono.formatCode = 4;
  loudStereo.frames = loudMono.frames = 4000;
  for (uint32_t i = 0; i < 4000; i++) {
    const int32_t v = (int32_t)((i * 131) % 60001) - 30000;
    loudMono.samples.push_back(v);
    loudStereo.samples.push_back(v);
    loudStereo.samples.push_back(v);
  }
  ASSERT_TRUE(WriteWavFile(folder_ + "loud-s.wav", loudStereo));
  ASSERT_TRUE(WriteWavFile(folder_ + "loud-m.wav", loudMono));
  ASSERT_GE(PlaceFile(4, folder_ + "loud-s.wav", 0), 0);
  ASSERT_GE(PlaceFile(5, folder_ + "loud-m.wav", 0), 0);
  RouteToOutput1(4, 400, 160);
  RouteToOutput1(5, 400, 160);
  ASSERT_EQ(ExportTrackToFile((folder_ + "loud-s-out.wav").c_str(), 4, 1), 0);
  ASSERT_EQ(ExportTrackToFile((folder_ + "loud-m-out.wav").c_str(), 5, 1), 0);
  WavContents stereo, mono;
  ASSERT_TRUE(ReadWav(folder_ + "loud-s-out.wav", &stereo));
  ASSERT_TRUE(ReadWav(folder_ + "loud-m-out.wav", &mono));
  ASSERT_EQ(mono.formatCode, 4);
  ASSERT_EQ(stereo.frames, 4000u);
  ASSERT_EQ(mono.frames, 4000u);
  const std::vector<int32_t> want = ExpectedMix({{&loudStereo, 0, 400, 160}});
  int overRange = 0;
  for (uint32_t i = 0; i < 4000; i++) {
    overRange += want[2 * i] > 32767 || want[2 * i] < -32768;
    ASSERT_EQ(stereo.samples[2 * i], (int16_t)want[2 * i]) << "stereo frame " << i;
    ASSERT_EQ(mono.samples[i], stereo.samples[2 * i]) << "mono frame " << i;
  }
  EXPECT_GT(overRange, 100) << "the fader carries many samples past 16 bits";
}

// "Export Region(s) To SoundFile(s)" from the File menu with no folder
// remembered and no session folder: the folder dialog starts in the
// SoundFile Record Path (not the Playback Path), and OK there exports the
// selected Region into that folder, named after the Region.
TEST_F(TrackExport, TheRegionExportStartsInTheRecordPathAndExportsThere) {
  const std::string playback = folder_ + "playback\\", record = folder_ + "record\\";
  CreateDirectoryA(playback.c_str(), nullptr);
  CreateDirectoryA(record.c_str(), nullptr);
  LastRegionExportFolder[0] = 0;
  Working.sessionFolder[0] = 0;
  lstrcpynA(Working.soundFileFolder, playback.c_str(), MAX_PATH);
  lstrcpynA(Working.newSoundFileFolder, record.c_str(), MAX_PATH);
  ASSERT_EQ(SelectRegionInList(stereoRegion_), 0);
  RegionInfo info = {};
  info.index = stereoRegion_;
  ASSERT_EQ(GetRegionInfo(&info), 0);
  // The user presses OK in the folder dialog as it opens, then No to the
  // PeakData question (any other box is closed and counted).
  std::atomic<bool> done{false}, dialogShown{false};
  std::vector<std::string> boxes;
  std::thread user([&] {
    HWND lastBox = nullptr;
    for (DWORD start = GetTickCount(); !done && GetTickCount() - start < 30000; Sleep(20)) {
      HWND dialog = FindWindowA(nullptr, "Select Destination Folder");
      if (dialog && IsWindowVisible(dialog) && !dialogShown) {
        dialogShown = true;
        Sleep(200);
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
      }
      HWND box = FindWindowA("KELVARION_MESSAGE", nullptr);
      if (box && IsWindowVisible(box) && box != lastBox) {
        lastBox = box;
        boxes.push_back(WaitForStaticTexts(box, 2000));
        PostMessageA(box, WM_KEYDOWN, boxes.back() == "Create Kelvarion PeakData Files Also?" ? 'N' : VK_RETURN, 0);
      }
    }
  });
  MainWndProc(Shell.mainWindow, WM_COMMAND, IDM_REGION_EXPORT, 0);
  done = true;
  user.join();
  EXPECT_TRUE(dialogShown);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Create Kelvarion PeakData Files Also?");
  Working.soundFileFolder[0] = Working.newSoundFileFolder[0] = 0;
  WavContents exported;
  ASSERT_TRUE(ReadWav(record + info.region.name + ".wav", &exported)) << "not in " << record;
  EXPECT_EQ(exported.frames, kFrames);
  EXPECT_EQ(exported.samples, stereo_.samples);
  EXPECT_STREQ(LastRegionExportFolder, record.c_str());
}

TEST_F(TrackExport, AFileThatCannotBeWrittenIsReportedAndNotLeftBehind) {
  const std::string nowhere = folder_ + "no such folder\\t.wav";
  {
    MessageBoxCatcher boxes;
    EXPECT_EQ(ExportTrackToFile(nowhere.c_str(), 0, 0), 0);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("Trouble Creating Or Opening File"), std::string::npos) << boxes.texts[0];
  }
  // The disk is full: the audio cannot be written after the header.
  MixFileWrite = [](HANDLE, const void*, DWORD, DWORD* w) -> BOOL {
    *w = 0;
    return FALSE;
  };
  const std::string full = folder_ + "full.wav";
  {
    MessageBoxCatcher boxes;
    EXPECT_EQ(ExportTrackToFile(full.c_str(), 0, 0), 2);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("Trouble Writing Export File!"), std::string::npos) << boxes.texts[0];
  }
  MixFileWrite = realWrite_;
  EXPECT_EQ(GetFileAttributesA(full.c_str()), INVALID_FILE_ATTRIBUTES) << "no truncated file passes for an export";
}

// The header cannot be updated at the end (its "data" tag has gone while
// the audio was written): the header updater's own message is the one box,
// and the file is not left behind.
TEST_F(TrackExport, AHeaderThatCannotBeUpdatedIsReportedInOneBox) {
  MixFileWrite = [](HANDLE file, const void* data, DWORD bytes, DWORD* written) -> BOOL {
    LARGE_INTEGER here = {}, tag = {};
    tag.QuadPart = 36;
    DWORD put = 0;
    if (!SetFilePointerEx(file, LARGE_INTEGER{}, &here, FILE_CURRENT) || !SetFilePointerEx(file, tag, nullptr, FILE_BEGIN) ||
        !WriteFile(file, "DATA", 4, &put, nullptr) || !SetFilePointerEx(file, here, nullptr, FILE_BEGIN))
      return FALSE;
    return WriteFile(file, data, bytes, written, nullptr);
  };
  const std::string path = folder_ + "header.wav";
  MessageBoxCatcher boxes;
  EXPECT_EQ(ExportTrackToFile(path.c_str(), 0, 0), 2);
  MixFileWrite = realWrite_;
  ASSERT_EQ(boxes.texts.size(), 1u) << boxes.texts[0] << "\n" << boxes.texts.back();
  EXPECT_NE(boxes.texts[0].find("Trouble Updating File Header!"), std::string::npos) << boxes.texts[0];
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << "a file without lengths passes for an export";
}

// Track 1's file name is taken by a folder: the command reports that file and
// still exports track 2.
TEST_F(TrackExport, ATrackWhoseFileCannotBeCreatedIsReportedAndTheNextTrackStillExports) {
  ASSERT_TRUE(CreateDirectoryA((folder_ + "take_Track_01.wav").c_str(), nullptr));
  // The user answers the save dialog, then closes each message with Enter.
  std::atomic<bool> done{false};
  std::vector<std::string> boxes;
  std::thread user([&] {
    HWND lastBox = nullptr;
    for (DWORD start = GetTickCount(); !done && GetTickCount() - start < 60000; Sleep(20)) {
      HWND box = FindWindowA("KELVARION_MESSAGE", nullptr);
      if (box && IsWindowVisible(box) && box != lastBox) {
        lastBox = box;
        boxes.push_back(WaitForStaticTexts(box, 2000));
        PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
      }
    }
  });
  {
    WindowAnswerer dialog(nullptr, "Export Path And Base Name", 0, folder_ + "take.wav");
    ExportTracksToSoundFiles(0);
    EXPECT_EQ(dialog.answered.load(), 1);
  }
  done = true;
  user.join();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Trouble Creating Or Opening File"), std::string::npos) << boxes[0];
  WavContents two;
  ASSERT_TRUE(ReadWav(folder_ + "take_Vox-Lead.wav", &two));
  EXPECT_EQ(two.frames, kFrames + 2000);
}
