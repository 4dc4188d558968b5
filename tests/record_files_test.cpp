// Recording from an input device's ring to disk: a take of a known ramp
// lands in Session_Vox.wav and its PeakData sample for sample (16 bits,
// 24 packed, 24 unpacked), the second take appends, a punch range gives a
// take of exactly its length at its place on the track, a writer that
// falls further behind than the ring holds ends the run with the overrun
// reason and keeps every frame up to it, and the record file names: a
// file of another format in the way is renamed once, then the run refused;
// a name that does not fit is refused; ReTake cuts the file and its
// PeakData back to the last take's start or the cursor (never past the
// take's end) or to nothing, and the next take appends at the cut.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "editing/mt_entry_operations.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/multitrack_play.h"
#include "engine/record_files.h"
#include "engine/gain_loader.h"
#include "engine/run_setup.h"
#include "engine/soundfile_play.h"
#include "engine/track_streams.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_labels.h"
#include "session/edl_file_sections.h"
#include "session/edl_tables.h"
#include "session/session_format.h"
#include "session/wave_files.h"
#include "session/region_table.h"
#include "session/sound_file_table.h"
#include "shell/preferences.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

constexpr uint32_t kDeviceRingBytes = 0x40000;

struct Recording : ::testing::Test {
  std::string folder;
  std::vector<uint8_t> deviceRing[2];
  uint32_t fed[2] = {0, 0};   // frames fed so far to each device (the ramp continues over takes)
  void SetUp() override {
    ResetSessionTables();
    for (int r = 0; r < kMtRowCount; r++) MtTrackOrder[r] = r;
    folder = FreshScratchFolder("record");
    SessionSampleRate = 44100;
    Working.sessionBits = 16;
    RecordPacking = 2;
    strcpy(RecordFileBaseName, (folder + "Session").c_str());
    strcpy(MixerLabels[0], "Vox");
    strcpy(MixerLabels[1], "Gtr");
    for (int d = 0; d < 2; d++) {
      deviceRing[d].assign(kDeviceRingBytes, 0);
      SetWaveSlotRing(true, d, deviceRing[d].data(), kDeviceRingBytes);
      WaveInSlots[d].readOffset = WaveInSlots[d].writeOffset = 0;
    }
    WaveRun.inThreshold = 0;
    WaveRun.tavixInInUse = 0;
    PendingEngineStopReason = kStopNone;
    Prefs.loopbackLatency = 0;
    EngineRunSizes.latencyFrames = 0;
    MtPlay.engineRate = SessionSampleRate;
  }
  void TearDown() override {
    while (ArmedMeterCount() > 0) DisarmRecordTrack(RecordMeters[ActiveMeterSlots[0]].track);
    for (int d = 0; d < 2; d++) SetWaveSlotRing(true, d, nullptr, 0);
    CurrentEngineState = kEngineIdle;
    PendingEngineStopReason = kStopNone;
    for (int32_t& level : RecordInputLevels) level = 320;
  }
  // A case of its own: a fresh session and folder, the session's bits and
  // packing, both devices' rings and ramps from their start.
  void StartCase(int bits = 16, int packing = 2) {
    ResetSessionTables();
    folder = FreshScratchFolder("record");
    strcpy(RecordFileBaseName, (folder + "Session").c_str());
    Working.sessionBits = bits;
    RecordPacking = packing;
    for (int d = 0; d < 2; d++) {
      fed[d] = 0;
      WaveInSlots[d].readOffset = WaveInSlots[d].writeOffset = 0;
    }
  }
  // Left and right of frame i of the ramp, at 24-bit scale; device 2 plays
  // the ramp from further on.
  static int32_t Left(uint32_t i) { return static_cast<int32_t>((i * 977u) % 0xFFFFFFu) - 0x7FFFFF; }
  static int32_t Right(uint32_t i) { return -Left(i) - 1; }
  static uint32_t DeviceFrame(int device, uint32_t i) { return device == 0 ? i : i + 7777; }
  // What waveIn hands the device ring: frames of the run's device format.
  void Deliver(uint32_t frames, int device = 0) {
    const bool wide = MtPlay.engineBits > 16;
    std::vector<uint8_t>& ring = deviceRing[device];
    uint32_t at = WaveInSlots[device].writeOffset;
    for (uint32_t f = 0; f < frames; f++, fed[device]++) {
      const uint32_t i = DeviceFrame(device, fed[device]);
      if (wide) {
        int32_t v[2] = {static_cast<int32_t>(static_cast<uint32_t>(Left(i)) << 8),
                        static_cast<int32_t>(static_cast<uint32_t>(Right(i)) << 8)};
        memcpy(ring.data() + at, v, 8);
        at = (at + 8) % kDeviceRingBytes;
      } else {
        int16_t v[2] = {static_cast<int16_t>(Left(i) >> 8), static_cast<int16_t>(Right(i) >> 8)};
        memcpy(ring.data() + at, v, 4);
        at = (at + 4) % kDeviceRingBytes;
      }
    }
    WaveInSlots[device].writeOffset = at;
  }
  // An SRP run's record side from start, in 16 bits, not punched in yet.
  void OpenSrpRun(SamplePosition start) {
    MtPlay.engineBits = 16;
    ASSERT_EQ(OpenRecordFiles(), 0);
    CurrentEngineState = kEngineSrp;
    PrepareRecordSlotsAt(start);
  }
  // One tick of the capture and one round of the writer after frames came
  // to each device in use (device 2 gets frames2).
  void CaptureRound(uint32_t frames, uint32_t frames2 = 0) {
    Deliver(frames, 0);
    if (frames2) Deliver(frames2, 1);
    ProcessRecordInputTick();
    FlushRecordRings(-1);
  }
  // A REC run: the inputs are captured from start with the punch-in there;
  // frames arrive in device buffers of 1024, the writer runs after each
  // unless stalled; the stop flushes and completes the take.
  void RecordTake(SamplePosition start, uint32_t frames, bool writerStalled = false) {
    MtPlay.engineBits = Working.sessionBits;
    MtPlay.engineRate = SessionSampleRate;
    ASSERT_EQ(OpenRecordFiles(), 0);
    CurrentEngineState = kEngineRecord;
    PrepareRecordSlotsAt(start);
    RecordTransport.punchIn = start;
    BeginTakeWriting();
    for (uint32_t done = 0; done < frames;) {
      uint32_t n = frames - done < 1024 ? frames - done : 1024;
      Deliver(n);
      done += n;
      ProcessRecordInputTick();
      if (!writerStalled) FlushRecordRings(-1);
    }
    FlushRecordRings(-1, 1);
    CompleteAllTakes();
    CurrentEngineState = kEngineIdle;
  }
  std::vector<int32_t> FileSamples(const std::string& path, SampleFormatCode code) {
    std::string b = ReadWholeFile(path);
    const SampleFormatLayout* f = GetSampleFormatLayout(code);
    std::vector<int32_t> out;
    for (size_t at = 44; at + f->sampleBytes <= b.size(); at += f->sampleBytes) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(b.data()) + at;
      if (f->sampleBytes == 2) out.push_back(static_cast<int16_t>(ReadLe16(p)));
      else if (f->sampleBytes == 3) out.push_back(static_cast<int32_t>((p[0] | p[1] << 8 | p[2] << 16) << 8) >> 8);
      else out.push_back(static_cast<int32_t>(ReadLe32(p)));
    }
    return out;
  }
};

TEST_F(Recording, TakesOfARampAreStoredExactlyAndTheNextTakeAppends) {
  struct Case { int bits, packing; SampleFormatCode code; };
  for (Case c : {Case{16, 2, 3}, Case{24, 2, 7}, Case{24, 3, 11}}) {
    SCOPED_TRACE(c.bits * 10 + c.packing);
    StartCase(c.bits, c.packing);
    ASSERT_GE(ArmRecordTrack(0, kSourceDeviceStereo, 0), 0);
    const RecordMeterSlot& m = RecordMeters[ActiveMeterSlots[0]];
    EXPECT_EQ(std::string(m.path), folder + "Session_Vox.wav");
    RecordTake(5000, 1000);
    RecordTake(9000, 3000);
    EXPECT_EQ(PendingEngineStopReason.load(), kStopNone);

    std::vector<int32_t> got = FileSamples(folder + "Session_Vox.wav", c.code);
    ASSERT_EQ(got.size(), 2u * 4000);
    for (uint32_t i = 0; i < 4000; i++) {
      int32_t l = c.bits == 16 ? Left(i) >> 8 : Left(i), r = c.bits == 16 ? Right(i) >> 8 : Right(i);
      ASSERT_EQ(got[2 * i], l) << "frame " << i;
      ASSERT_EQ(got[2 * i + 1], r) << "frame " << i;
    }
    // One peak frame per 256 sample frames, on 256-frame boundaries of the
    // file across both takes.
    const SampleFormatLayout* f = GetSampleFormatLayout(c.code);
    std::string peaks = ReadWholeFile(folder + "Session_Vox.wpd");
    EXPECT_EQ(peaks.size(), f->frameBytes * (3u + 12u));
    // Both takes are Regions placed at their punch-in on track 0.
    int count = 0;
    MtEntry* list = MtTrackList(0, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].start, 5000u);
    EXPECT_EQ(list[0].end, 6000u);
    EXPECT_EQ(list[1].start, 9000u);
    EXPECT_EQ(list[1].end, 12000u);
    const RegionRecord& second = EdlTables.regions[list[1].region];
    EXPECT_EQ(second.start, 1000u);
    EXPECT_EQ(second.end, 4000u);
    EXPECT_STREQ(second.name, "Vox | #002");   // the track label, numbered by the Region table
    DisarmRecordTrack(0);
  }
}

TEST_F(Recording, APunchRangeGivesATakeOfExactlyItsLength) {
  ASSERT_GE(ArmRecordTrack(0, kSourceDeviceLeft, 0), 0);
  OpenSrpRun(10000);
  // The punch-in is noticed after its audio has passed the writer: it backs up.
  CaptureRound(3000);
  RecordTransport.punchIn = 10500;
  RecordTransport.punchOut = 12000;
  RecordTransport.autoPunchedOut = 1;
  Prefs.autoRecordSoftEdgeMs = 10;   // the take gets SoftEdges of 10 ms
  BeginTakeWriting();
  for (int i = 0; i < 200; i++) CaptureRound(1024);
  CurrentEngineState = kEngineIdle;
  int count = 0;
  MtEntry* list = MtTrackList(0, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list[0].start, 10500u);
  EXPECT_EQ(list[0].end, 12000u);
  const RegionRecord& r = EdlTables.regions[list[0].region];
  // Mono left: the file frame at the Region start is input frame 500.
  std::vector<int32_t> got = FileSamples(folder + "Session_Vox.wav", 4);
  ASSERT_GE(got.size(), r.end);
  EXPECT_EQ(r.end - r.start, 1500u);
  for (uint32_t i = r.start; i < r.end; i++) ASSERT_EQ(got[i], Left(i - r.start + 500) >> 8) << i;
  // The Auto Record SoftEdges of 10 ms (442 frames), centred on the edges:
  // the file holds no audio before the take, some after it.
  EXPECT_EQ(list[0].softEdgeIn, 0);
  EXPECT_EQ(list[0].softEdgeOut, static_cast<int32_t>(std::min<size_t>(442, got.size() - r.end)));
  EXPECT_GT(list[0].softEdgeOut, 0);
  Prefs.autoRecordSoftEdgeMs = 0;
}

// Two meters on two input devices, the second device a buffer behind the
// first (it delivers later): each take holds its own device's input from the
// punch-in on, whether the punch-in came after both meters had passed it
// (the writer backs each up by its own distance) or ahead of both.
TEST_F(Recording, MetersOnTwoDevicesEachTakeTheirInputFromThePunchIn) {
  for (SamplePosition in : {SamplePosition(10500), SamplePosition(14000)}) {
    SCOPED_TRACE(in);
    StartCase();
    ASSERT_GE(ArmRecordTrack(0, kSourceDeviceStereo, 0), 0);
    ASSERT_GE(ArmRecordTrack(1, kSourceDeviceStereo, 1), 0);
    OpenSrpRun(10000);
    CaptureRound(3000, 2000);
    RecordTransport.punchIn = in;
    RecordTransport.punchOut = in + 1500;
    RecordTransport.autoPunchedOut = 1;
    BeginTakeWriting();
    for (int i = 0; i < 200; i++) CaptureRound(1024, 1024);
    CurrentEngineState = kEngineIdle;
    EXPECT_EQ(PendingEngineStopReason.load(), kStopNone);
    for (int track = 0; track < 2; track++) {
      SCOPED_TRACE(track);
      int count = 0;
      MtEntry* list = MtTrackList(track, &count);
      ASSERT_EQ(count, 1);
      EXPECT_EQ(list[0].start, in);
      EXPECT_EQ(list[0].end, in + 1500);
      const RegionRecord& r = EdlTables.regions[list[0].region];
      ASSERT_EQ(r.end - r.start, 1500u);
      std::vector<int32_t> got = FileSamples(folder + (track == 0 ? "Session_Vox.wav" : "Session_Gtr.wav"), 3);
      ASSERT_GE(got.size(), 2u * r.end);
      // Timeline 10000 is the device's first frame.
      for (uint32_t i = 0; i < 1500; i++)
        ASSERT_EQ(got[2 * (r.start + i)], Left(DeviceFrame(track, in - 10000 + i)) >> 8) << "take frame " << i;
    }
    DisarmRecordTrack(0);
    DisarmRecordTrack(1);
  }
}

// A stop that comes before the writer has seen the input past a manual
// punch-in: the take still starts at the punch-in, and input that never
// reached it writes nothing.
TEST_F(Recording, AStopRightAfterThePunchInKeepsTheInputBeforeItOutOfTheTake) {
  struct Case { uint32_t after; bool take; };
  for (Case c : {Case{1000, true}, Case{300, false}}) {
    SCOPED_TRACE(c.after);
    StartCase();
    ASSERT_GE(ArmRecordTrack(0, kSourceDeviceStereo, 0), 0);
    OpenSrpRun(10000);
    CaptureRound(1000);   // not punched in: passed over
    RecordTransport.punchIn = 11500;
    BeginTakeWriting();
    Deliver(c.after);
    ProcessRecordInputTick();
    // Stop before the writer's next round.
    FlushRecordRings(-1, 1);
    CompleteAllTakes();
    CurrentEngineState = kEngineIdle;
    int count = 0;
    MtEntry* list = MtTrackList(0, &count);
    std::vector<int32_t> got = FileSamples(folder + "Session_Vox.wav", 3);
    if (!c.take) {
      EXPECT_EQ(count, 0);
      EXPECT_TRUE(got.empty()) << got.size() / 2 << " frames written";
      DisarmRecordTrack(0);
      continue;
    }
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].start, 11500u);
    EXPECT_EQ(list[0].end, 12000u);
    const RegionRecord& r = EdlTables.regions[list[0].region];
    ASSERT_EQ(r.end - r.start, 500u);
    ASSERT_GE(got.size(), 2u * r.end);
    for (uint32_t i = 0; i < 500; i++) ASSERT_EQ(got[2 * (r.start + i)], Left(1500 + i) >> 8) << i;
    DisarmRecordTrack(0);
  }
}

// Above 0 dB the input level drives the ramp past full scale: every format
// stores the largest sample of its sign there, never one wrapped round.
TEST_F(Recording, SamplesPastFullScaleAreClippedInEveryFormat) {
  struct Case { int bits, packing; SampleFormatCode code; };
  for (Case c : {Case{16, 2, 3}, Case{24, 2, 7}, Case{24, 3, 11}}) {
    SCOPED_TRACE(c.bits * 10 + c.packing);
    StartCase(c.bits, c.packing);
    ASSERT_GE(ArmRecordTrack(0, kSourceDeviceStereo, 0), 0);
    RecordInputLevels[0] = 400;   // +20 dB
    RecordTake(5000, 2000);
    std::vector<int32_t> got = FileSamples(folder + "Session_Vox.wav", c.code);
    ASSERT_EQ(got.size(), 2u * 2000);
    int clipped = 0;
    for (uint32_t i = 0; i < 2000; i++) {
      const int32_t in = c.bits == 16 ? (Left(i) >> 8) * 256 : Left(i);
      int64_t v = (static_cast<int64_t>(in) * LevelGain(400)) >> 20;
      if (v > 0x7FFFFF || v < -0x800000) clipped++;
      v = v > 0x7FFFFF ? 0x7FFFFF : v < -0x800000 ? -0x800000 : v;
      ASSERT_EQ(got[2 * i], c.bits == 16 ? static_cast<int32_t>(v >> 8) : static_cast<int32_t>(v)) << "frame " << i;
    }
    EXPECT_GT(clipped, 1000);   // most of the ramp lies past full scale
    DisarmRecordTrack(0);
  }
}

// With the Region audio held in RAM, a take placed while a run plays marks
// its track for the refill to rebuild the stream.
TEST_F(Recording, ATakeWithTheAudioInRamAsksTheRefillToRebuildTheTrack) {
  ASSERT_GE(ArmRecordTrack(0, kSourceDeviceStereo, 0), 0);
  for (int inRam : {0, 1}) {
    SCOPED_TRACE(inRam);
    Working.regionAudioInRam = inRam;
    TrackStreams[0].relocateRequest = 0;
    RecordTake(5000 + 10000 * inRam, 1000);
    EXPECT_EQ(TrackStreams[0].relocateRequest.load(), inRam);
  }
  Working.regionAudioInRam = 0;
  TrackStreams[0].relocateRequest = 0;
}

TEST_F(Recording, AWriterStalledLongerThanTheRingEndsTheRunAndKeepsEveryFrameUpToIt) {
  ASSERT_GE(ArmRecordTrack(0, kSourceDeviceStereo, 0), 0);
  const uint32_t ringFrames = kRecordRingBytes / 8;
  RecordTake(0, ringFrames + 50000, true);
  EXPECT_EQ(PendingEngineStopReason.load(), kStopRecordOverrun);
  std::vector<int32_t> got = FileSamples(folder + "Session_Vox.wav", 3);
  ASSERT_EQ(got.size(), 2u * (ringFrames - 1));
  for (uint32_t i = 0; i < ringFrames - 1; i++) ASSERT_EQ(got[2 * i], Left(i) >> 8) << i;
}

TEST_F(Recording, AFileOfAnotherFormatIsRenamedOnceThenTheRunIsRefused) {
  WavFixture f;   // 16-bit stereo at 44100: another format than 24 bits
  f.frames = 10;
  WriteWavFile(folder + "Session_Vox.wav", f);
  Working.sessionBits = 24;
  ASSERT_GE(ArmRecordTrack(0, kSourceDeviceStereo, 0), 0);
  SetRecordEngineFormat();
  ASSERT_EQ(OpenRecordFiles(), 0);
  const RecordMeterSlot& m = RecordMeters[ActiveMeterSlots[0]];
  EXPECT_EQ(std::string(m.path), folder + "Session_Vox__24P_Stereo_44100.wav");
  EXPECT_EQ(ReadWholeFile(folder + "Session_Vox.wav").size(), 44u + 40u);   // left alone
  DisarmRecordTrack(0);

  WriteWavFile(folder + "Session_Vox__24P_Stereo_44100.wav", f);
  ASSERT_GE(ArmRecordTrack(0, kSourceDeviceStereo, 0), 0);
  MessageBoxCatcher boxes;
  EXPECT_EQ(OpenRecordFiles(), 1);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_NE(boxes.Last().find("Another Format"), std::string::npos);
  EXPECT_EQ(RecordMeters[ActiveMeterSlots[0]].wav, nullptr);
}

TEST_F(Recording, RecordNamesThatDoNotFitAreRefused) {
  char path[MAX_PATH];
  std::string base(MAX_PATH - 8, 'a');
  EXPECT_EQ(BuildTrackRecordPath(base.c_str(), "Vox", 0, path), 1);
  EXPECT_EQ(BuildTrackRecordPath("C:\\s\\Take", "", 2, path), 0);
  EXPECT_STREQ(path, "C:\\s\\Take_Track03.wav");
  EXPECT_EQ(BuildTrackRecordPath("C:\\s\\Take", "Gtr/Amp", 0, path), 0);
  EXPECT_STREQ(path, "C:\\s\\Take_Gtr-Amp.wav");
  strcpy(path, (std::string(MAX_PATH - 20, 'b') + ".wav").c_str());
  std::string before = path;
  EXPECT_EQ(AppendFormatToRecordFileName(path, 3, 44100), 1);
  EXPECT_EQ(before, path);
  strcpy(path, "C:\\s\\Take__16_Stereo_48000.wav");
  EXPECT_EQ(AppendFormatToRecordFileName(path, 12, 96000), 0);
  EXPECT_STREQ(path, "C:\\s\\Take__24U_Mono_96000.wav");
  EXPECT_EQ(RecordPeakPath("C:\\s\\Take.wav", path), 0);
  EXPECT_STREQ(path, "C:\\s\\Take.wpd");
}


// Two takes of the ramp: 1000 frames at 5000, 3000 frames at 9000 (file
// frames 0-999 and 1000-3999).
struct ReTake : Recording {
  std::string wav, wpd;
  void SetUp() override {
    Recording::SetUp();
    Prefs.returnToStart = 0;
    Prefs.retakeAllDisabled = 0;
    wav = folder + "Session_Vox.wav";
    wpd = folder + "Session_Vox.wpd";
    ASSERT_GE(ArmRecordTrack(0, kSourceDeviceStereo, 0), 0);
    RecordTake(5000, 1000);
    RecordTake(9000, 3000);
    ASSERT_EQ(ReadWholeFile(wav).size(), 44u + 4u * 4000);
  }
  // The file holds exactly frames of the ramp's frames, its header says so,
  // and its PeakData has one frame per whole 256.
  void ExpectFileCutAt(uint32_t frames) {
    std::string b = ReadWholeFile(wav);
    ASSERT_EQ(b.size(), 44u + 4u * frames);
    EXPECT_EQ(ReadLe32(reinterpret_cast<const uint8_t*>(b.data()) + 40), 4u * frames);
    EXPECT_EQ(ReadLe32(reinterpret_cast<const uint8_t*>(b.data()) + 4), 36u + 4u * frames);
    EXPECT_EQ(ReadWholeFile(wpd).size(), 4u * (frames / 256));
  }
  int Entries() {
    int count = 0;
    MtTrackList(0, &count);
    return count;
  }
};

TEST_F(ReTake, ToTheLastRecordStartCutsFileAndPeaksAndTheNextTakeAppendsThere) {
  const std::string peaksBefore = ReadWholeFile(wpd);
  MessageBoxCatcher boxes(IDOK);
  ReTakeMenu(0);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.Last(), "ReTake To Last Record Start Position!\nAre You Sure?");
  ExpectFileCutAt(1000);
  EXPECT_EQ(ReadWholeFile(wpd), peaksBefore.substr(0, 12));
  EXPECT_EQ(Entries(), 1);   // the second take's Region went with its entry
  EXPECT_EQ(MtCursor, RecordButtons.lastRecordStart);
  // Once cut, nothing more to take back to.
  ReTakeMenu(0);
  EXPECT_EQ(boxes.texts.size(), 1u);

  RecordTake(20000, 600);   // ramp frames 4000-4599
  std::vector<int32_t> got = FileSamples(wav, 3);
  ASSERT_EQ(got.size(), 2u * 1600);
  for (uint32_t i = 0; i < 1600; i++) {
    const uint32_t ramp = i < 1000 ? i : i + 3000;
    ASSERT_EQ(got[2 * i], Left(ramp) >> 8) << i;
    ASSERT_EQ(got[2 * i + 1], Right(ramp) >> 8) << i;
  }
  // Peak blocks on the file's 256-frame grid: block 3 starts again at the
  // cut (frames 1000-1023), blocks 4 and 5 are whole.
  std::string peaks = ReadWholeFile(wpd);
  ASSERT_EQ(peaks.size(), 4u * 6);
  EXPECT_EQ(peaks.substr(0, 12), peaksBefore.substr(0, 12));
  for (uint32_t block = 3; block < 6; block++) {
    int32_t want = 0;
    for (uint32_t i = block == 3 ? 1000 : block * 256; i < (block + 1) * 256; i++)
      want = std::max(want, std::abs(static_cast<int32_t>(got[2 * i])));
    EXPECT_EQ(static_cast<int16_t>(ReadLe16(reinterpret_cast<const uint8_t*>(peaks.data()) + 4 * block)), want) << block;
  }
  int count = 0;
  MtEntry* list = MtTrackList(0, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(EdlTables.regions[list[1].region].start, 1000u);
  EXPECT_EQ(EdlTables.regions[list[1].region].end, 1600u);
}

// The record file open in the SoundFile view: a MultiTrack take marks its
// audio there, and ReTake shows the file cut with the cursor at its end.
TEST_F(ReTake, TheSoundFileViewShowingTheRecordFileFollowsTakesAndReTake) {
  ASSERT_EQ(OpenSoundFileQuiet(wav.c_str()), 0);
  ASSERT_EQ(SoundFileFrames(), 4000u);
  RecordTake(20000, 600);   // file frames 4000-4599
  ShowRecordedTakeInSoundFileView();   // what the main window does when the take is complete
  EXPECT_EQ(SoundFileFrames(), 4600u);
  EXPECT_EQ(SoundFileView.markBegin, 4000u);
  EXPECT_EQ(SoundFileView.markEnd, 4600u);
  EXPECT_EQ(SoundFileView.cursor, 4000u);
  MessageBoxCatcher boxes(IDOK);
  ReTakeMenu(0);
  ExpectFileCutAt(4000);
  EXPECT_EQ(SoundFileFrames(), 4000u);
  EXPECT_EQ(SoundFileView.cursor, 4000u);
  CloseSoundFile(0);
}

TEST_F(ReTake, ToTheCursorCutsInsideTheTakeAndACursorPastItsEndKeepsTheWholeTake) {
  MessageBoxCatcher boxes(IDOK);
  MtCursor = 30000;   // far past the take's end (12000): no silent gap
  ReTakeMenu(1);
  ExpectFileCutAt(4000);
  EXPECT_EQ(Entries(), 2);

  RecordTransport.retakeAvailable = 1;
  MtCursor = 10000;   // 1000 frames into the take
  ReTakeMenu(1);
  ExpectFileCutAt(2000);
  int count = 0;
  MtEntry* list = MtTrackList(0, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(list[1].start, 9000u);
  EXPECT_EQ(list[1].end, 10000u);

  RecordTransport.retakeAvailable = 1;
  MtCursor = 8000;   // before the take: refused, nothing cut
  ReTakeMenu(1);
  EXPECT_EQ(boxes.Last(), "Current Position Is Before Last Record Position!");
  ExpectFileCutAt(2000);
}

TEST_F(ReTake, AllErasesTheFileUnlessDisabledAndCancelKeepsEverything) {
  {
    MessageBoxCatcher cancel(IDCANCEL);
    ReTakeMenu(2);
    ExpectFileCutAt(4000);
  }
  MessageBoxCatcher boxes(IDOK);
  Prefs.retakeAllDisabled = 1;
  ReTakeMenu(2);
  EXPECT_EQ(boxes.Last(), "ReTake All Has Been Disabled... (Toggle This Option In The MultiTrack Menu)");
  ExpectFileCutAt(4000);
  Prefs.retakeAllDisabled = 0;
  ReTakeMenu(2);
  ExpectFileCutAt(0);
  EXPECT_EQ(Entries(), 0);
}

TEST_F(Recording, ReTakeOfTheSoundFileMeterCutsAtItsCursorOrTheLastTakeStart) {
  strcpy(SoundFileRecordName, (folder + "Sf.wav").c_str());
  ASSERT_GE(ArmRecordTrack(-2, kSourceDeviceStereo, 0), 0);
  EXPECT_TRUE(SoundFileRecordMode());
  EXPECT_EQ(ArmRecordTrack(0, kSourceDeviceStereo, 1), -1);   // the modes exclude each other
  RecordTake(0, 1000);
  RecordTake(0, 2000);
  const std::string wav = folder + "Sf.wav";
  ASSERT_EQ(ReadWholeFile(wav).size(), 44u + 4u * 3000);
  MessageBoxCatcher boxes(IDOK);
  SoundFileView.cursor = 900;   // before the last take's start
  ReTakeMenu(1);
  EXPECT_EQ(boxes.Last(), "Current Position Is Before Last Record Position!");
  EXPECT_EQ(ReadWholeFile(wav).size(), 44u + 4u * 3000);
  SoundFileView.cursor = 1500;
  ReTakeMenu(1);
  EXPECT_EQ(boxes.texts[boxes.texts.size() - 1], "ReTake To Current SF Cursor Position!\nAre You Sure?");
  EXPECT_EQ(ReadWholeFile(wav).size(), 44u + 4u * 1500);
  EXPECT_EQ(ReadWholeFile(folder + "Sf.wpd").size(), 4u * (1500 / 256));
  DisarmRecordTrack(-2);
  SoundFileRecordName[0] = 0;
}

}  // namespace
