// FX list file update (see fx_list_update.h).
#include "setup/fx_list_update.h"

#include <windows.h>

#include <cstddef>

// Appends missing lines to the first list file that opens, leaving its present bytes alone.
// UpdateFxIniFile opens and reads the file, FxListLinesToAppend works out from those bytes the
// text to add, and one write puts it at the end. HasLine looks for a line both in the file and
// among the lines already collected, comparing through EqualIgnoringCase.
const char* const FxListFileNames[6] = {
    "VantuFX.ini",
    "BrontivexFX.ini",
    "TarvokFX.ini",
    "OrvalindeFX.ini",
    "Native_PlugIns\\KelvarionFX_Native.ini",
    "Native_PlugIns\\QEL_FX_Native.ini",
};

namespace {

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // CharUpperA takes a single character in place of a pointer when the upper bits are zero; the
    // unsigned char step keeps codes from 0x80 up from being sign-extended into an address.
    if (x != y && CharUpperA(reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(x))) !=
                      CharUpperA(reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(y))))
      return false;
  }
  return true;
}

bool HasLine(const std::string& data, const std::string& line) {
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t end = data.find('\n', pos);
    // Taken before end is clamped. In "a\r\nb" the first line feed is at 2, so the search goes on
    // at 3; the last line has none, so next becomes the size, 4, and the loop ends.
    std::size_t next = end == std::string::npos ? data.size() : end + 1;
    if (end == std::string::npos) end = data.size();
    std::size_t len = end - pos;
    if (len > 0 && data[pos + len - 1] == '\r') --len;
    if (EqualIgnoringCase(data.substr(pos, len), line)) return true;
    pos = next;
  }
  return false;
}

}  // namespace

std::string FxListLinesToAppend(const std::string& data, const std::vector<std::string>& lines) {
  std::string added;
  for (const std::string& line : lines) {
    if (line.empty() || HasLine(data, line) || HasLine(added, line)) continue;
    added += line;
    added += "\r\n";
  }
  // With data "A=1" and the lines "a=1", "B" and "b", only "B" is added, and the result is CR LF,
  // B, CR LF.
  if (!added.empty() && !data.empty() && data.back() != '\n') added.insert(0, "\r\n");
  return added;
}

FxListResult UpdateFxIniFile(const std::string& programFolder, const std::vector<std::string>& lines,
                             std::string& path) {
  path.clear();
  if (lines.empty()) return FxListResult::Done;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (const char* name : FxListFileNames) {
    std::string candidate = programFolder + name;
    file = CreateFileA(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      path = candidate;
      break;
    }
  }
  if (file == INVALID_HANDLE_VALUE) return FxListResult::NoListFile;

  // The whole file is read, so that a line past any buffer size is still
  // found and nothing of the file is written over.
  std::string data;
  LARGE_INTEGER size{};
  // The 16 MiB limit also keeps the size within ReadFile's DWORD. A larger file or a short read
  // ends as WriteFailed with nothing written.
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (16 << 20);
  if (ok && size.QuadPart > 0) {
    data.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    ok = ReadFile(file, &data[0], static_cast<DWORD>(data.size()), &got, nullptr) && got == data.size();
  }
  FxListResult result = ok ? FxListResult::Done : FxListResult::WriteFailed;
  if (ok) {
    std::string added = FxListLinesToAppend(data, lines);
    if (!added.empty()) {
      DWORD wrote = 0;
      LARGE_INTEGER end{};
      if (!SetFilePointerEx(file, end, nullptr, FILE_END) ||
          !WriteFile(file, added.data(), static_cast<DWORD>(added.size()), &wrote, nullptr) ||
          wrote != added.size())
        result = FxListResult::WriteFailed;
    }
  }
  CloseHandle(file);
  return result;
}
