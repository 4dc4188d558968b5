// The Record view: a top-most window of record meter columns, one per armed
// meter in MultiTrack row order, each showing its track, its input source,
// the track label written downwards and the meter bars. Clicks open the
// track, source and clear-peaks menus; the view scrolls, sizes to whole
// columns and follows the hot track unless locked. User-interface thread;
// the meter thread draws the bars on the view's own device context.
#include <cctype>
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/record_files.h"
#include "engine/record_meters.h"
#include "mixer/mixer_labels.h"
#include "mixer/mixer_services.h"
#include "mixer/mixer_value_names.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"
#include "engine/wave_devices.h"

namespace {

// Shows the armed record meters as columns and turns mouse and keyboard input into menus,
// scrolling and sizing. RecordFirstMeterShown is the ActiveMeterSlots index of the leftmost
// column; adding a window column to it finds the entry that holds the RecordMeters slot, and
// painting, hit tests and scrolling share this mapping. CreateRecordView has to come first, as it
// resets the slots and fetches the device context that title drawing needs. RecordViewMeterArmed
// and RecordViewMeterDisarmed fit the window to a changed armed count, and WM_PAINT then redraws
// from the shared state.
constexpr int kSkinRecordMeter = SkinIndex("Audio_Record_Meter");
// The zones are left, top, right, bottom in pixels from a column's top left corner, which lies
// below the title bar. They must match the skin picture, since they place the text and catch the
// clicks.
constexpr int kTrackZone[4] = {12, 12, 55, 28};
constexpr int kInputZone[4] = {12, 58, 55, 73};
constexpr int kLabelStrip[4] = {9, 108, 20, 369};
constexpr int kMeterZone[4] = {30, 104, 42, 372};

HDC ViewDc;                  // the view's own device context, kept
// Caps the growth on arming in RecordViewMeterArmed; sizing by hand is not held to it. The start
// value stands for no limit.
int MaxColumns = 1 << 30;    // set by a recalled layout
// True from a press on a column outside its three zones until the button is released; meanwhile
// mouse moves near a side edge scroll the view.
bool Dragging;

// The fallback of 60 also keeps the width above zero, which the divisions by it in VisibleColumns,
// ColumnAt and WM_SIZING rely on.
int ColumnWidth() { return Skin(kSkinRecordMeter).width > 0 ? Skin(kSkinRecordMeter).width : 60; }
int MeterHeight() { return Skin(kSkinRecordMeter).height > 0 ? Skin(kSkinRecordMeter).height : 380; }
int TitleHeight() { return ViewTitleBarHeight(); }
// There is no caption style: the title bar is painted inside the client area, so heights add
// TitleHeight. The window is created with the same style that FrameX and FrameY measure.
constexpr DWORD kStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_THICKFRAME;
// The frame around the client area, each side.
int FrameX() {
  RECT r = {0, 0, 100, 100};
  // Grows the rectangle outwards from a client area at 0,0, so the left edge goes negative by one
  // side's frame: -8 means 8 pixels.
  AdjustWindowRectEx(&r, kStyle, FALSE, WS_EX_TOPMOST);
  return -r.left;
}
int FrameY() {
  RECT r = {0, 0, 100, 100};
  AdjustWindowRectEx(&r, kStyle, FALSE, WS_EX_TOPMOST);
  return -r.top;
}

// Whole columns that fit the client width, at least 1 even without a window: 200 pixels at 60 a
// column give 3.
int VisibleColumns() {
  if (!Views.record) return 1;
  RECT r;
  GetClientRect(Views.record, &r);
  int n = r.right / ColumnWidth();
  return n > 0 ? n : 1;
}

// Both edges count as inside, so a zone from 12 to 55 is 44 pixels wide for clicks.
bool InZone(const int z[4], int x, int y) { return x >= z[0] && x <= z[2] && y >= z[1] && y <= z[3]; }

void PutBitmap(HDC dc, int index, int x, int y, int w, int h, int sx, int sy) {
  const SkinBitmap& b = Skin(index);
  if (!b.handle) return;
  HDC mem = CreateCompatibleDC(dc);
  // The old bitmap goes back in before DeleteDC, so the skin's bitmap is not left selected in a
  // deleted context and can be selected again.
  HGDIOBJ old = SelectObject(mem, b.handle);
  LockedBitBlt(dc, x, y, w, h, mem, sx, sy, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

void ZoneText(HDC dc, const int z[4], int x0, int y0, const char* text) {
  RECT r = {x0 + z[0], y0 + z[1], x0 + z[2], y0 + z[3]};
  DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// Tracks count from 0 but show from 1, so track 0 gives "T-01"; -2 is the SoundFile record and
// other negatives mean no track. The buffer needs at least 8 bytes.
void TrackText(const RecordMeterSlot& m, char* out) {
  if (m.track == -2) strcpy(out, "SF");
  else if (m.track >= 0) snprintf(out, 8, "T-%02u", static_cast<unsigned>(m.track + 1));
  else strcpy(out, "- - -");
}

// The label strip: the track label, or the SoundFile record file's name
// without its extension ("_" as a space), one upper-case character a line.
void LabelText(const RecordMeterSlot& m, char* out) {
  // Stays empty for a meter without a track, and PaintColumn then draws no letters.
  out[0] = 0;
  if (m.track >= 0 && m.track < kMixerLabelCount) {
    snprintf(out, 25, "%s", MixerLabels[m.track]);
  } else if (m.track == -2) {
    const char* name = strrchr(m.path, '\\');
    name = name ? name + 1 : m.path;
    // 25 bytes hold 24 characters and the end mark, matching the 24 lines of the strip. A path
    // ending in "\My_Take.wav" becomes "My Take".
    snprintf(out, 25, "%s", name);
    char* dot = strrchr(out, '.');
    if (dot) *dot = 0;
    for (char* c = out; *c; c++)
      if (*c == '_') *c = ' ';
  }
}

// The column counts from the window's left edge, while the slot indexes RecordMeters. The
// background goes first because it covers the whole column; texts and meter picture are drawn over
// it.
void PaintColumn(HDC dc, int column, int slot) {
  const RecordMeterSlot& m = RecordMeters[slot];
  const int x = column * ColumnWidth(), y = TitleHeight();
  PutBitmap(dc, kSkinRecordMeter, x, y, ColumnWidth(), MeterHeight(), 0, 0);
  char text[32];
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, SkinColours.recordReadoutText);
  HGDIOBJ oldFont = SelectObject(dc, Shell.smallFont ? Shell.smallFont : GetStockObject(DEFAULT_GUI_FONT));
  TrackText(m, text);
  ZoneText(dc, kTrackZone, x, y, text);
  FormatMeterSource(m.sourceCode, m.sourceIndex, text);
  ZoneText(dc, kInputZone, x, y, text);
  SelectObject(dc, Shell.smallFont ? Shell.smallFont : GetStockObject(DEFAULT_GUI_FONT));
  SetTextColor(dc, SkinColours.secondaryTitleText);
  LabelText(m, text);
  const int lines = static_cast<int>(strlen(text));
  // The strip is 369 - 108 = 261 pixels high, which gives 10 a line in whole numbers; the fourth
  // letter (i = 3) starts at 108 + 30 = 138.
  const int step = (kLabelStrip[3] - kLabelStrip[1]) / 24;
  for (int i = 0; i < lines && i < 24; i++) {
    char c[2] = {static_cast<char>(toupper(static_cast<unsigned char>(text[i]))), 0};
    // The strip is narrow, so the cell is 2 pixels wider on both sides and DT_NOCLIP lets broad
    // letters pass its edges.
    RECT r = {x + kLabelStrip[0] - 2, y + kLabelStrip[1] + i * step, x + kLabelStrip[2] + 2,
              y + kLabelStrip[1] + (i + 1) * step};
    DrawTextA(dc, c, 1, &r, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
  }
  // Puts back the font the context came with, saved at the first selection; the second selection's
  // return value is one of our own.
  SelectObject(dc, oldFont);
  DrawRecordMeterPicture(dc, x, y, slot);
}

// Gives an index into ActiveMeterSlots, not a window column: with 2 as the first meter shown and
// 60-pixel columns, x = 130 gives 2 + 2 = 4. Past the last armed meter it is -1.
int ColumnAt(int x) {
  const int c = RecordFirstMeterShown + x / ColumnWidth();
  return c < ArmedMeterCount() ? c : -1;
}

// Sizes the window to whole columns at a fixed height. The top stays put, and so does the left
// edge, or the right one with keepRight; focus does not move.
void SetColumns(int columns, bool keepRight) {
  if (!Views.record) return;
  if (columns < 1) columns = 1;
  RECT w;
  GetWindowRect(Views.record, &w);
  const int width = columns * ColumnWidth() + 2 * FrameX();
  const int height = TitleHeight() + MeterHeight() + 2 * FrameY();
  const int left = keepRight ? w.right - width : w.left;
  SetWindowPos(Views.record, nullptr, left, w.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// TPM_RETURNCMD makes the call return the chosen id, 0 when cancelled, and no WM_COMMAND is sent.
// This must stay defined above RecordViewPopupMenu, which copies its value at start-up.
int (*DefaultRecordMenu)(HMENU, HWND, int, int) = [](HMENU menu, HWND owner, int x, int y) -> int {
  return static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN, x, y, 0, owner, nullptr));
};

// Takes over the menu and destroys it together with its attached submenus, so callers must not use
// the handles afterwards. Returns 0 when nothing was chosen.
int RunMenu(HMENU menu) {
  POINT p = {0, 0};
  GetCursorPos(&p);
  const int id = RecordViewPopupMenu(menu, Views.record ? Views.record : Shell.mainWindow, p.x + 4, p.y + 4);
  DestroyMenu(menu);
  return id;
}

// A side of a device that another meter than m has claimed.
bool ClaimedByOther(const RecordMeterSlot& m, int device, int right) {
  // DeviceSideClaimed does not tell who holds a side, so m's own hold is ruled out first. If m has
  // the left side of device 3, its left is never reported here, while its right is when claimed.
  const bool own = m.sourceIndex == device && (m.sourceCode == kSourceDeviceStereo ||
                                               m.sourceCode == (right ? kSourceDeviceRight : kSourceDeviceLeft));
  return !own && DeviceSideClaimed(device, right);
}

}  // namespace

int (*RecordViewPopupMenu)(HMENU menu, HWND owner, int x, int y) = DefaultRecordMenu;
// Nonzero stops ScrollRecordViewToTrack from following a track; scrolling by keys, wheel or
// dragging still works.
int32_t RecordViewLocked = 0;

int RecordMeterWidth() { return ColumnWidth(); }
int RecordViewFirstColumn() { return RecordFirstMeterShown; }
void SetRecordViewColumnLimit(int columns) { MaxColumns = columns > 0 ? columns : 1 << 30; }

// Returns 0, or 2 when the window could not be created. The slots are reset even if the window
// already exists, so call it before any meter is armed.
int CreateRecordView() {
  for (int s = 0; s < kRecordMeterSlots; s++) {
    RecordMeterSlot& m = RecordMeters[s];
    m.wav = m.peak = nullptr;
    m.track = m.sourceCode = m.sourceIndex = -1;
    m.path[0] = m.setupPath[0] = 0;
    ActiveMeterSlots[s] = -1;
  }
  if (!Views.record) {
    Views.record = CreateWindowExA(WS_EX_TOPMOST, "KELVARION_RECORD", "Record", kStyle,
                                   0, 0, ColumnWidth() + 2 * FrameX(), TitleHeight() + MeterHeight() + 2 * FrameY(),
                                   Shell.mainWindow, nullptr, Shell.instance ? Shell.instance : GetModuleHandleA(nullptr),
                                   nullptr);
    if (!Views.record) return 2;
  }
  ViewDc = GetDC(Views.record);
  SetBkMode(ViewDc, TRANSPARENT);
  RecordFirstMeterShown = 0;
  return 0;
}

void DestroyRecordView() {
  if (!Views.record) return;
  // The context has to be released while its window still exists; the null ViewDc then makes
  // DrawRecordViewTitle return at once.
  if (ViewDc) ReleaseDC(Views.record, ViewDc);
  ViewDc = nullptr;
  DestroyWindow(Views.record);
  Views.record = nullptr;
}

HDC RecordViewDc() { return ViewDc; }

// With drawBar 0 it writes the text over the bar already there, as after a focus change, which
// alters the text colour.
void DrawRecordViewTitle(int drawBar) {
  if (!Views.record || !IsWindowVisible(Views.record) || !ViewDc) return;
  RECT r;
  GetClientRect(Views.record, &r);
  // Needs a full column's width beside the close box. At one column the client is exactly that
  // wide, so any close box width leaves the title out.
  if (r.right - SkinMetrics.closeWidth < ColumnWidth()) return;
  if (drawBar) DrawChildTitleBar(Views.record, ViewDc, true, false);
  SetBkMode(ViewDc, TRANSPARENT);
  SetTextColor(ViewDc, Shell.focusedView == Views.record ? SkinColours.titleText : SkinColours.secondaryTitleText);
  HGDIOBJ old = SelectObject(ViewDc, Shell.boldFont ? Shell.boldFont : GetStockObject(DEFAULT_GUI_FONT));
  RECT t = {SkinMetrics.titleTextLeft, 0, r.right, TitleHeight()};
  DrawTextA(ViewDc, "Record", -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  SelectObject(ViewDc, old);
}

void PaintRecordView(HDC dc) {
  DrawChildTitleBar(Views.record, dc, true, false);
  // The text goes through ViewDc rather than dc, and must follow the bar, which would cover it.
  DrawRecordViewTitle(0);
  const int n = ArmedMeterCount();
  // Disarming can leave the first column past the end: with 3 meters left and 3 as first shown, it
  // becomes 2, the last index. With no meters it is 0.
  if (RecordFirstMeterShown > n - 1) RecordFirstMeterShown = n > 0 ? n - 1 : 0;
  const int visible = VisibleColumns();
  for (int c = 0; c < visible && RecordFirstMeterShown + c < n; c++) PaintColumn(dc, c, ActiveMeterSlots[RecordFirstMeterShown + c]);
}

void RepaintRecordView() {
  if (Views.record && IsWindowVisible(Views.record)) InvalidateRect(Views.record, nullptr, FALSE);
}

// Expects the new meter to be in the armed count already.
void RecordViewMeterArmed() {
  if (!Views.record) return;
  const int n = ArmedMeterCount();
  if (n >= 2 && IsWindowVisible(Views.record)) {
    RECT w;
    GetWindowRect(Views.record, &w);
    const int shown = VisibleColumns();
    // Widens by one column while the right edge stays on the primary screen and the count is
    // within the limit; otherwise the view scrolls by one. At 60 pixels a column and a right edge
    // of 1900 on a 1920 screen, 1960 does not fit, so it scrolls.
    if (shown < n && w.right + ColumnWidth() <= GetSystemMetrics(SM_CXSCREEN) && n <= MaxColumns) SetColumns(shown + 1, false);
    else if (shown < n && RecordFirstMeterShown + shown < n) {
      RecordFirstMeterShown++;   // one column, whatever keys are held
    }
  }
  if (!IsWindowVisible(Views.record)) {
    // A hidden view comes up one column wide and without activation, so the keyboard focus stays
    // where it was.
    SetColumns(1, false);
    ShowWindow(Views.record, SW_SHOWNOACTIVATE);
    if (Views.recordRemote) ShowWindow(Views.recordRemote, SW_SHOWNOACTIVATE);
  }
  RepaintRecordView();
}

// Expects the meter to be out of the armed count already; hides the view and the remote window
// when none is left.
void RecordViewMeterDisarmed() {
  if (!Views.record) return;
  const int n = ArmedMeterCount();
  if (n == 0) {
    ShowWindow(Views.record, SW_HIDE);
    if (Views.recordRemote) ShowWindow(Views.recordRemote, SW_HIDE);
    RecordFirstMeterShown = 0;
    return;
  }
  // A scrolled view steps back one so that no gap opens at its right. An unscrolled one shrinks if
  // it has exactly one column too many: 4 columns for 3 meters become 3.
  if (RecordFirstMeterShown > 0) RecordFirstMeterShown--;
  else if (VisibleColumns() == n + 1) SetColumns(n, false);
  RepaintRecordView();
}

void ScrollRecordViewLeft() {
  if (RecordFirstMeterShown == 0) return;
  // Shift moves by a whole window of columns; the step may pass the start, hence the clamp to 0.
  RecordFirstMeterShown -= IsKeyDown(VK_SHIFT) ? VisibleColumns() : 1;
  if (RecordFirstMeterShown < 0) RecordFirstMeterShown = 0;
  RepaintRecordView();
}

void ScrollRecordViewRight() {
  const int n = ArmedMeterCount(), visible = VisibleColumns();
  if (RecordFirstMeterShown + visible >= n) return;
  RecordFirstMeterShown += IsKeyDown(VK_SHIFT) ? visible : 1;
  // Stops with the last meter in the rightmost column. The result is above 0, because the return
  // above has ruled out that all remaining meters fit.
  if (RecordFirstMeterShown > n - visible) RecordFirstMeterShown = n - visible;
  RepaintRecordView();
}

void ScrollRecordViewToTrack(int track) {
  if (RecordViewLocked || ArmedMeterCount() == 0) return;
  const int slot = FindMeterSlotOfTrack(track);
  if (slot < 0) return;
  // The search has no end test: it relies on a slot found for a track being listed in
  // ActiveMeterSlots.
  int column = 0;
  while (ActiveMeterSlots[column] != slot) column++;
  const int visible = VisibleColumns();
  // Scrolls just far enough: with 3 columns showing 0 to 2, meter 4 makes 2 the first, so it lands
  // at the right edge. A meter already in sight causes no repaint.
  if (column < RecordFirstMeterShown) RecordFirstMeterShown = column;
  else if (column >= RecordFirstMeterShown + visible) RecordFirstMeterShown = column - visible + 1;
  else return;
  RepaintRecordView();
}

void ToggleRecordViewLock() {
  RecordViewLocked = !RecordViewLocked;
  // Drawing the bar covers the title, so the text is written again after it.
  if (Views.record && ViewDc) DrawChildTitleBar(Views.record, ViewDc, true, false);
  DrawRecordViewTitle(0);
}

void CloseRecordView() {
  if (!EngineAtRest()) return;
  if (Views.record) ShowWindow(Views.record, SW_HIDE);
  // The template has to be captured before the disarming below empties the meters it is taken
  // from.
  if (IsKeyDown(VK_CONTROL)) CaptureRecordTemplate();
  // Outside SoundFile mode the first active meter is disarmed until none is left, so
  // DisarmRecordTrack must lower the count on each pass or the loop would not end.
  if (SoundFileRecordMode()) {
    DisarmRecordTrack(-2);
    ActivateView(Views.soundFile);
  } else {
    while (ArmedMeterCount() > 0) DisarmRecordTrack(RecordMeters[ActiveMeterSlots[0]].track);
    ActivateView(Views.multiTrack);
  }
}

// ---- Menus ------------------------------------------------------------------

void ShowMeterTrackMenu(int slot) {
  // Besides an engine at rest, an active record run also allows the change.
  if (!EngineAtRest() && !RecordButtons.runActive) return;
  HMENU menu = CreatePopupMenu();
  int item = 0;
  for (int row = 0; row < kMtRowCount; row++) {
    const int t = MtTrackOrder[row];
    if (t < 0 || t >= kInputTracks) continue;
    char text[64];
    if (MixerLabels[t][0]) snprintf(text, sizeof text, "[Track %02u] - %s", static_cast<unsigned>(t + 1), MixerLabels[t]);
    else snprintf(text, sizeof text, "[Track %02u]", static_cast<unsigned>(t + 1));
    UINT flags = MF_STRING;
    if (item > 0 && item % 32 == 0) flags |= MF_MENUBARBREAK;
    // The meter's own track is checked, and tracks armed elsewhere are greyed so that two meters
    // cannot be put on one track.
    if (t == RecordMeters[slot].track) flags |= MF_CHECKED;
    else if (TrackArmedForRecord(t)) flags |= MF_GRAYED;
    AppendMenuA(menu, flags, 1000 + t, text);
    item++;
  }
  const int id = RunMenu(menu);
  // The id carries the track itself, not its row, so the menu order does not matter here. A
  // cancelled menu gives 0 and falls outside the range.
  if (id >= 1000 && id < 1000 + kInputTracks && id - 1000 != RecordMeters[slot].track) MoveMeterToTrack(slot, id - 1000);
}

void ShowInputLevelMenu(int track) {
  // The SoundFile record has its own level entry, kSfMeterLevel, which is also the highest index
  // accepted.
  const int li = track == -2 ? kSfMeterLevel : track;
  if (li < 0 || li > kSfMeterLevel) return;
  HMENU menu = CreatePopupMenu();
  // Offers every second level from 0 to 400, 201 items in columns of 32. An odd current level
  // leaves none checked.
  for (int i = 0, item = 0; i <= 400; i += 2, item++) {
    char text[24];
    snprintf(text, sizeof text, "%s db", MixerLevelNames[i]);
    UINT flags = MF_STRING | (item > 0 && item % 32 == 0 ? MF_MENUBARBREAK : 0) | (RecordInputLevels[li] == i ? MF_CHECKED : 0);
    AppendMenuA(menu, flags, 10000 + i, text);
  }
  // FALSE selects by command id, not position; 320 is the same level that Reset Input Level sets.
  SetMenuDefaultItem(menu, 10000 + 320, FALSE);
  const int id = RunMenu(menu);
  if (id >= 10000 && id <= 10400 && id - 10000 != RecordInputLevels[li]) RecordInputLevels[li] = id - 10000;
}

void ShowMeterSourceMenu(int slot) {
  RecordMeterSlot& m = RecordMeters[slot];
  // Read once before the menu opens, so the items offered and the handling of the choice agree
  // even if the engine state changes meanwhile.
  const bool idle = EngineAtRest();
  HMENU menu = CreatePopupMenu();
  if (idle) {
    HMENU stereo = CreatePopupMenu(), mono = CreatePopupMenu(), channels = CreatePopupMenu();
    for (int d = 0; d < kWaveSlotCount; d++) {
      char text[96], name[64] = "- - -";
      const bool assigned = IsWaveSlotAssigned(1, d) != 0;
      if (assigned) snprintf(name, sizeof name, "%.31s", Prefs.waveInName[d]);
      // Each device covers two inputs: d = 2 shows as [05-06] and Dev 03.
      snprintf(text, sizeof text, "[%02u-%02u]  (Dev %02u) - %s", 2 * d + 1, 2 * d + 2, d + 1, name);
      const bool current = m.sourceCode == kSourceDeviceStereo && m.sourceIndex == d;
      // A stereo source needs both sides, so one side held by another meter is enough to grey it.
      const bool taken = ClaimedByOther(m, d, 0) || ClaimedByOther(m, d, 1);
      AppendMenuA(stereo, MF_STRING | (current ? MF_CHECKED | MF_GRAYED : 0) | (!assigned || taken ? MF_GRAYED : 0),
                  19100 + d, text);
      for (int side = 0; side < 2; side++) {
        const int32_t code = side ? kSourceDeviceRight : kSourceDeviceLeft;
        snprintf(text, sizeof text, "[%02u]  (Dev %02u%c) - %s", 2 * d + 1 + side, d + 1, side ? 'R' : 'L', name);
        const bool cur = m.sourceCode == code && m.sourceIndex == d;
        const bool claimed = ClaimedByOther(m, d, side);
        // Packs device and side into one number: the right side of device 3 is 7, id 19207, and
        // the choice is unpacked as 7 % 2 = 1 and 7 / 2 = 3.
        const int item = 2 * d + side;
        AppendMenuA(mono, MF_STRING | (item > 0 && item % 24 == 0 ? MF_MENUBARBREAK : 0) |
                              (cur ? MF_CHECKED | MF_GRAYED : 0) | (!assigned || claimed ? MF_GRAYED : 0),
                    19200 + item, text);
      }
    }
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(stereo), "Stereo Devices");
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(mono), "Mono Devices");
    // The SoundFile record is offered devices but no mixer channels.
    if (m.track != -2) {
      // These ids hold the strip position p, not the channel, so the choice goes back through
      // MixerStripOrder.
      for (int p = 0; p < kInputTracks; p++) {
        const int c = MixerStripOrder[p];
        if (c < 0 || c >= kInputTracks) continue;
        char text[64];
        if (MixerLabels[c][0]) snprintf(text, sizeof text, "[Chan %02u] - %s", static_cast<unsigned>(c + 1), MixerLabels[c]);
        else snprintf(text, sizeof text, "[Chan %02u]", static_cast<unsigned>(c + 1));
        const bool cur = IsChannelSource(m.sourceCode) && m.sourceIndex == c;
        AppendMenuA(channels, MF_STRING | (p > 0 && p % 32 == 0 ? MF_MENUBARBREAK : 0) | (cur ? MF_CHECKED : 0) |
                                  (!cur && ChannelClaimed(c) ? MF_GRAYED : 0),
                    19300 + p, text);
      }
      AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(channels), "Mixer Channels");
    } else {
      // Not attached to the main menu in this case, so RunMenu would not destroy it.
      DestroyMenu(channels);
    }
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  }
  const int li = m.track == -2 ? kSfMeterLevel : m.track;
  char text[48];
  snprintf(text, sizeof text, "Adjust Input Level\t%s db", MixerLevelNames[RecordInputLevels[li]]);
  AppendMenuA(menu, MF_STRING, 19002, text);
  AppendMenuA(menu, MF_STRING, 19004, "Reset Input Level");
  const int id = RunMenu(menu);
  // The two level commands come before the idle test because they are offered during a run too;
  // source changes need the engine at rest.
  if (id == 19004) RecordInputLevels[li] = 320;
  else if (id == 19002) ShowInputLevelMenu(m.track);
  else if (!idle) return;
  else if (id >= 19100 && id < 19100 + kWaveSlotCount) SetMeterSource(slot, kSourceDeviceStereo, id - 19100);
  else if (id >= 19200 && id < 19200 + 2 * kWaveSlotCount)
    SetMeterSource(slot, (id - 19200) % 2 ? kSourceDeviceRight : kSourceDeviceLeft, (id - 19200) / 2);
  else if (id >= 19300 && id < 19300 + kInputTracks)
    SetMeterSource(slot, kSourceChannelStereo, MixerStripOrder[id - 19300]);
}

// Sets *column to the ActiveMeterSlots index even when no zone is hit, which the drag start relies
// on; *zone is written just for a hit, in client coordinates. With first meter 1 and 60-pixel
// columns, x = 75 is index 2, 15 pixels into its column.
int RecordViewZoneAt(POINT p, RECT* zone, int* column) {
  const int c = p.y >= TitleHeight() ? ColumnAt(p.x) : -1;
  if (column) *column = c;
  if (c < 0) return kRecordViewNoZone;
  const int left = (c - RecordFirstMeterShown) * ColumnWidth(), top = TitleHeight();
  const int x = p.x - left, y = p.y - top;
  struct Z { const int* r; int zone; };
  for (const Z& z : {Z{kTrackZone, kRecordViewTrackZone}, Z{kInputZone, kRecordViewInputZone}, Z{kMeterZone, kRecordViewMeterZone}}) {
    if (!InZone(z.r, x, y)) continue;
    if (zone) *zone = {left + z.r[0], top + z.r[1], left + z.r[2], top + z.r[3]};
    return z.zone;
  }
  return kRecordViewNoZone;
}

void RecordViewMeterClick() {
  int column = -1;
  const int zone = RecordViewZoneAt(LastClickPoint, nullptr, &column);
  if (column < 0) return;
  const int slot = ActiveMeterSlots[column];
  if (zone == kRecordViewTrackZone) {
    if (!SoundFileRecordMode()) ShowMeterTrackMenu(slot);
  } else if (zone == kRecordViewInputZone) {
    ShowMeterSourceMenu(slot);
  } else if (zone == kRecordViewMeterZone) {
    // Takes the column as seen in the window, hence the subtraction, along with the meter slot.
    ShowClearPeaksMenu(column - RecordFirstMeterShown, slot);
  } else {
    Dragging = true;
    // The capture keeps mouse moves coming when the pointer leaves the window, so dragging past an
    // edge goes on scrolling.
    SetCapture(Views.record);
  }
}

void RecordViewTitleClick() {
  RECT r;
  GetClientRect(Views.record, &r);
  if (LastClickPoint.x >= r.right - SkinMetrics.closeWidth) CloseRecordView();
  else BeginCaptionDrag(Views.record);
}

void RecordViewTitleRightClick() {
  RECT r;
  GetClientRect(Views.record, &r);
  if (LastClickPoint.x >= r.right - SkinMetrics.closeWidth) ToggleRecordViewLock();
}

LRESULT CALLBACK RecordViewWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      // Views.record is not yet set while CreateWindowExA runs. BeginPaint and EndPaint are called
      // regardless, as they clear the update region that would otherwise bring WM_PAINT again.
      if (w == Views.record) PaintRecordView(dc);
      EndPaint(w, &ps);
      return 0;
    }
    // Claims the background as erased, which avoids flicker because painting covers the columns
    // with bitmaps.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
      LastClickPoint = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      SetFocus(w);
      if (LastClickPoint.y < TitleHeight()) RecordViewTitleClick();
      else RecordViewMeterClick();
      return 0;
    case WM_MOUSEMOVE:
      if (Dragging) {
        // The cast to short keeps the sign: under capture, x is negative left of the window and
        // must count as the left edge.
        const int x = static_cast<short>(LOWORD(lp));
        RECT r;
        GetClientRect(w, &r);
        if (x >= r.right - 12) ScrollRecordViewRight();
        else if (x <= 12) ScrollRecordViewLeft();
      }
      return 0;
    case WM_LBUTTONUP:
      if (Dragging) {
        Dragging = false;
        ReleaseCapture();
      }
      return 0;
    case WM_RBUTTONDOWN:
      LastClickPoint = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      if (LastClickPoint.y < TitleHeight()) RecordViewTitleRightClick();
      return 0;
    case WM_MOUSEWHEEL:
      if (static_cast<short>(HIWORD(wp)) > 0) ScrollRecordViewLeft();
      else ScrollRecordViewRight();
      return 0;
    case WM_KEYDOWN:
      switch (wp) {
        case VK_LEFT: ScrollRecordViewLeft(); return 0;
        case VK_RIGHT: ScrollRecordViewRight(); return 0;
        // Control wins over Shift when both are held.
        case VK_BACK: ReTakeMenu(IsKeyDown(VK_CONTROL) ? 2 : IsKeyDown(VK_SHIFT) ? 1 : 0); return 0;
        case VK_RETURN: case VK_SPACE: case 'Q':
          if (Views.recordRemote) return SendMessageA(Views.recordRemote, msg, wp, lp);
          return 0;
      }
      break;
    case WM_SETFOCUS:
      // Must be set before the title is drawn, which picks its colour by comparing focusedView
      // with this window.
      Shell.focusedView = w;
      RestoreTopMostPopups();
      DrawRecordViewTitle(0);
      return 0;
    case WM_KILLFOCUS:
      DrawRecordViewTitle(0);
      return 0;
    case WM_CLOSE:
      CloseRecordView();
      return 0;
    case WM_GETMINMAXINFO: {
      MINMAXINFO* mm = reinterpret_cast<MINMAXINFO*>(lp);
      const int h = TitleHeight() + MeterHeight() + 2 * FrameY();
      mm->ptMinTrackSize.x = ColumnWidth() + 2 * FrameX();
      // Equal minimum and maximum heights leave the width as the one size the user can change.
      mm->ptMinTrackSize.y = mm->ptMaxTrackSize.y = h;
      return 0;
    }
    case WM_SIZING: {
      RECT* r = reinterpret_cast<RECT*>(lp);
      const int n = ArmedMeterCount() > 0 ? ArmedMeterCount() : 1;
      // Rounds to the nearest whole column: at 60 pixels a column, a client width of 160 gives 190
      // / 60 = 3, and 140 gives 170 / 60 = 2.
      int columns = (r->right - r->left - 2 * FrameX() + ColumnWidth() / 2) / ColumnWidth();
      if (columns < 1) columns = 1;
      if (columns > n) columns = n;
      // Widening at the end of the list brings in meters from the left instead of empty columns;
      // columns is at most n, so the result is not negative.
      if (RecordFirstMeterShown + columns > n) RecordFirstMeterShown = n - columns;
      const int width = columns * ColumnWidth() + 2 * FrameX();
      // The edge opposite the dragged one stays in place; otherwise the window would creep while
      // it snaps.
      if (wp == WMSZ_RIGHT || wp == WMSZ_TOPRIGHT || wp == WMSZ_BOTTOMRIGHT) r->right = r->left + width;
      else r->left = r->right - width;
      r->bottom = r->top + TitleHeight() + MeterHeight() + 2 * FrameY();
      return TRUE;
    }
    case WM_EXITSIZEMOVE:
      // Sizing may have changed the first meter shown, so columns already on screen need a repaint
      // as well as the newly uncovered part.
      InvalidateRect(w, nullptr, FALSE);
      UpdateAllViews();
      return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}
