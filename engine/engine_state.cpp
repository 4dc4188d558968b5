// Definitions of the engine's run state and pending stop (see engine_state.h).
#include "engine/engine_state.h"
#include "engine/wave_devices.h"

std::atomic<int> CurrentEngineState{kEngineIdle};
std::atomic<int> PendingEngineStopReason{kStopNone};
std::atomic<int> PendingFollowUpAction{0};

EngineControlRecord EngineControl;
MultiTakeLoopRecord MultiTakeLoop = {1, 0, 0, 0};

bool EngineRuns() { return WaveRun.engineRunningCount.load() > 0; }
