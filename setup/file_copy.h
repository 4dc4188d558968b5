// Copying one file of the disk set: LZ expansion (compressed SZDD or plain)
// through one buffer in blocks of SetupCopyBlockBytes, with the running byte
// count that drives the progress bar. User-interface thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

constexpr unsigned SetupCopyBlockBytes = 8192;

enum class CopyResult {
  Done,
  SourceMissing,     // the source does not open
  DestinationFailed, // the destination cannot be created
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

// The expanded size of a file, or -1 when it does not open.
long ExpandedFileSize(const char* source);

// Copies source to destination with expansion; with destination null the file
// is only read (skip mode), so the progress bar still counts it. A copy whose
// write failed, or whose source is damaged, is removed, so that no cut-off
// copy is left behind. A compressed source is damaged when its header names
// another method or when its data expands to fewer or more bytes than the
// header's size (the expansion itself only reads short).
CopyResult CopyOneFile(const char* source, const char* destination, CopyBlockCounter& counter);
