// The program's views against the screen (see views_on_screen.h).
#include "tests/support/views_on_screen.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>
#include "resources/resource_ids.h"
#include "shell/shades_file.h"
#include "shell/skin.h"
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

// A width x height picture that draw lays into a memory DC.
template <class Draw>
ScreenPicture DrawnPicture(int width, int height, Draw draw) {
  ScreenPicture s;
  if (width <= 0 || height <= 0) return s;
  s.width = width;
  s.height = height;
  s.rgb.resize(size_t(width) * height);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  draw(mem, screen);
  GdiFlush();
  const uint32_t* p = static_cast<const uint32_t*>(bits);
  for (size_t i = 0; i < s.rgb.size(); ++i) s.rgb[i] = p[i] & 0xFFFFFF;
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return s;
}

// Distinct colours of the screen's picture of r, every third pixel each way.
size_t ColoursOnScreen(const RECT& r) {
  const ScreenPicture p = DrawnPicture(r.right - r.left, r.bottom - r.top, [&](HDC mem, HDC screen) {
    BitBlt(mem, 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY);
  });
  std::set<uint32_t> colours;
  for (int y = 0; y < p.height; y += 3)
    for (int x = 0; x < p.width; x += 3) colours.insert(p.At(x, y));
  return colours.size();
}

// The tile the main window's background is laid with, from the skin library
// of the program folder, as the screen shows it.
ScreenPicture MainBackgroundTile(const std::string& folder) {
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


bool AnyBoxShown(const DrivenProgram& program) {
  for (HWND w : ProgramWindows(program))
    if (IsWindowVisible(w) && WindowClass(w) == "KELVARION_MESSAGE") return true;
  return false;
}

// Waits until no box is shown and the arrangement of the shown windows has
// stayed the same for a second (the views have placed and sized themselves).
void WaitForTheViewsToSettle(DrivenProgram& program) {
  std::string last;
  DWORD stableSince = GetTickCount();
  AnswerBoxesUntil(program, [&] {
    const std::string now = Arrangement(program);
    if (now != last || AnyBoxShown(program)) {
      last = now;
      stableSince = GetTickCount();
      return false;
    }
    return GetTickCount() - stableSince >= 1000;
  }, 20000);
  Sleep(500);   // their paint
}

}  // namespace

ScreenPicture CaptureScreen() {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  return DrawnPicture(width, height, [&](HDC mem, HDC screen) { BitBlt(mem, 0, 0, width, height, screen, 0, 0, SRCCOPY); });
}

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

std::string ShownWindowsWithNothingDrawn(const DrivenProgram& program) {
  std::string out;
  for (HWND w : ProgramWindows(program)) {
    RECT r;
    if (!IsWindowVisible(w) || !GetWindowRect(w, &r)) continue;
    if (ColoursOnScreen(r) < 4) out += Describe(w, r);
  }
  return out;
}

namespace {

// The main window's background as the screen shows it now: its tile, where its
// client area lies, and the screen's picture.
struct MainBackgroundOnScreen {
  std::string missing;   // why there is nothing to compare with, else empty
  HWND main = nullptr;
  ScreenPicture tile, screen;
  RECT client = {};      // screen coordinates
  POINT origin = {};
  bool ShowsBackground(LONG x, LONG y) const {
    return screen.At(x, y) == tile.At((x - origin.x) % tile.width, (y - origin.y) % tile.height);
  }
  // The part of r inside the client area and the screen.
  bool Seen(const RECT& r, RECT* seen) const {
    if (!IntersectRect(seen, &r, &client)) return false;
    seen->left = std::max<LONG>(seen->left, 0);
    seen->top = std::max<LONG>(seen->top, 0);
    seen->right = std::min<LONG>(seen->right, screen.width);
    seen->bottom = std::min<LONG>(seen->bottom, screen.height);
    return seen->left < seen->right && seen->top < seen->bottom;
  }
};

MainBackgroundOnScreen MainBackgroundNow(const DrivenProgram& program) {
  MainBackgroundOnScreen b;
  b.tile = MainBackgroundTile(program.folder);
  if (b.tile.rgb.empty()) {
    b.missing = "no main background tile in the skin library\n";
    return b;
  }
  for (HWND w : ProgramWindows(program))
    if (WindowClass(w) == "KELVARION_MAIN" && WindowTitle(w) == "Ostrevan") b.main = w;
  if (!b.main) {
    b.missing = "no main window\n";
    return b;
  }
  GetClientRect(b.main, &b.client);
  ClientToScreen(b.main, &b.origin);
  OffsetRect(&b.client, b.origin.x, b.origin.y);
  b.screen = CaptureScreen();
  return b;
}

}  // namespace

std::string ShownViewsShowingTheMainBackground(const DrivenProgram& program) {
  const MainBackgroundOnScreen b = MainBackgroundNow(program);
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
  const MainBackgroundOnScreen b = MainBackgroundNow(program);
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

void CheckEveryViewOnScreen(const char* folderName, const char* shotPrefix) {
  const std::string folder = MakeProgramFolder(folderName);
  DrivenProgram program;
  ASSERT_TRUE(StartProgram(&program, folder, ""));
  HWND main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", 30000);
  ASSERT_NE(main, nullptr);
  // Start-up ends with the first-start tips, over the views, which are drawn
  // behind them.
  HWND tips = nullptr;
  {
    std::string last;
    DWORD stableSince = GetTickCount();
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 60000) {
      tips = WaitForProgramWindow(program, "KELVARION_MESSAGE", "WELCOME", 0);
      const std::string now = Arrangement(program);
      if (now != last || !tips || !IsWindowVisible(tips)) {
        last = now;
        stableSince = GetTickCount();
      } else if (GetTickCount() - stableSince >= 1000) {
        break;
      }
      Sleep(100);
    }
    ASSERT_TRUE(tips && IsWindowVisible(tips)) << "no first-start tips";
    Sleep(500);   // the views' paint
    SCOPED_TRACE("tips");
    EXPECT_EQ(ShownViewsShowingTheMainBackground(program), "") << Arrangement(program);
    SaveScreenshot((std::string(shotPrefix) + "-tips").c_str());
  }
  HWND mt = nullptr;
  ASSERT_TRUE(AnswerBoxesUntil(program, [&] {
    mt = WaitForProgramWindow(program, "KELVARION_MULTITRACK", nullptr, 0);
    return program.answeredBoxes.find("WELCOME") != std::string::npos && mt && IsWindowVisible(mt) &&
           !AnyBoxShown(program);
  }, 60000)) << program.answeredBoxes;
  program.answeredBoxes.clear();

  auto check = [&](const std::string& step) {
    SCOPED_TRACE(step);
    WaitForTheViewsToSettle(program);
    EXPECT_EQ(ShownWindowsOffScreen(program), "");
    EXPECT_EQ(ShownWindowsWithNothingDrawn(program), "");
    EXPECT_EQ(ShownViewsShowingTheMainBackground(program), "") << Arrangement(program);
    SaveScreenshot((std::string(shotPrefix) + "-" + step).c_str());
  };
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
  Sleep(500);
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
