// A DLL with the other plug-in exports but no FxInit: not a plug-in.
#include <windows.h>
#include <cstdint>
extern "C" __declspec(dllexport) int32_t WINAPI FxMainHandler(int32_t) { return 0; }
