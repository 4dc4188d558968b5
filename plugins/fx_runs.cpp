// Processing runs on the plug-in side (start of every slot, late start of a
// slot added during a run, stop), the position broadcast, the block's
// picture of the host (RefreshFxHostBlock) and the host functions plug-ins
// ask for with "VekFxExecuteFunction".
//
// Host functions are served on the user-interface thread only. A request
// sent from another thread (a plug-in calling from its processing on the
// engine thread under FxPatchRunLock, or from its position call on the clock
// thread under FxActiveListLock) is posted back to the window and served
// once the user-interface thread returns to its message loop: the sender
// goes on at once, so it never waits for a thread that may be waiting for
// the lock it holds. Results in the block are only meaningful for requests
// made on the user-interface thread.
#include <cstring>
#include "plugins/fx_dispatch.h"
#include "plugins/fx_patches.h"
#include "shell/critical_sections.h"
#include "shell/shell_state.h"
#include "shell/window_helpers.h"
#include "shell/main_window.h"
#include "shell/view_windows.h"
#include "mixer/mixer_labels.h"
#include "mixer/mixer_services.h"
#include "mixer/mixer_params.h"
#include "session/edl_undo.h"
#include "session/session_format.h"
#include "session/session_services.h"
#include "session/tempo_map.h"
#include "session/time_base.h"
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/multitrack_play.h"
#include "engine/run_setup.h"

namespace {

// Code 2 words of one slot; the side-chain request goes into the slot.
void StartSlot(int kind, int patch, int slot) {
  FxPatchView v = FxPatchOf(kind, patch);
  const FxPlugInNumber p = v.plugIn[slot];
  FxArg(12) = v.instance[slot];
  FxArg(28) = slot;
  FxHost->sideChainRequest = 0;
  StartFxInstance(p);
  if (v.sideChainSource) {
    v.sideChainSource[slot] = -1;
    if (FxHost->sideChainRequest != 0) {
      if (FxHost->sideChainRequest == 1) {
        v.sideChainSource[slot] = FxArg(28);
        v.sideChainBuffer[slot] = static_cast<int32_t*>(FxAddressFromBlock(static_cast<uint32_t>(FxArg(44))));
      }
      FxHost->sideChainRequest = 0;
    }
  }
  v.started[slot] = 1;
}

int32_t* RunFlagOf(int kind, int patch) {
  if (kind == kFxPrePatch) return &FxPatchRunFlags.preRun[patch];
  if (kind == kFxPostPatch) return &FxPatchRunFlags.postRun[patch];
  return &FxPatchRunFlags.fresRun[patch];
}

int SwitchValue(int channel, int kind) {
  int parameter;
  if (channel < 24) parameter = kind == kFxPostPatch ? 43 : 42;
  else if (channel < 30) parameter = kind == kFxPostPatch ? 14 : 13;
  else parameter = kind == kFxPrePatch ? 1 : kind == kFxPostPatch ? 2 : 3;
  return EngineMixerParams[channel][parameter];
}

int32_t FResBytesPerSample() { return MtPlay.engineBits <= 16 ? 2 : 4; }
int32_t FResBlockBytes() { return (int32_t)EngineRunSizes.engineFrames * (FResBytesPerSample() == 2 ? 4 : 8); }

void StartPatch(int kind, int patch) {
  FxPatchView v = FxPatchOf(kind, patch);
  EnterFxHostLock(&FxDispatchLock);
  for (int s = 0; s < kFxSlotsPerPatch && v.plugIn[s] != -1; s++) {
    if (IsMissingFxPlugIn(v.plugIn[s])) continue;
    StartSlot(kind, patch, s);
    *RunFlagOf(kind, patch) = 1;
  }
  LeaveCriticalSection(&FxDispatchLock);
}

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
  int none = kStopNone;
  PendingEngineStopReason.compare_exchange_strong(none, kStopUser);
}

bool EngineStreams() { return CurrentEngineState != 0; }

void MoveCursorTo(SamplePosition position) {
  if (position > kTimelineEnd) return;
  const int state = CurrentEngineState;
  if (state != 0 && state != 10) return;
  MtPendingCursor = MtCursor = position;
  UpdateMtCursorPosition();
  ShowCurrentTime(position, SessionSampleRate, 0, 0, 0);
}

void SetTempo(int32_t tempo, int32_t numerator, int32_t denominator, int32_t ticks) {
  CurrentTempoCursor.tempo = (uint32_t)tempo;
  CurrentTempoCursor.numerator = (uint32_t)numerator;
  CurrentTempoCursor.denominator = (uint32_t)denominator;
  CurrentTempoCursor.ticksPerQuarterX10 = (uint32_t)ticks;
  ComputeTempoDerivedValues(&CurrentTempoCursor);
  RecomputeTempoMapStarts(&CurrentTempoCursor);
  NotifyFxTempoChanged(0);
}
}  // namespace

void StartFxProcessing(int mode, SamplePosition start, SamplePosition end) {
  if (FxHost->processingMode != 0 || FxHost->constant31 != 31) return;
  FxHost->sampleRate = (int32_t)MtPlay.engineRate;
  FxHost->bitResolution = MtPlay.engineBits;
  FxHost->processingMode = mode;
  FxHost->blockChannels = 2;
  FxHost->largestBlockBytes = 262144;
  FxHost->sideChainRequest = FxHost->abortRequest = 0;
  FxHost->blockPosition = FxHost->position = FxHost->runStart = start;
  FxHost->runEnd = end;
  FxHost->smpteRateCode = TimeBase.rateCode;
  FxHost->syncMode = SyncMode;
  EnterFxHostLock(&FxDispatchLock);
  FxArg(16) = 4;
  FxArg(20) = 2;
  FxArg(24) = (int32_t)EngineRunSizes.engineFrames * 8;
  for (int c = 0; c < kFxChannelPatches; c++) {
    for (int kind = kFxPrePatch; kind <= kFxPostPatch; kind++) {
      *RunFlagOf(kind, c) = 0;
      (kind == kFxPrePatch ? FxPatchRunFlags.preBypass : FxPatchRunFlags.postBypass)[c] = SwitchValue(c, kind) == 2;
      FxArg(16) = 4; FxArg(20) = 2; FxArg(24) = (int32_t)EngineRunSizes.engineFrames * 8;
      StartPatch(kind, c);
    }
  }
  for (int o = 0; o < kFxFResPatches; o++) {
    FxPatchRunFlags.fresRun[o] = 0;
    FxPatchRunFlags.fresLengthChanged[o] = 0;
    FxPatchRunFlags.fresBypass[o] = SwitchValue(30 + o, kFxFResPatch) == 2;
    FxArg(16) = FResBytesPerSample(); FxArg(20) = 2; FxArg(24) = FResBlockBytes();
    StartPatch(kFxFResPatch, o);
  }
  LeaveCriticalSection(&FxDispatchLock);
  if (FxHost->abortRequest != 0) AskRunToStop();
}

void StartFxProcessingForSlot(FxPlugInNumber plugIn, int instance, int channel, int slot, int patch) {
  if (IsMissingFxPlugIn(plugIn) || plugIn < 0 || FxHost->processingMode == 0) return;
  if (PendingEngineStopReason != 0) return;
  FxPatchView v = FxPatchOf(patch, channel);
  if (slot < 0 || slot >= kFxSlotsPerPatch || v.plugIn[slot] != plugIn || v.instance[slot] != instance) return;
  EnterFxHostLock(&FxDispatchLock);
  FxHost->sideChainRequest = FxHost->abortRequest = 0;
  FxArg(16) = patch == kFxFResPatch ? FxInstanceWidth(1) : 4;
  FxArg(20) = 2;
  FxArg(24) = patch == kFxFResPatch ? FResBlockBytes() : (int32_t)EngineRunSizes.engineFrames * 8;
  StartSlot(patch, channel, slot);
  *RunFlagOf(patch, channel) = 1;
  LeaveCriticalSection(&FxDispatchLock);
  if (FxHost->abortRequest != 0) AskRunToStop();
}

void StopFxProcessing() {
  if (FxHost->processingMode == 0) return;
  FxHost->processingMode = 0;
  for (int kind = 0; kind < 3; kind++) {
    const int patches = kind == kFxFResPatch ? kFxFResPatches : kFxChannelPatches;
    for (int q = 0; q < patches; q++) {
      FxPatchView v = FxPatchOf(kind, q);
      for (int s = 0; s < kFxSlotsPerPatch && v.plugIn[s] != -1; s++)
        if (!IsMissingFxPlugIn(v.plugIn[s])) StopFxInstance(v.plugIn[s], v.instance[s]);
    }
  }
}

void NotifyFxPositionChange(SamplePosition position) {
  if (FxActiveListLength == 0) return;
  EnterFxHostLock(&FxActiveListLock);
  FillPositionWords(position);
  for (int i = 0; i < FxActiveListLength && i < kFxMaxPlugIns && FxActiveList[i] != -1; i++)
    CallFxChangePosition(FxActiveList[i]);
  LeaveCriticalSection(&FxActiveListLock);
}

// The MIDI editing module is the only receiver; it comes with its own host.
void UpdateFxPositionFields(SamplePosition) {}

void RefreshFxHostBlock(int section) {
  FxHostBlock* b = FxHost;
  switch (section) {
    case 1: {
      b->multiTrackWindow = (uint32_t)(uintptr_t)Views.multiTrack;
      b->sampleRate = (int32_t)SessionSampleRate;
      b->bitResolution = Working.sessionBits;
      b->mtSamplesPerPixel = (int32_t)MtView.samplesPerPixel;
      b->mtMarkIn = MtMarkedArea.markIn;
      b->mtMarkOut = MtMarkedArea.markOut;
      b->mtVerticalOffset = 0;
      b->hotTrackTrack = HotTrackRow >= 0 && HotTrackRow < kMtRowCount ? MtTrackOrder[HotTrackRow] : 0;
      b->mtCursor = MtCursor;
      b->mtLeftSample = MtView.leftSample;
      b->hotTrackDrawable = !EngineStreams() && Views.multiTrack && IsWindowVisible(Views.multiTrack);
      b->soundFileWindow = (uint32_t)(uintptr_t)Views.soundFile;
      b->sfDrawable = 0;
      break;
    }
    case 2:
      b->offsetHours = TimeBase.startOffset.hours;
      b->offsetMinutes = TimeBase.startOffset.minutes;
      b->offsetSeconds = TimeBase.startOffset.seconds;
      b->offsetFrames = TimeBase.startOffset.frames;
      b->offsetSubframes = TimeBase.startOffset.subframe;
      b->smpteRateCode = TimeBase.rateCode;
      b->syncMode = SyncMode;
      break;
    case 3:
      b->hostPtrArgs[0] = FxBlockAddress(TempoMap.tempo);
      b->hostPtrArgs[1] = FxBlockAddress(TempoMap.numerator);
      b->hostPtrArgs[2] = FxBlockAddress(TempoMap.denominator);
      break;
    case 4:
      b->tempo = (int32_t)CurrentTempoCursor.tempo;
      b->signatureNumerator = (int32_t)CurrentTempoCursor.numerator;
      b->signatureDenominator = (int32_t)CurrentTempoCursor.denominator;
      b->ticksPerQuarterX10 = (int32_t)CurrentTempoCursor.ticksPerQuarterX10;
      break;
    case 5:
      b->mtMarkIn = MtMarkedArea.markIn;
      b->mtMarkOut = MtMarkedArea.markOut;
      break;
    case 6:
      b->hostPtrArgs[0] = FxBlockAddress(SessionPath);
      break;
    case 7: {
      const int c = b->hostIntArgs[0];
      char* out = static_cast<char*>(FxAddressFromBlock(b->hostPtrArgs[0]));
      if (c >= 0 && c < 38 && out) lstrcpynA(out, MixerLabels[c], 24);
      break;
    }
    default:
      break;
  }
}

void ExecuteFxFunction(WPARAM code, LPARAM arg) {
  if (InSendMessageEx(nullptr) & ISMEX_SEND) {
    // Sent from another thread: served later, the sender goes on now.
    HWND w = reinterpret_cast<HWND>(static_cast<uintptr_t>(FxHost->requestWindow));
    if (Shell.fxExecuteMessage && w) PostMessageA(w, Shell.fxExecuteMessage, code, arg);
    ReplyMessage(0);
    return;
  }
  FxHostBlock* b = FxHost;
  const int32_t a = static_cast<int32_t>(arg);
  switch (static_cast<int>(code)) {
    case 3:
      MtMarkedArea.markIn = MtCursor;
      if (MtMarkedArea.markOut < MtMarkedArea.markIn) MtMarkedArea.markOut = MtMarkedArea.markIn;
      RedrawMtMarks(1);
      break;
    case 4:
      MtMarkedArea.markOut = MtCursor;
      if (MtMarkedArea.markIn > MtMarkedArea.markOut) MtMarkedArea.markIn = MtMarkedArea.markOut;
      RedrawMtMarks(1);
      break;
    case 5: ClearMtMarks(1, 0); break;
    case 12: UndoSuppressionCount++; break;
    case 13: if (UndoSuppressionCount > 0) UndoSuppressionCount--; break;
    case 14:
      if (a == 0) {
        lstrcpynA(EdlUndoLabel, "_FX_Function", sizeof EdlUndoLabel);
        SaveEdlUndoState(0, kUndoWholeSession);
      } else {
        const char* label = static_cast<const char*>(FxAddressFromBlock(b->hostPtrArgs[0]));
        lstrcpynA(EdlUndoLabel, label ? label : "", sizeof EdlUndoLabel);
        SaveEdlUndoState(0, a);
      }
      break;
    case 15: UndoEdl(1); break;
    case 16: RefreshFxHostBlock(a); break;
    case 17: MoveCursorTo(static_cast<SamplePosition>(a)); break;
    case 18:
      if (!EngineStreams()) MoveCursorTo(FramesToSamples(static_cast<uint32_t>(a), SessionSampleRate));
      break;
    case 22: PressMtStopButton(); break;
    case 23: SessionModified = true; break;
    case 24: ShowMtTrack(a, 1); break;
    case 27: UpdateAllViews(); break;
    case 28: MtRedrawSuspendCount++; break;
    case 29: if (MtRedrawSuspendCount > 0) MtRedrawSuspendCount--; break;
    case 30: {
      SamplePosition s = FramesToSamples(static_cast<uint32_t>(a), SessionSampleRate);
      b->hostIntArgs[0] = s > kTimelineEnd ? -1 : static_cast<int32_t>(s);
      break;
    }
    case 31:
      b->hostIntArgs[0] = static_cast<SamplePosition>(a) > kTimelineEnd
                              ? -1 : static_cast<int32_t>(SamplesToFrames(static_cast<SamplePosition>(a), SessionSampleRate));
      break;
    case 35: SendFxTempoMap(a); break;
    case kFxFnWriteAutomation:   // a native plug-in records a parameter change
      WritePlugInAutomationEntry(b->hostIntArgs[0], b->hostIntArgs[1], b->hostIntArgs[2], b->hostIntArgs[3],
                                 b->hostIntArgs[4], b->hostIntArgs[5], b->hostIntArgs[6]);
      break;
    case 53:
      TempoMap.tempo[0] = b->hostIntArgs[0];
      TempoMap.numerator[0] = b->hostIntArgs[1];
      TempoMap.denominator[0] = b->hostIntArgs[2];
      SetTempo(b->hostIntArgs[0], b->hostIntArgs[1], b->hostIntArgs[2], b->hostIntArgs[3]);
      break;
    default:
      break;   // codes this host does not serve do nothing
  }
}
