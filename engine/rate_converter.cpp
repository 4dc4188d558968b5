// The sample-rate converter (see rate_converter.h).
//
// Phase arithmetic. Each output advances the phase by phaseStep and each input
// frame taken consumes phaseUnit; the table phase of an output is phase /
// phaseDivisor. The Build-Mix kind steps by the exact rational M / L of the
// two rates (unit L, step M, divisor 1). The real-time kind has a table of
// 10000 phases, but its phase runs in units of 1/100,000,000 of an input
// frame (unit 100,000,000, step = the ratio, divisor 10000), so that over a
// long entry the converted audio keeps the ratio exactly instead of the
// ratio cut to four digits.
#include "shell/preferences.h"
#include "engine/rate_converter.h"
#include <windows.h>
#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include "shell/shell_state.h"
#include "engine/engine_services.h"

const int32_t RateQualityFilterLength[2][kRateQualityCount] = {
    {0, 9, 21, 35, 59},   // real-time / vari-pitch
    {0, 29, 39, 59, 79},  // Build Mix
};

static const double kPi = 3.14159265358979323846;
// A table larger than this is not built; its coefficients are computed on the
// spot (only odd custom rate pairs of a Build Mix come near it).
static const uint64_t kMaxTableDoubles = 0x400000;

// ---- Quality settings and the shared tables --------------------------------

struct CoefficientTable {
  double* coefficients;   // L x h, phase-major
  uint32_t L;
  int32_t h;
  double cutoff;
};

constexpr int kRetiredTableSlots = 8;

// Guards everything below. Taken last: nothing under it takes another lock
// (the table work is memory only), so it needs no rank among the shared locks.
static SRWLOCK TableLock = SRWLOCK_INIT;
static int FilterLength[2] = {0, 0};                      // h for new converters
static int PendingItem[2] = {-1, -1};                     // changed while a run streamed
static CoefficientTable CurrentTable[2];                  // the cached table per kind
static double* RetiredTables[2][kRetiredTableSlots];      // replaced while a run may still read them

static void FreeRetiredTablesLocked(int kind) {
  for (int i = 0; i < kRetiredTableSlots; i++) {
    delete[] RetiredTables[kind][i];
    RetiredTables[kind][i] = nullptr;
  }
}

// Takes the kind's current table out of the cache: freed at once when no run
// can be reading it, else kept until the run ends.
static void DropCurrentTableLocked(int kind, bool mayBeInUse) {
  CoefficientTable* t = &CurrentTable[kind];
  if (!t->coefficients) return;
  if (mayBeInUse) {
    int slot = 0;
    while (slot < kRetiredTableSlots && RetiredTables[kind][slot]) slot++;
    if (slot == kRetiredTableSlots) {
      // Eight replacements within one run: the oldest cannot still be in use
      // by a stream set up for this run's quality.
      delete[] RetiredTables[kind][0];
      memmove(&RetiredTables[kind][0], &RetiredTables[kind][1], sizeof(double*) * (kRetiredTableSlots - 1));
      slot = kRetiredTableSlots - 1;
    }
    RetiredTables[kind][slot] = t->coefficients;
  } else {
    delete[] t->coefficients;
  }
  t->coefficients = nullptr;
  t->L = 0;
  t->h = 0;
  t->cutoff = 0;
}

static void ApplyQualityLocked(int kind, int item, bool running) {
  FilterLength[kind] = RateQualityFilterLength[kind][item];
  PendingItem[kind] = -1;
  DropCurrentTableLocked(kind, running);
}

void SetRateConversionQuality(int kind, int item) {
  if (kind < 0 || kind > 1) return;
  if (item < 0) item = 0;
  if (item >= kRateQualityCount) item = kRateQualityCount - 1;
  (kind == 0 ? Working.playRateConversionQuality : Working.buildMixRateConversionQuality) = item;
  if (Shell.mainMenu) {
    int first = kind == 0 ? kRealTimeQualityMenuFirst : kBuildMixQualityMenuFirst;
    for (int i = 0; i < kRateQualityCount; i++)
      CheckMenuItem(Shell.mainMenu, first + i, MF_BYCOMMAND | (i == item ? MF_CHECKED : MF_UNCHECKED));
  }
  AcquireSRWLockExclusive(&TableLock);
  if (EngineRuns())
    PendingItem[kind] = item;
  else
    ApplyQualityLocked(kind, item, false);
  ReleaseSRWLockExclusive(&TableLock);
}

int GetRateConversionQuality(int kind) {
  return kind == 0 ? Working.playRateConversionQuality : kind == 1 ? Working.buildMixRateConversionQuality : 0;
}

int RateConverterFilterLength(int kind) {
  if (kind != 0 && kind != 1) return 0;
  AcquireSRWLockShared(&TableLock);
  int h = FilterLength[kind];
  ReleaseSRWLockShared(&TableLock);
  return h;
}

void EndRateConverterRun() {
  AcquireSRWLockExclusive(&TableLock);
  for (int kind = 0; kind < 2; kind++) {
    if (PendingItem[kind] >= 0) ApplyQualityLocked(kind, PendingItem[kind], false);
    FreeRetiredTablesLocked(kind);
  }
  ReleaseSRWLockExclusive(&TableLock);
}

void FreeRateConverterTable(int kind) {
  if (kind != 0 && kind != 1) return;
  AcquireSRWLockExclusive(&TableLock);
  DropCurrentTableLocked(kind, false);
  FreeRetiredTablesLocked(kind);
  ReleaseSRWLockExclusive(&TableLock);
}

void FreeAllRateConverterTables() {
  FreeRateConverterTable(0);
  FreeRateConverterTable(1);
}

// ---- Coefficients -----------------------------------------------------------

// 4-term Blackman-Harris window at n of a window whose last index is span.
static double BlackmanHarris(double n, double span) {
  if (span <= 0) return 1.0;
  double x = 2.0 * kPi * n / span;
  return 0.35875 - 0.48829 * cos(x) + 0.14128 * cos(2.0 * x) - 0.01168 * cos(3.0 * x);
}

// 2c sin(2 pi c x) / (2 pi c x), 2c at x = 0.
static double LowPass(double cutoff, double x) {
  if (x == 0.0) return 2.0 * cutoff;
  double a = 2.0 * kPi * cutoff * x;
  return 2.0 * cutoff * sin(a) / a;
}

// The coefficient of table phase p, tap k, for a state's L, h and cutoff.
static double Coefficient(const RateConverterState* s, uint32_t p, int32_t k) {
  double n = (double)p + (double)k * s->L;
  return LowPass(s->cutoff, (n - s->halfLh) * s->inverseL) * BlackmanHarris(n, s->LhMinus1);
}

uint32_t GreatestCommonDivisor(uint32_t a, uint32_t b) {
  while (b != 0) {
    uint32_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// Fills a table of L x h doubles for the state; null when it cannot be had.
static double* MakeTable(const RateConverterState* s) {
  uint64_t count = (uint64_t)s->L * (uint64_t)s->h;
  if (count == 0 || count > kMaxTableDoubles) return nullptr;
  double* t = new (std::nothrow) double[(size_t)count];
  if (!t) return nullptr;
  for (uint32_t p = 0; p < s->L; p++)
    for (int32_t k = 0; k < s->h; k++) t[(size_t)p * s->h + k] = Coefficient(s, p, k);
  return t;
}

void BuildRateConverterTable(RateConverterState* s) {
  s->table = nullptr;
  if (s->h <= 0 || (s->kind != 0 && s->kind != 1)) return;
  AcquireSRWLockExclusive(&TableLock);
  CoefficientTable* t = &CurrentTable[s->kind];
  if (!t->coefficients || t->L != s->L || t->h != s->h || t->cutoff != s->cutoff) {
    DropCurrentTableLocked(s->kind, EngineRuns() || s->kind == kRateConverterBuildMix);
    t->coefficients = MakeTable(s);
    if (t->coefficients) {
      t->L = s->L;
      t->h = s->h;
      t->cutoff = s->cutoff;
    }
  }
  s->table = t->coefficients;
  ReleaseSRWLockExclusive(&TableLock);
}

// The windowed sinc of the formula, scaled to a DC gain of exactly 1: at the
// short lengths of the lower qualities the bare formula sums to as little as
// 0.87, which would make a track read at twice its speed about 1.2 dB quieter.
void BuildAntiAliasFilter(RateConverterState* s) {
  double sum = 0;
  for (int32_t n = 0; n < s->preFilterLength; n++) {
    s->preFilterCoefficients[n] =
        LowPass(s->preFilterCutoff, (double)n - s->preFilterCentre) * BlackmanHarris(n, s->preFilterSpan);
    sum += s->preFilterCoefficients[n];
  }
  if (sum > 0)
    for (int32_t n = 0; n < s->preFilterLength; n++) s->preFilterCoefficients[n] /= sum;
}

// ---- Set-up -------------------------------------------------------------------

void ResetRateConverter(RateConverterState* s) {
  uint32_t ratio = s->ratio;
  AudioFrame* buffer = s->buffer;
  uint32_t bufferFrames = s->bufferFrames;
  AudioFrame* aside = s->aside;
  uint32_t asideFrames = s->asideFrames;
  memset(s, 0, sizeof *s);
  s->ratio = ratio;
  s->buffer = buffer;
  s->bufferFrames = bufferFrames;
  s->aside = aside;
  s->asideFrames = asideFrames;
}

void InitRateConverter(RateConverterState* s, uint32_t inputRate, uint32_t outputRate, int kind) {
  if (kind != kRateConverterRealTime && kind != kRateConverterBuildMix) kind = kRateConverterRealTime;
  s->kind = kind;
  s->phase = 0;
  s->historyIndex = 0;
  memset(s->historyLeft, 0, sizeof s->historyLeft);
  memset(s->historyRight, 0, sizeof s->historyRight);
  s->preFilterOn = 0;
  s->table = nullptr;
  s->h = 0;
  if (s->ratio == 0 || inputRate == 0 || outputRate == 0) return;   // nothing to convert

  AcquireSRWLockExclusive(&TableLock);
  // A quality changed during the last run takes effect with the first
  // converter set up after it.
  if (!EngineRuns() && PendingItem[kind] >= 0) ApplyQualityLocked(kind, PendingItem[kind], false);
  int32_t h = FilterLength[kind];
  ReleaseSRWLockExclusive(&TableLock);
  s->h = h;
  if (h <= 0) return;   // linear
  assert(h <= kRateConverterMaxTaps);

  double r = s->ratio / (double)kRatioUnity;
  if (kind == kRateConverterBuildMix) {
    uint32_t g = GreatestCommonDivisor(inputRate, outputRate);
    s->L = outputRate / g;
    s->M = inputRate / g;
    s->phaseUnit = s->L;
    s->phaseStep = s->M;
    s->phaseDivisor = 1;
    s->cutoff = outputRate < inputRate || r > 1.0 ? 0.48 / r : 0.48;
  } else {
    s->L = kRealTimeTablePhases;
    s->M = (uint32_t)floor(r * kRealTimeTablePhases);
    s->phaseUnit = kRatioUnity;
    s->phaseStep = s->ratio;
    s->phaseDivisor = kRatioUnity / kRealTimeTablePhases;
    s->cutoff = 0.48;
  }
  s->inverseL = 1.0 / s->L;
  s->Lh = (double)s->L * h;
  s->halfLh = s->Lh / 2.0;
  s->LhMinus1 = s->Lh - 1.0;
  s->startDelay = (uint32_t)floor((h + 1) * 0.5 / r);
  BuildRateConverterTable(s);

  // Only a stream that reads faster than it writes can alias.
  if (kind == kRateConverterRealTime && r > 1.0) {
    s->preFilterLength = h;
    s->preFilterCutoff = 0.48 / r;
    s->preFilterCentre = h * 0.5;
    s->preFilterSpan = h - 1;
    s->preFilterDelay = (uint32_t)floor((h + 1) * 0.5);
    s->preFilterDelayLeft = s->preFilterDelay;
    s->preFilterIndex = 0;
    memset(s->preHistoryLeft, 0, sizeof s->preHistoryLeft);
    memset(s->preHistoryRight, 0, sizeof s->preHistoryRight);
    BuildAntiAliasFilter(s);
    s->preFilterOn = 1;
  }
}

void CopyRateConverterProgress(RateConverterState* to, const RateConverterState* from) {
  to->outputIndex = from->outputIndex;
  to->fraction = from->fraction;
  to->consumedFrames = from->consumedFrames;
  to->carriedCount = from->carriedCount;
  memcpy(to->carried, from->carried, sizeof to->carried);
  to->phase = from->phase;
  to->startDelay = from->startDelay;
  to->historyIndex = from->historyIndex;
  memcpy(to->historyLeft, from->historyLeft, sizeof to->historyLeft);
  memcpy(to->historyRight, from->historyRight, sizeof to->historyRight);
  to->preFilterDelayLeft = from->preFilterDelayLeft;
  to->preFilterIndex = from->preFilterIndex;
  memcpy(to->preHistoryLeft, from->preHistoryLeft, sizeof to->preHistoryLeft);
  memcpy(to->preHistoryRight, from->preHistoryRight, sizeof to->preHistoryRight);
}

// ---- Running ------------------------------------------------------------------

static int32_t RoundToInt(double x) { return (int32_t)floor(x + 0.5); }

static int32_t RoundAndLimit(double x) {
  if (x >= kAudioFullScale) return kAudioFullScale;
  if (x <= -kAudioFullScale) return -kAudioFullScale;
  int32_t v = RoundToInt(x);
  return v > kAudioFullScale ? kAudioFullScale : v < -kAudioFullScale ? -kAudioFullScale : v;
}

uint32_t RunAntiAliasFilter(RateConverterState* s, AudioFrame* frames, uint32_t count) {
  int32_t n = s->preFilterLength;
  const double* c = s->preFilterCoefficients;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; i++) {
    int32_t at = s->preFilterIndex == 0 ? n - 1 : s->preFilterIndex - 1;
    s->preFilterIndex = at;
    s->preHistoryLeft[at] = s->preHistoryLeft[at + n] = frames[i].left;
    s->preHistoryRight[at] = s->preHistoryRight[at + n] = frames[i].right;
    if (s->preFilterDelayLeft > 0) {
      s->preFilterDelayLeft--;
      continue;
    }
    const double* hl = s->preHistoryLeft + at;
    const double* hr = s->preHistoryRight + at;
    double l = 0, r = 0;
    for (int32_t t = 0; t < n; t++) {
      l += c[t] * hl[t];
      r += c[t] * hr[t];
    }
    // Written at or before the frame just read, so in place is safe.
    frames[kept].left = RoundToInt(l);
    frames[kept].right = RoundToInt(r);
    kept++;
  }
  return kept;
}

static void PushHistory(RateConverterState* s, AudioFrame f) {
  int32_t h = s->h;
  int32_t at = s->historyIndex == 0 ? h - 1 : s->historyIndex - 1;
  s->historyIndex = at;
  s->historyLeft[at] = s->historyLeft[at + h] = f.left;
  s->historyRight[at] = s->historyRight[at + h] = f.right;
}

static void RunPolyphase(RateConverterState* s, uint32_t inFrames) {
  AudioFrame* in = s->aside;
  memcpy(in, s->buffer, (size_t)inFrames * kAudioFrameBytes);
  if (s->preFilterOn) inFrames = RunAntiAliasFilter(s, in, inFrames);

  const int32_t h = s->h;
  const uint32_t target = s->outputTarget;
  const uint32_t capacity = s->bufferFrames;
  uint32_t taken = 0, out = 0;
  for (;;) {
    if (target != 0 && out >= target) break;
    if (s->phase >= s->phaseUnit) {
      AudioFrame f;
      if (taken < inFrames) {
        f = in[taken++];
      } else if (s->lastChunk && s->framesOwed > 0) {
        f.left = f.right = 0;   // the entry's end, padded with silence
      } else {
        break;
      }
      PushHistory(s, f);
      s->phase -= s->phaseUnit;
      continue;
    }
    if (s->startDelay > 0) {
      s->startDelay--;
    } else {
      if (out >= capacity) break;   // cannot happen with buffers sized at set-up
      uint32_t p = (uint32_t)(s->phase / s->phaseDivisor);
      const double* hl = s->historyLeft + s->historyIndex;
      const double* hr = s->historyRight + s->historyIndex;
      double l = 0, r = 0;
      if (s->table) {
        const double* c = s->table + (size_t)p * h;
        for (int32_t k = 0; k < h; k++) {
          l += c[k] * hl[k];
          r += c[k] * hr[k];
        }
      } else {
        for (int32_t k = 0; k < h; k++) {
          double c = Coefficient(s, p, k);
          l += c * hl[k];
          r += c * hr[k];
        }
      }
      s->buffer[out].left = RoundAndLimit(l);
      s->buffer[out].right = RoundAndLimit(r);
      out++;
      if (s->framesOwed > 0) s->framesOwed--;
    }
    s->phase += s->phaseStep;
  }
  s->outputBytes = out * kAudioFrameBytes;
}

// a + fraction x (b - a) / 100,000,000, moving from a toward b and truncated
// toward a.
static int32_t Interpolate(int32_t a, int32_t b, uint32_t fraction) {
  return a + (int32_t)(((int64_t)b - a) * fraction / (int64_t)kRatioUnity);
}

static void RunLinear(RateConverterState* s, uint32_t inFrames) {
  // The carried frames go before the input.
  AudioFrame* in = s->aside;
  uint32_t carried = (uint32_t)s->carriedCount;
  memcpy(in, s->carried, carried * kAudioFrameBytes);
  memcpy(in + carried, s->buffer, (size_t)inFrames * kAudioFrameBytes);
  const uint64_t n = carried + inFrames;
  const uint64_t base = s->consumedFrames;
  const uint32_t target = s->outputTarget;
  const uint32_t capacity = s->bufferFrames;
  const AudioFrame silence = {0, 0};
  uint32_t out = 0;
  for (;;) {
    if (target != 0 && out >= target) break;
    if (out >= capacity) break;
    uint64_t position = s->outputIndex * s->ratio;
    uint64_t frame = position / kRatioUnity;
    uint32_t fraction = (uint32_t)(position % kRatioUnity);
    uint64_t k = frame >= base ? frame - base : 0;
    AudioFrame a, b;
    if (k + 1 < n) {
      a = in[k];
      b = in[k + 1];
    } else if (s->lastChunk && s->framesOwed > 0) {
      a = k < n ? in[k] : silence;
      b = silence;
    } else {
      break;
    }
    s->buffer[out].left = Interpolate(a.left, b.left, fraction);
    s->buffer[out].right = Interpolate(a.right, b.right, fraction);
    out++;
    s->outputIndex++;
    s->fraction = fraction;
    if (s->framesOwed > 0) s->framesOwed--;
  }
  // Keep the frames from the next output's first frame on.
  uint64_t next = s->outputIndex * s->ratio / kRatioUnity;
  uint64_t k = next >= base ? next - base : 0;
  if (k >= n) {
    s->carriedCount = 0;
    s->consumedFrames = base + n;
  } else {
    // The input counts of RateConverterInputFrames leave at most two. An
    // entry's last chunk may hold more than its last outputs need (its
    // length, rounded at the session rate, can leave a few of its Region's
    // frames over): those are not played, and nothing follows them.
    uint64_t keep = n - k;
    assert(keep <= 2 || (s->lastChunk && s->framesOwed == 0));
    if (keep > 2) keep = 2;
    memcpy(s->carried, in + k, (size_t)keep * kAudioFrameBytes);
    s->carriedCount = (int32_t)keep;
    s->consumedFrames = base + k;
  }
  s->outputBytes = out * kAudioFrameBytes;
}

void RunRateConverter(RateConverterState* s) {
  uint32_t inFrames = s->inputBytes / kAudioFrameBytes;
  if (s->ratio == 0 || !s->buffer) {
    s->outputBytes = inFrames * kAudioFrameBytes;
    return;
  }
  // Cannot happen with buffers sized at set-up; survive by converting what fits.
  uint32_t room = s->asideFrames > 2 ? s->asideFrames - 2 : 0;
  assert(inFrames <= room);
  if (inFrames > room) inFrames = room;
  if (s->h > 0)
    RunPolyphase(s, inFrames);
  else
    RunLinear(s, inFrames);
  s->outputTarget = 0;
}

uint32_t RateConverterInputFrames(RateConverterState* s, uint32_t outputs) {
  s->outputTarget = outputs;
  if (outputs == 0) return 0;
  if (s->ratio == 0) return outputs;
  if (s->h > 0) {
    uint64_t phase = s->phase;
    uint32_t delay = s->startDelay, made = 0;
    uint64_t taken = 0;
    while (made < outputs) {
      if (phase >= s->phaseUnit) {
        // Whole input frames at once: the phase only falls by units here.
        uint64_t frames = (phase - s->phaseUnit) / s->phaseUnit + 1;
        taken += frames;
        phase -= frames * s->phaseUnit;
        continue;
      }
      if (delay > 0)
        delay--;
      else
        made++;
      phase += s->phaseStep;
    }
    if (s->preFilterOn) taken += s->preFilterDelayLeft;
    return taken > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)taken;
  }
  uint64_t frame = (s->outputIndex + outputs) * s->ratio / kRatioUnity;
  int64_t needed = (int64_t)(frame - s->consumedFrames) + 2 - s->carriedCount;
  return needed < 0 ? 0 : (uint32_t)needed;
}
