// The Library view in a real window beside the MultiTrack: a folder of .wav
// files and another session file (a library EDL written by the program's
// own writer) listed, their items added to the MultiTrack with Insert,
// Ctrl+Insert and Shift+Insert, linked as Regions through the plate's Link
// button; a library file with a free slot between its Regions, a Region
// whose file is gone, the Region groups of the library file, the Refresh and
// Clear items, a double click opening an item in the SoundFile view, and the
// Library kept in the session file across a close and
// an open.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstdio>
#include <thread>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "editing/mt_entry_operations.h"
#include "editing/multitrack_view.h"
#include "engine/engine_state.h"
#include "engine/soundfile_play.h"
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/library_view.h"
#include "session/region_groups.h"
#include "session/region_table.h"
#include "session/session_services.h"
#include "session/sound_file_table.h"
#include "session/wave_files.h"
#include "editing/soundfile_view.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "tests/support/dialog_user.h"
#include "tests/support/message_pump.h"
#include "tests/support/program_driver.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/undo_test_session.h"
#include "tests/support/view_test_setup.h"
#include "tests/support/wav_fixtures.h"
#include "tests/support/window_driver.h"

namespace {

HWND List() { return LibraryViews[0].list; }
int ListCount() { return static_cast<int>(SendMessageA(List(), LB_GETCOUNT, 0, 0)); }
std::vector<std::string> Lines() {
  std::vector<std::string> v;
  for (int i = 0; i < ListCount(); i++) {
    char text[300] = {};
    SendMessageA(List(), LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    v.push_back(text);
  }
  return v;
}
void SelectLines(std::initializer_list<const char*> names) {
  SendMessageA(List(), LB_SETSEL, FALSE, -1);
  for (const char* n : names) {
    const LRESULT at = SendMessageA(List(), LB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(n));
    ASSERT_GE(at, 0) << n;
    SendMessageA(List(), LB_SETSEL, TRUE, at);
  }
}
// A key in the list as the user presses it (the list hands it to the view).
void PressInList(WPARAM key) {
  SendMessageA(List(), WM_KEYDOWN, key, 0);
  Pump(10);
}
// A left click on a plate button of the view.
void ClickButton(const RECT& r) {
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  SendMessageA(Views.library[0], WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(Views.library[0], WM_LBUTTONUP, 0, at);
  Pump(10);
}
std::string Title() {
  char text[400];
  FormatLibraryTitle(0, text, sizeof text);
  return text;
}

struct Placed {
  int track;
  SamplePosition start, end;
  std::string region;
  bool operator==(const Placed& o) const {
    return track == o.track && start == o.start && end == o.end && region == o.region;
  }
};
std::ostream& operator<<(std::ostream& os, const Placed& p) {
  return os << "{" << p.track << ", " << p.start << "-" << p.end << ", " << p.region << "}";
}
std::vector<Placed> Entries() {
  std::vector<Placed> v;
  for (int t = 0; t < kInputTracks; t++)
    for (int i = 0; i < EdlTables.mtCount[t]; i++) {
      const MtEntry& e = EdlTables.mt[t][i];
      v.push_back({t, e.start, e.end, EdlTables.regions[e.region].name});
    }
  return v;
}
// The session's Regions by name, with their ranges and files.
struct SessionRegion {
  std::string name, file;
  uint32_t start, end;
  bool operator==(const SessionRegion& o) const {
    return name == o.name && file == o.file && start == o.start && end == o.end;
  }
};
std::ostream& operator<<(std::ostream& os, const SessionRegion& r) {
  return os << "{" << r.name << ", " << r.file << ", " << r.start << "-" << r.end << "}";
}
std::vector<SessionRegion> Regions() {
  std::vector<SessionRegion> v;
  const EdlTableSet& t = EdlTables;
  for (int i = 0; i < t.regionCapacity && t.regions[i].state != -1; i++) {
    const RegionRecord& r = t.regions[i];
    if (r.state != 2) continue;
    const char* path = t.soundFiles[r.soundFile].path;
    const char* name = strrchr(path, '\\');
    v.push_back({r.name, name ? name + 1 : path, r.start, r.end});
  }
  return v;
}

struct LibraryView : ::testing::Test {
  UndoTestSession s;
  std::string folder;   // the library folder of .wav files

  static void SetUpTestSuite() {
    ASSERT_EQ(LoadTestSkinForViews(), kStartupOk);
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC | CS_DBLCLKS;
    wc.lpfnWndProc = MultiTrackWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KELVARION_MULTITRACK";
    RegisterClassA(&wc);
  }
  void SetUp() override {
    StartUndoTestSession(&s, "library", 10);
    CurrentEngineState = kEngineIdle;
    for (int r = 0; r < kMtRowCount; r++) MtTrackOrder[r] = r, MtDirtyRows[r] = 0;
    MtMarkedArea = MtMarkedAreaRecord();
    Working.snapToGrid = 0;
    ASSERT_EQ(CreateMultiTrackWindow(), 0);
    SetWindowPos(MtSurfaces.window, HWND_TOP, 0, 0, 1000, 600, SWP_NOACTIVATE);
    LayoutMultiTrackView(nullptr);
    ShowWindow(MtSurfaces.window, SW_SHOWNOACTIVATE);
    HotTrackRow = 2;
    MtCursor = 1000;
    ASSERT_EQ(CreateLibraryViews(), 0);
    SetWindowPos(Views.library[0], HWND_TOP, 0, 620, 420, 300, SWP_NOACTIVATE);
    ShowWindow(Views.library[0], SW_SHOWNOACTIVATE);
    Pump(125);
    folder = s.folder + "lib\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    for (int i = 0; i < 3; i++) {
      WavFixture f;
      f.frames = 3000 + 1000 * uint32_t(i);
      WriteWavFile(folder + "clip" + std::to_string(i) + ".wav", f);
    }
    WriteWholeFile(folder + "notes.txt", "not a sound file");
  }
  void TearDown() override {
    DestroyLibraryView();
    DestroyMultiTrackWindow();
    Pump(10);
    EndUndoTestSession();
  }
};

TEST_F(LibraryView, AFolderListsItsWavFilesAndInsertPutsThemOnRowsFromTheHotTrack) {
  OpenLibraryFolder(folder.c_str(), 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"clip0.wav", "clip1.wav", "clip2.wav"}));
  EXPECT_TRUE(LibraryInFolderMode(0));
  EXPECT_EQ(Title(), "Library 1 - 3 [" + folder + "*.wav]");
  EXPECT_EQ(LibraryShown[0].kind, 2) << "kept for the session file";

  SelectLines({"clip0.wav", "clip1.wav", "clip2.wav"});
  MessageBoxCatcher boxes;
  PressInList(VK_INSERT);
  EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
  EXPECT_EQ(Entries(), (std::vector<Placed>{{2, 1000, 4000, "clip0"}, {3, 1000, 5000, "clip1"}, {4, 1000, 6000, "clip2"}}));
  EXPECT_STREQ(EdlUndoLabel, "_Add-Library-MT-Entries");
  EXPECT_EQ(Regions().size(), 3u);
  EXPECT_EQ(GetFocus(), List()) << "the focus back to the list";

  // Undo takes the three entries and their Regions away again.
  UndoEdl(1);
  EXPECT_TRUE(Entries().empty());
}

TEST_F(LibraryView, CtrlInsertPutsTheItemsEndToEndOnTheHotTrackAndShiftInsertInserts) {
  OpenLibraryFolder(folder.c_str(), 0);
  SelectLines({"clip0.wav", "clip1.wav", "clip2.wav"});
  OneShotCtrl = true;   // Ctrl held as the key is read
  PressInList(VK_INSERT);
  OneShotCtrl = false;
  EXPECT_EQ(Entries(),
            (std::vector<Placed>{{2, 1000, 4000, "clip0"}, {2, 4000, 8000, "clip1"}, {2, 8000, 13000, "clip2"}}));

  // Shift inserts: the entry goes in at the cursor over what lies there.
  UndoEdl(1);
  ASSERT_TRUE(Entries().empty());
  MtCursor = 0;
  OpenLibraryFolder(folder.c_str(), 0);
  SelectLines({"clip2.wav"});
  PressInList(VK_INSERT);
  MtCursor = 1000;
  SelectLines({"clip0.wav"});
  OneShotShift = true;
  PressInList(VK_INSERT);
  OneShotShift = false;
  const std::vector<Placed> v = Entries();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0], (Placed{2, 0, 1000, v[0].region})) << "the start of clip2 before the insert";
  EXPECT_EQ(v[1], (Placed{2, 1000, 4000, "clip0"}));
  EXPECT_EQ(v[2].start, 4000u) << "the rest of clip2 after it";
}

TEST_F(LibraryView, RefreshRereadsTheFolderAndClearEmptiesTheWindow) {
  OpenLibraryFolder((folder + "*.wav").c_str(), 0);   // a pattern does as well as the folder
  ASSERT_EQ(ListCount(), 3);
  WavFixture f;
  WriteWavFile(folder + "clip3.wav", f);
  HandleLibraryMenuCommand(0, 10006);   // "Refresh Library Window"
  EXPECT_EQ(ListCount(), 4);
  HandleLibraryMenuCommand(0, 10005);   // "Clear Library Window"
  EXPECT_EQ(ListCount(), 0);
  EXPECT_EQ(LibraryShown[0].kind, 0);
  EXPECT_EQ(Title(), "Library 1 - 0 ");

  // A folder without .wav files lists nothing and keeps no folder.
  const std::string empty = s.folder + "nothing\\";
  CreateDirectoryA(empty.c_str(), nullptr);
  OpenLibraryFolder(empty.c_str(), 0);
  EXPECT_EQ(ListCount(), 0);
  EXPECT_EQ(Title(), "Library 1 - 0 ");
}

// A double click on an item, as the list box takes it from the mouse, opens
// that file in the SoundFile view; with a second item selected as well no
// single item is meant: the warning says so and the view keeps what it has.
TEST_F(LibraryView, ADoubleClickOpensTheItemInTheSoundFileView) {
  OpenLibraryFolder(folder.c_str(), 0);
  CloseSoundFile(0);
  RECT item = {};
  SendMessageA(List(), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  auto doubleClick = [&](WPARAM keys) {
    SendMessageA(List(), WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
    SendMessageA(List(), WM_LBUTTONUP, keys, at);
    SendMessageA(List(), WM_LBUTTONDBLCLK, MK_LBUTTON | keys, at);
    SendMessageA(List(), WM_LBUTTONUP, keys, at);
    Pump(10);
  };
  MessageBoxCatcher boxes;
  doubleClick(0);
  EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
  EXPECT_EQ(_stricmp(SoundFileView.path, (folder + "clip1.wav").c_str()), 0) << SoundFileView.path;
  EXPECT_EQ(SoundFileFrames(), 4000u);

  CloseSoundFile(0);
  SelectLines({"clip0.wav", "clip2.wav"});
  SendMessageA(Views.library[0], WM_COMMAND, MAKEWPARAM(kLibraryListId, LBN_DBLCLK), reinterpret_cast<LPARAM>(List()));
  Pump(10);
  EXPECT_EQ(boxes.Last(), "Multiple Items Are Currently Selected!");
  EXPECT_STREQ(SoundFileView.path, "");
}

// Import: the selected file's audio goes into the file the destination
// dialog names; the SoundFile view's file with a marked area gives only the
// marked frames (with the copy's 200 ms of silence either side); the
// session gets a Region of the destination over them.
TEST_F(LibraryView, ImportCopiesOnlyTheMarkedAreaOfTheSoundFileViewsFile) {
  OpenLibraryFolder(folder.c_str(), 0);
  const std::string clip = folder + "clip1.wav";
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(OpenSoundFile(clip.c_str(), 0, 0), 0) << boxes.Last();
  }
  SoundFileView.markBegin = 1500;   // as a drag in the SoundFile view leaves them
  SoundFileView.markEnd = 1000;
  SelectLines({"clip1.wav"});
  const std::string dest = s.folder + "imported.wav";
  std::atomic<bool> asked{false};
  WhenWindowShows user("Import Destination File", [&](HWND dialog) {
    asked = true;
    Sleep(300);
    TypeFileNameAndOk(dialog, dest);
  });
  ClickButton(LibraryViews[0].importButton);
  user.Stop();
  ASSERT_TRUE(asked.load()) << "no destination dialog";
  const uint32_t gap = 8820;   // 200 ms at 44,100 Hz
  EXPECT_EQ(Regions(), (std::vector<SessionRegion>{{"clip1", "imported.wav", gap, gap + 500}}));
  EXPECT_STREQ(EdlUndoLabel, "_Import-Library-Region(s)");
  WaveFileInfo w;
  ASSERT_TRUE(ReadWaveFileHeaderAt(dest.c_str(), &w));
  ASSERT_GT(w.bytesPerFrame, 0);
  EXPECT_EQ(w.dataBytes / uint32_t(w.bytesPerFrame), gap + 500 + gap);
  CloseSoundFile(0);
}

// Another session written by the program, with a Region deleted between its
// Regions (a free slot in its table), one Region whose file is then removed,
// and two named Region groups.
struct LibraryEdl : LibraryView {
  std::string edl;
  void MakeLibrarySession() {
    int a = -1, b = -1, c = -1, d = -1, gone = -1;
    WavFixture f;
    f.frames = 20000;
    WriteWavFile(folder + "long.wav", f);
    WriteWavFile(folder + "soon_gone.wav", f);
    const std::string long_ = folder + "long.wav";
    ASSERT_EQ(AddRegion(long_.c_str(), "Alpha", 0, 1000, -1, &a), 0);
    ASSERT_EQ(AddRegion(long_.c_str(), "Beta", 1000, 3000, -1, &b), 0);
    ASSERT_EQ(AddRegion(long_.c_str(), "Gamma", 3000, 6000, -1, &c), 0);
    ASSERT_EQ(AddRegion(long_.c_str(), "Delta", 6000, 10000, -1, &d), 0);
    ASSERT_EQ(AddRegion((folder + "soon_gone.wav").c_str(), "Gone", 0, 500, -1, &gone), 0);
    snprintf(EdlTables.regionGroupNames[2], kGroupNameBytes, "%s", "Drums");
    snprintf(EdlTables.regionGroupNames[5], kGroupNameBytes, "%s", "Unused Name");
    ASSERT_EQ(SelectRegionInList(c), 0);
    AddRegionToListSelection(d);
    AddSelectedRegionsToGroup(2);
    DeleteRegion(b, 0);
    ASSERT_EQ(EdlTables.regions[b].state, -2) << "a free slot between Alpha and Gamma";
    edl = s.folder + "other.edl";
    ASSERT_EQ(SaveSessionFile(edl.c_str(), 0, 0, -1, -1), 0);
    CloseSoundFileHandles();
    CloseSoundFile(0);   // the SoundFile view has the last file open (its PeakData was made there)
    ASSERT_TRUE(DeleteFileA((folder + "soon_gone.wav").c_str()));
    ASSERT_EQ(CloseSession(1, 1, 1), 0);
    lstrcpynA(SessionPath, (s.folder + "song.edl").c_str(), MAX_PATH);
    HotTrackRow = 2;   // the close put the HotTrack and the cursor back at the start
    MtCursor = 1000;
  }
  // The plate's File menu > "Open Library EDL", the dialog answered with
  // path (empty: Cancel); the texts of the boxes that followed.
  std::vector<std::string> OpenThroughTheMenu(const std::string& path) {
    DialogUser user;
    user.Answer("Open Library EDL File", path);
    {
      PopupMenuKeys menu({{VK_DOWN, VK_RETURN}});
      ClickButton(LibraryViews[0].fileButton);
    }
    EXPECT_EQ(user.Dialogs(), std::vector<std::string>{"Open Library EDL File"});
    return user.Boxes();
  }
};

TEST_F(LibraryEdl, ItsRegionsAreListedAndLinkedPastAFreeSlotAndAMissingFileIsSkipped) {
  MakeLibrarySession();
  {
    MessageBoxCatcher boxes;
    OpenLibraryEdl(edl.c_str(), 0);
    ASSERT_EQ(boxes.texts.size(), 1u) << "the re-path question for the missing file";
    EXPECT_NE(boxes.texts[0].find("soon_gone.wav\nReferenced In This Library Cannot Be Found!"), std::string::npos)
        << boxes.texts[0];
  }
  EXPECT_TRUE(LibraryShowsSession(0));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Alpha", "Delta", "Gamma", "Gone"}));
  EXPECT_EQ(Title(), "Library 1 - 4 [" + edl + "]");
  EXPECT_TRUE(Regions().empty()) << "the session itself is untouched";

  // Delta lies past the library's count of used Regions (a freed slot
  // before it): it is linked all the same. Gone's file is missing: it is
  // reported and skipped, the others are linked.
  SelectLines({"Alpha", "Delta", "Gone"});
  MessageBoxCatcher boxes;
  ClickButton(LibraryViews[0].linkButton);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_NE(boxes.texts[0].find("soon_gone.wav\nReferenced By This Region Cannot Be Found"), std::string::npos)
      << boxes.texts[0];
  EXPECT_EQ(Regions(), (std::vector<SessionRegion>{{"Alpha", "long.wav", 0, 1000}, {"Delta", "long.wav", 6000, 10000}}));
  EXPECT_STREQ(EdlUndoLabel, "_Link-Library-Region(s)");
  EXPECT_TRUE(Entries().empty()) << "linking places nothing";
}

TEST_F(LibraryEdl, TheGroupMenuOffersTheLibraryFilesGroupsAndFiltersTheList) {
  MakeLibrarySession();
  snprintf(EdlTables.regionGroupNames[2], kGroupNameBytes, "%s", "Session's Own");
  {
    MessageBoxCatcher boxes;
    OpenLibraryEdl(edl.c_str(), 0);
  }
  HMENU menu = BuildLibraryGroupMenu(0);
  char text[100] = {};
  GetMenuStringA(menu, 10002, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "[Group 02] - Drums");
  EXPECT_FALSE(GetMenuState(menu, 10002, MF_BYCOMMAND) & MF_GRAYED);
  GetMenuStringA(menu, 10005, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "[Group 05] - Unused Name");
  EXPECT_TRUE(GetMenuState(menu, 10005, MF_BYCOMMAND) & MF_GRAYED) << "no library Region is in group 5";
  EXPECT_TRUE(GetMenuState(menu, 10000, MF_BYCOMMAND) & MF_CHECKED);
  DestroyMenu(menu);

  SetLibraryGroupFilter(2, 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Delta", "Gamma"}));
  SetLibraryGroupFilter(5, 0);   // an unused group changes nothing
  EXPECT_EQ(ListCount(), 2);
  SetLibraryGroupFilter(0, 0);
  EXPECT_EQ(ListCount(), 4);

  // Insert places the library Regions as the folder's files are placed.
  SelectLines({"Gamma", "Delta"});
  PressInList(VK_INSERT);
  const std::vector<Placed> v = Entries();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], (Placed{2, 1000, 5000, "Delta"}));   // the list is sorted: Delta comes first
  EXPECT_EQ(v[1], (Placed{3, 1000, 4000, "Gamma"}));
}

TEST_F(LibraryEdl, ABadOrMissingLibraryFileLeavesTheLibraryEmpty) {
  MakeLibrarySession();
  const std::string good = ReadWholeFile(edl);
  const char* kRead = "Trouble Reading File!";
  auto cut = [&](const char* tag, size_t into) { return good.substr(0, good.find(tag) + into); };
  struct Case { const char* what; std::string bytes; const char* message; } cases[] = {
      {"wrong magic", "X" + good.substr(1), "Incorrect File Format!\nPossibly A Newer EDL Version."},
      {"cut inside the header", good.substr(0, 200), kRead},
      {"cut inside the sound files", cut("FILE DATA", 30), kRead},
      {"cut inside the Regions", cut("REGION DATA", 100), kRead},
      {"cut inside the mixer", cut("MIXER TEMPLATE", 50), kRead},
      {"cut inside a tag", cut("MT TRACK TXTURE", 8), kRead},
      {"cut before the group names", cut("REG GRP NAMES", 0), kRead},
      {"a Region's file index past the table",
       [&] {
         std::string b = good;
         const size_t at = b.find("REGION DATA") + 28 + 140;   // the first Region's sound-file index
         b[at] = 90;
         return b;
       }(),
       "Incorrect File Format!\nPossibly A Newer EDL Version."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenLibraryFolder(folder.c_str(), 0);
    ASSERT_TRUE(WriteWholeFile(s.folder + "bad.edl", c.bytes));
    // Given a path (as the session opener gives it), no message.
    {
      MessageBoxCatcher boxes;
      OpenLibraryEdl((s.folder + "bad.edl").c_str(), 0);
      EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
    }
    EXPECT_EQ(ListCount(), 0);
    EXPECT_EQ(LibraryShown[0].kind, 0);
    // Chosen in the open dialog, the message.
    OpenLibraryFolder(folder.c_str(), 0);
    EXPECT_EQ(OpenThroughTheMenu(s.folder + "bad.edl"), std::vector<std::string>{c.message});
    EXPECT_EQ(ListCount(), 0);
    EXPECT_EQ(LibraryShown[0].kind, 0);
  }
  MessageBoxCatcher boxes;
  OpenLibraryEdl((s.folder + "no such file.edl").c_str(), 0);
  EXPECT_TRUE(boxes.texts.empty());
  EXPECT_EQ(ListCount(), 0);
}

// A cancelled "Open Library EDL" leaves the Library as it was: the library
// file's lines, its count in the title and its path.
TEST_F(LibraryEdl, ACancelledOpenLeavesTheLibraryAsItWas) {
  MakeLibrarySession();
  {
    MessageBoxCatcher boxes;   // the re-path question for the missing file
    OpenLibraryEdl(edl.c_str(), 0);
  }
  const std::vector<std::string> lines = Lines();
  const std::string title = Title();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(OpenThroughTheMenu("").empty());
  EXPECT_EQ(Lines(), lines);
  EXPECT_EQ(Title(), title);
  EXPECT_EQ(LibraryShown[0].kind, 1);
}

// What the Library shows is part of the session: saved, cleared when the
// session closes, and opened again with the session.
TEST_F(LibraryView, TheSessionFileKeepsTheLibraryFolder) {
  OpenLibraryFolder(folder.c_str(), 0);
  const std::string song = s.folder + "song.edl";
  ASSERT_EQ(SaveSessionFile(song.c_str(), 0, 0, -1, -1), 0);
  ASSERT_EQ(CloseSession(1, 1, 1), 0);
  EXPECT_EQ(ListCount(), 0) << "closing the session clears the Library";
  EXPECT_EQ(LibraryShown[0].kind, 0);
  ASSERT_EQ(OpenSessionFile(song.c_str(), 1), 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"clip0.wav", "clip1.wav", "clip2.wav"}));
  EXPECT_EQ(Title(), "Library 1 - 3 [" + folder + "*.wav]");
}

}  // namespace
