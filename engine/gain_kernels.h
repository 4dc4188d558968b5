// The inner loops of the mix: constant Q20 gains over a block of frames (one
// gain a side, several in a row), the wrapping add of one block into
// another, the peak magnitudes of a block the level meters take, and the
// narrowing to 16 bits and the clamping of the device conversion and the
// Build Mix writer, and the widening of 16-bit samples to 24-bit scale. Every kernel gives exactly what MixGain and MixAdd (and
// the plain narrowing and clamping loops) give sample by
// sample (the real-time play and Build Mix must agree to the bit); the wide
// variants (SSE2, AVX2, AVX-512) are chosen once from what the processor offers, and
// the plain loops stay as the reference the tests hold them to.
//
// Threads: any (the kernels keep no state); SelectGainKernels only while no
// pass runs (the tests).
#pragma once
#include <cstdint>
#include "engine/audio_block.h"

// The gains of one step: left samples by left, right samples by right (Q20).
struct FrameGains {
  int32_t left;
  int32_t right;
};

// The most steps one chain applies.
constexpr int kMaxGainChain = 4;

// Every frame's left sample by gains.left and right sample by gains.right
// (MixGain); in place.
void ScaleFrames(AudioFrame* frames, int32_t count, FrameGains gains);
// dst = src through gains[0], then gains[1], ... (count at most
// kMaxGainChain; 0 copies); dst may be src.
void ScaleFramesChain(AudioFrame* dst, const AudioFrame* src, int32_t frames, const FrameGains* gains, int count);
// sum += src through the gains (MixAdd of each result frame; count at most
// kMaxGainChain), src left as it is; sum must not overlap src.
void AddScaledFrames(AudioFrame* sum, const AudioFrame* src, int32_t frames, const FrameGains* gains, int count);
// dst[i] = dst[i] + src[i], 32-bit wrapping (MixAdd).
void AddSamples(int32_t* dst, const int32_t* src, uint32_t count);
// Raises *left and *right to the largest magnitude (as unsigned: 2^31 for
// INT32_MIN) of the frames' left and right samples.
void PeakMagnitudes(const AudioFrame* frames, int32_t count, uint32_t* left, uint32_t* right);

// out[i] = in[i] >> 8 (arithmetic) as a 16-bit sample: its low 16 bits, or,
// with clip, held to -32767..+32767. out must not overlap in.
void NarrowSamplesTo16(const int32_t* in, int16_t* out, uint32_t count, bool clip);
// out[i] = in[i] held to -limit..+limit (limit at least 0); out may be in.
void ClampSamples(const int32_t* in, int32_t* out, uint32_t count, int32_t limit);
// out[i] = in[i] x 256: 16-bit samples at 24-bit scale. out must not overlap in.
void WidenSamplesFrom16(const int16_t* in, int32_t* out, uint32_t count);

// The kernel sets: the plain loops, SSE2, AVX2, AVX-512 (with AVX2 for the
// frames left over).
enum GainKernelSet { kGainKernelsPlain, kGainKernelsSse2, kGainKernelsAvx2, kGainKernelsAvx512, kGainKernelSetCount };
// The set in use: the widest available (within the limit of kernel_limit.h)
// unless a test chose another.
GainKernelSet ActiveGainKernels();
// The set's name ("plain", "SSE2", "AVX2", "AVX-512").
const char* GainKernelSetName(GainKernelSet set);
// Uses the set from now on; false (and no change) when it is not available.
bool SelectGainKernels(GainKernelSet set);
