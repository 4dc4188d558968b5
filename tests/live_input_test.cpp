// Live Input Mode on the real worker threads: a known signal fed into
// wave-in slot 1 plays through the track's strip (fader and pan) and output
// 1 into the ALSA file device behind out2.raw, sample for sample; Live Input
// without a live input or without an output is refused with its message and
// leaves every device closed; the menu command toggles the mode off again
// with no message. The input device is the test's own, paced by the output
// (Wine's capture runs faster than its playback and would lap the ring), so
// the timing is the test's and not the machine's.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>
#include <cstring>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/multitrack_play.h"
#include "engine/run_setup.h"
#include "engine/wave_device_calls.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "resources/resource_ids.h"
#include "session/session_format.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"
#include "tests/support/engine_test_window.h"
#include "tests/support/expected_mix.h"
#include "tests/support/paced_wave_input.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

namespace {

using rendertest::Pump;
using rendertest::PumpUntil;

constexpr uint32_t kBlockFrames = 4096;
constexpr uint32_t kAheadFrames = 4 * kBlockFrames;

std::vector<uint8_t> OutRing, InRing;

class LiveInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { rendertest::PrepareRenderProcess(); }
  void SetUp() override { Prepare(); }
  // A fresh session whose input slot 1 is the test's device and whose output
  // slot 1 writes out2.raw.
  void Prepare() {
    rendertest::ResetRenderSession();
    WaveCalls = kWinmmWaveCalls;
    WaveCalls.messageBox = RecordBox;
    pacedinput::Install(nullptr, kAheadFrames);
    EngineMessageBox = RecordBox;
    Boxes.clear();
    OutRing.assign(kWaveRingDefaultBytes, 0);   // the program's: eight queued buffers and the lead fit
    InRing.assign(256 * 1024, 0);
    SetWaveSlotRing(false, 0, OutRing.data(), (uint32_t)OutRing.size());
    SetWaveSlotRing(true, 0, InRing.data(), (uint32_t)InRing.size());
    Prefs.waveOutId[0] = WaveOutIdOfPcm("out2");
    Prefs.waveInId[0] = 0;
    Prefs.outputBufferSize = kBlockFrames;
    Prefs.inputBufferSize = 1024;
    Prefs.outputPreloadCount = 8;   // generous: a busy machine must not starve the device
    Working.sessionBits = 16;
    SessionSampleRate = 44100;
  }
  void TearDown() override {
    rendertest::StopLeftoverRun();
    EXPECT_TRUE(rendertest::EngineIsIdle());
    EXPECT_FALSE(LiveInputModeRunning());
    WaveCalls = kWinmmWaveCalls;
    EngineMessageBox = ShowMessageBox;
    SetWaveSlotRing(false, 0, nullptr, 0);
    SetWaveSlotRing(true, 0, nullptr, 0);
  }
  static void ExpectNothingOpen() {
    for (int s = 0; s < 8; s++) {
      EXPECT_EQ(WaveOutSlots[s].handle, nullptr) << s;
      EXPECT_EQ(WaveInSlots[s].handle, nullptr) << s;
    }
    EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
    EXPECT_FALSE(LiveInputModeRunning());
  }
};

// Alone, and with Rtn 1 taking the same device as its return input (its
// output switch 2 on): the channel gets the whole input either way.
TEST_F(LiveInput, TheFedInputPlaysThroughTheStripToTheDeviceSampleForSample) {
  struct Case { const char* name; bool returnInput; };
  for (Case c : {Case{"the channel alone", false}, Case{"a Rtn return input on the channel's device", true}}) {
    SCOPED_TRACE(c.name);
    Prepare();
    ASSERT_GE(Prefs.waveOutId[0], 1) << "the harness gives an ALSA file device out2";
    DeleteFileA(AudioFilePath("out2.raw").c_str());
    const WavFixture signal = PatternFile(60000, 5);
    pacedinput::Install(&signal, kAheadFrames);
    rendertest::SetConsoleValue(0, kInSource, 1);   // wave-in slot 1
    rendertest::RouteToOutput1(0, 300, 90);         // -5 dB, left of centre
    if (c.returnInput) {
      rendertest::SetConsoleValue(kFirstRtnTrack, kRtnReturnInput, 1);
      rendertest::SetConsoleValue(kFirstRtnTrack, kRtnOutAssign1 + 1, 1);
    }
    {
      rendertest::StopPopupCatcher popups;   // a stop with a message (an underrun) would show it
      ToggleLiveInputMode();   // the handler of "Live Input Mode"
      ASSERT_EQ(CurrentEngineState.load(), kEngineLiveInput) << (Boxes.empty() ? "" : Boxes[0]);
      EXPECT_TRUE(LiveInputModeRunning());
      EXPECT_EQ(MtPlay.playEnd.load(), kLivePlayEnd);
      EXPECT_EQ(EngineRunLists.rtnLiveInputs[0], c.returnInput ? kFirstRtnTrack : -1);
      // Until the output has played the signal and the blocks before it (the
      // pre-fill, the input margin and the blocks the input runs ahead).
      ASSERT_TRUE(PumpUntil([&] { return pacedinput::PlayedFrames() > signal.frames + 24 * kBlockFrames; }, 60000))
          << pacedinput::PlayedFrames() << " frames played, state " << CurrentEngineState.load();
      EXPECT_EQ(CurrentEngineState.load(), kEngineLiveInput);
      // The menu command again: the mode stops, with no message.
      ToggleLiveInputMode();   // the handler of "Live Input Mode"
      ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
      Pump(300);
      for (const std::string& text : popups.seen) ADD_FAILURE() << "the run stopped with: " << text;
    }
    EXPECT_TRUE(Boxes.empty()) << Boxes[0];
    ExpectNothingOpen();
    const std::vector<int32_t> want = ExpectedMix({{&signal, 0, 300, 90}});
    ExpectDeviceFileHoldsMix(ReadWholeFile(AudioFilePath("out2.raw")), want, want.size());
  }
}

// A Rtn track's return input is no live-input track: with only that the
// mode is refused as with nothing.
TEST_F(LiveInput, WithoutALiveInputOrAnOutputTheModeIsRefusedAndNothingStaysOpen) {
  struct Case { bool source, output, returnInput; const char* message; };
  for (Case c : {Case{false, true, false, "No Live Inputs Have Been Assigned!"},
                 Case{false, true, true, "No Live Inputs Have Been Assigned!"},
                 Case{true, false, false, "No Active Track Is Assigned To A Valid Output!"}}) {
    SCOPED_TRACE(std::string(c.message) + (c.returnInput ? " (a return input)" : ""));
    rendertest::ResetRenderSession();
    Prefs.waveOutId[0] = WaveOutIdOfPcm("out2");
    Prefs.waveInId[0] = 0;
    Boxes.clear();
    if (c.source) rendertest::SetConsoleValue(0, kInSource, 1);
    if (c.output) rendertest::RouteToOutput1(0, 320, 160);
    if (c.returnInput) {
      rendertest::SetConsoleValue(kFirstRtnTrack, kRtnReturnInput, 1);
      rendertest::SetConsoleValue(kFirstRtnTrack, kRtnOutAssign1, 1);
    }
    ToggleLiveInputMode();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], c.message);
    ExpectNothingOpen();
  }
}

}  // namespace
