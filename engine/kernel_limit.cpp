// The limit on the kernels' instruction sets (see kernel_limit.h).
//
// Threads: any.
#include "engine/kernel_limit.h"
#include <cstdlib>
#include <cstring>

namespace {

// Indexed by KernelIsa value, so the order must follow the enum.
const char* const kIsaNames[] = {"plain", "sse2", "avx2", "avx512"};

struct Limit {
  KernelIsa widest = kKernelIsaAvx512;
  const char* name = nullptr;
};

Limit ReadLimit() {
  Limit limit;
  const char* text = std::getenv("OSTREVAN_KERNELS");
  if (!text) return limit;
  // Only an exact, case-sensitive match counts: "avx2" gives widest 2, while "AVX2" keeps the
  // default and a null name.
  for (int isa = kKernelIsaPlain; isa <= kKernelIsaAvx512; isa++)
    if (!std::strcmp(text, kIsaNames[isa])) {
      limit.widest = (KernelIsa)isa;
      limit.name = kIsaNames[isa];
    }
  return limit;
}

const Limit& TheLimit() {
  // Initialised once even when threads race; the name points into kIsaNames, so it stays valid.
  static const Limit limit = ReadLimit();
  return limit;
}

}  // namespace

bool KernelIsaAllowed(KernelIsa isa) { return isa <= TheLimit().widest; }

const char* KernelIsaLimitName() { return TheLimit().name; }
