// Start-up and shut-down (first cut: main window and message loop).
#include "shell/startup.h"
#include <cstring>

namespace {
LRESULT CALLBACK TempMainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CLOSE) { DestroyWindow(w); PostQuitMessage(0); return 0; }
  return DefWindowProcA(w, m, wp, lp);
}
}  // namespace

StartupErrorId InitApplication() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = TempMainProc;
  wc.hInstance = Shell.instance;
  wc.lpszClassName = "KELVARION_MAIN";
  if (!RegisterClassA(&wc)) return kStartupClassRegister;
  Shell.mainWindow = CreateWindowExA(0, "KELVARION_MAIN", "Ostrevan", WS_POPUP | WS_SYSMENU | WS_THICKFRAME,
                                     0, 0, 1024, 768, nullptr, nullptr, Shell.instance, nullptr);
  if (!Shell.mainWindow) return kStartupWindowCreate;
  ShowWindow(Shell.mainWindow, SW_SHOW);
  return kStartupOk;
}

void ShutdownApplication() {}

int RunOstrevan(HINSTANCE instance, const char* commandLine, int) {
  Shell.instance = instance;
  std::strncpy(Shell.commandLine, commandLine ? commandLine : "", sizeof Shell.commandLine - 1);
  StartupErrorId id = InitApplication();
  if (id != kStartupOk) {
    char text[257] = {};
    LoadStringA(instance, id, text, sizeof text);
    MessageBoxA(nullptr, text, "WARNING!", MB_ICONERROR | MB_TOPMOST | MB_TASKMODAL);
    ShutdownApplication();
    return 0;
  }
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) { TranslateMessage(&msg); DispatchMessageA(&msg); }
  ShutdownApplication();
  return static_cast<int>(msg.wParam);
}
