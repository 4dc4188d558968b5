// The worker threads and their control (see worker_threads.h). The thread
// loops run on their own threads; everything else here runs on the
// user-interface thread except ResumeWorkerThread and PostDeferredWorkMessage.
//
// The handshakes: a requester writes a flag, the thread reads it at the end
// of its pass. A thread that suspends itself waits on its wake event; each
// pass starts by resetting the event, so a resume that arrives during the pass
// or on the way to the wait is kept, while one left over from before the pass
// is not (the pass has already looked at what that resume was for). A suspend
// request that follows a resume supersedes it: the periodic and preload
// threads that take the request drop the older wake.
#include "shell/worker_threads.h"
#include <mmsystem.h>
#include "engine/channel_eq.h"
#include "engine/engine_state.h"
#include "shell/shell_services.h"
#include "shell/view_windows.h"
#include "shell/preferences.h"
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/processing_passes.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "session/time_displays.h"
#include "engine/ram_preload.h"
#include "engine/source_refill.h"
#include "engine/wave_devices.h"
#include "session/region_table.h"
#include "engine/audio_driver_models.h"

// Main-window message posted when a stop reason is pending.
constexpr UINT kEngineStoppedMessage = 1024;
constexpr UINT kMenuForceHighPriority = 40344;
constexpr UINT kMenuForceRealTimePriority = 40345;

WorkerThread WorkerThreads[kWorkerThreadCount];

const WorkerThreadSpec WorkerThreadSpecs[kWorkerThreadCount] = {
    {"DragFollowThread", THREAD_PRIORITY_NORMAL, 30},
    {"BlinkThread", THREAD_PRIORITY_NORMAL, 200},
    {"MmeBufferServiceThread", THREAD_PRIORITY_TIME_CRITICAL, 0},
    {"AsioBufferServiceThread", THREAD_PRIORITY_TIME_CRITICAL, 0},
    {"MixEngineThread", THREAD_PRIORITY_TIME_CRITICAL, 0},
    {"InputCaptureThread", THREAD_PRIORITY_HIGHEST, 1},
    {"DiskIoThread", THREAD_PRIORITY_NORMAL, 1},
    {"TransportClockThread", THREAD_PRIORITY_TIME_CRITICAL, 1},
    {"PlayDisplayThread", THREAD_PRIORITY_HIGHEST, 24},
    {"MeterDisplayThread", THREAD_PRIORITY_ABOVE_NORMAL, 12},
    {"DeferredWorkThread", THREAD_PRIORITY_NORMAL, 0},
    {"RamPreloadThread", THREAD_PRIORITY_BELOW_NORMAL, 20},
    {"MidiControlInThread", THREAD_PRIORITY_HIGHEST, 0},
    {"SyncInThread", THREAD_PRIORITY_TIME_CRITICAL, 0},
    {"MtcOutThread", THREAD_PRIORITY_TIME_CRITICAL, 1},
    {"SyncWatchdogThread", THREAD_PRIORITY_NORMAL, 400},
};

WorkerControlRecord WorkerControl;
std::atomic<bool> GlobalPauseFlag{false};
std::atomic<int> EngineHoldFlag{0};
std::atomic<int> MixEngineIdleRequest{0};
std::atomic<int> MixEngineRunActive{0};
std::atomic<int> DiskIoIntervalMs{1};
std::atomic<int> RamPreloadState{0};
std::atomic<int> RamPreloadPauseRequest{0};
std::atomic<int> RamPreloadPauseDepth{0};
std::atomic<int> BlinkIndicatorCount{0};
std::atomic<int> BlinkPhase{0};
PlayDisplayDcRecord PlayDisplayDcs;
MeterDisplayDcRecord MeterDisplayDcs;

WorkerPlatformTable WorkerPlatform = {CreateThread, InitializeCriticalSectionAndSpinCount, CreateEventA,
                                      GetProcessAffinityMask};
void (*volatile WorkerPassHook)(WorkerThreadId, UINT, WPARAM, LPARAM) = nullptr;

namespace {

std::atomic<int> MixStopPosted{0};    // the engine-stopped message went out for the pending reason
HANDLE DeferredQueueReady = nullptr;  // set by DeferredWorkThread once its queue exists

inline void NotePass(WorkerThreadId id, UINT message = 0, WPARAM wp = 0, LPARAM lp = 0) {
  void (*hook)(WorkerThreadId, UINT, WPARAM, LPARAM) = WorkerPassHook;
  if (hook) hook(id, message, wp, lp);
}

inline bool Paused() { return GlobalPauseFlag.load(); }
inline bool Held() { return EngineHoldFlag.load() != 0; }
inline int State() { return CurrentEngineState.load(); }
inline bool IsMtPlayState(int s) { return s == kEngineMtPlay || s == kEngineMtPlayMarked || s == kEngineMtLoopMarked; }

// The thread suspends itself until ResumeWorkerThread (or the stop) wakes it.
// A stop that arrives on the way here is not lost: the quit flag is set
// before the wake, and it is read after the pass reset the event.
void SuspendSelf(WorkerThread& t) {
  if (t.quit.load()) return;
  const WorkerThreadId id = static_cast<WorkerThreadId>(&t - WorkerThreads);
  NotePass(id, kWorkerHookSuspending);
  t.suspended.store(1);
  WaitForSingleObject(t.wake, INFINITE);
  t.suspended.store(0);
  NotePass(id, kWorkerHookWoken);
}

// Takes a suspend (or pause) request at the end of a pass. A wake still
// pending under the request came before it (a resume clears the request
// first): it is spent. Kept, it would wake the thread the moment it
// suspends, and the thread would run on with the request taken; whoever
// waits for it to suspend (a run's stop, a Play's pause of the preload)
// would wait for ever. A resume landing after the reset clears the request
// or wakes the wait.
bool TakeRequestDroppingOlderWake(WorkerThread& t, std::atomic<int>& request) {
  if (request.load()) ResetEvent(t.wake);
  return request.exchange(0) != 0;
}

// Waits the interval; a resume or the stop cuts it short.
inline void WaitInterval(WorkerThread& t, int ms) { WaitForSingleObject(t.wake, ms > 0 ? ms : 1); }

// ---- The work of each periodic thread in each EngineState ----

void DragFollowWork() {
  TrackZoomMixerVerticalScroll();
  DetectZoomMixerHorizontalDrag();
  TrackFullMixerVerticalScroll();
  DetectFullMixerHorizontalDrag();
  TrackExplodedMixerVerticalScroll();
  PumpMixerDrag();
  StepMtHorizontalDragScroll();
  StepMtVerticalDragScroll();
  DragSmpteEntryField();
}

void BlinkWork(WorkerThread& t) {
  int phase = BlinkPhase.load() ^ 1;
  BlinkPhase.store(phase);
  if (BlinkIndicatorCount.load() <= 0) t.suspendRequest.store(1);   // the last indicator has stopped
  EnterLock(BlinkLock);
  RedrawSoloIndicator(phase);
  BlinkSyncWaitIndicator(phase);
  DrawRecordButtonState(phase);
  LeaveLock(BlinkLock);
  if (t.suspendRequest.load()) BlinkPhase.store(0);
}

void TransportClockWork(int s) {
  int64_t p;
  switch (s) {
    case kEngineRecord:
    case kEngineRecordReady:
      p = ReadPlayClock();
      UpdateTavixPositionAndDrift();
      // Before the latency has passed there is no new position to announce.
      if (p >= 0 && (s == kEngineRecordReady || !RecordingInSoundFileView()))
        NotifyFxPositionChange(static_cast<SamplePosition>(p));
      break;
    case kEngineSrp:
    case kEngineMtPlay:
    case kEngineMtPlayMarked:
    case kEngineMtLoopMarked:
      p = ReadPlayClockLooping();
      UpdateTavixPositionAndDrift();
      if (p >= 0) {
        NotifyFxPositionChange(static_cast<SamplePosition>(p));
        ExecuteDueControlTrackEntries(static_cast<SamplePosition>(p));
      }
      break;
    case kEngineLiveInput:
      p = ReadPlayClockLooping();
      UpdateTavixPositionAndDrift();
      if (p >= 0) NotifyFxPositionChange(static_cast<SamplePosition>(p));
      break;
    case kEngineSfPlay:
    case kEngineSfPlayMarked:
    case kEngineSfLoopMarked:
      ReadPlayClockLooping();
      UpdateTavixPositionAndDrift();
      break;
    default:
      break;
  }
}

void PlayDisplayWork(int s) {
  switch (s) {
    case kEngineRecord:
      if (RecordingInSoundFileView()) {
        ShowSfPlayTime();
        FollowSfPlayCursor();
      } else {
        UpdateMtPlayTime();
        FollowMtPlayCursor();
      }
      if (RecordOutputsRunning()) UpdateEngineLoadDisplays();
      break;
    case kEngineRecordReady:
      if (RecordOutputsRunning()) UpdateEngineLoadDisplays();
      break;
    case kEngineSrp:
    case kEngineMtPlay:
    case kEngineMtPlayMarked:
    case kEngineMtLoopMarked:
      UpdateMtPlayTime();
      FollowMtPlayCursor();
      UpdateEngineLoadDisplays();
      break;
    case kEngineLiveInput:
      UpdateEngineLoadDisplays();
      break;
    case kEngineSfPlay:
      UpdateSfPlayTime();
      if (SoundFileFixedCursorRun) ScrollSfWithPlay();
      else FollowSfPlayCursor();
      break;
    case kEngineSfPlayMarked:
    case kEngineSfLoopMarked:
      UpdateSfPlayTime();
      FollowSfPlayCursor();
      break;
    default:
      break;
  }
}

void MeterDisplayWork(int s) {
  switch (s) {
    case kEngineRecord:
    case kEngineRecordReady:
      UpdateRecordMetersTick();
      if (RecordOutputsRunning()) UpdateMixerMetersTick();
      break;
    case kEngineSrp:
      UpdateRecordMetersTick();
      UpdateMixerMetersTick();
      UpdateAutomationDisplayDuringPlay();
      break;
    case kEngineLiveInput:
      UpdateMixerMetersTick();
      break;
    case kEngineMtPlay:
    case kEngineMtPlayMarked:
    case kEngineMtLoopMarked:
      UpdateMixerMetersTick();
      UpdateAutomationDisplayDuringPlay();
      break;
    case kEngineSfPlay:
    case kEngineSfPlayMarked:
    case kEngineSfLoopMarked:
      DrawSoundFileMeters();
      break;
    default:
      break;
  }
}

void DiskIoWork(int s) {
  switch (s) {
    case kEngineRecord:
      FlushRecordRings(-1);
      break;
    case kEngineSrp:
      RefillSourceRings(-1, 1);
      FlushRecordRings(-1);
      break;
    case kEngineMtPlay:
    case kEngineMtPlayMarked:
    case kEngineMtLoopMarked:
      RefillSourceRings(-1, 1);
      break;
    case kEngineOffline:
      RefillSourceRings(-1, 0);
      break;
    case kEngineSfPlay:
    case kEngineSfPlayMarked:
    case kEngineSfLoopMarked:
      FeedSoundFilePlayback();
      break;
    default:
      break;
  }
}

void MtcOutWork(int s) {
  bool send = s == kEngineSrp || IsMtPlayState(s) || (s == kEngineRecord && !RecordingInSoundFileView());
  if (send) SendMtcQuarterFrames(TransportPosition.load());
}

// Returns false when the state gives the mix engine nothing to do.
bool MixEngineWork(int s) {
  switch (s) {
    case kEngineRecord:
    case kEngineRecordReady:
      if (RecordOutputsRunning()) ServiceLiveOutputRing();
      else if (SoundFileMonitorOutputOn()) ServiceInputMonitorOutput();
      else MixEngineIdleRequest.store(1);
      return true;
    case kEngineSrp:
    case kEngineMtPlay:
    case kEngineMtPlayMarked:
    case kEngineMtLoopMarked:
      ServicePlayOutputRing();
      return true;
    case kEngineLiveInput:
      ServiceLiveOutputRing();
      return true;
    case kEngineSfPlay:
    case kEngineSfPlayMarked:
    case kEngineSfLoopMarked:
      ServiceSoundFilePlaybackDevice();
      return true;
    default:
      return false;
  }
}

// ---- Device contexts of the display threads ----

HDC TakeDc(HWND w) { return w ? GetDC(w) : nullptr; }
void GiveDc(HWND w, HDC& dc) {
  if (dc && w) ReleaseDC(w, dc);
  dc = nullptr;
}
void GiveMemoryDc(HDC& dc) {
  if (dc) DeleteDC(dc);
  dc = nullptr;
}

void TakePlayDisplayDcs() {
  PlayDisplayDcRecord& d = PlayDisplayDcs;
  if (!d.multiTrack) d.multiTrack = TakeDc(Views.multiTrack);
  if (!d.main) d.main = TakeDc(Shell.mainWindow);
  if (!d.memory && d.main) d.memory = CreateCompatibleDC(d.main);
}
void ReleasePlayDisplayDcs() {
  PlayDisplayDcRecord& d = PlayDisplayDcs;
  GiveMemoryDc(d.memory);
  GiveDc(Views.multiTrack, d.multiTrack);
  GiveDc(Shell.mainWindow, d.main);
}
void TakeMeterDisplayDcs() {
  MeterDisplayDcRecord& d = MeterDisplayDcs;
  if (!d.fullMixer) d.fullMixer = TakeDc(Views.fullMixer);
  if (!d.zoomMixer) d.zoomMixer = TakeDc(Views.zoomMixer);
  if (!d.explodedMixer) d.explodedMixer = TakeDc(Views.explodedMixer);
  if (!d.wideMixer) d.wideMixer = TakeDc(Views.wideMixer);
  if (!d.record) d.record = TakeDc(Views.record);
  if (!d.soundFile) d.soundFile = TakeDc(Views.soundFile);
  if (!d.main) d.main = TakeDc(Shell.mainWindow);
  if (!d.memory && d.main) d.memory = CreateCompatibleDC(d.main);
}
void ReleaseMeterDisplayDcs() {
  MeterDisplayDcRecord& d = MeterDisplayDcs;
  GiveMemoryDc(d.memory);
  GiveDc(Views.fullMixer, d.fullMixer);
  GiveDc(Views.zoomMixer, d.zoomMixer);
  GiveDc(Views.explodedMixer, d.explodedMixer);
  GiveDc(Views.wideMixer, d.wideMixer);
  GiveDc(Views.record, d.record);
  GiveDc(Views.soundFile, d.soundFile);
  GiveDc(Shell.mainWindow, d.main);
}

// ---- Thread loops ----

// The threads a run's stop waits for (SuspendTransportThreads): once it has
// returned they make no pass until the next resume.
const WorkerThreadId kTransportStopWaitThreads[] = {kTransportClockThread, kPlayDisplayThread, kMeterDisplayThread,
                                                    kDiskIoThread};

bool TransportStopWaitsFor(WorkerThreadId id) {
  for (WorkerThreadId w : kTransportStopWaitThreads)
    if (w == id) return true;
  return false;
}

// The common loop of the periodic threads.
void PeriodicLoop(WorkerThreadId id) {
  WorkerThread& t = WorkerThreads[id];
  const bool waitFirst = id == kDiskIoThread || id == kSyncWatchdogThread;
  const bool stopWaits = TransportStopWaitsFor(id);
  SuspendSelf(t);   // created suspended
  while (!t.quit.load()) {
    ResetEvent(t.wake);
    int interval = id == kDiskIoThread ? DiskIoIntervalMs.load() : WorkerThreadSpecs[id].intervalMs;
    if (waitFirst) {   // paused or not, one poll per interval
      WaitInterval(t, interval);
      if (t.quit.load()) break;
    }
    if (!Paused()) {
      // Busy stays set from pass to pass while the thread runs.
      const bool wasRunning = t.busy.exchange(1) != 0;
      if (t.getDcRequest.exchange(0)) {
        if (id == kPlayDisplayThread) TakePlayDisplayDcs();
        else if (id == kMeterDisplayThread) TakeMeterDisplayDcs();
      }
      // The stop sets the request, then reads busy; the pass sets busy, then
      // reads the request: either the stop sees the thread busy and waits
      // for its pass, or the pass sees the request. A running thread makes
      // that last pass before the stop goes on (the play display's carries
      // the cursor to where the play stopped). A thread only just woken
      // (busy not yet set when the stop looked) makes none: it would run
      // beside the stop's own work, the disk pass writing the takes the
      // record stop is finishing.
      const bool stopping = stopWaits && !wasRunning && t.suspendRequest.load() != 0;
      if (!Held() && !stopping) {
        int s = State();
        NotePass(id);
        switch (id) {
          case kDragFollowThread: DragFollowWork(); break;
          case kBlinkThread: BlinkWork(t); break;
          case kTransportClockThread: TransportClockWork(s); break;
          case kPlayDisplayThread: PlayDisplayWork(s); break;
          case kMeterDisplayThread: MeterDisplayWork(s); break;
          case kDiskIoThread: DiskIoWork(s); break;
          case kMtcOutThread: MtcOutWork(s); break;
          case kSyncWatchdogThread: CheckSyncAutoStop(); break;
          default: break;
        }
      }
    } else {
      NotePass(id, kWorkerHookPausedPass);
    }
    if (TakeRequestDroppingOlderWake(t, t.suspendRequest)) {
      t.busy.store(0);
      SuspendSelf(t);
    } else if (!waitFirst) {
      WaitInterval(t, interval);
    }
  }
  if (id == kPlayDisplayThread) ReleasePlayDisplayDcs();
  if (id == kMeterDisplayThread) ReleaseMeterDisplayDcs();
}

// RamPreloadThread: the common loop with the pause request as its suspend
// request. The state is set to 2 before the request is read, and the pause
// sets the request before it reads the state: so either the pause sees 2 and
// waits, or this pass sees the request and does no work.
void RamPreloadLoop() {
  WorkerThread& t = WorkerThreads[kRamPreloadThread];
  SuspendSelf(t);
  while (!t.quit.load()) {
    ResetEvent(t.wake);
    if (!Paused()) {
      RamPreloadState.store(2);
      if (!RamPreloadPauseRequest.load() && !Held()) {
        NotePass(kRamPreloadThread);
        CountRegionsInUse();
        if (Working.peakDataInRam) PreloadPeakDataAllTracks();
        if (Working.regionAudioInRam) PreloadRegionAudioAllTracks();
      }
    } else {
      NotePass(kRamPreloadThread, kWorkerHookPausedPass);
    }
    if (TakeRequestDroppingOlderWake(t, RamPreloadPauseRequest)) {
      RamPreloadState.store(0);
      SuspendSelf(t);
    } else {
      WaitInterval(t, WorkerThreadSpecs[kRamPreloadThread].intervalMs);
    }
  }
  RamPreloadState.store(0);
}

void MixEngineLoop() {
  WorkerThread& t = WorkerThreads[kMixEngineThread];
  SetStripFpuMode();   // the channel EQ computes in the x87's 64-bit precision
  SuspendSelf(t);
  while (!t.quit.load()) {
    ResetEvent(t.wake);
    bool hasWork = false;
    if (!Paused()) {
      MixEngineRunActive.store(1);
      if (Held()) {
        Sleep(1);
        hasWork = true;   // priming: keep polling until the stop reason arrives
      } else {
        NotePass(kMixEngineThread);
        hasWork = MixEngineWork(State());
      }
    } else {
      NotePass(kMixEngineThread, kWorkerHookPausedPass);
    }
    if (EngineStopPending()) {
      // One engine-stopped message per stop: a later wake before the stop is
      // completed must not report it again (a second one could end the next run).
      if (!MixStopPosted.exchange(1) && Shell.mainWindow)
        PostMessageA(Shell.mainWindow, kEngineStoppedMessage, 0, 0);
      MixEngineRunActive.store(0);
      SuspendSelf(t);
      continue;
    }
    MixStopPosted.store(0);
    // Paused, or a state that gives the engine nothing to do: wait like an idle
    // request rather than spin at time-critical priority.
    if (MixEngineIdleRequest.exchange(0) || !hasWork) {
      if (hasWork && TavixOutputModelSelected()) Sleep(1);   // Tavix gives no buffer-done events
      else SuspendSelf(t);
    }
  }
  MixEngineRunActive.store(0);
}

void InputCaptureLoop() {
  WorkerThread& t = WorkerThreads[kInputCaptureThread];
  SuspendSelf(t);
  while (!t.quit.load()) {
    ResetEvent(t.wake);
    if (!Paused()) {
      t.busy.store(1);
      int s = State();
      if (!Held() && (s == kEngineRecord || s == kEngineRecordReady || s == kEngineSrp)) {
        NotePass(kInputCaptureThread);
        ProcessRecordInputTick();
      }
    } else {
      NotePass(kInputCaptureThread, kWorkerHookPausedPass);
    }
    if (EngineStopPending()) {
      int s = State();
      if (MixEngineRunActive.load() && (s == kEngineRecord || s == kEngineRecordReady))
        ResumeWorkerThread(kMixEngineThread);   // so that it reports the stop
      t.busy.store(0);
      SuspendSelf(t);
    } else {
      WaitInterval(t, 1);
    }
  }
}

// MmeBufferServiceThread: drains the wave event ring, ignoring the pause flag.
void MmeBufferServiceLoop() {
  WorkerThread& t = WorkerThreads[kMmeBufferServiceThread];
  SuspendSelf(t);
  while (!t.quit.load()) {
    ResetEvent(t.wake);
    int32_t r = WaveEventReadIndex.load();
    while (r != WaveEventWriteIndex.load()) {
      const WaveEvent& e = WaveEventRing[r];
      NotePass(kMmeBufferServiceThread, e.message, e.param1, e.param2);
      ServiceWaveEventRing(1);
      r = WaveEventReadIndex.load();
    }
    SuspendSelf(t);
  }
}

// AsioBufferServiceThread: one idle pass per resume (the exchanges run on the driver's thread).
void AsioBufferServiceLoop() {
  WorkerThread& t = WorkerThreads[kAsioBufferServiceThread];
  SuspendSelf(t);
  while (!t.quit.load()) {
    NotePass(kAsioBufferServiceThread);
    SuspendSelf(t);
  }
}

// MidiControlInThread and SyncInThread: one pass per resume unless paused.
void OncePerResumeLoop(WorkerThreadId id) {
  WorkerThread& t = WorkerThreads[id];
  SuspendSelf(t);
  while (!t.quit.load()) {
    ResetEvent(t.wake);
    if (!Paused()) {
      NotePass(id);
      if (id == kMidiControlInThread) {
        DrainMidiNoteTriggers();
        ProcessMidiControlIn();
      } else {
        ProcessSyncTrigger();
      }
    } else {
      NotePass(id, kWorkerHookPausedPass);
    }
    SuspendSelf(t);
  }
}

void DeferredWorkLoop() {
  MSG msg;
  PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);   // makes the queue
  SetEvent(DeferredQueueReady);
  for (;;) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    if (msg.message == kDeferredQuit) break;
    if (msg.hwnd) {
      DispatchMessageA(&msg);
      continue;
    }
    if (Paused()) {   // taken and dropped
      NotePass(kDeferredWorkThread, kWorkerHookPausedPass);
      continue;
    }
    WPARAM wp = msg.wParam;
    LPARAM lp = msg.lParam;
    switch (msg.message) {
      case kDeferredRedrawMt:
        NotePass(kDeferredWorkThread, msg.message, wp, lp);
        RedrawMtEntries(-1, static_cast<int>(wp));
        EndMtRedrawHold();
        break;
      case kDeferredRedrawSoundFile:
        NotePass(kDeferredWorkThread, msg.message, wp, lp);
        RedrawSoundFileWaveform(1);
        SoundFileRedrawPending.store(false);
        break;
      case kDeferredRefreshFullMixer:
        NotePass(kDeferredWorkThread, msg.message, wp, lp);
        RefreshFullMixerStrips(static_cast<int>(wp), static_cast<int>(lp));
        FullMixerRefreshPending.store(false);
        break;
      case kDeferredRefreshZoomMixer:
        NotePass(kDeferredWorkThread, msg.message, wp, lp);
        RefreshZoomMixerStrips();
        ZoomMixerRefreshPending.store(false);
        break;
      case kDeferredControllerOut:
        NotePass(kDeferredWorkThread, msg.message, wp, lp);
        ExecuteControllerOut(wp, lp);
        break;
      default:
        break;
    }
  }
}

DWORD WINAPI WorkerThreadMain(LPVOID param) {
  WorkerThreadId id = static_cast<WorkerThreadId>(reinterpret_cast<INT_PTR>(param));
  switch (id) {
    case kMmeBufferServiceThread: MmeBufferServiceLoop(); break;
    case kAsioBufferServiceThread: AsioBufferServiceLoop(); break;
    case kMixEngineThread: MixEngineLoop(); break;
    case kInputCaptureThread: InputCaptureLoop(); break;
    case kDeferredWorkThread: DeferredWorkLoop(); break;
    case kRamPreloadThread: RamPreloadLoop(); break;
    case kMidiControlInThread:
    case kSyncInThread: OncePerResumeLoop(id); break;
    default: PeriodicLoop(id); break;
  }
  return 0;
}

void ResetThreadRecord(WorkerThread& t) {
  t.handle = nullptr;
  t.id = 0;
  if (t.wake) CloseHandle(t.wake);
  t.wake = nullptr;
  t.quit.store(0);
  t.suspendRequest.store(0);
  t.busy.store(0);
  t.suspended.store(0);
  t.getDcRequest.store(0);
}

const WorkerThreadId kTransportRequestThreads[] = {kTransportClockThread, kPlayDisplayThread, kMeterDisplayThread,
                                                   kDiskIoThread, kMtcOutThread};

}  // namespace

void ResumeWorkerThread(WorkerThreadId id) {
  if (id < 0 || id >= kWorkerThreadCount) return;
  WorkerThread& t = WorkerThreads[id];
  t.suspendRequest.store(0);
  if (t.wake) SetEvent(t.wake);
}

void ResumeMmeBufferServiceThread() { ResumeWorkerThread(kMmeBufferServiceThread); }

void ResumeMixEngineThreadIfRunning() {
  if (MixEngineRunActive.load()) ResumeWorkerThread(kMixEngineThread);
}

void RequestWorkerThreadSuspend(WorkerThreadId id) {
  if (id < 0 || id >= kWorkerThreadCount) return;
  WorkerThreads[id].suspendRequest.store(1);
}

bool PostDeferredWorkMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const WorkerThread& t = WorkerThreads[kDeferredWorkThread];
  return t.handle && PostThreadMessageA(t.id, message, wParam, lParam);
}

StartupErrorId CreateWorkerThreads() {
  WorkerControlRecord& c = WorkerControl;
  LARGE_INTEGER f;
  c.performanceFrequency = QueryPerformanceFrequency(&f) ? static_cast<uint32_t>(f.QuadPart) : 0;
  if (!c.timerPeriodSet) c.timerPeriodSet = timeBeginPeriod(1) == TIMERR_NOERROR;

  while (c.locksCreated < kSharedLockCount) {
    if (!WorkerPlatform.initCriticalSection(SharedLocks[c.locksCreated], 0)) return kStartupMemory;
    ++c.locksCreated;
  }

  c.process = GetCurrentProcess();
  if (!WorkerPlatform.getProcessAffinityMask(c.process, &c.processAffinityMask, &c.systemAffinityMask))
    c.processAffinityMask = c.systemAffinityMask = 1;
  c.uiThreadId = GetCurrentThreadId();
  if (!c.uiThread)
    DuplicateHandle(c.process, GetCurrentThread(), c.process, &c.uiThread, 0, FALSE, DUPLICATE_SAME_ACCESS);
  DWORD_PTR first = c.processAffinityMask & (~c.processAffinityMask + 1);   // lowest CPU of the process
  if ((c.processAffinityMask & (c.processAffinityMask - 1)) != 0) SetThreadAffinityMask(GetCurrentThread(), first);

  if (!DeferredQueueReady) DeferredQueueReady = WorkerPlatform.createEvent(nullptr, TRUE, FALSE, nullptr);
  if (!DeferredQueueReady) return kStartupMemory;
  ResetEvent(DeferredQueueReady);

  for (int i = 0; i < kWorkerThreadCount; ++i) {
    WorkerThread& t = WorkerThreads[i];
    if (t.handle) continue;
    t.quit.store(0);
    t.suspendRequest.store(0);
    t.busy.store(0);
    t.suspended.store(0);
    t.getDcRequest.store(0);
    t.wake = WorkerPlatform.createEvent(nullptr, FALSE, FALSE, nullptr);
    if (!t.wake) return kStartupMemory;
    DWORD id = 0;
    HANDLE h = WorkerPlatform.createThread(nullptr, 0, WorkerThreadMain, reinterpret_cast<LPVOID>(static_cast<INT_PTR>(i)),
                                           CREATE_SUSPENDED, &id);
    if (!h) return kStartupMemory;
    t.handle = h;
    t.id = id;
    SetThreadPriority(h, WorkerThreadSpecs[i].priority);
    // The thread starts by suspending itself on its wake event, all but
    // DeferredWorkThread, which makes its queue and takes messages at once.
    ResumeThread(h);
    if (i == kDeferredWorkThread) {
      HANDLE both[2] = {DeferredQueueReady, h};
      if (WaitForMultipleObjects(2, both, FALSE, 5000) != WAIT_OBJECT_0) return kStartupMemory;
    }
  }
  SetWorkerThreadAffinity();
  return kStartupOk;
}

void SetWorkerThreadAffinity() {
  DWORD_PTR mask = WorkerControl.processAffinityMask;
  if ((mask & (mask - 1)) == 0) return;   // one CPU
  DWORD_PTR first = mask & (~mask + 1);
  if (WorkerControl.uiThread) SetThreadAffinityMask(WorkerControl.uiThread, first);
  for (WorkerThread& t : WorkerThreads)
    if (t.handle) SetThreadAffinityMask(t.handle, first);
}

// Waits ms for a worker (for its thread's end when given; true once over).
// The user-interface thread delivers meanwhile the messages sent to its
// windows: the worker may be inside such a send (the disk thread placing a
// take in the Regions list) and would otherwise never end the pass the wait
// is for. Other threads own no windows and only wait.
static bool WaitForWorker(DWORD ms, HANDLE thread = nullptr) {
  if (OnUiThread()) return WaitServingSentMessages(thread, ms);
  if (thread) return WaitForSingleObject(thread, ms) != WAIT_TIMEOUT;
  Sleep(ms);
  return false;
}

void StopWorkerThread(WorkerThread& t) {
  if (!t.handle) return;
  bool deferred = &t == &WorkerThreads[kDeferredWorkThread];
  bool posted = false;
  if (!deferred) {
    t.quit.store(1);
    if (t.wake) SetEvent(t.wake);
  } else {
    posted = PostThreadMessageA(t.id, kDeferredQuit, 0, 0);
    Sleep(1);
  }
  // Poll every 1 ms until the thread has ended.
  while (!WaitForWorker(1, t.handle)) {
    if (deferred && !posted) posted = PostThreadMessageA(t.id, kDeferredQuit, 0, 0);
  }
  CloseHandle(t.handle);
  t.handle = nullptr;
}

void StopWorkerThreads() {
  static const WorkerThreadId order[kWorkerThreadCount] = {
      kRamPreloadThread, kMmeBufferServiceThread, kAsioBufferServiceThread, kDragFollowThread,
      kBlinkThread, kMixEngineThread, kInputCaptureThread, kDiskIoThread,
      kTransportClockThread, kPlayDisplayThread, kMeterDisplayThread, kMidiControlInThread,
      kSyncInThread, kMtcOutThread, kDeferredWorkThread, kSyncWatchdogThread};
  for (WorkerThreadId id : order) StopWorkerThread(WorkerThreads[id]);
  for (WorkerThread& t : WorkerThreads) ResetThreadRecord(t);

  WorkerControlRecord& c = WorkerControl;
  for (int i = 0; i < c.locksCreated; ++i) DeleteCriticalSection(SharedLocks[i]);
  c.locksCreated = 0;
  if (c.timerPeriodSet) timeEndPeriod(1);
  c.timerPeriodSet = false;
  if (c.uiThread) CloseHandle(c.uiThread);
  c.uiThread = nullptr;
  if (DeferredQueueReady) CloseHandle(DeferredQueueReady);
  DeferredQueueReady = nullptr;

  RamPreloadState.store(0);
  RamPreloadPauseRequest.store(0);
  RamPreloadPauseDepth.store(0);
  BlinkIndicatorCount.store(0);
  BlinkPhase.store(0);
  MixEngineRunActive.store(0);
  MixEngineIdleRequest.store(0);
  MixStopPosted.store(0);
}

void PrimeWorkerThreads() {
  EngineHoldFlag.store(1);
  CurrentEngineState.store(kEngineIdle);
  ResumeWorkerThread(kMmeBufferServiceThread);
  ResumeWorkerThread(kAsioBufferServiceThread);
  ResumeWorkerThread(kMidiControlInThread);
  WorkerThreads[kPlayDisplayThread].getDcRequest.store(1);
  WorkerThreads[kMeterDisplayThread].getDcRequest.store(1);

  ResumeTransportThreads();
  Sleep(10);
  PendingEngineStopReason.store(kStopCue);
  Sleep(10);
  SuspendTransportThreads();
  // The mix engine and input capture threads stop themselves on the reason:
  // let them see it before it is cleared, or they would run on with nothing to do.
  for (int i = 0; i < 2000; ++i) {
    bool mixDone = !WorkerThreads[kMixEngineThread].handle || WorkerThreads[kMixEngineThread].suspended.load();
    bool inputDone = !WorkerThreads[kInputCaptureThread].handle || WorkerThreads[kInputCaptureThread].suspended.load();
    if (mixDone && inputDone) break;
    Sleep(1);
  }

  ResumeWorkerThread(kDragFollowThread);
  Sleep(10);
  RequestWorkerThreadSuspend(kDragFollowThread);

  PendingEngineStopReason.store(kStopNone);
  EngineHoldFlag.store(0);
}

void ResumeTransportThreads() {
  for (WorkerThreadId id : kTransportRequestThreads) WorkerThreads[id].suspendRequest.store(0);
  DiskIoIntervalMs.store(1);
  ResetPlayClock();
  MixStopPosted.store(0);
  // The engine first: the devices run already, and on the one processor the
  // threads share, each thread woken before it took its first pass (a display
  // thread's takes its device contexts and draws) ahead of the engine's.
  ResumeWorkerThread(kMixEngineThread);
  ResumeWorkerThread(kInputCaptureThread);
  ResumeWorkerThread(kDiskIoThread);
  ResumeWorkerThread(kTransportClockThread);
  ResumeWorkerThread(kPlayDisplayThread);
  ResumeWorkerThread(kMeterDisplayThread);
  if (MtcOutputOn()) ResumeWorkerThread(kMtcOutThread);
}

void SuspendTransportThreads() {
  for (WorkerThreadId id : kTransportRequestThreads) WorkerThreads[id].suspendRequest.store(1);
  for (WorkerThreadId id : kTransportStopWaitThreads) {
    WorkerThread& t = WorkerThreads[id];
    while (t.handle && t.busy.load()) WaitForWorker(1);
  }
}

void StartBlinkingIndicator() {
  if (BlinkIndicatorCount.fetch_add(1) == 0) ResumeWorkerThread(kBlinkThread);
}

void StopBlinkingIndicator() {
  int n = BlinkIndicatorCount.load();
  while (n > 0 && !BlinkIndicatorCount.compare_exchange_weak(n, n - 1)) {
  }
}

void ResumeRamPreloadThread() {
  if (State() != kEngineIdle) return;
  // A resume answers one pause; the preload runs again only when the last
  // pause of nested operations has been answered.
  int depth = RamPreloadPauseDepth.load();
  if (depth > 0) {
    RamPreloadPauseDepth.store(depth - 1);
    if (depth > 1) return;
  }
  if (!Working.peakDataInRam && !Working.regionAudioInRam) return;
  // The request is cleared before the wake, so the woken thread cannot take
  // the old request for a new one and suspend again.
  RamPreloadPauseRequest.store(0);
  int zero = 0;
  RamPreloadState.compare_exchange_strong(zero, 1);
  WorkerThread& t = WorkerThreads[kRamPreloadThread];
  if (t.wake) SetEvent(t.wake);
}

void PauseRamPreloadThread() {
  if (State() == kEngineIdle) RamPreloadPauseDepth.fetch_add(1);
  WorkerThread& t = WorkerThreads[kRamPreloadThread];
  if (!t.handle) return;
  RamPreloadPauseRequest.store(1);
  if (RamPreloadState.load() == 2)
    while (RamPreloadState.load() != 0 && t.handle) WaitForWorker(1);
}

// Shut-down: with both options off no later resume restarts the preload.
// The record keeps its values; only a save would copy these back.
void SwitchOffRamWorkingOptions() {
  Working.peakDataInRam = 0;
  Working.regionAudioInRam = 0;
}

void SetProcessPriorityClass(int priorityClass, bool force) {
  HMENU menu = Shell.mainMenu;
  if (menu) {
    CheckMenuItem(menu, kMenuForceHighPriority, MF_BYCOMMAND | MF_UNCHECKED);
    CheckMenuItem(menu, kMenuForceRealTimePriority, MF_BYCOMMAND | MF_UNCHECKED);
  }
  if (priorityClass != HIGH_PRIORITY_CLASS && priorityClass != REALTIME_PRIORITY_CLASS)
    priorityClass = NORMAL_PRIORITY_CLASS;
  if (!force && priorityClass == Prefs.priorityClass) priorityClass = NORMAL_PRIORITY_CLASS;
  Prefs.priorityClass = priorityClass;
  SetPriorityClass(GetCurrentProcess(), static_cast<DWORD>(priorityClass));
  if (menu) {
    if (priorityClass == HIGH_PRIORITY_CLASS) CheckMenuItem(menu, kMenuForceHighPriority, MF_BYCOMMAND | MF_CHECKED);
    if (priorityClass == REALTIME_PRIORITY_CLASS)
      CheckMenuItem(menu, kMenuForceRealTimePriority, MF_BYCOMMAND | MF_CHECKED);
  }
}

bool OnUiThread() {
  const DWORD ui = WorkerControl.uiThreadId;
  return ui == 0 || GetCurrentThreadId() == ui;
}
