// Paths the tests use: the folder of the test program (bin/, where the
// program and the helper programs are built) and fresh scratch folders.
#pragma once
#include <string>

std::string TestBinFolder();                       // with a trailing backslash
// A new empty folder under the test root's scratch area, named after the
// running test plus a counter; returned with a trailing backslash.
std::string MakeScratchFolder(const char* name);
bool CopyFileTo(const std::string& from, const std::string& to);
std::string ReadWholeFile(const std::string& path);   // empty when unreadable
bool WriteWholeFile(const std::string& path, const std::string& bytes);
