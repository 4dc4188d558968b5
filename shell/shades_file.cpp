// Reader of skin libraries and Shades files (see shades_file.h). Any thread.
//
// A library is a Windows PE image; only what leads to its bitmap resources is
// read, each field checked against the bytes that are there:
//
//   DOS header      0x00  2  "MZ"
//                   0x3C  4  file offset of the PE signature (e_lfanew)
//   PE signature    +0    4  "PE\0\0"
//   file header     +4   20  +2: section count (u16), +16: optional header size (u16)
//   optional header +24   n  +0: magic 0x10B (PE32) or 0x20B (PE32+);
//                            PE32:  +92 data-directory count, +96 directories
//                            PE32+: +108 data-directory count, +112 directories
//                            directory 2 (resources): RVA (u32), size (u32)
//   section table   after the optional header, 40 bytes each:
//                            +8 virtual size, +12 RVA, +16 raw size, +20 raw offset
//   resource tree   three levels (type, name, language), offsets from the
//                   resource directory's start:
//     directory     16 bytes: +12 named-entry count (u16), +14 id-entry count (u16),
//                   then 8-byte entries: name or id (u32; high bit: offset of a
//                   name = u16 length + UTF-16 text), child (u32; high bit:
//                   offset of a subdirectory, else of a data entry)
//     data entry    16 bytes: +0 RVA of the data, +4 size
//
// Bitmap resources (type 2) hold a packed DIB:
//   BITMAPINFOHEADER  +0 size (40..124), +4 width (i32), +8 height (i32; < 0 top-down),
//                     +12 planes (1), +14 bits (1, 4, 8, 16, 24, 32),
//                     +16 compression (0 RGB; 3 bit fields with 16 or 32 bits),
//                     +32 colours used
//   then the colour table (4 bytes a colour; 2^bits when "colours used" is 0
//   and bits <= 8), or three 4-byte masks for bit fields after a 40-byte
//   header; then the rows, each padded to 4 bytes.
#include "shell/shades_file.h"
#include "shell/little_endian.h"
#include <windows.h>
#include <cstring>

namespace {

struct SectionMap { uint32_t rva, span, raw; };

struct Image {
  const uint8_t* data;
  uint64_t size;
  std::vector<SectionMap> sections;
  // File offset of rva with at least len bytes behind it in the same section.
  bool Map(uint32_t rva, uint32_t len, uint64_t* offset) const {
    for (const SectionMap& s : sections) {
      if (rva < s.rva || uint64_t(rva) - s.rva >= s.span) continue;
      uint64_t within = uint64_t(rva) - s.rva;
      if (within + len > s.span) return false;
      *offset = uint64_t(s.raw) + within;
      return true;
    }
    return false;
  }
};

constexpr uint32_t kTypeBitmap = 2;
constexpr uint32_t kHighBit = 0x80000000u;
constexpr uint32_t kMaxNameChars = 256;

}  // namespace

bool CheckPackedDib(const uint8_t* p, uint32_t size, CheckedDib* dib) {
  if (!p || size < 40) return false;
  uint32_t headerSize = ReadLe32(p);
  if (headerSize < 40 || headerSize > 124 || headerSize > size) return false;
  int32_t width = ReadLeInt32(p + 4), height = ReadLeInt32(p + 8);
  uint16_t planes = ReadLe16(p + 12), bits = ReadLe16(p + 14);
  uint32_t compression = ReadLe32(p + 16), coloursUsed = ReadLe32(p + 32);
  if (width < 1 || width > kMaxSkinBitmapSide) return false;
  if (height == 0 || height < -kMaxSkinBitmapSide || height > kMaxSkinBitmapSide) return false;
  int32_t rows = height < 0 ? -height : height;
  if (uint64_t(width) * uint64_t(rows) > kMaxSkinBitmapPixels) return false;
  if (planes != 1) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  uint64_t table = 0;
  if (compression == BI_RGB) {
    if (bits <= 8) {
      if (coloursUsed > (1u << bits)) return false;
      table = uint64_t(coloursUsed ? coloursUsed : (1u << bits)) * 4;
    } else {
      if (coloursUsed > 256) return false;
      table = uint64_t(coloursUsed) * 4;
    }
  } else if (compression == BI_BITFIELDS && (bits == 16 || bits == 32)) {
    table = headerSize == 40 ? 12 : 0;
  } else {
    return false;   // compressed and other forms are not skin bitmaps
  }
  uint64_t headerBytes = uint64_t(headerSize) + table;
  uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
  uint64_t pixelBytes = stride * uint64_t(rows);
  if (headerBytes + pixelBytes > size) return false;
  if (dib) {
    dib->header = p;
    dib->headerBytes = uint32_t(headerBytes);
    dib->pixels = p + headerBytes;
    dib->pixelBytes = uint32_t(pixelBytes);
    dib->width = width;
    dib->height = rows;
    dib->topDown = height < 0;
    dib->bitCount = bits;
  }
  return true;
}

bool ParseSkinLibrary(const uint8_t* data, size_t size, SkinLibrary* lib) {
  if (!data || size < 64 || size > kMaxSkinLibraryBytes) return false;
  if (data[0] != 'M' || data[1] != 'Z') return false;
  Image img{data, size, {}};
  uint64_t pe = ReadLe32(data + 0x3C);
  if (pe + 24 > size || std::memcmp(data + pe, "PE\0\0", 4) != 0) return false;
  uint64_t fileHeader = pe + 4;
  uint32_t sectionCount = ReadLe16(data + fileHeader + 2);
  uint32_t optSize = ReadLe16(data + fileHeader + 16);
  uint64_t opt = fileHeader + 20;
  if (opt + optSize > size || optSize < 2) return false;
  uint16_t magic = ReadLe16(data + opt);
  uint64_t countAt, dirAt;
  if (magic == 0x10B) { countAt = 92; dirAt = 96; }
  else if (magic == 0x20B) { countAt = 108; dirAt = 112; }
  else return false;
  if (countAt + 4 > optSize) return false;
  uint32_t dirCount = ReadLe32(data + opt + countAt);
  if (dirCount < 3 || dirAt + 3 * 8 > optSize) return false;
  uint32_t resRva = ReadLe32(data + opt + dirAt + 16), resSize = ReadLe32(data + opt + dirAt + 20);
  if (resRva == 0 || resSize < 16) return false;
  if (sectionCount == 0 || sectionCount > 96) return false;
  uint64_t sectionTable = opt + optSize;
  if (sectionTable + uint64_t(sectionCount) * 40 > size) return false;
  for (uint32_t i = 0; i < sectionCount; ++i) {
    const uint8_t* s = data + sectionTable + uint64_t(i) * 40;
    uint32_t rva = ReadLe32(s + 12), rawSize = ReadLe32(s + 16), raw = ReadLe32(s + 20);
    if (rawSize == 0) continue;
    if (uint64_t(raw) >= size) return false;
    uint64_t span = rawSize;
    if (raw + span > size) span = size - raw;   // a short last section is read as far as it goes
    if (uint64_t(rva) + span > 0xFFFFFFFFull) return false;
    img.sections.push_back({rva, uint32_t(span), raw});
  }
  uint64_t resBase;
  if (!img.Map(resRva, 16, &resBase)) return false;
  // The resource tree may be read only inside the resource directory's bytes.
  uint64_t resAvail = resSize;
  for (const SectionMap& s : img.sections)
    if (resRva >= s.rva && uint64_t(resRva) - s.rva < s.span) {
      uint64_t left = s.span - (uint64_t(resRva) - s.rva);
      if (left < resAvail) resAvail = left;
    }
  const uint8_t* res = data + resBase;
  auto directory = [&](uint32_t off, uint32_t* first, uint32_t* count) {
    if (uint64_t(off) + 16 > resAvail) return false;
    uint32_t n = uint32_t(ReadLe16(res + off + 12)) + ReadLe16(res + off + 14);
    if (uint64_t(off) + 16 + uint64_t(n) * 8 > resAvail) return false;
    *first = off + 16;
    *count = n;
    return true;
  };
  uint32_t first, count;
  if (!directory(0, &first, &count)) return false;
  uint32_t bitmapDir = 0;
  bool haveBitmaps = false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = res + first + i * 8;
    if (ReadLe32(e) == kTypeBitmap && (ReadLe32(e + 4) & kHighBit)) { bitmapDir = ReadLe32(e + 4) & ~kHighBit; haveBitmaps = true; break; }
  }
  if (!haveBitmaps) return false;
  uint32_t nameFirst, nameCount;
  if (!directory(bitmapDir, &nameFirst, &nameCount)) return false;
  std::vector<SkinLibraryEntry> entries;
  for (uint32_t i = 0; i < nameCount; ++i) {
    const uint8_t* e = res + nameFirst + i * 8;
    uint32_t name = ReadLe32(e), child = ReadLe32(e + 4);
    if (!(name & kHighBit)) continue;   // bitmaps by number are not skin bitmaps
    uint32_t nameOff = name & ~kHighBit;
    if (uint64_t(nameOff) + 2 > resAvail) return false;
    uint32_t len = ReadLe16(res + nameOff);
    if (len == 0 || len > kMaxNameChars || uint64_t(nameOff) + 2 + uint64_t(len) * 2 > resAvail) return false;
    SkinLibraryEntry entry;
    for (uint32_t c = 0; c < len; ++c) {
      uint16_t ch = ReadLe16(res + nameOff + 2 + c * 2);
      if (ch >= 'a' && ch <= 'z') ch = uint16_t(ch - 32);
      entry.upperName.push_back(ch < 0x80 ? char(ch) : '?');
    }
    uint32_t dataEntry;
    if (child & kHighBit) {   // language level: the first language that holds data
      uint32_t langFirst, langCount;
      if (!directory(child & ~kHighBit, &langFirst, &langCount)) return false;
      bool found = false;
      for (uint32_t k = 0; k < langCount && !found; ++k) {
        uint32_t c = ReadLe32(res + langFirst + k * 8 + 4);
        if (!(c & kHighBit)) { dataEntry = c; found = true; }
      }
      if (!found) return false;
    } else {
      dataEntry = child;
    }
    if (uint64_t(dataEntry) + 16 > resAvail) return false;
    uint32_t dataRva = ReadLe32(res + dataEntry), dataSize = ReadLe32(res + dataEntry + 4);
    uint64_t dataOff;
    if (dataSize == 0 || !img.Map(dataRva, dataSize, &dataOff)) return false;
    entry.offset = uint32_t(dataOff);
    entry.size = dataSize;
    bool duplicate = false;
    for (const SkinLibraryEntry& have : entries) if (have.upperName == entry.upperName) duplicate = true;
    if (!duplicate) entries.push_back(entry);
  }
  if (entries.empty()) return false;
  lib->bytes.assign(data, data + size);
  lib->bitmaps.swap(entries);
  lib->loaded = true;
  return true;
}

bool LoadSkinLibraryFile(const char* path, SkinLibrary* lib) {
  if (!path || !*path) return false;
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  std::vector<uint8_t> bytes;
  bool ok = GetFileSizeEx(f, &size) && size.QuadPart >= 64 && size.QuadPart <= kMaxSkinLibraryBytes;
  if (ok) {
    bytes.resize(size_t(size.QuadPart));
    DWORD got = 0;
    ok = ReadFile(f, bytes.data(), DWORD(bytes.size()), &got, nullptr) && got == bytes.size();
  }
  CloseHandle(f);
  if (!ok) return false;
  SkinLibrary parsed;
  if (!ParseSkinLibrary(bytes.data(), bytes.size(), &parsed)) return false;
  parsed.path = path;
  *lib = std::move(parsed);
  return true;
}

void FreeSkinLibrary(SkinLibrary* lib) {
  lib->path.clear();
  std::vector<uint8_t>().swap(lib->bytes);
  lib->bitmaps.clear();
  lib->loaded = false;
}

bool FindSkinLibraryBitmap(const SkinLibrary& lib, const char* name, CheckedDib* dib) {
  if (!lib.loaded || !name) return false;
  std::string upper;
  for (const char* p = name; *p; ++p) upper.push_back((*p >= 'a' && *p <= 'z') ? char(*p - 32) : *p);
  for (const SkinLibraryEntry& e : lib.bitmaps)
    if (e.upperName == upper) {
      if (uint64_t(e.offset) + e.size > lib.bytes.size()) return false;
      return CheckPackedDib(lib.bytes.data() + e.offset, e.size, dib);
    }
  return false;
}
