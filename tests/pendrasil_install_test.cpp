// The setup's install pieces without its windows: LZ copies of the built disk
// set, the FX list update on real files, and the Program Manager commands
// against DDE servers of the test's own.
#include <gtest/gtest.h>

#include <windows.h>
#include <ddeml.h>
#include <shlobj.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "setup/file_copy.h"
#include "setup/fx_list_update.h"
#include "setup/progman_dde.h"
#include "setup/setup_install.h"

#include "tests/pendrasil_e2e_driver.h"
#include "tests/support/test_paths.h"

namespace {

using pendrasil_e2e::Exists;

std::string DisksFolder() { return TestBinFolder() + "..\\disks\\"; }

// A file of the disk set on whichever disk holds it.
std::string OnTheDisks(const char* name) {
  for (const char* disk : {"disk1\\", "disk2\\"}) {
    std::string path = DisksFolder() + disk + name;
    if (Exists(path)) return path;
  }
  return DisksFolder() + "disk1\\" + name;
}

// A new empty folder at the top of drive C: (of the run's own Wine prefix),
// removed with all it holds when the test ends. The installer opens its files
// through calls that take a path of limited length: scratch files here have
// short paths whatever folder the build lies in, and the tests of the limit
// build their long paths on purpose.
struct ShortScratch {
  std::string folder;  // with a trailing backslash
  explicit ShortScratch(const char* name) {
    static int counter = 0;
    CreateDirectoryA("C:\\pdscratch", nullptr);
    folder = "C:\\pdscratch\\" + std::string(name) + "-" + std::to_string(counter++);
    pendrasil_e2e::RemoveTree(folder);
    EXPECT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    folder += "\\";
  }
  ~ShortScratch() { pendrasil_e2e::RemoveTree(folder.substr(0, folder.size() - 1)); }
  ShortScratch(const ShortScratch&) = delete;
  ShortScratch& operator=(const ShortScratch&) = delete;
  // A copy of a file (of the disk set) in this folder under the name given.
  std::string Copy(const std::string& from, const char* name) const {
    const std::string to = folder + name;
    EXPECT_TRUE(CopyFileTo(from, to)) << from;
    return to;
  }
};

TEST(PendrasilCopy, ExpandsCompressedAndPlainFilesAndCountsBlocks) {
  const std::string disks = DisksFolder();
  const ShortScratch scratch("copy");
  const std::string& out = scratch.folder;
  int steps = 0;
  CopyBlockCounter counter;
  counter.step = [&steps] { ++steps; };

  // Compressed on disk 2, plain original beside the disks.
  const std::string system = scratch.Copy(disks + "disk2\\OSTRVNSY.TXT", "OSTRVNSY.TXT");
  ASSERT_EQ(CopyOneFile(system.c_str(), (out + "sys.txt").c_str(), counter), CopyResult::Done);
  EXPECT_EQ(ReadWholeFile(out + "sys.txt"), ReadWholeFile(disks + "plain\\OSTRVNSY.TXT"));
  std::uint32_t size = 0;
  EXPECT_EQ(ExpandedFileSize(system.c_str(), size), CopyResult::Done);
  EXPECT_EQ(size, ReadWholeFile(disks + "plain\\OSTRVNSY.TXT").size());
  const std::string windows = scratch.Copy(disks + "disk1\\OSTREVAN.TXT", "OSTREVAN.TXT");
  ASSERT_EQ(CopyOneFile(windows.c_str(), (out + "win.txt").c_str(), counter), CopyResult::Done);
  EXPECT_EQ(ReadWholeFile(out + "win.txt"), ReadWholeFile(disks + "disk1\\OSTREVAN.TXT"));
  // Plain files shorter than the compressed signature, even when they start
  // like it, are copied as they are.
  for (const char* plain : {"SZ", "SZDD\x88\xF0\x27"}) {
    SCOPED_TRACE(plain);
    ASSERT_TRUE(WriteWholeFile(out + "short.txt", plain));
    ASSERT_EQ(CopyOneFile((out + "short.txt").c_str(), (out + "short.out").c_str(), counter), CopyResult::Done);
    EXPECT_EQ(ReadWholeFile(out + "short.out"), plain);
  }

  // The count runs across files: a large file counts its full blocks, the
  // rest carries on into the next file. Skip mode reads and counts too.
  const std::string big = out + "big.bin";
  WriteWholeFile(big, std::string(3 * SetupCopyBlockBytes + 100, 'x'));
  counter.bytes = 0;
  steps = 0;
  ASSERT_EQ(CopyOneFile(big.c_str(), nullptr, counter), CopyResult::Done);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(counter.bytes, 100u);
  WriteWholeFile(out + "rest.bin", std::string(SetupCopyBlockBytes - 100, 'y'));
  ASSERT_EQ(CopyOneFile((out + "rest.bin").c_str(), (out + "rest.out").c_str(), counter), CopyResult::Done);
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(counter.bytes, 0u);
}

UINT WriteShort(HFILE file, const char* data, UINT count) { return _lwrite(file, data, count > 10 ? count - 10 : 0); }

TEST(PendrasilCopy, FailuresAreReportedAndLeaveNoCutFile) {
  const ShortScratch scratch("copy_fail");
  const std::string& out = scratch.folder;
  CopyBlockCounter counter;
  EXPECT_EQ(CopyOneFile((out + "NO_SUCH.FIL").c_str(), (out + "x").c_str(), counter), CopyResult::SourceMissing);
  const std::string windows = scratch.Copy(DisksFolder() + "disk1\\OSTREVAN.TXT", "OSTREVAN.TXT");
  EXPECT_EQ(CopyOneFile(windows.c_str(), (out + "no\\such\\folder\\x").c_str(), counter),
            CopyResult::DestinationFailed);
  // A disk that fills up: the copy fails and the cut-off file goes.
  const std::string dest = out + "short.exe";
  const std::string program = scratch.Copy(OnTheDisks("OSTREVAN.EX_"), "OSTREVAN.EX_");
  g_setupWriteBlock = WriteShort;
  CopyResult r = CopyOneFile(program.c_str(), dest.c_str(), counter);
  g_setupWriteBlock = [](HFILE f, const char* d, UINT n) { return _lwrite(f, d, n); };
  EXPECT_EQ(r, CopyResult::WriteFailed);
  EXPECT_FALSE(Exists(dest));
}

// A damaged compressed file on a disk is not installed cut short (the
// expansion only reads short when its data runs out): the copy fails and
// leaves no file; a file that is only skipped is still counted.
TEST(PendrasilCopy, ADamagedCompressedFileIsRefused) {
  const std::string good = ReadWholeFile(OnTheDisks("OSTREVAN.EX_"));
  ASSERT_GT(good.size(), 3u * SetupCopyBlockBytes);
  ASSERT_EQ(good.compare(0, 4, "SZDD"), 0);
  const ShortScratch scratch("copy_damaged");
  const std::string& out = scratch.folder;
  std::string otherMethod = good;
  otherMethod[8] = 'B';
  struct Case {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"cut at half its length", good.substr(0, good.size() / 2)},
      {"cut by one byte", good.substr(0, good.size() - 1)},
      {"cut inside its header", good.substr(0, 10)},
      {"another compression method", otherMethod},
      {"bytes after its data", good + std::string(100, '\x55')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string source = out + "DAMAGED.EX_", dest = out + "damaged.exe";
    ASSERT_TRUE(WriteWholeFile(source, c.bytes));
    CopyBlockCounter counter;
    EXPECT_EQ(CopyOneFile(source.c_str(), dest.c_str(), counter), CopyResult::Damaged);
    EXPECT_FALSE(Exists(dest)) << "a damaged file was installed";
    EXPECT_EQ(CopyOneFile(source.c_str(), nullptr, counter), CopyResult::Done) << "skip mode only counts";
  }
  // The whole file still goes, under its own name and under its plain name
  // (the expansion then opens the name ending in '_').
  const std::string whole = out + "WHOLE.EX_";
  ASSERT_TRUE(WriteWholeFile(whole, good));
  CopyBlockCounter counter;
  EXPECT_EQ(CopyOneFile(whole.c_str(), (out + "a.exe").c_str(), counter), CopyResult::Done);
  EXPECT_EQ(CopyOneFile((out + "WHOLE.EXE").c_str(), (out + "b.exe").c_str(), counter), CopyResult::Done);
  EXPECT_EQ(ReadWholeFile(out + "a.exe"), ReadWholeFile(TestBinFolder() + "..\\program\\Ostrevan.exe"));
  EXPECT_EQ(ReadWholeFile(out + "b.exe"), ReadWholeFile(out + "a.exe"));
}

// The expansion opens its source through a call that keeps the full path in
// 128 characters with the terminator, and the ANSI create takes 260: a longer
// path is refused by its length (the installer says so), not reported as a
// missing file. Paths just within either limit still go.
TEST(PendrasilCopy, APathBeyondThePlatformLimitIsRefusedByItsLength) {
  const ShortScratch scratch("limit");
  const std::string program = scratch.Copy(OnTheDisks("OSTREVAN.EX_"), "OSTREVAN.EX_");
  // A file whose full path is `length` characters, in the scratch folder.
  auto pathOf = [&scratch](std::size_t length, const char* end) {
    const std::size_t fixed = scratch.folder.size() + std::string(end).size();
    EXPECT_LT(fixed, length);
    return scratch.folder + std::string(length - fixed, 'n') + end;
  };
  const std::string longest = pathOf(SetupMaxSourcePathLength, ".EX_");
  const std::string tooLong = pathOf(SetupMaxSourcePathLength + 1, ".EX_");
  for (const std::string& source : {longest, tooLong}) ASSERT_TRUE(CopyFileTo(program, source)) << source;
  ASSERT_EQ(FullPathLength(tooLong.c_str()), 128u);

  CopyBlockCounter counter;
  std::uint32_t size = 0;
  EXPECT_EQ(ExpandedFileSize(longest.c_str(), size), CopyResult::Done);
  EXPECT_EQ(size, ReadWholeFile(TestBinFolder() + "..\\program\\Ostrevan.exe").size());
  EXPECT_EQ(CopyOneFile(longest.c_str(), (scratch.folder + "a.exe").c_str(), counter), CopyResult::Done);
  EXPECT_EQ(ExpandedFileSize(tooLong.c_str(), size), CopyResult::SourceTooLong);
  EXPECT_EQ(CopyOneFile(tooLong.c_str(), (scratch.folder + "b.exe").c_str(), counter), CopyResult::SourceTooLong);
  EXPECT_EQ(CopyOneFile(tooLong.c_str(), nullptr, counter), CopyResult::SourceTooLong) << "skip mode";
  // The full path counts, not the text: steps that it resolves do not.
  const std::string viaStep = scratch.folder + "x\\..\\" + longest.substr(scratch.folder.size());
  ASSERT_GT(viaStep.size(), SetupMaxSourcePathLength);
  EXPECT_EQ(CopyOneFile(viaStep.c_str(), nullptr, counter), CopyResult::Done);

  const std::string longestOut = pathOf(SetupMaxDestinationPathLength, ".exe");
  const std::string tooLongOut = pathOf(SetupMaxDestinationPathLength + 1, ".exe");
  EXPECT_EQ(CopyOneFile(program.c_str(), longestOut.c_str(), counter), CopyResult::Done);
  EXPECT_EQ(FileByteCount(longestOut), FileByteCount(scratch.folder + "a.exe"));
  EXPECT_EQ(CopyOneFile(program.c_str(), tooLongOut.c_str(), counter), CopyResult::DestinationTooLong);
  EXPECT_FALSE(Exists(tooLongOut));
}

// Only a full program folder is taken: a relative one would be made on the
// disk in the drive.
TEST(PendrasilFolder, OnlyAFullProgramFolderIsTaken) {
  struct Case {
    const char* typed;
    const char* full;   // nullptr: refused
  } cases[] = {
      {"C:\\Ostrevan", "C:\\Ostrevan"},
      {"c:/Ostrevan/Audio", "c:\\Ostrevan\\Audio"},
      {"C:\\Ostrevan\\..\\Mix\\.", "C:\\Mix"},
      {"\\\\server\\share\\Ostrevan", "\\\\server\\share\\Ostrevan"},
      {"Ostrevan", nullptr},
      {"C:Ostrevan", nullptr},
      {"\\Ostrevan", nullptr},
      {"..\\Ostrevan", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string full;
    EXPECT_EQ(MakeFullFolderPath(c.typed, full), c.full != nullptr);
    EXPECT_EQ(full, c.full ? c.full : "");
  }
}

TEST(PendrasilFxList, AddsMissingLinesOnce) {
  struct Case {
    const char* label;
    std::string data;
    std::vector<std::string> lines;
    std::string appended;
  } cases[] = {
      {"empty file", "", {"A.dll", "B.dll"}, "A.dll\r\nB.dll\r\n"},
      {"present in another case", "; list\r\na.DLL\r\n", {"A.dll", "C.dll"}, "C.dll\r\n"},
      {"every line present", "A.dll\r\nB.dll\r\n", {"a.dll", "b.dll"}, ""},
      {"last line without CR LF", "A.dll", {"B.dll"}, "\r\nB.dll\r\n"},
      {"last line without CR LF, nothing to add", "A.dll", {"A.dll"}, ""},
      {"an update line twice", "", {"A.dll", "a.dll"}, "A.dll\r\n"},
      {"a longer line is another line", "A.dll.old\r\nXA.dll\r\n", {"A.dll"}, "A.dll\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(FxListLinesToAppend(c.data, c.lines), c.appended);
  }
}

TEST(PendrasilFxList, UpdatesTheFirstListFileInPlace) {
  const ShortScratch scratch("fx");
  const std::string& folder = scratch.folder;
  CreateDirectoryA((folder + "Native_PlugIns").c_str(), nullptr);
  const std::string native = folder + "Native_PlugIns\\KelvarionFX_Native.ini";
  const std::string first = folder + "VantuFX.ini";
  DeleteFileA(first.c_str());
  std::string path;
  DeleteFileA(native.c_str());
  DeleteFileA((folder + "Native_PlugIns\\QEL_FX_Native.ini").c_str());
  EXPECT_EQ(UpdateFxIniFile(folder, {"A.dll"}, path), FxListResult::NoListFile);
  EXPECT_EQ(UpdateFxIniFile(folder, {}, path), FxListResult::Done) << "nothing to add needs no file";

  // A list longer than any read buffer: a line near its end is found, the
  // new line goes after the last byte, and nothing before it changes. (The
  // program loads only the start of such a list; moving the user's lines to
  // make room would rewrite them, so the line is added at the end all the same.)
  std::string big;
  for (int i = 0; big.size() < 70000; ++i) big += "PlugIn" + std::to_string(i) + ".dll\r\n";
  big += "Late.dll\r\n";
  WriteWholeFile(native, big);
  ASSERT_EQ(UpdateFxIniFile(folder, {"late.dll", "New.dll"}, path), FxListResult::Done);
  EXPECT_EQ(path, native);
  EXPECT_EQ(ReadWholeFile(native), big + "New.dll\r\n");

  // Every line there: the file is not written at all.
  WIN32_FILE_ATTRIBUTE_DATA before{}, after{};
  FILETIME old{0x10000000, 0x01D00000};
  HANDLE h = CreateFileA(native.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  SetFileTime(h, nullptr, nullptr, &old);
  CloseHandle(h);
  GetFileAttributesExA(native.c_str(), GetFileExInfoStandard, &before);
  ASSERT_EQ(UpdateFxIniFile(folder, {"NEW.DLL", "PlugIn3.dll"}, path), FxListResult::Done);
  GetFileAttributesExA(native.c_str(), GetFileExInfoStandard, &after);
  EXPECT_EQ(CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime), 0);
  EXPECT_EQ(ReadWholeFile(native), big + "New.dll\r\n");

  // An earlier name in the list wins.
  WriteWholeFile(first, "");
  ASSERT_EQ(UpdateFxIniFile(folder, {"A.dll"}, path), FxListResult::Done);
  EXPECT_EQ(path, first);
  EXPECT_EQ(ReadWholeFile(first), "A.dll\r\n");
  DeleteFileA(first.c_str());
}

// The Start Menu folder of a group the platform's Program Manager made: its
// exact name as found in the folder, or "" when there is none.
std::string StartMenuGroup(const std::string& group) {
  for (int csidl : {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS}) {
    char folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, 0, folder))) continue;
    WIN32_FIND_DATAA f;
    HANDLE h = FindFirstFileA((std::string(folder) + "\\*").c_str(), &f);
    if (h == INVALID_HANDLE_VALUE) continue;
    std::string found;
    do {
      if ((f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && lstrcmpiA(f.cFileName, group.c_str()) == 0)
        found = f.cFileName;
    } while (found.empty() && FindNextFileA(h, &f));
    FindClose(h);
    if (!found.empty()) return found;
  }
  return std::string();
}

void RemoveStartMenuGroup(const std::string& group) {
  for (int csidl : {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS}) {
    char folder[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, 0, folder)))
      RemoveDirectoryA((std::string(folder) + "\\" + group).c_str());
  }
}

// The platform's Program Manager serves once the desktop has started it.
bool WaitForProgman() {
  DWORD instance = 0;
  if (DdeInitializeA(&instance, nullptr, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) return false;
  HSZ name = DdeCreateStringHandleA(instance, "PROGMAN", CP_WINANSI);
  HCONV conversation = nullptr;
  for (DWORD start = GetTickCount(); !conversation && GetTickCount() - start < 60000;) {
    conversation = DdeConnect(instance, name, name, nullptr);
    if (!conversation) Sleep(100);
  }
  if (conversation) DdeDisconnect(conversation);
  DdeFreeStringHandle(instance, name);
  DdeUninitialize(instance);
  return conversation != nullptr;
}

// Every name that is accepted makes, through the platform's Program Manager,
// the group of exactly that name; a name that would change the command is
// refused before anything is sent.
TEST(PendrasilProgman, CommandsAreBoundedAndNamesCannotBreakOut) {
  std::string command;
  ASSERT_TRUE(BuildCreateGroupCommand("Ostrevan", command));
  EXPECT_EQ(command, "[CreateGroup(Ostrevan)][ShowGroup(Ostrevan,1)]");
  struct Case {
    const char* label;
    std::string group;
    bool accepted;
  } cases[] = {
      {"spaces, dots and signs", "Ostrevan 2.8 - Mix & Master", true},
      {"longest name", std::string(ProgmanMaxGroupNameLength, 'g'), true},
      {"one longer", std::string(ProgmanMaxGroupNameLength + 1, 'g'), false},
      {"empty", "", false},
      {"closing parenthesis", "A)][DeleteGroup(Startup", false},
      {"closing bracket", "A]", false},
      {"double quote", "A\"B", false},
      {"opening parenthesis", "Ostrevan 2.8 (demo", false},
      {"opening bracket", "A[B", false},
      {"comma", "Ostrevan, Mix", false},
      {"comma and the common-group flag", "Ostrevan,1", false},
  };
  ASSERT_TRUE(WaitForProgman()) << "the platform's Program Manager does not serve";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(BuildCreateGroupCommand(c.group, command), c.accepted);
    EXPECT_EQ(IsValidGroupName(c.group), c.accepted);
    if (!c.accepted) continue;
    EXPECT_LE(command.size(), ProgmanMaxCommandLength);
    RemoveStartMenuGroup(c.group);
    EXPECT_EQ(SendProgmanDde(command), 0);
    EXPECT_EQ(StartMenuGroup(c.group), c.group);
    RemoveStartMenuGroup(c.group);
  }
  ASSERT_TRUE(BuildAddItemCommand("C:\\Ostrevan\\", "Ostrevan.exe\",Ostrevan", command));
  EXPECT_EQ(command, "[AddItem(\"C:\\Ostrevan\\Ostrevan.exe\",Ostrevan)]");
  // 12 characters of frame: folder and line together at most 243.
  const std::string folder = "C:\\" + std::string(100, 'f') + "\\";
  const std::string fits(ProgmanMaxCommandLength - 12 - folder.size(), 'i');
  EXPECT_TRUE(BuildAddItemCommand(folder, fits, command));
  EXPECT_EQ(command.size(), ProgmanMaxCommandLength);
  EXPECT_FALSE(BuildAddItemCommand(folder, fits + "i", command));
}

// A DDE server of the test's own on its own thread, answering every execute
// with `answer` after `delayMs`; it records the last command it got.
class TestDdeServer {
 public:
  TestDdeServer(const char* service, HDDEDATA answer) : service_(service) {
    this->answer = answer;
    thread_ = std::thread([this] { Run(); });
    while (!ready_) Sleep(1);
  }
  ~TestDdeServer() {
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }
  static std::string lastCommand;
  static std::atomic<HDDEDATA> answer;
  static std::atomic<DWORD> delayMs;

 private:
  static DWORD instance_;
  static HDDEDATA CALLBACK Callback(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
    if (type == XTYP_CONNECT) return reinterpret_cast<HDDEDATA>(TRUE);
    if (type == XTYP_EXECUTE) {
      char text[512] = {};
      DdeGetData(data, reinterpret_cast<LPBYTE>(text), sizeof text - 1, 0);
      lastCommand = text;
      Sleep(delayMs.load());
      return answer.load();
    }
    return nullptr;
  }
  void Run() {
    threadId_ = GetCurrentThreadId();
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    DdeInitializeA(&instance_, Callback, APPCLASS_STANDARD | CBF_SKIP_ALLNOTIFICATIONS, 0);
    HSZ name = DdeCreateStringHandleA(instance_, service_, CP_WINANSI);
    DdeNameService(instance_, name, nullptr, DNS_REGISTER);
    ready_ = true;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    DdeNameService(instance_, name, nullptr, DNS_UNREGISTER);
    DdeFreeStringHandle(instance_, name);
    DdeUninitialize(instance_);
  }
  const char* service_;
  std::thread thread_;
  std::atomic<bool> ready_{false};
  std::atomic<DWORD> threadId_{0};
};
std::string TestDdeServer::lastCommand;
std::atomic<HDDEDATA> TestDdeServer::answer;
std::atomic<DWORD> TestDdeServer::delayMs{0};
DWORD TestDdeServer::instance_;

TEST(PendrasilProgman, ARefusedCommandIsAFailure) {
  EXPECT_EQ(SendDdeExecute("PENDRASILNOSUCHSERVER", "[CreateGroup(A)]"), 1) << "no server";
  TestDdeServer server("PENDRASILTEST", reinterpret_cast<HDDEDATA>(DDE_FACK));
  EXPECT_EQ(SendDdeExecute("PENDRASILTEST", "[CreateGroup(A)]"), 0);
  EXPECT_EQ(TestDdeServer::lastCommand, "[CreateGroup(A)]");
  TestDdeServer::answer = reinterpret_cast<HDDEDATA>(DDE_FNOTPROCESSED);
  EXPECT_EQ(SendDdeExecute("PENDRASILTEST", "[CreateGroup(B)]"), 1);
  EXPECT_EQ(TestDdeServer::lastCommand, "[CreateGroup(B)]") << "the refusal came from the server";
  EXPECT_EQ(SendDdeExecute("PENDRASILTEST", std::string(ProgmanMaxCommandLength + 1, 'x')), 1)
      << "an overlong command is not sent";
  // A Program Manager that takes its time on a busy machine (making a group
  // makes a folder) has still made the group: its late answer counts.
  TestDdeServer::answer = reinterpret_cast<HDDEDATA>(DDE_FACK);
  TestDdeServer::delayMs = 3000;
  EXPECT_EQ(SendDdeExecute("PENDRASILTEST", "[CreateGroup(Slow)]"), 0) << "a slow acknowledgement";
  TestDdeServer::delayMs = 0;
  EXPECT_EQ(TestDdeServer::lastCommand, "[CreateGroup(Slow)]");
}
}  // namespace
