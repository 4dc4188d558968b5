// The sample-rate converter: frequency, length and distortion of converted
// sines at every quality, pass-through at ratio 1, DC, full-scale limits,
// block-size independence, exact frame counts over long runs, and the
// quality setting's table handling.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "engine/rate_converter.h"
#include "engine/rate_helpers.h"
#include "engine/track_streams.h"
#include "engine/wave_devices.h"
#include "shell/shell_state.h"

static const double kPi = 3.14159265358979323846;

static std::vector<AudioFrame> Sine(uint32_t frames, double frequency, uint32_t rate, double amplitude) {
  std::vector<AudioFrame> v(frames);
  for (uint32_t i = 0; i < frames; i++) {
    double x = amplitude * sin(2 * kPi * frequency * i / rate);
    v[i].left = (int32_t)lround(x);
    v[i].right = (int32_t)lround(-x * 0.5);
  }
  return v;
}

// Least-squares fit of a + b cos + c sin at the frequency over [from, to) of
// one channel; returns the fitted amplitude and the residual's ratio to it in dB.
struct Fit {
  double amplitude, residualDb;
};
static Fit FitSine(const std::vector<AudioFrame>& v, size_t from, size_t to, double frequency, uint32_t rate, bool right = false) {
  double s[3][3] = {}, t[3] = {};
  for (size_t i = from; i < to; i++) {
    double w = 2 * kPi * frequency * i / rate;
    double f[3] = {1, cos(w), sin(w)};
    double y = right ? v[i].right : v[i].left;
    for (int a = 0; a < 3; a++) {
      t[a] += f[a] * y;
      for (int b = 0; b < 3; b++) s[a][b] += f[a] * f[b];
    }
  }
  // Solve by Gaussian elimination.
  for (int c = 0; c < 3; c++)
    for (int r = c + 1; r < 3; r++) {
      double m = s[r][c] / s[c][c];
      for (int k = c; k < 3; k++) s[r][k] -= m * s[c][k];
      t[r] -= m * t[c];
    }
  double x[3];
  for (int r = 2; r >= 0; r--) {
    double sum = t[r];
    for (int k = r + 1; k < 3; k++) sum -= s[r][k] * x[k];
    x[r] = sum / s[r][r];
  }
  double residual = 0;
  for (size_t i = from; i < to; i++) {
    double w = 2 * kPi * frequency * i / rate;
    double y = right ? v[i].right : v[i].left;
    double e = y - (x[0] + x[1] * cos(w) + x[2] * sin(w));
    residual += e * e;
  }
  double amplitude = sqrt(x[1] * x[1] + x[2] * x[2]);
  double rms = sqrt(residual / (to - from));
  return {amplitude, 20 * log10(rms / (amplitude / sqrt(2.0)) + 1e-30)};
}

// Runs a converter over the input in blocks. With outputsPerCall the caller
// asks for that many outputs each time (the real-time reader's way);
// otherwise each block of blockFrames is converted whole (Build Mix).
struct Conversion {
  std::vector<AudioFrame> output;
  uint64_t inputsUsed = 0;
  RateConverterState state;
};
static uint32_t RealTimeRatio(uint32_t in, uint32_t out) { return (uint32_t)((uint64_t)in * kRatioUnity / out); }

static void Convert(Conversion* c, const std::vector<AudioFrame>& input, uint32_t in, uint32_t out, int kind, uint32_t ratio,
                    uint32_t blockFrames, uint32_t outputsPerCall = 0) {
  const uint32_t capacity = 1 << 18;
  static std::vector<AudioFrame> buffer(capacity), aside(capacity + 2);
  RateConverterState* s = &c->state;
  memset(s, 0, sizeof *s);
  s->buffer = buffer.data();
  s->bufferFrames = capacity;
  s->aside = aside.data();
  s->asideFrames = capacity + 2;
  ResetRateConverter(s);
  s->ratio = ratio;
  InitRateConverter(s, in, out, kind);
  size_t at = 0;
  while (at < input.size()) {
    uint32_t n = blockFrames;
    if (outputsPerCall) {
      n = RateConverterInputFrames(s, outputsPerCall);
      if (at + n > input.size()) break;
    } else if (at + n > input.size()) {
      n = (uint32_t)(input.size() - at);
    }
    memcpy(buffer.data(), input.data() + at, (size_t)n * 8);
    at += n;
    s->inputBytes = n * 8;
    RunRateConverter(s);
    if (outputsPerCall) {
      EXPECT_EQ(s->outputBytes, outputsPerCall * 8) << "at input " << at;
    }
    c->output.insert(c->output.end(), buffer.begin(), buffer.begin() + s->outputBytes / 8);
  }
  c->inputsUsed = at;
}

class RateConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WaveRun.engineRunningCount = 0;
    savedQuality[0] = GetRateConversionQuality(0);
    savedQuality[1] = GetRateConversionQuality(1);
  }
  void TearDown() override {
    WaveRun.engineRunningCount = 0;
    SetRateConversionQuality(0, savedQuality[0]);
    SetRateConversionQuality(1, savedQuality[1]);
    FreeAllRateConverterTables();
  }
  int savedQuality[2];
};

// Least distortion (residual below the tone, dB) a 1 kHz tone keeps through
// 44100 -> 48000 at each quality item, per kind.
static const double kMinimumCleanDb[2][kRateQualityCount] = {
    {40, 70, 85, 95, 100},
    {40, 90, 95, 100, 100},
};

TEST_F(RateConverterTest, SineKeepsItsFrequencyLengthAndLevelAtEveryQuality) {
  const uint32_t in = 44100, out = 48000, frames = 44100;
  std::vector<AudioFrame> tone = Sine(frames, 1000, in, 0x400000);
  for (int kind = 0; kind < 2; kind++)
    for (int q = 0; q < kRateQualityCount; q++) {
      SetRateConversionQuality(kind, q);
      Conversion c;
      uint32_t ratio = kind == 0 ? RealTimeRatio(in, out) : ScaleRounded(kRatioUnity, out, in);
      Convert(&c, tone, in, out, kind, ratio, 4096);
      double expected = (double)frames * out / in;
      int32_t h = RateQualityFilterLength[kind][q];
      EXPECT_NEAR((double)c.output.size(), expected, h + 2) << kind << " " << q;
      Fit f = FitSine(c.output, 200, c.output.size() - 200, 1000, out);
      EXPECT_NEAR(f.amplitude, 0x400000, 0x400000 * 0.002) << kind << " " << q;
      EXPECT_LT(f.residualDb, -kMinimumCleanDb[kind][q]) << kind << " " << q;
      Fit r = FitSine(c.output, 200, c.output.size() - 200, 1000, out, true);
      EXPECT_NEAR(r.amplitude, 0x200000, 0x200000 * 0.002) << kind << " " << q;
    }
}

TEST_F(RateConverterTest, DownSamplingTwiceFiltersWhatWouldAlias) {
  // 96 kHz read at twice the speed: the anti-alias FIR (cutoff 0.24) runs, a
  // 1 kHz tone passes and a 30 kHz tone, which would fold to 18 kHz, is gone.
  const uint32_t in = 96000, out = 48000;
  SetRateConversionQuality(0, 4);
  Conversion probe;
  Convert(&probe, Sine(64, 1, in, 1), in, out, 0, RealTimeRatio(in, out), 64);
  EXPECT_EQ(probe.state.preFilterOn, 1);
  EXPECT_DOUBLE_EQ(probe.state.preFilterCutoff, 0.24);

  Conversion pass, stop;
  Convert(&pass, Sine(96000, 1000, in, 0x400000), in, out, 0, RealTimeRatio(in, out), 8192);
  Convert(&stop, Sine(96000, 30000, in, 0x400000), in, out, 0, RealTimeRatio(in, out), 8192);
  EXPECT_NEAR(pass.output.size(), 48000.0, 80);
  Fit f = FitSine(pass.output, 200, pass.output.size() - 200, 1000, out);
  EXPECT_NEAR(f.amplitude, 0x400000, 0x400000 * 0.005);
  EXPECT_LT(f.residualDb, -80);
  Fit alias = FitSine(stop.output, 200, stop.output.size() - 200, 18000, out);
  EXPECT_LT(alias.amplitude, 0x400000 * 0.001);   // below -60 dB

  // Linear ("Lowest") has no such filter: the fold-back is loud.
  SetRateConversionQuality(0, 0);
  Conversion linear;
  Convert(&linear, Sine(96000, 30000, in, 0x400000), in, out, 0, RealTimeRatio(in, out), 8192);
  EXPECT_GT(FitSine(linear.output, 200, linear.output.size() - 200, 18000, out).amplitude, 0x400000 * 0.5);
}

TEST_F(RateConverterTest, ASlowedEntryKeepsItsHighsAtEveryQuality) {
  // A 48 kHz file at vari-speed 0.5 in a 44.1 kHz session reads slower than
  // the output although the output rate is the lower one: no anti-alias
  // filter, and a 10 kHz tone of the file comes out at 5 kHz at full level.
  const uint32_t in = 48000, out = 44100;
  const uint32_t ratio = (uint32_t)StreamRatio(in, out, (int32_t)(kRatioUnity / 2));
  ASSERT_LT(ratio, kRatioUnity);
  const std::vector<AudioFrame> tone = Sine(48000, 10000, in, 0x400000);
  for (int q = 1; q < kRateQualityCount; q++) {
    SetRateConversionQuality(0, q);
    Conversion c;
    Convert(&c, tone, in, out, 0, ratio, 0, 1024);
    EXPECT_EQ(c.state.preFilterOn, 0) << q;
    ASSERT_GT(c.output.size(), 2000u) << q;
    Fit f = FitSine(c.output, 500, c.output.size() - 500, 5000, out);
    EXPECT_GT(20 * log10(f.amplitude / 0x400000), -0.5) << "quality " << q;
  }
}

TEST_F(RateConverterTest, RatioOnePassesThroughDelayedByTheFilter) {
  std::vector<AudioFrame> tone = Sine(20000, 440, 48000, 0x300000);
  SetRateConversionQuality(0, 0);
  Conversion linear;
  Convert(&linear, tone, 48000, 48000, 0, kRatioUnity, 1000);
  ASSERT_GE(linear.output.size(), tone.size() - 2);
  for (size_t i = 0; i < linear.output.size(); i++) {
    ASSERT_EQ(linear.output[i].left, tone[i].left) << i;
    ASSERT_EQ(linear.output[i].right, tone[i].right) << i;
  }
  for (int q = 1; q < kRateQualityCount; q++) {
    SetRateConversionQuality(0, q);
    Conversion c;
    Convert(&c, tone, 48000, 48000, 0, kRatioUnity, 1000);
    EXPECT_NEAR((double)c.output.size(), tone.size() - (RateQualityFilterLength[0][q] + 1) / 2, 1) << q;
    // The output is the input delayed by a fraction of a frame: find it.
    double bestDelay = 0, bestError = 1e300;
    for (double d = -2; d <= 2; d += 0.01) {
      double e = 0;
      for (size_t i = 500; i < 2000; i++) {
        double want = 0x300000 * sin(2 * kPi * 440 * (i - d) / 48000);
        e += (c.output[i].left - want) * (c.output[i].left - want);
      }
      if (e < bestError) bestError = e, bestDelay = d;
    }
    EXPECT_GE(bestDelay, 0.0) << q;
    EXPECT_LE(bestDelay, 1.0) << q;
    Fit f = FitSine(c.output, 500, c.output.size() - 100, 440, 48000);
    EXPECT_NEAR(f.amplitude, 0x300000, 0x300000 * 0.001) << q;
    EXPECT_LT(f.residualDb, -90) << q;
  }
}

TEST_F(RateConverterTest, DcStaysDcAndFullScaleNeverOverflows) {
  for (int kind = 0; kind < 2; kind++)
    for (int q = 0; q < kRateQualityCount; q++) {
      SetRateConversionQuality(kind, q);
      for (uint32_t out : {32000u, 48000u, 96000u}) {
        const uint32_t in = 44100;
        uint32_t ratio = kind == 0 ? RealTimeRatio(in, out) : ScaleRounded(kRatioUnity, out, in);
        std::vector<AudioFrame> dc(20000, AudioFrame{0x200000, -0x7FFFFF});
        Conversion c;
        Convert(&c, dc, in, out, kind, ratio, 3000);
        ASSERT_GT(c.output.size(), 1000u);
        for (size_t i = 200; i < c.output.size() - 200; i++) {
          ASSERT_NEAR(c.output[i].left, 0x200000, 0x200000 * 0.0005) << kind << " " << q << " " << out << " " << i;
          ASSERT_LE(c.output[i].right, -0x7FFFFF + 0x7FFFFF * 0.0005) << kind << " " << q << " " << out << " " << i;
        }
        // A full-scale square wave rings past full scale before the limit.
        std::vector<AudioFrame> square(20000);
        for (size_t i = 0; i < square.size(); i++) {
          int32_t v = (i / 37) % 2 ? kAudioFullScale : -kAudioFullScale;
          square[i] = AudioFrame{v, -v};
        }
        Conversion sq;
        Convert(&sq, square, in, out, kind, ratio, 3000);
        int32_t most = 0;
        for (const AudioFrame& f : sq.output) {
          ASSERT_LE(f.left, kAudioFullScale);
          ASSERT_GE(f.left, -kAudioFullScale);
          ASSERT_LE(f.right, kAudioFullScale);
          ASSERT_GE(f.right, -kAudioFullScale);
          most = std::max(most, f.left);
        }
        EXPECT_GT(most, kAudioFullScale * 0.99);
      }
    }
}

TEST_F(RateConverterTest, BlockSizeDoesNotChangeTheOutput) {
  // One block or many, all input or a set number of outputs per call: the
  // history, carry, phase and delays run on across calls.
  const uint32_t in = 44100, out = 48000;
  std::vector<AudioFrame> tone = Sine(30000, 3000, in, 0x500000);
  for (int kind = 0; kind < 2; kind++)
    for (int q = 0; q < kRateQualityCount; q++) {
      SetRateConversionQuality(kind, q);
      for (uint32_t ratio : {RealTimeRatio(in, out), RealTimeRatio(in * 2, out)}) {
        if (kind == 1 && ratio != RealTimeRatio(in, out)) {
          continue;
        }
        uint32_t o = kind == 1 ? out : (uint32_t)((uint64_t)in * kRatioUnity / ratio);
        Conversion whole, pieces, asked;
        Convert(&whole, tone, in, o, kind, ratio, 30000);
        Convert(&pieces, tone, in, o, kind, ratio, 333);
        if (kind == 0) Convert(&asked, tone, in, o, kind, ratio, 0, 517);
        size_t n = std::min(whole.output.size(), pieces.output.size());
        EXPECT_GE(n + 2, whole.output.size()) << kind << " " << q;
        for (size_t i = 0; i < n; i++)
          ASSERT_TRUE(whole.output[i].left == pieces.output[i].left && whole.output[i].right == pieces.output[i].right)
              << kind << " " << q << " " << ratio << " frame " << i;
        if (kind == 0) {
          ASSERT_GT(asked.output.size() + 517, whole.output.size());
          for (size_t i = 0; i < asked.output.size() && i < whole.output.size(); i++)
            ASSERT_TRUE(whole.output[i].left == asked.output[i].left && whole.output[i].right == asked.output[i].right)
                << q << " " << ratio << " frame " << i;
        }
      }
    }
}

TEST_F(RateConverterTest, FrameCountsDoNotDriftOverLongRuns) {
  // About 95 s of 44.1 kHz audio played at 48 kHz: the outputs follow the
  // exact ratio, so a track read through the converter stays in time with
  // one that is not.
  const uint32_t in = 44100, out = 48000, frames = 4200000;
  std::vector<AudioFrame> silence(frames, AudioFrame{1000, 1000});
  for (int q : {0, 1}) {
    SetRateConversionQuality(0, q);
    Conversion c;
    uint32_t ratio = RealTimeRatio(in, out);   // 91875000 exactly
    Convert(&c, silence, in, out, 0, ratio, 8192);
    double exact = (double)c.inputsUsed * kRatioUnity / ratio;
    uint32_t delay = (RateQualityFilterLength[0][q] + 1) / 2;
    EXPECT_NEAR((double)c.output.size(), exact - delay, 2.0) << q;
    // Asking for outputs: the inputs used follow the ratio exactly.
    Conversion asked;
    Convert(&asked, silence, in, out, 0, ratio, 0, 8192);
    double inputsForOutputs = (double)asked.output.size() * ratio / kRatioUnity;
    EXPECT_NEAR((double)asked.inputsUsed, inputsForOutputs + (q ? delay * 0.91875 : 0), 3.0) << q;
  }
  // Build Mix: 44100 -> 48000 steps by 147 / 160 exactly.
  SetRateConversionQuality(1, 1);
  Conversion b;
  Convert(&b, std::vector<AudioFrame>(441000, AudioFrame{0, 0}), in, out, 1, ScaleRounded(kRatioUnity, out, in), 32768);
  EXPECT_EQ(b.state.L, 160u);
  EXPECT_EQ(b.state.M, 147u);
  EXPECT_NEAR((double)b.output.size(), 480000.0 - 15, 1.0);
}

TEST_F(RateConverterTest, LinearHalfRatioYieldsInputsAndTruncatedAverages) {
  SetRateConversionQuality(0, 0);
  std::vector<AudioFrame> input = {{0, 0}, {3, -3}, {-4, 4}, {10, -10}, {11, 11}, {-7, 7}};
  Conversion c;
  Convert(&c, input, 24000, 48000, 0, kRatioUnity / 2, 3);
  const int32_t expected[] = {0, 1, 3, 0, -4, 3, 10, 10, 11, 2};
  ASSERT_GE(c.output.size(), 10u);
  for (int i = 0; i < 10; i++) EXPECT_EQ(c.output[i].left, expected[i]) << i;
  EXPECT_EQ(c.output[1].right, -1);   // -1.5 truncated toward the earlier 0
  EXPECT_EQ(c.output[3].right, 0);    // halfway from -3 to 4: -3 + 3
}

TEST_F(RateConverterTest, LastChunkPadsTheEntryEndWithSilence) {
  // The reader cannot give more than the entry's frames; with the last-chunk
  // flag the converter still delivers every frame the entry owes.
  for (int q : {0, 2}) {
    SetRateConversionQuality(0, q);
    static std::vector<AudioFrame> buffer(8192), aside(8194);
    RateConverterState s;
    memset(&s, 0, sizeof s);
    s.buffer = buffer.data();
    s.bufferFrames = 8192;
    s.aside = aside.data();
    s.asideFrames = 8194;
    ResetRateConverter(&s);
    s.ratio = RealTimeRatio(44100, 48000);
    s.framesOwed = 4800;
    InitRateConverter(&s, 44100, 48000, 0);
    s.lastChunk = 1;
    uint32_t wanted = RateConverterInputFrames(&s, s.framesOwed);
    EXPECT_GT(wanted, 4410u);
    std::vector<AudioFrame> tone = Sine(4410, 500, 44100, 0x100000);
    memcpy(buffer.data(), tone.data(), 4410 * 8);
    s.inputBytes = 4410 * 8;   // all the entry has
    RunRateConverter(&s);
    EXPECT_EQ(s.outputBytes, 4800u * 8) << q;
    EXPECT_EQ(s.framesOwed, 0u) << q;
  }
}

TEST_F(RateConverterTest, QualityChangeDuringARunKeepsTheTableUntilTheRunEnds) {
  SetRateConversionQuality(0, 2);
  EXPECT_EQ(RateConverterFilterLength(0), 21);
  Conversion a;
  Convert(&a, Sine(100, 1, 44100, 1), 44100, 48000, 0, RealTimeRatio(44100, 48000), 100);
  const double* table = a.state.table;
  ASSERT_NE(table, nullptr);
  double first = table[0], last = table[10000 * 21 - 1];

  WaveRun.engineRunningCount = 1;
  SetRateConversionQuality(0, 3);
  EXPECT_EQ(GetRateConversionQuality(0), 3);
  EXPECT_EQ(RateConverterFilterLength(0), 21);   // streams of this run keep theirs
  Conversion b;
  Convert(&b, Sine(100, 1, 44100, 1), 44100, 48000, 0, RealTimeRatio(44100, 48000), 100);
  EXPECT_EQ(b.state.table, table);
  EXPECT_EQ(table[0], first);
  EXPECT_EQ(table[10000 * 21 - 1], last);
  WaveRun.engineRunningCount = 0;
  EndRateConverterRun();
  EXPECT_EQ(RateConverterFilterLength(0), 35);
  Conversion c;
  Convert(&c, Sine(100, 1, 44100, 1), 44100, 48000, 0, RealTimeRatio(44100, 48000), 100);
  EXPECT_EQ(c.state.h, 35);
  ASSERT_NE(c.state.table, nullptr);

  // Without a table the coefficients computed on the spot give the same output.
  std::vector<AudioFrame> tone = Sine(5000, 2000, 44100, 0x400000);
  Conversion withTable, withoutTable;
  Convert(&withTable, tone, 44100, 48000, 0, RealTimeRatio(44100, 48000), 5000);
  FreeRateConverterTable(0);
  static std::vector<AudioFrame> buffer(8192), aside(8194);
  RateConverterState& s = withoutTable.state;
  memset(&s, 0, sizeof s);
  s.buffer = buffer.data();
  s.bufferFrames = 8192;
  s.aside = aside.data();
  s.asideFrames = 8194;
  s.ratio = RealTimeRatio(44100, 48000);
  InitRateConverter(&s, 44100, 48000, 0);
  s.table = nullptr;
  memcpy(buffer.data(), tone.data(), 5000 * 8);
  s.inputBytes = 5000 * 8;
  RunRateConverter(&s);
  ASSERT_EQ(s.outputBytes / 8, withTable.output.size());
  for (size_t i = 0; i < withTable.output.size(); i++) ASSERT_EQ(buffer[i].left, withTable.output[i].left) << i;
}

TEST(GreatestCommonDivisor, OfRates) {
  EXPECT_EQ(GreatestCommonDivisor(44100, 48000), 300u);
  EXPECT_EQ(GreatestCommonDivisor(48000, 96000), 48000u);
  EXPECT_EQ(GreatestCommonDivisor(44101, 48000), 1u);
  EXPECT_EQ(GreatestCommonDivisor(0, 7), 7u);
}
