// The MultiTrack's transport buttons: Play, Play Marked Area and Loop Marked
// Area start the engine's MultiTrack play and are held down while it runs
// (released when the start is refused); during Live Input a press stops it
// and leaves the play as the follow-up. Stop releases them and stops the
// engine; it shows pressed while it does. User-interface thread.
#include "editing/editing_services.h"
#include "editing/multitrack_view.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "editing/mt_entry_operations.h"
#include "mixer/automation_edits.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "shell/drawing_helpers.h"
#include "shell/popups.h"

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
  DrawMtLatchedButtons();
  if (StartMtPlay(state)) ReleaseMtPlayButtons();
  // What a trigger note's start awaited ends with the attempt, started or not.
  ControlTrackConfirmPending = kConfirmNone;
}
}  // namespace

void PressMtPlayButton() { PressPlayButton(0, kEngineMtPlay); }
void PressMtPlayMarkedAreaButton() { PressPlayButton(1, kEngineMtPlayMarked); }
void PressMtLoopMarkedAreaButton() { PressPlayButton(2, kEngineMtLoopMarked); }
// The Stop button shows pressed for the stop and 100 ms after it, whether
// the mouse, a key, a surface or a cue pressed it.
void PressMtStopButton() {
  DrawMtStopButton(1);
  ReleaseMtPlayButtons();
  StopMtcTrigger();
  StopMtcChaseTrigger();
  RequestEngineStop(kStopUser);
  WaitShowingDrawing(100);
  DrawMtStopButton(0);
}
void ReleaseMtPlayButtons() {
  static constexpr RECT kImages[3] = {{167, 47, 197, 66}, {198, 47, 228, 66}, {229, 47, 259, 66}};
  for (int b = 0; b < 3; ++b) {
    if (!MtPlayButtonStates[b]) continue;
    MtPlayButtonStates[b] = 0;
    RedrawMtButtonBarRect(kImages[b]);
  }
}

void ToggleApplyOffsetToAutomation(int cancel) {
  bool relativeEnded = false;
  if (!OffsetMode) {
    OffsetMode = 1;
    RelativeOffsetMode = IsKeyDown(VK_SHIFT) ? 1 : 0;
  } else {
    OffsetMode = 0;
    if (!cancel) SaveMtUndoState("_Apply-Offset-To-Automation", 1);
    OffsetAutomationFromMixerMoves(cancel);   // reads which variant ran
    relativeEnded = RelativeOffsetMode != 0;
    RelativeOffsetMode = 0;
  }
  RedrawMtButtonBarRect({589, 36, 636, 67});
  RedrawMtEntries(-1, 1);
  ResyncMixerWithAutomation(0);
  QueueControllerOut(0, 0, kSurfaceOffsetMode, OffsetMode);
  if (relativeEnded) SendMixerBankToController(-1, -1);
}

void ToggleAutomationWrite() {
  if (OffsetMode) ToggleApplyOffsetToAutomation(1);   // the offsets are dropped
  if (AutomationMode) {
    if (ViewFilterMode) ToggleAutomationTypeFilter(0);
    AutomationMode = AutomationWriteEnabled = 0;
  } else {
    AutomationMode = AutomationWriteEnabled = 1;
    if (ViewFilterMode) ToggleAutomationTypeFilter(0);
  }
  if (FxHost) FxHost->automationWrite = AutomationWriteEnabled;
  RedrawMtButtonBarRect({540, 36, 587, 66});   // pressed or released, the red cross while disabled
  RedrawMtEntries(-1, 1);
  ResyncMixerWithAutomation(0);
  QueueControllerOut(0, 0, kSurfaceAutomationWrite, AutomationMode);
}
