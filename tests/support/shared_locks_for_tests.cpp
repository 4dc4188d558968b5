// Test programs that do not start the worker threads still call code that takes
// the shared locks; start-up creates them with the threads, so here every test
// program creates them once before main. A test that runs CreateWorkerThreads
// creates them again, which is harmless.
#include <windows.h>
#include "shell/critical_sections.h"

namespace {
struct SharedLocksForTests {
  SharedLocksForTests() {
    for (CRITICAL_SECTION* lock : SharedLocks) InitializeCriticalSection(lock);
  }
} sharedLocksForTests;
}  // namespace
