// SETUP.INI, the script that drives the setup program: its sections and the
// forward-only cursor they are read with.
//
// The script is plain text, lines ended by CR LF. A section is a line holding
// its name in square brackets (compared without regard to letter case); its
// lines follow and it ends at the first empty line. Each section is searched
// from where the previous read stopped, so the sections must appear in the
// order in which the program reads them:
//
//   TITLE_BITMAP, BACKGROUND_BITMAP, MSG_BACKGROUND_BITMAP   one .bmp path each
//   INSTALL_NEW_TEXT, PATH_TEXT, GROUP_TEXT, COMPLETE_TEXT   quoted text lines
//   PROGRAM_DIRECTORY                                        c, separator, folder
//   SUB_DIRECTORIES                                          up to 9 folders
//   SOURCE_FILES + DESTINATION_FILES                         "d f name" / path pairs
//   WINDOWS_DIR_FILES, WINDOWS_SYSTEM_DIR_FILES              "d x name" lines
//   FX_INI_UPDATE (optional, second cursor)                  plain lines
//   GROUP_NAME                                               one line
//   GROUP_ICONS (optional, second cursor)                    AddItem arguments
//
// A missing section sends the cursor to the end, so every later section reads
// as empty. Every line is at most SetupMaxLineLength characters and every path
// or group field at most SetupMaxFieldLength: a script with a longer line is
// refused whole when it is loaded, a longer field when it is read.
// Called on the user-interface thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr std::size_t SetupScriptMaxBytes = 61440;   // read at most this much of SETUP.INI
constexpr std::size_t SetupMaxLineLength = 259;      // characters before CR LF
constexpr std::size_t SetupMaxFieldLength = 127;     // a path or group name
constexpr int SetupMaxSubDirectories = 9;

// One line of SOURCE_FILES, WINDOWS_DIR_FILES or WINDOWS_SYSTEM_DIR_FILES.
struct SetupFileLine {
  char disk = '1';          // '1'..'9'
  bool onlyIfMissing = false;  // flag character '>'
  std::string name;         // relative to the setup folder
};

// A SOURCE_FILES line with the DESTINATION_FILES line at the same position.
struct SetupSourceFile {
  SetupFileLine source;
  std::string destination;  // relative to the program folder
};

// Result of reading a line-based field.
enum class ScriptRead {
  Ok,        // the value was read (it may be empty: section absent or empty)
  TooLong,   // the field does not fit: refused
  BadLine,   // a file line without its disk digit, flag and name
};

class SetupScript {
 public:
  // Takes the file's bytes (at most SetupScriptMaxBytes are kept). False when
  // a line is longer than SetupMaxLineLength: such a script is refused.
  bool Load(const char* data, std::size_t size);
  // Reads SETUP.INI from a file. False when it cannot be opened or read, or is refused.
  bool LoadFile(const char* path);

  // First line of a one-line section; the cursor stops after that line.
  ScriptRead ReadIniSectionLine(std::string& out, const char* name);
  // The joined texts of a quoted-text section; the cursor stops after it.
  void ReadIniQuotedText(std::string& out, const char* name);
  // PROGRAM_DIRECTORY and SUB_DIRECTORIES. mayCreate is the first character
  // '0'; folder is the default program folder ("C:\JOQ" when none is given).
  ScriptRead ReadProgramDirectorySection(bool& mayCreate, std::string& folder,
                                         std::vector<std::string>& subDirectories);
  // Every SOURCE_FILES line with its DESTINATION_FILES line, until either is empty.
  ScriptRead ReadSourceDestinationLines(std::vector<SetupSourceFile>& out);
  // Every line of a file list section (WINDOWS_DIR_FILES, WINDOWS_SYSTEM_DIR_FILES).
  ScriptRead ReadFileListSection(std::vector<SetupFileLine>& out, const char* name);
  // FX_INI_UPDATE, read with the second cursor from where the script cursor stands.
  void ReadFxIniUpdateLines(std::vector<std::string>& out);
  // GROUP_NAME ("JOQ" when the section is absent). Remembers the place for GROUP_ICONS.
  ScriptRead ReadGroupName(std::string& out);
  // GROUP_ICONS lines, read with the second cursor from after GROUP_NAME's line.
  void ReadGroupIconLines(std::vector<std::string>& out);

  std::size_t Cursor() const { return cursor_; }

 private:
  // First line of a one-line section, refused when longer than maxLength.
  ScriptRead ReadSectionLine(std::string& out, const char* name, std::size_t maxLength);
  // Finds a section from `from`; the position of its first line or npos.
  std::size_t FindSection(std::size_t from, const char* name) const;
  // The line at pos (without its end) and the position after its end.
  std::string LineAt(std::size_t pos, std::size_t& next) const;
  // Lines of the section that starts at pos, up to its empty line; next is the
  // position after the empty line (or the end).
  std::vector<std::string> SectionLines(std::size_t pos, std::size_t& next) const;

  std::string text_;
  std::size_t cursor_ = 0;
  std::size_t groupIconsFrom_ = std::string::npos;
};

// Splits "d f name" into its parts; BadLine when the line is too short or the
// disk digit is not 1-9, TooLong when the name does not fit.
ScriptRead ParseSetupFileLine(const std::string& line, SetupFileLine& out);

// True when a path the script names relative to a folder (a destination, a
// file of the Windows or system folder, a sub-folder) stays inside that
// folder: no drive or other colon, not rooted ("\x", "\\server\x"), and no
// ".." that climbs above the folder ('/' counts as a backslash). A name of only dots
// and spaces other than "." and ".." is refused too: the platform trims
// trailing dots and spaces from a name.
bool StaysInsideItsFolder(const std::string& path);
