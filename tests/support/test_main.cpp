// The main of the grouped test programs: every tests/*_test.cpp of a group is
// linked into one program, and ctest runs each file's tests in a process of its
// own with --test_file=NAME_test.cpp, so no test sees the global state another
// file's tests left behind. A --gtest_filter given as well narrows the choice.
// Without --test_file the program runs every test it holds.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// GoogleTest's filter syntax: patterns with * and ?, separated by ':', and
// after a '-' the patterns to leave out.
bool GlobMatches(const char* pattern, const char* name) {
  for (;; ++pattern, ++name) {
    if (*pattern == '*') {
      for (const char* rest = name;; ++rest) {
        if (GlobMatches(pattern + 1, rest)) return true;
        if (!*rest) return false;
      }
    }
    if (!*pattern) return !*name;
    if (!*name || (*pattern != '?' && *pattern != *name)) return false;
  }
}

bool AnyPatternMatches(const std::string& patterns, const std::string& name) {
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(':', start);
    if (end == std::string::npos) end = patterns.size();
    if (end > start && GlobMatches(patterns.substr(start, end - start).c_str(), name.c_str())) return true;
    start = end + 1;
  }
  return false;
}

bool FilterMatches(const std::string& filter, const std::string& name) {
  size_t dash = filter.find('-');
  std::string positive = filter.substr(0, dash);
  std::string negative = dash == std::string::npos ? "" : filter.substr(dash + 1);
  if (positive.empty()) positive = "*";
  return AnyPatternMatches(positive, name) && !AnyPatternMatches(negative, name);
}

std::string BaseName(const char* path) {
  std::string p = path ? path : "";
  size_t slash = p.find_last_of("/\\");
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string file;
  for (int i = 1; i < argc; ++i) {
    // Other arguments are left to the tests, as GoogleTest's own main does.
    if (std::strncmp(argv[i], "--test_file=", 12) == 0) file = argv[i] + 12;
  }
  if (!file.empty()) {
    const std::string filter = GTEST_FLAG_GET(filter);
    std::string chosen;
    bool fileHasTests = false;
    const testing::UnitTest& all = *testing::UnitTest::GetInstance();
    for (int s = 0; s < all.total_test_suite_count(); ++s) {
      const testing::TestSuite& suite = *all.GetTestSuite(s);
      for (int t = 0; t < suite.total_test_count(); ++t) {
        const testing::TestInfo& test = *suite.GetTestInfo(t);
        if (BaseName(test.file()) != file) continue;
        fileHasTests = true;
        std::string name = std::string(test.test_suite_name()) + "." + test.name();
        if (!FilterMatches(filter, name)) continue;
        if (!chosen.empty()) chosen += ':';
        chosen += name;
      }
    }
    if (!fileHasTests) {
      std::fprintf(stderr, "%s holds no tests of %s (is the file in this test program?)\n", BaseName(argv[0]).c_str(),
                   file.c_str());
      return 2;
    }
    // A filter that leaves nothing: a pattern that matches no name, so none runs.
    GTEST_FLAG_SET(filter, chosen.empty() ? std::string("-*") : chosen);
  }
  return RUN_ALL_TESTS();
}
