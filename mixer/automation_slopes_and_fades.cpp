// Default slopes, slope prompts, fades, fader nudge and the filter menu (see
// mixer/automation_slopes_and_fades.h).
#include "mixer/automation_slopes_and_fades.h"
#include <windows.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "editing/editing_services.h"
#include "editing/mt_entry_operations.h"
#include "mixer/automation_edits.h"
#include "mixer/mixer_setter.h"
#include "editing/multitrack_view.h"
#include "plugins/plugin_services.h"
#include "session/edl_tables.h"
#include "session/session_format.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/text_entry.h"
#include "shell/view_windows.h"

// Converts slope times between milliseconds and sample frames, writes fades as runs of automation
// points, nudges the fader and offers the menu that picks the data type to work on. The menu's
// choice lands in AutomationTypeFilter, which a later fade reads to learn which control it writes;
// with the filter off it writes the track's fader. A fade picks its start and end values from the
// entries around the cursor or marked area, builds its points in a vector, and merges them into
// the channel's list under the list locks. The default slopes in Working, kept in frames, are
// copied into the fade points.
const AutomationFilterMenuItem AutomationFilterMenuItems[117] = {
  {10000, "All Data Types"},
  {10001, "Input Attenuator"},
  {10002, "Input Phase Sw"},
  {10003, "Input Swap LR"},
  {10004, "Input Mono Sw"},
  {10005, "Input Eq-5 Q"},
  {10006, "Input Eq-5 Freq"},
  {10007, "Input Eq-5 Gain"},
  {10008, "Input Eq-4 Q"},
  {10009, "Input Eq-4 Freq"},
  {10010, "Input Eq-4 Gain"},
  {10011, "Input Eq-3 Q"},
  {10012, "Input Eq-3 Freq"},
  {10013, "Input Eq-3 Gain"},
  {10014, "Input Eq-2 Q"},
  {10015, "Input Eq-2 Freq"},
  {10016, "Input Eq-2 Gain"},
  {10017, "Input Eq-1 Q"},
  {10018, "Input Eq-1 Freq"},
  {10019, "Input Eq-1 Gain"},
  {10020, "Input Eq-HiCut Freq"},
  {10022, "Input Eq-HiCut Sw"},
  {10021, "Input Eq-LoCut Freq"},
  {10023, "Input Eq-LoCut Sw"},
  {10024, "Input Eq-Reset Sw"},
  {10025, "Input Eq-In Sw"},
  {10027, "|Input Dyn-Key Eq Hi"},
  {10028, "Input Dyn-Key Eq Lo"},
  {10030, "Input Dyn-Gate Attack"},
  {10031, "Input Dyn-Gate Release"},
  {10032, "Input Dyn-Gate Floor"},
  {10033, "Input Dyn-Gate Threshold"},
  {10034, "Input Dyn-Gate On Sw"},
  {10035, "Input Dyn-Comp Attack"},
  {10036, "Input Dyn-Comp Release"},
  {10037, "Input Dyn-Comp Ratio"},
  {10038, "Input Dyn-Comp Threshold"},
  {10039, "Input Dyn-Comp Gain"},
  {10041, "Input Dyn-Comp On Sw"},
  {10042, "Input Fx-Pre Sw"},
  {10043, "Input Fx-Pst Sw"},
  {10098, "Input XY-Pan"},
  {10099, "Input XY-Pan Sub"},
  {10100, "Input XY-Pan Center"},
  {10101, "Input XY-Pan In Sw"},
  {10110, "Input XY-Pan LF Sw"},
  {10111, "Input XY-Pan CF Sw"},
  {10112, "Input XY-Pan RF Sw"},
  {10113, "Input XY-Pan LC Sw"},
  {10114, "Input XY-Pan RC Sw"},
  {10115, "Input XY-Pan LR Sw"},
  {10116, "Input XY-Pan CR Sw"},
  {10117, "Input XY-Pan RR Sw"},
  {10103, "Input Mute Sw"},
  {10104, "Input Pan"},
  {10106, "Input Fader"},
  {10044, "|Input Aux-1 Pan"},
  {10045, "Input Aux-1 Level"},
  {10046, "Input Aux-1 In Sw"},
  {10047, "Input Aux-1 Pst Fader Sw"},
  {10048, "Input Aux-1 Pst Fx Sw"},
  {10049, "Input Aux-2 Pan"},
  {10050, "Input Aux-2 Level"},
  {10051, "Input Aux-2 In Sw"},
  {10052, "Input Aux-2 Pst Fader Sw"},
  {10053, "Input Aux-2 Pst Fx Sw"},
  {10054, "Input Aux-3 Pan"},
  {10055, "Input Aux-3 Level"},
  {10056, "Input Aux-3 In Sw"},
  {10057, "Input Aux-3 Pst Fader Sw"},
  {10058, "Input Aux-3 Pst Fx Sw"},
  {10059, "Input Aux-4 Pan"},
  {10060, "Input Aux-4 Level"},
  {10061, "Input Aux-4 In Sw"},
  {10062, "Input Aux-4 Pst Fader Sw"},
  {10063, "Input Aux-4 Pst Fx Sw"},
  {10064, "Input Aux-5 Pan"},
  {10065, "Input Aux-5 Level"},
  {10066, "Input Aux-5 In Sw"},
  {10067, "Input Aux-5 Pst Fader Sw"},
  {10068, "Input Aux-5 Pst Fx Sw"},
  {10069, "Input Aux-6 Pan"},
  {10070, "Input Aux-6 Level"},
  {10071, "Input Aux-6 In Sw"},
  {10072, "Input Aux-6 Pst Fader Sw"},
  {10073, "Input Aux-6 Pst Fx Sw"},
  {10203, "|Return Aux-Master Pan"},
  {10205, "Return Aux-Master Fader"},
  {10209, "Return Attenuator"},
  {10210, "Return Phase Sw"},
  {10211, "Return Swap LR"},
  {10212, "Return Mono Sw"},
  {10213, "Return Fx-Pre Sw"},
  {10214, "Return Fx-Pst Sw"},
  {10239, "Return XY-Pan"},
  {10240, "Return XY-Pan Sub"},
  {10241, "Return XY-Pan Center"},
  {10242, "Return XY-Pan In Sw"},
  {10250, "Return XY-Pan LF Sw"},
  {10251, "Return XY-Pan CF Sw"},
  {10252, "Return XY-Pan RF Sw"},
  {10253, "Return XY-Pan LC Sw"},
  {10254, "Return XY-Pan RC Sw"},
  {10255, "Return XY-Pan LR Sw"},
  {10256, "Return XY-Pan CR Sw"},
  {10257, "Return XY-Pan RR Sw"},
  {10244, "Return Mute Sw"},
  {10245, "Return Pan"},
  {10247, "Return Fader"},
  {10400, "|Output Mono Sw"},
  {10401, "Output Fx-Pre Sw"},
  {10402, "Output Fx-Pst Sw"},
  {10403, "Output Fx-FinalRes Sw"},
  {10440, "Output Mute Sw"},
  {10434, "Output Pan"},
  {10436, "Output Fader"},
  {10119, "Input Fx PlugIn"},
};

namespace {

constexpr int32_t kMaximumSlope = 999999;
// These ids, the titles and the menu texts share one index with SlopeField: 0 mute, 1 fader, 2
// pan. A new slope needs an entry in each of them at the same place.
constexpr UINT kSlopeMenuIds[3] = {40105, 40106, 40201};
const char* const kSlopeTitles[3] = {"Set Default Mute Slope Milliseconds...", "Set Default Fader Slope Milliseconds...",
                                     "Set Default Pan Slope Milliseconds..."};
const char* const kSlopeMenuTexts[3] = {"Set Default &Mute Slope \t%u ms", "Set Default &Fader Slope \t%u ms",
                                        "Set Default &Pan Slope \t%u ms"};

// The share of the fade's time, in ten-thousandths, reached at each percent of its value change.
// It climbs fast and flattens: half of the change sits at 7450, so a falling fade covers its first
// half in about three quarters of the time. Curve needs all 101 points, with 10000 as the last.
const int32_t kLevelCurve[101] = {
  0, 190, 378, 564, 748, 930, 1110, 1280, 1444, 1628, 1810, 1990, 2168, 2344, 2518, 2690, 2860, 3028, 3194, 3358,
  3520, 3680, 3838, 3994, 4148, 4300, 4450, 4598, 4744, 4888, 5030, 5170, 5308, 5444, 5578, 5710, 5840, 5968, 6094,
  6218, 6340, 6460, 6578, 6694, 6808, 6920, 7030, 7138, 7244, 7348, 7450, 7550, 7648, 7744, 7838, 7930, 8020, 8108,
  8194, 8278, 8360, 8440, 8518, 8594, 8668, 8740, 8810, 8878, 8944, 9008, 9070, 9130, 9188, 9244, 9298, 9350, 9400,
  9448, 9494, 9538, 9580, 9620, 9658, 9694, 9728, 9760, 9790, 9818, 9844, 9868, 9890, 9910, 9928, 9944, 9958, 9970,
  9980, 9988, 9994, 9998, 10000,
};

// Even spacing in the same 101-point form as kLevelCurve, so that the fade code can take either
// table without a special case.
struct LinearCurve {
  int32_t table[101];
  LinearCurve() {
    for (int k = 0; k <= 100; k++) table[k] = 100 * k;
  }
};
const LinearCurve kLinearCurve;

int32_t* SlopeField(int which) {
  return which == 0 ? &Working.muteSlope : which == 1 ? &Working.faderSlope : &Working.panSlope;
}

// The fallback keeps the divisions by the rate valid while the session has no sample rate yet.
uint32_t Rate() { return SessionSampleRate ? SessionSampleRate : 44100; }

// The text-entry popup of a slope: the slope in frames, or -1 when cancelled.
int PromptSlope(const char* title, int current) {
  std::snprintf(PopupTitle, sizeof PopupTitle, "%s", title);
  // The longest slope in milliseconds: 999999 frames times 1000 over the rate, so 22675 ms at
  // 44100. It must follow kMaximumSlope, which caps the conversion of what is typed.
  std::snprintf(PopupPrompt, sizeof PopupPrompt, "(0 - %u ms)", (unsigned)(999999000u / Rate()));
  std::snprintf(PopupEditText, sizeof PopupEditText, "%u", SlopeMsOfFrames(current < 1 ? 1 : current, Rate()));
  POINT p;
  GetCursorPos(&p);
  RECT r = {p.x + 10, p.y + 10, p.x + 370, p.y + 90};
  if (PromptTextEntry(&r, Shell.mainWindow, 5, true) != kTextEntryOk) return -1;
  // Text without a number reads as 0 and gives a slope of 1 frame. Results lie between 1 and
  // 999999, so -1 stays free to mean cancelled.
  return SlopeFramesOfMs((uint32_t)std::strtoul(PopupEditText, nullptr, 10), Rate());
}

bool IsLevelType(int type, int p) {
  // The input side counts the fader and the six aux send levels; those are data types 45 to 70 in
  // steps of the aux stride, the menu's ids 10045 to 10070. Level types get the fader slope and
  // the curved spacing.
  if (type == kMixerInput) return p == kInFader || (p >= 45 && p <= 70 && (p - 45) % kInAuxStride == 0);
  return type == kMixerRtn ? p == kRtnFader : p == kOutFader;
}

bool IsPanType(int type, int p) {
  return type == kMixerInput ? p == kInPan : type == kMixerRtn ? p == kRtnPan : p == kOutPan;
}

// Reads the table at p percent, interpolating between whole percents and flooring the result. With
// kLevelCurve, 12.5 lies between 2168 and 2344 and gives 2256. The 1e-9 stops a quotient a hair
// under a whole number from falling to the percent below.
double Curve(const int32_t* table, double p) {
  double f = std::floor(p + 1e-9);
  int k = (int)f;
  // Returning here at 100 and above keeps table[k + 1] below inside the 101 entries.
  if (k >= 100) return table[100];
  if (k < 0) return table[0];
  double frac = p - f;
  if (frac < 0) frac = 0;
  return table[k] + std::floor(frac * (table[k + 1] - table[k]) + 1e-9);
}

}  // namespace

// The extra frame makes a time survive the trip to frames and back, as both conversions cut
// fractions off. At 44100, 1 ms is 44.1 frames: 45 frames read back as 1 ms, while 44 would show
// as 0. Zero gives 1 frame, and anything above kMaximumSlope is held there.
int32_t SlopeFramesOfMs(uint32_t ms, uint32_t rate) {
  if (ms == 0) return 1;
  uint64_t frames = (uint64_t)ms * rate / 1000 + 1;
  return frames > kMaximumSlope ? kMaximumSlope : (int32_t)frames;
}

uint32_t SlopeMsOfFrames(int32_t frames, uint32_t rate) {
  // The product is formed in 64 bits; 999999 frames times 1000 would still fit 32 bits, but a
  // larger argument would not.
  return rate ? (uint32_t)((uint64_t)(uint32_t)frames * 1000 / rate) : 0;
}

void SetDefaultSlopeMs(int which) {
  if (which < 0 || which > 2) return;
  int slope = PromptSlope(kSlopeTitles[which], *SlopeField(which));
  // A cancelled prompt leaves both the preference and the menu text alone.
  if (slope == -1) return;
  *SlopeField(which) = slope;
  UpdateDefaultSlopeMenuText(which);
}

int PromptAutomationSlopeMs(int current) { return PromptSlope("Set Slope Milliseconds...", current); }

void UpdateDefaultSlopeMenuText(int which) {
  if (which < 0 || which > 2 || !Shell.mainMenu) return;
  char text[64];
  // The text shows milliseconds at the current rate while the preference holds frames, so the same
  // slope reads differently once the session's rate changes.
  std::snprintf(text, sizeof text, kSlopeMenuTexts[which], SlopeMsOfFrames(*SlopeField(which), Rate()));
  ModifyMenuA(Shell.mainMenu, kSlopeMenuIds[which], MF_BYCOMMAND | MF_STRING, kSlopeMenuIds[which], text);
}

// Moves the fader of the track in this row by one unit, held inside its range. The same limited
// value goes to the control, the views, the controller and, when automation writing is on, to an
// entry at the MultiTrack cursor, so these agree. At the end of the range the value stays put but
// is still sent and written.
void NudgeFaderWithAutomation(int row, int down) {
  if (row < 0 || row >= kMtRowCount) return;
  int channel = MtTrackOrder[row];
  if (channel < 0 || channel >= kMixerChannelCount) return;
  int type = MixerChannelTypeOfChannel(channel);
  int fader = MixerFaderParameter(channel);
  int lo = MixerParamRange.minimum[type][fader], hi = MixerParamRange.maximum[type][fader];
  int value = MixerParams.live[channel][fader] + (down ? -1 : 1);
  value = value < lo ? lo : value > hi ? hi : value;
  SetMixerControl(0, channel, fader, value, lo, hi, 0);
  RepaintMixerControlInViews(channel, fader);
  QueueControllerOut(0, channel, fader, value);
  if (AutomationWriteEnabled) WriteAutomationEntry(-1, channel, MtCursor, 0, fader, value, lo, hi);
  SessionModified = true;
}

namespace {

// What a fade writes: its channel, key, range and where it runs.
struct FadeTarget {
  int channel, type, dataType;
  int32_t parameterIndex, plugIn, instance;   // data type 119, else -1
  int32_t reset, minimum, maximum;
  // For an unmarked fade the end is provisional: WalkFadeNeighbours moves it to the next matching
  // entry when there is one.
  SamplePosition start, end;
  bool marked;
  bool atEntryStart;   // the start is the start of an MT entry on an input track
};

// The channel is not compared because the lists are kept per channel. Plug-in entries share one
// data type, so parameter, plug-in and instance must agree as well; otherwise a fade would take
// its values from another parameter.
bool FadeKeyMatches(const FadeTarget& t, const AutomationEntry& e) {
  if (e.dataType != t.dataType) return false;
  return t.dataType != kAutomationPlugInType ||
         (e.parameterIndex == t.parameterIndex && e.plugIn == t.plugIn && e.instance == t.instance);
}

AutomationEntry FadeEntry(const FadeTarget& t, SamplePosition position, int32_t slope, int32_t value) {
  AutomationEntry e;
  // Filling with 0xFF sets the signed fields to -1, so the plug-in ids of an ordinary entry read
  // as none without being set one by one.
  std::memset(&e, 0xFF, sizeof e);
  e.kind = kAutomationEntryKind;
  e.position = position;
  e.live = 1;
  e.slope = slope;
  e.reserved4 = 0;
  e.dataType = t.dataType;
  e.value = value;
  e.minimum = t.minimum;
  e.maximum = t.maximum;
  if (t.dataType == kAutomationPlugInType) {
    e.parameterIndex = t.parameterIndex;
    e.plugIn = t.plugIn;
    e.instance = t.instance;
  }
  return e;
}

// The start and end values the channel's entries give: the last entry of
// the key at or before the start, the first after it (whose position ends
// an unmarked fade). False when there is no next entry.
bool WalkFadeNeighbours(FadeTarget& t, int32_t* startValue, int32_t* endValue, int32_t* count) {
  AutomationEntry* list = AutomationListOf(t.channel, count);
  // Relies on the list being in position order: each match up to the start replaces the start
  // value, so the nearest one wins, and the first match after it ends the walk. Kind -1 marks the
  // end of the list. Without a match, the defaults the caller put in the values remain.
  for (int i = 0; i < *count && list[i].kind != -1; i++) {
    if (!FadeKeyMatches(t, list[i])) continue;
    if (list[i].position <= t.start) {
      *startValue = list[i].value;
      continue;
    }
    *endValue = list[i].value;
    // A marked area keeps its own end, though the next entry still supplies the end value, even
    // when it lies beyond the mark.
    if (!t.marked) t.end = list[i].position;
    return true;
  }
  return false;
}

// The positions of fade point i of n: linear or level spacing, denser at
// the start of a fall and at the end of a rise.
SamplePosition FadePointPosition(const FadeTarget& t, const int32_t* table, bool up, int i, int n) {
  // The first and last points are returned directly, so the fade meets its ends exactly, whatever
  // the table's rounding does.
  if (i == 0) return t.start;
  if (i == n) return t.end;
  uint32_t width = t.end - t.start;
  // A rise reads the table backwards from the end, as the mirror image of a fall. With the level
  // curve, 10 steps and a width of 10000, a fall has points at 1810 and 3520 and closes up towards
  // its end (9890), while a rise starts at 110 and 420 and opens out to 8190. Either way the
  // points crowd together at the low values.
  if (up) {
    double c = Curve(table, (double)(n - i) * 100.0 / n);
    return t.start + width - (uint32_t)MulDiv((int)c, (int)width, 10000);
  }
  double c = Curve(table, (double)i * 100.0 / n);
  // MulDiv forms the product in 64 bits and rounds, so a wide fade times 10000 does not overflow.
  return t.start + (uint32_t)MulDiv((int)c, (int)width, 10000);
}

// Appends the fade to the channel's list and sorts it in (one entry per
// key and position, the fade's point taking an old entry's place). False
// after "Max Automation Entry Limit Reached!".
bool AddFadeEntries(int channel, const std::vector<AutomationEntry>& fade) {
  bool grown;
  {
    // The inner braces end the lock's life before the limit message is shown; a message box inside
    // them would hold the locks until it was answered.
    AutomationListLocks locks;
    int32_t have = EdlTables.automationCount[channel];
    grown = GrowEdlTable(kTableAutomation, have + (int)fade.size(), 0, channel) == 0 && EdlTables.automation[channel];
    if (grown) {
      // The list pointer is fetched after the growth, since growing a table may move it.
      AutomationEntry* l = EdlTables.automation[channel];
      std::memcpy(&l[have], fade.data(), fade.size() * sizeof *l);
      // An all-0xFF record reads as kind -1, the mark at which list walks stop. It follows the
      // last entry and is not part of the count set below.
      std::memset(&l[have + fade.size()], 0xFF, sizeof *l);
      // The count must include the new points before the sort, which gets nothing but the channel
      // to find its entries by.
      EdlTables.automationCount[channel] = have + (int32_t)fade.size();
      SortAutomationEntries(channel, false);
    }
  }
  if (!grown) ReportAutomationEntryLimit();   // with the locks released
  return grown;
}

bool IsXYPanType(int type, int dataType) {
  return (type == kMixerInput && dataType == kInXYPan) || (type == kMixerRtn && dataType == kRtnXYPan);
}

}  // namespace

// Fades a control whose value packs two coordinates, one in each 16-bit half, so the halves are
// stepped separately and joined again for each point. The caller is expected to have checked
// Automation Mode and the transport, as FadeToNextAutomationEntry does before handing over.
void FadeXYPanToNextAutomationEntry(int forcedUp, int type, int dataType) {
  if (HotTrackRow < 0 || HotTrackRow >= kMtRowCount) return;
  FadeTarget t = {};
  t.channel = MtTrackOrder[HotTrackRow];
  if (t.channel < 0 || t.channel >= kMixerChannelCount || MixerChannelTypeOfChannel(t.channel) != type) return;
  if (!IsXYPanType(type, dataType)) return;
  t.type = type;
  t.dataType = dataType;
  t.parameterIndex = t.plugIn = t.instance = -1;
  t.reset = MixerParamRange.reset[type][dataType];
  t.minimum = MixerParamRange.minimum[type][dataType];
  t.maximum = MixerParamRange.maximum[type][dataType];
  // The undo state is taken before the list changes, so that it holds the automation as it was
  // before the fade.
  SaveMtUndoState("_Fade-To-Next-Automation-Entry", 1);
  t.marked = MtMarkedArea.markIn != MtMarkedArea.markOut;
  t.start = t.marked ? MtMarkedArea.markIn : MtCursor;
  t.end = t.marked ? MtMarkedArea.markOut : MtCursor + 2 * Rate();
  // Both halves at 160, packed as 10485920.
  const int32_t kCentre = 160 * 65536 + 160;
  int32_t startValue = forcedUp ? 0 : MixerParams.staticMix[t.channel][dataType];
  int32_t endValue = forcedUp ? kCentre : 0;
  int32_t count;
  // With no next entry and a start of 0, a fade towards 0 would go nowhere, so it rises to the
  // centre instead.
  if (!WalkFadeNeighbours(t, &startValue, &endValue, &count) && count && startValue == 0) endValue = kCentre;
  int32_t from[2] = {(startValue >> 16) & 0xFFFF, startValue & 0xFFFF};
  int32_t to[2] = {(endValue >> 16) & 0xFFFF, endValue & 0xFFFF};
  if (forcedUp)
    for (int h = 0; h < 2; h++) {
      // A forced rise needs room in each half: one that already stands at or above its target
      // starts from 0, and a target of 0 becomes 160.
      if (from[h] >= to[h]) from[h] = 0;
      if (to[h] == 0) to[h] = 160;
    }
  int32_t change[2] = {std::abs(to[0] - from[0]), std::abs(to[1] - from[1])};
  // The half with the larger change sets the number of steps, at two units a step; the other is
  // spread over the same steps so that both travel together.
  int n = std::max(change[0] / 2, change[1] / 2);
  if (n < 1) return;
  const int major = change[0] >= change[1] ? 0 : 1;
  MtEntryInfo info;
  t.atEntryStart = false;
  if (type == kMixerInput) {
    FindMtEntryAt(0, t.channel, t.start, &info);
    t.atEntryStart = info.atStart != 0;
  }
  std::vector<AutomationEntry> fade;
  int32_t now[2] = {from[0], from[1]}, carry[2] = {0, 0};
  for (int i = 0; i <= n; i++) {
    if (i > 0)
      for (int h = 0; h < 2; h++) {
        int32_t step = 2;
        if (h != major) {
          // The smaller change advances in thousandths of a unit and carries the remainder over.
          // With a change of 30 over 50 steps each step adds 600, so five steps move 0, 1, 0, 1
          // and 1 units, and all 50 make up exactly 30.
          carry[h] += change[h] * 1000 / n;
          step = carry[h] / 1000;
          carry[h] %= 1000;
        }
        if (to[h] > now[h]) now[h] = std::min(now[h] + step, to[h]);
        else if (to[h] < now[h]) now[h] = step >= now[h] ? to[h] : std::max(now[h] - step, to[h]);
      }
    // Where the fade begins exactly at the start of an audio entry, its first point gets the
    // shortest slope, 1 frame, so the starting value is not eased in over the entry's opening.
    int32_t slope = i == 0 && t.atEntryStart ? 1 : Working.panSlope;
    fade.push_back(FadeEntry(t, FadePointPosition(t, kLinearCurve.table, false, i, n), slope,
                             now[0] * 65536 + now[1]));
  }
  if (!AddFadeEntries(t.channel, fade)) return;
  RedrawMtEntries(HotTrackRow, 1);
  SessionModified = true;
}

// Fades from the value at the cursor or mark towards the next entry of the same control, or over
// two seconds when there is none. The control is the track's fader unless the type filter names
// another. With forcedUp set, the fade is made to rise even where the neighbouring entries would
// have it fall.
void FadeToNextAutomationEntry(int forcedUp) {
  if (!AutomationMode || MixerTransportRunning()) return;
  if (HotTrackRow < 0 || HotTrackRow >= kMtRowCount) return;
  FadeTarget t = {};
  t.channel = MtTrackOrder[HotTrackRow];
  if (t.channel < 0 || t.channel >= kMixerChannelCount) return;
  t.type = MixerChannelTypeOfChannel(t.channel);
  t.dataType = MixerFaderParameter(t.channel);
  t.parameterIndex = t.plugIn = t.instance = -1;
  if (ViewFilterMode) {
    // Data type numbers mean different controls on input, Rtn and output channels, so a filter set
    // for another channel type cannot be applied to this track.
    if (AutomationTypeFilter.channelType != t.type) return;
    t.dataType = AutomationTypeFilter.dataType;
  }
  if (t.dataType < 0 || t.dataType > kAutomationPlugInType) return;
  // A packed pair of coordinates cannot be stepped as one number, so it goes to the two-part fade.
  if (IsXYPanType(t.type, t.dataType)) {
    FadeXYPanToNextAutomationEntry(forcedUp, t.type, t.dataType);
    return;
  }
  const bool plugIn = t.dataType == kAutomationPlugInType;
  if (plugIn) {
    // A fade writes one plug-in parameter: the filter must name it.
    t.parameterIndex = AutomationTypeFilter.plugInParameter;
    t.plugIn = AutomationTypeFilter.plugIn;
    t.instance = AutomationTypeFilter.instance;
    t.minimum = AutomationTypeFilter.minimum;
    t.maximum = AutomationTypeFilter.maximum;
    // The filter carries a range but no reset value for a plug-in parameter, so the maximum stands
    // in as the target of a rise.
    t.reset = t.maximum;
    if (t.parameterIndex < 0 || t.plugIn < 0 || t.instance < 0 || t.maximum <= t.minimum) return;
  } else {
    t.reset = MixerParamRange.reset[t.type][t.dataType];
    t.minimum = MixerParamRange.minimum[t.type][t.dataType];
    t.maximum = MixerParamRange.maximum[t.type][t.dataType];
  }
  bool level = !plugIn && IsLevelType(t.type, t.dataType);
  // Controls that are neither levels nor pans, among them switches and plug-in parameters, get the
  // 1-frame slope.
  int32_t slope = level ? Working.faderSlope : !plugIn && IsPanType(t.type, t.dataType) ? Working.panSlope : 1;
  const int32_t* table = level ? kLevelCurve : kLinearCurve.table;
  SaveMtUndoState("_Fade-To-Next-Automation-Entry", 1);
  t.marked = MtMarkedArea.markIn != MtMarkedArea.markOut;
  t.start = t.marked ? MtMarkedArea.markIn : MtCursor;
  // Two seconds after the cursor, 88200 frames at 44100, used when no later entry of this control
  // supplies the end.
  t.end = t.marked ? MtMarkedArea.markOut : MtCursor + 2 * Rate();
  int32_t startValue = forcedUp ? t.minimum : plugIn ? t.maximum : MixerParams.staticMix[t.channel][t.dataType];
  int32_t endValue = forcedUp ? t.reset : t.minimum;
  int32_t count;
  const bool haveNext = WalkFadeNeighbours(t, &startValue, &endValue, &count);
  const bool stopShort = haveNext && !t.marked;
  if (!haveNext && count && startValue == 0) endValue = t.reset;
  bool up = forcedUp || startValue < endValue;
  // A forced rise with nothing to climb starts again from the minimum, and an end value of 0 is
  // replaced by the reset value.
  if (forcedUp && startValue >= endValue) {
    startValue = t.minimum;
    if (endValue == 0) endValue = t.reset;
    if (endValue < t.minimum) return;
  }
  // One step for two units of change: from 100 down to 90 is 5 steps, giving 100, 98, 96, 94, 92
  // and 90. A change below two units writes nothing.
  int n = (endValue > startValue ? endValue - startValue : startValue - endValue) / 2;
  if (n < 1) return;
  // When the fade runs up to an existing entry, the last point is left out, because that entry
  // already holds the end value at that position. In the example above the new points stop at 92
  // and the old entry supplies 90.
  int last = stopShort ? n - 1 : n;
  t.atEntryStart = false;
  if (t.type == kMixerInput) {
    MtEntryInfo info;
    FindMtEntryAt(0, t.channel, t.start, &info);
    t.atEntryStart = info.atStart != 0;
  }
  std::vector<AutomationEntry> fade;
  int32_t value = startValue;
  for (int i = 0; i <= last; i++) {
    if (i > 0) value = up ? (value + 2 > endValue ? endValue : value + 2) : (value > 2 ? value - 2 : endValue);
    // Positions are still computed with n rather than last, so leaving out the final point does
    // not stretch the others.
    fade.push_back(FadeEntry(t, FadePointPosition(t, table, up, i, n), i == 0 && t.atEntryStart ? 1 : slope, value));
  }
  if (!AddFadeEntries(t.channel, fade)) return;
  RedrawMtEntries(HotTrackRow, 1);
  RefreshMixerFromAutomation(MtCursor, 0);
  SessionModified = true;
}

void ChooseAutomationTypeFilter() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  int checked = 10000;
  // Rebuilds the menu id of the current filter: 10000, 10200 or 10400 for input, Rtn or output,
  // plus the data type. Without a filter the check mark stays on id 10000.
  if (ViewFilterMode && AutomationTypeFilter.dataType != -1)
    checked = AutomationTypeFilter.dataType +
              (AutomationTypeFilter.channelType == kMixerOutput ? 10400
               : AutomationTypeFilter.channelType == kMixerRtn ? 10200 : 10000);
  for (const AutomationFilterMenuItem& item : AutomationFilterMenuItems) {
    const char* text = item.text;
    UINT flags = MF_STRING;
    // A leading bar in the table is not part of the text: it starts a new menu column and is
    // stepped over.
    if (*text == '|') {
      flags |= MF_MENUBARBREAK;
      text++;
    }
    if (item.id == checked) flags |= MF_CHECKED;
    AppendMenuA(menu, flags, (UINT_PTR)item.id, text);
    if (item.id == 10000) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  }
  POINT p;
  GetCursorPos(&p);
  HWND owner = Views.multiTrack ? Views.multiTrack : Shell.mainWindow;
  // TPM_RETURNCMD makes the call return the chosen id, with 0 for a dismissed menu, and
  // TPM_NONOTIFY keeps the owner window from being notified as well.
  int id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, p.x + 4, p.y + 6, 0, owner, nullptr);
  DestroyMenu(menu);
  if (id == 0) return;
  // This id stands for no filter, not for input data type 0, so it is handled before the id is
  // taken apart below.
  if (id == 10000) {
    if (ViewFilterMode) ToggleAutomationTypeFilter(1);
    return;
  }
  // Takes the id apart again: 10119 is input type 119, the plug-in type; 10245 is Rtn type 45;
  // 10436 is output type 36. A table entry must keep to its own block of ids, or it would be read
  // as another channel type.
  int channelType = id >= 10400 ? kMixerOutput : id < 10200 ? kMixerInput : kMixerRtn;
  int dataType = id - (channelType == kMixerOutput ? 10400 : channelType == kMixerRtn ? 10200 : 10000);
  if (HotTrackRow >= 0 && HotTrackRow < kMtRowCount) HotTrackAutomationInfo.channel = MtTrackOrder[HotTrackRow];
  // Choosing a type also switches on Automation Mode and writing if the mode was off, and the
  // mixer is brought into line before the filter takes effect.
  if (!AutomationMode) {
    AutomationMode = AutomationWriteEnabled = 1;
    if (FxHost) FxHost->automationWrite = 1;   // the plug-ins' copy of the write flag
    ResyncMixerWithAutomation(0);
  }
  ViewFilterMode = 1;
  RedrawMtButtonBarRect({540, 36, 587, 66});   // the switch pressed, in its red frame
  // The values are matched by position, so their order must follow the struct's fields. The
  // plug-in part comes from HotTrackAutomationInfo; if its ids are negative or its range is empty,
  // a plug-in fade does nothing.
  AutomationTypeFilter = {dataType,
                          channelType,
                          HotTrackAutomationInfo.plugInParameter,
                          HotTrackAutomationInfo.plugIn,
                          HotTrackAutomationInfo.instance,
                          HotTrackAutomationInfo.minimum,
                          HotTrackAutomationInfo.maximum};
  // A missing track, or one beyond the mixer's channels, is passed on as -1 in the call below.
  int hotTrack = HotTrackRow >= 0 && HotTrackRow < kMtRowCount ? MtTrackOrder[HotTrackRow] : -1;
  ScrollMixersToParameter(dataType, channelType, hotTrack < kMixerChannelCount ? hotTrack : -1);
  RedrawMtEntries(-1, 1);
}
