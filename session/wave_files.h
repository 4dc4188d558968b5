// WAV files and sample formats: the SampleFormatCode table, the tolerant
// header reader ParseWaveFileHeader, the 44-byte header writer, the header
// updater after audio was appended, and small file helpers.
// User-interface thread: the reader and the updater borrow the first large
// shared work buffer and must not overlap another user of it.
#pragma once
#include <windows.h>
#include <cstdint>
#include "session/session_records.h"
#include "shell/little_endian.h"

// One row of the sample-format table. Samples are little-endian two's
// complement; a stereo frame holds left, then right.
struct SampleFormatLayout {
  int bits;                 // 8, 16, 20, 24 (also for the unpacked codes)
  int channels;             // 1 or 2
  int sampleBytes;          // 1, 2, 3 (packed) or 4 (unpacked)
  int frameBytes;
  const char* shortName;    // for file names
  const char* displayName;
};
// The layout of codes 1-12, or null.
const SampleFormatLayout* GetSampleFormatLayout(SampleFormatCode code);
// The layout of a format the program plays and draws (codes 3-12), or null:
// 8-bit files are listed but neither played nor drawn.
const SampleFormatLayout* GetPlayableSampleFormat(SampleFormatCode code);

constexpr uint32_t kWaveParseBytes = 262144;      // bytes of the file the reader looks at
constexpr uint32_t kWaveScanBudget = 261144;      // byte positions both tag searches share
constexpr uint32_t kWaveUpdateBytes = 65536;
constexpr uint32_t kWaveUpdateScan = 19000;
constexpr uint32_t kWaveHeaderBytes = 44;

// Parses the header through info->handle (open, or -3). The outcome is in
// info->dataOffset: positive usable, 0 unrecognised header, -1 unsupported
// or unreadable. The file position is left undefined.
void ParseWaveFileHeader(WaveFileInfo* info);
// The header of the file at path, opened read-only, parsed and closed: info
// holds the path and the parse (handle -3, table index -3). False when the
// file cannot be opened.
bool ReadWaveFileHeaderAt(const char* path, WaveFileInfo* info);
// Writes the 44-byte header for info's format code (outside 1-12: code 3)
// and rate at the file start; sets data offset 44, size 44, data bytes 0,
// bits, channels and bytes per frame. 0 written; 1 when the header could not
// be written whole (the caller stops: the file has no usable header).
int WriteWaveHeader(WaveFileInfo* info);
// Sets the RIFF and "data" lengths from the file's size. 0 done; 1 after
// "Trouble Updating File Header!" (nothing written); 2 when the lengths
// could not be written back (no message: the caller reports it).
int UpdateWaveHeader(HANDLE file);
void GetSampleFormatName(SampleFormatCode code, char* out, int shortForm);   // out >= 16 bytes
SampleFormatCode GetSampleFormatCode(int bits, int isMono, int packing);     // packing 2 = packed
int GetFileSize64(HANDLE file, uint32_t* low, uint32_t* high);   // 0, or 1 when unreadable
int SeekFileStart(HANDLE file);                                  // 0, or 1 on failure
int SeekFileEnd(HANDLE file, uint32_t* sizeLow);                 // 0, or 1; sizeLow may be null

// The shared work buffer the session's file code borrows (2,097,152 bytes).
uint8_t* SessionWorkBuffer();

