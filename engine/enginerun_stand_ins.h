// What the engine's states, stop path, run set-up and MultiTrack play call in
// parts of the program that are not built yet, with their final names. The
// bodies in enginerun_stand_ins.cpp stand in until the owning code lands;
// each group names its owner. Threads: as each group says.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "session/sample_position.h"

// --- Streams of the play tracks (stream set-up, source reading and refill) ---
// The part of a SourceStream the run set-up clears.
#include "engine/track_streams.h"
#include "engine/source_refill.h"
#include "engine/gain_loader.h"

// --- Processing passes (the mix engine's own) ---
#include "engine/processing_passes.h"

// --- Load displays and solo state ---
bool SoloBusOn();                              // a solo bus mode with something soloed

// --- Strip DSP, gains, dither, meters ---
void InitAllChannelEq();
void InitAllChannelDynamics();
void LoadDitherTable();
void InitMixerMeters(SamplePosition position);
void ResetAllMixerMeters();

// --- Sync and time-code generators ---
#include "engine/mtc_smpte_devices.h"
#include "engine/sync_modes.h"
#include "engine/timecode_generators.h"

// --- Record engine, Live Input, record meters ---
void StopRecording();
void StopRecordMonitor();
void StopSrpPlay();
void StartLiveInput();
void StopLiveInput();
void PressRecordStopButton();
void ReleaseRecordButtons();
void ReleaseRecordMonitorButton();   // the REC/RDY button drawn released, its pressed flag cleared
bool RecordButtonDown();             // REC is down (punched in)
extern int32_t RecordPunchPosition;  // -1 none
extern int32_t RecordWaitState;      // 0 none
bool TrackArmedForRecord(int track);
void MoveMeterToTrack(int meter, int track);

// --- MultiTrack and SoundFile views ---
bool MtMouseDragActive();
void PlaySoundFileFromBrowser(int library);

// --- Input tracks fed by a soft synth (plug-in host) ---
bool TrackSoftSynthFed(int track);   // its synth flag, or an active VST instrument feeds it
extern int32_t RemoveSilencePrescanActive;   // Remove Silence prescan: secondary flags do not select
