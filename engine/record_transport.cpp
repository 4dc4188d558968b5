// The record transport: the SRP, REC and REC/RDY buttons, the input-only
// record and monitor runs over the armed meters' input devices, the SRP run
// that plays the MultiTrack while it records, the punch-in and punch-out of
// a take (manual, or automatic at the marked area's edges), the latch that
// presses REC by itself, the multi-take loop, and the stops that flush and
// place the takes.
//
// Threads: user-interface thread, except AutoPunchStep (MeterDisplayThread
// under RecordMeterLock), which reaches the buttons only to punch in and
// out: on that path they change transport words, draw and post messages.
#include "engine/record_transport.h"
#include <cstdio>
#include <cstring>
#include "engine/gain_loader.h"
#include "engine/live_input.h"
#include "engine/record_meters.h"
#include "engine/soundfile_play.h"
#include "engine/track_chains.h"
#include "session/sound_file_table.h"
#include "engine/processing_passes.h"
#include "engine/source_refill.h"
#include "engine/record_multitake.h"
#include "mixer/mixer_labels.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "session/time_displays.h"
#include "shell/critical_sections.h"
#include "shell/main_menu.h"
#include "shell/shell_services.h"
#include "shell/worker_threads.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/multitrack_play.h"
#include "engine/record_files.h"
#include "engine/run_setup.h"
#include "engine/track_streams.h"
#include "engine/wave_devices.h"
#include "editing/editing_services.h"
#include "editing/multitrack_view.h"
#include "session/session_format.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/string_helpers.h"
#include "shell/view_windows.h"

RecordButtonsRecord RecordButtons;

static const char kInvalidInputDevice[] = "One Or More Meters Are Assigned To An In-Valid Input Device!";
// The span the progress marks filled last; -1 when nothing is drawn yet.
static int ProgressLeft = -1, ProgressRight = -1;
constexpr UINT kWaitCursorMessage = 1033;

// Set when the SRP run starts: REC is then pressed by the program.
static int32_t RecordLatch = 0;

// The automatic punch-out point is the record engine's punch position
// (RecordPunchPosition, -1 none), which the record keys clear before they
// punch out by hand.
static SamplePosition AutoPunchOut() { return static_cast<SamplePosition>(RecordPunchPosition); }
static void SetAutoPunchOut(SamplePosition at) { RecordPunchPosition = static_cast<int32_t>(at); }

static void RedrawRecordRemote() {
  if (Views.recordRemote) InvalidateRect(Views.recordRemote, nullptr, FALSE);
}
static bool TimecodeGenerated() { return SyncMode >= kSyncModeGenerateSmpte && SyncMode <= kSyncModeGenerateBoth; }
static bool MtcGenerated() { return SyncMode == kSyncModeGenerateMtc || SyncMode == kSyncModeGenerateBoth; }
static bool SyncTriggerModeSelected() {
  return SyncMode >= kSyncModeTriggerFromSmpte && SyncMode <= kSyncModeChaseFromMtc;
}
// The play-clock position while the devices run, else where the run starts.
static SamplePosition ClockPosition() {
  return EngineRuns() ? static_cast<SamplePosition>(TransportPosition.load()) : RecordButtons.recordStart;
}

bool RecordButtonDown() { return RecordButtonState == 2; }
bool RecordOutputsRunning() { return RecordButtons.runUsesOutputs != 0; }
bool RecordingInSoundFileView() { return SoundFileRecordMode(); }
int32_t RecordLatchSet() { return RecordLatch; }

void ToggleAutoRecordSrpLatch() {
  Prefs.autoRecordSrpLatch = !Prefs.autoRecordSrpLatch;
  CheckOptionsMarks();
}

// Every armed track's punch-in or punch-out position (the monitor switching
// reads them).
static void SetTrackPunch(SamplePosition* positions, SamplePosition at) {
  for (int i = 0; i < ArmedMeterCount(); i++) {
    const int t = RecordMeters[ActiveMeterSlots[i]].track;
    if (t >= 0 && t < kInputTracks) positions[t] = at;
  }
}

int RecordRunNeedsOutputs() {
  for (int i = 0; i < ArmedMeterCount(); i++)
    if (IsChannelSource(RecordMeters[ActiveMeterSlots[i]].sourceCode)) return 1;
  return !SoundFileRecordMode() && TapeStyleMonitoring() ? 1 : 0;
}

int RecordTrackInputSlot(int track, int32_t* meterSourceCode) {
  const int slot = track >= 0 ? FindMeterSlotOfTrack(track) : -1;
  if (slot < 0) return -1;
  const RecordMeterSlot& m = RecordMeters[slot];
  if (meterSourceCode) *meterSourceCode = m.sourceCode;
  return m.inputDevice;
}

int AssignMeterInputDevices(int clearFirst) {
  if (clearFirst) std::memset(MtPlay.usedInSlots, 0, sizeof MtPlay.usedInSlots);
  for (int i = 0; i < ArmedMeterCount(); i++) {
    RecordMeterSlot& m = RecordMeters[ActiveMeterSlots[i]];
    m.inputDevice = -1;
    if (IsChannelSource(m.sourceCode)) {
      // The channel's strip feeds the ring (the record tap); its input
      // device, when it has one, is the meter's.
      if (m.track == -2 || m.sourceIndex < 0 || m.sourceIndex >= kInputTracks) {
        ShowWarning(kInvalidInputDevice, EngineMessageBox);
        return 1;
      }
      const int32_t source = MixerParams.live[m.sourceIndex][kInSource];
      if (source >= 1 && source <= kWaveSlotCount) {
        m.inputDevice = source - 1;
        MtPlay.usedInSlots[m.inputDevice] = 1;
      }
      RecordButtons.runUsesOutputs = 1;
      continue;
    }
    if (m.sourceIndex < 0 || m.sourceIndex >= kWaveSlotCount || !IsWaveSlotAssigned(1, m.sourceIndex)) {
      ShowWarning(kInvalidInputDevice, EngineMessageBox);
      return 1;
    }
    m.inputDevice = m.sourceIndex;
    MtPlay.usedInSlots[m.sourceIndex] = 1;
    if (!SoundFileRecordMode() && TapeStyleMonitoring()) RecordButtons.runUsesOutputs = 1;
  }
  MtPlay.masterInSlot = -1;
  for (int s = 0; s < kWaveSlotCount && MtPlay.masterInSlot < 0; s++)
    if (MtPlay.usedInSlots[s]) MtPlay.masterInSlot = s;
  return 0;
}

// The record rings as the mix engine sees them (tap slot s is meter slot
// s): a mixer-channel meter's channel writes its strip into the ring; a
// device meter's track is monitored from it under Tape Style monitoring,
// unless the track already takes its input as a live track.
static bool OnLiveList(int track) {
  for (int i = 0; i < kInputTracks && EngineRunLists.liveTracks[i] >= 0; i++)
    if (EngineRunLists.liveTracks[i] == track) return true;
  return false;
}

static void ReleaseRecordTaps() {
  for (RecordTapSlot& t : RecordTapSlots) {
    t.armed = 0;
    t.channel = t.track = -1;
    t.ring = nullptr;
    t.ringBytes = 0;
  }
}

static void PrepareRecordTaps() {
  ReleaseRecordTaps();
  for (int i = 0; i < ArmedMeterCount(); i++) {
    const int s = ActiveMeterSlots[i];
    const RecordMeterSlot& m = RecordMeters[s];
    RecordTapSlot& t = RecordTapSlots[s];
    if (!m.ring) continue;
    t.meterSource = m.sourceCode;
    t.level = RecordInputLevels[m.track >= 0 && m.track < kInputTracks ? m.track : kSfMeterLevel];
    t.ring = m.ring;
    t.ringBytes = kRecordRingBytes;
    t.writeOffset = 0;
    t.readOffset = 0;
    if (IsChannelSource(m.sourceCode)) t.channel = m.sourceIndex;
    else if (m.track >= 0 && !OnLiveList(m.track)) t.track = m.track;
    t.armed = 1;
  }
}

// The output checks of a record run that plays through the console: 0, or
// 1 after the message.
static int CheckRecordRunOutputs() {
  if (EngineRunLists.usedOutputs[0] < 0 && BuildRecordOutputList()) {
    ShowWarning("No Active Track Is Assigned To A Valid Output!", EngineMessageBox);
    return 1;
  }
  if (EngineRunLists.xyPanOutputsPresent) {
    bool xyInput = false;
    for (const int32_t* list : {EngineRunLists.playTracks, EngineRunLists.liveTracks})
      for (int i = 0; i < kInputTracks && list[i] >= 0; i++) xyInput = xyInput || MixerParams.live[list[i]][kInXYPanIn] != 0;
    if (!xyInput) {
      ShowWarning("There Are Active XY-Pan Assigned Outputs With No Active XY-Pan Assigned Inputs!", EngineMessageBox);
      return 1;
    }
  }
  return CheckOutputAssignments() || CheckInputAssignments() ? 1 : 0;
}

// The console's part of a record run's start: the channels placed and
// chased at start, the strips, gains, plug-ins and dither loaded, and the
// output rings pre-filled by the live pass.
static void PrepareRecordConsole(SamplePosition start) {
  PrepareRecordTaps();
  PrepareRunConsole(start, kLivePlayEnd);
  PrefillCounter = 1;
  for (int i = 0; i < WaveRun.outHeaderCount && !EngineStopPending(); i++) RunLivePrefillPass();
  PrefillCounter = 0;
}

// The MTC output a REC run opened.
static bool MtcOutOpenForRecord = false;

// Every device of a REC or REC/RDY run closed, the console's too.
static void CloseRecordRunDevices() {
  CloseSoundFileMonitorOutput();
  for (int s = 0; s < kWaveSlotCount; s++) {
    if (MtPlay.usedInSlots[s]) CloseWaveInDevice(s);
    if (RecordButtons.runUsesOutputs && MtPlay.usedOutSlots[s]) CloseWaveOutDevice(s);
    WaveInSlots[s].active = WaveOutSlots[s].active = 0;
  }
  if (MtcGenerated() && MtcOutOpenForRecord) CloseMtcOut();
  MtcOutOpenForRecord = false;
}

// A refused REC or REC/RDY run: everything it opened closed again.
static int RefuseInputRun() {
  CurrentEngineState.store(kEngineIdle);
  CloseRecordRunDevices();
  ReleaseRecordTaps();
  RecordButtons.runUsesOutputs = 0;
  return 1;
}

// The timeline position of the first record meter block: the input the
// capture sees first was recorded an input buffer earlier, unless the run
// latency already lines the inputs up (the SoundFile view has none).
static SamplePosition RecordMeterTimeBase(SamplePosition start) {
  const bool lined = !SoundFileRecordMode() && EngineRunSizes.latencyFrames != 0;
  return lined ? start : start + static_cast<SamplePosition>(Prefs.inputBufferSize);
}

// The meters' start of a run at start: the play clock, the punch state, the
// record files at their ends and the meters.
static void PrepareRecordSlots(SamplePosition start) {
  PauseRamPreloadThread();
  StartRunPlayClock(start);
  RecordButtons.autoPunchIn = kNoPosition;
  SetAutoPunchOut(kNoPosition);
  SetTrackPunch(TrackPunchIn, kNoPosition);
  SetTrackPunch(TrackPunchOut, kNoPosition);
  PrepareRecordSlotsAt(start);
  ResetRecordMeters(RecordMeterTimeBase(start));
}

// Opens a REC (state 1) or REC/RDY (state 2) run of the armed meters, in
// the MultiTrack at the session's rate and bits (through the console when a
// meter records a mixer channel or Tape Style monitoring is on), or in the
// SoundFile view at the SoundFile record rate and bits: 0 started, 1
// refused with everything it opened closed again.
static int StartInputRun(int state) {
  if (!EngineAtRest()) return 1;
  PendingEngineStopReason.store(kStopNone);
  if (ArmedMeterCount() == 0) return 1;
  const bool sf = SoundFileRecordMode();
  SetRecordEngineFormat();
  MtPlay.engineDither = Working.ditherType;
  RecordButtons.runUsesOutputs = sf ? 0 : RecordRunNeedsOutputs();
  std::memset(MtPlay.usedOutSlots, 0, sizeof MtPlay.usedOutSlots);
  std::memset(MtPlay.usedInSlots, 0, sizeof MtPlay.usedInSlots);
  SetupEngineRun(static_cast<uint32_t>(Prefs.outputBufferSize), static_cast<uint32_t>(Prefs.inputBufferSize), 0, 0, 1);
  InitStreamBuffers(EngineRunSizes.engineFrames, EngineRunSizes.deviceBytesPerEngineBlock, EngineRunSizes.inputFrames,
                    EngineRunSizes.deviceBytesPerInputBlock);
  const bool outputs = RecordButtons.runUsesOutputs != 0;
  if (outputs) {
    StartDeviceRingsAtLatency();
    if (CheckRecordRunOutputs()) return RefuseInputRun();
  }
  // With the console the inputs its live tracks take stay in use.
  if (AssignMeterInputDevices(outputs ? 0 : 1)) return RefuseInputRun();
  if (outputs) MarkSlotsActive();
  for (int s = 0; s < kWaveSlotCount; s++) WaveInSlots[s].active = MtPlay.usedInSlots[s];
  WaveRun.masterIn = MtPlay.masterInSlot;
  if (!outputs) WaveRun.masterOut = -1;
  for (int s = 0; s < kWaveSlotCount; s++)
    if (MtPlay.usedInSlots[s] && OpenWaveInDevice(static_cast<int>(MtPlay.engineRate), MtPlay.engineBits, s))
      return RefuseInputRun();
  for (int s = 0; s < kWaveSlotCount && outputs; s++)
    if (MtPlay.usedOutSlots[s] && OpenWaveOutDevice(static_cast<int>(MtPlay.engineRate), MtPlay.engineBits, s))
      return RefuseInputRun();
  // Tape Style monitoring of a SoundFile recording plays the input through
  // the SoundFile view's output device.
  if (sf && TapeStyleMonitoring() &&
      OpenSoundFileMonitorOutput(static_cast<int>(MtPlay.engineRate), MtPlay.engineBits))
    return RefuseInputRun();
  SamplePosition start = MtCursor;
  if (state == kEngineRecord && !sf) {
    if (MtcGenerated()) {
      if (OpenMtcOut() != 0) return RefuseInputRun();
      MtcOutOpenForRecord = true;
    }
    if (TimecodeGenerated()) PrepareTimecodeGenerators(&start);
  }
  if (state == kEngineRecord && OpenRecordFiles() != 0) return RefuseInputRun();
  if (sf) {
    // The take is recorded into the file the SoundFile view shows, from its end.
    // (a new file holds no audio yet: the view opens it at the stop).
    start = 0;
    if (state == kEngineRecord && RecordMeters[0].framesInFile > 0 && OpenSoundFileQuiet(RecordMeters[0].path) == 0) {
      SoundFileCursorToEnd();
      start = SoundFileView.cursor;
    }
    if (state == kEngineRecord && Views.soundFile) SetFocus(Views.soundFile);
  } else {
    MtCursor = start;
    MtPlayPosition = start;
    // Nothing plays, so the run has no sequence end: the cursor follows the
    // clock instead of stopping at the end of the last entry.
    MtPlay.playEnd = kLivePlayEnd;
    MtPlay.playStart = start;
  }
  RecordButtons.recordStart = RecordButtons.lastRecordStart = start;
  RecordTransport.lastTakeEnd = 0;
  CurrentEngineState.store(state);
  PrepareRecordSlots(start);
  if (outputs) PrepareRecordConsole(start);
  if (sf) PrefillSoundFileMonitor(ActiveMeterSlots[0]);
  if (state == kEngineRecord) PunchIn();
  SendZlmMonitorMessages(1);
  if (state == kEngineRecordReady) QueueControllerOut(0, 0, 1007, 1);
  PrimeWaveDevices(-1);
  EngineRunning = EngineRuns();
  if (!EngineRuns()) {
    if (outputs) StopFxProcessing();
    ResumeRamPreloadThread();
    return RefuseInputRun();
  }
  RecordButtons.runActive = 1;
  return 0;
}

int StartRecording() {
  if (StartInputRun(kEngineRecord) == 0) return 0;
  PressRecordStopButton();
  return 1;
}

void PunchIn() {
  SamplePosition at = RecordButtons.autoPunchIn != kNoPosition ? RecordButtons.autoPunchIn : ClockPosition();
  if (at < RecordButtons.recordStart) at = RecordButtons.recordStart;
  RecordButtons.autoPunchIn = kNoPosition;
  RecordTransport.punchIn = at;
  RecordTransport.punchOut = kNoPosition;
  RecordTransport.autoPunchedOut = 0;
  ProgressLeft = ProgressRight = -1;
  BeginTakeWriting();
  NotifyMidiModuleRecordStart(at);
  SetTrackPunch(TrackPunchIn, at);
  SetTrackPunch(TrackPunchOut, AutoPunchOut());
  QueueControllerOut(0, 0, 1006, 1);
}

void PunchOut() {
  PunchOutPending = true;
  const SamplePosition at = AutoPunchOut() != kNoPosition ? AutoPunchOut() : ClockPosition();
  SetAutoPunchOut(kNoPosition);
  SetTrackPunch(TrackPunchOut, at);
  RecordTransport.punchOut = at;   // the writer completes the takes once it passes this
  if (Shell.mainWindow) PostMessageA(Shell.mainWindow, kWaitCursorMessage, 0, 0);
  QueueControllerOut(0, 0, 1006, 0);
}

// REC starts or stops waiting for the automatic punch-in (the blink).
static void SetRecordWaiting(bool on) {
  if (on && RecordWaitState == 0) {
    RecordWaitState = 1;
    StartBlinkingIndicator();
  } else if (!on && RecordWaitState != 0) {
    RecordWaitState = 0;
    StopBlinkingIndicator();
  }
  RedrawRecordRemote();
}

void PressRecordButton() {
  const int s = CurrentEngineState.load();
  if (s > 19 || RecordButtonState == 2 || PunchOutPending) return;
  if (s == kEngineLiveInput || s == kEngineRecordReady) {
    RecordButtons.recReady = 0;
    PendingFollowUpAction = kFollowRecord;
    EngineControl.resumeState = s;
    StopEngine(kStopUser);
    return;
  }
  if (RecordButtons.srp) {
    if (RecordButtons.autoPunchIn != kNoPosition) {
      if (RecordWaitState == 0) {
        SetRecordWaiting(true);
        return;
      }
      if (RecordWaitState == 2) RecordButtons.autoPunchIn = kNoPosition;   // clicked again: punch in now
      SetRecordWaiting(false);
    }
    RecordButtonState = 2;
    RedrawRecordRemote();
    PunchIn();
    SendZlmMonitorMessages(1);
    return;
  }
  if (!RecordingInSoundFileView() && (TimecodeGenerated() || (Working.syncTriggerRecordSrp && SyncTriggerModeSelected()))) {
    // The recording starts when the sync trigger starts the devices.
    RecordLatch = 1;
    RecordButtons.srp = 1;
    RedrawRecordRemote();
    StartSrpPlay();
    return;
  }
  RecordButtonState = 2;
  RedrawRecordRemote();
  StartRecording();
}

void PressRecordMonitorButton() {
  const int s = CurrentEngineState.load();
  if (s > 19 || RecordButtons.recReady == 2 || PunchOutPending) return;
  if (s == kEngineLiveInput) {
    PendingFollowUpAction = kFollowRecordMonitor;
    StopEngine(kStopUser);
    return;
  }
  ReleaseRecordButtons();
  if (s == kEngineSrp || s == kEngineRecord) {
    PendingFollowUpAction = kFollowRecordMonitor;
    StopEngine(kStopUser);
    EngineControl.resumeState = 0;
    return;
  }
  RecordButtons.recReady = 2;
  RedrawRecordRemote();
  if (StartInputRun(kEngineRecordReady) != 0) PressRecordStopButton();
}

void PressRecordReadyButton() {
  const int s = CurrentEngineState.load();
  if (s > 19 || s == kEngineRecord || RecordingInSoundFileView() || PunchOutPending) return;
  // A sync-armed SRP run waiting for its trigger holds its devices: a second
  // press would set the run up again over them.
  if (RecordButtons.srp == 1 && SyncTriggerPending) return;
  if (s == kEngineLiveInput) {
    PendingFollowUpAction = kFollowSrp;
    EngineControl.resumeState = kEngineLiveInput;
    StopEngine(kStopUser);
    return;
  }
  if (RecordButtons.srp != 0) {
    if (RecordButtonState == 2) {
      RecordButtonState = 0;
      RedrawRecordRemote();
      PunchOut();
      SendZlmMonitorMessages(0);
    }
    return;
  }
  if (s == kEngineRecordReady) {
    RecordButtons.recReady = 0;
    PendingFollowUpAction = kFollowSrp;
    EngineControl.resumeState = kEngineRecordReady;
    StopEngine(kStopUser);
    return;
  }
  RecordLatch = Prefs.autoRecordSrpLatch ? 1 : 0;
  if (RunKeyHeld(VK_SHIFT)) RecordLatch = !RecordLatch;
  if (MultiTakeLoop.passNumber > 1) RecordLatch = 1;
  RecordButtons.srp = 2;
  RedrawRecordRemote();
  StartSrpPlay();
}

void PressRecordStopButton() {
  if (PunchOutPending) return;
  ReleaseRecordButtons();
  StopMtcTrigger();
  StopMtcChaseTrigger();
  RequestEngineStop(kStopUser);
}

void ReleaseRecordButtons() {
  SetRecordWaiting(false);
  RecordButtons.srp = 0;
  RecordButtonState = 0;
  RecordButtons.recReady = 0;
  RecordLatch = 0;
  RedrawRecordRemote();
}

void ReleaseRecordMonitorButton() {
  RecordButtons.recReady = 0;
  RedrawRecordRemote();
}

// ---- SRP ----

// The SRP run's devices, all of them, closed.
static void CloseSrpDevices() {
  CloseUsedSlots();
  for (int s = 0; s < kWaveSlotCount; s++) WaveOutSlots[s].active = WaveInSlots[s].active = 0;
  if (MtcGenerated()) CloseMtcOut();
}

static int RefuseSrp() {
  CurrentEngineState.store(kEngineIdle);
  CloseSrpDevices();
  ReleaseRecordButtons();
  if (SyncMode == kSyncModeChaseFromMtc) StartMtcChaseTrigger();
  RecordButtons.runUsesOutputs = 0;
  RecordButtons.runActive = 0;
  return 1;
}

// Places the play clock, the meters, the play tracks and the console at
// start, sets the automatic punch points from the marked area, presses REC
// when the latch is set and pre-fills the output rings.
static void PrepareSrpRun(SamplePosition start) {
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  PauseRamPreloadThread();
  PlayClock.playRate = MtPlay.engineRate;
  PlayClock.startPosition = start;
  PlayClock.latency = static_cast<int32_t>(EngineRunSizes.latencyFrames);
  TransportPosition = start;
  PrepareRecordSlotsAt(start);
  ResetRecordMeters(RecordMeterTimeBase(start));
  if (MtMarkedArea.markIn != MtMarkedArea.markOut && start < MtMarkedArea.markOut) {
    RecordButtons.autoPunchIn = MtMarkedArea.markIn;
    SetAutoPunchOut(MtMarkedArea.markOut);
  } else {
    RecordButtons.autoPunchIn = kNoPosition;
    SetAutoPunchOut(kNoPosition);
  }
  SetTrackPunch(TrackPunchIn, RecordButtons.autoPunchIn);
  SetTrackPunch(TrackPunchOut, AutoPunchOut());
  PrepareRecordTaps();
  PrepareRunConsole(start, MtPlay.playEnd);
  if (RecordLatch) PressRecordButton();
  PrefillForPlay();
  SetCursor(previous ? previous : LoadCursorA(nullptr, IDC_ARROW));
}

int StartSrpPlay() {
  if (!EngineAtRest()) return RefuseSrp();
  PendingEngineStopReason.store(kStopNone);
  if (ArmedMeterCount() == 0) return RefuseSrp();
  MtPlay.engineRate = SessionSampleRate;
  MtPlay.engineBits = Working.sessionBits;
  MtPlay.engineDither = Working.ditherType;
  std::memset(MtPlay.usedOutSlots, 0, sizeof MtPlay.usedOutSlots);
  std::memset(MtPlay.usedInSlots, 0, sizeof MtPlay.usedInSlots);
  SetupEngineRun(static_cast<uint32_t>(Prefs.outputBufferSize), static_cast<uint32_t>(Prefs.inputBufferSize), 0, 0, 0);
  InitStreamBuffers(EngineRunSizes.engineFrames, EngineRunSizes.deviceBytesPerEngineBlock, EngineRunSizes.inputFrames,
                    EngineRunSizes.deviceBytesPerInputBlock);
  StartDeviceRingsAtLatency();
  if (CheckRecordRunOutputs()) return RefuseSrp();
  if (AssignMeterInputDevices(0)) return RefuseSrp();
  MarkSlotsActive();
  for (int s = 0; s < kWaveSlotCount; s++)
    if (MtPlay.usedInSlots[s] && OpenWaveInDevice(static_cast<int>(MtPlay.engineRate), MtPlay.engineBits, s))
      return RefuseSrp();
  for (int s = 0; s < kWaveSlotCount; s++)
    if (MtPlay.usedOutSlots[s] && OpenWaveOutDevice(static_cast<int>(MtPlay.engineRate), MtPlay.engineBits, s))
      return RefuseSrp();
  if (MtcGenerated() && OpenMtcOut() != 0) return RefuseSrp();
  // An entry at a rate the converter cannot take: no record file is made.
  if (!PlayTrackRatiosInRange(MtCursor)) {
    ShowStopReasonMessage(kStopRateOutOfRange);
    return RefuseSrp();
  }
  if (OpenRecordFiles() != 0) return RefuseSrp();
  SamplePosition start = MtCursor;
  if (TimecodeGenerated()) PrepareTimecodeGenerators(&start);
  RecordButtons.recordStart = RecordButtons.lastRecordStart = start;
  RecordTransport.lastTakeEnd = 0;
  // The loop runs only over a marked area; every take of it carries the
  // date and time of its first pass.
  MultiTakeLoop.active = MultiTakeSettings.loopRecord && MtMarkedArea.markIn != MtMarkedArea.markOut ? 1 : 0;
  if (MultiTakeLoop.active) {
    MultiTakeLoop.loopCount = MultiTakeSettings.loopCount;
    MultiTakeLoop.startPosition = start;
    if (MultiTakeLoop.passNumber <= 1) {
      MultiTakeLoop.passNumber = 1;
      FormatDateTimeText(MultiTakeDateText, true);
    }
  } else {
    MultiTakeLoop.passNumber = 1;
    MultiTakeDateText[0] = 0;
  }
  MtPlay.playEnd = kLivePlayEnd;
  MtPlay.playStart = start;
  MtCursor = start;
  MtPlayPosition = start;
  ShowCurrentTime(start, MtPlay.engineRate, 1, 0, 0);
  UpdateMtCursorPosition();
  CurrentEngineState.store(kEngineSrp);
  RecordButtons.runUsesOutputs = 1;
  QueueControllerOut(0, 0, 1005, 1);
  PrepareSrpRun(start);
  PrimeWaveDevices(-1);
  EngineRunning = EngineRuns();
  if (!EngineRuns() && !SyncTriggerPending) {
    StopFxProcessing();
    ResumeRamPreloadThread();
    return RefuseSrp();
  }
  RecordButtons.runActive = 1;
  return 0;
}

void AutoPunchStep() {
  if (CurrentEngineState.load() != kEngineSrp || EngineStopPending()) return;
  const SamplePosition p = static_cast<SamplePosition>(TransportPosition.load());
  if (p < RecordButtons.autoPunchIn) {
    if (p >= AutoPunchOut() && RecordButtonState == 2) {
      RecordTransport.autoPunchedOut = 1;   // before the writer can complete the take
      PressRecordReadyButton();
    }
  } else if (RecordWaitState) {
    PressRecordButton();
  }
}

// ---- Stops ----

static void StopRunDevices() {
  StopWaveDevices(-1);
  EngineRunning = EngineRuns();
}

// Flushes the rings, places the takes and puts the cursor where the run says.
static void FinishTakes(SamplePosition otherwise) {
  FlushRecordRings(-1, 1);
  CompleteAllTakes();
  PunchOutPending = false;
  ShowRecordedTakeInSoundFileView();
  if (Prefs.returnToStart) MtCursor = RecordButtons.recordStart;
  else if (RecordTransport.lastTakeEnd) MtCursor = RecordTransport.lastTakeEnd;
  else MtCursor = otherwise;
  UpdateMtCursorPosition();
  ShowCurrentTime(MtCursor, MtPlay.engineRate, 1, 0, 0);
  QueueControllerOut(0, 0, 1008, 1);
}

// The console of a REC or REC/RDY run stopped and its displays reset.
static void StopRecordConsole() {
  if (!RecordButtons.runUsesOutputs) return;
  ResetAllMixerMeters();
  StopFxProcessing();
  ResetCpuLoadDisplay();
  ResetDiskLoadDisplay();
}

// The SoundFile view's take: the recorded part marked, the cursor at the
// start of the take.
static void FinishSoundFileTake() {
  FlushRecordRings(-1, 1);
  CompleteAllTakes();
  PunchOutPending = false;
  if (RecordMeters[0].framesInFile > 0)
    ShowTakeInSoundFileView(RecordMeters[0].path, RecordMeters[0].lastTakeFileStart, RecordMeters[0].framesInFile);
  QueueControllerOut(0, 0, 1008, 1);
}

void StopRecording() {
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  StopRunDevices();
  ClearAllRecordMeterDisplays();
  PublishRecordTaps();   // what the console tapped after the last capture step
  if (SoundFileRecordMode()) FinishSoundFileTake();
  else FinishTakes(MtCursor);
  StopRecordConsole();
  CloseRecordRunDevices();
  ReleaseRecordTaps();
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  RecordButtons.runUsesOutputs = 0;
  RecordButtons.runActive = 0;
}

void StopSrpPlay() {
  StopRunDevices();
  ClearAllRecordMeterDisplays();
  PublishRecordTaps();
  FinishTakes(MtPlayPosition);
  CloseSrpDevices();
  ReleaseRecordTaps();
  ResetAllMixerMeters();
  StopFxProcessing();
  ResetCpuLoadDisplay();
  ResetDiskLoadDisplay();
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  RecordButtons.autoPunchIn = kNoPosition;
  SetAutoPunchOut(kNoPosition);
  RecordButtons.runUsesOutputs = 0;
  RecordButtons.runActive = 0;
}

void StopRecordMonitor() {
  StopRunDevices();
  ClearAllRecordMeterDisplays();
  StopRecordConsole();
  CloseRecordRunDevices();
  ReleaseRecordTaps();
  QueueControllerOut(0, 0, 1008, 1);
  RecordButtons.runUsesOutputs = 0;
  RecordButtons.runActive = 0;
}

// ---- Progress marks on the MultiTrack ----

// The recorded span of every armed track's row, in the record-mark brush:
// from the punch-in to the play cursor (the fixed cursor column when zoomed
// in). From the cursor follower (blit 1, window and back buffer, only what
// moved) and from the entry drawing (blit 0, the back buffer the entries
// were just drawn into, the whole span). Callers hold the MultiTrack locks.
void DrawRecordingProgressBars(int blit) {
  if (!RecordTransport.punchedIn.load() || PunchOutPending || !Prefs.recordMarkDisplay) return;
  if (!MtSurfaces.window || !MtBackDc() || !SkinBrushes.recordingProgress) return;
  const MtViewGeometry& g = MtView;
  const uint32_t spp = g.samplesPerPixel ? g.samplesPerPixel : 1;
  const int64_t edge = g.body.right;
  const SamplePosition in = RecordTransport.punchIn;
  int64_t left = in < g.leftSample ? g.timeAreaX : (in - g.leftSample) / spp + g.timeAreaX;
  int64_t right;
  if (spp > 63) {
    if (MtCursor < g.leftSample) return;
    right = (MtCursor - g.leftSample) / spp + g.timeAreaX;
  } else {
    right = MtRememberedLineX;
  }
  if (right > edge) right = edge;
  if (left > edge) left = edge;
  if (right <= left) return;
  int64_t from = left;
  if (blit) {
    if (left == ProgressLeft && right == ProgressRight) return;
    if (left == ProgressLeft && ProgressRight > left && right > ProgressRight) from = ProgressRight;
  }
  ProgressLeft = static_cast<int>(left);
  ProgressRight = static_cast<int>(right);
  for (int i = 0; i < ArmedMeterCount(); i++) {
    const int track = RecordMeters[ActiveMeterSlots[i]].track;
    const int row = track >= 0 ? FindMtRowOfTrack(track) : -1;
    if (row < g.firstVisibleRow || row >= g.firstVisibleRow + g.visibleRows) continue;
    const int y = g.rowY[row - g.firstVisibleRow];
    const RECT r = {static_cast<LONG>(from), y + 4, static_cast<LONG>(right), y + g.rowHeight - 4};
    if (r.bottom <= r.top) continue;
    FillRect(MtBackDc(), &r, SkinBrushes.recordingProgress);
    if (blit && MtSurfaces.windowDc) FillRect(MtSurfaces.windowDc, &r, SkinBrushes.recordingProgress);
  }
}

// ---- Take names ----

void TakeRegionName(int track, const char* path, char* out, size_t size) {
  const char* label = track >= 0 && track < kMixerLabelCount ? MixerLabels[track] : "";
  if (!MultiTakeLoop.active) {
    snprintf(out, size, "%.24s", label);
    return;
  }
  char fallback[128] = "";
  if (!label[0]) {
    // The record file's name without its folder and extension.
    const char* name = strrchr(path, '\\');
    name = name ? name + 1 : path;
    snprintf(fallback, sizeof fallback, "%.126s", name);
    char* dot = strrchr(fallback, '.');
    if (dot) *dot = 0;
  }
  snprintf(out, size, "[%s] Take %03u [Trk %02u] - %s", MultiTakeDateText, static_cast<unsigned>(MultiTakeLoop.passNumber),
           static_cast<unsigned>(track + 1), label[0] ? label : fallback);
}
