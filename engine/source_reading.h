// Source reading: the frames of one track's streams into its source ring.
// Bytes come from the Region's RAM copy or from the sound file through the
// stream's block cache (whole read blocks at 64-kilobyte boundaries through
// the unbuffered handle), are converted to AudioBlock frames (backwards for
// reverse entries), rate-converted when the ratio is not 1, scaled by the
// SoftEdge ramps, summed with the overlap stream and appended to the ring.
//
// Threads: the disk thread inside RefillSourceRings (SourceRefillLock), or
// the user-interface thread during pre-fill, offline passes and zero-cross
// snapping; never two at once: the scratch buffers are shared by all tracks.
#pragma once
#include <windows.h>
#include <cstdint>
#include "engine/track_streams.h"

// The file calls of the readers, in one table so that tests can fail them.
struct SourceFileCalls {
  BOOL (WINAPI *setFilePointerEx)(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method);
  BOOL (WINAPI *readFile)(HANDLE file, LPVOID buffer, DWORD bytes, LPDWORD read, LPOVERLAPPED overlapped);
};
extern SourceFileCalls SourceFiles;

// Largest block the readers handle in one step (file frames in, engine frames
// out); a refill chunk converted at the lowest ratio the engine accepts fits.
constexpr uint32_t kSourceScratchFrames = kConverterInputLimitBytes / kAudioFrameBytes;   // 131072

// Reads `frames` file frames of the main stream (for an entry's last chunk
// with a converter, the frames the converter needs for what it still owes),
// converts them, applies the ramps and the overlap and appends the result to
// the ring. The frames appended, or -1 on a read failure or an unplayable
// format (nothing appended then). 0 frames asked gives 0.
int ReadSourceFrames(int track, int frames);
// Produces `frames` engine frames of the overlap stream into the overlap
// buffer (OverlapFrames()); the frames produced, or -1.
int ReadOverlapFrames(int track, int frames);
// The byte readers of the two streams (RAM copy or file): fill destination
// with the next `bytes` bytes of the stream (reverse: the bytes that end
// where reading stands, in file order). The bytes, or -1.
int ReadStreamBytes(int track, uint8_t* destination, int bytes);
int ReadOverlapBytes(int track, uint8_t* destination, int bytes);
// The file readers with the block cache.
int ReadFileBlockCached(int track, uint8_t* destination, int bytes);
int ReadOverlapFileBlockCached(int track, uint8_t* destination, int bytes);

// True when the next `frames` frames of the main stream go from the file into
// the ring with nothing done to them but the conversion (no rate converter,
// no SoftEdge ramp or overlap reaches them, the ring has room): read in any
// pieces, they come out the same.
bool SourceFramesGoStraightIntoRing(int track, uint32_t frames);

// The overlap buffer that ReadOverlapFrames fills (kSourceScratchFrames frames).
AudioFrame* OverlapFrames();
// Appends frames (or silence when frames is null) to the track's ring at its
// write offset, wrapping at the ring's end. Returns the frames written: all
// of them unless the ring is full (which the refill thresholds never allow).
uint32_t AppendToSourceRing(TrackStream* ts, const AudioFrame* frames, uint32_t count);
