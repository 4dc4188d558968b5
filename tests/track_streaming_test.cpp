// Track streaming: one track's MT entries streamed from WAV files into its
// source ring through the refill, compared with frames computed here from
// the fixture's own sample pattern: every playable format, a reversed entry
// across read-block boundaries, SoftEdges on both sides of a splice (half
// gain at the edit point) read through the overlap stream, a plain overlap,
// a 48 kHz file in a 44.1 kHz session, a 48 kHz session and vari-speed
// entries (each followed by an entry that must start exactly on time), a missing file, the
// underrun stop and a failing read.
#include <gtest/gtest.h>
#include <windows.h>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/rate_converter.h"
#include "engine/source_reading.h"
#include "engine/source_refill.h"
#include "engine/multitrack_play.h"
#include "engine/run_setup.h"
#include "engine/track_streams.h"
#include "session/edl_tables.h"
#include "session/region_table.h"
#include "session/session_format.h"
#include "session/sound_file_table.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

BOOL WINAPI FailingRead(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) { return FALSE; }

const double kPi = 3.14159265358979323846;

// The AudioBlock frame of file frame i of a RampSample fixture.
AudioFrame FixtureFrame(int code, uint32_t i) {
  int bits, channels, bytes;
  WavFormatShape(code, &bits, &channels, &bytes);
  int32_t scale = bytes == 2 ? 256 : 1;
  AudioFrame f;
  f.left = RampSample(code, i * channels) * scale;
  f.right = channels == 2 ? RampSample(code, i * channels + 1) * scale : f.left;
  return f;
}

struct Streaming : ::testing::Test {
  std::string folder;
  int track = 0;

  void SetUp() override {
    ResetSessionTables();
    folder = FreshScratchFolder("stream");
    MtPlay.engineRate = 44100;
    SessionSampleRate = 44100;
    PendingEngineStopReason = kStopNone;
    SourceFiles.setFilePointerEx = SetFilePointerEx;
    SourceFiles.readFile = ReadFile;
    SetRateConversionQuality(kRateConverterRealTime, 2);
  }
  void TearDown() override {
    PendingEngineStopReason = kStopNone;
    SourceFiles.setFilePointerEx = SetFilePointerEx;
    SourceFiles.readFile = ReadFile;
  }

  std::string File(const char* name, const WavFixture& f) {
    std::string path = folder + name;
    EXPECT_TRUE(WriteWavFile(path, f));
    return path;
  }
  int Region(const std::string& path, uint32_t start, uint32_t end) {
    int index = -1;
    EXPECT_EQ(AddRegion(path.c_str(), nullptr, start, end, -1, &index), 0);
    return index;
  }
  void Entry(int t, int region, uint32_t start, uint32_t end, int in = 0, int out = 0, int variSpeed = -1,
             int reverse = -1) {
    int n = EdlTables.mtCount[t];
    ASSERT_EQ(GrowEdlTable(kTableMtEntries, n + 1, 0, t), 0);
    MtEntry& e = EdlTables.mt[t][n];
    memset(&e, 0xFF, sizeof e);
    e.kind = 3;
    e.region = region;
    e.start = start;
    e.end = end;
    e.selected = 0;
    e.insertStart = start;
    e.softEdgeIn = in;
    e.softEdgeOut = out;
    e.variSpeed = variSpeed;
    e.offset = -1;
    e.reverse = reverse;
    memset(&EdlTables.mt[t][n + 1], 0xFF, sizeof(MtEntry));
    EdlTables.mtCount[t] = n + 1;
    AllocTrackSourceBuffer(0, t, 0);
  }

  // Places the track at position as a run start does.
  void Place(int t, SamplePosition position) {
    EngineRunLists.playTracks[0] = t;
    EngineRunLists.playTracks[1] = -1;
    ClearTrackStream(t);
    TrackStream* ts = &TrackStreams[t];
    ts->readOffset = 0;
    ts->writeOffset = 0;
    ts->streamPosition = ts->startPosition = ts->previousAudioEnd = position;
    ts->processedPosition = position;
    StreamRun.sourceAtEndCount = 0;
    StreamRun.finishedCount = 0;
    for (int i = 0; i < EdlTables.mtCount[t]; i++) {
      const MtEntry& e = EdlTables.mt[t][i];
      if ((uint64_t)e.end + e.softEdgeOut > position) {
        SetupTrackStream(t, i);
        return;
      }
    }
    MarkTrackSourceAtEnd(t);
  }

  // Streams the placed track through refill rounds, taking the ring's frames
  // as the mix would, until `frames` frames or the end of its entries.
  std::vector<AudioFrame> Drain(int t, size_t frames) {
    std::vector<AudioFrame> out;
    TrackStream* ts = &TrackStreams[t];
    for (int rounds = 0; rounds < 100000 && out.size() < frames; rounds++) {
      RefillSourceRings(-1, 0);
      uint32_t read = ts->readOffset / 8, write = ts->writeOffset / 8;
      while (read != write) {
        out.push_back(ts->ring[read]);
        read = (read + 1) % kSourceRingFrames;
      }
      ts->readOffset = read * 8;
      if (ts->sourceAtEnd && read == write) break;
      if (PendingEngineStopReason != kStopNone) break;
    }
    if (out.size() < frames) out.resize(frames, AudioFrame{0, 0});
    out.resize(frames);
    return out;
  }
  std::vector<AudioFrame> Stream(int t, SamplePosition position, size_t frames) {
    Place(t, position);
    return Drain(t, frames);
  }
};

void ExpectFrames(const std::vector<AudioFrame>& got, const std::vector<AudioFrame>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size());
  size_t bad = 0;
  for (size_t i = 0; i < got.size() && bad < 5; i++) {
    if (got[i].left != want[i].left || got[i].right != want[i].right) {
      ADD_FAILURE() << what << ": frame " << i << " is (" << got[i].left << ", " << got[i].right << "), expected ("
                    << want[i].left << ", " << want[i].right << ")";
      bad++;
    }
  }
}

// Frames at..at+count of got against want(i); the first that differs is a
// test failure.
void ExpectFramesAt(const std::vector<AudioFrame>& got, size_t at, uint32_t count,
                    const std::function<AudioFrame(uint32_t)>& want, const char* what) {
  for (uint32_t i = 0; i < count; i++) {
    AudioFrame w = want(i), g = got[at + i];
    if (g.left != w.left || g.right != w.right) {
      ADD_FAILURE() << what << " frame " << i << " is (" << g.left << ", " << g.right << "), expected (" << w.left
                    << ", " << w.right << ")";
      return;
    }
  }
}
AudioFrame RampFrame(uint32_t i) { return FixtureFrame(3, i); }

// ---- Formats, placement, gaps -------------------------------------------------

TEST_F(Streaming, EveryFormatPlaysItsFramesOnTimeWithSilenceBetween) {
  struct Piece {
    int code;
    uint32_t regionStart, regionEnd, at;
  };
  const Piece pieces[] = {
      {3, 1000, 21000, 5000},    // 16-bit stereo
      {8, 0, 15000, 30000},      // 24-bit packed mono
      {11, 500, 10500, 45000},   // 24-bit unpacked stereo, butted to the one before
      {5, 0, 8000, 60000},       // 20-bit packed stereo
      {10, 7, 5007, 70000},      // 20-bit unpacked mono
      {4, 3, 4003, 76000},       // 16-bit mono
      {6, 0, 3000, 81000},       // 20-bit packed mono
      {7, 0, 3000, 85000},       // 24-bit packed stereo
      {9, 0, 3000, 88000},       // 20-bit unpacked stereo
      {12, 0, 3000, 91000},      // 24-bit unpacked mono
  };
  const size_t total = 96000;
  std::vector<AudioFrame> want(total, AudioFrame{0, 0});
  int n = 0;
  for (const Piece& p : pieces) {
    WavFixture f;
    f.formatCode = p.code;
    f.frames = p.regionEnd + 100;
    std::string path = File(("format" + std::to_string(n++) + ".wav").c_str(), f);
    int region = Region(path, p.regionStart, p.regionEnd);
    Entry(track, region, p.at, p.at + (p.regionEnd - p.regionStart));
    for (uint32_t i = 0; i < p.regionEnd - p.regionStart; i++) want[p.at + i] = FixtureFrame(p.code, p.regionStart + i);
  }
  ExpectFrames(Stream(track, 0, total), want, "from 0");
  EXPECT_EQ(TrackStreams[track].sourceAtEnd, 1);
  EXPECT_EQ(StreamRun.sourceAtEndCount, 1) << "counted once";

  // Placed inside the first entry and inside a gap.
  std::vector<AudioFrame> tail(want.begin() + 12345, want.end());
  ExpectFrames(Stream(track, 12345, total - 12345), tail, "from 12345");
  std::vector<AudioFrame> gap(want.begin() + 27000, want.end());
  ExpectFrames(Stream(track, 27000, total - 27000), gap, "from 27000");
}

TEST_F(Streaming, ReversedEntryIsTheTimeReversalAcrossReadBlocks) {
  WavFixture f;
  f.formatCode = 3;
  f.frames = 300000;   // 1.2 MB: several read blocks, many 64 KB steps, and more than the source ring holds
  std::string path = File("long.wav", f);
  int region = Region(path, 10001, 290000);
  const uint32_t length = 290000 - 10001;
  static_assert(290000 - 10001 > kSourceRingFrames, "both streams wrap round their rings");
  Entry(0, region, 1000, 1000 + length, 0, 0, -1, 1);
  Entry(1, region, 1000, 1000 + length);
  std::vector<AudioFrame> reversed = Stream(0, 0, 1000 + length + 10);
  std::vector<AudioFrame> forward = Stream(1, 0, 1000 + length + 10);
  std::vector<AudioFrame> want(reversed.size(), AudioFrame{0, 0});
  for (uint32_t k = 0; k < length; k++) want[1000 + k] = FixtureFrame(3, 289999 - k);
  ExpectFrames(reversed, want, "reversed");
  std::vector<AudioFrame> mirrored(forward.size(), AudioFrame{0, 0});
  for (uint32_t k = 0; k < length; k++) mirrored[1000 + k] = forward[1000 + length - 1 - k];
  ExpectFrames(reversed, mirrored, "mirror of the forward entry");
}

// The end of the pre-fill: the rings are topped up to what the engine takes
// from them at once when the devices start (ten buffers of 4096 frames and
// the underrun margin here), which the two rounds it did before fell short of.
TEST_F(Streaming, ThePrefillTopUpLeavesEveryRingHoldingWhatTheStartTakes) {
  WavFixture f;
  f.formatCode = 3;
  f.frames = 100000;
  int region = Region(File("prefill.wav", f), 0, 100000);
  Entry(track, region, 0, 100000);
  Place(track, 0);
  RefillSourceRings(-1, 0);
  RefillSourceRings(-1, 0);
  TrackStream* ts = &TrackStreams[track];
  const uint32_t want = 10 * 4096 + kUnderrunLimitBytes / kAudioFrameBytes;
  ASSERT_LT(TrackRingFillBytes(ts) / kAudioFrameBytes, want) << "two rounds hold less";
  RefillSourceRingsToHold(want);
  EXPECT_GE(TrackRingFillBytes(ts) / kAudioFrameBytes, want);
  // A stream that ends first stops the top-up at its end, with no more rounds.
  int small = Region(File("short.wav", f), 0, 30000);
  const int other = track == 0 ? 1 : 0;
  Entry(other, small, 0, 30000);
  Place(other, 0);
  RefillSourceRingsToHold(want);
  EXPECT_EQ(TrackStreams[other].sourceAtEnd.load(), 1);
  EXPECT_EQ(TrackRingFillBytes(&TrackStreams[other]) / kAudioFrameBytes, 30000u);
}

// ---- SoftEdges and overlaps ----------------------------------------------------

// A file whose left channel holds `left` and right channel `right` throughout.
WavFixture SteadyFile(uint32_t frames, int16_t left, int16_t right) {
  WavFixture f;
  f.formatCode = 3;
  f.frames = frames;
  f.samples.resize(frames * 2);
  for (uint32_t i = 0; i < frames; i++) {
    f.samples[2 * i] = left;
    f.samples[2 * i + 1] = right;
  }
  return f;
}

// The ramp of a SoftEdge of n frames (n small enough that the gain moves
// every frame): k frames after its start.
int32_t RisingGain(int n, int64_t k) {
  int64_t delta = 525337 / n + 1;
  if (k < 0) return 0;
  int64_t g = k * delta;
  return g > 0xFFFFF ? 0x100000 : (int32_t)g;
}
int32_t FallingGain(int n, int64_t k) {
  int64_t delta = 525337 / n + 1;
  if (k < 0) return 0x100000;
  int64_t g = 0x100000 - k * delta;
  return g < 0 ? 0 : (int32_t)g;
}
int32_t Scaled(int32_t v, int32_t gain) { return (int32_t)((int64_t)v * gain / 0x100000); }

TEST_F(Streaming, SplicedSoftEdgesCrossAtHalfGainThroughTheOverlapStream) {
  // A on the left channel, B on the right; the splice at 11000 with SoftEdges
  // of 500 frames: A fades out over 10500-11500, B fades in over 10500-11500.
  const int n = 500;
  int a = Region(File("a.wav", SteadyFile(40000, 10000, 0)), 5000, 15000);
  int b = Region(File("b.wav", SteadyFile(40000, 0, 20000)), 8000, 18000);
  Entry(track, a, 1000, 11000, 0, n);
  Entry(track, b, 11000, 21000, n, 0);
  std::vector<AudioFrame> got = Stream(track, 0, 23000);
  const int32_t va = 10000 * 256, vb = 20000 * 256;
  std::vector<AudioFrame> want(got.size(), AudioFrame{0, 0});
  for (int64_t x = 1000; x < 11500; x++) want[x].left = Scaled(va, FallingGain(n, x - 10500));
  for (int64_t x = 10500; x < 21000; x++) want[x].right = Scaled(vb, RisingGain(n, x - 10500));
  ExpectFrames(got, want, "splice");
  // At the edit point each side is at half gain and the two add up to unity.
  EXPECT_NEAR(got[11000].left / (double)va, 0.5, 0.005);
  EXPECT_NEAR(got[11000].right / (double)vb, 0.5, 0.005);
  for (int x = 10400; x < 11600; x++)
    EXPECT_NEAR(got[x].left / (double)va + got[x].right / (double)vb, 1.0, 0.003) << "frame " << x;
}

TEST_F(Streaming, SoftEdgesAreCutToTheAudioTheFileHas) {
  // The Region starts 100 frames into its file: a SoftEdge-in of 500 becomes
  // a ramp of 100 that starts 100 frames early. Reversed, the pre-roll comes
  // from after the Region's end (here 300 frames are left there).
  const int32_t v = 8000 * 256;
  int a = Region(File("cut.wav", SteadyFile(5000, 8000, 8000)), 100, 4700);
  Entry(0, a, 2000, 6600, 500, 0);
  Entry(1, a, 2000, 6600, 500, 0, -1, 1);
  std::vector<AudioFrame> forward = Stream(0, 0, 7000);
  std::vector<AudioFrame> reversed = Stream(1, 0, 7000);
  for (int x = 0; x < 1900; x++) ASSERT_EQ(forward[x].left, 0) << x;
  for (int x = 1900; x < 2400; x++) ASSERT_EQ(forward[x].left, Scaled(v, RisingGain(100, x - 1900))) << x;
  EXPECT_EQ(forward[6599].left, v);
  EXPECT_EQ(forward[6600].left, 0);
  for (int x = 0; x < 1700; x++) ASSERT_EQ(reversed[x].left, 0) << x;
  for (int x = 1700; x < 2600; x++) ASSERT_EQ(reversed[x].left, Scaled(v, RisingGain(300, x - 1700))) << x;
}

TEST_F(Streaming, OverlappingEntryIsAddedFromItsStartAndCarriesOn) {
  WavFixture f;
  f.formatCode = 3;
  f.frames = 30000;
  std::string path = File("overlap.wav", f);
  int a = Region(path, 0, 10000);
  int b = Region(path, 15000, 25000);
  for (int reverse = 0; reverse < 2; reverse++) {
    SCOPED_TRACE(reverse ? "overlap reversed" : "overlap forward");
    int t = reverse;
    Entry(t, a, 0, 10000);
    Entry(t, b, 6001, 16001, 0, 0, -1, reverse ? 1 : -1);   // starts inside a refill chunk
    std::vector<AudioFrame> got = Stream(t, 0, 17000);
    std::vector<AudioFrame> want(got.size(), AudioFrame{0, 0});
    for (uint32_t x = 0; x < 10000; x++) want[x] = FixtureFrame(3, x);
    for (uint32_t x = 6001; x < 16001; x++) {
      uint32_t k = x - 6001;
      AudioFrame s = FixtureFrame(3, reverse ? 25000 - 1 - k : 15000 + k);
      want[x].left += s.left;
      want[x].right += s.right;
    }
    ExpectFrames(got, want, "overlap");
  }
}

TEST_F(Streaming, EntriesStayOnTimeWhateverTheirRegionsHold) {
  // A Region longer than its entry, one shorter, and one that runs past the
  // end of its file's data: each plays what it has, no further than its
  // entry, and the entry after it starts exactly on time.
  WavFixture f;
  f.formatCode = 3;
  f.frames = 6000;
  std::string path = File("short.wav", f);
  int longer = Region(path, 0, 5000), shorter = Region(path, 100, 3100), past = Region(path, 0, 5000);
  EdlTables.regions[past].end = 10000;   // as a session file may say
  int after = Region(path, 2000, 2500);
  Entry(track, longer, 1000, 3000);
  Entry(track, after, 3000, 3500);
  Entry(track, shorter, 4000, 9000);
  Entry(track, after, 9000, 9500);
  Entry(track, past, 10000, 20000);
  Entry(track, after, 20000, 20500);
  std::vector<AudioFrame> got = Stream(track, 0, 21000);
  std::vector<AudioFrame> want(got.size(), AudioFrame{0, 0});
  for (uint32_t x = 0; x < 2000; x++) want[1000 + x] = FixtureFrame(3, x);
  for (uint32_t x = 0; x < 3000; x++) want[4000 + x] = FixtureFrame(3, 100 + x);
  for (uint32_t x = 0; x < 6000; x++) want[10000 + x] = FixtureFrame(3, x);
  for (uint32_t at : {3000u, 9000u, 20000u})
    for (uint32_t x = 0; x < 500; x++) want[at + x] = FixtureFrame(3, 2000 + x);
  ExpectFrames(got, want, "on time");
}

// ---- Rate conversion ------------------------------------------------------------

// Level and phase-free error of a stretch against a sine of the given
// frequency: the fitted amplitude and the residual relative to it.
void FitSine(const std::vector<AudioFrame>& v, size_t from, size_t to, double frequency, double rate, double* amplitude,
             double* residual) {
  double c = 0, s = 0;
  for (size_t i = from; i < to; i++) {
    double w = 2 * kPi * frequency * i / rate;
    c += v[i].left * cos(w);
    s += v[i].left * sin(w);
  }
  c *= 2.0 / (to - from);
  s *= 2.0 / (to - from);
  double e = 0;
  for (size_t i = from; i < to; i++) {
    double w = 2 * kPi * frequency * i / rate;
    double d = v[i].left - (c * cos(w) + s * sin(w));
    e += d * d;
  }
  *amplitude = sqrt(c * c + s * s);
  *residual = sqrt(e / (to - from)) / *amplitude;
}

WavFixture SineFile(uint32_t rate, uint32_t frames, double frequency) {
  WavFixture f;
  f.formatCode = 3;
  f.rate = rate;
  f.frames = frames;
  f.samples.resize(frames * 2);
  for (uint32_t i = 0; i < frames; i++)
    f.samples[2 * i] = f.samples[2 * i + 1] = (int16_t)lround(16000 * sin(2 * kPi * frequency * i / rate));
  return f;
}

TEST_F(Streaming, FileAtAnotherRateAndVariSpeedKeepPitchLevelAndTiming) {
  struct Case {
    uint32_t sessionRate;  // the engine rate of the run (the session's, copied at the run start)
    uint32_t fileRate;
    int32_t variSpeed;
    double heard;          // the frequency heard in the session
    uint32_t length;       // the entry's length at the session rate
  };
  const Case cases[] = {
      {44100, 48000, -1, 1000.0, 44100},         // 48000 frames of a 1 kHz tone last one second
      {44100, 44100, 150000000, 1500.0, 29400},  // vari-speed 1.5: a third shorter, a fifth up
      {44100, 44100, 75000000, 750.0, 58800},    // vari-speed 0.75
      {48000, 48000, -1, 1000.0, 48000},         // a 48 kHz session: its own files play frame for frame
      {48000, 44100, 200000000, 2000.0, 24000},  // ... and a 44.1 kHz file at vari-speed 2: an octave up
  };
  const double worst[kRateQualityCount] = {0.01, 0.003, 0.003, 0.003, 0.003};
  for (int quality = 0; quality < kRateQualityCount; quality++) {
    SetRateConversionQuality(kRateConverterRealTime, quality);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "quality " << quality << " session " << c.sessionRate << " file "
                                        << c.fileRate << " vari-speed " << c.variSpeed);
      ResetSessionTables();
      MtPlay.engineRate = SessionSampleRate = c.sessionRate;
      const std::string tag = std::to_string(c.sessionRate) + "_" + std::to_string(c.fileRate) + "_" +
                              std::to_string(c.variSpeed) + "_" + std::to_string(quality);
      uint32_t fileFrames = c.fileRate;   // one second
      int tone = Region(File(("tone" + tag + ".wav").c_str(), SineFile(c.fileRate, fileFrames, 1000.0)), 0, fileFrames);
      WavFixture next;
      next.formatCode = 3;
      next.rate = c.sessionRate;
      next.frames = 3000;
      int after = Region(File(("next" + tag + ".wav").c_str(), next), 0, 3000);
      Entry(track, tone, 1000, 1000 + c.length, 0, 0, c.variSpeed);
      Entry(track, after, 1000 + c.length, 1000 + c.length + 3000);
      std::vector<AudioFrame> got = Stream(track, 0, 1000 + c.length + 3000 + 100);
      // The tone: at its frequency and level, with little else.
      std::vector<AudioFrame> tonePart(got.begin() + 1000, got.begin() + 1000 + c.length);
      double amplitude, residual;
      FitSine(tonePart, 2000, c.length - 2000, c.heard, c.sessionRate, &amplitude, &residual);
      EXPECT_NEAR(amplitude, 16000 * 256, 16000 * 256 * 0.01);
      EXPECT_LT(residual, worst[quality]);
      // The next entry starts exactly on time, frame for frame.
      ExpectFramesAt(got, 1000 + c.length, 3000, RampFrame, "next entry");
    }
  }
  MtPlay.engineRate = SessionSampleRate = 44100;
}

// A converted entry whose length, rounded at the session rate, leaves a few
// of its Region's file frames over at its end: the entry ends at its end, at
// every quality, and the next one starts on time. At the "Lowest" quality a
// whole number of file frames per engine frame picks every ratio-th frame.
TEST_F(Streaming, ARoundedConvertedEntryEndsOnTimeAtEveryQuality) {
  struct Case {
    uint32_t sessionRate, fileRate;
    uint32_t regionFrames, entryFrames;   // file frames of the Region; timeline frames of the entry
  };
  const Case cases[] = {
      {12000, 96000, 24003, 3000},   // 8 times down: 3000.375 rounds down, three file frames over
      {6000, 48000, 16003, 2000},    // the same at 6 kHz
      {11025, 44100, 15001, 3750},   // 4 times down: one frame over
  };
  for (int quality = 0; quality < kRateQualityCount; quality++) {
    SetRateConversionQuality(kRateConverterRealTime, quality);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "quality " << quality << " session " << c.sessionRate << " file "
                                        << c.fileRate << " entry " << c.entryFrames);
      ResetSessionTables();
      PendingEngineStopReason = kStopNone;
      MtPlay.engineRate = SessionSampleRate = c.sessionRate;
      const std::string tag = std::to_string(c.sessionRate) + "_" + std::to_string(c.entryFrames) + "_" +
                              std::to_string(quality);
      WavFixture source;
      source.rate = c.fileRate;
      source.frames = c.regionFrames + 100;
      WavFixture next;
      next.rate = c.sessionRate;
      next.frames = 2000;
      int a = Region(File(("source" + tag + ".wav").c_str(), source), 0, c.regionFrames);
      int b = Region(File(("next" + tag + ".wav").c_str(), next), 0, 2000);
      Entry(track, a, 0, c.entryFrames);
      Entry(track, b, c.entryFrames, c.entryFrames + 2000);
      std::vector<AudioFrame> got = Stream(track, 0, c.entryFrames + 2000 + 100);
      EXPECT_EQ(PendingEngineStopReason, kStopNone);
      if (quality == 0) {
        const uint32_t step = c.fileRate / c.sessionRate;
        ExpectFramesAt(got, 0, c.entryFrames, [&](uint32_t i) { return RampFrame(i * step); }, "entry");
      }
      ExpectFramesAt(got, c.entryFrames, 2000, RampFrame, "next entry");
    }
  }
  MtPlay.engineRate = SessionSampleRate = 44100;
}

// The converter's range, at its edges both ways and at the rates a session,
// its files and vari-speed give.
TEST(ConverterRange, BoundsUpsamplingAndDownsamplingAtTheRefillChunk) {
  struct Case {
    uint64_t ratio;
    bool taken;
  } cases[] = {
      {0, false},
      {9374991, false},     // a chunk of 12,288 file frames would become 1,048,577 bytes
      {9374992, true},      // ... 1,048,576 bytes: the converter's input limit
      {kRatioUnity, true},
      {1066667683, true},   // a chunk of engine frames takes 1,048,576 bytes of file frames
      {1066667684, false},
      {0xFFFFFFFFull, false},
      {0x100000000ull, false},
      {StreamRatio(44100, 3000, -1), false},           // 14.7 down: an older list's 3000 Hz session
      {StreamRatio(48000, 8000, -1), true},            // 6 down
      {StreamRatio(96000, 48000, 200000000), true},    // 2 down at vari-speed 2: 4
      {StreamRatio(96000, 8000, -1), false},           // 12 down
      {StreamRatio(11025, 96000, -1), true},           // 8.7 up
      {StreamRatio(8000, 96000, -1), false},           // 12 up
      {StreamRatio(8000, 44100, 50000000), false},     // 5.5 up at vari-speed 0.5: 11
  };
  for (const Case& c : cases) EXPECT_EQ(ConverterRatioInRange(c.ratio), c.taken) << c.ratio;
}

// A 44.1 kHz file in a 3000 Hz session (14.7 times down): the run's check
// finds it from any start before its end, its set-up stops the run with
// reason 11, and zero-cross snapping does not read it.
TEST_F(Streaming, AnEntryOutsideTheConverterRangeIsFoundBeforeItsStreamAndStopsAtItsSetUp) {
  MtPlay.engineRate = SessionSampleRate = 3000;
  WavFixture here, fast;
  here.rate = 3000;
  here.frames = 3000;
  fast.rate = 44100;
  fast.frames = 44100;
  int a = Region(File("here.wav", here), 0, 3000), b = Region(File("fast.wav", fast), 0, 44100);
  Entry(track, a, 0, 3000);
  Entry(track, b, 3000, 6000);
  EngineRunLists.playTracks[0] = track;
  EngineRunLists.playTracks[1] = -1;
  EXPECT_FALSE(PlayTrackRatiosInRange(0));
  EXPECT_FALSE(PlayTrackRatiosInRange(5999));
  EXPECT_TRUE(PlayTrackRatiosInRange(6000)) << "an entry the run never reaches";
  Place(track, 3000);
  EXPECT_EQ(PendingEngineStopReason, kStopRateOutOfRange);
  PendingEngineStopReason = kStopNone;
  EXPECT_EQ(SetupTrackStreamAt(track, 1, 100), 1);
  EXPECT_EQ(SetupTrackStreamAt(track, 0, 100), 0);
  MtPlay.engineRate = SessionSampleRate = 44100;
}

// ---- Missing files, underrun, failing reads --------------------------------------

TEST_F(Streaming, MissingFilePlaysSilenceAndTheNextEntryOnTime) {
  WavFixture f;
  f.formatCode = 3;
  f.frames = 10000;
  std::string gone = File("gone.wav", f), here = File("here.wav", f);
  int a = Region(gone, 0, 5000), b = Region(here, 1000, 6000);
  EdlTables.soundFiles[EdlTables.regions[a].soundFile].streamHandle = kMissing;
  Entry(track, a, 1000, 6000, 300, 300);
  Entry(track, b, 6000, 11000);
  std::vector<AudioFrame> got = Stream(track, 0, 12000);
  std::vector<AudioFrame> want(got.size(), AudioFrame{0, 0});
  for (uint32_t x = 6000; x < 11000; x++) want[x] = FixtureFrame(3, 1000 + x - 6000);
  ExpectFrames(got, want, "missing then present");
}

TEST_F(Streaming, LowRingStopsTheRunAndAFailedReadStopsFilling) {
  WavFixture f;
  f.formatCode = 3;
  f.frames = 100000;
  int a = Region(File("long.wav", f), 0, 100000);
  Entry(track, a, 0, 100000);
  Place(track, 0);
  RefillSourceRings(-1, 1);
  EXPECT_EQ(PendingEngineStopReason, kStopSourceUnderrun) << "an empty ring with the check on";
  PendingEngineStopReason = kStopNone;
  RefillSourceRings(-1, 0);
  EXPECT_EQ(TrackRingFillBytes(&TrackStreams[track]), kRefillChunkBytes) << "one chunk per round";
  RefillSourceRings(-1, 1);
  EXPECT_EQ(PendingEngineStopReason, kStopNone) << "a chunk is above the underrun limit";

  // A read that fails: the track is not filled, and the reader says so.
  Place(track, 0);
  SourceFiles.readFile = FailingRead;
  RefillSourceRings(-1, 0);
  EXPECT_EQ(TrackRingFillBytes(&TrackStreams[track]), 0u);
  EXPECT_EQ(ReadSourceFrames(track, 1000), -1);
  RefillSourceRings(-1, 1);
  EXPECT_EQ(PendingEngineStopReason, kStopSourceUnderrun);
}

TEST_F(Streaming, SetupAtAnOffsetReadsFromThereInBothDirections) {
  WavFixture f;
  f.formatCode = 7;
  f.frames = 20000;
  int a = Region(File("snap.wav", f), 2000, 12000);
  Entry(0, a, 5000, 15000);
  Entry(1, a, 5000, 15000, 0, 0, -1, 1);
  for (int t = 0; t < 2; t++) {
    ASSERT_EQ(SetupTrackStreamAt(t, 0, 3000), 0);
    TrackStreams[t].readOffset = TrackStreams[t].writeOffset = 0;
    ASSERT_EQ(ReadSourceFrames(t, 1600), 1600);
    for (uint32_t i = 0; i < 1600; i++) {
      AudioFrame w = FixtureFrame(7, t == 0 ? 2000 + 3000 + i : 12000 - 1 - 3000 - i);
      ASSERT_EQ(TrackStreams[t].ring[i].left, w.left) << "track " << t << " frame " << i;
    }
    EXPECT_EQ(SetupTrackStreamAt(t, 0, 10001), 1) << "beyond the entry";
  }
}

}  // namespace
