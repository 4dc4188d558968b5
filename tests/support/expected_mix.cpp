// The expected mix of a MultiTrack play and its check against a device file
// (see expected_mix.h).
#include "tests/support/expected_mix.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "engine/gain_loader.h"

// Left stays within 1000..3999 and right within -3699..-1200, so no sample is 0. With seed 0,
// frame 100 is left 1000 + 3700 % 3000 = 1700 and right -1200 - 5300 % 2500 = -1500.
WavFixture PatternFile(uint32_t frames, int seed) {
  WavFixture f;
  f.formatCode = 3;
  f.frames = frames;
  for (uint32_t i = 0; i < frames; i++) {
    f.samples.push_back(1000 + (int32_t)((i * (37 + seed)) % 3000));
    f.samples.push_back(-1200 - (int32_t)((i * (53 + seed)) % 2500));
  }
  return f;
}

WavFixture PositionFile(uint32_t frames) {
  WavFixture f;
  f.formatCode = 3;
  f.frames = frames;
  for (uint32_t i = 0; i < frames; i++) {
    // Left counts within a run of 30000 frames and right counts the runs: frame 29999 is (30000,
    // -1), frame 30000 is (1, -2).
    f.samples.push_back(1 + (int32_t)(i % 30000));
    f.samples.push_back(-1 - (int32_t)(i / 30000));
  }
  return f;
}

int64_t FramePositionOf(int16_t left, int16_t right) {
  // A silent frame fails the left test, so the device's added silence reads as -1 and not as
  // position 0.
  if (left < 1 || left > 30000 || right > -1) return -1;
  return (int64_t)(left - 1) + 30000 * (int64_t)(-1 - right);
}

std::vector<int32_t> ExpectedMix(const std::vector<ExpectedMixTrack>& tracks) {
  uint32_t total = 0;
  for (const ExpectedMixTrack& t : tracks) total = std::max(total, t.at + t.file->frames + t.tail);
  // Samples add up at 24-bit scale and lose their low 8 bits only at the end, so the fractions of
  // several tracks count: two tracks of 128 each give 256, thus 1, where shifting each first would
  // give 0.
  std::vector<int32_t> want(2 * (size_t)total, 0);
  for (const ExpectedMixTrack& t : tracks) {
    int32_t left, right;
    PanLawGains(t.pan, &left, &right);
    const int32_t side[2] = {left, right};
    std::vector<AudioFrame> frames(t.file->frames + t.tail);
    for (uint32_t i = 0; i < t.file->frames; i++)
      frames[i] = AudioFrame{t.file->samples[2 * i] * 256, t.file->samples[2 * i + 1] * 256};
    // The strip sees the tail as well as the file's frames; without the tail, a filter's ringing
    // would be cut at the file's end.
    if (t.strip) t.strip(frames);
    for (uint32_t i = 0; i < frames.size(); i++)
      for (int c = 0; c < 2; c++) {
        // The product of a 24-bit sample and a Q20 gain needs 64 bits. Fader and pan are shifted
        // one after the other, each rounding down; a single combined gain could differ in the
        // lowest bit.
        int64_t x = c ? frames[i].right : frames[i].left;
        // faderGains counts from the track's own first frame, not the timeline's. Frames beyond
        // its end, such as the tail, fall back to the fixed fader.
        x = (x * (i < t.faderGains.size() ? t.faderGains[i] : LevelTable[t.fader])) >> 20;
        x = (x * side[c]) >> 20;
        want[2 * ((size_t)t.at + i) + c] += (int32_t)x;
      }
  }
  for (int32_t& v : want) v >>= 8;
  return want;
}

std::vector<int32_t> ExpectedFaderGains(uint32_t at, uint32_t frames, int32_t initial,
                                        const std::vector<ExpectedFaderChange>& changes) {
  std::vector<int32_t> gains(frames);
  // With target equal to current the gain stands still until the first change is due.
  int64_t current = LevelTable[initial], target = current, step = 0;
  size_t next = 0;
  for (uint32_t i = 0; i < frames; i++) {
    // Changes must be sorted by position. Those due at one frame are taken in order, and those
    // before `at` are all taken at the first frame, as if they came there.
    while (next < changes.size() && changes[next].position <= at + i) {
      target = LevelTable[changes[next].value];
      int64_t s = changes[next].slope;
      if (s == 1) {
        current = target;
      } else if (target >= current) {
        // The step is worked out from where the gain is now, so a change in mid-ramp starts from
        // there. The division drops the fraction: a gap of 10 with slope 4 moves 2 a frame and
        // takes five frames, not four. The slope must not be 0.
        step = std::max<int64_t>((target - current) / s, 1);
      } else {
        step = std::min<int64_t>(-((current - target) / s), -1);
      }
      next++;
    }
    // Stored before the step: a ramp still shows the old gain at the frame of its change, while a
    // jump shows the new one.
    gains[i] = (int32_t)current;
    if (current != target) {
      current += step;
      // The last step may pass the target and is cut back to it: with a gap of 11 and step 2, 10
      // goes to 12 and becomes 11.
      if (step < 0 ? current < target : current > target) current = target;
    }
  }
  return gains;
}

int32_t ReferenceEqFrequencyHz(int index) {
  if (index <= 0) return 0;
  // The ranges meet without a gap: index 12 is 95 Hz, 13 is 100 Hz, 103 is 1000 Hz and 104 is 1100
  // Hz.
  if (index <= 12) return 40 + 5 * (index - 1);
  if (index <= 103) return 100 + 10 * (index - 13);
  return 1100 + 100 * (index - 104);
}

// f must be above 0, which index 0 of ReferenceEqFrequencyHz is not: w0 / s would be 0 / 0. At 0
// dB, A is 1, the b and a coefficients agree, and the section passes its input.
ReferenceEqSection ReferencePeakingSection(double f, double octaves, double db, double fs) {
  const double pi = 3.14159265358979;
  const double w0 = 2 * pi * f / fs;
  const double s = std::sin(w0), c = std::cos(w0);
  // db / 40, because the gain at the peak is A squared: 20 dB gives A = 3.162 and a gain of 10.
  const double A = std::pow(10.0, db * 0.025);
  // The first constant is ln 2, which turns octaves into a natural-log width; w0 / s makes up for
  // the bilinear transform's narrowing of the band toward high frequencies.
  const double alpha = s * std::sinh(0.6931471805599453 / 2 * octaves * w0 / s);
  const double a0 = 1 + alpha / A;
  ReferenceEqSection r = {};
  r.b0 = (1 + alpha * A) / a0;
  r.b1 = r.a1 = -2 * c / a0;
  r.b2 = (1 - alpha * A) / a0;
  r.a2 = (1 - alpha / A) / a0;
  return r;
}

ReferenceEqSection ReferenceCutSection(double f, double fs, bool highPass) {
  const double pi = 3.14159265358979;
  const double w0 = 2 * pi * f / fs;
  const double c = std::cos(w0);
  // The factor is 1 / (2 * 0.6), the Q of the cuts.
  const double alpha = std::sin(w0) * 0.8333333333333334;
  const double a0 = 1 + alpha;
  ReferenceEqSection r = {};
  r.a1 = -2 * c / a0;
  r.a2 = (1 - alpha) / a0;
  if (highPass) {
    // The three b terms add up to 0, so a constant input is removed entirely; in the low-pass
    // branch they add up to 1 + a1 + a2, so a constant passes at gain 1.
    r.b0 = r.b2 = (1 + c) / 2 / a0;
    r.b1 = -((1 + c) / a0);
  } else {
    r.b0 = r.b2 = (1 - c) / 2 / a0;
    r.b1 = (1 - c) / a0;
  }
  return r;
}

uint16_t FpuControlWord() {
  uint16_t w;
  __asm__ volatile("fnstcw %0" : "=m"(w));
  return w;
}
void LoadFpuControlWord(uint16_t w) { __asm__ volatile("fldcw %0" : : "m"(w)); }

namespace {
int32_t RoundExtended(long double y) {
  // The limits are tested first because llrintl's result must fit the int32 cast. Rounding follows
  // the control word the caller loaded: with round to nearest, 2.5 becomes 2.
  if (y >= 2147483647.0L) return 2147483647;
  if (y <= -2147483648.0L) return -2147483647 - 1;
  return (int32_t)std::llrintl(y);
}
}  // namespace

void RunReferenceSection(ReferenceEqSection& r, std::vector<AudioFrame>& v) {
  // The control word belongs to the whole thread, so it is put back at the end. The histories stay
  // in r: a second call continues the stream, and a new signal needs a zeroed section.
  const uint16_t saved = FpuControlWord();
  LoadFpuControlWord(0x037F);   // 64-bit precision, round to nearest
  for (AudioFrame& f : v)
    for (int side = 0; side < 2; side++) {
      int32_t& x = side ? f.right : f.left;
      double* h = r.h[side];
      // The casts keep products and sum in extended precision. The order of the terms is part of
      // the result, since each addition rounds.
      long double y = (long double)r.b2 * h[1] + (long double)r.b1 * h[0] + (long double)r.b0 * x -
                      (long double)r.a2 * h[3] - (long double)r.a1 * h[2];
      // Older values move before newer ones overwrite them, and x is kept as input before the
      // output replaces it.
      h[1] = h[0];
      h[0] = x;
      h[3] = h[2];
      // The feedback takes y with its fraction, not the rounded sample that goes out.
      h[2] = (double)y;
      x = RoundExtended(y);
    }
  LoadFpuControlWord(saved);
}

void RunReferenceGate(const ReferenceGateSettings& g, std::vector<AudioFrame>& v, uint32_t rate) {
  const int32_t unity = 0x100000, floor = LevelTable[g.floorIndex];
  // The Q20 level becomes a 24-bit amplitude: 0x100000 gives 0x7FFFFF. The minimum of 1 keeps a
  // zero sample from counting as loud.
  int32_t threshold = (int32_t)(((int64_t)LevelTable[g.thresholdIndex] * 0x7FFFFF) >> 20);
  if (threshold < 1) threshold = 1;
  auto step = [&](int ms, int32_t instant) {
    // With floor 0, 10 ms at 44100 Hz is 441 frames and a step of 1048576 / 441 = 2377. At 0 ms
    // the fixed step is taken, so an attack from 0 still needs four frames to reach unity.
    return ms ? (int32_t)((unity - floor) / ((int64_t)ms * rate / 1000)) : instant;
  };
  const int32_t attack = step(g.attackMs, 0x40000), release = step(g.releaseMs, 0x10000);
  const int kHold = 882;
  auto times = [](int32_t x, int32_t gain) { return (int32_t)(((int64_t)x * gain) >> 20); };
  for (int side = 0; side < 2; side++) {
    int32_t gain = g.reverse ? unity : floor;
    bool opening = false;
    int quiet = 0;   // quiet samples counted since the last loud one
    for (AudioFrame& f : v) {
      int32_t& x = side ? f.right : f.left;
      const bool loud = x >= threshold || x <= -threshold;   // the key is the sample itself
      if (!g.reverse) {
        // While the gain ramps, loudness is not looked at and quiet samples are not counted; the
        // hold begins only when unity is reached.
        if (opening) {
          x = times(x, gain);
          gain += attack;
          if (gain >= unity) gain = unity, opening = false;
        } else if (loud) {
          quiet = 0;
          // The sample that triggers still gets the old gain. A loud sample during the fall starts
          // the ramp from the gain reached so far, not from the floor.
          if (gain != unity) x = times(x, gain), opening = true;
        } else if (gain == 0) {
          x = 0;
        } else {
          x = times(x, gain);
          if (quiet < kHold) quiet++;
          // The 882nd quiet sample itself is played at the held gain; the first lowered gain falls
          // on the next one.
          if (quiet >= kHold) gain = std::max(gain - release, floor);
        }
      } else {
        if (opening) {
          x = times(x, gain);
          // Here the attack step lowers the gain and the release step raises it; `opening` marks
          // the way down to the floor.
          gain -= attack;
          if (gain < floor) gain = floor, opening = false;
        } else if (loud) {
          quiet = 0;
          x = times(x, gain);
          if (gain != floor) opening = true;
        } else {
          x = times(x, gain);
          if (quiet < kHold) quiet++;
          if (quiet >= kHold && gain < unity) gain = std::min(gain + release, unity);
        }
      }
    }
  }
}

int WaveOutIdOfPcm(const char* name) {
  for (UINT i = 0; i < waveOutGetNumDevs(); i++) {
    WAVEOUTCAPSA caps = {};
    if (waveOutGetDevCapsA(i, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
    const char* end = caps.szPname + std::strlen(caps.szPname);
    const size_t n = std::strlen(name);
    // The name is compared with the end of the device's name, and the length test keeps end - n
    // inside the string. The first match wins, so no wanted name should be the ending of
    // another's.
    if ((size_t)(end - caps.szPname) >= n && std::strcmp(end - n, name) == 0) return (int)i;
  }
  return -1;
}

namespace {
bool SilentFrame(const std::string& bytes, size_t frame, size_t frameBytes) {
  for (size_t k = 0; k < frameBytes; k++)
    if (bytes[frame * frameBytes + k] != 0) return false;
  return true;
}
bool SameFrame(const std::string& a, size_t i, const std::string& b, size_t j, size_t frameBytes) {
  return std::memcmp(a.data() + i * frameBytes, b.data() + j * frameBytes, frameBytes) == 0;
}
size_t SilentRun(const std::string& bytes, size_t frame, size_t frames, size_t frameBytes) {
  size_t n = 0;
  while (frame + n < frames && SilentFrame(bytes, frame + n, frameBytes)) n++;
  return n;
}
std::string FrameText(const std::string& bytes, size_t frame, size_t frameBytes) {
  std::string text;
  char hex[4];
  for (size_t k = 0; k < frameBytes; k++) {
    std::snprintf(hex, sizeof hex, "%02x", (unsigned char)bytes[frame * frameBytes + k]);
    text += hex;
  }
  return text;
}
}  // namespace

DeviceStreamMatch MatchDeviceStream(const std::string& played, const std::string& want, size_t frameBytes) {
  DeviceStreamMatch m;
  const size_t np = played.size() / frameBytes, nw = want.size() / frameBytes;
  size_t i = 0, j = 0;
  while (i < np && j < nw) {
    if (SilentFrame(played, i, frameBytes)) {
      // A run of silence may only be longer than the stream's own, never shorter,
      // unless the device file ends inside it.
      const size_t zp = SilentRun(played, i, np, frameBytes), zw = SilentRun(want, j, nw, frameBytes);
      // Five silent frames played for three in the stream take 3 and count 2 as added; where the
      // stream has none, all five are added.
      if (zp < zw && i + zp < np) {
        m.mismatch = "silence of " + std::to_string(zw) + " frames played as " + std::to_string(zp) +
                     " at device frame " + std::to_string(i);
        break;
      }
      const size_t taken = std::min(zp, zw);
      if (i + zp < np) m.insertedFrames += zp - taken;   // the device file's own end is not added silence
      i += zp;
      j += taken;
      continue;
    }
    if (!SameFrame(played, i, want, j, frameBytes)) {
      m.mismatch = "device frame " + std::to_string(i) + " is " + FrameText(played, i, frameBytes) +
                   ", stream frame " + std::to_string(j) + " is " + FrameText(want, j, frameBytes);
      break;
    }
    i++;
    j++;
  }
  m.matchedBytes = j * frameBytes;
  // When the device file ended first, both sides are 0 and this holds; when the stream ended
  // first, the whole rest must be silent. That rest is not counted in insertedFrames.
  m.silenceAfter = m.mismatch.empty() && SilentRun(played, i, np, frameBytes) == np - i;
  return m;
}

bool ExpectDeviceFileHolds(const std::string& played, const std::string& want, size_t frameBytes,
                           size_t minimumBytes) {
  if (played.size() % frameBytes != 0) {
    ADD_FAILURE() << played.size() << " bytes played: not whole frames of " << frameBytes << " bytes";
    return false;
  }
  const DeviceStreamMatch m = MatchDeviceStream(played, want, frameBytes);
  SCOPED_TRACE(testing::Message() << played.size() << " bytes played, " << m.matchedBytes << " of "
                                  << want.size() << " matched, " << m.insertedFrames
                                  << " silent frames added by the device");
  if (m.insertedFrames) printf("the device added %zu silent frames\n", m.insertedFrames);
  bool ok = true;
  if (!m.mismatch.empty()) {
    ADD_FAILURE() << m.mismatch;
    ok = false;
  } else if (!m.silenceAfter) {
    ADD_FAILURE() << "something other than silence follows the stream";
    ok = false;
  }
  // A file of added silence alone matches without a mismatch, so it is refused here even when
  // minimumBytes is 0.
  if (m.matchedBytes == 0 && ok) {
    ADD_FAILURE() << "nothing but silence reached the device";
    ok = false;
  } else if (m.matchedBytes < minimumBytes) {
    ADD_FAILURE() << "the device played " << m.matchedBytes << " bytes of the stream, expected at least "
                  << minimumBytes << " of " << want.size();
    ok = false;
  }
  return ok;
}

bool ExpectDeviceFileHoldsMix(const std::string& played, const std::vector<int32_t>& want,
                              size_t minimumSamples) {
  std::string bytes(want.size() * 2, '\0');
  for (size_t i = 0; i < want.size(); i++) {
    const int16_t v = (int16_t)want[i];
    std::memcpy(&bytes[i * 2], &v, 2);
  }
  // A stereo frame is 4 bytes, and each sample counts 2 toward the minimum.
  return ExpectDeviceFileHolds(played, bytes, 4, minimumSamples * 2);
}

void RunReferenceCompressor(const ReferenceCompressor& c, std::vector<AudioFrame>& frames, uint32_t block,
                            uint32_t rate) {
  constexpr int64_t kUnity = 0x100000;
  const int64_t g = LevelTable[c.thresholdIndex];
  const int64_t T = std::max<int64_t>(1, g * 0x7FFFFF >> 20);
  // At ratioValue 1024 this is the threshold's own gain, at 512 halfway from there to unity. It
  // only sets the step sizes; the gain itself is bounded by target.
  const int64_t floor = kUnity - (kUnity - g) * c.ratioValue / 1024;
  int64_t attack = std::max<int64_t>(1, (kUnity - floor) / ((int64_t)rate * std::max(c.attackMs, 1) / 1000));
  if (c.attackMs == 0) attack *= 8;
  const int64_t release = std::max<int64_t>(1, (kUnity - floor) / ((int64_t)(c.releaseMs + 40) * rate / 1000));
  for (int side = 0; side < 2; side++) {
    auto at = [&](size_t i) -> int32_t& { return side ? frames[i].right : frames[i].left; };
    int64_t gain = kUnity, target = kUnity;
    // block must not be 0, or start would never advance. Gain and target carry over from block to
    // block, but half-waves are cut at block ends, so the block size changes the result.
    for (size_t start = 0; start < frames.size(); start += block) {
      const size_t n = std::min<size_t>(block, frames.size() - start);
      std::vector<int32_t> key(n);
      // The peaks are read from this copy, taken before the gain changes the block.
      for (size_t i = 0; i < n; i++) key[i] = at(start + i);
      size_t pos = 0;
      // A block that begins with a negative sample has an empty positive turn first, which sets
      // the target back to unity.
      for (bool positive = true; pos < n; positive = !positive) {
        size_t e = pos;
        int64_t peak = 0;
        for (; e < n && (key[e] >= 0) == positive; e++) peak = std::max<int64_t>(peak, std::llabs(key[e]));
        // At ratioValue 1024 a peak of 2T gives half of unity and so comes out at T; at 512 it
        // gives two thirds. A half-wave below T returns the target to unity only if it ends inside
        // the block; one that reaches the block's end keeps the old target.
        if (peak >= T) target = T * kUnity / ((peak - T) * c.ratioValue / 1024 + T);
        else if (e < n) target = kUnity;
        size_t j = pos;
        for (; j < n && (at(start + j) >= 0) == positive; j++) {
          // The sample takes the gain before its step, so a new target is first heard one frame
          // later.
          if (gain != kUnity) at(start + j) = (int32_t)((int64_t)at(start + j) * gain >> 20);
          if (gain > target) gain = std::max(gain - attack, target);
          else if (gain < target) gain = std::min(gain + release, target);
        }
        pos = j;
      }
    }
  }
}
