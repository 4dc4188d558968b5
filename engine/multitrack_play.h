// MultiTrack play (EngineState 20 from the cursor, 26 the marked area, 27 its
// loop): StartMtPlay checks the routing, opens the wave devices, places the
// play tracks, pre-fills the output rings, may ask before it starts, and
// primes and starts the devices; StopMtPlay is the per-state stop that
// CompleteEngineStop calls. The routing checks and the sequence end serve the
// record, Live Input and render starts too.
//
// Threads: user-interface thread, while the run's worker threads are
// suspended. The run's record, its position and StartMtPlay are in
// engine_services.h.
#pragma once
#include <windows.h>
#include <cstdint>
#include "engine/engine_services.h"

void StopMtPlay();            // CompleteEngineStop only
int PreloadPlayTracks();      // 0
int PrefillForPlay();         // 0
// The run's used slots: closed (input before output per slot), or marked
// active for the device layer with the master slots.
void CloseUsedSlots();
void MarkSlotsActive();
int CheckOutputAssignments(); // 0 usable (slots chosen, master picked), 1 refused after its message
int CheckInputAssignments();  // the same for the input devices

// The message box of the routing refusals and the preload prompt
// (ShowMessageBox; tests replace it).
extern int (*EngineMessageBox)(HWND owner, const char* text, const char* caption, UINT icon, int type, int x, int y);
