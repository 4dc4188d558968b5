// The MT-Entry Properties menu and the SoftEdge commands, reached through the
// menu as a right click reaches them: the menu's items, set and clear on one
// entry and its butt-spliced neighbours, To Marked Area at a splice, the
// selected entries, the track range clear and the Auto Record SoftEdge.
#include <gtest/gtest.h>
#include <deque>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "editing/entry_properties_menu.h"
#include "editing/mt_entry_operations.h"
#include "engine/engine_state.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/region_table.h"
#include "session/session_format.h"
#include "session/sound_file_table.h"
#include "session/tempo_map.h"
#include "shell/main_window.h"
#include "shell/preferences.h"
#include "shell/text_entry.h"
#include "tests/support/scripted_text_entry.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

int Choice = 0;
std::vector<std::string> Items;
UINT ToMarkedAreaState = 0;
UINT SetSoftEdgeState = 0, ClearSoftEdgeState = 0;   // the two submenu items
int ScriptedPopup(HMENU menu) {
  SetSoftEdgeState = GetMenuState(menu, 0, MF_BYPOSITION);
  ClearSoftEdgeState = GetMenuState(menu, 1, MF_BYPOSITION);
  Items.clear();
  char text[128];
  for (int i = 0; i < GetMenuItemCount(menu); i++) {
    text[0] = 0;
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    if (text[0]) Items.push_back(text);
  }
  HMENU set = GetSubMenu(menu, 0);
  ToMarkedAreaState = GetMenuState(set, kMenuSetSoftEdgeFirst + 6, MF_BYCOMMAND);
  return Choice;
}

struct EntryProperties : ::testing::Test {
  int region = -1;
  TimePopupTable saved;
  int (*savedPopup)(HMENU) = MtEntryPropertiesPopup;
  void SetUp() override {
    ResetSessionTables();
    SessionSampleRate = 44100;
    CurrentEngineState = kEngineIdle;
    for (int r = 0; r < kMtRowCount; r++) MtTrackOrder[r] = r, MtDirtyRows[r] = 0, TrackSelectFlags.flag[r] = 0;
    HotTrackRow = 0;
    MtCursor = 0;
    MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
    MtNoPromptFlag = MtRedrawSuspendCount = MtSelectMode = 0;
    UndoSuppressionCount = 0;
    const std::string folder = FreshScratchFolder("entryprops");
    WavFixture f;
    f.frames = 100000;
    WriteWavFile(folder + "f.wav", f);
    // Material on both sides of the Region, so the file leaves room for SoftEdges.
    ASSERT_EQ(AddRegion((folder + "f.wav").c_str(), "R", 40000, 60000, -1, &region), 0);
    saved = TimePopups;
    TimePopups.textEntry = ScriptedTextEntry;
    MtEntryPropertiesPopup = ScriptedPopup;
    ScriptedTexts.clear();
  }
  void TearDown() override {
    TimePopups = saved;
    MtEntryPropertiesPopup = savedPopup;
    CloseSoundFileHandles();
  }
  void Add(SamplePosition at) { ASSERT_EQ(AddMtEntry(-1, 0, at, region, 0, 0, 0, 0, 0, -1, -1, -1, 1), 0); }
  static MtEntry& At(int i) { return EdlTables.mt[0][i]; }
  static void Choose(SamplePosition cursor, int id, std::deque<std::string> typed = {}) {
    MtCursor = cursor;
    Choice = id;
    ScriptedTexts = typed;
    ShowMtEntryPropertiesMenu();
  }
};

TEST_F(EntryProperties, MenuSetsAndClearsSoftEdgesOnTheEntryAndItsSplices) {
  Add(0);
  Add(20000);   // butt-spliced
  Add(40001);   // one sample after the second's end
  Choose(25000, kMenuSetSoftEdgeFirst + kSoftEdgeStart, {"10"});
  EXPECT_EQ(At(1).softEdgeIn, 442);   // 10 ms at 44,100 Hz
  EXPECT_STREQ(EdlUndoLabel, "_Set-MT-Entry-SoftEdge");
  EXPECT_EQ(At(0).softEdgeOut, 0);
  Choose(25000, 0);
  ASSERT_GE(Items.size(), 3u);
  EXPECT_EQ(Items[0], "Set SoftEdge");
  EXPECT_NE(std::find(Items.begin(), Items.end(), "Set Vari-Speed\t100.0000 %"), Items.end());
  EXPECT_NE(std::find(Items.begin(), Items.end(), "Set Offset To MT Mark-Beg Position\t- - -"), Items.end());
  EXPECT_EQ(ToMarkedAreaState & MF_GRAYED, 0u);

  Choose(25000, kMenuSetSoftEdgeFirst + kSoftEdgeStartSplice, {"20"});
  EXPECT_EQ(At(1).softEdgeIn, 883);
  EXPECT_EQ(At(0).softEdgeOut, 883);
  // The next entry starts one sample after this end: End Splice leaves it alone.
  Choose(25000, kMenuSetSoftEdgeFirst + kSoftEdgeEndSplice, {"5"});
  EXPECT_EQ(At(1).softEdgeOut, 221);
  EXPECT_EQ(At(2).softEdgeIn, 0);
  Choose(25000, kMenuSetSoftEdgeFirst + kSoftEdgeEnd);   // cancelled
  EXPECT_EQ(At(1).softEdgeOut, 221);
  Choose(25000, kMenuSetSoftEdgeFirst + kSoftEdgeStart, {"0"});
  EXPECT_EQ(At(1).softEdgeIn, 0);
  Choose(25000, kMenuClearSoftEdgeFirst + kSoftEdgeBothSplices);
  EXPECT_EQ(At(0).softEdgeOut, 0);
  EXPECT_EQ(At(1).softEdgeOut, 0);
  EXPECT_STREQ(EdlUndoLabel, "_Clear-MT-Entry-SoftEdge");
  // In a gap no menu opens.
  Items.clear();
  Choose(40000, 0);
  EXPECT_TRUE(Items.empty());
}

// A SoftEdge reaches beyond the entry's edge into the audio outside the
// Region. An entry that plays its whole file has none there: the End (or
// Both) typed in the popup is cut to 0, and the user is told so with the
// length set, where before the command said nothing. An entry of part of a
// file gets the length typed, without a word.
TEST_F(EntryProperties, ASoftEdgeCutToTheAudioOutsideTheRegionIsReported) {
  const std::string folder = FreshScratchFolder("entryprops_whole");
  WavFixture f;
  f.frames = 100000;
  WriteWavFile(folder + "whole.wav", f);
  int whole = -1;
  ASSERT_EQ(AddRegion((folder + "whole.wav").c_str(), "W", 0, 100000, -1, &whole), 0);
  ASSERT_EQ(AddMtEntry(-1, 0, 0, whole, 0, 0, 0, 0, 0, -1, -1, -1, 1), 0);
  ASSERT_EQ(AddMtEntry(-1, 0, 200000, region, 0, 0, 0, 0, 0, -1, -1, -1, 1), 0);
  struct Case { SamplePosition cursor; int command; const char* typed; int32_t in, out; const char* told; } cases[] = {
      {50000, kSoftEdgeEnd, "200", 0, 0, "SoftEdge Cut To 0 ms!"},
      {50000, kSoftEdgeBoth, "200", 0, 0, "SoftEdge Cut To 0 ms!"},
      {50000, kSoftEdgeEnd, "0", 0, 0, ""},
      {210000, kSoftEdgeEnd, "200", 0, 8821, ""},   // 20,000 frames after the Region: room for 200 ms
      {210000, kSoftEdgeStart, "200", 8821, 8821, ""},
      {210000, kSoftEdgeEnd, "1000", 8821, 11179, "SoftEdge Cut To 253 ms!"},   // the entry's length less the SoftEdge-in
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cursor << " command " << c.command << " " << c.typed);
    MessageBoxCatcher boxes;
    Choose(c.cursor, kMenuSetSoftEdgeFirst + c.command, {c.typed});
    const MtEntry& e = At(c.cursor < 200000 ? 0 : 1);
    EXPECT_EQ(e.softEdgeIn, c.in);
    EXPECT_EQ(e.softEdgeOut, c.out);
    if (*c.told) {
      ASSERT_EQ(boxes.texts.size(), 1u);
      EXPECT_EQ(boxes.texts[0].rfind(c.told, 0), 0u) << boxes.texts[0];
    } else {
      EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
    }
  }
}

TEST_F(EntryProperties, ToMarkedAreaAtASplice) {
  Add(0);
  Add(20000);
  MtMarkedArea.markIn = 19000;
  MtMarkedArea.markOut = 20500;
  Choose(20000, kMenuSetSoftEdgeFirst + kSoftEdgeToMarkedArea);
  EXPECT_EQ(At(1).softEdgeIn, 1000);
  EXPECT_EQ(At(0).softEdgeOut, 500);
  // Without marks: the cursor 2,000 before the end mirrors about the end.
  MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
  At(0).softEdgeOut = At(1).softEdgeIn = 0;
  MtCursor = 18000;
  SetSoftEdgesOnEntries();
  EXPECT_EQ(At(0).softEdgeOut, 2000);
  EXPECT_EQ(At(1).softEdgeIn, 2000);
}

// While the engine streams the SoftEdges stay as they are: the menu's SoftEdge
// items are greyed and every SoftEdge command (menu, key X, Select Mode,
// the track's clear) leaves the entries alone; once the engine stops they act.
TEST_F(EntryProperties, SoftEdgeCommandsWaitWhileTheEngineStreams) {
  Add(0);
  Add(20000);
  At(0).softEdgeOut = At(1).softEdgeIn = 300;
  At(0).selected = 1;
  MtMarkedArea.markIn = 19000;
  MtMarkedArea.markOut = 20500;
  auto softEdges = [] { return std::vector<int32_t>{At(0).softEdgeIn, At(0).softEdgeOut, At(1).softEdgeIn, At(1).softEdgeOut}; };
  const std::vector<int32_t> before = softEdges();
  CurrentEngineState = kEngineMtPlay;
  Choose(25000, 0);
  EXPECT_NE(SetSoftEdgeState & MF_GRAYED, 0u);
  EXPECT_NE(ClearSoftEdgeState & MF_GRAYED, 0u);
  Choose(25000, kMenuSetSoftEdgeFirst + kSoftEdgeStartSplice, {"20"});
  Choose(25000, kMenuClearSoftEdgeFirst + kSoftEdgeBothSplices);
  Choose(25000, kMenuSetSoftEdgeFirst + kSoftEdgeToMarkedArea);
  SetSoftEdgesOnEntries();   // key X
  ClearSoftEdgesInRange(0, -1);
  MtSelectMode = 1;
  Choose(5000, kMenuSetSoftEdgeFirst + kSoftEdgeBoth, {"10"});
  EXPECT_EQ(ScriptedTexts.size(), 1u) << "no SoftEdge prompt opened";
  Choose(5000, kMenuClearSoftEdgeFirst + kSoftEdgeBoth);
  MtSelectMode = 0;
  EXPECT_EQ(softEdges(), before);
  CurrentEngineState = kEngineIdle;
  Choose(25000, 0);
  EXPECT_EQ(SetSoftEdgeState & MF_GRAYED, 0u);
  Choose(25000, kMenuClearSoftEdgeFirst + kSoftEdgeBothSplices);
  EXPECT_EQ(At(1).softEdgeIn, 0);
  EXPECT_EQ(At(0).softEdgeOut, 0);
}

TEST_F(EntryProperties, SelectModeRangeClearAndAutoRecord) {
  Add(0);
  Add(20000);
  Add(50000);
  At(0).selected = At(2).selected = 1;
  MtSelectMode = 1;
  Choose(25000, 0);
  EXPECT_NE(ToMarkedAreaState & MF_GRAYED, 0u);
  Choose(25000, kMenuSetSoftEdgeFirst + kSoftEdgeBoth, {"10"});
  EXPECT_EQ(At(0).softEdgeIn, 442);
  EXPECT_EQ(At(0).softEdgeOut, 442);
  EXPECT_EQ(At(1).softEdgeIn, 0);
  EXPECT_EQ(At(2).softEdgeOut, 442);
  EXPECT_STREQ(EdlUndoLabel, "_Set-MT-Entries-SoftEdge");
  MtSelectMode = 0;
  ClearSoftEdgesInRange(0, -1);   // nothing marked: the whole track
  for (int i = 0; i < 3; i++) EXPECT_EQ(At(i).softEdgeIn + At(i).softEdgeOut, 0) << i;

  ApplyAutoRecordSoftEdges(0, 25000, 10);
  EXPECT_EQ(At(1).softEdgeIn, 442);
  EXPECT_EQ(At(1).softEdgeOut, 442);
  EXPECT_EQ(At(0).softEdgeOut, 442);
  EXPECT_EQ(At(2).softEdgeIn, 0);
  Prefs.autoRecordSoftEdgeMs = 0;
  ScriptedTexts = {"25"};
  EditAutoRecordSoftEdge();
  EXPECT_EQ(Prefs.autoRecordSoftEdgeMs, 25);
  Prefs.autoRecordSoftEdgeMs = 0;
}

}  // namespace
