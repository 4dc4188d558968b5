// Stand-in bodies of the mixer, automation and control-surface operations
// that are not built yet, with their final signatures (declared in
// mixer_services.h). They do the least that is safe; those the model and the
// engine rely on do the plain part of their job. Nothing here shows a window
// or a question.
#include "mixer/mixer_services.h"
#include <cstring>
#include "shell/main_menu.h"
#include "shell/preferences.h"
#include "shell/view_windows.h"


// ---------------------------------------------------------------------------
// Strip order and channel operations


void ClearMixerStripSelection() {}
void ScrollMixerToChannel(int, int) {}

// ---------------------------------------------------------------------------
// Automation

void RemapPlugInAutomationSlots() {}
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
void RedrawMixerControl(int, int) {}
void RedrawSoloIndicator(int) {}
void SelectExplodedMixerChannel(int) {}
void ShowExplodedMixerAtCursor() {}
void SetFullMixerStripAlignment(int) {}

LRESULT CALLBACK FullMixerWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK ZoomMixerWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK ExplodedMixerWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK WideMixerWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK AutomationGalleryWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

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


void PaintFullMixerControl(int, int) {}
void PaintZoomMixerControl(int, int) {}
void PaintExplodedMixerControl(int, int) {}
void PaintWideMixerControl(int, int) {}
void RedrawMixerLabelAreas() {}

// ---------------------------------------------------------------------------
// Solo bus, colours and meters of the menu

bool ControllerOutHasTimeFeature(int) { return false; }
bool ViewIsLocked(int) { return false; }

// The Automation Gallery: a plain hidden window of its class.
int CreateAutomationGalleryView() {
  return CreatePlainViewWindow(&Views.automationGallery, "KELVARION_AUTOGALLERY", "Automation Gallery");
}
