// Install steps of the setup program (see setup_install.h).
#include "setup/setup_install.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "setup/file_copy.h"
#include "setup/fx_list_update.h"
#include "setup/progman_dde.h"
#include "setup/setup_state.h"
#include "setup/setup_windows.h"

namespace {

// Carries an install from the checked script to the finished program group, with settings and
// progress shared through g_setup. RunInstall settles the program folder, makes the sub-folders,
// reads the copy lists, copies them with CopySourceFiles and CopyListInto, then updates the FX
// list and opens the group dialog; CreateProgramGroup takes over from there. CheckSetupScript has
// to pass first, because RunInstall reads the copy lists again without testing the results.
// MeasureInstallSize sums files from g_setup.measuredFrom, which has to be set before it runs.
constexpr UINT IconError = 0x10;
constexpr UINT IconWarning = 0x30;

void InstallMessage(const std::string& text, UINT icon) {
  SetupMessageBox(g_setup.mainWindow, text, "", icon, 0);
}

void AbortMessage(const std::string& path, const std::string& what) {
  InstallMessage("File " + path + "\n" + what + "... Aborting Install!", IconError);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Adds the separator only when it is missing, so a root such as "C:\" stays as it is.
std::string WithBackslash(std::string path) {
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

// Makes the folder current, or creates it (one level).
bool EnterOrCreateFolder(const std::string& folder) {
  // Changing into the folder doubles as the test that it exists, and leaves it as the process's
  // current folder; a folder just created is not entered. CreateDirectoryA makes only the last
  // step of a path, so for "A\B" the folder A must be there already.
  if (SetCurrentDirectoryA(folder.c_str())) return true;
  return CreateDirectoryA(folder.c_str(), nullptr) != 0;
}

std::string LongerThan(std::size_t limit) {
  return "Path Is Longer Than " + std::to_string(limit) + " Characters";
}

// Reports a failed copy with the install's messages.
bool ReportCopy(CopyResult r, const std::string& source, const std::string& destination) {
  // Source faults name the source path, destination faults the destination path. Only Done returns
  // true, so callers can stop on the result directly.
  switch (r) {
    case CopyResult::Done: return true;
    case CopyResult::SourceMissing: AbortMessage(source, "Not Found"); break;
    case CopyResult::SourceTooLong: AbortMessage(source, LongerThan(SetupMaxSourcePathLength)); break;
    case CopyResult::DestinationFailed: AbortMessage(destination, "Not Found"); break;
    case CopyResult::DestinationTooLong:
      AbortMessage(destination, LongerThan(SetupMaxDestinationPathLength));
      break;
    case CopyResult::WriteFailed: AbortMessage(destination, "Cannot Be Written"); break;
    case CopyResult::ReadFailed: AbortMessage(source, "Cannot Be Read"); break;
    case CopyResult::Damaged: AbortMessage(source, "Is Damaged"); break;
  }
  return false;
}

// Copies g_setup.sourceFiles in order and stops at the first failure, which ReportCopy has then
// shown. One counter serves the whole list, so a block left part full by one file is filled by the
// next.
bool CopySourceFiles() {
  CopyBlockCounter counter;
  counter.step = StepProgressBar;
  const auto& files = g_setup.sourceFiles;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const SetupSourceFile& file = files[i];
    if (file.source.disk != g_setup.currentDisk && g_setup.fromFloppy) {
      g_setup.currentDisk = file.source.disk;
      ClearProgressBar();
      ClearProgressText();
      ShowProgressText(DiskPromptText(file.source.disk));
      WaitForAnyKey();
      CloseInstallProgress();
      // The next measurement has to begin at this file, not at those already copied, so the index
      // is set before the progress display opens again.
      g_setup.measuredFrom = i;
      if (!ShowInstallProgress()) return false;
    }
    std::string source = g_setup.setupFolder + file.source.name;
    std::string destination = g_setup.programFolder + file.destination;
    // Asked just before this copy, so a file written by an earlier line of the list counts as
    // present too.
    bool skip = file.source.onlyIfMissing && Exists(destination);
    ShowCopyingText(source, skip ? nullptr : &destination);
    if (!ReportCopy(CopyOneFile(source.c_str(), skip ? nullptr : destination.c_str(), counter), source,
                    destination))
      return false;
    ClearProgressText();
  }
  ClearProgressBar();
  ClearProgressText();
  return true;
}

// WINDOWS_DIR_FILES or WINDOWS_SYSTEM_DIR_FILES into folder (with backslash).
// The disk in the drive is the one last asked for, not disk 1 again: after
// SOURCE_FILES ended on another disk, a disk-1 file would otherwise be looked
// for on that disk without a prompt and not be found.
bool CopyListInto(const std::vector<SetupFileLine>& files, const std::string& folder) {
  // A counter of its own, so bytes left over from the previous list do not carry into this one.
  // Unlike in CopySourceFiles, a disk change here starts no new measurement, which covers
  // g_setup.sourceFiles alone.
  CopyBlockCounter counter;
  counter.step = StepProgressBar;
  for (const SetupFileLine& file : files) {
    if (file.disk != g_setup.currentDisk && g_setup.fromFloppy) {
      g_setup.currentDisk = file.disk;
      ClearProgressText();
      ShowProgressText(DiskPromptText(file.disk));
      WaitForAnyKey();
    }
    std::string source = g_setup.setupFolder + file.name;
    std::string destination = folder + file.name;
    ShowCopyingText(source, &destination);
    if (!ReportCopy(CopyOneFile(source.c_str(), destination.c_str(), counter), source, destination))
      return false;
    ClearProgressText();
  }
  StepProgressBar();
  ClearProgressText();
  return true;
}

std::string SystemFolder(bool system) {
  char path[MAX_PATH + 1] = {};
  UINT n = system ? GetSystemDirectoryA(path, MAX_PATH) : GetWindowsDirectoryA(path, MAX_PATH);
  if (n == 0 || n > MAX_PATH) return std::string();
  return WithBackslash(path);
}

}  // namespace

std::string DiskPromptText(char disk) {
  char text[64];
  std::snprintf(text, sizeof text, "Please Insert Disk #%u\n", static_cast<unsigned>(disk - '0'));
  return std::string(text) + "Press Any Key When Ready";
}

bool CheckSetupScript(const SetupScript& original) {
  SetupScript script = original;
  std::string line;
  for (const char* name : {"TITLE_BITMAP", "BACKGROUND_BITMAP", "MSG_BACKGROUND_BITMAP"})
    if (script.ReadIniSectionLine(line, name) != ScriptRead::Ok) return false;
  // These texts cannot fail the check: their results are not tested, here or in InitSetup.
  for (const char* name : {"INSTALL_NEW_TEXT", "PATH_TEXT", "GROUP_TEXT", "COMPLETE_TEXT"})
    script.ReadIniQuotedText(line, name);
  bool mayCreate;
  std::vector<std::string> subs;
  std::vector<SetupSourceFile> sources;
  std::vector<SetupFileLine> files;
  // Everything the install makes stays in its folder: the sub-folders and
  // destinations in the program folder, the Windows and system files (named
  // as on the disk) in the Windows and system folders.
  if (script.ReadProgramDirectorySection(mayCreate, line, subs) != ScriptRead::Ok) return false;
  for (const std::string& sub : subs)
    if (!StaysInsideItsFolder(sub)) return false;
  if (script.ReadSourceDestinationLines(sources) != ScriptRead::Ok) return false;
  for (const SetupSourceFile& file : sources)
    if (!StaysInsideItsFolder(file.destination)) return false;
  for (const char* name : {"WINDOWS_DIR_FILES", "WINDOWS_SYSTEM_DIR_FILES"}) {
    if (script.ReadFileListSection(files, name) != ScriptRead::Ok) return false;
    for (const SetupFileLine& file : files)
      if (!StaysInsideItsFolder(file.name)) return false;
  }
  return script.ReadGroupName(line) == ScriptRead::Ok;
}

// Leaves in measuredTo the index just past the last file counted. From floppy the run stops at the
// first file on another disk: with disks 1, 1, 2, 1 and measuredFrom 0, measuredTo becomes 2, and
// starting from 2 it becomes 3. Otherwise the run goes to the end of the list.
bool MeasureInstallSize(std::uint64_t& total) {
  const auto& files = g_setup.sourceFiles;
  std::size_t i = g_setup.measuredFrom;
  total = 0;
  if (i < files.size()) {
    const char disk = files[i].source.disk;
    for (; i < files.size() && (!g_setup.fromFloppy || files[i].source.disk == disk); ++i) {
      std::string source = g_setup.setupFolder + files[i].source.name;
      std::uint32_t size = 0;
      const CopyResult r = ExpandedFileSize(source.c_str(), size);
      if (r != CopyResult::Done) {
        ReportCopy(r, source, std::string());
        total = 0;
        return false;
      }
      total += size;
    }
  }
  g_setup.measuredTo = i;
  // The files of this disk must fit on the program folder's drive (when the
  // drive tells its free space).
  ULARGE_INTEGER available{};
  // This figure is the space open to the calling user, which a quota can make smaller than the
  // drive's free space. When the call fails, the comparison is skipped and the install goes on.
  if (GetDiskFreeSpaceExA(g_setup.programFolder.c_str(), &available, nullptr, nullptr) &&
      total > available.QuadPart) {
    InstallMessage("Not Enough Disk Space In " + g_setup.programFolder + "\n" + std::to_string(total) +
                       " Bytes Needed, " + std::to_string(available.QuadPart) + " Bytes Free... Aborting Install!",
                   IconError);
    return false;
  }
  return true;
}

bool MakeFullFolderPath(const std::string& folder, std::string& full) {
  full.clear();
  auto slash = [](char c) { return c == '\\' || c == '/'; };
  // Setting bit 0x20 folds the letter to lower case: 'C' (0x43) becomes 'c' (0x63), so one range
  // test covers both cases.
  const bool drive = folder.size() >= 3 && ((folder[0] | 0x20) >= 'a' && (folder[0] | 0x20) <= 'z') &&
                     folder[1] == ':' && slash(folder[2]);
  const bool share = folder.size() >= 3 && slash(folder[0]) && slash(folder[1]) && !slash(folder[2]);
  if (!drive && !share) return false;
  char path[MAX_PATH + 1] = {};
  DWORD n = GetFullPathNameA(folder.c_str(), MAX_PATH, path, nullptr);
  // On success the call returns the length without the terminator, and for a buffer that is too
  // small the size it needs, so a value from MAX_PATH up means that path holds no result.
  if (n == 0 || n >= MAX_PATH) return false;
  full = path;
  return true;
}

InstallStep RunInstall() {
  const char* const notFull = "This Directory Path Is Not A Full Path!\n\nPlease Re-Enter The Path With Its Drive, "
                              "Such As C:\\Folder.";
  std::string full;
  if (g_setup.pathDialog) {
    char typed[129] = {};
    GetDlgItemTextA(g_setup.pathDialog, IdPathEdit, typed, sizeof typed);
    if (!MakeFullFolderPath(typed, full)) {
      InstallMessage(notFull, IconError);
      return InstallStep::StayInDialog;
    }
    // When the folder may not be created, entering it proves that it exists. The test comes before
    // DestroyWindow, so the user can still correct the text.
    if (!g_setup.programFolderMayBeCreated && !SetCurrentDirectoryA(full.c_str())) {
      InstallMessage("This Directory Path Does Not Exist!\n\nFollow The On-Screen Prompt Information And "
                     "Please Re-Enter The Path.",
                     IconError);
      return InstallStep::StayInDialog;
    }
    g_setup.programFolder = full;
    DestroyWindow(g_setup.pathDialog);
    g_setup.pathDialog = nullptr;
  } else if (!g_setup.programFolder.empty()) {
    // The script's folder, taken without a dialog.
    if (!MakeFullFolderPath(g_setup.programFolder, full)) {
      InstallMessage(notFull, IconError);
      return InstallStep::Failed;
    }
    g_setup.programFolder = full;
  }
  if (g_setup.programFolder.empty() || !EnterOrCreateFolder(g_setup.programFolder)) {
    InstallMessage("Cannot Create Directory!", IconError);
    return InstallStep::Failed;
  }
  // From here on programFolder ends with a backslash, which the plain joins in the copy,
  // measuring, list update and icon steps rely on.
  g_setup.programFolder = WithBackslash(g_setup.programFolder);
  for (std::string& sub : g_setup.subDirectories) {
    if (sub.empty()) continue;
    // Sub-folders are made in list order, one level each, so a parent has to come before its
    // child: "A", then "A\B".
    if (!EnterOrCreateFolder(g_setup.programFolder + sub)) {
      InstallMessage("Cannot Create Directory!", IconError);
      return InstallStep::Failed;
    }
    sub = WithBackslash(sub);
  }

  // The copy lists, in the script's order.
  std::vector<SetupFileLine> windowsFiles, systemFiles;
  g_setup.script.ReadSourceDestinationLines(g_setup.sourceFiles);
  g_setup.script.ReadFileListSection(windowsFiles, "WINDOWS_DIR_FILES");
  g_setup.script.ReadFileListSection(systemFiles, "WINDOWS_SYSTEM_DIR_FILES");
  g_setup.measuredFrom = 0;

  // After the first failure the && chain skips the remaining copies, yet CloseInstallProgress runs
  // either way.
  bool ok = ShowInstallProgress();
  ok = ok && CopySourceFiles();
  ok = ok && CopyListInto(windowsFiles, SystemFolder(false));
  ok = ok && CopyListInto(systemFiles, SystemFolder(true));
  CloseInstallProgress();
  if (!ok) return InstallStep::Failed;

  std::vector<std::string> fxLines;
  g_setup.script.ReadFxIniUpdateLines(fxLines);
  std::string listPath;
  // An empty fxLines gives Done even without a list file, so NoListFile stops only an install
  // whose script has lines to add.
  switch (UpdateFxIniFile(g_setup.programFolder, fxLines, listPath)) {
    case FxListResult::Done: break;
    case FxListResult::NoListFile:
      InstallMessage("Cannot Find FXIni File!", IconError);
      return InstallStep::Failed;
    case FxListResult::WriteFailed:
      AbortMessage(listPath, "Cannot Be Written");
      return InstallStep::Failed;
  }
  ShowGroupDialog();
  return InstallStep::Done;
}

InstallStep CreateProgramGroup() {
  // Room for 128 characters, more than the 112 allowed, so a name of 120 arrives too long and is
  // refused instead of being cut to fit.
  char typed[129] = {};
  GetDlgItemTextA(g_setup.groupDialog, IdGroupEdit, typed, sizeof typed);
  std::string group = typed;
  std::string command;
  if (!BuildCreateGroupCommand(group, command)) {
    InstallMessage("A Group Name Holds 1 To 112 Characters, Without ( ) [ ] , Or \".\n\nPlease Re-Enter The Group Name.",
                   IconWarning);
    return InstallStep::StayInDialog;
  }
  DestroyWindow(g_setup.groupDialog);
  g_setup.groupDialog = nullptr;
  // The command also shows the group, which makes it the active one; the AddItem commands below
  // name no group and go into the active one.
  if (SendProgmanDde(command) != 0) {
    InstallMessage("Error Creating Group", IconWarning);
    return InstallStep::Failed;
  }
  std::vector<std::string> icons;
  g_setup.script.ReadGroupIconLines(icons);
  for (const std::string& line : icons) {
    // Each item travels in its own conversation. The first failure ends the loop, and items added
    // before it stay in the group.
    if (!BuildAddItemCommand(g_setup.programFolder, line, command) || SendProgmanDde(command) != 0) {
      InstallMessage("Error Creating Group Icon", IconWarning);
      return InstallStep::Failed;
    }
  }
  return InstallStep::Done;
}

void WaitForAnyKey() {
  MSG msg;
  // Key messages already waiting are thrown away, so that a key struck during the copy does not
  // answer the prompt.
  while (PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
  for (;;) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // GetMessageA has taken WM_QUIT off the queue; posting it again lets the loop in
      // SetupWinMain see it and end.
      PostQuitMessage(0);
      return;
    }
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) return;
    // Other messages still reach their windows, which can repaint during the wait.
    DispatchMessageA(&msg);
  }
}
