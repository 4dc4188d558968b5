// Sends, output routing and the XY surround pan (see sends_and_routing.h).
// Every destination is a summing ring except the return ring, which the aux
// master fills by plain copying; each writer adds at its own position with
// the ring's lazy clearing, and a position moves on when at least one
// destination took the block. Pass thread only.
#include "engine/sends_and_routing.h"
#include <cstring>
#include "engine/engine_state.h"
#include "engine/gain_kernels.h"
#include "engine/strip_stages.h"
#include "engine/track_chains.h"
#include "mixer/mixer_services.h"

namespace {

AudioFrame SendBlock[kLongestStageFrames];   // the scaled copy a destination receives


// Adds the stage block into every summing ring of the list whose switch is
// on, all at the same writer position; the position moves on when one took
// it. (The first add also does the work the block lags by.)
void MixIntoRings(SummingRing* rings, const int32_t* switches, uint32_t& writer, bool skipOwn, int own) {
  bool took = false;
  uint32_t next = writer;
  for (int o = 0; o < kOutputTracks; o++) {
    if (!switches[o] || (skipOwn && o == own)) continue;
    uint32_t w = writer;
    AddStageIntoSummingRing(rings[o], w);
    next = w;
    took = true;
  }
  if (took) writer = next;
}

// One side of an XY destination frame: node off silences, the pair gain
// first, then the side gain (which ramps only while the other side is at unity).
inline int32_t XySide(int32_t sample, bool nodeOff, int32_t pair, RampedGain* side, const RampedGain* other) {
  if (nodeOff) sample = 0;
  if (pair != kQ20Unity) sample = MixGain(sample, pair);
  if (side) {
    if (side->current != kQ20Unity) sample = MixGain(sample, side->current);
    if (side->current != side->target && other->current == kQ20Unity) {
      side->current += side->step;
      if (side->step < 0 ? side->current < side->target : side->current > side->target) side->current = side->target;
    }
  }
  return sample;
}

}  // namespace

void MixAuxSends(int track, int postFader, int postFx) {
  if (StageIdle() || track < 0 || track >= kInputTracks) return;
  const int32_t* p = EngineMixerParams[track];
  for (int i = 0; i < kAuxBuses && EngineRunLists.auxBuses[i] >= 0; i++) {
    int a = EngineRunLists.auxBuses[i];
    if (a >= kAuxBuses) continue;
    int base = kInAux1Pan + 5 * a;
    if ((p[base + 3] != 0) != (postFader != 0) || (p[base + 4] != 0) != (postFx != 0)) continue;
    SummingRing& ring = MixRings.auxSend[a];
    uint32_t& w = MixRings.auxSendWrite[track][a];
    // A first send starts at the reader (the ring keeps its cleared-up-to
    // position at or ahead of the reader, so nothing needs raising).
    if (w >= kNotStarted) w = ring.reader;
    if (p[base + 2] != 1) {   // out: it still clears and moves on
      AddIntoSummingRing(ring, w, nullptr, (uint32_t)Stage.bytes);
      continue;
    }
    FlushStageBlock();
    int32_t level = LevelGain(p[base + 1]), left, right;
    PanLawGains(p[base], &left, &right);
    const AudioFrame* src = Stage.block;
    // The level, then the pan (a unity gain leaves a sample as it is).
    FrameGains steps[2];
    int count = 0;
    if (level != kQ20Unity) steps[count++] = {level, level};
    if (left != kQ20Unity || right != kQ20Unity) steps[count++] = {left, right};
    if (count) {
      ScaleFramesChain(SendBlock, Stage.block, Stage.frames, steps, count);
      src = SendBlock;
    }
    AddIntoSummingRing(ring, w, src, (uint32_t)Stage.bytes);
  }
}

void MixTrackIntoOutputBuses(int track) {
  if (StageIdle() || track < 0 || track >= kInputTracks) return;
  MixIntoRings(MixRings.outputBus, &EngineMixerParams[track][kInOutAssign1], MixRings.routingWrite[track], false, -1);
}

void MixReturnIntoOutputBuses(int rtn) {
  if (StageIdle() || rtn < kFirstRtnTrack || rtn >= kFirstOutputTrack) return;
  MixIntoRings(MixRings.outputBus, &EngineMixerParams[rtn][kRtnOutAssign1], MixRings.routingWrite[rtn], false, -1);
}

void MixXyPanIntoOutputs(int channel) {
  if (StageIdle() || channel < 0 || channel >= kFirstOutputTrack) return;
  bool input = channel < kFirstRtnTrack;
  const int32_t* p = EngineMixerParams[channel];
  if (!p[input ? kInXYPanIn : kRtnXYPanIn]) return;
  FlushStageBlock();
  const int nodeBase = input ? kInXYNode1 : kRtnXYNode1;   // LF, CF, RF, LC, RC, LR, CR, RR
  ChannelGainState& g = ChannelGains[channel];
  RampedGain xLeft = g.xyLeft, xRight = g.xyRight;            // what every pair starts from
  RampedGain fCol = g.xyFrontColumn, rCol = g.xyRearColumn;
  // The pair gains too: two outputs on one pair ramp it alike, once a block.
  const RampedGain pairs[6] = {g.xyFront, g.xyMiddle, g.xyRear, g.xyColumn, g.xySub, g.xyCentre};
  bool xStored = false, colStored = false, took = false;
  uint32_t next = MixRings.xyWrite[channel];
  for (int i = 0; i < kOutputTracks && EngineRunLists.usedOutputs[i] >= 0; i++) {
    int o = EngineRunLists.usedOutputs[i];
    int dest = OutputXyDestination(o);
    if (dest < 0) continue;
    RampedGain* pairWord;
    RampedGain sideL = {kQ20Unity, kQ20Unity, 0}, sideR = sideL;
    bool sides = true;
    int nodeL = -1, nodeR = -1;
    switch (dest) {
      case 0: pairWord = &g.xyFront; sideL = xLeft; sideR = xRight; nodeL = 0; nodeR = 2; break;
      case 1: pairWord = &g.xyMiddle; sideL = xLeft; sideR = xRight; nodeL = 3; nodeR = 4; break;
      case 2: pairWord = &g.xyRear; sideL = xLeft; sideR = xRight; nodeL = 5; nodeR = 7; break;
      case 3: pairWord = &g.xyColumn; sideL = fCol; sideR = rCol; nodeL = 1; nodeR = 6; break;
      case 4: pairWord = &g.xySub; sides = false; break;
      default: pairWord = &g.xyCentre; sides = false; break;
    }
    bool offL = nodeL >= 0 && p[nodeBase + nodeL] != 0;
    bool offR = nodeR >= 0 && p[nodeBase + nodeR] != 0;
    RampedGain pair = pairs[dest];
    for (int32_t f = 0; f < Stage.frames; f++) {
      SendBlock[f].left = XySide(Stage.block[f].left, offL, pair.current, sides ? &sideL : nullptr, &sideR);
      SendBlock[f].right = XySide(Stage.block[f].right, offR, pair.current, sides ? &sideR : nullptr, &sideL);
      if (pair.current != pair.target) {
        pair.current += pair.step;
        if (pair.step < 0 ? pair.current < pair.target : pair.current > pair.target) pair.current = pair.target;
      }
    }
    uint32_t w = MixRings.xyWrite[channel];
    AddIntoSummingRing(MixRings.outputBus[o], w, SendBlock, (uint32_t)Stage.bytes);
    next = w;
    took = true;
    pairWord->current = pair.current;
    if (dest <= 2 && !xStored) { g.xyLeft.current = sideL.current; g.xyRight.current = sideR.current; xStored = true; }
    if (dest == 3 && !colStored) { g.xyFrontColumn.current = sideL.current; g.xyRearColumn.current = sideR.current; colStored = true; }
  }
  if (took) MixRings.xyWrite[channel] = next;
}

void RouteAuxMasterOutput(int aux) {
  if (StageIdle() || aux < 0 || aux >= kAuxBuses) return;
  const int32_t* p = EngineMixerParams[kFirstRtnTrack + aux];
  int32_t sel = p[kRtnAuxMasterOut];
  if (sel == 0) {
    if (p[kRtnReturnInput] != 0) return;   // the Rtn takes a device input: the aux mix is dropped
    FlushStageBlock();
    CopyIntoRing(MixRings.returnRing[aux], MixRings.returnBytes, MixRings.returnWrite[aux], Stage.block, (uint32_t)Stage.bytes);
    MixRings.returnWrite[aux] = (MixRings.returnWrite[aux] + (uint32_t)Stage.bytes) % MixRings.returnBytes;
  } else if (sel >= 1 && sel <= kOutputTracks) {
    AddStageIntoSummingRing(MixRings.deviceRing[sel - 1], MixRings.auxToDeviceWrite[aux]);
  }
}

void MixOutputIntoOutputBuses(int output) {
  if (StageIdle() || output < 0 || output >= kOutputTracks) return;
  MixIntoRings(MixRings.outputBus, &EngineMixerParams[kFirstOutputTrack + output][kOutDeviceAssign1], MixRings.outputToBusWrite[output],
               true, output);
}

void MixOutputIntoDeviceRings(int output) {
  if (StageIdle() || output < 0 || output >= kOutputTracks) return;
  MixIntoRings(MixRings.deviceRing, &EngineMixerParams[kFirstOutputTrack + output][kOutDeviceAssign1], MixRings.outputToDeviceWrite[output],
               false, -1);
}
