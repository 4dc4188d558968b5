// The VST 2 host with the tests' own plug-ins (test_vst_gain.dll and
// test_vst_synth.dll, copied into VST_PlugIns under several names with
// their settings beside each copy) and the tests' own MIDI editing module:
// the folder scan, instances through the dispatch layer, the latency cut and
// its give-back, processing through the patch runner and Build Mix, soft
// synths fed from a MIDI record input and a module port with their
// multi-outs, the saved state in sessions, and the module's messages.
#include <gtest/gtest.h>
#include <windows.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "engine/build_mix.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/midi_calls.h"
#include "engine/midi_devices.h"
#include "engine/strip_stages.h"
#include "engine/track_export.h"
#include "engine/wave_devices.h"
#include "editing/editing_services.h"
#include "editing/mt_keys_and_mouse.h"
#include "editing/track_header_menu.h"
#include "mixer/automation_entries.h"
#include "mixer/mixer_params.h"
#include "plugins/fx_dispatch.h"
#include "plugins/fx_patches.h"
#include "plugins/vst_host.h"
#include "resources/resource_ids.h"
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/session_format.h"
#include "session/tempo_map.h"
#include "shell/main_window.h"
#include "shell/little_endian.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "tests/support/midi_loopback.h"
#include "tests/support/mix_engine_fixture.h"
#include "tests/support/plugin_test_setup.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

using Copy = VstPlugInCopy;

struct VstHostTest : ::testing::Test {
  std::string folder;
  void SetUp() override {
    rendertest::PrepareRenderProcess();
    rendertest::ResetRenderSession();
    // The patch-runner plays leave the slots without status blocks; a render's run start fills them.
    static TavixStatusBlock status[2][kWaveSlotCount];
    for (int s = 0; s < kWaveSlotCount; s++) {
      if (!WaveOutSlots[s].status) WaveOutSlots[s].status = &status[0][s];
      if (!WaveInSlots[s].status) WaveInSlots[s].status = &status[1][s];
    }
    EnsureFxHostWindow();
    SessionSampleRate = 44100;
    Working.sessionBits = 24;
    // A short folder: plug-in paths hold at most 127 characters.
    folder = FreshScratchFolder("v");
    lstrcpynA(Working.newSoundFileFolder, folder.c_str(), MAX_PATH);
    std::snprintf(Working.sessionFolder, sizeof Working.sessionFolder, "%s", folder.c_str());
    std::snprintf(Shell.vstPresetFolder, sizeof Shell.vstPresetFolder, "%sVST_Presets\\", folder.c_str());
    CreateDirectoryA(Shell.vstPresetFolder, nullptr);
    Prefs.outputBufferSize = 1024;
  }
  void TearDown() override {
    FxBlockRoomBytes = kFxLargestBlockBytes;
    StopFxProcessing();
    ClearAllFxPatches();
    UnloadFxPlugIns();
    std::memset(&FxPatchRunFlags, 0, sizeof FxPatchRunFlags);
    PendingEngineStopReason.store(0);
    CurrentEngineState.store(0);
    Working.newSoundFileFolder[0] = 0;
  }
  int Install(const std::vector<Copy>& copies, const std::string& module = "") {
    return InstallVstPlugIns(folder, copies, module);
  }
  std::string LogOf(const std::string& file) { return VstPlugInLog(folder, file); }
  std::string ModuleLog() { return MidiModuleLog(folder); }
  FxPlugInNumber Listed(const char* name) { return ListedPlugIn(name); }
  int Add(int kind, int channel, FxPlugInNumber p) { return AddPlugInToPatch(kind, channel, p); }
  // Starts an instance as a run start does (+12 slot, +16 width).
  void Start(FxPlugInNumber p, int slot, int width = 4) {
    EnterFxHostLock(&FxDispatchLock);
    FxArg(kFxArgInstance) = slot;
    FxArg(kFxArgWidth) = width;
    FxArg(kFxArgBlockChannels) = 2;
    FxArg(kFxArgBlockBytes) = 8192;
    StartFxInstance(p);
    LeaveLock(FxDispatchLock);
  }
  // One block through the instance: the length it comes back with.
  int32_t Process(FxPlugInNumber p, int slot, void* block, int32_t bytes, int32_t bps = 4, SamplePosition at = 0) {
    FxHost->blockBytes = bytes;
    FxHost->bytesPerSample = bps;
    FxHost->blockPosition = at;
    FxHost->blockChannels = 2;
    ProcessFxBuffer(p, slot, block);
    return FxHost->blockBytes;
  }
  // "Build Mix To New SoundFile(s)" from the menu; the mix file's samples.
  // again: the mix of an earlier build may be there, and is overwritten.
  rendertest::WavContents BuildMix(bool again = false) {
    Prefs.waveOutId[0] = 0;   // a render opens no device; output 1 only needs one named
    BuildMixSettings.bits = 24;
    BuildMixSettings.ditherType = 0;
    rendertest::EngineBoxes boxes(kMbResultYes);
    rendertest::WindowAnswerer ok("KELVARION_BUILDMIXSETUP", nullptr, VK_RETURN);
    MessageBoxCatcher others;
    MainWndProc(Shell.mainWindow, WM_COMMAND, IDM_BUILD_MIX_TO_FILES, 0);
    EXPECT_EQ(ok.answered.load(), 1) << "the setup window did not show";
    for (const std::string& t : boxes.texts)   // the overwrite question is answered Yes
      if (!again || t.rfind("File Already Exists!", 0) != 0) ADD_FAILURE() << t;
    for (const std::string& t : others.texts) ADD_FAILURE() << t;
    rendertest::WavContents mix;
    EXPECT_TRUE(rendertest::ReadWav(folder + "Untitled_Mix.wav", &mix));
    return mix;
  }
  // A silent 24-bit file of n frames on the track from 0 (it sets the mix's length).
  void SilentTrack(int track, uint32_t frames) {
    WavFixture f;
    f.formatCode = 3;
    f.frames = frames;
    f.samples.assign(frames * 2, 0);
    const std::string path = folder + "silence" + std::to_string(track) + ".wav";
    ASSERT_TRUE(WriteWavFile(path, f));
    ASSERT_GE(rendertest::PlaceFile(track, path, 0), 0);
    rendertest::RouteToOutput1(track, 320, 160);
  }
  // A synth whose note sounds on for good (0.25 on every output from the
  // block of frame 5,000) in track 3's Pre patch, its second pair sent to
  // track 4, both on output 1, track 1 silent for `frames`: its slot in *slot.
  void SustainingSynthOnTrack3(uint32_t frames, int* slot) {
    ASSERT_EQ(Install({{"Hold.dll", "sustain 2\n", "test_vst_synth.dll"}}, "name Module\nevent 0 5000 90 64 100\n"), 0);
    ASSERT_TRUE(MidiModuleLoaded());
    SilentTrack(0, frames);
    rendertest::RouteToOutput1(2, 320, 160);
    rendertest::RouteToOutput1(3, 320, 160);
    *slot = Add(kFxPrePatch, 2, Listed("Hold"));
    ASSERT_GE(*slot, 0);
    OpenVstMidiPort(*slot, 100);
    SetVstOutputItem(*slot, 1, true);
    ASSERT_EQ(MultiOutRoute.output[3], 2);
  }
};

// ---------------------------------------------------------------------------
// The list and instances

// Every DLL of the folder and every .ini naming one are listed after the
// native plug-ins, by file name; a DLL with only "main" loads; one without
// an editor is refused; the host's answers reach the plug-in; the library
// goes when its last instance does, with its handle.
TEST_F(VstHostTest, TheFolderListsItsPlugInsAndInstancesComeAndGo) {
  const std::string elsewhere = folder + "elsewhere\\";
  CreateDirectoryA(elsewhere.c_str(), nullptr);
  ASSERT_TRUE(CopyFileTo(TestBinFolder() + "test_vst_gain.dll", elsewhere + "far.dll"));
  CreateDirectoryA((folder + "VST_PlugIns").c_str(), nullptr);
  CreateDirectoryA((folder + "VST_PlugIns\\folder.dll").c_str(), nullptr);
  WriteWholeFile(folder + "VST_PlugIns\\Remote.ini", elsewhere + "far.dll\r\n");
  CreateDirectoryA((folder + "Native_PlugIns").c_str(), nullptr);
  ASSERT_TRUE(CopyFileTo(TestBinFolder() + "fx_test_plugin.dll", folder + "Native_PlugIns\\native.dll"));
  WriteWholeFile(folder + "Native_PlugIns\\native.cfg", "name Native One\n");
  WriteWholeFile(folder + "Native_PlugIns\\KelvarionFx_Native.ini", "native.dll\r\n");
  ASSERT_EQ(Install({{"Gain.dll", "latency 0\n"}, {"Bare.dll", "noeditor 1\n"}, {"Clicks.dll", "", "test_vst_synth.dll"}}), 0);
  ASSERT_EQ(FxPlugInList.count, 5);
  EXPECT_EQ(FxPlugInList.kind[0], kFxNative);
  for (int i = 1; i < 5; i++) EXPECT_EQ(FxPlugInList.kind[i], kFxVst) << i;
  EXPECT_EQ(std::string(FxPlugInList.name[4]), "Remote");
  EXPECT_EQ(std::string(FxPlugInList.dllName[4]), elsewhere + "far.dll");
  const FxPlugInNumber gain = Listed("Gain"), bare = Listed("Bare"), clicks = Listed("Clicks");
  ASSERT_GE(gain, 0);
  ASSERT_GE(bare, 0);
  ASSERT_GE(clicks, 0);
  EXPECT_EQ(std::string(FxPlugInList.dllName[gain]), folder + "VST_PlugIns\\Gain.dll");

  const int a = CreateFxInstance(gain, 3, 0);
  const int b = CreateFxInstance(gain, 4, 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(CreateFxInstance(clicks, 5, 0), 2);
  EXPECT_TRUE(VstInstances[2].synth);
  EXPECT_EQ(CreateFxInstance(Listed("Remote"), 6, 0), 3);
  {
    MessageBoxCatcher boxes;
    EXPECT_EQ(CreateFxInstance(bare, 3, 0), -1);
    EXPECT_EQ(boxes.Last(), "Trouble Accessing PlugIn!");
  }
  EXPECT_EQ(FxPlugInList.module[bare], nullptr);
  EXPECT_EQ(VstHost.instanceCount, 4);
  const std::string log = LogOf("Gain.dll");
  EXPECT_NE(log.find("open version 2400 id 565354 vendor DYM Labs product Kelvarion pins 0 0 1 cando 1 1 0"),
            std::string::npos) << log;
  EXPECT_NE(log.find("sample rate 44100\nblock size 1024\nmains 1\nmains 0"), std::string::npos) << log;

  DestroyFxInstance(gain, a);
  EXPECT_NE(FxPlugInList.module[gain], nullptr);   // the second instance holds it
  DestroyFxInstance(gain, b);
  EXPECT_EQ(FxPlugInList.module[gain], nullptr);
  EXPECT_EQ(VstHost.entry[gain], nullptr);
  EXPECT_EQ(GetModuleHandleA((folder + "VST_PlugIns\\Gain.dll").c_str()), nullptr);
  EXPECT_EQ(VstHost.instanceCount, 2);
  // A new instance loads the library again and takes the first free slot.
  EXPECT_EQ(CreateFxInstance(gain, 3, 0), 0);
}

// ---------------------------------------------------------------------------
// Processing

std::vector<AudioFrame> Even(std::vector<AudioFrame> v) {
  for (AudioFrame& f : v) {
    f.left &= ~1;
    f.right &= ~1;
  }
  return v;
}

// A reported latency of 1,500 frames with blocks of 1,024: the first block
// comes back empty, the second with 548 frames, the third whole; bypassed
// then, the 1,500 cut frames go in front of the block and the cut starts
// over; an override of 0 cuts nothing.
TEST_F(VstHostTest, TheLatencyIsCutFromEachRunAndGivenBackOnBypass) {
  ASSERT_EQ(Install({{"Late.dll", "latency 1500\n"}}), 0);
  const FxPlugInNumber p = Listed("Late");
  const int s = CreateFxInstance(p, 0, 0);
  ASSERT_EQ(s, 0);
  std::vector<AudioFrame> in = Even(mixtest::Noise(3, 5 * 1024, 0x400000));
  std::vector<AudioFrame> block(kVstChannelFrames);
  std::vector<AudioFrame> out;
  Start(p, s);
  const int32_t want[] = {0, 548 * 8, 1024 * 8};
  for (int k = 0; k < 3; k++) {
    std::memcpy(block.data(), in.data() + k * 1024, 1024 * 8);
    const int32_t got = Process(p, s, block.data(), 1024 * 8);
    EXPECT_EQ(got, want[k]) << "block " << k;
    out.insert(out.end(), block.begin(), block.begin() + got / 8);
  }
  ASSERT_EQ(out.size(), 1572u);
  for (size_t i = 0; i < out.size(); i++) {
    ASSERT_EQ(out[i].left, in[i].left / 2) << i;
    ASSERT_EQ(out[i].right, in[i].right / 2) << i;
  }
  // Bypassed by automation playback (parameter 0).
  PlayFxAutomationValue(p, s, 0, 0, 1);
  std::memcpy(block.data(), in.data() + 3 * 1024, 1024 * 8);
  ASSERT_EQ(Process(p, s, block.data(), 1024 * 8), (1500 + 1024) * 8);
  for (int i = 0; i < 1500; i++) ASSERT_TRUE(block[i].left == 0 && block[i].right == 0) << i;
  for (int i = 0; i < 1024; i++) ASSERT_EQ(block[1500 + i].left, in[3 * 1024 + i].left) << i;
  // Once in front is enough; back in, the cut starts over.
  ASSERT_EQ(Process(p, s, block.data(), 1024 * 8), 1024 * 8);
  PlayFxAutomationValue(p, s, 0, 0, 0);
  EXPECT_EQ(Process(p, s, block.data(), 1024 * 8), 0);
  StopFxInstance(p, s);
  // The override on with 0: nothing cut.
  VstInstances[s].latencyOverrideOn = 1;
  VstInstances[s].latencyOverrideValue = 0;
  Start(p, s);
  EXPECT_EQ(Process(p, s, block.data(), 1024 * 8), 1024 * 8);
  StopFxInstance(p, s);
}

// A bypass give-back larger than the block can grow by fills the block's
// room and no more (the frames past it are never written); the rest goes
// in front of the next bypassed blocks, and the cut resumes where the
// give-back stopped when the effect runs again.
TEST_F(VstHostTest, TheGiveBackStaysInsideTheBlocksRoom) {
  ASSERT_EQ(Install({{"Long.dll", "latency 50000\n"}}), 0);
  const FxPlugInNumber p = Listed("Long");
  const int s = CreateFxInstance(p, 0, 0);
  Start(p, s);
  const int room = 20000;
  FxBlockRoomBytes = room * 8;
  std::vector<AudioFrame> block(room + 16, AudioFrame{7, 7});
  for (int k = 0; k < 3; k++) ASSERT_EQ(Process(p, s, block.data(), 16000 * 8), 0);
  EXPECT_EQ(VstInstances[s].framesCut, 48000u);
  PlayFxAutomationValue(p, s, 0, 0, 1);
  std::fill(block.begin(), block.end(), AudioFrame{7, 7});
  EXPECT_EQ(Process(p, s, block.data(), 1000 * 8), room * 8);
  EXPECT_EQ(block[room - 1000 - 1].left, 0);
  EXPECT_EQ(block[room - 1].left, 7);
  for (int i = 0; i < 16; i++) EXPECT_EQ(block[room + i].left, 7) << "past the room";
  EXPECT_EQ(VstInstances[s].framesCut, 48000u - 19000);
  EXPECT_EQ(Process(p, s, block.data(), 1000 * 8), room * 8);
  EXPECT_EQ(VstInstances[s].framesCut, 48000u - 38000);
  // Running again, it cuts what it has not given back from its latency.
  PlayFxAutomationValue(p, s, 0, 0, 0);
  EXPECT_EQ(VstInstances[s].latencyLeft, 50000u - 10000);
  FxBlockRoomBytes = kFxLargestBlockBytes;
  StopFxInstance(p, s);
}

// Plug-in output beyond full scale saturates on both paths (a plain
// conversion would wrap); one output is given to both sides.
TEST_F(VstHostTest, OutputBeyondFullScaleSaturatesAndAMonoOutputFeedsBothSides) {
  ASSERT_EQ(Install({{"Loud.dll", ""}, {"Mono.dll", "outputs 1\n"}}), 0);
  const FxPlugInNumber loud = Listed("Loud"), mono = Listed("Mono");
  const int s = CreateFxInstance(loud, 30, 1);   // an F-Res instance, 24-bit session: width 4
  const int m = CreateFxInstance(mono, 0, 0);
  VstInstances[s].effect->setParameter(VstInstances[s].effect, 0, 8.f);
  Start(loud, s);
  AudioFrame b32[4] = {{0x7FFFFF, -0x800000}, {0x100000, -0x100000}, {0x200000, 1}, {0, 0}};
  ASSERT_EQ(Process(loud, s, b32, sizeof b32), (int32_t)sizeof b32);
  EXPECT_EQ(b32[0].left, 0x7FFFFF * 8);
  EXPECT_EQ(b32[1].left, 0x800000);
  EXPECT_EQ(b32[2].right, 8);
  StopFxInstance(loud, s);
  Start(loud, s, 2);
  int16_t b16[6] = {32767, -32768, 4096, -4096, 100, -100};
  ASSERT_EQ(Process(loud, s, b16, sizeof b16, 2), (int32_t)sizeof b16);
  const int16_t want16[6] = {32767, -32768, 32767, -32768, 800, -800};
  for (int i = 0; i < 6; i++) EXPECT_EQ(b16[i], want16[i]) << i;
  StopFxInstance(loud, s);
  Start(mono, m);
  AudioFrame bm[2] = {{1000, 5000}, {-2000, 7}};
  ASSERT_EQ(Process(mono, m, bm, sizeof bm), (int32_t)sizeof bm);
  EXPECT_EQ(bm[0].left, 500);
  EXPECT_EQ(bm[0].right, 500);
  EXPECT_EQ(bm[1].right, -1000);
  StopFxInstance(mono, m);
}

// Through the patch runner in a MultiTrack play: track 1 through the gain
// effect with 1,500 frames of latency (blocks of 1,024), track 2 the same
// audio halved and inverted, dry: aligned to the frame, the output is
// silence from the first frame to the last.
TEST_F(VstHostTest, ALatentEffectInAPatchComesOutAlignedWithTheDryTrack) {
  ASSERT_EQ(Install({{"Late.dll", "latency 1500\n"}}), 0);
  const std::vector<AudioFrame> a = Even(mixtest::Noise(8, 9000, 0x400000));
  std::vector<AudioFrame> minusHalf(a.size());
  for (size_t i = 0; i < a.size(); i++) minusHalf[i] = {-a[i].left / 2, -a[i].right / 2};
  ASSERT_GE(Add(kFxPostPatch, 0, Listed("Late")), 0);
  const std::vector<AudioFrame> out = PlayThroughFxPatches({a, minusHalf}, 1024);
  ASSERT_GE(out.size(), a.size());
  for (size_t i = 0; i < a.size(); i++)
    ASSERT_TRUE(out[i].left == 0 && out[i].right == 0) << "frame " << i << ": " << out[i].left << " " << out[i].right;
  // And the effect alone is the dry audio halved.
  const std::vector<AudioFrame> wet = PlayThroughFxPatches({a, std::vector<AudioFrame>(a.size())}, 1024);
  ASSERT_GE(wet.size(), a.size());
  EXPECT_EQ(wet[1234].left, a[1234].left / 2);
}

// Export Track With Mixer through the latent effect (blocks of 1,024): the
// file is the track halved, frame for frame from its first; the frames the
// effect still held when the track ended are not in it.
TEST_F(VstHostTest, ATrackExportedThroughALatentEffectIsAlignedToItsFirstFrame) {
  ASSERT_EQ(Install({{"Late.dll", "latency 1500\n"}}), 0);
  const std::vector<AudioFrame> a = Even(mixtest::Noise(9, 9000, 0x400000));
  WavFixture f;
  f.formatCode = 7;
  f.frames = (uint32_t)a.size();
  for (const AudioFrame& x : a) {
    f.samples.push_back(x.left);
    f.samples.push_back(x.right);
  }
  const std::string source = folder + "source.wav", exported = folder + "exported.wav";
  ASSERT_TRUE(WriteWavFile(source, f));
  ASSERT_GE(rendertest::PlaceFile(0, source, 0), 0);
  rendertest::RouteToOutput1(0, 320, 160);
  ASSERT_GE(Add(kFxPostPatch, 0, Listed("Late")), 0);
  {
    MessageBoxCatcher boxes;
    EXPECT_EQ(ExportTrackToFile(exported.c_str(), 0, 1), 0);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
  }
  rendertest::WavContents out;
  ASSERT_TRUE(rendertest::ReadWav(exported, &out));
  ASSERT_EQ(out.channels, 2);
  ASSERT_EQ(out.frames, a.size() - 1500);
  for (uint32_t i = 0; i < out.frames; i++)
    ASSERT_TRUE(out.samples[2 * i] == a[i].left / 2 && out.samples[2 * i + 1] == a[i].right / 2)
        << "frame " << i << ": " << out.samples[2 * i] << " for " << a[i].left / 2;
}

// ---------------------------------------------------------------------------
// Soft synths

// Build Mix of a synth on track 3 fed by the module's port 1: each note
// becomes a click at its frame, MIDI channel 2's on the second pair, which
// the multi-out sends to track 4. A note past the block's end is held to
// its last frame; a note before the block goes at its first.
TEST_F(VstHostTest, ASynthOnAModulePortRendersClicksAtTheirFramesAndFeedsTheNextTrack) {
  ASSERT_EQ(Install({{"Clicks.dll", "", "test_vst_synth.dll"}},
                    "name Module\nevent 0 5000 90 64 100\nevent 0 12345 91 32 50\nevent 0 20000 90 16 8\n"),
            0);
  ASSERT_TRUE(MidiModuleLoaded());
  SilentTrack(0, 24000);
  rendertest::RouteToOutput1(2, 320, 160);
  rendertest::RouteToOutput1(3, 320, 160);
  const int s = Add(kFxPrePatch, 2, Listed("Clicks"));
  ASSERT_GE(s, 0);
  OpenVstMidiPort(s, 100);
  SetVstOutputItem(s, 1, true);
  EXPECT_EQ(MultiOutRoute.output[3], 2);
  EXPECT_EQ(MultiOutRoute.stereo[3], 1);
  EXPECT_TRUE(TrackSoftSynthFed(2));
  EXPECT_TRUE(TrackSoftSynthFed(3));
  const rendertest::WavContents mix = BuildMix();
  ASSERT_EQ(mix.channels, 2);
  ASSERT_GE(mix.frames, 24000u);
  std::vector<std::pair<uint32_t, int32_t>> lit;
  for (uint32_t f = 0; f < mix.frames; f++)
    if (mix.samples[2 * f] || mix.samples[2 * f + 1]) lit.push_back({f, mix.samples[2 * f]});
  ASSERT_EQ(lit.size(), 3u);
  EXPECT_EQ(lit[0].first, 5000u);
  EXPECT_EQ(lit[0].second, 64 * 65536);
  EXPECT_EQ(mix.samples[2 * 5000 + 1], 100 * 65536);
  EXPECT_EQ(lit[1].first, 12345u);   // track 4, through the second pair
  EXPECT_EQ(lit[1].second, 32 * 65536);
  EXPECT_EQ(lit[2].first, 20000u);
  const std::string log = LogOf("Clicks.dll");
  EXPECT_NE(log.find("events 1: 1 64 100 at "), std::string::npos) << log;
  EXPECT_NE(ModuleLog().find("port 0 block 1024 at 4096: 1 events"), std::string::npos) << ModuleLog();
}

// The sustaining synth on track 3, its second pair on track 4: with the track's FX
// auto bypass on, its silent input still lets the synth render; disabled
// from its editor's options menu, the synth leaves both tracks silent, and
// track 4 does not replay the last block the synth gave it in the run
// before.
TEST_F(VstHostTest, AnAutoBypassedSynthPlaysAndADisabledOneLeavesItsMultiOutTracksSilent) {
  int s = -1;
  ASSERT_NO_FATAL_FAILURE(SustainingSynthOnTrack3(8000, &s));
  ASSERT_EQ(RunTrackHeaderCommand(kMenuTrackFxAutoBypass, 2), 1);
  ASSERT_EQ(EdlTables.trackFxBypass[2], 1);
  const int32_t sounding = 2 * FloatToSample(0.25f);   // the main pair and the second pair
  {
    const rendertest::WavContents mix = BuildMix(true);
    ASSERT_GE(mix.frames, 8000u);
    EXPECT_EQ(mix.samples[2 * 4000], 0);
    EXPECT_EQ(mix.samples[2 * 5001], sounding) << "the synth rendered nothing";
    EXPECT_EQ(mix.samples[2 * 7999 + 1], sounding);
  }
  int (*const menu)(HMENU, int, int, HWND) = VstTrackPopupMenu;
  VstTrackPopupMenu = [](HMENU, int, int, HWND) { return 17612; };   // "Disable SoftSynth"
  OpenFxEditor(Listed("Hold"), s, 2, nullptr, 0);
  HWND frame = VstEditorWindow(s);
  ASSERT_NE(frame, nullptr);
  const int x = 358 + VstInstances[s].stripOffset;
  SendMessageA(frame, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 20));
  if (IsWindow(frame)) SendMessageA(frame, WM_LBUTTONUP, 0, MAKELPARAM(x, 20));
  VstTrackPopupMenu = menu;
  ASSERT_EQ(VstInstances[s].disabled, 1);
  {
    const rendertest::WavContents mix = BuildMix(true);
    ASSERT_GE(mix.frames, 8000u);
    for (uint32_t f = 0; f < mix.frames; f++)
      ASSERT_TRUE(mix.samples[2 * f] == 0 && mix.samples[2 * f + 1] == 0)
          << "frame " << f << ": " << mix.samples[2 * f] << " " << mix.samples[2 * f + 1];
  }
}

// The same synth, its Pre patch switched to bypass by an automation entry at
// frame 6,000 of the Build Mix: from there both tracks are silent, track 4
// too, which must not go on replaying the last block the synth gave it.
TEST_F(VstHostTest, ASynthWhosePatchIsSwitchedToBypassDuringTheRunLeavesItsMultiOutTracksSilent) {
  int s = -1;
  ASSERT_NO_FATAL_FAILURE(SustainingSynthOnTrack3(12000, &s));
  ASSERT_EQ(MixerParams.live[2][kInFxPreSw], 1) << "the patch is in";
  ASSERT_EQ(WriteAutomationEntry(-1, 2, 6000, 0, kInFxPreSw, 2, -1, -1), 0);
  const rendertest::WavContents mix = BuildMix();
  ASSERT_GE(mix.frames, 12000u);
  const int32_t sounding = 2 * FloatToSample(0.25f);   // the main pair and the second pair
  EXPECT_EQ(mix.samples[2 * 4500], sounding) << "the synth rendered nothing before the switch";
  uint32_t silentFrom = mix.frames;
  while (silentFrom > 0 && mix.samples[2 * (silentFrom - 1)] == 0 && mix.samples[2 * (silentFrom - 1) + 1] == 0)
    silentFrom--;
  EXPECT_LE(silentFrom, 6000u) << "the mix sounds on after the switch, to frame " << silentFrom;
}

// Notes from a MIDI record input reach the synth at the start of the next
// block; a second synth cannot take the same input; destroying the synth
// closes the input and takes its routes away.
TEST_F(VstHostTest, ASynthOnAMidiInputPlaysItsNotesAndGivesTheInputBack) {
  MidiLoopback::Install();
  OpenMidiDevices();
  ASSERT_EQ(Install({{"Clicks.dll", "", "test_vst_synth.dll"}}), 0);
  SilentTrack(0, 8000);
  rendertest::RouteToOutput1(1, 320, 160);
  const int s = Add(kFxPrePatch, 1, Listed("Clicks"));
  ASSERT_GE(s, 0);
  OpenVstMidiPort(s, 0);
  EXPECT_TRUE(MidiLoopback::InputOpen(0));
  EXPECT_TRUE(VstMidiPortTaken(0, -1));
  SetVstOutputItem(s, 1, true);
  MidiLoopback::Feed(0, 0x001E1490);   // note 20, velocity 30, channel 1
  MidiLoopback::Feed(0, 0x00281590);   // note 21, velocity 40
  const rendertest::WavContents mix = BuildMix();
  ASSERT_GE(mix.frames, 8000u);
  EXPECT_EQ(mix.samples[0], (20 + 21) * 65536);
  EXPECT_EQ(mix.samples[1], (30 + 40) * 65536);
  for (uint32_t f = 1; f < mix.frames; f++) ASSERT_EQ(mix.samples[2 * f], 0) << f;
  EXPECT_NE(LogOf("Clicks.dll").find("events 2: 1 20 30 at 0; 1 21 40 at 0;"), std::string::npos) << LogOf("Clicks.dll");
  ClearAllFxPatches();
  EXPECT_FALSE(MidiLoopback::InputOpen(0));
  EXPECT_EQ(MultiOutRoute.output[2], 0);
  CloseMidiDevices();
  MidiLoopback::Remove();
}

// Events from a record input reach the synth once each, in order, across
// the wrap of the input's ring.
TEST_F(VstHostTest, RecordInputEventsArriveOnceEachAcrossTheRingsWrap) {
  MidiLoopback::Install();
  OpenMidiDevices();
  ASSERT_EQ(Install({{"Clicks.dll", "", "test_vst_synth.dll"}}), 0);
  const FxPlugInNumber p = Listed("Clicks");
  const int s = CreateFxInstance(p, 1, 0);
  OpenVstMidiPort(s, 0);
  Start(p, s);
  for (int i = 0; i < 380; i++) MidiLoopback::Feed(0, 0x00010090u | ((i & 0x7F) << 8));
  std::vector<AudioFrame> block(1024);
  Process(p, s, block.data(), 1024 * 8);
  for (int i = 0; i < 200; i++) MidiLoopback::Feed(0, 0x00010080u);
  Process(p, s, block.data(), 1024 * 8);
  Process(p, s, block.data(), 1024 * 8);
  const std::string log = LogOf("Clicks.dll");
  EXPECT_NE(log.find("events 380:"), std::string::npos);
  // The ring holds 384 events: the second block finds the 200 sent since.
  EXPECT_NE(log.find("events 200:"), std::string::npos);
  StopFxInstance(p, s);
  DestroyFxInstance(p, s);
  CloseMidiDevices();
  MidiLoopback::Remove();
}

// A module that fills its port's buffer to the end with no end mark: the
// host reads 511 records, writes its end mark in the last one and touches
// nothing past the buffer; a port name of 64 characters or more is cut to 63.
TEST_F(VstHostTest, AModulePortFilledToItsEndIsReadInsideItsBuffer) {
  const std::string longName(80, 'N');
  ASSERT_EQ(Install({{"Clicks.dll", "", "test_vst_synth.dll"}}, "flood 2\nportname 2 " + longName + "\nportname 3 Drums\n"), 0);
  EXPECT_EQ(std::string(MidiModulePortName(2)), std::string(63, 'N'));
  EXPECT_EQ(std::string(MidiModulePortName(3)), "Drums");
  const FxPlugInNumber p = Listed("Clicks");
  const int s = CreateFxInstance(p, 1, 0);
  OpenVstMidiPort(s, 102);
  Start(p, s);
  std::vector<AudioFrame> block(1024);
  Process(p, s, block.data(), 1024 * 8, 4, 40000);
  const uint8_t* list = MidiModulePortEvents(2);
  EXPECT_EQ(ReadLeInt32(list + 511 * 8), -1);
  EXPECT_NE(LogOf("Clicks.dll").find("events 511:"), std::string::npos);
  StopFxInstance(p, s);
}

// Event times the module gives outside the block go to its edges: one
// before the block (or negative) at its first frame, one past its end
// (however far) at its last; one inside at its own frame.
TEST_F(VstHostTest, AModulePortsEventsOutsideTheBlockGoToItsEdges) {
  ASSERT_EQ(Install({{"Clicks.dll", "", "test_vst_synth.dll"}},
                    "stray 1\nevent 1 100 90 60 100\nevent 1 4106 90 61 100\nevent 1 9096 90 62 100\n"
                    "event 1 2147483646 90 63 100\nevent 1 -7 90 64 100\n"),
            0);
  const FxPlugInNumber p = Listed("Clicks");
  const int s = CreateFxInstance(p, 1, 0);
  OpenVstMidiPort(s, 101);
  Start(p, s);
  std::vector<AudioFrame> block(1024);
  Process(p, s, block.data(), 1024 * 8, 4, 4096);
  const std::string log = LogOf("Clicks.dll");
  EXPECT_NE(log.find("events 5: 1 60 100 at 0; 1 61 100 at 10; 1 62 100 at 1023; 1 63 100 at 1023; 1 64 100 at 0;"),
            std::string::npos) << log;
  StopFxInstance(p, s);
}

// Saved multi-out bits 0b1101 for a synth of four mono outputs enable
// outputs 0, 2 and 3 and route output 2 to the second following track and
// output 3 to the third; near the last input track the items with no track
// to feed are not routed (the route table has 24 entries). A synth leaves a
// 16-bit block as it is.
TEST_F(VstHostTest, MultiOutBitsRouteOnlyToInputTracks) {
  ASSERT_EQ(Install({{"Mono.dll", "outputs 4\nmono 1\n", "test_vst_synth.dll"}}), 0);
  const FxPlugInNumber p = Listed("Mono");
  const int s = CreateFxInstance(p, 5, 0);
  ASSERT_GE(s, 0);
  ApplyVstMultiOutBits(s, 0xD);
  const int32_t enabled[4] = {1, 0, 1, 1};
  for (int c = 0; c < 4; c++) EXPECT_EQ(VstInstances[s].outputEnabled[c], enabled[c]) << c;
  EXPECT_EQ(MultiOutRoute.output[6], 0);
  EXPECT_EQ(MultiOutRoute.output[7], 2);
  EXPECT_EQ(MultiOutRoute.stereo[7], 0);
  EXPECT_EQ(MultiOutRoute.output[8], 3);
  DestroyFxInstance(p, s);
  EXPECT_EQ(MultiOutRoute.output[7], 0);
  EXPECT_EQ(MultiOutRoute.output[8], 0);

  const int last = CreateFxInstance(p, 22, 0);
  ApplyVstMultiOutBits(last, 0xF);
  EXPECT_EQ(MultiOutRoute.output[23], 1);
  EXPECT_EQ(MultiOutRoute.stereo[0], 0);   // what lies past the table's 24 entries
  EXPECT_EQ(MultiOutRoute.stereo[1], 0);
  Start(p, last, 2);
  int16_t b16[4] = {100, -200, 300, -400};
  EXPECT_EQ(Process(p, last, b16, sizeof b16, 2), (int32_t)sizeof b16);
  EXPECT_EQ(b16[0], 100);
  EXPECT_EQ(b16[3], -400);
  StopFxInstance(p, last);
}

// The stop of a synth whose tail never decays renders the pending pass and
// then 300 tail blocks, and ends.
TEST_F(VstHostTest, AStopRendersTheSynthsTailAtMostThreeHundredBlocks) {
  ASSERT_EQ(Install({{"Hold.dll", "sustain 1\n", "test_vst_synth.dll"}}, "event 0 10 90 60 100\n"), 0);
  const FxPlugInNumber p = Listed("Hold");
  const int s = CreateFxInstance(p, 1, 0);
  OpenVstMidiPort(s, 100);
  Start(p, s);
  std::vector<AudioFrame> block(1024);
  Process(p, s, block.data(), 1024 * 8);
  StopFxInstance(p, s);
  EXPECT_NE(LogOf("Hold.dll").find("mains 0 after 302 process calls"), std::string::npos) << LogOf("Hold.dll");
}

// ---------------------------------------------------------------------------
// Saved state

// Each plug-in's saved data in the session's FX PARAM DATA, by name.
std::map<std::string, std::string> FxParamBlocks(const std::string& file) {
  std::map<std::string, std::string> blocks;
  size_t at = file.find("FX PARAM DATA");
  if (at == std::string::npos) return blocks;
  at += 16;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(file.data());
  while (at + 4 <= file.size() && ReadLeInt32(b + at) != -1 && at + 136 <= file.size()) {
    const std::string name(file.c_str() + at + 4);
    const int32_t n = ReadLeInt32(b + at + 132);
    if (n < 0 || at + 136 + n > file.size()) break;
    blocks[name] = file.substr(at + 136, n);
    at += 136 + n;
  }
  return blocks;
}

// A session keeps each instance's data and options: the chunk of a chunk
// plug-in, the parameters of another, the synth's port, multi-outs,
// disable, on-top, latency override and program; saved again after
// opening, the plug-in data is the same to the byte.
TEST_F(VstHostTest, ASessionReopensWithTheSameStateOptionsAndMultiOuts) {
  ASSERT_EQ(Install({{"Chunky.dll", "chunks 1\n"}, {"Params.dll", "params 6\n"}, {"Clicks.dll", "", "test_vst_synth.dll"}},
                    "name Module\n"),
            0);
  const FxPlugInNumber chunky = Listed("Chunky"), params = Listed("Params"), clicks = Listed("Clicks");
  const int c = Add(kFxPostPatch, 4, chunky), q = Add(kFxPrePatch, 5, params), s = Add(kFxPrePatch, 2, clicks);
  ASSERT_TRUE(c >= 0 && q >= 0 && s >= 0);
  AEffect* ce = VstInstances[c].effect;
  ce->setParameter(ce, 0, 0.25f);
  AEffect* qe = VstInstances[q].effect;
  for (int i = 0; i < 6; i++) qe->setParameter(qe, i, 0.1f * i + 0.05f);
  VstDispatch(q, effSetProgram, 0, 2);
  VstInstances[q].latencyOverrideOn = 1;
  VstInstances[q].latencyOverrideValue = 777;
  VstInstances[q].onTopCancelled = 1;
  VstInstances[c].manualBypass = 1;
  OpenVstMidiPort(s, 103);
  SetVstOutputItem(s, 1, true);
  VstInstances[s].disabled = 1;
  const std::string song = folder + "song.edl";
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(SaveSessionFile(song.c_str(), 0, 0, -1, -1), 0) << boxes.Last();
  }
  const std::map<std::string, std::string> first = FxParamBlocks(ReadWholeFile(song));
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(first.at("Chunky").substr(0, 15), "VST PRESETS 001");

  ClearAllFxPatches();
  EXPECT_EQ(VstHost.instanceCount, 0);
  EXPECT_EQ(MultiOutRoute.output[3], 0);
  {
    MessageBoxCatcher boxes;
    SessionModified = false;
    ASSERT_EQ(OpenSessionFile(song.c_str(), 1), 0) << boxes.Last();
    EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
  }
  ASSERT_TRUE(VstSlotHeld(c) && VstSlotHeld(q) && VstSlotHeld(s));
  EXPECT_EQ(FxPatchOf(kFxPostPatch, 4).instance[0], c);
  EXPECT_EQ(VstInstances[c].manualBypass, 1);
  EXPECT_NE(LogOf("Chunky.dll").find("gain 0.2500"), std::string::npos) << LogOf("Chunky.dll");
  qe = VstInstances[q].effect;
  for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(qe->getParameter(qe, i), 0.1f * i + 0.05f) << i;
  EXPECT_EQ(VstDispatch(q, effGetProgram), 2);
  EXPECT_EQ(VstInstances[q].latencyOverrideOn, 1);
  EXPECT_EQ(VstInstances[q].latencyOverrideValue, 777);
  EXPECT_EQ(VstInstances[q].onTopCancelled, 1);
  EXPECT_EQ(VstInstances[s].midiPort, 103);
  EXPECT_EQ(VstInstances[s].disabled, 1);
  EXPECT_EQ(MultiOutRoute.output[3], 2);
  EXPECT_EQ(VstHost.instanceCount, 3);
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(SaveSessionFile(song.c_str(), 0, 0, -1, -1), 0) << boxes.Last();
  }
  EXPECT_EQ(FxParamBlocks(ReadWholeFile(song)), first);
}

// A session whose effect no longer loads (its DLL now has no editor) keeps
// its row on track 1 with no instance behind it; an effect added then on
// track 2 gets an instance of its own: track 1 plays dry, track 2 through
// the new effect, and clearing track 1's patch leaves track 2's effect
// running.
TEST_F(VstHostTest, ARowWhoseEffectFailedToReloadSharesNoInstanceWithANewOne) {
  ASSERT_EQ(Install({{"Alpha.dll", ""}, {"Beta.dll", ""}}), 0);
  const FxPlugInNumber alpha = Listed("Alpha"), beta = Listed("Beta");
  ASSERT_EQ(Add(kFxPostPatch, 0, alpha), 0);
  const std::string song = folder + "song.edl";
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(SaveSessionFile(song.c_str(), 0, 0, -1, -1), 0) << boxes.Last();
  }
  ClearAllFxPatches();
  ASSERT_TRUE(WriteWholeFile(folder + "VST_PlugIns\\Alpha.cfg", "noeditor 1\n"));
  {
    MessageBoxCatcher boxes;
    SessionModified = false;
    OpenSessionFile(song.c_str(), 1);
  }
  ASSERT_EQ(FxPatchOf(kFxPostPatch, 0).plugIn[0], alpha);
  ASSERT_FALSE(VstSlotHeld(FxPatchOf(kFxPostPatch, 0).instance[0]));
  const int b = Add(kFxPostPatch, 1, beta);
  ASSERT_GE(b, 0);

  const std::vector<AudioFrame> x = Even(mixtest::Noise(4, 6000, 0x400000)), none(x.size());
  auto play = [&](const std::vector<AudioFrame>& one, const std::vector<AudioFrame>& two) {
    return PlayThroughFxPatches({one, two}, 1024);
  };
  auto expect = [&](const std::vector<AudioFrame>& out, int divisor, const char* what) {
    ASSERT_GE(out.size(), x.size()) << what;
    for (size_t i = 0; i < x.size(); i++)
      ASSERT_TRUE(out[i].left == x[i].left / divisor && out[i].right == x[i].right / divisor)
          << what << ", frame " << i << ": " << out[i].left << " for " << x[i].left;
  };
  expect(play(x, none), 1, "track 1's row without its effect");
  expect(play(none, x), 2, "track 2 through its effect");
  ClearFxPatch(kFxPostPatch, 0);
  ASSERT_EQ(FxPatchOf(kFxPostPatch, 0).plugIn[0], -1);
  ASSERT_TRUE(VstSlotHeld(b));
  EXPECT_EQ(VstInstances[b].plugIn, beta);
  expect(play(none, x), 2, "track 2 after track 1's patch was cleared");
}

// The all-instances block as the session reader hands it over, damaged
// field by field: each damage is refused and leaves no instance behind.
TEST_F(VstHostTest, DamagedStateBlocksAreRefusedAndChangeNothing) {
  ASSERT_EQ(Install({{"Params.dll", "params 10\n"}}), 0);
  const FxPlugInNumber p = Listed("Params");
  const int s = Add(kFxPrePatch, 0, p);
  ASSERT_EQ(s, 0);
  std::vector<uint8_t> good(kLargeWorkBufferBytes);
  ASSERT_EQ(WriteFxPlugInData(p, good.data(), -1, "C:\\s.edl"), 32 + 160 + 264 + 40 + 4);
  good.resize(32 + 160 + 264 + 40 + 4);
  ClearAllFxPatches();
  ASSERT_EQ(VstHost.instanceCount, 0);
  struct Damage {
    const char* what;
    uint32_t at;
    int32_t value;
    int size;   // 0: as it is
  } damages[] = {
      {"slot 128", 32, 128, 0},
      {"slot -2", 32, -2, 0},
      {"data past the block", 32 + 156, 1000, 0},
      {"negative data size", 32 + 156, -8, 0},
      {"channel 38", 32 + 8, 38, 0},
      {"cut inside the record", 0, 0, 32 + 100},
      {"another tag", 0, 0x58585858, 0},
  };
  for (const Damage& d : damages) {
    std::vector<uint8_t> bad = good;
    if (d.size) bad.resize(d.size);
    else WriteLe32(bad.data() + d.at, (uint32_t)d.value);
    EXPECT_EQ(ReadFxPlugInData(p, bad.data(), (int)bad.size(), -1), 1) << d.what;
    EXPECT_EQ(VstHost.instanceCount, 0) << d.what;
    EXPECT_FALSE(VstSlotHeld(0)) << d.what;
  }
  // Parameter counts: 12 stored for 10 is refused; 8 for 10 sets 0-7.
  {
    std::vector<uint8_t> more = good;
    WriteLe32(more.data() + 32 + 160 + 260, 12);
    MessageBoxCatcher boxes;
    EXPECT_EQ(ReadFxPlugInData(p, more.data(), (int)more.size(), -1), 0);
    EXPECT_EQ(boxes.Last(), "Incorrect Preset Data Format!");
  }
  ClearAllFxPatches();
  {
    std::vector<uint8_t> fewer = good;
    WriteLe32(fewer.data() + 32 + 160 + 260, 8);
    for (int i = 0; i < 10; i++) {
      const float v = 0.5f + i / 100.f;
      std::memcpy(fewer.data() + 32 + 160 + 264 + 4 * i, &v, 4);
    }
    std::remove((folder + "VST_PlugIns\\Params.log").c_str());
    EXPECT_EQ(ReadFxPlugInData(p, fewer.data(), (int)fewer.size(), -1), 0);
    const std::string log = LogOf("Params.dll");
    EXPECT_NE(log.find("set parameter 7 0.5700"), std::string::npos) << log;
    EXPECT_EQ(log.find("set parameter 8 "), std::string::npos) << log;
  }
}

// A chunk plug-in's state written in the older form (no 'KSMO') is
// restored through its program name and parameters, not as a chunk; a
// chunk too large for the work buffer is not saved: the session saves with
// the instance and no data, a save the user asks for says so, and an undo
// state is written without a word.
TEST_F(VstHostTest, OlderFormsTakeParametersAndAnOversizedChunkIsNotSavedSilently) {
  ASSERT_EQ(Install({{"Chunky.dll", "chunks 1\n"}, {"Huge.dll", "chunks 1\nchunkbytes 3000000\n"}}), 0);
  const FxPlugInNumber p = Listed("Chunky");
  const int s = Add(kFxPrePatch, 0, p);
  ASSERT_EQ(s, 0);
  std::vector<uint8_t> older(32 + 160 + 264 + 16 + 4, 0);
  std::memcpy(older.data(), "VST PRESETS 001                ", 32);
  older[31] = 0;
  for (int i = 0; i < 40; i++) WriteLe32(older.data() + 32 + 4 * i, 0xFFFFFFFFu);
  WriteLe32(older.data() + 32, 1);
  WriteLe32(older.data() + 32 + 4, 0);
  WriteLe32(older.data() + 32 + 8, 0);
  WriteLe32(older.data() + 32 + 12, 4);
  WriteLe32(older.data() + 32 + 16, 0);
  WriteLe32(older.data() + 32 + 156, 264 + 16);
  uint8_t* data = older.data() + 32 + 160;
  std::memcpy(data, "Older", 6);
  WriteLe32(data + 256, 0);
  WriteLe32(data + 260, 4);
  const float values[4] = {0.75f, 0.1f, 0.2f, 0.3f};
  std::memcpy(data + 264, values, 16);
  WriteLe32(older.data() + older.size() - 4, 0xFFFFFFFFu);
  EXPECT_EQ(ReadFxPlugInData(p, older.data(), (int)older.size(), -1), 0);
  ASSERT_TRUE(VstSlotHeld(1));
  AEffect* e = VstInstances[1].effect;
  EXPECT_FLOAT_EQ(e->getParameter(e, 0), 0.75f);
  const std::string log = LogOf("Chunky.dll");
  EXPECT_NE(log.find("set program name Older"), std::string::npos) << log;
  EXPECT_EQ(log.find("set chunk"), std::string::npos) << log;
  EXPECT_EQ(VstInstances[1].onTopCancelled, 0);   // -1: left as it was

  ClearAllFxPatches();
  ASSERT_GE(Add(kFxPrePatch, 0, Listed("Huge")), 0);
  ASSERT_GE(Add(kFxPrePatch, 1, p), 0);
  const std::string song = folder + "huge.edl";
  {
    MessageBoxCatcher boxes;
    EXPECT_EQ(SaveSessionFile(song.c_str(), 0, 0, -1, -1), 0);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"PlugIn Data Too Large To Be Saved!"}));
  }
  const std::map<std::string, std::string> blocks = FxParamBlocks(ReadWholeFile(song));
  ASSERT_EQ(blocks.count("Huge"), 1u);
  EXPECT_EQ(blocks.at("Huge").size(), 32u + 160 + 4) << "the instance, without data";
  ASSERT_EQ(blocks.count("Chunky"), 1u);
  EXPECT_GT(blocks.at("Chunky").size(), 32u + 160 + 4) << "the other plug-in keeps its data";
  Prefs.autoEdlUndo = 1;
  const int before = EdlUndo.current;
  {
    MessageBoxCatcher boxes;
    SaveEdlUndoState(0, 7);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
  }
  EXPECT_NE(EdlUndo.current, before) << "no undo state was written";
  Prefs.autoEdlUndo = 0;
}

// ---------------------------------------------------------------------------
// The MIDI editing module

// The module's messages with their words: the port buffers and names at
// load, its data in the session, the run start during recording, the data
// end that never lowers a position, the record and locate notices.
TEST_F(VstHostTest, TheModuleGetsItsMessagesAndKeepsItsDataInTheSession) {
  // "Midi Tessarin" of the View menu is there only while the module is.
  HMENU menu = CreateMenu();
  AppendMenuA(menu, MF_STRING, IDM_VIEW_MIDI_MODULE, "M&idi Tessarin");
  const HMENU mainMenu = Shell.mainMenu;
  Shell.mainMenu = menu;
  ASSERT_EQ(Install({}, "name Tessarin Test\ndata 300\ndataend 90000\nportname 0 Piano\n"), 0);
  ASSERT_TRUE(MidiModuleLoaded());
  EXPECT_FALSE(GetMenuState(menu, IDM_VIEW_MIDI_MODULE, MF_BYCOMMAND) & MF_GRAYED);
  Working.sessionBits = 24;
  MainWndProc(Shell.mainWindow, WM_COMMAND, IDM_VIEW_MIDI_MODULE, 0);
  EXPECT_NE(ModuleLog().find("msg 6 channel 0 width 4"), std::string::npos) << ModuleLog();
  char name[kFxNameBytes];
  GetMidiModuleName(name);
  EXPECT_STREQ(name, "Tessarin Test");
  std::string log = ModuleLog();
  EXPECT_NE(log.find("init window set number 0"), std::string::npos) << log;
  EXPECT_NE(log.find("msg 404 port 15 size 4096"), std::string::npos) << log;
  EXPECT_EQ(std::string(MidiModulePortName(0)), "Piano");
  EXPECT_EQ(FxHost->requestWindow, FxHandleWord(Shell.mainAlt));

  SamplePosition end = 1000;
  ExtendEndByMidiModuleData(&end);
  EXPECT_EQ(end, 90000u);
  end = 100000;
  ExtendEndByMidiModuleData(&end);
  EXPECT_EQ(end, 100000u);
  NotifyMidiModuleRecordStart(4410);
  NotifyMidiModuleRecordStop(8820);
  NotifyMidiModuleZeroLocate(0);
  CurrentEngineState.store(kEngineRecord);
  StartFxProcessing(kFxRealTimeRun, 0, 1000);
  EXPECT_EQ(FxHost->processingMode, kFxRealTimeRun);
  StopFxProcessing();
  CurrentEngineState.store(0);
  char path[MAX_PATH];
  GetMidiModuleFilePath(path);
  EXPECT_STREQ(path, "C:\\Module\\song.mid");

  const std::string song = folder + "module.edl";
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(SaveSessionFile(song.c_str(), 0, 0, -1, -1), 0) << boxes.Last();
    ASSERT_EQ(OpenSessionFile(song.c_str(), 1), 0) << boxes.Last();
    EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
  }
  const std::string file = ReadWholeFile(song);
  const size_t zuq = file.find("ZUQ PARAM DATA");
  ASSERT_NE(zuq, std::string::npos);
  EXPECT_EQ(file.substr(zuq + 16, 14), std::string("Tessarin Test", 14));
  EXPECT_EQ(ReadLeInt32(reinterpret_cast<const uint8_t*>(file.data()) + zuq + 144), 300);
  log = ModuleLog();
  for (const char* line : {"msg 402 position 4410", "msg 403 position 8820", "msg 401 position 0", "msg 2 mode 11 start 0",
                           "msg 11 bytes 300 path " , "msg 10 bytes 300 ok undo 0 path "})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_NE(log.find(song), std::string::npos) << log;

  // Data the module refuses: the session reader says so.
  UnloadFxPlugIns();
  EXPECT_NE(ModuleLog().find("msg 1"), std::string::npos);
  EXPECT_TRUE(GetMenuState(menu, IDM_VIEW_MIDI_MODULE, MF_BYCOMMAND) & MF_GRAYED);
  Shell.mainMenu = mainMenu;
  DestroyMenu(menu);
  ASSERT_EQ(Install({}, "name Tessarin Test\nrefuse 1\n"), 0);
  MessageBoxCatcher boxes;
  ASSERT_EQ(OpenSessionFile(song.c_str(), 1), 0);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_NE(boxes.texts[0].find("Tessarin Test"), std::string::npos) << boxes.texts[0];
}

// Without the module the session keeps an empty block: N = 0 and the -1 right after.
// End in the MultiTrack, and the surface's locate-to-end (command 1101, as
// the surface posts it to the main window): the cursor goes to the end of
// the data, the entries' end or the MIDI editing module's data end when it
// lies later. Shift+End marks from the cursor to the entries' end alone.
TEST_F(VstHostTest, TheEndKeyTakesTheModulesDataEndWhenItLiesLater) {
  SilentTrack(0, 44100);
  struct Case { const char* module; SamplePosition want; } cases[] = {
      {"name M\ndataend 90000\n", 90000}, {"name M\ndataend 1000\n", 44100}, {"", 44100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    UnloadFxPlugIns();
    DeleteFileA((folder + "Native_PlugIns\\Ulbrim_Midi_Tessarin.dll").c_str());
    ASSERT_EQ(Install({}, c.module), 0);
    ASSERT_EQ(MidiModuleLoaded(), c.module[0] != 0);
    MtCursor = 0;
    HandleMtKeyDown(VK_END);
    EXPECT_EQ(MtCursor, c.want) << "End";
    MtCursor = 0;
    MainWndProc(Shell.mainWindow, kMsgRemoteCommand, 1101, 0);
    EXPECT_EQ(MtCursor, c.want) << "surface command 1101";
    MtCursor = 1000;
    MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
    OneShotShift = true;
    HandleMtKeyDown(VK_END);
    EXPECT_EQ(MtMarkedArea.markIn, 1000u) << "Shift+End";
    EXPECT_EQ(MtMarkedArea.markOut, 44100u) << "Shift+End";
    MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
  }
}

// The module's data saved into a buffer above 4 GB (the host lets the
// module write into a copy below and copies it back): data that does not
// fit the room is refused, and nothing is written past the room (a guard
// page follows it).
TEST_F(VstHostTest, ModuleDataLargerThanTheRoomAboveFourGigabytesIsRefusedInsideIt) {
  ASSERT_EQ(Install({}, "name M\ndata 2097150\n"), 0);
  ASSERT_TRUE(MidiModuleLoaded());
  const size_t page = 4096, bytes = kLargeWorkBufferBytes + page;
  uint8_t* base = nullptr;
  for (uintptr_t at = 0x300000000ull; !base && at < 0x4000000000ull; at += 0x100000000ull)
    base = static_cast<uint8_t*>(VirtualAlloc(reinterpret_cast<void*>(at), bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(base, nullptr);
  ASSERT_GT(reinterpret_cast<uintptr_t>(base), 0xFFFFFFFFull);
  DWORD was = 0;
  ASSERT_TRUE(VirtualProtect(base + kLargeWorkBufferBytes, page, PAGE_NOACCESS, &was));
  const uint32_t room = kLargeWorkBufferBytes - 4;
  EXPECT_EQ(SaveMidiModuleData(base + 4, room, "C:\\s.edl"), -1);
  VirtualFree(base, 0, MEM_RELEASE);
}

TEST_F(VstHostTest, WithoutTheModuleItsSessionBlockIsEmpty) {
  ASSERT_EQ(Install({}), 0);
  EXPECT_FALSE(MidiModuleLoaded());
  EXPECT_EQ(SaveMidiModuleData(EdlWorkBuffer(), kLargeWorkBufferBytes, "C:\\s.edl"), 0);
  const std::string song = folder + "none.edl";
  MessageBoxCatcher boxes;
  ASSERT_EQ(SaveSessionFile(song.c_str(), 0, 0, -1, -1), 0) << boxes.Last();
  const std::string file = ReadWholeFile(song);
  const size_t zuq = file.find("ZUQ PARAM DATA");
  ASSERT_NE(zuq, std::string::npos);
  const uint8_t* at = reinterpret_cast<const uint8_t*>(file.data()) + zuq + 144;
  EXPECT_EQ(ReadLeInt32(at), 0);
  EXPECT_EQ(ReadLeInt32(at + 4), -1);
}

}  // namespace
