// Regions and Region groups: naming, the list and its map, deleting and
// freeing the sound file, renaming with suffixes, group filters and menu.
#include <cstdio>
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "shell/preferences.h"
#include "session/edl_tables.h"
#include "session/region_groups.h"
#include "session/region_table.h"
#include "session/regions_view.h"
#include "session/session_format.h"
#include "session/sound_file_table.h"
#include "shell/critical_sections.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

// LB_GETTEXT takes no buffer size, so the array has to be longer than any list line. It starts
// zeroed, so a position the list rejects gives an empty string.
std::string ListText(int pos) {
  char text[300] = {};
  SendMessageA(RegionsListBox, LB_GETTEXT, pos, reinterpret_cast<LPARAM>(text));
  return text;
}
int ListCount() { return static_cast<int>(SendMessageA(RegionsListBox, LB_GETCOUNT, 0, 0)); }

struct Regions : ::testing::Test {
  std::string folder, take, other;
  void SetUp() override {
    ResetSessionTables();
    folder = FreshScratchFolder("regions");
    // The undo files of an untitled session go to its folder: this one.
    std::snprintf(Working.sessionFolder, sizeof Working.sessionFolder, "%s", folder.c_str());
    WavFixture f;
    take = folder + "take.wav";
    other = folder + "other.wav";
    WriteWavFile(take, f);
    WriteWavFile(other, f);
    WriteWholeFile(folder + "take.wpd", std::string(12, '\0'));
    WriteWholeFile(folder + "other.wpd", std::string(12, '\0'));
  }
  void TearDown() override {
    CloseSoundFileHandles();
    // Prefs is global and outlives the fixture; a sort order or suffix format left on would change
    // the lists and names of the tests that follow.
    Prefs.listsSorted = 0;
    Prefs.regionRenameSuffixFormat = 0;
  }
  // Adds a Region over 0 to 500 of the file. A null name takes the name from the file, and -1
  // means no timeline position. The result stays -1 if AddRegion sets no index.
  int Add(const std::string& path, const char* name = nullptr, int32_t at = -1) {
    int index = -1;
    EXPECT_EQ(AddRegion(path.c_str(), name, 0, 500, at, &index), 0);
    return index;
  }
  // Index -1 applies LB_SETSEL to every item of the multiple-selection list.
  void SelectAll() { SendMessageA(RegionsListBox, LB_SETSEL, TRUE, -1); }
};

TEST_F(Regions, NamesFromTheFileAreNumberedWhenTaken) {
  int a = Add(take), b = Add(take), c = Add(take);
  EXPECT_STREQ(EdlTables.regions[a].name, "take");
  EXPECT_STREQ(EdlTables.regions[b].name, "take | #002");
  EXPECT_STREQ(EdlTables.regions[c].name, "take | #003");
  EXPECT_EQ(EdlTables.soundFileCount, 1);
  EXPECT_EQ(EdlTables.regionCount, 3);
  // A record with state -1 ends the table: three Regions fill slots 0 to 2, so it sits in slot 3.
  EXPECT_EQ(EdlTables.regions[3].state, -1);

  std::string longName(130, 'n');
  int d = Add(take, longName.c_str());
  EXPECT_EQ(strlen(EdlTables.regions[d].name), 126u);
  int e = Add(take, longName.c_str());
  // The name is cut to make room for the suffix: 118 letters and 7 characters make 125. The number
  // is 005 although only one other Region has this name, which fits its being the fifth Region.
  EXPECT_EQ(std::string(EdlTables.regions[e].name), std::string(118, 'n') + " | #005");

  // The list line of a Region with a timeline position ends in "  @".
  int f = Add(other, "placed", 1000);
  EXPECT_EQ(ListText(FindRegionListPosition(f)), "placed  @");
  EXPECT_EQ(EdlTables.regionList[FindRegionListPosition(f)], f);

  MessageBoxCatcher boxes;
  // Start and end are both 7, so the Region is refused with 1 and a message; the index pointer may
  // be null.
  EXPECT_EQ(AddRegion(take.c_str(), "zero", 7, 7, -1, nullptr), 1);
  EXPECT_EQ(boxes.Last(), "Region Has Zero Length!");
}

TEST_F(Regions, SortedListKeepsItsMap) {
  Prefs.listsSorted = 1;
  // Added out of order, so that list positions 0, 1, 2 must map to slots 1, 2, 0. "Bravo" after
  // "alpha" shows that case is ignored: by character code the capital would come first.
  int c = Add(take, "charlie"), a = Add(take, "alpha"), b = Add(take, "Bravo");
  ASSERT_EQ(ListCount(), 3);
  EXPECT_EQ(ListText(0), "alpha");
  EXPECT_EQ(ListText(1), "Bravo");
  EXPECT_EQ(EdlTables.regionList[0], a);
  EXPECT_EQ(EdlTables.regionList[1], b);
  EXPECT_EQ(EdlTables.regionList[2], c);
  // The new name sorts after "Bravo" and "charlie", so the line moves from position 0 to 2 and its
  // map entry has to move with it.
  RenameRegionsListItem(0, "delta");
  EXPECT_EQ(ListText(2), "delta");
  EXPECT_EQ(EdlTables.regionList[2], a);
}

TEST_F(Regions, DeletingTheLastRegionOfAFileFreesIt) {
  int a = Add(take), b = Add(take), c = Add(other);
  DeleteRegion(a, 0);
  // A deleted Region keeps its slot, marked -2, so the indexes of the others stay valid.
  EXPECT_EQ(EdlTables.regions[a].state, -2);
  EXPECT_EQ(EdlTables.regions[a].end, 0xFFFFFFFEu);
  EXPECT_EQ(EdlTables.soundFiles[0].state, 1) << "one Region still uses it";
  DeleteRegion(b, 0);
  // Region b was the last user of the first file, so its sound file slot is marked free as well.
  EXPECT_EQ(EdlTables.soundFiles[0].state, -2);
  EXPECT_EQ(EdlTables.soundFileCount, 1);
  EXPECT_EQ(EdlTables.regionCount, 1);
  EXPECT_EQ(ListCount(), 1);
  EXPECT_EQ(EdlTables.regionList[0], c);
  // Free slots are reused; the end record stays after the last used slot.
  int d = Add(take, "again");
  // The lowest free slot, 0, is taken. Slot 2 is still the last one used, so the end record
  // remains in slot 3.
  EXPECT_EQ(d, a);
  EXPECT_EQ(EdlTables.regions[3].state, -1);

  MessageBoxCatcher boxes;
  RegionInfo info = {};
  // Slot 1 is still free, since the new Region went into slot 0. A freed slot and an index past
  // the table both return 1, but with different messages.
  info.index = b;
  EXPECT_EQ(GetRegionInfo(&info), 1);
  EXPECT_EQ(boxes.Last(), "Region Has Zero Length!");
  info.index = 100;
  EXPECT_EQ(GetRegionInfo(&info), 1);
  EXPECT_EQ(boxes.Last(), "Corrupted Region Data!");
  info.index = c;
  EXPECT_EQ(GetRegionInfo(&info), 0);
  EXPECT_EQ(info.region.end, 500u);
}

TEST_F(Regions, DeleteSelectedWithoutConfirmation) {
  Add(take, "one");
  Add(other, "two");
  Add(take, "three");
  SelectAll();
  DeleteSelectedRegions(0, 0);
  EXPECT_EQ(EdlTables.regionCount, 0);
  EXPECT_EQ(EdlTables.soundFileCount, 0);
  EXPECT_EQ(ListCount(), 0);
  MessageBoxCatcher boxes;
  DeleteSelectedRegions(0, 0);
  EXPECT_EQ(boxes.Last(), "No Currently Selected Item(s)!");
}

TEST_F(Regions, RenameWithSuffixFormats) {
  int a = Add(take), b = Add(take), c = Add(take);
  SelectAll();
  // ApplyRegionRename is given only a count, so the selected Regions have to be collected just
  // before it.
  ASSERT_EQ(GetSelectedRegions(RegionsListBox), 3);
  ApplyRegionRename(3, "Vox");
  EXPECT_STREQ(EdlTables.regions[a].name, "Vox  {001}");
  EXPECT_STREQ(EdlTables.regions[c].name, "Vox  {003}");
  SetRegionRenameSuffixFormat(1);
  SelectAll();
  ASSERT_EQ(GetSelectedRegions(RegionsListBox), 3);
  ApplyRegionRename(3, "Gtr");
  EXPECT_STREQ(EdlTables.regions[b].name, "Gtr - 002");
  SendMessageA(RegionsListBox, LB_SETSEL, FALSE, -1);
  SendMessageA(RegionsListBox, LB_SETSEL, TRUE, 0);
  ASSERT_EQ(GetSelectedRegions(RegionsListBox), 1);
  ApplyRegionRename(1, std::string(200, 'x').c_str());
  EXPECT_EQ(strlen(EdlTables.regions[EdlTables.regionList[0]].name), 127u);
}

TEST_F(Regions, GroupFilterAndMembership) {
  int all = Add(take, "before");
  EXPECT_EQ(EdlTables.regions[all].groupMask, 1u << 31) << "stored under All Regions: no group";
  SetRegionGroupFilter(3);
  EXPECT_EQ(ListCount(), 0);
  int g3 = Add(take, "drums");
  // Group n is bit n - 1 of the mask, so group 3 is bit 2. A new Region joins the group being
  // shown.
  EXPECT_EQ(EdlTables.regions[g3].groupMask, 1u << 2);
  EXPECT_EQ(ListCount(), 1);

  SetRegionGroupFilter(0);
  EXPECT_EQ(ListCount(), 2);
  SelectRegionInList(all);
  AddSelectedRegionsToGroup(5);
  EXPECT_TRUE(IsRegionGroupUsed(5));
  SetRegionGroupFilter(5);
  ASSERT_EQ(ListCount(), 1);
  SelectAll();
  RemoveSelectedRegionsFromGroup(5);
  EXPECT_EQ(ListCount(), 0) << "they leave the shown group at once";
  EXPECT_FALSE(IsRegionGroupUsed(5));

  // Selecting a Region outside the shown group shows its lowest group.
  EdlTables.regions[g3].groupMask |= 1u << 7;
  // The Region is in group 8 only while the filter is set. Writing the mask directly doesn't
  // update the list, hence the rebuild; group 3 is then its only group, and selecting it must
  // switch the filter there.
  SetRegionGroupFilter(8);
  EdlTables.regions[g3].groupMask &= ~(1u << 7);
  RebuildRegionsList();
  EXPECT_EQ(SelectRegionInList(g3), 0);
  EXPECT_EQ(RegionGroupFilter, 3);

  // The masks were changed directly, so the used groups are worked out again before the menu greys
  // its items by them.
  RecomputeUsedRegionGroups();
  HMENU menu = BuildRegionGroupMenu();
  EXPECT_EQ(GetMenuState(menu, 15003, MF_BYCOMMAND) & MF_GRAYED, 0u) << "used";
  EXPECT_EQ(GetMenuState(menu, 15004, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED)) << "empty and unnamed";
  EXPECT_EQ(GetMenuState(menu, 15003, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  DestroyMenu(menu);
  // Names are indexed by the group number itself, unlike the mask bits. The menu is built again to
  // pick up the new name.
  strcpy(EdlTables.regionGroupNames[4], "Keys");
  menu = BuildRegionGroupMenu();
  char text[64];
  GetMenuStringA(menu, 15004, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "[Group 04] - Keys");
  EXPECT_EQ(GetMenuState(menu, 15004, MF_BYCOMMAND) & MF_GRAYED, 0u) << "named";
  DestroyMenu(menu);

  HandleRegionGroupCommand(15300);   // "Clear All From" / "All Groups"
  EXPECT_EQ(RegionGroupFilter, 0);
  EXPECT_EQ(UsedRegionGroups, 0u);
  EXPECT_EQ(EdlTables.regions[g3].groupMask, 0u);
  // Clearing the groups empties the masks but deletes no Region.
  EXPECT_EQ(ListCount(), 2);
}

TEST_F(Regions, SelectionLimit) {
  // One more than the selection limit of 5000. The records are stored straight into the table,
  // with no sound file behind them.
  for (int i = 0; i < 5001; i++) {
    RegionInfo info = {};
    info.region.state = 2;
    snprintf(info.region.name, sizeof info.region.name, "r%d", i);
    info.region.end = 10;
    info.region.timelinePosition = -1;
    EnterCriticalSection(&EdlLock);   // as the table's writers hold it
    int grown = GrowEdlTable(kTableRegions, EdlTables.regionCount + 1, 0, 0);
    int stored = grown == 0 ? StoreRegionInTable(&info) : -1;
    LeaveCriticalSection(&EdlLock);
    // Checked only after the lock is released: a failing ASSERT returns from the test and would
    // otherwise leave EdlLock held.
    ASSERT_EQ(grown, 0);
    ASSERT_EQ(stored, 0);
  }
  SelectAll();
  MessageBoxCatcher boxes;
  EXPECT_EQ(GetSelectedRegions(RegionsListBox), 5000);
  EXPECT_EQ(boxes.Last(), "Maximum Selection Limit Exceeded!\nOnly The First 5000 Items Will Be Used.");
  EXPECT_EQ(SelectionArray[4999], EdlTables.regionList[4999]);
}

}  // namespace
