// LZ-expanding copy of one file (see file_copy.h).
#include "setup/file_copy.h"

#include <lzexpand.h>

#include <vector>

namespace {
UINT RealWriteBlock(HFILE file, const char* data, UINT count) {
  return _lwrite(file, data, count);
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

long ExpandedFileSize(const char* source) {
  OFSTRUCT of{};
  INT lz = LZOpenFileA(const_cast<LPSTR>(source), &of, OF_READ);
  if (lz < 0) return -1;
  LONG size = LZSeek(lz, 0, 2);
  LZClose(lz);
  return size < 0 ? -1 : size;
}

CopyResult CopyOneFile(const char* source, const char* destination, CopyBlockCounter& counter) {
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
  for (;;) {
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
    if (got < static_cast<INT>(SetupCopyBlockBytes)) break;
  }
  LZClose(lz);
  if (destination) {
    _lclose(out);
    if (result != CopyResult::Done) DeleteFileA(destination);
  }
  return result;
}
