// The "SF Sample Info" window: the value of the frame under the SoundFile
// cursor in four forms (decimal, hex, dB, percent of full scale) for each
// channel, scaled to the open file's bit depth. User-interface thread.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "editing/editing_services.h"
#include "editing/soundfile_view.h"
#include "engine/engine_state.h"
#include "engine/soundfile_play.h"
#include "session/session_records.h"
#include "shell/drawing_helpers.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"

// Formats and paints one popup's text from the pair of samples in SoundFileCursorSample, which
// hold 24-bit-scale values. A full paint goes from title to plate rows to values, and
// DrawSampleInfoValues alone serves quick updates: it remembers what each channel last showed and
// skips a channel whose value is the same. Code that stores new samples therefore has to call it
// afterwards. The drawing functions return at once while the window or its device context is
// missing, so callers need not check whether the window is open.
int32_t SoundFileCursorSample[2] = {0, 0};

namespace {

HDC InfoDc = nullptr;
int32_t LastShown[2];
// Tells whether LastShown holds a value that is on the screen. Zero is a real sample value, so
// LastShown alone could not express "nothing drawn yet".
bool Shown[2] = {false, false};

const SkinBitmap& Plate() { return Skin(SkinIndex("Audio_SF_SampleInfo_BkPlate")); }
int PlateWidth() { return Plate().width > 0 ? Plate().width : 372; }
// The fallback also keeps the height above zero, which DrawPlateRect needs because it divides by
// it.
int PlateHeight() { return Plate().height > 0 ? Plate().height : 40; }
int TitleHeight() { return ViewTitleBarHeight() > 0 ? ViewTitleBarHeight() : 20; }

void DrawPlateRect(int x, int y, int w, int h) {
  if (!Plate().handle) {
    RECT r = {x, y, x + w, y + h};
    FillRect(InfoDc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    return;
  }
  // The four rows repeat one bitmap, so the source y wraps at the plate height. With a 20-pixel
  // title and 40-pixel plates, y = 111 gives 91 % 40 = 11. Only the start wraps, so a rectangle
  // must stay within one row.
  CopyFromBitmap(InfoDc, x, y, w, h, Plate().handle, x, (y - TitleHeight()) % PlateHeight());
}

}  // namespace

void DrawSampleInfoTitle(int repaintFrame) {
  HWND w = Views.soundFileInfo;
  if (!w || !InfoDc) return;
  // The bits change with the file: the old text goes with the frame.
  if (repaintFrame) DrawChildTitleBar(w, InfoDc, true, false);
  char text[64];
  snprintf(text, sizeof text, "%s - [ %u Bits ]", "SF Sample Info", (unsigned)SoundFileView.bits);
  RECT r;
  GetClientRect(w, &r);
  RECT zone = {SkinMetrics.titleTextLeft > 0 ? SkinMetrics.titleTextLeft : 8, 0,
               r.right - (SkinMetrics.closeWidth > 0 ? SkinMetrics.closeWidth : 20), TitleHeight()};
  SetTextColor(InfoDc, Shell.focusedView == w ? SkinColours.titleText : SkinColours.secondaryTitleText);
  DrawTextA(InfoDc, text, -1, &zone, DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS | DT_NOPREFIX);
}

// Drops the low bits the file does not have; bit depths other than 16 and 20 are shown as 24. For
// 0x400000 at 16 bits, v is 16384 and the ratio 16384 / 32767, giving about -6.02 dB and 50.00 %.
// Negative values appear sign-extended in hex.
void FormatSampleInfo(int32_t value, int bits, char text[4][40]) {
  int32_t v = value, full = 0x7FFFFF;
  if (bits == 20) { v = value >> 4; full = 0x7FFFF; }
  else if (bits == 16) { v = value >> 8; full = 0x7FFF; }
  snprintf(text[0], 40, "%i  dec", v);
  snprintf(text[1], 40, "%08X  hex", (unsigned)v);
  const double ratio = std::fabs((double)v) / full;
  if (v == 0) {
    snprintf(text[2], 40, "-inf  db");
    snprintf(text[3], 40, "0  %%");
  } else {
    snprintf(text[2], 40, "%f  db", 20.0 * std::log10(ratio));
    snprintf(text[3], 40, "%#2.2f  %%", ratio * 100.0);
  }
}

void DrawSampleInfoValues(int mode) {
  HWND w = Views.soundFileInfo;
  if (!w || !InfoDc) return;
  // Mode 2 forgets what was shown and so forces both channels; other modes redraw only what
  // changed.
  if (mode == 2) Shown[0] = Shown[1] = false;
  const int th = TitleHeight(), ph = PlateHeight();
  SetTextColor(InfoDc, SkinColours.panelText ? SkinColours.panelText : RGB(255, 255, 255));
  SetBkMode(InfoDc, TRANSPARENT);
  for (int c = 0; c < 2; c++) {
    const int32_t value = SoundFileCursorSample[c];
    if (Shown[c] && LastShown[c] == value) continue;
    char text[4][40];
    FormatSampleInfo(value, SoundFileView.bits, text);
    const int left = c == 0 ? 28 : 204, right = c == 0 ? 167 : 343;
    for (int k = 0; k < 4; k++) {
      const int top = th + k * ph;
      // The text is drawn transparently, so the plate goes down first or the old digits would show
      // through.
      DrawPlateRect(left, top + 11, right - left, 17);
      RECT cell = {left, top + 11, right, top + 28};
      DrawTextA(InfoDc, text[k], -1, &cell, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    }
    LastShown[c] = value;
    Shown[c] = true;
  }
}

void PaintSampleInfoWindow(HDC) {
  HWND w = Views.soundFileInfo;
  if (!w || !InfoDc) return;
  DrawSampleInfoTitle(1);
  const int th = TitleHeight(), ph = PlateHeight();
  for (int k = 0; k < 4; k++) DrawPlateRect(0, th + k * ph, PlateWidth(), ph);
  DrawSampleInfoValues(2);
}

void DestroySampleInfoWindow() {
  HWND w = Views.soundFileInfo;
  if (!w) return;
  // The context is released while its window still exists, and both globals are cleared before
  // DestroyWindow so that drawing calls made meanwhile return early.
  if (InfoDc) ReleaseDC(w, InfoDc);
  InfoDc = nullptr;
  Views.soundFileInfo = nullptr;
  DestroyWindow(w);
}

void ClickSampleInfoWindow() {
  HWND w = Views.soundFileInfo;
  if (!w) return;
  RECT r;
  GetClientRect(w, &r);
  if (LastClickPoint.x >= r.right - (SkinMetrics.closeWidth > 0 ? SkinMetrics.closeWidth : 20)) {
    DestroySampleInfoWindow();
    if (Views.soundFile) SetFocus(Views.soundFile);
  } else BeginCaptionDrag(w);
}

void ShowSampleInfoWindow() {
  if (!Views.soundFileInfo) {
    RECT frame = {0, 0, PlateWidth(), 4 * PlateHeight() + TitleHeight()};
    AdjustWindowRectEx(&frame, WS_POPUP | WS_DLGFRAME, FALSE, WS_EX_TOPMOST);
    HWND w = CreateWindowExA(WS_EX_TOPMOST, "KELVARION_MESSAGE", "SF Sample Info", WS_POPUP | WS_DLGFRAME, 100, 100,
                             frame.right - frame.left, frame.bottom - frame.top, Shell.mainWindow, nullptr,
                             Shell.instance ? Shell.instance : GetModuleHandleA(nullptr), nullptr);
    if (!w) return;
    Views.soundFileInfo = w;
    InfoDc = GetDC(w);
    if (Shell.boldFont) SelectObject(InfoDc, Shell.boldFont);
    SetBkMode(InfoDc, TRANSPARENT);
    Shown[0] = Shown[1] = false;
  }
  MovePopupNearCursor(Views.soundFileInfo, 10, 10);
  // Shown without activation, so the keyboard stays with the view in use.
  ShowWindow(Views.soundFileInfo, SW_SHOWNA);
  InvalidateRect(Views.soundFileInfo, nullptr, FALSE);
}

void RefreshSampleInfo() {
  ResetSoundFileMeterDisplay();
  SoundFileCursorSample[0] = SoundFileCursorSample[1] = 0;
  DrawSampleInfoTitle(1);
  DrawSampleInfoValues(1);
}

