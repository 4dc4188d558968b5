// The user's own input (see real_input.h).
#include "tests/support/real_input.h"
#include <vector>
#include "shell/skin.h"
#include "tests/support/program_driver.h"
#include "tests/support/test_paths.h"

namespace {

void Send(std::vector<INPUT>& inputs) {
  if (!inputs.empty()) SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  inputs.clear();
}

INPUT Key(WORD vk, bool up) {
  INPUT in = {};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, 0));
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  if (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN || vk == VK_HOME || vk == VK_END ||
      vk == VK_INSERT || vk == VK_DELETE || vk == VK_PRIOR || vk == VK_NEXT)
    in.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  return in;
}

INPUT Button(DWORD flags) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  return in;
}

// Waits until the program behind the window (or the foreground window) has
// taken the input sent so far: the modifiers its handlers read with
// GetAsyncKeyState must still be down when it handles the click or key.
void WaitUntilTaken(HWND w) {
  if (!w) w = GetForegroundWindow();
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  HANDLE process = pid ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid) : nullptr;
  if (process) {
    WaitForInputIdle(process, 3000);
    CloseHandle(process);
  }
}

}  // namespace

void MovePointerTo(HWND w, POINT client) {
  POINT p = client;
  ClientToScreen(w, &p);
  SetCursorPos(p.x, p.y);
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dx = static_cast<LONG>((p.x * 65535 + GetSystemMetrics(SM_CXSCREEN) / 2) / (GetSystemMetrics(SM_CXSCREEN) - 1));
  in.mi.dy = static_cast<LONG>((p.y * 65535 + GetSystemMetrics(SM_CYSCREEN) / 2) / (GetSystemMetrics(SM_CYSCREEN) - 1));
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof in);
  Sleep(50);
}

void ClickAt(HWND w, POINT client, std::initializer_list<WORD> modifiers) {
  MovePointerTo(w, client);
  std::vector<INPUT> in;
  for (WORD m : modifiers) in.push_back(Key(m, false));
  in.push_back(Button(MOUSEEVENTF_LEFTDOWN));
  Send(in);
  Sleep(120);
  WaitUntilTaken(w);
  in.push_back(Button(MOUSEEVENTF_LEFTUP));
  for (auto m = modifiers.end(); m != modifiers.begin();) in.push_back(Key(*--m, true));
  Send(in);
  Sleep(50);
}

void DoubleClickAt(HWND w, POINT client) {
  MovePointerTo(w, client);
  std::vector<INPUT> in = {Button(MOUSEEVENTF_LEFTDOWN), Button(MOUSEEVENTF_LEFTUP), Button(MOUSEEVENTF_LEFTDOWN),
                           Button(MOUSEEVENTF_LEFTUP)};
  Send(in);
  Sleep(50);
}

void TypeKey(WORD key, std::initializer_list<WORD> modifiers) {
  std::vector<INPUT> in;
  for (WORD m : modifiers) in.push_back(Key(m, false));
  in.push_back(Key(key, false));
  Send(in);
  Sleep(30);
  WaitUntilTaken(nullptr);
  in.push_back(Key(key, true));
  for (auto m = modifiers.end(); m != modifiers.begin();) in.push_back(Key(*--m, true));
  Send(in);
  Sleep(50);
}

bool BringToFront(HWND w, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  do {
    if (GetForegroundWindow() == w) return true;
    SetForegroundWindow(w);
    Sleep(50);
  } while (GetTickCount() - start < milliseconds);
  return GetForegroundWindow() == w;
}

MtLayout MeasureMtLayout(HWND multiTrack) {
  MtLayout m;
  RECT c = {};
  GetClientRect(multiTrack, &c);
  m.clientRight = c.right;
  m.clientBottom = c.bottom;
  const int buttonColumn = Skin(SkinIndex("Audio_MT_Client_X")).width;
  m.timeAreaX = buttonColumn + Skin(SkinIndex("Audio_MT_In_Track")).width;
  m.rowsTop = SkinMetrics.viewTitleHeight + Skin(SkinIndex("Audio_MT_Client_Y")).height;
  m.rulerTop = c.bottom - Skin(SkinIndex("Audio_MT_Mstr_Track")).height;
  m.buttonBarLeft = buttonColumn;
  m.buttonBarTop = SkinMetrics.viewTitleHeight;
  return m;
}

POINT MtPointer::Ruler(double fraction) const {
  return {layout.timeAreaX + (int)((layout.clientRight - layout.timeAreaX) * fraction), layout.rulerTop + 12};
}
POINT MtPointer::FirstRow(double fraction) const { return {Ruler(fraction).x, layout.rowsTop + 20}; }
POINT MtPointer::ButtonBar(int x, int y) const { return {layout.buttonBarLeft + x, layout.buttonBarTop + y}; }
uint32_t MtPointer::PositionAt(POINT p) const { return (uint32_t)(p.x - layout.timeAreaX) * kSamplesPerPixel; }
void MtPointer::Focus() const {
  BringToFront(window);
  ClickAt(window, {300, layout.buttonBarTop / 2});
}

std::string PlayThenStop(DrivenProgram& program, const MtPointer& mt, const std::string& device, int64_t bytes,
                         const POINT* play, bool endsByItself) {
  mt.Focus();
  DeleteFileA(device.c_str());
  if (play) ClickAt(mt.window, *play);
  else TypeKey(VK_SPACE);
  const bool started = AnswerBoxesUntil(program, [&] { return FileByteCount(device) >= bytes; }, 30000);
  if (started && !endsByItself) TypeKey(VK_SPACE);
  int64_t last = -1;
  DWORD stableSince = GetTickCount();
  AnswerBoxesUntil(
      program,
      [&] {
        const int64_t now = FileByteCount(device);
        if (now != last) {
          last = now;
          stableSince = GetTickCount();
        }
        return GetTickCount() - stableSince >= 1500;
      },
      30000);
  return ReadWholeFile(device);
}
