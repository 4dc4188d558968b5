// The engine's ramped gain words and the two gain tables that turn mixer
// values into Q20 gains: LevelTable (level index 0-400, 0.25 dB a step,
// 320 = 0 dB) and PanTable (the pan law, positions 0-160 used mirrored).
// LoadEngineGains loads every channel's mute, fader, pan, aux-master and XY
// surround gains from EngineMixerParams at run start, with current = target
// so that nothing ramps into the first pass.
//
// Threads: the tables are constant data, read by any thread. LoadEngineGains
// runs on the user-interface thread before the engine threads are resumed.
// During a run each word is written whole by one side at a time: targets and
// steps by ApplyMixerControlToEngine, current values by the pass.
#pragma once
#include <cstddef>
#include <cstdint>
#include "session/track_layout.h"

constexpr int32_t kLevelTableSize = 401;   // level indexes 0-400
constexpr int32_t kPanTableSize = 161;     // pan positions 0-160 (160 = unity)
constexpr int32_t kLevelUnityIndex = 320;  // 0 dB
constexpr int32_t kPanCentre = 160;
constexpr int32_t kPanMaximum = 320;       // full right
constexpr int32_t kGainUnity = 0x100000;   // Q20 1.0

// LevelTable[i]: 0 for i = 0, else 2^20 x 10^((i - 320) / 80) rounded; exact
// at every 20 dB (80, 160, 240, 320, 400).
extern const int32_t LevelTable[kLevelTableSize];
// PanTable[p]: the gain of the attenuated side at pan position p (or 320 - p);
// 0 silence, 160 unity.
extern const int32_t PanTable[kPanTableSize];

// Q20 gain of a level index; an index outside 0-400 is taken at the nearest end.
inline int32_t LevelGain(int32_t index) {
  return LevelTable[index < 0 ? 0 : index >= kLevelTableSize ? kLevelTableSize - 1 : index];
}

// Pan law for position p (0-320, 160 centre; outside is taken at the nearest
// end): the side away from the pan stays at unity, the other side gets
// PanTable[p] (p < 160) or PanTable[320 - p] (p > 160).
void PanLawGains(int32_t position, int32_t* left, int32_t* right);

// One ramped gain: the strip ramps current toward target by step per frame.
struct RampedGain {
  int32_t current;   // Q20, written by the pass
  int32_t target;    // Q20, written by the parameter setter
  int32_t step;      // signed per-frame step, written by the parameter setter
};
static_assert(sizeof(RampedGain) == 12, "three 32-bit words");

// The gain words of one channel (inputs 0-23, Rtn 24-29, outputs 30-37). The
// XY words are used by inputs and Rtn tracks only.
struct ChannelGainState {
  RampedGain mute;           // unity when the mute switch is off, else 0
  RampedGain fader;          // LevelTable[fader]
  RampedGain panLeft;        // pan law of the channel pan
  RampedGain panRight;
  RampedGain xyLeft;         // XY X-left: unity for X <= 159, else PanTable[320 - X]
  RampedGain xyRight;        // XY X-right: unity for X >= 160, else PanTable[X]
  RampedGain xyFront;        // front pair: unity for Y >= 160, else PanTable[Y]
  RampedGain xyMiddle;       // middle pair: PanTable[min(Y, 320 - Y)]
  RampedGain xyRear;         // rear pair: unity for Y <= 159, else PanTable[320 - Y]
  RampedGain xyColumn;       // centre column: PanTable[min(X, 320 - X)]
  RampedGain xyFrontColumn;  // as the front pair
  RampedGain xyRearColumn;   // as the rear pair
  RampedGain xySub;          // LevelTable[XY sub]
  RampedGain xyCentre;       // LevelTable[XY centre]
};
static_assert(sizeof(ChannelGainState) == 14 * 12, "fourteen ramped gains");
static_assert(offsetof(ChannelGainState, xyLeft) == 4 * 12, "");

// The gain words of one aux master (aux 0-5 belongs to Rtn channel 24 + aux).
struct AuxMasterGainState {
  RampedGain fader;          // LevelTable[Rtn parameter 5]
  RampedGain panLeft;        // pan law of Rtn parameter 3
  RampedGain panRight;
};

extern ChannelGainState ChannelGains[kMixerChannelCount];
extern AuxMasterGainState AuxMasterGains[kAuxBuses];

// The XY surround gains of one XY word (X << 16 | Y, each 0-320, 160 centre;
// a half outside 0-320 is taken at the nearest end).
struct XyPanGainSet {
  int32_t left, right;               // X-left, X-right
  int32_t front, middle, rear;       // pair gains
  int32_t column, frontColumn, rearColumn;
};
void XyPanGains(int32_t word, XyPanGainSet* gains);

// Run start, user-interface thread, engine threads suspended: every gain word
// of the 38 channels and 6 aux masters gets current = target = the gain of
// its EngineMixerParams value; steps are left as they are.
void LoadEngineGains();
