// The streaming state of the 24 input tracks during a run: one TrackStream
// per track, each with a main SourceStream (the MT entry being read) and an
// overlap SourceStream (the next entry, while it overlaps the current one),
// and the set-up that turns an MT entry into what those streams read: which
// file frames, in which direction, at which rate ratio, with which SoftEdge
// ramps and how much silence before them.
//
// Threads: the set-ups run on the disk thread inside RefillSourceRings
// (under SourceRefillLock), on the user-interface thread before the devices
// start (placement) or for zero-cross snapping with the engine idle, or
// under TrackProcessLock (relocation). The mix engine thread reads only a
// track's ring, its write offset and the flags noted below; it writes the
// read offset, the processed position and the finished flag.
//
// Time conversions (ratio = file frames per engine frame x 100,000,000):
//   n timeline frames cover n x ratio / 100,000,000 file frames (truncated);
//   f file frames last f x 100,000,000 / ratio timeline frames (truncated).
//
// SoftEdges are linear Q20 ramps centred on the entry's edge: a SoftEdge of
// n frames starts n frames before the edge, passes half gain (525337) at the
// edge and completes about n frames after it.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "engine/audio_block.h"
#include "engine/rate_converter.h"
#include "engine/sample_conversion.h"
#include "session/edl_tables.h"

// Ring and chunk sizes (bytes; every ring frame is an 8-byte AudioFrame).
constexpr uint32_t kSourceRingBytes = 0x200000;
constexpr uint32_t kSourceRingFrames = kSourceRingBytes / kAudioFrameBytes;
constexpr uint32_t kConverterInputLimitBytes = 0x100000;
constexpr uint32_t kRefillThresholdBytes = kSourceRingBytes - kConverterInputLimitBytes;
constexpr uint32_t kRefillChunkBytes = 0x18000;
constexpr uint32_t kRefillChunkFrames = kRefillChunkBytes / kAudioFrameBytes;   // 12288
constexpr uint32_t kUnderrunLimitBytes = 0x8000;                                // 4096 frames
constexpr uint32_t kSourceReadBlockBytes = 0x80000;                             // one file read
constexpr uint32_t kSourceReadAlignment = 0x10000;                              // file reads start here
constexpr int32_t kSoftEdgeHalfGain = 525337;                                   // just over half of unity
static_assert(kSourceRingBytes == kTrackSourceRingBytes, "the session allocates the rings this size");
static_assert(kSourceReadBlockBytes == kTrackReadBlockBytes, "the session allocates the read blocks this size");

// One stream of file frames: the entry it reads, where it is in the file or
// the Region's RAM copy, its rate converter and its SoftEdge ramps.
struct SourceStream {
  int32_t entry;                 // index of the MT entry in the track's list; -1 none
  int32_t region;                // its Region; -1 none
  HANDLE file;                   // the sound file's unbuffered stream handle; null when missing
  uint32_t dataOffset;           // byte offset of the sample data in the file
  int32_t format;                // SampleFormatCode
  uint32_t bytesPerFrame;
  uint32_t dataBytes;            // sample data bytes (no further than the file's end)
  uint32_t fileRate;
  int64_t sourceFrame;           // forward: the next file frame to read; reverse: the window's first frame
  int64_t framesRemaining;       // file frames of the window still to read
  const uint8_t* ramCopy;        // the Region's RAM audio (its first window frame), or null: the file
  int64_t ramFirstFrame;         // file frame of ramCopy[0]
  int64_t ramBytes;              // bytes of ramCopy
  int64_t ramPosition;           // byte position in ramCopy: forward the next byte, reverse the end of the unread part
  int64_t filePosition;          // relative to the data offset: forward the next byte, reverse the end of the unread part
  uint8_t* readBuffer;           // the block cache: one read block, page-aligned (the track's read block)
  uint32_t readBlockBytes;
  uint32_t bufferOffset;
  int32_t bufferUsedUp;
  int32_t reverse;               // 1 when the entry plays backwards
  uint32_t ratio;                // file frames per engine frame x 100,000,000
  RateConverterState converter;  // used when the ratio is not 100,000,000
  GainRamp fadeIn;               // start: a timeline position (main) or relative to the overlap's first frame
  GainRamp fadeOut;
};

// The streaming state of one input track.
struct TrackStream {
  SourceStream main;
  SourceStream overlap;
  SamplePosition streamPosition;       // timeline position of the next frame written into the ring
  SamplePosition startPosition;        // where the track was last placed (run start or relocation)
  uint32_t silenceBefore;              // frames of silence still owed before the current entry's audio
  SamplePosition audioStart;           // the current entry's audio, with its fade-in pre-roll
  SamplePosition audioEnd;             // ... and its fade-out post-roll
  SamplePosition previousAudioStart;   // P of the next set-up: 0 after a placement
  SamplePosition previousAudioEnd;     // F of the next set-up: the placement position after a placement
  int32_t nextEntry;                   // the entry after the current one; -1 when the list has ended
  int32_t overlapActive;               // the next entry is being read by the overlap stream
  SamplePosition overlapStart;         // from here the overlap stream's frames are added
  uint32_t overlapPosition;            // frames produced so far by the overlap stream
  uint32_t chunkFramesDue;             // an offline render's refill chunk made in pieces: the frames still to come
  std::atomic<int32_t> sourceAtEnd;    // the entry list has been read to its end (refill)
  std::atomic<int32_t> finished;       // the mix has consumed the last frames (play-track stage)
  AudioFrame* ring;                    // the track's source ring (kSourceRingFrames frames), null until bound
  std::atomic<uint32_t> readOffset;    // bytes; written by the mix
  std::atomic<uint32_t> writeOffset;   // bytes; written here
  std::atomic<int32_t> relocateRequest;     // set by entry edits during a run
  std::atomic<uint32_t> processedPosition;  // how far the mix has consumed the ring
};
extern TrackStream TrackStreams[kInputTracks];

// Prepares the main stream of the track for the entry (and, through
// SetupOverlapStream, the overlap stream for the entry after it). P and F are
// the stream's previousAudioStart and previousAudioEnd; afterwards they hold
// this entry's audio start and end for the next set-up. An entry with
// nothing left to play after F is passed over for the next one. Caller holds
// SourceRefillLock or runs with the engine idle; takes EdlLock itself.
void SetupTrackStream(int track, int entry);
// Decides whether the next entry overlaps the current one and, if so,
// prepares the overlap stream. Same rules as SetupTrackStream.
void SetupOverlapStream(int track, int nextEntry);
// Prepares the main stream for the entry, offset timeline frames after its
// start, without SoftEdges and overlap (zero-cross snapping). 1 when the
// entry's file is missing, its ratio is out of the converter's range or the
// offset lies beyond the entry's end, else 0.
int SetupTrackStreamAt(int track, int entry, uint32_t offset);

// Points the stream at the track's session buffers (ring, read blocks);
// 1 when the track has none. Set-ups call it themselves.
int BindTrackStreamBuffers(int track);
// Clears a track's stream for a placement (positions and flags 0, no
// entry, overlap off); the ring offsets are left to the caller.
void ClearTrackStream(int track);
// The streams that read a RAM copy lying in [first, end) go on reading the
// sound file from the same frame, so that the copy can be freed. Caller
// holds SourceRefillLock: no refill round and no set-up is halfway.
void MoveStreamsOffRamCopy(const uint8_t* first, const uint8_t* end);
// Ring fill in bytes: (write offset - read offset) modulo the ring size.
uint32_t TrackRingFillBytes(const TrackStream* ts);

// file frames per engine frame x 100,000,000 for a file rate, the engine rate
// and a vari-speed factor (-1 none); 0 when it cannot be formed.
uint64_t StreamRatio(uint32_t fileRate, uint32_t engineRate, int32_t variSpeed);
// Whether every entry of the run's play tracks that ends after `from` has a
// ratio the converter takes (ConverterRatioInRange at the engine rate): a
// run checks it before it sets up any stream. Takes EdlLock itself.
bool PlayTrackRatiosInRange(SamplePosition from);
// The SoftEdge ramp law for a ramp of length frames: the gain changes by
// *delta once every *step frames.
void SoftEdgeRampLaw(int64_t length, int32_t* step, int32_t* delta);
