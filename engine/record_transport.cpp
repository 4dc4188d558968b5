// The record transport's REC and REC/RDY runs: the buttons, the input-only
// record and monitor runs over the armed meters' input devices, the punch-in
// and punch-out of a take and the stops that flush and place the takes.
#include <cstring>
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/multitrack_play.h"
#include "engine/record_files.h"
#include "engine/run_setup.h"
#include "engine/wave_devices.h"
#include "editing/editing_services.h"
#include "editing/multitrack_view.h"
#include "session/session_format.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"

RecordButtonsRecord RecordButtons;

static const char kInvalidInputDevice[] = "One Or More Meters Are Assigned To An In-Valid Input Device!";
static const char kNeedsConsole[] =
    "Recording Mixer Channels Or With Tape Style Monitoring Needs The Console Outputs,\nWhich Record Runs Do Not Open Yet!";

static void Warn(const char* text) { EngineMessageBox(Shell.mainWindow, text, "WARNING!", MB_ICONEXCLAMATION, kMbOk, -1, -1); }

bool RecordButtonDown() { return RecordButtonState == 2; }
bool RecordOutputsRunning() { return RecordButtons.runUsesOutputs != 0; }
bool RecordingInSoundFileView() {
  for (int i = 0; i < ArmedMeterCount(); i++)
    if (RecordMeters[ActiveMeterSlots[i]].track == -2) return true;
  return false;
}

int RecordRunNeedsOutputs() {
  for (int i = 0; i < ArmedMeterCount(); i++)
    if (IsChannelSource(RecordMeters[ActiveMeterSlots[i]].sourceCode)) return 1;
  return 0;
}

int AssignMeterInputDevices(int clearFirst) {
  if (clearFirst) std::memset(MtPlay.usedInSlots, 0, sizeof MtPlay.usedInSlots);
  for (int i = 0; i < ArmedMeterCount(); i++) {
    RecordMeterSlot& m = RecordMeters[ActiveMeterSlots[i]];
    m.inputDevice = -1;
    if (m.sourceIndex < 0 || m.sourceIndex >= kWaveSlotCount || IsChannelSource(m.sourceCode) ||
        !IsWaveSlotAssigned(1, m.sourceIndex)) {
      Warn(kInvalidInputDevice);
      return 1;
    }
    m.inputDevice = m.sourceIndex;
    MtPlay.usedInSlots[m.sourceIndex] = 1;
  }
  MtPlay.masterInSlot = -1;
  for (int s = 0; s < kWaveSlotCount && MtPlay.masterInSlot < 0; s++)
    if (MtPlay.usedInSlots[s]) MtPlay.masterInSlot = s;
  return 0;
}

static void CloseRecordRunDevices() {
  for (int s = 0; s < kWaveSlotCount; s++) {
    if (MtPlay.usedInSlots[s]) CloseWaveInDevice(s);
    WaveInSlots[s].active = 0;
  }
}

// Opens an input-only run of the armed meters in state: 0 started, 1 refused.
static int StartInputRun(int state) {
  if (EngineRuns() || CurrentEngineState.load() != kEngineIdle) return 1;
  PendingEngineStopReason.store(kStopNone);
  if (ArmedMeterCount() == 0) return 1;
  if (RecordRunNeedsOutputs()) { Warn(kNeedsConsole); return 1; }
  MtPlay.engineRate = SessionSampleRate;
  MtPlay.engineBits = Working.sessionBits;
  std::memset(MtPlay.usedOutSlots, 0, sizeof MtPlay.usedOutSlots);
  SetupEngineRun(static_cast<uint32_t>(Prefs.outputBufferSize), static_cast<uint32_t>(Prefs.inputBufferSize), 0, 0, 1);
  InitStreamBuffers(EngineRunSizes.engineFrames, EngineRunSizes.deviceBytesPerEngineBlock, EngineRunSizes.inputFrames,
                    EngineRunSizes.deviceBytesPerInputBlock);
  if (AssignMeterInputDevices(1)) return 1;
  for (int s = 0; s < kWaveSlotCount; s++) WaveInSlots[s].active = MtPlay.usedInSlots[s];
  WaveRun.masterIn = MtPlay.masterInSlot;
  for (int s = 0; s < kWaveSlotCount; s++)
    if (MtPlay.usedInSlots[s] && OpenWaveInDevice(static_cast<int>(MtPlay.engineRate), MtPlay.engineBits, s)) {
      CloseRecordRunDevices();
      return 1;
    }
  if (state == kEngineRecord && OpenRecordFiles() != 0) {
    CloseRecordRunDevices();
    return 1;
  }
  RecordButtons.recordStart = RecordButtons.lastRecordStart = MtCursor;
  RecordTransport.lastTakeEnd = 0;
  MtPlayPosition = MtCursor;
  CurrentEngineState.store(state);
  PrepareRecordSlotsAt(MtCursor);
  if (state == kEngineRecord) PunchIn();
  SendZlmMonitorMessages(1);
  PrimeWaveDevices(-1);
  EngineRunning = EngineRuns();
  if (!EngineRuns()) {
    CurrentEngineState.store(kEngineIdle);
    CloseRecordRunDevices();
    return 1;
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
  SamplePosition at = RecordButtons.autoPunchIn != 0xFFFFFFFFu ? RecordButtons.autoPunchIn : MtPlayPosition;
  if (at < RecordButtons.recordStart) at = RecordButtons.recordStart;
  RecordButtons.autoPunchIn = 0xFFFFFFFFu;
  RecordTransport.punchIn = at;
  RecordTransport.punchOut = 0xFFFFFFFFu;
  RecordTransport.takeAlignment = -1;
  BeginTakeWriting();
}

void PunchOut() {
  RecordButtons.punchOutPending = 1;
  RecordTransport.punchOut = RecordButtons.autoPunchOut != 0xFFFFFFFFu ? RecordButtons.autoPunchOut : MtPlayPosition;
  RecordButtons.autoPunchOut = 0xFFFFFFFFu;
}

void PressRecordButton() {
  const int s = CurrentEngineState.load();
  if (s > 19 || RecordButtonState == 2 || RecordButtons.punchOutPending) return;
  if (s == kEngineLiveInput || s == kEngineRecordReady) {
    RecordButtons.recReady = 0;
    PendingFollowUpAction = kFollowRecord;
    EngineControl.resumeState = s;
    StopEngine(1);
    return;
  }
  RecordButtonState = 2;
  if (RecordButtons.srp) {
    PunchIn();
    SendZlmMonitorMessages(1);
    return;
  }
  StartRecording();
}

void PressRecordMonitorButton() {
  const int s = CurrentEngineState.load();
  if (s > 19 || RecordButtons.recReady == 2 || RecordButtons.punchOutPending) return;
  if (s == kEngineLiveInput) {
    PendingFollowUpAction = kFollowRecordMonitor;
    StopEngine(1);
    return;
  }
  ReleaseRecordButtons();
  if (s == kEngineSrp || s == kEngineRecord) {
    PendingFollowUpAction = kFollowRecordMonitor;
    StopEngine(1);
    EngineControl.resumeState = 0;
    return;
  }
  RecordButtons.recReady = 2;
  if (StartInputRun(kEngineRecordReady) != 0) PressRecordStopButton();
}

void PressRecordReadyButton() {
  const int s = CurrentEngineState.load();
  if (s > 19 || s == kEngineRecord || RecordButtons.punchOutPending) return;
  // A sync-armed SRP run waiting for its trigger holds its devices: a second
  // press would set the run up again over them.
  if (RecordButtons.srp == 1) return;
  if (RecordButtons.srp == 2 && RecordButtonState == 2) {
    RecordButtonState = 0;
    PunchOut();
    SendZlmMonitorMessages(0);
  }
}

void PressRecordStopButton() {
  if (RecordButtons.punchOutPending) return;
  ReleaseRecordButtons();
  RequestEngineStop(1);
}

void ReleaseRecordButtons() {
  RecordWaitState = 0;
  RecordButtons.srp = 0;
  RecordButtonState = 0;
  RecordButtons.recReady = 0;
}

void ReleaseRecordMonitorButton() { RecordButtons.recReady = 0; }

void DrawRecordButtonState(int) {}

static void StopInputRun() {
  StopWaveDevices(-1);
  EngineRunning = EngineRuns();
  CloseRecordRunDevices();
  RecordButtons.runUsesOutputs = 0;
  RecordButtons.runActive = 0;
}

void StopRecording() {
  StopInputRun();
  FlushRecordRings(-1, 1);
  CompleteAllTakes();
  RecordButtons.punchOutPending = 0;
  if (Prefs.returnToStart) MtCursor = RecordButtons.recordStart;
  else if (RecordTransport.lastTakeEnd) MtCursor = RecordTransport.lastTakeEnd;
  MtPlay.playFrom = MtCursor;
  UpdateMtCursorPosition();
}

void StopRecordMonitor() { StopInputRun(); }
