// Each menu setting changes what it governs: one row per setting (or per
// group of settings with one user), changed through its menu command sent
// to the program's main window procedure (its popup menus answered with the
// keyboard), and then the setting's user is made to work and shows the
// change: the strip order in the sound of a Build Mix (against an
// independent computation of the strip in both orders), the soft clipping,
// the dither, the solo mode, the file's bits and rate, a cursor click with
// snap-to-grid, the mouse wheel, an edit's undo state and a zero-crossing
// mark. A setting kept in two places (the menu writing one, its user
// reading the other) fails its row.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "editing/multitrack_view.h"
#include "editing/mt_zoom_and_marks.h"
#include "engine/build_mix.h"
#include "engine/engine_state.h"
#include "engine/run_setup.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "plugins/fx_patches.h"
#include "plugins/plugin_services.h"
#include "resources/resource_ids.h"
#include "session/edl_file_sections.h"
#include "session/edl_undo.h"
#include "session/region_table.h"
#include "session/session_format.h"
#include "shell/main_menu.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/view_windows.h"
#include "shell/shell_state.h"
#include "tests/support/expected_mix.h"
#include "tests/support/menu_items.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_test_setup.h"
#include "tests/support/wav_fixtures.h"
#include "tests/support/window_driver.h"

using namespace rendertest;

namespace {

constexpr uint32_t kBlock = 4096;
constexpr uint32_t kFrames = 10 * kBlock;

// The console's compressor and EQ of the rows below: 4:1 at -20 dB, 5 ms
// attack, 100 ms release; EQ in, band 3 +6 dB at 1 kHz over an octave.
const ReferenceCompressor kCompressor = {240, 768, 5, 100};
void SetCompressor(int track) {
  SetConsoleValue(track, kInCompOn, 1);
  SetConsoleValue(track, kInCompRatio, 3);
  SetConsoleValue(track, kInCompThreshold, 240);
  SetConsoleValue(track, kInCompAttack, 5);
  SetConsoleValue(track, kInCompRelease, 10);
  SetConsoleValue(track, kInCompGain, 320);
}
void SetEq(int track) {
  SetConsoleValue(track, kInEqInSw, 1);
  for (int gain = kInEq5Gain; gain <= kInEq1Gain; gain += 3) SetConsoleValue(track, gain, 30);
  SetConsoleValue(track, kInEq5Gain + 6, 42);
  SetConsoleValue(track, kInEq5Q + 6, 9);
  SetConsoleValue(track, kInEq5Freq + 6, 103);
}
void Eq(std::vector<AudioFrame>& v) {
  ReferenceEqSection band = ReferencePeakingSection(1000, 1.0, 6.0, 44100);
  RunReferenceSection(band, v);
}
void Compress(std::vector<AudioFrame>& v) { RunReferenceCompressor(kCompressor, v, EngineRunSizes.engineFrames, 44100); }
void Half(std::vector<AudioFrame>& v) {
  for (AudioFrame& f : v) {
    f.left /= 2;
    f.right /= 2;
  }
}

// Which of the named expected mixes the samples are, over the file's frames.
std::string WhichMix(const std::vector<int32_t>& got,
                     const std::vector<std::pair<std::string, std::vector<int32_t>>>& mixes, size_t samples) {
  std::string seen;
  for (const auto& m : mixes) {
    if (got.size() < samples || m.second.size() < samples) return "a file too short";
    size_t i = 0;
    while (i < samples && got[i] == m.second[i]) i++;
    if (i == samples) return m.first;
    seen += (seen.empty() ? "" : ", ") + m.first + " up to frame " + std::to_string(i / 2);
  }
  return "neither (" + seen + ")";
}

class MenuSettings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(LoadTestSkinForViews(), kStartupOk);
    // The MultiTrack's own window procedure, registered before the session
    // set-up registers a plain class of that name.
    WNDCLASSA mt = {};
    mt.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW | CS_BYTEALIGNCLIENT | CS_DBLCLKS;
    mt.lpfnWndProc = MultiTrackWndProc;
    mt.hInstance = GetModuleHandleA(nullptr);
    mt.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    mt.lpszClassName = "KELVARION_MULTITRACK";
    ASSERT_NE(RegisterClassA(&mt), 0);
    PrepareRenderProcess();
  }

  void SetUp() override {
    ResetRenderSession();
    folder_ = FreshScratchFolder("menusettings");
    lstrcpynA(Working.newSoundFileFolder, folder_.c_str(), MAX_PATH);
    lstrcpynA(Working.sessionFolder, folder_.c_str(), MAX_PATH);
    Prefs.waveOutId[0] = WaveOutIdOfPcm("out2");
    ASSERT_GE(Prefs.waveOutId[0], 1) << "the harness gives an ALSA file device out2";
    InitMenuChecks();
    MtView.rowHeight = 0;
    MtView.firstVisibleRow = 0;
    ASSERT_EQ(CreateMultiTrackWindow(), 0);
    SetWindowPos(MtSurfaces.window, HWND_TOP, 0, 0, 1000, 600, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    LayoutMultiTrackView(nullptr);
    ResetMtView();
  }
  void TearDown() override {
    EXPECT_TRUE(EngineIsIdle());
    DestroyMultiTrackWindow();
    Pump(2);
    Working.newSoundFileFolder[0] = Working.sessionFolder[0] = 0;
  }

  void Choose(UINT id) { menu_.Choose(id); }
  // A popup-menu command whose menu opens again after each choice: the
  // input (0 the first) is toggled, then the menu closed.
  void ChooseInputOfPopup(UINT id, int input) {
    std::vector<WPARAM> pick(input + 2, VK_DOWN);   // the title, then the inputs (the separator is skipped)
    pick.push_back(VK_RETURN);
    PopupMenuKeys keys({pick, {VK_ESCAPE}});
    Choose(id);
  }

  // Build Mix To New SoundFile(s) from its menu item, through its setup
  // window; the file's samples, and its bits and rate as "16 bits, 44100 Hz".
  std::vector<int32_t> BuildMix(std::string* format = nullptr) {
    const std::string path = folder_ + "Untitled_Mix.wav";
    DeleteFileA(path.c_str());
    {
      EngineBoxes boxes(kMbResultYes);
      WindowAnswerer ok("KELVARION_BUILDMIXSETUP", nullptr, VK_RETURN);
      MessageBoxCatcher others;
      Choose(IDM_BUILD_MIX_TO_FILES);
      EXPECT_EQ(ok.answered.load(), 1) << "the setup window did not show";
      for (const std::string& t : boxes.texts)
        if (t.find("File Already Exists!") != 0) ADD_FAILURE() << "Build Mix said: " << t;
    }
    WavContents mix;
    EXPECT_TRUE(ReadWav(path, &mix)) << path;
    if (format) {
      const std::string bytes = ReadFileBytes(path);
      const int bits = bytes.size() > 35 ? (uint8_t)bytes[34] | (uint8_t)bytes[35] << 8 : 0;
      *format = std::to_string(bits) + " bits, " + std::to_string(mix.rate) + " Hz";
    }
    return mix.samples;
  }

  // A press and release of the left button at a client point of the
  // MultiTrack window, the pointer there.
  void ClickMt(POINT p, UINT down = WM_LBUTTONDOWN) {
    POINT s = p;
    ClientToScreen(MtSurfaces.window, &s);
    SetCursorPos(s.x, s.y);
    SendMessageA(MtSurfaces.window, down, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  }

  MenuMainWindow menu_;   // the main window procedure with the program's menu
  std::string folder_;
};

}  // namespace

TEST_F(MenuSettings, EachSettingChangesWhatItsUserDoes) {
  const WavFixture square = SquareFile(kFrames, 6000), loud = SquareFile(kFrames, 30000);
  const WavFixture pattern = PatternFile(kFrames, 0), other = PatternFile(kFrames, 9);
  ASSERT_TRUE(WriteWavFile(folder_ + "square.wav", square));
  ASSERT_TRUE(WriteWavFile(folder_ + "loud.wav", loud));
  ASSERT_TRUE(WriteWavFile(folder_ + "pattern.wav", pattern));
  ASSERT_TRUE(WriteWavFile(folder_ + "other.wav", other));
  WavFixture quiet;   // level 1000 with quieter frames at 1100 and 1700
  quiet.frames = 20000;
  for (uint32_t i = 0; i < quiet.frames; i++) {
    const int16_t v = i == 1100 ? 3 : i == 1700 ? 4 : 1000;
    quiet.samples.push_back(v);
    quiet.samples.push_back(-v);
  }
  ASSERT_TRUE(WriteWavFile(folder_ + "quiet.wav", quiet));
  const size_t samples = 2 * (size_t)kFrames;
  char programFolder[MAX_PATH];
  std::memcpy(programFolder, Shell.programFolder, MAX_PATH);

  struct Row {
    const char* setting;
    std::function<void()> arrange;         // the session and console the user works on
    std::function<void()> change;          // through the menu
    std::function<std::string()> observe;  // what the setting's user does
    std::string before, after;
    std::function<void()> cleanUp = {};
  };
  const Row rows[] = {
      {"Eq / Dyn Signal Flow: \"Dyn Routed Before Eq\" for input 1: the strip's order in the sound",
       [&] {
         ASSERT_GE(PlaceFile(0, folder_ + "square.wav", 0), 0);
         RouteToOutput1(0, 320, 160);
         SetCompressor(0);
         SetEq(0);
       },
       [&] { ChooseInputOfPopup(IDM_MIXER_DYN_ROUTING, 0); },
       [&] {
         const std::vector<int32_t> got = BuildMix();
         return WhichMix(got,
                         {{"EQ, then dynamics", ExpectedMix({{&square, 0, 320, 160, [](std::vector<AudioFrame>& v) {
                              Eq(v);
                              Compress(v);
                            }}})},
                          {"dynamics, then EQ", ExpectedMix({{&square, 0, 320, 160, [](std::vector<AudioFrame>& v) {
                              Compress(v);
                              Eq(v);
                            }}})}},
                         samples);
       },
       "EQ, then dynamics", "dynamics, then EQ"},
      {"Eq / Dyn and Pre-Fx Patch Signal Flow: the session file keeps them, so closing asks to save",
       [&] { SessionModified = false; },   // as a save leaves it
       [&] {   // each of the three marks the session modified
         ChooseInputOfPopup(IDM_MIXER_DYN_ROUTING, 3);
         SessionModified = false;
         ChooseInputOfPopup(IDM_MIXER_PREFX_ROUTING, 3);
         if (!SessionModified) return;
         SessionModified = false;
         Choose(IDM_MIXER_RECORD_TAP_BEFORE_EQ);
       },
       [&] { return std::string(SessionModified ? "modified" : "unmodified"); },
       "unmodified", "modified"},
      {"Pre-Fx Patch Signal Flow: \"Pre-Fx Patch Routed Before Eq / Dyn\" for input 1: the Pre patch's place",
       [&] {
         ASSERT_GE(PlaceFile(0, folder_ + "square.wav", 0), 0);
         RouteToOutput1(0, 320, 160);
         SetCompressor(0);
         // The tests' own plug-in at half gain in track 1's Pre patch.
         const std::string native = folder_ + "Native_PlugIns\\";
         CreateDirectoryA(native.c_str(), nullptr);
         ASSERT_TRUE(CopyFileTo(TestBinFolder() + "fx_test_plugin.dll", native + "halfgain.dll"));
         ASSERT_TRUE(WriteWholeFile(native + "halfgain.cfg", "name Half Gain\ngain 1/2\n"));
         ASSERT_TRUE(WriteWholeFile(native + "KelvarionFx_Native.ini", "halfgain.dll\r\n"));
         lstrcpynA(Shell.programFolder, folder_.c_str(), MAX_PATH);
         ASSERT_EQ(LoadFxPlugIns(), 0);
         ASSERT_EQ(FxPlugInList.count, 1);
         ASSERT_GE(AddPreFxPlugIn(0, 0, 0), 0);
       },
       [&] { ChooseInputOfPopup(IDM_MIXER_PREFX_ROUTING, 0); },
       [&] {
         const std::vector<int32_t> got = BuildMix();
         return WhichMix(got,
                         {{"dynamics, then the Pre patch", ExpectedMix({{&square, 0, 320, 160, [](std::vector<AudioFrame>& v) {
                              Compress(v);
                              Half(v);
                            }}})},
                          {"the Pre patch, then dynamics", ExpectedMix({{&square, 0, 320, 160, [](std::vector<AudioFrame>& v) {
                              Half(v);
                              Compress(v);
                            }}})}},
                         samples);
       },
       "dynamics, then the Pre patch", "the Pre patch, then dynamics",
       [&] {
         ClearAllFxPatches();
         UnloadFxPlugIns();
         std::memcpy(Shell.programFolder, programFolder, MAX_PATH);
       }},
      {"MultiTrack Soft-Clipping: an over-range mix",
       [&] {
         ASSERT_GE(PlaceFile(0, folder_ + "loud.wav", 0), 0);
         RouteToOutput1(0, 360, 160);   // +10 dB
       },
       [&] { Choose(IDM_MT_SOFT_CLIPPING); },
       [&] {
         std::vector<int32_t> held = ExpectedMix({{&loud, 0, 360, 160, {}}}), wrapped = held;
         for (int32_t& v : held) v = std::max(-32767, std::min(32767, v));
         for (int32_t& v : wrapped) v = (int16_t)(uint16_t)(uint32_t)v;
         return WhichMix(BuildMix(), {{"held at +-32767", held}, {"wrapped", wrapped}}, samples);
       },
       "held at +-32767", "wrapped"},
      {"Dither: On - Type 1",
       [&] {
         ASSERT_GE(PlaceFile(0, folder_ + "pattern.wav", 0), 0);
         RouteToOutput1(0, 320, 160);
       },
       [&] { Choose(IDM_DITHER_TYPE1); },
       [&] {
         const std::vector<int32_t> got = BuildMix();
         return WhichMix(got, {{"the undithered mix", ExpectedMix({{&pattern, 0, 320, 160, {}}})}}, samples) ==
                        "the undithered mix"
                    ? "undithered"
                    : "dithered";
       },
       "undithered", "dithered"},
      {"Solo Mode: \"Solo Bus - Pre Fader\" with track 1 soloed",
       [&] {
         ASSERT_GE(PlaceFile(0, folder_ + "pattern.wav", 0), 0);
         ASSERT_GE(PlaceFile(1, folder_ + "other.wav", 0), 0);
         RouteToOutput1(0, 320, 160);
         RouteToOutput1(1, 320, 160);
         SetConsoleValue(0, kInSolo, 1);
         RecomputeMixerSolos();
       },
       [&] { Choose(IDM_SOLO_BUS_PRE); },
       [&] {
         return WhichMix(BuildMix(),
                         {{"track 1 alone", ExpectedMix({{&pattern, 0, 320, 160, {}}})},
                          {"both tracks", ExpectedMix({{&pattern, 0, 320, 160, {}}, {&other, 0, 320, 160, {}}})}},
                         samples);
       },
       "track 1 alone", "both tracks",
       [&] { Choose(IDM_SOLO_IN_PLACE); }},
      {"Resolution: 24 Bits: the Build Mix file",
       [&] {
         ASSERT_GE(PlaceFile(0, folder_ + "pattern.wav", 0), 0);
         RouteToOutput1(0, 320, 160);
       },
       [&] { Choose(IDM_BITS_24); },
       [&] {
         std::string format;
         BuildMix(&format);
         return format;
       },
       "16 bits, 44100 Hz", "24 bits, 44100 Hz"},
      {"SampleRate: 48000: the Build Mix file",
       [&] {
         ASSERT_GE(PlaceFile(0, folder_ + "pattern.wav", 0), 0);
         RouteToOutput1(0, 320, 160);
       },
       [&] { Choose(IDM_RATE_48000); },
       [&] {
         std::string format;
         BuildMix(&format);
         return format;
       },
       "16 bits, 44100 Hz", "16 bits, 48000 Hz"},
      {"Snap-To-Grid: a click in the ruler (time grid of 1 s)",
       [&] {},
       [&] { Choose(IDM_SNAP_TO_GRID); },
       [&] {
         const POINT p = {MtView.timeAreaX + 100, MtView.rulerTop + 10};
         ClickMt(p);   // the first click of an unfocused view only focuses it
         ClickMt(p);
         const std::string at = std::to_string(MtCursor);
         ClickMt({MtView.timeAreaX + 300, MtView.rulerTop + 10});   // somewhere else for the next look
         return at;
       },
       std::to_string(100 * 4096), std::to_string(9 * 44100)},
      {"MouseWheel: \"HotTrack Inc / Dec\" (a notch towards the user)",
       [&] {},
       [&] { Choose(IDM_WHEEL_HOTTRACK); },
       [&] {
         const uint32_t zoom = MtView.samplesPerPixel;
         const int row = HotTrackRow;
         SendMessageA(MtSurfaces.window, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(SHORT)-WHEEL_DELTA), 0);
         const std::string seen = "zoom x" + std::to_string(MtView.samplesPerPixel / zoom) + ", HotTrack +" +
                                  std::to_string(HotTrackRow - row);
         SetMtZoom(zoom);
         SetMtHotTrackRow(row, 1);
         return seen;
       },
       "zoom x2, HotTrack +0", "zoom x1, HotTrack +1"},
      {"Auto EDL Undo: a split from the MultiTrack menu",
       [&] {
         ASSERT_GE(PlaceFile(0, folder_ + "pattern.wav", 0), 0);
         MtCursor = MtPendingCursor = kFrames / 2;
       },
       [&] { Choose(IDM_AUTO_EDL_UNDO); },
       [&] {
         ResetEdlUndoHistory();
         Choose(IDM_MT_SPLIT_KEEP);
         return GetMenuState(Shell.mainMenu, IDM_EDL_UNDO, MF_BYCOMMAND) & MF_GRAYED ? "Undo EDL greyed"
                                                                                     : "Undo EDL available";
       },
       "Undo EDL greyed", "Undo EDL available",
       [&] { ResetEdlUndoHistory(); }},
      {"Auto Zero Cross: mark-in at the cursor (key B)",
       [&] {
         int region = -1;
         MessageBoxCatcher boxes;
         ASSERT_EQ(AddRegion((folder_ + "quiet.wav").c_str(), "Z", 1000, 20000, -1, &region), 0) << boxes.Last();
         ASSERT_EQ(InsertMtEntry(-1, 0, 5000, region, 0, 0, 0, 0, 0, -1, -1, -1, 1), 0);
       },
       [&] { Choose(IDM_AUTO_ZERO_CROSS); },
       [&] {
         MtCursor = MtPendingCursor = 5300;
         SendMessageA(MtSurfaces.window, WM_KEYDOWN, 'B', 0);
         return std::to_string(MtMarkedArea.markIn);
       },
       "5300", "5100"},
  };

  for (const Row& r : rows) {
    SCOPED_TRACE(r.setting);
    ResetRenderSession();
    CopyPreferencesToWorking();   // every setting back at its default
    TakeSessionFormat(44100, 16, 0);
    lstrcpynA(Working.newSoundFileFolder, folder_.c_str(), MAX_PATH);
    lstrcpynA(Working.sessionFolder, folder_.c_str(), MAX_PATH);
    Prefs.waveOutId[0] = WaveOutIdOfPcm("out2");
    InitMenuChecks();
    ResetMtView();
    r.arrange();
    if (HasFatalFailure()) return;
    EXPECT_EQ(r.observe(), r.before) << "before the menu command";
    r.change();
    EXPECT_EQ(r.observe(), r.after) << "after the menu command";
    if (r.cleanUp) r.cleanUp();
  }
}
