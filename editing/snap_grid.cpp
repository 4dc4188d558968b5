/*
 * Moves a session position onto a grid line of the current time mode and keeps one grid size per
 * mode. The how argument of the snap helpers is a percentage: 0 steps up, 100 steps back, and a
 * value between is the share of the interval from which a position rounds up. New sizes pass
 * through StoreGridValue, which also refreshes Working.snapToGrid while snap is on, since that
 * field is both the switch and the size in use. AddMtEntriesToGrid repeats the upward step to walk
 * the marked area.
 */
#include "editing/snap_grid.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <windows.h>
#include "editing/editing_services.h"
#include "editing/mt_entry_operations.h"
#include "session/region_table.h"
#include "session/regions_view.h"
#include "shell/main_window.h"
#include "shell/worker_threads.h"
#include "resources/resource_ids.h"
#include "session/session_format.h"
#include "session/tempo_map.h"
#include "session/time_displays.h"
#include "shell/main_menu.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/text_entry.h"

namespace {

struct NoteValue { const char* name; int32_t ticks; };
// At 2400 ticks per quarter, dotted notes are 3/2 of the plain value (3600) and tuplets 2/3
// (1600). Measure's 20000 is a marker that SnapTempo replaces with the length the meter gives. The
// order counts: the index is the menu id offset and the tempo value SetGridModeAndValue takes.
const NoteValue kNoteValues[kTempoGridNoteValues] = {
    {"Measure", 20000}, {"Whole Note", 9600}, {"Half Note", 4800}, {"Quarter Note", 2400},
    {"Eigth Note", 1200}, {"Sixteenth Note", 600}, {"Thirty Second Note", 300}, {"Sixty Fourth Note", 150},
    {"Dotted Whole Note", 14400}, {"Dotted Half Note", 7200}, {"Dotted Quarter Note", 3600},
    {"Dotted Eigth Note", 1800}, {"Dotted Sixteenth Note", 900}, {"Dotted Thirty Second Note", 450},
    {"Dotted Sixty Fourth Note", 225}, {"Whole Note Tuplet", 6400}, {"Half Note Tuplet", 3200},
    {"Quarter Note Tuplet", 1600}, {"Eigth Note Tuplet", 800}, {"Sixteenth Note Tuplet", 400},
    {"Thirty Second Note Tuplet", 200}, {"Sixty Fourth Note Tuplet", 100},
};

int DefaultTempoGridMenu(int32_t currentTicks) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  for (int i = 0; i < kTempoGridNoteValues; ++i) {
    UINT flags = MF_STRING | (kNoteValues[i].ticks == currentTicks ? MF_CHECKED : 0);
    AppendMenuA(menu, flags, kTempoGridMenuFirst + i, kNoteValues[i].name);
    if (i == 0 || i == 7 || i == 14) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  }
  POINT p = {0, 0};
  GetCursorPos(&p);
  int id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, p.x + 8, p.y, 0, Shell.mainWindow, nullptr);
  DestroyMenu(menu);
  return id;
}

int32_t* GridFieldOfMode(int mode) {
  switch (mode) {
    case kTimeModeTime: return &Working.timeGridMs;
    case kTimeModeSmpte: return &Working.smpteGridFrames;
    case kTimeModeTempo: return &Working.tempoGridTicks;
    case kTimeModeSamples: return &Working.samplesGrid;
    default: return nullptr;
  }
}

// Lower grid point L and the interval: the upper point when P - L reaches how percent.
SamplePosition RoundBetween(SamplePosition p, uint64_t lower, uint64_t interval, int how) {
  // Needs lower <= p. With lower 100, interval 100 and how 50, 149 gives 4900 < 5000 and stays at
  // 100, while 150 reaches 5000 and goes to 200. The 64-bit sum keeps upper from wrapping.
  const uint64_t upper = lower + interval;
  const uint64_t result = (p - lower) * 100 < interval * static_cast<uint64_t>(how) ? lower : upper;
  return result > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<SamplePosition>(result);
}

SamplePosition Saturate(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<SamplePosition>(v); }

// Before the Zero Locate Point (and on it stepping back) the time and tempo grids give Z or 0.
bool SnapBeforeZero(SamplePosition* p, int how) {
  // True means the position is final and the caller must stop: the code after this call subtracts
  // ZeroLocatePoint unsigned, which would wrap for a smaller position. A how between 0 and 100
  // leaves such a position unchanged.
  const SamplePosition z = ZeroLocatePoint;
  if (*p < z) {
    if (how == 0) *p = z;
    else if (how == 100) *p = 0;
    return true;
  }
  if (*p == z && how == 100) { *p = 0; return true; }
  return false;
}

SamplePosition SnapTempo(SamplePosition p, uint64_t gridTicks, int how) {
  const uint32_t offset = p - ZeroLocatePoint;
  TempoCursor* c = &CurrentTempoCursor;
  const int changed = SelectTempoEntryForPosition(offset, c, 0, -1);
  const double tpq = c->ticksPerQuarterX10 / 10.0;
  if (!(c->samplesPerQuarter > 0) || !(tpq > 0)) return p;
  // Grid step in the entry's own ticks: a measure is ticksPerBeat times the numerator, and a note
  // value is rescaled from 2400 per quarter, so 1200 at 960 ticks per quarter becomes 480.
  const double step = gridTicks == static_cast<uint64_t>(kTempoGridMeasure)
                          ? c->ticksPerBeat * (c->numerator ? c->numerator : 1)
                          : gridTicks * tpq / 2400.0;
  if (!(step > 0)) return p;
  // The grid counts from the start of the tempo-map entry that holds the offset.
  const double base = c->baseStart;
  const double ticks = (offset - base) * tpq / c->samplesPerQuarter;
  // The tiny addition counts a quotient such as 2.9999999999 as 3, so floating-point error does
  // not drop it into the interval below.
  const double steps = std::floor(ticks / step + 1e-9);
  auto samplesOf = [&](double s) {
    double v = base + s * step * c->samplesPerQuarter / tpq;
    return v <= 0 ? 0.0 : std::floor(v + 0.5);
  };
  const double lower = samplesOf(steps), upper = samplesOf(steps + 1);
  double result;
  // Stepping back from between two lines gives the lower one; from a position already on a line it
  // gives the line before.
  if (how == 0) result = upper;
  else if (how == 100) result = lower < offset ? lower : samplesOf(steps - 1);
  else result = (offset - lower) * 100 < (upper - lower) * how ? lower : upper;
  if (changed) DrawTimeModeLabel();
  return Saturate(static_cast<uint64_t>(ZeroLocatePoint) + static_cast<uint64_t>(result));
}

}  // namespace

int (*TempoGridMenu)(int32_t currentTicks) = DefaultTempoGridMenu;

int32_t TempoGridTicksOfIndex(int index) {
  return index >= 0 && index < kTempoGridNoteValues ? kNoteValues[index].ticks : -1;
}

int32_t GridValueOfMode(int mode) {
  int32_t* field = GridFieldOfMode(mode);
  return field ? ClampGridValue(mode, *field) : 0;   // never 0: snap on stays on
}

int32_t ClampGridValue(int mode, int64_t value) {
  int64_t most = mode == kTimeModeTime ? kTimeGridMax : mode == kTimeModeSmpte ? kSmpteGridMax
                 : mode == kTimeModeTempo ? kTempoGridMeasure : kSamplesGridMax;
  if (value < 1) return 1;
  return static_cast<int32_t>(value > most ? most : value);
}

void SnapPositionToGrid(SamplePosition* position, int how) {
  if (!position) return;
  const int mode = TimeModeState.mode;
  const int64_t g = ClampGridValue(mode, Working.snapToGrid);
  if (Working.snapToGrid <= 0) return;
  if (how < 0) how = 0;
  if (how > 100) how = 100;
  const SamplePosition p = *position;
  const uint32_t rate = SessionSampleRate;
  switch (mode) {
    case kTimeModeSamples: {
      // A grid of 100 takes 250 up to 300, and 300 itself on to 400. Stepping back from below the
      // first line gives 0, so the subtraction cannot wrap.
      const uint64_t lower = p - p % g;
      if (how == 0) *position = Saturate(lower + g);
      else if (how == 100) *position = p < g ? 0 : static_cast<SamplePosition>(lower - g);
      else *position = RoundBetween(p, lower, g, how);
      break;
    }
    case kTimeModeTime: {
      if (SnapBeforeZero(position, how)) break;
      const uint64_t z = ZeroLocatePoint, o = p - z;
      // The step is cut to whole samples: 10 ms at 44100 is 441, 1 ms is 44. The minimum of 1
      // keeps the modulo defined when grid and rate give less than one sample.
      uint64_t step = static_cast<uint64_t>(g) * rate / 1000;
      if (step == 0) step = 1;
      const uint64_t lower = o - o % step;
      if (how == 0) *position = Saturate(z + step * (o / step + 1));
      else if (how == 100) *position = Saturate(o < step ? z : z + lower - step);
      else *position = Saturate(z + (RoundBetween(static_cast<SamplePosition>(o), lower, step, how)));
      break;
    }
    case kTimeModeSmpte: {
      // With how 0 or 100 the move is the whole grid size from the current frame, without
      // aligning: frame 103 with grid 10 goes to 113 or 93. Rounding does align, between frames
      // 100 and 110.
      const uint32_t f = SamplesToFrames(p, rate), gf = static_cast<uint32_t>(g);
      if (how == 0) *position = FramesToSamples(f + gf, rate);
      else if (how == 100) *position = FramesToSamples(f < gf ? 0 : f - gf, rate);
      else {
        const uint64_t lower = FramesToSamples(f - f % gf, rate);
        const uint64_t upper = FramesToSamples(f - f % gf + gf, rate);
        *position = RoundBetween(p, lower, upper - lower, how);
      }
      break;
    }
    case kTimeModeTempo:
      if (SnapBeforeZero(position, how)) break;
      *position = SnapTempo(p, static_cast<uint64_t>(g), how);
      break;
    default: break;
  }
}

void ToggleSnapToGrid() {
  Working.snapToGrid = Working.snapToGrid ? 0 : GridValueOfMode(TimeModeState.mode);
  CheckSnapMarks();
  DrawTimeModeLabel();
}

void ToggleAutoSnapInSelectMode() {
  Working.autoSnapInSelectMode = !Working.autoSnapInSelectMode;
  CheckSnapMarks();
}

void ToggleAutoSnapWhenShifting() {
  Working.autoSnapWhenShifting = !Working.autoSnapWhenShifting;
  CheckSnapMarks();
}

namespace {

void StoreGridValue(int mode, int32_t value) {
  int32_t* field = GridFieldOfMode(mode);
  if (!field) return;
  *field = value;
  // The active size follows only when the changed mode is the current one; with snap off it must
  // stay 0.
  if (Working.snapToGrid && TimeModeState.mode == mode) Working.snapToGrid = value;
}

void EditGridSize(int mode, const char* title, const char* prompt, int maxLength) {
  std::snprintf(PopupTitle, sizeof PopupTitle, "%s", title);
  std::snprintf(PopupPrompt, sizeof PopupPrompt, "%s", prompt);
  std::snprintf(PopupEditText, sizeof PopupEditText, "%d", GridValueOfMode(mode));
  RECT r;
  TextEntryRectAtMouse(&r);
  r.bottom = r.top + 100;
  if (TimePopups.textEntry(&r, Shell.mainWindow, maxLength, true) != kTextEntryOk || !PopupEditText[0]) return;
  int64_t v = 0;
  // Parsing stops at the first character that is not a digit, or once v has passed 32 bits, so v
  // cannot overflow. Text without a leading digit gives 0, which the clamp turns into 1.
  for (const char* s = PopupEditText; *s >= '0' && *s <= '9' && v <= 0xFFFFFFFFll; ++s) v = v * 10 + (*s - '0');
  StoreGridValue(mode, ClampGridValue(mode, v));
}

}  // namespace

void EditTimeGridSize() {
  EditGridSize(kTimeModeTime, "Enter Time Grid Size", "(MilliSeconds)\n(1 - 10000)", 5);
}
void EditSmpteGridSize() {
  EditGridSize(kTimeModeSmpte, "Enter Smpte Grid Size", "(Frames)\n(1 - 1000)", 4);
}
void EditSamplesGridSize() {
  EditGridSize(kTimeModeSamples, "Enter Samples Grid Size", "(Samples)\n(1 - 1000000)", 7);
}

void ChooseTempoGridNoteValue() {
  const int id = TempoGridMenu(Working.tempoGridTicks);
  // A dismissed menu returns 0, giving index -10000, which is outside the table and leaves the
  // grid unchanged.
  const int32_t ticks = TempoGridTicksOfIndex(id - kTempoGridMenuFirst);
  if (ticks > 0) StoreGridValue(kTimeModeTempo, ticks);
}

void GridSizeCommand() {
  // Snap is switched on first so that the size stored below also becomes the active one;
  // cancelling the editor leaves snap on.
  if (!Working.snapToGrid) ToggleSnapToGrid();
  switch (TimeModeState.mode) {
    case kTimeModeTime: EditTimeGridSize(); break;
    case kTimeModeSmpte: EditSmpteGridSize(); break;
    case kTimeModeTempo: ChooseTempoGridNoteValue(); break;
    default: EditSamplesGridSize(); break;
  }
}

// Values come from plug-ins: each is limited as the editors limit a typed
// one, and a tempo index outside the table leaves the grid as it was.
int SetGridModeAndValue(int snapOn, int mode, int value) {
  // The mode comes first, since the toggle takes its size from the mode then current. For mode and
  // value, -1 means leave as it is.
  if (mode != -1) SetTimeMode(mode);
  if ((Working.snapToGrid != 0) != (snapOn != 0)) ToggleSnapToGrid();
  const int current = TimeModeState.mode;
  if (value != -1) {
    if (current == kTimeModeTempo) {
      const int32_t ticks = TempoGridTicksOfIndex(value);
      if (ticks > 0) StoreGridValue(current, ticks);
    } else {
      StoreGridValue(current, ClampGridValue(current, value));
    }
  }
  // If the mode changed while snap was already on, the active field needs the new mode's size even
  // without a handed value.
  if (Working.snapToGrid) Working.snapToGrid = GridValueOfMode(current);
  return GridValueOfMode(current);
}

// Copies of the Regions on every grid point of the marked area, each cut
// short by the next copy when the Region is longer than the grid.
int AddMtEntriesToGrid(int layer, int row, SamplePosition position, int region, int selection, int reserved,
                       SelectGroupMask groupMask, int softEdgeIn, int softEdgeOut) {
  (void)position;
  static int32_t regions[kSelectionLimit];
  const int n = RegionsToAdd(region, regions);
  if (n <= 0) return 1;
  SamplePosition markIn = MtMarkedArea.markIn, markOut = MtMarkedArea.markOut;
  if (markIn > markOut) std::swap(markIn, markOut);
  if (markIn == markOut) {
    ShowMessageBox(Shell.mainWindow, "No Currently Marked MT Area!", "NOTICE!", 0, kMbOk, -1, -1);
    return 1;
  }
  // Once the frame is open, failures set result and break instead of returning, so that
  // EndMtEditFrame is reached.
  if (BeginMtEditFrame("_Add-MTEntries-To-Grid", 5, 0) != 0) return 1;
  int result = 0;
  for (int k = 0; k < n && result == 0; k++) {
    const int target = row + k;
    const uint32_t length = RegionSessionLength(regions[k]);
    if (length == 0) { result = 1; break; }
    auto place = [&](SamplePosition at) {
      ClearMtRange(layer, target, at, at + length, kMtRemove);
      return AddMtEntry(layer, target, at, regions[k], selection, reserved, groupMask, softEdgeIn, softEdgeOut, -1,
                        -1, -1, 0);
    };
    // An upward snap moves off a line, so the walk starts one sample early to catch a line on
    // markIn itself: with grid 100 and markIn 200, 199 gives 200 whereas 200 would give 300. A
    // markIn of 0 has no sample before it and gets its copy directly.
    SamplePosition walk = 0;
    if (markIn == 0) {
      if (place(0) != 0) { result = 1; break; }
    } else {
      walk = markIn - 1;
    }
    for (;;) {
      SamplePosition next = walk;
      SnapPositionToGrid(&next, 0);
      // markOut is exclusive. With snap off the position comes back unchanged, and without the
      // first test the loop would not end.
      if (next <= walk || next >= markOut || next >= kTimelineEnd) break;   // done, or a grid that cannot step
      walk = next;
      if (place(walk) != 0) break;
    }
    if (target >= 0 && target < kMtRowCount) MtDirtyRows[target] = 1;
  }
  EndMtEditFrame();
  return result;
}
