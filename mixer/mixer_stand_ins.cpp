// Definitions of the mixer's shared records and its parameter tables, with
// stand-in bodies of the mixer, automation and control-surface operations.
// The parameter model is real data: InitMixer loads the range and default
// tables and gives every channel its type's defaults, so the engine and the
// session code see a console in its start-up state. Everything else does the
// least that is safe (nothing happens, 0) until the mixer lands. Nothing here
// shows a window or a question.
#include "mixer/mixer_services.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

const int32_t MixerChannelTypeOf[kMixerChannelCount] = {
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  1, 1, 1, 1, 1, 1,
  2, 2, 2, 2, 2, 2, 2, 2,
};

MixerParamsRecord MixerParams;
MixerValueArray& EngineMixerParams = MixerParams.engineCopy;
MixerParamRangeTables MixerParamRange;
MixerLabelTable MixerLabels;
int32_t MixerStripOrder[kMixerChannelCount] = {
  0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
  19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,
};
char MixerLevelNames[kMixerLevelIndexCount][kMixerValueNameBytes];
int32_t ReservedOutputFlags[8];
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

// One record of the range tables: default, reset, minimum, maximum, continuous.
void SetParams(int type, int first, int last, int def, int reset, int minimum, int maximum, int continuous) {
  for (int p = first; p <= last; p++) {
    MixerParamRange.defaults[type][p] = def;
    MixerParamRange.reset[type][p] = reset;
    MixerParamRange.minimum[type][p] = minimum;
    MixerParamRange.maximum[type][p] = maximum;
    MixerParamRange.continuous[type][p] = continuous;
  }
}
void SetParam(int type, int p, int def, int minimum, int maximum, int continuous) {
  SetParams(type, p, p, def, def, minimum, maximum, continuous);
}

// The per-type parameter tables of the console: default, reset, range and
// whether the value is level-like. Numbers after a type's terminator keep
// records of zeros.
void LoadRangeTables() {
  std::memset(&MixerParamRange, 0, sizeof MixerParamRange);
  const int in = kMixerInput, rtn = kMixerRtn, out = kMixerOutput;
  const int xyCentre = 0xA000A0, xyMax = 0x1400140;

  SetParam(in, kInSource, 0, 0, 8, 0);
  SetParam(in, kInAttenuator, 320, 0, 320, 1);
  SetParam(in, kInPhase, 0, 0, 1, 0);
  SetParam(in, kInSwapLR, 0, 0, 1, 0);
  SetParam(in, kInMonoMode, 0, 0, 6, 0);
  static const int kBandFreq[5] = {193, 133, 103, 33, 13};   // bands 5..1
  for (int b = 0; b < 5; b++) {
    SetParam(in, 5 + 3 * b, 14, 0, 29, 1);
    SetParam(in, 6 + 3 * b, kBandFreq[b], 1, 243, 1);
    SetParam(in, 7 + 3 * b, 30, 0, 60, 1);
  }
  SetParam(in, kInEqHiCutFreq, 193, 1, 243, 1);
  SetParam(in, kInEqLoCutFreq, 13, 1, 243, 1);
  SetParams(in, kInEqHiCutSw, kInEqInSw, 0, 0, 0, 1, 0);
  SetParam(in, kInKeySource, 0, 0, 24, 0);
  SetParams(in, kInKeyEqHi, kInKeyEqLo, 0, 0, 0, 243, 1);
  SetParam(in, kInKeyListen, 0, 0, 1, 0);
  SetParam(in, kInGateAttack, 0, 0, 120, 1);
  SetParam(in, kInGateRelease, 48, 0, 73, 1);
  SetParam(in, kInGateFloor, 0, 0, 320, 1);
  SetParam(in, kInGateThreshold, 320, 0, 320, 1);
  SetParam(in, kInGateOn, 0, 0, 1, 0);
  SetParam(in, kInCompAttack, 0, 0, 120, 1);
  SetParam(in, kInCompRelease, 48, 0, 73, 1);
  SetParam(in, kInCompRatio, 2, 0, 20, 1);
  SetParam(in, kInCompThreshold, 320, 0, 320, 1);
  SetParam(in, kInCompGain, 320, 0, 400, 1);
  SetParam(in, 40, 0, 0, 0, 0);
  SetParam(in, kInCompOn, 0, 0, 1, 0);
  SetParams(in, kInFxPreSw, kInFxPostSw, 0, 0, 0, 2, 0);
  for (int a = 0; a < 6; a++) {
    int base = kInAux1Pan + 5 * a;
    SetParam(in, base, 160, 0, 320, 1);               // pan
    SetParam(in, base + 1, 0, 0, 400, 1);             // level
    SetParams(in, base + 2, base + 3, 0, 0, 0, 1, 0); // in, post fader
    SetParams(in, base + 4, base + 4, 1, 0, 0, 1, 0); // post FX: default on, reset off
  }
  SetParams(in, kInOutAssign1, kInOutAssign1 + 23, 0, 0, 0, 1, 0);
  MixerParamRange.defaults[in][kInOutAssign1] = 1;
  SetParam(in, kInXYPan, xyCentre, 0, xyMax, 1);
  SetParams(in, kInXYSub, kInXYCenter, 0, 0, 0, 400, 1);
  SetParams(in, kInXYPanIn, kInMute, 0, 0, 0, 1, 0);
  SetParam(in, kInPan, 160, 0, 320, 1);
  SetParam(in, kInLabel, 0, 0, 0, 0);
  SetParam(in, kInFader, 320, 0, 400, 1);
  SetParams(in, 107, 108, 0, 0, 0, 0, 0);
  SetParam(in, kInGateReverse, 0, 0, 1, 0);
  SetParams(in, kInXYNode1, kInXYNode1 + 7, 0, 0, 0, 1, 0);
  SetParams(in, kInTerminator, kInTerminator, -1, -1, -1, -1, -1);

  SetParam(rtn, kRtnAuxMasterOut, 0, 0, 8, 0);
  SetParams(rtn, 1, 2, 0, 0, 0, 2, 0);
  SetParam(rtn, kRtnAuxMasterPan, 160, 0, 320, 1);
  SetParam(rtn, kRtnAuxMasterLabel, 0, 0, 0, 0);
  SetParam(rtn, kRtnAuxMasterFader, 320, 0, 400, 1);
  SetParams(rtn, 6, 7, 0, 0, 0, 0, 0);
  SetParam(rtn, kRtnReturnInput, 0, 0, 8, 0);
  SetParam(rtn, kRtnAttenuator, 320, 0, 320, 1);
  SetParams(rtn, kRtnPhase, kRtnSwapLR, 0, 0, 0, 1, 0);
  SetParam(rtn, kRtnMonoMode, 0, 0, 6, 0);
  SetParams(rtn, kRtnFxPreSw, kRtnFxPostSw, 0, 0, 0, 2, 0);
  SetParams(rtn, kRtnOutAssign1, kRtnOutAssign1 + 23, 0, 0, 0, 1, 0);
  SetParam(rtn, kRtnXYPan, xyCentre, 0, xyMax, 1);
  SetParams(rtn, kRtnXYSub, kRtnXYCenter, 0, 0, 0, 400, 1);
  SetParams(rtn, kRtnXYPanIn, kRtnMute, 0, 0, 0, 1, 0);
  SetParam(rtn, kRtnPan, 160, 0, 320, 1);
  SetParam(rtn, kRtnLabel, 0, 0, 0, 0);
  SetParam(rtn, kRtnFader, 320, 0, 400, 1);
  SetParams(rtn, 48, 49, 0, 0, 0, 0, 0);
  SetParams(rtn, kRtnXYNode1, kRtnXYNode1 + 7, 0, 0, 0, 1, 0);
  SetParams(rtn, kRtnTerminator, kRtnTerminator, -1, -1, -1, -1, -1);

  SetParam(out, kOutMonoMode, 0, 0, 6, 0);
  SetParams(out, kOutFxPreSw, kOutFxFResSw, 0, 0, 0, 2, 0);
  SetParams(out, kOutDeviceAssign1, kOutDeviceAssign1 + 23, 0, 0, 0, 1, 0);
  MixerParamRange.defaults[out][kOutDeviceAssign1] = 1;
  SetParams(out, kOutXYDest1, kOutXYDest1 + 5, 0, 0, 0, 1, 0);
  SetParam(out, kOutPan, 160, 0, 320, 1);
  SetParam(out, kOutLabel, 0, 0, 0, 0);
  SetParam(out, kOutFader, 320, 0, 400, 1);
  SetParams(out, 37, 38, 0, 0, 0, 0, 0);
  SetParams(out, kOutSolo, kOutMute, 0, 0, 0, 1, 0);
  SetParams(out, kOutTerminator, kOutTerminator, -1, -1, -1, -1, -1);
}

// "-inf" for 0, else (v - 320) / 4 dB: sign, two digits, point, two decimals.
void FillLevelNames() {
  std::snprintf(MixerLevelNames[0], kMixerValueNameBytes, "-inf");
  for (int v = 1; v < kMixerLevelIndexCount; v++) {
    int hundredths = (v - 320) * 25;
    char sign = hundredths < 0 ? '-' : hundredths > 0 ? '+' : ' ';
    int a = std::abs(hundredths);
    std::snprintf(MixerLevelNames[v], kMixerValueNameBytes, "%c%02d.%02d", sign, a / 100, a % 100);
  }
}

void ResetAutomationCursors() {
  std::memset(&EngineAutomationCursor, 0xFF, sizeof EngineAutomationCursor);
  std::memset(&DisplayAutomationCursor, 0xFF, sizeof DisplayAutomationCursor);
  std::memset(&RtnSwitchAutomationCursor, 0xFF, sizeof RtnSwitchAutomationCursor);
}

// The tables are data: they hold from the first instruction on.
const bool kTablesLoaded = (LoadRangeTables(), FillLevelNames(), ResetAutomationCursors(),
                            std::memset(MixerParams.automated, 0xFF, sizeof MixerParams.automated), true);

}  // namespace

// ---------------------------------------------------------------------------
// The parameter model

void InitMixer() {
  LoadRangeTables();
  std::memset(&MixerParams, 0, sizeof MixerParams);
  std::memset(MixerParams.automated, 0xFF, sizeof MixerParams.automated);
  std::memset(&MixerSolo, 0, sizeof MixerSolo);
  MixerSolo.followedStrip = -1;
  for (int c = 0; c < kMixerChannelCount; c++) {
    int t = MixerChannelTypeOf[c];
    for (int p = 0; p <= MixerParamTerminator(t); p++) MixerParams.trim[c][p] = MixerParamRange.reset[t][p];
  }
  ResetAllMixerChannels();
  std::memcpy(MixerParams.live, MixerParams.staticMix, sizeof MixerParams.live);
  std::memcpy(MixerParams.shown, MixerParams.staticMix, sizeof MixerParams.shown);
  std::memcpy(MixerParams.engineCopy, MixerParams.staticMix, sizeof MixerParams.engineCopy);
  CreateFullMixerWindow();
  CreateZoomMixerWindow();
  CreateExplodedMixerWindow();
  CreateWideMixerWindow();
}

void ResetAllMixerChannels() {
  for (int c = 0; c < kMixerChannelCount; c++) {
    int t = MixerChannelTypeOf[c];
    for (int p = 0; p <= MixerParamTerminator(t); p++) MixerParams.staticMix[c][p] = MixerParamRange.defaults[t][p];
    std::memset(MixerParams.residue[c], 0, sizeof MixerParams.residue[c]);
  }
  ClearAllMixerLabels(0);
  UpdateReservedOutputFlags();
}

void ClearUnsetMixerValues() {
  for (int c = 0; c < kMixerChannelCount; c++)
    for (int p = 0; p < kMixerParamCount; p++)
      if (MixerParams.staticMix[c][p] == -1) MixerParams.staticMix[c][p] = 0;
}

void UpdateReservedOutputFlags() {
  for (int n = 0; n < 8; n++)
    ReservedOutputFlags[n] = MixerParams.staticMix[kMixerFirstOutputChannel + n][kOutDeviceAssign1 + n] == 1;
}

void ClearAllMixerLabels(int confirm) {
  if (!confirm) std::memset(MixerLabels, 0, sizeof MixerLabels);   // the question comes with the mixer
}
void ClearSelectedMixerLabels(int) {}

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
void CopyMixerChannelSettings(int, SamplePosition, int, int, int) {}
void RecomputeMixerSolos() {}
void ReserveOutputChannel(int) {}
void ResetMixerChannelToDefaults(int) {}
void ResyncMixerWithAutomation(int) {}
void SetMixerOrderToMTTrackOrder() {}
void SnapshotMixerChannelToAutomation(int) {}
void ScrollMixerToChannel(int, int) {}
void StartSoloFollowsHotTrack() {}
void ApplyMixerControlToEngine(int, int, int, int, int, int, int) {}

// ---------------------------------------------------------------------------
// Automation

int AppendAutomationEntry(int, int, SamplePosition, int, int, int, int, int, int) { return 0; }
void ChangeSlopeOfMarkedAutomation() {}
void ChaseAutomationForRender(SamplePosition) { ResetAutomationCursors(); }
void ChaseAutomationToPosition(SamplePosition) { ResetAutomationCursors(); }
void ChaseTrackAutomation(int, SamplePosition) {}
void ClearAllAutomation(int) {}
void FadeToNextAutomationEntry(int) {}
void OffsetAutomationType(int, int, int) {}
int PlayAutomationForTrack(int) { return -1; }
int PlayReturnStripSwitchAutomation(int) { return -1; }
void RefreshMixerFromAutomation(SamplePosition, int) {}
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
void SetMeterPeakHold(int) {}
void SetMeterResponse(int) {}
void SetChanFaderTaper(int, int) {}
void ShowPreFxRoutingMenu() {}
void ShowDynRoutingMenu() {}
void ToggleLinkMixerVOffsetToFKeys() {}
void ToggleMixerMeterActive(int) {}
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
