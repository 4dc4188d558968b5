// The real Ostrevan.exe with its Zoom, Exploded and Wide mixers on screen:
// each window shows its strips (screenshots of each are written beside the
// program as zoom.bmp, exploded.bmp and wide.bmp), the Exploded mixer's
// Page Up scrolls to the previous section, and the Wide mixer's Right key
// changes the channel it shows.
#include <gtest/gtest.h>
#include <windows.h>
#include <set>
#include <string>
#include <vector>
#include "tests/support/program_driver.h"
#include "tests/support/queue_rounds.h"

namespace {

// How long a look at a view waits for the program to get through what it was
// given (a placement, keys) and paint: the Wide mixer builds its strip again
// for each of the 30 keys below, which takes tens of seconds on a busy
// machine where the program's threads share a processor with several others.
constexpr DWORD kQueueWaitMs = 120000;

struct Shot {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;   // 24-bit rows, top-down
};

Shot Capture(HWND w) {
  Shot s;
  RECT r;
  GetWindowRect(w, &r);
  s.width = r.right - r.left;
  s.height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = s.width;
  bi.bmiHeader.biHeight = -s.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, s.width, s.height, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  const int stride = (s.width * 3 + 3) & ~3;
  s.pixels.assign(static_cast<uint8_t*>(bits), static_cast<uint8_t*>(bits) + stride * s.height);
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return s;
}

void SaveBmp(const Shot& s, const std::string& path) {
  const int stride = (s.width * 3 + 3) & ~3;
  BITMAPFILEHEADER fh = {};
  BITMAPINFOHEADER ih = {};
  ih.biSize = sizeof ih;
  ih.biWidth = s.width;
  ih.biHeight = -s.height;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + stride * s.height;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fwrite(&fh, sizeof fh, 1, f);
  fwrite(&ih, sizeof ih, 1, f);
  fwrite(s.pixels.data(), 1, s.pixels.size(), f);
  fclose(f);
}

// Distinct colours in the rows from `top` down: a strip image has many, an
// empty strip area one.
size_t ColoursBelow(const Shot& s, int top) {
  const int stride = (s.width * 3 + 3) & ~3;
  std::set<uint32_t> colours;
  for (int y = top; y < s.height; y += 2)
    for (int x = 0; x < s.width; x += 2) {
      const uint8_t* p = &s.pixels[y * stride + x * 3];
      colours.insert(p[0] | p[1] << 8 | p[2] << 16);
    }
  return colours.size();
}

bool Differ(const Shot& a, const Shot& b, int top) {
  if (a.width != b.width || a.height != b.height) return true;
  const int stride = (a.width * 3 + 3) & ~3;
  for (size_t i = size_t(top) * stride; i < a.pixels.size(); i++)
    if (a.pixels[i] != b.pixels[i]) return true;
  return false;
}

// The view as the screen shows it once the program has handled everything
// queued for it and painted: captures with a round through the program's
// queue before each, until two agree (what a paint drew reaches the screen
// when the program next waits for messages, after the round may have ended).
Shot SettledCapture(DrivenProgram& program, HWND main, HWND w) {
  Shot s, last;
  for (int round = 0; round < 10; round++) {
    if (!AnswerBoxesUntilIdle(program, main, kQueueWaitMs)) {
      ADD_FAILURE() << "the program did not get through its queue within " << kQueueWaitMs / 1000
                    << " s: starved of processor time, or stuck";
      break;
    }
    last = s;
    s = Capture(w);
    if (round > 0 && !Differ(s, last, 0)) break;
  }
  return s;
}

struct MixerViewsE2E : ::testing::Test {
  std::string folder;
  DrivenProgram program;
  HWND main = nullptr;
  void SetUp() override {
    folder = MakeProgramFolder("mixer-views");
    ASSERT_TRUE(StartProgram(&program, folder, ""));
    if (HWND box = WaitForProgramWindow(program, nullptr, "WELCOME", kProgramStartMs)) PressKey(box, VK_RETURN);
    main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", kProgramStartMs);
    ASSERT_NE(main, nullptr);
  }
  void TearDown() override {
    if (main) PostMessageA(main, WM_CLOSE, 0, 0);
    program.WaitForExit(10000);
  }
  // Shows a hidden view on top and captures it once painted.
  Shot ShowAndCapture(HWND w, int x, int y) {
    SetWindowPos(w, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return SettledCapture(program, main, w);
  }
};

TEST_F(MixerViewsE2E, ZoomExplodedAndWideMixersShowTheirStripsAndFollowTheirKeys) {
  HWND zoom = WaitForProgramWindow(program, "KELVARION_ZOOMMIXER", "Z Mixer", 10000);
  HWND exploded = WaitForProgramWindow(program, "KELVARION_EPLDMIXER", "E Mixer", 10000);
  HWND wide = WaitForProgramWindow(program, "KELVARION_WIDEMIXER", "W Mixer", 10000);
  ASSERT_TRUE(zoom && exploded && wide);
  const int header = 70;   // below the title bar and name band of each view

  RECT zr;
  GetWindowRect(zoom, &zr);
  const int frame = (zr.right - zr.left) % 96;   // the Zoom strips are 96 pixels wide
  SetWindowPos(zoom, nullptr, 0, 0, 6 * 96 + frame, 900, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Shot z = ShowAndCapture(zoom, 0, 40);
  SaveBmp(z, folder + "zoom.bmp");
  EXPECT_GT(ColoursBelow(z, header), 8u);
  ShowWindow(zoom, SW_HIDE);

  Shot e = ShowAndCapture(exploded, 0, 40);
  SaveBmp(e, folder + "exploded.bmp");
  EXPECT_GT(ColoursBelow(e, header), 8u);
  for (int i = 0; i < 2; i++) {   // the previous sections
    PostMessageA(exploded, WM_KEYDOWN, VK_PRIOR, 0);
    PostMessageA(exploded, WM_KEYUP, VK_PRIOR, 0);
  }
  const Shot e2 = SettledCapture(program, main, exploded);
  SaveBmp(e2, folder + "exploded-previous-section.bmp");
  EXPECT_TRUE(Differ(e, e2, header)) << "Page Up left the strip where it was";
  ShowWindow(exploded, SW_HIDE);

  Shot w = ShowAndCapture(wide, 0, 40);
  SaveBmp(w, folder + "wide.bmp");
  EXPECT_GT(ColoursBelow(w, header), 8u);
  for (int i = 0; i < 30; i++) {   // to a Rtn channel, whose module differs from an input's
    PostMessageA(wide, WM_KEYDOWN, VK_RIGHT, 0);
    PostMessageA(wide, WM_KEYUP, VK_RIGHT, 0);
  }
  const Shot w2 = SettledCapture(program, main, wide);
  SaveBmp(w2, folder + "wide-rtn.bmp");
  EXPECT_TRUE(Differ(w, w2, header)) << "Right left the Wide mixer on its channel";
  std::printf("screenshots in %s\n", folder.c_str());
}

}  // namespace

namespace {

TEST_F(MixerViewsE2E, CustomTaperItemOpensTheExplodedMixerOnTheFaderSection) {
  HWND exploded = WaitForProgramWindow(program, "KELVARION_EPLDMIXER", "E Mixer", 10000);
  ASSERT_NE(exploded, nullptr);
  ShowWindow(exploded, SW_HIDE);
  PostMessageA(main, WM_COMMAND, 40194, 0);   // Mixer, Chan Fader Taper, Custom
  ASSERT_TRUE(AnswerBoxesUntilIdle(program, main, kQueueWaitMs)) << program.answeredBoxes;
  ASSERT_TRUE(IsWindowVisible(exploded));
  Shot taper = ShowAndCapture(exploded, 0, 40);
  SaveBmp(taper, folder + "exploded-custom-taper.bmp");
  EXPECT_GT(ColoursBelow(taper, 70), 8u);
}

}  // namespace
