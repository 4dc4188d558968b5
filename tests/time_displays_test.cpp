// Time displays: the readouts in every mode, the captions, the time-mode
// menu, the play clock against an injected timer, the end-of-range handling
// of the display thread and the goto commands.
#include <gtest/gtest.h>
#include "shell/preferences.h"
#include <windows.h>
#include <mmsystem.h>
#include <deque>
#include <string>
#include <vector>
#include "shell/main_menu.h"
#include "resources/resource_ids.h"
#include "engine/multitrack_play.h"
#include "session/tempo_map.h"
#include "engine/engine_services.h"
#include "engine/sync_modes.h"
#include "shell/text_entry.h"
#include "session/session_format.h"
#include "session/time_displays.h"
#include "editing/multitrack_view.h"
#include "shell/shell_state.h"

namespace {

DWORD FakeNow = 0;
DWORD WINAPI FakeTimer() { return FakeNow; }

std::deque<std::string> Answers;
std::vector<std::string> Messages;
SmpteTime SmpteAnswer;
int SmpteResult = 1;

int ScriptedEntry(const RECT*, HWND, int, bool) {
  if (Answers.empty()) return 1;
  std::snprintf(PopupEditText, sizeof PopupEditText, "%s", Answers.front().c_str());
  Answers.pop_front();
  return 0;
}
int RecordMessage(const char* text, int) { Messages.push_back(text); return 1; }
int ScriptedSmpte(HWND, int, int) {
  if (SmpteResult == 0) SmpteEntryFields = SmpteAnswer;
  return SmpteResult;
}

class TimeDisplaysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = TimePopups;
    TimePopups.textEntry = ScriptedEntry;
    TimePopups.message = RecordMessage;
    TimePopups.smpteEntry = ScriptedSmpte;
    Answers.clear();
    Messages.clear();
    TimeBase = TimeBaseState();
    TimeModeState = TimeModeRecord();
    RelativeTime = RelativeTimeRecord();
    SessionSampleRate = 44100;
    // A new tempo map's tempo, signature and ticks, as the preferences defaults give them.
    Prefs.tempo = 120000;
    Prefs.timeSigNumerator = Prefs.timeSigDenominator = 4;
    Prefs.ticksPerQuarter = 4800;
    ZeroLocatePoint = 0;
    MtCursor = 0;
    MtMarkedArea = {0, 0};
    Working.snapToGrid = 0;
    SyncWaiting = false;
    SyncMode = 0;
    CurrentEngineState = 0;
    PendingEngineStopReason = 0;
    PendingFollowUpAction = 0;
    ResetTempoMap();
    LoadTempoEntry(0, &CurrentTempoCursor, 0, -1);
    PlayClockTimer = FakeTimer;
  }
  void TearDown() override {
    TimePopups = saved_;
    PlayClockTimer = timeGetTime;
    TimeModeState = TimeModeRecord();
    CurrentEngineState = 0;
    if (Shell.mainMenu) { DestroyMenu(Shell.mainMenu); Shell.mainMenu = nullptr; }
  }
  static std::string Current(SamplePosition p) {
    ShowCurrentTime(p, SessionSampleRate, 1, 0, 0);
    return TimeReadout.currentTime;
  }
  TimePopupTable saved_;
};

TEST_F(TimeDisplaysTest, CurrentTimeInEveryMode) {
  ZeroLocatePoint = 44100;
  EXPECT_EQ(Current(22050), "00:00:00.000");          // before the Zero Locate Point
  EXPECT_EQ(Current(44100 + 44100 * 61 + 441), "00:01:01.010");
  TimeModeState.mode = kTimeModeSmpte;
  EXPECT_EQ(Current(22050), "00:00:00:15.00");        // SMPTE counts from sample 0
  TimeBase.startOffset = {0, 0, 0, 0, 1};
  EXPECT_EQ(Current(22050), "01:00:00:15.00");
  ShowCurrentTime(22050, 44100, 1, 1, 0);             // the SoundFile view shows its file from zero
  EXPECT_STREQ(TimeReadout.currentTime, "00:00:00:15.00");
  TimeModeState.mode = kTimeModeSamples;
  EXPECT_EQ(Current(44100 + 12345), "0000012345");
  TimeModeState.mode = kTimeModeTempo;
  EXPECT_EQ(Current(44100 + 88200 + 22050 * 2 + 11025), "0002>03>0240");
  ZeroLocatePoint = 0;
  EXPECT_EQ(Current(9999u * 88200), "0000<01>0000");   // displayed measure 10,000
  EXPECT_EQ(Current(9998u * 88200), "9999>01>0000");
  char text[24];
  FormatPositionText(9999u * 88200, text);
  EXPECT_STREQ(text, "10000>01>0000");
  ShowCurrentTime(100, 0, 1, 0, 0);                   // rate 0: nothing
  EXPECT_STREQ(TimeReadout.currentTime, "9999>01>0000");
}

TEST_F(TimeDisplaysTest, MarkedAndRelativeTime) {
  ShowMarkedTime(44100, 1, 1, 0);
  EXPECT_STREQ(TimeReadout.markedTime, "--:--:--.---");
  MtMarkedArea = {44100, 44100 + 88200 + 22050};
  const char* expected[4] = {"00:00:02.500", "00:00:02:15.00", "0001>01>0000", "0000110250"};
  for (int mode = 0; mode < 4; ++mode) {
    TimeModeState.mode = mode;
    ShowMarkedTime(44100, 1, 1, 0);
    EXPECT_STREQ(TimeReadout.markedTime, expected[mode]) << mode;
  }
  MtMarkedArea = {5, 5};
  TimeModeState.mode = kTimeModeTempo;
  ShowMarkedTime(44100, 1, 1, 0);
  EXPECT_STREQ(TimeReadout.markedTime, "----->-->---");
  TimeModeState.mode = kTimeModeTime;
  RelativeTime = {1, 44100};
  ShowRelativeTime(22050, 44100, 1);
  EXPECT_STREQ(TimeReadout.markedTime, "-00:00:00.500");
  EXPECT_EQ(RelativeTime.state, 2);
  EXPECT_STREQ(TimeReadout.statusCaption, "Relative Time");
  ShowRelativeTime(88200, 44100, 1);
  EXPECT_STREQ(TimeReadout.markedTime, "+00:00:01.000");
  ShowMarkedTime(44100, 1, 1, 0);                     // nothing while relative time is on
  EXPECT_STREQ(TimeReadout.markedTime, "+00:00:01.000");
  RelativeTime = RelativeTimeRecord();
  SyncWaiting = true;
  ShowMarkedTime(44100, 1, 1, 0);
  EXPECT_STREQ(TimeReadout.markedTime, "--:--:--:--.--");
  DrawTimeStatusCaption();
  EXPECT_STREQ(TimeReadout.statusCaption, "Waiting For Sync");
  IncomingTimeCode = {1, 2, 3, 4};
  ShowIncomingTimeCode(0, 0);
  EXPECT_STREQ(TimeReadout.markedTime, "01:02:03:04.00");
}

TEST_F(TimeDisplaysTest, CaptionsFollowModeRateSyncAndSnap) {
  struct { int mode, rate, sync; bool snap; const char* caption; } cases[] = {
      {0, 1, 0, false, "Current Time"}, {0, 1, 0, true, "|Current Time|"},
      {1, 1, 0, false, "Smpte 30N"},   {1, 4, 5, false, "Mtc 29D Trig"},
      {1, 2, 3, false, "S/M 30D Gen"},  {1, 6, 6, false, "Smpte 24 Chse"},
      {1, 3, 7, true, "|Mtc 29N Chse|"}, {2, 1, 0, false, "120.000 - 4/4"},
      {3, 1, 0, true, "|Samples|"},
  };
  for (auto& c : cases) {
    TimeModeState.mode = c.mode;
    TimeBase.rateCode = c.rate;
    SyncMode = c.sync;
    Working.snapToGrid = c.snap;
    DrawTimeModeLabel();
    EXPECT_STREQ(TimeReadout.modeCaption, c.caption);
  }
}

TEST_F(TimeDisplaysTest, SetTimeModeMovesMenuCheckAndTakesTheNewGrid) {
  Shell.mainMenu = LoadMenuA(GetModuleHandleA(nullptr), "MainMenu");
  ASSERT_NE(Shell.mainMenu, nullptr);
  InitMenuChecks();   // the marks come from the settings at start-up
  EXPECT_EQ(GetMenuState(Shell.mainMenu, IDM_TIME_MODE_TIME, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  Working.snapToGrid = 1;
  Working.tempoGridTicks = 1200;
  SetTimeMode(kTimeModeTempo);
  EXPECT_EQ(Working.snapToGrid, 1200);
  EXPECT_EQ(TimeModeState.mode, kTimeModeTempo);
  EXPECT_EQ(TimeModeState.previousMode, kTimeModeTime);
  EXPECT_STREQ(TimeReadout.modeCaption, "|120.000 - 4/4|");
  EXPECT_EQ(GetMenuState(Shell.mainMenu, IDM_TIME_MODE_TIME, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(GetMenuState(Shell.mainMenu, IDM_TIME_MODE_TEMPO, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  char label[64] = {};
  GetMenuStringA(Shell.mainMenu, IDM_TIME_MODE_SAMPLES, label, sizeof label, MF_BYCOMMAND);
  EXPECT_STREQ(label, "Sample Mode");
  EXPECT_EQ(HandleTimeModeMenuCommand(IDM_TIME_MODE_SAMPLES), 1);
  EXPECT_EQ(TimeModeState.mode, kTimeModeSamples);
  SetTimeMode(4);     // a damaged preference: ignored
  SetTimeMode(-1);
  EXPECT_EQ(TimeModeState.mode, kTimeModeSamples);
  EXPECT_EQ(HandleTimeModeMenuCommand(40019), 0);
}

TEST_F(TimeDisplaysTest, PlayClockFromInjectedTimer) {
  FakeNow = 1000;
  ResetPlayClock();
  PlayClock.playRate = 48000;
  PlayClock.startPosition = 100000;
  PlayClock.latency = 480;
  TransportPosition = 7;
  EXPECT_EQ(ReadPlayClockLooping(), -480);           // the latency has not passed yet
  FakeNow = 1005;
  EXPECT_EQ(ReadPlayClockLooping(), -240);
  EXPECT_EQ(TransportPosition.load(), 7u);           // left where it was
  FakeNow = 1010;
  EXPECT_EQ(ReadPlayClockLooping(), 100000);
  FakeNow = 2000;
  EXPECT_EQ(ReadPlayClockLooping(), 147520);
  EXPECT_EQ(TransportPosition.load(), 147520u);
  PlayClock.outputDriftAdjustment = 30;
  PlayClock.inputDriftAdjustment = -20;
  EXPECT_EQ(ReadPlayClockLooping(), 147550);
  EXPECT_EQ(ReadPlayClock(), 147500);
  // Rounding at 44.1 kHz: 5 ms are 220.5 frames, rounded up.
  PlayClock.playRate = 44100;
  PlayClock.latency = 0;
  PlayClock.startPosition = 0;
  PlayClock.outputDriftAdjustment = 0;
  FakeNow = 1003;
  EXPECT_EQ(ReadPlayClockLooping(), 132);
  FakeNow = 1005;
  EXPECT_EQ(ReadPlayClockLooping(), 221);
  // Across the timer's wrap.
  FakeNow = 0xFFFFFF00u;
  ResetPlayClock();
  EXPECT_EQ(PlayClock.outputDriftAdjustment.load(), 0);
  FakeNow = 0x100;
  EXPECT_EQ(ReadPlayClockLooping(), 22579);   // 512 ms: 22,579.2 frames
}

TEST_F(TimeDisplaysTest, PlayRangesEndOnTheDisplayThread) {
  TimeModeState.mode = kTimeModeSamples;
  PlayClock.playRate = 44100;
  MtPlay.playEnd = 441000;
  CurrentEngineState = 20;
  TransportPosition = 441000 + 44100;
  UpdateMtPlayTime();
  EXPECT_EQ(MtPlayPosition, 441000u);
  EXPECT_STREQ(TimeReadout.currentTime, "0000441000");
  EXPECT_EQ(PendingEngineStopReason.load(), 0);
  TransportPosition = 441000 + 44101;                // one second of samples past the end
  UpdateMtPlayTime();
  EXPECT_EQ(PendingEngineStopReason.load(), 1);
  EXPECT_STREQ(TimeReadout.currentTime, "0000441000");
  PendingEngineStopReason = 0;
  CurrentEngineState = 27;
  MtMarkedArea = {1000, 100000};
  TransportPosition = 99999;
  UpdateMtPlayTime();
  EXPECT_EQ(PendingEngineStopReason.load(), 0);
  TransportPosition = 100000;
  UpdateMtPlayTime();
  EXPECT_EQ(PendingFollowUpAction.load(), 27);        // play the area again
  EXPECT_EQ(PendingEngineStopReason.load(), 1);
  EXPECT_EQ(MtPlayPosition, 100000u);
}

// The SoundFile loop restarts the clock at the loop start and keeps the time
// played past the loop end, so the shown position never drifts from the sound.
TEST_F(TimeDisplaysTest, SoundFileLoopRestartsWithoutDrift) {
  CurrentEngineState = 42;
  SoundFileTimes.playRate = 1000;
  SoundFileTimes.loopStart = 1000;
  SoundFileTimes.loopEnd = 5000;
  FakeNow = 0;
  ResetPlayClock();
  PlayClock.playRate = 1000;
  PlayClock.startPosition = 1000;
  PlayClock.latency = 0;
  for (DWORD t = 0; t <= 20000; t += 24) {
    FakeNow = t;
    ReadPlayClockLooping();
    UpdateSfPlayTime();
    uint32_t expected = 1000 + t % 4000;
    EXPECT_EQ(SoundFileTimes.playPosition, expected) << t;
    if (SoundFileTimes.playPosition != expected) break;
  }
}

TEST_F(TimeDisplaysTest, GotoTempoAndSmptePositions) {
  TimeModeState.mode = kTimeModeTempo;
  MtCursor = 9 * 88200;
  Answers = {"1"};
  SetTempoMapMeasureCount();                         // actual measure 9 becomes measure 1
  ASSERT_EQ(TempoMap.renumber[1], 0);
  MtCursor = 10 * 88200;
  ShowCurrentTime(MtCursor, 44100, 1, 0, 0);
  EXPECT_STREQ(TimeReadout.currentTime, "0002>01>0000");
  Answers = {"3x", "3"};                             // a wrong character asks again
  GotoTempoPosition();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "Incorrect Format... Try Again!");
  EXPECT_EQ(MtCursor, 11u * 88200);                  // measure 3 is actual measure 11
  EXPECT_EQ(MtPreviousCursor, MtCursor);
  EXPECT_STREQ(TimeReadout.currentTime, "0003>01>0000");
  Answers = {"00003>02>240"};
  GotoTempoPosition();
  EXPECT_EQ(MtCursor, 11u * 88200 + 22050 + 11025);
  Answers = {"3>99>9999"};                           // beat and tick limited to the measure
  GotoTempoPosition();
  EXPECT_EQ(MtCursor, 11u * 88200 + 3 * 22050 + 22005);   // the first sample of tick 479
  Answers.clear();
  SamplePosition before = MtCursor;
  GotoTempoPosition();                               // cancelled
  EXPECT_EQ(MtCursor, before);

  TimeModeState.mode = kTimeModeSmpte;
  TimeBase.startOffset = {0, 0, 0, 0, 1};
  SmpteAnswer = {0, 0, 0, 2, 0, 1};                  // 01:00:02:00
  SmpteResult = 0;
  GotoSmptePosition();
  EXPECT_EQ(MtCursor, 88200u);
  SmpteResult = 1;
  GotoSmptePosition();
  EXPECT_EQ(MtCursor, 88200u);
  EXPECT_EQ(SmpteEntryFields.hours, 1);              // preset with the cursor and the offset
  EXPECT_EQ(SmpteEntryFields.seconds, 2);
}

// The start offset takes the entry's typed fields (which the entry keeps as
// typed, past their ranges) carried into the fields above them: typed
// 01:70:75:45 at 30 fps is the offset 02:11:16:15.
TEST_F(TimeDisplaysTest, StartOffsetCarriesTypedFieldsPastTheirRanges) {
  SetSmpteFrameRate(kSmpte30NonDrop);
  TimeBase.startOffset = {0, 0, 0, 0, 0};
  SmpteAnswer = {0, 0, 45, 75, 70, 1};   // frames, seconds, minutes, hours
  SmpteResult = 0;
  AskSmpteStartOffset();
  SmpteResult = 1;
  const SmpteStartOffset& o = TimeBase.startOffset;
  EXPECT_EQ(o.hours, 2);
  EXPECT_EQ(o.minutes, 11);
  EXPECT_EQ(o.seconds, 16);
  EXPECT_EQ(o.frames, 15);
  TimeBase.startOffset = {0, 0, 0, 0, 0};
}

// The readouts draw into a real device context without trouble.
TEST_F(TimeDisplaysTest, RefreshesTheReadoutsOfAPanelDevice) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 240, 100);
  HGDIOBJ old = SelectObject(dc, bmp);
  TimePanel.dc[0] = dc;
  RECT all = {0, 0, 240, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // The digits themselves are the skin's LED glyphs, which the view that owns
  // the panel selects into its glyph context; here the readout texts are checked.
  RefreshTimeDisplaysNow();
  EXPECT_STREQ(TimeReadout.currentTime, "00:00:00.000");
  EXPECT_STREQ(TimeReadout.statusCaption, "Marked Time");
  TimePanel.dc[0] = nullptr;
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

}  // namespace

// The play cursor followers are tested with their windows (multitrack_view_test,
// soundfile_view_test).
