// Slow cases of one test file run side by side: each registered case's body
// runs on its lane's thread, the lanes all started when the first of the
// cases is reported, and each test waits for its own case and reports the
// failures its case recorded, with their files, lines and traces, as if it had
// run them itself. For cases that share nothing a parallel run would trip over
// (each its own program instance and folder): the file then takes about as
// long as its longest lane rather than the sum of its cases. Test threads only.
#pragma once
#include <functional>
#include <string>
#include <vector>

// Registers a case under the full name of the test that reports it
// ("Suite.Name", or "Prefix/Suite.Name/Param" for a value-parameterised one).
// The cases of one lane run in turn, in the order they were added (so they
// may share a device); the lanes run side by side. Call before the tests run
// (from a static initialiser).
void AddSideBySideCase(const std::string& lane, const std::string& testName, std::function<void()> body);

// From the running test: starts, once, every lane with a case this run will
// run, then waits for this test's case and reports its failures. A test with
// no registered case fails. While it waits, the test thread serves
// RunOnTestThread and its own window messages.
void ReportSideBySideCase();

// Runs the bodies side by side, each on a thread of its own, and reports
// their failures here, in the order of the bodies: for the slow cases of one
// test. The test thread serves RunOnTestThread and its own window messages
// meanwhile.
void RunSideBySide(const std::vector<std::function<void()>>& bodies);

// From a case: runs f on the test thread and reports f's failures as the
// case's own, here. For work on the test process's own state, one call at a
// time on the one thread: its preferences record and session tables (writing
// a folder's preferences and session from a second thread was seen to hang
// while the first thread that wrote them lived on). On the test thread, runs
// f at once.
void RunOnTestThread(const std::function<void()>& f);
