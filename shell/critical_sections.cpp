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

void EnterScreenBlitLock() { EnterCriticalSection(&ScreenBlitLock); }
void LeaveScreenBlitLock() { LeaveCriticalSection(&ScreenBlitLock); }
void EnterDibCopyLock() { EnterCriticalSection(&DibCopyLock); }
void LeaveDibCopyLock() { LeaveCriticalSection(&DibCopyLock); }
