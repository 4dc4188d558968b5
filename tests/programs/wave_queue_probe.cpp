// Plays numbered frames through one wave-out device the way the engine's
// wave device layer queues them, and reports what the device's ALSA file
// holds. Nothing of the program is linked in: what it shows is the platform's
// wave-out queue on its own.
//
//   wave_queue_probe [--device D] [--buffers N] [--frames F] [--total T]
//                    [--file PATH] [--log] [--wait-done]
//
// Opens device D (default 0) at 44100 Hz, 16-bit stereo, with a callback
// function, pauses it, queues N headers of F frames each (default 10 x 4096),
// restarts it and, on every WOM_DONE, writes the finished header again with
// the next F frames, until T buffers in all (default 40) have been written;
// then waits for the device to finish them all and closes it. Frame n of the
// stream holds left = (n + 1) & 0xFFFF and right = 0x4000 | ((n + 1) >> 16),
// so no frame of the stream is silent and its number can be read back.
//
// With --log every write (header, stream frames) and completion is printed
// in order. With --file (a Windows path; default: the default device's file
// in the test root, $OSTREVAN_TEST_ROOT/audio/default.raw) the file is read
// after the close and its runs are printed: "run FILEFRAME..: stream A..B"
// for numbered frames in order, "silence FILEFRAME..: N frames" for silence,
// and the last line is "result: ok" when the file holds the whole stream in
// order with only silence added, else "result: skipped N frames" (or what
// else went wrong). Exit code 0 for ok, 1 for a stream that did not arrive
// whole, 2 for a failure to run.
#include <windows.h>
#include <mmsystem.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
  UINT device = 0;
  int buffers = 10;
  uint32_t frames = 4096;
  int total = 40;
  std::string file;
  bool log = false;
};

// The callback only records which header finished; the service loop re-queues.
CRITICAL_SECTION Lock;
std::vector<WAVEHDR*> Finished;
HANDLE FinishedEvent;

void CALLBACK OnWave(HWAVEOUT, UINT message, DWORD_PTR, DWORD_PTR p1, DWORD_PTR) {
  if (message != WOM_DONE || !p1) return;
  EnterCriticalSection(&Lock);
  Finished.push_back((WAVEHDR*)p1);
  LeaveCriticalSection(&Lock);
  SetEvent(FinishedEvent);
}

void FillFrames(WAVEHDR* h, uint32_t first, uint32_t frames) {
  int16_t* s = (int16_t*)h->lpData;
  for (uint32_t i = 0; i < frames; i++) {
    uint32_t n = first + i + 1;
    s[2 * i] = (int16_t)(uint16_t)(n & 0xFFFF);
    s[2 * i + 1] = (int16_t)(uint16_t)(0x4000 | (n >> 16));
  }
}

bool ReadFile(const std::string& path, std::string* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buffer[65536];
  size_t n;
  out->clear();
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->append(buffer, n);
  std::fclose(f);
  return true;
}

// Prints the file's runs; returns 0 when it holds the stream whole.
int Report(const std::string& bytes, uint32_t streamFrames) {
  const size_t frames = bytes.size() / 4;
  const uint8_t* b = (const uint8_t*)bytes.data();
  auto number = [&](size_t i) -> int64_t {   // stream frame number, -1 silence, -2 foreign
    uint16_t l = (uint16_t)(b[4 * i] | b[4 * i + 1] << 8), r = (uint16_t)(b[4 * i + 2] | b[4 * i + 3] << 8);
    if (l == 0 && r == 0) return -1;
    if ((r & 0xC000) != 0x4000) return -2;
    return (int64_t)((uint32_t)(r & 0x3FFF) << 16 | l) - 1;
  };
  int64_t expected = 0, skipped = 0;
  bool foreign = false, backwards = false;
  size_t i = 0;
  std::printf("file: %zu frames\n", frames);
  while (i < frames) {
    int64_t n = number(i);
    size_t start = i;
    if (n == -1) {
      while (i < frames && number(i) == -1) i++;
      std::printf("silence %zu..%zu: %zu frames\n", start, i - 1, i - start);
      continue;
    }
    if (n == -2) {
      while (i < frames && number(i) == -2) i++;
      std::printf("foreign %zu..%zu: %zu frames\n", start, i - 1, i - start);
      foreign = true;
      continue;
    }
    while (i + 1 < frames && number(i + 1) == number(i) + 1) i++;
    i++;
    std::printf("run %zu..%zu: stream %lld..%lld\n", start, i - 1, (long long)n, (long long)number(i - 1));
    if (n > expected) skipped += n - expected;
    if (n < expected) backwards = true;
    expected = number(i - 1) + 1;
  }
  if (expected < (int64_t)streamFrames) skipped += (int64_t)streamFrames - expected;
  if (foreign) std::printf("result: frames that are not the stream's\n");
  else if (backwards) std::printf("result: stream frames out of order\n");
  else if (skipped) std::printf("result: skipped %lld frames\n", (long long)skipped);
  else std::printf("result: ok\n");
  return foreign || backwards || skipped ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--device") o.device = (UINT)std::atoi(next());
    else if (a == "--buffers") o.buffers = std::atoi(next());
    else if (a == "--frames") o.frames = (uint32_t)std::atoi(next());
    else if (a == "--total") o.total = std::atoi(next());
    else if (a == "--file") o.file = next();
    else if (a == "--log") o.log = true;
    else {
      std::fprintf(stderr, "wave_queue_probe: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (o.buffers < 1 || o.buffers > 64 || o.frames < 1 || o.frames > 65536 || o.total < o.buffers ||
      (uint64_t)o.total * o.frames >= (1u << 30)) {
    std::fprintf(stderr, "wave_queue_probe: buffers 1-64, frames 1-65536, total at least buffers\n");
    return 2;
  }
  if (o.file.empty()) {
    const char* root = std::getenv("OSTREVAN_TEST_ROOT");
    if (!root) {
      std::fprintf(stderr, "wave_queue_probe: no --file and no OSTREVAN_TEST_ROOT\n");
      return 2;
    }
    o.file = std::string("Z:") + root + "/audio/default.raw";
    for (char& c : o.file) if (c == '/') c = '\\';
  }
  InitializeCriticalSection(&Lock);
  FinishedEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  DeleteFileA(o.file.c_str());

  WAVEFORMATEX f = {};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = 44100;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 4;
  f.nAvgBytesPerSec = 44100 * 4;
  HWAVEOUT out = nullptr;
  if (waveOutOpen(&out, o.device, &f, (DWORD_PTR)&OnWave, 0, CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    std::fprintf(stderr, "wave_queue_probe: waveOutOpen of device %u failed\n", o.device);
    return 2;
  }
  waveOutPause(out);
  const uint32_t bytes = o.frames * 4;
  std::vector<std::vector<char>> data(o.buffers, std::vector<char>(bytes));
  std::vector<WAVEHDR> headers(o.buffers);
  int written = 0, done = 0;
  auto write = [&](WAVEHDR* h) {
    int index = (int)(h - headers.data());
    if (h->dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(out, h, sizeof *h);
    h->lpData = data[index].data();
    h->dwBufferLength = bytes;
    h->dwFlags = 0;
    FillFrames(h, (uint32_t)written * o.frames, o.frames);
    waveOutPrepareHeader(out, h, sizeof *h);
    MMRESULT r = waveOutWrite(out, h, sizeof *h);
    if (o.log)
      std::printf("write %d: header %d, stream %u..%u%s\n", written, index, written * o.frames,
                  (written + 1) * o.frames - 1, r == MMSYSERR_NOERROR ? "" : " (refused)");
    written++;
  };
  for (int h = 0; h < o.buffers; h++) write(&headers[h]);
  waveOutRestart(out);
  DWORD start = GetTickCount();
  while (done < o.total) {
    if (GetTickCount() - start > 120000) {
      std::fprintf(stderr, "wave_queue_probe: the device stopped returning buffers (%d of %d)\n", done, o.total);
      break;
    }
    WaitForSingleObject(FinishedEvent, 100);
    std::vector<WAVEHDR*> now;
    EnterCriticalSection(&Lock);
    now.swap(Finished);
    LeaveCriticalSection(&Lock);
    for (WAVEHDR* h : now) {
      if (o.log) std::printf("done %d: header %d\n", done, (int)(h - headers.data()));
      done++;
      if (written < o.total) write(h);
    }
  }
  waveOutReset(out);
  for (WAVEHDR& h : headers)
    if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(out, &h, sizeof h);
  waveOutClose(out);
  std::fflush(stdout);
  std::string bytesRead;
  if (!ReadFile(o.file, &bytesRead)) {
    std::fprintf(stderr, "wave_queue_probe: cannot read %s\n", o.file.c_str());
    return 2;
  }
  int r = Report(bytesRead, (uint32_t)o.total * o.frames);
  std::fflush(stdout);
  return r;
}
