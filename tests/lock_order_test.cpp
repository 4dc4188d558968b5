// The checked lock rules: takes out of rank order, leaves of a lock not held
// and "caller holds" rules broken are reported (caught here through the test
// hook); re-entry, try-takes and other threads' locks are not.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <thread>
#include <vector>
#include "mixer/strip_zone_tables.h"
#include "plugins/fx_dispatch.h"
#include "shell/critical_sections.h"

namespace {

std::vector<std::string> Reports;
void CatchReport(const char* message) { Reports.push_back(message); }

class LockOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reports.clear();
    previous_ = SetLockRuleHookForTests(CatchReport);
  }
  void TearDown() override { SetLockRuleHookForTests(previous_); }
  LockRuleHook previous_ = nullptr;
};

struct LockPair {
  const char* outerName;
  CRITICAL_SECTION* outer;
  const char* innerName;
  CRITICAL_SECTION* inner;
};

// The nestings the program has, outer lock first.
const LockPair kNestings[] = {
    {"BackBufferDcLock", &BackBufferDcLock, "MtDrawLock", &MtDrawLock},
    {"SourceRefillLock", &SourceRefillLock, "EdlLock", &EdlLock},
    {"SourceRefillLock", &SourceRefillLock, "BackBufferDcLock", &BackBufferDcLock},
    {"TrackProcessLock", &TrackProcessLock, "FxDispatchLock", &FxDispatchLock},
    {"FxPatchRunLock", &FxPatchRunLock, "FxDispatchLock", &FxDispatchLock},
    {"EdlLock", &EdlLock, "BackBufferDcLock", &BackBufferDcLock},
    {"MixPassLock", &MixPassLock, "TrackProcessLock", &TrackProcessLock},
    {"TrackProcessLock", &TrackProcessLock, "FxPatchRunLock", &FxPatchRunLock},
    {"TimeReadoutLock", &TimeReadoutLock, "FxActiveListLock", &FxActiveListLock},
    {"TrackProcessLock", &TrackProcessLock, "MtDrawLock", &MtDrawLock},
    {"MixerMeterLock", &MixerMeterLock, "MixerPaintLock", &MixerPaintLock},
    {"MixerPaintLock", &MixerPaintLock, "ScreenBlitLock", &ScreenBlitLock},
};

TEST_F(LockOrderTest, ATakeBelowAHeldLockIsReportedWithBothNamesAndTheRankedOrderIsNot) {
  for (const LockPair& p : kNestings) {
    SCOPED_TRACE(std::string(p.outerName) + " then " + p.innerName);
    Reports.clear();
    {
      LockGuard outer(*p.outer);
      LockGuard inner(*p.inner);
    }
    EXPECT_TRUE(Reports.empty()) << Reports.front();

    EnterLock(*p.inner);
    EnterLock(*p.outer);
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_NE(Reports[0].find(std::string("takes ") + p.outerName), std::string::npos) << Reports[0];
    EXPECT_NE(Reports[0].find(std::string("holding ") + p.innerName), std::string::npos) << Reports[0];
    LeaveLock(*p.outer);
    LeaveLock(*p.inner);
    EXPECT_FALSE(LockHeldByThisThread(*p.outer));
    EXPECT_FALSE(LockHeldByThisThread(*p.inner));
  }
}

// The dispatch lock: other threads take it under the engine's locks only;
// on the user-interface thread a plug-in's request served inside a call
// takes the session's and the displays' locks under it, but may not wait
// for the engine's.
TEST_F(LockOrderTest, TheDispatchLockIsTakenUnderTheEngineLocksOnlyAndLendsTheOthersToTheUiThread) {
  const DWORD ui = LockWaitUiThread;
  std::vector<std::string> seen;
  std::thread other([&] {
    for (CRITICAL_SECTION* outer : {&EdlLock, &MtDrawLock, &TimeReadoutLock}) {
      Reports.clear();
      EnterLock(*outer);
      EnterLock(FxDispatchLock);
      LeaveLock(FxDispatchLock);
      LeaveLock(*outer);
      seen.push_back(Reports.empty() ? "" : Reports[0]);
    }
  });
  other.join();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NE(seen[0].find("takes FxDispatchLock while holding EdlLock"), std::string::npos) << seen[0];
  EXPECT_NE(seen[1].find("takes FxDispatchLock while holding MtDrawLock"), std::string::npos) << seen[1];
  EXPECT_NE(seen[2].find("takes FxDispatchLock while holding TimeReadoutLock"), std::string::npos) << seen[2];

  LockWaitUiThread = GetCurrentThreadId();
  Reports.clear();
  EnterLock(FxDispatchLock);
  { LockGuard edl(EdlLock); LockGuard draw(MtDrawLock); }
  { LockGuard time(TimeReadoutLock); LockGuard list(FxActiveListLock); }
  EXPECT_TRUE(Reports.empty()) << Reports.front();
  ASSERT_TRUE(TryEnterLock(TrackProcessLock));
  LeaveLock(TrackProcessLock);
  EXPECT_TRUE(Reports.empty()) << Reports.front();
  EnterLock(TrackProcessLock);
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_NE(Reports[0].find("takes TrackProcessLock while holding FxDispatchLock"), std::string::npos) << Reports[0];
  LeaveLock(TrackProcessLock);
  LeaveLock(FxDispatchLock);
  LockWaitUiThread = ui;
}

TEST_F(LockOrderTest, TheWaitThatServesSentMessagesIsCheckedToo) {
  EnterLock(FxPatchRunLock);
  EnterLockServingSentMessages(&TrackProcessLock);
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_NE(Reports[0].find("takes TrackProcessLock while holding FxPatchRunLock"), std::string::npos) << Reports[0];
  LeaveLock(TrackProcessLock);
  LeaveLock(FxPatchRunLock);
}

// Re-entry of a held lock is allowed under a lock ranked above it, and every
// leave is counted: once all are left the thread holds nothing.
TEST_F(LockOrderTest, ReEntryIsAllowedAndEveryLeaveIsCounted) {
  EnterLock(BackBufferDcLock);
  EnterLock(MtDrawLock);
  EnterLock(BackBufferDcLock);
  EnterLock(MtDrawLock);
  LeaveLock(MtDrawLock);
  LeaveLock(BackBufferDcLock);
  EXPECT_TRUE(Reports.empty());
  LeaveLock(MtDrawLock);
  { LockGuard edl(EdlLock); }   // BackBufferDcLock is still held once
  EXPECT_EQ(Reports.size(), 1u);
  LeaveLock(BackBufferDcLock);
  Reports.clear();
  { LockGuard edl(EdlLock); }
  EXPECT_TRUE(Reports.empty()) << Reports.front();
  EXPECT_FALSE(LockHeldByThisThread(BackBufferDcLock));
}

// A try cannot wait, so any order is allowed; one that fails records nothing.
TEST_F(LockOrderTest, TryTakesAreExemptAndAFailedOneLeavesNothingHeld) {
  EnterLock(FxPatchRunLock);
  ASSERT_TRUE(TryEnterLock(TrackProcessLock));
  LeaveLock(TrackProcessLock);
  LeaveLock(FxPatchRunLock);

  HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr), done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread other([&] {
    LockGuard hold(MtDrawLock);
    SetEvent(held);
    WaitForSingleObject(done, 30000);
  });
  ASSERT_EQ(WaitForSingleObject(held, 30000), WAIT_OBJECT_0);
  EXPECT_FALSE(TryEnterLock(MtDrawLock));
  { LockGuard edl(EdlLock); }
  SetEvent(done);
  other.join();
  EXPECT_TRUE(Reports.empty()) << Reports.front();
  CloseHandle(held);
  CloseHandle(done);
}

// Each thread's record is its own: a lock another thread holds does not
// count against this one's order, nor does it satisfy a "caller holds" rule.
TEST_F(LockOrderTest, AssertLockHeldFiresUnlessThisThreadHoldsTheLock) {
  AssertLockHeld(EdlLock);
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_NE(Reports[0].find("the caller must hold EdlLock"), std::string::npos) << Reports[0];

  Reports.clear();
  {
    LockGuard edl(EdlLock);
    AssertLockHeld(EdlLock);
  }
  EXPECT_TRUE(Reports.empty()) << Reports.front();

  HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr), done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread other([&] {
    LockGuard hold(MtDrawLock);
    SetEvent(held);
    WaitForSingleObject(done, 30000);
  });
  ASSERT_EQ(WaitForSingleObject(held, 30000), WAIT_OBJECT_0);
  { LockGuard edl(EdlLock); }
  EXPECT_TRUE(Reports.empty()) << Reports.front();
  AssertLockHeld(MtDrawLock);
  EXPECT_EQ(Reports.size(), 1u);
  SetEvent(done);
  other.join();
  CloseHandle(held);
  CloseHandle(done);
}

TEST_F(LockOrderTest, LeavingALockNotHeldIsReportedAndLeavesItAlone) {
  LeaveLock(EdlLock);
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_NE(Reports[0].find("does not hold: EdlLock"), std::string::npos) << Reports[0];
  EXPECT_FALSE(LockHeldByThisThread(EdlLock));
}

// Without a test's hook a broken rule stops the program, naming the locks.
TEST(LockOrderDeathTest, AnInversionStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        EnterLock(MtDrawLock);
        EnterLock(BackBufferDcLock);
      },
      "takes BackBufferDcLock while holding MtDrawLock");
}

}  // namespace
