// Output device conversion (see output_conversion.h). The engine block is
// taken out of the device ring into a block of its own, so that dither, the
// solo bus and the conversion never run across the ring's end; the converted
// device block is likewise built whole, run through the F-Res patch and then
// copied into the slot's ring (in two pieces at its end).
//
// Threads: the pass thread. The write position of each slot ring is one
// 32-bit word written only here (and mirrored into the Tavix status block).
#include "engine/output_conversion.h"
#include <cstring>
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/multitrack_play.h"
#include "engine/strip_stages.h"
#include "engine/track_chains.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_services.h"
#include "shell/preferences.h"

namespace {

AudioFrame DeviceBlock[kMaxEngineBlockFrames];   // the engine block of one device
int32_t DeviceOut[kMaxEngineBlockFrames * 2];    // its converted form (16-bit or 32-bit samples)


int32_t ClampTo(int32_t x, int32_t limit) { return x > limit ? limit : x < -limit ? -limit : x; }

// 16-bit devices: x >> 8, wrapped to 16 bits, or held to +-32767 with soft clipping.
void ConvertTo16(const AudioFrame* in, int16_t* out, int32_t frames, bool clip) {
  const int32_t* s = reinterpret_cast<const int32_t*>(in);
  for (int32_t i = 0; i < frames * 2; i++) {
    int32_t x = s[i] >> 8;
    out[i] = clip ? (int16_t)ClampTo(x, 32767) : (int16_t)(uint16_t)(uint32_t)x;
  }
}

// Wider devices: 24-bit scale, held to +-0x7FFFFF with soft clipping.
void ConvertToWide(const AudioFrame* in, int32_t* out, int32_t frames, bool clip) {
  const int32_t* s = reinterpret_cast<const int32_t*>(in);
  for (int32_t i = 0; i < frames * 2; i++) out[i] = clip ? ClampTo(s[i], 0x7FFFFF) : s[i];
}

bool SoloBusMode() { return Working.soloMode == 1 || Working.soloMode == 2; }

// The slot that carries the SMPTE LTC output (never dithered), -1 none.
int LtcSlot() { return LtcGenerationOn() ? LtcOutputSlot() : -1; }

// Stage context of one device's block; returns false when the device has no ring.
bool TakeDeviceBlock(int d) {
  SummingRing& ring = MixRings.deviceRing[d];
  if (!ring.base) return false;
  Stage.channel = kFirstOutputTrack + d;
  Stage.frames = (int32_t)EngineRunSizes.engineFrames;
  Stage.bytes = (int32_t)EngineRunSizes.engineBytes;
  Stage.block = DeviceBlock;
  Stage.position = MixRings.deviceSamplePosition[d];
  CopyFromRing(ring.base, ring.bytes, ring.reader, DeviceBlock, (uint32_t)Stage.bytes);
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

// Device d's block, dithered (unless it carries the LTC), converted into
// DeviceOut in the device's format and run through its F-Res patch; returns
// its frames.
int32_t ConvertDeviceBlock(int d, bool wide, bool clip, int ltc) {
  if (d != ltc) ApplyDither(d);
  int32_t frames = Stage.frames;
  if (wide) ConvertToWide(Stage.block, DeviceOut, frames, clip);
  else ConvertTo16(Stage.block, reinterpret_cast<int16_t*>(DeviceOut), frames, clip);
  Stage.block = reinterpret_cast<AudioFrame*>(DeviceOut);
  Stage.bytes = frames * (wide ? 8 : 4);
  RunFinalResPatch(d);
  return frames;
}

void AppendToSlotRing(WaveDeviceSlot& slot, const void* data, uint32_t bytes) {
  if (!slot.ring || !slot.ringBytes) return;
  uint32_t w = slot.writeOffset.load();
  CopyIntoRing(slot.ring, slot.ringBytes, w, data, bytes);
  w = (w + bytes) % slot.ringBytes;
  slot.writeOffset.store(w);
  if (slot.status) slot.status->writeOffset = w;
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
    int32_t frames = ConvertDeviceBlock(d, wide, clip, ltc);
    if (wide)
      for (int32_t k = 0; k < frames * 2; k++) DeviceOut[k] = (int32_t)((uint32_t)DeviceOut[k] << 8);
    AppendToSlotRing(WaveOutSlots[d], DeviceOut, (uint32_t)frames * (wide ? 8u : 4u));
    FinishDeviceBlock(d);
  }
}

void WriteDeviceRingsToRenderBuffers() {
  if (EngineStopPending()) return;
  bool wide = MtPlay.engineBits > 16;
  bool clip = Prefs.mtSoftClipping != 0;
  const int ltc = LtcSlot();
  for (int i = 0; i < kOutputTracks && MtPlay.outSlotList[i] >= 0; i++) {
    int d = MtPlay.outSlotList[i];
    if (d >= kOutputTracks || !TakeDeviceBlock(d)) continue;
    int32_t frames = ConvertDeviceBlock(d, wide, clip, ltc);
    if (!wide) {
      // Back to 24-bit scale, from the end so the widening never overwrites
      // a 16-bit sample not yet read.
      const int16_t* narrow = reinterpret_cast<const int16_t*>(DeviceOut);
      for (int32_t k = frames * 2 - 1; k >= 0; k--) DeviceOut[k] = (int32_t)((uint32_t)(int32_t)narrow[k] << 8);
    }
    AppendToSlotRing(WaveOutSlots[d], DeviceOut, (uint32_t)frames * kAudioFrameBytes);
    FinishDeviceBlock(d);
  }
}
