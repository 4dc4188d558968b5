// The record controls as the other views reach them, under Xvfb with the
// default skin: a click on the record button of a MultiTrack input row arms
// and disarms its track (Shift resets the input levels first, Ctrl arms
// from the template), not while streaming and not on a Rtn row; a HotTrack
// change scrolls the Record view to the track's column unless the view is
// locked from its title bar; a mono-mode change of a mixer channel moves the
// meter recording it to the matching channel code, but not under a run.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>
#include "editing/editing_services.h"
#include "editing/multitrack_view.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/record_files.h"
#include "engine/record_meters.h"
#include "mixer/mixer_labels.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "mixer/mixer_setter.h"
#include "session/edl_file_sections.h"
#include "session/session_format.h"
#include "session/session_services.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/view_windows.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_test_setup.h"

namespace {

void Pump(int rounds) {
  MSG msg;
  for (int i = 0; i < rounds; ++i) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(5);
  }
}

void Register(const char* name, WNDPROC proc, UINT style) {
  UnregisterClassA(name, GetModuleHandleA(nullptr));
  WNDCLASSA wc = {};
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  ASSERT_TRUE(RegisterClassA(&wc));
}

class RecordWiring : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(LoadTestSkinForViews(), kStartupOk);
    PrepareSessionProcess();
    Register("KELVARION_RECORD", RecordViewWndProc, CS_OWNDC | CS_BYTEALIGNCLIENT);
    Register("KELVARION_MULTITRACK", MultiTrackWndProc, CS_OWNDC | CS_DBLCLKS);
    ASSERT_EQ(CreateRecordView(), 0);
  }
  static void TearDownTestSuite() { DestroyRecordView(); }

  std::string folder;
  void SetUp() override {
    ResetSessionTables();
    for (int r = 0; r < kMtRowCount; r++) MtTrackOrder[r] = r;
    folder = FreshScratchFolder("recwire");
    strcpy(RecordFileBaseName, (folder + "Song").c_str());
    strcpy(SessionPath, (folder + "Song.edl").c_str());
    memset(MixerLabels, 0, sizeof MixerLabels);
    for (int s = 0; s < 8; s++) Prefs.waveInId[s] = -1;
    Prefs.waveInId[0] = 0;
    Prefs.waveInId[1] = 1;
    SessionSampleRate = 44100;
    Working.sessionBits = 16;
    RecordPacking = 2;
    CurrentEngineState = kEngineIdle;
    memset(&RecordTemplate, 0, sizeof RecordTemplate);
    ResetRecordInputLevels();
    RecordViewLocked = 0;
    MtView.rowHeight = 0;
    MtView.firstVisibleRow = 0;
    HotTrackRow = 0;
    ASSERT_EQ(CreateMultiTrackWindow(), 0);
    SetWindowPos(MtSurfaces.window, HWND_TOP, 0, 0, 1000, 700, SWP_NOACTIVATE);
    LayoutMultiTrackView(nullptr);
    ShowWindow(MtSurfaces.window, SW_SHOWNOACTIVATE);
    UpdateWindow(MtSurfaces.window);
    Shell.focusedView = MtSurfaces.window;
    SetFocus(MtSurfaces.window);
    Pump(2);
  }
  void TearDown() override {
    CurrentEngineState = kEngineIdle;
    RecordButtons.runActive = 0;
    while (ArmedMeterCount() > 0) DisarmRecordTrack(RecordMeters[ActiveMeterSlots[0]].track);
    RecordViewLocked = 0;
    DestroyMultiTrackWindow();
    Pump(2);
    SessionPath[0] = 0;
  }

  // A left click at a point of a row's header (header coordinates).
  static void HeaderClick(int row, int x, int y) {
    const int cx = MtView.buttonColumnWidth + x, cy = MtView.rowY[row - MtView.firstVisibleRow] + y;
    SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cx, cy));
    SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(cx, cy));
  }
  static void RecordButton(int row, bool shift = false, bool ctrl = false) {
    OneShotShift = shift;
    OneShotCtrl = ctrl;
    HeaderClick(row, 150, 10);
    OneShotShift = OneShotCtrl = false;
  }
  static COLORREF WindowPixel(HWND w, int x, int y) {
    HDC dc = GetDC(w);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(w, dc);
    return c;
  }
  static COLORREF SkinPixel(const char* name, int x, int y) {
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, Skin(SkinIndex(name)).handle);
    const COLORREF c = GetPixel(mem, x, y);
    SelectObject(mem, old);
    DeleteDC(mem);
    return c;
  }
  static std::string Layout() {
    std::string s;
    for (int i = 0; i < ArmedMeterCount(); i++) {
      const RecordMeterSlot& m = RecordMeters[ActiveMeterSlots[i]];
      char text[8];
      FormatMeterSource(m.sourceCode, m.sourceIndex, text);
      s += (s.empty() ? "" : " ") + std::to_string(m.track) + ":" + text;
    }
    return s;
  }
  static int ColumnWidth() { return Skin(SkinIndex("Audio_Record_Meter")).width; }
};

TEST_F(RecordWiring, TheRecordButtonOfAnInputRowArmsAndDisarmsItsTrack) {
  const int px = MtView.buttonColumnWidth + 150, py = MtView.rowY[3] + 10;
  const COLORREF up = WindowPixel(MtSurfaces.window, px, py);
  RecordButton(3);
  Pump(2);
  EXPECT_TRUE(TrackArmedForRecord(3));
  EXPECT_EQ(Layout(), "3:D-01S");
  EXPECT_TRUE(IsWindowVisible(Views.record));
  // The pressed button is drawn in the row.
  EXPECT_EQ(WindowPixel(MtSurfaces.window, px, py), SkinPixel("Audio_MT_Sw_Record", 10, 7));
  RecordButton(3);
  Pump(2);
  EXPECT_FALSE(TrackArmedForRecord(3));
  EXPECT_EQ(ArmedMeterCount(), 0);
  EXPECT_EQ(WindowPixel(MtSurfaces.window, px, py), up);
  // Beside the button (the label box, the zero button) nothing is armed.
  HeaderClick(3, 165, 10);
  EXPECT_EQ(ArmedMeterCount(), 0);
}

TEST_F(RecordWiring, ShiftResetsTheLevelsAndCtrlArmsFromTheTemplate) {
  RecordTemplate.count = 2;
  RecordTemplate.sourceCode[0] = kSourceDeviceRight;
  RecordTemplate.sourceIndex[0] = 1;
  RecordTemplate.sourceCode[1] = kSourceDeviceStereo;
  RecordTemplate.sourceIndex[1] = 0;
  RecordTemplate.trackOffset[0] = 1;
  RecordButton(2, false, true);
  EXPECT_EQ(Layout(), "2:D-02R 4:D-01S");
  RecordInputLevels[6] = 100;
  RecordInputLevels[kSfMeterLevel] = 7;
  RecordButton(6, true, false);
  EXPECT_EQ(RecordInputLevels[6], 320);
  EXPECT_EQ(RecordInputLevels[kSfMeterLevel], 320);
  EXPECT_TRUE(TrackArmedForRecord(6));
}

TEST_F(RecordWiring, NoArmingWhileStreamingOrOnARowThatIsNoInputTrack) {
  CurrentEngineState = kEngineMtPlay;
  RecordButton(1);
  EXPECT_EQ(ArmedMeterCount(), 0);
  CurrentEngineState = kEngineIdle;
  RecordButton(1);
  EXPECT_TRUE(TrackArmedForRecord(1));
  int rtn = -1;
  for (int t = 0; t < kMtRowCount && rtn < 0; t++)
    if (MtKindOfTrack(t) == kMtKindRtn) rtn = t;
  ASSERT_GE(rtn, 0);
  MtTrackOrder[rtn] = 0;
  MtTrackOrder[0] = rtn;   // the Rtn track shown in the first row
  RedrawMtView();
  RecordButton(0);
  EXPECT_EQ(Layout(), "1:D-01S");
}

TEST_F(RecordWiring, AHotTrackChangeScrollsTheRecordViewUnlessItIsLocked) {
  for (int row = 0; row < 4; row++) RecordButton(row);
  ASSERT_EQ(ArmedMeterCount(), 4);
  // Sized down to one column.
  RECT w;
  GetWindowRect(Views.record, &w);
  RECT sizing = {w.left, w.top, w.left + ColumnWidth() + 20, w.bottom};
  SendMessageA(Views.record, WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&sizing));
  SetWindowPos(Views.record, nullptr, sizing.left, sizing.top, sizing.right - sizing.left, sizing.bottom - sizing.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  RecordFirstMeterShown = 0;
  // A click in the rows of row 2 makes it the HotTrack.
  const int x = MtView.timeAreaX + 40;
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, MtView.rowY[2] + 10));
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x, MtView.rowY[2] + 10));
  ASSERT_EQ(HotTrackRow, 2);
  EXPECT_EQ(RecordFirstMeterShown, 2);
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, MtView.rowY[1] + 10));
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x, MtView.rowY[1] + 10));
  EXPECT_EQ(RecordFirstMeterShown, 1);
  // The lock: a right click on the title bar's close box; its box shows the lock.
  RECT client;
  GetClientRect(Views.record, &client);
  const int lx = client.right - SkinMetrics.closeWidth / 2, ly = SkinMetrics.viewTitleHeight / 2;
  SendMessageA(Views.record, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(lx, ly));
  SendMessageA(Views.record, WM_RBUTTONUP, 0, MAKELPARAM(lx, ly));
  ASSERT_EQ(RecordViewLocked, 1);
  EXPECT_TRUE(ViewIsLocked(kViewRecord));
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, MtView.rowY[3] + 10));
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x, MtView.rowY[3] + 10));
  ASSERT_EQ(HotTrackRow, 3);
  EXPECT_EQ(RecordFirstMeterShown, 1);
  SendMessageA(Views.record, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(lx, ly));
  SendMessageA(Views.record, WM_RBUTTONUP, 0, MAKELPARAM(lx, ly));
  EXPECT_FALSE(ViewIsLocked(kViewRecord));
}

TEST_F(RecordWiring, AMonoModeChangeMovesTheChannelMeterToTheMatchingCode) {
  MixerParams.live[5][kInMonoMode] = 0;
  ArmRecordTrack(5, kSourceChannelStereo, 5);
  ASSERT_EQ(RecordMeters[FindMeterSlotOfTrack(5)].sourceCode, kSourceChannelStereo);
  MixerControlChange c = {5, kInMonoMode, 4, 0, 6, {-1, -1}, kChangeFromMouse, 0, nullptr};
  ApplyMixerControlChange(c);   // "R Only"
  const RecordMeterSlot& m = RecordMeters[FindMeterSlotOfTrack(5)];
  EXPECT_EQ(m.sourceCode, kSourceChannelRight);
  EXPECT_EQ(m.sourceIndex, 5);
  EXPECT_EQ(m.mono, 1);
  // Under a run the meter keeps the code its take started with.
  RecordButtons.runActive = 1;
  c.value = 0;
  ApplyMixerControlChange(c);
  EXPECT_EQ(m.sourceCode, kSourceChannelRight);
  RecordButtons.runActive = 0;
  c.value = 1;
  ApplyMixerControlChange(c);
  EXPECT_EQ(m.sourceCode, kSourceChannelLeft);
}

}  // namespace
