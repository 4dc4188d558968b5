// The source refill scheduler and the engine load readouts. During a run the
// disk thread keeps every play track's source ring filled ahead of the mix:
// each track whose ring is under the refill threshold gets one chunk of
// frames per round, taken entry after entry from its TrackStream; a ring
// that has run almost dry while the transport runs stops the run (source
// underrun). An offline render, which has no device to keep ahead of,
// refills a few engine blocks at a time just before the mix takes them, on
// the user-interface thread that mixes, so that what is read is still in
// the processor's cache when it is mixed. Two two-digit readouts on the
// MultiTrack transport bar show the engine's CPU load and how far the disk
// is behind.
//
// Threads: RefillSourceRings runs on the disk thread (every millisecond of a
// run) or on the user-interface thread for the pre-fill and offline passes;
// it holds SourceRefillLock for a whole round. UpdateEngineLoadDisplays runs
// on PlayDisplayThread; the resets on the user-interface thread at the stop.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "engine/track_streams.h"
#include "shell/drawing_helpers.h"

// Per-run counters of the play tracks (the flags are in each TrackStream).
// Cleared by the run set-up and the placement.
struct StreamRunRecord {
  std::atomic<int32_t> sourceAtEndCount;   // tracks whose entry list has been read to its end
  std::atomic<int32_t> finishedCount;      // tracks whose last frames the mix has consumed
  std::atomic<int32_t> lastMeasuredFill;   // bytes in the ring last measured by the refill; -1 none
  uint32_t refillThreshold;                // bytes (kRefillThresholdBytes)
};
extern StreamRunRecord StreamRun;

// One refill round: track -1 for all play tracks of the run, else that one.
// With check 1 a ring under the underrun limit raises stop reason 4.
void RefillSourceRings(int track, int check);
// When a play track that is neither finished nor at its end holds less than
// one engine block, one RefillSourceRings (-1, 0). Pre-fill and offline passes.
void RefillSourceRingsIfLow();
// Refill rounds (no check) until every play track whose source is not at its
// end holds at least `frames` frames (never more than the refill threshold
// lets a round add), as the end of the pre-fill needs.
void RefillSourceRingsToHold(uint32_t frames);
// Marks the track's source at its end (counted once).
void MarkTrackSourceAtEnd(int track);

// The CPU-load and read-ahead readouts. The processing pass writes the
// measured CPU load; the run set-up resets the rest.
struct EngineLoadDisplayRecord {
  std::atomic<int32_t> measuredCpuLoad;    // 0-99, from the processing pass
  int32_t shownCpuLoad;
  int32_t firstStep;                       // set at the run start: the first rise jumps to the measured value
  int32_t callCounter;                     // display steps until the next move (reload 16)
  int32_t stepSize;                        // 1
  int32_t measuredDeficit;                 // read-ahead deficit 0-99
  int32_t shownDeficit;
  int32_t cpuGlyphCache[kLedCacheSlots];
  int32_t diskGlyphCache[kLedCacheSlots];
};
extern EngineLoadDisplayRecord EngineLoadDisplays;

// Where the readouts are drawn: the MultiTrack window's device contexts of
// the user-interface thread [0] and the display thread [1] with their glyph
// contexts, and the two places on the transport bar (the skin's). Set by the
// MultiTrack view; nothing is drawn while dc is null.
struct EngineLoadReadoutPlaces {
  HDC dc[2];
  HDC glyphDc[2];
  int cpuX, cpuY;
  int diskX, diskY;
};
extern EngineLoadReadoutPlaces LoadReadoutPlaces;

// Resets the readout state for a run start (counter 16, step 1, values 0,
// first-step flag set).
void ResetEngineLoadMeasurement();
void UpdateEngineLoadDisplays();   // PlayDisplayThread, every 24 ms of a run
void RedrawCpuLoadDisplay();
void RedrawDiskLoadDisplay();
// The readouts' places were painted over: their next redraws draw every glyph.
void ForgetLoadReadoutGlyphs();
void ResetCpuLoadDisplay();        // shows 00
void ResetDiskLoadDisplay();
