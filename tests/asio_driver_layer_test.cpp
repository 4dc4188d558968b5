// The ASIO driver layer against the project's test ASIO driver, loaded from
// the prefix's registry by COM and stepped switch by switch from the test:
// buffer sizes, the channel pairs and their names, the exact conversion of
// every integer type both ways through the slots' rings, the first switch,
// underruns, refused and failing drivers, and the driver's messages.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "engine/asio_driver_layer.h"
#include "engine/audio_driver_models.h"
#include "engine/wave_device_calls.h"
#include "engine/wave_devices.h"
#include "session/views_and_buffers.h"
#include "shell/main_window.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "tests/support/test_asio_driver.h"
#include "tests/support/test_paths.h"

namespace {

// Runs the driver layer in the test's own process and checks what it leaves in Prefs, the slots,
// the menu and the capture file. A test writes the driver's settings and loads it through Start,
// opens slot 1 both ways and fills the output ring through OpenRun, starts the run with
// PrimeWaveDevices, and then makes the buffer switches happen with StepTestAsio. All of these
// share process-wide state, so the fixture sets it up for each test and puts it back afterwards.
// Messages collects the texts that would otherwise appear in message boxes, which is how the
// refusals are checked.
std::vector<std::string> Messages;
int RecordMessage(HWND, const char* text, const char*, UINT, int, int, int) {
  Messages.push_back(text);
  return 1;
}

// The buffer starts zeroed, so an id the menu does not hold reads as an empty string. A tab in the
// result separates the item's name from the data format shown in the right-hand column.
std::string MenuText(UINT id) {
  char text[128] = {};
  GetMenuStringA(Shell.mainMenu, id, text, sizeof text, MF_BYCOMMAND);
  return text;
}

// A ring value of frame i, channel c whose four bytes all vary.
uint32_t Pattern(uint32_t i, int c) { return (i * 2654435761u) ^ (c ? 0x5a3c96e1u : 0x13579bdfu) ^ (i << 20); }

class AsioLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    // COM has to be initialized on this thread before the driver can be created from its
    // registration.
    CoInitialize(nullptr);
    ASSERT_TRUE(RegisterTestAsioDriver());
    folder = MakeScratchFolder("asio");
    SetPreferencesDefaults(&Prefs);
    Prefs.asioDriver = 1;
    lstrcpynA(Prefs.asioDriverName, kTestAsioName, 32);
    menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, kMenuAsio, "Asio Protocol");
    Shell.mainMenu = menu;
    // Only this one entry of the call table is replaced; TearDown copies the whole table back.
    WaveCalls.messageBox = RecordMessage;
    Messages.clear();
  }
  // Works from the run outwards: the run stops, the devices close, and only then is the driver
  // released. Some tests have already done these steps themselves, so each must tolerate being
  // called again. The call table is restored last, so that a message during the stops is still
  // recorded and not shown.
  void TearDown() override {
    StopWaveDevices(-1);
    CloseAllWaveDevices();
    StopAsioDriver();
    EXPECT_EQ(AsioDriver.driver, nullptr);
    Prefs.asioDriver = 0;
    WaveCalls = kWinmmWaveCalls;
    Shell.mainMenu = nullptr;
    DestroyMenu(menu);
  }
  // With clock=step the switches come from StepTestAsio, which makes their number exact. The
  // result of the load is not checked here, because some tests expect it to fail; the others
  // assert AsioDriver.loaded themselves.
  void Start(const std::string& settings) {
    WriteTestAsioSettings(folder, settings + "\nclock=step\ncapture=" + folder + "capture.raw\n");
    StartAsioDriver();
  }
  std::string Captured() { return ReadWholeFile(folder + "capture.raw"); }

  // Slot 1 of both directions on pair 0, a run of the engine's buffer size
  // open and the output ring holding `frames` frames of the pattern.
  void OpenRun(int bits, uint32_t frames) {
    Prefs.waveOutId[0] = Prefs.waveInId[0] = 0;
    // Must follow Start, since loading the driver replaces Prefs.outputBufferSize with the
    // engine's size, from which the stream buffers below are also sized.
    ASSERT_EQ(ReallocOutputWorkBuffers(), 0);
    // Bytes per stereo frame: two 16-bit samples take 4, while anything wider is held in 32-bit
    // samples and takes 8, so a 24-bit run uses 8 and not 6.
    const uint32_t fb = bits > 16 ? 8 : 4, engine = (uint32_t)Prefs.outputBufferSize;
    InitStreamBuffers(engine, engine * fb, engine, engine * fb);
    WaveOutSlots[0].active = WaveInSlots[0].active = 1;
    ASSERT_EQ(OpenWaveOutDevice(44100, bits, 0), 0);
    ASSERT_EQ(OpenWaveInDevice(44100, bits, 0), 0);
    // Clears what an earlier run recorded, so that bytes found later can only come from this one.
    std::memset(WaveInSlots[0].ring, 0, WaveInSlots[0].ringBytes);
    WaveDeviceSlot& out = WaveOutSlots[0];
    for (uint32_t i = 0; i < frames; i++)
      for (int c = 0; c < 2; c++) {
        const uint32_t v = Pattern(i, c);
        // A wide sample takes all four bytes of the pattern. The 16-bit branch copies the first
        // two, which on this little-endian platform are the low half of the value; the checks
        // therefore use Pattern << 16.
        if (fb == 8) std::memcpy(out.ring + i * 8 + 4 * c, &v, 4);
        else std::memcpy(out.ring + i * 4 + 2 * c, &v, 2);
      }
    // The offset counts bytes, not frames: 2048 frames of 16-bit stereo give 8192. With 0 frames
    // the run begins with nothing to play.
    out.writeOffset = frames * fb;
  }

  std::string folder;
  HMENU menu = nullptr;
};

TEST_F(AsioLayer, EngineBuffersArePowersOfTwoOfThePreferredSizeAndComeBackAtTheStop) {
  // Sizes round up to a power of two, 96 and 100 both to 128, while 512 stays as it is. 32 is
  // already a power of two but becomes 64, which shows a lower limit.
  const struct { int preferred, engine; } cases[] = {{96, 128}, {32, 64}, {100, 128}, {64, 64}, {512, 512}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preferred);
    // 1024 is not among the expected engine sizes, so both the change at the start and the
    // restoration at the stop are visible.
    Prefs.outputBufferSize = Prefs.inputBufferSize = 1024;
    Start("preferred=" + std::to_string(c.preferred));
    ASSERT_EQ(AsioDriver.loaded, 1);
    EXPECT_EQ(Prefs.outputBufferSize, c.engine);
    EXPECT_EQ(Prefs.inputBufferSize, c.engine);
    // The driver keeps its own size: with 96 preferred it switches every 96 frames although the
    // engine works in 128.
    EXPECT_EQ(TestAsioCreatedBufferSize(), c.preferred);
    StopAsioDriver();
    EXPECT_EQ(AsioDriver.loaded, 0);
    EXPECT_EQ(Prefs.outputBufferSize, 1024);
    EXPECT_EQ(Prefs.inputBufferSize, 1024);
  }
}

TEST_F(AsioLayer, UnassignedSlotsTakeTheDriversWholePairsWithTheirNames) {
  Start("inputs=20\noutputs=5");
  ASSERT_EQ(AsioDriver.loaded, 1);
  // Twenty inputs make ten pairs, but there are eight slots, so 16 channels are used.
  EXPECT_EQ(AsioDriver.usedInputs, 16);
  EXPECT_EQ(AsioDriver.usedOutputs, 4);   // the fifth output has no partner
  for (int s = 0; s < 8; s++) {
    EXPECT_EQ(Prefs.waveInId[s], s);
    char name[32];
    // Names carry the pair's first channel, counted from 1: slot index 7 gives 2 * 7 + 1, "Test In
    // 15".
    std::snprintf(name, sizeof name, "Asio - Test In %02d", 2 * s + 1);
    EXPECT_STREQ(Prefs.waveInName[s], name);
    EXPECT_EQ(Prefs.waveOutId[s], s < 2 ? s : -1) << s;
  }
  EXPECT_STREQ(Prefs.waveOutName[1], "Asio - Test Out 03");
  EXPECT_NE(WaveInSlots[7].ring, nullptr);   // the rings follow the new assignments
  EXPECT_EQ(WaveOutSlots[2].ring, nullptr);

  // The Audio Device Setup lists: "Not Assigned" and one entry per pair of
  // the driver, the two beyond the eight in use as well.
  HWND combos[4] = {};
  for (HWND& c : combos) c = CreateWindowA("COMBOBOX", "", CBS_DROPDOWNLIST, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  const int32_t assignment[8] = {0, 1, 2, 3, 4, 5, 6, -1};
  // The 4 is the first slot shown, so the four boxes stand for assignment[4] to assignment[7]. An
  // entry's index is the pair plus one, because "Not Assigned" comes first: pair 4 selects entry
  // 5, and the -1 in the last box selects entry 0.
  FillAudioDeviceCombos(combos, true, 4, assignment);
  EXPECT_EQ(SendMessageA(combos[0], CB_GETCOUNT, 0, 0), 11);
  char text[64];
  // Entry 8 is pair 7, whose first channel is 15.
  SendMessageA(combos[0], CB_GETLBTEXT, 8, (LPARAM)text);
  EXPECT_STREQ(text, "Asio - Test In 15");
  EXPECT_EQ(SendMessageA(combos[0], CB_GETCURSEL, 0, 0), 5);
  EXPECT_EQ(SendMessageA(combos[3], CB_GETCURSEL, 0, 0), 0);
  for (HWND c : combos) DestroyWindow(c);
}

TEST_F(AsioLayer, AssignedSlotsGiveTheirPairsUpToTheFirstUnassignedOne) {
  Prefs.waveOutId[0] = 2;
  Prefs.waveOutId[1] = 0;
  Prefs.waveOutId[3] = 1;   // after a gap: not used
  Prefs.waveInId[0] = 5;    // beyond the driver's pairs: not used
  Start("inputs=4\noutputs=6");
  ASSERT_EQ(AsioDriver.loaded, 1);
  ASSERT_EQ(AsioDriver.usedOutputs, 4);
  // Buffers follow the slot order, not the channel order: slot 1 has pair 2, channels 4 and 5, and
  // slot 2 has pair 0, which starts at channel 0.
  EXPECT_EQ(AsioDriver.buffers[0].channelNum, 4);
  EXPECT_EQ(AsioDriver.buffers[1].channelNum, 5);
  EXPECT_EQ(AsioDriver.buffers[2].channelNum, 0);
  EXPECT_EQ(AsioDriver.usedInputs, 0);
  EXPECT_EQ(Prefs.waveOutId[3], 1);   // assignments stay as they were
  // Slot index 2 is the gap and has no pair, so opening it is refused with a message.
  EXPECT_EQ(OpenWaveOutDevice(44100, 16, 2), 1);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], kTroubleOpeningOut);
}

// Every integer type, from a 16-bit and a 32-bit ring: what the driver plays
// is the ring's frames in order, converted exactly; what it loops back into
// its inputs reaches the input ring converted back, from the second switch on.
TEST_F(AsioLayer, EveryIntegerTypeIsConvertedExactlyBothWays) {
  const int kPreferred = 96, kDelay = 10, kSwitches = 6;
  for (int type : {16, 17, 18}) {
    for (int bits : {16, 24}) {
      SCOPED_TRACE("type " + std::to_string(type) + ", bits " + std::to_string(bits));
      // The size of the capture is compared exactly below, so nothing may remain from the previous
      // combination.
      DeleteFileA((folder + "capture.raw").c_str());
      Start("type=" + std::to_string(type) + "\npreferred=96\nloopback=" + std::to_string(kDelay));
      ASSERT_EQ(AsioDriver.loaded, 1);
      const char* want = type == 16 ? "Asio Protocol\t{16 Bit Integer LSB Format}"
                         : type == 17 ? "Asio Protocol\t{24 Bit Integer LSB Format}"
                                      : "Asio Protocol\t{32 Bit Integer LSB Format}";
      EXPECT_EQ(MenuText(kMenuAsio), want);
      // Priming and six switches take 7 * 96 = 672 frames, so the ring cannot run dry and no empty
      // buffer may be counted.
      const uint32_t kFrames = 2048;
      OpenRun(bits, kFrames);
      PrimeWaveDevices(-1);
      ASSERT_EQ(WaveRun.engineRunningCount.load(), 1);
      ASSERT_EQ(StepTestAsio(kSwitches), kSwitches);
      const bool wide = bits > 16;
      const uint32_t fb = wide ? 8 : 4;
      // Priming took one switch's frames into the second half; each switch 96 more.
      EXPECT_EQ(WaveOutSlots[0].readOffset.load(), (uint32_t)(kSwitches + 1) * kPreferred * fb);
      // The first switch records nothing, which leaves five of the six: 5 * 96 * 4 = 1920 bytes in
      // a 16-bit run.
      EXPECT_EQ(WaveInSlots[0].writeOffset.load(), (uint32_t)(kSwitches - 1) * kPreferred * fb);
      EXPECT_EQ(WaveOutSlots[0].emptyBuffers.load(), 0u);
      EXPECT_EQ(TestAsioOutputReadyCallCount(), kSwitches + 1);   // and the probe at the start

      const int bytes = type - 14;   // 2, 3, 4
      // Low bits of a 32-bit sample that the driver's type cannot hold: 16, 8 or 0.
      const int drop = 32 - 8 * bytes;
      const std::string captured = Captured();
      ASSERT_EQ(captured.size(), (size_t)kSwitches * kPreferred * 2 * bytes);
      int bad = 0;
      for (int c = 0; c < 2; c++) {
        const std::vector<int32_t> played = CapturedChannel(captured, 2, bytes, c);
        for (uint32_t i = 0; i < played.size() && bad < 5; i++) {
          const uint32_t v = wide ? Pattern(i, c) : Pattern(i, c) << 16;
          // The cast comes before the shift, so the shift keeps the sign. For the 24-bit type the
          // lowest 8 bits are dropped without rounding.
          if (played[i] != (int32_t)v >> drop) {
            ADD_FAILURE() << "played frame " << i << " channel " << c << ": " << played[i];
            bad++;
          }
        }
        const WaveDeviceSlot& in = WaveInSlots[0];
        for (uint32_t j = 0; j < (uint32_t)(kSwitches - 1) * kPreferred && bad < 5; j++) {
          // Recording begins one switch late and the loopback delays by 10 frames, so recorded
          // frame 0 is played frame 96 - 10 = 86.
          const uint32_t from = kPreferred + j - kDelay;
          // The trip through the driver's type clears the dropped bits: the lowest 8 for 24-bit,
          // and none for 32-bit, where the mask is all ones.
          const uint32_t v = (wide ? Pattern(from, c) : Pattern(from, c) << 16) & ~((1u << drop) - 1u);
          uint32_t got = 0;
          if (wide) {
            std::memcpy(&got, in.ring + j * 8 + 4 * c, 4);
          } else {
            uint16_t s;
            std::memcpy(&s, in.ring + j * 4 + 2 * c, 2);
            got = (uint32_t)s << 16;
          }
          if (got != (wide ? v : v & 0xffff0000u)) {
            ADD_FAILURE() << "recorded frame " << j << " channel " << c << ": " << std::hex << got;
            bad++;
          }
        }
      }
      StopWaveDevices(-1);
      CloseAllWaveDevices();
      StopAsioDriver();
    }
  }
}

TEST_F(AsioLayer, AFloatDriverShowsUnrecognizedAndPlaysSilence) {
  Start("type=19\npreferred=64\nloopback=0");
  ASSERT_EQ(AsioDriver.loaded, 1);
  EXPECT_EQ(MenuText(kMenuAsio), "Asio Protocol\t{Unrecognized Data Format}");
  // The ring is full of pattern data, so the silence must come from the unrecognized type and not
  // from an empty ring.
  OpenRun(16, 4096);
  PrimeWaveDevices(-1);
  ASSERT_EQ(StepTestAsio(4), 4);
  const std::string captured = Captured();
  ASSERT_EQ(captured.size(), 4u * 64 * 2 * 4);
  EXPECT_EQ(captured.find_first_not_of('\0'), std::string::npos);
  const WaveDeviceSlot& in = WaveInSlots[0];
  for (uint32_t i = 0; i < 4 * 64 * 4; i++) ASSERT_EQ(in.ring[i], 0) << i;
  StopWaveDevices(-1);
  StopAsioDriver();
  EXPECT_EQ(MenuText(kMenuAsio), "Asio Protocol\t{Unrecognized Data Format}");   // no driver loaded
  Prefs.asioDriver = 0;
  UpdateAsioProtocolMenuText();
  EXPECT_EQ(MenuText(kMenuAsio), "Asio Protocol");
}

TEST_F(AsioLayer, TheFirstSwitchCountsNoEmptyBufferAndLaterOnesDo) {
  for (int skip : {0, 1}) {
    SCOPED_TRACE(skip);
    Prefs.asioSkipFirstPreload = skip;
    Start("preferred=64\noutputReady=0");
    ASSERT_EQ(AsioDriver.loaded, 1);
    // 64 frames are exactly one switch, so after priming the ring is empty in both rounds.
    OpenRun(16, skip ? 0 : 64);   // without the skip, priming takes all there is
    PrimeWaveDevices(-1);
    ASSERT_EQ(StepTestAsio(1), 1);
    EXPECT_EQ(WaveOutSlots[0].emptyBuffers.load(), 0u);
    ASSERT_EQ(StepTestAsio(2), 2);
    // The second and third switches each find the ring empty, and each adds one.
    EXPECT_EQ(WaveOutSlots[0].emptyBuffers.load(), 2u);
    EXPECT_EQ(TestAsioOutputReadyCallCount(), 0);
    const std::string captured = Captured();
    const std::vector<int32_t> left = CapturedChannel(captured, 2, 2, 0);
    ASSERT_EQ(left.size(), 3u * 64);
    // With the pre-load the first played half holds the ring's frames.
    EXPECT_EQ(left[0], skip ? 0 : (int32_t)(int16_t)Pattern(0, 0));
    EXPECT_EQ(left[64], 0);
    StopWaveDevices(-1);
    CloseAllWaveDevices();
    StopAsioDriver();
    DeleteFileA((folder + "capture.raw").c_str());
  }
}

TEST_F(AsioLayer, AFailingDriverIsReleasedAndRunsAreRefused) {
  for (const char* call : {"init", "getChannels", "getBufferSize", "getSampleRate", "createBuffers", "getChannelInfo",
                           "getLatencies"}) {
    SCOPED_TRACE(call);
    Messages.clear();
    // A value of its own, to show that a failed load leaves the preferred size unchanged.
    Prefs.outputBufferSize = 1024;
    Start(std::string("fail=") + call + "\nlog=" + folder + "log.txt");
    EXPECT_EQ(AsioDriver.loaded, 0);
    EXPECT_EQ(AsioDriver.driver, nullptr);
    EXPECT_EQ(Prefs.outputBufferSize, 1024);
    EXPECT_EQ(OpenWaveOutDevice(44100, 16, 0), 1);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], kTroubleOpeningOut);
    const std::string log = ReadWholeFile(folder + "log.txt");
    // The last eight characters are "release" and its line end: whichever call failed, letting go
    // of the driver is the last thing it sees.
    EXPECT_EQ(log.substr(log.size() - 8), "release\n") << log;
  }
  // No driver of that name.
  lstrcpynA(Prefs.asioDriverName, "No Such Driver", 32);
  StartAsioDriver();
  EXPECT_EQ(AsioDriver.loaded, 0);
}

TEST_F(AsioLayer, ARateTheDriverRefusesOrADriverThatDoesNotStartRefusesTheRun) {
  Start("rates=44100,48000\nlog=" + folder + "log.txt");
  OpenRun(16, 1024);
  // OpenRun opened the devices at 44100; they are closed so that the next opens can ask for other
  // rates.
  CloseAllWaveDevices();
  EXPECT_EQ(OpenWaveOutDevice(48000, 16, 0), 0);
  EXPECT_EQ(OpenWaveOutDevice(96000, 16, 0), 1);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], kTroubleOpeningOut);
  // Shows that the driver itself was asked for 96000 and that the refusal came from it.
  EXPECT_NE(ReadWholeFile(folder + "log.txt").find("setSampleRate 96000"), std::string::npos);
  StopAsioDriver();

  Messages.clear();
  // Loading and opening still succeed here, as start is first called when the run is primed.
  Start("fail=start");
  OpenRun(16, 1024);
  PrimeWaveDevices(-1);
  EXPECT_EQ(WaveRun.engineRunningCount.load(), 0);   // nothing would ever pace the run
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], kTroubleOpeningOut);
}

TEST_F(AsioLayer, DriverMessagesAreAnsweredAndTheResetRequestReachesTheMainWindow) {
  const struct { int32_t selector, value, answer; } cases[] = {
      {kAsioSelectorSupported, kAsioEngineVersion, 1}, {kAsioSelectorSupported, kAsioResetRequest, 1},
      {kAsioSelectorSupported, kAsioBufferSizeChange, 0}, {kAsioSelectorSupported, kAsioSupportsTimeInfo, 1},
      {kAsioSelectorSupported, 99, 0}, {kAsioEngineVersion, 0, 2}, {kAsioBufferSizeChange, 256, 0},
      {kAsioResyncRequest, 0, 1}, {kAsioLatenciesChanged, 0, 1}, {kAsioSupportsTimeInfo, 0, 1}, {42, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(AsioMessage(c.selector, c.value, nullptr, nullptr), c.answer) << c.selector;

  HWND window = CreateWindowA("STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND saved = Shell.mainWindow;
  Shell.mainWindow = window;
  Start("log=" + folder + "log.txt");
  ASSERT_EQ(AsioDriver.loaded, 1);
  OpenAsioControlPanel();   // "Asio Driver Setup"
  EXPECT_NE(ReadWholeFile(folder + "log.txt").find("controlPanel"), std::string::npos);
  SendTestAsioReset();
  MSG m;
  // PeekMessage returns posted messages only, so this also shows that the request was queued for
  // the window and not handled inside the driver's call.
  EXPECT_TRUE(PeekMessageA(&m, window, kMsgAsioReset, kMsgAsioReset, PM_REMOVE));
  Shell.mainWindow = saved;
  DestroyWindow(window);
}

}  // namespace
