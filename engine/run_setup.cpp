// The run set-up, placement and relocation of the play tracks (see
// run_setup.h for the threads).
#include "engine/run_setup.h"
#include "engine/engine_services.h"
#include "engine/source_refill.h"
#include "engine/track_streams.h"
#include <cassert>
#include <cstring>
#include <initializer_list>
#include "editing/editing_services.h"
#include "engine/engine_state.h"
#include "engine/multitrack_play.h"
#include "engine/processing_passes.h"
#include "engine/remove_silence.h"
#include "engine/track_chains.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "session/edl_tables.h"
#include "shell/critical_sections.h"
#include "shell/popups.h"
#include "shell/preferences.h"

EngineRunListsRecord EngineRunLists;
EngineRunSizesRecord EngineRunSizes;
EngineRunPositionsRecord EngineRunPositions;

namespace {

const int32_t* Params(int channel) { return MixerParams.live[channel]; }
bool On(int channel, int param) { return Params(channel)[param] != 0; }

// A device number parameter (1-based, 0 none) as a slot 0-7; -1 for none or
// a value out of range.
int SlotOf(int32_t deviceNumber) { return deviceNumber >= 1 && deviceNumber <= 8 ? deviceNumber - 1 : -1; }

bool TrackHasEntries(int track) {
  const MtEntry* list = EdlTables.mt[track];
  return list && EdlTables.mtCount[track] > 0 && list[0].kind != -1;
}

void EndList(int32_t* list, int count) { list[count] = -1; }

// Tape-style audio-monitor switching (the playback and input-always-on modes).

// Sets the stream up at entry, or, with no entry left, marks the track's
// source at its end and the track finished.
void StartStreamAtEntry(int track, int entry) {
  if (entry >= 0) {
    SetupTrackStream(track, entry);
    return;
  }
  TrackStream& s = TrackStreams[track];
  s.sourceAtEnd = 1;
  s.finished = 1;
  StreamRun.sourceAtEndCount++;
  StreamRun.finishedCount++;
}

// Places one input track's stream at position (TrackProcessLock held during a run).
void PlaceTrack(int track, SamplePosition position) {
  TrackStream& s = TrackStreams[track];
  s.streamPosition = position;
  s.startPosition = position;
  s.processedPosition = position;
  s.audioStart = s.audioEnd = position;
  // The first set-up reads its entry from the position on.
  s.previousAudioEnd = position;
  s.previousAudioStart = 0;
  s.silenceBefore = 0;
  s.main.ramPosition = 0;
  s.overlap.ramPosition = 0;
  s.overlapActive = 0;
  int entry = FindFirstEntryEndingAfter(track, position);
  StartStreamAtEntry(track, entry);
}

}  // namespace

bool (*RunKeyHeld)(int virtualKey) = KeyHeldForMessage;

int FindFirstEntryEndingAfter(int track, SamplePosition position) {
  if (track < 0 || track >= kInputTracks) return -1;
  const MtEntry* list = EdlTables.mt[track];
  const int32_t count = EdlTables.mtCount[track];
  if (!list) return -1;
  for (int i = 0; i < count && list[i].kind != -1; i++) {
    int64_t out = list[i].softEdgeOut > 0 ? list[i].softEdgeOut : 0;
    if ((int64_t)list[i].end + out > (int64_t)position) return i;
  }
  return -1;
}

void SetupEngineRun(uint32_t engineFrames, uint32_t inputFrames, int, int includeAll, int noPlayTracks) {
  EngineRunListsRecord& r = EngineRunLists;
  EngineRunSizesRecord& z = EngineRunSizes;
  // 1. No stop pending, no hold; sizes; the load measurement starts again.
  PendingEngineStopReason.store(kStopNone);
  EngineControl.mtRedrawHold = 0;
  EngineControl.mtRedrawHoldCount = 0;
  const uint32_t deviceFrameBytes = MtPlay.engineBits <= 16 ? 4 : 8;
  z.engineFrames = engineFrames;
  z.engineBytes = engineFrames * 8;
  z.inputFrames = inputFrames;
  z.inputBytes = inputFrames * 8;
  z.deviceBytesPerEngineBlock = engineFrames * deviceFrameBytes;
  z.deviceBytesPerInputBlock = inputFrames * deviceFrameBytes;
  z.latencyFrames = z.latencyBytes = 0;
  ResetEngineLoadMeasurement();
  ResetEngineLoadMeasure(engineFrames, MtPlay.engineRate);

  // 2. Every per-run position, counter and flag cleared; "not started" is -1.
  std::memset(&r, 0, sizeof r);
  for (int32_t* list : {r.playTracks, r.liveTracks}) std::memset(list, 0xFF, sizeof(int32_t) * (kInputTracks + 1));
  for (int32_t* list : {r.rtnFromAux, r.rtnLiveInputs, r.auxBuses})
    std::memset(list, 0xFF, sizeof(int32_t) * (kRtnTracks + 1));
  std::memset(r.usedOutputs, 0xFF, sizeof r.usedOutputs);
  std::memset(r.liveTrackSlot, 0xFF, sizeof r.liveTrackSlot);
  std::memset(r.rtnLiveSlot, 0xFF, sizeof r.rtnLiveSlot);
  for (int c = 0; c < kMixerChannelCount; c++) EngineRunPositions.channelProcessed[c] = 0;
  for (int a = 0; a < kRtnTracks; a++) EngineRunPositions.auxProcessed[a] = 0;
  StreamRun.sourceAtEndCount = 0;
  StreamRun.finishedCount = 0;
  for (TrackStream& s : TrackStreams) {
    s.streamPosition = s.startPosition = s.audioStart = s.audioEnd = 0;
    s.previousAudioStart = s.previousAudioEnd = 0;
    s.silenceBefore = 0;
    s.main.ramPosition = s.overlap.ramPosition = 0;
    s.overlapActive = 0;
    s.sourceAtEnd = 0;
    s.finished = 0;
    s.readOffset = 0;
    s.writeOffset = 0;
    s.relocateRequest = 0;
    s.processedPosition = 0;
  }
  for (int s = 0; s < kWaveSlotCount; s++) {
    WaveOutSlots[s].active = 0;
    WaveInSlots[s].active = 0;
  }

  // 3. Solo mode of the run.
  bool soloed = SoloBusOn();
  for (int c = 0; c < kMixerChannelCount && !soloed; c++) soloed = MixerSolo.count[c] > 0;
  r.soloMode = soloed ? 2 : 0;

  // 4. Which input tracks take part.
  const bool withSecondary = !RemoveSilencePrescanActive;
  const bool selection = !RunKeyHeld(VK_CONTROL) && TrackMarksChooseRunTracks(withSecondary);
  for (int t = 0; t < kInputTracks; t++) {
    bool part = !selection || TrackMarkedForRuns(t, withSecondary);
    r.takesPart[t] = part && !EdlTables.trackDisabled[t];
  }

  // 5, 6. The role of each track that takes part.
  int plays = 0, lives = 0;
  for (int t = 0; t < kInputTracks; t++) {
    if (!r.takesPart[t]) continue;
    r.softSynthFed[t] = TrackSoftSynthFed(t);
    const int32_t source = Params(t)[kInSource];
    const bool entries = TrackHasEntries(t) && !noPlayTracks;
    if (r.softSynthFed[t]) {
      r.liveTrackSlot[lives] = -1;
      r.liveTracks[lives++] = t;
    } else if (source == 0 || includeAll) {
      if (entries) {
        r.playTracks[plays++] = t;
      } else if (TapeStyleMonitoring() && !noPlayTracks && TrackArmedForRecord(t)) {
        AllocTrackSourceBuffer(0, t, 0);
        r.playTracks[plays++] = t;
      }
    } else if (SlotOf(source) >= 0) {
      AllocTrackSourceBuffer(0, t, 0);
      r.liveTrackSlot[lives] = SlotOf(source);
      r.liveTracks[lives++] = t;
      if (TapeStyleMonitoring() && entries) {
        r.playTracks[plays++] = t;
        r.liveHandled[t] = 1;
      }
    }
  }
  // 7. Nothing to play but MIDI module data: the first track that takes part plays it.
  if (plays == 0 && lives == 0) {
    SamplePosition end = 0;
    ExtendEndByMidiModuleData(&end);
    if (end != 0) {
      for (int t = 0; t < kInputTracks; t++)
        if (r.takesPart[t]) {
          r.playTracks[plays++] = t;
          break;
        }
    }
  }
  EndList(r.playTracks, plays);
  EndList(r.liveTracks, lives);
  r.playTrackCount = plays;

  // 8. Rtn tracks with somewhere to go: return inputs, or fed by their aux master.
  int rtnLive = 0, rtnAux = 0;
  bool rtnFromAux[kRtnTracks] = {};
  for (int k = 0; k < kRtnTracks; k++) {
    const int c = kFirstRtnTrack + k;
    bool routed = On(c, kRtnXYPanIn);
    for (int o = 0; o < kOutputTracks; o++) routed = routed || On(c, kRtnOutAssign1 + o);
    if (!routed) continue;
    const int slot = SlotOf(Params(c)[kRtnReturnInput]);
    if (Params(c)[kRtnReturnInput] > 0 && slot >= 0) {
      r.rtnLiveSlot[rtnLive] = slot;
      r.rtnLiveInputs[rtnLive++] = c;
      r.rtnLiveInputsPresent = 1;
    } else if (Params(c)[kRtnAuxMasterOut] == 0) {
      r.rtnFromAux[rtnAux++] = c;
      rtnFromAux[k] = true;
    }
  }
  EndList(r.rtnLiveInputs, rtnLive);
  EndList(r.rtnFromAux, rtnAux);
  r.hasLiveSources = lives > 0 || rtnLive > 0;

  // 9. Aux buses with somewhere to go.
  int auxes = 0;
  for (int k = 0; k < kRtnTracks; k++) {
    const int c = kFirstRtnTrack + k;
    if (SlotOf(Params(c)[kRtnAuxMasterOut]) >= 0 || (Params(c)[kRtnReturnInput] == 0 && rtnFromAux[k]))
      r.auxBuses[auxes++] = k;
  }
  EndList(r.auxBuses, auxes);

  // 10. Used outputs: what the tracks and Rtn tracks feed, the XY-pan speaker
  // outputs, and everything a used output feeds in turn.
  bool used[kOutputTracks] = {};
  for (int i = 0; i < plays; i++)
    for (int k = 0; k < kOutputTracks; k++) used[k] = used[k] || On(r.playTracks[i], kInOutAssign1 + k);
  for (int i = 0; i < lives; i++)
    for (int k = 0; k < kOutputTracks; k++) used[k] = used[k] || On(r.liveTracks[i], kInOutAssign1 + k);
  for (int i = 0; i < rtnAux; i++)
    for (int k = 0; k < kOutputTracks; k++) used[k] = used[k] || On(r.rtnFromAux[i], kRtnOutAssign1 + k);
  for (int k = 0; k < kOutputTracks; k++) {
    for (int j = 0; j < 6; j++)
      if (On(kFirstOutputTrack + k, kOutXYDest1 + j)) {
        used[k] = true;
        r.xyPanOutputsPresent = 1;
      }
  }
  for (bool grew = true; grew;) {
    grew = false;
    for (int k = 0; k < kOutputTracks; k++) {
      if (!used[k]) continue;
      for (int j = 0; j < kOutputTracks; j++)
        if (j != k && !used[j] && On(kFirstOutputTrack + k, kOutDeviceAssign1 + j)) used[j] = grew = true;
    }
  }
  int outs = 0;
  for (int k = 0; k < kOutputTracks; k++)
    if (used[k]) r.usedOutputs[outs++] = k;
  EndList(r.usedOutputs, outs);

  // 11. Latency, when external effect returns come back through device inputs.
  if (r.rtnLiveInputsPresent) {
    const uint32_t buffers = (uint32_t)(Prefs.outputPreloadCount < 1 ? 1 : Prefs.outputPreloadCount > kWaveMaxHeaders ? kWaveMaxHeaders : Prefs.outputPreloadCount) + 1;
    z.latencyFrames = buffers * (z.inputFrames + z.engineFrames);
    z.latencyBytes = buffers * (z.inputBytes + z.engineBytes);
  }
  // The mix's rings, writers and start holds, after the lists and the latency.
  ResetMixEngineRings();
}

void StartDeviceRingsAtLatency() {
  const uint32_t frames = EngineRunSizes.latencyFrames;
  if (!frames) return;
  const uint32_t frameBytes = MtPlay.engineBits <= 16 ? 4 : 8;
  for (int s = 0; s < kWaveSlotCount; s++) {
    WaveDeviceSlot& slot = WaveOutSlots[s];
    if (!slot.ring || !slot.ringBytes) continue;
    uint32_t bytes = frames * frameBytes;
    if (bytes >= slot.ringBytes) bytes = slot.ringBytes - frameBytes;   // never a full ring
    std::memset(slot.ring, 0, bytes);
    slot.readOffset = 0;
    slot.writeOffset = bytes;
  }
}

void PositionPlayTracks(SamplePosition position) {
  StreamRun.sourceAtEndCount = 0;
  StreamRun.finishedCount = 0;
  for (int i = 0; i < kInputTracks && EngineRunLists.playTracks[i] >= 0; i++) {
    const int t = EngineRunLists.playTracks[i];
    TrackStreams[t].sourceAtEnd = 0;
    TrackStreams[t].finished = 0;
    PlaceTrack(t, position);
  }
  for (int i = 0; i < kInputTracks && EngineRunLists.liveTracks[i] >= 0; i++)
    EngineRunPositions.channelProcessed[EngineRunLists.liveTracks[i]] = position;
  for (int i = 0; i < kInputTracks && EngineRunLists.playTracks[i] >= 0; i++)
    EngineRunPositions.channelProcessed[EngineRunLists.playTracks[i]] = position;
  for (int a = 0; a < kRtnTracks; a++) EngineRunPositions.auxProcessed[a] = position;
  for (int c = kFirstRtnTrack; c < kMixerChannelCount; c++) EngineRunPositions.channelProcessed[c] = position;
}

void RequestTrackSourceRestart(int track) {
  if (track >= 0 && track < kInputTracks) TrackStreams[track].relocateRequest = 1;
}

void RelocatePlayTrack(int track, int64_t position) {
  if (track < 0 || track >= kMixerChannelCount) return;
  SamplePosition at;
  if (track >= kFirstRtnTrack) {
    if (position >= 0) EngineRunPositions.channelProcessed[track] = (SamplePosition)position;
    at = EngineRunPositions.channelProcessed[track];
  } else {
    // The new stream is placed from the entry table: the table's lock comes
    // before the track lock, so it is taken first and held to the end.
    EnterLock(EdlLock);
    EnterLock(TrackProcessLock);
    TrackStream& s = TrackStreams[track];
    if (position >= 0) {
      at = (SamplePosition)position;
      s.processedPosition = at;
      s.writeOffset = s.readOffset.load();
    } else {
      // Up to kRelocateKeptFrames of what the ring holds ahead of the mix
      // stay and play; the rest is dropped so the edit is heard soon, and
      // the stream restarts right after what stays.
      uint32_t kept = TrackRingFillBytes(&s) / kAudioFrameBytes;
      if (kept > kRelocateKeptFrames) kept = kRelocateKeptFrames;
      s.writeOffset = (s.readOffset.load() + kept * kAudioFrameBytes) % kSourceRingBytes;
      at = s.processedPosition + kept;
    }
    if (s.sourceAtEnd.exchange(0)) StreamRun.sourceAtEndCount--;
    if (s.finished.exchange(0)) StreamRun.finishedCount--;
    s.streamPosition = at;
    s.startPosition = at;
    s.audioEnd = at;
    s.previousAudioEnd = at;
    s.silenceBefore = 0;
    s.overlapActive = 0;
    s.main.ramPosition = 0;
    s.overlap.ramPosition = 0;
    int entry = FindFirstEntryEndingAfter(track, at);
    StartStreamAtEntry(track, entry);
    s.relocateRequest = 0;
    LeaveLock(TrackProcessLock);
    LeaveLock(EdlLock);
  }
  ChaseTrackAutomation(track, at);
}
