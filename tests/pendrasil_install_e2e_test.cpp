// Pendrasil end to end: the real program installs the built disk set from
// drive A: (a symlink in the prefix's dosdevices that the test switches between
// the disk folders when the program asks), driven through its own windows.
// Runs in a Wine prefix of its own: it changes drive A:, the Windows folder,
// the system folder and the Start Menu.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/pendrasil_e2e_driver.h"
#include "tests/support/test_paths.h"

namespace {

using namespace pendrasil_e2e;

// A file the install must leave, with the disk its source is on and the file
// it must equal byte for byte ("" for the plug-in list, which the install
// changes).
struct Expected {
  std::string destination, original;
  int disk;
};

struct Install {
  Paths paths;
  std::string setupFolder = "A:\\";         // A: (switched between the disks) or a folder
  std::string program = "C:\\Ostrevan\\";
  std::string mustExistFolder;               // typed after the default is refused as missing
  // Typed in the group dialog first: refused, the dialog stays.
  std::string refusedGroup = "Ostrevan)][DeleteGroup(Accessories";
  std::string windows, system;
  std::vector<Expected> expected;  // in install order
};

Install MakeInstall(const std::string& program = "C:\\Ostrevan\\") {
  Install in;
  in.program = program;
  in.paths = FindPaths();
  in.windows = WithSlash(ShellFolder(CSIDL_WINDOWS));
  in.system = WithSlash(ShellFolder(CSIDL_SYSTEM));
  // Every file of the program folder, as the build's manifest lists it, each
  // against the laid-out folder; the disk a file is on comes from the script.
  const std::string build = in.paths.bin.substr(0, in.paths.bin.find_last_of('\\'));
  std::vector<std::string> inFolder;
  const std::string manifest = ReadWholeFile(build + "\\program-files.txt");
  for (std::size_t at = 0, end; (end = manifest.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string path = manifest.substr(at, manifest.find('\t', at) - at);
    for (char& c : path)
      if (c == '/') c = '\\';
    inFolder.push_back(path);
  }
  const std::string script = ReadWholeFile(in.paths.disk1 + "\\SETUP.INI");
  const std::vector<std::string> sources = SectionLines(script, "SOURCE_FILES");
  const std::vector<std::string> destinations = SectionLines(script, "DESTINATION_FILES");
  for (std::size_t i = 0; i < sources.size() && i < destinations.size(); ++i) {
    const std::string& dest = destinations[i];
    const bool ofFolder = std::find(inFolder.begin(), inFolder.end(), dest) != inFolder.end();
    in.expected.push_back({in.program + dest, ofFolder ? build + "\\program\\" + dest : "", sources[i][0] - '0'});
  }
  for (const std::string& path : inFolder) {
    const bool onDisk = std::find(destinations.begin(), destinations.end(), path) != destinations.end();
    EXPECT_TRUE(onDisk) << path << " of the program folder is not on the disks";
  }
  EXPECT_GE(inFolder.size(), 4u) << "the manifest lists too few files";
  in.expected.push_back({in.windows + "OSTREVAN.TXT", in.paths.disk1 + "\\OSTREVAN.TXT", 1});
  in.expected.push_back({in.system + "OSTRVNSY.TXT", in.paths.disks + "\\plain\\OSTRVNSY.TXT", 2});
  return in;
}


// The files the install copies as they are (not the plug-in list it updates).
void DeleteCopiedFiles(const Install& in) {
  for (const Expected& e : in.expected)
    if (!e.original.empty()) DeleteFileA(e.destination.c_str());
}

void ExpectSameBytes(const Install& in) {
  for (const Expected& e : in.expected) {
    if (e.original.empty()) continue;
    SCOPED_TRACE(e.destination);
    std::string want = ReadWholeFile(e.original);
    ASSERT_FALSE(want.empty()) << e.original;
    EXPECT_TRUE(ReadWholeFile(e.destination) == want) << "not the same bytes as " << e.original;
  }
}

bool Complete(const std::string& destination, const std::string& original) {
  return SizeOf(destination) == SizeOf(original) && SizeOf(original) > 0;
}

struct Prompt {
  int disk;                               // the disk the program asks for
  std::vector<std::string> doneBefore;    // destinations complete when it asks
  std::vector<std::string> expectedSize;  // their originals ("": it exists)
  std::string appearsAfter;               // a destination that shows once it goes on
};

// The disk prompts of an install from drive A:: one each time the next file
// is on the other disk, once the files before it are complete.
std::vector<Prompt> PromptsOf(const std::vector<Expected>& files) {
  std::vector<Prompt> prompts;
  Prompt next{1, {}, {}, ""};
  for (const Expected& f : files) {
    if (f.disk != next.disk) {
      next.disk = f.disk;
      next.appearsAfter = f.destination;
      prompts.push_back(next);
      next.doneBefore.clear();
      next.expectedSize.clear();
    }
    next.doneBefore.push_back(f.destination);
    next.expectedSize.push_back(f.original);
  }
  return prompts;
}

// Runs Pendrasil from its setup folder through every dialog (and, from A:,
// every disk prompt); screenshots on request.
void RunInstall(Install& in, bool screenshots) {
  const bool floppy = in.setupFolder == "A:\\";
  if (floppy) InsertDisk(in.paths, 1);
  if (::testing::Test::HasFatalFailure()) return;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string line = in.setupFolder + "Pendrasil.exe";
  ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, in.setupFolder.c_str(), &si, &pi));
  struct Closer {
    PROCESS_INFORMATION& pi;
    ~Closer() {
      if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
  } closer{pi};

  HWND welcome = WaitForWindow(pi.hProcess, pi.dwProcessId, "PENDRASILMSG", 530);
  ASSERT_TRUE(welcome) << "no welcome dialog";
  EXPECT_EQ(Caption(welcome), "Setup Utility - 2.8");
  ASSERT_TRUE(FindProgramWindow(pi.dwProcessId, "PENDRASILMAIN", 0)) << "no full-screen background";
  if (screenshots) Screenshot(in.paths, "pendrasil_welcome.png");
  Click(welcome, 530);

  HWND path = WaitForWindow(pi.hProcess, pi.dwProcessId, "PENDRASILMSG", 550);
  ASSERT_TRUE(path) << "no path dialog";
  if (!in.mustExistFolder.empty()) {
    // The default folder must exist and does not: the message, and the
    // dialog stays for another path.
    Click(path, 504);
    HWND box = WaitForWindow(pi.hProcess, pi.dwProcessId, "PENDRASILMSGBOX", 0);
    ASSERT_TRUE(box) << "a missing folder that must exist was taken";
    PostMessageA(box, WM_KEYDOWN, VK_SPACE, 1);
    for (DWORD s = GetTickCount(); IsWindow(box) && GetTickCount() - s < WaitLimitMs;) Sleep(20);
    ASSERT_TRUE(IsWindow(path)) << "the path dialog closed";
    SetText(GetDlgItem(path, 550), in.mustExistFolder.c_str());
  } else {
    EXPECT_EQ(WindowText(GetDlgItem(path, 550)), "C:\\Ostrevan");
  }
  Click(path, 504);

  // Disk 1 ends after the program files of the first disk; the Windows file is
  // on disk 1 again and the system file on disk 2.
  std::vector<Prompt> prompts;
  if (floppy) {
    prompts = PromptsOf(in.expected);
    ASSERT_EQ(prompts.size(), 3u) << "the disk set asks for disks 2, 1 and 2";
  }
  for (std::size_t k = 0; k < prompts.size(); ++k) {
    const Prompt& pr = prompts[k];
    SCOPED_TRACE("disk prompt " + std::to_string(k + 1));
    const DWORD start = GetTickCount();
    HWND popup = nullptr;
    bool asked = false;
    while (!asked && GetTickCount() - start < WaitLimitMs) {
      ASSERT_NE(WaitForSingleObject(pi.hProcess, 0), WAIT_OBJECT_0) << "Pendrasil ended before the disk prompt";
      ASSERT_FALSE(FindProgramWindow(pi.dwProcessId, "PENDRASILMSGBOX", 0)) << "Pendrasil showed a message";
      popup = FindProgramWindow(pi.dwProcessId, "PENDRASILMSG", 0);
      bool done = popup && Caption(popup) == "Standby...";
      for (std::size_t i = 0; done && i < pr.doneBefore.size(); ++i)
        done = pr.expectedSize[i].empty() ? Exists(pr.doneBefore[i]) : Complete(pr.doneBefore[i], pr.expectedSize[i]);
      asked = done && Answers(popup);
      if (!asked) Sleep(20);
    }
    ASSERT_TRUE(asked) << "the program did not ask for disk " << pr.disk;
    EXPECT_FALSE(Exists(pr.appearsAfter)) << "copied before the disk was changed";
    if (screenshots && k == 0) Screenshot(in.paths, "pendrasil_progress.png");
    InsertDisk(in.paths, pr.disk);
    if (::testing::Test::HasFatalFailure()) return;
    // Any key goes on; a key that came while the prompt was still dropping
    // older keys is lost, so it is sent again until the copy goes on.
    const DWORD keyStart = GetTickCount();
    while (!Exists(pr.appearsAfter) && GetTickCount() - keyStart < WaitLimitMs) {
      if (HWND now = FindProgramWindow(pi.dwProcessId, "PENDRASILMSG", 0)) PostMessageA(now, WM_KEYDOWN, VK_SHIFT, 1);
      if (WaitForSingleObject(pi.hProcess, 500) == WAIT_OBJECT_0) break;
    }
    ASSERT_TRUE(Exists(pr.appearsAfter)) << "the install did not go on after disk " << pr.disk;
  }

  HWND group = WaitForWindow(pi.hProcess, pi.dwProcessId, "PENDRASILMSG", 560);
  ASSERT_TRUE(group) << "no group dialog";
  EXPECT_EQ(WindowText(GetDlgItem(group, 560)), "Ostrevan");
  // A name that would change the Program Manager command is refused and the
  // dialog stays for another try.
  SetText(GetDlgItem(group, 560), in.refusedGroup.c_str());
  Click(group, 510);
  HWND box = WaitForWindow(pi.hProcess, pi.dwProcessId, "PENDRASILMSGBOX", 0);
  ASSERT_TRUE(box) << "the bad group name was not refused";
  if (screenshots) Screenshot(in.paths, "pendrasil_message.png");
  PostMessageA(box, WM_KEYDOWN, VK_SPACE, 1);
  for (DWORD s = GetTickCount(); IsWindow(box) && GetTickCount() - s < WaitLimitMs;) Sleep(20);
  ASSERT_FALSE(IsWindow(box));
  ASSERT_TRUE(IsWindow(group)) << "the group dialog closed on a refused name";
  SetText(GetDlgItem(group, 560), "Ostrevan");
  Click(group, 510);

  HWND complete = WaitForWindow(pi.hProcess, pi.dwProcessId, "PENDRASILMSG", 520);
  ASSERT_TRUE(complete) << "no completion dialog (a message box: "
                        << (FindProgramWindow(pi.dwProcessId, "PENDRASILMSGBOX", 0) != nullptr) << ")";
  Click(complete, 520);
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, WaitLimitMs), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 0u);
}

TEST(PendrasilInstall, InstallsTheDiskSetFromDriveA) {
  Install in = MakeInstall();
  ASSERT_FALSE(in.paths.dosdevices.empty()) << "WINEPREFIX is not set";
  ASSERT_TRUE(Exists(in.paths.disk1 + "\\SETUP.INI")) << "the disk set was not built";
  // A clean prefix: nothing of an earlier run.
  RemoveTree("C:\\Ostrevan");
  DeleteCopiedFiles(in);
  for (int csidl : {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS}) RemoveTree(WithSlash(ShellFolder(csidl)) + "Ostrevan");

  RunInstall(in, true);
  if (HasFatalFailure()) return;

  ExpectSameBytes(in);
  EXPECT_TRUE(Exists(in.program + "Configuration\\KelvarionData.dat")) << "a file of a sub-folder was left out";
  for (const char* sub : {"Native_PlugIns", "VST_PlugIns", "Configuration"})
    EXPECT_TRUE(Exists(in.program + sub)) << sub;
  // The list file gets the update line it lacked, once; the one it held in
  // another letter case is not added again.
  const std::string list = in.program + "Native_PlugIns\\KelvarionFX_Native.ini";
  const std::string afterFirst = ReadWholeFile(list);
  EXPECT_EQ(afterFirst, ReadWholeFile(in.paths.disk1 + "\\KELVFXNA.INI") +
                            "; One DLL file name a line, relative to this folder\r\n");
  EXPECT_FALSE(FindLink("Ostrevan", "Ostrevan").empty()) << "no Start Menu item Ostrevan";
  EXPECT_FALSE(FindLink("Ostrevan", "Ostrevan Help").empty()) << "no Start Menu item Ostrevan Help";

  // A second install over the first: the list file is only copied when it is
  // missing ('>'), so the user's own line stays, and no line is added twice.
  // (The other files go first, so that each disk prompt shows by what it copied.)
  const std::string userList = afterFirst + "UserPlugIn.dll\r\n";
  WriteWholeFile(list, userList);
  DeleteCopiedFiles(in);
  RunInstall(in, false);
  if (HasFatalFailure()) return;
  EXPECT_EQ(ReadWholeFile(list), userList);
  ExpectSameBytes(in);
}

}  // namespace

namespace {

using namespace pendrasil_e2e;

struct StaticText {
  std::string text;
};

BOOL CALLBACK CollectStaticText(HWND w, LPARAM l) {
  char cls[32] = {};
  GetClassNameA(w, cls, sizeof cls);
  if (lstrcmpiA(cls, "Static") == 0) reinterpret_cast<StaticText*>(l)->text += WindowText(w);
  return TRUE;
}

// A script the program must refuse: start-up stops at its system message and
// nothing is installed or changed. The script stands with the whole disk set,
// so that only its damage stops it. Destinations that would leave their folder
// (the Windows folder's win.ini overwritten by the help file, as a damaged disk
// set did) are refused so.
TEST(PendrasilInstall, RefusesABrokenScriptAtStartUp) {
  const Paths paths = FindPaths();
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "pendrasil_bad_script";
  CopyDisksInto(paths, folder);
  if (HasFatalFailure()) return;
  const std::string winIni = WithSlash(ShellFolder(CSIDL_WINDOWS)) + "win.ini";
  const std::string winIniBefore = ReadWholeFile(winIni);
  RemoveTree("C:\\Ostrevan");
  const std::string good = ReadWholeFile(paths.disk1 + "\\SETUP.INI");
  std::string rle = ReadWholeFile(paths.disk1 + "\\BACK.BMP");
  ASSERT_GT(rle.size(), 34u);
  rle[30] = 1;  // run-length compressed
  WriteWholeFile(folder + "\\RLE.BMP", rle);
  auto replaceLine = [&good](const std::string& from, const std::string& to) {
    std::string s = good;
    std::size_t at = s.find(from);
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  struct Case {
    const char* label;
    std::string script;
  } cases[] = {
      {"a line longer than 259 characters", replaceLine("Native_PlugIns\r\n", std::string(260, 'n') + "\r\n")},
      {"a group name longer than 127 characters", replaceLine("[GROUP_NAME]\r\nOstrevan", "[GROUP_NAME]\r\n" + std::string(128, 'g'))},
      {"a compressed background bitmap", replaceLine("BACK.BMP", "RLE.BMP")},
      {"a destination that climbs out of the program folder",
       replaceLine("\r\nOstrevan.chm\r\n", "\r\n..\\..\\..\\windows\\win.ini\r\n")},
      {"a destination that climbs out by slashes", replaceLine("\r\nOstrevan.chm\r\n", "\r\nHelp/../../win.ini\r\n")},
      {"an absolute destination", replaceLine("\r\nOstrevan.chm\r\n", "\r\nC:\\windows\\win.ini\r\n")},
      {"a destination from the drive's root", replaceLine("\r\nOstrevan.chm\r\n", "\r\n\\windows\\win.ini\r\n")},
      {"a destination on a drive", replaceLine("\r\nOstrevan.chm\r\n", "\r\nC:win.ini\r\n")},
      {"a Windows folder file that climbs out of it", replaceLine("1 OSTREVAN.TXT\r\n", "1 ..\\OSTREVAN.TXT\r\n")},
      {"a sub-folder outside the program folder",
       replaceLine("[SUB_DIRECTORIES]\r\n", "[SUB_DIRECTORIES]\r\n..\\Elsewhere\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NE(c.script, good);
    WriteWholeFile(folder + "\\SETUP.INI", c.script);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string line = folder + "\\Pendrasil.exe";
    ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi));
    HWND box = WaitForWindow(pi.hProcess, pi.dwProcessId, "#32770", 0);
    ASSERT_TRUE(box) << "no start-up message";
    StaticText text;
    EnumChildWindows(box, CollectStaticText, reinterpret_cast<LPARAM>(&text));
    EXPECT_EQ(text.text, "Initialization Error... Application Can Not Run!");
    EXPECT_FALSE(FindProgramWindow(pi.dwProcessId, "PENDRASILMSG", 0)) << "a dialog opened";
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, WaitLimitMs), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 4u);
    if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_FALSE(Exists("C:\\Ostrevan")) << "something was installed";
    EXPECT_FALSE(Exists("C:\\Elsewhere"));
    EXPECT_TRUE(ReadWholeFile(winIni) == winIniBefore) << "win.ini was changed";
  }
}

}  // namespace

namespace {

using namespace pendrasil_e2e;

// The disks copied into one folder of the hard disk: no disk prompt, one
// measurement over every file; the script's folder must exist, and the typed
// one is taken once the missing default is refused.
TEST(PendrasilInstall, InstallsFromOneFolderOfTheHardDisk) {
  Install in = MakeInstall("C:\\OstrevanHD\\");
  in.setupFolder = "C:\\PendrasilDisks\\";
  in.mustExistFolder = "C:\\OstrevanHD";
  // A comma would pass the rest of the name as a further argument.
  in.refusedGroup = "Ostrevan, Mix";
  RemoveTree("C:\\OstrevanHD");
  RemoveTree("C:\\NoSuchFolder");
  DeleteCopiedFiles(in);
  CopyDisksInto(in.paths, "C:\\PendrasilDisks");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(CreateDirectoryA("C:\\OstrevanHD", nullptr));
  const std::string script = ReadWholeFile(in.setupFolder + "SETUP.INI");
  WriteWholeFile(in.setupFolder + "SETUP.INI", ReplacedInScript(script, "[PROGRAM_DIRECTORY]\r\n0,C:\\Ostrevan\r\n",
                                                                "[PROGRAM_DIRECTORY]\r\n1,C:\\NoSuchFolder\r\n"));

  RunInstall(in, false);
  if (HasFatalFailure()) return;
  ExpectSameBytes(in);
  EXPECT_FALSE(Exists("C:\\NoSuchFolder")) << "a folder that must exist was created";
}

}  // namespace
