// Time displays (see time_displays.h). First cut: the time mode alone.
#include "session/time_displays.h"
TimeModeRecord TimeModeState;
void SetTimeMode(int mode) {
  if (mode < kTimeModeTime || mode > kTimeModeSamples || mode == TimeModeState.mode) return;
  TimeModeState.previousMode = TimeModeState.mode;
  TimeModeState.mode = mode;
}
void RefreshTimeDisplaysNow() {}
void RedrawRulers() {}
SamplePosition ZeroLocatePoint = 0;
void DrawTimeModeLabel() {}
void ShowCurrentTime(SamplePosition, uint32_t, int, int, int) {}
