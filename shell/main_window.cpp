// The main window (see main_window.h).
//
// The close sequence asks to save a modified session; a save that is cancelled
// or fails ends the close with the session and its edits as they were.
#include "shell/main_window.h"
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "resources/resource_ids.h"
#include "session/session_services.h"
#include "shell/file_dialogs.h"
#include "shell/fkey_layouts.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_stand_ins.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "shell/worker_threads.h"

std::atomic<long> StartRequestArgument{0};
std::atomic<int> UndoSuppressionCount{0};

namespace {

constexpr int kAsioResetStopReason = 13;

void SetCursorByName(LPCSTR name) { SetCursor(LoadCursorA(nullptr, name)); }

// Shows a view window, brings it to the top, focuses it and checks its item.
void ShowViewCommand(HWND view, UINT id) {
  if (!view) return;
  ShowWindow(view, SW_SHOW);
  BringWindowToTop(view);
  ActivateView(view);
  if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, id, MF_BYCOMMAND | MF_CHECKED);
}

bool PausesRamPreload(UINT id) { return id == 40002 || id == 40023 || id == 40063 || id == 40218; }

void HandleUserMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kMsgEngineStopped: CompleteEngineStop(); break;
    case kMsgStartTransport:
      StartRequestArgument = static_cast<long>(wParam);
      if (lParam == 10) ToggleLiveInputMode();
      else if (lParam == 26) PressMtPlayMarkedAreaButton();
      else if (lParam == 27) PressMtLoopMarkedAreaButton();
      else PressMtPlayButton();
      break;
    case kMsgRecordAction:
      if (lParam == 1) PressRecordButton();
      else if (lParam == 2) PressRecordMonitorButton();
      else if (lParam == 3) PressRecordReadyButton();
      break;
    case kMsgRedrawMixerControl: RedrawMixerControl(static_cast<int>(wParam), static_cast<int>(lParam)); break;
    case kMsgPunchOutWait: SetCursorByName(reinterpret_cast<LPCSTR>(IDC_WAIT)); break;
    case kMsgTakeCompleted: SetCursorByName(reinterpret_cast<LPCSTR>(IDC_ARROW)); break;
    case kMsgRegionsPreloaded: DrawRegionsTitle(true, false); break;
    case kMsgAsioReset:
      if (EngineRunning) {
        RequestEngineStop(kAsioResetStopReason);
      } else {
        StopAsioDriver();
        StartAsioDriver();
      }
      break;
    case kMsgSyncWaitIndicator: ShowSyncWaitIndicator(); break;
    case kMsgSyncTriggered:
      ShowMarkedTime();
      DrawTimeStatusCaption();
      break;
    case kMsgAdjustEntryEdge: {
      AdjustMtEntriesAt(static_cast<SamplePosition>(wParam), static_cast<int>(lParam));
      int n = UndoSuppressionCount.load();
      while (n > 0 && !UndoSuppressionCount.compare_exchange_weak(n, n - 1)) {}
      break;
    }
    case kMsgRemoteCommand: RunRemoteCommand(wParam, lParam); break;
    case kMsgDebugValues:
      ShowDebugValues(static_cast<long>(wParam), static_cast<long>(lParam), 0, 0, 'x');
      break;
    default: break;
  }
}

bool IsHandledUserMessage(UINT m) {
  switch (m) {
    case kMsgEngineStopped: case kMsgStartTransport: case kMsgRecordAction: case kMsgRedrawMixerControl:
    case kMsgPunchOutWait: case kMsgTakeCompleted: case kMsgRegionsPreloaded: case kMsgAsioReset:
    case kMsgSyncWaitIndicator: case kMsgSyncTriggered: case kMsgAdjustEntryEdge: case kMsgRemoteCommand:
    case kMsgDebugValues:
      return true;
    default: return false;
  }
}

void HandleSysCommand(HWND window, WPARAM wParam, LPARAM lParam, LRESULT* result, bool* handled) {
  UINT command = static_cast<UINT>(wParam & 0xFFF0);
  *handled = true;
  if (command == SC_MAXIMIZE || command == SC_RESTORE) {
    BeginMtRedrawHold();
    ShowWindow(Shell.mainWindow, command == SC_MAXIMIZE ? SW_SHOWMAXIMIZED : SW_RESTORE);
    if (Views.progressBar) ShowWindow(Views.progressBar, SW_HIDE);
    UpdateAllViews();
    EndMtRedrawHold();
    if (Shell.focusedView) SetFocus(Shell.focusedView);
    *result = 0;
    return;
  }
  if (EngineRunning) {
    if (command == SC_MINIMIZE) {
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
    if (Shell.contextHelpMode) {
      SetCapture(Shell.mainWindow);
      SetFocus(Shell.mainWindow);
      SetCursor(Shell.helpCursor);
    } else {
      RestoreTopMostPopups();
      UpdateAllViews();
    }
    EraseMtCursorLine();
    EraseMtMarks(0);
    DrawMtEntriesOfRows(-1, 1);
    DrawMtCursorLine(-1);
  } else if (!Shell.contextHelpMode && otherThread) {
    BringWindowToTop(Shell.mainWindow);
    UpdateWindow(Shell.mainWindow);
    HWND foreground = GetForegroundWindow();
    DropMainTopMost();
    if (foreground) BringWindowToTop(foreground);
  }
  (void)window;
}

}  // namespace

void RegisterFxExecuteMessage() {
  Shell.fxExecuteMessage = RegisterWindowMessageA("VekFxExecuteFunction");
  if (Shell.fxExecuteMessage == 0)
    ShowMessageBox(Shell.mainWindow, "FX System Msg Register Failure!\nSome FX Functions May Be Limited.",
                   "WARNING!", MB_ICONEXCLAMATION, kMbOk, -1, -1);
}

void DispatchMenuCommand(WPARAM wParam) {
  ActivateView(Shell.previousFocusedView);
  if (ModalPopupActive) {
    MessageBeep(MB_OK);
    return;
  }
  UINT id = LOWORD(wParam);
  bool pause = PausesRamPreload(id);
  if (pause) PauseRamPreloadThread();
  switch (id) {
    case IDM_EXIT:
      if (!EngineRunning) PostMessageA(Shell.mainWindow, WM_CLOSE, 0, 0);
      break;
    case IDM_FKEY_OPEN:
    case IDM_FKEY_OPEN_ALT:
      if (LoadFKeyFile(nullptr, false, id == IDM_FKEY_OPEN_ALT) == 0) {
        RecallFKeyLayout(0, true);
        FocusViewByNumber(FKeyLayouts[id == IDM_FKEY_OPEN_ALT].value[kFkFocusedView][0]);
      }
      break;
    case IDM_FKEY_SAVE: SaveFKeyFile(false, 0); break;
    case IDM_FKEY_SAVE_ALT: SaveFKeyFile(false, 1); break;
    case IDM_FKEY_SAVE_DEFAULT:
      if (SaveFKeyFile(true, 0) != 2) SaveFKeyFile(true, 1);
      break;
    case IDM_FKEY_CLEAR_DEFAULT: ClearDefaultFKeyFiles(); break;
    case IDM_PREFS_OPEN: OpenPreferencesFile(); break;
    case IDM_PREFS_SAVE: SavePreferences(false); break;
    case IDM_PREFS_SAVE_DEFAULT: SavePreferences(true); break;
    case IDM_PREFS_CLEAR_DEFAULT: ClearDefaultPreferences(); break;
    case IDM_DEBUG_BOX: OpenDebugBox(); break;
    case IDM_HELP_CONTENTS: ShowHelpFile(); break;
    case IDM_RELEASE_NOTES: ShowReleaseNotes(); break;
    case IDM_VIEW_FULL_MIXER: ShowViewCommand(Views.fullMixer, id); break;
    case IDM_VIEW_MULTITRACK: ShowViewCommand(Views.multiTrack, id); break;
    case IDM_VIEW_REGIONS: ShowViewCommand(Views.regions, id); break;
    case IDM_VIEW_SOUNDFILE:
      ShowViewCommand(Views.soundFile, id);
      if (Views.soundFile && Views.soundFileInfo) {
        ShowWindow(Views.soundFileInfo, SW_SHOW);
        UpdateWindow(Views.soundFileInfo);
      }
      break;
    case IDM_VIEW_AUTOMATION_GALLERY: ShowViewCommand(Views.automationGallery, id); break;
    default:
      if (id >= IDM_VIEW_LIBRARY && id <= IDM_VIEW_LIBRARY + 5) ShowViewCommand(Views.library[id - IDM_VIEW_LIBRARY], id);
      break;
  }
  if (pause) ResumeRamPreloadThread();
}

bool RunCloseSequence(HWND window) {
  if (ModalPopupActive) return false;
  UpdateAllViews();
  if (SessionModified) {
    int answer = ShowMessageBox(Shell.mainWindow, "Update Current EditList File Before Exiting?", "NOTICE!",
                                MB_ICONQUESTION, kMbYesNoCancel, -1, -1);
    if (answer == kMbResultCancel) return false;
    if (answer == kMbResultYes && SaveSessionFile(0) != 0) return false;   // not saved: keep the session
    SessionModified = false;
  }
  PopupTitle[0] = 0;
  lstrcpynA(PopupPrompt, "Shutdown In Progress", sizeof PopupPrompt);
  ShowMessagePopup(-1, -1, 200, 64, -1, -1);
  GlobalPauseFlag = true;
  QuitHelpViewer();
  Sleep(1000);
  PauseRamPreloadThread();
  CloseSession(1, 1, 1);
  HideAllViews();
  if (window == Shell.mainWindow) PostQuitMessage(0);
  return true;
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (Shell.fxExecuteMessage != 0 && message == Shell.fxExecuteMessage) {
    ExecuteFxFunction(wParam, lParam);
    return 0;
  }
  switch (message) {
    case WM_SETFOCUS:
      if (Shell.messageBoxUp && Shell.messageBoxWindow) SetFocus(Shell.messageBoxWindow);
      else ActivateView(Shell.mainWindow);
      return 0;
    case WM_PAINT:
      if (window == Shell.mainWindow) {
        DrawMainTitleBar();
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      DrawMainBackground(reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_CLOSE:
      RunCloseSequence(window);
      return 0;
    case WM_ACTIVATEAPP:
      HandleActivateApp(window, wParam, lParam);
      break;
    case WM_SETCURSOR:
      if (PunchOutPending) return 0;
      break;
    case WM_GETMINMAXINFO: {
      MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize.y = Shell.screen.sizeFrameY2 + Shell.screen.menuHeight + MainTitleBarHeight();
      return 0;
    }
    case WM_NCACTIVATE:
      return DefWindowProcA(window, message, TRUE, lParam);
    case WM_KEYDOWN:
      if (wParam == VK_PRIOR || wParam == VK_NEXT || wParam == VK_UP || wParam == VK_DOWN) {
        if (!Shell.contextHelpMode) break;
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
      if (handled) return result;
      break;
    }
    case WM_MOUSEMOVE:
      if (Shell.contextHelpMode) HandleContextHelpMouse(message, wParam, lParam);
      break;
    case WM_LBUTTONDOWN:
      LastClickPoint.x = static_cast<short>(LOWORD(lParam));
      LastClickPoint.y = static_cast<short>(HIWORD(lParam));
      if (Shell.contextHelpMode) HandleContextHelpMouse(message, wParam, lParam);
      else HandleMainTitleBarClick();
      return 0;
    case WM_RBUTTONDOWN:
      if (Shell.contextHelpMode) ToggleContextHelpMode();
      return 0;
    case WM_MOUSEWHEEL:
      if (Shell.contextHelpMode) {
        bool page = (GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT) != 0;
        int step = page ? 1000 : 1;
        ScrollHelpText(GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -step : step);
      }
      return 0;
    default:
      if (IsHandledUserMessage(message)) {
        HandleUserMessage(message, wParam, lParam);
        return 0;
      }
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
