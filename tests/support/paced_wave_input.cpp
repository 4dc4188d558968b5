// The paced test input device (see paced_wave_input.h).
#include "tests/support/paced_wave_input.h"
#include <windows.h>
#include <mmsystem.h>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>
#include "engine/wave_device_calls.h"
#include "engine/wave_devices.h"

namespace pacedinput {
namespace {

struct FakeInput {
  std::mutex lock;
  std::deque<WAVEHDR*> queued;
  DWORD_PTR callback = 0;
  bool started = false;
  const WavFixture* signal = nullptr;
  uint32_t ahead = 0;
  uint64_t fedFrames = 0;
  uint64_t playedFrames = 0;
} In;
HWAVEIN const kFakeHandle = reinterpret_cast<HWAVEIN>(static_cast<uintptr_t>(0x5150));

MMRESULT WINAPI FakeInOpen(HWAVEIN* h, UINT, const WAVEFORMATEX*, DWORD_PTR callback, DWORD_PTR, DWORD) {
  std::lock_guard<std::mutex> g(In.lock);
  *h = kFakeHandle;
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

// Completes queued input buffers, the signal's next frames in each (16-bit
// stereo), until the input is far enough ahead or no buffer is queued.
void DeliverInput() {
  std::vector<WAVEHDR*> done;
  {
    std::lock_guard<std::mutex> g(In.lock);
    if (!In.started) return;
    while (!In.queued.empty() && In.fedFrames < In.playedFrames + In.ahead) {
      WAVEHDR* w = In.queued.front();
      In.queued.pop_front();
      int16_t* out = reinterpret_cast<int16_t*>(w->lpData);
      const uint32_t frames = w->dwBufferLength / 4;
      for (uint32_t f = 0; f < frames; f++, In.fedFrames++) {
        const uint64_t i = In.fedFrames;
        const bool inSignal = In.signal && i < In.signal->frames;
        out[2 * f] = inSignal ? static_cast<int16_t>(In.signal->samples[2 * i]) : 0;
        out[2 * f + 1] = inSignal ? static_cast<int16_t>(In.signal->samples[2 * i + 1]) : 0;
      }
      w->dwBytesRecorded = w->dwBufferLength;
      w->dwFlags |= WHDR_DONE;
      done.push_back(w);
    }
  }
  auto cb = reinterpret_cast<void(CALLBACK*)(HANDLE, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)>(In.callback);
  for (WAVEHDR* w : done) cb(reinterpret_cast<HANDLE>(kFakeHandle), WIM_DATA, 0, reinterpret_cast<DWORD_PTR>(w), 0);
}

MMRESULT WINAPI OutWriteThenFeed(HWAVEOUT h, WAVEHDR* w, UINT size) {
  MMRESULT r = waveOutWrite(h, w, size);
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

void Install(const WavFixture* signal, uint32_t aheadFrames) {
  {
    std::lock_guard<std::mutex> g(In.lock);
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

void Remove() {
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
  return In.fedFrames;
}
uint64_t PlayedFrames() {
  std::lock_guard<std::mutex> g(In.lock);
  return In.playedFrames;
}

}  // namespace pacedinput
