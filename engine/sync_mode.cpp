// The sync mode and the sync layer's shared state: the mode 0-7 the Smpte /
// Mtc Sync items and the session file set, whether the engine waits for
// sync or a trigger, and the time code received last.
#include "engine/engine_services.h"

int32_t SyncMode = 0;
std::atomic<bool> SyncWaiting{false};
std::atomic<bool> SyncWaitingForTrigger{false};
IncomingTimeCodeRecord IncomingTimeCode = {0, 0, 0, 0};
int32_t SyncTriggerPending = 0;
int32_t TimeCodeGenerating = 0;
