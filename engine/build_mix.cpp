// Build Mix and the offline renders (see build_mix.h).
//
// The render buffers are the wave-out slots' rings: each offline pass
// appends one engine block per used slot at 24-bit scale from offset 0
// upwards; the loop gathers blocks until a chunk (262144 bytes) is full,
// converts each slot's gathered frames in place when the build rate differs,
// hands them to the writers and starts the rings again at 0.
#include "engine/build_mix.h"
#include <cstdio>
#include <cstring>
#include <vector>
#include "editing/editing_services.h"
#include "engine/build_mix_writers.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/engine_services.h"
#include "engine/gain_loader.h"
#include "engine/multitrack_play.h"
#include "engine/processing_passes.h"
#include "engine/rate_helpers.h"
#include "engine/run_setup.h"
#include "engine/source_refill.h"
#include "engine/track_streams.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "session/edl_undo.h"
#include "session/region_table.h"
#include "session/session_services.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "session/sound_file_table.h"
#include "session/time_displays.h"
#include "session/wave_files.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/progress_bar.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"

BuildMixRunRecord BuildMixRun;

namespace {

enum RenderKind { kRenderBuildMix, kRenderBuildMixToFx, kRenderMultiTrack, kRenderPreScan };

// The range and outcome of the render being set up.
struct RenderRange {
  SamplePosition start, end;
};

// Steps 1-4 of every render: the run's format and lists, the refusals and
// the range. False when refused (after its message).
bool StartRender(RenderKind kind, RenderRange* range) {
  if (!EngineAtRest()) return false;
  const bool build = kind == kRenderBuildMix || kind == kRenderBuildMixToFx;
  MtPlay.engineRate = SessionSampleRate;
  MtPlay.engineBits = build ? BuildMixSettings.bits : Working.sessionBits;
  MtPlay.engineDither = build ? BuildMixSettings.ditherType : Working.ditherType;
  std::memset(MtPlay.usedOutSlots, 0, sizeof MtPlay.usedOutSlots);
  std::memset(MtPlay.usedInSlots, 0, sizeof MtPlay.usedInSlots);
  SetupEngineRun((uint32_t)Prefs.outputBufferSize, (uint32_t)Prefs.inputBufferSize, 0, 1, 0);
  InitStreamBuffers(EngineRunSizes.engineFrames, EngineRunSizes.deviceBytesPerEngineBlock, EngineRunSizes.inputFrames,
                    EngineRunSizes.deviceBytesPerInputBlock);
  // Refusals.
  bool liveDevice = EngineRunLists.rtnLiveInputsPresent != 0;
  for (int i = 0; i < kInputTracks && EngineRunLists.liveTracks[i] >= 0; i++)
    if (EngineRunLists.liveTrackSlot[i] >= 0) liveDevice = true;
  if (liveDevice) {
    ShowWarning("No Live Device Inputs Allowed In A Build Mix Operation!", EngineMessageBox);
    return false;
  }
  if (EngineRunLists.usedOutputs[0] < 0) {
    ShowWarning("No Active Track Is Assigned To A Valid Output!", EngineMessageBox);
    return false;
  }
  if (EngineRunLists.xyPanOutputsPresent) {
    bool xyInput = false;
    for (int i = 0; i < kInputTracks && EngineRunLists.playTracks[i] >= 0; i++)
      if (MixerParams.live[EngineRunLists.playTracks[i]][kInXYPanIn]) xyInput = true;
    if (!xyInput) {
      ShowWarning("There Are Active XY-Pan Assigned Outputs With No Active XY-Pan Assigned Inputs!", EngineMessageBox);
      return false;
    }
  }
  SamplePosition end = ComputeSequenceEnd(-3);
  if (kind != kRenderBuildMixToFx) ExtendEndByMidiModuleData(&end);
  if (end == 0) {
    ShowWarning("All Active Tracks Are Currently Empty!", EngineMessageBox);
    return false;
  }
  // The range: a marked area, or the whole sequence. With time code
  // generated the run starts on a whole SMPTE frame: the mark start moves
  // to the next one, the mark end stays where the user put it.
  const bool marked = MtMarkedArea.markIn != MtMarkedArea.markOut;
  SamplePosition start = 0;
  if (marked) {
    start = MtMarkedArea.markIn;
    if (LtcGenerationOn()) PrepareTimecodeGenerators(&start);
  } else {
    SamplePosition zero = 0;
    if (LtcGenerationOn()) PrepareTimecodeGenerators(&zero);
    start = kind == kRenderPreScan ? MtCursor : 0;
  }
  // Nothing to render from a start at or past the sequence end (or past the
  // mark end); a build says so, a render quietly does nothing.
  const SamplePosition rangeEnd = marked && MtMarkedArea.markOut < end ? MtMarkedArea.markOut : end;
  if (start >= rangeEnd) {
    if (build) ShowWarning("All Active Tracks Are Currently Empty Within Marked Range!", EngineMessageBox);
    return false;
  }
  // A build renders to the mark end even past the sequence end.
  if (marked && build) end = MtMarkedArea.markOut;
  else end = rangeEnd;
  if (marked) {
    if (start != MtMarkedArea.markIn) {
      MtMarkedArea.markIn = start;
      RedrawMtMarks(1);
      ShowMarkedTime(SessionSampleRate, 1, 0, 0);
    }
    MtCursor = start;
    UpdateMtCursorPosition();
  }
  if (!PlayTrackRatiosInRange(start)) {
    ShowStopReasonMessage(kStopRateOutOfRange);
    return false;
  }
  range->start = start;
  range->end = end;
  return CheckOutputAssignments() == 0;
}

// The common run start of the prepare family; mode is the plug-in mode.
void PrepareRender(int mode, SamplePosition start, SamplePosition end) {
  MtPlay.playStart = start;
  MtPlay.playEnd = end;
  MtPlayPosition = start;
  PositionPlayTracks(start);
  ChaseAutomationForRender(start);
  InitAllChannelEq();
  InitAllChannelDynamics();
  LoadEngineGains();
  StartFxProcessing(mode, start, end);
  LoadDitherTable();
  RefillSourceRings(-1, 0);
  RefillSourceRings(-1, 0);
}

struct MeterSwitches {
  int32_t full, exploded;
};

// Step 6: the render state with the disk thread refilling in parallel.
MeterSwitches EnterRenderState(const char* text, RenderKind kind, const RenderRange& r) {
  PauseRamPreloadThread();
  std::snprintf(ProgressText, sizeof ProgressText, "%s", text);
  CreateProgressBarWindow();
  ShowProgressBar(r.start, r.end);
  if (kind == kRenderBuildMix) PrepareBuildMixRender(r.start, r.end);
  else if (kind == kRenderBuildMixToFx) PrepareBuildMixToFxRender(r.start, r.end);
  else PrepareMultiTrackRender(r.start, r.end);
  MeterSwitches m = {Working.fullMixerMeters, Working.explodedMixerMeters};
  Working.fullMixerMeters = Working.explodedMixerMeters = 0;
  FlushKeyboardMessages();
  PrefillCounter = 1;
  CurrentEngineState.store(kEngineOffline);
  DiskIoIntervalMs = 1;
  ResumeWorkerThread(kDiskIoThread);
  return m;
}

// Step 5 of the end of every render. The stop reason that ended it is
// cleared, so that the next play is not refused by it.
void LeaveRenderState(const MeterSwitches& m) {
  RequestWorkerThreadSuspend(kDiskIoThread);
  PrefillCounter = 0;
  CurrentEngineState.store(kEngineIdle);
  Working.fullMixerMeters = m.full;
  Working.explodedMixerMeters = m.exploded;
  StopFxProcessing();
  PendingEngineStopReason.store(kStopNone);
}

// A stop reason that ended a render: its message (10 names its output).
void ReportRenderStop(int reason) {
  HideProgressBar();
  ShowStopReasonMessage(reason);
}

// The progress popup and the Esc key are served every 15 ms of a render
// rather than after every pass: a pass takes well under a millisecond, and
// repainting the popup after each one cost as much as the mixing.
constexpr DWORD kRenderPollMs = 15;
DWORD LastRenderPoll = 0;

bool RenderPollDue() {
  const DWORD now = GetTickCount();
  if (now - LastRenderPoll < kRenderPollMs) return false;
  LastRenderPoll = now;
  return true;
}

// After a pass: a stop reason ends the render with its message; every 15 ms
// the progress popup moves on and Esc is looked for. True when the render
// must end.
bool ServeRender(int reason, SamplePosition position, bool* cancelled) {
  if (reason) {
    ReportRenderStop(reason);
    *cancelled = true;
    return true;
  }
  if (!RenderPollDue()) return false;
  UpdateProgressBar(position);
  if (PollForCancel()) {
    *cancelled = true;
    return true;
  }
  return false;
}

// Renders to the end without writing (To Fx, MultiTrack Render and PreScan):
// true when cancelled or stopped.
bool RenderWithoutWriting(const RenderRange& r) {
  bool cancelled = false;
  const uint32_t block = EngineRunSizes.engineFrames;
  for (SamplePosition u = r.start; u < r.end;) {
    int reason = RunOfflineMixPass();
    if (!reason) {
      for (int i = 0; i < kOutputTracks && MtPlay.outSlotList[i] >= 0; i++) {
        WaveDeviceSlot& s = WaveOutSlots[MtPlay.outSlotList[i]];
        s.writeOffset = 0;
      }
      u = (uint64_t)u + block >= r.end ? r.end : u + block;
    }
    if (ServeRender(reason, u, &cancelled)) break;
  }
  return cancelled;
}

std::vector<AudioFrame> ConverterAside;
RateConverterState Converters[kBuildMixSlots];

}  // namespace

void PrepareBuildMixRender(SamplePosition start, SamplePosition end) { PrepareRender(2, start, end); }
void PrepareBuildMixToFxRender(SamplePosition start, SamplePosition end) { PrepareRender(4, start, end); }
void PrepareMultiTrackRender(SamplePosition start, SamplePosition end) { PrepareRender(5, start, end); }

void CloseBuildMixFiles() {
  for (int s = 0; s < kBuildMixSlots; s++) {
    MixWriterSlot& w = MixWriterSlots[s];
    if (w.wavFile && w.wavFile != INVALID_HANDLE_VALUE) CloseHandle(w.wavFile);
    if (w.peakFile && w.peakFile != INVALID_HANDLE_VALUE) CloseHandle(w.peakFile);
    w.wavFile = w.peakFile = nullptr;
    BuildMixRun.slotOpen[s] = 0;
  }
}

void BuildMixToFiles(int hotTrackRow) {
  RenderRange r;
  if (!StartRender(kRenderBuildMix, &r)) return;
  // A slot the run uses for the solo bus alone gets no file: the offline pass
  // has no solo bus, so it could only hold silence.
  for (int s = 0; s < kBuildMixSlots; s++)
    BuildMixRun.slotUsed[s] = MtPlay.usedOutSlots[s] && s != MtPlay.soloBusOnlySlot;
  BuildMixRun.hotTrackRow = hotTrackRow;
  char shownFile[MAX_PATH];
  lstrcpynA(shownFile, SoundFileView.path, MAX_PATH);
  if (ShowBuildMixSetup(kBuildMixWindowFiles)) return;
  // The setup may have changed the bits: the sizes follow the engine's.
  MeterSwitches meters = EnterRenderState("Building Mix... {Esc} To Cancel", kRenderBuildMix, r);

  // 1. Converters; 2. chunk and frames to write; 3. peak state.
  const uint32_t buildRate = (uint32_t)BuildMixSettings.rate;
  const bool convert = buildRate != 0 && buildRate != SessionSampleRate;
  uint32_t ratio = convert ? ScaleRounded(kRatioUnity, buildRate, SessionSampleRate) : 0;
  uint32_t chunk = kBuildMixChunkBytes;
  uint64_t framesToWrite = r.end - r.start;
  if (convert) {
    while (chunk > 8 && (uint64_t)kRatioUnity * chunk / ratio >= kWaveRingDefaultBytes) chunk /= 2;
    framesToWrite = ((uint64_t)(r.end - r.start) * kRatioUnity + ratio / 2) / ratio;
  }
  ConverterAside.assign((chunk + EngineRunSizes.engineBytes) / kAudioFrameBytes + 4, AudioFrame{0, 0});
  for (int s = 0; s < kBuildMixSlots; s++) {
    RateConverterState& c = Converters[s];
    ResetRateConverter(&c);
    c.ratio = convert ? ratio : 0;
    c.buffer = reinterpret_cast<AudioFrame*>(WaveOutSlots[s].ring);
    c.bufferFrames = WaveOutSlots[s].ringBytes / kAudioFrameBytes;
    c.aside = ConverterAside.data();
    c.asideFrames = (uint32_t)ConverterAside.size();
    if (convert && BuildMixRun.slotOpen[s]) InitRateConverter(&c, SessionSampleRate, buildRate, kRateConverterBuildMix);
    ResetMixPeakState(s, BuildMixRun.slotOpen[s] ? BuildMixRun.framesBefore[s] : 0);
  }

  // 4. The loop.
  bool cancelled = false, writeFailed = false;
  const uint32_t blockFrames = EngineRunSizes.engineFrames, blockBytes = blockFrames * kAudioFrameBytes;
  uint64_t u = r.start, v = 0;
  uint32_t t = 0;
  int idleConversions = 0;
  for (;;) {
    int reason = RunOfflineMixPass();
    if (reason) {
      ServeRender(reason, (SamplePosition)u, &cancelled);
      break;
    }
    const uint64_t A = u + blockFrames;
    const uint32_t B = t + blockBytes;
    bool write = true, last = false;
    int final = 0;
    uint32_t bytes = B;
    if (A < r.end) {
      if (B < chunk) write = false;
    } else if (convert) {
      if (v >= framesToWrite) break;
      final = 1;
    } else {
      bytes = t + (uint32_t)(r.end - u) * kAudioFrameBytes;
      final = 1;
      last = true;
    }
    if (write) {
      uint32_t converted = 0;
      bool first = true;
      for (int s = 0; s < kBuildMixSlots; s++) {
        WaveDeviceSlot& ring = WaveOutSlots[s];
        if (!MtPlay.usedOutSlots[s]) continue;
        if (BuildMixRun.slotUsed[s] && BuildMixRun.slotOpen[s] && !writeFailed) {
          AudioFrame* frames = reinterpret_cast<AudioFrame*>(ring.ring);
          uint32_t out = bytes;
          if (convert) {
            RateConverterState& c = Converters[s];
            c.inputBytes = bytes;
            RunRateConverter(&c);
            uint64_t n = c.outputBytes / kAudioFrameBytes;
            if (v + n > framesToWrite) n = framesToWrite - v;
            out = (uint32_t)n * kAudioFrameBytes;
            if (first) converted = (uint32_t)n;
            first = false;
          }
          if (WriteMixSamples(s, frames, out, final) < 0) writeFailed = true;
        }
        ring.writeOffset = 0;
        ring.readOffset = 0;
      }
      v += convert ? converted : bytes / kAudioFrameBytes;
      t = 0;
      // Past the end a converter that gives nothing more cannot finish the file.
      if (convert && A >= r.end && converted == 0 && ++idleConversions > 64) break;
    } else {
      t = B;
    }
    u = A;
    if (writeFailed || last) break;
    if (ServeRender(0, (SamplePosition)(u < r.end ? u : r.end), &cancelled)) break;
  }

  // 5. The end of the run.
  LeaveRenderState(meters);
  const bool place = hotTrackRow >= 0 && !writeFailed;
  // 6. One undo step takes the placed files away again.
  if (place) {
    lstrcpynA(EdlUndoLabel, "_BuildMix-To-Cur-HotTrack", sizeof EdlUndoLabel);
    SaveEdlUndoState(0, 5);
  }
  // 7. Headers; the placement on the HotTrack and the rows below.
  char firstFile[MAX_PATH] = "";
  for (int s = 0; s < kBuildMixSlots; s++) {
    if (!BuildMixRun.slotOpen[s]) continue;
    MixWriterSlot& w = MixWriterSlots[s];
    const char* path = BuildMixSettings.fileName[s];
    UpdateWaveHeader(w.wavFile);
    if (!firstFile[0]) lstrcpynA(firstFile, path, MAX_PATH);
    uint32_t framesNow = 0;
    WaveFileInfo info = {};
    info.handle = StoreHandle(w.wavFile);
    ParseWaveFileHeader(&info);
    if (info.dataOffset > 0 && info.bytesPerFrame > 0) framesNow = info.dataBytes / (uint32_t)info.bytesPerFrame;
    CloseHandle(w.wavFile);
    if (w.peakFile) CloseHandle(w.peakFile);
    w.wavFile = w.peakFile = nullptr;
    BuildMixRun.slotOpen[s] = 0;
    RereadSoundFileHeader(path);
    const int row = BuildMixSlotRow(s);
    if (place && row >= 0 && framesNow > BuildMixRun.framesBefore[s]) {
      int region = -1;
      if (AddRegion(path, nullptr, BuildMixRun.framesBefore[s], framesNow, (int32_t)r.start, &region) == 0 &&
          region >= 0)
        InsertMtEntry(-1, row, r.start, region, 0, 0, 0, 0, 0, -1, -1, -1, 1);
    }
  }
  if (place) RedrawMtEntries(-1, 0);
  // 8.
  HideProgressBar();
  FreeRateConverterTable(kRateConverterBuildMix);
  ConverterAside.clear();
  ConverterAside.shrink_to_fit();
  if (writeFailed) {
    // The build stops at the failed write: the file is short (its header
    // says so) and, in the HotTrack variant, not placed.
    ShowWarning(hotTrackRow >= 0 ? "Trouble Writing BuildMix File!\nThe Mix Is Incomplete And Was Not Placed.\n"
                                   "Make Sure There Is Enough Disk Space For The Operation."
                                 : "Trouble Writing BuildMix File!\nThe Mix Is Incomplete.\n"
                                   "Make Sure There Is Enough Disk Space For The Operation.",
                EngineMessageBox);
  } else if (!cancelled) {
    // 9.
    if (hotTrackRow < 0 && firstFile[0]) OpenSoundFile(firstFile, 0, 1);
    else if (hotTrackRow >= 0 && shownFile[0]) OpenSoundFile(shownFile, 0, 1);
  }
  // 10.
  ResumeRamPreloadThread();
  ClearBufferLengthPlugInFlag();
}

void BuildMixToFx() {
  RenderRange r;
  if (!StartRender(kRenderBuildMixToFx, &r)) return;
  for (int s = 0; s < kBuildMixSlots; s++) BuildMixRun.slotUsed[s] = MtPlay.usedOutSlots[s];
  BuildMixRun.hotTrackRow = -1;
  if (ShowBuildMixSetup(kBuildMixWindowFx)) return;
  BuildMixSettings.rate = (int32_t)SessionSampleRate;   // no conversion: nothing is written
  MeterSwitches meters = EnterRenderState("Building Mix To Fx... {Esc} To Cancel", kRenderBuildMixToFx, r);
  RenderWithoutWriting(r);
  LeaveRenderState(meters);
  HideProgressBar();
  ResumeRamPreloadThread();
  ClearBufferLengthPlugInFlag();
}

int RenderMultiTrackOffline(int playAfterwards, int render) {
  RenderRange r;
  RenderKind kind = render ? kRenderMultiTrack : kRenderPreScan;
  if (!StartRender(kind, &r)) return 1;
  MeterSwitches meters =
      EnterRenderState(render ? "MultiTrack Render... {Esc} To Cancel" : "MultiTrack PreScan... {Esc} To Cancel", kind, r);
  bool cancelled;
  // 7. A stream set-up that failed leaves its reason: nothing is rendered.
  if (int reason = PendingEngineStopReason.load()) {
    ReportRenderStop(reason);
    cancelled = true;
  } else {
    cancelled = RenderWithoutWriting(r);
  }
  LeaveRenderState(meters);
  HideProgressBar();
  ResumeRamPreloadThread();
  ClearBufferLengthPlugInFlag();
  if (!cancelled && playAfterwards) PressMtPlayButton();
  return cancelled ? 2 : 0;
}
