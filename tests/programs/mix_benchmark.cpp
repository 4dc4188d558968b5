// Benchmark of the mix engine's offline pass: renders N = 1, 8 and 24 play
// tracks (each on output 1 with a post-fader send into aux 1 and its Rtn,
// fader, pan and trim off unity so every gain multiplies) for 60 seconds of
// 44.1 kHz frames in 512-frame blocks, and prints the frames rendered per
// second of pass time (and as a multiple of real time by the wall clock and
// by the pass thread's processor time) and the longest single pass. The source rings are
// topped up between passes, outside the timed part. Four workloads: the
// plain strip; "eq", every track's EQ with all five bands boosted or cut and
// both cut filters in; "dyn", every track's gate and compressor with both key
// filters in (the key's high-pass at 100 Hz and low-pass at 10 kHz);
// "cuts+dyn", the 100 Hz low cut and 10 kHz high cut with that gate and
// compressor (the chain the README compares with ecasound); "render", the
// mix of Build Mix's benchmark (a) as a render runs it: trim, fader and pan
// only, meters off, 4096-frame blocks, the rings refilled in 12288-frame
// chunks when a track holds less than a block.
//
//   tools/build.sh x86_64
//   /usr/lib/wine/wine64 build/x86_64/bin/mix_benchmark.exe [seconds] [workload] [tracks]
//
// A workload name (plain, eq, dyn, cuts+dyn) and a track count run only that
// case (for a profiler). The first line names the processor and the kernel
// sets the figures come from; OSTREVAN_KERNELS=avx2 in the environment runs
// a processor with AVX-512 on the kernels of one without (kernel_limit.h).
//
// The same 24 tracks through ecasound (per track a 100 Hz high-pass, a 10 kHz
// low-pass, a noise gate and a compressor) for comparison, on a 20 s stereo
// 16-bit noise.wav:
//   e="-efh:100 -efl:10000 -enm:-40,10,5,10,20 -eca:69,1,0,1"
//   args=""; for i in $(seq 1 24); do args="$args -a:$i -i:noise.wav $e"; done
//   time ecasound -q -z:mixmode,sum $args -a:all -o:null
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "engine/engine_state.h"
#include "engine/multitrack_play.h"
#include "engine/processing_passes.h"
#include "engine/track_chains.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_services.h"
#include "session/edl_tables.h"
#include "shell/critical_sections.h"
#include "shell/preferences.h"
#include "tests/support/kernel_sets_line.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlockFrames = 512;
constexpr int kRenderBlockFrames = 4096;
constexpr uint32_t kRenderChunkFrames = 12288;
constexpr uint32_t kSlotRingBytes = 0x180000;

enum Workload { kPlain, kEq, kDynamics, kCutsAndDynamics, kRender };
const char* const kWorkloadNames[] = {"plain", "eq", "dyn", "cuts+dyn", "render"};

int BlockFrames(Workload w) { return w == kRender ? kRenderBlockFrames : kBlockFrames; }

void Console(int tracks, Workload w) {
  std::memset(EngineMixerParams, 0, sizeof(MixerValueArray));
  for (int t = 0; t < tracks; t++) {
    int32_t* p = EngineMixerParams[t];
    p[kInCompGain] = 320;
    if (w == kEq) {
      const int freqs[5] = {5, 40, 103, 150, 220}, gains[5] = {40, 22, 36, 26, 44};
      for (int b = 1; b <= 5; b++) {
        p[EqBandFrequencyParam(b)] = freqs[b - 1];
        p[EqBandBandwidthParam(b)] = 9;
        p[EqBandGainParam(b)] = gains[b - 1];
      }
      p[kInEqInSw] = p[kInEqLoCutSw] = p[kInEqHiCutSw] = 1;
      p[kInEqLoCutFreq] = 5;
      p[kInEqHiCutFreq] = 200;
    }
    if (w == kCutsAndDynamics) {   // what ecasound's -efh, -efl, -enm and -eca chain does
      for (int b = 1; b <= 5; b++) p[EqBandGainParam(b)] = 30;
      p[kInEqInSw] = p[kInEqLoCutSw] = p[kInEqHiCutSw] = 1;
      p[kInEqLoCutFreq] = 13;      // 100 Hz
      p[kInEqHiCutFreq] = 193;     // 10 kHz
    }
    if (w == kDynamics || w == kCutsAndDynamics) {
      p[kInGateOn] = 1;
      p[kInGateThreshold] = 160;   // -40 dB
      p[kInGateFloor] = 200;
      p[kInGateAttack] = 5;
      p[kInGateRelease] = 20;
      p[kInCompOn] = 1;
      p[kInCompThreshold] = 280;   // -10 dB
      p[kInCompRatio] = 3;
      p[kInCompAttack] = 5;
      p[kInCompRelease] = 20;
      p[kInKeyEqLo] = 13;          // key high-pass 100 Hz
      p[kInKeyEqHi] = 193;         // key low-pass 10 kHz
    }
    p[kInAttenuator] = 316;
    p[kInFader] = 300 + t % 10;
    p[kInPan] = 100 + 5 * t;
    if (w == kRender) {   // as build_mix_benchmark sets them
      p[kInAttenuator] = 316 - t % 4;
      p[kInFader] = 300 + t % 8;
      p[kInPan] = 40 + t * 10;
      p[kInOutAssign1] = 1;
      continue;
    }
    p[kInXYPan] = 0xA000A0;
    p[kInOutAssign1] = 1;
    p[kInAux1Pan] = 160;
    p[kInAux1Pan + 1] = 290;
    p[kInAux1Pan + 2] = 1;
    p[kInAux1Pan + 3] = 1;
  }
  int32_t* r = EngineMixerParams[24];
  r[kRtnAttenuator] = 320; r[kRtnFader] = 310; r[kRtnPan] = 170; r[kRtnAuxMasterFader] = 318; r[kRtnAuxMasterPan] = 160;
  r[kRtnOutAssign1] = 1;
  int32_t* o = EngineMixerParams[30];
  o[kOutDeviceAssign1] = 1; o[kOutFader] = 312; o[kOutPan] = 160;
  if (w == kRender) {
    std::memset(r, 0, sizeof(int32_t) * kMixerParamCount);
    o[kOutFader] = 320;
  }
}

void Setup(int tracks, Workload w, uint8_t* slotRing) {
  Console(tracks, w);
  EngineRunListsRecord& e = EngineRunLists;
  std::memset(&e, 0xFF, sizeof e);   // every list and slot -1
  for (int t = 0; t < tracks; t++) e.playTracks[t] = t;
  e.playTracks[tracks] = -1;
  if (w != kRender) {
    e.rtnFromAux[0] = 24; e.rtnFromAux[1] = -1;
    e.auxBuses[0] = 0; e.auxBuses[1] = -1;
  }
  e.usedOutputs[0] = 0; e.usedOutputs[1] = -1;
  e.playTrackCount = tracks;
  for (int t = 0; t < 24; t++) e.liveHandled[t] = e.softSynthFed[t] = 0;
  MtPlay.outSlotList[0] = 0; MtPlay.outSlotList[1] = -1;
  MtPlay.soloBusOnlySlot = -1;
  MtPlay.engineBits = 24;
  StreamRun.finishedCount = 0;
  EngineRunSizes.engineFrames = BlockFrames(w);
  EngineRunSizes.engineBytes = BlockFrames(w) * 8;
  EngineRunSizes.latencyFrames = EngineRunSizes.latencyBytes = 0;
  for (int t = 0; t < 24; t++) {
    TrackStreams[t].readOffset.store(0);
    TrackStreams[t].writeOffset.store(0);
    TrackStreams[t].sourceAtEnd.store(0);
    TrackStreams[t].finished.store(0);
    TrackStreams[t].processedPosition = 0;
  }
  for (int c = 0; c < 38; c++) EngineAutomationCursor.nextPosition[c] = 0xFFFFFFFFu;
  for (int a = 0; a < 6; a++) RtnSwitchAutomationCursor.nextPosition[a] = 0xFFFFFFFFu;
  WaveOutSlots[0].ring = slotRing;
  WaveOutSlots[0].ringBytes = kSlotRingBytes;
  WaveOutSlots[0].writeOffset.store(0);
  ResetMixEngineRings();
  MtPlay.engineRate = kRate;
  MtPlay.engineDither = 0;
  Working.fullMixerMeters = Working.explodedMixerMeters = w == kRender ? 0 : 1;
  InitMixerMeters(0);
  InitAllChannelEq();
  InitAllChannelDynamics();
  LoadEngineGains();
  ResetEngineLoadMeasure(BlockFrames(w), kRate);
  PrefillCounter.store(1);
  PendingEngineStopReason.store(0);
  CurrentEngineState.store(kEngineOffline);
}

// The frames a ring is kept above: at least half full of noise (the render:
// at least a block, in refill-sized chunks).
uint32_t TopUpBelow(Workload wl) { return wl == kRender ? kRenderBlockFrames * 8 : kTrackSourceRingBytes / 2; }

bool NeedsTopUp(int tracks, Workload wl) {
  for (int t = 0; t < tracks; t++) {
    const TrackStream& s = TrackStreams[t];
    if (RingDistance(s.writeOffset.load(), s.readOffset.load(), kTrackSourceRingBytes) <= TopUpBelow(wl)) return true;
  }
  return false;
}

void TopUp(int tracks, Workload wl, const std::vector<AudioFrame>& noise) {
  for (int t = 0; t < tracks; t++) {
    TrackStream& s = TrackStreams[t];
    uint32_t w = s.writeOffset.load();
    uint32_t fill = RingDistance(w, s.readOffset.load(), kTrackSourceRingBytes);
    if (fill > TopUpBelow(wl)) continue;
    uint32_t bytes = wl == kRender ? kRenderChunkFrames * 8 : (uint32_t)noise.size() * 8;
    CopyIntoRing(TrackSources[t].sourceRing, kTrackSourceRingBytes, w, noise.data(), bytes);
    s.writeOffset.store((w + bytes) % kTrackSourceRingBytes);
  }
}

// The processor time this thread has taken, in seconds (user and system).
double ThreadProcessorSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return -1;
  auto ticks = [](const FILETIME& t) { return (double)(((uint64_t)t.dwHighDateTime << 32) | t.dwLowDateTime); };
  return (ticks(kernel) + ticks(user)) / 1e7;
}

}  // namespace

int main(int argc, char** argv) {
  for (CRITICAL_SECTION* lock : SharedLocks) InitializeCriticalSection(lock);
  int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  if (seconds < 1) seconds = 1;
  const int64_t frames = (int64_t)seconds * kRate;
  std::vector<uint8_t> slotRing(kSlotRingBytes);
  std::vector<AudioFrame> noise(65536);
  uint32_t x = 1;
  for (auto& f : noise) {
    x = x * 1664525u + 1013904223u;
    f.left = (int32_t)(x >> 9) - 0x400000;
    x = x * 1664525u + 1013904223u;
    f.right = (int32_t)(x >> 9) - 0x400000;
  }
  for (int t = 0; t < 24; t++) AllocTrackSourceBuffer(0, t, 0);
  LARGE_INTEGER freq;
  QueryPerformanceFrequency(&freq);
  std::printf("%s\n", KernelSetsLine().c_str());
  std::printf("Offline mix pass, %d s at %d Hz in %d-frame blocks (render: %d)\n", seconds, kRate, kBlockFrames,
              kRenderBlockFrames);
  const char* only = argc > 2 ? argv[2] : nullptr;
  const int onlyTracks = argc > 3 ? std::atoi(argv[3]) : 0;
  const int counts[] = {1, 8, 24};
  for (Workload w : {kPlain, kEq, kDynamics, kCutsAndDynamics, kRender})
  for (int tracks : counts) {
    if (only && std::strcmp(only, kWorkloadNames[w]) != 0) continue;
    if (onlyTracks && tracks != onlyTracks) continue;
    Setup(tracks, w, slotRing.data());
    int64_t spent = 0, done = 0;
    // The thread's processor time is read around the whole loop and around
    // each round of top-ups (they copy far more than a pass reads), not
    // around each pass: under Wine every read is a file read.
    const double processorBefore = ThreadProcessorSeconds();
    double topUpProcessor = 0;
    while (done < frames) {
      if (NeedsTopUp(tracks, w)) {
        const double before = ThreadProcessorSeconds();
        TopUp(tracks, w, noise);
        topUpProcessor += ThreadProcessorSeconds() - before;
      }
      LARGE_INTEGER a, b;
      QueryPerformanceCounter(&a);
      int r = RunOfflineMixPass();
      QueryPerformanceCounter(&b);
      if (r != 0) {
        std::printf("%-8s tracks %2d: the pass stopped with reason %d\n", kWorkloadNames[w], tracks, r);
        return 1;
      }
      spent += b.QuadPart - a.QuadPart;
      done += BlockFrames(w);
      WaveOutSlots[0].writeOffset.store(0);
    }
    const double processor = ThreadProcessorSeconds() - processorBefore - topUpProcessor;
    double secs = (double)spent / (double)freq.QuadPart;
    double fps = secs > 0 ? (double)done / secs : 0;
    double worstMs = 1000.0 * (double)EngineLoad.worstPassTicks / (double)freq.QuadPart;
    const double processorRatio = processor > 0 ? (double)done / kRate / processor : 0;
    std::printf("%-8s tracks %2d: %12.0f frames/s (%7.1f x real time; by processor time %7.1f x), worst pass %.3f ms"
                " (a block lasts %.3f ms)\n",
                kWorkloadNames[w], tracks, fps, fps / kRate, processorRatio, worstMs, 1000.0 * BlockFrames(w) / kRate);
  }
  return 0;
}
