// The MultiTrack view in a real window under the harness's X display: a
// session made here (entries on several tracks, one selected, the cursor
// inside an entry) is drawn as the view places it, checked pixel by pixel in
// the back buffer and on the screen, and saved as a screenshot; the window
// snaps to whole rows; the one-row scroll reuses the drawn rows; the play
// cursor follows; drawing from several threads at once leaves the buffers
// exactly as one thread would; and the time panel shows the cursor in every
// time mode.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <string>
#include <vector>
#include "editing/multitrack_view.h"
#include "editing/mt_automation_lines.h"
#include <algorithm>
#include "engine/channel_dynamics.h"
#include "mixer/automation_edits.h"
#include "mixer/threshold_overlay.h"
#include "mixer/automation_entries.h"
#include "mixer/mixer_setter.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/multitrack_play.h"
#include "engine/ram_preload.h"
#include "engine/run_setup.h"
#include "engine/source_refill.h"
#include "engine/track_streams.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_services.h"
#include "session/edl_file.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/session_services.h"
#include "shell/main_window.h"
#include "plugins/plugin_services.h"
#include "session/time_displays.h"
#include "shell/worker_threads.h"
#include "shell/critical_sections.h"
#include "shell/keyboard_hook.h"
#include "shell/drawing_helpers.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/view_windows.h"
#include "tests/support/screenshots.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"
#include "editing/mt_zoom_and_marks.h"
#include "editing/mt_rows.h"
#include "engine/sync_modes.h"
#include "shell/popups.h"
#include "session/sound_file_table.h"
#include "session/session_format.h"
#include "editing/mt_mixer_links.h"
#include "editing/smpte_entry_popup.h"
#include "editing/track_labels.h"
#include "mixer/mixer_services.h"
#include "session/tempo_map.h"
#include "session/time_base.h"
#include "shell/text_entry.h"
#include "tests/support/window_driver.h"
#include "tests/support/view_test_setup.h"

namespace {

constexpr int kRate = 44100;

struct Pixel {
  int r, g, b;
  bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Pixel& o) const { return !(*this == o); }
};
std::ostream& operator<<(std::ostream& os, const Pixel& p) { return os << "(" << p.r << "," << p.g << "," << p.b << ")"; }

Pixel BufferPixel(int x, int y) {
  GdiFlush();
  const MtSurfaceRecord& s = MtSurfaces;
  const uint8_t* p = s.bufferBits[s.current] + size_t(s.bufferHeight - 1 - y) * s.bufferStride + size_t(x) * 3;
  return {p[2], p[1], p[0]};
}
Pixel SkinPixel(int index, int x, int y) {
  const SkinBitmap& b = SkinBitmaps[index];
  const uint8_t* p = b.bits + size_t(b.height - 1 - y) * b.stride + size_t(x) * 3;
  return {p[2], p[1], p[0]};
}
Pixel ScreenPixel(int x, int y) {   // client coordinates of the MultiTrack window
  POINT p = {x, y};
  ClientToScreen(MtSurfaces.window, &p);
  HDC screen = GetDC(nullptr);
  COLORREF c = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return {GetRValue(c), GetGValue(c), GetBValue(c)};
}


Pixel PixelOf(COLORREF c) { return {GetRValue(c), GetGValue(c), GetBValue(c)}; }
ScreenCapture CaptureClient(const RECT& r) { return CaptureClient(MtSurfaces.window, &r); }

// A copy of the current back buffer's rows (rows top to the ruler, from the button column).
std::vector<Pixel> RowsOfBuffer() {
  std::vector<Pixel> v;
  for (int y = MtView.rowsTop; y < MtView.rulerTop - 1; ++y)
    for (int x = MtView.buttonColumnWidth; x < MtView.body.right; ++x) v.push_back(BufferPixel(x, y));
  return v;
}
int CountDifferences(const std::vector<Pixel>& a, const std::vector<Pixel>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += !(a[i] == b[i]);
  return n;
}

void Pump(int rounds = 10) {
  MSG msg;
  for (int i = 0; i < rounds; ++i) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) { TranslateMessage(&msg); DispatchMessageA(&msg); }
    Sleep(10);
  }
}


void PutRegion(int index, const char* name) {
  RegionRecord& r = EdlTables.regions[index];
  std::memset(&r, 0xFF, sizeof r);
  r.state = 2;
  std::memset(r.name, 0, sizeof r.name);
  std::snprintf(r.name, sizeof r.name, "%s", name);
  r.start = 0;
  r.end = 10 * kRate;
  r.soundFile = -3;
  if (EdlTables.regionCount <= index) EdlTables.regionCount = index + 1;
}

// Appends an entry to a track's list (kept sorted by the caller).
void PutEntry(int track, int region, SamplePosition start, SamplePosition end, int selected = 0) {
  int n = EdlTables.mtCount[track];
  ASSERT_EQ(GrowEdlTable(kTableMtEntries, n + 1, 0, track), 0);
  MtEntry& e = EdlTables.mt[track][n];
  std::memset(&e, 0xFF, sizeof e);
  e.kind = 3;
  e.region = region;
  e.start = start;
  e.end = end;
  e.selected = selected;
  e.reserved5 = 0;
  e.selectGroups = 0;
  e.softEdgeIn = e.softEdgeOut = 0;
  EdlTables.mt[track][n + 1].kind = kEndRecord;
  EdlTables.mtCount[track] = n + 1;
}


class MultiTrackViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(LoadTestSkinForViews(), kStartupOk);
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW | CS_BYTEALIGNCLIENT | CS_DBLCLKS;
    wc.lpfnWndProc = MultiTrackWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "KELVARION_MULTITRACK";
    if (!RegisterClassA(&wc)) ASSERT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));   // the suites below share it
    PrepareSessionProcess();
  }

  void SetUp() override {
    ResetSessionTables();
    Prefs.entryNamePosition = 1;
    CurrentEngineState = 0;
    MtSelectMode = 0;
    MtView.rowHeight = 0;
    MtView.firstVisibleRow = 0;
    HotTrackRow = 0;
    for (int i = 0; i < kMtRowCount; ++i) MtTrackTexture[i] = 0;
    std::memset(MixerLabels, 0, sizeof MixerLabels);
    ASSERT_EQ(CreateMultiTrackWindow(), 0);
    // Twelve whole rows, 1000 pixels wide.
    int height = MtSnappedWindowHeight(MtView.rowsTop + 12 * 30 + MtView.rulerHeight + Shell.screen.sizeFrameY2 + 10);
    SetWindowPos(MtSurfaces.window, HWND_TOP, 0, 0, 1000, height, SWP_NOACTIVATE);
    LayoutMultiTrackView(nullptr);
  }

  void TearDown() override {
    CurrentEngineState = 0;
    DestroyMultiTrackWindow();
    Pump(2);
  }

  // The session of the screenshot: entries on tracks 1, 2, 3 and 5, the
  // second entry of track 2 selected, the cursor inside it.
  void MakeSession() {
    const char* names[] = {"Kick In | #001", "Snare Top | #002", "Bass DI | #003", "Vox Lead | #004", "Gtr Amp L | #005", "Pad Wide | #006"};
    for (int i = 0; i < 6; ++i) PutRegion(i, names[i]);
    std::snprintf(MixerLabels[0], kMixerLabelBytes, "Kick");
    std::snprintf(MixerLabels[1], kMixerLabelBytes, "Snare");
    std::snprintf(MixerLabels[2], kMixerLabelBytes, "Bass Guitar DI Box");
    std::snprintf(MixerLabels[4], kMixerLabelBytes, "Lead Vocal");
    PutEntry(0, 0, 1 * kRate, 9 * kRate);
    PutEntry(0, 0, 10 * kRate, 20 * kRate);
    PutEntry(1, 1, 2 * kRate, 8 * kRate);
    PutEntry(1, 1, 9 * kRate, 18 * kRate, 1);
    PutEntry(2, 2, 0, 12 * kRate);
    PutEntry(2, 3, 12 * kRate, 30 * kRate);
    PutEntry(4, 4, 3 * kRate, 25 * kRate);
    MtTrackTexture[0] = 3;
    MtTrackTexture[1] = 7;
    MtTrackTexture[2] = 25;   // out of range: drawn and stored as 0
    MtTrackTexture[4] = 12;
    MtSelectMode = 1;
    MtView.samplesPerPixel = 2048;
    MtView.leftSample = 0;
    MtCursor = MtPendingCursor = 12 * kRate;
  }

  void ShowAndPaint() {
    ShowWindow(MtSurfaces.window, SW_SHOWNOACTIVATE);
    MtView.fullRepaintPending = 1;
    InvalidateRect(MtSurfaces.window, nullptr, FALSE);
    UpdateWindow(MtSurfaces.window);
    Pump(5);
  }

  int EntryX(SamplePosition p) { return MtView.timeAreaX + int((p - MtView.leftSample) / MtView.samplesPerPixel); }
};

TEST_F(MultiTrackViewTest, SessionIsDrawnAsPlacedAndSavedAsScreenshot) {
  MakeSession();
  ShowAndPaint();
  UpdateMtCursorPosition();
  Pump(3);
  const MtViewGeometry& g = MtView;
  const int bcw = g.buttonColumnWidth;
  ASSERT_GE(g.visibleRows, 10);
  EXPECT_EQ(g.timeAreaX, bcw + SkinBitmaps[SkinIndex("Audio_MT_In_Track")].width);

  // Header bitmaps at (button column width, row y) by track kind.
  const int inTrack = SkinIndex("Audio_MT_In_Track");
  EXPECT_EQ(BufferPixel(bcw + 2, g.rowY[0] + 15), SkinPixel(inTrack, 2, 15));
  EXPECT_EQ(BufferPixel(bcw + 174, g.rowY[3] + 28), SkinPixel(inTrack, 174, 28));

  // Empty time area: the input row background; between boxes too.
  EXPECT_EQ(BufferPixel(EntryX(30 * kRate) + 20, g.rowY[0] + 15), (Pixel{90, 90, 90}));
  EXPECT_EQ(BufferPixel(g.timeAreaX + 3, g.rowY[3] + 15), (Pixel{90, 90, 90}));

  // Entry boxes tiled with their track's texture from the box's origin.
  auto expectTexture = [&](int track, int row, SamplePosition start, int set, int texture) {
    int left = EntryX(start), top = g.rowY[row] + 4;
    int index = SkinEntryTextureIndex(texture, set);
    for (int dx : {3, 7, 12}) {
      EXPECT_EQ(BufferPixel(left + dx, top + 2), SkinPixel(index, dx, 2)) << "track " << track << " dx " << dx;
    }
  };
  expectTexture(0, 0, 1 * kRate, 0, 3);
  expectTexture(1, 1, 2 * kRate, 0, 7);
  expectTexture(1, 1, 9 * kRate, 1, 7);    // the selected entry, Select Mode on
  expectTexture(2, 2, 0, 0, 0);            // texture 25 drawn as texture 0 (the first picture)
  EXPECT_EQ(MtTrackTexture[2], 0);
  expectTexture(4, 4, 3 * kRate, 0, 12);

  // Box edges: the bevel's dark bottom line; the row's separator above the box.
  EXPECT_EQ(BufferPixel(EntryX(2 * kRate) + 10, g.rowY[1] + g.rowHeight - 5), (Pixel{0, 0, 0}));
  // The HotTrack highlight: two white bars on row 0.
  EXPECT_EQ(BufferPixel(EntryX(30 * kRate) + 20, g.rowY[0] + 2), (Pixel{255, 255, 255}));
  EXPECT_EQ(BufferPixel(EntryX(30 * kRate) + 20, g.rowY[0] + g.rowHeight - 3), (Pixel{255, 255, 255}));
  EXPECT_EQ(BufferPixel(EntryX(30 * kRate) + 20, g.rowY[1] + 2), (Pixel{90, 90, 90}));
  // Rtn and output rows.
  int rtnRow = -1;
  for (int i = 0; i < g.visibleRows; ++i) if (MtTrackOrder[g.firstVisibleRow + i] == 24) rtnRow = i;
  if (rtnRow >= 0) EXPECT_EQ(BufferPixel(g.timeAreaX + 50, g.rowY[rtnRow] + 15), (Pixel{75, 75, 75}));

  // The name is written inside the box in the entry text colour.
  int light = 0;
  for (int x = EntryX(10 * kRate); x < EntryX(20 * kRate); ++x)
    for (int y = g.rowY[0] + 8; y < g.rowY[0] + g.rowHeight - 8; ++y)
      if (BufferPixel(x, y) == (Pixel{225, 225, 225})) ++light;
  EXPECT_GT(light, 20);

  // The cursor line on the screen: white at the cursor's x through rows and ruler.
  const int cx = EntryX(12 * kRate);
  EXPECT_EQ(MtCursorLineX, cx);
  EXPECT_EQ(ScreenPixel(cx, g.rowY[1] + 15), (Pixel{255, 255, 255}));
  EXPECT_EQ(ScreenPixel(cx, g.rulerTop + 10), (Pixel{255, 255, 255}));
  EXPECT_EQ(ScreenPixel(cx + 1, g.rowY[5] + 15), BufferPixel(cx + 1, g.rowY[5] + 15));

  // The screenshot of the whole display, in the build tree.
  SaveScreenshot("multitrack_view");
}

// A window dragged to any height ends an exact number of rows high, 1 to 39;
// dragging the top edge moves the top, any other edge the bottom.
TEST_F(MultiTrackViewTest, SizingSnapsToWholeRows) {
  const MtViewGeometry& g = MtView;
  const int fixed = Shell.screen.sizeFrameY2 + g.rulerHeight + g.rowsTop, h = g.rowHeight;
  struct Case { int proposed, rows; } cases[] = {
      {0, 1}, {fixed + 5, 1}, {fixed + h + h - 1, 1}, {fixed + 2 * h, 2}, {fixed + 12 * h + h - 1, 12},
      {fixed + 39 * h, 39}, {fixed + 50 * h, 39}};
  for (const Case& c : cases) EXPECT_EQ(MtSnappedWindowHeight(c.proposed), fixed + c.rows * h) << c.proposed;
  RECT bottom = {10, 100, 1010, 100 + fixed + 5 * h + 17};
  EXPECT_EQ(SendMessageA(MtSurfaces.window, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&bottom)), 1);
  EXPECT_EQ(bottom.top, 100);
  EXPECT_EQ(bottom.bottom - bottom.top, fixed + 5 * h);
  EXPECT_EQ(g.visibleRows, 5);
  RECT top = {10, 100, 1010, 100 + fixed + 5 * h + 17};
  SendMessageA(MtSurfaces.window, WM_SIZING, WMSZ_TOP, reinterpret_cast<LPARAM>(&top));
  EXPECT_EQ(top.bottom, 100 + fixed + 5 * h + 17);
  EXPECT_EQ(top.bottom - top.top, fixed + 5 * h);
  MINMAXINFO mm = {};
  SendMessageA(MtSurfaces.window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
  EXPECT_EQ(mm.ptMinTrackSize.y, g.minimumHeight);
  EXPECT_GE(g.minimumHeight, g.titleHeight + SkinBitmaps[SkinIndex("Audio_MT_Btn_Bar_X")].height + Shell.screen.sizeFrameY2);
}

// An entry that starts before the left edge and ends after the right edge is
// one box open on both sides: texture from the first column to the last.
TEST_F(MultiTrackViewTest, EntryWiderThanTheViewIsOneBoxOpenOnBothSides) {
  PutRegion(0, "Long Take");
  PutEntry(0, 0, 1000, 400 * kRate);
  MtView.samplesPerPixel = 1024;
  MtView.leftSample = 100000;
  ShowAndPaint();
  const MtViewGeometry& g = MtView;
  const int top = g.rowY[0] + 4, texture = SkinTextureIndex(1, 0), right = g.body.right;
  EXPECT_EQ(BufferPixel(g.timeAreaX, top + 6), SkinPixel(texture, 0, 6));          // no left bevel
  EXPECT_EQ(BufferPixel(g.timeAreaX + 1, top + 9), SkinPixel(texture, 1, 9));
  EXPECT_EQ(BufferPixel(right - 1, top + 6), SkinPixel(texture, (right - 1 - g.timeAreaX) % 48, 6));   // no right bevel
  EXPECT_EQ(BufferPixel(right - 2, top + 14), SkinPixel(texture, (right - 2 - g.timeAreaX) % 48, 14));
}

// With 39 visible rows the first visible row is 0, whatever it was before.
TEST_F(MultiTrackViewTest, ThirtyNineVisibleRowsStartAtRowZero) {
  const MtViewGeometry& g = MtView;
  RECT tall = {0, 0, 1000, Shell.screen.sizeFrameY2 + g.rowsTop + g.rulerHeight + 39 * g.rowHeight};
  LayoutMultiTrackView(&tall);
  ASSERT_EQ(g.visibleRows, 39);
  MtView.firstVisibleRow = 20;
  DrawAllMtRows(1, 0);
  EXPECT_EQ(g.firstVisibleRow, 0);
}

// A click late to the right at the largest zoom that would give a position
// past the timeline's end leaves the cursor where it was.
TEST_F(MultiTrackViewTest, ClickPastTheTimelineEndLeavesTheCursor) {
  ShowAndPaint();
  MtView.samplesPerPixel = 0x200000;
  MtView.leftSample = 0xEF000000u;
  MtCursor = MtPendingCursor = 0xEF000005u;
  EXPECT_EQ(MtPositionAtX(MtView.body.right - 10), 0xFFFFFFFFu);
  POINT p = {MtView.body.right - 10, MtView.rowY[2] + 10};
  ClientToScreen(MtSurfaces.window, &p);
  SetCursorPos(p.x, p.y);
  SetMtCursorFromMouse();
  EXPECT_EQ(MtCursor, 0xEF000005u);
  p = {MtView.timeAreaX + 2, MtView.rowY[2] + 10};
  ClientToScreen(MtSurfaces.window, &p);
  SetCursorPos(p.x, p.y);
  SetMtCursorFromMouse();
  EXPECT_EQ(MtCursor, 0xEF000000u + 2 * 0x200000u);
  EXPECT_EQ(MtCursorLineX, MtView.timeAreaX + 2);
  CurrentEngineState = kEngineMtPlay;                // refused while the engine streams
  p = {MtView.timeAreaX + 8, MtView.rowY[2] + 10};
  ClientToScreen(MtSurfaces.window, &p);
  SetCursorPos(p.x, p.y);
  SetMtCursorFromMouse();
  EXPECT_EQ(MtCursor, 0xEF000000u + 2 * 0x200000u);
}

// The one-row scroll copies the drawn rows into the other buffer, switches
// to it and draws only the exposed row: the result is what a full redraw of
// the new position draws, and the ruler comes along unchanged.
TEST_F(MultiTrackViewTest, OneRowScrollReusesTheDrawnRowsAndKeepsTheRuler) {
  MakeSession();
  ShowAndPaint();
  const MtViewGeometry& g = MtView;
  HBRUSH red = CreateSolidBrush(RGB(200, 20, 20));
  {
    RECT mark = {g.timeAreaX + 10, g.rulerTop + 5, g.timeAreaX + 20, g.rulerTop + 15};   // as a ruler redraw leaves it
    FillRect(MtBackDc(), &mark, red);
  }
  const int before = MtSurfaces.current;
  ScrollMtRowsDown();
  EXPECT_NE(MtSurfaces.current, before);
  EXPECT_EQ(g.firstVisibleRow, 1);
  EXPECT_EQ(HotTrackRow, 1);                         // keeps its place on the screen
  EXPECT_EQ(BufferPixel(g.timeAreaX + 15, g.rulerTop + 10), (Pixel{200, 20, 20}));
  std::vector<Pixel> scrolled = RowsOfBuffer();
  DrawAllMtRows(1, 0);
  EXPECT_EQ(CountDifferences(scrolled, RowsOfBuffer()), 0);
  // The window shows the buffer.
  Pump(2);
  ScreenCapture shown = CaptureClient(g.body);
  int differ = 0;
  for (int y = g.rowsTop; y < g.rulerTop - 1; y += 3)
    for (int x = g.buttonColumnWidth; x < g.body.right; x += 3)
      differ += !(PixelOf(shown.At(x - g.body.left, y - g.body.top)) == BufferPixel(x, y)) && x != MtCursorLineX;
  EXPECT_EQ(differ, 0);
  ScrollMtRowsUp();
  EXPECT_EQ(g.firstVisibleRow, 0);
  EXPECT_EQ(HotTrackRow, 0);
  std::vector<Pixel> back = RowsOfBuffer();
  DrawAllMtRows(1, 0);
  EXPECT_EQ(CountDifferences(back, RowsOfBuffer()), 0);
  DeleteObject(red);
}

// Drawing into the back buffers from the user-interface thread, a deferred
// redraw thread, a drag-scroll thread and the play follower at the same time
// leaves every pixel as one thread alone draws it.
TEST_F(MultiTrackViewTest, DrawingFromSeveralThreadsAtOnceMatchesOneThread) {
  MakeSession();
  ShowAndPaint();
  MtPlay.playEnd = 100 * kRate;
  FxDisplayOffset = 0;
  DrawAllMtRows(1, 1);
  const std::vector<Pixel> reference = RowsOfBuffer();
  std::atomic<bool> go{false};
  auto deferred = [&] { while (!go) Sleep(0); for (int i = 0; i < 25; ++i) RedrawMtEntries(-1, 0); };
  auto rows = [&] { while (!go) Sleep(0); for (int i = 0; i < 25; ++i) for (int r = 0; r < 8; ++r) DrawMtRow(r, 1); };
  auto follower = [&] {
    while (!go) Sleep(0);
    for (int i = 0; i < 300; ++i) {
      TransportPosition = (10 + i % 200) * MtView.samplesPerPixel;
      FollowMtPlayCursor();
    }
  };
  std::thread a(deferred), b(rows), c(follower);
  go = true;
  for (int i = 0; i < 12; ++i) {
    ScrollMtRowsDown();
    DrawMtEntry(1, 1, 1);
    ScrollMtRowsUp();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(MtView.firstVisibleRow, 0);
  EXPECT_EQ(CountDifferences(reference, RowsOfBuffer()), 0);
}

// The play cursor follows the transport position; past the right edge the
// view pages, the follower holds still until DeferredWorkThread has drawn
// the new page, and at fewer than 64 samples per pixel the line stays.
TEST_F(MultiTrackViewTest, PlayCursorFollowsAndPagesThroughTheDeferredRedraw) {
  MakeSession();
  ShowAndPaint();
  ASSERT_EQ(CreateWorkerThreads(), kStartupOk);   // DeferredWorkThread runs; the others wait suspended
  const MtViewGeometry& g = MtView;
  MtPlay.playEnd = 100 * kRate;
  FxDisplayOffset = 0;
  MtView.samplesPerPixel = 1024;
  CurrentEngineState = kEngineMtPlay;
  WaveRun.engineRunningCount = 1;   // a run holds its devices: the redraw holds count
  EraseMtCursorLine();
  TransportPosition = 100 * 1024;
  FollowMtPlayCursor();
  EXPECT_EQ(MtCursor, 100u * 1024);
  EXPECT_EQ(MtCursorLineX, g.timeAreaX + 100);
  Pump(2);
  EXPECT_EQ(ScreenPixel(g.timeAreaX + 100, g.rowY[3] + 15), (Pixel{255, 255, 255}));
  const SamplePosition page = SamplePosition(g.body.right - g.timeAreaX + 5) * 1024;
  TransportPosition = page;
  FollowMtPlayCursor();
  EXPECT_EQ(g.leftSample, page);
  EXPECT_EQ(MtRememberedLineX, g.timeAreaX);
  for (int i = 0; i < 200 && EngineControl.mtRedrawHold; ++i) Sleep(10);
  EXPECT_EQ(EngineControl.mtRedrawHold, 0);
  EXPECT_EQ(EngineControl.mtRedrawHoldCount, 0);
  // The page was drawn from the new left sample: the entry of track 3 that
  // started at 12 s now starts left of the view, open on the left.
  EXPECT_EQ(BufferPixel(g.timeAreaX, g.rowY[2] + 10), SkinPixel(SkinTextureIndex(1, 0), 0, 6));
  TransportPosition = page + 50 * 1024;
  FollowMtPlayCursor();
  EXPECT_EQ(MtCursorLineX, g.timeAreaX + 50);
  MtView.samplesPerPixel = 32;                       // too fine to follow: the line stays
  TransportPosition = page + 50 * 1024 + 32 * 40;
  FollowMtPlayCursor();
  EXPECT_EQ(MtCursorLineX, g.timeAreaX + 50);
  CurrentEngineState = 0;
  WaveRun.engineRunningCount = 0;
  StopWorkerThreads();
  for (CRITICAL_SECTION* lock : SharedLocks) InitializeCriticalSection(lock);
}

// The time panel shows the cursor in each time mode, and switching the mode
// relabels it: the digits on the screen are the LED glyphs of the text.
TEST_F(MultiTrackViewTest, TimePanelShowsTheCursorInEachModeAndRelabels) {
  ShowAndPaint();
  MtCursor = MtPendingCursor = 61 * kRate + kRate / 2;   // 00:01:01.500
  struct Case { int mode; const char* caption; } cases[] = {
      {kTimeModeSamples, "Samples"}, {kTimeModeTime, "Current Time"}, {kTimeModeSmpte, nullptr}, {kTimeModeTempo, nullptr}};
  std::vector<std::vector<Pixel>> captions;
  for (const Case& c : cases) {
    SetTimeMode(c.mode);
    Pump(2);
    char expected[24];
    FormatPositionText(MtCursor, expected);
    if (c.mode == kTimeModeTime) EXPECT_STREQ(expected, "00:01:01.500");
    if (c.mode == kTimeModeSamples) EXPECT_STREQ(expected, "0002712150");
    EXPECT_STREQ(TimeReadout.currentTime, expected) << c.mode;
    if (c.caption) EXPECT_STREQ(TimeReadout.modeCaption, c.caption);
    if (c.mode == kTimeModeSmpte) EXPECT_EQ(std::strncmp(TimeReadout.modeCaption, "Smpte", 5), 0) << TimeReadout.modeCaption;
    if (c.mode == kTimeModeTempo) EXPECT_NE(std::strchr(TimeReadout.modeCaption, '/'), nullptr) << TimeReadout.modeCaption;
    // What the readout box should look like: the panel with the text's glyphs.
    const RECT box = TimePanel.currentBox;
    const int w = box.right - box.left, h = box.bottom - box.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen), glyphs = CreateCompatibleDC(screen), bar = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    HGDIOBJ oldBar = SelectObject(bar, SkinBitmaps[SkinIndex("Audio_MT_Btn_Bar_Y")].handle);
    BitBlt(mem, 0, 0, w, h, bar, box.left - MtView.buttonColumnWidth, box.top - MtView.titleHeight, SRCCOPY);
    static const int kOffsets[4] = {16, 1, 3, 24};
    int cache[kLedCacheSlots];
    DrawLargeLedDigits(mem, glyphs, expected, kOffsets[c.mode], 0, true, cache);
    GdiFlush();
    ScreenCapture shown = CaptureClient(box);
    int differ = 0;
    const int stride = (w * 3 + 3) & ~3;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = static_cast<uint8_t*>(bits) + size_t(h - 1 - y) * stride + size_t(x) * 3;
        differ += !(PixelOf(shown.At(x, y)) == (Pixel{p[2], p[1], p[0]}));
      }
    EXPECT_EQ(differ, 0) << "mode " << c.mode;
    SelectObject(bar, oldBar);
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    DeleteDC(glyphs);
    DeleteDC(bar);
    ReleaseDC(nullptr, screen);
    ScreenCapture caption = CaptureClient(TimePanel.modeCaptionBox);
    std::vector<Pixel> v;
    int bright = 0;
    for (int y = 0; y < caption.height; ++y)
      for (int x = 0; x < caption.width; ++x) {
        v.push_back(PixelOf(caption.At(x, y)));
        bright += GetGValue(caption.At(x, y)) > 150;
      }
    EXPECT_GT(bright, 10) << "mode " << c.mode;
    captions.push_back(v);
  }
  EXPECT_GT(CountDifferences(captions[0], captions[1]), 0);   // "Samples" relabelled "Current Time"
  SetTimeMode(kTimeModeTime);
}


// ---- Waveforms --------------------------------------------------------

// A 16-bit file whose samples alternate +a / -a (stereo: the right channel
// at half that), added to the session as a user's import does (with its
// PeakData), one Region over all of it and an entry at 0 on track `track`.
int AddWaveformEntry(const std::string& folder, const char* name, int code, int track, int region, int32_t a,
                     uint32_t frames = 4 * kRate, int makePeakData = 1, uint32_t rate = kRate) {
  WavFixture f;
  f.formatCode = code;
  f.rate = rate;
  f.frames = frames;
  const bool stereo = code == 3;
  for (uint32_t i = 0; i < frames; ++i) {
    const int32_t v = i % 2 ? -a : a;
    f.samples.push_back(v);
    if (stereo) f.samples.push_back(v / 2);
  }
  std::string path = folder + "\\" + name;
  EXPECT_TRUE(WriteWavFile(path, f));
  int file = AddSoundFile(path.c_str(), makePeakData);
  EXPECT_GE(file, 0);
  PutRegion(region, name);
  EdlTables.regions[region].soundFile = file;
  EdlTables.regions[region].start = 0;
  EdlTables.regions[region].end = frames;
  PutEntry(track, region, 0, frames);
  return file;
}

// The rows of a column of the box area on row 0 that differ between two drawings.
struct ColumnSpan { int top = -1, bottom = -1; };

class MultiTrackWaveformTest : public MultiTrackViewTest {
 protected:
  void SetUp() override {
    MultiTrackViewTest::SetUp();
    folder = FreshScratchFolder("mt_waveforms");
    SessionSampleRate = kRate;
    MtWaveformMode = 0;
    AutomationMode = 0;
    Prefs.entryNamePosition = 0;   // no names over the traces
    for (int t = 0; t < kMtRowCount; ++t) MtAmplitudeZoom[t] = 0x800000;
  }
  void TearDown() override {
    MtWaveformMode = 0;
    MultiTrackViewTest::TearDown();
  }
  void Draw() {
    MtView.fullRepaintPending = 1;
    RedrawMtView();
    Pump(2);
  }
  std::string folder;
};

// A known file's column in the back buffer spans exactly the height the
// amplitude zoom gives it: from the frames below 256 samples per pixel (a
// min-max trace), from the PeakData at 256 and above (a peak line one pixel
// longer each way), clipped to the lane.
TEST_F(MultiTrackWaveformTest, ColumnOfAKnownFileHasTheZoomsHeight) {
  const int32_t a = 0x4000;   // half scale: 0x400000 at 24-bit scale
  AddWaveformEntry(folder, "half.wav", 4, 0, 0, a);
  ShowAndPaint();
  struct Case { uint32_t spp; int32_t zoom; } cases[] = {
      {128, 0x800000}, {16, 0x800000}, {256, 0x800000}, {4096, 0x800000}, {128, 0x200000}, {1024, 0x200000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "spp " << c.spp << " zoom " << c.zoom);
    MtView.samplesPerPixel = c.spp;
    MtAmplitudeZoom[0] = c.zoom;
    MtWaveformMode = 0;
    Draw();
    const int x = MtView.timeAreaX + 12, top = MtView.rowY[0] + 4, bottom = MtView.rowY[0] + MtView.rowHeight - 4;
    std::vector<Pixel> plain;
    for (int y = top - 1; y <= bottom; ++y) plain.push_back(BufferPixel(x, y));
    MtWaveformMode = 1;
    Draw();
    const int h = bottom - top, centre = top + h / 2;
    const int e = static_cast<int>(0x400000 / ((c.zoom / h + 1) * 2));
    int first = centre - e, last = centre + e;
    if (c.spp >= 256) first -= 1;   // the peak line: centre - e - 1 up to (not including) centre + e + 1
    first = std::max(first, top);
    last = std::min(last, bottom - 1);
    for (int y = top - 1; y <= bottom; ++y) {
      const Pixel now = BufferPixel(x, y), before = plain[y - (top - 1)];
      if (y >= first && y <= last) EXPECT_EQ(now, (Pixel{0, 0, 0})) << "y " << y;
      else if (y != centre) EXPECT_EQ(now, before) << "y " << y << " (span " << first << ".." << last << ")";
    }
  }
}

// Stereo files get two lanes with dark red centre lines, mono files one black
// one; an 8-bit file and a Region without a sound file show no waveform; the
// PeakData is found in the AltPeakData folder when it is not beside the file.
TEST_F(MultiTrackWaveformTest, LanesCentreLinesAndFilesWithoutAWaveform) {
  MessageBoxCatcher boxes;   // the SoundFile view's word on the 8-bit file
  AddWaveformEntry(folder, "stereo.wav", 3, 0, 0, 0x4000);
  AddWaveformEntry(folder, "mono.wav", 4, 1, 1, 0x4000);
  EdlTables.mt[0][0].end = EdlTables.mt[1][0].end = 8 * kRate;   // past the audio only the centre lines show
  AddWaveformEntry(folder, "eight.wav", 2, 2, 2, 100);
  PutRegion(3, "no file");
  PutEntry(3, 3, 0, 4 * kRate);
  // A fourth file whose PeakData lies only in the AltPeakData folder.
  AddWaveformEntry(folder, "moved.wav", 4, 4, 4, 0x4000, 4 * kRate, 0);
  std::string alt = folder + "\\alt";
  CreateDirectoryA(alt.c_str(), nullptr);
  std::string peaks;
  for (uint32_t i = 0; i < 4 * kRate / 256; ++i) peaks += std::string("\x00\x40", 2);
  ASSERT_TRUE(WriteWholeFile(alt + "\\moved.wpd", peaks));
  std::snprintf(Prefs.altPeakDataFolder, sizeof Prefs.altPeakDataFolder, "%s", alt.c_str());
  ShowAndPaint();
  MtView.samplesPerPixel = 1024;
  MtWaveformMode = 0;
  Draw();
  auto column = [&](int row, int x) {
    std::vector<Pixel> v;
    for (int y = MtView.rowY[row] + 4; y < MtView.rowY[row] + MtView.rowHeight - 4; ++y) v.push_back(BufferPixel(x, y));
    return v;
  };
  const int x = MtView.timeAreaX + 30;
  std::vector<Pixel> before[5];
  for (int r = 0; r < 5; ++r) before[r] = column(r, x);
  MtWaveformMode = 1;
  Draw();
  const int h = MtView.rowHeight - 8;
  const int top0 = MtView.rowY[0] + 4, top1 = MtView.rowY[1] + 4, past = EntryX(6 * kRate);
  EXPECT_EQ(BufferPixel(past, top0 + h / 4), (Pixel{128, 0, 0}));
  EXPECT_EQ(BufferPixel(past, top0 + h - h / 4), (Pixel{128, 0, 0}));
  EXPECT_NE(BufferPixel(past, top0 + h / 2), (Pixel{128, 0, 0}));
  EXPECT_EQ(BufferPixel(past, top1 + h / 2), (Pixel{0, 0, 0}));
  EXPECT_NE(BufferPixel(past, top1 + h / 4), (Pixel{0, 0, 0}));
  EXPECT_GT(CountDifferences(before[0], column(0, x)), 0);
  EXPECT_EQ(CountDifferences(before[2], column(2, x)), 0) << "8-bit file";
  EXPECT_EQ(CountDifferences(before[3], column(3, x)), 0) << "no sound file";
  EXPECT_GT(CountDifferences(before[4], column(4, x)), 0) << "PeakData from the AltPeakData folder";
  Prefs.altPeakDataFolder[0] = 0;
  Draw();
  EXPECT_EQ(CountDifferences(before[4], column(4, x)), 0) << "no PeakData anywhere";
}

// Dragging a gate threshold inverts two lines across the key track's lane at
// the threshold's amplitude above and below the centre (four on a stereo
// key's two lanes); erasing inverts them back, leaving the screen as it was.
TEST_F(MultiTrackWaveformTest, TheThresholdOverlayInvertsLinesOnTheKeyLaneAndErasesThem) {
  AddWaveformEntry(folder, "stereo.wav", 3, 0, 0, 0x4000);
  AddWaveformEntry(folder, "mono.wav", 4, 1, 1, 0x4000);
  ShowAndPaint();
  MtView.samplesPerPixel = 1024;
  MtWaveformMode = 1;
  MtCursor = 1000;
  Draw();
  ResetMixerChannelOrder();
  CurrentMixerStrip = 1;
  MixerParams.live[1][kInKeySource] = 0;
  MixerParams.live[1][kInAttenuator] = 320;
  MixerParams.live[0][kInAttenuator] = 310;
  MixerParams.live[1][kInGateThreshold] = 300;
  const int x = MtView.timeAreaX + 30, h = MtView.rowHeight - 8;
  auto column = [&](int row) {
    GdiFlush();
    Pump(2);   // the window surface reaches the screen
    std::vector<Pixel> v;
    for (int y = MtView.rowY[row]; y < MtView.rowY[row] + MtView.rowHeight; ++y) v.push_back(ScreenPixel(x, y));
    return v;
  };
  auto inverted = [](Pixel p) { return Pixel{255 - p.r, 255 - p.g, 255 - p.b}; };
  struct Case { int keySource, row, lanes; } cases[] = {{0, 1, 1}, {1, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key source " << c.keySource);
    MixerParams.live[1][kInKeySource] = c.keySource;
    const std::vector<Pixel> before = column(c.row);
    ThresholdOverlayParameter = kInGateThreshold;
    DrawThresholdOverlay();
    ASSERT_EQ(ThresholdOverlay.up, 1);
    // the effective index: the threshold less the key's attenuator, plus 320
    EXPECT_EQ(ChannelDynamics[1].gateThresholdIndex, c.keySource ? 310 : 300);
    const int32_t amplitude = ChannelDynamics[1].gateThreshold;
    const int top = MtView.rowY[c.row] + 4;
    const int u = (0x800000 / h + 1) * (c.lanes == 2 ? 4 : 2);
    std::vector<int> lines;
    for (int lane = 0; lane < c.lanes; ++lane) {
      const int centre = c.lanes == 2 ? (lane == 0 ? top + h / 4 : top + h - h / 4) : top + h / 2;
      lines.push_back(centre - amplitude / u);
      lines.push_back(centre + amplitude / u);
    }
    const std::vector<Pixel> drawn = column(c.row);
    for (size_t i = 0; i < before.size(); ++i) {
      const int y = MtView.rowY[c.row] + int(i);
      const bool line = std::find(lines.begin(), lines.end(), y) != lines.end();
      EXPECT_EQ(drawn[i], line ? inverted(before[i]) : before[i]) << "y " << y;
    }
    EraseThresholdOverlay();
    EXPECT_EQ(ThresholdOverlay.up, 0);
    EXPECT_EQ(column(c.row), before);
  }
  // nothing is drawn while the transport runs
  CurrentEngineState = kEngineMtPlay;
  DrawThresholdOverlay();
  EXPECT_EQ(ThresholdOverlay.up, 0);
  CurrentEngineState = 0;
  ThresholdOverlayParameter = -1;
}

// Steady stereo tones (a 440 Hz sine, 16-bit) at -12 dB and -6 dB and one
// at -12 dB that plays only part of its file (as a cut leaves it) are drawn
// in proportion to their levels: each column's trace in the left lane spans
// the sine's peak over the zoom's unit, from the frames at 128 samples a
// pixel, from the PeakData at 4096 (the zoom a session opens with), the
// PeakData read from the file and from the copy the RAM preload makes.
TEST_F(MultiTrackWaveformTest, SteadyTonesAreDrawnInProportionToTheirLevels) {
  struct Tone { const char* name; double level; uint32_t regionFrom; } tones[] = {
      {"minus12.wav", 0.251, 0}, {"minus6.wav", 0.501, 0}, {"minus12cut.wav", 0.251, 3 * kRate + 777}};
  const uint32_t frames = 8 * kRate;
  for (int t = 0; t < 3; ++t) {
    WavFixture f;
    f.formatCode = 3;
    f.frames = frames;
    // As a sound editor writes them: a comment chunk before the data.
    f.chunksBeforeData = MakeChunk("LIST", std::string("INFOICMT\x11\0\0\0Processed by SoX\0\0", 30));
    for (uint32_t i = 0; i < frames; ++i) {
      const int32_t v = static_cast<int32_t>(std::lround(32767 * tones[t].level * std::sin(i * 2 * 3.14159265358979 * 440 / kRate)));
      f.samples.push_back(v);
      f.samples.push_back(v);
    }
    const std::string path = folder + "\\" + tones[t].name;
    ASSERT_TRUE(WriteWavFile(path, f));
    const int file = AddSoundFile(path.c_str(), 1);
    ASSERT_GE(file, 0);
    PutRegion(t, tones[t].name);
    EdlTables.regions[t].soundFile = file;
    EdlTables.regions[t].start = tones[t].regionFrom;
    EdlTables.regions[t].end = frames;
    PutEntry(t, t, 0, frames - tones[t].regionFrom);
  }
  ShowAndPaint();
  const int h = MtView.rowHeight - 8;
  const int64_t u = (0x800000 / h + 1) * 4;
  for (int ram = 0; ram < 2; ++ram) {
    if (ram)
      for (int t = 0; t < 3; ++t) LoadRegionPeakDataToRam(t);
    for (uint32_t spp : {128u, 4096u}) {
      SCOPED_TRACE(testing::Message() << "spp " << spp << (ram ? " RAM peaks" : " file"));
      if (ram && spp < 256) continue;
      MtView.samplesPerPixel = spp;
      MtWaveformMode = 1;
      Draw();
      for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(tones[t].name);
        if (ram) EXPECT_NE(GetRegionRamPeaks(t), nullptr);
        const int top = MtView.rowY[t] + 4, centre = top + h / 4;
        const int e = static_cast<int>(tones[t].level * 0x7FFF00 / u) + (spp >= 256 ? 1 : 0);
        for (int x = MtView.timeAreaX + 10; x < MtView.timeAreaX + 40; x += 7) {
          int first = -1, last = -1;
          for (int y = top; y < top + h / 2; ++y)
            if (BufferPixel(x, y) == (Pixel{0, 0, 0})) {
              if (first < 0) first = y;
              last = y;
            }
          EXPECT_NEAR(centre - first, e, 1) << "x " << x;
          EXPECT_NEAR(last - centre, e, 1) << "x " << x;
        }
      }
    }
  }
}

// A reversed entry draws the Region mirrored in time: a file that is loud in
// its first half and silent in its second shows its trace at the right.
TEST_F(MultiTrackWaveformTest, ReversedEntryIsMirrored) {
  const uint32_t frames = 2 * kRate;
  WavFixture f;
  f.formatCode = 4;
  f.frames = frames;
  for (uint32_t i = 0; i < frames; ++i) f.samples.push_back(i < frames / 2 ? (i % 2 ? -0x6000 : 0x6000) : 0);
  std::string path = folder + "\\half_loud.wav";
  ASSERT_TRUE(WriteWavFile(path, f));
  int file = AddSoundFile(path.c_str(), 1);
  ASSERT_GE(file, 0);
  PutRegion(0, "half loud");
  EdlTables.regions[0].soundFile = file;
  EdlTables.regions[0].end = frames;
  PutEntry(0, 0, 0, frames);
  ShowAndPaint();
  MtWaveformMode = 1;
  for (uint32_t spp : {128u, 1024u}) {
    SCOPED_TRACE(spp);
    MtView.samplesPerPixel = spp;
    const int width = static_cast<int>(frames / spp);
    const int early = MtView.timeAreaX + width / 4, late = MtView.timeAreaX + 3 * width / 4;
    const int h = MtView.rowHeight - 8, peak = MtView.rowY[0] + 4 + h / 2 - 4;   // above the centre line
    EdlTables.mt[0][0].reverse = 0;
    Draw();
    EXPECT_EQ(BufferPixel(early, peak), (Pixel{0, 0, 0}));
    EXPECT_NE(BufferPixel(late, peak), (Pixel{0, 0, 0}));
    EdlTables.mt[0][0].reverse = 1;
    Draw();
    EXPECT_NE(BufferPixel(early, peak), (Pixel{0, 0, 0}));
    EXPECT_EQ(BufferPixel(late, peak), (Pixel{0, 0, 0}));
  }
}

// An entry whose effective rate (file rate times vari-speed) is so far
// below the session's that one read block converted to the session rate
// would not fit the converter's 786,432-byte work buffer shows
// "{WF Conv Out Of Range}" in place of its name and no trace: on the screen
// its box is the box of a Region of that name without a sound file. At
// exactly the buffer's size (16 kHz in 192 kHz) it is still drawn.
TEST_F(MultiTrackWaveformTest, EntryBeyondTheDisplayConverterShowsOutOfRangeAndNoTrace) {
  SessionSampleRate = 192000;
  Prefs.entryNamePosition = 1;
  struct Case { uint32_t fileRate; int32_t variSpeed; bool outOfRange; } cases[] = {
      {11025, -1, true}, {16000, -1, false}, {44100, -1, false}, {44100, 25000000, true}, {15999, -1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fileRate << " Hz, vari-speed " << c.variSpeed);
    ResetSessionTables();
    const uint32_t frames = 4 * kRate;
    AddWaveformEntry(folder, (std::to_string(c.fileRate) + ".wav").c_str(), 4, 0, 0, 0x4000, frames, 1, c.fileRate);
    EdlTables.mt[0][0].variSpeed = c.variSpeed;
    PutRegion(1, "{WF Conv Out Of Range}");   // no sound file: the box and this name alone
    PutEntry(1, 1, 0, frames);
    EdlTables.mt[1][0].variSpeed = c.variSpeed;   // the box marks a vari-speed alike
    MtView.samplesPerPixel = 1024;
    MtWaveformMode = 1;
    ShowAndPaint();
    Draw();
    const int h = MtView.rowHeight - 8;
    const ScreenCapture shot = CaptureClient(MtSurfaces.window, nullptr);
    int differ = 0;
    for (int y = 0; y < h; ++y)
      for (int x = MtView.timeAreaX + 2; x < MtView.timeAreaX + 300; ++x)
        differ += shot.At(x, MtView.rowY[0] + 4 + y) != shot.At(x, MtView.rowY[1] + 4 + y);
    if (c.outOfRange) EXPECT_EQ(differ, 0);
    else EXPECT_GT(differ, 100) << "the trace and the entry's own name";
  }
}

// The screenshots of a session with waveforms, one zoom from the frames and
// one from the PeakData.
TEST_F(MultiTrackWaveformTest, SessionWithWaveformsAtTwoZoomsSavedAsScreenshots) {
  MakeSession();
  MtSelectMode = 0;
  AddWaveformEntry(folder, "stereo_take.wav", 3, 6, 6, 0x5000, kRate / 2);
  AddWaveformEntry(folder, "mono_take.wav", 4, 7, 7, 0x3000, kRate / 2);
  // A decaying tone on track 9 so the trace shows a shape.
  WavFixture f;
  f.formatCode = 4;
  f.frames = 3 * kRate;
  for (uint32_t i = 0; i < f.frames; ++i) {
    double env = 1.0 - double(i % kRate) / kRate;
    f.samples.push_back(int32_t(30000 * env * ((i / 40) % 2 ? 1 : -1) * ((i % 40) / 40.0)));
  }
  ASSERT_TRUE(WriteWavFile(folder + "\\tone.wav", f));
  int file = AddSoundFile((folder + "\\tone.wav").c_str(), 1);
  PutRegion(8, "tone | #009");
  EdlTables.regions[8].soundFile = file;
  EdlTables.regions[8].end = f.frames;
  PutEntry(8, 8, kRate / 4, kRate / 4 + f.frames);
  MtWaveformMode = 1;
  ShowAndPaint();
  MtView.samplesPerPixel = 64;
  Draw();
  SaveScreenshot("multitrack_waveforms_frames");
  MtView.samplesPerPixel = 2048;
  Draw();
  SaveScreenshot("multitrack_waveforms_peaks");
}


// ---- Keys, clicks, zoom and marks through the window --------------------

// A key pressed in the MultiTrack window, with the one-shot modifier flags a
// menu command would raise.
void Key(WPARAM key, bool shift = false, bool ctrl = false) {
  OneShotShift = shift;
  OneShotCtrl = ctrl;
  SendMessageA(MtSurfaces.window, WM_KEYDOWN, key, 1);
  OneShotShift = OneShotCtrl = false;
}
void MtMouseTo(int x, int y) {
  POINT s = {x, y};
  ClientToScreen(MtSurfaces.window, &s);
  SetCursorPos(s.x, s.y);
}
void AltKey(WPARAM key, bool shift = false, bool ctrl = false) {
  OneShotShift = shift;
  OneShotCtrl = ctrl;
  SendMessageA(MtSurfaces.window, WM_SYSKEYDOWN, key, 1 | (1 << 29));
  OneShotShift = OneShotCtrl = false;
}

class MultiTrackKeysTest : public MultiTrackViewTest {
 protected:
  void SetUp() override {
    MultiTrackViewTest::SetUp();
    MakeSession();
    MtSelectMode = 0;
    MtMarkedArea = MtMarkedAreaRecord();
    ClearLocatePoint(-1);
    ShowAndPaint();
    SetFocus(MtSurfaces.window);
    Pump(2);
  }
};

// The arrow keys step the cursor by one pixel's samples; B and E set the
// marks at the cursor (Shift keeps the marked length); Ctrl+Left and
// Ctrl+Right go to the marks; the marked area is inverted on the HotTrack row.
TEST_F(MultiTrackKeysTest, CursorAndMarksMoveByTheKeysAmounts) {
  const uint32_t spp = MtView.samplesPerPixel;
  const SamplePosition start = MtCursor;
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  EXPECT_EQ(MtCursor, start + 2 * spp);
  Key(VK_LEFT);
  EXPECT_EQ(MtCursor, start + spp);
  EXPECT_EQ(MtCursorLineX, EntryX(MtCursor));

  const int x0 = EntryX(MtCursor), y = MtView.rowY[0] + MtView.rowHeight / 2;
  const Pixel before = BufferPixel(x0 + 5, y), outside = BufferPixel(x0 + 25, y), strip = BufferPixel(x0 + 19, y);
  Key('B');
  for (int i = 0; i < 20; ++i) Key(VK_RIGHT);
  Key('E');
  EXPECT_EQ(MtMarkedArea.markIn, start + spp);
  EXPECT_EQ(MtMarkedArea.markOut, start + 21 * spp);
  const Pixel inverted = BufferPixel(x0 + 5, y);
  EXPECT_EQ(inverted, (Pixel{255 - before.r, 255 - before.g, 255 - before.b}));
  EXPECT_EQ(BufferPixel(x0 + 25, y), outside);
  Pump(2);
  EXPECT_EQ(ScreenPixel(x0 + 5, y), inverted);
  // Shrinking mark-out inverts back only the strip it left.
  Key(VK_LEFT);
  Key(VK_LEFT);
  Key('E');
  EXPECT_EQ(BufferPixel(x0 + 19, y), strip);
  EXPECT_EQ(BufferPixel(x0 + 5, y), inverted);
  EXPECT_EQ(MtMarkedArea.drawn.right, EntryX(MtCursor));

  Key(VK_LEFT, false, true);
  EXPECT_EQ(MtCursor, MtMarkedArea.markIn);
  Key(VK_RIGHT, false, true);
  EXPECT_EQ(MtCursor, MtMarkedArea.markOut);

  // Shift keeps the length: (1000, 5000) with the cursor at 3000 and at 500.
  struct Case { bool markIn; SamplePosition cursor, in, out; } cases[] = {{true, 3000, 3000, 7000}, {false, 500, 0, 500}};
  for (const Case& c : cases) {
    MtMarkedArea.markIn = 1000;
    MtMarkedArea.markOut = 5000;
    MtCursor = c.cursor;
    Key(c.markIn ? 'B' : 'E', true);
    EXPECT_EQ(MtMarkedArea.markIn, c.in);
    EXPECT_EQ(MtMarkedArea.markOut, c.out);
  }
  // C clears them and the inversion.
  const Pixel plain = BufferPixel(MtView.timeAreaX + 1, y);
  Key('C');
  EXPECT_EQ(MtMarkedArea.markIn, MtMarkedArea.markOut);
  EXPECT_EQ(MtMarkedArea.drawn.right, MtMarkedArea.drawn.left);
  EXPECT_EQ(BufferPixel(MtView.timeAreaX + 1, y), plain);
}

// The numpad sets the zoom and keeps the cursor in view; the zoom never
// leaves 1..0x200000 samples per pixel; Ctrl+numpad sets the HotTrack's
// amplitude zoom.
TEST_F(MultiTrackKeysTest, ZoomKeysKeepTheCursorInViewAndStayInRange) {
  MtCursor = MtPendingCursor = 40 * kRate;
  const struct { WPARAM key; uint32_t spp; } keys[] = {{VK_NUMPAD1, 1}, {VK_NUMPAD5, 256}, {VK_NUMPAD9, 65536}, {VK_NUMPAD3, 16}};
  for (const auto& k : keys) {
    Key(k.key);
    EXPECT_EQ(MtView.samplesPerPixel, k.spp);
    EXPECT_LE(MtView.leftSample, MtCursor);
    EXPECT_EQ(MtCursorLineX, EntryX(MtCursor)) << k.spp;
    EXPECT_LT(MtCursorLineX, MtView.body.right);
  }
  SetMtZoom(0x400000);
  EXPECT_EQ(MtView.samplesPerPixel, 0x200000u);
  ZoomMtOut();
  EXPECT_EQ(MtView.samplesPerPixel, 0x200000u);
  SetMtZoom(0);
  EXPECT_EQ(MtView.samplesPerPixel, 1u);
  ZoomMtIn();
  EXPECT_EQ(MtView.samplesPerPixel, 1u);
  SetMtZoom(3);
  EXPECT_EQ(MtView.samplesPerPixel, 3u);
  Key(VK_NUMPAD2, false, true);
  EXPECT_EQ(MtAmplitudeZoom[MtTrackOrder[HotTrackRow]], 0x400000);
  Key(VK_PRIOR, true);
  EXPECT_EQ(MtAmplitudeZoom[MtTrackOrder[HotTrackRow]], 0x200000);
}

// Alt+numpad goes to locate points 1-9 and 10 (Shift stores the cursor,
// Ctrl clears); Home goes to zero, Up and Down move the HotTrack.
TEST_F(MultiTrackKeysTest, LocatePointsHomeAndHotTrackKeys) {
  MtCursor = 5 * kRate;
  AltKey(VK_NUMPAD0, true);
  EXPECT_EQ(LocatePointTable.position[9], 5u * kRate);
  MtCursor = 7 * kRate;
  AltKey(VK_NUMPAD1, true);
  EXPECT_EQ(LocatePointTable.position[0], 7u * kRate);
  Key(VK_HOME);
  EXPECT_EQ(MtCursor, 0u);
  AltKey(VK_NUMPAD0);
  EXPECT_EQ(MtCursor, 5u * kRate);
  AltKey(VK_NUMPAD1);
  EXPECT_EQ(MtCursor, 7u * kRate);
  AltKey(VK_NUMPAD1, false, true);
  EXPECT_EQ(LocatePointTable.position[0], 0xFFFFFFFFu);
  AltKey(VK_NUMPAD1);
  EXPECT_EQ(MtCursor, 7u * kRate);   // an unset point leaves the cursor

  HotTrackRow = 0;
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(HotTrackRow, 2);
  Key(VK_UP);
  EXPECT_EQ(HotTrackRow, 1);
  Key(VK_DOWN, false, true);
  EXPECT_EQ(HotTrackRow, kMtRowCount - 1);
  EXPECT_GE(kMtRowCount - 1, MtView.firstVisibleRow);
  EXPECT_LT(kMtRowCount - 1, MtView.firstVisibleRow + MtView.visibleRows);
  Key(VK_UP, false, true);
  EXPECT_EQ(HotTrackRow, 0);
  EXPECT_EQ(MtView.firstVisibleRow, 0);
}

// ShowMtTrack scrolls only as far as needed (or puts the row at the top),
// redraws only when the rows moved, and makes the row the HotTrack; the
// group keys jump between the inputs, Rtns, outputs and the Control Track.
TEST_F(MultiTrackKeysTest, ShowingATrackScrollsItsRowIntoViewAndMakesItTheHotTrack) {
  const MtViewGeometry& g = MtView;
  ASSERT_EQ(g.visibleRows, 12);
  HBRUSH red = CreateSolidBrush(RGB(200, 20, 20));
  const Pixel marked{200, 20, 20};
  // A red spot in the time area of visible line 2: gone after a redraw.
  auto mark = [&] {
    RECT r = {g.timeAreaX + 40, g.rowY[2] + 10, g.timeAreaX + 50, g.rowY[2] + 14};
    FillRect(MtBackDc(), &r, red);
  };
  auto spot = [&] { return BufferPixel(g.timeAreaX + 45, g.rowY[2] + 12); };

  mark();
  ShowMtTrack(20, 0);   // below the view: it becomes the last visible row
  EXPECT_EQ(g.firstVisibleRow, 9);
  EXPECT_EQ(HotTrackRow, 20);
  EXPECT_NE(spot(), marked);
  mark();
  ShowMtTrack(15, 0);   // visible: no scroll, no redraw
  EXPECT_EQ(g.firstVisibleRow, 9);
  EXPECT_EQ(HotTrackRow, 15);
  EXPECT_EQ(spot(), marked);
  ShowMtTrack(3, 0);    // above the view: it becomes the first visible row
  EXPECT_EQ(g.firstVisibleRow, 3);
  EXPECT_EQ(HotTrackRow, 3);
  EXPECT_NE(spot(), marked);
  mark();
  ShowMtTrack(3, 1);    // already the HotTrack: nothing at all
  EXPECT_EQ(spot(), marked);
  ShowMtTrack(kMtRowCount + 1, 1);   // no row shows it
  EXPECT_EQ(HotTrackRow, 3);
  ShowMtTrack(33, 1);   // to the top, as far as the last rows allow
  EXPECT_EQ(g.firstVisibleRow, kMtRowCount - 12);
  EXPECT_EQ(HotTrackRow, 33);

  // The row that shows the track, not the track's number.
  MtTrackOrder[7] = 5;
  MtTrackOrder[5] = 7;
  ShowMtTrack(5, 1);
  EXPECT_EQ(g.firstVisibleRow, 7);
  EXPECT_EQ(HotTrackRow, 7);
  ResetMtTrackOrder();

  // Shift+Ctrl+Down and Shift+Ctrl+Up through the window; Ctrl+Down and
  // Ctrl+Up show the last and the first row.
  struct Step { WPARAM key; bool shift; int hotTrack, first; } steps[] = {
      {VK_DOWN, true, 24, 24}, {VK_DOWN, true, 30, 27}, {VK_DOWN, true, 38, 27}, {VK_DOWN, true, 38, 27},
      {VK_UP, true, 30, 27},   {VK_UP, true, 24, 24},   {VK_UP, true, 0, 0},     {VK_UP, true, 0, 0},
      {VK_DOWN, false, 38, 27}, {VK_UP, false, 0, 0},
  };
  HotTrackRow = 0;
  for (const Step& s : steps) {
    Key(s.key, s.shift, true);
    EXPECT_EQ(HotTrackRow, s.hotTrack) << s.key << " shift " << s.shift;
    EXPECT_EQ(g.firstVisibleRow, s.first) << s.key << " shift " << s.shift;
  }
  DeleteObject(red);
}

// A click in the rows of the focused view moves the cursor to the click; the
// first click into an unfocused view only focuses it and takes the row.
TEST_F(MultiTrackKeysTest, ClickInTheRowsMovesTheCursorOnceFocused) {
  const int x = MtView.timeAreaX + 300, y = MtView.rowY[1] + 10;
  POINT screen = {x, y};
  ClientToScreen(MtSurfaces.window, &screen);
  SetCursorPos(screen.x, screen.y);
  HotTrackRow = 1;
  Shell.focusedView = nullptr;
  const SamplePosition before = MtCursor;
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  EXPECT_EQ(MtCursor, before);
  Shell.focusedView = MtSurfaces.window;
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  POINT now = {0, 0};
  GetCursorPos(&now);
  ScreenToClient(MtSurfaces.window, &now);
  EXPECT_EQ(MtCursor, MtView.leftSample + SamplePosition(now.x - MtView.timeAreaX) * MtView.samplesPerPixel);
  EXPECT_NE(MtCursor, before);
}

// The W key and the waveform switch turn waveform mode on and off.
TEST_F(MultiTrackKeysTest, WaveformKeyAndSwitch) {
  MtWaveformMode = 0;
  Key('W');
  EXPECT_EQ(MtWaveformMode, 1);
  const int x = MtView.buttonColumnWidth + 500, y = MtView.titleHeight + 50;
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  EXPECT_EQ(MtWaveformMode, 0);
}


// The solo switch starts solo following the HotTrack and shows pressed; a
// second click ends it and the switch shows as it did before.
TEST_F(MultiTrackKeysTest, TheSoloSwitchShowsPressedWhileSoloFollowsTheHotTrack) {
  ClearSoloCounts();
  const int left = MtView.buttonColumnWidth, top = MtView.titleHeight;
  auto pixels = [&] {   // the window's own surface (the screen may show it later)
    std::vector<COLORREF> v;
    for (int y = 4; y <= 20; y += 2)
      for (int x = 649; x <= 671; x += 2) v.push_back(GetPixel(MtSurfaces.windowDc, left + x, top + y));
    return v;
  };
  auto click = [&] {
    SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(left + 660, top + 12));
    SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(left + 660, top + 12));
  };
  const std::vector<COLORREF> released = pixels();
  click();
  ASSERT_EQ(MixerSolo.followsHotTrack, 1);
  EXPECT_NE(pixels(), released);
  click();
  EXPECT_EQ(MixerSolo.followsHotTrack, 0);
  EXPECT_EQ(pixels(), released);
  ClearSoloCounts();
}

// The sync switch turns sync off and back to the remembered mode; a right
// click on the grid readout switches snap-to-grid, and neither grid click
// acts while the engine streams.
TEST_F(MultiTrackKeysTest, SyncSwitchAndGridReadout) {
  auto click = [](UINT down, UINT up, int x, int y) {
    const int cx = MtView.buttonColumnWidth + x, cy = MtView.titleHeight + y;
    SendMessageA(MtSurfaces.window, down, down == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON, MAKELPARAM(cx, cy));
    SendMessageA(MtSurfaces.window, up, 0, MAKELPARAM(cx, cy));
  };
  SyncMode = 1;
  click(WM_LBUTTONDOWN, WM_LBUTTONUP, 660, 44);
  EXPECT_EQ(SyncMode, 0);
  EXPECT_EQ(RememberedSyncMode, 1);
  click(WM_LBUTTONDOWN, WM_LBUTTONUP, 660, 44);
  EXPECT_EQ(SyncMode, 1);
  SetSyncMode(0);

  Working.snapToGrid = 0;
  click(WM_RBUTTONDOWN, WM_RBUTTONUP, 60, 55);
  EXPECT_EQ(Working.snapToGrid, 1);
  click(WM_RBUTTONDOWN, WM_RBUTTONUP, 60, 55);
  EXPECT_EQ(Working.snapToGrid, 0);
  CurrentEngineState = kEngineMtPlay;
  click(WM_RBUTTONDOWN, WM_RBUTTONUP, 60, 55);
  click(WM_LBUTTONDOWN, WM_LBUTTONUP, 60, 55);   // the grid size entry would switch snap on
  EXPECT_EQ(Working.snapToGrid, 0);
  CurrentEngineState = kEngineIdle;
}

// Shift+drag in the marked area of the HotTrack row moves its automation in
// time with the marks; Ctrl+drag to another row with a right click on the way
// copies it there and keeps the source.
TEST_F(MultiTrackKeysTest, DraggingTheMarkedAutomationMovesItInTimeOrCopiesItToAnotherTrack) {
  AutomationMode = 1;
  Shell.focusedView = MtSurfaces.window;
  HotTrackRow = 1;
  ASSERT_EQ(AppendAutomationEntry(-1, 1, 2 * kRate, 0, kInFader, 300, 0, 400, 1), 0);
  ASSERT_EQ(AppendAutomationEntry(-1, 1, 4 * kRate, 0, kInFader, 200, 0, 400, 1), 0);
  ASSERT_EQ(AppendAutomationEntry(-1, 1, 12 * kRate, 0, kInFader, 100, 0, 400, 1), 0);   // outside the marks
  MtMarkedArea.markIn = 1 * kRate;
  MtMarkedArea.markOut = 5 * kRate;
  const int x = EntryX(3 * kRate), y = MtView.rowY[1] + 10;
  auto positions = [](int channel) {
    int32_t n;
    AutomationEntry* l = AutomationListOf(channel, &n);
    std::vector<SamplePosition> p;
    for (int i = 0; i < n; i++) p.push_back(l[i].position);
    return p;
  };
  OneShotShift = true;
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  ASSERT_EQ(AutomationDragState.sourceRowPlusOne, 2);
  SendMessageA(MtSurfaces.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 100, y));
  const SamplePosition step = 100 * MtView.samplesPerPixel;
  EXPECT_EQ(MtMarkedArea.markIn, 1 * kRate + step);
  EXPECT_EQ(MtMarkedArea.markOut, 5 * kRate + step);
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x + 100, y));
  EXPECT_EQ(AutomationDragState.sourceRowPlusOne, 0);
  EXPECT_EQ(positions(1), (std::vector<SamplePosition>{2 * kRate + step, 4 * kRate + step, 12 * kRate}));

  const int x2 = EntryX(3 * kRate + step);
  OneShotCtrl = true;
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x2, y));
  ASSERT_EQ(AutomationDragState.acrossTracks, 1);
  SendMessageA(MtSurfaces.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x2, MtView.rowY[3] + 10));
  SendMessageA(MtSurfaces.window, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(x2, MtView.rowY[3] + 10));
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x2, MtView.rowY[3] + 10));
  EXPECT_EQ(positions(3), (std::vector<SamplePosition>{2 * kRate + step, 4 * kRate + step}));
  EXPECT_EQ(positions(1).size(), 3u);   // a copy keeps the source
  // a click outside the marked area starts no drag
  OneShotShift = true;
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(EntryX(11 * kRate), y));
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(EntryX(11 * kRate), y));
  EXPECT_EQ(AutomationDragState.sourceRowPlusOne, 0);
  OneShotShift = false;
  AutomationMode = 0;
}

// Alt+drag on the marked area's end edge stretches the marked automation so
// that the edge lands where the mouse lets go; the mark follows.
TEST_F(MultiTrackKeysTest, AltDragOnAMarkEdgeStretchesTheMarkedAutomation) {
  AutomationMode = 1;
  Shell.focusedView = MtSurfaces.window;
  HotTrackRow = 1;
  MtView.leftSample = 0;
  const SamplePosition spp = MtView.samplesPerPixel;
  ASSERT_EQ(AppendAutomationEntry(-1, 1, 150 * spp, 0, kInFader, 300, 0, 400, 1), 0);
  ASSERT_EQ(AppendAutomationEntry(-1, 1, 250 * spp, 0, kInFader, 200, 0, 400, 1), 0);
  MtMarkedArea.markIn = 100 * spp;
  MtMarkedArea.markOut = 300 * spp;
  const int y = MtView.rowY[1] + 10, edge = MtView.timeAreaX + 300, to = MtView.timeAreaX + 500;
  auto moveMouse = [](int x, int y) {
    POINT p = {x, y};
    ClientToScreen(MtSurfaces.window, &p);
    SetCursorPos(p.x, p.y);
  };
  moveMouse(edge + 1, y);
  OneShotAlt = true;
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(edge + 1, y));
  ASSERT_TRUE(AutomationStretchRuns());
  EXPECT_EQ(MtCursor, 300 * spp);   // the cursor jumped to the edge
  moveMouse(to, y);
  SendMessageA(MtSurfaces.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, y));
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(to, y));
  EXPECT_FALSE(AutomationStretchRuns());
  int32_t n;
  AutomationEntry* l = AutomationListOf(1, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(l[0].position, 200 * spp);   // twice as far from mark in
  EXPECT_EQ(l[1].position, 400 * spp);
  EXPECT_EQ(MtMarkedArea.markOut, 500 * spp);
  EXPECT_EQ(MtMarkedArea.markIn, 100 * spp);
  ClipCursor(nullptr);
  AutomationMode = 0;
}

// The automation keys of the view: Ctrl+Tab to the HotTrack's next entry,
// "." and "," nudge its fader (recorded in write mode), Delete clears the
// marked automation in Automation Mode, Shift+A disables automation.
TEST_F(MultiTrackKeysTest, AutomationKeysLocateNudgeClearAndDisable) {
  AutomationMode = 1;
  HotTrackRow = 1;
  ASSERT_EQ(AppendAutomationEntry(-1, 1, 3 * kRate, 0, kInPan, 20, 0, 320, 1), 0);
  MtCursor = MtPendingCursor = kRate;
  Key(VK_TAB, false, true);
  EXPECT_EQ(MtCursor, 3u * kRate);
  MixerParams.live[1][kInFader] = 320;
  AutomationWriteEnabled = 1;
  SendMessageA(MtSurfaces.window, WM_CHAR, '.', 1);
  EXPECT_EQ(MixerParams.live[1][kInFader], 321);
  int32_t n;
  AutomationEntry* l = AutomationListOf(1, &n);
  ASSERT_EQ(n, 2);   // the pan entry and the fader written there
  EXPECT_EQ(l[1].dataType, kInFader);
  EXPECT_EQ(l[1].value, 321);
  AutomationWriteEnabled = 0;
  MtMarkedArea.markIn = 2 * kRate;
  MtMarkedArea.markOut = 4 * kRate;
  // Backspace moves the marked automation so that the mark-in lands on the cursor.
  MtCursor = MtPendingCursor = 5 * kRate;
  Key(VK_BACK);
  l = AutomationListOf(1, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(l[0].position, 6u * kRate);   // the pan entry, 1 s into the marked area
  EXPECT_EQ(l[1].position, 6u * kRate);
  MtMarkedArea.markIn = 5 * kRate;
  MtMarkedArea.markOut = 7 * kRate;
  Key(VK_DELETE);
  AutomationListOf(1, &n);
  EXPECT_EQ(n, 0);
  Key('A', true);
  EXPECT_EQ(DisableAutomation, 1);
  Key('A', true);
  EXPECT_EQ(DisableAutomation, 0);
  MtMarkedArea = MtMarkedAreaRecord();
  AutomationMode = 0;
}

// In Automation Mode the arrow keys carry the marked automation along with
// the cursor (its mark-in lands on the cursor) and keep no undo state, where
// Backspace keeps one; outside Automation Mode only the cursor moves.
TEST_F(MultiTrackKeysTest, ArrowKeysCarryTheMarkedAutomationWithoutAnUndoState) {
  const std::string folder = FreshScratchFolder("mt-arrow-automation");
  lstrcpynA(SessionPath, (folder + "song.edl").c_str(), MAX_PATH);
  const int32_t autoUndo = Prefs.autoEdlUndo, levels = Working.edlUndoLevels;
  Prefs.autoEdlUndo = 1;
  Working.edlUndoLevels = 10;
  UndoSuppressionCount = 0;
  ResetEdlUndoHistory();
  AutomationMode = 1;
  HotTrackRow = 1;
  ASSERT_EQ(AppendAutomationEntry(-1, 1, 3 * kRate, 0, kInPan, 20, 0, 320, 1), 0);
  const uint32_t spp = MtView.samplesPerPixel;
  MtMarkedArea.markIn = 2 * kRate;
  MtMarkedArea.markOut = 4 * kRate;
  MtCursor = MtPendingCursor = 2 * kRate;
  const int undoBefore = EdlUndo.current;
  int32_t n;
  struct Step { WPARAM key; int automationMode; SamplePosition cursor, entry, markIn; } steps[] = {
      {VK_RIGHT, 1, 2 * kRate + spp, 3 * kRate + spp, 2 * kRate + spp},
      {VK_RIGHT, 1, 2 * kRate + 2 * spp, 3 * kRate + 2 * spp, 2 * kRate + 2 * spp},
      {VK_LEFT, 1, 2 * kRate + spp, 3 * kRate + spp, 2 * kRate + spp},
      {VK_RIGHT, 0, 2 * kRate + 2 * spp, 3 * kRate + spp, 2 * kRate + spp},
  };
  for (const Step& s : steps) {
    AutomationMode = s.automationMode;
    Key(s.key);
    const AutomationEntry* l = AutomationListOf(1, &n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(MtCursor, s.cursor);
    EXPECT_EQ(l[0].position, s.entry);
    EXPECT_EQ(MtMarkedArea.markIn, s.markIn);
    EXPECT_EQ(MtMarkedArea.markOut, s.markIn + 2 * kRate);
  }
  EXPECT_EQ(EdlUndo.current, undoBefore) << "the arrow keys keep no undo state";
  EXPECT_EQ(UndoSuppressionCount.load(), 0);
  AutomationMode = 1;
  MtCursor = MtPendingCursor = 5 * kRate;
  Key(VK_BACK);
  EXPECT_EQ(AutomationListOf(1, &n)[0].position, 6u * kRate);
  EXPECT_NE(EdlUndo.current, undoBefore) << "Backspace keeps one";
  MtMarkedArea = MtMarkedAreaRecord();
  AutomationMode = 0;
  Prefs.autoEdlUndo = autoUndo;
  Working.edlUndoLevels = levels;
  SessionPath[0] = 0;
}

// In tempo mode Shift+Right goes to the next tempo-map entry's start (and
// stays after the last), Shift+Left to the start of the entry the cursor is
// in or, on a start, of the one before; the Zero Locate Point counts. In the
// other time modes Shift+arrow leaves the cursor.
TEST_F(MultiTrackKeysTest, ShiftArrowsLocateTheTempoMapEntries) {
  const TimeModeRecord mode = TimeModeState;
  ResetTempoMap();
  // 120 BPM 4/4; 90 BPM from measure 4; 60 BPM from measure 8.
  const int32_t measures[] = {4, 8}, tempos[] = {90000, 60000};
  for (int i = 1; i <= 2; ++i) {
    TempoMap.measure[i] = measures[i - 1];
    TempoMap.beat[i] = TempoMap.tick[i] = 0;
    TempoMap.tempo[i] = tempos[i - 1];
    TempoMap.numerator[i] = TempoMap.denominator[i] = 4;
    TempoMap.renumber[i] = -1;
    TempoMap.measureOffset[i] = 0;
    TempoMap.start[i] = 0;   // not the end record: the starts are computed below
  }
  TempoMap.start[3] = -1;
  RecomputeTempoMapStarts(&CurrentTempoCursor);
  ASSERT_EQ(TempoMapEntryCount(), 3);
  const SamplePosition zero = 1000, e1 = zero + TempoMap.start[1], e2 = zero + TempoMap.start[2];
  ASSERT_EQ(TempoMap.start[1], 4 * 4 * 22050);
  ASSERT_EQ(TempoMap.start[2], 4 * 4 * 22050 + 4 * 4 * 29400);
  ZeroLocatePoint = zero;
  LoadTempoEntry(0, &CurrentTempoCursor, 0, -1);
  TimeModeState.mode = kTimeModeTempo;
  struct Press { SamplePosition from; bool right; SamplePosition to; } presses[] = {
      {zero + 100, true, e1}, {e1, true, e2}, {e2 + 5000, true, e2 + 5000},
      {e2 + 5000, false, e2}, {e2, false, e1}, {e1 + 7, false, e1}, {e1, false, zero}, {zero + 50, false, zero},
  };
  for (const Press& p : presses) {
    MtCursor = MtPendingCursor = p.from;
    Key(p.right ? VK_RIGHT : VK_LEFT, true);
    EXPECT_EQ(MtCursor, p.to) << p.from << (p.right ? " Shift+Right" : " Shift+Left");
  }
  EXPECT_EQ(MtCursorLineX, EntryX(MtCursor));
  TimeModeState.mode = kTimeModeTime;
  MtCursor = MtPendingCursor = zero + 100;
  Key(VK_RIGHT, true);
  EXPECT_EQ(MtCursor, zero + 100);
  TimeModeState = mode;
  ZeroLocatePoint = 0;
  ResetTempoMap();
  LoadTempoEntry(0, &CurrentTempoCursor, 0, -1);
}

// The Automation Mode switch turns writing on and off; O enters Offset Mode
// with the console as it stands, and leaving it adds the fader's move to the
// static mix and to every fader entry.
TEST_F(MultiTrackKeysTest, TheAutomationSwitchAndOffsetModeApplyAFaderMoveToTheEntries) {
  HotTrackRow = 1;
  ASSERT_EQ(AppendAutomationEntry(-1, 1, 1 * kRate, 0, kInFader, 300, 0, 400, 1), 0);
  ASSERT_EQ(AppendAutomationEntry(-1, 1, 3 * kRate, 0, kInFader, 200, 0, 400, 1), 0);
  MixerParams.staticMix[1][kInFader] = 320;
  MtCursor = MtPendingCursor = 2 * kRate;
  const int x = MtView.buttonColumnWidth + 560, y = MtView.titleHeight + 50;
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  ASSERT_EQ(AutomationMode, 1);
  EXPECT_EQ(AutomationWriteEnabled, 1);
  EXPECT_EQ(MixerParams.live[1][kInFader], 300);   // the console at the cursor
  Key('O');
  ASSERT_EQ(OffsetMode, 1);
  EXPECT_EQ(RelativeOffsetMode, 0);
  EXPECT_EQ(MixerParams.live[1][kInFader], 300);   // entering keeps the console as it is
  SetMixerControl(0, 1, kInFader, 308, 0, 400, 0);
  EXPECT_EQ(WriteAutomationEntry(-1, 1, MtCursor, 0, kInFader, 308, 0, 400), 1);   // nothing recorded
  Key('O');
  EXPECT_EQ(OffsetMode, 0);
  int32_t n;
  AutomationEntry* l = AutomationListOf(1, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(l[0].value, 308);
  EXPECT_EQ(l[1].value, 208);
  EXPECT_EQ(MixerParams.staticMix[1][kInFader], 328);
  EXPECT_EQ(MixerParams.live[1][kInFader], 308);
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  EXPECT_EQ(AutomationMode, 0);
  EXPECT_EQ(AutomationWriteEnabled, 0);
  // With Shift the switch turns automation off altogether, and on again; Automation Mode stays off.
  for (int want : {1, 0}) {
    OneShotShift = true;
    SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(x, y));
    OneShotShift = false;
    SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    EXPECT_EQ(DisableAutomation, want);
    EXPECT_EQ(AutomationMode, 0);
  }
}

// Right clicks on the button bar: Play switches Live Input Mode (refused
// here with its message, as no input is assigned); Offset Mode ends with the
// offsets dropped, and does nothing while off; the solo switch opens the
// solo-bus level menu only while a solo bus mode is chosen.
TEST_F(MultiTrackKeysTest, RightClicksOnPlayOffsetModeAndSolo) {
  Shell.focusedView = MtSurfaces.window;
  const HWND mainWindow = Shell.mainWindow;
  Shell.mainWindow = MtSurfaces.window;
  const int bx = MtView.buttonColumnWidth, by = MtView.titleHeight;
  auto rightClick = [&](int x, int y) {
    MtMouseTo(bx + x, by + y);
    SendMessageA(MtSurfaces.window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(bx + x, by + y));
    SendMessageA(MtSurfaces.window, WM_RBUTTONUP, 0, MAKELPARAM(bx + x, by + y));
  };
  {
    MessageBoxCatcher catcher(IDOK);
    rightClick(180, 55);
    EXPECT_EQ(catcher.Last(), "No Live Inputs Have Been Assigned!");
  }
  EXPECT_EQ(CurrentEngineState.load(), int(kEngineIdle));

  HotTrackRow = 1;
  ASSERT_EQ(AppendAutomationEntry(-1, 1, 1 * kRate, 0, kInFader, 300, 0, 400, 1), 0);
  MtCursor = MtPendingCursor = 2 * kRate;
  rightClick(610, 50);
  EXPECT_EQ(OffsetMode, 0) << "a right click does not turn Offset Mode on";
  Key('O');
  ASSERT_EQ(OffsetMode, 1);
  SetMixerControl(0, 1, kInFader, 308, 0, 400, 0);
  rightClick(610, 50);
  EXPECT_EQ(OffsetMode, 0);
  int32_t n;
  const AutomationEntry* l = AutomationListOf(1, &n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(l[0].value, 300) << "the offset is dropped";

  const int32_t soloMode = Working.soloMode, level = Working.soloBusLevel;
  Working.soloBusLevel = 160;
  for (int mode : {0, 1}) {
    Working.soloMode = mode;
    bool shown = false;
    {
      WindowDriver pick([] { return FindWindowA("#32768", nullptr); },
                        [&shown, mode](HWND m) {
                          shown = true;
                          if (mode == 0) return PostKey(m, VK_ESCAPE);
                          PostKey(m, VK_DOWN);   // the first level, -inf
                          PostKey(m, VK_RETURN);
                        });
      rightClick(660, 12);
    }
    EXPECT_EQ(shown, mode == 1) << mode;
    EXPECT_EQ(Working.soloBusLevel, mode ? 0 : 160) << mode;
  }
  Working.soloMode = soloMode;
  Working.soloBusLevel = level;
  Shell.mainWindow = mainWindow;
}

// A left drag in the rows, and one in the ruler in Select Mode, shows the
// distance from the press as "Relative Time" while the button is held; the
// release brings the marked time back.
TEST_F(MultiTrackKeysTest, CursorDragsShowTheRelativeTimeUntilTheRelease) {
  Shell.focusedView = MtSurfaces.window;
  const TimeModeRecord mode = TimeModeState;
  TimeModeState.mode = kTimeModeSamples;
  MtMarkedArea.markIn = 1000;
  MtMarkedArea.markOut = 4000;
  const uint32_t spp = MtView.samplesPerPixel;
  struct Case { const char* where; int y; int selectMode; } cases[] = {
      {"rows", MtView.rowY[0] + 10, 0}, {"ruler in Select Mode", MtView.rulerTop + 15, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    MtSelectMode = c.selectMode;
    const int x = MtView.timeAreaX + 300;
    MtMouseTo(x, c.y);
    SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, c.y));
    EXPECT_NE(RelativeTime.state, 0);
    EXPECT_STREQ(TimeReadout.statusCaption, "Relative Time");
    EXPECT_STREQ(TimeReadout.markedTime, "+0000000000");
    MtMouseTo(x + 50, c.y);
    SendMessageA(MtSurfaces.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 50, c.y));
    char want[24];
    std::snprintf(want, sizeof want, "+%010u", 50 * spp);
    EXPECT_STREQ(TimeReadout.markedTime, want);
    MtMouseTo(x - 10, c.y);
    SendMessageA(MtSurfaces.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x - 10, c.y));
    std::snprintf(want, sizeof want, "-%010u", 10 * spp);
    EXPECT_STREQ(TimeReadout.markedTime, want);
    SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x - 10, c.y));
    EXPECT_EQ(RelativeTime.state, 0);
    EXPECT_STREQ(TimeReadout.statusCaption, "Marked Time");
    EXPECT_STREQ(TimeReadout.markedTime, "0000003000");
  }
  MtSelectMode = 0;
  MtMarkedArea = MtMarkedAreaRecord();
  TimeModeState = mode;
}

// In Offset Mode C asks before it clears the marks, in the program's own
// box: Cancel keeps them, OK clears them.
TEST_F(MultiTrackKeysTest, ClearingTheMarksInOffsetModeAsksInTheProgramsBox) {
  OffsetMode = 1;
  for (int answer : {IDCANCEL, IDOK}) {
    MtMarkedArea.markIn = 1000;
    MtMarkedArea.markOut = 5000;
    MessageBoxCatcher catcher(answer);
    Key('C');
    ASSERT_EQ(catcher.texts.size(), 1u);
    EXPECT_EQ(catcher.ownBoxes, 1);
    EXPECT_NE(catcher.Last().find("Offset Mode Is Active And Clearing The Marks"), std::string::npos) << catcher.Last();
    EXPECT_EQ(MtMarkedArea.markIn == MtMarkedArea.markOut, answer == IDOK) << answer;
  }
  OffsetMode = 0;
  MtMarkedArea = MtMarkedAreaRecord();
}

// The ruler's ticks in samples mode at 4096 samples per pixel: minor every
// 100,000 samples, major every 500,000 (tall, labelled); a screenshot of the
// view in each time mode, with the cursor and a marked area.
TEST_F(MultiTrackKeysTest, RulerTicksAndEachTimeModeAsScreenshots) {
  MtView.leftSample = 0;
  MtView.samplesPerPixel = 4096;
  SetTimeMode(kTimeModeSamples);
  RedrawMtView();
  Pump(2);
  const int b = MtView.body.bottom, H = MtView.rulerHeight;
  auto tickX = [](SamplePosition p) { return MtView.timeAreaX + int(p / 4096); };
  for (SamplePosition p : {100000u, 200000u, 600000u})
    EXPECT_EQ(BufferPixel(tickX(p), b - 2), (Pixel{0, 0, 0})) << p;
  EXPECT_EQ(BufferPixel(tickX(500000), b - H + 21), (Pixel{0, 0, 0}));
  EXPECT_EQ(BufferPixel(tickX(1000000), b - H + 21), (Pixel{0, 0, 0}));
  std::vector<Pixel> shots[4];
  const char* names[4] = {"time", "smpte", "tempo", "samples"};
  MtView.samplesPerPixel = 1024;
  MtMarkedArea.markIn = 6 * kRate;
  MtMarkedArea.markOut = 9 * kRate;
  MtCursor = MtPendingCursor = 7 * kRate;
  Prefs.tempo = 120000;   // a new map: 120 BPM 4/4, a measure every 2 s
  Prefs.timeSigNumerator = Prefs.timeSigDenominator = 4;
  Prefs.ticksPerQuarter = 4800;
  ResetTempoMap();
  LoadTempoEntry(0, &CurrentTempoCursor, 0, -1);
  for (int mode = 0; mode < 4; ++mode) {
    SetTimeMode(mode);
    RedrawMtView();
    UpdateMtCursorPosition();
    Pump(3);
    for (int x = MtView.timeAreaX; x < MtView.body.right; ++x) shots[mode].push_back(BufferPixel(x, b - H + 8));
    SaveScreenshot((std::string("multitrack_ruler_") + names[mode]).c_str());
  }
  EXPECT_GT(CountDifferences(shots[0], shots[1]), 0);
  EXPECT_GT(CountDifferences(shots[0], shots[3]), 0);
  EXPECT_GT(CountDifferences(shots[0], shots[2]), 0);
  SetTimeMode(kTimeModeTime);
}


// A click in the rows at x (the view reads the pointer's own position).
void ClickRowsAt(int x) {
  const int y = MtView.rowY[1] + 10;
  POINT screen = {x, y};
  ClientToScreen(MtSurfaces.window, &screen);
  SetCursorPos(screen.x, screen.y);
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// What the screen shows of the ruler after each click on the zoom-in button:
// in samples and in time mode the major ticks (reaching above the minor and
// medium ones) stand on the grid that starts at the Zero Locate Point, and
// none stands on the grid counted from 0.
TEST_F(MultiTrackKeysTest, RulerOnTheScreenFollowsEachZoomStepFromTheZeroLocatePoint) {
  Shell.focusedView = MtSurfaces.window;
  HotTrackRow = 1;
  SetMtZoom(4096);
  ClickRowsAt(MtView.timeAreaX + 81);
  Key(VK_HOME, true);   // Shift+Home: the Zero Locate Point at the cursor
  const SamplePosition zero = ZeroLocatePoint;
  ASSERT_GT(zero, 0u);
  ASSERT_EQ(zero, MtCursor);
  const int b = MtView.body.bottom, H = MtView.rulerHeight, majorOnlyY = b - H + 25;
  const Pixel black = {0, 0, 0};
  struct Step { uint32_t spp; uint64_t major; };   // major step: samples, or milliseconds in time mode
  struct Case { int mode; const char* name; Step steps[3]; };
  const Case cases[] = {
      {kTimeModeSamples, "samples", {{2048, 250000}, {1024, 100000}, {512, 50000}}},
      {kTimeModeTime, "time", {{2048, 5000}, {1024, 2000}, {512, 1000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetTimeMode(c.mode);
    SetMtZoom(4096);
    ClickRowsAt(MtView.timeAreaX + 500);   // the cursor line away from the ticks looked at
    for (const Step& st : c.steps) {
      SCOPED_TRACE(st.spp);
      const int bx = MtView.buttonColumnWidth + 26, by = MtView.rulerTop + 15;   // zoom in
      SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(bx, by));
      SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(bx, by));
      ASSERT_EQ(MtView.samplesPerPixel, st.spp);
      Pump(2);
      // Positions in samples of the grid of M anchored at a (in the mode's units).
      const bool time = c.mode == kTimeModeTime;
      uint64_t anchor = time ? SamplesToMs(zero, kRate) : zero;
      if (time && MsToSamples((uint32_t)anchor, kRate) != zero) ++anchor;
      auto samplesOf = [&](uint64_t unit) -> uint64_t { return time ? MsToSamples((uint32_t)unit, kRate) : unit; };
      auto xOf = [&](uint64_t p) -> int64_t { return MtView.timeAreaX + ((int64_t)p - (int64_t)MtView.leftSample) / (int64_t)st.spp; };
      auto lookable = [&](int64_t x) { return x > MtView.timeAreaX && x < MtView.body.right - 1 && std::abs(x - MtCursorLineX) > 2; };
      ASSERT_NE(anchor % st.major, 0u) << "the two grids must differ";
      int onGrid = 0, offGrid = 0;
      for (uint64_t u = anchor % st.major; xOf(samplesOf(u)) < MtView.body.right; u += st.major) {
        const int64_t x = xOf(samplesOf(u));
        if (!lookable(x)) continue;
        EXPECT_EQ(ScreenPixel((int)x, majorOnlyY), black) << "a major tick at " << samplesOf(u);
        ++onGrid;
      }
      for (uint64_t u = 0; xOf(samplesOf(u)) < MtView.body.right; u += st.major) {
        const int64_t x = xOf(samplesOf(u));
        if (!lookable(x)) continue;
        EXPECT_NE(ScreenPixel((int)x, majorOnlyY), black) << "no major tick at " << samplesOf(u);
        ++offGrid;
      }
      EXPECT_GT(onGrid, 1);
      EXPECT_GT(offGrid, 1);
    }
  }
  SetTimeMode(kTimeModeTime);
  Key(VK_HOME, false, true);   // Ctrl+Home clears the point again
  EXPECT_EQ(ZeroLocatePoint, 0u);
}

// With snap-to-grid on (G) Right and Left step the cursor to the next and the
// previous grid point instead of by one pixel's samples, in samples mode and
// in time mode from the Zero Locate Point; with snap off again a pixel step.
TEST_F(MultiTrackKeysTest, ArrowKeysStepByTheGridWhenSnapIsOn) {
  Shell.focusedView = MtSurfaces.window;
  Working.samplesGrid = 1000;
  Working.timeGridMs = 1000;
  struct Case { int mode; SamplePosition zero, from, right, left; };
  const Case cases[] = {
      {kTimeModeSamples, 0, 2500, 3000, 1000},
      {kTimeModeSamples, 0, 3000, 4000, 2000},
      {kTimeModeTime, 10000, 60000, 98200, 10000},
      {kTimeModeTime, 10000, 5000, 10000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    SetTimeMode(c.mode);
    MtCursor = MtPendingCursor = c.zero;
    if (c.zero) Key(VK_HOME, true);   // the Zero Locate Point at the cursor
    ASSERT_EQ(ZeroLocatePoint, c.zero);
    Key('G');
    ASSERT_NE(Working.snapToGrid, 0);
    MtCursor = MtPendingCursor = c.from;
    Key(VK_RIGHT);
    EXPECT_EQ(MtCursor, c.right);
    MtCursor = MtPendingCursor = c.from;
    Key(VK_LEFT);
    EXPECT_EQ(MtCursor, c.left);
    Key('G');
    ASSERT_EQ(Working.snapToGrid, 0);
    Key(VK_RIGHT);
    EXPECT_EQ(MtCursor, c.left + MtView.samplesPerPixel);
    if (c.zero) Key(VK_HOME, false, true);
  }
  SetTimeMode(kTimeModeTime);
}

// Page Up makes the rows 20 pixels taller and Page Down lower, the window
// ending on whole rows each time; Ctrl goes to the tallest and lowest rows.
TEST_F(MultiTrackKeysTest, RowResizeKeysEndOnWholeRows) {
  auto wholeRows = [] {
    RECT c;
    GetClientRect(MtSurfaces.window, &c);
    const int rowsSpace = c.bottom - MtView.rowsTop - MtView.rulerHeight;
    EXPECT_EQ(rowsSpace % MtView.rowHeight, 0) << "client " << c.bottom << " row height " << MtView.rowHeight;
    EXPECT_EQ(rowsSpace / MtView.rowHeight, MtView.visibleRows);
  };
  // The frame the window has, as start-up measures it.
  RECT wr, cr;
  GetWindowRect(MtSurfaces.window, &wr);
  GetClientRect(MtSurfaces.window, &cr);
  Shell.screen.sizeFrameY2 = (wr.bottom - wr.top) - cr.bottom;
  LayoutMultiTrackView(nullptr);
  const int h0 = MtView.rowHeight, rows0 = MtView.visibleRows;
  Key(VK_PRIOR);
  EXPECT_EQ(MtView.rowHeight, h0 + 20);
  EXPECT_EQ(MtView.visibleRows, rows0);   // the window grew by the rows' change
  wholeRows();
  Key(VK_NEXT);
  EXPECT_EQ(MtView.rowHeight, h0);
  wholeRows();
  Key(VK_NEXT);                             // already the lowest: nothing
  EXPECT_EQ(MtView.rowHeight, h0);
  Key(VK_PRIOR, false, true);
  EXPECT_EQ(MtView.rowHeight, MtView.maximumRowHeight);   // one row, as tall as the screen allows
  Key(VK_NEXT, false, true);
  EXPECT_EQ(MtView.rowHeight, MtView.minimumRowHeight);
  wholeRows();
}

// A Page Down clamped at the lowest row height still moves the bottom up by
// the whole 20-pixel step for each row, not by the smaller change in height.
TEST_F(MultiTrackKeysTest, ClampedRowStepsMoveTheBottomByTheStepOnly) {
  RECT wr, cr;
  GetWindowRect(MtSurfaces.window, &wr);
  GetClientRect(MtSurfaces.window, &cr);
  Shell.screen.sizeFrameY2 = (wr.bottom - wr.top) - cr.bottom;
  auto rowsSpace = [] {
    RECT c;
    GetClientRect(MtSurfaces.window, &c);
    return (int)c.bottom - MtView.rowsTop - MtView.rulerHeight;
  };
  SetMtRowHeight(MtView.minimumRowHeight + 10);   // as a recalled layout may leave them
  LayoutMultiTrackView(nullptr);
  const int space2 = rowsSpace(), rows2 = MtView.visibleRows;
  Key(VK_NEXT);
  EXPECT_EQ(MtView.rowHeight, MtView.minimumRowHeight);
  const int want = std::max(1, std::min(kMtRowCount, (space2 - 20 * rows2) / MtView.minimumRowHeight));
  EXPECT_EQ(MtView.visibleRows, want);
}

}  // namespace

// Automation entries on the MultiTrack rows: a line per entry in its group's
// colour, its height the value, the pan's slanted over its slope; two fader
// entries within one pixel draw one line, a fader and a mute there both; the
// dimmed display and the data-type filter.
TEST_F(MultiTrackViewTest, AutomationLinesShowOnTheTracksAndAreSavedAsScreenshot) {
  MakeSession();
  auto add = [](int channel, SamplePosition at, int type, int value, int slope) {
    ASSERT_EQ(AppendAutomationEntry(-1, channel, at, 0, type, value, 0, 400, slope), 0);
  };
  add(0, 2 * kRate, kInFader, 320, 1000);
  add(0, 2 * kRate + 100, kInFader, 200, 1000);   // same pixel, same type: not drawn
  add(0, 2 * kRate + 100, kInMute, 1, 200);       // same pixel, another type: drawn
  add(0, 6 * kRate, 13, 60, 1);
  add(0, 8 * kRate, kInPan, 40, 20480);           // a ramp 10 pixels wide
  add(1, 5 * kRate, kInFader, 400, 1);
  AutomationMode = 1;
  ShowAndPaint();
  const MtViewGeometry& g = MtView;
  const int t = g.rowHeight - 24;
  ASSERT_GT(t, 0);
  const int base0 = g.rowY[0] + g.rowHeight - 6, top0 = g.rowY[0] + g.rowHeight - 16;
  const int fx = EntryX(2 * kRate);
  const Pixel yellow{255, 255, 64}, green{64, 255, 64}, red{255, 64, 64}, white{255, 255, 255};
  // The line's last pixel (LineTo leaves out its end): above the mute line's
  // top, and one pixel higher than a 200 line would reach.
  const int faderTop = top0 - 320 * 100 / (40000 / t) + 1;
  ASSERT_LT(faderTop, top0 - 200 * 100 / (40000 / t) + 1);
  EXPECT_EQ(BufferPixel(fx, faderTop), yellow);
  EXPECT_FALSE(BufferPixel(fx, faderTop - 1) == yellow);
  const int mx = EntryX(2 * kRate + 100);
  ASSERT_EQ(mx, fx);
  // the mute line is drawn after the fader: green where both run
  EXPECT_EQ(BufferPixel(mx, base0), green);
  EXPECT_EQ(BufferPixel(EntryX(6 * kRate), base0), red);
  const int px = EntryX(8 * kRate);
  EXPECT_EQ(BufferPixel(px, base0), white);
  EXPECT_EQ(BufferPixel(px + 5, (base0 + top0) / 2), white);   // half-way along the slant
  EXPECT_EQ(BufferPixel(EntryX(5 * kRate), g.rowY[1] + g.rowHeight - 6), yellow);
  SaveScreenshot("automation_lines");

  // The dimmed display with Automation Mode off.
  AutomationMode = 0;
  MtAutomationDisplay = 1;
  ShowAndPaint();
  EXPECT_EQ(BufferPixel(fx, faderTop), (Pixel{192, 192, 160}));
  // The filter on the input fader: the mute line goes, the fader stays.
  AutomationMode = 1;
  ViewFilterMode = 1;
  AutomationTypeFilter = {kInFader, kMixerInput, -1, -1, -1};
  ShowAndPaint();
  EXPECT_EQ(BufferPixel(fx, base0), yellow);
  EXPECT_FALSE(BufferPixel(EntryX(6 * kRate), base0) == red);
  ViewFilterMode = 0;
  AutomationTypeFilter = {-1, -1, -1, -1, -1};
  AutomationMode = 0;
  MtAutomationDisplay = 0;
}

// "Clear Current Channel" during play with automation writing on draws the
// lines of the entries it wrote at once.
TEST_F(MultiTrackViewTest, ClearCurrentChannelDuringPlayDrawsTheLinesOfItsEntries) {
  MakeSession();
  AutomationMode = 1;
  ShowAndPaint();
  const MtViewGeometry& g = MtView;
  const int x = EntryX(MtCursor);
  std::vector<Pixel> before;
  for (int y = g.rowY[0]; y < g.rowY[0] + g.rowHeight; y++) before.push_back(BufferPixel(x, y));
  AutomationWriteEnabled = 1;
  CurrentEngineState = kEngineMtPlay;
  LastAutomationWrite = {-1, -1, -1, 0, 0};
  ResetMixerChannelToDefaults(MtTrackOrder[0]);
  CurrentEngineState = 0;
  AutomationWriteEnabled = 0;
  int32_t count;
  AutomationListOf(MtTrackOrder[0], &count);
  ASSERT_GT(count, 0);
  int changed = 0;
  for (int y = g.rowY[0]; y < g.rowY[0] + g.rowHeight; y++) changed += BufferPixel(x, y) != before[size_t(y - g.rowY[0])];
  EXPECT_GT(changed, 0) << "the entries' lines at the cursor";
  AutomationMode = 0;
}

TEST(AutomationLineShapes, HeightsDivideByTheRowsShareAndNeverByZero) {
  struct Case { int type, dataType, value, t; AutomationLineShape want; };
  const Case cases[] = {
    {kMixerOutput, kOutFader, 400, 10, {kLineFaders, 10, 1, 1}},
    {kMixerOutput, kOutPan, 40, 10, {kLineSwitches, 5, 1, 1}},      // half height with its slope
    {kMixerInput, kInFader, 400, 0, {kLineFaders, 0, 1, 1}},         // t 0: no division by zero
    {kMixerInput, kInFader, 400, 20000, {kLineFaders, 20000, 1, 1}},  // t above F
    {kMixerInput, 13, 60, 66, {kLineEq, 60, 0, 0}},
    {kMixerInput, kInCompOn, 1, 40, {kLineDynamics, 10, 0, 0}},
    {kMixerInput, kInPan, 40, 100, {kLineOther, 15, 1, 1}},
    {kMixerInput, kInMute, 1, 100, {kLineSwitches, 50, 1, 1}},
    {kMixerRtn, kRtnAuxMasterFader, 200, 100, {kLineAux, 50, 1, 1}},
    {kMixerInput, kAutomationPlugInType, 7, 100, {kLinePlugIn, 15, 1, 0}},
    {kMixerInput, kInFader, 323, 26, {kLineFaders, 21, 1, 1}},      // 32300 / (40000 / 26)
    {kMixerInput, 19, 59, 19, {kLineEq, 17, 0, 0}},                 // 5900 / (6600 / 19)
  };
  for (const Case& c : cases) {
    AutomationLineShape s = AutomationLineShapeOf(c.type, c.dataType, c.value, c.t);
    EXPECT_EQ(s.group, c.want.group) << c.type << "/" << c.dataType;
    EXPECT_EQ(s.height, c.want.height) << c.type << "/" << c.dataType;
    EXPECT_EQ(s.ramp, c.want.ramp) << c.type << "/" << c.dataType;
    EXPECT_EQ(s.slopeWidth, c.want.slopeWidth) << c.type << "/" << c.dataType;
  }
}

// A shorter session name drawn over a longer one leaves nothing of the
// longer one in the title bar past its own end.
TEST_F(MultiTrackViewTest, TitleOfANewSessionNameReplacesTheOldOne) {
  ShowAndPaint();
  char saved[MAX_PATH];
  std::memcpy(saved, SessionFileTitle, sizeof saved);
  // What the window's own surface holds (the screen may show it later).
  auto titleRow = [] {
    std::vector<COLORREF> row;
    GdiFlush();
    for (int y = 2; y + 2 < SkinMetrics.viewTitleHeight; y += 2)
      for (int x = 480; x < 900; x += 2) row.push_back(GetPixel(MtSurfaces.windowDc, x, y));   // past the short title
    return row;
  };
  SessionFileTitle[0] = 0;
  DrawMultiTrackTitle(1);
  const std::vector<COLORREF> plain = titleRow();
  std::snprintf(SessionFileTitle, sizeof SessionFileTitle, "%s", "A Rather Long Session Name For The Title Bar.edl");
  DrawMultiTrackTitle(0);
  EXPECT_NE(titleRow(), plain) << "the long name is drawn";
  SessionFileTitle[0] = 0;
  DrawMultiTrackTitle(0);
  EXPECT_EQ(titleRow(), plain) << "the long name was not erased";
  std::memcpy(SessionFileTitle, saved, sizeof saved);
}

namespace {

// Posts a left click at a client point and lets the view take it.
void ClickAt(int x, int y, bool ctrl = false) {
  OneShotCtrl = ctrl;
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  OneShotCtrl = false;
}



}  // namespace

// The track locator menu lists every row in display order, in columns of 32,
// labels after the names, the HotTrack checked; choosing a row scrolls it to
// the top (as far as the rows allow) and makes it the HotTrack.
TEST_F(MultiTrackKeysTest, TrackLocatorMenuListsTheRowsAndGoesToOne) {
  HotTrackRow = 2;
  HMENU menu = BuildMtTrackLocatorMenu();
  ASSERT_NE(menu, nullptr);
  int rows = 0, breaks = 0;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    MENUITEMINFOA info = {sizeof info};
    info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE;
    GetMenuItemInfoA(menu, i, TRUE, &info);
    if (info.wID >= UINT(kLocatorRowIdFirst) && info.wID < UINT(kLocatorRowIdFirst + kMtRowCount)) ++rows;
    if (info.fType & MFT_MENUBARBREAK) {
      ++breaks;
      EXPECT_EQ(i, 32);
    }
  }
  EXPECT_EQ(rows, kMtRowCount);
  EXPECT_EQ(breaks, 1);
  char text[64];
  GetMenuStringA(menu, kLocatorRowIdFirst + 0, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "[Input 01] - Kick");
  GetMenuStringA(menu, kLocatorRowIdFirst + 24, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "[Rtn 01]");
  GetMenuStringA(menu, kLocatorRowIdFirst + 37, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "[Output 08]");
  GetMenuStringA(menu, kLocatorRowIdFirst + 38, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "[Control 01]");
  EXPECT_TRUE(GetMenuState(menu, kLocatorRowIdFirst + 2, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(menu, kLocatorMidiModuleId, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);

  ChooseMtTrackLocatorRow(5);
  EXPECT_EQ(MtView.firstVisibleRow, 5);
  EXPECT_EQ(HotTrackRow, 5);
  ChooseMtTrackLocatorRow(36);
  EXPECT_EQ(MtView.firstVisibleRow, kMtRowCount - MtView.visibleRows);
  EXPECT_EQ(HotTrackRow, 36);
}

// Ctrl+click on the label box of input track 24 asks its label, then Rtn
// track 1's, moving the HotTrack down, until Cancel; a plain click asks one
// label; on output track 8 the Control Track's row ends the entries.
TEST_F(MultiTrackKeysTest, LabelBoxClickEntersLabelsDownTheRows) {
  AutoAcceptTextEntries = false;   // the helper thread answers them
  ChooseMtTrackLocatorRow(23);
  ASSERT_EQ(MtView.firstVisibleRow, 23);
  const int x = MtView.buttonColumnWidth + 60, y = MtView.rowY[0] + 10;
  std::vector<std::string> titles(3);
  {
    WindowDriver d(TextEntryPopupWindow, [&](HWND) {
      AnswerTextEntry("In 24", &titles[0]);
      AnswerTextEntry("Rtn One", &titles[1]);
      AnswerTextEntry(nullptr, &titles[2]);
    });
    ClickAt(x, y, true);
  }
  EXPECT_EQ(titles[0], "Enter Input Track 24 Label...");
  EXPECT_EQ(titles[1], "Enter Rtn Track 1 Label...");
  EXPECT_EQ(titles[2], "Enter Rtn Track 2 Label...");
  EXPECT_STREQ(MixerLabels[23], "In 24");
  EXPECT_STREQ(MixerLabels[24], "Rtn One");
  EXPECT_STREQ(MixerLabels[25], "");
  EXPECT_EQ(HotTrackRow, 25);

  ChooseMtTrackLocatorRow(37);
  const int row37 = MtView.rowY[37 - MtView.firstVisibleRow] + 10;
  std::string last;
  std::atomic<bool> done{false}, second{false};
  {
    WindowDriver d(TextEntryPopupWindow, [&](HWND) {
      AnswerTextEntry("Mains", &last);
      while (!done) {   // no entry may follow; one that does is cancelled
        if (HWND e = TextEntryEditWindow()) {
          second = true;
          PostKey(e, VK_ESCAPE);
        }
        Sleep(10);
      }
    });
    ClickAt(x, row37, true);
    done = true;
  }
  EXPECT_EQ(last, "Enter Out Track 8 Label...");
  EXPECT_FALSE(second);
  EXPECT_STREQ(MixerLabels[37], "Mains");
  EXPECT_EQ(HotTrackRow, 38);
  AutoAcceptTextEntries = true;
}

// The time readout opens "Goto Smpte Position..." in SMPTE mode; the typed
// time moves the cursor there.
TEST_F(MultiTrackKeysTest, SmpteReadoutClickJumpsToTheTypedTime) {
  SetTimeMode(kTimeModeSmpte);
  // Typed numbers are taken as typed: 75 minutes is 1:15:00.
  struct Case { const char* typed[4]; SmpteTime want; } cases[] = {
      {{"00", "00", "07", "15"}, {0, 0, 15, 7, 0, 0}},   // hours, minutes, seconds, frames
      {{"00", "75", "00", "00"}, {0, 0, 0, 0, 15, 1}},
  };
  const int x = MtView.buttonColumnWidth + 100, y = MtView.titleHeight + 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed[1]);
    MtCursor = 0;
    SmpteEntrySwitches = SmpteEntrySwitchesRecord();
    SmpteEntrySwitches.autoType = true;
    SmpteEntrySwitches.locked[kSmpteFieldSubframes] = true;
    {
      WindowDriver d(SmpteEntryPopupWindow, [&c](HWND) {
        for (const char* t : c.typed) {
          HWND e = nullptr;
          for (int i = 0; i < 500 && !(e = TextEntryEditWindow()); ++i) Sleep(10);
          if (!e) return;
          TypeChars(e, t);
          for (int i = 0; i < 500 && TextEntryEditWindow() == e; ++i) Sleep(10);
        }
      });
      ClickAt(x, y);
    }
    SmpteEntrySwitches = SmpteEntrySwitchesRecord();
    EXPECT_EQ(MtCursor, SmpteToSamples(&c.want, SessionSampleRate));
    EXPECT_NE(MtCursor, 0u);
  }
  SetTimeMode(kTimeModeTime);
}

// The Eq link scrolls the Zoom mixer so that the input strip's Eq section
// is in view, and only flashes on an output track; a double click on the
// Faders link opens the Exploded mixer beside the MultiTrack.
TEST_F(MultiTrackKeysTest, MixerLinkButtonsScrollTheMixersToTheSection) {
  HWND zoom = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 1100, 0, 100, 600, nullptr, nullptr, nullptr, nullptr);
  HWND exploded = CreateWindowExA(0, "STATIC", "", WS_POPUP, 600, 0, 120, 500, nullptr, nullptr, nullptr, nullptr);
  Views.zoomMixer = zoom;
  Views.explodedMixer = exploded;
  RECT zc;
  GetClientRect(zoom, &zc);
  const int t = SkinMetrics.zoomMixerHeader, h = zc.bottom;
  const int colX = 10, eqY = MtView.titleHeight + 65, fadersY = MtView.titleHeight + 185;
  HotTrackRow = 0;
  ZoomMixerView.verticalOffset = 0;
  ClickAt(colX, eqY);
  EXPECT_EQ(ZoomMixerView.verticalOffset, t + 1168 - h);
  ChooseMtTrackLocatorRow(31);   // output track 2
  ZoomMixerView.verticalOffset = 17;
  ClickAt(colX, eqY);
  EXPECT_EQ(ZoomMixerView.verticalOffset, 17);
  EXPECT_EQ(MtMixerLinkOffset(1, 31), -1);

  PostMessageA(MtSurfaces.window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(colX, fadersY));
  ClickAt(colX, fadersY);
  EXPECT_TRUE(IsWindowVisible(exploded));
  RECT er, mt;
  GetWindowRect(exploded, &er);
  GetWindowRect(MtSurfaces.window, &mt);
  EXPECT_EQ(er.left, mt.left + GetSystemMetrics(SM_CXDLGFRAME) + MtView.buttonColumnWidth);
  EXPECT_GT(ExplodedMixerView.verticalOffset, 0);
  Views.zoomMixer = Views.explodedMixer = nullptr;
  DestroyWindow(zoom);
  DestroyWindow(exploded);
}

// The wheel: in "Zoom In / Out" mode a notch away zooms in and Alt moves the
// HotTrack; in "HotTrack Inc / Dec" mode the reverse; Ctrl halves the
// amplitude zoom; Shift pages the rows. A right click in the ruler clears the marks.
TEST_F(MultiTrackKeysTest, WheelStepsAndRulerRightClick) {
  auto wheel = [](int delta, bool ctrl = false, bool shift = false, bool alt = false) {
    OneShotCtrl = ctrl;
    OneShotShift = shift;
    OneShotAlt = alt;
    SendMessageA(MtSurfaces.window, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), 0);
    OneShotCtrl = OneShotShift = OneShotAlt = false;
  };
  SetWheelMode(1);
  HotTrackRow = 3;
  const uint32_t spp = MtView.samplesPerPixel;
  wheel(WHEEL_DELTA);
  EXPECT_EQ(MtView.samplesPerPixel, spp / 2);
  wheel(-2 * WHEEL_DELTA);
  EXPECT_EQ(MtView.samplesPerPixel, spp * 2);
  wheel(-WHEEL_DELTA, false, false, true);
  EXPECT_EQ(HotTrackRow, 4);
  SetWheelMode(0);
  wheel(WHEEL_DELTA);
  EXPECT_EQ(HotTrackRow, 3);
  const int32_t amp = MtAmplitudeZoom[MtTrackOrder[3]];
  wheel(WHEEL_DELTA, true);
  EXPECT_EQ(MtAmplitudeZoom[MtTrackOrder[3]], std::max<int32_t>(128, amp / 2));
  const int first = MtView.firstVisibleRow;
  wheel(-WHEEL_DELTA, false, true);
  EXPECT_EQ(MtView.firstVisibleRow, std::min(first + MtView.visibleRows, kMtRowCount - MtView.visibleRows));
  SetWheelMode(1);

  MtMarkedArea.markIn = 1000;
  MtMarkedArea.markOut = 90000;
  SendMessageA(MtSurfaces.window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(MtView.timeAreaX + 50, MtView.rulerTop + 5));
  EXPECT_EQ(MtMarkedArea.markIn, MtMarkedArea.markOut);
}

// Tab and Shift+Tab go to the HotTrack's entry edges, Alt+Left and
// Alt+Right to its fade edges; Ctrl+B marks the entry under the cursor,
// Alt+E with its SoftEdges, Shift+End from the cursor to the end of data;
// Delete without a marked area removes the entry at the cursor at once.
TEST_F(MultiTrackKeysTest, EntryEdgeJumpsEntryMarksAndDelete) {
  HotTrackRow = 0;   // track 1: entries 1-9 s and 10-20 s
  EdlTables.mt[0][1].softEdgeIn = kRate / 2;
  EdlTables.mt[0][1].softEdgeOut = kRate;
  struct Jump { SamplePosition from; bool backward; SamplePosition to; };
  const Jump tabs[] = {
      {0, false, 1 * kRate},               {1 * kRate, false, 9 * kRate},  {5 * kRate, false, 9 * kRate},
      {9 * kRate, false, 10 * kRate},      {20 * kRate, false, 20 * kRate}, {5 * kRate, true, 1 * kRate},
      {9 * kRate + 5, true, 9 * kRate},    {10 * kRate, true, 9 * kRate},   {9 * kRate, true, 1 * kRate},
      {30 * kRate, true, 20 * kRate},      {1 * kRate, true, 1 * kRate},
  };
  for (const Jump& j : tabs) {
    MtCursor = MtPendingCursor = j.from;
    Key(VK_TAB, j.backward);
    EXPECT_EQ(MtCursor, j.to) << j.from << (j.backward ? " back" : " forward");
  }
  const Jump fades[] = {
      {9 * kRate, false, 10 * kRate - kRate / 2}, {10 * kRate - kRate / 2, false, 21 * kRate},
      {15 * kRate, true, 10 * kRate - kRate / 2}, {10 * kRate, true, 10 * kRate - kRate / 2},
      {0, true, 0},
  };
  for (int select : {0, 1}) {   // in Select Mode too, when Shift asks for no offset alignment
    MtSelectMode = select;
    for (const Jump& j : fades) {
      MtCursor = MtPendingCursor = j.from;
      AltKey(j.backward ? VK_LEFT : VK_RIGHT);
      EXPECT_EQ(MtCursor, j.to) << j.from << (j.backward ? " back" : " forward") << (select ? " in Select Mode" : "");
    }
  }
  MtSelectMode = 0;

  MtCursor = 12 * kRate;
  Key('B', false, true);
  EXPECT_EQ(MtMarkedArea.markIn, 10u * kRate);
  EXPECT_EQ(MtMarkedArea.markOut, 20u * kRate);
  AltKey('E');
  EXPECT_EQ(MtMarkedArea.markIn, 10u * kRate - kRate / 2);
  EXPECT_EQ(MtMarkedArea.markOut, 21u * kRate);
  MtCursor = 9 * kRate + 100;   // between the entries: nothing to mark
  Key('B', false, true);
  EXPECT_EQ(MtMarkedArea.markIn, 10u * kRate - kRate / 2);
  Key(VK_END, true);
  EXPECT_EQ(MtMarkedArea.markIn, 9u * kRate + 100);
  EXPECT_EQ(MtMarkedArea.markOut, ComputeSequenceEnd(-1));
  AltKey(VK_END);   // Alt+End: from 0
  EXPECT_EQ(MtMarkedArea.markIn, 0u);
  EXPECT_EQ(MtMarkedArea.markOut, ComputeSequenceEnd(-1));

  ClearMtMarks(0, 0);
  MtCursor = 3 * kRate;
  Key(VK_DELETE);
  ASSERT_EQ(EdlTables.mtCount[0], 1);
  EXPECT_EQ(EdlTables.mt[0][0].start, 10u * kRate);

  // numpad + and -, and "=" centres the view on the cursor.
  const uint32_t spp = MtView.samplesPerPixel;
  Key(VK_SUBTRACT);
  EXPECT_EQ(MtView.samplesPerPixel, spp * 2);
  Key(VK_ADD, false, true);
  EXPECT_EQ(MtView.samplesPerPixel, 1u);
  MtView.samplesPerPixel = 4096;
  MtView.leftSample = 0;
  MtCursor = 100 * kRate;
  SendMessageA(MtSurfaces.window, WM_CHAR, '=', 1);
  const int64_t middle = MtView.timeAreaX + (int64_t(MtCursor) - MtView.leftSample) / MtView.samplesPerPixel;
  EXPECT_NEAR(middle, (MtView.timeAreaX + MtView.body.right) / 2, 2);
}

// The locate points menu lists the 30 points with their positions and names
// and the Set, Clear and Rename submenus; its choices store, clear and go to
// a point; during MultiTrack play a point restarts play from it.
TEST_F(MultiTrackKeysTest, LocatePointsMenuAndRelocateDuringPlay) {
  MtCursor = 5 * kRate;
  ChooseLocatePointsMenuItem(kLocateMenuSetFirst + 6);   // "Set" point 7: the name is asked, Enter keeps it empty
  EXPECT_EQ(LocatePointTable.position[6], 5u * kRate);
  std::snprintf(LocatePointTable.name[6], kLocateNameBytes, "Chorus");
  HMENU menu = BuildLocatePointsMenu();
  ASSERT_NE(menu, nullptr);
  char text[128], where[32];
  FormatPositionText(5 * kRate, where);
  GetMenuStringA(menu, kLocateMenuGotoFirst + 6, text, sizeof text, MF_BYCOMMAND);
  EXPECT_EQ(std::string(text), std::string("[Locate 07] - [") + where + "]\tChorus");
  GetMenuStringA(menu, kLocateMenuGotoFirst + 0, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "[Locate 01] - \tTemp");
  GetMenuStringA(menu, kLocateMenuClearAll, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Clear All");
  EXPECT_EQ(GetMenuItemCount(menu), 3 + 1 + kLocatePointCount);
  DestroyMenu(menu);
  MtCursor = 0;
  ChooseLocatePointsMenuItem(kLocateMenuGotoFirst + 6);
  EXPECT_EQ(MtCursor, 5u * kRate);
  ChooseLocatePointsMenuItem(kLocateMenuClearFirst + 6);
  EXPECT_EQ(LocatePointTable.position[6], 0xFFFFFFFFu);

  // During MultiTrack play: the engine is asked to stop and to play on from the point.
  LocatePointTable.position[1] = 9 * kRate;
  CurrentEngineState = kEngineMtPlay;
  PendingFollowUpAction = kFollowNone;
  GotoLocatePoint(1);
  EXPECT_EQ(PendingFollowUpAction.load(), int(kFollowRestartPlay));
  EXPECT_EQ(EngineControl.locateTarget.load(), 9u * kRate);
  CurrentEngineState = kEngineIdle;
  PendingFollowUpAction = kFollowNone;
  PendingEngineStopReason = 0;
}

// A left drag in the ruler marks from where it started to where it ends; a
// second drag that starts nearer mark-in moves mark-in; a drag in the rows
// moves the cursor and the HotTrack with the mouse.
TEST_F(MultiTrackKeysTest, RulerDragMarksAndRowDragFollows) {
  Shell.focusedView = MtSurfaces.window;
  const int y = MtView.rulerTop + 10;
  auto mouseTo = [](int x, int y) {
    POINT s = {x, y};
    ClientToScreen(MtSurfaces.window, &s);
    SetCursorPos(s.x, s.y);
  };
  auto at = [](int x) { return MtView.leftSample + SamplePosition(x - MtView.timeAreaX) * MtView.samplesPerPixel; };
  auto drag = [&](int x0, int x1, int x2, int y) {
    mouseTo(x0, y);
    SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, y));
    mouseTo(x1, y);
    SendMessageA(MtSurfaces.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x1, y));
    mouseTo(x2, y);
    SendMessageA(MtSurfaces.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x2, y));
    SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x2, y));
  };
  const int x0 = MtView.timeAreaX + 100;
  drag(x0, x0 + 2, x0 + 300, y);
  EXPECT_EQ(MtMarkedArea.markIn, at(x0 + 2));
  EXPECT_EQ(MtMarkedArea.markOut, at(x0 + 300));
  EXPECT_EQ(MtMarkedArea.markDragMode, 0);
  drag(x0 + 10, x0 + 12, x0 + 50, y);
  EXPECT_EQ(MtMarkedArea.markIn, at(x0 + 50));
  EXPECT_EQ(MtMarkedArea.markOut, at(x0 + 300));
  EXPECT_EQ(GetCapture(), nullptr);

  HotTrackRow = 1;
  drag(x0, x0 + 5, x0 + 80, MtView.rowY[1] + 10);
  EXPECT_EQ(MtCursor, at(x0 + 80));
  drag(x0, x0 + 5, x0 + 6, MtView.rowY[1] + 10);   // same row: the cursor follows
  mouseTo(x0 + 40, MtView.rowY[1] + 10);
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0 + 40, MtView.rowY[1] + 10));
  mouseTo(x0 + 60, MtView.rowY[3] + 10);
  SendMessageA(MtSurfaces.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x0 + 60, MtView.rowY[3] + 10));
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x0 + 60, MtView.rowY[3] + 10));
  EXPECT_EQ(HotTrackRow, 3);
  EXPECT_EQ(MtCursor, at(x0 + 60));
}


// A press or a drag in the 20-pixel edge zones pages the view by an eighth
// of its width (a thirty-second during a ruler mark drag, the dragged mark
// following); the cursor lands on the zone's inner boundary.
TEST_F(MultiTrackKeysTest, EdgeZonesPageTheViewAndADraggedMarkFollows) {
  Shell.focusedView = MtSurfaces.window;
  Prefs.arrowScrollStep = 8;
  const MtViewGeometry& g = MtView;
  const uint32_t spp = g.samplesPerPixel;
  const uint32_t width = uint32_t(g.body.right - g.timeAreaX) * spp;
  auto at = [&](int x) { return g.leftSample + SamplePosition(x - g.timeAreaX) * spp; };
  auto press = [](int x, int y) {
    MtMouseTo(x, y);
    SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  };
  HotTrackRow = 1;
  const int rowY = g.rowY[1] + 10;
  ASSERT_EQ(g.leftSample, 0u);
  press(g.timeAreaX + 5, rowY);   // no left zone at the start of the timeline
  EXPECT_EQ(g.leftSample, 0u);
  EXPECT_EQ(MtCursor, at(g.timeAreaX + 5));
  press(g.body.right - 5, rowY);
  EXPECT_EQ(g.leftSample, width / 8);
  EXPECT_EQ(MtCursor, at(g.body.right - 19));
  press(g.body.right - 3, g.rulerTop + 10);   // the ruler too
  EXPECT_EQ(g.leftSample, 2 * (width / 8));
  press(g.timeAreaX + 2, rowY);
  EXPECT_EQ(g.leftSample, width / 8);
  EXPECT_EQ(MtCursor, at(g.timeAreaX + 19));
  EXPECT_EQ(GetCapture(), nullptr);   // a paging press does not track

  // A ruler drag into the right zone: a mark drag with finer pages.
  const int y = g.rulerTop + 10, x0 = g.timeAreaX + 200;
  const SamplePosition left = g.leftSample;
  MtMouseTo(x0, y);
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, y));
  const SamplePosition start = MtCursor;
  MtMouseTo(g.body.right - 4, y);
  SendMessageA(MtSurfaces.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(g.body.right - 4, y));
  EXPECT_EQ(g.leftSample, left + width / 32);
  EXPECT_EQ(MtCursor, at(g.body.right - 19));
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(g.body.right - 4, y));
  EXPECT_EQ(MtMarkedArea.markIn, start);
  EXPECT_EQ(MtMarkedArea.markOut, at(g.body.right - 4));
  EXPECT_EQ(MtMarkedArea.markDragMode, 0);

  // At the end of the timeline the view does not page on.
  MtView.leftSample = 0xF0000000u - width / 2;
  press(g.body.right - 5, rowY);
  EXPECT_EQ(g.leftSample, 0xF0000000u - width / 2);
}

// A ruler click during MultiTrack play stops the run and plays on from the
// click; a row click while streaming only takes the HotTrack, which follows
// the held mouse; Shift+T puts the cursor on the last play position.
TEST_F(MultiTrackKeysTest, RulerClickDuringPlayRelocatesAndShiftTRecallsThePlayPosition) {
  Shell.focusedView = MtSurfaces.window;
  const int x = MtView.timeAreaX + 321;
  const SamplePosition cursor = MtCursor;
  CurrentEngineState = kEngineMtPlay;
  PendingFollowUpAction = kFollowNone;
  MtMouseTo(x, MtView.rulerTop + 10);
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, MtView.rulerTop + 10));
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x, MtView.rulerTop + 10));
  EXPECT_EQ(PendingFollowUpAction.load(), int(kFollowRestartPlay));
  EXPECT_EQ(EngineControl.followUpArgument[0].load(), x);
  EXPECT_EQ(MtCursor, cursor);   // the restart moves it
  // The stop's follow-up puts the cursor at the click, wherever the mouse is by then.
  CurrentEngineState = kEngineIdle;
  PendingEngineStopReason = 0;
  MtMouseTo(x + 200, MtView.rulerTop + 10);
  {
    MessageBoxCatcher boxes;   // the restarted play is refused: no track plays here
    RunEngineFollowUp();
  }
  EXPECT_EQ(MtCursor, MtPositionAtX(x));
  MtCursor = cursor;
  CurrentEngineState = kEngineMtPlay;
  PendingFollowUpAction = kFollowNone;
  PendingEngineStopReason = 0;

  HotTrackRow = 1;
  MtMouseTo(x, MtView.rowY[2] + 10);
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, MtView.rowY[2] + 10));
  EXPECT_EQ(HotTrackRow, 2);
  MtMouseTo(x + 50, MtView.rowY[4] + 10);
  SendMessageA(MtSurfaces.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 50, MtView.rowY[4] + 10));
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x + 50, MtView.rowY[4] + 10));
  EXPECT_EQ(HotTrackRow, 4);
  EXPECT_EQ(MtCursor, cursor);
  EXPECT_EQ(PendingFollowUpAction.load(), int(kFollowNone));

  MtPlayPosition = 17 * kRate;
  Key('T', true);   // refused while the engine runs
  EXPECT_EQ(MtCursor, cursor);
  CurrentEngineState = kEngineIdle;
  Key('T', true);
  EXPECT_EQ(MtCursor, 17u * kRate);
  EXPECT_EQ(MtPendingCursor, 17u * kRate);
}

// A right press held past 200 ms in the rows starts drag scrolling: the
// first clear movement chooses the direction, then each step of the drag
// follower scrolls by the distance (six times beyond 100 pixels) with the
// cursor keeping its place on the screen, or one row per step vertically.
// A short right click with Shift in the rows (released within 200 ms) is the
// view's play toggle, not the start of a drag scroll with no button held.
TEST_F(MultiTrackKeysTest, ShortShiftRightClickTogglesPlayAndStartsNoDragScroll) {
  Shell.focusedView = MtSurfaces.window;
  const int ax = MtView.timeAreaX + 400, ay = MtView.rowY[3] + 10;
  MtMouseTo(ax, ay);
  MessageBoxCatcher catcher(IDOK);
  PostMessageA(MtSurfaces.window, WM_RBUTTONUP, MK_SHIFT, MAKELPARAM(ax, ay));
  SendMessageA(MtSurfaces.window, WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, MAKELPARAM(ax, ay));
  EXPECT_FALSE(MtDragScrollRuns());
  EXPECT_TRUE(CurrentEngineState.load() != kEngineIdle || !catcher.texts.empty()) << "play was toggled";
  if (CurrentEngineState.load() != kEngineIdle) {
    ToggleMtPlay(0);
    for (int i = 0; i < 500 && CurrentEngineState.load() != kEngineIdle; ++i) Pump(10);
    EXPECT_EQ(CurrentEngineState.load(), int(kEngineIdle));
  }
  if (MtDragScrollRuns()) SendMessageA(MtSurfaces.window, WM_RBUTTONUP, 0, MAKELPARAM(ax, ay));
}

TEST_F(MultiTrackKeysTest, RightButtonDragScrollsByTheMouseDistance) {
  Shell.focusedView = MtSurfaces.window;
  const MtViewGeometry& g = MtView;
  const uint32_t spp = g.samplesPerPixel;
  MtView.leftSample = 2000 * spp;
  MtCursor = MtPendingCursor = 2300 * spp;
  const int ax = g.timeAreaX + 400, ay = g.rowY[3] + 10;
  MtMouseTo(ax, ay);
  SendMessageA(MtSurfaces.window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(ax, ay));
  ASSERT_TRUE(MtDragScrollRuns());
  EXPECT_EQ(MtCursor, 2300u * spp);   // a held press does not toggle play or move the cursor
  EXPECT_EQ(CurrentEngineState.load(), int(kEngineIdle));

  MtMouseTo(ax - 150, ay);
  StepMtVerticalDragScroll();     // not a vertical movement: undecided
  EXPECT_EQ(g.firstVisibleRow, 0);
  StepMtHorizontalDragScroll();   // decides: horizontal, anchor 4 pixels nearer
  const SamplePosition left = g.leftSample, cursor = MtCursor;
  StepMtHorizontalDragScroll();
  EXPECT_EQ(g.leftSample, left - 6u * 146 * spp);
  EXPECT_EQ(MtCursor, cursor - 6u * 146 * spp);
  StepMtVerticalDragScroll();     // the vertical direction is closed
  EXPECT_EQ(g.firstVisibleRow, 0);
  MtMouseTo(ax - 4 - 10, ay);
  StepMtHorizontalDragScroll();
  EXPECT_EQ(g.leftSample, left - (6u * 146 + 10) * spp);
  SendMessageA(MtSurfaces.window, WM_RBUTTONUP, 0, MAKELPARAM(ax - 14, ay));
  EXPECT_FALSE(MtDragScrollRuns());
  const SamplePosition ended = g.leftSample;
  StepMtHorizontalDragScroll();
  EXPECT_EQ(g.leftSample, ended);

  // Vertical: rows scroll one per step; left at the timeline start stops there.
  MtMouseTo(ax, ay);
  SendMessageA(MtSurfaces.window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(ax, ay));
  ASSERT_TRUE(MtDragScrollRuns());
  MtMouseTo(ax, ay + 40);
  StepMtHorizontalDragScroll();
  StepMtVerticalDragScroll();   // decides
  EXPECT_EQ(g.firstVisibleRow, 0);
  StepMtVerticalDragScroll();
  StepMtVerticalDragScroll();
  EXPECT_EQ(g.firstVisibleRow, 2);
  StepMtHorizontalDragScroll();   // closed
  EXPECT_EQ(g.leftSample, ended);
  SendMessageA(MtSurfaces.window, WM_RBUTTONUP, 0, MAKELPARAM(ax, ay + 40));
  EXPECT_FALSE(MtDragScrollRuns());
}

// Alt through the keyboard hook, as the user presses it, then a click.
constexpr LPARAM kHookPress = 1, kHookRelease = static_cast<LPARAM>(1u | (3u << 30));
HWND MenuBarActivated = nullptr;
void RecordActivation(HWND w) { MenuBarActivated = w; }

// Alt held on a locate button marks the span of the jump and uses the
// lone Alt up, so letting Alt go does not give the menu bar the focus;
// Alt+numpad is a key, and jumps without marking; an Alt+wheel step uses the
// lone Alt up too.
TEST_F(MultiTrackKeysTest, AltClickUsesTheLoneAltAndMarksALocateJump) {
  Shell.focusedView = MtSurfaces.window;
  KeyboardHookActions saved = HookActions;
  HookActions.activateView = RecordActivation;
  HWND main = reinterpret_cast<HWND>(0x1000);
  Shell.mainWindow = main;
  MenuBarActivated = nullptr;
  LocatePointTable.position[1] = 7 * kRate;
  MtCursor = MtPendingCursor = 3 * kRate;
  const POINT button = {MtView.buttonColumnWidth + 335, MtView.titleHeight + 52};   // locate point 2

  ASSERT_EQ(KeyboardHookProc(HC_ACTION, VK_MENU, kHookPress), 0);
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(button.x, button.y));
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(button.x, button.y));
  EXPECT_EQ(MtCursor, 7u * kRate);
  EXPECT_EQ(MtMarkedArea.markIn, 3u * kRate);
  EXPECT_EQ(MtMarkedArea.markOut, 7u * kRate);
  EXPECT_FALSE(HookAltAlone);
  KeyboardHookProc(HC_ACTION, VK_MENU, kHookRelease);
  EXPECT_EQ(MenuBarActivated, nullptr) << "the Alt of a click does not open the menu bar";

  // Alt+numpad 2: the hook sees the numpad key, the view jumps, nothing is marked.
  Key('C');
  MtCursor = MtPendingCursor = 3 * kRate;
  KeyboardHookProc(HC_ACTION, VK_MENU, kHookPress);
  KeyboardHookProc(HC_ACTION, VK_NUMPAD2, kHookPress);
  AltKey(VK_NUMPAD2);
  EXPECT_EQ(MtCursor, 7u * kRate);
  EXPECT_EQ(MtMarkedArea.markIn, MtMarkedArea.markOut);
  KeyboardHookProc(HC_ACTION, VK_MENU, kHookRelease);

  // A lone Alt still opens the menu bar; an Alt+wheel step is no lone Alt.
  KeyboardHookProc(HC_ACTION, VK_MENU, kHookPress);
  KeyboardHookProc(HC_ACTION, VK_MENU, kHookRelease);
  EXPECT_EQ(MenuBarActivated, main);
  MenuBarActivated = nullptr;
  KeyboardHookProc(HC_ACTION, VK_MENU, kHookPress);
  OneShotAlt = true;
  SendMessageA(MtSurfaces.window, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  KeyboardHookProc(HC_ACTION, VK_MENU, kHookRelease);
  EXPECT_EQ(MenuBarActivated, nullptr);
  HookActions = saved;
  Shell.mainWindow = nullptr;
}

// A one-shot Alt (a menu command's, a control surface's) waits for the
// message that asks for it: mouse moves that never ask leave it pending, and
// the press that asks uses it up.
TEST_F(MultiTrackKeysTest, OneShotAltWaitsForTheMessageThatReadsIt) {
  Shell.focusedView = MtSurfaces.window;
  OneShotAlt = true;
  const int x = MtView.timeAreaX + 300, y = MtView.rowY[6] + 10;
  SendMessageA(MtSurfaces.window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  SendMessageA(MtSurfaces.window, WM_MOUSEMOVE, 0, MAKELPARAM(x + 5, y));
  EXPECT_TRUE(OneShotAlt);
  HotTrackRow = 6;
  MtMouseTo(x, y);
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  EXPECT_FALSE(OneShotAlt);
  ClipCursor(nullptr);
}

// Shift+Page Up and Down halve and double the HotTrack's amplitude zoom, with
// Ctrl to the limit; when the HotTrack's track is track-selected every
// selected input track changes; the wheel with Ctrl steps once a notch.
TEST_F(MultiTrackKeysTest, AmplitudeZoomKeysReachTheSelectedTracksAndTheLimits) {
  HotTrackRow = 1;
  MtAmplitudeZoom[1] = 0x100000;
  Key(VK_PRIOR, true);
  EXPECT_EQ(MtAmplitudeZoom[1], 0x80000);
  Key(VK_PRIOR, true, true);   // Shift+Ctrl+Page Up
  EXPECT_EQ(MtAmplitudeZoom[1], 128);
  Key(VK_PRIOR, true);
  EXPECT_EQ(MtAmplitudeZoom[1], 128);
  Key(VK_NEXT, true, true);
  EXPECT_EQ(MtAmplitudeZoom[1], 0x800000);

  TrackSelectFlags.flag[1] = TrackSelectFlags.flag[4] = TrackSelectFlags.flag[30] = 1;
  TrackSelectFlags.count = 3;
  MtAmplitudeZoom[4] = 0x400000;
  MtAmplitudeZoom[30] = 0x800000;
  Key(VK_NUMPAD4, false, true);   // Ctrl+numpad 4: 0x100000 on every selected input track
  EXPECT_EQ(MtAmplitudeZoom[1], 0x100000);
  EXPECT_EQ(MtAmplitudeZoom[4], 0x100000);
  EXPECT_EQ(MtAmplitudeZoom[30], 0x800000) << "an output track is not an input track";
  OneShotCtrl = true;
  SendMessageA(MtSurfaces.window, WM_MOUSEWHEEL, MAKEWPARAM(0, -2 * WHEEL_DELTA), 0);
  EXPECT_EQ(MtAmplitudeZoom[1], 0x400000) << "two notches, two steps";
  EXPECT_EQ(MtAmplitudeZoom[4], 0x400000);
  TrackSelectFlags.flag[1] = TrackSelectFlags.flag[4] = TrackSelectFlags.flag[30] = 0;
  TrackSelectFlags.count = 0;
  OneShotCtrl = false;
}

// A right click on a zoom button of the ruler panel opens the zoom menu, the
// current zoom checked; a choice sets it. While the left button is held in
// the ruler the wheel does nothing.
TEST_F(MultiTrackKeysTest, ZoomMenuFromTheZoomButtonsAndNoWheelDuringADrag) {
  Shell.focusedView = MtSurfaces.window;
  SetMtZoom(2048);
  HMENU menu = BuildMtZoomMenu();
  ASSERT_EQ(GetMenuItemCount(menu), 22);
  char text[64];
  GetMenuStringA(menu, kMtZoomMenuIdFirst + 0x200000, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Zoom: 2097152\tSamples/Pixel");
  EXPECT_TRUE(GetMenuState(menu, kMtZoomMenuIdFirst + 2048, MF_BYCOMMAND) & MF_CHECKED);
  DestroyMenu(menu);
  const int x = MtView.buttonColumnWidth + 70, y = MtView.rulerTop + 10;   // zoom out
  {
    WindowDriver pick([] { return FindWindowA("#32768", nullptr); },
                      [](HWND m) {
                        for (int i = 0; i < 4; i++) PostKey(m, VK_DOWN);
                        PostKey(m, VK_RETURN);
                      });
    MtMouseTo(x, y);
    SendMessageA(MtSurfaces.window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
  }
  EXPECT_EQ(MtView.samplesPerPixel, 8u);
  EXPECT_EQ(Shell.popupMenuActive, 0);

  const int rx = MtView.timeAreaX + 200;
  MtMouseTo(rx, y);
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rx, y));
  SendMessageA(MtSurfaces.window, WM_MOUSEWHEEL, MAKEWPARAM(MK_LBUTTON, WHEEL_DELTA), 0);
  EXPECT_EQ(MtView.samplesPerPixel, 8u);
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(rx, y));
  SetWheelMode(1);
  SendMessageA(MtSurfaces.window, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(MtView.samplesPerPixel, 4u);
}

// With "Mixer Channel Order To MultiTrack Track Order" on, the rows take the
// mixer's strip order (the Control Track keeps the last row); a strip order
// that is no order of the channels leaves the default order.
TEST_F(MultiTrackKeysTest, TrackOrderFromTheMixerStripOrder) {
  const int32_t follows = Prefs.mixerOrderFollowsTracks;
  int32_t strips[kMixerChannelCount];
  std::memcpy(strips, MixerStripOrder, sizeof strips);
  Prefs.mixerOrderFollowsTracks = 1;
  for (int i = 0; i < kMixerChannelCount; ++i) MixerStripOrder[i] = kMixerChannelCount - 1 - i;
  SetMtTrackOrderFromMixerOrder();
  EXPECT_EQ(MtTrackOrder[0], 37);
  EXPECT_EQ(MtTrackOrder[37], 0);
  EXPECT_EQ(MtTrackOrder[38], 38);
  MixerStripOrder[5] = MixerStripOrder[6];
  SetMtTrackOrderFromMixerOrder();
  for (int r = 0; r < kMtRowCount; ++r) EXPECT_EQ(MtTrackOrder[r], r) << r;
  Prefs.mixerOrderFollowsTracks = 0;
  for (int i = 0; i < kMixerChannelCount; ++i) MixerStripOrder[i] = kMixerChannelCount - 1 - i;
  SetMtTrackOrderFromMixerOrder();
  EXPECT_EQ(MtTrackOrder[0], 0) << "the option off leaves the order";
  std::memcpy(MixerStripOrder, strips, sizeof strips);
  Prefs.mixerOrderFollowsTracks = follows;
}

// The group buttons of the ruler panel: the Rtn button shows the first Rtn
// track at the top and makes it the HotTrack, the inputs' row and mixer
// scroll remembered and the Rtns' never-stored scroll (4293) given to the
// mixers; Shift goes to the group's next track; Alt on the input button goes
// back to the remembered input row with its scroll; a locked Zoom mixer
// keeps its scroll.
TEST_F(MultiTrackKeysTest, GroupButtonsJumpBetweenTheTrackGroupsAndRememberThem) {
  Shell.focusedView = MtSurfaces.window;
  for (MtTrackGroupMemory& m : MtGroupMemory) m = {-1, -1, -1};
  ZoomMixerView.locked = 0;
  ZoomMixerView.verticalOffset = 111;
  ExplodedMixerView.verticalOffset = 222;
  HotTrackRow = 3;
  const int y = MtView.rulerTop + 10, input = MtView.buttonColumnWidth + 114, rtn = MtView.buttonColumnWidth + 136,
            output = MtView.buttonColumnWidth + 160;
  auto click = [y](int x, bool shift = false, bool alt = false) {
    OneShotShift = shift;
    OneShotAlt = alt;
    SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    OneShotShift = OneShotAlt = false;
  };
  click(rtn);
  EXPECT_EQ(HotTrackRow, 24);
  EXPECT_EQ(MtView.firstVisibleRow, 24);
  EXPECT_EQ(MtGroupMemory[0].row, 3);
  EXPECT_EQ(MtGroupMemory[0].zoomScroll, 111);
  EXPECT_EQ(MtGroupMemory[0].explodedScroll, 222);
  EXPECT_EQ(ZoomMixerView.verticalOffset, 4293);
  EXPECT_EQ(ExplodedMixerView.verticalOffset, 4293);
  click(rtn, true);
  EXPECT_EQ(HotTrackRow, 25);
  ZoomMixerView.verticalOffset = 50;
  ExplodedMixerView.verticalOffset = 60;
  click(input, false, true);
  EXPECT_EQ(HotTrackRow, 3);
  EXPECT_EQ(MtView.firstVisibleRow, 3);
  EXPECT_EQ(MtGroupMemory[1].row, 25);
  EXPECT_EQ(ZoomMixerView.verticalOffset, 111);
  EXPECT_EQ(ExplodedMixerView.verticalOffset, 222);
  ZoomMixerView.locked = 1;
  click(output);
  EXPECT_EQ(HotTrackRow, 30);
  EXPECT_EQ(ZoomMixerView.verticalOffset, 111) << "the locked Zoom mixer keeps its place";
  EXPECT_EQ(ExplodedMixerView.verticalOffset, 4293);
  ZoomMixerView.locked = 0;
}

// Paging the rows stops at the last page; Shift+Down and Shift+Up page with
// the HotTrack keeping its line on the screen (rows 26-37 shown: Shift+Down
// shows 27-38 and the HotTrack moves one row).
TEST_F(MultiTrackKeysTest, PagingTheRowsKeepsTheHotTrackOnItsLine) {
  MtViewGeometry& g = MtView;
  ASSERT_EQ(g.visibleRows, 12);
  g.firstVisibleRow = 25;
  RedrawMtView();
  PageMtRowsDown();
  EXPECT_EQ(g.firstVisibleRow, 27);
  g.firstVisibleRow = 26;
  RedrawMtView();
  SetMtHotTrackRow(30, 1);
  Key(VK_DOWN, true);
  EXPECT_EQ(g.firstVisibleRow, 27);
  EXPECT_EQ(HotTrackRow, 31);
  Key(VK_DOWN, true);   // the last page: nothing moves
  EXPECT_EQ(HotTrackRow, 31);
  Key(VK_UP, true);
  EXPECT_EQ(g.firstVisibleRow, 15);
  EXPECT_EQ(HotTrackRow, 19);
  EXPECT_EQ(MtHighlightedRow, 19 - 15) << "the highlight on the HotTrack's line";
}

// Up and Down move the HotTrack one row; from the last (first) visible row
// the rows scroll one with it; a HotTrack off the screen moves alone.
TEST_F(MultiTrackKeysTest, UpAndDownScrollOnlyFromTheEdgeRows) {
  MtViewGeometry& g = MtView;
  ASSERT_EQ(g.visibleRows, 12);
  struct Case { int first, hot; WPARAM key; int wantFirst, wantHot; } cases[] = {
      {0, 11, VK_DOWN, 1, 12}, {0, 5, VK_DOWN, 0, 6},  {0, 20, VK_DOWN, 0, 21}, {27, 38, VK_DOWN, 27, 38},
      {5, 5, VK_UP, 4, 4},     {5, 9, VK_UP, 5, 8},    {5, 2, VK_UP, 5, 1},     {0, 0, VK_UP, 0, 0},
  };
  for (const Case& c : cases) {
    g.firstVisibleRow = c.first;
    RedrawMtView();
    SetMtHotTrackRow(c.hot, 1);
    Key(c.key);
    EXPECT_EQ(g.firstVisibleRow, c.wantFirst) << c.first << "/" << c.hot << (c.key == VK_UP ? " up" : " down");
    EXPECT_EQ(HotTrackRow, c.wantHot) << c.first << "/" << c.hot << (c.key == VK_UP ? " up" : " down");
  }
}

// A pixel of a skin bitmap, DIB section or not.
Pixel SkinBitmapPixel(const char* name, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, SkinBitmaps[SkinIndex(name)].handle);
  const COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return PixelOf(c);
}

// A press on a zoom button zooms and shows the button's pressed image until
// the release puts the panel's own image back.
TEST_F(MultiTrackKeysTest, ZoomButtonShowsItsPressedImageWhileHeld) {
  Shell.focusedView = MtSurfaces.window;
  SetMtZoom(2048);
  const int x = MtView.buttonColumnWidth + 26, y = MtView.rulerTop + 15;   // zoom in (5, 4, 48, 26)
  SendMessageA(MtSurfaces.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  EXPECT_EQ(MtView.samplesPerPixel, 1024u);
  Pump(2);
  const Pixel pressed = SkinBitmapPixel("Audio_MT_Sw_Zoom_In", 26 - 5, 15 - 4), plain = SkinBitmapPixel("Audio_MT_Mstr_Track", 26, 15);
  ASSERT_NE(pressed, plain);
  EXPECT_EQ(ScreenPixel(x, y), pressed);
  EXPECT_EQ(GetCapture(), MtSurfaces.window);
  SendMessageA(MtSurfaces.window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  Pump(2);
  EXPECT_EQ(ScreenPixel(x, y), plain);
  EXPECT_EQ(GetCapture(), nullptr);
}

// The Stop button shows its pressed image on the screen while the stop runs
// and its plain one after: the click's handler waits the button's 100 ms on
// this thread, and the screen is read as that wait ends, before the plain
// image goes back.
namespace {
Pixel StopButtonPixelShown;
POINT StopButtonScreenPoint;
int StopButtonWaitsSeen;
void ReadTheStopButtonOnTheScreen() {
  HDC screen = GetDC(nullptr);
  StopButtonPixelShown = PixelOf(GetPixel(screen, StopButtonScreenPoint.x, StopButtonScreenPoint.y));
  ReleaseDC(nullptr, screen);
  ++StopButtonWaitsSeen;
}
}  // namespace

TEST_F(MultiTrackKeysTest, StopButtonShowsPressedWhileTheStopRuns) {
  Shell.focusedView = MtSurfaces.window;
  const int bx = MtView.buttonColumnWidth, by = MtView.titleHeight;
  // A point where the pressed image differs from the bar's own.
  int dx = -1, dy = -1;
  for (int y = 2; y < 18 && dx < 0; ++y)
    for (int x = 2; x < 28; ++x)
      if (SkinBitmapPixel("Audio_MT_Sw_Stop", x, y) != SkinBitmapPixel("Audio_MT_Btn_Bar_Y", 136 + x, 47 + y)) {
        dx = x;
        dy = y;
        break;
      }
  ASSERT_GE(dx, 0);
  const Pixel pressed = SkinBitmapPixel("Audio_MT_Sw_Stop", dx, dy), plain = SkinBitmapPixel("Audio_MT_Btn_Bar_Y", 136 + dx, 47 + dy);
  EXPECT_EQ(ScreenPixel(bx + 136 + dx, by + 47 + dy), plain);
  StopButtonScreenPoint = {bx + 136 + dx, by + 47 + dy};
  ClientToScreen(MtSurfaces.window, &StopButtonScreenPoint);
  StopButtonPixelShown = plain;
  StopButtonWaitsSeen = 0;
  ShownDrawingHook = ReadTheStopButtonOnTheScreen;
  ClickAt(bx + 140, by + 50);   // inside (136, 47, 164, 63)
  ShownDrawingHook = nullptr;
  ASSERT_GT(StopButtonWaitsSeen, 0) << "the stop waited showing its drawing";
  EXPECT_EQ(StopButtonPixelShown, pressed) << "the pressed image showed during the stop";
  Pump(2);
  EXPECT_EQ(ScreenPixel(bx + 136 + dx, by + 47 + dy), plain);
}

// The MT-Load and Src-Load readouts stand in their windows of the button
// bar: 00 while idle, the engine's load as the display steps of a run show
// it, and 00 again at the reset of the stop.
TEST_F(MultiTrackKeysTest, LoadReadoutsShowTheirDigitsInTheButtonBar) {
  const int bx = MtView.buttonColumnWidth, by = MtView.titleHeight;
  // Whether the screen shows the two glyphs of text at the readout's digits.
  auto shows = [&](const RECT& box, const char* text) {
    const ScreenCapture shot = CaptureClient(MtSurfaces.window, nullptr);
    const int glyph0 = SkinIndex("LED_Green_S_0");
    int x = bx + box.left + 2;
    for (const char* c = text; *c; ++c) {
      char name[32];
      std::snprintf(name, sizeof name, "LED_Green_S_%d", *c - '0');
      const SkinBitmap& g = SkinBitmaps[glyph0 + (*c - '0')];
      for (int gy = 0; gy < g.height; ++gy)
        for (int gx = 0; gx < g.width; ++gx)
          if (PixelOf(shot.At(x + gx, by + box.top + 2 + gy)) != SkinBitmapPixel(name, gx, gy)) return false;
      x += g.width;
    }
    return true;
  };
  EXPECT_TRUE(shows(kMtLoadBox, "00"));
  EXPECT_TRUE(shows(kMtSrcLoadBox, "00"));
  PendingEngineStopReason = kStopNone;
  CurrentEngineState = kEngineMtPlay;
  ResetEngineLoadMeasurement();
  EngineLoadDisplays.measuredCpuLoad = 42;
  EngineRunLists.playTracks[0] = 0;
  EngineRunLists.playTracks[1] = -1;
  StreamRun.sourceAtEndCount = 0;
  StreamRun.lastMeasuredFill = static_cast<int32_t>(kRefillThresholdBytes / 4);   // 75 % behind
  for (int i = 0; i < 16; ++i) UpdateEngineLoadDisplays();
  GdiFlush();
  EXPECT_TRUE(shows(kMtLoadBox, "42"));
  EXPECT_TRUE(shows(kMtSrcLoadBox, "75"));
  ResetCpuLoadDisplay();
  ResetDiskLoadDisplay();
  CurrentEngineState = kEngineIdle;
  EngineRunLists.playTracks[0] = -1;
  StreamRun.lastMeasuredFill = -1;
  GdiFlush();
  EXPECT_TRUE(shows(kMtLoadBox, "00"));
  EXPECT_TRUE(shows(kMtSrcLoadBox, "00"));
}
