// The setup's .bmp reader: a table of bitmap files made here, read through
// the real path (a file on disk into a device-dependent bitmap for the
// screen) and checked pixel by pixel; broken files fail cleanly.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "setup/bmp_reader.h"

namespace {

// Channels are plain ints from 0 to 255, so a difference between two of them can go below zero
// without wrapping.
struct Colour {
  int r, g, b;
};

// One bitmap to generate. Depths up to 8 need at least one palette entry, since the pixel index is
// taken modulo that count; the deeper cases use 0.
struct BmpSpec {
  int bits;
  bool core;           // OS/2 12-byte header
  int width, height;   // height < 0: top-down
  int paletteEntries;  // written entries (Windows: also the colours-used field when not the full count)
};

// Low byte first, as the format stores its numbers; bits above the width are dropped, so a
// negative height goes out as its two's complement.
void Put16(std::vector<std::uint8_t>& v, unsigned x) { v.push_back(x & 0xFF); v.push_back((x >> 8) & 0xFF); }
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) { Put16(v, x & 0xFFFF); Put16(v, x >> 16); }
// Overwrites four bytes in place, so the vector must already reach at + 3.
void Set32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}

// The multipliers are odd, so the 256 possible indexes give 256 different colours and a wrong
// index shows up as a wrong pixel. Entry 0 is (11, 60, 200) and entry 1 is (48, 151, 253); the
// unequal channels also reveal red and blue swapped.
Colour PaletteColour(int i) { return {(i * 37 + 11) & 0xFF, (i * 91 + 60) & 0xFF, (i * 53 + 200) & 0xFF}; }

// The colour the test expects at (x, y), row 0 the top.
Colour Expected(const BmpSpec& s, int x, int y) {
  // Must stay the same formula as the index in MakeBmp. With 3 entries, pixel (2, 1) gives 11 % 3,
  // entry 2.
  if (s.bits <= 8) return PaletteColour((x * 3 + y * 5) % s.paletteEntries);
  if (s.bits == 16) return {((x + y) % 2) * 128, (x % 2) * 128, (y % 2) * 128};   // 5 bits each
  return {(x * 40 + 10) & 0xFF, (y * 70 + 5) & 0xFF, (x * y * 30 + 99) & 0xFF};
}

// A bitmap file as `s` describes it, every pixel as Expected gives it.
std::vector<std::uint8_t> MakeBmp(const BmpSpec& s) {
  const int rows = s.height < 0 ? -s.height : s.height;
  // Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 is 3
  // units, so 12 bytes with 3 of padding.
  const int stride = ((s.width * s.bits + 31) / 32) * 4;
  const std::uint32_t header = s.core ? 12 : 40;
  const int entryBytes = s.core ? 3 : 4;
  // Pixels follow the palette directly. A Windows file with 3 colours starts them at 14 + 40 + 12
  // = 66, an OS/2 file with 2 colours at 14 + 12 + 6 = 32.
  const std::uint32_t offset = 14 + header + s.paletteEntries * entryBytes;
  std::vector<std::uint8_t> v;
  v.push_back('B');
  v.push_back('M');
  Put32(v, offset + stride * rows);
  Put32(v, 0);
  Put32(v, offset);
  Put32(v, header);
  if (s.core) {
    Put16(v, s.width); Put16(v, s.height); Put16(v, 1); Put16(v, s.bits);
  } else {
    // A colours-used field of 0 stands for the full palette of the depth, so the count is written
    // only when it is smaller, as with 3 colours at 8 bits.
    const bool full = s.bits <= 8 && s.paletteEntries == (1 << s.bits);
    // The damage cases patch these fields by byte offset: width 18, height 22, planes 26, bits 28,
    // compression 30, colours used 46. A change in the layout moves those offsets too.
    Put32(v, s.width); Put32(v, static_cast<std::uint32_t>(s.height)); Put16(v, 1); Put16(v, s.bits);
    Put32(v, 0); Put32(v, stride * rows); Put32(v, 0); Put32(v, 0);
    Put32(v, full ? 0 : s.paletteEntries); Put32(v, 0);
  }
  for (int i = 0; i < s.paletteEntries; ++i) {
    Colour c = PaletteColour(i);
    // Palette entries are stored blue first; the Windows form adds a fourth, zero byte.
    v.push_back(c.b); v.push_back(c.g); v.push_back(c.r);
    if (!s.core) v.push_back(0);
  }
  for (int fileRow = 0; fileRow < rows; ++fileRow) {
    // Without a negative height the file's first row is the bottom one: of 3 rows, file row 0
    // holds y = 2.
    const int y = s.height < 0 ? fileRow : rows - 1 - fileRow;
    // Starts zeroed because the 1-bit and 4-bit pixels are ORed in, and so that the padding is
    // zero.
    std::vector<std::uint8_t> line(stride, 0);
    for (int x = 0; x < s.width; ++x) {
      Colour c = Expected(s, x, y);
      // The fallback to 1 avoids dividing by zero when there is no palette; those depths do not
      // use the index.
      const int index = (x * 3 + y * 5) % (s.paletteEntries ? s.paletteEntries : 1);
      switch (s.bits) {
        // The leftmost pixel is the highest bit: x = 9 goes to byte 1, shifted by 6.
        case 1: line[x / 8] |= static_cast<std::uint8_t>(index << (7 - x % 8)); break;
        case 4: line[x / 2] |= static_cast<std::uint8_t>(index << (x % 2 ? 0 : 4)); break;
        case 8: line[x] = static_cast<std::uint8_t>(index); break;
        case 16: {
          // Five bits a channel, red on top: red and green 128 with blue 0 become 16, 16 and 0,
          // packed as 0x4200 and stored as 00 42.
          unsigned p = ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
          line[x * 2] = p & 0xFF;
          line[x * 2 + 1] = p >> 8;
          break;
        }
        case 24: line[x * 3] = c.b; line[x * 3 + 1] = c.g; line[x * 3 + 2] = c.r; break;
        case 32: line[x * 4] = c.b; line[x * 4 + 1] = c.g; line[x * 4 + 2] = c.r; break;
      }
    }
    v.insert(v.end(), line.begin(), line.end());
  }
  return v;
}

std::string TempPath(const char* name) {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + name;
}

// Each call replaces the same file. The stream closes as the function returns, so the bytes are on
// disk before the reader opens the path.
std::string WriteFixture(const std::vector<std::uint8_t>& bytes) {
  std::string path = TempPath("pendrasil_fixture.bmp");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The caller owns the returned bitmap and must delete it; it is null when the read fails. The
// fixture file is removed either way.
HBITMAP ReadThroughFile(const std::vector<std::uint8_t>& bytes) {
  std::string path = WriteFixture(bytes);
  HDC screen = GetDC(nullptr);
  HBITMAP b = ReadBmpFile(screen, path.c_str());
  ReleaseDC(nullptr, screen);
  DeleteFileA(path.c_str());
  return b;
}

// The bitmap's pixels as 32-bit top-down BGRA.
std::vector<std::uint32_t> Pixels(HBITMAP b, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height asks for the top row first, so pixel (x, y) lies at y * width + x; 32-bit
  // rows need no padding.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, b, 0, height, out.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return out;
}

TEST(PendrasilBmp, ReadsEveryHeaderAndDepth) {
  HDC screen = GetDC(nullptr);
  const int screenBits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  // A screen of lower depth would round the colours in the device-dependent bitmap and fail the
  // cases with zero tolerance.
  ASSERT_GE(screenBits, 24) << "the colour checks need a true-colour screen";
  struct Case {
    const char* label;
    BmpSpec spec;
    // Largest difference allowed per channel. At 16 bits, 128 is stored as 16 of 31 and comes back
    // as about 132.
    int tolerance;
  } cases[] = {
      {"Windows 1-bit, row padded", {1, false, 10, 3, 2}, 0},
      {"Windows 4-bit", {4, false, 5, 4, 16}, 0},
      {"Windows 8-bit, 3 colours used", {8, false, 7, 2, 3}, 0},
      {"Windows 8-bit, full palette", {8, false, 9, 3, 256}, 0},
      {"Windows 16-bit", {16, false, 3, 2, 0}, 8},
      {"Windows 24-bit, row padded", {24, false, 3, 3, 0}, 0},
      {"Windows 24-bit, top-down", {24, false, 2, 3, 0}, 0},
      {"Windows 32-bit", {32, false, 2, 2, 0}, 0},
      {"OS/2 1-bit: two 3-byte entries", {1, true, 9, 2, 2}, 0},
      {"OS/2 4-bit", {4, true, 6, 2, 16}, 0},
      {"OS/2 8-bit", {8, true, 4, 4, 256}, 0},
      {"OS/2 24-bit", {24, true, 5, 2, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    BmpSpec spec = c.spec;
    // The label decides the row order: without "top-down" in its text, that case would be built
    // bottom-up.
    if (std::string(c.label).find("top-down") != std::string::npos) spec.height = -spec.height;
    const int rows = spec.height < 0 ? -spec.height : spec.height;
    HBITMAP b = ReadThroughFile(MakeBmp(spec));
    ASSERT_NE(b, nullptr);
    BITMAP info{};
    GetObjectA(b, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, spec.width);
    EXPECT_EQ(info.bmHeight, rows);
    std::vector<std::uint32_t> px = Pixels(b, spec.width, rows);
    DeleteObject(b);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < spec.width; ++x) {
        Colour want = Expected(spec, x, y);
        std::uint32_t p = px[static_cast<std::size_t>(y) * spec.width + x];
        Colour got{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
        EXPECT_NEAR(got.r, want.r, c.tolerance) << "x " << x << " y " << y;
        EXPECT_NEAR(got.g, want.g, c.tolerance) << "x " << x << " y " << y;
        EXPECT_NEAR(got.b, want.b, c.tolerance) << "x " << x << " y " << y;
      }
  }
}

TEST(PendrasilBmp, OS2PaletteBecomesFourByteEntries) {
  std::vector<std::uint8_t> file = MakeBmp({1, true, 8, 1, 2});
  BmpImage image;
  ASSERT_TRUE(ParseBmpFile(file.data(), file.size(), image));
  EXPECT_EQ(image.header.biSize, 40u);
  EXPECT_EQ(image.header.biCompression, static_cast<DWORD>(BI_RGB));
  // Zero again means the full palette, two entries at 1 bit.
  EXPECT_EQ(image.header.biClrUsed, 0u);
  ASSERT_EQ(image.palette.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    Colour c = PaletteColour(i);
    EXPECT_EQ(image.palette[i].rgbRed, c.r);
    EXPECT_EQ(image.palette[i].rgbGreen, c.g);
    EXPECT_EQ(image.palette[i].rgbBlue, c.b);
    EXPECT_EQ(image.palette[i].rgbReserved, 0);
  }
}

TEST(PendrasilBmp, BrokenFilesFailCleanly) {
  // This one is 142 bytes: pixels from 118, three rows of 8. The OS/2 one is 62: pixels from 26,
  // three rows of 12.
  const std::vector<std::uint8_t> good = MakeBmp({8, false, 7, 3, 16});
  const std::vector<std::uint8_t> goodCore = MakeBmp({24, true, 3, 3, 0});
  using Damage = std::function<void(std::vector<std::uint8_t>&)>;
  struct Case {
    const char* label;
    const std::vector<std::uint8_t>* base;
    Damage damage;
  } cases[] = {
      {"run-length compressed", &good, [](auto& v) { Set32(v, 30, BI_RLE8); }},
      {"bit fields", &good, [](auto& v) { Set32(v, 30, BI_BITFIELDS); }},
      {"not BM", &good, [](auto& v) { v[1] = 'A'; }},
      {"another header size", &good, [](auto& v) { Set32(v, 14, 64); }},
      {"OS/2 header of another size", &goodCore, [](auto& v) { Set32(v, 14, 16); }},
      {"pixels one byte short", &good, [](auto& v) { v.pop_back(); }},
      {"file size past the end", &good, [](auto& v) { Set32(v, 2, static_cast<std::uint32_t>(v.size() + 4)); }},
      {"file size before the pixels", &good, [](auto& v) { Set32(v, 2, 20); }},
      {"pixel offset past the end", &good, [](auto& v) { Set32(v, 10, 0x7FFFFFF0); }},
      {"pixel offset inside the header", &good, [](auto& v) { Set32(v, 10, 20); }},
      {"more colours than the depth holds", &good, [](auto& v) { Set32(v, 46, 257); }},
      {"2 bits per pixel", &good, [](auto& v) { v[28] = 2; }},
      {"zero width", &good, [](auto& v) { Set32(v, 18, 0); }},
      {"zero height", &good, [](auto& v) { Set32(v, 22, 0); }},
      {"huge height", &good, [](auto& v) { Set32(v, 22, 0x40000000); }},
      {"two planes", &good, [](auto& v) { v[26] = 2; }},
      {"only the file header", &good, [](auto& v) { v.resize(14); }},
      {"empty file", &good, [](auto& v) { v.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Damage is done to a copy, so no case sees the changes of another.
    std::vector<std::uint8_t> bad = *c.base;
    c.damage(bad);
    BmpImage image;
    // The same bytes are tried in memory and then through a file, so both the parser and the
    // reader built on disk files must refuse them.
    EXPECT_FALSE(ParseBmpFile(bad.data(), bad.size(), image));
    HBITMAP b = ReadThroughFile(bad);
    EXPECT_EQ(b, nullptr);
    if (b) DeleteObject(b);
  }
  // Every cut-off copy of a good file fails.
  for (const auto* base : {&good, &goodCore})
    for (std::size_t size = 0; size < base->size(); ++size) {
      BmpImage image;
      EXPECT_FALSE(ParseBmpFile(base->data(), size, image)) << "cut at " << size;
    }
  EXPECT_EQ(ReadBmpFile(nullptr, TempPath("pendrasil_no_such_file.bmp").c_str()), nullptr);
}

}  // namespace
