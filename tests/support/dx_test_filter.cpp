// The tests' own DirectShow filter as the tests use it (see dx_test_filter.h).
#include "tests/support/dx_test_filter.h"
#include "tests/support/plugin_test_setup.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <cmath>
#include <cstring>
#include "tests/support/test_paths.h"
#include "plugins/plugin_services.h"

// Loads the test filter DLL, has it register itself and rebuilds the plug-in list around it, with
// helpers for state bytes, expected samples and the property window class. The module handle is
// kept in a function static, so registration and format refusal act on the same loaded DLL, and a
// failed load is not retried.
static HMODULE TestDxFilterDll() {
  static HMODULE dll = LoadLibraryA((TestBinFolder() + "test_dx_filter.dll").c_str());
  return dll;
}

bool RegisterTestDxFilters() {
  HMODULE dll = TestDxFilterDll();
  if (!dll) return false;
  auto reg = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(dll, "DllRegisterServer")));
  return reg && SUCCEEDED(reg());
}

void RefuseTestDxFormats(bool on) {
  HMODULE dll = TestDxFilterDll();
  auto refuse = dll ? reinterpret_cast<void(WINAPI*)(int)>(reinterpret_cast<void*>(GetProcAddress(dll, "TestDxRefuseFormats")))
                    : nullptr;
  // ASSERT_NE returns from this function only; the caller carries on after a failure.
  ASSERT_NE(refuse, nullptr) << "test_dx_filter.dll exports TestDxRefuseFormats";
  refuse(on ? 1 : 0);
}

FxPlugInNumber LoadTestGainFilter() {
  CoInitialize(nullptr);
  EXPECT_TRUE(RegisterTestDxFilters());
  // Registration comes before the scan that should list the filter. The EXPECT checks do not stop
  // the function, so a negative number can be returned.
  UnloadFxPlugIns();
  EXPECT_EQ(LoadFxPlugIns(), 0);
  const FxPlugInNumber p = ListedPlugIn("Ostrevan Test Gain");
  EXPECT_GE(p, 0);
  return p;
}

std::vector<uint8_t> TestDxFilterState(float gain, int32_t mode, int32_t pages) {
  // Sixteen bytes: the tag at 0, gain at 4, mode at 8 and pages at 12, each copied in native byte
  // order.
  std::vector<uint8_t> s(16);
  std::memcpy(s.data(), "OTDX", 4);
  std::memcpy(s.data() + 4, &gain, 4);
  std::memcpy(s.data() + 8, &mode, 4);
  std::memcpy(s.data() + 12, &pages, 4);
  return s;
}

int32_t GainedThroughFloat(int32_t sample, float gain) {
  // Single precision is kept throughout, so large samples can lose low bits. With gain 0.5,
  // 4194304 becomes 2097152; in the default rounding mode ties go to even, so 3 gives 2 and 5 also
  // gives 2.
  const float v = ((float)sample * (1.0f / 8388608.0f)) * gain * 8388608.0f;
  return (int32_t)std::nearbyint(v);
}

void RegisterDxPropertyWindowClass() {
  WNDCLASSA wc = {};
  // Makes repeated calls harmless, as a class name can be registered only once per module.
  if (GetClassInfoA(GetModuleHandleA(nullptr), "Ulbrim_DirXPropertyPage", &wc)) return;
  wc.style = CS_OWNDC | CS_DBLCLKS;
  wc.lpfnWndProc = DirectXPropertyWndProc;
  wc.cbWndExtra = 4;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "Ulbrim_DirXPropertyPage";
  RegisterClassA(&wc);
}
