// Tempo map and TempoCursor (see tempo_map.h). Every walk over the map stops
// at slot 498 even when a damaged file left no end record; every division by
// a tempo, a signature, a tick count or the session rate is guarded, so a
// zero read from a file gives position 0 instead of a fault.
#include "session/tempo_map.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "shell/shell_services.h"
#include "shell/text_entry.h"
#include "session/session_format.h"
#include "session/time_displays.h"
#include "shell/preferences.h"
#include "shell/popups.h"
#include "shell/shell_state.h"

// Converts between sample offsets and measure, beat and tick positions across changes of tempo and
// signature. The map is a set of parallel arrays ended by a start of -1; the musical positions are
// the given data, and the starts are worked out from them again after an edit. A TempoCursor holds
// one loaded entry: an offset is taken from the entry's start, converted, then advanced by its
// position, and the way back runs in reverse. Offsets count from ZeroLocatePoint. Map edits check
// the position, ask for a value, store it and then notify the plug-ins, with TempoMapRebuild
// holding back notifications meanwhile.
TempoMapArrays TempoMap;
TempoCursor CurrentTempoCursor;
bool TempoMapRebuild = false;

namespace {

int DefaultMessage(const char* text, int okCancel) {
  return ShowMessageBox(Shell.mainWindow, text, "WARNING!", okCancel ? MB_ICONQUESTION : MB_ICONEXCLAMATION,
                        okCancel ? kMbOkCancel : kMbOk, -1, -1);
}

// A choice travels through the menu as 10000 plus its index, so the loop bound and the 10010 limit
// in DefaultTicksMenu must follow the size of this list.
const uint32_t kTickChoices[11] = {48, 72, 96, 120, 144, 192, 240, 384, 480, 768, 960};

// TPM_RETURNCMD hands the choice back directly instead of sending a command to the main window.
// Returns 0 when the menu is dismissed. The cursor stores ticks times ten, so 480 is checked when
// it holds 4800.
uint32_t DefaultTicksMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  for (int i = 0; i < 11; ++i) {
    char text[48];
    std::snprintf(text, sizeof text, "%u Ticks Per Quarter Note", kTickChoices[i]);
    UINT flags = MF_STRING | (kTickChoices[i] * 10 == CurrentTempoCursor.ticksPerQuarterX10 ? MF_CHECKED : 0);
    AppendMenuA(menu, flags, 10000 + i, text);
  }
  POINT p;
  GetCursorPos(&p);
  int id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, p.x + 8, p.y, 0, Shell.mainWindow, nullptr);
  DestroyMenu(menu);
  return id >= 10000 && id <= 10010 ? kTickChoices[id - 10000] : 0;
}

bool TempoModeOn() { return TimeModeState.mode == kTimeModeTempo; }
// Starts are stored as signed 32-bit values, but -1 alone is special. A start of 3,000,000,000 is
// held as -1,294,967,296 and must be read through this cast, or comparisons would put it before
// the start of the map.
uint32_t StartOf(int i) { return static_cast<uint32_t>(TempoMap.start[i]); }

uint32_t LimitTempo(int64_t t) { return static_cast<uint32_t>(t < kTempoMin ? kTempoMin : t > kTempoMax ? kTempoMax : t); }
uint32_t LimitNumerator(int64_t n) { return static_cast<uint32_t>(n < 1 ? 1 : n > 16 ? 16 : n); }
// Rounds down to a usable note value: 3 gives 2, 6 gives 4, 12 gives 8. Values below 2 give 2 and
// values above 16 give 16.
uint32_t LimitDenominator(int64_t d) { return d <= 3 ? 2 : d <= 7 ? 4 : d <= 15 ? 8 : 16; }
uint32_t LimitTicks(int64_t t) { return static_cast<uint32_t>(t < kTicksX10Min ? kTicksX10Min : t > kTicksX10Max ? kTicksX10Max : t); }

// Walks test the start alone for the end; the other fields are set to -1 along with it.
void SetEndRecord(int i) {
  TempoMap.start[i] = TempoMap.measureOffset[i] = TempoMap.measure[i] = TempoMap.beat[i] = -1;
  TempoMap.tick[i] = TempoMap.tempo[i] = TempoMap.numerator[i] = TempoMap.denominator[i] = TempoMap.renumber[i] = -1;
}

// The arrays are parallel, so a field added to the map must be copied here too. Otherwise
// inserting or clearing an entry would pair it with the wrong neighbour.
void CopySlot(int to, int from) {
  TempoMap.start[to] = TempoMap.start[from];
  TempoMap.measureOffset[to] = TempoMap.measureOffset[from];
  TempoMap.measure[to] = TempoMap.measure[from];
  TempoMap.beat[to] = TempoMap.beat[from];
  TempoMap.tick[to] = TempoMap.tick[from];
  TempoMap.tempo[to] = TempoMap.tempo[from];
  TempoMap.numerator[to] = TempoMap.numerator[from];
  TempoMap.denominator[to] = TempoMap.denominator[from];
  TempoMap.renumber[to] = TempoMap.renumber[from];
}

// Index of the entry with the largest start at or before offset.
int EntryForOffset(uint32_t offset) {
  // Relies on starts in rising order. Entry 0 is the answer when no later one fits; with starts 0,
  // 88,200 and 176,400 the offset 100,000 gives entry 1.
  int n = TempoMapEntryCount(), found = 0;
  for (int i = 1; i < n; ++i) {
    if (StartOf(i) > offset) break;
    found = i;
  }
  return found;
}

// Lexicographic compare of (measure, beat, tick) positions: <0, 0, >0.
int ComparePositions(int64_t m1, int64_t b1, double t1, int64_t m2, int64_t b2, double t2) {
  if (m1 != m2) return m1 < m2 ? -1 : 1;
  if (b1 != b2) return b1 < b2 ? -1 : 1;
  if (t1 != t2) return t1 < t2 ? -1 : 1;
  return 0;
}

// Brings a position triple into range with carries and borrows; a position
// before the start becomes 0/0/0, the measure is capped at 99,998.
void NormalisePosition(TempoCursor* c, int64_t m, int64_t b, double t) {
  const double tpb = c->ticksPerBeat;
  const int64_t num = c->numerator ? c->numerator : 1;
  if (tpb > 0) {
    // Floor makes a borrow work like a carry: -30 ticks at 120 a beat is -1 whole beat, leaving 90
    // ticks. Ticks are settled before beats, because they may push the beat out of its range.
    if (t >= tpb || t < 0) {
      double whole = std::floor(t / tpb);
      b += static_cast<int64_t>(whole);
      t -= whole * tpb;
      if (t < 0) t = 0;
    }
  } else {
    t = 0;
  }
  if (b >= num || b < 0) {
    // Integer division rounds towards zero, so negative beats need their own formula: -1 beat in
    // 4/4 gives a q of -1, which borrows one measure and leaves beat 3.
    int64_t q = b >= 0 ? b / num : -((-b + num - 1) / num);
    m += q;
    b -= q * num;
  }
  if (m < 0) { m = 0; b = 0; t = 0; }
  if (m > static_cast<int64_t>(kTempoMaxMeasure)) { m = kTempoMaxMeasure; b = 0; t = 0; }
  c->measure = static_cast<uint32_t>(m);
  c->beat = static_cast<uint32_t>(b);
  c->tick = t;
}

// The current cursor at the MultiTrack cursor, as the current-time readout leaves it.
void PlaceCurrentCursorAtMt() {
  TempoCursor* c = &CurrentTempoCursor;
  // A cursor before the zero point counts as offset 0. With Tempo mode off the select call loads
  // nothing, so the loaded entry may start after the offset; the subtraction then gives 0 instead
  // of wrapping round.
  uint32_t offset = MtCursor > ZeroLocatePoint ? MtCursor - ZeroLocatePoint : 0;
  SelectTempoEntryForPosition(offset, c, 0, -1);
  SetTempoCursorFromOffset(offset - (offset >= c->activeEntryStart ? c->activeEntryStart : offset), c);
  AdvanceTempoCursor(c);
}

void RefreshAfterMapChange() {
  RefreshTimeDisplaysNow();
  RedrawRulers();
  DrawTimeModeLabel();
}

// Has to run before the map is changed, so that the saved state is the old map.
void SetUndoLabel(const char* label) {
  std::snprintf(EdlUndoLabel, sizeof EdlUndoLabel, "%s", label);
  SaveEdlUndoState(0, 4);
}

// Runs a text entry at the mouse; 1 with the text in PopupEditText, 0 on cancel or empty.
int AskText(const char* title, const char* prompt, int maxLength, int numeric) {
  // PopupEditText works both ways: callers fill it with the text to start from and read the typed
  // text back from it. The entry function reports success as 0, which is turned round here.
  std::snprintf(PopupTitle, sizeof PopupTitle, "%s", title);
  std::snprintf(PopupPrompt, sizeof PopupPrompt, "%s", prompt);
  RECT r;
  TextEntryRectAtMouse(&r);
  int result = TimePopups.textEntry(&r, Shell.mainWindow, maxLength, numeric);
  return result == 0 && PopupEditText[0] != 0;
}

void NotifyTempoAndMap(int onlyIfChanged) {
  // An edit made in several steps sets TempoMapRebuild and notifies once at its end, so plug-ins
  // are not told of a half-changed map.
  if (TempoMapRebuild) return;
  NotifyFxTempoChanged(onlyIfChanged);
  NotifyFxTempoMapChanged();
}

// The end of every tempo or signature command without a map edit.
void FinishSessionTempoChange(int mapEdit) {
  SessionModified = true;
  if (!mapEdit) {
    RecomputeTempoMapStarts(&CurrentTempoCursor);
    RefreshAfterMapChange();
  }
  NotifyTempoAndMap(0);
}

}  // namespace

// The tempo commands reach their dialogs through this table, so replacing a pointer here redirects
// them without changing the commands.
TimePopupTable TimePopups = {DefaultMessage, PromptTextEntry, RunSmpteEntryPopup, DefaultTicksMenu};

// Offset from the mouse and moved back as a whole when it would cross the right or bottom edge, so
// the size stays 360 by 80. The metrics are those of the primary screen.
void TextEntryRectAtMouse(RECT* r) {
  POINT p = {0, 0};
  GetCursorPos(&p);
  r->left = p.x + 10;
  r->top = p.y + 10;
  r->right = r->left + 360;
  r->bottom = r->top + 80;
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  if (w > 0 && r->right > w) { r->right = w; r->left = w - 360; }
  if (h > 0 && r->bottom > h) { r->bottom = h; r->top = h - 80; }
}

// The result is at least 1, so entry 0 can be loaded even from an empty map. A map without an end
// record stops at the limit.
int TempoMapEntryCount() {
  for (int i = 0; i < kTempoMapMaxEntries; ++i)
    if (TempoMap.start[i] == -1) return i > 0 ? i : 1;
  return kTempoMapMaxEntries;
}

// Tempo is in thousandths of quarter notes a minute, whatever the denominator. At 120.000 and
// 44,100 Hz a quarter is 22,050 samples; in 7/8 a beat is half of that, 11,025, and 480 ticks a
// quarter become 240 a beat. The limits come first, which keeps zeros out of the divisions.
void ComputeTempoDerivedValues(TempoCursor* c) {
  c->tempo = LimitTempo(c->tempo);
  c->numerator = LimitNumerator(c->numerator);
  c->denominator = LimitDenominator(c->denominator);
  c->ticksPerQuarterX10 = LimitTicks(c->ticksPerQuarterX10);
  const double rate = SessionSampleRate ? SessionSampleRate : 44100;
  c->samplesPerQuarter = rate * 60.0 / (c->tempo * 0.001);
  c->samplesPerBeat = c->samplesPerQuarter * 4.0 / c->denominator;
  c->ticksPerBeat = c->ticksPerQuarterX10 * 0.1 * 4.0 / c->denominator;
}

// Fills in the entry's base position and meter but leaves the cursor's own measure, beat and tick
// alone, so callers may set those before or after. An index outside the map loads the last entry.
// Tick resolution is not part of the map and stays the cursor's. A samplesPerPixel of -1 skips the
// ruler grid, and plug-ins hear only of loads into the current cursor.
void LoadTempoEntry(int index, TempoCursor* c, int refresh, int samplesPerPixel) {
  int n = TempoMapEntryCount();
  if (index < 0 || index >= n) index = n - 1;
  c->activeEntryStart = c->baseStart = StartOf(index);
  c->measureOffset = TempoMap.measureOffset[index];
  c->baseMeasure = TempoMap.measure[index] > 0 ? TempoMap.measure[index] : 0;
  c->baseBeat = TempoMap.beat[index] > 0 ? TempoMap.beat[index] : 0;
  c->baseTick = TempoMap.tick[index] > 0 ? TempoMap.tick[index] : 0;
  c->tempo = static_cast<uint32_t>(TempoMap.tempo[index]);
  c->numerator = static_cast<uint32_t>(TempoMap.numerator[index]);
  c->denominator = static_cast<uint32_t>(TempoMap.denominator[index]);
  c->nextEntryStart = index + 1 < n ? TempoMap.start[index + 1] : -1;
  c->activeEntry = static_cast<uint32_t>(index);
  ComputeTempoDerivedValues(c);
  if (samplesPerPixel != -1) ComputeTempoRulerGrid(c, samplesPerPixel);
  if (refresh) DrawTimeModeLabel();
  if (c == &CurrentTempoCursor && !TempoMapRebuild) NotifyFxTempoChanged(1);
}

int SelectTempoEntryForPosition(uint32_t offset, TempoCursor* c, int refresh, int samplesPerPixel) {
  if (!TempoModeOn()) return 0;
  // The bounds kept in the cursor save a search while the position stays within one entry. The
  // count is checked too, since the map may have become shorter after the cursor was loaded.
  bool inside = offset >= c->activeEntryStart &&
                (c->nextEntryStart == -1 || offset < static_cast<uint32_t>(c->nextEntryStart));
  if (inside && static_cast<int>(c->activeEntry) < TempoMapEntryCount()) return 0;
  int i = EntryForOffset(offset);
  int changed = i != static_cast<int>(c->activeEntry);
  LoadTempoEntry(i, c, refresh, samplesPerPixel);
  return changed;
}

// Searches by musical position instead of samples, so the cursor must hold a position counted from
// the start of the map, not from its entry. An entry exactly at the position is taken.
int SelectTempoEntryForCursor(TempoCursor* c, int refresh, int samplesPerPixel) {
  if (!TempoModeOn()) return 0;
  int n = TempoMapEntryCount(), found = 0;
  for (int i = 1; i < n; ++i) {
    if (ComparePositions(TempoMap.measure[i], TempoMap.beat[i], TempoMap.tick[i], c->measure, c->beat, c->tick) > 0) break;
    found = i;
  }
  if (found == static_cast<int>(c->activeEntry)) return 0;
  LoadTempoEntry(found, c, refresh, samplesPerPixel);
  return 1;
}

// A typed position counts in the numbering of the region it was typed in:
// from the entry that started that numbering, walk forward over the entries
// that do not renumber and lie at or before the typed position.
int SelectTempoEntryForTypedPosition(TempoCursor* c, int refresh, int samplesPerPixel) {
  if (!TempoModeOn()) return 0;
  int n = TempoMapEntryCount();
  // The index is brought into the map first, because renumber is read with it straight away. Entry
  // 0 has no renumber mark and is where the walk back stops at the latest.
  int i = static_cast<int>(c->activeEntry) < n ? static_cast<int>(c->activeEntry) : n - 1;
  while (i > 0 && TempoMap.renumber[i] == -1) --i;
  while (i + 1 < n) {
    int next = i + 1;
    if (TempoMap.renumber[next] != -1) {
      // A numbering ends here: a measure typed past it stops at the entry.
      if (static_cast<uint32_t>(TempoMap.measure[next]) <= c->measure) {
        c->measure = static_cast<uint32_t>(TempoMap.measure[next]);
        c->beat = 0;
        c->tick = 0;
      }
      break;
    }
    if (ComparePositions(TempoMap.measure[next], TempoMap.beat[next], TempoMap.tick[next], c->measure, c->beat, c->tick) > 0) break;
    i = next;
  }
  if (i == static_cast<int>(c->activeEntry)) return 0;
  LoadTempoEntry(i, c, refresh, samplesPerPixel);
  return 1;
}

// Offset counts from the entry's start, and the result is relative to the entry until
// AdvanceTempoCursor adds its position. With 22,050 samples and 480 ticks a beat in 4/4, offset
// 99,225 is 4.5 beats: measure 1, beat 0, tick 240.
void SetTempoCursorFromOffset(uint32_t offset, TempoCursor* c) {
  const double spb = c->samplesPerBeat, tpb = c->ticksPerBeat;
  if (!(spb > 0) || !(tpb > 0)) { c->measure = c->beat = 0; c->tick = 0; return; }
  const uint64_t num = c->numerator ? c->numerator : 1;
  // The small addition keeps a beat that comes out a hair under a whole number from falling into
  // the beat before. It can leave the tick slightly negative, which is why that is raised to 0
  // below.
  uint64_t beats = static_cast<uint64_t>(std::floor(offset / spb + 1e-9));
  uint64_t measure = beats / num;
  if (measure > kTempoMaxMeasure) { c->measure = kTempoMaxMeasure; c->beat = 0; c->tick = 0; return; }
  c->measure = static_cast<uint32_t>(measure);
  c->beat = static_cast<uint32_t>(beats % num);
  double tick = (offset - beats * spb) * tpb / spb;
  c->tick = tick > 0 ? tick : 0;
}

// The reverse of SetTempoCursorFromOffset: the result counts from the loaded entry's start, so the
// caller adds that. The position must be relative to the entry as well, which RetreatTempoCursor
// arranges.
uint32_t TempoCursorToSamples(TempoCursor* c) {
  const double spb = c->samplesPerBeat, tpb = c->ticksPerBeat;
  if (!(spb > 0) || !(tpb > 0)) return 0;
  const uint64_t num = c->numerator ? c->numerator : 1;
  uint64_t beats = static_cast<uint64_t>(c->measure) * num + c->beat;
  double tick = c->tick;
  // Carries one beat at most, and writes the carried position back to the cursor, so it may come
  // out changed though it means the same place.
  if (tick >= tpb) {
    tick -= tpb;
    ++beats;
    if (beats / num > kTempoMaxMeasure) { beats = kTempoMaxMeasure * num; tick = 0; }
    c->measure = static_cast<uint32_t>(beats / num);
    c->beat = static_cast<uint32_t>(beats % num);
    c->tick = tick;
  }
  const uint32_t wantMeasure = c->measure, wantBeat = c->beat;
  const double wantTick = tick;
  double x = beats * spb + tick * spb / tpb;
  double whole = std::floor(x + 1e-9);
  double s = whole + (x - whole >= 0.5 ? 1 : 0);
  // Checked while still a double, because converting a value too large for the integer type is
  // undefined. Positions past 32 bits stop at the highest value.
  if (s >= 4294967295.0) return 0xFFFFFFFFu;
  uint64_t pos = static_cast<uint64_t>(s);
  // Step up to the first sample that shows the wanted tick; never more than a
  // tick's worth of samples, so rounding cannot keep the search going.
  const int limit = static_cast<int>(spb / tpb) + 3;
  // At 22,050 samples and 480 ticks a beat, tick 9 lies at 413.44 and rounds to sample 413, which
  // reads back as tick 8.99; one step on, 414 reads as 9.01. Without this a located position would
  // show the tick before the one asked for.
  for (int i = 0; i < limit && pos < 0xFFFFFFFFull; ++i) {
    SetTempoCursorFromOffset(static_cast<uint32_t>(pos), c);
    if (std::floor(c->tick) == std::floor(wantTick) && c->tick + 1e-9 >= wantTick) break;
    ++pos;
  }
  // The search used the cursor as its scratch space, so the wanted position is put back.
  c->measure = wantMeasure;
  c->beat = wantBeat;
  c->tick = wantTick;
  return static_cast<uint32_t>(pos);
}

// Turns a position relative to the entry into one counted from the start of the map. It must run
// once after a conversion, as a second call would add the base again. RetreatTempoCursor undoes
// it, and gives 0/0/0 for a position before the entry.
void AdvanceTempoCursor(TempoCursor* c) {
  NormalisePosition(c, static_cast<int64_t>(c->measure) + c->baseMeasure,
                    static_cast<int64_t>(c->beat) + c->baseBeat, c->tick + c->baseTick);
}

void RetreatTempoCursor(TempoCursor* c) {
  NormalisePosition(c, static_cast<int64_t>(c->measure) - c->baseMeasure,
                    static_cast<int64_t>(c->beat) - c->baseBeat, c->tick - c->baseTick);
}

// The amounts may be negative. A result before the start becomes 0/0/0, and carries use the meter
// now loaded, not that of entries crossed on the way.
void AddToTempoCursor(TempoCursor* c, int32_t measures, int32_t beats, double ticks) {
  NormalisePosition(c, static_cast<int64_t>(c->measure) + measures, static_cast<int64_t>(c->beat) + beats, c->tick + ticks);
}

void TempoDistanceBetweenOffsets(uint32_t a, uint32_t b, TempoCursor* c) {
  if (a > b) { uint32_t t = a; a = b; b = t; }
  // Both ends are worked out in copies, so c keeps its entry and meter, and loading them does not
  // notify plug-ins even when c is the current cursor. The difference is then expressed in c's own
  // beats and ticks.
  TempoCursor pa = *c, pb = *c;
  LoadTempoEntry(EntryForOffset(a), &pa, 0, -1);
  SetTempoCursorFromOffset(a - pa.baseStart, &pa);
  AdvanceTempoCursor(&pa);
  LoadTempoEntry(EntryForOffset(b), &pb, 0, -1);
  SetTempoCursorFromOffset(b - pb.baseStart, &pb);
  AdvanceTempoCursor(&pb);
  double t = pb.tick - pa.tick;
  int64_t beats = static_cast<int64_t>(pb.beat) - pa.beat;
  // A remainder that would be shown as a full beat is carried: 479.7 ticks of 480 count as one
  // beat.
  if (c->ticksPerBeat > 0 && std::floor(t + 0.5) >= c->ticksPerBeat) { t = 0; ++beats; }
  NormalisePosition(c, static_cast<int64_t>(pb.measure) - pa.measure, beats, t);
  // Repeated because a borrow can bring the case back: -0.3 ticks turn into one beat less and
  // 479.7 ticks.
  if (c->ticksPerBeat > 0 && std::floor(c->tick + 0.5) >= c->ticksPerBeat)
    NormalisePosition(c, c->measure, static_cast<int64_t>(c->beat) + 1, 0);
}

// The reverse of TempoCursorToTicks, for the step or the position. With 480 ticks a beat in 4/4,
// 2160 ticks give measure 1, beat 0, tick 240. The return value is the whole number of beats, here
// 4, not the beat within the measure.
uint32_t SplitTempoCursorTicks(TempoCursor* c, int step) {
  const double tpb = c->ticksPerBeat;
  const uint64_t num = c->numerator ? c->numerator : 1;
  double total = step ? c->stepInTicks : c->positionInTicks;
  uint64_t beats = tpb > 0 && total > 0 ? static_cast<uint64_t>(std::floor(total / tpb + 1e-9)) : 0;
  double tick = tpb > 0 ? total - beats * tpb : 0;
  if (tick < 0) tick = 0;
  uint32_t m = static_cast<uint32_t>(beats / num), b = static_cast<uint32_t>(beats % num);
  if (step) { c->stepMeasures = m; c->stepBeats = b; c->stepTicks = tick; }
  else { c->measure = m; c->beat = b; c->tick = tick; }
  return static_cast<uint32_t>(beats);
}

void TempoCursorToTicks(TempoCursor* c, int step) {
  const double num = c->numerator;
  if (step) c->stepInTicks = (c->stepMeasures * num + c->stepBeats) * c->ticksPerBeat + c->stepTicks;
  else c->positionInTicks = (c->measure * num + c->beat) * c->ticksPerBeat + c->tick;
}

// Picks the line spacing from the width on screen: measures when one is under 32 pixels, ticks
// when a beat has at least 32, beats in between. stepMeasures, stepBeats or stepTicks is the gap
// between lines, and labelInterval the number of lines from label to label. A scale of 0 or less
// leaves the old grid.
void ComputeTempoRulerGrid(TempoCursor* c, int samplesPerPixel) {
  if (samplesPerPixel <= 0) return;
  const double T = c->ticksPerBeat, M = c->numerator * T;
  const double f = T * samplesPerPixel / c->samplesPerBeat;   // ticks per pixel
  if (!(T > 0) || !(f > 0)) return;
  if (M / f < 32) {
    c->gridUnit = 1;
    c->stepBeats = 0;
    c->stepTicks = 0;
    // Doubling keeps lines more than 16 pixels and labels at least 64 apart. With 22,050 samples a
    // beat in 4/4 and 4,410 samples a pixel, a measure is 20 pixels: a line at each measure, a
    // label at every fourth.
    uint32_t step = 1;
    while (M * step / f <= 16 && step < (1u << 30)) step *= 2;
    c->stepMeasures = step;
    uint32_t g = 1;
    while (M * step * g / f < 64 && g < (1u << 30)) g *= 2;
    c->labelInterval = g;
  } else if (T / f >= 32) {
    c->gridUnit = 3;
    c->stepMeasures = c->stepBeats = 0;
    // Starts at half a beat and halves while the lines stay wide enough. At 22,050 samples and 480
    // ticks a beat with 100 samples a pixel, 240 goes to 120 and 60, about 28 pixels.
    uint32_t g = static_cast<uint32_t>(T / 2);
    if (g < 1) g = 1;
    while (g > 1 && c->samplesPerBeat * g / T / 2 >= samplesPerPixel * 16.0) g /= 2;
    // Halving odd numbers can leave a step that does not fit: 15 becomes 7, which is raised to 8
    // for a beat of 120 ticks. Lines then meet the next beat. The beat's own length ends the
    // search.
    const uint32_t ticks = static_cast<uint32_t>(T);
    while (g < ticks && ticks % g != 0) ++g;   // the step divides the beat
    c->stepTicks = g;
    uint32_t h = 1;
    while (g * h / f < 112 && h < (1u << 30)) h *= 2;
    c->labelInterval = h;
  } else {
    c->gridUnit = 2;
    c->stepMeasures = 0;
    c->stepTicks = 0;
    uint32_t step = 1;
    double g = T;
    while (g / f <= 16 && step < 4096) {
      ++step;
      g += T;
      // A step that does not divide the measure is passed over, so in 4/4 the widths tried are 1,
      // 2 and 4 beats.
      if (c->numerator % step != 0) { ++step; g += T; }
    }
    c->stepBeats = step;
    uint32_t h = 1;
    while (g * h / f < 72 && h < (1u << 30)) h *= 2;
    c->labelInterval = h;
  }
  TempoCursorToTicks(c, 1);
}

// Leaves one entry at the start, built from the preferences, and ends the map behind it. The ticks
// preference is used without multiplying, so it is already in tenths, unlike the argument of
// SetTicksPerQuarter. Nothing is redrawn or notified here.
void ResetTempoMap() {
  // The preferred tempo, signature and ticks of the preferences record
  // (limited: the record may come from any file).
  const int32_t tempo = Prefs.tempo, num = Prefs.timeSigNumerator;
  const int32_t den = Prefs.timeSigDenominator, ticks = Prefs.ticksPerQuarter;
  TempoCursor* c = &CurrentTempoCursor;
  std::memset(c, 0, sizeof *c);
  c->tempo = LimitTempo(tempo);
  c->numerator = LimitNumerator(num);
  c->denominator = LimitDenominator(den);
  c->ticksPerQuarterX10 = LimitTicks(ticks);
  c->nextEntryStart = -1;
  ComputeTempoDerivedValues(c);
  TempoMap.start[0] = TempoMap.measureOffset[0] = 0;
  TempoMap.measure[0] = TempoMap.beat[0] = TempoMap.tick[0] = 0;
  TempoMap.tempo[0] = static_cast<int32_t>(c->tempo);
  TempoMap.numerator[0] = static_cast<int32_t>(c->numerator);
  TempoMap.denominator[0] = static_cast<int32_t>(c->denominator);
  TempoMap.renumber[0] = -1;
  SetEndRecord(1);
}

// Each start is the start of the entry before plus the distance from there at that entry's tempo,
// so the walk must run upwards. With 120 and then 60 quarters a minute in 4/4 at 44,100 Hz,
// entries at measures 2 and 3 start at 176,400 and 352,800.
void RecomputeTempoMapStarts(TempoCursor* c) {
  const bool wasRebuilding = TempoMapRebuild;
  TempoMapRebuild = true;
  const uint32_t active = c->activeEntry, m = c->measure, b = c->beat;
  const double t = c->tick;
  const int n = TempoMapEntryCount();
  TempoMap.start[0] = 0;
  for (int i = 1; i < n; ++i) {
    c->measure = TempoMap.measure[i] > 0 ? TempoMap.measure[i] : 0;
    c->beat = TempoMap.beat[i] > 0 ? TempoMap.beat[i] : 0;
    c->tick = TempoMap.tick[i] > 0 ? TempoMap.tick[i] : 0;
    // Loading the previous entry supplies the base that RetreatTempoCursor subtracts and the tempo
    // for the distance. The target position set just before survives the load.
    LoadTempoEntry(i - 1, c, 0, -1);
    RetreatTempoCursor(c);
    uint64_t s = static_cast<uint64_t>(TempoCursorToSamples(c)) + StartOf(i - 1);
    if (s > kTimelineEnd) s = kTimelineEnd;   // a start never reads as the end record
    TempoMap.start[i] = static_cast<int32_t>(static_cast<uint32_t>(s));
  }
  // Leave the cursor on its own entry with fresh starts.
  LoadTempoEntry(static_cast<int>(active) < n ? static_cast<int>(active) : 0, c, 0, -1);
  // The cursor served as scratch space, so its position is put back. TempoMapRebuild returns to
  // its earlier value rather than to false, because this also runs inside longer edits that are
  // still holding notifications back.
  c->measure = m;
  c->beat = b;
  c->tick = t;
  TempoMapRebuild = wasRebuilding;
}

// An entry that renumbers sets the offset from itself on: measure - renumber;
// the others carry the offset of the entry before them.
void RecomputeTempoMeasureOffsets() {
  const int n = TempoMapEntryCount();
  TempoMap.measureOffset[0] = 0;
  // Measure minus offset gives the number shown: an entry at measure 16 renumbered to 8 has offset
  // 8, and measure 17 then counts as 9.
  for (int i = 0; i + 1 < n; ++i) {
    int next = i + 1;
    TempoMap.measureOffset[next] = TempoMap.renumber[next] == -1 ? TempoMap.measureOffset[i]
                                                                 : TempoMap.measure[next] - TempoMap.renumber[next];
  }
}

// Returns 1 when something had to be changed. Entry 0 is forced to the origin, values out of range
// are limited, and the map is cut at an entry whose position cannot be trusted. Starts of later
// entries are not worked out here.
int RepairTempoMap() {
  int mended = 0;
  if (TempoMap.start[0] != 0 || TempoMap.measure[0] != 0 || TempoMap.beat[0] != 0 || TempoMap.tick[0] != 0 ||
      TempoMap.renumber[0] != -1 || TempoMap.measureOffset[0] != 0) {
    TempoMap.start[0] = TempoMap.measure[0] = TempoMap.beat[0] = TempoMap.tick[0] = TempoMap.measureOffset[0] = 0;
    TempoMap.renumber[0] = -1;
    mended = 1;
  }
  int i = 0;
  for (; i < kTempoMapMaxEntries; ++i) {
    if (i > 0 && TempoMap.start[i] == -1) break;
    int32_t tempo = static_cast<int32_t>(LimitTempo(TempoMap.tempo[i]));
    int32_t num = static_cast<int32_t>(LimitNumerator(TempoMap.numerator[i]));
    int32_t den = static_cast<int32_t>(LimitDenominator(TempoMap.denominator[i]));
    if (tempo != TempoMap.tempo[i] || num != TempoMap.numerator[i] || den != TempoMap.denominator[i]) mended = 1;
    TempoMap.tempo[i] = tempo;
    TempoMap.numerator[i] = num;
    TempoMap.denominator[i] = den;
    if (i == 0) continue;
    // The beat is measured against the signature before the entry, since that one governs the
    // measure in which it falls; that numerator has already been limited by the previous pass.
    // Positions must rise strictly, so two entries in one place end the map.
    bool bad = TempoMap.measure[i] < 0 || TempoMap.beat[i] < 0 || TempoMap.beat[i] >= TempoMap.numerator[i - 1] ||
               TempoMap.tick[i] < 0 || TempoMap.renumber[i] < -1 ||
               TempoMap.measure[i] > static_cast<int32_t>(kTempoMaxMeasure) ||
               ComparePositions(TempoMap.measure[i], TempoMap.beat[i], TempoMap.tick[i], TempoMap.measure[i - 1],
                                TempoMap.beat[i - 1], TempoMap.tick[i - 1]) <= 0;
    if (bad) { mended = 1; break; }   // the map ends before the first entry that cannot be right
  }
  // Here i is the first slot after the good entries. A full map without an end gets one in the
  // extra slot behind the last entry.
  if (TempoMap.start[i] != -1 || i == kTempoMapMaxEntries) {
    if (TempoMap.start[i] != -1) mended = 1;
    SetEndRecord(i);
  }
  return mended;
}

// Returns 1 after a message when the edit may not go ahead. It also moves the current cursor to
// the MultiTrack cursor, and the later steps depend on that. Ticks are compared by their whole
// part, so a fraction left by sample rounding is accepted.
int CheckTempoMapEditPosition(int beatBoundary) {
  if (!TempoModeOn()) {
    TimePopups.message("Tempo Map Changes Can Only Be Entered When Tempo Mode Is Active!", 0);
    return 1;
  }
  PlaceCurrentCursorAtMt();
  TempoCursor* c = &CurrentTempoCursor;
  if (!beatBoundary && (c->beat != 0 || std::floor(c->tick) != 0)) {
    TimePopups.message("This Tempo Map Change Can Only Be Entered On Exact Measure Boundaries!\n(Activate Snap-To-Grid Mode)", 0);
    return 1;
  }
  if (beatBoundary && std::floor(c->tick) != 0) {
    TimePopups.message("This Tempo Map Change Can Only Be Entered On Exact Beat Boundaries!\n(Activate Snap-To-Grid Mode)", 0);
    return 1;
  }
  // The position is set aside here for StoreTempoMapEntryAtCursor, which takes the new tempo and
  // signature from the cursor but the place from these fields.
  c->pendingMeasure = c->measure;
  c->pendingBeat = c->beat;
  c->pendingTick = c->tick;
  c->pendingRenumber = -1;
  return 0;
}

void StoreTempoMapEntryAtCursor() {
  TempoCursor* c = &CurrentTempoCursor;
  const int n = TempoMapEntryCount();
  // The entry in force at the cursor is overwritten when it starts exactly there; otherwise a new
  // one goes in behind it. A full map can therefore still have its existing entries changed.
  int slot = static_cast<int>(c->activeEntry) < n ? static_cast<int>(c->activeEntry) : n - 1;
  uint32_t offset = MtCursor > ZeroLocatePoint ? MtCursor - ZeroLocatePoint : 0;
  if (offset != StartOf(slot)) {
    if (n >= kTempoMapMaxEntries) {
      TimePopups.message("Max Tempo Map Entry Limit Reached!", 0);
      return;
    }
    // Runs from the top down, so no entry is overwritten before it has been moved.
    for (int i = n; i > slot; --i) CopySlot(i + 1, i);   // the end record moves too
    ++slot;
  }
  // A start of -1 would end the map at this slot, so it gets 0 until the starts are worked out
  // below. The final load brings the fresh start and measure offset into the cursor.
  TempoMap.start[slot] = 0;
  TempoMap.measureOffset[slot] = 0;
  TempoMap.measure[slot] = static_cast<int32_t>(c->pendingMeasure);
  TempoMap.beat[slot] = static_cast<int32_t>(c->pendingBeat);
  TempoMap.tick[slot] = static_cast<int32_t>(std::floor(c->pendingTick));
  TempoMap.tempo[slot] = static_cast<int32_t>(c->tempo);
  TempoMap.numerator[slot] = static_cast<int32_t>(c->numerator);
  TempoMap.denominator[slot] = static_cast<int32_t>(c->denominator);
  TempoMap.renumber[slot] = slot == 0 ? -1 : c->pendingRenumber;
  c->activeEntry = static_cast<uint32_t>(slot);
  RecomputeTempoMapStarts(c);
  RecomputeTempoMeasureOffsets();
  LoadTempoEntry(slot, c, 1, -1);
  SessionModified = true;
}

// Asks again after a bad character and returns without change on cancel. With mapEdit set the new
// tempo stays in the cursor for the caller to store; otherwise it goes to entry 0.
void AskTempo(int mapEdit) {
  TempoCursor* c = &CurrentTempoCursor;
  for (;;) {
    std::snprintf(PopupEditText, sizeof PopupEditText, "%03u.%03u", c->tempo / 1000, c->tempo % 1000);
    if (!AskText("Enter Tempo", "(Beats Per Minute)\n(20.000 - 350.000)", 7, 0)) return;
    const char* p = PopupEditText;
    int64_t whole = 0, fraction = 0;
    int fractionDigits = 0;
    bool ok = true;
    for (; *p && *p != '.'; ++p) {
      if (*p < '0' || *p > '9') { ok = false; break; }
      // Stops growing past a million, so a long row of digits cannot overflow; LimitTempo brings
      // such a value down afterwards.
      if (whole < 1000000) whole = whole * 10 + (*p - '0');
    }
    if (ok && *p == '.') {
      for (++p; *p; ++p) {
        if (*p < '0' || *p > '9') { ok = false; break; }
        if (fractionDigits < 3) { fraction = fraction * 10 + (*p - '0'); ++fractionDigits; }
      }
    }
    if (!ok) {
      TimePopups.message("Incorrect Format... Try Again!", 0);
      continue;
    }
    static const int kScale[4] = {0, 100, 10, 1};
    // The scale makes up for missing decimals: "120.5" has one digit, so 5 times 100 gives
    // 120,500. Digits after the third are checked but dropped, and without decimals the fraction
    // is 0.
    c->tempo = LimitTempo(whole * 1000 + fraction * kScale[fractionDigits]);
    break;
  }
  ComputeTempoDerivedValues(c);
  if (!mapEdit) TempoMap.tempo[0] = static_cast<int32_t>(c->tempo);
  FinishSessionTempoChange(mapEdit);
}

void SetTempoFromMarkedMeasures(int mapEdit) {
  static uint32_t lastCount = 1;
  if (MtMarkedArea.markIn == MtMarkedArea.markOut) {
    TimePopups.message("No Currently Marked MT Area!", 0);
    return;
  }
  std::snprintf(PopupEditText, sizeof PopupEditText, "%u", lastCount);
  if (!AskText("Enter Marked Measure Count", "(1 - 99999)", 5, 1)) return;
  uint32_t count = 0;
  for (const char* p = PopupEditText; *p >= '0' && *p <= '9'; ++p) count = count * 10 + (*p - '0');
  if (count == 0) count = 1;
  lastCount = count;
  TempoCursor* c = &CurrentTempoCursor;
  uint32_t in = MtMarkedArea.markIn, out = MtMarkedArea.markOut;
  uint32_t length = out > in ? out - in : in - out;
  // The mark is divided into beats and then scaled to quarters: 176,400 samples over 2 measures of
  // 4/4 give 22,050 a quarter, and 44,100 times 60,000 divided by that is 120,000, or 120.000. The
  // marks may lie in either order. The division drops part samples, so very short marks are raised
  // to 1.
  uint64_t q = length / (static_cast<uint64_t>(count) * (c->numerator ? c->numerator : 1)) * c->denominator / 4;
  if (q < 1) q = 1;
  uint64_t scaled = static_cast<uint64_t>(SessionSampleRate) * 60000;
  uint64_t tempo = scaled / q + (scaled % q * 2 >= q ? 1 : 0);
  c->tempo = LimitTempo(tempo > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int64_t>(tempo));
  ComputeTempoDerivedValues(c);
  if (!mapEdit) TempoMap.tempo[0] = static_cast<int32_t>(c->tempo);
  FinishSessionTempoChange(mapEdit);
}

void AskTimeSignature(int mapEdit) {
  TempoCursor* c = &CurrentTempoCursor;
  std::snprintf(PopupEditText, sizeof PopupEditText, "%u/%u", c->numerator, c->denominator);
  if (!AskText("Enter Time Signature", "(4/4, 7/8, etc)\n[1-16 Numerator] / [2, 4, 8, 16 Denominator]", 5, 0)) return;
  const char* p = PopupEditText;
  int num = 0, den = 0, digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digits) num = num * 10 + (*p - '0');
  // At most two digits are accepted on either side, and nothing may follow the second number. An
  // empty side reads as 0 and is limited to 1 or 2; "12/6" becomes 12/4. Unlike AskTempo, a bad
  // entry ends the command.
  bool ok = digits <= 2 && *p == '/';
  if (ok) {
    digits = 0;
    for (++p; *p >= '0' && *p <= '9'; ++p, ++digits) den = den * 10 + (*p - '0');
    ok = digits <= 2 && *p == 0;
  }
  if (!ok) {
    TimePopups.message("Incorrect Input Format!", 0);
    return;
  }
  c->numerator = LimitNumerator(num);
  c->denominator = LimitDenominator(den);
  ComputeTempoDerivedValues(c);
  if (!mapEdit) {
    TempoMap.numerator[0] = static_cast<int32_t>(c->numerator);
    TempoMap.denominator[0] = static_cast<int32_t>(c->denominator);
  }
  FinishSessionTempoChange(mapEdit);
}

void ChooseTicksPerQuarter() {
  uint32_t ticks = TimePopups.ticksMenu();
  if (ticks) SetTicksPerQuarter(ticks);
}

void SetTicksPerQuarter(uint32_t ticks) {
  TempoCursor* c = &CurrentTempoCursor;
  // Entries keep their tick numbers when the resolution changes, so their places move: tick 240 is
  // half a quarter at 480 ticks but a fourth of it at 960. The starts must be worked out again for
  // that reason.
  c->ticksPerQuarterX10 = LimitTicks(static_cast<int64_t>(ticks) * 10);
  ComputeTempoDerivedValues(c);
  RecomputeTempoMapStarts(c);
  RefreshAfterMapChange();
  SessionModified = true;
  if (!TempoMapRebuild) NotifyFxTempoChanged(0);
}

namespace {
void FinishMapEdit() {
  StoreTempoMapEntryAtCursor();
  if (!TempoMapRebuild) NotifyFxTempoMapChanged();
  RefreshAfterMapChange();
}
// The undo state is saved before the value is asked for. The flag keeps the ask function from
// notifying while the map still holds the old entry; it must be clear again before FinishMapEdit,
// which sends the notice.
void RunMapEdit(int beatBoundary, const char* label, void (*ask)(int)) {
  if (CheckTempoMapEditPosition(beatBoundary)) return;
  SetUndoLabel(label);
  TempoMapRebuild = true;
  ask(1);
  TempoMapRebuild = false;
  FinishMapEdit();   // a cancelled popup stores the unchanged values
}
}  // namespace

// A tempo may change on a beat, but a signature only on a measure line, since it would otherwise
// cut a measure short.
void SetTempoMapTempo() { RunMapEdit(1, "_Set-TempoMap-Tempo", AskTempo); }
void SetTempoMapToMarkedMeasures() { RunMapEdit(1, "_Set-TempoMap-To-Marked-Measures", SetTempoFromMarkedMeasures); }
void SetTempoMapTimeSignature() { RunMapEdit(0, "_Set-TempoMap-Time-Signature", AskTimeSignature); }

void SetTempoMapMeasureCount() {
  if (CheckTempoMapEditPosition(0)) return;
  TempoCursor* c = &CurrentTempoCursor;
  // Measures are stored from 0 and shown from 1, hence the added 1 here and the subtracted 1
  // below.
  std::snprintf(PopupEditText, sizeof PopupEditText, "%u", c->pendingMeasure + 1);
  if (!AskText("Enter New Measure Count", "(1 - 99999)\n(New Value Must Move Backward", 5, 1)) return;
  SetUndoLabel("_Set-TempoMap-Measure-Count");
  uint32_t value = 0;
  for (const char* p = PopupEditText; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
  if (value == 0) value = 1;
  if (value > c->pendingMeasure + 1) {
    TimePopups.message("Measure Count Changes May Not Step Forward!", 0);
    return;
  }
  // At stored measure 15, shown as 16, typing 9 stores 8. Typing 16 again stores -1, so the entry
  // does not start a numbering of its own.
  c->pendingRenumber = value == c->pendingMeasure + 1 ? -1 : static_cast<int32_t>(value - 1);
  FinishMapEdit();
}

void ClearTempoMap(int noConfirm) {
  if (!noConfirm) {
    if (TimePopups.message("Clear Entire Tempo Map!\nAre You Sure?", 1) != kMbResultOk) return;
    SetUndoLabel("_Clear-TempoMap");
  }
  // Moving the end record to slot 1 is enough to clear the map; the slots behind it are no longer
  // reached. Entry 0 keeps its tempo and signature. With noConfirm no undo state is saved either.
  SetEndRecord(1);
  TempoMapRebuild = true;
  LoadTempoEntry(0, &CurrentTempoCursor, 1, -1);
  TempoMapRebuild = false;
  SessionModified = true;
  NotifyTempoAndMap(0);
  RefreshTimeDisplaysNow();
  RedrawRulers();
}

void ClearTempoMapEntry() {
  if (MtCursor <= ZeroLocatePoint) {
    TimePopups.message("The Default Tempo Map Entry Can Not Be Cleared!", 0);
    return;
  }
  TempoCursor* c = &CurrentTempoCursor;
  PlaceCurrentCursorAtMt();
  const int n = TempoMapEntryCount();
  const int slot = static_cast<int>(c->activeEntry);
  // The cursor must stand exactly on the start of an entry other than the first. The slot is
  // tested as well, because the loaded entry could lie outside the current map.
  if (MtCursor - ZeroLocatePoint != c->activeEntryStart || slot == 0 || slot >= n) {
    TimePopups.message("Current Position Is Not An Active Tempo Map Entry!\nPress The Shift-Right Arrow Key To Locate The Next Entry.", 0);
    return;
  }
  if (TimePopups.message("Clear Current Tempo Map Entry!\nAre You Sure?", 1) != kMbResultOk) return;
  SetUndoLabel("_Clear-TempoMap-Entry");
  for (int i = slot; i < n; ++i) CopySlot(i, i + 1);   // the end record moves down too
  // The entry after the gap is now reached at the tempo of the one before it, so the later starts
  // change. The measure offsets follow, since a cleared renumbering no longer carries on.
  RecomputeTempoMapStarts(c);
  RecomputeTempoMeasureOffsets();
  TempoMapRebuild = true;
  // The same index again, or the entry before it when the cleared one was the last.
  LoadTempoEntry(slot < n - 1 ? slot : slot - 1, c, 1, -1);
  TempoMapRebuild = false;
  SessionModified = true;
  NotifyTempoAndMap(1);
  RefreshTimeDisplaysNow();
  RedrawRulers();
}

namespace {
// Takes 64 bits so that the zero point plus a start cannot wrap before it is limited. Both cursor
// variables are set before the display, mixer and control-track updates, which work from the new
// position.
void LocateMtCursor(uint64_t position) {
  if (position > kTimelineEnd) position = kTimelineEnd;
  MtCursor = MtPreviousCursor = static_cast<SamplePosition>(position);
  UpdateMtCursorPosition();
  ShowCurrentTime(MtCursor, SessionSampleRate, 1, 0, 0);
  RefreshMixerFromAutomation(MtCursor, 0);
  SelectControlTrackEntriesAtPosition(MtCursor, 0);
}
}  // namespace

int LocateNextTempoEntry() {
  if (!TempoModeOn()) return 0;
  PlaceCurrentCursorAtMt();
  const TempoCursor* c = &CurrentTempoCursor;
  // Being past the last entry still returns 1, so the caller treats the command as dealt with. 0
  // means that Tempo mode is off.
  if (c->nextEntryStart == -1) return 1;
  LocateMtCursor(static_cast<uint64_t>(ZeroLocatePoint) + static_cast<uint32_t>(c->nextEntryStart));
  return 1;
}

int LocatePrevTempoEntry() {
  if (!TempoModeOn()) return 0;
  PlaceCurrentCursorAtMt();
  TempoCursor* c = &CurrentTempoCursor;
  uint32_t offset = MtCursor > ZeroLocatePoint ? MtCursor - ZeroLocatePoint : 0;
  // From inside an entry the first call goes to its start, and a further call to the entry before.
  // In entry 0 the cursor ends at the zero point.
  if (offset == c->activeEntryStart && c->activeEntry != 0) LoadTempoEntry(static_cast<int>(c->activeEntry) - 1, c, 1, -1);
  LocateMtCursor(static_cast<uint64_t>(ZeroLocatePoint) + c->activeEntryStart);
  return 1;
}

// The commands without a position change entry 0, while those at a position change or insert an
// entry at the MultiTrack cursor. A 1 means that the id belonged here, even when the user
// cancelled.
int HandleTempoMenuCommand(int id) {
  switch (id) {
    case kMenuSetTempo: AskTempo(0); return 1;
    case kMenuSetTempoToMarkedMeasures: SetTempoFromMarkedMeasures(0); return 1;
    case kMenuSetTimeSignature: AskTimeSignature(0); return 1;
    case kMenuSetTickResolution: ChooseTicksPerQuarter(); return 1;
    case kMenuSetTempoAtPosition: SetTempoMapTempo(); return 1;
    case kMenuSetTempoToMarkedMeasuresAtPosition: SetTempoMapToMarkedMeasures(); return 1;
    case kMenuSetTimeSignatureAtPosition: SetTempoMapTimeSignature(); return 1;
    case kMenuSetMeasureCountAtPosition: SetTempoMapMeasureCount(); return 1;
    case kMenuClearTempoMapEntry: ClearTempoMapEntry(); return 1;
    case kMenuClearTempoMap: ClearTempoMap(0); return 1;
    default: return 0;
  }
}
