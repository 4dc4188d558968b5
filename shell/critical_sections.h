// The 18 critical sections shared across threads and subsystems, created in
// this order at start-up by CreateWorkerThreads and deleted in the same order
// by StopWorkerThreads. Who takes each is noted beside it.
//
// Every shared lock has a rank (LockRank below, outermost first), and every
// take goes through EnterLock/LeaveLock or a LockGuard. A thread takes a lock
// only when it ranks above every lock the thread holds; taking a lock the
// thread already holds is allowed (critical sections are recursive). With
// asserts on (RelWithAsserts, Debug) each thread records what it holds and a
// take out of order, a leave of a lock not held, or an AssertLockHeld without
// the lock stops the program with the two lock names; with NDEBUG these are
// the plain Windows calls. A try-take cannot wait, so it is exempt from the
// order (it is recorded all the same).
#pragma once
#include <windows.h>
#include <cassert>

extern CRITICAL_SECTION WaveEventRingLock;     // WaveDeviceCallback writing the wave event ring
extern CRITICAL_SECTION MtDrawLock;            // MultiTrack and SoundFile window DCs, cursor line, redraw holds
extern CRITICAL_SECTION BackBufferDcLock;      // MultiTrack and SoundFile back-buffer memory DCs
extern CRITICAL_SECTION MixerMeterLock;        // mixer meters, the mixer views, F-key recall
extern CRITICAL_SECTION FxActiveListLock;      // plug-in use counts and active list, position broadcast
extern CRITICAL_SECTION FxPatchRunLock;        // patch runner, plug-in host patch changes
extern CRITICAL_SECTION SourceRefillLock;      // source refill round, take completion, SoundFile read-ahead
extern CRITICAL_SECTION TrackProcessLock;      // strip processing, track relocation, automation chase
extern CRITICAL_SECTION MixPassLock;           // one whole mix pass
extern CRITICAL_SECTION AutomationDisplayLock; // automation writers and the automation display
extern CRITICAL_SECTION DibCopyLock;           // CopyDibRect
extern CRITICAL_SECTION ScreenBlitLock;        // LockedBitBlt
extern CRITICAL_SECTION EdlLock;               // the session tables and their users
extern CRITICAL_SECTION ControllerOutLock;     // control-surface output, Control Track MIDI output
extern CRITICAL_SECTION WaveformDrawLock;      // MultiTrack waveform drawing
extern CRITICAL_SECTION BlinkLock;             // BlinkThread's redraws, the sync-wait indicator
extern CRITICAL_SECTION RecordMeterLock;       // record meters and record peak clearing
extern CRITICAL_SECTION TimeReadoutLock;       // ShowCurrentTime, ShowMarkedTime

constexpr int kSharedLockCount = 18;
// The locks in creation (and deletion) order.
extern CRITICAL_SECTION* const SharedLocks[kSharedLockCount];

// The order locks are taken in, outermost first. The refill of the play
// rings and a take's entry read the session tables under the refill lock;
// the drawing of the views holds the session tables and a back buffer while
// it reads the engine's lists; a mix pass holds the strips while it calls plug-ins; the plug-in
// calls, the meters and the blits take only the locks after theirs.
enum LockRank : int {
  kRankBlinkLock,
  kRankSourceRefillLock,
  kRankEdlLock,
  kRankBackBufferDcLock,
  kRankWaveformDrawLock,
  kRankMixPassLock,
  kRankTrackProcessLock,
  kRankAutomationDisplayLock,
  kRankMtDrawLock,
  kRankFxPatchRunLock,
  kRankTimeReadoutLock,
  kRankFxActiveListLock,
  kRankFxDispatchLock,      // plugins/plugin_dispatch.cpp
  kRankMixerMeterLock,
  kRankMixerPaintLock,      // mixer/strip_painters.cpp
  kRankRecordMeterLock,
  kRankCueTableLock,        // editing/control_track_cues.cpp
  kRankControllerOutLock,
  kRankSoundFileMeterLock,  // editing/soundfile_meters.cpp
  kRankDibCopyLock,
  kRankScreenBlitLock,
  kRankWaveEventRingLock,
  kLockRankCount
};

// Gives a lock outside the shared list its rank and name; called once, where
// the lock is initialised, before any thread takes it. A lock without a rank
// is taken and left unchecked.
void RankLock(CRITICAL_SECTION* lock, LockRank rank, const char* name);

// Whether the calling thread holds lock: Windows records the owning thread in
// the critical section while it is held.
inline bool LockHeldByThisThread(const CRITICAL_SECTION& lock) {
  return lock.RecursionCount > 0 &&
         static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(lock.OwningThread)) == GetCurrentThreadId();
}

#ifdef NDEBUG
inline void EnterLock(CRITICAL_SECTION& lock) { EnterCriticalSection(&lock); }
inline bool TryEnterLock(CRITICAL_SECTION& lock) { return TryEnterCriticalSection(&lock) != FALSE; }
inline void LeaveLock(CRITICAL_SECTION& lock) { LeaveCriticalSection(&lock); }
#define AssertLockHeld(lock) ((void)0)
#else
void EnterLock(CRITICAL_SECTION& lock);
bool TryEnterLock(CRITICAL_SECTION& lock);
void LeaveLock(CRITICAL_SECTION& lock);
void CheckLockHeld(const CRITICAL_SECTION& lock, const char* name);
// For a function whose rule is that its caller holds lock.
#define AssertLockHeld(lock) CheckLockHeld(lock, #lock)
#endif

// Holds lock for a scope.
class LockGuard {
 public:
  explicit LockGuard(CRITICAL_SECTION& lock) : lock_(lock) { EnterLock(lock_); }
  ~LockGuard() { LeaveLock(lock_); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  CRITICAL_SECTION& lock_;
};

// Where a broken lock rule is reported (asserts on only): by default the
// message goes to stderr and the program stops. A test sets its own to catch
// the report instead; it returns the one it replaces.
using LockRuleHook = void (*)(const char* message);
LockRuleHook SetLockRuleHookForTests(LockRuleHook hook);

// The user-interface thread as far as lock waits are concerned: set when the
// plug-in system loads there (0 before). A plug-in called on another thread
// with a lock held may send the host a request and wait for this thread.
extern DWORD LockWaitUiThread;
// Takes lock, checked as EnterLock. On LockWaitUiThread it keeps delivering
// messages sent to its windows while it waits (plug-in host requests from the
// lock's holder), so that a holder waiting on a request cannot hang both
// threads; posted messages stay queued. Nothing is held by the wait itself,
// so a request served meanwhile finds every list whole. Elsewhere a plain wait.
void EnterLockServingSentMessages(CRITICAL_SECTION* lock);
// Waits up to ms for handle (null: only the time) while delivering the
// messages other threads send to this thread's windows; posted messages stay
// queued. True when the wait for handle is over (signalled, or a handle that
// cannot be waited on). What a thread owning windows waits
// with when the thread it waits for may be sending to one of them.
bool WaitServingSentMessages(HANDLE handle, DWORD ms);

// The drawing locks shared with the display threads (any thread).
void EnterScreenBlitLock();
void LeaveScreenBlitLock();
void EnterDibCopyLock();
void LeaveDibCopyLock();
