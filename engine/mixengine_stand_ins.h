// What the mix engine reads and calls of engine work that other parts of the
// engine build, with the names and meanings of their final form: the run
// lists and flags of the run set-up, the ring offsets of the track streams
// and the refill, the channel gain words and the gain tables of the gain
// loader, the record-tap links of the record engine, the soft-synth outputs
// of the plug-in host, and the DSP steps of the strip that later work fills
// in (EQ, dynamics, FX patches, dither, meters, LTC). Storage and bodies in
// mixengine_stand_ins.cpp; each declaration moves to its owner's header when
// that code lands.
//
// Threads: the run lists, flags and gains are written on the user-interface
// thread before a run (the gain targets and steps also by the parameter
// setter during a run); the pass thread reads them and advances the
// positions it owns.
#pragma once
#include <atomic>
#include <cstdint>
#include "engine/audio_block.h"
#include "session/sample_position.h"

constexpr int kMixInputTracks = 24;   // channels 0-23
constexpr int kMixReturns = 6;        // channels 24-29
constexpr int kMixOutputs = 8;        // channels 30-37
constexpr int kMixAuxes = 6;          // aux masters, meter rows 38-43
constexpr int kMixChannels = 38;
constexpr int kMixRows = 44;

// ---------------------------------------------------------------------------
// Run set-up: the lists the stages walk (each ended by -1) and the run flags.

struct EngineRunLists {
  int32_t playTracks[kMixInputTracks + 1];      // input tracks streamed from their entries
  int32_t liveTracks[kMixInputTracks + 1];      // input tracks fed by a wave-in slot or a soft synth
  int32_t liveTrackSlot[kMixInputTracks];       // per input track: its wave-in slot, -1 none
  int32_t returnsFromAux[kMixReturns + 1];      // Rtn channels 24-29 fed by their aux master
  int32_t returnLiveInputs[kMixReturns + 1];    // Rtn channels fed by a wave-in slot
  int32_t returnInputSlot[kMixReturns];         // per Rtn: its wave-in slot, -1 none
  int32_t auxBuses[kMixAuxes + 1];              // aux masters 0-5 that have somewhere to go
  int32_t usedOutputs[kMixOutputs + 1];         // outputs 0-7 that carry signal
  int32_t outputSlots[kMixOutputs + 1];         // wave-out slots in use (output devices)
  int32_t handledByLivePath[kMixInputTracks];   // a play track the live path plays
  int32_t holdsSoftSynth[kMixInputTracks];      // receives a synth output or carries a started synth
  int32_t outputFeedsDevices[kMixOutputs];      // the output is assigned to itself
  int32_t outputProcessed[kMixOutputs];         // set by the output stages
  int32_t startHold[kMixChannels];              // frames an output (or a Rtn with a return input) holds back
  int32_t playTrackCount;
  int32_t finishedCount;                        // play tracks whose last frames the mix consumed
  int32_t blockFrames, blockBytes;              // the engine block (bytes = frames x 8)
  SamplePosition processedPosition[kMixRows];   // per row: where the mix has got to (play tracks: TrackStream)
  int32_t soloBusDeviceOnly;                    // the Solo Bus Out Device carries the solo bus alone
  int32_t engineBits;                           // device sample width of the run
  SamplePosition playEnd;                       // sequence end of the run
  int32_t ltcOutputSlot;                        // wave-out slot of the SMPTE LTC output, -1 none
};
extern EngineRunLists EngineRun;

// ---------------------------------------------------------------------------
// Track streams: what the mix reads of a play track's stream. The ring is
// TrackSources[track].sourceRing (session tables).

struct TrackStream {
  std::atomic<uint32_t> readOffset;    // bytes; advanced by the play-track stage
  std::atomic<uint32_t> writeOffset;   // bytes; advanced by the refill
  std::atomic<int32_t> sourceAtEnd;    // the entry list has been read to its end (refill)
  std::atomic<int32_t> finished;       // the mix has consumed its last frames (play-track stage)
  SamplePosition processedPosition;    // timeline position of the next frame the mix takes
};
extern TrackStream TrackStreams[kMixInputTracks];
// One refill round when some play track holds less than one engine block.
void RefillSourceRingsIfLow();

// ---------------------------------------------------------------------------
// Gain loader: the ramped gain words and the level and pan tables.

struct RampedGain {
  int32_t current;   // Q20
  int32_t target;    // Q20
  int32_t step;      // signed per-frame step, at least 1 in magnitude while current != target
};
struct ChannelGainState {
  RampedGain mute, fader, panLeft, panRight;
  RampedGain xyLeft, xyRight;                       // X part of the XY pan
  RampedGain xyFront, xyMiddle, xyRear;             // pair gains
  RampedGain xyColumn, xyFrontColumn, xyRearColumn; // centre column
  RampedGain xySub, xyCentre;                       // sub and centre levels
};
extern ChannelGainState ChannelGains[kMixChannels];
struct AuxMasterGainState {
  RampedGain fader, panLeft, panRight;
};
extern AuxMasterGainState AuxMasterGains[kMixAuxes];
extern int32_t LevelTable[401];   // Q20 gain per level index, 320 = 0 dB
extern int32_t PanTable[161];     // Q20 gain of the attenuated side, 160 = unity
// Run start: every gain word gets current = target from EngineMixerParams.
void LoadEngineGains();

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
extern SamplePosition TrackPunchIn[kMixInputTracks];
extern SamplePosition TrackPunchOut[kMixInputTracks];
int RecordSlotOfChannel(int channel);   // the slot that records this channel, -1 none
int RecordSlotOfTrack(int track);       // the slot of a play track, -1 none

// Per-input signal flow flags kept with the session, and the global record-tap option.
extern int32_t PreFxPatchBeforeEqDyn[kMixInputTracks];
extern int32_t DynBeforeEq[kMixInputTracks];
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
void GenerateLtcBlock();
