// SETUP.INI reader: sections found with a forward-only cursor (see setup_script.h).
#include "setup/setup_script.h"

#include <windows.h>

#include <cstring>

namespace {

// The first name points into the script text and has no terminator, hence its length. Only a to z
// are folded; other bytes must match exactly.
bool SameNameIgnoringCase(const char* a, std::size_t aLen, const char* b) {
  std::size_t bLen = std::strlen(b);
  if (aLen != bLen) return false;
  for (std::size_t i = 0; i < aLen; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool SetupScript::Load(const char* data, std::size_t size) {
  if (size > SetupScriptMaxBytes) size = SetupScriptMaxBytes;
  text_.assign(data, size);
  // A NUL ends the script, as it ends the buffer it is read into.
  std::size_t nul = text_.find('\0');
  if (nul != std::string::npos) text_.resize(nul);
  cursor_ = 0;
  // Forgets the place remembered from an earlier script, so ReadGroupIconLines returns nothing
  // until ReadGroupName has run on this one.
  groupIconsFrom_ = std::string::npos;
  std::size_t lineStart = 0;
  // The index runs one past the last character so that a final line without a line feed is
  // measured too.
  for (std::size_t i = 0; i <= text_.size(); ++i) {
    if (i == text_.size() || text_[i] == '\n') {
      std::size_t len = i - lineStart;
      // The carriage return does not count: 259 characters followed by CR LF pass, 260 do not.
      if (len > 0 && text_[lineStart + len - 1] == '\r') --len;
      if (len > SetupMaxLineLength) {
        // With the text emptied, later reads find no section, even if the caller goes on after the
        // refusal.
        text_.clear();
        return false;
      }
      lineStart = i + 1;
    }
  }
  return true;
}

bool SetupScript::LoadFile(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string data(SetupScriptMaxBytes, '\0');
  std::size_t have = 0;
  bool ok = true;
  // ReadFile may deliver less than was asked for, so reading goes on until it returns zero bytes
  // at the end of the file or the buffer is full. Bytes beyond the limit are never read.
  while (have < data.size()) {
    DWORD got = 0;
    if (!ReadFile(file, &data[have], static_cast<DWORD>(data.size() - have), &got, nullptr)) {
      ok = false;  // a read error after opening: the script is not used
      break;
    }
    if (got == 0) break;
    have += got;
  }
  CloseHandle(file);
  // After a read error Load is not called, so the object keeps the script it held before.
  return ok && Load(data.data(), have);
}

// Looks for brackets anywhere in the text, not just at the start of a line, and leaves the cursor
// alone; moving it is up to the callers.
std::size_t SetupScript::FindSection(std::size_t from, const char* name) const {
  std::size_t pos = from;
  while (pos < text_.size()) {
    std::size_t open = text_.find('[', pos);
    if (open == std::string::npos) return std::string::npos;
    std::size_t close = text_.find(']', open + 1);
    if (close == std::string::npos) return std::string::npos;
    if (SameNameIgnoringCase(text_.data() + open + 1, close - open - 1, name)) {
      // The first line starts right after the CR LF that follows the bracket.
      std::size_t first = close + 1;
      // Just one line end is skipped, so an empty line directly below the name makes an empty
      // section.
      if (first < text_.size() && text_[first] == '\r') ++first;
      if (first < text_.size() && text_[first] == '\n') ++first;
      return first;
    }
    // The search resumes right after the opening bracket, not after the closing one: in
    // "[[PATH_TEXT]" the first try compares "[PATH_TEXT", the second finds the name.
    pos = open + 1;
  }
  return std::string::npos;
}

// The position is passed by value, so callers may give the same variable for both arguments. For
// "abc", CR, LF at position 0 the result is "abc" and next becomes 5. At the end of the text the
// line is empty, which callers take as the end of a section.
std::string SetupScript::LineAt(std::size_t pos, std::size_t& next) const {
  if (pos >= text_.size()) {
    next = text_.size();
    return std::string();
  }
  std::size_t end = text_.find('\n', pos);
  if (end == std::string::npos) {
    next = text_.size();
    end = text_.size();
  } else {
    next = end + 1;
  }
  std::size_t len = end - pos;
  if (len > 0 && text_[pos + len - 1] == '\r') --len;
  return text_.substr(pos, len);
}

std::vector<std::string> SetupScript::SectionLines(std::size_t pos, std::size_t& next) const {
  std::vector<std::string> lines;
  next = pos;
  while (next < text_.size()) {
    std::string line = LineAt(next, next);
    // LineAt has already moved next past the empty line, so the following search starts behind it.
    if (line.empty()) break;
    lines.push_back(line);
  }
  return lines;
}

ScriptRead SetupScript::ReadIniSectionLine(std::string& out, const char* name) {
  return ReadSectionLine(out, name, SetupMaxFieldLength);
}

ScriptRead SetupScript::ReadSectionLine(std::string& out, const char* name, std::size_t maxLength) {
  out.clear();
  std::size_t at = FindSection(cursor_, name);
  if (at == std::string::npos) {
    cursor_ = text_.size();
    return ScriptRead::Ok;
  }
  std::string line = LineAt(at, cursor_);
  // The cursor is already past the refused line and out stays empty.
  if (line.size() > maxLength) return ScriptRead::TooLong;
  out = line;
  return ScriptRead::Ok;
}

void SetupScript::ReadIniQuotedText(std::string& out, const char* name) {
  out.clear();
  std::size_t at = FindSection(cursor_, name);
  if (at == std::string::npos) {
    cursor_ = text_.size();
    return;
  }
  for (const std::string& line : SectionLines(at, cursor_)) {
    // The text runs from the second character to the next double quote.
    std::size_t end = line.find('"', 1);
    std::string text = line.size() > 1 ? line.substr(1, end == std::string::npos ? std::string::npos : end - 1)
                                       : std::string();
    // Texts are joined without a separator, so spaces between words must stand inside the quotes.
    // The line "Hello" in quotes adds its five letters; a line with just two quotes adds a line
    // break.
    if (text.empty())
      out += '\n';
    else
      out += text;
  }
}

ScriptRead SetupScript::ReadProgramDirectorySection(bool& mayCreate, std::string& folder,
                                                    std::vector<std::string>& subDirectories) {
  // The defaults are set first, so they stand when the section is absent or its line has fewer
  // than three characters.
  mayCreate = true;
  folder = "C:\\JOQ";
  subDirectories.clear();
  std::string line;
  // The field is the folder after "c," : the line may be two characters longer.
  ScriptRead r = ReadSectionLine(line, "PROGRAM_DIRECTORY", SetupMaxFieldLength + 2);
  if (r != ScriptRead::Ok) return r;
  if (line.size() > 2) {
    // The line "0,C:\GAMES" gives mayCreate true and the folder "C:\GAMES"; the second character
    // is skipped whatever it is.
    mayCreate = line[0] == '0';
    folder = line.substr(2);
  }
  std::size_t at = FindSection(cursor_, "SUB_DIRECTORIES");
  if (at == std::string::npos) {
    cursor_ = text_.size();
    return ScriptRead::Ok;
  }
  std::vector<std::string> lines = SectionLines(at, cursor_);
  // Lines after the ninth are ignored, though the cursor has already passed them.
  for (std::size_t i = 0; i < lines.size() && i < static_cast<std::size_t>(SetupMaxSubDirectories); ++i) {
    if (lines[i].size() > SetupMaxFieldLength) return ScriptRead::TooLong;
    subDirectories.push_back(lines[i]);
  }
  return ScriptRead::Ok;
}

// "2>DATA\A.DAT" gives disk '2', onlyIfMissing true and the name "DATA\A.DAT"; any other second
// character means false. The three-character minimum guarantees a name that is not empty. On a
// refusal out is left unchanged.
ScriptRead ParseSetupFileLine(const std::string& line, SetupFileLine& out) {
  if (line.size() < 3 || line[0] < '1' || line[0] > '9') return ScriptRead::BadLine;
  if (line.size() - 2 > SetupMaxFieldLength) return ScriptRead::TooLong;
  out.disk = line[0];
  out.onlyIfMissing = line[1] == '>';
  out.name = line.substr(2);
  return ScriptRead::Ok;
}

ScriptRead SetupScript::ReadSourceDestinationLines(std::vector<SetupSourceFile>& out) {
  out.clear();
  std::size_t at = FindSection(cursor_, "SOURCE_FILES");
  if (at == std::string::npos) {
    cursor_ = text_.size();
    return ScriptRead::Ok;
  }
  // A separate position is used because the cursor moves only once both lists are read or a
  // section is missing. A refused line returns with the cursor still before SOURCE_FILES and the
  // earlier pairs in out.
  std::size_t afterSources = at;
  std::vector<std::string> sources = SectionLines(at, afterSources);
  std::size_t dest = FindSection(afterSources, "DESTINATION_FILES");
  if (dest == std::string::npos) {
    cursor_ = text_.size();
    return ScriptRead::Ok;
  }
  // The two lists are read side by side; the pair ends at the first empty line
  // of either, and the cursor stands after the destination line read last.
  std::size_t pos = dest;
  for (std::size_t i = 0;; ++i) {
    std::string destination = LineAt(pos, pos);
    if (i >= sources.size() || destination.empty()) break;
    SetupSourceFile file;
    ScriptRead r = ParseSetupFileLine(sources[i], file.source);
    if (r != ScriptRead::Ok) return r;
    if (destination.size() > SetupMaxFieldLength) return ScriptRead::TooLong;
    file.destination = destination;
    out.push_back(file);
  }
  cursor_ = pos;
  return ScriptRead::Ok;
}

ScriptRead SetupScript::ReadFileListSection(std::vector<SetupFileLine>& out, const char* name) {
  out.clear();
  std::size_t at = FindSection(cursor_, name);
  if (at == std::string::npos) {
    cursor_ = text_.size();
    return ScriptRead::Ok;
  }
  // The cursor passes the whole section before the first line is parsed, so a refused line leaves
  // it behind the section, with the earlier lines in out.
  for (const std::string& line : SectionLines(at, cursor_)) {
    SetupFileLine file;
    ScriptRead r = ParseSetupFileLine(line, file);
    if (r != ScriptRead::Ok) return r;
    out.push_back(file);
  }
  return ScriptRead::Ok;
}

void SetupScript::ReadFxIniUpdateLines(std::vector<std::string>& out) {
  out.clear();
  std::size_t at = FindSection(cursor_, "FX_INI_UPDATE");
  // The cursor is not sent to the end here, so a script without this section can still be read
  // further.
  if (at == std::string::npos) return;
  std::size_t next;
  out = SectionLines(at, next);
}

ScriptRead SetupScript::ReadGroupName(std::string& out) {
  ScriptRead r = ReadIniSectionLine(out, "GROUP_NAME");
  // Stored whatever the result was. If the section was missing the cursor stands at the end, and
  // no icon lines will be found either.
  groupIconsFrom_ = cursor_;
  return r;
}

void SetupScript::ReadGroupIconLines(std::vector<std::string>& out) {
  out.clear();
  if (groupIconsFrom_ == std::string::npos) return;
  std::size_t at = FindSection(groupIconsFrom_, "GROUP_ICONS");
  if (at == std::string::npos) return;
  std::size_t next;
  out = SectionLines(at, next);
}

bool StaysInsideItsFolder(const std::string& path) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (!path.empty() && separator(path[0])) return false;
  if (path.find(':') != std::string::npos) return false;
  // Depth counts the folders entered so far. "A\..\B" goes 1, 0, 1 and passes; "A\..\..\B" reaches
  // -1 and is refused, even if later names would lead back in.
  int depth = 0;
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t end = at;
    while (end < path.size() && !separator(path[end])) ++end;
    const std::string name = path.substr(at, end - at);
    at = end + 1;
    // Doubled or trailing separators and "." do not change the folder, so they do not count. An
    // empty path passes for the same reason.
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (--depth < 0) return false;
      continue;
    }
    if (name.find_first_not_of(". ") == std::string::npos) return false;
    ++depth;
  }
  return true;
}
