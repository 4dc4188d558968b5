// The FX Pre, Post and F-Res patch windows (see fx_windows.h): each lists
// the patch of the channel on the HotTrack row, a missing plug-in as
// "<<name>>", and always "[End Of List]" last; its header buttons add the
// selected FX Choices plug-in, remove the selected row, clear the patch and
// show FX Choices; Ctrl+Up and Ctrl+Down move the selected plug-in, a double
// click opens its editor. The edits themselves are those of fx_patches.h,
// which refill the list of their kind. User-interface thread only.
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "mixer/mixer_labels.h"
#include "mixer/mixer_services.h"
#include "plugins/fx_patches.h"
#include "plugins/fx_windows.h"
#include "resources/resource_ids.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/view_windows.h"

FxWindowFrame FxPatchFrames[3] = {
    {"KELVARION_FXPREPATCHES", "FX Pre Patches", kFxPatchListIds[kFxPrePatch], IDM_VIEW_FX_PRE_PATCHES,
     SkinIndex("Audio_FXPrePatches_Btn_Bar_Y"), SkinIndex("Audio_FXPrePatches_Client_Y"), &SkinMetrics.fxPreHeader,
     &SkinColours.fxPreBack, &SkinBrushes.fxPreBack, &Views.fxPre, nullptr, nullptr, {}, {}, 0},
    {"KELVARION_FXPSTPATCHES", "FX Post Patches", kFxPatchListIds[kFxPostPatch], IDM_VIEW_FX_POST_PATCHES,
     SkinIndex("Audio_FXPstPatches_Btn_Bar_Y"), SkinIndex("Audio_FXPstPatches_Client_Y"), &SkinMetrics.fxPostHeader,
     &SkinColours.fxPostBack, &SkinBrushes.fxPostBack, &Views.fxPost, nullptr, nullptr, {}, {}, 0},
    {"KELVARION_FXFRESPATCHES", "FX F-Res Patches", kFxPatchListIds[kFxFResPatch], IDM_VIEW_FX_FRES_PATCHES,
     SkinIndex("Audio_FXFResPatches_Btn_Bar_Y"), SkinIndex("Audio_FXFResPatches_Client_Y"), &SkinMetrics.fxFResHeader,
     &SkinColours.fxFResBack, &SkinBrushes.fxFResBack, &Views.fxFRes, nullptr, nullptr, {}, {}, 0},
};

namespace {

// The patch each list shows: channel 0-37, or output 0-7 for F-Res; -1 none yet.
int ShownPatch[3] = {-1, -1, -1};

int PatchCount(int kind) { return kind == kFxFResPatch ? kOutputTracks : kMixerChannelCount; }
bool ValidKind(int kind) { return kind >= kFxPrePatch && kind <= kFxFResPatch; }

// The patch a HotTrack track's list shows: the channel, or for F-Res the
// output's patch (-1 for a track that is no output).
int PatchOfTrack(int kind, int track) {
  if (track < 0 || track >= kMixerChannelCount) return -1;
  if (kind != kFxFResPatch) return track;
  return track >= kFirstOutputTrack ? track - kFirstOutputTrack : -1;
}

// The patch the name box names for a HotTrack track: the channel (output 8
// for the Control Track), for F-Res output 1 below the outputs.
int NamedPatch(int kind, int track) {
  if (track < 0 || track >= kMixerChannelCount) return PatchCount(kind) - 1;
  if (kind != kFxFResPatch) return track;
  return track < kFirstOutputTrack ? 0 : track - kFirstOutputTrack;
}

void Paint(int kind, int repaintBar) {
  FxWindowFrame* f = &FxPatchFrames[kind];
  if (!*f->window || !IsWindowVisible(*f->window)) return;
  DrawFxWindowTitle(f, f->title, repaintBar);
  DrawFxWindowHeader(f);
  RECT client = {};
  GetClientRect(*f->window, &client);
  char name[96];
  FormatFxPatchChannelName(kind, FxHotTrackRowTrack(), name, sizeof name);
  DrawFxHeaderName(f, {kFxPatchNameLeft, kFxPatchNameTop, client.right, kFxPatchNameBottom}, name);
}

void HeaderClick(int kind) {
  const FxWindowFrame* f = &FxPatchFrames[kind];
  const int channel = FxHotTrackRowTrack();
  if (FxHeaderZoneClicked(f, kFxPatchAddButton)) {
    FlashFxHeaderButton(f, kFxPatchAddButton);
    AddFxPlugIn(kind, channel, -1, !IsKeyDown(VK_SHIFT));
  } else if (FxHeaderZoneClicked(f, kFxPatchRemoveButton)) {
    FlashFxHeaderButton(f, kFxPatchRemoveButton);
    RemoveFxPlugIn(kind, channel);
  } else if (FxHeaderZoneClicked(f, kFxPatchClearButton)) {
    FlashFxHeaderButton(f, kFxPatchClearButton);
    ClearFxPatch(kind, channel);
  } else if (FxHeaderZoneClicked(f, kFxPatchChoicesButton)) {
    FlashFxHeaderButton(f, kFxPatchChoicesButton);
    ShowFxChoicesWindow();
  }
}

template <int kind> void PaintOf(int repaintBar) { Paint(kind, repaintBar); }
template <int kind> void HeaderClickOf() { HeaderClick(kind); }

LRESULT PatchWindowMessage(int kind, HWND w, UINT m, WPARAM wp, LPARAM lp, void (*paint)(int), void (*click)()) {
  FxWindowFrame* f = &FxPatchFrames[kind];
  if (*f->window != w) return DefWindowProcA(w, m, wp, lp);
  switch (m) {
    case WM_SETCURSOR:
      // The Pre and Post windows show that mixer channels are selected.
      if (!FxWindowsKeepCursor() && kind != kFxFResPatch && LOWORD(lp) == HTCLIENT && MixerSelection.count > 0 &&
          Shell.cursors[kCursorSelectedChan]) {
        SetCursor(Shell.cursors[kCursorSelectedChan]);
        return TRUE;
      }
      break;
    case WM_VKEYTOITEM:
      // Ctrl+Up and Ctrl+Down move the selected plug-in; every other key is the list's.
      if ((LOWORD(wp) == VK_UP || LOWORD(wp) == VK_DOWN) && GetKeyState(VK_CONTROL) < 0) {
        MoveFxPlugIn(kind, FxHotTrackRowTrack(), LOWORD(wp) == VK_UP);
        return -2;
      }
      return -1;
    case WM_COMMAND:
      if (LOWORD(wp) == f->listId && HIWORD(wp) == LBN_DBLCLK) {
        OpenFxPatchEditor(kind, -1, FxHotTrackRowTrack());
        return 0;
      }
      break;
  }
  LRESULT result = 0;
  if (HandleFxWindowFrameMessage(f, m, wp, lp, &result, paint, click)) return result;
  return DefWindowProcA(w, m, wp, lp);
}

int CreatePatchWindow(int kind) {
  FxWindowFrame* f = &FxPatchFrames[kind];
  const int r = CreateFxWindowFrame(f, 0);
  if (r != 0) return r;
  ShownPatch[kind] = -1;
  SendMessageA(f->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kFxPatchEndRow));
  SendMessageA(f->list, LB_SETSEL, TRUE, 0);
  return 0;
}

void DestroyPatchWindow(int kind) {
  DestroyFxWindowFrame(&FxPatchFrames[kind]);
  ShownPatch[kind] = -1;
}

}  // namespace

int FxHotTrackRowTrack() {
  if (HotTrackRow < 0 || HotTrackRow >= kMtRowCount) return kControlTrack;
  return MtTrackOrder[HotTrackRow];
}

void FormatFxPatchChannelName(int kind, int track, char* out, int size) {
  const int channel = NamedPatch(kind, track) + (kind == kFxFResPatch ? kFirstOutputTrack : 0);
  const char* kindName = channel < kFirstRtnTrack ? "Input Trk" : channel < kFirstOutputTrack ? "Rtn Trk" : "Out Trk";
  const int number = channel < kFirstRtnTrack ? channel + 1
                   : channel < kFirstOutputTrack ? channel - kFirstRtnTrack + 1 : channel - kFirstOutputTrack + 1;
  char label[kMixerLabelBytes];
  lstrcpynA(label, MixerLabels[channel], sizeof label);
  if (label[0]) std::snprintf(out, static_cast<size_t>(size), "%s %u - %s", kindName, static_cast<unsigned>(number), label);
  else std::snprintf(out, static_cast<size_t>(size), "%s %u", kindName, static_cast<unsigned>(number));
}

int FxPatchListPatch(int kind) { return ValidKind(kind) && FxPatchFrames[kind].list ? ShownPatch[kind] : -1; }

void ShowFxPatchInList(int kind, int patch, int select) {
  if (!ValidKind(kind) || patch < 0 || patch >= PatchCount(kind)) return;
  FxWindowFrame* f = &FxPatchFrames[kind];
  if (!f->list) return;
  ShownPatch[kind] = patch;
  SendMessageA(f->list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(f->list, LB_RESETCONTENT, 0, 0);
  const FxPatchView v = FxPatchOf(kind, patch);
  char name[kFxNameBytes + 8];
  for (int i = 0; i < kFxSlotsPerPatch && v.plugIn[i] != -1; i++) {
    FxSlotDisplayName(v.plugIn[i], name, sizeof name);
    SendMessageA(f->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  const int rows = static_cast<int>(SendMessageA(f->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kFxPatchEndRow))) + 1;
  SendMessageA(f->list, LB_SETSEL, FALSE, -1);
  if (select >= 0 && select < rows) {
    SendMessageA(f->list, LB_SETSEL, TRUE, select);
    SendMessageA(f->list, LB_SETCARETINDEX, select, FALSE);
  }
  SendMessageA(f->list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(f->list, nullptr, TRUE);
  if (*f->window && IsWindowVisible(*f->window)) InvalidateRect(*f->window, nullptr, FALSE);
}

void RefreshShownFxPatchLists() {
  for (int kind = kFxPrePatch; kind <= kFxFResPatch; kind++) {
    if (ShownPatch[kind] >= 0) {
      ShowFxPatchInList(kind, ShownPatch[kind], -1);
    } else if (HWND list = FxPatchFrames[kind].list) {
      SendMessageA(list, LB_RESETCONTENT, 0, 0);
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kFxPatchEndRow));
    }
  }
}

void RefreshFxPrePatchList(int channel) {
  if (channel >= 0 && channel < kMixerChannelCount) ShowFxPatchInList(kFxPrePatch, channel, -1);
}

void RefreshFxPostPatchList(int channel) {
  if (channel >= 0 && channel < kMixerChannelCount) ShowFxPatchInList(kFxPostPatch, channel, -1);
}

void RefreshFxFResPatchList(int channel) {
  const int patch = PatchOfTrack(kFxFResPatch, channel);
  // A channel that is no output keeps the output the list shows, with its
  // rows as they are now (a session read meanwhile may have changed them);
  // the header names output 1.
  if (patch >= 0) ShowFxPatchInList(kFxFResPatch, patch, -1);
  else if (ShownPatch[kFxFResPatch] >= 0) ShowFxPatchInList(kFxFResPatch, ShownPatch[kFxFResPatch], -1);
  else if (*FxPatchFrames[kFxFResPatch].window) InvalidateRect(*FxPatchFrames[kFxFResPatch].window, nullptr, FALSE);
}

void RefreshFxPatchLists(int channel) {
  RefreshFxPrePatchList(channel);
  RefreshFxPostPatchList(channel);
  RefreshFxFResPatchList(channel);
  RedrawFxPatchWindowHeaders();   // they name the HotTrack's channel even where the list keeps its rows
}

void RedrawFxPatchWindowHeaders() {
  for (const FxWindowFrame& f : FxPatchFrames)
    if (*f.window && IsWindowVisible(*f.window)) InvalidateRect(*f.window, nullptr, FALSE);
}

void ShowFxPatchWindow(int kind) {
  if (!ValidKind(kind)) return;
  FxWindowFrame* f = &FxPatchFrames[kind];
  if (!*f->window) return;
  // From a mixer view (its FX button, or the menu while it has the focus):
  // its current strip's channel becomes the HotTrack.
  HWND focused = Shell.focusedView;
  if (focused && (focused == Views.fullMixer || focused == Views.zoomMixer || focused == Views.explodedMixer ||
                  focused == Views.wideMixer) &&
      CurrentMixerStrip >= 0 && CurrentMixerStrip < kMixerChannelCount) {
    const int channel = MixerStripOrder[CurrentMixerStrip];
    if (channel != FxHotTrackRowTrack()) SetMtHotTrack(channel);
  }
  // A list showing another patch than the HotTrack's takes the HotTrack's;
  // one that shows none yet (nothing has moved the HotTrack since start-up)
  // takes the patch its name box names.
  const int track = FxHotTrackRowTrack();
  const int patch = PatchOfTrack(kind, track);
  if (patch >= 0 && patch != ShownPatch[kind]) ShowFxPatchInList(kind, patch, -1);
  else if (ShownPatch[kind] < 0) ShowFxPatchInList(kind, NamedPatch(kind, track), -1);
  ShowFxWindowFrame(f, 80, 20);
}

void HideFxPatchWindow(int kind) {
  if (ValidKind(kind)) HideFxWindowFrame(&FxPatchFrames[kind]);
}

int CreateFxPrePatchesWindow() { return CreatePatchWindow(kFxPrePatch); }
int CreateFxPostPatchesWindow() { return CreatePatchWindow(kFxPostPatch); }
int CreateFxFResPatchesWindow() { return CreatePatchWindow(kFxFResPatch); }
void DestroyFxPrePatchesWindow() { DestroyPatchWindow(kFxPrePatch); }
void DestroyFxPostPatchesWindow() { DestroyPatchWindow(kFxPostPatch); }
void DestroyFxFResPatchesWindow() { DestroyPatchWindow(kFxFResPatch); }
void ShowFxPrePatchesWindow() { ShowFxPatchWindow(kFxPrePatch); }
void ShowFxPostPatchesWindow() { ShowFxPatchWindow(kFxPostPatch); }
void ShowFxFResPatchesWindow() { ShowFxPatchWindow(kFxFResPatch); }
void DrawFxPrePatchesTitle(int repaintBar) { DrawFxWindowTitle(&FxPatchFrames[kFxPrePatch], "FX Pre Patches", repaintBar); }
void DrawFxPostPatchesTitle(int repaintBar) { DrawFxWindowTitle(&FxPatchFrames[kFxPostPatch], "FX Post Patches", repaintBar); }
void DrawFxFResPatchesTitle(int repaintBar) { DrawFxWindowTitle(&FxPatchFrames[kFxFResPatch], "FX F-Res Patches", repaintBar); }
void LayoutFxPrePatchesCaption() { LayoutFxWindowFrame(&FxPatchFrames[kFxPrePatch]); }
void LayoutFxPostPatchesCaption() { LayoutFxWindowFrame(&FxPatchFrames[kFxPostPatch]); }
void LayoutFxFResPatchesCaption() { LayoutFxWindowFrame(&FxPatchFrames[kFxFResPatch]); }

LRESULT CALLBACK FxPrePatchesWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return PatchWindowMessage(kFxPrePatch, w, m, wp, lp, PaintOf<kFxPrePatch>, HeaderClickOf<kFxPrePatch>);
}
LRESULT CALLBACK FxPostPatchesWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return PatchWindowMessage(kFxPostPatch, w, m, wp, lp, PaintOf<kFxPostPatch>, HeaderClickOf<kFxPostPatch>);
}
LRESULT CALLBACK FxFResPatchesWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return PatchWindowMessage(kFxFResPatch, w, m, wp, lp, PaintOf<kFxFResPatch>, HeaderClickOf<kFxFResPatch>);
}
