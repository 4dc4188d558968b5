// The engine's sample frames and gains: an AudioBlock is an array of
// interleaved stereo frames, each two signed 32-bit integers at 24-bit scale
// (full scale +-0x7FFFFF); gains are Q20 fixed point (0x100000 = unity).
// Plain types and inline helpers; any thread.
#pragma once
#include "session/sample_position.h"
#include <cstdint>


// One frame of an AudioBlock: left, then right.
struct AudioFrame {
  int32_t left;
  int32_t right;
};
static_assert(sizeof(AudioFrame) == 8, "AudioBlock frames are two int32");
constexpr uint32_t kAudioFrameBytes = 8;

constexpr int32_t kAudioFullScale = 0x7FFFFF;   // largest sample magnitude of an AudioBlock
constexpr int32_t kQ20Unity = 0x100000;         // unity gain

// Rate ratios and vari-speed factors are integers in these units (1.0).
constexpr uint32_t kRatioUnity = 100000000u;

// sample x gain / 2^20 with a 64-bit product (truncated toward zero).
inline int32_t ApplyQ20Gain(int32_t sample, int32_t gain) {
  return (int32_t)(((int64_t)sample * gain) / kQ20Unity);
}

// sample x gain (Q20): the 64-bit product shifted right arithmetically by 20,
// keeping the low 32 bits.
inline int32_t MixGain(int32_t sample, int32_t gain) {
  return (int32_t)(uint32_t)(((int64_t)sample * gain) >> 20);
}
// Plain 32-bit sum with wrap-around (no clipping before the device).
inline int32_t MixAdd(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
