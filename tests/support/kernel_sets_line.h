// The line a benchmark prints first: the processor's name and the kernel
// sets its figures ran with (and the limit OSTREVAN_KERNELS set, if any).
#pragma once
#include <string>

// "processor: <name>; kernels: gains <set>, EQ <set>[ (OSTREVAN_KERNELS=<limit>)]"
std::string KernelSetsLine();
