// Stand-in bodies of the mixer, automation and control-surface operations
// that are not built yet, with their final signatures (declared in
// mixer_services.h). They do the least that is safe; those the model and the
// engine rely on do the plain part of their job. Nothing here shows a window
// or a question.
#include "mixer/mixer_services.h"
#include "mixer/full_mixer_view.h"
#include "mixer/strip_zone_tables.h"
#include <cstring>
#include "shell/main_menu.h"
#include "shell/preferences.h"
#include "shell/view_windows.h"


// ---------------------------------------------------------------------------
// Strip order and channel operations


void ConvertLegacyEqValues(int) {}

// ---------------------------------------------------------------------------
// Automation

void OpenAutomationGalleryFolder(const char*) {}

// ---------------------------------------------------------------------------
// Views

int CreateZoomMixerWindow() { return 0; }
int CreateExplodedMixerWindow() { return 0; }
int CreateWideMixerWindow() { return 0; }
void DestroyZoomMixerWindow() {}
void DestroyExplodedMixerWindow() {}
void DestroyWideMixerWindow() {}
int CreateAutomationGalleryWindow() { return 0; }
void DestroyAutomationGalleryWindow() {}
void DestroyPopupFader() {}
void DrawZoomMixerTitle(int) {}
void DrawExplodedMixerTitle(int) {}
void DrawWideMixerTitle(int) {}
void DrawAutomationGalleryTitle(int) {}
void LayoutZoomMixer(const RECT*) {}
void LayoutExplodedMixer(const RECT*) {}
void LayoutWideMixer(const RECT*) {}
void LayoutAutomationGalleryTitle() {}
void BuildExplodedMixerStrip() {}
void DrawZoomMixerCurrentChannelMarker(int) {}
void EraseZoomMixerCurrentChannelMarker() {}
void EndZoomMixerScroll() {}
void EndExplodedMixerScroll() {}
void DetectZoomMixerHorizontalDrag() {}
void TrackZoomMixerVerticalScroll() {}
void TrackExplodedMixerVerticalScroll() {}
void PumpMixerDrag() {}
void SelectExplodedMixerChannel(int) {}
void ScrollMixersToParameter(int, int, int) {}
void RedrawZoomMixerStripImage() {}
// Until the Exploded mixer keeps its own opening height: the window's own.
int ExplodedMixerHeight() {
  RECT r = {};
  return Views.explodedMixer && GetWindowRect(Views.explodedMixer, &r) ? r.bottom - r.top : 0;
}
void SetExplodedMixerHeight(int) {}
void LatchExplodedMixerToMultiTrack() {}
void ShowExplodedMixerAtCursor() {}
void BeginKnobDrag() {}
void StepControlValue() {}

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


void InvertStripHighlight(int) {}
void DrawSelectionHighlights(HWND) {}

// Strip zone handlers: until they are built, a zone other than the Full
// mixer's section bands gives the click back to the view.
void RunMixerZoneHandler(MixerZoneContext& zone) {
  if (zone.record.handler == kZoneZoomToFullMixerSection) ZoomToFullMixerSection(zone);
  else ZoneNotHandled = 1;
}
bool MixerZoneDragBusy() { return false; }
void EndMixerZoneDrag(int) {}
bool RightPressDuringMixerDrag(int) { return false; }

// ---------------------------------------------------------------------------
// Solo bus, colours and meters of the menu

bool ControllerOutHasTimeFeature(int) { return false; }

// The Automation Gallery and the popup fader: plain hidden windows of their classes.
int CreateAutomationGalleryView() {
  return CreatePlainViewWindow(&Views.automationGallery, "KELVARION_AUTOGALLERY", "Automation Gallery");
}
int CreatePopupFader() { return CreatePlainViewWindow(&Views.popupFader, "KELVARION_POPUPFADER", ""); }
