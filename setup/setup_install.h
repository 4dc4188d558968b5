// The install itself: folders, the three copy lists with their disk prompts,
// the FX list update and the Program Manager group. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "setup/setup_script.h"

enum class InstallStep { Done, Failed, StayInDialog };

// Reads every section once, in the program's order, on a copy of the script:
// false when a line or field would be refused, or when a sub-folder or file
// would be made outside its folder (checked before anything runs).
bool CheckSetupScript(const SetupScript& script);

// The program folder as a full path ("C:\\Folder" or "\\\\server\\share\\Folder"),
// its "." and ".." steps resolved; false for a relative folder ("Folder",
// "C:Folder", "\\Folder"), which would be taken from the setup folder, the
// disk in the drive.
bool MakeFullFolderPath(const std::string& folder, std::string& full);

// Runs from the path dialog (or at once without one): folders, copies, list
// update, then the group dialog. StayInDialog when the typed folder does not
// exist and must; Failed after a message (the caller ends the program).
InstallStep RunInstall();

// The expanded size of the SOURCE_FILES lines of the current disk, added in
// 64 bits (each file may say up to 2 GiB). False after a message: a file that
// is missing, damaged or has too long a path, or files that need more than
// the program folder's drive has free.
bool MeasureInstallSize(std::uint64_t& total);

// From the group dialog: StayInDialog when the typed name is refused.
InstallStep CreateProgramGroup();

// Drops pending key messages, then waits for the next key message.
void WaitForAnyKey();

// The disk prompt text for disk digit d.
std::string DiskPromptText(char disk);
