// Dispatch of host requests to the plug-ins by kind: a native plug-in's
// FxMainHandler, the DirectX host (dx_host.h) for entries of kFxDirectX, or
// the VST host (vst_host.h) for entries of kFxVst; both hosts read the same
// block words.
#include "plugins/fx_dispatch.h"
#include "plugins/dx_host.h"
#include "plugins/vst_host.h"
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "shell/shell_state.h"
#include "session/session_format.h"

// Routes each request to the code that serves the plug-in's kind, so callers need only a plug-in
// number and an instance. Most requests go through CallHandler, which fills the shared argument
// words and makes the call in one hold of this lock; creation and saved data have their own paths
// because they return answers or pass memory. Native plug-ins read addresses from 32-bit words, so
// the allocation and address helpers here keep such memory below 4 GB or report that it cannot be
// addressed. Audio and position calls bypass this lock.
CRITICAL_SECTION FxDispatchLock;
namespace {
// Runs during static initialisation, and the comma expression makes the lock before ranking it.
// The order against other source files' initialisers is not fixed, so none of those may dispatch a
// request.
const bool kDispatchLockMade =
    (InitializeCriticalSection(&FxDispatchLock), RankLock(&FxDispatchLock, kRankFxDispatchLock, "FxDispatchLock"), true);

// Checks the range only, which also turns away the -1 of an empty patch slot; it does not say that
// the entry holds a plug-in.
bool Present(FxPlugInNumber p) { return p >= 0 && p < kFxMaxPlugIns; }

// 1 while an undo state is being restored, as codes 9 and 10 tell it.
int32_t UndoRestoreFlag() { return SessionLoadFlags.undoRestore != 0; }

bool DirectX(FxPlugInNumber p) { return Present(p) && FxPlugInList.kind[p] == kFxDirectX; }

// Fill-and-call under the dispatch lock; fill writes the words. A DirectX
// entry's host reads the same words.
template <typename Fill> void CallHandler(FxPlugInNumber p, int code, Fill fill) {
  // Unusable numbers and kinds are dropped before the lock is taken. For a native entry without a
  // handler the words are still filled, but nothing is called.
  if (!Present(p)) return;
  const int32_t kind = FxPlugInList.kind[p];
  if (kind != kFxNative && kind != kFxDirectX && kind != kFxVst) return;
  EnterFxHostLock(&FxDispatchLock);
  fill();
  if (kind == kFxDirectX) DirectXMainHandler(p, code);
  else if (kind == kFxVst) CallVstHost(p, code);
  else if (FxMainHandlerProc h = FxPlugInList.fxMainHandler[p]) h(code);
  LeaveLock(FxDispatchLock);
}
}  // namespace

namespace {
constexpr uint64_t kBlockAddressLimit = 0x100000000ull;
// The end is exclusive, so memory may finish exactly at the limit: 0x10000 bytes at 0xFFFF0000
// fit, one byte more does not. The sum is made in 64 bits so that it cannot wrap in a 32-bit
// build.
bool FitsBlockWord(const void* p, size_t bytes) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) + bytes <= kBlockAddressLimit;
}
// Gives FxExchange a valid target before LoadFxPlugIns switches it to the area allocated in low
// memory.
FxExchangeArea StaticExchange;

// The room a plug-in's saved data may fill: the rest of the session writer's
// work buffer when the data goes there, else one work buffer.
int32_t FxPlugInDataRoom(const void* buffer) {
  // A buffer starting 1000 bytes into the work buffer gets its size less 1000. The upper
  // comparison is strict, so a pointer just past the end is not taken as lying inside.
  const uint8_t* b = static_cast<const uint8_t*>(buffer);
  const uint8_t* work = static_cast<const uint8_t*>(EdlWorkBuffer());
  if (work && b >= work && b < work + kLargeWorkBufferBytes) return (int32_t)(work + kLargeWorkBufferBytes - b);
  return (int32_t)kLargeWorkBufferBytes;
}
}  // namespace

FxExchangeArea* FxExchange = &StaticExchange;

// Returns zeroed, writable memory that a block word can address, or null. The first try leaves the
// choice to Windows, which is enough in a 32-bit process. Free the result with FxFreeLow.
void* FxAllocateLow(size_t bytes) {
  void* p = VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!p || FitsBlockWord(p, bytes)) return p;
  // The high block is of no use to a 32-bit word and is released before the search, or it would
  // leak.
  VirtualFree(p, 0, MEM_RELEASE);
  // 64-bit Windows placed it high: ask for low places, 1 MB apart.
  for (uint64_t a = 0x10000000ull; a + bytes <= kBlockAddressLimit; a += 0x100000ull) {
    // An occupied place makes VirtualAlloc return null, and the loop moves on. The 1 MB step keeps
    // to the 64 KB allocation granularity, so addresses are not rounded down. For 64 KB the last
    // place tried is 0xFFF00000.
    p = VirtualAlloc(reinterpret_cast<void*>(static_cast<uintptr_t>(a)), bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (p) return p;
  }
  return nullptr;
}

// Takes the exact pointer FxAllocateLow returned: MEM_RELEASE needs the base address and a size of
// 0. Null is accepted, so callers need not track whether a low copy was made.
void FxFreeLow(void* p) {
  if (p) VirtualFree(p, 0, MEM_RELEASE);
}

// The answer 0 covers both null and an address too high for the word, so a caller that must tell
// them apart tests the pointer too.
uint32_t FxBlockAddress(const void* p) {
  return p && FitsBlockWord(p, 1) ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)) : 0u;
}
void* FxAddressFromBlock(uint32_t word) { return reinterpret_cast<void*>(static_cast<uintptr_t>(word)); }

// Only a non-zero fres in a session of 16 bits or fewer gives 2. At 24 bits, or with fres 0, the
// width is 4.
int FxInstanceWidth(int fres) { return fres && Working.sessionBits <= 16 ? 2 : 4; }

// Returns the instance number that the plug-in or its host leaves in newInstance, or -1 for a
// number or kind that cannot be served.
int CreateFxInstance(FxPlugInNumber p, int channel, int fres) {
  if (Present(p) && FxPlugInList.kind[p] == kFxVst) {
    int instance = -1;
    // The -1 is written first, so a host that creates nothing is seen to have made no instance.
    CallHandler(p, kFxCreateInstance, [&] { FxArg(kFxArgCreateWidth) = FxInstanceWidth(fres); FxArg(kFxArgChannel) = channel; FxHost->newInstance = -1; });
    instance = FxHost->newInstance;
    return instance;
  }
  // Native entries need a handler here, because the call below is made without a further test.
  if (!Present(p) || (FxPlugInList.kind[p] == kFxNative ? !FxPlugInList.fxMainHandler[p] : !DirectX(p))) return -1;
  EnterFxHostLock(&FxDispatchLock);
  FxArg(kFxArgCreateWidth) = FxInstanceWidth(fres);
  FxArg(kFxArgChannel) = channel;
  if (DirectX(p)) {
    FxHost->newInstance = -1;
    DirectXMainHandler(p, kFxCreateInstance);
  } else {
    FxPlugInList.fxMainHandler[p](kFxCreateInstance);
  }
  // Read before the lock is left, since the next creation writes the same word.
  int instance = FxHost->newInstance;
  LeaveLock(FxDispatchLock);
  return instance;
}

void DestroyFxInstance(FxPlugInNumber p, int instance) {
  // The undo flag lets the plug-in tell an instance removed by an undo restore from an ordinary
  // removal.
  CallHandler(p, kFxDestroyInstance, [&] { FxArg(kFxArgInstance) = instance; FxArg(kFxArgUndoRestore) = UndoRestoreFlag(); });
}

void OpenFxEditor(FxPlugInNumber p, int instance, int channel, HWND owner, int fres) {
  CallHandler(p, kFxOpenEditor, [&] {
    FxArg(kFxArgInstance) = instance; FxArg(kFxArgChannel) = channel;
    FxArg(kFxArgOwner) = static_cast<int32_t>(FxHandleWord(owner)); FxArg(kFxArgEditorWidth) = FxInstanceWidth(fres);
  });
}

// Hands saved data to an instance and returns the result word. That word is preset to 1 for VST
// and native plug-ins, and 1 is also the answer for an unusable entry, so silence does not look
// like a successful load.
int ReadFxPlugInData(FxPlugInNumber p, const void* data, int byteCount, int instance) {
  if (DirectX(p)) {
    EnterFxHostLock(&FxDispatchLock);
    const int result = FxArg(kFxArgResult) = LoadDirectXInstanceState(p, instance, byteCount, data);
    LeaveLock(FxDispatchLock);
    return result;
  }
  if (Present(p) && FxPlugInList.kind[p] == kFxVst) {
    // The VST host reads the data in-process: no 32-bit address is handed on.
    EnterFxHostLock(&FxDispatchLock);
    FxArg(kFxArgInstance) = instance; FxArg(kFxArgByteCount) = byteCount; FxArg(kFxArgResult) = 1; FxArg(kFxArgLoadUndoRestore) = UndoRestoreFlag();
    LoadVstInstanceState(p, instance, byteCount, data);
    const int result = FxArg(kFxArgResult);
    LeaveLock(FxDispatchLock);
    return result;
  }
  if (!Present(p) || FxPlugInList.kind[p] != kFxNative) return 1;
  EnterFxHostLock(&FxDispatchLock);
  FxArg(kFxArgInstance) = instance; FxArg(kFxArgByteCount) = byteCount; FxArg(kFxArgResult) = 1; FxArg(kFxArgLoadUndoRestore) = UndoRestoreFlag();
  FxArg(kFxArgAddress) = static_cast<int32_t>(FxBlockAddress(data));
  int result = 1;
  // A null pointer is passed on as address 0, but data lying above 4 GB is not offered at all: its
  // word would also be 0 and the plug-in would take it for no data. That case returns 1.
  if (FxArg(kFxArgAddress) || !data) {
    if (FxMainHandlerProc h = FxPlugInList.fxMainHandler[p]) h(kFxReadData);
    result = FxArg(kFxArgResult);
  }
  LeaveLock(FxDispatchLock);
  return result;
}

// Returns the number of bytes written, 0 when there is nothing to save, or -1 when a native
// plug-in cannot reach the buffer. The byte count is cleared before VST and native calls, so a
// plug-in that does not answer adds nothing to the session.
int WriteFxPlugInData(FxPlugInNumber p, void* buffer, int instance, const char* filePath) {
  if (DirectX(p)) {
    EnterFxHostLock(&FxDispatchLock);
    // Only this path passes the room left in the buffer to the host as a limit.
    const int bytes = FxArg(kFxArgByteCount) = SaveDirectXInstanceState(p, instance, buffer, FxPlugInDataRoom(buffer));
    LeaveLock(FxDispatchLock);
    return bytes;
  }
  if (Present(p) && FxPlugInList.kind[p] == kFxVst) {
    EnterFxHostLock(&FxDispatchLock);
    FxArg(kFxArgInstance) = instance; FxArg(kFxArgByteCount) = 0; FxArg(kFxArgUndoSave) = SessionLoadFlags.undoSave != 0;
    SaveVstInstanceState(p, instance, buffer);
    const int bytes = FxArg(kFxArgByteCount);
    LeaveLock(FxDispatchLock);
    return bytes;
  }
  if (!Present(p) || FxPlugInList.kind[p] != kFxNative) return 0;
  // A buffer the block cannot address: the save must fail, not lose the data.
  if (buffer && !FxBlockAddress(buffer)) return -1;
  EnterFxHostLock(&FxDispatchLock);
  FxArg(kFxArgInstance) = instance; FxArg(kFxArgByteCount) = 0; FxArg(kFxArgUndoSave) = SessionLoadFlags.undoSave != 0;
  FxArg(kFxArgAddress) = static_cast<int32_t>(FxBlockAddress(buffer));
  // The path is copied because the caller's string may lie above 4 GB, while the exchange area is
  // allocated low during loading.
  lstrcpynA(FxExchange->filePath, filePath ? filePath : "", sizeof FxExchange->filePath);
  FxArg(kFxArgPathAddress) = static_cast<int32_t>(FxBlockAddress(FxExchange->filePath));
  int bytes = 0;
  // A null buffer gives address 0, so the plug-in is not asked to write and the count stays 0.
  if (FxArg(kFxArgAddress)) {
    if (FxMainHandlerProc h = FxPlugInList.fxMainHandler[p]) h(kFxWriteData);
    bytes = FxArg(kFxArgByteCount);
  }
  LeaveLock(FxDispatchLock);
  return bytes;
}

// Starting addresses the plug-in as a whole and sets no words; stopping names one instance.
void StartFxInstance(FxPlugInNumber p) { CallHandler(p, kFxStart, [] {}); }
void StopFxInstance(FxPlugInNumber p, int instance) { CallHandler(p, kFxStop, [&] { FxArg(kFxArgInstance) = instance; }); }
void UnloadFxPlugIn(FxPlugInNumber p) { CallHandler(p, kFxUnload, [] {}); }

// Call UnloadFxPlugIn first, while the handler's code is still mapped. Clearing the pointers makes
// later native calls on this entry do nothing, and the null module makes a second release
// harmless.
void ReleaseFxPlugInLibrary(FxPlugInNumber p) {
  if (Present(p) && FxPlugInList.kind[p] == kFxVst) {
    ReleaseVstLibrary(p);
    return;
  }
  if (!Present(p) || !FxPlugInList.module[p]) return;
  FreeLibrary(FxPlugInList.module[p]);
  FxPlugInList.module[p] = nullptr;
  FxPlugInList.fxInit[p] = nullptr;
  FxPlugInList.fxMainHandler[p] = nullptr;
  FxPlugInList.fxProcessBuffer[p] = nullptr;
  FxPlugInList.fxChangePosition[p] = nullptr;
}

// Does not take the dispatch lock, so a slow editor or save request cannot hold up the audio
// through it. Entries without a process export leave the block as it was.
void ProcessFxBuffer(FxPlugInNumber p, int instance, void* block) {
  if (DirectX(p)) {
    ProcessDirectXBuffer(p, instance, block);
    return;
  }
  if (Present(p) && FxPlugInList.kind[p] == kFxVst) {
    ProcessVstBuffer(instance, block);
    return;
  }
  if (!Present(p) || FxPlugInList.kind[p] != kFxNative) return;
  if (FxProcessBufferProc f = FxPlugInList.fxProcessBuffer[p]) f(instance, block);
}

void SkipFxBuffer(FxPlugInNumber p, int instance) {
  // Only VST instances are told of a skipped block; the other kinds need no call here.
  if (Present(p) && FxPlugInList.kind[p] == kFxVst) SkipVstBuffer(instance);
}

void CallFxChangePosition(FxPlugInNumber p) {
  // The caller must already hold this lock; it is not taken here.
  AssertLockHeld(FxActiveListLock);
  if (!Present(p) || FxPlugInList.kind[p] != kFxNative) return;
  if (FxChangePositionProc f = FxPlugInList.fxChangePosition[p]) f();
}

// Hot track, sample rate and bit resolution share one argument word, and the code tells the
// plug-in which of them it holds.
void FxPlugInHotTrackChanged(FxPlugInNumber p, int channel) { CallHandler(p, kFxHotTrack, [&] { FxArg(kFxArgNotified) = channel; }); }
void FxPlugInSampleRateChanged(FxPlugInNumber p, int rate) { CallHandler(p, kFxSampleRate, [&] { FxArg(kFxArgNotified) = rate; }); }
void FxPlugInBitResolutionChanged(FxPlugInNumber p, int bits) { CallHandler(p, kFxBitResolution, [&] { FxArg(kFxArgNotified) = bits; }); }
void FxPlugInSyncChanged(FxPlugInNumber p) { CallHandler(p, kFxSync, [] {}); }
void FxPlugInTempoChanged(FxPlugInNumber p) { CallHandler(p, kFxTempo, [] {}); }
void FxPlugInTempoMapChanged(FxPlugInNumber p) { CallHandler(p, kFxTempoMap, [] {}); }
void FxPlugInWindowsDisabled(FxPlugInNumber p) { CallHandler(p, kFxWindowsDisabled, [] {}); }
void FxPlugInWindowsEnabled(FxPlugInNumber p) { CallHandler(p, kFxWindowsEnabled, [] {}); }

namespace {
void InstanceChannelCall(FxPlugInNumber p, int code, int instance, int channel) {
  CallHandler(p, code, [&] { FxArg(kFxArgInstance) = instance; FxArg(kFxArgChannel) = channel; });
}
// Setting, playing and drawing an automation value fill the same four words and differ only in the
// code, so a change to the layout belongs here.
void ValueCall(FxPlugInNumber p, int code, int instance, int channel, int parameter, int value) {
  CallHandler(p, code, [&] { FxArg(kFxArgInstance) = instance; FxArg(kFxArgChannel) = channel; FxArg(kFxArgParameter) = parameter; FxArg(kFxArgValue) = value; });
}
}  // namespace

void FxPlugInResetAutomation(FxPlugInNumber p, int i, int c) { InstanceChannelCall(p, kFxResetAutomation, i, c); }
void FxPlugInRedrawChannelAutomation(FxPlugInNumber p, int i, int c) { InstanceChannelCall(p, kFxRedrawChannelAutomation, i, c); }
void FxPlugInRedrawInstanceAutomation(FxPlugInNumber p, int i, int c) { InstanceChannelCall(p, kFxRedrawInstanceAutomation, i, c); }
void SetFxAutomationValue(FxPlugInNumber p, int i, int c, int k, int v) { ValueCall(p, kFxSetAutomationValue, i, c, k, v); }
void PlayFxAutomationValue(FxPlugInNumber p, int i, int c, int k, int v) { ValueCall(p, kFxPlayAutomationValue, i, c, k, v); }
void DrawFxAutomationValue(FxPlugInNumber p, int i, int c, int k, int v) { ValueCall(p, kFxDrawAutomationValue, i, c, k, v); }

// Native plug-ins have no such state in the host and report 0.
int FxInstanceManualBypass(FxPlugInNumber p, int instance) {
  if (DirectX(p)) return DirectXInstanceManualBypass(p, instance);
  if (Present(p) && FxPlugInList.kind[p] == kFxVst) return VstInstanceManualBypass(p, instance);
  return 0;
}

// After a skin change every open DirectX property window and VST editor
// frame redraws its strip from the new bitmaps.
void InvalidatePlugInEditorFrames() {
  InvalidateDirectXPropertyWindows();
  // Slots without an open editor must be skipped: InvalidateRect with a null window would repaint
  // every window on the desktop.
  for (int i = 0; i < kVstSlots; ++i)
    if (HWND w = VstEditorWindow(i)) InvalidateRect(w, nullptr, FALSE);
}

int PlugInFrameZoneAt(HWND window, POINT p, RECT* zone) {
  // A window belongs to at most one host, so the VST host is asked only when the DirectX host
  // finds no zone.
  const int z = DirectXFrameZoneAt(window, p, zone);
  return z != kFrameZoneNone ? z : VstFrameZoneAt(window, p, zone);
}
