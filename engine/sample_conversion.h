// Sample conversion of the source readers: raw sound-file bytes of every
// SampleFormatCode the engine plays into AudioBlock frames (forwards or
// reversed), the SoftEdge gain ramps applied to a block, and the adding of an
// overlap stream's frames. Pure functions over caller buffers: no allocation,
// no locks; any thread, one caller per buffer and ramp.
#pragma once
#include <cstdint>
#include "engine/audio_block.h"

// Bytes per file frame of a format the engine plays (codes 3-12); 0 for the
// 8-bit codes 1 and 2 and for anything else.
uint32_t PlayableFrameBytes(int32_t formatCode);

// Converts `frames` file frames at `bytes` (little-endian, as the format
// code lays them out) into `out`: 16-bit samples x 256, 3-byte samples as
// their signed 24-bit value, 4-byte samples unchanged; a mono sample fills
// both sides. With reverse the last file frame comes first. Returns frames,
// or -1 for a format the engine does not play (8-bit or unknown), with
// nothing written.
int32_t ConvertToAudioBlock(const uint8_t* bytes, int32_t formatCode, uint32_t frames, int reverse, AudioFrame* out);

// One SoftEdge ramp of a source stream. The gain is Q20 and changes by delta
// once every `step` frames.
struct GainRamp {
  int32_t active;
  SamplePosition start;   // where the ramp starts, in the stream's positions
  int32_t gain;           // Q20, 0 ... 0x100000
  int32_t step;           // frames between gain changes (1, 6, 11, ...)
  int32_t delta;          // the fade-in's increment or the fade-out's decrement
};

// Rising ramp over a block from its first frame: each sample is scaled by the
// gain (64-bit product / 2^20); after every `step` frames (counted afresh with
// each block) the gain rises by delta; when it passes 0xFFFFF it becomes
// unity, the ramp switches off and the rest of the block is left as it is.
void ApplyFadeInRamp(AudioFrame* frames, uint32_t count, GainRamp* ramp);
// Falling ramp from frame `first` of the block to its end; after every `step`
// frames (counted afresh with each block) the gain falls by delta, and a
// delta larger than the gain leaves 0.
void ApplyFadeOutRamp(AudioFrame* frames, uint32_t count, uint32_t first, GainRamp* ramp);
// The same for a block whose first frame is at `position`: nothing unless the
// ramp is active and its start lies before position + count; a fade-out
// starting inside the block begins at that frame.
void ApplyFadeIn(AudioFrame* frames, uint32_t count, SamplePosition position, GainRamp* ramp);
void ApplyFadeOut(AudioFrame* frames, uint32_t count, SamplePosition position, GainRamp* ramp);

// to[i] += from[i], sample by sample (integer addition, no clipping).
void AddAudioFrames(AudioFrame* to, const AudioFrame* from, uint32_t count);
