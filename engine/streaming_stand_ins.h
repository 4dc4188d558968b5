// What the streaming code uses of the engine run set-up and engine control,
// with the final names and signatures; streaming_stand_ins.cpp holds the
// bodies until that code lands. Threads: as noted.
#pragma once
#include <cstdint>
#include "session/edl_tables.h"
#include "session/sample_position.h"

// --- Run set-up: the run's lists and block sizes (user-interface thread at
// the run start; read by every engine thread during the run) ---
extern int32_t PlayTrackList[kInputTracks + 1];   // play tracks of the run, ended by -1
extern uint32_t EngineBlockFrames;                 // frames of one engine block
extern uint32_t EngineSampleRate;                  // the session rate copied at the run start

// --- Relocation of one play track during a run (disk thread, inside
// SourceRefillLock; takes TrackProcessLock). kRelocateKeepBuffered: the new
// position follows the 8192 frames already in the ring ahead of the mix. ---
constexpr uint32_t kRelocateKeepBuffered = 0xFFFFFFFFu;
void RelocatePlayTrack(int track, uint32_t position);
