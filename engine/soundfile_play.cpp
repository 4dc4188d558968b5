// SoundFile play (see soundfile_play.h): the start and stop of a run, the
// feeder, the device writer and the single-frame read of the cursor levels.
#include "engine/soundfile_play.h"
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "editing/soundfile_meters.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/record_files.h"
#include "engine/multitrack_play.h"
#include "engine/sample_conversion.h"
#include "engine/track_chains.h"
#include "engine/wave_devices.h"
#include "session/session_records.h"
#include "session/time_displays.h"
#include "session/views_and_buffers.h"
#include "shell/critical_sections.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"

SoundFileReaderState SoundFileReader;
SoundFileRunSizes SoundFileRun;

namespace {

constexpr int kReadChunkFrames = 8192;
constexpr int kMaxStoredFrameBytes = 8;
uint8_t RawFrames[kSfFeedChunkFrames * kMaxStoredFrameBytes];   // one chunk of the file as stored
int32_t Converted[kSfFeedChunkFrames * 2];
int32_t DeviceOut[0x10000 * 2];                                 // one converted device block
int32_t BlockFrames[0x10000 * 2];


uint32_t RingFill(uint32_t write, uint32_t read, uint32_t bytes) { return (write + bytes - read) % bytes; }

uint8_t* PlayRing() { return static_cast<uint8_t*>(AudioWorkBuffers.soundFileSource); }

void CopyIntoPlayRing(const void* data, uint32_t bytes) {
  uint32_t w = SoundFileReader.writeOffset.load();
  CopyIntoRing(PlayRing(), kSfPlayRingBytes, w, data, bytes);
  SoundFileReader.writeOffset.store((w + bytes) % kSfPlayRingBytes);
}

int Slot() { return WaveRun.masterOut; }

}  // namespace

uint32_t SoundFileFrames() {
  const WaveFileInfo* f = SoundFileInfo();
  if (!IsOpenStoredHandle(f->handle) || f->bytesPerFrame <= 0) return 0;
  return f->dataBytes / (uint32_t)f->bytesPerFrame;
}

int StoredFrameBytes(int code) { return (int)PlayableFrameBytes(code); }

bool ConvertStoredFrames(int code, const uint8_t* raw, int32_t* out, int frames) {
  return ConvertToAudioBlock(raw, code, (uint32_t)frames, 0, reinterpret_cast<AudioFrame*>(out)) >= 0;
}

void SetupSoundFileReader(uint32_t start, uint32_t frames) {
  PointSoundFileFeeder(SoundFileInfo(), start);
  SoundFileReader.remainingFrames = frames;
}

namespace {

// One chunk of at most kSfFeedChunkFrames frames; -1 when the read fails or ends early.
int ReadChunkToPlayRing(int frames) {
  SoundFileReaderState& r = SoundFileReader;
  const int step = StoredFrameBytes(r.formatCode);
  if (!step || step != r.bytesPerFrame || !r.handle || !PlayRing()) return -1;
  LONG high = 0;
  if (SetFilePointer(r.handle, (LONG)(r.dataOffset + r.bytePosition), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR)
    return -1;
  DWORD want = (DWORD)(frames * step), got = 0;
  if (!ReadFile(r.handle, RawFrames, want, &got, nullptr)) return -1;
  // The data ends early (a file cut short under the view): that is a failed read too.
  if (got < want) return -1;
  ConvertStoredFrames(r.formatCode, RawFrames, Converted, frames);
  r.bytePosition += want;
  CopyIntoPlayRing(Converted, (uint32_t)frames * kAudioFrameBytes);
  r.remainingFrames = r.remainingFrames >= (uint32_t)frames ? r.remainingFrames - (uint32_t)frames : 0;
  return frames;
}

}  // namespace

int ReadSoundFileFramesToPlayRing(int frames) {
  if (frames <= 0) return 0;
  if ((uint32_t)frames > kSfPlayRingBytes / kAudioFrameBytes) return -1;
  // Nothing reaches the ring unless every chunk reads.
  const SoundFileReaderState& r = SoundFileReader;
  const uint32_t write = r.writeOffset.load(), position = r.bytePosition, remaining = r.remainingFrames;
  for (int done = 0; done < frames;) {
    int n = frames - done < kSfFeedChunkFrames ? frames - done : kSfFeedChunkFrames;
    if (ReadChunkToPlayRing(n) < 0) {
      SoundFileReader.writeOffset.store(write);
      SoundFileReader.bytePosition = position;
      SoundFileReader.remainingFrames = remaining;
      return -1;
    }
    done += n;
  }
  return frames;
}

void PointSoundFileFeeder(const WaveFileInfo* f, uint32_t firstFrame) {
  SoundFileReaderState& r = SoundFileReader;
  r.handle = f && IsOpenStoredHandle(f->handle) ? HandleFromStored(f->handle) : nullptr;
  r.formatCode = f ? f->formatCode : 0;
  r.bytesPerFrame = f ? f->bytesPerFrame : 0;
  r.dataOffset = f && f->dataOffset > 0 ? (uint32_t)f->dataOffset : 0;
  r.bytePosition = firstFrame * (uint32_t)r.bytesPerFrame;
  uint32_t length = f && f->bytesPerFrame > 0 ? f->dataBytes / (uint32_t)f->bytesPerFrame : 0;
  r.remainingFrames = length > firstFrame ? length - firstFrame : 0;
  r.writeOffset = r.readOffset = 0;
  r.feederDone = r.endReached = r.readFailed = 0;
}

const AudioFrame* SoundFilePlayRingFrames() { return reinterpret_cast<const AudioFrame*>(PlayRing()); }

void FeedSoundFilePlayback() {
  SoundFileReaderState& r = SoundFileReader;
  EnterLock(SourceRefillLock);
  const int state = CurrentEngineState.load();
  if (!EngineStopPending() && !r.feederDone.load() &&
      RingFill(r.writeOffset.load(), r.readOffset.load(), kSfPlayRingBytes) < kSfRefillLimitBytes) {
    int n = kSfFeedChunkFrames;
    for (int guard = 0; guard < 64; guard++) {
      if (r.remainingFrames > 0) {
        int take = r.remainingFrames >= (uint32_t)n ? n : (int)r.remainingFrames;
        int got = ReadSoundFileFramesToPlayRing(take);
        if (got < 0) {
          // A failed read ends the run with its message; it is never retried.
          r.readFailed = 1;
          r.feederDone = 1;
          StopEngine(kStopUser);
          break;
        }
        if (take == n) break;
        n -= got;
      } else if (state == kEngineSfLoopMarked && r.loopEnd > r.loopBegin) {
        r.bytePosition = r.loopBegin * (uint32_t)r.bytesPerFrame;
        r.remainingFrames = r.loopEnd - r.loopBegin;
      } else {
        r.feederDone = 1;
        break;
      }
    }
  }
  LeaveLock(SourceRefillLock);
}

void SetupSoundFileDeviceBuffers(int outputFrames, int inputFrames) {
  PendingEngineStopReason.store(kStopNone);
  EngineControl.sfRedrawHold = 0;
  uint32_t b = (uint32_t)outputFrames;
  if (b > 0x10000) b = 0x10000;
  bool wide = SoundFileRun.bits > 16;
  SoundFileRun.blockFrames = b;
  SoundFileRun.blockBytes = 8 * b;
  SoundFileRun.outBytes = (wide ? 8 : 4) * b;
  SoundFileRun.inBytes = (wide ? 8 : 4) * (uint32_t)inputFrames;
  SoundFileReader.writeOffset = 0;
  SoundFileReader.readOffset = 0;
  for (int s = 0; s < kWaveSlotCount; s++) {
    WaveOutSlots[s].writeOffset = 0;
    WaveOutSlots[s].readOffset = 0;
    WaveOutSlots[s].emptyBuffers = 0;
  }
}

namespace {

// One block of BlockFrames converted into the device's container and
// appended to the slot's ring (and its Tavix status block).
void ConvertBlockToDevice(WaveDeviceSlot& d) {
  const uint32_t frames = SoundFileRun.blockFrames;
  const bool wide = SoundFileRun.bits > 16;
  const bool clip = Prefs.mtSoftClipping != 0;
  for (uint32_t i = 0; i < frames * 2; i++) {
    int32_t v = BlockFrames[i];
    if (wide) {
      if (clip) v = v > 0x7FFFFF ? 0x7FFFFF : v < -0x7FFFFF ? -0x7FFFFF : v;
      DeviceOut[i] = (int32_t)((uint32_t)v << 8);
    } else {
      if (clip) v = v >= 0x7FFF00 ? 0x7FFF00 : v < -0x7FFE00 ? -0x7FFF00 : v;
      reinterpret_cast<int16_t*>(DeviceOut)[i] = (int16_t)(uint16_t)(uint32_t)(v >> 8);
    }
  }
  if (!d.ring || !d.ringBytes) return;
  const uint32_t bytes = SoundFileRun.outBytes;
  uint32_t w = d.writeOffset.load();
  CopyIntoRing(d.ring, d.ringBytes, w, DeviceOut, bytes);
  w = (w + bytes) % d.ringBytes;
  d.writeOffset.store(w);
  if (d.status) d.status->writeOffset = w;
}

// One block of the play ring (padded with silence at the end of the data),
// converted into the device's container and appended to the slot's ring.
// Returns false when the feeder has not yet delivered a whole block.
bool MoveSoundFileBlock() {
  SoundFileReaderState& r = SoundFileReader;
  const int slot = Slot();
  if (slot < 0 || slot >= kWaveSlotCount) return false;
  WaveDeviceSlot& d = WaveOutSlots[slot];
  const uint32_t frames = SoundFileRun.blockFrames;
  uint32_t take = 0;
  if (!r.endReached.load()) {
    uint32_t available = RingFill(r.writeOffset.load(), r.readOffset.load(), kSfPlayRingBytes) / kAudioFrameBytes;
    if (available >= frames) take = frames;
    else if (r.feederDone.load()) {
      take = available;
      r.endReached = 1;
    } else return false;   // the feeder is behind: try again next step
  }
  uint32_t read = r.readOffset.load();
  for (uint32_t i = 0; i < take; i++) {
    std::memcpy(&BlockFrames[2 * i], PlayRing() + read, kAudioFrameBytes);
    read = (read + kAudioFrameBytes) % kSfPlayRingBytes;
  }
  std::memset(&BlockFrames[2 * take], 0, (frames - take) * kAudioFrameBytes);
  r.readOffset.store(read);
  WriteSoundFileMeterRecords(BlockFrames, frames);
  ConvertBlockToDevice(d);
  return true;
}

void PrefillSoundFilePlayback() {
  const int slot = Slot();
  for (int i = 0; i < WaveRun.outHeaderCount && !EngineStopPending(); i++) {
    // The feeder fills a whole block before the device gets one.
    while (!MoveSoundFileBlock() && !EngineStopPending()) FeedSoundFilePlayback();
    FeedSoundFilePlayback();
    (void)slot;
  }
}

}  // namespace

void ServiceSoundFilePlaybackDevice() {
  if (EngineStopPending()) return;
  const int slot = Slot();
  if (slot < 0 || slot >= kWaveSlotCount) {
    MixEngineIdleRequest.store(1);
    return;
  }
  WaveDeviceSlot& d = WaveOutSlots[slot];
  uint32_t fill = d.status && WaveRun.tavixOutInUse ? RingFill(d.status->writeOffset, d.status->readOffset, d.ringBytes)
                                                     : RingFill(d.writeOffset.load(), d.readOffset.load(), d.ringBytes ? d.ringBytes : 1);
  if (fill >= WaveRun.outThreshold) {
    MixEngineIdleRequest.store(1);
    return;
  }
  if (SoundFileReader.endReached.load()) {
    Sleep(1);
    if (d.emptyBuffers.load() >= (uint32_t)WaveRun.outHeaderCount) StopEngine(kStopEndOfSequence);
    return;
  }
  if (!MoveSoundFileBlock()) {
    Sleep(1);   // the feeder runs on; an empty device is the underrun test's to find
  }
  if (d.emptyBuffers.load() != 0 && !EngineStopPending() && !SoundFileReader.endReached.load())
    StopEngine(kStopPlayOverrun);
}

// ---- Input monitoring through the SoundFile output ----

namespace {

std::atomic<bool> MonitorOutputOpen{false};
int MonitorMeter = -1;         // the record meter slot whose ring is monitored
uint32_t MonitorRead = 0;      // the monitor's read offset in that ring, bytes
// The out-device ring of the monitor: AudioBlock frames waiting for a whole
// block; positions in frames, the write position never laps the read one
// (it holds less than a block before each fill, at most two blocks after).
constexpr uint32_t kMonitorRingFrames = 0xA0000 / kAudioFrameBytes;
int32_t MonitorRing[kMonitorRingFrames * 2];
uint32_t MonitorRingWrite = 0, MonitorRingRead = 0;

uint32_t MonitorRingHeld() { return (MonitorRingWrite + kMonitorRingFrames - MonitorRingRead) % kMonitorRingFrames; }

void AppendMonitorFrame(int32_t left, int32_t right) {
  MonitorRing[2 * MonitorRingWrite] = left;
  MonitorRing[2 * MonitorRingWrite + 1] = right;
  MonitorRingWrite = (MonitorRingWrite + 1) % kMonitorRingFrames;
}

// Tops the out-device ring up to a block from the new input of the
// recording's record ring (mono duplicated to both sides); a block of
// silence when no input has come in, with the read offset left.
void FillOutputRingFromInput() {
  if (MonitorMeter < 0 || MonitorMeter >= kRecordMeterSlots) return;
  const RecordMeterSlot& m = RecordMeters[MonitorMeter];
  const uint32_t block = SoundFileRun.blockFrames, frameBytes = m.mono ? 4 : 8;
  while (!EngineStopPending() && MonitorRingHeld() < block) {
    const uint32_t available = m.ring ? RingFill(m.ringWrite.load(), MonitorRead, kRecordRingBytes) / frameBytes : 0;
    const uint32_t n = available < block ? available : block;
    if (n == 0) {
      for (uint32_t i = 0; i < block; i++) AppendMonitorFrame(0, 0);
      return;
    }
    for (uint32_t i = 0; i < n; i++) {
      int32_t s[2];
      std::memcpy(s, m.ring + MonitorRead, frameBytes);
      AppendMonitorFrame(s[0], m.mono ? s[0] : s[1]);
      MonitorRead = (MonitorRead + frameBytes) % kRecordRingBytes;
    }
  }
}

WaveDeviceSlot* MonitorSlot() {
  const int slot = Slot();
  return MonitorOutputOpen.load() && slot >= 0 && slot < kWaveSlotCount ? &WaveOutSlots[slot] : nullptr;
}

}  // namespace

bool SoundFileMonitorOutputOn() { return MonitorOutputOpen.load(); }

void MonitorInputToOutput() {
  WaveDeviceSlot* d = MonitorSlot();
  if (!d) return;
  FillOutputRingFromInput();
  if (MonitorRingHeld() < SoundFileRun.blockFrames) return;   // a stop came first
  for (uint32_t i = 0; i < SoundFileRun.blockFrames; i++) {
    BlockFrames[2 * i] = MonitorRing[2 * MonitorRingRead];
    BlockFrames[2 * i + 1] = MonitorRing[2 * MonitorRingRead + 1];
    MonitorRingRead = (MonitorRingRead + 1) % kMonitorRingFrames;
  }
  ConvertBlockToDevice(*d);
}

void ServiceInputMonitorOutput() {
  if (EngineStopPending()) return;
  WaveDeviceSlot* d = MonitorSlot();
  if (!d) {
    MixEngineIdleRequest.store(1);
    return;
  }
  uint32_t fill = d->status && WaveRun.tavixOutInUse ? RingFill(d->status->writeOffset, d->status->readOffset, d->ringBytes)
                                                      : RingFill(d->writeOffset.load(), d->readOffset.load(), d->ringBytes ? d->ringBytes : 1);
  if (fill >= WaveRun.outThreshold) {
    MixEngineIdleRequest.store(1);
    return;
  }
  MonitorInputToOutput();
  if (d->emptyBuffers.load() != 0 && !EngineStopPending()) StopEngine(kStopPlayOverrun);
}

int OpenSoundFileMonitorOutput(int rate, int bits) {
  const int slot = SoundFileView.outputDevice >= 0 && SoundFileView.outputDevice < kWaveSlotCount ? SoundFileView.outputDevice : 0;
  // The record run's output buffers are the ones its wave headers take.
  SoundFileRun.bits = bits;
  SetupSoundFileDeviceBuffers((int)WaveRun.outFrames, (int)WaveRun.inFrames);
  WaveRun.masterOut = -1;
  if (Prefs.waveOutId[slot] < 0 || !WaveOutSlots[slot].ring) {
    char text[96];
    snprintf(text, sizeof text, "One Or More Outputs Are Assigned To InActive Out-Device %u ", (unsigned)slot + 1);
    ShowWarning(text, EngineMessageBox);
    return 1;
  }
  WaveOutSlots[slot].active = 1;
  if (OpenWaveOutDevice(rate, bits, slot) != 0) {
    CloseWaveOutDevice(slot);
    WaveOutSlots[slot].active = 0;
    return 1;
  }
  WaveRun.masterOut = slot;
  MonitorMeter = -1;
  MonitorOutputOpen.store(true);
  return 0;
}

void PrefillSoundFileMonitor(int meterSlot) {
  if (!MonitorOutputOpen.load()) return;
  MonitorMeter = meterSlot;
  MonitorRead = meterSlot >= 0 && meterSlot < kRecordMeterSlots ? RecordMeters[meterSlot].ringWrite.load() : 0;
  MonitorRingWrite = MonitorRingRead = 0;
  for (int i = 0; i < WaveRun.outHeaderCount && !EngineStopPending(); i++) MonitorInputToOutput();
}

void CloseSoundFileMonitorOutput() {
  if (!MonitorOutputOpen.exchange(false)) return;
  const int slot = Slot();
  if (slot >= 0 && slot < kWaveSlotCount) {
    CloseWaveOutDevice(slot);
    WaveOutSlots[slot].active = 0;
  }
  WaveRun.masterOut = -1;
  MonitorMeter = -1;
}

int StartSoundFilePlayback(int state) {
  SoundFileViewState& v = SoundFileView;
  if (!EngineAtRest()) return 1;
  if (!IsOpenStoredHandle(SoundFileInfo()->handle)) return 1;
  PendingEngineStopReason.store(kStopNone);
  if (state != kEngineSfPlay && v.markBegin >= v.markEnd) {
    ShowWarning("No Currently Marked SF Area!", EngineMessageBox);
    return 1;
  }
  const uint32_t length = v.length = SoundFileFrames();
  if (v.playStart >= length && state == kEngineSfPlay) {
    v.cursor = length;
    ShowCurrentTime(v.cursor, v.rate, 1, 1, 0);
    ShowSoundFileCursor();
    return 1;
  }
  int frames = Prefs.outputBufferSize > 1024 ? Prefs.outputBufferSize : 1024;
  SoundFileRun.bits = v.bits;
  SetupSoundFileDeviceBuffers(frames, Prefs.inputBufferSize > 0 ? Prefs.inputBufferSize : frames);
  InitStreamBuffers(SoundFileRun.blockFrames, SoundFileRun.outBytes, SoundFileRun.blockFrames, SoundFileRun.inBytes);
  const int slot = v.outputDevice >= 0 && v.outputDevice < kWaveSlotCount ? v.outputDevice : 0;
  for (int s = 0; s < kWaveSlotCount; s++) WaveOutSlots[s].active = WaveInSlots[s].active = 0;
  WaveRun.masterOut = slot;
  WaveRun.masterIn = -1;
  if (Prefs.waveOutId[slot] < 0 || !WaveOutSlots[slot].ring) {
    char text[96];
    snprintf(text, sizeof text, "One Or More Outputs Are Assigned To InActive Out-Device %u ", (unsigned)slot + 1);
    ShowWarning(text, EngineMessageBox);
    WaveRun.masterOut = -1;
    return 1;
  }
  WaveOutSlots[slot].active = 1;
  if (OpenWaveOutDevice((int)v.rate, v.bits, slot) != 0) {
    CloseWaveOutDevice(slot);
    WaveOutSlots[slot].active = 0;
    return 1;
  }
  // Marked-area play starts at the begin mark when the cursor is outside the area.
  uint32_t start = v.playStart;
  if (state != kEngineSfPlay && (start < v.markBegin || start >= v.markEnd)) start = v.markBegin;
  v.playStart = v.cursor = start;
  v.loopBegin = v.markBegin;
  v.loopEnd = v.markEnd;
  v.playFileEnd = length;
  v.playMarkEnd = v.markEnd;
  CurrentEngineState.store(state);
  PauseRamPreloadThread();
  PlayClock.playRate = v.rate;
  PlayClock.startPosition = start;
  PlayClock.loopAdjustment = 0;
  PlayClock.latency = 0;
  TransportPosition = start;
  SoundFileTimes.fileEnd = length;
  SoundFileTimes.playMarkEnd = v.markEnd;
  SoundFileTimes.loopStart = v.markBegin;
  SoundFileTimes.loopEnd = v.markEnd;
  SoundFileTimes.playRate = v.rate;
  SetupSoundFileReader(start, state == kEngineSfPlay ? length - start : v.markEnd - start);
  SoundFileReader.loopBegin = v.markBegin;
  SoundFileReader.loopEnd = v.markEnd;
  ResetSoundFileMeterReader(start);
  PrefillSoundFilePlayback();
  if (SoundFileReader.readFailed.exchange(0)) {
    // The file could not be read before the device started: nothing plays.
    CloseWaveOutDevice(slot);
    WaveOutSlots[slot].active = 0;
    CurrentEngineState.store(kEngineIdle);
    PendingEngineStopReason.store(kStopNone);
    ResumeRamPreloadThread();
    ShowWarning("Trouble Reading File!", EngineMessageBox);
    return 1;
  }
  SoundFileFixedCursorRun = state == kEngineSfPlay && Working.soundFileFixedScroll;
  if (SoundFileFixedCursorRun) {
    // The play cursor stands still and the waveform runs under it.
    ShowSoundFileCursor();
    DrawSoundFileRuler(1);
  } else {
    ShowCurrentTime(start, v.rate, 1, 1, 0);
    FollowSoundFileCursor();
  }
  PrimeWaveDevices(slot);
  EngineRunning = EngineRuns();
  if (!EngineRuns()) {
    SoundFileFixedCursorRun = false;
    StopWaveDevices(slot);
    CloseWaveOutDevice(slot);
    WaveOutSlots[slot].active = 0;
    CurrentEngineState.store(kEngineIdle);
    ResumeRamPreloadThread();
    return 1;
  }
  return 0;
}

void StopSoundFilePlayback() {
  const int slot = Slot();
  if (slot >= 0 && slot < kWaveSlotCount) {
    StopWaveDevices(slot);
    CloseWaveOutDevice(slot);
    WaveOutSlots[slot].active = 0;
  }
  EngineRunning = EngineRuns();
  SoundFileView.lastPlayPosition = SoundFileTimes.playPosition;
  SoundFileView.markDrag = 0;
  ResetSoundFileMeterDisplay();
  ShowCurrentTime(SoundFileView.cursor, SoundFileView.rate, 1, 1, 0);
  // A page turn of the play display that is not drawn yet (its deferred
  // redraw may have been dropped while the threads paused for the stop) is
  // drawn now: the flag would otherwise hold the next run's cursor follow.
  if (SoundFileTimes.pageRedrawPending) RedrawSoundFileWaveform(1);
  if (SoundFileFixedCursorRun.exchange(false)) {
    DrawSoundFileRuler(1);   // the time ruler again
    SoundFileView.drawnX = -1;
    PageSoundFileToCursor();
  } else {
    EraseSoundFilePlayCursor(-1);
    FollowSoundFileCursor();
  }
  if (SoundFileReader.readFailed.exchange(0)) ShowWarning("Trouble Reading File!", EngineMessageBox);
}
