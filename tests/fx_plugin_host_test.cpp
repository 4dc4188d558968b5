// The plug-in host with the tests' own native plug-in (fx_test_plugin.dll,
// copied under several names with its settings beside each copy): the list
// file at start-up, the patch commands, the processing runs, the patch
// runner in the mix engine, host functions and saved data in sessions.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstring>
#include <string>
#include <atomic>
#include <thread>
#include <vector>
#include "editing/editing_services.h"
#include "engine/build_mix.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/processing_passes.h"
#include "engine/run_setup.h"
#include "engine/wave_devices.h"
#include "mixer/automation_entries.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "mixer/mixer_setter.h"
#include "plugins/fx_dispatch.h"
#include "plugins/fx_patches.h"
#include "plugins/fx_windows.h"
#include "resources/resource_ids.h"
#include "session/edl_file.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/session_services.h"
#include "session/session_format.h"
#include "session/tempo_map.h"
#include "session/time_base.h"
#include "session/time_displays.h"
#include "shell/critical_sections.h"
#include "shell/keyboard_hook.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "tests/support/fx_test_plugins.h"
#include "tests/support/mix_engine_fixture.h"
#include "tests/support/plugin_test_setup.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/undo_test_session.h"
#include "tests/support/wav_fixtures.h"

namespace {

using PlugInCopy = FxTestPlugInCopy;

// Serves the window messages of this thread until done() holds.
template <typename F> bool PumpUntil(F done, DWORD milliseconds = 20000) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < milliseconds;) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    if (done()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  return done();
}

// Serves only the messages other threads send to this thread's windows
// until done() holds; posted messages wait in the queue meanwhile.
template <typename F> bool ServeSentUntil(F done, DWORD milliseconds = 20000) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < milliseconds;) {
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    if (done()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_SENDMESSAGE);
  }
  return done();
}

struct FxHostTest : ::testing::Test {
  std::string folder;
  void SetUp() override {
    PrepareSessionProcess();
    EnsureFxHostWindow();
    SessionSampleRate = 44100;
    Working.sessionBits = 24;
    folder = FreshScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The undo files of an untitled session go to its folder: this one.
    std::snprintf(Working.sessionFolder, sizeof Working.sessionFolder, "%s", folder.c_str());
    // The FX Choices and patch windows hold the selections the patch commands take.
    ASSERT_TRUE(CreateFxWindows());
  }
  void TearDown() override {
    StopFxProcessing();
    ClearAllFxPatches();
    UnloadFxPlugIns();
    std::memset(&FxPatchRunFlags, 0, sizeof FxPatchRunFlags);
    PendingEngineStopReason.store(0);
    CurrentEngineState.store(0);
  }
  // The copies and the list file (its exact text), then the plug-in system loads.
  int Install(const std::vector<PlugInCopy>& copies, const std::string& list) {
    return InstallFxTestPlugIns(folder, copies, list);
  }
  std::string LogOf(const std::string& file) { return FxTestPlugInLog(folder, file); }
  // Empty tables, the first tempo entry and no session name, as a new session has.
  void StartUntitledSession() {
    ResetSessionTables();
    ResetTempoMap();
    LoadTempoEntry(0, &CurrentTempoCursor, 0, 0);
    SessionPath[0] = 0;
  }
  // Exactly these plug-ins' rows selected in FX Choices.
  static void SelectChoices(std::initializer_list<FxPlugInNumber> plugIns) {
    SendMessageA(FxChoicesFrame.list, LB_SETSEL, FALSE, -1);
    for (FxPlugInNumber p : plugIns)
      for (int r = 0; r < kFxMaxPlugIns; r++)
        if (FxChoicesRowMap[r] == p) SendMessageA(FxChoicesFrame.list, LB_SETSEL, TRUE, r);
  }
  // Row alone selected in the kind's patch list (none for -1).
  static void SelectPatchRow(int kind, int row) {
    SendMessageA(FxPatchFrames[kind].list, LB_SETSEL, FALSE, -1);
    if (row >= 0) SendMessageA(FxPatchFrames[kind].list, LB_SETSEL, TRUE, row);
  }
  // Adds plug-in p by the FX Choices selection, as the patch windows do.
  int Add(int kind, int channel, FxPlugInNumber p) {
    SelectChoices({p});
    return AddFxPlugIn(kind, channel, -1, 0);
  }
};

// Comments, an empty line, a missing DLL, one without FxInit, a comment
// line longer than a name can be, and a last line without CR LF.
TEST_F(FxHostTest, TheListFileNamesExactlyThePlugInsThatLoad) {
  ASSERT_EQ(Install({{"first.dll", "name First\n"},
                     {"second.dll", "name Second\n"},
                     {"last.dll", "name Last\n"},
                     {"noinit.dll", "", "fx_no_init.dll"}},
                    "; native plug-ins\r\n\r\nfirst.dll\r\n;" + std::string(200, '-') +
                        "\r\nmissing.dll\r\nnoinit.dll\r\n;second.dll\r\nSECOND.DLL\r\nlast.dll"),
            0);
  ASSERT_EQ(FxPlugInList.count, 2);
  EXPECT_STREQ(FxPlugInList.name[0], "First");
  EXPECT_STREQ(FxPlugInList.dllName[0], "first.dll");
  EXPECT_STREQ(FxPlugInList.name[1], "Second");
  EXPECT_STREQ(FxPlugInList.dllName[1], "SECOND.DLL");
  // The block as each plug-in sees it inside FxInit.
  const std::string log = LogOf("first.dll");
  EXPECT_NE(log.find("init number 0 window 1 "), std::string::npos) << log;
  EXPECT_NE(log.find("const 31 rtn 24 out 30 channels 38 video 38 control 39 rate 44100 bits 24 fullscale 8388608 "
                     "ratio 100000000 100000000 chans 2 width 4 largest 262144 mode 0"),
            std::string::npos)
      << log;
  EXPECT_NE(LogOf("second.dll").find("init number 1 "), std::string::npos);
  EXPECT_EQ(LogOf("last.dll"), "");   // a last line without CR LF is not read
  UnloadFxPlugIns();
  EXPECT_NE(LogOf("first.dll").find("unload"), std::string::npos);
  EXPECT_EQ(FxPlugInList.count, 0);
}

// The block's pointer words hold 32 bits: the block and what the host hands
// over lie below 4 GB, and a buffer above it is refused, never cut short
// (a save then fails instead of losing the plug-in's data).
TEST_F(FxHostTest, NoAddressIsCutDownToTheBlocksWords) {
  ASSERT_EQ(Install({{"d.dll", "data 100\n"}}, "d.dll\r\n"), 0);
  EXPECT_NE(FxBlockAddress(FxHost), 0u);
  EXPECT_NE(FxBlockAddress(FxExchange + 1) , 0u);
  void* high = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE | MEM_TOP_DOWN, PAGE_READWRITE);
  ASSERT_TRUE(high);
  if (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(high)) >> 32 == 0) GTEST_SKIP() << "no memory above 4 GB in this build";
  EXPECT_EQ(FxBlockAddress(high), 0u);
  EXPECT_EQ(WriteFxPlugInData(0, high, -1, "C:\\s.edl"), -1);
  EXPECT_EQ(ReadFxPlugInData(0, high, 100, -1), 1);
  EXPECT_EQ(LogOf("d.dll").find("data"), std::string::npos);   // neither reached the plug-in
  VirtualFree(high, 0, MEM_RELEASE);
}

TEST_F(FxHostTest, PatchCommandsKeepSlotsSwitchesAndTheActiveList) {
  ASSERT_EQ(Install({{"a.dll", "name Alpha\n"}, {"b.dll", "name Beta\n"}}, "a.dll\r\nb.dll\r\n"), 0);
  {
    MessageBoxCatcher boxes;
    SelectChoices({});
    EXPECT_EQ(AddFxPlugIn(kFxPostPatch, 3, -1, 0), -1);
    EXPECT_EQ(boxes.Last(), "No Currently Selected Item(s)!");
    SelectChoices({0, 1});
    EXPECT_EQ(AddFxPlugIn(kFxPostPatch, 3, -1, 0), -1);
    EXPECT_EQ(boxes.Last(), "Multiple Items Are Currently Selected!");
    EXPECT_EQ(Add(kFxPostPatch, 38, 0), -1);
    EXPECT_EQ(boxes.Last(), "HotTrack Is On An Invalid Track For FX Patch!");
  }
  MixerParams.live[3][43] = 2;   // the Post switch at bypass stays there
  EXPECT_EQ(Add(kFxPostPatch, 3, 1), 100);
  EXPECT_EQ(Add(kFxPostPatch, 3, 1), 101);
  SelectPatchRow(kFxPostPatch, 1);   // goes before the selected row
  EXPECT_EQ(Add(kFxPostPatch, 3, 0), 100);
  EXPECT_EQ(MixerParams.live[3][43], 2);
  const FxPatchView v = FxPatchOf(kFxPostPatch, 3);
  EXPECT_EQ(std::vector<int>(v.plugIn, v.plugIn + 4), (std::vector<int>{1, 0, 1, -1}));
  EXPECT_EQ(std::vector<int>(v.instance, v.instance + 4), (std::vector<int>{100, 100, 101, -1}));
  EXPECT_EQ(GetSelectedFxPatchRow(kFxPostPatch, 1), 2);   // the selected row moved down with it
  EXPECT_EQ(std::vector<int>(FxActiveList, FxActiveList + 3), (std::vector<int>{1, 0, -1}));

  // Moves: the last one down does nothing; up swaps whole slots.
  SelectPatchRow(kFxPostPatch, 2);
  MoveFxPlugIn(kFxPostPatch, 3, 0);
  EXPECT_EQ(v.plugIn[2], 1);
  MoveFxPlugIn(kFxPostPatch, 3, 1);
  EXPECT_EQ(std::vector<int>(v.instance, v.instance + 3), (std::vector<int>{100, 101, 100}));

  // Removing one use keeps the plug-in listed; the last use drops it and the
  // list is ascending again.
  SelectPatchRow(kFxPostPatch, 0);
  RemoveFxPlugIn(kFxPostPatch, 3);
  EXPECT_EQ(std::vector<int>(FxActiveList, FxActiveList + 3), (std::vector<int>{1, 0, -1}));
  RemoveFxPlugIn(kFxPostPatch, 3);
  EXPECT_EQ(std::vector<int>(FxActiveList, FxActiveList + 2), (std::vector<int>{0, -1}));
  EXPECT_NE(LogOf("b.dll").find("destroy instance 101"), std::string::npos);
  RemoveFxPlugIn(kFxPostPatch, 3);
  EXPECT_EQ(v.plugIn[0], -1);
  EXPECT_EQ(MixerParams.live[3][43], 0);   // the empty patch is switched off
  EXPECT_EQ(FxActiveList[0], -1);

  // F-Res from a HotTrack that is no output acts on output 1; a row selected
  // in the list while it still shows another output's patch appends there
  // instead of going before a row of that other patch, and moves nothing;
  // the list then shows output 1's patch.
  ASSERT_GE(Add(kFxFResPatch, 31, 0), 0);
  ASSERT_GE(Add(kFxFResPatch, 31, 0), 0);
  ASSERT_GE(Add(kFxFResPatch, 30, 0), 0);
  RefreshFxPatchLists(31);
  SelectPatchRow(kFxFResPatch, 1);
  {
    MessageBoxCatcher boxes;
    MoveFxPlugIn(kFxFResPatch, 3, 1);
    EXPECT_EQ(boxes.Last(), "No Currently Selected Item(s)!");
  }
  EXPECT_EQ(FxPatchListPatch(kFxFResPatch), 1);
  ASSERT_GE(Add(kFxFResPatch, 3, 1), 0);
  const FxPatchView f = FxPatchOf(kFxFResPatch, 0);
  EXPECT_EQ(std::vector<int>(f.plugIn, f.plugIn + 3), (std::vector<int>{0, 1, -1}));
  EXPECT_EQ(FxPatchListPatch(kFxFResPatch), 0);
  const FxPatchView f1 = FxPatchOf(kFxFResPatch, 1);
  EXPECT_EQ(std::vector<int>(f1.plugIn, f1.plugIn + 3), (std::vector<int>{0, 0, -1}));
  OneShotCtrl = true;   // Ctrl held: every F-Res patch
  ClearFxPatch(kFxFResPatch, 3);
  EXPECT_EQ(f.plugIn[0], -1);
  EXPECT_EQ(FxPatchOf(kFxFResPatch, 1).plugIn[0], -1);

  // A patch holds at most 63 plug-ins.
  for (int i = 0; i < 63; i++) ASSERT_GE(Add(kFxPrePatch, 0, 0), 0);
  MessageBoxCatcher boxes;
  EXPECT_EQ(Add(kFxPrePatch, 0, 0), -1);
  EXPECT_EQ(boxes.Last(), "Maximum FX Assigned To This Patch!");
  EXPECT_EQ(FxPatchOf(kFxPrePatch, 0).plugIn[63], -1);
}


// Clear acts on the selected channels when the channel is one of them (for
// F-Res: the outputs whose MultiTrack tracks are selected), else on the
// channel alone, and with Ctrl on every patch of its kind.
TEST_F(FxHostTest, ClearTakesTheSelectedChannelsOrAllWithCtrl) {
  ASSERT_EQ(Install({{"a.dll", "name Alpha\n"}}, "a.dll\r\n"), 0);
  auto filled = [](int kind, std::vector<int> patches) {
    std::vector<int> left;
    for (int q : patches) left.push_back(FxPatchOf(kind, q).plugIn[0] != -1);
    return left;
  };
  for (int c : {0, 1, 2, 5}) ASSERT_GE(Add(kFxPrePatch, c, 0), 0);
  std::memset(&MixerSelection, 0, sizeof MixerSelection);
  MixerSelection.selected[1] = MixerSelection.selected[2] = 1;
  MixerSelection.count = 2;
  ClearFxPatch(kFxPrePatch, 0);   // not selected: alone
  EXPECT_EQ(filled(kFxPrePatch, {0, 1, 2, 5}), (std::vector<int>{0, 1, 1, 1}));
  ClearFxPatch(kFxPrePatch, 2);   // selected: 1 and 2
  EXPECT_EQ(filled(kFxPrePatch, {0, 1, 2, 5}), (std::vector<int>{0, 0, 0, 1}));
  EXPECT_EQ(MixerParams.live[2][42], 0);
  EXPECT_EQ(GetSelectedFxPatchRow(kFxPrePatch, 1), 0);   // the "[End Of List]" row
  ASSERT_GE(Add(kFxPrePatch, 0, 0), 0);
  OneShotCtrl = true;
  ClearFxPatch(kFxPrePatch, 30);
  EXPECT_EQ(filled(kFxPrePatch, {0, 5}), (std::vector<int>{0, 0}));
  EXPECT_EQ(FxActiveList[0], -1);
  std::memset(&MixerSelection, 0, sizeof MixerSelection);

  for (int c : {30, 31, 32}) ASSERT_GE(Add(kFxFResPatch, c, 0), 0);
  std::memset(&TrackSelectFlags, 0, sizeof TrackSelectFlags);
  TrackSelectFlags.flag[31] = TrackSelectFlags.flag[32] = 1;
  TrackSelectFlags.count = 2;
  ClearFxPatch(kFxFResPatch, 32);
  EXPECT_EQ(filled(kFxFResPatch, {0, 1, 2}), (std::vector<int>{1, 0, 0}));
  ClearFxPatch(kFxFResPatch, 4);   // no output: the first output
  EXPECT_EQ(filled(kFxFResPatch, {0}), (std::vector<int>{0}));
  std::memset(&TrackSelectFlags, 0, sizeof TrackSelectFlags);
  const std::string log = LogOf("a.dll");
  EXPECT_NE(log.find("destroy instance 106"), std::string::npos) << log;
}

// The broadcasts: an automation reset of an output reaches the plug-ins of
// its three patches with their instances, one of -1 every active plug-in
// once; a tempo notice only when asked always or when the tempo changed; the
// tempo map as its entries up to and including the end entry, to each.
TEST_F(FxHostTest, BroadcastsReachThePlugInsInUse) {
  ASSERT_EQ(Install({{"a.dll", ""}, {"b.dll", ""}}, "a.dll\r\nb.dll\r\n"), 0);
  ASSERT_EQ(Add(kFxPrePatch, 32, 0), 100);
  ASSERT_EQ(Add(kFxPostPatch, 32, 0), 101);
  ASSERT_EQ(Add(kFxFResPatch, 32, 0), 102);
  ASSERT_EQ(Add(kFxPostPatch, 5, 1), 100);
  auto count = [](const std::string& log, const std::string& line) {
    int n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) n++;
    return n;
  };
  NotifyFxChannelAutomationReset(32);
  std::string a = LogOf("a.dll"), b = LogOf("b.dll");
  for (const char* line : {"code 100 args 100 32\n", "code 100 args 101 32\n", "code 100 args 102 32\n"})
    EXPECT_EQ(count(a, line), 1) << line << a;
  EXPECT_EQ(count(b, "code 100"), 0);
  NotifyFxChannelAutomationReset(-1);
  EXPECT_EQ(count(LogOf("a.dll"), "code 100 args -1 -1\n"), 1);
  EXPECT_EQ(count(LogOf("b.dll"), "code 100 args -1 -1\n"), 1);

  ResetTempoMap();
  LoadTempoEntry(0, &CurrentTempoCursor, 0, 0);
  const int before = count(LogOf("b.dll"), "code 18 ");
  NotifyFxTempoChanged(0);
  NotifyFxTempoChanged(1);   // unchanged: nothing
  EXPECT_EQ(count(LogOf("b.dll"), "code 18 "), before + 1);
  CurrentTempoCursor.tempo += 1000;
  NotifyFxTempoChanged(1);
  EXPECT_EQ(count(LogOf("b.dll"), "code 18 "), before + 2);
  EXPECT_EQ(FxHost->tempo, (int32_t)CurrentTempoCursor.tempo);

  int entries = 0;
  while (entries < kTempoMapSlots && TempoMap.start[entries] != -1) entries++;
  NotifyFxTempoMapChanged();
  const std::string handed = "tempo map " + std::to_string(entries + 1) + " entries";
  EXPECT_EQ(count(LogOf("a.dll"), handed), 1) << LogOf("a.dll");
  EXPECT_EQ(count(LogOf("b.dll"), handed), 1) << LogOf("b.dll");
}

// A run: code 2 to every slot with its slot number, position updates, a slot
// added during the run started late (an F-Res slot of a 16-bit run with the
// F-Res width and length), then code 3 to every slot.
TEST_F(FxHostTest, ARunStartsEverySlotBroadcastsPositionsAndStopsThem) {
  ASSERT_EQ(Install({{"a.dll", "name Alpha\n"}}, "a.dll\r\n"), 0);
  Working.sessionBits = 16;
  ASSERT_EQ(Add(kFxPrePatch, 2, 0), 100);
  ASSERT_EQ(Add(kFxPrePatch, 2, 0), 101);
  mixtest::NeutralConsole();
  mixtest::RunShape shape;
  shape.playTracks = {2};
  shape.blockFrames = 256;
  shape.engineBits = 16;
  mixtest::StartRun(shape);
  StartFxProcessing(kFxRealTimeRun, 0, 5000);
  EXPECT_EQ(FxHost->processingMode, kFxRealTimeRun);
  EXPECT_EQ(FxPatchRunFlags.preRun[2], 1);
  NotifyFxPositionChange(1234);
  EXPECT_EQ(FxHost->position, 1234u);
  EXPECT_EQ(Add(kFxPostPatch, 5, 0), 102);
  EXPECT_EQ(Add(kFxFResPatch, 31, 0), 103);
  EXPECT_EQ(FxPatchOf(kFxFResPatch, 1).started[0], 1);
  StopFxProcessing();
  EXPECT_EQ(FxHost->processingMode, 0);
  const std::string log = LogOf("a.dll");
  const std::vector<std::string> order = {
      "start instance 100 width 4 channels 2 length 2048 slot 0",
      "start instance 101 width 4 channels 2 length 2048 slot 1",
      "position 1234",
      "create instance 102 width 4 channel 5",
      "start instance 102 width 4 channels 2 length 2048 slot 0",
      "create instance 103 width 2 channel 31",
      "start instance 103 width 2 channels 2 length 1024 slot 0",
      "stop instance 100", "stop instance 101", "stop instance 102", "stop instance 103"};
  size_t at = 0;
  for (const std::string& line : order) {
    size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing in order: " << line << "\n" << log;
    at = found + line.size();
  }
  // A second stop does nothing.
  StopFxProcessing();
  EXPECT_EQ(LogOf("a.dll").size(), log.size());
}

TEST_F(FxHostTest, APlugInAskingToStopAtStartStopsTheRun) {
  ASSERT_EQ(Install({{"s.dll", "stopatstart 1\n"}}, "s.dll\r\n"), 0);
  ASSERT_GE(Add(kFxPostPatch, 0, 0), 0);
  mixtest::RunShape shape;
  shape.playTracks = {0};
  mixtest::StartRun(shape);
  StartFxProcessing(kFxRealTimeRun, 0, 100);
  EXPECT_EQ(PendingEngineStopReason.load(), kStopUser);
}

bool Same(const std::vector<AudioFrame>& a, const std::vector<AudioFrame>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

struct FxRunnerTest : FxHostTest {
  void TearDown() override {
    FxHostTest::TearDown();
    ClearBufferLengthPlugInFlag();
  }
  // Plays the tracks with the plug-ins' run started after the engine's.
  std::vector<AudioFrame> Play(const std::vector<std::vector<AudioFrame>>& tracks, int bits = 24,
                               std::function<void()> more = nullptr) {
    mixtest::NeutralConsole();
    mixtest::RunShape shape;
    shape.engineBits = bits;
    shape.afterStart = [&] {
      if (more) more();
      StartFxProcessing(kFxRealTimeRun, 0, 0xF0000000u);
    };
    std::vector<AudioFrame> out = mixtest::PlayThrough(tracks, shape);
    StopFxProcessing();
    return out;
  }
  // Starts a play of one track through a Pre patch on channel 0 of p.dll
  // ("process e,3:0"), whose first block sends request 3 from the strip pass
  // that holds the track lock, and returns once the plug-in is in that call
  // (false, the play over, when it never gets there). Automation write is on
  // and the cursor at 777.
  // `atStart`, when given, runs with the run's start.
  bool PlayIntoARequestFromAPrePatch(std::thread* engine, std::atomic<bool>* done,
                                     std::function<void()> atStart = nullptr) {
    HANDLE inside = CreateEventA(nullptr, TRUE, FALSE, "FxTestPlugInInsideCall");
    if (!inside) return false;
    if (Add(kFxPrePatch, 0, 0) < 0) {
      CloseHandle(inside);
      return false;
    }
    MtCursor = 777;
    MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
    AutomationWriteEnabled = 1;
    *engine = std::thread([this, done, atStart] {
      Play({mixtest::Noise(4, 1200, 0x100000)}, 24, atStart);
      *done = true;
    });
    const bool got = WaitForSingleObject(inside, 20000) == WAIT_OBJECT_0;
    CloseHandle(inside);
    if (!got) engine->join();
    return got;
  }
};

TEST_F(FxRunnerTest, APostPatchScalesTheOutputAndAFResLengthChangeStopsTheRun) {
  ASSERT_EQ(Install({{"half.dll", "gain 1/2\n"}, {"short.dll", "length shorter\n"}}, "half.dll\r\nshort.dll\r\n"), 0);
  const std::vector<AudioFrame> a = mixtest::Noise(5, 3000, 0x400000);
  const std::vector<AudioFrame> dry = Play({a});
  ASSERT_GE(Add(kFxPostPatch, 30, 0), 0);
  const std::vector<AudioFrame> wet = Play({a});
  ASSERT_EQ(wet.size(), dry.size());
  for (size_t i = 0; i < dry.size(); i++) {
    ASSERT_EQ(wet[i].left, dry[i].left / 2) << i;
    ASSERT_EQ(wet[i].right, dry[i].right / 2) << i;
  }
  EXPECT_EQ(PendingEngineStopReason.load(), 0);
  // F-Res: the device block keeps its size, so a change ends the run.
  ASSERT_GE(Add(kFxFResPatch, 30, 1), 0);
  Play({a});
  EXPECT_EQ(PendingEngineStopReason.load(), kStopFResBufferSize);
  EXPECT_EQ(FxPatchRunFlags.fresLengthChanged[0], 1);
}

// "Clear Current Channel" on an output empties its Post and F-Res patches:
// their plug-ins are destroyed and the output sounds dry again; another
// channel's patch stays.
TEST_F(FxRunnerTest, ClearCurrentChannelEmptiesTheChannelsPatches) {
  ASSERT_EQ(Install({{"half.dll", "gain 1/2\n"}}, "half.dll\r\n"), 0);
  const std::vector<AudioFrame> a = mixtest::Noise(5, 3000, 0x400000);
  const std::vector<AudioFrame> dry = Play({a});
  ASSERT_GE(Add(kFxPostPatch, 30, 0), 0);
  ASSERT_GE(Add(kFxFResPatch, 30, 0), 0);
  ASSERT_GE(Add(kFxPrePatch, 1, 0), 0);
  CurrentMixerStrip = GetMixerStripOfChannel(30);
  MainWndProc(Shell.mainWindow, WM_COMMAND, IDM_MIXER_CLEAR_CHANNEL, 0);
  EXPECT_EQ(FxPatchPlugInCount(kFxPostPatch, 30), 0);
  EXPECT_EQ(FxPatchPlugInCount(kFxFResPatch, 0), 0);
  EXPECT_EQ(FxPatchPlugInCount(kFxPrePatch, 1), 1);
  EXPECT_EQ(MixerParams.live[30][kOutFxPostSw], 0);
  const std::string log = LogOf("half.dll");
  EXPECT_NE(log.find("destroy instance"), std::string::npos) << log;
  const std::vector<AudioFrame> after = Play({a});
  ASSERT_EQ(after.size(), dry.size());
  for (size_t i = 0; i < dry.size(); i++) {
    ASSERT_EQ(after[i].left, dry[i].left) << i;
    ASSERT_EQ(after[i].right, dry[i].right) << i;
  }
  CurrentMixerStrip = 0;
}

// Block lengths from a Pre patch: a longer one (a frame more, within the
// block's room) and a shorter one are both taken by the strip, and the first
// plug-in that changed the length is remembered for the title bar.
TEST_F(FxRunnerTest, BlockLengthsFromAPrePatchAreTakenUpToTheBlocksRoom) {
  ASSERT_EQ(Install({{"long.dll", "length longer\n"}, {"short.dll", "length shorter\n"}}, "long.dll\r\nshort.dll\r\n"), 0);
  const std::vector<AudioFrame> a = mixtest::Noise(9, 2000, 0x400000);
  const std::vector<AudioFrame> dry = Play({a});
  ASSERT_GE(Add(kFxPrePatch, 0, 0), 0);
  EXPECT_FALSE(Same(Play({a}), dry)) << "the longer blocks were cut back to the engine's";
  EXPECT_EQ(PendingBufferLengthPlugIn(), 0);
  EXPECT_EQ(ClearBufferLengthPlugInFlag(), 0);
  ClearFxPatch(kFxPrePatch, 0);
  ASSERT_GE(Add(kFxPrePatch, 0, 1), 0);
  Play({a});
  EXPECT_EQ(PendingBufferLengthPlugIn(), 1);
  EXPECT_EQ(ClearBufferLengthPlugInFlag(), 1);
  EXPECT_EQ(ClearBufferLengthPlugInFlag(), -1);
}

// A plug-in that leaves no frames in a Pre patch ends the patch; its channel
// gives the rest of the strip a silent block of its own length, so the play
// keeps going and ends: the output is the other track alone, and the
// plug-in is the one remembered for the title bar.
TEST_F(FxRunnerTest, APlugInLeavingNoFramesSilencesItsChannelAndThePlayEnds) {
  ASSERT_EQ(Install({{"zero.dll", "length zero\n"}, {"q.dll", "gain 3/1\n"}}, "zero.dll\r\nq.dll\r\n"), 0);
  const std::vector<AudioFrame> a = mixtest::Noise(11, 2500, 0x200000);
  const std::vector<AudioFrame> b = mixtest::Noise(12, 2500, 0x200000);
  const std::vector<AudioFrame> want = Play({std::vector<AudioFrame>(a.size()), b});
  ASSERT_GE(Add(kFxPrePatch, 0, 0), 0);
  ASSERT_GE(Add(kFxPrePatch, 0, 1), 0);   // after the zero: never called
  ASSERT_GE(Add(kFxPostPatch, 0, 1), 0);  // in the strip after it: sees silence
  EXPECT_TRUE(Same(Play({a, b}), want));
  EXPECT_EQ(PendingBufferLengthPlugIn(), 0);
  const std::string q = LogOf("q.dll");
  EXPECT_EQ(q.find("first block instance 100"), std::string::npos) << q;
  EXPECT_NE(q.find("first block instance 101 length 2048"), std::string::npos) << q;
}

// A side-chain key: track 2's audio, which reaches no output itself, is added
// to track 1 by the plug-in in track 1's Pre patch: the output is what track
// 1 with both signals summed gives.
TEST_F(FxRunnerTest, ASideChainSlotGetsItsSourceTracksBlock) {
  ASSERT_EQ(Install({{"key.dll", "sidechain 1\n"}}, "key.dll\r\n"), 0);
  const std::vector<AudioFrame> a = mixtest::Noise(1, 1500, 0x200000);
  const std::vector<AudioFrame> b = mixtest::Noise(2, 1500, 0x200000);
  std::vector<AudioFrame> sum(a.size());
  for (size_t i = 0; i < a.size(); i++) sum[i] = {a[i].left + b[i].left, a[i].right + b[i].right};
  const std::vector<AudioFrame> want = Play({sum});
  ASSERT_GE(Add(kFxPrePatch, 0, 0), 0);
  const std::vector<AudioFrame> got = Play({a, b}, 24, [] { EngineMixerParams[1][kInOutAssign1] = 0; });
  EXPECT_EQ(FxPatchOf(kFxPrePatch, 0).sideChainSource[0], 1);
  EXPECT_TRUE(Same(got, want));
}

// The script of host functions, served while the plug-in creates an
// instance on the user-interface thread: marks, the cursor, an undo state and
// the tempo map, each seen in the program's own state.
TEST_F(FxHostTest, HostFunctionsSetMarksMoveTheCursorSaveUndoAndHandOverTheTempoMap) {
  UndoTestSession session;
  StartUndoTestSession(&session, "fxscript", 10);
  ResetTempoMap();
  LoadTempoEntry(0, &CurrentTempoCursor, 0, 0);
  MtCursor = 0;
  MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
  ASSERT_EQ(Install({{"s.dll", "create 17:4410,3:0,17:8820,4:0,14:0,t92=_Plug Label,14:2,31:44100,35:self\n"}}, "s.dll\r\n"), 0);
  ASSERT_GE(Add(kFxPostPatch, 1, 0), 0);
  EXPECT_EQ(MtCursor, 8820u);
  EXPECT_EQ(MtMarkedArea.markIn, 4410u);
  EXPECT_EQ(MtMarkedArea.markOut, 8820u);
  auto saved = [](const char* label) {
    for (const auto& d : EdlUndo.descriptions)
      if (std::string(d).find(label) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(saved("_FX_Function"));
  EXPECT_TRUE(saved("_Plug Label"));   // the plug-in's own label and kind
  const std::string log = LogOf("s.dll");
  EXPECT_NE(log.find("called 31:44100 result 0 int60 " + std::to_string(SamplesToFrames(44100, 44100))), std::string::npos) << log;
  int entries = 0;
  while (entries < kTempoMapSlots && TempoMap.start[entries] != -1) entries++;
  const std::string map = "tempo map " + std::to_string(entries + 1) + " entries first start " +
                          std::to_string(TempoMap.start[0]) + " tempo " + std::to_string(TempoMap.tempo[0]) +
                          " numerator " + std::to_string(TempoMap.numerator[0]) + " denominator " +
                          std::to_string(TempoMap.denominator[0]);
  EXPECT_NE(log.find(map), std::string::npos) << map << "\n" << log;
  ClearAllFxPatches();
  EndUndoTestSession();
}

// A cursor move the plug-in asks for while it creates an instance, while
// another thread holds the track lock and then wants the dispatch lock, as
// the engine's automation playback does: the request waits in the held
// queue rather than for the lock, the instance is made, and the move is
// served once the lock is free. Waiting for it inside the handler call
// would hang both threads (here the other one gives up after 30 s).
TEST_F(FxHostTest, ARequestInsideAHandlerCallIsHeldWhileTheTrackLockIsTaken) {
  ResetSessionTables();
  MtCursor = 0;
  ASSERT_EQ(Install({{"s.dll", "create 17:4410\n"}}, "s.dll\r\n"), 0);
  HANDLE holding = CreateEventA(nullptr, TRUE, FALSE, nullptr), added = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> gaveUp{false};
  std::thread engine([&] {
    EnterCriticalSection(&TrackProcessLock);
    SetEvent(holding);
    gaveUp = WaitForSingleObject(added, 30000) != WAIT_OBJECT_0;
    if (!gaveUp) {
      EnterCriticalSection(&FxDispatchLock);
      LeaveCriticalSection(&FxDispatchLock);
    }
    LeaveCriticalSection(&TrackProcessLock);
  });
  ASSERT_EQ(WaitForSingleObject(holding, 20000), WAIT_OBJECT_0);
  EXPECT_GE(Add(kFxPostPatch, 1, 0), 0);
  SetEvent(added);
  EXPECT_FALSE(gaveUp.load()) << "the request waited for the track lock inside the handler call";
  EXPECT_EQ(MtCursor, 0u);
  engine.join();
  EXPECT_TRUE(PumpUntil([] { return MtCursor == 4410u; }));
  CloseHandle(holding);
  CloseHandle(added);
}

// Host functions one at a time, each from a fresh load of the plug-in that
// runs the script while an instance is created, each checked through the
// program's own state or what the plug-in saw in its block.
TEST_F(FxHostTest, HostFunctionsServeTheirTableEntries) {
  struct Case {
    const char* what;
    std::string script;
    std::function<void()> before;
    std::function<void(const std::string& log)> check;
  };
  const std::string wav = folder + "added.wav";
  const std::vector<Case> cases = {
      {"counts never go below 0", "13:0,29:0,12:0,12:0,13:0,28:0",
       [] { UndoSuppressionCount = 0; MtRedrawSuspendCount = 0; },
       [](const std::string&) {
         EXPECT_EQ(UndoSuppressionCount.load(), 1);
         EXPECT_EQ(MtRedrawSuspendCount, 1);
         UndoSuppressionCount = 0;
         MtRedrawSuspendCount = 0;
       }},
      {"a frame count beyond the timeline end gives -1", "30:3000000,30:30", [] {},
       [](const std::string& log) {
         EXPECT_NE(log.find("called 30:3000000 result 0 int60 -1 "), std::string::npos);
         EXPECT_NE(log.find("called 30:30 result 0 int60 " + std::to_string(FramesToSamples(30, 44100)) + " "),
                   std::string::npos);
       }},
      {"snapping with the grid off leaves +60", "w60=12345,32:1", [] { Working.snapToGrid = 0; },
       [](const std::string& log) { EXPECT_NE(log.find("called 32:1 result 0 int60 12345 "), std::string::npos); }},
      {"solo of an output uses its parameter 39", "w212=32,50:1", [] { MixerParams.live[32][39] = 0; },
       [](const std::string&) {
         EXPECT_EQ(MixerParams.live[32][39], 1);
         EXPECT_EQ(MixerParams.live[32][102], 0);
       }},
      {"a tempo switches the time mode to tempo", "w60=120000,w64=3,w68=8,w72=9600,w76=50,53:0",
       [] { Working.timeMode = kTimeModeSamples; },
       [](const std::string&) {
         EXPECT_EQ(CurrentTempoCursor.tempo, 120000u);
         EXPECT_EQ(CurrentTempoCursor.numerator, 3u);
         EXPECT_EQ(CurrentTempoCursor.denominator, 8u);
         EXPECT_EQ(TempoMap.tempo[0], 120000);
         EXPECT_EQ(Working.timeMode, kTimeModeTempo);
         EXPECT_EQ(FxDisplayOffset, 50);
         EXPECT_EQ(FxHost->tempo, 120000);
         FxDisplayOffset = 0;
       }},
      // The plug-in's records here have no end record: the map gets one
      // after them, in its last slot at the latest.
      {"a tempo map of 600 entries is cut to 500, the last slot its end", "map=600,w72=9600,w76=0,54:0", [] {},
       [](const std::string&) {
         EXPECT_EQ(TempoMap.measure[498], 498);
         EXPECT_EQ(TempoMap.tempo[498], 100498);
         EXPECT_EQ(TempoMap.start[499], -1);
         EXPECT_EQ(CurrentTempoCursor.tempo, 100000u);
         EXPECT_EQ(CurrentTempoCursor.numerator, 3u);
       }},
      {"a tempo map of 3 entries without an end ends after them", "map=3,w72=9600,w76=0,54:0",
       [] {
         for (int i = 0; i < 6; i++) TempoMap.start[i] = i * 500;   // an older, longer map
         TempoMap.start[6] = -1;
       },
       [](const std::string&) {
         EXPECT_EQ(TempoMap.tempo[2], 100002);
         EXPECT_NE(TempoMap.start[2], -1);
         EXPECT_EQ(TempoMap.start[3], -1);
       }},
      // Of the two calls only the one for an input track places the file.
      {"a sound file for a track that is no input is ignored", "t92=" + wav + ",w60=2000,300:24,300:3",
       [&] {
         WavFixture f;
         ASSERT_TRUE(WriteWavFile(wav, f));
       },
       [](const std::string& log) {
         int entries = 0;
         for (int t = 0; t < kInputTracks; t++) entries += EdlTables.mtCount[t];
         EXPECT_EQ(entries, 1) << log;
         ASSERT_EQ(EdlTables.mtCount[3], 1);
         EXPECT_EQ(EdlTables.mt[3][0].start, 2000u);
       }},
      {"addresses the host hands over can be read", "405:0,s92,16:6,s92,16:3,i92",
       [] {
         lstrcpynA(Shell.fkyPath[2], "C:\\third.fky", MAX_PATH);
         lstrcpynA(SessionPath, "C:\\song.edl", MAX_PATH);
         TempoMap.tempo[0] = 123456;
       },
       [](const std::string& log) {
         EXPECT_NE(log.find("at 92 text C:\\third.fky\nc"), std::string::npos) << log;
         EXPECT_NE(log.find("at 92 text C:\\song.edl\nc"), std::string::npos) << log;
         EXPECT_NE(log.find("at 92 word 123456"), std::string::npos) << log;
         Shell.fkyPath[2][0] = SessionPath[0] = 0;
       }},
      // HotTrack row 3 at y 220, 40 pixels high, no entry under the cursor:
      // a mono band of 32 pixels that may not be drawn on.
      {"section 1 gives the HotTrack's band and lanes", "16:1,l436,l140,l416,l420,l400,l404,l408,l412,l448",
       [] {
         HotTrackRow = 3;
         MtView.firstVisibleRow = 0;
         MtView.visibleRows = 10;
         MtView.rowHeight = 40;
         MtView.rowY[3] = 220;
         MtView.samplesPerPixel = 256;
         MtAmplitudeZoom[3] = 0x10000;
       },
       [](const std::string& log) {
         for (const char* want : {"word 436 = 3\n", "word 140 = 256\n", "word 416 = 224\n", "word 420 = 256\n",
                                  "word 400 = 4098\n", "word 404 = 240\n", "word 408 = 240\n", "word 412 = 256\n",
                                  "word 448 = 0\n"})
           EXPECT_NE(log.find(want), std::string::npos) << want << log;
       }},
      {"a message box answers in +72", "t92=Plug-in says hello,t96=Caption,w64=0,w68=0,w76=-1,w80=-1,41:0", [] {},
       [](const std::string& log) { EXPECT_NE(log.find("called 41:0 result 0 int60 0 int72 1"), std::string::npos) << log; }},
      {"the cursor stays put while the engine plays", "17:999",
       [] { MtCursor = 5; CurrentEngineState = kEngineMtPlay; },
       [](const std::string&) {
         EXPECT_EQ(MtCursor, 5u);
         CurrentEngineState = 0;
       }},
      // REC/RDY and Live Input only monitor input: the cursor moves as when idle.
      {"the cursor moves while the engine only monitors the record inputs", "17:999",
       [] { MtCursor = 5; CurrentEngineState = kEngineRecordReady; },
       [](const std::string&) {
         EXPECT_EQ(MtCursor, 999u);
         CurrentEngineState = 0;
       }},
      {"the cursor moves in Live Input Mode", "17:777",
       [] { MtCursor = 5; CurrentEngineState = kEngineLiveInput; },
       [](const std::string&) {
         EXPECT_EQ(MtCursor, 777u);
         CurrentEngineState = 0;
       }},
      {"the synth-only flag and the lone Alt", "402:1,403:0",
       [] { SynthTracksOnly = 0; HookAltAlone = true; },
       [](const std::string&) {
         EXPECT_EQ(SynthTracksOnly, 1);
         EXPECT_FALSE(HookAltAlone);
         SynthTracksOnly = 0;
       }},
  };
  ResetSessionTables();
  ResetTempoMap();
  LoadTempoEntry(0, &CurrentTempoCursor, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    MessageBoxCatcher boxes;
    ASSERT_EQ(Install({{"s.dll", "create " + c.script + "\n"}}, "s.dll\r\n"), 0);
    ASSERT_GE(Add(kFxPostPatch, 1, 0), 0);
    const std::string log = LogOf("s.dll");
    c.check(log);
    if (c.script.find("41:") != std::string::npos) EXPECT_EQ(boxes.Last(), "Plug-in says hello");
    else EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
    ClearAllFxPatches();
    UnloadFxPlugIns();
  }
}

// Host function 100: a native plug-in records a parameter change as an
// automation entry of its channel at the cursor while writing is on.
TEST_F(FxHostTest, APlugInsParameterChangeIsWrittenAsAutomationAtTheCursor) {
  UndoTestSession session;
  StartUndoTestSession(&session, "fxautomation", 10);
  MtCursor = 4410;
  MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
  AutomationWriteEnabled = 1;
  ASSERT_EQ(Install({{"a.dll", "create w60=self,w64=100,w68=2,w72=7,w76=55,w80=0,w84=127,100:0\n"}}, "a.dll\r\n"), 0);
  ASSERT_GE(Add(kFxPostPatch, 2, 0), 0);
  int32_t n;
  AutomationEntry* l = AutomationListOf(2, &n);
  ASSERT_EQ(n, 1) << LogOf("a.dll");
  EXPECT_EQ(l[0].position, 4410u);
  EXPECT_EQ(l[0].dataType, 119);
  EXPECT_EQ(l[0].plugIn, 0);
  EXPECT_EQ(l[0].instance, 100);
  EXPECT_EQ(l[0].parameterIndex, 7);
  EXPECT_EQ(l[0].value, 55);
  EXPECT_EQ(l[0].maximum, 127);
  AutomationWriteEnabled = 0;
  ClearAllFxPatches();
  EndUndoTestSession();
}

// A session saved with automation of a plug-in and opened where that
// plug-in has another number: the entries follow it to its new number.
TEST_F(FxHostTest, PlugInAutomationFollowsItsPlugInToItsNumberInTheOpeningList) {
  StartUntitledSession();
  ASSERT_EQ(Install({{"a.dll", "name Alpha\n"}, {"b.dll", "name Beta\n"}}, "a.dll\r\nb.dll\r\n"), 0);
  ASSERT_GE(Add(kFxPostPatch, 4, 1), 0);   // Beta is plug-in 1 here
  const int instance = FxPatchOf(kFxPostPatch, 4).instance[0];
  AutomationWriteEnabled = 1;
  MtCursor = 1000;
  ASSERT_EQ(WritePlugInAutomationEntry(1, instance, 4, 3, 77, 0, 127), 0);
  AutomationWriteEnabled = 0;
  const std::string song = folder + "song.edl";
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(SaveSessionFile(song.c_str(), 0, 0, -1, -1), 0) << boxes.Last();
  }
  ClearAllFxPatches();
  UnloadFxPlugIns();
  WriteWholeFile(folder + "Native_PlugIns\\KelvarionFx_Native.ini", "b.dll\r\na.dll\r\n");
  ASSERT_EQ(LoadFxPlugIns(), 0);
  ASSERT_STREQ(FxPlugInList.name[0], "Beta");
  for (int pass = 0; pass < 2; pass++) {   // the second open finds the entries already at home
    MessageBoxCatcher boxes;
    SessionModified = false;
    ASSERT_EQ(OpenSessionFile(song.c_str(), 1), 0) << boxes.Last();
    EXPECT_EQ(FxPatchOf(kFxPostPatch, 4).plugIn[0], 0);
    int32_t n;
    AutomationEntry* l = AutomationListOf(4, &n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(l[0].plugIn, 0);
    EXPECT_EQ(l[0].instance, instance);
    EXPECT_EQ(l[0].parameterIndex, 3);
    EXPECT_EQ(l[0].value, 77);
  }
}

// A plug-in's own thread sends its requests and reads their results when
// each call returns: a conversion's result, and two message boxes sent back
// to back, each with its own text. Only sent messages are served until the
// script ends, so a request answered before it is served shows.
TEST_F(FxHostTest, ARequestFromAPlugInsOwnThreadIsServedWhileTheSenderWaits) {
  StartUntitledSession();
  MessageBoxCatcher boxes;
  ASSERT_EQ(Install({{"t.dll", "thread w60=-5,31:44100,t92=First,t96=Caption,w64=0,w68=0,w76=-1,w80=-1,41:0,"
                               "t92=Second,41:0\n"}},
                    "t.dll\r\n"),
            0);
  ASSERT_GE(Add(kFxPostPatch, 1, 0), 0);
  EXPECT_TRUE(ServeSentUntil([&] { return LogOf("t.dll").find("thread script done") != std::string::npos; }));
  PumpUntil([] { return false; }, 300);   // whatever was left for the message loop
  const std::string log = LogOf("t.dll");
  EXPECT_NE(log.find("called 31:44100 result 0 int60 " + std::to_string(SamplesToFrames(44100, 44100)) + " "),
            std::string::npos)
      << log;
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_EQ(boxes.texts[0], "First");
  EXPECT_EQ(boxes.texts[1], "Second");
  EXPECT_NE(log.find("called 41:0 result 0 int60 "), std::string::npos);
}

// From its processing the engine thread holds FxPatchRunLock: a conversion
// is still answered while it waits, and a mark, which would wait for locks,
// is kept with its words and made once the user-interface thread is back in
// its loop.
TEST_F(FxRunnerTest, ARequestFromProcessingGetsItsResultAndTheRestAreKeptForTheLoop) {
  ASSERT_EQ(Install({{"p.dll", "process w60=-5,31:44100,3:0\n"}}, "p.dll\r\n"), 0);
  ASSERT_GE(Add(kFxPostPatch, 30, 0), 0);
  MtCursor = 555;
  MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
  std::atomic<bool> done{false};
  std::thread engine([&] {
    Play({mixtest::Noise(6, 1200, 0x100000)});
    done = true;
  });
  EXPECT_TRUE(ServeSentUntil([&] { return LogOf("p.dll").find("process script done") != std::string::npos; }));
  EXPECT_EQ(MtMarkedArea.markIn, 0u) << "not made while the processing holds its lock";
  EXPECT_TRUE(PumpUntil([&] { return done.load() && MtMarkedArea.markIn == 555u; }));
  engine.join();
  const std::string log = LogOf("p.dll");
  EXPECT_NE(log.find("called 31:44100 result 0 int60 " + std::to_string(SamplesToFrames(44100, 44100)) + " "),
            std::string::npos)
      << log;
}

// A plug-in asking for a host function from its processing, on the engine
// thread that holds FxPatchRunLock, while the user-interface thread waits for
// that lock to add a plug-in: neither waits for the other, and the request
// is served once the user-interface thread is back in its message loop.
TEST_F(FxRunnerTest, AHostFunctionFromProcessingCannotDeadlockThePatchCommands) {
  ASSERT_EQ(Install({{"p.dll", "process e,3:0\n"}, {"q.dll", ""}}, "p.dll\r\nq.dll\r\n"), 0);
  HANDLE inside = CreateEventA(nullptr, TRUE, FALSE, "FxTestPlugInInsideCall");
  ASSERT_TRUE(inside);
  ASSERT_GE(Add(kFxPostPatch, 30, 0), 0);
  MtCursor = 777;
  MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
  const std::vector<AudioFrame> a = mixtest::Noise(3, 1200, 0x100000);
  std::atomic<bool> done{false};
  std::thread engine([&] {
    Play({a});
    done = true;
  });
  ASSERT_EQ(WaitForSingleObject(inside, 20000), WAIT_OBJECT_0);
  // The engine thread holds the lock now and is sending its request.
  EXPECT_GE(Add(kFxPrePatch, 4, 1), 0);
  EXPECT_TRUE(PumpUntil([&] { return done.load() && MtMarkedArea.markIn == 777u; }));
  engine.join();
  CloseHandle(inside);
  EXPECT_EQ(MtMarkedArea.markIn, 777u);
  EXPECT_NE(LogOf("p.dll").find("process script done"), std::string::npos);
}

// The engine thread holds TrackProcessLock around an input track's Pre
// patch, where a plug-in sends a host request, while a plug-in editor on the
// user-interface thread writes automation, which needs that lock: the wait
// for it serves the request, so both go on and the entry is written.
TEST_F(FxRunnerTest, AnAutomationWriteDuringARequestFromAPrePatchCannotDeadlock) {
  UndoTestSession session;
  StartUndoTestSession(&session, "fxtracklock", 10);
  ASSERT_EQ(Install({{"p.dll", "process e,3:0\n"}, {"q.dll", ""}}, "p.dll\r\nq.dll\r\n"), 0);
  const int instance = Add(kFxPostPatch, 3, 1);
  ASSERT_GE(instance, 0);
  std::atomic<bool> done{false};
  std::thread engine;
  ASSERT_TRUE(PlayIntoARequestFromAPrePatch(&engine, &done));
  // The engine thread is inside the Pre patch now and sending its request.
  const int32_t words[7] = {1, instance, 3, 7, 55, 0, 127};
  std::memcpy(FxHost->hostIntArgs, words, sizeof words);
  SendMessageA(Shell.mainAlt, Shell.fxExecuteMessage, 100, 0);
  EXPECT_TRUE(PumpUntil([&] { return done.load() && MtMarkedArea.markIn == 777u; }));
  engine.join();
  AutomationWriteEnabled = 0;
  int32_t n;
  AutomationEntry* l = AutomationListOf(3, &n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(l[0].instance, instance);
  EXPECT_EQ(l[0].value, 55);
  ClearAllFxPatches();
  EndUndoTestSession();
}

// A split or an undo a plug-in asks for during a play is refused, as the
// split commands refuse while the engine streams and undo while it runs:
// neither runs then, nor after the run at wherever the cursor stands.
TEST_F(FxRunnerTest, SplitsAndUndoAskedForDuringAPlayAreRefused) {
  struct Case {
    const char* what;
    const char* plugIn;   // a DLL of its own each: the last one stays loaded
    const char* script;
  };
  for (const Case& c : {Case{"a split", "split.dll", "process e,6:0\n"}, Case{"an undo", "undo.dll", "process e,15:0\n"}}) {
    SCOPED_TRACE(c.what);
    UndoTestSession session;
    StartUndoTestSession(&session, "fxplayrefused", 10);
    for (int r = 0; r < kMtRowCount; r++) MtTrackOrder[r] = r;
    HotTrackRow = 0;
    ASSERT_GE(rendertest::PlaceFile(0, session.wav[0], 0), 0);
    ASSERT_EQ(Install({{c.plugIn, c.script}}, std::string(c.plugIn) + "\r\n"), 0);
    std::atomic<bool> done{false};
    std::thread engine;
    ASSERT_TRUE(PlayIntoARequestFromAPrePatch(&engine, &done, [] { EngineRunning = true; }));
    // The play runs to its end answering only what is sent meanwhile: the
    // run's end posts the serving of what was held, which the message loop
    // takes once the stop has left the engine idle, as the program's stop does.
    for (DWORD start = GetTickCount(); !done.load() && GetTickCount() - start < 20000;) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
      MSG m;
      PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    ASSERT_TRUE(done.load()) << "the play did not end";
    engine.join();
    CurrentEngineState = kEngineIdle;
    EngineRunning = false;
    Pump(200);   // what was held for the run's end is served now
    AutomationWriteEnabled = 0;
    EXPECT_EQ(EdlTables.mtCount[0], 1) << "track 1's entry was split";
    // The last undo step is the plug-in's own add.
    EXPECT_GE(FxPatchOf(kFxPrePatch, 0).plugIn[0], 0) << "the plug-in's add was undone";
    ClearAllFxPatches();
    EndUndoTestSession();
  }
}

// The user's own fader move with automation write on, made while a plug-in
// in a Pre patch sends a request from the strip pass that holds the track
// lock: the write waits for the pass while the request is served, then lands.
// A watchdog ends the run if the two threads hang.
TEST_F(FxRunnerTest, AUserAutomationWriteDuringARequestFromAPrePatchCannotDeadlock) {
  UndoTestSession session;
  StartUndoTestSession(&session, "fxuserlock", 10);
  ASSERT_EQ(Install({{"p.dll", "process e,3:0\n"}}, "p.dll\r\n"), 0);
  HANDLE written = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(written);
  std::atomic<bool> done{false};
  std::thread engine;
  ASSERT_TRUE(PlayIntoARequestFromAPrePatch(&engine, &done));
  std::thread watchdog([&] {
    if (WaitForSingleObject(written, 120000) == WAIT_OBJECT_0) return;
    std::fprintf(stderr, "a user automation write and a plug-in request hung each other\n");
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
  });
  // The engine thread is inside the Pre patch, holding the track lock and
  // sending its request; the fader moves now.
  MixerControlChange move{4, kInFader, 300, 0, 400, {-1, -1}, kChangeFromMouse, 0, nullptr};
  ApplyMixerControlChange(move);
  SetEvent(written);
  watchdog.join();
  // The mark-in request changes what the run uses: held until its end.
  EXPECT_TRUE(PumpUntil([&] { return done.load() && MtMarkedArea.markIn == 777u; }));
  engine.join();
  CloseHandle(written);
  AutomationWriteEnabled = 0;
  int32_t n;
  AutomationEntry* l = AutomationListOf(4, &n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(l[0].position, 777u);
  EXPECT_EQ(l[0].dataType, kInFader);
  EXPECT_EQ(l[0].value, 300);
  ClearAllFxPatches();
  EndUndoTestSession();
}

// A cursor move walks the automation lists under TrackProcessLock and sets
// each plug-in's automated values; a plug-in that writes the value it was
// set back as automation would grow the list being walked. Its write is
// held until the walk is over and then made, at the new cursor.
TEST_F(FxHostTest, AnAutomationWriteFromInsideAnAutomationWalkWaitsForItsEnd) {
  UndoTestSession session;
  StartUndoTestSession(&session, "fxwalk", 10);
  ASSERT_EQ(Install({{"a.dll", "automation w60=self,w64=100,w68=2,w72=7,w76=99,w80=0,w84=127,100:0\n"}}, "a.dll\r\n"), 0);
  ASSERT_EQ(Add(kFxPostPatch, 2, 0), 100);
  AutomationWriteEnabled = 1;
  MtCursor = 1000;
  MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
  ASSERT_EQ(WritePlugInAutomationEntry(0, 100, 2, 7, 40, 0, 127), 0);
  int32_t n;
  AutomationListOf(2, &n);
  ASSERT_EQ(n, 1);
  SendMessageA(Shell.mainAlt, Shell.fxExecuteMessage, 17, 5000);   // as a plug-in editor moves the cursor
  EXPECT_EQ(MtCursor, 5000u);
  AutomationListOf(2, &n);
  EXPECT_EQ(n, 1) << LogOf("a.dll");
  EXPECT_NE(LogOf("a.dll").find("called 100:0"), std::string::npos) << LogOf("a.dll");
  EXPECT_TRUE(PumpUntil([] {
    int32_t count;
    AutomationListOf(2, &count);
    return count == 2;
  }));
  AutomationEntry* l = AutomationListOf(2, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(l[1].position, 5000u);
  EXPECT_EQ(l[1].value, 99);
  AutomationWriteEnabled = 0;
  ClearAllFxPatches();
  EndUndoTestSession();
}

// Sessions keep the patches and each plug-in's saved data; with the DLL
// gone the session opens with the plug-in kept by name and saves it back
// as it was; data larger than the work buffer is refused on save.
TEST_F(FxHostTest, SessionsKeepPatchesDataAndMissingPlugIns) {
  StartUntitledSession();
  ASSERT_EQ(Install({{"keep.dll", "name Keeper\ndata 5000\n"}}, "keep.dll\r\n"), 0);
  ASSERT_EQ(Add(kFxPostPatch, 4, 0), 100);
  ASSERT_EQ(Add(kFxFResPatch, 33, 0), 101);
  const std::string song = folder + "song.edl";
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(SaveSessionFile(song.c_str(), 0, 0, -1, -1), 0) << boxes.Last();
  }
  auto fxSections = [](const std::string& file) {
    size_t from = file.find("FX PARAM DATA"), to = file.find("FX PATCH DATA");
    EXPECT_NE(from, std::string::npos);
    EXPECT_NE(to, std::string::npos);
    size_t end = file.find('\xff', to + 16);   // inside the -1 that ends the rows
    return file.substr(from, end == std::string::npos ? std::string::npos : end - from + 4);
  };
  const std::string first = fxSections(ReadWholeFile(song));

  ClearAllFxPatches();
  {
    MessageBoxCatcher boxes;
    SessionModified = false;
    ASSERT_EQ(OpenSessionFile(song.c_str(), 1), 0) << boxes.Last();
    EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
  }
  EXPECT_EQ(FxPatchOf(kFxPostPatch, 4).plugIn[0], 0);
  EXPECT_EQ(FxPatchOf(kFxPostPatch, 4).instance[0], 100);
  EXPECT_EQ(FxPatchOf(kFxFResPatch, 3).instance[0], 101);
  EXPECT_NE(LogOf("keep.dll").find("read data 5000 instance -1 ok"), std::string::npos) << LogOf("keep.dll");

  // The DLL removed: the list names it, the file is gone.
  ClearAllFxPatches();
  UnloadFxPlugIns();
  DeleteFileA((folder + "Native_PlugIns\\keep.dll").c_str());
  ASSERT_EQ(LoadFxPlugIns(), 0);
  ASSERT_EQ(FxPlugInList.count, 0);
  {
    MessageBoxCatcher boxes;
    SessionModified = false;
    ASSERT_EQ(OpenSessionFile(song.c_str(), 1), 0) << boxes.Last();
  }
  const FxPlugInNumber kept = FxPatchOf(kFxPostPatch, 4).plugIn[0];
  EXPECT_EQ(kept, kFxMissingPlugInBase + 0);
  char shown[140];
  FxSlotDisplayName(kept, shown, sizeof shown);
  EXPECT_STREQ(shown, "<<Keeper>>");
  const std::string again = folder + "again.edl";
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(SaveSessionFile(again.c_str(), 0, 0, -1, -1), 0) << boxes.Last();
  }
  EXPECT_EQ(fxSections(ReadWholeFile(again)), first);

  // Back with data larger than the work buffer: the save is refused and the
  // file on disk stays as it was.
  ClearAllFxPatches();
  UnloadFxPlugIns();
  ASSERT_EQ(Install({{"keep.dll", "name Keeper\ndata 3000000\n"}}, "keep.dll\r\n"), 0);
  {
    MessageBoxCatcher boxes;
    SessionModified = false;
    ASSERT_EQ(OpenSessionFile(again.c_str(), 1), 0) << boxes.Last();
  }
  EXPECT_EQ(FxPatchOf(kFxPostPatch, 4).plugIn[0], 0);
  const std::string before = ReadWholeFile(again);
  {
    MessageBoxCatcher boxes;
    EXPECT_NE(SaveSessionFile(again.c_str(), 0, 0, -1, -1), 0);
    EXPECT_EQ(boxes.Last(), "Trouble Writing File!");
  }
  EXPECT_EQ(ReadWholeFile(again), before);
}

// A session file whose patch rows skip a slot number (a plug-in left out when
// it was saved) opens with the patch packed from its first slot, and closing
// the session destroys every instance it named.
TEST_F(FxHostTest, PatchRowsWithAGapOpenPackedAndCloseDestroysEveryInstance) {
  StartUntitledSession();
  ASSERT_EQ(Install({{"keep.dll", "name Keeper\n"}}, "keep.dll\r\n"), 0);
  ASSERT_EQ(Add(kFxPrePatch, 4, 0), 100);
  ASSERT_EQ(Add(kFxPrePatch, 4, 0), 101);
  const std::string song = folder + "gap.edl";
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(SaveSessionFile(song.c_str(), 0, 0, -1, -1), 0) << boxes.Last();
  }
  std::string file = ReadWholeFile(song);
  const size_t rows = file.find("FX PATCH DATA");
  ASSERT_NE(rows, std::string::npos);
  const size_t secondSlot = rows + 16 + 20 + 8;   // {kind, channel, slot, plug-in, instance}
  ASSERT_EQ(file[secondSlot], 1);
  file[secondSlot] = 3;
  ASSERT_TRUE(WriteWholeFile(song, file));
  ClearAllFxPatches();

  {
    MessageBoxCatcher boxes;
    SessionModified = false;
    ASSERT_EQ(OpenSessionFile(song.c_str(), 1), 0) << boxes.Last();
  }
  const FxPatchView v = FxPatchOf(kFxPrePatch, 4);
  EXPECT_EQ(std::vector<int>(v.plugIn, v.plugIn + 4), (std::vector<int>{0, 0, -1, -1}));
  EXPECT_EQ(std::vector<int>(v.instance, v.instance + 2), (std::vector<int>{100, 101}));
  EXPECT_EQ(FxPatchPlugInCount(kFxPrePatch, 4), 2);

  const size_t logged = LogOf("keep.dll").size();
  SessionModified = false;
  ASSERT_EQ(CloseSession(1, 1, 0), 0);
  const std::string closing = LogOf("keep.dll").substr(logged);
  EXPECT_NE(closing.find("destroy instance 100"), std::string::npos) << closing;
  EXPECT_NE(closing.find("destroy instance 101"), std::string::npos) << closing;
  EXPECT_EQ(FxActiveList[0], -1);
}

// An offline render runs the patches on the user-interface thread, so a
// plug-in's host request from its processing arrives in the middle of the
// patch run. An undo (which restores the patches, destroying the instances
// the run is calling) and a sound file added to the MultiTrack wait until
// the run has ended and are served then, with the words they were asked
// with: the plug-in processes the render to its end, and nothing is lost.
struct FxRenderTest : FxHostTest {
  void SetUp() override {
    FxHostTest::SetUp();
    rendertest::ResetRenderSession();
    // The runner tests' slots go without status blocks; a render's run start fills them.
    static TavixStatusBlock status[2][kWaveSlotCount];
    for (int s = 0; s < kWaveSlotCount; s++) {
      if (!WaveOutSlots[s].status) WaveOutSlots[s].status = &status[0][s];
      if (!WaveInSlots[s].status) WaveInSlots[s].status = &status[1][s];
    }
  }
};

TEST_F(FxRenderTest, RequestsChangingThePatchesOrTablesFromARendersProcessingWaitForItsEnd) {
  UndoTestSession session;
  StartUndoTestSession(&session, "fxrenderundo", 10);
  ASSERT_GE(rendertest::PlaceFile(0, session.wav[0], 0), 0);
  rendertest::RouteToOutput1(0, 320, 160);
  Prefs.waveOutId[0] = 0;   // a render opens no device; output 1 only needs one named
  // Then a sound file for track 2 at 2000, named by words the render's own
  // refreshes of the block overwrite before the run ends.
  ASSERT_EQ(session.wav[1].find(','), std::string::npos);
  ASSERT_EQ(Install({{"u.dll", "process 15:0,t92=" + session.wav[1] + ",w60=2000,300:1\n"}}, "u.dll\r\n"), 0);
  ASSERT_EQ(Add(kFxPostPatch, 30, 0), 100);   // its undo step takes the plug-in away again
  {
    rendertest::EngineBoxes boxes(kMbResultOk);
    EXPECT_EQ(RenderMultiTrackOffline(0, 1), 0);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts[0];
  }
  const std::string during = LogOf("u.dll");
  ASSERT_NE(during.find("process script done instance 100"), std::string::npos) << during;
  EXPECT_EQ(during.find("destroy instance 100"), std::string::npos) << during;
  EXPECT_EQ(FxPatchOf(kFxPostPatch, 30).plugIn[0], 0);
  EXPECT_EQ(EdlTables.mtCount[1], 0);
  // Back in the message loop, in the order asked: the undo (the patch is as
  // before the add), then the sound file.
  EXPECT_TRUE(PumpUntil([] { return EdlTables.mtCount[1] == 1; }));
  EXPECT_EQ(FxPatchOf(kFxPostPatch, 30).plugIn[0], -1);
  EXPECT_EQ(EdlTables.mt[1][0].start, 2000u);
  EXPECT_EQ(EdlTables.mtCount[0], 1);
  const std::string after = LogOf("u.dll");
  const size_t stop = after.find("stop instance 100"), destroy = after.find("destroy instance 100");
  ASSERT_NE(destroy, std::string::npos) << after;
  EXPECT_LT(stop, destroy) << after;
  EXPECT_EQ(FxActiveList[0], -1);
  EndUndoTestSession();
}

}  // namespace
