// The mix's gain and add loops (see gain_kernels.h).
//
// MixGain keeps bits 20-51 of the 64-bit product sample x gain. The wide
// variants work on the even samples (the left ones) and the odd samples (the
// right ones) as the low halves of 64-bit lanes: a 32 x 32 -> 64 multiply of
// the low halves, then a logical shift right by 20 leaves bits 20-51 in the
// low half again, ready for the next gain of a chain (the high half is never
// read). At the end the odd lanes go back into the high halves. SSE2 only has
// the unsigned multiply: for a negative sample s it gives the product plus
// gain x 2^32, so gain x 2^12 comes off the shifted result. A negative gain
// (none of the gain tables has one) takes the plain loop.
//
// Threads: any.
#include "engine/gain_kernels.h"
#include <atomic>
#include "engine/kernel_limit.h"
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define OSTREVAN_X86_KERNELS 1
#endif

namespace {

// dst (when not null) = src through the gains; sum (when not null) += the same.
void ChainPlain(AudioFrame* sum, AudioFrame* dst, const AudioFrame* src, int32_t frames, const FrameGains* g, int count) {
  for (int32_t i = 0; i < frames; i++) {
    int32_t l = src[i].left, r = src[i].right;
    for (int k = 0; k < count; k++) {
      l = MixGain(l, g[k].left);
      r = MixGain(r, g[k].right);
    }
    if (dst) {
      dst[i].left = l;
      dst[i].right = r;
    }
    if (sum) {
      sum[i].left = MixAdd(sum[i].left, l);
      sum[i].right = MixAdd(sum[i].right, r);
    }
  }
}

void AddPlain(int32_t* dst, const int32_t* src, uint32_t count) {
  for (uint32_t i = 0; i < count; i++) dst[i] = MixAdd(dst[i], src[i]);
}

void NarrowPlain(const int32_t* in, int16_t* out, uint32_t count, bool clip) {
  for (uint32_t i = 0; i < count; i++) {
    const int32_t x = in[i] >> 8;
    out[i] = (int16_t)(clip ? (x > 32767 ? 32767 : x < -32767 ? -32767 : x) : (int32_t)(uint16_t)(uint32_t)x);
  }
}

void ClampPlain(const int32_t* in, int32_t* out, uint32_t count, int32_t limit) {
  for (uint32_t i = 0; i < count; i++) out[i] = in[i] > limit ? limit : in[i] < -limit ? -limit : in[i];
}

void WidenPlain(const int16_t* in, int32_t* out, uint32_t count) {
  for (uint32_t i = 0; i < count; i++) out[i] = (int32_t)((uint32_t)(int32_t)in[i] << 8);
}

uint32_t Magnitude(int32_t v) { return v < 0 ? 0u - (uint32_t)v : (uint32_t)v; }

void PeaksPlain(const AudioFrame* f, int32_t frames, uint32_t* left, uint32_t* right) {
  uint32_t pl = *left, pr = *right;
  for (int32_t i = 0; i < frames; i++) {
    const uint32_t al = Magnitude(f[i].left), ar = Magnitude(f[i].right);
    if (al > pl) pl = al;
    if (ar > pr) pr = ar;
  }
  *left = pl;
  *right = pr;
}

// The even (left) and odd (right) lanes of a wide running maximum folded
// into the two peaks.
void FoldPeaks(const uint32_t* lanes, int count, uint32_t* left, uint32_t* right) {
  for (int k = 0; k < count; k += 2) {
    if (lanes[k] > *left) *left = lanes[k];
    if (lanes[k + 1] > *right) *right = lanes[k + 1];
  }
}

bool NonNegative(const FrameGains* g, int count) {
  for (int k = 0; k < count; k++)
    if (g[k].left < 0 || g[k].right < 0) return false;
  return true;
}

#ifdef OSTREVAN_X86_KERNELS

// i686 calls may arrive with the stack aligned to 4 bytes only. (On x86_64
// the stack cannot be realigned, so the AVX2 loops must not spill 32-byte
// values: the gains of a chain fit in registers, 2 x 4 of the 16.)
#ifdef __i386__
#define KERNEL_SSE2 __attribute__((target("sse2"), force_align_arg_pointer))
#define KERNEL_AVX2 __attribute__((target("avx2"), force_align_arg_pointer))
#define KERNEL_AVX512 __attribute__((target("avx512f"), force_align_arg_pointer))
#else
#define KERNEL_SSE2 __attribute__((target("sse2")))
#define KERNEL_AVX2 __attribute__((target("avx2")))
#define KERNEL_AVX512 __attribute__((target("avx512f")))
#endif

// Two frames a step; the gains are read inside the loop.
KERNEL_SSE2 void ChainSse2(AudioFrame* sum, AudioFrame* dst, const AudioFrame* src, int32_t frames, const FrameGains* g,
                           int count) {
  const __m128i low = _mm_set_epi32(0, -1, 0, -1);
  int32_t i = 0;
  for (; i + 2 <= frames; i += 2) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i even = x, odd = _mm_srli_epi64(x, 32);
    for (int k = 0; k < count; k++) {
      const __m128i gl = _mm_set1_epi32(g[k].left), gr = _mm_set1_epi32(g[k].right);
      const __m128i ql = _mm_set1_epi32((int32_t)((uint32_t)g[k].left << 12));
      const __m128i qr = _mm_set1_epi32((int32_t)((uint32_t)g[k].right << 12));
      __m128i pe = _mm_srli_epi64(_mm_mul_epu32(even, gl), 20);
      __m128i po = _mm_srli_epi64(_mm_mul_epu32(odd, gr), 20);
      even = _mm_sub_epi32(pe, _mm_and_si128(_mm_srai_epi32(even, 31), ql));
      odd = _mm_sub_epi32(po, _mm_and_si128(_mm_srai_epi32(odd, 31), qr));
    }
    if (count) x = _mm_or_si128(_mm_and_si128(even, low), _mm_slli_epi64(odd, 32));
    if (dst) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), x);
    if (sum) {
      __m128i* to = reinterpret_cast<__m128i*>(sum + i);
      _mm_storeu_si128(to, _mm_add_epi32(_mm_loadu_si128(to), x));
    }
  }
  ChainPlain(sum ? sum + i : nullptr, dst ? dst + i : nullptr, src + i, frames - i, g, count);
}

KERNEL_SSE2 void AddSse2(int32_t* dst, const int32_t* src, uint32_t count) {
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_add_epi32(a, b));
  }
  AddPlain(dst + i, src + i, count - i);
}

// Eight samples a step. Wrapping keeps the low 16 bits of x >> 8, sign
// extended within the lane, so that the saturating pack changes nothing;
// clipping lets the pack saturate and then raises -32768 to -32767.
KERNEL_SSE2 void NarrowSse2(const int32_t* in, int16_t* out, uint32_t count, bool clip) {
  const __m128i floor = _mm_set1_epi16(-32767);
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m128i a = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), 8);
    __m128i b = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 4)), 8);
    __m128i r;
    if (clip) {
      r = _mm_max_epi16(_mm_packs_epi32(a, b), floor);
    } else {
      a = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
      b = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
      r = _mm_packs_epi32(a, b);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), r);
  }
  NarrowPlain(in + i, out + i, count - i, clip);
}

// SSE2 has no 32-bit minimum: the compares choose.
KERNEL_SSE2 void ClampSse2(const int32_t* in, int32_t* out, uint32_t count, int32_t limit) {
  const __m128i high = _mm_set1_epi32(limit), low = _mm_set1_epi32(-limit);
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    __m128i over = _mm_cmpgt_epi32(x, high), under = _mm_cmpgt_epi32(low, x);
    x = _mm_or_si128(_mm_andnot_si128(over, x), _mm_and_si128(over, high));
    x = _mm_or_si128(_mm_andnot_si128(under, x), _mm_and_si128(under, low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), x);
  }
  ClampPlain(in + i, out + i, count - i, limit);
}

// Interleaved with zeros each sample lands in the top half of its 32-bit
// lane; the arithmetic shift down by 8 leaves sample x 256.
KERNEL_SSE2 void WidenSse2(const int16_t* in, int32_t* out, uint32_t count) {
  const __m128i zero = _mm_setzero_si128();
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_srai_epi32(_mm_unpacklo_epi16(zero, x), 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_srai_epi32(_mm_unpackhi_epi16(zero, x), 8));
  }
  WidenPlain(in + i, out + i, count - i);
}

// Four frames a step, with the signed multiply; one loop for each chain
// length, for adding or not and for storing or not, so that the gains stay
// in registers.
template <int N, bool Add, bool Store>
KERNEL_AVX2 void ChainAvx2N(AudioFrame* sum, AudioFrame* dst, const AudioFrame* src, int32_t frames, const FrameGains* g) {
  __m256i gl[N > 0 ? N : 1], gr[N > 0 ? N : 1];
#pragma GCC unroll 4
  for (int k = 0; k < N; k++) {
    gl[k] = _mm256_set1_epi32(g[k].left);
    gr[k] = _mm256_set1_epi32(g[k].right);
  }
  int32_t i = 0;
  for (; i + 4 <= frames; i += 4) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    if (N > 0) {
      __m256i even = x, odd = _mm256_srli_epi64(x, 32);
#pragma GCC unroll 4
      for (int k = 0; k < N; k++) {
        even = _mm256_srli_epi64(_mm256_mul_epi32(even, gl[k]), 20);
        odd = _mm256_srli_epi64(_mm256_mul_epi32(odd, gr[k]), 20);
      }
      x = _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
    }
    if (Store) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), x);
    if (Add) {
      __m256i* to = reinterpret_cast<__m256i*>(sum + i);
      _mm256_storeu_si256(to, _mm256_add_epi32(_mm256_loadu_si256(to), x));
    }
  }
  _mm256_zeroupper();   // the caller's SSE code must not pay for dirty upper halves
  ChainPlain(Add ? sum + i : nullptr, Store ? dst + i : nullptr, src + i, frames - i, g, N);
}

// GCC 12's AVX-512 shift and multiply intrinsics pass an undefined vector
// as their unused merge source, which its uninitialized-use warning takes
// for a read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Eight frames a step, the same arithmetic as the AVX2 loop; the frames left
// over go through that loop.
template <int N, bool Add, bool Store>
KERNEL_AVX512 void ChainAvx512N(AudioFrame* sum, AudioFrame* dst, const AudioFrame* src, int32_t frames,
                                const FrameGains* g) {
  __m512i gl[N > 0 ? N : 1], gr[N > 0 ? N : 1];
#pragma GCC unroll 4
  for (int k = 0; k < N; k++) {
    gl[k] = _mm512_set1_epi32(g[k].left);
    gr[k] = _mm512_set1_epi32(g[k].right);
  }
  int32_t i = 0;
  for (; i + 8 <= frames; i += 8) {
    __m512i x = _mm512_loadu_si512(src + i);
    if (N > 0) {
      __m512i even = x, odd = _mm512_srli_epi64(x, 32);
#pragma GCC unroll 4
      for (int k = 0; k < N; k++) {
        even = _mm512_srli_epi64(_mm512_mul_epi32(even, gl[k]), 20);
        odd = _mm512_srli_epi64(_mm512_mul_epi32(odd, gr[k]), 20);
      }
      x = _mm512_mask_blend_epi32(0xAAAA, even, _mm512_slli_epi64(odd, 32));
    }
    if (Store) _mm512_storeu_si512(dst + i, x);
    if (Add) _mm512_storeu_si512(sum + i, _mm512_add_epi32(_mm512_loadu_si512(sum + i), x));
  }
  _mm256_zeroupper();
  ChainAvx2N<N, Add, Store>(Add ? sum + i : nullptr, Store ? dst + i : nullptr, src + i, frames - i, g);
}

#pragma GCC diagnostic pop

// The wide loops of each chain length (0-4), with and without the add and
// the store.
using ChainLoop = void (*)(AudioFrame* sum, AudioFrame* dst, const AudioFrame* src, int32_t frames, const FrameGains* g);
static_assert(kMaxGainChain == 4, "one loop for each chain length");
template <bool Add, bool Store>
const ChainLoop kAvx2Chains[] = {ChainAvx2N<0, Add, Store>, ChainAvx2N<1, Add, Store>, ChainAvx2N<2, Add, Store>,
                                 ChainAvx2N<3, Add, Store>, ChainAvx2N<4, Add, Store>};
template <bool Add, bool Store>
const ChainLoop kAvx512Chains[] = {ChainAvx512N<0, Add, Store>, ChainAvx512N<1, Add, Store>,
                                   ChainAvx512N<2, Add, Store>, ChainAvx512N<3, Add, Store>,
                                   ChainAvx512N<4, Add, Store>};

KERNEL_AVX2 void AddAvx2(int32_t* dst, const int32_t* src, uint32_t count) {
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_add_epi32(a, b));
  }
  _mm256_zeroupper();
  AddPlain(dst + i, src + i, count - i);
}

// The SSE2 arithmetic on 256 bits; the pack works within each 128-bit half,
// so the quarters are put back in order after it.
KERNEL_AVX2 void NarrowAvx2(const int32_t* in, int16_t* out, uint32_t count, bool clip) {
  const __m256i floor = _mm256_set1_epi16(-32767);
  uint32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m256i a = _mm256_srai_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)), 8);
    __m256i b = _mm256_srai_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 8)), 8);
    __m256i r;
    if (clip) {
      r = _mm256_max_epi16(_mm256_packs_epi32(a, b), floor);
    } else {
      a = _mm256_srai_epi32(_mm256_slli_epi32(a, 16), 16);
      b = _mm256_srai_epi32(_mm256_slli_epi32(b, 16), 16);
      r = _mm256_packs_epi32(a, b);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(r, 0xD8));
  }
  _mm256_zeroupper();
  NarrowSse2(in + i, out + i, count - i, clip);
}

KERNEL_AVX2 void ClampAvx2(const int32_t* in, int32_t* out, uint32_t count, int32_t limit) {
  const __m256i high = _mm256_set1_epi32(limit), low = _mm256_set1_epi32(-limit);
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_max_epi32(_mm256_min_epi32(x, high), low));
  }
  _mm256_zeroupper();
  ClampPlain(in + i, out + i, count - i, limit);
}

KERNEL_AVX2 void WidenAvx2(const int16_t* in, int32_t* out, uint32_t count) {
  uint32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i a = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
    const __m256i b = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_slli_epi32(a, 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8), _mm256_slli_epi32(b, 8));
  }
  _mm256_zeroupper();
  WidenSse2(in + i, out + i, count - i);
}

// The magnitude of INT32_MIN is 2^31 both ways: the absolute value's bit
// pattern read unsigned.
KERNEL_AVX2 void PeaksAvx2(const AudioFrame* f, int32_t frames, uint32_t* left, uint32_t* right) {
  __m256i m = _mm256_setzero_si256();
  int32_t i = 0;
  for (; i + 4 <= frames; i += 4)
    m = _mm256_max_epu32(m, _mm256_abs_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + i))));
  uint32_t lanes[8];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), m);
  FoldPeaks(lanes, 8, left, right);
  PeaksPlain(f + i, frames - i, left, right);
}

KERNEL_AVX512 void PeaksAvx512(const AudioFrame* f, int32_t frames, uint32_t* left, uint32_t* right) {
  __m512i m = _mm512_setzero_si512();
  int32_t i = 0;
  // The zero-masked forms: the plain ones start from an undefined register,
  // which the 32-bit compiler warns of.
  for (; i + 8 <= frames; i += 8)
    m = _mm512_maskz_max_epu32(0xFFFF, m, _mm512_maskz_abs_epi32(0xFFFF, _mm512_loadu_si512(f + i)));
  uint32_t lanes[16];
  _mm512_storeu_si512(lanes, m);
  FoldPeaks(lanes, 16, left, right);
  PeaksAvx2(f + i, frames - i, left, right);
}

// (The undefined merge sources of GCC 12's intrinsics, as above.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The truncating and the saturating down-conversions of AVX-512.
KERNEL_AVX512 void NarrowAvx512(const int32_t* in, int16_t* out, uint32_t count, bool clip) {
  const __m256i floor = _mm256_set1_epi16(-32767);
  uint32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m512i x = _mm512_srai_epi32(_mm512_loadu_si512(in + i), 8);
    const __m256i r = clip ? _mm256_max_epi16(_mm512_cvtsepi32_epi16(x), floor) : _mm512_cvtepi32_epi16(x);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), r);
  }
  _mm256_zeroupper();
  NarrowAvx2(in + i, out + i, count - i, clip);
}

KERNEL_AVX512 void WidenAvx512(const int16_t* in, int32_t* out, uint32_t count) {
  uint32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m512i a = _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)));
    const __m512i b = _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 16)));
    _mm512_storeu_si512(out + i, _mm512_slli_epi32(a, 8));
    _mm512_storeu_si512(out + i + 16, _mm512_slli_epi32(b, 8));
  }
  _mm256_zeroupper();
  WidenAvx2(in + i, out + i, count - i);
}

KERNEL_AVX512 void ClampAvx512(const int32_t* in, int32_t* out, uint32_t count, int32_t limit) {
  const __m512i high = _mm512_set1_epi32(limit), low = _mm512_set1_epi32(-limit);
  uint32_t i = 0;
  for (; i + 16 <= count; i += 16)
    _mm512_storeu_si512(out + i, _mm512_max_epi32(_mm512_min_epi32(_mm512_loadu_si512(in + i), high), low));
  _mm256_zeroupper();
  ClampAvx2(in + i, out + i, count - i, limit);
}

#pragma GCC diagnostic pop

KERNEL_AVX512 void AddAvx512(int32_t* dst, const int32_t* src, uint32_t count) {
  uint32_t i = 0;
  for (; i + 16 <= count; i += 16)
    _mm512_storeu_si512(dst + i, _mm512_add_epi32(_mm512_loadu_si512(dst + i), _mm512_loadu_si512(src + i)));
  _mm256_zeroupper();
  AddAvx2(dst + i, src + i, count - i);
}

#endif

bool Available(GainKernelSet set) {
  switch (set) {
    case kGainKernelsPlain: return true;
#ifdef OSTREVAN_X86_KERNELS
    case kGainKernelsSse2: __builtin_cpu_init(); return KernelIsaAllowed(kKernelIsaSse2) && __builtin_cpu_supports("sse2");
    case kGainKernelsAvx2: __builtin_cpu_init(); return KernelIsaAllowed(kKernelIsaAvx2) && __builtin_cpu_supports("avx2");
    case kGainKernelsAvx512:
      __builtin_cpu_init();
      return KernelIsaAllowed(kKernelIsaAvx512) && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f");
#endif
    default: return false;
  }
}

GainKernelSet Widest() {
  for (int s = kGainKernelSetCount - 1; s > 0; s--)
    if (Available((GainKernelSet)s)) return (GainKernelSet)s;
  return kGainKernelsPlain;
}

std::atomic<int> Active{-1};

GainKernelSet Current() {
  int s = Active.load(std::memory_order_relaxed);
  if (s < 0) {
    s = Widest();
    Active.store(s, std::memory_order_relaxed);
  }
  return (GainKernelSet)s;
}

}  // namespace

GainKernelSet ActiveGainKernels() { return Current(); }

const char* GainKernelSetName(GainKernelSet set) {
  static const char* const names[kGainKernelSetCount] = {"plain", "SSE2", "AVX2", "AVX-512"};
  return set >= 0 && set < kGainKernelSetCount ? names[set] : "?";
}

bool SelectGainKernels(GainKernelSet set) {
  if (!Available(set)) return false;
  Active.store(set, std::memory_order_relaxed);
  return true;
}

namespace {
// The chain through the kernel set in use (count within 0-4), into dst or
// added into sum (one of the two is null).
void Chain(AudioFrame* sum, AudioFrame* dst, const AudioFrame* src, int32_t frames, const FrameGains* g, int count) {
  if (frames <= 0) return;
#ifdef OSTREVAN_X86_KERNELS
  if (NonNegative(g, count)) {
    switch (Current()) {
      case kGainKernelsAvx512: (sum ? kAvx512Chains<true, false> : kAvx512Chains<false, true>)[count](sum, dst, src, frames, g); return;
      case kGainKernelsAvx2: (sum ? kAvx2Chains<true, false> : kAvx2Chains<false, true>)[count](sum, dst, src, frames, g); return;
      case kGainKernelsSse2: ChainSse2(sum, dst, src, frames, g, count); return;
      default: break;
    }
  }
#endif
  ChainPlain(sum, dst, src, frames, g, count);
}

int ChainLength(int count) { return count < 0 ? 0 : count > kMaxGainChain ? kMaxGainChain : count; }
}  // namespace

void ScaleFramesChain(AudioFrame* dst, const AudioFrame* src, int32_t frames, const FrameGains* g, int count) {
  count = ChainLength(count);
  if (count == 0) {
    if (dst != src && frames > 0) std::memmove(dst, src, (size_t)frames * kAudioFrameBytes);
    return;
  }
  Chain(nullptr, dst, src, frames, g, count);
}

void AddScaledFrames(AudioFrame* sum, const AudioFrame* src, int32_t frames, const FrameGains* g, int count) {
  count = ChainLength(count);
  if (count == 0) {
    if (frames > 0) AddSamples(reinterpret_cast<int32_t*>(sum), reinterpret_cast<const int32_t*>(src), (uint32_t)frames * 2);
    return;
  }
  Chain(sum, nullptr, src, frames, g, count);
}

void ScaleFrames(AudioFrame* frames, int32_t count, FrameGains gains) { ScaleFramesChain(frames, frames, count, &gains, 1); }

void AddSamples(int32_t* dst, const int32_t* src, uint32_t count) {
#ifdef OSTREVAN_X86_KERNELS
  switch (Current()) {
    case kGainKernelsAvx512: AddAvx512(dst, src, count); return;
    case kGainKernelsAvx2: AddAvx2(dst, src, count); return;
    case kGainKernelsSse2: AddSse2(dst, src, count); return;
    default: break;
  }
#endif
  AddPlain(dst, src, count);
}

void PeakMagnitudes(const AudioFrame* frames, int32_t count, uint32_t* left, uint32_t* right) {
  if (count <= 0) return;
#ifdef OSTREVAN_X86_KERNELS
  switch (Current()) {
    case kGainKernelsAvx512: PeaksAvx512(frames, count, left, right); return;
    case kGainKernelsAvx2: PeaksAvx2(frames, count, left, right); return;
    default: break;   // SSE2 has no unsigned 32-bit maximum
  }
#endif
  PeaksPlain(frames, count, left, right);
}

void NarrowSamplesTo16(const int32_t* in, int16_t* out, uint32_t count, bool clip) {
#ifdef OSTREVAN_X86_KERNELS
  switch (Current()) {
    case kGainKernelsAvx512: NarrowAvx512(in, out, count, clip); return;
    case kGainKernelsAvx2: NarrowAvx2(in, out, count, clip); return;
    case kGainKernelsSse2: NarrowSse2(in, out, count, clip); return;
    default: break;
  }
#endif
  NarrowPlain(in, out, count, clip);
}

void ClampSamples(const int32_t* in, int32_t* out, uint32_t count, int32_t limit) {
#ifdef OSTREVAN_X86_KERNELS
  switch (Current()) {
    case kGainKernelsAvx512: ClampAvx512(in, out, count, limit); return;
    case kGainKernelsAvx2: ClampAvx2(in, out, count, limit); return;
    case kGainKernelsSse2: ClampSse2(in, out, count, limit); return;
    default: break;
  }
#endif
  ClampPlain(in, out, count, limit);
}

void WidenSamplesFrom16(const int16_t* in, int32_t* out, uint32_t count) {
#ifdef OSTREVAN_X86_KERNELS
  switch (Current()) {
    case kGainKernelsAvx512: WidenAvx512(in, out, count); return;
    case kGainKernelsAvx2: WidenAvx2(in, out, count); return;
    case kGainKernelsSse2: WidenSse2(in, out, count); return;
    default: break;
  }
#endif
  WidenPlain(in, out, count);
}
