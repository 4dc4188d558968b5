// Stand-ins for what the engine's states, stop path, run set-up and
// MultiTrack play call in parts not built yet (see enginerun_stand_ins.h).
#include "engine/enginerun_stand_ins.h"
#include "shell/worker_thread_stand_ins.h"
#include <cstring>
#include "editing/editing_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/multitrack_play.h"
#include "engine/run_setup.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_services.h"
#include "session/time_base_stand_ins.h"
#include "shell/preferences.h"
#include "shell/worker_threads.h"

// Load displays and solo state.
bool SoloBusOn() {
  if (Working.soloMode == 0) return false;
  for (int c = 0; c < kMixerChannelCount; c++)
    if (MixerSolo.count[c] > 0) return true;
  return false;
}

// Strip DSP, gains, dither, meters.
void InitAllChannelEq() {}
void InitAllChannelDynamics() {}
void LoadDitherTable() {}
void InitMixerMeters(SamplePosition) {}
void ResetAllMixerMeters() {}

// Record engine, Live Input, record meters.
void StopRecording() {}
void StopRecordMonitor() {}
void StopSrpPlay() {}
void StartLiveInput() {}
void StopLiveInput() {}
void PressRecordStopButton() {}
void ReleaseRecordButtons() {}
void ReleaseRecordMonitorButton() {}
bool RecordButtonDown() { return false; }
int32_t RecordPunchPosition = -1;
int32_t RecordWaitState = 0;
bool TrackArmedForRecord(int) { return false; }
void MoveMeterToTrack(int, int) {}

// MultiTrack and SoundFile views. The transport buttons do what the
// MultiTrack's buttons will: start, and release when the start is refused.
bool MtMouseDragActive() { return false; }
void PlaySoundFileFromBrowser(int) {}
namespace {
void PressPlayButton(int button, int state) {
  if (EngineRuns()) {
    if (CurrentEngineState.load() == kEngineLiveInput) {
      PendingFollowUpAction = state;
      EngineControl.resumeState = kEngineLiveInput;
      if (state != kEngineMtPlay) MtPlay.playAreaStart[state == kEngineMtPlayMarked ? 0 : 1] = MtCursor;
      StopEngine(kStopUser);
    }
    return;
  }
  if (MtPlayButtonStates[button] == 2) return;
  MtPlayButtonStates[button] = 2;
  if (StartMtPlay(state)) ReleaseMtPlayButtons();
}
}  // namespace
void PressMtPlayButton() { PressPlayButton(0, kEngineMtPlay); }
void PressMtPlayMarkedAreaButton() { PressPlayButton(1, kEngineMtPlayMarked); }
void PressMtLoopMarkedAreaButton() { PressPlayButton(2, kEngineMtLoopMarked); }
void PressMtStopButton() {
  ReleaseMtPlayButtons();
  StopMtcTrigger();
  StopMtcChaseTrigger();
  RequestEngineStop(kStopUser);
  Sleep(100);
}
void ReleaseMtPlayButtons() {
  for (int32_t& b : MtPlayButtonStates) b = 0;
}

// Plug-in host.
bool TrackSoftSynthFed(int) { return false; }
int32_t RemoveSilencePrescanActive = 0;
