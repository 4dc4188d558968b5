// Cases run side by side (see side_by_side.h).
#include "tests/support/side_by_side.h"
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <cassert>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Runs test bodies on threads of their own while the test thread waits, then raises their failures
// again there. Cases are registered into lanes before the run, and the first test to report starts
// the lanes. Each body's failures go into an array of its own, and an event marks its end. Until
// then the test thread serves the calls that bodies queue for it and pumps its window messages.
// The arrays need no lock because they are read only after the event is set.
struct SideBySideCase {
  std::function<void()> body;
  bool runs = false;                      // this run runs its test
  testing::TestPartResultArray results;   // what the case reported on its lane
  // Manual reset: it stays set, so a case that ended long before its test is reported is still
  // seen, and WaitServing can poll it after the wait.
  HANDLE ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
};

struct Lane {
  // Borrowed from Cases(), whose unique_ptrs keep each case at a fixed address as the map grows.
  std::vector<SideBySideCase*> cases;   // in the order added
  std::thread thread;
};

// A RunOnTestThread call waiting for the test thread.
struct TestThreadCall {
  // Borrowed too: the caller blocks on done, so f and this record on its stack outlive the call.
  const std::function<void()>* f;
  testing::TestPartResultArray results;   // what f reported on the test thread
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ~TestThreadCall() { CloseHandle(done); }
};

// The registered cases by test name, and the lanes by name.
std::map<std::string, std::unique_ptr<SideBySideCase>>& Cases() {
  // Made on first use, so static initialisers in other files can register cases whatever order
  // they run in.
  static std::map<std::string, std::unique_ptr<SideBySideCase>> cases;
  return cases;
}
std::map<std::string, Lane>& Lanes() {
  static std::map<std::string, Lane> lanes;
  return lanes;
}

std::atomic<DWORD> TestThreadId{0};   // the thread that reports the cases
std::mutex CallsLock;
std::deque<TestThreadCall*> Calls;   // under CallsLock
// Auto-reset, and several sets may merge into one wake, so ServeTestThreadCalls empties the whole
// queue each time.
HANDLE CallQueued = CreateEventA(nullptr, FALSE, FALSE, nullptr);

std::string FullName(const testing::TestInfo& t) { return std::string(t.test_suite_name()) + "." + t.name(); }

// Runs a case's body with its failures kept in results, then sets ended.
void RunCase(const std::function<void()>& body, testing::TestPartResultArray* results, HANDLE ended) {
  {
    // The failures of this thread go into the case's own list.
    testing::ScopedFakeTestPartResultReporter keep(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, results);
    body();
  }
  // Set only after the reporter is gone, so the waiting thread finds the results complete.
  SetEvent(ended);
}

void StartTheLanesOfThisRun() {
  static std::once_flag once;
  std::call_once(once, [] {
    const testing::UnitTest& all = *testing::UnitTest::GetInstance();
    for (int s = 0; s < all.total_test_suite_count(); ++s) {
      const testing::TestSuite& suite = *all.GetTestSuite(s);
      for (int t = 0; t < suite.total_test_count(); ++t) {
        const testing::TestInfo& test = *suite.GetTestInfo(t);
        auto found = Cases().find(FullName(test));
        // All marks are made before a lane starts; the lane threads then read them without a lock.
        if (found != Cases().end() && test.should_run()) found->second->runs = true;
      }
    }
    for (auto& named : Lanes()) {
      Lane& lane = named.second;
      if (std::none_of(lane.cases.begin(), lane.cases.end(), [](SideBySideCase* c) { return c->runs; })) continue;
      lane.thread = std::thread([&lane] {
        for (SideBySideCase* c : lane.cases)
          if (c->runs) RunCase(c->body, &c->results, c->ended);
      });
    }
  });
}

void ServeTestThreadCalls() {
  for (;;) {
    TestThreadCall* call;
    {
      // The lock covers only the pop, so other cases can queue calls while f runs.
      std::lock_guard<std::mutex> g(CallsLock);
      if (Calls.empty()) return;
      call = Calls.front();
      Calls.pop_front();
    }
    {
      testing::ScopedFakeTestPartResultReporter keep(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &call->results);
      (*call->f)();
    }
    // The call lives on the stack of the thread this wakes: don't touch it afterwards.
    SetEvent(call->done);
  }
}

// On the test thread: waits for ended, serving RunOnTestThread and the
// thread's window messages meanwhile.
void WaitServing(HANDLE ended) {
  for (;;) {
    const HANDLE wake[2] = {ended, CallQueued};
    // Whatever woke the thread, the same round follows. The messages are drained completely
    // because this wait wakes only for input that is new since the queue was last looked at.
    MsgWaitForMultipleObjects(2, wake, FALSE, INFINITE, QS_ALLINPUT);
    ServeTestThreadCalls();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    if (WaitForSingleObject(ended, 0) == WAIT_OBJECT_0) return;
  }
}

void Report(const testing::TestPartResultArray& results) {
  for (int i = 0; i < results.size(); ++i) {
    const testing::TestPartResult& r = results.GetTestPartResult(i);
    GTEST_MESSAGE_AT_(r.file_name(), r.line_number(), r.message(), r.type());
  }
}

}  // namespace

void AddSideBySideCase(const std::string& lane, const std::string& testName, std::function<void()> body) {
  // A new name gets an empty slot here, so the slot is already filled only when a name is
  // registered twice.
  std::unique_ptr<SideBySideCase>& c = Cases()[testName];
  assert(!c && "a test reports one case");
  c.reset(new SideBySideCase);
  c->body = std::move(body);
  Lanes()[lane].cases.push_back(c.get());
}

void ReportSideBySideCase() {
  const std::string me = FullName(*testing::UnitTest::GetInstance()->current_test_info());
  // Stored before the lanes start, so that a body's RunOnTestThread call is queued rather than run
  // on the lane.
  TestThreadId = GetCurrentThreadId();
  StartTheLanesOfThisRun();
  auto found = Cases().find(me);
  ASSERT_TRUE(found != Cases().end() && found->second->runs) << "no side-by-side case for " << me;
  SideBySideCase& c = *found->second;
  WaitServing(c.ended);
  // The lane's thread ends with its last case.
  for (auto& named : Lanes()) {
    Lane& lane = named.second;
    SideBySideCase* last = nullptr;
    for (SideBySideCase* l : lane.cases)
      if (l->runs) last = l;
    // Joined only at the last case that runs: with A, B and C where the filter drops C, that is B.
    // Joining at A would block this thread while B may be waiting for it to serve a call.
    if (last == &c && lane.thread.joinable()) lane.thread.join();
  }
  Report(c.results);
}

void RunSideBySide(const std::vector<std::function<void()>>& bodies) {
  TestThreadId = GetCurrentThreadId();
  struct Run {
    testing::TestPartResultArray results;
    HANDLE ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread thread;
  };
  std::vector<std::unique_ptr<Run>> runs;
  for (const std::function<void()>& body : bodies) {
    runs.emplace_back(new Run);
    Run* r = runs.back().get();
    // Both captures stay valid until the join below: body is an element of the caller's vector,
    // and r is held by a unique_ptr that the growing vector may move without moving the Run.
    r->thread = std::thread([&body, r] { RunCase(body, &r->results, r->ended); });
  }
  for (const std::unique_ptr<Run>& r : runs) {
    WaitServing(r->ended);
    r->thread.join();
    CloseHandle(r->ended);
    Report(r->results);
  }
}

void RunOnTestThread(const std::function<void()>& f) {
  if (TestThreadId == 0 || GetCurrentThreadId() == TestThreadId) return f();
  TestThreadCall call;
  call.f = &f;
  {
    std::lock_guard<std::mutex> g(CallsLock);
    Calls.push_back(&call);
  }
  SetEvent(CallQueued);
  // Returns only once the test thread is in WaitServing and has run f.
  WaitForSingleObject(call.done, INFINITE);
  Report(call.results);
}
