// Track stream set-up (see track_streams.h): what each MT entry makes its
// track's streams read, the SoftEdge ramps, the silence before an entry and
// the overlap stream with its hand-over to the main stream.
//
// Names in the set-up below: P and F the previous entry's audio start and
// end (0 and the placement position after a placement), G and H the entry's
// start and end, I and J its SoftEdge-in and SoftEdge-out, all timeline
// frames. The window is the run of file frames the entry reads: the Region
// with I worth of pre-roll before it and J worth of post-roll after it
// (reversed entries take the pre-roll after the Region and the post-roll
// before it).
#include "engine/track_streams.h"
#include <cassert>
#include <cstring>
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/ram_preload.h"
#include "engine/multitrack_play.h"
#include "shell/critical_sections.h"

TrackStream TrackStreams[kInputTracks];

static int64_t ToFileFrames(int64_t timelineFrames, uint32_t ratio) {
  if (timelineFrames <= 0) return 0;
  return (int64_t)((uint64_t)timelineFrames * ratio / kRatioUnity);
}
static int64_t ToTimelineFrames(int64_t fileFrames, uint32_t ratio) {
  if (fileFrames <= 0 || ratio == 0) return 0;
  return (int64_t)((uint64_t)fileFrames * kRatioUnity / ratio);
}

uint64_t StreamRatio(uint32_t fileRate, uint32_t engineRate, int32_t variSpeed) {
  if (fileRate == 0 || engineRate == 0) return 0;
  uint64_t ratio = (uint64_t)fileRate * kRatioUnity / engineRate;
  if (variSpeed != -1 && variSpeed > 0) ratio = ratio * (uint64_t)variSpeed / kRatioUnity;
  return ratio;
}

// A refill chunk converted either way fits the converter's input limit:
// upsampling, the frames the chunk becomes; downsampling, the file frames a
// chunk's worth of engine frames takes.
bool ConverterRatioInRange(uint64_t ratio) {
  if (ratio == 0 || ratio > 0xFFFFFFFFu) return false;
  return (uint64_t)kRefillChunkBytes * kRatioUnity / ratio <= kConverterInputLimitBytes &&
         (uint64_t)kRefillChunkBytes * ratio / kRatioUnity <= kConverterInputLimitBytes;
}

void SoftEdgeRampLaw(int64_t length, int32_t* step, int32_t* delta) {
  if (length < 1) length = 1;
  int64_t s = 1;
  while (s * kSoftEdgeHalfGain / length < 5) s += 5;
  *step = (int32_t)s;
  *delta = (int32_t)(s * kSoftEdgeHalfGain / length + 1);
}

uint32_t TrackRingFillBytes(const TrackStream* ts) {
  return (ts->writeOffset.load() - ts->readOffset.load()) & (kSourceRingBytes - 1);
}

int BindTrackStreamBuffers(int track) {
  if (track < 0 || track >= kInputTracks) return 1;
  TrackStream* ts = &TrackStreams[track];
  TrackSourceBuffers* b = &TrackSources[track];
  ts->ring = reinterpret_cast<AudioFrame*>(b->sourceRing);
  ts->main.readBuffer = b->readBlock[0];
  ts->main.readBlockBytes = b->readBlock[0] ? b->readBlockBytes[0] : 0;
  ts->overlap.readBuffer = b->readBlock[1];
  ts->overlap.readBlockBytes = b->readBlock[1] ? b->readBlockBytes[1] : 0;
  return ts->ring && ts->main.readBuffer && ts->overlap.readBuffer ? 0 : 1;
}

// Empties a stream: no entry, no file, no ramps; keeps its buffers.
static void ClearSourceStream(SourceStream* s) {
  uint8_t* readBuffer = s->readBuffer;
  uint32_t readBlockBytes = s->readBlockBytes;
  AudioFrame* buffer = s->converter.buffer;
  uint32_t bufferFrames = s->converter.bufferFrames;
  AudioFrame* aside = s->converter.aside;
  uint32_t asideFrames = s->converter.asideFrames;
  memset(s, 0, sizeof *s);
  s->entry = -1;
  s->region = -1;
  s->readBuffer = readBuffer;
  s->readBlockBytes = readBlockBytes;
  s->bufferUsedUp = 1;
  s->format = 3;
  s->bytesPerFrame = 4;
  s->ratio = kRatioUnity;
  s->converter.buffer = buffer;
  s->converter.bufferFrames = bufferFrames;
  s->converter.aside = aside;
  s->converter.asideFrames = asideFrames;
}

void ClearTrackStream(int track) {
  if (track < 0 || track >= kInputTracks) return;
  TrackStream* ts = &TrackStreams[track];
  ClearSourceStream(&ts->main);
  ClearSourceStream(&ts->overlap);
  ts->streamPosition = ts->startPosition = 0;
  ts->silenceBefore = 0;
  ts->audioStart = ts->audioEnd = 0;
  ts->previousAudioStart = ts->previousAudioEnd = 0;
  ts->nextEntry = -1;
  ts->overlapActive = 0;
  ts->overlapStart = 0;
  ts->overlapPosition = 0;
  ts->chunkFramesDue = 0;
  ts->sourceAtEnd = 0;
  ts->finished = 0;
  ts->relocateRequest = 0;
  BindTrackStreamBuffers(track);
}

void MoveStreamsOffRamCopy(const uint8_t* first, const uint8_t* end) {
  AssertLockHeld(SourceRefillLock);
  for (int t = 0; t < kInputTracks; t++) {
    for (SourceStream* s : {&TrackStreams[t].main, &TrackStreams[t].overlap}) {
      if (!s->ramCopy || s->ramCopy < first || s->ramCopy >= end) continue;
      // The copy holds the file's own bytes from ramFirstFrame on: the byte
      // the stream stands at in it is the same byte of the file.
      s->filePosition = s->ramFirstFrame * s->bytesPerFrame + s->ramPosition;
      s->ramCopy = nullptr;
      s->ramFirstFrame = s->ramBytes = s->ramPosition = 0;
      s->bufferUsedUp = 1;
      s->bufferOffset = 0;
    }
  }
}

// ---- What a set-up reads of one entry ---------------------------------------

// Copied out of the session tables under EdlLock, so that the set-up works on
// values no edit can change halfway. Counts and indexes of the tables are
// checked here: the tables come from session files.
struct EntrySource {
  int32_t missing;               // no Region, no sound file, no stream handle, or nothing of the Region in the file
  int32_t region;
  HANDLE file;
  uint32_t dataOffset;
  int32_t format;
  uint32_t bytesPerFrame;
  uint32_t dataBytes;
  uint32_t fileRate;
  int64_t fileFrames;            // frames of sample data
  int64_t regionStart, regionEnd;   // the Region, cut to the file's frames
  const uint8_t* ram;            // the Region's RAM copy, its first frame ...
  int64_t ramFirst, ramFrames;   // ... and the file frames it holds
  int64_t G, H, I, J;
  int32_t variSpeed;
  int32_t reverse;
};

// 0 with *out filled; 1 when the track has no such entry.
static int ReadEntrySource(int track, int entry, EntrySource* out) {
  memset(out, 0, sizeof *out);
  out->missing = 1;
  out->region = -1;
  EdlTableSet& t = EdlTables;
  EnterLock(EdlLock);
  int result = 1;
  if (track >= 0 && track < kInputTracks && t.mt[track] && entry >= 0 && entry < t.mtCount[track] &&
      entry < t.mtCapacity[track] && t.mt[track][entry].kind != kEndRecord) {
    result = 0;
    const MtEntry& e = t.mt[track][entry];
    out->G = e.start;
    out->H = e.end >= e.start ? e.end : e.start;
    out->I = e.softEdgeIn > 0 ? e.softEdgeIn : 0;
    out->J = e.softEdgeOut > 0 ? e.softEdgeOut : 0;
    out->variSpeed = e.variSpeed;
    out->reverse = e.reverse == 1 ? 1 : 0;
    int32_t r = e.region;
    if (r >= 0 && r < t.regionCapacity && t.regions && t.regions[r].state == 2) {
      const RegionRecord& region = t.regions[r];
      out->region = r;
      int32_t f = region.soundFile;
      if (f >= 0 && f < t.soundFileCapacity && t.soundFiles && t.soundFiles[f].state == 1) {
        const SoundFileRecord& sf = t.soundFiles[f];
        uint32_t bytesPerFrame = PlayableFrameBytes(sf.formatCode);
        if (IsOpenStoredHandle(sf.streamHandle) && sf.dataOffset > 0) {
          out->file = HandleFromStored(sf.streamHandle);
          out->dataOffset = (uint32_t)sf.dataOffset;
          out->format = sf.formatCode;
          // An 8-bit or unknown format keeps a frame size so that the
          // positions stay sane; its reads fail.
          out->bytesPerFrame = bytesPerFrame ? bytesPerFrame
                                             : (sf.bytesPerFrame >= 1 && sf.bytesPerFrame <= 8 ? sf.bytesPerFrame : 4);
          uint64_t dataBytes = sf.dataBytes;
          uint64_t size = ((uint64_t)sf.fileSizeHigh << 32) | sf.fileSizeLow;
          if (size > out->dataOffset && size - out->dataOffset < dataBytes) dataBytes = size - out->dataOffset;
          out->dataBytes = (uint32_t)dataBytes;
          out->fileRate = sf.sampleRate;
          out->fileFrames = (int64_t)(dataBytes / out->bytesPerFrame);
          out->regionStart = region.start;
          out->regionEnd = region.end < out->fileFrames ? region.end : out->fileFrames;
          if (out->regionStart < out->regionEnd && out->fileRate != 0) out->missing = 0;
          const RamAudioCopy* copy = FindRegionRamAudio(r);
          if (copy && copy->bytesPerFrame == out->bytesPerFrame) {
            out->ram = RamAudioFrames(copy);
            out->ramFirst = copy->firstFrame;
            out->ramFrames = copy->frames;
          }
        }
      }
    }
  }
  LeaveLock(EdlLock);
  return result;
}

static int EntryCount(int track) {
  EnterLock(EdlLock);
  int n = track >= 0 && track < kInputTracks && EdlTables.mt[track] ? EdlTables.mtCount[track] : 0;
  LeaveLock(EdlLock);
  return n;
}

bool PlayTrackRatiosInRange(SamplePosition from) {
  const int32_t* tracks = EngineRunLists.playTracks;
  for (int i = 0; i < kInputTracks && tracks[i] >= 0; i++) {
    for (int entry = 0, n = EntryCount(tracks[i]); entry < n; entry++) {
      EntrySource e;
      if (ReadEntrySource(tracks[i], entry, &e) != 0) break;
      if (e.missing || e.H + e.J <= (int64_t)from) continue;
      if (!ConverterRatioInRange(StreamRatio(e.fileRate, MtPlay.engineRate, e.variSpeed))) return false;
    }
  }
  return true;
}

// ---- The plan of one stream -------------------------------------------------

// What the SoftEdge rules give for one entry against P and F.
struct StreamPlan {
  int64_t windowFirst, windowFrames;   // file frames still to read (before the hand-over)
  int64_t audioStart, audioEnd;        // timeline
  int64_t skippedFrames;               // timeline frames of the window before F
  int64_t silence;                     // frames of silence before the audio
  int64_t rampLengthIn;                // I after its limits, the fade-in ramp's length
  GainRamp fadeIn, fadeOut;            // starts as timeline positions
  int32_t passOver;                    // nothing of the entry is left after F
};

static int32_t ClampGain(int64_t gain) { return gain < 0 ? 0 : gain > kQ20Unity ? kQ20Unity : (int32_t)gain; }

static void PlanStream(const EntrySource& e, uint32_t ratio, int64_t P, int64_t F, StreamPlan* p) {
  memset(p, 0, sizeof *p);
  const int64_t G = e.G, H = e.H;
  int64_t I = e.I, J = e.J;

  // SoftEdge-in: the file must supply I worth of frames before the Region
  // (after it when reversed); cut to what there is.
  if (I > 0) {
    int64_t available = e.reverse ? e.fileFrames - e.regionEnd : e.regionStart;
    if (ToFileFrames(I, ratio) > available) I = ToTimelineFrames(available, ratio);
  }
  // The fade-in may not start before the previous entry's audio start.
  if (G < I + P) I = G > P ? G - P : 0;
  p->rampLengthIn = I;

  int64_t preRoll = 0;   // timeline frames of pre-roll actually read
  if (I > 0) {
    int32_t step, delta;
    SoftEdgeRampLaw(I, &step, &delta);
    GainRamp& in = p->fadeIn;
    in.active = 1;
    in.gain = 0;
    in.step = step;
    in.delta = delta;
    if (G >= F) {
      preRoll = I;
      if (G - F < I) {
        // The previous audio ends inside the pre-roll: start there, at the
        // gain the ramp would have reached.
        preRoll = G - F;
        in.gain = ClampGain((int64_t)((I - preRoll) / step) * delta);
      }
      in.start = (SamplePosition)(G - preRoll);
    } else if (F - G >= I) {
      in.active = 0;   // the previous audio runs past the whole ramp
    } else {
      in.gain = ClampGain((int64_t)((F - G) / step) * delta + kSoftEdgeHalfGain);
      in.start = (SamplePosition)F;
    }
    if (in.active && in.gain >= kQ20Unity) in.active = 0;
  }

  // SoftEdge-out: the file must supply J worth of frames after the Region
  // (before it when reversed).
  if (J > 0) {
    int64_t available = e.reverse ? e.regionStart : e.fileFrames - e.regionEnd;
    if (ToFileFrames(J, ratio) > available) {
      J = ToTimelineFrames(available, ratio);
      if (!e.reverse && H + J < F) p->passOver = 1;
    }
  }
  // The fade-out starts no earlier than the fade-in ends.
  if (J > H - G - I) J = H - G - I > 0 ? H - G - I : 0;
  if (J > 0) {
    int32_t step, delta;
    SoftEdgeRampLaw(J, &step, &delta);
    GainRamp& out = p->fadeOut;
    out.active = 1;
    out.gain = kQ20Unity;
    out.step = step;
    out.delta = delta;
    out.start = (SamplePosition)(H - J);
    if (H - J < F) {
      out.start = (SamplePosition)F;
      if (H >= F)
        out.gain = ClampGain(kSoftEdgeHalfGain + (int64_t)((H - F) / step) * delta);
      else
        out.gain = ClampGain(kSoftEdgeHalfGain - (int64_t)((F - H) / step) * delta);
    }
  }

  // The window in file frames.
  int64_t preRollFile = ToFileFrames(preRoll, ratio);
  int64_t postRollFile = ToFileFrames(J, ratio);
  p->windowFrames = (e.regionEnd - e.regionStart) + preRollFile + postRollFile;
  p->windowFirst = e.reverse ? e.regionStart - postRollFile : e.regionStart - preRollFile;

  // The audio, and what of it lies before F.
  p->audioStart = G - preRoll;
  p->audioEnd = H + J;
  if (p->audioStart < F) {
    p->skippedFrames = F - p->audioStart;
    int64_t skipFile = ToFileFrames(p->skippedFrames, ratio);
    p->windowFrames -= skipFile;
    if (!e.reverse) p->windowFirst += skipFile;
    p->silence = 0;
  } else {
    p->silence = p->audioStart - F;
  }
  // Unconverted, the window gives one frame per timeline frame: it never
  // runs past the entry's audio end (a Region longer than its entry), so
  // the entries after it stay on time.
  int64_t owed = p->audioEnd - (p->audioStart > F ? p->audioStart : F);
  if (ratio == kRatioUnity && p->windowFrames > owed && owed >= 0) {
    int64_t cut = p->windowFrames - owed;
    p->windowFrames = owed;
    if (e.reverse) p->windowFirst += cut;
  }
  if (p->windowFrames < 0 || p->audioEnd < F) p->passOver = 1;
}

// The ratio of an entry; raises stop reason 11 when the converter cannot
// take it. Always returns a usable ratio so the set-up completes.
static uint32_t EntryRatio(const EntrySource& e, uint32_t engineRate) {
  uint64_t ratio = StreamRatio(e.fileRate, engineRate, e.variSpeed);
  if (!ConverterRatioInRange(ratio)) {
    RaiseEngineStop(kStopRateOutOfRange);
    if (ratio == 0) return kRatioUnity;
    if (ratio > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return (uint32_t)ratio;
}

// Fills a stream's file fields and direction from an entry.
static void TakeFileFields(SourceStream* s, const EntrySource& e, int entry, uint32_t ratio) {
  s->entry = entry;
  s->region = e.region;
  s->file = e.file;
  s->dataOffset = e.dataOffset;
  s->format = e.format;
  s->bytesPerFrame = e.bytesPerFrame;
  s->dataBytes = e.dataBytes;
  s->fileRate = e.fileRate;
  s->reverse = e.reverse;
  s->ratio = ratio;
  s->bufferUsedUp = 1;   // a new window: the cached block belongs to another place
  s->bufferOffset = 0;
}

// File and RAM positions for the stream's window; the RAM copy is used only
// when it holds the whole window.
static void PlaceReading(SourceStream* s, const EntrySource& e) {
  int64_t first = s->sourceFrame, end = s->sourceFrame + s->framesRemaining;
  int64_t at = s->reverse ? end : first;
  s->filePosition = at * s->bytesPerFrame;
  s->ramCopy = nullptr;
  s->ramFirstFrame = 0;
  s->ramBytes = 0;
  s->ramPosition = 0;
  if (e.ram && first >= e.ramFirst && end <= e.ramFirst + e.ramFrames) {
    s->ramCopy = e.ram;
    s->ramFirstFrame = e.ramFirst;
    s->ramBytes = e.ramFrames * s->bytesPerFrame;
    s->ramPosition = (at - e.ramFirst) * s->bytesPerFrame;
  }
}

// Resets the stream's converter and, when the ratio is not 1, prepares it
// for real time with `owed` output frames to deliver for the window.
static void PrepareConverter(SourceStream* s, uint32_t engineRate, int64_t owed) {
  RateConverterState* c = &s->converter;
  c->ratio = s->ratio == kRatioUnity ? 0 : s->ratio;
  ResetRateConverter(c);
  if (c->ratio == 0) return;
  c->framesOwed = owed > 0 ? (owed > 0xFFFFFFFFll ? 0xFFFFFFFFu : (uint32_t)owed) : 0;
  InitRateConverter(c, s->fileRate, engineRate, kRateConverterRealTime);
}

// The ramps of a plan as a stream keeps them; for the overlap stream the
// starts become relative to its first frame.
static void TakeRamps(SourceStream* s, const StreamPlan& p, int64_t origin) {
  s->fadeIn = p.fadeIn;
  s->fadeOut = p.fadeOut;
  s->fadeIn.start = (SamplePosition)(p.fadeIn.start > origin ? p.fadeIn.start - origin : 0);
  s->fadeOut.start = (SamplePosition)(p.fadeOut.start > origin ? p.fadeOut.start - origin : 0);
}

// ---- SetupTrackStream ---------------------------------------------------------

// The main stream of an entry whose file is missing: silence to its end.
static void SetupSilentEntry(TrackStream* ts, const EntrySource& e, int entry, uint32_t engineRate) {
  SourceStream* s = &ts->main;
  ClearSourceStream(s);
  s->entry = entry;
  s->region = e.region;
  s->fileRate = engineRate;
  int64_t F = ts->previousAudioEnd;
  ts->silenceBefore = (uint32_t)(e.H > F ? e.H - F : 0);
  ts->audioStart = (SamplePosition)e.G;
  ts->audioEnd = (SamplePosition)(e.H > F ? e.H : F);   // the stream is at F when the silence starts
}

// 0 when the entry is set up; 1 when it has nothing to play after F and the
// next one must be set up in its place.
static int SetupMainStream(int track, int entry, const EntrySource& e, uint32_t engineRate) {
  TrackStream* ts = &TrackStreams[track];
  SourceStream* s = &ts->main;
  const int64_t P = ts->previousAudioStart, F = ts->previousAudioEnd;
  if (e.missing) {
    SetupSilentEntry(ts, e, entry, engineRate);
    ts->overlapActive = 0;
    return 0;
  }
  uint32_t ratio = EntryRatio(e, engineRate);
  StreamPlan p;
  PlanStream(e, ratio, P, F, &p);
  bool takeOver = ts->overlapActive && ts->overlap.entry == entry && !p.passOver;
  if (p.passOver) {
    ts->overlapActive = 0;
    return 1;
  }
  ClearSourceStream(s);
  TakeFileFields(s, e, entry, ratio);
  s->fadeIn = p.fadeIn;
  s->fadeOut = p.fadeOut;
  int64_t owed = p.audioEnd - (p.audioStart > F ? p.audioStart : F);
  if (takeOver) {
    // The overlap stream has read this entry up to F: go on from where it is.
    s->sourceFrame = ts->overlap.sourceFrame;
    s->framesRemaining = ts->overlap.framesRemaining;
  } else {
    s->sourceFrame = p.windowFirst;
    s->framesRemaining = p.windowFrames;
  }
  PlaceReading(s, e);
  PrepareConverter(s, engineRate, owed);
  if (takeOver && s->converter.ratio != 0) {
    CopyRateConverterProgress(&s->converter, &ts->overlap.converter);
    s->converter.framesOwed = ts->overlap.converter.framesOwed;
  }
  ts->silenceBefore = (uint32_t)p.silence;
  ts->audioStart = (SamplePosition)p.audioStart;
  ts->audioEnd = (SamplePosition)p.audioEnd;
  ts->overlapActive = 0;
  return 0;
}

void SetupTrackStream(int track, int entry) {
  if (track < 0 || track >= kInputTracks) return;
  TrackStream* ts = &TrackStreams[track];
  BindTrackStreamBuffers(track);
  ts->chunkFramesDue = 0;   // a chunk made in pieces never reaches an entry's end: this is a new place
  const uint32_t engineRate = MtPlay.engineRate;
  EntrySource e;
  for (;;) {
    if (ReadEntrySource(track, entry, &e) != 0) {
      // No such entry: nothing more to play on this track.
      ClearSourceStream(&ts->main);
      ts->silenceBefore = 0;
      ts->overlapActive = 0;
      ts->nextEntry = -1;
      return;
    }
    if (SetupMainStream(track, entry, e, engineRate) == 0) break;
    if (entry + 1 >= EntryCount(track)) {
      // The last entry has nothing left: it stays current with an empty window.
      ClearSourceStream(&ts->main);
      ts->main.entry = entry;
      ts->silenceBefore = 0;
      ts->nextEntry = -1;
      return;
    }
    entry++;
  }
  ts->previousAudioStart = ts->audioStart;
  ts->previousAudioEnd = ts->audioEnd;
  ts->nextEntry = entry + 1 < EntryCount(track) ? entry + 1 : -1;
  SetupOverlapStream(track, ts->nextEntry);
}

// ---- SetupOverlapStream -------------------------------------------------------

void SetupOverlapStream(int track, int nextEntry) {
  if (track < 0 || track >= kInputTracks) return;
  TrackStream* ts = &TrackStreams[track];
  SourceStream* o = &ts->overlap;
  ts->overlapActive = 0;
  o->fadeIn.active = o->fadeOut.active = 0;
  o->fadeIn.start = o->fadeOut.start = 0;
  ts->overlapPosition = 0;
  EntrySource e;
  if (nextEntry < 0 || ReadEntrySource(track, nextEntry, &e) != 0 || e.missing) return;
  const uint32_t engineRate = MtPlay.engineRate;
  uint32_t ratio = EntryRatio(e, engineRate);
  // The overlap cannot be heard before the stream's own position: frames
  // before it (and before the placement) are skipped.
  int64_t from = ts->startPosition > ts->streamPosition ? ts->startPosition : ts->streamPosition;
  StreamPlan p;
  PlanStream(e, ratio, ts->audioStart, from, &p);
  int64_t A = p.audioStart;
  if (p.passOver || A >= (int64_t)ts->audioEnd) return;
  ClearSourceStream(o);
  TakeFileFields(o, e, nextEntry, ratio);
  int64_t start = A > from ? A : from;
  TakeRamps(o, p, start);
  o->sourceFrame = p.windowFirst;
  o->framesRemaining = p.windowFrames;
  PlaceReading(o, e);
  PrepareConverter(o, engineRate, p.audioEnd - start);
  ts->overlapActive = 1;
  ts->overlapStart = (SamplePosition)start;
  ts->overlapPosition = 0;
}

// ---- SetupTrackStreamAt -------------------------------------------------------

int SetupTrackStreamAt(int track, int entry, uint32_t offset) {
  if (track < 0 || track >= kInputTracks) return 1;
  TrackStream* ts = &TrackStreams[track];
  if (BindTrackStreamBuffers(track) != 0) return 1;
  ts->chunkFramesDue = 0;
  EntrySource e;
  if (ReadEntrySource(track, entry, &e) != 0 || e.missing) return 1;
  const uint32_t engineRate = MtPlay.engineRate;
  uint64_t wide = StreamRatio(e.fileRate, engineRate, e.variSpeed);
  if (!ConverterRatioInRange(wide)) return 1;
  uint32_t ratio = (uint32_t)wide;
  SourceStream* s = &ts->main;
  ClearSourceStream(s);
  TakeFileFields(s, e, entry, ratio);
  int64_t skip = ToFileFrames(offset, ratio);
  // Forward the window starts skip frames into the Region; reversed, the
  // entry's first frames are the Region's last, so the skip comes off its end.
  s->sourceFrame = e.reverse ? e.regionStart : e.regionStart + skip;
  s->framesRemaining = e.regionEnd - e.regionStart - skip;
  ts->overlapActive = 0;
  ts->silenceBefore = 0;
  ts->streamPosition = (SamplePosition)(e.G + offset);
  ts->audioStart = ts->streamPosition;
  ts->audioEnd = (SamplePosition)e.H;
  if (s->framesRemaining < 0) {
    s->framesRemaining = 0;
    return 1;
  }
  PlaceReading(s, e);
  PrepareConverter(s, engineRate, e.H - (e.G + offset));
  return 0;
}
