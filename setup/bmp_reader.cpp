// Reads .bmp files into device-dependent bitmaps (layout in bmp_reader.h).
#include "setup/bmp_reader.h"

#include <cstring>

// Loads an uncompressed bitmap file and turns it into a GDI bitmap in two stages. ReadBmpFile
// reads the whole file into memory and passes the bytes to ParseBmpFile, which checks them and
// rebuilds both header kinds in one form: a 40-byte header, four-byte palette entries and just the
// pixel rows needed. ReadBmpFile then joins header and palette into one block and has GDI convert
// the pixels for the device context. The parser itself opens no file and makes no GDI call.
static_assert(sizeof(BITMAPFILEHEADER) == 14, "bitmap file header is 14 bytes");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "Windows bitmap header is 40 bytes");
static_assert(sizeof(BITMAPCOREHEADER) == 12, "OS/2 bitmap header is 12 bytes");
static_assert(sizeof(RGBQUAD) == 4, "palette entries are 4 bytes");

namespace {

std::uint32_t Get32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

constexpr std::int32_t MaxSide = 32768;

}  // namespace

// On false, out may be partly filled, so callers must go by the return value.
bool ParseBmpFile(const std::uint8_t* data, std::size_t size, BmpImage& out) {
  out = BmpImage{};
  // 26 bytes cover every field of the 12-byte header, so only the 40-byte branch needs a further
  // size check.
  if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return false;
  const std::uint32_t fileSize = Get32(data + 2);
  const std::uint32_t pixelOffset = Get32(data + 10);
  const std::uint32_t headerSize = Get32(data + 14);
  BITMAPINFOHEADER& h = out.header;
  std::size_t paletteAt = 0, entryBytes = 4;
  if (headerSize == 40) {
    if (size < 14 + 40) return false;
    h.biSize = 40;
    h.biWidth = static_cast<LONG>(Get32(data + 18));
    h.biHeight = static_cast<LONG>(Get32(data + 22));
    h.biPlanes = Get16(data + 26);
    h.biBitCount = Get16(data + 28);
    h.biCompression = Get32(data + 30);
    h.biSizeImage = Get32(data + 34);
    h.biXPelsPerMeter = static_cast<LONG>(Get32(data + 38));
    h.biYPelsPerMeter = static_cast<LONG>(Get32(data + 42));
    h.biClrUsed = Get32(data + 46);
    h.biClrImportant = Get32(data + 50);
    paletteAt = 14 + 40;
  } else if (headerSize == 12) {
    // The short header is widened to the 40-byte form; its unset fields stay zero, so it passes
    // the BI_RGB test below.
    h.biSize = 40;
    h.biWidth = Get16(data + 18);
    h.biHeight = Get16(data + 20);
    h.biPlanes = Get16(data + 22);
    h.biBitCount = Get16(data + 24);
    paletteAt = 14 + 12;
    entryBytes = 3;
  } else {
    return false;
  }
  if (h.biCompression != BI_RGB) return false;
  switch (h.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
  }
  if (h.biPlanes != 1 || h.biWidth <= 0 || h.biWidth > MaxSide || h.biHeight == 0 ||
      h.biHeight > MaxSide || h.biHeight < -MaxSide)
    return false;

  // One bit gives 2 entries and eight give 256; above eight bits no palette is read. A nonzero
  // biClrUsed may shorten the table but not lengthen it.
  std::size_t entries = h.biBitCount <= 8 ? (std::size_t{1} << h.biBitCount) : 0;
  if (headerSize == 40 && entries != 0 && h.biClrUsed != 0) {
    if (h.biClrUsed > entries) return false;
    entries = h.biClrUsed;
  }
  if (headerSize == 12) h.biClrUsed = 0;
  if (paletteAt + entries * entryBytes > size) return false;
  out.palette.resize(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::uint8_t* e = data + paletteAt + i * entryBytes;
    out.palette[i].rgbBlue = e[0];
    out.palette[i].rgbGreen = e[1];
    out.palette[i].rgbRed = e[2];
    out.palette[i].rgbReserved = 0;
  }

  // The pixel data runs from its offset to the file size the header gives; it
  // must be there in full and hold every row.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  // A negative height marks top-down rows; the header keeps the sign and only the count is made
  // positive.
  const std::uint64_t rows = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
  const std::uint64_t needed = stride * rows;
  // Must precede the unsigned subtraction below, which would otherwise wrap to a huge length.
  if (pixelOffset < paletteAt || fileSize < pixelOffset) return false;
  const std::uint64_t pixelBytes = fileSize - pixelOffset;
  if (pixelBytes < needed || fileSize > size) return false;
  out.pixels.assign(data + pixelOffset, data + pixelOffset + needed);
  h.biSizeImage = static_cast<DWORD>(needed);
  return true;
}

// The caller owns the returned bitmap and releases it with DeleteObject.
HBITMAP ReadBmpFile(HDC dc, const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER length{};
  std::vector<std::uint8_t> data;
  // The 64 MiB cap bounds the allocation and keeps the length within the DWORD that ReadFile
  // takes.
  bool ok = GetFileSizeEx(file, &length) && length.QuadPart > 0 && length.QuadPart <= (64 << 20);
  if (ok) {
    data.resize(static_cast<std::size_t>(length.QuadPart));
    DWORD got = 0;
    ok = ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &got, nullptr) && got == data.size();
  }
  CloseHandle(file);
  BmpImage image;
  if (!ok || !ParseBmpFile(data.data(), data.size(), image)) return nullptr;

  // One packed block: header, palette, as CreateDIBitmap takes them.
  std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + image.palette.size() * sizeof(RGBQUAD) + 4);
  // GDI expects the colour table directly behind the header, so 256 entries occupy bytes 40 to
  // 1063.
  std::memcpy(info.data(), &image.header, sizeof image.header);
  if (!image.palette.empty())
    std::memcpy(info.data() + sizeof image.header, image.palette.data(), image.palette.size() * sizeof(RGBQUAD));
  return CreateDIBitmap(dc, &image.header, CBM_INIT, image.pixels.data(),
                        reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
}
