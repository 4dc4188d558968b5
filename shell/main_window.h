// The main window: MainWndProc with its menu dispatch, the messages worker
// threads post to it, the registered plug-in message and the close sequence.
// User-interface thread only; other threads reach it by PostMessage alone.
#pragma once
#include <windows.h>
#include <atomic>

// Messages posted (never sent) to the main window.
enum MainUserMessage : UINT {
  kMsgEngineStopped = 1024,      // CompleteEngineStop
  kMsgStartTransport = 1025,     // wParam the start argument, lParam the play kind
  kMsgRecordAction = 1026,       // lParam 1 record, 2 record monitor, 3 record ready
  kMsgRedrawMixerControl = 1030, // strip, parameter
  kMsgPunchOutWait = 1033,
  kMsgTakeCompleted = 1034,
  kMsgRegionsPreloaded = 1035,
  kMsgAsioReset = 1036,
  kMsgSyncWaitIndicator = 1038,
  kMsgSyncTriggered = 1039,
  kMsgAdjustEntryEdge = 1040,    // position, track word
  kMsgRemoteCommand = 1044,      // remote command id, argument
  kMsgAutomationLimit = 1047,    // a full automation list, from a thread that may not show it
  kMsgRegionsListChanged = 1048, // Regions stored or deleted on another thread: the list is rebuilt
  kMsgDebugValues = 1114,
};

// The start request's argument (wParam of message 1025), read by the transport.
extern std::atomic<long> StartRequestArgument;
// Undo states not to be written while an edge adjustment finishes (undo code).
extern std::atomic<int> UndoSuppressionCount;

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The main window's handling of the messages above.
void HandleUserMessage(UINT message, WPARAM wParam, LPARAM lParam);
// Registers "VekFxExecuteFunction"; on failure warns once and keeps number 0.
void RegisterFxExecuteMessage();
// WM_COMMAND dispatch of the menu ids.
void DispatchMenuCommand(WPARAM wParam);
// The close sequence of the main window and MainAlt; returns true when the
// close went ahead (the quit message is then posted).
bool RunCloseSequence();
