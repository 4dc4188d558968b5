// The main window (see main_window.h).
//
// The close sequence asks to save a modified session; a save that is cancelled
// or fails ends the close with the session and its edits as they were.
#include "session/regions_view.h"
#include "shell/main_window.h"
#include "shell/context_help.h"
#include "shell/context_help.h"
#include <cassert>
#include <cstdint>
#include "editing/editing_services.h"
#include "engine/build_mix.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/engine_services.h"
#include "engine/track_export.h"
#include "engine/zero_cross.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "resources/resource_ids.h"
#include "session/recent_lists.h"
#include "session/region_table.h"
#include "session/session_services.h"
#include "session/sound_file_table.h"
#include "shell/shell_services.h"
#include "session/session_format.h"
#include "shell/file_dialogs.h"
#include "shell/fkey_layouts.h"
#include "shell/options_setters.h"
#include "shell/setup_popups.h"
#include "engine/audio_driver_models.h"
#include "session/close_and_blend.h"
#include "session/undo_history_view.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "engine/rate_converter.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "shell/worker_threads.h"

// Holds the wParam of the latest kMsgStartTransport. It is atomic, so it can be read from another
// thread without a lock.
std::atomic<long> StartRequestArgument{0};
// Counts suppressions still outstanding. Handling kMsgAdjustEntryEdge takes one off after the edge
// has been adjusted, and that step never takes the count below zero.
std::atomic<int> UndoSuppressionCount{0};

namespace {

constexpr int kAsioResetStopReason = 13;

// The cursor names are resource numbers carried in a pointer, which is why callers cast IDC_WAIT
// or IDC_ARROW to LPCSTR. A null instance selects the system's shared cursors, which must not be
// destroyed after use.
void SetCursorByName(LPCSTR name) { SetCursor(LoadCursorA(nullptr, name)); }

// Shows a view window, brings it to the top, focuses it and checks its item.
void ShowViewCommand(HWND view, UINT id) {
  // A view that was not created makes the command do nothing, and its menu item stays unmarked.
  if (!view) return;
  KeepWindowOnScreen(view);   // a view left past a screen edge comes back into sight
  ShowWindow(view, SW_SHOW);
  BringWindowToTop(view);
  ActivateView(view);
  // The mark is set and not toggled: choosing the item of a view that is already shown raises and
  // focuses it again, it doesn't hide it.
  if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, id, MF_BYCOMMAND | MF_CHECKED);
}

// The right-side split items: the command sees Alt held once. A command that
// refuses before asking (while the engine streams) must not leave the flag
// for a later R or D key, which would then cut the wrong side.
void RunWithOneShotAlt(void (*command)(int noQuestion)) {
  OneShotAlt = true;
  command(1);
  OneShotAlt = false;
}

// These ids are written as plain numbers, so renumbering the menu resources means changing them
// here by hand. A match makes DispatchMenuCommand hold the preload thread for the whole length of
// the command.
bool PausesRamPreload(UINT id) { return id == 40002 || id == 40023 || id == 40063 || id == 40218; }

// The rate of a SampleRate menu item.
uint32_t MenuSampleRate(UINT id) {
  // Each id has its rate at the same position in the second table, so IDM_RATE_44056 at index 3
  // gives 44056. The loop runs to the length of the id table, and nothing checks that the other
  // one is as long.
  static const UINT ids[] = {IDM_RATE_11025, IDM_RATE_22050, IDM_RATE_32000, IDM_RATE_44056, IDM_RATE_44100,
                             IDM_RATE_44144, IDM_RATE_47952, IDM_RATE_48000, IDM_RATE_48048, IDM_RATE_88200,
                             IDM_RATE_96000, IDM_RATE_176400, IDM_RATE_192000};
  static const uint32_t rates[] = {11025, 22050, 32000, 44056, 44100, 44144, 47952,
                                   48000, 48048, 88200, 96000, 176400, 192000};
  for (size_t i = 0; i < sizeof ids / sizeof ids[0]; ++i)
    if (ids[i] == id) return rates[i];
  // Reached if a case label in DispatchMenuCommand names a rate id that the table lacks. A debug
  // build stops here; with asserts off the session would get 44100.
  assert(false);
  return 44100;
}

// The mixer channel at the current strip position, or -1 when out of range.
int CurrentMixerChannel() {
  // The strip is checked before it is used as an index, and the channel read from the order table
  // is checked as well. Callers can therefore use a result of 0 or more directly as a channel
  // number and need to test for nothing but -1.
  if (CurrentMixerStrip < 0 || CurrentMixerStrip >= kMixerChannelCount) return -1;
  int channel = MixerStripOrder[CurrentMixerStrip];
  return channel >= 0 && channel < kMixerChannelCount ? channel : -1;
}

}  // namespace

void HandleUserMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Each message named here must also be listed in IsHandledUserMessage, because MainWndProc asks
  // that function first. One added here alone would go to DefWindowProcA and its case would never
  // run through the window.
  switch (message) {
    case kMsgEngineStopped: CompleteEngineStop(); break;
    case kMsgStartTransport:
      // Stored before any of the button functions below is called, so the argument of this request
      // is already in place when they run.
      StartRequestArgument = static_cast<long>(wParam);
      // wParam 1: the play begins after the preload prompt (a trigger note's start).
      if (lParam != 10 && !EngineRuns()) EngineControl.preloadPrompt = wParam == 1 ? 1 : 0;
      // lParam selects the button: 10 is live input, 26 plays the marked area, 27 loops it, and
      // any other value, 0 included, presses Play. Live input mode is also the one choice that
      // leaves preloadPrompt untouched.
      if (lParam == 10) ToggleLiveInputMode();
      else if (lParam == 26) PressMtPlayMarkedAreaButton();
      else if (lParam == 27) PressMtLoopMarkedAreaButton();
      else PressMtPlayButton();
      break;
    case kMsgRecordAction:
      // Here, unlike with the transport message, an lParam outside 1 to 3 presses nothing.
      if (lParam == 1) PressRecordButton();
      else if (lParam == 2) PressRecordMonitorButton();
      else if (lParam == 3) PressRecordReadyButton();
      break;
    case kMsgRedrawMixerControl: RedrawMixerControl(static_cast<int>(wParam), static_cast<int>(lParam)); break;
    case kMsgPunchOutWait: SetCursorByName(reinterpret_cast<LPCSTR>(IDC_WAIT)); break;
    case kMsgTakeCompleted:
      // Undoes the wait cursor that kMsgPunchOutWait put up, before the finished take is shown.
      SetCursorByName(reinterpret_cast<LPCSTR>(IDC_ARROW));
      ShowRecordedTakeInSoundFileView();
      break;
    case kMsgRegionsPreloaded: DrawRegionsTitle(true, false); break;
    case kMsgAsioReset:
      // The driver can't be restarted under a running engine. In that case a stop is requested
      // with the reset reason and this handler leaves the driver alone; with the engine at rest
      // the driver is stopped and started again on the spot.
      if (EngineRunning) {
        RequestEngineStop(kAsioResetStopReason);
      } else {
        StopAsioDriver();
        StartAsioDriver();
      }
      break;
    case kMsgSyncWaitIndicator: ShowSyncWaitIndicator(); break;
    case kMsgSyncTriggerStart: case kMsgSyncAutoStop: case kMsgSyncAdoptRate: HandleSyncMessage(message, wParam, lParam); break;
    case kMsgSyncTriggered:
      ShowMarkedTime(SessionSampleRate, 0, 0, 0);
      DrawTimeStatusCaption();
      break;
    case kMsgAdjustEntryEdge: {
      // The adjustment comes before the count is lowered, so the suppression that belongs to this
      // message still holds while the entries change.
      AdjustMtEntriesAt(static_cast<SamplePosition>(wParam), static_cast<int>(lParam));
      int n = UndoSuppressionCount.load();
      // Lowers the count by one but stops at zero, which a plain atomic decrement would not do. If
      // another thread changes the count in between, the exchange fails, n is reloaded with the
      // new value and tested again. A count of 2 becomes 1; a count of 0 skips the loop.
      while (n > 0 && !UndoSuppressionCount.compare_exchange_weak(n, n - 1)) {}
      break;
    }
    case kMsgRemoteCommand: RunRemoteCommand(wParam, lParam); break;
    case kMsgAutomationLimit: ReportAutomationEntryLimit(); break;
    case kMsgRegionsListChanged: RebuildRegionsListAsAsked(); break;
    case kMsgDebugValues:
      ShowDebugValues(static_cast<long>(wParam), static_cast<long>(lParam), 0, 0, 'x');
      break;
    default: break;
  }
}

namespace {

bool IsHandledUserMessage(UINT m) {
  // The gate for HandleUserMessage: messages listed here are answered with 0 by MainWndProc,
  // others go on to the default procedure. The two switches must name the same set.
  switch (m) {
    case kMsgEngineStopped: case kMsgStartTransport: case kMsgRecordAction: case kMsgRedrawMixerControl:
    case kMsgPunchOutWait: case kMsgTakeCompleted: case kMsgRegionsPreloaded: case kMsgAsioReset:
    case kMsgSyncWaitIndicator: case kMsgSyncTriggered: case kMsgAdjustEntryEdge: case kMsgRemoteCommand:
    case kMsgAutomationLimit: case kMsgRegionsListChanged:
    case kMsgDebugValues: case kMsgSyncTriggerStart: case kMsgSyncAutoStop: case kMsgSyncAdoptRate:
      return true;
    default: return false;
  }
}

void HandleSysCommand(HWND window, WPARAM wParam, LPARAM lParam, LRESULT* result, bool* handled) {
  // Windows uses the low four bits of wParam for itself, so they are masked off before comparing.
  // A double click on the caption, for example, can send 0xF032, which becomes 0xF030,
  // SC_MAXIMIZE.
  UINT command = static_cast<UINT>(wParam & 0xFFF0);
  *handled = true;
  // Maximize and restore are carried out here whether or not the engine runs, so this test has to
  // stay ahead of the EngineRunning block, which would swallow them. They act on Shell.mainWindow
  // even when the message reached another window of the class.
  if (command == SC_MAXIMIZE || command == SC_RESTORE) {
    // The hold spans the size change and the update of the views, and must be ended on each way
    // out. The minimize branch below keeps the same pairing.
    BeginMtRedrawHold();
    ShowWindow(Shell.mainWindow, command == SC_MAXIMIZE ? SW_SHOWMAXIMIZED : SW_RESTORE);
    if (Views.progressBar) ShowWindow(Views.progressBar, SW_HIDE);
    UpdateAllViews();
    EndMtRedrawHold();
    // The size change can move the keyboard focus, so it is handed back to the view that had it.
    if (Shell.focusedView) SetFocus(Shell.focusedView);
    *result = 0;
    return;
  }
  // During a run minimize is let through and the remaining system commands are dropped with a
  // result of 0. That includes SC_CLOSE, so Alt+F4 doesn't turn into WM_CLOSE while the engine
  // runs. At rest, the flag is cleared at the end and MainWndProc passes the command to Windows.
  if (EngineRunning) {
    if (command == SC_MINIMIZE) {
      // Windows does the minimizing itself inside this call, so the redraw hold has to be around
      // the call.
      BeginMtRedrawHold();
      *result = DefWindowProcA(window, WM_SYSCOMMAND, wParam, lParam);
      EndMtRedrawHold();
    } else {
      *result = 0;
    }
    return;
  }
  *handled = false;
}

void HandleActivateApp(HWND window, WPARAM active, LPARAM otherThread) {
  if (active) {
    // In context help mode the help takes the input and its cursor back, and the popups and views
    // are left as they are. Otherwise both are restored after the time in the background.
    if (Shell.contextHelpMode) {
      TakeContextHelpInput();
      SetCursor(Shell.helpCursor);
    } else {
      RestoreTopMostPopups();
      UpdateAllViews();
    }
    // The cursor line and marks are erased before the entries are drawn, and the line is drawn
    // last so that it lies on top of them.
    EraseMtCursorLine();
    EraseMtMarks(0);
    DrawMtEntriesOfRows(-1, 1);
    DrawMtCursorLine(-1);
  } else if (!Shell.contextHelpMode && otherThread) {
    // Runs when another thread's window takes over. A zero thread id or context help mode skips
    // it. The main window goes up first and the views are restacked after it, since raising it
    // could cover them.
    BringWindowToTop(Shell.mainWindow);
    RestackShownViews();
    UpdateWindow(Shell.mainWindow);
    // The window the user switched to is noted after our own windows were raised, and lifted again
    // at the end. Without that last step the main window could stay in front of the program just
    // chosen.
    HWND foreground = GetForegroundWindow();
    DropMainTopMost();
    if (foreground) BringWindowToTop(foreground);
  }
}

}  // namespace

void RegisterFxExecuteMessage() {
  // Windows gives the same number to each program that registers this string, so separate modules
  // can agree on it. The number is known at run time only and can't be a case label, which is why
  // MainWndProc compares it ahead of its switch.
  Shell.fxExecuteMessage = RegisterWindowMessageA("VekFxExecuteFunction");
  // Zero means that registration failed. The program goes on after the warning, and MainWndProc
  // then never matches the message.
  if (Shell.fxExecuteMessage == 0)
    ShowWarning("FX System Msg Register Failure!\nSome FX Functions May Be Limited.");
}

void DispatchMenuCommand(WPARAM wParam) {
  // Under a modal popup the views stay where the popup put them: no view
  // takes the focus back (its keys would start a play behind the popup).
  if (ModalPopupActive) {
    MessageBeep(MB_OK);
    return;
  }
  // Choosing from a menu can leave the focus away from the view being worked in. Giving it back
  // first lets commands that depend on the focused view act on the right one.
  ActivateView(Shell.previousFocusedView);
  // The high word tells a menu choice from an accelerator key; dropping it makes both run the same
  // command.
  UINT id = LOWORD(wParam);
  bool pause = PausesRamPreload(id);
  // Paired with the resume after the switch. The cases must therefore leave with break: a return
  // from inside one would skip the resume and leave the preload thread paused.
  if (pause) PauseRamPreloadThread();
  switch (id) {
    // File
    case IDM_SESSION_OPEN: OpenSessionFile(nullptr, true); break;
    case IDM_SESSION_BLEND: BlendSessionFile(nullptr); break;
    case IDM_SESSION_CLOSE: CloseSession(0, 1, 1); break;
    case IDM_SESSION_RECENT: ShowRecentSessionMenu(); break;
    case IDM_SESSION_SAVE: SaveSessionCommand(0); break;
    case IDM_SESSION_SAVE_AS: SaveSessionCommand(1); break;
    case IDM_SESSION_SAVE_COPY: SaveSessionCommand(2); break;
    case IDM_TRIM_HANDLES_0: SaveAndTrimSession(0); break;
    case IDM_TRIM_HANDLES_500MS: SaveAndTrimSession(500); break;
    case IDM_TRIM_HANDLES_1S: SaveAndTrimSession(1000); break;
    case IDM_TRIM_HANDLES_2S: SaveAndTrimSession(2000); break;
    case IDM_TRIM_HANDLES_4S: SaveAndTrimSession(4000); break;
    case IDM_TRIM_HANDLES_10S: SaveAndTrimSession(10000); break;
    case IDM_TRIM_HANDLES_20S: SaveAndTrimSession(20000); break;
    case IDM_TRIM_HANDLES_30S: SaveAndTrimSession(30000); break;
    case IDM_SESSION_REPATH: SaveSessionWithNewPath(); break;
    case IDM_IMPORT_OLD_EDIT_LIST: ImportOldEditList(nullptr); break;
    case IDM_SF_ADD_TO_MT: AddSoundFileToMT(nullptr); break;
    case IDM_SF_ADD_AS_REGION: AddSoundFileAsRegion(nullptr); break;
    case IDM_SF_OPEN: OpenSoundFile(nullptr, 0, 1); break;
    case IDM_SF_OPEN_TO_MT: OpenSoundFileToMT(nullptr); break;
    case IDM_SF_OPEN_TO_REGION: OpenSoundFileToRegion(nullptr); break;
    case IDM_SF_OPEN_REFRESH: RefreshPeakData(nullptr, 1); break;
    case IDM_SF_CLOSE: CloseSoundFile(1); break;
    case IDM_SF_RECENT: ShowRecentSoundFileMenu(); break;
    case IDM_MIXTPL_OPEN: OpenMixTemplate(nullptr, 0); break;
    case IDM_MIXTPL_OPEN_NO_LABELS: OpenMixTemplate(nullptr, 1); break;
    case IDM_MIXTPL_SAVE: SaveMixTemplate(nullptr); break;
    case IDM_MIXTPL_SAVE_DEFAULT: SaveDefaultMixTemplate(); break;
    case IDM_MIXTPL_CLEAR_DEFAULT: ClearDefaultMixTemplate(); break;
    case IDM_RECTPL_OPEN: OpenRecordTemplateFile(nullptr); break;
    case IDM_RECTPL_SAVE: SaveRecordTemplateFile(nullptr); break;
    case IDM_MIDITPL_OPEN: OpenMidiControlTemplate(nullptr); break;
    case IDM_MIDITPL_SAVE: SaveMidiControlTemplate(nullptr); break;
    case IDM_MIDITPL_CLEAR: ClearMidiControlTemplate(); break;
    case IDM_FKEY_OPEN:
    case IDM_FKEY_OPEN_ALT:
      // A result of 0 means that the layouts were loaded; otherwise the present layout and focus
      // stay. The comparison with the second id serves as an index too: the normal command reads
      // FKeyLayouts[0], the alternate one FKeyLayouts[1].
      if (LoadFKeyFile(nullptr, false, id == IDM_FKEY_OPEN_ALT) == 0) {
        RecallFKeyLayout(0, true);
        FocusViewByNumber(FKeyLayouts[id == IDM_FKEY_OPEN_ALT].value[kFkFocusedView][0]);
      }
      break;
    case IDM_FKEY_SAVE: SaveFKeyFile(false, 0); break;
    case IDM_FKEY_SAVE_ALT: SaveFKeyFile(false, 1); break;
    case IDM_FKEY_SAVE_DEFAULT:
      // The default consists of two files, one for each set. A result of 2 from the first save
      // leaves the second unwritten; other results go on to it.
      if (SaveFKeyFile(true, 0) != 2) SaveFKeyFile(true, 1);
      break;
    case IDM_FKEY_CLEAR_DEFAULT: ClearDefaultFKeyFiles(); break;
    case IDM_PREFS_OPEN: OpenPreferencesFile(); break;
    case IDM_PREFS_SAVE: SavePreferences(false); break;
    case IDM_PREFS_SAVE_DEFAULT: SavePreferences(true); break;
    case IDM_PREFS_CLEAR_DEFAULT: ClearDefaultPreferences(); break;
    case IDM_SHADES_OPEN: OpenShadesFile(false); break;
    case IDM_SHADES_RESET: OpenShadesFile(true); break;
    case IDM_EXIT:
      // The close is posted, not run here, so this command finishes before RunCloseSequence
      // begins. While the engine runs the item does nothing, whereas a WM_CLOSE from elsewhere
      // stops the engine first.
      if (!EngineRunning) PostMessageA(Shell.mainWindow, WM_CLOSE, 0, 0);
      break;
    // Edit
    case IDM_EDL_UNDO: UndoEdl(0); break;
    case IDM_EDL_REDO: RedoEdl(0); break;
    case IDM_EDL_RECOVER_LAST: RecoverLastEdlUndo(); break;
    case IDM_EDL_RECOVER: RecoverEdlUndo(); break;
    case IDM_EDL_UNDO_HISTORY: ShowEdlUndoHistory(); break;
    case IDM_EDL_CLEAR_HISTORY: ClearEdlUndoHistory(); break;
    case IDM_EDL_UNDO_LEVELS: SetEdlUndoLevelCount(); break;
    // Regions
    case IDM_REGION_CREATE_FROM_SF: CreateRegionFromMarkedSfArea(); break;
    case IDM_REGION_IMPORT_FROM_SF: ImportMarkedSfAreaAsNewRegion(); break;
    case IDM_REGION_UPDATE_FROM_SF: UpdateRegionFromMarkedSfArea(); break;
    case IDM_REGION_CREATE_BLANK: CreateBlankRegion(); break;
    case IDM_REGION_RENAME: RenameSelectedRegions(); break;
    case IDM_REGION_SUFFIX_BRACES: SetRegionRenameSuffixFormat(0); break;
    case IDM_REGION_SUFFIX_HYPHEN: SetRegionRenameSuffixFormat(1); break;
    case IDM_REGION_CLEAR_UNUSED: ClearUnusedRegions(); break;
    case IDM_REGION_EXPORT: ExportSoundFilesToFolder(); break;
    // MultiTrack
    case IDM_RATE_11025: case IDM_RATE_22050: case IDM_RATE_32000: case IDM_RATE_44056: case IDM_RATE_44100:
    case IDM_RATE_44144: case IDM_RATE_47952: case IDM_RATE_48000: case IDM_RATE_48048: case IDM_RATE_88200:
    case IDM_RATE_96000: case IDM_RATE_176400: case IDM_RATE_192000:
      // The id is turned into a rate by MenuSampleRate, so a rate added to these labels needs its
      // pair in the tables there.
      SetSessionSampleRate(MenuSampleRate(id), 1, 1);
      break;
    case IDM_RATE_CUSTOM: AskCustomSampleRate(); break;
    case IDM_BITS_16: SetSessionBits(16, 1); break;
    case IDM_BITS_20: SetSessionBits(20, 1); break;
    case IDM_BITS_24: SetSessionBits(24, 1); break;
    case IDM_DITHER_OFF: SetDitherType(0); break;
    case IDM_DITHER_TYPE1: SetDitherType(1); break;
    case IDM_DITHER_TYPE2: SetDitherType(2); break;
    case IDM_DITHER_TYPE3: SetDitherType(3); break;
    case IDM_ENTRY_NAME_OFF: SetEntryNamePosition(0); break;
    case IDM_ENTRY_NAME_CENTER: SetEntryNamePosition(1); break;
    case IDM_ENTRY_NAME_TOP: SetEntryNamePosition(2); break;
    case IDM_ENTRY_NAME_BOTTOM: SetEntryNamePosition(3); break;
    case IDM_ENTRY_NAME_AUTO_STEREO: SetEntryNamePosition(10); break;
    // The edit commands ask no confirmation when chosen from the menu.
    case IDM_MT_SPLIT_KEEP: SplitKeepMtEntries(1); break;
    case IDM_MT_SPLIT_REMOVE_LEFT: SplitRemoveMtEntries(1); break;
    // The right-hand variants call the same function as the left-hand ones; the one-shot Alt flag
    // is what selects the other side.
    case IDM_MT_SPLIT_REMOVE_RIGHT: RunWithOneShotAlt(SplitRemoveMtEntries); break;
    case IDM_MT_SPLIT_DELETE_LEFT: SplitDeleteMtEntries(1); break;
    case IDM_MT_SPLIT_DELETE_RIGHT: RunWithOneShotAlt(SplitDeleteMtEntries); break;
    case IDM_MT_SPLIT_MARK_LEFT: SplitMarkMtEntries(1); break;
    case IDM_MT_UPDATE_BOUNDARY: AdjustMtEntriesAt(MtCursor, 0); break;
    case IDM_MT_REPLACE_ENTRY: ReplaceMtEntry(1); break;
    case IDM_MT_SOFT_CLIPPING: ToggleMtSoftClipping(); break;
    case IDM_MT_SOFTEDGE_DISPLAY: ToggleSoftEdgeDisplay(); break;
    case IDM_MT_RECORD_MARK_DISPLAY: ToggleRecordMarkDisplay(); break;
    case IDM_MT_DBLCLK_TO_SF: ToggleDblClkTransferToSf(); break;
    case IDM_MT_EDGE_VSCROLL: ToggleEdgeVerticalScroll(); break;
    case IDM_MT_RETAKE_ALL_DISABLED: ToggleRetakeAllDisabled(); break;
    case IDM_WHEEL_HOTTRACK: SetWheelMode(0); break;
    case IDM_WHEEL_ZOOM: SetWheelMode(1); break;
    // Mixer
    case IDM_MIXER_CLEAR_TO_DEFAULT: ResetMixerToDefaultTemplate(1); break;
    case IDM_MIXER_CLEAR_LABELS: ClearAllMixerLabels(1); break;
    case IDM_MIXER_CLEAR_SELECTED_LABELS: ClearSelectedMixerLabels(1); break;
    case IDM_MIXER_CLEAR_CHANNEL:
      // With the strip position out of range the channel is -1 and the command quietly does
      // nothing, so no channel is reset by mistake.
      if (int channel = CurrentMixerChannel(); channel >= 0) ResetMixerChannelToDefaults(channel);
      break;
    case IDM_MIXER_SNAPSHOT_TO_AUTOMATION:
      if (int channel = CurrentMixerChannel(); channel >= 0) SnapshotMixerChannelToAutomation(channel);
      break;
    case IDM_METER_ACTIVE_FULL: ToggleMixerMeterActive(0); break;
    case IDM_METER_ACTIVE_EXPLODED: ToggleMixerMeterActive(1); break;
    // These arguments are the stored codes that SetAllMarks compares to choose the marked item.
    // Changing one here without the table there would leave the group without a mark.
    case IDM_PEAKHOLD_OFF: SetMeterPeakHold(1); break;
    case IDM_PEAKHOLD_INFINITE: SetMeterPeakHold(2); break;
    case IDM_PEAKHOLD_SLOW: SetMeterPeakHold(50); break;
    case IDM_PEAKHOLD_FAST: SetMeterPeakHold(20); break;
    case IDM_METER_RESPONSE_SLOW: SetMeterResponse(1); break;
    case IDM_METER_RESPONSE_MED: SetMeterResponse(2); break;
    case IDM_METER_RESPONSE_FAST: SetMeterResponse(3); break;
    case IDM_TAPER_STANDARD_LOG: SetChanFaderTaper(0, 1); break;
    case IDM_TAPER_EXPANDED_LOG: SetChanFaderTaper(1, 1); break;
    case IDM_TAPER_CONDENSED_LOG: SetChanFaderTaper(2, 1); break;
    case IDM_TAPER_LINEAR: SetChanFaderTaper(3, 1); break;
    case IDM_TAPER_CUSTOM:
      SetChanFaderTaper(4, 1);
      ShowExplodedMixerAtCursor();
      break;
    case IDM_NAVLINK_FULL_MIXER_TO_MT: ToggleMixerOption(1); break;
    case IDM_NAVLINK_CHANNEL_ORDER_TO_MT: ToggleMixerOption(5); break;
    case IDM_NAVLINK_MIXER_TO_CONTROLLER: ToggleMixerOption(6); break;
    case IDM_FULL_MIXER_LABEL_TOP: SetFullMixerStripAlignment(0); break;
    case IDM_FULL_MIXER_LABEL_CENTER: SetFullMixerStripAlignment(1); break;
    case IDM_FULL_MIXER_LABEL_BOTTOM: SetFullMixerStripAlignment(2); break;
    case IDM_MIXER_LINK_VOFFSET_TO_FKEYS: ToggleLinkMixerVOffsetToFKeys(); break;
    case IDM_MIXER_HOT_CHANNEL_COLOR: ChooseHotChannelColor(); break;
    case IDM_MIXER_PREFX_ROUTING: ShowPreFxRoutingMenu(); break;
    case IDM_MIXER_DYN_ROUTING: ShowDynRoutingMenu(); break;
    case IDM_MIXER_RECORD_TAP_BEFORE_EQ: ToggleRecordTapBeforeEqDyn(); break;
    case IDM_SOLO_IN_PLACE: SetSoloMode(0); break;
    case IDM_SOLO_BUS_PRE: SetSoloMode(1); break;
    case IDM_SOLO_BUS_POST: SetSoloMode(2); break;
    case IDM_SOLO_BUS_DEVICE: ChooseSoloBusDevice(); break;
    case IDM_SOLO_BUS_LEVEL: ChooseSoloBusLevel(); break;
    case IDM_LIVE_INPUT_MODE: ToggleLiveInputMode(); break;
    // Process/MixDown
    case IDM_BUILD_MIX_TO_FILES: BuildMixToFiles(-1); break;
    case IDM_BUILD_MIX_TO_HOTTRACK: BuildMixToFiles(HotTrackRow); break;
    case IDM_BUILD_MIX_TO_FX: BuildMixToFx(); break;
    case IDM_EXPORT_TRACKS_DRY: ExportTracksToSoundFiles(0); break;
    case IDM_EXPORT_TRACKS_MIXED: ExportTracksToSoundFiles(1); break;
    // Automation
    case IDM_AUTOMATION_CLEAR_TRACK: ClearAllAutomation(HotTrackRow); break;
    case IDM_AUTOMATION_FADE_DN_UP:
      // This command tests for a running engine itself, as does its counterpart for fading up, and
      // is ignored during a run.
      if (!EngineRunning) FadeToNextAutomationEntry(0);
      break;
    case IDM_AUTOMATION_FADE_UP:
      if (!EngineRunning) FadeToNextAutomationEntry(1);
      break;
    case IDM_SLOPE_MUTE: SetDefaultSlopeMs(0); break;
    case IDM_SLOPE_FADER: SetDefaultSlopeMs(1); break;
    case IDM_SLOPE_PAN: SetDefaultSlopeMs(2); break;
    case IDM_SLOPE_CHANGE_MARKED: ChangeSlopeOfMarkedAutomation(); break;
    case IDM_AUTOMATION_DISABLE: ToggleDisableAutomation(); break;
    // View
    case IDM_VIEW_FULL_MIXER: ShowViewCommand(Views.fullMixer, id); break;
    case IDM_VIEW_MULTITRACK: ShowViewCommand(Views.multiTrack, id); break;
    case IDM_VIEW_REGIONS: ShowViewCommand(Views.regions, id); break;
    case IDM_VIEW_SOUNDFILE:
      ShowViewCommand(Views.soundFile, id);
      // The sound file view has a separate info window, which ShowViewCommand knows nothing of. It
      // is shown and painted at once along with its view.
      if (Views.soundFile && Views.soundFileInfo) {
        ShowWindow(Views.soundFileInfo, SW_SHOW);
        UpdateWindow(Views.soundFileInfo);
      }
      break;
    case IDM_VIEW_AUTOMATION_GALLERY: ShowViewCommand(Views.automationGallery, id); break;
    case IDM_VIEW_FILE: ShowFileView(); break;
    case IDM_VIEW_FX_CHOICES: ShowFxChoicesWindow(); break;
    case IDM_VIEW_FX_PRE_PATCHES: ShowFxPrePatchesWindow(); break;
    case IDM_VIEW_FX_POST_PATCHES: ShowFxPostPatchesWindow(); break;
    case IDM_VIEW_FX_FRES_PATCHES: ShowFxFResPatchesWindow(); break;
    case IDM_VIEW_CONTROL_TRACK: ShowControlTrackView(); break;
    case IDM_VIEW_MIDI_MODULE: OpenMidiModuleWindow(); break;
    // TimeLine
    case IDM_TIME_MODE_TIME: SetTimeMode(0); break;
    case IDM_TIME_MODE_SMPTE: SetTimeMode(1); break;
    case IDM_TIME_MODE_TEMPO: SetTimeMode(2); break;
    case IDM_TIME_MODE_SAMPLES: SetTimeMode(3); break;
    case IDM_ZERO_LOCATE_SET: SetZeroLocatePoint(); break;
    case IDM_ZERO_LOCATE_CLEAR: ClearZeroLocatePoint(); break;
    // The tempo and tempo map commands share one handler, which gets the id to tell them apart.
    case IDM_TEMPO_SET: HandleTempoMenuCommand(id); break;
    case IDM_TEMPO_FROM_MARKED: HandleTempoMenuCommand(id); break;
    case IDM_TIME_SIGNATURE_SET: HandleTempoMenuCommand(id); break;
    case IDM_TICK_RESOLUTION_SET: HandleTempoMenuCommand(id); break;
    case IDM_TEMPOMAP_TEMPO: HandleTempoMenuCommand(id); break;
    case IDM_TEMPOMAP_FROM_MARKED: HandleTempoMenuCommand(id); break;
    case IDM_TEMPOMAP_TIME_SIGNATURE: HandleTempoMenuCommand(id); break;
    case IDM_TEMPOMAP_MEASURE_COUNT: HandleTempoMenuCommand(id); break;
    case IDM_TEMPOMAP_CLEAR_ENTRY: HandleTempoMenuCommand(id); break;
    case IDM_TEMPOMAP_CLEAR: HandleTempoMenuCommand(id); break;
    case IDM_SNAP_TO_GRID: ToggleSnapToGrid(); break;
    case IDM_AUTO_SNAP_SELECT: ToggleAutoSnapInSelectMode(); break;
    case IDM_AUTO_SNAP_SHIFT: ToggleAutoSnapWhenShifting(); break;
    case IDM_GRID_TIME: EditTimeGridSize(); break;
    case IDM_GRID_SMPTE: EditSmpteGridSize(); break;
    case IDM_GRID_TEMPO: ChooseTempoGridNoteValue(); break;
    case IDM_GRID_SAMPLES: EditSamplesGridSize(); break;
    // Smpte/Midi
    case IDM_SMPTE_30_ND: case IDM_SMPTE_30_DROP: case IDM_SMPTE_2997_ND: case IDM_SMPTE_2997_DROP:
    case IDM_SMPTE_25: case IDM_SMPTE_24:
      // Derives the code from the distance to the first id, so the six ids must be consecutive and
      // in the order of the menu table in main_menu.cpp. IDM_SMPTE_2997_ND lies 2 after the first
      // and gives 3, the code that marks it there.
      SetSmpteFrameRate(static_cast<int>(id - IDM_SMPTE_30_ND) + 1);
      break;
    case IDM_SYNC_GEN_SMPTE: case IDM_SYNC_GEN_MTC: case IDM_SYNC_GEN_SMPTE_MTC: case IDM_SYNC_TRIGGER_SMPTE:
    case IDM_SYNC_TRIGGER_MTC: case IDM_SYNC_CHASE_SMPTE: case IDM_SYNC_CHASE_MTC: {
      // The modes are numbered from 1 by the distance to the first id, which leaves 0 free to mean
      // off. With consecutive ids, IDM_SYNC_GEN_MTC gives 2; choosing it while SyncMode is already
      // 2 calls SetSyncMode(0).
      int mode = static_cast<int>(id - IDM_SYNC_GEN_SMPTE) + 1;
      SetSyncMode(SyncMode == mode ? 0 : mode);   // a second choice switches sync off
      break;
    }
    case IDM_SYNC_ADVANCE: AskSyncTriggerAdvance(); break;
    case IDM_SYNC_DELAY_FRAMES: AskSyncDelayFrameCount(); break;
    case IDM_SYNC_LATENCY: AskSyncLatencyAdjust(); break;
    case IDM_SYNC_AUTO_FORMAT: ToggleSyncAutoFormatDetect(); break;
    case IDM_SYNC_AUTO_STOP: ToggleSyncAutoStopDetect(); break;
    case IDM_SYNC_RECORD_SRP: ToggleSyncTriggerRecordSrp(); break;
    case IDM_SMPTE_START_OFFSET: AskSmpteStartOffset(); break;
    case IDM_MIDICTL_IN: ToggleMidiControlIn(); break;
    // The first argument separates input (0) from output (1). The second counts the filters from
    // 1, while the marks in CheckMidiControlMarks read their arrays from 0.
    case IDM_MIDICTL_IN_FADERS_OFF: ToggleMidiControlFilter(0, 1); break;
    case IDM_MIDICTL_IN_MUTES_OFF: ToggleMidiControlFilter(0, 2); break;
    case IDM_MIDICTL_IN_SOLOS_OFF: ToggleMidiControlFilter(0, 3); break;
    case IDM_MIDICTL_OUT: ToggleMidiControlOut(); break;
    case IDM_MIDICTL_OUT_FADERS_OFF: ToggleMidiControlFilter(1, 1); break;
    case IDM_MIDICTL_OUT_MUTES_OFF: ToggleMidiControlFilter(1, 2); break;
    case IDM_MIDICTL_OUT_SOLOS_OFF: ToggleMidiControlFilter(1, 3); break;
    // Options
    case IDM_AUDIO_SETUP: OpenAudioSetup(); break;
    case IDM_MIDI_SETUP: OpenMidiSetup(); break;
    case IDM_SYNC_SETUP: OpenSyncSetup(); break;
    case IDM_PATH_SETUP: OpenPathSetup(); break;
    case IDM_DRIVER_STANDARD: SelectStandardMultiMediaDriver(); break;
    case IDM_DRIVER_HI_PERFORMANCE: ToggleHiPerformanceMultiMedia(); break;
    case IDM_DRIVER_WDM_24BIT: Toggle24BitWdmMultiMedia(); break;
    case IDM_DRIVER_TAVIX: ToggleTavixProtocol(); break;
    case IDM_DRIVER_ASIO: ChooseAsioDriverPopup(); break;
    case IDM_ASIO_SETUP: OpenAsioControlPanel(); break;
    case IDM_ASIO_SKIP_FIRST_PRELOAD: ToggleAsioSkipFirstBufferPreload(); break;
    case IDM_LOOPBACK_LATENCY: SetLoopbackLatency(); break;
    case IDM_CTRL_TRACK_COM1: OpenControlTrackComPort(1); break;
    case IDM_CTRL_TRACK_COM2: OpenControlTrackComPort(2); break;
    case IDM_COM_PORT_SETUP: RunComPortSetupMenu(); break;
    case IDM_AUTO_EDL_UNDO: ToggleAutoEdlUndo(); break;
    case IDM_AUTO_ZERO_CROSS: ToggleAutoZeroCross(); break;
    case IDM_AUTO_RECORD_SOFTEDGE: EditAutoRecordSoftEdge(); break;
    case IDM_AUTO_RECORD_SRP_LATCH: ToggleAutoRecordSrpLatch(); break;
    case IDM_MONITOR_SWITCH_OFF: SelectAudioMonitorSwitching(0); break;
    case IDM_MONITOR_SWITCH_RME_ZLM: SelectAudioMonitorSwitching(1); break;
    case IDM_MONITOR_SWITCH_TAPE_PLAYBACK: SelectAudioMonitorSwitching(2); break;
    case IDM_MONITOR_SWITCH_TAPE_INPUT: SelectAudioMonitorSwitching(3); break;
    case IDM_SF_FIXED_SCROLL: ToggleSoundFileFixedScroll(); break;
    case IDM_PRIORITY_HIGH: SetProcessPriorityClass(128, false); break;
    case IDM_PRIORITY_REALTIME: SetProcessPriorityClass(256, false); break;
    case IDM_MONITORS_SINGLE: SetMonitorConfiguration(0); break;
    case IDM_MONITORS_DUAL_LR: SetMonitorConfiguration(1); break;
    case IDM_MONITORS_DUAL_TB: SetMonitorConfiguration(2); break;
    case IDM_RESOLUTION_OVERRIDE: ToggleResolutionOverride(); break;
    // Info
    case IDM_HELP_CONTENTS: ShowHelpFile(); break;
    case IDM_CONTEXT_HELP: ToggleContextHelpMode(); break;
    case IDM_RELEASE_NOTES: ShowReleaseNotes(); break;
    case IDM_ABOUT: ShowAboutBox(); break;
    case IDM_DEBUG_BOX: OpenDebugBox(); break;
    default:
      // Groups with consecutive ids are handled by range, and the distance from the first id is
      // the setting: the third play quality item gives 2, the value that SetAllMarks compares. The
      // library range covers six views. An id that fits no range is ignored.
      if (id >= IDM_PLAY_SRC_LOWEST && id <= IDM_PLAY_SRC_HIGHEST) SetRateConversionQuality(0, id - IDM_PLAY_SRC_LOWEST);
      else if (id >= IDM_BUILD_SRC_LOWEST && id <= IDM_BUILD_SRC_HIGHEST) SetRateConversionQuality(1, id - IDM_BUILD_SRC_LOWEST);
      else if (id >= IDM_POPUP_POS_TOP_LEFT && id <= IDM_POPUP_POS_FOLLOW_MOUSE) SetPopupPosition(id - IDM_POPUP_POS_TOP_LEFT);
      else if (id >= IDM_VIEW_LIBRARY && id <= IDM_VIEW_LIBRARY + 5) ShowViewCommand(Views.library[id - IDM_VIEW_LIBRARY], id);
      break;
  }
  // Uses the answer kept from before the switch, so the thread is resumed exactly when this call
  // paused it.
  if (pause) ResumeRamPreloadThread();
}

// The close of either window of the main class, the main window or the hidden
// MainAlt (a tool that closes the program's windows by class reaches MainAlt
// first), ends the program: once the views are hidden and the session closed
// there is nothing left to go back to. A close that comes after the sequence
// has run (the pause is set, the quit is on its way) is ignored.
bool RunCloseSequence() {
  // Refuses a close under a modal popup and one that arrives after the shutdown has begun.
  // GlobalPauseFlag is set further down, past the last point where the user can still cancel, so a
  // cancelled close can be tried again.
  if (ModalPopupActive || GlobalPauseFlag) return false;
  // A close from outside (the taskbar, the window manager, the desktop
  // shutting down) may come during a run: the run ends first, so nothing
  // plays from the buffers the close frees.
  StopEngineForClose();
  UpdateAllViews();
  if (SessionModified) {
    // Cancel returns with the session untouched. Yes goes on only if SaveSessionCommand returns 0.
    // No falls through and gives up the edits.
    int answer = ShowMessageBox(Shell.mainWindow, "Update Current EditList File Before Exiting?", "NOTICE!",
                                MB_ICONQUESTION, kMbYesNoCancel, -1, -1);
    if (answer == kMbResultCancel) return false;
    if (answer == kMbResultYes && SaveSessionCommand(0) != 0) return false;   // not saved: keep the session
    // Reached after a successful save or after No. In both cases nothing is left to save, and the
    // rest of the close runs with the session marked unmodified.
    SessionModified = false;
  }
  // A close that came while a menu was open (the close then runs inside the
  // menu's loop) closes the menu too, so that the loop returns.
  EndMenu();
  PopupTitle[0] = 0;
  // The copy is bounded by the size of the prompt buffer and ends with a zero even if the text had
  // to be cut.
  lstrcpynA(PopupPrompt, "Shutdown In Progress", sizeof PopupPrompt);
  ShowMessagePopup(-1, -1, 200, 64, -1, -1);
  // From here on the close can't be refused, and a second WM_CLOSE returns at the top of the
  // function.
  GlobalPauseFlag = true;
  QuitHelpViewer();
  // Blocks the window's thread for one second: no posted message is handled in that time, so the
  // shutdown popup has to be on the screen before it.
  Sleep(1000);
  // The preload thread is held before the session is closed, so that it isn't reading session data
  // while that is being released. The close doesn't resume it.
  PauseRamPreloadThread();
  CloseSession(1, 1, 1);
  HideAllViews();
  // Only posts the quit. The message loop ends after this call has returned, and the windows still
  // exist until then.
  PostQuitMessage(0);
  return true;
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Zero is the mark of a failed registration, but it is also the number of WM_NULL. Without the
  // first test such a harmless message would be taken for a request to run an FX function.
  if (Shell.fxExecuteMessage != 0 && message == Shell.fxExecuteMessage) {
    ExecuteFxFunction(wParam, lParam);
    return 0;
  }
  switch (message) {
    case WM_SETFOCUS:
      // While a message box is up the focus is sent on to it, so that keys don't reach the main
      // window behind it.
      if (Shell.messageBoxUp && Shell.messageBoxWindow) SetFocus(Shell.messageBoxWindow);
      else ActivateView(Shell.mainWindow);
      return 0;
    case WM_PAINT:
      // The hidden window of the class also uses this procedure. Its paint falls through to
      // DefWindowProcA, which validates the region; returning 0 without that would make WM_PAINT
      // repeat.
      if (window == Shell.mainWindow) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        DrawMainTitleBar(dc);
        EndPaint(window, &ps);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      DrawMainBackground(reinterpret_cast<HDC>(wParam));
      // A nonzero answer tells Windows that the background is done, so it doesn't fill it with the
      // class brush.
      return 1;
    case WM_CLOSE:
      // The result isn't needed: 0 is returned whether the close ran or was refused. Passing the
      // message on would let DefWindowProcA destroy the window even after the user chose Cancel.
      RunCloseSequence();
      return 0;
    case WM_ACTIVATEAPP:
      HandleActivateApp(window, wParam, lParam);
      break;
    case WM_SETCURSOR:
      // Returning without the default handling keeps Windows from putting the class cursor back,
      // so the wait cursor set for the punch-out stays during mouse moves.
      if (PunchOutPending) return 0;
      break;
    case WM_GETMINMAXINFO: {
      MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // Limits the height alone and leaves the width as Windows filled it in. The frame, menu bar
      // and title must stay visible: with heights of 8, 20 and 24 the window can't be dragged
      // lower than 52.
      info->ptMinTrackSize.y = Shell.screen.sizeFrameY2 + Shell.screen.menuHeight + SkinMetrics.mainTitleHeight;
      return 0;
    }
    case WM_NCACTIVATE:
      // TRUE replaces the real state, so the frame is drawn as active even when another window has
      // the activation.
      return DefWindowProcA(window, message, TRUE, lParam);
    case WM_WINDOWPOSCHANGED: {
      // Whatever brought the main window up (an activation, a click on its
      // background or menu bar, a box or dialog that went), the shown views
      // stay above it on the screen.
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      // Restacks after a change of stacking order or when the window is being shown. A plain move
      // or resize carries SWP_NOZORDER without SWP_SHOWWINDOW and is left alone, which spares the
      // views needless restacking.
      if (window == Shell.mainWindow && (!(pos->flags & SWP_NOZORDER) || (pos->flags & SWP_SHOWWINDOW)))
        RestackShownViews();
      // Must still be passed on, because DefWindowProcA produces WM_SIZE and WM_MOVE from this
      // message.
      return DefWindowProcA(window, message, wParam, lParam);
    }
    case WM_KEYDOWN:
      // Outside help mode these four keys go on to the default procedure. Other keys end here with
      // 0 in either mode.
      if (wParam == VK_PRIOR || wParam == VK_NEXT || wParam == VK_UP || wParam == VK_DOWN) {
        if (!Shell.contextHelpMode) break;
        // Negative amounts scroll up. Page Up and Page Down move by 1000 and the arrows by 1, the
        // same steps that the mouse wheel uses with and without Shift.
        ScrollHelpText(wParam == VK_PRIOR ? -1000 : wParam == VK_NEXT ? 1000 : wParam == VK_UP ? -1 : 1);
      }
      return 0;
    case WM_COMMAND:
      DispatchMenuCommand(wParam);
      return 0;
    case WM_SYSCOMMAND: {
      LRESULT result = 0;
      bool handled = false;
      HandleSysCommand(window, wParam, lParam, &result, &handled);
      // An unhandled command breaks out of the switch instead, so that Windows still performs it.
      if (handled) return result;
      break;
    }
    case WM_MOUSEMOVE:
      if (Shell.contextHelpMode) HandleContextHelpMouse(message, wParam, lParam);
      break;
    case WM_LBUTTONDOWN:
      // The cast to short keeps the sign, which LOWORD drops: a point 10 left of the client area
      // arrives as 0xFFF6 and would otherwise read as 65526. The point is stored before either
      // handler below is called.
      LastClickPoint.x = static_cast<short>(LOWORD(lParam));
      LastClickPoint.y = static_cast<short>(HIWORD(lParam));
      if (Shell.contextHelpMode) HandleContextHelpMouse(message, wParam, lParam);
      else HandleMainTitleBarClick();
      return 0;
    case WM_RBUTTONDOWN:
      ContextHelpRightClick();
      return 0;
    case WM_MOUSEWHEEL:
      if (Shell.contextHelpMode) {
        bool page = (GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT) != 0;
        int step = page ? 1000 : 1;
        // Turning the wheel forward gives a positive delta and scrolls up, hence the minus. Just
        // the sign counts, so a delta of 240 moves the text no further than one of 120.
        ScrollHelpText(GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -step : step);
      }
      return 0;
    default:
      // Messages that the program doesn't list reach DefWindowProcA below, which Windows needs for
      // its own work on the window.
      if (IsHandledUserMessage(message)) {
        HandleUserMessage(message, wParam, lParam);
        return 0;
      }
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
