// Processing passes: the real-time pass (RunMixPass) under MixPassLock, the
// pre-fill pass before the devices start, the offline pass of renders, the
// mix engine thread's step in the MultiTrack play states that decides when a
// pass is due and when the sequence is over, and the CPU-load measure.
//
// Threads: ServicePlayOutputRing and RunMixPass on MixEngineThread;
// RunPreloadMixPass and RunOfflineMixPass on the user-interface thread while
// the mix engine thread is suspended; ResetEngineLoadMeasure at run set-up.
#pragma once
#include <atomic>
#include <cstdint>

// 0 outside a pre-fill; while non-zero the stages report blocked instead of
// waiting and it counts the blocked attempts (PrefillForPlay and the
// offline renders set it).
extern std::atomic<int32_t> PrefillCounter;

// The CPU-load measurement of the passes.
struct EngineLoadMeasureRecord {
  int64_t frequency;        // performance-counter ticks a second; 0: no measurement
  int64_t accumulated;      // ticks of the passes measured so far
  int32_t passesLeft;       // passes still to go in this measurement (from 4)
  uint32_t fourBlocksMs;    // duration of 4 engine blocks in ms
  uint32_t lastMeasurement; // 0.1 ms units; the load (0-99) goes to EngineLoadDisplays.measuredCpuLoad
  int64_t worstPassTicks;   // longest single pass since the reset (benchmarks)
};
extern EngineLoadMeasureRecord EngineLoad;
// Run set-up: passes left 4, values 0, the duration of 4 blocks.
void ResetEngineLoadMeasure(uint32_t blockFrames, uint32_t engineRate);

// Performance-counter ticks now, and the load measure of a pass that began
// at start ticks (shown over 4 passes, 00-99).
int64_t EngineLoadTicks();
void MeasureMixPass(int64_t start);
// The stages after the play or live tracks, in order, each only when the
// one before reported nothing blocked; 1 when one was blocked.
int RunBusStages(bool withDeviceInputs);

void ServicePlayOutputRing();   // MixEngineThread step in states 3, 20, 26, 27
void RunMixPass();              // one real-time pass
void RunPreloadMixPass();       // until one block reached the device rings (or a stop)
// Until one block reached the render buffers: 0. When the pass could not get
// one through (a stop reason was set, or a play track could no longer get
// frames, which sets stop reason 4): the pending stop reason.
int RunOfflineMixPass();
