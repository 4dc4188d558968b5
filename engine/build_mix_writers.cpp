// Build Mix sample and PeakData writers (see build_mix_writers.h).
//
// File layouts written per frame, from AudioBlock samples L and R (24-bit
// scale, arithmetic shifts):
//   code 3      L >> 8, R >> 8 as 16-bit                         4 bytes
//   code 4      ((L >> 1) + (R >> 1), held to 24 bits) >> 8      2 bytes
//   codes 5, 7  L, R as 3 little-endian bytes each               6 bytes
//   codes 6, 8  (L >> 1) + (R >> 1) as 3 bytes                   3 bytes
//   codes 9, 11 L, R as 32-bit words                             8 bytes
//   codes 10,12 (L >> 1) + (R >> 1) as a 32-bit word             4 bytes
// A peak frame has the layout of one audio frame of the code: the largest
// magnitude of the left and of the right side over 256 frames (mono codes:
// of either side), stored as a sample of the code would be and held to the
// code's largest positive value (a full-scale negative sample has no
// positive twin).
#include "engine/build_mix_writers.h"
#include <cstring>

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
bool MonoCode(int code) { return code == 4 || code == 6 || code == 8 || code == 10 || code == 12; }

int32_t MonoOf(const AudioFrame& f) {
  int32_t m = (f.left >> 1) + (f.right >> 1);
  return m;
}

int32_t Hold24(int32_t x) { return x > 0x7FFFFF ? 0x7FFFFF : x < -0x800000 ? -0x800000 : x; }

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

uint32_t Magnitude(int32_t x) { return x < 0 ? 0u - (uint32_t)x : (uint32_t)x; }

// One peak value in the code's sample form, held to its largest positive value.
void PutPeak(uint8_t*& p, int code, uint32_t magnitude) {
  if (code == 3 || code == 4) {
    uint32_t v = magnitude >> 8;
    Put16(p, (int32_t)(v > 0x7FFF ? 0x7FFF : v));
  } else if (code <= 8) {
    Put24(p, (int32_t)(magnitude > 0x7FFFFF ? 0x7FFFFF : magnitude));
  } else {
    Put32(p, (int32_t)(magnitude > 0x7FFFFFFF ? 0x7FFFFFFF : magnitude));
  }
}

bool WriteAll(HANDLE file, const void* data, uint32_t bytes) {
  DWORD done = 0;
  return file && file != INVALID_HANDLE_VALUE && MixFileWrite(file, data, bytes, &done) && done == bytes;
}

}  // namespace

uint32_t MixFrameBytes(int code) {
  switch (code) {
    case 3: case 10: case 12: return 4;
    case 4: return 2;
    case 5: case 7: return 6;
    case 6: case 8: return 3;
    case 9: case 11: return 8;
    default: return 0;
  }
}

uint32_t ConvertMixFrames(int code, const AudioFrame* f, uint32_t count, uint8_t* out) {
  uint8_t* p = out;
  switch (code) {
    case 3:
      for (uint32_t i = 0; i < count; i++) Put16(p, f[i].left >> 8), Put16(p, f[i].right >> 8);
      break;
    case 4:
      for (uint32_t i = 0; i < count; i++) Put16(p, Hold24(MonoOf(f[i])) >> 8);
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

void ResetMixPeakState(int slot) {
  if (slot < 0 || slot >= kMixWriterSlots) return;
  MixWriterSlot& s = MixWriterSlots[slot];
  s.framesToGo = 256;
  s.maxLeft = s.maxRight = 0;
  s.peakFill = 0;
}

int WriteMixPeakData(int slot, const AudioFrame* frames, uint32_t bytes, int final) {
  if (slot < 0 || slot >= kMixWriterSlots) return -1;
  MixWriterSlot& s = MixWriterSlots[slot];
  if (!Writable(s.formatCode)) return -1;
  const bool mono = MonoCode(s.formatCode);
  if (s.framesToGo == 0 || s.framesToGo > 256) s.framesToGo = 256;
  int result = 0;
  const uint32_t count = bytes / kAudioFrameBytes;
  for (uint32_t i = 0; i < count; i++) {
    uint32_t l = Magnitude(frames[i].left), r = Magnitude(frames[i].right);
    if (mono) {
      uint32_t m = l > r ? l : r;
      if (m > s.maxLeft) s.maxLeft = m;
    } else {
      if (l > s.maxLeft) s.maxLeft = l;
      if (r > s.maxRight) s.maxRight = r;
    }
    if (--s.framesToGo) continue;
    uint8_t* p = s.peakBuffer + s.peakFill;
    PutPeak(p, s.formatCode, s.maxLeft);
    if (!mono) PutPeak(p, s.formatCode, s.maxRight);
    s.peakFill = (uint32_t)(p - s.peakBuffer);
    s.maxLeft = s.maxRight = 0;
    s.framesToGo = 256;
    if (s.peakFill >= kMixPeakFlushBytes) {
      if (!WriteAll(s.peakFile, s.peakBuffer, s.peakFill)) result = -1;
      s.peakFill = 0;
    }
  }
  if (final && s.peakFill) {
    if (!WriteAll(s.peakFile, s.peakBuffer, s.peakFill)) result = -1;
    s.peakFill = 0;
  }
  return result;
}

int WriteMixSamples(int slot, const AudioFrame* frames, uint32_t bytes, int final) {
  if (slot < 0 || slot >= kMixWriterSlots) return -1;
  MixWriterSlot& s = MixWriterSlots[slot];
  if (!Writable(s.formatCode)) return -1;
  int result = WriteMixPeakData(slot, frames, bytes, final) < 0 ? -1 : 0;
  uint32_t count = bytes / kAudioFrameBytes, written = 0;
  for (uint32_t done = 0; done < count;) {
    uint32_t n = count - done < kConvertFrames ? count - done : kConvertFrames;
    uint32_t out = ConvertMixFrames(s.formatCode, frames + done, n, ConvertBuffer);
    if (!WriteAll(s.wavFile, ConvertBuffer, out)) return -1;
    written += out;
    done += n;
  }
  return result < 0 ? -1 : (int)written;
}
