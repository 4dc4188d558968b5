// The Regions view: its title count under a group filter, the preload shares,
// and the list keys that act at once (Delete) or keep their list meaning.
#include <cstdio>
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "session/edl_tables.h"
#include "session/region_groups.h"
#include "session/region_table.h"
#include "session/regions_view.h"
#include "session/sound_file_table.h"
#include "shell/preferences.h"
#include "shell/view_windows.h"
#include "tests/support/context_help_pointer.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_test_setup.h"
#include "tests/support/wav_fixtures.h"

namespace {

std::string Title() {
  char text[64];
  DrawRegionsTitle(false, true);
  FormatRegionsTitle(text, sizeof text);
  return text;
}

int ListCount() { return static_cast<int>(SendMessageA(RegionsListBox, LB_GETCOUNT, 0, 0)); }

// A key pressed in the list, with its messages handled as the message loop would.
void PressInList(WPARAM key) {
  SendMessageA(RegionsListBox, WM_KEYDOWN, key, 0);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

struct RegionsView : ::testing::Test {
  std::string take;
  void SetUp() override {
    ResetSessionTables();
    std::string folder = FreshScratchFolder("regview");
    // The undo files of an untitled session go to its folder: this one.
    std::snprintf(Working.sessionFolder, sizeof Working.sessionFolder, "%s", folder.c_str());
    take = folder + "take.wav";
    WavFixture f;
    WriteWavFile(take, f);
    WriteWholeFile(folder + "take.wpd", std::string(12, '\0'));
    ASSERT_NE(Views.regions, nullptr);
    ASSERT_NE(RegionsListBox, nullptr);
  }
  void TearDown() override {
    SetRegionGroupFilter(0);
    Working.peakDataInRam = Working.regionAudioInRam = 0;
    CloseSoundFileHandles();
  }
  int Add(const char* name) {
    int index = -1;
    EXPECT_EQ(AddRegion(take.c_str(), name, 0, 500, -1, &index), 0);
    return index;
  }
};

TEST_F(RegionsView, TitleCountsTheListedRegionsOfTheGroup) {
  for (int i = 0; i < 12; i++) Add(("r" + std::to_string(i)).c_str());
  EXPECT_EQ(Title(), "Regions - 12");
  for (int i = 0; i < 5; i++) EdlTables.regions[i * 2].groupMask = 1u << 1;   // members of group 2
  RecomputeUsedRegionGroups();
  SetRegionGroupFilter(2);
  EXPECT_EQ(ListCount(), 5);
  EXPECT_EQ(Title(), "Regions - 5");

  // With both preloads on and no Region in use, both shares read 0.
  Working.peakDataInRam = Working.regionAudioInRam = 1;
  RegionsInUseCount = 0;
  EXPECT_EQ(Title(), "Regions - 5 / P-0% / N-0%");
}

TEST_F(RegionsView, DeleteKeyRemovesTheSelectedRegionsWithoutAsking) {
  int a = Add("a"), b = Add("b"), c = Add("c");
  SendMessageA(RegionsListBox, LB_SETSEL, TRUE, FindRegionListPosition(a));
  SendMessageA(RegionsListBox, LB_SETSEL, TRUE, FindRegionListPosition(c));
  MessageBoxCatcher boxes;
  PressInList(VK_DELETE);
  EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
  EXPECT_EQ(EdlTables.regions[a].state, -2);
  EXPECT_EQ(EdlTables.regions[c].state, -2);
  EXPECT_EQ(EdlTables.regions[b].state, 2);
  EXPECT_EQ(ListCount(), 1);
  EXPECT_EQ(Title(), "Regions - 1");
}

TEST_F(RegionsView, ArrowKeysKeepTheirListMeaning) {
  Add("a");
  Add("b");
  Add("c");
  SendMessageA(RegionsListBox, LB_SETSEL, FALSE, -1);
  SendMessageA(RegionsListBox, LB_SETCARETINDEX, 0, FALSE);
  SendMessageA(RegionsListBox, LB_SETSEL, TRUE, 0);
  PressInList(VK_DOWN);
  EXPECT_EQ(SendMessageA(RegionsListBox, LB_GETCARETINDEX, 0, 0), 1);
  EXPECT_GT(SendMessageA(RegionsListBox, LB_GETSEL, 1, 0), 0);
  EXPECT_EQ(ListCount(), 3) << "no Region was deleted or added";
}

TEST_F(RegionsView, ListSizeFollowsTheWindowAndHideUnchecksTheMenu) {
  SetWindowPos(Views.regions, nullptr, 0, 0, 300, 250, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client, list;
  GetClientRect(Views.regions, &client);
  GetWindowRect(RegionsListBox, &list);
  MapWindowPoints(nullptr, Views.regions, reinterpret_cast<POINT*>(&list), 2);
  EXPECT_EQ(list.left, 2);
  EXPECT_EQ(list.right, client.right - 2);
  EXPECT_EQ(list.bottom, client.bottom - 2);
  ShowWindow(Views.regions, SW_SHOWNA);
  SendMessageA(Views.regions, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(Views.regions));
  EXPECT_NE(Views.regions, nullptr) << "closing only hides the view";
}

// The group plate of a 300-pixel view: Add, Group and the group's name side
// by side inside the plate, none over another, the name whole.
TEST_F(RegionsView, ThePlateButtonsAndTheGroupNameLieSideBySide) {
  ASSERT_EQ(LoadTestSkinForViews(), kStartupOk);   // the plate's height comes from the skin
  SetWindowPos(Views.regions, nullptr, 0, 0, 320, 260, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(Views.regions, nullptr, 0, 0, 300, 250, SWP_NOZORDER | SWP_NOACTIVATE);
  const RegionsViewLayout& l = RegionsLayout;
  RECT overlap;
  EXPECT_FALSE(IntersectRect(&overlap, &l.addButton, &l.groupButton));
  EXPECT_FALSE(IntersectRect(&overlap, &l.groupButton, &l.groupText));
  for (const RECT* r : {&l.addButton, &l.groupButton, &l.groupText}) {
    EXPECT_LT(r->left, r->right);
    EXPECT_GE(r->left, l.plate.left);
    EXPECT_LE(r->right, l.plate.right);
    EXPECT_GE(r->top, l.plate.top);
    EXPECT_LE(r->bottom, l.plate.bottom);
  }
  SIZE name = {0, 0};
  ASSERT_NE(l.dc, nullptr);
  GetTextExtentPoint32A(l.dc, "All Regions", 11, &name);
  EXPECT_LE(name.cx, l.groupText.right - l.groupText.left);
  SIZE group = {0, 0};
  GetTextExtentPoint32A(l.dc, "Group", 5, &group);
  EXPECT_LT(group.cx, l.groupButton.right - l.groupButton.left);
}

// Context help over the plate: Add frames the Insert To MT zone, Group the
// Group zone, each as its click takes it; the list frames the list box.
TEST_F(RegionsView, ContextHelpFramesThePlateButtonsAndTheList) {
  ASSERT_EQ(LoadTestSkinForViews(), kStartupOk);
  SetWindowPos(Views.regions, HWND_TOP, 0, 0, 300, 250, SWP_NOACTIVATE);
  ShowWindow(Views.regions, SW_SHOWNOACTIVATE);
  const RegionsViewLayout& l = RegionsLayout;
  struct Case { const RECT* zone; const char* name; } cases[] = {
      {&l.addButton, "Regions Insert To MT Zone"}, {&l.groupButton, "Regions Group Zone"}};
  ContextHelpPointer help;
  for (const Case& c : cases) {
    RECT framed = {};
    EXPECT_EQ(help.NameAt(Views.regions, {(c.zone->left + c.zone->right) / 2, (c.zone->top + c.zone->bottom) / 2}, &framed),
              c.name);
    EXPECT_TRUE(EqualRect(&framed, c.zone)) << c.name;
  }
  EXPECT_EQ(help.NameAt(Views.regions, {(l.groupText.left + l.groupText.right) / 2, (l.groupText.top + l.groupText.bottom) / 2}),
            "-");
  EXPECT_EQ(help.NameAt(Views.regions, {150, 200}), "Regions ListBox");
}

}  // namespace
