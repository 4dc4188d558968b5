// Benchmark of the sample-rate converter (not a test): converts 10 s of a
// stereo 1 kHz tone from 44.1 kHz to 48 kHz (and 96 kHz to 48 kHz) at every
// quality of both kinds and prints the speed as a multiple of real time for
// one stream, and the residual below the tone.
//   rate_converter_bench.exe
// The converter's sources are compiled in, with the two shell globals and the
// engine's running test that they read (no run: tables change at once).
#include "engine/rate_converter.cpp"
#include <windows.h>
#include <cstdio>
#include <vector>

ShellState Shell;
bool EngineRuns() { return false; }
WorkingSettings Working;

static double Seconds() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return (double)c.QuadPart / f.QuadPart;
}

static double ResidualDb(const std::vector<AudioFrame>& v, double frequency, uint32_t rate) {
  // Projection on cos and sin over whole periods away from the ends.
  size_t from = 1000, period = (size_t)(rate / frequency + 0.5), count = (v.size() - 2000) / period * period;
  double c = 0, s = 0;
  for (size_t i = from; i < from + count; i++) {
    double w = 2 * kPi * frequency * i / rate;
    c += v[i].left * cos(w);
    s += v[i].left * sin(w);
  }
  c *= 2.0 / count;
  s *= 2.0 / count;
  double e = 0;
  for (size_t i = from; i < from + count; i++) {
    double w = 2 * kPi * frequency * i / rate;
    double d = v[i].left - (c * cos(w) + s * sin(w));
    e += d * d;
  }
  double amplitude = sqrt(c * c + s * s);
  return 20 * log10(sqrt(e / count) / (amplitude / sqrt(2.0)));
}

int main() {
  const uint32_t block = 8192;
  std::vector<AudioFrame> buffer(1 << 16), aside((1 << 16) + 2);
  const uint32_t pairs[2][2] = {{44100, 48000}, {96000, 48000}};
  printf("kind      quality  rates          x real time  residual dB\n");
  for (int kind = 0; kind < 2; kind++)
    for (int q = 0; q < kRateQualityCount; q++)
      for (const auto& pr : pairs) {
        uint32_t in = pr[0], out = pr[1], frames = in * 10;
        std::vector<AudioFrame> tone(frames);
        for (uint32_t i = 0; i < frames; i++) tone[i].left = tone[i].right = (int32_t)(0x400000 * sin(2 * kPi * 1000.0 * i / in));
        SetRateConversionQuality(kind, q);
        RateConverterState s;
        memset(&s, 0, sizeof s);
        s.buffer = buffer.data();
        s.bufferFrames = (uint32_t)buffer.size();
        s.aside = aside.data();
        s.asideFrames = (uint32_t)aside.size();
        ResetRateConverter(&s);
        s.ratio = kind == 0 ? (uint32_t)((uint64_t)in * kRatioUnity / out) : (uint32_t)((uint64_t)in * kRatioUnity / out);
        double t0 = Seconds();
        InitRateConverter(&s, in, out, kind);
        double t1 = Seconds();
        std::vector<AudioFrame> result;
        result.reserve((size_t)frames * out / in + 1000);
        for (uint32_t at = 0; at < frames; at += block) {
          uint32_t n = frames - at < block ? frames - at : block;
          memcpy(buffer.data(), tone.data() + at, (size_t)n * 8);
          s.inputBytes = n * 8;
          RunRateConverter(&s);
          result.insert(result.end(), buffer.begin(), buffer.begin() + s.outputBytes / 8);
        }
        double t2 = Seconds();
        printf("%-9s %d (h %2d)  %6u>%-6u  %10.1f  %8.1f   (set-up %.1f ms)\n", kind ? "BuildMix" : "RealTime", q, s.h, in, out,
               10.0 / (t2 - t1), ResidualDb(result, 1000, out), (t1 - t0) * 1000);
      }
  FreeAllRateConverterTables();
  return 0;
}
