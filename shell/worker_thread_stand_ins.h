// What the worker threads call in other subsystems, with the final names and
// signatures: the work procedures of the engine, the views, the mixer and the
// plug-in host, the settings that choose among them, and the wave event ring
// of the wave device layer. The bodies in worker_thread_stand_ins.cpp stand
// in until the owning code lands. Threads: as each group says.
#pragma once
#include <windows.h>
#include <mmsystem.h>
#include <atomic>
#include <cstdint>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/processing_passes.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "session/time_displays.h"
#include "engine/ram_preload.h"
#include "engine/source_refill.h"

#include "session/sample_position.h"

// --- Time base and play clock (TransportClockThread, PlayDisplayThread) ---

// --- Engine: wave devices, refill, passes, meters, record, sync ---
// The wave event ring: written by WaveDeviceCallback under WaveEventRingLock,
// read by MmeBufferServiceThread alone.
#include "engine/wave_devices.h"
void UpdateMixerMetersTick();
void UpdateRecordMetersTick();
void FlushRecordRings(int slot);                // slot -1: all record slots
void ServiceLiveOutputRing();
void ProcessRecordInputTick();
bool RecordOutputsRunning();            // output devices run during the record state
bool RecordingInSoundFileView();
#include "engine/sync_modes.h"
#include "engine/timecode_generators.h"
void DrawRecordButtonState(int phase);

// --- Session ---
void CountRegionsInUse();

// --- MultiTrack and SoundFile editing ---
bool SoundFileMonitorOutputOn();        // input monitoring goes through the SoundFile output
extern std::atomic<bool> SoundFileRedrawPending;

// --- Mixing console ---
extern std::atomic<bool> FullMixerRefreshPending;
extern std::atomic<bool> ZoomMixerRefreshPending;

// --- Plug-in host ---
