// Stand-ins for the editing, mixing and plug-in services the shell calls.
#include "shell/neighbour_services.h"

// Gives the shell window procedures and service functions it can link to, none with behaviour of
// its own. The macro turns a name into a complete window procedure that hands each message
// unchanged to DefWindowProcA, so a window using it gets the standard Windows handling. The
// service functions ignore their arguments and share no state.
#define OSTREVAN_DEFAULT_PROC(name) \
  LRESULT CALLBACK name(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
// Each use expands to a whole function definition, hence no semicolon; the name must match a
// declaration in the header.
OSTREVAN_DEFAULT_PROC(FullMixerWndProc)
OSTREVAN_DEFAULT_PROC(ZoomMixerWndProc)
OSTREVAN_DEFAULT_PROC(ExplodedMixerWndProc)
OSTREVAN_DEFAULT_PROC(WideMixerWndProc)
OSTREVAN_DEFAULT_PROC(MultiTrackWndProc)
OSTREVAN_DEFAULT_PROC(FxChoicesWndProc)
OSTREVAN_DEFAULT_PROC(FxPrePatchesWndProc)
OSTREVAN_DEFAULT_PROC(FxPostPatchesWndProc)
OSTREVAN_DEFAULT_PROC(FxFResPatchesWndProc)
OSTREVAN_DEFAULT_PROC(DirectXPropertyWndProc)
OSTREVAN_DEFAULT_PROC(VstEditorFrameWndProc)
OSTREVAN_DEFAULT_PROC(SoundFileWndProc)
OSTREVAN_DEFAULT_PROC(AutomationGalleryWndProc)
OSTREVAN_DEFAULT_PROC(SmpteEntryPopupWndProc)
OSTREVAN_DEFAULT_PROC(ControlTrackCmdPopupWndProc)
OSTREVAN_DEFAULT_PROC(ControlTrackViewWndProc)
OSTREVAN_DEFAULT_PROC(PopupFaderWndProc)

void InitMixer() {}
// The result is 0 for every code.
LRESULT ExecuteFxFunction(WPARAM, LPARAM) { return 0; }
void OpenControlTrackComPort(int) {}
void CloseControlTrackComPort() {}
void OpenAutomationGalleryFolder(const char*) {}
void OpenMidiControlTemplate(const char*) {}
void PressMtPlayButton() {}
void PressMtPlayMarkedAreaButton() {}
void PressMtLoopMarkedAreaButton() {}
void RedrawMixerControl(int, int) {}
void AdjustMtEntriesAt(uint32_t, uint32_t) {}
void RunRemoteCommand(int, int) {}
void EraseMtCursorLine() {}
void EraseMtMarks(bool) {}
void DrawMtEntriesOfRows(int, int) {}
void DrawMtCursorLine() {}
void ResetMixerChannelOrder() {}
