// The multi-take loop settings that Record Setup and the ReTake menu edit
// (Multi-Take Loop Record and its count) and the take date text that names
// every take of one loop. The loop's run state (pass number, loop start,
// active) is MultiTakeLoop in engine_state.h.
// Threads: user-interface thread; the writer reads the date text during a
// run, while nothing changes it.
#pragma once
#include <cstdint>

constexpr int kMultiTakeCountMin = 1;
constexpr int kMultiTakeCountMax = 100;

struct MultiTakeSettingsRecord {
  int32_t loopRecord;   // Multi-Take Loop Record: 1 on
  int32_t loopCount;    // passes of a loop, 1-100
};
extern MultiTakeSettingsRecord MultiTakeSettings;

// The compact date and time of the loop's first pass ("" outside a loop).
extern char MultiTakeDateText[32];

// The count limited to 1-100 (0 becomes 1, anything above 100 becomes 100).
int ClampMultiTakeLoopCount(int count);
void SetMultiTakeLoopCount(int count);
// Toggles Multi-Take Loop Record and sends its state to the control surface.
void ToggleMultiTakeLoopRecord();
