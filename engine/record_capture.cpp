// The capture of device input into the record rings (InputCaptureThread,
// every millisecond during REC, REC/RDY and SRP runs).
#include <cstring>
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/gain_loader.h"
#include "engine/multitrack_play.h"
#include "engine/record_files.h"
#include "engine/track_chains.h"
#include "engine/wave_devices.h"

// Per input device, for one tick: 0 not measured, -1 nothing to take, else bytes.
static int32_t DeviceBytesTaken[kWaveSlotCount];

// Bytes of new input the device holds for this tick, or -1.
static int32_t MeasureDeviceInput(int dev) {
  WaveDeviceSlot& d = WaveInSlots[dev];
  if (!d.ring || d.ringBytes == 0) return -1;
  if (WaveRun.tavixInInUse && d.status) {
    uint32_t n = RingDistance(d.status->writeOffset, d.status->readOffset, d.ringBytes);
    return n < WaveRun.inBytes ? -1 : static_cast<int32_t>(n);
  }
  uint32_t n = RingDistance(d.writeOffset.load(), d.readOffset.load(), d.ringBytes);
  if (n <= WaveRun.inThreshold) return -1;
  return static_cast<int32_t>(n - WaveRun.inThreshold);
}

// A mixer-channel meter's ring is written by the console's record tap: its
// write offset becomes the meter's (the writer and the meter read that one).
// A lap of what the writer has not read yet is an overrun.
static void PublishTap(int slot) {
  RecordMeterSlot& m = RecordMeters[slot];
  const RecordTapSlot& t = RecordTapSlots[slot];
  if (!t.armed || t.ring != m.ring || t.channel < 0) return;
  const uint32_t now = t.writeOffset.load(), before = m.ringWrite.load();
  const int state = CurrentEngineState.load();
  if (state == kEngineRecord || state == kEngineSrp) {
    const uint32_t waiting = RingDistance(before, m.ringRead.load(), kRecordRingBytes);
    if (waiting + RingDistance(now, before, kRecordRingBytes) >= kRecordRingBytes) RaiseEngineStop(kStopRecordOverrun);
  }
  m.ringWrite = now;
}

void PublishRecordTaps() {
  for (int i = 0; i < kRecordMeterSlots && ActiveMeterSlots[i] >= 0; i++) PublishTap(ActiveMeterSlots[i]);
}

bool RecordCaptureTakesDevice(int device) {
  const int state = CurrentEngineState.load();
  if (state != kEngineRecord && state != kEngineRecordReady && state != kEngineSrp) return false;
  for (int i = 0; i < kRecordMeterSlots && ActiveMeterSlots[i] >= 0; i++) {
    const RecordMeterSlot& m = RecordMeters[ActiveMeterSlots[i]];
    if (m.inputDevice == device && m.ring && !IsChannelSource(m.sourceCode)) return true;
  }
  return false;
}

// A mixer-channel meter copies nothing here: the console's record tap fills
// its ring, and the console reads the channel's input device through its own
// reader, so a device meter on the same device still gets all of its input.
void CaptureMeterInput(int slot) {
  RecordMeterSlot& m = RecordMeters[slot];
  const int dev = m.inputDevice;
  if (IsChannelSource(m.sourceCode)) {
    PublishTap(slot);
    return;
  }
  if (dev < 0 || dev >= kWaveSlotCount || !m.ring) return;
  if (DeviceBytesTaken[dev] == 0) DeviceBytesTaken[dev] = MeasureDeviceInput(dev);
  if (DeviceBytesTaken[dev] < 0) return;
  WaveDeviceSlot& d = WaveInSlots[dev];
  const bool wide = MtPlay.engineBits > 16;
  const uint32_t devFrame = wide ? 8 : 4, ringFrame = m.mono ? 4 : 8;
  uint32_t frames = static_cast<uint32_t>(DeviceBytesTaken[dev]) / devFrame;
  DeviceBytesTaken[dev] = static_cast<int32_t>(frames * devFrame);
  // The writer must have read what this tick would overwrite. While it
  // consumes the ring (REC, SRP) a lap is an overrun: only what fits is
  // kept and the run ends with its message.
  const int state = CurrentEngineState.load();
  if (state == kEngineRecord || state == kEngineSrp) {
    uint32_t waiting = RingDistance(m.ringWrite.load(), m.ringRead.load(), kRecordRingBytes);
    uint32_t room = (kRecordRingBytes - waiting) / ringFrame - 1;
    if (frames > room) {
      frames = room;
      RaiseEngineStop(kStopRecordOverrun);
    }
  }
  const int level = m.track == -2 ? RecordInputLevels[kSfMeterLevel]
                                  : RecordInputLevels[m.track >= 0 && m.track < kInputTracks ? m.track : 0];
  const int32_t g = LevelGain(level);
  const bool unity = level == 320;
  const int take = m.mono ? (m.sourceCode == kSourceDeviceRight ? 1 : 0) : -1;
  uint32_t in = d.readOffset.load();
  if (WaveRun.tavixInInUse && d.status) in = d.status->readOffset;
  uint32_t out = m.ringWrite.load();
  for (uint32_t f = 0; f < frames; f++) {
    int32_t s[2];
    if (wide) {
      int32_t v[2];
      CopyFromRing(d.ring, d.ringBytes, in, v, 8);
      s[0] = v[0] >> 8;
      s[1] = v[1] >> 8;
    } else {
      int16_t v[2];
      CopyFromRing(d.ring, d.ringBytes, in, v, 4);
      s[0] = static_cast<int32_t>(v[0]) * 256;
      s[1] = static_cast<int32_t>(v[1]) * 256;
    }
    in = (in + devFrame) % d.ringBytes;
    if (!unity)
      for (int c = 0; c < 2; c++) s[c] = static_cast<int32_t>((static_cast<int64_t>(s[c]) * g) >> 20);
    if (take >= 0) {
      memcpy(m.ring + out, &s[take], 4);
    } else {
      memcpy(m.ring + out, s, 8);   // the ring size is a whole number of stereo frames
    }
    out = (out + ringFrame) % kRecordRingBytes;
  }
  m.ringWrite = out;
  // Tape Style monitoring reads the input from the ring as well.
  RecordTapSlot& t = RecordTapSlots[slot];
  if (t.armed && t.ring == m.ring) t.writeOffset = out;
}

void ProcessRecordInputTick() {
  const int state = CurrentEngineState.load();
  if (state != kEngineRecord && state != kEngineRecordReady && state != kEngineSrp) return;
  if (EngineStopPending()) return;
  for (int i = 0; i < kRecordMeterSlots && ActiveMeterSlots[i] >= 0; i++) CaptureMeterInput(ActiveMeterSlots[i]);
  for (int dev = 0; dev < kWaveSlotCount; dev++) {
    int32_t n = DeviceBytesTaken[dev];
    DeviceBytesTaken[dev] = 0;
    if (n <= 0) continue;
    WaveDeviceSlot& d = WaveInSlots[dev];
    if (WaveRun.tavixInInUse && d.status) {
      d.status->readOffset = (d.status->readOffset + n) % d.ringBytes;
      d.readOffset = d.status->readOffset;
    } else {
      d.readOffset = (d.readOffset.load() + n) % d.ringBytes;
    }
  }
}
