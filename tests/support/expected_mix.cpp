// The expected mix of a MultiTrack play and its check against a device file
// (see expected_mix.h).
#include "tests/support/expected_mix.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>
#include <algorithm>
#include <cstring>
#include "engine/gain_loader.h"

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

std::vector<int32_t> ExpectedMix(const std::vector<ExpectedMixTrack>& tracks) {
  uint32_t total = 0;
  for (const ExpectedMixTrack& t : tracks) total = std::max(total, t.at + t.file->frames);
  std::vector<int32_t> want(2 * (size_t)total, 0);
  for (const ExpectedMixTrack& t : tracks) {
    int32_t left, right;
    PanLawGains(t.pan, &left, &right);
    const int32_t side[2] = {left, right};
    for (uint32_t i = 0; i < t.file->frames; i++)
      for (int c = 0; c < 2; c++) {
        int64_t x = (int64_t)t.file->samples[2 * i + c] * 256;
        x = (x * (t.faderGains.empty() ? LevelTable[t.fader] : t.faderGains[i])) >> 20;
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
  int64_t current = LevelTable[initial], target = current, step = 0;
  size_t next = 0;
  for (uint32_t i = 0; i < frames; i++) {
    while (next < changes.size() && changes[next].position <= at + i) {
      target = LevelTable[changes[next].value];
      int64_t s = changes[next].slope;
      if (s == 1) {
        current = target;
      } else if (target >= current) {
        step = std::max<int64_t>((target - current) / s, 1);
      } else {
        step = std::min<int64_t>(-((current - target) / s), -1);
      }
      next++;
    }
    gains[i] = (int32_t)current;
    if (current != target) {
      current += step;
      if (step < 0 ? current < target : current > target) current = target;
    }
  }
  return gains;
}

int WaveOutIdOfPcm(const char* name) {
  for (UINT i = 0; i < waveOutGetNumDevs(); i++) {
    WAVEOUTCAPSA caps = {};
    if (waveOutGetDevCapsA(i, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
    const char* end = caps.szPname + std::strlen(caps.szPname);
    const size_t n = std::strlen(name);
    if ((size_t)(end - caps.szPname) >= n && std::strcmp(end - n, name) == 0) return (int)i;
  }
  return -1;
}

bool ExpectDeviceFileHoldsMix(const std::string& played, const std::vector<int32_t>& want,
                              size_t minimumSamples) {
  if (played.size() % 4 != 0) {
    ADD_FAILURE() << played.size() << " bytes played: not whole 16-bit stereo frames";
    return false;
  }
  std::vector<int16_t> got(played.size() / 2);
  if (!got.empty()) std::memcpy(got.data(), played.data(), played.size());
  size_t first = 0;   // the device may start with silence
  while (first < got.size() && got[first] == 0) first++;
  first -= first % 2;
  if (first >= got.size()) {
    ADD_FAILURE() << "nothing but silence reached the device (" << played.size() << " bytes)";
    return false;
  }
  const size_t compared = std::min(want.size(), got.size() - first);
  SCOPED_TRACE(testing::Message() << played.size() << " bytes played, mix from sample " << first);
  bool ok = true;
  if (compared < minimumSamples) {
    ADD_FAILURE() << "the device played " << compared << " samples of the mix, expected at least "
                  << minimumSamples << " of " << want.size();
    ok = false;
  }
  int bad = 0;
  for (size_t i = 0; i < compared && bad < 5; i++)
    if (got[first + i] != want[i]) {
      ADD_FAILURE() << "frame " << i / 2 << (i % 2 ? " right" : " left") << ": " << got[first + i] << ", expected "
                    << want[i];
      bad++;
    }
  for (size_t i = first + compared; i < got.size() && bad < 5; i++)
    if (got[i] != 0) {
      ADD_FAILURE() << "after the mix, sample " << i << " is " << got[i];
      bad++;
    }
  return ok && bad == 0;
}
