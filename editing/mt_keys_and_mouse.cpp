// Keys and clicks of the MultiTrack view (see mt_keys_and_mouse.h).
#include "editing/control_track.h"
#include "editing/mt_keys_and_mouse.h"
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include "editing/editing_services.h"
#include "editing/entry_properties_menu.h"
#include "editing/mt_entry_edit_commands.h"
#include "editing/mt_drag_drop.h"
#include "editing/mt_entry_operations.h"
#include "editing/mt_selection.h"
#include "editing/mt_mixer_links.h"
#include "editing/mt_mouse_geometry.h"
#include "editing/mt_rows.h"
#include "editing/mt_zoom_and_marks.h"
#include "editing/snap_grid.h"
#include "editing/multitrack_view.h"
#include "editing/track_labels.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/record_files.h"
#include "engine/sync_modes.h"
#include "engine/zero_cross.h"
#include "mixer/automation_edits.h"
#include "mixer/automation_slopes_and_fades.h"
#include "mixer/mixer_services.h"
#include "session/edl_tables.h"
#include "session/session_format.h"
#include "session/tempo_map.h"
#include "session/time_displays.h"
#include "shell/main_window.h"
#include "shell/options_setters.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/text_entry.h"

namespace {

constexpr SamplePosition kTimelineLimit = 0xF0000000u;

bool Down(int key) { return IsKeyDown(key) != 0; }

void LocateFollowUp() {
  RefreshMixerFromAutomation(MtCursor, 0);
  SelectControlTrackEntriesAtPosition(MtCursor, 0);
}

void PressPlayFromBar() {
  StopMtcTrigger();
  StopMtcChaseTrigger();
  PressMtPlayButton();
}

bool NearMarkEdge(int x) {
  const MtViewGeometry& g = MtView;
  const uint32_t spp = g.samplesPerPixel ? g.samplesPerPixel : 1;
  for (SamplePosition mark : {MtMarkedArea.markIn, MtMarkedArea.markOut}) {
    if (mark < g.leftSample) continue;
    const int64_t mx = g.timeAreaX + (int64_t)(mark - g.leftSample) / spp;
    if (std::abs(mx - x) <= kStretchEdgeGrabPixels) return true;
  }
  return false;
}

int ButtonBarClick(POINT p) {
  if (InMtRect(p, kStopButton)) { PressMtStopButton(); return 1; }
  if (InMtRect(p, kPlayButton)) { PressPlayFromBar(); return 1; }
  if (InMtRect(p, kPlayMarkedButton)) { PressMtPlayMarkedAreaButton(); return 1; }
  if (InMtRect(p, kLoopMarkedButton)) { PressMtLoopMarkedAreaButton(); return 1; }
  if (InMtRect(p, kReturnToStartSwitch)) { ToggleReturnToStartButton(); return 1; }
  if (InMtRect(p, kWaveformSwitch)) { ToggleMtWaveformMode(); return 1; }
  if (InMtRect(p, kAutomationSwitch)) {
    if (Down(VK_SHIFT)) ToggleDisableAutomation();   // Shift: automation off and on altogether
    else ToggleAutomationWrite();
    return 1;
  }
  if (InMtRect(p, kOffsetSwitch)) { ToggleApplyOffsetToAutomation(0); return 1; }
  if (InMtRect(p, kMtSyncSwitchRect)) { ToggleSyncModeSwitch(1); return 1; }
  if (InMtRect(p, kGridReadout)) {
    if (!EngineStreamsAudio()) GridSizeCommand();
    return 1;
  }
  for (int i = 0; i < 4; ++i)
    if (InMtRect(p, kLocateButtons[i])) {
      // The keys as they were when the click was made, not as they are now.
      const bool shift = GetKeyState(VK_SHIFT) < 0;
      GotoLocatePointWithKeys(i, shift, !shift && GetKeyState(VK_CONTROL) < 0);
      return 1;
    }
  if (InMtRect(p, kLocateMenuButton)) {
    POINT at = {MtView.buttonColumnWidth + kLocateMenuButton.right + 4, MtView.titleHeight + kLocateMenuButton.bottom + 4};
    ClientToScreen(MtSurfaces.window, &at);
    ShowLocatePointsMenu(at);
    return 1;
  }
  if (InMtRect(p, kSelectModeSwitch)) { ToggleMtSelectMode(); return 1; }
  if (InMtRect(p, kSoloSwitch)) {
    bool anySolo = false;
    for (int c = 0; c < kMixerChannelCount && !anySolo; ++c) anySolo = MixerSolo.count[c] > 0;
    if (anySolo) ClearAllMixerSolos(1);
    else StartSoloFollowsHotTrack();
    return 1;
  }
  if (InMtRect(p, kTimeReadout)) {
    if (EngineIdle() && TimeModeState.mode == kTimeModeSmpte) GotoSmptePosition();
    else if (EngineIdle() && TimeModeState.mode == kTimeModeTempo) GotoTempoPosition();
    return 1;
  }
  return 0;
}

int ButtonColumnClick(POINT p) {
  if (InMtRect(p, kLocatorButton)) { ShowMtTrackLocatorMenu(); return 1; }
  if (p.x >= 1 && p.x < 30) ClickMtMixerLink(MtMixerLinkAt(p.y));
  return 1;
}

int TrackHeaderClick(const MtMouseHit& hit) {
  if (hit.row < 0) return 1;
  const int track = MtTrackOrder[hit.row];
  const POINT p = hit.local;
  if (InMtRect(p, kLabelBox)) {
    if (track >= kControlTrack) { ShowControlTrackView(); return 1; }
    if (ArmedMeterCount() > 0 && EngineStreamsAudio()) return 1;
    if (Down(VK_MENU)) return 1;   // the secondary-mark click belongs to the track selection
    SetMtHotTrackRow(hit.row, 1);
    FollowMtHotTrackWithMixers();
    EnterMtTrackLabels(track, MtView.buttonColumnWidth, MtView.rowY[hit.row - MtView.firstVisibleRow], Down(VK_CONTROL));
    return 1;
  }
  if (InMtRect(p, kZeroButton)) {
    if (!EngineStreamsAudio()) LocateMtCursorToZero();
    return 1;
  }
  if (InMtRect(p, kRecordArmButton) && !EngineStreamsAudio() && MtKindOfTrack(track) == kMtKindInput) ClickTrackRecordArm(track);
  return 1;
}

int RulerPanelClick(POINT p) {
  if (InMtRect(p, kZoomInButton) || InMtRect(p, kZoomOutButton)) {
    const bool in = InMtRect(p, kZoomInButton);
    PressMtZoomButton(in ? kZoomInButton : kZoomOutButton, in);
    if (in) ZoomMtIn();
    else ZoomMtOut();
    return 1;
  }
  for (int group = 0; group < 3; ++group) {
    if (!InMtRect(p, kGroupButtons[group])) continue;
    FlashMtRulerPanelRect(kGroupButtons[group]);
    PressMtTrackGroupButton(group);
    return 1;
  }
  return 0;
}

constexpr uint32_t kNumpadZoom[9] = {1, 4, 16, 64, 256, 1024, 4096, 16384, 65536};
constexpr int32_t kNumpadAmplitude[9] = {0x800000, 0x400000, 0x200000, 0x100000, 0x80000, 0x40000, 0x20000, 0x10000, 0x8000};

int HotTrack() { return MtTrackOrder[HotTrackRow >= 0 && HotTrackRow < kMtRowCount ? HotTrackRow : 0]; }

// The left button's tracking in the time area: the area it was pressed in
// (kMtAreaRows or kMtAreaRuler, kMtAreaNone when not tracking) and whether
// a ruler mark drag runs.
struct MtLeftTracking {
  MtMouseArea area = kMtAreaNone;
  bool markDrag = false;
  bool dragOutPending = false;   // an Alt press inside the marked area: the release drags it out
} Tracking;

void BeginTracking(MtMouseArea area) {
  Tracking.area = area;
  Tracking.markDrag = false;
  Tracking.dragOutPending = false;
  if (MtSurfaces.window) SetCapture(MtSurfaces.window);
}

// Within 8 pixels of the rows' top or bottom: one row scrolled (with the option); true when there.
bool RowsEdgeScroll(POINT client, int movePointer) {
  const int edge = MtVerticalEdgeAt(client.y);
  if (edge == 0) return false;
  if (Prefs.edgeVerticalScroll) {
    if (edge < 0) ScrollMtUpAtEdge(movePointer);
    else ScrollMtDownAtEdge(movePointer);
  }
  return true;
}

// In an edge zone of the time area: one page that way; true when in a zone.
bool PageAtEdge(int x, int movePointer) {
  const int zone = MtEdgeZoneAt(x);
  if (zone > 0) PageMtRightAtEdge(movePointer);
  else if (zone < 0) PageMtLeftAtEdge(movePointer);
  return zone != 0;
}

// A left press in the rows' time area while the engine does not stream.
int LeftPressInRows(const MtMouseHit& hit, POINT client) {
  const bool alt = Down(VK_MENU);
  const bool marked = MtMarkedArea.markIn != MtMarkedArea.markOut;
  // A press that moved the HotTrack with no modifier does only that.
  if (hit.row >= 0 && SetMtHotTrackRow(hit.row, 1) && !alt && !Down(VK_SHIFT) && !Down(VK_CONTROL) && !MtSelectMode)
    return 1;
  if (PageAtEdge(client.x, 0)) return 1;
  if (AutomationMode && marked && alt && !MtSelectMode && NearMarkEdge(client.x)) {
    UseMtAltClick();   // Alt on a mark edge: stretch the marked automation
    SetMtCursorFromX(client.x);
    BeginStretchAutomation(1);
    return 1;
  }
  if (BeginAutomationDragInMt(client)) return 1;   // Ctrl or Shift in the marked area
  if (RowsEdgeScroll(client, 0)) return 1;
  BeginTracking(kMtAreaRows);
  if (MtSelectMode) return 1;
  // Where the button went down: a busy program takes the press late, when
  // the pointer may be elsewhere.
  SetMtCursorFromX(client.x);
  LocateFollowUp();
  StartRelativeTime(MtCursor, SessionSampleRate);   // the distance from here while the button is held
  if (alt) {
    UseMtAltClick();
    if (!AutomationMode && marked && MtCursor >= MtMarkedArea.markIn && MtCursor < MtMarkedArea.markOut) {
      Tracking.dragOutPending = true;   // the marked part goes out as a drop when the button is let go
    } else if (!AutomationMode || !marked) {
      const bool ctrl = Down(VK_CONTROL), shift = Down(VK_SHIFT);
      BeginAdjustMtEntryEdge(1, !ctrl, shift && !ctrl);   // Ctrl: a butt splice as a whole; Shift ripples
    }
  }
  return 1;
}

}  // namespace

// One pixel's samples, or with snap-to-grid on to the next or previous grid point.
void StepMtCursorByPixel(int direction) {
  const uint32_t spp = MtView.samplesPerPixel ? MtView.samplesPerPixel : 1;
  int64_t p = static_cast<int64_t>(MtCursor) + direction * static_cast<int64_t>(spp);
  if (Working.snapToGrid) {
    SamplePosition snapped = MtCursor;
    SnapPositionToGrid(&snapped, direction > 0 ? 0 : 100);
    p = snapped;
  }
  p = std::max<int64_t>(0, std::min<int64_t>(p, kTimelineLimit));
  MtCursor = MtPendingCursor = static_cast<SamplePosition>(p);
  UpdateMtCursorPosition();
  ShowCurrentTime(MtCursor, SessionSampleRate, 0, 0, 0);
  LocateFollowUp();
}

void MoveMtHotTrackBy(int rows) {
  const int row = std::max(0, std::min(kMtRowCount - 1, HotTrackRow + rows));
  if (row == HotTrackRow) return;
  // From the last (first) visible row the rows scroll one, taking the HotTrack
  // along; a HotTrack off the screen moves without scrolling the view.
  const MtViewGeometry& g = MtView;
  const int lastVisible = g.firstVisibleRow + g.visibleRows - 1;
  if (rows == 1 && HotTrackRow == lastVisible && lastVisible < kMtRowCount - 1) ScrollMtRowsDown();
  else if (rows == -1 && HotTrackRow == g.firstVisibleRow && g.firstVisibleRow > 0) ScrollMtRowsUp();
  if (HotTrackRow != row) SetMtHotTrackRow(row, 1);   // also when there was no window to scroll
}

void SetMtAmplitudeZoom(int track, int32_t zoom) {
  if (track < 0 || track >= kMtRowCount) return;
  zoom = std::max<int32_t>(kMtMinAmplitudeZoom, std::min<int32_t>(kMtMaxAmplitudeZoom, zoom));
  if (MtAmplitudeZoom[track] == zoom) return;
  MtAmplitudeZoom[track] = zoom;
  const int row = FindMtRowOfTrack(track);
  if (row < kMtRowCount) RedrawMtEntries(row, 1);
}

namespace {

// The tracks an amplitude zoom acts on: the HotTrack's, or every
// track-selected input track when the HotTrack's track is one of them. Each
// gets the value step() gives it (its own value when it is skipped); the
// changed rows are drawn again.
template <typename Step>
void StepMtAmplitudeZooms(Step step) {
  const int hot = HotTrack();
  if (hot < 0 || hot >= kMtRowCount) return;
  if (!TrackSelectFlags.flag[hot]) {
    SetMtAmplitudeZoom(hot, step(MtAmplitudeZoom[hot]));
    return;
  }
  bool changed = false;
  for (int track = 0; track < kInputTracks; ++track) {
    if (!TrackSelectFlags.flag[track]) continue;
    const int32_t zoom = std::max<int32_t>(kMtMinAmplitudeZoom, std::min<int32_t>(kMtMaxAmplitudeZoom, step(MtAmplitudeZoom[track])));
    if (zoom == MtAmplitudeZoom[track]) continue;
    MtAmplitudeZoom[track] = zoom;
    const int row = FindMtRowOfTrack(track);
    if (row < kMtRowCount) MtDirtyRows[row] = 1;
    changed = true;
  }
  if (changed) RedrawMtEntries(-2, 0);
}

}  // namespace

void HalveMtTrackAmplitudeZoom(int toLimit) {
  StepMtAmplitudeZooms([toLimit](int32_t z) {
    if (z <= kMtMinAmplitudeZoom) return z;
    return toLimit ? kMtMinAmplitudeZoom : z > 255 ? z / 2 : z;
  });
}

void DoubleMtTrackAmplitudeZoom(int toLimit) {
  StepMtAmplitudeZooms([toLimit](int32_t z) {
    if (z >= kMtMaxAmplitudeZoom) return z;
    return toLimit ? kMtMaxAmplitudeZoom : z <= 0x400000 ? z * 2 : z;
  });
}

void SetMtTrackAmplitudeZoom(int32_t zoom) {
  StepMtAmplitudeZooms([zoom](int32_t) { return zoom; });
}

void ToggleMtWaveformMode() {
  MtWaveformMode = !MtWaveformMode;
  if (!MtWaveformMode) RedrawMtButtonBarRect(kWaveformImage);
  else DrawMtLatchedButtons();
  RedrawMtEntries(-1, 1);
}

void ToggleMtAutomationDisplay() {
  MtAutomationDisplay = !MtAutomationDisplay;
  if (!MtAutomationDisplay) RedrawMtButtonBarRect(kWaveformImage);
  else DrawMtLatchedButtons();
  RedrawMtEntries(-1, 1);
}

void ToggleReturnToStartButton() {
  ReturnToStartFlag = !ReturnToStartFlag;
  if (!ReturnToStartFlag) RedrawMtButtonBarRect(kReturnToStartImage);
  else DrawMtLatchedButtons();
  QueueControllerOut(0, 0, kSurfaceReturnToStart, ReturnToStartFlag);
}

bool RunMtNumpadZoomKey(WPARAM key, bool ctrl) {
  if (key < VK_NUMPAD1 || key > VK_NUMPAD9) return false;
  const int i = static_cast<int>(key - VK_NUMPAD1);
  if (ctrl) SetMtTrackAmplitudeZoom(kNumpadAmplitude[i]);
  else SetMtZoom(kNumpadZoom[i]);
  return true;
}

int HandleMtKeyDown(WPARAM key) {
  const bool shift = Down(VK_SHIFT), ctrl = Down(VK_CONTROL);
  if (RunMtNumpadZoomKey(key, ctrl)) return 1;
  const bool recordingSetUp = ArmedMeterCount() > 0;
  switch (key) {
    case VK_BACK:   // Select Mode's Backspace is the selection's (mt_selection.cpp)
      if (!EngineIdle()) return 1;
      if (recordingSetUp) ReTakeMenu(ctrl ? 2 : shift ? 1 : 0);
      else if (!MoveMarkedControlEntriesToCursor(ctrl) && AutomationMode) MoveCopyMarkedAutomation(ctrl, HotTrackRow, 0);
      return 1;
    case VK_RETURN:
      if (recordingSetUp) HandleRecordKey(1);
      else ToggleMtPreloadPlay(1);
      return 1;
    case VK_SPACE:
      if (recordingSetUp) HandleRecordReadyKey(1);
      else ToggleMtPlay(1);
      return 1;
    case VK_TAB:
      if (!ctrl) LocateMtCursorToEntryEdge(shift);
      else LocateToAdjacentAutomationEntry();   // reads Shift itself: next or previous
      return 1;
    case VK_ADD:
      if (ctrl) ZoomMtInFull();
      else ZoomMtIn();
      return 1;
    case VK_SUBTRACT:
      if (ctrl) ZoomMtOutFull();
      else ZoomMtOut();
      return 1;
    case VK_INSERT:
      if (!EngineIdle() || MtSelectMode) return 1;   // the Select Mode move belongs to the entry selection
      AddSelectedRegionsToMt(-1, HotTrackRow, MtCursor, -1, 0, 0, 0, 0, 0);
      return 1;
    case 'Q':   // a cue at the cursor: "Cue Location", with Shift "... / Trigger PreLoad", with Ctrl "... / Trigger Play"
      AddControlTrackEntry(ctrl ? 22 : shift ? 21 : 20, 0);   // through the command entry popup
      if (MtSurfaces.window) SetFocus(MtSurfaces.window);
      return 1;
    case VK_DELETE: {
      if (EngineStreamsAudio()) return 1;
      const int ripple = ctrl ? kMtDeletePullAll : shift ? kMtDeletePullChain : kMtRemove;
      if (MtMarkedArea.markIn == MtMarkedArea.markOut) {
        MtNoPromptFlag = 1;   // the entry at the cursor goes without a question
        DeleteMtEntryAtPosition(0, HotTrackRow, MtCursor, ripple);
        MtNoPromptFlag = 0;
      } else if (!AutomationMode) {
        ClearMarkedMtEntries(ripple);
      } else {
        ClearMarkedAutomation(ctrl);
      }
      return 1;
    }
    case VK_LEFT:
    case VK_RIGHT: {
      if (!EngineIdle()) return 1;
      const bool right = key == VK_RIGHT;
      if (ctrl) {
        if (right) LocateMtCursorToMarkOut();
        else LocateMtCursorToMarkIn();
      } else if (shift && !MtSelectMode) {   // tempo mode: the tempo-map entry starts
        if (right) LocateNextTempoEntry();
        else LocatePrevTempoEntry();
      } else {
        StepMtCursorByPixel(right ? 1 : -1);
        if (!MtSelectMode && AutomationMode) {   // the marked automation follows the cursor, with no undo state
          UndoSuppressionCount++;
          MoveCopyMarkedAutomation(0, -1, 0);
          UndoSuppressionCount--;
        }
      }
      return 1;
    }
    case VK_UP:
    case VK_DOWN: {
      const int dir = key == VK_UP ? -1 : 1;
      if (ctrl && shift) {
        if (dir < 0) ShowPreviousMtTrackGroup();
        else ShowNextMtTrackGroup();
      } else if (ctrl) {
        ShowMtTrack(MtTrackOrder[dir < 0 ? 0 : kMtRowCount - 1], 1);
      } else if (shift) {
        if (dir < 0) PageMtRowsUpWithHotTrack();
        else PageMtRowsDownWithHotTrack();
      } else {
        MoveMtHotTrackBy(dir);
      }
      return 1;
    }
    case VK_PRIOR:
    case VK_NEXT:
      if (shift) {   // with Ctrl to the limit
        if (key == VK_PRIOR) HalveMtTrackAmplitudeZoom(ctrl);
        else DoubleMtTrackAmplitudeZoom(ctrl);
      } else if (key == VK_PRIOR) {
        if (ctrl) MaximizeMtRows();
        else GrowMtRows();
      } else {
        if (ctrl) MinimizeMtRows();
        else ShrinkMtRows();
      }
      return 1;
    case VK_HOME:
      if (EngineStreamsAudio() || MtSelectMode) return 1;
      if (shift) SetZeroLocatePoint();
      else if (ctrl) ClearZeroLocatePoint();
      else LocateMtCursorToZero();
      return 1;
    case VK_END:
      if (EngineStreamsAudio() || MtSelectMode) return 1;
      if (shift) MarkToEndOfData(0);
      else LocateMtCursorToEndOfData();
      return 1;
    case 'B':
      if (ctrl) MarkMtEntryAtCursor();
      else SetMarkInAtCursor(shift);
      return 1;
    case 'E':
      if (ctrl) MarkMtEntryAtCursor();
      else SetMarkOutAtCursor(shift);
      return 1;
    case 'D': SplitDeleteMtEntries(0); return 1;
    case 'G': ToggleSnapToGrid(); return 1;
    case 'K': SplitKeepMtEntries(0); return 1;
    case 'L': ToggleLiveInputMode(); return 1;
    case 'M': SplitMarkMtEntries(0); return 1;
    case 'R':
      if (shift) ReplaceMtEntry(1);
      else SplitRemoveMtEntries(0);
      return 1;
    case 'T':
      if (ctrl) SetTimeMode(TimeModeState.previousMode);
      else if (!EngineIdle()) return 1;
      else if (shift) LocateMtCursorTo(MtPlayPosition);   // where the last run's display stopped
      else LocateSoundFileFromMultiTrack();
      return 1;
    case 'U': AdjustMtEntriesAt(MtCursor, 0); return 1;
    case 'V': ToggleAutomationTypeFilter(1); return 1;
    case 'X': SetSoftEdgesOnEntries(); return 1;
    case 'Z':
      if (EngineIdle()) SnapMtCursorToZeroCross(MtCursor);
      return 1;
    case 'C':
      if (!ctrl && !MtSelectMode) ClearMtMarks(1, 1);
      return 1;
    case 'W': ToggleMtWaveformMode(); return 1;
    // Automation
    case 'A':
      if (ctrl) return 0;
      if (shift) ToggleDisableAutomation();
      else ToggleAutomationWrite();
      return 1;
    case 'O': ToggleApplyOffsetToAutomation(ctrl); return 1;
    case 'F':
      if (EngineIdle()) FadeToNextAutomationEntry(shift);
      return 1;
    case VK_DIVIDE: ChangeSlopeOfMarkedAutomation(); return 1;
    default: return 0;
  }
}

int HandleMtChar(WPARAM ch) {
  switch (ch) {
    case ',': NudgeFaderWithAutomation(HotTrackRow, 1); return 1;
    case '.': NudgeFaderWithAutomation(HotTrackRow, 0); return 1;
    case '=': CenterMtViewOnCursor(); return 1;
    default: return 0;
  }
}

int HandleMtSysKeyDown(WPARAM key) {
  if (key == 'W') { ToggleMtAutomationDisplay(); return 1; }
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
      LocateMtCursorToFadeEdge(key == VK_LEFT);   // Select Mode's offset alignment with Shift is the selection's
      return 1;
    case VK_INSERT: {
      if (!EngineIdle()) return 1;
      SaveMtUndoState("_Insert-MTEntry", 5);
      InsertingFlag = 1;
      if (AutomationMode) KeepAutomationOnRemoveFlag = 1;
      InsertMtEntry(-1, HotTrackRow, MtCursor, -1, 0, 0, 0, 0, 0, -1, -1, -1, 0);
      InsertingFlag = 0;
      KeepAutomationOnRemoveFlag = 0;
      return 1;
    }
    case 'B':
    case 'E':
      if (EngineIdle()) MarkMtEntryWithSoftEdges();
      return 1;
    case VK_END:
      MarkToEndOfData(1);   // the whole of the data (not in Select Mode)
      return 1;
    case 'D':
      OneShotAlt = true;   // the split's right side
      SplitDeleteMtEntries(0);
      OneShotAlt = false;
      return 1;
    case 'R':
      if (Down(VK_SHIFT)) return 1;
      OneShotAlt = true;
      SplitRemoveMtEntries(0);
      OneShotAlt = false;
      return 1;
    default: break;
  }
  if ((key >= VK_NUMPAD0 && key <= VK_NUMPAD9)) {
    GotoLocatePoint(key == VK_NUMPAD0 ? 9 : static_cast<int>(key - VK_NUMPAD1));
    return 1;
  }
  return 0;
}

int HandleMtLeftButtonDown(POINT client, int focusedBefore) {
  const MtMouseHit hit = HitTestMt(client);
  if (!focusedBefore && (hit.area == kMtAreaRows || hit.area == kMtAreaRuler)) {
    if (hit.row >= 0) SetMtHotTrackRow(hit.row, 1);
    if (!AutomationMode) return 1;   // the click only focused the view
  }
  switch (hit.area) {
    case kMtAreaButtonBar: return ButtonBarClick(hit.local);
    case kMtAreaButtonColumn: return ButtonColumnClick(hit.local);
    case kMtAreaTrackHeader: return TrackHeaderClick(hit);
    case kMtAreaRulerPanel: return RulerPanelClick(hit.local);
    case kMtAreaRows:
      if (EngineStreamsAudio()) {   // the HotTrack follows the mouse while the button is held
        if (hit.row >= 0) SetMtHotTrackRow(hit.row, 1);
        if (!RowsEdgeScroll(client, 0)) BeginTracking(kMtAreaRows);
        return 1;
      }
      return LeftPressInRows(hit, client);
    case kMtAreaRuler:
      if (CurrentEngineState.load() == kEngineMtPlay) {   // play goes on from the click
        EngineControl.followUpArgument[0] = client.x;
        PendingFollowUpAction = kFollowRestartPlay;
        StopEngine(kStopUser);
        return 1;
      }
      if (EngineStreamsAudio()) return 1;
      if (PageAtEdge(client.x, 0)) return 1;
      BeginTracking(kMtAreaRuler);
      SetMtCursorFromX(client.x);
      LocateFollowUp();
      if (MtSelectMode) StartRelativeTime(MtCursor, SessionSampleRate);   // no mark drag in Select Mode
      return 1;
    default: return 0;
  }
}

int HandleMtMouseWheel(int delta) {
  if (MtMouseDragActive()) return 1;
  const bool alt = Down(VK_MENU), shift = Down(VK_SHIFT), ctrl = Down(VK_CONTROL);
  if (alt) UseMtAltClick();
  const bool away = delta > 0;
  const int notches = std::max(1, (delta < 0 ? -delta : delta) / WHEEL_DELTA);
  for (int i = 0; i < notches; ++i) {
    if (ctrl) {
      if (away) HalveMtTrackAmplitudeZoom(0);   // one step a notch, never to the limit
      else DoubleMtTrackAmplitudeZoom(0);
      continue;
    }
    if (shift) {
      if (away) PageMtRowsUpWithHotTrack();
      else PageMtRowsDownWithHotTrack();
    } else if ((Prefs.wheelMode == 0) != alt) {
      MoveMtHotTrackBy(away ? -1 : 1);
    } else if (away) {
      ZoomMtIn();
    } else {
      ZoomMtOut();
    }
    FollowMtHotTrackWithMixers();
  }
  return 1;
}

int HandleMtLeftDoubleClick(POINT client) {
  const MtMouseHit hit = HitTestMt(client);
  // On a button, the second click of a double click is one more click
  // (not while the first click's entry is still open).
  if (hit.area != kMtAreaRows && hit.area != kMtAreaRuler) return TextEntryEditWindow() ? 1 : HandleMtLeftButtonDown(client, 1);
  if (!EngineIdle()) return 1;
  if (hit.area == kMtAreaRuler) {
    CenterMtViewOnCursor();
    return 1;
  }
  if (hit.area != kMtAreaRows || MtSelectMode) return 0;
  SetMtCursorFromX(client.x);
  LocateFollowUp();
  if (Prefs.dblClickToSoundFile) LocateSoundFileFromMultiTrack();
  return 1;
}

int HandleMtRightButtonDown(POINT client) {
  if (Shell.popupMenuActive) return 1;
  const MtMouseHit hit = HitTestMt(client);
  switch (hit.area) {
    case kMtAreaButtonBar:
      if (InMtRect(hit.local, kPlayButton)) {
        StopMtcTrigger();
        StopMtcChaseTrigger();
        ToggleLiveInputMode();
      } else if (InMtRect(hit.local, kOffsetSwitch)) {
        if (OffsetMode) ToggleApplyOffsetToAutomation(1);   // Offset Mode ends and the offsets are dropped
      } else if (InMtRect(hit.local, kSoloSwitch)) {
        if (Working.soloMode != 0) ChooseSoloBusLevel();
      } else if (InMtRect(hit.local, kAutomationSwitch)) ChooseAutomationTypeFilter();
      else if (InMtRect(hit.local, kWaveformSwitch)) ToggleMtAutomationDisplay();
      else if (InMtRect(hit.local, kTimeReadout)) SetTimeMode(TimeModeState.previousMode);
      else if (InMtRect(hit.local, kGridReadout)) { if (!EngineStreamsAudio()) ToggleSnapToGrid(); }
      else return 0;
      return 1;
    case kMtAreaRulerPanel:
      if (!InMtRect(hit.local, kZoomInButton) && !InMtRect(hit.local, kZoomOutButton)) return 0;
      ShowMtZoomMenu();
      return 1;
    case kMtAreaRuler:
      if (!MtSelectMode) ClearMtMarks(1, 1);
      else ToggleMtPlay(0);
      return 1;
    case kMtAreaRows: {
      // Alt as it was when the button went down: a busy program takes the
      // press late, when the key may be up again, and the wait below takes
      // the key's later messages.
      const bool altAtPress = GetKeyState(VK_MENU) < 0;
      // A press held for 200 ms starts a drag (slide or drag scrolling); a
      // shorter click acts at once.
      if (!WaitPumpingMessages(200, WM_RBUTTONUP)) {   // held: drag scrolling (the Shift slide is the selection's)
        if (MtDropState.active || !Down(VK_SHIFT)) StartMtDragScroll();
        return 1;
      }
      if (MtDropState.active) return 1;   // a drop runs: a short click does nothing
      if (Down(VK_MENU) || altAtPress) {
        UseMtAltClick();
        if (hit.row >= 0) SetMtHotTrackRow(hit.row, 1);
        SetMtCursorFromX(client.x);
        ShowMtEntryPropertiesMenu();
      } else if (Down(VK_LBUTTON)) {
        SetMtCursorFromX(client.x);
        ShowMtEntryPropertiesMenu();
      } else if (!MtSelectMode) {
        ToggleMtPlay(0);
      } else {
        return 0;   // the entry selection's right click
      }
      return 1;
    }
    default: return 0;
  }
}

int HandleMtMouseMove(POINT client, WPARAM keys) {
  if (Tracking.area == kMtAreaNone || !(keys & MK_LBUTTON)) return 0;
  if (EngineStreamsAudio()) {
    if (Tracking.area != kMtAreaRows || RowsEdgeScroll(client, 1)) return 1;
    const int row = MtRowAtY(client.y);
    if (row >= 0) SetMtHotTrackRow(row, 1);
    return 1;
  }
  // Held in an edge zone: the pointer put back on the zone's boundary keeps it paging.
  const int movePointer = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
  if (Tracking.area == kMtAreaRuler) {
    if (!MtSelectMode && !Tracking.markDrag && MtEdgeZoneAt(client.x)) {
      Tracking.markDrag = true;
      StartMtMarkDrag();
    }
    if (PageAtEdge(client.x, movePointer)) return 1;
    SetMtCursorFromX(client.x);
    LocateFollowUp();
    if (MtSelectMode) {
      ShowRelativeTime(MtCursor, SessionSampleRate, 0);
      return 1;
    }
    if (!Tracking.markDrag) {
      Tracking.markDrag = true;
      StartMtMarkDrag();
    } else {
      DragMtMarkToCursor(Down(VK_SHIFT), 0);
    }
    return 1;
  }
  if (MtSelectMode) return 1;
  if (PageAtEdge(client.x, movePointer)) return 1;
  if (!MtEdgeDrag.dragActive && RowsEdgeScroll(client, movePointer)) return 1;
  const int row = MtRowAtY(client.y);
  if (row >= 0) SetMtHotTrackRow(row, 1);
  SetMtCursorFromX(client.x);
  LocateFollowUp();
  ShowRelativeTime(MtCursor, SessionSampleRate, 0);
  return 1;
}

int HandleMtRightButtonUp() {
  if (!MtDragScrollRuns()) return 0;
  EndMtDragScroll();
  FollowMtHotTrackWithMixers();
  return 1;
}

int HandleMtLeftButtonUp(POINT client) {
  if (Tracking.area == kMtAreaNone) return 0;
  if (GetCapture() == MtSurfaces.window) ReleaseCapture();
  if (MtEdgeDrag.dragActive) FinishAdjustMtEntryEdge(1);
  if (Tracking.area == kMtAreaRuler && Tracking.markDrag) {
    SetMtCursorFromX(client.x);
    DragMtMarkToCursor(Down(VK_SHIFT), 1);
  }
  EndRelativeTime(SessionSampleRate);
  const bool dragOut = Tracking.dragOutPending;
  Tracking = MtLeftTracking();
  FollowMtHotTrackWithMixers();
  if (dragOut) BeginMtDragDrop(kDropMtEntryMarks, 0);
  return 1;
}

bool MtMouseDragActive() {
  const bool tracking = Tracking.area != kMtAreaNone && MtSurfaces.window && GetCapture() == MtSurfaces.window;
  return tracking || MtDragScrollRuns() || MtEntryDragState.active || MtSlideState.active || MtTrackReorderDragRuns() ||
         ControlEntriesDragActive();
}
