// Mix engine test set-up (see mix_engine_fixture.h).
#include "tests/support/mix_engine_fixture.h"
#include <cstdlib>
#include <cstring>
#include "engine/engine_state.h"
#include "engine/multitrack_play.h"
#include "engine/processing_passes.h"
#include "engine/strip_stages.h"
#include "engine/track_chains.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_services.h"
#include "session/edl_tables.h"

namespace mixtest {

namespace {
// Builds by hand the state a mix run starts from, so that a test can run mix passes on known
// frames and read back what a device would get. NeutralConsole and a test's console changes come
// first, then StartRun, which loads gains, EQ and dynamics and resets the streams. After it
// FeedTrack or StallTrack prepares the sources, RunMixPass mixes, and DrainSlot empties a slot's
// ring. PlayThrough strings these steps together but leaves the neutral console to its caller. The
// state lives in the engine's globals, so there is one run at a time.
constexpr uint32_t kSlotRingBytes = 0x180000;
uint8_t* SlotRings[8];

// Ends the list with -1, since 0 is a valid number in it: {0, 2} becomes 0, 2, -1. Items past
// capacity are dropped, and a full list has its -1 at list[capacity], so the array needs capacity
// + 1 places.
void FillList(int32_t* list, int capacity, const std::vector<int>& items) {
  int n = 0;
  for (int v : items)
    if (n < capacity) list[n++] = v;
  list[n] = -1;
}
}  // namespace

void NeutralConsole() {
  // Zeroing first leaves the assigns off. The loops then set channels 0-23 (inputs), 24-29
  // (returns) and 30-37 (outputs).
  std::memset(EngineMixerParams, 0, sizeof(MixerValueArray));
  for (int c = 0; c < 24; c++) {
    int32_t* p = EngineMixerParams[c];
    p[kInAttenuator] = 320;
    p[kInFader] = 320;
    p[kInPan] = 160;
    // Two pan values in one word, each 0xA0 = 160, the centre.
    p[kInXYPan] = 0xA000A0;
    p[kInXYSub] = 320;
    p[kInXYCenter] = 320;
    for (int a = 0; a < 6; a++) {
      p[kInAux1Pan + 5 * a] = 160;
      p[kInAux1Pan + 5 * a + 1] = 320;
    }
  }
  for (int c = 24; c < 30; c++) {
    int32_t* p = EngineMixerParams[c];
    p[kRtnAttenuator] = 320;
    p[kRtnFader] = 320;
    p[kRtnPan] = 160;
    p[kRtnAuxMasterFader] = 320;
    p[kRtnAuxMasterPan] = 160;
    p[kRtnXYPan] = 0xA000A0;
    p[kRtnXYSub] = 320;
    p[kRtnXYCenter] = 320;
  }
  for (int c = 30; c < 38; c++) {
    EngineMixerParams[c][kOutFader] = 320;
    EngineMixerParams[c][kOutPan] = 160;
  }
  std::memset(&MixerSolo, 0, sizeof MixerSolo);
  MixerSolo.followedStrip = -1;
}

void StartRun(const RunShape& shape) {
  EngineRunListsRecord& r = EngineRunLists;
  std::memset(&r, 0, sizeof r);
  FillList(r.playTracks, 24, shape.playTracks);
  FillList(r.liveTracks, 24, shape.liveTracks);
  for (int i = 0; i < 24; i++) r.liveTrackSlot[i] = -1;
  FillList(r.rtnFromAux, 6, shape.returnsFromAux);
  r.rtnLiveInputs[0] = -1;
  for (int i = 0; i < 6; i++) r.rtnLiveSlot[i] = -1;
  FillList(r.auxBuses, 6, shape.auxBuses);
  FillList(r.usedOutputs, 8, shape.usedOutputs);
  FillList(MtPlay.outSlotList, 8, shape.outputSlots);
  MtPlay.soloBusOnlySlot = -1;
  for (int c = 0; c < 38; c++) EngineRunPositions.channelProcessed[c] = 0;
  for (int a = 0; a < 6; a++) EngineRunPositions.auxProcessed[a] = 0;
  r.playTrackCount = (int32_t)shape.playTracks.size();
  StreamRun.finishedCount = 0;
  StreamRun.sourceAtEndCount = 0;
  EngineRunSizes.engineFrames = (uint32_t)shape.blockFrames;
  EngineRunSizes.engineBytes = (uint32_t)shape.blockFrames * 8;
  EngineRunSizes.latencyFrames = EngineRunSizes.latencyBytes = 0;
  MtPlay.engineBits = shape.engineBits;
  MtPlay.playEnd = 0xF0000000u;
  // Streams with no entry: the refill finds nothing to read and marks the
  // source at its end, unless a test stalls it (StallTrack).
  for (int t : shape.playTracks) AllocTrackSourceBuffer(0, t, 0);
  for (int t = 0; t < 24; t++) {
    ClearTrackStream(t);
    TrackStreams[t].readOffset.store(0);
    TrackStreams[t].writeOffset.store(0);
    TrackStreams[t].processedPosition = 0;
  }
  for (int t : shape.liveTracks) AllocTrackSourceBuffer(0, t, 0);
  for (int c = 0; c < 38; c++) EngineAutomationCursor.nextPosition[c] = 0xFFFFFFFFu;
  for (int a = 0; a < 6; a++) RtnSwitchAutomationCursor.nextPosition[a] = 0xFFFFFFFFu;
  for (int s = 0; s < 8; s++) {
    // Allocated on first use and kept for later runs. Setting both offsets to 0 is what empties a
    // ring; its old bytes stay.
    if (!SlotRings[s]) SlotRings[s] = static_cast<uint8_t*>(std::calloc(1, kSlotRingBytes));
    WaveOutSlots[s].ring = SlotRings[s];
    WaveOutSlots[s].ringBytes = kSlotRingBytes;
    WaveOutSlots[s].readOffset.store(0);
    WaveOutSlots[s].writeOffset.store(0);
    WaveOutSlots[s].emptyBuffers.store(0);
    WaveOutSlots[s].status = nullptr;
  }
  ResetMixEngineRings();
  MtPlay.engineRate = shape.rate;
  MtPlay.engineDither = shape.dither;
  InitMixerMeters(0);
  InitAllChannelEq();
  InitAllChannelDynamics();
  LoadEngineGains();
  LoadDitherTable();
  ResetEngineLoadMeasure((uint32_t)shape.blockFrames, shape.rate);
  PrefillCounter.store(shape.prefill);
  PendingEngineStopReason.store(0);
  CurrentEngineState.store(shape.engineState);
}

// Needs a track that StartRun was given as a play or live track, which is where its source ring is
// allocated. The frames have to take less than the whole ring, since a full ring's worth would
// bring writeOffset back to where it was.
void FeedTrack(int track, const std::vector<AudioFrame>& frames, bool atEnd) {
  TrackStream& s = TrackStreams[track];
  uint32_t w = s.writeOffset.load();
  CopyIntoRing(TrackSources[track].sourceRing, kTrackSourceRingBytes, w, frames.data(), (uint32_t)frames.size() * 8);
  s.writeOffset.store((w + (uint32_t)frames.size() * 8) % kTrackSourceRingBytes);
  // Set after writeOffset, so that the end is not seen before the last frames are.
  if (atEnd) s.sourceAtEnd.store(1);
}

void StallTrack(int track) {
  // Frames left in an entry whose format the reader cannot take: every
  // read fails and nothing reaches the ring.
  TrackStreams[track].main.framesRemaining = 1 << 30;
  TrackStreams[track].main.bytesPerFrame = 0;
}

std::vector<uint8_t> DrainSlot(int slot) {
  WaveDeviceSlot& s = WaveOutSlots[slot];
  uint32_t r = s.readOffset.load(), w = s.writeOffset.load();
  uint32_t n = RingDistance(w, r, s.ringBytes);
  std::vector<uint8_t> out(n);
  if (n) CopyFromRing(s.ring, s.ringBytes, r, out.data(), n);
  s.readOffset.store(w);
  return out;
}

std::vector<AudioFrame> DeviceFrames24(int slot) {
  auto bytes = DrainSlot(slot);
  std::vector<AudioFrame> v(bytes.size() / 8);
  if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * 8);
  for (auto& f : v) {
    // The shift keeps the sign: 0x12345600 becomes 0x123456, and 0xFFFFFF00 becomes -1.
    f.left >>= 8;
    f.right >>= 8;
  }
  return v;
}

std::vector<AudioFrame> DeviceFrames16(int slot) {
  auto bytes = DrainSlot(slot);
  std::vector<AudioFrame> v(bytes.size() / 4);
  for (size_t i = 0; i < v.size(); i++) {
    int16_t lr[2];
    std::memcpy(lr, bytes.data() + 4 * i, 4);
    v[i] = AudioFrame{lr[0] * 256, lr[1] * 256};
  }
  return v;
}

std::vector<AudioFrame> PlayThrough(const std::vector<std::vector<AudioFrame>>& tracks, RunShape shape) {
  size_t longest = 0;
  shape.playTracks.clear();
  for (size_t t = 0; t < tracks.size(); t++) {
    EngineMixerParams[t][kInOutAssign1] = 1;
    shape.playTracks.push_back((int)t);
    if (tracks[t].size() > longest) longest = tracks[t].size();
  }
  EngineMixerParams[30][kOutDeviceAssign1] = 1;
  shape.usedOutputs = {0};
  shape.outputSlots = {0};
  StartRun(shape);
  if (shape.afterStart) shape.afterStart();
  for (size_t t = 0; t < tracks.size(); t++) FeedTrack((int)t, tracks[t], true);
  std::vector<AudioFrame> out;
  // A pass may give no frames, so the guard ends the loop after longest + 16 passes at the latest.
  for (size_t guard = 0; out.size() < longest && guard < longest + 16; guard++) {
    RunMixPass();
    std::vector<AudioFrame> got = shape.engineBits > 16 ? DeviceFrames24(0) : DeviceFrames16(0);
    out.insert(out.end(), got.begin(), got.end());
    if (PendingEngineStopReason.load()) break;
  }
  // Cuts the last block's surplus, or pads a run that stopped early with silence. For 1000 frames,
  // four passes of 256 give 1024, cut to 1000.
  out.resize(longest);
  return out;
}

std::vector<AudioFrame> Noise(uint32_t seed, int n, int32_t amplitude) {
  std::vector<AudioFrame> v((size_t)n);
  uint32_t x = seed * 2654435761u + 12345u;
  for (auto& f : v) {
    x = x * 1664525u + 1013904223u;
    // The remainder is below amplitude, so samples lie strictly within +-amplitude, which has to
    // be above 0. Both signs come from bits of the second x.
    f.left = (int32_t)(x >> 8) % amplitude;
    x = x * 1664525u + 1013904223u;
    f.right = (int32_t)(x >> 8) % amplitude;
    if (x & 0x80) f.right = -f.right;
    if (x & 0x100) f.left = -f.left;
  }
  return v;
}

// p runs from 0 to 320 with the centre at 160, and 0x100000 is unity for Gain, which shifts by 20.
// The side panned towards stays at unity and the other comes from the table: p = 200 gives left
// PanTable[120], p = 40 gives right PanTable[40].
void PanLaw(int p, int32_t* left, int32_t* right) {
  if (p >= 160) { *right = 0x100000; *left = PanTable[320 - p]; }
  else { *left = 0x100000; *right = PanTable[p]; }
}

}  // namespace mixtest
