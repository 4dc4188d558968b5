// REC and REC/RDY runs on the real worker threads and Wine's wave-in device
// (the ALSA capture delivers silence): REC pressed writes the armed track's
// record file from the cursor until Stop and places the take there, a
// second REC appends to the same file; REC/RDY captures without writing;
// a meter without a usable input device refuses the run and leaves nothing
// open. SRP plays the MultiTrack to a device file while it records: REC
// pressed waits for the marked area and the take is punched in and out at
// its edges; with the latch a multi-take loop of 3 records three named
// takes and ends; a second SRP press while a sync-armed run waits for its
// trigger is refused.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstdio>
#include <thread>
#include <cstring>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "editing/mt_entry_operations.h"
#include "editing/multitrack_view.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/multitrack_play.h"
#include "engine/ram_preload.h"
#include "engine/record_files.h"
#include "engine/record_multitake.h"
#include "engine/record_transport.h"
#include "engine/run_setup.h"
#include "session/time_displays.h"
#include "engine/sync_modes.h"
#include "engine/track_streams.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_labels.h"
#include "session/edl_file_sections.h"
#include "session/edl_tables.h"
#include "session/region_table.h"
#include "session/regions_view.h"
#include "session/session_format.h"
#include "session/wave_files.h"
#include "engine/asio_driver_layer.h"
#include "engine/soundfile_play.h"
#include "mixer/mixer_params.h"
#include "shell/critical_sections.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/view_windows.h"
#include "shell/worker_threads.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/engine_test_window.h"
#include "tests/support/expected_mix.h"
#include "tests/support/paced_wave_input.h"
#include "tests/support/wav_fixtures.h"
#include "tests/support/view_test_setup.h"
#include "tests/support/window_driver.h"
#include "tests/support/test_asio_driver.h"

namespace {
using rendertest::Pump;
using rendertest::PumpUntil;


std::vector<uint8_t> InRing, OutRing;
bool (*const RealRunKeyHeld)(int) = RunKeyHeld;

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
    RunKeyHeld = [](int) { return false; };
  }
  void TearDown() override {
    rendertest::StopLeftoverRun();
    EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
    EXPECT_EQ(WaveInSlots[0].handle, nullptr);
    while (ArmedMeterCount() > 0) DisarmRecordTrack(RecordMeters[ActiveMeterSlots[0]].track);
    SetWaveSlotRing(true, 0, nullptr, 0);
    SetWaveSlotRing(false, 0, nullptr, 0);
    pacedinput::Remove();
    EngineMessageBox = ShowMessageBox;
    RunKeyHeld = RealRunKeyHeld;
    MultiTakeSettings = {0, 1};
    MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
  }
  // Track 2 plays a file on output 1, whose device writes out2.raw; track 1
  // (label Vox) records input device 1, the test's own device paced by the
  // output and fed a known signal; the marked area 10000-30000.
  WavFixture input = PatternFile(400000, 9);
  void SetUpSrp() {
    pacedinput::Install(&input, 4 * 4096);
    OutRing.assign(kWaveRingDefaultBytes, 0);   // the program's: eight queued buffers and the lead fit
    SetWaveSlotRing(false, 0, OutRing.data(), (uint32_t)OutRing.size());
    Prefs.waveOutId[0] = WaveOutIdOfPcm("out2");
    ASSERT_GE(Prefs.waveOutId[0], 1) << "the harness gives an ALSA file device out2";
    // Buffers long enough that a busy machine does not starve the device.
    Prefs.outputBufferSize = 4096;
    Prefs.outputPreloadCount = 8;
    WavFixture f = PatternFile(60000, 3);
    ASSERT_TRUE(WriteWavFile(folder + "play.wav", f));
    if (!Shell.largeWorkBuffers[0])
      Shell.largeWorkBuffers[0] = VirtualAlloc(nullptr, kLargeWorkBufferBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_GE(rendertest::PlaceFile(1, folder + "play.wav", 0), 0);
    rendertest::RouteToOutput1(1, 320, 160);
    ASSERT_GE(ArmRecordTrack(0, kSourceDeviceStereo, 0), 0);
    MtMarkedArea.markIn = 10000;
    MtMarkedArea.markOut = 30000;
    MtCursor = 0;
  }
  static std::vector<const RegionRecord*> TakesOf(const std::string& path) {
    std::vector<const RegionRecord*> out;
    for (int i = 0; i < EdlTables.regionCount; i++) {
      const RegionRecord& r = EdlTables.regions[i];
      if (r.state == 2 && r.soundFile >= 0 && path == EdlTables.soundFiles[r.soundFile].path) out.push_back(&r);
    }
    return out;
  }
  // The record file's frames from `from` on (count of them) are the fed
  // input from input frame `first` on, frame for frame.
  void ExpectFileHoldsInput(const std::string& path, uint32_t from, uint32_t count, uint32_t first) {
    const std::string wav = ReadWholeFile(path);
    ASSERT_GE(wav.size(), 44u + 4u * (static_cast<size_t>(from) + count)) << path;
    ASSERT_LE(first + count, input.frames);
    for (uint32_t f = 0; f < count; f++) {
      int16_t got[2];
      std::memcpy(got, wav.data() + 44 + 4 * (static_cast<size_t>(from) + f), 4);
      ASSERT_EQ(got[0], input.samples[2 * (first + f)]) << "file frame " << from + f;
      ASSERT_EQ(got[1], input.samples[2 * (first + f) + 1]) << "file frame " << from + f;
    }
  }
  // Stops the SRP run and expects its one take over the marked area
  // 10000-30000, holding the input from the mark start on (the first frame
  // captured is the run's start: no latency in these runs).
  void ExpectTheTakeOverTheMark() {
    PressRecordStopButton();
    ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
    EXPECT_TRUE(Boxes.empty()) << Boxes[0];
    int count = 0;
    MtEntry* list = MtTrackList(0, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].start, 10000u);
    EXPECT_EQ(list[0].end, 30000u);
    const RegionRecord& take = EdlTables.regions[list[0].region];
    ASSERT_EQ(take.end - take.start, 20000u);
    EXPECT_STREQ(take.name, "Vox");
    ExpectFileHoldsInput(folder + "Session_Vox.wav", take.start, 20000, 10000);
  }
  // The file's frames from `from` on (count of them) are one unbroken
  // stretch of the fed input (the pattern repeats every 7500 frames: the
  // stretch is found from its first frames).
  void ExpectFileHoldsInputStretch(const std::string& path, uint32_t from, uint32_t count) {
    const std::string wav = ReadWholeFile(path);
    ASSERT_GE(wav.size(), 44u + 4u * (static_cast<size_t>(from) + count)) << path;
    ASSERT_GE(count, 16u);
    auto frame = [&](uint32_t f, int c) {
      int16_t v[2];
      std::memcpy(v, wav.data() + 44 + 4 * (static_cast<size_t>(from) + f), 4);
      return static_cast<int32_t>(v[c]);
    };
    uint32_t first = 0;
    for (; first < 7500; first++) {
      bool same = true;
      for (uint32_t f = 0; f < 16 && same; f++)
        same = frame(f, 0) == input.samples[2 * (first + f)] && frame(f, 1) == input.samples[2 * (first + f) + 1];
      if (same) break;
    }
    ASSERT_LT(first, 7500u) << "the file's frame " << from << " is no frame of the input";
    ExpectFileHoldsInput(path, from, count < input.frames - first ? count : input.frames - first, first);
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

// REC of a known input: the take is the input from its first frame, placed
// at the cursor; a second REC appends the next take to the same file.
TEST_F(RecordRun, RecWritesTheTakeFromTheCursorAndTheNextTakeAppends) {
  ASSERT_GE(ArmRecordTrack(0, kSourceDeviceStereo, 0), 0);
  pacedinput::InstallFreeRunning(&input, 4096);
  RecordUntilStopped();
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  EXPECT_EQ(PendingEngineStopReason.load(), kStopNone);
  const std::string path = folder + "Session_Vox.wav";
  std::string first = ReadWholeFile(path);
  ASSERT_GT(first.size(), 44u);
  const uint32_t frames1 = (first.size() - 44) / 4;
  EXPECT_EQ(ReadLe32(reinterpret_cast<const uint8_t*>(first.data()) + 40), 4u * frames1);
  ExpectFileHoldsInput(path, 0, frames1, 0);
  int count = 0;
  MtEntry* list = MtTrackList(0, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list[0].start, 7000u);
  EXPECT_EQ(list[0].end, 7000u + frames1);
  EXPECT_EQ(MtCursor, 7000u + frames1);   // at the end of the take

  pacedinput::InstallFreeRunning(&input, 4096);   // the input from its start again
  RecordUntilStopped();
  std::string both = ReadWholeFile(path);
  ASSERT_GT(both.size(), first.size());
  const uint32_t frames2 = (both.size() - 44) / 4 - frames1;
  EXPECT_EQ(both.substr(44, 4 * frames1), first.substr(44));
  ExpectFileHoldsInput(path, frames1, frames2, 0);
  list = MtTrackList(0, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(list[1].start, 7000u + frames1);
  EXPECT_EQ(EdlTables.regions[list[1].region].start, frames1);
  EXPECT_EQ(EdlTables.regions[list[1].region].end, frames1 + frames2);
}

// Record Setup is for the settings before recording: its zone on the
// Record-Remote Transport opens nothing while REC runs (OK there would close
// the record files under the writer), and the take is whole.
TEST_F(RecordRun, RecordSetupDoesNotOpenWhileRecTakesItsFiles) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = RecordRemoteTransportWndProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "KELVARION_RECORDREMOTE";
  UnregisterClassA(wc.lpszClassName, wc.hInstance);
  ASSERT_NE(RegisterClassA(&wc), 0);
  ASSERT_EQ(CreateRecordRemoteView(), 0);
  HWND remote = Views.recordRemote;
  auto click = [&](int x, int y) {
    SendMessageA(remote, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(remote, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  };
  ASSERT_GE(ArmRecordTrack(0, kSourceDeviceStereo, 0), 0);
  pacedinput::InstallFreeRunning(&input, 4096);
  click(190, 55);   // REC
  ASSERT_EQ(CurrentEngineState.load(), kEngineRecord) << (Boxes.empty() ? "" : Boxes[0]);
  ASSERT_TRUE(PumpUntil([] { return WaveInSlots[0].buffersDone.load() >= 8; }, 10000));
  // Were it to open (its loop runs inside the click), the user presses OK.
  std::atomic<bool> opened{false}, clicked{false};
  std::thread user([&] {
    while (!clicked.load()) {
      if (HWND w = RecordSetupPopupWindow()) {
        opened = true;
        PostMessageA(w, WM_KEYDOWN, VK_RETURN, 1);
        return;
      }
      Sleep(5);
    }
  });
  click(77, 18);   // Setup
  clicked = true;
  user.join();
  EXPECT_FALSE(opened.load());
  EXPECT_EQ(RecordSetupPopupWindow(), nullptr);
  ASSERT_TRUE(PumpUntil([] { return WaveInSlots[0].buffersDone.load() >= 16; }, 10000));
  EXPECT_EQ(CurrentEngineState.load(), kEngineRecord);
  click(40, 55);    // Stop
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  EXPECT_EQ(PendingEngineStopReason.load(), kStopNone);
  const std::string path = folder + "Session_Vox.wav";
  const std::string wav = ReadWholeFile(path);
  ASSERT_GT(wav.size(), 44u);
  const uint32_t frames = (wav.size() - 44) / 4;
  EXPECT_EQ(ReadLe32(reinterpret_cast<const uint8_t*>(wav.data()) + 40), 4u * frames);
  ExpectFileHoldsInput(path, 0, frames, 0);
  int count = 0;
  MtEntry* list = MtTrackList(0, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list[0].end - list[0].start, frames);
  DestroyRecordRemoteTransport();
}

// With "Record-Mark Display" on, REC marks the recorded span of the armed
// track's MultiTrack row while it runs: from the punch-in to the play
// cursor, 4 pixels inside the row; other rows stay unmarked.
TEST_F(RecordRun, RecMarksTheRecordedSpanOfTheArmedRow) {
  ASSERT_EQ(LoadTestSkin(), kStartupOk);
  UnregisterClassA("KELVARION_MULTITRACK", GetModuleHandleA(nullptr));
  WNDCLASSA wc = {};
  wc.style = CS_OWNDC | CS_DBLCLKS;
  wc.lpfnWndProc = MultiTrackWndProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "KELVARION_MULTITRACK";
  ASSERT_TRUE(RegisterClassA(&wc));
  MtView.rowHeight = 0;
  MtView.firstVisibleRow = 0;
  ASSERT_EQ(CreateMultiTrackWindow(), 0);
  SetWindowPos(MtSurfaces.window, HWND_TOP, 0, 0, 1000, 600, SWP_NOACTIVATE);
  LayoutMultiTrackView(nullptr);
  MtView.samplesPerPixel = 64;
  MtView.leftSample = 0;
  ShowWindow(MtSurfaces.window, SW_SHOWNOACTIVATE);
  UpdateWindow(MtSurfaces.window);
  Pump(2);
  Prefs.recordMarkDisplay = 1;
  const SamplePosition punchIn = 7000;
  MtCursor = punchIn;
  ASSERT_GE(ArmRecordTrack(0, kSourceDeviceStereo, 0), 0);
  auto pixel = [](int x, int y) {
    HDC dc = GetDC(MtSurfaces.window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(MtSurfaces.window, dc);
    return c;
  };
  const COLORREF mark = RGB(64, 0, 0);
  // The span's first column in a view shown from shownFrom (64 frames a pixel).
  auto spanX = [&](SamplePosition shownFrom) {
    return MtView.timeAreaX + static_cast<int>(punchIn > shownFrom ? (punchIn - shownFrom) / 64 : 0);
  };
  const int startX = spanX(0), y0 = MtView.rowY[0], h = MtView.rowHeight;
  PressRecordButton();
  ASSERT_EQ(CurrentEngineState.load(), kEngineRecord) << (Boxes.empty() ? "" : Boxes[0]);
  // 8,192 frames in, the span reaches 128 pixels past the punch-in.
  const bool reached = PumpUntil([&] { return pixel(startX + 128, y0 + h / 2) == mark; }, 10000);
  ASSERT_TRUE(reached) << "cursor " << MtCursor << " transport " << TransportPosition.load() << " punched "
                       << RecordTransport.punchedIn.load() << " in " << RecordTransport.punchIn << " seqend "
                       << MtSequenceEnd() << " pixel " << std::hex << pixel(startX + 1, y0 + h / 2);
  // The rows as shown, read while the MultiTrack's drawing locks are held and
  // no page redraw is pending: the cursor moves on while the test reads, and
  // on a busy machine it may page the view past the punch-in meanwhile. The
  // span then starts at the view's left edge, once the paged view's span has
  // been drawn.
  COLORREF top4 = 0, top3 = 0, bottom4 = 0, before = 0, other = 0;
  ASSERT_TRUE(PumpUntil([&] {
    LockGuard backBuffer(BackBufferDcLock);
    LockGuard drawing(MtDrawLock);
    if (EngineControl.mtRedrawHold.load()) return false;
    const SamplePosition shownFrom = MtView.leftSample;
    const int x = spanX(shownFrom);
    top4 = pixel(x + 1, y0 + 4);
    top3 = pixel(x + 1, y0 + 3);
    bottom4 = pixel(x + 1, y0 + h - 4);
    before = pixel(x - 2, y0 + h / 2);
    other = pixel(x + 64, MtView.rowY[1] + h / 2);
    return shownFrom == 0 || top4 == mark;
  }, 5000));
  EXPECT_EQ(top4, mark);
  EXPECT_NE(top3, mark);
  EXPECT_NE(bottom4, mark);
  EXPECT_NE(before, mark);
  EXPECT_NE(other, mark);
  PressRecordStopButton();
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
  Prefs.recordMarkDisplay = 0;
  DisarmRecordTrack(0);
  DestroyMultiTrackWindow();
  Pump(2);
}

TEST_F(RecordRun, RecReadyCapturesWithoutWriting) {
  ASSERT_GE(ArmRecordTrack(0, kSourceDeviceStereo, 0), 0);
  PressRecordMonitorButton();
  ASSERT_EQ(CurrentEngineState.load(), kEngineRecordReady) << (Boxes.empty() ? "" : Boxes[0]);
  ASSERT_TRUE(PumpUntil([] { return WaveInSlots[0].buffersDone.load() >= 8; }, 10000));
  // The capture thread copies what the device gave into the meter's ring on
  // its next pass, which a busy machine can hold back a few buffers.
  EXPECT_TRUE(PumpUntil([] { return RecordMeters[ActiveMeterSlots[0]].ringWrite.load() > 0; }, 10000))
      << "the capture thread wrote nothing of " << WaveInSlots[0].buffersDone.load() << " buffers";
  // The record buttons leave the arming alone while the run holds the meters.
  ClickTrackRecordArm(0);
  ClickTrackRecordArm(1);
  EXPECT_TRUE(TrackArmedForRecord(0));
  EXPECT_FALSE(TrackArmedForRecord(1));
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

// The Record-Remote Transport's buttons are clicked at their zones (the
// window's client pixels are the face bitmap's).
TEST_F(RecordRun, TheRecordRemoteButtonsAndKeysDriveTheRuns) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = RecordRemoteTransportWndProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "KELVARION_RECORDREMOTE";
  UnregisterClassA(wc.lpszClassName, wc.hInstance);   // the session set-up's plain class
  ASSERT_NE(RegisterClassA(&wc), 0);
  ASSERT_EQ(CreateRecordRemoteView(), 0);
  HWND remote = Views.recordRemote;
  ASSERT_NE(remote, nullptr);
  char title[64] = "";
  GetWindowTextA(remote, title, sizeof title);
  EXPECT_STREQ(title, "Record-Remote Transport");
  EXPECT_NE(GetWindowLongA(remote, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  ShowRecordRemoteTransport();
  ASSERT_GE(ArmRecordTrack(0, kSourceDeviceStereo, 0), 0);
  pacedinput::InstallFreeRunning(&input, 4096);
  auto click = [&](int x, int y) {
    SendMessageA(remote, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(remote, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  };
  click(190, 55);   // REC
  EXPECT_EQ(CurrentEngineState.load(), kEngineRecord) << (Boxes.empty() ? "" : Boxes[0]);
  EXPECT_TRUE(RecordButtonDown());
  ASSERT_TRUE(PumpUntil([] { return WaveInSlots[0].buffersDone.load() >= 8; }, 10000));
  click(40, 55);    // Stop
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
  EXPECT_FALSE(RecordButtonDown());
  click(260, 55);   // REC/RDY
  EXPECT_EQ(CurrentEngineState.load(), kEngineRecordReady);
  // REC/RDY to REC goes through a stop and presses REC after it.
  SendMessageA(remote, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineRecord; }, 5000))
      << "state " << CurrentEngineState.load() << ", follow-up " << PendingFollowUpAction.load() << ", REC "
      << RecordButtonState << (Boxes.empty() ? "" : Boxes[0]);
  ASSERT_TRUE(PumpUntil([] { return WaveInSlots[0].buffersDone.load() >= 8; }, 10000));
  // Stop ends the take and returns to the monitoring it came from; Stop again ends that.
  click(40, 55);
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineRecordReady; }, 5000));
  click(40, 55);
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
  int count = 0;
  MtEntry* list = MtTrackList(0, &count);
  ASSERT_EQ(count, 2);   // two takes, one from each REC
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  // Each take is the input it recorded, unbroken.
  for (int i = 0; i < 2; i++) {
    const RegionRecord& take = EdlTables.regions[list[i].region];
    ExpectFileHoldsInputStretch(folder + "Session_Vox.wav", take.start, take.end - take.start);
  }
  SendMessageA(remote, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(remote));
  DestroyRecordRemoteTransport();
  EXPECT_EQ(Views.recordRemote, nullptr);
}

// A stop that comes while the disk thread completes a take (a device's
// overrun, or the user's Stop a moment after the punch-out) finds the disk
// thread sending to the Regions list: the user-interface thread, waiting for
// the disk thread's pass to end, must still take those messages.
namespace stopattake {
std::atomic<int> stage{0};   // 1 the stop raised, 2 the stop waits for the pass
void StopAsTheTakeCompletes(WorkerThreadId thread, UINT message, WPARAM, LPARAM) {
  if (thread != kDiskIoThread || message != 0 || stage.load() != 0) return;
  if (RecordTransport.metersAtPunchOut.load() < (uint32_t)ArmedMeterCount()) return;
  stage = 1;
  RaiseEngineStop(kStopUser);
  for (int i = 0; i < 5000 && WorkerThreads[kDiskIoThread].suspendRequest.load() == 0; i++) Sleep(1);
  if (WorkerThreads[kDiskIoThread].suspendRequest.load() != 0) stage = 2;
}
}  // namespace stopattake

TEST_F(RecordRun, AStopWhileTheDiskThreadCompletesATakeEndsTheRunWithTheTakePlaced) {
  SetUpSrp();
  ASSERT_NE(RegionsListBox, nullptr);
  Prefs.autoRecordSrpLatch = 1;
  stopattake::stage = 0;
  // A run that does not end is a hang of the whole program: the watch ends
  // the test program with the reason rather than leave it for the harness.
  HANDLE ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread watch([ended] {
    if (WaitForSingleObject(ended, 30000) == WAIT_OBJECT_0) return;
    printf("%s:%d: Failure\nthe run did not stop within 30 s of a stop raised as the disk thread completed a "
           "take (stage %d): the program hangs\n", __FILE__, __LINE__, stopattake::stage.load());
    fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 1);
  });
  WorkerPassHook = stopattake::StopAsTheTakeCompletes;
  PressRecordReadyButton();
  const bool stopped = CurrentEngineState.load() == kEngineSrp &&
                       PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 30000);
  WorkerPassHook = nullptr;
  SetEvent(ended);
  watch.join();
  CloseHandle(ended);
  ASSERT_TRUE(stopped) << "state " << CurrentEngineState.load() << (Boxes.empty() ? "" : ", box: " + Boxes[0]);
  EXPECT_EQ(stopattake::stage.load(), 2) << "the stop did not wait for the disk thread's pass";
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  int count = 0;
  MtTrackList(0, &count);
  EXPECT_EQ(count, 1) << "the take is not on the track";
  ExpectTheTakeOverTheMark();
}

// The disk thread places an SRP take while the user-interface thread may be
// waiting for the session tables' lock the disk thread holds: the Regions
// list, that thread's window, must get nothing sent from the disk thread, and
// shows the take once the user-interface thread has rebuilt it.
namespace listsends {
std::atomic<int> fromOtherThreads{0};
LRESULT CALLBACK CountSends(int code, WPARAM sentHere, LPARAM lp) {
  const CWPSTRUCT* c = reinterpret_cast<const CWPSTRUCT*>(lp);
  if (code == HC_ACTION && c->hwnd == RegionsListBox && (!sentHere || InSendMessage())) fromOtherThreads++;
  return CallNextHookEx(nullptr, code, sentHere, lp);
}
}  // namespace listsends

TEST_F(RecordRun, AnSrpTakeIsListedByTheUserInterfaceThreadAlone) {
  SetUpSrp();
  ASSERT_NE(RegionsListBox, nullptr);
  Prefs.autoRecordSrpLatch = 1;
  const int before = (int)SendMessageA(RegionsListBox, LB_GETCOUNT, 0, 0);
  listsends::fromOtherThreads = 0;
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, listsends::CountSends, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  PressRecordReadyButton();
  ASSERT_EQ(CurrentEngineState.load(), kEngineSrp) << (Boxes.empty() ? "" : Boxes[0]);
  int count = 0;
  const bool placed = PumpUntil([&] { MtTrackList(0, &count); return count == 1 && !PunchOutPending; }, 30000);
  Pump(50);   // the list's rebuild, posted by the disk thread
  UnhookWindowsHookEx(hook);
  ASSERT_TRUE(placed) << "position " << TransportPosition.load() << (Boxes.empty() ? "" : ", box: " + Boxes[0]);
  EXPECT_EQ(listsends::fromOtherThreads.load(), 0) << "messages sent to the Regions list from another thread";
  const int region = MtTrackList(0, &count)[0].region;
  ASSERT_EQ((int)SendMessageA(RegionsListBox, LB_GETCOUNT, 0, 0), before + 1);
  const int pos = FindRegionListPosition(region);
  ASSERT_GE(pos, 0) << "the take has no line in the Regions list";
  EXPECT_GT(SendMessageA(RegionsListBox, LB_GETSEL, pos, 0), 0) << "the new take is not the one selected";
  char line[300] = {};
  SendMessageA(RegionsListBox, LB_GETTEXT, pos, reinterpret_cast<LPARAM>(line));
  EXPECT_EQ(std::string(line), std::string(EdlTables.regions[region].name) + "  @");   // a take keeps its place
  ExpectTheTakeOverTheMark();
}

TEST_F(RecordRun, SrpOverAMarkedAreaPunchesInAndOutAtItsEdges) {
  SetUpSrp();
  Prefs.autoRecordSrpLatch = 0;
  PressRecordReadyButton();
  ASSERT_EQ(CurrentEngineState.load(), kEngineSrp) << (Boxes.empty() ? "" : Boxes[0]);
  EXPECT_EQ(MtPlay.playEnd.load(), kLivePlayEnd);
  EXPECT_FALSE(RecordButtonDown());
  // REC during SRP waits for the mark start.
  PressRecordButton();
  EXPECT_EQ(RecordWaitState, 1);
  EXPECT_FALSE(RecordButtonDown());
  int count = 0;
  ASSERT_TRUE(PumpUntil([&] { MtTrackList(0, &count); return count == 1 && !PunchOutPending; }, 30000))
      << "state " << CurrentEngineState.load() << ", wait " << RecordWaitState << ", position "
      << TransportPosition.load() << (Boxes.empty() ? "" : ", box: " + Boxes[0]);
  EXPECT_EQ(CurrentEngineState.load(), kEngineSrp);   // SRP plays on after the take
  EXPECT_EQ(RecordWaitState, 0);
  EXPECT_FALSE(RecordButtonDown());
  ExpectTheTakeOverTheMark();
  EXPECT_EQ(MtCursor, 30000u);   // at the end of the take
  // The MultiTrack played through the device meanwhile.
  Pump(300);
  EXPECT_NE(ReadWholeFile(AudioFilePath("out2.raw")).find_first_not_of('\0'), std::string::npos);
}

// Channel 3 plays input device 1 live while track 1 records it: the console
// and the record capture each read the whole input, so the take is still the
// input frame for frame, at its place.
TEST_F(RecordRun, AnSrpTakeWithALiveChannelOnTheRecordedDeviceHoldsTheFedInput) {
  SetUpSrp();
  Prefs.autoRecordSrpLatch = 1;   // REC waits for the mark start
  rendertest::SetConsoleValue(2, kInSource, 1);
  rendertest::RouteToOutput1(2, 320, 160);
  struct LiveChannelOff {
    ~LiveChannelOff() {
      rendertest::SetConsoleValue(2, kInSource, 0);
      rendertest::SetConsoleValue(2, kInOutAssign1, 0);
    }
  } off;
  PressRecordReadyButton();
  ASSERT_EQ(CurrentEngineState.load(), kEngineSrp) << (Boxes.empty() ? "" : Boxes[0]);
  bool live = false;
  for (int i = 0; i < kInputTracks && EngineRunLists.liveTracks[i] >= 0; i++) live = live || EngineRunLists.liveTracks[i] == 2;
  EXPECT_TRUE(live) << "channel 3 takes part as a live-input track";
  int count = 0;
  ASSERT_TRUE(PumpUntil([&] { MtTrackList(0, &count); return count == 1 && !PunchOutPending; }, 30000))
      << "position " << TransportPosition.load();
  ExpectTheTakeOverTheMark();
}

// The record file open in the SoundFile view: the SRP take punched out at the
// mark end is marked there as soon as it is placed, the view showing the
// file with the take's frames.
TEST_F(RecordRun, AnSrpTakeIntoTheFileTheSoundFileViewShowsIsMarkedThere) {
  SetUpSrp();
  Prefs.autoRecordSrpLatch = 1;
  const std::string path = folder + "Session_Vox.wav";
  for (int pass = 0; pass < 2; pass++) {
    SCOPED_TRACE(pass);
    pacedinput::Install(&input, 4 * 4096);
    PressRecordReadyButton();
    ASSERT_EQ(CurrentEngineState.load(), kEngineSrp) << (Boxes.empty() ? "" : Boxes[0]);
    ASSERT_TRUE(PumpUntil([&] { return TakesOf(path).size() == static_cast<size_t>(pass + 1) && !PunchOutPending; }, 30000));
    if (pass == 1) {
      // Still playing: the take reached the view while SRP runs on.
      const RegionRecord* take = TakesOf(path)[1];
      ASSERT_TRUE(PumpUntil([&] { return SoundFileView.markEnd == take->end; }, 5000))
          << "mark " << SoundFileView.markBegin << "-" << SoundFileView.markEnd;
      EXPECT_EQ(CurrentEngineState.load(), kEngineSrp);
      EXPECT_EQ(SoundFileView.markBegin, take->start);
      EXPECT_EQ(SoundFileView.cursor, take->start);
      EXPECT_EQ(SoundFileFrames(), (ReadWholeFile(path).size() - 44) / 4);
    }
    PressRecordStopButton();
    ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
    if (pass == 0) {
      ASSERT_EQ(OpenSoundFileQuiet(path.c_str()), 0);   // the user opens the record file in the view
      ASSERT_EQ(SoundFileFrames(), (ReadWholeFile(path).size() - 44) / 4);
    }
    MtCursor = 0;
  }
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  CloseSoundFile(0);
}

// With no marked area ahead of the cursor there are no automatic points: a
// latch (the option, or Shift inverting it) punches in at the start of play.
TEST_F(RecordRun, WithoutAMarkAheadTheLatchPunchesInAtTheStart) {
  SetUpSrp();
  MtMarkedArea.markIn = 1000;
  MtMarkedArea.markOut = 5000;
  struct Case { int option; bool shift; };
  for (Case c : {Case{1, false}, Case{0, true}}) {
    SCOPED_TRACE(c.option);
    MtCursor = 8000;
    Prefs.autoRecordSrpLatch = c.option;
    static bool shift;
    shift = c.shift;
    RunKeyHeld = [](int vk) { return vk == VK_SHIFT && shift; };
    PressRecordReadyButton();
    RunKeyHeld = [](int) { return false; };
    ASSERT_EQ(CurrentEngineState.load(), kEngineSrp) << (Boxes.empty() ? "" : Boxes[0]);
    EXPECT_TRUE(RecordButtonDown());
    EXPECT_EQ(RecordWaitState, 0);
    EXPECT_EQ(RecordButtons.autoPunchIn, 0xFFFFFFFFu);
    EXPECT_EQ(RecordTransport.punchIn, 8000u);
    ASSERT_TRUE(PumpUntil([] { return WaveInSlots[0].buffersDone.load() >= 8; }, 10000));
    PressRecordStopButton();
    ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
  }
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  int count = 0;
  MtEntry* list = MtTrackList(0, &count);
  ASSERT_GE(count, 1);
  EXPECT_EQ(list[0].start, 8000u);
  // The takes hold the input, unbroken.
  for (const RegionRecord* take : TakesOf(folder + "Session_Vox.wav"))
    ExpectFileHoldsInputStretch(folder + "Session_Vox.wav", take->start, take->end - take->start);
}

// REC pressed again while it waits for the automatic punch-in (the Enter
// key) punches in at once, at the play position; SRP punches out.
TEST_F(RecordRun, RecPressedAgainWhileWaitingPunchesInAtOnce) {
  SetUpSrp();
  MtMarkedArea.markIn = 4000000;
  MtMarkedArea.markOut = 5000000;
  Prefs.autoRecordSrpLatch = 0;
  PressRecordReadyButton();
  ASSERT_EQ(CurrentEngineState.load(), kEngineSrp) << (Boxes.empty() ? "" : Boxes[0]);
  HandleRecordKey(1);
  EXPECT_EQ(RecordWaitState, 1);
  ASSERT_TRUE(PumpUntil([] { return TransportPosition.load() > 0; }, 10000));
  HandleRecordKey(1);
  EXPECT_EQ(RecordWaitState, 0);
  EXPECT_TRUE(RecordButtonDown());
  EXPECT_EQ(RecordButtons.autoPunchIn, 0xFFFFFFFFu);   // the automatic point is dropped
  const SamplePosition in = RecordTransport.punchIn;
  EXPECT_GT(in, 0u);
  EXPECT_LT(in, MtMarkedArea.markIn);
  ASSERT_TRUE(PumpUntil([] { return WaveInSlots[0].buffersDone.load() >= 40; }, 20000));
  HandleRecordKey(1);   // REC down: SRP punches out
  EXPECT_FALSE(RecordButtonDown());
  // Until the take is placed the windows keep the wait cursor: they read the
  // one flag the punch-out sets, which the writer clears once it has placed
  // the take (a disk round later at the soonest).
  EXPECT_TRUE(PunchOutPending.load());
  const SamplePosition out = RecordTransport.punchOut;
  EXPECT_GT(out, in);
  int count = 0;
  ASSERT_TRUE(PumpUntil([&] { MtTrackList(0, &count); return count == 1 && !PunchOutPending; }, 30000));
  PressRecordStopButton();
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
  MtEntry* list = MtTrackList(0, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list[0].start, in);
  EXPECT_LE(list[0].end, out);   // the manual punch-out keeps the run latency off the end
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  // The take is the input from the punch-in on (the run started at 0).
  const RegionRecord& take = EdlTables.regions[list[0].region];
  ExpectFileHoldsInput(folder + "Session_Vox.wav", take.start, take.end - take.start, in);
}

// REC under the ASIO driver model, on the project's test driver stepped by
// the test: the take starts after the run latency, which under "Asio Skip
// First Buffer PreLoad" holds one engine block more (the first output buffer
// goes out empty).
TEST_F(RecordRun, AnAsioTakeWithoutTheFirstBufferPreloadStartsAnEngineBlockLater) {
  CoInitialize(nullptr);
  ASSERT_TRUE(RegisterTestAsioDriver());
  WriteTestAsioSettings(folder, "inputs=2\noutputs=2\npreferred=256\nclock=step\n");
  Prefs.asioDriver = 1;
  lstrcpynA(Prefs.asioDriverName, kTestAsioName, 32);
  Prefs.waveInId[0] = 0;
  StartAsioDriver();
  struct DriverStops {
    ~DriverStops() {
      rendertest::StopLeftoverRun();
      StopAsioDriver();
      Prefs.asioDriver = Prefs.asioSkipFirstPreload = 0;
    }
  } stops;
  ASSERT_EQ(AsioDriver.loaded, 1);
  ASSERT_EQ(Prefs.outputBufferSize, 256);
  ASSERT_GE(ArmRecordTrack(0, kSourceDeviceStereo, 0), 0);
  const std::string path = folder + "Session_Vox.wav";
  uint32_t before = 0;
  for (int skip : {0, 1}) {
    SCOPED_TRACE(skip);
    Prefs.asioSkipFirstPreload = skip;
    MtCursor = 7000 + 10000 * skip;
    PressRecordButton();
    ASSERT_EQ(CurrentEngineState.load(), kEngineRecord) << (Boxes.empty() ? "" : Boxes[0]);
    StepTestAsio(17);   // the first switch brings no input: 16 blocks of 256
    // Until the capture has taken the 4096 frames into the record ring.
    ASSERT_TRUE(PumpUntil([] { return RecordMeters[ActiveMeterSlots[0]].ringWrite.load() >= 4096u * 8; }, 10000))
        << RecordMeters[ActiveMeterSlots[0]].ringWrite.load() << " ring bytes, " << AsioDriver.switchCount.load()
        << " switches";
    PressRecordStopButton();
    ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
    EXPECT_TRUE(Boxes.empty()) << Boxes[0];
    const uint32_t frames = static_cast<uint32_t>((ReadWholeFile(path).size() - 44) / 4);
    ASSERT_EQ(frames - before, 4096u);
    std::vector<const RegionRecord*> takes = TakesOf(path);
    ASSERT_EQ(takes.size(), static_cast<size_t>(skip + 1));
    const uint32_t latency = skip ? 256 : 0;
    EXPECT_EQ(takes[skip]->start, before + latency);
    EXPECT_EQ(takes[skip]->end, frames);
    EXPECT_EQ(takes[skip]->timelinePosition, static_cast<int32_t>(7000 + 10000 * skip));
    before = frames;
  }
}

// SRP in a session with nothing routed to an output is refused with its
// message and leaves nothing open.
TEST_F(RecordRun, SrpWithNoOutputIsRefusedAndLeavesNothingOpen) {
  ASSERT_GE(ArmRecordTrack(0, kSourceDeviceStereo, 0), 0);
  PressRecordReadyButton();
  EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "No Active Track Is Assigned To A Valid Output!");
  EXPECT_EQ(RecordButtons.srp, 0);
  for (int s = 0; s < 8; s++) EXPECT_EQ(WaveInSlots[s].handle, nullptr) << s;
  for (int s = 0; s < 8; s++) EXPECT_EQ(WaveOutSlots[s].handle, nullptr) << s;
}

TEST_F(RecordRun, RecReadyDuringSrpStopsItAndMonitors) {
  SetUpSrp();
  PressRecordReadyButton();
  ASSERT_EQ(CurrentEngineState.load(), kEngineSrp) << (Boxes.empty() ? "" : Boxes[0]);
  PressRecordMonitorButton();
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineRecordReady; }, 5000));
  EXPECT_EQ(RecordButtons.recReady, 2);
  EXPECT_EQ(RecordButtons.srp, 0);
  PressRecordStopButton();
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
  for (int s = 0; s < 8; s++) EXPECT_EQ(WaveOutSlots[s].handle, nullptr) << s;
}

TEST_F(RecordRun, AMultiTakeLoopOfThreeRecordsThreeNamedTakesAndEnds) {
  SetUpSrp();
  Prefs.autoRecordSrpLatch = 1;   // REC pressed by the program: waits for the mark start
  SetMultiTakeLoopCount(3);
  ToggleMultiTakeLoopRecord();
  PressRecordReadyButton();
  ASSERT_EQ(CurrentEngineState.load(), kEngineSrp) << (Boxes.empty() ? "" : Boxes[0]);
  EXPECT_EQ(MultiTakeLoop.active, 1);
  const std::string date = MultiTakeDateText;
  EXPECT_FALSE(date.empty());
  const std::string path = folder + "Session_Vox.wav";
  ASSERT_TRUE(PumpUntil([&] { return TakesOf(path).size() == 3 && CurrentEngineState.load() == kEngineIdle; }, 90000))
      << TakesOf(path).size() << " takes, pass " << MultiTakeLoop.passNumber << ", state "
      << CurrentEngineState.load() << (Boxes.empty() ? "" : ", message: " + Boxes[0]);
  Pump(200);
  EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);   // nothing starts after the last pass
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  std::vector<const RegionRecord*> takes = TakesOf(path);
  ASSERT_EQ(takes.size(), 3u);
  for (int i = 0; i < 3; i++) {
    char want[128];
    snprintf(want, sizeof want, "[%s] Take %03d [Trk 01] - Vox", date.c_str(), i + 1);
    EXPECT_STREQ(takes[i]->name, want);
    EXPECT_EQ(takes[i]->end - takes[i]->start, 20000u) << i;
    EXPECT_EQ(takes[i]->timelinePosition, 10000) << i;
  }
  // Each take replaced the one before on the track.
  int count = 0;
  MtEntry* list = MtTrackList(0, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(EdlTables.regions[list[0].region].name, std::string(takes[2]->name));
  EXPECT_EQ(MultiTakeLoop.active, 0);
  EXPECT_EQ(MultiTakeLoop.passNumber, 1);
}

TEST_F(RecordRun, ASecondSrpPressWhileASyncArmedRunWaitsForItsTriggerIsRefused) {
  SetUpSrp();
  // "Sync Trigger Record = SRP" in a trigger mode: REC arms an SRP run whose
  // devices start when the trigger's target passes (primed, not started).
  SyncMode = kSyncModeTriggerFromMtc;
  Working.syncTriggerRecordSrp = 1;
  SyncTriggerPending = 1;
  PressRecordButton();
  ASSERT_EQ(CurrentEngineState.load(), kEngineSrp) << (Boxes.empty() ? "" : Boxes[0]);
  EXPECT_EQ(RecordButtons.srp, 1);
  EXPECT_EQ(RecordLatchSet(), 1);
  const int running = WaveRun.engineRunningCount.load();
  EXPECT_GT(running, 0);
  PressRecordReadyButton();
  EXPECT_EQ(CurrentEngineState.load(), kEngineSrp);
  EXPECT_EQ(RecordButtons.srp, 1);
  EXPECT_EQ(WaveRun.engineRunningCount.load(), running);
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  SyncMode = kSyncModeOff;
  Working.syncTriggerRecordSrp = 0;
  SyncTriggerPending = 0;
  PressRecordStopButton();
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
}

// SoundFile recording runs at the SoundFile record rate and bits, not the
// session's: with a 16-bit 44,100 Hz file in the way at the SoundFile
// record name, a 24-bit packed take at 48,000 Hz goes into the name with
// the format suffix; the input device opens at 48,000 Hz in 32-bit
// containers, the file and its PeakData hold the fed 24-bit signal frame
// for frame, the SoundFile view shows the file with the take marked, and
// nothing lands on the MultiTrack.
TEST_F(RecordRun, SoundFileRecordingRunsAtTheSoundFileRecordRateAndBits) {
  WavFixture old;
  old.frames = 10;
  ASSERT_TRUE(WriteWavFile(folder + "Sf.wav", old));
  std::strcpy(SoundFileRecordName, (folder + "Sf.wav").c_str());
  SoundFileRecordRate = 48000;
  SoundFileRecordBits = 24;
  RecordPacking = 2;
  WavFixture signal;
  signal.formatCode = 7;
  signal.rate = 48000;
  signal.frames = 30000;
  for (uint32_t i = 0; i < 2 * signal.frames; i++)
    signal.samples.push_back(static_cast<int32_t>((i * 7919u + 13u) % 0xFFFFFEu) - 0x7FFFFF);
  pacedinput::InstallFreeRunning(&signal, 4096);
  ASSERT_GE(ArmRecordTrack(-2, kSourceDeviceStereo, 0), 0);
  const std::string path = folder + "Sf__24P_Stereo_48000.wav";
  EXPECT_EQ(std::string(RecordMeters[0].path), path);
  PressRecordButton();
  ASSERT_EQ(CurrentEngineState.load(), kEngineRecord) << (Boxes.empty() ? "" : Boxes[0]);
  EXPECT_FALSE(RecordOutputsRunning());
  // Without Tape Style monitoring no output device opens.
  EXPECT_FALSE(SoundFileMonitorOutputOn());
  for (int s = 0; s < 8; s++) EXPECT_EQ(WaveOutSlots[s].handle, nullptr) << s;
  EXPECT_EQ(WaveInSlots[0].format.nSamplesPerSec, 48000u);
  EXPECT_EQ(WaveInSlots[0].format.nBlockAlign, 8);
  EXPECT_EQ(SessionSampleRate, 44100u);
  ASSERT_TRUE(PumpUntil([&] { return pacedinput::FedFrames() > signal.frames + 8192; }, 30000))
      << pacedinput::FedFrames() << " frames fed";
  PressRecordStopButton();
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  rendertest::WavContents got;
  ASSERT_TRUE(rendertest::ReadWav(path, &got));
  EXPECT_EQ(got.formatCode, 7);
  EXPECT_EQ(got.rate, 48000u);
  ASSERT_GE(got.frames, signal.frames);
  for (uint32_t i = 0; i < 2 * signal.frames; i++) ASSERT_EQ(got.samples[i], signal.samples[i]) << "sample " << i;
  EXPECT_EQ(ReadWholeFile(folder + "Sf__24P_Stereo_48000.wpd").size(), 6u * (got.frames / 256));
  EXPECT_EQ(ReadWholeFile(folder + "Sf.wav").size(), 44u + 40u);   // left alone
  EXPECT_EQ(std::string(SoundFileView.path), path);
  EXPECT_EQ(SoundFileView.markBegin, 0u);
  EXPECT_EQ(SoundFileView.markEnd, got.frames);
  EXPECT_EQ(SoundFileView.cursor, 0u);
  int count = 0;
  for (int t = 0; t < 24; t++) {
    MtTrackList(t, &count);
    EXPECT_EQ(count, 0) << t;
  }
  DisarmRecordTrack(-2);
  SoundFileRecordName[0] = 0;
  SoundFileRecordRate = 44100;
  SoundFileRecordBits = 16;
}

// Tape Style monitoring of a SoundFile run of the left input, REC and
// REC/RDY: the SoundFile view's output device (out2) plays the fed left side
// on both sides, after the preload's silence, and closes at the stop; the
// REC run's record file holds the left side as well.
TEST_F(RecordRun, TapeStyleSoundFileRunsPlayTheInputThroughTheSoundFileOutput) {
  std::strcpy(SoundFileRecordName, (folder + "Mon.wav").c_str());
  Prefs.audioMonitorSwitching = 2;
  OutRing.assign(kWaveRingDefaultBytes, 0);
  SetWaveSlotRing(false, 0, OutRing.data(), (uint32_t)OutRing.size());
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out2");
  ASSERT_GE(Prefs.waveOutId[0], 1) << "the harness gives an ALSA file device out2";
  SoundFileView.outputDevice = 0;
  // Buffers long enough that a busy machine does not starve the device.
  Prefs.outputBufferSize = 4096;
  Prefs.outputPreloadCount = 8;
  WavFixture signal;   // 16-bit stereo, the sides apart
  signal.frames = 30000;
  for (uint32_t i = 0; i < signal.frames; i++) {
    signal.samples.push_back(static_cast<int32_t>((i * 7919u + 13u) % 0xFFFEu) - 0x7FFF);
    signal.samples.push_back(static_cast<int32_t>(i % 200) * 100 - 10000);
  }
  std::string want;
  for (uint32_t i = 0; i < signal.frames; i++) {
    const int16_t v = static_cast<int16_t>(signal.samples[2 * i]);
    for (int side = 0; side < 2; side++) want.append(reinterpret_cast<const char*>(&v), 2);
  }
  ASSERT_GE(ArmRecordTrack(-2, kSourceDeviceLeft, 0), 0);
  const std::string path = RecordMeters[0].path;
  for (int state : {kEngineRecord, kEngineRecordReady}) {
    SCOPED_TRACE(state == kEngineRecord ? "REC" : "REC/RDY");
    DeleteFileA(AudioFilePath("out2.raw").c_str());
    pacedinput::Remove();
    pacedinput::Install(&signal, 4 * 4096);
    if (state == kEngineRecord) PressRecordButton();
    else PressRecordMonitorButton();
    ASSERT_EQ(CurrentEngineState.load(), state) << (Boxes.empty() ? "" : Boxes[0]);
    EXPECT_TRUE(SoundFileMonitorOutputOn());
    EXPECT_NE(WaveOutSlots[0].handle, nullptr);
    EXPECT_FALSE(RecordOutputsRunning());   // the console stays out of it
    // The stop once the device has played the whole stream: after the
    // preload's silence, and after whatever silence a busy machine adds
    // while the input or the device lags (the stream is late by that much).
    const std::string device = AudioFilePath("out2.raw");
    EXPECT_TRUE(PumpUntil([&] {
      Pump(20);
      return FileByteCount(device) >= (int64_t)want.size() &&
             MatchDeviceStream(ReadWholeFile(device), want, 4).matchedBytes == want.size();
    }, 60000)) << pacedinput::PlayedFrames() << " frames played";
    PressRecordStopButton();
    ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
    EXPECT_TRUE(Boxes.empty()) << Boxes[0];
    EXPECT_FALSE(SoundFileMonitorOutputOn());
    EXPECT_EQ(WaveOutSlots[0].handle, nullptr);
    Pump(300);
    ExpectDeviceFileHolds(ReadWholeFile(device), want, 4, want.size());
  }
  rendertest::WavContents got;
  ASSERT_TRUE(rendertest::ReadWav(path, &got));
  ASSERT_GE(got.frames, signal.frames);
  for (uint32_t i = 0; i < signal.frames; i++) ASSERT_EQ(got.samples[i], signal.samples[2 * i]) << "frame " << i;
  DisarmRecordTrack(-2);
  SoundFileRecordName[0] = 0;
}

// Tape Style monitoring with no wave-out device behind the SoundFile view's
// output refuses the recording with the message, before a record file is
// made, and leaves no device open.
TEST_F(RecordRun, TapeStyleSoundFileRecordingWithoutAnOutputDeviceIsRefused) {
  std::strcpy(SoundFileRecordName, (folder + "NoOut.wav").c_str());
  Prefs.audioMonitorSwitching = 3;
  SoundFileView.outputDevice = 0;
  ASSERT_GE(ArmRecordTrack(-2, kSourceDeviceStereo, 0), 0);
  const std::string path = RecordMeters[0].path;
  PressRecordButton();
  EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "One Or More Outputs Are Assigned To InActive Out-Device 1 ");
  EXPECT_FALSE(SoundFileMonitorOutputOn());
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  DisarmRecordTrack(-2);
  SoundFileRecordName[0] = 0;
}

// With the Region audio in RAM, an SRP take punched over track 1's entry of
// the Region that track 2 plays splits that entry, which frees the Region's
// RAM copy while track 2 still streams from it (its file is longer than the
// stream's ring): track 2 plays on from the sound file, every frame of it
// reaching the device in order.
TEST_F(RecordRun, ATakePlacedOverAnEntryOfARegionAnotherTrackPlaysFromRamLeavesThatTrackPlaying) {
  SetUpSrp();
  Prefs.autoRecordSrpLatch = 1;   // REC waits for the mark start
  // Track 2 plays a file longer than its stream's ring in place of SetUpSrp's.
  const int32_t prompt = MtNoPromptFlag;
  MtNoPromptFlag = 1;
  ASSERT_EQ(DeleteMtEntry(-1, FindMtRowOfTrack(1), 0, 0, 0), 0);
  MtNoPromptFlag = prompt;
  const WavFixture played = PatternFile(3 * kSourceRingFrames / 2, 3);
  ASSERT_TRUE(WriteWavFile(folder + "long.wav", played));
  const int region = rendertest::PlaceFile(1, folder + "long.wav", 0);
  ASSERT_GE(region, 0);
  ASSERT_EQ(InsertMtEntry(-1, FindMtRowOfTrack(0), 0, region, 0, 0, 0, 0, 0, -1, -1, -1, 1), 0);
  struct InRamOff {
    ~InRamOff() {
      Working.regionAudioInRam = 0;
      FreeRegionRam(-1);
    }
  } off;
  Working.regionAudioInRam = 1;
  ResumeRamPreloadThread();   // as after a run: the preload may work again
  LoadRegionAudioToRam(1);    // the preload thread's step between runs
  ASSERT_NE(FindRegionRamAudio(region), nullptr) << "the preload made no copy";
  DeleteFileA(AudioFilePath("out2.raw").c_str());

  PressRecordReadyButton();
  ASSERT_EQ(CurrentEngineState.load(), kEngineSrp) << (Boxes.empty() ? "" : Boxes[0]);
  EXPECT_NE(TrackStreams[1].main.ramCopy, nullptr) << "track 2 does not read the copy";
  int count = 0;
  ASSERT_TRUE(PumpUntil([&] { MtTrackList(0, &count); return count == 3 && !PunchOutPending; }, 30000))
      << "position " << TransportPosition.load() << (Boxes.empty() ? "" : ", box: " + Boxes[0]);
  EXPECT_EQ(FindRegionRamAudio(region), nullptr) << "the split kept the copy";
  // Play on until the stream has read past its first ring, then stop.
  const uint32_t heard = kSourceRingFrames + 20000;
  ASSERT_TRUE(PumpUntil([&] { return TransportPosition.load() > heard; }, 60000));
  PressRecordStopButton();
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
  Pump(300);
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  const std::vector<int32_t> want = ExpectedMix({{&played, 0, 320, 160}});
  ExpectDeviceFileHoldsMix(ReadWholeFile(AudioFilePath("out2.raw")), want, 2 * (size_t)kSourceRingFrames);
}

}  // namespace
