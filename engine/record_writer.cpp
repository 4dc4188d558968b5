// The record writer: the record rings to the record WAV and PeakData files
// from the punch-in to the punch-out (DiskIoThread, every millisecond in
// REC and SRP; the user-interface thread at a stop), and the completion of
// each take into a Region and an MT entry on the meter's track.
#include <cstring>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/record_files.h"
#include "engine/record_transport.h"
#include "engine/track_streams.h"
#include "engine/run_setup.h"
#include "engine/soundfile_play.h"
#include "engine/track_chains.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_labels.h"
#include "plugins/plugin_services.h"
#include "session/time_displays.h"
#include "session/region_table.h"
#include "session/sample_position.h"
#include "session/sound_file_table.h"
#include "session/wave_files.h"
#include "shell/critical_sections.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"

constexpr UINT kArrowCursorMessage = 1034;

// One conversion buffer for every meter: the writer runs on one thread at a time.
static uint8_t ConvertBuffer[kRecordConvertBytes];

static bool WriteAll(HANDLE file, const void* data, uint32_t bytes) {
  DWORD wrote = 0;
  return WriteFile(file, data, bytes, &wrote, nullptr) && wrote == bytes;
}

int WriteRecordPeaks(int slot, const uint8_t* data, uint32_t bytes, int final) {
  RecordMeterSlot& m = RecordMeters[slot];
  if (AccumulatePeaksInto(m.peaks, data, bytes, final) != 0) {
    RaiseEngineStop(kStopDiskWrite);
    return -1;
  }
  return static_cast<int>(bytes);
}

// A ring sample past what a 24-bit word holds (an input level above 0 dB,
// a channel strip with gain) is clipped, never wrapped to the other sign.
constexpr int32_t kRecordSampleLowest = -kAudioFullScale - 1;
static int32_t ClipRingSample(int32_t v) {
  return v > kAudioFullScale ? kAudioFullScale : v < kRecordSampleLowest ? kRecordSampleLowest : v;
}

// Converts ring samples (24-bit scale in 32 bits) into the record file's
// layout; the stored bytes, or 0 for a format the writer does not know.
static uint32_t ConvertRingSamples(SampleFormatCode code, const uint8_t* data, uint32_t bytes, uint8_t* out) {
  const uint32_t samples = bytes / 4;
  const int32_t* in = reinterpret_cast<const int32_t*>(data);
  switch (code) {
    case 3: case 4:
      for (uint32_t i = 0; i < samples; i++) WriteLe16(out + 2 * i, static_cast<uint32_t>(ClipRingSample(in[i]) >> 8));
      return samples * 2;
    case 5: case 6: case 7: case 8:
      for (uint32_t i = 0; i < samples; i++) {
        const uint32_t v = static_cast<uint32_t>(ClipRingSample(in[i]));
        out[3 * i] = uint8_t(v);
        out[3 * i + 1] = uint8_t(v >> 8);
        out[3 * i + 2] = uint8_t(v >> 16);
      }
      return samples * 3;
    case 9: case 10: case 11: case 12:
      for (uint32_t i = 0; i < samples; i++) WriteLe32(out + 4 * i, static_cast<uint32_t>(ClipRingSample(in[i])));
      return samples * 4;
    default:
      return 0;
  }
}

// The PeakData is taken from the samples as stored, so that it is what a
// rebuild from the WAV file gives (16 bits: the peak of the stored samples,
// not of the ring's 24-bit values shifted down).
int WriteRecordAudio(int slot, const uint8_t* data, uint32_t bytes, int final) {
  RecordMeterSlot& m = RecordMeters[slot];
  uint32_t stored = ConvertRingSamples(m.formatCode, data, bytes, ConvertBuffer);
  if (bytes > 0 && stored == 0) { RaiseEngineStop(kStopDiskWrite); return -1; }
  if (WriteRecordPeaks(slot, ConvertBuffer, stored, final) < 0) return -1;
  if (stored && !WriteAll(m.wav, ConvertBuffer, stored)) { RaiseEngineStop(kStopDiskWrite); return -1; }
  return static_cast<int>(stored);
}

// Writes bytes of the ring from offset, wrapping, in pieces the conversion
// buffer holds. 0, or -1 after a failed write.
static int WriteRingSpan(int slot, uint32_t offset, uint32_t bytes, int final) {
  RecordMeterSlot& m = RecordMeters[slot];
  while (bytes > 0) {
    uint32_t piece = kRecordRingBytes - offset;
    if (piece > bytes) piece = bytes;
    if (piece > kRecordConvertBytes) piece = kRecordConvertBytes;
    if (WriteRecordAudio(slot, m.ring + offset, piece, final && piece == bytes) < 0) return -1;
    offset = (offset + piece) % kRecordRingBytes;
    bytes -= piece;
  }
  return 0;
}

// Moves a meter back by frames, within what its ring still holds, so that
// the writer starts at the punch-in. Each meter backs up by its own distance
// past the punch-in: meters on different input devices stand at different
// positions when the late punch is noticed.
static void BackUpToPunchIn(RecordMeterSlot& m, uint32_t frames) {
  const uint32_t rf = m.mono ? 4 : 8;
  const uint32_t waiting = RingDistance(m.ringWrite.load(), m.ringRead.load(), kRecordRingBytes);
  const uint32_t held = (kRecordRingBytes - waiting) / rf - 1;
  const uint32_t back = frames < held ? frames : held;
  m.position -= back;
  m.ringRead = (m.ringRead.load() + kRecordRingBytes - back * rf) % kRecordRingBytes;
}

// The frames waiting in a meter's ring: 0 nothing to write (discarded), 1
// write them, 2 leave them for a later flush. On the way the take's
// alignment is set the first time the meter's data reaches the punch-in; at
// a late punch the meter backs up first. Frames before the punch-in are not
// part of the take, at a stop as well.
static int ClassifyWaiting(RecordMeterSlot& m, int final, uint32_t* f, uint32_t* k, bool* last) {
  const uint32_t rf = m.mono ? 4 : 8;
  for (;;) {
    *k = RingDistance(m.ringWrite.load(), m.ringRead.load(), kRecordRingBytes) / rf;
    *f = *k * rf;
    const int state = m.writeState.load();
    if (final ? state == 0 : !RecordTransport.punchedIn.load() || state != 1) return 0;
    if (*f == 0) return final ? 1 : 2;
    const SamplePosition p = m.position, in = RecordTransport.punchIn;
    if (m.takeAlignment < 0) {
      if (p + *k < in) return 0;
      if (in < p) {
        BackUpToPunchIn(m, p - in);
        m.takeAlignment = 0;
        continue;
      }
      m.takeAlignment = static_cast<int32_t>(in - p);
    }
    if (final) return 1;
    if (p < RecordTransport.punchOut) return *f < kRecordWriteThreshold ? 2 : 1;
    RecordTransport.metersAtPunchOut++;
    m.writeState = 2;
    *last = true;
    return 1;
  }
}

void FlushRecordRings(int only, int final) {
  const int armed = ArmedMeterCount();
  const uint32_t atPunchOut = RecordTransport.metersAtPunchOut.load();
  bool completed = false;
  for (int i = 0; i < armed; i++) {
    const int s = ActiveMeterSlots[i];
    if (only >= 0 && s != only) continue;
    RecordMeterSlot& m = RecordMeters[s];
    if (!m.ring) continue;
    uint32_t f = 0, k = 0;
    bool last = final != 0;
    const int what = ClassifyWaiting(m, final, &f, &k, &last);
    if (what == 2) f = k = 0;
    if (what == 1 && f > 0 && WriteRingSpan(s, m.ringRead.load(), f, last) < 0) return;
    if (what == 1 && f == 0 && last) WriteRecordPeaks(s, nullptr, 0, 1);
    m.ringRead = (m.ringRead.load() + f) % kRecordRingBytes;
    m.position += k;
    if (!final && !completed && armed > 0 && atPunchOut >= static_cast<uint32_t>(armed) && m.writeState.load() == 2) {
      CompleteTake(s);
      completed = true;
    }
  }
}

// The take of a record file the SoundFile view shows, kept for the
// user-interface thread: the disk thread completes takes while SRP plays on,
// the view is opened and marked where its window lives.
namespace {
struct SoundFileViewTake {
  std::atomic<int32_t> pending;
  char path[MAX_PATH];
  uint32_t start, frames;
} ViewTake;
}  // namespace

static void KeepTakeForSoundFileView(const char* path, uint32_t start, uint32_t frames) {
  lstrcpynA(ViewTake.path, path, MAX_PATH);
  ViewTake.start = start;
  ViewTake.frames = frames;
  ViewTake.pending = 1;
}

void ShowTakeInSoundFileView(const char* path, uint32_t start, uint32_t end) {
  if (OpenSoundFileQuiet(path) != 0) return;
  SoundFileViewState& v = SoundFileView;
  v.length = SoundFileFrames();
  v.markBegin = start < v.length ? start : v.length;
  v.markEnd = end < v.length ? end : v.length;
  if (v.markEnd < v.markBegin) v.markEnd = v.markBegin;
  v.cursor = v.playStart = v.markBegin;
  v.redrawPending = 1;
  ShowSoundFileCursor();
  ShowCurrentTime(v.cursor, v.rate, 1, 1, 0);
}

void ShowRecordedTakeInSoundFileView() {
  if (!ViewTake.pending.exchange(0)) return;
  char path[MAX_PATH];
  lstrcpynA(path, ViewTake.path, MAX_PATH);
  ShowTakeInSoundFileView(path, ViewTake.start, ViewTake.start + ViewTake.frames);
}

// The RIFF and data lengths of a record file from its size (the data chunk
// is the file's last).
static void SetRecordHeaderLengths(RecordMeterSlot& m, uint32_t size) {
  uint8_t v[4];
  WriteLe32(v, size - 8);
  SetFilePointer(m.wav, 4, nullptr, FILE_BEGIN);
  WriteAll(m.wav, v, 4);
  WriteLe32(v, size - m.dataOffset);
  SetFilePointer(m.wav, static_cast<LONG>(m.dataOffset - 4), nullptr, FILE_BEGIN);
  WriteAll(m.wav, v, 4);
  SetFilePointer(m.wav, 0, nullptr, FILE_END);
}

// The frames a take's audio trails its timeline position by: the run
// latency (one engine block more under ASIO when the first buffer is not
// preloaded: the outputs start a block late), and for a meter on an input
// device the loop-back adjustment and, when the console taps a channel, the
// blocks its pre-filled outputs hold.
static uint32_t TakeLatency(const RecordMeterSlot& m) {
  uint32_t l = EngineRunSizes.latencyFrames;
  if (Prefs.asioDriver && Prefs.asioSkipFirstPreload) l += EngineRunSizes.engineFrames;
  if (m.inputDevice >= 0) {
    if (IsChannelSource(m.sourceCode))
      l += (EngineRunSizes.engineFrames + EngineRunSizes.inputFrames) * static_cast<uint32_t>(WaveRun.outHeaderCount);
    l += static_cast<uint32_t>(Prefs.loopbackLatency > 0 ? Prefs.loopbackLatency : 0);
  }
  return l;
}

void CompleteTake(int slot) {
  RecordMeterSlot& m = RecordMeters[slot];
  if (m.writeState.load() == 0) return;
  m.writeState = 0;
  WriteRecordPeaks(slot, nullptr, 0, 1);
  SetEndOfFile(m.wav);
  SetEndOfFile(m.peak);
  uint32_t size = SetFilePointer(m.wav, 0, nullptr, FILE_CURRENT);
  SetRecordHeaderLengths(m, size);
  RereadSoundFileHeader(m.path);
  const SamplePosition in = RecordTransport.punchIn;
  uint32_t takeStart = m.framesInFile, b = 0;
  if (m.track >= 0) {
    const uint32_t l = TakeLatency(m);
    const int32_t align = m.takeAlignment < 0 ? 0 : m.takeAlignment;
    const uint32_t offset = static_cast<uint32_t>(align) + (m.inputDevice >= 0 ? l : 0);
    SamplePosition end = RecordTransport.punchOut != kNoPosition ? RecordTransport.punchOut : m.position;
    b = end > in ? end - in : 0;
    if (b >= l && !RecordTransport.autoPunchedOut) b -= l;
    if (MultiTakeLoop.active && EngineStopPending()) b = 0;
    takeStart = m.framesInFile + offset;
    // Never past the audio the file holds.
    const uint32_t held = (size - m.dataOffset) / m.bytesPerFrame;
    if (takeStart > held) takeStart = held;
    if (takeStart + b > held) b = held - takeStart;
    char name[128];
    TakeRegionName(m.track, m.path, name, sizeof name);
    int region = -1;
    if (b > 0 && AddRegion(m.path, name[0] ? name : nullptr, takeStart, takeStart + b, static_cast<int32_t>(in),
                           &region) == 0) {
      BeginMtRedrawHold();
      // With the Region audio in RAM the refill must not read the track's
      // entries while the take goes in, and rebuilds its stream afterwards.
      const bool inRam = Working.regionAudioInRam != 0;
      if (inRam) EnterLock(SourceRefillLock);
      int row = FindMtRowOfTrack(m.track);
      ClearMtRange(-1, row, in, in + b, 0);
      AddMtEntry(-1, row, in, region, 0, 0, 0, -1, -1, -1, -1, -1, 1);
      if (Prefs.autoRecordSoftEdgeMs > 0) ApplyAutoRecordSoftEdges(row, in, Prefs.autoRecordSoftEdgeMs);
      RecordTransport.lastTakeEnd = in + b;
      if (inRam) {
        if (CurrentEngineState.load() != kEngineIdle && m.track < kInputTracks) TrackStreams[m.track].relocateRequest = 1;
        LeaveLock(SourceRefillLock);
      }
      if (row >= 0 && row < kMtRowCount) MtDirtyRows[row] = 1;
      EndMtRedrawHold();
      m.lastTakeStart = in;
      m.lastTakeRegion = region;
    }
  }
  m.lastTakeFileStart = takeStart;
  m.framesInFile = (size - m.dataOffset) / m.bytesPerFrame;
  m.takeAlignment = -1;
  ContinuePeaks(m);
  if (m.track >= 0 && lstrcmpiA(SoundFileView.path, m.path) == 0) KeepTakeForSoundFileView(m.path, takeStart, b);
  for (int i = 0; i < ArmedMeterCount(); i++)
    if (RecordMeters[ActiveMeterSlots[i]].writeState.load() != 0) return;
  RecordTransport.punchedIn = 0;
  RecordTransport.metersAtPunchOut = 0;
  const SamplePosition out = RecordTransport.punchOut;
  RecordTransport.punchIn = RecordTransport.punchOut = kNoPosition;
  PunchOutPending = false;
  NotifyMidiModuleRecordStop(out);
  RedrawMtEntries(-2, 1);
  if (Shell.mainWindow) PostMessageA(Shell.mainWindow, kArrowCursorMessage, 0, 0);
  if (MultiTakeLoop.active && !EngineStopPending()) {
    PendingFollowUpAction = kFollowNextTake;
    RaiseEngineStop(kStopNextTake);
  }
}

void CompleteAllTakes() {
  if (RecordTransport.punchOut == kNoPosition) {
    SamplePosition least = kNoPosition;
    for (int i = 0; i < ArmedMeterCount(); i++) {
      const RecordMeterSlot& m = RecordMeters[ActiveMeterSlots[i]];
      if (m.writeState.load() != 0 && m.position < least) least = m.position;
    }
    RecordTransport.punchOut = least;
  }
  for (int i = 0; i < ArmedMeterCount(); i++) CompleteTake(ActiveMeterSlots[i]);
}
