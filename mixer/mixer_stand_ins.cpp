// Definitions of the mixer's shared records of strip order, selection, solo,
// automation modes and views, with stand-in bodies of the mixer, automation
// and control-surface operations whose Parts are not built yet. The stand-ins
// do the least that is safe; those the model and the engine rely on do the
// plain part of their job: the re-sync copies the static mix into the live
// values, a chase hands the static mix to the engine's copy, and an appended
// automation entry lands in the channel's list, and the meter options set the
// meters' settings. Nothing here shows a window or a question.
#include "mixer/mixer_services.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "engine/channel_meters.h"
#include "session/edl_tables.h"
#include "shell/popups.h"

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

namespace {

void ResetAutomationCursors() {
  std::memset(&EngineAutomationCursor, 0xFF, sizeof EngineAutomationCursor);
  std::memset(&DisplayAutomationCursor, 0xFF, sizeof DisplayAutomationCursor);
  std::memset(&RtnSwitchAutomationCursor, 0xFF, sizeof RtnSwitchAutomationCursor);
}

const bool kCursorsReset = (ResetAutomationCursors(), true);

// The plain part of a chase: the engine's copy is the static mix, nothing is
// under automation, no entry is due.
void ChaseStaticMix() {
  std::memcpy(MixerParams.engineCopy, MixerParams.staticMix, sizeof MixerParams.engineCopy);
  std::memset(MixerParams.automated, 0xFF, sizeof MixerParams.automated);
  ResetAutomationCursors();
}

}  // namespace

// ---------------------------------------------------------------------------
// Strip order and channel operations

int GetMixerStripOfChannel(int channel) {
  for (int s = 0; s < kMixerChannelCount; s++)
    if (MixerStripOrder[s] == channel) return s;
  return -1;
}

void ResetMixerChannelOrder() {
  for (int s = 0; s < kMixerChannelCount; s++) MixerStripOrder[s] = s;
}

void ClearAllMixerSolos(int) {}
void ClearMixerStripSelection() {}
void ConvertLegacyEqValues(int) {}
void RecomputeMixerSolos() {}
void ResetMixerChannelToDefaults(int) {}
void ResyncMixerWithAutomation(int refresh) {
  if (OffsetMode) return;
  std::memcpy(MixerParams.shown, MixerParams.live, sizeof MixerParams.shown);
  RefreshMixerFromAutomation(0, refresh);
}
void SetMixerOrderToMTTrackOrder() {}
void SnapshotMixerChannelToAutomation(int) {}
void ScrollMixerToChannel(int, int) {}
void StartSoloFollowsHotTrack() {}
void ApplyMixerControlToEngine(int, int, int, int, int, int, int) {}

// ---------------------------------------------------------------------------
// Automation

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
void ChangeSlopeOfMarkedAutomation() {}
void ChaseAutomationForRender(SamplePosition) { ChaseStaticMix(); }
void ChaseAutomationToPosition(SamplePosition) { ChaseStaticMix(); }
void ChaseTrackAutomation(int, SamplePosition) {}
void ClearAllAutomation(int) {}
void FadeToNextAutomationEntry(int) {}
void OffsetAutomationType(int, int, int) {}
int PlayAutomationForTrack(int) { return -1; }
int PlayReturnStripSwitchAutomation(int) { return -1; }
void RefreshMixerFromAutomation(SamplePosition, int) {
  if (DisableAutomation || OffsetMode) return;
  std::memcpy(MixerParams.live, MixerParams.staticMix, sizeof MixerParams.live);
  std::memset(MixerParams.automated, 0xFF, sizeof MixerParams.automated);
  std::memcpy(MixerParams.shown, MixerParams.live, sizeof MixerParams.shown);
}
void RemapPlugInAutomationSlots() {}
void SortAllAutomationLists() {}
void UpdateAutomationDisplayDuringPlay() {}
void SetDefaultSlopeMs(int) {}
void UpdateDefaultSlopeMenuText(int) {}
void OpenAutomationGalleryFolder(const char*) {}

// ---------------------------------------------------------------------------
// Views

int CreateFullMixerWindow() { return 0; }
int CreateZoomMixerWindow() { return 0; }
int CreateExplodedMixerWindow() { return 0; }
int CreateWideMixerWindow() { return 0; }
void DestroyFullMixerWindow() {}
void DestroyZoomMixerWindow() {}
void DestroyExplodedMixerWindow() {}
void DestroyWideMixerWindow() {}
int CreateAutomationGalleryWindow() { return 0; }
void DestroyAutomationGalleryWindow() {}
void DestroyPopupFader() {}
void DrawFullMixerTitle(int) {}
void DrawZoomMixerTitle(int) {}
void DrawExplodedMixerTitle(int) {}
void DrawWideMixerTitle(int) {}
void DrawAutomationGalleryTitle(int) {}
void LayoutFullMixer(const RECT*) {}
void LayoutZoomMixer(const RECT*) {}
void LayoutExplodedMixer(const RECT*) {}
void LayoutWideMixer(const RECT*) {}
void LayoutAutomationGalleryTitle() {}
void BuildFullMixerStrips() {}
void BuildExplodedMixerStrip() {}
void RefreshFullMixerStrips(int, int) {}
void ClampMixerViewOffsets() {}
void DrawFullMixerCurrentChannelMarker(int) {}
void EraseFullMixerCurrentChannelMarker() {}
void DrawZoomMixerCurrentChannelMarker(int) {}
void EraseZoomMixerCurrentChannelMarker() {}
void EndFullMixerScroll() {}
void EndZoomMixerScroll() {}
void EndExplodedMixerScroll() {}
void DetectFullMixerHorizontalDrag() {}
void DetectZoomMixerHorizontalDrag() {}
void TrackFullMixerVerticalScroll() {}
void TrackZoomMixerVerticalScroll() {}
void TrackExplodedMixerVerticalScroll() {}
void PumpMixerDrag() {}
void RedrawMixerControl(int, int) {}
void RedrawSoloIndicator(int) {}
void SelectExplodedMixerChannel(int) {}
void ShowExplodedMixerAtCursor() {}
void SetFullMixerStripAlignment(int) {}
void SetMeterPeakHold(int mode) {
  if (mode == 1 || mode == 2 || mode == 20 || mode == 50) MeterSettings.peakHoldMode = mode;
}
void SetMeterResponse(int response) {
  static const int32_t steps[3][2] = {{2, 4}, {4, 8}, {8, 16}};
  if (response < 1 || response > 3) return;
  MeterSettings.smallFallStep = steps[response - 1][0];
  MeterSettings.largeFallStep = steps[response - 1][1];
}
void SetChanFaderTaper(int, int) {}
void ShowPreFxRoutingMenu() {}
void ShowDynRoutingMenu() {}
void ToggleLinkMixerVOffsetToFKeys() {}
void ToggleMixerMeterActive(int exploded) {
  int32_t& flag = exploded ? MeterSettings.activeOthers : MeterSettings.activeFull;
  flag = !flag;
}
void ToggleMixerOption(int) {}
void ToggleRecordTapBeforeEqDyn() {}
void SetRecordTapBeforeEqDyn(int) {}
void BeginKnobDrag() {}
void StepControlValue() {}

LRESULT CALLBACK FullMixerWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK ZoomMixerWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK ExplodedMixerWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK WideMixerWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK AutomationGalleryWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK PopupFaderWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// ---------------------------------------------------------------------------
// MIDI control surface

int QueueControllerOutCalls = 0;   // how often the stand-in was asked; the tests read it
int QueueControllerOut(int, int, int, int) { ++QueueControllerOutCalls; return 0; }
void ExecuteControllerOut(WPARAM, LPARAM) {}
void ProcessMidiControlIn() {}
void MidiRunTransportCommand() {}
void MidiStepCurrentTrack() {}
void RunRemoteCommand(WPARAM, LPARAM) {}
void ScanControllerOutFeatures() {}
void ScanControllerOutTimeFeature() {}
void SendMixerBankToController(int, int) {}
void SendTransportStateToController() {}
void OpenMidiControlTemplate(const char*) {}
void SaveMidiControlTemplate(const char*) {}
void ClearMidiControlTemplate() {}
