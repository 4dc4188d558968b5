// Processing passes (see processing_passes.h): the stage order of a pass,
// what ends a pass early, how it repeats during a pre-fill or a render, the
// CPU-load measure and the engine step of the MultiTrack play states.
//
// Threads: RunMixPass and ServicePlayOutputRing on MixEngineThread;
// RunPreloadMixPass and RunOfflineMixPass on the user-interface thread while
// no real-time pass can run. Only the real-time pass takes MixPassLock; the
// stages take TrackProcessLock after it.
#include "engine/processing_passes.h"
#include <windows.h>
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/multitrack_play.h"
#include "engine/output_conversion.h"
#include "engine/track_chains.h"
#include "engine/wave_devices.h"
#include "session/edl_tables.h"
#include "shell/critical_sections.h"
#include "session/time_displays.h"
#include "shell/worker_threads.h"

std::atomic<int32_t> PrefillCounter{0};
EngineLoadMeasureRecord EngineLoad;

namespace {

constexpr int32_t kPrefillAttemptLimit = 500;
// Rounds in a row in which an offline pass got nothing through and its play
// tracks' rings did not grow, 1 ms apart, before the render gives up.
constexpr int32_t kOfflineStallLimit = 1000;

}  // namespace

int64_t EngineLoadTicks() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

void MeasureMixPass(int64_t start) {
  EngineLoadMeasureRecord& m = EngineLoad;
  if (m.frequency == 0) return;
  int64_t spent = EngineLoadTicks() - start;
  if (spent > m.worstPassTicks) m.worstPassTicks = spent;
  m.accumulated += spent;
  if (m.passesLeft > 0) return;
  m.lastMeasurement = (uint32_t)(m.accumulated * 10000 / m.frequency);
  uint32_t load = m.fourBlocksMs ? m.lastMeasurement * 10 / m.fourBlocksMs : 0;
  EngineLoadDisplays.measuredCpuLoad.store(load > 99 ? 99 : (int32_t)load);
  m.accumulated = 0;
  m.passesLeft = 4;
}

namespace {


// Sum of the play tracks' ring write offsets: changes whenever a refill
// delivered something.
uint64_t PlayRingsWritten() {
  uint64_t sum = 0;
  for (int i = 0; i < kInputTracks && EngineRunLists.playTracks[i] >= 0; i++) {
    int t = EngineRunLists.playTracks[i];
    if (t < kInputTracks) sum += TrackStreams[t].writeOffset.load() + ((uint64_t)TrackStreams[t].sourceAtEnd.load() << 32);
  }
  return sum;
}

bool AllPlayTracksFinished() { return StreamRun.finishedCount >= EngineRunLists.playTrackCount; }

}  // namespace

int RunBusStages(bool withDeviceInputs) {
  ProcessAuxBuses();
  if (ProcessReturnsFromAux()) return 1;
  if (withDeviceInputs && ProcessReturnsFromInputs()) return 1;
  if (ProcessSubmixOutputs()) return 1;
  return ProcessDeviceOutputs();
}

void ResetEngineLoadMeasure(uint32_t blockFrames, uint32_t engineRate) {
  EngineLoadMeasureRecord& m = EngineLoad;
  LARGE_INTEGER f;
  m.frequency = QueryPerformanceFrequency(&f) ? f.QuadPart : 0;
  m.accumulated = 0;
  m.passesLeft = 4;
  m.fourBlocksMs = engineRate ? (uint32_t)((uint64_t)blockFrames * 4 * 1000 / engineRate) : 0;
  m.lastMeasurement = 0;
  EngineLoadDisplays.measuredCpuLoad.store(0);
  m.worstPassTicks = 0;
}

void ServicePlayOutputRing() {
  if (EngineStopPending()) return;
  int master = WaveRun.masterOut;
  if (master < 0 || master >= kWaveSlotCount) {   // cannot happen in a run: nothing paces it
    MixEngineIdleRequest.store(1);
    return;
  }
  WaveDeviceSlot& slot = WaveOutSlots[master];
  uint32_t fill = WaveRun.tavixOutInUse && slot.status
                      ? RingDistance(slot.status->writeOffset, slot.status->readOffset, slot.ringBytes)
                      : RingDistance(slot.writeOffset.load(), slot.readOffset.load(), slot.ringBytes);
  if (fill >= WaveRun.outThreshold) {
    MixEngineIdleRequest.store(1);
    return;
  }
  // The tracks finish a block or two ahead of what the outputs have mixed,
  // and a device that fell behind the clock (a stalled machine) leaves the
  // clock past the end before the outputs are through: the run has played
  // out only once its last frames are in whole device buffers.
  if (AllPlayTracksFinished() && CurrentEngineState.load() != kEngineSrp &&
      TransportPosition.load() >= MtPlay.playEnd && DeviceRingsHoldTheRunThrough(MtPlay.playEnd)) {
    Sleep(1);
    if (slot.emptyBuffers.load() > (uint32_t)WaveRun.outHeaderCount) RaiseEngineStop(kStopEndOfSequence);
    return;
  }
  RunMixPass();
  if (slot.emptyBuffers.load() >= 1) RaiseEngineStop(kStopPlayOverrun);
}

void RunMixPass() {
  EnterLock(MixPassLock);
  int64_t start = EngineLoad.frequency ? EngineLoadTicks() : 0;
  bool starved = false;
  PlayStageStarved = 0;
  while (!EngineStopPending()) {
    ProcessLiveInputTracks();
    ProcessPlayTracks();
    // A play track whose ring ran dry outside the pre-fill ends the pass:
    // the bus stages would otherwise run ahead of it.
    int blocked = PlayStageStarved ? 1 : 0;
    starved = starved || PlayStageStarved;
    if (!blocked) blocked = RunBusStages(true);
    if (EngineStopPending()) break;
    if (!blocked) {
      GenerateLtcBlock();
      WriteDeviceRingsToDevices();
      if (EngineLoad.frequency) EngineLoad.passesLeft--;
      break;
    }
    if (PrefillCounter.load() == 0) break;   // nothing this time; the next engine step tries again
    if (PrefillCounter.fetch_add(1) + 1 > kPrefillAttemptLimit) {
      RaiseEngineStop(kStopSourceUnderrun);
      break;
    }
  }
  LeaveLock(MixPassLock);
  MeasureMixPass(start);
  // Outside the locks, so the refill (and a relocation, which needs
  // TrackProcessLock) can get on; the disk thread ends the run with reason 4
  // if the ring stays low.
  if (starved) Sleep(1);
}

void RunPreloadMixPass() {
  for (;;) {
    if (EngineStopPending()) return;
    ProcessLiveInputTracks();
    int blocked = ProcessPlayTracks();
    if (!blocked) blocked = RunBusStages(true);
    if (EngineStopPending()) return;
    if (!blocked) {
      GenerateLtcBlock();
      WriteDeviceRingsToDevices();
      return;
    }
    RefillSourceRings(-1, 0);
    // Counted over the whole pre-fill: the 500th blocked attempt gives up.
    if (PrefillCounter.fetch_add(1) + 1 > kPrefillAttemptLimit) {
      RaiseEngineStop(kStopSourceUnderrun);
      return;
    }
  }
}

int RunOfflineMixPass() {
  int64_t start = EngineLoad.frequency ? EngineLoadTicks() : 0;
  int stalled = 0;
  uint64_t written = PlayRingsWritten();
  for (;;) {
    if (EngineStopPending()) return PendingEngineStopReason.load();
    RefillSourceRingsIfLow();
    ProcessLiveInputTracks();
    int blocked = ProcessPlayTracks();
    if (!blocked) blocked = RunBusStages(false);
    if (EngineStopPending()) return PendingEngineStopReason.load();
    if (!blocked) break;
    // Repeats until the block gets through; a play track that can no longer
    // get frames (a read failure) must not hold the render for ever.
    uint64_t now = PlayRingsWritten();
    if (now != written) {
      written = now;
      stalled = 0;
    } else if (++stalled >= kOfflineStallLimit) {
      RaiseEngineStop(kStopSourceUnderrun);
      return PendingEngineStopReason.load();
    }
    if (stalled > 8) Sleep(1);
  }
  GenerateLtcBlock();
  WriteDeviceRingsToRenderBuffers();
  if (EngineLoad.frequency) {
    int64_t spent = EngineLoadTicks() - start;
    if (spent > EngineLoad.worstPassTicks) EngineLoad.worstPassTicks = spent;
  }
  return PendingEngineStopReason.load();
}
