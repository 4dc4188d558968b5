// The setup program's one record of globals: windows, drawing objects, the
// script and its folders. User-interface thread only (the program has no other).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "setup/setup_script.h"

// String-table ids of the start-up failures.
enum SetupStartupError {
  SetupErrorClass = 1,        // "Error Registering Window Class!"
  SetupErrorWindow = 2,       // "Window Creation Failed!"
  SetupErrorInit = 4,         // "Initialization Error... Application Can Not Run!"
  SetupErrorMemory = 6,       // "Memory Allocation Error!"
  SetupErrorColours = 8,      // "Setup Needs A Min Of 65000 Colors To Run. ..."
};

// Command ids of the dialog buttons and edits.
enum SetupCommandId {
  IdWelcomeInstall = 530, IdWelcomeCancel = 534,
  IdPathOk = 504, IdPathCancel = 506, IdPathEdit = 550,
  IdGroupOk = 510, IdGroupCancel = 512, IdGroupEdit = 560,
  IdCompleteOk = 520,
};

struct SetupBitmap {
  HBITMAP bitmap = nullptr;
  int width = 0, height = 0;
};

struct SetupState {
  HINSTANCE instance = nullptr;
  UINT yesKey = 'Y', noKey = 'N';   // virtual keys of 'y' and 'n'
  int captionHeight = 0, frameWidth = 0, frameHeight = 0;
  int screenWidth = 0, screenHeight = 0;  // for centring: halved above 1920 pixels
  HFONT font = nullptr;
  bool fontResourceAdded = false;
  std::string fontResourcePath;

  HWND mainWindow = nullptr;
  HWND welcomeDialog = nullptr, pathDialog = nullptr, groupDialog = nullptr, completeDialog = nullptr;
  HWND progressPopup = nullptr;
  HWND messageBox = nullptr;

  SetupBitmap title, background, dialogBackground, button;

  SetupScript script;
  std::string setupFolder;     // with a trailing backslash
  std::string programFolder;   // with a trailing backslash once the install runs
  bool programFolderMayBeCreated = true;
  std::vector<std::string> subDirectories;
  std::string installNewText, pathText, groupText, completeText;
  bool fromFloppy = false;     // the setup folder is on A: or B:
  char currentDisk = '1';      // the disk the user was last asked for

  // The copy lists, read when the install starts.
  std::vector<SetupSourceFile> sourceFiles;
  std::size_t measuredFrom = 0, measuredTo = 0;  // SOURCE_FILES lines of the current measurement
};

extern SetupState g_setup;

// Ends the program: posts the quit message of the message loop.
void EndSetup();
