// The wide EQ kernel of one instruction set. eq_section_kernels.cpp includes
// this file once for each set, inside that set's namespace and target, after
// the set's vector operations (`Ops`) and the x87 pieces it falls back on
// (SectionSum, RoundToSample, RunSectionsFrom, EqTally); it includes nothing
// itself.
//
// Lanes: section k's left side is lane 2k and its right side lane 2k + 1, in
// V vectors of Ops::kLanes doubles. At step t, section k works on frame
// t - k*L: its input is the sample section k-1 gave L steps before, read
// from a ring of the last L steps' outputs, so that a section's wait for the
// one before it lies L steps back and only the step's own recursion holds
// the next step up. The first (count-1)*L steps fill the wavefront (a
// section that has not reached frame 0 keeps its history); the steps the
// later sections still owe at the end of the block, and all steps after the
// block is handed over, run on the x87 loop from where each section stands.
//
// One step of one lane, with c = b2, b1, b0, -a2, -a1 and v = x[n-2],
// x[n-1], x[n], y[n-2], y[n-1]:
// - the products as h + l exactly (h = c*v rounded, l = fma(c, v, -h)), and
//   their sum in the x87's order as s1..s4 with each rounding's error kept,
//   give the exact sum Y as yh + yl, to about 2^-100 of the terms;
// - the x87 rounds each of its nine operations to 64 bits, an error of at
//   most 2^-64 of the binade of that result. A product's binade is at most
//   h's; a partial sum's at most that of |s| taken 2^-30 larger (the x87's
//   partial sum lies within 2^-32 of ours, or is below 2^-19 of the terms,
//   and its error then below 2^-80 of them). Their sum times 2^-64, taken
//   2^-7 larger for those small sums and the double-double's own error,
//   bounds how far the x87's result lies from Y;
// - the x87's result then rounds to the double yh when yh is not a power of
//   two (the spacing below one is half) and |yl| plus the bound stays below
//   half a unit in the last place of yh. It lies within that half unit of
//   yh, where no other double lies, so no half-integer either unless yh is
//   one: it rounds to yh's integer (saturated to int32) when yh is not a
//   half-integer;
// - an all-zero step (every input and output in the history exactly zero,
//   as the silent stretches of a block give) is exact: the signed zero the
//   x87's sums of zeros give is s4's.
// Anything else (a value too small or too large for the bounds above, a
// NaN) is in doubt, and the lane's step is taken again on the x87.

// The error of a + b rounded to s (Knuth's two-sum: exact, whatever the
// magnitudes).
inline Ops::D TwoSumError(Ops::D a, Ops::D b, Ops::D s) {
  const Ops::D bb = Ops::Sub(s, a);
  return Ops::Add(Ops::Sub(a, Ops::Sub(s, bb)), Ops::Sub(b, bb));
}

template <int V, int L>
void RunWavefront(EqSection* const* sections, int count, AudioFrame* frames, int32_t n, EqTally& tally) {
  using D = Ops::D;
  using Mask = Ops::Mask;
  constexpr int W = Ops::kLanes, N = V * W;
  static_assert((L & (L - 1)) == 0, "the ring holds a power of two of steps");
  const int lanes = 2 * count, last = count - 1;
  const unsigned allLanes = (1u << lanes) - 1;

  // Each lane's coefficients in the x87 loop's order {b0, b1, b2, a1, a2}
  // and the vectors the steps read: b2, b1, b0, -a2, -a1 and the history.
  double coefs[N][5];
  double table[9][N];   // b2, b1, b0, -a2, -a1, x[n-1], x[n-2], y[n-1], y[n-2]
  for (int j = 0; j < N; j++) {
    if (j >= lanes) {
      for (double& c : coefs[j]) c = 0;
      for (auto& row : table) row[j] = 0;
      continue;
    }
    const EqSection& s = *sections[j / 2];
    const double* h = s.history[j & 1];
    const double c[5] = {s.b0, s.b1, s.b2, s.a1, s.a2};
    for (int i = 0; i < 5; i++) coefs[j][i] = c[i];
    table[0][j] = s.b2;
    table[1][j] = s.b1;
    table[2][j] = s.b0;
    table[3][j] = -s.a2;
    table[4][j] = -s.a1;
    for (int i = 0; i < 4; i++) table[5 + i][j] = h[i];
  }
  D b2[V], b1[V], b0[V], na2[V], na1[V], x1[V], x2[V], y1[V], y2[V];
#pragma GCC unroll 4
  for (int v = 0; v < V; v++) {
    b2[v] = Ops::Load(table[0] + v * W);
    b1[v] = Ops::Load(table[1] + v * W);
    b0[v] = Ops::Load(table[2] + v * W);
    na2[v] = Ops::Load(table[3] + v * W);
    na1[v] = Ops::Load(table[4] + v * W);
    x1[v] = Ops::Load(table[5] + v * W);
    x2[v] = Ops::Load(table[6] + v * W);
    y1[v] = Ops::Load(table[7] + v * W);
    y2[v] = Ops::Load(table[8] + v * W);
  }

  const D magnitude = Ops::Bits(0x7FFFFFFFFFFFFFFFull), binade = Ops::Bits(0x7FF0000000000000ull);
  const D halfUlp = Ops::Set(0x1p-53), errScale = Ops::Set(0x1p-64 * (1 + 0x1p-7)), errFloor = Ops::Set(0x1p-1000);
  const D above = Ops::Set(0x1p-30), half = Ops::Set(0.5), zero = Ops::Set(0.0);
  const D smallest = Ops::Set(0x1p-900), largest = Ops::Set(0x1p900);
  const D lowest = Ops::Set(-2147483648.0), highest = Ops::Set(2147483647.0);

  double ring[L][N] = {};   // the outputs of the last L steps, by step modulo L
  uint32_t exact = 0;       // lane steps taken again on the x87 in this block
  uint32_t stepsInDoubt = 0;   // steps with any lane taken again
  bool handOver = false;

  // The step's arithmetic in every lane: its input, the double and the
  // sample it gives; the result is the lanes whose answer is certain.
  auto compute = [&](int32_t t, D* in, D* yNew, D* out) __attribute__((always_inline)) {
    const double* row = ring[t & (L - 1)];
    {
      D prev[V];
#pragma GCC unroll 4
      for (int v = 0; v < V; v++) prev[v] = Ops::Load(row + v * W);
      const __m128d pair = _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(frames + t)));
      in[0] = Ops::ShiftInPair(pair, prev[0]);
#pragma GCC unroll 4
      for (int v = 1; v < V; v++) in[v] = Ops::ShiftIn(prev[v - 1], prev[v]);
    }
    unsigned good = 0;
#pragma GCC unroll 4
    for (int v = 0; v < V; v++) {
      const D h0 = Ops::Mul(b2[v], x2[v]), l0 = Ops::MulSub(b2[v], x2[v], h0);
      const D h1 = Ops::Mul(b1[v], x1[v]), l1 = Ops::MulSub(b1[v], x1[v], h1);
      const D h2 = Ops::Mul(b0[v], in[v]), l2 = Ops::MulSub(b0[v], in[v], h2);
      const D h3 = Ops::Mul(na2[v], y2[v]), l3 = Ops::MulSub(na2[v], y2[v], h3);
      const D h4 = Ops::Mul(na1[v], y1[v]), l4 = Ops::MulSub(na1[v], y1[v], h4);
      const D s1 = Ops::Add(h0, h1), e1 = TwoSumError(h0, h1, s1);
      const D s2 = Ops::Add(s1, h2), e2 = TwoSumError(s1, h2, s2);
      const D s3 = Ops::Add(s2, h3), e3 = TwoSumError(s2, h3, s3);
      const D s4 = Ops::Add(s3, h4), e4 = TwoSumError(s3, h4, s4);
      // y[n-1] arrives last: its terms are added last.
      const D early = Ops::Add(Ops::Add(Ops::Add(l0, l1), Ops::Add(l2, e1)), Ops::Add(Ops::Add(l3, e2), e3));
      const D low = Ops::Add(Ops::Add(early, l4), e4);
      const D yh = Ops::Add(s4, low), yl = Ops::Sub(low, Ops::Sub(yh, s4));
      // The binade of a partial sum taken a little above it: the x87's own
      // partial sum lies within 2^-32 of ours, or is too small to matter.
      auto sumBinade = [&](D x) __attribute__((always_inline)) { return Ops::And(Ops::MulAdd(x, above, x), binade); };
      const D terms = Ops::Add(Ops::Add(Ops::Add(Ops::And(h0, binade), Ops::And(h1, binade)),
                                        Ops::Add(Ops::And(h2, binade), Ops::And(h3, binade))),
                               Ops::Add(Ops::Add(Ops::And(h4, binade), sumBinade(s1)),
                                        Ops::Add(sumBinade(s2), Ops::Add(sumBinade(s3), sumBinade(s4)))));
      const D err = Ops::MulAdd(terms, errScale, errFloor);
      const D ayh = Ops::And(yh, magnitude), pw = Ops::And(yh, binade);
      Mask ok = Ops::Less(Ops::Add(Ops::And(yl, magnitude), err), Ops::Mul(pw, halfUlp));
      ok = Ops::Both(ok, Ops::Greater(ayh, pw));
      ok = Ops::Both(ok, Ops::GreaterEq(pw, smallest));
      ok = Ops::Both(ok, Ops::LessEq(ayh, largest));
      // Within half a unit of yh no other double lies, so no half-integer
      // either unless yh is one: the x87's result then rounds to yh's integer.
      const D r = Ops::Round(yh);
      ok = Ops::Both(ok, Ops::NotEqual(Ops::And(Ops::Sub(yh, r), magnitude), half));
      const Mask silent = Ops::Both(Ops::Equal(terms, zero), Ops::Both(Ops::Equal(y1[v], zero), Ops::Equal(y2[v], zero)));
      ok = Ops::Either(ok, silent);
      yNew[v] = Ops::Select(silent, s4, yh);
      // + 0 makes a -0 (a small negative value rounded) the +0 the x87 stores.
      out[v] = Ops::Add(Ops::Min(Ops::Max(r, lowest), highest), zero);
      good |= Ops::Lanes(ok) << (v * W);
    }
    return good;
  };

  // The histories move on (a section not yet at frame 0 keeps its own:
  // `ready` holds the lanes of those that are), the ring keeps the step's
  // outputs and the last section's becomes the frame's sample.
  auto advance = [&](int32_t t, bool filling, unsigned ready, const D* in, const D* yNew, const D* out)
                     __attribute__((always_inline)) {
    double* row = ring[t & (L - 1)];
#pragma GCC unroll 4
    for (int v = 0; v < V; v++) {
      if (filling) {
        const Mask keep = Ops::FromLanes(ready >> (v * W));
        x2[v] = Ops::Select(keep, x1[v], x2[v]);
        x1[v] = Ops::Select(keep, in[v], x1[v]);
        y2[v] = Ops::Select(keep, y1[v], y2[v]);
        y1[v] = Ops::Select(keep, yNew[v], y1[v]);
      } else {
        x2[v] = x1[v];
        x1[v] = in[v];
        y2[v] = y1[v];
        y1[v] = yNew[v];
      }
      Ops::Store(row + v * W, out[v]);
    }
    if (!filling) {
      AudioFrame& f = frames[t - last * L];
      f.left = _mm_cvttsd_si32(_mm_load_sd(row + 2 * last));
      f.right = _mm_cvttsd_si32(_mm_load_sd(row + 2 * last + 1));
    }
  };

  // One step: the lanes in doubt are taken again on the x87 before the next.
  auto step = [&](int32_t t, bool filling) __attribute__((always_inline)) {
    D in[V], yNew[V], out[V];
    const unsigned good = compute(t, in, yNew, out);
    const unsigned ready = filling ? allLanes & ((2u << (2 * (t / L) + 1)) - 1) : allLanes;
    const unsigned doubt = ~good & ready;
    // A branch seldom taken, but mispredicted nearly every time it is: the
    // steps in doubt cost more for that than for the x87's own work.
    if (__builtin_expect(doubt != 0, 0)) {
      // The lanes' inputs through memory, so that which vector a lane lies
      // in takes no branch of its own.
      double vx1[N], vx2[N], vin[N], vy1[N], vy2[N];
#pragma GCC unroll 4
      for (int v = 0; v < V; v++) {
        Ops::Store(vx1 + v * W, x1[v]);
        Ops::Store(vx2 + v * W, x2[v]);
        Ops::Store(vin + v * W, in[v]);
        Ops::Store(vy1 + v * W, y1[v]);
        Ops::Store(vy2 + v * W, y2[v]);
      }
      for (unsigned rest = doubt; rest; rest &= rest - 1) {
        const int j = __builtin_ctz(rest);
        const long double sum = SectionSum(coefs[j], vx1[j], vx2[j], vin[j], vy1[j], vy2[j]);
        const double y = (double)sum, o = RoundToSample(sum);
#pragma GCC unroll 4
        for (int v = 0; v < V; v++) {
          const unsigned lane = (rest & -rest) >> (v * W) & ((1u << W) - 1);
          yNew[v] = Ops::SetLanes(yNew[v], lane, y);
          out[v] = Ops::SetLanes(out[v], lane, o);
        }
      }
    }
    exact += (uint32_t)__builtin_popcount(doubt);
    stepsInDoubt += doubt != 0;
    advance(t, filling, ready, in, yNew, out);
  };

  // The block is handed over once the x87 loop would have been the faster.
  // In vector steps: a lane step on the x87 loop takes about half of one, so
  // a step here saves lanes/2 - V; a step in doubt costs about five more (its
  // mispredicted branch) and each lane taken again about one. The margin
  // keeps a few steps in doubt near a block's start, no sign of more, from
  // handing it over.
  auto overBudget = [&](int32_t steps) {
    return 5 * stepsInDoubt + exact > 40 + (uint32_t)steps * (uint32_t)(lanes - 2 * V) / 2;
  };

  int32_t t = 0;
  const int32_t filled = std::min<int32_t>(n, last * L);
  while (t < filled && !handOver) {
    step(t, true);
    handOver = overBudget(++t);
  }
  while (t < n && !handOver) {
    step(t, false);
    handOver = overBudget(++t);
  }

  // The histories back into the sections; what the ring holds of each
  // section's last outputs goes where the next section reads its input; the
  // x87 loop takes every section on from the frame it has reached.
  double state[4][N];
#pragma GCC unroll 4
  for (int v = 0; v < V; v++) {
    Ops::Store(state[0] + v * W, x1[v]);
    Ops::Store(state[1] + v * W, x2[v]);
    Ops::Store(state[2] + v * W, y1[v]);
    Ops::Store(state[3] + v * W, y2[v]);
  }
  int32_t start[kMaxEqSections];
  for (int k = 0; k < count; k++) {
    for (int side = 0; side < 2; side++)
      for (int i = 0; i < 4; i++) sections[k]->history[side][i] = state[i][2 * k + side];
    start[k] = std::max<int32_t>(0, std::min<int32_t>(n, t - k * L));
    tally.wide += 2 * (uint64_t)start[k];
    tally.x87 += 2 * (uint64_t)(n - start[k]);
  }
  for (int k = 0; k < last; k++)
    for (int32_t f = start[k + 1]; f < start[k]; f++) {
      const double* row = ring[(f + k * L) & (L - 1)];
      frames[f].left = _mm_cvttsd_si32(_mm_load_sd(row + 2 * k));
      frames[f].right = _mm_cvttsd_si32(_mm_load_sd(row + 2 * k + 1));
    }
  RunSectionsFrom(sections, start, count, frames, n);
  tally.exact += exact;
  tally.handedOver += handOver;
}
