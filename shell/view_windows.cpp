// The view-window table (see view_windows.h).
#include "shell/view_windows.h"
#include "shell/shell_state.h"

ViewWindowSet Views;

HWND ViewWindowByNumber(int n) {
  switch (n) {
    case kViewMain: return Shell.mainWindow;
    case kViewFullMixer: return Views.fullMixer;
    case kViewZoomMixer: return Views.zoomMixer;
    case kViewExplodedMixer: return Views.explodedMixer;
    case kViewMultiTrack: return Views.multiTrack;
    case kViewRegions: return Views.regions;
    case kViewFxChoices: return Views.fxChoices;
    case kViewFxPre: return Views.fxPre;
    case kViewFxPost: return Views.fxPost;
    case kViewFxFRes: return Views.fxFRes;
    case kViewRecord: return Views.record;
    case kViewWideMixer: return Views.wideMixer;
    case kViewSoundFile: return Views.soundFile;
    case kViewAutomationGallery: return Views.automationGallery;
    case kViewControlTrack: return Views.controlTrack;
    case kViewRecordRemote: return Views.recordRemote;
    case kViewNone: return Views.view16;
    case kViewLibrary: return Views.library[0];
    default: return nullptr;
  }
}

int CreatePlainViewWindow(HWND* slot, const char* windowClass, const char* title) {
  if (*slot) return 0;
  *slot = CreateWindowExA(0, windowClass, title, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_THICKFRAME, 0, 0,
                          400, 300, Shell.mainWindow, nullptr,
                          Shell.instance ? Shell.instance : GetModuleHandleA(nullptr), nullptr);
  return *slot ? 0 : 2;
}
