// Live Input Mode's two processing steps beside the services in
// engine_services.h (ToggleLiveInputMode, StartLiveInput, StopLiveInput,
// ServiceLiveOutputRing): one live pass under MixPassLock (MixEngineThread)
// and one pre-fill pass without the lock or the load measure (user-interface
// thread, before the devices start). A pre-fill gives up with stop reason 4
// on its 500th blocked round, counted over the whole pre-fill.
#pragma once
#include "session/sample_position.h"

void RunLiveMixPass();
void RunLivePrefillPass();

// The run start that Live Input and the record runs share (user-interface
// thread, before the devices start): the play clock and the device
// positions at start; the channels placed and chased at start, the meters,
// strips, gains, plug-ins (up to runEnd) and dither loaded.
void StartRunPlayClock(SamplePosition start);
void PrepareRunConsole(SamplePosition start, SamplePosition runEnd);
