// The tests' own DirectShow filter (tests/programs/test_dx_filter_dll.cpp) as
// the tests use it: registered in the test's Wine prefix by its own
// DllRegisterServer, its list entries found by name, the bytes of its
// IPersistStream state, and the host's float round trip of a sample through
// its gain. Test threads only.
#pragma once
#include <cstdint>
#include <vector>
#include "plugins/plugin_services.h"
#include "tests/support/plugin_test_setup.h"   // ListedPlugIn

bool RegisterTestDxFilters();
// While on, every test filter's input refuses every format: an instance
// made or reconnected then cannot connect its pins.
void RefuseTestDxFormats(bool on);
// COM, the filters registered and the plug-in system loaded in the test's
// process as the program loads it; the gain filter's number (-1 with a failure).
FxPlugInNumber LoadTestGainFilter();
// The filter's state: "OTDX", the gain, the mode (0 each block once, 1 the
// first half, 2 three times), the number of property pages.
std::vector<uint8_t> TestDxFilterState(float gain, int32_t mode, int32_t pages = 1);
// A 24-bit-scale engine sample through the gain as the host and the filter
// compute it: to a float at full scale 1.0, times the gain, back times 2^23
// rounded to even.
int32_t GainedThroughFloat(int32_t sample, float gain);
// The property window class in the test's own process (start-up registers
// it in the program), so that its windows open here too.
void RegisterDxPropertyWindowClass();
