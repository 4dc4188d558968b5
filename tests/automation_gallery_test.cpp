// Automation presets and the Automation Gallery in real windows: "Save
// Automation File" from the gallery's menu writes the HotTrack's marked
// entries (through the data-type filter) into the file the save dialog is
// given; the gallery lists the folder's presets, draws the selected one in
// its pane at the scale the pane's width gives, and its Insert button puts
// it at the cursor or stretched into the marked area; hostile files (a
// newer version, a count that is negative or whose byte size overflows, a
// record that is no automation point) are refused with the format message,
// a preset of another channel type with "Channel Type MisMatch!".
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "editing/editing_services.h"
#include "editing/multitrack_view.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/multitrack_play.h"
#include "engine/run_setup.h"
#include "engine/wave_device_calls.h"
#include "engine/wave_devices.h"
#include "mixer/automation_edits.h"
#include "mixer/automation_entries.h"
#include "mixer/automation_gallery.h"
#include "mixer/automation_presets.h"
#include "mixer/mixer_services.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "shell/little_endian.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/view_windows.h"
#include "shell/critical_sections.h"
#include "tests/support/engine_test_window.h"
#include "tests/support/expected_mix.h"
#include "tests/support/message_pump.h"
#include "tests/support/program_driver.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/undo_test_session.h"
#include "tests/support/view_test_setup.h"
#include "tests/support/window_driver.h"

namespace {

constexpr int kChannel = 2;   // the HotTrack's: input 3

struct Point {
  uint32_t position;
  int dataType, value;
  bool operator==(const Point& o) const { return position == o.position && dataType == o.dataType && value == o.value; }
};
std::ostream& operator<<(std::ostream& o, const Point& p) {
  return o << "{" << p.position << ", " << p.dataType << ", " << p.value << "}";
}
std::vector<Point> ListOf(int channel) {
  int32_t n = 0;
  AutomationEntry* l = AutomationListOf(channel, &n);
  std::vector<Point> out;
  for (int i = 0; l && i < n; i++) out.push_back({l[i].position, l[i].dataType, l[i].value});
  return out;
}

// A preset file as bytes: the header words and the records.
std::string PresetBytes(const char* magic, int32_t version, uint32_t count, int32_t size, int32_t type,
                        const std::vector<AutomationEntry>& records) {
  std::string b(256, '\0');
  memcpy(&b[0], magic, strlen(magic));
  WriteLe32(reinterpret_cast<uint8_t*>(&b[128]), static_cast<uint32_t>(version));
  WriteLe32(reinterpret_cast<uint8_t*>(&b[132]), count);
  WriteLe32(reinterpret_cast<uint8_t*>(&b[136]), static_cast<uint32_t>(size));
  WriteLe32(reinterpret_cast<uint8_t*>(&b[140]), static_cast<uint32_t>(type));
  for (const AutomationEntry& e : records) b.append(reinterpret_cast<const char*>(&e), sizeof e);
  return b;
}
AutomationEntry Record(uint32_t position, int dataType, int value) {
  AutomationEntry e;
  memset(&e, 0xFF, sizeof e);
  e.kind = 5;
  e.position = position;
  e.live = 0;
  e.slope = 1;
  e.reserved4 = 0;
  e.dataType = dataType;
  e.value = value;
  e.minimum = 0;
  e.maximum = 400;
  return e;
}

// Answers the save dialog with the path when it shows.
struct SaveDialogAnswer {
  std::atomic<bool> shown{false};
  WhenWindowShows answer;
  explicit SaveDialogAnswer(std::string path)
      : answer("Save Automation Preset File", [this, path](HWND dialog) {
          shown = true;
          Sleep(300);
          TypeFileNameAndOk(dialog, path);
        }) {}
};

struct AutomationGalleryTest : ::testing::Test {
  UndoTestSession s;
  std::string folder;   // the gallery's folder

  static void SetUpTestSuite() {
    ASSERT_EQ(LoadTestSkinForViews(), kStartupOk);
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC | CS_DBLCLKS;
    wc.lpfnWndProc = MultiTrackWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KELVARION_MULTITRACK";
    RegisterClassA(&wc);
  }
  void SetUp() override {
    StartUndoTestSession(&s, "autogallery", 10);
    CurrentEngineState = kEngineIdle;
    AutomationMode = 1;
    AutomationWriteEnabled = ViewFilterMode = OffsetMode = RelativeOffsetMode = 0;
    AutomationTypeFilter = {-1, -1, -1, -1, -1, -1, -1};
    for (int r = 0; r < kMtRowCount; r++) MtTrackOrder[r] = r;
    HotTrackRow = kChannel;
    MtCursor = 0;
    MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
    ASSERT_EQ(CreateMultiTrackWindow(), 0);
    ASSERT_EQ(CreateAutomationGalleryWindow(), 0);
    SetWindowPos(Views.automationGallery, HWND_TOP, 20, 20, 480, 260, SWP_NOACTIVATE);
    ShowWindow(Views.automationGallery, SW_SHOWNOACTIVATE);
    folder = s.folder + "presets\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    Working.mixTemplateFolder[0] = 0;
    Working.automationGalleryFolder[0] = 0;
    Pump(125);
  }
  void TearDown() override {
    AutomationMode = 0;
    ViewFilterMode = 0;
    DestroyAutomationGalleryWindow();
    DestroyMultiTrackWindow();
    Working.automationGalleryFolder[0] = 0;
    Pump(10);
    EndUndoTestSession();
  }
  void Fill(int channel, const std::vector<Point>& points) {
    for (const Point& p : points)
      ASSERT_EQ(AppendAutomationEntry(-1, channel, p.position, 0, p.dataType, p.value, 0, 400, 1), 0);
  }
  void Click(const RECT& r) {
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(Views.automationGallery, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(Views.automationGallery, WM_LBUTTONUP, 0, at);
    Pump(10);
  }
  void Select(const char* name) {
    HWND list = AutomationGallery.list;
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    const LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(name));
    ASSERT_GE(at, 0) << name;
    SendMessageA(list, LB_SETSEL, TRUE, at);
  }
  // Saves the marked entries through button 1's menu item "Save Automation
  // File" into folder\name.aut.
  void SaveThroughTheMenu(const std::string& name) {
    SaveDialogAnswer answer(folder + name + ".aut");
    {
      PopupMenuKeys menu({{VK_DOWN, VK_DOWN, VK_RETURN}});   // past "Open Directory ..." and the separator
      Click(AutomationGallery.menuButton);
    }
    answer.answer.Stop();
    EXPECT_TRUE(answer.shown.load()) << "no save dialog";
  }
};

TEST_F(AutomationGalleryTest, SavingWritesTheMarkedEntriesRelativeToTheFirst) {
  OpenAutomationGalleryFolder((folder + "*.aut").c_str());
  EXPECT_EQ(Working.automationGalleryFolder[0], 0) << "an empty folder is no folder";
  char title[400];
  FormatAutomationGalleryTitle(title, sizeof title);
  EXPECT_STREQ(title, "Automation Gallery ");

  Fill(kChannel, {{10000, kInFader, 100}, {48000, kInFader, 300}, {60000, kInPan, 20}, {96000, kInFader, 200},
                  {200000, kInFader, 1}});
  MtMarkedArea.markIn = 40000;
  MtMarkedArea.markOut = 100000;
  Working.mixTemplateFolder[0] = 0;
  SaveThroughTheMenu("moves");
  const std::string bytes = ReadWholeFile(folder + "moves.aut");
  ASSERT_EQ(bytes.size(), 256u + 3 * 64);
  EXPECT_STREQ(bytes.c_str(), "KELVARION - VIRTUAL - AUTOMATION PRESET");
  const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes.data());
  EXPECT_EQ(ReadLeInt32(b + 128), 10);
  EXPECT_EQ(ReadLeInt32(b + 132), 3);
  EXPECT_EQ(ReadLeInt32(b + 136), 64);
  EXPECT_EQ(ReadLeInt32(b + 140), 0) << "an input track";
  EXPECT_EQ(std::string(bytes, 144, 112), std::string(112, '\0'));
  AutomationEntry r[3];
  memcpy(r, b + 256, sizeof r);
  EXPECT_EQ(r[0].position, 0u);
  EXPECT_EQ(r[1].position, 12000u);
  EXPECT_EQ(r[2].position, 48000u);
  EXPECT_EQ(r[2].value, 200);
  EXPECT_EQ(r[1].dataType, kInPan);
  EXPECT_EQ(std::string(Working.mixTemplateFolder), folder) << "the last-used template folder";

  // With the filter on the input pan, only the pan entry, at 0.
  ViewFilterMode = 1;
  AutomationTypeFilter = {kInPan, kMixerInput, -1, -1, -1, -1, -1};
  SaveThroughTheMenu("pan");
  const std::string pan = ReadWholeFile(folder + "pan.aut");
  ASSERT_EQ(pan.size(), 256u + 64);
  AutomationEntry p;
  memcpy(&p, pan.data() + 256, sizeof p);
  EXPECT_EQ(p.position, 0u);
  EXPECT_EQ(p.dataType, kInPan);

  // Nothing marked, nothing in range: the notices, no dialog.
  MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
  MessageBoxCatcher boxes;
  EXPECT_EQ(SaveAutomationPreset(), 1);
  MtMarkedArea.markIn = 300000;
  MtMarkedArea.markOut = 400000;
  EXPECT_EQ(SaveAutomationPreset(), 1);
  EXPECT_EQ(boxes.texts, (std::vector<std::string>{"No Currently Marked MT Area!", "No Active Automation Entries In Range!"}));
}

TEST_F(AutomationGalleryTest, InsertPutsThePresetAtTheCursorOrStretchedIntoTheMarkedArea) {
  ASSERT_TRUE(WriteWholeFile(folder + "two.aut", PresetBytes("KELVARION - VIRTUAL - AUTOMATION PRESET", 10, 2, 64, 0,
                                                             {Record(0, kInFader, 300), Record(24000, kInFader, 100)})));
  ASSERT_TRUE(WriteWholeFile(folder + "alpha.aut", PresetBytes("kelvarion - virtual - automation preset", 9, 1, 64, 0,
                                                               {Record(0, kInMute, 1)})));
  OpenAutomationGalleryFolder((folder + "*.aut").c_str());
  ASSERT_EQ(SendMessageA(AutomationGallery.list, LB_GETCOUNT, 0, 0), 2) << "a lower-case magic is accepted";
  char title[400];
  FormatAutomationGalleryTitle(title, sizeof title);
  EXPECT_EQ(std::string(title), "Automation Gallery  - [" + folder + "*.aut]");

  Fill(kChannel, {{30000, kInMute, 1}});
  Select("two");
  MtCursor = 96000;
  Click(AutomationGallery.insertButton);
  EXPECT_EQ(ListOf(kChannel), (std::vector<Point>{{30000, kInMute, 1}, {96000, kInFader, 300}, {120000, kInFader, 100}}));
  EXPECT_STREQ(EdlUndoLabel, "_Insert-Automation-To-MT");
  UndoEdl(1);
  EXPECT_EQ(ListOf(kChannel), (std::vector<Point>{{30000, kInMute, 1}}));

  MtMarkedArea.markIn = 48000;
  MtMarkedArea.markOut = 144000;
  PressKey(AutomationGallery.list, VK_INSERT);
  Pump(20);
  EXPECT_EQ(ListOf(kChannel), (std::vector<Point>{{30000, kInMute, 1}, {48000, kInFader, 300}, {144000, kInFader, 100}}));

  // Two selected: the insert warns, the preview still draws the first.
  SendMessageA(AutomationGallery.list, LB_SETSEL, TRUE, -1);
  MessageBoxCatcher boxes;
  Click(AutomationGallery.insertButton);
  EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Multiple Items Are Currently Selected!"}));
}

TEST_F(AutomationGalleryTest, HostilePresetsAreRefusedAndChangeNothing) {
  const char* kMagic = "KELVARION - VIRTUAL - AUTOMATION PRESET";
  const char* kFormat = "Incorrect File Format!\nPossibly A Newer EDL Version.";
  AutomationEntry notAPoint = Record(0, kInFader, 1);
  notAPoint.kind = -1;
  struct Case { const char* what; std::string bytes; const char* message; } cases[] = {
      {"a newer version", PresetBytes(kMagic, 11, 1, 64, 0, {Record(0, kInFader, 1)}), kFormat},
      {"a negative count", PresetBytes(kMagic, 10, 0xFFFFFFFFu, 64, 0, {Record(0, kInFader, 1)}), kFormat},
      // 0x04000001 x 64 is 64 in 32 bits: it passed a signed product check.
      {"a count whose bytes overflow", PresetBytes(kMagic, 10, 0x04000001u, 64, 0, {Record(0, kInFader, 1)}), kFormat},
      {"another record size", PresetBytes(kMagic, 10, 1, 60, 0, {Record(0, kInFader, 1)}), kFormat},
      {"a record that is no automation point", PresetBytes(kMagic, 10, 1, 64, 0, {notAPoint}), kFormat},
      {"a data type past 119", PresetBytes(kMagic, 10, 1, 64, 0, {Record(0, 400, 1)}), kFormat},
      {"fewer records than counted", PresetBytes(kMagic, 10, 3, 64, 0, {Record(0, kInFader, 1)}),
       "Trouble Reading File!"},
      {"a Rtn preset on an input track", PresetBytes(kMagic, 10, 1, 64, 1, {Record(0, kInFader, 1)}),
       "Channel Type MisMatch!"},
  };
  Fill(kChannel, {{7000, kInFader, 9}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteWholeFile(folder + "bad.aut", c.bytes));
    OpenAutomationGalleryFolder((folder + "*.aut").c_str());
    Select("bad");
    MessageBoxCatcher boxes;
    Click(AutomationGallery.insertButton);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{c.message}));
    EXPECT_EQ(ListOf(kChannel), (std::vector<Point>{{7000, kInFader, 9}}));
    AutomationPreset preset;
    const bool readable = std::string(c.message) == "Channel Type MisMatch!";
    EXPECT_EQ(ReadAutomationPreset((folder + "bad.aut").c_str(), &preset, false) == kPresetRead, readable)
        << "the preview's quiet read";
  }
}

// The pane draws the selected preset: a preset whose last record lies at
// 10000 in a pane 204 pixels wide is drawn at 50 samples per pixel, its
// fader lines yellow at x 2 and 202.
TEST_F(AutomationGalleryTest, ThePreviewDrawsTheSelectedPresetAtThePanesScale) {
  EXPECT_EQ(AutomationPreviewScale(10000, 204), 50u);
  EXPECT_EQ(AutomationPreviewScale(150, 204), 1u);
  ASSERT_TRUE(WriteWholeFile(folder + "fade.aut", PresetBytes("KELVARION - VIRTUAL - AUTOMATION PRESET", 10, 2, 64, 0,
                                                              {Record(0, kInFader, 400), Record(10000, kInFader, 200)})));
  // Size the gallery so that the pane's client area is 204 pixels wide.
  for (int i = 0; i < 4; i++) {
    RECT pane;
    GetClientRect(AutomationGallery.preview, &pane);
    RECT outer;
    GetWindowRect(Views.automationGallery, &outer);
    const int width = outer.right - outer.left + (204 - pane.right) * 2;
    SetWindowPos(Views.automationGallery, nullptr, 0, 0, width, 260, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump(10);
  }
  RECT pane;
  GetClientRect(AutomationGallery.preview, &pane);
  EXPECT_EQ(pane.right, 204) << "the gallery was not sized to the pane's width";
  // Whatever width it got: the last record's position over the width less 4
  // samples per pixel, at least 1.
  const uint32_t perPixel = std::max<uint32_t>(1, 10000u / static_cast<uint32_t>(pane.right - 4));
  const int lastX = static_cast<int>(10000u / perPixel) + 2;
  ASSERT_GT(lastX, 10);
  OpenAutomationGalleryFolder((folder + "*.aut").c_str());
  Pump(20);
  HDC dc = AutomationGallery.previewDc;
  DrawAutomationPresetPreview(dc);
  const int base = pane.bottom - 6;
  const COLORREF yellow = RGB(255, 255, 64);
  EXPECT_EQ(GetPixel(dc, 2, base), yellow);
  EXPECT_EQ(GetPixel(dc, lastX, base), yellow);
  EXPECT_NE(GetPixel(dc, lastX / 2, base), yellow);
}

// The gallery during a real MultiTrack play: the HotTrack's track is a
// live input track on output 1, whose slot plays on the device behind
// out2.raw, so the session plays until it is stopped.
struct AutomationGalleryDuringPlay : AutomationGalleryTest {
  std::vector<uint8_t> inRing = std::vector<uint8_t>(256 * 1024, 0);
  void SetUp() override {
    AutomationGalleryTest::SetUp();
    rendertest::ResetRenderSession();
    HotTrackRow = kChannel;
    WaveCalls = kWinmmWaveCalls;
    WaveCalls.messageBox = RecordBox;
    EngineMessageBox = RecordBox;
    Boxes.clear();
    SetWaveSlotRing(true, 0, inRing.data(), static_cast<uint32_t>(inRing.size()));
    Prefs.waveOutId[0] = WaveOutIdOfPcm("out2");
    Prefs.waveInId[0] = 0;
    Prefs.outputBufferSize = 4096;
    Prefs.inputBufferSize = 1024;
    Prefs.outputPreloadCount = 8;
    rendertest::SetConsoleValue(kChannel, kInSource, 1);
    rendertest::RouteToOutput1(kChannel, 320, 160);
  }
  void TearDown() override {
    rendertest::StopLeftoverRun();
    EXPECT_EQ(CurrentEngineState.load(), kEngineIdle);
    WaveCalls = kWinmmWaveCalls;
    EngineMessageBox = ShowMessageBox;
    AutomationGalleryTest::TearDown();
  }
  static SamplePosition Processed() { return EngineRunPositions.channelProcessed[kChannel].load(); }
};

// Button 2 still inserts while the transport runs: the preset lands in the
// HotTrack's list (grown under the list locks the engine's walk takes), the
// engine's cursor names the next entry to play, which it plays when the play
// reaches it, and the play goes on.
TEST_F(AutomationGalleryDuringPlay, Button2InsertsThePresetAndThePlayGoesOn) {
  constexpr uint32_t kFar = 100000000;   // an entry the play never reaches
  Fill(kChannel, {{kFar, kInFader, 200}});
  PressMtPlayButton();
  ASSERT_EQ(CurrentEngineState.load(), kEngineMtPlay) << (Boxes.empty() ? "" : Boxes[0]);
  ASSERT_TRUE(PumpUntil([] { return Processed() >= 44100; }, 20000)) << Processed();

  // A preset whose second record lies ten seconds ahead of the play.
  uint32_t ahead = Processed() + 441000;
  ASSERT_TRUE(WriteWholeFile(folder + "ahead.aut", PresetBytes("KELVARION - VIRTUAL - AUTOMATION PRESET", 10, 2, 64, 0,
                                                               {Record(0, kInFader, 250), Record(ahead, kInFader, 100)})));
  OpenAutomationGalleryFolder((folder + "*.aut").c_str());
  Select("ahead");
  Click(AutomationGallery.insertButton);
  // The preset lands at the cursor, p, which follows the play.
  const std::vector<Point> list = ListOf(kChannel);
  ASSERT_EQ(list.size(), 3u);
  const uint32_t p = list[0].position;
  EXPECT_EQ(list, (std::vector<Point>{{p, kInFader, 250}, {p + ahead, kInFader, 100}, {kFar, kInFader, 200}}));
  {
    LockGuard walk(TrackProcessLock);
    const int32_t i = EngineAutomationCursor.nextIndex[kChannel];
    ASSERT_GE(i, 0);
    ASSERT_LT(i, EdlTables.automationCount[kChannel]);
    EXPECT_EQ(EngineAutomationCursor.nextPosition[kChannel], EdlTables.automation[kChannel][i].position);
    EXPECT_EQ(EngineAutomationCursor.nextPosition[kChannel], p + ahead) << "the cursor waits for the inserted move";
  }
  ahead += p;
  ASSERT_LT(Processed(), ahead);
  ASSERT_EQ(CurrentEngineState.load(), kEngineMtPlay);

  // The play reaches the inserted move, plays it, and goes on.
  ASSERT_TRUE(PumpUntil([&] { return Processed() > ahead + 44100 || CurrentEngineState.load() != kEngineMtPlay; }, 60000))
      << Processed();
  EXPECT_EQ(CurrentEngineState.load(), kEngineMtPlay) << (Boxes.empty() ? "" : Boxes[0]);
  EXPECT_EQ(MixerParams.automated[kChannel][kInFader], 100);
  const uint32_t done = WaveOutSlots[0].buffersDone.load();
  EXPECT_TRUE(PumpUntil([&] { return WaveOutSlots[0].buffersDone.load() >= done + 4; }, 10000));
  PressMtStopButton();
  ASSERT_TRUE(PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 10000));
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

}  // namespace
