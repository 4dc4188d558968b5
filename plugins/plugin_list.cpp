// Loading and unloading the plug-in system: the FxHostBlock, the native list
// file "Native_PlugIns\KelvarionFx_Native.ini" and the native DLLs it names,
// in list-file order. User-interface thread, while no run is active.
#include <cstring>
#include "plugins/fx_dispatch.h"
#include "plugins/dx_host.h"
#include "plugins/fx_patches.h"
#include "plugins/fx_windows.h"
#include "plugins/vst_host.h"
#include "shell/fx_group_file.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "session/session_format.h"
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "mixer/mixer_services.h"

namespace {
constexpr uint32_t kListFileBytes = 65536;
constexpr int kListFileLines = 500;
constexpr int kListLineChars = 128;

// Step 2 of loading: every word the host owns, from the present state.
void FillHostBlock(FxHostBlock* b) {
  std::memset(b, 0, sizeof *b);
  b->requestWindow = FxHandleWord(Shell.mainAlt);
  b->boldFont = FxHandleWord(Shell.boldFont);
  b->constant31 = 31;
  b->firstRtnChannel = kFirstRtnTrack;
  b->firstOutputChannel = kFirstOutputTrack;
  b->channelCount = 38;
  b->videoTrackEnd = 38;
  b->controlTrackEnd = 39;
  b->hotTrackFullScale = 0x800000;
  b->ratioUnity[0] = b->ratioUnity[1] = 100000000;
  b->blockChannels = 2;
  b->bytesPerSample = 4;
  b->largestBlockBytes = kFxLargestBlockBytes;
  b->sfAmplitudePerPixel = 1;
  b->mtAmplitudePerPixel = 1;
  b->automationWrite = AutomationWriteEnabled != 0;
  b->desktopWidth = Shell.screen.width;
  b->desktopHeight = Shell.screen.height;
}

// Path of a file in the Native_PlugIns folder.
void NativePath(char* out, const char* name) {
  lstrcpynA(out, Shell.programFolder, MAX_PATH);
  size_t n = std::strlen(out);
  lstrcpynA(out + n, "Native_PlugIns\\", MAX_PATH - (int)n);
  n = std::strlen(out);
  lstrcpynA(out + n, name, MAX_PATH - (int)n);
}

void LoadNativePlugIn(const char* line) {
  char path[MAX_PATH];
  NativePath(path, line);
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return;
  if (FxPlugInList.count >= kFxMaxPlugIns) return;
  HMODULE m = LoadLibraryA(path);
  if (!m) return;
  const int k = FxPlugInList.count;
  auto init = reinterpret_cast<FxInitProc>(reinterpret_cast<void*>(GetProcAddress(m, "FxInit")));
  if (!init) {
    FreeLibrary(m);   // not a plug-in: nothing keeps it
    return;
  }
  FxPlugInList.module[k] = m;
  FxPlugInList.fxInit[k] = init;
  FxPlugInList.fxMainHandler[k] = reinterpret_cast<FxMainHandlerProc>(reinterpret_cast<void*>(GetProcAddress(m, "FxMainHandler")));
  FxPlugInList.fxProcessBuffer[k] = reinterpret_cast<FxProcessBufferProc>(reinterpret_cast<void*>(GetProcAddress(m, "FxProcessBuffer")));
  FxPlugInList.fxChangePosition[k] = reinterpret_cast<FxChangePositionProc>(reinterpret_cast<void*>(GetProcAddress(m, "FxChangePosition")));
  FxHost->plugInNumber = k;
  init(FxHost);
  lstrcpynA(FxPlugInList.dllName[k], line, kFxNameBytes);
  char name[sizeof FxHost->plugInName + 1] = {};
  std::memcpy(name, FxHost->plugInName, sizeof FxHost->plugInName);
  lstrcpynA(FxPlugInList.name[k], name, kFxNameBytes);
  FxPlugInList.kind[k] = kFxNative;
  FxPlugInList.groupMask[k] = 0;
  FxPlugInList.count = k + 1;
}

// Steps 4 and 5: 0, or 3 when the file is there but cannot be read.
int ReadNativeListFile(uint8_t* buffer) {
  char path[MAX_PATH];
  NativePath(path, "KelvarionFx_Native.ini");
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 0;
  std::memset(buffer, 0, kListFileBytes + 1);
  DWORD got = 0;
  BOOL ok = ReadFile(f, buffer, kListFileBytes, &got, nullptr);
  CloseHandle(f);
  if (!ok) return 3;
  uint32_t at = 0;
  for (int line = 0; line < kListFileLines && at < got; line++) {
    uint32_t end = at;
    while (end < got && buffer[end] != '\r' && buffer[end] != 0) end++;
    if (end >= got || buffer[end] == 0) return 0;   // a last line without CR, or the text's end
    // A line of 128 characters or more names no DLL (a long comment, say):
    // it is passed over, and the lines after it still count.
    const bool tooLong = end - at >= (uint32_t)kListLineChars;
    buffer[end] = 0;
    const char* text = reinterpret_cast<const char*>(buffer + at);
    if (!tooLong && text[0] != ';' && text[0] != 0) LoadNativePlugIn(text);
    at = end + 2;
  }
  return 0;
}

uint8_t* ListBuffer() {
  static uint8_t* own = nullptr;
  if (Shell.largeWorkBuffers[0]) return static_cast<uint8_t*>(Shell.largeWorkBuffers[0]);
  if (!own) own = static_cast<uint8_t*>(VirtualAlloc(nullptr, kListFileBytes + 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  return own;
}

// The block and the exchange area, allocated together below 4 GB.
struct FxLowRecords {
  FxHostBlock block;
  FxExchangeArea exchange;
};
FxLowRecords* Allocated = nullptr;
}  // namespace

int LoadFxPlugIns() {
  LockWaitUiThread = GetCurrentThreadId();
  // Step 1: the block lives in low memory, so that its address fits the
  // interface's 32-bit words on 64-bit Windows too.
  auto* low = static_cast<FxLowRecords*>(FxAllocateLow(sizeof(FxLowRecords)));
  if (!low) return 5;
  Allocated = low;
  FillHostBlock(&low->block);
  FxHost = &low->block;
  FxExchange = &low->exchange;
  RefreshFxHostBlock(1);
  RefreshFxHostBlock(2);
  RefreshFxHostBlock(4);
  FxHost->processingMode = 0;
  // Step 3.
  FxPlugInList.count = 0;
  for (int i = 0; i < kFxMaxPlugIns; i++) {
    FxPlugInList.kind[i] = 0;
    FxPlugInList.name[i][0] = FxPlugInList.dllName[i][0] = 0;
    FxPlugInList.module[i] = nullptr;
    FxPlugInList.fxInit[i] = nullptr;
    FxPlugInList.fxMainHandler[i] = nullptr;
    FxPlugInList.fxProcessBuffer[i] = nullptr;
    FxPlugInList.fxChangePosition[i] = nullptr;
    FxPlugInList.groupMask[i] = 0;
    MissingFxPlugInNames[i][0] = 0;
  }
  lstrcpynA(FxPlugInList.groupNames[0], kFxAllPlugInsGroupName, kFxGroupNameBytes);
  ResetFxActiveList();
  // Steps 4-5.
  uint8_t* buffer = ListBuffer();
  if (!buffer) return 5;
  if (int r = ReadNativeListFile(buffer)) return r;
  // Step 6: the DirectX host and then the VST host append their entries.
  InitDirectXHost();
  InitVstHost();
  // Step 7.
  EmptyAllFxPatchSlots();
  // Steps 8-10.
  LoadFxChoicesGroupFile();
  FillFxChoicesList();
  LoadMidiModule();
  return 0;
}

void UnloadFxPlugIns() {
  if (!Allocated) return;
  ShutDownVstHost();
  ShutDownDirectXHost();
  for (int i = 0; i < FxPlugInList.count && i < kFxMaxPlugIns; i++) {
    UnloadFxPlugIn(i);
    ReleaseFxPlugInLibrary(i);
  }
  FxPlugInList.count = 0;
  FillFxChoicesList();   // no row names an unloaded plug-in
  UnloadMidiModule();
  static FxLowRecords empty;
  std::memset(&empty, 0, sizeof empty);
  FxHost = &empty.block;
  FxExchange = &empty.exchange;
  FxFreeLow(Allocated);
  Allocated = nullptr;
}
