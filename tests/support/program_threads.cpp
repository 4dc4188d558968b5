// The program's main window and worker threads for in-process tests (see program_threads.h).
#include "tests/support/program_threads.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"
#include "tests/support/message_pump.h"
#include "tests/support/session_test_setup.h"

// Brings the main window and worker threads up inside the test process and takes them down again,
// priming the threads only once they were created.
bool StartProgramThreads(MenuMainWindow** main) {
  PrepareSessionProcess();
  *main = new MenuMainWindow();
  Shell.mainWindow = (*main)->window;
  if (CreateWorkerThreads() != kStartupOk) return false;
  PrimeWorkerThreads();
  Pump(50);
  return true;
}

void StopProgramThreads(MenuMainWindow** main) {
  // The threads stop while the window and Shell.mainWindow are still valid.
  StopWorkerThreads();
  delete *main;
  *main = nullptr;
  Shell.mainWindow = nullptr;
}
