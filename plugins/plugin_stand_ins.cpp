// Stand-in bodies of the plug-in host's operations, and the definitions of
// its shared records. The records are final; each function does the least
// that is safe (nothing happens, 0 or "no data") until the host lands.
#include "plugins/plugin_services.h"
#include <cstring>
#include "shell/fx_group_file.h"

static FxHostBlock EmptyHostBlock;
FxHostBlock* FxHost = &EmptyHostBlock;
FxPlugInListRecord FxPlugInList;
char MissingFxPlugInNames[kFxMaxPlugIns][kFxNameBytes];
int32_t FxPlugInRemap[kFxMaxPlugIns];
FxPatchSlotArrays FxPrePatchSlots;
FxPatchSlotArrays FxPostPatchSlots;
FxFResSlotArrays FxFResPatchSlots;
FxPatchRunFlagsRecord FxPatchRunFlags;
int32_t BufferLengthPlugIn = -1;
int32_t FxDisplayOffset = 0;
MultiOutRouteRecord MultiOutRoute;
int32_t MultiOutIdle[kMultiOutChannels];

namespace {
// Empty patches (-1 in every slot) and the identity remap, as after
// ClearAllFxPatches.
void ResetPatchRecords() {
  std::memset(FxPrePatchSlots.plugIn, 0xFF, sizeof FxPrePatchSlots.plugIn);
  std::memset(FxPrePatchSlots.instance, 0xFF, sizeof FxPrePatchSlots.instance);
  std::memset(FxPrePatchSlots.sideChainSource, 0xFF, sizeof FxPrePatchSlots.sideChainSource);
  std::memset(FxPostPatchSlots.plugIn, 0xFF, sizeof FxPostPatchSlots.plugIn);
  std::memset(FxPostPatchSlots.instance, 0xFF, sizeof FxPostPatchSlots.instance);
  std::memset(FxPostPatchSlots.sideChainSource, 0xFF, sizeof FxPostPatchSlots.sideChainSource);
  std::memset(FxFResPatchSlots.plugIn, 0xFF, sizeof FxFResPatchSlots.plugIn);
  std::memset(FxFResPatchSlots.instance, 0xFF, sizeof FxFResPatchSlots.instance);
  for (int i = 0; i < kFxMaxPlugIns; i++) FxPlugInRemap[i] = i;
}
const bool kPatchRecordsReset = (ResetPatchRecords(), true);
}  // namespace

// The list stays empty until the host lands; what it does already is the
// last step of a load: the FX Choices groups, their names and the group shown.
int LoadFxPlugIns() {
  LoadFxChoicesGroupFile();
  return 0;
}
void UnloadFxPlugIns() {}

void StartFxProcessing(int, SamplePosition, SamplePosition) {}
void StartFxProcessingForSlot(FxPlugInNumber, int, int, int, int) {}
void StopFxProcessing() {}
void ProcessFxBuffer(FxPlugInNumber, int, void*) {}
int ReadFxPlugInData(FxPlugInNumber, const void*, int, int) { return 0; }
int WriteFxPlugInData(FxPlugInNumber, void*, int, const char*) { return 0; }
void ExecuteFxFunction(WPARAM, LPARAM) {}

void AddFxPlugInReference(FxPlugInNumber) {}
void ClearAllFxPatches() { ResetPatchRecords(); }
void FlagBufferLengthPlugIn(FxPlugInNumber, int) {}
int ClearBufferLengthPlugInFlag() {
  int was = BufferLengthPlugIn;
  BufferLengthPlugIn = -1;
  return was;
}
void ShowBufferLengthPlugInPopup() {}
void NotifyFxHotTrackChanged(int) {}
void NotifyFxBitResolutionChanged(int) {}
void NotifyFxSampleRateChanged(int) {}
void NotifyFxPositionChange(SamplePosition) {}
void UpdateFxPositionFields(SamplePosition) {}
void NotifyFxSyncSettingsChanged() {}
void NotifyFxTempoChanged(int) {}
void NotifyFxTempoMapChanged() {}
void NotifyFxHostWindowsDisabled() {}
void NotifyFxHostWindowsEnabled() {}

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
LRESULT CALLBACK VstEditorFrameWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

void ExtendEndByMidiModuleData(SamplePosition*) {}
void GetMidiModuleFilePath(char* buffer) {
  if (buffer) buffer[0] = 0;
}
void HideMidiModuleWindows() {}
int LoadMidiModuleData(const void*, int, const char*) { return 0; }
int SaveMidiModuleData(void*, const char*) { return 0; }
void ResetMidiModuleSession() {}
void NotifyMidiModuleFKey(int, int, int, int) {}
void NotifyMidiModuleRecordStart(SamplePosition) {}
void NotifyMidiModuleRecordStop(SamplePosition) {}
void NotifyMidiModuleZeroLocate(SamplePosition) {}
void OpenMidiModuleWindow() {}
