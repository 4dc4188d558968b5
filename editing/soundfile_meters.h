// The SoundFile meters: the two level bars in the meter panel at the foot of
// the view's meter column. During play the device writer (MixEngineThread)
// measures each block into ChannelMeterRecords in the first channel meter
// ring; MeterDisplayThread draws the records the play clock has reached.
// While idle the frame under the cursor is metered on the user-interface
// thread.
#pragma once
#include <windows.h>
#include <cstdint>

struct SoundFileMeterDisplayState {
  int32_t shown[2];       // segment drawn, per channel
  int32_t hold[2];        // peak-hold height
  int32_t holdCount[2];
  int32_t clip[2];        // clip lights
};
extern SoundFileMeterDisplayState SoundFileMeterDisplay;

// Run start: interval, meter time := start + 1, accumulators and ring cleared.
void ResetSoundFileMeterReader(uint32_t start);
// MixEngineThread: meters one block of `frames` AudioBlock frames (left, right).
void WriteSoundFileMeterRecords(const int32_t* block, uint32_t frames);
// The view's paint: the meters as last drawn (panel top-left at x, y).
void PaintSoundFileMeters(HDC dc);
