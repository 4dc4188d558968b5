// Copies of a Region's audio into other WAV files: appending it (with gaps
// of silence) to a destination and its PeakData, and exporting it as a new
// file. User-interface thread; uses the shared work buffer and peak slot 0.
#include "session/region_audio_copy.h"
#include <cstdio>
#include <cstring>
#include <string>
#include "session/edl_tables.h"
#include "session/peak_data.h"
#include "shell/shell_services.h"
#include "editing/mt_entry_edit_commands.h"
#include "shell/preferences.h"
#include "session/sound_file_table.h"
#include "session/wave_files.h"

// Streams a Region's audio from its source file into another WAV file, through the shared work
// buffer and peak slot 0. CopyRegionAudioToFile appends to a matching file or creates one, while
// ExportRegionToFile writes a fresh file and deletes it on failure. Both open the destination and
// prepare its header first, then position the source with OpenSource, set up the peak slot, run
// CopyBlocks and update the header. On success the Region's start and end are frames in the
// destination, no longer in the source.
static const char kOpenTrouble[] = "Trouble Opening File!\n(File Possibly No Longer Exists)";

// Read and write failures are kept apart so the callers can choose the warning; a cancel gives
// none. Trouble with the PeakData counts as a write failure.
enum CopyResult { kCopyOk = 0, kCopyReadFailed, kCopyWriteFailed, kCopyCancelled };

static bool WriteAll(HANDLE h, const uint8_t* p, DWORD n) {
  DWORD wrote = 0;
  // A full disk can show up as a short write, so the count is checked as well.
  return WriteFile(h, p, n, &wrote, nullptr) && wrote == n;
}

// Writes silence, then bytes of the source, then silence, feeding the
// accumulator (slot 0, set up by the caller) when peak is set.
static CopyResult CopyBlocks(HANDLE src, uint32_t bytes, HANDLE dest, uint32_t gapBytes, bool peak) {
  uint8_t* block = SessionWorkBuffer();
  // Summed in 64 bits, since the audio and two gaps can pass 4 GB; the progress bar's range is
  // capped at 32 bits.
  uint64_t total = static_cast<uint64_t>(bytes) + 2ull * gapBytes, done = 0;
  ShowProgressBar(0, static_cast<uint32_t>(total > 0xFFFFFFFFull ? 0xFFFFFFFFull : total));
  FlushKeyboardMessages();
  // Part 0 is the leading gap, part 1 the audio, part 2 the trailing gap. A part of 0 bytes is
  // skipped.
  for (int part = 0; part < 3; part++) {
    uint32_t left = part == 1 ? bytes : gapBytes;
    while (left > 0) {
      DWORD n = left < kPeakBuildBlockBytes ? left : kPeakBuildBlockBytes;
      if (part == 1) {
        DWORD got = 0;
        // Reading starts where OpenSource left the file position. A short read fails, so the whole
        // Region must lie within the file.
        if (!ReadFile(src, block, n, &got, nullptr) || got != n) return kCopyReadFailed;
      } else {
        // The buffer still holds audio when the trailing gap begins, so it has to be cleared
        // again.
        memset(block, 0, n);
      }
      if (!WriteAll(dest, block, n)) return kCopyWriteFailed;
      left -= n;
      done += n;
      // True only when there is a trailing gap; without one, the flush after the loops writes out
      // the remaining peaks.
      bool last = part == 2 && left == 0;
      if (peak && AccumulatePeaks(0, block, n, last) != 0) return kCopyWriteFailed;
      UpdateProgressBar(static_cast<uint32_t>(done));
      // Polled after both writes, so a cancel does not leave a block in the sound file that the
      // accumulator has not seen.
      if (PollForCancel()) return kCopyCancelled;
    }
  }
  if (peak && AccumulatePeaks(0, block, 0, 1) != 0) return kCopyWriteFailed;
  return kCopyOk;
}

static HANDLE OpenSource(const WaveFileInfo* source, const RegionInfo* info) {
  HANDLE src = CreateFileA(source->path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  // The user is warned here, so callers add no message of their own when the source fails to open.
  if (src == INVALID_HANDLE_VALUE) { ShowWarning(kOpenTrouble); return src; }
  LARGE_INTEGER at;
  // Region positions are frames: start 1000 with 4-byte frames and data at byte 44 gives 4044. The
  // 64-bit product keeps long files from overflowing.
  at.QuadPart = static_cast<int64_t>(info->region.start) * source->bytesPerFrame + source->dataOffset;
  if (!SetFilePointerEx(src, at, nullptr, FILE_BEGIN)) {
    CloseHandle(src);
    ShowWarning("Trouble Reading File!");
    return INVALID_HANDLE_VALUE;
  }
  return src;
}

// The PeakData file of dest, beside it or in the PeakData folder.
static HANDLE OpenPeakFor(const char* dest, DWORD disposition) {
  char peak[MAX_PATH];
  if (!MakePeakDataPath(dest, peak)) return INVALID_HANDLE_VALUE;
  HANDLE h = CreateFileA(peak, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                         FILE_FLAG_WRITE_THROUGH, nullptr);
  // The PeakData folder is tried only when the first place fails and a folder is set. The same
  // disposition applies there, so appending keeps existing peaks and exporting starts empty.
  if (h != INVALID_HANDLE_VALUE || !Prefs.altPeakDataFolder[0]) return h;
  std::string alt = Prefs.altPeakDataFolder;
  if (alt.back() != '\\') alt += '\\';
  const char* name = strrchr(peak, '\\');
  alt += name ? name + 1 : peak;
  return CreateFileA(alt.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     disposition, FILE_FLAG_WRITE_THROUGH, nullptr);
}

// dest cut at its last ".", its name cut at the first "__", then the
// source format's short name, "_" + rate and the extension.
static bool FormatSpecificName(char* dest, const WaveFileInfo* source) {
  std::string d = dest;
  size_t dot = d.rfind('.');
  size_t slash = d.rfind('\\');
  // A dot counts as an extension only after the last backslash, so the dot in C:\a.b\take is left
  // alone.
  std::string ext = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? d.substr(dot) : "";
  std::string head = d.substr(0, d.size() - ext.size());
  size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  size_t cut = head.find("__", nameAt);
  // Cutting at "__" keeps endings from piling up: take__x_48000.wav becomes take before the new
  // format name and rate are added. The search starts at the file name, so folder names are not
  // cut.
  if (cut != std::string::npos) head.resize(cut);
  char shortName[32] = "";
  GetSampleFormatName(source->formatCode, shortName, 1);
  char rate[16];
  snprintf(rate, sizeof rate, "_%u", source->sampleRate);
  std::string out = head + shortName + rate + ext;
  // An unchanged name is refused too, as trying it again would meet the same file. dest must hold
  // MAX_PATH characters.
  if (out.size() >= MAX_PATH || out == d) return false;
  strcpy(dest, out.c_str());
  return true;
}

int CopyRegionAudioToFile(RegionInfo* info, const WaveFileInfo* source, char* destPath, int gapMs) {
  // An end at or before the start counts as empty, which also avoids unsigned wraparound.
  uint32_t frames = info->region.end > info->region.start ? info->region.end - info->region.start : 0;
  if (source->dataBytes == 0 || frames == 0 || source->bytesPerFrame <= 0) return 1;
  bool viewFile = _stricmp(destPath, SoundFileView.path) == 0;
  if (viewFile) CloseSoundFile(0);   // the view's handle must not hold the file's old header
  int result = 1;
  HANDLE dest = INVALID_HANDLE_VALUE, peak = INVALID_HANDLE_VALUE, src = INVALID_HANDLE_VALUE;
  WaveFileInfo d = {};
  // Looks for a file that can be appended to, changing destPath in place as it goes. At most three
  // renames are made, so four names are tried.
  for (int tries = 0;; tries++) {
    dest = CreateFileA(destPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                       FILE_FLAG_WRITE_THROUGH, nullptr);
    if (dest == INVALID_HANDLE_VALUE) break;
    memset(&d, 0, sizeof d);
    d.handle = StoreHandle(dest);
    ParseWaveFileHeader(&d);
    uint32_t sizeLow = 0, sizeHigh = 0;
    GetFileSize64(dest, &sizeLow, &sizeHigh);
    // OPEN_ALWAYS also creates a missing file, so an existing empty file and a new one look alike
    // and both get a header.
    if (d.dataOffset == 0 && sizeLow == 0 && sizeHigh == 0) {   // a new file
      d.formatCode = source->formatCode;
      d.sampleRate = source->sampleRate;
      if (WriteWaveHeader(&d) != 0) {
        CloseHandle(dest);
        DeleteFileA(destPath);
        dest = INVALID_HANDLE_VALUE;
        break;
      }
      d.formatCode = source->formatCode;
      break;
    }
    // Appending only goes to a WAV file of the same format whose data
    // chunk ends the file; any other WAV file gets a name of its own.
    bool sameLayout = d.dataOffset > 0 && d.formatCode == source->formatCode && d.sampleRate == source->sampleRate &&
                      sizeHigh == 0 && static_cast<uint64_t>(d.dataOffset) + d.dataBytes + 1 >= sizeLow;
    if (sameLayout) break;
    CloseHandle(dest);
    dest = INVALID_HANDLE_VALUE;
    // A file with content but no data chunk is not a case for renaming; it is left as it is and
    // the user is warned.
    if (d.dataOffset <= 0 || tries >= 3 || !FormatSpecificName(destPath, source)) break;
  }
  if (dest == INVALID_HANDLE_VALUE) {
    ShowWarning(kTroubleCreatingText);
  } else if ((peak = OpenPeakFor(destPath, OPEN_ALWAYS)) == INVALID_HANDLE_VALUE) {
    ShowWarning(kTroubleCreatingText);
  } else if ((src = OpenSource(source, info)) != INVALID_HANDLE_VALUE) {
    // Multiplied in 64 bits before dividing: 500 ms at 44100 Hz is 22050 frames.
    uint32_t gapFrames = gapMs > 0 ? static_cast<uint32_t>(static_cast<uint64_t>(gapMs) * d.sampleRate / 1000) : 0;
    uint32_t already = d.dataBytes / d.bytesPerFrame;
    // OpenSource has already used the old start, and frames holds the old length, so the Region
    // can now be moved. With 88200 frames present and a gap of 22050, it starts at 110250.
    info->region.start = already + gapFrames;
    info->region.end = info->region.start + frames;
    LARGE_INTEGER end;
    // Writing begins right after the data, over any pad byte, so the new samples join the old ones
    // directly.
    end.QuadPart = static_cast<int64_t>(d.dataOffset) + d.dataBytes;
    SetFilePointerEx(dest, end, nullptr, FILE_BEGIN);
    SeekFileEnd(peak, nullptr);
    // The frames already present keep new peak frames on the file's 256-frame grid.
    SetupPeakSlot(0, d.formatCode, peak, already);
    strcpy(ProgressText, "Copy Region To File... {Esc} To Cancel");
    CopyResult r = CopyBlocks(src, frames * source->bytesPerFrame, dest, gapFrames * d.bytesPerFrame, true);
    HideProgressBar();
    if (r == kCopyReadFailed) ShowWarning("Trouble Reading File!");
    if (r == kCopyWriteFailed) ShowWarning("Trouble Writing File!");
    // This runs after a cancel or failure too, since blocks may already have been appended. The
    // file's end is fixed at the last write before the header is updated.
    SetEndOfFile(dest);
    UpdateWaveHeader(dest);
    result = r == kCopyOk ? 0 : 1;
  }
  if (src != INVALID_HANDLE_VALUE) CloseHandle(src);
  if (dest != INVALID_HANDLE_VALUE) CloseHandle(dest);
  if (peak != INVALID_HANDLE_VALUE) CloseHandle(peak);
  RereadSoundFileHeader(destPath);
  // viewFile was judged by the first name, and that view was closed above. The second test catches
  // a rename that arrived at the view's file.
  if (viewFile || _stricmp(destPath, SoundFileView.path) == 0) {
    if (OpenSoundFileQuiet(destPath) == 0) {
      SoundFileView.markBegin = info->region.start;
      SoundFileView.markEnd = info->region.end;
      SoundFileView.cursor = info->region.start;
    }
  }
  return result;
}

int ExportRegionToFile(RegionInfo* info, const WaveFileInfo* source, const char* destPath, int withPeakData) {
  uint32_t frames = info->region.end > info->region.start ? info->region.end - info->region.start : 0;
  // Tested before CREATE_ALWAYS, so an empty Region does not wipe an existing file.
  if (source->dataBytes == 0 || frames == 0 || source->bytesPerFrame <= 0) return 1;
  HANDLE dest = CreateFileA(destPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_FLAG_WRITE_THROUGH, nullptr);
  if (dest == INVALID_HANDLE_VALUE) { ShowWarning(kTroubleCreatingText); return 1; }
  WaveFileInfo d = {};
  d.handle = StoreHandle(dest);
  d.formatCode = source->formatCode;
  d.sampleRate = source->sampleRate;
  if (WriteWaveHeader(&d) != 0) {
    CloseHandle(dest);
    DeleteFileA(destPath);
    ShowWarning(kTroubleCreatingText);
    return 1;
  }
  HANDLE peak = INVALID_HANDLE_VALUE;
  if (withPeakData && (peak = OpenPeakFor(destPath, CREATE_ALWAYS)) == INVALID_HANDLE_VALUE) {
    CloseHandle(dest);
    DeleteFileA(destPath);
    ShowWarning(kTroubleCreatingText);
    return 1;
  }
  HANDLE src = OpenSource(source, info);
  // Starts as a failure, so a source that does not open falls into the clean-up below; OpenSource
  // has already warned.
  CopyResult r = kCopyReadFailed;
  bool opened = src != INVALID_HANDLE_VALUE;
  if (opened) {
    // Without PeakData the slot gets an invalid handle, which goes unused because CopyBlocks is
    // then told not to feed it.
    SetupPeakSlot(0, source->formatCode, peak, 0);
    strcpy(ProgressText, "Export Reg To File... {Esc} To Cancel");
    r = CopyBlocks(src, frames * source->bytesPerFrame, dest, 0, withPeakData != 0);
    HideProgressBar();
    CloseHandle(src);
    if (r == kCopyReadFailed) ShowWarning("Trouble Reading File!");
    if (r == kCopyWriteFailed) ShowWarning("Trouble Writing File!");
    UpdateWaveHeader(dest);
  }
  // Both handles must be closed before the deletes below, as neither file was opened with delete
  // sharing.
  CloseHandle(dest);
  if (peak != INVALID_HANDLE_VALUE) CloseHandle(peak);
  if (r != kCopyOk) {
    // A new file left half-written is no export: take it away again.
    DeleteFileA(destPath);
    char peakPath[MAX_PATH];
    if (withPeakData && MakePeakDataPath(destPath, peakPath)) DeleteFileA(peakPath);
    return 1;
  }
  // The new file holds just this Region, so it now runs from frame 0. After a failure the Region
  // keeps its old range.
  info->region.start = 0;
  info->region.end = frames;
  return 0;
}
