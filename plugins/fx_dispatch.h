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

extern CRITICAL_SECTION FxDispatchLock;
// The user-interface thread, on which the plug-in system loads (0 before).
extern DWORD FxHostThread;

// Takes the lock; on the user-interface thread it keeps delivering messages
// sent to its windows meanwhile (plug-in host requests from the lock's holder).
void EnterFxHostLock(CRITICAL_SECTION* lock);

// Addresses in the block's pointer words: 32 bits wide by the interface.
// An address that does not fit gives 0.
uint32_t FxBlockAddress(const void* p);
void* FxAddressFromBlock(uint32_t word);
// The argument word at byte offset 12 + 4 n.
inline int32_t& FxArg(int offset) { return FxHost->handlerArgs[(offset - 12) / 4]; }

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
