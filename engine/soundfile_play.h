// SoundFile play: the open file of the SoundFile view played straight to one
// wave-out slot without the mix engine (EngineStates 40 from the cursor, 41
// the marked area, 42 its loop). The feeder (DiskIoThread, under
// SourceRefillLock) reads the file into the SoundFile play ring as AudioBlock
// frames; the device writer (MixEngineThread) moves them block by block into
// the slot's ring in the device's sample container. The ring has one writer
// (the feeder) and one reader (the device writer); each moves only its own
// offset, after the data.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "engine/audio_block.h"

constexpr uint32_t kSfPlayRingBytes = 0x200000;    // 262,144 frames
constexpr uint32_t kSfRefillLimitBytes = 0x100000;  // the feeder stays this far ahead
constexpr int32_t kSfFeedChunkFrames = 12288;

struct SoundFileReaderState {
  HANDLE handle;
  int32_t formatCode;
  int32_t bytesPerFrame;
  uint32_t dataOffset;
  uint32_t bytePosition;          // of the next read, from the start of the data
  uint32_t remainingFrames;
  uint32_t loopBegin, loopEnd;
  std::atomic<uint32_t> writeOffset;   // play ring, bytes: the feeder's
  std::atomic<uint32_t> readOffset;    // the device writer's
  std::atomic<int32_t> feederDone;
  std::atomic<int32_t> endReached;     // the device writer has passed the last data
  std::atomic<int32_t> readFailed;     // a read of the file failed during the run
};
extern SoundFileReaderState SoundFileReader;

// Stored frames of a sound file -> AudioBlock frames (24-bit scale). Returns
// false for a layout it does not know (8-bit and unknown codes).
bool ConvertStoredFrames(int formatCode, const uint8_t* raw, int32_t* out, int frames);
int StoredFrameBytes(int formatCode);   // 0 for an unknown code

// The reader over the view's open file, positioned at a frame.
void SetupSoundFileReader(uint32_t startFrame, uint32_t frames);
// The run's block size in frames and its device bytes per block; bits is
// the run's bit depth (the file's when playing, the SoundFile record bits
// when recording), which the caller sets before SetupSoundFileDeviceBuffers.
struct SoundFileRunSizes {
  uint32_t blockFrames, blockBytes, outBytes, inBytes;
  int32_t bits;
};
extern SoundFileRunSizes SoundFileRun;

// Frames in the SoundFile view's open file (0 without one).
uint32_t SoundFileFrames();

// Input monitoring of a SoundFile recording through the SoundFile view's
// output device (Tape Style protocols). The open sets the run's device
// buffers to the record run's block, opens the view's output device at the
// record rate and bits as the run's master output and sets the monitor flag:
// 0, or 1 after the message with nothing left open. The prefill starts the
// monitor at the recording's record ring (meter slot) and queues the output
// preload as MonitorInputToOutput passes; the close (after the devices
// stopped) closes the device and clears the flag.
int OpenSoundFileMonitorOutput(int rate, int bits);
void PrefillSoundFileMonitor(int meterSlot);
void CloseSoundFileMonitorOutput();
