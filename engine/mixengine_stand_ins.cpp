// Storage and stand-in bodies for what the mix engine uses of engine work
// that lands later (see mixengine_stand_ins.h): no record slot is armed, no
// soft synth plays, and every DSP step of later work passes the block
// through unchanged.
#include "engine/mixengine_stand_ins.h"
#include "engine/engine_state.h"
#include "engine/multitrack_play.h"
#include "engine/remove_silence.h"
#include "engine/track_chains.h"

RecordTapSlot RecordTapSlots[kRecordTapSlots];
int32_t ArmedRecordSlotCount = 0;
int32_t RecordButtonState = 0;
SamplePosition TrackPunchIn[kRunInputTracks];
SamplePosition TrackPunchOut[kRunInputTracks];
int RecordSlotOfChannel(int channel) {
  for (int s = 0; s < kRecordTapSlots; s++)
    if (RecordTapSlots[s].armed && RecordTapSlots[s].channel == channel && RecordTapSlots[s].ring) return s;
  return -1;
}
int RecordSlotOfTrack(int track) {
  for (int s = 0; s < kRecordTapSlots; s++)
    if (RecordTapSlots[s].armed && RecordTapSlots[s].track == track && RecordTapSlots[s].ring) return s;
  return -1;
}
int32_t PreFxPatchBeforeEqDyn[kRunInputTracks];
int32_t DynBeforeEq[kRunInputTracks];
int32_t RecordTapBeforeEqDyn = 0;

float SoftSynthOutputBuffers[kSoftSynthOutputs][2][kSoftSynthFrames];
int32_t SynthTracksOnly = 0;
uint32_t InputCaptureMarginBytes = 0;

void RunPrePatch(int) {}
void RunPostPatch(int) {}
void RunFinalResPatch(int) {}
void ProcessChannelEq(int, int) {}
// Until the channel dynamics is built the step passes the block unchanged;
// during a Remove Silence analysis it runs the silence detector with the
// block as its own key.
void ProcessChannelDynamics(int row) {
  if (!SilenceDetectorReplacesGate(row) || Stage.frames <= 0 || PendingEngineStopReason.load()) return;
  const SilenceGateParameters g = SilenceGateParametersFor(row, MtPlay.engineRate);
  DetectSilence(row, Stage.block, Stage.frames, Stage.position, g.threshold, g.holdLength, g.attackStep, g.releaseStep);
}
void ApplyDither(int) {}
void WriteChannelMeter(int) {}
void GenerateLtcBlock() {}
