// Sync modes, their settings, the trigger and chase steps and the sync-wait
// indicator (see sync_modes.h for the threads).
#include "engine/sync_modes.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "editing/editing_services.h"
#include "editing/smpte_entry_popup.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/engine_services.h"
#include "engine/midi_calls.h"
#include "engine/mtc_smpte_devices.h"
#include "engine/multitrack_play.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_labels.h"
#include "mixer/mixer_params.h"
#include "plugins/plugin_services.h"
#include "resources/resource_ids.h"
#include "session/tempo_map.h"
#include "session/session_format.h"
#include "session/time_base.h"
#include "session/time_displays.h"
#include "shell/critical_sections.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/main_menu.h"
#include "shell/main_window.h"
#include "shell/view_windows.h"
#include "shell/text_entry.h"
#include "shell/window_helpers.h"
#include "shell/worker_threads.h"

// Sets the time-code mode and carries a start from incoming code through to a running engine.
// While SyncWaiting is set, ProcessSyncTrigger counts words off, then ComputeSyncTriggerStart
// fixes a target word and a play position and posts a message. StartTriggeredRun answers it by
// setting up the run and arming it, and ProcessSyncTrigger starts the devices once the code
// reaches the target. The threads share SyncTrigger, whose triggered, target and armed fields mark
// how far the start has come.
int32_t SyncMode = kSyncModeOff;
std::atomic<bool> SyncWaiting{false};
std::atomic<bool> SyncWaitingForTrigger{false};
IncomingTimeCodeRecord IncomingTimeCode = {0, 0, 0, 0};
int32_t RememberedSyncMode = kSyncModeOff;
int32_t SyncTriggerPending = 0;
int32_t TimeCodeGenerating = 0;
SyncTriggerState SyncTrigger = {{0}, {-1}, {0}, 0, 0, 0, 0, 0, false, false};

namespace {

// SetSyncMode finds an item as this plus mode - 1, so the seven ids must stay consecutive and in
// mode order.
constexpr UINT kMenuModeFirst = IDM_SYNC_GEN_SMPTE;   // the items of modes 1-7 in order
constexpr UINT kMenuAdvance = IDM_SYNC_ADVANCE, kMenuDelay = IDM_SYNC_DELAY_FRAMES, kMenuLatency = IDM_SYNC_LATENCY;

constexpr char kLtcTrackLabel[] = "Smpte LTC";

void CheckItem(UINT id, bool on) {
  if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// Hours go in the top byte, so comparing two words as unsigned numbers compares the times:
// 01:02:03:04 becomes 0x01020304. Hours up to 23 keep the top bit clear, so the word fits an
// int32_t and -1 stays free for no target.
uint32_t WordOf(const SmpteTime& t) {
  return (uint32_t)t.hours << 24 | (uint32_t)t.minutes << 16 | (uint32_t)t.seconds << 8 | (uint32_t)t.frames;
}

void Post(UINT message, WPARAM wParam) {
  if (Shell.mainWindow) PostMessageA(Shell.mainWindow, message, wParam, 0);
}

bool AnyTrackArmed() {
  for (int t = 0; t < kInputTracks; t++)
    if (TrackArmedForRecord(t)) return true;
  return false;
}

// The triggered run, set up here on the user-interface thread.
void StartTriggeredRun(bool recordReady) {
  SyncTriggerState& s = SyncTrigger;
  // The message may arrive after ClearSyncListening has taken the start back, and is then dropped.
  if (!s.triggered.load() || s.target.load() < 0) return;
  SyncTriggerPending = 1;
  MtPlay.syncTriggerTimeCode = s.target.load();
  MtCursor = s.playFrom;
  if (recordReady) PressRecordReadyButton();
  else PressMtPlayButton();
  if (!EngineRuns()) {
    // Refused: nothing waits for the target.
    s.target.store(-1);
    s.triggered.store(0);
    SyncTriggerPending = 0;
    MtPlay.syncTriggerTimeCode = -1;
    return;
  }
  // The code may have run past the target during the set-up, say 01:00:05:03 against 01:00:05:00.
  // The target is cleared first and armed is still 0, so ProcessSyncTrigger cannot start the
  // devices of the run being stopped.
  if (SyncDevices.incomingWord.load() >= (uint32_t)s.target.load()) {
    s.target.store(-1);
    StopEngine(kStopSyncStartPassed);
    return;
  }
  // Comes last: until it is set, ProcessSyncTrigger leaves even a reached target alone, so the
  // devices do not start before the set-up is done.
  s.armed.store(1);
}

void SetSettingText(UINT id, const char* format, int32_t value) {
  if (!Shell.mainMenu) return;
  char text[96];
  std::snprintf(text, sizeof text, format, (unsigned)value);
  ModifyMenuA(Shell.mainMenu, id, MF_BYCOMMAND | MF_STRING, id, text);
}

void AskSetting(const char* title, const char* hint, int32_t* value, uint32_t limit, int which) {
  std::snprintf(PopupTitle, sizeof PopupTitle, "%s", title);
  std::snprintf(PopupPrompt, sizeof PopupPrompt, "%s", hint);
  std::snprintf(PopupEditText, sizeof PopupEditText, "%u", (unsigned)*value);
  RECT r = TextEntryRectAtCursor();
  if (PromptTextEntry(&r, Shell.mainWindow, 8, false) != kTextEntryOk) return;
  *value = (int32_t)LimitSyncSetting(PopupEditText, limit);
  UpdateSyncSettingMenuText(which);
}

}  // namespace

void PostSyncStopListening() { Post(kMsgSyncAutoStop, 1); }

bool IsSyncMessage(UINT m) { return m == kMsgSyncTriggerStart || m == kMsgSyncAutoStop || m == kMsgSyncAdoptRate; }

void HandleSyncMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case kMsgSyncTriggerStart: StartTriggeredRun(wParam != 0); break;
    case kMsgSyncAutoStop:
      // With wParam 0 the start is checked again, because it may have been cleared while the
      // message was queued.
      if (wParam == 1) {
        StopMtcTrigger();
        StopMtcChaseTrigger();
      } else if (SyncTrigger.triggered.load()) {
        ToggleSyncModeSwitch(0);
      }
      break;
    case kMsgSyncAdoptRate:
      SetSmpteFrameRate((int)wParam);
      if (SyncTrigger.triggered.load()) {
        // Has to be read before StopEngine. The target and play position were worked out at the
        // old frame rate, so the start cannot be kept.
        const bool ran = EngineRuns();
        StopEngine(kStopSyncRateChanged);
        // With no run to complete (its set-up still to come), chasing listens again here.
        if (!ran && SyncMode == kSyncModeChaseFromMtc) StartMtcChaseTrigger();
      }
      break;
    default: break;
  }
}

bool LtcGenerationOn() { return SyncMode == kSyncModeGenerateSmpte || SyncMode == kSyncModeGenerateBoth; }
bool MtcGenerationSelected() { return SyncMode == kSyncModeGenerateMtc || SyncMode == kSyncModeGenerateBoth; }
bool MtcOutputOn() { return MtcGenerationSelected() && SyncDevices.mtcOut != nullptr; }
bool SyncListeningArmed() { return SyncTrigger.listening; }

// Takes a start back at whatever point it has reached: StartTriggeredRun drops a message already
// posted, and ProcessSyncTrigger finds neither a wait nor a target.
void ClearSyncListening() {
  SyncWaiting = false;
  SyncTrigger.triggered.store(0);
  SyncTrigger.target.store(-1);
  SyncTrigger.armed.store(0);
  SyncTriggerPending = 0;
}

void SetSyncMode(int mode) {
  if (mode < 0 || mode > 7 || mode == SyncMode) return;
  StopMtcTrigger();
  StopMtcChaseTrigger();
  SyncMode = mode;
  for (UINT id = kMenuModeFirst; id < kMenuModeFirst + 7; id++) CheckItem(id, false);
  // Each output the mode needs and lacks is named: both of them for mode 3.
  bool refused = false;
  if ((mode == kSyncModeGenerateSmpte || mode == kSyncModeGenerateBoth) && LtcOutputSlot() < 0) {
    ShowWarning("Sync Smpte Device Out Is Un-Assigned!", MidiCalls.messageBox);
    refused = true;
  }
  if ((mode == kSyncModeGenerateMtc || mode == kSyncModeGenerateBoth) && Prefs.mtcOutId < 0) {
    ShowWarning("Sync MTC Device Out Is Un-Assigned!", MidiCalls.messageBox);
    refused = true;
  }
  if (refused) {
    // A refusal ends in Off, not in the former mode, whose listening is already stopped and whose
    // menu mark is cleared.
    SyncMode = kSyncModeOff;
    TimeCodeGenerating = 0;
    DrawTimeModeLabel();
    NotifyFxSyncSettingsChanged();
    return;
  }
  if (mode != kSyncModeOff) CheckItem(kMenuModeFirst + (UINT)(mode - 1), true);
  TimeCodeGenerating = mode >= kSyncModeGenerateSmpte && mode <= kSyncModeGenerateBoth;
  if (mode != kSyncModeOff) SetTimeMode(1);
  DrawTimeModeLabel();
  NotifyFxSyncSettingsChanged();
  // The LTC slot is also the output track that carries the code. Without LTC
  // only the label this wrote is taken off again: the user's own stays.
  const int slot = LtcOutputSlot();
  const int track = kFirstOutputTrack + slot;
  if (LtcGenerationOn()) {
    SetMtTrackLabel(track, kLtcTrackLabel);
    ReserveOutputChannel(slot);
  } else if (slot >= 0 && std::strncmp(MixerLabels[track], kLtcTrackLabel, kMixerLabelBytes) == 0) {
    SetMtTrackLabel(track, "");
  }
  // Mode 7 listens as soon as it is chosen; no other mode starts listening here.
  if (mode == kSyncModeChaseFromMtc) StartMtcChaseTrigger();
}

void AskSmpteStartOffset() {
  SmpteStartOffset& o = TimeBase.startOffset;
  // The offset has no subframes: the entry keeps that field locked meanwhile.
  struct SubframeLock {
    bool was = SmpteEntrySwitches.locked[kSmpteFieldSubframes];
    SubframeLock() { SmpteEntrySwitches.locked[kSmpteFieldSubframes] = SmpteEntrySwitches.subframeLockHeld = true; }
    ~SubframeLock() { SmpteEntrySwitches.locked[kSmpteFieldSubframes] = was; SmpteEntrySwitches.subframeLockHeld = false; }
  } lock;
  for (;;) {
    // Filled from the stored offset on each pass, so an entry refused below is not offered again.
    SmpteEntryFields = {0, 0, o.frames, o.seconds, o.minutes, o.hours};
    std::snprintf(PopupTitle, sizeof PopupTitle, "Enter Smpte Start Offset...");
    POINT p = {0, 0};
    GetCursorPos(&p);
    if (TimePopups.smpteEntry(Shell.mainWindow, p.x, p.y) != 0) break;   // Esc keeps the old offset
    // The entry keeps typed numbers as typed (75 minutes): the offset takes
    // them carried into the fields above, hours within the day.
    SmpteTime e = SmpteEntryFields;
    {
      const int64_t fps = TimeBase.framesPerSecond > 0 ? TimeBase.framesPerSecond : 30;
      // Everything is turned into frames and split up again. At 30 frames per second, 75 minutes
      // are 135000 frames or 4500 seconds, which come out as 01:15:00:00.
      int64_t total = ((static_cast<int64_t>(e.hours) * 60 + e.minutes) * 60 + e.seconds) * fps + e.frames;
      e.frames = static_cast<int32_t>(total % fps);
      total /= fps;
      e.seconds = static_cast<int32_t>(total % 60);
      total /= 60;
      e.minutes = static_cast<int32_t>(total % 60);
      e.hours = static_cast<int32_t>(total / 60 % 24);
    }
    // Tested after the carry, so 70 minutes pass as 01:10:00:00, while 00:05:00:00 is refused.
    if (TimeBase.dropFrame && !(e.frames == 0 && e.seconds == 0 && e.minutes % 10 == 0)) {
      ShowWarning("For Proper Operation,\nSmpte/Mtc Start Offset Must Be Set On An Even\n10 Min Boundary When Using Drop Frame!", MidiCalls.messageBox);
      continue;
    }
    o.frames = e.frames;
    o.seconds = e.seconds;
    o.minutes = e.minutes;
    o.hours = e.hours;
    o.subframe = 0;
    if (Working.timeMode == 1) {
      RefreshTimeDisplays();
      RedrawRulers();
    } else {
      SetTimeMode(1);
    }
    break;
  }
  ActivateView(Views.multiTrack);
}

// Text without a number reads as 0. With a limit of 10, an entry of 7 stays 7, while 25 and -1
// both give 10.
uint32_t LimitSyncSetting(const char* text, uint32_t limit) {
  // Read as an unsigned number: a negative entry wraps high and is limited too.
  unsigned long v = std::strtoul(text, nullptr, 10);
  return v > limit ? limit : (uint32_t)v;
}

// The last argument picks the menu item in UpdateSyncSettingMenuText and must belong to the value
// passed.
void AskSyncTriggerAdvance() {
  AskSetting("Set Sync Trigger Advance Seconds...", "(1 - 10 secs)", &Working.mtcTriggerAdvanceSeconds, 10, 0);
}
void AskSyncDelayFrameCount() {
  AskSetting("Set Sync Delay Frame Count...", "(0 - 100 Frames)", &Working.mtcTriggerDelayFrames, 100, 1);
}
void AskSyncLatencyAdjust() {
  AskSetting("Set Sync Latency Adjust SubFrames...", "(0 - 400 SubFrames)", &Working.mtcTriggerLatencyAdjust, 400, 2);
}

void UpdateSyncSettingMenuText(int which) {
  switch (which) {
    case 0: SetSettingText(kMenuAdvance, "Mtc Trigger Sync Advance \t%u secs", Working.mtcTriggerAdvanceSeconds); break;
    case 1: SetSettingText(kMenuDelay, "Mtc Trigger Sync Delay Frame Count \t%u Frames", Working.mtcTriggerDelayFrames); break;
    case 2: SetSettingText(kMenuLatency, "Mtc Trigger Sync Latency Adjust \t%u SubFrames", Working.mtcTriggerLatencyAdjust); break;
    default: break;
  }
}

void ToggleSyncAutoFormatDetect() {
  Working.syncAutoFormatDetect = !Working.syncAutoFormatDetect;
  CheckSyncOptionMarks();
}
void ToggleSyncAutoStopDetect() {
  Working.syncAutoStopDetect = !Working.syncAutoStopDetect;
  CheckSyncOptionMarks();
}
void ToggleSyncTriggerRecordSrp() {
  Working.syncTriggerRecordSrp = !Working.syncTriggerRecordSrp;
  CheckSyncOptionMarks();
}

// Action 1 swaps the mode with Off and does nothing during a run. Any other action stops a run;
// with none running it stops both listeners, and mode 7 then listens afresh.
void ToggleSyncModeSwitch(int action) {
  if (action == 1) {
    if (EngineRuns()) return;
    if (SyncMode != kSyncModeOff) {
      RememberedSyncMode = SyncMode;
      SetSyncMode(kSyncModeOff);
    } else {
      SetSyncMode(RememberedSyncMode);
    }
    return;
  }
  if (EngineRuns()) {
    ToggleMtPlay(1);
  } else {
    StopMtcTrigger();
    StopMtcChaseTrigger();
    if (SyncMode == kSyncModeChaseFromMtc) StartMtcChaseTrigger();
  }
}

// Each call handles the latest word in one of two phases. While SyncWaiting is set it counts words
// off until the start can be computed; after that it compares the word with the target.
void ProcessSyncTrigger() {
  SyncTriggerState& s = SyncTrigger;
  const uint32_t word = SyncDevices.incomingWord.load();
  const int rate = SyncDevices.collector.incomingRate;
  if (Working.syncAutoFormatDetect && rate >= kSmpte30NonDrop && rate <= kSmpte24 && rate != TimeBase.rateCode) {
    // Holds the post to one message per rate while the window has yet to adopt it.
    if (s.postedRate != rate) {
      s.postedRate = rate;
      Post(kMsgSyncAdoptRate, (WPARAM)rate);
    }
    // A target worked out at the old rate must not start the devices; the posted message stops
    // that run. While still waiting, the count goes on.
    if (s.triggered.load()) return;
  } else {
    s.postedRate = 0;
  }
  IncomingTimeCode = {(int32_t)(word >> 24), (int32_t)((word >> 16) & 0xFF), (int32_t)((word >> 8) & 0xFF),
                      (int32_t)(word & 0xFF)};
  if (SyncWaiting) {
    ShowIncomingTimeCode(0, 0);
    const uint32_t previous = s.previousWord;
    s.previousWord = word;
    // A jump back starts the delay over, so the count covers only code that does not run
    // backwards. With a delay of 2, two words are counted off and the next one computes the start.
    if (word < previous) {
      s.delayCounter = Working.mtcTriggerDelayFrames;
      return;
    }
    if (s.delayCounter > 0) {
      s.delayCounter--;
      return;
    }
    ComputeSyncTriggerStart();
    return;
  }
  const int32_t target = s.target.load();
  if (target < 0 || !s.armed.load()) return;
  if (word < (uint32_t)target) {
    ShowIncomingTimeCode(0, 0);
    return;
  }
  // A word past the target counts too, so a skipped one does not lose the start. Target and armed
  // are cleared before the devices start, so the next word cannot start them again; triggered
  // stays set, which keeps CheckSyncAutoStop watching.
  s.target.store(-1);
  s.armed.store(0);
  SyncTriggerPending = 0;
  StartWaveDevices(-1);
  Post(kMsgSyncTriggered, 0);
}

// The advance gives the user-interface thread time to set up the run. Code at 01:00:00:00 with an
// advance of 5 seconds gives the target 01:00:05:00, word 0x01000500.
void ComputeSyncTriggerStart() {
  SyncTriggerState& s = SyncTrigger;
  const uint32_t word = SyncDevices.incomingWord.load();
  SmpteTime t = {0, 0, (int32_t)(word & 0xFF), (int32_t)((word >> 8) & 0xFF), (int32_t)((word >> 16) & 0xFF),
                 (int32_t)(word >> 24)};
  for (int i = 0; i < Working.mtcTriggerAdvanceSeconds; i++) AdvanceSmpteSecond(&t);
  const uint32_t rate = SessionSampleRate;
  const int fps = TimeBase.framesPerSecond > 0 ? TimeBase.framesPerSecond : 30;
  // The setting counts 80ths of a frame. At 48000 Hz and 30 frames per second a frame has 1600
  // samples, so 400 subframes move the play position 8000 samples earlier.
  const int64_t latency = (int64_t)(rate / (uint32_t)fps) * Working.mtcTriggerLatencyAdjust / 80;
  const int64_t from = (int64_t)SmpteToSamples(&t, rate) - latency;
  s.playFrom = from < 0 ? 0 : (SamplePosition)from;
  const uint32_t target = WordOf(t);
  // playFrom and the target are written before triggered is set and the message posted, so
  // StartTriggeredRun finds both finished.
  s.target.store((int32_t)target);
  s.armed.store(0);
  SyncWaiting = false;
  // A target already passed is reported once the run is set up (reason 8).
  s.triggered.store(1);
  Post(kMsgSyncTriggerStart, AnyTrackArmed() ? 1 : 0);
  Post(kMsgSyncWaitIndicator, 0);
}

// Calls must lie further apart than the arriving words, or running code would show the same word
// twice and look stopped.
void CheckSyncAutoStop() {
  SyncTriggerState& s = SyncTrigger;
  if (!Working.syncAutoStopDetect || !s.triggered.load()) return;
  // Only code that went on counts: a code that stopped, or jumped back (the
  // tape rewound and rolled again), ends the run, and chasing listens anew.
  const uint32_t word = SyncDevices.incomingWord.load();
  if (word > s.watchdogWord) {
    s.watchdogWord = word;
    return;
  }
  Post(kMsgSyncAutoStop, 0);
}

void ShowSyncWaitIndicator() {
  SyncTriggerState& s = SyncTrigger;
  // BlinkSyncWaitIndicator runs under the same lock, so a blink cannot fall between the drawing
  // and the change of indicatorShown.
  EnterLock(BlinkLock);
  if (SyncWaiting && !s.indicatorShown) {
    DrawMtSyncIndicator(kMtSyncImageLit);
    s.indicatorShown = true;
    LeaveLock(BlinkLock);
    StartBlinkingIndicator();
    return;
  }
  if (!SyncWaiting && s.indicatorShown) {
    DrawMtSyncIndicator(kMtSyncImageNormal);
    s.indicatorShown = false;
    if (s.triggered.load()) DrawMtSyncIndicator(kMtSyncImagePressed);
    LeaveLock(BlinkLock);
    StopBlinkingIndicator();
    if (s.triggered.load()) DrawSyncWaitCaption();
    return;
  }
  // A start triggered before the waiting indicator was first shown still shows pressed.
  DrawMtSyncIndicator(!SyncWaiting && s.triggered.load() ? kMtSyncImagePressed : kMtSyncImageNormal);
  LeaveLock(BlinkLock);
}

// BlinkThread, under BlinkLock: the waiting indicator goes lit and normal in turn.
void BlinkSyncWaitIndicator(int phase) {
  // A blink that comes after ShowSyncWaitIndicator has cleared the flag draws nothing, so it
  // cannot paint over the normal or pressed image.
  if (!SyncTrigger.indicatorShown) return;
  DrawMtSyncIndicator(phase == 1 ? kMtSyncImageLit : kMtSyncImageNormal);
}
