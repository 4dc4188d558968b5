// The small DSP steps of a channel strip: input trim, phase, left/right swap,
// mono modes, the ramped fader, pan and mute gains, the solo rules and the
// solo-bus feeds, the record tap, punch monitoring of play tracks, the
// tape-style input/playback switch, synth-only silencing and the soft-synth
// output feed. Each works in place on the stage context's block (Stage),
// reads its settings from EngineMixerParams and its gains from the channel
// gain words, and does nothing while a stop reason is set or the block holds
// no frames. While a stage runs the strip, the steady gains only join the
// block's queue (see StageContext in track_chains.h). Pass thread only.
#pragma once
#include <atomic>
#include <cstdint>
#include "engine/audio_block.h"
#include "engine/gain_loader.h"
#include "engine/run_setup.h"
#include "session/sample_position.h"
#include "engine/engine_services.h"
#include "plugins/plugin_services.h"
#include "engine/wave_devices.h"

// Solo bus state: 0 no solo, 1 a solo was set, 2 the solo bus plays, 3 the
// last solo was released (set by the mixer and the run set-up).
extern std::atomic<int32_t> SoloBusState;

void ApplyInputTrim(int channel, int parameter);
void ApplyPhaseInvert(int channel, int parameter);
void ApplySwapLeftRight(int channel, int parameter);
void ApplyMonoMode(int channel, int parameter);
// The mono mode (0-6) over any block of frames (the side-chain key uses it).
void ApplyMonoModeTo(AudioFrame* frames, int32_t count, int32_t mode);
void ApplyFaderGain(int channel);
void ApplyAuxMasterFader(int aux);
void ApplyPanBalance(int channel);
void ApplyAuxMasterPan(int aux);
int ApplyInputMuteSolo(int channel);    // 1 when the block was zeroed
int ApplyReturnMuteSolo(int channel);
int ApplyOutputMuteSolo(int channel);
int SilenceForReturnSolo(int channel);  // 1 when silenced
void FeedSoloBus(int channel);
void FeedAuxMasterSoloBus(int aux);
void TapRecordInput(int channel);
void MonitorPunchInput(int track);
void SwitchTapeInputPlayback(int track);
void SilenceNonSynthTrack(int track);
void FeedSoftSynthOutput(int track);

// The ramped-gain arithmetic the steps share (also the sends' XY pan).
void ApplyRampedGain(RampedGain& gain, AudioFrame* frames, int32_t count);
void ApplyRampedPair(RampedGain& left, RampedGain& right, AudioFrame* frames, int32_t count);
// A float sample x 2^23 rounded to the nearest integer, held to the int32 range.
int32_t FloatToSample(float value);
