// OSTREVAN_KERNELS holds the kernels chosen at start below what the
// processor offers: the mix benchmark, started with the variable in its
// environment, names the sets it ran with on its first line. Whatever the
// processor, "plain" leaves the plain gain loops and the x87 EQ, and "avx2"
// no AVX-512 set (the kernels of a processor without it); a text that names
// no set limits nothing.
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include "engine/eq_section_kernels.h"
#include "engine/gain_kernels.h"
#include "tests/support/test_paths.h"

namespace {

// The first line the mix benchmark prints, run for one second of one render
// track with OSTREVAN_KERNELS set to `limit`.
std::string BenchmarkFirstLine(const char* limit) {
  const std::string folder = MakeScratchFolder("kernel-limit");
  const std::string out = folder + "out.txt";
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE file = CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "cannot write " + out;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = file;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::string line = "\"" + TestBinFolder() + "mix_benchmark.exe\" 1 render 1";
  SetEnvironmentVariableA("OSTREVAN_KERNELS", limit);
  PROCESS_INFORMATION pi = {};
  const bool started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableA("OSTREVAN_KERNELS", nullptr);
  CloseHandle(file);
  if (!started) return "cannot start mix_benchmark.exe";
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  const std::string text = ReadWholeFile(out);
  return text.substr(0, text.find_first_of("\r\n"));
}

TEST(KernelLimit, NarrowsTheKernelSetsChosenAtStart) {
  struct Case {
    const char* limit;
    const char* mustSay;       // the line holds this
    const char* mustNotSay;    // and not this
  } cases[] = {
      {"plain", "kernels: gains plain, EQ x87 (OSTREVAN_KERNELS=plain)", nullptr},
      {"sse2", "(OSTREVAN_KERNELS=sse2)", "AVX"},
      {"avx2", "EQ x87 (OSTREVAN_KERNELS=avx2)", "AVX-512"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const std::string line = BenchmarkFirstLine(c.limit);
    EXPECT_NE(line.find(c.mustSay), std::string::npos) << line;
    if (c.mustNotSay) EXPECT_EQ(line.find(c.mustNotSay), std::string::npos) << line;
  }
}

TEST(KernelLimit, AnUnknownLimitLimitsNothing) {
  const std::string line = BenchmarkFirstLine("avx3");
  const std::string widest = std::string("kernels: gains ") + GainKernelSetName(ActiveGainKernels()) + ", EQ " +
                             EqKernelSetName(ActiveEqKernels());
  EXPECT_NE(line.find(widest), std::string::npos) << line;
  EXPECT_EQ(line.find("OSTREVAN_KERNELS"), std::string::npos) << line;
}

}  // namespace
