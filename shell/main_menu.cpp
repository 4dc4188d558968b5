// Main-menu check marks (see main_menu.h).
#include "shell/main_menu.h"
#include "editing/editing_services.h"
#include "engine/asio_driver_layer.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "resources/resource_ids.h"
#include "shell/options_setters.h"
#include "engine/audio_driver_models.h"
#include "engine/engine_services.h"
#include "shell/shell_services.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include <windows.h>

namespace {

void Check(UINT id, bool on) {
  CheckMenuItem(Shell.mainMenu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}
void Grey(UINT id, bool grey) {
  EnableMenuItem(Shell.mainMenu, id, MF_BYCOMMAND | (grey ? MF_GRAYED : MF_ENABLED));
}
// A radio group: the item whose value equals setting is checked, all others cleared.
void CheckGroup(const UINT* ids, const int* values, int n, int setting) {
  // A setting that equals none of the values leaves the whole group cleared, and no item is
  // checked as a fallback.
  for (int i = 0; i < n; ++i) Check(ids[i], values[i] == setting);
}

const UINT kRateIds[] = {IDM_RATE_11025, IDM_RATE_22050, IDM_RATE_32000, IDM_RATE_44056, IDM_RATE_44100,
                         IDM_RATE_44144, IDM_RATE_47952, IDM_RATE_48000, IDM_RATE_48048, IDM_RATE_88200,
                         IDM_RATE_96000, IDM_RATE_176400, IDM_RATE_192000};
const int kRates[] = {11025, 22050, 32000, 44056, 44100, 44144, 47952, 48000, 48048, 88200, 96000, 176400, 192000};
static_assert(sizeof kRateIds / sizeof kRateIds[0] == sizeof kRates / sizeof kRates[0], "");

// The session's rate, bits and dither (one storage: the working settings).
void CheckSessionFormat() {
  const int kIndex[] = {0, 1, 2, 3};
  bool standardRate = false;
  // The bound is written out as 13 and must grow with the two tables.
  for (int i = 0; i < 13; ++i) {
    Check(kRateIds[i], kRates[i] == Working.sessionRate);
    standardRate = standardRate || kRates[i] == Working.sessionRate;
  }
  // Custom is what remains when no table rate matches: at 50000 the thirteen marks are cleared and
  // this one is set, at 48000 it is the reverse.
  Check(IDM_RATE_CUSTOM, !standardRate);
  {
    const UINT ids[] = {IDM_BITS_16, IDM_BITS_20, IDM_BITS_24};
    const int v[] = {16, 20, 24};
    CheckGroup(ids, v, 3, Working.sessionBits);
  }
  {
    const UINT ids[] = {IDM_DITHER_OFF, IDM_DITHER_TYPE1, IDM_DITHER_TYPE2, IDM_DITHER_TYPE3};
    CheckGroup(ids, kIndex, 4, Working.ditherType);
  }
}

void SetAllMarks() {
  // Serves the groups whose setting is simply the position of the item, counted from 0. Groups
  // with other codes bring their own value table.
  const int kIndex[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  {
    const UINT ids[] = {IDM_REGION_SUFFIX_BRACES, IDM_REGION_SUFFIX_HYPHEN};
    CheckGroup(ids, kIndex, 2, Prefs.regionRenameSuffixFormat);
  }
  CheckSessionFormat();
  {
    const UINT ids[] = {IDM_ENTRY_NAME_OFF, IDM_ENTRY_NAME_CENTER, IDM_ENTRY_NAME_TOP, IDM_ENTRY_NAME_BOTTOM};
    int p = Prefs.entryNamePosition;
    // One setting holds both the position and the auto stereo choice, the latter as an offset of
    // 10. A value of 12 becomes position 2, so Top is checked together with Auto Stereo; a plain 2
    // checks Top alone.
    bool autoStereo = p >= 10 && p <= 13;
    CheckGroup(ids, kIndex, 4, autoStereo ? p - 10 : p);
    Check(IDM_ENTRY_NAME_AUTO_STEREO, autoStereo);
  }
  Check(IDM_MT_SOFTEDGE_DISPLAY, Prefs.softEdgeDisplay);
  Check(IDM_MT_RECORD_MARK_DISPLAY, Prefs.recordMarkDisplay);
  Check(IDM_MT_DBLCLK_TO_SF, Prefs.dblClickToSoundFile);
  Check(IDM_MT_EDGE_VSCROLL, Prefs.edgeVerticalScroll);
  Check(IDM_MT_RETAKE_ALL_DISABLED, Prefs.retakeAllDisabled);
  Check(IDM_MT_SOFT_CLIPPING, Prefs.mtSoftClipping);
  {
    const UINT ids[] = {IDM_WHEEL_HOTTRACK, IDM_WHEEL_ZOOM};
    CheckGroup(ids, kIndex, 2, Prefs.wheelMode);
  }
  // Adds the loop index to the first id, so the five quality items of each menu need consecutive
  // ids in order of rising quality value.
  for (int i = 0; i < 5; ++i) {
    Check(IDM_PLAY_SRC_LOWEST + i, Working.playRateConversionQuality == i);
    Check(IDM_BUILD_SRC_LOWEST + i, Working.buildMixRateConversionQuality == i);
  }
  Check(IDM_METER_ACTIVE_FULL, Working.fullMixerMeters);
  Check(IDM_METER_ACTIVE_EXPLODED, Working.explodedMixerMeters);
  {
    const UINT ids[] = {IDM_PEAKHOLD_OFF, IDM_PEAKHOLD_INFINITE, IDM_PEAKHOLD_SLOW, IDM_PEAKHOLD_FAST};
    // These are the stored codes, not positions, and they don't rise with the items: Slow is 50
    // and Fast is 20. DispatchMenuCommand passes the same numbers to SetMeterPeakHold, so both
    // places must agree.
    const int v[] = {1, 2, 50, 20};
    CheckGroup(ids, v, 4, Working.meterPeakHold);
  }
  {
    const UINT ids[] = {IDM_METER_RESPONSE_SLOW, IDM_METER_RESPONSE_MED, IDM_METER_RESPONSE_FAST};
    const int v[] = {1, 2, 3};
    CheckGroup(ids, v, 3, Working.meterResponse);
  }
  Check(IDM_NAVLINK_FULL_MIXER_TO_MT, Prefs.navLinkFullMixerToMt);
  Check(IDM_NAVLINK_CHANNEL_ORDER_TO_MT, Prefs.mixerOrderFollowsTracks);
  Check(IDM_NAVLINK_MIXER_TO_CONTROLLER, Prefs.mixerFollowsController);
  Check(IDM_MIXER_LINK_VOFFSET_TO_FKEYS, Prefs.linkMixerVOffsetToFKeys);
  {
    const UINT ids[] = {IDM_FULL_MIXER_LABEL_TOP, IDM_FULL_MIXER_LABEL_CENTER, IDM_FULL_MIXER_LABEL_BOTTOM};
    CheckGroup(ids, kIndex, 3, Prefs.fullMixerLabelPosition);
  }
  CheckSoloModeMarks();
  {
    const UINT ids[] = {IDM_TIME_MODE_TIME, IDM_TIME_MODE_SMPTE, IDM_TIME_MODE_TEMPO, IDM_TIME_MODE_SAMPLES};
    CheckGroup(ids, kIndex, 4, Working.timeMode);
  }
  CheckSnapMarks();
  RefreshAudioDriverMenuChecks();   // driver models, ASIO setup and audio-monitor switching
  CheckMidiControlMarks();
  {
    const UINT ids[] = {IDM_SMPTE_30_ND, IDM_SMPTE_30_DROP, IDM_SMPTE_2997_ND, IDM_SMPTE_2997_DROP,
                        IDM_SMPTE_25, IDM_SMPTE_24};
    // The frame rate codes start at 1, which is why kIndex can't be used here. DispatchMenuCommand
    // derives the same codes from the command id.
    const int v[] = {1, 2, 3, 4, 5, 6};
    CheckGroup(ids, v, 6, Working.smpteRateCode);
  }
  CheckSyncOptionMarks();
  CheckOptionsMarks();
}

void WriteOptionTexts() {
  for (int i = 0; i < 3; ++i) UpdateDefaultSlopeMenuText(i);
  for (int i = 0; i < 3; ++i) UpdateSyncSettingMenuText(i);
  ShowCustomSampleRateMenuText();
  UpdateComPortSetupMenuText();
  UpdateAutoRecordSoftEdgeMenu();
  UpdateAsioProtocolMenuText();
  UpdateHotChannelColorMenuText();
  UpdateLoopbackLatencyMenuText();
  UpdateSoloBusDeviceMenuText();
  UpdateSoloBusLevelMenuText();
  UpdateResolutionMenuText();
}

}  // namespace

void CheckSoloModeMarks() {
  // The group functions below can be called on their own by a setter, so each tests for the menu
  // itself and does nothing while there is none.
  if (!Shell.mainMenu) return;
  for (int i = 0; i < 3; ++i) Check(IDM_SOLO_IN_PLACE + i, Working.soloMode == i);
}

void CheckSnapMarks() {
  if (!Shell.mainMenu) return;
  Check(IDM_SNAP_TO_GRID, Working.snapToGrid);
  Check(IDM_AUTO_SNAP_SELECT, Working.autoSnapInSelectMode);
  Check(IDM_AUTO_SNAP_SHIFT, Working.autoSnapWhenShifting);
}

void CheckMidiControlMarks() {
  if (!Shell.mainMenu) return;
  Check(IDM_MIDICTL_IN, Working.midiControlInActive);
  Check(IDM_MIDICTL_OUT, Working.midiControlOutActive);
  for (int i = 0; i < 3; ++i) {
    // Filter entries 0, 1 and 2 belong to three consecutive ids, faders first. A set entry shows
    // as a mark on the matching "off" item.
    Check(IDM_MIDICTL_IN_FADERS_OFF + i, Working.midiControlInFilter[i]);
    Check(IDM_MIDICTL_OUT_FADERS_OFF + i, Working.midiControlOutFilter[i]);
  }
}

void CheckSyncOptionMarks() {
  if (!Shell.mainMenu) return;
  Check(IDM_SYNC_AUTO_FORMAT, Working.syncAutoFormatDetect);
  Check(IDM_SYNC_AUTO_STOP, Working.syncAutoStopDetect);
  Check(IDM_SYNC_RECORD_SRP, Working.syncTriggerRecordSrp);
}

void CheckOptionsMarks() {
  if (!Shell.mainMenu) return;
  Check(IDM_AUTO_EDL_UNDO, Prefs.autoEdlUndo);
  Check(IDM_AUTO_ZERO_CROSS, Prefs.autoZeroCross);
  Check(IDM_AUTO_RECORD_SRP_LATCH, Prefs.autoRecordSrpLatch);
  Check(IDM_SF_FIXED_SCROLL, Working.soundFileFixedScroll);
  // One value names the open port, so at most one of the two items is marked, and a value other
  // than 1 or 2 clears both.
  Check(IDM_CTRL_TRACK_COM1, Working.controlTrackComPortOpen == 1);
  Check(IDM_CTRL_TRACK_COM2, Working.controlTrackComPortOpen == 2);
  for (int i = 0; i < 10; ++i) Check(IDM_POPUP_POS_TOP_LEFT + i, Working.popupPosition == i);
  for (int i = 0; i < 3; ++i) Check(IDM_MONITORS_SINGLE + i, Prefs.monitorConfiguration == i);
  Check(IDM_RESOLUTION_OVERRIDE, Prefs.resolutionOverride);
}

void InitMenuChecks() {
  if (!Shell.mainMenu) return;
  SetAllMarks();
  // The greying is done here and not in RefreshMenuChecks, so a later refresh doesn't itself grey
  // Undo and Redo again after they have come into use.
  Grey(IDM_EDL_UNDO, true);
  Grey(IDM_EDL_REDO, true);
  Grey(IDM_VIEW_MIDI_MODULE, !MidiModuleLoaded());   // the MIDI editing module's window
  WriteOptionTexts();
  // Windows doesn't repaint the bar by itself after a menu changes. The menu may be filled before
  // the main window exists, hence the test.
  if (Shell.mainWindow) DrawMenuBar(Shell.mainWindow);
}

void CheckSessionFormatMenuItems() {
  if (Shell.mainMenu) CheckSessionFormat();
}

void RefreshMenuChecks() {
  if (!Shell.mainMenu) return;
  SetAllMarks();
  WriteOptionTexts();
  if (Shell.mainWindow) DrawMenuBar(Shell.mainWindow);
}
