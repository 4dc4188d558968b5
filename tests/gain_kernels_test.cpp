// The mix's gain and add kernels: every kernel set the processor runs gives,
// sample for sample, what MixGain and MixAdd give, on the values where a wide
// multiply or shift goes wrong first (full scale, the int32 ends, signs,
// gains far above unity), with chains of every length, odd frame counts that
// leave tails, unaligned blocks, blocks scaled in place and the scaled add
// into a bus; the meters' peak magnitudes; and the narrowing, clamping and
// widening of the device conversion and the source readers.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>
#include "engine/audio_block.h"
#include "engine/gain_kernels.h"
#include "engine/gain_loader.h"

namespace {

constexpr int32_t kEdgeSamples[] = {0,           1,          -1,        kAudioFullScale, -kAudioFullScale,
                                    -kAudioFullScale - 1,    INT32_MAX, INT32_MIN,       INT32_MIN + 1,
                                    0x40000000,  -0x40000000, 0x12345,  -0x54321,        0x7FFFF,
                                    -0x80000,    0x100000,   -0x100000, 1048575,         -1048577};

const FrameGains kGainSteps[] = {
    {kQ20Unity, kQ20Unity},         // unity: leaves the sample
    {0, 0},                         // silence
    {1, 1},                         // the smallest
    {LevelTable[316], LevelTable[316]},
    {kQ20Unity, PanTable[40]},      // a pan: one side at unity
    {PanTable[3], kQ20Unity},
    {LevelTable[400], LevelTable[400]},   // +20 dB: sums beyond full scale wrap
    {INT32_MAX, 0x7FFF0000},        // products near 2^62
    {-kQ20Unity, kQ20Unity},        // negative gains (none in the tables)
    {0x0FFFFF, 0x100001},
};

std::vector<AudioFrame> EdgeFrames(int32_t count) {
  std::vector<AudioFrame> f((size_t)count);
  uint32_t x = 0x9E3779B9u;
  const int32_t edges = (int32_t)(sizeof kEdgeSamples / sizeof kEdgeSamples[0]);
  for (int32_t i = 0; i < count; i++) {
    x = x * 1664525u + 1013904223u;
    // Edge values in both sides and in every lane position, then noise.
    f[(size_t)i].left = i < edges ? kEdgeSamples[i] : (int32_t)x;
    f[(size_t)i].right = i < edges ? kEdgeSamples[edges - 1 - i] : (int32_t)(x * 2654435761u);
  }
  return f;
}

std::vector<AudioFrame> Reference(const std::vector<AudioFrame>& in, const FrameGains* g, int count) {
  std::vector<AudioFrame> out = in;
  for (AudioFrame& f : out)
    for (int k = 0; k < count; k++) {
      f.left = MixGain(f.left, g[k].left);
      f.right = MixGain(f.right, g[k].right);
    }
  return out;
}

bool SameFrames(const AudioFrame* a, const AudioFrame* b, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (a[i].left != b[i].left || a[i].right != b[i].right) return false;
  return true;
}

class GainKernels : public ::testing::TestWithParam<GainKernelSet> {
 protected:
  void SetUp() override {
    saved_ = ActiveGainKernels();
    if (!SelectGainKernels(GetParam())) GTEST_SKIP() << "this processor does not run the set";
  }
  void TearDown() override { SelectGainKernels(saved_); }
  GainKernelSet saved_ = kGainKernelsPlain;
};

TEST_P(GainKernels, ChainsEqualMixGainSampleForSample) {
  const int32_t kCounts[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 19, 33, 4097};
  const int steps = (int)(sizeof kGainSteps / sizeof kGainSteps[0]);
  for (int32_t frames : kCounts) {
    // One frame of slack each side: the block starts 8 bytes off any wider alignment.
    std::vector<AudioFrame> in = EdgeFrames(frames + 2);
    for (int first = 0; first < steps; first++)
      for (int length = 0; length <= kMaxGainChain; length++) {
        FrameGains chain[kMaxGainChain];
        for (int k = 0; k < length; k++) chain[k] = kGainSteps[(first + 3 * k) % steps];
        std::vector<AudioFrame> want = Reference(in, chain, length);
        std::vector<AudioFrame> out(in.size(), AudioFrame{11, 22});
        ScaleFramesChain(out.data() + 1, in.data() + 1, frames, chain, length);
        ASSERT_TRUE(SameFrames(out.data() + 1, want.data() + 1, (size_t)frames))
            << frames << " frames, chain of " << length << " from step " << first;
        EXPECT_EQ(out[0].left, 11) << "wrote before the block";
        EXPECT_EQ(out[(size_t)frames + 1].right, 22) << "wrote past the block";
        std::vector<AudioFrame> inPlace = in;
        ScaleFramesChain(inPlace.data() + 1, inPlace.data() + 1, frames, chain, length);
        ASSERT_TRUE(SameFrames(inPlace.data() + 1, want.data() + 1, (size_t)frames)) << "in place, " << frames;
        // Added into a bus: the bus gets the wrapping sum, the frames stay.
        std::vector<AudioFrame> bus = EdgeFrames(frames + 2), block = in;
        std::reverse(bus.begin(), bus.end());
        std::vector<AudioFrame> busWant = bus;
        for (int32_t i = 1; i <= frames; i++) {
          busWant[(size_t)i].left = MixAdd(bus[(size_t)i].left, want[(size_t)i].left);
          busWant[(size_t)i].right = MixAdd(bus[(size_t)i].right, want[(size_t)i].right);
        }
        AddScaledFrames(bus.data() + 1, block.data() + 1, frames, chain, length);
        ASSERT_TRUE(SameFrames(block.data(), in.data(), in.size())) << "the add changed its frames, " << frames;
        ASSERT_TRUE(SameFrames(bus.data(), busWant.data(), bus.size())) << "the bus, " << frames << " frames";
      }
  }
}

TEST_P(GainKernels, SingleStepAndAddMatchTheReference) {
  for (int32_t frames : {1, 6, 4099}) {
    std::vector<AudioFrame> in = EdgeFrames(frames);
    for (const FrameGains& g : kGainSteps) {
      std::vector<AudioFrame> f = in;
      ScaleFrames(f.data(), frames, g);
      ASSERT_TRUE(SameFrames(f.data(), Reference(in, &g, 1).data(), (size_t)frames)) << g.left << " " << g.right;
    }
    // Sums that wrap at both ends of the int32 range, every sample count mod 8.
    std::vector<AudioFrame> other = EdgeFrames(frames + 5);
    for (uint32_t samples = 0; samples <= (uint32_t)frames * 2; samples += samples < 40 ? 1 : 997) {
      std::vector<AudioFrame> sum = in;
      int32_t* d = reinterpret_cast<int32_t*>(sum.data());
      const int32_t* s = reinterpret_cast<const int32_t*>(other.data()) + 3;   // 12 bytes off
      AddSamples(d, s, samples);
      const int32_t* base = reinterpret_cast<const int32_t*>(in.data());
      for (uint32_t i = 0; i < (uint32_t)frames * 2; i++)
        ASSERT_EQ(d[i], i < samples ? MixAdd(base[i], s[i]) : base[i]) << samples << " samples, at " << i;
    }
  }
}

// The meters' peaks: the largest magnitude of each side, INT32_MIN's read
// unsigned as 2^31, over every frame count mod 8, an unaligned start, and
// running peaks already above the block's.
TEST_P(GainKernels, PeakMagnitudesMatchTheLargestMagnitudeOfEachSide) {
  std::vector<AudioFrame> all = EdgeFrames(300);
  for (AudioFrame& f : all) {   // magnitudes where an edge value can be the peak
    f.left >>= 4;
    f.right >>= 4;
  }
  for (int32_t start : {1, 20, 37}) {
    for (int32_t frames = 0; frames + start <= (int32_t)all.size(); frames += frames < 40 ? 1 : 61) {
      for (uint32_t running : {0u, 0x7000000u, 0x90000000u}) {
        uint32_t wantL = running, wantR = running;
        for (int32_t i = start; i < start + frames; i++) {
          wantL = std::max(wantL, all[(size_t)i].left < 0 ? 0u - (uint32_t)all[(size_t)i].left : (uint32_t)all[(size_t)i].left);
          wantR = std::max(wantR, all[(size_t)i].right < 0 ? 0u - (uint32_t)all[(size_t)i].right : (uint32_t)all[(size_t)i].right);
        }
        uint32_t l = running, r = running;
        PeakMagnitudes(all.data() + start, frames, &l, &r);
        ASSERT_EQ(l, wantL) << frames << " frames from " << start << ", running " << running;
        ASSERT_EQ(r, wantR) << frames << " frames from " << start << ", running " << running;
      }
    }
    // The int32 ends themselves, unshifted, in any lane.
    std::vector<AudioFrame> ends(17, AudioFrame{5, -5});
    ends[(size_t)(start % 17)] = AudioFrame{INT32_MIN, INT32_MAX};
    uint32_t l = 0, r = 0;
    PeakMagnitudes(ends.data(), 17, &l, &r);
    EXPECT_EQ(l, 0x80000000u);
    EXPECT_EQ(r, 0x7FFFFFFFu);
  }
  }

// The device conversion's narrowing to 16 bits (wrapped, and clipped to
// +-32767) and the clamping of wide devices: every set against the plain
// rule, over the edge values in every lane, every count mod 16 and an
// unaligned start, with nothing written outside the block.
TEST_P(GainKernels, NarrowingAndClampingMatchThePlainRule) {
  std::vector<AudioFrame> frames = EdgeFrames(80);
  const int32_t* all = reinterpret_cast<const int32_t*>(frames.data());
  const int32_t kLimits[] = {0, 1, kAudioFullScale, INT32_MAX};
  for (int32_t start : {0, 1, 3}) {
    for (uint32_t count = 0; count + (uint32_t)start <= 160; count += count < 40 ? 1 : 13) {
      const int32_t* in = all + start;
      for (bool clip : {false, true}) {
        std::vector<int16_t> out(count + 2, 0x5A5A);
        NarrowSamplesTo16(in, out.data() + 1, count, clip);
        for (uint32_t i = 0; i < count; i++) {
          const int32_t x = in[i] >> 8;
          const int16_t want = clip ? (int16_t)std::min(32767, std::max(-32767, x)) : (int16_t)(uint16_t)(uint32_t)x;
          ASSERT_EQ(out[i + 1], want) << in[i] << (clip ? " clipped" : " wrapped") << ", " << count << " from " << start;
        }
        EXPECT_EQ(out[0], 0x5A5A);
        EXPECT_EQ(out[count + 1], 0x5A5A) << "wrote past the block";
      }
      for (int32_t limit : kLimits) {
        std::vector<int32_t> out(count + 2, 77);
        ClampSamples(in, out.data() + 1, count, limit);
        std::vector<int32_t> inPlace(in, in + count);
        ClampSamples(inPlace.data(), inPlace.data(), count, limit);
        for (uint32_t i = 0; i < count; i++) {
          const int32_t want = std::min(limit, std::max(-limit, in[i]));
          ASSERT_EQ(out[i + 1], want) << in[i] << " held to " << limit << ", " << count << " from " << start;
          ASSERT_EQ(inPlace[i], want) << "in place";
        }
        EXPECT_EQ(out[0], 77);
        EXPECT_EQ(out[count + 1], 77) << "wrote past the block";
      }
    }
  }
}

// 16-bit samples to 24-bit scale: every 16-bit value, counts around every
// vector width and unaligned starts, nothing written past the block.
TEST_P(GainKernels, WideningGivesEverySampleTimes256) {
  std::vector<int16_t> all(65536 + 3);
  for (size_t i = 0; i < all.size(); i++) all[i] = (int16_t)(uint16_t)(i * 40503u);   // every value, scattered
  for (int32_t start : {0, 1, 3}) {
    for (uint32_t count = 0; count <= 65536; count += count < 70 ? 1 : count < 65000 ? 9973 : 536) {
      std::vector<int32_t> out(count + 1, 99);
      WidenSamplesFrom16(all.data() + start, out.data(), count);
      for (uint32_t i = 0; i < count; i++)
        ASSERT_EQ(out[i], all[(size_t)start + i] * 256) << count << " from " << start << ", at " << i;
      EXPECT_EQ(out[count], 99) << "wrote past the block";
    }
  }
}

std::string SetName(const ::testing::TestParamInfo<GainKernelSet>& i) {
  static const char* const kNames[] = {"Plain", "Sse2", "Avx2", "Avx512"};
  return kNames[i.param];
}

INSTANTIATE_TEST_SUITE_P(EverySet, GainKernels, ::testing::Values(kGainKernelsPlain, kGainKernelsSse2, kGainKernelsAvx2, kGainKernelsAvx512),
                         SetName);

}  // namespace
