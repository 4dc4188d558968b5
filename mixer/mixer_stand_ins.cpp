// Stand-in bodies of the mixer, automation and control-surface operations
// that are not built yet, with their final signatures (declared in
// mixer_services.h). They do the least that is safe; those the model and the
// engine rely on do the plain part of their job: the one value setter keeps
// live, staticMix (when no automation governs), shown and residue, the
// re-sync copies the static mix into the live values, and a chase hands the
// static mix to the engine's copy; the meter options set the meters'
// settings. Nothing here shows a window or a question.
#include "mixer/mixer_services.h"
#include <cstring>
#include "engine/channel_meters.h"
#include "shell/main_menu.h"
#include "shell/preferences.h"
#include "shell/view_windows.h"

namespace {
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

void SetMixerControl(int, int channel, int parameter, int value, int, int, int residue) {
  if (channel < 0 || channel >= kMixerChannelCount || parameter < 0 || parameter >= kMixerParamCount) return;
  MixerParams.residue[channel][parameter] = residue;
  MixerParams.live[channel][parameter] = value;
  if (!AutomationWriteEnabled && MixerParams.automated[channel][parameter] == -1)
    MixerParams.staticMix[channel][parameter] = value;
  MixerParams.shown[channel][parameter] = value;
}

void PaintFullMixerControl(int, int) {}
void PaintZoomMixerControl(int, int) {}
void PaintExplodedMixerControl(int, int) {}
void PaintWideMixerControl(int, int) {}
void RedrawMixerLabelAreas() {}

// ---------------------------------------------------------------------------
// Solo bus, colours and meters of the menu

int DrawTrackAutomationLines(int, int) { return 0; }
int DeleteAutomationInRange(int, int, int, int, SamplePosition, SamplePosition) { return 1; }
int MoveCopyAutomationRange(int, int, int, int, SamplePosition, SamplePosition, int, int, uint32_t, int, int) {
  return 1;
}
bool ControllerOutHasTimeFeature(int) { return false; }
bool ViewIsLocked(int) { return false; }

// The Automation Gallery and the popup fader: plain hidden windows of their classes.
int CreateAutomationGalleryView() {
  return CreatePlainViewWindow(&Views.automationGallery, "KELVARION_AUTOGALLERY", "Automation Gallery");
}
int CreatePopupFader() { return CreatePlainViewWindow(&Views.popupFader, "KELVARION_POPUPFADER", ""); }
