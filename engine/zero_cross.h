// Zero-cross snapping: with "Auto Zero Cross" (menu 40221) on, a cursor the
// user places in the MultiTrack or the SoundFile view moves to the quietest
// frame within 800 frames of where it was put, the window cut at the start
// and end of the audio (the MT entry, or the sound file).
//
// Threads: user-interface thread, with the engine idle.
#pragma once
#include <cstdint>
#include "engine/audio_block.h"
#include "session/sample_position.h"

constexpr int32_t kZeroCrossWindowFrames = 800;

void ToggleAutoZeroCross();
void SnapMtCursorToZeroCross(SamplePosition position);
void SnapSfCursorToZeroCross(SamplePosition position);
// The signed offset from frame cursor to the quietest frame of frames[0..n),
// (|left| + |right|) / 2 the level; frame 0 is not examined; ties keep the
// frame nearer the cursor; equally quiet at the same distance: the later.
int32_t FindNearestZeroCross(const AudioFrame* frames, int32_t count, int32_t cursor);
