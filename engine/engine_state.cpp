// Definitions of the engine's run state and pending stop (engine_state.h) and
// the predicates on them (engine_services.h).
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/wave_devices.h"
#include "shell/preferences.h"

// Holds the run state, the pending stop reason and the follow-up action as atomics, and answers
// questions about them without locking. The run state and the wave layer's device count are
// separate facts, so the predicates can disagree briefly while a run starts or stops.
std::atomic<int> CurrentEngineState{kEngineIdle};
std::atomic<int> PendingEngineStopReason{kStopNone};
std::atomic<int> PendingFollowUpAction{0};

EngineControlRecord EngineControl;
MultiTakeLoopRecord MultiTakeLoop = {1, 0, 0, 0};

bool EngineRuns() { return WaveRun.engineRunningCount.load() > 0; }
bool EngineIdle() { return CurrentEngineState.load() == kEngineIdle; }
// Both tests are needed: the state can be idle while devices still run.
bool EngineAtRest() { return EngineIdle() && !EngineRuns(); }

bool EngineMonitoringInputOnly() {
  const int state = CurrentEngineState.load();
  return state == kEngineRecordReady || state == kEngineLiveInput;
}

bool EngineStreamsAudio() { return !EngineIdle() && !EngineMonitoringInputOnly(); }

bool EngineEditable() {
  const int state = CurrentEngineState.load();
  return state == kEngineIdle || state == kEngineRecordReady;
}

bool TapeStyleMonitoring() {
  return Prefs.audioMonitorSwitching == kMonitorSwitchingTapePlayback ||
         Prefs.audioMonitorSwitching == kMonitorSwitchingTapeInputOn;
}
