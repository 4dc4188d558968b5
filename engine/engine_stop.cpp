// The stop path of the engine, the follow-up actions, the transport keys and
// the redraw holds (see engine_stop.h for the threads).
#include "engine/engine_stop.h"
#include <cassert>
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/multitrack_play.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "session/session_format.h"
#include "session/time_displays.h"
#include "shell/critical_sections.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"

namespace {

// Ends engine runs and starts what comes next. A stop is normally recorded as a pending reason and
// completed later on the user-interface thread; a forced stop, or one without an active clock
// thread, completes at once. Completion tears down the run by its state, shows the reason, returns
// the state to idle and then runs the queued follow-up action. The transport keys use the same
// path: to replace a monitoring run they queue a follow-up and a state to resume, then stop.
// Redraw holds share MtDrawLock with the completion, which resets the MultiTrack hold.
constexpr int kSyncTriggerFromMtc = 5;
constexpr int kSyncChaseFromMtc = 7;
constexpr int kClickMessage = WM_LBUTTONDOWN;   // 513: the popup also closes on a left click

// The message of each stop reason; reasons not listed show none.
struct StopMessage {
  int reason;
  const char* text;
  int width, height, milliseconds, click;
};
// Only the text of kStopFResBufferSize holds a format field; ShowStopReasonMessage passes an
// argument for that reason alone, so a field in another text would be printed as it stands.
const StopMessage kStopMessages[] = {
    {kStopPlayOverrun, "Play Buffer OverRun... Data Not Processed Fast Enough!\n\n{Left-Click To Continue}", 300, 100, 5000, 1},
    {kStopSourceUnderrun, "Source Buffer UnderRun... Source Data Not Retrieved Fast Enough!\n\n{Left-Click To Continue}", 300, 100, 5000, 1},
    {kStopDiskWrite, "Trouble Writing Disk File... Check Available Disk Space!\n\n{Left-Click To Continue}", 300, 100, 5000, 1},
    {kStopRecordOverrun, "Record Buffer OverRun... Data Not Processed Fast Enough!\n\n{Left-Click To Continue}", 300, 100, 5000, 1},
    {kStopFResBufferSize, "FX Final Res Buffer Size Changes On Output Track %u Are Not Allowed!", 300, 80, 5000, 1},
    {kStopRateOutOfRange, "VariSpeed/Rate Conversion Is Out Of Range!", 300, 80, 5000, 1},
    {kStopAsioReset, "Asio Driver Reset In Progress... ", 300, 60, 600, 0},
};

bool Completing = false;   // CompleteStopNow is running (its popups pump messages)

bool ClockThreadActive() {
  const WorkerThread& t = WorkerThreads[kTransportClockThread];
  return t.handle && t.busy.load() != 0;
}

// Centred on the screen with an empty title.
void ShowCentredPopup(const char* text, int width, int height, int milliseconds, int click) {
  PopupTitle[0] = 0;
  std::snprintf(PopupPrompt, sizeof PopupPrompt, "%s", text);
  int sw = Shell.screen.width ? Shell.screen.width : GetSystemMetrics(SM_CXSCREEN);
  int sh = Shell.screen.height ? Shell.screen.height : GetSystemMetrics(SM_CYSCREEN);
  int x = (sw - width) / 2, y = (sh - height) / 2;
  ShowMessagePopup(x, y, width, height, milliseconds, click ? kClickMessage : -1);
}

void ShowForcingPopup() { ShowCentredPopup("Forcing Engine Shutdown...", 240, 64, 2000, 0); }


// Off the user-interface thread a stop is only recorded: the mix engine
// thread (or this message, when it does not run) has the main window
// complete it.
void RecordStopForUiThread(int reason) {
  RaiseEngineStop(reason);
  if (Shell.mainWindow) PostMessageA(Shell.mainWindow, kMsgEngineStopped, 0, 0);
}

// A forced stop tears the run down while the mix engine thread may be inside
// a pass: let it see the pending reason and leave the pass first (it then
// posts the engine-stopped message and suspends itself), with a time-out.
void WaitForMixEngineToLeaveItsPass() {
  WorkerThread& t = WorkerThreads[kMixEngineThread];
  if (!t.handle) return;
  // Has no effect when a reason is already pending, so the first reason survives the wait.
  RaiseEngineStop(kStopForced);
  // A thread suspended between passes cannot notice the reason by itself, and the loop below would
  // run to its time-out.
  if (t.suspended.load() && MixEngineRunActive.load()) ResumeWorkerThread(kMixEngineThread);   // idle: let it see the stop
  // The unsigned difference stays right when the tick count wraps. On a time-out the function
  // returns like a success, and the callers go on with the stop.
  for (DWORD start = GetTickCount(); GetTickCount() - start < (DWORD)kMixPassExitTimeoutMs; Sleep(1)) {
    if (t.suspended.load() && !MixEngineRunActive.load()) return;
  }
}

void StopPerState(int state) {
  switch (state) {
    case kEngineRecord: StopRecording(); break;
    case kEngineRecordReady: StopRecordMonitor(); break;
    case kEngineSrp: StopSrpPlay(); break;
    case kEngineLiveInput: StopLiveInput(); break;
    case kEngineMtPlay:
    case kEngineMtPlayMarked:
    case kEngineMtLoopMarked: StopMtPlay(); break;
    case kEngineSfPlay:
    case kEngineSfPlayMarked:
    case kEngineSfLoopMarked: StopSoundFilePlayback(); break;
    default: break;
  }
}

// Runs the whole teardown on the user-interface thread. It does not test for a pending reason;
// callers decide that. The state stays non-idle until the teardown and the message are done,
// because StopPerState picks the stop routine from it.
void CompleteStopNow() {
  // The popups pump messages, so another stop can arrive while this one is under way; Completing
  // turns it away.
  if (CurrentEngineState.load() == kEngineIdle || Completing) return;
  assert(OnUiThread());
  Completing = true;
  MtPlay.syncTriggerTimeCode = -1;
  ClearSyncListening();
  EndMtDragScroll();
  EndFullMixerScroll();
  EndZoomMixerScroll();
  EndExplodedMixerScroll();
  CloseMessagePopup();
  ClearBufferLengthPlugInFlag();
  SendZlmMonitorMessages(0);
  StopPerState(CurrentEngineState.load());
  MtMarkedArea.markDragMode = 0;   // the mark no longer follows play
  ReleaseMtPlayButtons();
  ReleaseRecordButtons();
  // Read before the reason is cleared below, since the message, the ASIO restart and the
  // multi-take test depend on it.
  const int reason = PendingEngineStopReason.load();
  ShowStopReasonMessage(reason);
  if (reason == kStopAsioReset) {
    StopAsioDriver();
    StartAsioDriver();
    // Argument 0 makes kFollowRestartPlay restart at locateTarget, so play resumes at the cursor
    // once the driver has been restarted. This replaces a follow-up queued earlier.
    EngineControl.locateTarget = MtCursor;
    EngineControl.followUpArgument[0] = 0;
    PendingFollowUpAction = kFollowRestartPlay;
  }
  // A loop recording survives only the stop between two takes; any other reason ends it and
  // rewinds the pass count.
  if (reason != kStopNextTake) {
    MultiTakeLoop.active = 0;
    MultiTakeLoop.passNumber = 1;
  }
  // RaiseEngineStop stores nothing while a reason is pending, so a reason left here would end the
  // run the follow-up starts and hide its real one.
  PendingEngineStopReason.store(kStopNone);
  CurrentEngineState.store(kEngineIdle);
  // Flag and count change together under the lock, dropping holds still open from this run.
  EnterLock(MtDrawLock);
  EngineControl.mtRedrawHold = 0;
  EngineControl.mtRedrawHoldCount = 0;
  LeaveLock(MtDrawLock);
  FxDisplayOffset = 0;
  if (SyncMode == kSyncChaseFromMtc) StartMtcChaseTrigger();
  // Cleared before the follow-up, which may start a new run whose stop must not be turned away.
  Completing = false;
  RunEngineFollowUp();
}

void ForceStop() {
  ShowForcingPopup();
  WaitForMixEngineToLeaveItsPass();
  CompleteStopNow();
}

// Resumes Live Input or REC/RDY if a key asked for it. The exchange clears the request as it reads
// it, so it is honoured once. The RAM preload continues only when neither is resumed and
// preloadToo is set.
void ResumeAfterRun(bool preloadToo) {
  int resume = EngineControl.resumeState.exchange(0);
  if (resume == kEngineLiveInput) StartLiveInput();
  else if (resume == kEngineRecordReady) PressRecordMonitorButton();
  else if (preloadToo) ResumeRamPreloadThread();
}

// Moves the cursor first, then brings the time display, the mixer automation and the Control Track
// selection to the same position.
void Locate(SamplePosition position) {
  MtCursor = position;
  UpdateMtCursorPosition();
  ShowCurrentTime(position, SessionSampleRate, 1, 0, 0);
  RefreshMixerFromAutomation(position, 0);
  SelectControlTrackEntriesAtPosition(position, 0);
}

// Sync handling of the play and record keys with the engine idle: true when
// the key ends here (listening stopped, or a trigger will start the run).
bool SyncTakesTheKey(int honourSync) {
  if (!honourSync) return false;
  // With listening already armed, the key cancels it and starts nothing.
  if (SyncListeningArmed()) {
    StopMtcTrigger();
    StopMtcChaseTrigger();
    return true;
  }
  // A return of 0 means the trigger is listening and the key is used up; on any other value the
  // key goes on to start the run directly.
  if (SyncMode == kSyncTriggerFromMtc && StartMtcTrigger() == 0) return true;
  if (SyncMode == kSyncChaseFromMtc && StartMtcChaseTrigger() == 0) return true;
  return false;
}

// Stops a running engine or starts play. From Live Input it does both: the stop is followed by
// play, and Live Input is set to resume after that.
void TogglePlayKey(int honourSync, int preload) {
  if (MtMouseDragActive()) return;
  if (EngineRuns()) {
    int state = CurrentEngineState.load();
    if (state == kEngineLiveInput) {
      // Queued before StopEngine, which may complete the stop and run the follow-up before it
      // returns.
      PendingFollowUpAction = kFollowMtPlay;
      EngineControl.resumeState = kEngineLiveInput;
      StopEngine(kStopUser);
      if (preload) EngineControl.preloadPrompt = 1;
    } else if (state < kEngineMtPlay) {
      PressRecordStopButton();
    } else {
      PressMtStopButton();
    }
    return;
  }
  if (SyncTakesTheKey(honourSync)) return;
  StopMtcTrigger();
  StopMtcChaseTrigger();
  // Written for both keys, so a plain play clears a prompt request left by an earlier preload.
  EngineControl.preloadPrompt = preload;
  PressMtPlayButton();
}

// True for states below 40 other than 2 and 10. Idle passes too, so BeginMtRedrawHold tests
// EngineRuns as well.
bool MtHoldState(int state) {
  return state != kEngineRecordReady && state != kEngineLiveInput && state < kEngineSfPlay;
}

}  // namespace

void ShowStopReasonMessage(int reason) {
  for (const StopMessage& m : kStopMessages) {
    if (m.reason != reason) continue;
    char text[256];
    // stopTrack counts from 0 and the message from 1: output 2 is shown as 3.
    if (reason == kStopFResBufferSize) std::snprintf(text, sizeof text, m.text, (unsigned)(EngineControl.stopTrack + 1));
    else std::snprintf(text, sizeof text, "%s", m.text);
    ShowCentredPopup(text, m.width, m.height, m.milliseconds, m.click);
    return;
  }
}

// Returns the reason given when the stop was recorded or forced, and 0 when no device runs or the
// stop completed here without the clock thread. The returned reason may differ from the pending
// one, which an earlier caller may have set. Sync triggers are stopped even when nothing runs, so
// a waiting trigger cannot start a run afterwards.
int StopEngine(int reason) {
  StopMtcTrigger();
  StopMtcChaseTrigger();
  if (!EngineRuns()) return 0;
  if (!OnUiThread()) {
    RecordStopForUiThread(reason);
    return reason;
  }
  if (ClockThreadActive()) {
    if (reason == kStopForced) {
      RaiseEngineStop(reason);
      ForceStop();
      return reason;
    }
    RaiseEngineStop(reason);
    return reason;
  }
  // The transport threads are not running: nothing will report the stop; it
  // completes now, without the reason's message.
  WaitForMixEngineToLeaveItsPass();
  // The wait has raised a reason of its own; clearing it keeps the message away. CompleteStopNow
  // then also sees no kStopNextTake, so a loop recording ends.
  PendingEngineStopReason.store(kStopNone);
  CompleteStopNow();
  return 0;
}

// Escalates on repetition: the first request records a user stop, and a second one, made while a
// reason is still pending, forces the shutdown. Reasons other than forced and ASIO reset are
// recorded as kStopUser.
void RequestEngineStop(int reason) {
  if (reason == kStopForced || reason == kStopAsioReset) {
    StopEngine(reason);
    return;
  }
  if (!EngineRuns()) return;
  if (!OnUiThread()) {
    RecordStopForUiThread(kStopUser);
    return;
  }
  if (ClockThreadActive()) {
    if (!EngineStopPending()) {
      RaiseEngineStop(kStopUser);
      return;
    }
    ForceStop();
    return;
  }
  WaitForMixEngineToLeaveItsPass();
  PendingEngineStopReason.store(kStopNone);
  CompleteStopNow();
}

void StopEngineForClose() {
  StopMtcTrigger();
  StopMtcChaseTrigger();
  if (EngineAtRest()) return;
  // No next take, restart or resumed Live Input after this stop.
  PendingFollowUpAction.store(kFollowNone);
  EngineControl.resumeState = 0;
  RaiseEngineStop(kStopUser);
  // Completes the stop here whether or not the clock thread is active, so the run is not left
  // waiting for a message.
  WaitForMixEngineToLeaveItsPass();
  CompleteStopNow();
}

void CompleteEngineStop() {
  // A repeated call after the stop has completed finds no reason and does nothing.
  if (!EngineStopPending()) return;
  CompleteStopNow();
}

void RunEngineFollowUp() {
  const int action = PendingFollowUpAction.load();
  // Cleared before the action runs, so that an action which queues another follow-up does not have
  // it erased.
  if (action != kFollowNone) PendingFollowUpAction.store(kFollowNone);
  const int32_t argument = EngineControl.followUpArgument[0].load();
  const int32_t argument2 = EngineControl.followUpArgument[1].load();
  switch (action) {
    case kFollowNone: ResumeAfterRun(true); break;
    case kFollowRecord: PressRecordButton(); break;
    case kFollowRecordMonitor: PressRecordMonitorButton(); break;
    case kFollowSrp: PressRecordReadyButton(); break;
    case kFollowNextTake:
      // passNumber is the pass just finished until it is incremented here. With loopCount 3 it
      // goes to 2 and 3, each starting a take, then to 4, which ends the loop and resets it to 1.
      if (++MultiTakeLoop.passNumber > MultiTakeLoop.loopCount) {
        MultiTakeLoop.active = 0;
        MultiTakeLoop.passNumber = 1;
      } else {
        MtCursor = MultiTakeLoop.startPosition;
        PressRecordReadyButton();
      }
      break;
    case kFollowMtPlay: PressMtPlayButton(); break;
    case kFollowPreloadPlay: ToggleMtPreloadPlay(1); break;
    case kFollowLocate: Locate((SamplePosition)argument); break;
    case kFollowLocatePreloadPlay:
      Locate((SamplePosition)argument);
      ToggleMtPreloadPlay(1);
      break;
    case kFollowLocatePlay:
      Locate((SamplePosition)argument);
      ToggleMtPlay(1);
      break;
    case kFollowRestartPlay:
      if (argument != 0) {
        SetMtCursorFromX(argument);   // the click's x: the mouse may have moved since
      } else {
        MtCursor = EngineControl.locateTarget.load();
      }
      SelectControlTrackEntriesAtPosition(MtCursor, 0);
      PressMtPlayButton();
      break;
    case kFollowPlayMarked:
      // Uses the area start stored in MtPlay, not the current marks; index 0 serves marked play
      // and index 1 the loop.
      MtCursor = MtPlay.playAreaStart[0];
      PressMtPlayMarkedAreaButton();
      break;
    case kFollowLoopMarked:
      MtCursor = MtPlay.playAreaStart[1];
      PressMtLoopMarkedAreaButton();
      break;
    case kFollowSfLoop: StartSoundFilePlayback(kEngineSfLoopMarked); break;
    case kFollowSfPlayFromList: PlaySoundFileFromList(); break;
    case kFollowSfPlayFromMouse:
      SetSoundFileCursorFromX(argument);   // the click's x: the mouse may have moved since
      StartSoundFilePlayback(kEngineSfPlay);
      break;
    case kFollowSfPlayFromBrowser: PlayLibraryItem(argument); break;
    case kFollowMoveMeter:
      MoveMeterToTrack(argument, argument2);
      // With no state to resume, the RAM preload is left as it is.
      ResumeAfterRun(false);
      break;
    default: break;   // an unknown action does nothing
  }
  EngineControl.followUpArgument[0] = 0;
  EngineControl.followUpArgument[1] = 0;
}

void ToggleMtPreloadPlay(int honourSync) { TogglePlayKey(honourSync, 1); }
void ToggleMtPlay(int honourSync) { TogglePlayKey(honourSync, 0); }

// Stops a run, or starts simultaneous record-playback. From REC/RDY or Live Input it stops the
// monitoring, queues the SRP start and remembers the state to return to.
void HandleRecordReadyKey(int honourSync) {
  if (MtMouseDragActive()) return;
  if (EngineRuns()) {
    if (GetKeyState(VK_CONTROL) < 0) {
      // Control makes this a final stop: without a resume state, monitoring does not come back.
      EngineControl.resumeState = 0;
      PressRecordStopButton();
      return;
    }
    int state = CurrentEngineState.load();
    if (state == kEngineRecordReady || state == kEngineLiveInput) {
      if (state == kEngineRecordReady) ReleaseRecordMonitorButton();
      PendingFollowUpAction = kFollowSrp;
      EngineControl.resumeState = state;
      StopEngine(kStopUser);
    } else {
      PressRecordStopButton();
    }
    return;
  }
  if (SyncTakesTheKey(honourSync)) return;
  StopMtcTrigger();
  StopMtcChaseTrigger();
  RecordPunchPosition = -1;
  PressRecordReadyButton();
}

// With REC already down the key clears the punch position and acts as the ready button, before
// sync is considered. Otherwise it presses REC, or REC/RDY with Shift held.
void HandleRecordKey(int honourSync) {
  if (MtMouseDragActive()) return;
  if (RecordButtonDown()) {
    RecordPunchPosition = -1;
    PressRecordReadyButton();
    return;
  }
  if (SyncTakesTheKey(honourSync)) return;
  StopMtcTrigger();
  StopMtcChaseTrigger();
  if (RecordWaitState) RecordWaitState++;
  if (GetKeyState(VK_SHIFT) < 0) PressRecordMonitorButton();
  else PressRecordButton();
}

// The count is written by the user-interface and deferred-work threads: it
// changes under MtDrawLock with the flag.
void BeginMtRedrawHold() {
  if (!EngineRuns() || !MtHoldState(CurrentEngineState.load())) return;
  EnterLock(MtDrawLock);
  // Holds nest: only the first sets the flag, and only the last EndMtRedrawHold clears it.
  if (EngineControl.mtRedrawHoldCount++ == 0) EngineControl.mtRedrawHold = 1;
  LeaveLock(MtDrawLock);
}

// Returns the number of holds still open, so 0 means drawing may go on; in a state without holds
// it returns the state itself. EngineRuns is not tested, so a hold can still be released once the
// devices have stopped.
int EndMtRedrawHold() {
  const int state = CurrentEngineState.load();
  if (!MtHoldState(state)) return state;
  EnterLock(MtDrawLock);
  int remaining = 0;
  // CompleteStopNow may have reset the count while a hold was open; the late release must not take
  // it below 0, or the next hold would not set the flag.
  if (EngineControl.mtRedrawHoldCount > 0) {
    remaining = --EngineControl.mtRedrawHoldCount;
    if (remaining == 0) EngineControl.mtRedrawHold = 0;
  }
  LeaveLock(MtDrawLock);
  return remaining;
}

void BeginSfRedrawHold() {
  if (!EngineRuns() || CurrentEngineState.load() == kEngineRecordReady) return;
  EnterLock(MtDrawLock);
  // A plain flag, not a count: a single EndSfRedrawHold releases it however many holds were begun.
  EngineControl.sfRedrawHold = 1;
  LeaveLock(MtDrawLock);
}

void EndSfRedrawHold() {
  if (!EngineRuns() || CurrentEngineState.load() == kEngineRecordReady) return;
  EnterLock(MtDrawLock);
  EngineControl.sfRedrawHold = 0;
  LeaveLock(MtDrawLock);
}
