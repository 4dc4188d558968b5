// The FX Choices window and the Pre, Post and F-Res patch windows with the
// tests' own native plug-in (and list entries of the other two kinds, as
// their hosts append them): the rows, tags and colours, sorting and groups
// through the group button's menu and the group file, the patch windows
// following the HotTrack, their buttons, keys and double click, and a
// plug-in a session names but that is not installed.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "editing/editing_services.h"
#include "editing/multitrack_view.h"
#include "engine/record_files.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_labels.h"
#include "mixer/mixer_services.h"
#include "mixer/strip_zone_tables.h"
#include "plugins/fx_patches.h"
#include "plugins/fx_windows.h"
#include "session/edl_file.h"
#include "session/tempo_map.h"
#include "session/session_format.h"
#include "session/session_services.h"
#include "session/time_base.h"
#include "shell/context_help.h"
#include "shell/shell_services.h"
#include "shell/fx_group_file.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/text_entry.h"
#include "shell/view_windows.h"
#include "tests/support/fx_test_plugins.h"
#include "tests/support/mixer_view_test_setup.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_test_setup.h"
#include "tests/support/window_driver.h"

namespace {

std::string RowText(HWND list, int row) {
  char text[256] = {};
  if (SendMessageA(list, LB_GETTEXTLEN, row, 0) >= (LRESULT)sizeof text) return "(too long)";
  SendMessageA(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
  return text;
}
std::vector<std::string> Rows(HWND list) {
  std::vector<std::string> rows;
  const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int r = 0; r < n; r++) rows.push_back(RowText(list, r));
  return rows;
}
std::vector<int> SelectedRows(HWND list) {
  int rows[64];
  const int n = static_cast<int>(SendMessageA(list, LB_GETSELITEMS, 64, reinterpret_cast<LPARAM>(rows)));
  return std::vector<int>(rows, rows + (n > 0 ? n : 0));
}
void SelectOnly(HWND list, std::initializer_list<int> rows) {
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  for (int r : rows) SendMessageA(list, LB_SETSEL, TRUE, r);
}
int RowOfPlugIn(FxPlugInNumber p) {
  for (int r = 0; r < kFxMaxPlugIns; r++)
    if (FxChoicesRowMap[r] == p) return r;
  return -1;
}
std::vector<int> PatchPlugIns(int kind, int patch) {
  const FxPatchView v = FxPatchOf(kind, patch);
  std::vector<int> out;
  for (int i = 0; i < kFxSlotsPerPatch && v.plugIn[i] != -1; i++) out.push_back(v.plugIn[i]);
  return out;
}
void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}
// A left press at a point of a header zone (relative to the strip), as the mouse gives it.
void ClickHeader(const FxWindowFrame& f, const RECT& zone) {
  const int x = (zone.left + zone.right) / 2, y = f.stripTop + (zone.top + zone.bottom) / 2;
  SendMessageA(*f.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(*f.window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  Pump();
}
// A key pressed in a list, with the messages it causes handled.
void KeyInList(HWND list, WPARAM key) {
  SendMessageA(list, WM_KEYDOWN, key, 1);
  SendMessageA(list, WM_KEYUP, key, 0xC0000001);
  Pump();
}
// A double click on a list row, as the mouse gives it.
void DoubleClickRow(HWND list, int row) {
  RECT r = {};
  SendMessageA(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
  const LPARAM at = MAKELPARAM(r.left + 5, (r.top + r.bottom) / 2);
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(list, WM_LBUTTONUP, 0, at);
  SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  SendMessageA(list, WM_LBUTTONUP, 0, at);
  Pump();
}
// The group button's menu answered with the keys (one menu: the sub-menus
// open and close inside it).
void ChooseFromGroupMenu(std::vector<WPARAM> keys) {
  PopupMenuKeys answer({keys});
  ClickHeader(FxChoicesFrame, kFxChoicesGroupButton);
}
// The pixels of one list row as the window draws it, into a bitmap of the row's size.
std::vector<COLORREF> DrawnRow(int row, bool selected) {
  HWND list = FxChoicesFrame.list;
  RECT r = {0, 0, 200, 20};
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), r.right, -r.bottom, 1, 32, BI_RGB};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  if (Shell.boldFont) SelectObject(mem, Shell.boldFont);
  DRAWITEMSTRUCT d = {};
  d.CtlType = ODT_LISTBOX;
  d.CtlID = kFxChoicesListId;
  d.itemID = static_cast<UINT>(row);
  d.itemAction = ODA_DRAWENTIRE;
  d.itemState = selected ? ODS_SELECTED : 0;
  d.hwndItem = list;
  d.hDC = mem;
  d.rcItem = r;
  SendMessageA(*FxChoicesFrame.window, WM_DRAWITEM, kFxChoicesListId, reinterpret_cast<LPARAM>(&d));
  GdiFlush();
  std::vector<COLORREF> pixels;
  const uint32_t* p = static_cast<const uint32_t*>(bits);
  for (int i = 0; i < r.right * r.bottom; i++)
    pixels.push_back(RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF));
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return pixels;
}
bool Has(const std::vector<COLORREF>& pixels, COLORREF c) {
  return std::find(pixels.begin(), pixels.end(), c) != pixels.end();
}
COLORREF Inverted(COLORREF c) { return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)); }

struct FxWindows : ::testing::Test {
  std::string folder;
  void SetUp() override {
    PrepareSessionProcess();
    static bool skin = false;
    if (!skin) {
      ASSERT_EQ(LoadTestSkinForViews(), kStartupOk);
      skin = true;
    }
    SessionSampleRate = 44100;
    Working.sessionBits = 24;
    folder = FreshScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::snprintf(Working.sessionFolder, sizeof Working.sessionFolder, "%s", folder.c_str());
    ASSERT_TRUE(CreateFxWindows());
    for (HWND w : {Views.fxChoices, Views.fxPre, Views.fxPost, Views.fxFRes}) {
      SetWindowPos(w, nullptr, 20, 20, 320, 300, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      Pump();
    }
    for (int i = 0; i < kMtRowCount; i++) MtTrackOrder[i] = i;
    HotTrackRow = 0;
    std::memset(MixerLabels, 0, sizeof MixerLabels);
    AutoAcceptTextEntries = false;
  }
  void TearDown() override {
    AutoAcceptTextEntries = true;
    ClearAllFxPatches();
    UnloadFxPlugIns();
    std::memset(FxPlugInList.groupNames, 0, sizeof FxPlugInList.groupNames);
    FxPlugInList.shownGroup = FxPlugInList.defaultGroup = 0;
    HotTrackRow = 0;
  }
  // Three native plug-ins (0-2), then a VST (3) and a DirectX entry (4) as their hosts append them.
  void InstallKinds() {
    ASSERT_EQ(InstallFxTestPlugIns(folder,
                                   {{"zed.dll", "name Zed Verb\n"}, {"alpha.dll", "name Alpha Comp\n"},
                                    {"mid.dll", "name Mid Delay\n"}},
                                   "zed.dll\r\nalpha.dll\r\nmid.dll\r\n"),
              0);
    auto append = [](int kind, const char* name) {
      const int k = FxPlugInList.count++;
      FxPlugInList.kind[k] = kind;
      lstrcpynA(FxPlugInList.name[k], name, kFxNameBytes);
    };
    append(kFxVst, "Bass Synth");
    append(kFxDirectX, "Echo Box");
    FillFxChoicesList();
  }
  std::string Log(const char* file) { return FxTestPlugInLog(folder, file); }
};

// Every plug-in of the list with its kind's tag; sorted by the row text the
// kinds form blocks, and each row still names the plug-in it shows. Each
// row is drawn in its kind's colour, inverted when selected.
TEST_F(FxWindows, TheListShowsEveryKindWithItsTagAndColour) {
  InstallKinds();
  EXPECT_EQ(Rows(FxChoicesFrame.list),
            (std::vector<std::string>{"{DX}\tEcho Box", "{VEK}\tAlpha Comp", "{VEK}\tMid Delay", "{VEK}\tZed Verb",
                                      "{VST}\tBass Synth"}));
  EXPECT_EQ(std::vector<int>(FxChoicesRowMap, FxChoicesRowMap + 6), (std::vector<int>{4, 1, 2, 0, 3, -1}));
  EXPECT_EQ(SelectedRows(FxChoicesFrame.list), (std::vector<int>{0}));
  char title[64];
  FormatFxChoicesTitle(title, sizeof title);
  EXPECT_STREQ(title, "FX Choices - 5");

  const COLORREF colours[] = {SkinColours.fxRowDirectX, SkinColours.fxRowNative, SkinColours.fxRowNative,
                              SkinColours.fxRowNative, SkinColours.fxRowVst};
  for (int row = 0; row < 5; row++) {
    SCOPED_TRACE(row);
    const std::vector<COLORREF> plain = DrawnRow(row, false), selected = DrawnRow(row, true);
    EXPECT_TRUE(Has(plain, colours[row]));
    EXPECT_TRUE(Has(plain, SkinColours.fxChoicesBack));
    EXPECT_TRUE(Has(selected, Inverted(colours[row])));
    EXPECT_FALSE(Has(selected, colours[row]));
  }
  // Another kind (none of the three) gets the fourth colour.
  FxPlugInList.kind[4] = 7;
  EXPECT_TRUE(Has(DrawnRow(0, false), SkinColours.fxRowDisabled));

  // Unsorted, the rows keep the list's order.
  DestroyFxChoicesWindow();
  Prefs.fxListSorted = 0;
  ASSERT_EQ(CreateFxChoicesWindow(), 0);
  Prefs.fxListSorted = 1;
  FxPlugInList.kind[4] = kFxDirectX;
  FillFxChoicesList();
  EXPECT_EQ(Rows(FxChoicesFrame.list),
            (std::vector<std::string>{"{VEK}\tZed Verb", "{VEK}\tAlpha Comp", "{VEK}\tMid Delay", "{VST}\tBass Synth",
                                      "{DX}\tEcho Box"}));
  DestroyFxChoicesWindow();
  ASSERT_EQ(CreateFxChoicesWindow(), 0);
}

// Groups through the group button: the selected rows go into group 2; the
// group shown, sorted, lists exactly its members, and the Pre window's add
// button puts the plug-in of the row picked there into the HotTrack's patch.
// An empty group shows no row while the title counts every plug-in;
// clearing the group shown goes back to "All PlugIns".
TEST_F(FxWindows, AGroupFilterWithSortingAddsThePlugInOfEachRow) {
  InstallKinds();
  // Zed Verb, Mid Delay and Bass Synth, then "Add Selected To" > "Group 02: ".
  SelectOnly(FxChoicesFrame.list, {RowOfPlugIn(0), RowOfPlugIn(2), RowOfPlugIn(3)});
  ChooseFromGroupMenu({VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN});
  EXPECT_EQ(std::vector<uint32_t>(FxPlugInList.groupMask, FxPlugInList.groupMask + 5),
            (std::vector<uint32_t>{2, 0, 2, 2, 0}));
  EXPECT_EQ(IsFxChoicesGroupUsed(2), 1);
  const std::string file = ReadWholeFile(folder + kFxGroupFileName);
  ASSERT_EQ(file.size(), 256u + 136u * 5 + 48u * 31) << "the change is saved at once";
  EXPECT_EQ(file.substr(256 + 136 * 5, 12), std::string("All PlugIns\0", 12)) << "group name 0";

  RunFxChoicesGroupCommand(kFxGroupSelectId + 2);
  EXPECT_EQ(FxPlugInList.shownGroup, 2);
  EXPECT_EQ(Rows(FxChoicesFrame.list),
            (std::vector<std::string>{"{VEK}\tMid Delay", "{VEK}\tZed Verb", "{VST}\tBass Synth"}));
  // The rows picked one by one: the Pre window's add button puts the
  // plug-in each shows into the HotTrack's patch (track 4).
  HotTrackRow = 3;
  for (int row : {0, 1}) {
    SelectOnly(FxChoicesFrame.list, {row});
    OneShotShift = true;
    ClickHeader(FxPatchFrames[kFxPrePatch], kFxPatchAddButton);
  }
  EXPECT_EQ(PatchPlugIns(kFxPrePatch, 3), (std::vector<int>{2, 0}));
  EXPECT_EQ(Rows(FxPatchFrames[kFxPrePatch].list), (std::vector<std::string>{"Mid Delay", "Zed Verb", "[End Of List]"}));
  ClearAllFxPatches();

  // Group 7: no name and no member.
  RunFxChoicesGroupCommand(kFxGroupSelectId + 7);
  EXPECT_TRUE(Rows(FxChoicesFrame.list).empty());
  char text[64];
  FormatFxChoicesTitle(text, sizeof text);
  EXPECT_STREQ(text, "FX Choices - 5");
  FormatFxChoicesGroupName(7, text, sizeof text);
  EXPECT_STREQ(text, "Group 07");
  HMENU menu = BuildFxChoicesGroupMenu();
  const int kGroup7Item = 8 + 6;   // four sub-menus, separator, default, separator, "All PlugIns", groups 1-6
  GetMenuStringA(menu, kGroup7Item, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "[Group 07]");
  EXPECT_EQ(GetMenuState(menu, kGroup7Item, MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED), UINT(MF_GRAYED | MF_CHECKED));
  GetMenuStringA(menu, kGroup7Item - 5, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "[Group 02]");
  EXPECT_EQ(GetMenuState(menu, kGroup7Item - 5, MF_BYPOSITION) & MF_GRAYED, 0u);
  DestroyMenu(menu);

  RunFxChoicesGroupCommand(kFxGroupSelectId + 2);
  RunFxChoicesGroupCommand(kFxGroupClearId + 2);
  EXPECT_EQ(FxPlugInList.shownGroup, 0);
  EXPECT_EQ(Rows(FxChoicesFrame.list).size(), 5u);
  EXPECT_EQ(IsFxChoicesGroupUsed(2), 0);
  EXPECT_EQ(FxPlugInList.groupMask[0] | FxPlugInList.groupMask[2] | FxPlugInList.groupMask[3], 0u);
}

// Renaming asks for the name over the mouse; Esc (or Tab) leaves the name
// and the group file byte for byte as they were, Enter renames and saves.
// The file keeps the default group, which only "Set Cur Group As Default"
// changes: another group shown when a change is saved is not kept.
TEST_F(FxWindows, RenamingAGroupThenCancellingLeavesTheGroupFileAsItWas) {
  InstallKinds();
  SelectOnly(FxChoicesFrame.list, {RowOfPlugIn(0)});
  RunFxChoicesGroupCommand(kFxGroupAddId + 1);
  RunFxChoicesGroupCommand(kFxGroupSelectId + 1);
  RunFxChoicesGroupCommand(kFxGroupSetDefaultId);
  RunFxChoicesGroupCommand(kFxGroupSelectId);
  SelectOnly(FxChoicesFrame.list, {RowOfPlugIn(1)});
  RunFxChoicesGroupCommand(kFxGroupAddId + 3);   // saved while "All PlugIns" shows
  const std::string before = ReadWholeFile(folder + kFxGroupFileName);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before.compare(136, 4, std::string("\x01\0\0\0", 4)), 0) << "the default group is kept, not the one shown";

  // "Rename" > "Group 02: ", then Esc in the text entry.
  {
    WindowDriver entry(TextEntryPopupWindow, [](HWND) { AnswerTextEntry(nullptr); });
    ChooseFromGroupMenu({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN});
  }
  EXPECT_STREQ(PopupTitle, "Re-Name FXChoices Group...");
  EXPECT_EQ(FxPlugInList.groupNames[2][0], 0);
  EXPECT_EQ(ReadWholeFile(folder + kFxGroupFileName), before);

  {
    WindowDriver entry(TextEntryPopupWindow, [](HWND) { AnswerTextEntry("Drums"); });
    RunFxChoicesGroupCommand(kFxGroupRenameId + 2);
  }
  EXPECT_STREQ(FxPlugInList.groupNames[2], "Drums");
  const std::string after = ReadWholeFile(folder + kFxGroupFileName);
  EXPECT_NE(after, before);
  EXPECT_EQ(after.compare(256 + 136 * 5 + 48 * 2, 6, std::string("Drums\0", 6)), 0);

  // The next load shows the default group with its members.
  std::memset(FxPlugInList.groupNames, 0, sizeof FxPlugInList.groupNames);
  UnloadFxPlugIns();
  ASSERT_EQ(LoadFxPlugIns(), 0);
  EXPECT_EQ(FxPlugInList.shownGroup, 1);
  EXPECT_EQ(FxPlugInList.defaultGroup, 1);
  EXPECT_STREQ(FxPlugInList.groupNames[2], "Drums");
  EXPECT_EQ(Rows(FxChoicesFrame.list), (std::vector<std::string>{"{VEK}\tZed Verb"}));
}

// The patch windows list the HotTrack's patches and follow it; the F-Res
// window keeps the rows of the output it showed while the HotTrack is on a
// track that is no output. The name box names the HotTrack's channel.
TEST_F(FxWindows, ThePatchWindowsFollowTheHotTrack) {
  ASSERT_EQ(InstallFxTestPlugIns(folder, {{"a.dll", "name Alpha\n"}, {"b.dll", "name Beta\n"}}, "a.dll\r\nb.dll\r\n"), 0);
  ASSERT_GE(AddFxPlugIn(kFxPrePatch, 5, 1, 0), 0);
  ASSERT_GE(AddFxPlugIn(kFxPostPatch, 5, 0, 0), 0);
  ASSERT_GE(AddFxPlugIn(kFxPostPatch, 31, 1, 0), 0);
  ASSERT_GE(AddFxPlugIn(kFxFResPatch, 31, 0, 0), 0);
  ASSERT_GE(AddFxPlugIn(kFxFResPatch, 31, 1, 0), 0);
  const HWND pre = FxPatchFrames[kFxPrePatch].list, post = FxPatchFrames[kFxPostPatch].list,
             fres = FxPatchFrames[kFxFResPatch].list;
  SetMtHotTrackRow(31, 0);
  EXPECT_EQ(Rows(pre), (std::vector<std::string>{"[End Of List]"}));
  EXPECT_EQ(Rows(post), (std::vector<std::string>{"Beta", "[End Of List]"}));
  EXPECT_EQ(Rows(fres), (std::vector<std::string>{"Alpha", "Beta", "[End Of List]"}));
  EXPECT_TRUE(SelectedRows(pre).empty());
  SetMtHotTrackRow(5, 0);
  EXPECT_EQ(Rows(pre), (std::vector<std::string>{"Beta", "[End Of List]"}));
  EXPECT_EQ(Rows(post), (std::vector<std::string>{"Alpha", "[End Of List]"}));
  EXPECT_EQ(Rows(fres), (std::vector<std::string>{"Alpha", "Beta", "[End Of List]"}));

  // The name box for the HotTrack's channel and its label.
  lstrcpynA(MixerLabels[5], "Vox", kMixerLabelBytes);
  lstrcpynA(MixerLabels[37], "Mains", kMixerLabelBytes);
  struct Case { int kind, track; const char* name; } cases[] = {
      {kFxPrePatch, 5, "Input Trk 6 - Vox"}, {kFxPostPatch, 24, "Rtn Trk 1"},  {kFxPrePatch, 31, "Out Trk 2"},
      {kFxPrePatch, 38, "Out Trk 8 - Mains"}, {kFxFResPatch, 5, "Out Trk 1"}, {kFxFResPatch, 37, "Out Trk 8 - Mains"},
      {kFxFResPatch, 38, "Out Trk 8 - Mains"},
  };
  for (const Case& c : cases) {
    char name[96];
    FormatFxPatchChannelName(c.kind, c.track, name, sizeof name);
    EXPECT_STREQ(name, c.name) << c.kind << " " << c.track;
  }

  // On the Control Track's row the Pre list keeps its rows and add refuses.
  SetMtHotTrackRow(kControlTrack, 0);
  EXPECT_EQ(FxHotTrackRowTrack(), kControlTrack);
  EXPECT_EQ(Rows(pre), (std::vector<std::string>{"Beta", "[End Of List]"}));
  SelectOnly(FxChoicesFrame.list, {0});
  {
    MessageBoxCatcher boxes;
    ClickHeader(FxPatchFrames[kFxPrePatch], kFxPatchAddButton);
    EXPECT_EQ(boxes.Last(), "HotTrack Is On An Invalid Track For FX Patch!");
  }
  EXPECT_EQ(PatchPlugIns(kFxPrePatch, 5), (std::vector<int>{1}));
}

// The buttons act on the HotTrack's patch: add before the selected row with
// the editor opened (not with Shift), remove the selected row, clear; the
// FX button shows FX Choices. Ctrl+Up and Ctrl+Down move the selected
// plug-in and do nothing past the ends; the arrows alone move the selection.
TEST_F(FxWindows, ButtonsAndKeysEditTheHotTracksPatch) {
  ASSERT_EQ(InstallFxTestPlugIns(folder, {{"a.dll", "name Alpha\n"}, {"b.dll", "name Beta\n"}}, "a.dll\r\nb.dll\r\n"), 0);
  SetMtHotTrackRow(2, 0);
  const FxWindowFrame& f = FxPatchFrames[kFxPostPatch];
  HWND list = f.list;
  SelectOnly(FxChoicesFrame.list, {RowOfPlugIn(0)});
  ClickHeader(f, kFxPatchAddButton);
  EXPECT_NE(Log("a.dll").find("code 6 args 100 2"), std::string::npos) << "the editor opens: " << Log("a.dll");
  SelectOnly(FxChoicesFrame.list, {RowOfPlugIn(1)});
  OneShotShift = true;
  ClickHeader(f, kFxPatchAddButton);
  EXPECT_EQ(Log("b.dll").find("code 6"), std::string::npos) << "Shift: no editor";
  SelectOnly(list, {0});
  OneShotShift = true;
  ClickHeader(f, kFxPatchAddButton);   // before the selected row, which moves down with its plug-in
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"Beta", "Alpha", "Beta", "[End Of List]"}));
  EXPECT_EQ(SelectedRows(list), (std::vector<int>{1}));
  EXPECT_EQ(MixerParams.live[2][43], 1);

  // Ctrl+Up on the first row, Ctrl+Down on the last plug-in: nothing.
  SelectOnly(list, {0});
  {
    HeldKeys ctrl({VK_CONTROL});
    KeyInList(list, VK_UP);
  }
  EXPECT_EQ(PatchPlugIns(kFxPostPatch, 2), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(SelectedRows(list), (std::vector<int>{0}));
  SelectOnly(list, {1});
  {
    HeldKeys ctrl({VK_CONTROL});
    KeyInList(list, VK_DOWN);
  }
  EXPECT_EQ(PatchPlugIns(kFxPostPatch, 2), (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"Beta", "Beta", "Alpha", "[End Of List]"}));
  EXPECT_EQ(SelectedRows(list), (std::vector<int>{2}));
  {
    HeldKeys ctrl({VK_CONTROL});
    KeyInList(list, VK_DOWN);
  }
  EXPECT_EQ(PatchPlugIns(kFxPostPatch, 2), (std::vector<int>{1, 1, 0}));
  const FxPatchView v = FxPatchOf(kFxPostPatch, 2);
  EXPECT_EQ(std::vector<int>(v.instance, v.instance + 3), (std::vector<int>{101, 100, 100})) << "whole slots move";
  KeyInList(list, VK_UP);   // without Ctrl: the selection
  EXPECT_EQ(SelectedRows(list), (std::vector<int>{1}));
  EXPECT_EQ(PatchPlugIns(kFxPostPatch, 2), (std::vector<int>{1, 1, 0}));

  // Remove the selected row; clear the rest (its switch goes off).
  ClickHeader(f, kFxPatchRemoveButton);
  EXPECT_EQ(PatchPlugIns(kFxPostPatch, 2), (std::vector<int>{1, 0}));
  EXPECT_EQ(SelectedRows(list), (std::vector<int>{1}));
  ClickHeader(f, kFxPatchClearButton);
  EXPECT_TRUE(PatchPlugIns(kFxPostPatch, 2).empty());
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"[End Of List]"}));
  EXPECT_EQ(SelectedRows(list), (std::vector<int>{0}));
  EXPECT_EQ(MixerParams.live[2][43], 0);

  ShowWindow(Views.fxChoices, SW_HIDE);
  ClickHeader(f, kFxPatchChoicesButton);
  EXPECT_TRUE(IsWindowVisible(Views.fxChoices));
  SendMessageA(Views.fxChoices, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(Views.fxChoices));
}

// F-Res Remove with the HotTrack on an input or on the Control Track: the
// F-Res list still shows output 1 or output 8, and its selected row is
// removed from that output's patch, whose track becomes the HotTrack.
TEST_F(FxWindows, FResRemoveFromAnInputOrTheControlTrackRemovesTheSelectedRow) {
  ASSERT_EQ(InstallFxTestPlugIns(folder, {{"a.dll", "name Alpha\n"}, {"b.dll", "name Beta\n"}}, "a.dll\r\nb.dll\r\n"), 0);
  const HWND fres = FxPatchFrames[kFxFResPatch].list;
  struct Case { int output, hotTrack; } cases[] = {{0, 5}, {7, kControlTrack}};
  for (const Case& c : cases) {
    const int track = kFirstOutputTrack + c.output;
    ASSERT_GE(AddFxPlugIn(kFxFResPatch, track, 0, 0), 0);
    ASSERT_GE(AddFxPlugIn(kFxFResPatch, track, 1, 0), 0);
    SetMtHotTrackRow(track, 0);
    SetMtHotTrackRow(c.hotTrack, 0);
    ASSERT_EQ(Rows(fres), (std::vector<std::string>{"Alpha", "Beta", "[End Of List]"})) << c.hotTrack;
    SelectOnly(fres, {0});
    MessageBoxCatcher boxes;
    ClickHeader(FxPatchFrames[kFxFResPatch], kFxPatchRemoveButton);
    EXPECT_TRUE(boxes.texts.empty()) << c.hotTrack << ": " << boxes.Last();
    EXPECT_EQ(PatchPlugIns(kFxFResPatch, c.output), (std::vector<int>{1})) << c.hotTrack;
    EXPECT_EQ(FxHotTrackRowTrack(), track);
    EXPECT_EQ(Rows(fres), (std::vector<std::string>{"Beta", "[End Of List]"}));
  }
}

// While recording is punched in, and while a punch-out waits for its take,
// the four windows leave the cursor as it is (Pre and Post too with mixer
// channels selected).
TEST_F(FxWindows, WhileRecordingIsPunchedInTheWindowsLeaveTheCursor) {
  InstallKinds();
  MixerSelection.count = 1;
  const HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  const HWND windows[] = {Views.fxChoices, Views.fxPre, Views.fxPost, Views.fxFRes};
  struct State { int punchedIn; bool punchOutPending; } states[] = {{1, false}, {1, true}};
  for (const State& s : states) {
    RecordTransport.punchedIn.store(s.punchedIn);
    PunchOutPending = s.punchOutPending;
    for (HWND w : windows) {
      ASSERT_NE(w, nullptr);
      SetCursor(wait);
      const LRESULT r = SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
      EXPECT_EQ(r, TRUE) << s.punchedIn << " " << s.punchOutPending;
      EXPECT_EQ(GetCursor(), wait) << s.punchedIn << " " << s.punchOutPending;
    }
  }
  RecordTransport.punchedIn.store(0);
  PunchOutPending = false;
  MixerSelection.count = 0;
}

// A session whose plug-in is no longer installed lists it in double angle
// brackets; a double click on it opens nothing, one on an installed
// plug-in opens its editor.
TEST_F(FxWindows, AMissingPlugInShowsInBracketsAndOpensNothing) {
  AutoAcceptTextEntries = true;   // the save's questions take their proposals
  ResetSessionTables();
  ResetTempoMap();
  LoadTempoEntry(0, &CurrentTempoCursor, 0, 0);
  SessionPath[0] = 0;
  ASSERT_EQ(InstallFxTestPlugIns(folder, {{"keep.dll", "name Keeper\n"}, {"stay.dll", "name Stayer\n"}},
                                 "keep.dll\r\nstay.dll\r\n"),
            0);
  ASSERT_GE(AddFxPlugIn(kFxPostPatch, 0, 0, 0), 0);
  ASSERT_GE(AddFxPlugIn(kFxPostPatch, 0, 1, 0), 0);
  const std::string song = folder + "song.edl";
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(SaveSessionFile(song.c_str(), 0, 0, -1, -1), 0) << boxes.Last();
  }
  ClearAllFxPatches();
  UnloadFxPlugIns();
  ASSERT_EQ(InstallFxTestPlugIns(folder, {{"stay.dll", "name Stayer\n"}}, "stay.dll\r\n"), 0);
  {
    MessageBoxCatcher boxes;
    SessionModified = false;   // saved: no question before the open
    ASSERT_EQ(OpenSessionFile(song.c_str(), 1), 0) << boxes.Last();
  }
  HWND list = FxPatchFrames[kFxPostPatch].list;
  ASSERT_EQ(FxPatchListPatch(kFxPostPatch), 0) << "the HotTrack's patch";
  ASSERT_EQ(Rows(list), (std::vector<std::string>{"<<Keeper>>", "Stayer", "[End Of List]"}));
  {
    MessageBoxCatcher boxes;
    DoubleClickRow(list, 0);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
  }
  EXPECT_EQ(Log("stay.dll").find("code 6"), std::string::npos) << Log("stay.dll");
  {
    MessageBoxCatcher boxes;
    DoubleClickRow(list, 1);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
  }
  EXPECT_NE(Log("stay.dll").find("code 6 args "), std::string::npos) << Log("stay.dll");
  ClearAllFxPatches();
  FreeSessionTables();
}

// A mixer strip's FX Pre button (the Zoom mixer's; the strip has no Pre
// patch) makes the strip's channel the HotTrack: the Pre window shows on
// that channel's patch, named in its header, and the Post list follows.
TEST_F(FxWindows, AMixerStripsFxButtonShowsThePatchOfItsChannel) {
  PrepareMixerViewProcess();
  LoadMixerParamTables();
  ResetAllMixerChannels();
  std::memcpy(MixerParams.live, MixerParams.staticMix, sizeof MixerParams.live);
  ResetMixerChannelOrder();
  ASSERT_EQ(InstallFxTestPlugIns(folder, {{"a.dll", "name Alpha\n"}, {"b.dll", "name Beta\n"}}, "a.dll\r\nb.dll\r\n"), 0);
  ASSERT_GE(AddFxPlugIn(kFxPrePatch, 0, 0, 0), 0);
  ASSERT_GE(AddFxPlugIn(kFxPostPatch, 2, 1, 0), 0);
  ASSERT_EQ(FxHotTrackRowTrack(), 0);
  ASSERT_EQ(Rows(FxPatchFrames[kFxPrePatch].list), (std::vector<std::string>{"Alpha", "[End Of List]"}));
  ShowWindow(Views.fxPre, SW_HIDE);
  CurrentMixerStrip = 0;
  ZoomMixerView = MixerViewState{};
  ASSERT_EQ(CreateZoomMixerWindow(), 0);
  HWND z = Views.zoomMixer;
  SetWindowPos(z, HWND_TOP, 0, 0, 4 * ZoomStripView.stripWidth + Shell.screen.sizeFrameX2, 700, SWP_SHOWWINDOW);
  SetFocus(z);   // the press activates the mixer first
  Pump();
  ASSERT_EQ(Shell.focusedView, z);
  ZoomMixerView.verticalOffset = 1700;   // scrolled down to the FX area
  const LPARAM at = MAKELPARAM(2 * ZoomStripView.stripWidth + 40, ZoomStripView.headerHeight + 1930 - 1700);
  SendMessageA(z, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(z, WM_LBUTTONUP, 0, at);
  Pump();
  EXPECT_TRUE(IsWindowVisible(Views.fxPre));
  EXPECT_EQ(FxHotTrackRowTrack(), 2);
  EXPECT_EQ(FxPatchListPatch(kFxPrePatch), 2);
  EXPECT_EQ(Rows(FxPatchFrames[kFxPrePatch].list), (std::vector<std::string>{"[End Of List]"}));
  EXPECT_EQ(Rows(FxPatchFrames[kFxPostPatch].list), (std::vector<std::string>{"Beta", "[End Of List]"}));
  char name[96];
  FormatFxPatchChannelName(kFxPrePatch, FxHotTrackRowTrack(), name, sizeof name);
  EXPECT_STREQ(name, "Input Trk 3");
  DestroyZoomMixerWindow();
  Shell.focusedView = nullptr;
  Pump();
}

// Context help names the zones of the four windows as their clicks take them.
TEST_F(FxWindows, ContextHelpNamesTheWindowsZones) {
  const HWND windows[] = {Views.fxChoices, Views.fxPre, Views.fxPost, Views.fxFRes};
  for (int i = 0; i < 4; i++) SetWindowPos(windows[i], HWND_TOP, 310 * i, 0, 300, 260, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  Pump();
  const int title = FxChoicesFrame.stripTop;
  ASSERT_GT(title, 0);
  RECT client = {};
  GetClientRect(Views.fxChoices, &client);
  auto nameAt = [](HWND w, POINT p) {
    ClientToScreen(w, &p);
    SetCursorPos(p.x, p.y);
    HandleContextHelpMouse(WM_MOUSEMOVE, 0, 0);
    const int entry = PendingHelpEntry();
    return std::string(entry >= 0 && entry < kHelpEntryCount ? HelpEntryOf(entry).name : "(none)");
  };
  struct Case { HWND window; POINT at; const char* name; } cases[] = {
      {Views.fxChoices, {40, title / 2}, "FX Choices TitleBar"},
      {Views.fxChoices, {client.right - 3, title / 2}, "FX Choices Close Zone"},
      {Views.fxChoices, {10, title + 10}, "FX Choices Group Zone"},
      {Views.fxChoices, {100, client.bottom - 20}, "FX Choices ListBox"},
      {Views.fxPre, {19, title + 11}, "FX Pre Patch Add Zone"},
      {Views.fxPost, {149, title + 11}, "FX Post Patch FX Zone"},
      {Views.fxFRes, {58, title + 11}, "FX Final Resolution Patch Remove Zone"},
      {Views.fxFRes, {97, title + 11}, "FX Final Resolution Patch Clear Zone"},
      {Views.fxFRes, {100, client.bottom - 20}, "FX Final Resolution Patch ListBox"},
  };
  ToggleContextHelpMode();
  nameAt(Views.fxChoices, {40, title / 2});   // the first move after entering is not taken
  for (const Case& c : cases) EXPECT_EQ(nameAt(c.window, c.at), c.name) << c.at.x << "," << c.at.y;
  EXPECT_EQ(HelpSectionOf(HelpEntryOf(kHelpFxFResListBox).section)->topic, std::string("::effects_view_editing_and_contr.htm"));
  ToggleContextHelpMode();
}

}  // namespace
