// Pendrasil's entry point and start-up: classes, script, font, the
// full-screen background and the welcome dialog, then the message loop.
#include <windows.h>

#include <new>

#include "setup/setup_install.h"
#include "setup/setup_resource_ids.h"
#include "setup/setup_state.h"
#include "setup/setup_windows.h"

namespace {

// Starts the program and runs its message loop. WinMain stores the instance and calls
// SetupWinMain, which has InitSetup fill g_setup and then pumps messages until the program quits.
// InitSetup checks the display, the folder and the script before it creates the main window, so a
// failure there shows just the message box. It returns zero on success, otherwise the id of the
// error's string resource.
int InitSetup() {
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  g_setup.yesKey = LOBYTE(VkKeyScanA('y'));
  g_setup.noKey = LOBYTE(VkKeyScanA('n'));
  g_setup.captionHeight = GetSystemMetrics(SM_CYCAPTION);
  g_setup.frameWidth = GetSystemMetrics(SM_CXDLGFRAME);
  g_setup.frameHeight = GetSystemMetrics(SM_CYDLGFRAME);
  g_setup.screenWidth = GetSystemMetrics(SM_CXSCREEN);
  g_setup.screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // Each size is halved on its own: 3840 x 2160 becomes 1920 x 1080, but 2560 x 1440 becomes 1280
  // x 1440.
  if (g_setup.screenWidth > 1920) g_setup.screenWidth /= 2;
  if (g_setup.screenHeight > 1920) g_setup.screenHeight /= 2;

  if (!RegisterSetupClasses()) return SetupErrorClass;
  HDC screen = GetDC(nullptr);
  // Colour depth is bits per pixel times planes: four planes of 1 bit give 4 and are refused.
  const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  ReleaseDC(nullptr, screen);
  if (bits < 16) return SetupErrorColours;

  // The setup folder: the current folder at start.
  char folder[MAX_PATH + 2] = {};
  DWORD n = GetCurrentDirectoryA(MAX_PATH, folder);
  if (n == 0 || n >= MAX_PATH) return SetupErrorInit;
  g_setup.setupFolder = folder;
  if (g_setup.setupFolder.back() != '\\') g_setup.setupFolder += '\\';
  // Clearing bit 0x20 folds 'a' to 'A'. A network path starts with two backslashes, so it fails
  // the drive test.
  const char drive = static_cast<char>(g_setup.setupFolder[0] & ~0x20);
  g_setup.fromFloppy = (drive == 'A' || drive == 'B') && g_setup.setupFolder[1] == ':';

  if (!g_setup.script.LoadFile((g_setup.setupFolder + "SETUP.INI").c_str())) return SetupErrorInit;
  if (!CheckSetupScript(g_setup.script)) return SetupErrorInit;

  g_setup.fontResourcePath = g_setup.setupFolder + "JOQfonts.dll";
  // Without the font file, or when no font is added from it, CreateFontA gets no face name and
  // chooses by the other attributes.
  g_setup.fontResourceAdded = GetFileAttributesA(g_setup.fontResourcePath.c_str()) != INVALID_FILE_ATTRIBUTES &&
                              AddFontResourceA(g_setup.fontResourcePath.c_str()) > 0;
  g_setup.font = CreateFontA(16, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, g_setup.fontResourceAdded ? (VARIABLE_PITCH | FF_SWISS) : DEFAULT_PITCH,
                             g_setup.fontResourceAdded ? "JOQ Bold Font" : nullptr);

  if (!CreateSetupMainWindow()) return SetupErrorWindow;
  if (LoadSetupBitmaps() != 0) return SetupErrorInit;
  ShowWindow(g_setup.mainWindow, SW_SHOW);
  UpdateWindow(g_setup.mainWindow);

  g_setup.script.ReadIniQuotedText(g_setup.installNewText, "INSTALL_NEW_TEXT");
  g_setup.script.ReadIniQuotedText(g_setup.pathText, "PATH_TEXT");
  g_setup.script.ReadIniQuotedText(g_setup.groupText, "GROUP_TEXT");
  g_setup.script.ReadIniQuotedText(g_setup.completeText, "COMPLETE_TEXT");

  if (!ShowWelcomeDialog()) return SetupErrorWindow;
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  return 0;
}

int SetupWinMain() {
  int error;
  try {
    error = InitSetup();
  } catch (const std::bad_alloc&) {
    error = SetupErrorMemory;
  }
  if (error) {
    char text[256] = {};
    LoadStringA(g_setup.instance, error, text, sizeof text);
    MessageBoxA(nullptr, text, "Pendrasil", MB_OK | MB_ICONERROR);
    // Also runs after an InitSetup that stopped part way, so FreeSetupResources has to cope with
    // members not yet set.
    FreeSetupResources();
    return error;
  }
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    // WM_CHAR comes from an earlier TranslateMessage; a character that HandleSetupDialogKey takes
    // is not dispatched to its window.
    if (msg.message == WM_CHAR && HandleSetupDialogKey(msg.wParam, msg.hwnd)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  FreeSetupResources();
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  g_setup.instance = instance;
  return SetupWinMain();
}
