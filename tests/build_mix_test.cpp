// Build Mix on the real engine: a session made through the program's own
// commands (sound files as Regions, MT entries, console values, an aux send
// into a Rtn track) played through the wave device and then built through
// the "Build mix setup" window: the WAV and PeakData files hold the frames
// the device played; other rates, bit depths, dither, mono, append, the
// HotTrack placement and its undo, the default names, a failing disk and a
// stop reason raised during the render.
#include <gtest/gtest.h>
#include <windows.h>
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
#include "engine/multitrack_play.h"
#include "engine/run_setup.h"
#include "session/region_table.h"
#include "mixer/mixer_labels.h"
#include "mixer/mixer_params.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/session_services.h"
#include "shell/shell_state.h"
#include "session/wave_files.h"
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
    SetConsoleValue(kRunFirstRtn, kRtnAuxMasterFader, 310);
    SetConsoleValue(kRunFirstRtn, kRtnAuxMasterPan, 160);
    SetConsoleValue(kRunFirstRtn, kRtnFader, 316);
    SetConsoleValue(kRunFirstRtn, kRtnPan, 120);
    SetConsoleValue(kRunFirstRtn, kRtnOutAssign1, 1);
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

  // Build Mix To New SoundFile(s) through the setup window, confirmed with
  // Enter; existing files are answered with `answer`.
  std::vector<std::string> Build(int answer = kMbResultYes, int hotTrackRow = -1) {
    EngineBoxes boxes(answer);
    WindowAnswerer ok("KELVARION_BUILDMIXSETUP", nullptr, VK_RETURN);
    MessageBoxCatcher others;
    BuildMixToFiles(hotTrackRow);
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
  const std::string peaks = ReadFileBytes(folder_ + "Untitled_Mix.wpd");
  ASSERT_EQ(peaks.size(), (size_t)(kTotal / 256) * 4);
  for (uint32_t p = 0; p < kTotal / 256; p++) {
    int32_t want[2] = {0, 0};
    for (uint32_t f = p * 256; f < p * 256 + 256; f++)
      for (int side = 0; side < 2; side++) want[side] = std::max(want[side], std::abs(mix.samples[f * 2 + side]));
    for (int side = 0; side < 2; side++) {
      int16_t got;
      std::memcpy(&got, peaks.data() + p * 4 + side * 2, 2);
      ASSERT_EQ(got, std::min(want[side], 32767)) << "peak frame " << p << " side " << side;
    }
  }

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

TEST_F(BuildMix, EachBitDepthAndModeHoldsTheSixteenBitMixAtItsOwnScale) {
  Build();
  WavContents base;
  ASSERT_TRUE(ReadWav(MixPath(), &base));
  ASSERT_EQ(base.frames, kTotal);
  struct Case {
    int32_t bits, packing, mono, dither;
  } cases[] = {{16, 2, 0, 1}, {16, 2, 1, 0}, {20, 2, 0, 0}, {20, 3, 0, 1}, {24, 2, 0, 0},
               {24, 3, 0, 0}, {24, 2, 1, 0}, {24, 3, 1, 1}, {20, 3, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, packing " << c.packing << ", mono " << c.mono << ", dither "
                                    << c.dither);
    BuildMixSettings.bits = c.bits;
    BuildMixSettings.packing = c.packing;
    BuildMixSettings.ditherType = c.dither;
    BuildMixSettings.baseMono = c.mono;
    for (int s = 0; s < kBuildMixSlots; s++) BuildMixSettings.mode[s] = c.mono;
    Build();
    WavContents mix;
    ASSERT_TRUE(ReadWav(MixPath(), &mix));
    EXPECT_EQ(mix.formatCode, GetSampleFormatCode(c.bits, c.mono, c.packing));
    ASSERT_EQ(mix.frames, kTotal);
    const int shift = c.bits > 16 ? 8 : 0;
    // Dither (when it is on) may move a sample by a step of the 16-bit scale.
    // A wide mono mix averages the sides before the cut to 16 bits: it may
    // round differently by one.
    const int32_t tolerance = c.dither ? 2 : c.mono && c.bits > 16 ? 1 : 0;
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

TEST_F(BuildMix, AppendingAddsOnlyTheNewPart) {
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
  EXPECT_EQ(ReadFileBytes(folder_ + "Untitled_Mix.wpd").size(), (size_t)(kTotal / 256 + 5000 / 256) * 4);
}

TEST_F(BuildMix, ToTheHotTrackPlacesEachOutputsFileAndOneUndoTakesThemAway) {
  // Output 2 carries track B as well, on its own device slot.
  Prefs.waveOutId[1] = 0;
  SetConsoleValue(1, kInOutAssign1 + 1, 1);
  SetConsoleValue(kRunFirstOutput + 1, kOutDeviceAssign1 + 1, 1);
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

TEST_F(BuildMix, TheSetupWindowNamesTheFilesAndItsFieldsChangeTheBuild) {
  // Two used outputs without labels: "_Dev01 " and "_Dev02 " before ".wav";
  // a label with path characters cannot leave the folder.
  Prefs.waveOutId[1] = 0;
  SetConsoleValue(1, kInOutAssign1 + 1, 1);
  SetConsoleValue(kRunFirstOutput + 1, kOutDeviceAssign1 + 1, 1);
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
  lstrcpynA(MixerLabels[kRunFirstOutput + 1], "../Mix:1", kMixerLabelBytes);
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

TEST_F(BuildMix, CustomRatesAreHeldToTheirRange) {
  struct Case {
    int64_t in;
    uint32_t out;
  } cases[] = {{500000, 400000}, {1000, 3000}, {44100, 44100}, {-5, 3000}, {3000, 3000}, {400000, 400000}};
  for (const Case& c : cases) EXPECT_EQ(ClampCustomBuildMixRate(c.in), c.out) << c.in;
}

TEST_F(BuildMix, AFailedBlockWriteIsReportedAndNothingIsPlaced) {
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
  std::vector<std::string> boxes = Build(kMbResultYes, 8);
  MixFileWrite = realWrite_;
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find("Trouble Writing BuildMix File!"), std::string::npos) << boxes.back();
  EXPECT_EQ(EdlTables.mtCount[8], 0) << "a short file must not be placed";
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

TEST_F(BuildMix, ToFxAndTheMultiTrackRendersWriteNothing) {
  {
    EngineBoxes boxes(kMbResultYes);
    WindowAnswerer ok("KELVARION_BUILDMIXSETUP", nullptr, VK_RETURN);
    BuildMixToFx();
    EXPECT_EQ(ok.answered.load(), 1);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts[0];
  }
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
