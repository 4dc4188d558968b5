// Source reading (see source_reading.h).
//
// Block cache of a stream (its read buffer of one read block, an offset into
// it and a used-up flag). Every file read starts at a multiple of 0x10000
// bytes and is one whole read block long, as the unbuffered handle needs:
//   forward  the block starts at (data offset + file position) rounded down;
//            the offset is that position's remainder; the file position then
//            stands at the end of the block.
//   reverse  the file position is the end of the part not yet read; the block
//            ends at most one alignment step after it and starts at the
//            rounded-down (end - (block - 0x10000)), or at 0 near the file's
//            start; the offset is the end's place in the block and the file
//            position moves back to the block's start.
// Bytes of a block beyond the file's end read as zeros.
#include "engine/source_reading.h"
#include <cassert>
#include <cstring>

SourceFileCalls SourceFiles = {SetFilePointerEx, ReadFile};

// Scratch buffers shared by all tracks (one reader at a time). The converter
// buffers hold a block in and its converted frames out, so they take the
// larger of the two plus the converter's few frames of slack.
constexpr uint32_t kScratchSlack = 256;
static AudioFrame MainFrames[kSourceScratchFrames + kScratchSlack];
static AudioFrame MainAside[kSourceScratchFrames + kScratchSlack];
static AudioFrame OverlapWork[kSourceScratchFrames + kScratchSlack];
static AudioFrame OverlapAside[kSourceScratchFrames + kScratchSlack];
static AudioFrame OverlapResult[kSourceScratchFrames];

AudioFrame* OverlapFrames() { return OverlapResult; }

static void AttachScratch(RateConverterState* c, AudioFrame* buffer, AudioFrame* aside) {
  c->buffer = buffer;
  c->bufferFrames = kSourceScratchFrames + kScratchSlack;
  c->aside = aside;
  c->asideFrames = kSourceScratchFrames + kScratchSlack;
}

uint32_t AppendToSourceRing(TrackStream* ts, const AudioFrame* frames, uint32_t count) {
  if (!ts->ring || count == 0) return 0;
  uint32_t fill = TrackRingFillBytes(ts) / kAudioFrameBytes;
  uint32_t room = kSourceRingFrames - 1 - fill;
  assert(count <= room);   // the refill threshold leaves a whole chunk of room
  if (count > room) count = room;
  uint32_t at = ts->writeOffset.load() / kAudioFrameBytes;
  uint32_t first = kSourceRingFrames - at < count ? kSourceRingFrames - at : count;
  if (frames) {
    memcpy(ts->ring + at, frames, (size_t)first * kAudioFrameBytes);
    memcpy(ts->ring, frames + first, (size_t)(count - first) * kAudioFrameBytes);
  } else {
    memset(ts->ring + at, 0, (size_t)first * kAudioFrameBytes);
    memset(ts->ring, 0, (size_t)(count - first) * kAudioFrameBytes);
  }
  ts->writeOffset.store(((at + count) % kSourceRingFrames) * kAudioFrameBytes);
  return count;
}

// ---- Byte readers -------------------------------------------------------------

// One read block at `start` (absolute, aligned) into the stream's buffer;
// the part past the file's end is zeroed. 0, or -1 when the read fails.
static int ReadOneBlock(SourceStream* s, int64_t start) {
  // The unbuffered handle needs sector-aligned positions, sizes and buffers.
  // Wine does not insist, Windows does: check it here in every build.
  assert(start % kSourceReadAlignment == 0);
  assert(((uintptr_t)s->readBuffer & 4095) == 0 && s->readBlockBytes % 4096 == 0);
  if (start < 0 || start % kSourceReadAlignment != 0 || ((uintptr_t)s->readBuffer & 4095) != 0 ||
      s->readBlockBytes == 0 || s->readBlockBytes % 4096 != 0)
    return -1;
  LARGE_INTEGER at;
  at.QuadPart = start;
  DWORD got = 0;
  if (!SourceFiles.setFilePointerEx(s->file, at, nullptr, FILE_BEGIN) ||
      !SourceFiles.readFile(s->file, s->readBuffer, s->readBlockBytes, &got, nullptr))
    return -1;
  if (got < s->readBlockBytes) memset(s->readBuffer + got, 0, s->readBlockBytes - got);
  return 0;
}

static int ReadCachedForward(SourceStream* s, uint8_t* destination, int bytes) {
  const uint32_t block = s->readBlockBytes;
  int done = 0;
  while (done < bytes) {
    if (s->bufferUsedUp || s->bufferOffset >= block) {
      int64_t absolute = s->filePosition + s->dataOffset;
      uint32_t offset = (uint32_t)(absolute % kSourceReadAlignment);
      if (ReadOneBlock(s, absolute - offset) != 0) {
        s->bufferOffset = block;
        return -1;
      }
      s->bufferOffset = offset;
      s->filePosition += block - offset;
      s->bufferUsedUp = 0;
    }
    uint32_t available = block - s->bufferOffset;
    uint32_t take = (uint32_t)(bytes - done) < available ? (uint32_t)(bytes - done) : available;
    memcpy(destination + done, s->readBuffer + s->bufferOffset, take);
    s->bufferOffset += take;
    done += (int)take;
    if (take == available) s->bufferUsedUp = 1;
  }
  return bytes;
}

static int ReadCachedReverse(SourceStream* s, uint8_t* destination, int bytes) {
  const uint32_t block = s->readBlockBytes;
  const int64_t span = (int64_t)block - kSourceReadAlignment;
  int left = bytes;   // the destination is filled from its end
  while (left > 0) {
    if (s->bufferUsedUp || s->bufferOffset == 0) {
      int64_t absolute = s->filePosition + s->dataOffset;
      int64_t start;
      uint32_t offset;
      if (absolute < span) {
        start = 0;
        offset = (uint32_t)absolute;
      } else {
        start = (absolute - span) / kSourceReadAlignment * kSourceReadAlignment;
        offset = (uint32_t)(span + (absolute - span) % kSourceReadAlignment);
      }
      if (offset == 0 || ReadOneBlock(s, start) != 0) {
        s->bufferOffset = block;
        return -1;
      }
      s->bufferOffset = offset;
      s->filePosition -= offset;
      s->bufferUsedUp = 0;
    }
    uint32_t take = (uint32_t)left < s->bufferOffset ? (uint32_t)left : s->bufferOffset;
    memcpy(destination + left - take, s->readBuffer + s->bufferOffset - take, take);
    s->bufferOffset -= take;
    left -= (int)take;
    if (s->bufferOffset == 0) s->bufferUsedUp = 1;
  }
  return bytes;
}

static int ReadCached(SourceStream* s, uint8_t* destination, int bytes) {
  if (bytes <= 0) return 0;
  if (!s->file || !s->readBuffer) return -1;
  return s->reverse ? ReadCachedReverse(s, destination, bytes) : ReadCachedForward(s, destination, bytes);
}

static int ReadBytes(SourceStream* s, uint8_t* destination, int bytes) {
  if (bytes <= 0) return 0;
  if (!s->ramCopy) return ReadCached(s, destination, bytes);
  if (s->reverse) {
    if (s->ramPosition - bytes < 0 || s->ramPosition > s->ramBytes) return -1;   // the set-up checked the window
    s->ramPosition -= bytes;
    memcpy(destination, s->ramCopy + s->ramPosition, bytes);
  } else {
    if (s->ramPosition < 0 || s->ramPosition + bytes > s->ramBytes) return -1;
    memcpy(destination, s->ramCopy + s->ramPosition, bytes);
    s->ramPosition += bytes;
  }
  return bytes;
}

static bool ValidTrack(int track) { return track >= 0 && track < kInputTracks; }

int ReadStreamBytes(int track, uint8_t* d, int bytes) { return ValidTrack(track) ? ReadBytes(&TrackStreams[track].main, d, bytes) : -1; }
int ReadOverlapBytes(int track, uint8_t* d, int bytes) { return ValidTrack(track) ? ReadBytes(&TrackStreams[track].overlap, d, bytes) : -1; }
int ReadFileBlockCached(int track, uint8_t* d, int bytes) { return ValidTrack(track) ? ReadCached(&TrackStreams[track].main, d, bytes) : -1; }
int ReadOverlapFileBlockCached(int track, uint8_t* d, int bytes) {
  return ValidTrack(track) ? ReadCached(&TrackStreams[track].overlap, d, bytes) : -1;
}

// Converts `frames` file frames of the stream into `out` straight from where
// its bytes lie (the RAM copy or the block cache), without copying them first.
// The cache moves as the byte reader would move it: the same blocks are read
// at the same places. A frame cut by a block's end goes through the byte
// reader. 0, or -1 when a read fails (or the RAM window is overrun).
static int ConvertStreamFrames(SourceStream* s, uint32_t frames, AudioFrame* out) {
  const uint32_t size = s->bytesPerFrame;
  if (s->ramCopy) {
    const int64_t bytes = (int64_t)frames * size;
    if (s->reverse) {
      if (s->ramPosition - bytes < 0 || s->ramPosition > s->ramBytes) return -1;   // the set-up checked the window
      s->ramPosition -= bytes;
    } else if (s->ramPosition < 0 || s->ramPosition + bytes > s->ramBytes) {
      return -1;
    }
    const uint8_t* from = s->ramCopy + s->ramPosition;
    if (!s->reverse) s->ramPosition += bytes;
    return ConvertToAudioBlock(from, s->format, frames, s->reverse, out) < 0 ? -1 : 0;
  }
  if (!s->file || !s->readBuffer) return -1;
  const uint32_t block = s->readBlockBytes;
  for (uint32_t done = 0; done < frames;) {
    const uint32_t left = frames - done;
    uint32_t whole = 0;
    if (!s->bufferUsedUp && (s->reverse ? s->bufferOffset > 0 : s->bufferOffset < block)) {
      const uint32_t available = s->reverse ? s->bufferOffset : block - s->bufferOffset;
      whole = available / size < left ? available / size : left;
    }
    if (whole == 0) {
      // A block to read first, or a frame across the block's end.
      uint8_t frame[8];
      if (ReadCached(s, frame, (int)size) != (int)size) return -1;
      ConvertToAudioBlock(frame, s->format, 1, 0, out + done);
      done++;
      continue;
    }
    const uint32_t bytes = whole * size;
    if (s->reverse) {
      s->bufferOffset -= bytes;
      ConvertToAudioBlock(s->readBuffer + s->bufferOffset, s->format, whole, 1, out + done);
      if (s->bufferOffset == 0) s->bufferUsedUp = 1;
    } else {
      ConvertToAudioBlock(s->readBuffer + s->bufferOffset, s->format, whole, 0, out + done);
      s->bufferOffset += bytes;
      if (s->bufferOffset == block) s->bufferUsedUp = 1;
    }
    done += whole;
  }
  return 0;
}

// Reads `frames` file frames of a stream (never past its window: what the
// window lacks is silence) and converts them into `out`. 0, or -1.
static int ReadAndConvert(SourceStream* s, uint32_t frames, AudioFrame* out) {
  int64_t available = s->framesRemaining > 0 ? s->framesRemaining : 0;
  uint32_t real = (int64_t)frames < available ? frames : (uint32_t)available;
  if (real > 0 && ConvertStreamFrames(s, real, out) != 0) return -1;
  if (frames > real) memset(out + real, 0, (size_t)(frames - real) * kAudioFrameBytes);
  s->framesRemaining -= real;
  if (!s->reverse) s->sourceFrame += real;
  return 0;
}

static bool Playable(const SourceStream* s) {
  uint32_t size = PlayableFrameBytes(s->format);
  return size != 0 && size == s->bytesPerFrame;
}

// ---- Frame readers ----------------------------------------------------------

int ReadOverlapFrames(int track, int frames) {
  if (!ValidTrack(track)) return -1;
  if (frames <= 0) return 0;
  TrackStream* ts = &TrackStreams[track];
  SourceStream* o = &ts->overlap;
  if (!Playable(o)) return -1;
  uint32_t n = (uint32_t)frames < kSourceScratchFrames ? (uint32_t)frames : kSourceScratchFrames;
  RateConverterState* c = &o->converter;
  AttachScratch(c, OverlapWork, OverlapAside);
  const bool converting = c->ratio != 0;
  uint32_t produced = 0;
  int idle = 0;
  while (produced < n) {
    uint32_t want = n - produced, input = want;
    if (converting) {
      // Pieces small enough that their input fits the scratch buffers.
      uint32_t target = want;
      input = RateConverterInputFrames(c, target);
      while (input > kSourceScratchFrames && target > 1) {
        target /= 2;
        input = RateConverterInputFrames(c, target);
      }
      if (input > kSourceScratchFrames) input = kSourceScratchFrames;
    }
    if (ReadAndConvert(o, input, OverlapWork) != 0) return -1;
    uint32_t made = input;
    if (converting) {
      c->inputBytes = input * kAudioFrameBytes;
      RunRateConverter(c);
      made = c->outputBytes / kAudioFrameBytes;
    }
    if (made > want) made = want;
    memcpy(OverlapResult + produced, OverlapWork, (size_t)made * kAudioFrameBytes);
    produced += made;
    if (made == 0 && ++idle > 4) {
      // Cannot happen with a sane converter state; the rest is silence.
      memset(OverlapResult + produced, 0, (size_t)(n - produced) * kAudioFrameBytes);
      produced = n;
    }
  }
  ApplyFadeIn(OverlapResult, produced, ts->overlapPosition, &o->fadeIn);
  ApplyFadeOut(OverlapResult, produced, ts->overlapPosition, &o->fadeOut);
  ts->overlapPosition += produced;
  return (int)produced;
}

// True when `count` frames from stream position `at` go from the file into
// the ring unchanged but for the conversion: no SoftEdge ramp and no
// crossfade reaches them, and the ring has room for them all.
static bool ReadsStraightIntoRing(const TrackStream* ts, SamplePosition at, uint32_t count) {
  const SourceStream* s = &ts->main;
  const uint64_t end = (uint64_t)at + count;
  if (!ts->ring) return false;
  if (s->fadeIn.active && (uint64_t)s->fadeIn.start < end) return false;
  if (s->fadeOut.active && (uint64_t)s->fadeOut.start < end) return false;
  if (ts->overlapActive && (uint64_t)ts->overlapStart < end) return false;
  return count <= kSourceRingFrames - 1 - TrackRingFillBytes(ts) / kAudioFrameBytes;
}

bool SourceFramesGoStraightIntoRing(int track, uint32_t frames) {
  if (!ValidTrack(track)) return false;
  const TrackStream* ts = &TrackStreams[track];
  return Playable(&ts->main) && ts->main.converter.ratio == 0 && ReadsStraightIntoRing(ts, ts->streamPosition, frames);
}

int ReadSourceFrames(int track, int frames) {
  if (!ValidTrack(track)) return -1;
  if (frames <= 0) return 0;
  TrackStream* ts = &TrackStreams[track];
  SourceStream* s = &ts->main;
  if (!Playable(s)) return -1;
  RateConverterState* c = &s->converter;
  AttachScratch(c, MainFrames, MainAside);
  const bool converting = c->ratio != 0;

  uint32_t count = (uint32_t)frames;
  if (converting && c->lastChunk) {
    // The entry's end: what the converter needs for the frames it owes, and
    // never less than what is asked of the window.
    uint32_t needed = RateConverterInputFrames(c, c->framesOwed);
    int64_t asked = s->framesRemaining < (int64_t)count ? s->framesRemaining : count;
    count = (int64_t)needed > asked ? needed : (uint32_t)(asked > 0 ? asked : 0);
    if (count == 0) return 0;
  }
  if (count > kSourceScratchFrames) count = kSourceScratchFrames;
  if (converting) {
    // The converted block must fit the buffer too (only very low ratios,
    // which the set-up refuses for runs, come near it).
    uint64_t outputs = (uint64_t)count * kRatioUnity / c->ratio + 4;
    if (outputs > kSourceScratchFrames) count = (uint32_t)((uint64_t)(kSourceScratchFrames - 4) * c->ratio / kRatioUnity);
    if (count == 0) return 0;
  }
  const SamplePosition at = ts->streamPosition;
  if (!converting && ReadsStraightIntoRing(ts, at, count)) {
    // Nothing to do to the frames between the file and the ring: they are
    // converted in place there (in two pieces where the ring wraps).
    const uint32_t w = ts->writeOffset.load() / kAudioFrameBytes;
    const uint32_t first = kSourceRingFrames - w < count ? kSourceRingFrames - w : count;
    if (ReadAndConvert(s, first, ts->ring + w) != 0) return -1;
    if (count > first && ReadAndConvert(s, count - first, ts->ring) != 0) return -1;
    ts->writeOffset.store(((w + count) % kSourceRingFrames) * kAudioFrameBytes);
    ts->streamPosition = at + count;
    return (int)count;
  }
  if (ReadAndConvert(s, count, MainFrames) != 0) return -1;
  uint32_t made = count;
  if (converting) {
    c->inputBytes = count * kAudioFrameBytes;
    RunRateConverter(c);
    made = c->outputBytes / kAudioFrameBytes;
  }
  ApplyFadeIn(MainFrames, made, at, &s->fadeIn);
  ApplyFadeOut(MainFrames, made, at, &s->fadeOut);
  if (ts->overlapActive && (uint64_t)ts->overlapStart < (uint64_t)at + made) {
    uint32_t first = ts->overlapStart > at ? ts->overlapStart - at : 0;
    int got = ReadOverlapFrames(track, (int)(made - first));
    if (got < 0) return -1;
    AddAudioFrames(MainFrames + first, OverlapResult, (uint32_t)got < made - first ? (uint32_t)got : made - first);
  }
  made = AppendToSourceRing(ts, MainFrames, made);
  ts->streamPosition = at + made;
  return (int)made;
}
