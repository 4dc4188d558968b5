// The SoundFile view in its real window, driven by mouse and key messages:
// a stereo 24-bit file drawn zoomed out (from its PeakData) and zoomed in
// (single samples) with a marked area set by a ruler drag, saved as
// screenshots; play of the marked area, its loop and play from the cursor
// through Wine's wave device into the ALSA file device, on the program's own
// worker threads; a file cut short during play; Regions from the marks;
// pencil edits checked against the file and its PeakData byte for byte.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <map>
#include <vector>
#include "editing/editing_services.h"
#include "editing/soundfile_view.h"
#include "editing/soundfile_meters.h"
#include "engine/channel_meters.h"
#include "engine/rate_helpers.h"
#include "editing/mt_drag_drop.h"
#include "session/time_base.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/record_files.h"
#include "engine/engine_stop.h"
#include "engine/multitrack_play.h"
#include "engine/soundfile_play.h"
#include "engine/wave_device_calls.h"
#include "engine/wave_devices.h"
#include "session/edl_tables.h"
#include "session/recent_lists.h"
#include "session/region_table.h"
#include "session/regions_view.h"
#include "session/session_records.h"
#include "session/library_view.h"
#include "session/session_services.h"
#include "session/sound_file_table.h"
#include "session/tempo_map.h"
#include "tests/support/window_driver.h"
#include "session/time_displays.h"
#include "session/views_and_buffers.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/critical_sections.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"
#include "shell/worker_threads.h"
#include "tests/support/screenshots.h"
#include "tests/support/expected_mix.h"
#include "tests/support/context_help_pointer.h"
#include "tests/support/engine_test_window.h"
#include "tests/support/message_pump.h"
#include "tests/support/paced_wave_input.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"
#include "tests/support/render_session.h"


namespace {



HWND View() { return Views.soundFile; }

// Keys held for the messages that follow (the view reads them with GetKeyState).
void HoldKeys(bool shift, bool ctrl) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  keys[VK_CONTROL] = ctrl ? 0x80 : 0;
  SetKeyboardState(keys);
}
void Key(WORD vk, bool shift = false, bool ctrl = false) {
  HoldKeys(shift, ctrl);
  SendMessageA(View(), WM_KEYDOWN, vk, 1);
  SendMessageA(View(), WM_KEYUP, vk, 1 | (3u << 30));
  HoldKeys(false, false);
}
LPARAM At(int x, int y) { return MAKELPARAM(x, y); }
void Press(int x, int y, bool shift = false) {
  HoldKeys(shift, false);
  SendMessageA(View(), WM_LBUTTONDOWN, MK_LBUTTON | (shift ? MK_SHIFT : 0), At(x, y));
  HoldKeys(false, false);
}
void Move(int x, int y) { SendMessageA(View(), WM_MOUSEMOVE, MK_LBUTTON, At(x, y)); }
void Release(int x, int y) { SendMessageA(View(), WM_LBUTTONUP, 0, At(x, y)); }

// A left drag in the ruler band from x0 to x1: marks the frames between.
void DragInRuler(int x0, int x1) {
  const int y = SoundFileGeometry.clientBottom - 5;
  Press(x0, y);
  Move(x0 + 1, y);
  Move(x1, y);
  Release(x1, y);
}

// The window's client as a 24-bit BMP file (what the screen shows of it).
constexpr uint32_t kFrames = 200000;

// Stereo 24-bit (packed) samples: a sine on the left, a slower saw on the right.
std::vector<int32_t> StereoSamples() {
  std::vector<int32_t> s(kFrames * 2);
  for (uint32_t i = 0; i < kFrames; i++) {
    s[2 * i] = (int32_t)std::lround(std::sin(i * 2 * 3.14159265358979 / 5000.0) * 0x600000);
    s[2 * i + 1] = (int32_t)((int64_t)(i % 20000) * 0xA00000 / 20000) - 0x500000;
  }
  return s;
}

// Device bytes of frames [begin, end) of the fixture: 24-bit values in 32-bit containers.
std::string DeviceBytes(const std::vector<int32_t>& s, uint32_t begin, uint32_t end) {
  std::string out;
  for (uint32_t i = begin * 2; i < end * 2; i++) {
    uint32_t v = (uint32_t)s[i] << 8;
    for (int k = 0; k < 4; k++) out.push_back((char)(v >> (8 * k)));
  }
  return out;
}

COLORREF ScreenPixel(HWND w, int x, int y) {
  HDC dc = GetDC(w);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(w, dc);
  return c;
}
// A skin image's pixel, from a copy taken at its first look: a bitmap can be
// selected into one device context at a time, and during a run the play
// display's thread draws the meters from the same images.
COLORREF SkinPixel(int index, int x, int y) {
  static std::map<int, std::vector<COLORREF>> copies;
  const int w = Skin(index).width, h = Skin(index).height;
  std::vector<COLORREF>& copy = copies[index];
  if (copy.empty()) {
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, Skin(index).handle);
    for (int row = 0; row < h; row++)
      for (int column = 0; column < w; column++) copy.push_back(GetPixel(mem, column, row));
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  return x >= 0 && y >= 0 && x < w && y < h && copy.size() == size_t(w) * h ? copy[size_t(y) * w + x] : CLR_INVALID;
}
// Whether the play display shows a position of the run under way at or past
// p: until its first step it still shows where the last run ended, which a
// window of two seconds past p leaves out.
bool PlayedInThisRun(uint32_t p) {
  const uint32_t at = SoundFileTimes.playPosition;
  return at >= p && at < p + 2 * 44100;
}
// Top of the meter panel at the foot of the meter column.
int MeterPanelTop() { return SoundFileGeometry.clientBottom - Skin(SkinIndex("Audio_SF_Btn_Bar_X")).height; }
uint32_t Magnitude(int32_t v) { return v < 0 ? 0u - (uint32_t)v : (uint32_t)v; }

class SoundFileViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    HINSTANCE inst = GetModuleHandleA(nullptr);
    // The view's own window procedure, whatever class an earlier test file registered.
    UnregisterClassA("KELVARION_SOUNDFILE", inst);
    WNDCLASSA sf = {};
    sf.style = CS_DBLCLKS;
    sf.lpfnWndProc = SoundFileWndProc;
    sf.hInstance = inst;
    sf.lpszClassName = "KELVARION_SOUNDFILE";
    sf.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassA(&sf);
    WNDCLASSA main = {};
    main.lpfnWndProc = TestMainProc;
    main.hInstance = inst;
    main.lpszClassName = "SOUNDFILE_TEST_MAIN";
    RegisterClassA(&main);
    Shell.mainWindow = CreateWindowA("SOUNDFILE_TEST_MAIN", "test", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, inst, nullptr);
    PrepareSessionProcess();
    ResetSessionTables();
    ASSERT_EQ(CreateWorkerThreads(), 0);
    PrimeWorkerThreads();
    ASSERT_EQ(AllocAudioWorkBuffers(), 0);
    // The program's own skin when the build made its library.
    skinLoaded = LoadSkinBitmaps("") == kStartupOk;
    if (skinLoaded)   // the copies, before any run draws from the images
      for (const char* name : {"Mixer_Z_Meter", "Audio_SF_Btn_Bar_X", "Audio_SF_Btn_Bar_Y"}) SkinPixel(SkinIndex(name), 0, 0);
    CreatePensAndColours();
    if (skinLoaded) CreateSkinPatternBrushes();
    ASSERT_EQ(CreateSoundFileWindow(), 0);
    SetWindowPos(View(), HWND_TOP, 0, 0, 1000, 420, SWP_SHOWWINDOW);
    LayoutSoundFileWindow(nullptr);
    folder = FreshScratchFolder("soundfile-view");
    // The undo files of an untitled session go to its folder: this one.
    snprintf(Working.sessionFolder, sizeof Working.sessionFolder, "%s", folder.c_str());
    samples = StereoSamples();
    WavFixture f;
    f.formatCode = 7;
    f.frames = kFrames;
    f.samples = samples;
    path = folder + "stereo24.wav";
    ASSERT_TRUE(WriteWavFile(path, f));
  }
  static void TearDownTestSuite() {
    CloseSoundFile(0);
    DestroySoundFileWindow();
    UnregisterClassA("KELVARION_SOUNDFILE", GetModuleHandleA(nullptr));
    WNDCLASSA plain = {};
    plain.lpfnWndProc = DefWindowProcA;
    plain.hInstance = GetModuleHandleA(nullptr);
    plain.lpszClassName = "KELVARION_SOUNDFILE";
    plain.cbWndExtra = 8;
    RegisterClassA(&plain);
    StopWorkerThreads();
    FreeSessionTables();
  }
  void SetUp() override {
    WaveCalls = kWinmmWaveCalls;
    WaveCalls.messageBox = RecordBox;
    EngineMessageBox = RecordBox;
    Boxes.clear();
    Prefs.asioDriver = Prefs.tavixDriver = Prefs.hiPerformanceDriver = Prefs.wdm24BitMode = 0;
    for (int s = 0; s < 8; s++) {
      Prefs.waveOutId[s] = -1;
      ring[s].assign(2 * 1024 * 1024, 0);
      SetWaveSlotRing(false, s, ring[s].data(), (uint32_t)ring[s].size());
    }
    // Buffers long enough that a busy machine cannot starve the device.
    Prefs.outputBufferSize = 8192;
    Prefs.outputPreloadCount = 6;
    ASSERT_EQ(OpenSoundFile(path.c_str(), 0, 1), 0) << (Boxes.empty() ? "" : Boxes[0]);
    ActivateView(View());
    SetFocus(View());
    Pump(20);
  }
  void TearDown() override {
    rendertest::StopLeftoverRun();
    EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
    EXPECT_EQ(WaveRun.engineRunningCount.load(), 0);
    WaveCalls = kWinmmWaveCalls;
    EngineMessageBox = ShowMessageBox;
  }
  static bool skinLoaded;
  static std::string folder, path;
  static std::vector<int32_t> samples;
  std::vector<uint8_t> ring[8];
};
bool SoundFileViewTest::skinLoaded = false;
std::string SoundFileViewTest::folder, SoundFileViewTest::path;
std::vector<int32_t> SoundFileViewTest::samples;

}  // namespace

TEST_F(SoundFileViewTest, ZoomsAndMarksDrawTheWaveformFromPeakDataAndFromSamples) {
  SoundFileViewState& v = SoundFileView;
  // Opened zoomed to fit: the smallest power of two that shows the whole file.
  const int width = SoundFileGeometry.wave.right - SoundFileGeometry.wave.left;
  uint32_t fit = 1;
  while (fit < kFrames / (uint32_t)width) fit *= 2;
  EXPECT_EQ(v.samplesPerPixel, fit);
  EXPECT_EQ(v.pixelsPerSample, 0);
  EXPECT_EQ(v.length, kFrames);

  // A ruler drag marks the frames under the mouse.
  const int x0 = SoundFileGeometry.wave.left + 200, x1 = SoundFileGeometry.wave.left + 420;
  DragInRuler(x0, x1);
  EXPECT_EQ(v.markBegin, (uint32_t)SoundFileXToFrame(x0));
  EXPECT_EQ(v.markEnd, (uint32_t)SoundFileXToFrame(x1));
  EXPECT_EQ(v.markBegin, 200 * fit);
  EXPECT_EQ(v.markEnd, 420 * fit);
  InvalidateRect(View(), nullptr, FALSE);
  UpdateWindow(View());
  ScreenCapture shot = CaptureClient(View());
  SaveCaptureAsBmp(shot, folder + "zoomed-out.bmp");
  SaveScreenshot("soundfile_zoomed_out");
  // The marked area is inverted: the background just inside differs from just outside.
  const int y = SoundFileGeometry.wave.top + 3;
  EXPECT_NE(shot.At(x0 + 5, y), shot.At(x0 - 5, y));

  // Zoomed in to single samples around the begin mark.
  Key(VK_HOME);
  Key(VK_LEFT, false, true);   // Ctrl+Left: the cursor to the begin mark
  EXPECT_EQ(v.cursor, v.markBegin);
  Key(VK_NUMPAD1);             // 1 sample per pixel
  EXPECT_EQ(v.samplesPerPixel, 1u);
  Key(VK_ADD);
  Key(VK_ADD);                 // 8, then 16 pixels per sample
  EXPECT_EQ(v.pixelsPerSample, 16);
  Key(VK_ADD);
  Key(VK_ADD);
  Key(VK_ADD);
  EXPECT_EQ(v.pixelsPerSample, 128);
  Key(VK_ADD);                 // refused at 128
  EXPECT_EQ(v.pixelsPerSample, 128);
  Key(VK_SUBTRACT);
  Key(VK_SUBTRACT);
  Key(VK_SUBTRACT);
  EXPECT_EQ(v.pixelsPerSample, 16);
  // The cursor is centred: the begin mark sits in the middle, the area right of it is inverted.
  EXPECT_EQ((uint32_t)v.viewStart, v.markBegin - (uint32_t)(width / 2 / 16));
  InvalidateRect(View(), nullptr, FALSE);
  UpdateWindow(View());
  shot = CaptureClient(View());
  SaveCaptureAsBmp(shot, folder + "zoomed-in.bmp");
  SaveScreenshot("soundfile_zoomed_in");
  const int xm = SoundFileFrameToX(v.markBegin);
  EXPECT_NE(shot.At(xm + 6, y), shot.At(xm - 6, y));
  // Zoomed out past 1 sample per pixel again, and to fit with the key pad's Ctrl+minus.
  Key(VK_SUBTRACT);
  EXPECT_EQ(v.pixelsPerSample, 8);
  Key(VK_SUBTRACT);
  EXPECT_EQ(v.pixelsPerSample, 0);
  Key(VK_SUBTRACT);
  EXPECT_EQ(v.samplesPerPixel, 2u);
  Key(VK_SUBTRACT, false, true);
  EXPECT_EQ(v.samplesPerPixel, fit);
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  printf("screenshots in %s\n", folder.c_str());
}

TEST_F(SoundFileViewTest, MarkedAreaPlaysExactlyItsFramesAndTheCursorFollows) {
  SoundFileViewState& v = SoundFileView;
  DragInRuler(SoundFileGeometry.wave.left + 100, SoundFileGeometry.wave.left + 190);
  const uint32_t begin = v.markBegin, end = v.markEnd;
  ASSERT_LT(begin, end);
  // The cursor outside the area: play starts at the begin mark.
  Key(VK_END);
  uint32_t furthest = 0;
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out3");
  ASSERT_GE(Prefs.waveOutId[0], 1);
  DeleteFileA(AudioFilePath("out3.raw").c_str());
  Key(VK_SPACE, true, false);
  ASSERT_EQ(CurrentEngineState.load(), kEngineSfPlayMarked) << (Boxes.empty() ? "" : Boxes[0]);
  EXPECT_TRUE(PumpUntil([&] {
    furthest = std::max<uint32_t>(furthest, SoundFileTimes.playPosition);
    return CurrentEngineState.load() == kEngineIdle;
  }, 30000));
  Pump(300);
  const std::string played = ReadWholeFile(AudioFilePath("out3.raw"));
  const std::string want = DeviceBytes(samples, begin, end);
  ExpectDeviceFileHolds(played, want, 8, want.size());   // the marked frames, then silence only
  // The play display followed the run to the end mark.
  EXPECT_GT(furthest, begin);
  EXPECT_LE(furthest, end);
  // The cursor went with the run and stays where the play display last had it.
  EXPECT_GT(v.cursor, begin);
  EXPECT_LE(v.cursor, end);
  EXPECT_EQ(v.playStart, begin);
  // Shift+T puts the cursor where the play display last was.
  Key('T', true, false);
  EXPECT_EQ(v.cursor, v.lastPlayPosition);
  EXPECT_GT(v.cursor, begin);
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

// Play from a clicked cursor runs to the file's end, zoomed in so that the
// view pages on as the play goes: every frame from the cursor on reaches the
// device, in order, and the run ends by itself with no message; the next
// play from the same click follows the play as the first did.
TEST_F(SoundFileViewTest, PlayFromTheCursorPlaysTheRestOfTheFile) {
  SoundFileViewState& v = SoundFileView;
  const SoundFileGeometryRecord& g = SoundFileGeometry;
  Key(VK_NUMPAD4);   // 64 samples per pixel
  Key(VK_HOME);
  Press(g.wave.right - 60, g.wave.top + 30);
  Release(g.wave.right - 60, g.wave.top + 30);
  const uint32_t start = v.cursor;
  ASSERT_GT(start, 0u);
  ASSERT_LT(start, kFrames / 2);
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out3");
  ASSERT_GE(Prefs.waveOutId[0], 1);
  DeleteFileA(AudioFilePath("out3.raw").c_str());
  Key(VK_SPACE);
  ASSERT_EQ(CurrentEngineState.load(), kEngineSfPlay) << (Boxes.empty() ? "" : Boxes[0]);
  EXPECT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 60000));
  Pump(300);
  const std::string played = ReadWholeFile(AudioFilePath("out3.raw"));
  const std::string want = DeviceBytes(samples, start, kFrames);
  ExpectDeviceFileHolds(played, want, 8, want.size());
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  // The next play from the same click pages on with the play as the first did.
  Key(VK_HOME);
  Press(g.wave.right - 60, g.wave.top + 30);
  Release(g.wave.right - 60, g.wave.top + 30);
  ASSERT_EQ(v.cursor, start);
  Key(VK_SPACE);
  ASSERT_EQ(CurrentEngineState.load(), kEngineSfPlay) << (Boxes.empty() ? "" : Boxes[0]);
  // Until the play display's first step the readout still holds the last run's end.
  EXPECT_TRUE(PumpUntil([&] { return PlayedInThisRun(start + 8000) || CurrentEngineState.load() == kEngineIdle; }, 30000));
  PumpUntil([&] {
    return (v.cursor > start + 4000 && v.viewStart > (int32_t)start) || CurrentEngineState.load() == kEngineIdle;
  }, 30000);
  EXPECT_GT(v.cursor, start + 4000);
  EXPECT_GT(v.viewStart, (int32_t)start) << "the view pages on with the play";
  Key(VK_SPACE);
  EXPECT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 30000));
}

// Play from the cursor carries the view's own cursor: the view pages on with
// it, B marks the frame being played and the end mark follows the play until
// E, a zoom recentres on the play position, and after the run the cursor
// stands where the play left it.
TEST_F(SoundFileViewTest, PlayFromTheCursorCarriesTheCursorAndBMarksWhatPlays) {
  SoundFileViewState& v = SoundFileView;
  const SoundFileGeometryRecord& g = SoundFileGeometry;
  Key(VK_NUMPAD4);   // 64 samples per pixel: the file is some pages long
  Key(VK_HOME);
  ASSERT_EQ(v.viewStart, 0);
  // Play from near the right edge: the page turns soon after the start.
  Press(g.wave.right - 60, g.wave.top + 30);
  Release(g.wave.right - 60, g.wave.top + 30);
  const uint32_t start = v.cursor;
  ASSERT_GT(start, 50000u);
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out3");
  ASSERT_GE(Prefs.waveOutId[0], 1);
  Key(VK_SPACE);
  ASSERT_EQ(CurrentEngineState.load(), kEngineSfPlay) << (Boxes.empty() ? "" : Boxes[0]);
  auto playedTo = [&](uint32_t p) {
    return PumpUntil([&] { return PlayedInThisRun(p) || CurrentEngineState.load() == kEngineIdle; }, 30000) &&
           CurrentEngineState.load() == kEngineSfPlay;
  };
  ASSERT_TRUE(playedTo(start + 8000));
  // The display thread's follower moves the cursor and the view: wait for it.
  PumpUntil([&] {
    return (v.cursor > start + 4000 && v.viewStart > (int32_t)start) || CurrentEngineState.load() == kEngineIdle;
  }, 30000);
  EXPECT_GT(v.cursor, start + 4000);
  EXPECT_GT(v.viewStart, (int32_t)start) << "the view pages on with the play";
  Key('B');
  const uint32_t begin = v.markBegin;
  EXPECT_GT(begin, start + 4000);
  EXPECT_EQ(v.markDrag, 2);
  ASSERT_TRUE(playedTo(begin + 8000));
  PumpUntil([&] { return v.markEnd > begin + 4000 || CurrentEngineState.load() == kEngineIdle; }, 30000);
  EXPECT_GT(v.markEnd, begin + 4000) << "the end mark follows the play";
  Key('E');
  const uint32_t end = v.markEnd;
  EXPECT_GT(end, begin + 4000);
  EXPECT_EQ(v.markDrag, 0);
  Key(VK_SUBTRACT);   // 128 samples per pixel, centred on the play position
  EXPECT_EQ(v.samplesPerPixel, 128u);
  const int x = SoundFileFrameToX(v.cursor);
  EXPECT_TRUE(x >= g.wave.left + (g.wave.right - g.wave.left) / 2 - 40 && x <= g.wave.right) << x;
  Key(VK_SPACE);
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 30000));
  Pump(50);
  EXPECT_EQ(v.markBegin, begin);
  EXPECT_EQ(v.markEnd, end) << "E ended the follow";
  EXPECT_GT(v.cursor, end);
  EXPECT_EQ(v.playStart, start);
  EXPECT_EQ(v.drawnX, SoundFileFrameToX(v.cursor));
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

// In fixed-position scroll mode the play cursor stands still (drawn as a
// line and a triangle in the ruler band) while the view start and the
// cursor move on together; the stop brings back the time ruler and the line.
TEST_F(SoundFileViewTest, FixedPositionScrollRunsTheWaveformUnderAStillPlayCursor) {
  SoundFileViewState& v = SoundFileView;
  const SoundFileGeometryRecord& g = SoundFileGeometry;
  ASSERT_EQ(v.samplesPerPixel, 256u);   // fitted
  const int x = g.wave.left + 400;
  Press(x, g.wave.top + 30);
  Release(x, g.wave.top + 30);
  ASSERT_EQ(v.cursor, 400u * 256);
  ToggleSoundFileFixedScroll();
  ASSERT_TRUE(Working.soundFileFixedScroll);
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out3");
  Key(VK_SPACE);
  ASSERT_EQ(CurrentEngineState.load(), kEngineSfPlay) << (Boxes.empty() ? "" : Boxes[0]);
  ASSERT_TRUE(PumpUntil([] { return SoundFileTimes.playPosition >= 400u * 256 + 12000 || CurrentEngineState.load() == kEngineIdle; }, 30000));
  ASSERT_EQ(CurrentEngineState.load(), kEngineSfPlay);
  EnterCriticalSection(&MtDrawLock);
  const int32_t viewStart = v.viewStart;
  const uint32_t cursor = v.cursor;
  const int cursorX = SoundFileFrameToX(v.cursor);
  LeaveCriticalSection(&MtDrawLock);
  EXPECT_GE(viewStart, 8000);
  EXPECT_EQ(cursor - (uint32_t)viewStart, 400u * 256) << "the cursor moves with the view start";
  EXPECT_EQ(cursorX, x);
  const int y = g.rulerTop;
  const COLORREF line = ScreenPixel(View(), x, y + 5), fill = ScreenPixel(View(), x + 12, y + 2);
  EXPECT_NE(line, fill);
  EXPECT_EQ(ScreenPixel(View(), x - 2, y + 2), line) << "the triangle under the separator";
  EXPECT_EQ(ScreenPixel(View(), x + 2, y + 2), line);
  EXPECT_EQ(ScreenPixel(View(), x + 6, y + 6), line);
  EXPECT_EQ(ScreenPixel(View(), x + 4, y + 2), fill);
  Key(VK_SPACE);
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
  Pump(50);
  ToggleSoundFileFixedScroll();
  EXPECT_FALSE(Working.soundFileFixedScroll);
  EXPECT_GE(v.viewStart, viewStart);
  EXPECT_EQ(v.drawnX, SoundFileFrameToX(v.cursor));
  EXPECT_EQ(ScreenPixel(View(), v.drawnX, y + 2), line) << "the cursor line again";
  EXPECT_EQ(ScreenPixel(View(), v.drawnX + 2, y + 2), fill) << "the time ruler again";
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

// With a recording armed by the record switch the transport keys are the
// recording's: Space does not play the file, Enter records into the view's
// record file and Space stops the take; Backspace then asks for a ReTake (to
// the last record start, with Shift to the cursor, with Ctrl all of it).
TEST_F(SoundFileViewTest, TransportKeysWithTheRecordSwitchArmedRunTheRecording) {
  SoundFileGeometryRecord& g = SoundFileGeometry;
  std::snprintf(SoundFileRecordName, sizeof SoundFileRecordName, "%sTake.wav", folder.c_str());
  SoundFileRecordRate = 44100;
  SoundFileRecordBits = 16;
  Prefs.retakeAllDisabled = 0;
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out3");   // what play from the cursor would use
  ASSERT_GE(Prefs.waveOutId[0], 1);
  Prefs.waveInId[0] = 0;
  Prefs.inputBufferSize = 1024;
  std::vector<uint8_t> inRing(256 * 1024, 0);
  SetWaveSlotRing(true, 0, inRing.data(), (uint32_t)inRing.size());
  WavFixture signal;
  signal.frames = 20000;
  for (uint32_t i = 0; i < 2 * signal.frames; i++) signal.samples.push_back((int32_t)(i * 37 % 20000) - 10000);
  pacedinput::InstallFreeRunning(&signal, 4096);
  const int sx = g.barLeft + 705, sy = g.barTop + 10;
  Press(sx, sy);
  Release(sx, sy);
  ASSERT_TRUE(RecordingInSoundFileView());
  Key(VK_SPACE);
  Pump(50);
  EXPECT_EQ(CurrentEngineState.load(), kEngineIdle) << "no play of the file while a recording is armed";
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  Key(VK_RETURN);
  EXPECT_EQ(CurrentEngineState.load(), kEngineRecord) << (Boxes.empty() ? "" : Boxes[0]);
  if (CurrentEngineState.load() == kEngineRecord) {
    EXPECT_TRUE(PumpUntil([&] { return pacedinput::FedFrames() > signal.frames; }, 30000));
    Key(VK_SPACE);
    EXPECT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
  }
  struct Ask { bool shift, ctrl; const char* text; };
  const Ask asks[] = {
      {false, false, "ReTake To Last Record Start Position!"},
      {true, false, "ReTake To Current SF Cursor Position!"},
      {false, true, "ReTake All... (This Erases The Entire File Contents)!"},
  };
  for (const Ask& a : asks) {
    MessageBoxCatcher catcher(IDCANCEL);
    Key(VK_BACK, a.shift, a.ctrl);
    EXPECT_EQ(catcher.Last().substr(0, strlen(a.text)), a.text) << a.shift << a.ctrl;
  }
  Press(sx, sy);   // disarmed again
  Release(sx, sy);
  EXPECT_FALSE(RecordingInSoundFileView());
  pacedinput::Remove();
  WaveCalls.messageBox = RecordBox;
  SetWaveSlotRing(true, 0, nullptr, 0);
  SoundFileRecordName[0] = 0;
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

TEST_F(SoundFileViewTest, LoopPlayRepeatsTheMarkedFramesUntilStopped) {
  SoundFileViewState& v = SoundFileView;
  // An area shorter than one feeder chunk: the loop rewinds inside a chunk.
  Key(VK_NUMPAD4);   // 64 samples per pixel
  Key(VK_HOME);
  DragInRuler(SoundFileGeometry.wave.left + 10, SoundFileGeometry.wave.left + 150);
  const uint32_t begin = v.markBegin, end = v.markEnd;
  ASSERT_LT(end - begin, (uint32_t)kSfFeedChunkFrames);
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out3");
  DeleteFileA(AudioFilePath("out3.raw").c_str());
  Working.meterPeakHold = 2;
  Key(VK_SPACE, false, true);
  ASSERT_EQ(CurrentEngineState.load(), kEngineSfLoopMarked) << (Boxes.empty() ? "" : Boxes[0]);
  const WaveDeviceSlot& out = WaveOutSlots[0];
  const uint32_t loopBytes = (end - begin) * 8;
  // The meter records follow the looped frames: one per 1024 frames from the
  // begin mark, each the largest magnitude of its frames, falling at most by
  // the run's fall-off step.
  ASSERT_TRUE(PumpUntil([&] { return out.buffersDone.load() * WaveRun.outBytes >= 2 * loopBytes; }, 30000));
  std::vector<ChannelMeterRecord> records(ChannelMeters[0].ring, ChannelMeters[0].ring + 2 * (end - begin) / 1024);
  const int32_t fall = MeterSettings.runLargeFallStep;
  int32_t segment[2] = {0, 0}, loopHigh[2] = {0, 0};
  uint32_t peak = 0;
  for (size_t j = 0; j < records.size(); j++) {
    SCOPED_TRACE(j);
    uint32_t level[2] = {0, 0};
    for (uint32_t k = (uint32_t)j * 1024; k < (uint32_t)(j + 1) * 1024; k++)
      for (int c = 0; c < 2; c++) level[c] = std::max(level[c], Magnitude(samples[2 * (begin + k % (end - begin)) + c]));
    for (int c = 0; c < 2; c++) {
      segment[c] = std::max(LevelToLargeMeterSegment(level[c]), segment[c] - fall);
      loopHigh[c] = std::max(loopHigh[c], LevelToLargeMeterSegment(level[c]));
      peak = std::max(peak, level[c]);
    }
    EXPECT_EQ(records[j].time, (int32_t)(begin + 1 + j * 1024));
    EXPECT_EQ(records[j].largeLeft, segment[0]);
    EXPECT_EQ(records[j].largeRight, segment[1]);
    EXPECT_EQ(records[j].clipLeft | records[j].clipRight, 0);
    EXPECT_EQ((uint32_t)records[j].peak, peak);
  }
  // With the hold set to stay, the markers rise to the loop's loudest block
  // and are drawn there from the lit image, the panel above them.
  ASSERT_TRUE(PumpUntil([&] {
    return SoundFileMeterDisplay.hold[0] == loopHigh[0] && SoundFileMeterDisplay.hold[1] == loopHigh[1];
  }, 30000)) << SoundFileMeterDisplay.hold[0] << " " << SoundFileMeterDisplay.hold[1];
  ASSERT_NE(loopHigh[0], loopHigh[1]);
  if (skinLoaded) {
    const int lit = SkinIndex("Mixer_Z_Meter"), panel = SkinIndex("Audio_SF_Btn_Bar_X");
    for (int c = 0; c < 2; c++) {
      const int x = 12 + 7 * c + 2, row = 283 - loopHigh[c];
      EXPECT_EQ(ScreenPixel(View(), x, MeterPanelTop() + row), SkinPixel(lit, x - 12, row)) << c;
      if (row - 3 > 24) EXPECT_EQ(ScreenPixel(View(), x, MeterPanelTop() + row - 3), SkinPixel(panel, x, row - 3)) << c;
    }
    SaveScreenshot("soundfile_meters_loop");
  }
  ASSERT_TRUE(PumpUntil([&] { return out.buffersDone.load() * WaveRun.outBytes >= 4 * loopBytes + 12 * WaveRun.outBytes; }, 30000));
  EXPECT_EQ(PendingEngineStopReason.load(), kStopNone) << "a loop only ends when stopped";
  Key(VK_SPACE);
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000));
  Pump(300);
  const std::string played = ReadWholeFile(AudioFilePath("out3.raw"));
  const std::string once = DeviceBytes(samples, begin, end);
  std::string repeated;   // the marked frames, again and again
  while (repeated.size() < played.size()) repeated += once;
  ExpectDeviceFileHolds(played, repeated, 8, 3 * once.size());
  // The stop clears the meters.
  EXPECT_EQ(SoundFileMeterDisplay.hold[0], 0);
  Working.meterPeakHold = 50;
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

TEST_F(SoundFileViewTest, IdleMetersShowTheFrameUnderTheCursor) {
  SoundFileViewState& v = SoundFileView;
  Key(VK_NUMPAD1);
  Key(VK_HOME);
  // The sine's crest on the left, the saw low on the right.
  for (int i = 0; i < 1250; i++) Key(VK_RIGHT);
  ASSERT_EQ(v.cursor, 1250u);
  const int32_t want[2] = {LevelToLargeMeterSegment(Magnitude(samples[2500])), LevelToLargeMeterSegment(Magnitude(samples[2501]))};
  ASSERT_NE(want[0], want[1]);
  for (int c = 0; c < 2; c++) EXPECT_EQ(SoundFileMeterDisplay.shown[c], want[c]) << c;
  if (skinLoaded) {
    const int lit = SkinIndex("Mixer_Z_Meter"), panel = SkinIndex("Audio_SF_Btn_Bar_X");
    for (int c = 0; c < 2; c++) {
      const int x = 12 + 7 * c + 2;
      EXPECT_EQ(ScreenPixel(View(), x, MeterPanelTop() + 283), SkinPixel(lit, x - 12, 283)) << c;
      EXPECT_EQ(ScreenPixel(View(), x, MeterPanelTop() + 283 - want[c] + 1), SkinPixel(lit, x - 12, 283 - want[c] + 1)) << c;
      EXPECT_EQ(ScreenPixel(View(), x, MeterPanelTop() + 283 - want[c] - 3), SkinPixel(panel, x, 283 - want[c] - 3)) << c;
      EXPECT_EQ(ScreenPixel(View(), x, MeterPanelTop() + 20), SkinPixel(panel, x, 20)) << "clip light dark " << c;
    }
    // A repaint of the view keeps the bars.
    InvalidateRect(View(), nullptr, FALSE);
    UpdateWindow(View());
    EXPECT_EQ(ScreenPixel(View(), 14, MeterPanelTop() + 283), SkinPixel(lit, 2, 283));
    SaveScreenshot("soundfile_meters_cursor");
  }
  // Past the end there is no frame: both meters fall to nothing.
  Key(VK_END);
  EXPECT_EQ(SoundFileMeterDisplay.shown[0], 0);
  EXPECT_EQ(SoundFileMeterDisplay.shown[1], 0);
}

TEST_F(SoundFileViewTest, PlayRefusalsAndTheEndOfTheFile) {
  SoundFileViewState& v = SoundFileView;
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out3");
  // Nothing marked: marked-area play is refused with its message.
  Key('C');
  Key(VK_SPACE, true, false);
  EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "No Currently Marked SF Area!");
  // Play from the cursor at the file end does nothing and says nothing.
  Boxes.clear();
  Key(VK_END);
  EXPECT_EQ(v.cursor, kFrames);
  Key(VK_SPACE);
  EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
  EXPECT_TRUE(Boxes.empty());
  // A slot without a device.
  Key(VK_HOME);
  Prefs.waveOutId[0] = -1;
  Key(VK_SPACE);
  EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "One Or More Outputs Are Assigned To InActive Out-Device 1 ");
}

TEST_F(SoundFileViewTest, AFileCutShortDuringPlayStopsTheRunWithAMessage) {
  // A copy of the fixture, cut short by another program while it plays.
  const std::string copy = folder + "cut.wav";
  ASSERT_TRUE(CopyFileTo(path, copy));
  ASSERT_EQ(OpenSoundFile(copy.c_str(), 0, 1), 0);
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out3");
  Key(VK_HOME);
  Key(VK_SPACE);
  ASSERT_EQ(CurrentEngineState.load(), kEngineSfPlay) << (Boxes.empty() ? "" : Boxes[0]);
  HANDLE h = CreateFileA(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SetFilePointer(h, 44 + 6 * 30000, nullptr, FILE_BEGIN);
  ASSERT_TRUE(SetEndOfFile(h));
  CloseHandle(h);
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 30000));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Trouble Reading File!");
  // Cut before play: refused with the same message, no run starts.
  Boxes.clear();
  Key(VK_SPACE);
  EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Trouble Reading File!");
  EXPECT_EQ(WaveRun.engineRunningCount.load(), 0);
}

namespace {

// Frame f's channel c of a packed 24-bit stereo file's bytes.
int32_t Packed24(const std::string& bytes, size_t at) {
  return (int32_t)((uint32_t)(uint8_t)bytes[at] << 8 | (uint32_t)(uint8_t)bytes[at + 1] << 16 | (uint32_t)(uint8_t)bytes[at + 2] << 24) >> 8;
}

// Bytes of a that differ from b, as offsets.
std::vector<size_t> Differences(const std::string& a, const std::string& b) {
  std::vector<size_t> d;
  for (size_t i = 0; i < std::min(a.size(), b.size()); i++)
    if (a[i] != b[i]) d.push_back(i);
  return d;
}

}  // namespace

TEST_F(SoundFileViewTest, PencilStrokeChangesExactlyTheStrokedSamplesAndTheirPeakFrame) {
  SoundFileViewState& v = SoundFileView;
  const std::string copy = folder + "pencil.wav", peaks = folder + "pencil.wpd";
  ASSERT_TRUE(CopyFileTo(path, copy));
  DeleteFileA(peaks.c_str());
  ASSERT_EQ(OpenSoundFile(copy.c_str(), 0, 1), 0);
  const std::string fileBefore = ReadWholeFile(copy), peaksBefore = ReadWholeFile(peaks);
  ASSERT_FALSE(peaksBefore.empty());
  MessageBoxCatcher boxes;
  const int left = SoundFileGeometry.wave.left;

  // Not zoomed in: Shift-press sets the cursor only.
  Key(VK_NUMPAD1);
  Press(left + 40, SoundFileGeometry.wave.bottom - 20, true);
  EXPECT_EQ(v.pencil, 0);
  Release(left + 40, SoundFileGeometry.wave.bottom - 20);
  // 16 pixels per sample around frame 300.
  Key(VK_HOME);
  Press(left + 300, SoundFileGeometry.clientBottom - 5);   // the cursor into block 1 of the PeakData
  Release(left + 300, SoundFileGeometry.clientBottom - 5);
  ASSERT_EQ(v.cursor, 300u);
  Key(VK_ADD);
  Key(VK_ADD);
  ASSERT_EQ(v.pixelsPerSample, 16);
  const SoundFileLanes lanes = ComputeSoundFileLanes();
  ASSERT_EQ(lanes.lanes, 2);
  // A stroke in the right lane over five frames, the last one above the lane's top.
  const uint32_t first = (uint32_t)SoundFileXToFrame(SoundFileFrameToX(v.cursor) + 32);
  const int x0 = SoundFileFrameToX(first);
  Press(x0, lanes.centre[1] + 10, true);
  ASSERT_EQ(v.pencil, 1);
  EXPECT_EQ(v.pencilChannel, 1);
  const int offset = v.verticalOffset;
  const int ys[5] = {lanes.centre[1] - 30, lanes.centre[1] + 25, lanes.centre[1], lanes.centre[1] - 3, lanes.top[1] - 40};
  for (int k = 0; k < 5; k++) Move(x0 + 16 * k, ys[k]);
  Release(x0 + 64, ys[4]);
  EXPECT_EQ(v.pencil, 0);
  EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();

  const std::string fileAfter = ReadWholeFile(copy), peaksAfter = ReadWholeFile(peaks);
  ASSERT_EQ(fileAfter.size(), fileBefore.size());
  ASSERT_EQ(peaksAfter.size(), peaksBefore.size());
  // Only the right channel's bytes of the five frames changed.
  for (size_t at : Differences(fileAfter, fileBefore)) {
    ASSERT_GE(at, 44u);
    const size_t frame = (at - 44) / 6, within = (at - 44) % 6;
    EXPECT_GE(frame, first);
    EXPECT_LT(frame, first + 5u);
    EXPECT_GE(within, 3u) << "left channel untouched at frame " << frame;
  }
  for (int k = 0; k < 5; k++) {
    int64_t want = (int64_t)(lanes.centre[1] + offset - ys[k]) * lanes.divisor;
    want = std::max<int64_t>(-0x7FFFFF, std::min<int64_t>(0x7FFFFF, want));
    EXPECT_EQ(Packed24(fileAfter, 44 + (first + k) * 6 + 3), (int32_t)want) << k;
  }
  EXPECT_EQ(Packed24(fileAfter, 44 + (first + 4) * 6 + 3), 0x7FFFFF);
  // The PeakData: only the right peak of the block holding the stroke changed,
  // to the largest magnitude the block now holds.
  const uint32_t block = first / 256;
  ASSERT_EQ((first + 4) / 256, block);
  int32_t biggest = 0;
  for (uint32_t f = block * 256; f < block * 256 + 256; f++) biggest = std::max(biggest, std::abs(Packed24(fileAfter, 44 + f * 6 + 3)));
  for (size_t at : Differences(peaksAfter, peaksBefore)) {
    EXPECT_GE(at, block * 6 + 3);
    EXPECT_LT(at, block * 6 + 6);
  }
  EXPECT_EQ(Packed24(peaksAfter, block * 6 + 3) & 0xFFFFFF, biggest);
  // The view reads the file again: play and drawing use a read-only handle once more.
  HANDLE w = CreateFileA(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(w, INVALID_HANDLE_VALUE);
  CloseHandle(w);
}

TEST_F(SoundFileViewTest, PencilFailuresWarnAndLeaveFileAndPeakDataAgreeing) {
  SoundFileViewState& v = SoundFileView;
  const std::string copy = folder + "damaged.wav", peaks = folder + "damaged.wpd";
  ASSERT_TRUE(CopyFileTo(path, copy));
  DeleteFileA(peaks.c_str());
  ASSERT_EQ(OpenSoundFile(copy.c_str(), 0, 1), 0);
  const std::string fileBefore = ReadWholeFile(copy), peaksBefore = ReadWholeFile(peaks);
  MessageBoxCatcher boxes;
  Key(VK_NUMPAD1);
  Key(VK_HOME);
  Key(VK_ADD);
  const SoundFileLanes lanes = ComputeSoundFileLanes();
  const int x = SoundFileFrameToX(20);

  // Another program holds the file open and lets nobody write: the edit does not start.
  HANDLE holder = CreateFileA(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  Press(x, lanes.centre[0], true);
  EXPECT_EQ(v.pencil, 0);
  Move(x, lanes.centre[0] - 20);
  Release(x, lanes.centre[0] - 20);
  CloseHandle(holder);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "Trouble Opening File For Write Operation!");
  EXPECT_TRUE(ReadWholeFile(copy) == fileBefore);
  // The view still reads its file.
  EXPECT_TRUE(IsOpenStoredHandle(SoundFileInfo()->handle));
  // Another program cuts the file short during the stroke: the sample there
  // can no longer be read back, the edit ends with a warning, and nothing is
  // written past the new end.
  boxes.texts.clear();
  ActivateView(View());
  Press(x, lanes.centre[0], true);
  ASSERT_EQ(v.pencil, 1);
  HANDLE other = CreateFileA(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  SetFilePointer(other, 44 + 6 * 10, nullptr, FILE_BEGIN);
  ASSERT_TRUE(SetEndOfFile(other));
  CloseHandle(other);
  Move(x, lanes.centre[0] - 20);
  EXPECT_EQ(v.pencil, 0) << "the edit ended";
  Release(x, lanes.centre[0] - 20);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "Trouble Reading File!");
  EXPECT_TRUE(ReadWholeFile(copy) == fileBefore.substr(0, 44 + 6 * 10));
  EXPECT_TRUE(ReadWholeFile(peaks) == peaksBefore);
}

TEST_F(SoundFileViewTest, RegionFromTheMarksReopensAtItsMarksAndZoom) {
  SoundFileViewState& v = SoundFileView;
  MessageBoxCatcher boxes;
  Key(VK_NUMPAD5);   // 256 samples per pixel
  Key(VK_HOME);
  DragInRuler(SoundFileGeometry.wave.left + 30, SoundFileGeometry.wave.left + 130);
  const uint32_t begin = v.markBegin, end = v.markEnd;
  ASSERT_EQ(begin, 30u * 256);
  ASSERT_EQ(end, 130u * 256);
  const int listed = (int)SendMessageA(RegionsListBox, LB_GETCOUNT, 0, 0);
  Key('N');   // the name prompt takes the proposed name
  for (const std::string& t : boxes.texts) EXPECT_EQ(t.find('!'), std::string::npos) << t;
  boxes.texts.clear();
  ASSERT_EQ((int)SendMessageA(RegionsListBox, LB_GETCOUNT, 0, 0), listed + 1);
  int region = -1;
  for (int i = 0; i < EdlTables.regionCapacity && EdlTables.regions[i].state != -1; i++)
    if (EdlTables.regions[i].state == 2 && EdlTables.regions[i].start == begin) region = i;
  ASSERT_GE(region, 0);
  EXPECT_EQ(EdlTables.regions[region].end, end);
  EXPECT_EQ(EdlTables.regions[region].zoom, 256);

  // Elsewhere, zoomed otherwise: opening the Region from the Regions list
  // (selected alone, double-clicked) brings back its marks and its zoom.
  Key('C');
  Key(VK_NUMPAD3);   // 16 samples per pixel
  Key(VK_END);
  SendMessageA(RegionsListBox, LB_SETSEL, FALSE, -1);
  const int position = FindRegionListPosition(region);
  ASSERT_GE(position, 0);
  SendMessageA(RegionsListBox, LB_SETSEL, TRUE, position);
  SendMessageA(Views.regions, WM_COMMAND, MAKEWPARAM(1000, LBN_DBLCLK), (LPARAM)RegionsListBox);
  EXPECT_EQ(v.markBegin, begin);
  EXPECT_EQ(v.markEnd, end);
  EXPECT_EQ(v.cursor, begin);
  EXPECT_EQ(v.samplesPerPixel, 256u);
  EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();

  // T in the MultiTrack on an entry of the Region (its track has no output
  // assigned) opens it on the SoundFile play device, whatever device the view
  // used last, and links the view to the entry; another file opened drops the link.
  {
    ASSERT_EQ(GrowEdlTable(kTableMtEntries, 2, 0, 0), 0);
    MtEntry& e = EdlTables.mt[0][0];
    std::memset(&e, 0xFF, sizeof e);
    e.kind = 3;
    e.region = region;
    e.start = 44100;
    e.end = 44100 + (end - begin);
    e.selected = e.reserved5 = e.selectGroups = 0;
    e.softEdgeIn = e.softEdgeOut = 0;
    EdlTables.mt[0][1].kind = kEndRecord;
    EdlTables.mtCount[0] = 1;
    HotTrackRow = 0;
    MtCursor = 44100 + 1000;
    Working.soundFileOutputSlot = 0;
    SoundFileView.outputDevice = 5;
    ASSERT_EQ(LocateSoundFileFromMultiTrack(), 0);
    EXPECT_EQ(SoundFileView.outputDevice, 0);
    EXPECT_EQ(v.cursor, begin + 1000);
    EXPECT_EQ(SoundFileMtLinkFlag, 1);
    ASSERT_EQ(OpenSoundFile(path.c_str(), 0, 1), 0);
    EXPECT_EQ(SoundFileMtLinkFlag, 0) << "the link went with the entry's file";
    EdlTables.mtCount[0] = 0;
    EdlTables.mt[0][0].kind = kEndRecord;
    SendMessageA(RegionsListBox, LB_SETSEL, FALSE, -1);
    SendMessageA(RegionsListBox, LB_SETSEL, TRUE, position);
  }

  // Played from the list on the SoundFile play device (slot 1), whatever
  // device the view played on last: exactly the Region's frames reach it.
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out3");
  Prefs.soundFileOutputSlot = 0;
  SoundFileView.outputDevice = 5;   // a slot with no device
  DeleteFileA(AudioFilePath("out3.raw").c_str());
  ASSERT_EQ(PlaySelectedRegion(), 0) << (Boxes.empty() ? "" : Boxes[0]);
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 30000));
  Pump(300);
  const std::string played = ReadWholeFile(AudioFilePath("out3.raw"));
  const std::string want = DeviceBytes(samples, begin, end);
  ExpectDeviceFileHolds(played, want, 8, want.size());
}

TEST(SampleInfoText, FourRowsAtEachBitDepth) {
  struct Case {
    int32_t value;
    int bits;
    const char* rows[4];
  } cases[] = {
      {-32768 * 256, 16, {"-32768  dec", "FFFF8000  hex", "0.000265  db", "100.00  %"}},
      {32767 * 256, 16, {"32767  dec", "00007FFF  hex", "0.000000  db", "100.00  %"}},
      {0, 16, {"0  dec", "00000000  hex", "-inf  db", "0  %"}},
      {-524288 * 16, 20, {"-524288  dec", "FFF80000  hex", "0.000017  db", "100.00  %"}},
      {0x7FFFFF, 24, {"8388607  dec", "007FFFFF  hex", "0.000000  db", "100.00  %"}},
      {-8388608, 24, {"-8388608  dec", "FF800000  hex", "0.000001  db", "100.00  %"}},
      {0x400000, 24, {"4194304  dec", "00400000  hex", "-6.020599  db", "50.00  %"}},
  };
  for (const Case& c : cases) {
    char text[4][40];
    FormatSampleInfo(c.value, c.bits, text);
    for (int k = 0; k < 4; k++) EXPECT_STREQ(text[k], c.rows[k]) << c.value << " at " << c.bits << " bits";
  }
}

TEST_F(SoundFileViewTest, SampleInfoFollowsTheCursor) {
  // A press in the meter column shows the window; the focus stays on the view.
  Press(5, SoundFileGeometry.wave.top + 20);
  Release(5, SoundFileGeometry.wave.top + 20);
  ASSERT_NE(Views.soundFileInfo, nullptr);
  EXPECT_TRUE(IsWindowVisible(Views.soundFileInfo));
  Key(VK_NUMPAD1);
  Key(VK_HOME);
  for (int i = 0; i < 7; i++) Key(VK_RIGHT);
  ASSERT_EQ(SoundFileView.cursor, 7u);
  EXPECT_EQ(SoundFileCursorSample[0], samples[14]);
  EXPECT_EQ(SoundFileCursorSample[1], samples[15]);
  Key(VK_END);
  EXPECT_EQ(SoundFileCursorSample[0], 0);
  DestroySampleInfoWindow();
  EXPECT_EQ(Views.soundFileInfo, nullptr);
}

namespace {

// A right press on the zoom buttons opens the zoom menu with the current
// zoom checked; the fifth item is 16 samples per pixel.
TEST_F(SoundFileViewTest, ZoomMenuOnTheZoomButtonsSetsTheChosenZoom) {
  SoundFileGeometryRecord& g = SoundFileGeometry;
  const int x = g.barLeft + 100, y = g.barTop + 20;
  ASSERT_EQ(SoundFileView.pixelsPerSample, 0);
  char want[64];
  std::snprintf(want, sizeof want, "Zoom: %u\tSamples/Pixel", SoundFileView.samplesPerPixel);
  std::string checked;
  {
    WindowDriver pick([] { return FindWindowA("#32768", nullptr); },
                      [&checked](HWND m) {
                        HMENU menu = reinterpret_cast<HMENU>(SendMessageA(m, MN_GETHMENU, 0, 0));
                        for (int i = 0; menu && i < GetMenuItemCount(menu); i++)
                          if (GetMenuState(menu, (UINT)i, MF_BYPOSITION) & MF_CHECKED) {
                            char text[64] = {};
                            GetMenuStringA(menu, (UINT)i, text, sizeof text, MF_BYPOSITION);
                            checked = text;
                          }
                        for (int i = 0; i < 5; i++) PostKey(m, VK_DOWN);
                        PostKey(m, VK_RETURN);
                      });
    SendMessageA(View(), WM_RBUTTONDOWN, MK_RBUTTON, At(x, y));
  }
  SendMessageA(View(), WM_RBUTTONUP, 0, At(x, y));
  EXPECT_EQ(checked, want);
  EXPECT_EQ(SoundFileView.samplesPerPixel, 16u);
  EXPECT_EQ(SoundFileView.pixelsPerSample, 0);
  EXPECT_EQ(Shell.popupMenuActive, 0);
}

// The record switch arms a recording into the view (meter target -2) only
// while no track is armed, and disarms it again; the ruler band differs in
// each time mode and is kept as a screenshot.
TEST_F(SoundFileViewTest, RecordSwitchArmsTheViewAndTheRulerShowsEachTimeMode) {
  SoundFileGeometryRecord& g = SoundFileGeometry;
  const int x = g.barLeft + 705, y = g.barTop + 10;
  ASSERT_EQ(ArmedMeterCount(), 0);
  Press(x, y);
  Release(x, y);
  ASSERT_EQ(ArmedMeterCount(), 1);
  EXPECT_TRUE(RecordingInSoundFileView());
  Press(x, y);
  Release(x, y);
  EXPECT_EQ(ArmedMeterCount(), 0);
  EXPECT_FALSE(RecordingInSoundFileView());
  ASSERT_GE(ArmRecordTrack(3, -1, -1), 0);   // a track armed: the view is not
  Press(x, y);
  Release(x, y);
  EXPECT_FALSE(RecordingInSoundFileView());
  DisarmRecordTrack(3);

  Prefs.tempo = 120000;
  Prefs.timeSigNumerator = Prefs.timeSigDenominator = 4;
  Prefs.ticksPerQuarter = 4800;
  ResetTempoMap();
  LoadTempoEntry(0, &CurrentTempoCursor, 0, -1);
  const char* names[4] = {"time", "smpte", "tempo", "samples"};
  std::vector<std::vector<uint32_t>> bands(4);
  for (int mode = 0; mode < 4; ++mode) {
    TimeModeState.mode = mode;
    DrawSoundFileRuler(1);
    ScreenCapture shot = CaptureClient(View());
    for (int px = g.wave.left; px < g.wave.right; ++px) bands[mode].push_back(shot.At(px, g.clientBottom - g.rulerHeight + 10));
    SaveScreenshot((std::string("soundfile_ruler_") + names[mode]).c_str());
  }
  TimeModeState.mode = kTimeModeTime;
  for (int mode = 1; mode < 4; ++mode) EXPECT_NE(bands[0], bands[mode]) << names[mode];
}

}  // namespace

namespace {

// A press in the right edge zone steps the view right by the visible frames
// over the edge-scroll divisor, with the cursor under the edge; the left
// zone steps back; a ruler drag into the zone carries the dragged mark.
// A cursor drag in the waveform shows the distance from the press as
// "Relative Time"; the release brings the marked time back.
TEST_F(SoundFileViewTest, CursorDragShowsTheRelativeTimeUntilTheRelease) {
  SoundFileViewState& v = SoundFileView;
  SoundFileGeometryRecord& g = SoundFileGeometry;
  const TimeModeRecord mode = TimeModeState;
  TimeModeState.mode = kTimeModeSamples;
  Key(VK_NUMPAD1);
  const int x = g.wave.left + 200, y = g.wave.top + 20;
  Press(x, y);
  const uint32_t from = v.cursor;
  EXPECT_NE(RelativeTime.state, 0);
  EXPECT_STREQ(TimeReadout.statusCaption, "Relative Time");
  Move(x + 40, y);
  char want[24];
  std::snprintf(want, sizeof want, "+%010u", v.cursor - from);
  EXPECT_GT(v.cursor, from);
  EXPECT_STREQ(TimeReadout.markedTime, want);
  Release(x + 40, y);
  EXPECT_EQ(RelativeTime.state, 0);
  EXPECT_STREQ(TimeReadout.statusCaption, "Marked Time");
  TimeModeState = mode;
}

// The title gives the file's length in SMPTE at the session's frame rate
// (200,000 frames at 44.1 kHz), counted from the file start.
TEST_F(SoundFileViewTest, TitleShowsTheSmpteLengthAtTheSessionFrameRate) {
  const TimeModeRecord mode = TimeModeState;
  const int32_t rateCode = TimeBase.rateCode;
  TimeModeState.mode = kTimeModeSmpte;
  struct Case { int32_t code; const char* length; } cases[] = {
      {kSmpte30NonDrop, "00:00:04:16.04"}, {kSmpte25, "00:00:04:13.30"}, {kSmpte24, "00:00:04:12.67"}};
  for (const Case& c : cases) {
    SetSmpteFrameRate(c.code);
    char text[MAX_PATH + 120];
    FormatSoundFileTitle(text, sizeof text);
    const std::string title = text;
    EXPECT_NE(title.find(std::string(", ") + c.length + " ]"), std::string::npos) << title;
  }
  SetSmpteFrameRate(rateCode);
  TimeModeState = mode;
}

TEST_F(SoundFileViewTest, EdgeZonesScrollTheViewAndCarryADraggedMark) {
  SoundFileViewState& v = SoundFileView;
  SoundFileGeometryRecord& g = SoundFileGeometry;
  Prefs.arrowScrollStep = 8;
  Key(VK_NUMPAD1);   // 1 sample per pixel: the file is far longer than the view
  ASSERT_EQ(v.samplesPerPixel, 1u);
  Key(VK_HOME);
  ASSERT_EQ(v.viewStart, 0);
  const int width = g.wave.right - g.wave.left, y = g.wave.top + 20;
  const int32_t step = width / 8;
  Press(g.clientRight - 5, y);
  Release(g.clientRight - 5, y);
  EXPECT_EQ(v.viewStart, step);
  EXPECT_EQ(v.cursor, uint32_t(SoundFileXToFrame(g.clientRight - 19)));
  Press(g.clientRight - 5, y);
  Release(g.clientRight - 5, y);
  EXPECT_EQ(v.viewStart, 2 * step);
  Press(g.wave.left + 5, y);
  Release(g.wave.left + 5, y);
  EXPECT_EQ(v.viewStart, step);
  EXPECT_EQ(v.cursor, uint32_t(SoundFileXToFrame(g.wave.left + 19)));

  // A mark dragged in the ruler into the right zone: a quarter of the step while a mark moves.
  const int ry = g.clientBottom - 5, x0 = g.wave.left + 100;
  Press(x0, ry);
  Move(x0 + 10, ry);
  Move(g.clientRight - 3, ry);
  Release(g.clientRight - 3, ry);
  EXPECT_EQ(v.viewStart, step + width / 32);
  EXPECT_EQ(v.markEnd, uint32_t(SoundFileXToFrame(g.clientRight - 3)));
  EXPECT_GT(v.markEnd, v.markBegin);
}

}  // namespace

// Library items: a sound file of a folder list opens as it stands, a Region
// of a session list opens at its marks, and a preview plays it through the
// device. The lists' own selection comes with the Library views.
TEST_F(SoundFileViewTest, LibraryItemsOpenAndPlayInTheView) {
  SoundFileViewState& v = SoundFileView;
  MessageBoxCatcher early;
  WavFixture item;
  item.formatCode = 7;
  item.frames = 3000;
  const std::string other = folder + "Library Item.wav";
  ASSERT_TRUE(WriteWavFile(other, item));

  LibrarySelection file = {};
  snprintf(file.path, sizeof file.path, "%s", other.c_str());
  ASSERT_EQ(OpenLibrarySelectionInSoundFileView(2, file), 0) << (early.texts.empty() ? "" : early.texts[0]);
  EXPECT_EQ(_stricmp(v.path, other.c_str()), 0);
  EXPECT_EQ(SoundFileFrames(), 3000u);
  // The same file named in another case stays open as it is.
  const uint32_t handle = SoundFileInfo()->handle;
  v.cursor = 1234;
  for (char& c : file.path) c = (char)toupper((unsigned char)c);
  ASSERT_EQ(OpenLibrarySelectionInSoundFileView(2, file), 0);
  EXPECT_EQ(SoundFileInfo()->handle, handle);
  EXPECT_EQ(v.cursor, 1234u);
  // A missing file is refused with the opening's message.
  {
    MessageBoxCatcher boxes;
    snprintf(file.path, sizeof file.path, "%smissing.wav", folder.c_str());
    EXPECT_EQ(OpenLibrarySelectionInSoundFileView(2, file), 1);
    EXPECT_EQ(boxes.texts.size(), 1u);
  }

  // A Region item opens its file at the Region's marks, on the given device.
  LibrarySelection region = {};
  region.listsRegions = 1;
  snprintf(region.path, sizeof region.path, "%s", path.c_str());
  region.region.start = 40000;
  region.region.end = 43000;
  region.region.zoom = 16;
  region.region.verticalScale = -1;
  v.zoomLock = 0;
  ASSERT_EQ(OpenLibrarySelectionInSoundFileView(3, region), 0) << (Boxes.empty() ? "" : Boxes[0]);
  EXPECT_EQ(_stricmp(v.path, path.c_str()), 0);
  EXPECT_EQ(v.markBegin, 40000u);
  EXPECT_EQ(v.markEnd, 43000u);
  EXPECT_EQ(v.cursor, 40000u);
  EXPECT_EQ(v.samplesPerPixel, 16u);
  EXPECT_EQ(v.outputDevice, 3);

  // Refused while the engine runs, and with no selected item in a list.
  CurrentEngineState.store(kEngineSfPlay);
  EXPECT_EQ(OpenLibrarySelectionInSoundFileView(3, file), 1);
  EXPECT_EQ(PlayLibrarySelection(0, region), 1);
  CurrentEngineState.store(kEngineIdle);
  EXPECT_EQ(OpenLibraryItemInSoundFileView(0, 0), 1);
  EXPECT_EQ(PlayLibraryItem(0), 1);
  EXPECT_EQ(_stricmp(v.path, path.c_str()), 0);

  // The preview of a Region plays exactly its frames on the SoundFile play device.
  Prefs.soundFileOutputSlot = 0;
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out3");
  ASSERT_GE(Prefs.waveOutId[0], 1);
  DeleteFileA(AudioFilePath("out3.raw").c_str());
  region.region.start = 60000;
  region.region.end = 71000;
  ASSERT_EQ(PlayLibrarySelection(0, region), 0) << (Boxes.empty() ? "" : Boxes[0]);
  EXPECT_EQ(CurrentEngineState.load(), kEngineSfPlayMarked);
  EXPECT_EQ(v.outputDevice, 0);
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 30000));
  Pump(300);
  const std::string want = DeviceBytes(samples, 60000, 71000);
  ExpectDeviceFileHolds(ReadWholeFile(AudioFilePath("out3.raw")), want, 8, want.size());
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

// Space in the Library's list plays its item; Enter while that play runs
// stops it and, once the engine is idle, plays the item again from its
// start: the device, opened again for it, gets the whole item.
TEST_F(SoundFileViewTest, EnterInTheLibraryDuringItsPlayPlaysTheItemAgain) {
  const std::string lib = folder + "lib\\";
  CreateDirectoryA(lib.c_str(), nullptr);
  WavFixture f;
  f.formatCode = 7;
  f.frames = kFrames;
  f.samples = samples;
  ASSERT_TRUE(WriteWavFile(lib + "item.wav", f));
  ASSERT_EQ(CreateLibraryViews(), 0);
  SetWindowPos(Views.library[0], HWND_TOP, 0, 440, 400, 250, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  OpenLibraryFolder(lib.c_str(), 0);
  HWND list = LibraryViews[0].list;
  ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 1);
  SendMessageA(list, LB_SETSEL, TRUE, 0);
  Prefs.soundFileOutputSlot = 0;
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out3");
  ASSERT_GE(Prefs.waveOutId[0], 1);
  DeleteFileA(AudioFilePath("out3.raw").c_str());

  SendMessageA(list, WM_KEYDOWN, VK_SPACE, 0);
  Pump(2);
  ASSERT_EQ(CurrentEngineState.load(), kEngineSfPlay) << (Boxes.empty() ? "" : Boxes[0]);
  EXPECT_EQ(_stricmp(SoundFileView.path, (lib + "item.wav").c_str()), 0);
  ASSERT_TRUE(PumpUntil([] { return SoundFileTimes.playPosition > 20000; }, 30000));
  const uint32_t atEnter = SoundFileTimes.playPosition;
  SendMessageA(list, WM_KEYDOWN, VK_RETURN, 0);
  // A run again from the item's start shows a play position before the one Enter cut.
  bool playedAgain = false;
  EXPECT_TRUE(PumpUntil([&] {
    if (CurrentEngineState.load() == kEngineSfPlay && SoundFileTimes.playPosition < atEnter) playedAgain = true;
    return playedAgain && CurrentEngineState.load() == kEngineIdle;
  }, 60000)) << "played again: " << playedAgain;
  Pump(300);
  const std::string played = ReadWholeFile(AudioFilePath("out3.raw"));
  const std::string want = DeviceBytes(samples, 0, kFrames);
  // The device file starts again at every opening of the device: it holds
  // the second run, the whole item from its start, with only the silence a
  // late buffer makes the device add (see MatchDeviceStream).
  ExpectDeviceFileHolds(played, want, 8, want.size());
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  DestroyLibraryView();
}

// A Library item whose file was deleted, or whose file is not a sound file
// the program reads, is refused with the opening's message and leaves the
// view on the file it showed: same handle, marks, cursor and zoom.
TEST_F(SoundFileViewTest, ABadOrDeletedLibraryItemLeavesTheOpenFileInTheView) {
  SoundFileViewState& v = SoundFileView;
  struct Case {
    const char* name;
    std::string bytes;   // empty: the file is written, then deleted
    std::string message;
  };
  WavFixture empty;
  empty.frames = 0;
  WavFixture unsupported;
  unsupported.formatTag = 0x55;
  const std::string kTrouble = "Trouble Opening File!\n(File Possibly No Longer Exists)";
  const Case cases[] = {
      {"deleted.wav", "", kTrouble},
      {"empty.wav", MakeWavBytes(empty), "This File Has Zero Length!"},
      {"text.wav", "not a sound file at all, only some text", "\nHas An Un-Recognized Header Type!"},
      {"mpeg.wav", MakeWavBytes(unsupported), "\nIs An Un-Supported File Format!"},
  };
  for (const Case& c : cases) {
    for (int asRegion = 0; asRegion < 2; asRegion++) {
      SCOPED_TRACE(std::string(c.name) + (asRegion ? " as a Region item" : " as a file item"));
      const std::string item = folder + c.name;
      if (c.bytes.empty()) {
        WavFixture f;
        ASSERT_TRUE(WriteWavFile(item, f));
        ASSERT_TRUE(DeleteFileA(item.c_str()));
      } else {
        ASSERT_TRUE(WriteWholeFile(item, c.bytes));
      }
      v.markBegin = 1000;
      v.markEnd = 2000;
      v.cursor = 1500;
      const uint32_t handle = SoundFileInfo()->handle, zoom = v.samplesPerPixel;
      const std::string recent = RecentLists[kRecentSoundFiles][0];
      LibrarySelection sel = {};
      sel.listsRegions = asRegion;
      sel.region.start = 10;
      sel.region.end = 20;
      snprintf(sel.path, sizeof sel.path, "%s", item.c_str());
      MessageBoxCatcher boxes;
      EXPECT_EQ(OpenLibrarySelectionInSoundFileView(2, sel), 1);
      ASSERT_EQ(boxes.texts.size(), 1u);
      EXPECT_NE(boxes.texts[0].find(c.message), std::string::npos) << boxes.texts[0];
      EXPECT_EQ(_stricmp(v.path, path.c_str()), 0);
      EXPECT_EQ(SoundFileInfo()->handle, handle);
      EXPECT_TRUE(IsOpenStoredHandle(SoundFileInfo()->handle));
      EXPECT_EQ(SoundFileFrames(), kFrames);
      EXPECT_EQ(v.markBegin, 1000u);
      EXPECT_EQ(v.markEnd, 2000u);
      EXPECT_EQ(v.cursor, 1500u);
      EXPECT_EQ(v.samplesPerPixel, zoom);
      EXPECT_EQ(recent, RecentLists[kRecentSoundFiles][0]);
      EXPECT_TRUE(IsWindowVisible(View()));
    }
  }
  // The view still plays the file it shows.
  Prefs.soundFileOutputSlot = 0;
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out3");
  ASSERT_GE(Prefs.waveOutId[0], 1);
  DeleteFileA(AudioFilePath("out3.raw").c_str());
  LibrarySelection region = {};
  region.listsRegions = 1;
  snprintf(region.path, sizeof region.path, "%s", path.c_str());
  region.region.start = 5000;
  region.region.end = 9000;
  ASSERT_EQ(PlayLibrarySelection(0, region), 0) << (Boxes.empty() ? "" : Boxes[0]);
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 30000));
  Pump(300);
  const std::string want = DeviceBytes(samples, 5000, 9000);
  ExpectDeviceFileHolds(ReadWholeFile(AudioFilePath("out3.raw")), want, 8, want.size());
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

// An Alt press inside the marked area and its release hand the area to the
// MultiTrack's drag and drop: the drop will make a Region of those frames.
TEST_F(SoundFileViewTest, AltDragOutOfTheMarkedAreaStartsTheMultiTrackDrop) {
  SoundFileViewState& v = SoundFileView;
  DragInRuler(SoundFileGeometry.wave.left + 100, SoundFileGeometry.wave.left + 190);
  ASSERT_LT(v.markBegin, v.markEnd);
  MtDropState = {};
  const int y = SoundFileGeometry.wave.top + 20;
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  // Outside the marked area: no drag.
  keys[VK_MENU] = 0x80;
  SetKeyboardState(keys);
  Press(SoundFileGeometry.wave.left + 300, y);
  Release(SoundFileGeometry.wave.left + 300, y);
  EXPECT_EQ(MtDropState.active, 0);
  keys[VK_MENU] = 0x80;
  SetKeyboardState(keys);
  Press(SoundFileGeometry.wave.left + 150, y);
  Move(SoundFileGeometry.wave.left + 160, y);
  Release(SoundFileGeometry.wave.left + 160, y);
  keys[VK_MENU] = 0;
  SetKeyboardState(keys);
  ASSERT_EQ(MtDropState.active, 1);
  EXPECT_EQ(MtDropState.source, kDropSoundFileMarks);
  EXPECT_EQ(_stricmp(MtDropState.path, path.c_str()), 0);
  EXPECT_EQ(MtDropState.startFrame, v.markBegin);
  EXPECT_EQ(MtDropState.endFrame, v.markEnd);
  EXPECT_EQ(MtDropState.length, SessionSampleRate == 44100 ? v.markEnd - v.markBegin : ScaleRounded(v.markEnd - v.markBegin, 44100, SessionSampleRate));
  MtDropState = {};
  ReleaseCapture();
}

namespace {

// Whether the screen point of the view's client (x, y) showed colour at some
// moment while action ran on this thread: a second thread watches.
template <class F> bool ScreenShowsDuring(int x, int y, COLORREF colour, F action) {
  POINT at = {x, y};
  ClientToScreen(View(), &at);
  std::atomic<bool> done{false}, seen{false};
  std::thread watch([&] {
    HDC screen = GetDC(nullptr);
    while (!done.load()) {
      if (GetPixel(screen, at.x, at.y) == colour) seen = true;
      Sleep(1);
    }
    ReleaseDC(nullptr, screen);
  });
  action();
  done = true;
  watch.join();
  return seen.load();
}

RECT ScreenRectOf(RECT r) {
  MapWindowPoints(View(), nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The x of every column of the ruler band's bottom row that shows a tick.
std::vector<int> RulerTickColumns() {
  const SoundFileGeometryRecord& g = SoundFileGeometry;
  const ScreenCapture shot = CaptureClient(View());
  std::vector<int> ticks;
  for (int x = g.wave.left; x <= g.wave.right && x < shot.width; ++x)
    if (shot.At(x, g.clientBottom - 2) == RGB(0, 0, 0)) ticks.push_back(x);
  return ticks;
}

}  // namespace

// In time mode the ruler's ticks stand on whole milliseconds of the 44.1 kHz
// file, where MsToSamples puts them, however far the walk goes: a tick every
// millisecond at 1 sample per pixel and zoomed in to 8 pixels a sample (a
// step kept in whole frames, 44, drifted off the grid by a frame a tick).
TEST_F(SoundFileViewTest, TimeRulerTicksStandOnWholeMilliseconds) {
  SoundFileViewState& v = SoundFileView;
  const SoundFileGeometryRecord& g = SoundFileGeometry;
  const TimeModeRecord mode = TimeModeState;
  TimeModeState.mode = kTimeModeTime;
  Key(VK_NUMPAD1);
  Key(VK_HOME);
  struct Case { int zoomIns; uint32_t stepMs; } cases[] = {{0, 1}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stepMs);
    for (int i = 0; i < c.zoomIns; ++i) Key(VK_ADD);
    Key(VK_HOME);
    ASSERT_EQ(v.viewStart, 0);
    InvalidateRect(View(), nullptr, FALSE);
    UpdateWindow(View());
    // The cursor line (at the file start) runs through the ruler: its column is left out.
    const int cursorX = SoundFileFrameToX(v.cursor);
    std::vector<int> want, seen;
    for (uint32_t ms = 0;; ms += c.stepMs) {
      const int x = SoundFileFrameToX(MsToSamples(ms, v.rate));
      if (x > g.wave.right) break;
      if (x != cursorX) want.push_back(x);
    }
    for (int x : RulerTickColumns())
      if (x != cursorX) seen.push_back(x);
    ASSERT_GE(want.size(), 2u);
    EXPECT_EQ(seen, want);
  }
  TimeModeState = mode;
}

// The zoom, vertical-zoom and mark buttons flash their face one pixel right
// and down when pressed; the lock switch does not flash.
TEST_F(SoundFileViewTest, ZoomAndMarkButtonsFlashWhenPressed) {
  const SoundFileGeometryRecord& g = SoundFileGeometry;
  const int bar = SkinIndex("Audio_SF_Btn_Bar_Y");
  ASSERT_TRUE(skinLoaded);
  for (int b : {kSfButtonZoomIn, kSfButtonVerticalIn, kSfButtonMarkBegin}) {
    SCOPED_TRACE(b);
    const RECT& r = kSoundFileButtons[b].rect;
    // A point of the face whose colour differs from the one up and left of it.
    int fx = -1, fy = -1;
    for (int y = r.top + 2; y < r.bottom - 1 && fx < 0; ++y)
      for (int x = r.left + 2; x < r.right - 1; ++x)
        if (SkinPixel(bar, x, y) != SkinPixel(bar, x - 1, y - 1)) { fx = x; fy = y; break; }
    ASSERT_GE(fx, 0);
    const int sx = g.barLeft + fx, sy = g.barTop + fy;
    EXPECT_EQ(ScreenPixel(View(), sx, sy), SkinPixel(bar, fx, fy));
    EXPECT_TRUE(ScreenShowsDuring(sx, sy, SkinPixel(bar, fx - 1, fy - 1), [&] {
      Press(g.barLeft + (r.left + r.right) / 2, g.barTop + (r.top + r.bottom) / 2);
      Release(g.barLeft + (r.left + r.right) / 2, g.barTop + (r.top + r.bottom) / 2);
    }));
    Pump(20);
    EXPECT_EQ(ScreenPixel(View(), sx, sy), SkinPixel(bar, fx, fy)) << "the face back in place";
  }
  Key(VK_SUBTRACT, false, true);   // the file fitted again
  Key('C');
}

// A left press in the ruler band confines the pointer to the band, one in the
// waveform to the waveform area; the release frees it.
TEST_F(SoundFileViewTest, PressesConfineThePointerToTheirAreaUntilTheRelease) {
  const SoundFileGeometryRecord& g = SoundFileGeometry;
  RECT free = {};
  GetClipCursor(&free);
  struct Case { int y; RECT area; } cases[] = {
      {g.clientBottom - 5, {g.wave.left, g.rulerTop + 1, g.clientRight, g.clientBottom}},
      {g.wave.top + 20, g.wave},
  };
  const int x = g.wave.left + 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    Press(x, c.y);
    RECT clip = {};
    GetClipCursor(&clip);
    const RECT want = ScreenRectOf(c.area);
    EXPECT_TRUE(EqualRect(&clip, &want)) << clip.left << "," << clip.top << "," << clip.right << "," << clip.bottom;
    Release(x, c.y);
    GetClipCursor(&clip);
    EXPECT_TRUE(EqualRect(&clip, &free));
  }
}

// A click during play from the cursor restarts the play at the clicked x,
// even when the mouse has moved on before the stop completes.
TEST_F(SoundFileViewTest, PlayRestartsAtTheClickedPointAfterTheMouseMoved) {
  SoundFileViewState& v = SoundFileView;
  const SoundFileGeometryRecord& g = SoundFileGeometry;
  Key(VK_NUMPAD4);   // 64 samples per pixel
  Key(VK_HOME);
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out3");
  ASSERT_GE(Prefs.waveOutId[0], 1);
  Key(VK_SPACE);
  ASSERT_EQ(CurrentEngineState.load(), kEngineSfPlay) << (Boxes.empty() ? "" : Boxes[0]);
  ASSERT_TRUE(PumpUntil([] { return SoundFileTimes.playPosition >= 2000; }, 30000));
  const int x1 = g.wave.left + 400, x2 = g.wave.left + 100, y = g.wave.top + 30;
  const int64_t clicked = SoundFileXToFrame(x1);
  Press(x1, y);
  SendMessageA(View(), WM_MOUSEMOVE, 0, At(x2, y));   // before the engine has stopped
  Release(x2, y);
  ASSERT_TRUE(PumpUntil([&] { return CurrentEngineState.load() == kEngineSfPlay && v.playStart != 0; }, 30000));
  EXPECT_EQ(v.playStart, (uint32_t)clicked);
  Key(VK_SPACE);
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 30000));
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

// A click during loop play moves the nearer mark to the clicked frame and
// shows the new marked time at once; the loop goes on over the new area.
TEST_F(SoundFileViewTest, ClickDuringLoopPlayMovesTheNearerMarkAndShowsTheMarkedTime) {
  SoundFileViewState& v = SoundFileView;
  const SoundFileGeometryRecord& g = SoundFileGeometry;
  const TimeModeRecord mode = TimeModeState;
  TimeModeState.mode = kTimeModeSamples;
  Key(VK_NUMPAD4);
  Key(VK_HOME);
  DragInRuler(g.wave.left + 10, g.wave.left + 150);
  const uint32_t begin = v.markBegin;
  Prefs.waveOutId[0] = WaveOutIdOfPcm("out3");
  Key(VK_SPACE, false, true);
  ASSERT_EQ(CurrentEngineState.load(), kEngineSfLoopMarked) << (Boxes.empty() ? "" : Boxes[0]);
  const int x = g.wave.left + 120;   // nearer the end mark
  const uint32_t clicked = (uint32_t)SoundFileXToFrame(x);
  Press(x, g.wave.top + 30);
  Release(x, g.wave.top + 30);
  EXPECT_EQ(v.markBegin, begin);
  EXPECT_EQ(v.markEnd, clicked);
  char want[24];
  std::snprintf(want, sizeof want, "%010u", clicked - begin);
  EXPECT_STREQ(TimeReadout.markedTime, want);
  // The click's stop completes and its follow-up starts the loop again.
  ASSERT_TRUE(PumpUntil([] {
    return PendingFollowUpAction.load() == kFollowNone && CurrentEngineState.load() == kEngineSfLoopMarked;
  }, 30000));
  Key(VK_SPACE);
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 30000));
  TimeModeState = mode;
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

// The "SF Sample Info" title follows the open file's bits: after a 16-bit
// file replaces the 24-bit one, the title bar shows what a fresh paint of
// the window shows, which differs from the 24-bit title.
TEST_F(SoundFileViewTest, SampleInfoTitleFollowsTheOpenFilesBits) {
  Press(5, SoundFileGeometry.wave.top + 20);
  Release(5, SoundFileGeometry.wave.top + 20);
  ASSERT_NE(Views.soundFileInfo, nullptr);
  Pump(50);
  RECT client = {};
  GetClientRect(Views.soundFileInfo, &client);
  RECT band = {0, 0, client.right, ViewTitleBarHeight() > 0 ? ViewTitleBarHeight() : 20};
  const ScreenCapture bits24 = CaptureClient(Views.soundFileInfo, &band);
  WavFixture f;
  f.formatCode = 3;
  f.frames = 5000;
  const std::string other = folder + "stereo16.wav";
  ASSERT_TRUE(WriteWavFile(other, f));
  ASSERT_EQ(OpenSoundFile(other.c_str(), 0, 1), 0) << (Boxes.empty() ? "" : Boxes[0]);
  ASSERT_EQ(SoundFileView.bits, 16);
  GdiFlush();
  const ScreenCapture opened = CaptureClient(Views.soundFileInfo, &band);
  InvalidateRect(Views.soundFileInfo, nullptr, FALSE);
  UpdateWindow(Views.soundFileInfo);
  Pump(20);
  const ScreenCapture fresh = CaptureClient(Views.soundFileInfo, &band);
  EXPECT_NE(bits24.bits, fresh.bits) << "the 16-bit title differs from the 24-bit one";
  EXPECT_EQ(opened.bits, fresh.bits) << "the title was redrawn with the new bits";
  DestroySampleInfoWindow();
}

// Context help over the view: each button of the bar frames the rectangle
// its click takes, with the entry of its name; the title band, the meter
// column, the ruler band and the waveform frame theirs.
TEST_F(SoundFileViewTest, ContextHelpFramesEachButtonAndAreaOfTheView) {
  const SoundFileGeometryRecord& g = SoundFileGeometry;
  const char* names[kSfButtonCount] = {
      "SoundFile Zoom-In Full Button", "SoundFile Zoom-In Button",    "SoundFile Zoom-Out Button",
      "SoundFile Zoom-Out Full Button", "SoundFile Lock Zone",        "SoundFile Up Button",
      "SoundFile 0db Button",          "SoundFile Down Button",       "SoundFile Mark Begin Button",
      "SoundFile Mark End Button",     "SoundFile Out Zone",          "SoundFile Record Button"};
  ContextHelpPointer help;
  for (int b = 0; b < kSfButtonCount; ++b) {
    SCOPED_TRACE(names[b]);
    const RECT& r = kSoundFileButtons[b].rect;
    RECT framed = {};
    EXPECT_EQ(help.NameAt(View(), {g.barLeft + (r.left + r.right) / 2, g.barTop + (r.top + r.bottom) / 2}, &framed),
              names[b]);
    const RECT want = {g.barLeft + r.left, g.barTop + r.top, g.barLeft + r.right - 1, g.barTop + r.bottom - 1};
    EXPECT_TRUE(EqualRect(&framed, &want)) << framed.left << "," << framed.top << "-" << framed.right << ","
                                           << framed.bottom;
  }
  struct Case { POINT at; const char* name; } cases[] = {
      {{g.barLeft + 440, g.barTop + 20}, "-"},   // between the vertical zoom and the mark buttons
      {{g.closeLeft + 5, g.titleHeight / 2}, "SoundFile Close Zone"},
      {{200, g.titleHeight / 2}, "SoundFile TitleBar"},
      {{5, g.wave.top + 20}, "SoundFile Sample Info View"},
      {{g.wave.left + 300, g.clientBottom - 5}, "SoundFile TimeLine Ruler"},
      {{g.wave.left + 300, g.wave.top + 20}, "SoundFile Wave Display"},
  };
  for (const Case& c : cases) EXPECT_EQ(help.NameAt(View(), c.at), c.name);
}
