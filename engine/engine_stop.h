// How a run of the engine ends and what happens next: StopEngine and
// RequestEngineStop (any thread) write the stop reason; the mix engine thread
// sees it, posts the engine-stopped message and suspends itself; the
// user-interface thread completes the stop in CompleteEngineStop, shows the
// reason's message and runs the EngineFollowUpAction left behind. Also the
// transport keys (play, preload-play, record-ready, record) and the redraw
// holds by which the MultiTrack and SoundFile views pause the play-cursor
// follower while they redraw during a run.
//
// Threads: StopEngine and RequestEngineStop from any thread (off the
// user-interface thread they only record the reason and post the
// engine-stopped message); everything else on the user-interface thread,
// except the redraw holds, which the deferred-work thread also calls.
#pragma once
#include "engine/engine_state.h"

// Stops the sync listenings, then: 0 when the engine does not run; with the
// transport clock running, stores reason (unless one is pending) and returns
// it; reason 20 or a stop with the clock idle completes the stop at once.
int StopEngine(int reason);
// The user's stop (reason 1, the transport keys and buttons); 20 is the Pause
// key, 13 the ASIO reset request: those go through StopEngine. A second user
// stop while a reason is pending forces the stop.
void RequestEngineStop(int reason);
// Main window, engine-stopped message: completes the pending stop. Nothing
// when the engine is idle or no stop is pending (a late message of a run that
// was already completed never ends the next run).
void CompleteEngineStop();
// The message of a stop reason as the stop shows it (none for reasons
// without one); the offline renders show it for the reason that ended them.
void ShowStopReasonMessage(int reason);
// Runs the follow-up action left for after the stop (state must be 0).
void RunEngineFollowUp();
// The program is closing: ends any run now and completes its stop (the
// devices closed) with nothing to follow it. User-interface thread.
void StopEngineForClose();

void ToggleMtPreloadPlay(int honourSync);
void ToggleMtPlay(int honourSync);
void HandleRecordReadyKey(int honourSync);
void HandleRecordKey(int honourSync);

// The MultiTrack redraw hold: counted; the hold flag is written under
// MtDrawLock. Only in the MultiTrack run states (not 2, 10 or 40 and above).
void BeginMtRedrawHold();
int EndMtRedrawHold();   // 0 when released or not held, else the count left; the state in other states
void BeginSfRedrawHold();
void EndSfRedrawHold();

// How long the completion of a forced stop waits for the mix engine thread to
// finish the pass it is in.
constexpr int kMixPassExitTimeoutMs = 1000;
