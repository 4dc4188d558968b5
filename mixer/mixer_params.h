// The mixer parameter model: the 38 channels (24 input, 6 Rtn, 8 output) and
// their types, the per-type parameter numbers, the eight 38 x 120 value
// arrays of MixerParams, the per-type default, reset, range, continuous and
// recorded tables, the reserved-output flags, and the start-up and reset
// operations of the model (InitMixer and the channel resets). The value-name
// tables and the channel names are in mixer/mixer_value_names.h, the labels
// in mixer/mixer_labels.h.
//
// Threads: the arrays are plain globals of whole 32-bit words. MixerParams is
// written by the user-interface thread, the MIDI-control input thread, the
// drag-follower thread (through SetMixerControl) and, for engineCopy, by the
// engine hand-off; the tables are written only by InitMixer at start-up.
// Every operation declared here runs on the user-interface thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include "session/sample_position.h"
#include "session/track_layout.h"

// ---------------------------------------------------------------------------
// Channels

// The channels are the tracks 0-37 of the track layout (kMixerChannelCount).
constexpr int32_t kMixerParamCount = 120;      // parameters per channel
constexpr int32_t kMixerTypeCount = 3;

enum MixerChannelType : int32_t { kMixerInput = 0, kMixerRtn = 1, kMixerOutput = 2 };
// The fixed type table: channels 0-23 input, 24-29 Rtn, 30-37 output.
extern const int32_t MixerChannelTypeOf[kMixerChannelCount];
inline MixerChannelType MixerChannelTypeOfChannel(int channel) {
  return channel < kFirstRtnTrack ? kMixerInput
         : channel < kFirstOutputTrack ? kMixerRtn : kMixerOutput;
}

// ---------------------------------------------------------------------------
// Parameter numbers (MixerParamNumber) of each channel type

typedef int32_t MixerParamNumber;
// Input channels (type 0).
constexpr MixerParamNumber kInSource = 0;          // 0 "MultiTrk", n = device input pair n
constexpr MixerParamNumber kInAttenuator = 1;      // level index 0-320
constexpr MixerParamNumber kInPhase = 2;           // 0 Off, 1 Both, 2 L Only, 3 R Only
constexpr MixerParamNumber kInSwapLR = 3;
constexpr MixerParamNumber kInMonoMode = 4;        // 0 Off .. 6; 4 "R Only"
constexpr MixerParamNumber kInEq5Q = 5;            // bands 5..1 at 5, 8, 11, 14, 17: Q, freq, gain
constexpr MixerParamNumber kInEq5Freq = 6;
constexpr MixerParamNumber kInEq5Gain = 7;
constexpr MixerParamNumber kInEq1Q = 17;
constexpr MixerParamNumber kInEq1Freq = 18;
constexpr MixerParamNumber kInEq1Gain = 19;
constexpr MixerParamNumber kInEqHiCutFreq = 20;
constexpr MixerParamNumber kInEqLoCutFreq = 21;
constexpr MixerParamNumber kInEqHiCutSw = 22;
constexpr MixerParamNumber kInEqLoCutSw = 23;
constexpr MixerParamNumber kInEqResetSw = 24;
constexpr MixerParamNumber kInEqInSw = 25;
constexpr MixerParamNumber kInKeySource = 26;      // 0 "Self", n = input channel n
constexpr MixerParamNumber kInKeyEqHi = 27;        // frequency index, 0 off
constexpr MixerParamNumber kInKeyEqLo = 28;
constexpr MixerParamNumber kInKeyListen = 29;
constexpr MixerParamNumber kInGateAttack = 30;
constexpr MixerParamNumber kInGateRelease = 31;
constexpr MixerParamNumber kInGateFloor = 32;      // level index 0-320
constexpr MixerParamNumber kInGateThreshold = 33;  // level index 0-320
constexpr MixerParamNumber kInGateOn = 34;
constexpr MixerParamNumber kInCompAttack = 35;
constexpr MixerParamNumber kInCompRelease = 36;
constexpr MixerParamNumber kInCompRatio = 37;
constexpr MixerParamNumber kInCompThreshold = 38;  // level index 0-320
constexpr MixerParamNumber kInCompGain = 39;       // level index 0-400
constexpr MixerParamNumber kInUnused40 = 40;
constexpr MixerParamNumber kInCompOn = 41;
constexpr MixerParamNumber kInFxPreSw = 42;        // 0 no patch, 1 in, 2 bypassed
constexpr MixerParamNumber kInFxPostSw = 43;
constexpr MixerParamNumber kInAux1Pan = 44;        // aux a: 44 + 5(a-1) pan, +1 level, +2 in, +3 post fader, +4 post FX
constexpr MixerParamNumber kInAuxStride = 5;
constexpr MixerParamNumber kInOutAssign1 = 74;     // 74 + k: assign to output k+1, k = 0..23
constexpr MixerParamNumber kInXYPan = 98;          // x << 16 | y
constexpr MixerParamNumber kInXYSub = 99;
constexpr MixerParamNumber kInXYCenter = 100;
constexpr MixerParamNumber kInXYPanIn = 101;
constexpr MixerParamNumber kInSolo = 102;
constexpr MixerParamNumber kInMute = 103;
constexpr MixerParamNumber kInPan = 104;
constexpr MixerParamNumber kInLabel = 105;         // label zone, no value
constexpr MixerParamNumber kInFader = 106;
constexpr MixerParamNumber kInMeterL = 107;        // meter zones, no value
constexpr MixerParamNumber kInMeterR = 108;
constexpr MixerParamNumber kInGateReverse = 109;
constexpr MixerParamNumber kInXYNode1 = 110;       // 110-117 LF, CF, RF, LC, RC, LR, CR, RR; 1 = node off
constexpr MixerParamNumber kInTerminator = 118;    // also the Exploded mixer's custom-taper pseudo-control
// Rtn channels (type 1).
constexpr MixerParamNumber kRtnAuxMasterOut = 0;   // 0 "Virtual" (to the Rtn), n = device output pair n
constexpr MixerParamNumber kRtnAuxMasterSw1 = 1;   // aux-master switches without a control
constexpr MixerParamNumber kRtnAuxMasterSw2 = 2;
constexpr MixerParamNumber kRtnAuxMasterPan = 3;
constexpr MixerParamNumber kRtnAuxMasterLabel = 4;
constexpr MixerParamNumber kRtnAuxMasterFader = 5;
constexpr MixerParamNumber kRtnReturnInput = 8;    // 0 "Virtual" (the aux master), n = device input pair n
constexpr MixerParamNumber kRtnAttenuator = 9;
constexpr MixerParamNumber kRtnPhase = 10;
constexpr MixerParamNumber kRtnSwapLR = 11;
constexpr MixerParamNumber kRtnMonoMode = 12;
constexpr MixerParamNumber kRtnFxPreSw = 13;
constexpr MixerParamNumber kRtnFxPostSw = 14;
constexpr MixerParamNumber kRtnOutAssign1 = 15;    // 15 + k, k = 0..23
constexpr MixerParamNumber kRtnXYPan = 39;
constexpr MixerParamNumber kRtnXYSub = 40;
constexpr MixerParamNumber kRtnXYCenter = 41;
constexpr MixerParamNumber kRtnXYPanIn = 42;
constexpr MixerParamNumber kRtnSolo = 43;
constexpr MixerParamNumber kRtnMute = 44;
constexpr MixerParamNumber kRtnPan = 45;
constexpr MixerParamNumber kRtnLabel = 46;
constexpr MixerParamNumber kRtnFader = 47;
constexpr MixerParamNumber kRtnXYNode1 = 50;       // 50-57
constexpr MixerParamNumber kRtnTerminator = 58;
// Output channels (type 2).
constexpr MixerParamNumber kOutMonoMode = 0;
constexpr MixerParamNumber kOutFxPreSw = 1;
constexpr MixerParamNumber kOutFxPostSw = 2;
constexpr MixerParamNumber kOutFxFResSw = 3;
constexpr MixerParamNumber kOutDeviceAssign1 = 4;  // 4 + k; on its own output (4 + n) = device pair n+1
constexpr MixerParamNumber kOutXYDest1 = 28;       // 28-33: front, middle, rear pair, centre column, sub, centre
constexpr MixerParamNumber kOutPan = 34;
constexpr MixerParamNumber kOutLabel = 35;
constexpr MixerParamNumber kOutFader = 36;
constexpr MixerParamNumber kOutSolo = 39;
constexpr MixerParamNumber kOutMute = 40;
constexpr MixerParamNumber kOutTerminator = 41;

// The number of the all -1 terminator record of a type: input 118, Rtn 58, output 41.
constexpr int32_t MixerParamTerminator(int type) {
  return type == kMixerInput ? kInTerminator : type == kMixerRtn ? kRtnTerminator : kOutTerminator;
}

// ---------------------------------------------------------------------------
// The mixer set: eight arrays of 38 x 120 signed 32-bit values [channel][parameter].

typedef int32_t MixerValueArray[kMixerChannelCount][kMixerParamCount];
struct MixerParamsRecord {
  MixerValueArray live;          // the console as shown and echoed to the surface
  MixerValueArray staticMix;     // the value where no automation governs; saved ("MIXER TEMPLATE")
  MixerValueArray automated;     // set by automation playback or chase, -1 none
  MixerValueArray shown;         // display shadow of live
  MixerValueArray trim;          // Offset Mode trim, starts at the reset values
  MixerValueArray residue;       // the clipped part of relative group moves
  MixerValueArray trimSnapshot;  // copy of live for the second offset-mode variant
  MixerValueArray engineCopy;    // the last value handed to the engine
};
static_assert(sizeof(MixerValueArray) == 38 * 120 * 4, "one mixer array is 38 x 120 int32");
static_assert(sizeof(MixerParamsRecord) == 8 * 38 * 120 * 4, "MixerParams is eight arrays");
static_assert(offsetof(MixerParamsRecord, staticMix) == 18240, "");
static_assert(offsetof(MixerParamsRecord, engineCopy) == 7 * 18240, "");
extern MixerParamsRecord MixerParams;
// The engine's copy that the strip steps and run-start loaders read
// (MixerParams.engineCopy).
extern MixerValueArray& EngineMixerParams;

// ---------------------------------------------------------------------------
// Per-type tables, loaded by LoadMixerParamTables from the constant tables.
// Each type ends with an all -1 record (input 118, Rtn 58, output 41);
// numbers after it hold zeros and are never addressed.

// One record of the constant range tables.
struct MixerParamRangeRecord {
  int32_t reset;        // the value the trim starts from; offset mode's "no offset"
  int32_t minimum;      // range used by resets, snapshots, aux-mix operations, automation
  int32_t maximum;
  int32_t continuous;   // 1 level-like (offset mode adjusts it), 0 switch or selector
};
static_assert(sizeof(MixerParamRangeRecord) == 16, "four int32");

struct MixerParamRangeTables {
  int32_t reset[kMixerTypeCount][kMixerParamCount];
  int32_t minimum[kMixerTypeCount][kMixerParamCount];
  int32_t maximum[kMixerTypeCount][kMixerParamCount];
  int32_t continuous[kMixerTypeCount][kMixerParamCount];
};
extern MixerParamRangeTables MixerParamRange;
// The value a new session, "Clear Mixer To Default" without a default
// template and "Clear Current Channel" give a parameter. Differs from the
// reset value in eight places (input aux post-FX switches and out assign 1,
// output device out assign 1: default 1, reset 0).
extern int32_t MixerDefaultTable[kMixerTypeCount][kMixerParamCount];

// 1 when a change of the parameter while automation writing is on becomes an
// automation entry; 0 for the never-recorded routing, source and solo
// parameters and for numbers that hold no value (label and meter zones, input
// 40, the terminator and beyond). A number outside 0-119 gives 0.
int IsMixerParamRecorded(int type, int parameter);

// Flag n (0-7): output channel 30+n has its own device out assign (parameter
// 4+n) on in the static mix, so it is a hardware output to pair n+1.
extern int32_t ReservedOutputFlags[kOutputTracks];

// ---------------------------------------------------------------------------
// Operations

// Start-up, once, after the session tables and views exist: the channel-kind
// bounds, the fader taper of the preferences, cleared solo counts, the tables,
// the trim at the reset values, the default console (ResetMixerToDefaultTemplate
// without asking), then the Full, Zoom, Exploded and Wide mixer windows.
void InitMixer();
// live, staticMix, trim, residue, engineCopy and shown to 0, automated to -1;
// the three default tables and range tables into their [type][120] arrays.
void LoadMixerParamTables();
// trim = the reset value of every parameter of each channel's type, up to
// and including the terminator.
void FillTrimWithResetValues();
// Every channel's staticMix = its type's defaults up to the terminator,
// residue = 0; labels cleared without asking; reserved flags recomputed.
// The caller re-syncs live (ResyncMixerWithAutomation).
void ResetAllMixerChannels();
// Every -1 among the 38 x 120 staticMix values becomes 0 and every value is
// held to its parameter's range (XY pan words by their X and Y halves, the
// phases to their menu's four states), so
// that no value read from a file indexes a table outside it (after a
// session, undo state, blend or mix template has been read).
void ClearUnsetMixerValues();
// The 8 reserved-output flags from the static mix.
void UpdateReservedOutputFlags();
// Strip position 0-37 of an output channel: its device out assigns 4-27 to 0,
// each through SetMixerControl (range 0..1, residue 0), QueueControllerOut and
// a repaint in the four views. Nothing for another strip or channel kind.
void ClearOutputAssigns(int strip);
// n = 0..7 (the SMPTE LTC output): output channel 30+n feeds its own device
// pair only; flag n set; the surface and the four views follow. Nothing for
// another n.
void ReserveOutputChannel(int n);
// Blend: carries input channel `channel`'s 120 values from source (the
// blended file) into destination (the static mix row of the target input
// channel). Mode 100: every value but the Fx-Pre and Fx-Pst switches (42, 43).
// Mode 103: nothing is copied; every recorded parameter whose source value
// differs from the destination's becomes an automation entry at position.
// Any other mode, a channel that is not an input or a null row: nothing.
void CopyMixerChannelSettings(int channel, SamplePosition position, int32_t* destination,
                              const int32_t* source, int mode);
