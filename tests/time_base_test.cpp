// Time base: clock-time and SMPTE conversions at every frame rate, the
// drop-frame numbering, the 29.97 pull-down, the start offset, the inverse
// conversions and round trips over a whole day, and the frame-rate command.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <string>
#include "session/time_base.h"
#include "session/time_displays.h"
#include "shell/shell_state.h"

namespace {

void UseRate(int code) {
  static const int kFps[7] = {30, 30, 30, 30, 30, 25, 24};
  TimeBase.rateCode = code;
  TimeBase.framesPerSecond = kFps[code];
  TimeBase.dropFrame = code == 2 || code == 4;
  TimeBase.pullDown = code == 3 || code == 4;
}

std::string Show(const SmpteTime& t) {
  char s[64];
  std::snprintf(s, sizeof s, "%02d:%02d:%02d:%02d.%02d", t.hours, t.minutes, t.seconds, t.frames, t.subframe);
  return s;
}

class TimeBaseTest : public ::testing::Test {
 protected:
  void SetUp() override { TimeBase = TimeBaseState(); UseRate(1); }
  void TearDown() override { TimeBase = TimeBaseState(); }
};

struct SmpteCase {
  int code;
  uint32_t rate;
  uint32_t samples;
  const char* shown;
  int32_t totalFrames;
};

TEST_F(TimeBaseTest, SamplesToSmpteAtEveryFrameRate) {
  const SmpteCase cases[] = {
      {1, 44100, 44100, "00:00:01:00.00", 30},
      {1, 44100, 1470, "00:00:00:01.00", 1},
      {1, 44100, 1469, "00:00:00:00.79", 0},
      {1, 48000, 172800000, "01:00:00:00.00", 108000},
      {1, 96000, 4147200000u, "12:00:00:00.00", 1296000},   // 32-bit products would overflow here
      {2, 44100, 1799 * 1470, "00:00:59:29.00", 1799},
      {2, 44100, 1800 * 1470, "00:01:00:02.00", 1800},        // minute 1 skips frames 0 and 1
      {2, 44100, 3598 * 1470, "00:02:00:02.00", 3598},
      {2, 44100, 17981 * 1470, "00:09:59:29.00", 17981},
      {2, 44100, 17982 * 1470, "00:10:00:00.00", 17982},      // minute 10 keeps them
      {2, 44100, 19782 * 1470, "00:11:00:02.00", 19782},
      {2, 44100, 107892u * 1470, "01:00:00:00.00", 107892},
      {3, 48000, 172800000, "00:59:56:12.00", 107892},        // 29.97 non-drop falls behind the clock
      {4, 48000, 48048, "00:00:00:29.79", 29},                // one SMPTE second is longer than a clock second
      {4, 48000, 48049, "00:00:01:00.00", 30},
      {4, 48000, 172800000, "01:00:00:00.00", 107892},        // drop-frame catches up with the clock
      {5, 44100, 2695392, "00:01:01:03.00", 1528},
      {5, 44100, 2695392 + 441, "00:01:01:03.20", 1528},
      {6, 48000, 3974446000u, "23:00:00:23.00", 1987223},
  };
  for (const SmpteCase& c : cases) {
    UseRate(c.code);
    SmpteTime t;
    SamplesToSmpte(c.samples, c.rate, &t, 1);
    EXPECT_EQ(Show(t), c.shown) << "code " << c.code << " rate " << c.rate << " samples " << c.samples;
    EXPECT_EQ(t.totalFrames, c.totalFrames) << "code " << c.code << " samples " << c.samples;
    EXPECT_EQ(SamplesToFrames(c.samples, c.rate), static_cast<uint32_t>(c.totalFrames));
    EXPECT_EQ(SamplesToSubframes(c.samples, c.rate), static_cast<uint32_t>(c.totalFrames * 80 + t.subframe));
  }
}

TEST_F(TimeBaseTest, SmpteToSamplesUndoesDropFrameAndOffset) {
  UseRate(2);
  SmpteTime t = {0, 0, 2, 0, 1, 0};   // 00:01:00:02
  EXPECT_EQ(SmpteToSamples(&t, 44100), 1800u * 1470);
  t = {0, 0, 0, 0, 10, 0};            // 00:10:00:00
  EXPECT_EQ(SmpteToSamples(&t, 44100), 17982u * 1470);

  UseRate(1);
  TimeBase.startOffset = {0, 0, 0, 0, 1};   // 01:00:00:00
  SmpteTime shown;
  SamplesToSmpte(0, 44100, &shown, 0);
  EXPECT_EQ(Show(shown), "01:00:00:00.00");
  EXPECT_EQ(SmpteToSamples(&shown, 44100), 0u);
  SamplesToSmpte(0, 44100, &shown, 1);
  EXPECT_EQ(Show(shown), "00:00:00:00.00");

  TimeBase.startOffset = {0, 29, 59, 59, 23};   // 23:59:59:29 plus one frame wraps to midnight
  SamplesToSmpte(1470, 44100, &shown, 0);
  EXPECT_EQ(Show(shown), "00:00:00:00.00");
  EXPECT_EQ(shown.totalFrames, 1);
  EXPECT_EQ(SmpteToSamples(&shown, 44100), 1470u);
}

TEST_F(TimeBaseTest, ClockTimeConversions) {
  ClockTime c;
  SamplesToTime(44100u * 3723 + 441 * 5, 44100, &c);   // 1 h 2 min 3 s 50 ms
  EXPECT_EQ(c.hours, 1);
  EXPECT_EQ(c.minutes, 2);
  EXPECT_EQ(c.seconds, 3);
  EXPECT_EQ(c.milliseconds, 50);
  SamplesToTime(0xF0000000u, 192000, &c);              // no 32-bit overflow at the timeline end
  EXPECT_EQ(SamplesToMs(0xF0000000u, 192000), 20971520u);
  EXPECT_EQ(c.hours, 5);
  EXPECT_EQ(MsToSamples(1, 44100), 45u);               // the smallest count that shows 1 ms
  EXPECT_EQ(MsToSamples(0, 44100), 0u);
  for (uint32_t ms : {1u, 7u, 999u, 1000u, 86399999u}) {
    for (uint32_t rate : {11025u, 44100u, 47952u, 96000u}) {
      if (static_cast<uint64_t>(ms) * rate / 1000 >= 0xFFFFFFFFull) {
        EXPECT_EQ(MsToSamples(ms, rate), 0xFFFFFFFFu);   // beyond 32 bits: saturates
        continue;
      }
      uint32_t s = MsToSamples(ms, rate);
      EXPECT_EQ(SamplesToMs(s, rate), ms);
      if (s > 0) { EXPECT_LT(SamplesToMs(s - 1, rate), ms); }
    }
  }
}

// A damaged session can carry a zero or tiny rate: no division by zero, no endless search.
TEST_F(TimeBaseTest, ZeroAndTinyRatesAreSafe) {
  SmpteTime t;
  ClockTime c;
  for (int code = 1; code <= 6; ++code) {
    UseRate(code);
    SamplesToSmpte(123456, 0, &t, 0);
    EXPECT_EQ(t.totalFrames, 0);
    EXPECT_EQ(SamplesToFrames(123456, 0), 0u);
    EXPECT_EQ(FramesToSamples(100, 0), 0u);
    EXPECT_EQ(SmpteToSamples(&t, 0), 0u);
    EXPECT_GE(SamplesToFrames(FramesToSamples(1000, 7), 7), 1000u);   // 7 Hz skips frame numbers
  }
  TimeBase.startOffset = {0, -5, 99, 75, 30};   // a damaged offset stays within the fields' ranges
  UseRate(1);
  SamplesToSmpte(0, 44100, &t, 0);
  EXPECT_EQ(Show(t), "06:15:39:25.00");
  EXPECT_EQ(SmpteToSamples(&t, 44100), 0u);
  TimeBase.startOffset = {0, 0, 0, 0, 0};
  SamplesToTime(5, 0, &c);
  EXPECT_EQ(c.hours + c.minutes + c.seconds + c.milliseconds, 0);
  EXPECT_EQ(MsToSamples(1000, 0), 0u);
  EXPECT_EQ(MsToSamples(10, 7), 1u);   // 1 sample at 7 Hz already shows 142 ms
  EXPECT_EQ(MsToSamples(0xFFFFFFFFu, 400000), 0xFFFFFFFFu);
}

TEST_F(TimeBaseTest, AdvanceSmpteFrameAndSecond) {
  UseRate(2);
  SmpteTime t = {1799, 0, 29, 59, 0, 0};   // 00:00:59:29
  AdvanceSmpteFrame(&t);
  EXPECT_EQ(Show(t), "00:01:00:02.00");
  EXPECT_EQ(t.totalFrames, 1800);
  t = {17981, 0, 29, 59, 9, 0};            // 00:09:59:29
  AdvanceSmpteFrame(&t);
  EXPECT_EQ(Show(t), "00:10:00:00.00");
  t = {0, 0, 0, 59, 1, 0};                 // 00:01:59:00 + 1 s
  AdvanceSmpteSecond(&t);
  EXPECT_EQ(Show(t), "00:02:00:02.00");
  EXPECT_EQ(t.totalFrames, 30);
  UseRate(5);
  t = {0, 0, 24, 59, 59, 23};              // 23:59:59:24 wraps to midnight
  AdvanceSmpteFrame(&t);
  EXPECT_EQ(Show(t), "00:00:00:00.00");
}

// Every sample position up to 24 hours (or the timeline end) shows an SMPTE
// time that converts back to a sample within the same subframe, which shows
// the same time again: no drift at any rate.
TEST_F(TimeBaseTest, RoundTripsOverADayWithoutDrift) {
  const uint32_t rates[] = {44100, 48000, 96000};
  for (int code = 1; code <= 6; ++code) {
    UseRate(code);
    for (int withOffset = 0; withOffset < 2; ++withOffset) {
      TimeBase.startOffset = withOffset ? SmpteStartOffset{0, 10, 20, 30, 1} : SmpteStartOffset{0, 0, 0, 0, 0};
      for (uint32_t rate : rates) {
        uint64_t day = static_cast<uint64_t>(rate) * 86400;
        if (day > kTimelineEnd) day = kTimelineEnd;
        const double perSubframe = rate / (TimeBase.framesPerSecond * 80.0) * (TimeBase.pullDown ? 1.001 : 1.0);
        uint64_t x = 12345;
        for (int i = 0; i < 600; ++i) {
          x = x * 6364136223846793005ull + 1442695040888963407ull;
          uint32_t s = i < 3 ? static_cast<uint32_t>(day - 1 - i) : static_cast<uint32_t>((x >> 20) % day);
          SmpteTime t, back;
          // 30 Drop runs ahead of the clock and passes 24:00:00:00 before the
          // day ends; a label that wraps at midnight cannot come back.
          SamplesToSmpte(s, rate, &t, 1);
          if (t.hours + (withOffset ? TimeBase.startOffset.hours + 1 : 0) >= 24) continue;
          SamplesToSmpte(s, rate, &t, withOffset ? 0 : 1);
          uint32_t first = SmpteToSamples(&t, rate);
          SamplesToSmpte(first, rate, &back, withOffset ? 0 : 1);
          ASSERT_EQ(Show(back), Show(t)) << "code " << code << " rate " << rate << " s " << s;
          // The frame and subframe parts are found apart, so where a frame is not
          // a whole number of samples the result may lie one sample into the subframe.
          ASSERT_LE(first, s + 1) << "code " << code << " rate " << rate << " s " << s;
          ASSERT_LT(static_cast<double>(s) - first, perSubframe + 2) << "code " << code << " rate " << rate << " s " << s;
          ASSERT_EQ(back.totalFrames, t.totalFrames);
        }
      }
    }
  }
}

TEST_F(TimeBaseTest, SetSmpteFrameRateMovesTheCheckAndSwitchesToSmpteMode) {
  HMENU menu = CreateMenu();
  for (int id = 40116; id <= 40121; ++id) AppendMenuA(menu, MF_STRING, id, "rate");
  for (int id = 40015; id <= 40018; ++id) AppendMenuA(menu, MF_STRING, id, "mode");
  Shell.mainMenu = menu;
  TimeModeState = TimeModeRecord();
  SetSmpteFrameRate(4);
  EXPECT_EQ(TimeBase.rateCode, 4);
  EXPECT_TRUE(TimeBase.dropFrame);
  EXPECT_TRUE(TimeBase.pullDown);
  EXPECT_EQ(TimeBase.framesPerSecond, 30);
  EXPECT_EQ(TimeModeState.mode, kTimeModeSmpte);
  EXPECT_EQ(GetMenuState(menu, 40119, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  SetSmpteFrameRate(6);
  EXPECT_EQ(TimeBase.framesPerSecond, 24);
  EXPECT_FALSE(TimeBase.dropFrame);
  EXPECT_EQ(GetMenuState(menu, 40119, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(GetMenuState(menu, 40121, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  SetSmpteFrameRate(0);    // a damaged file's code leaves the rate as it is
  SetSmpteFrameRate(7);
  EXPECT_EQ(TimeBase.rateCode, 6);
  Shell.mainMenu = nullptr;
  DestroyMenu(menu);
  TimeModeState = TimeModeRecord();
}

}  // namespace
