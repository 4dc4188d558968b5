// The FX Choices group file at start-up: the plug-in loader reads it once the
// list is built, so the group names and the default group (then shown) come
// back from the program folder.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include "plugins/plugin_services.h"
#include "shell/fx_group_file.h"
#include "shell/shell_state.h"
#include "tests/support/test_paths.h"

namespace {

TEST(FxGroupStartup, LoadingThePlugInsReadsTheGroupFile) {
  std::string folder = MakeScratchFolder("fx_group_startup");
  lstrcpynA(Shell.programFolder, folder.c_str(), MAX_PATH);
  DeleteFileA((folder + kFxGroupFileName).c_str());
  std::memset(&FxPlugInList, 0, sizeof FxPlugInList);
  lstrcpynA(FxPlugInList.groupNames[0], "All PlugIns", kFxGroupNameBytes);
  lstrcpynA(FxPlugInList.groupNames[4], "Guitars", kFxGroupNameBytes);
  FxPlugInList.defaultGroup = 4;
  ASSERT_EQ(SaveFxChoicesGroupFile(), 0);

  std::memset(&FxPlugInList, 0, sizeof FxPlugInList);
  EXPECT_EQ(LoadFxPlugIns(), 0);
  EXPECT_STREQ(FxPlugInList.groupNames[4], "Guitars");
  EXPECT_STREQ(FxPlugInList.groupNames[0], "All PlugIns");
  EXPECT_EQ(FxPlugInList.shownGroup, 4);
  UnloadFxPlugIns();

  // Without a file the groups stay as they are and the load goes on.
  DeleteFileA((folder + kFxGroupFileName).c_str());
  std::memset(&FxPlugInList, 0, sizeof FxPlugInList);
  EXPECT_EQ(LoadFxPlugIns(), 0);
  EXPECT_EQ(FxPlugInList.groupNames[4][0], 0);
  EXPECT_EQ(FxPlugInList.shownGroup, 0);
  Shell.programFolder[0] = 0;
}

}  // namespace
