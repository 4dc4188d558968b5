// Stand-ins for the run set-up and the relocation of a play track, until
// the engine run set-up lands (see streaming_stand_ins.h).
#include "engine/streaming_stand_ins.h"
#include "engine/source_refill.h"
#include "engine/track_streams.h"
#include "shell/critical_sections.h"

int32_t PlayTrackList[kInputTracks + 1] = {-1};
uint32_t EngineBlockFrames = 1024;
uint32_t EngineSampleRate = 44100;

// The input-track half of the relocation: the stream restarts at the new
// position (or after the 8192 frames already buffered) from the first entry
// that still sounds there.
void RelocatePlayTrack(int track, uint32_t position) {
  if (track < 0 || track >= kInputTracks) return;
  EnterCriticalSection(&TrackProcessLock);
  TrackStream* ts = &TrackStreams[track];
  if (position == kRelocateKeepBuffered) {
    position = ts->processedPosition.load() + 8192;
    ts->writeOffset = (ts->readOffset.load() + 8192 * kAudioFrameBytes) % kSourceRingBytes;
  } else {
    ts->processedPosition = position;
    ts->writeOffset = ts->readOffset.load();
  }
  if (ts->sourceAtEnd.exchange(0)) StreamRun.sourceAtEndCount--;
  if (ts->finished.exchange(0)) StreamRun.finishedCount--;
  ts->streamPosition = ts->startPosition = ts->previousAudioEnd = position;
  ts->previousAudioStart = 0;
  ts->silenceBefore = 0;
  ts->overlapActive = 0;
  int first = -1;
  EnterCriticalSection(&EdlLock);
  for (int i = 0; EdlTables.mt[track] && i < EdlTables.mtCount[track]; i++) {
    const MtEntry& e = EdlTables.mt[track][i];
    if ((uint64_t)e.end + (e.softEdgeOut > 0 ? e.softEdgeOut : 0) > position) {
      first = i;
      break;
    }
  }
  LeaveCriticalSection(&EdlLock);
  if (first >= 0)
    SetupTrackStream(track, first);
  else {
    MarkTrackSourceAtEnd(track);
    if (!ts->finished.exchange(1)) StreamRun.finishedCount++;
  }
  ts->relocateRequest = 0;
  LeaveCriticalSection(&TrackProcessLock);
}
