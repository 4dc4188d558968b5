// The Library and File views in the real Ostrevan.exe, as a user reaches
// them: View > Library, a click on the plate's File button, "Open Directory
// Of .wav Files" in its menu and the folder chooser answered with a folder
// of three .wav files; the three selected and Insert pressed in the list;
// Save And Update Session; the saved session (read back here by the
// program's own reader) holds the three entries on the rows from the
// HotTrack down at the cursor. Then View > File lists the three files, and
// its close button hides it and gives the views back.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "resources/resource_ids.h"
#include "session/edl_file.h"
#include "session/edl_tables.h"
#include "session/session_services.h"
#include "session/sound_file_table.h"
#include "shell/skin.h"
#include "tests/support/program_driver.h"
#include "tests/support/queue_rounds.h"
#include "tests/support/real_input.h"
#include "tests/support/screenshots.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_test_setup.h"
#include "tests/support/wav_fixtures.h"

namespace {

HWND ChildList(HWND view) { return view ? FindWindowExA(view, nullptr, "ListBox", nullptr) : nullptr; }
int ListCount(HWND list) { return list ? static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)) : -1; }

// A file's size and last write time, read without opening it.
struct FileStamp {
  int64_t size = -1;
  FILETIME written = {};
  bool operator!=(const FileStamp& o) const {
    return size != o.size || CompareFileTime(&written, &o.written) != 0;
  }
};
FileStamp StampOf(const std::string& path) {
  FileStamp s;
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return s;
  s.size = (static_cast<int64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
  s.written = a.ftLastWriteTime;
  return s;
}

// The program's own popup menu shown: a shown top-level window of class
// "#32768" of its process (the desktop's first window of that class need
// not be the program's, nor shown).
bool WaitForPopupMenu(DrivenProgram& program) {
  return AnswerBoxesUntil(program, [&] {
    for (HWND w : ProgramWindows(program))
      if (WindowClass(w) == "#32768" && IsWindowVisible(w)) return true;
    return false;
  }, 10000);
}

// The window the system gives a click at a client point of w.
HWND WindowUnder(HWND w, POINT client) {
  ClientToScreen(w, &client);
  return WindowFromPoint(client);
}

}  // namespace

TEST(LibraryViewE2E, AFolderOfFilesGoesOnTheMultiTrackFromTheLibrary) {
  const std::string folder = MakeProgramFolder("library-e2e");
  const std::string lib = folder + "takes\\";
  CreateDirectoryA(lib.c_str(), nullptr);
  for (int i = 0; i < 3; i++) {
    WavFixture f;
    f.frames = 44100 + 22050 * uint32_t(i);
    ASSERT_TRUE(WriteWavFile(lib + "take" + std::to_string(i) + ".wav", f));
  }
  // An empty session of the program's own writer, opened from the command line.
  ResetSessionTables();
  const std::string song = folder + "song.edl";
  ASSERT_EQ(SaveSessionFile(song.c_str(), 0, 0, -1, -1), 0);
  const std::string saved = ReadWholeFile(song);
  ASSERT_EQ(LoadTestSkinForViews(), kStartupOk);

  DrivenProgram program;
  ASSERT_TRUE(StartProgram(&program, folder, "\"" + song + "\""));
  HWND mt = nullptr;
  ASSERT_TRUE(AnswerBoxesUntil(program, [&] {
    return (mt = WaitForProgramWindow(program, "KELVARION_MULTITRACK", nullptr, 0)) && IsWindowVisible(mt);
  }, 90000)) << program.answeredBoxes;
  HWND main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", 1000);
  ASSERT_NE(main, nullptr);
  // Start-up ends with the first-start tips.
  AnswerBoxesUntil(program, [&] {
    return program.answeredBoxes.find("WELCOME") != std::string::npos && RoundThroughTheQueue(program, main) &&
           !AnyBoxShown(program);
  }, 30000);

  // View > Library.
  BringToFront(main);
  PostMessageA(main, WM_COMMAND, IDM_VIEW_LIBRARY, 0);
  HWND library = nullptr;
  ASSERT_TRUE(AnswerBoxesUntil(program, [&] {
    return (library = WaitForProgramWindow(program, "KELVARION_LIBRARY", nullptr, 0)) && IsWindowVisible(library);
  }, 15000)) << "no Library window";
  HWND list = ChildList(library);
  ASSERT_NE(list, nullptr);
  RoundThroughTheQueue(program, main);   // the view drawn

  // The File button, left on the plate under the title bar; its menu's
  // second item; the folder chooser given the folder.
  const POINT file = {10, (SkinMetrics.viewTitleHeight + SkinMetrics.libraryHeader) / 2};
  // The click goes to the view only once it lies on top at the button.
  ASSERT_TRUE(AnswerBoxesUntil(program, [&] { return WindowUnder(library, file) == library; }, 15000))
      << "the Library is under " << WindowClass(WindowUnder(library, file)) << "; boxes: " << program.answeredBoxes;
  ClickAt(library, file);
  ASSERT_TRUE(WaitForPopupMenu(program)) << "no Library menu; at the button: "
                                         << WindowClass(WindowUnder(library, file)) << "; boxes: " << program.answeredBoxes;
  for (WORD key : {VK_DOWN, VK_DOWN, VK_RETURN}) TypeKey(key);
  HWND dialog = WaitForVisibleWindow("Select Library Folder", 15000);
  ASSERT_NE(dialog, nullptr) << "no folder chooser; boxes: " << program.answeredBoxes;
  RoundThroughTheQueue(program, main);   // the chooser has set itself up
  TypeFileNameAndOk(dialog, lib + "_.wav");
  ASSERT_TRUE(AnswerBoxesUntil(program, [&] { return ListCount(list) == 3; }, 15000))
      << "the Library lists " << ListCount(list) << " items; boxes: " << program.answeredBoxes;
  SaveScreenshot("library-folder");

  // All three selected, Insert in the list.
  RECT r;
  GetClientRect(list, &r);
  ClickAt(list, {20, 8});
  SendMessageA(list, LB_SETSEL, TRUE, -1);
  TypeKey(VK_INSERT);
  AnswerBoxesUntilIdle(program, main, 20000);

  // Save And Update Session, then the file read back here.
  BringToFront(main);
  PostMessageA(main, WM_COMMAND, IDM_SESSION_SAVE, 0);
  // The program writes a new file and puts it in the old one's place, which
  // fails while another process holds the old one open: the wait looks at
  // the file's size and time only, and the file is read once it has changed.
  const FileStamp before = StampOf(song);
  ASSERT_TRUE(AnswerBoxesUntil(program, [&] { return StampOf(song) != before; }, 20000))
      << "the session was not saved; boxes: " << program.answeredBoxes;
  ASSERT_NE(ReadWholeFile(song), saved) << "the session was not saved; boxes: " << program.answeredBoxes;
  AnswerBoxesUntilIdle(program, main, 20000);   // the save's notice answered

  // View > File: the three files, with the end line.
  PostMessageA(main, WM_COMMAND, IDM_VIEW_FILE, 0);
  HWND fileView = nullptr;
  ASSERT_TRUE(AnswerBoxesUntil(program, [&] {
    return (fileView = WaitForProgramWindow(program, "KELVARION_FILEVIEW", nullptr, 0)) && IsWindowVisible(fileView);
  }, 15000)) << "no File view";
  EXPECT_EQ(ListCount(ChildList(fileView)), 4);
  SaveScreenshot("file-view");
  // Its close button (the title bar's right end) hides it and gives the views back.
  GetClientRect(fileView, &r);
  ClickAt(fileView, {r.right - SkinMetrics.closeWidth / 2, SkinMetrics.viewTitleHeight / 2});
  EXPECT_TRUE(AnswerBoxesUntil(program, [&] { return !IsWindowVisible(fileView); }, 10000));
  EXPECT_TRUE(AnswerBoxesUntil(program, [&] { return IsWindowEnabled(mt) != FALSE; }, 10000));

  PostMessageA(main, WM_CLOSE, 0, 0);
  AnswerBoxesUntil(program, [&] { return !program.Running(); }, 60000, 'N');
  EXPECT_EQ(program.WaitForExit(10000), 0) << program.answeredBoxes;

  // The saved session: one entry of each file, from the HotTrack (track 1) down, at the cursor (0).
  ResetSessionTables();
  ASSERT_EQ(OpenSessionFile(song.c_str(), 0), 0);
  for (int t = 0; t < 3; t++) {
    SCOPED_TRACE(t);
    ASSERT_EQ(EdlTables.mtCount[t], 1);
    const MtEntry& e = EdlTables.mt[t][0];
    EXPECT_EQ(e.start, 0u);
    EXPECT_EQ(e.end, 44100u + 22050u * t);
    const RegionRecord& region = EdlTables.regions[e.region];
    EXPECT_EQ(std::string(region.name), "take" + std::to_string(t));
    EXPECT_EQ(std::string(EdlTables.soundFiles[region.soundFile].path), lib + "take" + std::to_string(t) + ".wav");
  }
  EXPECT_EQ(EdlTables.mtCount[3], 0);
  CloseSoundFileHandles();
}
