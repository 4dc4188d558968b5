// Track labels and the track locator menu of the MultiTrack (see track_labels.h).
#include "editing/track_labels.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "editing/mt_keys_and_mouse.h"
#include "editing/multitrack_view.h"
#include "engine/engine_state.h"
#include "engine/record_files.h"
#include "mixer/mixer_labels.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/text_entry.h"
#include "shell/window_helpers.h"

namespace {

// One byte is kept back for the terminating zero, so the entry dialog cannot return more text than
// StoreLabel can hold.
constexpr int kLabelChars = kMixerLabelBytes - 1;

// A row outside the table reads as the Control Track, so the label loop gets a track number for
// every row.
int TrackOfRow(int row) { return row >= 0 && row < kMtRowCount ? MtTrackOrder[row] : kControlTrack; }

// Track indexes count from zero over all channels, so each kind subtracts its own offset: a return
// at index 24 is titled Rtn Track 1, an output at index 30 Out Track 1.
void TitleFor(int track, char* out, size_t size) {
  switch (MixerChannelTypeOfChannel(track)) {
    case kMixerInput: std::snprintf(out, size, "Enter Input Track %u Label...", static_cast<unsigned>(track + 1)); break;
    case kMixerRtn: std::snprintf(out, size, "Enter Rtn Track %u Label...", static_cast<unsigned>(track - 23)); break;
    default: std::snprintf(out, size, "Enter Out Track %u Label...", static_cast<unsigned>(track - 29)); break;
  }
}

// The whole field is zeroed first, so no bytes of a longer old label stay behind the new one. Text
// that is too long is cut and null stores an empty label. The text must not point into this
// track's own label, which is wiped before it is read.
void StoreLabel(int track, const char* text) {
  std::memset(MixerLabels[track], 0, kMixerLabelBytes);
  std::snprintf(MixerLabels[track], kMixerLabelBytes, "%s", text ? text : "");
}

// Asks one label; 0 on OK (stored and shown), 1 on Cancel.
int AskLabel(int track, int headerX, int rowY) {
  TitleFor(track, PopupTitle, sizeof PopupTitle);
  PopupPrompt[0] = 0;
  // PopupEditText goes both ways: it offers the current label and holds the typed one afterwards.
  // Cancel returns before StoreLabel, which leaves the old label alone.
  std::snprintf(PopupEditText, kPopupEditTextSize, "%s", MixerLabels[track]);
  // Ten pixels right of the label box, whose right edge is at 129 in the header.
  POINT at = {headerX + 129 + 10, rowY + 40};
  if (MtSurfaces.window) ClientToScreen(MtSurfaces.window, &at);
  RECT r = TextEntryRectAt(at, 400, 80);
  if (PromptTextEntry(&r, Shell.mainWindow, kLabelChars, false) != kTextEntryOk) return 1;
  UpdateAllViews();
  StoreLabel(track, PopupEditText);
  ShowMtTrackLabelEverywhere(track);
  return 0;
}

}  // namespace

int EnterMtTrackLabels(int track, int headerX, int rowY, int continueWithNext) {
  if (track < 0 || track >= kMixerChannelCount) return 1;
  for (;;) {
    if (AskLabel(track, headerX, rowY)) return 1;
    // Going on is decided by HotTrackRow, not by the track argument, so the HotTrack should
    // already be on the row being labelled. A Cancel later in the run keeps the labels entered
    // before it.
    if (!continueWithNext || HotTrackRow >= kMtRowCount - 1) return 0;
    MoveMtHotTrackBy(1);
    FollowMtHotTrackWithMixers();
    track = TrackOfRow(HotTrackRow);
    if (track >= kMixerChannelCount) return 0;
    // MtView.rowY is indexed from the first visible row. When the new row is off screen, the
    // dialog stays at the previous height.
    const int visible = HotTrackRow - MtView.firstVisibleRow;
    rowY = visible >= 0 && visible < MtView.visibleRows ? MtView.rowY[visible] : rowY;
  }
}

void SetMtTrackLabel(int track, const char* text) {
  if (track < 0 || track >= kMixerChannelCount) return;
  StoreLabel(track, text);
  ShowMtTrackLabelEverywhere(track);
}

// Also marks the session modified, so it belongs after a real label change and not in plain
// redrawing.
void ShowMtTrackLabelEverywhere(int track) {
  if (track < 0 || track >= kMixerChannelCount) return;
  DrawMtTrackLabel(track, 1);
  RedrawMixerLabelAreas();
  RedrawFxPatchWindowHeaders();
  if (ArmedMeterCount() > 0) RenameMeterRecordFile(track);
  SessionModified = true;
}

HMENU BuildMtTrackLocatorMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  // Rows are listed in display order and the id carries the row, not the track, so an id is good
  // only while MtTrackOrder stays as it was.
  for (int row = 0; row < kMtRowCount; ++row) {
    const int track = MtTrackOrder[row];
    char text[64];
    if (track >= kMixerChannelCount) {
      std::snprintf(text, sizeof text, "[Control %.02u]", 1u);
    } else {
      const MixerChannelType type = MixerChannelTypeOfChannel(track);
      const char* kind = type == kMixerInput ? "Input" : type == kMixerRtn ? "Rtn" : "Output";
      const int number = type == kMixerInput ? track + 1 : type == kMixerRtn ? track - 23 : track - 29;
      // Numbers have at least two digits and the label adds at most 23 characters: track index 4,
      // an input labelled Kick, gives "[Input 05] - Kick".
      int n = std::snprintf(text, sizeof text, "[%s %.02u]", kind, static_cast<unsigned>(number));
      if (MixerLabels[track][0] && n > 0 && n < static_cast<int>(sizeof text))
        std::snprintf(text + n, sizeof text - n, " - %.23s", MixerLabels[track]);
    }
    // Row 0 is excluded because 0 % 32 is also 0 and would start a column before the first item.
    UINT flags = MF_STRING | (row == HotTrackRow ? MF_CHECKED : 0) | (row > 0 && row % 32 == 0 ? MF_MENUBARBREAK : 0);
    AppendMenuA(menu, flags, kLocatorRowIdFirst + row, text);
  }
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | (MidiModuleLoaded() ? 0 : MF_GRAYED), kLocatorMidiModuleId, "Midi Tessarin");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  return menu;
}

void ChooseMtTrackLocatorRow(int row) {
  if (row < 0 || row >= kMtRowCount) return;
  MtViewGeometry& g = MtView;
  if (row == g.firstVisibleRow && row == HotTrackRow) return;
  const int visible = std::max(1, g.visibleRows);
  // The row goes to the top unless that would leave empty space below the last one. With 10 rows
  // visible, the last nine rows cannot be on top, and the view stops at kMtRowCount - 10.
  g.firstVisibleRow = std::min(row, std::max(0, kMtRowCount - visible));
  RedrawMtView();
  SetMtHotTrackRow(row, 1);
  FollowMtHotTrackWithMixers();
}

void ShowMtTrackLocatorMenu() {
  POINT at = {0, 0};
  GetCursorPos(&at);
  const int chosen = TrackMtPopupMenu(BuildMtTrackLocatorMenu(), at);
  UpdateAllViews();
  // A dismissed menu returns 0, which matches neither the module id nor the row range.
  if (chosen == kLocatorMidiModuleId) OpenMidiModuleWindow();
  else if (chosen >= kLocatorRowIdFirst && chosen < kLocatorRowIdFirst + kMtRowCount) ChooseMtTrackLocatorRow(chosen - kLocatorRowIdFirst);
}
