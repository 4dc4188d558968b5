#include "editing/entry_speed_and_offset.h"
#include <cstdio>
#include "editing/mt_entry_operations.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/ram_preload.h"
#include "engine/rate_helpers.h"
#include "mixer/automation_edits.h"
#include "mixer/mixer_services.h"
#include "session/edl_tables.h"
#include "session/region_table.h"
#include "session/regions_view.h"
#include "session/session_format.h"
#include "session/tempo_map.h"
#include "session/time_displays.h"
#include "shell/critical_sections.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/text_entry.h"
#include "shell/window_helpers.h"

namespace { int DefaultMessage(const char* text, int type); }
const int32_t VariPitchRatioTable[25] = {
    50000000,  53000000,  56100000,  59600000,  63000000,  66700000,  70800000,  75000000,  79400000,
    84200000,  89200000,  94500000,  100000000, 106000000, 112000000, 118800000, 126000000, 133400000,
    141200000, 149600000, 158800000, 168000000, 178000000, 188600000, 200000000,
};

namespace {

int32_t Limit(int64_t r) { return static_cast<int32_t>(r < kVariSpeedMin ? kVariSpeedMin : r > kVariSpeedMax ? kVariSpeedMax : r); }
int32_t RatioOrUnity(int32_t r) { return r > 0 ? r : kVariSpeedUnity; }

const char kConflictQuestion[] = "Sequence Entry Conflict!\nWould You Like To Adjust Following Entries?";

// One answer for a batch: 0 not asked yet, else the box's result.
struct ConflictAnswer { int answer = 0; };
bool AskAdjust(ConflictAnswer* a) {
  if (!a->answer) a->answer = VariSpeedMessage(kConflictQuestion, kMbYesNo);
  return a->answer == kMbResultYes;
}

int DefaultMessage(const char* text, int type) {
  return ShowMessageBox(Shell.mainWindow, text, "WARNING!", MB_ICONEXCLAMATION, type, -1, -1);
}

// The Region's length at the session rate; when the Region or its file
// cannot be read, the entry's own length taken back through its ratio (the
// length it has at normal speed).
uint32_t RegionLength(const MtEntry& e) {
  bool missing = false;
  const uint32_t l = RegionSessionLength(e.region, &missing);
  if (l && !missing) return l;
  const uint32_t len = e.end - e.start;
  return e.variSpeed > 0 ? ScaleRoundedInverse(len, static_cast<uint32_t>(e.variSpeed), kVariSpeedUnity) : len;
}

uint32_t LengthAt(uint32_t l, int32_t r) { return r > 0 && r != kVariSpeedUnity ? ScaleRoundedInverse(l, kVariSpeedUnity, r) : l; }

int HotTrack() { return MtInputTrackOfRow(HotTrackRow); }

// Speed and reverse changes are taken while the engine streams as well: no
// undo state then (none is kept during a run), and the disk thread sets the
// track's stream up again. framed: the edit frame was opened.
bool BeginSpeedEdit(const char* label, bool* framed) {
  *framed = EngineEditable();
  return !*framed || BeginMtEditFrame(label, 1, 0) == 0;
}
void EndSpeedEdit(bool framed) {
  if (framed) EndMtEditFrame();
  else SessionModified = true;
}
void RestartSourceDuringRun(int track) {
  if (!EngineEditable()) RequestTrackSourceRestart(track);
}

enum { kSet = 0, kClear = 1 };

// The end of an entry's automation span: its end, or one before it when the
// next entry starts there (a point on a butt splice belongs to the next entry).
uint32_t AutomationSpanEnd(const MtEntry* list, int count, int index) {
  const MtEntry& e = list[index];
  return index + 1 < count && list[index + 1].start == e.end && e.end > e.start ? e.end - 1 : e.end;
}

// Time-scales the automation of the entry starting at s from ratio r0 to r;
// a grown entry may pass points that lay behind it, so the list is sorted
// again.
void ScaleEntryAutomation(int row, uint32_t s, int lastIndex, int32_t r0, int32_t r) {
  if (lastIndex < 0 || r == r0) return;
  ScaleAutomationAfterPosition(row, s, lastIndex, static_cast<uint32_t>(r0), static_cast<uint32_t>(r));
  if (r < r0) SortAutomationList(TrackOfMtRow(row), 0);
}

// Gives entry index of row's track the ratio R (-1 none) and the length that
// goes with it, moving the following entries as the user answers. clear: the
// answer No cancels instead of limiting. Returns 0 done, 1 limited by No,
// 2 nothing changed.
int ApplyRatio(int row, int index, int32_t r, int clear, ConflictAnswer* ask) {
  const int track = MtInputTrackOfRow(row);
  int count = 0;
  MtEntry* list = MtTrackList(track, &count);
  if (!list || index < 0 || index >= count) return 2;
  MtEntry& e = list[index];
  const int32_t r0 = RatioOrUnity(e.variSpeed);
  const uint32_t s = e.start, oldEnd = e.end;
  const bool hasNext = index + 1 < count;
  const uint32_t t = hasNext ? list[index + 1].start : 0;
  const uint32_t spanEnd = AutomationSpanEnd(list, count, index);
  const int lastAutomation = FindLastAutomationIndexInRange(row, s, spanEnd);
  FreeRegionRam(e.region);
  const uint32_t l = RegionLength(e);
  const uint32_t m = LengthAt(l, r);
  uint32_t n = s + m;
  int result = 0;
  bool scaled = false;
  if (hasNext && n > t) {
    uint32_t d = n - t;
    if (oldEnd == t) {
      int x = index;
      uint32_t v = d;
      if (CheckFollowingEntryConflict(-1, track, &x, &v, 1) == 0) {
        PushMtEntries(-1, track, index + 1, d, 0, 0);
      } else if (AskAdjust(ask)) {
        PushMtEntries(-1, track, x, clear ? v : v + 1, 0, 0);
        PushMtEntries(-1, track, index + 1, d, 0, 0);
      } else if (clear) {
        return 2;
      } else if (m > v) {
        r = Limit(ScaleRoundedUp(kVariSpeedUnity, l, m - v));
        n = s + LengthAt(l, r);
        if (n > t) PushMtEntries(-1, track, index + 1, n - t, 0, 0);
        result = 1;
      }
    } else if (AskAdjust(ask)) {
      PushMtEntries(-1, track, index + 1, d, 0, 1);
    } else if (clear) {
      return 2;
    } else {
      r = Limit(ScaleRoundedUp(kVariSpeedUnity, l, t - s));
      n = s + LengthAt(l, r);
      result = 1;
    }
    list = MtTrackList(track, &count);   // pushes may have moved the records
  } else if (hasNext && n < t && oldEnd == t) {
    // The entry's own automation is scaled before the chain behind moves into
    // the freed part, so that the two never mix.
    ScaleEntryAutomation(row, s, lastAutomation, r0, RatioOrUnity(r));
    scaled = true;
    // The chain behind follows the shorter entry (an entry behind a gap stays).
    list[index].end = n;
    RippleButtSplicedEntries(-1, track, index, t - n, 1, 1);
    list = MtTrackList(track, &count);
  }
  EnterLock(EdlLock);
  list[index].end = n;
  list[index].variSpeed = r == kVariSpeedUnity || r <= 0 ? -1 : r;
  LeaveLock(EdlLock);
  // Pushes moved only what lies behind the old end, so the entry's own
  // automation is found again where step one found it.
  if (!scaled) ScaleEntryAutomation(row, s, FindLastAutomationIndexInRange(row, s, spanEnd), r0, RatioOrUnity(r));
  RestartSourceDuringRun(track);
  SessionModified = true;
  RedrawEditedMtRow(row);
  return result;
}

// Selected entries of every input row, in display order.
template <typename F>
void ForSelectedEntries(F f) {
  for (int row = 0; row < kMtRowCount; row++) {
    const int track = MtInputTrackOfRow(row);
    int count = 0;
    MtEntry* list = MtTrackList(track, &count);
    if (!list) continue;
    for (int i = 0; i < count; i++) {
      list = MtTrackList(track, &count);
      if (i < count && list[i].selected == 1) f(row, i);
    }
  }
}

int PromptText(const char* title, const char* prompt, int maxLength) {
  std::snprintf(PopupTitle, sizeof PopupTitle, "%s", title);
  std::snprintf(PopupPrompt, sizeof PopupPrompt, "%s", prompt);
  RECT rect;
  TextEntryRectAtMouse(&rect);
  return TimePopups.textEntry(&rect, Shell.mainWindow, maxLength, false) == kTextEntryOk && PopupEditText[0];
}

void RunSpeedCommand(MtEntryInfo* entry, int sweep, int32_t ratio, const char* sweepLabel, const char* manyLabel,
                     const char* oneLabel) {
  if (sweep) {
    // The whole sweep runs inside the frame: the preload waits and the splits
    // and pushes save no undo states of their own.
    if (BeginMtEditFrame(sweepLabel, 1, 0) != 0) return;
    SweepEntryVariSpeed(entry, ratio);
    EndMtEditFrame();
  } else {
    bool framed;
    if (!BeginSpeedEdit(MtSelectMode ? manyLabel : oneLabel, &framed)) return;
    if (MtSelectMode) SetSelectedEntriesVariSpeed(ratio);
    else SetEntryVariSpeed(entry, ratio);
    EndSpeedEdit(framed);
  }
}

// The Regions view's list and title stop drawing while on is false; back on
// they are drawn once.
void SetRegionsViewRedraw(bool on) {
  RegionsLayout.titleSuspended = !on;
  if (RegionsListBox) {
    SendMessageA(RegionsListBox, WM_SETREDRAW, on ? TRUE : FALSE, 0);
    if (on) InvalidateRect(RegionsListBox, nullptr, TRUE);
  }
  if (on) DrawRegionsTitle(true, true);
}

bool EntryOnHotTrack(MtEntryInfo* entry, MtEntry** e) {
  int count = 0;
  MtEntry* list = MtTrackList(HotTrack(), &count);
  if (!entry || !list || entry->index < 0 || entry->index >= count) return false;
  *e = &list[entry->index];
  return true;
}

}  // namespace

int (*VariSpeedMessage)(const char* text, int type) = DefaultMessage;

int ParseVariSpeedPercent(const char* text, int32_t* ratio) {
  if (!text) return 0;
  int64_t whole = 0, fraction = 0;
  bool any = false;
  const char* s = text;
  while (*s == ' ') s++;
  for (; *s >= '0' && *s <= '9'; s++, any = true)
    if (whole < 1000) whole = whole * 10 + (*s - '0');
  if (*s == '.') {
    static const int kScale[4] = {100000, 10000, 1000, 100};
    s++;
    for (int i = 0; i < 4 && *s >= '0' && *s <= '9'; i++, s++, any = true) fraction += (*s - '0') * kScale[i];
  }
  if (!any) return 0;
  *ratio = Limit(whole * 1000000 + fraction);
  return 1;
}

int ParseVariPitchSemitones(const char* text, int32_t* ratio) {
  if (!text) return 0;
  const char* s = text;
  bool negative = false;
  while (*s && !(*s >= '0' && *s <= '9') && *s != '.') {
    if (*s == '-') negative = true;
    s++;
  }
  if (!*s) return 0;
  int64_t n = 0, h = 0;
  for (; *s >= '0' && *s <= '9'; s++)
    if (n < 100) n = n * 10 + (*s - '0');
  if (*s == '.') {
    s++;
    if (*s >= '0' && *s <= '9') { h = (*s - '0') * 10; s++; }
    if (*s >= '0' && *s <= '9') h += *s - '0';
  }
  const int32_t* t = VariPitchRatioTable;
  int64_t r;
  if (negative) {
    if (n > 11) {
      r = t[0];
    } else {
      const int i = static_cast<int>(11 - n);
      r = t[i] + static_cast<int64_t>(t[i + 1] - t[i]) * (100 - h) / 100;
    }
  } else {
    const int i = static_cast<int>(n > 12 ? 24 : n + 12);
    r = i < 24 ? t[i] + static_cast<int64_t>(t[i + 1] - t[i]) * h / 100 : t[24];
  }
  *ratio = Limit(r);
  return 1;
}

void FormatVariSpeedPercent(int32_t ratio, char* text, size_t size, int withUnit) {
  const int64_t r = RatioOrUnity(ratio);
  const uint32_t whole = static_cast<uint32_t>(r * 100 / kVariSpeedUnity);
  const uint32_t fraction = static_cast<uint32_t>((r - static_cast<int64_t>(whole) * 1000000) / 100);
  std::snprintf(text, size, withUnit ? "%u.%04u %%" : "%u.%04u", whole, fraction);
}

void FormatVariPitchSemitones(int32_t ratio, char* text, size_t size, int withUnit) {
  const int32_t* t = VariPitchRatioTable;
  char value[16];
  if (ratio == -1 || ratio == kVariSpeedUnity) {
    std::snprintf(value, sizeof value, "+00.00");
  } else if (ratio >= kVariSpeedMax) {
    std::snprintf(value, sizeof value, "+12.00");
  } else if (ratio <= kVariSpeedMin) {
    std::snprintf(value, sizeof value, "-12.00");
  } else if (ratio < kVariSpeedUnity) {
    int i = 1;
    while (t[i] < ratio) i++;
    int64_t hundredths = static_cast<int64_t>(t[i] - ratio) * 100 / (t[i] - t[i - 1]);
    if (hundredths >= 100) hundredths = 0;
    std::snprintf(value, sizeof value, "-%02u.%02u", static_cast<unsigned>(12 - i), static_cast<unsigned>(hundredths));
  } else {
    int i = 13;
    while (t[i] <= ratio) i++;
    const int64_t hundredths = static_cast<int64_t>(ratio - t[i - 1]) * 100 / (t[i] - t[i - 1]);
    std::snprintf(value, sizeof value, "+%02u.%02u", static_cast<unsigned>(i - 13), static_cast<unsigned>(hundredths));
  }
  std::snprintf(text, size, withUnit ? "%s SemiTones" : "%s", value);
}

namespace {

// The vari-speed and vari-pitch prompts differ only in their texts and their
// conversions.
struct SpeedPrompt {
  const char* title;
  const char* sweepTitle;
  const char* prompt;
  int maxLength;
  void (*format)(int32_t ratio, char* text, size_t size, int withUnit);
  int (*parse)(const char* text, int32_t* ratio);
  const char* sweepLabel;
  const char* manyLabel;
  const char* oneLabel;
};

const SpeedPrompt kVariSpeedPrompt = {
    "Set Vari-Speed Factor...", "Set Destination Vari-Speed Factor...", "(50.0000% To 200.0000%)", 8,
    FormatVariSpeedPercent, ParseVariSpeedPercent, "_Sweep-MT-Entry-Vari-Speed-Factor",
    "_Set-MT-Entries-Vari-Speed-Factor", "_Set-MT-Entry-Vari-Speed-Factor"};
const SpeedPrompt kVariPitchPrompt = {
    "Set Vari-Pitch Factor...", "Set Destination Vari-Pitch Factor...", "(-12.00 To +12.00 SemiTones)", 7,
    FormatVariPitchSemitones, ParseVariPitchSemitones, "_Sweep-MT-Entry-Vari-Pitch-Factor",
    "_Set-MT-Entries-Vari-Pitch-Factor", "_Set-MT-Entry-Vari-Pitch-Factor"};

// While the engine streams the prompt opens again with the new value after
// each accepted one, so the speed can be adjusted during play until Cancel
// (a sweep is refused during play, so it is asked once).
void RunSpeedPrompt(const SpeedPrompt& p, MtEntryInfo* entry, int sweep) {
  do {
    MtEntry* e;
    if (!EntryOnHotTrack(entry, &e)) return;
    p.format(e->variSpeed, PopupEditText, sizeof PopupEditText, 0);
    if (!PromptText(sweep ? p.sweepTitle : p.title, p.prompt, p.maxLength)) return;
    UpdateAllViews();
    int32_t ratio;
    if (!p.parse(PopupEditText, &ratio)) return;
    RunSpeedCommand(entry, sweep, ratio, p.sweepLabel, p.manyLabel, p.oneLabel);
  } while (!sweep && !EngineEditable());
}

}  // namespace

void PromptVariSpeed(MtEntryInfo* entry, int sweep) { RunSpeedPrompt(kVariSpeedPrompt, entry, sweep); }
void PromptVariPitch(MtEntryInfo* entry, int sweep) { RunSpeedPrompt(kVariPitchPrompt, entry, sweep); }

int SetEntryVariSpeed(MtEntryInfo* entry, int32_t ratio) {
  if (!entry) return 0;
  ConflictAnswer ask;
  return ApplyRatio(HotTrackRow, entry->index, ratio, kSet, &ask) == 1 ? 1 : 0;
}

void SetSelectedEntriesVariSpeed(int32_t ratio) {
  ConflictAnswer ask;
  ForSelectedEntries([&](int row, int i) { ApplyRatio(row, i, ratio, kSet, &ask); });
}

void FitVariSpeedToMarkEnd(MtEntryInfo* entry) {
  MtEntry* e;
  if (!EntryOnHotTrack(entry, &e)) return;
  int count = 0;
  MtEntry* list = MtTrackList(HotTrack(), &count);
  const uint32_t markOut = MtMarkedArea.markOut, s = e->start;
  if (markOut <= s) return;
  if (entry->index + 1 < count && markOut > list[entry->index + 1].start) return;
  bool framed;
  if (!BeginSpeedEdit("_Set-MT-Entry-Vari-Speed-Factor", &framed)) return;
  const uint32_t l = RegionLength(*e);
  const int32_t r = Limit(ScaleRoundedUp(kVariSpeedUnity, l, markOut - s));
  const int32_t r0 = RatioOrUnity(e->variSpeed);
  const int lastAutomation = FindLastAutomationIndexInRange(HotTrackRow, s, AutomationSpanEnd(list, count, entry->index));
  FreeRegionRam(e->region);
  EnterLock(EdlLock);
  e->end = s + LengthAt(l, r);
  e->variSpeed = r == kVariSpeedUnity ? -1 : r;
  LeaveLock(EdlLock);
  ScaleEntryAutomation(HotTrackRow, s, lastAutomation, r0, r);
  RestartSourceDuringRun(HotTrack());
  RedrawEditedMtRow(HotTrackRow);
  EndSpeedEdit(framed);
}

void ClearEntryVariSpeed(MtEntryInfo* entry) {
  bool framed;
  if (MtSelectMode) {
    if (!BeginSpeedEdit("_Clear-MT-Entries-Vari-Speed-Factor", &framed)) return;
    ClearSelectedEntriesVariSpeed();
    EndSpeedEdit(framed);
    return;
  }
  if (!entry || !BeginSpeedEdit("_Clear-MT-Entry-Vari-Speed-Factor", &framed)) return;
  ConflictAnswer ask;
  ApplyRatio(HotTrackRow, entry->index, -1, kClear, &ask);
  EndSpeedEdit(framed);
}

void ClearSelectedEntriesVariSpeed() {
  ConflictAnswer ask;
  ForSelectedEntries([&](int row, int i) { ApplyRatio(row, i, -1, kClear, &ask); });
}

void SweepEntryVariSpeed(MtEntryInfo* entry, int32_t destination) {
  if (CurrentEngineState.load() != kEngineIdle) return;
  MtEntry* e;
  if (!EntryOnHotTrack(entry, &e)) return;
  const uint32_t markIn = MtMarkedArea.markIn, markOut = MtMarkedArea.markOut;
  if (markIn >= markOut) { VariSpeedMessage("No Currently Marked MT Area!", kMbOk); return; }
  if (markIn < e->start || markOut > e->end) { VariSpeedMessage("Marked Area Out Of Range!", kMbOk); return; }
  const int32_t r0 = RatioOrUnity(e->variSpeed);
  destination = Limit(destination);
  if (destination == r0) return;
  const int64_t g = destination > r0 ? destination - r0 : r0 - destination;
  const int64_t step = g > 10000000 ? 1000000 : g <= 1000000 ? 10000 : 100000;
  const int64_t n = g / step;
  const int row = HotTrackRow, track = HotTrack(), original = entry->index;
  MtNoPromptFlag = 1;
  MtRedrawSuspendCount++;
  SetRegionsViewRedraw(false);   // the splits create Regions
  if (n == 0) {
    // A difference below the smallest step: the entry simply takes the destination.
    ConflictAnswer ask;
    ApplyRatio(row, original, destination, kSet, &ask);
  } else {
    // A marked area shorter than the steps gets one piece per sample, the speed
    // rising evenly to the destination: a piece of no length would split
    // nothing and the walk would go on into the following entries.
    const int64_t width = markOut - markIn;
    const int64_t pieces = n < width ? n : width;
    const uint32_t piece = static_cast<uint32_t>(width / pieces);
    // No split happens at the entry's own start: the walk then starts at the entry itself.
    const int first = markIn == e->start ? original - 1 : original;
    for (int64_t k = 1; k <= pieces; k++) {
      const uint32_t at = markIn + static_cast<uint32_t>(k - 1) * piece;
      SplitMtEntryAtPosition(-1, row, at, kMtSplitKeep, 0);
      MtEntryInfo next;
      next.index = static_cast<int>(first + k);
      if (GetMtEntryByIndex(-1, track, &next) != 0 || next.endOfList) break;
      const int64_t change = pieces == n ? k * step : k * g / pieces;
      const int32_t r = k == pieces ? destination : static_cast<int32_t>(destination > r0 ? r0 + change : r0 - change);
      ConflictAnswer ask;
      if (ApplyRatio(row, next.index, r, kSet, &ask) == 1) break;
    }
  }
  SetRegionsViewRedraw(true);
  if (MtRedrawSuspendCount > 0) MtRedrawSuspendCount--;
  MtNoPromptFlag = 0;
  SessionModified = true;
  RedrawEditedMtRow(row);
}

void SetEntryOffsetToMarkIn(MtEntryInfo* entry) {
  MtEntry* e;
  if (!EntryOnHotTrack(entry, &e)) return;
  const uint32_t markIn = MtMarkedArea.markIn;
  if (markIn < e->start || markIn > e->end) return;
  if (BeginMtEditFrame("_Set-MT-Entry-Offset-Position", 1, 0) != 0) return;
  e->offset = static_cast<int32_t>(markIn - e->start);
  EndMtEditFrame();
}

void JumpToEntryOffset(MtEntryInfo* entry) {
  MtEntry* e;
  if (!EntryOnHotTrack(entry, &e) || e->offset < 0) return;
  MtCursor = e->start + static_cast<uint32_t>(e->offset);
  UpdateMtCursorPosition();
  ShowCurrentTime(MtCursor, SessionSampleRate, 1, 0, 0);
  RefreshMixerFromAutomation(MtCursor, 0);
  SelectControlTrackEntriesAtPosition(MtCursor, 0);
}

void ClearEntryOffset(MtEntryInfo* entry) {
  MtEntry* e;
  if (!EntryOnHotTrack(entry, &e)) return;
  if (BeginMtEditFrame("_Clear-MT-Entry-Offset-Position", 1, 0) != 0) return;
  e->offset = -1;
  EndMtEditFrame();
}

void ToggleEntryReverse(MtEntryInfo* entry) {
  MtEntry* e;
  if (!EntryOnHotTrack(entry, &e)) return;
  const int32_t value = e->reverse == 1 ? -1 : 1;
  bool framed;
  if (!BeginSpeedEdit(MtSelectMode ? "_Toggle-MT-Entries-Reverse" : "_Toggle-MT-Entry-Reverse", &framed)) return;
  if (MtSelectMode) SetSelectedEntriesReverse(value);
  else SetEntryReverse(entry, value);
  EndSpeedEdit(framed);
}

void SetEntryReverse(MtEntryInfo* entry, int32_t value) {
  MtEntry* e;
  if (!EntryOnHotTrack(entry, &e)) return;
  e->reverse = value;
  FreeRegionRam(e->region);
  RestartSourceDuringRun(HotTrack());
  SessionModified = true;
  RedrawEditedMtRow(HotTrackRow);
}

void SetSelectedEntriesReverse(int32_t value) {
  ForSelectedEntries([&](int row, int i) {
    int count = 0;
    MtEntry* list = MtTrackList(MtInputTrackOfRow(row), &count);
    list[i].reverse = value;
    FreeRegionRam(list[i].region);
    RestartSourceDuringRun(MtInputTrackOfRow(row));
    RedrawEditedMtRow(row);
  });
  SessionModified = true;
}

// Ratios stored in the older scale of 1,000,000 = 100 %.
void UpgradeLegacyVariSpeedFactors() {
  for (int track = 0; track < kInputTracks; track++) {
    int count = 0;
    MtEntry* list = MtTrackList(track, &count);
    for (int i = 0; list && i < count; i++)
      if (list[i].variSpeed != -1 && list[i].variSpeed > 0 && list[i].variSpeed < kVariSpeedMin) list[i].variSpeed *= 100;
  }
}
