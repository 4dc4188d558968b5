// The multi-take loop settings and the take date text (see record_multitake.h).
#include "engine/record_multitake.h"
#include "mixer/mixer_services.h"

// Keeps the shared loop settings, which start with loop record off and one pass. The setter clamps
// before it stores, and the toggle changes the flag before queueing it, so the surface receives
// the new state.
MultiTakeSettingsRecord MultiTakeSettings = {0, 1};
char MultiTakeDateText[32] = "";

int ClampMultiTakeLoopCount(int count) {
  if (count < kMultiTakeCountMin) return kMultiTakeCountMin;
  if (count > kMultiTakeCountMax) return kMultiTakeCountMax;
  return count;
}

void SetMultiTakeLoopCount(int count) { MultiTakeSettings.loopCount = ClampMultiTakeLoopCount(count); }

void ToggleMultiTakeLoopRecord() {
  MultiTakeSettings.loopRecord = MultiTakeSettings.loopRecord ? 0 : 1;
  QueueControllerOut(0, 0, kSurfaceLoopRecord, MultiTakeSettings.loopRecord);
}
