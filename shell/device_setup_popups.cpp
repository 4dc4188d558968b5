// The Midi and Sync device setup popups (see device_setup_popups.h).
#include "shell/device_setup_popups.h"
#include <cstdio>
#include <cstring>
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/midi_devices.h"
#include "engine/mtc_smpte_devices.h"
#include "engine/sync_modes.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"

namespace {

constexpr int kComboId = 100;
constexpr int kPlateWidth = 494;
const RECT kZones[3] = {{322, 1, 381, 27}, {385, 1, 452, 27}, {456, 1, 490, 27}};

struct SetupPopup {
  bool sync;
  HWND window;
  HWND combo[4];
  DeviceChoice work[4];
  bool ready;   // combos made and filled
  bool done;
};
SetupPopup Popup = {};

int Rows() { return Popup.sync ? 4 : 2; }
int TitleHeight() { return ViewTitleBarHeight(); }
int RowY(int row) {
  static const int kMidi[2] = {40, 72}, kSync[4] = {40, 72, 136, 168};
  return TitleHeight() + (Popup.sync ? kSync[row] : kMidi[row]);
}

const char* RowLabel(int row, char* text, size_t size) {
  if (!Popup.sync) return row == 0 ? "Midi-Control Device In" : "Midi-Control Device Out";
  static const char* kFormats[4] = {"MTC Device In %02u ", "MTC Device Out %02u ", "SMPTE Device In %02u ",
                                    "SMPTE Device Out %02u "};
  std::snprintf(text, size, kFormats[row], 1u);
  return text;
}

void FillCombos() {
  if (Popup.sync) {
    const int32_t ids[4] = {Popup.work[0].id, Popup.work[1].id, Popup.work[2].id, Popup.work[3].id};
    FillSyncDeviceCombos(Popup.combo, ids);
  } else {
    FillMidiDeviceCombos(Popup.combo[0], Popup.combo[1], Popup.work[0].id, Popup.work[1].id);
  }
}

void Load(DeviceChoice& c, int32_t id, const char* name) {
  c.id = id;
  lstrcpynA(c.name, name, sizeof c.name);
}
void Store(const DeviceChoice& c, int32_t* id, char* name) {
  *id = c.id;
  lstrcpynA(name, c.name, 32);
}

void Paint(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  RECT client;
  GetClientRect(w, &client);
  FillRect(dc, &client, (HBRUSH)GetStockObject(GRAY_BRUSH));
  char title[300];
  GetWindowTextA(w, title, sizeof title);
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 4, 2, title, lstrlenA(title));
  static const char* kZoneText[3] = {"Reset", "Cancel", "OK"};
  for (int z = 0; z < 3; z++) {
    RECT r = kZones[z];
    OffsetRect(&r, 0, TitleHeight());
    FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
    DrawTextA(dc, kZoneText[z], -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  for (int row = 0; row < Rows(); row++) {
    char text[48];
    const char* label = RowLabel(row, text, sizeof text);
    TextOutA(dc, 4, RowY(row) + 3, label, lstrlenA(label));
  }
  EndPaint(w, &ps);
}

int ZoneAt(int x, int y) {
  POINT p = {x, y - TitleHeight()};
  for (int z = 0; z < 3; z++)
    if (PtInRect(&kZones[z], p)) return z;
  return -1;
}

void Reset() {
  for (int row = 0; row < Rows(); row++) Popup.work[row].id = -1;   // names kept
  FillCombos();
}

void Close() {
  Popup.done = true;
  if (Popup.window) DestroyWindow(Popup.window);
}

LRESULT SetupProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_PAINT: Paint(w); return 0;
    case WM_LBUTTONDOWN: {
      switch (ZoneAt((short)LOWORD(lp), (short)HIWORD(lp))) {
        case kSetupZoneReset: Reset(); break;
        case kSetupZoneCancel: Close(); break;
        case kSetupZoneOk:
          if (Popup.sync) ApplySyncSetup();
          else ApplyMidiSetup();
          Close();
          break;
        default: break;
      }
      return 0;
    }
    case WM_COMMAND:
      if (HIWORD(wp) == CBN_SELCHANGE) {
        int row = LOWORD(wp) - kComboId;
        if (row < 0 || row >= Rows()) return 0;
        int sel = (int)SendMessageA(Popup.combo[row], CB_GETCURSEL, 0, 0);
        DeviceChoice& c = Popup.work[row];
        if (sel <= 0) {
          c.id = -1;
          c.name[0] = 0;
        } else {
          char text[256] = "";
          if (SendMessageA(Popup.combo[row], CB_GETLBTEXTLEN, sel, 0) < (LRESULT)sizeof text)
            SendMessageA(Popup.combo[row], CB_GETLBTEXT, sel, (LPARAM)text);
          c.id = sel - 1;
          lstrcpynA(c.name, text, sizeof c.name);
        }
      }
      return 0;
    case WM_CLOSE: Close(); return 0;
    case WM_DESTROY:
      Popup.ready = false;
      Popup.window = nullptr;
      for (HWND& c : Popup.combo) c = nullptr;
      return 0;
    default: return DefWindowProcA(w, m, wp, lp);
  }
}

void RunPopup(bool sync) {
  if (Popup.window || EngineRuns()) return;
  Popup = {};
  Popup.sync = sync;
  const char* cls = sync ? "KELVARION_SYNCSETUP" : "KELVARION_MIDISETUP";
  WNDCLASSA wc = {};
  wc.lpfnWndProc = sync ? SyncSetupWndProc : MidiSetupWndProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = cls;
  RegisterClassA(&wc);
  char title[300];
  if (sync) {
    Load(Popup.work[0], Prefs.mtcInId, Prefs.mtcInName);
    Load(Popup.work[1], Prefs.mtcOutId, Prefs.mtcOutName);
    Load(Popup.work[2], Prefs.smpteInId, Prefs.smpteInName);
    Load(Popup.work[3], Prefs.smpteOutId, Prefs.smpteOutName);
    std::snprintf(title, sizeof title, "Sync Device Setup");
  } else {
    Load(Popup.work[0], Prefs.midiControlInId, Prefs.midiControlInName);
    Load(Popup.work[1], Prefs.midiControlOutId, Prefs.midiControlOutName);
    if (Working.midiControlTemplatePath[0])
      std::snprintf(title, sizeof title, "Midi Device Setup  [ %s ]", Working.midiControlTemplatePath);
    else
      std::snprintf(title, sizeof title, "Midi Device Setup");
  }
  const int height = TitleHeight() + (sync ? 210 : 114);
  RECT r = {0, 0, kPlateWidth, height};
  AdjustWindowRectEx(&r, WS_POPUP | WS_BORDER, FALSE, 0);
  POINT at = {0, 0};
  GetCursorPos(&at);
  Popup.window = CreateWindowExA(WS_EX_TOPMOST, cls, title, WS_POPUP | WS_BORDER | WS_VISIBLE, at.x, at.y,
                                 r.right - r.left, r.bottom - r.top, Shell.mainWindow, nullptr, wc.hInstance, nullptr);
  if (!Popup.window) {
    UnregisterClassA(cls, wc.hInstance);
    return;
  }
  char text[48];
  for (int row = 0; row < Rows(); row++) {
    HDC dc = GetDC(Popup.window);
    SIZE s = {0, 0};
    const char* label = RowLabel(row, text, sizeof text);
    GetTextExtentPoint32A(dc, label, lstrlenA(label), &s);
    ReleaseDC(Popup.window, dc);
    const int left = 4 + s.cx + 4;
    Popup.combo[row] = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, left,
                                       RowY(row), kPlateWidth - 4 - left, 200, Popup.window,
                                       (HMENU)(INT_PTR)(kComboId + row), wc.hInstance, nullptr);
  }
  FillCombos();
  Popup.ready = true;
  HWND owner = Shell.mainWindow;
  if (owner) EnableWindow(owner, FALSE);
  MSG msg;
  while (!Popup.done && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (owner) EnableWindow(owner, TRUE);
  if (Popup.window) DestroyWindow(Popup.window);
  UnregisterClassA(cls, wc.hInstance);
  if (owner) SetForegroundWindow(owner);
}

}  // namespace

void OpenMidiSetup() { RunPopup(false); }
void OpenSyncSetup() { RunPopup(true); }
HWND MidiSetupPopupWindow() { return Popup.ready && !Popup.sync ? Popup.window : nullptr; }
HWND SyncSetupPopupWindow() { return Popup.ready && Popup.sync ? Popup.window : nullptr; }
LRESULT CALLBACK MidiSetupWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return SetupProc(w, m, wp, lp); }
LRESULT CALLBACK SyncSetupWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return SetupProc(w, m, wp, lp); }

void ApplyMidiSetup() {
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  CloseMidiDevices();
  Store(Popup.work[1], &Prefs.midiControlOutId, Prefs.midiControlOutName);
  Store(Popup.work[0], &Prefs.midiControlInId, Prefs.midiControlInName);
  OpenMidiDevices();
  SetCursor(previous ? previous : LoadCursorA(nullptr, IDC_ARROW));
}

void ApplySyncSetup() {
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  const int mode = SyncMode;
  SetSyncMode(0);
  ReleaseSyncDevices();
  Store(Popup.work[1], &Prefs.mtcOutId, Prefs.mtcOutName);
  Store(Popup.work[0], &Prefs.mtcInId, Prefs.mtcInName);
  Store(Popup.work[3], &Prefs.smpteOutId, Prefs.smpteOutName);
  Store(Popup.work[2], &Prefs.smpteInId, Prefs.smpteInName);
  InitSyncDevices();
  SetSyncMode(mode);
  SetCursor(previous ? previous : LoadCursorA(nullptr, IDC_ARROW));
}

HWND DeviceSetupCombo(HWND popup, int row) {
  if (!popup || popup != Popup.window || row < 0 || row >= Rows()) return nullptr;
  return Popup.combo[row];
}

POINT DeviceSetupZonePoint(HWND, int zone) {
  const RECT& r = kZones[zone < 0 || zone > 2 ? 0 : zone];
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2 + TitleHeight()};
}
