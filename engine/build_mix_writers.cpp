// Build Mix sample and PeakData writers (see build_mix_writers.h).
//
// File layouts written per frame, from AudioBlock samples L and R (24-bit
// scale, arithmetic shifts; a value past the width keeps its low bits, as
// the device conversion without soft clipping does, for mono and stereo alike):
//   code 3      L >> 8, R >> 8 as 16-bit                         4 bytes
//   code 4      ((L >> 1) + (R >> 1)) >> 8 as 16-bit             2 bytes
//   codes 5, 7  L, R as 3 little-endian bytes each               6 bytes
//   codes 6, 8  (L >> 1) + (R >> 1) as 3 bytes                   3 bytes
//   codes 9, 11 L, R as 32-bit words                             8 bytes
//   codes 10,12 (L >> 1) + (R >> 1) as a 32-bit word             4 bytes
// A peak frame has the layout of one audio frame of the code: the largest
// magnitude of each channel of the file over 256 frames (a mono file's one
// channel is the written average), as a PeakData rebuild of the file finds it.
#include "engine/build_mix_writers.h"
#include <cstring>
#include "engine/gain_kernels.h"

MixWriterSlot MixWriterSlots[kMixWriterSlots];

namespace {
BOOL RealWrite(HANDLE file, const void* data, DWORD bytes, DWORD* written) {
  return WriteFile(file, data, bytes, written, nullptr);
}
}  // namespace
BOOL (*MixFileWrite)(HANDLE, const void*, DWORD, DWORD*) = RealWrite;

namespace {

constexpr uint32_t kConvertFrames = 32768;
uint8_t ConvertBuffer[kConvertFrames * 8];

bool Writable(int code) { return code >= 3 && code <= 12; }
int32_t MonoOf(const AudioFrame& f) { return (f.left >> 1) + (f.right >> 1); }

void Put16(uint8_t*& p, int32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p += 2;
}
void Put24(uint8_t*& p, int32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p += 3;
}
void Put32(uint8_t*& p, int32_t v) {
  std::memcpy(p, &v, 4);
  p += 4;
}

bool WriteAll(HANDLE file, const void* data, uint32_t bytes) {
  DWORD done = 0;
  return file && file != INVALID_HANDLE_VALUE && MixFileWrite(file, data, bytes, &done) && done == bytes;
}

}  // namespace

uint32_t ConvertMixFrames(int code, const AudioFrame* f, uint32_t count, uint8_t* out) {
  uint8_t* p = out;
  switch (code) {
    case 3:   // the device conversion's narrowing without soft clipping
      NarrowSamplesTo16(reinterpret_cast<const int32_t*>(f), reinterpret_cast<int16_t*>(p), count * 2, false);
      p += (size_t)count * 4;
      break;
    case 4:
      for (uint32_t i = 0; i < count; i++) Put16(p, MonoOf(f[i]) >> 8);
      break;
    case 5: case 7:
      for (uint32_t i = 0; i < count; i++) Put24(p, f[i].left), Put24(p, f[i].right);
      break;
    case 6: case 8:
      for (uint32_t i = 0; i < count; i++) Put24(p, MonoOf(f[i]));
      break;
    case 9: case 11:
      std::memcpy(p, f, (size_t)count * 8);
      p += (size_t)count * 8;
      break;
    case 10: case 12:
      for (uint32_t i = 0; i < count; i++) Put32(p, MonoOf(f[i]));
      break;
    default:
      return 0;
  }
  return (uint32_t)(p - out);
}

void ResetMixPeakState(int slot, uint32_t framesInFile) {
  if (slot < 0 || slot >= kMixWriterSlots) return;
  MixWriterSlot& s = MixWriterSlots[slot];
  SetupPeakAccumulator(s.peaks, s.formatCode, s.peakFile, framesInFile);
}

int WriteMixPeakData(int slot, const uint8_t* samples, uint32_t bytes, int final) {
  if (slot < 0 || slot >= kMixWriterSlots) return -1;
  MixWriterSlot& s = MixWriterSlots[slot];
  if (!Writable(s.formatCode)) return -1;
  return AccumulatePeaksInto(s.peaks, samples, bytes, final) != 0 ? -1 : 0;
}

int WriteMixSamples(int slot, const AudioFrame* frames, uint32_t bytes, int final) {
  if (slot < 0 || slot >= kMixWriterSlots) return -1;
  MixWriterSlot& s = MixWriterSlots[slot];
  if (!Writable(s.formatCode)) return -1;
  int result = 0;
  const uint32_t count = bytes / kAudioFrameBytes;
  uint32_t written = 0, done = 0;
  do {
    const uint32_t n = count - done < kConvertFrames ? count - done : kConvertFrames;
    const uint32_t out = ConvertMixFrames(s.formatCode, frames + done, n, ConvertBuffer);
    done += n;
    // The peaks of what the file holds; the final call flushes them with its last piece.
    if (WriteMixPeakData(slot, ConvertBuffer, out, final && done == count) < 0) result = -1;
    if (out && !WriteAll(s.wavFile, ConvertBuffer, out)) return -1;
    written += out;
  } while (done < count);
  return result < 0 ? -1 : (int)written;
}
