// The SoundFile view's small tools: the sample info window, the record
// switch and pencil edit. User-interface thread, engine idle (the feeder,
// which shares the reader, is not running).
//
// Pencil edit writes single samples straight into the open sound file and
// rebuilds the PeakData frame of the 256-frame block it lies in from the
// file as it now reads back, so that the waveform and the PeakData always
// show what the file holds. Every write and read is checked: a failure ends
// the edit with a warning, and the handles go back to read-only.
#include <algorithm>
#include <cstring>
#include "editing/editing_services.h"
#include "editing/soundfile_view.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/record_files.h"
#include "engine/soundfile_play.h"
#include "session/edl_tables.h"
#include "session/peak_data.h"
#include "session/region_table.h"
#include "session/session_records.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"

namespace {

constexpr char kOpenForWriteTrouble[] = "Trouble Opening File For Write Operation!";
constexpr char kPencilWriteTrouble[] = "Trouble Writing File!";
constexpr char kPencilReadTrouble[] = "Trouble Reading File!";

uint8_t PeakBlock[kPeakFrameSpan * 8];

HANDLE Open(const char* path, bool write) {
  return CreateFileA(path, GENERIC_READ | (write ? GENERIC_WRITE : 0), FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void CloseStored(StoredHandle* h) {
  if (IsOpenStoredHandle(*h)) CloseHandle(HandleFromStored(*h));
  *h = kMissing;
}

// Both files closed and opened again, for writing or for reading only.
// False when either open failed (then neither is open for writing).
bool Reopen(bool write) {
  SoundFileViewState& v = SoundFileView;
  WaveFileInfo* f = SoundFileInfo();
  StoredHandle peak = (StoredHandle)v.peakHandle;
  CloseStored(&f->handle);
  CloseStored(&peak);
  v.peakHandle = 0;
  HANDLE s = Open(f->path, write), p = Open(v.peakPath, write);
  if (s == INVALID_HANDLE_VALUE || p == INVALID_HANDLE_VALUE) {
    if (s != INVALID_HANDLE_VALUE) CloseHandle(s);
    if (p != INVALID_HANDLE_VALUE) CloseHandle(p);
    if (write) Reopen(false);
    return false;
  }
  f->handle = StoreHandle(s);
  v.peakHandle = (uint32_t)StoreHandle(p);
  return true;
}

bool Seek(HANDLE h, uint64_t at) {
  LONG high = (LONG)(at >> 32);
  DWORD low = SetFilePointer(h, (LONG)(uint32_t)at, &high, FILE_BEGIN);
  return !(low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
}

bool WriteAll(HANDLE h, uint64_t at, const void* data, DWORD bytes) {
  DWORD done = 0;
  return Seek(h, at) && WriteFile(h, data, bytes, &done, nullptr) && done == bytes;
}

// The stored form of a 24-bit-scale value in the file's layout; 0 bytes for a layout pencil cannot write.
int StoreSample(int code, int32_t value, uint8_t* out) {
  if (code == 3 || code == 4) {
    int16_t s = (int16_t)(value >> 8);
    out[0] = (uint8_t)s;
    out[1] = (uint8_t)(s >> 8);
    return 2;
  }
  if (code >= 5 && code <= 8) {
    out[0] = (uint8_t)value;
    out[1] = (uint8_t)(value >> 8);
    out[2] = (uint8_t)(value >> 16);
    return 3;
  }
  if (code >= 9 && code <= 12) {
    for (int k = 0; k < 4; k++) out[k] = (uint8_t)((uint32_t)value >> (8 * k));
    return 4;
  }
  return 0;
}

void FailPencil(const char* text) {
  SoundFileView.pencil = 0;
  Reopen(false);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  ShowWarning(text);
  RedrawSoundFileWaveform(1);
}

// Rebuilds the PeakData frame of the block holding frame from the file as it now reads.
bool RebuildPeakFrame(uint32_t frame, const char** problem) {
  SoundFileViewState& v = SoundFileView;
  const WaveFileInfo* f = SoundFileInfo();
  const uint32_t b = frame / kPeakFrameSpan, bpf = (uint32_t)f->bytesPerFrame;
  HANDLE sound = HandleFromStored(f->handle), peak = HandleFromStored((StoredHandle)v.peakHandle);
  uint64_t blockStart = (uint64_t)b * kPeakFrameSpan * bpf;
  uint64_t left = f->dataBytes > blockStart ? f->dataBytes - blockStart : 0;
  DWORD want = (DWORD)std::min<uint64_t>(left, (uint64_t)kPeakFrameSpan * bpf), got = 0;
  if (!Seek(sound, (uint64_t)f->dataOffset + blockStart) || !ReadFile(sound, PeakBlock, want, &got, nullptr) || got != want) {
    *problem = kPencilReadTrouble;
    return false;
  }
  SetupPeakSlot(0, f->formatCode, peak, 0);
  if (!Seek(peak, (uint64_t)b * bpf) || AccumulatePeaks(0, PeakBlock, got, 1) != 0) {
    *problem = kPencilWriteTrouble;
    return false;
  }
  return true;
}

int PencilLane(const SoundFileLanes& l) { return SoundFileView.pencilChannel == 1 && l.lanes == 2 ? 1 : 0; }

}  // namespace

void BeginSoundFilePencil() {
  SoundFileViewState& v = SoundFileView;
  if (!v.pixelsPerSample || CurrentEngineState.load() != kEngineIdle || !IsOpenStoredHandle(SoundFileInfo()->handle)) return;
  if (!StoredFrameBytes(SoundFileInfo()->formatCode)) return;
  if (!Reopen(true)) {
    ShowWarning(kOpenForWriteTrouble);
    return;
  }
  v.pencil = 1;
  if (Shell.cursors[kCursorSampleEdit]) SetCursor(Shell.cursors[kCursorSampleEdit]);
  SoundFileLanes l = ComputeSoundFileLanes();
  v.pencilChannel = l.lanes == 2 && SoundFileMouse.y >= l.separator ? 1 : 0;
  // The sample under the cursor, read back from the file.
  SetupSoundFileReader(v.cursor, 1);
  SoundFileReader.writeOffset = SoundFileReader.readOffset = 0;
  int32_t frame[2] = {0, 0};
  const WaveFileInfo* f = SoundFileInfo();
  uint8_t raw[8];
  DWORD got = 0;
  HANDLE h = HandleFromStored(f->handle);
  if (!Seek(h, (uint64_t)f->dataOffset + (uint64_t)v.cursor * (uint32_t)f->bytesPerFrame) ||
      !ReadFile(h, raw, (DWORD)f->bytesPerFrame, &got, nullptr)) {
    FailPencil(kPencilReadTrouble);
    return;
  }
  if (got == (DWORD)f->bytesPerFrame) ConvertStoredFrames(f->formatCode, raw, frame, 1);
  const int lane = PencilLane(l);
  int y = l.centre[lane] + v.verticalOffset - frame[lane] / l.divisor;
  if (y < l.top[lane] || y >= l.bottom[lane]) {
    v.verticalOffset += l.centre[lane] - y;
    y = l.centre[lane];
    RedrawSoundFileWaveform(1);
  }
  POINT p = {SoundFileFrameToX(v.cursor), y};
  if (Views.soundFile && ClientToScreen(Views.soundFile, &p)) SetCursorPos(p.x, p.y);
}

void WriteSoundFilePencilSample() {
  SoundFileViewState& v = SoundFileView;
  if (!v.pencil) return;
  const WaveFileInfo* f = SoundFileInfo();
  SoundFileLanes l = ComputeSoundFileLanes();
  const int lane = PencilLane(l);
  int64_t value = (int64_t)(l.centre[lane] + v.verticalOffset - SoundFileMouse.y) * l.divisor;
  value = std::max<int64_t>(-0x7FFFFF, std::min<int64_t>(0x7FFFFF, value));
  uint8_t bytes[4];
  int n = StoreSample(f->formatCode, (int32_t)value, bytes);
  if (!n || v.cursor >= SoundFileFrames()) return;
  uint64_t at = (uint64_t)f->dataOffset + (uint64_t)v.cursor * (uint32_t)f->bytesPerFrame +
                (lane == 1 ? (uint32_t)f->bytesPerFrame / 2 : 0);
  HANDLE h = HandleFromStored(f->handle);
  uint8_t old[4];
  DWORD got = 0;
  if (!Seek(h, at) || !ReadFile(h, old, (DWORD)n, &got, nullptr) || got != (DWORD)n) {
    FailPencil(kPencilReadTrouble);
    return;
  }
  if (!WriteAll(h, at, bytes, (DWORD)n)) {
    FailPencil(kPencilWriteTrouble);
    return;
  }
  const char* problem = nullptr;
  if (!RebuildPeakFrame(v.cursor, &problem)) {
    // The PeakData could not follow: the sample goes back, so both still agree.
    WriteAll(h, at, old, (DWORD)n);
    FailPencil(problem);
    return;
  }
  EraseSoundFilePlayCursor(-1);
  RedrawSoundFileWaveform(1);
  DrawSoundFilePlayCursor(SoundFileFrameToX(v.cursor));
}

void EndSoundFilePencil() {
  SoundFileViewState& v = SoundFileView;
  if (!v.pencil) return;
  v.pencil = 0;
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  if (!Reopen(false)) ShowWarning(kPencilReadTrouble);
  char path[MAX_PATH];
  strcpy(path, v.path);
  FreeRamOfRegionsOfSoundFile(path);
  RedrawMtEntries(-1, 1);
}

// The record switch: disarms SoundFile recording, or arms it (Shift first
// resets the record input levels, Ctrl arms from the record template) when no
// track is armed, so that one run records one target; not during a run.
void ToggleSoundFileRecordArm() {
  if (CurrentEngineState.load() != kEngineIdle) return;
  if (SoundFileRecordMode()) {
    DisarmRecordTrack(-2);
  } else if (ArmedMeterCount() == 0) {
    if (IsKeyDown(VK_SHIFT)) ResetRecordInputLevels();
    if (IsKeyDown(VK_CONTROL)) ArmTrackFromTemplate(-2);
    else ArmRecordTrack(-2, -1, -1);
  }
  if (Views.soundFile) InvalidateRect(Views.soundFile, nullptr, FALSE);
}
