// The channel EQ's inner loop: a chain of second-order sections run one
// after another over a block of frames, in place. Every kernel gives the
// samples and histories of the x87 loop to the bit: each step is
//   y = b2*x[n-2] + b1*x[n-1] + b0*x[n] - a2*y[n-2] - a1*y[n-1]
// in 80-bit extended precision in that order, the history keeping y rounded
// to double and the sample y rounded to the nearest int32 (saturating).
//
// The x87 loop is the reference, and the kernel of processors without
// AVX-512 and of a single section. The wide kernels (AVX-512; AVX2 with FMA,
// which is no faster than the x87 loop and only runs when chosen) run the
// sections side by side as a wavefront and take each step in double
// precision with error-free products and sums; where the x87's rounding could
// differ (the exact sum too close to a rounding boundary for the 80-bit
// arithmetic's own error), that step is taken again on the x87 from the
// section's history. A block that needs this too often finishes on the x87
// loop. The set is chosen once from what the processor offers, like the
// gain kernels.
//
// Threads: RunEqSections on the pass thread (any thread, for the tests),
// with the x87 control word of the strip (SetStripFpuMode, channel_eq.h)
// set by the caller; SelectEqKernels only while no pass runs (the tests).
#pragma once
#include <cstdint>
#include "engine/audio_block.h"
#include "engine/channel_eq.h"

// The most sections one channel runs: five bands and the two cut filters.
constexpr int kMaxEqSections = kEqBands + 2;

// Runs `count` (1-kMaxEqSections) sections in order over the `n` frames,
// each section on its own coefficients and histories.
void RunEqSections(EqSection* const* sections, int count, AudioFrame* frames, int32_t n);

// The kernel sets: the x87 loop, AVX2 with FMA, AVX-512.
enum EqKernelSet { kEqKernelsX87, kEqKernelsAvx2, kEqKernelsAvx512, kEqKernelSetCount };
// Whether the processor runs the set.
bool EqKernelsAvailable(EqKernelSet set);
// The set in use: AVX-512 when available (within the limit of
// kernel_limit.h), else the x87 loop, unless a test chose another.
EqKernelSet ActiveEqKernels();
// The set's name ("x87", "AVX2", "AVX-512").
const char* EqKernelSetName(EqKernelSet set);
// Uses the set from now on; false (and no change) when it is not available.
bool SelectEqKernels(EqKernelSet set);

// What the kernels have done since the program started, in section steps
// (one section, one side, one frame).
struct EqKernelCounts {
  uint64_t wideSteps;       // taken by a wide kernel
  uint64_t exactSteps;      // of those, taken again on the x87 (the answer was in doubt)
  uint64_t x87Steps;        // run on the x87 loop: its own set, the ends of a wavefront, blocks handed over
  uint64_t blocksHandedOver;   // blocks a wide kernel finished on the x87 loop (too many doubtful steps)
};
EqKernelCounts CurrentEqKernelCounts();
