// Live Input Mode's two processing steps beside the services in
// engine_services.h (ToggleLiveInputMode, StartLiveInput, StopLiveInput,
// ServiceLiveOutputRing): one live pass under MixPassLock (MixEngineThread)
// and one pre-fill pass without the lock or the load measure (user-interface
// thread, before the devices start). A pre-fill gives up with stop reason 4
// on its 500th blocked round, counted over the whole pre-fill.
#pragma once

void RunLiveMixPass();
void RunLivePrefillPass();
