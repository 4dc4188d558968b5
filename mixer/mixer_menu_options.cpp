// The Mixer menu options that set flags: navigation links, meters, peak
// hold and response, the signal-flow popups and the record tap.
// User-interface thread.
#include <windows.h>
#include <cstdio>
#include "engine/channel_meters.h"
#include "mixer/mixer_services.h"
#include "mixer/strip_order_and_solo.h"
#include "resources/resource_ids.h"
#include "session/edl_file_sections.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"

namespace {

// Callers change the option first and then call this, so with no main menu yet the option still
// takes effect and just the check mark is left out.
void CheckItem(UINT id, int on) {
  if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// One signal-flow popup: the title, a separator and the 24 inputs; a click
// toggles an input (Ctrl: every input takes the new state) and the menu
// opens again at the same place until the title is chosen or it is dismissed.
void RunInputFlagMenu(const char* title, int32_t* flags) {
  POINT at;
  GetCursorPos(&at);
  for (;;) {
    // A new menu is built on every pass, so the check marks and labels show the flags as the last
    // click left them.
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    AppendMenuA(menu, MF_STRING, 10000, title);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    for (int i = 0; i < kInputTracks; i++) {
      char text[96];
      const char* label = MixerLabels[i];
      // %.02u pads to two digits, so i = 0 gives "[Input 01]"; %.23s takes no more than the 23
      // characters a label holds.
      if (label[0]) std::snprintf(text, sizeof text, "[Input %.02u] - %.23s", (unsigned)(i + 1), label);
      else std::snprintf(text, sizeof text, "[Input %.02u]", (unsigned)(i + 1));
      AppendMenuA(menu, MF_STRING | (flags[i] ? MF_CHECKED : 0), 10001 + i, text);
    }
    Shell.popupMenuActive = 1;
    // TPM_RETURNCMD hands the chosen id back here instead of posting a WM_COMMAND to the main
    // window; a dismissed menu gives 0.
    int id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, Shell.mainWindow, nullptr);
    Shell.popupMenuActive = 0;
    DestroyMenu(menu);
    FlushMouseMessages();
    // 0 (dismissed) and 10000 (the title) both end the loop; the ids that pass, 10001 to 10024,
    // give i = 0 to 23, within flags.
    if (id < 10001 || id > 10000 + kInputTracks) return;
    int i = id - 10001;
    // The clicked input decides the state: with Ctrl on an unchecked input all become checked,
    // whatever each was before, rather than each being flipped.
    int32_t state = !flags[i];
    if (IsKeyDown(VK_CONTROL))
      for (int k = 0; k < kInputTracks; k++) flags[k] = state;
    else
      flags[i] = state;
    SessionModified = true;   // the session file keeps the flags
  }
}

}  // namespace

// Options 1, 5 and 6 also update a menu check mark; 2 to 4 just flip their preference, and other
// numbers change nothing.
void ToggleMixerOption(int option) {
  switch (option) {
    case 1:
      Prefs.navLinkFullMixerToMt = !Prefs.navLinkFullMixerToMt;
      CheckItem(IDM_NAVLINK_FULL_MIXER_TO_MT, Prefs.navLinkFullMixerToMt);
      break;
    case 2: Prefs.navLink2 = !Prefs.navLink2; break;
    case 3: Prefs.navLink3 = !Prefs.navLink3; break;
    case 4: Prefs.navLink4 = !Prefs.navLink4; break;
    case 5:
      Prefs.mixerOrderFollowsTracks = !Prefs.mixerOrderFollowsTracks;
      if (Prefs.mixerOrderFollowsTracks) SetMixerOrderToMTTrackOrder();
      else ResetMixerChannelOrder();
      CheckItem(IDM_NAVLINK_CHANNEL_ORDER_TO_MT, Prefs.mixerOrderFollowsTracks);
      break;
    case 6:
      Prefs.mixerFollowsController = !Prefs.mixerFollowsController;
      if (Prefs.mixerFollowsController) {
        // Switching the link on moves the bank to the current strip before the send; switching it
        // off leaves bankOffset where it is.
        ControllerSurface.bankOffset = CurrentMixerStrip;
        SendMixerBankToController(-1, -1);
      }
      CheckItem(IDM_NAVLINK_MIXER_TO_CONTROLLER, Prefs.mixerFollowsController);
      break;
    default: break;
  }
}

void ToggleLinkMixerVOffsetToFKeys() {
  Prefs.linkMixerVOffsetToFKeys = !Prefs.linkMixerVOffsetToFKeys;
  CheckItem(IDM_MIXER_LINK_VOFFSET_TO_FKEYS, Prefs.linkMixerVOffsetToFKeys);
}

void ToggleMixerMeterActive(int exploded) {
  int32_t& flag = exploded ? Working.explodedMixerMeters : Working.fullMixerMeters;
  flag = !flag;
  CheckItem(exploded ? IDM_METER_ACTIVE_EXPLODED : IDM_METER_ACTIVE_FULL, flag);
}

void SetMeterPeakHold(int kind) {
  if (kind == Working.meterPeakHold) return;
  // An unknown kind leaves the setting and the check marks as they were.
  if (kind != 1 && kind != 2 && kind != 50 && kind != 20) return;
  const UINT ids[] = {IDM_PEAKHOLD_OFF, IDM_PEAKHOLD_INFINITE, IDM_PEAKHOLD_SLOW, IDM_PEAKHOLD_FAST};
  const int kinds[] = {1, 2, 50, 20};
  Working.meterPeakHold = kind;
  // 0 with peak hold off (kind 1), 2 for the other three kinds.
  Working.peakHoldRunning = kind == 1 ? 0 : 2;
  for (int i = 0; i < 4; i++) CheckItem(ids[i], kinds[i] == kind);
}

void SetMeterResponse(int kind) {
  if (kind < 1 || kind > 3) return;
  const UINT ids[] = {IDM_METER_RESPONSE_SLOW, IDM_METER_RESPONSE_MED, IDM_METER_RESPONSE_FAST};
  Working.meterResponse = kind;
  // Each kind doubles the last: 1, 2, 3 give steps 2, 4, 8 and blocks 4, 8, 16. The range check
  // above keeps the shift count at 0 to 2.
  Working.meterResponseStep = 2 << (kind - 1);
  Working.meterResponseBlock = 4 << (kind - 1);
  for (int i = 0; i < 3; i++) CheckItem(ids[i], i + 1 == kind);
}

void ShowPreFxRoutingMenu() { RunInputFlagMenu("Pre-Fx Patch Routed Before Eq / Dyn", MixerSignalFlow.preFxBeforeEqDyn); }
void ShowDynRoutingMenu() { RunInputFlagMenu("Dyn Routed Before Eq", MixerSignalFlow.dynBeforeEq); }

// Leaves SessionModified alone; the toggle below sets it for a user's change.
void SetRecordTapBeforeEqDyn(int on) {
  RecordTapBeforeEqDyn = on ? 1 : 0;
  CheckItem(IDM_MIXER_RECORD_TAP_BEFORE_EQ, RecordTapBeforeEqDyn);
}
void ToggleRecordTapBeforeEqDyn() {
  SetRecordTapBeforeEqDyn(!RecordTapBeforeEqDyn);
  SessionModified = true;   // the session file keeps the option
}

// The tap goes through its setter so that its check mark follows; the input flags need no such
// step, as their popups read them on opening.
void ClearMixerSignalFlow() {
  MixerSignalFlow = MixerSignalFlowRecord{};
  SetRecordTapBeforeEqDyn(0);
}
