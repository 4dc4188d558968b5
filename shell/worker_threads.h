// The 16 worker threads and their control: creation at start-up (with the
// 1 ms timer resolution and the 18 shared locks, critical_sections.h),
// priming, the common loop and the work each thread does in each
// EngineState, the suspend and resume handshakes, the global pause, the
// RAM-preload pause, the deferred-work message queue, the process priority
// class and the shut-down.
//
// Threads: CreateWorkerThreads, PrimeWorkerThreads, StopWorkerThreads,
// Resume/SuspendTransportThreads, the RAM-preload pause and
// SetProcessPriorityClass run on the user-interface thread.
// ResumeWorkerThread and PostDeferredWorkMessage may be called from any
// thread, the system's device callbacks included.
//
// A thread "suspends itself" by waiting on its own auto-reset wake event; a
// resume clears the thread's suspend request and then sets the event. A wake
// that arrives while the thread is on its way to suspending is therefore
// kept, never lost.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "shell/shell_state.h"
#include "shell/critical_sections.h"

// The thread table, in creation order.
enum WorkerThreadId : int {
  kDragFollowThread = 0,
  kBlinkThread,
  kMmeBufferServiceThread,
  kAsioBufferServiceThread,
  kMixEngineThread,
  kInputCaptureThread,
  kDiskIoThread,
  kTransportClockThread,
  kPlayDisplayThread,
  kMeterDisplayThread,
  kDeferredWorkThread,
  kRamPreloadThread,
  kMidiControlInThread,
  kSyncInThread,
  kMtcOutThread,
  kSyncWatchdogThread,
  kWorkerThreadCount
};

// One worker thread. Every flag is a 32-bit word shared with other threads.
struct WorkerThread {
  HANDLE handle;                      // null when the thread does not exist
  DWORD id;
  HANDLE wake;                        // auto-reset; set by ResumeWorkerThread
  std::atomic<int> quit;              // set by StopWorkerThread
  std::atomic<int> suspendRequest;    // periodic threads: suspend after this pass
  std::atomic<int> busy;              // periodic threads: set while passes run
  std::atomic<int> suspended;         // 1 while the thread waits to be resumed
  std::atomic<int> getDcRequest;      // display threads: take the device contexts next pass
};
extern WorkerThread WorkerThreads[kWorkerThreadCount];

// Fixed properties of each thread (index WorkerThreadId).
struct WorkerThreadSpec {
  const char* name;
  int priority;        // THREAD_PRIORITY_...
  int intervalMs;      // wait between passes; 0: none (event or demand driven)
};
extern const WorkerThreadSpec WorkerThreadSpecs[kWorkerThreadCount];

// Process-wide control state.
struct WorkerControlRecord {
  HANDLE process;                   // pseudo handle of the process
  DWORD_PTR processAffinityMask;    // 1 when the query failed
  DWORD_PTR systemAffinityMask;
  HANDLE uiThread;                  // real handle of the user-interface thread
  DWORD uiThreadId;
  uint32_t performanceFrequency;    // low 32 bits of the counter frequency (engine-load display)
  bool timerPeriodSet;              // timeBeginPeriod(1) succeeded
  int locksCreated;                 // how many of the 18 locks are initialised
};
extern WorkerControlRecord WorkerControl;

extern std::atomic<bool> GlobalPauseFlag;   // set once at close: every worker but the buffer services idles
extern std::atomic<int> EngineHoldFlag;     // set only while priming: passes skip their work
extern std::atomic<int> MixEngineIdleRequest;   // set by the output services when there is nothing to do
extern std::atomic<int> MixEngineRunActive;     // set by MixEngineThread while it runs passes
extern std::atomic<int> DiskIoIntervalMs;       // DiskIoThread's wait before each pass (default 1)

// RAM preload: state word 0 idle (suspended), 1 resumed, 2 working; the pause
// request, which the preload procedures poll to stop early; the pause depth,
// the number of PauseRamPreloadThread calls made while the engine was idle
// that no ResumeRamPreloadThread has answered yet.
extern std::atomic<int> RamPreloadState;
extern std::atomic<int> RamPreloadPauseRequest;
extern std::atomic<int> RamPreloadPauseDepth;

// Blinking indicators registered with BlinkThread, and the blink phase (0 off, 1 on).
extern std::atomic<int> BlinkIndicatorCount;
extern std::atomic<int> BlinkPhase;

// Device contexts the display threads take on their get-device-contexts
// request and release when they end (null when the window does not exist).
struct PlayDisplayDcRecord { HDC multiTrack, main, memory; };
struct MeterDisplayDcRecord {
  HDC fullMixer, zoomMixer, explodedMixer, wideMixer, record, soundFile, main, memory;
};
extern PlayDisplayDcRecord PlayDisplayDcs;     // PlayDisplayThread only
extern MeterDisplayDcRecord MeterDisplayDcs;   // MeterDisplayThread only

// Thread messages handled by DeferredWorkThread, one at a time, in order.
enum DeferredWorkMessage : UINT {
  kDeferredRedrawMt = 1028,          // wParam drawing mode: RedrawMtEntries(-1, mode), EndMtRedrawHold
  kDeferredRedrawSoundFile = 1029,   // RedrawSoundFileWaveform, clear the SoundFile redraw-pending flag
  kDeferredRefreshFullMixer = 1031,  // RefreshFullMixerStrips(wParam, lParam), clear its pending flag
  kDeferredRefreshZoomMixer = 1032,  // compose the Zoom mixer strips again
  kDeferredControllerOut = 1045,     // ExecuteControllerOut(wParam, lParam)
  kDeferredQuit = 1124,              // ends the thread (StopWorkerThread)
};
// Posts to DeferredWorkThread; false when the thread does not exist or the post failed.
bool PostDeferredWorkMessage(UINT message, WPARAM wParam, LPARAM lParam);

// Start-up and shut-down (user-interface thread).
StartupErrorId CreateWorkerThreads();      // timer resolution, locks, 16 suspended threads; 5 on failure
void StopWorkerThreads();                  // tolerates a half-made start and a second call
void StopWorkerThread(WorkerThread& thread);   // ends one thread; nothing without a handle
void SetWorkerThreadAffinity();            // several CPUs: the UI thread and all workers on the first
void PrimeWorkerThreads();

// Resumes a thread from any thread: clears its suspend request, then wakes it.
void ResumeWorkerThread(WorkerThreadId id);
// The wave callback's wake of MmeBufferServiceThread (any thread).
void ResumeMmeBufferServiceThread();
// A buffer of the master output done: wakes MixEngineThread when it is marked
// running (between its passes it waits for this). Any thread.
void ResumeMixEngineThreadIfRunning();
// Asks a periodic thread to suspend itself after its current pass.
void RequestWorkerThreadSuspend(WorkerThreadId id);

// Run start and stop (engine, user-interface thread).
void ResumeTransportThreads();
// Returns when the clock, display, meter and disk threads are idle; none of
// them begins a pass after it until the next resume.
void SuspendTransportThreads();

// Blinking indicators (user-interface thread): the first registered resumes BlinkThread.
void StartBlinkingIndicator();
void StopBlinkingIndicator();

// Around every file, session and undo operation (user-interface thread).
void PauseRamPreloadThread();    // returns once the preload thread does no work
void ResumeRamPreloadThread();

// class 32 normal, 128 high, 256 real-time; any other value is taken as normal.
void SetProcessPriorityClass(int priorityClass, bool force);

// Test seams. WorkerPlatform holds the platform calls a test may fail.
struct WorkerPlatformTable {
  HANDLE (WINAPI *createThread)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD, LPDWORD);
  BOOL (WINAPI *initCriticalSection)(LPCRITICAL_SECTION, DWORD);
  HANDLE (WINAPI *createEvent)(LPSECURITY_ATTRIBUTES, BOOL, BOOL, LPCSTR);
  BOOL (WINAPI *getProcessAffinityMask)(HANDLE, PDWORD_PTR, PDWORD_PTR);
};
extern WorkerPlatformTable WorkerPlatform;
// WorkerPassHook, when set, is called on the worker thread before each piece
// of work: message 0 for a loop pass, the ring message for each wave event,
// the thread message for each handled deferred-work message, and
// kWorkerHookSuspending just before a thread suspends itself;
// kWorkerHookPausedPass for a pass (or a deferred-work message) that the
// global pause skipped; kWorkerHookWoken just after a thread's wait for its
// resume has returned.
constexpr UINT kWorkerHookSuspending = 0xFFFF;
constexpr UINT kWorkerHookPausedPass = 0xFFFE;
constexpr UINT kWorkerHookWoken = 0xFFFD;
extern void (*volatile WorkerPassHook)(WorkerThreadId thread, UINT message, WPARAM wParam, LPARAM lParam);
