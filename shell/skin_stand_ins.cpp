// Stand-ins for the calls listed in skin_stand_ins.h, until their Parts land.
#include "shell/skin_stand_ins.h"
#include <cstring>

namespace {
char StandInShadesPath[MAX_PATH] = "";
bool StandInLiveInput = false;
int StandInMtOffset = 0;
}  // namespace

const char* PreferencesShadesPath() { return StandInShadesPath; }
void SetPreferencesShadesPath(const char* path) {
  std::strncpy(StandInShadesPath, path ? path : "", sizeof StandInShadesPath - 1);
}

int WaitPumpingMessages(int milliseconds, int stopMessage) {
  DWORD end = GetTickCount() + DWORD(milliseconds);
  MSG msg;
  while (int(end - GetTickCount()) > 0) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (stopMessage >= 0 && msg.message == UINT(stopMessage)) return 1;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(1);
  }
  return 0;
}
void PlacePopupByOption(int* x, int* y, int width, int height) {
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  if (*x == -1) *x = (sw - width) / 2;
  if (*y == -1) *y = (sh - height) / 2;
}
void ClampRectToMonitorHalf(RECT*, int*, int*, int, int) {}

char DialogTitleText[260];
char DialogOpenFileName[260];
int OpenFileDialog(const char*, const char*, const char*, int, const char*, bool, HWND, bool) { return 0; }

BOOL LockedBitBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
  return BitBlt(dest, x, y, width, height, src, sx, sy, rop);
}
void BeginCaptionDrag(HWND window) {
  ReleaseCapture();
  SendMessageA(window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}
CRITICAL_SECTION* DrawLockOfDc(HDC) { return nullptr; }

bool LiveInputModeRunning() { return StandInLiveInput; }
int PendingBufferLengthPlugIn() { return -1; }
void ShowBufferLengthPlugInPopup() {}
bool ViewIsLocked(int) { return false; }
void MinimiseMainWindowByProgram() {}

int GetMtVerticalOffset() { return StandInMtOffset; }
void SetMtVerticalOffset(int offset) { StandInMtOffset = offset; }
void EraseMtMarks(bool) {}
void DrawMtMarks(bool) {}
void LayoutFullMixer(const RECT*) {}
void BuildFullMixerStrips() {}
void LayoutZoomMixer(const RECT*) {}
void LayoutExplodedMixer(const RECT*) {}
void BuildExplodedMixerStrip() {}
void LayoutWideMixer() {}
void LayoutMultiTrackView() {}
void DrawAllMtRows(int, int) {}
void LayoutSoundFileWindow(const RECT*) {}
void RedrawSoundFileWaveform() {}
void LayoutRegionsView() {}
void LayoutFxChoicesCaption() {}
void LayoutFxPrePatchesCaption() {}
void LayoutFxPostPatchesCaption() {}
void LayoutFxFResPatchesCaption() {}
void LayoutAutomationGalleryTitle() {}
void LayoutControlTrackTitleZones() {}
void LayoutLibraryView(int) {}
void InvalidatePlugInEditorFrames() {}
