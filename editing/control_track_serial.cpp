// The Control Track's serial output: COM1 or COM2 opened and closed from the
// Options menu, its line settings (kept with the preferences) applied to the
// open port, the setup menu that sets them, and the one write per clock tick
// of the MIDI cues' bytes.
#include "editing/control_track.h"
#include <windows.h>
#include <cstdio>
#include <atomic>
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

// The port's writer: the executor's ticks (on TransportClockThread) queue
// their bytes here and return at once; this thread writes each tick's bytes
// in one write, so a slow line never holds up the clock. One producer (the
// executor) and one consumer; the indexes alone hand the bytes over.
constexpr uint32_t kQueueBytes = 1u << 16;
constexpr uint32_t kQueueChunks = 1024;
struct ComWriterRecord {
  HANDLE thread = nullptr;
  HANDLE wake = nullptr;                 // set for every queued chunk and at the stop
  HANDLE port = INVALID_HANDLE_VALUE;    // the port the thread writes to
  std::atomic<bool> stop{false};
  uint8_t bytes[kQueueBytes];
  uint32_t chunkLength[kQueueChunks];
  std::atomic<uint32_t> byteWrite{0}, byteRead{0};     // running counts, wrapped at use
  std::atomic<uint32_t> chunkWrite{0}, chunkRead{0};
  std::atomic<uint32_t> dropped{0};      // ticks' bytes that found the queue full
} Writer;

DWORD WINAPI ComWriterThread(void*) {
  static uint8_t chunk[kQueueBytes];
  ComWriterRecord& w = Writer;
  while (!w.stop.load()) {
    if (w.chunkRead.load() == w.chunkWrite.load()) {
      WaitForSingleObject(w.wake, 100);
      continue;
    }
    const uint32_t c = w.chunkRead.load();
    const uint32_t n = w.chunkLength[c % kQueueChunks];
    const uint32_t from = w.byteRead.load();
    for (uint32_t i = 0; i < n; ++i) chunk[i] = w.bytes[(from + i) % kQueueBytes];
    w.byteRead.store(from + n);
    w.chunkRead.store(c + 1);
    // A write may take part of the chunk: the rest follows, so no cue is torn.
    for (DWORD done = 0, written = 0; done < n && !w.stop.load(); done += written)
      if (!WriteFile(w.port, chunk + done, n - done, &written, nullptr) || written == 0) break;
  }
  return 0;
}

void StartComWriter(HANDLE port) {
  ComWriterRecord& w = Writer;
  w.stop = false;
  w.byteWrite = w.byteRead = w.chunkWrite = w.chunkRead = 0;
  w.port = port;
  if (!w.wake) w.wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  w.thread = w.wake ? CreateThread(nullptr, 0, ComWriterThread, nullptr, 0, nullptr) : nullptr;
}

// Ends the writer: what is still queued or being written is given up.
void StopComWriter() {
  ComWriterRecord& w = Writer;
  if (!w.thread) return;
  w.stop = true;
  PurgeComm(w.port, PURGE_TXABORT | PURGE_TXCLEAR);
  SetEvent(w.wake);
  // A write the line does not take blocks the thread: it is cancelled.
  for (int tries = 0; tries < 100 && WaitForSingleObject(w.thread, 50) == WAIT_TIMEOUT; ++tries)
    CancelSynchronousIo(w.thread);
  CloseHandle(w.thread);
  w.thread = nullptr;
}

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
  StopComWriter();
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
  StartComWriter(ComPort);
  CheckOptionsMarks();
}

void WriteControlTrackComPort(const uint8_t* bytes, uint32_t count) {
  ComWriterRecord& w = Writer;
  if (!w.thread || count == 0) return;
  const uint32_t at = w.byteWrite.load(), chunk = w.chunkWrite.load();
  if (count > kQueueBytes - (at - w.byteRead.load()) || chunk - w.chunkRead.load() >= kQueueChunks) {
    w.dropped++;   // the line is that far behind: this tick's bytes are not sent
    return;
  }
  for (uint32_t i = 0; i < count; ++i) w.bytes[(at + i) % kQueueBytes] = bytes[i];
  w.chunkLength[chunk % kQueueChunks] = count;
  w.byteWrite.store(at + count);
  w.chunkWrite.store(chunk + 1);
  SetEvent(w.wake);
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
