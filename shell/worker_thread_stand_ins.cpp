// Stand-ins for the procedures the worker threads run (see
// worker_thread_stand_ins.h). Each does nothing, or the least that keeps the
// thread loops honest: the output services set the mix engine's idle request
// as a full output ring would, so the mix engine waits for its next event.
#include "shell/worker_thread_stand_ins.h"
#include "shell/worker_threads.h"


void UpdateMixerMetersTick() {}
void UpdateRecordMetersTick() {}
void FlushRecordRings(int) {}
void ServiceLiveOutputRing() { MixEngineIdleRequest.store(1); }
void ProcessRecordInputTick() {}
bool RecordOutputsRunning() { return false; }
bool RecordingInSoundFileView() { return false; }
void DrawRecordButtonState(int) {}


bool SoundFileMonitorOutputOn() { return false; }
std::atomic<bool> SoundFileRedrawPending{false};

std::atomic<bool> FullMixerRefreshPending{false};
std::atomic<bool> ZoomMixerRefreshPending{false};

