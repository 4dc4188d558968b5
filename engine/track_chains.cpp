// The stages of a processing pass and the rings between them (see
// track_chains.h). Each stage works on one channel at a time and processes
// it block by block until every destination of that channel holds at least
// one engine block of its data beyond the destination's reader; a block
// never crosses the channel's next automation position.
//
// Threads: the pass thread. The play, live-input and monitored-record stages
// hold TrackProcessLock for their whole walk; the ring offsets shared with
// other threads (source rings with the disk thread, input slot and record
// rings with the capture side) are single words, each written by one side.
#include "engine/track_chains.h"
#include <windows.h>
#include <cstdlib>
#include <cstring>
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/gain_kernels.h"
#include "engine/multitrack_play.h"
#include "engine/processing_passes.h"
#include "engine/record_files.h"
#include "engine/sends_and_routing.h"
#include "engine/strip_stages.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_services.h"
#include "session/edl_tables.h"
#include "session/views_and_buffers.h"
#include "shell/critical_sections.h"
#include "shell/preferences.h"

MixRingSet MixRings;
MixRunRecord MixRun;
StageContext Stage;
int32_t PlayStageStarved = 0;

namespace {

AudioFrame WorkBlock[kLongestStageFrames];
bool StageBlockLagging = true;

// Buffers of the mix's own, made once when the engine buffers are not there
// (a program that has not run its start-up, such as the tests and benchmarks).
uint8_t* OwnBuffer(uint8_t** slot, uint32_t bytes) {
  if (!*slot) *slot = static_cast<uint8_t*>(std::calloc(1, bytes));
  return *slot;
}
uint8_t* OwnOutputBus[kOutputTracks];
uint8_t* OwnAuxSend[kAuxBuses];
uint8_t* OwnReturn[kRtnTracks];
uint8_t* OwnDevice[kOutputTracks];
uint8_t* OwnSolo;


void BindRing(SummingRing& r, void* engineBuffer, uint8_t** own, uint32_t bytes) {
  r.base = engineBuffer ? static_cast<uint8_t*>(engineBuffer) : OwnBuffer(own, bytes);
  r.bytes = bytes;
  r.reader = 0;
  r.clearedTo = 0;
}

// Cuts the block at the channel's next automation position; *reached tells
// whether the block ends there.
int32_t CutAtAutomation(SamplePosition next, SamplePosition position, int32_t frames, bool* reached) {
  *reached = false;
  if (EngineMonitoringInputOnly() || next == kNoPosition) return frames;
  int64_t room = (int64_t)next - (int64_t)position;
  if (room > frames) return frames;
  *reached = true;
  return room < 0 ? 0 : (int32_t)room;
}

// Sets the stage up for the channel's next block of at most `frames` frames
// from `position`, cut at its next automation position `next`; returns the
// block's frames.
int32_t StartStageBlock(int channel, SamplePosition next, SamplePosition position, int32_t frames, bool* reached) {
  frames = CutAtAutomation(next, position, frames, reached);
  Stage.channel = channel;
  Stage.frames = frames;
  Stage.bytes = frames * (int32_t)kAudioFrameBytes;
  Stage.block = WorkBlock;
  Stage.position = position;
  Stage.deferring = StageBlockLagging ? 1 : 0;
  Stage.pendingGains = 0;
  Stage.source = nullptr;
  return frames;
}

// The block's frames from a ring of whole frames: left there until a step
// needs them (a ring of another shape is copied at once).
void LoadStageBlock(const uint8_t* ring, uint32_t ringBytes, uint32_t offset) {
  if (Stage.deferring && ring && ringBytes && ringBytes % kAudioFrameBytes == 0 && offset % kAudioFrameBytes == 0) {
    Stage.source = ring;
    Stage.sourceRingBytes = ringBytes;
    Stage.sourceOffset = offset % ringBytes;
    return;
  }
  CopyFromRing(ring, ringBytes, offset, Stage.block, (uint32_t)Stage.bytes);
}

// After a stage's strip (run or not): nothing reads the block any more, so
// whatever it still lags by is dropped (its adds into the buses have done
// that work), and nothing is deferred.
void EndStageBlock() {
  Stage.source = nullptr;
  Stage.pendingGains = 0;
  Stage.deferring = 0;
}

// At most one engine block of the frames a ring holds.
int32_t UpToOneBlock(uint32_t readyFrames) {
  const uint32_t block = (uint32_t)(int32_t)EngineRunSizes.engineFrames;
  return (int32_t)(readyFrames < block ? readyFrames : block);
}

void ZeroStage() {
  std::memset(Stage.block, 0, (size_t)Stage.bytes);
  Stage.source = nullptr;
  Stage.pendingGains = 0;
}

// A patch that is not switched to run leaves the block alone (the patch
// runner's first test): no need to bring the block up to date for it.
bool PatchMayRun(const int32_t* run, const int32_t* bypass, int channel) {
  return channel < 0 || channel >= kMixerChannelCount || (run[channel] && !bypass[channel]);
}
void PrePatch(int channel) {
  if (PatchMayRun(FxPatchRunFlags.preRun, FxPatchRunFlags.preBypass, channel)) FlushStageBlock();
  RunPrePatch(channel);
}
void PostPatch(int channel) {
  if (PatchMayRun(FxPatchRunFlags.postRun, FxPatchRunFlags.postBypass, channel)) FlushStageBlock();
  RunPostPatch(channel);
}

int SoloMode() { return Working.soloMode; }

}  // namespace

// Each brings the stage block up to date only when it is switched in.
void RunEqAndDynamics(int track) {
  if (MixerSignalFlow.dynBeforeEq[track]) {
    ProcessChannelDynamics(track);
    ProcessChannelEq(track, kInEqInSw);
  } else {
    ProcessChannelEq(track, kInEqInSw);
    ProcessChannelDynamics(track);
  }
}

namespace {

enum InputStripKind { kPlayStrip, kLiveStrip, kRecordStrip };

// The strip of an input channel (play track, live-input track, monitored
// record track). Returns the frames the block held after the punch
// monitoring, which is what the source gives up.
int32_t RunInputStrip(int track, InputStripKind kind) {
  if (kind == kPlayStrip) MonitorPunchInput(track);
  int32_t taken = Stage.frames;
  SilenceNonSynthTrack(track);
  ApplyInputTrim(track, kInAttenuator);
  ApplyPhaseInvert(track, kInPhase);
  ApplySwapLeftRight(track, kInSwapLR);
  ApplyMonoMode(track, kInMonoMode);
  if (RecordTapBeforeEqDyn) {
    TapRecordInput(track);
    if (kind == kLiveStrip) SwitchTapeInputPlayback(track);
  }
  if (!MixerSignalFlow.preFxBeforeEqDyn[track]) RunEqAndDynamics(track);
  MixAuxSends(track, 0, 0);
  if (kind != kPlayStrip) FeedSoftSynthOutput(track);
  PrePatch(track);
  if (!RecordTapBeforeEqDyn) {
    TapRecordInput(track);
    if (kind == kLiveStrip) SwitchTapeInputPlayback(track);
  }
  MixAuxSends(track, 0, 1);
  if (MixerSignalFlow.preFxBeforeEqDyn[track]) RunEqAndDynamics(track);
  if (SoloMode() == 1) FeedSoloBus(track);
  ApplyInputMuteSolo(track);
  ApplyFaderGain(track);
  if (kind == kRecordStrip) {
    ApplyPanBalance(track);
    MixAuxSends(track, 1, 0);
  } else {
    MixAuxSends(track, 1, 0);
    ApplyPanBalance(track);
  }
  PostPatch(track);
  MixAuxSends(track, 1, 1);
  if (SoloMode() == 2) FeedSoloBus(track);
  SilenceForReturnSolo(track);
  WriteChannelMeter(track);
  MixXyPanIntoOutputs(track);
  MixTrackIntoOutputBuses(track);
  return taken;
}

void RunReturnStrip(int rtn) {
  ApplyInputTrim(rtn, kRtnAttenuator);
  ApplyPhaseInvert(rtn, kRtnPhase);
  ApplySwapLeftRight(rtn, kRtnSwapLR);
  ApplyMonoMode(rtn, kRtnMonoMode);
  PrePatch(rtn);
  if (SoloMode() == 1) FeedSoloBus(rtn);
  ApplyReturnMuteSolo(rtn);
  ApplyFaderGain(rtn);
  ApplyPanBalance(rtn);
  PostPatch(rtn);
  if (SoloMode() == 2) FeedSoloBus(rtn);
  WriteChannelMeter(rtn);
  MixXyPanIntoOutputs(rtn);
  MixReturnIntoOutputBuses(rtn);
}

void RunOutputStrip(int output, bool toDevices) {
  int ch = kFirstOutputTrack + output;
  ApplyMonoMode(ch, kOutMonoMode);
  PrePatch(ch);
  if (SoloMode() == 1) FeedSoloBus(ch);
  ApplyOutputMuteSolo(ch);
  ApplyFaderGain(ch);
  ApplyPanBalance(ch);
  PostPatch(ch);
  if (SoloMode() == 2) FeedSoloBus(ch);
  WriteChannelMeter(ch);
  MixRun.outputProcessed[output] = 1;
  if (toDevices) MixOutputIntoDeviceRings(output);
  else MixOutputIntoOutputBuses(output);
}

// Moves a channel's timeline position on, first paying off its start hold.
void AdvanceHeldPosition(int channel, int32_t frames) {
  int32_t& hold = MixRun.startHold[channel];
  if (hold > 0) {
    int32_t t = frames < hold ? frames : hold;
    hold -= t;
    frames -= t;
  }
  EngineRunPositions.channelProcessed[channel] += (SamplePosition)frames;
}

bool OnList(const int32_t* list, int count, int value) {
  for (int i = 0; i < count && list[i] >= 0; i++)
    if (list[i] == value) return true;
  return false;
}

// A track the live pass feeds from its record ring (Tape Style monitoring).
bool IsMonitoredRecordTrack(int t) {
  return TapeStyleMonitoring() && ArmedRecordSlotCount > 0 && RecordSlotOfTrack(t) >= 0;
}

bool IsPlayOrLiveTrack(int t) {
  return OnList(EngineRunLists.playTracks, kInputTracks, t) || OnList(EngineRunLists.liveTracks, kInputTracks, t) ||
         IsMonitoredRecordTrack(t);
}

// An output of the run that no channel of the run feeds (a record run's
// output taken from the armed track's routing) plays silence: a writer of
// its own keeps one block of cleared bus ahead of the reader.
uint32_t UnfedOutputReady(int output) {
  SummingRing& r = MixRings.outputBus[output];
  uint32_t& w = MixRings.silenceWrite[output];
  const uint32_t block = (uint32_t)(int32_t)EngineRunSizes.engineBytes;
  if (SummingRingHeld(r, w) < block) AddIntoSummingRing(r, w, nullptr, block);
  return SummingRingHeld(r, w);
}

uint32_t MinReady(uint32_t best, bool* any, uint32_t held) {
  if (!*any || held < best) best = held;
  *any = true;
  return best;
}

}  // namespace

// ---------------------------------------------------------------------------
// Rings

uint32_t RingDistance(uint32_t ahead, uint32_t behind, uint32_t ringBytes) {
  if (ringBytes == 0) return 0;
  return ahead >= behind ? (ahead - behind) % ringBytes : ringBytes - (behind - ahead) % ringBytes;
}

uint32_t SummingRingHeld(const SummingRing& r, uint32_t writer) {
  if (writer >= kNotStarted) return 0;
  uint32_t d = RingDistance(writer, r.reader, r.bytes);
  return d == r.bytes ? 0 : d;
}

void CopyFromRing(const uint8_t* base, uint32_t ringBytes, uint32_t offset, void* dst, uint32_t bytes) {
  uint8_t* out = static_cast<uint8_t*>(dst);
  offset %= ringBytes;
  uint32_t first = ringBytes - offset < bytes ? ringBytes - offset : bytes;
  std::memcpy(out, base + offset, first);
  if (bytes > first) std::memcpy(out + first, base, bytes - first);
}

void CopyIntoRing(uint8_t* base, uint32_t ringBytes, uint32_t offset, const void* src, uint32_t bytes) {
  const uint8_t* in = static_cast<const uint8_t*>(src);
  offset %= ringBytes;
  uint32_t first = ringBytes - offset < bytes ? ringBytes - offset : bytes;
  std::memcpy(base + offset, in, first);
  if (bytes > first) std::memcpy(base, in + first, bytes - first);
}

namespace {
void ZeroRing(uint8_t* base, uint32_t ringBytes, uint32_t offset, uint32_t bytes) {
  offset %= ringBytes;
  uint32_t first = ringBytes - offset < bytes ? ringBytes - offset : bytes;
  std::memset(base + offset, 0, first);
  if (bytes > first) std::memset(base, 0, bytes - first);
}
}  // namespace

namespace {
// A writer about to add n bytes: started at the reader if it had not
// started, and the stretch no writer has reached yet cleared.
void PrepareSummingRingWrite(SummingRing& r, uint32_t& w, uint32_t n) {
  uint32_t size = r.bytes;
  if (w >= kNotStarted) w = r.reader;
  uint32_t d = RingDistance(w, r.reader, size);
  uint32_t h = RingDistance(r.clearedTo, r.reader, size);
  if (h < d + n) {
    ZeroRing(r.base, size, r.clearedTo, d + n - h);
    r.clearedTo = (w + n) % size;
  }
}
}  // namespace

void AddIntoSummingRing(SummingRing& r, uint32_t& w, const AudioFrame* src, uint32_t n) {
  if (!r.base || n == 0 || n > r.bytes) return;
  uint32_t size = r.bytes;
  PrepareSummingRingWrite(r, w, n);
  if (src) {
    uint32_t off = w % size;
    uint32_t first = size - off < n ? size - off : n;
    AddSamples(reinterpret_cast<int32_t*>(r.base + off), reinterpret_cast<const int32_t*>(src), first / 4);
    if (n > first)
      AddSamples(reinterpret_cast<int32_t*>(r.base), reinterpret_cast<const int32_t*>(src) + first / 4, (n - first) / 4);
  }
  w = (w + n) % size;
}

void AdvanceSummingRingReader(SummingRing& r, uint32_t n) {
  if (r.bytes == 0) return;
  uint32_t h = RingDistance(r.clearedTo, r.reader, r.bytes);
  r.reader = (r.reader + n) % r.bytes;
  // A reader that passes every writer (the solo bus, a device played only by
  // the solo bus) would otherwise leave the cleared-up-to position behind
  // it, and the next writer would add onto old data.
  if (h < n) r.clearedTo = r.reader;
}

// ---------------------------------------------------------------------------
// The stage block's lagging work

namespace {
bool StageLags() { return Stage.source != nullptr || Stage.pendingGains != 0; }

// The frames of the block from `done` on as they are now: in the source ring
// (up to its end) or in the block.
const AudioFrame* LaggingFrames(uint32_t done, uint32_t* bytes) {
  if (!Stage.source) return Stage.block + done / kAudioFrameBytes;
  uint32_t at = (Stage.sourceOffset + done) % Stage.sourceRingBytes;
  if (Stage.sourceRingBytes - at < *bytes) *bytes = Stage.sourceRingBytes - at;
  return reinterpret_cast<const AudioFrame*>(Stage.source + at);
}
}  // namespace

void FlushStageBlock() {
  if (!StageLags()) return;
  const uint32_t total = Stage.frames > 0 ? (uint32_t)Stage.frames * kAudioFrameBytes : 0;
  for (uint32_t done = 0; done < total;) {
    uint32_t bytes = total - done;
    const AudioFrame* from = LaggingFrames(done, &bytes);
    ScaleFramesChain(Stage.block + done / kAudioFrameBytes, from, (int32_t)(bytes / kAudioFrameBytes), Stage.pending,
                     Stage.pendingGains);
    done += bytes;
  }
  Stage.source = nullptr;
  Stage.pendingGains = 0;
}

void ScaleStageBlock(FrameGains g) {
  if (g.left == kQ20Unity && g.right == kQ20Unity) return;
  if (!Stage.deferring) {
    FlushStageBlock();
    ScaleFrames(Stage.block, Stage.frames, g);
    return;
  }
  if (Stage.pendingGains >= kMaxGainChain) FlushStageBlock();
  Stage.pending[Stage.pendingGains++] = g;
}

void SetStageBlockLagging(bool on) { StageBlockLagging = on; }

void ZeroStageBlock() {
  if (Stage.frames > 0) std::memset(Stage.block, 0, (size_t)Stage.frames * kAudioFrameBytes);
  Stage.source = nullptr;
  Stage.pendingGains = 0;
}

void AddStageIntoSummingRing(SummingRing& r, uint32_t& w) {
  const uint32_t n = Stage.bytes > 0 ? (uint32_t)Stage.bytes : 0;
  const uint32_t start = w >= kNotStarted ? r.reader : w;
  if (!StageLags() || !r.base || n == 0 || n > r.bytes || n != (uint32_t)Stage.frames * kAudioFrameBytes ||
      r.bytes % kAudioFrameBytes || start % kAudioFrameBytes) {
    FlushStageBlock();
    AddIntoSummingRing(r, w, Stage.block, n);
    return;
  }
  PrepareSummingRingWrite(r, w, n);
  // In pieces that wrap neither the bus nor the source ring. The block keeps
  // lagging: a later add (another bus) or step does the work again from
  // the same frames, and after the last add nothing stores it.
  for (uint32_t done = 0; done < n;) {
    uint32_t bytes = n - done;
    const uint32_t at = (w + done) % r.bytes;
    if (r.bytes - at < bytes) bytes = r.bytes - at;
    const AudioFrame* from = LaggingFrames(done, &bytes);
    AddScaledFrames(reinterpret_cast<AudioFrame*>(r.base + at), from, (int32_t)(bytes / kAudioFrameBytes), Stage.pending,
                    Stage.pendingGains);
    done += bytes;
  }
  w = (w + n) % r.bytes;
}

int ResetMixEngineRings() {
  MixRingSet& m = MixRings;
  AudioWorkBufferSet& b = AudioWorkBuffers;
  for (int o = 0; o < kOutputTracks; o++) {
    BindRing(m.outputBus[o], b.outputBus[o], &OwnOutputBus[o], kOutputBusRingBytes);
    BindRing(m.deviceRing[o], b.outputDevice[o], &OwnDevice[o], kBusRingBytesDefault);
    m.outputToBusWrite[o] = 0;
    m.outputToDeviceWrite[o] = 0;
    m.silenceWrite[o] = 0;
    m.deviceSamplePosition[o] = 0;
    MixRun.outputProcessed[o] = 0;
  }
  for (int a = 0; a < kAuxBuses; a++) {
    BindRing(m.auxSend[a], b.sendRing[a], &OwnAuxSend[a], kBusRingBytesDefault);
    m.returnRing[a] = b.auxRing[a] ? static_cast<uint8_t*>(b.auxRing[a]) : OwnBuffer(&OwnReturn[a], kBusRingBytesDefault);
    m.returnRead[a] = m.returnWrite[a] = 0;
    m.auxToDeviceWrite[a] = 0;
  }
  m.returnBytes = kBusRingBytesDefault;
  BindRing(m.soloBus, b.soloRing, &OwnSolo, kBusRingBytesDefault);
  for (int t = 0; t < kInputTracks; t++) {
    m.liveRead[t] = m.liveWrite[t] = 0;
    for (int a = 0; a < kAuxBuses; a++) m.auxSendWrite[t][a] = kNotStarted;
  }
  for (int c = 0; c < kInputTracks + kRtnTracks; c++) m.routingWrite[c] = m.xyWrite[c] = 0;
  for (int r = 0; r < kMixRows; r++) m.soloWrite[r] = 0;
  // With a run latency every output and every Rtn track on a return input
  // holds back that many frames.
  const int32_t hold = (int32_t)EngineRunSizes.latencyFrames;
  std::memset(MixRun.startHold, 0, sizeof MixRun.startHold);
  for (int o = 0; o < kOutputTracks; o++) {
    MixRun.startHold[kFirstOutputTrack + o] = hold;
  }
  for (int i = 0; i < kRtnTracks && EngineRunLists.rtnLiveInputs[i] >= 0; i++) {
    int rtn = EngineRunLists.rtnLiveInputs[i];
    if (rtn >= kFirstRtnTrack && rtn < kFirstOutputTrack) MixRun.startHold[rtn] = hold;
  }
  for (int o = 0; o < kOutputTracks; o++)
    if (!m.outputBus[o].base || !m.deviceRing[o].base) return 5;
  for (int a = 0; a < kAuxBuses; a++)
    if (!m.auxSend[a].base || !m.returnRing[a]) return 5;
  if (!m.soloBus.base) return 5;
  std::memset(m.soloBus.base, 0, m.soloBus.bytes);
  PlayStageStarved = 0;
  return 0;
}

// ---------------------------------------------------------------------------
// Needs-processing tests and frames ready

bool OutputFeedsDevices(int output) {
  return EngineMixerParams[kFirstOutputTrack + output][kOutDeviceAssign1 + output] != 0;
}

int OutputXyDestination(int output) {
  const int32_t* p = EngineMixerParams[kFirstOutputTrack + output];
  for (int k = 0; k < 6; k++)
    if (p[kOutXYDest1 + k]) return k;
  return -1;
}

namespace {
// A track or Rtn track over its output assigns and (with XY In) the XY outputs.
int ChannelNeedsProcessing(int ch, int assign1, int xyIn, uint32_t T) {
  const int32_t* p = EngineMixerParams[ch];
  const MixRingSet& m = MixRings;
  for (int i = 0; i < kOutputTracks && EngineRunLists.usedOutputs[i] >= 0; i++) {
    int o = EngineRunLists.usedOutputs[i];
    if (p[assign1 + o] && SummingRingHeld(m.outputBus[o], m.routingWrite[ch]) < T) return 1;
    if (p[xyIn] && OutputXyDestination(o) >= 0 && SummingRingHeld(m.outputBus[o], m.xyWrite[ch]) < T) return 1;
  }
  return 0;
}
}  // namespace

namespace {
// A channel that a record meter taps is processed in step with the run's
// first output even when it is routed nowhere (its strip is what is recorded).
int TappedChannelBehind(int track, uint32_t T) {
  if (RecordSlotOfChannel(track) < 0 || EngineRunLists.usedOutputs[0] < 0) return 0;
  const int output = kFirstOutputTrack + EngineRunLists.usedOutputs[0];
  const uint32_t ahead = EngineRunPositions.channelProcessed[track] - EngineRunPositions.channelProcessed[output];
  return (int32_t)ahead < (int32_t)(T / kAudioFrameBytes) ? 1 : 0;
}
}  // namespace

int TrackNeedsProcessing(int track, uint32_t T) {
  if (ChannelNeedsProcessing(track, kInOutAssign1, kInXYPanIn, T)) return 1;
  for (int i = 0; i < kAuxBuses && EngineRunLists.auxBuses[i] >= 0; i++) {
    int a = EngineRunLists.auxBuses[i];
    if (SummingRingHeld(MixRings.auxSend[a], MixRings.auxSendWrite[track][a]) < T) return 1;
  }
  return TappedChannelBehind(track, T);
}

int ReturnNeedsProcessing(int rtn, uint32_t T) { return ChannelNeedsProcessing(rtn, kRtnOutAssign1, kRtnXYPanIn, T); }

int AuxBusNeedsProcessing(int aux, uint32_t T) {
  int32_t sel = EngineMixerParams[kFirstRtnTrack + aux][kRtnAuxMasterOut];
  if (sel == 0) return RingDistance(MixRings.returnWrite[aux], MixRings.returnRead[aux], MixRings.returnBytes) < T;
  if (sel < 1 || sel > kOutputTracks) return 0;
  return SummingRingHeld(MixRings.deviceRing[sel - 1], MixRings.auxToDeviceWrite[aux]) < T;
}

int SubmixOutputNeedsProcessing(int output, uint32_t T) {
  const int32_t* p = EngineMixerParams[kFirstOutputTrack + output];
  for (int j = 0; j < kOutputTracks; j++)
    if (j != output && p[kOutDeviceAssign1 + j] &&
        SummingRingHeld(MixRings.outputBus[j], MixRings.outputToBusWrite[output]) < T)
      return 1;
  return 0;
}

int DeviceOutputNeedsProcessing(int output, uint32_t T) {
  const int32_t* p = EngineMixerParams[kFirstOutputTrack + output];
  for (int j = 0; j < kOutputTracks; j++)
    if (p[kOutDeviceAssign1 + j] && SummingRingHeld(MixRings.deviceRing[j], MixRings.outputToDeviceWrite[output]) < T)
      return 1;
  return 0;
}

uint32_t AuxBusFramesReady(int aux) {
  const SummingRing& r = MixRings.auxSend[aux];
  bool any = false;
  uint32_t best = 0;
  for (int t = 0; t < kInputTracks; t++) {
    uint32_t w = MixRings.auxSendWrite[t][aux];
    if (w >= kNotStarted || !IsPlayOrLiveTrack(t)) continue;
    best = MinReady(best, &any, SummingRingHeld(r, w));
  }
  return best;
}

uint32_t OutputBusFramesReady(int output) {
  const SummingRing& r = MixRings.outputBus[output];
  bool any = false, xy = OutputXyDestination(output) >= 0;
  uint32_t best = 0;
  for (int t = 0; t < kInputTracks; t++) {
    if (!IsPlayOrLiveTrack(t)) continue;
    const int32_t* p = EngineMixerParams[t];
    if (p[kInOutAssign1 + output]) best = MinReady(best, &any, SummingRingHeld(r, MixRings.routingWrite[t]));
    if (xy && p[kInXYPanIn]) best = MinReady(best, &any, SummingRingHeld(r, MixRings.xyWrite[t]));
  }
  for (int i = 0; i < kRtnTracks && EngineRunLists.rtnFromAux[i] >= 0; i++) {
    int c = EngineRunLists.rtnFromAux[i];
    const int32_t* p = EngineMixerParams[c];
    if (p[kRtnOutAssign1 + output]) best = MinReady(best, &any, SummingRingHeld(r, MixRings.routingWrite[c]));
    if (xy && p[kRtnXYPanIn]) best = MinReady(best, &any, SummingRingHeld(r, MixRings.xyWrite[c]));
  }
  for (int i = 0; i < kOutputTracks && EngineRunLists.usedOutputs[i] >= 0; i++) {
    int j = EngineRunLists.usedOutputs[i];
    if (j == output || OutputFeedsDevices(j)) continue;
    if (EngineMixerParams[kFirstOutputTrack + j][kOutDeviceAssign1 + output])
      best = MinReady(best, &any, SummingRingHeld(r, MixRings.outputToBusWrite[j]));
  }
  return any ? best : UnfedOutputReady(output);
}

// ---------------------------------------------------------------------------
// Stages

int ProcessPlayTracks() {
  if (EngineStopPending()) return 0;
  const uint32_t T = (uint32_t)(int32_t)EngineRunSizes.engineBytes;
  const int32_t blockFrames = (int32_t)EngineRunSizes.engineFrames;
  int blocked = 0;
  EnterLock(TrackProcessLock);
  for (int i = 0; i < kInputTracks && EngineRunLists.playTracks[i] >= 0; i++) {
    int t = EngineRunLists.playTracks[i];
    if (t >= kInputTracks || EngineRunLists.liveHandled[t]) continue;
    TrackStream& s = TrackStreams[t];
    uint8_t* ring = TrackSources[t].sourceRing;
    // A track placed past its last entry is finished at once and may never
    // have had its buffers: it plays silence all the same, so the outputs it
    // is assigned to do not wait for it.
    if (!ring && !s.finished.load()) continue;
    int idle = 0;
    while (!EngineStopPending() && TrackNeedsProcessing(t, T)) {
      int32_t frames;
      bool silence = false;
      if (s.finished.load()) {
        // Its last frames are mixed: silence from now on, whatever the
        // ring's offsets say (the read position keeps moving in step with
        // the other tracks for the side-chain keys).
        frames = blockFrames;
        silence = true;
      } else {
        uint32_t fill = TrackRingFillBytes(&s) / kAudioFrameBytes;
        frames = fill < (uint32_t)blockFrames ? (int32_t)fill : blockFrames;
        if (frames < 1) {
          if (s.sourceAtEnd.load()) {
            s.finished.store(1);
            StreamRun.finishedCount++;
            frames = blockFrames;
            silence = true;
          } else {
            // No frames yet: report it and go on with the next track. Outside
            // the pre-fill the pass then ends, gives up its locks and waits
            // for the refill instead of spinning inside them.
            blocked = 1;
            if (PrefillCounter.load() == 0) PlayStageStarved = 1;
            break;
          }
        }
      }
      bool reached;
      frames = StartStageBlock(t, EngineAutomationCursor.nextPosition[t], s.processedPosition, frames, &reached);
      if (silence || !ring) ZeroStage();
      else LoadStageBlock(ring, kTrackSourceRingBytes, s.readOffset.load());
      int32_t taken = frames > 0 ? RunInputStrip(t, kPlayStrip) : 0;
      EndStageBlock();
      if (reached) PlayAutomationForTrack(t);
      s.readOffset.store((s.readOffset.load() + (uint32_t)taken * kAudioFrameBytes) % kTrackSourceRingBytes);
      s.processedPosition += (SamplePosition)taken;
      EngineRunPositions.channelProcessed[t] = s.processedPosition.load();
      if (taken == 0 && ++idle > 4) break;   // cannot happen: an automation cursor that does not move on
    }
  }
  LeaveLock(TrackProcessLock);
  return blocked;
}

int ProcessLiveInputTracks() {
  if (EngineStopPending()) return 0;
  CopyDeviceInputToConsole();
  const uint32_t T = (uint32_t)(int32_t)EngineRunSizes.engineBytes;
  EnterLock(TrackProcessLock);
  for (int i = 0; i < kInputTracks && EngineRunLists.liveTracks[i] >= 0; i++) {
    int t = EngineRunLists.liveTracks[i];
    if (t >= kInputTracks) continue;
    uint8_t* ring = TrackSources[t].second;
    int idle = 0;
    while (!EngineStopPending() && TrackNeedsProcessing(t, T)) {
      uint32_t fill = ring ? RingDistance(MixRings.liveWrite[t], MixRings.liveRead[t], kTrackSecondBlockBytes) / kAudioFrameBytes : 0;
      int32_t frames = UpToOneBlock(fill);
      bool silence = frames < 1;
      if (silence) frames = (int32_t)EngineRunSizes.engineFrames;
      bool reached;
      std::atomic<uint32_t>& pos = EngineRunPositions.channelProcessed[t];
      frames = StartStageBlock(t, EngineAutomationCursor.nextPosition[t], pos, frames, &reached);
      if (silence) ZeroStage();
      else LoadStageBlock(ring, kTrackSecondBlockBytes, MixRings.liveRead[t]);
      if (frames > 0) RunInputStrip(t, kLiveStrip);
      EndStageBlock();
      if (reached) PlayAutomationForTrack(t);
      if (!silence) MixRings.liveRead[t] = (MixRings.liveRead[t] + (uint32_t)frames * kAudioFrameBytes) % kTrackSecondBlockBytes;
      pos += (SamplePosition)frames;
      if (frames == 0 && ++idle > 4) break;
    }
  }
  LeaveLock(TrackProcessLock);
  return 0;
}

namespace {
bool IsMonoMeterCode(int32_t code) {
  return code == 0x10000000 || code == 0x20000000 || code == 0x40000000 || code == 0x50000000;
}
}  // namespace

int ProcessMonitoredRecordTracks() {
  if (EngineStopPending()) return 0;
  if (!TapeStyleMonitoring() || ArmedRecordSlotCount <= 0) return 0;
  const uint32_t T = (uint32_t)(int32_t)EngineRunSizes.engineBytes;
  EnterLock(TrackProcessLock);
  for (int s = 0; s < kInputTracks; s++) {
    RecordTapSlot& slot = RecordTapSlots[s];
    int t = slot.track;
    if (!slot.armed || !slot.ring || t < 0 || t >= kInputTracks) continue;
    bool mono = IsMonoMeterCode(slot.meterSource);
    uint32_t fb = mono ? 4 : 8;
    int idle = 0;
    while (!EngineStopPending() && TrackNeedsProcessing(t, T)) {
      uint32_t fill = RingDistance(slot.writeOffset.load(), slot.readOffset.load(), slot.ringBytes) / fb;
      int32_t frames = UpToOneBlock(fill);
      bool silence = frames < 1;
      if (silence) frames = (int32_t)EngineRunSizes.engineFrames;
      bool reached;
      std::atomic<uint32_t>& pos = EngineRunPositions.channelProcessed[t];
      frames = StartStageBlock(t, EngineAutomationCursor.nextPosition[t], pos, frames, &reached);
      if (silence) {
        ZeroStage();
      } else if (mono) {
        int32_t* tmp = reinterpret_cast<int32_t*>(Stage.block) + frames;   // upper half of the block
        CopyFromRing(slot.ring, slot.ringBytes, slot.readOffset.load(), tmp, (uint32_t)frames * 4);
        for (int32_t f = 0; f < frames; f++) Stage.block[f].left = Stage.block[f].right = tmp[f];
      } else {
        CopyFromRing(slot.ring, slot.ringBytes, slot.readOffset.load(), Stage.block, (uint32_t)frames * 8);
      }
      if (frames > 0) RunInputStrip(t, kRecordStrip);
      EndStageBlock();
      if (reached) PlayAutomationForTrack(t);
      if (!silence) slot.readOffset.store((slot.readOffset.load() + (uint32_t)frames * fb) % slot.ringBytes);
      pos += (SamplePosition)frames;
      if (frames == 0 && ++idle > 4) break;
    }
  }
  LeaveLock(TrackProcessLock);
  return 0;
}

void ProcessAuxBuses() {
  if (EngineStopPending()) return;
  const uint32_t T = (uint32_t)(int32_t)EngineRunSizes.engineBytes;
  for (int i = 0; i < kAuxBuses && EngineRunLists.auxBuses[i] >= 0; i++) {
    int a = EngineRunLists.auxBuses[i];
    if (a >= kAuxBuses) continue;
    int rtn = kFirstRtnTrack + a;
    SummingRing& r = MixRings.auxSend[a];
    int idle = 0;
    while (!EngineStopPending() && AuxBusNeedsProcessing(a, T)) {
      uint32_t ready = AuxBusFramesReady(a) / kAudioFrameBytes;
      int32_t frames = UpToOneBlock(ready);
      bool silence = frames < 1;
      if (silence) frames = (int32_t)EngineRunSizes.engineFrames;
      bool reached;
      std::atomic<uint32_t>& pos = EngineRunPositions.auxProcessed[a];
      frames = StartStageBlock(rtn, RtnSwitchAutomationCursor.nextPosition[a], pos, frames, &reached);
      if (silence) ZeroStage();
      else LoadStageBlock(r.base, r.bytes, r.reader);
      uint32_t before = MixRings.returnWrite[a] + MixRings.auxToDeviceWrite[a];
      if (frames > 0) {
        if (SoloMode() == 1) FeedAuxMasterSoloBus(a);
        ApplyAuxMasterFader(a);
        ApplyAuxMasterPan(a);
        if (SoloMode() == 2) FeedAuxMasterSoloBus(a);
        WriteChannelMeter(38 + a);
        RouteAuxMasterOutput(a);
      }
      EndStageBlock();
      if (reached) PlayReturnStripSwitchAutomation(rtn);
      if (!silence) AdvanceSummingRingReader(r, (uint32_t)frames * kAudioFrameBytes);
      pos += (SamplePosition)frames;
      // An aux master whose destination took nothing (its Rtn switched to a
      // device input during the run) would be asked again for ever.
      if (before == MixRings.returnWrite[a] + MixRings.auxToDeviceWrite[a] && ++idle > 4) break;
    }
  }
}

namespace {
int ProcessReturnList(const int32_t* list, bool fromInputs) {
  const uint32_t T = (uint32_t)(int32_t)EngineRunSizes.engineBytes;
  int blocked = 0;
  for (int i = 0; i < kRtnTracks && list[i] >= 0; i++) {
    int rtn = list[i];
    if (rtn < kFirstRtnTrack || rtn >= kFirstOutputTrack) continue;
    int k = rtn - 24;
    int idle = 0;
    while (!EngineStopPending() && ReturnNeedsProcessing(rtn, T)) {
      uint32_t ready = RingDistance(MixRings.returnWrite[k], MixRings.returnRead[k], MixRings.returnBytes) / kAudioFrameBytes;
      int32_t frames = UpToOneBlock(ready);
      if (frames < 1) {
        if (!fromInputs || PrefillCounter.load() == 0) blocked = 1;
        break;
      }
      bool reached;
      std::atomic<uint32_t>& pos = EngineRunPositions.channelProcessed[rtn];
      frames = StartStageBlock(rtn, EngineAutomationCursor.nextPosition[rtn], pos, frames, &reached);
      LoadStageBlock(MixRings.returnRing[k], MixRings.returnBytes, MixRings.returnRead[k]);
      if (frames > 0) RunReturnStrip(rtn);
      EndStageBlock();
      if (reached) PlayAutomationForTrack(rtn);
      MixRings.returnRead[k] = (MixRings.returnRead[k] + (uint32_t)frames * kAudioFrameBytes) % MixRings.returnBytes;
      AdvanceHeldPosition(rtn, frames);
      if (frames == 0 && ++idle > 4) break;
    }
  }
  return blocked;
}

int ProcessOutputs(bool toDevices) {
  const uint32_t T = (uint32_t)(int32_t)EngineRunSizes.engineBytes;
  int blocked = 0;
  for (int i = 0; i < kOutputTracks && EngineRunLists.usedOutputs[i] >= 0; i++) {
    int o = EngineRunLists.usedOutputs[i];
    if (o >= kOutputTracks || OutputFeedsDevices(o) != toDevices) continue;
    int ch = kFirstOutputTrack + o;
    SummingRing& r = MixRings.outputBus[o];
    int idle = 0;
    while (!EngineStopPending() && (toDevices ? DeviceOutputNeedsProcessing(o, T) : SubmixOutputNeedsProcessing(o, T))) {
      uint32_t ready = OutputBusFramesReady(o) / kAudioFrameBytes;
      int32_t frames = UpToOneBlock(ready);
      if (frames < 1) {
        blocked = 1;
        break;
      }
      bool reached;
      std::atomic<uint32_t>& pos = EngineRunPositions.channelProcessed[ch];
      frames = StartStageBlock(ch, EngineAutomationCursor.nextPosition[ch], pos, frames, &reached);
      LoadStageBlock(r.base, r.bytes, r.reader);
      if (frames > 0) RunOutputStrip(o, toDevices);
      EndStageBlock();
      if (reached) PlayAutomationForTrack(ch);
      AdvanceSummingRingReader(r, (uint32_t)frames * kAudioFrameBytes);
      AdvanceHeldPosition(ch, frames);
      if (frames == 0 && ++idle > 4) break;
    }
  }
  return blocked;
}
}  // namespace

int ProcessReturnsFromAux() {
  if (EngineStopPending()) return 0;
  return ProcessReturnList(EngineRunLists.rtnFromAux, false);
}

int ProcessReturnsFromInputs() {
  if (EngineStopPending()) return 0;
  CopyDeviceInputToConsole();
  return ProcessReturnList(EngineRunLists.rtnLiveInputs, true);
}

int ProcessSubmixOutputs() {
  if (EngineStopPending()) return 0;
  return ProcessOutputs(false);
}

int ProcessDeviceOutputs() {
  if (EngineStopPending()) return 0;
  return ProcessOutputs(true);
}

int BuildRecordOutputList() {
  EngineRunListsRecord& r = EngineRunLists;
  if (r.usedOutputs[0] >= 0) return 0;
  const int track = FirstArmedRecordTrack();
  if (track < 0 || track >= kInputTracks) return 1;
  const int32_t* p = MixerParams.live[track];
  bool used[kOutputTracks] = {};
  for (int o = 0; o < kOutputTracks; o++) used[o] = p[kInOutAssign1 + o] != 0;
  // The outputs its aux sends reach through their Rtn tracks.
  for (int a = 0; a < kAuxBuses; a++) {
    if (p[kInAux1Pan + kInAuxStride * a + 2] != 1) continue;
    const int32_t* rtn = MixerParams.live[kFirstRtnTrack + a];
    if (rtn[kRtnAuxMasterOut] != 0) continue;
    for (int o = 0; o < kOutputTracks; o++) used[o] = used[o] || rtn[kRtnOutAssign1 + o] != 0;
  }
  // And whatever those outputs feed in turn.
  for (bool grew = true; grew;) {
    grew = false;
    for (int k = 0; k < kOutputTracks; k++)
      for (int j = 0; j < kOutputTracks && used[k]; j++)
        if (j != k && !used[j] && MixerParams.live[kFirstOutputTrack + k][kOutDeviceAssign1 + j]) used[j] = grew = true;
  }
  int n = 0;
  for (int o = 0; o < kOutputTracks; o++)
    if (used[o]) r.usedOutputs[n++] = o;
  r.usedOutputs[n] = -1;
  return n == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Device-input copy

namespace {
struct InputTarget {
  uint8_t* ring;
  uint32_t ringBytes;
  uint32_t* write;
};

// Where the console reads each input device next while the record capture
// reads it too: two readers of one device each need the whole input, so the
// device's own read offset stays the capture's and the console keeps this
// one. The run set-up starts it with the device rings.
uint32_t ConsoleInputRead[kWaveSlotCount];

// Converts the captured input of every slot the targets use into their
// rings, then moves the slot's read position (or the console's own reader of
// it) on by what was copied.
void CopyDeviceInput(const int32_t* slotOf, InputTarget* targets, int count) {
  bool wide = MtPlay.engineBits > 16;
  uint32_t devFrame = wide ? 8 : 4;
  for (int s = 0; s < 8; s++) {
    bool used = false;
    for (int k = 0; k < count; k++) used = used || (slotOf[k] == s && targets[k].ring);
    if (!used) continue;
    WaveDeviceSlot& slot = WaveInSlots[s];
    if (!slot.ring || slot.ringBytes == 0) continue;
    const bool shared = RecordCaptureTakesDevice(s);
    uint32_t read = shared ? ConsoleInputRead[s] : slot.readOffset.load();
    uint32_t amount;
    if (WaveRun.tavixInInUse && slot.status) {
      if (!shared) read = slot.status->readOffset;
      amount = RingDistance(slot.status->writeOffset, read, slot.ringBytes);
      if (amount < WaveRun.inBytes) continue;
    } else {
      amount = RingDistance(slot.writeOffset.load(), read, slot.ringBytes);
      if (amount <= InputCaptureMarginBytes) continue;
      amount -= InputCaptureMarginBytes;
    }
    uint32_t frames = amount / devFrame;
    // Never more than every target ring can take; the rest stays for the next pass.
    for (int k = 0; k < count; k++) {
      if (slotOf[k] != s || !targets[k].ring) continue;
      uint32_t room = (targets[k].ringBytes - kAudioFrameBytes) / kAudioFrameBytes;
      if (frames > room) frames = room;
    }
    if (frames > (uint32_t)kMaxEngineBlockFrames) frames = kMaxEngineBlockFrames;
    if (frames == 0) continue;
    // Convert once into the work block, then copy to each target.
    int32_t* raw = reinterpret_cast<int32_t*>(WorkBlock);
    if (wide) {
      CopyFromRing(slot.ring, slot.ringBytes, read, raw, frames * 8);
      for (uint32_t i = 0; i < frames * 2; i++) raw[i] >>= 8;
    } else {
      int16_t* in = reinterpret_cast<int16_t*>(raw + frames);   // upper half of the block
      CopyFromRing(slot.ring, slot.ringBytes, read, in, frames * 4);
      for (uint32_t i = 0; i < frames * 2; i++) raw[i] = (int32_t)((uint32_t)(int32_t)in[i] << 8);
    }
    for (int k = 0; k < count; k++) {
      if (slotOf[k] != s || !targets[k].ring) continue;
      CopyIntoRing(targets[k].ring, targets[k].ringBytes, *targets[k].write, raw, frames * 8);
      *targets[k].write = (*targets[k].write + frames * 8) % targets[k].ringBytes;
    }
    uint32_t next = (read + frames * devFrame) % slot.ringBytes;
    if (shared) {
      ConsoleInputRead[s] = next;
      continue;
    }
    slot.readOffset.store(next);
    if (slot.status) slot.status->readOffset = next;
  }
}
}  // namespace

void StartConsoleInputReads() {
  for (int s = 0; s < kWaveSlotCount; s++) ConsoleInputRead[s] = WaveInSlots[s].readOffset.load();
}

// The live-input tracks and the Rtn tracks fed from inputs read the devices
// together: each copy fills every ring that takes a device from what has
// come in since the last, so a track and a Rtn on one device both get all of
// it, whichever stage of the pass copies first.
void CopyDeviceInputToConsole() {
  int32_t slotOf[kInputTracks + kRtnTracks];
  InputTarget targets[kInputTracks + kRtnTracks];
  int n = 0;
  for (int i = 0; i < kInputTracks && EngineRunLists.liveTracks[i] >= 0; i++) {
    int t = EngineRunLists.liveTracks[i];
    if (t >= kInputTracks) continue;
    slotOf[n] = EngineRunLists.liveTrackSlot[i];   // -1: fed by a soft synth
    targets[n] = {TrackSources[t].second, kTrackSecondBlockBytes, &MixRings.liveWrite[t]};
    n++;
  }
  for (int i = 0; i < kRtnTracks && EngineRunLists.rtnLiveInputs[i] >= 0; i++) {
    int k = EngineRunLists.rtnLiveInputs[i] - 24;
    if (k < 0 || k >= kRtnTracks) continue;
    slotOf[n] = EngineRunLists.rtnLiveSlot[i];
    targets[n] = {MixRings.returnRing[k], MixRings.returnBytes, &MixRings.returnWrite[k]};
    n++;
  }
  CopyDeviceInput(slotOf, targets, n);
}
