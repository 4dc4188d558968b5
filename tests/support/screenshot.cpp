// Screenshots of the test display (see screenshot.h).
#include "tests/support/screenshot.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

void SaveScreenshot(const char* name) {
  const char* root = std::getenv("OSTREVAN_TEST_ROOT");
  ASSERT_NE(root, nullptr);
  const std::string unixPath = std::string(root) + "/screenshots/" + name + ".png";
  std::string command = "/bin/sh -c \"mkdir -p '" + std::string(root) + "/screenshots' && import -window root '" +
                        unixPath + "' 2> /dev/null\"";
  STARTUPINFOA si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  // CreateProcessA takes a non-const command line, so it gets a writable copy with its own
  // terminator.
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      << "GetLastError " << GetLastError();
  WaitForSingleObject(pi.hProcess, 20000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  char dosPath[MAX_PATH];
  // Z: is Wine's usual drive for the Unix root: /tmp/a.png becomes Z:\tmp\a.png.
  std::snprintf(dosPath, sizeof dosPath, "Z:%s", unixPath.c_str());
  for (char* p = dosPath; *p; ++p)
    if (*p == '/') *p = '\\';
  // The wait does not follow a Unix child under Wine: the file is polled for.
  std::string png;
  // A complete PNG ends with the type "IEND" and a 4-byte CRC, so the type sits 8 bytes before the
  // end. 200 waits of 50 ms give up after about 10 s.
  for (int i = 0; i < 200 && (png.size() < 1000 || png.substr(png.size() - 8, 4) != "IEND"); ++i) {
    Sleep(50);
    png = ReadWholeFile(dosPath);
  }
  ASSERT_GT(png.size(), 1000u) << unixPath;
  // The signature's first byte is 0x89; the letters follow it.
  EXPECT_EQ(png.substr(1, 3), "PNG");
}
