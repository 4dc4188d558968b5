// The paced test input device (see paced_wave_input.h).
#include "tests/support/paced_wave_input.h"
#include <windows.h>
#include <mmsystem.h>
#include <cstring>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>
#include "engine/wave_device_calls.h"
#include "engine/wave_devices.h"

namespace pacedinput {
namespace {

// Replaces the wave-in calls with an input that plays a WavFixture into the program's own buffers.
// The program queues buffers through FakeInAddBuffer; DeliverInput fills them, marks them done and
// reports each to the callback given to FakeInOpen. OutWriteThenFeed drives this after real output
// writes, and InstallFreeRunning adds a clock thread that drives it too. These threads share In
// under its lock, which is not recursive. Remove ends the clock and puts the winmm calls back.
struct FakeInput {
  std::mutex lock;
  std::deque<WAVEHDR*> queued;
  DWORD_PTR callback = 0;
  bool started = false;
  const WavFixture* signal = nullptr;
  uint32_t ahead = 0;
  uint64_t fedFrames = 0;
  uint64_t playedFrames = 0;
  uint32_t frameBytes = 4;        // of the open format: 4 (16-bit stereo) or 8 (32-bit containers)
  bool freeRunning = false;
} In;
std::thread Clock;                // the free-running input's own clock
std::atomic<bool> ClockQuit{false};
HWAVEIN const kFakeHandle = reinterpret_cast<HWAVEIN>(static_cast<uintptr_t>(0x5150));

MMRESULT WINAPI FakeInOpen(HWAVEIN* h, UINT, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR, DWORD) {
  std::lock_guard<std::mutex> g(In.lock);
  *h = kFakeHandle;
  // A block of 8 bytes selects 32-bit containers; anything else, a null format too, counts as
  // 16-bit stereo.
  In.frameBytes = format && format->nBlockAlign == 8 ? 8 : 4;
  In.callback = callback;
  In.started = false;
  In.queued.clear();
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeInClose(HWAVEIN) { return MMSYSERR_NOERROR; }
MMRESULT WINAPI FakeInPrepare(HWAVEIN, WAVEHDR* w, UINT) {
  w->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeInUnprepare(HWAVEIN, WAVEHDR* w, UINT) {
  w->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeInAddBuffer(HWAVEIN, WAVEHDR* w, UINT) {
  std::lock_guard<std::mutex> g(In.lock);
  w->dwFlags &= ~WHDR_DONE;
  In.queued.push_back(w);
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeInStart(HWAVEIN) {
  std::lock_guard<std::mutex> g(In.lock);
  In.started = true;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeInReset(HWAVEIN) {
  std::lock_guard<std::mutex> g(In.lock);
  // The buffers go back marked done, without a callback and with dwBytesRecorded left as it was.
  for (WAVEHDR* w : In.queued) w->dwFlags |= WHDR_DONE;
  In.queued.clear();
  In.started = false;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeInMessage(HWAVEIN, UINT, DWORD_PTR, DWORD_PTR) { return MMSYSERR_NOTSUPPORTED; }
UINT WINAPI FakeInCount() { return 1; }
MMRESULT WINAPI FakeInCaps(UINT_PTR, WAVEINCAPSA* caps, UINT) {
  std::memset(caps, 0, sizeof *caps);
  std::strcpy(caps->szPname, "Test Input");
  caps->wChannels = 2;
  return MMSYSERR_NOERROR;
}

// Frame i of the signal (silence after it) in the open format.
void WriteFrame(uint8_t* out, uint64_t i) {
  const bool inSignal = In.signal && i < In.signal->frames;
  int32_t v[2] = {inSignal ? In.signal->samples[2 * i] : 0, inSignal ? In.signal->samples[2 * i + 1] : 0};
  if (In.frameBytes == 8) {
    int bits = 16, channels = 2, bytes = 2;
    if (In.signal) WavFormatShape(In.signal->formatCode, &bits, &channels, &bytes);
    // Left-justifies the sample in 32 bits: 16-bit 0x1234 becomes 0x12340000, 24-bit 0x123456
    // becomes 0x12345600. Shifting as unsigned keeps negative samples well defined.
    const int shift = bits > 16 ? 8 : 16;
    const int32_t c[2] = {static_cast<int32_t>(static_cast<uint32_t>(v[0]) << shift),
                          static_cast<int32_t>(static_cast<uint32_t>(v[1]) << shift)};
    std::memcpy(out, c, 8);
  } else {
    const int16_t c[2] = {static_cast<int16_t>(v[0]), static_cast<int16_t>(v[1])};
    std::memcpy(out, c, 4);
  }
}

// Input frames delivered into the wave-in slot's ring and not yet read by
// the capture (the buffers still queued are not counted).
uint32_t UnreadFrames(const WAVEHDR* w) {
  const int s = static_cast<int>(w->dwUser);
  if (s < 0 || s >= kWaveSlotCount) return 0;
  const WaveDeviceSlot& d = WaveInSlots[s];
  if (!d.ringBytes) return 0;
  const uint32_t w0 = d.writeOffset.load(), r0 = d.readOffset.load();
  // Adding ringBytes first keeps the unsigned difference right after a wrap: in a ring of 1000
  // bytes, write 100 and read 900 give 200 held. With an inThreshold of 80 and 4-byte frames, 30
  // frames then count as unread.
  const uint32_t held = (w0 + d.ringBytes - r0) % d.ringBytes;
  return held > WaveRun.inThreshold ? (held - WaveRun.inThreshold) / In.frameBytes : 0;
}

// Completes queued input buffers, the signal's next frames in each, until
// the input is far enough ahead or no buffer is queued (free-running: one
// buffer while little of the input waits unread).
void DeliverInput() {
  std::vector<WAVEHDR*> done;
  {
    std::lock_guard<std::mutex> g(In.lock);
    if (!In.started) return;
    while (!In.queued.empty()) {
      WAVEHDR* w = In.queued.front();
      // Paced by the output, with ahead at 512 and buffers of 256 frames, two buffers are filled
      // at the start and a third once playing has moved on. Free-running, a call fills at most one
      // buffer, and none while ahead or more frames wait unread.
      if (In.freeRunning ? UnreadFrames(w) >= In.ahead || !done.empty() : In.fedFrames >= In.playedFrames + In.ahead) break;
      In.queued.pop_front();
      uint8_t* out = reinterpret_cast<uint8_t*>(w->lpData);
      const uint32_t frames = w->dwBufferLength / In.frameBytes;
      for (uint32_t f = 0; f < frames; f++, In.fedFrames++) WriteFrame(out + f * In.frameBytes, In.fedFrames);
      w->dwBytesRecorded = w->dwBufferLength;
      w->dwFlags |= WHDR_DONE;
      done.push_back(w);
    }
  }
  auto cb = reinterpret_cast<void(CALLBACK*)(HANDLE, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)>(In.callback);
  // Reported after the lock is released, because a callback that queues its buffer again comes
  // back through FakeInAddBuffer, which takes the same lock.
  for (WAVEHDR* w : done) cb(reinterpret_cast<HANDLE>(kFakeHandle), WIM_DATA, 0, reinterpret_cast<DWORD_PTR>(w), 0);
}

// Must not be called with In.lock held: the clock thread takes that lock in DeliverInput, and the
// join would wait for ever. The quit flag goes back to false after the join so that a later clock
// can run.
void StopClock() {
  if (!Clock.joinable()) return;
  ClockQuit = true;
  Clock.join();
  ClockQuit = false;
}

MMRESULT WINAPI OutWriteThenFeed(HWAVEOUT h, WAVEHDR* w, UINT size) {
  MMRESULT r = waveOutWrite(h, w, size);
  // Writes made while priming do not move the input on. After that, a write of 4096 bytes counts
  // as 1024 played frames at 4 bytes each.
  if (!WaveRun.priming.load()) {
    {
      std::lock_guard<std::mutex> g(In.lock);
      if (In.started) In.playedFrames += w->dwBufferLength / 4;
    }
    DeliverInput();
  }
  return r;
}

}  // namespace

// Keeps the signal's pointer and no copy, so the fixture has to outlive its use. The clock is
// stopped first, so that it does not deliver while the state is being reset.
void Install(const WavFixture* signal, uint32_t aheadFrames) {
  StopClock();
  {
    std::lock_guard<std::mutex> g(In.lock);
    In.freeRunning = false;
    In.signal = signal;
    In.ahead = aheadFrames;
    In.fedFrames = In.playedFrames = 0;
    In.started = false;
    In.queued.clear();
  }
  WaveCalls.inOpen = FakeInOpen;
  WaveCalls.inClose = FakeInClose;
  WaveCalls.inPrepare = FakeInPrepare;
  WaveCalls.inUnprepare = FakeInUnprepare;
  WaveCalls.inAddBuffer = FakeInAddBuffer;
  WaveCalls.inStart = FakeInStart;
  WaveCalls.inReset = FakeInReset;
  WaveCalls.inMessage = FakeInMessage;
  WaveCalls.inGetNumDevs = FakeInCount;
  WaveCalls.inGetDevCaps = FakeInCaps;
  WaveCalls.outWrite = OutWriteThenFeed;
}

void InstallFreeRunning(const WavFixture* signal, uint32_t aheadFrames) {
  Install(signal, aheadFrames);
  {
    std::lock_guard<std::mutex> g(In.lock);
    // Set after Install, which turns it off, and before the clock starts.
    In.freeRunning = true;
  }
  Clock = std::thread([] {
    while (!ClockQuit.load()) {
      DeliverInput();
      Sleep(1);
    }
  });
}

void Remove() {
  StopClock();
  WaveCalls.inOpen = kWinmmWaveCalls.inOpen;
  WaveCalls.inClose = kWinmmWaveCalls.inClose;
  WaveCalls.inPrepare = kWinmmWaveCalls.inPrepare;
  WaveCalls.inUnprepare = kWinmmWaveCalls.inUnprepare;
  WaveCalls.inAddBuffer = kWinmmWaveCalls.inAddBuffer;
  WaveCalls.inStart = kWinmmWaveCalls.inStart;
  WaveCalls.inReset = kWinmmWaveCalls.inReset;
  WaveCalls.inMessage = kWinmmWaveCalls.inMessage;
  WaveCalls.inGetNumDevs = kWinmmWaveCalls.inGetNumDevs;
  WaveCalls.inGetDevCaps = kWinmmWaveCalls.inGetDevCaps;
  WaveCalls.outWrite = kWinmmWaveCalls.outWrite;
}

uint64_t FedFrames() {
  std::lock_guard<std::mutex> g(In.lock);
  // Includes the silence fed after the signal's end.
  return In.fedFrames;
}
uint64_t PlayedFrames() {
  std::lock_guard<std::mutex> g(In.lock);
  return In.playedFrames;
}

}  // namespace pacedinput
