// The surface commands (input action 13, MidiRunTransportCommand) and the
// main window's side of the surface (RunRemoteCommand, message 1044): the
// transport, locates, zoom, marks, splits, selection, SoftEdges, automation
// modes, F-key layouts, views and key presses a surface button runs. The
// surface modifiers 1, 2 and 3 stand for a one-shot Shift, Ctrl and Alt.
//
// Threads: MidiRunTransportCommand runs on MidiControlInThread and does
// there only what touches no window and no session data: the surface's own
// flags and latches, key presses, the transport requests that any thread may
// make (posted starts, StopEngine) and the echo. Everything that moves the
// MultiTrack, activates or opens a view, edits the session or saves is
// posted and run by RunRemoteCommand on the user-interface thread, followed
// by the end step when the match asked for one.
#include "mixer/control_surface.h"
#include <algorithm>
#include "editing/control_track.h"
#include "editing/editing_services.h"
#include "editing/entry_properties_menu.h"
#include "editing/mt_entry_edit_commands.h"
#include "editing/mt_keys_and_mouse.h"
#include "editing/mt_mixer_links.h"
#include "editing/mt_selection.h"
#include "editing/mt_zoom_and_marks.h"
#include "engine/engine_services.h"
#include "engine/record_files.h"
#include "engine/record_meters.h"
#include "engine/record_multitake.h"
#include "engine/zero_cross.h"
#include "mixer/automation_edits.h"
#include "mixer/mixer_services.h"
#include "mixer/strip_order_and_solo.h"
#include "mixer/zoom_mixer_view.h"
#include "plugins/fx_patches.h"
#include "plugins/fx_windows.h"
#include "plugins/plugin_services.h"
#include "resources/resource_ids.h"
#include "session/session_format.h"
#include "session/time_displays.h"
#include "shell/fkey_layouts.h"
#include "shell/keyboard_hook.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"

namespace {

bool Modifier(int n) { return SurfaceState.modifier[n - 1] != 0; }

bool& OneShotFlagOf(int virtualKey) {
  return virtualKey == VK_SHIFT ? OneShotShift : virtualKey == VK_CONTROL ? OneShotCtrl : OneShotAlt;
}

// The one-shot keys a remote command was given (interface thread): each is
// for that command alone, so what it did not use is taken back after it and
// never reaches a later key or click.
bool GivenKeys[3];

void GiveOneShotKey(int virtualKey) {
  OneShotFlagOf(virtualKey) = true;
  GivenKeys[virtualKey == VK_SHIFT ? 0 : virtualKey == VK_CONTROL ? 1 : 2] = true;
}

void TakeBackGivenKeys() {
  static const int kKeys[3] = {VK_SHIFT, VK_CONTROL, VK_MENU};
  for (int k = 0; k < 3; k++)
    if (GivenKeys[k]) OneShotFlagOf(kKeys[k]) = GivenKeys[k] = false;
}

// The one-shot Shift of a Shift+Enter in an open popup menu: the chosen
// item's command reads it once the menu has closed, after the remote command
// that gave the Enter, so a post of its own takes it back behind the menu.
bool MenuShiftGiven;
constexpr int kMenuShiftPosts = 4;

// Enter in an open popup menu, posted for the menu's loop to take, and with
// modifier 1 a one-shot Shift for the command of the item it chooses: the
// keyboard's own Shift is never pressed.
void ChooseInOpenMenu(bool shift) {
  if (shift) OneShotShift = MenuShiftGiven = true;
  PostMessageA(Shell.mainWindow, WM_KEYDOWN, VK_RETURN, 1 | (LPARAM)MapVirtualKeyA(VK_RETURN, MAPVK_VK_TO_VSC) << 16);
  if (shift) PostSurfaceCommand(kSurfaceUiTakeBackMenuShift, kMenuShiftPosts);
}

// The menu may take the Enter in more than one message (the key, then its
// character): while it is still open the take-back waits behind them, a few
// posts at most (an Enter that opened a submenu leaves it open).
void TakeBackMenuShift(int postsLeft) {
  if (Shell.popupMenuActive.load() && postsLeft > 0 && PostSurfaceCommand(kSurfaceUiTakeBackMenuShift, postsLeft - 1))
    return;
  if (MenuShiftGiven) OneShotShift = MenuShiftGiven = false;
}

// Modifier n gives the one-shot key (Shift 1, Ctrl 2, Alt 3 unless told otherwise).
void GiveKey(int modifier, int virtualKey) {
  if (Modifier(modifier)) GiveOneShotKey(virtualKey);
}

// A plain key press as the user's (the surface's modifiers reach the
// program as one-shot keys, never as real Shift, Ctrl or Alt).
void TypeKey(WORD virtualKey) {
  const bool extended = virtualKey == VK_DELETE || virtualKey == VK_LEFT || virtualKey == VK_RIGHT ||
                        virtualKey == VK_UP || virtualKey == VK_DOWN;
  TypeHardwareKey((BYTE)virtualKey, extended ? KEYEVENTF_EXTENDEDKEY : 0);
}
// A key the interface thread types with the surface's modifiers as they are
// now (modifier 3 gives Alt only when alt is allowed).
void PostKeyWithModifiers(WORD virtualKey, bool alt = true) {
  const LPARAM keys = (Modifier(1) ? kSurfaceKeyShift : 0) | (Modifier(2) ? kSurfaceKeyCtrl : 0) |
                      (alt && Modifier(3) ? kSurfaceKeyAlt : 0);
  PostSurfaceCommand(kSurfaceUiTypeKey, (LPARAM)virtualKey | keys);
}

// The surface's key press on the interface thread: its modifiers are the
// one-shot keys of that key's messages, delivered to the window with the
// focus as the message loop would, so every handler of the key sees them
// (real Shift, Ctrl and Alt pressed from the MIDI thread are up again by the
// time a handler asks). In context-help mode the key is typed for the
// keyboard hook to take.
void TypeSurfaceKey(LPARAM argument) {
  const WORD key = LOWORD(argument);
  const HWND to = GetFocus();
  if (!to || Shell.contextHelpMode) {
    TypeKey(key);
    return;
  }
  const bool alt = (argument & kSurfaceKeyAlt) != 0;
  if (argument & kSurfaceKeyShift) GiveOneShotKey(VK_SHIFT);
  if (argument & kSurfaceKeyCtrl) GiveOneShotKey(VK_CONTROL);
  if (alt) GiveOneShotKey(VK_MENU);
  const bool extended = key == VK_DELETE || key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
  const LPARAM down = 1 | (LPARAM)MapVirtualKeyA(key, MAPVK_VK_TO_VSC) << 16 | (extended ? 1 << 24 : 0) |
                      (alt ? 1 << 29 : 0);
  SendMessageA(to, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, down);
  if (IsWindow(to)) SendMessageA(to, alt ? WM_SYSKEYUP : WM_KEYUP, key, down | (LPARAM)(3u << 30));
}

void ActivateMultiTrack() {
  if (Views.multiTrack) ActivateView(Views.multiTrack);
}

// The strip a surface addresses becomes the mixers' and the MultiTrack's:
// the solo follows it when solo follows the HotTrack, the mixers scroll to
// its channel and the MultiTrack shows its track.
void SelectSurfaceStrip(int strip) {
  if (strip < 0 || strip >= kMixerChannelCount) return;
  const int channel = MixerStripOrder[strip];
  if (MixerSolo.followsHotTrack) SoloFollowHotTrack(strip, 0);
  ScrollMixerToChannel(channel, 0);
  ShowMtTrack(channel, 0);
}

// The target channel of kSurfaceSelectChannelKind, or -1.
int ChannelKindTarget(int32_t code) {
  const int first = ControllerSurface.bankOffset >= 0 && ControllerSurface.bankOffset < kMixerChannelCount
                        ? MixerStripOrder[ControllerSurface.bankOffset]
                        : 0;
  const int type = MixerChannelTypeOfChannel(first);
  switch (code) {
    case kSurfaceFirstRtnStrip: return kFirstRtnTrack;
    case kSurfaceFirstOutputStrip: return kFirstOutputTrack;
    case kSurfaceCurrentStrip:
      return CurrentMixerStrip >= 0 && CurrentMixerStrip < kMixerChannelCount ? MixerStripOrder[CurrentMixerStrip] : -1;
    case kSurfaceNextChannelKind:
      return type == kMixerInput ? kFirstRtnTrack : type == kMixerRtn ? kFirstOutputTrack : -1;
    case kSurfacePreviousChannelKind:
      return type == kMixerOutput ? kFirstRtnTrack : type == kMixerRtn ? 0 : -1;
    default: return -1;
  }
}

// kSurfaceTenSecondsBack and On: ten seconds back or on; during MultiTrack play the play
// restarts there.
void StepTenSeconds(bool forward) {
  const int64_t cursor = MtCursor, step = 10 * (int64_t)SessionSampleRate;
  const int64_t target = forward ? std::min(cursor + step, (int64_t)kTimelineEnd) : std::max<int64_t>(cursor - step, 0);
  if (!EngineStreamsAudio()) {
    PostSurfaceCommand(kSurfaceUiLocate, (LPARAM)(uint32_t)target);
  } else if (CurrentEngineState.load() == kEngineMtPlay) {
    EngineControl.locateTarget = (uint32_t)target;
    EngineControl.followUpArgument[0] = 0;
    PendingFollowUpAction = kFollowRestartPlay;
    StopEngine(kStopUser);
  }
}

// kSurfaceShuttle: the shuttle moves the cursor by the turn since its last value.
void Shuttle(const MidiCtrlInRecord& r) {
  SurfaceStateRecord& s = SurfaceState;
  if (r.controllerMinimum == 1) {
    s.lastShuttle = -1;
    return;
  }
  const int32_t c = SurfaceCapturedValue();
  if (c == -1) return;
  if (s.lastShuttle == -1 || c == s.lastShuttle) {
    s.lastShuttle = c;
    return;
  }
  const int64_t moved = (int64_t)(c - s.lastShuttle) * (int64_t)std::max<uint32_t>(MtView.samplesPerPixel, 1);
  s.lastShuttle = c;
  int64_t target = SurfaceStepBase() + moved;
  target = std::max<int64_t>(target, r.minimum);
  if ((uint64_t)target > (uint64_t)(uint32_t)r.maximum) target = (uint32_t)r.maximum;
  target = std::clamp<int64_t>(target, 0, (int64_t)kTimelineEnd);
  PostSurfaceJogLocate(target, Modifier(1));   // with Shift a mark being set keeps the marked length
}

// The commands posted to the interface thread as they are.
bool RunsOnInterfaceThread(int command) {
  switch (command) {
    case kSurfaceLocateZero: case kSurfaceLocateEndOfData: case kSurfaceLocateEntryEdgeOn:
    case kSurfaceLocateEntryEdgeBack: case kSurfaceZoomIn: case kSurfaceZoomOut: case kSurfaceHalveAmplitudeZoom:
    case kSurfaceDoubleAmplitudeZoom: case kSurfacePreviousTrack: case kSurfaceNextTrack:
    case kSurfaceMoveOrCopyToCursor: case kSurfaceStoreFKeyLayout: case kSurfaceRecallFKeyLayout:
    case kSurfaceSwitchViewFocus: case kSurfaceAutomationFade: case kSurfaceAutomationStretch:
    case kSurfaceSnapshotSession: case kSurfaceLocatePointsMenu: case kSurfaceControlTrack:
    case kSurfaceScrollZoomMixer: case kSurfaceNextControlTrackEntry: case kSurfacePreviousControlTrackEntry:
    case kSurfaceDeleteControlTrackEntries: case kSurfaceGotoLocatePoint1: case kSurfaceGotoLocatePoint2:
    case kSurfaceGotoLocatePoint3: case kSurfaceGotoLocatePoint4:
      return true;
    default:
      return command >= kSurfaceMarkIn && command <= kSurfaceClearSelection;
  }
}

}  // namespace

void MidiRunTransportCommand() {
  SurfaceStateRecord& s = SurfaceState;
  const MidiCtrlInRecord r = s.current;
  if (!SurfaceSelectorPasses(r) || !SurfaceViewPasses(r)) return;
  const int32_t c = SurfaceCapturedValue();
  int32_t v = c != -1 && c == r.controllerMinimum ? r.minimum : r.maximum;
  const int command = r.parameter;
  bool echo = r.echo != 0, endStep = s.clearAfter != 0;
  s.actionRan = 1;
  if (s.skipOnce) {
    s.skipOnce = 0;
  } else if (v == r.maximum) {
    if (RunsOnInterfaceThread(command)) {
      // The end step follows it there (after the command has read the modifiers).
      if (command == kSurfaceSwitchViewFocus) {
        PostSurfaceCommand(command, 0);
        return;
      }
      const bool turnedOn = s.capturedLow != -1 && (s.capturedLow & 0x40);
      const LPARAM argument = command == kSurfaceStoreFKeyLayout || command == kSurfaceRecallFKeyLayout ? (LPARAM)v : command == kSurfaceScrollZoomMixer ? (turnedOn ? 1 : 0) : 0;
      PostSurfaceCommand(command, argument, endStep || command == kSurfaceStoreFKeyLayout || command == kSurfaceRecallFKeyLayout);
      s.clearAfter = 0;
      if (echo) QueueControllerOut(0, 0, command, v);
      return;
    }
    switch (command) {
      case kSurfaceLatchB: s.latchB = !s.latchB; v = s.latchB; break;
      case kSurfaceLatchA: s.latchA = !s.latchA; v = s.latchA; break;
      case kSurfaceBankToCurrentStrip:
        QueueControllerOut(0, 0, kSurfaceBankToCurrentStrip, v);
        echo = false;
        ControllerSurface.bankOffset = CurrentMixerStrip;
        SendMixerBankToController(-1, -1);
        break;
      case kSurfaceTenSecondsBack: case kSurfaceTenSecondsOn: StepTenSeconds(command == kSurfaceTenSecondsOn); break;
      case kSurfaceModifier1:
        SetSurfaceModifier(0, !s.modifier[0]);
        v = s.modifier[0];
        if (s.selectModeFromSurface) {
          endStep = true;
          echo = false;
        } else if (s.automationSourceRow) {
          endStep = true;
          echo = false;
        }
        break;
      case kSurfaceModifier2: SetSurfaceModifier(1, !s.modifier[1]); v = s.modifier[1]; break;
      case kSurfaceModifier3:
        SetSurfaceModifier(2, !s.modifier[2]);
        v = s.modifier[2];
        if (s.entryEdgePending) {
          endStep = true;
          echo = false;
        }
        break;
      case kSurfaceEscapeKey: endStep = true; echo = false; TypeKey(VK_ESCAPE); break;
      case kSurfaceEnterKey: TypeKey(VK_RETURN); break;
      case kSurfaceDecimalKey: TypeKey(VK_DECIMAL); break;
      case kSurfacePlay: case kSurfacePlayMarked: case kSurfaceLoopMarked: case kSurfaceRecordReady:
        if (SurfaceRecordViewOpen()) {
          // Shift travels with the post: the Record Ready press alone takes it.
          PostSurfaceCommand(kSurfaceUiRecordReady, 0, false, Modifier(1) ? kSurfaceShiftHeld : 0);
        } else if (command != kSurfaceRecordReady) {
          if (ModalPopupActive.load()) TypeKey(VK_RETURN);
          const int state = command == kSurfacePlay         ? kEngineMtPlay
                            : command == kSurfacePlayMarked ? kEngineMtPlayMarked
                                                            : kEngineMtLoopMarked;
          PostMessageA(Shell.mainWindow, kMsgStartTransport, 0, state);
        }
        break;
      case kSurfaceStop:
        // A box or popup up is answered (Esc) from here: a message box takes
        // no posted command until it has gone. The stop itself presses the
        // MultiTrack's or the Record view's Stop on the interface thread.
        if (!SurfaceRecordViewOpen() && ModalPopupActive.load()) {
          // A message box is given its Esc straight: it may not have the focus yet.
          if (HWND box = Shell.messageBoxWindow) PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 1);
          else TypeKey(VK_ESCAPE);
        }
        PostSurfaceCommand(kSurfaceStop, 0);
        break;
      case kSurfaceMonitor: case kSurfaceRecord:
        if (SurfaceRecordViewOpen()) PostMessageA(Shell.mainWindow, kMsgRecordAction, 0, command == kSurfaceMonitor ? 2 : 1);
        break;
      case kSurfaceSelectChannelKind: {
        const int channel = ChannelKindTarget(r.stripAddress);
        const int strip = channel >= 0 ? GetMixerStripOfChannel(channel) : -1;
        if (strip >= 0) {
          ControllerSurface.bankOffset = strip;
          PostSurfaceCommand(kSurfaceUiSelectStrip, (LPARAM)strip);
        }
        break;
      }
      case kSurfaceDeleteKey: PostKeyWithModifiers(VK_DELETE); break;
      case kSurfaceLeftKey: PostKeyWithModifiers(VK_LEFT); break;
      case kSurfaceRightKey: PostKeyWithModifiers(VK_RIGHT); break;
      case kSurfaceUpKey: PostKeyWithModifiers(VK_UP); break;
      case kSurfaceDownKey: PostKeyWithModifiers(VK_DOWN); break;
      case kSurfaceSelectMode: case kSurfaceAutomationWrite: case kSurfaceOffsetMode: case kSurfaceReturnToStart: case kSurfaceAutomationTypeFilter:
        // Their echo is the new state: the interface thread sends it.
        PostSurfaceCommand(command, echo ? 1 : 0, endStep);
        s.clearAfter = 0;
        return;
      case kSurfaceSaveSession: PostMessageA(Shell.mainWindow, WM_COMMAND, IDM_SESSION_SAVE, 0); break;
      case kSurfaceUndo: PostMessageA(Shell.mainWindow, WM_COMMAND, IDM_EDL_UNDO, 0); break;
      case kSurfaceRedo: PostMessageA(Shell.mainWindow, WM_COMMAND, IDM_EDL_REDO, 0); break;
      case kSurfaceUpDownKey: TypeKey(s.capturedLow != -1 && (s.capturedLow & 0x40) ? VK_DOWN : VK_UP); break;
      case kSurfaceLeftRightKey: TypeKey(s.capturedLow != -1 && (s.capturedLow & 0x40) ? VK_RIGHT : VK_LEFT); break;
      case kSurfaceRecordArm:
        if (!EngineStreamsAudio()) {
          int strip = r.stripAddress;
          if (strip >= 0 && strip < kMixerChannelCount) {
            if (r.addBank) strip += ControllerSurface.bankOffset;
            if (strip >= 0 && (!r.addBank || strip < kInputTracks) && strip < kMixerChannelCount)
              PostSurfaceCommand(kSurfaceRecordArm, (LPARAM)MixerStripOrder[strip], endStep);
            else break;
            s.clearAfter = 0;
            if (echo) QueueControllerOut(0, 0, command, v);
            return;
          }
        }
        break;
      case kSurfaceBackspaceKey:
        if (SurfaceRecordViewOpen()) PostKeyWithModifiers(VK_BACK, false);
        break;
      case kSurfaceFxPatchWindows: PostSurfaceCommand(kSurfaceFxPatchWindows, 0, endStep); s.clearAfter = 0; if (echo) QueueControllerOut(0, 0, command, v); return;
      case kSurfaceTrackEditLayer: break;   // one track edit layer
      case kSurfaceLoopRecord: PostSurfaceCommand(kSurfaceLoopRecord, (LPARAM)v, endStep); s.clearAfter = 0; return;
      case kSurfaceLiveInput: PostMessageA(Shell.mainWindow, kMsgStartTransport, 0, kEngineLiveInput); break;
      case kSurfaceShuttle:
        if (!EngineStreamsAudio()) Shuttle(r);
        break;
      default: break;   // not a command: only the end step and the echo
    }
  }
  if (endStep) {
    s.clearAfter = 0;
    PostSurfaceCommand(kSurfaceUiEndStep, 0);
  }
  if (echo) QueueControllerOut(0, 0, command, v);
}

// ---------------------------------------------------------------------------
// The interface thread

void SurfaceLocate(SamplePosition target) {
  MtCursor = MtPendingCursor = target;
  UpdateMtCursorPosition();
  ShowCurrentTime(MtCursor, SessionSampleRate, 1, 0, 0);
  RefreshMixerFromAutomation(MtCursor, 0);
  SelectControlTrackEntriesAtPosition(MtCursor, 0);
}

bool SurfaceEdgeAdjustPending() { return SurfaceState.entryEdgePending != 0; }
bool SurfaceHoldsSelectMode() { return SurfaceState.selectModeFromSurface != 0; }

// The cursor line again in the colour of the surface's states.
void RedrawMtCursorLineColour() {
  EraseMtCursorLine();
  DrawMtCursorLine(-1);
}

void RunSurfaceEndStep() {
  SurfaceStateRecord& s = SurfaceState;
  s.clearAfter = 0;
  ClearSurfaceModifiers();
  if (s.entryEdgePending) {
    s.entryEdgePending = 0;
    if (MtEdgeDrag.dragActive) FinishAdjustMtEntryEdge(0);
    RedrawMtCursorLineColour();
  }
  if (s.selectModeFromSurface) {
    s.selectModeFromSurface = 0;
    if (MtSelectMode) ToggleMtSelectMode();
    ShowMtCursorAndRedraw();
    RedrawMtCursorLineColour();
  }
  if (s.automationSourceRow) {
    s.automationSourceRow = 0;
    QueueControllerOut(0, 0, kSurfaceAutomationWrite, AutomationMode);
  }
}

namespace {

// Surface marks, selection and SoftEdges act on the MultiTrack, which
// becomes the active view first.
void RunMultiTrackCommand(int command) {
  ActivateMultiTrack();
  switch (command) {
    case kSurfaceMarkIn: MtMarkedArea.markDragMode = 0; SetMarkInAtCursor(0); break;
    case kSurfaceMarkOut: MtMarkedArea.markDragMode = 0; SetMarkOutAtCursor(0); break;
    case kSurfaceMarkDrag: MtMarkedArea.markDragMode = 0; StartMtMarkDrag(); SetMarkInAtCursor(0); break;
    case kSurfaceMarkEntry: MtMarkedArea.markDragMode = 0; MarkMtEntryAtCursor(); break;
    case kSurfaceClearMarks: MtMarkedArea.markDragMode = 0; ClearMtMarks(1, 1); break;
    case kSurfaceSplitKeep: case kSurfaceSplitDelete: case kSurfaceSplitRemove: case kSurfaceSplitMark:
      GiveKey(2, VK_CONTROL);
      if (command == kSurfaceSplitKeep) SplitKeepMtEntries(1);
      else if (command == kSurfaceSplitDelete) SplitDeleteMtEntries(1);
      else if (command == kSurfaceSplitRemove) SplitRemoveMtEntries(1);
      else SplitMarkMtEntries(1);
      break;
    case kSurfaceSnapToZeroCross: SnapMtCursorToZeroCross(MtCursor); break;
    case kSurfaceSetSoftEdges: SetSoftEdgesOnEntries(); break;
    case kSurfaceClearSoftEdges:
      GiveKey(2, VK_CONTROL);
      ClearSoftEdgesInRange(HotTrackRow, 0);   // one edit layer
      break;
    default: break;
  }
}

// kSurfaceSelectEntryAtPointer to kSurfaceClearSelection: the selection in select mode.
void RunSelectionCommand(int command) {
  if (!MtSelectMode) return;
  ActivateMultiTrack();
  switch (command) {
    case kSurfaceSelectEntryAtPointer: GiveKey(3, VK_MENU); SelectMtEntryAtPointer(1, 0); break;
    case kSurfaceSelectEntriesOn: {
      if (Modifier(3)) {
        SelectAllMtEntries(1);
        break;
      }
      const int64_t from = MtKeyEntry.start != kNoPosition ? (int64_t)MtKeyEntry.start : (int64_t)MtCursor;
      if (Modifier(1)) SelectMtEntriesInRange(HotTrackRow, HotTrackRow, from, -2);
      else if (Modifier(2)) SelectMtEntriesInRange(HotTrackRow, kInputTracks - 1, from, (int64_t)kTimelineEnd);
      else SelectMtEntriesInRange(HotTrackRow, HotTrackRow, from, (int64_t)kTimelineEnd);
      break;
    }
    case kSurfaceDeselectEntryAtPointer: DeselectMtEntryAtPointer(0); break;
    case kSurfaceClearSelection: ClearMtEntrySelection(1); break;
    default: break;
  }
}

// kSurfaceAdjustEntryEdge: the entry-edge adjustment from the surface.
void AdjustEntryEdge(bool* endStep) {
  SurfaceStateRecord& s = SurfaceState;
  ActivateMultiTrack();
  if (MtEdgeDrag.dragActive) {
    s.entryEdgePending = 0;
    FinishAdjustMtEntryEdge(0);
    RedrawMtCursorLineColour();
  } else if (Modifier(3)) {
    s.entryEdgePending = 1;
    *endStep = false;   // the adjustment goes on until the next kSurfaceAdjustEntryEdge or kSurfaceModifier3
    if (Modifier(2)) BeginAdjustMtEntryEdge(2, 0, 0);
    else if (Modifier(1)) BeginAdjustMtEntryEdge(2, 1, 1);
    else BeginAdjustMtEntryEdge(2, 1, 0);
    RedrawMtCursorLineColour();
  } else {
    GiveKey(2, VK_CONTROL);
    GiveKey(1, VK_SHIFT);
    AdjustMtEntriesAt(MtCursor, 0);
  }
}

// kSurfaceMoveOrCopyToCursor: move or copy to the cursor.
void MoveOrCopyToCursor(bool* endStep) {
  SurfaceStateRecord& s = SurfaceState;
  const int copy = Modifier(2) ? 1 : 0;
  if (s.selectModeFromSurface) {
    s.selectModeFromSurface = 0;
    MoveSelectedEntriesToCursorByKey(copy, 0, 0);
    if (MtSelectMode) ToggleMtSelectMode();
    RedrawMtCursorLineColour();
  } else if (s.automationSourceRow) {
    MoveCopyMarkedAutomation(copy, s.automationSourceRow - 1, 0);
    s.automationSourceRow = 0;
    QueueControllerOut(0, 0, kSurfaceAutomationWrite, AutomationMode);
  } else if (MtSelectMode) {
    const bool keyEntry = MtKeyEntry.start != kNoPosition;
    if (Modifier(3) && keyEntry) {
      MoveSelectedEntriesToCursorByKey(0, 0, 1, (uint32_t)MtKeyEntry.offset);
    } else {
      const uint32_t length = keyEntry ? MtKeyEntry.end - MtKeyEntry.start : 0;
      MoveSelectedEntriesToCursorByKey(copy, 0, Modifier(1) ? 1 : 0, Modifier(1) ? length : 0);
    }
  } else if (!MoveMarkedControlEntriesToCursor(copy)) {
    if (MtAutomationDisplay) {
      if (Modifier(1)) {
        s.automationSourceRow = HotTrackRow + 1;
        QueueControllerOut(0, 0, kSurfaceAutomationWrite, AutomationMode);
      } else {
        MoveCopyMarkedAutomation(copy, -1, 0);
      }
    } else if (Modifier(1)) {
      ActivateMultiTrack();
      if (!MtSelectMode) ToggleMtSelectMode();
      SelectMtEntryAt(HotTrackRow, MtCursor);
      s.selectModeFromSurface = 1;
      RedrawMtCursorLineColour();
      *endStep = false;
    }
  }
}

// kSurfaceSwitchViewFocus: the MultiTrack, or the first visible of the Zoom, Wide and Full mixers.
void SwitchViewFocus() {
  if (Shell.focusedView != Views.multiTrack) {
    if (Views.multiTrack && IsWindowVisible(Views.multiTrack)) {
      BringWindowToTop(Views.multiTrack);
      ActivateView(Views.multiTrack);
    }
    return;
  }
  for (HWND w : {Views.zoomMixer, Views.wideMixer, Views.fullMixer}) {
    if (w && IsWindowVisible(w)) {
      BringWindowToTop(w);
      ActivateView(w);
      return;
    }
  }
}

// kSurfaceFxPatchWindows: the FX patch windows side by side, or hidden with modifier 2.
void ShowOrHideFxPatchWindows() {
  if (Modifier(2)) {
    // As the View menu hides them: each window's item is unchecked too.
    for (int kind : {kFxPrePatch, kFxPostPatch, kFxFResPatch}) HideFxPatchWindow(kind);
    ActivateMultiTrack();
    return;
  }
  POINT mouse;
  GetCursorPos(&mouse);
  const bool preHidden = !Views.fxPre || !IsWindowVisible(Views.fxPre);
  ShowFxPrePatchesWindow();
  RECT pre = {};
  if (Views.fxPre && preHidden) {
    GetWindowRect(Views.fxPre, &pre);
    SetWindowPos(Views.fxPre, nullptr, mouse.x + 100, mouse.y + 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  if (Views.fxPre) GetWindowRect(Views.fxPre, &pre);
  ShowFxPostPatchesWindow();
  RECT post = pre;
  if (Views.fxPost) {
    SetWindowPos(Views.fxPost, nullptr, pre.right, pre.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    GetWindowRect(Views.fxPost, &post);
  }
  const int channel = CurrentMixerStrip >= 0 && CurrentMixerStrip < kMixerChannelCount ? MixerStripOrder[CurrentMixerStrip] : 0;
  if (MixerChannelTypeOfChannel(channel) == kMixerOutput) {
    ShowFxFResPatchesWindow();
    if (Views.fxFRes) SetWindowPos(Views.fxFRes, nullptr, post.right, post.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  SetCursorPos(mouse.x, mouse.y);
}

// kSurfaceControlTrack: a Control Track cue at the cursor, or the Control Track view.
void ControlTrackViewCommand() {
  if (Shell.popupMenuActive.load()) return;
  if (Modifier(1)) {
    AddControlTrackEntry(kCtCueLocation, 1);
    ActivateMultiTrack();
  } else if (Views.controlTrack) {
    if (Modifier(2)) {
      ShowWindow(Views.controlTrack, SW_HIDE);
      ActivateMultiTrack();
    } else {
      ShowControlTrackView();
      BringWindowToTop(Views.controlTrack);
      ActivateView(Views.controlTrack);
    }
  }
}

// kSurfaceRecordArm: the record arm of a track, or the Record view closed.
void RecordArm(int channel) {
  if (SurfaceRecordViewOpen() && Modifier(3)) {
    CloseRecordView();
  } else if (SurfaceRecordViewOpen() && Modifier(2)) {
    GiveOneShotKey(VK_CONTROL);
    CloseRecordView();
  } else {
    GiveKey(1, VK_SHIFT);
    GiveKey(2, VK_CONTROL);
    ClickTrackRecordArm(channel);
    if (SurfaceRecordViewOpen()) ActivateMultiTrack();
  }
}

}  // namespace

void RunRemoteCommand(WPARAM word, LPARAM argument) {
  const int command = (int)(word & 0xFFFF);
  bool endStep = (word & kSurfaceEndStepAfter) != 0;
  SurfaceStateRecord& s = SurfaceState;
  switch (command) {
    case kSurfaceLocateZero: if (!EngineStreamsAudio()) LocateMtCursorToZero(); break;
    case kSurfaceLocateEndOfData: if (!EngineStreamsAudio()) LocateMtCursorToEndOfData(); break;
    case kSurfaceLocateEntryEdgeOn: case kSurfaceLocateEntryEdgeBack:
      if (!EngineStreamsAudio()) LocateMtCursorToEntryEdge(command == kSurfaceLocateEntryEdgeBack);
      break;
    case kSurfaceZoomIn: case kSurfaceUiZoomIn: ZoomMtIn(); break;
    case kSurfaceZoomOut: case kSurfaceUiZoomOut: ZoomMtOut(); break;
    case kSurfaceHalveAmplitudeZoom: HalveMtTrackAmplitudeZoom(0); break;
    case kSurfaceDoubleAmplitudeZoom: DoubleMtTrackAmplitudeZoom(0); break;
    case kSurfacePreviousTrack: case kSurfaceNextTrack:
      MoveMtHotTrackBy(command == kSurfacePreviousTrack ? -1 : 1);
      if (MixerSolo.followsHotTrack) SoloFollowHotTrack(HotTrackRow, 1);
      if (HotTrackRow >= 0 && HotTrackRow < kMtRowCount) ScrollMixerToChannel(MtTrackOrder[HotTrackRow], 0);
      s.trackStepRunning = 0;   // the MIDI thread may post the next step
      break;
    case kSurfaceStop:
      if (SurfaceRecordViewOpen()) PressRecordStopButton();
      else if (!EngineIdle()) PressMtStopButton();
      break;
    case kSurfaceMarkIn: case kSurfaceMarkOut: case kSurfaceMarkDrag: case kSurfaceMarkEntry: case kSurfaceClearMarks: case kSurfaceSplitKeep: case kSurfaceSplitDelete: case kSurfaceSplitRemove: case kSurfaceSplitMark:
    case kSurfaceSnapToZeroCross: case kSurfaceSetSoftEdges: case kSurfaceClearSoftEdges:
      RunMultiTrackCommand(command);
      break;
    case kSurfaceAdjustEntryEdge: AdjustEntryEdge(&endStep); break;
    case kSurfaceSelectEntryAtPointer: case kSurfaceSelectEntriesOn: case kSurfaceDeselectEntryAtPointer: case kSurfaceClearSelection: RunSelectionCommand(command); break;
    case kSurfaceMoveOrCopyToCursor: MoveOrCopyToCursor(&endStep); break;
    case kSurfaceStoreFKeyLayout: GiveKey(3, VK_MENU); StoreFKeyLayout((int)argument); endStep = true; break;
    case kSurfaceRecallFKeyLayout: GiveKey(3, VK_MENU); RecallFKeyLayout((int)argument, Prefs.linkMixerVOffsetToFKeys != 0); endStep = true; break;
    case kSurfaceSwitchViewFocus: SwitchViewFocus(); break;
    case kSurfaceSelectMode:
      if (!s.selectModeFromSurface) {
        GiveKey(1, VK_SHIFT);
        ToggleMtSelectMode();
        ShowMtCursorAndRedraw();
      }
      if (argument) QueueControllerOut(0, 0, kSurfaceSelectMode, MtSelectMode);
      break;
    case kSurfaceAutomationWrite:
      if (!s.automationSourceRow) ToggleAutomationWrite();
      if (argument) QueueControllerOut(0, 0, kSurfaceAutomationWrite, AutomationMode);
      break;
    case kSurfaceOffsetMode:
      if (!OffsetMode) {
        GiveKey(1, VK_SHIFT);
        ToggleApplyOffsetToAutomation(0);
      } else {
        ToggleApplyOffsetToAutomation(Modifier(2) ? 1 : 0);
      }
      if (argument) QueueControllerOut(0, 0, kSurfaceOffsetMode, OffsetMode);
      break;
    case kSurfaceReturnToStart:
      ToggleReturnToStartButton();
      if (argument) QueueControllerOut(0, 0, kSurfaceReturnToStart, ReturnToStartFlag);
      break;
    case kSurfaceAutomationTypeFilter:
      ToggleAutomationTypeFilter(1);
      if (argument) QueueControllerOut(0, 0, kSurfaceAutomationTypeFilter, ViewFilterMode);
      break;
    case kSurfaceAutomationFade: if (!EngineStreamsAudio()) FadeToNextAutomationEntry(Modifier(1) ? 1 : 0); break;
    case kSurfaceAutomationStretch:
      if (!EngineStreamsAudio()) {
        BeginStretchAutomation(0);
        if (AutomationStretchRuns()) FinishStretchAutomation();
      }
      break;
    case kSurfaceSnapshotSession:
      if (!EngineStreamsAudio() && !ModalPopupActive.load()) TakeSessionSnapshot();
      break;
    case kSurfaceLocatePointsMenu:
      if (Shell.popupMenuActive.load()) {
        ChooseInOpenMenu(Modifier(1));
      } else {
        endStep = false;
        TypeKey(VK_DOWN);
        TypeKey(VK_DOWN);
        POINT at;
        GetCursorPos(&at);
        ShowLocatePointsMenu(at);
      }
      break;
    case kSurfaceControlTrack: ControlTrackViewCommand(); break;
    case kSurfaceRecordArm: RecordArm((int)argument); break;
    case kSurfaceFxPatchWindows: ShowOrHideFxPatchWindows(); break;
    case kSurfaceScrollZoomMixer: ScrollZoomMixerBy(argument ? 64 : -64); break;
    case kSurfaceNextControlTrackEntry: case kSurfacePreviousControlTrackEntry: LocateToAdjacentControlTrackEntry(command == kSurfacePreviousControlTrackEntry ? 1 : 0); break;
    case kSurfaceDeleteControlTrackEntries: if (EngineIdle()) DeleteSelectedControlTrackEntries(); break;
    case kSurfaceLoopRecord:
      MultiTakeSettings.loopRecord = MultiTakeSettings.loopRecord ? 0 : (int32_t)argument;
      QueueControllerOut(0, 0, kSurfaceLoopRecord, MultiTakeSettings.loopRecord);
      break;
    case kSurfaceGotoLocatePoint1: case kSurfaceGotoLocatePoint2: case kSurfaceGotoLocatePoint3: case kSurfaceGotoLocatePoint4:
      GiveKey(1, VK_SHIFT);
      GotoLocatePoint(command - kSurfaceGotoLocatePoint1);
      break;
    case kSurfaceUiJogLocate: {
      const SamplePosition target = (SamplePosition)(uint32_t)argument;
      ActivateMultiTrack();
      SurfaceLocate(target);
      ForgetPendingJogTarget(target);
      if (MtMarkedArea.markDragMode) {
        DragMtMarkToCursor((word & kSurfaceShiftHeld) || IsKeyDown(VK_SHIFT), 0);
        ShowMarkedTime(SessionSampleRate, 0, 0, 0);
      }
      break;
    }
    case kSurfaceUiRecordReady:
      // A Shift given with the post is for this press alone, used or not.
      if (word & kSurfaceShiftHeld) GiveOneShotKey(VK_SHIFT);
      PressRecordReadyButton();
      break;
    case kSurfaceUiLocate: SurfaceLocate((SamplePosition)(uint32_t)argument); break;
    case kSurfaceUiSelectStrip: {
      // Only the bank's latest position: a later move has its own post.
      if ((int32_t)argument != ControllerSurface.bankOffset) break;
      // The surface gets its new bank: from the current strip's change, or here.
      const int current = CurrentMixerStrip;
      SelectSurfaceStrip((int)argument);
      if (CurrentMixerStrip == current) SendMixerBankToController(-1, -1);
      break;
    }
    case kSurfaceUiSelectAddressedStrip: {
      // The bank stays where it is while the mixers follow the strip.
      const int32_t follows = Prefs.mixerFollowsController;
      Prefs.mixerFollowsController = 0;
      SelectSurfaceStrip((int)argument);
      Prefs.mixerFollowsController = follows;
      break;
    }
    case kSurfaceUiMixerLink: {
      // The mixer follows the surface page: Faders, Aux Sends, Dynamics, Eq, Input/Attenuator.
      static const int kLinks[5] = {7, 4, 2, 1, 0};
      if (argument >= 1 && argument <= 5) ClickMtMixerLink(kLinks[argument - 1]);
      break;
    }
    case kSurfaceUiTypeKey: TypeSurfaceKey(argument); break;
    case kSurfaceUiTakeBackMenuShift: TakeBackMenuShift((int)argument); break;
    case kSurfaceUiEndStep: endStep = true; break;
    default: break;
  }
  TakeBackGivenKeys();
  if (endStep) RunSurfaceEndStep();
}
