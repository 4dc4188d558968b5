// The EQ's wide kernels against the x87 loop, every sample and every history
// double compared bit for bit: chains of every length with coefficients from
// the console's formulas, over varied signals (noise from a few bits to the
// whole int32 range, full-scale squares that drive the sections past int32,
// DC and slow ramps into low cuts, bursts with silence between, impulses,
// low sines) in blocks of 1 to 4096 frames with the histories carried from
// block to block; and single steps built to land on or beside a rounding
// boundary of the double or of the integer, where only the step taken again
// in 80-bit arithmetic gives the x87's bits. Each kernel set the processor
// runs is held to the x87 loop.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "engine/channel_eq.h"
#include "engine/eq_section_kernels.h"
#include "tests/support/expected_mix.h"

namespace {

// A section with the coefficients of anything that has b0, b1, b2, a1 and
// a2, and cleared histories.
template <class Coefficients>
EqSection Section(const Coefficients& r) {
  EqSection s = {};
  s.b0 = r.b0;
  s.b1 = r.b1;
  s.b2 = r.b2;
  s.a1 = r.a1;
  s.a2 = r.a2;
  return s;
}

// The chain over the frames block by block through the kernel set, in the
// strip's x87 mode.
void RunChain(EqKernelSet set, std::vector<EqSection>& chain, std::vector<AudioFrame>& frames, const std::vector<int32_t>& blocks) {
  ASSERT_TRUE(SelectEqKernels(set));
  EqSection* p[kMaxEqSections];
  for (size_t k = 0; k < chain.size(); k++) p[k] = &chain[k];
  const uint16_t caller = SetStripFpuMode();
  size_t at = 0;
  for (int32_t b : blocks) {
    RunEqSections(p, (int)chain.size(), frames.data() + at, b);
    at += (size_t)b;
  }
  RestoreFpuMode(caller);
}

bool SameBits(const std::vector<EqSection>& a, const std::vector<EqSection>& b) {
  for (size_t k = 0; k < a.size(); k++)
    if (std::memcmp(a[k].history, b[k].history, sizeof a[k].history) != 0) return false;
  return true;
}

enum SignalKind { kNoiseSignal, kSquare, kDcIntoLowCut, kRamp, kBursts, kImpulses, kLowSine, kSignalKinds };
const char* const kSignalNames[] = {"noise", "square", "dc", "ramp", "bursts", "impulses", "low sine"};

std::vector<AudioFrame> Signal(SignalKind kind, std::mt19937& rng, int32_t n) {
  std::vector<AudioFrame> v((size_t)n);
  const int bits = 2 + (int)(rng() % 30);   // 2 to 31 bits of noise
  const int32_t amplitude = (int32_t)((1u << bits) - 1);
  std::vector<AudioFrame> noise((size_t)n);
  for (AudioFrame& z : noise) {
    z.left = (int32_t)((int64_t)(rng() % (2 * (uint64_t)amplitude + 1)) - amplitude);
    z.right = (int32_t)((int64_t)(rng() % (2 * (uint64_t)amplitude + 1)) - amplitude);
  }
  const int32_t period = 2 + (int32_t)(rng() % 2000);
  const int32_t dc = (int32_t)(rng() % 0x7FFFFF) - 0x3FFFFF;
  for (int32_t i = 0; i < n; i++) {
    AudioFrame& f = v[(size_t)i];
    const AudioFrame& z = noise[(size_t)i];
    switch (kind) {
      case kNoiseSignal: f = z; break;
      case kSquare: f.left = f.right = (i / period) % 2 ? INT32_MAX : INT32_MIN; break;
      case kDcIntoLowCut:   // a DC offset under a little noise: the low cut leaves almost nothing
        f.left = dc + z.left % 4;
        f.right = dc - z.right % 4;
        break;
      case kRamp: f.left = (i % 30000) * 70 - 0x100000; f.right = -f.left / 3; break;
      case kBursts: f = (i / period) % 3 ? AudioFrame{0, 0} : z; break;
      case kImpulses: f = i % period ? AudioFrame{0, 0} : AudioFrame{amplitude, -amplitude}; break;
      default: {
        const double pi = 3.14159265358979;
        f.left = (int32_t)(0x600000 * std::sin(2 * pi * i / (period * 20.0)));
        f.right = (int32_t)(0x7FFFFF * std::cos(2 * pi * i / (period * 7.0)));
      }
    }
  }
  return v;
}

// A chain of `count` sections as the console makes them: peaking bands of
// any frequency, width and gain, low and high cuts (only those when
// `cutsOnly`, as Build Mix's cut filters), at a session rate.
std::vector<EqSection> Chain(std::mt19937& rng, int count, bool lowCutFirst, bool cutsOnly) {
  const double rates[] = {22050, 44100, 48000, 96000};
  const double fs = rates[rng() % 4];
  const int limit = (int)fs / 2 - 1000;
  std::vector<EqSection> chain;
  for (int k = 0; k < count; k++) {
    const double hz = std::min(limit, ReferenceEqFrequencyHz(1 + (int)(rng() % 243)));
    const unsigned kind = k == 0 && lowCutFirst ? 1 : cutsOnly ? 1 + rng() % 2 : rng() % 4;
    if (kind == 0 || kind == 3)
      chain.push_back(Section(ReferencePeakingSection(hz, (1 + rng() % 30) / 10.0, ((int)(rng() % 61) - 30) * 0.5, fs)));
    else
      chain.push_back(Section(ReferenceCutSection(kind == 1 ? std::min(hz, 200.0) : hz, fs, kind == 1)));
  }
  return chain;
}

class EqKernels : public ::testing::TestWithParam<EqKernelSet> {
 protected:
  void SetUp() override {
    saved_ = ActiveEqKernels();
    if (!EqKernelsAvailable(GetParam())) GTEST_SKIP() << "this processor does not run the set";
  }
  void TearDown() override { SelectEqKernels(saved_); }
  EqKernelSet saved_ = kEqKernelsX87;
};

TEST_P(EqKernels, EverySampleAndHistoryEqualTheX87Loop) {
  std::mt19937 rng(4242);
  const EqKernelCounts before = CurrentEqKernelCounts();
  EqKernelCounts bySignal[kSignalKinds] = {};
  int cases = 0, bad = 0;
  for (int round = 0; round < 3; round++)
    for (int kind = 0; kind < kSignalKinds; kind++)
      for (int count = 1; count <= kMaxEqSections; count++) {
        const SignalKind signal = (SignalKind)kind;
        const int32_t n = 3000 + (int32_t)(rng() % 9000);
        std::vector<int32_t> blocks;
        for (int32_t left = n; left > 0;) {
          const unsigned pick = rng() % 8;
          int32_t b = pick == 0 ? 1 + (int32_t)(rng() % 8) : pick == 1 ? 4096 : 1 + (int32_t)(rng() % 700);
          b = std::min(b, left);
          blocks.push_back(b);
          left -= b;
        }
        std::vector<EqSection> wide = Chain(rng, count, signal == kDcIntoLowCut || signal == kRamp, round == 2);
        std::vector<EqSection> x87 = wide;
        std::vector<AudioFrame> got = Signal(signal, rng, n), want = got;
        const EqKernelCounts start = CurrentEqKernelCounts();
        RunChain(GetParam(), wide, got, blocks);
        const EqKernelCounts end = CurrentEqKernelCounts();
        bySignal[kind].wideSteps += end.wideSteps - start.wideSteps;
        bySignal[kind].exactSteps += end.exactSteps - start.exactSteps;
        bySignal[kind].x87Steps += end.x87Steps - start.x87Steps;
        bySignal[kind].blocksHandedOver += end.blocksHandedOver - start.blocksHandedOver;
        RunChain(kEqKernelsX87, x87, want, blocks);
        cases++;
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < got.size(); i++)
          if (got[i].left != want[i].left || got[i].right != want[i].right) {
            if (!differing) first = i;
            differing++;
          }
        const bool histories = SameBits(wide, x87);
        if ((differing || !histories) && bad++ < 8)
          ADD_FAILURE() << kSignalNames[kind] << ", " << count << " sections, round " << round << ": " << differing
                        << " frames differ (first " << first << ")" << (histories ? "" : ", histories differ");
      }
  const EqKernelCounts after = CurrentEqKernelCounts();
  const uint64_t wideSteps = after.wideSteps - before.wideSteps, exact = after.exactSteps - before.exactSteps;
  std::printf("%d cases: %llu section steps on the wide kernel, %llu of them taken again on the x87 (%.2f%%), %llu on "
              "the x87 loop, %llu blocks handed over\n",
              cases, (unsigned long long)wideSteps, (unsigned long long)exact, 100.0 * (double)exact / (double)wideSteps,
              (unsigned long long)(after.x87Steps - before.x87Steps),
              (unsigned long long)(after.blocksHandedOver - before.blocksHandedOver));
  for (int kind = 0; kind < kSignalKinds; kind++) {
    const EqKernelCounts& c = bySignal[kind];
    std::printf("  %-8s: %9llu wide, %5.2f%% of them again on the x87, %9llu on the x87 loop, %3llu blocks handed over\n",
                kSignalNames[kind], (unsigned long long)c.wideSteps, 100.0 * (double)c.exactSteps / (double)c.wideSteps,
                (unsigned long long)c.x87Steps, (unsigned long long)c.blocksHandedOver);
  }
  EXPECT_EQ(bad, 0);
  // The cases reach every path: steps in doubt, and blocks the x87 loop finishes.
  EXPECT_GT(exact, 0u);
  EXPECT_GT(after.blocksHandedOver, before.blocksHandedOver);
}

// One step of one section whose answer lies on or beside a boundary: the
// x87's result and the exact sum round differently, or the rounding is a
// tie. The wide kernel must see the doubt and take the step on the x87.
struct BoundaryStep {
  const char* name;
  double b0, b1, b2, a1, a2;
  int32_t x1, x2;
  double y1, y2;
  int32_t in;
  bool inDoubt;   // false: the kernel answers it itself
};

const BoundaryStep kBoundarySteps[] = {
    // The exact sum is a midpoint between two doubles (3 + 1.5 units in the
    // last place): the x87 rounds the tie to even.
    {"exact_double_midpoint", 0x1.0000000000001p+0, 0, 0, 0, 0, 0, 0, 0, 0, 3, true},
    // Within the x87's error of a midpoint: the 80-bit result lies on the
    // other side of it from the exact sum (the error bound at half would
    // pass these).
    {"beside_a_midpoint_1", 0x1.4ed1f919332e3p-1, -0x1.4ed1f919332e3p+0, 0x1.4ed1f919332e3p-1, -0x1.35e5330c17fbcp+0,
     0x1.9efafc9939829p-2, 0, 1, 0x1.0464eaf543335p+1, -0x1.c60a4258030cp-1, -1, true},
    {"beside_a_midpoint_2", 0x1.14a4d56efb003p-15, 0x1.14a4d56efb003p-14, 0x1.14a4d56efb003p-15, -0x1.fb16dab81403fp+0,
     0x1.f63effbd7ef7bp-1, 1, 0, 0x1.9a76ca4c0d499p-1, -0x1.04e41b1d584c8p-2, 1, true},
    {"beside_a_midpoint_3", 0x1.580efddc19843p-3, 0x1.580efddc19843p-2, 0x1.580efddc19843p-3, -0x1.db1576e949a07p-2,
     0x1.1666e542f951bp-3, 3525, 6889, 0x1.8c1b43e044cccp+13, -0x1.58b277647a92p+8, -7139, true},
    // Just below a power of two, where the doubles below are half as far
    // apart: the exact sum rounds up to 2^20, the x87's result to the double
    // below it.
    {"below_a_power_of_two_1", 0x1.9502ec67e66a5p-1, -0x1.10a51f3daf305p+0, 0x1.f1f5d825a58f8p-2, -0x1.10a51f3daf305p+0,
     0x1.1bfbb0f572644p-2, 172012, -214072, 0x1.4d39509a601bdp+18, -0x1.7541838ffac76p+20, -1957782, true},
    {"below_a_power_of_two_2", 0x1.22b3390459a62p-1, -0x1.22b3390459a62p+0, 0x1.22b3390459a62p-1, -0x1.f46d14c4f0fbdp-1,
     0x1.2cbf9e98eb39p-2, -3093253, 1404253, -0x1.6814b2e850513p+20, -0x1.e72e298d6a12p+17, -3334014, true},
    {"below_a_power_of_two_3", 0x1.c9cbe316021e3p-2, 0x1.c9cbe316021e3p-1, 0x1.c9cbe316021e3p-2, 0x1.3c1789d8ac7f1p-1,
     0x1.5e00f14d5ef4dp-3, -108850, -9322, -0x1.fad4863be2495p+14, -0x1.bd5f0293cee6cp+14, 98037, true},
    // The integer: ties go to even, and a result within the x87's error of
    // a half-integer rounds to the other integer from the exact sum.
    {"exact_half_integer_to_even_below", 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 5, true},
    {"exact_half_integer_to_even_above", 0.5, 0, 0, 0, 0, 0, 0, 0, 0, -7, true},
    {"beside_a_half_integer_1", 0x1.09a8b62445dfcp+0, -0x1.d492ad468eebep+0, 0x1.bb09f8b7aeb2cp-1, -0x1.d492ad468eebep+0,
     0x1.ce5b65003a725p-1, -912341, -340109, -0x1.4fb1ea696a2cap+20, -0x1.088648fa85035p+19, 1043726, true},
    {"beside_a_half_integer_2", 0x1.2bb39d2db6a7cp-2, -0x1.2bb39d2db6a7cp-1, 0x1.2bb39d2db6a7cp-2, -0x1.4199dd9033875p-4,
     0x1.799ff54b36f4fp-4, 1008855, -2017699, 0x1.3cb2cb3a7a124p+23, 0x1.b6454dc9cc65p+19, 1699578, true},
    {"beside_a_half_integer_3", 0x1.ac75046ae144bp+0, -0x1.17de9e82bb553p-2, -0x1.212f265d1d587p-1,
     -0x1.17de9e82bb553p-2, 0x1.bdd713c529877p-4, 778117, -211346, -0x1.98c5bcad363afp+22, 0x1.9c5cd1770349cp+19,
     1001493, true},
    // Values the bounds do not cover: a history decayed to a denormal, an
    // infinite or NaN history (the x87 gives 0 for a NaN).
    {"denormal_history", 0.5, 0.25, 0.125, -1.5, 0.5625, 0, 0, 0x1p-1060, 0x1p-1070, 0, true},
    {"infinite_history", 0.5, 0.25, 0.125, -1.5, 0.5625, 1, 2, INFINITY, 1, 3, true},
    {"nan_history", 0.5, 0.25, 0.125, -1.5, 0.5625, 1, 2, NAN, 1, 3, true},
    // Answered by the kernel itself: past the int32 range in both
    // directions, and the signed zero the x87's sum of zeros gives.
    {"saturates_both_ways", 3, 0, 0, 0, 0, 0, 0, 0, 0, 0x40000000, false},
    {"sum_of_zeros_is_minus_zero", -1, -1, -1, 1, 1, 0, 0, 0, 0, 0, false},
    {"sum_of_zeros_is_plus_zero", 1, -1, -1, 1, 1, 0, 0, 0, 0, 0, false},
};

void PrintTo(const BoundaryStep& s, std::ostream* os) { *os << s.name; }

class EqKernelBoundaries : public ::testing::TestWithParam<std::tuple<EqKernelSet, BoundaryStep>> {
 protected:
  void SetUp() override {
    saved_ = ActiveEqKernels();
    if (!EqKernelsAvailable(std::get<0>(GetParam()))) GTEST_SKIP() << "this processor does not run the set";
  }
  void TearDown() override { SelectEqKernels(saved_); }
  EqKernelSet saved_ = kEqKernelsX87;
};

TEST_P(EqKernelBoundaries, TheStepIsTakenAsTheX87TakesIt) {
  const BoundaryStep& c = std::get<1>(GetParam());
  EqSection s = Section(c);
  // Both sides: the right one with every input and output negated, which
  // puts it as near the boundary on the other side of zero.
  for (int side = 0; side < 2; side++) {
    s.history[side][0] = side ? -c.x1 : c.x1;
    s.history[side][1] = side ? -c.x2 : c.x2;
    s.history[side][2] = side ? -c.y1 : c.y1;
    s.history[side][3] = side ? -c.y2 : c.y2;
  }
  // A second section after it: a single one runs on the x87 loop. With one
  // frame the wide kernel takes the first section's step and leaves the
  // second's to the x87 loop.
  std::vector<EqSection> wide = {s, Section(ReferenceCutSection(100, 44100, true))}, x87 = wide;
  std::vector<AudioFrame> got = {{c.in, -c.in}}, want = got;
  const EqKernelCounts before = CurrentEqKernelCounts();
  RunChain(std::get<0>(GetParam()), wide, got, {1});
  const EqKernelCounts after = CurrentEqKernelCounts();
  RunChain(kEqKernelsX87, x87, want, {1});
  EXPECT_EQ(got[0].left, want[0].left);
  EXPECT_EQ(got[0].right, want[0].right);
  for (int side = 0; side < 2; side++) {
    uint64_t a, b;
    std::memcpy(&a, &wide[0].history[side][2], 8);
    std::memcpy(&b, &x87[0].history[side][2], 8);
    EXPECT_EQ(a, b) << "side " << side << ": y " << wide[0].history[side][2] << ", the x87 " << x87[0].history[side][2];
  }
  EXPECT_TRUE(SameBits(wide, x87));
  EXPECT_EQ(after.wideSteps - before.wideSteps, 2u) << "the wide kernel took the first section's step";
  if (c.inDoubt)
    EXPECT_EQ(after.exactSteps - before.exactSteps, 2u) << "both sides were in doubt";
  else
    EXPECT_EQ(after.exactSteps, before.exactSteps) << "the kernel answered the step itself";
}

std::string SetName(EqKernelSet s) {
  static const char* const names[] = {"x87", "avx2", "avx512"};
  return names[s];
}

// The x87 loop itself is the reference: only the wide sets are held to it.
INSTANTIATE_TEST_SUITE_P(WideSets, EqKernels, ::testing::Values(kEqKernelsAvx2, kEqKernelsAvx512),
                         [](const ::testing::TestParamInfo<EqKernelSet>& i) { return SetName(i.param); });
INSTANTIATE_TEST_SUITE_P(WideSets, EqKernelBoundaries,
                         ::testing::Combine(::testing::Values(kEqKernelsAvx2, kEqKernelsAvx512),
                                            ::testing::ValuesIn(kBoundarySteps)),
                         [](const ::testing::TestParamInfo<std::tuple<EqKernelSet, BoundaryStep>>& i) {
                           return SetName(std::get<0>(i.param)) + "_" + std::get<1>(i.param).name;
                         });

}  // namespace
