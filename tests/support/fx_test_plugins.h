// The tests' own native plug-in (fx_test_plugin.dll) installed in a program
// folder under several names, each with its settings beside it (see
// tests/programs/fx_test_plugin_dll.cpp), and the logs the copies write.
#pragma once
#include <string>
#include <vector>

struct FxTestPlugInCopy {
  std::string file;       // name in Native_PlugIns
  std::string settings;   // the .cfg text
  std::string source = "fx_test_plugin.dll";
};

// The copies and the list file (its exact text) in folder's Native_PlugIns,
// the logs emptied; then the program folder is folder and the plug-in
// system loads. LoadFxPlugIns' result.
int InstallFxTestPlugIns(const std::string& folder, const std::vector<FxTestPlugInCopy>& copies,
                         const std::string& list);
// The FX Choices and three patch windows (when not made yet): their lists
// hold the selections the patch commands take. True when all four exist.
bool CreateFxWindows();
// What the copy named file has logged so far.
std::string FxTestPlugInLog(const std::string& folder, const std::string& file);
