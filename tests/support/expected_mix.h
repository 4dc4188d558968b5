// What a MultiTrack play of known files must put on a wave-out device: the
// mix computed in the test (each track's 16-bit frames at 24-bit scale through
// its fader and pan, summed, back to 16 bits), the device behind an ALSA file
// PCM found by its name, and the check of a device file against the mix.
// Test threads only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "engine/audio_block.h"
#include "tests/support/wav_fixtures.h"

// A 16-bit stereo file of known, never silent frames; seed makes another pattern.
WavFixture PatternFile(uint32_t frames, int seed);
// A 16-bit stereo file whose every frame tells its own position (never
// silent, unique up to 983,040,000 frames): left 1 + i % 30000, right
// -(1 + i / 30000); FramePositionOf reads a frame back (-1: not such a frame).
WavFixture PositionFile(uint32_t frames);
int64_t FramePositionOf(int16_t left, int16_t right);

// One track of the mix: its file placed at frame `at`, fader (level index)
// and pan; `strip`, when given, works on the file's frames at 24-bit scale
// before the fader (the EQ and dynamics of the track), followed by `tail`
// frames of silence in which a filter rings out.
struct ExpectedMixTrack {
  const WavFixture* file;
  uint32_t at;
  int32_t fader;
  int32_t pan;
  std::function<void(std::vector<AudioFrame>&)> strip;
  uint32_t tail = 0;
  // When not empty: the fader's Q20 gain at each frame of the file, in
  // place of the fixed fader.
  std::vector<int32_t> faderGains = {};
};

// A fader change at a timeline frame: level index and ramp length in frames
// (1 at once).
struct ExpectedFaderChange {
  uint32_t position;
  int32_t value;
  int32_t slope;
};
// The fader gain at each of `frames` frames from `at`, starting at level
// index `initial`, as a console fader follows the changes: from its frame a
// change moves the gain toward the new level by (target - current) / slope
// a frame (at least 1), and a slope of 1 jumps at once.
std::vector<int32_t> ExpectedFaderGains(uint32_t at, uint32_t frames, int32_t initial,
                                        const std::vector<ExpectedFaderChange>& changes);
// The interleaved stereo samples (16-bit scale) the output at 0 dB, centre,
// plays for these tracks; as long as the last track's end (and its tail).
std::vector<int32_t> ExpectedMix(const std::vector<ExpectedMixTrack>& tracks);

// The channel EQ written out on its own: a section's coefficients in double
// precision from Hz, octaves and dB (peaking) or Hz (the Q 0.6 cuts), and
// the section run over frames in 80-bit extended precision with round to
// nearest, the histories kept as doubles, each result rounded to the
// nearest int32 (saturating).
struct ReferenceEqSection {
  double b0, b1, b2, a1, a2;
  double h[2][4];   // per side x[n-1], x[n-2], y[n-1], y[n-2]
};
int32_t ReferenceEqFrequencyHz(int index);
ReferenceEqSection ReferencePeakingSection(double hz, double octaves, double db, double fs);
ReferenceEqSection ReferenceCutSection(double hz, double fs, bool highPass);
void RunReferenceSection(ReferenceEqSection& section, std::vector<AudioFrame>& frames);
// The channel gate written out on its own, keyed by the frames themselves:
// the floor and threshold from their level indexes, the attack and release
// steps from milliseconds at the rate, each side with its own gain. A normal
// gate opens from its floor a step a frame from the first loud sample, holds
// open and starts falling on the 882nd quiet sample after the last loud one
// it saw while not opening; a reverse gate ducks to its floor the same way
// and rises back to unity after the same hold.
struct ReferenceGateSettings {
  int attackMs, releaseMs;
  int floorIndex, thresholdIndex;
  bool reverse;
};
void RunReferenceGate(const ReferenceGateSettings& gate, std::vector<AudioFrame>& frames, uint32_t rate = 44100);

// The channel compressor written out on its own, with the channel as its own
// key and the dynamics gain at unity: threshold (level index), ratio (the
// ratio table's value over 1024), attack and release (milliseconds of the
// console's tables), each side over blocks of `block` frames as the strip
// gets them, half-wave by half-wave: a half-wave's peak sets the target
// gain, toward which the gain moves by the attack or release step a frame.
struct ReferenceCompressor {
  int thresholdIndex;
  int32_t ratioValue;
  int attackMs;
  int releaseMs;
};
void RunReferenceCompressor(const ReferenceCompressor& c, std::vector<AudioFrame>& frames, uint32_t block,
                            uint32_t rate);
// The calling thread's x87 control word, read and loaded.
uint16_t FpuControlWord();
void LoadFpuControlWord(uint16_t word);

// Wine does not keep the order of the further ALSA devices from one start to
// the next: the wave-out id of the one that writes NAME.raw, found by its
// name, or -1.
int WaveOutIdOfPcm(const char* name);

// What reached a device against the stream the program played into it. When a
// buffer comes back late, Wine's wave-out keeps its ALSA device running by
// writing silence, so a device file holds the stream with runs of silent
// frames added between its frames or lengthened, never a frame changed, lost
// or out of order. The match walks both under that rule.
struct DeviceStreamMatch {
  size_t matchedBytes = 0;     // of the stream, in order
  size_t insertedFrames = 0;   // silent frames the device added
  bool silenceAfter = false;   // nothing but silence follows the matched part
  std::string mismatch;        // empty, or where the device file left the stream
};
DeviceStreamMatch MatchDeviceStream(const std::string& played, const std::string& want, size_t frameBytes);

// Checks that a device file holds at least minimumBytes of `want`, in order,
// with only the device's own silence added, and nothing but silence after it.
// Adds test failures and returns whether all held.
bool ExpectDeviceFileHolds(const std::string& played, const std::string& want, size_t frameBytes,
                           size_t minimumBytes);

// The same for a 16-bit stereo device and the mix as samples.
bool ExpectDeviceFileHoldsMix(const std::string& played, const std::vector<int32_t>& want,
                              size_t minimumSamples);
