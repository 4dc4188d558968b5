// Waveforms in the MultiTrack's entry boxes (see mt_waveforms.h).
#include "editing/mt_waveforms.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "engine/ram_preload.h"
#include "engine/rate_helpers.h"
#include "mixer/mixer_services.h"
#include "session/edl_tables.h"
#include "session/session_format.h"
#include "session/sound_file_table.h"
#include "session/wave_files.h"
#include "shell/critical_sections.h"
#include "shell/little_endian.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"

namespace {

// RawBlock allows 8 bytes a frame, the size of a stereo frame of 4-byte samples, so a block of
// this many frames fits it; Pairs holds two values for each frame.
constexpr uint32_t kBlockFrames = 8192;
constexpr uint32_t kPeakSpan = 256;
constexpr COLORREF kStereoCentre = RGB(128, 0, 0);
constexpr COLORREF kAutomationTrace = RGB(128, 128, 128);

// Guarded by WaveformDrawLock: the entry being drawn and the work buffers.
MtEntryDrawInfo Current;
uint8_t RawBlock[kBlockFrames * 8];
int32_t Pairs[kBlockFrames * 2];

// Returns 0 for a code that has no playable format; ReadUnits and ConvertMtWaveformFrames turn
// that into -1.
int SampleBytes(int code) {
  const SampleFormatLayout* format = GetPlayableSampleFormat(code);
  return format ? format->sampleBytes : 0;
}
bool MonoCode(int code) {
  const SampleFormatLayout* format = GetPlayableSampleFormat(code);
  return format && format->channels == 1;
}

// Samples are little-endian. A 16-bit sample is multiplied by 256 to reach 24-bit scale, so 32767
// becomes 8388352; a 3-byte FF FF FF is 16777215 and has 16777216 taken off to give -1.
int32_t SampleAt(const uint8_t* p, int bytes) {
  switch (bytes) {
    case 2: return static_cast<int32_t>(static_cast<int16_t>(p[0] | p[1] << 8)) * 256;
    case 3: {
      int32_t v = p[0] | p[1] << 8 | p[2] << 16;
      return v & 0x800000 ? v - 0x1000000 : v;
    }
    default: {
      uint32_t v = ReadLe32(p);
      return static_cast<int32_t>(v);
    }
  }
}

// Where the frames (or peak frames) of one drawing come from.
struct Source {
  // ReadUnits adds the absolute unit number times bpf to this pointer, so it has to stand for unit
  // 0 of the file even when only the Region's part is in memory.
  const uint8_t* ram = nullptr;   // the unit at `position`, when reading from memory
  HANDLE file = INVALID_HANDLE_VALUE;
  uint64_t base = 0;              // byte position of unit 0 in the file
  uint64_t position = 0;          // unit to read next (forwards) or one past it (reversed)
  uint64_t left = 0;              // units left
  bool reversed = false;
  int code = 0, bpf = 0;
};

// Up to count units into Pairs; 0 at the end, -1 on a read error or an unsupported format.
int ReadUnits(Source& s, uint32_t count) {
  if (count > s.left) count = static_cast<uint32_t>(s.left);
  if (count == 0) return 0;
  if (SampleBytes(s.code) == 0 || s.bpf <= 0) return -1;
  // Reversed reading walks down: with position 1000 and count 300 it takes units 700 to 999, and
  // position becomes 700. The conversion then delivers the block last unit first, so Pairs is in
  // playing order either way.
  const uint64_t first = s.reversed ? s.position - count : s.position;
  const size_t bytes = static_cast<size_t>(count) * s.bpf;
  const uint8_t* data;
  if (s.ram) {
    data = s.ram + first * s.bpf;
  } else {
    uint64_t at = s.base + first * s.bpf;
    // The offset travels with the read itself, so no separate seek is needed, and its two halves
    // allow positions beyond 4 GB. A short read counts as an error, because the rest of RawBlock
    // would still hold an earlier block.
    OVERLAPPED o = {};
    o.Offset = static_cast<DWORD>(at);
    o.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    if (!ReadFile(s.file, RawBlock, static_cast<DWORD>(bytes), &got, &o) || got != bytes) return -1;
    data = RawBlock;
  }
  if (ConvertMtWaveformFrames(data, s.code, count, s.reversed, Pairs) < 0) return -1;
  s.position = s.reversed ? first : first + count;
  s.left -= count;
  return static_cast<int>(count);
}

// Sharing is open for reading, writing and deleting, so drawing does not stop others from
// recording to, renaming or deleting the file while it is open here.
HANDLE OpenForReading(const char* path) {
  return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The PeakData file beside the sound file, else the same name in the AltPeakData folder.
HANDLE OpenPeakFile(const char* soundPath) {
  char peak[MAX_PATH];
  if (!MakePeakDataPath(soundPath, peak)) return INVALID_HANDLE_VALUE;
  HANDLE h = OpenForReading(peak);
  if (h != INVALID_HANDLE_VALUE || !Prefs.altPeakDataFolder[0]) return h;
  const char* slash = std::strrchr(peak, '\\');
  const char* name = slash ? slash + 1 : peak;
  char alt[MAX_PATH];
  // The length is bounded by the field's size and passed on as the %.*s precision, so the folder
  // text needs no terminating zero.
  size_t folder = strnlen(Prefs.altPeakDataFolder, sizeof Prefs.altPeakDataFolder);
  const char* sep = folder && Prefs.altPeakDataFolder[folder - 1] != '\\' ? "\\" : "";
  // snprintf returns the length the full path would need; a path that does not fit is given up
  // instead of being opened in cut form.
  if (std::snprintf(alt, sizeof alt, "%.*s%s%s", static_cast<int>(folder), Prefs.altPeakDataFolder, sep, name) >= MAX_PATH)
    return INVALID_HANDLE_VALUE;
  return OpenForReading(alt);
}

struct Lane {
  int centre, top, limit;   // y of the centre line, first and one-past-last y
};
// A trace louder than the zoom allows flattens at the lane's edge and does not run into the other
// channel's lane or out of the box.
int Clamp(int y, const Lane& l) { return std::max(l.top, std::min(l.limit - 1, y)); }

// The unit that ends column c (exclusive), counted from the first drawn unit:
// the file frames (or peak frames) playing in the first c + 1 columns.
uint64_t ColumnEnd(uint64_t c, uint32_t spp, uint32_t fileRate, uint32_t sessionRate, uint32_t unit) {
  // Each end is computed from the first column, not added up, so rounding does not build up. With
  // 100 samples per pixel, a 48000 file in a 44100 session and unit 1, the first two columns end
  // at 108 and 217.
  uint64_t num = (c + 1) * static_cast<uint64_t>(spp) * fileRate;
  uint64_t den = static_cast<uint64_t>(sessionRate) * unit;
  return den ? num / den : 0;
}

// Picks a source (peaks or audio, memory or file), moves it to the first visible unit, then folds
// the units into one extreme per pixel column and draws each column as it closes. Needs Current
// loaded and WaveformDrawLock held. The early returns come before any pen is made, so they leave
// nothing to release.
void DrawInside(HDC dc, int track, const RECT& box, uint32_t displayOffset) {
  const MtEntryDrawInfo& d = Current;
  if (d.conversionOutOfRange) return;
  if (d.soundFile == -3 || d.readHandle == kMissing || box.right - box.left < 4) return;
  const uint32_t spp = MtView.samplesPerPixel ? MtView.samplesPerPixel : 1;
  const uint32_t sessionRate = SessionSampleRate ? SessionSampleRate : d.fileRate;
  const bool peaks = spp >= kPeakSpan;
  const uint32_t unit = peaks ? kPeakSpan : 1;
  // The part of the view left of the entry, in file frames.
  uint64_t offset = displayOffset;
  // displayOffset counts session samples, while the Region's limits count file frames: 44100
  // samples in a 44100 session are 22050 frames of a file at 22050.
  if (sessionRate != d.fileRate && sessionRate) offset = offset * d.fileRate / sessionRate;
  if (d.regionEnd <= d.regionStart) return;
  // From here on all positions are in units. In peak mode a Region from 1000 to 5000 becomes peak
  // frames 3 to 19, the end exclusive.
  const uint64_t regionStart = d.regionStart / unit, regionEnd = d.regionEnd / unit;
  offset /= unit;
  if (regionEnd <= regionStart + offset) return;

  Source s;
  s.code = d.formatCode;
  s.bpf = d.bytesPerFrame;
  s.reversed = d.reversed == 1;
  s.left = regionEnd - regionStart - offset;
  HANDLE opened = INVALID_HANDLE_VALUE;
  if (peaks) {
    if (d.ramPeaks) {
      // Moving the pointer back by regionStart cancels the absolute unit number ReadUnits adds, so
      // unit regionStart lands on the first byte of ramPeaks. The audio copy below is handled the
      // same way.
      s.ram = d.ramPeaks - regionStart * s.bpf;   // units counted from the file's first peak frame
    } else {
      opened = OpenPeakFile(d.path);
      if (opened == INVALID_HANDLE_VALUE) return;
      // The base stays 0, so peak frames are read from the first byte of the peak file, in the
      // sound file's own format code and frame size.
      s.file = opened;
    }
  } else if (d.ramAudio) {
    s.ram = d.ramAudio - static_cast<uint64_t>(d.regionStart) * s.bpf;
  } else {
    opened = OpenForReading(d.path);
    if (opened == INVALID_HANDLE_VALUE) return;
    s.file = opened;
    s.base = static_cast<uint64_t>(d.dataOffset > 0 ? d.dataOffset : 0);
  }
  // A reversed entry plays from the Region's end, so the part hidden left of the view is taken off
  // that end.
  s.position = s.reversed ? regionEnd - offset : regionStart + offset;

  const int top = box.top, bottom = box.bottom, h = bottom - top;
  const bool stereo = d.channels == 2;
  int zoom = track >= 0 && track < kMtRowCount ? MtAmplitudeZoom[track] : 0x800000;
  if (zoom < 128 || zoom > 0x800000) zoom = 0x800000;
  // Sample units per pixel. A mono lane has half the box height on each side of its centre, a
  // stereo lane a quarter. For mono, height 100 and zoom 0x800000: 83886 + 1, times 2, is 167774,
  // so full scale reaches 49 pixels. The added 1 also keeps the divisor above zero when the height
  // exceeds the zoom.
  const int64_t u = static_cast<int64_t>(zoom / (h > 0 ? h : 1) + 1) * (stereo ? 4 : 2);
  Lane lanes[2];
  int laneCount = 1;
  if (stereo) {
    lanes[0] = {top + h / 4, top, top + h / 2};
    lanes[1] = {bottom - h / 4, top + h / 2, bottom};
    laneCount = 2;
  } else {
    lanes[0] = {top + h / 2, top, bottom};
  }
  HPEN centrePen = CreatePen(PS_SOLID, 1, stereo ? kStereoCentre : RGB(0, 0, 0));
  HPEN tracePen = CreatePen(PS_SOLID, 1, AutomationMode ? kAutomationTrace : RGB(0, 0, 0));
  const int oldRop = SetROP2(dc, R2_COPYPEN);
  HGDIOBJ oldPen = SelectObject(dc, centrePen);
  for (int l = 0; l < laneCount; ++l) {
    MoveToEx(dc, box.left, lanes[l].centre, nullptr);
    LineTo(dc, box.right, lanes[l].centre);
  }
  SelectObject(dc, tracePen);

  const int columns = box.right - box.left;
  POINT last[2] = {};
  int32_t lo[2] = {}, hi[2] = {}, pk[2] = {};
  int column = 0;
  uint64_t consumed = 0, columnEnd = ColumnEnd(0, spp, d.fileRate, sessionRate, unit);
  // The extremes restart at 0, not at the first sample, so lo is never above 0 and hi never below
  // it.
  auto resetColumn = [&] { lo[0] = lo[1] = hi[0] = hi[1] = pk[0] = pk[1] = 0; };
  auto finishColumn = [&] {
    const int x = box.left + column;
    for (int l = 0; l < laneCount; ++l) {
      const Lane& lane = lanes[l];
      if (peaks) {
        // The bar is mirrored about the centre and one pixel longer on each side, so silence still
        // shows as a short mark.
        const int extent = static_cast<int>(pk[l] / u);
        MoveToEx(dc, x, Clamp(lane.centre - extent - 1, lane), nullptr);
        LineTo(dc, x, Clamp(lane.centre + extent + 1, lane));
        continue;
      }
      // The first column has nothing to connect to and only sets the starting point for the next
      // one.
      if (column == 0) {
        last[l] = {x, Clamp(lane.centre - static_cast<int>(hi[l] / u), lane)};
        continue;
      }
      MoveToEx(dc, last[l].x, last[l].y, nullptr);
      if (lo[l] == 0 && hi[l] == 0) {
        LineTo(dc, x, lane.centre);
        last[l] = {x, lane.centre};
        continue;
      }
      // The line goes from the last column's point to the low extreme and then to the high one,
      // which keeps the trace connected. An extreme of 0 is skipped, so a column wholly above the
      // centre gets no detour to the centre line.
      if (lo[l] != 0) {
        last[l] = {x, Clamp(lane.centre - static_cast<int>(lo[l] / u), lane)};
        LineTo(dc, last[l].x, last[l].y);
      }
      if (hi[l] != 0) {
        last[l] = {x, Clamp(lane.centre - static_cast<int>(hi[l] / u), lane)};
        LineTo(dc, last[l].x, last[l].y);
      }
    }
    ++column;
    resetColumn();
    columnEnd = ColumnEnd(static_cast<uint64_t>(column), spp, d.fileRate, sessionRate, unit);
  };
  resetColumn();
  bool any = false;
  while (column < columns) {
    const int got = ReadUnits(s, kBlockFrames);
    // A read error ends the drawing like the end of the Region does; the columns already drawn
    // stay.
    if (got <= 0) break;
    for (int i = 0; i < got && column < columns; ++i) {
      for (int l = 0; l < laneCount; ++l) {
        const int32_t v = Pairs[i * 2 + l];
        if (peaks) {
          const int32_t a = v < 0 ? -v : v;
          if (a > pk[l]) pk[l] = a;
        } else {
          if (v < lo[l]) lo[l] = v;
          if (v > hi[l]) hi[l] = v;
        }
      }
      any = true;
      ++consumed;
      while (consumed >= columnEnd && column < columns) { finishColumn(); any = false; }
    }
  }
  // If the units ended exactly on a column boundary, any is false and no extra column is drawn.
  if (any && column < columns) finishColumn();   // the entry's last, partial column
  // The pens must leave the device context before they are deleted; the caller gets its own pen
  // and drawing mode back.
  SelectObject(dc, oldPen);
  SetROP2(dc, oldRop);
  DeleteObject(centrePen);
  DeleteObject(tracePen);
  if (opened != INVALID_HANDLE_VALUE) CloseHandle(opened);
}

}  // namespace

int ConvertMtWaveformFrames(const uint8_t* bytes, int code, uint32_t count, bool reversed, int32_t* pairs) {
  const int sb = SampleBytes(code);
  if (!sb) return -1;
  const bool mono = MonoCode(code);
  const int bpf = sb * (mono ? 1 : 2);
  for (uint32_t i = 0; i < count; ++i) {
    // Only the order of frames is reversed: with count 4 the frames are read as 3, 2, 1, 0, while
    // left and right keep their places within each.
    const uint8_t* f = bytes + static_cast<size_t>(reversed ? count - 1 - i : i) * bpf;
    pairs[i * 2] = SampleAt(f, sb);
    pairs[i * 2 + 1] = mono ? pairs[i * 2] : SampleAt(f + sb, sb);
  }
  return static_cast<int>(count);
}

// Fills the record in stages, so an early return leaves usable defaults. False still leaves the
// entry's own fields set; true with soundFile at -3 means the Region's name and limits are known
// but there is no audio, and DrawInside then draws nothing.
bool LoadMtEntryDrawInfo(const MtEntry& e, MtEntryDrawInfo* d) {
  AssertLockHeld(EdlLock);
  std::memset(d, 0, sizeof *d);
  const EdlTableSet& t = EdlTables;
  d->region = e.region;
  d->start = e.start;
  d->end = e.end;
  d->softEdgeIn = e.softEdgeIn;
  d->softEdgeOut = e.softEdgeOut;
  d->variSpeed = e.variSpeed;
  d->reversed = e.reverse == 1 ? 1 : 0;
  d->selected = MtSelectMode ? e.selected : 0;
  d->soundFile = -3;
  d->readHandle = kMissing;
  if (e.region < 0 || e.region >= t.regionCapacity || !t.regions || t.regions[e.region].state != 2) return false;
  const RegionRecord& r = t.regions[e.region];
  std::memcpy(d->name, r.name, sizeof d->name);
  d->name[sizeof d->name - 1] = 0;
  d->regionStart = r.start;
  d->regionEnd = r.end;
  if (r.soundFile < 0 || r.soundFile >= t.soundFileCapacity || !t.soundFiles || t.soundFiles[r.soundFile].state != 1) return true;
  const SoundFileRecord& f = t.soundFiles[r.soundFile];
  d->soundFile = r.soundFile;
  std::memcpy(d->path, f.path, sizeof d->path);
  d->path[sizeof d->path - 1] = 0;
  d->readHandle = f.readHandle;
  d->formatCode = f.formatCode;
  d->dataOffset = f.dataOffset;
  d->channels = f.channels;
  d->bytesPerFrame = f.bytesPerFrame;
  uint64_t rate = f.sampleRate;
  // A ratio of 150000000 turns 48000 into 72000. The product needs 64 bits, and a result of 0 or
  // above 32 bits falls back to the file's own rate.
  if (e.variSpeed > 0) rate = rate * static_cast<uint32_t>(e.variSpeed) / 100000000u;
  d->fileRate = rate > 0 && rate <= 0xFFFFFFFFu ? static_cast<uint32_t>(rate) : f.sampleRate;
  const uint32_t sessionRate = SessionSampleRate ? SessionSampleRate : d->fileRate;
  if (d->fileRate != sessionRate && sessionRate) {
    // The display converter: one read block of 8192 stereo int32 frames
    // becomes 100,000,000 x 65,536 / ratio bytes, which must fit the
    // converted-frames work buffer.
    const uint64_t ratio = ScaleRoundedWide(100000000u, sessionRate, d->fileRate);
    const uint64_t block = static_cast<uint64_t>(kBlockFrames) * 8;
    // The slower the file against the session, the larger the converted block: a ratio of 50000000
    // doubles 65536 bytes to 131072. Half the ratio is added to round to nearest, and a ratio of 0
    // counts as too large.
    const uint64_t bytes = ratio ? (100000000ull * block + ratio / 2) / ratio : UINT64_MAX;
    if (ratio > 0xFFFFFFFFu || bytes <= kMediumWorkBufferBytes) {
      d->conversionRatio = ratio > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(ratio);
    } else {
      d->conversionOutOfRange = 1;
      std::snprintf(d->name, sizeof d->name, "%s", kMtWaveformOutOfRangeName);
    }
  }
  if (const RamAudioCopy* copy = FindRegionRamAudio(e.region)) {
    // The memory copy serves only if its frame size matches and it covers the whole Region;
    // otherwise ramAudio stays null and drawing reads the file. The frames follow directly after
    // the copy's header, hence copy + 1.
    if (copy->bytesPerFrame == static_cast<uint32_t>(f.bytesPerFrame) && copy->firstFrame <= r.start &&
        static_cast<uint64_t>(copy->firstFrame) + copy->frames >= r.end)
      d->ramAudio = reinterpret_cast<const uint8_t*>(copy + 1) + static_cast<size_t>(r.start - copy->firstFrame) * f.bytesPerFrame;
  }
  d->ramPeaks = static_cast<const uint8_t*>(GetRegionRamPeaks(e.region));
  return true;
}

int DrawMtEntryWaveform(HDC dc, int track, const MtEntry& entry, const RECT& box, uint32_t displayOffset,
                        const char** name) {
  AssertLockHeld(EdlLock);
  AssertLockHeld(BackBufferDcLock);
  // Current, RawBlock and Pairs are shared by the drawing threads, so the lock spans both the
  // loading and the drawing.
  EnterLock(WaveformDrawLock);
  int channels = 0;
  if (LoadMtEntryDrawInfo(entry, &Current)) {
    channels = Current.channels;
    // The caller gets the constant, not Current.name, because the next entry drawn overwrites
    // Current once the lock is released.
    if (Current.conversionOutOfRange && name) *name = kMtWaveformOutOfRangeName;
    DrawInside(dc, track, box, displayOffset);
  }
  LeaveLock(WaveformDrawLock);
  return channels;
}
