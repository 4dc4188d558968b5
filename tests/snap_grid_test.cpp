// Snap-to-grid: the snap arithmetic of every TimeMode, the grid editors
// through their prompts and the plug-in service's limits.
#include <gtest/gtest.h>
#include <deque>
#include <string>
#include "editing/editing_services.h"
#include "editing/snap_grid.h"
#include "session/session_format.h"
#include "session/tempo_map.h"
#include "session/time_base.h"
#include "session/time_displays.h"
#include "shell/preferences.h"
#include "shell/text_entry.h"
#include "tests/support/scripted_text_entry.h"

namespace {

// Checks where positions land when snapped, working through shared globals: a test picks a mode
// and a grid with SetGridModeAndValue, which leaves the grid in force in Working.snapToGrid, and
// then snaps positions counted from ZeroLocatePoint. The fixture sets those globals to known
// values before each test, and puts the popup table, the menu hook and Working back afterwards.
// The grid editors run without windows, since their typed answers come from ScriptedTexts and
// their menu choice from ChosenMenuId. Several tests change mode or grid midway, so their later
// checks depend on the earlier calls.
int ChosenMenuId = 0;
int ScriptedTempoMenu(int32_t) { return ChosenMenuId; }

class SnapGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = TimePopups;
    savedWorking_ = Working;
    TimePopups.textEntry = ScriptedTextEntry;
    TempoGridMenu = ScriptedTempoMenu;
    ScriptedTexts.clear();
    SessionSampleRate = 44100;
    // The tempo is in thousandths of a beat per minute: 120000 is 120 BPM, half a second or 22,050
    // samples a quarter at 44,100 Hz.
    Prefs.tempo = 120000;
    Prefs.timeSigNumerator = Prefs.timeSigDenominator = 4;
    Prefs.ticksPerQuarter = 4800;
    TimeModeState = TimeModeRecord();
    ZeroLocatePoint = 0;
    Working.snapToGrid = 0;
    Working.timeGridMs = 1000;
    Working.smpteGridFrames = 1;
    Working.tempoGridTicks = 2400;
    Working.samplesGrid = 1000;
    ResetTempoMap();
    LoadTempoEntry(0, &CurrentTempoCursor, 0, -1);
  }
  void TearDown() override {
    TimePopups = saved_;
    TempoGridMenu = savedMenu_;
    TimeModeState = TimeModeRecord();
    Working = savedWorking_;
  }
  // Snaps a copy, because SnapPositionToGrid changes the position in place. With how 0 the
  // position goes to the next grid point, even from on the grid; 50 rounds to the nearer one; 100
  // steps back.
  static SamplePosition Snap(SamplePosition p, int how) {
    SnapPositionToGrid(&p, how);
    return p;
  }
  TimePopupTable saved_;
  WorkingSettings savedWorking_;
  // Initialised when the fixture is constructed, before SetUp installs the scripted menu, so it
  // holds the hook that TearDown must put back.
  int (*savedMenu_)(int32_t) = TempoGridMenu;
};

// A position and the results expected for how 0, 50 and 100, in that order.
struct SnapCase { SamplePosition p; SamplePosition next, round50, previous; };

TEST_F(SnapGrid, SamplesAndTimeModes) {
  SetGridModeAndValue(1, kTimeModeSamples, 1000);
  ASSERT_EQ(Working.snapToGrid, 1000);
  // A tie rounds up: 2500 lies midway between 2000 and 3000 and gives 3000. Stepping back from
  // 2500 gives 1000, one interval below the grid point under it, and from 500 it stops at 0.
  const SnapCase samples[] = {{2500, 3000, 3000, 1000}, {2400, 3000, 2000, 1000}, {3000, 4000, 3000, 2000},
                              {500, 1000, 1000, 0}, {0, 1000, 0, 0}};
  for (const SnapCase& c : samples) {
    SCOPED_TRACE(c.p);
    EXPECT_EQ(Snap(c.p, 0), c.next);
    EXPECT_EQ(Snap(c.p, 50), c.round50);
    EXPECT_EQ(Snap(c.p, 100), c.previous);
  }
  SetGridModeAndValue(1, kTimeModeTime, 1000);
  // 1000 ms are 44,100 samples, so the grid points are 10000, 54100 and 98200. 60000 is 5,900 past
  // the second, less than half an interval, and rounds down to 54100.
  ZeroLocatePoint = 10000;
  // Before the Zero Locate Point rounding leaves the position alone; stepping back
  // from off the grid goes one interval below the grid point under the position.
  const SnapCase time[] = {{60000, 98200, 54100, 10000}, {5000, 10000, 5000, 0}, {10000, 54100, 10000, 0},
                           {98199, 98200, 98200, 10000}};
  for (const SnapCase& c : time) {
    SCOPED_TRACE(c.p);
    EXPECT_EQ(Snap(c.p, 0), c.next);
    EXPECT_EQ(Snap(c.p, 50), c.round50);
    EXPECT_EQ(Snap(c.p, 100), c.previous);
  }
  ToggleSnapToGrid();
  EXPECT_EQ(Working.snapToGrid, 0);
  EXPECT_EQ(Snap(60001, 0), 60001u);   // snap off: positions stay
}

TEST_F(SnapGrid, SmpteStepsOneGridFromThePositionItself) {
  SetGridModeAndValue(1, kTimeModeSmpte, 1);
  for (SamplePosition p : {0u, 1u, 1469u, 1470u, 100000u}) {
    SCOPED_TRACE(p);
    // The expected values are built from the whole frame that holds p. At 30 frames a second a
    // frame is 1,470 samples, so 1469 and 1470 fall on either side of a frame edge.
    const uint32_t f = SamplesToFrames(p, 44100);
    EXPECT_EQ(Snap(p, 0), FramesToSamples(f + 1, 44100));
    // The test on f keeps the unsigned frame number from wrapping below zero at the file start.
    EXPECT_EQ(Snap(p, 100), FramesToSamples(f ? f - 1 : 0, 44100));
    const SamplePosition r = Snap(p, 50);
    EXPECT_TRUE(r == FramesToSamples(f, 44100) || r == FramesToSamples(f + 1, 44100));
  }
}

TEST_F(SnapGrid, TempoModeFollowsTheTempoMap) {
  // 120 BPM in 4/4 at 44,100 Hz: a quarter is 22,050 samples, a measure 88,200.
  ZeroLocatePoint = 1000;
  SetGridModeAndValue(1, kTimeModeTempo, 3);   // quarter note
  ASSERT_EQ(Working.snapToGrid, 2400);
  // Stepping back differs from time mode: from off the grid it stops at the grid point directly
  // under the position, so 30,000 past the Zero Locate Point goes to 22,050, not to 0. The
  // midpoint there is 33,075, which is why 30,000 rounds down and 40,000 up.
  const SnapCase quarter[] = {{1000 + 30000, 1000 + 44100, 1000 + 22050, 1000 + 22050},
                              {1000 + 40000, 1000 + 44100, 1000 + 44100, 1000 + 22050},
                              {1000 + 44100, 1000 + 66150, 1000 + 44100, 1000 + 22050},
                              {500, 1000, 500, 0}, {1000, 1000 + 22050, 1000, 0}};
  for (const SnapCase& c : quarter) {
    SCOPED_TRACE(c.p);
    EXPECT_EQ(Snap(c.p, 0), c.next);
    EXPECT_EQ(Snap(c.p, 50), c.round50);
    EXPECT_EQ(Snap(c.p, 100), c.previous);
  }
  // A mode of -1 keeps the current mode, here tempo. Half a measure is 44,100 samples, so 50,000
  // rounds up to the full 88,200.
  SetGridModeAndValue(1, -1, 0);   // measure
  EXPECT_EQ(Snap(1000 + 30000, 0), 1000u + 88200);
  EXPECT_EQ(Snap(1000 + 50000, 50), 1000u + 88200);
  SetGridModeAndValue(1, -1, 17);  // quarter-note tuplet: 1,600 ticks, 14,700 samples
  EXPECT_EQ(Snap(1000 + 15000, 0), 1000u + 29400);
}

TEST_F(SnapGrid, HandedAndTypedValuesAreLimited) {
  // Plug-in values: limited like typed ones, a tempo index outside the table refused.
  EXPECT_EQ(SetGridModeAndValue(1, kTimeModeTime, -50), 1);
  EXPECT_EQ(SetGridModeAndValue(1, kTimeModeTime, 0x7FFFFFFF), kTimeGridMax);
  EXPECT_EQ(Working.snapToGrid, kTimeGridMax);
  EXPECT_EQ(Snap(kTimeGridMax * 441 / 10 - 1, 0), static_cast<SamplePosition>(kTimeGridMax) * 441 / 10);
  EXPECT_EQ(SetGridModeAndValue(1, kTimeModeSamples, 5000000), kSamplesGridMax);
  EXPECT_EQ(SetGridModeAndValue(1, kTimeModeSmpte, 0), 1);
  // Index 4 sets 1,200 ticks. The two refused indexes after it return that same value, so the
  // result is the grid in force and not an error code.
  EXPECT_EQ(SetGridModeAndValue(1, kTimeModeTempo, 4), 1200);
  EXPECT_EQ(SetGridModeAndValue(1, kTimeModeTempo, 22), 1200);
  EXPECT_EQ(SetGridModeAndValue(1, kTimeModeTempo, -7), 1200);
  // Switching snap off still returns the stored tempo grid, while snapToGrid becomes 0.
  EXPECT_EQ(SetGridModeAndValue(0, -1, -1), 1200);
  EXPECT_EQ(Working.snapToGrid, 0);

  SetTimeMode(kTimeModeTime);
  // The order matters: the empty text in the last case leaves the 250 stored by the case before
  // it.
  struct { const char* typed; int32_t stored; } cases[] = {{"0", 1}, {"20000", 10000}, {"250", 250}, {"", 250}};
  for (const auto& c : cases) {
    ScriptedTexts = {c.typed};
    EditTimeGridSize();
    EXPECT_EQ(Working.timeGridMs, c.stored) << c.typed;
  }
  EditTimeGridSize();   // cancelled
  EXPECT_EQ(Working.timeGridMs, 250);
  ScriptedTexts = {"99999999"};
  EditSamplesGridSize();
  EXPECT_EQ(Working.samplesGrid, kSamplesGridMax);
  // The button bar's grid command turns snap on and edits the current mode's grid.
  ScriptedTexts = {"40"};
  GridSizeCommand();
  EXPECT_EQ(Working.timeGridMs, 40);
  EXPECT_EQ(Working.snapToGrid, 40);
  SetTimeMode(kTimeModeTempo);
  // Snap is on by now, so the change of mode brings in the tempo grid kept from the calls above.
  EXPECT_EQ(Working.snapToGrid, 1200);
  ChosenMenuId = kTempoGridMenuFirst + 8;   // dotted whole note
  // A dotted whole note is six quarters of 2,400 ticks, 14,400 in all. A menu result of 0, tried
  // next, means nothing was chosen and keeps the grid.
  ChooseTempoGridNoteValue();
  EXPECT_EQ(Working.tempoGridTicks, 14400);
  EXPECT_EQ(Working.snapToGrid, 14400);
  ChosenMenuId = 0;
  ChooseTempoGridNoteValue();
  EXPECT_EQ(Working.tempoGridTicks, 14400);
}

}  // namespace
