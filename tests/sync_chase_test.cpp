// "Chase Trigger From Mtc Sync" on the real worker threads and the real wave
// devices, with the program's own quarter frames fed into the MTC input (the
// tests' loopback MIDI ports): SyncInThread counts the steady code down,
// the main window sets the run up at the incoming time plus the advance, the
// devices start when the code reaches it, and when the code stops the
// watchdog stops the transport and listening starts again, so that the next
// code triggers a second run the same way. Also the MTC a generating run
// sends through MtcOutThread, for two runs in a row.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>
#include "editing/editing_services.h"
#include "editing/multitrack_view.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/mtc_smpte_devices.h"
#include "engine/multitrack_play.h"
#include "engine/run_setup.h"
#include "engine/sync_modes.h"
#include "engine/timecode_generators.h"
#include "engine/wave_device_calls.h"
#include "engine/wave_devices.h"
#include "engine/engine_services.h"
#include "mixer/mixer_services.h"
#include "session/edl_tables.h"
#include "session/session_format.h"
#include "session/time_base.h"
#include "session/time_displays.h"
#include "shell/device_setup_popups.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/worker_threads.h"
#include "tests/support/expected_mix.h"
#include "tests/support/message_pump.h"
#include "tests/support/midi_loopback.h"
#include "tests/support/engine_test_window.h"
#include "tests/support/render_session.h"
#include "tests/support/screenshots.h"
#include "tests/support/view_test_setup.h"

namespace {

// The main window of the test: completes engine stops and serves the sync
// messages as the program's main window does.
LRESULT CALLBACK SyncTestMainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kMsgEngineStopped) {
    CompleteEngineStop();
    return 0;
  }
  if (m == kMsgSyncWaitIndicator) {
    ShowSyncWaitIndicator();
    return 0;
  }
  if (IsSyncMessage(m)) {
    HandleSyncMessage(m, wp, lp);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}


// SyncInThread's finished steps, counted as it goes back to wait.
std::atomic<int> SyncSteps{0};
void CountSyncSteps(WorkerThreadId id, UINT message, WPARAM, LPARAM) {
  if (id == kSyncInThread && message == kWorkerHookSuspending) SyncSteps++;
}

std::vector<uint8_t> OutRing[8], InRing[8];
bool (*const RealRunKeyHeld)(int) = RunKeyHeld;

void SetConsoleValue(int channel, int parameter, int32_t value) {
  MixerParams.live[channel][parameter] = MixerParams.staticMix[channel][parameter] = value;
}

// The MTC source: the program's own quarter frames, half a cycle at a time,
// each update of the incoming word waited for on SyncInThread.
struct CodeSource {
  int h, m, s, f;
  void SendHalf(int half) {
    uint8_t pieces[8];
    MtcQuarterFramePieces(h, m, s, f, 0x60, pieces);
    const uint32_t before = SyncDevices.incomingWord.load();
    const int steps = SyncSteps.load();
    for (int p = half * 4; p < half * 4 + 4; p++) MidiLoopback::Feed(0, 0xF1u | (uint32_t)pieces[p] << 8);
    if (SyncDevices.incomingWord.load() != before) {
      EXPECT_TRUE(PumpUntil([&] { return SyncSteps.load() > steps; }, 5000));
    }
    if (half == 1) Advance(2);
  }
  void Advance(int frames) {
    f += frames;
    while (f >= 30) {
      f -= 30;
      if (++s >= 60) s = 0, m++;
    }
  }
  // Sends the code at about its own speed (a half cycle every frame) until
  // cond holds, pumping the main window in between.
  template <class F> bool RunUntil(F cond, int maxCycles) {
    for (int c = 0; c < maxCycles; c++) {
      if (cond()) return true;
      SendHalf(0);
      Pump(33);
      SendHalf(1);
      Pump(33);
    }
    return cond();
  }
};

// The code of a tape that rolls: half a cycle every frame on a thread of
// its own, whatever the test's thread is busy with, until it goes.
class RollingCode {
 public:
  explicit RollingCode(CodeSource* code)
      : code_(code), thread_([this] {
          for (int half = 0; !stop_.load(); half ^= 1) {
            code_->SendHalf(half);
            Sleep(33);
          }
        }) {}
  ~RollingCode() {
    stop_ = true;
    thread_.join();
  }

 private:
  CodeSource* code_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class SyncChase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PopupWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KELVARION_MESSAGE";
    RegisterClassA(&wc);
    WNDCLASSA main = {};
    main.lpfnWndProc = SyncTestMainProc;
    main.hInstance = GetModuleHandleA(nullptr);
    main.lpszClassName = "SYNC_CHASE_TEST_MAIN";
    RegisterClassA(&main);
    ASSERT_EQ(CreateWorkerThreads(), 0);
    Shell.mainWindow = CreateWindowA(main.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                     main.hInstance, nullptr);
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
    MidiLoopback::Install();
    WaveCalls = kWinmmWaveCalls;
    WaveCalls.messageBox = RecordBox;
    EngineMessageBox = RecordBox;
    Boxes.clear();
    SetPreferencesDefaults(&Prefs);
    Prefs.asioDriver = Prefs.tavixDriver = Prefs.hiPerformanceDriver = Prefs.wdm24BitMode = 0;
    for (int s = 0; s < 8; s++) {
      Prefs.waveOutId[s] = Prefs.waveInId[s] = -1;
      OutRing[s].assign(256 * 1024, 0);
      InRing[s].assign(256 * 1024, 0);
      SetWaveSlotRing(false, s, OutRing[s].data(), (uint32_t)OutRing[s].size());
      SetWaveSlotRing(true, s, InRing[s].data(), (uint32_t)InRing[s].size());
    }
    std::memset(MixerParams.live, 0, sizeof MixerParams.live);
    std::memset(MixerParams.staticMix, 0, sizeof MixerParams.staticMix);
    ClearEdlTables();
    for (int t = 0; t < 24; t++) EdlTables.mtCount[t] = 0, EdlTables.trackDisabled[t] = 0;
    for (int t = 0; t < 24; t++)
      if (EdlTables.mt[t]) EdlTables.mt[t][0].kind = -1;
    Working.sessionBits = 16;
    SessionSampleRate = 44100;
    SetSmpteFrameRate(kSmpte30NonDrop);
    MtCursor = 0;
    MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
    RunKeyHeld = [](int) { return false; };
    // A live input track on output 1: a session that plays until stopped.
    Prefs.waveOutId[0] = WaveOutIdOfPcm("out2");
    Prefs.waveInId[0] = 0;
    Prefs.outputBufferSize = 4096;
    Prefs.inputBufferSize = 1024;
    Prefs.outputPreloadCount = 4;
    SetConsoleValue(0, kInSource, 1);
    SetConsoleValue(0, kInOutAssign1, 1);
    SetConsoleValue(kFirstOutputTrack, kOutDeviceAssign1, 1);
    Prefs.mtcInId = 0;
    Working.mtcTriggerDelayFrames = 10;
    Working.mtcTriggerAdvanceSeconds = 2;
    Working.mtcTriggerLatencyAdjust = 20;
    Working.syncAutoStopDetect = 1;
    Working.syncAutoFormatDetect = 1;
    WorkerPassHook = CountSyncSteps;
    InitSyncDevices();
  }
  void TearDown() override {
    SetSyncMode(kSyncModeOff);
    rendertest::StopLeftoverRun();
    EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
    ReleaseSyncDevices();
    WorkerPassHook = nullptr;
    WaveCalls = kWinmmWaveCalls;
    EngineMessageBox = ShowMessageBox;
    RunKeyHeld = RealRunKeyHeld;
    MidiLoopback::Remove();
  }
};

uint32_t Word(int h, int m, int s, int f) { return (uint32_t)h << 24 | (uint32_t)m << 16 | (uint32_t)s << 8 | (uint32_t)f; }

}  // namespace

TEST_F(SyncChase, PlaysFromTheIncomingTimePlusTheAdvanceAndStopsAndReArmsWhenTheCodeStops) {
  SetSyncMode(kSyncModeChaseFromMtc);
  ASSERT_EQ(SyncMode, kSyncModeChaseFromMtc);
  ASSERT_TRUE(SyncListeningArmed());

  const int starts[2][3] = {{0, 10, 0}, {0, 20, 30}};   // minutes, seconds, frames of each code
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    CodeSource code = {0, starts[round][0], starts[round][1], starts[round][2]};
    // The steady code is counted down, then the start is scheduled.
    ASSERT_TRUE(code.RunUntil([] { return SyncTrigger.triggered.load() != 0; }, 40));
    const uint32_t target = (uint32_t)SyncTrigger.target.load();
    // Set up on the main window, devices primed and waiting for the target.
    ASSERT_TRUE(code.RunUntil([] { return SyncTrigger.armed.load() != 0; }, 30)) << (Boxes.empty() ? "" : Boxes.back());
    EXPECT_EQ(CurrentEngineState.load(), kEngineMtPlay);
    EXPECT_EQ(SyncTriggerPending, 1);
    EXPECT_EQ(WorkerThreads[kTransportClockThread].busy.load(), 0) << "nothing plays before the target";
    // The target is the incoming time two seconds on; the run plays from
    // there less the latency adjust, plus the run's own latency.
    SmpteTime t = {0, 0, (int32_t)(target & 0xFF), (int32_t)((target >> 8) & 0xFF), (int32_t)((target >> 16) & 0xFF),
                   (int32_t)(target >> 24)};
    const SamplePosition from = SmpteToSamples(&t, 44100) - 1470 * 20 / 80;
    EXPECT_EQ(MtPlay.playStart, from + EngineRunSizes.latencyFrames);
    const uint32_t incomingAtStart = SyncDevices.incomingWord.load();
    EXPECT_LT(incomingAtStart, target);
    EXPECT_GE(target, incomingAtStart + Word(0, 0, 1, 0)) << "about two seconds of code ahead";

    // The code reaches the target: SyncInThread starts the devices.
    ASSERT_TRUE(code.RunUntil([] { return SyncTriggerPending == 0; }, 300));
    EXPECT_GE(SyncDevices.incomingWord.load(), target);
    const WaveDeviceSlot& out = WaveOutSlots[0];
    ASSERT_TRUE(code.RunUntil([&] { return out.buffersDone.load() >= 8; }, 300)) << "the devices run";
    EXPECT_EQ(CurrentEngineState.load(), kEngineMtPlay);

    // The code stops: the watchdog stops the transport and listening starts again.
    ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 10000));
    EXPECT_TRUE(PumpUntil([] { return SyncListeningArmed() && SyncWaiting.load(); }, 5000));
    EXPECT_EQ(SyncMode, kSyncModeChaseFromMtc);
    EXPECT_TRUE(MidiLoopback::InputOpen(0));
    EXPECT_TRUE(Boxes.empty()) << Boxes.back();
  }
}

// A tape rewound and rolled again while the chase plays: the code jumps
// back and runs on steadily from there. The watchdog ends the run, chasing
// listens again, and the next start follows the new code.
TEST_F(SyncChase, CodeThatJumpsBackDuringTheRunStopsItAndTheChaseFollowsTheNewCode) {
  SetSyncMode(kSyncModeChaseFromMtc);
  ASSERT_TRUE(SyncListeningArmed());
  CodeSource code = {0, 10, 0, 0};
  ASSERT_TRUE(code.RunUntil([] { return SyncTrigger.armed.load() != 0; }, 60)) << (Boxes.empty() ? "" : Boxes.back());
  ASSERT_TRUE(code.RunUntil([] { return SyncTriggerPending == 0; }, 300));
  const WaveDeviceSlot& out = WaveOutSlots[0];
  ASSERT_TRUE(code.RunUntil([&] { return out.buffersDone.load() >= 8; }, 300)) << "the devices run";
  ASSERT_EQ(CurrentEngineState.load(), kEngineMtPlay);

  code = {0, 5, 0, 0};   // rewound five minutes, rolling at its own speed
  // Thirty cycles are about two seconds of code: five watchdog steps.
  ASSERT_TRUE(code.RunUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 30))
      << "the run goes on out of step with the code";
  ASSERT_TRUE(code.RunUntil([] { return SyncWaiting.load(); }, 30)) << "chasing listens again";
  ASSERT_TRUE(code.RunUntil([] { return SyncTrigger.triggered.load() != 0; }, 60));
  const uint32_t target = (uint32_t)SyncTrigger.target.load();
  EXPECT_GT(target, Word(0, 5, 0, 0));
  EXPECT_LT(target, Word(0, 5, 10, 0)) << "the new start follows the rewound code";
  ASSERT_TRUE(code.RunUntil([] { return SyncTrigger.armed.load() != 0; }, 30));
  EXPECT_EQ(CurrentEngineState.load(), kEngineMtPlay);
  EXPECT_TRUE(Boxes.empty()) << Boxes.back();
}

TEST_F(SyncChase, ACodeAlreadyPastTheTargetEndsTheRunWithItsReason) {
  Working.mtcTriggerAdvanceSeconds = 0;   // the target is the incoming time itself
  SetSyncMode(kSyncModeChaseFromMtc);
  ASSERT_EQ(MidiLoopback::OpenCount(true, 0), 1);
  CodeSource code = {0, 1, 0, 0};
  // The set-up finds the code at or past the target: the run ends at once
  // (reason 8, which has no message) and chasing listens again (the MTC
  // input is opened a second time).
  ASSERT_TRUE(code.RunUntil([] { return MidiLoopback::OpenCount(true, 0) >= 2; }, 60));
  EXPECT_TRUE(SyncWaiting.load());
  EXPECT_EQ(SyncTrigger.triggered.load(), 0);
  EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
  EXPECT_EQ(SyncTriggerPending, 0);
  EXPECT_EQ(WaveRun.engineRunningCount.load(), 0);
  EXPECT_TRUE(SyncListeningArmed());
  EXPECT_TRUE(Boxes.empty());
}

namespace {
struct MtcCycle {
  int piece0;   // index in the sent list
  uint32_t word;
};
// Whole cycles of quarter frames in what was sent, in order; false when a
// piece is out of order.
bool SentCycles(const std::vector<uint32_t>& sent, std::vector<MtcCycle>* cycles) {
  for (size_t i = 0; i < sent.size(); i++) {
    if ((sent[i] & 0xFF) != 0xF1) return false;
    if ((((sent[i] >> 8) & 0xFF) >> 4) != (int)(i % 8)) return false;
  }
  for (size_t i = 0; i + 8 <= sent.size(); i += 8) {
    int n[8];
    for (int p = 0; p < 8; p++) n[p] = (sent[i + p] >> 8) & 0x0F;
    cycles->push_back({(int)i, Word(((n[7] & 1) << 4) | n[6], n[5] << 4 | n[4], n[3] << 4 | n[2], n[1] << 4 | n[0])});
  }
  return true;
}
}  // namespace

// At a run's start the transport still shows where the last run ended until
// the play clock's first reading. On a busy machine the lead-in can pass
// before that reading: no quarter frame may carry the old time.
TEST_F(SyncChase, NoQuarterFrameCarriesWhereTheLastRunEnded) {
  Prefs.mtcOutId = 1;
  SetSmpteFrameRate(kSmpte25);
  SetSyncMode(kSyncModeGenerateMtc);
  ASSERT_EQ(OpenMtcOut(), 0);
  TransportPosition = FramesToSamples(1012, 44100);   // the last run ended at 00:00:40:12
  SamplePosition start = FramesToSamples(250, 44100);   // this one starts at 00:00:10:00
  PrepareTimecodeGenerators(&start);
  MtPlay.engineRate = 44100;
  PlayClock.playRate = 44100;
  PlayClock.latency = 0;
  PlayClock.startTime = PlayClockTimer() - 1000;   // the lead-in long past
  MidiLoopback::ClearSent();
  SendMtcQuarterFrames(TransportPosition.load());
  EXPECT_TRUE(MidiLoopback::Sent(1).empty()) << "the last run's end was sent";
  TransportPosition = FramesToSamples(251, 44100);   // the play clock's reading: the first frame after the start
  SendMtcQuarterFrames(TransportPosition.load());
  const std::vector<uint32_t> sent = MidiLoopback::Sent(1);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ((sent[0] >> 8) & 0xFF, 0x01u) << "piece 0: frames 1";
  EXPECT_EQ((sent[2] >> 8) & 0xFF, 0x2Au) << "piece 2: seconds 10, low nibble";
  CloseMtcOut();
}

TEST_F(SyncChase, GeneratedMtcFollowsEachPlayFromItsFirstWholeFrame) {
  Prefs.mtcOutId = 1;
  SetSmpteFrameRate(kSmpte25);
  SetSyncMode(kSyncModeGenerateMtc);
  ASSERT_EQ(SyncMode, kSyncModeGenerateMtc);
  // The second run starts before where the first ended.
  const uint32_t startFrames[2] = {1000, 250};   // 00:00:40:00 and 00:00:10:00
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    MidiLoopback::ClearSent();
    MtCursor = FramesToSamples(startFrames[round] - 1, 44100) + 7;   // between two frames
    ToggleMtPlay(1);   // the play key
    ASSERT_EQ(CurrentEngineState.load(), kEngineMtPlay) << (Boxes.empty() ? "" : Boxes.back());
    EXPECT_EQ(MtPlay.playStart, FramesToSamples(startFrames[round], 44100)) << "the run starts on a whole frame";
    ASSERT_TRUE(PumpUntil([] { return MidiLoopback::Sent(1).size() >= 40; }, 20000));
    ToggleMtPlay(1);
    ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 10000));
    std::vector<MtcCycle> cycles;
    const std::vector<uint32_t> sent = MidiLoopback::Sent(1);
    ASSERT_TRUE(SentCycles(sent, &cycles)) << "every run's quarter frames start at piece 0 and keep their order";
    ASSERT_GE(cycles.size(), 4u);
    const uint32_t startWord = Word(0, 0, startFrames[round] / 25, 0);
    // The first cycle carries the first frame after the start.
    EXPECT_GT(cycles[0].word, startWord);
    EXPECT_LT(cycles[0].word, startWord + Word(0, 0, 1, 0));
    for (size_t c = 1; c < cycles.size(); c++) EXPECT_GT(cycles[c].word, cycles[c - 1].word) << c;
    EXPECT_EQ(((sent[7] >> 8) & 0x0F) >> 1, 1u) << "25 fps";
  }
  EXPECT_EQ(SyncDevices.mtcOut, nullptr) << "the run's end closes the MTC output";
  EXPECT_TRUE(Boxes.empty()) << Boxes.back();
}

namespace {

// The MultiTrack window on the screen, for the sync switch's pictures.
struct ShownMultiTrack {
  bool made = false;
  ShownMultiTrack() {
    if (LoadTestSkinForViews() != kStartupOk) return;
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC | CS_DBLCLKS;
    wc.lpfnWndProc = MultiTrackWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KELVARION_MULTITRACK";
    RegisterClassA(&wc);
    if (CreateMultiTrackWindow() != 0) return;
    const int height = MtSnappedWindowHeight(MtView.rowsTop + 6 * 30 + MtView.rulerHeight + Shell.screen.sizeFrameY2 + 10);
    SetWindowPos(MtSurfaces.window, HWND_TOP, 0, 0, 1000, height, SWP_NOACTIVATE);
    LayoutMultiTrackView(nullptr);
    ShowWindow(MtSurfaces.window, SW_SHOWNOACTIVATE);
    MtView.fullRepaintPending = 1;
    InvalidateRect(MtSurfaces.window, nullptr, FALSE);
    UpdateWindow(MtSurfaces.window);
    Pump(20);
    made = true;
  }
  ~ShownMultiTrack() {
    DestroyMultiTrackWindow();
    Pump(5);
  }
  POINT Switch() const {   // the middle of the sync switch, in client coordinates
    return {MtView.buttonColumnWidth + (kMtSyncSwitchRect.left + kMtSyncSwitchRect.right) / 2,
            MtView.titleHeight + (kMtSyncSwitchRect.top + kMtSyncSwitchRect.bottom) / 2};
  }
  void Click() const {
    const POINT p = Switch();
    SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  }
};

constexpr int kSwitchWidth = kMtSyncSwitchRect.right - kMtSyncSwitchRect.left + 1;
constexpr int kSwitchHeight = kMtSyncSwitchRect.bottom - kMtSyncSwitchRect.top + 1;

// What the screen shows of the sync switch.
std::vector<COLORREF> SwitchOnScreen() {
  const RECT r = {MtView.buttonColumnWidth + kMtSyncSwitchRect.left, MtView.titleHeight + kMtSyncSwitchRect.top,
                  MtView.buttonColumnWidth + kMtSyncSwitchRect.left + kSwitchWidth,
                  MtView.titleHeight + kMtSyncSwitchRect.top + kSwitchHeight};
  const ScreenCapture c = CaptureClient(MtSurfaces.window, &r);
  std::vector<COLORREF> v;
  for (int y = 0; y < c.height; y++)
    for (int x = 0; x < c.width; x++) v.push_back(c.At(x, y));
  return v;
}

// One of the skin's switch images, as the screen would show it.
std::vector<COLORREF> SkinImage(const char* name) { return SkinPixels(name, 0, 0, kSwitchWidth, kSwitchHeight); }

// The switch's three pictures: the skin's lit and pressed images and what
// the screen showed before any sync.
struct SwitchImages {
  std::vector<COLORREF> lit, pressed, normal;
};

// Which pictures the switch shows over a while, pumping the main window
// (through `step` when given, else 25 ms at a time): "L" lit, "P" pressed,
// "N" normal, in that order.
std::string SwitchSeen(const SwitchImages& i, int milliseconds, const std::function<void()>& step = {}) {
  bool l = false, p = false, n = false;
  for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < (DWORD)milliseconds;) {
    if (step) step();
    else Pump(25);
    const std::vector<COLORREF> now = SwitchOnScreen();
    if (now == i.lit) l = true;
    else if (now == i.pressed) p = true;
    else if (now == i.normal) n = true;   // else a picture caught while it was drawn
  }
  return std::string(l ? "L" : "") + (p ? "P" : "") + (n ? "N" : "");
}

SwitchImages ReadSwitchImages() {
  return {SkinImage("Audio_MT_Sw_Sync_Wait"), SkinImage("Audio_MT_Sw_Sync_Lock"), SwitchOnScreen()};
}

// Chooses a device for a row of the Sync Device Setup (0 MTC in, 1 MTC out)
// and presses OK.
void ChooseSyncDevice(int row, int selection) {
  OpenSyncSetup();
  HWND popup = SyncSetupPopupWindow();
  ASSERT_NE(popup, nullptr);
  HWND combo = DeviceSetupCombo(popup, row);
  SendMessageA(combo, CB_SETCURSEL, (WPARAM)selection, 0);
  SendMessageA(popup, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE), (LPARAM)combo);
  const POINT ok = DeviceSetupZonePoint(popup, kSetupZoneOk);
  SendMessageA(popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ok.x, ok.y));
  SendMessageA(popup, WM_LBUTTONUP, 0, MAKELPARAM(ok.x, ok.y));
  EXPECT_EQ(SyncSetupPopupWindow(), nullptr);
}

}  // namespace

// The toolbar's sync switch as the user sees it: its normal image until
// sync listens, then lit and normal in turn while the program waits for the
// code; pressed once the code has triggered the start, and steady while the
// run plays; lit and blinking again when the code stops and the chase listens
// anew; and back to normal when a click on the switch turns sync off.
TEST_F(SyncChase, TheSyncSwitchShowsWaitingLitAndBlinkingThenPressedAfterTheTrigger) {
  ShownMultiTrack mt;
  ASSERT_TRUE(mt.made);
  const SwitchImages images = ReadSwitchImages();
  ASSERT_EQ(images.lit.size(), (size_t)kSwitchWidth * kSwitchHeight);
  ASSERT_NE(images.lit, images.pressed);
  ASSERT_NE(images.normal, images.lit);
  ASSERT_NE(images.normal, images.pressed);
  auto seen = [&](int milliseconds) { return SwitchSeen(images, milliseconds); };

  // The MTC input chosen in the Sync Device Setup, then chase from MTC.
  Prefs.mtcInId = -1;
  ChooseSyncDevice(0, 1);   // Loop In 1
  ASSERT_EQ(Prefs.mtcInId, 0);
  EXPECT_EQ(seen(300), "N") << "nothing listens yet";
  SetSyncMode(kSyncModeChaseFromMtc);
  ASSERT_TRUE(SyncListeningArmed());
  EXPECT_EQ(seen(1500), "LN") << "waiting: lit and normal in turn";

  CodeSource code = {0, 10, 0, 0};
  {
    // The code rolls on its own, as from a tape, while the program sets the
    // run up and the test looks at the switch: the watchdog ends a run whose
    // code stood still for one of its polls.
    RollingCode tape(&code);
    ASSERT_TRUE(PumpUntil([] { return SyncTrigger.armed.load() != 0; }, 20000)) << (Boxes.empty() ? "" : Boxes.back());
    // The screen shows what another thread drew a moment later.
    EXPECT_TRUE(PumpUntil([&] { return SwitchOnScreen() == images.pressed; }, 3000)) << "the start is scheduled";
    ASSERT_TRUE(PumpUntil([] { return SyncTriggerPending == 0; }, 30000));
    ASSERT_TRUE(PumpUntil([] { return WaveOutSlots[0].buffersDone.load() >= 4; }, 30000)) << "the devices run";
    EXPECT_EQ(SwitchOnScreen(), images.pressed);
    // A repaint of the window (uncovered) draws the switch as it stands.
    InvalidateRect(MtSurfaces.window, nullptr, FALSE);
    UpdateWindow(MtSurfaces.window);
    EXPECT_EQ(SwitchSeen(images, 300), "P") << "steady while the run plays (engine state "
                                            << CurrentEngineState.load() << ")";
  }

  // The code stops: the run ends and the chase waits again.
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 10000));
  ASSERT_TRUE(PumpUntil([] { return SyncWaiting.load(); }, 5000));
  EXPECT_EQ(seen(1500), "LN");

  // A click on the switch turns sync off, the next one back on.
  mt.Click();
  EXPECT_EQ(SyncMode, kSyncModeOff);
  EXPECT_EQ(seen(600), "N");
  mt.Click();
  EXPECT_EQ(SyncMode, kSyncModeChaseFromMtc);
  EXPECT_EQ(seen(1500), "LN");
  SetSyncMode(kSyncModeOff);
  EXPECT_EQ(seen(600), "N");
  SaveScreenshot("sync_switch");
  EXPECT_TRUE(Boxes.empty()) << Boxes.back();
}

// While a run generates time code the switch shows pressed, steadily; the
// mode alone lights nothing, and the stop puts the normal image back.
TEST_F(SyncChase, TheSyncSwitchShowsPressedWhileARunGeneratesTimeCode) {
  ShownMultiTrack mt;
  ASSERT_TRUE(mt.made);
  const SwitchImages images = ReadSwitchImages();
  ASSERT_NE(images.normal, images.pressed);
  Prefs.mtcOutId = -1;
  ChooseSyncDevice(1, 1);   // Loop Out 1
  ASSERT_EQ(Prefs.mtcOutId, 0);
  SetSyncMode(kSyncModeGenerateMtc);
  ASSERT_EQ(SyncMode, kSyncModeGenerateMtc);
  EXPECT_EQ(SwitchSeen(images, 300), "N");
  SetFocus(MtSurfaces.window);
  SendMessageA(MtSurfaces.window, WM_KEYDOWN, VK_SPACE, 1);
  SendMessageA(MtSurfaces.window, WM_KEYUP, VK_SPACE, 1 | 3u << 30);
  ASSERT_EQ(CurrentEngineState.load(), kEngineMtPlay) << (Boxes.empty() ? "" : Boxes.back());
  ASSERT_TRUE(PumpUntil([] { return WaveOutSlots[0].buffersDone.load() >= 4; }, 20000)) << "the devices run";
  EXPECT_EQ(SwitchSeen(images, 400), "P");
  SendMessageA(MtSurfaces.window, WM_KEYDOWN, VK_SPACE, 1);
  SendMessageA(MtSurfaces.window, WM_KEYUP, VK_SPACE, 1 | 3u << 30);
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 10000));
  EXPECT_EQ(SwitchSeen(images, 400), "N");
  EXPECT_TRUE(Boxes.empty()) << Boxes.back();
}

// "Trigger From Mtc Sync": the play key waits for the code instead of
// playing, with the switch lit and blinking; the key again stops waiting.
TEST_F(SyncChase, ThePlayKeyInTriggerModeWaitsForSyncWithTheSwitchBlinking) {
  ShownMultiTrack mt;
  ASSERT_TRUE(mt.made);
  const SwitchImages images = ReadSwitchImages();
  ASSERT_NE(images.normal, images.lit);
  Prefs.mtcInId = -1;
  ChooseSyncDevice(0, 1);   // Loop In 1
  ASSERT_EQ(Prefs.mtcInId, 0);
  SetSyncMode(kSyncModeTriggerFromMtc);
  ASSERT_EQ(SyncMode, kSyncModeTriggerFromMtc);
  EXPECT_EQ(SwitchSeen(images, 300), "N") << "the mode alone waits for nothing";
  SetFocus(MtSurfaces.window);
  SendMessageA(MtSurfaces.window, WM_KEYDOWN, VK_SPACE, 1);
  SendMessageA(MtSurfaces.window, WM_KEYUP, VK_SPACE, 1 | 3u << 30);
  EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
  ASSERT_TRUE(SyncListeningArmed());
  EXPECT_EQ(SwitchSeen(images, 1500), "LN");
  SendMessageA(MtSurfaces.window, WM_KEYDOWN, VK_SPACE, 1);
  SendMessageA(MtSurfaces.window, WM_KEYUP, VK_SPACE, 1 | 3u << 30);
  EXPECT_FALSE(SyncListeningArmed());
  EXPECT_EQ(SwitchSeen(images, 600), "N");
  EXPECT_TRUE(Boxes.empty()) << Boxes.back();
}
