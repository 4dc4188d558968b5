// Stand-in bodies of the plug-in host's operations that are not built yet,
// with their final signatures (declared in plugin_services.h). Each does the
// least that is safe (nothing happens, 0 or "no data"); the view creators
// make plain hidden windows of each view's registered class.
#include "plugins/plugin_services.h"
#include "plugins/fx_dispatch.h"
#include "shell/fx_group_file.h"
#include "shell/view_windows.h"

int CreateFxChoicesWindow() { return 0; }
int CreateFxPrePatchesWindow() { return 0; }
int CreateFxPostPatchesWindow() { return 0; }
int CreateFxFResPatchesWindow() { return 0; }
void DestroyFxChoicesWindow() {}
void DestroyFxPrePatchesWindow() {}
void DestroyFxPostPatchesWindow() {}
void DestroyFxFResPatchesWindow() {}
void ShowFxChoicesWindow() {}
void ShowFxPrePatchesWindow() {}
void ShowFxPostPatchesWindow() {}
void ShowFxFResPatchesWindow() {}
void DrawFxChoicesTitle(int) {}
void DrawFxPrePatchesTitle(int) {}
void DrawFxPostPatchesTitle(int) {}
void DrawFxFResPatchesTitle(int) {}
void LayoutFxChoicesCaption() {}
void LayoutFxPrePatchesCaption() {}
void LayoutFxPostPatchesCaption() {}
void LayoutFxFResPatchesCaption() {}
void RefreshFxPatchLists(int) {}
void UpdateUsedFxChoicesGroupsMask() {}

LRESULT CALLBACK FxChoicesWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK FxPrePatchesWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK FxPostPatchesWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK FxFResPatchesWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK DirectXPropertyWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

HWND DirectXEditorWindow(int) { return nullptr; }

int CreateFxChoicesView() { return CreatePlainViewWindow(&Views.fxChoices, "KELVARION_FXCHOICES", "FX Choices"); }
int CreateFxPrePatchesView() { return CreatePlainViewWindow(&Views.fxPre, "KELVARION_FXPREPATCHES", "FX Pre Patches"); }
int CreateFxPostPatchesView() { return CreatePlainViewWindow(&Views.fxPost, "KELVARION_FXPSTPATCHES", "FX Post Patches"); }
int CreateFxFResPatchesView() { return CreatePlainViewWindow(&Views.fxFRes, "KELVARION_FXFRESPATCHES", "FX F-Res Patches"); }
