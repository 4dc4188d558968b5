// The CPU-load and read-ahead readouts of the transport bar: the CPU value
// jumps to the first measurement and then follows in steps of one every 16
// display steps; the read-ahead deficit reads 99 for an almost empty ring and
// ignores tracks whose source is at its end.
#include <gtest/gtest.h>
#include <windows.h>
#include "engine/engine_state.h"
#include "engine/source_refill.h"
#include "engine/multitrack_play.h"
#include "engine/run_setup.h"
#include "engine/track_streams.h"

namespace {

void Steps(int n) {
  for (int i = 0; i < n; i++) UpdateEngineLoadDisplays();
}

TEST(EngineLoadDisplays, CpuReadoutJumpsOnceThenFollowsInSteps) {
  PendingEngineStopReason = kStopNone;
  CurrentEngineState = kEngineMtPlay;
  ResetEngineLoadMeasurement();
  EngineLoadDisplays.measuredCpuLoad = 40;
  Steps(15);
  EXPECT_EQ(EngineLoadDisplays.shownCpuLoad, 0);
  Steps(1);
  EXPECT_EQ(EngineLoadDisplays.shownCpuLoad, 40) << "the first rise jumps";
  EngineLoadDisplays.measuredCpuLoad = 45;
  Steps(16);
  EXPECT_EQ(EngineLoadDisplays.shownCpuLoad, 41);
  Steps(16 * 10);
  EXPECT_EQ(EngineLoadDisplays.shownCpuLoad, 45);
  EngineLoadDisplays.measuredCpuLoad = 30;
  Steps(16 * 2);
  EXPECT_EQ(EngineLoadDisplays.shownCpuLoad, 43);
  PendingEngineStopReason = kStopUser;
  Steps(16 * 4);
  EXPECT_EQ(EngineLoadDisplays.shownCpuLoad, 43) << "nothing while a stop is pending";
  PendingEngineStopReason = kStopNone;
  ResetCpuLoadDisplay();
  EXPECT_EQ(EngineLoadDisplays.shownCpuLoad, 0);
  CurrentEngineState = kEngineIdle;
}

TEST(EngineLoadDisplays, ReadAheadDeficitFollowsTheLastMeasuredFill) {
  PendingEngineStopReason = kStopNone;
  CurrentEngineState = kEngineMtPlay;
  ResetEngineLoadMeasurement();
  EngineRunLists.playTracks[0] = 3;
  EngineRunLists.playTracks[1] = 4;
  EngineRunLists.playTracks[2] = -1;
  StreamRun.sourceAtEndCount = 0;
  struct Case {
    int32_t fill;
    int state, atEnd, shown;
  } cases[] = {
      {100, kEngineMtPlay, 0, 99},                              // almost empty
      {(int32_t)kRefillThresholdBytes / 2, kEngineMtPlay, 0, 50},
      {(int32_t)kRefillThresholdBytes, kEngineMtPlay, 0, 0},   // at the threshold
      {100, kEngineMtPlay, 2, 0},                               // every track at its end
      {-1, kEngineMtPlay, 0, 0},                                // nothing measured: unchanged
      {100, kEngineRecord, 0, 0},                               // not shown while recording
      {100, kEngineSrp, 1, 99},
  };
  for (const Case& c : cases) {
    StreamRun.lastMeasuredFill = c.fill;
    StreamRun.sourceAtEndCount = c.atEnd;
    CurrentEngineState = c.state;
    UpdateEngineLoadDisplays();
    EXPECT_EQ(EngineLoadDisplays.shownDeficit, c.shown) << c.fill << " " << c.state << " " << c.atEnd;
  }
  CurrentEngineState = kEngineIdle;
  EngineRunLists.playTracks[0] = -1;
}

}  // namespace
