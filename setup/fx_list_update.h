// Adding the script's FX_INI_UPDATE lines to the native plug-in list file of
// an installed program: each line once, compared without regard to letter
// case, the file's existing bytes never rewritten. User-interface thread only.
#pragma once

#include <string>
#include <vector>

// The list files tried in the program folder, in this order.
extern const char* const FxListFileNames[6];

enum class FxListResult {
  Done,        // lines added, or nothing to add
  NoListFile,  // none of the list files opens for reading and writing
  WriteFailed, // the added lines could not be written in full
};

// What must be appended to `data` (the file's bytes) so that it holds every
// line: the missing lines, each ended by CR LF, preceded by CR LF when the
// file's last line lacks it. Empty when every line is present.
std::string FxListLinesToAppend(const std::string& data, const std::vector<std::string>& lines);

// Updates the first list file found in programFolder (ends with '\');
// `path` receives the file's path when one was found.
FxListResult UpdateFxIniFile(const std::string& programFolder, const std::vector<std::string>& lines,
                             std::string& path);
