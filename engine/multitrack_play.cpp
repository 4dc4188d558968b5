// MultiTrack play start and stop, the routing checks and the sequence end
// (see multitrack_play.h for the threads).
#include "engine/multitrack_play.h"
#include <cassert>
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/gain_loader.h"
#include "engine/processing_passes.h"
#include "engine/run_setup.h"
#include "engine/source_refill.h"
#include "engine/track_streams.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "session/edl_tables.h"
#include "session/session_format.h"
#include "session/time_displays.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/window_helpers.h"
#include "shell/worker_threads.h"

int (*EngineMessageBox)(HWND, const char*, const char*, UINT, int, int, int) = ShowMessageBox;
MtPlayRecord MtPlay = {0, {0}, {0, 0}, {0, 0}, 44100, 16, 0, -1, -1, -1, {}, {}, {-1}, -1, 0};
SamplePosition MtPlayPosition = 0;

namespace {

constexpr int kSyncTriggerFromMtc = 5;
constexpr int kSyncChaseFromMtc = 7;
constexpr int kSyncTriggerFromSmpte = 4;

const int32_t* Params(int channel) { return MixerParams.live[channel]; }
bool On(int channel, int param) { return Params(channel)[param] != 0; }
int SlotOf(int32_t deviceNumber) { return deviceNumber >= 1 && deviceNumber <= 8 ? deviceNumber - 1 : -1; }

bool MtcGenerationOn() { return SyncMode == 2 || SyncMode == 3; }
bool SmpteGenerationOn() { return SyncMode == 1 || SyncMode == 3; }

// End + SoftEdge-out of the track's last entry; 0 when it has none.
SamplePosition TrackEnd(int track) {
  const MtEntry* list = EdlTables.mt[track];
  const int32_t count = EdlTables.mtCount[track];
  if (!list || count <= 0) return 0;
  int last = -1;
  for (int i = 0; i < count && list[i].kind != -1; i++) last = i;
  if (last < 0) return 0;
  int64_t end = (int64_t)list[last].end + (list[last].softEdgeOut > 0 ? list[last].softEdgeOut : 0);
  return end > 0xFFFFFFFFll ? 0xFFFFFFFFu : (SamplePosition)end;
}


// After a refusal: nothing of the run is left open.
int RefuseStart() {
  CurrentEngineState.store(kEngineIdle);
  CloseUsedSlots();
  for (int s = 0; s < kWaveSlotCount; s++) WaveOutSlots[s].active = WaveInSlots[s].active = 0;
  if (SyncMode == kSyncChaseFromMtc) StartMtcChaseTrigger();
  return 1;
}


bool PlayTracksHaveXyPanInput() {
  for (int i = 0; i < kInputTracks && EngineRunLists.playTracks[i] >= 0; i++)
    if (On(EngineRunLists.playTracks[i], kInXYPanIn)) return true;
  return false;
}

}  // namespace

void CloseUsedSlots() {
  for (int s = 0; s < kWaveSlotCount; s++) {
    if (MtPlay.usedInSlots[s]) CloseWaveInDevice(s);
    if (MtPlay.usedOutSlots[s]) CloseWaveOutDevice(s);
  }
}

void MarkSlotsActive() {
  for (int s = 0; s < kWaveSlotCount; s++) {
    WaveOutSlots[s].active = MtPlay.usedOutSlots[s];
    WaveInSlots[s].active = MtPlay.usedInSlots[s];
  }
  WaveRun.masterOut = MtPlay.masterOutSlot >= 0 ? MtPlay.masterOutSlot : 0;
  WaveRun.masterIn = MtPlay.masterInSlot;
}

SamplePosition MtSequenceEnd() { return MtPlay.playEnd.load(); }

SamplePosition ComputeSequenceEnd(int track) {
  SamplePosition end = 0;
  auto take = [&](int t) {
    SamplePosition e = TrackEnd(t);
    if (e > end) end = e;
  };
  if (track >= 0 && track < kInputTracks) {
    end = TrackEnd(track);
  } else if (track == -1) {
    for (int t = 0; t < kInputTracks; t++) take(t);
  } else if (track == -2) {
    for (int t = 0; t < kInputTracks; t++)
      if (TrackSelectFlags.flag[t]) take(t);
  } else if (track == -3) {
    for (int i = 0; i < kInputTracks && EngineRunLists.playTracks[i] >= 0; i++) take(EngineRunLists.playTracks[i]);
  }
  MtPlay.sessionEnd = end;
  return end;
}

int CheckOutputAssignments() {
  std::memset(MtPlay.usedOutSlots, 0, sizeof MtPlay.usedOutSlots);
  MtPlay.masterOutSlot = -1;
  MtPlay.soloBusOnlySlot = -1;
  MtPlay.outSlotList[0] = -1;
  char text[160];
  // 1. Output track n plays on slot n; every switch it has on must lead to a device output.
  for (int i = 0; i < kOutputTracks && EngineRunLists.usedOutputs[i] >= 0; i++) {
    const int k = EngineRunLists.usedOutputs[i];
    bool any = false, valid = true;
    for (int j = 0; j < kOutputTracks; j++) {
      if (!On(kFirstOutputTrack + k, kOutDeviceAssign1 + j)) continue;
      any = true;
      MtPlay.usedOutSlots[j] = 1;
      if (!On(kFirstOutputTrack + j, kOutDeviceAssign1 + j)) valid = false;
    }
    if (!any || !valid) {
      std::snprintf(text, sizeof text, "Output Track %u Is Assigned To An InValid Destination!", (unsigned)(k + 1));
      ShowWarning(text, EngineMessageBox);
      return 1;
    }
  }
  // 2. Aux masters sent straight to a device.
  for (int i = 0; i < kRtnTracks && EngineRunLists.auxBuses[i] >= 0; i++) {
    int slot = SlotOf(Params(kFirstRtnTrack + EngineRunLists.auxBuses[i])[kRtnAuxMasterOut]);
    if (slot >= 0) MtPlay.usedOutSlots[slot] = 1;
  }
  // 3. The LTC output.
  if (LtcGenerationOn()) {
    int slot = LtcOutputSlot();
    if (slot < 0 || slot >= kWaveSlotCount) {
      ShowWarning("Sync Smpte Device Out Is Un-Assigned!", EngineMessageBox);
      return 1;
    }
    MtPlay.usedOutSlots[slot] = 1;
  }
  // 4. The lowest slot paces the run; 5. the solo bus slot never does.
  for (int s = 0; s < kWaveSlotCount && MtPlay.masterOutSlot < 0; s++)
    if (MtPlay.usedOutSlots[s]) MtPlay.masterOutSlot = s;
  if (SoloBusOn()) {
    int slot = Working.soloBusDevice;
    if (slot >= 0 && slot < kWaveSlotCount) {
      if (!MtPlay.usedOutSlots[slot]) MtPlay.soloBusOnlySlot = slot;
      MtPlay.usedOutSlots[slot] = 1;
    }
  }
  // 6. Every used slot needs a device.
  for (int s = 0; s < kWaveSlotCount; s++) {
    if (MtPlay.usedOutSlots[s] && Prefs.waveOutId[s] < 0) {
      std::snprintf(text, sizeof text, "One Or More Outputs Are Assigned To InActive Out-Device %u ", (unsigned)(s + 1));
      ShowWarning(text, EngineMessageBox);
      MtPlay.masterOutSlot = -1;
      return 1;
    }
  }
  // 7. The list for the device layer.
  int n = 0;
  for (int s = 0; s < kWaveSlotCount; s++)
    if (MtPlay.usedOutSlots[s]) MtPlay.outSlotList[n++] = s;
  MtPlay.outSlotList[n] = -1;
  return 0;
}

int CheckInputAssignments() {
  std::memset(MtPlay.usedInSlots, 0, sizeof MtPlay.usedInSlots);
  MtPlay.masterInSlot = -1;
  for (int t = 0; t < kInputTracks; t++) {
    int slot = SlotOf(Params(t)[kInSource]);
    if (slot >= 0) MtPlay.usedInSlots[slot] = 1;
  }
  for (int k = 0; k < kRtnTracks; k++) {
    int slot = SlotOf(Params(kFirstRtnTrack + k)[kRtnReturnInput]);
    if (slot >= 0) MtPlay.usedInSlots[slot] = 1;
  }
  for (int s = 0; s < kWaveSlotCount && MtPlay.masterInSlot < 0; s++)
    if (MtPlay.usedInSlots[s]) MtPlay.masterInSlot = s;
  for (int s = 0; s < kWaveSlotCount; s++) {
    if (MtPlay.usedInSlots[s] && Prefs.waveInId[s] < 0) {
      char text[160];
      std::snprintf(text, sizeof text, "One Or More Inputs Are Assigned To InActive In-Device %u ", (unsigned)(s + 1));
      ShowWarning(text, EngineMessageBox);
      MtPlay.masterInSlot = -1;
      return 1;
    }
  }
  return 0;
}

namespace {

// Engine blocks the pre-fill mixes: one for each device buffer the priming
// queues and, for a run on wave devices without device inputs, as many again.
// Once running, the engine keeps its output threshold in the ring beside the
// queued buffers; a start whose ring the priming had emptied gave its first
// passes (and the threads woken with it, and the interface thread's work
// after the press) only the first buffer's length, and a late one ended the
// play as an overrun. A run with device inputs keeps its depth, so that what
// comes in is heard no later than before (with return inputs its ring starts
// with the latency's silence in any case).
int PrefillBlockCount() {
  const int queued = WaveRun.outHeaderCount;
  const bool mmeOutputs = !Prefs.asioDriver && !WaveOutSlots[WaveRun.masterOut].tavix;
  return mmeOutputs && MtPlay.masterInSlot < 0 ? 2 * queued : queued;
}

}  // namespace

int PrefillForPlay() {
  PrefillCounter = 1;
  RefillSourceRings(-1, 0);
  RefillSourceRings(-1, 0);
  const int blocks = PrefillBlockCount();
  for (int i = 0; i < blocks && !EngineStopPending(); i++) {
    RefillSourceRingsIfLow();
    RunPreloadMixPass();
  }
  RefillSourceRings(-1, 0);
  RefillSourceRings(-1, 0);
  // Once the devices start, the engine fills its output ring up to its
  // threshold again at once (one block a buffer) while the primed buffers
  // play: the source rings must hold that much and the underrun margin by
  // then, or the disk thread's first checked round finds them under the
  // limit. Two rounds did not do for long device buffers and many of them.
  RefillSourceRingsToHold((uint32_t)WaveRun.outHeaderCount * EngineRunSizes.engineFrames +
                          kUnderrunLimitBytes / kAudioFrameBytes);
  PrefillCounter = 0;
  return 0;
}

int PreloadPlayTracks() {
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  PauseRamPreloadThread();
  const SamplePosition from = MtCursor;
  PlayClock.playRate = MtPlay.engineRate;
  PlayClock.startPosition = from;
  PlayClock.latency = (int32_t)EngineRunSizes.latencyFrames;
  // The followers read the transport position from the run's first moment
  // and the clock leaves it alone through the latency: where the last run
  // stopped would end this one at once as a play past its end.
  TransportPosition = from;
  PositionPlayTracks(from);
  ChaseAutomationToPosition(from);
  ResetControlTrackPlayCursor(from);
  InitMixerMeters(from);
  InitAllChannelEq();
  InitAllChannelDynamics();
  LoadEngineGains();
  StartFxProcessing(1, from, MtPlay.playEnd);
  LoadDitherTable();
  PrefillForPlay();
  SetCursor(previous ? previous : LoadCursorA(nullptr, IDC_ARROW));
  return 0;
}

int StartMtPlay(int state) {
  assert(state == kEngineMtPlay || state == kEngineMtPlayMarked || state == kEngineMtLoopMarked);
  // 1. A run in progress, or its stop not yet completed.
  if (!EngineAtRest()) return 1;
  // A reason left behind with no run to stop (a late writer after the last
  // run ended) would refuse every start without a word: it is dropped.
  PendingEngineStopReason.store(kStopNone);
  // 2. Marked-area play without a marked area is plain play.
  if (state != kEngineMtPlay && MtMarkedArea.markIn == MtMarkedArea.markOut) {
    ReleaseMtPlayButtons();
    MtPlayButtonStates[0] = 2;
    state = kEngineMtPlay;
  }
  // 3. The run's format.
  MtPlay.engineRate = SessionSampleRate;
  MtPlay.engineBits = Working.sessionBits;
  MtPlay.engineDither = Working.ditherType;
  std::memset(MtPlay.usedOutSlots, 0, sizeof MtPlay.usedOutSlots);
  std::memset(MtPlay.usedInSlots, 0, sizeof MtPlay.usedInSlots);
  // 4. The run's lists and the device buffers.
  SetupEngineRun((uint32_t)Prefs.outputBufferSize, (uint32_t)Prefs.inputBufferSize, 0, RunKeyHeld(VK_SHIFT), 0);
  InitStreamBuffers(EngineRunSizes.engineFrames, EngineRunSizes.deviceBytesPerEngineBlock, EngineRunSizes.inputFrames,
                    EngineRunSizes.deviceBytesPerInputBlock);
  StartDeviceRingsAtLatency();
  // 5. Refusals.
  if (EngineRunLists.usedOutputs[0] < 0) {
    ShowWarning("No Active Track Is Assigned To A Valid Output!", EngineMessageBox);
    return RefuseStart();
  }
  if (EngineRunLists.xyPanOutputsPresent && !PlayTracksHaveXyPanInput()) {
    ShowWarning("There Are Active XY-Pan Assigned Outputs With No Active XY-Pan Assigned Inputs!", EngineMessageBox);
    return RefuseStart();
  }
  SamplePosition end = ComputeSequenceEnd(-3);
  ExtendEndByMidiModuleData(&end);
  if (end == 0) {
    if (!EngineRunLists.hasLiveSources) {
      ShowWarning("All Active Tracks Are Currently Empty!", EngineMessageBox);
      return RefuseStart();
    }
    end = kLivePlayEnd;
  }
  if (CheckOutputAssignments() || CheckInputAssignments()) return RefuseStart();
  MarkSlotsActive();
  if (MtPlay.masterInSlot >= 0) {
    for (int s = 0; s < kWaveSlotCount; s++)
      if (MtPlay.usedInSlots[s] && OpenWaveInDevice((int)MtPlay.engineRate, MtPlay.engineBits, s)) return RefuseStart();
  }
  for (int s = 0; s < kWaveSlotCount; s++)
    if (MtPlay.usedOutSlots[s] && OpenWaveOutDevice((int)MtPlay.engineRate, MtPlay.engineBits, s)) return RefuseStart();
  if (MtcGenerationOn() && OpenMtcOut() != 0) return RefuseStart();
  // 6. Nothing left to play after the cursor.
  if (MtCursor >= end) {
    MtCursor = end;
    ShowCurrentTime(end, MtPlay.engineRate, 1, 0, 0);
    CenterMtViewOnCursor();
    return RefuseStart();
  }
  // 7. Where the run starts.
  for (int i = 0; i < 2; i++) {
    MtPlay.playAreaStart[i] = MtMarkedArea.markIn;
    MtPlay.playAreaEnd[i] = MtMarkedArea.markOut;
  }
  SamplePosition start = MtCursor;
  if (state != kEngineMtPlay && (start < MtMarkedArea.markIn || start >= MtMarkedArea.markOut)) start = MtMarkedArea.markIn;
  if (SmpteGenerationOn() || MtcGenerationOn()) PrepareTimecodeGenerators(&start);
  if (MtPlay.syncTriggerTimeCode != -1) start += EngineRunSizes.latencyFrames;
  // An entry at a rate the converter cannot take: nothing of the run starts.
  if (!PlayTrackRatiosInRange(start)) {
    ShowStopReasonMessage(kStopRateOutOfRange);
    return RefuseStart();
  }
  // 8. The run's state. The tracks are placed where the run starts, which
  // the cursor shows.
  MtPlay.playEnd = end;
  MtCursor = start;
  MtPlay.playStart = start;
  MtPlayPosition = start;
  ShowCurrentTime(start, MtPlay.engineRate, 1, 0, 0);
  UpdateMtCursorPosition();
  CurrentEngineState.store(state);
  QueueControllerOut(0, 0, 1005, 1);
  // 9. Tracks placed, strips and plug-ins ready, the output rings pre-filled.
  PreloadPlayTracks();
  // 10. The preload prompt.
  if (EngineControl.preloadPrompt && !EngineControl.skipPromptOnce) {
    HWND focus = Shell.focusedView;
    QueueControllerOut(0, 0, 1029, 0);
    // A trigger note released before the prompt showed has confirmed it already.
    int answer = ControlTrackConfirmPending.exchange(kConfirmNone) == kConfirmReleased
                     ? kMbResultOk
                     : EngineMessageBox(Shell.mainWindow, "PreLoad Complete...Click OK To Begin Playback!", "WARNING!",
                                        MB_ICONQUESTION, kMbOkCancel, -1, -1);
    QueueControllerOut(0, 0, 1026, 0);
    EngineControl.preloadPrompt = 0;
    EngineControl.skipPromptOnce = 0;
    if (answer != kMbResultOk) {
      StopFxProcessing();
      PendingFollowUpAction = kFollowNone;
      EngineControl.resumeState = 0;
      RefuseStart();
      // The pre-fill paused the RAM preload; no run follows to resume it.
      ResumeRamPreloadThread();
      return 1;
    }
    if (focus) ActivateView(focus);
  }
  EngineControl.skipPromptOnce = 0;
  // 11. The devices. A reason the pre-fill raised (a source that never
  // delivered) is reported by the engine thread once they run.
  PrimeWaveDevices(-1);
  EngineRunning = EngineRuns();
  if (!EngineRuns()) {
    // No device took the run: nothing would ever stop it.
    StopFxProcessing();
    return RefuseStart();
  }
  return 0;
}

void StopMtPlay() {
  StopWaveDevices(-1);
  EngineRunning = EngineRuns();
  // The cursor: back to the start, or where play stopped.
  if (Prefs.returnToStart || MtView.samplesPerPixel < 64) MtCursor = MtPlay.playStart;
  else MtCursor = MtPlayPosition;
  CloseUsedSlots();
  for (int s = 0; s < kWaveSlotCount; s++) WaveOutSlots[s].active = WaveInSlots[s].active = 0;
  if (MtcGenerationOn()) CloseMtcOut();
  ResetAllMixerMeters();
  StopFxProcessing();
  ResetCpuLoadDisplay();
  ResetDiskLoadDisplay();
  UpdateMtCursorPosition();
  ShowCurrentTime(MtCursor, MtPlay.engineRate, 1, 0, 0);
  if (SyncMode == kSyncTriggerFromMtc || SyncMode == kSyncTriggerFromSmpte) StopMtcTrigger();
  if (SyncMode == kSyncChaseFromMtc || SyncMode == 6) StopMtcChaseTrigger();
  QueueControllerOut(0, 0, 1008, 1);
  RefreshMixerFromAutomation(MtCursor, 0);
  SelectControlTrackEntriesAtPosition(MtCursor, 0);
}
