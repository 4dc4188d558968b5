// Reader of .bmp files for the setup's backgrounds: Windows (40-byte) and
// OS/2 (12-byte core) headers, 1 to 32 bits per pixel, uncompressed only.
//
// File layout (little-endian):
//   offset  size  field
//   0       2     "BM"
//   2       4     file size (the pixel data runs from the offset below to here)
//   10      4     offset of the pixel data
//   14      4     header size: 40 (Windows) or 12 (OS/2 core)
//   Windows: 18 width(4) 22 height(4) 26 planes(2) 28 bits(2) 30 compression(4) ... 46 colours used(4)
//   OS/2:    18 width(2) 20 height(2) 22 planes(2) 24 bits(2)
//   then the palette: 4 bytes an entry (B, G, R, 0), 3 bytes for a core header
// The file is untrusted: every size and offset is checked against the bytes there.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// A bitmap file turned into one packed DIB: the 40-byte header, the palette
// (4 bytes an entry) and the pixels.
struct BmpImage {
  BITMAPINFOHEADER header{};
  std::vector<RGBQUAD> palette;
  std::vector<std::uint8_t> pixels;
};

// False for a file that is not an uncompressed "BM" bitmap or is short.
bool ParseBmpFile(const std::uint8_t* data, std::size_t size, BmpImage& out);

// A device-dependent bitmap for dc made from the file at path, or nullptr.
HBITMAP ReadBmpFile(HDC dc, const char* path);
