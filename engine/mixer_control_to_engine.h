// The hand-off of one mixer value to the engine's live channel state while
// the transport runs or a render is prepared: gains from LevelTable and
// PanTable with a ramp toward the new gain, the FX patch bypass flags, the
// EQ and dynamics settings (recomputed by the channel EQ and dynamics code),
// the trim offset of Offset Mode, and the engineCopy record of what the
// engine was given.
//
// Threads: the user-interface thread (setter, chase, renders, offset apply),
// MidiControlInThread (controller-driven setter calls) and the engine thread
// (playback and re-chase under TrackProcessLock). The ramp words are whole
// 32-bit words; the pass reads them once per frame.
#pragma once
#include <cstdint>
#include "engine/gain_loader.h"

// Moves a ramped gain toward target over `slope` frames. slope 1 sets the
// gain at once (the step is left as it was); otherwise the step is
// (target - current) / slope truncated, at least 1 in magnitude, +1 when the
// target equals the current gain.
void SetRampedGainTarget(RampedGain& gain, int32_t target, int32_t slope);
// The mute ramp: unity / slope a frame (at least 1) whatever the current
// gain, negative when muting; slope 1 sets the gain at once.
void SetMuteGainTarget(RampedGain& gain, int32_t target, int32_t slope);

// The default ramp of a parameter of a channel type: the mute, fader or pan
// slope of the preferences (Working), 1 for every other parameter.
int32_t DefaultAutomationSlope(int type, int parameter);
// The ramp of a value handed over with slope -1 (a move of the console
// during play): the default slope of the entries, and the fader slope for
// the XY sub and centre levels and the aux master fader, the pan slope for
// the aux master pan.
int32_t DefaultEngineRampSlope(int type, int parameter);

// Hands one value to the engine (see the file comment). set is always 0;
// minimum and maximum -1 take the parameter's range (used by the offset
// clamp); slope -1 the parameter's DefaultEngineRampSlope, 1 at once, else
// frames.
void ApplyMixerControlToEngine(int set, int channel, int parameter, int value, int minimum, int maximum, int slope);
// In Offset Mode adds the trim offset to the whole engineCopy of the channel
// (-1 every channel), clamped to each parameter's range; nothing otherwise.
void ApplyOffsetToEngineCopy(int channel);
// The offset of Offset Mode added to `value` and clamped to [minimum,
// maximum]; the value unchanged outside Offset Mode.
int32_t OffsetMixerValue(int channel, int parameter, int32_t value, int32_t minimum, int32_t maximum);

// An EQ setting of a running input strip: the band's bandwidth, frequency
// (held below half the running rate less 1000 Hz) or gain with the band's
// coefficients, a cut filter's frequency and coefficients, or with EQ-in
// off the filter histories cleared. The dynamics settings go to
// ApplyDynamicsParameter (engine/channel_dynamics.h). Under TrackProcessLock.
void ApplyEqParameter(int row, int parameter, int32_t value);
