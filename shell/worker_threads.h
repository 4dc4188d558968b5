// The 16 worker threads and the shared critical sections: creation at
// start-up, priming, pause, suspend and resume handshakes, shut-down.
// (Stand-in bodies until the worker-thread code lands.)
#pragma once
#include <windows.h>
#include <atomic>
#include "shell/shell_state.h"

extern std::atomic<bool> GlobalPauseFlag;   // every worker but the buffer services idles

StartupErrorId CreateWorkerThreads();      // timer resolution, locks, 16 suspended threads
void StopWorkerThreads();                  // tolerates a half-made start
void PrimeWorkerThreads();
void ResumeTransportThreads();
void SuspendTransportThreads();
void PauseRamPreloadThread();
void ResumeRamPreloadThread();
void SetProcessPriorityClass(int priorityClass, bool force);   // 32, 128, 256
