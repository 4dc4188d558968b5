// What the mix engine reads and calls of engine work that other parts of the
// engine build, with the names and meanings of their final form: the
// record-tap links of the record engine, the soft-synth outputs of the
// plug-in host, the input margin of the wave layer, and the DSP steps of the
// strip that later work fills in (EQ, dynamics, FX patches, dither, meters,
// LTC). Storage and bodies in mixengine_stand_ins.cpp; each declaration
// moves to its owner's header when that code lands.
//
// Threads: written on the user-interface thread before a run; the pass
// thread reads them and advances the positions it owns.
#pragma once
#include <atomic>
#include <cstdint>
#include "engine/audio_block.h"
#include "engine/run_setup.h"
#include "session/sample_position.h"

// ---------------------------------------------------------------------------
// Record engine: what the record tap and the punch monitoring read.

constexpr int kRecordTapSlots = 24;
struct RecordTapSlot {
  int32_t armed;
  int32_t channel;           // mixer channel this slot records, -1 none
  int32_t track;             // play track whose punch range this slot serves, -1 none
  int32_t meterSource;       // MeterSourceCode
  int32_t level;             // record level index
  uint8_t* ring;             // record ring
  uint32_t ringBytes;
  std::atomic<uint32_t> writeOffset, readOffset;
};
extern RecordTapSlot RecordTapSlots[kRecordTapSlots];
extern int32_t ArmedRecordSlotCount;
extern int32_t RecordButtonState;                       // 2 = recording engaged
extern SamplePosition TrackPunchIn[kRunInputTracks];
extern SamplePosition TrackPunchOut[kRunInputTracks];
int RecordSlotOfChannel(int channel);   // the slot that records this channel, -1 none
int RecordSlotOfTrack(int track);       // the slot of a play track, -1 none

// Per-input signal flow flags kept with the session, and the global record-tap option.
extern int32_t PreFxPatchBeforeEqDyn[kRunInputTracks];
extern int32_t DynBeforeEq[kRunInputTracks];
extern int32_t RecordTapBeforeEqDyn;

// ---------------------------------------------------------------------------
// Plug-in host: soft-synth outputs (planar floats) and the synth-only flag.

constexpr int kSoftSynthOutputs = 32;
constexpr int kSoftSynthFrames = 16384;
extern float SoftSynthOutputBuffers[kSoftSynthOutputs][2][kSoftSynthFrames];
extern int32_t SynthTracksOnly;   // host function 402

// ---------------------------------------------------------------------------
// Wave layer: bytes of captured input the device-input copy leaves alone.
extern uint32_t InputCaptureMarginBytes;

// ---------------------------------------------------------------------------
// Strip steps of later work; each works in place on the stage context's block.
void RunPrePatch(int channel);
void RunPostPatch(int channel);
void RunFinalResPatch(int output);
void ProcessChannelEq(int row, int parameter);
void ProcessChannelDynamics(int row);
void ApplyDither(int device);
void WriteChannelMeter(int row);
