// MultiTrack play (EngineState 20 from the cursor, 26 the marked area, 27 its
// loop): StartMtPlay checks the routing, opens the wave devices, places the
// play tracks, pre-fills the output rings, may ask before it starts, and
// primes and starts the devices; StopMtPlay is the per-state stop that
// CompleteEngineStop calls. The routing checks and the sequence end serve the
// record, Live Input and render starts too.
//
// Threads: user-interface thread, while the run's worker threads are
// suspended; the positions are read by the engine and display threads.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "session/sample_position.h"

constexpr SamplePosition kLivePlayEnd = 0xF0000000u;   // play end of a run with live sources and no entries

// Where the next run starts is the MultiTrack cursor itself (MtCursor, the
// view's): every move of the cursor, by the user or by the engine, moves the
// play start with it, and the engine keeps no copy that could stay behind.
struct MtPlayRecord {
  SamplePosition playStart;            // where the current run started
  std::atomic<uint32_t> playEnd;       // sequence end of the run
  SamplePosition playAreaStart[2];     // marked area at the run start: [0] end test of 26, [1] loop of 27
  SamplePosition playAreaEnd[2];
  uint32_t engineRate;                 // copies of the session's, taken at every run start
  int32_t engineBits;
  int32_t engineDither;
  int32_t syncTriggerTimeCode;         // hh mm ss ff, 8 bits each, hours highest; -1 not started by a trigger
  int32_t masterOutSlot;               // first used wave-out slot, -1 none; paces the engine
  int32_t masterInSlot;
  int32_t usedOutSlots[8];             // slots this run opens
  int32_t usedInSlots[8];
  int32_t outSlotList[9];              // used output slots, ended by -1
  int32_t soloBusOnlySlot;             // the solo bus slot was added for the solo bus alone (-1 none)
  SamplePosition sessionEnd;           // the session-end value of ComputeSequenceEnd
};
extern MtPlayRecord MtPlay;
// The current play position of a MultiTrack run: set at the run start,
// written by the play display (UpdateMtPlayTime) as the run goes, and where
// the cursor goes when the run stops without return-to-start.
extern SamplePosition MtPlayPosition;

// The end of the run's sequence (the play end), which the play display stops at.
SamplePosition MtSequenceEnd();

int StartMtPlay(int state);   // 20, 26 or 27; 0 started, 1 refused or failed
void StopMtPlay();            // CompleteEngineStop only
int PreloadPlayTracks();      // 0
int PrefillForPlay();         // 0
// The run's used slots: closed (input before output per slot), or marked
// active for the device layer with the master slots.
void CloseUsedSlots();
void MarkSlotsActive();
int CheckOutputAssignments(); // 0 usable (slots chosen, master picked), 1 refused after its message
int CheckInputAssignments();  // the same for the input devices
// track 0-23, -1 all input tracks, -2 the group-selected ones, -3 the run's
// play tracks; stores and returns the greatest end + SoftEdge-out of their
// last entries (0 when none has entries).
SamplePosition ComputeSequenceEnd(int track);

// The message box of the routing refusals and the preload prompt
// (ShowMessageBox; tests replace it).
extern int (*EngineMessageBox)(HWND owner, const char* text, const char* caption, UINT icon, int type, int x, int y);
