// A wave-in device of the test's own behind the wave layer's call table:
// each buffer the real wave-out device is handed after the start lets it
// complete queued input buffers, filled with a known signal (then silence),
// until the input is a few output blocks ahead of the output. The input so
// runs at the output's pace, whatever Wine's capture and the machine's load
// do, and every frame fed is known. Install after the run's preferences are
// set; Remove puts the real calls back. Test thread, the wave layer's
// threads.
#pragma once
#include <cstdint>
#include "tests/support/wav_fixtures.h"

namespace pacedinput {

// Replaces the wave-in calls and the wave-out write of WaveCalls; the input
// keeps aheadFrames ahead of the frames the output was given. The input is
// delivered in the format the device was opened with: 16-bit samples, or
// 32-bit containers with the audio in the upper 24 bits (a signal of a
// 24-bit format code keeps its 24 bits, a 16-bit one is scaled up).
void Install(const WavFixture* signal, uint32_t aheadFrames);
// For a run without output devices: the input runs on its own clock,
// completing a buffer whenever less than aheadFrames of what it delivered
// wait unread in the wave-in slot's ring (the record capture's pace).
void InstallFreeRunning(const WavFixture* signal, uint32_t aheadFrames);
void Remove();
uint64_t FedFrames();     // input frames delivered so far
uint64_t PlayedFrames();  // output frames handed to the device since the input started

}  // namespace pacedinput
