// The user's own input (see real_input.h).
#include "tests/support/real_input.h"
#include <gtest/gtest.h>
#include <vector>
#include "shell/skin.h"
#include "tests/support/program_driver.h"
#include "tests/support/screenshots.h"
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

// Mouse input at the client point of window w: a move there, and with a
// button flag that button pressed or let go there. The buttons carry their
// position, as the hardware's button events do: a button input without one
// lands wherever the system's pointer is when it is queued, and a busy
// program that takes the X pointer events of an earlier position late puts
// the pointer back there after the move, so the click would land on what
// was under the pointer before. The system makes no move of a press at the
// pointer's own position.
INPUT PointerAt(HWND w, POINT client, DWORD button) {
  POINT p = client;
  ClientToScreen(w, &p);
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dx = static_cast<LONG>((p.x * 65535 + GetSystemMetrics(SM_CXSCREEN) / 2) / (GetSystemMetrics(SM_CXSCREEN) - 1));
  in.mi.dy = static_cast<LONG>((p.y * 65535 + GetSystemMetrics(SM_CYSCREEN) / 2) / (GetSystemMetrics(SM_CYSCREEN) - 1));
  in.mi.dwFlags = button | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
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
  INPUT in = PointerAt(w, client, 0);
  SendInput(1, &in, sizeof in);
  Sleep(50);
}

void ClickAt(HWND w, POINT client, std::initializer_list<WORD> modifiers) {
  MovePointerTo(w, client);
  std::vector<INPUT> in;
  for (WORD m : modifiers) in.push_back(Key(m, false));
  in.push_back(PointerAt(w, client, MOUSEEVENTF_LEFTDOWN));
  Send(in);
  Sleep(120);
  WaitUntilTaken(w);
  in.push_back(PointerAt(w, client, MOUSEEVENTF_LEFTUP));
  for (auto m = modifiers.end(); m != modifiers.begin();) in.push_back(Key(*--m, true));
  Send(in);
  Sleep(50);
}

void DoubleClickAt(HWND w, POINT client) {
  MovePointerTo(w, client);
  std::vector<INPUT> in = {PointerAt(w, client, MOUSEEVENTF_LEFTDOWN), PointerAt(w, client, MOUSEEVENTF_LEFTUP),
                           PointerAt(w, client, MOUSEEVENTF_LEFTDOWN), PointerAt(w, client, MOUSEEVENTF_LEFTUP)};
  Send(in);
  Sleep(50);
}

void RightClickAt(HWND w, POINT client, std::initializer_list<WORD> modifiers, const std::function<void()>& whileHeld) {
  MovePointerTo(w, client);
  std::vector<INPUT> in;
  for (WORD m : modifiers) in.push_back(Key(m, false));
  in.push_back(PointerAt(w, client, MOUSEEVENTF_RIGHTDOWN));
  in.push_back(PointerAt(w, client, MOUSEEVENTF_RIGHTUP));
  Send(in);
  if (whileHeld) whileHeld();
  else WaitUntilTaken(w);
  in.clear();
  for (auto m = modifiers.end(); m != modifiers.begin();) in.push_back(Key(*--m, true));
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
  // A modal popup disables the views until its close has returned: a click
  // before that is lost, and the keys after it go to no view.
  const DWORD until = GetTickCount() + 30000;
  while (!IsWindowEnabled(window) && IsWindow(window) && (LONG)(GetTickCount() - until) < 0) Sleep(10);
  EXPECT_TRUE(IsWindowEnabled(window)) << "the MultiTrack stayed disabled";
  BringToFront(window);
  ClickAt(window, {300, layout.buttonBarTop / 2});
}

namespace {

// The Play button's rectangle in the button bar (right and bottom edges included).
constexpr RECT kPlayButton = {167, 47, 197, 66};

}  // namespace

bool MtPlayButtonShowsUp(const MtPointer& mt) {
  const int w = kPlayButton.right - kPlayButton.left + 1, h = kPlayButton.bottom - kPlayButton.top + 1;
  const std::vector<COLORREF> up = SkinPixels("Audio_MT_Btn_Bar_Y", kPlayButton.left, kPlayButton.top, w, h);
  const POINT at = mt.ButtonBar(kPlayButton.left, kPlayButton.top);
  const RECT r = {at.x, at.y, at.x + w, at.y + h};
  const ScreenCapture c = CaptureClient(mt.window, &r);
  if (up.empty() || c.width != w || c.height != h) return false;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (c.At(x, y) != up[(size_t)y * w + x]) return false;
  return true;
}

bool WaitForMtPlayButtonUp(DrivenProgram& program, const MtPointer& mt, DWORD milliseconds) {
  int looks = 0;
  return AnswerBoxesUntil(program, [&] { return (looks = MtPlayButtonShowsUp(mt) ? looks + 1 : 0) >= 2; },
                          milliseconds);
}

std::string PlayThenStop(DrivenProgram& program, const MtPointer& mt, const std::string& device, int64_t bytes,
                         const POINT* play, bool endsByItself) {
  mt.Focus();
  DeleteFileA(device.c_str());
  if (play) ClickAt(mt.window, *play);
  else TypeKey(VK_SPACE);
  const bool started = AnswerBoxesUntil(program, [&] { return FileByteCount(device) >= bytes; }, 30000);
  EXPECT_TRUE(started) << "the play did not put " << bytes << " bytes on the device; boxes: " << program.answeredBoxes;
  if (started && !endsByItself) TypeKey(VK_SPACE);
  EXPECT_TRUE(WaitForMtPlayButtonUp(program, mt, 30000))
      << "the Play button stayed down: the play did not stop; boxes: " << program.answeredBoxes;
  return ReadWholeFile(device);
}
