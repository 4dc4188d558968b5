// Output device conversion (see output_conversion.h). The engine block is
// converted where it lies in the device ring (copied out first only when it
// wraps at the ring's end), and the converted block is built where it goes,
// in the slot's ring, when it lies there in one piece: the F-Res patch then
// runs on it in place. A 16-bit render converts into a scratch block for the
// patch and widens it back into the render buffer.
//
// Threads: the pass thread. The write position of each slot ring is one
// 32-bit word written only here (and mirrored into the Tavix status block).
#include "engine/output_conversion.h"
#include <cstring>
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/gain_kernels.h"
#include "engine/multitrack_play.h"
#include "engine/strip_stages.h"
#include "engine/track_chains.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_services.h"
#include "shell/preferences.h"

namespace {

AudioFrame DeviceBlock[kMaxEngineBlockFrames];   // a device's engine block that wraps in its ring
int32_t DeviceOut[kMaxEngineBlockFrames * 2];    // a converted block that wraps in its slot ring
int16_t RenderNarrow[kMaxEngineBlockFrames * 2]; // a 16-bit render's samples before they widen again

// The bytes at offset of a ring when they lie in one piece, else null.
uint8_t* RingPiece(uint8_t* base, uint32_t ringBytes, uint32_t offset, uint32_t bytes) {
  if (!base || ringBytes == 0) return nullptr;
  offset %= ringBytes;
  return bytes <= ringBytes - offset ? base + offset : nullptr;
}

bool SoloBusMode() { return Working.soloMode == 1 || Working.soloMode == 2; }

// The slot that carries the SMPTE LTC output (never dithered), -1 none.
int LtcSlot() { return LtcGenerationOn() ? LtcOutputSlot() : -1; }

// Stage context of one device's block, in place in its ring; returns false
// when the device has no ring.
bool TakeDeviceBlock(int d) {
  SummingRing& ring = MixRings.deviceRing[d];
  if (!ring.base) return false;
  Stage.channel = kFirstOutputTrack + d;
  Stage.frames = (int32_t)EngineRunSizes.engineFrames;
  Stage.bytes = (int32_t)EngineRunSizes.engineBytes;
  Stage.position = MixRings.deviceSamplePosition[d];
  uint8_t* at = RingPiece(ring.base, ring.bytes, ring.reader, (uint32_t)Stage.bytes);
  if (at) {
    Stage.block = reinterpret_cast<AudioFrame*>(at);
  } else {
    Stage.block = DeviceBlock;
    CopyFromRing(ring.base, ring.bytes, ring.reader, DeviceBlock, (uint32_t)Stage.bytes);
  }
  return true;
}

void FinishDeviceBlock(int d) {
  AdvanceSummingRingReader(MixRings.deviceRing[d], (uint32_t)(int32_t)EngineRunSizes.engineBytes);
  MixRings.deviceSamplePosition[d] += (SamplePosition)(int32_t)EngineRunSizes.engineFrames;
}

}  // namespace

void PlaySoloBusOnDevice() {
  if (EngineStopPending() || !SoloBusMode() || Stage.frames <= 0) return;
  int32_t was = SoloBusState.load();
  if (was == 1) SoloBusState.store(2);   // this block still plays the normal mix
  else if (was != 0 && was != 2) SoloBusState.store(0);
  SummingRing& bus = MixRings.soloBus;
  if (!bus.base) return;
  if (was == 2) {
    CopyFromRing(bus.base, bus.bytes, bus.reader, Stage.block, (uint32_t)Stage.bytes);
    int32_t level = Working.soloBusLevel;
    if (level != 320) {
      int32_t gain = LevelGain(level);
      for (int32_t i = 0; i < Stage.frames; i++) {
        Stage.block[i].left = MixGain(Stage.block[i].left, gain);
        Stage.block[i].right = MixGain(Stage.block[i].right, gain);
      }
    }
  } else if (MtPlay.soloBusOnlySlot >= 0 && MtPlay.soloBusOnlySlot == Stage.channel - kFirstOutputTrack) {
    std::memset(Stage.block, 0, (size_t)Stage.bytes);
  }
  AdvanceSummingRingReader(bus, (uint32_t)Stage.bytes);
}

namespace {

// Where a slot's next `bytes` go: in its ring when they lie there in one
// piece, else the scratch block (AppendToSlotRing copies it in).
uint8_t* SlotTarget(const WaveDeviceSlot& slot, uint32_t bytes) {
  uint8_t* at = RingPiece(slot.ring, slot.ringBytes, slot.writeOffset.load(), bytes);
  return at ? at : reinterpret_cast<uint8_t*>(DeviceOut);
}

// Moves the slot's write position on by bytes, first copying them in from
// data unless they were built in the ring itself.
void AppendToSlotRing(WaveDeviceSlot& slot, const uint8_t* data, uint32_t bytes) {
  if (!slot.ring || !slot.ringBytes) return;
  uint32_t w = slot.writeOffset.load();
  if (data != slot.ring + w % slot.ringBytes) CopyIntoRing(slot.ring, slot.ringBytes, w, data, bytes);
  w = (w + bytes) % slot.ringBytes;
  slot.writeOffset.store(w);
  if (slot.status) slot.status->writeOffset = w;
}

// Device d's block, dithered (unless it carries the LTC), converted into out
// in the device's format (16-bit wrapped or clamped; wider formats at 24-bit
// scale, clamped with soft clipping) and run through its F-Res patch there;
// returns its frames.
int32_t ConvertDeviceBlock(int d, bool wide, bool clip, int ltc, uint8_t* out) {
  if (d != ltc) ApplyDither(d);
  const int32_t frames = Stage.frames;
  const int32_t* in = reinterpret_cast<const int32_t*>(Stage.block);
  const uint32_t samples = (uint32_t)frames * 2;
  if (!wide) NarrowSamplesTo16(in, reinterpret_cast<int16_t*>(out), samples, clip);
  else if (clip) ClampSamples(in, reinterpret_cast<int32_t*>(out), samples, kAudioFullScale);
  else std::memcpy(out, in, (size_t)samples * 4);
  Stage.block = reinterpret_cast<AudioFrame*>(out);
  Stage.bytes = frames * (wide ? 8 : 4);
  RunFinalResPatch(d);
  return frames;
}

}  // namespace

void WriteDeviceRingsToDevices() {
  if (EngineStopPending()) return;
  bool wide = MtPlay.engineBits > 16;
  bool clip = Prefs.mtSoftClipping != 0;
  const int ltc = LtcSlot();
  for (int i = 0; i < kOutputTracks && MtPlay.outSlotList[i] >= 0; i++) {
    int d = MtPlay.outSlotList[i];
    if (d >= kOutputTracks || !TakeDeviceBlock(d)) continue;
    if (d == Working.soloBusDevice) PlaySoloBusOnDevice();
    WaveDeviceSlot& slot = WaveOutSlots[d];
    const uint32_t bytes = (uint32_t)Stage.frames * (wide ? 8u : 4u);
    uint8_t* out = SlotTarget(slot, bytes);
    const int32_t frames = ConvertDeviceBlock(d, wide, clip, ltc, out);
    if (wide) {
      int32_t* w = reinterpret_cast<int32_t*>(out);
      for (int32_t k = 0; k < frames * 2; k++) w[k] = (int32_t)((uint32_t)w[k] << 8);
    }
    AppendToSlotRing(slot, out, bytes);
    FinishDeviceBlock(d);
  }
}

bool DeviceRingsHoldTheRunThrough(uint32_t end) {
  const uint64_t block = (uint32_t)(int32_t)EngineRunSizes.engineFrames;
  const SamplePosition start = MtPlay.playStart;
  if (!block || end <= start) return true;
  // Each device ring starts with the run's latency of silence.
  const uint64_t latency = EngineRunSizes.latencyFrames;
  const uint64_t through = (latency + (end - start) + block - 1) / block * block;
  for (int i = 0; i < kOutputTracks && MtPlay.outSlotList[i] >= 0; i++) {
    const int d = MtPlay.outSlotList[i];
    if (d < kOutputTracks && latency + MixRings.deviceSamplePosition[d] < through) return false;
  }
  return true;
}

void WriteDeviceRingsToRenderBuffers() {
  if (EngineStopPending()) return;
  bool wide = MtPlay.engineBits > 16;
  bool clip = Prefs.mtSoftClipping != 0;
  const int ltc = LtcSlot();
  for (int i = 0; i < kOutputTracks && MtPlay.outSlotList[i] >= 0; i++) {
    int d = MtPlay.outSlotList[i];
    if (d >= kOutputTracks || !TakeDeviceBlock(d)) continue;
    WaveDeviceSlot& slot = WaveOutSlots[d];
    const uint32_t bytes = (uint32_t)Stage.frames * kAudioFrameBytes;
    uint8_t* out = SlotTarget(slot, bytes);
    if (wide) {
      ConvertDeviceBlock(d, true, clip, ltc, out);
    } else {
      // The 16-bit samples in a scratch block of their own (the patch sees
      // them there), then back to 24-bit scale into the render buffer.
      const int32_t frames = ConvertDeviceBlock(d, false, clip, ltc, reinterpret_cast<uint8_t*>(RenderNarrow));
      WidenSamplesFrom16(RenderNarrow, reinterpret_cast<int32_t*>(out), (uint32_t)frames * 2);
    }
    AppendToSlotRing(slot, out, bytes);
    FinishDeviceBlock(d);
  }
}
