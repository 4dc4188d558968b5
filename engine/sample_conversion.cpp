// Sample conversion of the source readers (see sample_conversion.h).
//
// File frames, little-endian two's complement, left sample first:
//   code  frame bytes  sample                      AudioBlock value
//   3     4            2 x int16                   sample x 256
//   4     2            1 x int16 (mono)            sample x 256, both sides
//   5, 7  6            2 x 3 bytes, low byte first the signed 24-bit value
//   6, 8  3            1 x 3 bytes (mono)          the same, both sides
//   9, 11 8            2 x int32                   unchanged (right-aligned 24-bit scale)
//   10,12 4            1 x int32 (mono)            unchanged, both sides
//   1, 2  (8-bit)      not played
#include "engine/sample_conversion.h"
#include "engine/gain_kernels.h"
#include "session/wave_files.h"

static inline int32_t Read16(const uint8_t* p) { return (int16_t)(uint16_t)(p[0] | (p[1] << 8)); }
static inline int32_t Read24(const uint8_t* p) {
  return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)(int32_t)(int8_t)p[2] << 16));
}
static inline int32_t Read32(const uint8_t* p) {
  return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24));
}

uint32_t PlayableFrameBytes(int32_t formatCode) {
  const SampleFormatLayout* format = GetPlayableSampleFormat(formatCode);
  return format ? static_cast<uint32_t>(format->frameBytes) : 0;
}

namespace {

// One loop per format, so that the format is not decided again for every
// frame; `step` is +1 forward and -1 for a reversed block.
template <typename ReadLeft, typename ReadRight>
void ConvertFrames(const uint8_t* bytes, uint32_t size, uint32_t frames, int reverse, AudioFrame* out, ReadLeft left,
                   ReadRight right) {
  if (!reverse) {
    for (uint32_t i = 0; i < frames; i++, bytes += size) {
      out[i].left = left(bytes);
      out[i].right = right(bytes);
    }
    return;
  }
  const uint8_t* p = bytes + (size_t)(frames - 1) * size;
  for (uint32_t i = 0; i < frames; i++, p -= size) {
    out[i].left = left(p);
    out[i].right = right(p);
  }
}

// The forward mono 16-bit loop takes eight samples at a time: interleaving
// them with zeros puts each in the top half of a 32-bit lane, and the
// arithmetic shift down by 8 leaves sample x 256, exactly as the scalar form.
// Written with GCC's generic vectors, so that a target without vector
// registers still gets the same results; the 32-bit build picks its SSE2 copy
// at run time. (Stereo goes through the mix's widening kernels.)
typedef int16_t Samples8 __attribute__((vector_size(16)));
typedef int32_t Words4 __attribute__((vector_size(16)));

// Mono: each sample fills both sides of its frame.
inline __attribute__((always_inline)) void WidenMono16Body(const uint8_t* in, int32_t* out, uint32_t frames) {
  const Samples8 zero = {0, 0, 0, 0, 0, 0, 0, 0};
  uint32_t i = 0;
  for (; i + 8 <= frames; i += 8) {
    Samples8 x;
    __builtin_memcpy(&x, in + 2 * (size_t)i, sizeof x);
    Words4 w[4] = {(Words4)__builtin_shuffle(zero, x, (Samples8){0, 8, 0, 8, 1, 9, 1, 9}) >> 8,
                   (Words4)__builtin_shuffle(zero, x, (Samples8){0, 10, 0, 10, 0, 11, 0, 11}) >> 8,
                   (Words4)__builtin_shuffle(zero, x, (Samples8){0, 12, 0, 12, 0, 13, 0, 13}) >> 8,
                   (Words4)__builtin_shuffle(zero, x, (Samples8){0, 14, 0, 14, 0, 15, 0, 15}) >> 8};
    __builtin_memcpy(out + 2 * (size_t)i, w, sizeof w);
  }
  for (; i < frames; i++) out[2 * i] = out[2 * i + 1] = Read16(in + 2 * (size_t)i) * 256;
}

#if defined(__i386__)
__attribute__((target("sse2"))) void WidenMono16Sse2(const uint8_t* in, int32_t* out, uint32_t frames) {
  WidenMono16Body(in, out, frames);
}
void WidenMono16Plain(const uint8_t* in, int32_t* out, uint32_t frames) { WidenMono16Body(in, out, frames); }
bool HaveSse2() {
  static const bool have = (__builtin_cpu_init(), __builtin_cpu_supports("sse2"));
  return have;
}
void WidenMono16(const uint8_t* in, int32_t* out, uint32_t frames) {
  HaveSse2() ? WidenMono16Sse2(in, out, frames) : WidenMono16Plain(in, out, frames);
}
#else
void WidenMono16(const uint8_t* in, int32_t* out, uint32_t frames) { WidenMono16Body(in, out, frames); }
#endif

}  // namespace

int32_t ConvertToAudioBlock(const uint8_t* bytes, int32_t formatCode, uint32_t frames, int reverse, AudioFrame* out) {
  const uint32_t size = PlayableFrameBytes(formatCode);
  if (size == 0) return -1;
  if (frames == 0) return 0;
  int32_t* words = reinterpret_cast<int32_t*>(out);
  switch (formatCode) {
    case 3:
      if (!reverse) WidenSamplesFrom16(reinterpret_cast<const int16_t*>(bytes), words, frames * 2);
      else
        ConvertFrames(bytes, size, frames, reverse, out, [](const uint8_t* p) { return Read16(p) * 256; },
                      [](const uint8_t* p) { return Read16(p + 2) * 256; });
      break;
    case 4:
      if (!reverse) WidenMono16(bytes, words, frames);
      else
        ConvertFrames(bytes, size, frames, reverse, out, [](const uint8_t* p) { return Read16(p) * 256; },
                      [](const uint8_t* p) { return Read16(p) * 256; });
      break;
    case 5: case 7:
      ConvertFrames(bytes, size, frames, reverse, out, [](const uint8_t* p) { return Read24(p); },
                    [](const uint8_t* p) { return Read24(p + 3); });
      break;
    case 6: case 8:
      ConvertFrames(bytes, size, frames, reverse, out, [](const uint8_t* p) { return Read24(p); },
                    [](const uint8_t* p) { return Read24(p); });
      break;
    case 9: case 11:
      // The file's words are the frames' (little-endian int32 pairs).
      if (!reverse) __builtin_memcpy(out, bytes, (size_t)frames * 8);
      else
        ConvertFrames(bytes, size, frames, reverse, out, [](const uint8_t* p) { return Read32(p); },
                      [](const uint8_t* p) { return Read32(p + 4); });
      break;
    default:   // 10, 12
      ConvertFrames(bytes, size, frames, reverse, out, [](const uint8_t* p) { return Read32(p); },
                    [](const uint8_t* p) { return Read32(p); });
      break;
  }
  return (int32_t)frames;
}

void ApplyFadeInRamp(AudioFrame* frames, uint32_t count, GainRamp* ramp) {
  int32_t counted = 0;
  for (uint32_t i = 0; i < count && ramp->active; i++) {
    frames[i].left = ApplyQ20Gain(frames[i].left, ramp->gain);
    frames[i].right = ApplyQ20Gain(frames[i].right, ramp->gain);
    if (++counted >= ramp->step) {
      counted = 0;
      ramp->gain += ramp->delta;
      if (ramp->gain > 0xFFFFF) {
        ramp->gain = kQ20Unity;
        ramp->active = 0;
      }
    }
  }
}

void ApplyFadeOutRamp(AudioFrame* frames, uint32_t count, uint32_t first, GainRamp* ramp) {
  if (!ramp->active) return;
  int32_t counted = 0;
  for (uint32_t i = first; i < count; i++) {
    frames[i].left = ApplyQ20Gain(frames[i].left, ramp->gain);
    frames[i].right = ApplyQ20Gain(frames[i].right, ramp->gain);
    if (++counted >= ramp->step) {
      counted = 0;
      ramp->gain = ramp->delta > ramp->gain ? 0 : ramp->gain - ramp->delta;
    }
  }
}

void ApplyFadeIn(AudioFrame* frames, uint32_t count, SamplePosition position, GainRamp* ramp) {
  if (ramp->active && (uint64_t)ramp->start < (uint64_t)position + count) ApplyFadeInRamp(frames, count, ramp);
}

void ApplyFadeOut(AudioFrame* frames, uint32_t count, SamplePosition position, GainRamp* ramp) {
  if (!ramp->active || (uint64_t)ramp->start >= (uint64_t)position + count) return;
  uint32_t first = ramp->start > position ? ramp->start - position : 0;
  ApplyFadeOutRamp(frames, count, first, ramp);
}

void AddAudioFrames(AudioFrame* to, const AudioFrame* from, uint32_t count) {
  for (uint32_t i = 0; i < count; i++) {
    to[i].left += from[i].left;
    to[i].right += from[i].right;
  }
}
