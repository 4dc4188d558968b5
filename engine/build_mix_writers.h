// The Build Mix sample and PeakData writers: each offline render hands every
// used output slot its block of AudioBlock frames (24-bit scale); the sample
// writer converts them to the slot file's SampleFormatCode (3-12) and appends
// them to the WAV data, the peak writer keeps the PeakData file beside it up
// to date in the same pass (one peak frame per 256 audio frames, the period
// carried from call to call).
//
// Threads: the user-interface thread that runs the render (Build Mix).
#pragma once
#include <windows.h>
#include <cstdint>
#include "engine/audio_block.h"

constexpr int kMixWriterSlots = 8;
constexpr uint32_t kMixPeakFlushBytes = 0xE000;   // the peak buffer is written at this fill

// One output slot's files and its running peak period.
struct MixWriterSlot {
  HANDLE wavFile;               // the WAV file, positioned at the end of its data
  HANDLE peakFile;              // its PeakData file, positioned at its end
  int32_t formatCode;           // SampleFormatCode 3-12
  uint32_t peakFill;            // bytes in peakBuffer
  uint32_t maxLeft, maxRight;   // largest magnitudes of the current period
  uint32_t framesToGo;          // frames still missing in the period (256 after a reset)
  uint8_t peakBuffer[kMixPeakFlushBytes + 16];
};
extern MixWriterSlot MixWriterSlots[kMixWriterSlots];

// Before a render: the period counter 256, maxima and fill 0.
void ResetMixPeakState(int slot);
// WriteMixPeakData with the same arguments, then the bytes / 8 frames
// converted and appended to the WAV file: the byte count written, or -1 when
// a write failed or the code is not 3-12 (nothing written then).
int WriteMixSamples(int slot, const AudioFrame* frames, uint32_t bytes, int final);
// Folds the frames into the slot's running period; every 256th frame appends
// one peak frame; the buffer is written when final is 1 or it holds 0xE000
// bytes or more. -1 when that write failed or the code is not 3-12, else 0.
int WriteMixPeakData(int slot, const AudioFrame* frames, uint32_t bytes, int final);
// Converts frames to the code's file layout into out (frame bytes x frames);
// the bytes written, 0 for a code outside 3-12. Shared with the track export.
uint32_t ConvertMixFrames(int formatCode, const AudioFrame* frames, uint32_t count, uint8_t* out);
// The file write of the writers and the track export (WriteFile; tests make it fail).
extern BOOL (*MixFileWrite)(HANDLE file, const void* data, DWORD bytes, DWORD* written);
// Bytes per frame of a writable code (3-12), else 0.
uint32_t MixFrameBytes(int formatCode);
