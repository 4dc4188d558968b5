// The FX patch stage of the strip: a channel's Pre or Post patch over the
// stage context's block, an output's F-Res patch over its device block. Each
// started slot gets the block in place through ProcessFxBuffer, a slot with a
// side-chain key first gets the key copied into its buffer. A plug-in may
// shorten the block (Pre and Post: the rest of the strip follows; F-Res: the
// run stops, since the device block keeps its size) or lengthen it (a
// latent VST giving its cut frames back when bypassed, a DirectX filter's
// longer output): the rest of a channel's strip takes the new length, up to
// the plug-ins' largest block, which every stage block holds. A length
// outside 0 to that is not taken; a length of 0 ends the patch. A channel whose
// Pre or Post patch gives no frames writes nothing for that block, so that
// a plug-in cutting its latency from the start of a run comes out aligned
// with the other channels; that lasts at most as long as the longest
// latency a plug-in may have cut, after which an empty block gives the
// strip a silent block of its length and the play moves on. Pass thread (or
// the user-interface thread of an offline render), under FxPatchRunLock for
// each patch run.
#include <cstring>
#include "engine/engine_state.h"
#include "engine/engine_services.h"
#include "engine/strip_stages.h"
#include "engine/track_chains.h"
#include "engine/track_streams.h"
#include "mixer/mixer_params.h"
#include "plugins/fx_dispatch.h"
#include "plugins/fx_patches.h"
#include "session/edl_tables.h"
#include "shell/critical_sections.h"

namespace {

int32_t SilentOutput[2][kInputTracks];

// The longest stretch a channel's patch may give no frames: the largest
// latency override (999,999 frames) and one block.
constexpr int32_t kLongestEmptyStretch = 999999 + kMaxEngineBlockFrames;
// Frames of the empty blocks in a row of each Pre and Post patch in this run.
int32_t EmptyStretch[2][kMixerChannelCount];

bool AllZero(const void* p, int32_t bytes) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  for (int32_t i = 0; i < bytes; i++)
    if (b[i]) return false;
  return true;
}

bool OnRunList(const int32_t* list, int count, int channel) {
  for (int i = 0; i < count && list[i] >= 0; i++)
    if (list[i] == channel) return true;
  return false;
}

// The side-chain key of one slot: the source track's ring from the
// processing channel's own read position (an input track), or the source's
// own read position for a Rtn or output channel; silence when the source has
// no audio for this run.
void FillSideChain(int source, int32_t* buffer, int32_t bytes) {
  // The plug-in's buffer holds the block length of its start (+24): a block
  // an earlier slot lengthened gets a key of that length.
  if (bytes > (int32_t)EngineRunSizes.engineBytes) bytes = (int32_t)EngineRunSizes.engineBytes;
  if (!buffer || bytes <= 0) return;
  const bool active = source >= 0 && source < kInputTracks &&
                      (OnRunList(EngineRunLists.playTracks, kInputTracks, source) ||
                       OnRunList(EngineRunLists.liveTracks, kInputTracks, source));
  const TrackStream* ts = active ? &TrackStreams[source] : nullptr;
  if (!ts || ts->finished.load() || !ts->ring) {
    std::memset(buffer, 0, (size_t)bytes);
    return;
  }
  const int reader = Stage.channel >= 0 && Stage.channel < kInputTracks ? Stage.channel : source;
  uint32_t at = TrackStreams[reader].readOffset.load() % kSourceRingBytes;
  at -= at % kAudioFrameBytes;
  const uint8_t* ring = reinterpret_cast<const uint8_t*>(ts->ring);
  CopyFromRing(ring, kSourceRingBytes, at, buffer, (uint32_t)bytes);
  ApplyMonoModeTo(reinterpret_cast<AudioFrame*>(buffer), bytes / kAudioFrameBytes, EngineMixerParams[source][kInMonoMode]);
}

// The length a plug-in left in +236, as the strip may take it: whole frames
// from 0 to the room of the block; anything else keeps the block's length.
int32_t TakenLength(int32_t original, int32_t frameBytes) {
  int32_t now = FxHost->blockBytes;
  if (now < 0 || now > FxBlockRoomBytes) now = original;
  now -= now % frameBytes;
  FxHost->blockBytes = now;
  return now;
}

void RunChannelPatch(int kind, int channel) {
  if (StageIdle() || channel < 0 || channel >= kMixerChannelCount) return;
  const int32_t* run = kind == kFxPrePatch ? FxPatchRunFlags.preRun : FxPatchRunFlags.postRun;
  const int32_t* bypass = kind == kFxPrePatch ? FxPatchRunFlags.preBypass : FxPatchRunFlags.postBypass;
  if (!run[channel]) return;
  if (bypass[channel]) {
    // The patch's plug-ins get no block: a soft synth among them must not
    // leave its last output on the tracks its multi-outs feed.
    LockGuard guard(FxPatchRunLock);
    FxPatchView v = FxPatchOf(kind, channel);
    for (int s = 0; s < kFxSlotsPerPatch && v.plugIn[s] != -1; s++)
      if (!IsMissingFxPlugIn(v.plugIn[s]) && v.started[s]) SkipFxBuffer(v.plugIn[s], v.instance[s]);
    return;
  }
  // A soft synth's track is silent at its input: skipped there, its synth
  // would never render its notes.
  const bool autoBypass = channel < kInputTracks && EdlTables.trackFxBypass[channel] && !EngineRunLists.softSynthFed[channel];
  if (autoBypass && SilentOutput[kind][channel] && AllZero(Stage.block, Stage.bytes)) return;
  EnterLock(FxPatchRunLock);
  const int32_t original = Stage.bytes;
  FxHost->blockPosition = Stage.position;
  FxHost->blockBytes = original;
  FxHost->bytesPerSample = 4;
  FxBlockRoomBytes = kFxLargestBlockBytes;
  FxPatchView v = FxPatchOf(kind, channel);
  for (int s = 0; s < kFxSlotsPerPatch && FxHost->blockBytes != 0 && v.plugIn[s] != -1; s++) {
    const FxPlugInNumber p = v.plugIn[s];
    if (IsMissingFxPlugIn(p) || !v.started[s]) continue;
    if ((v.sideChainSource[s] & 0xFF) != 0xFF) FillSideChain(v.sideChainSource[s], v.sideChainBuffer[s], FxHost->blockBytes);
    ProcessFxBuffer(p, v.instance[s], Stage.block);
    const int32_t now = TakenLength(original, kAudioFrameBytes);
    if (PendingBufferLengthPlugIn() == -1 && now != original) FlagBufferLengthPlugIn(p, channel);
  }
  const int32_t now = TakenLength(original, kAudioFrameBytes);
  int32_t& empty = EmptyStretch[kind][channel];
  if (now == 0 && empty + Stage.frames <= kLongestEmptyStretch) {
    // Nothing for the rest of the strip this time (the channel's buses wait).
    empty += Stage.frames;
    Stage.bytes = Stage.frames = 0;
  } else if (now == 0) {
    // Empty for longer than any latency: a silent block of the block's own
    // length. A channel that never gave its buses anything would be asked
    // for its next block again and again, and the play would never move on.
    std::memset(Stage.block, 0, (size_t)original);
  } else {
    empty = 0;
    if (now != original) {
      Stage.bytes = now;
      Stage.frames = now / kAudioFrameBytes;
    }
  }
  if (autoBypass) SilentOutput[kind][channel] = Stage.bytes > 3 && AllZero(Stage.block, Stage.bytes);
  LeaveLock(FxPatchRunLock);
}
}  // namespace

int32_t FxBlockRoomBytes = kFxLargestBlockBytes;

void ResetFxPatchRunner() { std::memset(EmptyStretch, 0, sizeof EmptyStretch); }
void RunPrePatch(int channel) { RunChannelPatch(kFxPrePatch, channel); }
void RunPostPatch(int channel) { RunChannelPatch(kFxPostPatch, channel); }

void RunFinalResPatch(int output) {
  if (StageIdle() || output < 0 || output >= kOutputTracks) return;
  if (!FxPatchRunFlags.fresRun[output] || FxPatchRunFlags.fresBypass[output] || FxPatchRunFlags.fresLengthChanged[output]) return;
  EnterLock(FxPatchRunLock);
  const int32_t original = Stage.bytes;
  const int32_t width = Stage.bytes == Stage.frames * 4 ? 2 : 4;
  FxHost->blockPosition = Stage.position;
  FxHost->blockBytes = original;
  FxHost->bytesPerSample = width;
  FxBlockRoomBytes = original;
  FxPatchView v = FxPatchOf(kFxFResPatch, output);
  for (int s = 0; s < kFxSlotsPerPatch && v.plugIn[s] != -1; s++) {
    const FxPlugInNumber p = v.plugIn[s];
    if (IsMissingFxPlugIn(p) || !v.started[s]) continue;
    ProcessFxBuffer(p, v.instance[s], Stage.block);
    if (FxHost->blockBytes != original) {
      FxPatchRunFlags.fresLengthChanged[output] = 1;
      FxHost->blockBytes = original;
      break;
    }
  }
  const bool changed = FxPatchRunFlags.fresLengthChanged[output] != 0;
  LeaveLock(FxPatchRunLock);
  if (changed) {
    EngineControl.stopTrack = output;
    RaiseEngineStop(kStopFResBufferSize);
  }
}
