// The Audio Device Setup and Default File Path Setup popups on their shared
// frame (see setup_popups.h).
#include "shell/setup_popups.h"
#include <cstdio>
#include <cstring>
#include "engine/asio_driver_layer.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/wave_devices.h"
#include "session/views_and_buffers.h"
#include "shell/file_dialogs.h"
#include "shell/path_helpers.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/window_helpers.h"

namespace {

constexpr int kLabelHeight = 24;
// Label widths that hold the longest label of each popup in the bold font.
constexpr int kAudioLabelWidth = 164, kPathLabelWidth = 206;
constexpr int kClientRows = 274;   // client height below the title bar

int TitleHeight() { return ViewTitleBarHeight(); }

// One popup of the frame while it is open.
struct SetupFrame {
  const char* className;
  WNDPROC proc;
  HWND window = nullptr;
  HDC dc = nullptr;
  HBRUSH brush = nullptr;
  bool modalSet = false;
};

bool EngineBusy() { return EngineRuns() || CurrentEngineState.load() != kEngineIdle; }

bool OpenFrame(SetupFrame& f, int plateWidth) {
  if (f.window || EngineBusy()) return false;
  HINSTANCE inst = GetModuleHandleA(nullptr);
  HBITMAP background = SkinBitmaps[kSkinBkgrnd03].handle;
  f.brush = background ? CreatePatternBrush(background) : CreateSolidBrush(RGB(30, 32, 36));
  WNDCLASSA wc = {};
  wc.style = CS_BYTEALIGNCLIENT | CS_CLASSDC;
  wc.lpfnWndProc = f.proc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = f.brush;
  wc.lpszClassName = f.className;
  RegisterClassA(&wc);
  const DWORD style = WS_POPUP | WS_DLGFRAME | WS_CLIPCHILDREN;
  RECT r = {0, 0, plateWidth, TitleHeight() + kClientRows};
  AdjustWindowRectEx(&r, style, FALSE, WS_EX_TOPMOST);
  const int w = r.right - r.left, h = r.bottom - r.top;
  int x = -1, y = -1;
  PlacePopupByOption(&x, &y, w, h);
  f.window = CreateWindowExA(WS_EX_TOPMOST, f.className, "", style, x, y, w, h, Shell.mainWindow, nullptr, inst,
                             nullptr);
  if (!f.window) {
    UnregisterClassA(f.className, inst);
    DeleteObject(f.brush);
    f.brush = nullptr;
    return false;
  }
  f.dc = GetDC(f.window);
  SetBkMode(f.dc, TRANSPARENT);
  if (Shell.boldFont) SelectObject(f.dc, Shell.boldFont);
  return true;
}

void ShowFrame(SetupFrame& f) {
  ShowWindow(f.window, SW_SHOW);
  UpdateWindow(f.window);
  f.modalSet = EnterModalState();
}

void CloseFrame(SetupFrame& f) {
  if (!f.window) return;
  LeaveModalState(f.modalSet);
  f.modalSet = false;
  HWND w = f.window;
  f.window = nullptr;
  ReleaseDC(w, f.dc);
  f.dc = nullptr;
  DestroyWindow(w);
  UnregisterClassA(f.className, GetModuleHandleA(nullptr));
  if (f.brush) DeleteObject(f.brush);
  f.brush = nullptr;
}

struct Zone {
  RECT rect;
  const char* text;
};

// Title bar, title, the toolbar plate with its zones, and one label per row.
void PaintFrame(HWND w, HDC dc, const char* title, const Zone* zones, int zoneCount, const int* rowYs,
                const char* const* labels, int rowCount, int labelWidth) {
  RECT c;
  GetClientRect(w, &c);
  const int t = TitleHeight();
  DrawChildTitleBar(w, dc, false, false);
  HGDIOBJ oldFont = Shell.boldFont ? SelectObject(dc, Shell.boldFont) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT band = {TitleBarTextMargin(), 0, c.right, t};
  DrawTextA(dc, title, -1, &band, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  RECT plate = {0, t, c.right, t + 28};
  HBRUSH plateBrush = CreateSolidBrush(RGB(72, 76, 84));
  FillRect(dc, &plate, plateBrush);
  DeleteObject(plateBrush);
  for (int i = 0; i < zoneCount; i++) {
    RECT z = zones[i].rect;
    OffsetRect(&z, 0, t);
    FillRect(dc, &z, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    DrawEdge(dc, &z, EDGE_RAISED, BF_RECT);
    DrawTextA(dc, zones[i].text, -1, &z, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
  SetTextColor(dc, RGB(0, 0, 0));
  for (int r = 0; r < rowCount; r++) {
    RECT l = {4, rowYs[r], 4 + labelWidth, rowYs[r] + kLabelHeight};
    FillRect(dc, &l, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    DrawEdge(dc, &l, EDGE_SUNKEN, BF_RECT);
    DrawTextA(dc, labels[r], -1, &l, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
  if (oldFont) SelectObject(dc, oldFont);
}

// A left click: the caption drags, the zones above the rows answer. Returns
// the index of the zone hit, or -1.
int ClickedZone(HWND w, LPARAM lp, const Zone* zones, int zoneCount) {
  LastClickPoint = {(short)LOWORD(lp), (short)HIWORD(lp)};
  SetFocus(w);
  const int t = TitleHeight();
  if (LastClickPoint.y >= t + 40) return -1;
  RECT c;
  GetClientRect(w, &c);
  RECT caption = {0, 0, c.right, t - 1};
  if (HitTestLastClick(&caption, 0, 0)) {
    BeginCaptionDrag(w);
    return -1;
  }
  for (int i = 0; i < zoneCount; i++)
    if (HitTestLastClick(&zones[i].rect, 0, t)) return i;
  return -1;
}

void Warn(const char* text) { ShowMessageBox(Shell.mainWindow, text, "WARNING!", MB_ICONEXCLAMATION, kMbOk, -1, -1); }

HWND MakeChild(HWND parent, const char* cls, DWORD style, int x, int y, int w, int h, int id) {
  HWND c = CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
  if (c && Shell.boldFont) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(Shell.boldFont), 0);
  return c;
}

// ---- Audio Device Setup -------------------------------------------------

constexpr int kAudioPlateWidth = 494;
const Zone kAudioZones[] = {{kAudioSetupPageZone, "Page"},   {kAudioSetupDirectionZone, "Out / In"},
                            {kAudioSetupResetZone, "Reset"}, {kAudioSetupCancelZone, "Cancel"},
                            {kAudioSetupOkZone, "OK"}};
enum { kZonePage, kZoneDirection, kZoneReset, kZoneCancel, kZoneOk };

struct AudioSetupState {
  SetupFrame frame{"KELVARION_AUDIOSETUP", AudioSetupWndProc};
  AudioSetupWorking working = {};
  bool input = false;
  int page = 0;   // 0 or 4
  HWND devices[4] = {};
  HWND preload = nullptr, bufferSize = nullptr;
} Audio;

int AudioRowY(int row) {
  const int t = TitleHeight();
  return row < 4 ? t + 40 + 32 * row : row == 4 ? t + 200 : t + 232;
}

int32_t* WorkingIds(bool input) { return input ? Audio.working.inIds : Audio.working.outIds; }
char (*WorkingNames(bool input))[32] { return input ? Audio.working.inNames : Audio.working.outNames; }

void FillDeviceCombos() {
  FillAudioDeviceCombos(Audio.devices, Audio.input, Audio.page, WorkingIds(Audio.input));
}

void FillSizeLists() {
  SendMessageA(Audio.preload, CB_RESETCONTENT, 0, 0);
  for (int n = 1; n <= 10; n++) {
    char text[8];
    std::snprintf(text, sizeof text, "%u", (unsigned)n);
    SendMessageA(Audio.preload, CB_ADDSTRING, 0, (LPARAM)text);
  }
  const int32_t count = Audio.input ? Audio.working.inPreload : Audio.working.outPreload;
  SendMessageA(Audio.preload, CB_SETCURSEL, count >= 1 && count <= 10 ? count - 1 : 0, 0);
  SendMessageA(Audio.bufferSize, CB_RESETCONTENT, 0, 0);
  const int32_t size = Audio.input ? Audio.working.inBufferSize : Audio.working.outBufferSize;
  int selected = -1;
  for (int i = 0; i < 7; i++) {
    char text[24];
    std::snprintf(text, sizeof text, "%u Samples", (unsigned)(64u << i));
    SendMessageA(Audio.bufferSize, CB_ADDSTRING, 0, (LPARAM)text);
    if (size == (64 << i)) selected = i;
  }
  SendMessageA(Audio.bufferSize, CB_SETCURSEL, (WPARAM)selected, 0);
}

void SelectDevice(int row) {
  const int slot = Audio.page + row;
  HWND combo = Audio.devices[row];
  const int k = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
  int32_t* ids = WorkingIds(Audio.input);
  char(*names)[32] = WorkingNames(Audio.input);
  if (k <= 0) {
    ids[slot] = -1;
    names[slot][0] = 0;
    return;
  }
  for (int s = 0; s < 8; s++) {
    if (s != slot && ids[s] == k - 1) {
      Warn("You Can Not Select The Same Driver For Two Different Devices!");
      SendMessageA(combo, CB_SETCURSEL, (WPARAM)(ids[slot] + 1), 0);
      return;
    }
  }
  char text[256] = {};
  if (SendMessageA(combo, CB_GETLBTEXTLEN, k, 0) < (LRESULT)sizeof text) SendMessageA(combo, CB_GETLBTEXT, k, (LPARAM)text);
  ids[slot] = k - 1;
  lstrcpynA(names[slot], text, 32);
}

void AudioCommand(int id, int code) {
  if (code != CBN_SELCHANGE) return;
  if (id >= kAudioSetupDeviceCombo && id < kAudioSetupDeviceCombo + 4) {
    SelectDevice(id - kAudioSetupDeviceCombo);
  } else if (id == kAudioSetupPreloadCombo) {
    const int k = (int)SendMessageA(Audio.preload, CB_GETCURSEL, 0, 0);
    if (k >= 0) (Audio.input ? Audio.working.inPreload : Audio.working.outPreload) = k + 1;
  } else if (id == kAudioSetupBufferCombo) {
    const int k = (int)SendMessageA(Audio.bufferSize, CB_GETCURSEL, 0, 0);
    if (k >= 0 && k < 7) (Audio.input ? Audio.working.inBufferSize : Audio.working.outBufferSize) = 64 << k;
  }
}

void PaintAudioSetup(HWND w, HDC dc) {
  char title[80];
  if (Prefs.asioDriver) {
    char name[33];
    std::memcpy(name, Prefs.asioDriverName, 32);
    name[32] = 0;
    std::snprintf(title, sizeof title, "Audio Device Setup - %s", name);
  } else {
    std::snprintf(title, sizeof title, "Audio Device Setup");
  }
  char labels[6][32];
  const char* rows[6];
  for (int r = 0; r < 4; r++)
    std::snprintf(labels[r], 32, Audio.input ? "Wave Device In %02u " : "Wave Device Out %02u ",
                  (unsigned)(Audio.page + r + 1));
  std::snprintf(labels[4], 32, Audio.input ? "In Preload Buffers" : "Out Preload Buffers");
  std::snprintf(labels[5], 32, Audio.input ? "In Buffer Size" : "Out Buffer Size");
  int ys[6];
  for (int r = 0; r < 6; r++) {
    rows[r] = labels[r];
    ys[r] = AudioRowY(r);
  }
  // The page and direction zones name what they show.
  Zone zones[5];
  std::memcpy(zones, kAudioZones, sizeof zones);
  zones[kZonePage].text = Audio.page ? "5-8" : "1-4";
  zones[kZoneDirection].text = Audio.input ? "In" : "Out";
  PaintFrame(w, dc, title, zones, 5, ys, rows, 6, kAudioLabelWidth);
  if (Prefs.asioDriver) {
    RECT box = {4 + kAudioLabelWidth + 4, ys[5], 4 + kAudioLabelWidth + 4 + 150, ys[5] + kLabelHeight};
    HBRUSH grey = CreateSolidBrush(RGB(160, 160, 160));
    FillRect(dc, &box, grey);
    DeleteObject(grey);
    char text[32];
    std::snprintf(text, sizeof text, "%u Samples ", (unsigned)(AsioDriver.loaded ? AsioDriver.preferredSize : 0));
    HGDIOBJ oldFont = Shell.boldFont ? SelectObject(dc, Shell.boldFont) : nullptr;
    SetTextColor(dc, RGB(0, 0, 0));
    DrawTextA(dc, text, -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    if (oldFont) SelectObject(dc, oldFont);
  }
}

void AudioZone(int zone) {
  switch (zone) {
    case kZonePage:
      Audio.page = Audio.page ? 0 : 4;
      FillDeviceCombos();
      InvalidateRect(Audio.frame.window, nullptr, TRUE);
      break;
    case kZoneDirection:
      Audio.input = !Audio.input;
      FillDeviceCombos();
      FillSizeLists();
      InvalidateRect(Audio.frame.window, nullptr, TRUE);
      break;
    case kZoneReset:
      for (int s = 0; s < 8; s++) WorkingIds(Audio.input)[s] = -1;
      FillDeviceCombos();
      break;
    case kZoneCancel: CloseAudioSetup(); break;
    case kZoneOk:
      ApplyAudioSetup();
      CloseAudioSetup();
      break;
    default: break;
  }
}

// ---- Default File Path Setup --------------------------------------------

constexpr int kPathPlateWidth = 694;
constexpr int kPathRows = 7;
const Zone kPathZones[] = {{kPathSetupBrowseZone, "Browse"}, {kPathSetupCurrentZone, "Current Folder"},
                           {kPathSetupResetZone, "Reset"},   {kPathSetupCancelZone, "Cancel"},
                           {kPathSetupOkZone, "OK"}};
enum { kZoneBrowse, kZoneCurrent, kZonePathReset, kZonePathCancel, kZonePathOk };
const char* const kPathLabels[kPathRows] = {"Session EDL Path",        "SoundFile Playback Path",
                                            "SoundFile Record Path",   "Mix Template Path",
                                            "Alternate PeakData Path", "EDL Undo Path",
                                            "SoundFile Undo Path"};

struct PathSetupState {
  SetupFrame frame{"KELVARION_PATHSETUP", PathSetupWndProc};
  HWND fields[kPathRows] = {};
  int focusedAtClick = -1;
  char browse[MAX_PATH] = {};
} Paths;

char* PrefsPathField(int row) {
  char* const fields[kPathRows] = {Prefs.sessionFolder,     Prefs.soundFileFolder, Prefs.newSoundFileFolder,
                                   Prefs.mixTemplateFolder, Prefs.altPeakDataFolder, Prefs.edlUndoFolder,
                                   Prefs.soundFileUndoFolder};
  return fields[row];
}
// The folder in use of that kind (rows 0-3), else null.
char* FolderInUse(int row) {
  char* const folders[4] = {Working.sessionFolder, Working.soundFileFolder, Working.newSoundFileFolder,
                            Working.mixTemplateFolder};
  return row >= 0 && row < 4 ? folders[row] : nullptr;
}

int PathRowY(int row) { return TitleHeight() + 40 + 32 * row; }

void StorePathFields() {
  for (int r = 0; r < kPathRows; r++) {
    char text[kPrefsPathChars] = {};
    GetWindowTextA(Paths.fields[r], text, kPathFieldMaxChars + 1);
    text[kPathFieldMaxChars] = 0;
    if (text[0]) AppendBackslash(text);
    std::memcpy(PrefsPathField(r), text, kPrefsPathChars);
    if (char* inUse = FolderInUse(r)) std::memcpy(inUse, text, kPrefsPathChars);
  }
}

void ResetPathFields() {
  char text[kPrefsPathChars];
  const char* const subs[5] = {"Audio", "Audio", "Audio", "Mix", "AltPeakData"};
  for (int r = 0; r < kPathRows; r++) {
    if (r < 5) std::snprintf(text, sizeof text, "%s%s\\", Shell.programFolder, subs[r]);
    else text[0] = 0;
    SetWindowTextA(Paths.fields[r], text);
  }
}

void PathZone(int zone) {
  switch (zone) {
    case kZoneBrowse: BrowseForPathField(); break;
    case kZoneCurrent: {
      const int row = Paths.focusedAtClick;
      if (row < 0) {
        Warn("Please Select One Of The Path Choices First!");
      } else if (const char* inUse = FolderInUse(row)) {
        char text[kPrefsPathChars];
        lstrcpynA(text, inUse, kPathFieldMaxChars + 1);
        AppendBackslash(text);
        SetWindowTextA(Paths.fields[row], text);
      }
      SetFocus(Paths.frame.window);
      break;
    }
    case kZonePathReset: ResetPathFields(); break;
    case kZonePathCancel: ClosePathSetup(); break;
    case kZonePathOk:
      StorePathFields();
      ClosePathSetup();
      break;
    default: break;
  }
}

}  // namespace

// ---- Audio Device Setup ---------------------------------------------------

HWND AudioSetupPopupWindow() { return Audio.frame.window; }
const AudioSetupWorking& AudioSetupWorkingCopy() { return Audio.working; }

void OpenAudioSetup() {
  AudioSetupWorking& w = Audio.working;
  std::memcpy(w.outIds, Prefs.waveOutId, sizeof w.outIds);
  std::memcpy(w.inIds, Prefs.waveInId, sizeof w.inIds);
  std::memcpy(w.outNames, Prefs.waveOutName, sizeof w.outNames);
  std::memcpy(w.inNames, Prefs.waveInName, sizeof w.inNames);
  w.outBufferSize = Prefs.outputBufferSize;
  w.outPreload = Prefs.outputPreloadCount;
  w.inBufferSize = Prefs.inputBufferSize;
  w.inPreload = Prefs.inputPreloadCount;
  Audio.input = false;
  Audio.page = 0;
  if (!OpenFrame(Audio.frame, kAudioPlateWidth)) return;
  HWND p = Audio.frame.window;
  RECT c;
  GetClientRect(p, &c);
  const int comboLeft = 4 + kAudioLabelWidth + 4;
  const DWORD comboStyle = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
  for (int r = 0; r < 4; r++)
    Audio.devices[r] = MakeChild(p, "COMBOBOX", comboStyle, comboLeft, AudioRowY(r), c.right - 4 - comboLeft, 200,
                                 kAudioSetupDeviceCombo + r);
  Audio.preload = MakeChild(p, "COMBOBOX", comboStyle, comboLeft, AudioRowY(4), 150, 200, kAudioSetupPreloadCombo);
  Audio.bufferSize = MakeChild(p, "COMBOBOX", comboStyle, comboLeft, AudioRowY(5), 150, 200, kAudioSetupBufferCombo);
  FillDeviceCombos();
  FillSizeLists();
  if (Prefs.asioDriver) {
    ShowWindow(Audio.bufferSize, SW_HIDE);
    EnableWindow(Audio.bufferSize, FALSE);
  }
  ShowFrame(Audio.frame);
}

void CloseAudioSetup() {
  CloseFrame(Audio.frame);
  for (HWND& d : Audio.devices) d = nullptr;
  Audio.preload = Audio.bufferSize = nullptr;
}

void ApplyAudioSetup() {
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const AudioSetupWorking& w = Audio.working;
  Prefs.outputBufferSize = w.outBufferSize;
  Prefs.outputPreloadCount = w.outPreload;
  Prefs.inputBufferSize = w.inBufferSize;
  Prefs.inputPreloadCount = w.inPreload;
  std::memcpy(Prefs.waveOutId, w.outIds, sizeof w.outIds);
  std::memcpy(Prefs.waveOutName, w.outNames, sizeof w.outNames);
  std::memcpy(Prefs.waveInId, w.inIds, sizeof w.inIds);
  std::memcpy(Prefs.waveInName, w.inNames, sizeof w.inNames);
  ReallocOutputWorkBuffers();
  if (Prefs.asioDriver) {
    StopAsioDriver();
    StartAsioDriver();
  }
  ReleaseSyncDevices();
  InitSyncDevices();
  SetCursor(previous ? previous : LoadCursor(nullptr, IDC_ARROW));
}

LRESULT CALLBACK AudioSetupWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      PaintAudioSetup(w, dc);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const int zone = ClickedZone(w, lp, kAudioZones, 5);
      if (zone >= 0) AudioZone(zone);
      return 0;
    }
    case WM_COMMAND: AudioCommand(LOWORD(wp), HIWORD(wp)); return 0;
    case WM_CLOSE: CloseAudioSetup(); return 0;
    default: return DefWindowProcA(w, m, wp, lp);
  }
}

// ---- Default File Path Setup ----------------------------------------------

HWND PathSetupPopupWindow() { return Paths.frame.window; }

void OpenPathSetup() {
  if (!OpenFrame(Paths.frame, kPathPlateWidth)) return;
  HWND p = Paths.frame.window;
  RECT c;
  GetClientRect(p, &c);
  const int left = 4 + kPathLabelWidth;
  for (int r = 0; r < kPathRows; r++) {
    Paths.fields[r] = MakeChild(p, "EDIT", WS_DLGFRAME | ES_AUTOHSCROLL | WS_TABSTOP, left, PathRowY(r),
                                c.right - 4 - left, kLabelHeight, kPathSetupField + r);
    SendMessageA(Paths.fields[r], EM_LIMITTEXT, kPathFieldMaxChars, 0);
    char text[kPrefsPathChars];
    lstrcpynA(text, PrefsPathField(r), kPathFieldMaxChars + 1);
    SetWindowTextA(Paths.fields[r], text);
  }
  Paths.browse[0] = 0;
  Paths.focusedAtClick = -1;
  ShowFrame(Paths.frame);
}

void ClosePathSetup() {
  CloseFrame(Paths.frame);
  for (HWND& f : Paths.fields) f = nullptr;
}

void BrowseForPathField() {
  const int row = Paths.focusedAtClick;
  if (row < 0) {
    Warn("Please Select One Of The Path Choices First!");
    return;
  }
  GetWindowTextA(Paths.fields[row], Paths.browse, kPathFieldMaxChars + 1);
  std::snprintf(DialogTitleText, sizeof DialogTitleText, "Browse For Folder");
  POINT at;
  GetCursorPos(&at);
  if (!BrowseForFolder("Browse", Paths.browse, kFolderFilterList, 0, Paths.frame.window, at.x + 20, at.y + 20, false))
    return;
  if (!Paths.frame.window) return;
  // The chooser returns the folder with the "Browse" text as its file name.
  char folder[kPrefsPathChars];
  lstrcpynA(folder, DialogOpenFileName, kPathFieldMaxChars + 1);
  StripToFolder(folder);
  SetWindowTextA(Paths.fields[row], folder);
}

LRESULT CALLBACK PathSetupWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      int ys[kPathRows];
      for (int r = 0; r < kPathRows; r++) ys[r] = PathRowY(r);
      PaintFrame(w, dc, "Default File Path Setup", kPathZones, 5, ys, kPathLabels, kPathRows, kPathLabelWidth);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      // The zones act on the field that had the focus when the click came.
      Paths.focusedAtClick = -1;
      HWND focus = GetFocus();
      for (int r = 0; r < kPathRows; r++)
        if (focus && focus == Paths.fields[r]) Paths.focusedAtClick = r;
      const int zone = ClickedZone(w, lp, kPathZones, 5);
      if (zone >= 0) PathZone(zone);
      return 0;
    }
    case WM_CLOSE: ClosePathSetup(); return 0;
    default: return DefWindowProcA(w, m, wp, lp);
  }
}
