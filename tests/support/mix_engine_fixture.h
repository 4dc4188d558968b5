// Test set-up for the mix engine: a neutral console, the run lists a run
// set-up would build, source rings fed directly with known frames, device
// rings of the test's own on the wave-out slots, and an independent model of
// the console arithmetic to compare the passes with. Test thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>
#include "engine/audio_block.h"

namespace mixtest {

// Every parameter of every channel at a neutral setting: trims and faders at
// 0 dB, pans centred, XY centred, sends out at 0 dB, no assigns.
void NeutralConsole();

struct RunShape {
  std::vector<int> playTracks, liveTracks, returnsFromAux, auxBuses, usedOutputs, outputSlots;
  int blockFrames = 256;
  int engineBits = 24;
  int engineState = 20;      // EngineState of the run
  int prefill = 0;           // PrefillCounter
  uint32_t rate = 44100;     // the run's sample rate
  int dither = 0;            // the run's dither type
  std::function<void()> afterStart;   // PlayThrough: run right after the run start (e.g. the plug-ins' start)
};
// Lists, rings, positions, streams, the stop reason and what a run start
// loads from the console (meters, EQ, dynamics, gains, dither) as a run
// start leaves them; the wave-out slots of the shape get
// rings of the test's own, emptied.
void StartRun(const RunShape& shape);

// Appends frames to a play track's source ring (as the refill would);
// atEnd marks its source at its end afterwards.
void FeedTrack(int track, const std::vector<AudioFrame>& frames, bool atEnd);
// The track's source can deliver nothing more (a read failure), and is not at its end.
void StallTrack(int track);
// Everything written to a wave-out slot's ring since the last call, as bytes.
std::vector<uint8_t> DrainSlot(int slot);

// What a 24-bit (left-justified) slot received since the last drain, back at
// 24-bit scale.
std::vector<AudioFrame> DeviceFrames24(int slot);
// The same for a 16-bit slot, each sample times 256.
std::vector<AudioFrame> DeviceFrames16(int slot);

// Plays the given frames on tracks 1.. (each track on output 1, output 1 on
// device 0, the shape's block, rate, bits and dither) through real-time
// passes and returns what device 0 received, as long as the longest track,
// at 24-bit scale (a 16-bit device's samples times 256). The console's other values are the caller's.
std::vector<AudioFrame> PlayThrough(const std::vector<std::vector<AudioFrame>>& tracks, RunShape shape);

// Deterministic test audio: n frames of noise within +-amplitude.
std::vector<AudioFrame> Noise(uint32_t seed, int n, int32_t amplitude);

// The console arithmetic, written out plainly.
inline int32_t Gain(int32_t s, int32_t g) { return (int32_t)(uint32_t)(((int64_t)s * g) >> 20); }
inline int32_t Sum(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
void PanLaw(int p, int32_t* left, int32_t* right);

}  // namespace mixtest
