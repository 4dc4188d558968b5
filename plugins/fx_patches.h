// FX patch editing: the Pre and Post patches of the 38 mixer channels and
// the F-Res patches of the 8 outputs. Every change of the slots is made under
// FxPatchRunLock; instances are created, started, stopped and destroyed
// outside it. The patch windows name the plug-in with the FX Choices list's
// selection and the row with their own list's; every edit refills the list
// of its kind with the patch it changed (fx_windows.h). User-interface thread.
#pragma once
#include "plugins/plugin_services.h"

enum FxPatchKind : int { kFxPrePatch = 0, kFxPostPatch = 1, kFxFResPatch = 2 };

// Slot arrays of a patch: 64 consecutive entries of each field.
struct FxPatchView {
  FxPlugInNumber* plugIn;
  int32_t* instance;
  int32_t* sideChainSource;    // null for F-Res
  int32_t** sideChainBuffer;   // null for F-Res
  int32_t* started;
};
FxPatchView FxPatchOf(int kind, int patch);   // patch: channel, or output 0-7 for F-Res
int FxPatchPlugInCount(int kind, int patch);
// A patch row names this instance of a plug-in of the host kind (a DirectX
// or VST slot). A new instance never takes such a slot, even a free one: a
// row whose instance could not be made again (a plug-in that failed to load
// with its session) still names it, and two rows on one slot would run one
// instance in two patches and destroy it from either.
bool FxInstanceNamedByPatch(FxPlugInKind kind, int instance);

int GetSingleSelectedFxChoice(int quiet);   // the plug-in number, or -1 (warned unless quiet)
// The selected FX Choices rows' plug-in numbers into the shared
// SelectionArray; their count, or -1 (with a warning) when none is selected.
int GetSelectedFxChoices();
int GetSelectedFxPatchRow(int kind, int quiet);

int AddFxPlugIn(int kind, int channel, FxPlugInNumber plugIn, int openEditor);
void RemoveFxPlugIn(int kind, int channel);
// Clears the channel's patch; with Ctrl held every patch of the kind, else
// when the channel is selected (in the mixer; for F-Res its output's track
// in the MultiTrack) every selected one.
void ClearFxPatch(int kind, int channel);
// Empties one patch (channel, or output 0-7 for F-Res): its plug-ins stopped
// and destroyed, its switch off; no undo state, no selection.
void EmptyFxPatch(int kind, int patch);
void MoveFxPlugIn(int kind, int channel, int up);
void OpenFxPatchEditor(int kind, int row, int channel);
void SetFxPatchSwitch(int channel, int patch, int on);
// Every slot -1 without destroying anything (the plug-in system loads).
void EmptyAllFxPatchSlots();
// The display text of a slot: the plug-in's name, or "<<name>>" when missing.
void FxSlotDisplayName(FxPlugInNumber plugIn, char* out, int size);

inline int AddPreFxPlugIn(int c, FxPlugInNumber p, int e) { return AddFxPlugIn(kFxPrePatch, c, p, e); }
inline int AddPostFxPlugIn(int c, FxPlugInNumber p, int e) { return AddFxPlugIn(kFxPostPatch, c, p, e); }

// The active plug-in list (FxActiveListLock).
void ResetFxActiveList();
void DropFxPlugInReference(FxPlugInNumber plugIn);
void RebuildFxActiveList();
void SendFxTempoMap(FxPlugInNumber plugIn);
void NotifyFxChannelAutomationReset(int channel);
void RedrawFxChannelAutomation(int channel);
void RedrawFxInstanceAutomation(int channel);

// Host block refresh sections 1-7.
void RefreshFxHostBlock(int section);
