// What the tests' own VST plug-ins (test_vst_gain.dll, test_vst_synth.dll)
// and MIDI editing module (test_midi_module.dll) share: the interface
// declarations of the program (plugins/vst_interface.h), the settings file
// beside the DLL (same name, ".cfg", one "key value" a line), a log beside
// it (".log", one line per call worth seeing) and the plug-ins' editor.
#pragma once
#include <windows.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include "plugins/vst_interface.h"

namespace vsttest {

inline HMODULE& Self() { static HMODULE m = nullptr; return m; }
inline std::string& Base() { static std::string b; return b; }   // path without ".dll"
inline std::map<std::string, std::string>& Settings() { static std::map<std::string, std::string> s; return s; }

inline void Log(const char* format, ...) {
  char line[1024];
  va_list a;
  va_start(a, format);
  vsnprintf(line, sizeof line, format, a);
  va_end(a);
  HANDLE f = CreateFileA((Base() + ".log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD done;
  WriteFile(f, line, (DWORD)strlen(line), &done, nullptr);
  WriteFile(f, "\n", 1, &done, nullptr);
  CloseHandle(f);
}

// The DLL's path without ".dll" into Base(); then each "key value" line of
// its settings file to f (keys may repeat).
template <typename F> void ReadSettingLines(F f) {
  char path[MAX_PATH];
  GetModuleFileNameA(Self(), path, MAX_PATH);
  Base() = path;
  Base() = Base().substr(0, Base().rfind('.'));
  FILE* file = fopen((Base() + ".cfg").c_str(), "r");
  if (!file) return;
  char line[512];
  while (fgets(line, sizeof line, file)) {
    char key[64] = {}, value[440] = {};
    if (sscanf(line, "%63s %439[^\r\n]", key, value) >= 1) f(std::string(key), value);
  }
  fclose(file);
}
// Reads the settings once (the first effect made).
inline void ReadSettings() {
  ReadSettingLines([](const std::string& key, const char* value) { Settings()[key] = value; });
}
inline int Setting(const char* key, int otherwise) {
  auto i = Settings().find(key);
  return i == Settings().end() ? otherwise : atoi(i->second.c_str());
}

// The editor: a child window of the host's container, of a class of its own,
// with the size the settings give ("editor W H"). The class goes with the
// DLL (DllMain calls UnregisterEditorClass as it is freed): a class left
// behind would keep this DLL's window procedure, and a later DLL loaded at
// the same address would make its editors with it.
constexpr char kEditorClass[] = "TestVstEditorPanel";
inline LRESULT CALLBACK EditorProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
inline void UnregisterEditorClass() { UnregisterClassA(kEditorClass, Self()); }
inline HWND OpenEditor(HWND parent, const VstEditorRect& r) {
  WNDCLASSA c = {};
  c.lpfnWndProc = EditorProc;
  c.hInstance = Self();
  c.lpszClassName = kEditorClass;
  c.hbrBackground = (HBRUSH)GetStockObject(GRAY_BRUSH);
  RegisterClassA(&c);
  return CreateWindowExA(0, c.lpszClassName, "Test VST Editor", WS_CHILD | WS_VISIBLE, 0, 0, r.right - r.left,
                         r.bottom - r.top, parent, nullptr, Self(), nullptr);
}

}  // namespace vsttest
