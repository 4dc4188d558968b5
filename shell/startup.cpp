// Start-up and shut-down of the program (see startup.h).
//
// The order of start-up is fixed: later steps read what earlier steps loaded
// (the preferences decide the skin, the devices, the frame rate and the time
// mode; the F-key file decides where the main window opens). Every release step
// of ShutdownApplication tolerates a resource that was never made, because it
// also runs after a failed start-up. User-interface thread only.
#include "session/regions_view.h"
#include "shell/startup.h"
#include <objbase.h>
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/rate_converter.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "resources/resource_ids.h"
#include "session/session_services.h"
#include "session/views_and_buffers.h"
#include "shell/command_line.h"
#include "shell/fkey_layouts.h"
#include "shell/keyboard_hook.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/main_menu.h"
#include "shell/view_windows.h"
#include "shell/worker_threads.h"

namespace {

// Folders expected beside the program. MeasureScreenAndCreateFolders creates the missing ones and
// stores full paths for seven of them in Shell; Mix and Audio are only created there.
const char* const kSubFolders[] = {"Mix", "Audio", "AltPeakData", "Configuration", "Native_PlugIns",
                                   "DirectX_Presets", "VST_PlugIns", "VST_Presets", "Shades"};

// The position in this list is the index into Shell.cursors, so a reordering here changes which
// cursor each index yields. The strings are resource names in the program's own module.
const char* const kCursorNames[kCursorCount] = {
    "HVScrollCursor", "VScrollCursor",   "HScrollCursor",    "HandCursor",
    "PlusMinusCursor", "SelectCursor",   "ExtendCursor",     "DragDropCursor",
    "SampleEditCursor", "LiveModeCursor", "SelectedTrkCursor", "SelectedChanCursor"};

const char kFontResourceFile[] = "JOQFonts.dll";

// Shell.programFolder already ends in a backslash and the result gets one too, so a file name can
// be appended directly: "C:\Prog\" and "Shades" give "C:\Prog\Shades\". The array reference admits
// only MAX_PATH buffers, which keeps the size passed to snprintf right.
void SetFolderPath(char (&out)[MAX_PATH], const char* name) {
  std::snprintf(out, MAX_PATH, "%s%s\\", Shell.programFolder, name);
}

// Thickness of a frame style: (window size - client size) / 2 per axis,
// measured on a hidden window of the system class "EDIT".
void MeasureFrame(DWORD style, int* x, int* y) {
  // The style passed in has no WS_VISIBLE, so nothing appears on screen. With a 200 pixel wide
  // window and a 192 pixel client area the frame is (200 - 192) / 2 = 4. If the window cannot be
  // made, both outputs keep their earlier values.
  HWND w = CreateWindowExA(0, "EDIT", "Junk", style, 10, 10, 200, 200, nullptr, nullptr, Shell.instance, nullptr);
  if (!w) return;
  RECT wr, cr;
  GetWindowRect(w, &wr);
  GetClientRect(w, &cr);
  *x = ((wr.right - wr.left) - (cr.right - cr.left)) / 2;
  *y = ((wr.bottom - wr.top) - (cr.bottom - cr.top)) / 2;
  DestroyWindow(w);
}

// Each block goes back through the allocator family that made it, and each pointer is cleared, so
// this is harmless after a partial AllocateWorkBuffers or when called twice.
void FreeWorkBuffers() {
  for (void*& b : Shell.largeWorkBuffers) {
    // MEM_RELEASE demands a size of 0 and gives back the whole reservation made by VirtualAlloc.
    if (b) VirtualFree(b, 0, MEM_RELEASE);
    b = nullptr;
  }
  for (void*& b : Shell.mediumWorkBuffers) {
    if (b) GlobalFree(static_cast<HGLOBAL>(b));
    b = nullptr;
  }
  if (Shell.smallWorkBuffer) GlobalFree(static_cast<HGLOBAL>(Shell.smallWorkBuffer));
  Shell.smallWorkBuffer = nullptr;
}

// Stops at the first failure and leaves the earlier blocks allocated; InitApplication then returns
// kStartupMemory and ShutdownApplication frees them through FreeWorkBuffers. The large blocks
// arrive zeroed from VirtualAlloc, but the GMEM_FIXED ones hold undefined contents.
bool AllocateWorkBuffers() {
  for (void*& b : Shell.largeWorkBuffers) {
    b = VirtualAlloc(nullptr, kLargeWorkBufferBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!b) return false;
  }
  for (void*& b : Shell.mediumWorkBuffers) {
    // With GMEM_FIXED the returned handle is the memory address itself, so it can be stored as a
    // plain pointer and cast back to HGLOBAL for GlobalFree.
    b = reinterpret_cast<void*>(GlobalAlloc(GMEM_FIXED, kMediumWorkBufferBytes));
    if (!b) return false;
  }
  Shell.smallWorkBuffer = reinterpret_cast<void*>(GlobalAlloc(GMEM_FIXED, kSmallWorkBufferBytes));
  return Shell.smallWorkBuffer != nullptr;
}

void CreateFonts() {
  char fontPath[MAX_PATH];
  std::snprintf(fontPath, sizeof fontPath, "%s%s", Shell.programFolder, kFontResourceFile);
  // The file is looked for first, and AddFontResourceA returns the number of fonts added, 0 on
  // failure. The flag must record real success, because ShutdownApplication removes the font
  // resource only when it is set.
  Shell.fontResourceAdded = GetFileAttributesA(fontPath) != INVALID_FILE_ATTRIBUTES &&
                            AddFontResourceA(fontPath) > 0;
  Shell.boldFontIsDefault = !Shell.fontResourceAdded;
  // The positive height asks for a 16 pixel character cell. Without the font file the face name is
  // null, and GDI picks a bold font from the swiss family and the other attributes.
  Shell.boldFont = CreateFontA(16, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS | DEFAULT_PITCH,
                               Shell.fontResourceAdded ? "JOQ Bold Font" : nullptr);
  Shell.smallFont = CreateFontA(12, 0, 0, 0, Shell.runningOnNt ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                FF_SWISS | DEFAULT_PITCH, nullptr);
}

void LoadCursors() {
  for (int i = 0; i < kCursorCount; ++i) Shell.cursors[i] = LoadCursorA(Shell.instance, kCursorNames[i]);
  // The help cursor belongs to the system, so it is kept outside Shell.cursors and the
  // DestroyCursor loop at shut-down does not touch it.
  Shell.helpCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HELP));
}

// VkKeyScanA returns the virtual key in the low byte and the shift state in the high byte; only
// the key is kept. The result depends on the keyboard layout: where '<' and '>' sit on one key,
// vkLess and vkGreater are equal. A character the layout lacks gives 0xFF.
void LookUpHookKeys() {
  Shell.vkLess = LOBYTE(VkKeyScanA('<'));
  Shell.vkGreater = LOBYTE(VkKeyScanA('>'));
  Shell.vkS = LOBYTE(VkKeyScanA('s'));
  Shell.vkY = LOBYTE(VkKeyScanA('y'));
  Shell.vkN = LOBYTE(VkKeyScanA('n'));
  Shell.vkH = LOBYTE(VkKeyScanA('h'));
}

HHOOK KeyboardHook = nullptr;

// Destroying an owner window also destroys the windows it owns, so a stored handle may already be
// dead; IsWindow catches that. The reference clears the caller's variable, which makes a second
// call do nothing.
void DestroyIfWindow(HWND& w) {
  if (w && IsWindow(w)) DestroyWindow(w);
  w = nullptr;
}

}  // namespace

const char kWelcomeText[] =
    "Welcome To Ostrevan!\n"
    "Here are a few quick tips to help you get started.\n\n"
    "1. Select your Sound Card Input and Output Devices in the Options/Audio Device Setup Menu. "
    "If you will want the feel of realtime latencies for use with VST synths or live input monitoring, "
    "you will need to set your PreLoad Buffers and Buffer Size to 4 x 128 or lower. For more stable "
    "performance at low latencies, you may want to select the ASIO driver model under the Options/Audio "
    "Driver Model Menu. Then use the Driver Setup option in the same menu to adjust your buffer size "
    "down to a small size.\n\n"
    "2. Save the default preference file in the File/Preferences Menu to retain your audio device setup.\n\n"
    "3. Explore the power of the Function-Key (F1-F12) Workspace Views for instant access to the many "
    "different MultiTrack, Mixer and Auxillary window configurations.\n\n"
    "4. Take some time to read the Kelvarion Help Information located in the Info Menu.\n\n"
    "5. You may also add new .wav files directly to the MultiTrack from the File menu or simply "
    "Left-Click on a MultiTrack Record button and start recording.\n\n"
    "6. Download and install some of the Shades options. Load a new Shade from the File menu and see "
    "how the graphic look of the interface can be altered to suit your personal tastes.";

// The first failed test decides the message, because the returned id is also the string resource
// RunOstrevan shows. The RAM limit is decimal: 64 MiB is 67,108,864 bytes and passes with about 3
// million to spare.
StartupErrorId CheckMachine(int screenWidth, int bitsPerPixel, unsigned long long physicalBytes) {
  if (screenWidth < 1024) return kStartupResolution;
  if (bitsPerPixel < 16) return kStartupColours;
  if (physicalBytes < 64000000ull) return kStartupRam;
  return kStartupOk;
}

// Has to run before CheckMachine, which reads the screen size and colour depth stored here, and
// before anything that builds a path from Shell.programFolder.
void MeasureScreenAndCreateFolders() {
  ScreenMetrics& s = Shell.screen;
  s.width = GetSystemMetrics(SM_CXSCREEN);
  s.height = GetSystemMetrics(SM_CYSCREEN);
  RECT work;
  if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
    s.workLeft = work.left;
    s.workTop = work.top;
    // The task bar takes space on one axis, and the other comes out 0: a 1920 x 1080 screen with a
    // 1920 x 1040 work area gives width 0 and height 40. The work area is that of the primary
    // monitor, so this must be computed before the size is replaced by the virtual screen below.
    s.taskBarWidth = (work.right - work.left) < s.width ? s.width - (work.right - work.left) : 0;
    s.taskBarHeight = (work.bottom - work.top) < s.height ? s.height - (work.bottom - work.top) : 0;
  }
  // From here on width and height span all monitors: two of 1920 x 1080 side by side give 3840 x
  // 1080. A system that does not know these metrics returns 0, and the primary size stays.
  int vw = GetSystemMetrics(SM_CXVIRTUALSCREEN), vh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (vw > 0 && vh > 0) { s.width = vw; s.height = vh; }
  HDC screenDc = GetDC(nullptr);
  // Colour depth is bits per pixel times planes, since a device may spread its colour bits over
  // several planes.
  s.bitsPerPixel = GetDeviceCaps(screenDc, BITSPIXEL) * GetDeviceCaps(screenDc, PLANES);
  ReleaseDC(nullptr, screenDc);

  s.captionHeight = GetSystemMetrics(SM_CYCAPTION);
  s.menuHeight = GetSystemMetrics(SM_CYMENU);
  s.dialogFrameX = GetSystemMetrics(SM_CXDLGFRAME);
  s.dialogFrameY = GetSystemMetrics(SM_CYDLGFRAME);
  // These thicknesses are measured on real windows with the given styles, separately from the
  // system metrics read just above. The doubled values that follow cover both sides of a window,
  // as needed to turn a client size into a window size.
  MeasureFrame(WS_POPUP | WS_THICKFRAME, &s.sizeFrameX, &s.sizeFrameY);
  MeasureFrame(WS_POPUP | WS_DLGFRAME, &s.dlgFrameX, &s.dlgFrameY);
  s.sizeFrameX2 = 2 * s.sizeFrameX;
  s.sizeFrameY2 = 2 * s.sizeFrameY;
  s.dlgFrameX2 = 2 * s.dlgFrameX;
  s.dlgFrameY2 = 2 * s.dlgFrameY;

  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  char* cut = std::strrchr(module, '\\');
  // Cuts just behind the last backslash and keeps it: "C:\Prog\app.exe" becomes "C:\Prog\".
  if (cut) cut[1] = 0;
  std::snprintf(Shell.programFolder, MAX_PATH, "%s", module);
  for (const char* name : kSubFolders) {
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s%s", Shell.programFolder, name);
    // Changing into the folder serves as the test for its existence. It moves the current
    // directory as a side effect, which is why the directory is set back to the program folder
    // after the loop.
    if (!SetCurrentDirectoryA(path)) CreateDirectoryA(path, nullptr);
  }
  SetFolderPath(Shell.altPeakDataFolder, "AltPeakData");
  SetFolderPath(Shell.nativePlugInFolder, "Native_PlugIns");
  SetFolderPath(Shell.directXPresetFolder, "DirectX_Presets");
  SetFolderPath(Shell.vstPlugInFolder, "VST_PlugIns");
  SetFolderPath(Shell.vstPresetFolder, "VST_Presets");
  SetFolderPath(Shell.shadesFolder, "Shades");
  SetFolderPath(Shell.configurationFolder, "Configuration");
  SetCurrentDirectoryA(Shell.programFolder);
  ResetMixerChannelOrder();
}

// Returns false at the first class that cannot be registered. CS_OWNDC gives each window a private
// device context that keeps its selected objects between uses; InitApplication relies on this when
// it selects the bold font into mainDc once.
bool RegisterWindowClasses() {
  const UINT w1 = CS_OWNDC | CS_HREDRAW | CS_VREDRAW | CS_BYTEALIGNCLIENT;
  // Without CS_DBLCLKS a window receives no double-click messages, so the classes using this style
  // are the ones that can react to them.
  const UINT w2 = w1 | CS_DBLCLKS;
  const UINT w3 = CS_OWNDC | CS_SAVEBITS | CS_BYTEALIGNCLIENT;
  const UINT w4 = CS_OWNDC | CS_BYTEALIGNCLIENT;
  struct ClassRow { const char* name; UINT style; WNDPROC proc; int extra; };
  const ClassRow rows[] = {
      {"KELVARION_MAIN", w1, MainWndProc, 0},
      {"JOQ_DEBUG", CS_BYTEALIGNCLIENT, DebugBoxWndProc, 0},
      {"KELVARION_MESSAGE", w3, PopupWndProc, 0},
      {"KELVARION_FULLMIXER", w2, FullMixerWndProc, 4},
      {"KELVARION_ZOOMMIXER", w1, ZoomMixerWndProc, 4},
      {"KELVARION_EPLDMIXER", w1, ExplodedMixerWndProc, 4},
      {"KELVARION_WIDEMIXER", w1, WideMixerWndProc, 4},
      {"KELVARION_MULTITRACK", w2, MultiTrackWndProc, 0},
      {"KELVARION_REGIONS", w2, RegionsWndProc, 0},
      {"KELVARION_FXCHOICES", w2, FxChoicesWndProc, 0},
      {"KELVARION_FXPREPATCHES", w2, FxPrePatchesWndProc, 0},
      {"KELVARION_FXPSTPATCHES", w2, FxPostPatchesWndProc, 0},
      {"KELVARION_FXFRESPATCHES", w2, FxFResPatchesWndProc, 0},
      {"Ulbrim_DirXPropertyPage", w4, DirectXPropertyWndProc, 4},
      {"Ulbrim_VstPropertyPage", w4, VstEditorFrameWndProc, 4},
      {"KELVARION_PROGRESSBAR", w3, ProgressBarWndProc, 0},
      {"KELVARION_RECORD", w4, RecordViewWndProc, 0},
      {"KELVARION_RECORDREMOTE", w4, RecordRemoteTransportWndProc, 0},
      {"KELVARION_SOUNDFILE", w2, SoundFileWndProc, 0},
      {"KELVARION_LIBRARY", w2, LibraryWndProc, 4},
      {"KELVARION_AUTOGALLERY", w2, AutomationGalleryWndProc, 0},
      {"KELVARION_USERINPUTSMPTE", w3, SmpteEntryPopupWndProc, 0},
      {"KELVARION_USERINPUTCTRLTRACK", w3, ControlTrackCmdPopupWndProc, 0},
      {"KELVARION_CTRLTRACK", w2, ControlTrackViewWndProc, 0},
      {"KELVARION_FILEVIEW", w2, FileViewWndProc, 0},
      {"KELVARION_POPUPFADER", w4, PopupFaderWndProc, 0},
  };
  static_assert(sizeof rows / sizeof rows[0] == 26, "26 window classes are registered at start-up");
  HCURSOR arrow = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  for (const ClassRow& r : rows) {
    WNDCLASSA wc = {};
    wc.style = r.style;
    wc.lpfnWndProc = r.proc;
    wc.cbWndExtra = r.extra;
    wc.hInstance = Shell.instance;
    wc.hCursor = arrow;
    wc.lpszClassName = r.name;
    // The main window and MainAlt share this class and are both created with a null menu, so the
    // menu comes from the class. InitApplication later fetches it with GetMenu.
    if (r.proc == MainWndProc) {
      wc.hIcon = LoadIconA(Shell.instance, "MainIcon");
      wc.lpszMenuName = "MainMenu";
    }
    if (r.proc == DebugBoxWndProc) wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    WNDCLASSA existing;
    // Registering a name twice in one module fails, which would end start-up with
    // kStartupClassRegister; skipping lets the function run again in the same process.
    if (GetClassInfoA(Shell.instance, r.name, &existing)) continue;   // already registered in this process
    if (!RegisterClassA(&wc)) return false;
  }
  return true;
}

void ShowFirstRunBox() {
  Shell.firstRunBoxShown = true;
  ShowMessageBox(Shell.mainWindow, kWelcomeText, "WELCOME", MB_ICONINFORMATION, kMbOk, -1, -1);
}

// Returns at the first fatal step and cleans up nothing itself; RunOstrevan shows the error and
// calls ShutdownApplication, which releases whatever was made so far.
StartupErrorId InitApplication() {
  SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
  // S_FALSE, meaning COM was already initialised on this thread, also counts as success and also
  // needs its CoUninitialize. A real failure must not be balanced, hence the flag.
  Shell.comInitialised = SUCCEEDED(CoInitialize(nullptr));

  OSVERSIONINFOA version = {};
  // GetVersionExA fails unless the structure size is filled in first.
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  if (version.dwPlatformId == VER_PLATFORM_WIN32s) return kStartupPlatform;
  Shell.runningOnNt = version.dwPlatformId == VER_PLATFORM_WIN32_NT;

  MeasureScreenAndCreateFolders();
  MEMORYSTATUSEX memory = {};
  memory.dwLength = sizeof memory;
  GlobalMemoryStatusEx(&memory);
  StartupErrorId id = CheckMachine(Shell.screen.width, Shell.screen.bitsPerPixel, memory.ullTotalPhys);
  if (id != kStartupOk) return id;

  id = CreateWorkerThreads();
  if (id != kStartupOk) return id;
  if (!AllocateWorkBuffers()) return kStartupMemory;

  // The command line may name a preferences file, so it is parsed before loading; null stands for
  // no file named. LoadSkinBitmaps(nullptr) then takes its Shades path from those preferences and
  // so cannot move above them.
  ParsePrfArgument();
  LoadPreferences(Shell.prefsPath[0] ? Shell.prefsPath : nullptr);
  id = LoadSkinBitmaps(nullptr);
  if (id != kStartupOk) return id;
  CreatePensAndColours();
  if (!RegisterWindowClasses()) return kStartupClassRegister;
  CreateFonts();
  ParseFkyArguments();
  // Loads both F-key sets, alt 0 and 1. The second argument is true exactly when the command line
  // gave no path for that set.
  for (int alt = 0; alt < 2; ++alt)
    LoadFKeyFile(Shell.fkyPath[alt][0] ? Shell.fkyPath[alt] : nullptr, Shell.fkyPath[alt][0] == 0, alt);
  LoadCursors();

  RECT r;
  GetFKeyMainWindowRect(&r);
  // The rectangle comes from the F-key data loaded above. CreateWindowExA wants a width and
  // height, so the edges are subtracted.
  Shell.mainWindow = CreateWindowExA(0, "KELVARION_MAIN", "Ostrevan", WS_POPUP | WS_SYSMENU | WS_THICKFRAME,
                                     r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                     Shell.instance, nullptr);
  if (!Shell.mainWindow) return kStartupWindowCreate;
  Shell.mainDc = GetDC(Shell.mainWindow);
  if (Shell.mainDc && Shell.boldFont) SelectObject(Shell.mainDc, Shell.boldFont);
  ShowWindow(Shell.mainWindow, SW_SHOW);
  UpdateWindow(Shell.mainWindow);

  // Owned by the main window, so it is destroyed along with it at the latest. It is created
  // without WS_VISIBLE and not shown here.
  Shell.mainAlt = CreateWindowExA(WS_EX_TOPMOST, "KELVARION_MAIN", "MainAlt", WS_POPUP, 6, 6,
                                  Shell.screen.width - 6, Shell.screen.height - 6, Shell.mainWindow, nullptr,
                                  Shell.instance, nullptr);
  if (!Shell.mainAlt) return kStartupWindowCreate;

  Shell.mainMenu = GetMenu(Shell.mainWindow);
  InitMenuChecks();
  RegisterFxExecuteMessage();

  OpenMidiDevices();
  // Held while the views and the mixer are built. An early return leaves it set, which is
  // acceptable because only the error box and shut-down follow.
  MtRedrawSuspended = true;
  id = InitViewsAndBuffers();
  if (id != kStartupOk) return id;
  InitMixer();
  MtRedrawSuspended = false;

  // The hook covers this thread only and its procedure lies in this process, so no module handle
  // is needed. A failure does not stop start-up; it is only recorded in keyboardHookInstalled.
  KeyboardHook = SetWindowsHookExA(WH_KEYBOARD, KeyboardHookProc, nullptr, GetCurrentThreadId());
  Shell.keyboardHookInstalled = KeyboardHook != nullptr;
  LookUpHookKeys();
  PrimeWorkerThreads();
  RecallFKeyLayout(0, true);
  FocusViewByNumber(FKeyStartupFocusedView());
  ResumeRamPreloadThread();

  InitSyncDevices();
  LoadRecentLists();
  if (Working.automationGalleryFolder[0]) OpenAutomationGalleryFolder(Working.automationGalleryFolder);
  SetSmpteFrameRate(Prefs.smpteRateCode);
  SetTimeMode(Prefs.timeMode);
  StartupComplete = true;
  if (Working.midiControlTemplatePath[0]) OpenMidiControlTemplate(Working.midiControlTemplatePath);
  // Only COM ports 1 and 2 are accepted; any other stored value leaves the port closed.
  if (Prefs.controlTrackComPort == 1 || Prefs.controlTrackComPort == 2) OpenControlTrackComPort(Prefs.controlTrackComPort);
  if (Prefs.priorityClass != kPriorityClassNormal) SetProcessPriorityClass(Prefs.priorityClass, true);

  SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
  // The test is for the default preferences file, so the welcome box comes back at each start
  // until that file has been saved.
  if (!DefaultPreferencesFileExists()) ShowFirstRunBox();
  // Cleared last, so that nothing the steps above did to the session counts as an unsaved change.
  SessionModified = false;
  return kStartupOk;
}

// Runs after a normal quit and after a failed start-up, so handles are tested before release and
// cleared afterwards. Devices and views close before the shared buffers and graphics objects go,
// and the main windows are destroyed near the end.
void ShutdownApplication() {
  ClipCursor(nullptr);
  ReleaseCapture();
  if (Shell.mainWindow) SetFocus(Shell.mainWindow);
  CloseControlTrackComPort();
  SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
  SwitchOffRamWorkingOptions();
  PauseRamPreloadThread();
  CloseMidiDevices();
  ReleaseSyncDevices();
  ShutdownViewsAndBuffers();
  if (KeyboardHook) UnhookWindowsHookEx(KeyboardHook);
  KeyboardHook = nullptr;
  Shell.keyboardHookInstalled = false;
  FreeWorkBuffers();
  FreeAllRateConverterTables();
  StopWorkerThreads();
  CloseMessagePopup();
  // This also deletes the pattern brushes made from skin bitmaps, so it comes before the bitmaps
  // themselves are freed.
  DeletePensAndBrushes();
  FreeSkinBitmaps();

  SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
  for (HCURSOR& c : Shell.cursors) {
    if (c) DestroyCursor(c);
    c = nullptr;
  }
  if (Shell.mainDc) ReleaseDC(Shell.mainWindow, Shell.mainDc);
  Shell.mainDc = nullptr;
  if (Shell.boldFont) DeleteObject(Shell.boldFont);
  if (Shell.smallFont) DeleteObject(Shell.smallFont);
  Shell.boldFont = Shell.smallFont = nullptr;
  // RemoveFontResourceA must be given the same path that CreateFonts added, so it is rebuilt the
  // same way.
  if (Shell.fontResourceAdded) {
    char fontPath[MAX_PATH];
    std::snprintf(fontPath, sizeof fontPath, "%s%s", Shell.programFolder, kFontResourceFile);
    RemoveFontResourceA(fontPath);
    Shell.fontResourceAdded = false;
  }

  DestroyIfWindow(Views.fullMixer);
  DestroyIfWindow(Views.zoomMixer);
  DestroyIfWindow(Views.explodedMixer);
  DestroyIfWindow(Views.wideMixer);
  DestroyProgressBarWindow();
  DestroyViewWindows();
  // MainAlt is owned by the main window and therefore goes first; the views above are likewise
  // gone before the main window.
  DestroyIfWindow(Shell.mainAlt);
  DestroyIfWindow(Shell.mainWindow);
  if (Shell.comInitialised) CoUninitialize();
  Shell.comInitialised = false;
}

// Fills in Shell.instance and the command line before InitApplication, which needs both. A failed
// start-up returns 0; otherwise the result is the code carried by the quit message.
int RunOstrevan(HINSTANCE instance, const char* commandLine, int) {
  Shell.instance = instance;
  std::snprintf(Shell.commandLine, sizeof Shell.commandLine, "%s", commandLine ? commandLine : "");
  StartupErrorId id = InitApplication();
  if (id != kStartupOk) {
    char text[257] = {};
    // The error id doubles as the string resource number. The buffer is zeroed, so a missing
    // string shows an empty box instead of stray bytes.
    LoadStringA(instance, id, text, sizeof text);
    MessageBoxA(nullptr, text, "WARNING!", MB_ICONERROR | MB_TOPMOST | MB_TASKMODAL);
    ShutdownApplication();
    return 0;
  }
  // Copied afresh from the argument, so OpenCommandLineFiles starts from the full line whatever
  // the parsing during start-up left in Shell.commandLine.
  std::snprintf(Shell.commandLine, sizeof Shell.commandLine, "%s", commandLine ? commandLine : "");
  OpenCommandLineFiles();
  MSG msg = {};
  int quitCode = 0;
  for (;;) {
    // GetMessageA returns 0 for WM_QUIT and -1 for an error; the comparison ends the loop on both,
    // where a plain truth test would keep looping on -1.
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    // The close has run (it set the global pause and posted the quit): the
    // loop ends here even when a loop the close ran inside, a popup menu's
    // or a popup's, took the quit message out of the queue.
    if (GlobalPauseFlag) {
      // Takes a quit message still waiting in the queue to obtain its exit code. If an inner loop
      // already consumed it, quitCode stays 0.
      if (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) quitCode = static_cast<int>(msg.wParam);
      break;
    }
  }
  ShutdownApplication();
  return quitCode;
}
