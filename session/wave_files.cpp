// WAV header reading and writing (see wave_files.h). User-interface thread.
//
// Header written by the program (44 bytes, little-endian):
//   0  4  "RIFF"
//   4  4  RIFF length: 36 when written; file size - 8 after UpdateWaveHeader
//   8  4  "WAVE"
//  12  4  "fmt "
//  16  4  16
//  20  2  1 (PCM)
//  22  2  channels
//  24  4  sample rate
//  28  4  sample rate x block align
//  32  2  block align (bytes per frame)
//  34  2  bits per sample (20 and 24 also for the unpacked codes)
//  36  4  "data"
//  40  4  data length: 0 when written; file size - 44 after UpdateWaveHeader
//
// The reader is tolerant: it looks for "fmt" and then "data" byte by byte
// within a shared budget, ignoring the fmt chunk's own length. Everything
// it takes from the file is checked against the bytes actually read.
#include "session/wave_files.h"
#include <cstring>
#include "session/edl_tables.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"

static const SampleFormatLayout kFormats[12] = {
    {8, 2, 1, 2, "__8_Stereo", "8 Bit Stereo"},
    {8, 1, 1, 1, "__8_Mono", "8 Bit Mono"},
    {16, 2, 2, 4, "__16_Stereo", "16 Bit Stereo"},
    {16, 1, 2, 2, "__16_Mono", "16 Bit Mono"},
    {20, 2, 3, 6, "__20P_Stereo", "20 Bit P Stereo"},
    {20, 1, 3, 3, "__20P_Mono", "20 Bit P Mono"},
    {24, 2, 3, 6, "__24P_Stereo", "24 Bit P Stereo"},
    {24, 1, 3, 3, "__24P_Mono", "24 Bit P Mono"},
    {20, 2, 4, 8, "__20U_Stereo", "20 Bit U Stereo"},
    {20, 1, 4, 4, "__20U_Mono", "20 Bit U Mono"},
    {24, 2, 4, 8, "__24U_Stereo", "24 Bit U Stereo"},
    {24, 1, 4, 4, "__24U_Mono", "24 Bit U Mono"},
};

const SampleFormatLayout* GetSampleFormatLayout(SampleFormatCode code) {
  return code >= 1 && code <= 12 ? &kFormats[code - 1] : nullptr;
}

const SampleFormatLayout* GetPlayableSampleFormat(SampleFormatCode code) {
  const SampleFormatLayout* format = GetSampleFormatLayout(code);
  return format && format->bits > 8 ? format : nullptr;
}

uint8_t* SessionWorkBuffer() { return static_cast<uint8_t*>(Shell.largeWorkBuffers[0]); }

int GetFileSize64(HANDLE file, uint32_t* low, uint32_t* high) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return 1;
  *low = static_cast<uint32_t>(size.QuadPart);
  *high = static_cast<uint32_t>(size.QuadPart >> 32);
  return 0;
}

int SeekFileStart(HANDLE file) {
  LARGE_INTEGER zero = {};
  return SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) ? 0 : 1;
}

int SeekFileEnd(HANDLE file, uint32_t* sizeLow) {
  LARGE_INTEGER zero = {}, at;
  if (!SetFilePointerEx(file, zero, &at, FILE_END)) return 1;
  if (sizeLow) *sizeLow = static_cast<uint32_t>(at.QuadPart);
  return 0;
}

void ParseWaveFileHeader(WaveFileInfo* info) {
  if (info->handle == kMissing || !IsOpenStoredHandle(info->handle)) { info->dataOffset = -1; return; }
  HANDLE file = HandleFromStored(info->handle);
  uint8_t* buf = SessionWorkBuffer();
  if (!buf) { info->dataOffset = -1; return; }
  memset(buf, 0, kWaveParseBytes);
  DWORD got = 0;
  if (SeekFileStart(file) || !ReadFile(file, buf, kWaveParseBytes, &got, nullptr)) { info->dataOffset = -1; return; }
  if (got < 12 || memcmp(buf, "RIFF", 4) != 0 || memcmp(buf + 8, "WAVE", 4) != 0) { info->dataOffset = 0; return; }

  // "fmt" (the fourth byte is not examined), then the PCM fields after the
  // tag and chunk length; the fields must lie inside what was read.
  uint32_t budget = kWaveScanBudget, p = 12;
  for (;; p++, budget--) {
    if (budget == 0) { info->dataOffset = -1; return; }
    if (buf[p] == 'f' && buf[p + 1] == 'm' && buf[p + 2] == 't') break;
  }
  if (budget < 24 || p + 24 > got) { info->dataOffset = -1; return; }
  budget -= 24;
  const uint8_t* f = buf + p + 8;
  uint32_t formatTag = ReadLe16(f);
  uint32_t channels = ReadLe16(f + 2) == 2 ? 2 : 1;
  uint32_t rate = ReadLe32(f + 4);
  uint32_t blockAlign = ReadLe16(f + 12);
  uint32_t bits = ReadLe16(f + 14);
  if (formatTag != 1) { info->dataOffset = -1; return; }

  uint32_t d = p + 24;
  for (;; d++, budget--) {
    if (budget == 0) { info->dataOffset = -1; return; }
    if (memcmp(buf + d, "data", 4) == 0) break;
  }
  if (d + 8 > got) { info->dataOffset = -1; return; }
  uint32_t dataBytes = ReadLe32(buf + d + 4);
  uint32_t dataOffset = d + 8;

  uint32_t sizeLow, sizeHigh;
  if (GetFileSize64(file, &sizeLow, &sizeHigh)) { info->dataOffset = -1; return; }
  // A data length that claims more than the file holds is cut to what is there.
  uint64_t size = (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow;
  uint64_t present = size > dataOffset ? size - dataOffset : 0;
  if (dataBytes > present) dataBytes = static_cast<uint32_t>(present);

  info->fileSizeLow = sizeLow;
  info->fileSizeHigh = sizeHigh;
  info->dataOffset = static_cast<int32_t>(dataOffset);
  info->sampleRate = rate;
  info->dataBytes = dataBytes;
  info->bits = static_cast<int32_t>(bits);
  info->channels = static_cast<int32_t>(channels);

  bool stereo = channels == 2;
  SampleFormatCode code = 0;
  int frameBytes = static_cast<int>(blockAlign);
  if (bits == 16) {
    code = stereo ? 3 : 4;
    frameBytes = stereo ? 4 : 2;
  } else if (bits == 20 || bits == 24) {
    int base = bits == 20 ? 5 : 7;   // packed stereo code; unpacked is base + 4
    if (stereo && blockAlign == 6) code = base;
    else if (stereo && blockAlign == 8) code = base + 4;
    else if (!stereo && blockAlign == 3) code = base + 1;
    else if (!stereo && blockAlign == 4) code = base + 5;
  }
  // A rate of 0 would divide by zero in every length and rate conversion.
  if (code == 0 || rate == 0) { info->dataOffset = -1; return; }
  info->formatCode = code;
  info->bytesPerFrame = frameBytes;
}

int WriteWaveHeader(WaveFileInfo* info) {
  const SampleFormatLayout* f = GetSampleFormatLayout(info->formatCode);
  if (!f) f = GetSampleFormatLayout(3);
  uint8_t h[kWaveHeaderBytes];
  memcpy(h, "RIFF", 4);
  WriteLe32(h + 4, 36);
  memcpy(h + 8, "WAVEfmt ", 8);
  WriteLe32(h + 16, 16);
  WriteLe16(h + 20, 1);
  WriteLe16(h + 22, f->channels);
  WriteLe32(h + 24, info->sampleRate);
  WriteLe32(h + 28, info->sampleRate * f->frameBytes);
  WriteLe16(h + 32, f->frameBytes);
  WriteLe16(h + 34, f->bits);
  memcpy(h + 36, "data", 4);
  WriteLe32(h + 40, 0);
  HANDLE file = HandleFromStored(info->handle);
  DWORD wrote = 0;
  const bool written = IsOpenStoredHandle(info->handle) && SeekFileStart(file) == 0 &&
                       WriteFile(file, h, sizeof h, &wrote, nullptr) && wrote == sizeof h;
  info->dataOffset = 44;
  info->fileSizeLow = 44;
  info->fileSizeHigh = 0;
  info->dataBytes = 0;
  info->bits = f->bits;
  info->channels = f->channels;
  info->bytesPerFrame = f->frameBytes;
  return written ? 0 : 1;
}

int UpdateWaveHeader(HANDLE file) {
  uint8_t* buf = SessionWorkBuffer();
  DWORD got = 0;
  uint32_t sizeLow = 0, sizeHigh = 0;
  if (!buf || SeekFileStart(file) || (memset(buf, 0, kWaveUpdateBytes), !ReadFile(file, buf, kWaveUpdateBytes, &got, nullptr)) ||
      GetFileSize64(file, &sizeLow, &sizeHigh)) {
    ShowWarning("Trouble Updating File Header!");
    return 1;
  }
  // Without a "data" tag no length can be set: leave the file as it is.
  uint32_t p = 8;
  bool found = false;
  for (uint32_t n = 0; n < kWaveUpdateScan && p + 8 <= got; n++, p++)
    if (memcmp(buf + p, "data", 4) == 0) { found = true; break; }
  if (!found || got < 12) {
    ShowWarning("Trouble Updating File Header!");
    return 1;
  }
  WriteLe32(buf + 4, sizeLow >= 8 ? sizeLow - 8 : 0);
  WriteLe32(buf + p + 4, sizeLow >= p + 8 ? sizeLow - (p + 8) : 0);
  DWORD wrote = 0;
  if (SeekFileStart(file)) {
    ShowWarning("Trouble Updating File Header!");
    return 1;
  }
  if (!WriteFile(file, buf, p + 8, &wrote, nullptr) || wrote != p + 8) return 2;
  return 0;
}

void GetSampleFormatName(SampleFormatCode code, char* out, int shortForm) {
  const SampleFormatLayout* f = GetSampleFormatLayout(code);
  if (f) strcpy(out, shortForm ? f->shortName : f->displayName);
}

SampleFormatCode GetSampleFormatCode(int bits, int isMono, int packing) {
  int m = isMono ? 1 : 0;
  switch (bits) {
    case 8: return 1 + m;
    case 16: return 3 + m;
    case 20: return (packing == 2 ? 5 : 9) + m;
    case 24: return (packing == 2 ? 7 : 11) + m;
    default: return 3;
  }
}

bool ReadWaveFileHeaderAt(const char* path, WaveFileInfo* w) {
  memset(w, 0, sizeof *w);
  w->tableIndex = kMissing;
  w->handle = kMissing;
  if (!path || strlen(path) >= sizeof w->path) return false;
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  strcpy(w->path, path);
  w->handle = StoreHandle(h);
  ParseWaveFileHeader(w);
  CloseHandle(h);
  w->handle = kMissing;
  return true;
}
