// Screen captures and screenshots of the tests (see screenshots.h).
#include "tests/support/screenshots.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "tests/support/test_paths.h"

ScreenCapture CaptureClient(HWND w, const RECT* rect) {
  RECT r = {};
  if (rect) r = *rect;
  else GetClientRect(w, &r);
  ScreenCapture c;
  c.width = r.right - r.left;
  c.height = r.bottom - r.top;
  if (c.width <= 0 || c.height <= 0) return c;
  c.stride = (c.width * 3 + 3) & ~3;
  c.bits.resize(size_t(c.stride) * c.height);
  HDC screen = GetDC(w);   // what the window shows, whether or not another window covers it
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = c.width;
  bi.bmiHeader.biHeight = c.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, c.width, c.height, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  std::memcpy(c.bits.data(), bits, c.bits.size());
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(w, screen);
  return c;
}

bool SaveCaptureAsBmp(const ScreenCapture& c, const std::string& path) {
  BITMAPINFOHEADER h = {sizeof h, c.width, c.height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  BITMAPFILEHEADER fh = {};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof h;
  fh.bfSize = fh.bfOffBits + DWORD(c.bits.size());
  std::string out(reinterpret_cast<const char*>(&fh), sizeof fh);
  out.append(reinterpret_cast<const char*>(&h), sizeof h);
  out.append(reinterpret_cast<const char*>(c.bits.data()), c.bits.size());
  return WriteWholeFile(path, out);
}

PendingScreenshot StartScreenshot(const char* name) {
  PendingScreenshot shot;
  const char* root = std::getenv("OSTREVAN_TEST_ROOT");
  EXPECT_NE(root, nullptr);
  if (!root) return shot;
  shot.unixPath = std::string(root) + "/screenshots/" + name + ".png";
  std::string command = "/bin/sh -c \"mkdir -p '" + std::string(root) + "/screenshots' && import -window root '" +
                        shot.unixPath + "' 2> '" + std::string(root) + "/screenshots/import.log'\"";
  STARTUPINFOA si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  EXPECT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      << "GetLastError " << GetLastError();
  if (pi.hProcess) {
    WaitForSingleObject(pi.hProcess, 20000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  char dosPath[MAX_PATH];
  std::snprintf(dosPath, sizeof dosPath, "Z:%s", shot.unixPath.c_str());
  for (char* p = dosPath; *p; ++p)
    if (*p == '/') *p = '\\';
  shot.dosPath = dosPath;
  return shot;
}

void FinishScreenshot(const PendingScreenshot& shot) {
  ASSERT_FALSE(shot.dosPath.empty()) << "no screenshot was started";
  // The wait does not follow a Unix child under Wine: the file is polled for.
  std::string png;
  for (int i = 0; i < 200 && (png.size() < 1000 || png.substr(png.size() - 8, 4) != "IEND"); ++i) {
    Sleep(50);
    png = ReadWholeFile(shot.dosPath);
  }
  ASSERT_GT(png.size(), 1000u) << shot.unixPath;
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

void SaveScreenshot(const char* name) { FinishScreenshot(StartScreenshot(name)); }
