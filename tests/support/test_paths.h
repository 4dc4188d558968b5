// Paths the tests use: the folder of the test program (bin/, where the
// program and the helper programs are built) and fresh scratch folders.
#pragma once
#include <cstdint>
#include <string>

std::string TestBinFolder();                       // with a trailing backslash
// A new empty folder under the test root's scratch area ($OSTREVAN_TEST_ROOT/scratch,
// or test-root\scratch beside bin\), named after the
// running test plus a counter; returned with a trailing backslash.
std::string MakeScratchFolder(const char* name);
bool CopyFileTo(const std::string& from, const std::string& to);
// The Windows path of a file the test harness's ALSA file devices write into
// (default.raw, out2.raw-out4.raw), under $OSTREVAN_TEST_ROOT/audio.
std::string AudioFilePath(const char* name);
std::string ReadWholeFile(const std::string& path);   // empty when unreadable
int64_t FileByteCount(const std::string& path);       // -1 when the file is missing
bool WriteWholeFile(const std::string& path, const std::string& bytes);
