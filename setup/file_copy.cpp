// LZ-expanding copy of one file (see file_copy.h).
#include "setup/file_copy.h"

#include <lzexpand.h>

#include <cstring>
#include <vector>

namespace {
UINT RealWriteBlock(HFILE file, const char* data, UINT count) {
  return _lwrite(file, data, count);
}

// The header of a compressed (SZDD) file, little-endian:
//   offset  size  meaning
//        0     8  signature "SZDD" 88 F0 27 33
//        8     1  method, 'A' (the only one the expansion knows)
//        9     1  last letter of the plain name
//       10     4  expanded size in bytes
// Then the compressed data, which has no end mark: a file cut short simply
// expands to fewer bytes.
constexpr unsigned char CompressedMagic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr std::size_t CompressedHeaderBytes = 14;

// The size the source must expand to: the header's for a compressed file, the
// file's own for a plain one; -1 when the header is cut short or names another
// method (the expansion would hand out the compressed bytes as they are).
long ExpectedExpandedSize(const char* source) {
  HANDLE file = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  unsigned char header[CompressedHeaderBytes] = {};
  DWORD got = 0;
  const bool read = ReadFile(file, header, sizeof header, &got, nullptr) != 0;
  LARGE_INTEGER size{};
  const bool sized = GetFileSizeEx(file, &size) != 0;
  CloseHandle(file);
  if (!read || !sized || size.QuadPart > 0x7FFFFFFF) return -1;
  // A file shorter than the signature is a plain one, even when it starts
  // like it, and the expansion copies it as it is.
  const std::size_t have = got;
  if (have < sizeof CompressedMagic || std::memcmp(header, CompressedMagic, sizeof CompressedMagic) != 0)
    return static_cast<long>(size.QuadPart);
  if (have < CompressedHeaderBytes || header[8] != 'A') return -1;
  const std::uint32_t expanded = static_cast<std::uint32_t>(header[10]) | static_cast<std::uint32_t>(header[11]) << 8 |
                                 static_cast<std::uint32_t>(header[12]) << 16 |
                                 static_cast<std::uint32_t>(header[13]) << 24;
  return expanded > 0x7FFFFFFF ? -1 : static_cast<long>(expanded);
}
}  // namespace

SetupWriteBlockFn g_setupWriteBlock = RealWriteBlock;

void CopyBlockCounter::Add(std::uint32_t n) {
  bytes += n;
  while (bytes >= SetupCopyBlockBytes) {
    bytes -= SetupCopyBlockBytes;
    if (step) step();
  }
}

std::size_t FullPathLength(const char* path) {
  const DWORD n = GetFullPathNameA(path, 0, nullptr, nullptr);
  // The size asked for counts the terminator.
  return n > 0 ? n - 1 : std::strlen(path);
}

CopyResult ExpandedFileSize(const char* source, std::uint32_t& size) {
  size = 0;
  if (FullPathLength(source) > SetupMaxSourcePathLength) return CopyResult::SourceTooLong;
  OFSTRUCT of{};
  INT lz = LZOpenFileA(const_cast<LPSTR>(source), &of, OF_READ);
  if (lz < 0) return CopyResult::SourceMissing;
  LONG end = LZSeek(lz, 0, 2);
  LZClose(lz);
  if (end < 0) return CopyResult::Damaged;
  size = static_cast<std::uint32_t>(end);
  return CopyResult::Done;
}

CopyResult CopyOneFile(const char* source, const char* destination, CopyBlockCounter& counter) {
  if (FullPathLength(source) > SetupMaxSourcePathLength) return CopyResult::SourceTooLong;
  if (destination && FullPathLength(destination) > SetupMaxDestinationPathLength)
    return CopyResult::DestinationTooLong;
  OFSTRUCT of{};
  INT lz = LZOpenFileA(const_cast<LPSTR>(source), &of, OF_READ);
  if (lz < 0) return CopyResult::SourceMissing;
  HFILE out = HFILE_ERROR;
  if (destination) {
    out = _lcreat(destination, 0);
    if (out == HFILE_ERROR) {
      LZClose(lz);
      return CopyResult::DestinationFailed;
    }
  }
  std::vector<char> block(SetupCopyBlockBytes);
  CopyResult result = CopyResult::Done;
  // Only a file that is installed must be whole; one skipped is only counted.
  // (The expansion opens the name with its last letter as '_' when the name
  // itself is missing.)
  const char* opened = GetFileAttributesA(source) != INVALID_FILE_ATTRIBUTES ? source : of.szPathName;
  const long expected = destination ? ExpectedExpandedSize(opened) : 0;
  if (expected < 0) result = CopyResult::Damaged;
  long total = 0;
  while (result == CopyResult::Done) {
    INT got = LZRead(lz, block.data(), SetupCopyBlockBytes);
    if (got < 0) {
      result = CopyResult::ReadFailed;
      break;
    }
    if (destination && got > 0 &&
        g_setupWriteBlock(out, block.data(), static_cast<UINT>(got)) != static_cast<UINT>(got)) {
      result = CopyResult::WriteFailed;
      break;
    }
    counter.Add(static_cast<std::uint32_t>(got));
    total += got;
    if (destination && total > expected) {
      result = CopyResult::Damaged;
      break;
    }
    if (got < static_cast<INT>(SetupCopyBlockBytes)) {
      if (destination && total != expected) result = CopyResult::Damaged;
      break;
    }
  }
  LZClose(lz);
  if (destination) {
    _lclose(out);
    if (result != CopyResult::Done) DeleteFileA(destination);
  }
  return result;
}
