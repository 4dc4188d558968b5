// Definitions of the shared critical sections (see critical_sections.h).
// CreateWorkerThreads initialises them, StopWorkerThreads deletes them.
#include "shell/critical_sections.h"

CRITICAL_SECTION WaveEventRingLock, MtDrawLock, BackBufferDcLock, MixerMeterLock, FxActiveListLock,
    FxPatchRunLock, SourceRefillLock, TrackProcessLock, MixPassLock, AutomationDisplayLock, DibCopyLock,
    ScreenBlitLock, EdlLock, ControllerOutLock, WaveformDrawLock, BlinkLock, RecordMeterLock, TimeReadoutLock;

CRITICAL_SECTION* const SharedLocks[kSharedLockCount] = {
    &WaveEventRingLock, &MtDrawLock, &BackBufferDcLock, &MixerMeterLock, &FxActiveListLock,
    &FxPatchRunLock, &SourceRefillLock, &TrackProcessLock, &MixPassLock, &AutomationDisplayLock,
    &DibCopyLock, &ScreenBlitLock, &EdlLock, &ControllerOutLock, &WaveformDrawLock, &BlinkLock,
    &RecordMeterLock, &TimeReadoutLock,
};

DWORD LockWaitUiThread = 0;

void EnterLockServingSentMessages(CRITICAL_SECTION* lock) {
  if (!LockWaitUiThread || GetCurrentThreadId() != LockWaitUiThread) {
    EnterCriticalSection(lock);
    return;
  }
  while (!TryEnterCriticalSection(lock)) {
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_SENDMESSAGE);
  }
}

void EnterScreenBlitLock() { EnterCriticalSection(&ScreenBlitLock); }
void LeaveScreenBlitLock() { LeaveCriticalSection(&ScreenBlitLock); }
void EnterDibCopyLock() { EnterCriticalSection(&DibCopyLock); }
void LeaveDibCopyLock() { LeaveCriticalSection(&DibCopyLock); }
