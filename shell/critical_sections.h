// The 18 critical sections shared across threads and subsystems, created in
// this order at start-up by CreateWorkerThreads and deleted in the same order
// by StopWorkerThreads. Who takes each is noted beside it. Inside a mix pass
// the order is MixPassLock, then TrackProcessLock, then FxPatchRunLock;
// FxActiveListLock may be taken inside TimeReadoutLock, never the reverse.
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

// The user-interface thread as far as lock waits are concerned: set when the
// plug-in system loads there (0 before). A plug-in called on another thread
// with a lock held may send the host a request and wait for this thread.
extern DWORD LockWaitUiThread;
// Takes lock. On LockWaitUiThread it keeps delivering messages sent to its
// windows while it waits (plug-in host requests from the lock's holder), so
// that a holder waiting on a request cannot hang both threads; posted
// messages stay queued. Nothing is held by the wait itself, so a request
// served meanwhile finds every list whole. Elsewhere a plain wait.
void EnterLockServingSentMessages(CRITICAL_SECTION* lock);

// The drawing locks shared with the display threads (any thread).
void EnterScreenBlitLock();
void LeaveScreenBlitLock();
void EnterDibCopyLock();
void LeaveDibCopyLock();
// Whether the calling thread holds lock: Windows records the owning thread in
// the critical section while it is held.
inline bool LockHeldByThisThread(const CRITICAL_SECTION& lock) {
  return lock.RecursionCount > 0 &&
         static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(lock.OwningThread)) == GetCurrentThreadId();
}
// For a function whose rule is that its caller holds lock: stops a build with
// asserts on (RelWithAsserts, Debug) when the caller does not; nothing otherwise.
#define AssertLockHeld(lock) assert(LockHeldByThisThread(lock) && "the caller must hold " #lock)
