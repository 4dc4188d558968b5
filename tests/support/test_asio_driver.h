// The project's test ASIO driver (tests/programs/test_asio_dll.cpp) as the
// tests use it: registered in the prefix under its name, configured through
// its settings file (named in OSTREVAN_TEST_ASIO, which started programs
// inherit), stepped from a test in the host's own process, and what its
// capture file holds decoded to sample values. Test threads only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

extern const char kTestAsioName[];   // the driver's name in the registry

// Writes the registry entries of the driver (the DLL beside the test program).
bool RegisterTestAsioDriver();
// Writes the settings file (lines "key=value") in a scratch folder and points
// OSTREVAN_TEST_ASIO at it; returns the file's path.
std::string WriteTestAsioSettings(const std::string& folder, const std::string& lines);

// The driver's own test calls, in this process (0 when not loaded).
int StepTestAsio(int switches);
void SendTestAsioReset();
int TestAsioOutputReadyCallCount();
int TestAsioCreatedBufferSize();

// The capture file's samples of one channel of `channels`, each of `bytes`
// bytes (2, 3 or 4), as signed values of that width.
std::vector<int32_t> CapturedChannel(const std::string& captured, int channels, int bytes, int channel);
