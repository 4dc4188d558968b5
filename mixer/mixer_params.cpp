// The mixer parameter model (see mixer/mixer_params.h): the value arrays, the
// per-type parameter tables and the start-up and reset operations.
// User-interface thread.
#include "mixer/mixer_params.h"
#include <cstring>
#include "engine/engine_state.h"
#include "mixer/mixer_labels.h"
#include "mixer/mixer_services.h"
#include "mixer/mixer_value_names.h"
#include "session/session_services.h"
#include "shell/preferences.h"

const int32_t MixerChannelTypeOf[kMixerChannelCount] = {
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  1, 1, 1, 1, 1, 1,
  2, 2, 2, 2, 2, 2, 2, 2,
};

MixerParamsRecord MixerParams;
MixerValueArray& EngineMixerParams = MixerParams.engineCopy;
MixerParamRangeTables MixerParamRange;
int32_t MixerDefaultTable[kMixerTypeCount][kMixerParamCount];
int32_t ReservedOutputFlags[kOutputTracks];

namespace {

// The constant parameter tables of the console, one row per parameter or per
// evenly spaced run of parameters (first, last, stride): default, reset,
// minimum, maximum, continuous, and whether automation records it. Numbers
// not named by a row hold zeros.
struct ParamRow {
  int16_t first, last, stride;
  int32_t def, reset, minimum, maximum, continuous, recorded;
};

constexpr int32_t kXyCentre = 0xA000A0;   // X 160 << 16 | Y 160
constexpr int32_t kXyMax = 0x1400140;     // X 320 << 16 | Y 320

const ParamRow kInputRows[] = {
  {0, 0, 1, 0, 0, 0, 8, 0, 0},                // input source
  {1, 1, 1, 320, 320, 0, 320, 1, 1},          // attenuator
  {2, 2, 1, 0, 0, 0, 1, 0, 1},                // phase (the controls have four states)
  {3, 3, 1, 0, 0, 0, 1, 0, 1},                // swap LR
  {4, 4, 1, 0, 0, 0, 6, 0, 1},                // mono mode
  {5, 17, 3, 14, 14, 0, 29, 1, 1},            // Eq-5 .. Eq-1 Q
  {6, 6, 1, 193, 193, 1, 243, 1, 1},          // Eq-5 freq
  {9, 9, 1, 133, 133, 1, 243, 1, 1},          // Eq-4 freq
  {12, 12, 1, 103, 103, 1, 243, 1, 1},        // Eq-3 freq
  {15, 15, 1, 33, 33, 1, 243, 1, 1},          // Eq-2 freq
  {18, 18, 1, 13, 13, 1, 243, 1, 1},          // Eq-1 freq
  {7, 19, 3, 30, 30, 0, 60, 1, 1},            // Eq-5 .. Eq-1 gain, 30 = 0 dB
  {20, 20, 1, 193, 193, 1, 243, 1, 1},        // Eq-HiCut freq
  {21, 21, 1, 13, 13, 1, 243, 1, 1},          // Eq-LoCut freq
  {22, 25, 1, 0, 0, 0, 1, 0, 1},              // Eq-HiCut, Eq-LoCut, Eq-Reset, Eq-In switches
  {26, 26, 1, 0, 0, 0, 24, 0, 0},             // key source
  {27, 28, 1, 0, 0, 0, 243, 1, 1},            // key Eq Hi, Lo
  {29, 29, 1, 0, 0, 0, 1, 0, 0},              // key listen
  {30, 30, 1, 0, 0, 0, 120, 1, 1},            // gate attack
  {31, 31, 1, 48, 48, 0, 73, 1, 1},           // gate release
  {32, 32, 1, 0, 0, 0, 320, 1, 1},            // gate floor
  {33, 33, 1, 320, 320, 0, 320, 1, 1},        // gate threshold
  {34, 34, 1, 0, 0, 0, 1, 0, 1},              // gate on
  {35, 35, 1, 0, 0, 0, 120, 1, 1},            // comp attack
  {36, 36, 1, 48, 48, 0, 73, 1, 1},           // comp release
  {37, 37, 1, 2, 2, 0, 20, 1, 1},             // comp ratio
  {38, 38, 1, 320, 320, 0, 320, 1, 1},        // comp threshold
  {39, 39, 1, 320, 320, 0, 400, 1, 1},        // comp gain
  {40, 40, 1, 0, 0, 0, 0, 0, 0},              // not used
  {41, 41, 1, 0, 0, 0, 1, 0, 1},              // comp on
  {42, 43, 1, 0, 0, 0, 2, 0, 1},              // Fx-Pre, Fx-Pst switches
  {44, 69, 5, 160, 160, 0, 320, 1, 1},        // aux 1-6 pan
  {45, 70, 5, 0, 0, 0, 400, 1, 1},            // aux 1-6 level
  {46, 71, 5, 0, 0, 0, 1, 0, 1},              // aux 1-6 in
  {47, 72, 5, 0, 0, 0, 1, 0, 1},              // aux 1-6 post fader
  {48, 73, 5, 1, 0, 0, 1, 0, 1},              // aux 1-6 post FX: default on, reset off
  {74, 74, 1, 1, 0, 0, 1, 0, 0},              // out assign 1: default on, reset off
  {75, 97, 1, 0, 0, 0, 1, 0, 0},              // out assigns 2-24
  {98, 98, 1, kXyCentre, kXyCentre, 0, kXyMax, 1, 1},   // XY pan
  {99, 100, 1, 0, 0, 0, 400, 1, 1},           // XY sub, centre
  {101, 101, 1, 0, 0, 0, 1, 0, 0},            // XY pan in
  {102, 102, 1, 0, 0, 0, 1, 0, 0},            // solo
  {103, 103, 1, 0, 0, 0, 1, 0, 1},            // mute
  {104, 104, 1, 160, 160, 0, 320, 1, 1},      // pan
  {105, 105, 1, 0, 0, 0, 0, 0, 0},            // label zone
  {106, 106, 1, 320, 320, 0, 400, 1, 1},      // fader
  {107, 108, 1, 0, 0, 0, 0, 0, 0},            // meter zones
  {109, 109, 1, 0, 0, 0, 1, 0, 1},            // gate reverse
  {110, 117, 1, 0, 0, 0, 1, 0, 1},            // XY node switches
  {118, 118, 1, -1, -1, -1, -1, -1, 0},       // terminator
};

const ParamRow kRtnRows[] = {
  {0, 0, 1, 0, 0, 0, 8, 0, 0},                // aux master out
  {1, 2, 1, 0, 0, 0, 2, 0, 1},                // aux-master switches without a control
  {3, 3, 1, 160, 160, 0, 320, 1, 1},          // aux master pan
  {4, 4, 1, 0, 0, 0, 0, 0, 0},                // aux master label zone
  {5, 5, 1, 320, 320, 0, 400, 1, 1},          // aux master fader
  {6, 7, 1, 0, 0, 0, 0, 0, 0},                // aux master meter zones
  {8, 8, 1, 0, 0, 0, 8, 0, 0},                // return input source
  {9, 9, 1, 320, 320, 0, 320, 1, 1},          // attenuator
  {10, 11, 1, 0, 0, 0, 1, 0, 1},              // phase, swap LR
  {12, 12, 1, 0, 0, 0, 6, 0, 1},              // mono mode
  {13, 14, 1, 0, 0, 0, 2, 0, 1},              // Fx-Pre, Fx-Pst switches
  {15, 38, 1, 0, 0, 0, 1, 0, 0},              // out assigns 1-24
  {39, 39, 1, kXyCentre, kXyCentre, 0, kXyMax, 1, 1},   // XY pan
  {40, 41, 1, 0, 0, 0, 400, 1, 1},            // XY sub, centre
  {42, 42, 1, 0, 0, 0, 1, 0, 0},              // XY pan in
  {43, 43, 1, 0, 0, 0, 1, 0, 0},              // solo
  {44, 44, 1, 0, 0, 0, 1, 0, 1},              // mute
  {45, 45, 1, 160, 160, 0, 320, 1, 1},        // pan
  {46, 46, 1, 0, 0, 0, 0, 0, 0},              // label zone
  {47, 47, 1, 320, 320, 0, 400, 1, 1},        // fader
  {48, 49, 1, 0, 0, 0, 0, 0, 0},              // meter zones
  {50, 57, 1, 0, 0, 0, 1, 0, 1},              // XY node switches
  {58, 58, 1, -1, -1, -1, -1, -1, 0},         // terminator
};

const ParamRow kOutputRows[] = {
  {0, 0, 1, 0, 0, 0, 6, 0, 1},                // mono mode
  {1, 3, 1, 0, 0, 0, 2, 0, 1},                // Fx-Pre, Fx-Pst, Fx-FinalRes switches
  {4, 4, 1, 1, 0, 0, 1, 0, 0},                // device out assign 1: default on, reset off
  {5, 27, 1, 0, 0, 0, 1, 0, 0},               // device out assigns 2-24
  {28, 33, 1, 0, 0, 0, 1, 0, 0},              // XY destination switches
  {34, 34, 1, 160, 160, 0, 320, 1, 1},        // pan
  {35, 35, 1, 0, 0, 0, 0, 0, 0},              // label zone
  {36, 36, 1, 320, 320, 0, 400, 1, 1},        // fader
  {37, 38, 1, 0, 0, 0, 0, 0, 0},              // meter zones
  {39, 39, 1, 0, 0, 0, 1, 0, 0},              // solo
  {40, 40, 1, 0, 0, 0, 1, 0, 1},              // mute
  {41, 41, 1, -1, -1, -1, -1, -1, 0},         // terminator
};

struct TypeRows {
  const ParamRow* rows;
  int count;
};
const TypeRows kTypeRows[kMixerTypeCount] = {
  {kInputRows, (int)(sizeof kInputRows / sizeof kInputRows[0])},
  {kRtnRows, (int)(sizeof kRtnRows / sizeof kRtnRows[0])},
  {kOutputRows, (int)(sizeof kOutputRows / sizeof kOutputRows[0])},
};

// The constant tables of each type, expanded from the rows once; records
// after a type's terminator are zeros.
struct ConstantTables {
  MixerParamRangeRecord range[kMixerTypeCount][kMixerParamCount];
  int32_t defaults[kMixerTypeCount][kMixerParamCount];
  int8_t recorded[kMixerTypeCount][kMixerParamCount];
};

const ConstantTables& Constants() {
  static ConstantTables t;
  static bool built = false;
  if (built) return t;
  std::memset(&t, 0, sizeof t);
  for (int type = 0; type < kMixerTypeCount; type++) {
    for (int r = 0; r < kTypeRows[type].count; r++) {
      const ParamRow& row = kTypeRows[type].rows[r];
      for (int p = row.first; p <= row.last; p += row.stride) {
        t.range[type][p] = {row.reset, row.minimum, row.maximum, row.continuous};
        t.defaults[type][p] = row.def;
        t.recorded[type][p] = (int8_t)row.recorded;
      }
    }
  }
  built = true;
  return t;
}

// A transport runs: MultiTrack play, record or live input.
bool TransportRunning() {
  switch (CurrentEngineState.load()) {
    case kEngineRecord: case kEngineRecordReady: case kEngineSrp: case kEngineLiveInput:
    case kEngineMtPlay: case kEngineMtPlayMarked: case kEngineMtLoopMarked:
      return true;
    default:
      return false;
  }
}

void RepaintInFourViews(int strip, int parameter) {
  PaintFullMixerControl(strip, parameter);
  PaintZoomMixerControl(strip, parameter);
  PaintExplodedMixerControl(strip, parameter);
  PaintWideMixerControl(strip, parameter);
}

// The tables hold from the first instruction on, so that code running before
// InitMixer (tests, the session model's own start-up) sees the console's ranges.
const bool kTablesLoaded = (LoadMixerParamTables(), FillTrimWithResetValues(), true);

}  // namespace

int IsMixerParamRecorded(int type, int parameter) {
  if (type < 0 || type >= kMixerTypeCount || parameter < 0 || parameter >= kMixerParamCount) return 0;
  return Constants().recorded[type][parameter];
}

void LoadMixerParamTables() {
  std::memset(MixerParams.live, 0, sizeof MixerParams.live);
  std::memset(MixerParams.staticMix, 0, sizeof MixerParams.staticMix);
  std::memset(MixerParams.trim, 0, sizeof MixerParams.trim);
  std::memset(MixerParams.residue, 0, sizeof MixerParams.residue);
  std::memset(MixerParams.engineCopy, 0, sizeof MixerParams.engineCopy);
  std::memset(MixerParams.shown, 0, sizeof MixerParams.shown);
  std::memset(MixerParams.automated, 0xFF, sizeof MixerParams.automated);
  const ConstantTables& t = Constants();
  std::memset(&MixerParamRange, 0, sizeof MixerParamRange);
  std::memset(MixerDefaultTable, 0, sizeof MixerDefaultTable);
  for (int type = 0; type < kMixerTypeCount; type++) {
    for (int p = 0; p <= MixerParamTerminator(type); p++) {   // the terminator is copied too
      MixerDefaultTable[type][p] = t.defaults[type][p];
      MixerParamRange.reset[type][p] = t.range[type][p].reset;
      MixerParamRange.minimum[type][p] = t.range[type][p].minimum;
      MixerParamRange.maximum[type][p] = t.range[type][p].maximum;
      MixerParamRange.continuous[type][p] = t.range[type][p].continuous;
    }
  }
  // The phase's range record says 0-1, but the phase menu sets all four
  // states ("Off", "Both", "L Only", "R Only"): the menu's range holds
  // wherever a phase is kept within its range (load, snapshot, Offset Mode,
  // surface mappings).
  const int32_t phases = MixerValueNames[kNamesPhase].count - 1;
  MixerParamRange.maximum[kMixerInput][kInPhase] = MixerParamRange.maximum[kMixerRtn][kRtnPhase] = phases;
}

void FillTrimWithResetValues() {
  for (int c = 0; c < kMixerChannelCount; c++) {
    int type = MixerChannelTypeOf[c];
    for (int p = 0; p <= MixerParamTerminator(type); p++) MixerParams.trim[c][p] = MixerParamRange.reset[type][p];
  }
}

void InitMixer() {
  SetChanFaderTaper(Prefs.faderTaper, 0);
  ClearSoloCounts();
  LoadMixerParamTables();
  FillTrimWithResetValues();
  ResetMixerToDefaultTemplate(0);
  // The engine's copy starts as the console, so that the engine's channel
  // set-up finds the default mix even before a run has chased automation.
  std::memcpy(MixerParams.engineCopy, MixerParams.staticMix, sizeof MixerParams.engineCopy);
  CreateFullMixerWindow();
  CreateZoomMixerWindow();
  CreateExplodedMixerWindow();
  CreateWideMixerWindow();
}

void ResetAllMixerChannels() {
  for (int c = 0; c < kMixerChannelCount; c++) {
    int type = MixerChannelTypeOf[c];
    for (int p = 0; p <= MixerParamTerminator(type); p++) MixerParams.staticMix[c][p] = MixerDefaultTable[type][p];
    std::memset(MixerParams.residue[c], 0, sizeof MixerParams.residue[c]);
  }
  ClearAllMixerLabels(0);
  UpdateReservedOutputFlags();
}

namespace {
int32_t ClampValue(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
}  // namespace

void ClearUnsetMixerValues() {
  for (int c = 0; c < kMixerChannelCount; c++) {
    int type = MixerChannelTypeOf[c];
    for (int p = 0; p < kMixerParamCount; p++) {
      int32_t& v = MixerParams.staticMix[c][p];
      if (v == -1) v = 0;
      if (p >= MixerParamTerminator(type)) continue;   // no value lives there
      int32_t lo = MixerParamRange.minimum[type][p], hi = MixerParamRange.maximum[type][p];
      bool xy = (type == kMixerInput && p == kInXYPan) || (type == kMixerRtn && p == kRtnXYPan);
      if (xy) {
        // X and Y each within 0-320
        int32_t x = ClampValue((int32_t)((uint32_t)v >> 16), lo >> 16, hi >> 16);
        int32_t y = ClampValue(v & 0xFFFF, lo & 0xFFFF, hi & 0xFFFF);
        v = (x << 16) | y;
      } else {
        v = ClampValue(v, lo, hi);
      }
    }
  }
}

void UpdateReservedOutputFlags() {
  for (int n = 0; n < kOutputTracks; n++)
    ReservedOutputFlags[n] = MixerParams.staticMix[kFirstOutputTrack + n][kOutDeviceAssign1 + n] != 0;
}

void ClearOutputAssigns(int strip) {
  if (strip < 0 || strip >= kMixerChannelCount) return;
  int channel = MixerStripOrder[strip];
  if (channel < kFirstOutputTrack || channel >= kMixerChannelCount) return;
  for (int p = kOutDeviceAssign1; p < kOutDeviceAssign1 + 24; p++) {
    SetMixerControl(0, channel, p, 0, 0, 1, 0);
    QueueControllerOut(0, channel, p, 0);
    RepaintInFourViews(strip, p);
  }
}

void ReserveOutputChannel(int n) {
  if (n < 0 || n >= kOutputTracks) return;
  int channel = kFirstOutputTrack + n;
  int strip = GetMixerStripOfChannel(channel);
  if (strip < 0) return;   // the strip order always holds every channel
  ClearOutputAssigns(strip);
  ReservedOutputFlags[n] = 1;
  SetMixerControl(0, channel, kOutDeviceAssign1 + n, 1, 0, 1, 0);
  QueueControllerOut(0, channel, kOutDeviceAssign1 + n, 1);
  RepaintInFourViews(strip, kOutDeviceAssign1 + n);
  RepaintInFourViews(strip, kOutPan);
  RepaintInFourViews(strip, kOutFader);
}

void CopyMixerChannelSettings(int channel, SamplePosition position, int32_t* destination,
                              const int32_t* source, int mode) {
  if (channel < 0 || channel >= kInputTracks || !destination || !source) return;
  if (mode == 100) {
    for (int p = 0; p < kMixerParamCount; p++)
      if (p != kInFxPreSw && p != kInFxPostSw) destination[p] = source[p];
  } else if (mode == 103) {
    int live = TransportRunning() ? 1 : 0;
    for (int p = 0; p < kInTerminator; p++) {
      if (!IsMixerParamRecorded(kMixerInput, p) || p == kInFxPreSw || p == kInFxPostSw) continue;
      if (source[p] == destination[p]) continue;
      AppendAutomationEntry(-1, channel, position, live, p, source[p], MixerParamRange.minimum[kMixerInput][p],
                            MixerParamRange.maximum[kMixerInput][p], 1);
    }
  }
}

void ClearSoloCounts() {
  std::memset(MixerSolo.count, 0, sizeof MixerSolo.count);
  MixerSolo.muteTotal = 0;
  MixerSolo.rtnSolos = 0;
  MixerSolo.outputSolos = 0;
}
