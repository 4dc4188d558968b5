// Live Input Mode (EngineState 10): the console runs on the sound-card
// inputs without playing the session, block by block to the output devices,
// until it is stopped. Its start with the refusals, the pre-fill and the
// stop, and the mix engine thread's output step that also serves the record
// runs with output devices.
//
// Threads: StartLiveInput and StopLiveInput on the user-interface thread
// while the transport threads are suspended; ServiceLiveOutputRing and
// RunLiveMixPass on MixEngineThread (the pass holds MixPassLock);
// RunLivePrefillPass on the user-interface thread before the devices start.
#include "engine/live_input.h"
#include <windows.h>
#include <algorithm>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/gain_loader.h"
#include "engine/multitrack_play.h"
#include "engine/output_conversion.h"
#include "engine/processing_passes.h"
#include "engine/run_setup.h"
#include "engine/source_refill.h"
#include "engine/track_chains.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "resources/resource_ids.h"
#include "session/session_format.h"
#include "session/time_displays.h"
#include "shell/critical_sections.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"

namespace {

constexpr int32_t kPrefillAttemptLimit = 500;

int LiveInputFlag = 0;


void MarkLiveMenuItem(bool on) {
  if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, IDM_LIVE_INPUT_MODE, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void RepaintMainTitle() {
  if (Shell.mainWindow) InvalidateRect(Shell.mainWindow, nullptr, FALSE);
}

// After a refusal: the mode off and every device of the run closed.
void RefuseLiveInput() {
  CurrentEngineState.store(kEngineIdle);
  CloseUsedSlots();
  for (int s = 0; s < kWaveSlotCount; s++) WaveOutSlots[s].active = WaveInSlots[s].active = 0;
  LiveInputFlag = 0;
}

// One round of the live stages: true when it reached the device write.
bool RunLiveStages() {
  if (EngineStopPending()) return false;
  ProcessLiveInputTracks();
  ProcessMonitoredRecordTracks();
  if (RunBusStages(true) || EngineStopPending()) return false;
  WriteDeviceRingsToDevices();
  return true;
}

}  // namespace

bool LiveInputModeRunning() { return LiveInputFlag != 0; }

void StartRunPlayClock(SamplePosition start) {
  PlayClock.playRate = MtPlay.engineRate;
  PlayClock.startPosition = start;
  PlayClock.loopAdjustment = 0;
  PlayClock.latency = static_cast<int32_t>(EngineRunSizes.latencyFrames);
  TransportPosition = start;
  WaveRun.devicePlayPosition = 0;
  WaveRun.deviceRecordPosition = 0;
}

void PrepareRunConsole(SamplePosition start, SamplePosition runEnd) {
  PositionPlayTracks(start);
  ChaseAutomationToPosition(start);
  ResetControlTrackPlayCursor(start);
  InitMixerMeters(start);
  InitAllChannelEq();
  InitAllChannelDynamics();
  LoadEngineGains();
  StartFxProcessing(1, start, runEnd);
  LoadDitherTable();
}

void ToggleLiveInputMode() {
  if (LiveInputFlag) StopEngine(kStopUser);
  else StartLiveInput();
}

void RunLivePrefillPass() {
  for (;;) {
    if (EngineStopPending()) return;
    if (RunLiveStages()) return;
    if (EngineStopPending()) return;
    // Counted over the whole pre-fill, from 1: the 500th blocked round gives up.
    if (PrefillCounter.fetch_add(1) + 1 > kPrefillAttemptLimit) {
      RaiseEngineStop(kStopSourceUnderrun);
      return;
    }
  }
}

void RunLiveMixPass() {
  EnterLock(MixPassLock);
  const int64_t start = EngineLoad.frequency ? EngineLoadTicks() : 0;
  if (RunLiveStages() && EngineLoad.frequency) EngineLoad.passesLeft--;
  LeaveLock(MixPassLock);
  MeasureMixPass(start);
}

void ServiceLiveOutputRing() {
  if (EngineStopPending()) return;
  const int master = WaveRun.masterOut;
  if (master < 0 || master >= kWaveSlotCount) {
    MixEngineIdleRequest.store(1);
    return;
  }
  WaveDeviceSlot& slot = WaveOutSlots[master];
  const uint32_t fill = WaveRun.tavixOutInUse && slot.status
                            ? RingDistance(slot.status->writeOffset, slot.status->readOffset, slot.ringBytes)
                            : RingDistance(slot.writeOffset.load(), slot.readOffset.load(), slot.ringBytes);
  if (fill >= WaveRun.outThreshold) {
    MixEngineIdleRequest.store(1);
    return;
  }
  RunLiveMixPass();
  if (slot.emptyBuffers.load() != 0) RaiseEngineStop(kStopPlayOverrun);
}

void StartLiveInput() {
  if (WaveRun.engineRunningCount.load() != 0 || CurrentEngineState.load() != kEngineIdle) return;
  PendingEngineStopReason.store(kStopNone);
  MtPlay.engineRate = SessionSampleRate;
  MtPlay.engineBits = Working.sessionBits;
  MtPlay.engineDither = Working.ditherType;
  LiveInputFlag = 1;
  std::fill(MtPlay.usedOutSlots, MtPlay.usedOutSlots + kWaveSlotCount, 0);
  std::fill(MtPlay.usedInSlots, MtPlay.usedInSlots + kWaveSlotCount, 0);
  SetupEngineRun(static_cast<uint32_t>(Prefs.outputBufferSize), static_cast<uint32_t>(Prefs.inputBufferSize), 1, 0, 1);
  InitStreamBuffers(EngineRunSizes.engineFrames, EngineRunSizes.deviceBytesPerEngineBlock, EngineRunSizes.inputFrames,
                    EngineRunSizes.deviceBytesPerInputBlock);
  StartDeviceRingsAtLatency();
  if (EngineRunLists.liveTracks[0] < 0) {   // Rtn return inputs alone are no live-input track
    QueueControllerOut(0, 0, 1032, 0);
    ShowWarning("No Live Inputs Have Been Assigned!", EngineMessageBox);
    QueueControllerOut(0, 0, 1026, 0);
    RefuseLiveInput();
    return;
  }
  if (EngineRunLists.usedOutputs[0] < 0) {
    ShowWarning("No Active Track Is Assigned To A Valid Output!", EngineMessageBox);
    RefuseLiveInput();
    return;
  }
  if (CheckOutputAssignments() || CheckInputAssignments()) {
    RefuseLiveInput();
    return;
  }
  MarkSlotsActive();
  if (MtPlay.masterInSlot >= 0) {
    for (int s = 0; s < kWaveSlotCount; s++)
      if (MtPlay.usedInSlots[s] && OpenWaveInDevice(static_cast<int>(MtPlay.engineRate), MtPlay.engineBits, s)) {
        RefuseLiveInput();
        return;
      }
  }
  for (int s = 0; s < kWaveSlotCount; s++)
    if (MtPlay.usedOutSlots[s] && OpenWaveOutDevice(static_cast<int>(MtPlay.engineRate), MtPlay.engineBits, s)) {
      RefuseLiveInput();
      return;
    }
  const SamplePosition from = MtCursor;
  MtPlay.playEnd = kLivePlayEnd;
  MtPlay.playStart = from;
  MtPlayPosition = from;
  CurrentEngineState.store(kEngineLiveInput);
  PauseRamPreloadThread();
  QueueControllerOut(0, 0, 1031, 1);
  StartRunPlayClock(from);
  PrepareRunConsole(from, kLivePlayEnd);
  PrefillCounter = 1;
  for (int i = 0; i < WaveRun.outHeaderCount && !EngineStopPending(); i++) RunLivePrefillPass();
  PrefillCounter = 0;
  PrimeWaveDevices(-1);
  EngineRunning = EngineRuns();
  if (!EngineRuns()) {
    // No device took the run: nothing would ever stop it.
    StopFxProcessing();
    RefuseLiveInput();
    ResumeRamPreloadThread();
    return;
  }
  RepaintMainTitle();
  MarkLiveMenuItem(true);
  if (Shell.cursors[kCursorLiveMode]) SetCursor(Shell.cursors[kCursorLiveMode]);
}

void StopLiveInput() {
  if (CurrentEngineState.load() == kEngineIdle) return;
  StopWaveDevices(-1);
  EngineRunning = EngineRuns();
  CloseUsedSlots();
  for (int s = 0; s < kWaveSlotCount; s++) WaveOutSlots[s].active = WaveInSlots[s].active = 0;
  ResetAllMixerMeters();
  StopFxProcessing();
  ResetCpuLoadDisplay();
  LiveInputFlag = 0;
  RepaintMainTitle();
  MarkLiveMenuItem(false);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  QueueControllerOut(0, 0, 1008, 1);
  QueueControllerOut(0, 0, 1031, 0);
}
