// Process-wide state of the application shell: what start-up measures and
// makes (instance, folders, screen metrics, fonts, cursors, the two main
// windows, the work buffers) and the main window's flags. Written on the
// user-interface thread; worker threads only read the flags.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>

// The result of InitApplication: 0 success, else the string-table id of the
// text WinMain shows before the program ends.
enum StartupErrorId : int {
  kStartupOk = 0,
  kStartupClassRegister = 1,
  kStartupWindowCreate = 2,
  kStartupIncompleteInstall = 3,
  kStartupGraphics = 4,
  kStartupMemory = 5,
  kStartupColours = 6,
  kStartupResolution = 7,
  kStartupPlatform = 8,
  kStartupRam = 9,
};

// Window numbers for layouts, context help and view focus.
enum ViewNumber : int {
  kViewMain = 0, kViewFullMixer = 1, kViewZoomMixer = 2, kViewExplodedMixer = 3,
  kViewMultiTrack = 4, kViewRegions = 5, kViewFxChoices = 6, kViewFxPre = 7,
  kViewFxPost = 8, kViewFxFRes = 9, kViewRecord = 10, kViewWideMixer = 11,
  kViewSoundFile = 12, kViewAutomationGallery = 13, kViewControlTrack = 14,
  kViewRecordRemote = 15, kViewNone = 16, kViewLibrary = 20,
};

constexpr int kCursorCount = 12;
enum CursorIndex : int {
  kCursorHVScroll, kCursorVScroll, kCursorHScroll, kCursorHand, kCursorPlusMinus,
  kCursorSelect, kCursorExtend, kCursorDragDrop, kCursorSampleEdit, kCursorLiveMode,
  kCursorSelectedTrk, kCursorSelectedChan,
};

// Sizes of the shared work buffers; their users take them as capacities.
constexpr uint32_t kLargeWorkBufferBytes = 2097152;
constexpr uint32_t kMediumWorkBufferBytes = 786432;
constexpr uint32_t kSmallWorkBufferBytes = 9664;
constexpr int kLargeWorkBufferCount = 4;
constexpr int kMediumWorkBufferCount = 3;

struct ScreenMetrics {
  int width = 0, height = 0;            // screen, or virtual screen with several monitors
  int workLeft = 0, workTop = 0;        // work-area origin
  int taskBarWidth = 0, taskBarHeight = 0;  // taken by the task bar, when the work area is smaller
  int bitsPerPixel = 0;
  int captionHeight = 0, menuHeight = 0;
  int dialogFrameX = 0, dialogFrameY = 0;   // system dialog frame sizes
  int sizeFrameX = 0, sizeFrameY = 0;       // measured sizing-frame thickness
  int sizeFrameX2 = 0, sizeFrameY2 = 0;     // twice the above
  int dlgFrameX = 0, dlgFrameY = 0;         // measured dialog-frame thickness
  int dlgFrameX2 = 0, dlgFrameY2 = 0;       // twice the above
};

struct ShellState {
  HINSTANCE instance = nullptr;
  char commandLine[4096] = {};          // copy of the command line (WinMain)
  bool runningOnNt = false;
  ScreenMetrics screen;
  char programFolder[MAX_PATH] = {};    // module folder, trailing backslash
  char altPeakDataFolder[MAX_PATH] = {};  // these five end with a backslash
  char nativePlugInFolder[MAX_PATH] = {};
  char directXPresetFolder[MAX_PATH] = {};
  char vstPlugInFolder[MAX_PATH] = {};
  char vstPresetFolder[MAX_PATH] = {};
  char shadesFolder[MAX_PATH] = {};
  char configurationFolder[MAX_PATH] = {};  // trailing backslash
  char prefsPath[MAX_PATH] = {};        // .prf named on the command line, empty when none
  char fkyPath[3][MAX_PATH] = {};       // main, Alt, MIDI-module .fky names, empty when none

  HFONT boldFont = nullptr;             // 16-pixel "JOQ Bold Font" or the default bold
  bool boldFontIsDefault = false;       // the font resource could not be added
  bool fontResourceAdded = false;
  HFONT smallFont = nullptr;            // 12-pixel FF_SWISS
  HCURSOR cursors[kCursorCount] = {};
  HCURSOR helpCursor = nullptr;

  HWND mainWindow = nullptr;
  HWND mainAlt = nullptr;               // hidden top-most companion; plug-ins address it
  HMENU mainMenu = nullptr;
  HDC mainDc = nullptr;                 // main window's own DC with the bold font selected
  bool comInitialised = false;
  bool keyboardHookInstalled = false;

  void* largeWorkBuffers[kLargeWorkBufferCount] = {};   // committed virtual memory
  void* mediumWorkBuffers[kMediumWorkBufferCount] = {}; // fixed global memory
  void* smallWorkBuffer = nullptr;

  // Virtual keys of "<", ">", "s", "y", "n", "h" under the current layout.
  BYTE vkLess = 0, vkGreater = 0, vkS = 0, vkY = 0, vkN = 0, vkH = 0;

  // Main-window state read by the views and popups.
  HWND focusedView = nullptr;
  HWND previousFocusedView = nullptr;
  bool messageBoxUp = false;
  HWND messageBoxWindow = nullptr;
  int contextHelpMode = 0;
  HWND helpTextWindow = nullptr;
  std::atomic<int> popupMenuActive{0};
  UINT fxExecuteMessage = 0;            // registered "VekFxExecuteFunction", 0 when failed
  bool firstRunBoxShown = false;
};

extern ShellState Shell;

// Process flags shared by every subsystem.
extern std::atomic<bool> SessionModified;        // set by every edit, cleared by saving
extern std::atomic<bool> StartupComplete;        // set before the Midi-Control template opens
extern std::atomic<bool> MtRedrawSuspended;      // held while the views and mixer are built
extern std::atomic<bool> PunchOutPending;        // WM_SETCURSOR leaves the wait cursor
extern std::atomic<bool> EngineRunning;          // devices started (engine)
extern std::atomic<bool> ModalPopupActive;       // a modal popup of the program is up
extern std::atomic<bool> FKeyRecallBlocked;      // F-keys ignored while set
extern POINT LastClickPoint;                     // client position of the last left click
