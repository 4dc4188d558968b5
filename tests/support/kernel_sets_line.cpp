// The processor and kernel sets a benchmark ran with (see kernel_sets_line.h).
#include "tests/support/kernel_sets_line.h"
#include <cstring>
#include "engine/eq_section_kernels.h"
#include "engine/gain_kernels.h"
#include "engine/kernel_limit.h"
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

// The processor's brand string, as the processor gives it.
std::string ProcessorName() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned top = __get_cpuid_max(0x80000000u, nullptr);
  // The name fills three leaves, 0x80000002 to 0x80000004, so the last must be supported; a
  // processor without extended leaves reports 0 and falls through to "unknown".
  if (top >= 0x80000004u) {
    unsigned words[12];
    for (unsigned i = 0; i < 3; i++)
      __get_cpuid(0x80000002u + i, &words[4 * i], &words[4 * i + 1], &words[4 * i + 2], &words[4 * i + 3]);
    // Three leaves of four 4-byte registers make 48 bytes; the 49th stays 0 and ends the string
    // even when the name fills them all.
    char name[49] = {};
    std::memcpy(name, words, 48);
    std::string s = name;
    // Some processors pad the name with spaces. One that is all spaces also ends as "unknown".
    const size_t from = s.find_first_not_of(' '), to = s.find_last_not_of(' ');
    if (from != std::string::npos) return s.substr(from, to - from + 1);
  }
#endif
  return "unknown";
}

}  // namespace

std::string KernelSetsLine() {
  std::string line = "processor: " + ProcessorName() + "; kernels: gains " + GainKernelSetName(ActiveGainKernels()) +
                     ", EQ " + EqKernelSetName(ActiveEqKernels());
  // A null name means no limit is set, and the bracket is left out.
  if (const char* limit = KernelIsaLimitName()) line += std::string(" (OSTREVAN_KERNELS=") + limit + ")";
  return line;
}
