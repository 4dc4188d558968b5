// Stand-in for the worker threads until their code lands.
#include "shell/worker_threads.h"

std::atomic<bool> GlobalPauseFlag{false};

StartupErrorId CreateWorkerThreads() { return kStartupOk; }
void StopWorkerThreads() {}
void PrimeWorkerThreads() {}
void ResumeTransportThreads() {}
void SuspendTransportThreads() {}
void PauseRamPreloadThread() {}
void ResumeRamPreloadThread() {}
void SetProcessPriorityClass(int, bool) {}
