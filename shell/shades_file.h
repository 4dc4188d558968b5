// Reader of skin libraries: the default KelvarionGraphics.dll and the user's
// Shades files (.shd), both resource-only Windows libraries. A Shades file is
// outside input, so it is never handed to the system loader (that would run
// its code): the file is read into memory and its resource directory parsed
// here with every offset, count and size checked, and each bitmap resource is
// checked before a bitmap is made from it. Any thread; no shared state.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A packed DIB (BITMAPINFOHEADER, colour table or masks, pixels) inside a
// library, checked to be complete and of a kind the skin can use.
struct CheckedDib {
  const uint8_t* header = nullptr;   // BITMAPINFOHEADER and colour table / masks
  uint32_t headerBytes = 0;          // header + table
  const uint8_t* pixels = nullptr;
  uint32_t pixelBytes = 0;
  int32_t width = 0, height = 0;     // height positive; topDown from the sign
  bool topDown = false;
  uint16_t bitCount = 0;
};

struct SkinLibraryEntry {
  std::string upperName;             // resource names compare without case
  uint32_t offset = 0, size = 0;     // of the bitmap data in the file bytes
};

struct SkinLibrary {
  std::string path;
  std::vector<uint8_t> bytes;        // the whole file
  std::vector<SkinLibraryEntry> bitmaps;   // the named RT_BITMAP resources
  bool loaded = false;
};

// Largest library accepted, and the largest bitmap side and pixel area.
constexpr uint32_t kMaxSkinLibraryBytes = 256u * 1024 * 1024;
constexpr int32_t kMaxSkinBitmapSide = 16384;
constexpr uint64_t kMaxSkinBitmapPixels = 32ull * 1024 * 1024;

// Parses a library image held in memory; false (lib untouched) when it is not
// a well-formed resource library. Takes a copy of the bytes on success.
bool ParseSkinLibrary(const uint8_t* data, size_t size, SkinLibrary* lib);
// Reads and parses the file; false when it cannot be read or is not sound.
bool LoadSkinLibraryFile(const char* path, SkinLibrary* lib);
void FreeSkinLibrary(SkinLibrary* lib);
// Finds a bitmap by name and checks it; false when absent or malformed.
bool FindSkinLibraryBitmap(const SkinLibrary& lib, const char* name, CheckedDib* dib);
// Checks a packed DIB of size bytes.
bool CheckPackedDib(const uint8_t* data, uint32_t size, CheckedDib* dib);
