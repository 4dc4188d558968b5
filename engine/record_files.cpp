// Record meter slots, record file names and opening the record files.
#include "engine/record_files.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "engine/engine_services.h"
#include "engine/multitrack_play.h"
#include "engine/record_meters.h"
#include "engine/track_chains.h"
#include "mixer/mixer_labels.h"
#include "session/edl_file_sections.h"
#include "session/session_format.h"
#include "session/session_services.h"
#include "session/wave_files.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/string_helpers.h"

// Keeps the table of meter slots and takes the armed ones from a path to open files standing at
// their append point. For a run, SetRecordEngineFormat puts the rate and bits into MtPlay,
// OpenRecordFiles reads them there to choose the format, PrepareRecordSlotsAt moves the files to
// their ends and empties the rings, and BeginTakeWriting lets the writer start. That order
// matters, as each step uses what the one before left in MtPlay or the slot. The loops over armed
// meters go through ActiveMeterSlots, and the path builders end in JoinRecordPath, which holds the
// MAX_PATH bound.
RecordMeterSlot RecordMeters[kRecordMeterSlots];
int32_t ActiveMeterSlots[kRecordMeterSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int32_t RecordInputLevels[25] = {320, 320, 320, 320, 320, 320, 320, 320, 320, 320, 320, 320, 320,
                                 320, 320, 320, 320, 320, 320, 320, 320, 320, 320, 320, 320};
int32_t RecordPacking = 2;
// Static storage starts as zeros, and 0 is a real track, source and device here. The constructor
// therefore sets these fields to -1 before main runs, so that an untouched slot reads as free.
static struct ClearedMeterSlots {
  ClearedMeterSlots() {
    for (RecordMeterSlot& m : RecordMeters) {
      m.track = m.sourceCode = m.sourceIndex = m.inputDevice = m.lastTakeRegion = m.takeAlignment = -1;
    }
  }
} clearedMeterSlots;
RecordTransportState RecordTransport = {kNoPosition, kNoPosition, {0}, {0}, 0, 0, 0};

static const char kTroubleAllocating[] = "Trouble Allocating Record Buffer!";
static const char kRecordNameTooLong[] = "Record File Name Is Too Long!\nShorten The Track Label Or The Record Path.";
static const char kRecordFormatInTheWay[] =
    "A Record File Of Another Format Or Rate Is In The Way!\nRename Or Move It, Or Change The Track Label.";

int ArmedMeterCount() {
  // Counting stops at the first negative entry, so the active list must have no gaps: a slot
  // placed after a -1 is not counted, opened or drawn.
  int n = 0;
  while (n < kRecordMeterSlots && ActiveMeterSlots[n] >= 0) n++;
  return n;
}

// Copies a + b + c into out when the whole fits MAX_PATH; else 1, out unchanged.
int JoinRecordPath(char* out, const char* a, const char* b, const char* c) {
  // The join is built in tmp, so out may be the same buffer as one of the parts. Room for the
  // terminating null is counted: with a MAX_PATH of 260, 259 characters fit and 260 are refused.
  size_t la = strlen(a), lb = strlen(b), lc = strlen(c);
  if (la + lb + lc >= MAX_PATH) return 1;
  char tmp[MAX_PATH];
  memcpy(tmp, a, la);
  memcpy(tmp + la, b, lb);
  memcpy(tmp + la + lb, c, lc + 1);
  strcpy(out, tmp);
  return 0;
}

// Where the extension of a path starts (its last "." after the last "\"), or the end.
size_t RecordPathExtensionAt(const char* path) {
  // A dot before the last backslash belongs to a folder: "C:\a.b\take" has its last dot at 4 and
  // its last backslash at 6, so the result is the length, 11.
  const char* dot = strrchr(path, '.');
  const char* slash = strrchr(path, '\\');
  if (!dot || (slash && dot < slash)) return strlen(path);
  return static_cast<size_t>(dot - path);
}

// The path must be shorter than MAX_PATH on entry, because its parts are copied into buffers of
// that size before any check. On success it is rewritten in place.
int AppendFormatToRecordFileName(char* path, SampleFormatCode code, uint32_t rate) {
  char stem[MAX_PATH], ext[MAX_PATH], suffix[64];
  size_t e = RecordPathExtensionAt(path);
  strcpy(ext, path + e);
  memcpy(stem, path, e);
  stem[e] = 0;
  // The search for "__" starts at the last backslash, so folder names are left alone:
  // "D:\x__y\take__a.wav" is cut to "D:\x__y\take" before the new suffix and ".wav" are joined on.
  const char* slash = strrchr(stem, '\\');
  char* old = strstr(slash ? const_cast<char*>(slash) : stem, "__");
  if (old) *old = 0;
  char name[16] = "";
  GetSampleFormatName(code, name, 1);
  snprintf(suffix, sizeof suffix, "%s_%u", name, rate);
  return JoinRecordPath(path, stem, suffix, ext);
}

// The new extension is the first letter of the old one followed by "pd", so "take.wav" gives
// "take.wpd". A path with no extension, or with a bare dot at its end, also returns 1.
int RecordPeakPath(const char* path, char* out) {
  size_t e = RecordPathExtensionAt(path);
  if (path[e] != '.' || !path[e + 1]) return 1;
  char stem[MAX_PATH], ext[4] = {path[e + 1], 'p', 'd', 0};
  memcpy(stem, path, e + 1);
  stem[e + 1] = 0;
  return JoinRecordPath(out, stem, ext, "");
}

int BuildTrackRecordPath(const char* baseName, const char* label, int track, char* out) {
  char part[64];
  // A label is cut to 23 characters. Without one the number is the zero-based track plus 1, so
  // track 0 gives "_Track01".
  if (label && label[0]) snprintf(part, sizeof part, "_%.23s", label);
  else snprintf(part, sizeof part, "_Track%02d", track + 1);
  SanitizeFileName(part + 1);
  return JoinRecordPath(out, baseName, part, ".wav");
}

// Buffers already present are kept. One that can't be allocated stays null after the warning, and
// the device capture and ComputeRecordMeterBlocks skip a slot whose ring is null.
void AllocateRecordBuffers(int slot) {
  RecordMeterSlot& m = RecordMeters[slot];
  if (!m.meterRing) m.meterRing = static_cast<uint8_t*>(malloc(kRecordMeterRingBytes));
  if (!m.ring) m.ring = static_cast<uint8_t*>(malloc(kRecordRingBytes));
  if (!m.meterRing || !m.ring) ShowWarning(kTroubleAllocating);
}

// The capture and meter code test these pointers once and then use them, so no thread may be
// working on the slot when they are freed.
void FreeRecordBuffers(int slot) {
  RecordMeterSlot& m = RecordMeters[slot];
  free(m.ring);
  free(m.meterRing);
  m.ring = m.meterRing = nullptr;
}

void CloseMeterRecordFiles(int slot) {
  RecordMeterSlot& m = RecordMeters[slot];
  if (m.wav) CloseHandle(m.wav);
  if (m.peak) CloseHandle(m.peak);
  // OpenRecordFiles skips a slot whose wav is set, so the handles must go back to null for the
  // next run to open the files again.
  m.wav = m.peak = nullptr;
}

void CloseRecordFiles() {
  for (int i = 0; i < ArmedMeterCount(); i++) CloseMeterRecordFiles(ActiveMeterSlots[i]);
}

// OPEN_ALWAYS keeps the contents of an existing file and creates a missing one, which is what
// appending needs. A failed open becomes null because the slots use null for closed.
static HANDLE OpenForRecord(const char* path) {
  HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

// Opens one meter's WAV file: 0 open, 1 failed, 2 a file of another format
// or rate is at the path (closed again).
static int OpenMeterWav(RecordMeterSlot& m, SampleFormatCode code, uint32_t rate) {
  HANDLE h = OpenForRecord(m.path);
  if (!h) return 1;
  WaveFileInfo info = {};
  info.handle = StoreHandle(h);
  size_t n = strlen(m.path) < sizeof info.path - 1 ? strlen(m.path) : sizeof info.path - 1;
  memcpy(info.path, m.path, n);
  ParseWaveFileHeader(&info);
  if (info.dataOffset < 0) { CloseHandle(h); return 1; }
  // A data offset of 0 after the parse is taken as a file with no header yet, such as one just
  // created, and the run's format is written into it. A negative offset counts as a failure.
  if (info.dataOffset == 0) {
    info.formatCode = code;
    info.sampleRate = rate;
    if (WriteWaveHeader(&info) != 0) { CloseHandle(h); return 1; }
  } else if (info.formatCode != code || info.sampleRate != rate) {
    CloseHandle(h);
    return 2;
  }
  const SampleFormatLayout* f = GetSampleFormatLayout(code);
  // The slot is filled in after the checks have passed, so a refused file leaves wav null.
  m.wav = h;
  m.formatCode = code;
  m.dataOffset = static_cast<uint32_t>(info.dataOffset);
  m.bytesPerFrame = f->frameBytes;
  // The division drops an incomplete last frame: 6,004 data bytes at 6 per frame count as 1,000
  // frames, and the next take starts over the 4 bytes left.
  m.framesInFile = info.dataBytes / m.bytesPerFrame;
  return 0;
}

void SetRecordEngineFormat() {
  const bool sf = SoundFileRecordMode();
  MtPlay.engineRate = sf ? SoundFileRecordRate : SessionSampleRate;
  MtPlay.engineBits = sf ? SoundFileRecordBits : Working.sessionBits;
}

// Meters whose WAV file is already open are skipped. On a failure the current meter's files are
// closed, while those opened earlier in the loop stay open until CloseRecordFiles.
int OpenRecordFiles() {
  const uint32_t rate = MtPlay.engineRate;
  const int bits = MtPlay.engineBits;
  for (int i = 0; i < ArmedMeterCount(); i++) {
    RecordMeterSlot& m = RecordMeters[ActiveMeterSlots[i]];
    if (m.wav) continue;
    // This comes before the format code, which depends on it.
    m.mono = IsMonoSource(m.sourceCode) ? 1 : 0;
    SampleFormatCode code = GetSampleFormatCode(bits, m.mono, RecordPacking);
    const char* message = kTroubleCreatingText;
    int r = OpenMeterWav(m, code, rate);
    if (r == 2) {
      // One rename to the format-suffixed name; a file of another format
      // there too is left alone and the run refused.
      char renamed[MAX_PATH];
      strcpy(renamed, m.path);
      if (AppendFormatToRecordFileName(renamed, code, rate) != 0) {
        message = kRecordNameTooLong;
      } else {
        strcpy(m.path, renamed);
        r = OpenMeterWav(m, code, rate);
        if (r == 2) message = kRecordFormatInTheWay;
      }
      if (r == 0) message = nullptr;
    }
    char peakPath[MAX_PATH];
    if (r == 0) {
      // A peak path that can't be built leaves peak null, so it ends in the same failure as a file
      // that won't open.
      if (RecordPeakPath(m.path, peakPath) == 0) m.peak = OpenForRecord(peakPath);
      if (!m.peak) r = 1;
    }
    if (r != 0) {
      CloseMeterRecordFiles(ActiveMeterSlots[i]);
      ShowWarning(message ? message : kTroubleCreatingText);
      return 1;
    }
  }
  return 0;
}

// Continues the peak blocks of a file holding framesInFile frames, at the
// PeakData file's end.
void ContinuePeaks(RecordMeterSlot& m) {
  SetFilePointer(m.peak, 0, nullptr, FILE_END);
  // The started block is completed first. With a span of 256, for example, 1,000 frames leave 232
  // in the last block and 24 to go; an exact multiple gives a whole span, not 0.
  m.peaks.framesToGo = kPeakFrameSpan - m.framesInFile % kPeakFrameSpan;
  m.peaks.max1 = m.peaks.max2 = 0;
  m.peaks.formatCode = m.formatCode;
  m.peaks.file = m.peak;
  m.peaks.bytes = 0;
}

void PrepareRecordSlotsAt(SamplePosition start) {
  RecordTransport.punchIn = RecordTransport.punchOut = kNoPosition;
  RecordTransport.punchedIn = 0;
  RecordTransport.metersAtPunchOut = 0;
  RecordTransport.autoPunchedOut = 0;
  StartConsoleInputReads();
  for (int i = 0; i < ArmedMeterCount(); i++) {
    RecordMeterSlot& m = RecordMeters[ActiveMeterSlots[i]];
    m.position = start;
    m.writeState = 0;
    m.takeAlignment = -1;
    // Equal offsets mean an empty ring, so setting both to 0 discards what an earlier run left
    // there.
    m.ringWrite = 0;
    m.ringRead = 0;
    if (m.wav) {
      LONG high = 0;
      // The product is taken in 64 bits because it can pass 4 GB: 800,000,000 frames of 6 bytes
      // are 4,800,000,000, which is 1 in the high half and 505,032,704 in the low one, before the
      // data offset is added.
      uint64_t at = m.dataOffset + uint64_t(m.framesInFile) * m.bytesPerFrame;
      high = static_cast<LONG>(at >> 32);
      SetFilePointer(m.wav, static_cast<LONG>(at & 0xFFFFFFFFu), &high, FILE_BEGIN);
      ContinuePeaks(m);
    }
  }
  // This puts the meters' own read offset at 0 as well. Out of step with ringWrite, they would
  // measure old ring contents as new input.
  ResetRecordMeters(start);
}

void BeginTakeWriting() {
  for (int i = 0; i < ArmedMeterCount(); i++) {
    RecordMeterSlot& m = RecordMeters[ActiveMeterSlots[i]];
    // The alignment is cleared before writeState lets the writer thread go, so the writer can't
    // start on the value of the last take.
    m.takeAlignment = -1;
    m.writeState = 1;
  }
  RecordTransport.punchedIn = 1;
  RecordTransport.retakeAvailable = 1;
}

