// The Control Track's serial output: COM1 or COM2 opened and closed from the
// Options menu, its line settings (kept with the preferences) applied to the
// open port, the setup menu that sets them, and the one write per clock tick
// of the MIDI cues' bytes.
#include "editing/control_track.h"
#include <windows.h>
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "resources/resource_ids.h"
#include "shell/main_menu.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/window_helpers.h"

namespace {

HANDLE ComPort = INVALID_HANDLE_VALUE;   // the open port, INVALID_HANDLE_VALUE none

constexpr int32_t kBaudRates[7] = {1200, 2400, 4800, 9600, 19200, 38400, 56000};
constexpr const char* kBaudItems[7] = {"1200 Baud", "2400 Baud", "4800 Baud", "9600 Baud",
                                       "19200 Baud", "38400 Baud", "56000 Baud"};
constexpr const char* kStopItems[3] = {"1 Stop Bit", "1.5 Stop Bits", "2 Stop Bits"};
constexpr const char* kParityItems[5] = {"No Parity", "Odd Parity", "Even Parity", "Mark Parity", "Space Parity"};
constexpr const char* kStopTexts[3] = {", 1", ", 1.5", ", 2"};
constexpr const char* kParityTexts[5] = {", No", ", Odd", ", Even", ", Mark", ", Space"};
constexpr UINT kFirstBaudItem = 10000, kFirstBitsItem = 10007, kFirstStopItem = 10009, kFirstParityItem = 10012;

int Clamped(int32_t v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

void ApplyComSettings() {
  if (ComPort == INVALID_HANDLE_VALUE) return;
  DCB dcb;
  std::memset(&dcb, 0, sizeof dcb);
  dcb.DCBlength = sizeof dcb;
  GetCommState(ComPort, &dcb);
  dcb.BaudRate = static_cast<DWORD>(Working.comBaudRate);
  dcb.ByteSize = static_cast<BYTE>(Working.comDataBits == 7 ? 7 : 8);
  dcb.Parity = static_cast<BYTE>(Clamped(Working.comParity, 0, 4));
  dcb.StopBits = static_cast<BYTE>(Clamped(Working.comStopBits, 0, 2));
  SetCommState(ComPort, &dcb);
}

void CloseControlTrackComPort() {
  if (ComPort == INVALID_HANDLE_VALUE) return;
  Working.controlTrackComPortOpen = 0;
  CloseHandle(ComPort);
  ComPort = INVALID_HANDLE_VALUE;
  CheckOptionsMarks();
}

void OpenControlTrackComPort(int port) {
  if (port != 1 && port != 2) return;
  if (ComPort != INVALID_HANDLE_VALUE) {
    const bool same = Working.controlTrackComPortOpen == port;
    CloseControlTrackComPort();
    if (same) return;
  }
  ComPort = CreateFileA(port == 1 ? "COM1" : "COM2", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (ComPort == INVALID_HANDLE_VALUE) {
    Working.controlTrackComPortOpen = 0;
    CheckOptionsMarks();
    ShowWarning("Comm Port Not Available Or Currently In Use!");
    return;
  }
  Working.controlTrackComPortOpen = port;
  ApplyComSettings();
  CheckOptionsMarks();
}

void WriteControlTrackComPort(const uint8_t* bytes, uint32_t count) {
  HANDLE port = ComPort;
  if (port == INVALID_HANDLE_VALUE || count == 0) return;
  DWORD written = 0;
  WriteFile(port, bytes, count, &written, nullptr);
}

void UpdateComPortSetupMenuText() {
  char text[96];
  snprintf(text, sizeof text, "Comm Port Setup\t%u, %u%s%s", static_cast<unsigned>(Working.comBaudRate),
           static_cast<unsigned>(Working.comDataBits), kStopTexts[Clamped(Working.comStopBits, 0, 2)],
           kParityTexts[Clamped(Working.comParity, 0, 4)]);
  if (!Shell.mainMenu) return;
  const UINT state = GetMenuState(Shell.mainMenu, IDM_COM_PORT_SETUP, MF_BYCOMMAND);
  if (state == static_cast<UINT>(-1)) return;
  ModifyMenuA(Shell.mainMenu, IDM_COM_PORT_SETUP, MF_BYCOMMAND | MF_STRING | (state & (MF_CHECKED | MF_GRAYED)),
              IDM_COM_PORT_SETUP, text);
}

// Applies one choice of the setup menu; false for none.
bool ApplyComSetupChoice(int chosen) {
  const UINT c = static_cast<UINT>(chosen);
  if (c >= kFirstBaudItem && c < kFirstBitsItem) Working.comBaudRate = kBaudRates[c - kFirstBaudItem];
  else if (c == kFirstBitsItem || c == kFirstBitsItem + 1) Working.comDataBits = c == kFirstBitsItem ? 7 : 8;
  else if (c >= kFirstStopItem && c < kFirstParityItem) Working.comStopBits = static_cast<int32_t>(c - kFirstStopItem);
  else if (c >= kFirstParityItem && c < kFirstParityItem + 5) Working.comParity = static_cast<int32_t>(c - kFirstParityItem);
  else return false;
  UpdateComPortSetupMenuText();
  return true;
}

void RunComPortSetupMenu() {
  POINT at;
  GetCursorPos(&at);
  at.x += 8;
  at.y += 8;
  for (;;) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    auto add = [&](UINT id, const char* text, bool checked, bool newColumn) {
      AppendMenuA(menu, MF_STRING | (checked ? MF_CHECKED : 0) | (newColumn ? MF_MENUBARBREAK : 0), id, text);
    };
    for (int i = 0; i < 7; ++i) add(kFirstBaudItem + i, kBaudItems[i], Working.comBaudRate == kBaudRates[i], false);
    add(kFirstBitsItem, "7 Bits", Working.comDataBits == 7, true);
    add(kFirstBitsItem + 1, "8 Bits", Working.comDataBits != 7, false);
    for (int i = 0; i < 3; ++i) add(kFirstStopItem + i, kStopItems[i], Working.comStopBits == i, i == 0);
    for (int i = 0; i < 5; ++i) add(kFirstParityItem + i, kParityItems[i], Working.comParity == i, i == 0);
    Shell.popupMenuActive = 1;
    const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, Shell.mainWindow, nullptr);
    Shell.popupMenuActive = 0;
    DestroyMenu(menu);
    UpdateAllViews();
    FlushMouseMessages();
    if (!ApplyComSetupChoice(chosen)) break;
  }
  ApplyComSettings();
  UpdateComPortSetupMenuText();
}
