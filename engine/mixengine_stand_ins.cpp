// Storage and stand-in bodies for what the mix engine uses of engine work
// that lands later (see mixengine_stand_ins.h). The gain tables follow the
// level rule and the pan breakpoints, and LoadEngineGains loads the gain
// words from EngineMixerParams, so that a run mixes with the console's
// values; every DSP step of later work passes the block through unchanged.
#include "engine/mixengine_stand_ins.h"
#include <cmath>
#include <cstring>
#include "mixer/mixer_services.h"

EngineRunLists EngineRun;

namespace {
// An empty run: every list ended at once, a 512-frame block, 16 bits.
struct EngineRunInit {
  EngineRunInit() {
    EngineRunLists& r = EngineRun;
    std::memset(&r, 0, sizeof r);
    r.playTracks[0] = r.liveTracks[0] = r.returnsFromAux[0] = r.returnLiveInputs[0] = -1;
    r.auxBuses[0] = r.usedOutputs[0] = r.outputSlots[0] = -1;
    for (int t = 0; t < kMixInputTracks; t++) r.liveTrackSlot[t] = -1;
    for (int k = 0; k < kMixReturns; k++) r.returnInputSlot[k] = -1;
    r.blockFrames = 512;
    r.blockBytes = 512 * 8;
    r.engineBits = 16;
    r.ltcOutputSlot = -1;
  }
} engineRunInit;
}  // namespace

TrackStream TrackStreams[kMixInputTracks];
void RefillSourceRingsIfLow() {}

ChannelGainState ChannelGains[kMixChannels];
AuxMasterGainState AuxMasterGains[kMixAuxes];
int32_t LevelTable[401];
int32_t PanTable[161];

namespace {

int32_t LevelOfDb(double db) { return (int32_t)std::lround(1048576.0 * std::pow(10.0, db / 20.0)); }

// Fills both tables once (static initialisation).
struct GainTablesInit {
  GainTablesInit() {
    LevelTable[0] = 0;
    for (int i = 1; i <= 400; i++) LevelTable[i] = LevelOfDb((i - 320) / 4.0);
    LevelTable[40] = 331;
    PanTable[0] = 0;
    PanTable[1] = LevelOfDb(-70); PanTable[2] = LevelOfDb(-60); PanTable[3] = LevelOfDb(-50);
    for (int i = 4; i <= 10; i++) PanTable[i] = LevelOfDb(-48 + 2 * (i - 4));
    for (int i = 11; i <= 16; i++) PanTable[i] = LevelOfDb(-35 + (i - 11));
    for (int i = 17; i <= 39; i++) PanTable[i] = LevelOfDb(-29.5 + 0.5 * (i - 17));
    static const int at[] = {40, 50, 60, 70, 75, 80, 85, 90, 100, 130, 160};
    static const int32_t gain[] = {139965, 166725, 209715, 263195, 289413, 329142, 346167, 374542, 525338, 730870, 1048576};
    for (int k = 0; k + 1 < 11; k++)
      for (int i = at[k]; i <= at[k + 1]; i++)
        PanTable[i] = gain[k] + (int32_t)std::lround((double)(gain[k + 1] - gain[k]) * (i - at[k]) / (at[k + 1] - at[k]));
  }
} gainTablesInit;

void Steady(RampedGain& g, int32_t value) { g.current = g.target = value; }

int32_t Level(int32_t v) { return LevelTable[v < 0 ? 0 : v > 400 ? 400 : v]; }

void PanGains(int32_t p, RampedGain& left, RampedGain& right) {
  if (p < 0) p = 0;
  if (p > 320) p = 320;
  if (p >= 160) { Steady(right, kQ20Unity); Steady(left, PanTable[320 - p]); }
  else { Steady(left, kQ20Unity); Steady(right, PanTable[p]); }
}

void XyGains(ChannelGainState& g, int32_t word) {
  int32_t x = (word >> 16) & 0xFFFF, y = word & 0xFFFF;
  if (x > 320) x = 320;
  if (y > 320) y = 320;
  PanGains(x, g.xyLeft, g.xyRight);
  Steady(g.xyColumn, PanTable[x < 320 - x ? x : 320 - x]);
  if (y >= 160) {
    Steady(g.xyFront, kQ20Unity); Steady(g.xyMiddle, PanTable[320 - y]); Steady(g.xyRear, PanTable[320 - y]);
    Steady(g.xyFrontColumn, kQ20Unity); Steady(g.xyRearColumn, PanTable[320 - y]);
  } else {
    Steady(g.xyFront, PanTable[y]); Steady(g.xyMiddle, PanTable[y]); Steady(g.xyRear, kQ20Unity);
    Steady(g.xyFrontColumn, PanTable[y]); Steady(g.xyRearColumn, kQ20Unity);
  }
}

}  // namespace

void LoadEngineGains() {
  for (int c = 0; c < kMixChannels; c++) {
    const int32_t* p = EngineMixerParams[c];
    ChannelGainState& g = ChannelGains[c];
    int mute = c < 24 ? kInMute : c < 30 ? kRtnMute : kOutMute;
    int fader = c < 24 ? kInFader : c < 30 ? kRtnFader : kOutFader;
    int pan = c < 24 ? kInPan : c < 30 ? kRtnPan : kOutPan;
    Steady(g.mute, p[mute] == 0 ? kQ20Unity : 0);
    Steady(g.fader, Level(p[fader]));
    PanGains(p[pan], g.panLeft, g.panRight);
    if (c < 30) {
      XyGains(g, p[c < 24 ? kInXYPan : kRtnXYPan]);
      Steady(g.xySub, Level(p[c < 24 ? kInXYSub : kRtnXYSub]));
      Steady(g.xyCentre, Level(p[c < 24 ? kInXYCenter : kRtnXYCenter]));
    }
  }
  for (int a = 0; a < kMixAuxes; a++) {
    const int32_t* p = EngineMixerParams[24 + a];
    Steady(AuxMasterGains[a].fader, Level(p[kRtnAuxMasterFader]));
    PanGains(p[kRtnAuxMasterPan], AuxMasterGains[a].panLeft, AuxMasterGains[a].panRight);
  }
}

RecordTapSlot RecordTapSlots[kRecordTapSlots];
int32_t ArmedRecordSlotCount = 0;
int32_t RecordButtonState = 0;
SamplePosition TrackPunchIn[kMixInputTracks];
SamplePosition TrackPunchOut[kMixInputTracks];
int RecordSlotOfChannel(int channel) {
  for (int s = 0; s < kRecordTapSlots; s++)
    if (RecordTapSlots[s].armed && RecordTapSlots[s].channel == channel && RecordTapSlots[s].ring) return s;
  return -1;
}
int RecordSlotOfTrack(int track) {
  for (int s = 0; s < kRecordTapSlots; s++)
    if (RecordTapSlots[s].armed && RecordTapSlots[s].track == track && RecordTapSlots[s].ring) return s;
  return -1;
}
int32_t PreFxPatchBeforeEqDyn[kMixInputTracks];
int32_t DynBeforeEq[kMixInputTracks];
int32_t RecordTapBeforeEqDyn = 0;

float SoftSynthOutputBuffers[kSoftSynthOutputs][2][kSoftSynthFrames];
int32_t SynthTracksOnly = 0;
uint32_t InputCaptureMarginBytes = 0;

void RunPrePatch(int) {}
void RunPostPatch(int) {}
void RunFinalResPatch(int) {}
void ProcessChannelEq(int, int) {}
void ProcessChannelDynamics(int) {}
void ApplyDither(int) {}
void WriteChannelMeter(int) {}
void GenerateLtcBlock() {}
