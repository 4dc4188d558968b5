// Record Setup: the modal popup in which the record rate, bits and packing
// and the record file names (the base name and each meter's file) are
// chosen. The values are edited as working copies and applied only by OK
// or Enter; Cancel, Escape and closing drop them.
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "engine/build_mix_setup_window.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/record_files.h"
#include "engine/record_meters.h"
#include "mixer/mixer_labels.h"
#include "session/session_format.h"
#include "shell/file_dialogs.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"

namespace {

// Runs a modal popup that edits working copies of the record settings. OpenRecordSetup copies the
// live values in, disables the views and stays in a message loop until Close sets the closed flag;
// ApplyRecordSetup copies the working values back. The layout hangs on SettingsY and FileRowY,
// which shift with the skin's heights and with SoundFile mode. RecordSetupZones lists the fields
// for painting, while the click handlers repeat the same rectangles as numbers, so a moved field
// has to be changed in both places.
constexpr char kClassName[] = "KELVARION_RECORDSETUP";
constexpr int kSkinButtonBar = SkinIndex("Audio_BMS_Btn_Bar_Y");
constexpr int kSkinSettingsRow = SkinIndex("Audio_BMS_BkPlate_01");
constexpr int kSkinFileRow = SkinIndex("Audio_BMS_BkPlate_02");
constexpr int kWidth = 494, kRowHeight = 38, kBottomMargin = 10;

// State of the one popup. A non-null window means it is open, closed ends the message loop,
// cancelled becomes the result, and page is the index of the first armed meter shown: 0, 4, 8 or
// 12.
struct RecordSetupState {
  HWND window;
  int closed, cancelled, page;
} Setup;

int TitleHeight() { return ViewTitleBarHeight(); }
// Falls back to 30 when the skin gives no height; everything below the bar moves with this value.
int BarHeight() { return Skin(kSkinButtonBar).height > 0 ? Skin(kSkinButtonBar).height : 30; }
int SettingsY() { return TitleHeight() + BarHeight(); }
// y of file row r: -1 the base row, else meter row 0-3 (SoundFile mode: one).
int FileRowY(int r) {
  // SoundFile mode has no base row, so its single meter row takes that place whatever r is.
  // Otherwise meter rows 0 to 3 start 100, 140, 180 and 220 below SettingsY.
  if (SoundFileRecordMode()) return SettingsY() + 40;
  return SettingsY() + (r < 0 ? 40 : 100 + 40 * r);
}
// Meter row 3 starts at 220 and is 38 high, so it ends at 258, inside the 260. The SoundFile row
// ends at 78, inside the 80.
int WindowHeight() { return SettingsY() + (SoundFileRecordMode() ? 80 : 260) + kBottomMargin; }

// Takes a rectangle relative to its row or bar and shifts it down by y into client coordinates.
RECT Zone(int l, int t, int r, int b, int y) { return {l, y + t, r, y + b}; }
bool In(const RECT& r) { return HitTestLastClick(&r, 0, 0) != 0; }

// A skin bitmap drawn once at (x, y), at most h high; a narrower bitmap
// leaves the background beside it (repeating it would repeat its buttons).
void Put(HDC dc, int index, int x, int y, int h) {
  const SkinBitmap& b = Skin(index);
  if (!b.handle) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, b.handle);
  BitBlt(dc, x, y, b.width < kWidth ? b.width : kWidth, h < b.height ? h : b.height, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

// A left-aligned text keeps a pixel of the plate before it; a centred one
// is drawn whole even where it is a pixel wider than its field (the plate's
// rim takes that).
void Field(HDC dc, RECT r, const char* text, UINT format) {
  HBRUSH dark = CreateSolidBrush(RGB(8, 10, 12));
  FillRect(dc, &r, dark);
  // A brush is created for each field on each paint, so it must be deleted here or GDI handles
  // would run out.
  DeleteObject(dark);
  if (format & DT_CENTER) format |= DT_NOCLIP;
  else InflateRect(&r, -1, 0);
  DrawTextA(dc, text, -1, &r, format | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The slot shown in meter row r of the current page, -1 none.
int SlotOfRow(int r) {
  if (SoundFileRecordMode()) return r == 0 ? 0 : -1;
  // Page 4 and row 2 give index 6 of the armed list; with six armed meters that is past the end
  // and the row shows as not active.
  const int i = Setup.page + r;
  return i < ArmedMeterCount() ? ActiveMeterSlots[i] : -1;
}

void Add(RecordSetupZone* out, int capacity, int* n, RECT r, const char* text, UINT format, int button) {
  // A full list drops further zones silently, so the returned count never exceeds capacity.
  if (*n >= capacity) return;
  RecordSetupZone& z = out[(*n)++];
  z.rect = r;
  // Cuts text that is too long for the zone and still ends it with a null.
  lstrcpynA(z.text, text, sizeof z.text);
  z.format = format;
  z.button = button;
}

void Paint(HDC dc) {
  RECT all = {0, 0, kWidth, WindowHeight()};
  // The fallback is a stock brush, which needs no deletion.
  FillRect(dc, &all, SkinBrushes.popupBackground ? SkinBrushes.popupBackground : static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, Shell.boldFont ? Shell.boldFont : GetStockObject(DEFAULT_GUI_FONT));
  SetTextColor(dc, RGB(255, 255, 255));
  RECT title = {SkinMetrics.titleTextLeft, 0, kWidth, TitleHeight()};
  DrawTextA(dc, SoundFileRecordMode() ? "SF Record Setup" : "MT Record Setup", -1, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  Put(dc, kSkinButtonBar, 0, TitleHeight(), BarHeight());
  // The font returned here is ignored on purpose: oldFont already holds the DC's own font, and
  // that is the one put back at the end.
  SelectObject(dc, RecordSetupFieldFont());
  Put(dc, kSkinSettingsRow, 0, SettingsY(), kRowHeight);
  const bool sf = SoundFileRecordMode();
  for (int r = sf ? 0 : -1; r < (sf ? 1 : 4); r++) Put(dc, kSkinFileRow, 0, FileRowY(r), kRowHeight);
  SetTextColor(dc, SkinColours.recordReadoutText);
  RecordSetupZone zones[32];
  // At most 22 zones arise: 4 buttons, 3 settings fields and 3 fields in each of 5 rows, so 32 is
  // enough.
  const int n = RecordSetupZones(zones, 32);
  // Button zones carry no text and are skipped, because the bar bitmap already shows them.
  for (int i = 0; i < n; i++)
    if (!zones[i].button) Field(dc, zones[i].rect, zones[i].text, zones[i].format);
  SelectObject(dc, oldFont);
}

void Redraw() {
  if (Setup.window) InvalidateRect(Setup.window, nullptr, FALSE);
}

// Shows the menu just right of the cursor and returns the chosen id. The menu is destroyed here,
// so a caller must not use it afterwards.
UINT RunMenu(HMENU menu) {
  POINT p = {0, 0};
  GetCursorPos(&p);
  const UINT id = static_cast<UINT>(RecordViewPopupMenu(menu, Setup.window, p.x + 8, p.y));
  DestroyMenu(menu);
  return id;
}

// Only sets flags. The window stays alive until the loop in OpenRecordSetup has returned and
// CloseRecordSetup destroys it.
void Close(int cancelled) {
  Setup.cancelled = cancelled;
  Setup.closed = 1;
}

// Makes the working path of slot differ from every other meter's with "_a".
void MakeUniqueAmongMeters(int slot) {
  char* path = RecordMeters[slot].setupPath;
  // Each round compares with the other armed meters, ignoring case, and lengthens the name on a
  // clash: take.wav becomes take_a.wav, then take_a_a.wav. The new name is checked again in the
  // next round, and the bound keeps the loop finite.
  for (int guard = 0; guard < kRecordMeterSlots; guard++) {
    bool taken = false;
    for (int i = 0; i < ArmedMeterCount(); i++) {
      const int s = ActiveMeterSlots[i];
      if (s != slot && lstrcmpiA(RecordMeters[s].setupPath, path) == 0) taken = true;
    }
    if (!taken) return;
    // Stem and extension are copied out first, because the join writes into the very buffer they
    // come from.
    char stem[MAX_PATH], ext[MAX_PATH];
    const size_t e = RecordPathExtensionAt(path);
    strcpy(ext, path + e);
    memcpy(stem, path, e);
    stem[e] = 0;
    if (JoinRecordPath(path, stem, "_a", ext)) return;
  }
}

}  // namespace

HWND RecordSetupPopupWindow() { return Setup.window; }

HGDIOBJ RecordSetupFieldFont() { return Shell.smallFont ? Shell.smallFont : GetStockObject(DEFAULT_GUI_FONT); }

// Fills out in a fixed order, bar buttons, settings fields, then file rows from top to bottom, and
// returns the number of zones stored.
int RecordSetupZones(RecordSetupZone* out, int capacity) {
  int n = 0;
  const int bar = TitleHeight();
  // The same four rectangles as in RecordSetupTopClick: page back, page forward, cancel and OK.
  for (const RECT& b : {RECT{1, 1, 29, 27}, RECT{33, 1, 61, 27}, RECT{385, 1, 452, 27}, RECT{456, 1, 490, 27}})
    Add(out, capacity, &n, Zone(b.left, b.top, b.right, b.bottom, bar), "", 0, 1);
  const int sy = SettingsY();
  char text[MAX_PATH + 16];
  snprintf(text, sizeof text, "%u ", RecordSetupWorking.rate);
  Add(out, capacity, &n, Zone(63, 10, 149, 28, sy), text, DT_CENTER, 0);
  // Only depths above 16 show a packing mark: 24 bits with packing 3 reads "24 (U)", with another
  // packing "24 (P)", while 16 stays "16".
  snprintf(text, sizeof text, "%d%s", RecordSetupWorking.bits,
           RecordSetupWorking.bits > 16 ? (RecordSetupWorking.packing == 3 ? " (U)" : " (P)") : "");
  Add(out, capacity, &n, Zone(230, 10, 316, 28, sy), text, DT_CENTER, 0);
  Add(out, capacity, &n, Zone(400, 10, 486, 28, sy), "- - -", DT_CENTER, 0);
  const bool sf = SoundFileRecordMode();
  for (int r = sf ? 0 : -1; r < (sf ? 1 : 4); r++) {
    const int y = FileRowY(r);
    const int slot = r < 0 ? -1 : SlotOfRow(r);
    // The number is the position in the armed list, not the slot: row 0 on page 4 reads "Mtr 05".
    if (r < 0) strcpy(text, "Base");
    else snprintf(text, sizeof text, "Mtr %02d", sf ? 1 : Setup.page + r + 1);
    Add(out, capacity, &n, Zone(2, 10, 60, 28, y), text, DT_LEFT, 0);
    const char* file = r < 0 ? RecordSetupWorking.baseName : slot >= 0 ? RecordMeters[slot].setupPath : "<Not Active>";
    // A path too wide for the field is shortened in its middle when drawn, so the file name tends
    // to stay readable.
    Add(out, capacity, &n, Zone(72, 10, 426, 28, y), file, DT_LEFT | DT_PATH_ELLIPSIS, 0);
    const char* mode = "- - -";
    if (slot >= 0) mode = IsMonoSource(RecordMeters[slot].sourceCode) ? "Mono" : "Stereo";
    // Overrides the line above: a slot with a negative source code shows dashes, like the base row
    // and inactive rows.
    if (slot >= 0 && RecordMeters[slot].sourceCode < 0) mode = "- - -";
    Add(out, capacity, &n, Zone(442, 10, 486, 28, y), mode, DT_CENTER, 0);
  }
  return n;
}

// Asks for a file name and stores it as a working value. A negative slot edits the base name, from
// which the armed meters' paths are then rebuilt; any other slot changes that meter alone.
void ChooseRecordFile(int slot) {
  char start[MAX_PATH];
  const char* from = slot < 0 ? RecordSetupWorking.baseName : RecordMeters[slot].setupPath;
  // Joining with two empty parts serves as a checked copy; if it fails, the dialog starts without
  // a name.
  if (JoinRecordPath(start, from, "", "")) start[0] = 0;
  char folder[MAX_PATH];
  strcpy(folder, start);
  char* slash = strrchr(folder, '\\');
  if (slash) slash[1] = 0;
  else folder[0] = 0;
  // folder is a copy of start, so an offset found in one is valid in the other.
  const char* name = slash ? start + (slash - folder) + 1 : start;
  if (slot < 0) snprintf(DialogTitleText, sizeof DialogTitleText, "Select Record Base File");
  else snprintf(DialogTitleText, sizeof DialogTitleText, "Select Record Meter %02d File", slot + 1);
  if (!SaveFileDialog(name, folder, kDialogFilterList, 2, ".wav", false, Setup.window, true, -1, -1)) return;
  char chosen[MAX_PATH];
  if (JoinRecordPath(chosen, DialogSaveFileName, "", "")) return;
  if (slot < 0) {
    // The base is kept without its extension, since it is the stem from which the track paths are
    // built.
    chosen[RecordPathExtensionAt(chosen)] = 0;
    strcpy(RecordSetupWorking.baseName, chosen);
    int last = -1;
    for (int i = 0; i < ArmedMeterCount(); i++) {
      const int s = ActiveMeterSlots[i];
      const int t = RecordMeters[s].track;
      // A track beyond the label table gets an empty label, so the table is not read out of range.
      const char* label = t >= 0 && t < kMixerLabelCount ? MixerLabels[t] : "";
      if (t >= 0 && BuildTrackRecordPath(chosen, label, t, RecordMeters[s].setupPath) == 0) last = s;
    }
    if (last >= 0) {
      MakeUniqueAmongMeters(last);
      ReadRecordFileFormat(last, 1);
    }
  } else {
    strcpy(RecordMeters[slot].setupPath, chosen);
    MakeUniqueAmongMeters(slot);
    if (SoundFileRecordMode()) {
      ReadRecordFileFormat(slot, 1);
      strcpy(SoundFileRecordName, RecordMeters[slot].setupPath);
    }
  }
  Redraw();
}

// The settings are chosen before recording: while a run holds the devices
// the writer has the record files open and the engine runs at the session's
// rate and bits, so nothing is applied (the popup does not open then).
int ApplyRecordSetup() {
  if (!EngineAtRest()) return 1;
  // Comes before the copying below, while the meters still hold the paths their files were opened
  // with.
  CloseRecordFiles();
  strcpy(RecordFileBaseName, RecordSetupWorking.baseName);
  // Covers the same armed list that OpenRecordSetup used to fill setupPath, so each path copied
  // here was set for this opening.
  for (int i = 0; i < ArmedMeterCount(); i++) {
    RecordMeterSlot& m = RecordMeters[ActiveMeterSlots[i]];
    strcpy(m.path, m.setupPath);
  }
  RecordPacking = RecordSetupWorking.packing;
  // SoundFile mode has its own rate and bits, so applying there leaves the session's format alone.
  if (SoundFileRecordMode()) {
    SoundFileRecordRate = RecordSetupWorking.rate;
    SoundFileRecordBits = RecordSetupWorking.bits;
  } else {
    SetSessionBits(RecordSetupWorking.bits, 0);
    SetSessionSampleRate(RecordSetupWorking.rate, 1, 0);
  }
  RepaintRecordView();
  RecordTransport.retakeAvailable = 0;
  return 0;
}

void RecordSetupTopClick() {
  const int y = TitleHeight();
  // The popup has no caption of its own, so a press in the drawn title strip moves it.
  if (LastClickPoint.y < y) {
    BeginCaptionDrag(Setup.window);
  } else if (In(Zone(1, 1, 29, 27, y))) {
    // Pages go in steps of four and wrap round: back from 0 leads to 12, forward from 12 to 0.
    // SoundFile mode has a single row and does not page.
    if (!SoundFileRecordMode()) { Setup.page = Setup.page == 0 ? 12 : Setup.page - 4; Redraw(); }
  } else if (In(Zone(33, 1, 61, 27, y))) {
    if (!SoundFileRecordMode()) { Setup.page = Setup.page == 12 ? 0 : Setup.page + 4; Redraw(); }
  } else if (In(Zone(385, 1, 452, 27, y))) {
    Close(1);
  } else if (In(Zone(456, 1, 490, 27, y))) {
    ApplyRecordSetup();
    Close(0);
  }
}

void RecordSetupFieldClick() {
  const int sy = SettingsY();
  if (In(Zone(63, 10, 149, 28, sy))) {
    RecordSetupWorking.rate = ChooseSetupRate(RecordSetupWorking.rate, Setup.window, RunMenu);
    // Runs after every visit to the menu, even if the rate stayed the same, so the working names
    // are always worked out again before the redraw.
    RenameAllRecordFiles(1);
    Redraw();
    return;
  }
  if (In(Zone(230, 10, 316, 28, sy))) {
    ChooseSetupBits(&RecordSetupWorking.bits, &RecordSetupWorking.packing, true, RunMenu);
    RenameAllRecordFiles(1);
    Redraw();
    return;
  }
  const bool sf = SoundFileRecordMode();
  for (int r = sf ? 0 : -1; r < (sf ? 1 : 4); r++) {
    // Only the file name field of a row reacts; its label and its mode field do nothing.
    if (!In(Zone(72, 10, 426, 28, FileRowY(r)))) continue;
    if (r < 0) ChooseRecordFile(-1);
    else if (SlotOfRow(r) >= 0) ChooseRecordFile(SlotOfRow(r));
    return;
  }
}

LRESULT CALLBACK RecordSetupWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      Paint(dc);
      EndPaint(w, &ps);
      return 0;
    }
    // Reports the background as erased, because Paint fills the whole client area; a separate
    // erase would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_KEYDOWN:
      if (wp == VK_RETURN) { ApplyRecordSetup(); Close(0); return 0; }
      if (wp == VK_ESCAPE) { Close(1); return 0; }
      break;
    case WM_CLOSE: Close(1); return 0;
    case WM_LBUTTONDOWN:
      // Stored before either click handler runs, since both work from LastClickPoint and receive
      // no coordinates. The casts keep negative values negative.
      LastClickPoint = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      SetFocus(w);
      // Splits the client at the settings row: title and button bar go to one handler, the rows
      // below to the other.
      if (LastClickPoint.y < SettingsY()) RecordSetupTopClick();
      else RecordSetupFieldClick();
      return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

void CloseRecordSetup() {
  // The views are enabled before the popup is destroyed, so Windows finds an enabled window of
  // this program to activate.
  EnableAllViews();
  if (Setup.window) DestroyWindow(Setup.window);
  Setup.window = nullptr;
  // A class cannot be unregistered while a window of it exists, so this follows DestroyWindow.
  UnregisterClassA(kClassName, Shell.instance ? Shell.instance : GetModuleHandleA(nullptr));
  ActivateView(SoundFileRecordMode() ? Views.soundFile : Views.multiTrack);
}

// Returns 0 only after OK or Enter. The value 1 covers a cancel as well as a popup that did not
// open because one is already open, the engine is not at rest or the window could not be created.
int OpenRecordSetup() {
  if (Setup.window || !EngineAtRest()) return 1;
  strcpy(RecordSetupWorking.baseName, RecordFileBaseName);
  for (int i = 0; i < ArmedMeterCount(); i++) {
    RecordMeterSlot& m = RecordMeters[ActiveMeterSlots[i]];
    strcpy(m.setupPath, m.path);
  }
  RecordSetupWorking.packing = RecordPacking;
  if (SoundFileRecordMode()) {
    RecordSetupWorking.rate = SoundFileRecordRate;
    RecordSetupWorking.bits = SoundFileRecordBits;
  } else {
    RecordSetupWorking.rate = SessionSampleRate;
    RecordSetupWorking.bits = Working.sessionBits;
  }
  Setup.page = 0;
  Setup.closed = 0;
  // Starts as cancelled, so a loop that ends without a call to Close does not count as OK.
  Setup.cancelled = 1;
  WNDCLASSA wc = {};
  wc.style = CS_BYTEALIGNCLIENT | CS_CLASSDC;
  wc.lpfnWndProc = RecordSetupWndProc;
  wc.hInstance = Shell.instance ? Shell.instance : GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // No class brush: unregistering the class at the close would delete it, and
  // the skin's brush is shared (the window paints its whole client itself).
  wc.hbrBackground = nullptr;
  wc.lpszClassName = kClassName;
  RegisterClassA(&wc);
  // Adds the dialog frame on both sides so the client area keeps the size the layout expects; a
  // frame of 3 pixels makes the width 494 + 6 = 500.
  const int height = WindowHeight() + 2 * GetSystemMetrics(SM_CYDLGFRAME);
  const int width = kWidth + 2 * GetSystemMetrics(SM_CXDLGFRAME);
  Setup.window = CreateWindowExA(WS_EX_TOPMOST, kClassName, "", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_DLGFRAME,
                                 (GetSystemMetrics(SM_CXSCREEN) - width) / 2, 50, width, height, Shell.mainWindow,
                                 nullptr, wc.hInstance, nullptr);
  if (!Setup.window) {
    // The views are not disabled yet at this point, so the class is all there is to undo.
    UnregisterClassA(kClassName, wc.hInstance);
    return 1;
  }
  // The window is still hidden here, so the move from its first position is not seen.
  MovePopupNearCursor(Setup.window, 20, 20);
  DisableAllViews();
  const bool modal = EnterModalState();
  ShowWindow(Setup.window, SW_SHOW);
  SetForegroundWindow(Setup.window);
  SetFocus(Setup.window);
  // Blocks until the popup is done. The loop gets the address of the closed flag, which Close sets
  // from the window procedure.
  RunSetupPopupLoop(Setup.window, &Setup.closed, [] { Close(1); });
  // Gets back the value EnterModalState returned, so the two calls must stay paired.
  LeaveModalState(modal);
  CloseRecordSetup();
  UpdateAllViews();
  // Still holds the user's choice, because CloseRecordSetup clears the window handle but not this
  // flag.
  return Setup.cancelled;
}
