// What the streaming code uses of the engine run set-up and engine control,
// with the final names and signatures; streaming_stand_ins.cpp holds the
// bodies until that code lands. Threads: as noted.
#pragma once
#include <cstdint>
#include "session/edl_tables.h"
#include "session/sample_position.h"

// --- Run set-up: the run's lists and block sizes (user-interface thread at
// the run start; read by every engine thread during the run) ---
#include "engine/run_setup.h"

// The refill walks the run's play-track list and block size of the run set-up.
static int32_t (&PlayTrackList)[kRunInputTracks + 1] = EngineRunLists.playTracks;
static uint32_t& EngineBlockFrames = EngineRunSizes.engineFrames;
extern uint32_t EngineSampleRate;                  // the session rate copied at the run start

constexpr int64_t kRelocateKeepBuffered = -1;      // relocate keeping what the ring holds
