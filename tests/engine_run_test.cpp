// Engine runs on the real worker threads and the real wave devices: a
// MultiTrack play through Wine's ALSA file device and its clean stop; stops
// raised on other threads completed on the user-interface thread with their
// messages; the forced stop that waits for the engine thread; the preload
// prompt; the routing refusals; the run lists and the relocation; the
// follow-up actions; saved device names against the devices that exist; a
// session of two tracks whose mix (levels and pans) reaches the device file.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <deque>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "editing/editing_services.h"
#include "editing/entry_properties_menu.h"
#include "engine/ram_preload.h"
#include "engine/asio_driver_layer.h"
#include "engine/track_streams.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/midi_calls.h"
#include "engine/source_refill.h"
#include "engine/track_chains.h"
#include "engine/engine_services.h"
#include "engine/gain_loader.h"
#include "engine/multitrack_play.h"
#include "engine/run_setup.h"
#include "engine/wave_device_calls.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_services.h"
#include "session/edl_tables.h"
#include "session/region_table.h"
#include "session/session_format.h"
#include "session/tempo_map.h"
#include "session/time_displays.h"
#include "resources/resource_ids.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"
#include "editing/multitrack_view.h"
#include "shell/skin.h"
#include "shell/drawing_helpers.h"
#include "tests/support/expected_mix.h"
#include "tests/support/message_pump.h"
#include "tests/support/midi_loopback.h"
#include "tests/support/render_session.h"
#include "tests/support/entry_properties_choice.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/test_asio_driver.h"
#include "tests/support/wav_fixtures.h"
#include "tests/support/engine_test_window.h"
#include "tests/support/view_test_setup.h"

namespace {

// A console value as the mixer sets it: shown and in the static mix, which
// the stop path copies back into the live console.
void SetConsoleValue(int channel, int parameter, int32_t value) {
  MixerParams.live[channel][parameter] = MixerParams.staticMix[channel][parameter] = value;
}


// ---- Messages and boxes ----


HWND MakeMainWindow() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = TestMainProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "ENGINE_RUN_TEST_MAIN";
  RegisterClassA(&wc);
  return CreateWindowA("ENGINE_RUN_TEST_MAIN", "engine run test", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                       nullptr, wc.hInstance, nullptr);
}


std::vector<uint8_t> OutRing[8], InRing[8];
bool (*const RealRunKeyHeld)(int) = RunKeyHeld;

// One input track routed to output 1, output 1 to device pair 1.
void RouteTrackToOutput1(int track) {
  SetConsoleValue(track, kInOutAssign1 + 0, 1);
  SetConsoleValue(kFirstOutputTrack + 0, kOutDeviceAssign1 + 0, 1);
}

void AddEntry(int track, SamplePosition start, SamplePosition end) {
  MtEntry* list = EdlTables.mt[track];
  int n = EdlTables.mtCount[track];
  ASSERT_LT(n + 1, EdlTables.mtCapacity[track]);
  std::memset(&list[n], 0, sizeof list[n]);
  list[n].kind = 3;
  list[n].start = start;
  list[n].end = end;
  list[n].variSpeed = list[n].offset = list[n].reverse = -1;
  list[n + 1].kind = -1;
  EdlTables.mtCount[track] = n + 1;
}

class EngineRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC | CS_SAVEBITS | CS_BYTEALIGNCLIENT;
    wc.lpfnWndProc = PopupWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KELVARION_MESSAGE";
    RegisterClassA(&wc);
    ASSERT_EQ(CreateWorkerThreads(), 0);
    Shell.mainWindow = MakeMainWindow();
    ASSERT_NE(Shell.mainWindow, nullptr);
    PrimeWorkerThreads();
    Pump(50);
    ASSERT_EQ(AllocEdlTables(), 0);
  }
  static void TearDownTestSuite() {
    StopWorkerThreads();
    DestroyWindow(Shell.mainWindow);
    Shell.mainWindow = nullptr;
  }
  void SetUp() override {
    WaveCalls = kWinmmWaveCalls;
    PlayClockTimer = timeGetTime;
    WaveCalls.messageBox = RecordBox;
    EngineMessageBox = RecordBox;
    Boxes.clear();
    BoxAnswer = kMbResultOk;
    SetPreferencesDefaults(&Prefs);
    Prefs.asioDriver = Prefs.tavixDriver = Prefs.hiPerformanceDriver = Prefs.wdm24BitMode = 0;
    for (int s = 0; s < 8; s++) {
      Prefs.waveOutId[s] = Prefs.waveInId[s] = -1;
      OutRing[s].assign(256 * 1024, 0x55);
      InRing[s].assign(256 * 1024, 0);
      SetWaveSlotRing(false, s, OutRing[s].data(), (uint32_t)OutRing[s].size());
      SetWaveSlotRing(true, s, InRing[s].data(), (uint32_t)InRing[s].size());
    }
    std::memset(MixerParams.live, 0, sizeof MixerParams.live);
    std::memset(MixerParams.staticMix, 0, sizeof MixerParams.staticMix);
    std::memset(&TrackSelectFlags, 0, sizeof TrackSelectFlags);
    std::memset(TrackSecondaryFlags, 0, sizeof TrackSecondaryFlags);
    ClearEdlTables();
    for (int t = 0; t < 24; t++) EdlTables.mtCount[t] = 0, EdlTables.trackDisabled[t] = 0;
    for (int t = 0; t < 24; t++) if (EdlTables.mt[t]) EdlTables.mt[t][0].kind = -1;
    Working.sessionBits = 16;
    SessionSampleRate = 44100;
    MtCursor = 0;
    MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
    RunKeyHeld = [](int) { return false; };
    PendingFollowUpAction = 0;
    EngineControl.resumeState = 0;
    EngineControl.preloadPrompt = 0;
  }
  void TearDown() override {
    rendertest::StopLeftoverRun();
    EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
    EXPECT_EQ(WaveRun.engineRunningCount.load(), 0);
    for (int s = 0; s < 8; s++) {
      EXPECT_EQ(WaveOutSlots[s].handle, nullptr) << s;
      EXPECT_EQ(WaveInSlots[s].handle, nullptr) << s;
    }
    WaveCalls = kWinmmWaveCalls;
    EngineMessageBox = ShowMessageBox;
    RunKeyHeld = RealRunKeyHeld;
  }
};

}  // namespace

namespace {

// A live input track (wave-in slot 1, the ALSA capture: silence) on output 1,
// whose slot plays on the device behind out2.raw (the capture writes what it
// reads into default.raw): an empty session that plays until stopped.
void SetUpLiveRun() {
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out2");
  Prefs.waveInId[0] = 0;
  // Device buffers long enough that the engine thread's refill is never late
  // on a busy machine (a late one ends the run as a play overrun, which is
  // right, but not what these tests are about).
  Prefs.outputBufferSize = 4096;
  Prefs.inputBufferSize = 1024;
  Prefs.outputPreloadCount = 4;
  SetConsoleValue(0, kInSource, 1);
  RouteTrackToOutput1(0);
}

TEST_F(EngineRun, EmptySessionPlaysSilenceThroughTheDeviceUntilStopped) {
  SetUpLiveRun();
  PendingFollowUpAction = kFollowLocate;
  EngineControl.followUpArgument[0] = 12345;
  ASSERT_EQ(StartMtPlay(kEngineMtPlay), 0) << (Boxes.empty() ? "" : Boxes[0]);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(CurrentEngineState.load(), kEngineMtPlay);
  EXPECT_EQ(MtPlay.playEnd.load(), kLivePlayEnd);
  EXPECT_EQ(WaveRun.engineRunningCount.load(), 2);   // the input and the output
  EXPECT_TRUE(EngineRunning.load());
  // Primed from the pre-fill: one engine block per device buffer.
  const WaveDeviceSlot& out = WaveOutSlots[0];
  EXPECT_EQ(WaveRun.outBytes, 16384u);
  // It runs: buffers keep completing and being written again.
  ASSERT_TRUE(PumpUntil([&] { return out.buffersDone.load() >= 20; }, 10000));
  EXPECT_EQ(out.emptyBuffers.load(), 0u);
  EXPECT_EQ(PendingEngineStopReason.load(), kStopNone);

  RequestEngineStop(kStopUser);   // stored; the engine thread reports it
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
  EXPECT_EQ(PendingEngineStopReason.load(), kStopNone);
  EXPECT_EQ(WaveRun.engineRunningCount.load(), 0);
  EXPECT_FALSE(EngineRunning.load());
  EXPECT_EQ(WaveOutSlots[0].handle, nullptr);
  EXPECT_EQ(WaveInSlots[0].handle, nullptr);
  for (WorkerThreadId id : {kTransportClockThread, kPlayDisplayThread, kMeterDisplayThread, kDiskIoThread})
    EXPECT_EQ(WorkerThreads[id].busy.load(), 0) << WorkerThreadSpecs[id].name;
  EXPECT_TRUE(PumpUntil([] { return WorkerThreads[kMixEngineThread].suspended.load() != 0; }, 1000));
  // The follow-up ran: located.
  EXPECT_EQ(MtCursor, 12345u);
  EXPECT_EQ(PendingFollowUpAction.load(), kFollowNone);
  EXPECT_TRUE(Boxes.empty());

  // What reached the device file (the file device starts the file again at
  // each open): silence, in whole frames, the primed buffers at least. Its
  // length has no upper bound here: Wine passes a completed buffer on to ALSA
  // in its own time, drops what it still holds at the reset, and plays
  // silence of its own while a re-queue is late on a busy machine.
  Pump(300);
  const std::string played = ReadWholeFile(AudioFilePath("out2.raw"));
  const size_t done = out.buffersDone.load();
  SCOPED_TRACE(testing::Message() << played.size() << " bytes played, " << done << " buffers done");
  EXPECT_EQ(played.find_first_not_of('\0'), std::string::npos);
  EXPECT_EQ(played.size() % 4, 0u);
  EXPECT_GE(played.size(), 4u * 16384);
}

// A generate-sync mode chosen in the menu is kept, and the Play button still
// starts the run: no time-code generator claims a device yet.
TEST_F(EngineRun, GenerateSyncChoiceLeavesThePlayButtonWorking) {
  SetUpLiveRun();
  // LTC on wave-out slot 2 (the file device out3), MTC on the tests' loopback MIDI port.
  Prefs.waveOutId[1] = WaveOutIdOfPcm("out3");
  lstrcpynA(Prefs.waveOutName[1], "LTC", sizeof Prefs.waveOutName[1]);
  lstrcpynA(Prefs.smpteOutName, "LTC", sizeof Prefs.smpteOutName);
  Prefs.mtcOutId = 0;
  MidiLoopback::Install();
  MidiCalls.messageBox = RecordBox;
  InitSyncDevices();
  const struct { UINT item; int mode; } choices[] = {
      {IDM_SYNC_GEN_SMPTE, 1}, {IDM_SYNC_GEN_MTC, 2}, {IDM_SYNC_GEN_SMPTE_MTC, 3}};
  for (const auto& c : choices) {
    SCOPED_TRACE(c.mode);
    SyncMode = 0;
    DispatchMenuCommand(c.item);
    EXPECT_EQ(SyncMode, c.mode);
    PressMtPlayButton();
    EXPECT_EQ(CurrentEngineState.load(), kEngineMtPlay) << (Boxes.empty() ? "" : Boxes[0]);
    EXPECT_EQ(MtPlayButtonStates[0], 2);
    EXPECT_TRUE(Boxes.empty()) << Boxes[0];
    Boxes.clear();
    PressMtStopButton();
    ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
    EXPECT_EQ(MtPlayButtonStates[0], 0);
  }
  SetSyncMode(0);
  ReleaseSyncDevices();
  MidiLoopback::Remove();
}

// The MultiTrack's own Play button, clicked in its window, starts the
// MultiTrack play; the cursor follows the play position while it runs; the
// Stop button ends it and lets the Play button up.
TEST_F(EngineRun, MultiTrackPlayButtonStartsPlayAndTheCursorFollows) {
  SetUpLiveRun();
  ASSERT_EQ(LoadTestSkin(), kStartupOk);
  Shell.screen.width = GetSystemMetrics(SM_CXSCREEN);
  Shell.screen.height = GetSystemMetrics(SM_CYSCREEN);
  WNDCLASSA wc = {};
  wc.style = CS_OWNDC | CS_DBLCLKS;
  wc.lpfnWndProc = MultiTrackWndProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = "KELVARION_MULTITRACK";
  RegisterClassA(&wc);
  ASSERT_EQ(CreateMultiTrackWindow(), 0);
  SetWindowPos(MtSurfaces.window, HWND_TOP, 0, 0, 1000, 500, SWP_NOACTIVATE);
  LayoutMultiTrackView(nullptr);
  ShowWindow(MtSurfaces.window, SW_SHOWNOACTIVATE);
  MtView.samplesPerPixel = 1024;
  MtView.leftSample = 0;
  Shell.focusedView = MtSurfaces.window;
  Pump(5);
  auto click = [](const RECT& r) {
    const int x = MtView.buttonColumnWidth + (r.left + r.right) / 2, y = MtView.titleHeight + (r.top + r.bottom) / 2;
    SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  };
  click({167, 47, 195, 63});
  EXPECT_EQ(CurrentEngineState.load(), kEngineMtPlay) << (Boxes.empty() ? "" : Boxes[0]);
  EXPECT_EQ(MtPlayButtonStates[0], 2);
  click({167, 47, 195, 63});   // held down: a second press starts nothing
  EXPECT_EQ(CurrentEngineState.load(), kEngineMtPlay);
  ASSERT_TRUE(PumpUntil([] { return MtCursor >= 4 * 1024; }, 10000)) << MtCursor;
  click({136, 47, 164, 63});
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
  EXPECT_EQ(MtPlayButtonStates[0], 0);
  DestroyMultiTrackWindow();
  Shell.focusedView = nullptr;
}

}  // namespace

namespace {

// Watches for the engine's message popup on its own thread, keeps its text
// and closes it with a left click, as the user would.
using PopupClicker = rendertest::StopPopupCatcher;

// Holds the engine thread in its next step for HoldPassMs.
std::atomic<int> HoldPassMs{0};
std::atomic<DWORD> PassLeftAt{0};
void HoldOnePass(WorkerThreadId id, UINT message, WPARAM, LPARAM) {
  if (id != kMixEngineThread || message != 0) return;
  int ms = HoldPassMs.exchange(0);
  if (!ms) return;
  Sleep(ms);
  PassLeftAt = GetTickCount();
}

TEST_F(EngineRun, StopsRaisedOnOtherThreadsCompleteOnTheUserInterfaceThreadWithTheirMessage) {
  struct Case {
    const char* how;
    const char* message;
  };
  const Case cases[] = {
      {"the engine thread finds the device ran dry",
       "Play Buffer OverRun... Data Not Processed Fast Enough!\n\n{Left-Click To Continue}"},
      {"another thread stops with a source underrun",
       "Source Buffer UnderRun... Source Data Not Retrieved Fast Enough!\n\n{Left-Click To Continue}"},
      {"another thread stops at the end of the sequence", nullptr},
  };
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(cases[i].how);
    SetUpLiveRun();
    ASSERT_EQ(StartMtPlay(kEngineMtPlay), 0);
    ASSERT_TRUE(PumpUntil([] { return WaveOutSlots[0].buffersDone.load() >= 8; }, 5000));
    PopupClicker clicker;
    DWORD uiThread = GetCurrentThreadId(), completedOn = 0;
    (void)completedOn;
    if (i == 0) {
      // The engine thread is held in its step long enough for the device to
      // play its queued buffers and then empty ones; its next pass finds them.
      HoldPassMs = 1500;
      WorkerPassHook = HoldOnePass;
    } else {
      int reason = i == 1 ? kStopSourceUnderrun : kStopEndOfSequence;
      std::thread([reason] { EXPECT_EQ(StopEngine(reason), reason); }).join();
    }
    ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 10000));
    WorkerPassHook = nullptr;
    EXPECT_EQ(GetCurrentThreadId(), uiThread);
    EXPECT_EQ(WaveRun.engineRunningCount.load(), 0);
    EXPECT_EQ(WaveOutSlots[0].handle, nullptr);
    EXPECT_EQ(PendingEngineStopReason.load(), kStopNone);
    Pump(100);
    if (cases[i].message) {
      ASSERT_EQ(clicker.seen.size(), 1u);
      EXPECT_EQ(clicker.seen[0], cases[i].message);
    } else {
      EXPECT_TRUE(clicker.seen.empty());
    }
    EXPECT_EQ(MessagePopupWindow, nullptr);
  }
}

// A second stop (or the Pause key) forces the stop at once; the run is torn
// down only after the engine thread has left the pass it was in.
TEST_F(EngineRun, ForcedStopWaitsForTheEngineThreadToLeaveItsPass) {
  for (int pauseKey = 0; pauseKey < 2; pauseKey++) {
    SCOPED_TRACE(pauseKey ? "Pause key" : "second stop");
    SetUpLiveRun();
    ASSERT_EQ(StartMtPlay(kEngineMtPlay), 0);
    ASSERT_TRUE(PumpUntil([] { return WaveOutSlots[0].buffersDone.load() >= 8; }, 5000));
    PassLeftAt = 0;
    WorkerPassHook = HoldOnePass;
    HoldPassMs = 2600;   // longer than the forcing popup
    ASSERT_TRUE(PumpUntil([] { return HoldPassMs.load() == 0; }, 3000));   // the engine thread is in the pass
    if (pauseKey) {
      RequestEngineStop(kStopForced);
    } else {
      RequestEngineStop(kStopUser);
      RequestEngineStop(kStopUser);
    }
    const DWORD done = GetTickCount();
    WorkerPassHook = nullptr;
    EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
    ASSERT_NE(PassLeftAt.load(), 0u) << "the run was torn down while the engine thread was in its pass";
    EXPECT_GE(done, PassLeftAt.load());
    EXPECT_EQ(PendingEngineStopReason.load(), kStopNone);
    EXPECT_EQ(WaveRun.engineRunningCount.load(), 0);
    EXPECT_TRUE(WorkerThreads[kMixEngineThread].suspended.load());
    EXPECT_EQ(MixEngineRunActive.load(), 0);
    // The engine thread's own late message does not touch the next run.
    Pump(100);
    ASSERT_EQ(StartMtPlay(kEngineMtPlay), 0);
    Pump(200);
    EXPECT_EQ(CurrentEngineState.load(), kEngineMtPlay);
    RequestEngineStop(kStopUser);
    ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
  }
}

TEST_F(EngineRun, CancelAtThePreloadPromptLeavesNothingOpenAndResumesThePreload) {
  SetUpLiveRun();
  Working.regionAudioInRam = 1;
  ResumeRamPreloadThread();
  ASSERT_TRUE(PumpUntil([] { return RamPreloadState.load() != 0; }, 2000));
  EngineControl.preloadPrompt = 1;
  PendingFollowUpAction = kFollowMtPlay;
  EngineControl.resumeState = kEngineLiveInput;
  BoxAnswer = kMbResultCancel;
  EXPECT_EQ(StartMtPlay(kEngineMtPlay), 1);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "PreLoad Complete...Click OK To Begin Playback!");
  EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
  EXPECT_EQ(PendingFollowUpAction.load(), kFollowNone);
  EXPECT_EQ(EngineControl.resumeState.load(), 0);
  EXPECT_EQ(EngineControl.preloadPrompt.load(), 0);
  EXPECT_NE(RamPreloadState.load(), 0) << "the RAM preload was left paused";
  PauseRamPreloadThread();
  Working.regionAudioInRam = 0;
  RamPreloadPauseDepth = 0;
  // OK starts the run.
  Boxes.clear();
  BoxAnswer = kMbResultOk;
  EngineControl.preloadPrompt = 1;
  ASSERT_EQ(StartMtPlay(kEngineMtPlay), 0);
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(CurrentEngineState.load(), kEngineMtPlay);
}

}  // namespace

namespace {

TEST_F(EngineRun, StartsThatCannotRunAreRefusedWithTheirMessageAndLeaveNothingOpen) {
  struct Case {
    const char* what;
    void (*arrange)();
    const char* message;
  };
  const Case cases[] = {
      {"nothing routed", [] { AddEntry(0, 0, 44100); }, "No Active Track Is Assigned To A Valid Output!"},
      {"every track empty",
       [] {
         SetConsoleValue(kFirstRtnTrack, kRtnOutAssign1 + 0, 1);   // a Rtn fed by its aux master
         SetConsoleValue(kFirstOutputTrack, kOutDeviceAssign1 + 0, 1);
         Prefs.waveOutId[0] = 0;
       },
       "All Active Tracks Are Currently Empty!"},
      {"output 3 sent to a pair that is no device output",
       [] {
         AddEntry(0, 0, 44100);
         SetConsoleValue(0, kInOutAssign1 + 2, 1);
         SetConsoleValue(kFirstOutputTrack + 2, kOutDeviceAssign1 + 4, 1);
         Prefs.waveOutId[4] = 0;
       },
       "Output Track 3 Is Assigned To An InValid Destination!"},
      {"output with no switch on",
       [] {
         AddEntry(0, 0, 44100);
         SetConsoleValue(0, kInOutAssign1 + 1, 1);
       },
       "Output Track 2 Is Assigned To An InValid Destination!"},
      {"a used slot has no device",
       [] {
         AddEntry(0, 0, 44100);
         RouteTrackToOutput1(0);
       },
       "One Or More Outputs Are Assigned To InActive Out-Device 1 "},
      {"a live input on a slot with no device",
       [] {
         AddEntry(0, 0, 44100);
         RouteTrackToOutput1(0);
         Prefs.waveOutId[0] = 0;
         SetConsoleValue(5, kInSource, 3);
       },
       "One Or More Inputs Are Assigned To InActive In-Device 3 "},
      {"XY-pan outputs and no XY-pan input",
       [] {
         AddEntry(0, 0, 44100);
         RouteTrackToOutput1(0);
         Prefs.waveOutId[0] = 0;
         SetConsoleValue(kFirstOutputTrack + 3, kOutXYDest1 + 1, 1);
       },
       "There Are Active XY-Pan Assigned Outputs With No Active XY-Pan Assigned Inputs!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.arrange();
    EXPECT_EQ(StartMtPlay(kEngineMtPlay), 1);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], c.message);
    EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
    for (int s = 0; s < 8; s++) EXPECT_EQ(WaveOutSlots[s].handle, nullptr) << s;
  }
}

TEST_F(EngineRun, CursorAtOrPastTheEndMovesToTheEndAndDoesNotStart) {
  AddEntry(2, 1000, 50000);
  EdlTables.mt[2][0].softEdgeOut = 500;
  RouteTrackToOutput1(2);
  Prefs.waveOutId[0] = 0;
  MtCursor = 90000;
  EXPECT_EQ(StartMtPlay(kEngineMtPlay), 1);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(MtCursor, 50500u);
  EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
}

TEST_F(EngineRun, AStopReasonLeftBehindDoesNotRefuseTheNextStartSilently) {
  PendingEngineStopReason = kStopUser;   // raised after the last run had ended
  EXPECT_EQ(StartMtPlay(kEngineMtPlay), 1);
  ASSERT_EQ(Boxes.size(), 1u) << "refused without a word";
  EXPECT_EQ(Boxes[0], "No Active Track Is Assigned To A Valid Output!");
  EXPECT_EQ(PendingEngineStopReason.load(), kStopNone);
}

// ---- Run lists ----

std::vector<int> List(const int32_t* list) {
  std::vector<int> v;
  for (int i = 0; list[i] >= 0; i++) v.push_back(list[i]);
  return v;
}

TEST_F(EngineRun, RunListsFollowSelectionSourcesAndKeys) {
  for (int t : {0, 1, 2, 5}) AddEntry(t, 0, 1000);
  SetConsoleValue(5, kInSource, 2);   // wave-in device 2
  for (int t : {0, 1, 2, 5}) RouteTrackToOutput1(t);
  MtPlay.engineBits = 16;

  SetupEngineRun(512, 256, 0, 0, 0);
  EXPECT_EQ(List(EngineRunLists.playTracks), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(List(EngineRunLists.liveTracks), (std::vector<int>{5}));
  EXPECT_EQ(EngineRunLists.liveTrackSlot[0], 1);
  EXPECT_TRUE(EngineRunLists.hasLiveSources);
  EXPECT_EQ(List(EngineRunLists.usedOutputs), (std::vector<int>{0}));
  EXPECT_EQ(EngineRunSizes.deviceBytesPerEngineBlock, 512u * 4);
  EXPECT_EQ(EngineRunSizes.latencyFrames, 0u);

  // Two tracks group-selected: only they take part; with Ctrl all do.
  TrackSelectFlags.flag[1] = TrackSelectFlags.flag[5] = 1;
  SetupEngineRun(512, 256, 0, 0, 0);
  EXPECT_EQ(List(EngineRunLists.playTracks), (std::vector<int>{1}));
  EXPECT_EQ(List(EngineRunLists.liveTracks), (std::vector<int>{5}));
  RunKeyHeld = [](int vk) { return vk == VK_CONTROL; };
  SetupEngineRun(512, 256, 0, 0, 0);
  EXPECT_EQ(List(EngineRunLists.playTracks), (std::vector<int>{0, 1, 2}));
  TrackSelectFlags.flag[1] = TrackSelectFlags.flag[5] = 0;
  RunKeyHeld = [](int) { return false; };

  // Shift (include-all) plays the entries of the device-fed track; a disabled track never plays.
  EdlTables.trackDisabled[2] = 1;
  SetupEngineRun(512, 256, 0, 1, 0);
  EXPECT_EQ(List(EngineRunLists.playTracks), (std::vector<int>{0, 1, 5}));
  EXPECT_TRUE(List(EngineRunLists.liveTracks).empty());
  // Live Input builds no play tracks.
  SetupEngineRun(512, 256, 0, 0, 1);
  EXPECT_TRUE(List(EngineRunLists.playTracks).empty());

  // A used output feeds another output: both are used.
  SetConsoleValue(kFirstOutputTrack + 0, kOutDeviceAssign1 + 6, 1);
  SetupEngineRun(512, 256, 0, 0, 0);
  EXPECT_EQ(List(EngineRunLists.usedOutputs), (std::vector<int>{0, 6}));
}

TEST_F(EngineRun, AReturnInputDelaysTheRunByTheDeviceBuffers) {
  AddEntry(0, 0, 1000);
  RouteTrackToOutput1(0);
  const int rtn = kFirstRtnTrack + 2;
  SetConsoleValue(rtn, kRtnReturnInput, 1);
  SetConsoleValue(rtn, kRtnOutAssign1 + 0, 1);
  Prefs.outputPreloadCount = 4;
  MtPlay.engineBits = 24;
  SetupEngineRun(512, 256, 0, 0, 0);
  EXPECT_EQ(List(EngineRunLists.rtnLiveInputs), (std::vector<int>{rtn}));
  EXPECT_EQ(EngineRunLists.rtnLiveSlot[0], 0);
  EXPECT_EQ(EngineRunSizes.latencyFrames, 5u * (256 + 512));
  EXPECT_EQ(EngineRunSizes.latencyBytes, 5u * (256 + 512) * 8);
  InitStreamBuffers(512, 512 * 8, 256, 256 * 8);
  StartDeviceRingsAtLatency();
  EXPECT_EQ(WaveOutSlots[0].writeOffset.load(), 5u * (256 + 512) * 8);
  EXPECT_EQ(OutRing[0][0], 0);
  EXPECT_EQ(OutRing[0][5 * (256 + 512) * 8 - 1], 0);
  EXPECT_EQ(OutRing[0][5 * (256 + 512) * 8], 0x55);
}

TEST_F(EngineRun, PlacementFindsTheFirstEntryEndingAfterThePosition) {
  AddEntry(3, 0, 1000);
  AddEntry(3, 2000, 3000);
  EdlTables.mt[3][1].softEdgeOut = 0;
  AddEntry(4, 0, 100);
  RouteTrackToOutput1(3);
  RouteTrackToOutput1(4);
  SetupEngineRun(512, 256, 0, 0, 0);
  EXPECT_EQ(FindFirstEntryEndingAfter(3, 999), 0);
  EXPECT_EQ(FindFirstEntryEndingAfter(3, 1000), 1);
  EXPECT_EQ(FindFirstEntryEndingAfter(3, 3000), -1);
  PositionPlayTracks(1500);
  EXPECT_EQ(TrackStreams[3].streamPosition, 1500u);
  EXPECT_EQ(TrackStreams[3].processedPosition.load(), 1500u);
  EXPECT_EQ(TrackStreams[3].finished.load(), 0);
  EXPECT_EQ(TrackStreams[4].finished.load(), 1);   // nothing after 1500: finished at once
  EXPECT_EQ(StreamRun.finishedCount.load(), 1);
  EXPECT_EQ(EngineRunPositions.channelProcessed[kFirstOutputTrack + 7].load(), 1500u);
}

TEST_F(EngineRun, RelocationWithoutAPositionKeepsWhatTheRingHolds) {
  AddEntry(3, 0, 100000);
  RouteTrackToOutput1(3);
  SetupEngineRun(512, 256, 0, 0, 0);
  PositionPlayTracks(0);
  TrackStream& s = TrackStreams[3];
  // 300 frames ahead of the mix, the ring wrapped.
  s.processedPosition = 5000;
  s.readOffset = kSourceRingBytes - 100 * 8;
  s.writeOffset = 200 * 8;
  RelocatePlayTrack(3, -1);
  EXPECT_EQ(s.streamPosition, 5300u);
  EXPECT_EQ(s.writeOffset.load(), 200u * 8) << "the frames already in the ring stay";
  // A full ring keeps only 8192 frames: the edit is heard that soon.
  s.processedPosition = 5000;
  s.readOffset = kSourceRingBytes - 100 * 8;
  s.writeOffset = 100000 * 8;
  RelocatePlayTrack(3, -1);
  EXPECT_EQ(s.streamPosition, 5000u + 8192);
  EXPECT_EQ(s.writeOffset.load(), (8192u - 100) * 8);
  // With a position the ring is emptied.
  RelocatePlayTrack(3, 70000);
  EXPECT_EQ(s.streamPosition, 70000u);
  EXPECT_EQ(s.processedPosition.load(), 70000u);
  EXPECT_EQ(s.writeOffset.load(), s.readOffset.load());
  // Past the last entry: finished at once, counted once.
  RelocatePlayTrack(3, 200000);
  EXPECT_EQ(s.finished.load(), 1);
  EXPECT_EQ(StreamRun.finishedCount.load(), 1);
  RelocatePlayTrack(3, 10);
  EXPECT_EQ(s.finished.load(), 0);
  EXPECT_EQ(StreamRun.finishedCount.load(), 0);
}

TEST_F(EngineRun, SequenceEndIsTheLatestEntryEndWithItsSoftEdge) {
  AddEntry(1, 0, 1000);
  AddEntry(1, 5000, 8000);
  EdlTables.mt[1][1].softEdgeOut = 300;
  AddEntry(7, 0, 9000);
  EXPECT_EQ(ComputeSequenceEnd(1), 8300u);
  EXPECT_EQ(ComputeSequenceEnd(-1), 9000u);
  TrackSelectFlags.flag[1] = 1;
  EXPECT_EQ(ComputeSequenceEnd(-2), 8300u);
  EXPECT_EQ(ComputeSequenceEnd(5), 0u);
  EXPECT_EQ(MtPlay.sessionEnd, 0u);
}

// ---- Follow-up actions ----

TEST_F(EngineRun, FollowUpsLocateAndCountTheMultiTakeLoop) {
  PendingFollowUpAction = kFollowLocate;
  EngineControl.followUpArgument[0] = 777;
  RunEngineFollowUp();
  EXPECT_EQ(MtCursor, 777u);
  EXPECT_EQ(PendingFollowUpAction.load(), kFollowNone);
  EXPECT_EQ(EngineControl.followUpArgument[0].load(), 0);

  MultiTakeLoop = {1, 3, 4000, 1};
  for (int pass = 2; pass <= 3; pass++) {
    MtCursor = 0;
    PendingFollowUpAction = kFollowNextTake;
    RunEngineFollowUp();
    EXPECT_EQ(MultiTakeLoop.passNumber, pass);
    EXPECT_EQ(MtCursor, 4000u);
  }
  PendingFollowUpAction = kFollowNextTake;
  RunEngineFollowUp();
  EXPECT_EQ(MultiTakeLoop.passNumber, 1);
  EXPECT_EQ(MultiTakeLoop.active, 0);
}

TEST_F(EngineRun, StopWithTheEngineIdleDoesNothingAndReturnsZero) {
  EXPECT_EQ(StopEngine(kStopUser), 0);
  RequestEngineStop(kStopUser);
  EXPECT_EQ(PendingEngineStopReason.load(), kStopNone);
  CompleteEngineStop();
  EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
}

// ---- Saved device names against the devices Wine has ----

TEST_F(EngineRun, SavedDevicesAreFoundByNameOrUnassigned) {
  const UINT count = waveOutGetNumDevs();
  ASSERT_GE(count, 3u) << "the harness gives several ALSA file devices";
  char names[3][32];
  for (UINT i = 0; i < 3; i++) {
    WAVEOUTCAPSA caps = {};
    ASSERT_EQ(waveOutGetDevCapsA(i, &caps, sizeof caps), (MMRESULT)MMSYSERR_NOERROR);
    std::memcpy(names[i], caps.szPname, 32);
  }
  // Slot 1 saved device 1 under the name of device 2 (the devices moved);
  // slot 2 a device that is gone; slot 3 is right as saved.
  Prefs.waveOutId[0] = 1;
  std::strcpy(Prefs.waveOutName[0], names[2]);
  Prefs.waveOutId[1] = 2;
  std::strcpy(Prefs.waveOutName[1], "No Such Sound Card");
  Prefs.waveOutId[2] = 0;
  std::strcpy(Prefs.waveOutName[2], names[0]);
  CheckWaveDeviceNames();
  EXPECT_EQ(Prefs.waveOutId[0], 2);
  EXPECT_EQ(Prefs.waveOutId[1], -1);
  EXPECT_EQ(Prefs.waveOutId[2], 0);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0], "Changed Audio Device!\nRe-Save Preferences!");
  EXPECT_EQ(Boxes[1], "Missing Audio Device!\nCheck Audio Device Setup Options!");
}

TEST_F(EngineRun, TwoOutputsPlayIntoTheirOwnDeviceFiles) {
  SetUpLiveRun();
  const int out3 = WaveOutIdOfPcm("out3");
  ASSERT_GE(out3, 1) << "the harness gives an ALSA file device out3";
  Prefs.waveOutId[1] = out3;
  SetConsoleValue(0, kInOutAssign1 + 1, 1);
  SetConsoleValue(kFirstOutputTrack + 1, kOutDeviceAssign1 + 1, 1);
  ASSERT_EQ(StartMtPlay(kEngineMtPlay), 0) << (Boxes.empty() ? "" : Boxes[0]);
  EXPECT_EQ(MtPlay.masterOutSlot, 0);
  EXPECT_EQ(WaveRun.engineRunningCount.load(), 3);
  ASSERT_TRUE(PumpUntil([] { return WaveOutSlots[1].buffersDone.load() >= 10; }, 10000))
      << "buffers done: " << WaveOutSlots[0].buffersDone.load() << " and " << WaveOutSlots[1].buffersDone.load()
      << ", engine state " << (int)CurrentEngineState.load();
  RequestEngineStop(kStopUser);
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
  Pump(300);
  const std::string played = ReadWholeFile(AudioFilePath("out3.raw"));
  EXPECT_GE(played.size(), 4u * 4096);
  EXPECT_EQ(played.find_first_not_of('\0'), std::string::npos);
}

// ---- MultiTrack play of a session: the mix reaches the device ----

void AddRegionEntry(int track, int region, SamplePosition start, SamplePosition end) {
  AddEntry(track, start, end);
  MtEntry& e = EdlTables.mt[track][EdlTables.mtCount[track] - 1];
  e.region = region;
  e.insertStart = start;
  AllocTrackSourceBuffer(0, track, 0);
}

// What kept a run waiting, for the message of a run that stopped with an
// overrun: the longest time from a buffer the device gave back (its re-queue
// on the buffer service thread) to the mix engine thread's next pass, with
// the buffers the device gave back meanwhile, and the disk thread's longest
// time between two passes. Watched for the lifetime of the object.
class RunWaitWatch {
 public:
  RunWaitWatch() {
    for (std::atomic<int64_t>* v : {&pendingSince_, &longestWait_, &lastDiskPass_, &longestDiskGap_}) v->store(0);
    requeuesPending_ = requeuesInLongest_ = 0;
    WaveCalls.outWrite = NoteRequeue;
    WorkerPassHook = NotePass;
  }
  ~RunWaitWatch() {
    WorkerPassHook = nullptr;
    WaveCalls.outWrite = kWinmmWaveCalls.outWrite;
  }
  RunWaitWatch(const RunWaitWatch&) = delete;
  RunWaitWatch& operator=(const RunWaitWatch&) = delete;
  std::string Text() const {
    return "the mix engine thread waited up to " + Ms(longestWait_.load()) + " for its pass after a buffer came back (" +
           std::to_string(requeuesInLongest_.load()) + " buffers came back meanwhile); the disk thread's longest time " +
           "between passes was " + Ms(longestDiskGap_.load());
  }

 private:
  static int64_t Now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
  }
  static std::string Ms(int64_t ticks) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return std::to_string(ticks * 1000 / f.QuadPart) + " ms";
  }
  static MMRESULT WINAPI NoteRequeue(HWAVEOUT h, WAVEHDR* header, UINT size) {
    if (GetCurrentThreadId() == WorkerThreads[kMmeBufferServiceThread].id) {
      int64_t none = 0;
      pendingSince_.compare_exchange_strong(none, Now());
      requeuesPending_++;
    }
    return kWinmmWaveCalls.outWrite(h, header, size);
  }
  static void NotePass(WorkerThreadId thread, UINT message, WPARAM, LPARAM) {
    if (message != 0) return;
    const int64_t now = Now();
    if (thread == kMixEngineThread) {
      const int64_t since = pendingSince_.exchange(0);
      const int32_t buffers = requeuesPending_.exchange(0);
      if (since && now - since > longestWait_.load()) {
        longestWait_ = now - since;
        requeuesInLongest_ = buffers;
      }
    } else if (thread == kDiskIoThread) {
      const int64_t last = lastDiskPass_.exchange(now);
      if (last && now - last > longestDiskGap_.load()) longestDiskGap_ = now - last;
    }
  }
  static inline std::atomic<int64_t> pendingSince_{0}, longestWait_{0}, lastDiskPass_{0}, longestDiskGap_{0};
  static inline std::atomic<int32_t> requeuesPending_{0}, requeuesInLongest_{0};
};

// What the master output's ring holds beside the queued buffers at the
// moment its device starts playing them.
std::atomic<uint32_t> RingHeldAtStart{0};
MMRESULT WINAPI RestartNotingTheRing(HWAVEOUT h) {
  const WaveDeviceSlot& m = WaveOutSlots[WaveRun.masterOut];
  RingHeldAtStart = RingDistance(m.writeOffset.load(), m.readOffset.load(), m.ringBytes);
  return waveOutRestart(h);
}

// The play reaches the device whole, and it starts as it runs on: beside
// the buffers queued on the device, the ring holds the output threshold, so
// that the engine's first passes (and the threads woken with it) have as
// long as any later pass before the device would play silence.
TEST_F(EngineRun, MultiTrackPlayPlaysTheMixOfTheTracksThroughTheDevice) {
  const std::string folder = FreshScratchFolder("mixplay");
  const uint32_t kFrames = 40000, kLate = 3000;
  const WavFixture a = PatternFile(kFrames, 0), b = PatternFile(kFrames, 11);
  ASSERT_TRUE(WriteWavFile(folder + "a.wav", a));
  ASSERT_TRUE(WriteWavFile(folder + "b.wav", b));
  int ra = -1, rb = -1;
  if (!Shell.largeWorkBuffers[0])   // the PeakData of a new file is made in it
    Shell.largeWorkBuffers[0] = VirtualAlloc(nullptr, kLargeWorkBufferBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  {
    PopupClicker clicker;   // a warning would wait for a click
    EXPECT_EQ(AddRegion((folder + "a.wav").c_str(), nullptr, 0, kFrames, -1, &ra), 0);
    EXPECT_EQ(AddRegion((folder + "b.wav").c_str(), nullptr, 0, kFrames, -1, &rb), 0);
    Pump(100);
    for (const std::string& text : clicker.seen) ADD_FAILURE() << text;
  }
  ASSERT_GE(ra, 0);
  ASSERT_GE(rb, 0);
  AddRegionEntry(0, ra, 0, kFrames);
  AddRegionEntry(1, rb, kLate, kLate + kFrames);
  // Track 1 at -5 dB panned left of centre, track 2 at 0 dB panned right,
  // both on output 1, output 1 on device pair 1 at 0 dB.
  const int32_t fader[2] = {300, 320}, pan[2] = {100, 230};
  for (int t = 0; t < 2; t++) {
    SetConsoleValue(t, kInAttenuator, 320);
    SetConsoleValue(t, kInFader, fader[t]);
    SetConsoleValue(t, kInPan, pan[t]);
    SetConsoleValue(t, kInOutAssign1, 1);
  }
  SetConsoleValue(kFirstOutputTrack, kOutFader, 320);
  SetConsoleValue(kFirstOutputTrack, kOutPan, 160);
  SetConsoleValue(kFirstOutputTrack, kOutDeviceAssign1, 1);
  // The engine's copy of the console holds what an earlier run left (here:
  // nothing); the run must mix with the values the start chases into it.
  std::memset(MixerParams.engineCopy, 0, sizeof MixerParams.engineCopy);
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out2");
  ASSERT_GE(Prefs.waveOutId[0], 1) << "the harness gives an ALSA file device out2";
  // Buffers long enough that a busy machine does not end the run as a play
  // overrun (see SetUpLiveRun).
  Prefs.outputBufferSize = 4096;
  Prefs.outputPreloadCount = 4;

  const uint32_t total = kLate + kFrames;
  const std::vector<int32_t> want = ExpectedMix({{&a, 0, fader[0], pan[0]}, {&b, kLate, fader[1], pan[1]}});
  ASSERT_EQ(want.size(), 2u * total);

  {
    PopupClicker clicker;   // a stop with a message (an overrun) would show it
    RunWaitWatch waits;
    WaveCalls.outRestart = RestartNotingTheRing;
    RingHeldAtStart = 0;
    ASSERT_EQ(StartMtPlay(kEngineMtPlay), 0) << (Boxes.empty() ? "" : Boxes[0]);
    EXPECT_EQ(MtPlay.playEnd.load(), total);
    EXPECT_GE(RingHeldAtStart.load(), WaveRun.outThreshold) << "the devices started with the ring emptied by the priming";
    // It plays to the end of the sequence and stops by itself.
    ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 20000));
    EXPECT_TRUE(Boxes.empty()) << Boxes[0];
    Pump(300);
    for (const std::string& text : clicker.seen) ADD_FAILURE() << "the run stopped with: " << text << "\n" << waits.Text();
  }

  // The device may drop a part of the last buffer at the stop.
  ExpectDeviceFileHoldsMix(ReadWholeFile(AudioFilePath("out2.raw")), want, want.size() * 9 / 10);
}

}  // namespace

namespace {

// The mix from timeline frame `from` on.
std::vector<int32_t> MixFrom(const std::vector<int32_t>& mix, uint32_t from) {
  return std::vector<int32_t>(mix.begin() + (std::ptrdiff_t)std::min<size_t>(2 * (size_t)from, mix.size()), mix.end());
}

}  // namespace

// Every run places the track where it starts: a second run from 0, a run
// from inside the entry and a relocation of the track during the run all
// play what the first run from 0 plays, from their own position on. A second
// track sounds from frame 0, so that where the first one comes in shows in
// the mix itself and not only in a stretch of silence, which the device may
// lengthen.
TEST_F(EngineRun, EveryRunAndARelocationPlayTheEntryFromTheirPosition) {
  const std::string folder = FreshScratchFolder("positions");
  const uint32_t kFrames = 300000, kAt = 10000;
  const WavFixture a = PatternFile(kFrames, 5), b = PatternFile(kFrames, 6);
  ASSERT_TRUE(WriteWavFile(folder + "a.wav", a));
  ASSERT_TRUE(WriteWavFile(folder + "b.wav", b));
  int ra = -1, rb = -1;
  if (!Shell.largeWorkBuffers[0])
    Shell.largeWorkBuffers[0] = VirtualAlloc(nullptr, kLargeWorkBufferBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  {
    PopupClicker clicker;
    EXPECT_EQ(AddRegion((folder + "a.wav").c_str(), nullptr, 0, kFrames, -1, &ra), 0);
    EXPECT_EQ(AddRegion((folder + "b.wav").c_str(), nullptr, 0, kFrames, -1, &rb), 0);
    Pump(100);
    for (const std::string& text : clicker.seen) ADD_FAILURE() << text;
  }
  ASSERT_GE(ra, 0);
  ASSERT_GE(rb, 0);
  AddRegionEntry(0, ra, kAt, kAt + kFrames);
  AddRegionEntry(1, rb, 0, kFrames);
  const int32_t fader[2] = {300, 280}, pan[2] = {100, 220};
  for (int t = 0; t < 2; t++) {
    SetConsoleValue(t, kInAttenuator, 320);
    SetConsoleValue(t, kInFader, fader[t]);
    SetConsoleValue(t, kInPan, pan[t]);
    SetConsoleValue(t, kInOutAssign1, 1);
  }
  SetConsoleValue(kFirstOutputTrack, kOutFader, 320);
  SetConsoleValue(kFirstOutputTrack, kOutPan, 160);
  SetConsoleValue(kFirstOutputTrack, kOutDeviceAssign1, 1);
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out2");
  ASSERT_GE(Prefs.waveOutId[0], 1) << "the harness gives an ALSA file device out2";
  Prefs.outputBufferSize = 4096;
  Prefs.outputPreloadCount = 4;
  const std::vector<int32_t> mix = ExpectedMix({{&a, kAt, fader[0], pan[0]}, {&b, 0, fader[1], pan[1]}});

  struct Run {
    const char* what;
    uint32_t from;
    bool relocate;
  };
  const Run runs[] = {
      {"a run from 0", 0, false},
      {"a second run from 0", 0, false},
      {"a run from inside the entry", 20000, false},
      {"a run from 0 relocated during play", 0, true},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.what);
    const std::string deviceFile = AudioFilePath("out2.raw");
    DeleteFileA(deviceFile.c_str());
    std::memset(MixerParams.engineCopy, 0, sizeof MixerParams.engineCopy);
    MtCursor = run.from;
    PopupClicker clicker;
    RunWaitWatch waits;
    ASSERT_EQ(StartMtPlay(kEngineMtPlay), 0) << (Boxes.empty() ? "" : Boxes[0]);
    if (run.relocate) {
      // What an entry edit during the run asks of the disk thread.
      ASSERT_TRUE(PumpUntil([] { return WaveOutSlots[0].buffersDone.load() >= 2; }, 20000));
      TrackStreams[0].relocateRequest = 1;
    }
    ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 60000));
    if (run.relocate) {
      EXPECT_EQ(TrackStreams[0].relocateRequest.load(), 0) << "the run ended before the relocation";
    }
    Pump(300);
    for (const std::string& text : clicker.seen) ADD_FAILURE() << "the run stopped with: " << text << "\n" << waits.Text();
    const std::string played = ReadWholeFile(deviceFile);
    const std::vector<int32_t> want = MixFrom(mix, run.from);
    ExpectDeviceFileHoldsMix(played, want, want.size() * 9 / 10);
  }
}

namespace {

// One entry of the pattern on track 1, played on output 1 beside an
// external effect's return on Rtn 1 through device input 1 (the ALSA
// capture: silence): the run has the device buffers' latency.
void SetUpReturnLatencySession(const std::string& folder, const WavFixture& a) {
  ASSERT_TRUE(WriteWavFile(folder + "a.wav", a));
  int ra = -1;
  if (!Shell.largeWorkBuffers[0])
    Shell.largeWorkBuffers[0] = VirtualAlloc(nullptr, kLargeWorkBufferBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  {
    PopupClicker clicker;
    EXPECT_EQ(AddRegion((folder + "a.wav").c_str(), nullptr, 0, a.frames, -1, &ra), 0);
    Pump(100);
    for (const std::string& text : clicker.seen) ADD_FAILURE() << text;
  }
  ASSERT_GE(ra, 0);
  AddRegionEntry(0, ra, 0, a.frames);
  rendertest::RouteToOutput1(0, 320, 160);
  SetConsoleValue(kFirstRtnTrack, kRtnReturnInput, 1);
  SetConsoleValue(kFirstRtnTrack, kRtnFader, 320);
  SetConsoleValue(kFirstRtnTrack, kRtnPan, 160);
  SetConsoleValue(kFirstRtnTrack, kRtnOutAssign1, 1);
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out2");
  ASSERT_GE(Prefs.waveOutId[0], 1) << "the harness gives an ALSA file device out2";
  Prefs.waveInId[0] = 0;
  Prefs.outputBufferSize = 4096;
  Prefs.inputBufferSize = 1024;
  Prefs.outputPreloadCount = 4;
}

// Plays that session from the cursor in the state until the engine is idle;
// what the device got.
std::string PlayWithReturnLatency(SamplePosition from, int state) {
  const std::string deviceFile = AudioFilePath("out2.raw");
  DeleteFileA(deviceFile.c_str());
  MtCursor = from;
  PopupClicker clicker;
  EXPECT_EQ(StartMtPlay(state), 0) << (Boxes.empty() ? "" : Boxes[0]);
  EXPECT_GT(EngineRunSizes.latencyFrames, 0u);
  EXPECT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 60000));
  Pump(300);
  for (const std::string& text : clicker.seen) ADD_FAILURE() << "the run stopped with: " << text;
  return ReadWholeFile(deviceFile);
}

}  // namespace

// The play followers read the transport position from the run's first
// moment, and a run with a return input keeps the clock still for the
// device buffers' latency: a play after a run that ended far beyond its own
// end (a longer session played to its end, then trimmed; or a marked area
// before where the last play stopped) plays from its start to its own end,
// and is not taken at once for a play past its end with the last run's
// position.
TEST_F(EngineRun, APlayAfterARunThatEndedFurtherOnPlaysToItsOwnEnd) {
  const uint32_t kLong = 120000, kShort = 22050;
  const WavFixture a = PatternFile(kLong, 9);
  ASSERT_NO_FATAL_FAILURE(SetUpReturnLatencySession(FreshScratchFolder("after-a-longer-run"), a));
  WavFixture head = a;
  head.frames = kShort;
  head.samples.resize(2 * (size_t)kShort);
  const std::vector<int32_t> trimmed = ExpectedMix({{&head, 0, 320, 160}}), whole = ExpectedMix({{&a, 0, 320, 160}});

  struct Case {
    const char* what;
    int state;
    uint32_t entryEnd;   // the entry trimmed to this end for the play
    const std::vector<int32_t>& want;
    size_t minimumSamples;
  };
  const Case cases[] = {
      {"the session trimmed, played from its start", kEngineMtPlay, kShort, trimmed, trimmed.size() * 9 / 10},
      // A marked-area play ends by the clock, which may run a little ahead
      // of the device: at least half the area.
      {"a marked area before where the last run ended", kEngineMtPlayMarked, kLong, whole, trimmed.size() / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EdlTables.mt[0][0].end = kLong;
    MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
    PlayWithReturnLatency(kLong - 4096, kEngineMtPlay);   // the last run: to the end of the long entry
    EdlTables.mt[0][0].end = c.entryEnd;
    MtMarkedArea.markIn = 0;
    MtMarkedArea.markOut = kShort;
    ExpectDeviceFileHoldsMix(PlayWithReturnLatency(0, c.state), c.want, c.minimumSamples);
  }
  MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
}

namespace {

// Holds the wave service thread once, in its first requeue of an output
// buffer, as a busy machine does: the play clock runs on meanwhile while
// nothing reaches the device, and the run's last blocks are mixed after the
// clock has passed the end. The clock then stays a little past the end, so
// that only the run's own end test can end it (a clock a second past the end
// stops a run, played out or not).
std::atomic<int> ServiceHoldsLeft{0};
std::atomic<bool> ClockHeld{false};
std::atomic<DWORD> ClockHeldAt{0};
DWORD WINAPI ClockHeldPastTheEnd() {
  const DWORD now = timeGetTime();
  return ClockHeld && (int32_t)(now - ClockHeldAt.load()) > 0 ? ClockHeldAt.load() : now;
}
MMRESULT WINAPI WriteAfterAHold(HWAVEOUT h, WAVEHDR* header, UINT size) {
  if (WaveOutSlots[0].buffersDone.load() >= 1 && ServiceHoldsLeft.exchange(0) > 0) {
    // A tenth of a second past the end, with the run's latency.
    const uint64_t frames = (uint64_t)EngineRunSizes.latencyFrames + MtPlay.playEnd.load();
    ClockHeldAt = PlayClock.startTime + (DWORD)(frames * 1000 / PlayClock.playRate) + 100;
    ClockHeld = true;
    Sleep(2000);
  }
  return kWinmmWaveCalls.outWrite(h, header, size);
}

}  // namespace

// The tracks finish a block or two ahead of the outputs: a run whose device
// fell behind the clock (held for two seconds in a one-second session) has
// finished tracks and a clock past the end while the outputs still hold the
// session's last frames, and plays them all the same.
TEST_F(EngineRun, ARunWhoseDeviceFellBehindTheClockStillPlaysToItsEnd) {
  const uint32_t kFrames = 44100;
  const WavFixture a = PatternFile(kFrames, 5);
  ASSERT_NO_FATAL_FAILURE(SetUpReturnLatencySession(FreshScratchFolder("device-behind"), a));
  const std::vector<int32_t> want = ExpectedMix({{&a, 0, 320, 160}});
  ServiceHoldsLeft = 1;
  ClockHeld = false;
  PlayClockTimer = ClockHeldPastTheEnd;
  WaveCalls.outWrite = WriteAfterAHold;
  const std::string played = PlayWithReturnLatency(0, kEngineMtPlay);
  WaveCalls.outWrite = kWinmmWaveCalls.outWrite;
  PlayClockTimer = timeGetTime;
  EXPECT_EQ(ServiceHoldsLeft.load(), 0) << "the service thread was never held";
  ExpectDeviceFileHoldsMix(played, want, want.size());
}

namespace {

// Control Track cues added as the Q key and the add menu add them (at the
// MultiTrack cursor); returns their count.
int AddCueAt(int code, SamplePosition at) {
  MtCursor = at;
  AddControlTrackEntry(code, 1);
  return EdlTables.cueCount;
}

}  // namespace

// A MultiTrack play runs into the Control Track's cues: the MIDI cues that
// fall due send their bytes to the Midi-Control output (two at one position
// both), "Stop Playback / Cue Next" stops the play and locates to the next
// cue location, and a MIDI cue behind the stop at its position is not sent.
// With Output Bypass on the same play passes every cue without effect.
TEST_F(EngineRun, ControlTrackCuesFireDuringPlay) {
  SetUpLiveRun();
  Prefs.returnToStart = 0;
  MidiLoopback::Install();
  MidiCalls.messageBox = RecordBox;
  Prefs.midiControlOutId = 0;
  Working.midiControlOutActive = 1;
  OpenMidiDevices();
  ASSERT_NE(MidiDevices.controlOut, nullptr) << (Boxes.empty() ? "" : Boxes[0]);

  const SamplePosition kMidiAt = 4410, kStopAt = 13230, kNextCueAt = 200000;
  AddCueAt(kCtMidiProgramChange, kMidiAt);
  AddCueAt(kCtMidiNoteOn, kMidiAt);
  AddCueAt(kCtStopCueNext, kStopAt);
  AddCueAt(kCtMidiNoteOff, kStopAt);   // behind the stop at its position
  ASSERT_EQ(AddCueAt(kCtCueLocation, kNextCueAt), 5);
  const uint32_t kProgramChange = 0x00C0, kNoteOn = 0x7F4090;

  for (int bypass : {0, 1}) {
    SCOPED_TRACE(bypass ? "Output Bypass" : "cues active");
    ControlTrackTriggerSettings.outputBypass = bypass;
    MidiLoopback::ClearSent();
    MtCursor = 0;
    PressMtPlayButton();
    ASSERT_EQ(CurrentEngineState.load(), kEngineMtPlay) << (Boxes.empty() ? "" : Boxes[0]);
    if (!bypass) {
      ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 20000))
          << "the stop cue did not stop the play";
      EXPECT_EQ(MidiLoopback::Sent(0), (std::vector<uint32_t>{kProgramChange, kNoteOn}));
      EXPECT_EQ(MtCursor, kNextCueAt) << "the stop cues the next cue location";
      for (const std::string& b : Boxes) ADD_FAILURE() << "a cue stop shows no message: " << b;
    } else {
      ASSERT_TRUE(PumpUntil([&] { return MtCursor > 3 * kStopAt; }, 20000))
          << MtCursor;
      EXPECT_EQ(CurrentEngineState.load(), kEngineMtPlay) << "play passes the cues";
      EXPECT_TRUE(MidiLoopback::Sent(0).empty());
      PressMtStopButton();
      ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
    }
  }
  ControlTrackTriggerSettings.outputBypass = 0;
  Working.midiControlOutActive = 0;
  CloseMidiDevices();
  MidiLoopback::Remove();
  ClearEdlTables();
}

// ---- Entry edits during play with the Regions' audio in RAM ----

namespace {

// The positions of the sounding frames of one output pair of the test
// driver's capture of PositionFile frames, 16-bit, on `channels` channels.
std::vector<int64_t> SoundingPositions(const std::string& captured, int channels, int pair) {
  const std::vector<int32_t> left = CapturedChannel(captured, channels, 2, 2 * pair),
                             right = CapturedChannel(captured, channels, 2, 2 * pair + 1);
  std::vector<int64_t> at;
  for (size_t i = 0; i < left.size() && i < right.size(); i++)
    if (left[i] || right[i]) at.push_back(FramePositionOf((int16_t)left[i], (int16_t)right[i]));
  return at;
}

// How many positions from the start are 0, 1, 2, ...
size_t ForwardFromStart(const std::vector<int64_t>& at) {
  size_t n = 0;
  while (n < at.size() && at[n] == (int64_t)n) n++;
  return n;
}

// The test driver's clock, stepped on this thread between the messages it
// pumps (so that no switch ever meets a stop halfway). Switch k falls due a
// buffer's length k times after the first, as a sound card's clock keeps
// time, and is made only once the engine has filled the rings of `slots`
// output slots its whole lead ahead, or fills them no more (every track mixed
// to its end and the play clock at the play's end). A machine too busy for
// real time delays a switch until the engine has caught up, never starves it;
// the switches behind their time are then made at once.
class SteppedDriverClock {
 public:
  explicit SteppedDriverClock(int slots) : slots_(slots) { QueryPerformanceFrequency(&frequency_); }
  void Tick() {
    while (WaveRun.engineRunningCount.load()) {
      LARGE_INTEGER now;
      QueryPerformanceCounter(&now);
      if (!start_.QuadPart) start_ = now;
      const double frames =
          (double)(now.QuadPart - start_.QuadPart) * AsioDriver.sampleRate / (double)frequency_.QuadPart;
      if (frames < (double)switches_ * AsioDriver.preferredSize) return;
      const bool drains = StreamRun.finishedCount.load() >= EngineRunLists.playTrackCount &&
                          TransportPosition.load() >= MtPlay.playEnd.load();
      if (!drains && !EngineAhead()) return;
      if (StepTestAsio(1) != 1) return;
      switches_++;
    }
  }

 private:
  bool EngineAhead() const {
    for (int s = 0; s < slots_; s++) {
      const WaveDeviceSlot& ring = WaveOutSlots[s];
      if (RingDistance(ring.writeOffset.load(), ring.readOffset.load(), ring.ringBytes) < WaveRun.outThreshold)
        return false;
    }
    return true;
  }
  const int slots_;
  LARGE_INTEGER frequency_ = {}, start_ = {};
  int64_t switches_ = 0;
};

}  // namespace

// One Region on tracks 1 and 2, its audio copied into RAM by the preload,
// both tracks streaming from the copy; during the play track 1's entry is
// reversed, given a vari-speed or fitted to the mark end from its Properties
// menu, which frees the copy. Both tracks play on from the file without a
// fault: track 2 its frames forward without a gap, track 1 what its entry
// says from the next timeline frame after what its ring already held on. The tracks play on two
// output pairs of one ASIO driver, so that both keep to one clock.
TEST_F(EngineRun, AnEntryEditedDuringPlayFreesTheRamCopyOnlyAfterEveryTrackStopsReadingIt) {
  const std::string folder = FreshScratchFolder("ram-copy-edit");
  constexpr uint32_t kFrames = 6 * 44100;
  ASSERT_TRUE(WriteWavFile(folder + "a.wav", PositionFile(kFrames)));
  if (!Shell.largeWorkBuffers[0])
    Shell.largeWorkBuffers[0] = VirtualAlloc(nullptr, kLargeWorkBufferBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  CoInitialize(nullptr);
  ASSERT_TRUE(RegisterTestAsioDriver());
  const std::string capture = folder + "capture.raw";
  WriteTestAsioSettings(folder, "inputs=2\noutputs=4\npreferred=1024\nclock=step\ncapture=" + capture + "\n");
  Prefs.asioDriver = 1;
  lstrcpynA(Prefs.asioDriverName, kTestAsioName, 32);
  Prefs.waveInId[0] = 0;
  Prefs.waveOutId[0] = 0;   // channels 1 and 2
  Prefs.waveOutId[1] = 1;   // channels 3 and 4
  Prefs.outputPreloadCount = 4;
  StartAsioDriver();
  struct DriverStops {
    ~DriverStops() {
      rendertest::StopLeftoverRun();
      StopAsioDriver();
      Prefs.asioDriver = 0;
    }
  } stops;
  ASSERT_EQ(AsioDriver.loaded, 1);
  ASSERT_EQ(AsioDriver.usedOutputs, 4);
  ASSERT_EQ(Prefs.outputBufferSize, 1024);
  // Track 1 on output 1 and device pair 1, track 2 on output 2 and pair 2,
  // every gain at unity: each pair of the capture holds its track's frames
  // as stored.
  for (int t = 0; t < 2; t++) {
    SetConsoleValue(t, kInAttenuator, 320);
    SetConsoleValue(t, kInFader, 320);
    SetConsoleValue(t, kInPan, 160);
    SetConsoleValue(t, kInCompGain, 320);
    SetConsoleValue(t, kInOutAssign1 + t, 1);
    SetConsoleValue(kFirstOutputTrack + t, kOutFader, 320);
    SetConsoleValue(kFirstOutputTrack + t, kOutPan, 160);
    SetConsoleValue(kFirstOutputTrack + t, kOutDeviceAssign1 + t, 1);
  }
  const int32_t savedInRam = Working.regionAudioInRam;
  Working.regionAudioInRam = 1;

  struct Case {
    const char* what;
    int id;
    std::deque<std::string> typed;
    bool reversed;   // what track 1 plays after the edit
    bool markedToTheEnd;   // the MultiTrack's mark over the whole entry
  };
  // The fit to a mark end at the entry's own end keeps the speed, so the
  // fitted entry plays its frames as before.
  const Case cases[] = {
      {"Reverse Audio", kMenuReverse, {}, true, false},
      {"a vari-speed typed in", kMenuSetVariSpeed, {"100.0000"}, false, false},
      {"a fit to the mark end", kMenuFitVariSpeed, {}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearEdlTables();
    for (int t = 0; t < 2; t++) EdlTables.mtCount[t] = 0, EdlTables.mt[t][0].kind = -1;
    int region = -1;
    {
      PopupClicker clicker;
      EXPECT_EQ(AddRegion((folder + "a.wav").c_str(), nullptr, 0, kFrames, -1, &region), 0);
      Pump(100);
      for (const std::string& text : clicker.seen) ADD_FAILURE() << text;
    }
    ASSERT_GE(region, 0);
    AddRegionEntry(0, region, 0, kFrames);
    AddRegionEntry(1, region, 0, kFrames);
    ResumeRamPreloadThread();   // as after a run: the preload may work again
    LoadRegionAudioToRam(0);    // the preload thread's step between runs
    ASSERT_NE(FindRegionRamAudio(region), nullptr) << "the preload made no copy";
    MtMarkedArea.markIn = 0;
    MtMarkedArea.markOut = c.markedToTheEnd ? kFrames : 0;

    DeleteFileA(capture.c_str());
    std::memset(MixerParams.engineCopy, 0, sizeof MixerParams.engineCopy);
    MtCursor = 0;
    PopupClicker clicker;
    ASSERT_EQ(StartMtPlay(kEngineMtPlay), 0) << (Boxes.empty() ? "" : Boxes[0]);
    EXPECT_TRUE(TrackStreams[0].main.ramCopy && TrackStreams[1].main.ramCopy) << "the tracks do not read the copy";
    SteppedDriverClock clock(2);
    ASSERT_TRUE(PumpUntil([&] { clock.Tick(); return AsioDriver.switchCount.load() >= 12; }, 60000))
        << AsioDriver.switchCount.load() << " switches";
    ChooseMtEntryProperty(c.id, c.typed);   // on track 1's entry under the play's cursor
    EXPECT_EQ(FindRegionRamAudio(region), nullptr) << "the edit kept the copy";
    ASSERT_TRUE(PumpUntil([&] { clock.Tick(); return CurrentEngineState.load() == kEngineIdle; }, 120000))
        << AsioDriver.switchCount.load() << " switches";
    Pump(300);
    for (const std::string& text : clicker.seen) ADD_FAILURE() << "the run stopped with: " << text;
    for (const std::string& text : Boxes) ADD_FAILURE() << "the run stopped with: " << text;

    // Track 2: every frame forward, to (nearly: the stop may cut the last
    // buffer) the end.
    const std::string captured = ReadWholeFile(capture);
    const std::vector<int64_t> second = SoundingPositions(captured, 4, 1);
    const size_t secondForward = ForwardFromStart(second);
    EXPECT_EQ(secondForward, second.size()) << "track 2 broke off at frame " << secondForward << " (it played frame "
                                            << (secondForward < second.size() ? second[secondForward] : -1) << " there)";
    EXPECT_GE(second.size(), (size_t)kFrames * 9 / 10) << AsioDriver.switchCount.load() << " switches";
    // Track 1: forward from the start, then at timeline frame t what the
    // entry now says, t going on without a gap.
    const std::vector<int64_t> first = SoundingPositions(captured, 4, 0);
    const size_t forward = ForwardFromStart(first);
    EXPECT_GE(forward, 12u * 1024) << "track 1 did not play forward up to the edit";
    if (c.reversed) {
      size_t run = 0;
      while (forward + run < first.size() && first[forward + run] == (int64_t)kFrames - 1 - (int64_t)(forward + run)) run++;
      EXPECT_GT(run, 0u) << "at timeline frame " << forward << " track 1 played frame "
                         << (forward < first.size() ? first[forward] : -1);
      EXPECT_EQ(forward + run, first.size()) << "the reversed entry broke off at timeline frame " << forward + run;
      EXPECT_LT(forward, (size_t)kFrames / 2) << "the reversal was heard late";
    } else {
      EXPECT_EQ(forward, first.size()) << "track 1 broke off at frame " << forward;
    }
    EXPECT_GE(first.size(), (size_t)kFrames * 9 / 10);
  }
  Working.regionAudioInRam = savedInRam;
  FreeRegionRam(-1);
  MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
}
