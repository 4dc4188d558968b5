// The SoundFile view: its window, title bar, button bar, cursor, marks,
// zooms, keys and mouse. Positions are frames of the open file at its own
// rate. User-interface thread; the play display thread reaches the cursor
// line, the marks and the full redraw (soundfile_drawing.cpp).
#include "editing/soundfile_view.h"
#include "editing/mt_zoom_and_marks.h"
#include "editing/soundfile_meters.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/record_files.h"
#include "engine/soundfile_play.h"
#include "engine/zero_cross.h"
#include "resources/resource_ids.h"
#include "engine/engine_services.h"
#include "session/region_table.h"
#include "session/session_records.h"
#include "session/sound_file_table.h"
#include "session/time_base.h"
#include "session/time_displays.h"
#include "session/wave_files.h"
#include "shell/critical_sections.h"
#include "shell/context_help_texts.h"
#include "shell/drawing_helpers.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"

// Turns window messages into changes of the shared SoundFileView state and draws the result.
// SoundFileWndProc stores the mouse position and passes keys, presses, moves and releases to
// handlers, which change the cursor, marks or zoom, redraw what is affected and copy the new
// positions out through PublishSoundFileTimes. LayoutSoundFileWindow computes the geometry that
// hit tests and zoom arithmetic read, so it has to run before them. A drag keeps its progress in
// flags between press and release.
SoundFileGeometryRecord SoundFileGeometry;
// Client coordinates from the latest button press, move or left release. The wheel message carries
// screen coordinates and leaves this alone.
POINT SoundFileMouse;

// The zoom, vertical-zoom and mark buttons flash; the lock, the device
// label and the record switch show their state instead.
const SoundFileButtonRecord kSoundFileButtons[kSfButtonCount] = {
    {{5, 10, 84, 30}, true, kHelpSfZoomInFull},     {{87, 10, 132, 30}, true, kHelpSfZoomIn},
    {{135, 10, 180, 30}, true, kHelpSfZoomOut},     {{183, 10, 262, 30}, true, kHelpSfZoomOutFull},
    {{266, 4, 288, 36}, false, kHelpSfLock},        {{291, 10, 336, 30}, true, kHelpSfUp},
    {{339, 10, 384, 30}, true, kHelpSf0db},         {{387, 10, 433, 30}, true, kHelpSfDown},
    {{446, 10, 524, 30}, true, kHelpSfMarkBegin},   {{528, 10, 607, 30}, true, kHelpSfMarkEnd},
    {{642, 10, 685, 29}, false, kHelpSfOut},        {{701, 6, 721, 22}, false, kHelpSfRecord},
};

// Takes coordinates relative to the button bar's corner and returns the table index, or -1. Right
// and bottom edges are excluded: x = 84 misses the first button, and the next begins at 87.
// Callers compare the index with the kSfButton constants, so the table order has to match them.
int SoundFileButtonAt(int x, int y) {
  for (int b = 0; b < kSfButtonCount; ++b) {
    const RECT& r = kSoundFileButtons[b].rect;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return b;
  }
  return -1;
}
// Setting a mark, marking the whole file or starting a ruler drag clears this flag.
int32_t SoundFileMtLinkFlag = 0;
namespace {
HFONT ProgramFont() { return Shell.boldFont ? Shell.boldFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }
}  // namespace

namespace {

// Mouse positions that convert to a frame above this are ignored rather than clamped.
constexpr uint32_t kMaxPosition = 0xF0000000u;
constexpr uint32_t kMaxSamplesPerPixel = 0x200000;

SoundFileViewState& V() { return SoundFileView; }
bool HasFile() { return IsOpenStoredHandle(SoundFileInfo()->handle); }
bool Held(int key) { return (GetKeyState(key) & 0x8000) != 0; }
// Counts the frames afresh and also stores the result in the view state, so calling it refreshes
// v.length.
uint32_t Length() { return V().length = SoundFileFrames(); }

// Never below 1, because ZoomSoundFileToFit divides by it.
int WaveWidth() { return std::max<int>(1, (int)(SoundFileGeometry.wave.right - SoundFileGeometry.wave.left)); }

void Readout() { ShowCurrentTime(V().cursor, V().rate, 1, 1, 0); }
void MarkReadout() {
  PublishSoundFileTimes();
  ShowMarkedTime(V().rate, 1, 1, 0);
}

// A press in the waveform or ruler sets dragging until LeftRelease. rulerDragStarted stays false
// until the first move, so a plain click in the ruler places the cursor without touching the
// marks.
bool dragging = false, rulerDrag = false, rulerDragStarted = false;
bool buttonBarClickHandled = false;
bool markedAreaDragArmed = false;   // an Alt press inside the marked area: the drag out starts at the release
DWORD rightPressTime = 0;
bool rightPressInWave = false;

}  // namespace

// Copies the view state into the record that the time displays use. It has to be called after the
// cursor, marks, zoom or layout change, since nothing updates the copy by itself. A zoom of
// several pixels per sample is reported as 1 sample per pixel, and the negative view start used
// during a zoom change as 0.
void PublishSoundFileTimes() {
  SoundFileViewState& v = V();
  SoundFileTimesRecord& t = SoundFileTimes;
  t.hasFile = HasFile();
  t.fileRate = v.rate;
  t.cursor = v.cursor;
  t.markBegin = v.markBegin;
  t.markEnd = v.markEnd;
  t.samplesPerPixel = v.pixelsPerSample ? 1 : (int)v.samplesPerPixel;
  t.viewStart = v.viewStart < 0 ? 0 : (SamplePosition)v.viewStart;
  t.areaLeft = SoundFileGeometry.wave.left;
  t.areaRight = SoundFileGeometry.wave.right;
}

// ---------------------------------------------------------------------------
// Window

int CreateSoundFileWindow() {
  // An existing window counts as success. The result is 0 for a usable window and 2 when the
  // window or one of its drawing surfaces could not be made, in which case the menu item is
  // greyed.
  if (Views.soundFile) return 0;
  HINSTANCE instance = Shell.instance ? Shell.instance : GetModuleHandleA(nullptr);
  HWND w = CreateWindowExA(0, "KELVARION_SOUNDFILE", "SoundFile", WS_POPUP | WS_CLIPSIBLINGS | WS_THICKFRAME, 0, 120,
                           900, 420, Shell.mainWindow, nullptr, instance, nullptr);
  if (!w) {
    if (Shell.mainMenu) EnableMenuItem(Shell.mainMenu, IDM_VIEW_SOUNDFILE, MF_BYCOMMAND | MF_GRAYED);
    return 2;
  }
  SoundFileGeometryRecord& g = SoundFileGeometry;
  g.windowDc = GetDC(w);
  // The back buffer gets the size of the whole screen, so resizing the window does not need a new
  // bitmap.
  int sw = Shell.screen.width > 0 ? Shell.screen.width : GetSystemMetrics(SM_CXSCREEN);
  int sh = Shell.screen.height > 0 ? Shell.screen.height : GetSystemMetrics(SM_CYSCREEN);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = sw;
  bi.bmiHeader.biHeight = sh;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  g.backBuffer = g.windowDc ? CreateDIBSection(g.windowDc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  g.memoryDc = g.windowDc ? CreateCompatibleDC(g.windowDc) : nullptr;
  if (!g.windowDc || !g.backBuffer || !g.memoryDc) {
    // DestroySoundFileWindow takes the window handle from here, so it is stored before the
    // cleanup; that function copes with whichever surfaces are missing.
    Views.soundFile = w;
    DestroySoundFileWindow();
    if (Shell.mainMenu) EnableMenuItem(Shell.mainMenu, IDM_VIEW_SOUNDFILE, MF_BYCOMMAND | MF_GRAYED);
    return 2;
  }
  // The original bitmap is kept because the back buffer has to be selected out of the context
  // before it can be deleted.
  g.oldBitmap = static_cast<HBITMAP>(SelectObject(g.memoryDc, g.backBuffer));
  SelectObject(g.windowDc, ProgramFont());
  SelectObject(g.memoryDc, ProgramFont());
  SetBkMode(g.windowDc, TRANSPARENT);
  SetBkMode(g.memoryDc, TRANSPARENT);
  Views.soundFile = w;
  // The layout returns at once unless Views.soundFile is set, and the zoom reset reads the
  // waveform's left edge from it, so these steps depend on this order.
  LayoutSoundFileWindow(nullptr);
  ResetSoundFileZoom();
  return 0;
}

int CreateSoundFileView() { return CreateSoundFileWindow(); }

void DestroySoundFileWindow() {
  SoundFileGeometryRecord& g = SoundFileGeometry;
  HWND w = Views.soundFile;
  if (g.memoryDc) {
    // Teardown order matters: the back buffer leaves the memory context before either is deleted,
    // and the window context is released while the window still exists.
    if (g.oldBitmap) SelectObject(g.memoryDc, g.oldBitmap);
    DeleteDC(g.memoryDc);
  }
  if (g.backBuffer) DeleteObject(g.backBuffer);
  if (g.windowDc && w) ReleaseDC(w, g.windowDc);
  g.memoryDc = g.windowDc = nullptr;
  g.backBuffer = g.oldBitmap = nullptr;
  // Cleared before DestroyWindow, so that a focus message arriving during it makes
  // DrawSoundFileTitle return instead of drawing on a released context.
  Views.soundFile = nullptr;
  if (w) DestroyWindow(w);
}

void HideSoundFileView() {
  if (Views.soundFile) ShowWindow(Views.soundFile, SW_HIDE);
  if (Views.soundFileInfo) ShowWindow(Views.soundFileInfo, SW_HIDE);
  if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, IDM_VIEW_SOUNDFILE, MF_BYCOMMAND | MF_UNCHECKED);
}

// Computes every area from the client size. With a null argument it asks the window; during sizing
// it gets the proposed outer rectangle, which the window does not have yet.
void LayoutSoundFileWindow(const RECT* proposed) {
  SoundFileGeometryRecord& g = SoundFileGeometry;
  if (!Views.soundFile) return;
  RECT c;
  if (proposed) {
    // Adjusting an empty rectangle yields just the frame's thickness. With 8 pixels on each side,
    // a proposed width of 900 leaves a client width of 884.
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRect(&frame, WS_POPUP | WS_THICKFRAME, FALSE);
    c = {0, 0, (proposed->right - proposed->left) - (frame.right - frame.left),
         (proposed->bottom - proposed->top) - (frame.bottom - frame.top)};
  } else GetClientRect(Views.soundFile, &c);
  g.clientRight = c.right;
  g.clientBottom = c.bottom;
  g.titleHeight = ViewTitleBarHeight();
  g.closeLeft = c.right - (SkinMetrics.closeWidth > 0 ? SkinMetrics.closeWidth : 20);
  const SkinBitmap& column = Skin(SkinIndex("Audio_SF_Client_X"));
  const SkinBitmap& bar = Skin(SkinIndex("Audio_SF_Client_Y"));
  const SkinBitmap& master = Skin(SkinIndex("Audio_MT_Mstr_Track"));
  g.meterWidth = column.width > 0 ? column.width : 36;
  g.barLeft = g.meterWidth;
  g.barTop = g.titleHeight;
  g.barHeight = bar.height > 0 ? bar.height : 40;
  g.rulerHeight = master.height > 0 ? master.height : 40;
  g.rulerTop = c.bottom - g.rulerHeight;
  // With the fallback sizes, a 20-pixel title and a client area of 860 by 400, the ruler begins at
  // 360 and the waveform spans x 36 to 860 and y 60 to 359. The next line keeps it at least 2
  // pixels high when the window is too low for all the bars.
  g.wave = {g.meterWidth, g.barTop + g.barHeight, c.right, g.rulerTop - 1};
  if (g.wave.bottom < g.wave.top + 2) g.wave.bottom = g.wave.top + 2;
  // The layout only flags the waveform as out of date; the next paint rebuilds it.
  V().redrawPending = 1;
  SoundFileRedrawPending = true;
  PublishSoundFileTimes();
}

void FormatSoundFileTitle(char* text, size_t size) {
  SoundFileViewState& v = V();
  if (!HasFile() || !v.path[0]) snprintf(text, size, "SoundFile");
  else {
    char format[32] = {};
    GetSampleFormatName(SoundFileInfo()->formatCode, format, 0);
    // The fallback rate also keeps the division below from dividing by zero.
    uint32_t n = Length(), rate = v.rate ? v.rate : 44100;
    char len[40];
    if (TimeModeState.mode == kTimeModeSamples) snprintf(len, sizeof len, "%010u", n);
    else if (TimeModeState.mode == kTimeModeSmpte) {
      SmpteTime t = {};
      SamplesToSmpte(n, rate, &t, 1);   // at the session's frame rate, from the file start
      snprintf(len, sizeof len, "%02u:%02u:%02u:%02u.%02u", (unsigned)t.hours % 100u, (unsigned)t.minutes, (unsigned)t.seconds,
               (unsigned)t.frames, (unsigned)t.subframe);
    } else {
      // Widened to 64 bits because at 44100 Hz the product passes 32 bits after about 97 seconds.
      // For example 5,000,000 frames give 113378 ms, shown as 00:01:53.378.
      uint64_t ms = (uint64_t)n * 1000 / rate;
      snprintf(len, sizeof len, "%02u:%02u:%02u.%03u", (unsigned)(ms / 3600000), (unsigned)(ms / 60000 % 60),
               (unsigned)(ms / 1000 % 60), (unsigned)(ms % 1000));
    }
    snprintf(text, size, "SoundFile  [ %s - %u Hz, %s, %s ]", v.path, rate, format, len);
  }
}

void DrawSoundFileTitle(int repaintFrame) {
  SoundFileGeometryRecord& g = SoundFileGeometry;
  if (!Views.soundFile || !g.windowDc) return;
  char text[MAX_PATH + 120];
  FormatSoundFileTitle(text, sizeof text);
  // The text is made before the lock is taken, so the lock is held for the drawing only.
  EnterLock(MtDrawLock);
  // Without repaintFrame the text is drawn over whatever the bar holds, so pass 1 whenever the
  // text may have changed.
  if (repaintFrame) DrawChildTitleBar(Views.soundFile, g.windowDc, true, false);
  RECT zone = {SkinMetrics.titleTextLeft > 0 ? SkinMetrics.titleTextLeft : 8, 0, g.closeLeft, g.titleHeight};
  SetTextColor(g.windowDc, Shell.focusedView == Views.soundFile ? SkinColours.titleText : SkinColours.secondaryTitleText);
  DrawTextA(g.windowDc, text, -1, &zone, DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS | DT_NOPREFIX);
  LeaveLock(MtDrawLock);
  DrawSampleInfoTitle(1);   // its bits are the open file's too
}

namespace {


void PaintFrameParts(HDC dc) {
  SoundFileGeometryRecord& g = SoundFileGeometry;
  DrawChildTitleBar(Views.soundFile, dc, true, false);
  DrawSoundFileTitle(0);
  // Meter column: the panel at its foot, the tile upwards.
  const SkinBitmap& panel = Skin(SkinIndex("Audio_SF_Btn_Bar_X"));
  const SkinBitmap& tile = Skin(SkinIndex("Audio_SF_Client_X"));
  int y = g.clientBottom;
  // The panel is left out when the column is too short to hold it, and the tile then fills the
  // column from the very bottom.
  if (panel.handle && panel.height < g.clientBottom - g.titleHeight) {
    y -= panel.height;
    CopyFromBitmap(dc, 0, y, panel.width, panel.height, panel.handle, 0, 0);
  }
  while (tile.handle && tile.height > 0 && y > g.titleHeight) {
    int h = std::min(tile.height, y - g.titleHeight);
    // The topmost piece is cut to fit and takes the lower rows of the tile, which keeps the
    // pattern aligned from the bottom. With 30 pixels left and a tile of 100, copying starts at
    // row 70.
    CopyFromBitmap(dc, 0, y - h, tile.width, h, tile.handle, 0, tile.height - h);
    y -= h;
  }
  if (!tile.handle) {
    RECT col = {0, g.titleHeight, g.meterWidth, g.clientBottom};
    FillRect(dc, &col, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
  }
  // Button bar.
  const SkinBitmap& bar = Skin(SkinIndex("Audio_SF_Btn_Bar_Y"));
  const SkinBitmap& barTile = Skin(SkinIndex("Audio_SF_Client_Y"));
  int x = g.barLeft;
  if (bar.handle) {
    CopyFromBitmap(dc, x, g.barTop, bar.width, bar.height, bar.handle, 0, 0);
    x += bar.width;
  }
  while (barTile.handle && barTile.width > 0 && x < g.clientRight) {
    CopyFromBitmap(dc, x, g.barTop, barTile.width, barTile.height, barTile.handle, 0, 0);
    x += barTile.width;
  }
  if (!bar.handle && !barTile.handle) {
    RECT b = {g.barLeft, g.barTop, g.clientRight, g.barTop + g.barHeight};
    FillRect(dc, &b, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  }
  char label[16];
  snprintf(label, sizeof label, "D-%02uS", (unsigned)V().outputDevice + 1);
  // The same rectangle as the output device entry in kSoundFileButtons, so label and click area
  // have to move together.
  RECT lr = {g.barLeft + 642, g.barTop + 10, g.barLeft + 685, g.barTop + 29};
  SetTextColor(dc, SkinColours.panelText);
  // The field is narrower than the label in the program font: the small font, never cut.
  HGDIOBJ oldFont = Shell.smallFont ? SelectObject(dc, Shell.smallFont) : nullptr;
  DrawTextA(dc, label, -1, &lr, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
  if (oldFont) SelectObject(dc, oldFont);
  // Only the "on" images are drawn here; the "off" look comes from the bar bitmap painted before.
  // Switching either state therefore needs a repaint of the window, not just a changed flag.
  if (V().zoomLock) CopyFromBitmap(dc, g.barLeft + 266, g.barTop + 4, 22, 32, Skin(SkinIndex("Audio_SF_Sw_Lock")).handle, 0, 0);
  if (RecordingInSoundFileView())
    CopyFromBitmap(dc, g.barLeft + 701, g.barTop + 6, 26, 22, Skin(SkinIndex("Audio_SF_Sw_Record")).handle, 0, 0);
}

void PaintSoundFileWindow() {
  SoundFileGeometryRecord& g = SoundFileGeometry;
  EnterLock(MtDrawLock);
  // The paint covers the old cursor line, so its recorded position is forgotten before the line is
  // drawn again.
  V().drawnX = -1;
  PaintFrameParts(g.windowDc);
  LeaveLock(MtDrawLock);
  PaintSoundFileMeters(g.windowDc);
  // A pending waveform is rebuilt before the area is copied to the window, and the cursor line
  // comes last so that it lies on top.
  if (V().redrawPending) RedrawSoundFileWaveform(0);
  BlitSoundFileArea();
  DrawSoundFilePlayCursor(-1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Zoom and cursor

void ResetSoundFileZoom() {
  SoundFileViewState& v = V();
  EraseSoundFilePlayCursor(-1);
  // The zoom lock preserves both horizontal and vertical zoom, while the cursor, marks and view
  // start go back to 0 in either case.
  if (!v.zoomLock) {
    v.pixelsPerSample = 0;
    v.samplesPerPixel = 4096;
    v.verticalScale = 0x800000;
    v.verticalOffset = 0;
  }
  v.drawnX = -1;
  v.cursorLineX = SoundFileGeometry.wave.left;
  v.cursor = v.playStart = 0;
  v.viewStart = 0;
  v.markBegin = v.markEnd = 0;
  v.invertedArea.left = v.invertedArea.right = 0;
  PublishSoundFileTimes();
}

// Puts the cursor in the middle of the waveform, except near the file start, where the view stays
// at 0 and the line moves left instead. At 800 pixels and 4096 samples per pixel, cursor 2,000,000
// gives a view start of 2,000,000 - 400 * 4096 = 361,600.
void ShowSoundFileCursor() {
  SoundFileViewState& v = V();
  v.cursor = std::min(v.cursor, Length());
  const int half = WaveWidth() / 2, left = SoundFileGeometry.wave.left;
  int32_t before = v.viewStart;
  int x;
  if (v.pixelsPerSample) {
    const int p = v.pixelsPerSample;
    if (v.cursor < (uint32_t)(half / p)) {
      v.viewStart = 0;
      x = left + (int)v.cursor * p;
    } else {
      // half / p rounds down to whole samples, and x uses the same rounded count so that line and
      // sample agree. With half = 405 and p = 8, that is 50 samples and 400 pixels.
      v.viewStart = (int32_t)(v.cursor - (uint32_t)(half / p));
      x = left + p * (half / p);
    }
  } else {
    const uint64_t s = v.samplesPerPixel;
    if (v.cursor < (uint64_t)half * s) {
      v.viewStart = 0;
      x = left + (int)(v.cursor / s);
    } else {
      v.viewStart = (int32_t)(v.cursor - (uint64_t)half * s);
      x = left + half;
    }
  }
  EraseSoundFilePlayCursor(-1);
  // An unchanged view only has its cursor line moved; the waveform is redrawn when the start moved
  // or a redraw was pending.
  if (v.viewStart != before || v.redrawPending) RedrawSoundFileWaveform(1);
  PublishSoundFileTimes();
  DrawSoundFilePlayCursor(x);
}

// Moves just the line while the cursor is within the visible part, and recentres the view
// otherwise.
void FollowSoundFileCursor() {
  SoundFileViewState& v = V();
  int x = SoundFileFrameToX(v.cursor);
  BeginSfRedrawHold();
  if (v.viewStart >= 0 && (int64_t)v.cursor >= v.viewStart && x <= SoundFileGeometry.wave.right) {
    EraseSoundFilePlayCursor(-1);
    DrawSoundFilePlayCursor(x);
  } else ShowSoundFileCursor();
  EndSfRedrawHold();
}

// Unlike FollowSoundFileCursor, a cursor out of view becomes the left edge of a new page instead
// of its middle, and the play start moves along with it.
void PageSoundFileToCursor() {
  SoundFileViewState& v = V();
  const int x = SoundFileFrameToX(v.cursor);
  EraseSoundFilePlayCursor(-1);
  if (v.viewStart < 0 || (int64_t)v.cursor < v.viewStart || x > SoundFileGeometry.wave.right) {
    v.viewStart = (int32_t)v.cursor;
    v.playStart = v.cursor;
    RedrawSoundFileWaveform(1);
    PublishSoundFileTimes();
    DrawSoundFilePlayCursor(SoundFileGeometry.wave.left);
    return;
  }
  if (v.redrawPending) RedrawSoundFileWaveform(1);
  PublishSoundFileTimes();
  DrawSoundFilePlayCursor(x);
}

void SoundFileCursorToEnd() {
  V().cursor = V().playStart = Length();
  ShowSoundFileCursor();
  Readout();
}

void SetSoundFileCursorFromMouse() { SetSoundFileCursorFromX(SoundFileMouse.x); }

// Does nothing while the engine runs or without a file. A position past the end is pulled back to
// the file length.
void SetSoundFileCursorFromX(int x) {
  if (!EngineAtRest() || !HasFile()) return;
  int64_t f = SoundFileXToFrame(x);
  if (f > kMaxPosition) return;
  f = std::min<int64_t>(f, Length());
  V().cursor = V().playStart = (uint32_t)f;
  Readout();
  EraseSoundFilePlayCursor(-1);
  // The line goes to the frame's own x, not the mouse's; the two differ when a sample is several
  // pixels wide.
  DrawSoundFilePlayCursor(SoundFileFrameToX(f));
  PublishSoundFileTimes();
}

namespace {
// Runs a horizontal zoom change: recentres on the cursor.
template <typename F> void Zoom(F change) {
  if (!HasFile()) return;
  if (Views.soundFile) SetFocus(Views.soundFile);
  BeginSfRedrawHold();
  // The change returns false when the zoom is already at its limit, and then nothing is redrawn.
  if (change()) {
    // A negative start marks the view as invalid, so ShowSoundFileCursor sees a difference and
    // redraws even if the new start equals the old one.
    V().viewStart = -1;
    V().redrawPending = 1;
    ShowSoundFileCursor();
  }
  EndSfRedrawHold();
}

void VerticalDone() {
  EraseSoundFilePlayCursor(-1);
  RedrawSoundFileWaveform(1);
  DrawSoundFilePlayCursor(-1);
}
}  // namespace

void ZoomSoundFileIn() {
  Zoom([] {
    SoundFileViewState& v = V();
    // The steps halve the samples per pixel down to 1, then switch to 8 pixels per sample and
    // double up to 128. There is no step between 1 and 8 pixels.
    if (v.samplesPerPixel > 1) { v.samplesPerPixel /= 2; return true; }
    if (v.pixelsPerSample >= 128) return false;
    v.pixelsPerSample = v.pixelsPerSample ? v.pixelsPerSample * 2 : 8;
    return true;
  });
}

void ZoomSoundFileOut() {
  Zoom([] {
    SoundFileViewState& v = V();
    // Mirrors ZoomSoundFileIn. samplesPerPixel stays 1 while pixelsPerSample is in use, so leaving
    // 8 pixels lands on one sample per pixel.
    if (v.pixelsPerSample) { v.pixelsPerSample = v.pixelsPerSample == 8 ? 0 : v.pixelsPerSample / 2; return true; }
    if (v.samplesPerPixel > 0x1FFFFF) return false;
    v.samplesPerPixel *= 2;
    return true;
  });
}

// Full in means one sample per pixel, so from a zoom of several pixels per sample this goes
// outwards.
void ZoomSoundFileFullIn() {
  Zoom([] {
    SoundFileViewState& v = V();
    if (v.samplesPerPixel == 1 && !v.pixelsPerSample) return false;
    v.samplesPerPixel = 1;
    v.pixelsPerSample = 0;
    return true;
  });
}

void ZoomSoundFileToFit() {
  Zoom([] {
    SoundFileViewState& v = V();
    // Picks the first power of two that reaches the needed ratio. For 10,000,000 frames across 800
    // pixels, need is 12500 and c becomes 16384.
    uint32_t need = Length() / (uint32_t)WaveWidth(), c = 1;
    while (c < need && c < kMaxSamplesPerPixel) c *= 2;
    if (!v.pixelsPerSample && c == v.samplesPerPixel && v.viewStart >= 0 && !v.redrawPending) return false;
    v.pixelsPerSample = 0;
    v.samplesPerPixel = c;
    return true;
  });
}

void SetSoundFileZoom(uint32_t s) {
  Zoom([s] {
    V().pixelsPerSample = 0;
    // Keeps the value within 1 and kMaxSamplesPerPixel, so callers may pass any number.
    V().samplesPerPixel = std::max<uint32_t>(1, std::min(s, kMaxSamplesPerPixel));
    return true;
  });
}

namespace {
void VerticalCommand(int change) {
  if (!HasFile()) return;
  SoundFileViewState& v = V();
  // Commands 0 and 1 halve and double the scale between 128 and 0x800000, a range of 16 steps, and
  // Ctrl jumps straight to the limit. Command 2 restores 0x800000. Commands 3 and 4 shift the
  // picture by 16 within -2048 to 2048, and with Ctrl put it back to 0. A command already at its
  // limit returns without redrawing.
  switch (change) {
    case 0: if (v.verticalScale <= 128) return; v.verticalScale = Held(VK_CONTROL) ? 128 : v.verticalScale / 2; break;
    case 1: if (v.verticalScale >= 0x800000) return; v.verticalScale = Held(VK_CONTROL) ? 0x800000 : v.verticalScale * 2; break;
    case 2: v.verticalScale = 0x800000; break;
    case 3: if (Held(VK_CONTROL)) v.verticalOffset = 0; else if (v.verticalOffset <= -2048) return; else v.verticalOffset -= 16; break;
    case 4: if (Held(VK_CONTROL)) v.verticalOffset = 0; else if (v.verticalOffset >= 2048) return; else v.verticalOffset += 16; break;
  }
  VerticalDone();
}
}  // namespace

// ---------------------------------------------------------------------------
// Marks

void SetSoundFileMarkBegin() {
  SoundFileViewState& v = V();
  if (!HasFile()) return;
  // The snap comes first because the mark is read from v.cursor afterwards.
  if (Prefs.autoZeroCross) SnapSfCursorToZeroCross(v.cursor);
  uint32_t old = v.markBegin, len = Length();
  v.markBegin = v.cursor;
  // Shift moves the whole marked area with its begin. Marks at 1000 and 5000 with the cursor at
  // 3000 become 3000 and 7000, the end being held within the file.
  if (Held(VK_SHIFT)) {
    int64_t e = (int64_t)v.markEnd + ((int64_t)v.markBegin - old);
    v.markEnd = (uint32_t)std::max<int64_t>(0, std::min<int64_t>(e, len));
  }
  // A begin set past the end leaves an empty area at the new begin.
  if (v.markEnd < v.markBegin) v.markEnd = v.markBegin;
  // During play the end follows the play position until SetSoundFileMarkEnd stops it. It starts
  // one frame after the begin so that the area is not empty.
  if (CurrentEngineState.load() == kEngineSfPlay) {
    v.markDrag = 2;
    v.markEnd = v.markBegin + 1;
  }
  DrawSoundFileMarks(1);
  MarkReadout();
  SoundFileMtLinkFlag = 0;
}

void SetSoundFileMarkEnd() {
  SoundFileViewState& v = V();
  if (!HasFile()) return;
  if (Prefs.autoZeroCross) SnapSfCursorToZeroCross(v.cursor);
  if (CurrentEngineState.load() == kEngineSfPlay) v.markDrag = 0;   // the end no longer follows the play
  uint32_t old = v.markEnd;
  v.markEnd = v.cursor;
  // The counterpart of Shift in SetSoundFileMarkBegin: the begin moves by the same distance as the
  // end and stops at 0. The sum is signed 64-bit, so going below 0 cannot wrap.
  if (Held(VK_SHIFT)) {
    int64_t b = (int64_t)v.markBegin + ((int64_t)v.markEnd - old);
    v.markBegin = (uint32_t)std::max<int64_t>(0, b);
  }
  if (v.markBegin > v.markEnd) v.markBegin = v.markEnd;
  DrawSoundFileMarks(1);
  MarkReadout();
  SoundFileMtLinkFlag = 0;
}

namespace {
void MarkWhole() {
  if (!HasFile()) return;
  EraseSoundFileMarks(0);
  V().markBegin = 0;
  V().markEnd = Length();
  DrawSoundFileMarks(1);
  MarkReadout();
  SoundFileMtLinkFlag = 0;
}

void ClearMarks() {
  // The marks are erased while their old positions are still stored; setting begin to end then
  // leaves an empty area.
  EraseSoundFileMarks(1);
  V().markBegin = V().markEnd;
  MarkReadout();
}

// Decides which mark a ruler drag moves and records it in markDrag: 1 for the begin, 2 for the
// end. It uses v.cursor, so the cursor must already be at the pressed position.
void BeginMarkDrag() {
  SoundFileViewState& v = V();
  if (Held(VK_CONTROL)) { MarkWhole(); return; }
  SoundFileMtLinkFlag = 0;
  // With no marked area on the screen, a new one starts at the cursor and the drag pulls out its
  // end.
  if (v.invertedArea.right <= v.invertedArea.left) {
    v.markBegin = v.markEnd = v.cursor;
    v.markDrag = 2;
    return;
  }
  // The nearer mark jumps to the cursor, the end on equal distance. Marks at 1000 and 5000 with
  // the cursor at 2000 are 1000 and 3000 away, so the begin moves. The smaller position is
  // subtracted from the larger because the values are unsigned.
  uint32_t db = v.cursor > v.markBegin ? v.cursor - v.markBegin : v.markBegin - v.cursor;
  uint32_t de = v.cursor > v.markEnd ? v.cursor - v.markEnd : v.markEnd - v.cursor;
  if (db < de) {
    if (v.markBegin != v.cursor) { v.markBegin = v.cursor; v.markDrag = 1; }
  } else if (v.markEnd != v.cursor) {
    v.markEnd = v.cursor;
    v.markDrag = 2;
  }
}

void DragMarkToCursor() {
  SoundFileViewState& v = V();
  if (v.markDrag == 1) v.markBegin = v.cursor;
  else if (v.markDrag == 2) v.markEnd = v.cursor;
  // A mark dragged across the other pushes it along: a begin pulled to 6000 past an end at 5000
  // leaves both at 6000.
  if (v.markBegin > v.markEnd) {
    if (v.markDrag == 1) v.markEnd = v.markBegin;
    else v.markBegin = v.markEnd;
  }
  DrawSoundFileMarks(1);
  MarkReadout();
}
}  // namespace

void ToggleSoundFilePlay() {
  if (!EngineAtRest()) {
    RequestEngineStop(kStopUser);
    return;
  }
  // Shift is tested first, so with both keys held the marked area plays once and does not loop.
  StartSoundFilePlayback(Held(VK_SHIFT) ? kEngineSfPlayMarked : Held(VK_CONTROL) ? kEngineSfLoopMarked : kEngineSfPlay);
}

void ToggleSoundFileFixedScroll() {
  Working.soundFileFixedScroll = !Working.soundFileFixedScroll;
  if (Shell.mainMenu)
    CheckMenuItem(Shell.mainMenu, IDM_SF_FIXED_SCROLL,
                  MF_BYCOMMAND | (Working.soundFileFixedScroll ? MF_CHECKED : MF_UNCHECKED));
}

// ---------------------------------------------------------------------------
// Keys and mouse

namespace {

// Takes a signed 64-bit target so that callers can pass a sum that lies outside the file; it is
// clamped to 0 and the length here.
void CursorKey(int64_t to) {
  V().cursor = V().playStart = (uint32_t)std::max<int64_t>(0, std::min<int64_t>(to, Length()));
  ShowSoundFileCursor();
  Readout();
  ShowSoundFileCursorLevels();
}

void HandleKey(WPARAM key) {
  SoundFileViewState& v = V();
  const bool ctrl = Held(VK_CONTROL), shift = Held(VK_SHIFT);
  // With a recording set up (any record track armed) the transport keys are the recording's.
  const bool armed = ArmedMeterCount() > 0;
  switch (key) {
    case VK_BACK: if (armed && EngineAtRest()) ReTakeMenu(ctrl ? 2 : shift ? 1 : 0); break;
    case VK_RETURN:
      if (!armed) break;
      if (RecordButtonDown()) PressRecordReadyButton();   // punches out
      else PressRecordButton();
      break;
    case VK_SPACE:
      if (!armed) ToggleSoundFilePlay();
      else if (EngineAtRest()) PressRecordReadyButton();
      else PressRecordStopButton();
      break;
    case VK_PRIOR: if (shift) VerticalCommand(0); break;
    case VK_NEXT: if (shift) VerticalCommand(1); break;
    case VK_END: if (EngineAtRest() && HasFile()) CursorKey(Length()); break;
    case VK_HOME: if (EngineAtRest() && HasFile() && v.cursor != 0) CursorKey(0); break;
    case VK_LEFT:
      if (!EngineAtRest() || !HasFile()) break;
      if (ctrl) { if (v.markBegin != v.markEnd && v.cursor != v.markBegin) CursorKey(v.markBegin); }
      else if (v.cursor >= v.samplesPerPixel) CursorKey((int64_t)v.cursor - v.samplesPerPixel);
      break;
    case VK_RIGHT:
      if (!EngineAtRest() || !HasFile()) break;
      if (ctrl) { if (v.markBegin != v.markEnd && v.cursor != v.markEnd) CursorKey(v.markEnd); }
      else CursorKey((int64_t)v.cursor + v.samplesPerPixel);
      break;
    case VK_UP: VerticalCommand(3); break;
    case VK_DOWN: VerticalCommand(4); break;
    case 'B': if (ctrl) MarkWhole(); else SetSoundFileMarkBegin(); break;
    case 'E': if (ctrl) MarkWhole(); else SetSoundFileMarkEnd(); break;
    case 'C': ClearMarks(); break;
    case 'Z': if (HasFile()) SnapSfCursorToZeroCross(v.cursor); break;
    case 'R':
      if (EngineAtRest() && HasFile()) {
        char path[MAX_PATH];
        // The refresh works on its own copy of the path, so it does not depend on the view state
        // staying unchanged during the call.
        strcpy(path, v.path);
        RefreshPeakData(path, 0);
        RedrawMtEntries(-1, 1);
      }
      break;
    case 'T':
      if (shift) {
        v.cursor = v.playStart = std::min(v.lastPlayPosition, Length());
        FollowSoundFileCursor();
        Readout();
      } else if (Views.multiTrack) ActivateView(Views.multiTrack);
      break;
    case 'N': if (EngineAtRest()) CreateRegionFromMarkedSfArea(); break;
    case 'I': if (EngineAtRest()) ImportMarkedSfAreaAsNewRegion(); break;
    case 'U': if (EngineAtRest()) UpdateRegionFromMarkedSfArea(); break;
    case VK_ADD: if (ctrl) ZoomSoundFileFullIn(); else ZoomSoundFileIn(); break;
    case VK_SUBTRACT: if (ctrl) ZoomSoundFileToFit(); else ZoomSoundFileOut(); break;
    default:
      if (key >= VK_NUMPAD1 && key <= VK_NUMPAD9) {
        // Each digit is a factor of 4 in samples per pixel: 1 gives 1, 5 gives 256 and 9 gives
        // 65536. With Ctrl each digit halves the vertical scale instead, so 5 gives 0x800000 >> 4
        // = 0x80000.
        int k = (int)(key - VK_NUMPAD1);
        if (ctrl) {
          int scale = 0x800000 >> k;
          if (HasFile() && scale != v.verticalScale) { v.verticalScale = scale; VerticalDone(); }
        } else SetSoundFileZoom(1u << (2 * k));
      }
      break;
  }
}

// A popup menu at the mouse; the chosen command id, 0 for none.
int RunMenu(HMENU menu, int dx, int dy) {
  POINT p;
  GetCursorPos(&p);
  // TrackPopupMenu runs its own message loop, so window messages still arrive here; the flag makes
  // the window procedure ignore right presses meanwhile.
  Shell.popupMenuActive = 1;
  int id = (int)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN, p.x + dx, p.y + dy, 0, Views.soundFile, nullptr);
  Shell.popupMenuActive = 0;
  // The menu is destroyed here, so a caller must not use or destroy it after RunMenu.
  DestroyMenu(menu);
  FlushMouseMessages();
  UpdateAllViews();
  return id;
}

void ShowSoundFileZoomMenu() {
  static_assert(kMaxSamplesPerPixel == kMtMaxZoom, "the views share the zoom menu");
  HMENU m = BuildSamplesPerPixelMenu(V().pixelsPerSample ? 0 : V().samplesPerPixel);
  if (!m) return;
  int id = RunMenu(m, 0, 0);
  // An item's id is kMtZoomMenuIdFirst plus its samples per pixel. The range test also drops the 0
  // that a cancelled menu returns.
  if (id > kMtZoomMenuIdFirst && (uint32_t)(id - kMtZoomMenuIdFirst) <= kMaxSamplesPerPixel)
    SetSoundFileZoom((uint32_t)(id - kMtZoomMenuIdFirst));
}

void ShowSoundFileDeviceMenu() {
  if (!EngineAtRest()) return;
  HMENU m = CreatePopupMenu();
  for (int s = 0; s < 8; s++) {
    char text[96];
    const bool has = Prefs.waveOutId[s] >= 0;
    // Each entry is a stereo pair: s = 2 reads "[05-06]  (Dev 03)". Slots without a device are
    // listed but greyed, so the position still equals the device index.
    snprintf(text, sizeof text, "[%02u-%02u]  (Dev %02u) - %s", 2 * s + 1, 2 * s + 2, s + 1, has ? Prefs.waveOutName[s] : "- - -");
    AppendMenuA(m, MF_STRING | (has ? 0 : MF_GRAYED) | (s == V().outputDevice ? MF_CHECKED : 0), 10000 + s, text);
  }
  int id = RunMenu(m, 4, 4);
  if (id >= 10000 && id < 10008 && id - 10000 != V().outputDevice) {
    V().outputDevice = id - 10000;
    InvalidateRect(Views.soundFile, nullptr, FALSE);
  }
}

void ButtonBarClick(bool right) {
  SoundFileGeometryRecord& g = SoundFileGeometry;
  const int x = SoundFileMouse.x - g.barLeft, y = SoundFileMouse.y - g.barTop;
  const bool ctrl = Held(VK_CONTROL);
  const int button = SoundFileButtonAt(x, y);
  // Kept for the window procedure, which uses it to tell a double click from fast presses on a
  // button.
  buttonBarClickHandled = button >= 0;
  if (right) {
    if (button == kSfButtonZoomIn || button == kSfButtonZoomOut) ShowSoundFileZoomMenu();
    return;
  }
  if (button < 0) return;
  if (kSoundFileButtons[button].flashes)
    FlashButton(&kSoundFileButtons[button].rect, Skin(SkinIndex("Audio_SF_Btn_Bar_Y")).handle, g.windowDc, g.barLeft, g.barTop);
  switch (button) {
    case kSfButtonZoomFullIn: ZoomSoundFileFullIn(); break;
    case kSfButtonZoomIn: ZoomSoundFileIn(); break;
    case kSfButtonZoomOut: ZoomSoundFileOut(); break;
    case kSfButtonZoomFit: ZoomSoundFileToFit(); break;
    case kSfButtonZoomLock:
      V().zoomLock = !V().zoomLock;
      InvalidateRect(Views.soundFile, nullptr, FALSE);
      break;
    case kSfButtonVerticalIn: VerticalCommand(0); break;
    case kSfButtonVerticalReset: VerticalCommand(2); break;
    case kSfButtonVerticalOut: VerticalCommand(1); break;
    case kSfButtonMarkBegin: if (ctrl) MarkWhole(); else SetSoundFileMarkBegin(); break;
    case kSfButtonMarkEnd: if (ctrl) MarkWhole(); else SetSoundFileMarkEnd(); break;
    case kSfButtonOutputDevice: ShowSoundFileDeviceMenu(); break;
    case kSfButtonRecord: if (EngineAtRest()) ToggleSoundFileRecordArm(); break;
    default: break;
  }
}

// Edge scrolling: 20-pixel zones at the client's right edge and the
// waveform's left edge; a step is a fraction of the visible frames.
constexpr int kEdgeZone = 20;

uint64_t VisibleFrames() {
  const SoundFileViewState& v = V();
  // At 800 pixels this is 100 frames with 8 pixels per sample and 3,276,800 with 4096 samples per
  // pixel. At the widest zoom steps the product can pass 32 bits, hence the 64-bit type.
  return v.pixelsPerSample ? (uint64_t)WaveWidth() / (uint32_t)v.pixelsPerSample : (uint64_t)WaveWidth() * v.samplesPerPixel;
}
uint32_t EdgeStep() {
  // A larger preference means a smaller step, and dragging a mark makes it four times finer. With
  // a setting of 10 and 3,276,800 visible frames, a step is 327,680, or 81,920 during a mark drag.
  const uint64_t d = (uint64_t)std::max<int32_t>(1, Prefs.arrowScrollStep) * (V().markDrag ? 4 : 1);
  return (uint32_t)std::max<uint64_t>(1, VisibleFrames() / d);
}
// 1 right zone, -1 left zone (only when the view can go left), 0 neither.
int EdgeZoneAt(int x) {
  const SoundFileGeometryRecord& g = SoundFileGeometry;
  if (x >= g.clientRight - kEdgeZone) return 1;
  // At the file start the left zone is off, so a press there places the cursor as usual.
  if (x < g.wave.left + kEdgeZone && V().viewStart > 0) return -1;
  return 0;
}

bool ScrollSoundFileRight() {
  SoundFileViewState& v = V();
  if (v.viewStart < 0) return false;
  const uint64_t visible = VisibleFrames();
  // Scrolling stops once the end of the file would pass left of the middle of the view.
  if ((uint64_t)v.viewStart + visible > kMaxPosition || Length() < (uint64_t)v.viewStart + visible / 2) return false;
  v.viewStart = (int32_t)std::min<uint64_t>((uint64_t)v.viewStart + EdgeStep(), kMaxPosition);
  // The cursor is placed just inside the edge zone, so it stays visible and moves along with the
  // view.
  const int64_t f = SoundFileXToFrame(SoundFileGeometry.clientRight - 19);
  v.cursor = v.playStart = (uint32_t)std::max<int64_t>(0, std::min<int64_t>(f, Length()));
  return true;
}

bool ScrollSoundFileLeft() {
  SoundFileViewState& v = V();
  if (v.viewStart <= 0) return false;
  v.viewStart = (int32_t)std::max<int64_t>(0, (int64_t)v.viewStart - EdgeStep());
  const int64_t f = SoundFileXToFrame(SoundFileGeometry.wave.left + 19);
  v.cursor = v.playStart = (uint32_t)std::max<int64_t>(0, std::min<int64_t>(f, Length()));
  return true;
}

// One edge-scroll step: the view moved, a dragged mark following the cursor.
bool EdgeScrollStep(int zone) {
  // False means the view could not move; MouseMove then stops repeating the step.
  if (!(zone > 0 ? ScrollSoundFileRight() : ScrollSoundFileLeft())) return false;
  BeginSfRedrawHold();
  if (V().markDrag) {
    SoundFileViewState& v = V();
    if (v.markDrag == 1) v.markBegin = v.cursor;
    else v.markEnd = v.cursor;
    if (v.markBegin > v.markEnd) std::swap(v.markBegin, v.markEnd);
  }
  RedrawSoundFileWaveform(1);
  EraseSoundFilePlayCursor(-1);
  DrawSoundFilePlayCursor(SoundFileFrameToX(V().cursor));
  EndSfRedrawHold();
  if (V().markDrag) MarkReadout();
  Readout();
  PublishSoundFileTimes();
  return true;
}

// A click during loop play: the frame under x replaces the nearer mark (the
// end on equal distance), drawn while the play display holds off.
void MoveNearestSoundFileLoopMark(int x) {
  SoundFileViewState& v = V();
  const int64_t under = SoundFileXToFrame(x);
  if (under > kMaxPosition) return;
  const uint32_t f = (uint32_t)std::max<int64_t>(0, std::min<int64_t>(under, Length()));
  const uint32_t db = f > v.markBegin ? f - v.markBegin : v.markBegin - f, de = f > v.markEnd ? f - v.markEnd : v.markEnd - f;
  uint32_t& mark = db < de ? v.markBegin : v.markEnd;
  if (mark == f) return;
  mark = f;
  // Needed when both marks coincide: with both at 1000 and a click at 500, the tie picks the end,
  // and the swap gives 500 and 1000.
  if (v.markBegin > v.markEnd) std::swap(v.markBegin, v.markEnd);
  BeginSfRedrawHold();
  DrawSoundFileMarks(1);
  EndSfRedrawHold();
  MarkReadout();
}

void LeftPress(HWND w) {
  SoundFileGeometryRecord& g = SoundFileGeometry;
  const int x = SoundFileMouse.x, y = SoundFileMouse.y;
  // The areas are tested in a fixed order. The column comes first and so also takes presses at the
  // far left beside the title and the button bar. Focus returns to this view after the popup is
  // shown.
  if (x < g.wave.left) {   // the meter column
    ShowSampleInfoWindow();
    SetFocus(w);
    return;
  }
  if (y < g.titleHeight) {
    if (x >= g.closeLeft) HideSoundFileView();
    else BeginCaptionDrag(w);
    return;
  }
  if (y < g.barTop + g.barHeight) {
    ActivateView(w);
    ButtonBarClick(false);
    return;
  }
  // The first press on an unfocused view only activates it; the cursor and marks stay as they are.
  if (Shell.focusedView != w) {
    ActivateView(w);
    return;
  }
  const int state = CurrentEngineState.load();
  if (y > g.rulerTop) {
    if (!EngineAtRest() || !HasFile()) return;
    if (const int zone = EdgeZoneAt(x)) {   // a step, and no drag
      EdgeScrollStep(zone);
      return;
    }
    // The capture makes sure the release arrives here even when the pointer leaves the window;
    // LeftRelease undoes both this and the pointer's confinement.
    SetCapture(w);
    const RECT band = {g.wave.left, g.rulerTop + 1, g.clientRight, g.clientBottom};
    ClipCursorToClientRect(w, &band);
    dragging = rulerDrag = true;
    rulerDragStarted = false;
    SetSoundFileCursorFromMouse();
    ShowSoundFileCursorLevels();
    return;
  }
  if (state == kEngineSfPlay) {
    // The cursor cannot be set while the engine runs, so the press is stored as a follow-up.
    // Position and action must both be in place before StopEngine is called.
    EngineControl.followUpArgument[0] = x;
    PendingFollowUpAction = kFollowSfPlayFromMouse;
    StopEngine(kStopUser);
    return;
  }
  if (state == kEngineSfLoopMarked) {
    SoundFileViewState& v = V();
    // The mark is moved before the stop, so the loop that follows starts with the new bounds.
    MoveNearestSoundFileLoopMark(x);
    v.playStart = v.cursor;
    PendingFollowUpAction = kFollowSfLoop;
    StopEngine(kStopUser);
    return;
  }
  if (!EngineAtRest() || !HasFile()) return;
  if (const int zone = EdgeZoneAt(x)) {
    EdgeScrollStep(zone);
    return;
  }
  SetCapture(w);
  ClipCursorToClientRect(w, &g.wave);
  dragging = true;
  rulerDrag = false;
  SetSoundFileCursorFromMouse();
  ShowSoundFileCursorLevels();
  const SoundFileViewState& v = V();
  // The pencil needs a zoom of at least one sample per several pixels, and it reads the sample at
  // v.cursor, so the cursor is set from the mouse before this choice.
  if (Held(VK_SHIFT) && v.pixelsPerSample) BeginSoundFilePencil();
  else if (Held(VK_MENU) && v.markEnd > v.markBegin && v.cursor >= v.markBegin && v.cursor <= v.markEnd) markedAreaDragArmed = true;
  else StartRelativeTime(v.cursor, v.rate);   // the distance from here while the button is held
}

void MouseMove() {
  if (!dragging) return;
  // The pencil skips edge scrolling, so the view does not move while samples are being drawn.
  if (!V().pencil) {
    if (const int zone = EdgeZoneAt(SoundFileMouse.x)) {
      if (rulerDrag && !rulerDragStarted) {
        // Run before the scroll step, because EdgeScrollStep moves a mark only when markDrag is
        // already set.
        BeginMarkDrag();
        rulerDragStarted = true;
      }
      if (EdgeScrollStep(zone) && (GetAsyncKeyState(VK_LBUTTON) & 0x8000)) {
        // Paced at 20 ms; the pointer put back in place repeats the step while the button is held.
        Sleep(20);
        POINT p = {SoundFileMouse.x, SoundFileMouse.y};
        if (Views.soundFile) ClientToScreen(Views.soundFile, &p);
        SetCursorPos(p.x, p.y);
      }
      return;
    }
  }
  if (rulerDrag) {
    // The drag starts from the pressed position; the mark then follows the mouse.
    if (!rulerDragStarted) {
      BeginMarkDrag();
      rulerDragStarted = true;
    }
    SetSoundFileCursorFromMouse();
    DragMarkToCursor();
    ShowSoundFileCursorLevels();
    return;
  }
  if (V().pencil) {
    // The cursor goes first: the pencil writes to the frame at v.cursor and takes the value from
    // the mouse height.
    SetSoundFileCursorFromMouse();
    WriteSoundFilePencilSample();
    return;
  }
  SetSoundFileCursorFromMouse();
  ShowSoundFileCursorLevels();
  ShowRelativeTime(V().cursor, V().rate, 0);
}

void LeftRelease() {
  if (!dragging) return;
  // Only a drag that really moved updates the marks, so a click in the ruler leaves them alone.
  if (rulerDrag && rulerDragStarted) {
    SetSoundFileCursorFromMouse();
    DragMarkToCursor();
  }
  V().markDrag = 0;
  if (V().pencil) EndSoundFilePencil();
  dragging = rulerDrag = rulerDragStarted = false;
  ReleaseCapture();
  ClipCursorDelayed(nullptr);
  if (RelativeTime.state != 0) {
    PublishSoundFileTimes();
    EndRelativeTime(V().rate);
  }
  if (markedAreaDragArmed) {
    // Cleared before the call, so that a later release does not start the drag out again.
    markedAreaDragArmed = false;
    BeginMtDragDrop(-3, 0);   // the marked area dragged out into the MultiTrack
  }
}

}  // namespace

LRESULT CALLBACK SoundFileWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The drawing uses the window's own stored context, but BeginPaint and EndPaint are still
      // needed: they validate the area, and without them Windows would keep sending WM_PAINT.
      BeginPaint(w, &ps);
      if (SoundFileGeometry.windowDc) PaintSoundFileWindow();
      EndPaint(w, &ps);
      return 0;
    }
    // Reports the background as erased, which avoids a flash before the paint covers the client
    // area.
    case WM_ERASEBKGND: return 1;
    case WM_KEYDOWN: HandleKey(wp); return 0;
    case WM_CHAR: if (wp == '=') ShowSoundFileCursor(); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The casts keep the sign: while the mouse is captured, positions left of or above the
      // window are negative.
      SoundFileMouse = {(short)LOWORD(lp), (short)HIWORD(lp)};
      // A double click below the button bar recentres the view on the cursor. On the bar it falls
      // through to LeftPress, so each of several fast clicks on a zoom button counts.
      if (m == WM_LBUTTONDBLCLK && !buttonBarClickHandled && SoundFileMouse.y > SoundFileGeometry.barTop + SoundFileGeometry.barHeight) {
        ShowSoundFileCursor();
        return 0;
      }
      buttonBarClickHandled = false;
      LeftPress(w);
      return 0;
    case WM_MOUSEMOVE:
      SoundFileMouse = {(short)LOWORD(lp), (short)HIWORD(lp)};
      MouseMove();
      return 0;
    case WM_LBUTTONUP:
      SoundFileMouse = {(short)LOWORD(lp), (short)HIWORD(lp)};
      LeftRelease();
      return 0;
    case WM_RBUTTONDOWN: {
      if (Shell.popupMenuActive) return 0;
      SoundFileMouse = {(short)LOWORD(lp), (short)HIWORD(lp)};
      ActivateView(w);
      SoundFileGeometryRecord& g = SoundFileGeometry;
      rightPressInWave = false;
      if (SoundFileMouse.y < g.barTop + g.barHeight && SoundFileMouse.y >= g.barTop) ButtonBarClick(true);
      else if (SoundFileMouse.y > g.rulerTop) ClearMarks();
      else if (SoundFileMouse.x >= g.wave.left && SoundFileMouse.y >= g.wave.top) {
        rightPressInWave = true;
        // The release compares this with the current tick count; the unsigned difference stays
        // correct when the counter wraps.
        rightPressTime = GetTickCount();
      }
      return 0;
    }
    case WM_RBUTTONUP:
      // Only a quick click starts or stops play; a longer press does nothing.
      if (rightPressInWave && GetTickCount() - rightPressTime <= 200) ToggleSoundFilePlay();
      rightPressInWave = false;
      return 0;
    case WM_MOUSEWHEEL: {
      // A zoom during a drag would change which frame lies under the held pointer.
      if (dragging) return 0;
      bool away = (short)HIWORD(wp) > 0;
      if (LOWORD(wp) & MK_CONTROL) {
        SoundFileViewState& v = V();
        if (away && v.verticalScale > 128) { v.verticalScale /= 2; VerticalDone(); }
        else if (!away && v.verticalScale < 0x800000) { v.verticalScale *= 2; VerticalDone(); }
      } else if (away) ZoomSoundFileIn();
      else ZoomSoundFileOut();
      return 0;
    }
    case WM_SETCURSOR:
      // TRUE keeps the pointer shape that is already set; the default handling would put the
      // window class's shape back.
      if (V().pencil || Shell.contextHelpMode || PunchOutPending) return TRUE;
      break;
    case WM_SETFOCUS:
      Shell.focusedView = w;
      // The readouts are refreshed only at rest, which leaves them alone while the engine runs.
      if (EngineAtRest()) { Readout(); MarkReadout(); }
      DrawSoundFileTitle(0);
      return 0;
    case WM_KILLFOCUS: DrawSoundFileTitle(0); return 0;
    // Activates the view and then lets the default handling start the resize.
    case WM_NCLBUTTONDOWN: ActivateView(w); break;
    case WM_CLOSE: HideSoundFileView(); return 0;
    case WM_GETMINMAXINFO: {
      MINMAXINFO* mm = reinterpret_cast<MINMAXINFO*>(lp);
      mm->ptMinTrackSize.x = SkinMetrics.soundFileMinWidth > 0 ? SkinMetrics.soundFileMinWidth : 400;
      mm->ptMinTrackSize.y = 200;
      return 0;
    }
    // Lays out for the proposed size while the frame is being dragged; WM_SIZE and the end of the
    // sizing then repeat it with the real client area.
    case WM_SIZING: LayoutSoundFileWindow(reinterpret_cast<RECT*>(lp)); return 1;
    case WM_SIZE:
    case WM_EXITSIZEMOVE:
      LayoutSoundFileWindow(nullptr);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    default: break;
  }
  return DefWindowProcA(w, m, wp, lp);
}
