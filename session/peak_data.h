// PeakData files: the waveform overview beside each sound file. One peak
// frame per 256 sample frames, laid out like one sample frame of the sound
// file's format and holding each channel's largest absolute sample. No
// header. The name is the sound file's path up to its last ".", the
// extension's first letter and "pd" (take.wav -> take.wpd); when it cannot
// be made there, the PeakData folder setting is used.
// User-interface thread (slot 0 and the build); the engine's writers use
// further accumulator slots on their own threads.
#pragma once
#include <windows.h>
#include <cstdint>
#include "session/session_records.h"

constexpr int kPeakSlots = 4;
constexpr uint32_t kPeakFrameSpan = 256;           // sample frames per peak frame
constexpr uint32_t kPeakFlushBytes = 0xE000;       // the output buffer is written at this fill
constexpr uint32_t kPeakBufferBytes = 0x10000;
constexpr uint32_t kPeakBuildBlockBytes = 0x30000;

struct PeakAccumulator {
  uint32_t framesToGo;          // frames left in the current block (256 after a reset)
  uint32_t max1, max2;          // largest absolute value so far, channel 1 and 2
  SampleFormatCode formatCode;
  HANDLE file;                  // output PeakData file
  uint32_t bytes;               // bytes in buffer
  uint8_t buffer[kPeakBufferBytes];
};
extern PeakAccumulator PeakSlots[kPeakSlots];

// Sets up a slot before the first call: framesAlready = frames already in
// the sound file when appending (0 for a new file).
void SetupPeakSlot(int slot, SampleFormatCode code, HANDLE file, uint32_t framesAlready);
// The same for an accumulator the caller owns.
void SetupPeakAccumulator(PeakAccumulator& a, SampleFormatCode code, HANDLE file, uint32_t framesAlready);
// -1 when the slot's format is not 3-12 or the write fails, else 0.
// Consumes whole frames; byteCount 0 only flushes.
int AccumulatePeaks(int slot, const uint8_t* buffer, uint32_t byteCount, int flush);
// The same for an accumulator the caller owns (the record meters' own).
int AccumulatePeaksInto(PeakAccumulator& a, const uint8_t* buffer, uint32_t byteCount, int flush);
// Builds the PeakData of the SoundFile view's file; the handle of the
// finished file opened for reading, or INVALID_HANDLE_VALUE. peakPath is
// changed in place when the file goes to the PeakData folder.
HANDLE BuildPeakDataFile(char* peakPath);
// Opens (or rebuilds) the PeakData of the SoundFile view's file into the
// view's state. 0, or 1 after "Trouble Building Peak Data File!".
int OpenPeakData(const char* soundPath, int rebuild);
