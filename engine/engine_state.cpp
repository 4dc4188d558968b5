// Definitions of the engine's run state and pending stop (see engine_state.h).
#include "engine/engine_state.h"

std::atomic<int> CurrentEngineState{kEngineIdle};
std::atomic<int> PendingEngineStopReason{kStopNone};
std::atomic<int> PendingFollowUpAction{0};
