// Pendrasil's dialog flows end to end: the real program run from a copy of the
// disk set on the hard disk (or from drive A:), answered with its keys and
// buttons, with scripts and disk files changed the way a user's or a damaged
// disk's would be: Enter and Esc, Cancel, a relative folder, dialogs the
// script leaves out, and the failures that end an install with a message.
// Runs in a Wine prefix of its own: it installs into C:\Ostrevan.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "tests/pendrasil_e2e_driver.h"
#include "tests/support/test_paths.h"

namespace {

using namespace pendrasil_e2e;

const std::string SetupFolder = "C:\\PendrasilFlows\\";
const std::string Program = "C:\\Ostrevan\\";

// A fresh hard-disk copy of the disk set whose script `edit` changes, and
// nothing of an earlier install.
void PrepareSetup(const std::function<std::string(const std::string&)>& edit) {
  RemoveTree("C:\\Ostrevan");
  for (int csidl : {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS}) RemoveTree(WithSlash(ShellFolder(csidl)) + "Ostrevan");
  CopyDisksInto(FindPaths(), SetupFolder);
  if (::testing::Test::HasFatalFailure()) return;
  const std::string script = ReadWholeFile(SetupFolder + "SETUP.INI");
  ASSERT_FALSE(script.empty());
  if (edit) {
    ASSERT_TRUE(WriteWholeFile(SetupFolder + "SETUP.INI", edit(script)));
  }
}

// Install in the welcome dialog, then OK in the path dialog with the folder
// it shows.
void StartTheInstall(SetupRun& run) {
  HWND welcome = run.Wait("PENDRASILMSG", 530);
  ASSERT_TRUE(welcome) << "no welcome dialog";
  Click(welcome, 530);
  HWND path = run.Wait("PENDRASILMSG", 550);
  ASSERT_TRUE(path) << "no path dialog";
  Click(path, 504);
}

// Enter and Esc reach the dialogs through the program's own message loop, as
// the buttons do; leaving the welcome or path dialog ends the program with
// nothing installed.
TEST(PendrasilFlows, LeavingBeforeTheInstallInstallsNothing) {
  struct Case {
    const char* label;
    std::function<void(SetupRun&, HWND welcome)> leave;
  } cases[] = {
      {"Esc in the welcome dialog", [](SetupRun&, HWND welcome) { PressKey(welcome, VK_ESCAPE); }},
      {"Cancel in the welcome dialog", [](SetupRun&, HWND welcome) { Click(welcome, 534); }},
      {"Enter in the welcome dialog, Esc in the path edit",
       [](SetupRun& run, HWND welcome) {
         PressKey(welcome, VK_RETURN);
         HWND path = run.Wait("PENDRASILMSG", 550);
         ASSERT_TRUE(path) << "Enter did not open the path dialog";
         PressKey(GetDlgItem(path, 550), VK_ESCAPE);
       }},
      {"Cancel in the path dialog",
       [](SetupRun& run, HWND welcome) {
         Click(welcome, 530);
         HWND path = run.Wait("PENDRASILMSG", 550);
         ASSERT_TRUE(path) << "no path dialog";
         Click(path, 506);
       }},
  };
  PrepareSetup(nullptr);
  if (HasFatalFailure()) return;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetupRun run(SetupFolder);
    ASSERT_TRUE(run.started);
    HWND welcome = run.Wait("PENDRASILMSG", 530);
    ASSERT_TRUE(welcome) << "no welcome dialog";
    c.leave(run, welcome);
    if (HasFatalFailure()) return;
    EXPECT_EQ(run.Ended(), 0) << "the program did not end";
    EXPECT_FALSE(Exists("C:\\Ostrevan")) << "something was installed";
  }
}

// Each text typed in the dialog's edit and entered with Enter is refused with
// a message, and the dialog stays open for another.
void ExpectRefused(SetupRun& run, HWND dialog, int edit, std::initializer_list<const char*> texts) {
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    SetText(GetDlgItem(dialog, edit), text);
    PressKey(GetDlgItem(dialog, edit), VK_RETURN);
    ASSERT_TRUE(DismissMessageBox(run)) << "the text was taken";
    ASSERT_TRUE(IsWindow(dialog)) << "the dialog closed";
  }
}

// A relative folder typed in the path dialog would be made on the disk in the
// drive: it is refused and the dialog stays. Enter in the path edit installs;
// a group name that would break the command is refused and the dialog stays;
// Esc in the group dialog leaves out the group and Enter closes the completion.
TEST(PendrasilFlows, RefusedEntriesKeepTheirDialogAndTheKeysGoOn) {
  PrepareSetup(nullptr);
  if (HasFatalFailure()) return;
  SetupRun run(SetupFolder);
  ASSERT_TRUE(run.started);
  HWND welcome = run.Wait("PENDRASILMSG", 530);
  ASSERT_TRUE(welcome);
  PressKey(welcome, VK_RETURN);
  HWND path = run.Wait("PENDRASILMSG", 550);
  ASSERT_TRUE(path) << "no path dialog";
  ExpectRefused(run, path, 550, {"Ostrevan", "C:Ostrevan", "\\Ostrevan"});
  if (HasFatalFailure()) return;
  EXPECT_FALSE(Exists(SetupFolder + "Ostrevan")) << "a folder was made in the setup folder";
  EXPECT_FALSE(Exists("C:\\Ostrevan"));
  SetText(GetDlgItem(path, 550), "C:\\Ostrevan");
  PressKey(GetDlgItem(path, 550), VK_RETURN);

  HWND group = run.Wait("PENDRASILMSG", 560);
  ASSERT_TRUE(group) << "no group dialog";
  // A name that would change the group command is refused before it is sent
  // (a comma would make the group "Ostrevan" and put the items there).
  ExpectRefused(run, group, 560, {"Ostrevan, Mix", "Ostrevan (demo", "Ostrevan [2.8"});
  if (HasFatalFailure()) return;
  PressKey(GetDlgItem(group, 560), VK_ESCAPE);
  HWND complete = run.Wait("PENDRASILMSG", 520);
  ASSERT_TRUE(complete) << "Esc in the group dialog did not go on to the completion";
  PressKey(complete, VK_RETURN);
  EXPECT_EQ(run.Ended(), 0);
  EXPECT_TRUE(Exists(Program + "Ostrevan.exe"));
  EXPECT_TRUE(Exists(Program + "Configuration\\KelvarionData.dat"));
  EXPECT_TRUE(FindLink("Ostrevan", "Ostrevan").empty()) << "a group was made though the user left it out";
}

// A script with an empty PATH_TEXT installs at once into its own folder, and
// one with an empty GROUP_NAME goes from the install to the completion.
TEST(PendrasilFlows, EmptyPathTextAndGroupNameLeaveOutTheirDialogs) {
  PrepareSetup([](const std::string& script) {
    std::string s = ReplacedInScript(script, "[PATH_TEXT]\r\n", "[PATH_TEXT]\r\n\r\n[UNUSED_PATH_TEXT]\r\n");
    return ReplacedInScript(s, "[GROUP_NAME]\r\nOstrevan\r\n", "[GROUP_NAME]\r\n\r\n");
  });
  if (HasFatalFailure()) return;
  SetupRun run(SetupFolder);
  ASSERT_TRUE(run.started);
  HWND welcome = run.Wait("PENDRASILMSG", 530);
  ASSERT_TRUE(welcome);
  Click(welcome, 530);
  bool sawPathOrGroup = false;
  HWND complete = nullptr;
  for (DWORD start = GetTickCount(); !complete && GetTickCount() - start < WaitLimitMs; Sleep(20)) {
    sawPathOrGroup = sawPathOrGroup || run.Find("PENDRASILMSG", 550) || run.Find("PENDRASILMSG", 560);
    complete = run.Find("PENDRASILMSG", 520);
    if (WaitForSingleObject(run.pi.hProcess, 0) == WAIT_OBJECT_0) break;
  }
  ASSERT_TRUE(complete) << "no completion dialog";
  EXPECT_FALSE(sawPathOrGroup) << "a dialog the script leaves out was shown";
  Click(complete, 520);
  EXPECT_EQ(run.Ended(), 0);
  EXPECT_TRUE(Exists(Program + "Ostrevan.exe")) << "not installed into the script's folder";
  EXPECT_TRUE(FindLink("Ostrevan", "Ostrevan").empty());
}

// The help file of disk 1 with a header that says it expands to 2 GiB less
// one byte (offset 10, the expanded size); its data is as it was.
void ClaimTwoGiB() {
  const std::string file = SetupFolder + "OSTREVAN.CH_";
  std::string bytes = ReadWholeFile(file);
  ASSERT_GT(bytes.size(), 14u);
  ASSERT_EQ(bytes.compare(0, 4, "SZDD"), 0);
  bytes.replace(10, 4, "\xFF\xFF\xFF\x7F");
  ASSERT_TRUE(WriteWholeFile(file, bytes));
}

// The script with that help file listed again and again, so that the files of
// the disk set need at least twice what drive C: has free.
std::string MoreThanTheDriveHolds(const std::string& script) {
  ULARGE_INTEGER free{};
  EXPECT_TRUE(GetDiskFreeSpaceExA("C:\\", &free, nullptr, nullptr));
  const unsigned long long copies = 2 * free.QuadPart / 0x7FFFFFFFull + 2;
  EXPECT_LT(copies, 2500u) << "drive C: has more free space than a script can name";
  std::string sources, destinations;
  for (unsigned long long i = 0; i < copies && i < 2500; ++i) {
    sources += "1 OSTREVAN.CH_\r\n";
    destinations += "Ostrevan.chm\r\n";
  }
  std::string s = ReplacedInScript(script, "2 OSTREVAN.EX_\r\n", "2 OSTREVAN.EX_\r\n" + sources);
  return ReplacedInScript(s, "\r\nOstrevan.exe\r\n", "\r\nOstrevan.exe\r\n" + destinations);
}

// A failure shows its message, and once it is answered the program ends: no
// group or completion dialog follows, and what failed is not left installed.
TEST(PendrasilFlows, AFailureEndsTheInstallAfterItsMessage) {
  struct Case {
    const char* label;
    std::function<void()> damage;                 // on the prepared setup folder
    std::function<std::string(const std::string&)> edit;
    bool throughGroupDialog;
    std::vector<std::string> installed, missing;  // in the program folder afterwards
  } cases[] = {
      {"a compressed file cut at half its length",
       [] {
         const std::string file = SetupFolder + "OSTREVAN.EX_";
         const std::string bytes = ReadWholeFile(file);
         ASSERT_GT(bytes.size(), 1000u);
         ASSERT_TRUE(WriteWholeFile(file, bytes.substr(0, bytes.size() / 2)));
       },
       nullptr, false, {"KelvarionGraphics.dll", "Configuration\\KelvarionData.dat"}, {"Ostrevan.exe"}},
      {"no native plug-in list in the program folder", nullptr,
       [](const std::string& script) {
         std::string s = ReplacedInScript(script, "1>KELVFXNA.INI\r\n", "");
         return ReplacedInScript(s, "Native_PlugIns\\KelvarionFX_Native.ini\r\n", "");
       },
       false, {"Ostrevan.exe"}, {"Native_PlugIns\\KelvarionFX_Native.ini"}},
      {"a sub-folder listed before its parent", nullptr,
       [](const std::string& script) {
         return ReplacedInScript(script, "[SUB_DIRECTORIES]\r\n", "[SUB_DIRECTORIES]\r\nDeep\\Sub\r\n");
       },
       false, {}, {"Deep", "Native_PlugIns", "Ostrevan.exe"}},
      // The sizes add up past what a 32-bit sum holds: the measure goes on,
      // and the copy finds the file short of its size.
      {"a compressed file whose header says 2 GiB", ClaimTwoGiB, nullptr, false, {"KelvarionGraphics.dll"},
       {"Ostrevan.chm", "Ostrevan.exe"}},
      // Measured before anything is copied: nothing is.
      {"files that need more than the drive has free", ClaimTwoGiB, MoreThanTheDriveHolds, false, {},
       {"Native_PlugIns\\KelvarionFX_Native.ini", "KelvarionGraphics.dll", "Ostrevan.chm"}},
      {"a group item whose program is missing", nullptr,
       [](const std::string& script) {
         return ReplacedInScript(script, "[GROUP_ICONS]\r\n", "[GROUP_ICONS]\r\nMissing.exe\",Missing\r\n");
       },
       true, {"Ostrevan.exe"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PrepareSetup(c.edit);
    if (HasFatalFailure()) return;
    if (c.damage) c.damage();
    if (HasFatalFailure()) return;
    SetupRun run(SetupFolder);
    ASSERT_TRUE(run.started);
    StartTheInstall(run);
    if (HasFatalFailure()) return;
    if (c.throughGroupDialog) {
      HWND group = run.Wait("PENDRASILMSG", 560);
      ASSERT_TRUE(group) << "the install failed before the group";
      Click(group, 510);
    }
    ASSERT_TRUE(DismissMessageBox(run)) << "no message";
    EXPECT_EQ(run.Ended(), 0) << "the install went on after the failure";
    for (const std::string& f : c.installed) EXPECT_TRUE(Exists(Program + f)) << f;
    for (const std::string& f : c.missing) EXPECT_FALSE(Exists(Program + f)) << f;
  }
}

// Disks copied into a folder so deep that their files' paths are longer than
// the expansion can open: the install says so and ends, with nothing copied.
TEST(PendrasilFlows, ASetupFolderTooDeepForItsFilesEndsTheInstall) {
  const std::string deep = "C:\\" + std::string(120, 'd') + "\\";
  ASSERT_GT(deep.size() + std::string("KELVFXNA.INI").size(), 127u);
  RemoveTree("C:\\Ostrevan");
  CopyDisksInto(FindPaths(), deep);
  if (HasFatalFailure()) return;
  SetupRun run(deep);
  ASSERT_TRUE(run.started);
  StartTheInstall(run);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(DismissMessageBox(run)) << "no message";
  EXPECT_EQ(run.Ended(), 0) << "the install went on after the failure";
  EXPECT_FALSE(Exists(Program + "Native_PlugIns\\KelvarionFX_Native.ini"));
  EXPECT_FALSE(Exists(Program + "KelvarionGraphics.dll"));
  RemoveTree(deep.substr(0, deep.size() - 1));
}

// From drive A:, a key pressed at a disk prompt without changing the disk
// cannot find the next disk's files: the install ends after the message and
// copies nothing of that disk.
TEST(PendrasilFlows, AKeyAtADiskPromptWithoutTheDiskEndsTheInstall) {
  const Paths paths = FindPaths();
  ASSERT_FALSE(paths.dosdevices.empty()) << "WINEPREFIX is not set";
  RemoveTree("C:\\Ostrevan");
  InsertDisk(paths, 1);
  if (HasFatalFailure()) return;
  SetupRun run("A:\\");
  ASSERT_TRUE(run.started);
  StartTheInstall(run);
  if (HasFatalFailure()) return;
  // The prompt waits for a key once the files of disk 1 are in.
  const std::string lastOfDisk1 = Program + "Ostrevan.chm";
  const std::string original = paths.bin.substr(0, paths.bin.find_last_of('\\')) + "\\program\\Ostrevan.chm";
  bool asked = false;
  for (DWORD start = GetTickCount(); !asked && GetTickCount() - start < WaitLimitMs; Sleep(20)) {
    ASSERT_NE(WaitForSingleObject(run.pi.hProcess, 0), WAIT_OBJECT_0) << "Pendrasil ended before the disk prompt";
    HWND popup = run.Find("PENDRASILMSG", 0);
    asked = popup && Caption(popup) == "Standby..." && SizeOf(lastOfDisk1) == SizeOf(original) && Answers(popup);
  }
  ASSERT_TRUE(asked) << "no disk prompt";
  // Keys that come while the prompt still drops older ones are lost: pressed
  // again until the message shows.
  HWND box = nullptr;
  for (DWORD start = GetTickCount(); !box && GetTickCount() - start < WaitLimitMs;) {
    if (HWND popup = run.Find("PENDRASILMSG", 0)) PressKey(popup, VK_SHIFT);
    if (WaitForSingleObject(run.pi.hProcess, 500) == WAIT_OBJECT_0) break;
    box = run.Find("PENDRASILMSGBOX", 0);
  }
  ASSERT_TRUE(box) << "no message for the missing disk";
  ASSERT_TRUE(DismissMessageBox(run));
  EXPECT_EQ(run.Ended(), 0);
  EXPECT_FALSE(Exists(Program + "Configuration\\KelvarionData.dat")) << "a file of disk 2 was copied";
  EXPECT_FALSE(Exists(Program + "Ostrevan.exe"));
}

}  // namespace
