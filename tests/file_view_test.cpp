// The File view: its lines and marks for a session's sound files, the moves
// and renames on disk with their entries (a move into a folder that already
// holds a file of the name refused, the entry keeping its file; a rename too
// long for the record refused), the entries-only re-path, deleting entries
// with and without Regions, the MIDI line, and the save and its message
// when the view closes.
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>
#include "editing/editing_services.h"
#include "engine/engine_state.h"
#include "session/edl_file.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/file_view.h"
#include "session/region_groups.h"
#include "session/region_table.h"
#include "session/session_services.h"
#include "session/sound_file_table.h"
#include "session/wave_files.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/text_entry.h"
#include "shell/view_windows.h"
#include "tests/support/message_pump.h"
#include "tests/support/program_driver.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/undo_test_session.h"
#include "tests/support/view_test_setup.h"
#include "tests/support/wav_fixtures.h"
#include "tests/support/window_driver.h"

namespace {

std::vector<std::string> Lines() {
  std::vector<std::string> v;
  const int n = static_cast<int>(SendMessageA(FileView.list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; i++) {
    char text[600] = {};
    SendMessageA(FileView.list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    v.push_back(text);
  }
  return v;
}
void SelectLine(int line) {
  SendMessageA(FileView.list, LB_SETSEL, FALSE, -1);
  SendMessageA(FileView.list, LB_SETSEL, TRUE, line);
}
std::string PathOf(int index) { return EdlTables.soundFiles[index].path; }
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The program's own message box of this process that is up, or null.
HWND OwnBox() {
  for (HWND w = FindWindowExA(nullptr, nullptr, "KELVARION_MESSAGE", nullptr); w;
       w = FindWindowExA(nullptr, w, "KELVARION_MESSAGE", nullptr)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == GetCurrentProcessId() && IsWindowVisible(w) && w != TextEntryPopupWindow() &&
        !StaticTexts(w).empty())
      return w;
  }
  return nullptr;
}

// Answers the next text entry on a helper thread with text (replacing the
// proposal) and Enter; with expectBox, then the message box that follows
// with Enter, its text in box.
struct TypedName {
  std::thread t;
  std::string box;
  explicit TypedName(std::string text, bool expectBox = false) {
    AutoAcceptTextEntries = false;
    t = std::thread([this, text, expectBox] {
      HWND e = nullptr;
      for (int i = 0; i < 1000 && !(e = TextEntryEditWindow()); ++i) Sleep(10);
      if (!e) return;
      SendMessageA(e, EM_SETSEL, 0, -1);
      TypeChars(e, text.c_str());
      PostKey(e, VK_RETURN);
      if (!expectBox) return;
      HWND b = nullptr;
      for (int i = 0; i < 1000 && !(b = OwnBox()); ++i) Sleep(10);
      if (!b) return;
      box = WaitForStaticTexts(b, 2000);
      PostMessageA(b, WM_KEYDOWN, VK_RETURN, 0);
    });
  }
  void Wait() {
    if (t.joinable()) t.join();
    AutoAcceptTextEntries = true;
  }
  ~TypedName() { Wait(); }
};

// Presses OK in the folder chooser when it shows (it opens in the
// remembered re-path folder).
struct FolderOk {
  std::atomic<bool> shown{false};
  WhenWindowShows answer;
  FolderOk()
      : answer("Browse For Folder", [this](HWND dialog) {
          shown = true;
          Sleep(300);
          PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        }) {}
  void Wait() { answer.Stop(); }
};

struct FileViewTest : ::testing::Test {
  UndoTestSession s;
  int used = -1, region = -1, unused = -1;   // sound-file indexes, a Region of the first
  std::string other;                          // a folder to move into

  static void SetUpTestSuite() { ASSERT_EQ(LoadTestSkinForViews(), kStartupOk); }
  void SetUp() override {
    StartUndoTestSession(&s, "fileview", 10);
    CurrentEngineState = kEngineIdle;
    ASSERT_EQ(CreateFileView(), 0);
    SetWindowPos(Views.fileView, HWND_TOP, 0, 0, 700, 300, SWP_NOACTIVATE);
    ASSERT_EQ(AddRegion(s.wav[0].c_str(), "Take", 0, 2000, -1, &region), 0);
    used = EdlTables.regions[region].soundFile;
    unused = AddSoundFile(s.wav[1].c_str(), 0);
    ASSERT_GE(unused, 0);
    other = s.folder + "other\\";
    CreateDirectoryA(other.c_str(), nullptr);
  }
  void TearDown() override {
    if (Views.fileView && IsWindowVisible(Views.fileView)) {
      FileView.entriesChanged = 0;
      HideFileView();
    }
    DestroyFileView();
    Pump(10);
    EndUndoTestSession();
  }
};

TEST_F(FileViewTest, LinesShowEachSoundFileWithItsMarks) {
  // A third file that is missing: marked * (and # too, no Region uses it).
  const std::string missing = s.folder + "gone.wav";
  {
    MessageBoxCatcher boxes;
    ASSERT_GE(AddSoundFile(missing.c_str(), 0), 0);
  }
  ShowFileView();
  char format[32] = {};
  GetSampleFormatName(EdlTables.soundFiles[used].formatCode, format, 0);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 4u);
  // 4,000 frames at 44,100 Hz: 90.7 ms.
  EXPECT_EQ(lines[0].rfind("001) Audio\t 44100 Hz\t" + std::string(format) + "\t00:00:00.09", 0), 0u) << lines[0];
  EXPECT_EQ(lines[0].substr(lines[0].rfind('\t') + 1), s.wav[0]);
  EXPECT_EQ(lines[1].rfind("002) Audio#\t 44100 Hz\t", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("003) Audio*#\t", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], kFileViewEndLine);
  char title[32];
  FormatFileViewTitle(title, sizeof title);
  EXPECT_STREQ(title, "File - 3");
  // While it is shown the other views are disabled, as for a modal popup.
  EXPECT_TRUE(ModalPopupActive.load());
  HideFileView();
  EXPECT_FALSE(ModalPopupActive.load());
}

TEST_F(FileViewTest, AMoveIntoAFolderHoldingThatNameIsRefusedAndTheEntryKeepsItsFile) {
  // other\ already holds a (different) take0.wav: the move of the first file
  // there is refused; the second has no namesake there and moves, with its
  // PeakData file.
  WavFixture f;
  f.frames = 77;
  WriteWavFile(other + "take0.wav", f);
  const std::string before = ReadWholeFile(s.wav[0]);
  char peak[MAX_PATH];
  ASSERT_TRUE(MakePeakDataPath(s.wav[1].c_str(), peak));
  WriteWholeFile(peak, "peaks");
  ShowFileView();
  SendMessageA(FileView.list, LB_SETSEL, TRUE, 0);
  SendMessageA(FileView.list, LB_SETSEL, TRUE, 1);
  snprintf(FileView.repathFolder, sizeof FileView.repathFolder, "%s", other.c_str());
  ASSERT_EQ(GetFileViewSelection(), 2);
  MessageBoxCatcher boxes;
  {
    FolderOk ok;
    HandleFileViewMenuCommand(10000);   // "RePath Selected Entries And Actual Files"
    const DWORD dialogError = CommDlgExtendedError();
    ok.Wait();
    EXPECT_TRUE(ok.shown.load()) << "no folder chooser (the dialog's error: " << dialogError << ")";
  }
  int refusals = 0;
  for (const std::string& t : boxes.texts) refusals += t.find("Already Exists!") != std::string::npos;
  EXPECT_EQ(refusals, 1) << boxes.Last();
  EXPECT_EQ(PathOf(used), s.wav[0]) << "the entry keeps its own file";
  EXPECT_EQ(ReadWholeFile(s.wav[0]), before);
  EXPECT_EQ(ReadWholeFile(other + "take0.wav").size(), 44u + 77u * 4) << "the other file untouched";
  EXPECT_EQ(PathOf(unused), other + "take1.wav");
  EXPECT_TRUE(Exists(other + "take1.wav"));
  EXPECT_FALSE(Exists(s.wav[1]));
  EXPECT_EQ(ReadWholeFile(other + "take1.wpd"), "peaks");
  EXPECT_NE(EdlTables.soundFiles[unused].streamHandle, kMissing) << "re-opened from its new place";
  EXPECT_EQ(Lines()[1].find("002) Audio#"), 0u);
  EXPECT_EQ(Lines()[1].substr(Lines()[1].rfind('\t') + 1), other + "take1.wav");

  // Closing the view saves the session and says so.
  boxes.texts.clear();
  HideFileView();
  EXPECT_EQ(boxes.Last(),
            "File Parameters Have Been Altered!\nThe Files Have Been Renamed And/Or Relocated,\n"
            "And The Session Has Been Saved And Updated.");
  EXPECT_NE(ReadWholeFile(s.folder + "song.edl").find(other + "take1.wav"), std::string::npos);
}

TEST_F(FileViewTest, AFailedSaveAtTheCloseIsReportedAsNotSaved) {
  ShowFileView();
  SelectLine(1);
  snprintf(FileView.repathFolder, sizeof FileView.repathFolder, "%s", other.c_str());
  {
    // The file is not in the new folder: the re-opening asks for it.
    MessageBoxCatcher prompts;
    FolderOk ok;
    HandleFileViewMenuCommand(10002);   // "RePath Selected Entries Only": the file stays
    ok.Wait();
    bool asked = false;
    for (const std::string& t : prompts.texts) asked = asked || t.find("Cannot Be Found") != std::string::npos;
    EXPECT_TRUE(asked) << prompts.Last();
  }
  EXPECT_TRUE(Exists(s.wav[1]));
  EXPECT_EQ(PathOf(unused), other + "take1.wav");
  // The session file cannot be written: a folder stands where it would go.
  const std::string blocked = s.folder + "blocked.edl";
  CreateDirectoryA(blocked.c_str(), nullptr);
  lstrcpynA(SessionPath, blocked.c_str(), MAX_PATH);
  MessageBoxCatcher boxes;
  HideFileView();
  ASSERT_FALSE(boxes.texts.empty());
  EXPECT_NE(boxes.texts.back().find("But The Session Has Not Been Saved!"), std::string::npos) << boxes.texts.back();
  for (const std::string& t : boxes.texts)
    EXPECT_EQ(t.find("Has Been Saved And Updated"), std::string::npos) << t;
  EXPECT_TRUE(SessionModified);
}

TEST_F(FileViewTest, RenamesAreCheckedAndBounded) {
  ShowFileView();
  // On disk, with the PeakData file.
  char peak[MAX_PATH];
  ASSERT_TRUE(MakePeakDataPath(s.wav[1].c_str(), peak));
  WriteWholeFile(peak, "peaks");
  SelectLine(1);
  {
    TypedName name("renamed.wav");
    HandleFileViewMenuCommand(10001);   // "ReName Selected Entries And Actual Files"
  }
  EXPECT_EQ(PathOf(unused), s.folder + "renamed.wav");
  EXPECT_TRUE(Exists(s.folder + "renamed.wav"));
  EXPECT_TRUE(Exists(s.folder + "renamed.wpd"));
  EXPECT_FALSE(Exists(s.wav[1]));
  EXPECT_GT(SendMessageA(FileView.list, LB_GETSEL, 1, 0), 0) << "the edited line selected";

  // Onto a file that exists: refused, the entry keeps its file.
  SelectLine(0);
  {
    TypedName name("renamed.wav", true);
    HandleFileViewMenuCommand(10001);
    name.Wait();
    EXPECT_NE(name.box.find("Already Exists!"), std::string::npos) << name.box;
  }
  EXPECT_EQ(PathOf(used), s.wav[0]);
  EXPECT_TRUE(Exists(s.wav[0]));

  // A name that takes the path past the record, or elsewhere: refused.
  for (const std::string& bad : {std::string(250, 'n') + ".wav", std::string("..\\elsewhere.wav")}) {
    SelectLine(0);
    TypedName name(bad, true);
    HandleFileViewMenuCommand(10003);   // "ReName Selected Entries Only"
    name.Wait();
    EXPECT_NE(name.box.find("The Entry Is Left As It Was."), std::string::npos) << bad << ": " << name.box;
    EXPECT_EQ(PathOf(used), s.wav[0]) << bad;
  }
}

TEST_F(FileViewTest, DeletingAnUnusedEntryAsksNothingAndAFileWithRegionsNeedsYes) {
  ShowFileView();
  SelectLine(1);
  {
    MessageBoxCatcher boxes;
    HandleFileViewMenuCommand(10005);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
  }
  EXPECT_EQ(EdlTables.soundFiles[unused].state, -2);
  EXPECT_EQ(Lines().size(), 2u);

  SelectLine(0);
  const int newest = EdlUndo.newest, current = EdlUndo.current;
  {
    MessageBoxCatcher no(IDNO);
    HandleFileViewMenuCommand(10005);
    ASSERT_EQ(no.texts.size(), 1u);
    EXPECT_EQ(no.texts[0], "The File " + s.wav[0] +
                               "\nHas Connected Regions!\nAll Connected Regions And MTEntries Will Be Cleared Also."
                               "\n\nDelete File Entry Anyway?");
  }
  EXPECT_EQ(EdlTables.regions[region].state, 2);
  EXPECT_EQ(EdlUndo.newest, newest) << "nothing deleted, no undo level";
  EXPECT_EQ(EdlUndo.current, current);
  {
    MessageBoxCatcher yes(IDYES);
    HandleFileViewMenuCommand(10005);
  }
  EXPECT_EQ(EdlTables.regions[region].state, -2);
  EXPECT_EQ(EdlTables.soundFiles[used].state, -2);
  EXPECT_EQ(Lines(), (std::vector<std::string>{kFileViewEndLine}));
  EXPECT_TRUE(SessionModified);
}

// The plate's Menu > "Delete Selected Entries", answered Yes, deletes a
// Region the Regions view's group filter hides like any other: the Region,
// its MT entry and the file entry go, and the Regions view keeps its group.
TEST_F(FileViewTest, DeleteThroughTheMenuTakesARegionTheGroupFilterHides) {
  ASSERT_EQ(InsertMtEntry(0, 0, 1000, region, 0, 0, 0, 0, 0, -1, -1, -1), 0);
  ASSERT_EQ(EdlTables.mtCount[0], 1);
  EdlTables.regions[region].groupMask = 1;   // group 1
  SetRegionGroupFilter(2);
  ASSERT_EQ(FindRegionListPosition(region), -1) << "the Regions view does not list it";
  ShowFileView();
  SelectLine(0);
  {
    MessageBoxCatcher yes(IDYES);
    PopupMenuKeys menu({{VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}});
    const RECT& b = FileView.menuButton;
    const LPARAM at = MAKELPARAM((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    SendMessageA(Views.fileView, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(Views.fileView, WM_LBUTTONUP, 0, at);
    ASSERT_EQ(yes.texts.size(), 1u);
    EXPECT_NE(yes.texts[0].find("Has Connected Regions!"), std::string::npos) << yes.texts[0];
  }
  EXPECT_EQ(EdlTables.regions[region].state, -2);
  EXPECT_EQ(EdlTables.mtCount[0], 0);
  EXPECT_EQ(EdlTables.soundFiles[used].state, -2);
  EXPECT_EQ(Lines().size(), 2u) << "the unused file and the end line";
  EXPECT_EQ(RegionGroupFilter, 2);
  SetRegionGroupFilter(0);
}

}  // namespace
