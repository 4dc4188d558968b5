// REC and REC/RDY runs on the real worker threads and Wine's wave-in device
// (the ALSA capture delivers silence): REC pressed writes the armed track's
// record file from the cursor until Stop and places the take there, a
// second REC appends to the same file; REC/RDY captures without writing;
// a meter without a usable input device refuses the run and leaves nothing
// open.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "editing/mt_entry_operations.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/multitrack_play.h"
#include "engine/record_files.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_labels.h"
#include "session/edl_file_sections.h"
#include "session/edl_tables.h"
#include "session/session_format.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/engine_test_window.h"

namespace {
using rendertest::Pump;
using rendertest::PumpUntil;


std::vector<uint8_t> InRing;

class RecordRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(CreateWorkerThreads(), 0);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = TestMainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "RECORD_RUN_TEST_MAIN";
    RegisterClassA(&wc);
    PrepareSessionProcess();
    Shell.mainWindow = CreateWindowA("RECORD_RUN_TEST_MAIN", "record run test", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                     nullptr, nullptr, wc.hInstance, nullptr);
    PrimeWorkerThreads();
    Pump(50);
  }
  static void TearDownTestSuite() {
    StopWorkerThreads();
    DestroyWindow(Shell.mainWindow);
    Shell.mainWindow = nullptr;
  }
  std::string folder;
  void SetUp() override {
    ResetSessionTables();
    for (int r = 0; r < kMtRowCount; r++) MtTrackOrder[r] = r;
    EngineMessageBox = RecordBox;
    Boxes.clear();
    SetPreferencesDefaults(&Prefs);
    Prefs.asioDriver = Prefs.tavixDriver = Prefs.hiPerformanceDriver = Prefs.wdm24BitMode = 0;
    for (int s = 0; s < 8; s++) Prefs.waveOutId[s] = Prefs.waveInId[s] = -1;
    Prefs.waveInId[0] = 0;
    Prefs.inputBufferSize = 1024;
    Prefs.returnToStart = 0;
    Prefs.loopbackLatency = 0;
    InRing.assign(256 * 1024, 0x55);
    SetWaveSlotRing(true, 0, InRing.data(), (uint32_t)InRing.size());
    Working.sessionBits = 16;
    SessionSampleRate = 44100;
    folder = FreshScratchFolder("recrun");
    strcpy(RecordFileBaseName, (folder + "Session").c_str());
    strcpy(MixerLabels[0], "Vox");
    MtCursor = 7000;
    PendingFollowUpAction = 0;
    EngineControl.resumeState = 0;
  }
  void TearDown() override {
    if (CurrentEngineState.load() != kEngineIdle) {
      RequestEngineStop(kStopUser);
      PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000);
    }
    EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
    EXPECT_EQ(WaveInSlots[0].handle, nullptr);
    while (ArmedMeterCount() > 0) DisarmRecordTrack(RecordMeters[ActiveMeterSlots[0]].track);
    SetWaveSlotRing(true, 0, nullptr, 0);
    EngineMessageBox = ShowMessageBox;
  }
  // REC until the input device has completed some buffers, then Stop.
  void RecordUntilStopped() {
    PressRecordButton();
    ASSERT_EQ(CurrentEngineState.load(), kEngineRecord) << (Boxes.empty() ? "" : Boxes[0]);
    EXPECT_TRUE(RecordButtonDown());
    ASSERT_TRUE(PumpUntil([] { return WaveInSlots[0].buffersDone.load() >= 8; }, 10000));
    PressRecordStopButton();
    ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
    EXPECT_FALSE(RecordButtonDown());
  }
};

TEST_F(RecordRun, RecWritesTheTakeFromTheCursorAndTheNextTakeAppends) {
  ASSERT_GE(ArmRecordTrack(0, kSourceDeviceStereo, 0), 0);
  RecordUntilStopped();
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  EXPECT_EQ(PendingEngineStopReason.load(), kStopNone);
  std::string first = ReadWholeFile(folder + "Session_Vox.wav");
  ASSERT_GT(first.size(), 44u);
  const uint32_t frames1 = (first.size() - 44) / 4;
  EXPECT_EQ(first.find_first_not_of('\0', 44), std::string::npos);   // the ALSA capture's silence
  int count = 0;
  MtEntry* list = MtTrackList(0, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list[0].start, 7000u);
  EXPECT_EQ(list[0].end, 7000u + frames1);
  EXPECT_EQ(MtCursor, 7000u + frames1);   // at the end of the take

  RecordUntilStopped();
  std::string both = ReadWholeFile(folder + "Session_Vox.wav");
  ASSERT_GT(both.size(), first.size());
  list = MtTrackList(0, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(list[1].start, 7000u + frames1);
  EXPECT_EQ(EdlTables.regions[list[1].region].start, frames1);
  EXPECT_EQ(EdlTables.regions[list[1].region].end, (both.size() - 44) / 4);
}

TEST_F(RecordRun, RecReadyCapturesWithoutWriting) {
  ASSERT_GE(ArmRecordTrack(0, kSourceDeviceStereo, 0), 0);
  PressRecordMonitorButton();
  ASSERT_EQ(CurrentEngineState.load(), kEngineRecordReady) << (Boxes.empty() ? "" : Boxes[0]);
  ASSERT_TRUE(PumpUntil([] { return WaveInSlots[0].buffersDone.load() >= 8; }, 10000));
  EXPECT_GT(RecordMeters[ActiveMeterSlots[0]].ringWrite.load(), 0u);
  PressRecordStopButton();
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
  EXPECT_EQ(GetFileAttributesA((folder + "Session_Vox.wav").c_str()), INVALID_FILE_ATTRIBUTES);
  int count = 0;
  MtTrackList(0, &count);
  EXPECT_EQ(count, 0);
}

TEST_F(RecordRun, AMeterWithoutAUsableInputDeviceRefusesTheRun) {
  ASSERT_GE(ArmRecordTrack(0, kSourceDeviceStereo, 3), 0);   // device 4 is not assigned
  PressRecordButton();
  EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "One Or More Meters Are Assigned To An In-Valid Input Device!");
  EXPECT_FALSE(RecordButtonDown());
  for (int s = 0; s < 8; s++) EXPECT_EQ(WaveInSlots[s].handle, nullptr);
}

}  // namespace
