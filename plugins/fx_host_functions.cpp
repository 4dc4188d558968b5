// The host functions plug-ins ask for with the registered message
// "VekFxExecuteFunction" (wParam the code, lParam one argument, the rest and
// every result in the FxHostBlock), and the block's picture of the host that
// they refresh (RefreshFxHostBlock, sections 1-7).
//
// Host functions are served on the user-interface thread only. A request
// sent from another thread (a plug-in's own thread, say) is served while
// the sender waits, and finds its results in the block when its call
// returns. The exception is a sender that may hold a lock of the engine or
// the plug-in host (a plug-in calling from its processing on the engine
// thread under FxPatchRunLock, from its position call on the clock thread
// under FxActiveListLock): serving may need that lock, or this thread may be
// waiting for it, so only the requests that take no lock and open nothing
// (conversions, block refreshes, counters) are served while it waits. The
// others are kept with their words, as held requests are, and served once
// this thread is back in its message loop; that sender goes on at once and
// does not wait for their results.
//
// A request that would tear down or change what a processing pass is using
// is held instead of served: undo (which restores the patches and the
// tables), the splits and a sound file added to the MultiTrack while a run
// is set up on the plug-in side; those and the requests that walk or write
// the automation lists (cursor moves, solo, automation writes) while this
// thread is itself inside a patch run or an automation walk (it holds
// FxPatchRunLock or TrackProcessLock: an offline render's pass, a chase).
// A held request keeps the argument words it was asked with and is served,
// in the order asked, once the thread is back in its message loop and none
// of that holds any more (the end of a run posts the serving). The requests
// that take TrackProcessLock wait for it as the plug-in host's own locks are
// waited for, serving requests sent meanwhile: the engine thread holds it
// around the Pre and Post patches of the input tracks and may be sending one.
//
// Addresses in the block's pointer words are 32 bits wide: what the host
// hands over by address lies in the low exchange area (fx_dispatch.h); what a
// plug-in hands over must lie below 4 GB on 64-bit Windows, as its block
// words cannot hold more.
#include <cstring>
#include <initializer_list>
#include "plugins/fx_dispatch.h"
#include "plugins/fx_patches.h"
#include "shell/critical_sections.h"
#include "shell/keyboard_hook.h"
#include "shell/main_window.h"
#include "shell/path_helpers.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/text_entry.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"
#include "mixer/mixer_labels.h"
#include "mixer/mixer_services.h"
#include "mixer/mixer_setter.h"
#include "mixer/strip_order_and_solo.h"
#include "session/edl_undo.h"
#include "session/region_table.h"
#include "session/session_format.h"
#include "session/session_records.h"
#include "session/session_services.h"
#include "session/sound_file_table.h"
#include "session/tempo_map.h"
#include "session/time_base.h"
#include "session/time_displays.h"
#include "editing/editing_services.h"
#include "editing/mt_zoom_and_marks.h"
#include "editing/snap_grid.h"
#include "editing/soundfile_view.h"
#include "engine/build_mix.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "resources/resource_ids.h"

static_assert(sizeof(FxExchangeArea::tempo) == sizeof(TempoMapArrays::tempo), "section 3 copies the whole array");

namespace {

template <typename T> T* BlockPointer(uint32_t word) { return static_cast<T*>(FxAddressFromBlock(word)); }

// The cursor moves (kFxFnMoveCursor, kFxFnMoveCursorToFrames and
// kFxFnMoveCursorSnapped): refused while the engine streams (unless it only
// monitors input) and beyond the timeline end.
bool MayMoveCursorTo(SamplePosition position) {
  return position <= kTimelineEnd && (EngineIdle() || EngineMonitoringInputOnly());
}

void MoveCursorTo(SamplePosition position) {
  MtPendingCursor = MtCursor = position;
  UpdateMtCursorPosition();
  ShowCurrentTime(position, SessionSampleRate, 0, 0, 0);
  RefreshMixerFromAutomation(position, 0);
  SelectControlTrackEntriesAtPosition(position, 0);
}

bool GridSet() { return Working.snapToGrid != 0; }

// kFxFnSetTempo and kFxFnReplaceTempoMap after the tempo values are in place.
void ApplyTempoChange(int32_t ticks, int32_t runOffset) {
  CurrentTempoCursor.ticksPerQuarterX10 = (uint32_t)ticks;
  FxDisplayOffset = runOffset;
  ComputeTempoDerivedValues(&CurrentTempoCursor);
  RecomputeTempoMapStarts(&CurrentTempoCursor);
  if (Working.timeMode == kTimeModeTempo) {
    RefreshTimeDisplaysNow();
    RedrawRulers();
    DrawTimeModeLabel();
  } else {
    SetTimeMode(kTimeModeTempo);
  }
  NotifyFxTempoChanged(0);
}

void SetTempoAndSignature(int32_t tempo, int32_t numerator, int32_t denominator) {
  CurrentTempoCursor.tempo = (uint32_t)tempo;
  CurrentTempoCursor.numerator = (uint32_t)numerator;
  CurrentTempoCursor.denominator = (uint32_t)denominator;
}

// Code 54: at most 500 records of nine words, copied as they come. The
// plug-in ends its records with one whose start is -1; records that do not
// end so get that end after the last of them, in slot 499 at the latest (the
// map's last slot is kept for it), so that no reader of the map runs on
// past what was handed over.
void ReplaceTempoMap(FxHostBlock* b) {
  uint32_t count = static_cast<uint32_t>(b->hostIntArgs[0]);
  if (count > (uint32_t)kTempoMapSlots) count = kTempoMapSlots;
  const int32_t* in = BlockPointer<const int32_t>(b->hostPtrArgs[0]);
  if (!in) count = 0;
  bool ended = false;
  for (uint32_t i = 0; i < count; i++) {
    const int32_t* r = in + i * 9;
    if (r[0] == -1) ended = true;
    TempoMap.start[i] = r[0];
    TempoMap.measure[i] = r[1];
    TempoMap.beat[i] = r[2];
    TempoMap.tick[i] = r[3];
    TempoMap.tempo[i] = r[4];
    TempoMap.numerator[i] = r[5];
    TempoMap.denominator[i] = r[6];
    TempoMap.measureOffset[i] = r[7];
    TempoMap.renumber[i] = r[8];
  }
  if (count > 0 && !ended) TempoMap.start[count < (uint32_t)kTempoMapSlots ? count : kTempoMapSlots - 1] = -1;
  SetTempoAndSignature(TempoMap.tempo[0], TempoMap.numerator[0], TempoMap.denominator[0]);
  ApplyTempoChange(b->hostIntArgs[3], b->hostIntArgs[4]);
}

// Code 50: solo a channel through the setter, counted at its strip.
void SoloChannel(int channel, int on) {
  if (channel < 0 || channel >= kMixerChannelCount) return;
  const int parameter = MixerSoloParameter(channel);
  const int strip = GetMixerStripOfChannel(channel);
  SoloWriteThrough = 1;
  SetMixerControl(0, channel, parameter, on, 0, 1, 0);
  if (on) SoloOnMixerStrip(strip);
  else SoloOffMixerStrip(strip);
  SoloWriteThrough = 0;
  if (strip >= 0) RedrawMixerControl(strip, parameter);
  QueueControllerOut(0, channel, parameter, on);
}

// Code 40: the text-entry popup with the plug-in's title, prompt and text.
void PluginTextEntry(FxHostBlock* b) {
  char* text = BlockPointer<char>(b->hostPtrArgs[3]);
  RECT* rect = BlockPointer<RECT>(b->hostPtrArgs[0]);
  if (!text || !rect) return;
  const char* title = BlockPointer<const char>(b->hostPtrArgs[1]);
  const char* prompt = BlockPointer<const char>(b->hostPtrArgs[2]);
  lstrcpynA(PopupTitle, title ? title : "", sizeof PopupTitle);
  lstrcpynA(PopupPrompt, prompt ? prompt : "", sizeof PopupPrompt);
  int maxLength = b->hostIntArgs[1];
  if (maxLength < 0 || maxLength >= kPopupEditTextSize) maxLength = kPopupEditTextSize - 1;
  lstrcpynA(PopupEditText, text, maxLength + 1);
  ClampRectToMonitorHalf(rect, nullptr, nullptr, 0, 0);
  HWND owner = FxWindowFromWord(static_cast<uint32_t>(b->hostIntArgs[0]));
  const int result = PromptTextEntry(rect, owner, maxLength, b->hostIntArgs[2] != 0);
  lstrcpynA(text, PopupEditText, maxLength + 1);
  b->hostIntArgs[3] = result;
  UpdateAllViews();
}

// Code 44: a rectangle, or x and y of a box of the given size.
void KeepOnMonitorHalf(FxHostBlock* b) {
  RECT* rect = BlockPointer<RECT>(b->hostPtrArgs[0]);
  int* x = BlockPointer<int>(b->hostPtrArgs[1]);
  int* y = BlockPointer<int>(b->hostPtrArgs[2]);
  if (!rect && (!x || !y)) return;
  ClampRectToMonitorHalf(rect, rect ? nullptr : x, rect ? nullptr : y, b->hostIntArgs[4], b->hostIntArgs[5]);
}

// Code 200: the cursor line and the marked area drawn again.
void RefreshCursorAndMarks() {
  BeginMtRedrawHold();
  EraseMtCursorLine();
  EraseMtMarks(1);
  DrawMtMarks(1);
  DrawMtCursorLine(-1);
  EndMtRedrawHold();
}

// The lanes of a waveform band from top to bottom for a full scale:
// amplitude per pixel and the three lane lines.
void ComputeLanes(int32_t top, int32_t bottom, uint32_t fullScale, bool stereo, int32_t* amplitude, int32_t* lines) {
  int32_t h = bottom - top;
  uint32_t step = fullScale / (uint32_t)(h > 0 ? h : 1) + 1;
  if (stereo) {
    *amplitude = (int32_t)(4 * step);
    lines[0] = top + h / 4;
    lines[1] = bottom - h / 4;
    lines[2] = top + h / 2;
  } else {
    *amplitude = (int32_t)(2 * step);
    lines[0] = lines[1] = top + h / 2;
    lines[2] = bottom;
  }
}

// The channel count of the sound file under the cursor on track t; 0 when
// no entry lies there, 1 when its file cannot be read.
int ChannelsUnderCursor(int track) {
  if (track < 0 || track >= kInputTracks) return 0;
  MtEntryInfo info = {};
  FindMtEntryAt(0, track, MtCursor, &info);
  if (info.endOfList || info.beforeStart || info.region < 0) return 0;
  RegionInfo region = {};
  region.index = info.region;
  if (GetRegionInfo(&region) != 0 || region.region.soundFile < 0) return 1;
  WaveFileInfo file = {};
  file.tableIndex = region.region.soundFile;
  if (GetSoundFileInfo(&file) != 0) return 1;
  return file.channels == 2 ? 2 : 1;
}

void RefreshMultiTrackSection(FxHostBlock* b) {
  const int row = HotTrackRow >= 0 && HotTrackRow < kMtRowCount ? HotTrackRow : 0;
  const int track = MtTrackOrder[row];
  const int first = MtView.firstVisibleRow;
  const int visible = row - first;
  int32_t y = MtView.rowsTop;
  if (visible >= 0 && visible < MtView.visibleRows && visible < kMtRowCount) y = MtView.rowY[visible];
  const int32_t top = y + 4, bottom = y + MtView.rowHeight - 4;
  int drawable = EngineIdle() && visible >= 0 && visible < MtView.visibleRows && Views.multiTrack &&
                 IsWindowVisible(Views.multiTrack);
  const int channels = ChannelsUnderCursor(track);
  if (channels == 0) drawable = 0;
  const uint32_t fullScale = track >= 0 && track < kMtRowCount ? (uint32_t)MtAmplitudeZoom[track] : 0x800000u;
  b->multiTrackWindow = FxHandleWord(Views.multiTrack);
  b->sampleRate = (int32_t)SessionSampleRate;
  b->bitResolution = Working.sessionBits;
  b->mtSamplesPerPixel = (int32_t)MtView.samplesPerPixel;
  b->hotTrackFullScale = (int32_t)fullScale;
  b->mtMarkIn = MtMarkedArea.markIn;
  b->mtMarkOut = MtMarkedArea.markOut;
  ComputeLanes(top, bottom, fullScale, channels == 2, &b->mtAmplitudePerPixel, b->mtLaneLines);
  b->hotTrackBandTop = top;
  b->hotTrackBandBottom = bottom;
  b->mtTimeAreaLeft = MtView.timeArea.left;
  b->mtTimeAreaRight = MtView.timeArea.right;
  b->mtVerticalOffset = 0;
  b->hotTrackTrack = track;
  b->mtCursor = MtCursor;
  b->mtLeftSample = MtView.leftSample;
  b->hotTrackDrawable = drawable;
}

void RefreshSoundFileSection(FxHostBlock* b) {
  const bool shows = SoundFileView.path[0] != 0;
  int drawable = shows && EngineIdle() && Views.soundFile && IsWindowVisible(Views.soundFile);
  const auto* file = reinterpret_cast<const WaveFileInfo*>(SoundFileView.file);
  const bool stereo = shows && file->channels == 2;
  const RECT& wave = SoundFileGeometry.wave;
  b->soundFileWindow = FxHandleWord(Views.soundFile);
  b->sfSampleRate = (int32_t)SoundFileView.rate;
  b->sfBits = SoundFileView.bits;
  b->sfSamplesPerPixel = (int32_t)SoundFileView.samplesPerPixel;
  b->sfVerticalScale = SoundFileView.verticalScale;
  b->sfVerticalOffset = SoundFileView.verticalOffset;
  b->sfPixelsPerSample = SoundFileView.pixelsPerSample;
  b->sfMarkIn = (int32_t)SoundFileView.markBegin;
  b->sfMarkOut = (int32_t)SoundFileView.markEnd;
  b->sfCursor = (int32_t)SoundFileView.cursor;
  b->sfViewStart = SoundFileView.viewStart;
  ComputeLanes(wave.top, wave.bottom, (uint32_t)SoundFileView.verticalScale, stereo, &b->sfAmplitudePerPixel,
               b->sfLaneLines);
  b->sfWaveTop = wave.top;
  b->sfWaveBottom = wave.bottom;
  b->sfWaveLeft = wave.left;
  b->sfWaveRight = wave.right;
  b->sfDrawable = drawable;
}
}  // namespace

void RefreshFxHostBlock(int section) {
  FxHostBlock* b = FxHost;
  switch (section) {
    case 1:
      RefreshMultiTrackSection(b);
      RefreshSoundFileSection(b);
      break;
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
      // The arrays as they stand now, in the exchange area.
      std::memcpy(FxExchange->tempo, TempoMap.tempo, sizeof FxExchange->tempo);
      std::memcpy(FxExchange->numerator, TempoMap.numerator, sizeof FxExchange->numerator);
      std::memcpy(FxExchange->denominator, TempoMap.denominator, sizeof FxExchange->denominator);
      b->hostPtrArgs[0] = FxBlockAddress(FxExchange->tempo);
      b->hostPtrArgs[1] = FxBlockAddress(FxExchange->numerator);
      b->hostPtrArgs[2] = FxBlockAddress(FxExchange->denominator);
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
      lstrcpynA(FxExchange->path, SessionPath, sizeof FxExchange->path);
      b->hostPtrArgs[0] = FxBlockAddress(FxExchange->path);
      break;
    case 7: {
      const int c = b->hostIntArgs[0];
      char* out = BlockPointer<char>(b->hostPtrArgs[0]);
      if (c >= 0 && c < kMixerChannelCount && out) lstrcpynA(out, MixerLabels[c], 24);
      break;
    }
    default:
      break;
  }
}

namespace {

// A thread other than this one holds the lock (a request's sender may be
// that thread, blocked in its send: its locks stay as they are meanwhile).
bool HeldByAnotherThread(const CRITICAL_SECTION& lock) {
  return lock.RecursionCount > 0 &&
         static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(lock.OwningThread)) != GetCurrentThreadId();
}

// Codes whose service takes no lock, waits for nothing and opens no window:
// answered even while their sender holds a host lock.
bool AnswersFromTheBlock(WPARAM code) {
  switch (code) {
    case 12: case 13: case 16: case 23: case 28: case 29: case 30: case 31: case 32: case 42: case 43: case 44:
    case 402: case 403: case 405:
      return true;
    default: return false;
  }
}

// Whether a request sent from another thread is served while its sender waits.
bool SenderMayWait(WPARAM code) {
  if (AnswersFromTheBlock(code)) return true;
  for (const CRITICAL_SECTION* lock : {&MixPassLock, &TrackProcessLock, &FxPatchRunLock, &FxActiveListLock,
                                       &FxDispatchLock})
    if (HeldByAnotherThread(*lock)) return false;
  return true;
}

// The serving of the held requests, posted to the request window. Any
// other sender of this code only has them served where they may be.
constexpr WPARAM kServeHeldRequests = 0x7FFF0001;

// Codes that change the patches or the session's tables: never while a run
// is set up.
bool ChangesWhatARunUses(WPARAM code) {
  switch (code) {
    case kFxFnSplitKeep: case kFxFnSplitMark: case kFxFnSplitRemove: case kFxFnSplitDelete: case kFxFnUndo: case kFxFnAddSoundFile: return true;
    default: return false;
  }
}

// Codes whose service walks or writes the automation lists under
// TrackProcessLock (the cursor moves chase them; solo and automation
// writes may write an entry).
bool TakesTrackProcessLock(WPARAM code) {
  switch (code) {
    case kFxFnMoveCursor: case kFxFnMoveCursorToFrames: case kFxFnSolo: case kFxFnMoveCursorSnapped: case kFxFnWriteAutomation: return true;
    default: return false;
  }
}

// A cursor move the engine's state refuses now is refused, not held.
bool CursorMoveRefusedNow(WPARAM code) {
  if (code == kFxFnMoveCursorToFrames) return !EngineIdle();
  return (code == kFxFnMoveCursor || code == kFxFnMoveCursorSnapped) && !EngineIdle() && !EngineMonitoringInputOnly();
}

// A split or an undo that its command refuses now (a split while the
// engine streams, an undo while it runs) is refused when it is asked for,
// as the command would refuse it: held for the run's end, it would cut at
// a cursor the play has left, or take back what the user did since. An
// offline pass (a render, a Build Mix) holds them for its end instead: it
// is the one action under way, and the cursor stays where it was asked.
bool RefusedByItsCommandNow(WPARAM code) {
  const int32_t mode = FxHost->processingMode;
  if (mode != kFxNoRun && mode != kFxRealTimeRun) return false;
  switch (code) {
    case kFxFnSplitKeep: case kFxFnSplitMark: case kFxFnSplitRemove: case kFxFnSplitDelete: return !EngineEditable();
    case kFxFnUndo: return UndoRefused();
    default: return false;
  }
}

bool MustBeHeld(WPARAM code) {
  const bool insideAPass = LockHeldByThisThread(FxPatchRunLock) || LockHeldByThisThread(TrackProcessLock);
  if (ChangesWhatARunUses(code)) return insideAPass || FxHost->processingMode != kFxNoRun;
  return TakesTrackProcessLock(code) && insideAPass && !CursorMoveRefusedNow(code);
}

struct HeldRequest {
  WPARAM code;
  LPARAM arg;
  int32_t intArgs[8];
  uint32_t ptrArgs[4];
  int32_t soloChannel;
};
constexpr int kMaxHeldRequests = 64;
HeldRequest Held[kMaxHeldRequests];
int HeldCount = 0;

// One serving message per hold and per run end: a spare one finds nothing.
void PostServing() {
  HWND w = FxWindowFromWord(FxHost->requestWindow);
  if (HeldCount && Shell.fxExecuteMessage && w) PostMessageA(w, Shell.fxExecuteMessage, kServeHeldRequests, 0);
}

// Keeps the request with its words; beyond the limit a request is refused.
void Hold(WPARAM code, LPARAM arg) {
  if (HeldCount < kMaxHeldRequests) {
    HeldRequest& h = Held[HeldCount++];
    h.code = code;
    h.arg = arg;
    std::memcpy(h.intArgs, FxHost->hostIntArgs, sizeof h.intArgs);
    std::memcpy(h.ptrArgs, FxHost->hostPtrArgs, sizeof h.ptrArgs);
    h.soloChannel = FxHost->soloChannel;
  }
  PostServing();
}

void ServeFxFunction(WPARAM code, LPARAM arg);

// The lock-taking requests take TrackProcessLock first, so that waiting for
// it keeps serving the requests the engine thread sends while it holds it.
// A request a plug-in makes inside a handler call (this thread holds
// FxDispatchLock) must not wait for the list locks: the engine and meter
// threads call plug-ins with them held and would wait for the dispatch lock
// in turn. It is served when both are free now, else held.
void ServeNow(WPARAM code, LPARAM arg) {
  if (!TakesTrackProcessLock(code)) {
    ServeFxFunction(code, arg);
    return;
  }
  if (LockHeldByThisThread(FxDispatchLock)) {
    if (!TryEnterLock(TrackProcessLock)) {
      Hold(code, arg);
      return;
    }
    if (!TryEnterLock(AutomationDisplayLock)) {
      LeaveLock(TrackProcessLock);
      Hold(code, arg);
      return;
    }
    ServeFxFunction(code, arg);
    LeaveLock(AutomationDisplayLock);
    LeaveLock(TrackProcessLock);
    return;
  }
  EnterFxHostLock(&TrackProcessLock);
  ServeFxFunction(code, arg);
  LeaveLock(TrackProcessLock);
}

// The held requests that may be served now, in order; the others stay held.
void ServeHeldRequests() {
  HeldRequest taken[kMaxHeldRequests];
  const int n = HeldCount;
  std::memcpy(taken, Held, sizeof(HeldRequest) * (size_t)n);
  HeldCount = 0;
  for (int i = 0; i < n; i++) {
    const HeldRequest h = taken[i];
    if (MustBeHeld(h.code)) {
      if (HeldCount < kMaxHeldRequests) Held[HeldCount++] = h;
      continue;
    }
    std::memcpy(FxHost->hostIntArgs, h.intArgs, sizeof h.intArgs);
    std::memcpy(FxHost->hostPtrArgs, h.ptrArgs, sizeof h.ptrArgs);
    FxHost->soloChannel = h.soloChannel;
    ServeNow(h.code, h.arg);
  }
}

}  // namespace

void ServeHeldFxRequestsLater() { PostServing(); }

void ExecuteFxFunction(WPARAM code, LPARAM arg) {
  const bool sent = (InSendMessageEx(nullptr) & ISMEX_SEND) != 0;
  if (code != kServeHeldRequests && RefusedByItsCommandNow(code)) {
    if (sent) ReplyMessage(0);
    return;
  }
  if (code != kServeHeldRequests && MustBeHeld(code)) {
    Hold(code, arg);
    if (sent) ReplyMessage(0);
    return;
  }
  if (sent && (code == kServeHeldRequests || !SenderMayWait(code))) {
    // Its sender may hold what serving needs: kept with its words for the
    // message loop, and the sender goes on now.
    if (code == kServeHeldRequests) PostServing();
    else Hold(code, arg);
    ReplyMessage(0);
    return;
  }
  // A sender on another thread waits for this.
  if (code == kServeHeldRequests) ServeHeldRequests();
  else ServeNow(code, arg);
}

namespace {
void ServeFxFunction(WPARAM code, LPARAM arg) {
  FxHostBlock* b = FxHost;
  const int32_t a = static_cast<int32_t>(arg);
  switch (static_cast<int>(code)) {
    case kFxFnRender: RenderMultiTrackOffline(0, a != 0); break;
    case kFxFnRenderThenPlay: RenderMultiTrackOffline(1, a != 0); break;
    case kFxFnSetMarkIn: SetMarkInAtCursor(0); break;
    case kFxFnSetMarkOut: SetMarkOutAtCursor(0); break;
    case kFxFnClearMarks: ClearMtMarks(1, 0); break;
    case kFxFnSplitKeep: SplitKeepMtEntries(1); break;
    case kFxFnSplitMark: SplitMarkMtEntries(1); break;
    case kFxFnSplitRemove: SplitRemoveMtEntries(1); break;
    case kFxFnSplitDelete: SplitDeleteMtEntries(1); break;
    case kFxFnEnterSelectMode: if (!MtSelectMode) ToggleMtSelectMode(); break;
    case kFxFnLeaveSelectMode: if (MtSelectMode) ToggleMtSelectMode(); break;
    case kFxFnRaiseUndoSuppress: UndoSuppressionCount++; break;
    case kFxFnLowerUndoSuppress: if (UndoSuppressionCount > 0) UndoSuppressionCount--; break;
    case kFxFnSaveUndoState:
      if (a == 0) {
        lstrcpynA(EdlUndoLabel, "_FX_Function", sizeof EdlUndoLabel);
        SaveEdlUndoState(0, kUndoWholeSession);
      } else {
        const char* label = BlockPointer<const char>(b->hostPtrArgs[0]);
        lstrcpynA(EdlUndoLabel, label ? label : "", sizeof EdlUndoLabel);
        SaveEdlUndoState(0, a);
      }
      break;
    case kFxFnUndo: UndoEdl(1); break;
    case kFxFnRefreshHostBlock: RefreshFxHostBlock(a); break;
    case kFxFnMoveCursor:
      if (MayMoveCursorTo(static_cast<SamplePosition>(a))) MoveCursorTo(static_cast<SamplePosition>(a));
      break;
    case kFxFnMoveCursorToFrames:
      if (EngineIdle()) {
        const SamplePosition p = FramesToSamples(static_cast<uint32_t>(a), SessionSampleRate);
        if (MayMoveCursorTo(p)) MoveCursorTo(p);
      }
      break;
    case kFxFnPlay:
      if (CurrentEngineState.load() == kEngineLiveInput) {
        PendingFollowUpAction = kFollowMtPlay;
        EngineControl.resumeState = kEngineLiveInput;
        StopEngine(kStopUser);
      } else {
        PressMtPlayButton();
      }
      break;
    case kFxFnRecord: PressRecordButton(); break;
    case kFxFnRecordReady: PressRecordReadyButton(); break;
    case kFxFnStop: PressMtStopButton(); break;
    case kFxFnSetModified: SessionModified = true; break;
    case kFxFnShowTrack: ShowMtTrack(a, 1); break;
    case kFxFnUpdateAllViews: UpdateAllViews(); break;
    case kFxFnRaiseRedrawSuspend: MtRedrawSuspendCount++; break;
    case kFxFnLowerRedrawSuspend: if (MtRedrawSuspendCount > 0) MtRedrawSuspendCount--; break;
    case kFxFnFramesToPosition: {
      const SamplePosition s = FramesToSamples(static_cast<uint32_t>(a), SessionSampleRate);
      b->hostIntArgs[0] = s > kTimelineEnd ? -1 : static_cast<int32_t>(s);
      break;
    }
    case kFxFnPositionToFrames:
      b->hostIntArgs[0] = static_cast<SamplePosition>(a) > kTimelineEnd
                              ? -1 : static_cast<int32_t>(SamplesToFrames(static_cast<SamplePosition>(a), SessionSampleRate));
      break;
    case kFxFnSnapPosition: {
      SamplePosition p = static_cast<SamplePosition>(b->hostIntArgs[0]);
      if (p <= kTimelineEnd && GridSet()) {
        SnapPositionToGrid(&p, a);
        b->hostIntArgs[0] = static_cast<int32_t>(p);
      }
      break;
    }
    case kFxFnSetGrid: SetGridModeAndValue(a, b->hostIntArgs[0], b->hostIntArgs[1]); break;
    case kFxFnSendTempoMap: SendFxTempoMap(a); break;
    case kFxFnTextEntry: PluginTextEntry(b); break;
    case kFxFnMessageBox: {
      const char* text = BlockPointer<const char>(b->hostPtrArgs[0]);
      const char* caption = BlockPointer<const char>(b->hostPtrArgs[1]);
      b->hostIntArgs[3] = ShowMessageBox(Shell.mainWindow, text ? text : "", caption ? caption : "",
                                         static_cast<UINT>(b->hostIntArgs[1]), b->hostIntArgs[2], b->hostIntArgs[4],
                                         b->hostIntArgs[5]);
      UpdateAllViews();
      break;
    }
    case kFxFnDriveToUnc:
      if (char* path = BlockPointer<char>(b->hostPtrArgs[0])) DrivePathToUnc(path);
      break;
    case kFxFnUncToDrive:
      if (char* path = BlockPointer<char>(b->hostPtrArgs[0])) UncPathToDrive(path);
      break;
    case kFxFnKeepOnMonitorHalf: KeepOnMonitorHalf(b); break;
    case kFxFnSolo: SoloChannel(b->soloChannel, a == 1); break;
    case kFxFnModalViews:
      if (a != 0) {
        DisableAllViews();
        ModalPopupActive = true;
        FKeyRecallBlocked = true;
      } else {
        EnableAllViews();
        ModalPopupActive = false;
        FKeyRecallBlocked = false;
      }
      break;
    case kFxFnMoveCursorSnapped: {
      SamplePosition p = static_cast<SamplePosition>(a);
      if (!MayMoveCursorTo(p)) break;
      if (GridSet()) SnapPositionToGrid(&p, b->hostIntArgs[0]);
      if (MayMoveCursorTo(p)) MoveCursorTo(p);
      break;
    }
    case kFxFnSetTempo:
      SetTempoAndSignature(b->hostIntArgs[0], b->hostIntArgs[1], b->hostIntArgs[2]);
      TempoMap.tempo[0] = b->hostIntArgs[0];
      TempoMap.numerator[0] = b->hostIntArgs[1];
      TempoMap.denominator[0] = b->hostIntArgs[2];
      ApplyTempoChange(b->hostIntArgs[3], b->hostIntArgs[4]);
      break;
    case kFxFnReplaceTempoMap: ReplaceTempoMap(b); break;
    case kFxFnRedrawTrack:
      // Tracks 0-38 only; no other value names a row.
      if (a >= 0 && a < kMtRowCount) {
        const int row = FindMtRowOfTrack(a);
        if (row >= 0 && row < kMtRowCount) RedrawMtEntries(row, 0);
      }
      break;
    case kFxFnToggleLiveInput: if (EngineIdle()) ToggleLiveInputMode(); break;
    case kFxFnWriteAutomation:
      WritePlugInAutomationEntry(b->hostIntArgs[0], b->hostIntArgs[1], b->hostIntArgs[2], b->hostIntArgs[3],
                                 b->hostIntArgs[4], b->hostIntArgs[5], b->hostIntArgs[6]);
      break;
    case kFxFnRefreshCursorAndMarks: RefreshCursorAndMarks(); break;
    case kFxFnAddSoundFile:
      if (a >= 0 && a < kInputTracks) {
        if (const char* path = BlockPointer<const char>(b->hostPtrArgs[0]))
          AutoAddSoundFileToMT(path, a, static_cast<SamplePosition>(b->hostIntArgs[0]));
      }
      break;
    case kFxFnMidiModuleShown:
    case kFxFnMidiModuleHidden:
      if (Shell.mainMenu)
        CheckMenuItem(Shell.mainMenu, IDM_VIEW_MIDI_MODULE, MF_BYCOMMAND | (code == kFxFnMidiModuleShown ? MF_CHECKED : MF_UNCHECKED));
      break;
    case kFxFnMidiOnlyPlay: SynthTracksOnly = a; break;
    case kFxFnClearLoneAlt: HookAltAlone = false; break;
    case kFxFnOpenSynthEditor: OpenVstEditorForMidiPort(b->hostIntArgs[0], b->hostIntArgs[4], b->hostIntArgs[5]); break;
    case kFxFnThirdFKeyFile:
      lstrcpynA(FxExchange->path, Shell.fkyPath[2], sizeof FxExchange->path);
      b->hostPtrArgs[0] = FxBlockAddress(FxExchange->path);
      break;
    default:
      break;   // 25, 26, 34 and codes not named do nothing
  }
}
}  // namespace
