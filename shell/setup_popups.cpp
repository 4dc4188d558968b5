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
#include "shell/setup_popup_frame.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/window_helpers.h"

namespace {

// Label widths that hold the longest label of each popup in the bold font.
constexpr int kAudioLabelWidth = 164, kPathLabelWidth = 206;
// The last row of both popups starts 232 below the title bar and is 24 high, so it ends at 256 and
// leaves 18 pixels free.
constexpr int kClientRows = 274;   // client height below the title bar
constexpr int kLabelHeight = kSetupLabelHeight;

int TitleHeight() { return ViewTitleBarHeight(); }

// ---- Audio Device Setup -------------------------------------------------

constexpr int kAudioPlateWidth = 494;
const SetupZone kAudioZones[] = {{kAudioSetupPageZone, "Page"},   {kAudioSetupDirectionZone, "Out / In"},
                                 {kAudioSetupResetZone, "Reset"}, {kAudioSetupCancelZone, "Cancel"},
                                 {kAudioSetupOkZone, "OK"}};
// Indexes into kAudioZones and the values ClickedSetupZone returns for it; both lists must keep
// the same order.
enum { kZonePage, kZoneDirection, kZoneReset, kZoneCancel, kZoneOk };

// Edits go to the working copy. Prefs change only in ApplyAudioSetup, so closing without it drops
// them.
struct AudioSetupState {
  SetupFrame frame{"KELVARION_AUDIOSETUP", AudioSetupWndProc};
  AudioSetupWorking working = {};
  bool input = false;
  // Added to a row number 0-3 to get the device slot 0-7.
  int page = 0;   // 0 or 4
  HWND devices[4] = {};
  HWND preload = nullptr, bufferSize = nullptr;
} Audio;

// Client y of a row. The four device rows are 32 apart from 40 below the title bar; the two size
// rows follow at 200 and 232, after a wider gap.
int AudioRowY(int row) {
  const int t = TitleHeight();
  return row < 4 ? t + 40 + 32 * row : row == 4 ? t + 200 : t + 232;
}

// Returns the working array itself, so writes through the pointer change the working copy of that
// direction.
int32_t* WorkingIds(bool input) { return input ? Audio.working.inIds : Audio.working.outIds; }
char (*WorkingNames(bool input))[32] { return input ? Audio.working.inNames : Audio.working.outNames; }

void FillDeviceCombos() {
  FillAudioDeviceCombos(Audio.devices, Audio.input, Audio.page, WorkingIds(Audio.input));
}

// Rebuilds both lists for the direction shown and selects the working values. It changes no
// working value, even if one has no matching entry.
void FillSizeLists() {
  SendMessageA(Audio.preload, CB_RESETCONTENT, 0, 0);
  for (int n = 1; n <= 10; n++) {
    char text[8];
    std::snprintf(text, sizeof text, "%u", (unsigned)n);
    SendMessageA(Audio.preload, CB_ADDSTRING, 0, (LPARAM)text);
  }
  const int32_t count = Audio.input ? Audio.working.inPreload : Audio.working.outPreload;
  // Entry n sits at index n - 1. A count outside 1-10 shows the first entry.
  SendMessageA(Audio.preload, CB_SETCURSEL, count >= 1 && count <= 10 ? count - 1 : 0, 0);
  SendMessageA(Audio.bufferSize, CB_RESETCONTENT, 0, 0);
  const int32_t size = Audio.input ? Audio.working.inBufferSize : Audio.working.outBufferSize;
  int selected = -1;
  // Seven sizes, doubling from 64 to 4096 samples. A size that is none of these leaves the index
  // at -1 and the list without a selection.
  for (int i = 0; i < 7; i++) {
    char text[24];
    std::snprintf(text, sizeof text, "%u Samples", (unsigned)(64u << i));
    SendMessageA(Audio.bufferSize, CB_ADDSTRING, 0, (LPARAM)text);
    if (size == (64 << i)) selected = i;
  }
  SendMessageA(Audio.bufferSize, CB_SETCURSEL, (WPARAM)selected, 0);
}

// Takes over the choice in one device list. Index 0 stands for no device and index k for device id
// k - 1, so picking the third entry stores id 1.
void SelectDevice(int row) {
  const int slot = Audio.page + row;
  HWND combo = Audio.devices[row];
  const int k = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
  int32_t* ids = WorkingIds(Audio.input);
  char(*names)[32] = WorkingNames(Audio.input);
  // Also covers the -1 that CB_GETCURSEL returns when nothing is selected.
  if (k <= 0) {
    ids[slot] = -1;
    names[slot][0] = 0;
    return;
  }
  // Looks through all eight slots of this direction, so a device taken on the page not shown is
  // refused too. The other direction is not compared.
  for (int s = 0; s < 8; s++) {
    if (s != slot && ids[s] == k - 1) {
      ShowWarning("You Can Not Select The Same Driver For Two Different Devices!");
      // Puts the list back on the slot's stored id: -1 becomes index 0, id 2 becomes index 3.
      SendMessageA(combo, CB_SETCURSEL, (WPARAM)(ids[slot] + 1), 0);
      return;
    }
  }
  char text[256] = {};
  // CB_GETLBTEXT takes no buffer size, so the length is asked first; a text that would not fit
  // leaves the name empty.
  if (SendMessageA(combo, CB_GETLBTEXTLEN, k, 0) < (LRESULT)sizeof text) SendMessageA(combo, CB_GETLBTEXT, k, (LPARAM)text);
  ids[slot] = k - 1;
  // The name field holds 31 characters and the terminator; longer names are cut.
  lstrcpynA(names[slot], text, 32);
}

void AudioCommand(int id, int code) {
  // Windows sends this notification only for the user's choice, not for CB_SETCURSEL, so filling
  // the lists or putting one back does not come through here.
  if (code != CBN_SELCHANGE) return;
  if (id >= kAudioSetupDeviceCombo && id < kAudioSetupDeviceCombo + 4) {
    SelectDevice(id - kAudioSetupDeviceCombo);
  } else if (id == kAudioSetupPreloadCombo) {
    const int k = (int)SendMessageA(Audio.preload, CB_GETCURSEL, 0, 0);
    if (k >= 0) (Audio.input ? Audio.working.inPreload : Audio.working.outPreload) = k + 1;
  } else if (id == kAudioSetupBufferCombo) {
    const int k = (int)SendMessageA(Audio.bufferSize, CB_GETCURSEL, 0, 0);
    // The reverse of FillSizeLists: index 3 gives 64 << 3 = 512 samples.
    if (k >= 0 && k < 7) (Audio.input ? Audio.working.inBufferSize : Audio.working.outBufferSize) = 64 << k;
  }
}

void PaintAudioSetup(HWND w, HDC dc) {
  char title[80];
  if (Prefs.asioDriver) {
    // The stored name is copied as 32 bytes and may fill them all, so the copy has one more byte
    // for the terminator.
    char name[33];
    std::memcpy(name, Prefs.asioDriverName, 32);
    name[32] = 0;
    std::snprintf(title, sizeof title, "Audio Device Setup - %s", name);
  } else {
    std::snprintf(title, sizeof title, "Audio Device Setup");
  }
  char labels[6][32];
  const char* rows[6];
  // Slots are numbered from 1 across the pages: row 0 of the second page reads 05.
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
  SetupZone zones[5];
  // Only the texts of this copy change. The rectangles stay those of kAudioZones, which the click
  // handler tests.
  std::memcpy(zones, kAudioZones, sizeof zones);
  zones[kZonePage].text = Audio.page ? "5-8" : "1-4";
  zones[kZoneDirection].text = Audio.input ? "In" : "Out";
  PaintSetupFrame(w, dc, title, zones, 5, ys, rows, 6, kAudioLabelWidth);
  // With an ASIO driver the buffer size list is hidden, and the driver's preferred size is drawn
  // in its place: x 172 to 322 on the last row. It reads 0 while no driver is loaded.
  if (Prefs.asioDriver) {
    RECT box = {4 + kAudioLabelWidth + 4, ys[5], 4 + kAudioLabelWidth + 4 + 150, ys[5] + kLabelHeight};
    HBRUSH grey = CreateSolidBrush(RGB(160, 160, 160));
    FillRect(dc, &box, grey);
    DeleteObject(grey);
    char text[32];
    std::snprintf(text, sizeof text, "%u Samples ", (unsigned)(AsioDriver.loaded ? AsioDriver.preferredSize : 0));
    // PaintSetupFrame has already put the old font back, so the bold one is selected again for
    // this text.
    HGDIOBJ oldFont = Shell.boldFont ? SelectObject(dc, Shell.boldFont) : nullptr;
    SetTextColor(dc, RGB(0, 0, 0));
    DrawTextA(dc, text, -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    if (oldFont) SelectObject(dc, oldFont);
  }
}

void AudioZone(int zone) {
  switch (zone) {
    case kZonePage:
      // Switches between slots 0-3 and 4-7. Choices on the page left behind are already in the
      // working copy.
      Audio.page = Audio.page ? 0 : 4;
      FillDeviceCombos();
      InvalidateRect(Audio.frame.window, nullptr, TRUE);
      break;
    case kZoneDirection:
      Audio.input = !Audio.input;
      FillDeviceCombos();
      FillSizeLists();
      // The row labels and zone texts are painted, not controls, so they change only with a
      // repaint.
      InvalidateRect(Audio.frame.window, nullptr, TRUE);
      break;
    case kZoneReset:
      // Clears all eight slots of the direction shown, on both pages. The other direction and the
      // buffer settings stay, and Prefs are untouched until OK.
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
const SetupZone kPathZones[] = {{kPathSetupBrowseZone, "Browse"}, {kPathSetupCurrentZone, "Current Folder"},
                                {kPathSetupResetZone, "Reset"},   {kPathSetupCancelZone, "Cancel"},
                                {kPathSetupOkZone, "OK"}};
// Indexes into kPathZones, in the same order.
enum { kZoneBrowse, kZoneCurrent, kZonePathReset, kZonePathCancel, kZonePathOk };
// Row order shared with PrefsPathField, FolderInUse and ResetPathFields; a row moved here must
// move there too.
const char* const kPathLabels[kPathRows] = {"Session EDL Path",        "SoundFile Playback Path",
                                            "SoundFile Record Path",   "Mix Template Path",
                                            "Alternate PeakData Path", "EDL Undo Path",
                                            "SoundFile Undo Path"};

struct PathSetupState {
  SetupFrame frame{"KELVARION_PATHSETUP", PathSetupWndProc};
  HWND fields[kPathRows] = {};
  // Row of the field that had the focus at the last click on the popup, -1 for none. The Browse
  // and Current Folder zones act on it.
  int focusedAtClick = -1;
  char browse[MAX_PATH] = {};
} Paths;

// The row must be 0 to 6, since it is not checked here.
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

// Writes every field to Prefs. Rows 0-3 also go to the folders in use, so they take effect at
// once, while rows 4-6 change only Prefs.
void StorePathFields() {
  for (int r = 0; r < kPathRows; r++) {
    char text[kPrefsPathChars] = {};
    GetWindowTextA(Paths.fields[r], text, kPathFieldMaxChars + 1);
    text[kPathFieldMaxChars] = 0;
    // An empty field stays empty; a lone backslash would name the root folder.
    if (text[0]) AppendBackslash(text);
    // Copies the whole buffer, so the destination must be kPrefsPathChars long.
    std::memcpy(PrefsPathField(r), text, kPrefsPathChars);
    if (char* inUse = FolderInUse(r)) std::memcpy(inUse, text, kPrefsPathChars);
  }
}

// Fills only the edit fields; nothing is stored until OK. The first five rows get a subfolder of
// the program folder and the two undo rows are emptied.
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
      // Rows 4-6 have no folder in use, so for them this zone leaves the field as it is.
      const int row = Paths.focusedAtClick;
      if (row < 0) {
        ShowWarning("Please Select One Of The Path Choices First!");
      } else if (const char* inUse = FolderInUse(row)) {
        char text[kPrefsPathChars];
        lstrcpynA(text, inUse, kPathFieldMaxChars + 1);
        AppendBackslash(text);
        SetWindowTextA(Paths.fields[row], text);
      }
      // The focus ends on the popup, so the user has to click into a field again before the next
      // Browse or Current Folder.
      SetFocus(Paths.frame.window);
      break;
    }
    case kZonePathReset: ResetPathFields(); break;
    case kZonePathCancel: ClosePathSetup(); break;
    case kZonePathOk:
      // Must come before the close, which destroys the edit fields the texts are read from.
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

// Loads the working copy from Prefs and starts on outputs 1-4. The controls are made and filled
// while the window is still hidden, and ShowSetupFrame comes last.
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
  if (!OpenSetupFrame(Audio.frame, kAudioPlateWidth, kClientRows)) return;
  HWND p = Audio.frame.window;
  RECT c;
  GetClientRect(p, &c);
  const int comboLeft = 4 + kAudioLabelWidth + 4;
  const DWORD comboStyle = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
  // The 200 is the height with the list dropped down. The lists end 4 pixels before the right
  // edge.
  for (int r = 0; r < 4; r++)
    Audio.devices[r] = MakeSetupChild(p, "COMBOBOX", comboStyle, comboLeft, AudioRowY(r), c.right - 4 - comboLeft,
                                      200, kAudioSetupDeviceCombo + r);
  Audio.preload =
      MakeSetupChild(p, "COMBOBOX", comboStyle, comboLeft, AudioRowY(4), 150, 200, kAudioSetupPreloadCombo);
  Audio.bufferSize =
      MakeSetupChild(p, "COMBOBOX", comboStyle, comboLeft, AudioRowY(5), 150, 200, kAudioSetupBufferCombo);
  FillDeviceCombos();
  FillSizeLists();
  if (Prefs.asioDriver) {
    // The list still exists and is filled, but PaintAudioSetup draws the driver's size where it
    // would be.
    ShowWindow(Audio.bufferSize, SW_HIDE);
    EnableWindow(Audio.bufferSize, FALSE);
  }
  ShowSetupFrame(Audio.frame);
}

// The lists are children and go with the popup's window, so their handles are only cleared.
void CloseAudioSetup() {
  CloseSetupFrame(Audio.frame);
  for (HWND& d : Audio.devices) d = nullptr;
  Audio.preload = Audio.bufferSize = nullptr;
}

// Prefs are written first, so the buffer, ASIO and sync calls that follow run with the new values
// already in place. The wait cursor covers these calls.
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
    // Stopped and started again rather than adjusted while running.
    StopAsioDriver();
    StartAsioDriver();
  }
  ReleaseSyncDevices();
  InitSyncDevices();
  // SetCursor returns null if no cursor was shown before; the arrow is used then.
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
      const int zone = ClickedSetupZone(w, lp, kAudioZones, 5);
      if (zone >= 0) AudioZone(zone);
      return 0;
    }
    case WM_COMMAND: AudioCommand(LOWORD(wp), HIWORD(wp)); return 0;
    // Works like Cancel: the working copy is not applied.
    case WM_CLOSE: CloseAudioSetup(); return 0;
    default: return DefWindowProcA(w, m, wp, lp);
  }
}

// ---- Default File Path Setup ----------------------------------------------

HWND PathSetupPopupWindow() { return Paths.frame.window; }

// Has no working copy: the edit fields themselves hold the changes until StorePathFields reads
// them on OK.
void OpenPathSetup() {
  if (!OpenSetupFrame(Paths.frame, kPathPlateWidth, kClientRows)) return;
  HWND p = Paths.frame.window;
  RECT c;
  GetClientRect(p, &c);
  const int left = 4 + kPathLabelWidth;
  for (int r = 0; r < kPathRows; r++) {
    Paths.fields[r] = MakeSetupChild(p, "EDIT", WS_DLGFRAME | ES_AUTOHSCROLL | WS_TABSTOP, left, PathRowY(r),
                                     c.right - 4 - left, kLabelHeight, kPathSetupField + r);
    // Limits typing only. Texts set by the program are not held to it, so the copy below cuts them
    // to the same length.
    SendMessageA(Paths.fields[r], EM_LIMITTEXT, kPathFieldMaxChars, 0);
    char text[kPrefsPathChars];
    lstrcpynA(text, PrefsPathField(r), kPathFieldMaxChars + 1);
    SetWindowTextA(Paths.fields[r], text);
  }
  Paths.browse[0] = 0;
  Paths.focusedAtClick = -1;
  ShowSetupFrame(Paths.frame);
}

// The fields are destroyed with the popup. Clearing their handles keeps a later focus check from
// matching an old one.
void ClosePathSetup() {
  CloseSetupFrame(Paths.frame);
  for (HWND& f : Paths.fields) f = nullptr;
}

// Puts a chosen folder into the field focused at the click. A cancelled chooser leaves the field
// as it was.
void BrowseForPathField() {
  const int row = Paths.focusedAtClick;
  if (row < 0) {
    ShowWarning("Please Select One Of The Path Choices First!");
    return;
  }
  // The field's present text is handed to the chooser through this buffer.
  GetWindowTextA(Paths.fields[row], Paths.browse, kPathFieldMaxChars + 1);
  std::snprintf(DialogTitleText, sizeof DialogTitleText, "Browse For Folder");
  POINT at;
  GetCursorPos(&at);
  if (!BrowseForFolder("Browse", Paths.browse, kFolderFilterList, 0, Paths.frame.window, at.x + 20, at.y + 20, false))
    return;
  // The popup may have been closed while the chooser was up, and its fields with it.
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
      PaintSetupFrame(w, dc, "Default File Path Setup", kPathZones, 5, ys, kPathLabels, kPathRows, kPathLabelWidth);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      // The zones act on the field that had the focus when the click came.
      Paths.focusedAtClick = -1;
      // Must be read before ClickedSetupZone, which moves the focus to the popup itself.
      HWND focus = GetFocus();
      for (int r = 0; r < kPathRows; r++)
        if (focus && focus == Paths.fields[r]) Paths.focusedAtClick = r;
      const int zone = ClickedSetupZone(w, lp, kPathZones, 5);
      // A click that hits no zone still updates focusedAtClick, so clicking an empty part of the
      // popup loses the chosen field.
      if (zone >= 0) PathZone(zone);
      return 0;
    }
    case WM_CLOSE: ClosePathSetup(); return 0;
    default: return DefWindowProcA(w, m, wp, lp);
  }
}
