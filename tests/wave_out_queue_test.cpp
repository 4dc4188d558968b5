// The output ring under the device's queue: a MultiTrack play through ten
// device buffers of 4096 frames (the most the preferences allow) reaches the
// device file whole, on the program's own rings and on a ring too short to
// hold ten queued buffers and the engine's lead, and no buffer is written over
// while the device holds it. Also the platform on its own: Wine's wave-out
// plays ten queued buffers of 4096 frames whole (tests/programs/wave_queue_probe).
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "engine/engine_state.h"
#include "engine/multitrack_play.h"
#include "engine/run_setup.h"
#include "engine/wave_device_calls.h"
#include "engine/wave_devices.h"
#include "session/views_and_buffers.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "tests/support/expected_mix.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

using namespace rendertest;

namespace {

// Every buffer handed to waveOutWrite, as it was then. The layer unprepares
// a header when the device has given it back (the standard driver model),
// before it points it anywhere else: its bytes in the ring must then still be
// what was handed over.
struct QueuedBuffer {
  size_t write;   // which waveOutWrite of the run, from 0
  const char* data;
  std::string bytes;
};
std::mutex QueueLock;
std::map<const WAVEHDR*, QueuedBuffer> Queued;
size_t BuffersWritten = 0;
std::vector<std::string> WrittenOver;

MMRESULT WINAPI RecordingWrite(HWAVEOUT handle, WAVEHDR* header, UINT size) {
  {
    std::lock_guard<std::mutex> hold(QueueLock);
    Queued[header] = {BuffersWritten++, header->lpData, std::string(header->lpData, header->dwBufferLength)};
  }
  return waveOutWrite(handle, header, size);
}

MMRESULT WINAPI CheckingUnprepare(HWAVEOUT handle, WAVEHDR* header, UINT size) {
  {
    std::lock_guard<std::mutex> hold(QueueLock);
    auto it = Queued.find(header);
    if (it != Queued.end()) {
      if (header->lpData != it->second.data ||
          std::memcmp(it->second.data, it->second.bytes.data(), it->second.bytes.size()) != 0)
        WrittenOver.push_back("the buffer of write " + std::to_string(it->second.write) +
                              " was written over while the device held it");
      Queued.erase(it);
    }
  }
  return waveOutUnprepareHeader(handle, header, size);
}

// 16-bit stereo frames that count: left runs up through 20000 values, right
// counts the laps; no frame is silent and no two frames are alike.
WavFixture RampFile(uint32_t frames) {
  WavFixture f;
  f.frames = frames;
  f.samples.resize(frames * 2);
  for (uint32_t i = 0; i < frames; i++) {
    f.samples[2 * i] = (int32_t)(i % 20000) + 1000;
    f.samples[2 * i + 1] = (int32_t)(i / 20000) + 1000;
  }
  return f;
}

class WaveOutQueue : public ::testing::Test {
 protected:
  void SetUp() override { ResetRenderSession(); }
  void TearDown() override {
    WaveCalls = kWinmmWaveCalls;
    EXPECT_TRUE(EngineIsIdle());
    FreeWaveSlotBuffers();
  }
};

}  // namespace

TEST_F(WaveOutQueue, TenBuffersOf4096FramesPlayTheSequenceWhole) {
  const std::string folder = FreshScratchFolder("queue");
  const uint32_t kFrames = 150000;   // the short ring below wraps twice
  const WavFixture ramp = RampFile(kFrames);
  ASSERT_TRUE(WriteWavFile(folder + "ramp.wav", ramp));
  ASSERT_GE(PlaceFile(0, folder + "ramp.wav", 0), 0);
  RouteToOutput1(0, 320, 160);
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out2");
  ASSERT_GE(Prefs.waveOutId[0], 1) << "the harness gives an ALSA file device out2";
  Prefs.outputBufferSize = 4096;
  Prefs.outputPreloadCount = 10;
  const std::vector<int32_t> mix = ExpectedMix({{&ramp, 0, 320, 160}});

  struct Case {
    const char* what;
    uint32_t ringBytes;   // 0: the ring the program allocates for the assigned slot
    uint32_t from;
    int32_t headers;      // the run's output header count
  };
  const Case cases[] = {
      {"the program's ring, from 0", 0, 0, 10},
      {"the program's ring, a second run from inside the sequence", 0, 33333, 10},
      // 256 KB holds 7 queued buffers of 16 KB, the engine's lead of as many
      // and one block more: the run queues 7.
      {"a ring shorter than twice ten buffers", 256 * 1024, 0, 7},
  };
  std::vector<uint8_t> shortRing;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ReallocOutputWorkBuffers(), 0);
    if (c.ringBytes) {
      shortRing.assign(c.ringBytes, 0x55);
      SetWaveSlotRing(false, 0, shortRing.data(), c.ringBytes);
    } else {
      ASSERT_EQ(WaveOutSlots[0].ringBytes, kWaveRingDefaultBytes);
    }
    Queued.clear();
    BuffersWritten = 0;
    WrittenOver.clear();
    WaveCalls.outWrite = RecordingWrite;
    WaveCalls.outUnprepare = CheckingUnprepare;
    const std::string device = AudioFilePath("out2.raw");
    DeleteFileA(device.c_str());
    MtCursor = c.from;
    {
      StopPopupCatcher popups;
      EngineBoxes boxes(kMbResultOk);
      ASSERT_EQ(StartMtPlay(kEngineMtPlay), 0) << (boxes.texts.empty() ? "" : boxes.texts[0]);
      EXPECT_EQ(WaveRun.outHeaderCount, c.headers);
      EXPECT_EQ(WaveRun.outThreshold, (uint32_t)c.headers * 4096 * 4);
      ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 60000));
      Pump(300);
      for (const std::string& text : popups.seen) ADD_FAILURE() << "the play stopped with: " << text;
      EXPECT_TRUE(boxes.texts.empty()) << boxes.texts[0];
    }
    WaveCalls = kWinmmWaveCalls;
    EXPECT_GT(BuffersWritten, (size_t)(kFrames - c.from) / 4096) << "every buffer of the sequence went out";
    for (const std::string& what : WrittenOver) ADD_FAILURE() << what;
    const std::vector<int32_t> want(mix.begin() + 2 * c.from, mix.end());
    ExpectDeviceFileHoldsMix(ReadFileBytes(device), want, want.size());
    if (c.ringBytes) SetWaveSlotRing(false, 0, nullptr, 0);
  }
}

// What a run of a given size needs of a ring: twice the queued buffers and one
// buffer more.
TEST(WaveOutRing, HoldsTwiceItsQueuedBuffersAndOneMore) {
  struct Case {
    uint32_t ringBytes, bufferBytes;
    int32_t headers;
  };
  const Case cases[] = {
      {kWaveRingDefaultBytes, 4096 * 8, kWaveMaxHeaders},   // the largest run fits the program's ring
      {256 * 1024, 4096 * 4, 7},
      {21 * 4096, 4096, 10},
      {21 * 4096 - 1, 4096, 9},
      {3 * 512, 512, 1},
      {3 * 512 - 4, 512, 0},
      {100, 512, 0},
      {4096, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OutHeadersRingHolds(c.ringBytes, c.bufferBytes), c.headers) << c.ringBytes << " / " << c.bufferBytes;
}

// The platform alone, without the program: ten queued buffers of 4096 frames,
// each written again as it comes back, reach the device file whole.
TEST(WaveOutPlatform, WinesWaveOutPlaysTenQueuedBuffersWhole) {
  const std::string folder = FreshScratchFolder("probe");
  const std::string report = folder + "probe.txt";
  std::string command = "\"" + TestBinFolder() + "wave_queue_probe.exe\" --buffers 10 --frames 4096 --total 40 --file \"" +
                        AudioFilePath("default.raw") + "\"";
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileA(report.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = out;
  PROCESS_INFORMATION pi = {};
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(out);
  ASSERT_TRUE(started) << command;
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 120000), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  const std::string text = ReadWholeFile(report);
  EXPECT_EQ(code, 0u) << text;
  EXPECT_NE(text.find("result: ok"), std::string::npos) << text;
}
