// Pictures of what the harness's X display shows: a capture of what a
// window's client rectangle shows (for pixel checks, or saved as a BMP for a
// person to look at), and a PNG of the whole display taken with
// ImageMagick's import, in screenshots/ of the test root. Test threads only.
#pragma once
#include <windows.h>
#include <cstdint>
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
// screenshots/NAME.png of the whole display; fails the test when none was written.
void SaveScreenshot(const char* name);
// The same in two halves, for a test that reads the display meanwhile: Start
// sets the capture going (the display must not change until Finish), Finish
// waits for the file and fails the test when none was written.
struct PendingScreenshot {
  std::string unixPath, dosPath;
};
PendingScreenshot StartScreenshot(const char* name);
void FinishScreenshot(const PendingScreenshot& shot);
