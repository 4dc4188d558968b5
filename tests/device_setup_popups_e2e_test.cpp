// The real Ostrevan.exe with its "Midi Device Setup" and "Sync Device Setup"
// popups opened from the Options menu: the combo boxes line up inside the
// client area, the popup is modal while it is up (the MultiTrack and the
// main window are disabled: a click on the MultiTrack and Space start no
// play and leave the popup the keys; F1 on the keyboard recalls no layout)
// and Escape closes it. After it has closed, the same click, Space and F1 act, so the
// test would see them act while it is up. Screenshots of both popups are
// saved.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <string>
#include <vector>
#include "resources/resource_ids.h"
#include "tests/support/program_driver.h"
#include "tests/support/queue_rounds.h"
#include "tests/support/screenshots.h"

namespace {

// What the program shows: each visible top-level window and its rectangle.
std::string Layout(const DrivenProgram& program) {
  std::vector<std::string> lines;
  for (HWND w : ProgramWindows(program)) {
    if (!IsWindowVisible(w)) continue;
    RECT r;
    GetWindowRect(w, &r);
    lines.push_back(WindowClass(w) + " " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                    std::to_string(r.right) + "," + std::to_string(r.bottom) + "\n");
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines) out += l;
  return out;
}

std::string BoxTexts(const DrivenProgram& program) {
  std::string out;
  for (HWND w : ProgramWindows(program))
    if (IsWindowVisible(w) && WindowClass(w) == "KELVARION_MESSAGE") out += WindowTitle(w) + ": " + StaticTexts(w) + "\n";
  return out;
}

// A real left click at a point of the window's client area, then Space, as
// the keyboard and mouse give them to whatever window is under the cursor
// and has the focus; each once the program has taken what came before
// (a round through its queue), and the round after Space ends once the
// program has taken it too.
void ClickAndPressSpace(const DrivenProgram& program, HWND main, HWND w, int x, int y) {
  POINT p = {x, y};
  ClientToScreen(w, &p);
  SetCursorPos(p.x, p.y);
  RoundThroughTheQueue(program, main);
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  RoundThroughTheQueue(program, main);
  keybd_event(VK_SPACE, 0, 0, 0);
  keybd_event(VK_SPACE, 0, KEYEVENTF_KEYUP, 0);
  RoundThroughTheQueue(program, main);
}

std::string At(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// Moves the MultiTrack 40 and 30 pixels from where the F-key layouts put
// it, presses F1 on the keyboard and tells where the MultiTrack is once the
// program has taken the key (a round through its queue).
std::string MoveMultiTrackAndPressF1(const DrivenProgram& program, HWND main, HWND mt, POINT home) {
  SetWindowPos(mt, nullptr, home.x + 40, home.y + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RoundThroughTheQueue(program, main);
  keybd_event(VK_F1, 0, 0, 0);
  keybd_event(VK_F1, 0, KEYEVENTF_KEYUP, 0);
  RoundThroughTheQueue(program, main);
  RECT r;
  GetWindowRect(mt, &r);
  return At(r.left, r.top);
}

struct ComboFind {
  std::vector<HWND> combos;
};
BOOL CALLBACK CollectCombo(HWND w, LPARAM p) {
  if (WindowClass(w) == "ComboBox" || WindowClass(w) == "COMBOBOX")
    reinterpret_cast<ComboFind*>(p)->combos.push_back(w);
  return TRUE;
}

}  // namespace

TEST(DeviceSetupPopupsE2E, TheMidiAndSyncPopupsAreAlignedModalAndCloseWithEscape) {
  const std::string folder = MakeProgramFolder("device-setup-popups");
  DrivenProgram program;
  ASSERT_TRUE(StartProgram(&program, folder, ""));
  if (HWND box = WaitForProgramWindow(program, nullptr, "WELCOME", kProgramStartMs)) PressKey(box, VK_RETURN);
  HWND main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", kProgramStartMs);
  ASSERT_NE(main, nullptr);
  HWND mt = nullptr;
  ASSERT_TRUE(AnswerBoxesUntil(program, [&] {
    mt = WaitForProgramWindow(program, "KELVARION_MULTITRACK", nullptr, 0);
    return mt && IsWindowVisible(mt) && !AnyBoxShown(program);
  }, 30000)) << program.answeredBoxes;
  RoundThroughTheQueue(program, main);
  RECT home;
  GetWindowRect(mt, &home);
  const POINT mtHome = {home.left, home.top};   // where every F-key layout puts it

  struct Case {
    UINT command;
    const char* cls;
    size_t rows;
    const char* shot;
  };
  for (const Case& c : {Case{IDM_MIDI_SETUP, "KELVARION_MIDISETUP", 2, "midi_device_setup_program"},
                        Case{IDM_SYNC_SETUP, "KELVARION_SYNCSETUP", 4, "sync_device_setup_program"}}) {
    SCOPED_TRACE(c.cls);
    PostMessageA(main, WM_COMMAND, c.command, 0);
    HWND popup = WaitForProgramWindow(program, c.cls, nullptr, 10000);
    ASSERT_NE(popup, nullptr);
    for (DWORD start = GetTickCount(); !IsWindowVisible(popup) && GetTickCount() - start < 30000;) Sleep(20);
    RoundThroughTheQueue(program, main);   // the popup painted
    SaveScreenshot(c.shot);

    // The combos: one left edge, 4 pixels short of the client's right edge,
    // inside the client area.
    ComboFind found;
    EnumChildWindows(popup, CollectCombo, reinterpret_cast<LPARAM>(&found));
    ASSERT_EQ(found.combos.size(), c.rows);
    RECT client;
    GetClientRect(popup, &client);
    int left = -1;
    for (HWND combo : found.combos) {
      RECT r;
      GetWindowRect(combo, &r);
      MapWindowPoints(nullptr, popup, reinterpret_cast<POINT*>(&r), 2);
      if (left < 0) left = r.left;
      EXPECT_EQ(r.left, left);
      EXPECT_EQ(r.right, client.right - 4);
      EXPECT_GE(r.top, 0);
      EXPECT_LE(r.bottom, client.bottom);
    }

    // Modal: the MultiTrack takes no click and plays nothing, the menu is
    // not at hand, F1 recalls no layout.
    EXPECT_FALSE(IsWindowEnabled(mt));
    EXPECT_FALSE(IsWindowEnabled(main));
    const std::string before = Layout(program);
    ClickAndPressSpace(program, main, mt, 400, 200);
    EXPECT_FALSE(AnyBoxShown(program)) << "a play started under the popup: " << BoxTexts(program);
    EXPECT_EQ(Layout(program), before);
    EXPECT_EQ(MoveMultiTrackAndPressF1(program, main, mt, mtHome), At(mtHome.x + 40, mtHome.y + 30))
        << "F1 recalled a layout under the popup";
    SetWindowPos(mt, nullptr, mtHome.x, mtHome.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    // Escape, pressed where the focus is: the popup closes, the views work again.
    keybd_event(VK_ESCAPE, 0, 0, 0);
    keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
    for (DWORD start = GetTickCount(); IsWindow(popup) && GetTickCount() - start < 30000;) Sleep(20);
    EXPECT_FALSE(IsWindow(popup)) << "Escape closes the popup";
    EXPECT_TRUE(IsWindowEnabled(mt));
    EXPECT_TRUE(IsWindowEnabled(main));
  }

  // With no popup up, the same click and Space start a play (which warns:
  // no output device is assigned here), and F1 recalls its layout.
  // The box may be answered in the same look that finds it: one answered
  // since counts as shown.
  const size_t answered = program.answeredBoxes.size();
  const ExpectedBoxes noOutput = {"WARNING!: No Active Track Is Assigned To A Valid Output!"};
  ClickAndPressSpace(program, main, mt, 400, 200);
  EXPECT_TRUE(AnswerBoxesUntil(program, [&] {
    return AnyBoxShown(program) || program.answeredBoxes.size() > answered;
  }, 20000, noOutput)) << "the click and Space reach the MultiTrack";
  AnswerBoxesUntil(program, [&] { return !AnyBoxShown(program); }, 10000, noOutput);
  EXPECT_EQ(MoveMultiTrackAndPressF1(program, main, mt, mtHome), At(mtHome.x, mtHome.y)) << "F1 recalls its layout";

  PostMessageA(main, WM_CLOSE, 0, 0);
  AnswerBoxesUntil(program, [&] { return !program.Running(); }, 60000, 'N');
  EXPECT_EQ(program.WaitForExit(10000), 0);
}
