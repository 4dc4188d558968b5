// The test ASIO driver as the tests use it (see test_asio_driver.h).
#include "tests/support/test_asio_driver.h"
#include <windows.h>
#include "tests/support/test_paths.h"

// Registers the test ASIO driver, writes its settings, calls the test functions its DLL exports
// and decodes captured samples. The entry under SOFTWARE\ASIO gives a CLSID, and the
// InprocServer32 key of that CLSID gives the DLL's path, so a host needs both to load the driver.
// The calls look the DLL up afresh each time and do nothing, or return 0, when it is not loaded.
const char kTestAsioName[] = "Ostrevan Test Asio";

namespace {

const char kClsid[] = "{5A1C0F7E-3B2D-4E8A-9C61-0D7E2B4F8A13}";

bool SetString(HKEY root, const std::string& key, const char* name, const std::string& value) {
  HKEY k;
  if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return false;
  // The size of a REG_SZ value includes its terminating zero, hence the + 1.
  LONG r = RegSetValueExA(k, name, 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)value.size() + 1);
  RegCloseKey(k);
  return r == ERROR_SUCCESS;
}

void* DriverCall(const char* name) {
  // Finds the DLL only if the process has already loaded it, and takes no reference that would
  // keep it loaded.
  HMODULE m = GetModuleHandleA("test_asio.dll");
  return m ? reinterpret_cast<void*>(GetProcAddress(m, name)) : nullptr;
}

}  // namespace

bool RegisterTestAsioDriver() {
  const std::string entry = std::string("SOFTWARE\\ASIO\\") + kTestAsioName;
  const std::string server = std::string("CLSID\\") + kClsid + "\\InprocServer32";
  return SetString(HKEY_LOCAL_MACHINE, entry, "CLSID", kClsid) &&
         SetString(HKEY_LOCAL_MACHINE, entry, "Description", kTestAsioName) &&
         SetString(HKEY_CLASSES_ROOT, server, nullptr, TestBinFolder() + "test_asio.dll") &&
         SetString(HKEY_CLASSES_ROOT, server, "ThreadingModel", "Apartment");
}

std::string WriteTestAsioSettings(const std::string& folder, const std::string& lines) {
  const std::string path = folder + "test_asio.ini";
  WriteWholeFile(path, lines);
  SetEnvironmentVariableA("OSTREVAN_TEST_ASIO", path.c_str());
  return path;
}

int StepTestAsio(int switches) {
  auto f = reinterpret_cast<int (*)(int)>(DriverCall("TestAsioStep"));
  return f ? f(switches) : 0;
}
void SendTestAsioReset() {
  if (auto f = reinterpret_cast<void (*)()>(DriverCall("TestAsioSendReset"))) f();
}
int TestAsioOutputReadyCallCount() {
  auto f = reinterpret_cast<int (*)()>(DriverCall("TestAsioOutputReadyCalls"));
  return f ? f() : 0;
}
int TestAsioCreatedBufferSize() {
  auto f = reinterpret_cast<int (*)()>(DriverCall("TestAsioBufferSize"));
  return f ? f() : 0;
}

std::vector<int32_t> CapturedChannel(const std::string& captured, int channels, int bytes, int channel) {
  std::vector<int32_t> out;
  const size_t frame = (size_t)channels * bytes;
  // For 2 channels of 3 bytes, channel 1 is read at 3, 9, 15 and so on. A cut-off last sample is
  // dropped, and a frame of 0 would never advance.
  for (size_t at = (size_t)channel * bytes; at + bytes <= captured.size() && frame; at += frame) {
    uint32_t v = 0;
    for (int b = 0; b < bytes; b++) v |= (uint32_t)(uint8_t)captured[at + b] << (8 * b);
    const int shift = 32 - 8 * bytes;
    // Moves the sample's sign bit to bit 31 and back: 3 bytes FF FF FF give 0x00FFFFFF, then
    // 0xFFFFFF00, then -1.
    out.push_back((int32_t)(v << shift) >> shift);
  }
  return out;
}
