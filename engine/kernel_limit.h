// The widest instruction set the kernels chosen at start (the gain kernels,
// the EQ's section kernels) may use. The processor decides what they can
// use; the environment variable OSTREVAN_KERNELS can hold them below it:
// "plain" (the plain loops and the x87), "sse2", "avx2" or "avx512" (no
// limit; unset or any other text: no limit either). With
// OSTREVAN_KERNELS=avx2 a processor with AVX-512 runs the kernels a
// processor without it runs, which is how the benchmarks measure one on the
// other.
//
// Threads: any (the variable is read once, at the first call).
#pragma once

// The instruction sets, narrowest first.
enum KernelIsa { kKernelIsaPlain, kKernelIsaSse2, kKernelIsaAvx2, kKernelIsaAvx512 };

// Whether the limit allows kernels of the set (the caller still asks the
// processor whether it runs them).
bool KernelIsaAllowed(KernelIsa isa);
// The limit as OSTREVAN_KERNELS named it, or null when it sets none.
const char* KernelIsaLimitName();
