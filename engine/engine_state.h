// The engine's run state and its pending stop: what the engine is doing now
// (EngineState) and why the current run must end (EngineStopReason). Any
// thread reads both without locking; the stop reason is written by any
// thread (a writer tests first that none is pending), the state by the
// user-interface thread when a run starts or has been stopped.
#pragma once
#include <atomic>
#include <cstdint>

enum EngineState : int {
  kEngineIdle = 0,
  kEngineRecord = 1,          // REC: files written, the MultiTrack does not play
  kEngineRecordReady = 2,     // REC/RDY: inputs captured and metered, nothing written
  kEngineSrp = 3,             // SRP: simultaneous record-playback
  kEngineLiveInput = 10,
  kEngineMtPlay = 20,         // MultiTrack play from the cursor
  kEngineMtPlayMarked = 26,   // play of the marked area, stopping at its end
  kEngineMtLoopMarked = 27,   // loop of the marked area
  kEngineOffline = 30,        // offline render on the user-interface thread
  kEngineSfPlay = 40,         // SoundFile-view play from the cursor
  kEngineSfPlayMarked = 41,
  kEngineSfLoopMarked = 42,
};

// 0 = run on; any other value ends the run (its message is shown by the stop).
enum EngineStopReason : int {
  kStopNone = 0,
  kStopUser = 1,
  kStopPlayOverrun = 2,
  kStopEndOfSequence = 3,
  kStopSourceUnderrun = 4,
  kStopCue = 5,               // Control Track stop cue or MIDI trigger note
  kStopDiskWrite = 6,
  kStopRecordOverrun = 7,
  kStopSyncStartPassed = 8,
  kStopSyncRateChanged = 9,
  kStopFResBufferSize = 10,
  kStopRateOutOfRange = 11,
  kStopAsioReset = 13,
  kStopNextTake = 14,
  kStopForced = 20,           // the Pause key
};

extern std::atomic<int> CurrentEngineState;        // an EngineState; 0 when idle
extern std::atomic<int> PendingEngineStopReason;    // an EngineStopReason; 0 = run on
extern std::atomic<int> PendingFollowUpAction;      // an EngineFollowUpAction to run after the stop

// What CompleteEngineStop runs once the state is back at 0 (0 = none).
enum EngineFollowUpAction : int {
  kFollowNone = 0,               // resume Live Input or REC/RDY, else resume the RAM preload
  kFollowRecord = 1,             // REC
  kFollowRecordMonitor = 2,      // REC/RDY
  kFollowSrp = 3,                // SRP
  kFollowNextTake = 4,           // next pass of a multi-take loop
  kFollowMtPlay = 20,
  kFollowPreloadPlay = 21,       // ToggleMtPreloadPlay, sync honoured
  kFollowLocate = 22,            // locate to the argument
  kFollowLocatePreloadPlay = 23,
  kFollowLocatePlay = 24,
  kFollowRestartPlay = 25,       // argument: a mouse x, or 0 for the locate target
  kFollowPlayMarked = 26,        // from the remembered play-area start
  kFollowLoopMarked = 27,
  kFollowSfLoop = 42,
  kFollowSfPlayFromList = 44,
  kFollowSfPlayFromMouse = 45,   // argument: a mouse x
  kFollowSfPlayFromBrowser = 46, // argument: the library number
  kFollowMoveMeter = 70,         // MoveMeterToTrack with both arguments, then as 0 for 10 and 2
};

// The rest of the engine's control state. Plain words shared by all threads.
struct EngineControlRecord {
  std::atomic<int32_t> stopTrack;           // output 0-7 that reason 10 names
  std::atomic<int32_t> followUpArgument[2]; // a position or mouse x; two values for action 70
  std::atomic<int32_t> resumeState;         // 10 or 2: resumed after the stop by follow-up 0 or 70
  std::atomic<int32_t> preloadPrompt;       // StartMtPlay asks before starting the devices
  std::atomic<int32_t> skipPromptOnce;      // a Control Track trigger preload: no prompt, once
  std::atomic<uint32_t> locateTarget;       // SamplePosition that follow-up 25 with argument 0 restarts at
  int32_t mtRedrawHoldCount;                // user-interface and deferred-work threads, MtDrawLock
  std::atomic<int32_t> mtRedrawHold;        // the play-cursor follower does not draw while set
  std::atomic<int32_t> sfRedrawHold;
};
extern EngineControlRecord EngineControl;

// Multi-take loop recording (run by the record engine, ended by the stop path).
struct MultiTakeLoopRecord {
  int32_t passNumber;        // starts at 1
  int32_t loopCount;         // passes asked for
  uint32_t startPosition;    // SamplePosition each pass starts at
  int32_t active;            // a loop recording runs
};
extern MultiTakeLoopRecord MultiTakeLoop;

// The questions about this state (EngineRuns, EngineIdle, EngineStreamsAudio
// and the rest) are answered in engine_services.h.
