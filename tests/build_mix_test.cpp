// Build Mix on the real engine: a session made through the program's own
// commands (sound files as Regions, MT entries, console values, an aux send
// into a Rtn track) played through the wave device and then built through
// the "Build mix setup" window: the WAV and PeakData files hold the frames
// the device played; other rates, bit depths, dither, mono, append, the
// HotTrack placement and its undo, the default names, a failing disk and a
// stop reason raised during the render.
#include <gtest/gtest.h>
#include <windows.h>
#include <cmath>
#include <cstring>
#include <string>
#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>
#include "editing/editing_services.h"
#include "engine/build_mix.h"
#include "engine/build_mix_setup_window.h"
#include "engine/build_mix_writers.h"
#include "engine/engine_state.h"
#include "engine/gain_loader.h"
#include "engine/multitrack_play.h"
#include "engine/run_setup.h"
#include "engine/sync_modes.h"
#include "engine/mtc_smpte_devices.h"
#include "session/region_table.h"
#include "mixer/mixer_labels.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/session_services.h"
#include "session/sound_file_table.h"
#include "session/time_base.h"
#include "shell/shell_state.h"
#include "session/wave_files.h"
#include "resources/resource_ids.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "tests/support/expected_mix.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

using namespace rendertest;

namespace {

constexpr uint32_t kFrames = 30000, kLateB = 3000, kLateC = 8000;
constexpr uint32_t kTotal = kLateC + kFrames;

class BuildMix : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRenderSession();
    folder_ = FreshScratchFolder("buildmix");
    lstrcpynA(Working.newSoundFileFolder, folder_.c_str(), MAX_PATH);
    MakeSession();
  }
  void TearDown() override {
    EXPECT_TRUE(EngineIsIdle());
    EXPECT_EQ(PendingEngineStopReason.load(), 0);
    MixFileWrite = realWrite_;
    Working.newSoundFileFolder[0] = 0;
  }

  // Three tracks on output 1: A at -5 dB left, B at 0 dB right, C at -2 dB
  // centre with a post-fader send into aux 1, whose Rtn plays on output 1 too.
  void MakeSession() {
    const WavFixture a = PatternFile(kFrames, 0), b = PatternFile(kFrames, 11), c = PatternFile(kFrames, 23);
    ASSERT_TRUE(WriteWavFile(folder_ + "a.wav", a));
    ASSERT_TRUE(WriteWavFile(folder_ + "b.wav", b));
    ASSERT_TRUE(WriteWavFile(folder_ + "c.wav", c));
    ASSERT_GE(PlaceFile(0, folder_ + "a.wav", 0), 0);
    ASSERT_GE(PlaceFile(1, folder_ + "b.wav", kLateB), 0);
    ASSERT_GE(PlaceFile(2, folder_ + "c.wav", kLateC), 0);
    RouteToOutput1(0, 300, 100);
    RouteToOutput1(1, 320, 230);
    RouteToOutput1(2, 312, 160);
    SetConsoleValue(2, kInAux1Pan + 2, 1);
    SetConsoleValue(2, kInAux1Pan + 1, 300);
    SetConsoleValue(2, kInAux1Pan, 160);
    SetConsoleValue(2, kInAux1Pan + 3, 1);
    SetConsoleValue(kFirstRtnTrack, kRtnAuxMasterFader, 310);
    SetConsoleValue(kFirstRtnTrack, kRtnAuxMasterPan, 160);
    SetConsoleValue(kFirstRtnTrack, kRtnFader, 316);
    SetConsoleValue(kFirstRtnTrack, kRtnPan, 120);
    SetConsoleValue(kFirstRtnTrack, kRtnOutAssign1, 1);
    Prefs.waveOutId[0] = WaveOutIdOfPcm("out2");
    ASSERT_GE(Prefs.waveOutId[0], 1) << "the harness gives an ALSA file device out2";
  }

  // MultiTrack play to the end of the sequence; what the device received.
  std::string PlayThroughDevice() {
    const std::string device = AudioFilePath("out2.raw");
    DeleteFileA(device.c_str());
    MtCursor = 0;
    StopPopupCatcher popups;
    EngineBoxes boxes(kMbResultOk);
    EXPECT_EQ(StartMtPlay(kEngineMtPlay), 0) << (boxes.texts.empty() ? "" : boxes.texts[0]);
    EXPECT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 30000));
    Pump(300);
    for (const std::string& text : popups.seen) ADD_FAILURE() << "the play stopped with: " << text;
    return ReadFileBytes(device);
  }

  // "Build Mix To New SoundFile(s)" (or, with a HotTrack row, "Build Mix To
  // Current HotTrack" with the HotTrack there) from the menu, through the
  // setup window confirmed with Enter; existing files are answered with `answer`.
  std::vector<std::string> Build(int answer = kMbResultYes, int hotTrackRow = -1) {
    EngineBoxes boxes(answer);
    WindowAnswerer ok("KELVARION_BUILDMIXSETUP", nullptr, VK_RETURN);
    MessageBoxCatcher others;
    if (hotTrackRow >= 0) HotTrackRow = hotTrackRow;
    MainWndProc(Shell.mainWindow, WM_COMMAND, hotTrackRow >= 0 ? IDM_BUILD_MIX_TO_HOTTRACK : IDM_BUILD_MIX_TO_FILES, 0);
    HotTrackRow = 0;
    EXPECT_EQ(ok.answered.load(), 1) << "the setup window did not show";
    return boxes.texts;
  }

  std::string MixPath(const char* suffix = "") const { return folder_ + "Untitled_Mix" + suffix + ".wav"; }

  std::string folder_;
  BOOL (*realWrite_)(HANDLE, const void*, DWORD, DWORD*) = MixFileWrite;
};

std::vector<int32_t> Stereo16(const WavContents& w) {
  std::vector<int32_t> out = w.samples;
  return out;
}

// The PeakData beside a 16-bit mix, as a rebuild from the file finds it:
// peak frame k holds each channel's largest magnitude over the file's frames
// 256k to 256k + 255. A build appended at frame `appendedAt` starts inside a
// block whose earlier frames have no peak frame: that block's holds the peaks
// of its new frames.
void ExpectPeakDataOfMix(const WavContents& mix, const std::string& peakPath, uint32_t appendedAt = 0) {
  const std::string peaks = ReadFileBytes(peakPath);
  const int channels = mix.channels;
  ASSERT_EQ(peaks.size(), (size_t)(mix.frames / 256) * 2 * channels);
  for (uint32_t p = 0; p < mix.frames / 256; p++) {
    int32_t want[2] = {0, 0};
    const uint32_t from = appendedAt > p * 256 && appendedAt < p * 256 + 256 ? appendedAt : p * 256;
    for (uint32_t f = from; f < p * 256 + 256; f++)
      for (int c = 0; c < channels; c++) want[c] = std::max(want[c], std::abs(mix.samples[f * channels + c]));
    for (int c = 0; c < channels; c++) {
      uint16_t got;
      std::memcpy(&got, peaks.data() + (p * channels + c) * 2, 2);
      ASSERT_EQ(got, want[c]) << "peak frame " << p << " channel " << c;
    }
  }
}

}  // namespace

TEST_F(BuildMix, WritesTheFramesThePlayPutOnTheDeviceWithTheirPeakData) {
  const std::string played = PlayThroughDevice();
  ASSERT_FALSE(played.empty());
  Build();
  WavContents mix;
  ASSERT_TRUE(ReadWav(MixPath(), &mix));
  EXPECT_EQ(mix.formatCode, 3);
  EXPECT_EQ(mix.rate, 44100u);
  ASSERT_EQ(mix.frames, kTotal);
  // The device may lose a part of its last buffer at the stop.
  ExpectDeviceFileHoldsMix(played, Stereo16(mix), mix.samples.size() * 9 / 10);

  // One peak frame per 256 frames: the largest magnitude of each side.
  ExpectPeakDataOfMix(mix, folder_ + "Untitled_Mix.wpd");

  // The render leaves nothing behind that would keep the next play from
  // running: the same session plays the same mix again.
  const std::string again = PlayThroughDevice();
  ExpectDeviceFileHoldsMix(again, Stereo16(mix), mix.samples.size() * 9 / 10);
}

// A render refills its rings a few blocks at a time and moves their unread
// frames back to the rings' start; over many refill chunks, with tracks
// that end early, late starts, SoftEdge ramps on a reversed entry and a gate
// keyed from another track, the file still holds exactly the frames the
// play put on the device.
TEST_F(BuildMix, ALongRenderWithRampsReversalAndAKeyedGateEqualsThePlay) {
  constexpr uint32_t kLong = 70000, kKeyed = 24000, kKeyedAt = 1500;
  WavFixture key = PatternFile(kLong, 5);
  for (uint32_t i = 0; i < kLong; i++)
    if ((i / 5000) % 2) key.samples[2 * i] = key.samples[2 * i + 1] = 0;   // loud and silent stretches
  ASSERT_TRUE(WriteWavFile(folder_ + "key.wav", key));
  ASSERT_TRUE(WriteWavFile(folder_ + "keyed.wav", PatternFile(kKeyed, 31)));
  ASSERT_TRUE(WriteWavFile(folder_ + "ramps.wav", PatternFile(30000, 47)));
  ASSERT_GE(PlaceFile(3, folder_ + "key.wav", 0), 0);
  ASSERT_GE(PlaceFile(4, folder_ + "keyed.wav", kKeyedAt), 0);
  int region = -1;
  ASSERT_EQ(AddRegion((folder_ + "ramps.wav").c_str(), nullptr, 4000, 24000, -1, &region), 0);
  ASSERT_EQ(InsertMtEntry(-1, FindMtRowOfTrack(5), 12000, region, 0, 0, 0, 3000, 3000, -1, -1, 1, 1), 0);
  RouteToOutput1(3, 300, 60);
  RouteToOutput1(4, 310, 260);
  RouteToOutput1(5, 305, 200);
  SetConsoleValue(4, kInKeySource, 4);   // track 4's gate listens to track 3
  SetConsoleValue(4, kInGateOn, 1);
  SetConsoleValue(4, kInGateThreshold, 200);
  SetConsoleValue(4, kInGateFloor, 120);
  SetConsoleValue(4, kInGateAttack, 5);
  SetConsoleValue(4, kInGateRelease, 20);

  const std::string played = PlayThroughDevice();
  ASSERT_FALSE(played.empty());
  Build();
  WavContents mix;
  ASSERT_TRUE(ReadWav(MixPath(), &mix));
  ASSERT_EQ(mix.frames, kLong);
  ExpectDeviceFileHoldsMix(played, Stereo16(mix), mix.samples.size() * 9 / 10);
}

// A render's rings are empty when the next pieces come, except where a
// track ends inside a block: here the short track's last 2156 frames (59500
// is 14 blocks of 4096 and 2156) are still unread when the long one needs
// its next piece, and they move to the ring's start with it.
TEST_F(BuildMix, ATrackEndingInsideABlockKeepsItsLastFramesThroughTheRingMove) {
  ResetRenderSession();   // two tracks from the start, in step until one ends
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out2");
  ASSERT_TRUE(WriteWavFile(folder_ + "long.wav", PatternFile(90000, 3)));
  ASSERT_TRUE(WriteWavFile(folder_ + "short.wav", PatternFile(59500, 19)));
  ASSERT_GE(PlaceFile(0, folder_ + "long.wav", 0), 0);
  ASSERT_GE(PlaceFile(1, folder_ + "short.wav", 0), 0);
  RouteToOutput1(0, 308, 100);
  RouteToOutput1(1, 300, 220);
  const std::string played = PlayThroughDevice();
  ASSERT_FALSE(played.empty());
  Build();
  WavContents mix;
  ASSERT_TRUE(ReadWav(MixPath(), &mix));
  ASSERT_EQ(mix.frames, 90000u);
  ExpectDeviceFileHoldsMix(played, Stereo16(mix), mix.samples.size() * 9 / 10);
}

// A gate keyed from a track that ends inside a block: past the key track's
// last frame its ring still holds frames of an earlier piece (the rings
// move to their start between pieces), which must not hold the gate open
// for the rest of that block.
TEST_F(BuildMix, AGateKeyedFromATrackThatEndsInsideABlockClosesAfterItsEnd) {
  constexpr uint32_t kKeyEnd = 14 * 4096 + 2156, kBlockEnd = 15 * 4096, kLength = 90000;
  ResetRenderSession();
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out2");
  ASSERT_TRUE(WriteWavFile(folder_ + "gated.wav", PatternFile(kLength, 9)));
  ASSERT_TRUE(WriteWavFile(folder_ + "key.wav", PatternFile(kKeyEnd, 5)));
  ASSERT_GE(PlaceFile(0, folder_ + "gated.wav", 0), 0);
  ASSERT_GE(PlaceFile(1, folder_ + "key.wav", 0), 0);
  RouteToOutput1(0, 320, 320);   // the gated track hard right
  RouteToOutput1(1, 320, 0);     // the key hard left
  SetConsoleValue(0, kInKeySource, 2);
  SetConsoleValue(0, kInGateOn, 1);
  SetConsoleValue(0, kInGateThreshold, 200);   // -30 dB: the key's every sample is above
  SetConsoleValue(0, kInGateFloor, 120);       // -50 dB
  SetConsoleValue(0, kInGateAttack, 5);
  SetConsoleValue(0, kInGateRelease, 0);
  SetConsoleValue(0, kInCompGain, 320);
  Build();
  WavContents mix;
  ASSERT_TRUE(ReadWav(MixPath(), &mix));
  ASSERT_EQ(mix.frames, kLength);
  auto rightPeak = [&](uint32_t from, uint32_t to) {
    int32_t peak = 0;
    for (uint32_t i = from; i < to; i++) peak = std::max(peak, std::abs(mix.samples[2 * i + 1]));
    return peak;
  };
  EXPECT_GT(rightPeak(kKeyEnd - 2000, kKeyEnd), 3000) << "open while the key plays";
  EXPECT_LT(rightPeak(kKeyEnd + 1000, kBlockEnd), 100) << "at its floor soon after the key's last frame";
}

// A marked area that starts at or after the sequence end holds nothing:
// Build Mix and Build Mix To Fx refuse it with their message before the
// setup window, and no file is made. One that starts before the end builds
// up to the mark end.
TEST_F(BuildMix, AMarkedAreaStartingAtTheSequenceEndOrLaterIsRefused) {
  struct Case {
    SamplePosition in, out;
    bool toFx;
    uint32_t frames;   // 0: refused
  } cases[] = {{kTotal + 1000, kTotal + 5000, false, 0},
               {kTotal, kTotal + 5000, false, 0},
               {kTotal + 1000, kTotal + 5000, true, 0},
               {kTotal - 1000, kTotal + 1000, false, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in << ".." << c.out << (c.toFx ? " To Fx" : ""));
    DeleteFileA(MixPath().c_str());
    MtMarkedArea.markIn = c.in;
    MtMarkedArea.markOut = c.out;
    EngineBoxes boxes(kMbResultYes);
    WindowAnswerer ok("KELVARION_BUILDMIXSETUP", nullptr, VK_RETURN);
    if (c.toFx) BuildMixToFx();
    else BuildMixToFiles(-1);
    WavContents mix;
    if (c.frames == 0) {
      ASSERT_EQ(boxes.texts.size(), 1u);
      EXPECT_EQ(boxes.texts[0], "All Active Tracks Are Currently Empty Within Marked Range!");
      EXPECT_EQ(ok.answered.load(), 0) << "refused before the setup window";
      EXPECT_FALSE(ReadWav(MixPath(), &mix));
    } else {
      EXPECT_TRUE(boxes.texts.empty()) << boxes.texts[0];
      ASSERT_TRUE(ReadWav(MixPath(), &mix));
      EXPECT_EQ(mix.frames, c.frames);
    }
  }
}

// With SMPTE generated a build starts on a whole SMPTE frame: the mark start
// moves to the next one (1470 frames at 30 fps); the mark end stays where
// the user put it, and the build ends there. The time code plays on device
// 2, which gets a file of its own; the mix keeps its remembered name.
TEST_F(BuildMix, WithTimeCodeGeneratedOnlyTheMarkStartMovesToAWholeFrame) {
  Build();
  WavContents whole;
  ASSERT_TRUE(ReadWav(MixPath(), &whole));
  Prefs.waveOutId[1] = 0;
  lstrcpynA(Prefs.waveOutName[1], "Time Code Out", sizeof Prefs.waveOutName[1]);
  lstrcpynA(Prefs.smpteOutName, "Time Code Out", sizeof Prefs.smpteOutName);
  SetSmpteFrameRate(kSmpte30NonDrop);
  SetSyncMode(kSyncModeGenerateSmpte);
  ResolveSmpteWaveSlots();
  MtMarkedArea.markIn = 1000;
  MtMarkedArea.markOut = 30000;
  Build();
  SetSyncMode(kSyncModeOff);
  Prefs.smpteOutName[0] = 0;
  ResolveSmpteWaveSlots();
  EXPECT_EQ(MtMarkedArea.markIn, 1470u);
  EXPECT_EQ(MtMarkedArea.markOut, 30000u);
  WavContents mix, ltc;
  ASSERT_TRUE(ReadWav(MixPath(), &mix));   // the remembered name
  ASSERT_TRUE(ReadWav(MixPath("_Dev02 "), &ltc));
  EXPECT_EQ(ltc.frames, 30000u - 1470u);
  ASSERT_EQ(mix.frames, 30000u - 1470u);
  for (size_t i = 0; i < mix.samples.size(); i++)
    if (mix.samples[i] != whole.samples[2 * 1470 + i]) {
      ADD_FAILURE() << "sample " << i << ": " << mix.samples[i] << " for " << whole.samples[2 * 1470 + i];
      break;
    }
}

TEST_F(BuildMix, AtAnotherRateTheFileHoldsTheRangeScaledToThatRate) {
  struct Case {
    int32_t rate;
  } cases[] = {{48000}, {22050}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    BuildMixSettings.rate = c.rate;
    Build();
    WavContents mix;
    ASSERT_TRUE(ReadWav(MixPath(), &mix));
    EXPECT_EQ(mix.rate, (uint32_t)c.rate);
    EXPECT_EQ(mix.frames, (uint32_t)MulDiv((int)kTotal, c.rate, 44100));
    EXPECT_EQ(ReadFileBytes(folder_ + "Untitled_Mix.wpd").size(), (size_t)(mix.frames / 256) * 4);
    // The converted mix is not silent in its middle.
    int32_t largest = 0;
    for (uint32_t i = mix.frames / 4; i < mix.frames / 2; i++) largest = std::max(largest, std::abs(mix.samples[i * 2]));
    EXPECT_GT(largest, 1000);
  }
}

// A 1 kHz tone built at another rate keeps its pitch and level, and the
// file ends on the tone, not on padding: up from a 44.1 kHz session to 48
// kHz, and down from a 48 kHz session to 22.05 kHz.
TEST_F(BuildMix, AToneBuiltAtAnotherRateKeepsItsPitchAndLevelToTheEnd) {
  struct Case {
    uint32_t sessionRate, buildRate;
  } cases[] = {{44100, 48000}, {48000, 22050}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sessionRate << " to " << c.buildRate);
    ResetRenderSession();
    Prefs.waveOutId[0] = WaveOutIdOfPcm("out2");
    SessionSampleRate = c.sessionRate;
    const uint32_t frames = c.sessionRate * 2;   // 2 s
    const double amplitude = 12000;
    WavFixture tone;
    tone.rate = c.sessionRate;
    tone.frames = frames;
    for (uint32_t i = 0; i < frames; i++) {
      const int32_t v = (int32_t)std::lround(amplitude * std::sin(2 * 3.14159265358979 * 1000.0 * i / c.sessionRate));
      tone.samples.push_back(v);
      tone.samples.push_back(v);
    }
    ASSERT_TRUE(WriteWavFile(folder_ + "tone.wav", tone));
    ASSERT_GE(PlaceFile(0, folder_ + "tone.wav", 0), 0);
    RouteToOutput1(0, 320, 160);
    BuildMixSettings.rate = (int32_t)c.buildRate;
    Build();
    WavContents mix;
    ASSERT_TRUE(ReadWav(MixPath(), &mix));
    EXPECT_EQ(mix.rate, c.buildRate);
    ASSERT_EQ(mix.frames, (uint32_t)MulDiv((int)frames, (int)c.buildRate, (int)c.sessionRate));
    // Pitch: rising zero crossings over the middle second.
    const uint32_t from = mix.frames / 4, to = from + c.buildRate;
    int crossings = 0;
    double sum = 0;
    for (uint32_t i = from; i < to; i++) {
      const int32_t a = mix.samples[2 * i], b = mix.samples[2 * i + 2];
      crossings += a < 0 && b >= 0;
      sum += (double)a * a;
    }
    EXPECT_NEAR(crossings, 1000, 1) << "1 kHz";
    // Level: the source's own level through the centre pan (about -3 dB).
    int32_t left, right;
    PanLawGains(160, &left, &right);
    const double want = amplitude / std::sqrt(2.0) * left / 1048576.0;
    EXPECT_NEAR(std::sqrt(sum / c.buildRate), want, want * 0.01);
    // No frame lost or doubled where the chunks meet: every frame of the
    // middle second lies on the one sine that fits them best.
    const double w = 2 * 3.14159265358979 * 1000.0 / c.buildRate;
    double sc = 0, cc = 0;
    for (uint32_t i = from; i < to; i++) sc += mix.samples[2 * i] * std::sin(w * i), cc += mix.samples[2 * i] * std::cos(w * i);
    const double a = 2 * sc / c.buildRate, b = 2 * cc / c.buildRate;
    double worst = 0;
    for (uint32_t i = from; i < to; i++)
      worst = std::max(worst, std::fabs(mix.samples[2 * i] - (a * std::sin(w * i) + b * std::cos(w * i))));
    EXPECT_LT(worst, want * 0.02) << "off the sine";
    // The last frames carry the tone.
    int32_t tail = 0;
    for (uint32_t i = mix.frames - 100; i < mix.frames; i++) tail = std::max(tail, std::abs(mix.samples[2 * i]));
    EXPECT_GT(tail, want);
  }
  SessionSampleRate = 44100;
}

TEST_F(BuildMix, EachBitDepthAndModeHoldsTheSixteenBitMixAtItsOwnScale) {
  Build();
  WavContents base;
  ASSERT_TRUE(ReadWav(MixPath(), &base));
  ASSERT_EQ(base.frames, kTotal);
  struct Case {
    int32_t bits, packing, mono;
  } cases[] = {{16, 2, 1}, {20, 2, 0}, {20, 3, 0}, {24, 2, 0}, {24, 3, 0}, {24, 2, 1}, {24, 3, 1}, {20, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, packing " << c.packing << ", mono " << c.mono);
    BuildMixSettings.bits = c.bits;
    BuildMixSettings.packing = c.packing;
    BuildMixSettings.baseMono = c.mono;
    for (int s = 0; s < kBuildMixSlots; s++) BuildMixSettings.mode[s] = c.mono;
    Build();
    WavContents mix;
    ASSERT_TRUE(ReadWav(MixPath(), &mix));
    EXPECT_EQ(mix.formatCode, GetSampleFormatCode(c.bits, c.mono, c.packing));
    ASSERT_EQ(mix.frames, kTotal);
    if (c.bits == 16) ExpectPeakDataOfMix(mix, folder_ + "Untitled_Mix.wpd");
    const int shift = c.bits > 16 ? 8 : 0;
    // A wide mono mix averages the sides before the cut to 16 bits: it may
    // round differently by one.
    const int32_t tolerance = c.mono && c.bits > 16 ? 1 : 0;
    int bad = 0;
    for (uint32_t f = 0; f < kTotal && bad < 5; f++) {
      int32_t l = base.samples[f * 2], r = base.samples[f * 2 + 1];
      if (c.mono) {
        int32_t want = ((l << 8 >> 1) + (r << 8 >> 1)) >> 8;
        int32_t got = mix.samples[f] >> shift;
        if (std::abs(got - want) > tolerance) bad++, ADD_FAILURE() << "frame " << f << ": " << got << " for " << want;
      } else {
        for (int side = 0; side < 2; side++) {
          int32_t want = side ? r : l, got = mix.samples[f * 2 + side] >> shift;
          if (std::abs(got - want) > tolerance) bad++, ADD_FAILURE() << "frame " << f << ": " << got << " for " << want;
        }
      }
    }
  }
}

// Dither type 1 on a build: the file is the undithered build plus the type's
// noise table from the data file beside the program, played in order from
// the start of the build, the same value on both sides; in a 16-bit file
// the value moves by the table's 16-bit steps, in a 20-bit one by its value
// times 16, in a 24-bit one by its value itself.
TEST_F(BuildMix, DitherAddsTheTypesTableInOrderFromTheStartOfTheBuild) {
  char savedFolder[MAX_PATH];
  std::memcpy(savedFolder, Shell.programFolder, MAX_PATH);
  lstrcpynA(Shell.programFolder, TestBinFolder().c_str(), MAX_PATH);
  const std::string data = ReadFileBytes(TestBinFolder() + "Configuration\\KelvarionData.dat");
  ASSERT_GE(data.size(), 512u);
  int32_t offset, length;
  std::memcpy(&offset, data.data(), 4);
  std::memcpy(&length, data.data() + 4, 4);
  ASSERT_TRUE(offset >= 512 && length >= 2 && (size_t)offset + length <= data.size());
  std::vector<int16_t> table((size_t)length / 2);
  std::memcpy(table.data(), data.data() + offset, table.size() * 2);
  struct Case {
    int32_t bits, packing;
  } cases[] = {{16, 2}, {20, 3}, {24, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    BuildMixSettings.bits = c.bits;
    BuildMixSettings.packing = c.packing;
    BuildMixSettings.ditherType = 0;
    Build();
    WavContents plain, dithered;
    ASSERT_TRUE(ReadWav(MixPath(), &plain));
    BuildMixSettings.ditherType = 1;
    Build();
    ASSERT_TRUE(ReadWav(MixPath(), &dithered));
    ASSERT_EQ(dithered.frames, plain.frames);
    for (uint32_t f = 0; f < plain.frames; f++) {
      const int16_t raw = table[f % table.size()];
      const int32_t noise = c.bits == 16 ? (int8_t)(uint8_t)raw : c.bits == 20 ? (int16_t)(uint16_t)(raw << 4) : raw;
      for (int side = 0; side < 2; side++)
        ASSERT_EQ(dithered.samples[2 * f + side], plain.samples[2 * f + side] + noise) << "frame " << f << " side " << side;
    }
  }
  BuildMixSettings.ditherType = 0;
  std::memcpy(Shell.programFolder, savedFolder, MAX_PATH);
}

// The appended part goes after the file's 38000 frames, 112 frames into a
// 256-frame block: its peak frames keep to the file's own blocks, so the
// click of track 4 at 12000 shows in the overview where the file holds it.
TEST_F(BuildMix, AppendingAddsOnlyTheNewPart) {
  WavFixture click;
  click.formatCode = 3;
  click.frames = 20000;
  click.samples.assign(2 * click.frames, 0);
  click.samples[2 * 12000] = 20000;
  click.samples[2 * 12000 + 1] = -20000;
  ASSERT_TRUE(WriteWavFile(folder_ + "click.wav", click));
  ASSERT_GE(PlaceFile(3, folder_ + "click.wav", 0), 0);
  RouteToOutput1(3, 320, 160);
  Build();
  const std::string first = ReadFileBytes(MixPath());
  WavContents one;
  ASSERT_TRUE(ReadWav(MixPath(), &one));
  // The second build answers No to "File Already Exists!": appended.
  MtMarkedArea.markIn = 10000;
  MtMarkedArea.markOut = 15000;
  std::vector<std::string> boxes = Build(kMbResultNo);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("File Already Exists!"), std::string::npos);
  WavContents two;
  ASSERT_TRUE(ReadWav(MixPath(), &two));
  ASSERT_EQ(two.frames, kTotal + 5000);
  EXPECT_TRUE(std::equal(one.samples.begin(), one.samples.end(), two.samples.begin()));
  for (uint32_t i = 0; i < 5000 * 2; i++)
    if (one.samples[10000 * 2 + i] != two.samples[kTotal * 2 + i]) {
      ADD_FAILURE() << "appended sample " << i << ": " << two.samples[kTotal * 2 + i] << " for " << one.samples[10000 * 2 + i];
      break;
    }
  ExpectPeakDataOfMix(two, folder_ + "Untitled_Mix.wpd", kTotal);
}

TEST_F(BuildMix, ToTheHotTrackPlacesEachOutputsFileAndOneUndoTakesThemAway) {
  // Output 2 carries track B as well, on its own device slot.
  Prefs.waveOutId[1] = 0;
  SetConsoleValue(1, kInOutAssign1 + 1, 1);
  SetConsoleValue(kFirstOutputTrack + 1, kOutDeviceAssign1 + 1, 1);
  lstrcpynA(MixerLabels[5], "Bass/DI", kMixerLabelBytes);
  lstrcpynA(SessionPath, (folder_ + "song.edl").c_str(), MAX_PATH);
  Prefs.autoEdlUndo = 1;
  Working.edlUndoLevels = 10;
  std::memset(&EdlUndo, 0, sizeof EdlUndo);
  ResetEdlUndoHistory();
  const int row = 5;   // tracks 6 and 7 take the two files
  Build(kMbResultYes, row);
  const std::string one = folder_ + "song_Mix_Bass-DI.wav", two = folder_ + "song_Mix_Track07 .wav";
  EXPECT_STREQ(BuildMixSettings.fileName[0], one.c_str());
  EXPECT_STREQ(BuildMixSettings.fileName[1], two.c_str());
  for (int t : {5, 6}) {
    ASSERT_EQ(EdlTables.mtCount[t], 1) << "track " << t;
    const MtEntry& e = EdlTables.mt[t][0];
    EXPECT_EQ(e.start, 0u);
    EXPECT_EQ(e.end, kTotal);
    RegionInfo info = {};
    info.index = e.region;
    ASSERT_EQ(GetRegionInfo(&info), 0);
    EXPECT_EQ(info.region.start, 0u);
    EXPECT_EQ(info.region.end, kTotal);
  }
  UndoEdl(1);
  EXPECT_EQ(EdlTables.mtCount[5], 0);
  EXPECT_EQ(EdlTables.mtCount[6], 0);
  EXPECT_EQ(EdlTables.mtCount[0], 1) << "the session's own entries stay";

  // Appending to the HotTrack's files places only the new part as the new Region.
  MtMarkedArea.markIn = 2000;
  MtMarkedArea.markOut = 6000;
  Build(kMbResultNo, row);
  ASSERT_EQ(EdlTables.mtCount[5], 1);
  RegionInfo info = {};
  info.index = EdlTables.mt[5][0].region;
  ASSERT_EQ(GetRegionInfo(&info), 0);
  EXPECT_EQ(info.region.start, kTotal);
  EXPECT_EQ(info.region.end, kTotal + 4000);
  EXPECT_EQ(EdlTables.mt[5][0].start, 2000u);
  SessionPath[0] = 0;
}

// Output 1 set to None in the setup window (two clicks on its mode field)
// makes no file; output 2's file keeps the row its name was made for: with
// the HotTrack on row 5 it is named after track 7 and placed on track 7.
TEST_F(BuildMix, ToTheHotTrackAnOutputSetToNoneLeavesTheNextOnItsOwnRow) {
  Prefs.waveOutId[1] = 0;
  SetConsoleValue(1, kInOutAssign1 + 1, 1);
  SetConsoleValue(kFirstOutputTrack + 1, kOutDeviceAssign1 + 1, 1);
  lstrcpynA(SessionPath, (folder_ + "song.edl").c_str(), MAX_PATH);
  std::thread clicker([] {
    HWND w = nullptr;
    for (int i = 0; i < 1000 && !(w = FindWindowA("KELVARION_BUILDMIXSETUP", nullptr)); i++) Sleep(10);
    if (!w) return;
    const RECT r = BuildMixSetupZoneRect(kBmzDeviceMode0);
    for (int click = 0; click < 2; click++) {   // Stereo -> Mono -> None
      Sleep(100);
      PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    Sleep(100);
    PostMessageA(w, WM_KEYDOWN, VK_RETURN, 0);
  });
  {
    EngineBoxes boxes(kMbResultYes);
    BuildMixToFiles(5);
  }
  clicker.join();
  SessionPath[0] = 0;
  EXPECT_EQ(BuildMixSettings.mode[0], 4);
  const std::string two = folder_ + "song_Mix_Track07 .wav";
  EXPECT_STREQ(BuildMixSettings.fileName[1], two.c_str());
  EXPECT_EQ(GetFileAttributesA((folder_ + "song_Mix_Track06 .wav").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(EdlTables.mtCount[5], 0) << "nothing on the None output's row";
  ASSERT_EQ(EdlTables.mtCount[6], 1);
  RegionInfo info = {};
  info.index = EdlTables.mt[6][0].region;
  ASSERT_EQ(GetRegionInfo(&info), 0);
  WaveFileInfo file = {};
  file.tableIndex = info.region.soundFile;
  ASSERT_EQ(GetSoundFileInfo(&file), 0);
  EXPECT_EQ(lstrcmpiA(file.path, two.c_str()), 0) << file.path;
}

TEST_F(BuildMix, TheSetupWindowNamesTheFilesAndItsFieldsChangeTheBuild) {
  // Two used outputs without labels: "_Dev01 " and "_Dev02 " before ".wav";
  // a label with path characters cannot leave the folder.
  Prefs.waveOutId[1] = 0;
  SetConsoleValue(1, kInOutAssign1 + 1, 1);
  SetConsoleValue(kFirstOutputTrack + 1, kOutDeviceAssign1 + 1, 1);
  {
    EngineBoxes boxes(kMbResultYes);
    WindowAnswerer cancel("KELVARION_BUILDMIXSETUP", nullptr, VK_ESCAPE);
    BuildMixToFiles(-1);
    ASSERT_EQ(cancel.answered.load(), 1);
  }
  EXPECT_EQ(GetFileAttributesA(MixPath("_Dev01 ").c_str()), INVALID_FILE_ATTRIBUTES) << "Esc builds nothing";
  Build();
  WavContents dev1, dev2;
  ASSERT_TRUE(ReadWav(MixPath("_Dev01 "), &dev1));
  ASSERT_TRUE(ReadWav(MixPath("_Dev02 "), &dev2));
  EXPECT_EQ(dev1.frames, kTotal);
  EXPECT_EQ(dev2.frames, kTotal);

  // A click on device 2's mode field makes it mono; output labels name the files.
  BuildMixSettings.fileName[0][0] = BuildMixSettings.fileName[1][0] = 0;
  lstrcpynA(MixerLabels[kFirstOutputTrack + 1], "../Mix:1", kMixerLabelBytes);
  std::thread clicker([] {
    HWND w = nullptr;
    for (int i = 0; i < 1000 && !(w = FindWindowA("KELVARION_BUILDMIXSETUP", nullptr)); i++) Sleep(10);
    if (!w) return;
    Sleep(100);
    RECT r = BuildMixSetupZoneRect(kBmzDeviceMode0 + 1);
    PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    Sleep(100);
    PostMessageA(w, WM_KEYDOWN, VK_RETURN, 0);
  });
  {
    EngineBoxes boxes(kMbResultYes);
    BuildMixToFiles(-1);
  }
  clicker.join();
  EXPECT_STREQ(BuildMixSettings.fileName[1], (folder_ + "Untitled_Mix_--Mix-1.wav").c_str());
  WavContents mono;
  ASSERT_TRUE(ReadWav(folder_ + "Untitled_Mix_--Mix-1.wav", &mono));
  EXPECT_EQ(mono.formatCode, 4);
  EXPECT_EQ(mono.frames, kTotal);
}

// With the solo bus on, its device is used by the run for the solo bus
// alone: the offline pass has no solo bus, so the build makes no file for it,
// and the one output's file keeps its plain name.
TEST_F(BuildMix, TheSoloBusDeviceGetsNoFile) {
  Prefs.waveOutId[1] = 0;
  Working.soloMode = 1;
  Working.soloBusDevice = 1;
  SetConsoleValue(0, kInSolo, 1);
  RecomputeMixerSolos();   // as a session saved with the solo loads it
  ASSERT_TRUE(SoloBusOn());
  Build();
  SetConsoleValue(0, kInSolo, 0);
  RecomputeMixerSolos();
  Working.soloMode = 0;
  Working.soloBusDevice = 0;
  WavContents mix;
  ASSERT_TRUE(ReadWav(MixPath(), &mix));
  EXPECT_EQ(mix.frames, kTotal);
  EXPECT_EQ(GetFileAttributesA(MixPath("_Dev01 ").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA(MixPath("_Dev02 ").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(BuildMix, CustomRatesAreHeldToTheirRange) {
  struct Case {
    int64_t in;
    uint32_t out;
  } cases[] = {{500000, 400000}, {1000, 3000}, {44100, 44100}, {-5, 3000}, {3000, 3000}, {400000, 400000}};
  for (const Case& c : cases) EXPECT_EQ(ClampCustomBuildMixRate(c.in), c.out) << c.in;
}

// The disk fills up during the build: the build stops with its message, the
// file keeps what was written with a header that says so, nothing is placed
// on the HotTrack and no SoundFile view opens on a build to file.
TEST_F(BuildMix, AFailedBlockWriteIsReportedAndNothingIsPlaced) {
  struct Case {
    int hotTrackRow;
    const char* message;
  } cases[] = {{8, "Trouble Writing BuildMix File!\nThe Mix Is Incomplete And Was Not Placed.\n"},
               {-1, "Trouble Writing BuildMix File!\nThe Mix Is Incomplete.\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hotTrackRow);
    CloseSoundFile(0);
    static int writes;
    writes = 0;
    MixFileWrite = [](HANDLE f, const void* d, DWORD n, DWORD* w) -> BOOL {
      if (++writes > 1) {
        *w = 0;
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
      }
      return WriteFile(f, d, n, w, nullptr);
    };
    std::vector<std::string> boxes = Build(kMbResultYes, c.hotTrackRow);
    MixFileWrite = realWrite_;
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().rfind(c.message, 0), 0u) << boxes.back();
    EXPECT_EQ(EdlTables.mtCount[8], 0) << "a short file must not be placed";
    EXPECT_EQ(SoundFileView.path[0], 0) << "no SoundFile view on a short file";
    const std::string path = BuildMixSettings.fileName[0];
    WavContents mix;
    ASSERT_TRUE(ReadWav(path, &mix)) << path;
    EXPECT_EQ(mix.frames, kBuildMixChunkBytes / 8) << "the first chunk, with its header";
  }
}

TEST_F(BuildMix, AnyStopReasonRaisedDuringTheRenderEndsItWithItsMessage) {
  // Reason 11 (a stream set-up that cannot convert), raised while the
  // render writes its first chunk.
  static int writes;
  writes = 0;
  MixFileWrite = [](HANDLE f, const void* d, DWORD n, DWORD* w) -> BOOL {
    if (++writes == 1) {
      int none = 0;
      PendingEngineStopReason.compare_exchange_strong(none, kStopRateOutOfRange);
    }
    return WriteFile(f, d, n, w, nullptr);
  };
  StopPopupCatcher popups;
  Build();
  MixFileWrite = realWrite_;
  Pump(200);
  ASSERT_EQ(popups.seen.size(), 1u);
  EXPECT_NE(popups.seen[0].find("VariSpeed/Rate Conversion Is Out Of Range!"), std::string::npos) << popups.seen[0];
  EXPECT_EQ(PendingEngineStopReason.load(), 0) << "the reason is cleared at the end of the render";
  WavContents mix;
  ASSERT_TRUE(ReadWav(MixPath(), &mix)) << "what was written is kept with a correct header";
  EXPECT_LT(mix.frames, kTotal);
  // And play works afterwards.
  const std::string played = PlayThroughDevice();
  EXPECT_GE(played.size(), (size_t)kTotal * 4 * 9 / 10);
}

// "Build Mix To Fx Modules" renders the whole session through its setup
// window and writes nothing; so do the MultiTrack renders.
TEST_F(BuildMix, ToFxAndTheMultiTrackRendersWriteNothing) {
  {
    EngineBoxes boxes(kMbResultYes);
    WindowAnswerer ok("KELVARION_BUILDMIXSETUP", nullptr, VK_RETURN);
    MainWndProc(Shell.mainWindow, WM_COMMAND, IDM_BUILD_MIX_TO_FX, 0);
    EXPECT_EQ(ok.answered.load(), 1);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts[0];
  }
  EXPECT_GE(EngineRunPositions.channelProcessed[kFirstOutputTrack].load(), kTotal) << "rendered to the end";
  EXPECT_EQ(GetFileAttributesA(MixPath().c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(RenderMultiTrackOffline(0, 1), 0);
  // A PreScan without a mark starts at the cursor: at the end there is
  // nothing to render, and no message says so.
  MtCursor = kTotal;
  EngineBoxes boxes(kMbResultOk);
  EXPECT_EQ(RenderMultiTrackOffline(0, 0), 1);
  EXPECT_TRUE(boxes.texts.empty());
  MtCursor = 0;
  EXPECT_EQ(RenderMultiTrackOffline(0, 0), 0);
}
