// The channel EQ's section loops (see eq_section_kernels.h): the x87 loop,
// and the wavefront kernel (eq_wavefront.h) built for AVX2 with FMA and for
// AVX-512.
//
// Threads: RunEqSections on the pass thread; SelectEqKernels while no pass
// runs.
#include "engine/eq_section_kernels.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include "engine/kernel_limit.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define OSTREVAN_EQ_WIDE_KERNELS 1
#endif

namespace {

// ---- The x87 loop ----

// The 80-bit result rounded to the nearest int32 in the current rounding
// mode (round to nearest here), held to the int32 range: a loud band can
// take a sample past it. The store gives 0x80000000 for anything outside the
// range (and for a NaN, which a stable section cannot make), so only that
// value needs a second look.
inline int32_t RoundToSample(long double y) {
  int32_t r;
  __asm__("fistl %0" : "=m"(r) : "t"(y));
  if (r != INT32_MIN) return r;
  if (y > 0) return INT32_MAX;
  return y != y ? 0 : INT32_MIN;
}

// One side's history in a section while a block runs: the last two inputs
// (whole samples: as the int32 they were, which converts to the same value
// the double history holds) and the last two outputs as doubles.
struct SideHistory {
  int32_t x1, x2;
  double y1, y2;
};

// The sum of one step of a section, `c` = {b0, b1, b2, a1, a2}: the
// products and sums taken in extended precision, in this order, from the
// double values (the inputs as int32, or as the doubles that hold them: both
// convert to the same extended value).
template <class Sample>
inline long double SectionSum(const double* c, Sample x1, Sample x2, Sample in, double y1, double y2) {
  return (long double)c[2] * x2 + (long double)c[1] * x1 + (long double)c[0] * in - (long double)c[4] * y2 -
         (long double)c[3] * y1;
}

// One sample of one side through a section.
inline int32_t SectionStep(const double* c, SideHistory& h, int32_t in) {
  const long double y = SectionSum(c, h.x1, h.x2, in, h.y1, h.y2);
  h.x2 = h.x1;
  h.x1 = in;
  h.y2 = h.y1;
  h.y1 = (double)y;
  return RoundToSample(y);
}

// The stored history {x[n-1], x[n-2], y[n-1], y[n-2]} of one side and back.
SideHistory LoadSide(const double* h) { return {(int32_t)h[0], (int32_t)h[1], h[2], h[3]}; }
void StoreSide(const SideHistory& s, double* h) {
  h[0] = s.x1;
  h[1] = s.x2;
  h[2] = s.y1;
  h[3] = s.y2;
}

// One or two running sections over the block, in order, frame by frame:
// each frame's side goes through both before the next frame, which gives the
// same samples as running each over the whole block in turn (a section's
// output depends only on its own input and history), and lets the four
// independent recursions of the two sides and two sections overlap.
// Built without the straight-line vectoriser: it would pair a side's two
// outputs (and two inputs) into one vector store, so each output would go
// from the x87 to memory and back through a vector register before the next
// sample's multiply could load it, which lengthens every recursion.
__attribute__((optimize("no-tree-slp-vectorize"))) void RunSectionPair(EqSection* const* sections, int count,
                                                                       AudioFrame* frames, int32_t n) {
  struct Local {
    double c[5];
    SideHistory h[2];
  } local[2];
  for (int k = 0; k < count; k++) {
    const EqSection& s = *sections[k];
    local[k].c[0] = s.b0;
    local[k].c[1] = s.b1;
    local[k].c[2] = s.b2;
    local[k].c[3] = s.a1;
    local[k].c[4] = s.a2;
    for (int side = 0; side < 2; side++) local[k].h[side] = LoadSide(s.history[side]);
  }
  if (count == 2) {
    Local& p = local[0];
    Local& q = local[1];
    for (int32_t i = 0; i < n; i++) {
      // The coefficients are read from memory at each use: a multiply by a
      // double in memory is one instruction, where kept in registers they
      // would be spilled as 80-bit values, which load slowly.
      __asm__("" : "+m"(p.c), "+m"(q.c));
      const int32_t l = SectionStep(p.c, p.h[0], frames[i].left);
      const int32_t r = SectionStep(p.c, p.h[1], frames[i].right);
      frames[i].left = SectionStep(q.c, q.h[0], l);
      frames[i].right = SectionStep(q.c, q.h[1], r);
    }
  } else {
    Local& p = local[0];
    for (int32_t i = 0; i < n; i++) {
      __asm__("" : "+m"(p.c));
      frames[i].left = SectionStep(p.c, p.h[0], frames[i].left);
      frames[i].right = SectionStep(p.c, p.h[1], frames[i].right);
    }
  }
  for (int k = 0; k < count; k++)
    for (int side = 0; side < 2; side++) StoreSide(local[k].h[side], sections[k]->history[side]);
}

// The sections over the block, in order, two at a time, section k taken on
// from frame start[k] (start[k + 1] <= start[k]: frames below start[k] are
// done, and each section's input from its own start is in the frames). A
// frame through more than two in turn would wait at each for the rounded
// sample of the one before, a chain longer than the processor can look
// ahead over, where a pair keeps four recursions going side by side. Each
// section keeps its own operations in its own order, so the samples are the
// same.
void RunSectionsFrom(EqSection* const* sections, const int32_t* start, int count, AudioFrame* frames, int32_t n) {
  for (int k = 0; k < count; k += 2) {
    if (k + 1 == count) {
      RunSectionPair(sections + k, 1, frames + start[k], n - start[k]);
      break;
    }
    if (start[k + 1] < start[k]) RunSectionPair(sections + k + 1, 1, frames + start[k + 1], start[k] - start[k + 1]);
    RunSectionPair(sections + k, 2, frames + start[k], n - start[k]);
  }
}

// What one call did, in section steps (see EqKernelCounts).
struct EqTally {
  uint64_t wide = 0, exact = 0, x87 = 0, handedOver = 0;
};

#ifdef OSTREVAN_EQ_WIDE_KERNELS

// Round to nearest, every exception masked, denormals neither flushed nor
// read as zero: the wide kernels' arithmetic must be IEEE's to be exact.
constexpr unsigned kWideKernelMxcsr = 0x1F80;


// i686 calls may arrive with the stack aligned to 4 bytes only.
#ifdef __i386__
#define EQ_KERNEL_ENTRY __attribute__((force_align_arg_pointer))
#else
#define EQ_KERNEL_ENTRY
#endif

// The kernels' error-free products and sums need every multiply and add
// rounded on its own: no multiply-add may be formed from them.
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")

#pragma GCC push_options
#pragma GCC target("avx2,fma")
namespace avx2 {

// Four lanes; a lane mask is a vector of all-ones or all-zero lanes.
struct Ops {
  static constexpr int kLanes = 4;
  using D = __m256d;
  using Mask = __m256d;
  static D Load(const double* p) { return _mm256_loadu_pd(p); }
  static void Store(double* p, D v) { _mm256_storeu_pd(p, v); }
  static D Set(double x) { return _mm256_set1_pd(x); }
  static D Bits(uint64_t b) { return _mm256_castsi256_pd(_mm256_set1_epi64x((long long)b)); }
  static D Add(D a, D b) { return _mm256_add_pd(a, b); }
  static D Sub(D a, D b) { return _mm256_sub_pd(a, b); }
  static D Mul(D a, D b) { return _mm256_mul_pd(a, b); }
  static D MulSub(D a, D b, D c) { return _mm256_fmsub_pd(a, b, c); }   // a*b - c, rounded once
  static D MulAdd(D a, D b, D c) { return _mm256_fmadd_pd(a, b, c); }
  static D And(D a, D b) { return _mm256_and_pd(a, b); }
  static D Round(D a) { return _mm256_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
  static D Min(D a, D b) { return _mm256_min_pd(a, b); }
  static D Max(D a, D b) { return _mm256_max_pd(a, b); }
  // Ordered: false when either side is a NaN.
  static Mask Less(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static Mask LessEq(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
  static Mask Greater(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static Mask GreaterEq(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
  static Mask Equal(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  static Mask NotEqual(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_NEQ_OQ); }
  static Mask Both(Mask a, Mask b) { return _mm256_and_pd(a, b); }
  static Mask Either(Mask a, Mask b) { return _mm256_or_pd(a, b); }
  static unsigned Lanes(Mask m) { return (unsigned)_mm256_movemask_pd(m); }
  static Mask FromLanes(unsigned bits) {
    const __m256i bit = _mm256_setr_epi64x(1, 2, 4, 8);
    return _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(_mm256_set1_epi64x(bits), bit), bit));
  }
  static D Select(Mask m, D yes, D no) { return _mm256_blendv_pd(no, yes, m); }
  // Lane j of v, and v with the lanes in `lanes` set to x.
  static double Lane(D v, int j) {
    const __m256i pick = _mm256_set1_epi64x((long long)(((uint64_t)(2 * j + 1) << 32) | (uint64_t)(2 * j)));
    return _mm256_cvtsd_f64(_mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(v), pick)));
  }
  static D SetLanes(D v, unsigned lanes, double x) { return Select(FromLanes(lanes), _mm256_set1_pd(x), v); }
  // {pair, v[0], v[1]} and {prev[2], prev[3], v[0], v[1]}: one section along.
  static D ShiftInPair(__m128d pair, D v) { return _mm256_permute2f128_pd(_mm256_castpd128_pd256(pair), v, 0x20); }
  static D ShiftIn(D prev, D v) { return _mm256_permute2f128_pd(prev, v, 0x21); }
};

#include "engine/eq_wavefront.h"

// Two sections a vector.
EQ_KERNEL_ENTRY void Run(EqSection* const* sections, int count, AudioFrame* frames, int32_t n, EqTally& tally) {
  const unsigned caller = _mm_getcsr();
  _mm_setcsr(kWideKernelMxcsr);
  switch ((count + 1) / 2) {
    case 1: RunWavefront<1, 4>(sections, count, frames, n, tally); break;
    case 2: RunWavefront<2, 2>(sections, count, frames, n, tally); break;
    case 3: RunWavefront<3, 1>(sections, count, frames, n, tally); break;
    default: RunWavefront<4, 1>(sections, count, frames, n, tally); break;
  }
  _mm_setcsr(caller);
  _mm256_zeroupper();   // the caller's SSE code must not pay for dirty upper halves
}

}  // namespace avx2
#pragma GCC pop_options

// GCC 12's AVX-512 intrinsics pass an undefined vector as an unused merge
// source, which its uninitialized-use warning takes for a read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC push_options
#pragma GCC target("avx512f")
namespace avx512 {

// Eight lanes; a lane mask is a mask register.
struct Ops {
  static constexpr int kLanes = 8;
  using D = __m512d;
  using Mask = __mmask8;
  static D Load(const double* p) { return _mm512_loadu_pd(p); }
  static void Store(double* p, D v) { _mm512_storeu_pd(p, v); }
  static D Set(double x) { return _mm512_set1_pd(x); }
  static D Bits(uint64_t b) { return _mm512_castsi512_pd(_mm512_set1_epi64((long long)b)); }
  static D Add(D a, D b) { return _mm512_add_pd(a, b); }
  static D Sub(D a, D b) { return _mm512_sub_pd(a, b); }
  static D Mul(D a, D b) { return _mm512_mul_pd(a, b); }
  static D MulSub(D a, D b, D c) { return _mm512_fmsub_pd(a, b, c); }
  static D MulAdd(D a, D b, D c) { return _mm512_fmadd_pd(a, b, c); }
  static D And(D a, D b) {
    return _mm512_castsi512_pd(_mm512_and_si512(_mm512_castpd_si512(a), _mm512_castpd_si512(b)));
  }
  static D Round(D a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
  static D Min(D a, D b) { return _mm512_min_pd(a, b); }
  static D Max(D a, D b) { return _mm512_max_pd(a, b); }
  static Mask Less(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  static Mask LessEq(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ); }
  static Mask Greater(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  static Mask GreaterEq(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
  static Mask Equal(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
  static Mask NotEqual(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_NEQ_OQ); }
  static Mask Both(Mask a, Mask b) { return (Mask)(a & b); }
  static Mask Either(Mask a, Mask b) { return (Mask)(a | b); }
  static unsigned Lanes(Mask m) { return m; }
  static Mask FromLanes(unsigned bits) { return (Mask)bits; }
  static D Select(Mask m, D yes, D no) { return _mm512_mask_blend_pd(m, no, yes); }
  static double Lane(D v, int j) { return _mm512_cvtsd_f64(_mm512_permutexvar_pd(_mm512_set1_epi64(j), v)); }
  static D SetLanes(D v, unsigned lanes, double x) { return _mm512_mask_broadcastsd_pd(v, (Mask)lanes, _mm_set_sd(x)); }
  // {pair, v[0..5]} and {prev[6], prev[7], v[0..5]}: one section along.
  static D ShiftInPair(__m128d pair, D v) {
    return _mm512_permutex2var_pd(v, _mm512_setr_epi64(8, 9, 0, 1, 2, 3, 4, 5), _mm512_castpd128_pd512(pair));
  }
  static D ShiftIn(D prev, D v) {
    return _mm512_castsi512_pd(_mm512_alignr_epi64(_mm512_castpd_si512(v), _mm512_castpd_si512(prev), 6));
  }
};

#include "engine/eq_wavefront.h"

// Four sections a vector.
EQ_KERNEL_ENTRY void Run(EqSection* const* sections, int count, AudioFrame* frames, int32_t n, EqTally& tally) {
  const unsigned caller = _mm_getcsr();
  _mm_setcsr(kWideKernelMxcsr);
  if (count <= 4)
    RunWavefront<1, 4>(sections, count, frames, n, tally);
  else
    RunWavefront<2, 2>(sections, count, frames, n, tally);
  _mm_setcsr(caller);
  _mm256_zeroupper();
}

}  // namespace avx512
#pragma GCC pop_options
#pragma GCC diagnostic pop

#pragma GCC pop_options   // fp-contract

// The wide kernels' bounds hold for coefficients of ordinary size (every
// product of one with a sample is then 0 or a normal double); the formulas
// give none outside 2^-500 to 2^500.
bool WideKernelsTake(EqSection* const* sections, int count) {
  for (int k = 0; k < count; k++) {
    const EqSection& s = *sections[k];
    for (double c : {s.b0, s.b1, s.b2, s.a1, s.a2}) {
      const double a = std::fabs(c);
      if (!(c == 0 || (a >= 0x1p-500 && a <= 0x1p500))) return false;
    }
  }
  return true;
}

#endif

bool Available(EqKernelSet set) {
  switch (set) {
    case kEqKernelsX87: return true;
#ifdef OSTREVAN_EQ_WIDE_KERNELS
    case kEqKernelsAvx2:
      __builtin_cpu_init();
      return KernelIsaAllowed(kKernelIsaAvx2) && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case kEqKernelsAvx512:
      __builtin_cpu_init();
      return KernelIsaAllowed(kKernelIsaAvx512) && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2") &&
             __builtin_cpu_supports("fma");
#endif
    default: return false;
  }
}

// AVX-512 where the processor has it. The AVX2 kernel, with half the lanes
// a vector, was no faster than the x87 loop (within a few per cent with two
// to four sections, slower with seven, on an AMD Zen 5): it is not chosen
// by itself.
EqKernelSet Preferred() { return Available(kEqKernelsAvx512) ? kEqKernelsAvx512 : kEqKernelsX87; }

std::atomic<int> Active{-1};

EqKernelSet Current() {
  int s = Active.load(std::memory_order_relaxed);
  if (s < 0) {
    s = Preferred();
    Active.store(s, std::memory_order_relaxed);
  }
  return (EqKernelSet)s;
}

std::atomic<uint64_t> WideSteps{0}, ExactSteps{0}, X87Steps{0}, BlocksHandedOver{0};

}  // namespace

bool EqKernelsAvailable(EqKernelSet set) { return Available(set); }
EqKernelSet ActiveEqKernels() { return Current(); }

const char* EqKernelSetName(EqKernelSet set) {
  static const char* const names[kEqKernelSetCount] = {"x87", "AVX2", "AVX-512"};
  return set >= 0 && set < kEqKernelSetCount ? names[set] : "?";
}

bool SelectEqKernels(EqKernelSet set) {
  if (!Available(set)) return false;
  Active.store(set, std::memory_order_relaxed);
  return true;
}

EqKernelCounts CurrentEqKernelCounts() {
  return {WideSteps.load(std::memory_order_relaxed), ExactSteps.load(std::memory_order_relaxed),
          X87Steps.load(std::memory_order_relaxed), BlocksHandedOver.load(std::memory_order_relaxed)};
}

void RunEqSections(EqSection* const* sections, int count, AudioFrame* frames, int32_t n) {
  if (count <= 0 || n <= 0) return;
  count = std::min(count, kMaxEqSections);
  EqTally tally;
  const EqKernelSet set = Current();
#ifdef OSTREVAN_EQ_WIDE_KERNELS
  // One section alone runs faster on the x87 loop: its two recursions fill
  // a fraction of a vector.
  if (set != kEqKernelsX87 && count >= 2 && WideKernelsTake(sections, count)) {
    if (set == kEqKernelsAvx512)
      avx512::Run(sections, count, frames, n, tally);
    else
      avx2::Run(sections, count, frames, n, tally);
  } else
#endif
  {
    const int32_t fromTheStart[kMaxEqSections] = {};
    RunSectionsFrom(sections, fromTheStart, count, frames, n);
    tally.x87 = 2 * (uint64_t)count * (uint64_t)n;
  }
  if (tally.wide) WideSteps.fetch_add(tally.wide, std::memory_order_relaxed);
  if (tally.exact) ExactSteps.fetch_add(tally.exact, std::memory_order_relaxed);
  if (tally.x87) X87Steps.fetch_add(tally.x87, std::memory_order_relaxed);
  if (tally.handedOver) BlocksHandedOver.fetch_add(tally.handedOver, std::memory_order_relaxed);
}
