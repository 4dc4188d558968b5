// Definitions of the mixer's shared records: strip order, selection, solo,
// automation modes and cursors, the view states, the control surface, the
// mixer groups and signal flow the session file keeps, and the refresh
// requests of the views; with the lookups over them.
#include "mixer/mixer_services.h"
#include "mixer/mixer_setter.h"
#include "mixer/control_surface.h"
#include <cstring>
#include "engine/record_files.h"
#include "session/edl_file_sections.h"
#include "session/edl_tables.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"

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
ControllerSurfaceRecord ControllerSurface = {0, 1, 0, {}, 0, 0};
MidiCtrlInRecord SurfaceInTable[kSurfaceInRecords] = {{-1}};
MidiCtrlOutRecord SurfaceOutTable[kSurfaceOutRecords] = {{-1}};
SurfaceStateRecord SurfaceState = [] {
  SurfaceStateRecord s = {};
  s.capturedLow = s.capturedHigh = s.lastShuttle = -1;
  return s;
}();

MixerGroupsRecord MixerGroups;
MixerSignalFlowRecord MixerSignalFlow;
int32_t RecordTapBeforeEqDyn = 0;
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

// The mixer views' lock (a right click on their close box) and the Record
// view's.
bool ViewIsLocked(int viewNumber) {
  switch (viewNumber) {
    case kViewRecord: return RecordViewLocked != 0;
    case kViewFullMixer: return FullMixerView.locked != 0;
    case kViewZoomMixer: return ZoomMixerView.locked != 0;
    case kViewWideMixer: return WideMixerView.locked != 0;
    default: return false;
  }
}

int GetMixerStripOfChannel(int channel) {
  for (int s = 0; s < kMixerChannelCount; s++)
    if (MixerStripOrder[s] == channel) return s;
  return -1;
}

void ResetMixerChannelOrder() {
  for (int s = 0; s < kMixerChannelCount; s++) MixerStripOrder[s] = s;
  if (AutomationRedrawHold > 0) return;
  ClampMixerViewOffsets();
  SendMixerBankToController(-1, -1);
}

// A solo bus mode with something soloed.
bool SoloBusOn() {
  if (Working.soloMode == 0) return false;
  for (int c = 0; c < kMixerChannelCount; c++)
    if (MixerSolo.count[c] > 0) return true;
  return false;
}

