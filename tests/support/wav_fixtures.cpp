// WAV fixture maker (see wav_fixtures.h).
#include "tests/support/wav_fixtures.h"
#include "tests/support/test_paths.h"

// Builds a WAV file in memory from the inside out: the format code gives the sample shape, the
// samples are packed low byte first, and the fmt chunk, data chunk and RIFF header are wrapped
// round them. The override fields change only what the header says, never the sample bytes, so a
// fixture can contradict its own contents. The square-wave and slice makers only prepare fixtures
// for this.
void WavFormatShape(int code, int* bits, int* channels, int* sampleBytes) {
  static const int kBits[12] = {8, 8, 16, 16, 20, 20, 24, 24, 20, 20, 24, 24};
  static const int kBytes[12] = {1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4};
  // A code outside 1-12 is treated as 3, 16-bit stereo. Odd codes are stereo and even ones mono.
  int i = code >= 1 && code <= 12 ? code - 1 : 2;
  *bits = kBits[i];
  *channels = i % 2 == 0 ? 2 : 1;
  *sampleBytes = kBytes[i];
}

static void Put16(std::string& s, uint32_t v) { s += char(v & 0xFF); s += char((v >> 8) & 0xFF); }
static void Put32(std::string& s, uint32_t v) { Put16(s, v & 0xFFFF); Put16(s, v >> 16); }

std::string MakeChunk(const char* tag, const std::string& payload) {
  std::string s(tag, 4);
  Put32(s, static_cast<uint32_t>(payload.size()));
  s += payload;
  // The pad byte is not counted in the length: a 5-byte payload says 5 but takes 14 bytes with its
  // header.
  if (payload.size() % 2) s += '\0';
  return s;
}

int32_t RampSample(int code, uint32_t i) {
  int bits, channels, bytes;
  WavFormatShape(code, &bits, &channels, &bytes);
  int32_t full = bytes == 1 ? 127 : bytes == 2 ? 32767 : bytes == 3 ? 0x7FFFFF : 0x7FFFFFFF;
  // The product wraps at 32 bits before the remainder: i = 1 leaves 1207, so v is 207 and a 16-bit
  // sample is 6782.
  int32_t v = static_cast<int32_t>((i * 2654435761u) % 2001u) - 1000;   // -1000..1000, scattered
  return static_cast<int32_t>(static_cast<int64_t>(v) * full / 1000);
}

std::string MakeWavBytes(const WavFixture& f) {
  int bits, channels, bytes;
  WavFormatShape(f.formatCode, &bits, &channels, &bytes);
  int blockAlign = bytes * channels;
  std::string data;
  uint32_t n = f.frames * channels;
  for (uint32_t i = 0; i < n; i++) {
    int32_t v = i < f.samples.size() ? f.samples[i] : RampSample(f.formatCode, i);
    uint32_t u = static_cast<uint32_t>(v);
    // 8-bit WAV samples are unsigned around 128, so -127 is stored as 1.
    if (bytes == 1) u = static_cast<uint32_t>(v + 128);
    for (int b = 0; b < bytes; b++) data += char((u >> (8 * b)) & 0xFF);
  }
  std::string fmt;
  Put16(fmt, f.formatTag);
  Put16(fmt, f.channelsOverride ? f.channelsOverride : channels);
  Put32(fmt, f.rate);
  Put32(fmt, f.rate * blockAlign);
  Put16(fmt, f.blockAlignOverride ? f.blockAlignOverride : blockAlign);
  Put16(fmt, f.bitsOverride ? f.bitsOverride : bits);
  while (fmt.size() < f.fmtChunkBytes) fmt += '\0';
  std::string body = "WAVE" + f.chunksBeforeFmt + MakeChunk("fmt ", fmt) + f.chunksBeforeData;
  body += "data";
  // Zero is a real override here; only a negative value means the true length.
  Put32(body, f.dataLengthOverride >= 0 ? static_cast<uint32_t>(f.dataLengthOverride) : static_cast<uint32_t>(data.size()));
  body += data;
  if (data.size() % 2) body += '\0';
  body += f.chunksAfterData;
  std::string file = "RIFF";
  Put32(file, static_cast<uint32_t>(body.size()));
  return file + body;
}

bool WriteWavFile(const std::string& path, const WavFixture& f) { return WriteWholeFile(path, MakeWavBytes(f)); }

namespace {
// A 16-bit stereo square wave of +-amplitude, halfWave frames a half-wave, the
// right side multiplied by rightSign.
WavFixture StereoSquare(uint32_t frames, int16_t amplitude, uint32_t halfWave, int rightSign) {
  WavFixture f;
  f.formatCode = 3;
  f.frames = frames;
  f.samples.reserve(size_t(frames) * 2);
  for (uint32_t i = 0; i < frames; i++) {
    const int32_t v = (i / halfWave) % 2 ? -amplitude : amplitude;
    f.samples.push_back(v);
    f.samples.push_back(rightSign * v);
  }
  return f;
}
}  // namespace

WavFixture SquareWav(uint32_t frames, int16_t amplitude) { return StereoSquare(frames, amplitude, 50, 1); }

WavFixture SquareFile(uint32_t frames, int16_t amplitude) { return StereoSquare(frames, amplitude, 32, -1); }

WavFixture StereoSliceOf(const WavFixture& f, uint32_t from, uint32_t to) {
  WavFixture s = f;
  s.frames = to - from;
  // Two values a frame: frames 10 to 20 copy values 20 to 39. Needs from <= to and samples
  // reaching frame to.
  s.samples.assign(f.samples.begin() + 2 * size_t(from), f.samples.begin() + 2 * size_t(to));
  return s;
}
