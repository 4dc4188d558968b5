// Handlers of main-menu commands whose owners are not built yet, with their
// final names and signatures, and the option-text writers the menu marks call.
// The bodies in menu_stand_ins.cpp do nothing beyond keeping the setting the
// command changes. User-interface thread only.
#pragma once
#include "engine/audio_driver_models.h"
#include "session/edl_undo.h"
#include "session/close_and_blend.h"
#include "session/undo_history_view.h"
#include "session/tempo_map.h"
#include "session/time_displays.h"
#include "shell/progress_bar.h"
#include <cstdint>

// Session files, templates
int SaveAndTrimSession(int handleMs);
int SaveSessionWithNewPath();
int ImportOldEditList(const char* path);            // null: the open dialog
void OpenMixTemplate(const char* path, int withoutLabels);   // null: the open dialog
void SaveMixTemplate(const char* path);                      // null: the save dialog
void SaveDefaultMixTemplate();
void ClearDefaultMixTemplate();
void ResetMixerToDefaultTemplate(int ask);
void OpenRecordTemplateFile(const char* path);
void SaveRecordTemplateFile(const char* path);
// Mixer, Build Mix
void ChooseHotChannelColor();
void SetSoloMode(int mode);                         // 0 in place, 1 bus pre, 2 bus post
void ChooseSoloBusDevice();
void ChooseSoloBusLevel();
// Views
void ShowFileView();
// Sync and MIDI control
extern int32_t SyncMode;                            // 0 off, 1-7 as the Smpte / Mtc Sync items
void SetSyncMode(int mode);
void AskSyncTriggerAdvance();
void AskSyncDelayFrameCount();
void AskSyncLatencyAdjust();
void ToggleSyncAutoFormatDetect();
void ToggleSyncAutoStopDetect();
void ToggleSyncTriggerRecordSrp();
void AskSmpteStartOffset();
void ToggleMidiControlIn();
void ToggleMidiControlOut();
void ToggleMidiControlFilter(int out, int filter);  // out 0 in, 1 out; filter 1 faders, 2 mutes, 3 solos
// Setup popups and driver model
void OpenAudioSetup();
void OpenMidiSetup();
void OpenSyncSetup();
void OpenPathSetup();
void OpenAsioControlPanel();
void SetLoopbackLatency();
// Options
void ToggleAutoRecordSrpLatch();
void SetPopupPosition(int position);                // 0-9
void SetMonitorConfiguration(int configuration);    // 0-2
void ToggleResolutionOverride();
// Option texts of the menu
void UpdateSyncSettingMenuText(int which);          // 0 advance, 1 delay, 2 latency
void UpdateAsioProtocolMenuText();
void UpdateHotChannelColorMenuText();
void UpdateLoopbackLatencyMenuText();
void UpdateSoloBusDeviceMenuText();
void UpdateSoloBusLevelMenuText();
void UpdateResolutionMenuText();
