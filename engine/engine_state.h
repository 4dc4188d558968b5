// The engine's run state and its pending stop: what the engine is doing now
// (EngineState) and why the current run must end (EngineStopReason). Any
// thread reads both without locking; the stop reason is written by any
// thread (a writer tests first that none is pending), the state by the
// user-interface thread when a run starts or has been stopped.
#pragma once
#include <atomic>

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
extern std::atomic<int> PendingEngineStopReason;
extern std::atomic<int> PendingFollowUpAction;      // an EngineFollowUpAction to run after the stop   // an EngineStopReason; 0 = run on
