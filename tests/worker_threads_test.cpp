// The worker threads on real threads: creation, priming and shut-down, the
// wake-up races of self-suspending threads, the global pause, the
// deferred-work queue, the RAM-preload pause and the priority class.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include "engine/engine_state.h"
#include "shell/preferences.h"
#include "engine/engine_services.h"
#include "engine/wave_devices.h"
#include "shell/worker_threads.h"

namespace {

std::atomic<int> Passes[kWorkerThreadCount];
std::atomic<int> PausedPasses[kWorkerThreadCount];   // passes the global pause skipped
std::atomic<int> Suspends[kWorkerThreadCount];       // times each thread suspended itself
struct DeferredCall { UINT message; WPARAM wp; LPARAM lp; };
std::mutex DeferredMutex;
std::vector<DeferredCall> DeferredCalls;
std::atomic<int> PreloadBlockMs{0};
std::atomic<int> PreloadInPass{0};
std::atomic<int> PreloadAfterPause{0};     // passes begun after PauseRamPreloadThread returned
std::atomic<int> PauseReturned{0};

// The suspend window: when armed for a thread, that thread's next
// self-suspend signals WindowOpen and lingers, so the test's wake-up lands
// exactly between its decision to suspend and the wait.
std::atomic<int> WindowArmed{-1};
HANDLE WindowOpen = CreateEventA(nullptr, FALSE, FALSE, nullptr);
void Arm(WorkerThreadId id) {
  ResetEvent(WindowOpen);
  WindowArmed.store(id);
}
bool WaitWindow() { return WaitForSingleObject(WindowOpen, 30000) == WAIT_OBJECT_0; }

// The held pass: when armed for a thread, that thread's next pass signals
// PassHeld and waits for PassGo. Its next self-suspend then waits for
// StopReturned and notes whether a wake-up was already pending on it (one
// it would wake at once to, with no resume after the suspend request).
std::atomic<int> HoldArmed{-1};
std::atomic<int> HeldThread{-1};
std::atomic<int> WakePendingAtSuspend{-1};
HANDLE PassHeld = CreateEventA(nullptr, FALSE, FALSE, nullptr);
HANDLE PassGo = CreateEventA(nullptr, TRUE, FALSE, nullptr);
HANDLE StopReturned = CreateEventA(nullptr, TRUE, FALSE, nullptr);

// The held wake-up: when armed for a thread and a hook point (woken, or
// suspending), that thread signals WakeHeld there and waits for WakeGo.
// While CountingAfterStop is set, the passes begun are also counted apart.
std::atomic<int> WakeHoldThread{-1};
std::atomic<UINT> WakeHoldPoint{0};
HANDLE WakeHeld = CreateEventA(nullptr, FALSE, FALSE, nullptr);
HANDLE WakeGo = CreateEventA(nullptr, TRUE, FALSE, nullptr);
std::atomic<int> CountingAfterStop{0};
std::atomic<int> PassesAfterStop[kWorkerThreadCount];

void HoldWakeAt(WorkerThreadId id, UINT point) {
  if (WakeHoldPoint.load() != point) return;
  int want = id;
  if (WakeHoldThread.compare_exchange_strong(want, -1)) {
    SetEvent(WakeHeld);
    WaitForSingleObject(WakeGo, 30000);
  }
}

void Hook(WorkerThreadId id, UINT message, WPARAM wp, LPARAM lp) {
  if (message == kWorkerHookPausedPass) {
    PausedPasses[id].fetch_add(1);
    return;
  }
  if (message == kWorkerHookWoken) {
    HoldWakeAt(id, message);
    return;
  }
  if (message == kWorkerHookSuspending) {
    Suspends[id].fetch_add(1);
    HoldWakeAt(id, message);
    int held = id;
    if (HeldThread.compare_exchange_strong(held, -1)) {
      WaitForSingleObject(StopReturned, 30000);
      HANDLE wake = WorkerThreads[id].wake;
      const bool pending = WaitForSingleObject(wake, 0) == WAIT_OBJECT_0;
      if (pending) SetEvent(wake);   // put back: the probe changes nothing
      WakePendingAtSuspend.store(pending ? 1 : 0);
    }
    int want = id;
    if (WindowArmed.compare_exchange_strong(want, -1)) {
      SetEvent(WindowOpen);
      Sleep(10);
    }
    return;
  }
  Passes[id].fetch_add(1);
  if (CountingAfterStop.load()) PassesAfterStop[id].fetch_add(1);
  int hold = id;
  if (HoldArmed.compare_exchange_strong(hold, -1)) {
    HeldThread.store(id);
    SetEvent(PassHeld);
    WaitForSingleObject(PassGo, 30000);
  }
  if (id == kDeferredWorkThread) {
    std::lock_guard<std::mutex> g(DeferredMutex);
    DeferredCalls.push_back({message, wp, lp});
  }
  if (id == kRamPreloadThread) {
    if (PauseReturned.load()) PreloadAfterPause.fetch_add(1);
    PreloadInPass.store(1);
    if (int ms = PreloadBlockMs.load()) Sleep(ms);
    PreloadInPass.store(0);
  }
}

int Count(WorkerThreadId id) { return Passes[id].load(); }
int PausedCount(WorkerThreadId id) { return PausedPasses[id].load(); }
int SuspendCount(WorkerThreadId id) { return Suspends[id].load(); }

// Waits up to ms for the condition; true when it held. The bound only stops a
// broken run: a loaded machine makes a passing one slower, never a failure.
// The thread waited for has usually just been woken: the wait gives up the
// processor a thousand times before it sleeps, a sleep costing a millisecond
// or two each time.
template <class F> bool WaitFor(F cond, int ms = 30000) {
  int round = 0;
  for (DWORD start = GetTickCount(); !cond(); ++round) {
    if (GetTickCount() - start > static_cast<DWORD>(ms)) return false;
    if (round < 1000) SwitchToThread();
    else Sleep(1);
  }
  return true;
}

bool ThreadAlive(DWORD id) {
  HANDLE h = OpenThread(SYNCHRONIZE, FALSE, id);
  if (!h) return false;
  bool alive = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  CloseHandle(h);
  return alive;
}

void ResetShared() {
  for (auto& p : Passes) p.store(0);
  for (auto& p : PausedPasses) p.store(0);
  for (auto& p : Suspends) p.store(0);
  {
    std::lock_guard<std::mutex> g(DeferredMutex);
    DeferredCalls.clear();
  }
  GlobalPauseFlag.store(false);
  CurrentEngineState.store(kEngineIdle);
  PendingEngineStopReason.store(kStopNone);
  WaveEventWriteIndex.store(0);
  WaveEventReadIndex.store(0);
  Working.peakDataInRam = 0;
  Working.regionAudioInRam = 0;
  PreloadBlockMs.store(0);
  PreloadAfterPause.store(0);
  PauseReturned.store(0);
  WindowArmed.store(-1);
  HoldArmed.store(-1);
  HeldThread.store(-1);
  WakePendingAtSuspend.store(-1);
  ResetEvent(PassHeld);
  ResetEvent(PassGo);
  ResetEvent(StopReturned);
  WakeHoldThread.store(-1);
  WakeHoldPoint.store(0);
  CountingAfterStop.store(0);
  for (auto& p : PassesAfterStop) p.store(0);
  ResetEvent(WakeHeld);
  ResetEvent(WakeGo);
}

class WorkerThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetShared();
    WorkerPassHook = Hook;
    ASSERT_EQ(CreateWorkerThreads(), kStartupOk);
  }
  void TearDown() override {
    GlobalPauseFlag.store(false);
    CurrentEngineState.store(kEngineIdle);
    StopWorkerThreads();
    WorkerPassHook = nullptr;
    if (window) DestroyWindow(window);
    Shell.mainWindow = nullptr;
  }
  // A window of the test thread standing in for the main window.
  void MakeMainWindow() {
    window = CreateWindowExA(0, "STATIC", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    Shell.mainWindow = window;
  }
  int TakeEngineStoppedMessages() {
    MSG m;
    int n = 0;
    while (PeekMessageA(&m, window, 1024, 1024, PM_REMOVE)) ++n;
    return n;
  }
  HWND window = nullptr;
};

TEST_F(WorkerThreadsTest, ThreadsHaveTheirPrioritiesAndTheFirstCpu) {
  struct { WorkerThreadId id; int priority; } table[] = {
      {kDragFollowThread, THREAD_PRIORITY_NORMAL}, {kBlinkThread, THREAD_PRIORITY_NORMAL},
      {kMmeBufferServiceThread, THREAD_PRIORITY_TIME_CRITICAL}, {kAsioBufferServiceThread, THREAD_PRIORITY_TIME_CRITICAL},
      {kMixEngineThread, THREAD_PRIORITY_TIME_CRITICAL}, {kInputCaptureThread, THREAD_PRIORITY_HIGHEST},
      {kDiskIoThread, THREAD_PRIORITY_NORMAL}, {kTransportClockThread, THREAD_PRIORITY_TIME_CRITICAL},
      {kPlayDisplayThread, THREAD_PRIORITY_HIGHEST}, {kMeterDisplayThread, THREAD_PRIORITY_ABOVE_NORMAL},
      {kDeferredWorkThread, THREAD_PRIORITY_NORMAL}, {kRamPreloadThread, THREAD_PRIORITY_BELOW_NORMAL},
      {kMidiControlInThread, THREAD_PRIORITY_HIGHEST}, {kSyncInThread, THREAD_PRIORITY_TIME_CRITICAL},
      {kMtcOutThread, THREAD_PRIORITY_TIME_CRITICAL}, {kSyncWatchdogThread, THREAD_PRIORITY_NORMAL},
  };
  for (auto& row : table) {
    ASSERT_TRUE(WorkerThreads[row.id].handle) << WorkerThreadSpecs[row.id].name;
    EXPECT_EQ(GetThreadPriority(WorkerThreads[row.id].handle), row.priority) << WorkerThreadSpecs[row.id].name;
  }
  DWORD_PTR mask = WorkerControl.processAffinityMask;
  if ((mask & (mask - 1)) != 0) {
    DWORD_PTR first = mask & (~mask + 1);
    // SetThreadAffinityMask answers the mask the thread had.
    for (WorkerThread& t : WorkerThreads) EXPECT_EQ(SetThreadAffinityMask(t.handle, first), first);
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), first), first);
  }
  for (int i = 0; i < kSharedLockCount; ++i) {
    ASSERT_TRUE(TryEnterCriticalSection(SharedLocks[i])) << i;
    LeaveCriticalSection(SharedLocks[i]);
  }
  EXPECT_EQ(SharedLocks[0], &WaveEventRingLock);
  EXPECT_EQ(SharedLocks[12], &EdlLock);
  EXPECT_EQ(SharedLocks[17], &TimeReadoutLock);
}

TEST_F(WorkerThreadsTest, PrimingMakesOnePassEachReportsTheStopOnceAndLeavesAllSuspended) {
  MakeMainWindow();
  PrimeWorkerThreads();
  EXPECT_EQ(PendingEngineStopReason.load(), 0);
  EXPECT_EQ(EngineHoldFlag.load(), 0);
  EXPECT_EQ(Count(kMmeBufferServiceThread), 0);   // empty ring: nothing handled
  EXPECT_TRUE(WaitFor([] { return Count(kAsioBufferServiceThread) == 1 && Count(kMidiControlInThread) == 1; }));
  for (WorkerThreadId id : {kMmeBufferServiceThread, kAsioBufferServiceThread, kMidiControlInThread, kMixEngineThread,
                            kInputCaptureThread, kTransportClockThread, kPlayDisplayThread, kMeterDisplayThread,
                            kDiskIoThread, kDragFollowThread, kMtcOutThread, kBlinkThread, kSyncInThread,
                            kSyncWatchdogThread, kRamPreloadThread})
    EXPECT_TRUE(WaitFor([id] { return WorkerThreads[id].suspended.load() == 1; })) << WorkerThreadSpecs[id].name;
  // The held passes did no work; the mix engine reported the priming stop once.
  EXPECT_EQ(Count(kTransportClockThread), 0);
  EXPECT_EQ(Count(kMixEngineThread), 0);
  EXPECT_EQ(TakeEngineStoppedMessages(), 1);
  EXPECT_TRUE(PlayDisplayDcs.main && PlayDisplayDcs.memory);
  EXPECT_TRUE(MeterDisplayDcs.main && MeterDisplayDcs.memory);
}

TEST(WorkerThreadsLifecycle, CreatePrimeStopCyclesLeaveNoThreadRunningAndEndPromptly) {
  ResetShared();
  WorkerPassHook = Hook;
  for (int cycle = 0; cycle < 3; ++cycle) {
    ASSERT_EQ(CreateWorkerThreads(), kStartupOk);
    PrimeWorkerThreads();
    CurrentEngineState.store(kEngineMtPlay);
    ResumeTransportThreads();
    StartBlinkingIndicator();
    ASSERT_TRUE(WaitFor([] { return Count(kTransportClockThread) > 0; }));
    DWORD ids[kWorkerThreadCount];
    for (int i = 0; i < kWorkerThreadCount; ++i) ids[i] = WorkerThreads[i].id;
    // Stopped straight from a run, with no suspend first: every thread is
    // woken to end, so the stop returns whatever state it was left in. A
    // thread the stop never wakes (or one that waits for something else)
    // keeps it polling for good; the bound only stops such a broken run.
    std::atomic<bool> stopped{false};
    std::thread stopper([&stopped] {
      StopWorkerThreads();
      stopped.store(true);
    });
    if (!WaitFor([&stopped] { return stopped.load(); }, 120000)) {
      stopper.detach();
      FAIL() << "cycle " << cycle << ": StopWorkerThreads did not return: a worker thread does not end";
    }
    stopper.join();
    for (int i = 0; i < kWorkerThreadCount; ++i) {
      EXPECT_FALSE(ThreadAlive(ids[i])) << WorkerThreadSpecs[i].name;
      EXPECT_EQ(WorkerThreads[i].handle, nullptr);
    }
    EXPECT_EQ(WorkerControl.locksCreated, 0);
    CurrentEngineState.store(kEngineIdle);
  }
  StopWorkerThreads();   // a second stop does nothing
  WorkerPassHook = nullptr;
}

// Failure injection: the n-th call of a platform function fails.
std::atomic<int> CallsLeft{-1};
std::vector<DWORD> CreatedIds;
bool ConsumeCall() { return CallsLeft.fetch_sub(1) != 0; }
HANDLE WINAPI FailingCreateThread(LPSECURITY_ATTRIBUTES a, SIZE_T s, LPTHREAD_START_ROUTINE f, LPVOID p, DWORD fl, LPDWORD id) {
  if (!ConsumeCall()) return nullptr;
  HANDLE h = CreateThread(a, s, f, p, fl, id);
  if (h) CreatedIds.push_back(*id);
  return h;
}
HANDLE WINAPI RecordingCreateThread(LPSECURITY_ATTRIBUTES a, SIZE_T s, LPTHREAD_START_ROUTINE f, LPVOID p, DWORD fl, LPDWORD id) {
  HANDLE h = CreateThread(a, s, f, p, fl, id);
  if (h) CreatedIds.push_back(*id);
  return h;
}
BOOL WINAPI FailingInitLock(LPCRITICAL_SECTION cs, DWORD spin) {
  return ConsumeCall() ? InitializeCriticalSectionAndSpinCount(cs, spin) : FALSE;
}
HANDLE WINAPI FailingCreateEvent(LPSECURITY_ATTRIBUTES a, BOOL manual, BOOL initial, LPCSTR name) {
  return ConsumeCall() ? CreateEventA(a, manual, initial, name) : nullptr;
}

TEST(WorkerThreadsLifecycle, AFailedCreationIsTheMemoryErrorAndStopCleansUpTheHalfMadeStart) {
  struct { const char* what; int failAt; } cases[] = {
      {"thread", 0}, {"thread", 4}, {"thread", 10}, {"thread", 15},
      {"lock", 0}, {"lock", 7}, {"lock", 17},
      {"event", 0}, {"event", 1}, {"event", 11}, {"event", 16},
  };
  ResetShared();
  WorkerPassHook = nullptr;
  const WorkerPlatformTable real = WorkerPlatform;
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.failAt));
    CreatedIds.clear();
    CallsLeft.store(c.failAt);
    WorkerPlatform = real;
    std::string what = c.what;
    WorkerPlatform.createThread = what == "thread" ? FailingCreateThread : RecordingCreateThread;
    if (what == "lock") WorkerPlatform.initCriticalSection = FailingInitLock;
    if (what == "event") WorkerPlatform.createEvent = FailingCreateEvent;
    EXPECT_EQ(CreateWorkerThreads(), kStartupMemory);
    StopWorkerThreads();
    for (DWORD id : CreatedIds) EXPECT_FALSE(ThreadAlive(id));
    EXPECT_EQ(WorkerControl.locksCreated, 0);
    for (WorkerThread& t : WorkerThreads) EXPECT_EQ(t.handle, nullptr);
  }
  WorkerPlatform = real;
  ASSERT_EQ(CreateWorkerThreads(), kStartupOk);
  StopWorkerThreads();
}

TEST_F(WorkerThreadsTest, AWaveEventRacedAgainstTheBufferServiceSuspendingIsNeverLost) {
  PrimeWorkerThreads();
  const int kEvents = 3000;
  for (int i = 0; i < kEvents; ++i) {
    // As WaveDeviceCallback: store the entry, advance the write index, resume.
    uint32_t w = WaveEventWriteIndex.load();
    WaveEventRing[w] = {nullptr, WOM_DONE, 0, static_cast<DWORD_PTR>(i + 1), 0};
    WaveEventWriteIndex.store((w + 1) & (kWaveEventRingSize - 1));
    ResumeWorkerThread(kMmeBufferServiceThread);
    ASSERT_TRUE(WaitFor([i] { return Count(kMmeBufferServiceThread) == i + 1; })) << "event " << i << " lost";
  }
  EXPECT_EQ(WaveEventReadIndex.load(), WaveEventWriteIndex.load());
}

TEST_F(WorkerThreadsTest, ARunRestartedAtOnceAfterItsStopAlwaysResumesTheTransportThreads) {
  PrimeWorkerThreads();
  CurrentEngineState.store(kEngineMtPlay);
  for (int i = 0; i < 200; ++i) {
    int clock = Count(kTransportClockThread), disk = Count(kDiskIoThread);
    ResumeTransportThreads();
    ASSERT_TRUE(WaitFor([&] { return Count(kTransportClockThread) > clock && Count(kDiskIoThread) > disk; }))
        << "run " << i << " did not resume";
    SuspendTransportThreads();
  }
  for (WorkerThreadId id : {kTransportClockThread, kPlayDisplayThread, kMeterDisplayThread, kDiskIoThread})
    EXPECT_TRUE(WaitFor([id] { return WorkerThreads[id].suspended.load() == 1; })) << WorkerThreadSpecs[id].name;
  // After the suspend the clock does no further passes.
  int clock = Count(kTransportClockThread);
  Sleep(30);
  EXPECT_EQ(Count(kTransportClockThread), clock);
}

// A run stopped and the next started at once while the disk thread was
// still in a pass of the first (the stop had found it not yet busy): the
// next run's resume reached it inside that pass. When that run stops, the
// thread must stay suspended: woken at once by the older resume, it ran on
// busy with its request taken, and the stop waited for it forever.
TEST_F(WorkerThreadsTest, AResumeThatReachedAPassIsTakenBackByTheStopAfterIt) {
  PrimeWorkerThreads();
  CurrentEngineState.store(kEngineMtPlay);
  HoldArmed.store(kDiskIoThread);
  ResumeTransportThreads();
  ASSERT_EQ(WaitForSingleObject(PassHeld, 30000), WAIT_OBJECT_0) << "the disk thread made no pass";
  ResumeTransportThreads();   // the next run, the disk thread inside its pass
  std::thread release([] {    // the pass ends once the stop has asked for the suspend
    WaitFor([] { return WorkerThreads[kDiskIoThread].suspendRequest.load() == 1; });
    SetEvent(PassGo);
  });
  SuspendTransportThreads();
  SetEvent(StopReturned);
  release.join();
  ASSERT_TRUE(WaitFor([] { return WakePendingAtSuspend.load() >= 0; })) << "the disk thread did not suspend";
  EXPECT_EQ(WakePendingAtSuspend.load(), 0)
      << "the disk thread suspended with the earlier resume still pending: it wakes at once and runs on";
  EXPECT_TRUE(WaitFor([] { return WorkerThreads[kDiskIoThread].suspended.load() == 1; }));
  CurrentEngineState.store(kEngineIdle);
}

// A run stopped while a transport thread was woken but had not yet begun
// its pass: the stop found it idle and returned, and the thread must then
// make no pass beside the stop's own work (a record stop writes the takes'
// last data itself; a disk pass at the same time writes the same takes).
// Two ways there: the thread just woken by the run's resume, and a stop,
// start and stop in a row, the start's wake still pending on the thread as
// it goes to sleep after the first stop. A thread held at either point is
// in no pass, so the stop does not wait for it.
TEST_F(WorkerThreadsTest, NoTransportPassBeginsOnceTheStopHasReturned) {
  PrimeWorkerThreads();
  CurrentEngineState.store(kEngineRecord);
  const WorkerThreadId stopWaitsFor[] = {kTransportClockThread, kPlayDisplayThread, kMeterDisplayThread, kDiskIoThread};
  struct { UINT point; const char* how; } cases[] = {
      {kWorkerHookWoken, "the disk thread just woken by the run's resume"},
      {kWorkerHookSuspending, "the next run's wake pending on the disk thread as it suspends"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.how);
    ResetEvent(WakeGo);
    WakeHoldPoint.store(c.point);
    WakeHoldThread.store(kDiskIoThread);
    if (c.point == kWorkerHookSuspending) {   // the earlier run, stopped
      ResumeTransportThreads();
      SuspendTransportThreads();
      ASSERT_EQ(WaitForSingleObject(WakeHeld, 30000), WAIT_OBJECT_0) << "the disk thread did not suspend";
      ResumeTransportThreads();
    } else {
      ResumeTransportThreads();
      ASSERT_EQ(WaitForSingleObject(WakeHeld, 30000), WAIT_OBJECT_0) << "the disk thread was not woken";
    }
    SuspendTransportThreads();
    for (auto& p : PassesAfterStop) p.store(0);
    CountingAfterStop.store(1);
    const int suspends = SuspendCount(kDiskIoThread);
    SetEvent(WakeGo);
    ASSERT_TRUE(WaitFor([suspends] {
      return SuspendCount(kDiskIoThread) > suspends && WorkerThreads[kDiskIoThread].suspended.load() == 1;
    })) << "the disk thread did not suspend after the stop";
    for (WorkerThreadId id : stopWaitsFor)
      EXPECT_EQ(PassesAfterStop[id].load(), 0) << WorkerThreadSpecs[id].name << " made a pass after the stop returned";
    CountingAfterStop.store(0);
  }
  // With every thread stopped a further stop returns, and the next run
  // still gets its passes.
  auto stopped = std::make_shared<std::atomic<bool>>(false);
  std::thread stopper([stopped] {
    SuspendTransportThreads();
    stopped->store(true);
  });
  if (!WaitFor([stopped] { return stopped->load(); })) {
    stopper.detach();
    FAIL() << "a stop with the transport threads stopped did not return";
  }
  stopper.join();
  const int disk = Count(kDiskIoThread), clock = Count(kTransportClockThread);
  ResumeTransportThreads();
  EXPECT_TRUE(WaitFor([disk, clock] { return Count(kDiskIoThread) > disk && Count(kTransportClockThread) > clock; }))
      << "the run after the stop made no passes";
  SuspendTransportThreads();
  CurrentEngineState.store(kEngineIdle);
}

TEST_F(WorkerThreadsTest, ADragStartedJustAsTheLastOneEndsKeepsTheDragThreadRunning) {
  PrimeWorkerThreads();
  for (int i = 0; i < 15; ++i) {
    ResumeWorkerThread(kDragFollowThread);
    int n = Count(kDragFollowThread);
    ASSERT_TRUE(WaitFor([n] { return Count(kDragFollowThread) > n; }));
    RequestWorkerThreadSuspend(kDragFollowThread);   // end of one drag...
    ResumeWorkerThread(kDragFollowThread);           // ...and the next begins at once
    n = Count(kDragFollowThread);
    ASSERT_TRUE(WaitFor([n] { return Count(kDragFollowThread) > n + 1; })) << "drag " << i;
    RequestWorkerThreadSuspend(kDragFollowThread);
    ASSERT_TRUE(WaitFor([] { return WorkerThreads[kDragFollowThread].suspended.load() == 1; }));
  }
}

TEST_F(WorkerThreadsTest, BlinkThreadRunsWhileAnyIndicatorBlinksAndStopsPhaseOffAfterTheLast) {
  PrimeWorkerThreads();
  StartBlinkingIndicator();
  StartBlinkingIndicator();   // does not resume again
  ASSERT_TRUE(WaitFor([] { return Count(kBlinkThread) >= 2; }));
  StopBlinkingIndicator();
  int n = Count(kBlinkThread);
  ASSERT_TRUE(WaitFor([n] { return Count(kBlinkThread) >= n + 2; }));   // still blinking
  StopBlinkingIndicator();
  ASSERT_TRUE(WaitFor([] { return WorkerThreads[kBlinkThread].suspended.load() == 1; }));
  EXPECT_EQ(BlinkPhase.load(), 0);
  // A new indicator racing the thread's decision to stop still gets it going.
  for (int i = 0; i < 5; ++i) {
    StartBlinkingIndicator();
    n = Count(kBlinkThread);
    ASSERT_TRUE(WaitFor([n] { return Count(kBlinkThread) > n; }));
    StopBlinkingIndicator();
    StartBlinkingIndicator();
    n = Count(kBlinkThread);
    ASSERT_TRUE(WaitFor([n] { return Count(kBlinkThread) > n + 1; })) << "cycle " << i;
    StopBlinkingIndicator();
    ASSERT_TRUE(WaitFor([] { return WorkerThreads[kBlinkThread].suspended.load() == 1; }));
  }
  StopBlinkingIndicator();   // never below zero
  EXPECT_EQ(BlinkIndicatorCount.load(), 0);
}

TEST_F(WorkerThreadsTest, AWakeUpArrivingAsAThreadSuspendsItselfIsKept) {
  PrimeWorkerThreads();
  auto passed = [](WorkerThreadId id, int before) { return WaitFor([=] { return Count(id) > before; }); };
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    // The buffer service finds the ring empty; the callback writes and resumes.
    int n = Count(kMmeBufferServiceThread);
    Arm(kMmeBufferServiceThread);
    uint32_t w = WaveEventWriteIndex.load();
    WaveEventRing[w] = {nullptr, WOM_DONE, 0, 1, 0};
    WaveEventWriteIndex.store((w + 1) & (kWaveEventRingSize - 1));
    ResumeWorkerThread(kMmeBufferServiceThread);
    ASSERT_TRUE(WaitWindow());
    w = WaveEventWriteIndex.load();
    WaveEventRing[w] = {nullptr, WOM_DONE, 0, 2, 0};
    WaveEventWriteIndex.store((w + 1) & (kWaveEventRingSize - 1));
    ResumeWorkerThread(kMmeBufferServiceThread);
    ASSERT_TRUE(WaitFor([n] { return Count(kMmeBufferServiceThread) == n + 2; })) << "wave event lost";

    // The mix engine goes idle; a buffer-done resumes it.
    CurrentEngineState.store(kEngineMtPlay);
    n = Count(kMixEngineThread);
    Arm(kMixEngineThread);
    ResumeWorkerThread(kMixEngineThread);
    ASSERT_TRUE(WaitWindow());
    n = Count(kMixEngineThread);
    ResumeWorkerThread(kMixEngineThread);
    ASSERT_TRUE(passed(kMixEngineThread, n)) << "mix engine stalled";
    CurrentEngineState.store(kEngineIdle);

    // A run stops and the next one starts at once (a follow-up action).
    CurrentEngineState.store(kEngineMtPlay);
    Arm(kTransportClockThread);
    ResumeTransportThreads();
    SuspendTransportThreads();
    ASSERT_TRUE(WaitWindow());
    n = Count(kTransportClockThread);
    ResumeTransportThreads();
    ASSERT_TRUE(passed(kTransportClockThread, n)) << "transport clock stalled";
    SuspendTransportThreads();
    CurrentEngineState.store(kEngineIdle);

    // One drag ends and the next begins.
    Arm(kDragFollowThread);
    ResumeWorkerThread(kDragFollowThread);
    RequestWorkerThreadSuspend(kDragFollowThread);
    ASSERT_TRUE(WaitWindow());
    n = Count(kDragFollowThread);
    ResumeWorkerThread(kDragFollowThread);
    ASSERT_TRUE(passed(kDragFollowThread, n)) << "drag follower stalled";
    RequestWorkerThreadSuspend(kDragFollowThread);

    // The RAM preload suspends on a pause; the resume comes at once.
    Working.peakDataInRam = 1;
    ResumeRamPreloadThread();
    Arm(kRamPreloadThread);
    PauseRamPreloadThread();
    ASSERT_TRUE(WaitWindow());
    n = Count(kRamPreloadThread);
    ResumeRamPreloadThread();
    ASSERT_TRUE(passed(kRamPreloadThread, n)) << "RAM preload stalled";
    PauseRamPreloadThread();
  }
  // The last blinking indicator stops and a new one starts.
  for (int i = 0; i < 3; ++i) {
    StartBlinkingIndicator();
    Arm(kBlinkThread);
    StopBlinkingIndicator();
    ASSERT_TRUE(WaitWindow());
    int n = Count(kBlinkThread);
    StartBlinkingIndicator();
    ASSERT_TRUE(WaitFor([n] { return Count(kBlinkThread) > n + 1; })) << "blink thread stalled";
    StopBlinkingIndicator();
  }
}

TEST_F(WorkerThreadsTest, TheGlobalPauseIdlesEveryWorkerButTheBufferServices) {
  PrimeWorkerThreads();
  Working.peakDataInRam = 1;
  ResumeRamPreloadThread();
  CurrentEngineState.store(kEngineSrp);   // every transport thread has work
  ResumeTransportThreads();
  StartBlinkingIndicator();
  ResumeWorkerThread(kDragFollowThread);
  ResumeWorkerThread(kSyncWatchdogThread);
  const WorkerThreadId periodic[] = {kTransportClockThread, kPlayDisplayThread, kMeterDisplayThread, kDiskIoThread,
                                     kInputCaptureThread, kBlinkThread, kDragFollowThread, kRamPreloadThread,
                                     kSyncWatchdogThread};
  for (WorkerThreadId id : periodic) ASSERT_TRUE(WaitFor([id] { return Count(id) > 0; })) << WorkerThreadSpecs[id].name;

  int paused[kWorkerThreadCount];
  for (int i = 0; i < kWorkerThreadCount; ++i) paused[i] = PausedCount(static_cast<WorkerThreadId>(i));
  GlobalPauseFlag.store(true);
  // Every loop goes round its paused branch once, or has suspended itself: a
  // pass begun before the pause has ended by then, and none starts after it.
  for (WorkerThreadId id : periodic)
    ASSERT_TRUE(WaitFor([id, &paused] {
      return PausedCount(id) > paused[id] || WorkerThreads[id].suspended.load() == 1;
    }, 30000)) << WorkerThreadSpecs[id].name;
  int before[kWorkerThreadCount];
  for (int i = 0; i < kWorkerThreadCount; ++i) before[i] = Count(static_cast<WorkerThreadId>(i));
  for (int i = 0; i < kWorkerThreadCount; ++i) paused[i] = PausedCount(static_cast<WorkerThreadId>(i));
  ResumeWorkerThread(kMixEngineThread);
  ResumeWorkerThread(kMidiControlInThread);
  ResumeWorkerThread(kSyncInThread);
  PostDeferredWorkMessage(kDeferredControllerOut, 1, 2);
  ResumeWorkerThread(kAsioBufferServiceThread);
  WaveEventRing[0] = {nullptr, WOM_DONE, 0, 1, 0};
  WaveEventWriteIndex.store(1);
  ResumeWorkerThread(kMmeBufferServiceThread);
  // The woken threads and the deferred message go through the paused branch;
  // the buffer services do their one piece of work.
  for (WorkerThreadId id : {kMixEngineThread, kMidiControlInThread, kSyncInThread, kDeferredWorkThread})
    EXPECT_TRUE(WaitFor([id, &paused] { return PausedCount(id) > paused[id]; }, 30000)) << WorkerThreadSpecs[id].name;
  EXPECT_TRUE(WaitFor([&before] {
    return Count(kAsioBufferServiceThread) > before[kAsioBufferServiceThread] &&
           Count(kMmeBufferServiceThread) > before[kMmeBufferServiceThread];
  }, 30000));
  for (int i = 0; i < kWorkerThreadCount; ++i) {
    if (i == kAsioBufferServiceThread || i == kMmeBufferServiceThread) continue;
    EXPECT_EQ(Count(static_cast<WorkerThreadId>(i)), before[i]) << WorkerThreadSpecs[i].name << " worked while paused";
  }
  EXPECT_EQ(Count(kAsioBufferServiceThread), before[kAsioBufferServiceThread] + 1);
  EXPECT_EQ(Count(kMmeBufferServiceThread), before[kMmeBufferServiceThread] + 1);
  // The threads kept their state: the periodic ones go on when the pause ends.
  GlobalPauseFlag.store(false);
  for (WorkerThreadId id : {kTransportClockThread, kDiskIoThread, kMeterDisplayThread})
    EXPECT_TRUE(WaitFor([id, &before] { return Count(id) > before[id]; })) << WorkerThreadSpecs[id].name;
  SuspendTransportThreads();
}

TEST_F(WorkerThreadsTest, DeferredWorkThreadHandlesItsMessagesInOrder) {
  const UINT kinds[] = {kDeferredRedrawMt, kDeferredRefreshFullMixer, kDeferredControllerOut, kDeferredRefreshZoomMixer,
                        kDeferredRedrawSoundFile};
  const int kMessages = 1000;
  std::vector<DeferredCall> sent;
  for (int i = 0; i < kMessages; ++i) {
    DeferredCall c = {kinds[i % 5], static_cast<WPARAM>(i), static_cast<LPARAM>(i * 3)};
    ASSERT_TRUE(PostDeferredWorkMessage(c.message, c.wp, c.lp));
    sent.push_back(c);
  }
  ASSERT_TRUE(WaitFor([] {
    std::lock_guard<std::mutex> g(DeferredMutex);
    return DeferredCalls.size() >= static_cast<size_t>(kMessages);
  }));
  std::lock_guard<std::mutex> g(DeferredMutex);
  ASSERT_EQ(DeferredCalls.size(), sent.size());
  for (int i = 0; i < kMessages; ++i) {
    EXPECT_EQ(DeferredCalls[i].message, sent[i].message) << i;
    EXPECT_EQ(DeferredCalls[i].wp, sent[i].wp) << i;
    EXPECT_EQ(DeferredCalls[i].lp, sent[i].lp) << i;
  }
}

TEST_F(WorkerThreadsTest, DeferredWorkMessagesPostedDuringThePauseAreDropped) {
  GlobalPauseFlag.store(true);
  const int dropped = PausedCount(kDeferredWorkThread);
  for (int i = 0; i < 10; ++i) PostDeferredWorkMessage(kDeferredControllerOut, i, 0);
  ASSERT_TRUE(WaitFor([dropped] { return PausedCount(kDeferredWorkThread) >= dropped + 10; }, 30000));
  GlobalPauseFlag.store(false);
  PostDeferredWorkMessage(kDeferredRefreshZoomMixer, 77, 1);
  // Handled in order: once this one is, every earlier message was taken.
  ASSERT_TRUE(WaitFor([] { return Count(kDeferredWorkThread) >= 1; }, 30000));
  std::lock_guard<std::mutex> g(DeferredMutex);
  ASSERT_EQ(DeferredCalls.size(), 1u);
  EXPECT_EQ(DeferredCalls[0].message, static_cast<UINT>(kDeferredRefreshZoomMixer));
  EXPECT_EQ(DeferredCalls[0].wp, 77u);
}

TEST_F(WorkerThreadsTest, TheMixEngineReportsAStopOnceHoweverOftenItIsWoken) {
  MakeMainWindow();
  PrimeWorkerThreads();
  TakeEngineStoppedMessages();
  CurrentEngineState.store(kEngineMtPlay);
  ResumeTransportThreads();
  ASSERT_TRUE(WaitFor([] { return Count(kMixEngineThread) > 0; }));
  PendingEngineStopReason.store(kStopPlayOverrun);
  for (int i = 0; i < 50; ++i) {   // buffer-done events still arrive before the devices stop
    ResumeWorkerThread(kMixEngineThread);
    Sleep(1);
  }
  ASSERT_TRUE(WaitFor([] { return MixEngineRunActive.load() == 0 && WorkerThreads[kMixEngineThread].suspended.load(); }));
  // One more wake, answered by a suspend: every wake before it has been taken.
  int suspends = SuspendCount(kMixEngineThread);
  ResumeWorkerThread(kMixEngineThread);
  ASSERT_TRUE(WaitFor([suspends] { return SuspendCount(kMixEngineThread) > suspends; }, 30000));
  EXPECT_EQ(TakeEngineStoppedMessages(), 1);
  SuspendTransportThreads();
  // A state with no engine work leaves it waiting instead of spinning.
  PendingEngineStopReason.store(kStopNone);
  CurrentEngineState.store(kEngineIdle);
  int n = Count(kMixEngineThread);
  suspends = SuspendCount(kMixEngineThread);
  ResumeWorkerThread(kMixEngineThread);
  ASSERT_TRUE(WaitFor([suspends] { return SuspendCount(kMixEngineThread) > suspends; }, 30000));
  EXPECT_LE(Count(kMixEngineThread), n + 1);
  EXPECT_EQ(WorkerThreads[kMixEngineThread].suspended.load(), 1);
}

TEST_F(WorkerThreadsTest, RamPreloadPausesNestAndOnlyTheLastResumeRestartsIt) {
  PrimeWorkerThreads();
  Working.peakDataInRam = 1;
  ResumeRamPreloadThread();
  ASSERT_TRUE(WaitFor([] { return Count(kRamPreloadThread) > 0; }));
  PauseRamPreloadThread();   // an operation...
  PauseRamPreloadThread();   // ...with a nested one inside
  ASSERT_TRUE(WaitFor([] { return RamPreloadState.load() == 0 && WorkerThreads[kRamPreloadThread].suspended.load(); }));
  int n = Count(kRamPreloadThread);
  ResumeRamPreloadThread();  // the nested one ends: the outer one still runs
  Sleep(80);
  EXPECT_EQ(Count(kRamPreloadThread), n);
  EXPECT_EQ(RamPreloadState.load(), 0);
  ResumeRamPreloadThread();  // the outer one ends
  EXPECT_TRUE(WaitFor([n] { return Count(kRamPreloadThread) > n; }));
  EXPECT_EQ(RamPreloadPauseDepth.load(), 0);
  ResumeRamPreloadThread();  // an unpaired resume keeps it running and the depth at 0
  EXPECT_EQ(RamPreloadPauseDepth.load(), 0);

  // A run's pause is answered by the resume after the run, however many runs followed one another.
  CurrentEngineState.store(kEngineLiveInput);
  PauseRamPreloadThread();
  CurrentEngineState.store(kEngineMtPlay);
  PauseRamPreloadThread();
  ResumeRamPreloadThread();   // nothing while the engine runs
  EXPECT_TRUE(WaitFor([] { return RamPreloadState.load() == 0; }));
  CurrentEngineState.store(kEngineIdle);
  n = Count(kRamPreloadThread);
  ResumeRamPreloadThread();
  EXPECT_TRUE(WaitFor([n] { return Count(kRamPreloadThread) > n; }));
  PauseRamPreloadThread();

  // With both preload options off a resume does nothing.
  Working.peakDataInRam = 0;
  n = Count(kRamPreloadThread);
  ResumeRamPreloadThread();
  Sleep(60);
  EXPECT_EQ(Count(kRamPreloadThread), n);
}

// The two RAM options of a loaded preferences record start the preload; the
// shut-down's switch-off keeps a later resume from restarting it.
TEST_F(WorkerThreadsTest, TheLoadedRamOptionsStartThePreloadAndTheShutDownSwitchesThemOff) {
  PrimeWorkerThreads();
  struct { int peaks, audio; bool runs; } cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {1, 1, true}};
  for (auto& c : cases) {
    SetPreferencesDefaults(&Prefs);
    Prefs.peakDataInRam = c.peaks;
    Prefs.regionAudioInRam = c.audio;
    CopyPreferencesToWorking();
    int n = Count(kRamPreloadThread);
    ResumeRamPreloadThread();
    if (c.runs) {
      EXPECT_TRUE(WaitFor([n] { return Count(kRamPreloadThread) > n; })) << c.peaks << c.audio;
    } else {
      Sleep(60);
      EXPECT_EQ(Count(kRamPreloadThread), n);
    }
    PauseRamPreloadThread();
  }
  SwitchOffRamWorkingOptions();
  EXPECT_EQ(Working.peakDataInRam, 0);
  EXPECT_EQ(Working.regionAudioInRam, 0);
  EXPECT_EQ(Prefs.peakDataInRam, 1) << "the record keeps the user's choice";
  int n = Count(kRamPreloadThread);
  ResumeRamPreloadThread();
  Sleep(60);
  EXPECT_EQ(Count(kRamPreloadThread), n);
  std::memset(&Prefs, 0, sizeof Prefs);
}

TEST_F(WorkerThreadsTest, PauseRamPreloadWaitsForAWorkingPassAndNoPassStartsAfterIt) {
  PrimeWorkerThreads();
  Working.regionAudioInRam = 1;
  // A pass in progress: the pause returns only when it has ended.
  PreloadBlockMs.store(60);
  ResumeRamPreloadThread();
  ASSERT_TRUE(WaitFor([] { return PreloadInPass.load() == 1; }));
  PauseRamPreloadThread();
  EXPECT_EQ(PreloadInPass.load(), 0);
  EXPECT_EQ(RamPreloadState.load(), 0);
  PreloadBlockMs.store(0);

  // A pause right after a resume (the thread has not started its pass yet)
  // returns at once, and the thread then suspends without working.
  for (int i = 0; i < 200; ++i) {
    PauseReturned.store(0);
    ResumeRamPreloadThread();
    if (i % 2) Sleep(0);
    PauseRamPreloadThread();
    PauseReturned.store(1);
    ASSERT_TRUE(WaitFor([] { return RamPreloadState.load() == 0 && WorkerThreads[kRamPreloadThread].suspended.load(); }));
  }
  EXPECT_EQ(PreloadAfterPause.load(), 0);
}

// The preload resumed while it works (the preload may go on between runs),
// then paused by the next run's start: the resume's wake reached the thread
// inside its pass and is still pending when it takes the pause. The pause
// returns, the thread suspends with no wake pending and makes no pass after.
TEST_F(WorkerThreadsTest, AResumeThatReachedAPreloadPassIsTakenBackByThePauseAfterIt) {
  PrimeWorkerThreads();
  Working.regionAudioInRam = 1;
  HoldArmed.store(kRamPreloadThread);
  ResumeRamPreloadThread();
  ASSERT_EQ(WaitForSingleObject(PassHeld, 30000), WAIT_OBJECT_0) << "the preload thread made no pass";
  ResumeRamPreloadThread();                  // the wake reaches the thread inside its pass
  CurrentEngineState.store(kEngineMtPlay);   // a run's start pauses the preload
  std::thread release([] {                   // the pass ends once the pause has asked
    WaitFor([] { return RamPreloadPauseRequest.load() == 1; });
    SetEvent(PassGo);
  });
  PauseRamPreloadThread();
  PauseReturned.store(1);
  SetEvent(StopReturned);
  release.join();
  ASSERT_TRUE(WaitFor([] { return WakePendingAtSuspend.load() >= 0; })) << "the preload thread did not suspend";
  EXPECT_EQ(WakePendingAtSuspend.load(), 0)
      << "the preload thread suspended with the resume still pending: it wakes at once and works on";
  EXPECT_TRUE(WaitFor([] { return WorkerThreads[kRamPreloadThread].suspended.load() == 1; }))
      << "the preload thread works on after the pause";
  EXPECT_EQ(RamPreloadState.load(), 0);
  EXPECT_EQ(PreloadAfterPause.load(), 0);
  CurrentEngineState.store(kEngineIdle);
}

BOOL WINAPI SingleCpuAffinity(HANDLE, PDWORD_PTR process, PDWORD_PTR system) {
  *process = *system = 1;
  return TRUE;
}
BOOL WINAPI FailingAffinity(HANDLE, PDWORD_PTR, PDWORD_PTR) { return FALSE; }
DWORD WINAPI IdleThread(LPVOID event) {
  WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
  return 0;
}
// The affinity a thread has (SetThreadAffinityMask answers the previous one).
DWORD_PTR AffinityOf(HANDLE thread, DWORD_PTR any) {
  DWORD_PTR previous = SetThreadAffinityMask(thread, any);
  SetThreadAffinityMask(thread, previous);
  return previous;
}

TEST(WorkerThreadsLifecycle, OnOneCpuOrAFailedQueryNoAffinityIsSet) {
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  if ((process & (process - 1)) == 0) GTEST_SKIP() << "one CPU here";
  ResetShared();
  const WorkerPlatformTable real = WorkerPlatform;
  for (auto query : {SingleCpuAffinity, FailingAffinity}) {
    // What a thread made now gets without anyone pinning it.
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE plain = CreateThread(nullptr, 0, IdleThread, stop, 0, nullptr);
    DWORD_PTR unpinned = AffinityOf(plain, process);
    SetEvent(stop);
    WaitForSingleObject(plain, INFINITE);
    CloseHandle(plain);
    CloseHandle(stop);
    WorkerPlatform.getProcessAffinityMask = query;
    ASSERT_EQ(CreateWorkerThreads(), kStartupOk);
    EXPECT_EQ(WorkerControl.processAffinityMask, 1u);
    for (WorkerThread& t : WorkerThreads) EXPECT_EQ(AffinityOf(t.handle, process), unpinned);
    StopWorkerThreads();
  }
  WorkerPlatform = real;
}

TEST(WorkerThreadsPriority, ForcingAClassTwiceReturnsToNormalAndTheMenuFollows) {
  HMENU menu = CreateMenu();
  AppendMenuA(menu, MF_STRING, 40344, "Force High Priority Class");
  AppendMenuA(menu, MF_STRING, 40345, "Force RealTime Priority Class");
  Shell.mainMenu = menu;
  Prefs.priorityClass = 32;
  auto checked = [menu](UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; };
  struct { int cls; bool force; int stored; bool high; bool realTime; } steps[] = {
      {128, false, 128, true, false},   // "Force High Priority Class"
      {128, false, 32, false, false},   // chosen again: back to normal
      {128, true, 128, true, false},    // forced (start-up, preferences)
      {128, true, 128, true, false},
      {32, false, 32, false, false},
      {999, true, 32, false, false},    // not a class: normal
  };
  for (auto& s : steps) {
    SetProcessPriorityClass(s.cls, s.force);
    EXPECT_EQ(Prefs.priorityClass, s.stored) << s.cls;
    EXPECT_EQ(checked(40344), s.high) << s.cls;
    EXPECT_EQ(checked(40345), s.realTime) << s.cls;
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(s.stored));
  }
  Shell.mainMenu = nullptr;
  DestroyMenu(menu);
}

}  // namespace
