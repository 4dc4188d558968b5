// The sync mode (time-code master or slave to incoming MTC), the sync
// settings and their menu items, the trigger and chase logic that
// SyncInThread and SyncWatchdogThread run, and the MultiTrack toolbar's
// blinking sync-wait indicator.
//
// Threads: the mode, the settings and the indicator on the user-interface
// thread (BlinkSyncWaitIndicator on BlinkThread under BlinkLock);
// ProcessSyncTrigger on SyncInThread, CheckSyncAutoStop on
// SyncWatchdogThread. Those two never set up a run themselves: the start at a
// trigger, an adopted frame rate and the auto-stop are posted to the main
// window (HandleSyncMessage), so every run starts on the user-interface
// thread; SyncInThread only starts the primed devices at the target.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "session/sample_position.h"

enum SyncModeValue : int32_t {
  kSyncModeOff = 0,
  kSyncModeGenerateSmpte = 1,
  kSyncModeGenerateMtc = 2,
  kSyncModeGenerateBoth = 3,
  kSyncModeTriggerFromSmpte = 4,
  kSyncModeTriggerFromMtc = 5,
  kSyncModeChaseFromSmpte = 6,
  kSyncModeChaseFromMtc = 7,
};
extern int32_t SyncMode;          // the current mode, kept in the session file
extern std::atomic<bool> SyncWaiting;            // listening: counting the incoming code down
extern std::atomic<bool> SyncWaitingForTrigger;  // the listening is Trigger's (not Chase's)
struct IncomingTimeCodeRecord { int32_t hours, minutes, seconds, frames; };
extern IncomingTimeCodeRecord IncomingTimeCode;  // the time code received last
extern int32_t RememberedSyncMode;  // for the toolbar switch
extern int32_t SyncTriggerPending;  // a target is pending: priming does not start the devices
extern int32_t TimeCodeGenerating;

struct SyncTriggerState {
  std::atomic<int32_t> triggered;   // a start is scheduled or running
  std::atomic<int32_t> target;      // word at which the devices start, -1 none
  std::atomic<int32_t> armed;       // the run is primed: the target may start it
  int32_t delayCounter;
  uint32_t previousWord;
  uint32_t watchdogWord;            // last word CheckSyncAutoStop saw
  SamplePosition playFrom;          // where the triggered run plays from
  int32_t postedRate;               // incoming rate already posted for adoption
  bool listening;
  bool indicatorShown;
};
extern SyncTriggerState SyncTrigger;

// Main-window messages of the sync threads.
enum SyncMessage : UINT {
  kMsgSyncTriggerStart = 1041,   // set up the triggered run (record-ready when wParam 1)
  kMsgSyncAutoStop = 1042,       // wParam 0 the code stopped, 1 stop listening
  kMsgSyncAdoptRate = 1043,      // wParam the incoming SmpteRateCode
};
bool IsSyncMessage(UINT message);
void HandleSyncMessage(UINT message, WPARAM wParam, LPARAM lParam);
void PostSyncStopListening();

void SetSyncMode(int mode);
bool LtcGenerationOn();
bool MtcGenerationSelected();
bool MtcOutputOn();          // MTC generated and its output open
bool SyncListeningArmed();   // listening for incoming code
void ClearSyncListening();

void AskSmpteStartOffset();
void AskSyncTriggerAdvance();
void AskSyncDelayFrameCount();
void AskSyncLatencyAdjust();
// Entry texts read as unsigned numbers and limited (advance 10, delay 100, latency 400).
uint32_t LimitSyncSetting(const char* text, uint32_t limit);
void UpdateSyncSettingMenuText(int which);   // 0 advance, 1 delay, 2 latency
void ToggleSyncAutoFormatDetect();
void ToggleSyncAutoStopDetect();
void ToggleSyncTriggerRecordSrp();
void ToggleSyncModeSwitch(int action);

void ProcessSyncTrigger();
void ComputeSyncTriggerStart();
void CheckSyncAutoStop();
void ShowSyncWaitIndicator();
void BlinkSyncWaitIndicator(int phase);
