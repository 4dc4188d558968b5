// What a MultiTrack play of known files must put on a wave-out device: the
// mix computed in the test (each track's 16-bit frames at 24-bit scale through
// its fader and pan, summed, back to 16 bits), the device behind an ALSA file
// PCM found by its name, and the check of a device file against the mix.
// Test threads only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "tests/support/wav_fixtures.h"

// A 16-bit stereo file of known, never silent frames; seed makes another pattern.
WavFixture PatternFile(uint32_t frames, int seed);

// One track of the mix: its file placed at frame `at`, fader (level index) and pan.
struct ExpectedMixTrack {
  const WavFixture* file;
  uint32_t at;
  int32_t fader;
  int32_t pan;
};
// The interleaved stereo samples (16-bit scale) the output at 0 dB, centre,
// plays for these tracks; as long as the last track's end.
std::vector<int32_t> ExpectedMix(const std::vector<ExpectedMixTrack>& tracks);

// Wine does not keep the order of the further ALSA devices from one start to
// the next: the wave-out id of the one that writes NAME.raw, found by its
// name, or -1.
int WaveOutIdOfPcm(const char* name);

// Checks what a device file holds (16-bit stereo) against the mix: after any
// leading silence, at least minimumSamples samples equal the mix sample for
// sample, and nothing but silence follows it. Adds test failures (at most a
// few, with frame and channel) and returns whether all held.
bool ExpectDeviceFileHoldsMix(const std::string& played, const std::vector<int32_t>& want,
                              size_t minimumSamples);
