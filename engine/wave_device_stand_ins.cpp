// Stand-ins for the services the wave device layer calls in parts of the
// program not built yet (see wave_device_stand_ins.h).
#include "engine/wave_device_stand_ins.h"


int32_t SyncTriggerPending = 0;
int32_t TimeCodeGenerating = 0;
void SetRunMeterFallOffSteps(bool, bool) {}
int RecordTrackInputSlot(int, int32_t*) { return -1; }
void DrawMtSyncIndicator(bool) {}
