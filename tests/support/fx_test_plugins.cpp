// The tests' own native plug-in in a program folder (see fx_test_plugins.h).
#include "tests/support/fx_test_plugins.h"
#include <windows.h>
#include <gtest/gtest.h>
#include "plugins/plugin_services.h"
#include "shell/shell_state.h"
#include "tests/support/test_paths.h"

int InstallFxTestPlugIns(const std::string& folder, const std::vector<FxTestPlugInCopy>& copies,
                         const std::string& list) {
  // folder must end in a backslash, as names are joined to it directly.
  const std::string native = folder + "Native_PlugIns\\";
  // The result is not looked at, so a folder left by an earlier call is used again.
  CreateDirectoryA(native.c_str(), nullptr);
  for (const FxTestPlugInCopy& c : copies) {
    EXPECT_TRUE(CopyFileTo(TestBinFolder() + c.source, native + c.file)) << c.file;
    const std::string base = c.file.substr(0, c.file.rfind('.'));
    WriteWholeFile(native + base + ".cfg", c.settings);
    // Without this, FxTestPlugInLog would also return lines of an earlier load.
    DeleteFileA((native + base + ".log").c_str());
  }
  WriteWholeFile(native + "KelvarionFx_Native.ini", list);
  // Set before loading, with files and list already written, so that the load finds this folder.
  lstrcpynA(Shell.programFolder, folder.c_str(), MAX_PATH);
  return LoadFxPlugIns();
}

bool CreateFxWindows() {
  // Stops at the first window that fails; 0 means made.
  return CreateFxChoicesWindow() == 0 && CreateFxPrePatchesWindow() == 0 && CreateFxPostPatchesWindow() == 0 &&
         CreateFxFResPatchesWindow() == 0;
}

std::string FxTestPlugInLog(const std::string& folder, const std::string& file) {
  // The extension is replaced as at installation: a.dll logs to a.log.
  return ReadWholeFile(folder + "Native_PlugIns\\" + file.substr(0, file.rfind('.')) + ".log");
}
