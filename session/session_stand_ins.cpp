// Stand-ins for the calls of session_stand_ins.h until their owners land.
// The view creators make plain hidden windows of each view's registered
// class owned by the main window (2 when one cannot be created); the
// Regions view also gets its list box. Everything else does the least:
// redraws do nothing, file dialogs answer "cancelled", the text entry
// answers OK with its preset text, the
// plug-in and device calls succeed.
#include "session/session_stand_ins.h"
#include <cstdio>
#include <cstring>
#include "shell/shell_state.h"
#include "shell/view_windows.h"

CRITICAL_SECTION EdlLock;
namespace {
struct EdlLockMaker {
  EdlLockMaker() { InitializeCriticalSection(&EdlLock); }
} edlLockMaker;
}  // namespace

char PrefsPeakDataFolder[MAX_PATH];
char PrefsAudioFolder[MAX_PATH];
int PrefsSortRegions = 0;
int PrefsRegionRenameFormat = 0;
int PrefsPeakDataPreload = 0;

SoundFileViewState SoundFileView = {{kMissing, 0, {}, kMissing}, {}, INVALID_HANDLE_VALUE};
char LastSoundFileFolder[MAX_PATH];
char SessionPath[MAX_PATH];
uint32_t SessionSampleRate = 44100;

static int MakeView(HWND* slot, const char* cls, const char* title) {
  if (*slot) return 0;
  *slot = CreateWindowExA(0, cls, title, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_THICKFRAME, 0, 0, 400, 300,
                          Shell.mainWindow, nullptr, Shell.instance ? Shell.instance : GetModuleHandleA(nullptr), nullptr);
  return *slot ? 0 : 2;
}

HWND RegionsListBox = nullptr;

int CreateMultiTrackView() { return MakeView(&Views.multiTrack, "KELVARION_MULTITRACK", "MultiTrack"); }
int CreateRegionsView() {
  if (MakeView(&Views.regions, "KELVARION_REGIONS", "Regions")) return 2;
  if (!RegionsListBox)
    RegionsListBox = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_NOTIFY |
                                     LBS_NOINTEGRALHEIGHT, 0, 40, 400, 260, Views.regions, reinterpret_cast<HMENU>(1011),
                                     GetModuleHandleA(nullptr), nullptr);
  return RegionsListBox ? 0 : 2;
}
int CreateFxChoicesView() { return MakeView(&Views.fxChoices, "KELVARION_FXCHOICES", "FX Choices"); }
int CreateFxPrePatchesView() { return MakeView(&Views.fxPre, "KELVARION_FXPREPATCHES", "FX Pre Patches"); }
int CreateFxPostPatchesView() { return MakeView(&Views.fxPost, "KELVARION_FXPSTPATCHES", "FX Post Patches"); }
int CreateFxFResPatchesView() { return MakeView(&Views.fxFRes, "KELVARION_FXFRESPATCHES", "FX F-Res Patches"); }
int CreateProgressBarWindow() { return MakeView(&Views.progressBar, "KELVARION_PROGRESSBAR", ""); }
int CreateRecordView() { return MakeView(&Views.record, "KELVARION_RECORD", "Record"); }
int CreateRecordRemoteView() { return MakeView(&Views.recordRemote, "KELVARION_RECORDREMOTE", "Record Remote"); }
int CreateSoundFileView() { return MakeView(&Views.soundFile, "KELVARION_SOUNDFILE", "SoundFile"); }
int CreateLibraryViews() { return MakeView(&Views.library[0], "KELVARION_LIBRARY", ""); }
int CreateAutomationGalleryView() { return MakeView(&Views.automationGallery, "KELVARION_AUTOGALLERY", "Automation Gallery"); }
int CreateControlTrackView() { return MakeView(&Views.controlTrack, "KELVARION_CTRLTRACK", "Control Track"); }
int CreateFileView() { return MakeView(&Views.fileView, "KELVARION_FILEVIEW", "File"); }
int CreatePopupFader() { return MakeView(&Views.popupFader, "KELVARION_POPUPFADER", ""); }
void DrawRegionsTitle(int, int) {}
void RefreshLibraryList(int) {}
void ActivateView(HWND view) { if (view) Shell.focusedView = view; }

void ResetMtView() {}
void ClearLocatePoint(int) {}
void RedrawMtEntries(int, int) {}
void ShowMtCursorAndRedraw(int) {}
int AddMtEntry(int, int, SamplePosition, int, int, int, int, int, int, int, int, int, int) { return 0; }
void DeleteMtEntriesOfRegion(int, int) {}
int IsRegionUsedByMtEntries(int) { return 0; }
int FindMtRowOfTrack(int track) { return track; }
int HotTrackRow = 0;
SamplePosition MtCursor = 0;
void DrawSoundFileTitle(int) {}
void ResetSoundFileZoom() {}
void RedrawSoundFileWaveform(int) {}
void RefreshSampleInfo() {}
void ZoomSoundFileToFit() {}
int CheckRegionGrowthConflicts(int, uint32_t) { return 0; }
void ResizeMtEntriesOfRegion(int, uint32_t, int) {}
int IsRegionUsedOnCurrentLayer(int) { return 0; }
void ShowSoundFileCursor(uint32_t position) { SoundFileView.cursor[0] = position; }
MtEdgeAdjustState MtEdgeAdjust = {-1, -1, 0, 0, 0, nullptr, nullptr};
volatile int RamPreloadAbort = 0;
void CenterMtViewOnCursor() {}
void ShowCurrentTime(SamplePosition, uint32_t, int, int, int) {}
void RefreshMixerFromAutomation(SamplePosition, int) {}
void SelectControlTrackEntriesAtPosition(SamplePosition, int) {}
void ShowMtTrack(int, int) {}
void ScrollMixerToChannel(int, int) {}

int PollForCancel() {
  MSG m;
  if (PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) return m.wParam == VK_ESCAPE;
  return 0;
}
int IsKeyDown(int vk) { return (GetAsyncKeyState(vk) & 0x8000) ? 1 : 0; }
void FlushKeyboardMessages() {
  MSG m;
  while (PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {}
}
void FlushMouseMessages() {
  MSG m;
  while (PeekMessageA(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {}
}
char ProgressText[128];
void ShowProgressBar(uint32_t, uint32_t) {}
void UpdateProgressBar(uint32_t) {}
void HideProgressBar() {}
char PopupEditText[260];
// Text entry answers OK with the text the caller put in.
int PromptTextEntry(const RECT*, HWND, int, int) { return 0; }
int OpenFileDialog(HWND, const char*, const char*, int, const char*, const char*, char*) { return 0; }
int SaveFileDialog(HWND, const char*, const char*, int, const char*, char*) { return 0; }
int BrowseForFolder(HWND, const char*, const char*, const char*, char*) { return 0; }
void LoadCustomCtrlFile() {}

char UndoStepName[96];
int SaveEdlUndoState(int, int) { return 0; }
int OpenSessionFile(const char*, int) { return 1; }

void FreeRegionRam(int) {}
void CheckWaveDeviceNames() {}
void CloseAllWaveDevices() {}
int IsWaveSlotAssigned(int, int) { return 0; }
int StartAsioDriver() { return 0; }
void StopAsioDriver() {}

// Integer rate scaling, rounded half up (64-bit products).
uint32_t ScaleRounded(uint32_t a, uint32_t b, uint32_t c) {
  if (b == 0 || b == c) return a;
  uint64_t p = static_cast<uint64_t>(a) * c;
  return static_cast<uint32_t>(p / b + (p % b >= b / 2 ? 1 : 0));
}
uint32_t ScaleRoundedInverse(uint32_t a, uint32_t b, uint32_t c) {
  if (c == 0 || b == c) return a;
  uint64_t p = static_cast<uint64_t>(a) * b;
  return static_cast<uint32_t>(p / c + (p % c >= c / 2 ? 1 : 0));
}

int LoadFxPlugIns() { return 0; }
void UnloadFxPlugIns() {}
