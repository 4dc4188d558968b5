// The control surface's transport buttons on the program's threads, main
// window and wave devices: a surface Play button starts the MultiTrack play
// through the main window, Stop ends it, and the ten-second steps locate the
// stopped cursor or, during play, restart the play ten seconds on; with the
// Record view open Play is its Record Ready button, and modifier 1 its Shift.
// The surface sends on the tests' loopback port "Loop In 2".
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstring>
#include <vector>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/record_files.h"
#include "engine/record_meters.h"
#include "engine/midi_devices.h"
#include "engine/multitrack_play.h"
#include "engine/wave_device_calls.h"
#include "engine/wave_devices.h"
#include "mixer/control_surface.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "resources/resource_ids.h"
#include "session/edl_file_sections.h"
#include "session/edl_tables.h"
#include "session/session_format.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "shell/worker_threads.h"
#include "tests/support/engine_test_window.h"
#include "tests/support/expected_mix.h"
#include "tests/support/menu_items.h"
#include "tests/support/message_pump.h"
#include "tests/support/midi_loopback.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/view_test_setup.h"

namespace {

constexpr int kSurfaceIn = 1;

// A surface button: note n, pressed with velocity 127; the command runs on the press.
MidiCtrlInRecord Button(int note, int command) {
  MidiCtrlInRecord r = {};
  r.byteCount = 3;
  r.codes[0] = 0x90;
  r.codes[1] = note;
  r.codes[2] = -2;
  for (int i = 3; i < kSurfaceInCodes; i++) r.codes[i] = -1;
  r.selectorValue = -1;
  r.conditionVariable = -1;
  r.action = 13;
  r.parameter = command;
  r.minimum = 0;
  r.maximum = 1;
  r.controllerMinimum = 0;
  r.controllerMaximum = 127;
  return r;
}

std::vector<uint8_t> InRing[8];
bool (*const RealRunKeyHeld)(int) = RunKeyHeld;

class SurfaceTransport : public ::testing::Test {
 protected:
  static MenuMainWindow* main;
  static void SetUpTestSuite() {
    rendertest::PrepareRenderProcess();
    main = new MenuMainWindow();
  }
  static void TearDownTestSuite() {
    delete main;
    main = nullptr;
  }
  void SetUp() override {
    rendertest::ResetRenderSession();
    Shell.mainWindow = main->window;   // the program's own main window serves the surface
    WaveCalls = kWinmmWaveCalls;
    WaveCalls.messageBox = RecordBox;
    EngineMessageBox = RecordBox;
    Boxes.clear();
    for (int s = 0; s < 8; s++) {
      InRing[s].assign(256 * 1024, 0);
      SetWaveSlotRing(true, s, InRing[s].data(), (uint32_t)InRing[s].size());
    }
    // A live input track on output 1: a session that plays until stopped.
    Prefs.waveOutId[0] = WaveOutIdOfPcm("out2");
    Prefs.waveInId[0] = 0;
    Prefs.outputBufferSize = 4096;
    Prefs.inputBufferSize = 1024;
    Prefs.outputPreloadCount = 8;
    Prefs.returnToStart = 0;
    rendertest::SetConsoleValue(0, kInSource, 1);
    rendertest::SetConsoleValue(0, kInOutAssign1, 1);
    rendertest::SetConsoleValue(kFirstOutputTrack, kOutDeviceAssign1, 1);

    MidiLoopback::Install();
    Prefs.midiControlInId = kSurfaceIn;
    Prefs.midiControlOutId = -1;
    Working.midiControlInActive = Working.midiControlOutActive = 0;
    StartupComplete = true;
    ClearSurfaceTables();
    SurfaceInTable[0] = Button(0x5E, 1121);   // Play
    SurfaceInTable[1] = Button(0x5D, 1124);   // Stop
    SurfaceInTable[2] = Button(0x5B, 1113);   // ten seconds back
    SurfaceInTable[3] = Button(0x5C, 1114);   // ten seconds on
    SurfaceInTable[4] = Button(0x46, 1115);   // modifier 1
    SurfaceInTable[5].byteCount = -1;
    OpenMidiDevices();
    main->Choose(IDM_MIDICTL_IN);
    ASSERT_EQ(Working.midiControlInActive, 1);
  }
  void TearDown() override {
    rendertest::StopLeftoverRun();
    EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
    if (Working.midiControlInActive) main->Choose(IDM_MIDICTL_IN);
    CloseMidiDevices();
    MidiLoopback::Remove();
    StartupComplete = false;
    WaveCalls = kWinmmWaveCalls;
    EngineMessageBox = ShowMessageBox;
    RunKeyHeld = RealRunKeyHeld;
  }
  static void Press(int note) { MidiLoopback::Feed(kSurfaceIn, 0x90u | (uint32_t)note << 8 | 127u << 16); }
};
MenuMainWindow* SurfaceTransport::main = nullptr;

TEST_F(SurfaceTransport, SurfaceButtonsStartStopAndLocateTheMultiTrackPlay) {
  Press(0x5C);   // stopped: the cursor ten seconds on
  ASSERT_TRUE(PumpUntil([] { return MtCursor == 441000u; }, 5000)) << MtCursor;
  Press(0x5B);
  ASSERT_TRUE(PumpUntil([] { return MtCursor == 0u; }, 5000)) << MtCursor;
  Press(0x5B);   // not below 0
  Pump(200);
  EXPECT_EQ(MtCursor, 0u);

  Press(0x5E);
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineMtPlay; }, 10000))
      << (Boxes.empty() ? "" : Boxes[0]);
  // During play the step stops the play and starts it again ten seconds on.
  const SamplePosition before = MtCursor;
  Press(0x5C);
  ASSERT_TRUE(PumpUntil([&] { return CurrentEngineState.load() == kEngineMtPlay && MtCursor >= before + 441000u; }, 10000))
      << MtCursor;
  Press(0x5D);
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 10000));
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

// With the Record view open the surface's Play presses Record Ready, and
// modifier 1 is its Shift: with the latch option off a plain press starts
// SRP with REC up, while with modifier 1 the latch is inverted and REC goes
// down as the run starts. The surface's Stop ends each run.
TEST_F(SurfaceTransport, ModifierOneIsTheShiftOfRecordReady) {
  static const bool skin = LoadTestSkinForViews() == kStartupOk;
  ASSERT_TRUE(skin);
  ASSERT_EQ(CreateRecordView(), 0);
  const std::string folder = FreshScratchFolder("surface_record_ready");
  strcpy(RecordFileBaseName, (folder + "Take").c_str());
  ASSERT_GE(ArmRecordTrack(1, kSourceDeviceStereo, 0), 0);
  ASSERT_TRUE(IsWindowVisible(Views.record));
  Prefs.autoRecordSrpLatch = 0;
  RunKeyHeld = RealRunKeyHeld;   // the program's own key test, one-shot keys and all
  for (bool modifier : {false, true}) {
    SCOPED_TRACE(modifier ? "modifier 1" : "plain");
    if (modifier) {
      Press(0x46);
      ASSERT_TRUE(PumpUntil([] { return SurfaceState.modifier[0] != 0; }, 5000));
    }
    Press(0x5E);
    ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineSrp; }, 10000))
        << (Boxes.empty() ? "" : Boxes[0]);
    EXPECT_EQ(RecordButtonDown(), modifier) << "REC at the start";
    Press(0x5D);
    ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 10000));
    if (modifier) {
      Press(0x46);
      ASSERT_TRUE(PumpUntil([] { return SurfaceState.modifier[0] == 0; }, 5000));
    }
  }
  EXPECT_FALSE(OneShotShift) << "the Shift was for the press alone";
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  DisarmRecordTrack(1);
  DestroyRecordView();
  RecordFileBaseName[0] = 0;
}

}  // namespace
