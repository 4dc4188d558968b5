// The Midi and Sync device setup popups on the setup popups' shared frame
// (see device_setup_popups.h).
#include "shell/device_setup_popups.h"
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/midi_devices.h"
#include "engine/mtc_smpte_devices.h"
#include "engine/sync_modes.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/setup_popup_frame.h"
#include "shell/shell_state.h"

namespace {

// Runs two device choice popups through one set of functions, each taking the DevicePopup it works
// on. Opening copies the preferences into that popup's work array, and the combo boxes and Reset
// change only this draft. OK stores the draft in the preferences between closing and reopening the
// devices, while Cancel, Escape and WM_CLOSE just close the popup.
constexpr int kComboId = 100;   // + row
constexpr int kPlateWidth = 494;
// Holds the longest row label of both popups ("Midi-Control Device Out") in
// the bold font; the combo boxes of every row start 4 pixels right of it.
constexpr int kLabelWidth = 200;
constexpr int kComboLeft = 4 + kLabelWidth + 4;
constexpr int kMidiClientRows = 114, kSyncClientRows = 210;   // below the title bar
// Measured from below the title bar, whose height DeviceSetupZonePoint adds.
const SetupZone kZones[3] = {{{322, 1, 381, 27}, "Reset"}, {{385, 1, 452, 27}, "Cancel"}, {{456, 1, 490, 27}, "OK"}};

struct DevicePopup {
  SetupFrame frame;
  bool sync;
  HWND combo[4];
  // Indexed by row, like combo; the Midi popup uses only the first two.
  DeviceChoice work[4];   // Midi: in, out; Sync: MTC in, MTC out, SMPTE in, SMPTE out
};
DevicePopup Midi = {{"KELVARION_MIDISETUP", MidiSetupWndProc}, false, {}, {}};
DevicePopup Sync = {{"KELVARION_SYNCSETUP", SyncSetupWndProc}, true, {}, {}};

int Rows(const DevicePopup& p) { return p.sync ? 4 : 2; }

// Client y of a row. The step from 72 to 136 sets the SMPTE pair apart from the MTC pair.
int RowY(const DevicePopup& p, int row) {
  static const int kMidi[2] = {40, 72}, kSync[4] = {40, 72, 136, 168};
  return ViewTitleBarHeight() + (p.sync ? kSync[row] : kMidi[row]);
}

// Returns either a literal or text itself, so the caller's buffer must outlive the label.
const char* RowLabel(const DevicePopup& p, int row, char* text, size_t size) {
  if (!p.sync) return row == 0 ? "Midi-Control Device In" : "Midi-Control Device Out";
  static const char* kFormats[4] = {"MTC Device In %02u ", "MTC Device Out %02u ", "SMPTE Device In %02u ",
                                    "SMPTE Device Out %02u "};
  std::snprintf(text, size, kFormats[row], 1u);
  return text;
}

void FillCombos(DevicePopup& p) {
  if (p.sync) {
    const int32_t ids[4] = {p.work[0].id, p.work[1].id, p.work[2].id, p.work[3].id};
    FillSyncDeviceCombos(p.combo, ids);
  } else {
    FillMidiDeviceCombos(p.combo[0], p.combo[1], p.work[0].id, p.work[1].id);
  }
}

void Load(DeviceChoice& c, int32_t id, const char* name) {
  c.id = id;
  lstrcpynA(c.name, name, sizeof c.name);
}
// name must have room for 32 bytes; a longer name is cut to 31 characters and its terminator.
void Store(const DeviceChoice& c, int32_t* id, char* name) {
  *id = c.id;
  lstrcpynA(name, c.name, 32);
}

void Title(const DevicePopup& p, char* title, size_t size) {
  if (p.sync) std::snprintf(title, size, "Sync Device Setup");
  else if (Working.midiControlTemplatePath[0])
    std::snprintf(title, size, "Midi Device Setup  [ %s ]", Working.midiControlTemplatePath);
  else std::snprintf(title, size, "Midi Device Setup");
}

void Paint(DevicePopup& p, HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  // One buffer per row, because labels points into them until the frame is painted.
  char title[300], text[4][48];
  Title(p, title, sizeof title);
  const char* labels[4];
  int ys[4];
  for (int row = 0; row < Rows(p); row++) {
    labels[row] = RowLabel(p, row, text[row], sizeof text[row]);
    ys[row] = RowY(p, row);
  }
  PaintSetupFrame(w, dc, title, kZones, 3, ys, labels, Rows(p), kLabelWidth);
  EndPaint(w, &ps);
}

void Close(DevicePopup& p) {
  CloseSetupFrame(p.frame);
  // With the handles null, a late WM_COMMAND for a row is ignored.
  for (HWND& c : p.combo) c = nullptr;
}

// Touches the draft only, so the preferences keep their devices until OK.
void Reset(DevicePopup& p) {
  for (int row = 0; row < Rows(p); row++) p.work[row].id = -1;   // names kept
  FillCombos(p);
}

// Item 0 stands for no device, and item n for device id n - 1: choosing item 3 stores id 2. No
// selection (CB_ERR, -1) also counts as no device.
void Choose(DevicePopup& p, int row) {
  const int sel = (int)SendMessageA(p.combo[row], CB_GETCURSEL, 0, 0);
  DeviceChoice& c = p.work[row];
  if (sel <= 0) {
    c.id = -1;
    c.name[0] = 0;
    return;
  }
  char text[256] = "";
  // CB_GETLBTEXT takes no buffer size, so the length is asked first. A text of 255 characters
  // still fits with its terminator; a longer one is not fetched and the name stays empty.
  if (SendMessageA(p.combo[row], CB_GETLBTEXTLEN, sel, 0) < (LRESULT)sizeof text)
    SendMessageA(p.combo[row], CB_GETLBTEXT, sel, (LPARAM)text);
  c.id = sel - 1;
  lstrcpynA(c.name, text, sizeof c.name);
}

void Ok(DevicePopup& p) {
  // A run started meanwhile (a chase trigger, say) keeps its devices: the
  // choice waits until it is over.
  if (SetupFrameRefused()) {
    MessageBeep(MB_OK);
    return;
  }
  if (p.sync) ApplySyncSetup();
  else ApplyMidiSetup();
  Close(p);
}

LRESULT SetupProc(DevicePopup& p, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_PAINT: Paint(p, w); return 0;
    case WM_LBUTTONDOWN:
      switch (ClickedSetupZone(w, lp, kZones, 3)) {
        case kSetupZoneReset: Reset(p); break;
        case kSetupZoneCancel: Close(p); break;
        case kSetupZoneOk: Ok(p); break;
        default: break;
      }
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_ESCAPE) Close(p);   // as Cancel
      return 0;
    case WM_COMMAND:
      if (HIWORD(wp) == CBN_SELCHANGE) {
        // The control id carries the row: 102 is row 2. Ids outside the popup's rows are dropped
        // by the next test.
        const int row = LOWORD(wp) - kComboId;
        if (row >= 0 && row < Rows(p) && p.combo[row]) Choose(p, row);
      }
      return 0;
    case WM_CLOSE: Close(p); return 0;
    default: return DefWindowProcA(w, m, wp, lp);
  }
}

// Reloads the draft from the preferences at each opening, so choices dropped by Cancel do not come
// back.
void Open(DevicePopup& p) {
  if (p.sync) {
    Load(p.work[0], Prefs.mtcInId, Prefs.mtcInName);
    Load(p.work[1], Prefs.mtcOutId, Prefs.mtcOutName);
    Load(p.work[2], Prefs.smpteInId, Prefs.smpteInName);
    Load(p.work[3], Prefs.smpteOutId, Prefs.smpteOutName);
  } else {
    Load(p.work[0], Prefs.midiControlInId, Prefs.midiControlInName);
    Load(p.work[1], Prefs.midiControlOutId, Prefs.midiControlOutName);
  }
  if (!OpenSetupFrame(p.frame, kPlateWidth, p.sync ? kSyncClientRows : kMidiClientRows)) return;
  RECT c;
  GetClientRect(p.frame.window, &c);
  // The width leaves 4 pixels at the right: a client width of 494 gives 494 - 4 - 208 = 282. For a
  // drop-down combo box the height of 200 includes the opened list.
  for (int row = 0; row < Rows(p); row++)
    p.combo[row] = MakeSetupChild(p.frame.window, "COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, kComboLeft,
                                  RowY(p, row), c.right - 4 - kComboLeft, 200, kComboId + row);
  FillCombos(p);
  ShowSetupFrame(p.frame);
  // Keys go to the window with the focus, so the frame needs it for Escape to reach SetupProc.
  SetFocus(p.frame.window);
}

HWND Window(const DevicePopup& p) { return p.frame.window; }

}  // namespace

void OpenMidiSetup() { Open(Midi); }
void OpenSyncSetup() { Open(Sync); }
void CloseMidiSetup() { Close(Midi); }
void CloseSyncSetup() { Close(Sync); }
HWND MidiSetupPopupWindow() { return Window(Midi); }
HWND SyncSetupPopupWindow() { return Window(Sync); }
LRESULT CALLBACK MidiSetupWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return SetupProc(Midi, w, m, wp, lp); }
LRESULT CALLBACK SyncSetupWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return SetupProc(Sync, w, m, wp, lp); }

// Stores whatever the draft holds, so the popup must have been opened before. The devices are
// closed while the preferences still name the old ones and opened again from the new ones.
void ApplyMidiSetup() {
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  CloseMidiDevices();
  Store(Midi.work[1], &Prefs.midiControlOutId, Prefs.midiControlOutName);
  Store(Midi.work[0], &Prefs.midiControlInId, Prefs.midiControlInName);
  OpenMidiDevices();
  // SetCursor returns null when there was no cursor before; the arrow then replaces the wait
  // cursor.
  SetCursor(previous ? previous : LoadCursorA(nullptr, IDC_ARROW));
}

void ApplySyncSetup() {
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  // Read before the switch to mode 0, so that the same mode can be set again once the devices are
  // initialised with the new choice.
  const int mode = SyncMode;
  SetSyncMode(0);
  ReleaseSyncDevices();
  Store(Sync.work[1], &Prefs.mtcOutId, Prefs.mtcOutName);
  Store(Sync.work[0], &Prefs.mtcInId, Prefs.mtcInName);
  Store(Sync.work[3], &Prefs.smpteOutId, Prefs.smpteOutName);
  Store(Sync.work[2], &Prefs.smpteInId, Prefs.smpteInName);
  InitSyncDevices();
  SetSyncMode(mode);
  SetCursor(previous ? previous : LoadCursorA(nullptr, IDC_ARROW));
}

HWND DeviceSetupCombo(HWND popup, int row) {
  // The test of popup keeps a null argument from matching a popup whose own window handle is null.
  for (const DevicePopup* p : {&Midi, &Sync})
    if (popup && popup == p->frame.window && row >= 0 && row < Rows(*p)) return p->combo[row];
  return nullptr;
}

// Centre of a zone in client coordinates; a zone outside 0 to 2 gives that of zone 0. Zone 2 gives
// x (456 + 490) / 2 = 473 and y 14 plus the title bar height.
POINT DeviceSetupZonePoint(HWND, int zone) {
  const RECT& r = kZones[zone < 0 || zone > 2 ? 0 : zone].rect;
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2 + ViewTitleBarHeight()};
}
