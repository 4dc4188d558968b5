// Pictures of what the harness's X display shows: a capture of what a
// window's client rectangle shows (for pixel checks, or saved as a BMP for a
// person to look at), a capture of the whole screen, and a PNG of it in
// screenshots/ of the test root. Test threads only.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ScreenCapture {
  int width = 0, height = 0, stride = 0;
  std::vector<uint8_t> bits;   // bottom-up 24-bit rows
  COLORREF At(int x, int y) const {
    const uint8_t* p = bits.data() + size_t(height - 1 - y) * stride + size_t(x) * 3;
    return RGB(p[2], p[1], p[0]);
  }
};

// The rectangle r of window w's client area (the whole client with r null).
ScreenCapture CaptureClient(HWND w, const RECT* r = nullptr);
bool SaveCaptureAsBmp(const ScreenCapture& c, const std::string& path);
// A picture as 0xRRGGBB, top row first.
struct ScreenPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int x, int y) const { return rgb[size_t(y) * width + x]; }
};
// A width x height picture that draw lays into a memory DC (given with the
// screen's DC).
ScreenPicture DrawnPicture(int width, int height, const std::function<void(HDC memory, HDC screen)>& draw);
// The whole screen.
ScreenPicture CaptureScreen();
// Pixels w x h from (x, y) of skin bitmap `name` (0xBBGGRR, top row first), as
// the screen shows them; empty when the skin has no such bitmap.
std::vector<COLORREF> SkinPixels(const char* name, int x, int y, int w, int h);

// screenshots/NAME.png of the whole display, or of a capture of it taken
// for the test's checks; fails the test when none was written.
void SaveScreenshot(const char* name);
void SaveScreenshot(const char* name, const ScreenPicture& screen);
