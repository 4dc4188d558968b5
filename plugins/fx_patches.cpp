// The patch slot model and its edits: add, remove, clear, move, open editor,
// empty all, and the mixer switch of each patch. Missing plug-ins
// (0x80000 + k) are kept in their slots and skipped by every call.
#include <cstdio>
#include <cstring>
#include <vector>
#include "plugins/fx_dispatch.h"
#include "plugins/fx_patches.h"
#include "plugins/fx_windows.h"
#include "shell/critical_sections.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "editing/editing_services.h"
#include "session/edl_undo.h"
#include "session/region_table.h"
#include "session/session_services.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"

namespace {
std::vector<uint8_t> MissingData[kFxMaxPlugIns];
}  // namespace

void KeepMissingFxPlugInData(int k, const void* data, int bytes) {
  if (k < 0 || k >= kFxMaxPlugIns) return;
  const uint8_t* b = static_cast<const uint8_t*>(data);
  if (bytes > 0 && b) MissingData[k].assign(b, b + bytes);
  else MissingData[k].clear();
}

const uint8_t* MissingFxPlugInData(int k, int* bytes) {
  *bytes = 0;
  if (k < 0 || k >= kFxMaxPlugIns || MissingData[k].empty()) return nullptr;
  *bytes = (int)MissingData[k].size();
  return MissingData[k].data();
}

namespace {
constexpr int kSlots = kFxSlotsPerPatch;

bool RunActive() { return FxHost->processingMode != 0; }

// Moves all fields of slot from into slot to.
void CopySlot(const FxPatchView& v, int to, int from) {
  v.plugIn[to] = v.plugIn[from];
  v.instance[to] = v.instance[from];
  v.started[to] = v.started[from];
  if (v.sideChainSource) {
    v.sideChainSource[to] = v.sideChainSource[from];
    v.sideChainBuffer[to] = v.sideChainBuffer[from];
  }
}
void EmptySlot(const FxPatchView& v, int i) {
  v.plugIn[i] = -1;
  v.instance[i] = -1;
  v.started[i] = 0;
  if (v.sideChainSource) {
    v.sideChainSource[i] = -1;
    v.sideChainBuffer[i] = nullptr;
  }
}

const char* UndoLabel(int kind, int op) {
  static const char* const labels[3][3] = {{"_Add Pre FX", "_Add Pst FX", "_Add FRes FX"},
                                           {"_Rem Pre FX", "_Rem Pst FX", "_Rem FRes FX"},
                                           {"_Clr Pre FX", "_Clr Pst FX", "_Clr FRes FX"}};
  return labels[op][kind];
}
void SaveUndo(int kind, int op) {
  lstrcpynA(EdlUndoLabel, UndoLabel(kind, op), sizeof EdlUndoLabel);
  SaveEdlUndoState(0, kUndoFxPatches);
}

int32_t* RunFlag(int kind, int patch) {
  if (kind == kFxPrePatch) return &FxPatchRunFlags.preRun[patch];
  if (kind == kFxPostPatch) return &FxPatchRunFlags.postRun[patch];
  return &FxPatchRunFlags.fresRun[patch];
}

// The patch an operation acts on: the channel itself, or for F-Res the
// output index of the channel (the first output below 30, the last above 37
// when clampHigh). -1 when the channel has no such patch.
int PatchOfChannel(int kind, int channel, bool clampHigh) {
  if (kind != kFxFResPatch) return channel >= 0 && channel < kMixerChannelCount ? channel : -1;
  if (channel >= kMixerChannelCount) return clampHigh ? kOutputTracks - 1 : -1;
  if (channel < kFirstOutputTrack) return 0;
  return channel - 30;
}
int ChannelOfPatch(int kind, int patch) { return kind == kFxFResPatch ? kFirstOutputTrack + patch : patch; }

// Remove and Clear of an F-Res patch from a HotTrack that is no output act
// on the first output (below 30) or the last one (above 37), whose track
// becomes the HotTrack, shown at the top. The move refills the F-Res list,
// so an edit that reads the list's selection reads it first.
int FResOutputOfEdit(int channel) {
  if (channel < kFirstOutputTrack) return 0;
  if (channel >= kMixerChannelCount) return kOutputTracks - 1;
  return channel - 30;
}
void ShowFResOutputOfEdit(int channel) {
  if (channel < kFirstOutputTrack || channel >= kMixerChannelCount)
    ShowMtTrack(kFirstOutputTrack + FResOutputOfEdit(channel), 1);
}
int FResOutputForEdit(int channel) {
  ShowFResOutputOfEdit(channel);
  return FResOutputOfEdit(channel);
}

// The selected row of the kind's patch list when the list shows this patch;
// a list showing another patch (an F-Res list keeps the output it showed
// while the HotTrack is on an input) names no row of it.
int SelectedRowOfPatch(int kind, int patch, int quiet) {
  if (FxPatchListPatch(kind) != patch) {
    if (!quiet) ShowWarning("No Currently Selected Item(s)!");
    return -1;
  }
  return GetSelectedFxPatchRow(kind, quiet);
}

// The patch window that asks for an editor owns it.
HWND PatchWindow(int kind) {
  return kind == kFxPrePatch ? Views.fxPre : kind == kFxPostPatch ? Views.fxPost : Views.fxFRes;
}

// Empties a patch under FxPatchRunLock; its plug-ins and instances, in slot
// order, go to the caller, which stops and destroys them outside the lock.
int TakePatch(int kind, int patch, FxPlugInNumber* plugIns, int32_t* instances) {
  FxPatchView v = FxPatchOf(kind, patch);
  EnterFxHostLock(&FxPatchRunLock);
  int n = 0;
  while (n < kSlots && v.plugIn[n] != -1) {
    plugIns[n] = v.plugIn[n];
    instances[n] = v.instance[n];
    n++;
  }
  for (int i = 0; i < kSlots; i++) EmptySlot(v, i);
  LeaveLock(FxPatchRunLock);
  return n;
}
}  // namespace

FxPatchView FxPatchOf(int kind, int patch) {
  const int b = patch * kSlots;
  if (kind == kFxPrePatch)
    return {FxPrePatchSlots.plugIn + b, FxPrePatchSlots.instance + b, FxPrePatchSlots.sideChainSource + b,
            FxPrePatchSlots.sideChainBuffer + b, FxPrePatchSlots.started + b};
  if (kind == kFxPostPatch)
    return {FxPostPatchSlots.plugIn + b, FxPostPatchSlots.instance + b, FxPostPatchSlots.sideChainSource + b,
            FxPostPatchSlots.sideChainBuffer + b, FxPostPatchSlots.started + b};
  return {FxFResPatchSlots.plugIn + b, FxFResPatchSlots.instance + b, nullptr, nullptr, FxFResPatchSlots.started + b};
}

bool FxInstanceNamedByPatch(FxPlugInKind kind, int instance) {
  for (int k = kFxPrePatch; k <= kFxFResPatch; k++) {
    const int patches = k == kFxFResPatch ? kOutputTracks : kMixerChannelCount;
    for (int patch = 0; patch < patches; patch++) {
      FxPatchView v = FxPatchOf(k, patch);
      for (int s = 0; s < kSlots && v.plugIn[s] != -1; s++) {
        const FxPlugInNumber p = v.plugIn[s];
        if (v.instance[s] == instance && p >= 0 && p < kFxMaxPlugIns && FxPlugInList.kind[p] == kind) return true;
      }
    }
  }
  return false;
}

int FxPatchPlugInCount(int kind, int patch) {
  FxPatchView v = FxPatchOf(kind, patch);
  int n = 0;
  while (n < kSlots - 1 && v.plugIn[n] != -1) n++;
  return n;
}

void FxSlotDisplayName(FxPlugInNumber p, char* out, int size) {
  if (IsMissingFxPlugIn(p) && p - kFxMissingPlugInBase < kFxMaxPlugIns)
    snprintf(out, (size_t)size, "<<%s>>", MissingFxPlugInNames[p - kFxMissingPlugInBase]);
  else if (p >= 0 && p < kFxMaxPlugIns) lstrcpynA(out, FxPlugInList.name[p], size);
  else if (size > 0) out[0] = 0;
}

int GetSingleSelectedFxChoice(int quiet) {
  FxPlugInNumber p = -1;
  const int n = SelectedFxChoices(&p, 1);
  if (n != 1) {
    if (!quiet) ShowWarning(n > 1 ? "Multiple Items Are Currently Selected!" : "No Currently Selected Item(s)!");
    return -1;
  }
  return p;
}

int GetSelectedFxChoices() {
  int n = SelectedFxChoices(SelectionArray, kSelectionLimit);
  if (n > kSelectionLimit) {
    ShowWarning("Maximum Selection Limit Exceeded!\nOnly The First 5000 Items Will Be Used.");
    n = kSelectionLimit;
  }
  if (n <= 0) {
    ShowWarning("No Currently Selected Item(s)!");
    return -1;
  }
  return n;
}

int GetSelectedFxPatchRow(int kind, int quiet) {
  if (kind < kFxPrePatch || kind > kFxFResPatch) return -1;
  return SingleSelectedListRow(FxPatchFrames[kind].list, quiet);
}

void SetFxPatchSwitch(int channel, int patch, int on) {
  if (channel < 0 || channel >= kMixerChannelCount) return;
  int parameter;
  if (channel < kFirstRtnTrack) parameter = patch == 1 ? 43 : 42;
  else if (channel < kFirstOutputTrack) parameter = patch == 1 ? 14 : 13;
  else parameter = patch == 0 ? 1 : patch == 1 ? 2 : 3;
  int32_t& live = MixerParams.live[channel][parameter];
  if (on) {
    if (live == 0) live = MixerParams.staticMix[channel][parameter] = 1;
  } else {
    live = MixerParams.staticMix[channel][parameter] = 0;
  }
  int strip = GetMixerStripOfChannel(channel);
  if (strip >= 0) RedrawMixerControl(strip, parameter);
}

int AddFxPlugIn(int kind, int channel, FxPlugInNumber plugIn, int openEditor) {
  if (channel >= kMixerChannelCount || channel < 0) {
    ShowWarning("HotTrack Is On An Invalid Track For FX Patch!");
    return -1;
  }
  const int patch = PatchOfChannel(kind, channel, false);
  if (plugIn == -1) plugIn = GetSingleSelectedFxChoice(0);
  if (plugIn == -1) return -1;
  const int count = FxPatchPlugInCount(kind, patch);
  if (count >= kSlots - 1) {
    ShowWarning("Maximum FX Assigned To This Patch!");
    return -1;
  }
  SaveUndo(kind, 0);
  const int instance = CreateFxInstance(plugIn, ChannelOfPatch(kind, patch), kind == kFxFResPatch);
  if (instance == -1) return -1;
  // Before the selected row of the patch's list; with none, appended.
  const int selected = SelectedRowOfPatch(kind, patch, 1);
  const int row = selected < 0 || selected > count ? count : selected;
  FxPatchView v = FxPatchOf(kind, patch);
  EnterFxHostLock(&FxPatchRunLock);
  for (int i = kSlots - 2; i > row; i--) CopySlot(v, i, i - 1);
  EmptySlot(v, row);
  v.plugIn[row] = plugIn;
  v.instance[row] = instance;
  LeaveLock(FxPatchRunLock);
  ShowFxPatchInList(kind, patch, selected == row ? row + 1 : -1);   // the selected row moved down with its plug-in
  if (RunActive()) StartFxProcessingForSlot(plugIn, instance, patch, row, kind);
  SetFxPatchSwitch(ChannelOfPatch(kind, patch), kind, 1);
  AddFxPlugInReference(plugIn);
  if (openEditor) OpenFxEditor(plugIn, instance, ChannelOfPatch(kind, patch), PatchWindow(kind), kind == kFxFResPatch);
  SessionModified = true;
  return instance;
}

void RemoveFxPlugIn(int kind, int channel) {
  if (kind != kFxFResPatch && (channel < 0 || channel > 37)) return;
  const int patch = kind == kFxFResPatch ? FResOutputOfEdit(channel) : channel;
  const int count = FxPatchPlugInCount(kind, patch);
  const int row = SelectedRowOfPatch(kind, patch, 0);
  if (kind == kFxFResPatch) ShowFResOutputOfEdit(channel);
  if (row < 0 || row >= count) return;
  SaveUndo(kind, 1);
  if (count == 1 && RunActive()) *RunFlag(kind, patch) = 0;
  FxPatchView v = FxPatchOf(kind, patch);
  const FxPlugInNumber p = v.plugIn[row];
  const int instance = v.instance[row];
  DropFxPlugInReference(p);
  EnterFxHostLock(&FxPatchRunLock);
  for (int i = row; i < kSlots - 1; i++) CopySlot(v, i, i + 1);
  EmptySlot(v, kSlots - 1);
  LeaveLock(FxPatchRunLock);
  if (RunActive()) StopFxInstance(p, instance);
  DestroyFxInstance(p, instance);
  ShowFxPatchInList(kind, patch, row);   // the row that now has its index
  if (FxPatchPlugInCount(kind, patch) == 0) SetFxPatchSwitch(ChannelOfPatch(kind, patch), kind, 0);
  SessionModified = true;
}

void ClearFxPatch(int kind, int channel) {
  if (kind != kFxFResPatch && (channel < 0 || channel > 37)) return;
  const int patch = kind == kFxFResPatch ? FResOutputForEdit(channel) : channel;
  SaveUndo(kind, 2);
  // Ctrl: every patch of the kind; else the selected channels (for F-Res the
  // outputs whose MultiTrack tracks are selected) when this one is selected.
  const int patches = kind == kFxFResPatch ? kOutputTracks : kMixerChannelCount;
  const bool all = IsKeyDown(VK_CONTROL) != 0;
  auto selected = [kind](int q) {
    return kind == kFxFResPatch ? TrackSelectFlags.flag[kFirstOutputTrack + q] != 0 : MixerSelection.selected[q] != 0;
  };
  const bool group = selected(patch);
  for (int q = 0; q < patches; q++) {
    if (!all && (group ? !selected(q) : q != patch)) continue;
    EmptyFxPatch(kind, q);
  }
  ShowFxPatchInList(kind, patch, 0);   // "[End Of List]" alone, selected
  SessionModified = true;
}

void EmptyFxPatch(int kind, int patch) {
  if (patch < 0 || patch >= (kind == kFxFResPatch ? kOutputTracks : kMixerChannelCount)) return;
  if (RunActive()) *RunFlag(kind, patch) = 0;
  FxPlugInNumber plugIns[kSlots];
  int32_t instances[kSlots];
  const int n = TakePatch(kind, patch, plugIns, instances);
  for (int i = 0; i < n; i++) {
    DropFxPlugInReference(plugIns[i]);
    if (RunActive()) StopFxInstance(plugIns[i], instances[i]);
    DestroyFxInstance(plugIns[i], instances[i]);
  }
  SetFxPatchSwitch(ChannelOfPatch(kind, patch), kind, 0);
  if (FxPatchListPatch(kind) == patch) ShowFxPatchInList(kind, patch, -1);
}

void MoveFxPlugIn(int kind, int channel, int up) {
  if (channel < 0 || channel >= kMixerChannelCount) return;
  const int patch = PatchOfChannel(kind, channel, false);
  const int row = SelectedRowOfPatch(kind, patch, 0);
  const int count = FxPatchPlugInCount(kind, patch);
  if (row < 0 || row >= count) return;
  const int other = up ? row - 1 : row + 1;
  if (other < 0 || other >= count) return;
  FxPatchView v = FxPatchOf(kind, patch);
  EnterFxHostLock(&FxPatchRunLock);
  CopySlot(v, kSlots - 1, row);
  CopySlot(v, row, other);
  CopySlot(v, other, kSlots - 1);
  EmptySlot(v, kSlots - 1);
  LeaveLock(FxPatchRunLock);
  ShowFxPatchInList(kind, patch, other);
  SessionModified = true;
}

void OpenFxPatchEditor(int kind, int row, int channel) {
  if (channel > 37) channel = 37;
  const int patch = PatchOfChannel(kind, channel, true);
  if (patch < 0) return;
  if (row == -1) row = SelectedRowOfPatch(kind, patch, 0);
  else if (FxPatchListPatch(kind) != patch) return;   // a row of another patch's list
  const int count = FxPatchPlugInCount(kind, patch);
  if (row < 0 || row >= count) return;
  FxPatchView v = FxPatchOf(kind, patch);
  OpenFxEditor(v.plugIn[row], v.instance[row], kind == kFxFResPatch ? kFirstOutputTrack + patch : channel, PatchWindow(kind),
               kind == kFxFResPatch);
}

void EmptyAllFxPatchSlots() {
  EnterFxHostLock(&FxPatchRunLock);
  for (int kind = 0; kind < 3; kind++) {
    const int patches = kind == kFxFResPatch ? kOutputTracks : kMixerChannelCount;
    for (int q = 0; q < patches; q++) {
      FxPatchView v = FxPatchOf(kind, q);
      for (int i = 0; i < kSlots; i++) EmptySlot(v, i);
    }
  }
  LeaveLock(FxPatchRunLock);
}

void ClearAllFxPatches() {
  for (int kind = 0; kind < 3; kind++) {
    const int patches = kind == kFxFResPatch ? kOutputTracks : kMixerChannelCount;
    for (int q = 0; q < patches; q++) {
      FxPlugInNumber plugIns[kSlots];
      int32_t instances[kSlots];
      const int n = TakePatch(kind, q, plugIns, instances);
      for (int i = 0; i < n; i++) DestroyFxInstance(plugIns[i], instances[i]);
    }
  }
  for (int i = 0; i < kFxMaxPlugIns; i++) {
    MissingFxPlugInNames[i][0] = 0;
    MissingData[i].clear();
    FxPlugInRemap[i] = i;
  }
  ResetFxActiveList();
  RefreshShownFxPatchLists();
  SessionModified = true;
}
