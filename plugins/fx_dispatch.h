// The one way into a plug-in: every request names an FxPlugInNumber, writes
// its argument words into the FxHostBlock and calls the native plug-in's
// FxMainHandler (or FxProcessBuffer), or the DirectX or VST host for those
// kinds. Numbers of 0x80000 and above (named in a session, not installed)
// are ignored with the routine's failure result.
//
// Threads: FxDispatchLock (recursive) is held around each "fill the argument
// words and call", since the user-interface, engine and meter threads share
// the words and a native plug-in may call back into the host on the same
// thread. ProcessFxBuffer passes its arguments in the call and runs under
// FxPatchRunLock instead. On the user-interface thread the dispatch lock,
// FxPatchRunLock and FxActiveListLock are taken with EnterFxHostLock, which
// keeps serving plug-in requests sent from the thread holding them.
#pragma once
#include <windows.h>
#include <cstdint>
#include "plugins/plugin_services.h"
#include "shell/critical_sections.h"

extern CRITICAL_SECTION FxDispatchLock;
// Takes the lock; on the user-interface thread (LockWaitUiThread, set where
// the plug-in system loads) it keeps delivering messages sent to its windows
// meanwhile (plug-in host requests from the lock's holder).
inline void EnterFxHostLock(CRITICAL_SECTION* lock) { EnterLockServingSentMessages(lock); }

// Host requests held while a run used what they change are served once the
// user-interface thread is back in its message loop (the end of a run).
void ServeHeldFxRequestsLater();

// Addresses in the block's pointer words are 32 bits wide by the interface.
// So that on 64-bit Windows nothing the host hands over is cut down to 32
// bits, the block and the exchange area below are allocated below 4 GB, and
// host data kept elsewhere (the session path, the tempo arrays, a file
// path) is copied into the exchange area before its address is written. An
// address that still does not fit is never truncated: FxBlockAddress gives
// 0 and the call that needed it is refused (data reads answer "refused",
// data writes -1 so that the save fails with its message). Addresses a
// plug-in writes are taken as they stand: on 64-bit Windows a native
// plug-in's buffers must lie below 4 GB (its own image or low memory).
struct FxExchangeArea {
  char path[MAX_PATH];        // section 6 (session path), host function 405 (third F-key file)
  char filePath[MAX_PATH];    // the path of the file being written, code 11
  int32_t tempo[500];         // section 3: the tempo map's arrays at the refresh
  int32_t numerator[500];
  int32_t denominator[500];
};
extern FxExchangeArea* FxExchange;   // never null (a static one until the plug-ins load)
// Memory whose every byte has an address below 4 GB, or null.
void* FxAllocateLow(size_t bytes);
void FxFreeLow(void* p);
uint32_t FxBlockAddress(const void* p);
void* FxAddressFromBlock(uint32_t word);
// A window or GDI handle as the block keeps it (32 bits are significant).
inline uint32_t FxHandleWord(const void* h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }
// And back: sign-extended, as 64-bit Windows widens a 32-bit handle.
inline HWND FxWindowFromWord(uint32_t w) { return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(w))); }

// The session bits decide the sample width of F-Res instances.
int FxInstanceWidth(int fres);

int CreateFxInstance(FxPlugInNumber plugIn, int channel, int fres);   // the new instance, -1
void DestroyFxInstance(FxPlugInNumber plugIn, int instance);
void OpenFxEditor(FxPlugInNumber plugIn, int instance, int channel, HWND owner, int fres);
void StartFxInstance(FxPlugInNumber plugIn);        // caller has filled +12 to +28
void StopFxInstance(FxPlugInNumber plugIn, int instance);
void UnloadFxPlugIn(FxPlugInNumber plugIn);
void ReleaseFxPlugInLibrary(FxPlugInNumber plugIn);
void FxPlugInHotTrackChanged(FxPlugInNumber plugIn, int channel);
void FxPlugInSampleRateChanged(FxPlugInNumber plugIn, int rate);
void FxPlugInBitResolutionChanged(FxPlugInNumber plugIn, int bits);
void FxPlugInSyncChanged(FxPlugInNumber plugIn);
void FxPlugInTempoChanged(FxPlugInNumber plugIn);
void FxPlugInTempoMapChanged(FxPlugInNumber plugIn);   // caller has filled +12 and +44
void FxPlugInWindowsDisabled(FxPlugInNumber plugIn);
void FxPlugInWindowsEnabled(FxPlugInNumber plugIn);
void FxPlugInResetAutomation(FxPlugInNumber plugIn, int instance, int channel);
void FxPlugInRedrawChannelAutomation(FxPlugInNumber plugIn, int instance, int channel);
void FxPlugInRedrawInstanceAutomation(FxPlugInNumber plugIn, int instance, int channel);
void SetFxAutomationValue(FxPlugInNumber plugIn, int instance, int channel, int parameter, int value);
void PlayFxAutomationValue(FxPlugInNumber plugIn, int instance, int channel, int parameter, int value);
void DrawFxAutomationValue(FxPlugInNumber plugIn, int instance, int channel, int parameter, int value);
// The bypass a DirectX or VST instance has when no automation sets it (1 bypassed).
int FxInstanceManualBypass(FxPlugInNumber plugIn, int instance);
// Position change to one native plug-in (caller holds FxActiveListLock).
void CallFxChangePosition(FxPlugInNumber plugIn);
