// A session file read as a library EDL for the Library view: its sound
// files, Regions and Region-group names go into the Library's own tables,
// independent of the session's, with nothing opened; a damaged file, a file
// that is gone and a file that ends before its group names are told apart,
// and the session is never touched.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

using namespace rendertest;

TEST(LibraryEdlReader, ASessionFileFillsTheLibraryTablesAndItsOwnGroupNames) {
  ResetRenderSession();
  const std::string folder = FreshScratchFolder("libedl");
  WavFixture f;
  f.frames = 9000;
  ASSERT_TRUE(WriteWavFile(folder + "a.wav", f));
  ASSERT_TRUE(WriteWavFile(folder + "b.wav", f));
  int a = -1, b = -1;
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(AddRegion((folder + "a.wav").c_str(), "Verse", 0, 4000, -1, &a), 0);
    ASSERT_EQ(AddRegion((folder + "b.wav").c_str(), "Chorus", 100, 9000, -1, &b), 0);
  }
  EdlTables.regions[b].groupMask = 1u << 2;
  lstrcpynA(EdlTables.regionGroupNames[3], "Hooks", kGroupNameBytes);
  const std::string library = folder + "library.edl";
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(SaveSessionFile(library.c_str(), 0, 0, -1, -1), 0);
  }
  // The session itself, meanwhile: other Regions, other names.
  CloseSoundFileHandles();
  ResetSessionTables();
  lstrcpynA(EdlTables.regionGroupNames[3], "Session's own", kGroupNameBytes);
  ASSERT_EQ(AddRegion((folder + "a.wav").c_str(), "Mine", 10, 20, -1, nullptr), 0);

  char names[kRegionGroupNames][kGroupNameBytes];
  std::memset(names, 'x', sizeof names);
  ASSERT_EQ(ReadLibraryEdlFile(library.c_str(), 0, names), 0);
  const LibraryTableSet& l = LibraryTables[0];
  EXPECT_EQ(l.soundFileCount, 2);
  ASSERT_EQ(l.regionCount, 2);
  EXPECT_STREQ(l.regions[b].name, "Chorus");
  EXPECT_EQ(l.regions[b].start, 100u);
  EXPECT_EQ(l.regions[b].groupMask, 1u << 2);
  EXPECT_STREQ(l.soundFiles[l.regions[b].soundFile].path, (folder + "b.wav").c_str());
  EXPECT_EQ(l.soundFiles[0].streamHandle, kMissing) << "the library opens no file";
  EXPECT_STREQ(names[3], "Hooks");
  EXPECT_STREQ(EdlTables.regionGroupNames[3], "Session's own");
  EXPECT_EQ(EdlTables.regionCount, 1);

  // A Region naming a sound file past FILE DATA; a file gone; a file cut
  // after its textures.
  std::string bytes = ReadWholeFile(library);
  const size_t regionData = bytes.find("REGION DATA");
  ASSERT_NE(regionData, std::string::npos);
  std::string damaged = bytes;
  const int32_t past = 9;
  std::memcpy(&damaged[regionData + 28 + size_t(b) * sizeof(RegionRecord) + 140], &past, 4);
  ASSERT_TRUE(WriteWholeFile(folder + "damaged.edl", damaged));
  EXPECT_EQ(ReadLibraryEdlFile((folder + "damaged.edl").c_str(), 0, names), kLibraryEdlFormat);
  EXPECT_EQ(ReadLibraryEdlFile((folder + "gone.edl").c_str(), 0, names), kLibraryEdlOpen);
  const size_t groupNames = bytes.find("REG GRP NAMES");
  ASSERT_NE(groupNames, std::string::npos);
  ASSERT_TRUE(WriteWholeFile(folder + "short.edl", bytes.substr(0, groupNames)));
  EXPECT_EQ(ReadLibraryEdlFile((folder + "short.edl").c_str(), 0, names), kLibraryEdlRead);
  EXPECT_EQ(EdlTables.regionCount, 1) << "the session is never touched";
  CloseSoundFileHandles();
}
