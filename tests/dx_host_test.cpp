// The DirectX host with the tests' own DirectShow filter (test_dx_filter.dll,
// registered in the test's Wine prefix by its DllRegisterServer): the filter
// scan, the instance graphs through Wine's filter graph manager, the format
// negotiation, the processing call's conversions and length changes, the
// host's own source and sink filters, the bypass codes, and the instances'
// state blocks as the session code hands them over.
#include <gtest/gtest.h>
#include <windows.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "engine/engine_state.h"
#include "mixer/mixer_services.h"
#include "plugins/dx_host.h"
#include "plugins/fx_dispatch.h"
#include "plugins/fx_patches.h"
#include "session/session_format.h"
#include "shell/little_endian.h"
#include "shell/shell_state.h"
#include "engine/wave_devices.h"
#include "tests/support/dx_test_filter.h"
#include "tests/support/mix_engine_fixture.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

namespace {

// A one-instance state block carrying the filter's state.
std::vector<uint8_t> OneInstanceBlock(FxPlugInNumber p, const std::vector<uint8_t>& state, int32_t bypass = 0) {
  std::vector<uint8_t> b(232 + state.size() + 4, 0);
  const char tag[] = "DIRECTX PRESET 001";
  std::memset(b.data(), ' ', 31);
  std::memcpy(b.data(), tag, sizeof tag - 1);
  b[31] = 0;
  WriteLe32(b.data() + 32, (uint32_t)bypass);
  WriteLe32(b.data() + 36, 0xFFFFFFFFu);
  for (int i = 0; i < 31; i++) WriteLe32(b.data() + 40 + 4 * i, 0xFFFFFFFFu);
  std::memcpy(b.data() + 164, DxFilterClassTexts[p], std::strlen(DxFilterClassTexts[p]));
  WriteLe32(b.data() + 228, (uint32_t)state.size());
  std::memcpy(b.data() + 232, state.data(), state.size());
  WriteLe32(b.data() + 232 + state.size(), 0xFFFFFFFFu);
  return b;
}

struct DxHostTest : ::testing::Test {
  std::string folder;
  FxPlugInNumber gain = -1, mono16 = -1, small = -1;
  void SetUp() override {
    PrepareSessionProcess();
    CoInitialize(nullptr);
    ASSERT_TRUE(RegisterTestDxFilters());
    SessionSampleRate = 44100;
    Working.sessionBits = 24;
    folder = FreshScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    lstrcpynA(Shell.programFolder, folder.c_str(), MAX_PATH);
    std::snprintf(Shell.directXPresetFolder, MAX_PATH, "%sDirectX_Presets\\", folder.c_str());
    ASSERT_EQ(LoadFxPlugIns(), 0);
    gain = ListedPlugIn("Ostrevan Test Gain");
    mono16 = ListedPlugIn("Ostrevan Test Mono16");
    small = ListedPlugIn("Ostrevan Test Small Buffers");
  }
  void TearDown() override {
    FxBlockRoomBytes = kFxLargestBlockBytes;
    StopFxProcessing();
    ClearAllFxPatches();
    UnloadFxPlugIns();
  }
  // An instance as a patch makes one (fres: a 16-bit F-Res block), its
  // filter's state set, started for a run.
  int Make(FxPlugInNumber p, int channel, bool fres = false, const std::vector<uint8_t>& state = {}) {
    const int slot = CreateFxInstance(p, channel, fres ? 1 : 0);
    if (slot < 0) return slot;
    if (!state.empty()) {
      const std::vector<uint8_t> b = OneInstanceBlock(p, state);
      EXPECT_EQ(ReadFxPlugInData(p, b.data(), (int)b.size(), slot), 0);
    }
    return slot;
  }
  void Start(FxPlugInNumber p, int slot, int width) {
    FxHost->largestBlockBytes = 262144;
    FxArg(kFxArgInstance) = slot;
    FxArg(kFxArgWidth) = width;
    FxArg(kFxArgBlockChannels) = 2;
    StartFxInstance(p);
  }
  // One block through the instance as the patch runner hands it over; +236 after.
  int32_t Process(FxPlugInNumber p, int slot, void* block, int32_t bytes, int width) {
    FxHost->blockBytes = bytes;
    FxHost->bytesPerSample = width;
    FxHost->blockChannels = 2;
    ProcessFxBuffer(p, slot, block);
    return FxHost->blockBytes;
  }
};

}  // namespace

// Filters are listed after the native plug-ins by the pin keys (InPut/Output
// or In/Out listing the audio type) and their merit (0x200000 at most, or
// none); the list keeps their friendly names and class identifiers.
TEST_F(DxHostTest, RegisteredAudioFiltersAreListedByTheirPinKeysAndMerit) {
  ASSERT_GE(gain, 0);
  EXPECT_EQ(FxPlugInList.kind[gain], kFxDirectX);
  EXPECT_STREQ(DxFilterClassTexts[gain], "{6F3C2A10-5B1E-4C7A-9D20-0A1B2C3D4E01}");
  EXPECT_GE(mono16, 0) << "In/Out pin keys and merit 0x200000 are listed";
  EXPECT_GE(small, 0);
  EXPECT_EQ(ListedPlugIn("Ostrevan Test High Merit"), -1) << "merit 0x200001 is not listed";
  EXPECT_EQ(ListedPlugIn("Ostrevan Test Video"), -1) << "pins that list no audio";
}

// A 16-bit stereo block of the filter's rounding of s * gain.
int16_t Gained16(int32_t s, double g) {
  const long v = std::lrint(s * g);
  return (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}
// The format each filter and block width connect in, tried in the host's
// order (float stereo, float mono, PCM stereo, PCM mono from 32-bit blocks;
// PCM stereo, PCM mono from 16-bit ones), and each format's conversion both
// ways: the gain filter (0.5) runs float stereo from 32-bit blocks and PCM
// stereo from 16-bit ones; the filter that takes only 16-bit mono connects
// on the fourth try from 32-bit blocks and on the second from 16-bit ones,
// and the mono result goes into both sides.
TEST_F(DxHostTest, EachFilterConnectsInTheFirstFormatItTakesAndConvertsBothWays) {
  struct Case {
    const char* name;
    FxPlugInNumber* plugIn;
    bool fres;
    int32_t mono, pcm16, tag;
  };
  const Case cases[] = {
      {"gain 32-bit", &gain, false, 0, 0, 3},
      {"gain 16-bit", &gain, true, 0, 0, 1},
      {"mono16 32-bit", &mono16, false, 1, 1, 1},
      {"mono16 16-bit", &mono16, true, 1, 0, 1},
  };
  Working.sessionBits = 16;   // F-Res instances get 16-bit blocks
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int width = c.fres ? 2 : 4;
    const int slot = Make(*c.plugIn, 30, c.fres);
    ASSERT_GE(slot, 0);
    const DxInstance& d = DxInstances[slot];
    EXPECT_EQ(d.graphReady, 1);
    EXPECT_EQ(d.mono, c.mono);
    EXPECT_EQ(d.pcm16, c.pcm16);
    EXPECT_EQ(d.streamFormat.wFormatTag, c.tag);
    Start(*c.plugIn, slot, width);
    const int frames = 700;
    if (width == 4) {
      std::vector<int32_t> block(2 * frames);
      // Samples past 16 bits after the shift saturate on the way in.
      for (int i = 0; i < 2 * frames; i++) block[i] = (int32_t)((i * 104729) % 0xFFFFFF) - 0x800000 + (i == 5 ? 0x7F000000 : 0);
      const std::vector<int32_t> dry = block;
      EXPECT_EQ(Process(*c.plugIn, slot, block.data(), frames * 8, 4), frames * 8);
      for (int f = 0; f < frames; f++) {
        const int32_t l = dry[2 * f], r = dry[2 * f + 1];
        int32_t wl, wr;
        if (c.tag == 3) {
          wl = GainedThroughFloat(l, 0.5f), wr = GainedThroughFloat(r, 0.5f);
        } else {
          const int32_t m = (int32_t)(((int64_t)l + r) >> 1) >> 8;
          wl = wr = Gained16(m > 32767 ? 32767 : m < -32768 ? -32768 : m, 0.5) * 256;
        }
        ASSERT_EQ(block[2 * f], wl) << f;
        ASSERT_EQ(block[2 * f + 1], wr) << f;
      }
    } else {
      std::vector<int16_t> block(2 * frames);
      for (int i = 0; i < 2 * frames; i++) block[i] = (int16_t)((i * 7919) % 65536 - 32768);
      const std::vector<int16_t> dry = block;
      EXPECT_EQ(Process(*c.plugIn, slot, block.data(), frames * 4, 2), frames * 4);
      for (int f = 0; f < frames; f++) {
        const int32_t l = dry[2 * f], r = dry[2 * f + 1];
        const int16_t wl = c.mono ? Gained16((l + r) >> 1, 0.5) : Gained16(l, 0.5);
        const int16_t wr = c.mono ? wl : Gained16(r, 0.5);
        ASSERT_EQ(block[2 * f], wl) << f;
        ASSERT_EQ(block[2 * f + 1], wr) << f;
      }
    }
    StopFxInstance(*c.plugIn, slot);
    DestroyFxInstance(*c.plugIn, slot);
  }
}

// Filter output beyond the 32-bit range saturates (a float of 512.0 is 2^32
// at the engine's scale), and a NaN comes back as silence.
TEST_F(DxHostTest, FloatOutputSaturatesAtTheSampleLimits) {
  const int slot = Make(gain, 0, false, TestDxFilterState(512.0f, 0));
  ASSERT_GE(slot, 0);
  Start(gain, slot, 4);
  int32_t block[8] = {0x800000, -0x800000, 0x4000, -0x4000, 3, -3, 0x7FFFFFFF, INT32_MIN};
  Process(gain, slot, block, sizeof block, 4);
  EXPECT_EQ(block[0], INT32_MAX);
  EXPECT_EQ(block[1], INT32_MIN);
  EXPECT_EQ(block[2], 0x4000 * 512);
  EXPECT_EQ(block[3], -0x4000 * 512);
  EXPECT_EQ(block[4], 3 * 512);
  EXPECT_EQ(block[6], INT32_MAX);
  EXPECT_EQ(block[7], INT32_MIN);
}

// A filter that yields half a block halves +236 and the block holds the
// converted half; one that yields three blocks' worth fills a block with
// room for them and leaves their length in +236, and never writes past the
// room of a block without it (an F-Res block, whose run the length stops);
// output beyond the largest block the engine accepts is kept as excess,
// and new output while it is pending faults the instance, which then
// passes its blocks unchanged until it is started again.
TEST_F(DxHostTest, OutputOfAnotherLengthIsTakenAsFarAsTheBlocksRoom) {
  const int half = Make(gain, 0, false, TestDxFilterState(0.5f, 1));
  ASSERT_GE(half, 0);
  Start(gain, half, 4);
  std::vector<int32_t> block(2 * 1000);
  for (size_t i = 0; i < block.size(); i++) block[i] = (int32_t)(i * 1000);
  const std::vector<int32_t> dry = block;
  EXPECT_EQ(Process(gain, half, block.data(), 8000, 4), 4000);
  for (size_t i = 0; i < 1000; i++) ASSERT_EQ(block[i], GainedThroughFloat(dry[i], 0.5f)) << i;

  const int triple = Make(gain, 1, false, TestDxFilterState(0.5f, 2));
  ASSERT_GE(triple, 0);
  Start(gain, triple, 4);
  for (const int32_t room : {8000, 24000}) {
    FxBlockRoomBytes = room;
    std::vector<int32_t> guarded(room / 4 + 64, 0x5A5A5A5A);
    for (int i = 0; i < 2 * 1000; i++) guarded[i] = dry[i];
    EXPECT_EQ(Process(gain, triple, guarded.data(), 8000, 4), 24000) << room;
    for (int i = 0; i < room / 4; i++) ASSERT_EQ(guarded[i], GainedThroughFloat(dry[i % 2000], 0.5f)) << room << " " << i;
    for (size_t i = room / 4; i < guarded.size(); i++) ASSERT_EQ(guarded[i], 0x5A5A5A5A) << "written past the room at " << i;
  }
  FxBlockRoomBytes = kFxLargestBlockBytes;

  // 16384 frames three times over: 393,216 stream bytes, more than the
  // 262,144 the engine accepts: the first 262,144 come back.
  std::vector<int32_t> big(kFxLargestBlockBytes / 4, 1000);
  EXPECT_EQ(Process(gain, triple, big.data(), 131072, 4), 262144);
  EXPECT_EQ(big[0], 500);
  EXPECT_EQ(big[2 * 16384 + 7], 500) << "the second copy";
  std::vector<int32_t> next(2 * 16384, 1000);
  EXPECT_EQ(Process(gain, triple, next.data(), 131072, 4), 131072) << "faulted: unchanged";
  EXPECT_EQ(next[0], 1000);
  EXPECT_EQ(DxInstances[triple].faulted, 1);
  Start(gain, triple, 4);
  EXPECT_EQ(Process(gain, triple, next.data(), 8000, 4), 24000);
  EXPECT_EQ(next[0], 500);
}

// An allocator that grants samples smaller than the 131,072 bytes asked
// for: each push is delivered in pieces of what was granted, and the whole
// block comes back; the stream time moves by the block's duration.
TEST_F(DxHostTest, APushCarriesTheWholeBlockInSamplesOfTheGrantedSize) {
  ASSERT_GE(small, 0);
  SessionSampleRate = 48000;
  const int slot = Make(small, 0);
  ASSERT_GE(slot, 0);
  Start(small, slot, 4);
  std::vector<int32_t> block(2 * 6000);
  for (size_t i = 0; i < block.size(); i++) block[i] = (int32_t)(i % 5000) * 333 - 800000;
  const std::vector<int32_t> dry = block;
  // 48,000 stream bytes of float stereo at 48,000 Hz: 125 ms.
  EXPECT_EQ(Process(small, slot, block.data(), 48000, 4), 48000);
  for (size_t i = 0; i < block.size(); i++) ASSERT_EQ(block[i], GainedThroughFloat(dry[i], 0.5f)) << i;
  EXPECT_EQ(DxInstances[slot].source->StreamTime(), 1250000);
}

// Each push's samples end at the push's start plus its own duration,
// truncated once a push (352,800 bytes a second at 44.1 kHz float stereo:
// 8 bytes last 226.75 units of 100 ns, so two such pushes end at 452).
TEST_F(DxHostTest, EachPushEndsAtItsStartPlusItsOwnDuration) {
  struct Case { int rate; std::vector<int32_t> pushes; int64_t end; } cases[] = {
      {44100, {8, 8}, 452}, {44100, {8000, 8, 8}, 226757 + 452}, {48000, {48000}, 1250000}};
  int channel = 0;
  for (const Case& c : cases) {
    SessionSampleRate = c.rate;
    const int slot = Make(gain, channel++);
    ASSERT_GE(slot, 0);
    Start(gain, slot, 4);
    std::vector<int32_t> block(2 * 6000, 1000);
    for (int32_t bytes : c.pushes) ASSERT_EQ(Process(gain, slot, block.data(), bytes, 4), bytes);
    EXPECT_EQ(DxInstances[slot].source->StreamTime(), c.end) << c.rate << ", " << c.pushes.size() << " pushes";
  }
}

// A filter that holds the run's first block and gives it back in front of
// the second, in track 1's Post patch during a MultiTrack play (blocks of
// 1,024): the strip takes both blocks, so the track plays aligned with
// track 2, the same audio halved and inverted: silence to the last frame.
TEST_F(DxHostTest, AFilterGivingBackTheBlockItHeldKeepsTheTrackInPlace) {
  static TavixStatusBlock status[kWaveSlotCount];
  for (int s = 0; s < kWaveSlotCount; s++)
    if (!WaveOutSlots[s].status) WaveOutSlots[s].status = &status[s];
  std::vector<AudioFrame> a = mixtest::Noise(12, 9000, 0x400000), minusHalf(a.size());
  for (size_t i = 0; i < a.size(); i++) {
    a[i] = {a[i].left & ~1, a[i].right & ~1};
    minusHalf[i] = {-a[i].left / 2, -a[i].right / 2};
  }
  const int slot = AddFxPlugIn(kFxPostPatch, 0, gain, 0);
  ASSERT_GE(slot, 0);
  const std::vector<uint8_t> late = OneInstanceBlock(gain, TestDxFilterState(0.5f, 3));
  ASSERT_EQ(ReadFxPlugInData(gain, late.data(), (int)late.size(), slot), 0);
  const std::vector<AudioFrame> out = PlayThroughFxPatches({a, minusHalf}, 1024);
  ASSERT_GE(out.size(), a.size());
  for (size_t i = 0; i < a.size(); i++)
    ASSERT_TRUE(out[i].left == 0 && out[i].right == 0) << "frame " << i << ": " << out[i].left << " " << out[i].right;
}

// The pins of the host's own filters take exactly the stream format (an
// IEEE-float subtype included) and offer it once.
TEST_F(DxHostTest, TheLinkerPinsTakeAndOfferOnlyTheStreamFormat) {
  DirXLinkerSinkFilter* sink = new DirXLinkerSinkFilter();
  sink->AddRef();
  WAVEFORMATEX f = {3, 2, 48000, 384000, 8, 32, 0};
  ASSERT_TRUE(sink->SetStreamFormat(&f));
  DxBasePin* pin = sink->GetPin(0);
  ASSERT_NE(pin, nullptr);
  AM_MEDIA_TYPE t = {};
  ASSERT_EQ(pin->GetMediaType(0, &t), S_OK);
  EXPECT_EQ(pin->CheckMediaType(&t), S_OK);
  t.subtype = MEDIASUBTYPE_IEEE_FLOAT;
  EXPECT_EQ(pin->CheckMediaType(&t), S_OK) << "the subtype is not looked at";
  reinterpret_cast<WAVEFORMATEX*>(t.pbFormat)->nAvgBytesPerSec = 192000;
  EXPECT_EQ(pin->CheckMediaType(&t), S_FALSE);
  DxFreeMediaType(&t);
  AM_MEDIA_TYPE second = {};
  EXPECT_EQ(pin->GetMediaType(1, &second), VFW_S_NO_MORE_ITEMS);
  EXPECT_EQ(sink->GetPin(1), nullptr);
  EXPECT_EQ(sink->GetPinCount(), 1);
  sink->Release();
}

// The bypass: the window's button sets the manual bypass (automation
// writing off) and the processing call leaves the block alone; playback
// (code 104) sets the bypass in force at once; code 100 for every slot
// takes every instance of the plug-in back to its manual bypass, on any
// channel; the dispatch answers the manual bypass for automation writing.
TEST_F(DxHostTest, TheBypassFollowsTheButtonPlaybackAndReset) {
  AutomationWriteEnabled = 0;
  const int a = Make(gain, 3), b = Make(gain, 7);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  Start(gain, a, 4);
  ToggleDirectXBypass(a);
  EXPECT_EQ(FxInstanceManualBypass(gain, a), 1);
  EXPECT_EQ(FxInstanceManualBypass(gain, b), 0);
  EXPECT_EQ(FxInstanceManualBypass(mono16, a), 0) << "the slot holds another plug-in";
  int32_t block[4] = {1000, 2000, 3000, 4000};
  EXPECT_EQ(Process(gain, a, block, sizeof block, 4), 16);
  EXPECT_EQ(block[0], 1000);
  PlayFxAutomationValue(gain, a, 3, 0, 0);
  EXPECT_EQ(Process(gain, a, block, sizeof block, 4), 16);
  EXPECT_EQ(block[0], 500);
  PlayFxAutomationValue(gain, a, 5, 0, 1);   // another channel: not this instance
  EXPECT_EQ(DxInstances[a].processingBypass, 0);
  PlayFxAutomationValue(gain, b, 7, 0, 1);
  EXPECT_EQ(DxInstances[b].currentBypass, 1);
  FxPlugInResetAutomation(gain, -1, 12);
  EXPECT_EQ(DxInstances[a].currentBypass, 1);
  EXPECT_EQ(DxInstances[b].currentBypass, 0);
  Start(gain, a, 4);   // a start takes the bypass in force
  EXPECT_EQ(DxInstances[a].processingBypass, 1);
}

// 128 instances fill every slot; the 129th is refused with -1 and no message.
TEST_F(DxHostTest, TheHundredAndTwentyNinthInstanceIsRefusedQuietly) {
  MessageBoxCatcher boxes;
  for (int i = 0; i < kDxSlots; i++) ASSERT_EQ(CreateFxInstance(gain, 0, 0), i);
  EXPECT_EQ(CreateFxInstance(gain, 0, 0), -1);
  EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
  for (int i = 0; i < kDxSlots; i++) DestroyFxInstance(gain, i);
  EXPECT_EQ(DxHost.instancesInUse, 0);
}

namespace {
struct Record {
  int32_t slot, bypass, channel, width, visible, left, top, page, bytes;
  std::vector<uint8_t> stream;
};
std::vector<Record> RecordsOf(const std::vector<uint8_t>& b, int count) {
  std::vector<Record> out;
  int at = 32;
  while (at + 4 <= count && ReadLeInt32(&b[at]) != -1) {
    const uint8_t* r = &b[at];
    Record x = {ReadLeInt32(r), ReadLeInt32(r + 4), ReadLeInt32(r + 8), ReadLeInt32(r + 12), ReadLeInt32(r + 16),
                ReadLeInt32(r + 20), ReadLeInt32(r + 24), ReadLeInt32(r + 28), ReadLeInt32(r + 220), {}};
    x.stream.assign(r + 224, r + 224 + x.bytes);
    out.push_back(x);
    at += 224 + x.bytes;
  }
  return out;
}
}  // namespace

// Two instances in slots 3 and 9 save as two records in that order (tag,
// fields, the filter's own bytes, -1) and are made again in slots 3 and 9
// with their bypass, channel, width and settings; a plug-in without
// instances saves the tag and -1 while other instances exist, and nothing
// at all when there is no DirectX instance.
TEST_F(DxHostTest, TheInstancesStateRoundTripsThroughItsBlockInTheirSlots) {
  std::vector<uint8_t> buffer(1 << 16, 0xEE);
  EXPECT_EQ(WriteFxPlugInData(gain, buffer.data(), -1, ""), 0) << "no DirectX instance at all";
  int slots[10];
  for (int i = 0; i < 10; i++) slots[i] = Make(gain, i, false);
  ASSERT_EQ(slots[3], 3);
  ASSERT_EQ(slots[9], 9);
  for (int i = 0; i < 10; i++)
    if (i != 3 && i != 9) DestroyFxInstance(gain, i);
  const std::vector<uint8_t> s3 = TestDxFilterState(0.25f, 0), s9 = TestDxFilterState(2.0f, 1);
  std::vector<uint8_t> b3 = OneInstanceBlock(gain, s3, 1), b9 = OneInstanceBlock(gain, s9, 0);
  ASSERT_EQ(ReadFxPlugInData(gain, b3.data(), (int)b3.size(), 3), 0);
  ASSERT_EQ(ReadFxPlugInData(gain, b9.data(), (int)b9.size(), 9), 0);
  EXPECT_EQ(WriteFxPlugInData(mono16, buffer.data(), -1, ""), 36);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), 31), std::string("DIRECTX PRESETS 001            "));
  EXPECT_EQ(ReadLeInt32(&buffer[32]), -1);

  const int bytes = WriteFxPlugInData(gain, buffer.data(), -1, "");
  ASSERT_EQ(bytes, 32 + 2 * (224 + 16) + 4);
  const std::vector<Record> r = RecordsOf(buffer, bytes);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].slot, 3);
  EXPECT_EQ(r[0].bypass, 1);
  EXPECT_EQ(r[0].channel, 3);
  EXPECT_EQ(r[0].width, 4);
  EXPECT_EQ(r[0].stream, s3);
  EXPECT_EQ(r[1].slot, 9);
  EXPECT_EQ(r[1].channel, 9);
  EXPECT_EQ(r[1].stream, s9);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&buffer[32 + 156])), DxFilterClassTexts[gain]);
  EXPECT_EQ(ReadLeInt32(&buffer[32 + 32]), -1) << "reserved words";

  std::vector<uint8_t> saved(buffer.begin(), buffer.begin() + bytes);
  ClearAllFxPatches();
  DestroyFxInstance(gain, 3);
  DestroyFxInstance(gain, 9);
  ASSERT_EQ(DxHost.instancesInUse, 0);
  ASSERT_EQ(ReadFxPlugInData(gain, saved.data(), bytes, -1), 0);
  EXPECT_EQ(DxHost.instancesInUse, 2);
  ASSERT_TRUE(DirectXSlotHolds(3, gain));
  ASSERT_TRUE(DirectXSlotHolds(9, gain));
  EXPECT_EQ(DxInstances[3].manualBypass, 1);
  EXPECT_EQ(DxInstances[9].channel, 9);
  Start(gain, 9, 4);
  int32_t block[4] = {4000, -4000, 10, 10};
  EXPECT_EQ(Process(gain, 9, block, 16, 4), 8) << "mode 1: half of the block";
  EXPECT_EQ(block[0], 8000);
  EXPECT_EQ(block[1], -8000);
}

// A damaged block is refused whole and changes nothing: a slot outside
// 0-127, a stream size past the block, a record cut short, two records for
// one slot, a slot another plug-in holds, a channel or page out of range, a
// wrong tag; and a one-instance block for a slot that does not hold the
// plug-in.
TEST_F(DxHostTest, ADamagedStateBlockIsRefusedAndChangesNothing) {
  for (int i = 0; i < 4; i++) ASSERT_EQ(Make(gain, 0), i);
  ASSERT_EQ(Make(mono16, 0), 4);
  for (int i = 0; i < 4; i++)
    if (i != 3) DestroyFxInstance(gain, i);
  std::vector<uint8_t> buffer(4096);
  const int bytes = WriteFxPlugInData(gain, buffer.data(), -1, "");
  ASSERT_EQ(bytes, 32 + 224 + 16 + 4);
  const std::vector<uint8_t> good(buffer.begin(), buffer.begin() + bytes);
  struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
  };
  const Damage damages[] = {
      {"slot 200", [](std::vector<uint8_t>& b) { WriteLe32(&b[32], 200); }},
      {"size past the block", [](std::vector<uint8_t>& b) { WriteLe32(&b[32 + 220], 0x7FFFFFF0); }},
      {"record cut short", [](std::vector<uint8_t>& b) { b.resize(32 + 100); }},
      {"stream cut short", [](std::vector<uint8_t>& b) { b.resize(32 + 224 + 8); }},
      {"two records for one slot",
       [](std::vector<uint8_t>& b) {
         std::vector<uint8_t> r(b.begin() + 32, b.end() - 4);
         b.insert(b.end() - 4, r.begin(), r.end());
       }},
      {"slot of another plug-in", [](std::vector<uint8_t>& b) { WriteLe32(&b[32], 4); }},
      {"channel 38", [](std::vector<uint8_t>& b) { WriteLe32(&b[32 + 8], 38); }},
      {"page -5", [](std::vector<uint8_t>& b) { WriteLe32(&b[32 + 28], (uint32_t)-5); }},
      {"tag", [](std::vector<uint8_t>& b) { b[5] = 'x'; }},
  };
  ClearAllFxPatches();
  DestroyFxInstance(gain, 3);
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> b = good;
    d.apply(b);
    EXPECT_EQ(ReadFxPlugInData(gain, b.data(), (int)b.size(), -1), 1);
    EXPECT_EQ(DxHost.instancesInUse, 1) << "only the other plug-in's instance";
    EXPECT_TRUE(DirectXSlotHolds(4, mono16));
  }
  const std::vector<uint8_t> one = OneInstanceBlock(gain, TestDxFilterState(1.0f, 0), 1);
  EXPECT_EQ(ReadFxPlugInData(gain, one.data(), (int)one.size(), 4), 1) << "slot 4 holds another plug-in";
  EXPECT_EQ(ReadFxPlugInData(gain, one.data(), (int)one.size(), 200), 1);
  EXPECT_EQ(DxInstances[4].manualBypass, 0);
  EXPECT_EQ(ReadFxPlugInData(gain, good.data(), (int)good.size(), -1), 0) << "the undamaged block";
  EXPECT_TRUE(DirectXSlotHolds(3, gain));
}

// The preset folder of a plug-in keeps letters, digits, spaces and
// backslashes of its list name and makes every other character '_'.
TEST_F(DxHostTest, APresetFolderIsTheListNameWithOddCharactersReplaced) {
  lstrcpynA(FxPlugInList.name[gain], "EQ/Comp 1.2", kFxNameBytes);
  char path[MAX_PATH];
  DirectXPresetFolder(gain, path, MAX_PATH);
  EXPECT_EQ(std::string(path), std::string(Shell.directXPresetFolder) + "EQ_Comp 1_2\\");
}

// Opening the editor of a slot that does not hold the plug-in (a session's
// patch row naming an instance its state did not make): a free slot warns
// and gets the plug-in's instance; a slot another plug-in holds warns and
// stays with it, its graph neither left behind nor given to a second patch.
TEST_F(DxHostTest, AnEditorForASlotThatHoldsAnotherPlugInWarnsAndKeepsTheSlot) {
  ASSERT_EQ(Make(mono16, 2), 0);
  {
    MessageBoxCatcher boxes;
    FxArg(kFxArgChannel) = 4;
    OpenFxEditor(gain, 0, 4, nullptr, 0);
    EXPECT_EQ(boxes.Last(), "Corrupted Data Settings For This Filter\nPlease Reset Parameters!");
  }
  EXPECT_TRUE(DirectXSlotHolds(0, mono16));
  EXPECT_EQ(DxInstances[0].channel, 2);
  EXPECT_EQ(DxHost.instancesInUse, 1);
  {
    MessageBoxCatcher boxes;
    OpenFxEditor(gain, 5, 4, nullptr, 0);
    EXPECT_EQ(boxes.texts.size() >= 1 ? boxes.texts[0] : std::string(),
              "Corrupted Data Settings For This Filter\nPlease Reset Parameters!");
  }
  EXPECT_TRUE(DirectXSlotHolds(5, gain));
  EXPECT_EQ(DxInstances[5].channel, 4);
  EXPECT_EQ(DxHost.instancesInUse, 2);
}

// A filter that names 20 property pages shows the first 16; a remembered
// page the filter no longer has opens on page 0; the page menu's choice
// makes that page current, its page object shown in the window.
TEST_F(DxHostTest, ThePropertyWindowShowsAtMostSixteenPagesAndTheChosenOne) {
  RegisterDxPropertyWindowClass();
  const int many = Make(gain, 0, false, TestDxFilterState(0.5f, 0, 20));
  ASSERT_GE(many, 0);
  OpenFxEditor(gain, many, 0, nullptr, 0);
  const DxInstance& d = DxInstances[many];
  ASSERT_TRUE(d.window && IsWindowVisible(d.window));
  EXPECT_EQ(d.pageCount, 16);
  EXPECT_EQ(d.page, 0);
  SendMessageA(d.window, WM_COMMAND, 17000 + 5, 0);
  EXPECT_EQ(d.page, 5);
  // Context help takes the title strip's zones as the window's clicks do.
  struct Zone { POINT at; int zone; } zones[] = {
      {{10, 20}, kFrameZoneDxBypass}, {{250, 20}, kFrameZoneDxPage}, {{358, 20}, kFrameZoneDxOptions},
      {{390, 10}, kFrameZoneDxClose}, {{150, 20}, kFrameZoneNone}};
  for (const Zone& z : zones) {
    RECT r = {};
    const POINT p = {z.at.x + d.stripOffset, z.at.y};
    EXPECT_EQ(PlugInFrameZoneAt(d.window, p, &r), z.zone) << z.at.x;
    if (z.zone != kFrameZoneNone) EXPECT_TRUE(p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom);
  }
  EXPECT_EQ(PlugInFrameZoneAt(GetDesktopWindow(), {10, 20}, nullptr), kFrameZoneNone) << "no plug-in frame";
  EXPECT_NE(FindWindowExA(d.window, nullptr, "Static", nullptr), nullptr) << "page 5 is shown";
  SendMessageA(d.window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(d.window));
  EXPECT_EQ(FindWindowExA(d.window, nullptr, "Static", nullptr), nullptr) << "the page is let go";

  const int three = Make(gain, 1, false, TestDxFilterState(0.5f, 0, 3));
  ASSERT_GE(three, 0);
  DxInstances[three].page = 3;
  OpenFxEditor(gain, three, 1, nullptr, 0);
  EXPECT_EQ(DxInstances[three].pageCount, 3);
  EXPECT_EQ(DxInstances[three].page, 0);
}

// A page whose title and help file path are longer than 127 characters (the
// filter's mode 4) shows their first 127: the strip and the page menu read
// the title, Help the path.
TEST_F(DxHostTest, APagesLongTitleAndHelpPathAreCutTo127Characters) {
  RegisterDxPropertyWindowClass();
  const int slot = Make(gain, 0, false, TestDxFilterState(0.5f, 4, 2));
  ASSERT_GE(slot, 0);
  OpenFxEditor(gain, slot, 0, nullptr, 0);
  const DxInstance& d = DxInstances[slot];
  ASSERT_TRUE(d.window && IsWindowVisible(d.window));
  ASSERT_EQ(d.pageCount, 2);
  for (int p = 0; p < d.pageCount; p++) {
    SCOPED_TRACE(p);
    EXPECT_EQ(std::string(d.pages[p].title), "Gain " + std::string(122, 't'));
    EXPECT_EQ(std::string(d.pages[p].helpFile), "C:\\Help\\" + std::string(119, 'h'));
  }
  SendMessageA(d.window, WM_CLOSE, 0, 0);
}

// An instance whose filter takes no format warns once, when it is added to a
// patch. The
// bit resolution every session open announces tries such a slot again only
// at a new sample width: at its own width it stays as it is, with no second
// warning.
TEST_F(DxHostTest, ASlotThatCouldNotConnectTriesAgainOnlyAtANewWidth) {
  int slot = -1;
  RefuseTestDxFormats(true);
  struct Accepting {
    ~Accepting() { RefuseTestDxFormats(false); }
  } accepting;
  {
    MessageBoxCatcher boxes;
    slot = AddPlugInToPatch(kFxPrePatch, 0, gain);
    ASSERT_GE(slot, 0);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Trouble Connecting Filter Pins!");
  }
  EXPECT_EQ(DxInstances[slot].graphReady, 0);
  {
    MessageBoxCatcher boxes;
    NotifyFxBitResolutionChanged(24);   // the session's own width, as an open sends it
    EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
    EXPECT_EQ(DxInstances[slot].graphReady, 0);
  }
  RefuseTestDxFormats(false);
  MessageBoxCatcher boxes;
  NotifyFxBitResolutionChanged(16);
  EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
  EXPECT_EQ(DxInstances[slot].graphReady, 1) << "a new width connects the filter that takes it";
  EXPECT_EQ(DxInstances[slot].streamFormat.wBitsPerSample, 16);
}
