// The set-up of every engine run: which channels take part and in which role
// (the run lists the mix stages walk and the device checks read), the block
// sizes, the run latency that lines up external effect returns, and the
// placement of every play track's stream at the start position
// (PositionPlayTracks) or, during a run, of one track (RelocatePlayTrack).
//
// Threads: SetupEngineRun and PositionPlayTracks on the user-interface thread
// before the devices start; RelocatePlayTrack on DiskIoThread inside the
// SourceRefillLock (it takes TrackProcessLock for an input track). The run
// lists are read without locking by the engine threads during the run.
#pragma once
#include <atomic>
#include <cstdint>
#include "session/sample_position.h"
#include "session/track_layout.h"


// The run lists: channel numbers ended by -1 (one spare slot each).
struct EngineRunListsRecord {
  int32_t playTracks[kInputTracks + 1];     // streamed from their MT entries
  int32_t playTrackCount;
  int32_t liveTracks[kInputTracks + 1];     // fed from a wave-in device or a soft synth
  int32_t liveTrackSlot[kInputTracks];      // per live-list position: wave-in slot, -1 soft synth
  int32_t rtnFromAux[kRtnTracks + 1];       // Rtn tracks fed by their aux master
  int32_t rtnLiveInputs[kRtnTracks + 1];    // Rtn tracks fed by a return input
  int32_t rtnLiveSlot[kRtnTracks];          // per list position: wave-in slot
  int32_t auxBuses[kRtnTracks + 1];         // aux masters 0-5 that have somewhere to go
  int32_t usedOutputs[kOutputTracks + 1];        // output tracks 0-7 that carry signal
  int32_t hasLiveSources;                      // live tracks or Rtn live inputs
  int32_t rtnLiveInputsPresent;
  int32_t xyPanOutputsPresent;                 // some output is an XY-pan speaker output
  int32_t soloMode;                            // 2 when anything is soloed or the solo bus is on, else 0
  int32_t takesPart[kInputTracks];
  int32_t softSynthFed[kInputTracks];
  int32_t liveHandled[kInputTracks];        // a play track handled by the live path (tape-style)
};
extern EngineRunListsRecord EngineRunLists;

// Block sizes and latency of the run.
struct EngineRunSizesRecord {
  uint32_t engineFrames, engineBytes;          // one engine block; AudioBlock frames are 8 bytes
  uint32_t inputFrames, inputBytes;
  uint32_t deviceBytesPerEngineBlock;          // x4 up to 16 bits, else x8
  uint32_t deviceBytesPerInputBlock;
  uint32_t latencyFrames, latencyBytes;        // 0 unless a Rtn track takes a return input
};
extern EngineRunSizesRecord EngineRunSizes;

// Per-run positions and counters.
struct EngineRunPositionsRecord {
  std::atomic<uint32_t> channelProcessed[kMixerChannelCount];   // where each channel's automation plays
  std::atomic<uint32_t> auxProcessed[kRtnTracks];
};
extern EngineRunPositionsRecord EngineRunPositions;

// Builds the run. include-all (Shift at play, renders) makes every input
// track that takes part a play track; noPlayTracks (Live Input) builds none.
// Never fails: an empty result is the caller's to refuse.
void SetupEngineRun(uint32_t engineFrames, uint32_t inputFrames, int reserved, int includeAll, int noPlayTracks);
// Device rings of the run start `latency bytes` ahead over zeroed bytes;
// after InitStreamBuffers (which clears the ring offsets).
void StartDeviceRingsAtLatency();
// Places all play tracks and every channel's processed position.
void PositionPlayTracks(SamplePosition position);
// Restarts one channel's stream during a run: an input track at position, or
// with -1 right after what stays of its ring (at most kRelocateKeptFrames);
// a Rtn or output channel gets (or with -1 keeps) its processed position.
// Chases its automation.
constexpr int64_t kRelocateKeepBuffered = -1;      // relocate right after what the ring holds
constexpr uint32_t kRelocateKeptFrames = 8192;     // of the ring, what still plays before a relocation
void RelocatePlayTrack(int track, int64_t position);
// An entry of the input track changed during a run (its ratio or reverse):
// the disk thread relocates the track's stream at its next refill.
void RequestTrackSourceRestart(int track);

// Index of the first entry of the track's list whose end plus SoftEdge-out
// lies after position; -1 when there is none.
int FindFirstEntryEndingAfter(int track, SamplePosition position);

// The keys held at run start (Ctrl, Shift); tests replace it.
extern bool (*RunKeyHeld)(int virtualKey);
