// Definitions of the shared critical sections (see critical_sections.h) and
// the checker of their order. CreateWorkerThreads initialises them,
// StopWorkerThreads deletes them.
#include "shell/critical_sections.h"
#include <cstdio>
#include <cstdlib>

CRITICAL_SECTION WaveEventRingLock, MtDrawLock, BackBufferDcLock, MixerMeterLock, FxActiveListLock,
    FxPatchRunLock, SourceRefillLock, TrackProcessLock, MixPassLock, AutomationDisplayLock, DibCopyLock,
    ScreenBlitLock, EdlLock, ControllerOutLock, WaveformDrawLock, BlinkLock, RecordMeterLock, TimeReadoutLock;

CRITICAL_SECTION* const SharedLocks[kSharedLockCount] = {
    &WaveEventRingLock, &MtDrawLock, &BackBufferDcLock, &MixerMeterLock, &FxActiveListLock,
    &FxPatchRunLock, &SourceRefillLock, &TrackProcessLock, &MixPassLock, &AutomationDisplayLock,
    &DibCopyLock, &ScreenBlitLock, &EdlLock, &ControllerOutLock, &WaveformDrawLock, &BlinkLock,
    &RecordMeterLock, &TimeReadoutLock,
};

namespace {

struct RankedLock {
  const CRITICAL_SECTION* lock;
  const char* name;
};

// Indexed by rank; the shared locks are here from the start (constant
// initialisation), the others when their owners rank them.
RankedLock Ranked[kLockRankCount] = {
    {&BlinkLock, "BlinkLock"},
    {&SourceRefillLock, "SourceRefillLock"},
    {&EdlLock, "EdlLock"},
    {&BackBufferDcLock, "BackBufferDcLock"},
    {&WaveformDrawLock, "WaveformDrawLock"},
    {&MixPassLock, "MixPassLock"},
    {&TrackProcessLock, "TrackProcessLock"},
    {&AutomationDisplayLock, "AutomationDisplayLock"},
    {&MtDrawLock, "MtDrawLock"},
    {&FxPatchRunLock, "FxPatchRunLock"},
    {&TimeReadoutLock, "TimeReadoutLock"},
    {&FxActiveListLock, "FxActiveListLock"},
    {nullptr, "FxDispatchLock"},
    {&MixerMeterLock, "MixerMeterLock"},
    {nullptr, "MixerPaintLock"},
    {&RecordMeterLock, "RecordMeterLock"},
    {nullptr, "CueTableLock"},
    {&ControllerOutLock, "ControllerOutLock"},
    {nullptr, "SoundFileMeterLock"},
    {&DibCopyLock, "DibCopyLock"},
    {&ScreenBlitLock, "ScreenBlitLock"},
    {&WaveEventRingLock, "WaveEventRingLock"},
};

#ifndef NDEBUG
void ReportByDefault(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::fflush(stderr);
  assert(!"a lock rule is broken");
  std::abort();
}

LockRuleHook Report = ReportByDefault;

// Per thread, how many times it holds the lock of each rank.
thread_local int HeldDepth[kLockRankCount];

int RankOf(const CRITICAL_SECTION& lock) {
  for (int r = 0; r < kLockRankCount; r++)
    if (Ranked[r].lock == &lock) return r;
  return -1;
}

void ReportAbout(const char* what, const char* name, const char* heldName) {
  char message[200];
  if (heldName)
    std::snprintf(message, sizeof message, "Lock order: %s %s while holding %s", what, name, heldName);
  else
    std::snprintf(message, sizeof message, "Lock rule: %s %s", what, name);
  Report(message);
}

// Whether this thread holds the lock of rank h (a lock left by a plain
// LeaveCriticalSection is no longer held).
bool HoldsRank(int h) {
  if (!HeldDepth[h]) return false;
  if (!Ranked[h].lock || !LockHeldByThisThread(*Ranked[h].lock)) {
    HeldDepth[h] = 0;
    return false;
  }
  return true;
}

// The locks a mix pass holds while it calls plug-ins.
bool EngineRank(int r) {
  return r == kRankMixPassLock || r == kRankTrackProcessLock || r == kRankAutomationDisplayLock ||
         r == kRankFxPatchRunLock;
}

bool OnLockWaitUiThread() { return LockWaitUiThread && GetCurrentThreadId() == LockWaitUiThread; }

// The dispatch lock is held around every call into a plug-in, and a plug-in
// may ask the host for a service inside that call; on the user-interface
// thread the service is given there and then, with the session's and the
// displays' locks it needs. So: on every other thread the dispatch lock is
// taken under the engine's locks only, and on the user-interface thread it
// orders only the engine's locks under it (which the services only try).
void CheckDispatchLockRule(int r) {
  if (r == kRankFxDispatchLock && !OnLockWaitUiThread()) {
    for (int h = 0; h < r; h++)
      if (!EngineRank(h) && HoldsRank(h)) {
        ReportAbout("takes", Ranked[r].name, Ranked[h].name);
        return;
      }
  }
}

// The rank of lock, after the order check of a take that may wait.
int CheckTake(const CRITICAL_SECTION& lock, bool mayWait) {
  const int r = RankOf(lock);
  if (r < 0) return r;
  if (!mayWait || LockHeldByThisThread(lock)) return r;
  CheckDispatchLockRule(r);
  const bool servingInsideAPlugInCall = !EngineRank(r) && OnLockWaitUiThread();
  for (int h = kLockRankCount - 1; h > r; h--) {
    if (h == kRankFxDispatchLock && servingInsideAPlugInCall) continue;
    if (!HoldsRank(h)) continue;
    ReportAbout("takes", Ranked[r].name, Ranked[h].name);
    break;
  }
  return r;
}

void NoteTaken(int rank) {
  if (rank >= 0) HeldDepth[rank]++;
}
#endif

}  // namespace

void RankLock(CRITICAL_SECTION* lock, LockRank rank, const char* name) {
  Ranked[rank] = {lock, name};
}

#ifndef NDEBUG
void EnterLock(CRITICAL_SECTION& lock) {
  const int r = CheckTake(lock, true);
  EnterCriticalSection(&lock);
  NoteTaken(r);
}

bool TryEnterLock(CRITICAL_SECTION& lock) {
  const int r = CheckTake(lock, false);
  if (!TryEnterCriticalSection(&lock)) return false;
  NoteTaken(r);
  return true;
}

void LeaveLock(CRITICAL_SECTION& lock) {
  const int r = RankOf(lock);
  if (!LockHeldByThisThread(lock)) {
    ReportAbout("leaves a lock it does not hold:", r >= 0 ? Ranked[r].name : "a lock without a rank", nullptr);
    return;
  }
  if (r >= 0 && HeldDepth[r]) HeldDepth[r]--;
  LeaveCriticalSection(&lock);
}

void CheckLockHeld(const CRITICAL_SECTION& lock, const char* name) {
  if (!LockHeldByThisThread(lock)) ReportAbout("the caller must hold", name, nullptr);
}
#endif

LockRuleHook SetLockRuleHookForTests(LockRuleHook hook) {
#ifndef NDEBUG
  LockRuleHook old = Report;
  Report = hook ? hook : ReportByDefault;
  return old;
#else
  return hook;
#endif
}

DWORD LockWaitUiThread = 0;

bool WaitServingSentMessages(HANDLE handle, DWORD ms) {
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  const DWORD r = MsgWaitForMultipleObjects(handle ? 1 : 0, handle ? &handle : nullptr, FALSE, ms, QS_SENDMESSAGE);
  return handle && r != WAIT_TIMEOUT && r != WAIT_OBJECT_0 + 1;
}

void EnterLockServingSentMessages(CRITICAL_SECTION* lock) {
  if (!LockWaitUiThread || GetCurrentThreadId() != LockWaitUiThread) {
    EnterLock(*lock);
    return;
  }
#ifndef NDEBUG
  const int r = CheckTake(*lock, true);
#endif
  while (!TryEnterCriticalSection(lock)) WaitServingSentMessages(nullptr, 1);
#ifndef NDEBUG
  NoteTaken(r);
#endif
}

void EnterScreenBlitLock() { EnterLock(ScreenBlitLock); }
void LeaveScreenBlitLock() { LeaveLock(ScreenBlitLock); }
void EnterDibCopyLock() { EnterLock(DibCopyLock); }
void LeaveDibCopyLock() { LeaveLock(DibCopyLock); }
