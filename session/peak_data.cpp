// PeakData files (see peak_data.h).
#include "session/peak_data.h"
#include <cstring>
#include <string>
#include "session/edl_tables.h"
#include "shell/shell_services.h"
#include "editing/mt_entry_edit_commands.h"
#include "shell/preferences.h"
#include "session/sound_file_table.h"
#include "session/wave_files.h"

// Reduces sample data to one peak frame per kPeakFrameSpan sample frames and manages the files
// that hold the result. An accumulator is set up once and then fed blocks in file order; the
// unfinished peak period and the unwritten output stay in it between calls, so a run must end with
// a flush. BuildPeakDataFile drives slot 0 over the open sound file's data chunk, using the
// session work buffer and that file's own handle. OpenPeakData takes an existing file of the right
// size or has one built, then hands the open handle to SoundFileView.
PeakAccumulator PeakSlots[kPeakSlots];

// The slot indexes the array directly, so it must be 0 to kPeakSlots - 1.
void SetupPeakSlot(int slot, SampleFormatCode code, HANDLE file, uint32_t framesAlready) {
  SetupPeakAccumulator(PeakSlots[slot], code, file, framesAlready);
}

void SetupPeakAccumulator(PeakAccumulator& a, SampleFormatCode code, HANDLE file, uint32_t framesAlready) {
  // Peak periods count from the start of the sound file, not of the append: with 1000 frames
  // already there, 1000 % 256 = 232, so the first peak frame is due after 24 more. An exact
  // multiple gives a full 256, so the fold loop never starts with 0 frames to go.
  a.framesToGo = kPeakFrameSpan - framesAlready % kPeakFrameSpan;
  a.max1 = a.max2 = 0;
  a.formatCode = code;
  a.file = file;
  a.bytes = 0;
}

static int WritePeakBuffer(PeakAccumulator& a) {
  if (a.bytes == 0) return 0;
  DWORD wrote = 0;
  // A short write counts as a failure, and bytes is cleared only after a full write.
  if (!WriteFile(a.file, a.buffer, a.bytes, &wrote, nullptr) || wrote != a.bytes) return -1;
  a.bytes = 0;
  return 0;
}

// Negating in unsigned arithmetic keeps INT32_MIN defined: it gives 0x80000000, which an int32_t
// cannot hold.
static uint32_t Magnitude(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

static void StoreSample(uint8_t* p, uint32_t v, int width) {
  // Low byte first. A 16-bit peak of 0x8000 is stored as 00 80, so a reader has to take peaks as
  // unsigned.
  for (int i = 0; i < width; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Raises *m1 (and for stereo *m2, the second channel) to the largest
// magnitudes of `frames` whole frames of samples `Width` bytes wide.
template <int Width>
static inline uint32_t MagnitudeAt(const uint8_t* p) {
  int32_t v;
  // The narrow widths need their sign extended. For 24 bits the value is moved to the top of the
  // word and shifted back: FF FF FF becomes 0xFFFFFF00, then -1, magnitude 1.
  if (Width == 2) v = static_cast<int16_t>(p[0] | (p[1] << 8));
  else if (Width == 3) v = static_cast<int32_t>(static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) << 8) >> 8;
  else v = static_cast<int32_t>(ReadLe32(p));
  return Magnitude(v);
}

template <int Width, bool Stereo>
static void FoldPeaksPlain(const uint8_t* p, uint32_t frames, uint32_t* m1, uint32_t* m2) {
  uint32_t a = *m1, b = *m2;
  for (uint32_t i = 0; i < frames; i++, p += Width * (Stereo ? 2 : 1)) {
    const uint32_t m = MagnitudeAt<Width>(p);
    if (m > a) a = m;
    if (Stereo) {
      const uint32_t n = MagnitudeAt<Width>(p + Width);
      if (n > b) b = n;
    }
  }
  *m1 = a;
  *m2 = b;
}

// 16-bit samples eight at a time: a magnitude fits 16 bits unsigned (that of
// -32768 is 0x8000), and the running maxima of the even and the odd lanes are
// those of the two channels of a stereo file. Written with GCC's generic
// vectors (the 32-bit build picks its SSE2 copy at run time).
typedef int16_t PeakSamples8 __attribute__((vector_size(16)));
typedef uint16_t PeakMagnitudes8 __attribute__((vector_size(16)));

template <bool Stereo>
static inline __attribute__((always_inline)) void FoldPeaks16Body(const uint8_t* p, uint32_t frames, uint32_t* m1,
                                                                  uint32_t* m2) {
  const uint32_t samples = frames * (Stereo ? 2 : 1);
  PeakMagnitudes8 top = {0, 0, 0, 0, 0, 0, 0, 0};
  uint32_t i = 0;
  for (; i + 8 <= samples; i += 8) {
    PeakSamples8 x;
    // Copied rather than dereferenced, because p need not be aligned to 16 bytes.
    __builtin_memcpy(&x, p + 2 * static_cast<size_t>(i), sizeof x);
    // The shift gives 0 for a positive lane and 0xFFFF for a negative one, so the xor and
    // subtraction negate just the negative lanes: -5 is 0xFFFB, becomes 4, then 5. The maximum
    // must compare unsigned lanes, or 0x8000 would rank lowest.
    const PeakMagnitudes8 sign = (PeakMagnitudes8)(x >> 15), bits = (PeakMagnitudes8)x;
    const PeakMagnitudes8 m = (bits ^ sign) - sign;
    top = top > m ? top : m;
  }
  uint32_t a = *m1, b = *m2;
  for (int k = 0; k < 8; k++) {
    // Each vector starts on a frame boundary and holds an even number of samples, so in stereo the
    // odd lanes are the second channel. In mono every lane goes to a.
    uint32_t& to = Stereo && (k & 1) ? b : a;
    if (top[k] > to) to = top[k];
  }
  *m1 = a;
  *m2 = b;
  // The rest, fewer than eight samples, goes through the plain loop: 10 stereo frames are 20
  // samples, 16 done here and 4 left, which is 2 whole frames.
  FoldPeaksPlain<2, Stereo>(p + 2 * static_cast<size_t>(i), (samples - i) / (Stereo ? 2 : 1), m1, m2);
}

#if defined(__i386__)
// The shared body is forced inline so that this copy is compiled with SSE2 while the one in
// FoldPeaks16 is not. Call it only after the processor check.
template <bool Stereo>
__attribute__((target("sse2"))) void FoldPeaks16Sse2(const uint8_t* p, uint32_t frames, uint32_t* m1, uint32_t* m2) {
  FoldPeaks16Body<Stereo>(p, frames, m1, m2);
}
template <bool Stereo>
void FoldPeaks16(const uint8_t* p, uint32_t frames, uint32_t* m1, uint32_t* m2) {
  // The processor is asked once per instantiation, on its first call.
  static const bool sse2 = (__builtin_cpu_init(), __builtin_cpu_supports("sse2"));
  if (sse2) FoldPeaks16Sse2<Stereo>(p, frames, m1, m2);
  else FoldPeaks16Body<Stereo>(p, frames, m1, m2);
}
#else
template <bool Stereo>
void FoldPeaks16(const uint8_t* p, uint32_t frames, uint32_t* m1, uint32_t* m2) {
  FoldPeaks16Body<Stereo>(p, frames, m1, m2);
}
#endif

static void FoldPeaks(int width, bool stereo, const uint8_t* p, uint32_t frames, uint32_t* m1, uint32_t* m2) {
  // The key joins width and channel count: 2-byte stereo is 2 * 2 + 1 = 5. The default is 4-byte
  // mono, which holds because AccumulatePeaksInto lets through widths 2 to 4 only.
  switch (width * 2 + (stereo ? 1 : 0)) {
    case 5: FoldPeaks16<true>(p, frames, m1, m2); break;
    case 4: FoldPeaks16<false>(p, frames, m1, m2); break;
    case 7: FoldPeaksPlain<3, true>(p, frames, m1, m2); break;
    case 6: FoldPeaksPlain<3, false>(p, frames, m1, m2); break;
    case 9: FoldPeaksPlain<4, true>(p, frames, m1, m2); break;
    default: FoldPeaksPlain<4, false>(p, frames, m1, m2); break;
  }
}

int AccumulatePeaks(int slot, const uint8_t* buffer, uint32_t byteCount, int flush) {
  if (slot < 0 || slot >= kPeakSlots) return -1;
  return AccumulatePeaksInto(PeakSlots[slot], buffer, byteCount, flush);
}

int AccumulatePeaksInto(PeakAccumulator& a, const uint8_t* buffer, uint32_t byteCount, int flush) {
  const SampleFormatLayout* f = GetSampleFormatLayout(a.formatCode);
  if (!f || a.formatCode < 3) return -1;
  const int width = f->sampleBytes, frameBytes = f->frameBytes;
  if (width < 2 || width > 4 || frameBytes != width * f->channels) return -1;
  const bool stereo = f->channels == 2;
  // Whole frames only, a peak period at a time.
  uint32_t frames = byteCount / static_cast<uint32_t>(frameBytes);
  const uint8_t* p = buffer;
  while (frames > 0) {
    // A period may span calls. With 24 frames to go and 600 supplied, the steps are 24, 256, 256
    // and 64, leaving framesToGo at 192 for the next call.
    const uint32_t n = frames < a.framesToGo ? frames : a.framesToGo;
    FoldPeaks(width, stereo, p, n, &a.max1, &a.max2);
    p += static_cast<size_t>(n) * static_cast<uint32_t>(frameBytes);
    frames -= n;
    a.framesToGo -= n;
    if (a.framesToGo == 0) {
      // Room is made before storing, for a single call that yields more than the buffer's spare
      // space. After a successful call fewer than kPeakFlushBytes remain, so 0x2000 bytes or more
      // are free at the next one.
      if (a.bytes + frameBytes > kPeakBufferBytes && WritePeakBuffer(a)) return -1;
      StoreSample(a.buffer + a.bytes, a.max1, width);
      if (stereo) StoreSample(a.buffer + a.bytes + width, a.max2, width);
      a.bytes += frameBytes;
      a.max1 = a.max2 = 0;
      a.framesToGo = kPeakFrameSpan;
    }
  }
  // A flush writes completed peak frames only. An unfinished period at the end of the sound gets
  // no peak frame, which is what ExpectedPeakBytes counts on.
  if ((flush || a.bytes >= kPeakFlushBytes) && WritePeakBuffer(a)) return -1;
  return 0;
}

static const char* NamePart(const char* path) {
  const char* n = strrchr(path, '\\');
  return n ? n + 1 : path;
}

// Puts the file name of peakPath into the PeakData folder. It returns false, leaving out
// untouched, when no folder is set or the path would not fit; out must hold MAX_PATH characters.
static bool InPeakFolder(const char* peakPath, char* out) {
  if (!Prefs.altPeakDataFolder[0]) return false;
  std::string s = Prefs.altPeakDataFolder;
  if (s.back() != '\\') s += '\\';
  s += NamePart(peakPath);
  if (s.size() >= MAX_PATH) return false;
  strcpy(out, s.c_str());
  return true;
}

static HANDLE CreatePeakFile(const char* path) {
  return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                     FILE_FLAG_WRITE_THROUGH, nullptr);
}
static HANDLE OpenPeakFile(const char* path) {
  return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE BuildPeakDataFile(char* peakPath) {
  HANDLE out = CreatePeakFile(peakPath);
  if (out == INVALID_HANDLE_VALUE) {
    char alt[MAX_PATH];
    if (!InPeakFolder(peakPath, alt)) return INVALID_HANDLE_VALUE;
    out = CreatePeakFile(alt);
    if (out == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
    // The caller's buffer must hold MAX_PATH characters, as the new path may be longer than the
    // old.
    strcpy(peakPath, alt);
  }
  const WaveFileInfo& info = (*SoundFileInfo());
  HANDLE in = HandleFromStored(info.handle);
  LARGE_INTEGER at;
  at.QuadPart = info.dataOffset;
  uint8_t* block = SessionWorkBuffer();
  // The output file already exists here, so a source that cannot be read means removing it again.
  if (info.dataBytes == 0 || !IsOpenStoredHandle(info.handle) || info.dataOffset <= 0 || !block ||
      !SetFilePointerEx(in, at, nullptr, FILE_BEGIN)) {
    CloseHandle(out);
    DeleteFileA(peakPath);
    return INVALID_HANDLE_VALUE;
  }
  SetupPeakSlot(0, info.formatCode, out, 0);
  strcpy(ProgressText, "Building PeakData... {Esc} To Cancel");
  ShowProgressBar(0, info.dataBytes);
  FlushKeyboardMessages();
  // Only the data chunk is read: chunks after it are not audio.
  uint32_t left = info.dataBytes, done = 0;
  bool cancelled = false, failed = false;
  while (left > 0) {
    // The block size, 0x30000, divides evenly by frames of 2, 3, 4, 6 and 8 bytes, so a full block
    // does not split a frame. AccumulatePeaks would drop the split part.
    DWORD want = left < kPeakBuildBlockBytes ? left : kPeakBuildBlockBytes, got = 0;
    if (!ReadFile(in, block, want, &got, nullptr)) { AccumulatePeaks(0, block, 0, 1); failed = true; break; }
    // The block that completes the chunk also flushes. A read of 0 bytes means the file ends
    // before the chunk's stated size; it flushes too, and the loop then stops.
    bool last = got == 0 || got >= left;
    if (AccumulatePeaks(0, block, got, last) != 0) { failed = true; break; }
    if (got == 0) break;
    left -= got;
    done += got;
    UpdateProgressBar(done);
    if (PollForCancel()) { cancelled = true; break; }
  }
  HideProgressBar();
  // Closed before any delete: the file was opened without delete sharing, so DeleteFileA would
  // fail while this handle is open.
  CloseHandle(out);
  if (cancelled || failed) {
    DeleteFileA(peakPath);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = OpenPeakFile(peakPath);
  RedrawMtEntries(-1, 0);
  return h;
}

static uint64_t ExpectedPeakBytes(const WaveFileInfo& info) {
  if (info.bytesPerFrame <= 0) return 0;
  // Both divisions round down, as the accumulator does: 176400 bytes of 4-byte frames are 44100
  // frames, 172 full periods, 688 bytes.
  return static_cast<uint64_t>(info.dataBytes / info.bytesPerFrame / kPeakFrameSpan) * info.bytesPerFrame;
}

// An existing PeakData file is only used when it fits the sound file; one
// of another size (stale or cut short) is rebuilt.
static HANDLE OpenFitting(const char* path, const WaveFileInfo& info) {
  HANDLE h = OpenPeakFile(path);
  if (h == INVALID_HANDLE_VALUE) return h;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size) || static_cast<uint64_t>(size.QuadPart) != ExpectedPeakBytes(info)) {
    CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

// Common failure exit of OpenPeakData: the sound file is closed as well. A cancelled build ends
// here too, since BuildPeakDataFile returns the same value for it.
static int PeakTrouble() {
  CloseSoundFile(1);
  ShowWarning("Trouble Building Peak Data File!");
  return 1;
}

int OpenPeakData(const char* soundPath, int rebuild) {
  char peak[MAX_PATH];
  if (!MakePeakDataPath(soundPath, peak)) return PeakTrouble();   // no extension: no PeakData name
  HANDLE h = INVALID_HANDLE_VALUE;
  if (rebuild) {
    DeleteFileA(peak);
  } else {
    // The file beside the sound is tried before the one in the PeakData folder. peak takes the
    // folder path only if that file fits, so a build starts again from the first place.
    h = OpenFitting(peak, (*SoundFileInfo()));
    char alt[MAX_PATH];
    if (h == INVALID_HANDLE_VALUE && InPeakFolder(peak, alt)) {
      h = OpenFitting(alt, (*SoundFileInfo()));
      if (h != INVALID_HANDLE_VALUE) strcpy(peak, alt);
    }
  }
  if (h == INVALID_HANDLE_VALUE) {
    h = BuildPeakDataFile(peak);
    if (h == INVALID_HANDLE_VALUE) return PeakTrouble();
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) { CloseHandle(h); return PeakTrouble(); }
  // The view owns the handle from here on, and peakPath names the file actually opened.
  SoundFileView.peakHandle = static_cast<uint32_t>(StoreHandle(h));
  strcpy(SoundFileView.peakPath, peak);
  return 0;
}
