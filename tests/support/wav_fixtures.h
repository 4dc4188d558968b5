// WAV fixture maker for the tests: files of every sample format 1-12 with a
// known sample pattern, and the odd layouts real files have (extra chunks,
// long fmt chunks, a "data" tag inside another chunk, trailing chunks,
// lying chunk sizes).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct WavFixture {
  int formatCode = 3;             // 1-12
  uint32_t rate = 44100;
  uint32_t frames = 1000;
  std::vector<int32_t> samples;   // optional, interleaved, at the format's own scale; else a ramp
  std::string chunksBeforeFmt;    // raw chunk bytes placed after "WAVE"
  std::string chunksBeforeData;   // raw chunk bytes between fmt and data
  std::string chunksAfterData;
  uint32_t fmtChunkBytes = 16;    // 18 adds a cbSize word
  uint16_t formatTag = 1;
  int channelsOverride = 0;       // write this channel count instead
  int blockAlignOverride = 0;
  int bitsOverride = 0;
  int64_t dataLengthOverride = -1;   // what the "data" length word says
};

// The format's bits, channels and bytes per sample.
void WavFormatShape(int code, int* bits, int* channels, int* sampleBytes);
std::string MakeWavBytes(const WavFixture& f);
// A raw chunk: 4-character tag, length, payload (padded to even length).
std::string MakeChunk(const char* tag, const std::string& payload);
// The sample value MakeWavBytes writes at index i (interleaved) without samples given.
int32_t RampSample(int code, uint32_t i);
bool WriteWavFile(const std::string& path, const WavFixture& f);
// A 16-bit stereo square wave of 100-frame periods at the given amplitude
// (what lights a meter steadily during play).
WavFixture SquareWav(uint32_t frames, int16_t amplitude);
// A 16-bit stereo square wave of +-amplitude, 32 frames a half-wave, the right
// side inverted (what a compressor and an EQ of the mix tests work on).
WavFixture SquareFile(uint32_t frames, int16_t amplitude);
// The frames [from, to) of a stereo fixture with its samples given.
WavFixture StereoSliceOf(const WavFixture& f, uint32_t from, uint32_t to);
