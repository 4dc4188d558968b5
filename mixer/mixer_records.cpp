// Definitions of the mixer's shared records: strip order, selection, solo,
// automation modes and cursors, the view states, the control surface, the
// mixer groups and signal flow the session file keeps, and the refresh
// requests of the views; with the lookups over them and the one append to
// a channel's automation list.
#include "mixer/mixer_services.h"
#include <cstring>
#include "session/edl_file_sections.h"
#include "session/edl_tables.h"
#include "shell/popups.h"
#include "shell/preferences.h"

int32_t MixerStripOrder[kMixerChannelCount] = {
  0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
  19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,
};
MixerSelectionRecord MixerSelection;
MixerSoloRecord MixerSolo = {{}, 0, 0, 0, 0, -1, 0};

int32_t AutomationMode = 0;
int32_t AutomationWriteEnabled = 0;
int32_t ViewFilterMode = 0;
int32_t DisableAutomation = 0;
int32_t OffsetMode = 0;
int32_t RelativeOffsetMode = 0;
AutomationCursorRecord EngineAutomationCursor;
AutomationCursorRecord DisplayAutomationCursor;
RtnSwitchCursorRecord RtnSwitchAutomationCursor;

MixerViewState FullMixerView;
MixerViewState ZoomMixerView;
MixerViewState ExplodedMixerView;
MixerViewState WideMixerView;
int32_t CurrentMixerStrip = 0;
int32_t MixerDragActive = 0;
ControllerSurfaceRecord ControllerSurface;

MixerGroupsRecord MixerGroups;
MixerSignalFlowRecord MixerSignalFlow;
std::atomic<bool> FullMixerRefreshPending{false};
std::atomic<bool> ZoomMixerRefreshPending{false};

void ResetAutomationCursors() {
  std::memset(&EngineAutomationCursor, 0xFF, sizeof EngineAutomationCursor);
  std::memset(&DisplayAutomationCursor, 0xFF, sizeof DisplayAutomationCursor);
  std::memset(&RtnSwitchAutomationCursor, 0xFF, sizeof RtnSwitchAutomationCursor);
}

namespace {
const bool kCursorsReset = (ResetAutomationCursors(), true);
}  // namespace

int GetMixerStripOfChannel(int channel) {
  for (int s = 0; s < kMixerChannelCount; s++)
    if (MixerStripOrder[s] == channel) return s;
  return -1;
}

void ResetMixerChannelOrder() {
  for (int s = 0; s < kMixerChannelCount; s++) MixerStripOrder[s] = s;
}

// A solo bus mode with something soloed.
bool SoloBusOn() {
  if (Working.soloMode == 0) return false;
  for (int c = 0; c < kMixerChannelCount; c++)
    if (MixerSolo.count[c] > 0) return true;
  return false;
}

int AppendAutomationEntry(int layer, int channel, SamplePosition position, int live, int dataType, int value,
                          int minimum, int maximum, int slope) {
  if (channel < 0 || channel >= kMixerChannelCount) return 1;
  int count = EdlTables.automationCount[channel];
  if (GrowEdlTable(kTableAutomation, count + 1, layer < 0 ? 0 : layer, channel) != 0 || !EdlTables.automation[channel]) {
    ShowMessageBox(nullptr, "Max Automation Entry Limit Reached!", "WARNING!", MB_ICONEXCLAMATION, kMbOk, -1, -1);
    return 1;
  }
  AutomationEntry* e = &EdlTables.automation[channel][count];
  std::memset(e, 0xFF, 2 * sizeof *e);   // the new entry and the end record behind it
  e->kind = 5;
  e->position = position;
  e->live = live;
  e->slope = slope;
  e->reserved4 = 0;
  e->dataType = dataType;
  e->value = value;
  e->minimum = minimum;
  e->maximum = maximum;
  EdlTables.automationCount[channel] = count + 1;
  return 0;
}
