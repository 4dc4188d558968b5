// Processing runs on the plug-in side (start of every slot, late start of a
// slot added during a run, stop) and the position broadcast. User-interface
// thread, except the position broadcast (transport clock thread during a
// run, under FxActiveListLock).
#include <cstring>
#include "plugins/fx_dispatch.h"
#include "plugins/fx_patches.h"
#include "shell/critical_sections.h"
#include "shell/shell_state.h"
#include "mixer/mixer_params.h"
#include "session/session_format.h"
#include "session/time_base.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/multitrack_play.h"
#include "engine/run_setup.h"

namespace {

// Code 2 words of one slot; the side-chain request goes into the slot.
void StartSlot(int kind, int patch, int slot) {
  // StartFxInstance gets its instance and slot through shared argument words, so both are written
  // first and the caller must hold FxDispatchLock. The side-chain request is cleared before the
  // call, so a nonzero value afterwards comes from this start.
  FxPatchView v = FxPatchOf(kind, patch);
  const FxPlugInNumber p = v.plugIn[slot];
  FxArg(kFxArgInstance) = v.instance[slot];
  FxArg(kFxArgSlot) = slot;
  FxHost->sideChainRequest = 0;
  StartFxInstance(p);
  // F-Res patches have no side-chain arrays and skip this. For Pre and Post the source falls back
  // to -1 on each start, so a source from an earlier run does not survive. Only request value 1
  // stores a source and buffer; any other nonzero value is just cleared.
  if (v.sideChainSource) {
    v.sideChainSource[slot] = -1;
    if (FxHost->sideChainRequest != 0) {
      if (FxHost->sideChainRequest == 1) {
        v.sideChainSource[slot] = FxArg(kFxArgSideChainSource);
        v.sideChainBuffer[slot] = static_cast<int32_t*>(FxAddressFromBlock(static_cast<uint32_t>(FxArg(kFxArgAddress))));
      }
      FxHost->sideChainRequest = 0;
    }
  }
  v.started[slot] = 1;
}

// Points into the shared FxPatchRunFlags, so callers can both clear and raise the flag through it.
// The patch index is a channel for Pre and Post but an output 0-7 for F-Res.
int32_t* RunFlagOf(int kind, int patch) {
  if (kind == kFxPrePatch) return &FxPatchRunFlags.preRun[patch];
  if (kind == kFxPostPatch) return &FxPatchRunFlags.postRun[patch];
  return &FxPatchRunFlags.fresRun[patch];
}

// The switch sits at a different parameter index in each track range: for Post, 43 on an input, 14
// on a return and 2 on an output. F-Res is meaningful only for output channels; below them it
// would read the Pre switch.
int SwitchValue(int channel, int kind) {
  int parameter;
  if (channel < kFirstRtnTrack) parameter = kind == kFxPostPatch ? 43 : 42;
  else if (channel < kFirstOutputTrack) parameter = kind == kFxPostPatch ? 14 : 13;
  else parameter = kind == kFxPrePatch ? 1 : kind == kFxPostPatch ? 2 : 3;
  return EngineMixerParams[channel][parameter];
}

int32_t FResBytesPerSample() { return MtPlay.engineBits <= 16 ? 2 : 4; }
// Bytes of one stereo block: 1024 frames give 4096 bytes at 16 bits (2 channels of 2 bytes) and
// 8192 at 24 bits (2 channels of 4 bytes).
int32_t FResBlockBytes() { return (int32_t)EngineRunSizes.engineFrames * (FResBytesPerSample() == 2 ? 4 : 8); }

// The used slots are packed at the front, so the first -1 ends the patch. Missing plug-ins are
// stepped over, and the run flag rises only once a slot has started: a patch holding nothing but
// missing plug-ins keeps flag 0. StartFxProcessing already holds FxDispatchLock here, so the lock
// must allow nested entry by one thread.
void StartPatch(int kind, int patch) {
  FxPatchView v = FxPatchOf(kind, patch);
  EnterFxHostLock(&FxDispatchLock);
  for (int s = 0; s < kFxSlotsPerPatch && v.plugIn[s] != -1; s++) {
    if (IsMissingFxPlugIn(v.plugIn[s])) continue;
    StartSlot(kind, patch, s);
    *RunFlagOf(kind, patch) = 1;
  }
  LeaveLock(FxDispatchLock);
}

// Writes the position both as samples and as SMPTE fields at the session's rate. The words are
// shared by the plug-ins and the MIDI module, so both callers hold FxActiveListLock from here
// until their notifications are done.
void FillPositionWords(SamplePosition position) {
  SmpteTime t = {};
  SamplesToSmpte(position, SessionSampleRate, &t, 0);
  FxHost->position = position;
  FxHost->smpteTotalFrames = t.totalFrames;
  FxHost->smpteSubframe = t.subframe;
  FxHost->smpteFrames = t.frames;
  FxHost->smpteSeconds = t.seconds;
  FxHost->smpteMinutes = t.minutes;
  FxHost->smpteHours = t.hours;
}

// A plug-in asked the run to stop: the engine sees the reason at its next
// pass and the stop completes as for the user's stop.
void AskRunToStop() {
  RaiseEngineStop(kStopUser);
}

}  // namespace

void StartFxProcessing(int mode, SamplePosition start, SamplePosition end) {
  // A nonzero processingMode means a run is already under way, so a second start changes nothing.
  if (FxHost->processingMode != 0 || FxHost->constant31 != 31) return;
  FxHost->sampleRate = (int32_t)MtPlay.engineRate;
  FxHost->bitResolution = MtPlay.engineBits;
  FxHost->processingMode = mode;
  FxHost->blockChannels = 2;
  FxHost->largestBlockBytes = kFxLargestBlockBytes;
  // Cleared before any plug-in starts, so the abort test at the end sees only requests raised
  // during this start.
  FxHost->sideChainRequest = FxHost->abortRequest = 0;
  FxHost->blockPosition = FxHost->position = FxHost->runStart = start;
  FxHost->runEnd = end;
  FxHost->smpteRateCode = TimeBase.rateCode;
  FxHost->syncMode = SyncMode;
  // The patch runner is reset before the loops below set the run and bypass flags and start the
  // slots.
  ResetFxPatchRunner();
  EnterFxHostLock(&FxDispatchLock);
  FxArg(kFxArgWidth) = 4;
  FxArg(kFxArgBlockChannels) = 2;
  FxArg(kFxArgBlockBytes) = (int32_t)EngineRunSizes.engineFrames * 8;
  for (int c = 0; c < kMixerChannelCount; c++) {
    for (int kind = kFxPrePatch; kind <= kFxPostPatch; kind++) {
      *RunFlagOf(kind, c) = 0;
      (kind == kFxPrePatch ? FxPatchRunFlags.preBypass : FxPatchRunFlags.postBypass)[c] = SwitchValue(c, kind) == 2;
      // The argument words are shared by all starts, so they are set again for each patch and do
      // not depend on what an earlier start left. Pre and Post blocks are 4 bytes by 2 channels:
      // 1024 frames make 8192 bytes.
      FxArg(kFxArgWidth) = 4; FxArg(kFxArgBlockChannels) = 2; FxArg(kFxArgBlockBytes) = (int32_t)EngineRunSizes.engineFrames * 8;
      StartPatch(kind, c);
    }
  }
  for (int o = 0; o < kOutputTracks; o++) {
    FxPatchRunFlags.fresRun[o] = 0;
    FxPatchRunFlags.fresLengthChanged[o] = 0;
    // Output o is mixer channel kFirstOutputTrack + o, while the F-Res flags are indexed by o
    // itself. A switch value of 2 means bypass; the patch is started all the same.
    FxPatchRunFlags.fresBypass[o] = SwitchValue(kFirstOutputTrack + o, kFxFResPatch) == 2;
    FxArg(kFxArgWidth) = FResBytesPerSample(); FxArg(kFxArgBlockChannels) = 2; FxArg(kFxArgBlockBytes) = FResBlockBytes();
    StartPatch(kFxFResPatch, o);
  }
  // The MIDI module reads what the engine does from +232 during its start.
  const int32_t runMode = FxHost->processingMode;
  const int state = CurrentEngineState.load();
  if (state == kEngineLiveInput) FxHost->processingMode = 6;
  else if (state == kEngineRecord) FxHost->processingMode = 11;
  else if (state == kEngineRecordReady) FxHost->processingMode = 10;
  StartMidiModuleRun();
  // The mode passed in returns once the MIDI module has started; the engine-state value was meant
  // for that call alone.
  FxHost->processingMode = runMode;
  LeaveLock(FxDispatchLock);
  // Tested after every slot has started and the lock is released, so one plug-in's request does
  // not leave the rest of the patches half started.
  if (FxHost->abortRequest != 0) AskRunToStop();
}

// Here patch is the kind (Pre, Post or F-Res) and channel is the patch index, an output 0-7 for
// F-Res. Does nothing when no run is under way, since StartFxProcessing will start the slot with
// the others.
void StartFxProcessingForSlot(FxPlugInNumber plugIn, int instance, int channel, int slot, int patch) {
  if (IsMissingFxPlugIn(plugIn) || plugIn < 0 || FxHost->processingMode == 0) return;
  if (EngineStopPending()) return;
  FxPatchView v = FxPatchOf(patch, channel);
  // The slot must still hold this very plug-in and instance; if the patch was edited in between,
  // nothing is started.
  if (slot < 0 || slot >= kFxSlotsPerPatch || v.plugIn[slot] != plugIn || v.instance[slot] != instance) return;
  EnterFxHostLock(&FxDispatchLock);
  FxHost->sideChainRequest = FxHost->abortRequest = 0;
  FxArg(kFxArgWidth) = patch == kFxFResPatch ? FxInstanceWidth(1) : 4;
  FxArg(kFxArgBlockChannels) = 2;
  FxArg(kFxArgBlockBytes) = patch == kFxFResPatch ? FResBlockBytes() : (int32_t)EngineRunSizes.engineFrames * 8;
  StartSlot(patch, channel, slot);
  *RunFlagOf(patch, channel) = 1;
  LeaveLock(FxDispatchLock);
  if (FxHost->abortRequest != 0) AskRunToStop();
}

// The mode goes to 0 first, so a repeated call returns at once and StartFxProcessingForSlot
// refuses new slots while the others are being stopped. The run flags keep their values until the
// next StartFxProcessing clears them.
void StopFxProcessing() {
  if (FxHost->processingMode == 0) return;
  FxHost->processingMode = 0;
  for (int kind = 0; kind < 3; kind++) {
    const int patches = kind == kFxFResPatch ? kOutputTracks : kMixerChannelCount;
    for (int q = 0; q < patches; q++) {
      FxPatchView v = FxPatchOf(kind, q);
      // Walks the slots just as StartPatch does, up to the first -1 and past missing plug-ins, so
      // the same slots are stopped that a start would reach.
      for (int s = 0; s < kFxSlotsPerPatch && v.plugIn[s] != -1; s++)
        if (!IsMissingFxPlugIn(v.plugIn[s])) StopFxInstance(v.plugIn[s], v.instance[s]);
    }
  }
  StopMidiModuleRun();
  // Held requests are scheduled last, after every plug-in and the MIDI module have been told to
  // stop.
  ServeHeldFxRequestsLater();
}

void NotifyFxPositionChange(SamplePosition position) {
  // With no active plug-in and no MIDI module nobody would read the position, so the lock and the
  // SMPTE conversion are spared.
  if (FxActiveListLength == 0 && !MidiModuleLoaded()) return;
  EnterFxHostLock(&FxActiveListLock);
  FillPositionWords(position);
  // The list ends at its length, at the array's capacity or at a -1 entry, whichever comes first.
  for (int i = 0; i < FxActiveListLength && i < kFxMaxPlugIns && FxActiveList[i] != -1; i++)
    CallFxChangePosition(FxActiveList[i]);
  // During live input the MIDI module is left out here; UpdateFxPositionFields notifies it in that
  // state.
  if (CurrentEngineState.load() != kEngineLiveInput) CallMidiModuleChangePosition();
  LeaveLock(FxActiveListLock);
}

// Serves the MIDI module alone, in live input and record ready. The plug-ins of the active list
// are not called, though the position words they share do change.
void UpdateFxPositionFields(SamplePosition position) {
  const int state = CurrentEngineState.load();
  if (!MidiModuleLoaded() || (state != kEngineLiveInput && state != kEngineRecordReady)) return;
  EnterFxHostLock(&FxActiveListLock);
  FillPositionWords(position);
  CallMidiModuleChangePosition();
  LeaveLock(FxActiveListLock);
}
