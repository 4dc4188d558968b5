// The Build Mix sample and PeakData writers: each offline render hands every
// used output slot its block of AudioBlock frames (24-bit scale); the sample
// writer converts them to the slot file's SampleFormatCode (3-12) and appends
// them to the WAV data, and the peaks of the samples as written go to the
// PeakData file beside it in the same pass through the PeakData accumulator
// every writer of PeakData uses: one peak frame per 256 frames of the file,
// counted from its first frame also when a build appends to it.
//
// Threads: the user-interface thread that runs the render (Build Mix).
#pragma once
#include <windows.h>
#include <cstdint>
#include "engine/audio_block.h"
#include "session/peak_data.h"

constexpr int kMixWriterSlots = 8;

// One output slot's files and its running peak period.
struct MixWriterSlot {
  HANDLE wavFile;               // the WAV file, positioned at the end of its data
  HANDLE peakFile;              // its PeakData file, positioned at its end
  int32_t formatCode;           // SampleFormatCode 3-12
  PeakAccumulator peaks;        // the current peak period and the peak frames not yet written
};
extern MixWriterSlot MixWriterSlots[kMixWriterSlots];

// Before a render: the slot's peak period starts where the file's next
// 256-frame block does (framesInFile frames are in the file already when
// appending, 0 for a new file), with nothing in the peak buffer.
void ResetMixPeakState(int slot, uint32_t framesInFile);
// The bytes / 8 frames converted and appended to the WAV file, their peaks
// folded into the slot's PeakData (WriteMixPeakData): the byte count written,
// or -1 when a write failed or the code is not 3-12 (nothing written then).
int WriteMixSamples(int slot, const AudioFrame* frames, uint32_t bytes, int final);
// Folds samples in the slot file's layout into its running period; every
// 256th frame appends one peak frame; the buffer is written when final is 1
// or it holds 0xE000 bytes or more. -1 when that write failed or the code is
// not 3-12, else 0.
int WriteMixPeakData(int slot, const uint8_t* samples, uint32_t bytes, int final);
// Converts frames to the code's file layout into out (frame bytes x frames);
// the bytes written, 0 for a code outside 3-12. Shared with the track export.
uint32_t ConvertMixFrames(int formatCode, const AudioFrame* frames, uint32_t count, uint8_t* out);
// The file write of the writers and the track export (WriteFile; tests make it fail).
extern BOOL (*MixFileWrite)(HANDLE file, const void* data, DWORD bytes, DWORD* written);
