// The source refill scheduler and the load readouts (see source_refill.h).
#include "engine/source_refill.h"
#include <cstdio>
#include <cstring>
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/ram_preload.h"
#include "engine/source_reading.h"
#include "engine/run_setup.h"
#include "shell/critical_sections.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"

StreamRunRecord StreamRun;
// Engine blocks a render's refill adds to a ring in one round (see
// RefillOneChunk), and the fewest frames it adds.
constexpr uint32_t kRenderRefillPieceBlocks = 2;
constexpr uint32_t kRenderRefillPieceLeast = 2048;
// Unread bytes a render moves to a ring's start: twice the largest engine block.
constexpr uint32_t kRenderRingMoveLimitBytes = 0x10000;
EngineLoadDisplayRecord EngineLoadDisplays;
EngineLoadReadoutPlaces LoadReadoutPlaces;

void MarkTrackSourceAtEnd(int track) {
  if (track < 0 || track >= kInputTracks) return;
  int32_t was = 0;
  if (TrackStreams[track].sourceAtEnd.compare_exchange_strong(was, 1)) StreamRun.sourceAtEndCount++;
}

// Writes up to n frames of the silence the stream owes before its entry;
// returns the frames written.
static uint32_t WriteOwedSilence(TrackStream* ts, uint32_t n) {
  uint32_t k = ts->silenceBefore < n ? ts->silenceBefore : n;
  if (k == 0) return 0;
  k = AppendToSourceRing(ts, nullptr, k);
  ts->silenceBefore -= k;
  ts->streamPosition += k;
  return k;
}

// One chunk of frames for one track: the silence it owes, then its entry's
// audio, then the next entries while frames are still due. An entry whose
// frames end before its audio end (a Region shorter than its entry) is
// padded with silence to that end, so the next entry starts on time.
//
// With piece 0 the chunk is made whole (the rest of one under way, if any).
// An offline render gives a piece: a chunk that is all owed silence or all
// read straight from one entry's window is made `piece` frames at a time
// over the next rounds, so that each round writes only what the next mix
// passes take while it is still in the cache. Its frames are the same
// whatever the pieces; any other chunk is made whole at once, as it must
// (the SoftEdge ramps count their steps afresh with each read).
static bool ChunkIsUniform(int track, uint32_t n) {
  const TrackStream* ts = &TrackStreams[track];
  if (ts->silenceBefore >= n) return true;
  return ts->silenceBefore == 0 && ts->main.framesRemaining > (int64_t)n && SourceFramesGoStraightIntoRing(track, n);
}

static void RefillOneChunk(int track, uint32_t piece) {
  TrackStream* ts = &TrackStreams[track];
  uint32_t n = kRefillChunkFrames;
  if (piece > 0 && piece < n && ts->chunkFramesDue == 0 && ChunkIsUniform(track, n)) ts->chunkFramesDue = n;
  if (ts->chunkFramesDue > 0) {
    n = piece > 0 && piece < ts->chunkFramesDue ? piece : ts->chunkFramesDue;
    ts->chunkFramesDue -= n;   // a failed read below abandons the chunk: the next round starts afresh
  }
  for (;;) {
    uint32_t owed = ts->silenceBefore < n ? ts->silenceBefore : n;
    uint32_t k = WriteOwedSilence(ts, n);
    if (k < owed || k >= n) return;   // done, or the ring is full (the thresholds never let it be)
    n -= k;
    SourceStream* s = &ts->main;
    if (s->framesRemaining > 0) {
      int64_t r = s->framesRemaining;
      if ((int64_t)n < r) {
        ReadSourceFrames(track, (int)n);
        return;
      }
      s->converter.lastChunk = 1;
      if ((int64_t)n == r) {
        ReadSourceFrames(track, (int)n);
        return;
      }
      int got = ReadSourceFrames(track, (int)r);
      if (got < 0) return;
      n = (uint32_t)got >= n ? 0 : n - (uint32_t)got;
      if (n == 0) return;
    }
    if (ts->streamPosition < ts->audioEnd) {
      ts->silenceBefore = ts->audioEnd - ts->streamPosition;
      continue;
    }
    if (ts->nextEntry < 0) {
      MarkTrackSourceAtEnd(track);
      return;
    }
    SetupTrackStream(track, ts->nextEntry);
  }
}

// An offline render on the user-interface thread: every play track's unread
// frames move to the start of its ring (they are few: the render refills
// when a ring holds under one engine block), so that the rings are written
// and read again over the same hundred kilobytes or so, which stay in the
// processor's cache, instead of sweeping through 2 MB each. The mix does not
// run meanwhile (it runs on this thread) and the disk thread waits for the
// lock. Only when every play track reads at the same place, as the side-chain
// keys and key-listen read other tracks' rings at their own read offsets,
// and no live track takes part. A finished track (its ring empty, its read
// position only keeping in step) has both offsets set to 0. A track that
// finished inside a block no longer reads in step: from then on nothing moves.
static void MoveRenderRingsToTheirStart() {
  const int32_t* tracks = EngineRunLists.playTracks;
  if (tracks[0] < 0 || EngineRunLists.liveTracks[0] >= 0) return;
  const uint32_t read = TrackStreams[tracks[0] < kInputTracks ? tracks[0] : 0].readOffset.load();
  if (read == 0) return;
  for (int i = 0; i < kInputTracks && tracks[i] >= 0; i++) {
    const TrackStream* ts = &TrackStreams[tracks[i] < kInputTracks ? tracks[i] : 0];
    if (tracks[i] >= kInputTracks || !ts->ring || ts->readOffset.load() != read) return;
    const uint32_t fill = ts->finished.load() ? 0 : TrackRingFillBytes(ts);
    if (fill > kRenderRingMoveLimitBytes) return;
  }
  for (int i = 0; i < kInputTracks && tracks[i] >= 0; i++) {
    TrackStream* ts = &TrackStreams[tracks[i]];
    const uint32_t fill = ts->finished.load() ? 0 : TrackRingFillBytes(ts);
    uint8_t* ring = reinterpret_cast<uint8_t*>(ts->ring);
    const uint32_t first = kSourceRingBytes - read < fill ? kSourceRingBytes - read : fill;
    // A part wrapped to the ring's start moves first, behind the rest (the
    // read offset then lies near the end, far beyond the few bytes moved).
    memmove(ring + first, ring, fill - first);
    memmove(ring, ring + read, first);
    ts->readOffset.store(0);
    ts->writeOffset.store(fill);
  }
}

void RefillSourceRings(int track, int check) {
  StreamRun.lastMeasuredFill = -1;
  EnterLock(SourceRefillLock);
  const bool offline = CurrentEngineState.load() == kEngineOffline;
  const bool diskThread = GetCurrentThreadId() == WorkerThreads[kDiskIoThread].id;
  if (offline && !diskThread && track < 0) MoveRenderRingsToTheirStart();
  // During a render the rings are refilled a few engine blocks at a time,
  // only when they hold less than that (a chunk made whole at once is mixed
  // away before its ring is refilled), by either thread.
  const uint32_t block = EngineRunSizes.engineFrames;
  uint32_t piece = 0, threshold = kRefillThresholdBytes;
  if (offline) {
    piece = kRenderRefillPieceBlocks * block > kRenderRefillPieceLeast ? kRenderRefillPieceBlocks * block
                                                                      : kRenderRefillPieceLeast;
    threshold = piece * kAudioFrameBytes;
  }
  int visited = 0;
  for (int i = 0; i < kInputTracks; i++) {
    int t = track >= 0 ? (i == 0 ? track : -1) : EngineRunLists.playTracks[i];
    if (t < 0 || t >= kInputTracks) break;
    if (EngineStopPending()) break;
    TrackStream* ts = &TrackStreams[t];
    if (ts->relocateRequest.load()) {
      // An entry of this track was edited during the run: rebuild its stream
      // after what is already buffered. The ring may be short for a moment.
      RelocatePlayTrack(t, kRelocateKeepBuffered);
      check = 0;
    }
    if (!ts->sourceAtEnd.load()) {
      uint32_t fill = TrackRingFillBytes(ts);
      StreamRun.lastMeasuredFill = (int32_t)fill;
      if (fill < threshold) {
        if (check && fill < kUnderrunLimitBytes) {
          RaiseEngineStop(kStopSourceUnderrun);
          break;
        }
        RefillOneChunk(t, piece);
      }
    }
    // The disk thread yields so that it never starves the others, and not
    // inside the lock: a render's own refill on the user-interface thread
    // must not wait for it (nor sleep itself). An offline render has no
    // real-time thread to make room for: the yield there only tied the
    // render's speed to the scheduler (on a busy machine each 1 ms sleep
    // lasted ten times as long), so its rounds run through.
    if (++visited % 6 == 0 && GetCurrentThreadId() == WorkerThreads[kDiskIoThread].id &&
        CurrentEngineState.load() != kEngineOffline) {
      LeaveLock(SourceRefillLock);
      Sleep(1);
      EnterLock(SourceRefillLock);
    }
  }
  FreeRetiredRamCopies();
  LeaveLock(SourceRefillLock);
}

void RefillSourceRingsIfLow() {
  // An offline render refills only a ring that cannot give the next block
  // whole: a ring holding exactly one block (the usual case, as the render's
  // pieces are whole blocks) then has nothing left to move to its start.
  const uint32_t least = EngineRunSizes.engineFrames + (CurrentEngineState.load() == kEngineOffline ? 0 : 1);
  for (int i = 0; i < kInputTracks; i++) {
    int t = EngineRunLists.playTracks[i];
    if (t < 0 || t >= kInputTracks) break;
    TrackStream* ts = &TrackStreams[t];
    if (ts->finished.load()) continue;
    uint32_t fillFrames = TrackRingFillBytes(ts) / kAudioFrameBytes;
    if (fillFrames < least && !ts->sourceAtEnd.load()) {
      RefillSourceRings(-1, 0);
      return;
    }
  }
}

void RefillSourceRingsToHold(uint32_t frames) {
  const uint32_t want = frames < kRefillThresholdBytes / kAudioFrameBytes ? frames : kRefillThresholdBytes / kAudioFrameBytes;
  // Each round adds a chunk to every ring that needs one: the bound is only
  // a guard against a stream that can no longer grow (a read failure).
  for (uint32_t round = 0; round < want / kRefillChunkFrames + 4; round++) {
    bool short_ = false;
    for (int i = 0; i < kInputTracks && !short_; i++) {
      int t = EngineRunLists.playTracks[i];
      if (t < 0 || t >= kInputTracks) break;
      const TrackStream* ts = &TrackStreams[t];
      short_ = !ts->sourceAtEnd.load() && TrackRingFillBytes(ts) / kAudioFrameBytes < want;
    }
    if (!short_ || EngineStopPending()) return;
    RefillSourceRings(-1, 0);
  }
}

// ---- Load readouts --------------------------------------------------------------

void ResetEngineLoadMeasurement() {
  EngineLoadDisplayRecord& d = EngineLoadDisplays;
  d.measuredCpuLoad = 0;
  d.shownCpuLoad = 0;
  d.firstStep = 1;
  d.callCounter = 16;
  d.stepSize = 1;
  d.measuredDeficit = 0;
  d.shownDeficit = 0;
}

// The readouts share the transport bar's readout contexts with the time
// readouts, and their lock: the paint and the display thread draw in turn.
static void DrawReadout(int thread, int value, int x, int y, int* cache, bool force) {
  LockGuard lock(TimeReadoutLock);
  HDC dc = LoadReadoutPlaces.dc[thread], glyphs = LoadReadoutPlaces.glyphDc[thread];
  if (!dc || !glyphs) return;
  char text[8];
  snprintf(text, sizeof text, "%02u", (unsigned)(value < 0 ? 0 : value > 99 ? 99 : value));
  DrawLedDigits(dc, glyphs, text, x, y, force, cache);
}

void ForgetLoadReadoutGlyphs() {
  LockGuard lock(TimeReadoutLock);
  for (int i = 0; i < kLedCacheSlots; ++i) EngineLoadDisplays.cpuGlyphCache[i] = EngineLoadDisplays.diskGlyphCache[i] = -1;
}

// The display thread draws through its own contexts, everyone else through
// the user-interface thread's.
static int ReadoutThread() { return EngineRunning.load() ? 1 : 0; }

void RedrawCpuLoadDisplay() {
  DrawReadout(ReadoutThread(), EngineLoadDisplays.shownCpuLoad, LoadReadoutPlaces.cpuX, LoadReadoutPlaces.cpuY,
              EngineLoadDisplays.cpuGlyphCache, false);
}

void RedrawDiskLoadDisplay() {
  DrawReadout(ReadoutThread(), EngineLoadDisplays.shownDeficit, LoadReadoutPlaces.diskX, LoadReadoutPlaces.diskY,
              EngineLoadDisplays.diskGlyphCache, false);
}

void ResetCpuLoadDisplay() {
  EngineLoadDisplays.shownCpuLoad = 0;
  DrawReadout(0, 0, LoadReadoutPlaces.cpuX, LoadReadoutPlaces.cpuY, EngineLoadDisplays.cpuGlyphCache, true);
}

void ResetDiskLoadDisplay() {
  EngineLoadDisplays.shownDeficit = 0;
  EngineLoadDisplays.measuredDeficit = 0;
  DrawReadout(0, 0, LoadReadoutPlaces.diskX, LoadReadoutPlaces.diskY, EngineLoadDisplays.diskGlyphCache, true);
}

static int CountPlayTracks() {
  int n = 0;
  while (n < kInputTracks && EngineRunLists.playTracks[n] >= 0) n++;
  return n;
}

void UpdateEngineLoadDisplays() {
  if (EngineStopPending()) return;
  EngineLoadDisplayRecord& d = EngineLoadDisplays;

  if (--d.callCounter <= 0) {
    d.callCounter = 16;
    int measured = d.measuredCpuLoad.load();
    if (measured < 0) measured = 0;
    if (measured > 99) measured = 99;
    if (d.shownCpuLoad != measured) {
      if (d.firstStep && measured > d.shownCpuLoad) {
        d.shownCpuLoad = measured;
        d.firstStep = 0;
      } else if (measured > d.shownCpuLoad) {
        d.shownCpuLoad += d.stepSize;
        if (d.shownCpuLoad > measured) d.shownCpuLoad = measured;
      } else {
        d.shownCpuLoad -= d.stepSize;
        if (d.shownCpuLoad < measured) d.shownCpuLoad = measured;
      }
    }
    RedrawCpuLoadDisplay();
  }

  int state = CurrentEngineState.load();
  if (state == kEngineRecord || state == kEngineRecordReady || state == kEngineLiveInput) return;
  int32_t fill = StreamRun.lastMeasuredFill.load();
  if (fill < 0) return;   // no track measured in the round under way
  int deficit = 0;
  if (StreamRun.sourceAtEndCount.load() < CountPlayTracks() && (uint32_t)fill < kRefillThresholdBytes)
    deficit = (int)((uint64_t)(kRefillThresholdBytes - (uint32_t)fill) * 100 / kRefillThresholdBytes);
  if (deficit > 99) deficit = 99;
  d.measuredDeficit = deficit;
  if (deficit != d.shownDeficit) {
    d.shownDeficit = deficit;
    RedrawDiskLoadDisplay();
  }
}
