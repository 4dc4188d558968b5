// Record runs through the console on the real worker threads, with a known
// signal on the test's own wave-in device (paced by the output device, so
// the timing is the test's): REC of a meter whose source is a mixer
// channel records the channel's strip signal (tapped before the fader) while
// the console plays the channel through its fader and pan to the ALSA file
// device behind out2.raw, both sample for sample against what was fed; a
// run whose armed track reaches an output that no channel of the run feeds
// plays silence there for as long as it runs instead of stopping with an
// underrun; REC/RDY with Tape Style monitoring plays the armed input
// through the armed track's strip.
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
#include "engine/run_setup.h"
#include "engine/wave_device_calls.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_labels.h"
#include "mixer/mixer_params.h"
#include "session/edl_file_sections.h"
#include "session/edl_tables.h"
#include "shell/popups.h"
#include "shell/preferences.h"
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

std::vector<uint8_t> InRing;

class RecordConsole : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { rendertest::PrepareRenderProcess(); }
  std::string folder;
  void SetUp() override { Prepare(); }
  // A fresh session whose input slot 1 is the test's device and whose output
  // slot 1 writes out2.raw.
  void Prepare() {
    rendertest::ResetRenderSession();
    WaveCalls = kWinmmWaveCalls;
    WaveCalls.messageBox = RecordBox;
    EngineMessageBox = RecordBox;
    Boxes.clear();
    InRing.assign(256 * 1024, 0);
    SetWaveSlotRing(true, 0, InRing.data(), (uint32_t)InRing.size());
    Prefs.waveOutId[0] = WaveOutIdOfPcm("out2");
    Prefs.waveInId[0] = 0;
    Prefs.outputBufferSize = kBlockFrames;
    Prefs.inputBufferSize = 1024;
    Prefs.outputPreloadCount = 8;   // generous: a busy machine must not starve the device
    Prefs.loopbackLatency = 0;
    Prefs.returnToStart = 0;
    folder = FreshScratchFolder("reccon");
    std::strcpy(RecordFileBaseName, (folder + "Session").c_str());
    std::strcpy(MixerLabels[5], "Bus");
    MtCursor = 3000;
  }
  void TearDown() override {
    rendertest::StopLeftoverRun();
    EXPECT_TRUE(rendertest::EngineIsIdle());
    while (ArmedMeterCount() > 0) DisarmRecordTrack(RecordMeters[ActiveMeterSlots[0]].track);
    pacedinput::Remove();
    WaveCalls = kWinmmWaveCalls;
    EngineMessageBox = ShowMessageBox;
    SetWaveSlotRing(true, 0, nullptr, 0);
  }
  // A 16-bit fixture's interleaved samples as stored.
  static std::vector<int16_t> Pcm16(const WavFixture& f) {
    std::vector<int16_t> out(f.samples.begin(), f.samples.end());
    return out;
  }
};

// Track 6 (label Bus) records the strip of channel 1, which takes wave-in
// slot 1; where channel 1 plays decides what the console's output carries.
TEST_F(RecordConsole, RecOfAMixerChannelRecordsItsStripAndPlaysItThroughTheOutputs) {
  ASSERT_GE(Prefs.waveOutId[0], 1) << "the harness gives an ALSA file device out2";
  struct Case {
    const char* name;
    bool channelRouted;   // channel 1 on output 1 (fader -5 dB, left of centre); else only track 6 reaches it
  };
  for (Case c : {Case{"output 1 reached by the armed track only", false}, Case{"the channel plays on output 1", true}}) {
    SCOPED_TRACE(c.name);
    Prepare();
    const WavFixture signal = PatternFile(60000, c.channelRouted ? 5 : 6);
    pacedinput::Install(&signal, kAheadFrames);
    rendertest::SetConsoleValue(0, kInSource, 1);
    rendertest::SetConsoleValue(0, kInAttenuator, 320);
    if (c.channelRouted) rendertest::RouteToOutput1(0, 300, 90);
    else rendertest::RouteToOutput1(5, 320, 160);
    ASSERT_GE(ArmRecordTrack(5, kSourceChannelStereo, 0), 0);
    ASSERT_EQ(RecordMeters[ActiveMeterSlots[0]].sourceCode, kSourceChannelStereo);
    {
      rendertest::StopPopupCatcher popups;   // a stop with a message (an underrun) would show it
      PressRecordButton();
      ASSERT_EQ(CurrentEngineState.load(), kEngineRecord) << (Boxes.empty() ? "" : Boxes[0]);
      EXPECT_TRUE(RecordOutputsRunning());
      ASSERT_TRUE(PumpUntil([&] { return pacedinput::PlayedFrames() > signal.frames + 24 * kBlockFrames; }, 60000))
          << pacedinput::PlayedFrames() << " frames played, state " << CurrentEngineState.load();
      EXPECT_EQ(CurrentEngineState.load(), kEngineRecord);
      PressRecordStopButton();
      ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
      Pump(300);
      for (const std::string& text : popups.seen) ADD_FAILURE() << "the run stopped with: " << text;
    }
    EXPECT_TRUE(Boxes.empty()) << Boxes[0];
    for (int s = 0; s < 8; s++) EXPECT_EQ(WaveOutSlots[s].handle, nullptr) << s;
    EXPECT_FALSE(RecordOutputsRunning());

    // The record file: the strip's signal before the fader, every frame in
    // order. The channel's live stage yields a block of silence whenever its
    // input has not arrived yet (at the start, and on a busy machine between
    // blocks), so the file holds the signal with silent frames added, as a
    // device file does.
    const std::string file = ReadWholeFile(folder + "Session_Bus.wav");
    ASSERT_GT(file.size(), 44u);
    const std::string fed(reinterpret_cast<const char*>(Pcm16(signal).data()), 4 * signal.frames);
    ExpectDeviceFileHolds(file.substr(44), fed, 4, fed.size());
    const uint32_t recordedFrames = static_cast<uint32_t>((file.size() - 44) / 4);
    // The take: at the cursor on track 6, its Region past the blocks the
    // pre-filled outputs hold.
    int count = 0;
    MtEntry* list = MtTrackList(5, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].start, 3000u);
    const RegionRecord& take = EdlTables.regions[list[0].region];
    EXPECT_EQ(take.start, (kBlockFrames + 1024u) * 8u);
    EXPECT_EQ(take.end, recordedFrames);

    // The device: the channel through its fader and pan, or silence.
    const std::string played = ReadWholeFile(AudioFilePath("out2.raw"));
    if (c.channelRouted) {
      const std::vector<int32_t> want = ExpectedMix({{&signal, 0, 300, 90}});
      ExpectDeviceFileHoldsMix(played, want, want.size());
    } else {
      EXPECT_GT(played.size(), 4u * signal.frames);
      EXPECT_EQ(played.find_first_not_of('\0'), std::string::npos);
    }
    DisarmRecordTrack(5);
  }
}

// Tape Style monitoring ("Tape Style - Input Always On"): REC/RDY plays
// the armed track's device input through the track's strip (fader, pan)
// to the output its routing names, though no channel of the run feeds that
// output, and writes nothing.
TEST_F(RecordConsole, RecReadyWithTapeStyleMonitoringPlaysTheArmedInputThroughItsStrip) {
  ASSERT_GE(Prefs.waveOutId[0], 1) << "the harness gives an ALSA file device out2";
  Prefs.audioMonitorSwitching = 3;
  const WavFixture signal = PatternFile(60000, 7);
  pacedinput::Install(&signal, kAheadFrames);
  rendertest::RouteToOutput1(5, 300, 90);
  ASSERT_GE(ArmRecordTrack(5, kSourceDeviceStereo, 0), 0);
  {
    rendertest::StopPopupCatcher popups;
    PressRecordMonitorButton();
    ASSERT_EQ(CurrentEngineState.load(), kEngineRecordReady) << (Boxes.empty() ? "" : Boxes[0]);
    EXPECT_TRUE(RecordOutputsRunning());
    ASSERT_TRUE(PumpUntil([&] { return pacedinput::PlayedFrames() > signal.frames + 24 * kBlockFrames; }, 60000))
        << pacedinput::PlayedFrames() << " frames played, state " << CurrentEngineState.load();
    EXPECT_EQ(CurrentEngineState.load(), kEngineRecordReady);
    PressRecordStopButton();
    ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
    Pump(300);
    for (const std::string& text : popups.seen) ADD_FAILURE() << "the run stopped with: " << text;
  }
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  EXPECT_LE(ReadWholeFile(folder + "Session_Bus.wav").size(), 44u);
  const std::vector<int32_t> want = ExpectedMix({{&signal, 0, 300, 90}});
  ExpectDeviceFileHoldsMix(ReadWholeFile(AudioFilePath("out2.raw")), want, want.size());
}

// A mixer-channel meter whose run reaches no output at all is refused with
// the output message, and the run leaves no device open and no button down.
TEST_F(RecordConsole, AConsoleRunWithNoOutputIsRefusedAndLeavesNothingOpen) {
  rendertest::SetConsoleValue(0, kInSource, 1);
  ASSERT_GE(ArmRecordTrack(5, kSourceChannelStereo, 0), 0);
  for (void (*press)() : {PressRecordButton, PressRecordMonitorButton}) {
    Boxes.clear();
    press();
    EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "No Active Track Is Assigned To A Valid Output!");
    EXPECT_FALSE(RecordButtonDown());
    EXPECT_FALSE(RecordOutputsRunning());
    for (int s = 0; s < 8; s++) {
      EXPECT_EQ(WaveInSlots[s].handle, nullptr) << s;
      EXPECT_EQ(WaveOutSlots[s].handle, nullptr) << s;
    }
  }
  EXPECT_LE(ReadWholeFile(folder + "Session_Bus.wav").size(), 44u);
}

}  // namespace
