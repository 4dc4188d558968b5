// ApplyMixerControlToEngine and its ramp law (see
// engine/mixer_control_to_engine.h).
#include "engine/mixer_control_to_engine.h"
#include <algorithm>
#include "engine/channel_dynamics.h"
#include "engine/channel_eq.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "shell/critical_sections.h"
#include "shell/preferences.h"

namespace {


// True for the settings ApplyEqParameter takes. The range test relies on the band and cut-filter
// parameters being numbered without a gap; the EQ-in switch is tested on its own.
bool IsEqParameter(int parameter) {
  return (parameter >= kInEq5Q && parameter <= kInEqLoCutFreq) || parameter == kInEqInSw;
}

bool IsDynamicsParameter(int parameter) {
  return (parameter >= kInKeySource && parameter <= kInCompOn && parameter != kInUnused40) ||
         parameter == kInGateReverse;
}

// FX switch values: 0 no patch (the flag stays), 1 in, 2 bypassed.
void SetBypass(int32_t* flag, int value) {
  // A value of 1 stores 0 and a value of 2 stores 1, so the flag reads as bypassed yes or no.
  if (value != 0) *flag = value - 1;
}

void SetPanTargets(RampedGain& left, RampedGain& right, int value, int slope) {
  int32_t l, r;
  PanLawGains(value, &l, &r);
  SetRampedGainTarget(left, l, slope);
  SetRampedGainTarget(right, r, slope);
}

void SetXyTargets(ChannelGainState& g, int value, int slope) {
  XyPanGainSet xy;
  XyPanGains(value, &xy);
  SetRampedGainTarget(g.xyLeft, xy.left, slope);
  SetRampedGainTarget(g.xyRight, xy.right, slope);
  SetRampedGainTarget(g.xyColumn, xy.column, slope);
  SetRampedGainTarget(g.xyFront, xy.front, slope);
  SetRampedGainTarget(g.xyFrontColumn, xy.frontColumn, slope);
  SetRampedGainTarget(g.xyRear, xy.rear, slope);
  SetRampedGainTarget(g.xyRearColumn, xy.rearColumn, slope);
  SetRampedGainTarget(g.xyMiddle, xy.middle, slope);
}

// Offset source minus base of one parameter, as the hand-off adds it.
int32_t OffsetOf(int channel, int parameter) {
  int type = MixerChannelTypeOfChannel(channel);
  // With relative offset a trim of 90 against a reset value of 80 gives +10; otherwise the
  // distance is taken from the trim snapshot to the live value.
  if (RelativeOffsetMode) return MixerParams.trim[channel][parameter] - MixerParamRange.reset[type][parameter];
  return MixerParams.live[channel][parameter] - MixerParams.trimSnapshot[channel][parameter];
}

}  // namespace

void SetRampedGainTarget(RampedGain& g, int32_t target, int32_t slope) {
  g.target = target;
  if (slope == 1) {
    g.current = target;
    return;
  }
  // A slope of 0 or below would divide by zero or turn the step round. Raised to 1 only after the
  // test above, it makes the whole distance one step and leaves the current gain alone.
  if (slope < 1) slope = 1;
  int32_t current = g.current;
  int32_t step;
  if (target >= current) {
    // The subtraction is done in 64 bits because two distant 32-bit gains could overflow it. From
    // 0 to 1000 over 300 frames the step truncates to 3, so covering the distance takes 334 steps
    // rather than 300.
    step = (int32_t)(((int64_t)target - current) / slope);
    // Without this floor a short distance would never be covered: 50 over 100 frames truncates to
    // 0.
    if (step < 1) step = 1;
  } else {
    step = -(int32_t)(((int64_t)current - target) / slope);
    if (step > -1) step = -1;
  }
  g.step = step;
}

// Works at a fixed rate instead of a fixed time: with a slope of 100 frames, unity takes about 100
// frames to reach 0 and half of it about 50. The direction comes from the target alone, so callers
// pass 0 or kGainUnity.
void SetMuteGainTarget(RampedGain& g, int32_t target, int32_t slope) {
  g.target = target;
  if (slope == 1) {
    g.current = target;
    return;
  }
  if (slope < 1) slope = 1;
  int32_t step = kGainUnity / slope;
  if (step < 1) step = 1;
  g.step = target == 0 ? -step : step;   // muting steps down whatever the current gain
}

// The type decides which set of parameter constants the number is compared with, so the two must
// belong together. Any type other than input or return is treated as an output.
int32_t DefaultAutomationSlope(int type, int parameter) {
  switch (type) {
    case kMixerInput:
      if (parameter == kInMute) return Working.muteSlope;
      if (parameter == kInFader) return Working.faderSlope;
      if (parameter == kInPan || parameter == kInXYPan) return Working.panSlope;
      break;
    case kMixerRtn:
      if (parameter == kRtnMute) return Working.muteSlope;
      if (parameter == kRtnFader) return Working.faderSlope;
      if (parameter == kRtnPan || parameter == kRtnXYPan) return Working.panSlope;
      break;
    default:
      if (parameter == kOutMute) return Working.muteSlope;
      if (parameter == kOutFader) return Working.faderSlope;
      if (parameter == kOutPan) return Working.panSlope;
      break;
  }
  return 1;
}

int32_t DefaultEngineRampSlope(int type, int parameter) {
  // The XY sub and centre levels and the aux master fader ramp as faders, the
  // aux master pan as a pan; their automation entries keep slope 1.
  if ((type == kMixerInput && (parameter == kInXYSub || parameter == kInXYCenter)) ||
      (type == kMixerRtn && (parameter == kRtnXYSub || parameter == kRtnXYCenter || parameter == kRtnAuxMasterFader)))
    return Working.faderSlope;
  if (type == kMixerRtn && parameter == kRtnAuxMasterPan) return Working.panSlope;
  // Reached last because the exceptions above would get 1 here, which means a jump instead of a
  // ramp.
  return DefaultAutomationSlope(type, parameter);
}

int32_t OffsetMixerValue(int channel, int parameter, int32_t value, int32_t minimum, int32_t maximum) {
  if (!OffsetMode) return value;
  int32_t offset = OffsetOf(channel, parameter);
  if (offset == 0) return value;
  // With an offset of +10 and a maximum of 127, a value of 120 ends at 127. The minimum must not
  // exceed the maximum, since std::clamp is undefined then.
  return std::clamp(value + offset, minimum, maximum);
}

void ApplyMixerControlToEngine(int, int channel, int parameter, int value, int minimum, int maximum, int slope) {
  if (channel < 0 || channel >= kMixerChannelCount || parameter < 0 || parameter >= kMixerParamCount) return;
  int type = MixerChannelTypeOfChannel(channel);
  if (minimum == -1) minimum = MixerParamRange.minimum[type][parameter];
  if (maximum == -1) maximum = MixerParamRange.maximum[type][parameter];
  // Applied before anything is stored, so engineCopy and the gain targets below work from the same
  // offset value.
  value = OffsetMixerValue(channel, parameter, value, minimum, maximum);
  if (slope == -1) slope = DefaultEngineRampSlope(type, parameter);
  // The EQ and dynamics stages read the value from the engine's copy.
  MixerParams.engineCopy[channel][parameter] = value;

  ChannelGainState& g = ChannelGains[channel];
  if (type == kMixerInput) {
    if (IsEqParameter(parameter) || IsDynamicsParameter(parameter)) {
      // The pass never sees half-written coefficients (the engine thread
      // holds the lock already; it nests).
      EnterLockServingSentMessages(&TrackProcessLock);
      if (IsEqParameter(parameter)) ApplyEqParameter(channel, parameter, value);
      else ApplyDynamicsParameter(channel, parameter, value);
      LeaveLock(TrackProcessLock);
    } else switch (parameter) {
      case kInFxPreSw: SetBypass(&FxPatchRunFlags.preBypass[channel], value); break;
      case kInFxPostSw: SetBypass(&FxPatchRunFlags.postBypass[channel], value); break;
      case kInXYPan: SetXyTargets(g, value, slope); break;
      case kInXYSub: SetRampedGainTarget(g.xySub, LevelGain(value), slope); break;
      case kInXYCenter: SetRampedGainTarget(g.xyCentre, LevelGain(value), slope); break;
      case kInMute: SetMuteGainTarget(g.mute, value ? 0 : kGainUnity, slope); break;
      case kInPan: SetPanTargets(g.panLeft, g.panRight, value, slope); break;
      case kInFader: SetRampedGainTarget(g.fader, LevelGain(value), slope); break;
      default: break;
    }
  } else if (type == kMixerRtn) {
    // Aux masters are stored by return number, so the first return channel uses entry 0, while g
    // is found by mixer channel.
    AuxMasterGainState& aux = AuxMasterGains[channel - kFirstRtnTrack];
    switch (parameter) {
      case kRtnAuxMasterPan: SetPanTargets(aux.panLeft, aux.panRight, value, slope); break;
      case kRtnAuxMasterFader: SetRampedGainTarget(aux.fader, LevelGain(value), slope); break;
      case kRtnFxPreSw: SetBypass(&FxPatchRunFlags.preBypass[channel], value); break;
      case kRtnFxPostSw: SetBypass(&FxPatchRunFlags.postBypass[channel], value); break;
      case kRtnXYPan: SetXyTargets(g, value, slope); break;
      case kRtnXYSub: SetRampedGainTarget(g.xySub, LevelGain(value), slope); break;
      case kRtnXYCenter: SetRampedGainTarget(g.xyCentre, LevelGain(value), slope); break;
      case kRtnMute: SetMuteGainTarget(g.mute, value ? 0 : kGainUnity, slope); break;
      case kRtnPan: SetPanTargets(g.panLeft, g.panRight, value, slope); break;
      case kRtnFader: SetRampedGainTarget(g.fader, LevelGain(value), slope); break;
      default: break;
    }
  } else {
    switch (parameter) {
      case kOutFxPreSw: SetBypass(&FxPatchRunFlags.preBypass[channel], value); break;
      case kOutFxPostSw: SetBypass(&FxPatchRunFlags.postBypass[channel], value); break;
      case kOutFxFResSw:
        // These flags are indexed by output number, while the pre and post flags take the mixer
        // channel.
        SetBypass(&FxPatchRunFlags.fresBypass[channel - kFirstOutputTrack], value);
        break;
      case kOutMute: SetMuteGainTarget(g.mute, value ? 0 : kGainUnity, slope); break;
      case kOutPan: SetPanTargets(g.panLeft, g.panRight, value, slope); break;
      case kOutFader: SetRampedGainTarget(g.fader, LevelGain(value), slope); break;
      default: break;
    }
  }
}

// Adds to what engineCopy already holds, so a second call adds the offset again; the copy must
// hold values without offset on entry. Only the record changes: no gain target, coefficient or
// bypass flag is set here.
void ApplyOffsetToEngineCopy(int channel) {
  if (!OffsetMode) return;
  int first = channel < 0 ? 0 : channel, last = channel < 0 ? kMixerChannelCount - 1 : channel;
  if (first >= kMixerChannelCount) return;
  for (int c = first; c <= last; c++) {
    int type = MixerChannelTypeOfChannel(c);
    for (int p = 0; p < kMixerParamCount; p++) {
      // Continuous parameters outside relative mode take the distance from snapshot to live value;
      // the others use trim minus reset in either mode.
      int32_t offset = !RelativeOffsetMode && MixerParamRange.continuous[type][p]
                           ? MixerParams.live[c][p] - MixerParams.trimSnapshot[c][p]
                           : MixerParams.trim[c][p] - MixerParamRange.reset[type][p];
      MixerParams.engineCopy[c][p] = std::clamp(MixerParams.engineCopy[c][p] + offset, MixerParamRange.minimum[type][p],
                                           MixerParamRange.maximum[type][p]);
    }
  }
}

void ApplyEqParameter(int row, int parameter, int32_t value) {
  if (row < 0 || row >= kMixerChannelCount) return;
  // Frequencies stay below half the running rate less 1000 Hz.
  const int32_t limit = (int32_t)(StripSampleRate() / 2) - 1000;
  // Both the bands and the cut filters go through this cap: at 44100 Hz it is 22050 - 1000 = 21050
  // Hz, at 48000 Hz it is 23000 Hz.
  auto frequency = [limit](int32_t index) {
    int32_t hz = EqFrequencyHz(index);
    return hz > limit ? limit : hz;
  };
  if (parameter >= kInEq5Q && parameter <= kInEq1Gain) {
    // The settings run in threes from the highest band down. An offset of 4 from kInEq5Q divides
    // to 1, giving the band below the highest, and its remainder of 1 selects the frequency.
    const int band = kEqBands - (parameter - kInEq5Q) / 3;
    ChannelEqBand& b = ChannelEq[row].band[band - 1];
    switch ((parameter - kInEq5Q) % 3) {
      case 0: b.bandwidth = EqBandwidthTenths(value); break;
      case 1: b.frequency = frequency(value); break;
      default: b.gain = EqGainTenths(value); break;
    }
    // The call takes no setting itself, so the changed one must be stored first; a change of any
    // of the three recomputes the band.
    ComputeEqPeakingBandCoefs(band, row);
  } else if (parameter == kInEqHiCutFreq) {
    ComputeEqLowPassCoefs(row, frequency(value));
  } else if (parameter == kInEqLoCutFreq) {
    ComputeEqHighPassCoefs(row, frequency(value));
  } else if (parameter == kInEqInSw && value == 0) {
    // Switching off clears the filter histories, so no old signal rings on at the next switch-in;
    // switching on reaches no branch here.
    ResetChannelEqState(row);
  }
}
