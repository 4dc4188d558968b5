// Screen captures and screenshots of the tests (see screenshots.h).
#include "tests/support/screenshots.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "shell/skin.h"
#include "tests/support/test_paths.h"

ScreenCapture CaptureClient(HWND w, const RECT* rect) {
  RECT r = {};
  if (rect) r = *rect;
  else GetClientRect(w, &r);
  ScreenCapture c;
  c.width = r.right - r.left;
  c.height = r.bottom - r.top;
  // An empty rectangle returns with no bits, so At must not be called on it.
  if (c.width <= 0 || c.height <= 0) return c;
  // DIB rows are padded to 4 bytes: 5 pixels take 15 bytes and get a stride of 16.
  c.stride = (c.width * 3 + 3) & ~3;
  c.bits.resize(size_t(c.stride) * c.height);
  HDC screen = GetDC(w);   // what the window shows, whether or not another window covers it
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = c.width;
  // A positive height makes the rows bottom-up, which is the order ScreenCapture::At expects.
  bi.bmiHeader.biHeight = c.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, c.width, c.height, screen, r.left, r.top, SRCCOPY);
  // GDI may batch drawing, so it is flushed before the bits are read directly.
  GdiFlush();
  std::memcpy(c.bits.data(), bits, c.bits.size());
  // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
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
  // 24-bit pictures need no palette; the pixels follow the two headers at 14 + 40 = 54.
  fh.bfOffBits = sizeof fh + sizeof h;
  fh.bfSize = fh.bfOffBits + DWORD(c.bits.size());
  std::string out(reinterpret_cast<const char*>(&fh), sizeof fh);
  out.append(reinterpret_cast<const char*>(&h), sizeof h);
  // The capture's rows are already bottom-up and padded as a BMP wants them, so they go out
  // unchanged.
  out.append(reinterpret_cast<const char*>(c.bits.data()), c.bits.size());
  return WriteWholeFile(path, out);
}

ScreenPicture DrawnPicture(int width, int height, const std::function<void(HDC memory, HDC screen)>& draw) {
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
  // A negative height makes the rows top-down. With 32 bits a pixel there is no row padding, so
  // p[i] lines up with rgb[i].
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  // draw finds the bitmap already selected and must leave it so.
  draw(mem, screen);
  GdiFlush();
  const uint32_t* p = static_cast<const uint32_t*>(bits);
  // The top byte carries no colour and is masked off, leaving 0xRRGGBB.
  for (size_t i = 0; i < s.rgb.size(); ++i) s.rgb[i] = p[i] & 0xFFFFFF;
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return s;
}

ScreenPicture CaptureScreen() {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  return DrawnPicture(width, height, [&](HDC mem, HDC screen) { BitBlt(mem, 0, 0, width, height, screen, 0, 0, SRCCOPY); });
}

namespace {

// Writing PNG files: RGB, 8 bits a sample, no filter, one zlib stream of one
// fixed-Huffman deflate block of greedy matches (a screen of the program's
// views is mostly runs of a colour, rows like the one above and repeated
// skin bitmaps): about a third of the size ImageMagick's import writes, in a
// fraction of its time.
uint32_t Crc32(const std::string& bytes, size_t from) {
  static uint32_t table[256];
  // Entry 0 is 0 even in a finished table, so entry 1 shows whether it has been built.
  if (!table[1]) {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
  }
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = from; i < bytes.size(); ++i) crc = table[(crc ^ uint8_t(bytes[i])) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

uint32_t Adler32(const std::string& bytes) {
  uint32_t a = 1, b = 0;
  for (size_t i = 0; i < bytes.size();) {
    // 5552 bytes keep b below 2^32 before the modulo.
    for (const size_t end = std::min(bytes.size(), i + 5552); i < end; ++i) {
      a += uint8_t(bytes[i]);
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return (b << 16) | a;
}

void PutBigEndian32(std::string* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) *out += char((v >> shift) & 0xFF);
}

// Deflate's bit order: values least significant bit first, Huffman codes
// most significant bit first.
struct BitWriter {
  std::string out;
  uint32_t pending = 0;
  int count = 0;
  void Put(uint32_t value, int bits) {
    // Fewer than 8 bits stay pending between calls, so up to 25 new ones fit. value must have no
    // bits set above the given count.
    pending |= value << count;
    count += bits;
    for (; count >= 8; count -= 8, pending >>= 8) out += char(pending & 0xFF);
  }
  void PutCode(uint32_t code, int bits) {
    uint32_t reversed = 0;
    // Put sends the low bit first, so a code is mirrored before it goes in: 0x30 in 8 bits becomes
    // 0x0C.
    for (int i = 0; i < bits; ++i) reversed |= ((code >> i) & 1) << (bits - 1 - i);
    Put(reversed, bits);
  }
  void Finish() {
    // The last partial byte is filled up with zero bits.
    if (count) out += char(pending & 0xFF);
    pending = 0;
    count = 0;
  }
};

// A literal (0-255), the end of the block (256) or a length code (257-285),
// in the fixed Huffman code.
void PutSymbol(BitWriter* w, int s) {
  // For example 65 gives 0x71 in 8 bits, 200 gives 0x1C8 in 9 bits, and 256 gives 0 in 7 bits.
  if (s < 144) w->PutCode(0x30 + s, 8);
  else if (s < 256) w->PutCode(0x190 + s - 144, 9);
  else if (s < 280) w->PutCode(s - 256, 7);
  else w->PutCode(0xC0 + s - 280, 8);
}

void PutMatch(BitWriter* w, int length, int distance) {
  static const int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static const int kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static const int kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  // Both searches take the largest base that is not above the value, and the rest goes into extra
  // bits. Length 20 finds base 19 at index 12, so it is symbol 269 with the value 1 in 2 extra
  // bits. Length must be 3 to 258 and distance 1 to 32768, or a search would run off its table or
  // the rest would not fit.
  int l = 28;
  while (kLengthBase[l] > length) --l;
  PutSymbol(w, 257 + l);
  if (kLengthExtra[l]) w->Put(uint32_t(length - kLengthBase[l]), kLengthExtra[l]);
  int d = 29;
  while (kDistanceBase[d] > distance) --d;
  // Fixed distance codes are 5 bits each, the index itself.
  w->PutCode(uint32_t(d), 5);
  if (kDistanceExtra[d]) w->Put(uint32_t(distance - kDistanceBase[d]), kDistanceExtra[d]);
}

// raw's rows are rowBytes long. A match repeats the pixel before (3 bytes
// back), the row above, or the last place the next three bytes were seen.
std::string Deflate(const std::string& raw, size_t rowBytes) {
  BitWriter w;
  w.Put(1, 1);   // the last block
  w.Put(1, 2);   // fixed Huffman codes
  const size_t n = raw.size();
  const auto at = [&](size_t i) { return uint8_t(raw[i]); };
  std::vector<uint32_t> seen(1 << 15, 0xFFFFFFFFu);   // by a hash of three bytes, where they were last
  const auto hash = [&](size_t i) { return ((at(i) << 10) ^ (at(i + 1) << 5) ^ at(i + 2)) & 0x7FFF; };
  for (size_t i = 0; i < n;) {
    size_t best = 0, bestDistance = 0;
    const size_t last = i + 2 < n ? seen[hash(i)] : 0xFFFFFFFFu;
    // On equal length the earlier candidate wins, as only a longer match replaces it. Distance 3
    // comes first and needs no extra bits.
    for (const size_t distance : {size_t(3), rowBytes, last == 0xFFFFFFFFu ? size_t(0) : i - last}) {
      // A match can't reach back before the start of the data, nor further than deflate's
      // 32768-byte window.
      if (distance == 0 || distance > i || distance > 32768) continue;
      const size_t most = std::min<size_t>(258, n - i);
      // The bytes themselves are compared, so a hash collision costs only time. A match may run
      // past its own distance: ten more pixels of the same colour are one match of length 30 at
      // distance 3.
      size_t length = 0;
      while (length < most && raw[i + length] == raw[i + length - distance]) ++length;
      if (length > best) {
        best = length;
        bestDistance = distance;
      }
    }
    // Deflate has no match shorter than 3 bytes, so anything less goes out as one literal.
    const size_t step = best >= 3 ? best : 1;
    if (best >= 3) PutMatch(&w, int(best), int(bestDistance));
    else PutSymbol(&w, at(i));
    // Positions inside a match are entered too, so later data can match from the middle of it. The
    // last two bytes have no full triple to hash.
    for (size_t k = i; k < i + step && k + 2 < n; ++k) seen[hash(k)] = uint32_t(k);
    i += step;
  }
  PutSymbol(&w, 256);
  w.Finish();
  return w.out;
}

void PutChunk(std::string* png, const char* type, const std::string& data) {
  // The length counts the data alone, while the CRC covers type and data; from therefore marks the
  // place after the length.
  PutBigEndian32(png, uint32_t(data.size()));
  const size_t from = png->size();
  *png += type;
  *png += data;
  PutBigEndian32(png, Crc32(*png, from));
}

// The PNG of a width x height picture; pixel(x, y) gives 0xRRGGBB.
template <class Pixel>
std::string PngOf(int width, int height, Pixel pixel) {
  // One filter byte and three bytes a pixel: a width of 4 gives 13. Deflate uses this as the
  // distance to the row above.
  const size_t rowBytes = 1 + size_t(width) * 3;
  std::string raw;
  raw.reserve(rowBytes * height);
  for (int y = 0; y < height; ++y) {
    raw += '\0';   // no filter
    for (int x = 0; x < width; ++x) {
      const uint32_t c = pixel(x, y);
      raw += char((c >> 16) & 0xFF);
      raw += char((c >> 8) & 0xFF);
      raw += char(c & 0xFF);
    }
  }
  // The zlib header: deflate with a 32 KB window and no preset dictionary.
  std::string zlib = "\x78\x01";
  zlib += Deflate(raw, rowBytes);
  // The checksum is taken over the rows before compression, not over the deflate output.
  PutBigEndian32(&zlib, Adler32(raw));
  std::string header;
  PutBigEndian32(&header, uint32_t(width));
  PutBigEndian32(&header, uint32_t(height));
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  header += std::string("\x08\x02\x00\x00\x00", 5);   // 8 bits, RGB, deflate, no filter, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(&png, "IHDR", header);
  PutChunk(&png, "IDAT", zlib);
  PutChunk(&png, "IEND", "");
  return png;
}

}  // namespace

void SaveScreenshot(const char* name, const ScreenPicture& screen) {
  const char* root = std::getenv("OSTREVAN_TEST_ROOT");
  ASSERT_NE(root, nullptr);
  std::string folder = std::string("Z:") + root + "/screenshots";
  for (char& c : folder)
    if (c == '/') c = '\\';
  // The result is not checked, since the folder usually exists already. Only this last level is
  // created, so the root must be there.
  CreateDirectoryA(folder.c_str(), nullptr);
  ASSERT_GT(screen.width, 0) << "no picture of the screen";
  const std::string path = folder + "\\" + name + ".png";
  EXPECT_TRUE(WriteWholeFile(path, PngOf(screen.width, screen.height, [&](int x, int y) { return screen.At(x, y); })))
      << path;
}

void SaveScreenshot(const char* name) { SaveScreenshot(name, CaptureScreen()); }

std::vector<COLORREF> SkinPixels(const char* name, int x, int y, int w, int h) {
  std::vector<COLORREF> v;
  const int index = SkinIndex(name);
  if (index < 0 || !SkinBitmaps[index].handle) return v;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen), skin = CreateCompatibleDC(screen);
  // The copy has the screen's own colour format, so the values read back are those the screen can
  // show.
  HBITMAP copy = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(dc, copy), oldSkin = SelectObject(skin, SkinBitmaps[index].handle);
  BitBlt(dc, 0, 0, w, h, skin, x, y, SRCCOPY);
  for (int row = 0; row < h; row++)
    for (int column = 0; column < w; column++) v.push_back(GetPixel(dc, column, row) & 0xFFFFFF);
  // The skin bitmap belongs to the skin table: it is only deselected, so that other DCs can select
  // it, and never deleted here.
  SelectObject(skin, oldSkin);
  SelectObject(dc, old);
  DeleteObject(copy);
  DeleteDC(skin);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return v;
}
