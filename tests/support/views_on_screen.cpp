// The program's views against the screen (see views_on_screen.h).
#include "tests/support/views_on_screen.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include "resources/resource_ids.h"
#include "shell/shades_file.h"
#include "shell/skin.h"
#include "tests/support/queue_rounds.h"
#include "tests/support/screenshots.h"

namespace {

std::string Describe(HWND w, const RECT& r) {
  char text[300];
  std::snprintf(text, sizeof text, "%s \"%s\" (%ld,%ld)-(%ld,%ld)\n", WindowClass(w).c_str(), WindowTitle(w).c_str(),
                r.left, r.top, r.right, r.bottom);
  return text;
}

// The shown windows and their frames, as one text to compare.
std::string Arrangement(const DrivenProgram& program) {
  std::string out;
  for (HWND w : ProgramWindows(program)) {
    RECT r;
    if (IsWindowVisible(w) && GetWindowRect(w, &r)) out += Describe(w, r);
  }
  return out;
}

// Distinct colours of the screen's picture of r, every third pixel each way
// (black where r lies off the screen), counted up to `enough`.
size_t ColoursOnScreen(const ScreenPicture& screen, const RECT& r, size_t enough) {
  std::vector<uint32_t> colours;
  for (LONG y = r.top; y < r.bottom; y += 3)
    for (LONG x = r.left; x < r.right; x += 3) {
      const bool shown = x >= 0 && y >= 0 && x < screen.width && y < screen.height;
      const uint32_t c = shown ? screen.At(x, y) : 0;
      if (std::find(colours.begin(), colours.end(), c) != colours.end()) continue;
      colours.push_back(c);
      if (colours.size() >= enough) return colours.size();
    }
  return colours.size();
}

// The tile the main window's background is laid with, from the skin library
// of the program folder, as the screen shows it.
ScreenPicture ReadMainBackgroundTile(const std::string& folder) {
  SkinLibrary lib;
  CheckedDib dib;
  if (!LoadSkinLibraryFile((folder + kSkinLibraryName).c_str(), &lib) ||
      !FindSkinLibraryBitmap(lib, "JOQ_Main_Bkgrnd", &dib) || dib.width <= 0 || dib.height <= 0)
    return ScreenPicture();
  std::vector<uint32_t> info((dib.headerBytes + 3) / 4);   // aligned copy of header and table
  std::memcpy(info.data(), dib.header, dib.headerBytes);
  return DrawnPicture(dib.width, dib.height, [&](HDC mem, HDC) {
    SetDIBitsToDevice(mem, 0, 0, dib.width, dib.height, 0, 0, 0, dib.height, dib.pixels,
                      reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
  });
}


// The same, read once for each program folder.
const ScreenPicture& MainBackgroundTile(const std::string& folder) {
  static std::string readFrom;
  static ScreenPicture tile;
  if (folder != readFrom) {
    tile = ReadMainBackgroundTile(folder);
    readFrom = folder;
  }
  return tile;
}

HWND MainWindowOf(const DrivenProgram& program) {
  for (HWND w : ProgramWindows(program))
    if (WindowClass(w) == "KELVARION_MAIN" && WindowTitle(w) == "Ostrevan") return w;
  return nullptr;
}

// Waits until the shown windows are arranged and painted: two rounds
// through the program's queue in a row found the same arrangement (the views
// have placed and sized themselves and the step's work is done) and no box.
// Boxes are answered meanwhile.
void WaitForTheViewsToSettle(DrivenProgram& program) {
  const HWND main = MainWindowOf(program);
  std::string last;
  int rounds = 0;
  AnswerBoxesUntil(program, [&] {
    if (!RoundThroughTheQueue(program, main)) return false;
    const std::string now = Arrangement(program);
    const bool settled = ++rounds >= 2 && now == last && !AnyBoxShown(program);
    last = now;
    return settled;
  }, 20000);
}

}  // namespace

std::string ShownWindowsOffScreen(const DrivenProgram& program) {
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  std::string out;
  for (HWND w : ProgramWindows(program)) {
    RECT r;
    if (!IsWindowVisible(w) || !GetWindowRect(w, &r)) continue;
    if (r.left < 0 || r.top < 0 || r.right > sw || r.bottom > sh) out += Describe(w, r);
  }
  return out;
}

std::string ShownWindowsWithNothingDrawn(const DrivenProgram& program, const ScreenPicture& screen) {
  std::string out;
  for (HWND w : ProgramWindows(program)) {
    RECT r;
    if (!IsWindowVisible(w) || !GetWindowRect(w, &r)) continue;
    if (ColoursOnScreen(screen, r, 4) < 4) out += Describe(w, r);
  }
  return out;
}

namespace {

// The main window's background on a picture of the screen: its tile, where its
// client area lies, and the picture.
struct MainBackgroundOnScreen {
  std::string missing;   // why there is nothing to compare with, else empty
  HWND main = nullptr;
  const ScreenPicture* tile = nullptr;
  const ScreenPicture* screen = nullptr;
  RECT client = {};      // screen coordinates
  POINT origin = {};
  bool ShowsBackground(LONG x, LONG y) const {
    return screen->At(x, y) == tile->At((x - origin.x) % tile->width, (y - origin.y) % tile->height);
  }
  // The part of r inside the client area and the screen.
  bool Seen(const RECT& r, RECT* seen) const {
    if (!IntersectRect(seen, &r, &client)) return false;
    seen->left = std::max<LONG>(seen->left, 0);
    seen->top = std::max<LONG>(seen->top, 0);
    seen->right = std::min<LONG>(seen->right, screen->width);
    seen->bottom = std::min<LONG>(seen->bottom, screen->height);
    return seen->left < seen->right && seen->top < seen->bottom;
  }
};

MainBackgroundOnScreen MainBackgroundOn(const DrivenProgram& program, const ScreenPicture& screen) {
  MainBackgroundOnScreen b;
  b.screen = &screen;
  b.tile = &MainBackgroundTile(program.folder);
  if (b.tile->rgb.empty()) {
    b.missing = "no main background tile in the skin library\n";
    return b;
  }
  b.main = MainWindowOf(program);
  if (!b.main) {
    b.missing = "no main window\n";
    return b;
  }
  GetClientRect(b.main, &b.client);
  ClientToScreen(b.main, &b.origin);
  OffsetRect(&b.client, b.origin.x, b.origin.y);
  return b;
}

}  // namespace

std::string ShownViewsShowingTheMainBackground(const DrivenProgram& program) {
  return ShownViewsShowingTheMainBackground(program, CaptureScreen());
}

std::string ShownViewsShowingTheMainBackground(const DrivenProgram& program, const ScreenPicture& screen) {
  const MainBackgroundOnScreen b = MainBackgroundOn(program, screen);
  if (!b.missing.empty()) return b.missing;
  std::string out;
  for (HWND w : ProgramWindows(program)) {
    RECT r, seen;
    if (w == b.main || !IsWindowVisible(w) || !GetWindowRect(w, &r) || !b.Seen(r, &seen)) continue;
    size_t samples = 0, background = 0;
    for (LONG y = seen.top; y < seen.bottom; y += 3)
      for (LONG x = seen.left; x < seen.right; x += 3) {
        ++samples;
        if (b.ShowsBackground(x, y)) ++background;
      }
    if (samples && background * 2 > samples) out += Describe(w, r);
  }
  return out;
}

std::string UncoveredAreasNotShowingTheMainBackground(const DrivenProgram& program, const std::vector<RECT>& areas) {
  const ScreenPicture screen = CaptureScreen();
  const MainBackgroundOnScreen b = MainBackgroundOn(program, screen);
  if (!b.missing.empty()) return b.missing;
  std::vector<RECT> shown;
  for (HWND w : ProgramWindows(program)) {
    RECT r;
    if (w != b.main && IsWindowVisible(w) && GetWindowRect(w, &r)) shown.push_back(r);
  }
  std::string out;
  for (const RECT& area : areas) {
    RECT seen;
    if (!b.Seen(area, &seen)) continue;
    size_t samples = 0, other = 0;
    for (LONG y = seen.top; y < seen.bottom; y += 3)
      for (LONG x = seen.left; x < seen.right; x += 3) {
        const POINT p = {x, y};
        if (std::any_of(shown.begin(), shown.end(), [&](const RECT& r) { return PtInRect(&r, p); })) continue;
        ++samples;
        if (!b.ShowsBackground(x, y)) ++other;
      }
    if (other * 100 > samples) {
      char text[120];
      std::snprintf(text, sizeof text, "(%ld,%ld)-(%ld,%ld): %zu of %zu\n", area.left, area.top, area.right, area.bottom,
                    other, samples);
      out += text;
    }
  }
  return out;
}

void CheckShownViewsOnScreen(DrivenProgram& program, const std::string& step, const char* shotPrefix) {
  SCOPED_TRACE(step);
  WaitForTheViewsToSettle(program);
  // One picture of the screen for the checks and the screenshot.
  const ScreenPicture screen = CaptureScreen();
  EXPECT_EQ(ShownWindowsOffScreen(program), "");
  EXPECT_EQ(ShownWindowsWithNothingDrawn(program, screen), "");
  EXPECT_EQ(ShownViewsShowingTheMainBackground(program, screen), "") << Arrangement(program);
  SaveScreenshot((std::string(shotPrefix) + "-" + step).c_str(), screen);
}

void CheckEveryViewOnScreen(const char* folderName, const char* shotPrefix) {
  const std::string folder = MakeProgramFolder(folderName);
  DrivenProgram program;
  ASSERT_TRUE(StartProgram(&program, folder, ""));
  HWND main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", 30000);
  ASSERT_NE(main, nullptr);
  // Start-up ends with the first-start tips, over the views, which are drawn
  // behind them: two rounds through the program's queue in a row with the
  // tips up find the same arrangement.
  HWND tips = nullptr;
  {
    std::string last;
    int rounds = 0;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 60000) {
      tips = WaitForProgramWindow(program, "KELVARION_MESSAGE", "WELCOME", 0);
      if (tips && IsWindowVisible(tips) && RoundThroughTheQueue(program, main)) {
        const std::string now = Arrangement(program);
        if (++rounds >= 2 && now == last) break;
        last = now;
      } else {
        rounds = 0;
      }
      Sleep(100);
    }
    ASSERT_TRUE(tips && IsWindowVisible(tips)) << "no first-start tips";
    SCOPED_TRACE("tips");
    const ScreenPicture screen = CaptureScreen();
    EXPECT_EQ(ShownViewsShowingTheMainBackground(program, screen), "") << Arrangement(program);
    SaveScreenshot((std::string(shotPrefix) + "-tips").c_str(), screen);
  }
  HWND mt = nullptr;
  ASSERT_TRUE(AnswerBoxesUntil(program, [&] {
    mt = WaitForProgramWindow(program, "KELVARION_MULTITRACK", nullptr, 0);
    return program.answeredBoxes.find("WELCOME") != std::string::npos && mt && IsWindowVisible(mt) &&
           !AnyBoxShown(program);
  }, 60000)) << program.answeredBoxes;
  program.answeredBoxes.clear();

  auto check = [&](const std::string& step) { CheckShownViewsOnScreen(program, step, shotPrefix); };
  check("start");
  const WORD keys[] = {VK_F1, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12};
  for (int n = 0; n < 12; n++) {
    keybd_event(BYTE(keys[n]), 0, 0, 0);
    keybd_event(BYTE(keys[n]), 0, KEYEVENTF_KEYUP, 0);
    check("F" + std::to_string(n + 1));
  }
  struct Item { UINT id; const char* cls; const char* name; } items[] = {
      {IDM_VIEW_REGIONS, "KELVARION_REGIONS", "regions"},
      {IDM_VIEW_SOUNDFILE, "KELVARION_SOUNDFILE", "soundfile"},
      {IDM_VIEW_FULL_MIXER, "KELVARION_FULLMIXER", "full-mixer"},
      {IDM_VIEW_LIBRARY, "KELVARION_LIBRARY", "library"},
      {IDM_VIEW_AUTOMATION_GALLERY, "KELVARION_AUTOGALLERY", "gallery"},
      {IDM_VIEW_MULTITRACK, "KELVARION_MULTITRACK", nullptr},
  };
  // From F6 (the mixers and the MultiTrack) each item shows its view; the
  // Regions view was left below the screen's bottom edge first, as a layout
  // stored on a higher screen leaves it.
  keybd_event(VK_F6, 0, 0, 0);
  keybd_event(VK_F6, 0, KEYEVENTF_KEYUP, 0);
  WaitForTheViewsToSettle(program);
  if (HWND regions = WaitForProgramWindow(program, "KELVARION_REGIONS", nullptr, 0)) {
    EXPECT_FALSE(IsWindowVisible(regions));
    SetWindowPos(regions, nullptr, 200, GetSystemMetrics(SM_CYSCREEN) + 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The About box goes at a key (the layout left the main window focused);
  // the views it covered show again.
  PostMessageA(main, WM_COMMAND, IDM_ABOUT, 0);
  HWND about = WaitForProgramWindow(program, "KELVARION_MESSAGE", "About", 20000);
  ASSERT_NE(about, nullptr);
  RoundThroughTheQueue(program, main);   // the box is up and painted over the views
  PressKey(about, VK_SPACE);
  check("about-closed");
  for (const Item& item : items) {
    PostMessageA(main, WM_COMMAND, item.id, 0);
    const std::string step = std::string("view-") + (item.name ? item.name : "multitrack");
    check(step);
    HWND view = WaitForProgramWindow(program, item.cls, nullptr, 0);
    EXPECT_TRUE(view && IsWindowVisible(view)) << step << ": " << item.cls << " not shown";
  }
  EXPECT_EQ(program.answeredBoxes, "");
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(30000), 0);
}

HWND WaitForShownProgramWindow(DrivenProgram& program, const char* cls) {
  HWND w = nullptr;
  AnswerBoxesUntil(program, [&] { return (w = WaitForProgramWindow(program, cls, nullptr, 0)) && IsWindowVisible(w); },
                   30000);
  return w && IsWindowVisible(w) ? w : nullptr;
}

void StartShowingTheMultiTrack(DrivenProgram* program, const std::string& folder, const std::string& arguments,
                               HWND* main, MtPointer* mt) {
  ASSERT_TRUE(StartProgram(program, folder, arguments));
  *main = WaitForProgramWindow(*program, "KELVARION_MAIN", "Ostrevan", kProgramStartMs);
  ASSERT_NE(*main, nullptr) << program->answeredBoxes;
  mt->window = WaitForShownProgramWindow(*program, "KELVARION_MULTITRACK");
  ASSERT_NE(mt->window, nullptr) << program->answeredBoxes;
  ASSERT_TRUE(AnswerBoxesUntilIdle(*program, *main, 30000)) << program->answeredBoxes;
  mt->layout = MeasureMtLayout(mt->window);
}

bool UncoveredMainBackgroundPoint(const DrivenProgram& program, HWND main, POINT* client, HWND also) {
  RECT c;
  GetClientRect(main, &c);
  std::vector<HWND> windows = ProgramWindows(program);
  if (also) windows.push_back(also);
  for (LONG y = c.bottom - 20; y > 40; y -= 16)
    for (LONG x = c.right - 20; x > 20; x -= 16) {
      POINT p = {x, y};
      ClientToScreen(main, &p);
      bool covered = false;
      for (HWND w : windows) {
        RECT r;
        if (w != main && IsWindowVisible(w) && GetWindowRect(w, &r) && PtInRect(&r, p)) covered = true;
      }
      if (!covered) {
        *client = {x, y};
        return true;
      }
    }
  return false;
}
