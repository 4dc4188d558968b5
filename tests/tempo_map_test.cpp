// Tempo map: cursor conversions both ways over a map of several tempo and
// signature changes, the ruler grid, the tempo prompts, map edits with their
// limits, renumbering and damaged maps.
#include <gtest/gtest.h>
#include <windows.h>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>
#include "session/tempo_map.h"
#include "editing/editing_services.h"
#include "shell/text_entry.h"
#include "session/session_format.h"
#include "session/time_displays.h"
#include "shell/preferences.h"

namespace {

std::deque<std::string> Answers;        // texts the scripted text entry returns; empty = cancel
std::vector<std::string> Messages;      // messages shown
int ConfirmResult = 1;

int ScriptedEntry(const RECT*, HWND, int maxLength, bool) {
  if (Answers.empty()) return 1;
  std::string a = Answers.front();
  Answers.pop_front();
  std::snprintf(PopupEditText, sizeof PopupEditText, "%s", a.substr(0, maxLength).c_str());
  return 0;
}
int RecordMessage(const char* text, int okCancel) {
  Messages.push_back(text);
  return okCancel ? ConfirmResult : 1;
}

struct Position { uint32_t measure, beat, tick; };

class TempoMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = TimePopups;
    TimePopups.textEntry = ScriptedEntry;
    TimePopups.message = RecordMessage;
    Answers.clear();
    Messages.clear();
    ConfirmResult = 1;
    // A new map's tempo, signature and ticks, as the preferences defaults give them.
    Prefs.tempo = 120000;
    Prefs.timeSigNumerator = Prefs.timeSigDenominator = 4;
    Prefs.ticksPerQuarter = 4800;
    SessionSampleRate = 44100;
    ZeroLocatePoint = 0;
    MtCursor = 0;
    MtMarkedArea = {0, 0};
    TimeModeState.mode = kTimeModeTempo;
    ResetTempoMap();
    LoadTempoEntry(0, &CurrentTempoCursor, 0, -1);
  }
  void TearDown() override {
    TimePopups = saved_;
    TimeModeState = TimeModeRecord();
  }
  // Absolute position of an offset, as the tempo readout computes it.
  static TempoCursor At(uint32_t offset) {
    TempoCursor c = CurrentTempoCursor;
    SelectTempoEntryForPosition(offset, &c, 0, -1);
    SetTempoCursorFromOffset(offset - c.activeEntryStart, &c);
    AdvanceTempoCursor(&c);
    return c;
  }
  // Offset of an absolute position, as a typed position is located.
  static uint32_t OffsetOf(Position p) {
    TempoCursor c = CurrentTempoCursor;
    c.measure = p.measure;
    c.beat = p.beat;
    c.tick = p.tick;
    SelectTempoEntryForCursor(&c, 0, -1);
    RetreatTempoCursor(&c);
    return c.baseStart + TempoCursorToSamples(&c);
  }
  // A map edit at a position, answering the prompt with text.
  static void EditAt(uint32_t position, void (*command)(), const char* answer) {
    MtCursor = position;
    Answers = {answer};
    command();
  }
  // 120 BPM 4/4; 90 BPM from measure 4; 3/4 from measure 8; 150 BPM from measure 10 beat 1.
  static void BuildMap() {
    EditAt(4 * 88200, SetTempoMapTempo, "90");
    EditAt(352800 + 16 * 29400, SetTempoMapTimeSignature, "3/4");
    EditAt(823200 + 7 * 29400, SetTempoMapTempo, "150");
  }
  TimePopupTable saved_;
};

TEST_F(TempoMapTest, BeatsAndMeasuresAtOneTempo) {
  const TempoCursor& c = CurrentTempoCursor;
  EXPECT_DOUBLE_EQ(c.samplesPerBeat, 22050.0);
  EXPECT_DOUBLE_EQ(c.ticksPerBeat, 480.0);
  TempoCursor p = At(88200);
  EXPECT_EQ(p.measure, 1u);
  EXPECT_EQ(p.beat, 0u);
  EXPECT_NEAR(p.tick, 0.0, 1e-6);
  Answers = {"6/8"};
  AskTimeSignature(0);
  EXPECT_DOUBLE_EQ(CurrentTempoCursor.samplesPerBeat, 11025.0);   // an eighth note
  EXPECT_DOUBLE_EQ(CurrentTempoCursor.ticksPerBeat, 240.0);
  EXPECT_EQ(TempoMap.numerator[0], 6);
  EXPECT_EQ(TempoMap.denominator[0], 8);
}

TEST_F(TempoMapTest, TempoAndSignaturePrompts) {
  struct { const char* text; uint32_t tempo; } tempos[] = {
      {"0120.5", 120500}, {"400", 350000}, {"12", 20000}, {"97.25", 97250}, {"60.123", 60123}};
  for (auto& t : tempos) {
    Answers = {t.text};
    AskTempo(0);
    EXPECT_EQ(CurrentTempoCursor.tempo, t.tempo) << t.text;
    EXPECT_EQ(TempoMap.tempo[0], static_cast<int32_t>(t.tempo)) << t.text;
  }
  Messages.clear();
  Answers = {"12a.5", "99"};    // a wrong character asks again
  AskTempo(0);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "Incorrect Format... Try Again!");
  EXPECT_EQ(CurrentTempoCursor.tempo, 99000u);
  Answers = {"9999999"};        // seven digits: no overflow, limited
  AskTempo(0);
  EXPECT_EQ(CurrentTempoCursor.tempo, 350000u);
  Answers.clear();              // cancel keeps the tempo
  AskTempo(0);
  EXPECT_EQ(CurrentTempoCursor.tempo, 350000u);

  struct { const char* text; uint32_t num, den; } sigs[] = {
      {"17/32", 16, 16}, {"7/8", 7, 8}, {"0/3", 1, 2}, {"3/5", 3, 4}, {"12/9", 12, 8}};
  for (auto& s : sigs) {
    Answers = {s.text};
    AskTimeSignature(0);
    EXPECT_EQ(CurrentTempoCursor.numerator, s.num) << s.text;
    EXPECT_EQ(CurrentTempoCursor.denominator, s.den) << s.text;
  }
  Messages.clear();
  Answers = {"4-4"};
  AskTimeSignature(0);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "Incorrect Input Format!");
  EXPECT_EQ(CurrentTempoCursor.numerator, 12u);
}

TEST_F(TempoMapTest, TempoFromMarkedMeasures) {
  SetTempoFromMarkedMeasures(0);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "No Currently Marked MT Area!");
  MtMarkedArea = {1000, 1000 + 4 * 88200};   // exactly 4 measures of 4/4 at 120 BPM
  Answers = {"4"};
  AskTempo(0);                               // set some other tempo first
  Answers = {"4"};
  SetTempoFromMarkedMeasures(0);
  EXPECT_EQ(CurrentTempoCursor.tempo, 120000u);
  Answers = {"2"};                           // the same area as 2 measures: 60 BPM
  SetTempoFromMarkedMeasures(0);
  EXPECT_EQ(CurrentTempoCursor.tempo, 60000u);
  Answers = {"0"};                           // 0 counts as 1: 30 BPM
  SetTempoFromMarkedMeasures(0);
  EXPECT_EQ(CurrentTempoCursor.tempo, 30000u);
  MtMarkedArea = {0, 8 * 88200};             // 8 measures counted as 1: 15 BPM, limited to 20
  Answers = {"1"};
  SetTempoFromMarkedMeasures(0);
  EXPECT_EQ(CurrentTempoCursor.tempo, 20000u);
}

TEST_F(TempoMapTest, PositionsConvertBothWaysOverSeveralChanges) {
  BuildMap();
  ASSERT_EQ(TempoMapEntryCount(), 4);
  EXPECT_EQ(TempoMap.start[1], 352800);
  EXPECT_EQ(TempoMap.start[2], 823200);
  EXPECT_EQ(TempoMap.start[3], 1029000);
  EXPECT_EQ(TempoMap.start[4], -1);
  EXPECT_EQ(TempoMap.tempo[1], 90000);
  EXPECT_EQ(TempoMap.numerator[2], 3);
  EXPECT_EQ(TempoMap.tempo[2], 90000);     // the signature entry keeps the tempo before it
  EXPECT_EQ(TempoMap.measure[3], 10);
  EXPECT_EQ(TempoMap.beat[3], 1);
  EXPECT_EQ(TempoMap.numerator[3], 3);
  struct { uint32_t offset; Position shown; } cases[] = {
      {0, {0, 0, 0}},
      {88200 * 3 + 22050 * 3 + 11025, {3, 3, 240}},
      {352800, {4, 0, 0}},
      {352800 + 29400 * 5 + 29400 / 4, {5, 1, 120}},
      {823200, {8, 0, 0}},
      {823200 + 29400 * 4, {9, 1, 0}},
      {1029000, {10, 1, 0}},
      {1029000 + 17640 * 3 + 17640 / 2, {11, 1, 240}},
      {1029000 + 17640 * 302, {111, 0, 0}},
  };
  for (auto& c : cases) {
    TempoCursor p = At(c.offset);
    EXPECT_EQ(p.measure, c.shown.measure) << c.offset;
    EXPECT_EQ(p.beat, c.shown.beat) << c.offset;
    EXPECT_EQ(static_cast<uint32_t>(std::floor(p.tick + 1e-6)), c.shown.tick) << c.offset;
    EXPECT_EQ(OffsetOf(c.shown), c.offset) << c.offset;
  }
  // Any sample converts to a tick whose first sample lies at or just before it.
  for (uint32_t s = 0; s < 1200000; s += 7919) {
    TempoCursor p = At(s);
    Position q = {p.measure, p.beat, static_cast<uint32_t>(std::floor(p.tick))};
    uint32_t back = OffsetOf(q);
    EXPECT_LE(back, s);
    EXPECT_LT(s - back, 64u) << s;   // a tick is 30-62 samples here
    TempoCursor again = At(back);
    EXPECT_EQ(again.measure, q.measure);
    EXPECT_EQ(again.beat, q.beat);
    EXPECT_EQ(static_cast<uint32_t>(std::floor(again.tick)), q.tick);
  }
  // Tempo distance across entries: from measure 3 to measure 9 beat 1.
  TempoCursor d = CurrentTempoCursor;
  TempoDistanceBetweenOffsets(88200 * 3, 823200 + 29400 * 4, &d);
  EXPECT_EQ(d.measure, 6u);
  EXPECT_EQ(d.beat, 1u);
}

TEST_F(TempoMapTest, GridLinesFallOnBeats) {
  TempoCursor c = CurrentTempoCursor;
  struct { int spp; uint32_t unit, measures, beats, ticks, label; } grids[] = {
      {4096, 1, 1, 0, 0, 4}, {16384, 1, 4, 0, 0, 4}, {1024, 2, 0, 1, 0, 4},
      {2048, 2, 0, 2, 0, 4}, {64, 3, 0, 0, 30, 8},
  };
  for (auto& g : grids) {
    ComputeTempoRulerGrid(&c, g.spp);
    EXPECT_EQ(c.gridUnit, g.unit) << g.spp;
    EXPECT_EQ(c.stepMeasures, g.measures) << g.spp;
    EXPECT_EQ(c.stepBeats, g.beats) << g.spp;
    EXPECT_EQ(c.stepTicks, g.ticks) << g.spp;
    EXPECT_EQ(c.labelInterval, g.label) << g.spp;
  }
  BuildMap();
  // In every entry of the map the beat grid lands on beats of that entry.
  for (int e = 0; e < TempoMapEntryCount(); ++e) {
    TempoCursor g = CurrentTempoCursor;
    LoadTempoEntry(e, &g, 0, 2048);
    if (e == 2) {
      EXPECT_EQ(g.gridUnit, 2u);
      EXPECT_EQ(g.stepBeats, 3u) << "a beat step that divides the 3/4 measure";
    }
    uint32_t end = e + 1 < TempoMapEntryCount() ? static_cast<uint32_t>(TempoMap.start[e + 1]) : g.baseStart + 2000000;
    for (uint32_t k = 0;; ++k) {
      TempoCursor line = g;
      line.positionInTicks = k * g.stepInTicks;
      SplitTempoCursorTicks(&line, 0);
      uint32_t s = g.baseStart + TempoCursorToSamples(&line);
      if (s >= end) break;
      TempoCursor p = At(s);
      EXPECT_NEAR(p.tick, 0.0, 1e-6) << "entry " << e << " line " << k;
      EXPECT_NEAR(std::fmod(s - g.baseStart, g.samplesPerBeat), 0.0, 1.0) << "entry " << e << " line " << k;
    }
  }
}

TEST_F(TempoMapTest, EditsNeedTempoModeAndExactBoundaries) {
  TimeModeState.mode = kTimeModeTime;
  EditAt(88200, SetTempoMapTempo, "90");
  TimeModeState.mode = kTimeModeTempo;
  EditAt(88200 + 100, SetTempoMapTempo, "90");
  EditAt(88200 + 22050, SetTempoMapTimeSignature, "3/4");
  ASSERT_EQ(Messages.size(), 3u);
  EXPECT_EQ(Messages[0], "Tempo Map Changes Can Only Be Entered When Tempo Mode Is Active!");
  EXPECT_EQ(Messages[1], "This Tempo Map Change Can Only Be Entered On Exact Beat Boundaries!\n(Activate Snap-To-Grid Mode)");
  EXPECT_EQ(Messages[2], "This Tempo Map Change Can Only Be Entered On Exact Measure Boundaries!\n(Activate Snap-To-Grid Mode)");
  EXPECT_EQ(TempoMapEntryCount(), 1);
  // A change at an existing entry replaces it; a cancelled prompt stores the values unchanged.
  EditAt(88200, SetTempoMapTempo, "90");
  EditAt(88200, SetTempoMapTempo, "100");
  EXPECT_EQ(TempoMapEntryCount(), 2);
  EXPECT_EQ(TempoMap.tempo[1], 100000);
  MtCursor = 88200 + 4 * 26460;     // measure 2 at 100 BPM
  SetTempoMapTempo();
  EXPECT_EQ(TempoMapEntryCount(), 3);
  EXPECT_EQ(TempoMap.tempo[2], 100000);
}

TEST_F(TempoMapTest, FullMapReplacesButDoesNotAdd) {
  // 499 entries, one per measure at 120 BPM 4/4.
  for (int i = 1; i < kTempoMapMaxEntries; ++i) {
    TempoMap.start[i] = 88200 * i;
    TempoMap.measureOffset[i] = 0;
    TempoMap.measure[i] = i;
    TempoMap.beat[i] = TempoMap.tick[i] = 0;
    TempoMap.tempo[i] = 120000;
    TempoMap.numerator[i] = TempoMap.denominator[i] = 4;
    TempoMap.renumber[i] = -1;
  }
  TempoMap.start[499] = TempoMap.measure[499] = TempoMap.tempo[499] = -1;
  ASSERT_EQ(TempoMapEntryCount(), 499);
  LoadTempoEntry(0, &CurrentTempoCursor, 0, -1);   // as the session reader leaves it
  EditAt(88200 * 300, SetTempoMapTempo, "130");
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(TempoMap.tempo[300], 130000);
  EditAt(88200 * 300 + 20354, SetTempoMapTempo, "140");   // beat 1 at 130 BPM
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "Max Tempo Map Entry Limit Reached!");
  EXPECT_EQ(TempoMapEntryCount(), 499);
  EXPECT_EQ(TempoMap.start[499], -1);
  // The last entry converts as the others; the walk never reads past slot 499.
  TempoCursor p = At(88200u * 600);
  EXPECT_EQ(p.measure, 600u);
}

TEST_F(TempoMapTest, RenumberingKeepsDisplayedMeasuresRight) {
  EditAt(9 * 88200, SetTempoMapMeasureCount, "1");
  ASSERT_TRUE(Messages.empty());
  ASSERT_EQ(TempoMapEntryCount(), 2);
  EXPECT_EQ(TempoMap.renumber[1], 0);
  EXPECT_EQ(TempoMap.measureOffset[1], 9);
  TempoCursor p = At(10 * 88200);    // actual measure 10 shows as measure 2
  EXPECT_EQ(p.measure - p.measureOffset + 1, 2u);
  p = At(8 * 88200);                 // before the entry the old numbering holds
  EXPECT_EQ(p.measure - p.measureOffset + 1, 9u);
  // Typing measure 3 past the entry locates to actual measure 11.
  TempoCursor typed = At(10 * 88200);
  typed.measure = 3 - 1 + typed.measureOffset;
  typed.beat = 0;
  typed.tick = 0;
  SelectTempoEntryForTypedPosition(&typed, 0, -1);
  RetreatTempoCursor(&typed);
  EXPECT_EQ(typed.baseStart + TempoCursorToSamples(&typed), 11u * 88200);
  // A count greater than the actual measure is refused.
  EditAt(12 * 88200, SetTempoMapMeasureCount, "14");
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "Measure Count Changes May Not Step Forward!");
  EXPECT_EQ(TempoMapEntryCount(), 2);
  // Typing the number a measure already shows keeps the numbering.
  EditAt(12 * 88200, SetTempoMapMeasureCount, "4");
  EXPECT_EQ(TempoMap.measureOffset[2], 9);
  p = At(13 * 88200);
  EXPECT_EQ(p.measure - p.measureOffset + 1, 5u);
  // A second renumbering chains on: actual 14 shown as 1 again.
  EditAt(14 * 88200, SetTempoMapMeasureCount, "1");
  p = At(15 * 88200);
  EXPECT_EQ(p.measure - p.measureOffset + 1, 2u);
}

// A measure typed in the old numbering past a renumbering entry stops at
// that entry: with measure 9 renumbered to 1, "12" from the start goes to
// the entry, not to actual measure 12.
TEST_F(TempoMapTest, TypedPositionPastARenumberingStopsAtIt) {
  EditAt(8 * 88200, SetTempoMapMeasureCount, "1");
  ASSERT_TRUE(Messages.empty());
  struct Case { uint32_t from; const char* typed; uint32_t to; };
  const Case cases[] = {
      {0, "12", 8u * 88200},             // past the entry: pulled back to it
      {0, "5>2", 4u * 88200 + 22050},    // before it: as typed
      {10 * 88200, "3", 10u * 88200},    // in the new numbering: actual measure 11
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    MtCursor = c.from;
    Answers = {c.typed};
    GotoTempoPosition();
    EXPECT_EQ(MtCursor, c.to);
  }
}

TEST_F(TempoMapTest, TypedPositionPastAPlainTempoChangeKeepsItsMeasure) {
  EditAt(4 * 88200, SetTempoMapTempo, "90");
  TempoCursor typed = At(6 * 88200);
  ASSERT_EQ(typed.activeEntry, 1u);
  typed.measure = 10 - 1 + typed.measureOffset;
  typed.beat = 2;
  typed.tick = 0;
  SelectTempoEntryForTypedPosition(&typed, 0, -1);
  RetreatTempoCursor(&typed);
  EXPECT_EQ(typed.baseStart + TempoCursorToSamples(&typed), 352800u + (5 * 4 + 2) * 29400);
  typed = At(6 * 88200);             // typed before the change: back into entry 0
  typed.measure = 2;
  typed.beat = typed.tick = 0;
  SelectTempoEntryForTypedPosition(&typed, 0, -1);
  RetreatTempoCursor(&typed);
  EXPECT_EQ(typed.baseStart + TempoCursorToSamples(&typed), 2u * 88200);
}

TEST_F(TempoMapTest, ClearingEntries) {
  BuildMap();
  MtCursor = 0;
  ClearTempoMapEntry();
  MtCursor = 352800 + 10;
  ClearTempoMapEntry();
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_EQ(Messages[0], "The Default Tempo Map Entry Can Not Be Cleared!");
  EXPECT_EQ(Messages[1], "Current Position Is Not An Active Tempo Map Entry!\nPress The Shift-Right Arrow Key To Locate The Next Entry.");
  ConfirmResult = 2;
  MtCursor = 823200;
  ClearTempoMapEntry();
  EXPECT_EQ(TempoMapEntryCount(), 4);
  ConfirmResult = 1;
  ClearTempoMapEntry();              // the 3/4 entry goes; the 150 BPM entry moves to 4/4 beats
  ASSERT_EQ(TempoMapEntryCount(), 3);
  EXPECT_EQ(TempoMap.tempo[2], 150000);
  EXPECT_EQ(TempoMap.start[2], 352800 + (6 * 4 + 1) * 29400);
  EXPECT_EQ(TempoMap.start[3], -1);
  MtCursor = TempoMap.start[2];
  ClearTempoMapEntry();              // the last entry: the cursor loads the one before
  EXPECT_EQ(TempoMapEntryCount(), 2);
  EXPECT_EQ(CurrentTempoCursor.activeEntry, 1u);
  EXPECT_EQ(CurrentTempoCursor.tempo, 90000u);
  ClearTempoMap(1);
  EXPECT_EQ(TempoMapEntryCount(), 1);
  EXPECT_EQ(CurrentTempoCursor.tempo, 120000u);
}

TEST_F(TempoMapTest, LocatingEntries) {
  BuildMap();
  MtCursor = 100;
  EXPECT_EQ(LocateNextTempoEntry(), 1);
  EXPECT_EQ(MtCursor, 352800u);
  EXPECT_EQ(LocateNextTempoEntry(), 1);
  EXPECT_EQ(MtCursor, 823200u);
  EXPECT_EQ(LocatePrevTempoEntry(), 1);
  EXPECT_EQ(MtCursor, 352800u);
  MtCursor = 1029000 + 5000;
  EXPECT_EQ(LocateNextTempoEntry(), 1);   // no next entry: stays
  EXPECT_EQ(MtCursor, 1029000u + 5000);
  TimeModeState.mode = kTimeModeTime;
  EXPECT_EQ(LocateNextTempoEntry(), 0);
}

// A session file can carry zeros and an unterminated map.
TEST_F(TempoMapTest, DamagedMapsAreMendedAndNeverDivideByZero) {
  TempoCursor c = CurrentTempoCursor;
  c.tempo = 0;
  c.numerator = 0;
  c.denominator = 0;
  c.ticksPerQuarterX10 = 0;
  ComputeTempoDerivedValues(&c);
  EXPECT_TRUE(std::isfinite(c.samplesPerBeat));
  EXPECT_GT(c.ticksPerBeat, 0.0);
  SetTempoCursorFromOffset(1000000, &c);
  EXPECT_LE(c.measure, kTempoMaxMeasure);
  TempoCursor z = {};
  SetTempoCursorFromOffset(5000, &z);       // a cursor never loaded: position 0
  EXPECT_EQ(z.measure, 0u);
  EXPECT_EQ(TempoCursorToSamples(&z), 0u);
  ComputeTempoRulerGrid(&z, 4096);

  for (int i = 0; i < kTempoMapSlots; ++i) {
    TempoMap.start[i] = i * 1000;
    TempoMap.measure[i] = i;
    TempoMap.beat[i] = TempoMap.tick[i] = 0;
    TempoMap.tempo[i] = 0;
    TempoMap.numerator[i] = 0;
    TempoMap.denominator[i] = 0;
    TempoMap.renumber[i] = -1;
    TempoMap.measureOffset[i] = 0;
  }
  EXPECT_EQ(TempoMapEntryCount(), 499);
  EXPECT_EQ(RepairTempoMap(), 1);
  EXPECT_EQ(TempoMap.start[499], -1);
  EXPECT_EQ(TempoMap.tempo[7], kTempoMin);
  EXPECT_EQ(TempoMap.denominator[7], 2);
  RecomputeTempoMapStarts(&CurrentTempoCursor);
  RecomputeTempoMeasureOffsets();
  for (int i = 1; i < 499; ++i) ASSERT_GT(TempoMap.start[i], TempoMap.start[i - 1]);
  SessionSampleRate = 0;
  LoadTempoEntry(3, &CurrentTempoCursor, 0, 2048);
  EXPECT_TRUE(std::isfinite(CurrentTempoCursor.samplesPerBeat));
  // Entries out of order end the map there.
  ResetTempoMap();
  for (int i = 1; i <= 2; ++i) TempoMap.beat[i] = TempoMap.tick[i] = TempoMap.measureOffset[i] = 0;
  TempoMap.start[1] = 5;
  TempoMap.measure[1] = 4;
  TempoMap.tempo[1] = 90000;
  TempoMap.numerator[1] = TempoMap.denominator[1] = 4;
  TempoMap.renumber[1] = -1;
  TempoMap.start[2] = 6;
  TempoMap.measure[2] = 2;
  TempoMap.tempo[2] = 90000;
  TempoMap.numerator[2] = TempoMap.denominator[2] = 4;
  TempoMap.renumber[2] = -1;
  TempoMap.start[3] = -1;
  EXPECT_EQ(RepairTempoMap(), 1);
  EXPECT_EQ(TempoMapEntryCount(), 2);
}

// A new map starts at the preferred tempo, signature and ticks of the
// preferences record, limited like any entry (the record may come from any file).
TEST_F(TempoMapTest, NewMapStartsAtThePreferredTempo) {
  struct Case { int32_t tempo, numerator, denominator, ticks; uint32_t wantTempo, wantNum, wantDen, wantTicks; };
  const Case cases[] = {
      {90000, 3, 8, 9600, 90000, 3, 8, 9600},
      {120000, 4, 4, 4800, 120000, 4, 4, 4800},
      {5, 0, 3, 0, kTempoMin, 1, 2, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tempo);
    Prefs.tempo = c.tempo;
    Prefs.timeSigNumerator = c.numerator;
    Prefs.timeSigDenominator = c.denominator;
    Prefs.ticksPerQuarter = c.ticks;
    ResetTempoMap();
    EXPECT_EQ(CurrentTempoCursor.tempo, c.wantTempo);
    EXPECT_EQ(CurrentTempoCursor.numerator, c.wantNum);
    EXPECT_EQ(CurrentTempoCursor.denominator, c.wantDen);
    EXPECT_EQ(CurrentTempoCursor.ticksPerQuarterX10, c.wantTicks);
    EXPECT_EQ(TempoMap.tempo[0], static_cast<int32_t>(c.wantTempo));
    EXPECT_EQ(TempoMap.numerator[0], static_cast<int32_t>(c.wantNum));
    EXPECT_EQ(TempoMap.denominator[0], static_cast<int32_t>(c.wantDen));
    EXPECT_EQ(TempoMap.start[1], -1);
    EXPECT_DOUBLE_EQ(CurrentTempoCursor.samplesPerQuarter, 44100 * 60.0 / (c.wantTempo * 0.001));
  }
}

}  // namespace
