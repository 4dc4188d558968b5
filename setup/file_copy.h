// Copying one file of the disk set: LZ expansion (compressed SZDD or plain)
// through one buffer in blocks of SetupCopyBlockBytes, with the running byte
// count that drives the progress bar. User-interface thread only.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>

constexpr unsigned SetupCopyBlockBytes = 8192;

// The longest full paths the platform's file calls take. The LZ expansion
// opens its file through OpenFile, whose OFSTRUCT keeps the full path in
// OFS_MAXPATHNAME characters with the terminator; the ANSI create (_lcreat)
// takes MAX_PATH with the terminator. A longer path is refused by its length
// before the call, so that it is not reported as a missing file.
constexpr std::size_t SetupMaxSourcePathLength = OFS_MAXPATHNAME - 1;
constexpr std::size_t SetupMaxDestinationPathLength = MAX_PATH - 1;

enum class CopyResult {
  Done,
  SourceMissing,     // the source does not open
  SourceTooLong,     // the source's full path is longer than SetupMaxSourcePathLength
  DestinationFailed, // the destination cannot be created
  DestinationTooLong,  // its full path is longer than SetupMaxDestinationPathLength
  WriteFailed,       // a block was written short (disk full, write error)
  ReadFailed,        // the expansion reported an error
  Damaged,           // the file's expanded bytes are not as many as its size says
};

// Counts the bytes read across the files of one list; every full block calls
// step once (the progress bar).
struct CopyBlockCounter {
  std::uint32_t bytes = 0;
  std::function<void()> step;
  void Add(std::uint32_t n);
};

// The block write, replaceable so that a test can make it write short.
using SetupWriteBlockFn = UINT (*)(HFILE file, const char* data, UINT count);
extern SetupWriteBlockFn g_setupWriteBlock;

// The length of a path as the platform names it (its full path); the length
// of the text itself when the platform cannot make a full path of it.
std::size_t FullPathLength(const char* path);

// The expanded size of a file: Done, SourceMissing when it does not open,
// SourceTooLong, or Damaged when its size is beyond what the expansion can
// hand out (2 GiB and more).
CopyResult ExpandedFileSize(const char* source, std::uint32_t& size);

// Copies source to destination with expansion; with destination null the file
// is only read (skip mode), so the progress bar still counts it. A copy whose
// write failed, or whose source is damaged, is removed, so that no cut-off
// copy is left behind. A compressed source is damaged when its header names
// another method or when its data expands to fewer or more bytes than the
// header's size (the expansion itself only reads short).
CopyResult CopyOneFile(const char* source, const char* destination, CopyBlockCounter& counter);
