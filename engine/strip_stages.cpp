// The strip steps (see strip_stages.h). Every step first tests whether it
// has anything to do (unity gain, switch off, current equal to target) and
// leaves the block untouched otherwise; all arithmetic is Q20 with 64-bit
// products and 32-bit wrapping sums. Pass thread only.
#include "engine/strip_stages.h"
#include <cmath>
#include <cstring>
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/gain_kernels.h"
#include "engine/track_chains.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "session/edl_tables.h"
#include "shell/preferences.h"

// Runs one mixer strip's processing steps in place on the shared Stage block: trim, phase, swap,
// mono, fader, pan, mute and solo, plus the feeds to and from the record, solo, source and
// soft-synth buffers. Steady gains are only queued through ScaleStageBlock; a step that reads or
// rewrites single samples calls FlushStageBlock first, so that it works on samples with the queued
// gains already in them. Ramped gains keep their progress in their RampedGain between blocks. The
// mute and solo steps return 1 when they have zeroed the block and 0 otherwise.
std::atomic<int32_t> SoloBusState{0};

namespace {


// An index out of range reads as 0, which the phase, swap and mono steps take as switched off and
// the aux solo feed as not routed.
int32_t Param(int channel, int parameter) {
  if (channel < 0 || channel >= kMixerChannelCount || parameter < 0 || parameter >= kMixerParamCount) return 0;
  return EngineMixerParams[channel][parameter];
}

// One side of a block (0 left, 1 right) through a ramped gain.
void RampSide(RampedGain& g, AudioFrame* f, int32_t n, int side) {
  // The first frame takes the gain the last block ended with, and the step is added after it.
  // Current 100, target 105 and step 2 give 100, 102, 104, 105, 105. The test against the target
  // stops the overshoot to 106; a step pointing away from the target lands on it at once.
  int32_t cur = g.current, target = g.target, step = g.step;
  // A frame is two 32-bit samples, left then right, so the side is the start index and the stride
  // is 2.
  int32_t* s = reinterpret_cast<int32_t*>(f) + side;
  for (int32_t i = 0; i < n; i++) {
    s[2 * i] = MixGain(s[2 * i], cur);
    if (cur != target) {
      cur += step;
      if (step < 0 ? cur < target : cur > target) cur = target;
    }
  }
  // Stored back so that the next block goes on from here; otherwise each block would repeat the
  // same part of the ramp.
  g.current = cur;
}

void ConstSide(int32_t gain, AudioFrame* f, int32_t n, int side) {
  if (gain == kQ20Unity) return;
  int32_t* s = reinterpret_cast<int32_t*>(f) + side;
  for (int32_t i = 0; i < n; i++) s[2 * i] = MixGain(s[2 * i], gain);
}

bool MonoCode(int32_t code) {
  return code == 0x10000000 || code == 0x20000000 || code == 0x40000000 || code == 0x50000000;
}

// The range is half open: a position equal to the punch-in is inside, one equal to the punch-out
// is outside. Callers ask once per block with Stage.position, so a whole block counts as in or
// out.
bool InPunchRange(int track, SamplePosition position) {
  return RecordButtonState == 2 && position >= TrackPunchIn[track] && position < TrackPunchOut[track];
}

// Modes 1 and 2 feed the separate solo bus; the steps that silence unsoloed channels act in mode
// 0, so the two ways never work on the same block.
bool SoloBusMode() { return Working.soloMode == 1 || Working.soloMode == 2; }

// Both sides of a pan pair keep their gains through this block (see
// ApplyRampedPair).
bool PairSteady(const RampedGain& left, const RampedGain& right) {
  // A side holds when it is at its target or when the other side is away from unity. With left at
  // half gain rising to unity and right at unity due to fall, right holds but left does not, so
  // the pair is not steady.
  return (left.current == left.target || right.current != kQ20Unity) &&
         (right.current == right.target || left.current != kQ20Unity);
}

// A fader or pan of the stage block: steady, it joins the block's queued
// gains; ramping, it runs frame by frame on the up-to-date block.
void StageRampedGain(RampedGain& g) {
  if (g.current == g.target) {
    ScaleStageBlock({g.current, g.current});
    return;
  }
  // The ramp multiplies the samples directly, so the gains queued by earlier steps have to be in
  // them first.
  FlushStageBlock();
  ApplyRampedGain(g, Stage.block, Stage.frames);
}

void StageRampedPair(RampedGain& left, RampedGain& right) {
  if (PairSteady(left, right)) {
    ScaleStageBlock({left.current, right.current});
    return;
  }
  FlushStageBlock();
  ApplyRampedPair(left, right, Stage.block, Stage.frames);
}

}  // namespace

// Works on whatever frames it is given and knows nothing of the queue: a caller passing the stage
// block must flush it first. Each call moves the ramp on by n frames, so a gain must go through
// here once per block.
void ApplyRampedGain(RampedGain& g, AudioFrame* f, int32_t n) {
  int32_t cur = g.current, target = g.target;
  if (cur == target) {
    if (cur != kQ20Unity) ScaleFrames(f, n, {cur, cur});
    return;
  }
  int32_t step = g.step;
  for (int32_t i = 0; i < n; i++) {
    f[i].left = MixGain(f[i].left, cur);
    f[i].right = MixGain(f[i].right, cur);
    if (cur != target) {
      cur += step;
      if (step < 0 ? cur < target : cur > target) cur = target;
    }
  }
  g.current = cur;
}

// The left side first: steady, it is applied (skipped at unity); ramping, it
// moves only while the right side is at unity. Then the right side the same
// way against the left side's new value. So a move across the centre first
// brings the attenuated side back to unity and then attenuates the other.
void ApplyRampedPair(RampedGain& left, RampedGain& right, AudioFrame* f, int32_t n) {
  // Both sides steady in this block (the usual case): one pass.
  if (PairSteady(left, right)) {
    if (left.current != kQ20Unity || right.current != kQ20Unity) ScaleFrames(f, n, {left.current, right.current});
    return;
  }
  if (left.current == left.target || right.current != kQ20Unity) ConstSide(left.current, f, n, 0);
  else RampSide(left, f, n, 0);
  // left.current is already the value RampSide stored above. If the left side reached unity within
  // this block, the right side starts its own ramp in the same block, from the first frame.
  if (right.current == right.target || left.current != kQ20Unity) ConstSide(right.current, f, n, 1);
  else RampSide(right, f, n, 1);
}

void ApplyInputTrim(int channel, int parameter) {
  if (StageIdle()) return;
  int32_t v = Param(channel, parameter);
  // Level 320 is the one that leaves the samples as they are; TapRecordInput skips its scaling at
  // the same value.
  if (v == 320) return;
  const int32_t g = LevelGain(v);
  ScaleStageBlock({g, g});
}

// 1 inverts both sides, 2 the left only and 3 the right only; other values leave the block and its
// queued gains alone.
void ApplyPhaseInvert(int channel, int parameter) {
  if (StageIdle()) return;
  int32_t v = Param(channel, parameter);
  if (v < 1 || v > 3) return;
  FlushStageBlock();
  AudioFrame* f = Stage.block;
  for (int32_t i = 0; i < Stage.frames; i++) {
    // Negated as unsigned, because negating the lowest 32-bit value as signed is undefined; here
    // it wraps back to itself.
    if (v != 3) f[i].left = (int32_t)(0u - (uint32_t)f[i].left);
    if (v != 2) f[i].right = (int32_t)(0u - (uint32_t)f[i].right);
  }
}

void ApplySwapLeftRight(int channel, int parameter) {
  if (StageIdle() || Param(channel, parameter) != 1) return;
  // The queued gains are per side. Swapping before they are applied would give the left gain to
  // what was the right sample, and the reverse.
  FlushStageBlock();
  AudioFrame* f = Stage.block;
  for (int32_t i = 0; i < Stage.frames; i++) {
    int32_t t = f[i].left;
    f[i].left = f[i].right;
    f[i].right = t;
  }
}

// Both sides get the same result. With left 6 and right -3, modes 1 to 6 give 1, 3, 6, -3, 4 and
// 9.
void ApplyMonoModeTo(AudioFrame* f, int32_t frames, int32_t mode) {
  if (mode < 1 || mode > 6) return;
  for (int32_t i = 0; i < frames; i++) {
    uint32_t l = (uint32_t)f[i].left, r = (uint32_t)f[i].right;
    int32_t m;
    switch (mode) {
      // The cast binds before the shift, so the wrapped 32-bit sum is halved with its sign kept.
      // The halving rounds down: a sum of -3 gives -2.
      case 1: m = (int32_t)(l + r) >> 1; break;
      case 2: m = (int32_t)(l + r); break;
      case 3: m = (int32_t)l; break;
      case 4: m = (int32_t)r; break;
      case 5: m = (int32_t)(l - r) >> 1; break;
      default: m = (int32_t)(l - r); break;
    }
    f[i].left = f[i].right = m;
  }
}

void ApplyMonoMode(int channel, int parameter) {
  if (StageIdle()) return;
  const int32_t mode = Param(channel, parameter);
  // Tested here as well as in ApplyMonoModeTo, so that a channel with no mono mode does not force
  // the queued gains out.
  if (mode < 1 || mode > 6) return;
  FlushStageBlock();
  ApplyMonoModeTo(Stage.block, Stage.frames, mode);
}

// A ramping fader moves on by one block with each call, so it is to be called once per block and
// channel. While the stage is idle it stands still.
void ApplyFaderGain(int channel) {
  if (StageIdle() || channel < 0 || channel >= kMixerChannelCount) return;
  StageRampedGain(ChannelGains[channel].fader);
}

void ApplyAuxMasterFader(int aux) {
  if (StageIdle() || aux < 0 || aux >= kAuxBuses) return;
  StageRampedGain(AuxMasterGains[aux].fader);
}

// Panning across the centre uses two ramps in turn, so it can take longer than either side's ramp
// alone.
void ApplyPanBalance(int channel) {
  if (StageIdle() || channel < 0 || channel >= kMixerChannelCount) return;
  StageRampedPair(ChannelGains[channel].panLeft, ChannelGains[channel].panRight);
}

void ApplyAuxMasterPan(int aux) {
  if (StageIdle() || aux < 0 || aux >= kAuxBuses) return;
  StageRampedPair(AuxMasterGains[aux].panLeft, AuxMasterGains[aux].panRight);
}

namespace {
// The mute gain: steady at unity leaves the block, steady elsewhere zeroes
// it, ramping applies it frame by frame.
int ApplyMuteGain(int channel) {
  RampedGain& g = ChannelGains[channel].mute;
  if (g.current == g.target) {
    // Steady at any gain other than unity counts as muted, whatever the value. A ramp that reaches
    // its muted target within a block still returns 0 for it; the next block is zeroed and returns
    // 1.
    if (g.current == kQ20Unity) return 0;
    ZeroStageBlock();
    return 1;
  }
  FlushStageBlock();
  ApplyRampedGain(g, Stage.block, Stage.frames);
  return 0;
}
}  // namespace

int ApplyInputMuteSolo(int channel) {
  if (StageIdle() || channel < 0 || channel >= kMixerChannelCount) return 0;
  // Silences a channel that has no solo of its own while others are soloed. When rtnSolos is set
  // this test stands aside, and SilenceForReturnSolo is the step that tests for that case. The
  // early return skips ApplyMuteGain, so a mute ramp does not move meanwhile.
  if (Working.soloMode == 0 && MixerSolo.muteTotal != 0 && MixerSolo.count[channel] == 0 && MixerSolo.rtnSolos == 0) {
    ZeroStageBlock();
    return 1;
  }
  return ApplyMuteGain(channel);
}

int ApplyReturnMuteSolo(int channel) {
  if (StageIdle() || channel < 0 || channel >= kMixerChannelCount) return 0;
  // Unlike the input test, this one holds with rtnSolos set too, so an unsoloed return is silenced
  // then as well.
  if (Working.soloMode == 0 && MixerSolo.muteTotal != 0 && MixerSolo.count[channel] == 0) {
    ZeroStageBlock();
    return 1;
  }
  return ApplyMuteGain(channel);
}

int ApplyOutputMuteSolo(int channel) {
  if (StageIdle() || channel < 0 || channel >= kMixerChannelCount) return 0;
  // Outputs look at outputSolos instead of muteTotal, so a solo elsewhere in the mixer does not by
  // itself silence them here.
  if (Working.soloMode == 0 && MixerSolo.outputSolos != 0 && MixerSolo.count[channel] == 0) {
    ZeroStageBlock();
    return 1;
  }
  return ApplyMuteGain(channel);
}

// Tests the solo only and leaves the mute gain alone, so it can be used beside a step that applies
// the mute without moving that ramp twice.
int SilenceForReturnSolo(int channel) {
  if (StageIdle() || channel < 0 || channel >= kMixerChannelCount) return 0;
  if (Working.soloMode == 0 && MixerSolo.rtnSolos != 0 && MixerSolo.count[channel] == 0) {
    ZeroStageBlock();
    return 1;
  }
  return 0;
}

void FeedSoloBus(int channel) {
  if (StageIdle() || !SoloBusMode() || CurrentEngineState.load() == kEngineOffline) return;
  if (channel < 0 || channel >= kMixerChannelCount) return;
  uint32_t& w = MixRings.soloWrite[channel];
  SummingRing& bus = MixRings.soloBus;
  if (!bus.base) return;
  // An unsoloed channel adds nothing, but its write offset still moves on by the block. Otherwise
  // it would be behind the other channels on the shared bus when it is soloed later.
  if (MixerSolo.count[channel] != 0) AddStageIntoSummingRing(bus, w);
  else w = (w + (uint32_t)Stage.bytes) % bus.bytes;
}

void FeedAuxMasterSoloBus(int aux) {
  if (StageIdle() || !SoloBusMode() || CurrentEngineState.load() == kEngineOffline) return;
  if (aux < 0 || aux >= kAuxBuses) return;
  uint32_t& w = MixRings.soloWrite[38 + aux];
  SummingRing& bus = MixRings.soloBus;
  if (!bus.base) return;
  int32_t k = Param(kFirstRtnTrack + aux, kRtnAuxMasterOut);
  // k counts outputs from 1, and 0 means none. For k = 3 this reads the third output channel's
  // third device assignment, which must be non-zero.
  bool toDeviceOutput = k >= 1 && k <= kOutputTracks && Param(kFirstOutputTrack + k - 1, kOutDeviceAssign1 + k - 1) != 0;
  // The solo that counts is that of the output the aux master goes to, not one of the aux itself.
  if (toDeviceOutput && MixerSolo.count[kFirstOutputTrack + k - 1] != 0) AddStageIntoSummingRing(bus, w);
  else w = (w + (uint32_t)Stage.bytes) % bus.bytes;
}

// Copies the block into the record slot's ring, scaled by the slot's level. Only the copy is
// scaled: the stage block goes on unchanged. A channel without a slot returns before the flush.
void TapRecordInput(int channel) {
  if (StageIdle()) return;
  int s = RecordSlotOfChannel(channel);
  if (s < 0) return;
  FlushStageBlock();
  RecordTapSlot& slot = RecordTapSlots[s];
  int32_t gain = LevelGain(slot.level);
  bool scale = slot.level != 320;
  // 0x40000000 records the left side alone and 0x50000000 the right alone, at 4 bytes a frame; any
  // other code records the pair, at 8.
  int side = slot.meterSource == 0x40000000 ? 0 : slot.meterSource == 0x50000000 ? 1 : -1;
  uint32_t w = slot.writeOffset.load();
  const AudioFrame* f = Stage.block;
  for (int32_t i = 0; i < Stage.frames; i++) {
    int32_t l = scale ? MixGain(f[i].left, gain) : f[i].left;
    int32_t r = scale ? MixGain(f[i].right, gain) : f[i].right;
    if (side < 0) {
      int32_t pair[2] = {l, r};
      CopyIntoRing(slot.ring, slot.ringBytes, w, pair, 8);
      w = (w + 8) % slot.ringBytes;
    } else {
      int32_t one = side ? r : l;
      CopyIntoRing(slot.ring, slot.ringBytes, w, &one, 4);
      w = (w + 4) % slot.ringBytes;
    }
  }
  // Stored once after the whole block, so a reader of the offset never counts frames that are not
  // yet written.
  slot.writeOffset.store(w);
}

// With tape-style monitoring and a record slot, the input comes back out of the slot's ring:
// inside the punch it replaces the block, outside it is added if the preference asks for it.
// Without either, the punch range just silences the block.
void MonitorPunchInput(int track) {
  if (StageIdle() || ArmedRecordSlotCount <= 0 || track < 0 || track >= kInputTracks) return;
  FlushStageBlock();
  int s = RecordSlotOfTrack(track);
  bool inPunch = InPunchRange(track, Stage.position);
  if (TapeStyleMonitoring() && s >= 0) {
    RecordTapSlot& slot = RecordTapSlots[s];
    bool mono = MonoCode(slot.meterSource);
    uint32_t fb = mono ? 4 : 8;
    uint32_t present = RingDistance(slot.writeOffset.load(), slot.readOffset.load(), slot.ringBytes) / fb;
    if (present == 0) return;
    // The block is cut to what the ring holds, and the later steps see the shorter length. With
    // 800 bytes present at 8 a frame, a 256-frame block becomes 100 frames; Stage.bytes must
    // change with it.
    if (present < (uint32_t)Stage.frames) {
      Stage.frames = (int32_t)present;
      Stage.bytes = Stage.frames * (int32_t)kAudioFrameBytes;
    }
    uint32_t r = slot.readOffset.load();
    if (inPunch || Prefs.audioMonitorSwitching == kMonitorSwitchingTapeInputOn) {
      AudioFrame* f = Stage.block;
      for (int32_t i = 0; i < Stage.frames; i++) {
        int32_t v[2];
        CopyFromRing(slot.ring, slot.ringBytes, r + (uint32_t)i * fb, v, fb);
        if (mono) v[1] = v[0];
        if (inPunch) { f[i].left = v[0]; f[i].right = v[1]; }
        else { f[i].left = MixAdd(f[i].left, v[0]); f[i].right = MixAdd(f[i].right, v[1]); }
      }
    }
    // The frames count as read even when they were not heard, so that the monitor keeps its place
    // behind the recording.
    slot.readOffset.store((r + (uint32_t)Stage.frames * fb) % slot.ringBytes);
    return;
  }
  if (inPunch) ZeroStageBlock();
}

// For a live-handled track, puts the track's recorded playback in place of the block outside the
// punch, or adds it when the tape-input preference is on. Inside the punch the block stays as it
// is.
void SwitchTapeInputPlayback(int track) {
  if (StageIdle() || track < 0 || track >= kInputTracks || !EngineRunLists.liveHandled[track]) return;
  if (!TapeStyleMonitoring()) return;
  FlushStageBlock();
  TrackStream& s = TrackStreams[track];
  uint8_t* ring = TrackSources[track].sourceRing;
  if (!ring) return;
  uint32_t avail = TrackRingFillBytes(&s) / kAudioFrameBytes;
  // An empty ring ends the track only if its source is at the end; otherwise the refill is merely
  // late. The finished flag keeps finishedCount from counting a track twice.
  if (avail == 0 && s.sourceAtEnd.load() && !s.finished.load()) {
    s.finished.store(1);
    StreamRun.finishedCount++;
  }
  uint32_t n = avail < (uint32_t)Stage.frames ? avail : (uint32_t)Stage.frames;
  if (!InPunchRange(track, Stage.position)) {
    AudioFrame* f = Stage.block;
    uint32_t r = s.readOffset.load();
    if (Prefs.audioMonitorSwitching == kMonitorSwitchingTapeInputOn) {
      for (uint32_t i = 0; i < n; i++) {
        AudioFrame v;
        CopyFromRing(ring, kTrackSourceRingBytes, r + i * 8, &v, 8);
        f[i].left = MixAdd(f[i].left, v.left);
        f[i].right = MixAdd(f[i].right, v.right);
      }
    } else {
      if (n) CopyFromRing(ring, kTrackSourceRingBytes, r, f, n * 8);
      // Frames the ring could not supply become silence, or the live input would show through at
      // the end. With 200 frames available for a 256-frame block, the last 56 are cleared.
      std::memset(f + n, 0, ((uint32_t)Stage.frames - n) * kAudioFrameBytes);
    }
  }
  // Moves on inside the punch too, so playback is at the right place after it. It comes after the
  // copying because the refill may overwrite frames once they count as read.
  if (n) s.readOffset.store((s.readOffset.load() + n * kAudioFrameBytes) % kTrackSourceRingBytes);
}

void SilenceNonSynthTrack(int track) {
  if (StageIdle() || !SynthTracksOnly || track < 0 || track >= kInputTracks) return;
  if (!EngineRunLists.softSynthFed[track]) ZeroStageBlock();
}

// 1.0 becomes 8388608 (2 to the 23rd), which leaves room above full scale: the limits below are
// reached only near 256.0 either way. The limits and the NaN test come before the cast, since
// converting a value outside the integer range is undefined.
int32_t FloatToSample(float value) {
  double x = std::nearbyint((double)value * 8388608.0);
  if (!(x == x)) return 0;                 // NaN
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return (int32_t)0x80000000u;
  return (int32_t)x;
}

void FeedSoftSynthOutput(int track) {
  if (StageIdle() || track < 0 || track >= kInputTracks) return;
  // The route names the synth's output channel: a pair is it and the next.
  const int32_t k = MultiOutRoute.output[track];
  const bool pair = MultiOutRoute.stereo[track] != 0;
  // A pair needs k + 1 to be a valid buffer as well, so a pair on the last output is refused,
  // while a single output there is taken. On refusal the block keeps what it held.
  if (k < 1 || k + (pair ? 1 : 0) >= kSoftSynthOutputs || MultiOutIdle[k]) return;
  FlushStageBlock();   // the frames past the synth's stay as they were
  const float* left = SoftSynthOutputBuffers[k];
  const float* right = pair ? SoftSynthOutputBuffers[k + 1] : left;
  // The synth's audio replaces the samples instead of being added, for at most kSoftSynthFrames
  // frames.
  int32_t n = Stage.frames < kSoftSynthFrames ? Stage.frames : kSoftSynthFrames;
  for (int32_t i = 0; i < n; i++) {
    Stage.block[i].left = FloatToSample(left[i]);
    Stage.block[i].right = FloatToSample(right[i]);
  }
}
