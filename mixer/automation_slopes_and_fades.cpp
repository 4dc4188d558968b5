// Default slopes, slope prompts, fades, fader nudge and the filter menu (see
// mixer/automation_slopes_and_fades.h).
#include "mixer/automation_slopes_and_fades.h"
#include <windows.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "editing/editing_services.h"
#include "editing/mt_entry_operations.h"
#include "mixer/automation_edits.h"
#include "mixer/mixer_setter.h"
#include "session/edl_tables.h"
#include "session/session_format.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/text_entry.h"
#include "shell/view_windows.h"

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
constexpr UINT kSlopeMenuIds[3] = {40105, 40106, 40201};
const char* const kSlopeTitles[3] = {"Set Default Mute Slope Milliseconds...", "Set Default Fader Slope Milliseconds...",
                                     "Set Default Pan Slope Milliseconds..."};
const char* const kSlopeMenuTexts[3] = {"Set Default &Mute Slope \t%u ms", "Set Default &Fader Slope \t%u ms",
                                        "Set Default &Pan Slope \t%u ms"};

const int32_t kLevelCurve[101] = {
  0, 190, 378, 564, 748, 930, 1110, 1280, 1444, 1628, 1810, 1990, 2168, 2344, 2518, 2690, 2860, 3028, 3194, 3358,
  3520, 3680, 3838, 3994, 4148, 4300, 4450, 4598, 4744, 4888, 5030, 5170, 5308, 5444, 5578, 5710, 5840, 5968, 6094,
  6218, 6340, 6460, 6578, 6694, 6808, 6920, 7030, 7138, 7244, 7348, 7450, 7550, 7648, 7744, 7838, 7930, 8020, 8108,
  8194, 8278, 8360, 8440, 8518, 8594, 8668, 8740, 8810, 8878, 8944, 9008, 9070, 9130, 9188, 9244, 9298, 9350, 9400,
  9448, 9494, 9538, 9580, 9620, 9658, 9694, 9728, 9760, 9790, 9818, 9844, 9868, 9890, 9910, 9928, 9944, 9958, 9970,
  9980, 9988, 9994, 9998, 10000,
};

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

uint32_t Rate() { return SessionSampleRate ? SessionSampleRate : 44100; }

// The text-entry popup of a slope: the slope in frames, or -1 when cancelled.
int PromptSlope(const char* title, int current) {
  std::snprintf(PopupTitle, sizeof PopupTitle, "%s", title);
  std::snprintf(PopupPrompt, sizeof PopupPrompt, "(0 - %u ms)", (unsigned)(999999000u / Rate()));
  std::snprintf(PopupEditText, sizeof PopupEditText, "%u", SlopeMsOfFrames(current < 1 ? 1 : current, Rate()));
  POINT p;
  GetCursorPos(&p);
  RECT r = {p.x + 10, p.y + 10, p.x + 370, p.y + 90};
  if (PromptTextEntry(&r, Shell.mainWindow, 5, true) != kTextEntryOk) return -1;
  return SlopeFramesOfMs((uint32_t)std::strtoul(PopupEditText, nullptr, 10), Rate());
}

bool IsLevelType(int type, int p) {
  if (type == kMixerInput) return p == kInFader || (p >= 45 && p <= 70 && (p - 45) % kInAuxStride == 0);
  return type == kMixerRtn ? p == kRtnFader : p == kOutFader;
}

bool IsPanType(int type, int p) {
  return type == kMixerInput ? p == kInPan : type == kMixerRtn ? p == kRtnPan : p == kOutPan;
}

double Curve(const int32_t* table, double p) {
  double f = std::floor(p + 1e-9);
  int k = (int)f;
  if (k >= 100) return table[100];
  if (k < 0) return table[0];
  double frac = p - f;
  if (frac < 0) frac = 0;
  return table[k] + std::floor(frac * (table[k + 1] - table[k]) + 1e-9);
}

}  // namespace

int32_t SlopeFramesOfMs(uint32_t ms, uint32_t rate) {
  if (ms == 0) return 1;
  uint64_t frames = (uint64_t)ms * rate / 1000 + 1;
  return frames > kMaximumSlope ? kMaximumSlope : (int32_t)frames;
}

uint32_t SlopeMsOfFrames(int32_t frames, uint32_t rate) {
  return rate ? (uint32_t)((uint64_t)(uint32_t)frames * 1000 / rate) : 0;
}

void SetDefaultSlopeMs(int which) {
  if (which < 0 || which > 2) return;
  int slope = PromptSlope(kSlopeTitles[which], *SlopeField(which));
  if (slope == -1) return;
  *SlopeField(which) = slope;
  UpdateDefaultSlopeMenuText(which);
}

int PromptAutomationSlopeMs(int current) { return PromptSlope("Set Slope Milliseconds...", current); }

void UpdateDefaultSlopeMenuText(int which) {
  if (which < 0 || which > 2 || !Shell.mainMenu) return;
  char text[64];
  std::snprintf(text, sizeof text, kSlopeMenuTexts[which], SlopeMsOfFrames(*SlopeField(which), Rate()));
  ModifyMenuA(Shell.mainMenu, kSlopeMenuIds[which], MF_BYCOMMAND | MF_STRING, kSlopeMenuIds[which], text);
}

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

void FadeToNextAutomationEntry(int forcedUp) {
  if (!AutomationMode || MixerTransportRunning()) return;
  if (HotTrackRow < 0 || HotTrackRow >= kMtRowCount) return;
  int channel = MtTrackOrder[HotTrackRow];
  if (channel < 0 || channel >= kMixerChannelCount) return;
  int type = MixerChannelTypeOfChannel(channel);
  int dataType = MixerFaderParameter(channel);
  if (ViewFilterMode) {
    if (AutomationTypeFilter.channelType != type) return;
    dataType = AutomationTypeFilter.dataType;
  }
  // XY pan words and plug-in parameters have fades of their own, not built here.
  if (dataType < 0 || dataType >= kAutomationPlugInType) return;
  if ((type == kMixerInput && dataType == kInXYPan) || (type == kMixerRtn && dataType == kRtnXYPan)) return;
  int32_t reset = MixerParamRange.reset[type][dataType], lo = MixerParamRange.minimum[type][dataType],
          hi = MixerParamRange.maximum[type][dataType];
  bool level = IsLevelType(type, dataType);
  int32_t slope = level ? Working.faderSlope : IsPanType(type, dataType) ? Working.panSlope : 1;
  const int32_t* table = level ? kLevelCurve : kLinearCurve.table;
  SaveMtUndoState("_Fade-To-Next-Automation-Entry", 1);
  bool marked = MtMarkedArea.markIn != MtMarkedArea.markOut;
  SamplePosition start = marked ? MtMarkedArea.markIn : MtCursor;
  SamplePosition end = marked ? MtMarkedArea.markOut : MtCursor + 2 * Rate();
  int32_t startValue = forcedUp ? lo : MixerParams.staticMix[channel][dataType];
  int32_t endValue = forcedUp ? reset : lo;
  bool stopShort = false, haveNext = false;
  int32_t count;
  AutomationEntry* list = AutomationListOf(channel, &count);
  for (int i = 0; i < count; i++) {
    if (list[i].dataType != dataType) continue;
    if (list[i].position <= start) {
      startValue = list[i].value;
      continue;
    }
    endValue = list[i].value;
    haveNext = true;
    if (!marked) {
      end = list[i].position;
      stopShort = true;
    }
    break;
  }
  if (!haveNext && count && startValue == 0) endValue = reset;
  bool up = forcedUp || startValue < endValue;
  if (forcedUp && startValue >= endValue) {
    startValue = lo;
    if (endValue == 0) endValue = reset;
    if (endValue < lo) return;
  }
  int n = (endValue > startValue ? endValue - startValue : startValue - endValue) / 2;
  if (n < 1) return;
  int last = stopShort ? n - 1 : n;
  bool atEntryStart = false;
  if (type == kMixerInput) {
    MtEntryInfo info;
    FindMtEntryAt(0, channel, start, &info);
    atEntryStart = info.atStart != 0;
  }
  std::vector<AutomationEntry> fade;
  int32_t value = startValue;
  uint32_t width = end - start;
  for (int i = 0; i <= last; i++) {
    AutomationEntry e;
    std::memset(&e, 0xFF, sizeof e);
    e.kind = kAutomationEntryKind;
    e.live = 1;
    e.reserved4 = 0;
    e.dataType = dataType;
    e.minimum = lo;
    e.maximum = hi;
    e.slope = i == 0 && atEntryStart ? 1 : slope;
    if (i == 0) e.position = start;
    else if (i == n) e.position = end;
    else if (up) {
      double c = Curve(table, (double)(n - i) * 100.0 / n);
      e.position = start + width - (uint32_t)MulDiv((int)c, (int)width, 10000);
    } else {
      double c = Curve(table, (double)i * 100.0 / n);
      e.position = start + (uint32_t)MulDiv((int)c, (int)width, 10000);
    }
    if (i > 0) value = up ? (value + 2 > endValue ? endValue : value + 2) : (value > 2 ? value - 2 : endValue);
    e.value = value;
    fade.push_back(e);
  }
  bool grown;
  {
    AutomationListLocks locks;
    int32_t have = EdlTables.automationCount[channel];
    grown = GrowEdlTable(kTableAutomation, have + (int)fade.size(), 0, channel) == 0 && EdlTables.automation[channel];
    if (grown) {
      AutomationEntry* l = EdlTables.automation[channel];
      std::memcpy(&l[have], fade.data(), fade.size() * sizeof *l);
      std::memset(&l[have + fade.size()], 0xFF, sizeof *l);
      EdlTables.automationCount[channel] = have + (int32_t)fade.size();
      SortAutomationEntries(channel, false);
    }
  }
  if (!grown) {   // reported with the locks released
    ReportAutomationEntryLimit();
    return;
  }
  RedrawMtEntries(HotTrackRow, 1);
  RefreshMixerFromAutomation(MtCursor, 0);
  SessionModified = true;
}

void ChooseAutomationTypeFilter() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  int checked = 10000;
  if (ViewFilterMode && AutomationTypeFilter.dataType != -1)
    checked = AutomationTypeFilter.dataType +
              (AutomationTypeFilter.channelType == kMixerOutput ? 10400
               : AutomationTypeFilter.channelType == kMixerRtn ? 10200 : 10000);
  for (const AutomationFilterMenuItem& item : AutomationFilterMenuItems) {
    const char* text = item.text;
    UINT flags = MF_STRING;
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
  int id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, p.x + 4, p.y + 6, 0, owner, nullptr);
  DestroyMenu(menu);
  if (id == 0) return;
  if (id == 10000) {
    if (ViewFilterMode) ToggleAutomationTypeFilter(1);
    return;
  }
  int channelType = id >= 10400 ? kMixerOutput : id < 10200 ? kMixerInput : kMixerRtn;
  int dataType = id - (channelType == kMixerOutput ? 10400 : channelType == kMixerRtn ? 10200 : 10000);
  if (HotTrackRow >= 0 && HotTrackRow < kMtRowCount) HotTrackAutomationInfo.channel = MtTrackOrder[HotTrackRow];
  if (!AutomationMode) {
    AutomationMode = AutomationWriteEnabled = 1;
    ResyncMixerWithAutomation(0);
  }
  ViewFilterMode = 1;
  AutomationTypeFilter = {dataType, channelType, HotTrackAutomationInfo.plugInParameter, HotTrackAutomationInfo.plugIn,
                          HotTrackAutomationInfo.instance};
  RedrawMtEntries(-1, 1);
}
