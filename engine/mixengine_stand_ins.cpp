// Storage and stand-in bodies for what the mix engine uses of engine work
// that lands later (see mixengine_stand_ins.h): no record slot is armed, no
// soft synth plays, and every DSP step of later work passes the block
// through unchanged.
#include "engine/mixengine_stand_ins.h"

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
void ProcessChannelDynamics(int) {}
void ApplyDither(int) {}
void WriteChannelMeter(int) {}
