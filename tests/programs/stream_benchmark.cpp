// Benchmark of track streaming (not a test; its first line names the kernel
// sets, see mix_benchmark.cpp): one track streams a 60-second
// MT entry from a 16-bit stereo WAV file through the refill rounds of the
// disk thread into its source ring, as a run does, with the ring drained as
// the mix would. It prints the engine frames per second and the multiple of
// real time for one track: a 44.1 kHz file in a 44.1 kHz session (no
// conversion), then a 48 kHz file at each real-time conversion quality,
// then a vari-speed entry at each quality.
//   tools/build.sh x86_64
//   tests/wine_run.sh build/x86_64/bin/stream_benchmark.exe
// The file is written under test-root\scratch first; the operating system's
// file cache may hold it, so the figures are for the reading, conversion and
// ring code rather than the disk.
#include <windows.h>
#include <cmath>
#include <cstdio>
#include <string>
#include "engine/engine_state.h"
#include "engine/rate_converter.h"
#include "engine/source_refill.h"
#include "engine/multitrack_play.h"
#include "engine/run_setup.h"
#include "engine/track_streams.h"
#include "session/edl_tables.h"
#include "session/region_table.h"
#include "session/session_format.h"
#include "tests/support/kernel_sets_line.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

static double Seconds() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return (double)c.QuadPart / f.QuadPart;
}

static std::string Tone(const std::string& folder, uint32_t rate, uint32_t seconds) {
  WavFixture f;
  f.formatCode = 3;
  f.rate = rate;
  f.frames = rate * seconds;
  f.samples.resize((size_t)f.frames * 2);
  for (uint32_t i = 0; i < f.frames; i++)
    f.samples[2 * i] = f.samples[2 * i + 1] = (int16_t)lround(12000 * sin(2 * 3.14159265358979 * 1000.0 * i / rate));
  std::string path = folder + "tone" + std::to_string(rate) + ".wav";
  WriteWavFile(path, f);
  return path;
}

// Streams one entry of the file to its end as one track; the seconds taken
// and the frames streamed.
static double Run(const std::string& path, uint32_t regionFrames, uint32_t length, int32_t variSpeed, uint64_t* frames) {
  ResetSessionTables();
  int region = -1;
  AddRegion(path.c_str(), nullptr, 0, regionFrames, -1, &region);
  const int t = 0;
  GrowEdlTable(kTableMtEntries, 1, 0, t);
  MtEntry& e = EdlTables.mt[t][0];
  memset(&e, 0xFF, sizeof e);
  e.kind = 3;
  e.region = region;
  e.start = 0;
  e.end = length;
  e.softEdgeIn = e.softEdgeOut = 0;
  e.variSpeed = variSpeed;
  memset(&EdlTables.mt[t][1], 0xFF, sizeof(MtEntry));
  EdlTables.mtCount[t] = 1;
  AllocTrackSourceBuffer(0, t, 0);

  EngineRunLists.playTracks[0] = t;
  EngineRunLists.playTracks[1] = -1;
  ClearTrackStream(t);
  TrackStream* ts = &TrackStreams[t];
  ts->readOffset = ts->writeOffset = 0;
  StreamRun.sourceAtEndCount = 0;
  PendingEngineStopReason = kStopNone;
  double start = Seconds();
  SetupTrackStream(t, 0);
  uint64_t got = 0;
  while (!ts->sourceAtEnd && PendingEngineStopReason == kStopNone) {
    RefillSourceRings(-1, 0);
    got += TrackRingFillBytes(ts) / 8;
    ts->readOffset = ts->writeOffset.load();
  }
  double seconds = Seconds() - start;
  *frames = got;
  return seconds;
}

int main() {
  PrepareSessionProcess();
  std::string folder = MakeScratchFolder("stream_benchmark");
  const uint32_t seconds = 60;
  std::string at441 = Tone(folder, 44100, seconds), at48 = Tone(folder, 48000, seconds);
  MtPlay.engineRate = SessionSampleRate = 44100;
  static const char* const kQuality[kRateQualityCount] = {"Lowest", "Low", "Medium", "High", "Highest"};
  printf("%s\n", KernelSetsLine().c_str());
  printf("One track, %u s entry, 16-bit stereo, session 44100 Hz (the refill sleeps 1 ms every 6 tracks: none here)\n",
         seconds);
  printf("%-34s %14s %10s\n", "case", "frames/s", "x realtime");
  uint64_t frames = 0;
  double s = Run(at441, 44100 * seconds, 44100 * seconds, -1, &frames);
  printf("%-34s %14.0f %10.1f\n", "44100 Hz file, no conversion", frames / s, frames / s / 44100);
  for (int q = 0; q < kRateQualityCount; q++) {
    SetRateConversionQuality(kRateConverterRealTime, q);
    s = Run(at48, 48000 * seconds, 44100 * seconds, -1, &frames);
    char name[64];
    snprintf(name, sizeof name, "48000 Hz file, %s", kQuality[q]);
    printf("%-34s %14.0f %10.1f\n", name, frames / s, frames / s / 44100);
  }
  for (int q = 0; q < kRateQualityCount; q++) {
    SetRateConversionQuality(kRateConverterRealTime, q);
    s = Run(at441, 44100 * seconds, 44100 * seconds * 2 / 3, 150000000, &frames);
    char name[64];
    snprintf(name, sizeof name, "vari-speed 1.5, %s", kQuality[q]);
    printf("%-34s %14.0f %10.1f\n", name, frames / s, frames / s / 44100);
  }
  return 0;
}
